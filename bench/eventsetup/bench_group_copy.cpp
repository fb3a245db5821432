// Importing a group of 2,000 entrants with 9 rounds played from another
// competition file: its rows, entrants and rounds in one transaction.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupCopy.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

namespace {

void FreeGroup(fGroup* g) {
  if (!g) return;
  for (BoutUpPoints* u : g->UpPointsList) delete u;
  for (BoutMess* m : g->MessList) delete m;
  delete g;
}

void BM_CopyGroup(benchmark::State& state) {
  const std::string dir = ScratchDir();
  CDateBise source;
  me::fixture::Spec spec;
  me::fixture::GroupSpec g;
  g.Bout = 9;
  g.doneBout = 8;
  spec.groupList = {g};
  spec.perGroup = [](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = 2000;
    e.rounds = 9;
    return !me::fixture::AddEntrants(db, groupId, e).empty();
  };
  if (!me::fixture::BuildCompetition(source, dir + "/copy-source.kvex", spec) ||
      !source.ExecuteSql("UPDATE [Group] SET datFormat=1")) {
    state.SkipWithError("fixture");
    return;
  }
  DbValue id;
  source.QueryValue("SELECT id FROM [Group]", {}, id);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CDateBise target;
    me::fixture::Spec empty;
    const bool ok = me::fixture::BuildCompetition(target, dir + "/copy-target" + std::to_string(n++) + ".kvex", empty);
    state.ResumeTiming();
    if (!ok) {
      state.SkipWithError("target");
      return;
    }
    CGroupCopy copy(source, target);
    fGroup* made = copy.CopyGroup(id.AsInt());
    if (!made) {
      state.SkipWithError("copy failed");
      return;
    }
    benchmark::DoNotOptimize(made);
    state.PauseTiming();
    FreeGroup(made);
    target.CloseMDB(true);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CopyGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
