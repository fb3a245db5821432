/*
 * Hands out random numbers from one process-wide Mersenne Twister, seeded from the system on first
 * use and guarded by g_mu.
 */
#include "platform/random.h"

#include <mutex>

namespace pf {
namespace {
std::mutex g_mu;
std::mt19937& engine() {
  static std::mt19937 e{std::random_device{}()};
  return e;
}
}  // namespace

void SeedRandom(std::uint32_t seed) {
  std::lock_guard<std::mutex> l(g_mu);
  engine().seed(seed);
}

int RandomInt(int n) {
  if (n <= 0) return 0;
  std::lock_guard<std::mutex> l(g_mu);
  return std::uniform_int_distribution<int>(0, n - 1)(engine());
}

int RandomRange(int lo, int hi) {
  if (hi < lo) return lo;
  std::lock_guard<std::mutex> l(g_mu);
  return std::uniform_int_distribution<int>(lo, hi)(engine());
}

int Rand() { return RandomInt(32768); }

// Use only between LockRandom and UnlockRandom. The mutex is not recursive, so that stretch must
// not call RandomInt, RandomRange, Rand or SeedRandom.
std::mt19937& RandomEngineUnlocked() { return engine(); }
void LockRandom() { g_mu.lock(); }
void UnlockRandom() { g_mu.unlock(); }

}  // namespace pf
