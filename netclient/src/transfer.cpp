#include "transfer.h"

#include <errno.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <mutex>

#include "netstrings.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace nc::detail {
namespace {

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct State {
  const CurlApi* curl;
  Exchange* ex;
  CURL* h;
  Outcome out;
  bool responseSeen = false;
  bool hasLocation = false;
  int64_t uploadSent = 0;
  curl_off_t lastDl = -1, lastUl = -1;
  int64_t lastHeader = -1;  // `arrived` at the last movement
  std::chrono::steady_clock::time_point start, lastMove;
  // Header bytes count as movement for the low-speed limit: a server may
  // trickle its status line as well as its body.
  int64_t headerBytes = 0;
  // Bytes the connection received, as the system counts them: libcurl
  // tells of header bytes only line by line, so a status line that comes a
  // byte at a time would otherwise look like silence.
  // Each connection's count when first seen: a kept one brought the bytes
  // of earlier exchanges along.
  std::vector<std::pair<curl_socket_t, uint64_t>> socketSeen;
  int64_t socketBytes = 0;
  bool windowOpen = false;
  std::chrono::steady_clock::time_point windowStart;
  int64_t windowBytes = 0;
};

void Stop(State* st, Outcome::Limit limit, long ms, long bytes = 0, bool pace = false) {
  st->out.timedOut = true;
  st->out.paceLimit = pace;
  st->out.limit = limit;
  st->out.limitMs = ms;
  st->out.limitBytes = bytes;
}

size_t OnHeader(char* b, size_t size, size_t n, void* ud) {
  auto* st = static_cast<State*>(ud);
  size_t len = size * n;
  st->headerBytes += int64_t(len);
  std::string_view line(b, len);
  if (StartsWithNoCase(line, "HTTP/")) {
    st->out.status = 0;
    st->out.contentLength = -1;
    st->hasLocation = false;
    size_t sp = line.find(' ');
    if (sp != std::string_view::npos) st->out.status = long(pf::ParseInt(line.substr(sp + 1)));
  } else if (StartsWithNoCase(line, "content-length:")) {
    std::string_view v = line.substr(15);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    if (!v.empty() && v.front() >= '0' && v.front() <= '9') st->out.contentLength = pf::ParseInt(v);
  } else if (StartsWithNoCase(line, "location:")) {
    st->hasLocation = true;
  } else if (line == "\r\n" || line == "\n") {
    long s = st->out.status;
    if (s < 200) return len;  // interim response
    if (st->ex->followRedirects && IsRedirect(s) && st->hasLocation) return len;
    st->responseSeen = true;
    if (st->ex->onResponse && !st->ex->onResponse(s, st->out.contentLength)) {
      st->out.stoppedByUs = true;
      return 0;
    }
  }
  return len;
}

size_t OnData(char* b, size_t size, size_t n, void* ud) {
  auto* st = static_cast<State*>(ud);
  size_t len = size * n;
  if (!st->responseSeen) return len;
  if (st->ex->onData && !st->ex->onData(std::string_view(b, len))) {
    st->out.stoppedByUs = true;
    return 0;
  }
  return len;
}

size_t OnRead(char* b, size_t size, size_t n, void* ud) {
  auto* st = static_cast<State*>(ud);
  size_t got = st->ex->reader(b, size * n);
  if (got != CURL_READFUNC_ABORT) st->uploadSent += int64_t(got);
  return got;
}

// The connections each handle keeps open. libcurl names a kept connection
// nowhere while an exchange reuses it, but a handle runs one exchange at a
// time: whatever its connections receive meanwhile is that exchange's.
std::mutex gSocketsMu;
std::vector<std::pair<curl_socket_t, CURL*>> gSockets;

int OnSocket(void* ud, curl_socket_t fd, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) {
    const std::lock_guard<std::mutex> lock(gSocketsMu);
    gSockets.emplace_back(fd, static_cast<State*>(ud)->h);
  }
  return CURL_SOCKOPT_OK;
}

int OnCloseSocket(void*, curl_socket_t fd) {
  {
    const std::lock_guard<std::mutex> lock(gSocketsMu);
    gSockets.erase(std::remove_if(gSockets.begin(), gSockets.end(), [fd](const auto& e) { return e.first == fd; }),
                   gSockets.end());
  }
  return ::close(fd);
}

// Adds what the handle's connections received since the last look.
void CountSocketBytes(State* st) {
  std::vector<curl_socket_t> fds;
  {
    const std::lock_guard<std::mutex> lock(gSocketsMu);
    for (const auto& [fd, h] : gSockets)
      if (h == st->h) fds.push_back(fd);
  }
  for (curl_socket_t fd : fds) {
    tcp_info info{};
    socklen_t len = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) != 0 ||
        len < socklen_t(offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received))
      continue;
    const uint64_t now = info.tcpi_bytes_received;
    auto seen = std::find_if(st->socketSeen.begin(), st->socketSeen.end(), [fd](const auto& e) { return e.first == fd; });
    if (seen == st->socketSeen.end()) {
      st->socketSeen.emplace_back(fd, now);
      continue;
    }
    st->socketBytes += int64_t(now - seen->second);
    seen->second = now;
  }
}

int OnXfer(void* ud, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* st = static_cast<State*>(ud);
  if (CancelRequested()) {
    st->out.cancelled = true;
    return 1;
  }
  auto now = std::chrono::steady_clock::now();
  using std::chrono::duration_cast;
  using std::chrono::milliseconds;
  const SessionOptions& o = st->ex->options;
  // The limits passed by now; curl calls in here about once a second while
  // nothing moves, so more than one may have run out since the last call:
  // the one that ran out first is the one that ended the exchange.
  struct Passed {
    Outcome::Limit limit = Outcome::Limit::None;
    std::chrono::steady_clock::time_point at;
    long ms = 0, bytes = 0;
    bool pace = false;
  } first;
  auto passed = [&](Outcome::Limit limit, std::chrono::steady_clock::time_point at, long ms, long bytes = 0,
                    bool pace = false) {
    if (at < now && (first.limit == Outcome::Limit::None || at < first.at)) first = {limit, at, ms, bytes, pace};
  };
  // The low-speed windows start with the reply's first byte, so that a
  // server's thinking time is left to the receive time-out.
  curl_off_t pre = 0;
  st->curl->easy_getinfo(st->h, CURLINFO_PRETRANSFER_TIME_T, &pre);
  // Counted once the connection (and its TLS handshake) stands: what comes
  // after is the reply.
  if (pre != 0) CountSocketBytes(st);
  const int64_t arrived = std::max(st->headerBytes + int64_t(dlnow), st->socketBytes);
  const int64_t moved = arrived + int64_t(ulnow);
  if (o.totalMs > 0) passed(Outcome::Limit::Total, st->start + milliseconds(o.totalMs), o.totalMs);
  if (const TransferLimit* t = st->ex->transfer) {
    // The limit grows with the bytes that moved, never with the size the
    // server announces: a server that announces gigabytes and sends a few
    // bytes a second would otherwise hold the transfer for days.
    if (const long ms = t->LimitMs(moved); ms > 0)
      passed(Outcome::Limit::Total, st->start + milliseconds(ms), ms, 0, true);
  }
  // What the whole transfer will have moved, for the message on a stop:
  // the upload, and the reply's announced length (-1: not known).
  const int64_t upload = st->ex->reader ? st->ex->uploadTotal : st->ex->body ? int64_t(st->ex->body->size()) : 0;
  st->out.movedBytes = moved;
  st->out.expectedBytes = st->responseSeen ? (st->out.contentLength < 0 ? -1 : std::max<int64_t>(upload, 0) + st->out.contentLength)
                          : upload > 0 ? upload : -1;
  st->out.elapsedMs = long(duration_cast<milliseconds>(now - st->start).count());
  if (o.lowSpeedBytes > 0 && o.lowSpeedMs > 0 && arrived > 0) {
    if (!st->windowOpen) {
      st->windowOpen = true;
      st->windowStart = now;
      st->windowBytes = moved;
    } else if (duration_cast<milliseconds>(now - st->windowStart).count() >= o.lowSpeedMs) {
      if (moved - st->windowBytes < o.lowSpeedBytes) {
        passed(Outcome::Limit::LowSpeed, st->windowStart + milliseconds(o.lowSpeedMs), o.lowSpeedMs,
               o.lowSpeedBytes);
      } else {
        st->windowStart = now;
        st->windowBytes = moved;
      }
    }
  }
  // Until the connection (and its TLS handshake) stands, the connect time-out
  // rules the idle wait. Header bytes are movement too: a status line that
  // trickles in is slow, not silent, and the low-speed limit judges it.
  if (pre == 0 || dlnow != st->lastDl || ulnow != st->lastUl || arrived != st->lastHeader) {
    st->lastDl = dlnow;
    st->lastUl = ulnow;
    st->lastHeader = arrived;
    st->lastMove = now;
  } else if (o.idleMs > 0) {
    passed(Outcome::Limit::Idle, st->lastMove + milliseconds(o.idleMs), o.idleMs);
  }
  if (first.limit == Outcome::Limit::None) return 0;
  Stop(st, first.limit, first.ms, first.bytes, first.pace);
  return 1;
}

std::string NoProxyList() {
  std::string list = "localhost,127.0.0.1,::1";
  const char* env = std::getenv("no_proxy");
  if (!env) env = std::getenv("NO_PROXY");
  if (env && *env) list += std::string(",") + env;
  return list;
}

Outcome PerformOnce(const CurlApi& c, CURL* h, Exchange& ex) {
  State st;
  st.curl = &c;
  st.ex = &ex;
  st.h = h;
  st.start = st.lastMove = std::chrono::steady_clock::now();

  c.easy_reset(h);
  c.easy_setopt(h, CURLOPT_URL, ex.url.c_str());
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  std::string noProxy = NoProxyList();
  c.easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
  c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ex.options.connectMs);
  if (ex.followRedirects) {
    c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  }
  if (ex.acceptEncoding) c.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  if (!ex.userAgent.empty()) c.easy_setopt(h, CURLOPT_USERAGENT, ex.userAgent.c_str());

  curl_slist* hdrs = nullptr;
  for (const auto& line : ex.headers) hdrs = c.slist_append(hdrs, line.c_str());
  // Large bodies would otherwise wait for a "100 Continue" first.
  hdrs = c.slist_append(hdrs, "Expect:");
  c.easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);

  std::string method = ex.method;
  if (ex.reader) {
    c.easy_setopt(h, CURLOPT_READFUNCTION, OnRead);
    c.easy_setopt(h, CURLOPT_READDATA, &st);
    if (method == "PUT") {
      c.easy_setopt(h, CURLOPT_UPLOAD, 1L);
      c.easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(ex.uploadTotal));
    } else {
      c.easy_setopt(h, CURLOPT_POST, 1L);
      c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(ex.uploadTotal));
      if (method != "POST") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, ex.method);
    }
  } else if (ex.body) {
    c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(ex.body->size()));
    c.easy_setopt(h, CURLOPT_POSTFIELDS, ex.body->data());
    if (method != "POST") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, ex.method);
  } else {
    c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (method != "GET") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, ex.method);
  }

  c.easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  c.easy_setopt(h, CURLOPT_HEADERDATA, &st);
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &st);
  c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnXfer);
  c.easy_setopt(h, CURLOPT_XFERINFODATA, &st);
  c.easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, OnSocket);
  c.easy_setopt(h, CURLOPT_SOCKOPTDATA, &st);
  c.easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
  c.easy_setopt(h, CURLOPT_CLOSESOCKETDATA, nullptr);

  st.out.code = c.easy_perform(h);
  if (!st.responseSeen && st.out.code == CURLE_OK) {
    // Bodyless replies end without a blank-line callback only in odd cases;
    // take curl's own view then.
    long code = 0;
    c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    st.out.status = code;
  }
  c.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  c.slist_free_all(hdrs);
  return st.out;
}

thread_local const std::atomic<bool>* tCancel = nullptr;

}  // namespace

}  // namespace nc::detail

namespace nc {

CancelScope::CancelScope(const std::atomic<bool>* flag) : previous_(detail::tCancel) { detail::tCancel = flag; }
CancelScope::~CancelScope() { detail::tCancel = previous_; }

bool CancelRequested() { return detail::tCancel && detail::tCancel->load(); }

long TransferLimit::LimitMs(int64_t bytes) const {
  if (baseMs <= 0 || bytesPerSecond <= 0) return 0;
  const int64_t ms = int64_t(baseMs) + (bytes < 0 ? 0 : bytes) / bytesPerSecond * 1000 +
                     (bytes < 0 ? 0 : bytes) % bytesPerSecond * 1000 / bytesPerSecond;
  return long(std::min<int64_t>(ms, LONG_MAX));
}

}  // namespace nc

namespace nc::detail {

int Outcome::NetError() const {
  if (timedOut) return 12002;
  switch (code) {
    case CURLE_OK: return 0;
    case CURLE_OPERATION_TIMEDOUT: return 12002;
    case CURLE_URL_MALFORMAT: return 12005;
    case CURLE_UNSUPPORTED_PROTOCOL: return 12006;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 12007;
    case CURLE_COULDNT_CONNECT: return 12029;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return 12030;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return 12175;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: return 12017;  // operation cancelled
    default: return 12004;
  }
}

bool Outcome::ConnectFailed() const {
  return noLibrary || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_CONNECT || NetError() == 12175 ||
         (code == CURLE_OPERATION_TIMEDOUT && !timedOut);
}

bool IsServableUrl(const std::string& url) {
  const CurlApi* c = Curl();
  if (!c) {
    // Without libcurl nothing is sent; a plain look at the scheme and host
    // lets the exchange fail with the reason, as a failed connection does.
    for (std::string_view scheme : {"http://", "https://"})
      if (StartsWithNoCase(url, scheme)) {
        std::string_view rest = std::string_view(url).substr(scheme.size());
        return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
      }
    return false;
  }
  CURLU* u = c->url();
  if (!u) return false;
  bool ok = false;
  if (c->url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (c->url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        c->url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      ok = (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0) && *host;
    }
    c->free(scheme);
    c->free(host);
  }
  c->url_cleanup(u);
  return ok;
}

Outcome Perform(CURL* handle, Exchange& ex) {
  Outcome out;
  const CurlApi* c = Curl();
  if (!c) {
    out.code = CURLE_FAILED_INIT;
    out.noLibrary = true;
    return out;
  }
  CURL* own = nullptr;
  if (!handle) handle = own = c->easy_init();
  if (!handle) {
    out.code = CURLE_FAILED_INIT;
    return out;
  }
  // The session's one connect retry: nothing has moved when a connection fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CancelRequested()) {
      out = Outcome();
      out.code = CURLE_ABORTED_BY_CALLBACK;
      out.cancelled = true;
      break;
    }
    out = PerformOnce(*c, handle, ex);
    if (out.code != CURLE_COULDNT_CONNECT) break;
  }
  if (own) c->easy_cleanup(own);
  return out;
}

std::string AppName() {
  const char* name = ::program_invocation_short_name;
  return name && *name ? name : "pairvix";
}

void Progress::Begin(int64_t total) {
  if (!bar_) return;
  if (total < 0) total = 0;
  shift_ = 0;
  while ((total >> shift_) > INT_MAX) ++shift_;
  int top = int(total >> shift_);
  step_ = top / 200 > 1 ? top / 200 : 1;
  last_ = 0;
  bar_->SetRange(0, top);
  bar_->SetStep(1);
  bar_->SetPos(0);
  bar_->Show(true);
  shown_ = true;
  top_ = top;
}

void Progress::Set(int64_t done) {
  if (!bar_ || !shown_ || top_ == 0) return;
  int pos = int(done >> shift_);
  // Every byte count moves the bar in principle; posting each one to the UI
  // thread would only flood it, so small moves are merged.
  if (pos - last_ >= step_ || (pos >= top_ && pos != last_)) {
    bar_->SetPos(pos);
    last_ = pos;
  }
}

void Progress::End() {
  if (!bar_ || !shown_) return;
  bar_->Show(false);
  bar_->SetPos(0);
  shown_ = false;
}

std::string JoinLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

StagedFile::~StagedFile() { Discard(); }

bool StagedFile::Open() {
  tmp_ = path_ + ".partXXXXXX";
  int fd = mkstemp(tmp_.data());
  if (fd < 0) {
    tmp_.clear();
    return false;
  }
  fchmod(fd, 0644);
  f_ = fdopen(fd, "wb");
  if (!f_) {
    ::close(fd);
    unlink(tmp_.c_str());
    tmp_.clear();
    return false;
  }
  return true;
}

bool StagedFile::Write(std::string_view data) {
  if (!f_ || failed_) return false;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f_) != data.size()) {
    failed_ = true;
    return false;
  }
  written_ += int64_t(data.size());
  return true;
}

bool StagedFile::Commit() {
  if (!f_ || failed_) return false;
  bool ok = std::fflush(f_) == 0 && fsync(fileno(f_)) == 0;
  ok = std::fclose(f_) == 0 && ok;
  f_ = nullptr;
  if (ok && std::rename(tmp_.c_str(), path_.c_str()) == 0) {
    tmp_.clear();
    return true;
  }
  Discard();
  return false;
}

void StagedFile::Discard() {
  if (f_) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!tmp_.empty()) {
    unlink(tmp_.c_str());
    tmp_.clear();
  }
}

void ShowError(int id) { ui::MessageBox(pf::LoadStr(id)); }

void ShowErrorCode(int id, int code) { ui::MessageBox(pf::Format(pf::LoadStr(id).c_str(), code)); }

void ShowText(const std::string& text) { ui::MessageBox(text); }

std::string WithLoadError(std::string text, const Outcome& out) {
  if (out.noLibrary) text += "\n" + CurlLoadError();
  return text;
}

std::string TimeLimitText(const Outcome& out) {
  const int seconds = int((out.limitMs + 999) / 1000);
  switch (out.limit) {
    case Outcome::Limit::Idle: return pf::Format(pf::LoadStr(nc::ids::kIdleLimit).c_str(), seconds);
    case Outcome::Limit::LowSpeed:
      return pf::Format(pf::LoadStr(nc::ids::kLowSpeedLimit).c_str(), seconds, int(out.limitBytes));
    case Outcome::Limit::Total: {
      std::string text = pf::Format(pf::LoadStr(nc::ids::kTotalLimit).c_str(), seconds);
      if (!out.paceLimit) return text;
      // A file transfer's pace, and how long the rest would take at it.
      const int64_t rate = out.elapsedMs > 0 ? out.movedBytes * 1000 / out.elapsedMs : 0;
      const int64_t rest = out.expectedBytes - out.movedBytes;
      if (rate > 0 && rest > 0)
        text += "\n" + pf::Format(pf::LoadStr(nc::ids::kTransferPace).c_str(), int(std::min<int64_t>(rate, INT_MAX)),
                                  int(std::min<int64_t>((rest / rate + 59) / 60, INT_MAX)));
      else
        text += "\n" + pf::Format(pf::LoadStr(nc::ids::kTransferRate).c_str(), int(std::min<int64_t>(rate, INT_MAX)));
      return text;
    }
    case Outcome::Limit::None: break;
  }
  return {};
}

std::string TooLargeText(size_t cap) {
  return pf::Format(pf::LoadStr(nc::ids::kReplyTooLarge).c_str(), int(cap >> 20));
}

std::string CancelledText() { return pf::LoadStr(nc::ids::kCancelled); }

std::string NetErrorText(const Outcome& out) {
  if (out.cancelled) return CancelledText();
  std::string text = pf::Format(pf::LoadStr(nc::ids::kInternetError).c_str(), out.NetError());
  const std::string limit = TimeLimitText(out);
  if (!limit.empty()) text += "\n" + limit;
  return WithLoadError(std::move(text), out);
}

std::string UploadErrorText(const Outcome& out, int64_t sent, int64_t total) {
  if (out.ConnectFailed() && sent == 0) return WithLoadError(pf::LoadStr(nc::ids::kSendRequestExErr), out);
  if (sent < total) return pf::LoadStr(nc::ids::kWriteFileErr);
  return NetErrorText(out);
}

}  // namespace nc::detail
