// Closing a round of a 1,000-entrant round robin in the round view of the
// fixed-schedule systems: the results check on the board, the backup copy,
// the standings, the stored round counters and the save of every record.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"

namespace {

struct RoundRobin {
  CDateBise db;
  CMainDataSever dm;
  std::unique_ptr<CCycleBoutSeleBiew> view;
  RoundRobin() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "app_cycle_rounds_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    const std::string path = ScratchDir() + "/cycle.kvex";
    me::fixture::Spec spec;
    spec.title = "循环赛测试";
    spec.group.name = "公开组";
    spec.group.BpType = 1;
    spec.group.Bout = 999;
    spec.group.doneBout = 1;
    spec.perGroup = [](CDateBise& d, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 1000;
      e.rounds = 3;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    dm.SetDateBise(&db);
    view = std::make_unique<CCycleBoutSeleBiew>();
    view->SetDataManager(&dm);
    view->Hooks().saveAll = [this](int mode) { return dm.SaveAllPlay(static_cast<unsigned char>(mode)) == 1; };
    view->resize(1200, 800);
    view->OnInitialUpdate();
  }
  fGroup* Group() { return dm.pSysParameter->pCurGroup; }
};

RoundRobin& Shared() {
  static RoundRobin* r = new RoundRobin;
  return *r;
}

// Round 2 closed, then reopened untimed.
void BM_CloseRound(benchmark::State& state) {
  RoundRobin& r = Shared();
  for (auto _ : state) {
    r.view->OnNextRound();
    state.PauseTiming();
    fGroup* g = r.Group();
    if (g->doneBout != 2) state.SkipWithError("the round was not closed");
    g->doneBout = 1;
    r.db.ExecuteSql("UPDATE [Group] SET [doneBout]=1 WHERE((id=?))", {g->id});
    r.view->Refresh();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloseRound)->Unit(benchmark::kMillisecond)->Iterations(5);

// The data half of the same closing, as the view runs it: the backup copy,
// the standings, the stored round counters, the next round made current and
// the save of every record. The board's rebinding is left out.
void BM_CloseRoundData(benchmark::State& state) {
  RoundRobin& r = Shared();
  CMainDataSever& dm = r.dm;
  for (auto _ : state) {
    fGroup* g = r.Group();
    dm.pDateBise->Output(1);
    ++g->doneBout;
    CycleStandings s;
    s.list = dm.PlayerHead;
    s.curBout = g->doneBout;
    s.sumBout = g->doneBout + 1;
    s.group = g;
    CCycleBoutSeleBiew::RunStandings(&dm, s);
    dm.pDateBise->ExecuteSql("UPDATE [Group] SET [Bout]=?,[doneBout]=? WHERE((id=?)) ",
                             {int(g->Bout), int(g->doneBout), g->id});
    dm.SetStirplayer(g->doneBout + 1, false);
    dm.SaveAllPlay(0);
    state.PauseTiming();
    g->doneBout = 1;
    r.db.ExecuteSql("UPDATE [Group] SET [doneBout]=1 WHERE((id=?))", {g->id});
    dm.SetStirplayer(2, false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CloseRoundData)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
