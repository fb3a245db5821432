#include "job_manager.h"

#include <fcntl.h>
#include <semaphore.h>

#include <chrono>
#include <ctime>
#include <system_error>

namespace {
int g_liveManagers = 0;

// Holds the shared lock for a scope.
class SharedGuard {
 public:
  explicit SharedGuard(JCManagerLock& l) : l_(l) { l_.Lock(kJCInfinite); }
  ~SharedGuard() { l_.Unlock(); }

 private:
  JCManagerLock& l_;
};
}  // namespace

JCLock::~JCLock() = default;

// ---- JCUserLock ----

struct JCUserLock::Named {
  sem_t* sem = SEM_FAILED;
  std::string name;
  bool created = false;
};

JCUserLock::JCUserLock() = default;
JCUserLock::~JCUserLock() { release(); }

void JCUserLock::release() {
  if (named_) {
    if (named_->sem != SEM_FAILED) sem_close(named_->sem);
    if (named_->created) sem_unlink(named_->name.c_str());
    named_.reset();
  }
  inited_ = false;
}

void JCUserLock::Init(const std::string& name) {
  release();
  inited_ = true;
  if (name.empty()) {
    std::lock_guard<std::mutex> l(mu_);
    signalled_ = true;
    return;
  }
  auto n = std::make_unique<Named>();
  n->name = "/jc_" + name;
  n->sem = sem_open(n->name.c_str(), O_CREAT | O_EXCL, 0600, 1);
  if (n->sem != SEM_FAILED) {
    n->created = true;
  } else {
    n->sem = sem_open(n->name.c_str(), 0);
  }
  if (n->sem != SEM_FAILED) named_ = std::move(n);
}

void JCUserLock::Lock(unsigned timeoutMs) {
  if (!inited_) return;
  if (named_) {
    if (timeoutMs == kJCInfinite) {
      while (sem_wait(named_->sem) != 0 && errno == EINTR) {
      }
      return;
    }
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    ts.tv_sec += timeoutMs / 1000;
    ts.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (ts.tv_nsec >= 1000000000L) {
      ts.tv_sec += 1;
      ts.tv_nsec -= 1000000000L;
    }
    while (sem_timedwait(named_->sem, &ts) != 0 && errno == EINTR) {
    }
    return;
  }
  std::unique_lock<std::mutex> l(mu_);
  auto ready = [this] { return signalled_; };
  if (timeoutMs == kJCInfinite) cv_.wait(l, ready);
  else if (!cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), ready)) return;
  signalled_ = false;  // auto-reset: one waiter gets through
}

void JCUserLock::Unlock() {
  if (!inited_) return;
  if (named_) {
    // An event that is already signalled stays signalled once.
    int v = 0;
    if (sem_getvalue(named_->sem, &v) == 0 && v > 0) return;
    sem_post(named_->sem);
    return;
  }
  {
    std::lock_guard<std::mutex> l(mu_);
    signalled_ = true;
  }
  cv_.notify_one();
}

// ---- JCManagerLock ----

JCManagerLock& JCManagerLock::Instance() {
  static JCManagerLock instance;
  return instance;
}

// ---- JCThreadManager ----

JCThreadManager::JCThreadManager() : shared_(JCManagerLock::Instance()) {
  SharedGuard g(shared_);
  ++g_liveManagers;
}

JCThreadManager::~JCThreadManager() {
  {
    // A start still waiting in the queue must not create a worker on a
    // manager that is going away.
    SharedGuard g(shared_);
    commands_.clear();
  }
  Stop();
  Wait(kJCInfinite);
  std::thread controller;
  {
    SharedGuard g(shared_);
    --g_liveManagers;
    // Each manager ends its own controller: a controller that outlived its
    // manager would read a destroyed queue.
    controllerExit_ = true;
    controller = std::move(controller_);
  }
  if (controller.joinable()) controller.join();
  SharedGuard g(shared_);
  controllerExit_ = false;
  commands_.clear();
}

int JCThreadManager::LiveCount() {
  SharedGuard g(JCManagerLock::Instance());
  return g_liveManagers;
}

void JCThreadManager::startController() {
  if (controller_.joinable()) return;
  try {
    controller_ = std::thread(&JCThreadManager::ControllerLoop, this);
  } catch (const std::system_error&) {
    startFailed_ = true;
  }
}

void JCThreadManager::Start(JobFunction fn, void* param, bool start, const std::string& name) {
  reapWorker(false, 0);
  SharedGuard g(shared_);
  if (worker_.joinable() && !(workerDone_ && workerDone_->load())) return;
  if (startQueued_ && !worker_.joinable() && !startFailed_) {
    // A start is still waiting in the queue: that job has not run yet and
    // must not be swapped for another under its feet.
    for (int c : commands_)
      if (c == 0) return;
  }
  fn_ = std::move(fn);
  param_ = param;
  // A stop was meant for the job before; this one starts unstopped.
  stopRequested_ = false;
  startQueued_ = false;
  startFailed_ = false;
  userLock_.Init(name);
  startController();
  if (startFailed_) return;
  if (start) {
    commands_.push_back(0);
    startQueued_ = true;
  }
}

bool JCThreadManager::Run() {
  if (IsRunning()) return true;
  SharedGuard g(shared_);
  if (!startQueued_ && fn_ && !startFailed_) {
    startController();
    if (!startFailed_) {
      commands_.push_back(0);
      startQueued_ = true;
    }
  }
  return false;
}

void JCThreadManager::Stop() {
  SharedGuard g(shared_);
  if (!worker_.joinable() || (workerDone_ && workerDone_->load())) {
    // A job still waiting to start is called off instead; no stop flag is
    // left behind for the next job to trip over.
    commands_.clear();
    return;
  }
  commands_.clear();
  commands_.push_back(1);
}

bool JCThreadManager::IsStopRequested() {
  SharedGuard g(shared_);
  return stopRequested_;
}

void* JCThreadManager::GetParam() {
  SharedGuard g(shared_);
  return param_;
}

bool JCThreadManager::StartFailed() {
  SharedGuard g(shared_);
  return startFailed_;
}

bool JCThreadManager::reapWorker(bool block, unsigned timeoutMs) {
  std::shared_ptr<std::atomic<bool>> done;
  {
    SharedGuard g(shared_);
    if (!worker_.joinable()) return true;
    done = workerDone_;
  }
  if (block) {
    std::unique_lock<std::mutex> l(doneMu_);
    auto finished = [&] { return done->load(); };
    if (timeoutMs == kJCInfinite) doneCv_.wait(l, finished);
    else doneCv_.wait_for(l, std::chrono::milliseconds(timeoutMs), finished);
  }
  if (!done->load()) return false;
  std::thread t;
  {
    SharedGuard g(shared_);
    t = std::move(worker_);
  }
  // The worker has finished its job; joining only collects the thread.
  if (t.joinable()) t.join();
  return true;
}

bool JCThreadManager::IsRunning() {
  if (!reapWorker(false, 0)) return true;
  SharedGuard g(shared_);
  // A start still in the queue counts as running, so a dialog that polls
  // before the controller has picked the command up does not close early.
  if (startFailed_) return false;
  for (int c : commands_)
    if (c == 0) return true;
  return false;
}

void JCThreadManager::Wait(unsigned timeoutMs) {
  reapWorker(true, timeoutMs);
  SharedGuard g(shared_);
  stopRequested_ = false;
}

bool JCThreadManager::CreateWorker(std::function<void()> body, std::thread& out) {
  try {
    out = std::thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void JCThreadManager::ControllerLoop(JCThreadManager* self) {
  for (;;) {
    self->shared_.Lock(kJCInfinite);
    if (self->controllerExit_) {
      self->shared_.Unlock();
      return;
    }
    if (self->commands_.empty()) {
      self->shared_.Unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    int cmd = self->commands_.front();
    self->commands_.pop_front();
    if (cmd == 0 && self->worker_.joinable() && self->workerDone_ && self->workerDone_->load()) {
      // A finished worker nobody has reaped yet: collect it (it has nothing
      // left to do) so the new start is not dropped.
      self->worker_.join();
    }
    if (cmd == 0 && !self->worker_.joinable()) {
      auto done = std::make_shared<std::atomic<bool>>(false);
      self->workerDone_ = done;
      JobFunction fn = self->fn_;
      auto body = [self, fn, done] {
        if (fn) fn(self);
        {
          std::lock_guard<std::mutex> l(self->doneMu_);
          done->store(true);
        }
        self->doneCv_.notify_all();
      };
      if (!self->CreateWorker(std::move(body), self->worker_)) {
        self->workerDone_.reset();
        self->startFailed_ = true;
      }
    } else if (cmd == 1) {
      // Only a job still running is stopped: a stop that comes off the queue
      // after its job has ended would otherwise trip the next job.
      if (self->worker_.joinable() && self->workerDone_ && !self->workerDone_->load())
        self->stopRequested_ = true;
    }
    self->shared_.Unlock();
  }
}
