// Opening a competition of 50 groups: the open sequence from attaching the
// database object to the current group's round.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "bench_support.h"

namespace {

const std::string& FiftyGroupFile() {
  static std::string path = [] {
    std::string p = ScratchDir() + "/groups50.kvex";
    CDateBise db;
    me::fixture::Spec spec;
    spec.groups = 50;
    spec.currentGroup = 10;
    if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
    return p;
  }();
  return path;
}

void BM_OpenSequence50Groups(benchmark::State& state) {
  const std::string& path = FiftyGroupFile();
  CDateBise db;
  if (!db.OpenMDB(path, false)) {
    state.SkipWithError("cannot open the fixture");
    return;
  }
  CMainDataSever m;
  for (auto _ : state) {
    m.SetDateBise(&db);
    benchmark::DoNotOptimize(m.GroupHead);
  }
  state.counters["groups"] = 50;
}
BENCHMARK(BM_OpenSequence50Groups)->Unit(benchmark::kMillisecond);

// The same with the file opened each time, as the open-competition command does.
void BM_OpenFile50Groups(benchmark::State& state) {
  const std::string& path = FiftyGroupFile();
  CMainDataSever m;
  for (auto _ : state) {
    CDateBise db;
    db.OpenMDB(path, false);
    m.SetDateBise(&db);
    benchmark::DoNotOptimize(m.GroupHead);
    m.pDateBise = nullptr;
  }
}
BENCHMARK(BM_OpenFile50Groups)->Unit(benchmark::kMillisecond);

}  // namespace
