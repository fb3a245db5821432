// Whole events through the window, each from the new-competition wizard:
// an individual points-system event of seven rounds, a team event of four
// boards and a round robin, with the standings checked as they go.
#include "match_day.h"

#include <QLabel>
#include <QMenu>

#include "datastore/DateBise.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"

namespace {

using namespace md;

class EventsTest : public MatchDayTest {
 protected:
  // Reopens the file in a new frame, as after closing the program.
  void Reopen() {
    frame.reset();
    Settle(20);
    ASSERT_TRUE(Open(path));
    Frame();
    Settle(80);
  }
  int Seated(int round) {
    return Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=? AND Seat>0 AND playid IN "
                  "(SELECT id FROM achievement WHERE [Group]=?)",
                  {round, Group()->id});
  }
};

TEST_F(EventsTest, AnIndividualOpenOfSixteenOverSevenRounds) {
  NewCompetition("个人公开赛");
  ASSERT_NE(Roster(), nullptr);
  AddByHand(Players(10, 5));
  Import(Players(6, 3, 11));
  ASSERT_EQ(Dm()->PlayerSum, 16);

  // Computer numbering (at random, same units apart), then the match.
  bool drawn = false;
  dialogs->On("CCodeSeleDlg", [&](QDialog* d) {
    drawn = true;
    Press(d, "radio10016");
    Press(d, "buttonOK");
  });
  Ctl<QPushButton>(Roster(), "computerDrawButton")->click();
  dialogs->Off("CCodeSeleDlg");
  EXPECT_TRUE(drawn);
  Settle(20);
  std::set<int> numbers;
  for (player* p = Dm()->PlayerHead; p; p = p->next) numbers.insert(p->number);
  EXPECT_EQ(numbers.size(), 16u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 16);
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  ASSERT_EQ(Seated(1), 16);

  std::string withdrawn;
  for (int round = 1; round <= 7; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round == 3) {
      // 退赛: the first listed entrant leaves and the round is paired again.
      dialogs->On("CNameList", [&](QDialog* d) {
        auto* list = Ctl<QTreeWidget>(d, "3026");
        if (!list || list->topLevelItemCount() == 0) {
          d->reject();
          return;
        }
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        withdrawn = list->topLevelItem(0)->text(1).toStdString();
        Press(d, "1");
      });
      dialogs->On("CSeleArrangDlg", [](QDialog* d) { Press(d, "1"); });
      Panel("1150")->click();
      Settle(30);
      dialogs->Off("CNameList");
      dialogs->Off("CSeleArrangDlg");
      EXPECT_EQ(Seated(3), 15);
      EXPECT_NE(Dm()->PlayerHead, nullptr);
    }
    if (round == 5) {
      // 重新编排 of the round just made.
      dialogs->On("CSeleArrangDlg", [](QDialog* d) { Press(d, "1"); });
      Panel("1069")->click();
      Settle(30);
      dialogs->Off("CSeleArrangDlg");
      EXPECT_EQ(Seated(5), 15);
    }
    QuickResults({Qt::Key_F3, Qt::Key_F5, Qt::Key_F4});
    EXPECT_EQ(Standings(Dm()->PlayerHead), FreshStandings());
    if (round < 7) {
      NewRound();
      ASSERT_EQ(Group()->doneBout, round);
    }
  }
  EXPECT_FALSE(withdrawn.empty());
  EXPECT_EQ(Rounds()->Tabs()->count(), 7);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=7 AND Seat>0 AND result=0"), 0);
  const auto last = Standings(Dm()->PlayerHead);

  Reopen();
  ASSERT_NE(Rounds(), nullptr);
  EXPECT_EQ(Group()->doneBout, 6);
  EXPECT_EQ(Rounds()->Tabs()->count(), 7);
  EXPECT_EQ(Standings(Dm()->PlayerHead), last);
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), "参赛人数: 16");
}

// A team group of four boards: results by the board's multi-game grid for
// three rounds, the standings current after each round's last table.
TEST_F(EventsTest, ATeamGroupOfFourBoardsOverThreeRounds) {
  TeamEvent("团体赛", 4, 3);

  auto* board = Ctl<CIntegralView>(Rounds(), "1224");
  ASSERT_NE(board, nullptr);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    CArrangPlay& r = board->Renderer();
    int tables = 0;
    for (DeskItem* d = r.first; d; d = d->d.next) {
      if (!d->SeatPlayer(0) || !d->SeatPlayer(1)) continue;
      PointAt(board, d);
      bool shown = false;
      dialogs->On("CRootDiskResultsDlg", [&](QDialog* dlg) {
        shown = true;
        dlg->activateWindow();
        Settle(10);
        for (Qt::Key k : {Qt::Key_F3, Qt::Key_F5, Qt::Key_F4, Qt::Key_F3}) QTest::keyClick(dlg->windowHandle(), k);
        Press(dlg, "1");
      });
      board->OnCommand(ID_BOARD_DRAW);
      dialogs->Off("CRootDiskResultsDlg");
      EXPECT_TRUE(shown);
      ++tables;
    }
    EXPECT_EQ(tables, 2);
    EXPECT_EQ(Standings(Dm()->TroopHead), FreshStandings());
    if (round < 3) {
      NewRound();
      ASSERT_EQ(Group()->doneBout, round);
    }
  }
  const auto last = Standings(Dm()->TroopHead);
  Reopen();
  EXPECT_EQ(Standings(Dm()->TroopHead), last);
}

// A round robin of six played to its end through the fixed-schedule view.
TEST_F(EventsTest, ARoundRobinOfSixToItsEnd) {
  NewCompetition("循环赛");
  AddByHand(Players(6, 6));
  CreateMatch(1);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  auto* next = Ctl<QPushButton>(Frame().RightPane(), "1093");
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    QuickResults({Qt::Key_F3, Qt::Key_F4, Qt::Key_F5});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=? AND Seat>0 AND result=0", {round}), 0);
    next->click();
    Settle(30);
  }
  EXPECT_EQ(Scalar("SELECT BoutExit FROM [Group]"), -1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Seat>0"), 30);
  std::set<int> places;
  for (player* p = Dm()->PlayerHead; p; p = p->next) places.insert(p->compositor);
  EXPECT_EQ(*places.begin(), 1);
  const auto last = Standings(Dm()->PlayerHead);
  Reopen();
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  EXPECT_EQ(Ctl<QLabel>(Frame().RightPane(), "1094")->text(), "5/5");
  EXPECT_EQ(Standings(Dm()->PlayerHead), last);
}

}  // namespace

namespace {

using namespace md;

// A switch between groups whose round views differ (a points group and a
// round robin) leaves the new group's board alive: its desks answer the
// right mouse button with the desk's menu, and a double click keeps them.
// The view of the group left goes after the new one is made.
TEST_F(MatchDayTest, TheBoardOfAGroupSwitchedToKeepsItsDesks) {
  NewCompetition("换组桌面");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const int points = Group()->id;
  frame.reset();
  Settle(20);
  int robin = 0;
  {
    CDateBise db;
    ASSERT_EQ(db.OpenMDB(path), 1);
    me::fixture::GroupSpec g;
    g.name = "乙组";
    g.BpType = 1;
    g.Bout = 5;
    g.doneBout = 0;
    robin = me::fixture::InsertGroup(db, g, 1);
    ASSERT_NE(robin, 0);
    me::fixture::EntrantsSpec e;
    e.players = 6;
    e.rounds = 1;
    ASSERT_FALSE(me::fixture::AddEntrants(db, robin, e).empty());
    db.CloseMDB(true);
  }
  ASSERT_TRUE(Open(path));
  Frame();
  Settle(50);
  // A double click sets a result: its confirmation is answered Cancel.
  dialogs->On("CUpdateMesDlg", [](QDialog* d) { d->reject(); });
  for (int id : {robin, points, robin, points}) {
    SCOPED_TRACE("group " + std::to_string(id));
    Frame().RunSwitchGroup(id);
    for (int guard = 0; guard < 100 && Frame().JobRunning(); ++guard) Settle(10);
    Settle(50);
    ASSERT_EQ(Group()->id, id);
    auto* board = Frame().RightPane()->findChild<CIntegralView*>();
    ASSERT_NE(board, nullptr);
    CArrangPlay& r = board->Renderer();
    DeskItem* d = r.DeskByNumber(1);
    ASSERT_NE(d, nullptr);
    PointAt(board, d);
    std::unique_ptr<QMenu> menu(board->CreateContextMenu(board));
    ASSERT_TRUE(menu);
    EXPECT_NE(menu->findChild<QAction*>("cmd32779"), nullptr) << "no desk menu";
    menu.reset();
    const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
    const QPointF global(board->viewport()->mapToGlobal(at));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
      QMouseEvent e(t, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(board->viewport(), &e);
    }
    Settle(10);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(board->viewport(), &up);
    Settle(10);
    EXPECT_GT(r.Count(), 0);
    EXPECT_NE(r.DeskByNumber(1), nullptr);
  }
}

}  // namespace
