// One result stored on the points-system round view, from the command to
// the repainted board: the result's rows, the standings over every round
// and their save. A group of 2,000 or 10,000 entrants played as events go
// (played_tournament.h: round 1 from the first-round pairer, rounds 2 to 11
// from the points-system pairer with the dialog's default options, results
// by rating, unplayed games and withdrawals), with round 11 of 11 current
// and every other table entered; the view is shown offscreen at
// 1200 x 800. Each action is timed and then taken back untimed, so every
// iteration starts from the same file. Beside the field as played, the
// earlier field (`field:1`) draws every pairing at random and leaves the
// second half of round 11's tables open: scores mix, so a win there moves
// about every second place, far more than the pairings the program makes
// allow; it stays for comparison with earlier figures. A correction of
// round 3 also takes and stores the places after each of rounds 3 to 10
// again. Counters: the transactions committed and the rows written per
// action. BM_PlacesWritten is the floor beside it: only the rows a win or the
// correction moves, written alone (the correction within 1.5 times its
// floor is the aim).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bout_sele_view.h"
#include "datastore/DateBise.h"
#include "engine/ArrangSumDw.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/profile.h"
#include "platform/ui.h"
#include "moved_rows.h"
#include "played_tournament.h"

namespace {

// Every question answered yes, as the organiser does.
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
  std::fprintf(stderr, "app_result_store_bench: %s\n", what);
  std::abort();
}

// Eleven rounds of `entrants` paired and played in memory, the last one
// with every other table entered (results come in in no order). `open` is
// an unentered table of two entrants in the middle of the round, where the
// score groups are densest and a win moves the most places; `earlier` a
// game of round 3 won over the board. Each finished round's records hold
// a place, by points and then start number, as the standings of that round
// left one in every record.
struct PlayedEvent {
  PlayedTournament play;
  int open = 0, earlier = 0;
  explicit PlayedEvent(int entrants) : play(entrants, static_cast<unsigned>(entrants)) {
    if (!play.PairFirstRound()) Fail("the first-round pairer made no tables");
    play.Play();
    Place();
    for (int r = 2; r <= 11; ++r) {
      play.StartRound(r, 0);
      PairField& f = play.Field();
      CArrangSumDw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr).Run();
      play.Play();
      if (r < 11) Place();
    }
    PairField& f = play.Field();
    const auto round11 = f.Tables();
    const int middle = round11.empty() ? 0 : round11.rbegin()->first / 2;
    for (const auto& [seat, ps] : round11) {
      if (seat % 2 || ps.size() != 2 || ps[0]->CurRival->rival == 1) continue;
      for (player* p : ps) {
        Rival* r = p->CurRival;
        r->result = RESULT_NONE;
        r->score = 0.0f;
        r->warning = 0;
        if (r->rival == 2) r->rival = 0;
      }
      if (!open || std::abs(seat - middle) < std::abs(open - middle)) open = seat;
    }
    for (player* p : f.All()) {
      p->name = "选手" + std::to_string(p->number);
      p->IRating = static_cast<float>(play.Rating(p));
      for (Rival* r = p->RivalHead; r && !earlier; r = r->next)
        if (r->Bout == 3 && r->Seat >= 7 && r->rival == 0 && r->warning == 0 && r->result == RESULT_WIN)
          earlier = r->Seat;
    }
    if (!open || !earlier) Fail("no unentered table in round 11 or no game won in round 3");
  }
  void Place() {
    std::vector<player*> all = play.Field().All();
    auto after = [](const player* p) { return p->CurRival->integral + p->CurRival->score; };
    std::stable_sort(all.begin(), all.end(), [&](const player* a, const player* b) { return after(a) > after(b); });
    for (size_t i = 0; i < all.size(); ++i) all[i]->CurRival->compositor = static_cast<int>(i + 1);
  }
};

enum Field { kAsPlayed, kDrawn };

struct Event {
  CDateBise db;
  CMainDataSever dm;
  std::unique_ptr<CBoutSeleView> view;
  long long commits = 0;
  int open = 0, earlier = 0;
  const int entrants;
  const Field field;
  Event(int n, Field f) : entrants(n), field(f) {
    const std::string path = ScratchDir() + "/store" + std::to_string(entrants) + ".kvex";
    me::fixture::Spec spec;
    spec.title = "成绩录入测试赛";
    spec.group.name = "公开组";
    spec.group.Bout = 11;
    spec.group.doneBout = 10;
    std::unique_ptr<PlayedEvent> played;
    if (field == kAsPlayed) {
      played = std::make_unique<PlayedEvent>(n);
      open = played->open;
      earlier = played->earlier;
      spec.perGroup = [&](CDateBise& d, int, int groupId) {
        return !me::fixture::AddPlayedEntrants(d, groupId, played->play.Field().head).empty();
      };
    } else {
      open = n / 2 - 2;
      earlier = 7;
      spec.perGroup = [n](CDateBise& d, int, int groupId) {
        me::fixture::EntrantsSpec e;
        e.players = n;
        e.teams = n / 8;
        e.rounds = 11;
        if (me::fixture::AddEntrants(d, groupId, e).empty()) return false;
        return d.ExecuteSql("UPDATE Rival SET [result]=0,[score]=0 WHERE [Bout]=11 AND [Seat]>?", {n / 4}) != 0;
      };
    }
    if (!me::fixture::BuildCompetition(db, path, spec)) Fail("the competition file could not be built");
    dm.SetDateBise(&db);
    view = std::make_unique<CBoutSeleView>();
    view->SetDataManager(&dm);
    view->Panel()->Hooks().saveAll = [this](int mode) { dm.SaveAllPlay(static_cast<unsigned char>(mode)); };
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
    if (!d) std::abort();
    CArrangPlay& r = Board()->Renderer();
    const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Board()->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Board()->viewport(), &move);
    Board()->OnCommand(command);
    Board()->viewport()->repaint();
  }
  void Shown(int round) {
    view->Tabs()->setCurrentIndex(round - 1);
    QApplication::processEvents();
  }
};

Event& Shared(int entrants, Field field) {
  // One competition open at a time, as in the program (with a second board
  // open, the first one's desks no longer found the seat under the pointer).
  // Never destroyed at exit: Qt's own statics may be gone by then, and a
  // board torn down after them crashes.
  static Event* e = nullptr;
  if (e && (e->entrants != entrants || e->field != field)) {
    delete e;
    e = nullptr;
  }
  if (!e) {
    static bool started = [] {
      // SQLite as the program sets it up.
      SetUpSqliteForTheProgram();
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ScratchDir();
      static int argc = 1;
      static char name[] = "app_result_store_bench";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
      ui::SetHandler(std::make_shared<Yes>());
      // The board stores a result without asking first.
      WritePrivateProfileString("SysParameter", "PairBoardUpdta", "0", CMainDataSever::SettingsFile());
      return true;
    }();
    (void)started;
    e = new Event(entrants, field);
    // The standings of the file as it was built are brought up to date once.
    e->OnDesk(e->open, ID_BOARD_WIN);
    e->OnDesk(e->open, ID_BOARD_CLEAR);
  }
  return *e;
}

enum Action { kWin, kDraw, kClear, kGrid, kCorrection };

// The rows changed on the file's connection so far.
long long RowsWritten(Event& e) { return sqlite3_total_changes64(e.db.pConn->Handle()); }

void BM_ResultStore(benchmark::State& state) {
  const auto action = static_cast<Action>(state.range(0));
  Event& e = Shared(static_cast<int>(state.range(1)), static_cast<Field>(state.range(2)));
  fGroup* g = e.dm.pSysParameter->pCurGroup;
  // An empty table of round 11, and a game of round 3.
  const int open = e.open, earlier = e.earlier;
  long long commits = 0, rows = 0, n = 0;
  auto timed = [&](const std::function<void()>& act) {
    const long long c0 = e.commits, r0 = RowsWritten(e);
    act();
    commits += e.commits - c0;
    rows += RowsWritten(e) - r0;
    ++n;
  };
  if (action == kGrid) {
    // 确认 of the results grid with one table typed: its two records take
    // the win as the grid writes them back.
    e.view->Panel()->Hooks().quickScoring = [&](CMainDataSever*, fGroup*, int, CListEx<RefereeArrange*>*, QWidget*) {
      DeskItem* d = e.Desk(open);
      for (int seat = 0; seat < 2; ++seat) {
        Rival* r = d->SeatPlayer(seat)->CurRival;
        r->result = seat == 0 ? RESULT_WIN : RESULT_LOSS;
        r->score = seat == 0 ? g->victory : g->fail;
      }
      return true;
    };
  }
  if (action == kCorrection) e.Shown(3);
  for (auto _ : state) {
    switch (action) {
      case kWin: timed([&] { e.OnDesk(open, ID_BOARD_WIN); }); break;
      case kDraw: timed([&] { e.OnDesk(open, ID_BOARD_DRAW); }); break;
      case kClear:
        state.PauseTiming();
        e.OnDesk(open, ID_BOARD_WIN);
        state.ResumeTiming();
        timed([&] { e.OnDesk(open, ID_BOARD_CLEAR); });
        break;
      case kGrid:
        timed([&] {
          e.view->Panel()->OnQuickScoring();
          e.Board()->viewport()->repaint();
        });
        break;
      case kCorrection: {
        // The result turned round, then back (untimed).
        DeskItem* d = e.Desk(earlier);
        const bool won = d->SeatPlayer(0)->CurRival->result == RESULT_WIN;
        timed([&] { e.OnDesk(earlier, won ? ID_BOARD_LOSS : ID_BOARD_WIN); });
        state.PauseTiming();
        e.OnDesk(earlier, won ? ID_BOARD_WIN : ID_BOARD_LOSS);
        state.ResumeTiming();
        break;
      }
    }
    if (action != kClear && action != kCorrection) {
      state.PauseTiming();
      e.OnDesk(open, ID_BOARD_CLEAR);
      state.ResumeTiming();
    }
  }
  if (action == kCorrection) e.Shown(11);
  e.view->Panel()->Hooks().quickScoring = nullptr;
  state.counters["transactions"] = n ? double(commits) / double(n) : 0;
  state.counters["rows"] = n ? double(rows) / double(n) : 0;
}
BENCHMARK(BM_ResultStore)
    ->ArgNames({"action", "entrants", "field"})
    ->ArgsProduct({{kWin, kDraw, kClear, kGrid, kCorrection}, {2000, 10000}, {kAsPlayed}})
    ->ArgsProduct({{kWin, kDraw, kClear, kGrid, kCorrection}, {2000, 10000}, {kDrawn}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The least a win, and a correction of round 3, can cost in the file as it
// is laid out: the place of every entrant row and round record the action
// moves (found by running it once), written alone by its row id through one
// kept statement per table, in one transaction (moved_rows.h). Nothing is
// computed, taken or drawn. Each pass moves every place by one, the next
// moves it back.
void BM_PlacesWritten(benchmark::State& state) {
  const auto action = static_cast<Action>(state.range(0));
  Event& e = Shared(static_cast<int>(state.range(1)), static_cast<Field>(state.range(2)));
  sqlite3* db = e.db.pConn->Handle();
  MovedRows moved;
  if (action == kCorrection) {
    e.Shown(3);
    const int earlier = e.earlier;
    const bool won = e.Desk(earlier)->SeatPlayer(0)->CurRival->result == RESULT_WIN;
    moved.Capture(db, [&] { e.OnDesk(earlier, won ? ID_BOARD_LOSS : ID_BOARD_WIN); });
    e.OnDesk(earlier, won ? ID_BOARD_WIN : ID_BOARD_LOSS);
    e.Shown(11);
  } else {
    const int open = e.open;
    moved.Capture(db, [&] { e.OnDesk(open, ID_BOARD_WIN); });
    e.OnDesk(open, ID_BOARD_CLEAR);
  }
  if (!moved.Count()) Fail("the action moved no row");
  moved.Time(state, db, e.commits);
  state.counters["entrantRows"] = double(moved.entrants.size());
}
BENCHMARK(BM_PlacesWritten)
    ->ArgNames({"action", "entrants", "field"})
    ->ArgsProduct({{kWin}, {2000, 10000}, {kAsPlayed, kDrawn}})
    ->ArgsProduct({{kCorrection}, {2000, 10000}, {kAsPlayed}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
