// The read-back thread.
#include "eventsetup/ResultsReadBack.h"

#include <chrono>
#include <vector>

#include "eventsetup/ResultsRows.h"
#include "platform/folders.h"
#include "platform/speech.h"
#include "platform/strings.h"

// Reads result rows aloud on a thread of its own, moving the caller's selection along and pausing
// between sentences. Start ends an earlier reading and launches Run, which speaks row after row
// until none is left. Stop sets a flag, wakes the waiting thread and joins it. The callbacks run
// on the reading thread, so they must not call Start or Stop, which join that same thread.
ResultsReadBack::ResultsReadBack(pf::Speech* speech, const ResultsInputRows* rows, int pauseTenths,
                                 Callbacks cb)
    : speech_(speech), rows_(rows), pauseTenths_(pauseTenths), cb_(std::move(cb)) {}

ResultsReadBack::~ResultsReadBack() { Stop(); }

bool ResultsReadBack::Start(int row) {
  // The old thread has to be joined before thread_ is assigned, since assigning over a joinable
  // std::thread ends the program.
  Stop();
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = false;
    running_ = true;
  }
  try {
    thread_ = std::thread([this, row] { Run(row); });
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(mu_);
    running_ = false;
    return false;
  }
  return true;
}

void ResultsReadBack::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the mutex, so a waiter cannot miss the wake-up between testing the flag and going
    // to sleep.
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) {
    if (speech_) speech_->Purge();
    thread_.join();
  }
  std::lock_guard<std::mutex> lock(mu_);
  running_ = false;
}

bool ResultsReadBack::Running() const {
  std::lock_guard<std::mutex> lock(mu_);
  return running_;
}

bool ResultsReadBack::WaitStopped(int millis) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(millis), [this] { return stop_; });
}

void ResultsReadBack::Run(int row) {
  row = rows_->ReadableFrom(row);
  while (row >= 0) {
    if (cb_.moveTo) cb_.moveTo(row);
    if (!speech_->SpeakAsync(rows_->ReadBackSentence(row))) {
      // Nothing can be heard: said once, and the reading ends.
      if (cb_.failed) cb_.failed();
      return;
    }
    // The voice reports its end only when asked; ask every 40 ms.
    while (!speech_->IsDone())
      if (WaitStopped(40)) return;
    const int next = rows_->ReadableFrom(row + 1);
    if (next < 0) break;
    // A pause of 15 tenths waits 1500 ms, and Stop cuts it short.
    if (WaitStopped(pauseTenths_ * 100)) return;
    row = next;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_) return;
  }
  std::vector<std::string> words;
  SplitString(words, pf::LoadStr(109), ';');
  if (words.size() > 12) speech_->SpeakAsync(words[12]);
  if (cb_.finished) cb_.finished();
}
