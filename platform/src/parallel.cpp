#include "platform/parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pf {
namespace {

std::atomic<std::size_t> maxParts{0};
// Set while this thread runs a part: a call made inside one runs here.
thread_local bool inPart = false;

// How long a worker that has finished its parts, or a caller whose parts
// are done, keeps looking before it sleeps: a sleeping thread takes tens of
// microseconds to wake on a virtual machine, and the calls of one action
// (a result stored, a round made current) come closer together than that.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(200);

// True once `done` holds, looking again and again for at most the time above.
template <class Done>
bool LookedFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  for (unsigned n = 0;; ++n) {
    if (done()) return true;
    if ((n & 63) == 63 && std::chrono::steady_clock::now() >= until) return false;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// The kept workers. They live as long as the process and wait between
// calls; one call at a time has them.
class Workers {
 public:
  static Workers& Get() {
    static Workers* w = [] {
      made_ = new Workers;
      // A forked child has none of the parent's threads, and its copies of
      // the waits still count the parent's workers as waiting (waking them
      // could then wait for ever): it runs every part itself, and never
      // inherits the lock held in the middle of a claim.
      pthread_atfork([] { made_->m_.lock(); }, [] { made_->m_.unlock(); },
                     [] {
                       made_->forked_ = true;
                       made_->m_.unlock();
                     });
      return made_;
    }();
    return *w;
  }

  void Run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    std::unique_lock<std::mutex> mine(running_, std::defer_lock);
    if (forked_ || !mine.try_lock()) {
      for (std::size_t s = 0; s < parts; ++s) part(s);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(m_);
      Grow(parts - 1);
      job_ = &part;
      parts_ = parts;
      next_ = 0;
      done_.store(0, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    Take();
    LookedFor([&] { return done_.load(std::memory_order_acquire) == parts; });
    std::unique_lock<std::mutex> hold(m_);
    finished_.wait(hold, [&] { return done_.load(std::memory_order_relaxed) == parts_; });
    job_ = nullptr;
  }

 private:
  // Claims parts of the job under way until none is left.
  void Take() {
    for (;;) {
      std::size_t s;
      const std::function<void(std::size_t)>* job;
      {
        std::lock_guard<std::mutex> hold(m_);
        if (!job_ || next_ >= parts_) return;
        s = next_++;
        job = job_;
      }
      inPart = true;
      (*job)(s);
      inPart = false;
      std::lock_guard<std::mutex> hold(m_);
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts_) finished_.notify_all();
    }
  }
  void Work() {
    std::uint64_t seen = 0;
    for (;;) {
      LookedFor([&] { return generation_.load(std::memory_order_acquire) != seen; });
      {
        std::unique_lock<std::mutex> hold(m_);
        wake_.wait(hold, [&] { return generation_.load(std::memory_order_relaxed) != seen; });
        seen = generation_.load(std::memory_order_relaxed);
      }
      Take();
    }
  }
  // Called with m_ held. A thread that cannot be started leaves its parts
  // to the others.
  void Grow(std::size_t want) {
    while (workers_ < want) {
      try {
        std::thread([this] { Work(); }).detach();
        ++workers_;
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  std::mutex running_, m_;
  std::condition_variable wake_, finished_;
  const std::function<void(std::size_t)>* job_ = nullptr;
  std::size_t parts_ = 0, next_ = 0, workers_ = 0;
  // Changed under m_, read without it by the threads looking for them.
  std::atomic<std::size_t> done_{0};
  std::atomic<std::uint64_t> generation_{0};
  bool forked_ = false;  // set in a forked child, before it has other threads
  static Workers* made_;  // the one set of workers, once made
};

Workers* Workers::made_ = nullptr;

// The threads of Alongside. Each waits for a task of its own; a thread
// done with one goes back to the idle ones. They live until EndKeptThreads.
class Spares {
 public:
  struct Thread {
    std::mutex m;
    std::condition_variable wake;
    std::function<void()> task;  // set under m, cleared by the thread
    std::function<void()> done;  // run once the task has returned
    bool quit = false;           // set under m: the thread ends
    std::thread thread;
  };

  static Spares& Get() {
    static Spares* s = [] {
      made_ = new Spares;
      pthread_atfork([] { made_->m_.lock(); }, [] { made_->m_.unlock(); },
                     [] {
                       // The child has none of the threads listed.
                       made_->forked_ = true;
                       made_->idle_.clear();
                       for (auto& t : made_->all_) (void)t.release();
                       made_->all_.clear();
                       made_->m_.unlock();
                     });
      return made_;
    }();
    return *s;
  }

  // An idle thread, or a new one; null when there is none to have.
  Thread* Take() {
    std::lock_guard<std::mutex> hold(m_);
    if (forked_) return nullptr;
    if (!idle_.empty()) {
      Thread* t = idle_.back();
      idle_.pop_back();
      return t;
    }
    auto t = std::make_unique<Thread>();
    try {
      t->thread = std::thread([this, at = t.get()] { Serve(*at); });
    } catch (const std::system_error&) {
      return nullptr;
    }
    all_.push_back(std::move(t));
    return all_.back().get();
  }

  static void Give(Thread& t, std::function<void()> task, std::function<void()> done) {
    {
      std::lock_guard<std::mutex> hold(t.m);
      t.task = std::move(task);
      t.done = std::move(done);
    }
    t.wake.notify_one();
  }

  // Ends the idle threads and waits until they are gone.
  void EndIdle() {
    std::vector<std::unique_ptr<Thread>> ending;
    {
      std::lock_guard<std::mutex> hold(m_);
      for (Thread* t : idle_) {
        auto it = std::find_if(all_.begin(), all_.end(), [&](const auto& x) { return x.get() == t; });
        if (it == all_.end()) continue;
        ending.push_back(std::move(*it));
        all_.erase(it);
      }
      idle_.clear();
    }
    for (auto& t : ending) {
      {
        std::lock_guard<std::mutex> hold(t->m);
        t->quit = true;
      }
      t->wake.notify_one();
      t->thread.join();
    }
  }

 private:
  void Serve(Thread& t) {
    for (;;) {
      std::function<void()> task, done;
      {
        std::unique_lock<std::mutex> hold(t.m);
        t.wake.wait(hold, [&] { return t.quit || static_cast<bool>(t.task); });
        if (!t.task) return;
        task.swap(t.task);
        done.swap(t.done);
      }
      task();
      task = nullptr;
      // Idle again before the caller hears the task is done, so that its
      // next task finds this thread.
      {
        std::lock_guard<std::mutex> hold(m_);
        idle_.push_back(&t);
      }
      done();
    }
  }

  std::mutex m_;
  std::vector<std::unique_ptr<Thread>> all_;
  std::vector<Thread*> idle_;
  bool forked_ = false;
  static Spares* made_;
};

Spares* Spares::made_ = nullptr;

}  // namespace

struct Alongside::Count {
  std::mutex m;
  std::condition_variable zero;
  std::size_t running = 0;
};

Alongside::~Alongside() {
  Wait();
  delete count_;
}

bool Alongside::Start(std::function<void()> task) {
  Spares::Thread* t = Spares::Get().Take();
  if (!t) return false;
  if (!count_) count_ = new Count;
  Count* c = count_;
  {
    std::lock_guard<std::mutex> hold(c->m);
    ++c->running;
  }
  Spares::Give(*t, std::move(task), [c] {
    std::lock_guard<std::mutex> hold(c->m);
    if (--c->running == 0) c->zero.notify_all();
  });
  return true;
}

void Alongside::Wait() {
  if (!count_) return;
  std::unique_lock<std::mutex> hold(count_->m);
  count_->zero.wait(hold, [&] { return count_->running == 0; });
}

void EndKeptThreads() { Spares::Get().EndIdle(); }

std::size_t PartCount(std::size_t n, std::size_t minPart) {
  // Asked once: the library asks the system anew on every call, by opening
  // and reading a file, and the stores of one result call this dozens of
  // times.
  static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  std::size_t most = std::min<std::size_t>(cores, 8);
  if (const std::size_t limit = maxParts.load()) most = std::min(most, limit);
  return std::clamp<std::size_t>(n / std::max<std::size_t>(minPart, 1), 1, most);
}

void InParts(std::size_t n, std::size_t parts,
             const std::function<void(std::size_t, std::size_t, std::size_t)>& work) {
  parts = std::max<std::size_t>(parts, 1);
  auto part = [&](std::size_t s) { work(s, n * s / parts, n * (s + 1) / parts); };
  if (parts == 1 || inPart) {
    for (std::size_t s = 0; s < parts; ++s) part(s);
    return;
  }
  Workers::Get().Run(parts, part);
}

OnThisThread::OnThisThread() : was_(inPart) { inPart = true; }
OnThisThread::~OnThisThread() { inPart = was_; }

void SetMaxParts(std::size_t parts) { maxParts = parts; }

}  // namespace pf
