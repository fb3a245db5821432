// The outside results records of a large Swiss group: 2,000 entrants after
// 9 rounds, each record built with its tables, without posting.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "opened_group.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "webpublish/OutsideSites.h"

namespace {

constexpr int kPlayers = 2000;
constexpr int kRounds = 9;

using Opened = OpenedGroup;

Opened& Group() {
  static Opened* o = new Opened("outside.kvex", kPlayers, kRounds);
  return *o;
}

void BM_XiangqiRecord(benchmark::State& state) {
  Opened& o = Group();
  CSendURL s(&o.m);
  for (auto _ : state) {
    std::string r = s.DpRecord(o.m.pSysParameter, o.m.PlayerHead, o.m.TroopHead, o.m.PlayerSum, o.m.TroopSum, "E",
                               "G", 0);
    benchmark::DoNotOptimize(r);
    state.counters["bytes"] = double(r.size());
  }
}

void BM_AmateurRecord(benchmark::State& state) {
  Opened& o = Group();
  CSendURL s(&o.m);
  for (auto _ : state) {
    std::string r =
        s.NewyywqRecord(o.m.pSysParameter, o.m.PlayerHead, o.m.TroopHead, o.m.PlayerSum, o.m.TroopSum, "E", "G");
    benchmark::DoNotOptimize(r);
    state.counters["bytes"] = double(r.size());
  }
}

void BM_GoRecord(benchmark::State& state) {
  Opened& o = Group();
  CSendYywqURL s;
  for (auto _ : state) {
    std::string r = s.Record(o.m.pSysParameter, o.m.PlayerHead, o.m.TroopHead, o.m.PlayerSum, o.m.TroopSum,
                             o.m.GradeHead, &o.m.BoutPam, o.m.MaxRzs, "E", "G");
    benchmark::DoNotOptimize(r);
    state.counters["bytes"] = double(r.size());
  }
}

}  // namespace

BENCHMARK(BM_XiangqiRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmateurRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoRecord)->Unit(benchmark::kMillisecond);
