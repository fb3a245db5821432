#pragma once
// The spoken read-back of results entry: a thread that reads the grid rows
// one after another through a voice, pausing between tables, so that a
// second person can check the sheet by ear. It never touches a window: it
// reports each row it reads and its own end through callbacks, which the
// dialog forwards to its UI thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "eventsetup/export.h"

namespace pf {
class Speech;
}
class ResultsInputRows;

class ES_API ResultsReadBack {
 public:
  struct Callbacks {
    std::function<void(int row)> moveTo;  // the row about to be read
    std::function<void()> finished;       // the last row was read (not on a stop)
    std::function<void()> failed;         // the voice could not speak (no sound device)
  };
  // `pauseTenths`: the pause between tables, in tenths of a second.
  ResultsReadBack(pf::Speech* speech, const ResultsInputRows* rows, int pauseTenths, Callbacks cb);
  ~ResultsReadBack();  // stops and waits
  ResultsReadBack(const ResultsReadBack&) = delete;
  ResultsReadBack& operator=(const ResultsReadBack&) = delete;

  // Starts reading at `row` (team-match rows are skipped). False when a
  // thread cannot be started.
  bool Start(int row);
  // Interrupts the pause at once, drops what the voice still has queued and
  // waits for the thread.
  void Stop();
  bool Running() const;

 private:
  void Run(int row);
  bool WaitStopped(int millis);  // true when stopped during the wait

  pf::Speech* speech_;
  const ResultsInputRows* rows_;
  int pauseTenths_;
  Callbacks cb_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool running_ = false;
  std::thread thread_;
};
