/*
 * Starts a program in a session of its own, or hands its path to a launcher set beforehand. The
 * launcher is shared state guarded by mu.
 */
#include "platform/launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>

extern char** environ;

namespace pf {

namespace {
std::mutex mu;
Launcher& Current() {
  static Launcher launcher;
  return launcher;
}
}  // namespace

void SetLauncher(Launcher launcher) {
  std::lock_guard<std::mutex> g(mu);
  Current() = std::move(launcher);
}

bool StartDetached(const std::string& program) {
  Launcher hook;
  {
    std::lock_guard<std::mutex> g(mu);
    // Copied so that it runs after the lock is released; a launcher that calls SetLauncher would
    // otherwise deadlock.
    hook = Current();
  }
  if (hook) return hook(program);
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return false;
  // A session of its own: the updater outlives this process and replaces it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace pf
