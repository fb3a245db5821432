// The points-system round view over a 2,000-entrant group with ten rounds
// played: the new-round sequence around a pairer that only seats (standings,
// both saves, the backup copy, the new round's records, the pre-set rules
// and the new tab), and a change of the shown round. The view is shown
// offscreen at 1200 x 800, so the board draws the desks in view as on screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTabBar>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "bout_sele_view.h"
#include "datastore/DateBise.h"
#include "engine/ScoreSum.h"
#include "pairboard/IntegralView.h"
#include "library_engines.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"

namespace {

// Seats the entrants who play in list order: the pairing itself is measured
// by the engine's own benchmarks.
struct SeatingPairers : PointsPairers {
  static void Seat(const PointsPairing& a) {
    int i = 0;
    for (player* p = a.list; p; p = p->next) {
      Rival* x = p->CurRival;
      if (!x || x->result == RESULT_OUT) continue;
      x->Seat = i / 2 + 1;
      x->order = static_cast<short>(i % 2);
      ++i;
    }
  }
  bool PairNew(const PointsPairing& a) override {
    Seat(a);
    return false;
  }
  bool PairOld(const PointsPairing& a) override {
    Seat(a);
    return true;
  }
};

struct Rounds {
  CDateBise db;
  CMainDataSever dm;
  std::unique_ptr<CBoutSeleView> view;
  Rounds() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "app_rounds_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    const std::string path = ScratchDir() + "/rounds.kvex";
    me::fixture::Spec spec;
    spec.title = "轮次测试赛";
    spec.group.name = "公开组";
    spec.group.Bout = 11;
    spec.group.doneBout = 9;
    spec.perGroup = [](CDateBise& d, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 2000;
      e.teams = 250;
      e.rounds = 10;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    dm.SetDateBise(&db);
    SetPointsPairers(std::make_unique<SeatingPairers>());
    view = std::make_unique<CBoutSeleView>();
    view->SetDataManager(&dm);
    view->Panel()->Hooks().saveAll = [this](int mode) { dm.SaveAllPlay(static_cast<unsigned char>(mode)); };
    view->resize(1200, 800);
    // Shown, so that the board has its size and draws the desks in view.
    view->show();
    QApplication::processEvents();
    view->OnInitialUpdate();
    QApplication::processEvents();
  }
  fGroup* Group() { return dm.pSysParameter->pCurGroup; }
};

Rounds& Shared() {
  static Rounds* r = new Rounds;
  return *r;
}

// Round 11 made and taken back again, the taking back not timed.
void BM_NewRoundSequence(benchmark::State& state) {
  Rounds& r = Shared();
  for (auto _ : state) {
    if (!r.view->Panel()->BeginNewRound()) {
      state.SkipWithError("the round could not start");
      break;
    }
    CPresetRules rules(&r.dm, r.Group(), r.dm.PlayerHead, true);
    rules.Load();
    rules.AddWithdrawn();
    PresetList presets;
    rules.Save(presets);
    r.view->Panel()->MakeRound(0, presets);
    state.PauseTiming();
    if (r.Group()->doneBout != 10) state.SkipWithError("no round made");
    r.dm.DeleBout();
    r.view->OnRefreshView(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewRoundSequence)->Unit(benchmark::kMillisecond)->Iterations(5);

// The data half of the same sequence, as the panel runs it: standings, the
// save before the scheme dialog, the rules, the backup copy, the round's
// records, the pairer's seating and the save after it. The board and the
// tabs are left out.
void BM_NewRoundData(benchmark::State& state) {
  Rounds& r = Shared();
  CMainDataSever& dm = r.dm;
  for (auto _ : state) {
    fGroup* g = r.Group();
    CScoreSum(&dm).BeginSum(dm.PlayerHead, dm.CurBout, static_cast<BYTE>(g->doneBout + 1), g, dm.DpFormHead,
                            nullptr);
    dm.SaveAllPlay(0);
    CPresetRules rules(&dm, g, dm.PlayerHead, true);
    rules.Load();
    rules.AddWithdrawn();
    PresetList presets;
    rules.Save(presets);
    dm.pDateBise->Output(1);
    dm.AddBoutField(false);
    dm.SetStirplayer(dm.CurBout + 1, false);
    PointsPairing a;
    a.dm = &dm;
    a.group = g;
    a.list = dm.PlayerHead;
    a.presets = &presets.list;
    GetPointsPairers().PairNew(a);
    dm.SaveAllPlay(0);
    state.PauseTiming();
    if (g->doneBout != 10) state.SkipWithError("no round made");
    dm.DeleBout();
    r.view->OnRefreshView(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewRoundData)->Unit(benchmark::kMillisecond)->Iterations(5);

// The shown round changes between rounds 9 and 10: current round, referee
// records of 1,000 boards, the panel and the board.
void BM_TabChange(benchmark::State& state) {
  Rounds& r = Shared();
  int tab = 8;
  for (auto _ : state) {
    r.view->Tabs()->setCurrentIndex(tab);
    tab = tab == 8 ? 9 : 8;
  }
}
BENCHMARK(BM_TabChange)->Unit(benchmark::kMillisecond);

// The data half of a tab change alone: the current round and the referee
// records.
void BM_TabChangeData(benchmark::State& state) {
  Rounds& r = Shared();
  int round = 9;
  for (auto _ : state) {
    r.dm.SetStirplayer(round, false);
    r.view->ReloadRefereeList();
    round = round == 9 ? 10 : 9;
  }
}
BENCHMARK(BM_TabChangeData)->Unit(benchmark::kMillisecond);

// The board's share of a tab change: rebinding it to the shown round.
void BM_BoardRebind(benchmark::State& state) {
  Rounds& r = Shared();
  for (auto _ : state) r.view->Board()->SetPlayReseat(&r.dm);
}
BENCHMARK(BM_BoardRebind)->Unit(benchmark::kMillisecond);

// One result stored, as the view follows it: the standings over every round
// and the save of every record, with the round in progress on show (10) or
// an earlier round on show (2), which is made current for the computation
// and back.
void BM_ResultStored(benchmark::State& state) {
  Rounds& r = Shared();
  const int shown = static_cast<int>(state.range(0));
  r.view->Tabs()->setCurrentIndex(shown - 1);
  for (auto _ : state) r.view->OnResultsChanged();
  r.view->Tabs()->setCurrentIndex(r.view->Tabs()->count() - 1);
}
BENCHMARK(BM_ResultStored)->Arg(10)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
