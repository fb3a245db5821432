// The user's rule-set store with 200 rule sets: loading it as the manager
// opens, and saving it as the manager's OK does (one parse, one write).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "eventsetup/RuleSetStore.h"
#include "platform/format.h"

namespace {

// Makes a list of n rule sets and times writing it to an ini file in the scratch directory and
// reading it back. Both benchmarks use the same path, so the load saves its own list first and
// does not depend on the save having run.
es::RuleSetList MakeList(int n) {
  es::RuleSetList list;
  for (int i = 0; i < n; ++i) {
    es::RuleSet rs;
    rs.Title = "棋规方案" + std::to_string(i);
    // The fields cycle at different lengths, so neighbours differ: i = 7 gives 1, 1 and 0, with a
    // MinIRating of 1507.
    rs.match.BpType = static_cast<short>(i % 6);
    rs.match.BsType = static_cast<short>(i % 2);
    rs.match.ToopType = static_cast<short>(i % 3 == 0);
    rs.match.sTrxh = "0,1,0,1";
    rs.ranking.sPtfFormat = "0;1;4;9;";
    rs.ranking2.sPtfFormat = "2;3;";
    rs.ranking.MinIRating = 1500.0f + static_cast<float>(i);
    list.rows.push_back(rs);
  }
  list.defaultPos = n / 2;
  return list;
}

const std::string& StorePath() {
  static const std::string path = ScratchDir() + "/RankinSchem.ini";
  return path;
}

void BM_SaveRuleSetStore(benchmark::State& state) {
  es::RuleSetList list = MakeList(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!es::SaveRuleSetStore(StorePath(), list)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveRuleSetStore)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LoadRuleSetStore(benchmark::State& state) {
  es::RuleSetList list = MakeList(static_cast<int>(state.range(0)));
  es::SaveRuleSetStore(StorePath(), list);
  for (auto _ : state) {
    es::RuleSetList loaded = es::LoadRuleSetStore(StorePath());
    // Checked on each pass, because a load that dropped rows would otherwise just look fast.
    if (loaded.rows.size() != list.rows.size()) state.SkipWithError("rule sets lost");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadRuleSetStore)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
