#pragma once
// How long statements wait for locks other programs hold on a file.
#include <chrono>

#include "datastore/export.h"

namespace ds {

// How long one statement waits for a lock another program holds.
constexpr int kBusyTimeoutMs = 5000;

// How long an open of a competition file (its check, the open and the read
// of the competition) waits in all for other programs.
constexpr int kOpenWaitMs = 6000;

// Bounds, for the life of the object, how long statements on this thread
// wait in all for locks other programs hold (each still waits at most the
// busy time-out): a file under a writer that never pauses is then given up
// as busy within the bound, however many statements try it. An inner bound
// never lengthens the one around it.
class DS_API WaitBound {
 public:
  explicit WaitBound(std::chrono::milliseconds total);
  ~WaitBound();
  WaitBound(const WaitBound&) = delete;
  WaitBound& operator=(const WaitBound&) = delete;
  // The bound has passed: no further attempt should be made.
  bool Spent() const;

 private:
  std::chrono::steady_clock::time_point until_;
  std::chrono::steady_clock::time_point outer_;
};

// Whether a read that first found the file locked at `firstTry` may be tried
// again: within the busy time-out and the thread's bound.
DS_API bool MayWaitAgain(std::chrono::steady_clock::time_point firstTry);

}  // namespace ds
