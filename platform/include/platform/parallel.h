#pragma once
// Work over many entrants cut into parts that run side by side: the calling
// thread and a few kept worker threads take the parts one by one, and the
// call returns when every part is done.
#include <cstddef>
#include <functional>

#include "platform/export.h"

namespace pf {

// How many parts a walk over `n` items is cut into: one per core, at most
// eight (or the limit set below), and none smaller than `minPart` items.
PF_API std::size_t PartCount(std::size_t n, std::size_t minPart);

// Runs work(part, begin, end) for each of `parts` parts of [0, n), in any
// order and side by side. A part must touch only what is its own. When the
// workers are busy with another call, this thread runs every part itself.
PF_API void InParts(std::size_t n, std::size_t parts,
                    const std::function<void(std::size_t part, std::size_t begin, std::size_t end)>& work);

// While one lives on a thread, every call made there runs its parts on
// that thread, as a call made inside a part does: work of its own that runs
// beside a call holding the workers.
class PF_API OnThisThread {
 public:
  OnThisThread();
  ~OnThisThread();
  OnThisThread(const OnThisThread&) = delete;
  OnThisThread& operator=(const OnThisThread&) = delete;

 private:
  bool was_;
};

// Tasks that run beside the calling thread, each on a thread of its own
// (not one of the workers above): threads kept from one use to the next and
// woken for each task, since starting a thread costs several times waking
// one. Every task started is done once Wait returns, and before the object
// goes.
class PF_API Alongside {
 public:
  Alongside() = default;
  ~Alongside();
  Alongside(const Alongside&) = delete;
  Alongside& operator=(const Alongside&) = delete;

  // Starts `task` on a kept thread. False when no thread could be had (a
  // forked copy, or none could be started): the caller then does the task
  // its own way. A task must not throw.
  bool Start(std::function<void()> task);
  // Waits until every task started is done.
  void Wait();

 private:
  struct Count;
  Count* count_ = nullptr;
};

// Ends the threads Alongside keeps (those with no task) and waits until
// they are gone; a later task starts a thread again.
PF_API void EndKeptThreads();

// The most parts PartCount gives: 0 (the default) for as many as the cores
// allow, 1 to run everything on the calling thread.
PF_API void SetMaxParts(std::size_t parts);

}  // namespace pf
