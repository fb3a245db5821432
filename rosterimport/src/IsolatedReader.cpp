// The helper process for outside files: started, watched and stopped here.
#include "rosterimport/IsolatedReader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define RI_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RI_UNDER_ASAN 1
#endif
#endif

namespace ri {

namespace {

// The buffer may grow to twice this before Keep cuts it, so a chatty child does not cause a cut at
// every read: past 131072 bytes it drops back to the newest 65536.
constexpr size_t kMaxReply = 64 * 1024;

std::mutex& LimitsLock() {
  static std::mutex m;
  return m;
}
// Shared by the whole process; take LimitsLock before touching it.
ReaderLimits& Limits() {
  static ReaderLimits limits;
  return limits;
}

// Resident bytes of a running process, 0 when it cannot be told.
uint64_t ResidentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
  unsigned long long size = 0, resident = 0;
  // The first two fields of statm are total and resident size in pages. A 0 from here keeps
  // RunIsolated from taking an unreadable entry, such as that of a child just gone, for excess
  // memory.
  if (!(in >> size >> resident)) return 0;
  // Pages to bytes: 300 pages of 4096 bytes give 1228800.
  return static_cast<uint64_t>(resident) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

std::string Trimmed(std::string s) {
  auto blank = [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t b = 0;
  while (b < s.size() && blank(s[b])) ++b;
  return s.substr(b);
}

// What the helper says is kept up to kMaxReply bytes; its reason comes last,
// so when a library's output runs over, the oldest bytes make room.
void Keep(std::string& said, const char* data, size_t n) {
  said.append(data, n);
  if (said.size() > 2 * kMaxReply) said.erase(0, said.size() - kMaxReply);
}

}  // namespace

// Returns a copy, so the caller's limits stay consistent after the lock is released.
ReaderLimits DefaultReaderLimits() {
  std::lock_guard<std::mutex> lock(LimitsLock());
  return Limits();
}

void SetDefaultReaderLimits(const ReaderLimits& limits) {
  std::lock_guard<std::mutex> lock(LimitsLock());
  Limits() = limits;
}

// Runs the program in a child process with its standard output on a pipe, and polls output, exit,
// elapsed time and memory in one loop until the child is gone. True means exit code 0, with error
// left empty; every other outcome fills error.
bool RunIsolated(const std::string& program, const std::vector<std::string>& args, const ReaderLimits& limits,
                 std::string& error) {
  error.clear();
  // Neither this check nor execv searches PATH, so a bare name means a file in the current
  // directory.
  if (::access(program.c_str(), X_OK) != 0) {
    error = "找不到读取程序 " + program;
    return false;
  }
  int out[2];
  // Close-on-exec keeps programs started by other threads from inheriting the write end, which
  // would hold back the end of output here.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = "无法启动读取程序 " + program;
    return false;
  }
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls run.
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argStore's strings, so argStore must not change from here to the
  // exec.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A backstop to the wall-clock limit that works even if the parent is gone. Whole seconds plus
  // 2: 30000 ms gives 32, 1500 ms gives 3.
  const rlim_t cpuSeconds = static_cast<rlim_t>(limits.timeoutMs / 1000 + 2);
#ifndef RI_UNDER_ASAN
  // The sanitizer's shadow memory takes terabytes of address space; there
  // the watch on resident memory below is the only memory limit.
  const rlim_t addressSpace = static_cast<rlim_t>(limits.memoryBytes + (256ull << 20));
#endif

  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    error = "无法启动读取程序 " + program;
    return false;
  }
  if (pid == 0) {
    // Input and error output go to the null device. The copies dup2 makes lack close-on-exec, so
    // descriptors 0 to 2 survive the exec while the rest are closed.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(null, 2);
    ::close_range(3, ~0U, 0);
    // A crash on a damaged file should not leave a core dump behind.
    struct rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    struct rlimit cpu = {cpuSeconds, cpuSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef RI_UNDER_ASAN
    struct rlimit as = {addressSpace, addressSpace};
    ::setrlimit(RLIMIT_AS, &as);
#endif
    ::execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent; 127 is read below as a failed start.
    _exit(127);
  }
  ::close(out[1]);

  std::string said;
  bool outOpen = true, overTime = false, overMemory = false;
  int status = 0;
  // A steady clock, so setting the system time cannot shorten or stretch the limit.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (outOpen) {
      pollfd p = {out[0], POLLIN, 0};
      // The 50 ms wait also paces the checks below. One read per round keeps a child that writes
      // without pause from holding them off.
      if (::poll(&p, 1, 50) > 0) {
        char buf[4096];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n > 0) {
          Keep(said, buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // End of output is not the end of the child: it may close its output and run on, so the
          // loop continues with short sleeps in place of poll.
          outOpen = false;
        }
      }
    } else {
      ::usleep(20000);
    }
    // Reaps the child if it has ended and fills status, without waiting for it otherwise.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    overTime = elapsed > limits.timeoutMs;
    // Tested only within the time limit, so at most one of the two reasons is set.
    overMemory = !overTime && ResidentBytes(pid) > limits.memoryBytes;
    if (overTime || overMemory) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
  }
  // Whatever the child wrote before it ended.
  for (pollfd p = {out[0], POLLIN, 0}; outOpen && ::poll(&p, 1, 0) > 0;) {
    // The poll has a zero timeout, so this takes what is already in the pipe and does not wait on
    // a grandchild that still holds the write end.
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    Keep(said, buf, static_cast<size_t>(n));
  }
  ::close(out[0]);

  // Both limits come before the signal test, since the parent's own SIGKILL would otherwise be
  // reported as a crash.
  if (overTime) {
    error = "读取超过 " + std::to_string(limits.timeoutMs / 1000) + " 秒仍未结束，文件可能已损坏";
    return false;
  }
  if (overMemory) {
    error = "读取时占用内存超过 " + std::to_string(limits.memoryBytes >> 20) + " MB，文件可能已损坏";
    return false;
  }
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    error = sig == SIGXCPU ? "读取超时，文件可能已损坏"
                           : "读取时出错中止(信号 " + std::to_string(sig) + ")，文件可能已损坏";
    return false;
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 0) return true;
  // Keep allows up to double the limit, so the final cut is made here, again from the front.
  if (said.size() > kMaxReply) said.erase(0, said.size() - kMaxReply);
  said = Trimmed(said);
  // 127 without words means the exec failed; a helper that exits 127 with a message has that
  // message passed on below.
  if (code == 127 && said.empty()) {
    error = "无法启动读取程序 " + program;
  } else if (!said.empty()) {
    error = said;
  } else {
    // Out of address space inside a library shows as an abort or an exit
    // without words.
    error = "读取时出错中止(代码 " + std::to_string(code) + ")，文件可能已损坏";
  }
  return false;
}

// Finds the helper beside the module that contains this function, with symbolic links resolved, so
// the result does not depend on the current directory. A library at /opt/app/lib/x.so gives
// /opt/app/lib/pairvix_reader.
std::string ReaderProgram() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&ReaderProgram), &info) && info.dli_fname) {
    std::error_code ec;
    const std::filesystem::path lib = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return (lib.parent_path() / "pairvix_reader").string();
  }
  return "pairvix_reader";
}

// Makes up a name without creating the file. The process id separates running programs and the
// atomic counter separates calls within one, as in roster-4211-1.db and roster-4211-2.db.
std::string ReaderTempPath(const char* kind) {
  static std::atomic<int> serial{0};
  return (std::filesystem::temp_directory_path() / (std::string(kind) + "-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(++serial) + ".db"))
      .string();
}

namespace {
bool RunReader(const std::vector<std::string>& args, const std::string& target, const ReaderLimits& limits,
               std::string& error) {
  std::error_code ec;
  // An old file must not mix with the new result. With ec a missing target raises no exception.
  std::filesystem::remove(target, ec);
  const bool ok = RunIsolated(ReaderProgram(), args, limits, error);
  // A helper stopped half-way may have left part of its result.
  if (!ok) {
    std::filesystem::remove(target, ec);
    // SQLite keeps its rollback journal under this name; left behind, it could be applied to a
    // later database of the same name.
    std::filesystem::remove(target + "-journal", ec);
  }
  return ok;
}
}  // namespace

bool CopyJetTablesIsolated(const std::string& jetPath, const std::string& target,
                           const std::vector<std::string>& tables, std::string& error, const ReaderLimits& limits) {
  // The helper gets the mode word, source, target, then the table names: jet a.mdb t.db Group
  // achievement.
  std::vector<std::string> args = {"jet", jetPath, target};
  args.insert(args.end(), tables.begin(), tables.end());
  return RunReader(args, target, limits, error);
}

bool DumpXlsIsolated(const std::string& xlsPath, const std::string& target, std::string& error,
                     const ReaderLimits& limits) {
  return RunReader({"xls", xlsPath, target}, target, limits, error);
}

}  // namespace ri
