/*
 * Runs HTTP operations for a client that keeps one libcurl handle and its settings from call to
 * call. Each operation takes the process-wide request lock, gets the handle, marks the client
 * live, fills an Exchange and passes both to Perform. Callbacks collect the body and set local
 * flags; these are examined before the general outcome, because a callback that refuses data also
 * ends the exchange. Failures are reported through the return value and, depending on the
 * operation, LastError or a message box.
 */
#include "netclient/httpclient.h"

#include <algorithm>
#include <cstdio>

#include "netstrings.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "transfer.h"

using namespace nc::detail;

struct HttpSession {
  CURL* handle = nullptr;
  std::string agent;
  // Carried from one operation to the next: request() sets idleMs, and the file operations change
  // only connectMs, so they run with the idle limit that the last request left.
  SessionOptions options;
};

CMyMutex::CMyMutex() = default;
CMyMutex::~CMyMutex() = default;
void CMyMutex::Lock() { mu_.lock(); }
void CMyMutex::UnLock() { mu_.unlock(); }

// Keeps a reference, so the mutex must outlive the guard.
CAutoLock::CAutoLock(CMyMutex& m) : m_(m) { m_.Lock(); }
CAutoLock::~CAutoLock() { m_.UnLock(); }

// One lock for all clients, so their operations run one at a time across the process. It is built
// on the first call, which C++ makes thread-safe for a local static.
CMyMutex& HttpRequestLock() {
  static CMyMutex lock;
  return lock;
}

namespace {

// Marks the operation's connection and request as live for its duration.
struct LiveRequest {
  CHttpClient& c;
  // Copies the handle as it stands, so SessionHandle must have run first; before a client's first
  // operation the handle is still null.
  explicit LiveRequest(CHttpClient& client) : c(client) {
    c.pConnection = c.pSession->handle;
    c.pFile = c.pSession->handle;
  }
  // Declared after the lock in each operation and so destroyed before it: the pointers are cleared
  // while the lock is still held, on every return path.
  ~LiveRequest() {
    c.pConnection = nullptr;
    c.pFile = nullptr;
  }
};

// The session's handle, made by its first operation (under the request
// lock): a client made at start-up loads libcurl only once it is used. Null
// when libcurl is missing; the exchange then fails with the reason.
CURL* SessionHandle(HttpSession* s) {
  if (!s->handle)
    if (const nc::CurlApi* c = nc::Curl()) s->handle = c->easy_init();
  return s->handle;
}

}  // namespace

CHttpClient::CHttpClient(const char* agent) : pSession(new HttpSession) {
  pSession->agent = agent ? agent : kDefaultAgent;
}

CHttpClient::~CHttpClient() {
  // A handle exists only if Curl() once gave its table, and that result is kept for the life of
  // the process, so it cannot be null here.
  if (pSession->handle) nc::Curl()->easy_cleanup(pSession->handle);
  delete pSession;
}

void CHttpClient::SetAsuthorizationVal(const char* value) {
  // Stores the whole header line, so a null value leaves "Authorization:" rather than an empty
  // string, and the operations still add it.
  AuthorizationHeader = std::string("Authorization:") + (value ? value : "");
}

int CHttpClient::HttpGet(const char* url, const char* body, std::string& reply, unsigned long timeout) {
  return request("GET", url, body, reply, timeout);
}

int CHttpClient::HttpPost(const char* url, const char* body, std::string& reply, unsigned long timeout) {
  return request("POST", url, body, reply, timeout);
}

// Returns 0 with the reply filled for status 200, 2 for net error 12002, and 1 for other failures.
// Any other status above 100 is returned itself, so a 404 gives 404.
int CHttpClient::request(const char* verb, const char* url, const char* body, std::string& reply,
                         unsigned long timeout) {
  reply.clear();
  CAutoLock lock(HttpRequestLock());
  LastError.clear();
  if (!url || !IsServableUrl(url)) return 1;
  CURL* handle = SessionHandle(pSession);
  pSession->options.connectMs = 5000;
  pSession->options.idleMs = long(timeout);
  LiveRequest live(*this);

  Exchange ex;
  ex.method = verb;
  ex.url = url;
  ex.userAgent = pSession->agent;
  ex.options = pSession->options;
  // A request's reply is small: one that is still coming after three
  // receive time-outs is not going to be an answer. (Not a session option:
  // the session's file transfers may rightly run longer.)
  ex.options.totalMs = long(std::min<unsigned long>(timeout, 600000) * 3);
  ex.acceptEncoding = true;  // stands in for "Accept-Encoding:gzip,deflate,br", decoded here
  ex.headers = {"Accept:application/json", "Accept-Charset:UTF8", "Accept-Language: zh-cn",
                "Cache-Control:no-cache",  "Pragma:no-cache",     "User-Agent:kvex",
                "Content-Type:application/json", "Connection:keep-alive"};
  if (!AuthorizationHeader.empty()) ex.headers.push_back(AuthorizationHeader);
  std::string bodyText;
  if (body) {
    // The copy gives ex.body a string that lives until Perform returns. A null body leaves ex.body
    // unset, whereas an empty one sets it to an empty string.
    bodyText = body;
    ex.body = &bodyText;
  }
  long status = 0;
  bool tooLarge = false;
  ex.onResponse = [&](long s, int64_t len) {
    status = s;
    // Refuses an oversized reply by its announced length, before any data comes. When no length is
    // given, the same cap is applied chunk by chunk in onData.
    if (s == 200 && len > 0 && size_t(len) > MaxReplyBytes) {
      tooLarge = true;
      return false;
    }
    return true;
  };
  ReplySink got{MaxReplyBytes};
  ex.onData = [&](std::string_view d) {
    // Bodies of other statuses are read and dropped. Returning false would turn the exchange into
    // a stop and lose the plain status return.
    if (status != 200) return true;
    if (!got.Add(d)) {
      tooLarge = true;
      return false;
    }
    return true;
  };
  Outcome out = Perform(handle, ex);
  // Comes before out.Ok(), since the refusal itself ends the exchange and would otherwise be
  // described as a network error.
  if (tooLarge) {
    LastError = TooLargeText(MaxReplyBytes);
    return 1;
  }
  if (!out.Ok()) {
    LastError = NetErrorText(out);
    return out.NetError() == 12002 ? 2 : 1;
  }
  if (out.status == 200) {
    reply = got.Take();
    return 0;
  }
  return out.status > 100 ? int(out.status) : 1;
}

// Returns 0 only when the file is complete and committed. A 200 without a length returns 1 with
// the server's words in text, and the staged file is never opened.
int CHttpClient::DownLoadFile(const char* url, const char* path, std::string& text,
                              ui::ProgressBar* progress, bool showErrors) {
  LastError.clear();
  text.clear();
  CAutoLock lock(HttpRequestLock());
  auto fail = [&](std::string msg) {
    LastError = std::move(msg);
    if (showErrors) ui::MessageBox(LastError);
    return 1;
  };
  if (!url || !path) return 1;
  if (!IsServableUrl(url)) return fail(pf::LoadStr(nc::ids::kConnectionErr));
  CURL* handle = SessionHandle(pSession);
  pSession->options.connectMs = 2000;
  LiveRequest live(*this);

  Exchange ex;
  ex.url = url;
  ex.userAgent = pSession->agent;
  ex.options = pSession->options;
  ex.transfer = &Transfer;
  ex.headers = {"Accept: application/json", "Accept-Charset:UTF8", "Pragma:no-cache",
                "User-Agent:kvex", "Connection: keep-alive"};
  if (!AuthorizationHeader.empty()) ex.headers.push_back(AuthorizationHeader);

  StagedFile file(path);
  Progress prog(progress);
  // A body without a length is the platform's words, not the file.
  ReplySink body{MaxReplyBytes};
  long status = 0;
  int64_t length = -1;
  bool createFailed = false, fileError = false, tooLarge = false;
  ex.onResponse = [&](long s, int64_t len) {
    status = s;
    length = len;
    if (s != 200) return false;
    if (len >= 0) {
      if (!file.Open()) {
        createFailed = true;
        return false;
      }
      prog.Begin(len);
    }
    return true;
  };
  ex.onData = [&](std::string_view d) {
    // The length seen in onResponse decides where the data goes: to memory under a cap when
    // unknown, to the staged file when known.
    if (length < 0) {
      if (!body.Add(d)) {
        tooLarge = true;
        return false;
      }
      return true;
    }
    if (!file.Write(d)) {
      fileError = true;
      return false;
    }
    prog.Set(file.Written());
    return true;
  };
  Outcome out = Perform(handle, ex);
  prog.End();
  if (createFailed) return 1;
  if (tooLarge) return fail(TooLargeText(MaxReplyBytes));
  if (fileError) return fail(pf::LoadStr(nc::ids::kFileException));
  // The user asked for the stop: said, not shown.
  if (out.cancelled) {
    LastError = CancelledText();
    return 1;
  }
  // Stops of our own pass on to the status check: a 404 was refused in onResponse and returns 1
  // there without a message.
  if (!out.Ok() && !out.stoppedByUs)
    return fail(NetErrorText(out));
  if (status != 200) return 1;
  if (length < 0) {
    text = JoinLines(body.Take());
    return 1;
  }
  // Announced 1000 and written 600 ends here, before Commit.
  if (file.Written() != length) return 1;
  if (!file.Commit()) return fail(pf::LoadStr(nc::ids::kFileException));
  return 0;
}

int CHttpClient::UploadFile(const char* url, const char* path, std::string& reply,
                            ui::ProgressBar* progress) {
  reply.clear();
  CAutoLock lock(HttpRequestLock());
  LastError.clear();
  if (!url || !path || !IsServableUrl(url)) return 1;
  CURL* handle = SessionHandle(pSession);
  pSession->options.connectMs = 5000;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 1;
  int64_t total = -1;
  if (fseeko(f, 0, SEEK_END) == 0) total = ftello(f);
  // ftello gives -1 on failure, so total also tells whether measuring worked. The rewind matters
  // because the reader starts from the current position.
  if (total < 0 || fseeko(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    ui::MessageBox(pf::LoadStr(nc::ids::kFileException));
    return 1;
  }
  LiveRequest live(*this);

  Exchange ex;
  ex.method = "PUT";
  ex.url = url;
  ex.userAgent = pSession->agent;
  ex.options = pSession->options;
  ex.transfer = &Transfer;
  ex.headers = {"Accept: application/json", "Accept-Charset:UTF8", "cache-control:no-cache",
                "user-agent:kvex", "Content-Type:application/octet-stream", "Connection:keep-alive"};
  if (!AuthorizationHeader.empty()) ex.headers.push_back(AuthorizationHeader);

  Progress prog(progress);
  prog.Begin(total);
  int64_t sent = 0;
  bool fileError = false;
  ex.uploadTotal = total;
  // The return type is spelled out because the two returns differ: fread gives size_t, while the
  // abort constant is an int, and the compiler could not deduce one type.
  ex.reader = [&](char* buf, size_t n) -> size_t {
    size_t got = std::fread(buf, 1, n, f);
    if (got == 0 && std::ferror(f)) {
      fileError = true;
      return CURL_READFUNC_ABORT;
    }
    sent += int64_t(got);
    prog.Set(sent);
    return got;
  };
  ReplySink body{MaxReplyBytes};
  ex.onData = [&](std::string_view d) { return body.Add(d); };
  Outcome out = Perform(handle, ex);
  // Only now is the reader finished with f; closing it here covers all the returns below.
  std::fclose(f);
  prog.End();
  if (fileError) {
    ui::MessageBox(pf::LoadStr(nc::ids::kFileException));
    return 1;
  }
  if (body.tooLarge) {
    LastError = TooLargeText(MaxReplyBytes);
    return 1;
  }
  if (out.cancelled) {
    LastError = CancelledText();
    return 1;
  }
  if (!out.Ok()) {
    ui::MessageBox(UploadErrorText(out, sent, total));
    return 1;
  }
  // The reply is handed over whatever the status, so a caller that gets 1 may still find the
  // server's explanation in it.
  reply = JoinLines(body.Take());
  return out.status == 200 || out.status == 201 ? 0 : 1;
}

int CHttpClient::DeleteFileA(const char* url, std::string& reply) {
  reply.clear();
  CAutoLock lock(HttpRequestLock());
  if (!url || !IsServableUrl(url)) {
    ui::MessageBox(pf::LoadStr(nc::ids::kConnectionErr));
    return 1;
  }
  CURL* handle = SessionHandle(pSession);
  pSession->options.connectMs = 2000;
  LiveRequest live(*this);

  Exchange ex;
  ex.method = "DELETE";
  ex.url = url;
  ex.userAgent = pSession->agent;
  ex.options = pSession->options;
  ex.headers = {"Accept: application/json", "Accept-Charset:UTF8", "Pragma:no-cache",
                "user-agent:kvex", "Connection: keep-alive"};
  if (!AuthorizationHeader.empty()) ex.headers.push_back(AuthorizationHeader);
  ReplySink body{MaxReplyBytes};
  ex.onData = [&](std::string_view d) { return body.Add(d); };
  Outcome out = Perform(handle, ex);
  if (body.tooLarge) return 1;
  if (!out.Ok()) {
    ui::MessageBox(NetErrorText(out));
    return 1;
  }
  reply = JoinLines(body.Take());
  // Only 200 counts as deleted, while UploadFile also accepts 201.
  return out.status == 200 ? 0 : 1;
}
