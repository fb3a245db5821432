// Pairing speed: round 1 of 2,000 entrants by each first-round method, and
// the old points-system algorithm on round 10 of 500 and 2,000 entrants
// after nine rounds with random results. The counters say how far the old
// algorithm's search went: `attempts` is the highest attempt count without a
// deeper table (the first mode narrows its backtracking after 20,000, the
// second after 200,000), `steps` the search steps of the round, `second`
// whether it had to search over all score groups.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "bench_support.h"
#include "engine/ArrangedSUM.h"
#include "engine/ArrangedSumJf.h"
#include "pairing_field.h"

namespace {

void PairFirstRound(PairField& f, int method) {
  CArrangedSUM s(0, 0, nullptr);
  s.PardonArrang(f.head, 2, 1, 0, 1, 0, method, 1, 0, 9, 0, 0, 0);
}

void BM_FirstRound(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  PairField f;
  f.AddMany(n);
  for (player* p : f.All()) p->troop = "队" + std::to_string(p->number % 50);
  f.StartRound(1);
  for (auto _ : state) PairFirstRound(f, method);
  state.SetLabel(method == 0   ? "adjacent"
                 : method == 1 ? "first against last"
                 : method == 2 ? "halves"
                 : method == 3 ? "random"
                               : "by level");
}
BENCHMARK(BM_FirstRound)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {2000}})
    ->Unit(benchmark::kMillisecond);

// Nine rounds played: round 1 by the adjacent method, rounds 2-9 by the old
// algorithm, results drawn from a fixed seed; round 10 is current.
std::unique_ptr<PairField> NineRounds(int n) {
  auto f = std::make_unique<PairField>();
  f->AddMany(n);
  std::mt19937 rng(20261217u);
  for (int r = 1; r <= 9; ++r) {
    f->StartRound(r);
    if (r == 1) {
      PairFirstRound(*f, 0);
    } else {
      CArrangedSumJf jf(f->head, &f->bout, &f->group, nullptr, nullptr, nullptr);
      jf.Run();
    }
    f->PlayRandom(rng);
  }
  f->StartRound(10);
  return f;
}

void BM_OldAlgorithmRound10(benchmark::State& state) {
  ScratchDir();
  const int n = static_cast<int>(state.range(0));
  auto f = NineRounds(n);
  long attempts = 0, steps = 0, second = 0;
  for (auto _ : state) {
    CArrangedSumJf jf(f->head, &f->bout, &f->group, nullptr, nullptr, nullptr);
    jf.Run();
    attempts = jf.MaxAttempts;
    steps = jf.Steps;
    second = jf.bSecond ? 1 : 0;
  }
  state.counters["attempts"] = static_cast<double>(attempts);
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["second"] = static_cast<double>(second);
}
BENCHMARK(BM_OldAlgorithmRound10)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
