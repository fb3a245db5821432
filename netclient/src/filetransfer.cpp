/*
 * Moves files and small replies over HTTP for two client classes. Each transfer method checks its
 * arguments, fills an Exchange with headers and callbacks, and hands it to Perform with a null
 * handle. The callbacks run inside Perform and leave their findings in local flags, which the
 * method reads afterwards to choose its message and return value. Downloads to disk go through a
 * StagedFile that is committed only after the status and length checks. Uploads stream from an
 * open file, except CFilesPup::UploadFile, which holds the whole file in memory.
 */
#include "netclient/filetransfer.h"

#include <cstdio>
#include <cstring>

#include "netclient/netsettings.h"
#include "netstrings.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "transfer.h"

using namespace nc::detail;

namespace {

// HttpPostFile uses this in the Content-Type header, before each part and in the closing line; the
// receiver matches them byte for byte, so they must share one constant.
constexpr const char* kBoundary = "---------------------------6d1a7d3b1d8e";
constexpr const char* kPostAgent = "re_RuriDad";
// 16 MiB (16 * 1048576 bytes), the most of a server's reply that the upload and delete methods
// hold.
constexpr size_t kReplyCap = 16u << 20;

// A header line with a bearer token; nothing when the token is missing or
// would break the header block.
void AddBearer(std::vector<std::string>& headers, const char* name, const std::string& token) {
  // The count of 3 takes in the literal's own terminating NUL, so a token holding CR, LF or NUL is
  // dropped whole rather than repaired.
  if (token.empty() || token.find_first_of("\r\n", 0, 3) != std::string::npos) return;
  // The caller's name brings its own colon: "authorization:" and token abc give
  // "authorization:Bearer abc".
  headers.push_back(std::string(name) + "Bearer " + token);
}

// Replaces the characters that would end a quoted header value or the line.
std::string HeaderSafe(std::string s, bool quoted) {
  // One character replaces one, so the length is kept: a"b.txt becomes a_b.txt when quoted.
  // Unquoted values keep their quotes, which a content type may need for its parameters.
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\0' || (quoted && c == '"')) c = '_';
  return s;
}

std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  // Either separator counts, so both dir/a.txt and dir\a.txt give a.txt; a path ending in a
  // separator gives an empty name.
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An open file with its length, closed on every path.
struct InFile {
  std::FILE* f = nullptr;
  int64_t size = -1;
  explicit InFile(const char* path) {
    if (!path) return;
    f = std::fopen(path, "rb");
    if (!f) return;
    // Measures by seeking to the end, then rewinds so that reading starts at byte 0. If any step
    // fails the file is closed and reset, which leaves ok() as the one test callers need.
    if (fseeko(f, 0, SEEK_END) != 0 || (size = ftello(f)) < 0 || fseeko(f, 0, SEEK_SET) != 0) {
      std::fclose(f);
      f = nullptr;
      size = -1;
    }
  }
  ~InFile() {
    if (f) std::fclose(f);
  }
  bool ok() const { return f != nullptr; }
};

// A request body made of in-memory pieces around a file, pulled piece by piece.
struct BodyChain {
  std::string head;
  // Borrowed, not owned: the InFile must outlive the chain and every Read.
  InFile* file = nullptr;
  std::string tail;
  size_t headOff = 0, tailOff = 0;
  bool fileDone = false;
  bool fileError = false;
  int64_t sent = 0;

  // Announced as the upload length, so the pieces must be complete before this is called. A head
  // of 100, a file of 1000 and a tail of 50 give 1150.
  int64_t Total() const { return int64_t(head.size() + tail.size()) + (file ? file->size : 0); }

  // Serves one piece per call and may return less than n: a 10-byte head read with n = 4 comes out
  // as 4, 4, 2. Zero has to mean that every piece is used up, because libcurl takes it as the end
  // of the body.
  size_t Read(char* buf, size_t n) {
    size_t got = 0;
    if (headOff < head.size()) {
      got = std::min(n, head.size() - headOff);
      std::memcpy(buf, head.data() + headOff, got);
      headOff += got;
    } else if (file && !fileDone) {
      got = std::fread(buf, 1, n, file->f);
      if (got == 0) {
        // fread gives 0 both at the end and on an error; only the error may abort the upload.
        if (std::ferror(file->f)) {
          fileError = true;
          return CURL_READFUNC_ABORT;
        }
        fileDone = true;
        // Goes straight on to the tail, since returning 0 here would end the body early. With
        // fileDone set, the recursion is one level deep.
        return Read(buf, n);
      }
    } else if (tailOff < tail.size()) {
      got = std::min(n, tail.size() - tailOff);
      std::memcpy(buf, tail.data() + tailOff, got);
      tailOff += got;
    }
    sent += int64_t(got);
    return got;
  }
};

// A failure the user asked for with Cancel is not reported back to them.
void ShowNetError(const Outcome& out) {
  if (!out.cancelled) ShowText(NetErrorText(out));
}

}  // namespace

// The tokens are read once, at construction; AddBearer leaves the header out when one is empty.
CHttpFileClient::CHttpFileClient(ui::ProgressBar* progress)
    : pProgress(progress),
      UploadToken(nc::ReadSecret(nc::kUploadTokenKey)),
      DeleteToken(nc::ReadSecret(nc::kDeleteTokenKey)) {}

int CHttpFileClient::CanWebsiteVisit(const std::string& url) {
  if (!IsServableUrl(url)) return 0;
  Exchange ex;
  ex.url = url;
  ex.userAgent = AppName();
  ex.options.connectMs = 5000;
  // The status is all that is wanted; the body is not fetched.
  ex.onResponse = [](long, int64_t) { return false; };
  Outcome out = Perform(nullptr, ex);
  // Refusing the body in onResponse is the normal end of this probe, so a stop of our own still
  // counts as having reached the server.
  if (!out.Ok() && !out.stoppedByUs) return 0;
  return out.status == 200 || out.status == 201 ? 1 : 0;
}

int CHttpFileClient::DownLoadFile(const char* url, const char* path) {
  if (!url || !path || !IsServableUrl(url)) return 0;
  Exchange ex;
  ex.url = url;
  ex.userAgent = AppName();
  ex.transfer = &Transfer;
  ex.options.connectMs = 2000;
  ex.headers = {"Cache-Control:no-cache", "Pragma:no-cache"};
  StagedFile file(path);
  Progress prog(pProgress);
  int64_t length = -1;
  bool ok200 = false, createFailed = false, fileError = false;
  ex.onResponse = [&](long s, int64_t len) {
    length = len;
    ok200 = s == 200;
    // The length is required because completeness is judged by it later. Refusing before Open
    // means an error page never touches the staged file.
    if (!ok200 || len < 0) return false;
    if (!file.Open()) {
      createFailed = true;
      return false;
    }
    prog.Begin(len);
    return true;
  };
  ex.onData = [&](std::string_view d) {
    // With a length of 1000 and 900 written, a chunk of 200 is refused before any of it is stored.
    if (file.Written() + int64_t(d.size()) > length) return false;
    if (!file.Write(d)) {
      fileError = true;
      return false;
    }
    prog.Set(file.Written());
    return true;
  };
  Outcome out = Perform(nullptr, ex);
  prog.End();
  // Tested first: these failures also end the exchange as our own stop, which the next check lets
  // through without a message.
  if (createFailed || fileError) {
    ShowError(nc::ids::kFileException);
    return 0;
  }
  if (!out.Ok() && !out.stoppedByUs) {
    ShowNetError(out);
    return 0;
  }
  // Refusals made in the callbacks end here: another status, no length, or a body that came up
  // short.
  if (!ok200 || length < 0 || file.Written() != length) return 0;
  if (!file.Commit()) {
    ShowError(nc::ids::kFileException);
    return 0;
  }
  return 1;
}

// Returns the number of bytes held, or 0 on failure; an empty body gives 0 as well.
long CHttpFileClient::DownLoadFile(const char* url, std::string& buffer) {
  buffer.clear();
  if (!url || !IsServableUrl(url)) return 0;
  Exchange ex;
  ex.url = url;
  ex.userAgent = AppName();
  ex.transfer = &Transfer;
  ex.options.connectMs = 2000;
  ex.headers = {"Cache-Control:no-cache", "Pragma:no-cache"};
  Progress prog(pProgress);
  int64_t length = -1;
  bool ok200 = false;
  ex.onResponse = [&](long s, int64_t len) {
    length = len;
    ok200 = s == 200;
    // A body above the cap is refused before any of it is held.
    if (!ok200 || len < 0 || uint64_t(len) > MaxMemoryBytes) return false;
    buffer.reserve(size_t(len));
    prog.Begin(len);
    return true;
  };
  ex.onData = [&](std::string_view d) {
    // The cast is sound because onResponse has already refused a negative length.
    if (buffer.size() + d.size() > size_t(length)) return false;
    buffer.append(d);
    prog.Set(int64_t(buffer.size()));
    return true;
  };
  Outcome out = Perform(nullptr, ex);
  prog.End();
  // No allowance for stoppedByUs here: every stop by these callbacks means the buffer is not the
  // full body.
  if (!out.Ok() || !ok200 || length < 0 || int64_t(buffer.size()) != length) {
    buffer.clear();
    // clear() keeps the capacity reserved for the body; this asks for it to be given back.
    buffer.shrink_to_fit();
    return 0;
  }
  return long(length);
}

int CHttpFileClient::UploadFile(const char* url, const char* prefix, unsigned long prefixLen,
                                const char* path) {
  if (!url || !IsServableUrl(url)) return 0;
  InFile in(path);
  if (!in.ok()) return 0;
  BodyChain chain;
  // Copied by count, so the prefix may contain zero bytes.
  if (prefix && prefixLen) chain.head.assign(prefix, prefixLen);
  chain.file = &in;

  Exchange ex;
  ex.method = "PUT";
  ex.url = url;
  ex.userAgent = AppName();
  ex.transfer = &Transfer;
  ex.options.connectMs = 5000;
  ex.headers = {"Accept:*/*", "cache-control:no-cache", "user-agent:kvex",
                "Content-Type:application/octet-stream", "Connection:keep-alive"};
  AddBearer(ex.headers, "authorization:", UploadToken);
  Progress prog(pProgress);
  int64_t total = chain.Total();
  prog.Begin(total);
  ex.uploadTotal = total;
  ex.reader = [&](char* buf, size_t n) {
    size_t got = chain.Read(buf, n);
    // The abort value is a signal, not a byte count, and nothing was sent with it.
    if (got != CURL_READFUNC_ABORT) prog.Set(chain.sent);
    return got;
  };
  ReplySink reply{kReplyCap};
  ex.onData = [&](std::string_view d) { return reply.Add(d); };
  Outcome out = Perform(nullptr, ex);
  prog.End();
  // A read error aborts the exchange too, so it is reported first; otherwise the user would be
  // told of a network failure.
  if (chain.fileError) {
    ShowError(nc::ids::kFileException);
    return 0;
  }
  if (reply.tooLarge) return 0;
  if (!out.Ok()) {
    if (!out.cancelled) ShowText(UploadErrorText(out, chain.sent, total));
    return 0;
  }
  // Other statuses return 0 without showing the server's reply.
  if (out.status != 200 && out.status != 201) return 0;
  ShowText(JoinLines(reply.Take()));
  return 1;
}

int CHttpFileClient::DeleteFileA(const char* url) {
  if (!url || !IsServableUrl(url)) {
    ShowError(nc::ids::kConnectionErr);
    return 0;
  }
  Exchange ex;
  ex.method = "DELETE";
  ex.url = url;
  ex.userAgent = AppName();
  ex.options.connectMs = 2000;
  ex.headers = {"Accept:*/*", "Pragma:no-cache", "user-agent:kvex", "Connection: keep-alive"};
  AddBearer(ex.headers, "Authorization: ", DeleteToken);
  ReplySink reply{kReplyCap};
  ex.onData = [&](std::string_view d) { return reply.Add(d); };
  Outcome out = Perform(nullptr, ex);
  if (reply.tooLarge) return 0;
  if (!out.Ok()) {
    ShowNetError(out);
    return 0;
  }
  if (out.status != 200) return 0;
  ShowText(JoinLines(reply.Take()));
  return 1;
}

// Only HttpPostFile sends this token; Download and UploadFile of this class go without one.
CFilesPup::CFilesPup() : PostToken(nc::ReadSecret(nc::kPostTokenKey)) {}
CFilesPup::~CFilesPup() = default;

bool CFilesPup::Download(const std::string& url, const std::string& path, ui::ProgressBar* progress) {
  if (!IsServableUrl(url)) return false;
  Exchange ex;
  ex.url = url;
  ex.userAgent = AppName();
  ex.transfer = &Transfer;
  ex.options.connectMs = 5000;
  ex.options.idleMs = 7000;
  ex.followRedirects = true;
  StagedFile file(path);
  Progress prog(progress);
  int64_t length = -1;
  bool ok200 = false, failed = false;
  ex.onResponse = [&](long s, int64_t len) {
    ok200 = s == 200;
    length = len;
    if (!ok200) return false;
    if (!file.Open()) {
      failed = true;
      return false;
    }
    // Unlike CHttpFileClient's downloads, this one accepts a body of unknown length; the progress
    // then begins with 0.
    prog.Begin(len < 0 ? 0 : len);
    return true;
  };
  ex.onData = [&](std::string_view d) {
    if (length >= 0 && file.Written() + int64_t(d.size()) > length) return false;
    if (!file.Write(d)) {
      failed = true;
      return false;
    }
    prog.Set(file.Written());
    return true;
  };
  Outcome out = Perform(nullptr, ex);
  prog.End();
  // A body shorter than announced is a broken download, not a success.
  if (failed || !out.Ok() || !ok200 || (length >= 0 && file.Written() != length)) return false;
  return file.Commit();
}

int CFilesPup::UploadFile(const char* url, const char* path, const char* extra,
                          ui::ProgressBar* progress) {
  if (!url || !IsServableUrl(url)) return 0;
  std::string data;
  // An unreadable file is reported by showing its path; a null path shows an empty text.
  if (!path || !pf::ReadWholeFile(path, data)) {
    ShowText(path ? path : "");
    return 0;
  }
  if (data.empty()) return 0;
  Exchange ex;
  ex.method = "POST";
  ex.url = url;
  ex.userAgent = AppName();
  ex.transfer = &Transfer;
  ex.options.connectMs = 5000;
  ex.headers = {"Content-Type:"};  // the raw bytes, not a form
  // Passed by pointer, so data has to stay unchanged until Perform returns.
  ex.body = &data;
  ReplySink reply{kReplyCap};
  ex.onData = [&](std::string_view d) { return reply.Add(d); };
  Outcome out = Perform(nullptr, ex);
  if (out.cancelled) return 0;
  if (!out.Ok()) {
    if (out.ConnectFailed())
      ShowText(WithLoadError(pf::LoadStr(nc::ids::kOpenRequest), out));
    else
      ShowText(pf::Format(pf::LoadStr(nc::ids::kInternetException).c_str(), nc::CurlErrorText(out.code).c_str()));
    return 0;
  }
  // The reply is shown whatever the status, so a 500 with a text shows it and still returns 0.
  if (!reply.Empty()) ShowText(reply.Take());
  return out.status == 200 ? 1 : 0;
}

int CFilesPup::HttpPostFile(const std::string& url, const std::string& path,
                            const std::string& eventGuid, const std::string& contentType) {
  if (!IsServableUrl(url)) return 0;
  InFile in(path.c_str());
  if (!in.ok()) return 0;
  BodyChain chain;
  chain.head = pf::Format("\r\n--%s\r\n", kBoundary) +
               "Content-Disposition:form-data; name=\"kvex\"; filename=\"" +
               HeaderSafe(BaseName(path), true) + "\"\r\nContent-Type: " +
               HeaderSafe(contentType, false) + "\r\n\r\n";
  chain.file = &in;
  // Each field opens with its own line break and boundary, which also ends the part before it;
  // that is why the file's bytes need no terminator.
  auto field = [](const char* name, const std::string& value) {
    return pf::Format("\r\n--%s\r\nContent-Disposition:form-data; name=\"%s\"\r\n\r\n", kBoundary,
                      name) +
           value;
  };
  // The two dashes after the last boundary mark the end of the form.
  chain.tail = field("Ender", "ender") + field("event_guid", eventGuid) + "\r\n--" + kBoundary + "--\r\n";

  Exchange ex;
  ex.method = "POST";
  ex.url = url;
  ex.userAgent = kPostAgent;
  ex.transfer = &Transfer;
  ex.options.connectMs = 5000;
  ex.headers = {"Accept:application/json", "Pragma:no-cache", "Cache-Control:no-cache",
                std::string("Content-Type: multipart/form-data;boundary=") + kBoundary,
                "Connection: keep-alive"};
  AddBearer(ex.headers, "Authorization:", PostToken);
  ex.uploadTotal = chain.Total();
  ex.reader = [&](char* buf, size_t n) { return chain.Read(buf, n); };
  ReplySink reply{kReplyCap};
  ex.onData = [&](std::string_view d) { return reply.Add(d); };
  Outcome out = Perform(nullptr, ex);
  // Failures are silent here; the caller learns of them from the 0.
  if (chain.fileError || !out.Ok()) return 0;
  if (out.status != 200) return 0;
  std::string text = JoinLines(reply.Take());
  if (!text.empty()) ShowText(text);
  return 1;
}
