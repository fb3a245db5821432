#pragma once
// The job manager: a controller thread takes commands from a queue and runs
// one job at a time on a worker thread, so that a long operation (loading a
// competition, saving every entrant, recomputing standings) leaves the UI
// thread free to show the wait dialog.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class JCThreadManager;

// A job takes the manager (for its argument and the stop flag) and returns an
// exit code; the main program's jobs return 0.
using JobFunction = std::function<int(JCThreadManager*)>;

constexpr unsigned kJCInfinite = 0xFFFFFFFFu;

class JCLock {
 public:
  virtual ~JCLock();
  virtual void Init(const std::string& name) = 0;
  virtual void Lock(unsigned timeoutMs) = 0;
  virtual void Unlock() = 0;
};

// An auto-reset event that starts signalled. Named ones ("jc_" + name) can be
// opened by other processes of the same user; unnamed ones are private.
class JCUserLock : public JCLock {
 public:
  JCUserLock();
  ~JCUserLock() override;
  void Init(const std::string& name) override;
  void Lock(unsigned timeoutMs) override;
  void Unlock() override;

 private:
  void release();
  struct Named;
  std::unique_ptr<Named> named_;
  // The unnamed event.
  std::mutex mu_;
  std::condition_variable cv_;
  bool signalled_ = true;
  bool inited_ = false;
};

// The one process-wide lock that guards every manager's shared fields.
class JCManagerLock : public JCLock {
 public:
  static JCManagerLock& Instance();
  void Init(const std::string&) override {}
  void Lock(unsigned) override { mu_.lock(); }
  void Unlock() override { mu_.unlock(); }

 private:
  std::recursive_mutex mu_;
};

class JCThreadManager {
 public:
  JCThreadManager();
  virtual ~JCThreadManager();
  JCThreadManager(const JCThreadManager&) = delete;
  JCThreadManager& operator=(const JCThreadManager&) = delete;

  // Stores the job and its argument unless a worker runs (then the call is
  // ignored: a running job is never replaced); with `start` queues its start.
  // The new job starts without a stop request.
  void Start(JobFunction fn, void* param, bool start, const std::string& name);
  // True when a worker runs; otherwise queues the start of the stored job,
  // unless it has been started already (each Start runs its job once).
  bool Run();
  // Asks a running job to stop (it polls IsStopRequested); a stop that is
  // taken from the queue after the job has ended is dropped.
  void Stop();
  bool IsStopRequested();
  // True while the stored job is waiting to start or its worker is running.
  // Reaps a finished worker. UI thread only.
  bool IsRunning();
  // Waits for the worker up to the time-out, then clears the stop flag.
  void Wait(unsigned timeoutMs = kJCInfinite);
  void* GetParam();
  intptr_t GetParamInt() { return reinterpret_cast<intptr_t>(GetParam()); }
  void LockUser(unsigned timeoutMs) { userLock_.Lock(timeoutMs); }
  void UnlockUser() { userLock_.Unlock(); }

  // True when the worker of the last started job could not be created; the
  // job then never ran. Cleared by the next Start.
  bool StartFailed();
  // The number of live managers in the process.
  static int LiveCount();

 protected:
  // Starts `body` on a new thread; false when the system refuses one.
  virtual bool CreateWorker(std::function<void()> body, std::thread& out);

 private:
  static void ControllerLoop(JCThreadManager* self);
  void startController();
  bool reapWorker(bool block, unsigned timeoutMs);

  JobFunction fn_;
  std::thread worker_;
  std::thread controller_;
  void* param_ = nullptr;
  bool stopRequested_ = false;
  bool controllerExit_ = false;
  JCManagerLock& shared_;
  JCUserLock userLock_;
  std::deque<int> commands_;  // 0 start the worker, 1 stop
  bool startQueued_ = false;  // the current job's start has been queued
  bool startFailed_ = false;
  // Set by the worker as its last act, so the UI thread can reap it without
  // blocking.
  std::shared_ptr<std::atomic<bool>> workerDone_;
  std::mutex doneMu_;
  std::condition_variable doneCv_;
};
