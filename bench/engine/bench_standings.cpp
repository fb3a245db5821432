// Standings of a points-system group after 11 rounds: totals, opponent
// values and the ranking with five tie-break methods, at three field sizes.
// The complexity line at the end of the output says how the time grows with
// the number of entrants (500 -> 2,000 -> 8,000).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/ScoreSum.h"

namespace {

constexpr int kRounds = 11;

// A field paired round by round, neighbours on points meeting, with results
// drawn from a fixed seed.
struct Event {
  fGroup group;
  std::vector<std::unique_ptr<player>> players;
  player* head = nullptr;

  explicit Event(int n) {
    group.sPtfFormat =
        "1;2;4;19;7;";  // opponents' score, median, progressive, lowest removal, head-to-head
    group.iMaximal = group.iMinimum = 1;
    group.doneBout = kRounds - 1;
    std::mt19937 rng(20261217u);
    std::uniform_real_distribution<float> rating(1400.0f, 2600.0f);
    std::uniform_int_distribution<int> outcome(0, 9);
    player* tail = nullptr;
    for (int i = 0; i < n; ++i) {
      players.push_back(std::make_unique<player>());
      player* p = players.back().get();
      p->number = i + 1;
      p->name = "P" + std::to_string(i + 1);
      p->IRating = rating(rng);
      p->sex = i % 3 != 0;
      p->prev = tail;
      if (tail)
        tail->next = p;
      else
        head = p;
      tail = p;
    }
    std::vector<float> points(static_cast<std::size_t>(n), 0.0f);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    for (int round = 1; round <= kRounds; ++round) {
      std::stable_sort(order.begin(), order.end(),
                       [&](int a, int b) { return points[a] > points[b]; });
      for (int t = 0; t + 1 < n; t += 2) {
        const int a = order[static_cast<std::size_t>(t)],
                  b = order[static_cast<std::size_t>(t + 1)];
        const int roll = outcome(rng);
        const int ra = roll < 4 ? 1 : roll < 7 ? 2 : 3;
        const int rb = ra == 1 ? 2 : ra == 2 ? 1 : 3;
        Add(a, round, t / 2 + 1, ra, 0, points);
        Add(b, round, t / 2 + 1, rb, 1, points);
      }
    }
    for (auto& p : players) p->CurRival = p->RivalTail;
  }

  void Add(int who, int round, int seat, int result, int order, std::vector<float>& points) {
    auto* r = new Rival;
    r->Bout = static_cast<short>(round);
    r->Seat = seat;
    r->result = static_cast<unsigned char>(result);
    r->order = static_cast<short>(order);
    r->score = result == 1 ? 2.0f : result == 3 ? 1.0f : 0.0f;
    r->integral = points[static_cast<std::size_t>(who)];
    points[static_cast<std::size_t>(who)] += r->score;
    players[static_cast<std::size_t>(who)]->AppendRival(r);
  }
};

Event& EventOf(int n) {
  static std::map<int, std::unique_ptr<Event>> events;
  auto& e = events[n];
  if (!e) e = std::make_unique<Event>(n);
  return *e;
}

void BM_StandingsAfter11Rounds(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Event& ev = EventOf(n);
  for (auto _ : state) {
    CScoreSum sum(nullptr);
    sum.BeginSum(ev.head, kRounds, kRounds, &ev.group, nullptr, nullptr);
    benchmark::DoNotOptimize(ev.head->compositor);
  }
  state.SetComplexityN(n);
  state.counters["entrants"] = n;
  state.counters["us_per_entrant"] = benchmark::Counter(
      static_cast<double>(n),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
}

}  // namespace

BENCHMARK(BM_StandingsAfter11Rounds)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

namespace {

// The three field sizes computed in turn in every iteration of one run, so
// that the growth of the time per entrant is read from one line: the best
// time per entrant of each size, and the largest over the smallest.
void BM_StandingsGrowthPerEntrant(benchmark::State& state) {
  const int sizes[] = {500, 2000, 8000};
  double best[3];
  std::fill(std::begin(best), std::end(best), std::numeric_limits<double>::max());
  for (int n : sizes) EventOf(n);
  for (auto _ : state)
    for (int k = 0; k < 3; ++k) {
      Event& ev = EventOf(sizes[k]);
      const auto t0 = std::chrono::steady_clock::now();
      CScoreSum sum(nullptr);
      sum.BeginSum(ev.head, kRounds, kRounds, &ev.group, nullptr, nullptr);
      benchmark::DoNotOptimize(ev.head->compositor);
      const auto t1 = std::chrono::steady_clock::now();
      best[k] = std::min(best[k], std::chrono::duration<double, std::micro>(t1 - t0).count() / sizes[k]);
    }
  state.counters["us_per_entrant_500"] = best[0];
  state.counters["us_per_entrant_2000"] = best[1];
  state.counters["us_per_entrant_8000"] = best[2];
  state.counters["ms_at_2000"] = best[1] * 2000 / 1000;
  state.counters["x_8000_over_500"] = best[2] / best[0];
}
BENCHMARK(BM_StandingsGrowthPerEntrant)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
