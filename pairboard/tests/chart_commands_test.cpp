// The table-style chart's commands on a competition file: places and
// placement matches through the winner command, the walk back of a changed
// result, quick entry of a round, the question before a result is replaced
// (every result command of the chart as a table), the winner menu, the edit
// button's number swap and the data lock driven by the mouse, a failed save,
// and the page tiles of a 2000 x 1500 chart read back.
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include "board_test_util.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "pairboard/MyEliminateView.h"

using namespace board_test;

namespace {

class ChartCommandsTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    docs = pf::test::MakeTempDir("chartcmd");
    if (const char* old = std::getenv("TAVRIX_DATA_DIR")) oldDocs = old;
    setenv("TAVRIX_DATA_DIR", docs.c_str(), 1);
    // Eight entrants, players 2k-1 and 2k at table k of round 1.
    me::fixture::GroupSpec g;
    g.BpType = 3;
    Build(g, 8);
    m.SetDateBise(&db);
    ASSERT_NE(Group(), nullptr);
    stage.slotCount = 8;
    stage.placementOffset = 3;
  }
  void TearDown() override {
    if (oldDocs.empty()) unsetenv("TAVRIX_DATA_DIR");
    else setenv("TAVRIX_DATA_DIR", oldDocs.c_str(), 1);
  }
  // One stored field of entrant `number`'s row of `round` (-99: no row).
  int At(int number, int round, const char* column) {
    DbValue v;
    db.QueryValue(std::string("SELECT [") + column +
                      "] FROM Rival WHERE [Bout]=? AND [playid]=(SELECT id FROM achievement WHERE [number]=?)",
                  {round, number}, v);
    return v.AsInt(-99);
  }
  int Place(int number) {
    DbValue v;
    db.QueryValue("SELECT [compositor] FROM achievement WHERE [number]=?", {number}, v);
    return v.AsInt(-99);
  }
  playerGrid* Cell(int round, int match, int side) { return view->FindPlayerGrid(round, match, side); }
  // Mouse events on the viewport, in viewport coordinates.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QWidget* vp = view->viewport();
    QMouseEvent e(type, QPointF(at), QPointF(vp->mapToGlobal(at)), button,
                  type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
  }
  void Click(QPoint at) {
    Send(QEvent::MouseMove, at);
    Send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }
  void Show(ChartPlacement* placements = nullptr) {
    view = std::make_unique<CMyEliminateView>();
    view->resize(900, 700);
    view->show();
    view->SetPlayReseat(&m, &stage, placements);
  }

  ChartStage stage;
  std::unique_ptr<CMyEliminateView> view;
  std::string docs, oldDocs;
};

QPoint Centre(const QRect& r) { return r.center(); }

// The question before a changed result takes back later matches: the
// results it changes, round by round, each match's table, entrants and
// results ("第1台 1号 选手1: 胜"), then the later matches.
struct Lost {
  int round;
  std::vector<std::string> lines;
};
std::string Question(const char* command, const std::vector<Lost>& lost, int round, int table, const char* later) {
  std::string text;
  for (const Lost& l : lost) {
    text += pf::Format("%s将改变第%d轮已录入的成绩,改变后不能恢复:\n", command, l.round);
    for (const std::string& line : l.lines) text += line + "\n";
    text += "\n";
  }
  if (!later) return text + "确定要改变这些成绩吗?";
  return text + pf::Format(pf::LoadStr(71851).c_str(), round, table, later) + "\n" + pf::LoadStr(71854);
}
std::string Line(int table, int number, const char* result) {
  return pf::Format("第%d台 %d号 选手%d: %s", table, number, number, result);
}
// The last question asked, No its default.
std::string Asked() {
  const std::vector<ui::ScriptedHandler::Shown> shown = pf::test::Ui()->Messages();
  if (shown.empty()) return "(nothing asked)";
  EXPECT_EQ(shown.back().type & 0xF, static_cast<unsigned>(MB_YESNO));
  EXPECT_TRUE(shown.back().type & MB_DEFBUTTON2);
  return shown.back().text;
}

}  // namespace

TEST_F(ChartCommandsTest, WinnersPlacesPlacementMatchesAndTheWalkBack) {
  ChartPlacement third{3, 6, nullptr};
  Show(&third);
  // Round 1: the first side wins at every table; the losers take place 5.
  for (int match = 1; match <= 2; ++match)
    for (int side = 0; side < 2; ++side) view->InputFS(Cell(2, match, side), 0);
  EXPECT_EQ(Cell(2, 1, 1)->entrant, ByNumber(3));
  for (int n : {1, 3, 5, 7}) EXPECT_EQ(At(n, 1, "result"), 1) << n;
  for (int n : {2, 4, 6, 8}) {
    EXPECT_EQ(At(n, 1, "result"), 2) << n;
    EXPECT_EQ(Place(n), 5) << n;
  }
  EXPECT_EQ(At(3, 2, "Seat"), 1);
  EXPECT_EQ(At(3, 2, "order"), 1);
  EXPECT_EQ(At(1, 1, "score"), 2);  // the group's win points

  // Round 2: 1 and 5 go on; 3 and 7 lose at tables 1 and 2 and meet for
  // third place at table 1 of round 6.
  view->InputFS(Cell(3, 1, 0), 0);
  view->InputFS(Cell(3, 1, 1), 0);
  EXPECT_EQ(Place(3), 3);
  EXPECT_EQ(Place(7), 3);
  EXPECT_EQ(At(3, 6, "Seat"), 1);
  EXPECT_EQ(At(3, 6, "order"), 0);
  EXPECT_EQ(At(7, 6, "Seat"), 1);
  EXPECT_EQ(At(7, 6, "order"), 1);

  // The final: 1 wins the stage; 5 is second, with no placement match.
  view->InputFS(Cell(4, 1, 0), 0);
  EXPECT_EQ(Cell(4, 1, 0)->entrant, ByNumber(1));
  EXPECT_EQ(Place(1), 1);
  EXPECT_EQ(Place(5), 2);
  EXPECT_EQ(At(5, 6, "Seat"), -99);

  // Round 2's first match turned round: asked first, as 1 played the final;
  // 1 leaves the final and the winner's cell; 3 goes on with an open
  // round-3 row, and the two swap their placement rows.
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  view->InputFS(Cell(3, 1, 0), 1);
  EXPECT_EQ(Asked(), Question("设置晋级", {{2, {Line(1, 1, "胜"), Line(1, 3, "负")}}, {3, {Line(1, 1, "胜"), Line(1, 5, "负")}}},
                              2, 1, "第3轮第1台"));
  EXPECT_EQ(Cell(3, 1, 0)->entrant, ByNumber(3));
  EXPECT_EQ(Cell(4, 1, 0)->entrant, nullptr);
  EXPECT_EQ(At(3, 2, "result"), 1);
  EXPECT_EQ(At(1, 2, "result"), 2);
  EXPECT_EQ(At(3, 3, "result"), 0);
  EXPECT_EQ(At(3, 3, "Seat"), 1);
  EXPECT_EQ(At(1, 3, "Seat"), 0);
  EXPECT_EQ(At(1, 3, "result"), 0);
  EXPECT_EQ(Place(1), 3);
  EXPECT_EQ(At(1, 6, "Seat"), 1);
  EXPECT_EQ(At(3, 6, "Seat"), 0);

  // A final already won by 3, and the other half's match turned round:
  // asked first; the final goes back to unplayed, and 7, who never played
  // it, is not recorded as its loser.
  view->InputFS(Cell(4, 1, 0), 0);
  EXPECT_EQ(Place(3), 1);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  view->InputFS(Cell(3, 1, 1), 1);
  EXPECT_EQ(Asked(), Question("设置晋级", {{2, {Line(2, 5, "胜"), Line(2, 7, "负")}}, {3, {Line(1, 3, "胜"), Line(1, 5, "负")}}},
                              2, 2, "第3轮第1台"));
  EXPECT_EQ(Cell(3, 1, 1)->entrant, ByNumber(7));
  EXPECT_EQ(Cell(4, 1, 0)->entrant, nullptr);
  EXPECT_EQ(At(7, 3, "result"), 0);
  EXPECT_EQ(At(7, 3, "Seat"), 1);
  EXPECT_EQ(At(3, 3, "result"), 0);
  EXPECT_EQ(At(3, 3, "Seat"), 1);
  EXPECT_EQ(At(5, 3, "Seat"), 0);
  EXPECT_EQ(At(7, 2, "result"), 1);
  EXPECT_EQ(At(5, 2, "result"), 2);
  // The pens follow: the winner's branch and an empty cell's last segment.
  EXPECT_TRUE(CMyEliminateView::WinnerBranch(Cell(2, 1, 1)));
  EXPECT_FALSE(CMyEliminateView::WinnerBranch(Cell(2, 1, 0)));
}

TEST_F(ChartCommandsTest, PlacementOffsetInsideTheChartKeepsTheResults) {
  stage.placementOffset = 0;
  Show();
  view->InputFS(Cell(2, 1, 0), 0);
  view->InputFS(Cell(3, 1, 0), 0);
  EXPECT_EQ(At(1, 1, "Seat"), 1);
  EXPECT_EQ(At(1, 1, "result"), 1);
  EXPECT_EQ(At(1, 2, "Seat"), 1);
}

TEST_F(ChartCommandsTest, QuickEntryOfARound) {
  Show();
  ASSERT_FALSE(view->QuickEntryImage().isNull());
  const QPoint button = Centre(view->QuickEntryArea(1));
  Send(QEvent::MouseMove, button);
  EXPECT_EQ(view->HoveredRound(), 1);
  EXPECT_EQ(view->ToolTipText(), "快速登分");
  int asked = 0;
  view->resultsDialog = [&](int round) {
    ++asked;
    EXPECT_EQ(round, 1);
    const int results[] = {3, 3, 1, 2, 0, 0, 2, 1};  // table 1 drawn, table 3 not played
    for (int n = 1; n <= 8; ++n) ByNumber(n)->CurRival->result = static_cast<unsigned char>(results[n - 1]);
    return true;
  };
  Click(button);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view->QuickEntryRound(), 1);
  // A draw is a loss for both; winners move on with their next rows.
  EXPECT_EQ(Cell(2, 1, 0)->entrant, nullptr);
  for (int n : {1, 2}) {
    EXPECT_EQ(At(n, 1, "result"), 2) << n;
    EXPECT_EQ(Place(n), 5) << n;
  }
  EXPECT_EQ(Cell(2, 1, 1)->entrant, ByNumber(3));
  EXPECT_EQ(Cell(2, 2, 1)->entrant, ByNumber(8));
  EXPECT_EQ(At(3, 2, "Seat"), 1);
  EXPECT_EQ(At(3, 2, "order"), 1);
  EXPECT_EQ(At(8, 2, "Seat"), 2);
  // A table without a result is left open, not lost.
  EXPECT_EQ(At(5, 1, "result"), 0);
  EXPECT_EQ(Cell(2, 2, 0)->entrant, nullptr);

  // Cancel changes nothing.
  view->resultsDialog = [](int) { return false; };
  Click(button);
  EXPECT_EQ(Cell(2, 1, 1)->entrant, ByNumber(3));
  EXPECT_EQ(At(3, 1, "result"), 1);
}

// Every stored round row of the chart's entrants: (number, round) to table,
// side and result.
std::map<std::pair<int, int>, std::tuple<int, int, int>> Rows(CDateBise& db) {
  std::map<std::pair<int, int>, std::tuple<int, int, int>> out;
  DbRecordset rs;
  if (db.ExctSql("SELECT a.[number],r.[Bout],r.[Seat],r.[order],r.[result] FROM Rival r JOIN achievement a ON "
                 "a.id=r.playid",
                 {}, rs))
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
      out[{rs.Value(0).AsInt(0), rs.Value(1).AsInt(0)}] = {rs.Value(2).AsInt(0), rs.Value(3).AsInt(0),
                                                           rs.Value(4).AsInt(0)};
  return out;
}

// Every win or loss stored is one side of a match whose other side holds
// the other result: nobody keeps a game he did not play. With `walkovers`
// a win nobody sat against (a winner chosen beside an empty side) stands
// alone.
void ExpectPlayedGames(const std::map<std::pair<int, int>, std::tuple<int, int, int>>& rows,
                       bool walkovers = false) {
  std::map<std::tuple<int, int, int>, int> at;  // round, table, side → result
  for (const auto& [key, row] : rows)
    if (std::get<0>(row) > 0) at[{key.second, std::get<0>(row), std::get<1>(row)}] = std::get<2>(row);
  for (const auto& [key, result] : at) {
    if (result != 1 && result != 2) continue;
    const auto other = at.find({std::get<0>(key), std::get<1>(key), 1 - std::get<2>(key)});
    if (walkovers && result == 1 && other == at.end()) continue;
    ASSERT_NE(other, at.end()) << "round " << std::get<0>(key) << " table " << std::get<1>(key);
    EXPECT_EQ(other->second, 3 - result) << "round " << std::get<0>(key) << " table " << std::get<1>(key);
  }
}

// Round 1's first match turned round after 1 won the stage: the winner
// menu asks, naming round 2 table 1 and the final; No leaves every row as
// it was; Yes takes both back to unplayed, 2 in 1's round-2 seat without a
// result, 1's later rows gone, and every stored win has its loss.
TEST_F(ChartCommandsTest, AChangedWinnerWhoPlayedOnAsksAndTakesBackHisLaterMatches) {
  Show();
  for (int round = 2; round <= 4; ++round)
    for (int match = 1; match <= (8 >> (round - 1)); ++match)
      for (int side = 0; side < 2 && (round < 4 || side == 0); ++side) view->InputFS(Cell(round, match, side), 0);
  ASSERT_EQ(Cell(4, 1, 0)->entrant, ByNumber(1));
  ASSERT_EQ(Place(1), 1);
  const auto before = Rows(db);
  // The winner the match has already, chosen again: nothing changes.
  pf::test::Ui()->Clear();
  view->InputFS(Cell(2, 1, 0), 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_EQ(Rows(db), before);
  EXPECT_EQ(Cell(4, 1, 0)->entrant, ByNumber(1));
  pf::test::Ui()->SetNextAnswer(IDNO);
  view->InputFS(Cell(2, 1, 0), 1);
  EXPECT_EQ(Asked(), Question("设置晋级",
                              {{1, {Line(1, 1, "胜"), Line(1, 2, "负")}},
                               {2, {Line(1, 1, "胜"), Line(1, 3, "负")}},
                               {3, {Line(1, 1, "胜"), Line(1, 5, "负")}}},
                              1, 1, "第2轮第1台、第3轮第1台"));
  EXPECT_EQ(Rows(db), before);
  EXPECT_EQ(Cell(2, 1, 0)->entrant, ByNumber(1));
  EXPECT_EQ(Cell(4, 1, 0)->entrant, ByNumber(1));

  pf::test::Ui()->SetNextAnswer(IDYES);
  view->InputFS(Cell(2, 1, 0), 1);
  EXPECT_EQ(Cell(2, 1, 0)->entrant, ByNumber(2));
  EXPECT_EQ(Cell(3, 1, 0)->entrant, nullptr);
  EXPECT_EQ(Cell(4, 1, 0)->entrant, nullptr);
  EXPECT_EQ(At(2, 1, "result"), 1);
  EXPECT_EQ(At(1, 1, "result"), 2);
  EXPECT_EQ(At(2, 2, "Seat"), 1);
  EXPECT_EQ(At(2, 2, "result"), 0);
  EXPECT_EQ(At(1, 2, "Seat"), 0);
  EXPECT_EQ(At(1, 3, "Seat"), 0);
  // The opponents 1 met keep their seats, without a result.
  EXPECT_EQ(At(3, 2, "Seat"), 1);
  EXPECT_EQ(At(3, 2, "result"), 0);
  EXPECT_EQ(At(5, 3, "Seat"), 1);
  EXPECT_EQ(At(5, 3, "result"), 0);
  EXPECT_EQ(Place(1), 5);
  // The other half is untouched.
  EXPECT_EQ(At(5, 2, "result"), 1);
  EXPECT_EQ(At(7, 2, "result"), 2);
  ExpectPlayedGames(Rows(db));

  // Quick entry of round 1 turning table 3 round, with 5 in the final:
  // asked, naming his later matches; No keeps the chart's results in the
  // rows, Yes takes them back.
  const QPoint button = Centre(view->QuickEntryArea(1));
  Send(QEvent::MouseMove, button);
  view->resultsDialog = [&](int) {
    for (int n = 1; n <= 8; ++n) ByNumber(n)->CurRival->result = static_cast<unsigned char>(n % 2 ? 1 : 2);
    ByNumber(1)->CurRival->result = 2;
    ByNumber(2)->CurRival->result = 1;
    ByNumber(5)->CurRival->result = 2;
    ByNumber(6)->CurRival->result = 1;
    return true;
  };
  const auto kept = Rows(db);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  Click(button);
  EXPECT_EQ(Asked(), Question("录入成绩", {{1, {Line(3, 5, "胜"), Line(3, 6, "负")}}, {2, {Line(2, 5, "胜"), Line(2, 7, "负")}}},
                              1, 3, "第2轮第2台"));
  EXPECT_EQ(Rows(db), kept);
  EXPECT_EQ(Cell(2, 2, 0)->entrant, ByNumber(5));
  pf::test::Ui()->SetNextAnswer(IDYES);
  Click(button);
  EXPECT_EQ(Cell(2, 2, 0)->entrant, ByNumber(6));
  EXPECT_EQ(Cell(3, 1, 1)->entrant, nullptr);
  EXPECT_EQ(At(6, 2, "Seat"), 2);
  EXPECT_EQ(At(6, 2, "result"), 0);
  EXPECT_EQ(At(7, 2, "result"), 0);
  EXPECT_EQ(At(5, 2, "Seat"), 0);
  EXPECT_EQ(At(5, 3, "Seat"), 0);
  ExpectPlayedGames(Rows(db));
}

// The competition file's bytes; a file that cannot be read fails the test.
std::string Bytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(pf::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

// Table 1's winner turned round before anybody played on, from the winner
// menu and from quick entry whose dialog has stored what it was given: each
// asks, naming both results; No keeps every byte of the file and the rows
// in memory; Yes replaces them.
TEST_F(ChartCommandsTest, AReplacedResultAsksThoughNobodyPlayedOn) {
  Show();
  pf::test::Ui()->Clear();
  view->InputFS(Cell(2, 1, 0), 0);
  // Nothing was entered there: nothing asked.
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  ASSERT_EQ(At(1, 1, "result"), 1);
  const std::string bytes = Bytes(path);
  const std::string named = Question("设置晋级", {{1, {Line(1, 1, "胜"), Line(1, 2, "负")}}}, 0, 0, nullptr);
  pf::test::Ui()->SetNextAnswer(IDNO);
  view->InputFS(Cell(2, 1, 0), 1);
  EXPECT_EQ(Asked(), named);
  EXPECT_TRUE(Bytes(path) == bytes);
  EXPECT_EQ(Cell(2, 1, 0)->entrant, ByNumber(1));

  const QPoint button = Centre(view->QuickEntryArea(1));
  Send(QEvent::MouseMove, button);
  view->resultsDialog = [&](int) {
    for (int n : {1, 2}) {
      player* p = ByNumber(n);
      p->CurRival->result = static_cast<unsigned char>(n == 1 ? 2 : 1);
      EXPECT_NE(m.SaveRival(p, p->CurRival), 0);
    }
    return true;
  };
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  Click(button);
  EXPECT_EQ(Asked(), Question("录入成绩", {{1, {Line(1, 1, "胜"), Line(1, 2, "负")}}}, 0, 0, nullptr));
  EXPECT_TRUE(Bytes(path) == bytes);
  EXPECT_EQ(ByNumber(1)->CurRival->result, 1);
  EXPECT_EQ(ByNumber(2)->CurRival->result, 2);
  EXPECT_EQ(Cell(2, 1, 0)->entrant, ByNumber(1));

  pf::test::Ui()->SetNextAnswer(IDYES);
  Click(button);
  EXPECT_EQ(Cell(2, 1, 0)->entrant, ByNumber(2));
  EXPECT_EQ(At(2, 1, "result"), 1);
  EXPECT_EQ(At(1, 1, "result"), 2);
  EXPECT_EQ(At(2, 2, "Seat"), 1);
  EXPECT_EQ(At(1, 2, "Seat"), 0);
  EXPECT_EQ(Place(1), 5);
  ExpectPlayedGames(Rows(db));
}

// The chart's result commands as a table, read from the chart itself: every
// item of the winner menu of every match with an entrant (an empty match,
// one with a result, one of an earlier round whose winner played on, the
// final) and the quick-entry button of every round, its dialog giving each
// table with a result to the other side. Round 1 is played, round 2's first
// match won by its first side, its second not played. Answered No, a command
// that asks keeps every byte of the file; answered Yes, every result it
// changes was named in a question whose default is No, and every stored win
// has its loss.
TEST_F(ChartCommandsTest, EveryResultCommandAsksBeforeItReplacesAResult) {
  auto start = [&] {
    view.reset();
    me::fixture::GroupSpec g;
    g.BpType = 3;
    Build(g, 8);
    m.SetDateBise(&db);
    Show();
    for (int match = 1; match <= 2; ++match)
      for (int side = 0; side < 2; ++side) view->InputFS(Cell(2, match, side), 0);
    view->InputFS(Cell(3, 1, 0), 0);
    ASSERT_EQ(Cell(3, 1, 0)->entrant, ByNumber(1));
  };
  // A command: the winner menu's item `item` on match cell `cell`, or (cell
  // null) the quick entry of round `item`.
  struct Command {
    int round, match, side;
    std::string item;
  };
  auto menuOf = [&](playerGrid* c, const std::function<QAction*(QMenu&)>& choose) {
    const QPoint s(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    const QPoint at = Centre(view->WinnerArea(c).translated(-s));
    view->popupMenu = [&](QMenu& menu, QPoint) { return choose(menu); };
    Click(at);
  };
  start();
  std::vector<Command> commands;
  for (const auto& c : view->Cells()) {
    if (!c->feeder[0] || !c->feeder[1] || (!c->feeder[0]->entrant && !c->feeder[1]->entrant)) continue;
    menuOf(c.get(), [&](QMenu& menu) -> QAction* {
      for (QAction* a : menu.actions())
        if (a->isEnabled()) commands.push_back({c->round, c->match, c->side, a->objectName().toStdString()});
      return nullptr;
    });
  }
  for (int round = 1; round <= view->RoundCount(); ++round) commands.push_back({round, 0, 0, ""});
  ASSERT_GE(commands.size(), 10u);

  auto run = [&](const Command& k) {
    if (k.match) {
      menuOf(Cell(k.round, k.match, k.side),
             [&](QMenu& menu) { return menu.findChild<QAction*>(QString::fromStdString(k.item)); });
      return;
    }
    const QPoint button = Centre(view->QuickEntryArea(k.round));
    Send(QEvent::MouseMove, button);
    view->resultsDialog = [&](int round) {
      for (player* p = m.PlayerHead; p; p = p->next)
        if (Rival* r = p->CurRival; r && r->Bout == round && (r->result == 1 || r->result == 2)) {
          r->result = static_cast<unsigned char>(3 - r->result);
          m.SaveRival(p, r);
        }
      return true;
    };
    Click(button);
  };
  for (const Command& k : commands) {
    SCOPED_TRACE(k.match ? pf::Format("winner of cell %d/%d/%d: %s", k.round, k.match, k.side, k.item.c_str())
                         : pf::Format("quick entry of round %d", k.round));
    start();
    if (HasFatalFailure()) return;
    const auto before = Rows(db);
    const std::string bytes = Bytes(path);
    // Memory as the command found it: the current round and the round
    // records held.
    auto held = [&] {
      int n = 0;
      for (player* p = m.PlayerHead; p; p = p->next)
        for (Rival* r = p->RivalHead; r; r = r->next) ++n;
      return std::pair{int(m.CurBout), n};
    };
    const auto heldBefore = held();
    pf::test::Ui()->Clear();
    for (int i = 0; i < 8; ++i) pf::test::Ui()->SetNextAnswer(IDNO);
    run(k);
    const auto asked = pf::test::Ui()->Messages();
    if (!asked.empty()) {
      EXPECT_TRUE(Bytes(path) == bytes) << asked.back().text;
      EXPECT_EQ(Rows(db), before);
      EXPECT_EQ(held(), heldBefore) << "the current round and the records held";
    }

    start();
    if (HasFatalFailure()) return;
    pf::test::Ui()->Clear();
    for (int i = 0; i < 8; ++i) pf::test::Ui()->SetNextAnswer(IDYES);
    run(k);
    const auto shown = pf::test::Ui()->Messages();
    const auto after = Rows(db);
    for (const auto& [key, row] : before) {
      const int was = std::get<2>(row);
      if (was != 1 && was != 2) continue;
      const auto it = after.find(key);
      if (it != after.end() && std::get<2>(it->second) == was && std::get<0>(it->second) == std::get<0>(row))
        continue;
      const std::string line = Line(std::get<0>(row), key.first, was == 1 ? "胜" : "负");
      const std::string round = pf::Format("第%d轮已录入", key.second);
      bool named = false;
      for (const auto& m : shown)
        if ((m.type & MB_DEFBUTTON2) && m.text.find(line) != std::string::npos &&
            m.text.find(round) != std::string::npos)
          named = true;
      EXPECT_TRUE(named) << line << " of round " << key.second << ": "
                         << (shown.empty() ? std::string("nothing asked") : shown.back().text);
    }
    ExpectPlayedGames(after, true);
  }
}

TEST_F(ChartCommandsTest, WinnerMenuEditButtonAndTheDataLock) {
  Show();
  ASSERT_FALSE(view->WinnerImage().isNull());
  ASSERT_FALSE(view->EditImage().isNull());
  const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
  const QRect area = view->WinnerArea(Cell(2, 1, 0)).translated(-scroll);
  Send(QEvent::MouseMove, Centre(area));
  EXPECT_EQ(view->HoveredMatch(), Cell(2, 1, 0));
  EXPECT_EQ(view->ToolTipText(), "设置获胜进级成员");
  // The button is drawn with its key colour left out.
  const QImage shown = view->viewport()->grab().toImage();
  EXPECT_NE(shown.pixelColor(area.left() + 2, area.center().y()), QColor(Qt::white));
  for (int x = area.left(); x <= area.right(); ++x)
    EXPECT_NE(shown.pixelColor(x, area.top()), QColor(0, 128, 0));

  std::vector<std::string> offered;
  view->popupMenu = [&](QMenu& menu, QPoint) -> QAction* {
    EXPECT_EQ(menu.objectName(), "ChartWinnerMenu");
    for (QAction* a : menu.actions()) {
      offered.push_back(a->text().toStdString());
      EXPECT_TRUE(a->isEnabled());
      EXPECT_FALSE(a->isChecked());
    }
    return menu.findChild<QAction*>("32791");
  };
  Click(Centre(area));
  EXPECT_EQ(offered, (std::vector<std::string>{ByNumber(1)->name, ByNumber(2)->name}));
  EXPECT_EQ(Cell(2, 1, 0)->entrant, ByNumber(2));
  EXPECT_EQ(At(2, 1, "result"), 1);
  EXPECT_EQ(At(1, 1, "result"), 2);
  // The menu now checks the winner's side and greys an empty one.
  offered.clear();
  view->popupMenu = [&](QMenu& menu, QPoint) -> QAction* {
    EXPECT_FALSE(menu.findChild<QAction*>("32790")->isChecked());
    EXPECT_TRUE(menu.findChild<QAction*>("32791")->isChecked());
    return nullptr;
  };
  Click(Centre(area));

  // The edit button: a number another entrant holds is swapped.
  player* two = ByNumber(2);
  player* five = ByNumber(5);
  const playerGrid* c = Cell(1, 1, 1);
  const QPoint edit = Centre(view->EditArea(c).translated(-scroll));
  Send(QEvent::MouseMove, edit);
  EXPECT_EQ(view->HoveredCell(), c);
  EXPECT_EQ(view->ToolTipText(), "编辑");
  view->editDialog = [](player* p) {
    p->number = 5;
    return 1;
  };
  Click(edit);
  EXPECT_EQ(two->number, 5);
  EXPECT_EQ(five->number, 2);
  DbValue v;
  db.QueryValue("SELECT [number] FROM achievement WHERE id=?", {five->id}, v);
  EXPECT_EQ(v.AsInt(-1), 2);
  db.QueryValue("SELECT [number] FROM achievement WHERE id=?", {two->id}, v);
  EXPECT_EQ(v.AsInt(-1), 5);

  // With the data locked the mouse shows nothing and opens nothing.
  m.Lock = 1;
  Send(QEvent::MouseMove, QPoint(2, 2));
  view->popupMenu = [](QMenu&, QPoint) -> QAction* {
    ADD_FAILURE() << "menu opened while locked";
    return nullptr;
  };
  const QRect other = view->WinnerArea(Cell(2, 2, 0)).translated(-scroll);
  Click(Centre(other));
  EXPECT_EQ(view->HoveredMatch(), nullptr);
  EXPECT_EQ(view->ToolTipText(), "");
  EXPECT_EQ(Cell(2, 2, 0)->entrant, nullptr);
}

TEST_F(ChartCommandsTest, AFailedSaveLeavesTheFileAsItWas) {
  Show();
  MakeReadOnly();
  view->InputFS(Cell(2, 1, 0), 0);
  EXPECT_EQ(StoredInt(1, "result"), 0);
  EXPECT_EQ(At(1, 2, "Seat"), -99);
  // The chart shows the file again.
  EXPECT_EQ(Cell(2, 1, 0)->entrant, nullptr);
  EXPECT_EQ(ByNumber(1)->RivalHead->result, 0);
}

TEST_F(ChartCommandsTest, TilesOfA2000By1500Chart) {
  view = std::make_unique<CMyEliminateView>();
  // Four columns of 440 with gaps of 80; eight rows of 166 with gaps of 15
  // under the 67-pixel header.
  ChartSettings& s = view->settings;
  s.cellW = 440;
  s.roundGap = 80;
  s.cellH = 166;
  s.cellGap = 15;
  view->SetPlayReseat(&m, &stage, nullptr);
  ASSERT_EQ(view->TotalWidth(), 2000);
  ASSERT_EQ(view->TotalHeight(), 1500);
  ASSERT_EQ(view->GetImgButt(), 6);
  const int widths[] = {723, 723, 554, 723, 723, 554}, heights[] = {1016, 1016, 1016, 484, 484, 484};
  for (size_t i = 0; i < view->Tiles().size(); ++i) {
    const ChartTile& t = view->Tiles()[i];
    QImage img;
    ASSERT_TRUE(img.loadFromData(t.buffer.data(), static_cast<int>(t.buffer.size()), "BMP")) << i;
    EXPECT_EQ(img.width(), widths[i]) << i;
    EXPECT_EQ(img.height(), heights[i]) << i;
  }
  // The first tile starts with the first cell's frame under the header.
  QImage first;
  first.loadFromData(view->Tiles()[0].buffer.data(), static_cast<int>(view->Tiles()[0].buffer.size()), "BMP");
  EXPECT_EQ(first.pixelColor(0, 67 + 80), QColor(Qt::black));
  // A new chart frees the tiles.
  view->RefreshShow();
  EXPECT_TRUE(view->Tiles().empty());
}
