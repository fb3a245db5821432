// Pairing a round by hand: the board grid, the entrant list, the paste
// settings and the pasted table, driven offscreen through the facade.
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>
#include <memory>

#include "../dialogs/ArtificalBp.h"
#include "../dialogs/PairPaste.h"
#include "../dialogs/PasetSet.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "players_test_util.h"

namespace {

using dt::Click;
using dt::Find;

// Entrants with a current round record each, chained in list order.
struct Roster {
  // Held by pointer so that the addresses in next and prev, and those given out by Add, survive
  // growth of the vector and the move out of Five().
  std::vector<std::unique_ptr<player>> ps;
  player* Add(int number, const std::string& name, float points = 0, unsigned char result = 0) {
    auto p = std::make_unique<player>();
    p->number = number;
    p->name = name;
    auto* r = new Rival;
    r->Bout = 1;
    r->integral = points;
    r->result = result;
    r->Seat = 99;  // stale values the write-back must clear
    r->move = 1;
    p->AppendRival(r);
    p->CurRival = r;
    if (!ps.empty()) {
      // The new entrant is pushed only further down, so back() is still the previous one here.
      ps.back()->next = p.get();
      p->prev = ps.back().get();
    }
    ps.push_back(std::move(p));
    return ps.back().get();
  }
  player* head() { return ps.empty() ? nullptr : ps.front().get(); }
  Rival* R(int i) { return ps[i]->CurRival; }
};

// Points are i % 3, so entrants 1 to 5 have 0, 1, 2, 0, 1; the tests derive the expected moves
// from these.
Roster Five() {
  Roster r;
  const char* names[] = {"甲", "乙", "丙", "丁", "戊"};
  for (int i = 0; i < 5; ++i) r.Add(i + 1, names[i], static_cast<float>(i % 3));
  return r;
}

QTableView* Grid(QWidget* d) { return Find<QTableView>(d, 1040); }
QTreeWidget* List(QWidget* d) { return Find<QTreeWidget>(d, 1113); }
// Columns: 0 board, 1 and 2 the first side's entrant and points, 3 the result, 4 and 5 the second
// side's points and entrant. Rows count from 0, so row 2 is board 3.
std::string Cell(QWidget* d, int row, int col) {
  return Grid(d)->model()->index(row, col).data().toString().toStdString();
}
// The end of a cell edit, as the grid's editor ends it.
void TypeCell(QWidget* d, int row, int col, const std::string& text) {
  Grid(d)->model()->setData(Grid(d)->model()->index(row, col), QString::fromStdString(text), Qt::EditRole);
}
// A double click on the list's entrant shown at `shown`, with the grid's
// focus at (row, col).
void DoubleClick(CArtificalBpDLG* d, int shown, int row, int col) {
  // The focus must be set first: the double click places the entrant in the grid's current cell
  // and then moves the focus on.
  Grid(d)->setCurrentIndex(Grid(d)->model()->index(row, col));
  d->OnListDoubleClick(shown);
}
// Column 1 holds the entrant's place, such as "1台(先)", or "双击分配" while he has none.
std::string ListPlace(QWidget* d, int shown) { return List(d)->topLevelItem(shown)->text(1).toStdString(); }

// Runs the pairing dialog on entrants held in memory, without a competition file. Tests either go
// through Run, which includes the write-back on OK, or build the dialog themselves to look at the
// grid and list alone.
class Pairing : public ::testing::Test {
 protected:
  void SetUp() override {
    dt::App();
    pf::test::Ui()->Clear();
    // The paste settings are kept in a file; a leftover from an earlier test would replace the
    // defaults that the pasted texts here are laid out for.
    std::remove(PasteSettings::File().c_str());
  }
  // Some readers capture locals of their test by reference and must not outlive it.
  void TearDown() override { ui::SetClipboardReader(nullptr); }
  // The drive is registered before the call, since ShowArtificalBp returns only when the dialog
  // has closed: 1 after an accepted OK, 0 after a cancel.
  int Run(fGroup* g, player* head, std::function<void(CArtificalBpDLG*)> drive) {
    dt::WhenOpen<CArtificalBpDLG>(std::move(drive));
    return DataViwe().ShowArtificalBp(g, head);
  }
  fGroup group;
};

// Five entrants need three boards, and the second side of the last one stays empty.
TEST_F(Pairing, OddRosterTypedThroughTheEditorAndWritten) {
  Roster r = Five();
  group.victory = 2;
  const int rc = Run(&group, r.head(), [](CArtificalBpDLG* d) {
    ASSERT_EQ(Grid(d)->model()->rowCount(), 3);
    EXPECT_EQ(Cell(d, 0, 1), "输入编号");
    // Through the pick-list editor of the first cell.
    QTableView* g = Grid(d);
    const QModelIndex first = g->model()->index(0, 1);
    g->setCurrentIndex(first);
    g->edit(first);
    auto* box = g->findChild<QComboBox*>("pickList");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 5);
    EXPECT_EQ(box->itemText(2).toStdString(), "3.丙");
    box->setCurrentIndex(3);
    // Index 3 is "4.丁", but the typed "1" wins: the commit takes the editor's text, not the picked
    // row.
    box->setCurrentText("1");  // typed over the pick
    // Raises the delegate's signal by name, which makes the view store the editor's text in the
    // model as at the end of a real edit.
    QMetaObject::invokeMethod(g->itemDelegate(), "commitData", Q_ARG(QWidget*, box));
    EXPECT_EQ(Cell(d, 0, 1), "1.甲");
    EXPECT_EQ(ListPlace(d, 0), "1台(先)");
    TypeCell(d, 0, 5, "2");
    TypeCell(d, 1, 1, "3.丙");
    TypeCell(d, 1, 5, "4");
    TypeCell(d, 2, 1, "5");
    // Index 4 in Five(), so 4 % 3 = 1.
    EXPECT_EQ(Cell(d, 2, 2), "1");   // points of 5.戊
    EXPECT_EQ(Cell(d, 2, 4), "");
    EXPECT_EQ(ListPlace(d, 3), "2台(后)");
    Click(d, IDOK);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  struct Want {
    int seat, order, rival, move;
  };
  // Points 0,1,2,0,1: 1 meets 2 (more: up), 3 meets 4 (less: down), 5 alone.
  const Want want[5] = {{1, 0, 0, 1}, {1, 1, 0, 2}, {2, 0, 0, 2}, {2, 1, 0, 1}, {3, 0, 1, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.R(i)->Seat, want[i].seat);
    EXPECT_EQ(r.R(i)->order, want[i].order);
    // Paired entrants get 0; entrant 5, alone on board 3, gets 1, together with a move of 0.
    EXPECT_EQ(r.R(i)->rival, want[i].rival);
    EXPECT_EQ(r.R(i)->move, want[i].move);
    EXPECT_EQ(r.R(i)->result, 0);
  }
}

// A text that matches nobody empties the cell instead of keeping the old entrant. "3.丁" fails
// although number 3 exists, because the name belongs to 4; a name without a number is not looked
// up.
TEST_F(Pairing, TypedTextMatchesByNumberOrByNumberAndName) {
  struct Case {
    const char* text;
    const char* shown;  // the cell afterwards
  } cases[] = {{"3", "3.丙"}, {"3.丙", "3.丙"}, {"3.丁", "输入编号"}, {"丙", "输入编号"}, {"9", "输入编号"}, {"", "输入编号"}};
  Roster r = Five();
  CArtificalBpDLG d(&group, r.head());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Puts entrant 1 in the cell before each case, so the typed text always has someone to
    // displace, even when it is refused itself.
    TypeCell(&d, 0, 1, "1");
    TypeCell(&d, 0, 1, c.text);
    EXPECT_EQ(Cell(&d, 0, 1), c.shown);
    // Whatever held the cell before is free again.
    EXPECT_EQ(ListPlace(&d, 0), "双击分配");
  }
  // A released entrant still in another cell takes that place back.
  TypeCell(&d, 2, 5, "2");
  TypeCell(&d, 0, 1, "2");
  TypeCell(&d, 0, 1, "4");
  // Entrant 2 was in row 2 and then also in row 0. When 4 displaces him from row 0, his place
  // falls back to the cell he still holds, the second side of board 3.
  EXPECT_EQ(ListPlace(&d, 1), "3台(后)");
}

// Each refusal gives one message, leaves the dialog open and writes nothing. A repeated entrant is
// reported ahead of an unplaced one: with 1 on both sides of board 1, entrants 2 and 3 are
// unplaced too, yet the message is about 1. With 1 placed once, both 2 and 3 are missing and the
// message names 3.
TEST_F(Pairing, OkRefusesIncompleteOrConflictingPlacements) {
  struct Case {
    const char* what;
    std::function<void(CArtificalBpDLG*)> place;
    const char* message;
  } cases[] = {
      {"nothing", [](CArtificalBpDLG*) {}, "没有作任何分配"},
      {"unplaced", [](CArtificalBpDLG* d) { TypeCell(d, 0, 1, "1"); }, "(3.丙)未分配"},
      {"twice in a row", [](CArtificalBpDLG* d) { TypeCell(d, 0, 1, "1"); TypeCell(d, 0, 5, "1"); }, "(1.甲)重复安排"},
      {"in two rows",
       [](CArtificalBpDLG* d) {
         TypeCell(d, 0, 5, "2");
         TypeCell(d, 1, 1, "2");
       },
       "(2.乙)重复安排"},
      {"double click onto an occupied cell",
       [](CArtificalBpDLG* d) {
         TypeCell(d, 0, 1, "1");
         TypeCell(d, 0, 5, "3");
         DoubleClick(d, 1, 1, 1);  // 2 on board 2
         DoubleClick(d, 2, 0, 5);  // 3 again onto board 1's second side: still one cell
         // Entrant 1 now stands in both rows, and that repetition is what gets reported, not the
         // clash with 2 over the cell.
         DoubleClick(d, 0, 1, 1);  // 1 onto 2's cell: 2 keeps board 2 first side
       },
       "(1.甲)重复安排"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Roster r;
    r.Add(1, "甲");
    r.Add(2, "乙");
    r.Add(3, "丙");
    pf::test::Ui()->Clear();
    std::vector<std::string> said;
    Run(&group, r.head(), [&](CArtificalBpDLG* d) {
      c.place(d);
      Click(d, IDOK);
      EXPECT_TRUE(d->isVisible());
      // Copied before the reject, so that nothing shown while closing is counted.
      said = dt::Shown();
      d->reject();  // what was placed is dropped on the organiser's OK
    });
    EXPECT_EQ(said, std::vector<std::string>{c.message});
    // 99 is the stale seat set by Roster::Add; the write-back would have replaced it.
    EXPECT_EQ(r.R(0)->Seat, 99);  // nothing written
  }
  // Everyone sits out: no boards at all.
  Roster out;
  // An entrant sitting out takes no board, so the grid has no rows and OK answers as it does when
  // nothing was placed.
  out.Add(1, "甲", 0, RESULT_OUT);
  pf::test::Ui()->Clear();
  Run(&group, out.head(), [](CArtificalBpDLG* d) {
    EXPECT_EQ(Grid(d)->model()->rowCount(), 0);
    Click(d, IDOK);
    d->reject();
  });
  EXPECT_EQ(dt::Shown(), std::vector<std::string>{"没有作任何分配"});
}

// Unlike typing, a double click does not free the entrant who held the cell. Each of the two is
// placed once, so neither is repeated or missing, and only the check for a shared cell can catch
// it.
TEST_F(Pairing, OverlapIsReportedForTheLowerEntrant) {
  Roster r;
  r.Add(1, "甲");
  r.Add(2, "乙");
  std::vector<std::string> said;
  Run(&group, r.head(), [&said](CArtificalBpDLG* d) {
    TypeCell(d, 0, 1, "1");
    DoubleClick(d, 1, 0, 1);  // 2 onto 1's cell: both think they sit there
    EXPECT_EQ(ListPlace(d, 0), "1台(先)");
    EXPECT_EQ(ListPlace(d, 1), "1台(先)");
    Click(d, IDOK);
    said = dt::Shown();
    d->reject();
  });
  EXPECT_EQ(said, std::vector<std::string>{"2.乙)重叠安排"});
}

TEST_F(Pairing, DoubleClicksWalkTheBoardsAndCancelWritesNothing) {
  Roster r = Five();
  const int rc = Run(&group, r.head(), [](CArtificalBpDLG* d) {
    QTableView* g = Grid(d);
    g->setCurrentIndex(g->model()->index(0, 1));
    // The focus after each click: across to the second side, then down to the next board's first
    // side, and from the last cell back to the first.
    const std::pair<int, int> walk[] = {{0, 5}, {1, 1}, {1, 5}, {2, 1}, {2, 5}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
      // Three boards have six cells for five entrants, so the sixth click takes entrant 1 again
      // and puts him in the last cell.
      d->OnListDoubleClick(i % 5);
      EXPECT_EQ(g->currentIndex().row(), walk[i].first) << i;
      EXPECT_EQ(g->currentIndex().column(), walk[i].second) << i;
    }
    EXPECT_EQ(Cell(d, 2, 5), "1.甲");
    d->reject();
  });
  EXPECT_EQ(rc, 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.R(i)->Seat, 99);
}

// Individual groups name the sides by bXhIco, with first and second hand for the value 7; ToopType
// 2 has tables with compass sides, ToopType 1 home and away. With BpType 5 a ToopType 1 group gets
// the grid captions of an individual one, while the list still shows the place as "1场(主)".
TEST_F(Pairing, CaptionsFollowTheGroupKind) {
  struct Case {
    short toop, bp;
    unsigned char ico;
    const char *board, *first, *second, *place;
  } cases[] = {
      {0, 0, 0, "台号", "黑方", "白方", "1台(先)"},  {0, 0, 1, "台号", "红方", "黑方", "1台(先)"},
      {0, 0, 2, "台号", "白方", "黑方", "1台(先)"},  {0, 0, 7, "台号", "先手", "后手", "1台(先)"},
      {2, 0, 0, "桌号", "南北", "东西", "1桌(南北)"}, {1, 0, 0, "场号", "主场", "客场", "1场(主)"},
      {1, 5, 1, "台号", "红方", "黑方", "1场(主)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    fGroup g;
    g.ToopType = c.toop;
    g.BpType = c.bp;
    g.bXhIco = c.ico;
    Roster r = Five();
    CArtificalBpDLG d(&g, r.head());
    auto* m = Grid(&d)->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString().toStdString(), c.board);
    // A side's caption has two lines: the side's name, then what the column holds.
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString().toStdString(), std::string(c.first) + "\n编号.名称");
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString().toStdString(), std::string(c.second) + "\n积分");
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString().toStdString(), "成绩");
    TypeCell(&d, 0, 1, "1");
    EXPECT_EQ(ListPlace(&d, 0), c.place);
  }
}

// A first sort on a column is ascending and a second one on the same column turns it round. By
// place the order is 1 (board 1 first), 3 (board 1 second), 2 (board 2); by points it is 2 with 0,
// 3 with 1, 1 with 2.
TEST_F(Pairing, ListSortsByNumberPlaceAndPoints) {
  Roster r;
  r.Add(3, "丙", 1);
  r.Add(1, "甲", 2);
  r.Add(2, "乙", 0);
  CArtificalBpDLG d(&group, r.head());
  TypeCell(&d, 0, 5, "3");
  TypeCell(&d, 1, 1, "2");
  TypeCell(&d, 0, 1, "1");
  auto order = [&] {
    std::string s;
    // Takes the first character as the number, which works only for numbers of one digit.
    for (int i = 0; i < 3; ++i) s += List(&d)->topLevelItem(i)->text(0).left(1).toStdString();
    return s;
  };
  d.SortList(0);
  EXPECT_EQ(order(), "123");
  d.SortList(0);
  EXPECT_EQ(order(), "321");
  d.SortList(1);
  EXPECT_EQ(order(), "132");
  d.SortList(2);
  EXPECT_EQ(order(), "231");
  EXPECT_EQ(List(&d)->header()->sortIndicatorSection(), 2);
}

// ---- paste

TEST_F(Pairing, PasteSettingsAreCheckedAndWrittenInKeyOrder) {
  // The columns of the left entrant, the result and the right entrant must all differ. The focus
  // goes to the first field of the clashing pair: 1, 9, 9 clashes between result and right, so the
  // result field 1339 gets it. The accepted case has to stay last, because the refused ones check
  // that no settings file exists.
  struct Case {
    const char *l, *re, *r;
    int focus;  // 0: accepted
  } cases[] = {{"5", "5", "9", 1338}, {"1", "5", "1", 1338}, {"1", "9", "9", 1339}, {"1", "5", "9", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    pf::test::Ui()->Clear();
    CPasetSet d;
    d.show();
    dt::SetText(&d, 1338, c.l);
    dt::SetText(&d, 1339, c.re);
    dt::SetText(&d, 1340, c.r);
    Click(&d, IDOK);
    if (c.focus) {
      EXPECT_EQ(dt::Shown(), std::vector<std::string>{"对应列不允许同列"});
      EXPECT_EQ(d.focusWidget(), Find<QWidget>(&d, c.focus));
      EXPECT_FALSE(pf::FileExists(PasteSettings::File()));
    } else {
      EXPECT_EQ(d.result(), QDialog::Accepted);
    }
  }
  std::string text;
  ASSERT_TRUE(pf::ReadWholeFile(PasteSettings::File(), text));
  size_t at = text.find("[main]");
  ASSERT_NE(at, std::string::npos) << text;
  for (const char* kv : {"iDatType=0", "FgChar=|", "Lrow=1", "ReRow=5", "Rrow=9", "Res1=2:0", "Res2=0:2",
                         "Res3=1:1", "Res4=-:2", "Res5=2:-", "Res6=-:-"}) {
    // Each search starts where the previous key was found, so a key written too early is not found
    // and the test fails.
    const size_t next = text.find(kv, at);
    ASSERT_NE(next, std::string::npos) << kv << " in order in\n" << text;
    at = next;
  }
}

TEST_F(Pairing, PastedTextIsReadLineByLine) {
  // By default the cells are split at tabs and the columns, counted from 1, are 1 for the left
  // entrant, 5 for the result and 9 for the right one.
  PasteSettings xls;
  PasteSettings txt;
  // With type 1 the cells are split at the separator character, "|" by default, instead of tabs.
  txt.iDatType = 1;
  PasteSettings noLeft;
  // Column 0 means that the table has no such column; the left number then stays 0.
  noLeft.Lrow = 0;
  struct Case {
    const char* what;
    const PasteSettings* s;
    std::string text;
    // Left number, right number and result text expected for each line. A cell without a number
    // gives 0 and a missing cell an empty text, but the line still counts, so a header line uses
    // up a board. In "张三,  (12)" the number is read after the marker, and in "(7)x" what follows
    // it is ignored. Result texts keep their spaces, as in " 1:1".
    std::vector<std::tuple<int, int, std::string>> lines;
  } cases[] = {
      {"tab and CR LF", &xls, "1\ta\tb\tc\t2:0\td\te\tf\t2\r\n3\t\t\t\t0:2\t\t\t\t4\r\n",
       {{1, 2, "2:0"}, {3, 4, "0:2"}}},
      {"line feeds alone end the cell", &txt, "1|||| 1:1||||12\n3||||-:2||||4\n", {{1, 12, " 1:1"}, {3, 4, "-:2"}}},
      {"a last line without a line feed", &xls, "1\t\t\t\t2:0\t\t\t\t2\r\n3\t\t\t\tx\t\t\t\t4", {{1, 2, "2:0"}, {3, 4, "x"}}},
      {"a header line", &xls, "先手\t\t\t\t成绩\t\t\t\t后手\r\n1\t\t\t\t2:0\t\t\t\t2\r\n",
       {{0, 0, "成绩"}, {1, 2, "2:0"}}},
      {"numbers after the name marker", &txt, "张三,  (12)||||2:0||||李四,  (7)x\n", {{12, 7, "2:0"}}},
      {"no first-side column", &noLeft, "1\t\t\t\t2:0\t\t\t\t2\r\n", {{0, 2, "2:0"}}},
      {"only as many lines as boards", &xls, "1\n2\n3\n4\n", {{1, 0, ""}, {2, 0, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The 2 is the number of boards, which caps the lines taken: four pasted lines give two
    // entries.
    const std::vector<PastedLine> got = ParsePastedTable(c.text, *c.s, 2);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, std::get<0>(c.lines[i])) << i;
      EXPECT_EQ(got[i].right, std::get<1>(c.lines[i])) << i;
      EXPECT_EQ(got[i].result, std::get<2>(c.lines[i])) << i;
    }
  }
  struct Res {
    // The cell must equal one of the configured texts exactly: "2:0 " with a trailing space
    // matches none and gives "vs" with 0 for both sides. The numbers are the result codes of the
    // first and second entrant, so "-:2" gives 6 for the forfeiter and 1 for the winner.
    const char* cell;
    const char* shown;
    int first, second;
  } results[] = {{"2:0", "胜", 1, 2},   {"0:2", "负", 2, 1},   {"1:1", "平", 3, 3}, {"-:2", "-:+", 6, 1},
                 {"2:-", "+:-", 1, 6}, {"-:-", "-:-", 6, 6}, {"2:0 ", "vs", 0, 0}, {"", "vs", 0, 0}};
  for (const Res& r : results) {
    const PastedResult got = MatchPastedResult(r.cell, xls);
    EXPECT_EQ(PastedResultText(got), r.shown) << r.cell;
    EXPECT_EQ(got.first, r.first) << r.cell;
    EXPECT_EQ(got.second, r.second) << r.cell;
  }
}

// Pasting looks entrants up by number alone, so 2 finds 乙二; typing "2.乙" by number and name then
// reaches the other one. Board 3 was pasted as a draw for 6 without an opponent, and placing 乙
// there by hand drops that draw, so both end with result 0.
TEST_F(Pairing, PasteFillsTheBoardsAndOkWritesTheResults) {
  Roster r;
  r.Add(1, "甲", 1);
  r.Add(2, "乙", 1);
  r.Add(3, "丙", 0);
  r.Add(4, "丁", 2);
  r.Add(2, "乙二", 0);  // the same number again: the lower one counts
  r.Add(6, "己", 0);
  group.victory = 3;
  group.deuce = 1;
  group.fail = 0.5f;
  std::string clip = "1\t\t\t\t2:0\t\t\t\t2\r\n3\t\t\t\t-:2\t\t\t\t4\r\n6\t\t\t\t1:1";  // no final line feed
  ui::SetClipboardReader([&] { return clip; });
  const int rc = Run(&group, r.head(), [](CArtificalBpDLG* d) {
    // Registered from inside the running dialog, because the paste button opens the settings first
    // and waits for them.
    dt::WhenOpen<CPasetSet>([](CPasetSet* s) { Click(s, IDOK); });
    Click(d, 1335);
    EXPECT_EQ(Cell(d, 0, 1), "1.甲");
    EXPECT_EQ(Cell(d, 0, 5), "2.乙二");
    EXPECT_EQ(Cell(d, 0, 3), "胜");
    EXPECT_EQ(Cell(d, 1, 3), "-:+");
    EXPECT_EQ(Cell(d, 2, 1), "6.己");
    EXPECT_EQ(Cell(d, 2, 3), "平");
    EXPECT_EQ(ListPlace(d, 1), "双击分配");
    // 2.乙 sits out by hand on board 3, against 6.
    TypeCell(d, 2, 5, "2.乙");
    EXPECT_EQ(Cell(d, 2, 3), "");
    Click(d, IDOK);
  });
  ASSERT_EQ(rc, 1) << (dt::Shown().empty() ? "" : dt::Shown().front());
  struct Want {
    int seat, order, result;
    float score;
  } want[6] = {{1, 0, 1, 3}, {3, 1, 0, 0}, {2, 0, 6, 0}, {2, 1, 1, 3}, {1, 1, 2, 0.5f}, {3, 0, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.R(i)->Seat, want[i].seat);
    EXPECT_EQ(r.R(i)->order, want[i].order);
    EXPECT_EQ(r.R(i)->result, want[i].result);
    // Scores come from the group's values: 3 for a win and 0.5 for the loss of 乙二. The forfeit of
    // 丙, code 6, scores 0 and not the 0.5 of a played loss.
    EXPECT_FLOAT_EQ(r.R(i)->score, want[i].score);
  }
}

TEST_F(Pairing, PasteEdgesAndTeamResults) {
  // Nothing on the clipboard: nothing changes.
  Roster r;
  r.Add(1, "甲");
  r.Add(2, "乙");
  {
    ui::SetClipboardReader([] { return std::string(); });
    CArtificalBpDLG d(&group, r.head());
    TypeCell(&d, 0, 1, "2");
    dt::WhenOpen<CPasetSet>([](CPasetSet* s) { Click(s, IDOK); });
    Click(&d, 1335);
    // The hand placement made before the paste is still there, so an empty clipboard does not
    // clear the boards.
    EXPECT_EQ(Cell(&d, 0, 1), "2.乙");
  }
  // A team group that is no team match shows the results but writes none.
  fGroup teams;
  teams.ToopType = 1;
  teams.BpType = 0;
  ui::SetClipboardReader([] { return std::string("1\t\t\t\t2:0\t\t\t\t2\r\n"); });
  std::string said;
  Run(&teams, r.head(), [&said](CArtificalBpDLG* d) {
    dt::WhenOpen<CPasetSet>([](CPasetSet* s) { Click(s, IDOK); });
    // Cleared right before the paste, so that the text read after it is the paste's own notice.
    pf::test::Ui()->Clear();
    Click(d, 1335);
    said = pf::test::Ui()->LastText();
    EXPECT_EQ(Cell(d, 0, 3), "胜");
    Click(d, IDOK);
  });
  // ... and says so.
  EXPECT_NE(said.find("第1行: 成绩“2:0”在团体轮次中不会写入"), std::string::npos) << said;
  EXPECT_EQ(r.R(0)->result, 0);
  EXPECT_EQ(r.R(1)->result, 0);
  EXPECT_FLOAT_EQ(r.R(0)->score, 0);
  // The seats are written all the same; only the results are held back.
  EXPECT_EQ(r.R(1)->Seat, 1);
  // A hand placement drops the pasted results of the board it changes: the
  // moved entrant's win is not written against its new opponent.
  Roster four;
  for (int i = 1; i <= 4; ++i) four.Add(i, std::string(1, char('a' + i)));
  ui::SetClipboardReader([] { return std::string("1\t\t\t\t2:0\t\t\t\t2\r\n3\t\t\t\t0:2\t\t\t\t4\r\n"); });
  Run(&group, four.head(), [](CArtificalBpDLG* d) {
    dt::WhenOpen<CPasetSet>([](CPasetSet* s) { Click(s, IDOK); });
    Click(d, 1335);
    // Entrant 4 displaces 2 on board 1 while still standing on board 2, until the next line puts 2
    // there. The boards become 1 - 4 and 3 - 2, so both pasted results have lost their pairing.
    TypeCell(d, 0, 5, "4");
    TypeCell(d, 1, 5, "2");
    EXPECT_EQ(Cell(d, 0, 3), "");
    Click(d, IDOK);
  });
  for (int i = 0; i < 4; ++i) EXPECT_EQ(four.R(i)->result, 0) << i;
  EXPECT_EQ(four.R(3)->Seat, 1);
}

}  // namespace

// ---- end to end on a competition file

namespace {

// Works on a real competition file through the data manager. The clipboard reader is not reset by
// the fixture code here, so the test does it itself.
class PairingFile : public players_test::Competition {};

TEST_F(PairingFile, APastedRoundIsSavedAndReadBack) {
  dt::App();
  std::remove(PasteSettings::File().c_str());
  Build(me::fixture::GroupSpec{.doneBout = -1}, me::fixture::EntrantsSpec{.players = 6});
  Open();
  // The round is opened before the dialog, so that every entrant has a record of round 1 for the
  // placement to be written into.
  ASSERT_EQ(m.AddBoutField(false), 1);
  m.SetStirplayer(m.CurBout + 1, false);
  ASSERT_EQ(m.CurBout, 1);
  fGroup* g = Group();
  ASSERT_NE(g, nullptr);
  ui::SetClipboardReader([] {
    return std::string("台\t先手\t\t\t成绩\t\t\t\t后手\r\n") +  // a header line: board 1 stays empty
           "1\t\t\t\t2:0\t\t\t\t6\r\n2\t\t\t\t1:1\t\t\t\t5\r\n";
  });
  pf::test::Ui()->Clear();
  dt::WhenOpen<CArtificalBpDLG>([](CArtificalBpDLG* d) {
    dt::WhenOpen<CPasetSet>([](CPasetSet* s) { Click(s, IDOK); });
    Click(d, 1335);
    // The header line took board 1 without finding an entrant, and its "成绩" matches no configured
    // result.
    EXPECT_EQ(Cell(d, 0, 3), "vs");
    // 3 and 4 go onto the header's board by hand.
    TypeCell(d, 0, 1, "3");
    TypeCell(d, 0, 5, "4");
    Click(d, IDOK);
  });
  ASSERT_EQ(DataViwe().ShowArtificalBp(g, m.PlayerHead), 1) << (dt::Shown().empty() ? "" : dt::Shown()[0]);
  ui::SetClipboardReader(nullptr);
  ASSERT_EQ(m.SaveAllPlay(0), 1);

  // A second connection and manager read the file, so the values checked are the saved ones and
  // not those still in memory.
  CDateBise again;
  ASSERT_EQ(again.OpenMDB(path), 1);
  CMainDataSever m2;
  m2.SetDateBise(&again);
  struct Want {
    int number, seat, order, result;
    float score;
  } want[] = {{1, 2, 0, 1, 2}, {6, 2, 1, 2, 0}, {2, 3, 0, 3, 1}, {5, 3, 1, 3, 1}, {3, 1, 0, 0, 0}, {4, 1, 1, 0, 0}};
  for (const Want& w : want) {
    SCOPED_TRACE(w.number);
    player* p = m2.FindPlayeNumber(w.number, -1);
    ASSERT_NE(p, nullptr);
    // Round 1, the one just paired. The pasted 1 - 6 and 2 - 5 are on boards 2 and 3 with their
    // results; 3 and 4, placed by hand on board 1, have none.
    Rival* r = p->FindRival(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Seat, w.seat);
    EXPECT_EQ(r->order, w.order);
    EXPECT_EQ(r->result, w.result);
    EXPECT_FLOAT_EQ(r->score, w.score);
  }
}

}  // namespace

// What a placement throws away of the round as it stands (1.甲 beat 2.乙 on
// board 1; 3.丙 - 4.丁 on board 2 without a result): a board keeps its
// result only where its entrants stay together, on their sides, and a paste
// gives each the result he has; a team round keeps none, members' boards
// included. A pasted forfeit makes the winner's game unplayed, as the
// board's forfeit does.
TEST_F(Pairing, APlacementNamesTheEnteredBoardsItDiscards) {
  struct Case {
    const char* what;
    short toop;
    bool memberOnly;  // board 1's result held by a member only
    std::vector<PastedLine> lines;
    // Empty when nothing entered is lost: board 2 has no result at the start, so pasting "1:1"
    // there discards nothing, while turning 1's win into "0:2" does.
    std::vector<std::string> discarded;
  } cases[] = {
      {"the same boards and results pasted", 0, false, {{1, 2, "2:0"}, {3, 4, ""}}, {}},
      {"the same boards, board 2 given a result", 0, false, {{1, 2, "2:0"}, {3, 4, "1:1"}}, {}},
      {"board 1's result turned round", 0, false, {{1, 2, "0:2"}, {3, 4, ""}}, {"第1台 1.甲 - 2.乙"}},
      {"board 1 without its result", 0, false, {{1, 2, ""}, {3, 4, ""}}, {"第1台 1.甲 - 2.乙"}},
      {"sides exchanged", 0, false, {{2, 1, "0:2"}, {3, 4, ""}}, {"第1台 1.甲 - 2.乙"}},
      {"new opponents", 0, false, {{1, 3, "2:0"}, {2, 4, "0:2"}}, {"第1台 1.甲 - 2.乙"}},
      {"a team round", 1, false, {{1, 2, "2:0"}, {3, 4, ""}}, {"第1场 1.甲 - 2.乙"}},
      {"a team round, a member's board entered", 1, true, {{1, 2, ""}, {3, 4, ""}}, {"第1场 1.甲 - 2.乙"}},
      {"a pair team round", 2, false, {{1, 2, ""}, {3, 4, ""}}, {"第1桌 1.甲 - 2.乙"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Roster r;
    const char* names[] = {"甲", "乙", "丙", "丁"};
    for (int i = 0; i < 4; ++i) r.Add(i + 1, names[i]);
    for (int i = 0; i < 4; ++i) {
      // Indexes 0 and 1 go to board 1, 2 and 3 to board 2; the even index takes the first side.
      r.R(i)->Seat = i / 2 + 1;
      r.R(i)->order = static_cast<short>(i % 2);
    }
    player member;
    auto* mr = new Rival;
    mr->Bout = 1;
    member.AppendRival(mr);
    member.CurRival = mr;
    if (c.memberOnly) {
      mr->result = RESULT_WIN;
      // The win is then in the member's record alone, so it is found only if the members' boards
      // are looked at as well.
      r.ps[0]->AppendMember(&member);
    } else {
      r.R(0)->result = RESULT_WIN;
      r.R(1)->result = RESULT_LOSS;
    }
    fGroup g;
    g.ToopType = c.toop;
    CArtificalBpPlan plan(&g, r.head());
    plan.ApplyPaste(c.lines, PasteSettings());
    // The placement must pass the check first; the list of discarded boards is compared only for
    // one that OK would accept.
    ASSERT_EQ(plan.Check(), "");
    EXPECT_EQ(plan.Discarded(), c.discarded);
    // The member is declared after the roster and destroyed before it, so it is taken out while
    // both still exist.
    r.ps[0]->ClearMembers();
  }

  Roster r;
  r.Add(1, "甲");
  r.Add(2, "乙");
  CArtificalBpPlan plan(&group, r.head());
  plan.ApplyPaste({{1, 2, "2:-"}}, PasteSettings());
  plan.Write();
  EXPECT_EQ(r.R(0)->result, RESULT_WIN);
  // The winner's rival becomes 2 to mark the game as unplayed, while the forfeiter's stays 0.
  EXPECT_EQ(r.R(0)->rival, 2);
  EXPECT_EQ(r.R(1)->result, RESULT_FORFEITED);
  EXPECT_EQ(r.R(1)->rival, 0);
}
