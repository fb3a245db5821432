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

// A group of 2,000 entrants after 11 rounds, in a file kept with a rollback
// journal (0) or in WAL mode (1): opened each time, as the open-competition
// command does. A WAL file must load about as fast as the other.
const std::string& LargeGroupFile(bool wal) {
  static std::string paths[2];
  std::string& path = paths[wal ? 1 : 0];
  if (path.empty()) {
    path = ScratchDir() + (wal ? "/large_wal.kvex" : "/large_rollback.kvex");
    CDateBise db;
    me::fixture::Spec spec;
    spec.group.Bout = 11;
    spec.group.doneBout = 10;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = 2000;
      e.rounds = 11;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    if (wal && !db.ExecuteSql("PRAGMA journal_mode=WAL")) std::abort();
    db.CloseMDB(true);
  }
  return path;
}

void BM_OpenLargeGroup(benchmark::State& state) {
  const bool wal = state.range(0) != 0;
  const std::string& path = LargeGroupFile(wal);
  CMainDataSever m;
  for (auto _ : state) {
    CDateBise db;
    db.OpenMDB(path, false);
    if (!m.SetDateBise(&db)) {
      state.SkipWithError("the open was refused");
      return;
    }
    benchmark::DoNotOptimize(m.PlayerHead);
    m.SetDateBise(nullptr);
  }
  state.SetLabel(wal ? "wal" : "rollback journal");
}
BENCHMARK(BM_OpenLargeGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same group read again outside any transaction of the file's connection,
// as after a round set-up that failed or a group switch while another program
// holds the write lock: there a WAL file must load about as fast as the other.
void BM_ReloadLargeGroup(benchmark::State& state) {
  const bool wal = state.range(0) != 0;
  const std::string& path = LargeGroupFile(wal);
  CDateBise db;
  CMainDataSever m;
  if (!db.OpenMDB(path, false) || !m.SetDateBise(&db)) {
    state.SkipWithError("the open was refused");
    return;
  }
  for (auto _ : state) {
    if (!m.LoadPlayrs() || m.PlayerSum != 2000) {
      state.SkipWithError("the load was refused");
      break;
    }
    benchmark::DoNotOptimize(m.PlayerHead);
  }
  m.SetDateBise(nullptr);
  state.SetLabel(wal ? "wal" : "rollback journal");
}
BENCHMARK(BM_ReloadLargeGroup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The organiser's group switch between two groups of 2,000 entrants after
// 11 rounds, back and forth: each switch names the group in the competition
// record and reads it whole.
const std::string& TwoLargeGroupsFile() {
  static std::string path = [] {
    std::string p = ScratchDir() + "/two_large.kvex";
    CDateBise db;
    me::fixture::Spec spec;
    spec.groups = 2;
    spec.group.Bout = 11;
    spec.group.doneBout = 10;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = 2000;
      e.rounds = 11;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
    db.CloseMDB(true);
    return p;
  }();
  return path;
}

void BM_SwitchLargeGroup(benchmark::State& state) {
  CDateBise db;
  CMainDataSever m;
  if (!db.OpenMDB(TwoLargeGroupsFile(), false) || !m.SetDateBise(&db) || !m.GroupHead || !m.GroupHead->next) {
    state.SkipWithError("the open was refused");
    return;
  }
  bool second = true;
  for (auto _ : state) {
    fGroup* g = second ? m.GroupHead->next : m.GroupHead;
    if (!m.SwitchToGroup(g) || m.PlayerSum != 2000) {
      state.SkipWithError("the switch was refused");
      break;
    }
    second = !second;
    benchmark::DoNotOptimize(m.PlayerHead);
  }
  m.SetDateBise(nullptr);
}
BENCHMARK(BM_SwitchLargeGroup)->Unit(benchmark::kMillisecond);

}  // namespace
