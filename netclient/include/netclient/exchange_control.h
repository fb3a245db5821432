#pragma once
// What the owner of an exchange controls from outside it: the user's Cancel
// and the whole-exchange limit of file transfers.
#include <atomic>
#include <cstdint>

#include "netclient/export.h"

namespace nc {

// While one lives, every exchange this thread makes ends soon after `flag`
// is set (within about a second, also while the server sends nothing), and
// no new one starts. Scopes nest; the innermost flag rules.
class NC_API CancelScope {
 public:
  explicit CancelScope(const std::atomic<bool>* flag);
  ~CancelScope();
  CancelScope(const CancelScope&) = delete;
  CancelScope& operator=(const CancelScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// True once the flag of this thread's scope is set.
NC_API bool CancelRequested();

// The whole-exchange limit of a file transfer: `baseMs` plus the time the
// bytes moved so far take at `bytesPerSecond`, so that the limit is bounded
// by what arrives and never by the size a server announces. A transfer
// slower than that on average is not going to end within minutes; the
// low-speed limit catches a stalled one sooner. 0 in baseMs or
// bytesPerSecond: no such limit.
struct TransferLimit {
  long baseMs = 120000;
  long bytesPerSecond = 16384;
  // The limit once `bytes` have moved.
  long LimitMs(int64_t bytes) const;
};

}  // namespace nc
