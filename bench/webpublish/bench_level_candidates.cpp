// The candidate page of the level-title report: a 2,000-entrant group read
// with its titles and checks, every candidate looked up among 2,000 paid
// records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "opened_group.h"
#include "matchedit/levels.h"
#include "webpublish/UpLevel.h"

namespace {

constexpr int kPlayers = 2000;

struct Fixture {
  OpenedGroup o{"levels.kvex", kPlayers, 3};
  stuctGrade band;
  std::vector<CUpLevelList::event_cost_play> paid;
  Fixture() {
    // Identity numbers of 18 digits, places by start number.
    o.db.ExecuteSql("UPDATE achievement SET IDNumber = '1101011990' || printf('%08d', id), compositor = number");
    band.compositor = 100;
    band.title = "一级";
    for (int i = 0; i < kPlayers; ++i) {
      CUpLevelList::event_cost_play r{};
      std::snprintf(r.idCard, sizeof r.idCard, " 1101011990%08d", i + 1);
      std::snprintf(r.name, sizeof r.name, "P%d", i);
      paid.push_back(r);
    }
  }
};

void BM_LevelCandidatePage(benchmark::State& state) {
  static Fixture* f = new Fixture;
  fGroup* g = f->o.m.pSysParameter->pCurGroup;
  for (auto _ : state) {
    CUpLevelList l(&f->o.m);
    l.feeDue = true;
    l.fees = f->paid;
    benchmark::DoNotOptimize(l.LoadLevelCandidates(g, &f->band));
    state.counters["rows"] = double(l.rows.size());
  }
}
BENCHMARK(BM_LevelCandidatePage)->Unit(benchmark::kMillisecond);

}  // namespace
