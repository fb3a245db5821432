// Speed of the new points-system pairer: round 10 of 500, 2,000 and 10,000
// entrants after nine rounds with random results, by each method, and round 2
// of 10,000 (three score groups of some 3,300 entrants each). The crowded
// field has four teams kept strictly apart under the colour rule that avoids
// a third same side: there the windows keep reopening the tables just made,
// which the pairer's reopening budget bounds. The
// whole-tournament benchmark pairs rounds 2 to 11 of 2,000 and 10,000
// entrants with one method and reports each round's time (`r2_ms` ..
// `r11_ms`), the slowest round and the cost per entrant of the slowest round
// (`us_per_entrant`), and the share of entrants who ever played a third
// game in a row on one side or went beyond a balance of two, under the
// colour rule "平衡" (0) and the one that avoids a third game first (1). The
// counters show how far the window searches went: `compared` orders checked
// by the searches, `splitCount` tables reopened, `borrowCount` score groups
// merged into a window; `maxrss_mb` is the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "colour_history.h"
#include "engine/ArrangSumDw.h"
#include "pairing_field.h"

namespace {

// Rounds 1..9 played at random; round 1 by start numbers, later rounds by
// the pairer itself with the adjacent method.
std::unique_ptr<PairField> Field(int n, int round, bool crowded) {
  auto f = std::make_unique<PairField>();
  f->AddMany(n);
  for (player* p : f->All()) p->troop = "队" + std::to_string(p->number % (crowded ? 4 : 50));
  if (crowded) {
    f->bout.evite = 1;
    f->bout.order = 1;
  }
  std::mt19937 rng(static_cast<unsigned>(n));
  std::vector<std::pair<int, int>> first;
  for (int i = 1; i + 1 <= n; i += 2) first.push_back({i, i + 1});
  if (n % 2) first.push_back({n, 0});
  f->PlayedRound(1, first);
  f->PlayRandom(rng);
  for (int r = 2; r < round; ++r) {
    f->StartRound(r);
    CArrangSumDw dw(f->head, &f->bout, &f->group, nullptr, nullptr, nullptr);
    dw.Run();
    f->PlayRandom(rng);
  }
  f->StartRound(round);
  return f;
}

void BM_PointsPairer(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const bool crowded = state.range(3) != 0;
  std::unique_ptr<PairField> f = Field(n, static_cast<int>(state.range(2)), crowded);
  f->bout.priority = static_cast<unsigned char>(method);
  if (!crowded) f->bout.evite = 2;
  long compared = 0;
  int split = 0, borrow = 0;
  for (auto _ : state) {
    CArrangSumDw dw(f->head, &f->bout, &f->group, nullptr, nullptr, nullptr);
    dw.Run();
    compared = dw.compared;
    split = dw.splitCount;
    borrow = dw.borrowCount;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["compared"] = static_cast<double>(compared);
  state.counters["splitCount"] = split;
  state.counters["borrowCount"] = borrow;
  state.counters["maxrss_mb"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.SetLabel(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves");
}
BENCHMARK(BM_PointsPairer)
    ->ArgNames({"method", "entrants", "round", "crowded"})
    ->ArgsProduct({{0, 1, 2}, {500, 2000, 10000}, {10}, {0}})
    ->ArgsProduct({{0, 1, 2}, {10000}, {2}, {0}})
    ->ArgsProduct({{0, 1, 2}, {2000}, {10}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A whole tournament: round 1 by start numbers, rounds 2..11 by the pairer
// with the one method, random results with draws; only the pairing is
// timed.
void BM_PointsPairerTournament(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int order = static_cast<int>(state.range(2));
  double slowest = 0;
  ColourHistory colours;
  std::vector<double> ms(12, 0.0);
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<PairField>();
    f->AddMany(n);
    for (player* p : f->All()) p->troop = "队" + std::to_string(p->number % 50);
    std::mt19937 rng(static_cast<unsigned>(n + method));
    std::vector<std::pair<int, int>> first;
    for (int i = 1; i + 1 <= n; i += 2) first.push_back({i, i + 1});
    if (n % 2) first.push_back({n, 0});
    f->PlayedRound(1, first);
    f->PlayRandom(rng);
    for (int r = 2; r <= 11; ++r) {
      f->StartRound(r);
      f->bout.priority = static_cast<unsigned char>(method);
      f->bout.evite = 2;
      f->bout.order = order;
      state.ResumeTiming();
      const auto t0 = std::chrono::steady_clock::now();
      CArrangSumDw dw(f->head, &f->bout, &f->group, nullptr, nullptr, nullptr);
      dw.Run();
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      state.PauseTiming();
      ms[static_cast<size_t>(r)] = took;
      slowest = std::max(slowest, took);
      f->PlayRandom(rng);
    }
    colours = ColoursOf(*f);
    state.ResumeTiming();
  }
  for (int r = 2; r <= 11; ++r) {
    std::string name = "r";
    name += std::to_string(r);
    name += "_ms";
    state.counters[name] = ms[static_cast<size_t>(r)];
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["us_per_entrant"] = slowest * 1000.0 / n;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  state.counters["beyond_two_pct"] = colours.BeyondTwoPct();
  state.SetLabel(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves");
}
BENCHMARK(BM_PointsPairerTournament)
    ->ArgNames({"method", "entrants", "colour_rule"})
    ->ArgsProduct({{0, 1, 2}, {2000, 10000}, {0}})
    ->ArgsProduct({{0, 1, 2}, {2000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
