#pragma once
// How far this process's resident memory rose while an exchange ran: the
// peak resident size less the size at the start. The kernel's own peak
// (VmHWM) is reset at the start through /proc/self/clear_refs; a thread
// samples VmRSS all the same, so the figure holds where the reset is refused.
// The test's local server runs in the same process and counts too.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace nctest {

class ResidentGrowth {
 public:
  ResidentGrowth() {
    start_ = Read("VmRSS:");
    peak_ = start_;
    {
      std::ofstream reset("/proc/self/clear_refs");
      reset << "5" << std::flush;
      hwmReset_ = bool(reset);
    }
    sampler_ = std::thread([this] {
      while (!stop_) {
        peak_ = std::max<int64_t>(peak_, Read("VmRSS:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~ResidentGrowth() { Stop(); }
  ResidentGrowth(const ResidentGrowth&) = delete;
  ResidentGrowth& operator=(const ResidentGrowth&) = delete;

  // Bytes the resident size rose above the start at its highest, up to now;
  // the watch ends with the first call.
  int64_t PeakBytes() {
    Stop();
    int64_t peak = std::max<int64_t>(peak_, Read("VmRSS:"));
    if (hwmReset_) peak = std::max<int64_t>(peak, Read("VmHWM:"));
    return std::max<int64_t>(0, peak - start_);
  }
  // Whether the resident size could be read at all (a /proc without it
  // leaves nothing to check).
  bool Readable() const { return start_ > 0; }

  // A line of /proc/self/status in bytes (0 when absent).
  static int64_t Read(const char* key) {
    std::ifstream in("/proc/self/status");
    const std::string k = key;
    for (std::string line; std::getline(in, line);)
      if (line.compare(0, k.size(), k) == 0) return std::stoll(line.substr(k.size())) * 1024;
    return 0;
  }

 private:
  void Stop() {
    stop_ = true;
    if (sampler_.joinable()) sampler_.join();
  }

  int64_t start_ = 0;
  std::atomic<int64_t> peak_{0};
  bool hwmReset_ = false;
  std::atomic<bool> stop_{false};
  std::thread sampler_;
};

constexpr int64_t kMiB = int64_t(1) << 20;
// What an exchange may add beside the reply it holds: libcurl and its TLS
// libraries loaded by the first request, their buffers, the sampler's thread.
constexpr int64_t kExchangeMargin = 32 * kMiB;

}  // namespace nctest
