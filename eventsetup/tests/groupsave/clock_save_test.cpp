// The clock of one table of the shown round, with its registration at a fake
// online-board service, and the board list the board-link plug-in edits.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "eventsetup/ChessClock.h"
#include "eventsetup/SysSet.h"
#include "fake_platform.h"
#include "groupsave_support.h"
#include "matchedit/player.h"
#include "matchedit/teams.h"
#include "webpublish/WebRequest.h"

namespace {

using gstest::Int;
using gstest::Text;
using gstest::WhenModal;

// Runs the clock setup of a single table from the choice of its board to the stored periods and
// the request sent to a fake platform, then the editing of the board list through a plug-in
// library. SetChessColock opens a modal dialog, so a test has to queue its button press before
// calling Run, and the answer to the reset question before that dialog closes. Results are read
// from the boards in memory, from the file and from the requests the fake has collected. The
// board-list tests install a library in a temporary program directory, or leave it out, and
// compare list and file.
Chessclock_sd_Basics* Period(CListEx<Chessclock_sd_Basics*>& list, int order, int timeLeft) {
  auto* c = new Chessclock_sd_Basics;
  c->order = static_cast<BYTE>(order);
  c->time_left = timeLeft;
  list.AddTail(c);
  return c;
}

// Sets up one table, number 3, with two linked players, in a competition whose login is the one
// the program is signed in with. The members live as long as the fixture, since table and seats
// refer to each other and to the players by pointer.
class TableClock : public gstest::Competition {
 protected:
  void SetUp() override {
    gstest::Competition::SetUp();
    prog = pf::test::MakeTempDir("prog");
    wptest::UseFakePlatform(fake, prog);
    web.RetryWaitMs = 5;
    web.pWebLoginName = &m.WebLoginName;
    web.pWebPasswd = &m.WebPasswd;
    m.pWebRequest = &web;
    ev->webLoginName = "alice";
    ev->event_id = 9;
    m.WebLoginName = "alice";
    m.WebPasswd = "d";
    m.CurBout = 2;
    ev->pCurGroup = g1;
    // The platform's id for the group, distinct from its id in the file; it is the one expected in
    // the referee record.
    g1->Match.event_group_id = 31;
    black.name = "黑";
    white.name = "白";
    seats[0].pPlayer = &black;
    seats[1].pPlayer = &white;
    seats[0].next = &seats[1];
    seats[1].prev = &seats[0];
    table.number = 3;
    table.head = &seats[0];
    table.tail = &seats[1];
    // The default reply to a registration, and the source of the game id "c9" that the tests look
    // for.
    fake.Answer({R"({"result":0,"chess_id":"c9"})"});
  }
  void TearDown() override {
    // web is destroyed before m, which belongs to the base fixture, so the pointer to it is
    // cleared first.
    m.pWebRequest = nullptr;
    // The list holds plain pointers, including records added during a run, and the test frees
    // them.
    for (RefereeArrange* r : referees) delete r;
    ::unsetenv("TAVRIX_PROGRAM_DIR");
  }
  int Run() { return CSysSet().SetChessColock(&table, &referees, &m); }
  // Presses a button of the clock dialog once it shows.
  void Answer(const char* button, std::function<void(QWidget*)> before = {}) {
    // Captured by value because the press happens later, inside the dialog's own event loop, when
    // Answer has already returned.
    WhenModal([=](QWidget* d) {
      if (before) before(d);
      d->findChild<QPushButton*>(button)->click();
    });
  }

  std::string prog;
  wptest::FakePlatform fake;
  CWebRequest web;
  player black, white;
  diskplaer seats[2];
  disk table;
  CListEx<RefereeArrange*> referees;
};

TEST_F(TableClock, RefusalsChangeNothing) {
  // The board added below stands on table 3, so the last case asks for table 8 to find none. The
  // first two are refused because of the group's types, although their table has a board.
  const struct {
    const char* name;
    short toopType, bpType;
    int table;
    const char* message;
  } cases[] = {
      {"team group outside team matches", 1, 0, 3, "团体赛无效"},
      {"card-game team group", 2, 6, 3, "团体赛无效"},
      {"no board on the table", 0, 0, 8, "未找到棋钟信息"},
  };
  AddBoard("A", g1->id, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pf::test::Ui()->Clear();
    g1->ToopType = c.toopType;
    g1->BpType = c.bpType;
    table.number = c.table;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(pf::test::Ui()->LastText(), c.message);
  }
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_TRUE(ev->Eboards.front()->Clocks.empty());
}

TEST_F(TableClock, TeamMatchGroupsAndTheCurrentGroupsBoard) {
  g1->ToopType = 1;
  g1->BpType = 5;
  // Added first and on the same table number, so a search that ignored the group would find this
  // board instead of "mine".
  AddBoard("other", g2->id, 3);
  Echessboard_data* mine = AddBoard("mine", g1->id, 3, 4);
  std::string shownBoard, shownTable;
  Answer("2", [&](QWidget* d) {
    shownBoard = d->findChild<QLineEdit*>("7004")->text().toStdString();
    shownTable = d->findChild<QLineEdit*>("1017")->text().toStdString();
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(shownBoard, "mine");
  // A board that serves two tables shows both numbers, here 3 and 4.
  EXPECT_EQ(shownTable, "3-4");
  EXPECT_TRUE(mine->Clocks.empty());
}

TEST_F(TableClock, PresetsFillAnEmptyBoardAndCancelTakesThemAway) {
  Echessboard_data* board = AddBoard("A", g1->id, 3);
  // The group's presets carry ids of their own. They fill the two pages of a board that has no
  // periods, and after Cancel the board must be empty again while the group still has both.
  Period(g1->Match.ClockList, 0, 600)->id = 41;
  Period(g1->Match.ClockList, 0, 1200)->id = 42;
  int pages = -1;
  Answer("2", [&](QWidget* d) { pages = d->findChild<es::RollupArea*>("1370")->PageCount(); });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(board->Clocks.empty());
  EXPECT_EQ(g1->Match.ClockList.size(), 2u);
  EXPECT_EQ(fake.Count(), 0u);
}

TEST_F(TableClock, OkStoresThePeriodsAndARemovedOneLeavesTheFile) {
  Echessboard_data* board = AddBoard("A", g1->id, 3);
  // Three stored periods; the user has marked the second removed.
  for (int i = 0; i < 3; ++i) Period(board->Clocks, 0, 600 * (i + 1));
  {
    CSysSet saver;
    // Stored beforehand so that each period has rows in the file; otherwise the removal would have
    // nothing to delete there.
    for (Chessclock_sd_Basics* c : board->Clocks) ASSERT_TRUE(saver.SaveChessclock(c, &db, board->id, 0));
  }
  Chessclock_sd_Basics* second = *std::next(board->Clocks.begin());
  // Both ids are read now, because the marked period leaves the board's list during the run and
  // must not be looked at afterwards.
  const int link = second->id, sd = second->Chessclock_sd_id;
  second->bDel = 1;
  pf::test::Ui()->SetNextAnswer(IDOK);
  Answer("1");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_Echessboard WHERE id=?", {link}), 0);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_sd WHERE id=?", {sd}), 0);
  // The periods left are numbered without a gap: the third of three becomes 2 once the second is
  // gone.
  EXPECT_EQ(Text(db, "SELECT group_concat(i) FROM (SELECT [interval] AS i FROM Chessclock_Echessboard "
                     "WHERE Echessboard_id=? ORDER BY i)",
                 {board->id}),
            "1,2");
  ASSERT_EQ(board->Clocks.size(), 2u);
  // Registered once, and the table's referee record made and stored.
  ASSERT_EQ(fake.Count(), 1u);
  EXPECT_EQ(fake.Requests().at(0).path, "/m/workerman/SoftwareChess/addOnlineChess");
  ASSERT_EQ(referees.size(), 1u);
  EXPECT_EQ(referees.front()->chess_id, "c9");
  // 31 is the group's platform id, and the round beside it is the current one, 2.
  EXPECT_EQ(referees.front()->Group, 31);
  EXPECT_EQ(referees.front()->Bout, 2);
  EXPECT_EQ(Text(db, "SELECT chess_id FROM arrange WHERE Seat=3"), "c9");
}

TEST_F(TableClock, DecliningTheResetStoresButSendsNothing) {
  Echessboard_data* board = AddBoard("A", g1->id, 3);
  // This answers the reset question that follows the dialog's OK, not the dialog itself. Declining
  // gives 0, where the confirmed, cancelled and refused runs give 1.
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  Answer("1", [](QWidget* d) { d->findChild<QPushButton*>("1378")->click(); });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "是否现在按当前设置重置棋钟参数?");
  EXPECT_EQ(fake.Count(), 0u);
  ASSERT_EQ(board->Clocks.size(), 1u);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Chessclock_Echessboard WHERE Echessboard_id=?", {board->id}), 1);
}

// The user adds a period with two seconds added per move, confirms and then
// declines the reset: the period is stored as set, nothing is sent.
TEST_F(TableClock, AnAddedPeriodIsStoredAsSet) {
  Echessboard_data* board = AddBoard("A", g1->id, 3);
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  Answer("1", [](QWidget* d) {
    d->findChild<QPushButton*>("1378")->click();
    auto* rollup = d->findChild<es::RollupArea*>("1370");
    QWidget* page = rollup->Page(rollup->PageCount() - 1);
    page->findChild<QComboBox*>("1373")->setCurrentText("加秒");
    auto* sec = page->findChild<QSpinBox*>("1018");
    // Steps by the difference to the present value, so it lands on 10 whatever the field starts
    // with; 10 is then the value expected in the file.
    sec->stepBy(10 - sec->value());
  });
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(board->Clocks.size(), 1u);
  const int sd = board->Clocks.front()->Chessclock_sd_id;
  EXPECT_EQ(Int(db, "SELECT type FROM Chessclock_sd WHERE id=?", {sd}), 1);
  EXPECT_EQ(Int(db, "SELECT sec FROM Chessclock_sd WHERE id=?", {sd}), 10);
  EXPECT_EQ(Int(db, "SELECT [interval] FROM Chessclock_Echessboard WHERE Chessclock_sd=?", {sd}), 1);
  EXPECT_EQ(fake.Count(), 0u);
}

TEST_F(TableClock, AKnownGameIsUpdatedNotRegisteredAgain) {
  // The quote checks that the device id reaches the referee row unchanged.
  AddBoard("dev'1", g1->id, 3);
  auto* r = new RefereeArrange;
  r->Seat = 3;
  // A record with a game id already exists for table 3, so the update path is expected instead of
  // the registration. The reply set below has no game id, and none is needed.
  r->chess_id = "c1";
  referees.AddTail(r);
  fake.Answer({R"({"result":0})"});
  std::string shownGame;
  pf::test::Ui()->SetNextAnswer(IDOK);
  Answer("1", [&](QWidget* d) { shownGame = d->findChild<QLineEdit*>("1388")->text().toStdString(); });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(shownGame, "c1");
  ASSERT_EQ(fake.Count(), 1u);
  EXPECT_EQ(fake.Requests().at(0).path, "/m/workerman/SoftwareChess/updateOnlineChess");
  EXPECT_EQ(referees.size(), 1u);
  EXPECT_EQ(r->device_id, "dev'1");
  EXPECT_EQ(Text(db, "SELECT device_id FROM arrange WHERE Seat=3"), "dev'1");
}

// ---- the board-link plug-in ----

class BoardList : public gstest::Competition {
 protected:
  void SetUp() override {
    gstest::Competition::SetUp();
    prog = pf::test::MakeTempDir("prog");
    ::setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }
  // Copies a test library under the name the program loads, so the caller chooses how the plug-in
  // behaves by the file it passes.
  void Install(const char* library) {
    ASSERT_TRUE(QFile::copy(library, QString::fromStdString(pf::JoinPath(prog, "libBoardLink.so"))));
  }
  std::string prog;
};

TEST_F(BoardList, RemovedBoardsLeaveListAndFileNewOnesGetTheirIds) {
  AddBoard("A", g1->id, 1);
  AddBoard("B", g1->id, 2);
  Install(FAKE_BOARDLINK);
  CSysSet().SetDzqp(ev, &db);
  EXPECT_EQ(Text(db, "SELECT group_concat(device_id) FROM (SELECT device_id FROM Echessboard ORDER BY id)"), "A,N'1");
  ASSERT_EQ(ev->Eboards.size(), 2u);
  EXPECT_EQ(ev->Eboards.front()->device_id, "A");
  const Echessboard_data* added = ev->Eboards.back();
  // The id in memory has to be the one of the stored row, or a later save or delete would miss the
  // board.
  EXPECT_EQ(added->id, Int(db, "SELECT id FROM Echessboard WHERE device_id=?", {std::string("N'1")}));
  EXPECT_NE(added->id, 0);
  EXPECT_EQ(Text(db, "SELECT dev_IP FROM Echessboard WHERE id=?", {added->id}), "10.0.0.9");
}

TEST_F(BoardList, MissingPluginOrExportLeavesTheListAlone) {
  AddBoard("B", g1->id, 2);
  // The program directory is new and empty, so the message is the path that could not be loaded.
  CSysSet().SetDzqp(ev, &db);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::JoinPath(prog, "libBoardLink.so"));
  Install(FAKE_BOARDLINK_NOEXPORT);
  CSysSet().SetDzqp(ev, &db);
  EXPECT_EQ(pf::test::Ui()->LastText(), "err");
  ASSERT_EQ(ev->Eboards.size(), 1u);
  // A library without the expected function must not leave a board marked as removed, since a
  // marked one would be dropped later.
  EXPECT_EQ(ev->Eboards.front()->bDel, 0);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM Echessboard"), 1);
}

}  // namespace
