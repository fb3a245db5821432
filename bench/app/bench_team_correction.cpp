// A correction of an earlier round on the round view of the fixed-schedule
// systems, in a team match with round 11 of 11 current and every round
// entered (the team records stored): the largest field a movement table
// seats, 10 teams of eight, and 2,000 members in 250 teams, beyond any
// movement, as the bound of the work's growth. Members meet at random
// rather than board against board.
// a game of round 3 turned round from the board, the standings after each of
// rounds 3 to 10 taken again for the places their records hold, the standings
// over every round, and the rows that moved stored in one transaction. The
// view is shown offscreen at 1200 x 800. Each correction is timed and then
// taken back untimed, so every iteration starts from the same file.
// Counters: the transactions committed and the rows written per correction.
// BM_TeamCorrectionRowsWritten is the floor beside it: the same rows written
// alone.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "moved_rows.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/profile.h"
#include "platform/ui.h"

namespace {

struct Yes : ui::Handler {
  int Message(const std::string&, const std::string&, unsigned type) override {
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
  }
  void Progress(const ui::ProgressEvent&) override {}
};

int Commits(void* n) {
  ++*static_cast<long long*>(n);
  return 0;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "app_team_correction_bench: %s\n", what);
  std::abort();
}

struct TeamMatch {
  CDateBise db;
  CMainDataSever dm;
  std::unique_ptr<CCycleBoutSeleBiew> view;
  long long commits = 0;
  TeamMatch(int players, int teams) {
    const std::string path = ScratchDir() + "/teammatch" + std::to_string(players) + ".kvex";
    me::fixture::Spec spec;
    spec.title = "团体对抗测试赛";
    spec.group.name = "团体组";
    spec.group.BpType = 5;
    spec.group.ToopType = 1;
    spec.group.Bout = 11;
    spec.group.doneBout = 10;
    spec.perGroup = [players, teams](CDateBise& d, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = players;
      e.teams = teams;
      e.teamRecords = true;
      e.rounds = 11;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) Fail("the competition file could not be built");
    dm.SetDateBise(&db);
    view = std::make_unique<CCycleBoutSeleBiew>();
    view->SetDataManager(&dm);
    view->Hooks().saveAll = [this](int mode) { return dm.SaveAllPlay(static_cast<unsigned char>(mode)) == 1; };
    view->resize(1200, 800);
    view->show();
    QApplication::processEvents();
    view->OnInitialUpdate();
    QApplication::processEvents();
    sqlite3_commit_hook(db.pConn->Handle(), Commits, &commits);
  }
  CIntegralView* Board() { return view->Board(); }
  DeskItem* Desk(int number) {
    for (DeskItem* d = Board()->Renderer().first; d; d = d->d.next)
      if (d->d.number == number) return d;
    return nullptr;
  }
  // A board command on the first seat of table `number`, then the board
  // painted as the screen shows it.
  void OnDesk(int number, int command) {
    Board()->SetSeleDisk(number);
    DeskItem* d = Desk(number);
    if (!d) Fail("no such table");
    CArrangPlay& r = Board()->Renderer();
    const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Board()->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Board()->viewport(), &move);
    Board()->OnCommand(command);
    Board()->viewport()->repaint();
  }
};

void StartOnce() {
  static const bool started = [] {
    SetUpSqliteForTheProgram();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ScratchDir();
    static int argc = 1;
    static char name[] = "app_team_correction_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    ui::SetHandler(std::make_shared<Yes>());
    // The board stores a result without asking first.
    WritePrivateProfileString("SysParameter", "PairBoardUpdta", "0", CMainDataSever::SettingsFile());
    return true;
  }();
  (void)started;
}

TeamMatch& Shared(int players) {
  StartOnce();
  // Never destroyed at exit: Qt's own statics may be gone by then.
  static std::map<int, TeamMatch*> fields;
  if (auto it = fields.find(players); it != fields.end()) return *it->second;
  TeamMatch* t = [players] {
    auto* match = new TeamMatch(players, players / 8);
    // Round 3 on show, its table 7 decided.
    for (int guard = 0; guard < 20 && match->view->ShownRound() > 3; ++guard) match->view->OnPrevRound();
    if (match->view->ShownRound() != 3) Fail("round 3 could not be shown");
    DeskItem* d = match->Desk(7);
    if (!d || !d->SeatPlayer(0) || !d->SeatPlayer(0)->CurRival) Fail("round 3 has no table 7");
    // The standings of the file as it was built are brought up to date once.
    const bool won = d->SeatPlayer(0)->CurRival->result == RESULT_WIN;
    match->OnDesk(7, won ? ID_BOARD_LOSS : ID_BOARD_WIN);
    match->OnDesk(7, won ? ID_BOARD_WIN : ID_BOARD_LOSS);
    return match;
  }();
  fields[players] = t;
  return *t;
}

void BM_TeamMatchCorrection(benchmark::State& state) {
  TeamMatch& t = Shared(static_cast<int>(state.range(0)));
  long long commits = 0, rows = 0, n = 0;
  sqlite3* db = t.db.pConn->Handle();
  for (auto _ : state) {
    DeskItem* d = t.Desk(7);
    const bool won = d->SeatPlayer(0)->CurRival->result == RESULT_WIN;
    const long long c0 = t.commits, r0 = sqlite3_total_changes64(db);
    t.OnDesk(7, won ? ID_BOARD_LOSS : ID_BOARD_WIN);
    commits += t.commits - c0;
    rows += sqlite3_total_changes64(db) - r0;
    ++n;
    state.PauseTiming();
    t.OnDesk(7, won ? ID_BOARD_WIN : ID_BOARD_LOSS);
    state.ResumeTiming();
  }
  state.counters["transactions"] = n ? double(commits) / double(n) : 0;
  state.counters["rows"] = n ? double(rows) / double(n) : 0;
}

// The floor beside it: the rows one correction moves (found by running it
// once), written alone by row id in one transaction (moved_rows.h).
void BM_TeamCorrectionRowsWritten(benchmark::State& state) {
  TeamMatch& t = Shared(static_cast<int>(state.range(0)));
  sqlite3* db = t.db.pConn->Handle();
  MovedRows moved;
  const bool won = t.Desk(7)->SeatPlayer(0)->CurRival->result == RESULT_WIN;
  moved.Capture(db, [&] { t.OnDesk(7, won ? ID_BOARD_LOSS : ID_BOARD_WIN); });
  t.OnDesk(7, won ? ID_BOARD_WIN : ID_BOARD_LOSS);
  if (!moved.Count()) Fail("the correction moved no row");
  moved.Time(state, db, t.commits);
}
// Each field's floor right after its correction: a board of a field built
// before another no longer finds the seat under the pointer.
BENCHMARK(BM_TeamMatchCorrection)->ArgName("members")->Arg(80)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TeamCorrectionRowsWritten)->ArgName("members")->Arg(80)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TeamMatchCorrection)->ArgName("members")->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TeamCorrectionRowsWritten)->ArgName("members")->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
