#pragma once
// One HTTP exchange over libcurl, shared by every client of this library.
// Certificates and host names are always verified; only http and https run.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/curl_api.h"
#include "netclient/exchange_control.h"
#include "netclient/export.h"

namespace ui {
class ProgressBar;
}

namespace nc::detail {

// Session options as the clients set them; they outlive one exchange in
// CHttpClient.
struct SessionOptions {
  long connectMs = 5000;
  // Longest wait for any byte to move (the receive time-out).
  long idleMs = 30000;
  // Once the reply has begun, fewer than `lowSpeedBytes` moved in any
  // `lowSpeedMs` ends the exchange: a server that trickles a byte now and then
  // never trips the receive time-out. 0 in either: no such limit.
  long lowSpeedBytes = 1024;
  long lowSpeedMs = 30000;
  // Longest whole exchange, from the request to the reply's last byte
  // (0: none).
  long totalMs = 0;
};

struct Exchange {
  const char* method = "GET";
  std::string url;
  std::string userAgent;
  std::vector<std::string> headers;
  SessionOptions options;
  bool followRedirects = false;
  // Ask for compressed replies (every encoding curl can decode).
  bool acceptEncoding = false;
  // A file transfer's whole-exchange limit, growing with the bytes moved
  // (null: none beyond options.totalMs).
  const TransferLimit* transfer = nullptr;

  // A body held in memory (null: none).
  const std::string* body = nullptr;
  // A streamed body of `uploadTotal` bytes pulled from `reader` (returns the
  // bytes it put in the buffer, 0 at the end, or CURL_READFUNC_ABORT).
  int64_t uploadTotal = -1;
  std::function<size_t(char*, size_t)> reader;

  // Called once the final response's headers are in; false stops the
  // exchange. contentLength is -1 when the reply announced none.
  std::function<bool(long status, int64_t contentLength)> onResponse;
  // Body bytes of the final response; false stops the exchange.
  std::function<bool(std::string_view)> onData;
};

struct NC_API Outcome {
  CURLcode code = CURLE_OK;
  long status = 0;
  int64_t contentLength = -1;
  // Which of the session's limits ended the exchange.
  enum class Limit { None, Idle, LowSpeed, Total };
  bool timedOut = false;    // one of the limits below ended the exchange
  Limit limit = Limit::None;
  long limitMs = 0;         // that limit's time
  long limitBytes = 0;      // the low-speed limit's bytes
  // Bytes moved both ways and the time taken, and the bytes the whole
  // exchange would move (-1: not known), when it ended.
  int64_t movedBytes = 0, expectedBytes = -1;
  long elapsedMs = 0;
  bool paceLimit = false;  // the file transfer's limit by the bytes moved ended it
  bool stoppedByUs = false;  // a callback asked to stop
  bool cancelled = false;    // the user's Cancel ended it (CancelScope)
  bool noLibrary = false;    // libcurl could not be loaded: nothing was sent
  bool Ok() const { return code == CURLE_OK; }
  // The error number the messages show (the classic internet error numbers:
  // 12002 time-out, 12007 name not resolved, 12029 no connection, ...).
  int NetError() const;
  // The server was never reached (name, connection or TLS failed, the
  // connect time-out ran out, or there is no libcurl to reach it with).
  bool ConnectFailed() const;
};

// The scheme is http or https and the URL can be split; checked before any
// traffic.
NC_API bool IsServableUrl(const std::string& url);

// Runs one exchange on `handle` (reused so that connections stay open), or on
// a handle of its own when null. A connection that cannot be made is retried
// once.
NC_API Outcome Perform(CURL* handle, Exchange& ex);

// The running program's name, the user agent of the per-operation sessions.
std::string AppName();

// Range, show, position and hide of an optional progress bar, with the range
// scaled down for bodies above the bar's int range.
class Progress {
 public:
  explicit Progress(ui::ProgressBar* bar) : bar_(bar) {}
  ~Progress() { End(); }
  void Begin(int64_t total);
  void Set(int64_t done);
  void End();

 private:
  ui::ProgressBar* bar_;
  bool shown_ = false;
  int shift_ = 0;
  int last_ = -1;
  int step_ = 1;
  int top_ = 0;
};

// Joins the lines of a reply without their line ends.
std::string JoinLines(std::string_view text);

// A file written beside its final path and renamed over it only when the
// transfer completed, so a failed download leaves the old file as it was.
class StagedFile {
 public:
  explicit StagedFile(std::string path) : path_(std::move(path)) {}
  ~StagedFile();
  bool Open();
  bool Write(std::string_view data);
  int64_t Written() const { return written_; }
  bool Commit();  // closes and renames over the target
  void Discard();

 private:
  std::string path_;
  std::string tmp_;
  std::FILE* f_ = nullptr;
  int64_t written_ = 0;
  bool failed_ = false;
};

// Shows a text of the string table, formatted with one argument when it has
// a conversion.
void ShowError(int id);
void ShowErrorCode(int id, int code);
void ShowText(const std::string& text);
// Which limit ended a timed-out exchange, as the messages name it; empty
// when none did.
NC_API std::string TimeLimitText(const Outcome& out);
// The message for a failed exchange, with its error number, the limit that
// ended it (and, when
// libcurl could not be loaded, the loader's reason on a line of its own).
NC_API std::string NetErrorText(const Outcome& out);
// The reply passed `cap` bytes and was dropped.
NC_API std::string TooLargeText(size_t cap);
// The user's Cancel ended the exchange.
NC_API std::string CancelledText();
// `text`, followed by the loader's reason when libcurl could not be loaded.
NC_API std::string WithLoadError(std::string text, const Outcome& out);
// The message for a failed upload of `total` bytes of which `sent` went out:
// the server never reached, the body cut short, or the exchange's error.
std::string UploadErrorText(const Outcome& out, int64_t sent, int64_t total);

// Collects a reply body up to a cap; past it the transfer is stopped and
// what came is let go at once. While it comes the body is held in blocks of
// at most kBlock: a string grown in place holds its old buffer beside the
// new one at every step, so a reply stopped at the cap once held twice the
// cap. Take() joins the blocks of a reply that stayed within it.
class ReplySink {
 public:
  static constexpr size_t kBlock = size_t(1) << 20;

  explicit ReplySink(size_t cap) : cap_(cap) {}

  // False once the body passes the cap (tooLarge is then set).
  bool Add(std::string_view d) {
    if (tooLarge || d.size() > cap_ - size_) {
      tooLarge = true;
      std::vector<std::string>().swap(blocks_);
      size_ = 0;
      return false;
    }
    size_ += d.size();
    while (!d.empty()) {
      if (blocks_.empty() || blocks_.back().size() == kBlock) {
        blocks_.emplace_back();
        // Only a reply past the first block takes whole blocks at once.
        if (blocks_.size() > 1) blocks_.back().reserve(kBlock);
      }
      std::string& b = blocks_.back();
      const size_t n = std::min(d.size(), kBlock - b.size());
      // The first block grows as a short reply does, never past kBlock.
      if (b.size() + n > b.capacity()) b.reserve(std::min(kBlock, std::max(b.size() + n, 2 * b.capacity())));
      b.append(d.data(), n);
      d.remove_prefix(n);
    }
    return true;
  }
  size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // The body as one string; the sink is left empty.
  std::string Take() {
    std::string all;
    if (blocks_.size() == 1) {
      all = std::move(blocks_.front());
    } else {
      all.reserve(size_);
      for (std::string& b : blocks_) {
        all += b;
        std::string().swap(b);
      }
    }
    blocks_.clear();
    size_ = 0;
    return all;
  }

  bool tooLarge = false;

 private:
  size_t cap_;
  size_t size_ = 0;
  std::vector<std::string> blocks_;
};

}  // namespace nc::detail
