#pragma once
// The one random source of the program: seeded from std::random_device,
// fixed by tests with SeedRandom.
#include <cstdint>
#include <random>

#include "platform/export.h"

namespace pf {

PF_API void SeedRandom(std::uint32_t seed);
// Uniform in [0, n); 0 when n <= 0.
PF_API int RandomInt(int n);
// Uniform in [lo, hi].
PF_API int RandomRange(int lo, int hi);
// Like rand(): 0..32767.
PF_API int Rand();
// Runs `f` with the engine locked, for shuffles and other bulk draws.
template <class F>
auto WithRandomEngine(F&& f);

PF_API std::mt19937& RandomEngineUnlocked();
PF_API void LockRandom();
PF_API void UnlockRandom();

template <class F>
auto WithRandomEngine(F&& f) {
  struct Guard {
    Guard() { LockRandom(); }
    ~Guard() { UnlockRandom(); }
  } g;
  return f(RandomEngineUnlocked());
}

}  // namespace pf
