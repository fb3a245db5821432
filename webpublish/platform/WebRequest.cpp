/*
 * Carries JSON requests, the login and the cloud backups over the HTTP client this class extends.
 * exchange is the common path of post and Get, with its retries; checklogin obtains the access
 * token that later requests send, and the cloud methods call it first through loginForCloud.
 * Backups travel as a block file that packFile writes and unpackFile checks and expands. Most
 * failures are shown to the user here, so callers get little more than a false or null result.
 */
#include "webpublish/WebRequest.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "datastore/CompressLZ77.h"
#include "netclient/exchange_control.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "webpublish/HtmlCtrl.h"
#include "webpublish/WebLogin.h"
#include "webpublish/endpoints.h"
#include "wpjson.h"
#include "wpstrings.h"

namespace fs = std::filesystem;
using wp::detail::MemberText;
using wp::detail::ParseJson;

namespace wp {

// Trailing slashes and blanks are cut because callers append paths that begin with "/": "base/ "
// becomes "base". A missing entry gives an empty string.
std::string EndpointBase(const char* key) {
  std::string v = GetPrivateProfileString("Platform", key, "", pf::JoinPath(GetProgramDir(), "deploy.ini"));
  while (!v.empty() && (v.back() == '/' || v.back() == ' ')) v.pop_back();
  return v;
}

// The digest is taken over the GBK bytes, so a password outside ASCII gives another value than its
// UTF-8 form would. Text that GBK cannot hold falls back to a lossy conversion.
std::string PasswordDigest(const std::string& password) {
  std::string gbk;
  if (!pf::Utf8ToGbk(password, gbk)) gbk = pf::Utf8ToGbkLossy(password);
  return md5(gbk);
}

// False means that the reply has no integer "result", and code is then left as it was. The object
// test comes first because jsoncpp does not allow a lookup by name in an array or a plain value.
bool ResultCode(const Json::Value& reply, int& code) {
  if (!reply.isObject()) return false;
  const Json::Value& r = reply["result"];
  if (!r.isInt()) return false;
  code = r.asInt();
  return true;
}

}  // namespace wp

namespace {

std::string render(const Json::Value& v) {
  Json::StreamWriterBuilder b;
  b["emitUTF8"] = true;
  b["indentation"] = "   ";
  return Json::writeString(b, v);
}

std::string text(int id) { return pf::LoadStr(id); }

}  // namespace

CWebRequest::CWebRequest() : CHttpClient(kDefaultAgent) {}

CWebRequest::~CWebRequest() = default;

void CWebRequest::timeG2U(Json::Value& body) {
  // Text in memory is UTF-8 already, which is what the platform reads: the
  // conversion keeps every member as it is.
  (void)body;
}

std::string CWebRequest::ServiceErrorText() const {
  std::string shown = text(wp::ids::kServiceError);
  if (!LastError.empty()) shown += "\n" + LastError;
  return shown;
}

Json::Value CWebRequest::post(const Json::Value& body, const std::string& url, unsigned long timeout,
                              bool verbose) {
  return exchange(false, body, url, timeout, verbose);
}

Json::Value CWebRequest::Get(const Json::Value& body, const std::string& url, unsigned long timeout,
                             bool verbose) {
  return exchange(true, body, url, timeout, verbose);
}

// A null body sends nothing and returns null. Otherwise up to three attempts are made, and callers
// tell a failed exchange from an answer by a null value.
Json::Value CWebRequest::exchange(bool get, const Json::Value& body, const std::string& url,
                                  unsigned long timeout, bool verbose) {
  if (body.isNull()) return Json::Value();
  Json::Value converted = body;
  timeG2U(converted);
  const std::string request = render(converted);
  const std::string address = url.empty() ? wp::PairingApiBase() + (get ? "/api/get" : "/api/post") : url;
  if (verbose && !get) ui::MessageBox(request);

  Json::Value reply;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string raw;
    // The request lock is held inside the exchange only; the waits below
    // let other threads' requests through.
    const int code = get ? HttpGet(address.c_str(), request.c_str(), raw, timeout)
                         : HttpPost(address.c_str(), request.c_str(), raw, timeout);
    ErrorCode = code;
    if (code != 0) {
      // A transport error is not tried again. After a first failure reply is still null; after an
      // earlier "99" it still holds that answer.
      ResultCon(code, verbose);
      break;
    }
    if (verbose) ui::MessageBox(get ? request + "\n" + raw : raw);
    Json::Value parsed;
    if (!ParseJson(raw, parsed)) {
      if (verbose) {
        ui::RunOnUiThread([&] {
          CHtmlDlg dlg(QString::fromStdString(raw), nullptr);
          dlg.DoModal();
        });
      }
      // An answer that is not JSON uses up one of the three attempts and is asked for again
      // without a wait.
      continue;
    }
    reply = parsed;
    int result = 0;
    if (wp::ResultCode(parsed, result)) {
      // 99 is the one result that is retried after a pause. If the third attempt brings it too,
      // the loop ends and the caller receives that last answer.
      if (result == 99) {
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryWaitMs));
        continue;
      }
      // For Get, 255 ends in null once the platform's message has been shown; for post the answer
      // goes back to the caller as it is.
      if (get && result == 255) {
        if (parsed.isMember("message")) ui::MessageBox(MemberText(parsed, "message"));
        return Json::Value();
      }
    }
    break;
  }
  return reply;
}

void CWebRequest::ResultCon(int code, bool verbose) {
  if (!verbose) return;
  // These codes stay silent even in verbose mode: 404 shows a box, 503 does not.
  if (code == 0 || code == 1 || code == 2 || code == 255 || code == 401 || code >= 500) return;
  if (code == 429)
    ui::MessageBox(pf::Format(text(wp::ids::kNetErrorText).c_str(), text(wp::ids::kTooFrequent).c_str(), code));
  else
    ui::MessageBox(pf::Format(text(wp::ids::kNetError).c_str(), code));
}

// A failed request, an answer that is not JSON and one without a text at data.qrcode all give an
// empty string; ErrorCode tells a transport failure from the rest.
std::string CWebRequest::GetGameORCodeUrl(int eventId) {
  std::string raw;
  const std::string url = wp::DataCenterApiBase() + pf::Format("/api/wechat/matchQRCode/%d", eventId);
  const int code = HttpGet(url.c_str(), nullptr, raw, 50000);
  ErrorCode = code;
  if (code != 0) return {};
  Json::Value reply;
  if (!ParseJson(raw, reply) || !reply.isObject()) return {};
  const Json::Value& data = reply["data"];
  if (!data.isObject() || !data["qrcode"].isString()) return {};
  return data["qrcode"].asString();
}

// With unique false, the result is just the temporary directory, ending in "/". Otherwise 128
// random bits form a name in braces; no file is created, so the caller creates and removes it.
bool CWebRequest::GetTimeFileName(std::string& path, bool unique) {
  std::error_code ec;
  std::string dir = fs::temp_directory_path(ec).string();
  if (ec || dir.empty()) return false;
  if (dir.back() != '/') dir += '/';
  if (!unique) {
    path = dir;
    return true;
  }
  // Not the program's seeded random source: tests fix its seed, and
  // parallel processes would then draw the same names.
  std::random_device rd;
  auto word = [&] { return static_cast<unsigned>(rd()); };
  const unsigned a = word(), b = word(), c = word(), d = word();
  path = pf::Format("%s{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}.TMP", dir.c_str(), a, b & 0xFFFF,
                    b >> 16, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24, d & 0xFF, (d >> 8) & 0xFF,
                    (d >> 16) & 0xFF, d >> 24);
  return true;
}

// ---- login and token ----

bool CWebRequest::HasToken() const {
  // Other threads send requests with the same header, so it is read and changed only under the
  // request lock.
  CAutoLock lock(HttpRequestLock());
  return !AuthorizationHeader.empty();
}

void CWebRequest::DropToken() {
  CAutoLock lock(HttpRequestLock());
  AuthorizationHeader.clear();
}

// Returns 1 at once when both values are present; otherwise it asks the user. A cancelled dialog
// returns 0 and leaves name and digest as they were.
int CWebRequest::UseLogin(std::string& name, std::string& digest, int lock) {
  if (!name.empty() && !digest.empty()) return 1;
  int result = 0;
  ui::RunOnUiThread([&] {
    CWebLogin dlg(lock, nullptr);
    dlg.SetAccount(name);
    if (dlg.DoModal() != IDOK) return;
    name = dlg.Account();
    digest = dlg.Digest();
    result = 1;
  });
  return result;
}

bool CWebRequest::checklogin(std::string& name, std::string& digest) {
  if (HasToken()) return true;
  // Clearing the digest makes UseLogin show its dialog, so without a token the user is asked each
  // time.
  digest.clear();
  if (!UseLogin(name, digest, 0)) return false;
  Json::Value body;
  body["u"] = name;
  body["p"] = digest;
  body["act"] = "checklogin";
  const Json::Value reply = post(body, "", 20000, false);
  if (reply.isNull()) {
    if (!nc::CancelRequested()) ui::MessageBox(ServiceErrorText());
    return false;
  }
  int result = 0;
  if (!wp::ResultCode(reply, result)) return true;
  if (result != 0) {
    // Result 1 also discards the name and digest, so the next login starts from an empty account.
    if (result == 1) {
      name.clear();
      digest.clear();
    }
    ui::MessageBox(reply.isMember("msg") ? MemberText(reply, "msg") : ServiceErrorText());
    return false;
  }
  std::string token = MemberText(reply, "access_token");
  const size_t b = token.find_first_not_of(" \t\r\n");
  token = b == std::string::npos ? std::string() : token.substr(b, token.find_last_not_of(" \t\r\n") - b + 1);
  if (token.empty()) {
    ui::MessageBox(text(wp::ids::kNoAccessToken));
    return false;
  }
  // The lock is taken only now, after the request and the boxes, so other threads are not held up
  // while the user is typing.
  CAutoLock guard(HttpRequestLock());
  SetAsuthorizationVal(token.c_str());
  return true;
}

// ---- cloud store ----

namespace {
// A backup's name as one segment of the address: braces, slashes, spaces and
// every byte outside the unreserved set percent-encoded.
std::string PathSegment(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    // Without the cast, a byte above 127 could be negative and c >> 4 would index before the
    // table. As an example, "{A b}" becomes "%7BA%20b%7D".
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
}  // namespace

std::string CWebRequest::fileAddress(const std::string& name) const {
  return wp::DataCenterApiBase() + "/api/kvex/events/" + PathSegment(name);
}

// Tests both pointers before use, so the cloud methods can write through them once this has
// returned true. checklogin stores a newly typed name and digest there.
bool CWebRequest::loginForCloud() {
  if (!pWebLoginName || !pWebPasswd) return false;
  return checklogin(*pWebLoginName, *pWebPasswd);
}

// Packs the file at path into a temporary file and uploads that under name. The temporary file is
// removed on each way out after packing, and the source file is only read.
bool CWebRequest::backupFile(const std::string& name, const std::string& path, ui::ProgressBar* progress) {
  if (!loginForCloud()) return false;
  std::string temp;
  if (!GetTimeFileName(temp, true)) return false;
  std::error_code ec;
  if (!Compress(path, temp, 1)) {
    fs::remove(temp, ec);
    return false;
  }
  std::string reply;
  const int code = UploadFile(fileAddress(name).c_str(), temp.c_str(), reply, progress);
  fs::remove(temp, ec);
  if (code != 0) {
    // The transport showed its own reason; the platform's words, when it
    // sent some, follow. A stop the user asked for is not reported back.
    if (!nc::CancelRequested()) {
      if (!reply.empty()) ui::MessageBox(reply);
      else if (!LastError.empty()) ui::MessageBox(LastError);
    }
    return false;
  }
  return true;
}

// Downloads to a temporary file and expands it over target only when the download succeeded. A
// failed or cancelled download therefore leaves target untouched.
bool CWebRequest::reductionFile(const std::string& name, const std::string& target, ui::ProgressBar* progress) {
  if (!loginForCloud()) return false;
  std::string temp;
  if (!GetTimeFileName(temp, true)) return false;
  std::string msg;
  const int code = DownLoadFile(fileAddress(name).c_str(), temp.c_str(), msg, progress, false);
  std::error_code ec;
  if (code != 0) {
    fs::remove(temp, ec);
    if (nc::CancelRequested()) return false;  // the user's stop: the old file stays, unasked
    // The platform's own words when it sent some, else the transport's, else
    // that the backup could not be fetched: never an empty box.
    std::string shown = !msg.empty() ? msg : LastError;
    if (shown.empty()) shown = pf::Format(text(wp::ids::kRestoreDownloadFailed).c_str(), name.c_str());
    ui::MessageBox(shown);
    return false;
  }
  // A Cancel that came as the download ended still keeps the old file.
  const bool ok = !nc::CancelRequested() && Compress(temp, target, 0);
  fs::remove(temp, ec);
  if (nc::CancelRequested()) return false;
  if (!ok) ui::MessageBox(pf::Format(text(wp::ids::kRestoreDamaged).c_str(), name.c_str()));
  return ok;
}

bool CWebRequest::doFilesList(int page, FileHead& head) {
  if (!loginForCloud()) return false;
  Json::Value body;
  // Callers count pages from 0 and the service from 1, so page 0 is requested as 1.
  body["page"] = page + 1;
  const Json::Value reply = Get(body, wp::DataCenterApiBase() + "/api/kvex/events", 20000, false);
  if (reply.isNull()) {
    ui::MessageBox(ServiceErrorText());
    return false;
  }
  int result = 0;
  if (!wp::ResultCode(reply, result)) return false;
  if (result != 0) {
    // Dropping the token and the stored login makes the next cloud call ask the user again.
    if (result == 1) {
      DropToken();
      pWebPasswd->clear();
      pWebLoginName->clear();
    }
    ui::MessageBox(MemberText(reply, "msg"));
    return false;
  }
  int* const fields[] = {&head.total, &head.total_size, &head.per_page, &head.current_page, &head.last_page};
  const char* const keys[] = {"total", "total_size", "per_page", "current_page", "last_page"};
  // All five numbers are required. A missing one ends the call with false, and the fields before
  // it have already been written.
  for (int i = 0; i < 5; ++i) {
    if (!reply[keys[i]].isInt()) return false;
    *fields[i] = reply[keys[i]].asInt();
  }
  const Json::Value& data = reply["data"];
  if (!data.isArray()) return false;
  for (const Json::Value& e : data) {
    // The items are allocated here and handed to head.list. An entry that is not an object still
    // adds an item, with its fields at their defaults.
    auto* item = new ItemInfo;
    if (e.isObject()) {
      if (e.isMember("title")) item->title = MemberText(e, "title");
      if (e.isMember("file")) item->file = MemberText(e, "file");
      if (e.isMember("size")) item->size = e["size"].isInt() ? e["size"].asInt() : 0;
      if (e.isMember("last_modified")) item->last_modified = MemberText(e, "last_modified");
    }
    head.list.AddTail(item);
  }
  return true;
}

bool CWebRequest::delWebFile(const std::string& name) {
  if (!loginForCloud()) return false;
  std::string raw;
  if (DeleteFileA(fileAddress(name).c_str(), raw) != 0) return false;
  Json::Value reply;
  if (!ParseJson(raw, reply)) {
    ui::MessageBox(raw);
    return false;
  }
  // Starts at -1 so that an answer without a result is not taken for success.
  int result = -1;
  const bool hasResult = wp::ResultCode(reply, result);
  if (hasResult && result == 0) return true;
  // Unlike the listing, this keeps the account name, so the login dialog comes up with it filled
  // in.
  if (hasResult && result == 255) {
    DropToken();
    pWebPasswd->clear();
  }
  if (reply.isObject() && reply.isMember("msg")) ui::MessageBox(MemberText(reply, "msg"));
  return false;
}

// ---- block file ----

namespace {

// Closes the file on every way out. The constructor may leave f null, which the caller must test
// before read, write or close.
struct File {
  std::FILE* f = nullptr;
  File(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
  ~File() {
    if (f) std::fclose(f);
  }
  bool read(void* p, size_t n) { return n == 0 || std::fread(p, 1, n, f) == n; }
  bool write(const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }
  // Buffered data can still fail to reach the disk here, so writers check this result. Setting f
  // to null keeps the destructor from closing the file twice.
  bool close() {
    const bool ok = std::fclose(f) == 0;
    f = nullptr;
    return ok;
  }
};

// Low byte first: 0x1234 is stored as 34 12. get16 reads the same order.
void put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

unsigned get16(const unsigned char* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

// Writes blocks with a 4-byte head holding the raw length and the stored length. With full blocks
// of 65536 bytes, a file of 70000 bytes gives two blocks, whose raw lengths read 0 and 4464. An
// empty source gives an empty file. A failure can leave part of dst behind, which the caller
// removes.
bool packFile(const std::string& src, const std::string& dst) {
  File in(src, "rb");
  if (!in.f) return false;
  File out(dst, "wb");
  if (!out.f) return false;
  constexpr int kBlock = CCompressLZ77::kMaxBlock;
  std::vector<unsigned char> raw(kBlock), packed(kBlock + 16);
  for (;;) {
    const size_t n = std::fread(raw.data(), 1, kBlock, in.f);
    if (n == 0) break;
    unsigned char head[4];
    put16(head, unsigned(n) & 0xFFFF);  // 0 stands for a full block
    CCompressLZ77 lz;
    const int stored = lz.Compress(raw.data(), int(n), packed.data());
    if (stored > 0) {
      put16(head + 2, unsigned(stored));
      if (!out.write(head, 4) || !out.write(packed.data(), size_t(stored))) return false;
    } else {
      // When compression gains nothing, the bytes go in as they are. Equal lengths in the head
      // tell unpackFile so.
      put16(head + 2, unsigned(n) & 0xFFFF);
      if (!out.write(head, 4) || !out.write(raw.data(), n)) return false;
    }
    if (n < size_t(kBlock)) break;
  }
  // A read error also ends the loop with a short block, so it has to be told apart from the end of
  // the file.
  if (std::ferror(in.f)) return false;
  return out.close();
}

// Expands into `dst` only when every block is whole and sound: the blocks go
// to a temporary file beside it that replaces it at the end.
bool unpackFile(const std::string& src, const std::string& dst) {
  File in(src, "rb");
  if (!in.f) return false;
  std::error_code ec;
  const auto size = fs::file_size(src, ec);
  if (ec) return false;
  // Being in the same directory as dst, the file can take its place by a plain rename.
  const std::string temp = dst + ".part";
  bool ok = false;
  {
    File out(temp, "wb");
    if (!out.f) return false;
    std::vector<unsigned char> raw(CCompressLZ77::kMaxBlock), stored(CCompressLZ77::kMaxBlock);
    // Counts down from the file size, so a length in a head is checked against the bytes really
    // left before they are read.
    uint64_t remaining = size;
    ok = true;
    while (remaining > 0) {
      unsigned char head[4];
      if (remaining < 4 || !in.read(head, 4)) {
        ok = false;
        break;
      }
      remaining -= 4;
      const unsigned rawField = get16(head), storedField = get16(head + 2);
      const unsigned rawLen = rawField == 0 ? 65536u : rawField;
      // This includes 0 and 0, a full block stored raw.
      if (rawField == storedField) {
        if (remaining < rawLen || !in.read(raw.data(), rawLen)) {
          ok = false;
          break;
        }
        remaining -= rawLen;
      } else {
        // A compressed block is always shorter than its raw bytes.
        if (storedField == 0 || storedField >= rawLen || remaining < storedField ||
            !in.read(stored.data(), storedField)) {
          ok = false;
          break;
        }
        remaining -= storedField;
        CCompressLZ77 lz;
        if (!lz.Decompress(raw.data(), int(rawLen), stored.data(), int(storedField))) {
          std::printf("Decompress error\n");
          ok = false;
          break;
        }
      }
      if (!out.write(raw.data(), rawLen)) {
        ok = false;
        break;
      }
    }
    // Closed on failure too, and before the rename or removal below, so that the last buffered
    // bytes are written and counted in the result.
    if (!out.close()) ok = false;
  }
  if (ok) {
    // The rename replaces an existing dst in one step. If it fails, the old file stays and the
    // temporary one is removed.
    fs::rename(temp, dst, ec);
    ok = !ec;
  }
  if (!ok) fs::remove(temp, ec);
  return ok;
}

}  // namespace

// A nonzero pack packs src into dst; 0 expands it. backupFile uses the first and reductionFile the
// second.
bool CWebRequest::Compress(const std::string& src, const std::string& dst, int pack, void*) {
  return pack ? packFile(src, dst) : unpackFile(src, dst);
}
