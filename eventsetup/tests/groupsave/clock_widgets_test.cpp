// The clock-period editors and the group's clock tab, driven offscreen by
// object name, checked in the periods and boards they change.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest/QTest>

#include "eventsetup/ChessClock.h"
#include "groupsave_support.h"

namespace {

// Operates the clock-period editors and the group's clock tab as a user would and checks the
// periods and boards behind them. A page edits one period, CChssClockTimeSet shows one player's
// periods as a stack of pages, and the tab adds a grid of boards. The widgets work on lists that
// the test owns, so edits appear there without a save. After a test changes such a list directly,
// it has to call Refill before the pages follow.
template <class T>
T* Find(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Owns the periods still in the list when the test ends. It is declared before the widget using
// it, so the widget is destroyed first.
struct Periods {
  CListEx<Chessclock_sd_Basics*> list;
  ~Periods() {
    for (Chessclock_sd_Basics* c : list) delete c;
  }
  // An id of 0 makes a new period and any other id a stored one, which decides what removing it
  // does.
  Chessclock_sd_Basics* Add(int order, int id = 0) {
    auto* c = new Chessclock_sd_Basics;
    c->order = static_cast<BYTE>(order);
    c->id = id;
    list.AddTail(c);
    return c;
  }
};

TEST(ClockPeriod, NewPeriodAndTheRulesValues) {
  Chessclock_sd_Basics period;
  CPagChessClock page(&period);
  EXPECT_EQ(Find<QTimeEdit>(&page, "1371")->time(), QTime(1, 0, 0));
  EXPECT_EQ(Find<QSpinBox>(&page, "1017")->value(), 0);
  auto* rule = Find<QComboBox>(&page, "1373");
  EXPECT_EQ(rule->currentText().toStdString(), "包干制");
  auto* sec = Find<QSpinBox>(&page, "1018");
  auto* count = Find<QSpinBox>(&page, "1019");
  // The page is never shown, so isVisible would be false for each field; isHidden tells whether
  // the rule has hidden this one.
  EXPECT_TRUE(sec->isHidden());
  EXPECT_TRUE(count->isHidden());

  const struct {
    int rule;
    bool first, second;
    const char* firstLabel;
  } layouts[] = {{1, true, false, "加秒:"}, {2, true, false, "延时:"}, {3, true, true, "读秒:"}, {4, true, true, "读秒:"}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.rule);
    rule->setCurrentIndex(l.rule);
    EXPECT_EQ(period.type, l.rule);
    EXPECT_EQ(!sec->isHidden(), l.first);
    EXPECT_EQ(!count->isHidden(), l.second);
    EXPECT_EQ(Find<QLabel>(&page, "1374")->text().toStdString(), l.firstLabel);
  }
  rule->setCurrentText("读秒次数");
  EXPECT_EQ(sec->value(), 30);
  EXPECT_EQ(count->value(), 1);
  EXPECT_EQ(Find<QLabel>(&page, "1375")->text().toStdString(), "超时次数:");

  // Every change reaches the period at once.
  Find<QTimeEdit>(&page, "1371")->setTime(QTime(0, 45, 30));
  sec->stepBy(5);
  count->stepBy(2);
  Find<QSpinBox>(&page, "1017")->stepBy(40);
  // The time is kept in seconds: 45 minutes and 30 seconds make 2730. The other values follow from
  // the defaults, 30 + 5 = 35 and 1 + 2 = 3.
  EXPECT_EQ(period.time_left, 45 * 60 + 30);
  EXPECT_EQ(period.sec, 35);
  EXPECT_EQ(period.count, 3);
  EXPECT_EQ(period.steps, 40);
  // 35 + 5000 is far past the field's upper limit, so the value stops at 1024.
  sec->stepBy(5000);
  EXPECT_EQ(period.sec, 1024);
}

// Inside the per-table dialog, Escape on a period does not close it and
// Enter moves to the next field.
TEST(ClockPeriod, EnterMovesOnEscapeStays) {
  Echessboard_data board;
  board.Clocks.AddTail(new Chessclock_sd_Basics);
  CSetChessColockDlg dlg(&board, "");
  // The dialog has to be shown, as a hidden widget takes no focus and the last check depends on
  // where the focus goes.
  dlg.show();
  auto* rollup = Find<es::RollupArea>(&dlg, "1370");
  ASSERT_EQ(rollup->PageCount(), 1);
  QWidget* page = rollup->Page(0);
  auto* steps = Find<QSpinBox>(page, "1017");
  steps->setFocus();
  QTest::keyClick(steps, Qt::Key_Escape);
  EXPECT_TRUE(dlg.isVisible());
  QTest::keyClick(steps, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_NE(QApplication::focusWidget(), steps);
}

TEST(ClockPeriods, EachPlayerSeesHisOwnAndAddsToThem) {
  Periods p;
  p.Add(0);
  p.Add(1);
  p.Add(0);
  // Marked as removed, so it gets no page although it is still in the list. Player 0 is left with
  // the first and third entries, player 1 with the second.
  p.Add(0)->bDel = 1;
  CChssClockTimeSet set;
  set.SetList(&p.list);
  set.Refill();
  EXPECT_EQ(set.Rollup()->PageCount(), 2);
  // The number counts the player's own periods: the third entry of the list is his second.
  EXPECT_EQ(set.Rollup()->Title(1).toStdString(), "第2时段规则");
  EXPECT_TRUE(set.Rollup()->IsExpanded(1));
  Find<QRadioButton>(&set, "1091")->click();
  EXPECT_EQ(set.Rollup()->PageCount(), 1);
  Find<QPushButton>(&set, "1378")->click();
  EXPECT_EQ(set.Rollup()->PageCount(), 2);
  // A new period belongs to the player chosen at that moment and goes to the end of the shared
  // list, with one hour as its time.
  EXPECT_EQ(p.list.back()->order, 1);
  EXPECT_EQ(p.list.back()->time_left, 3600);
  EXPECT_FALSE(set.Rollup()->IsExpanded(0));
  EXPECT_TRUE(set.Rollup()->IsExpanded(1));
  Find<QRadioButton>(&set, "1090")->click();
  EXPECT_EQ(set.Rollup()->PageCount(), 2);
}

TEST(ClockPeriods, RemovingKeepsOnePageAndMarksStoredPeriods) {
  Periods p;
  Chessclock_sd_Basics* stored = p.Add(0, 17);
  CChssClockTimeSet set;
  set.SetList(&p.list);
  set.Refill();
  auto* remove = Find<QPushButton>(&set, "1369");
  // The last page cannot be removed, so the stored period is not even marked.
  remove->click();
  EXPECT_EQ(set.Rollup()->PageCount(), 1);
  EXPECT_EQ(p.list.size(), 1u);
  EXPECT_EQ(stored->bDel, 0);

  // A new one goes from the list; then the stored one keeps its mark.
  Find<QPushButton>(&set, "1378")->click();
  // This period was never stored, so it leaves the list at once and there is nothing to remember
  // for the file.
  remove->click();
  EXPECT_EQ(set.Rollup()->PageCount(), 1);
  ASSERT_EQ(p.list.size(), 1u);
  p.Add(0, 18);
  set.Refill();
  ASSERT_EQ(set.Rollup()->PageCount(), 2);
  // A stored period is only marked and stays in the list, so that a later save can still find its
  // rows and delete them. Refill then has to skip it.
  remove->click();
  EXPECT_EQ(set.Rollup()->PageCount(), 1);
  ASSERT_EQ(p.list.size(), 2u);
  EXPECT_EQ(p.list.back()->bDel, 1);
  set.Refill();
  EXPECT_EQ(set.Rollup()->PageCount(), 1);
}

TEST(ClockDialog, TableText) {
  // A second seat of 0 or below means the board serves one table, and the text is that number
  // alone.
  const struct {
    short seat, seat1;
    const char* want;
  } cases[] = {{5, 6, "5-6"}, {5, 0, "5"}, {5, -1, "5"}};
  for (const auto& c : cases) {
    Echessboard_data b;
    b.seat_num = c.seat;
    b.seat_num1 = c.seat1;
    EXPECT_EQ(CSetChessColockDlg::TableText(b), c.want);
  }
}

TEST(ClockTab, GridEditsTablesAndAMissingLibraryChangesNothing) {
  // An empty directory in place of the program's own, so the plug-in cannot be found whatever is
  // installed on the machine.
  const std::string prog = pf::test::MakeTempDir("prog");
  ::setenv("TAVRIX_PROGRAM_DIR", prog.c_str(), 1);
  ClockPreset preset;
  for (const char* dev : {"A", "B"}) {
    auto* b = new Echessboard_data;
    b->device_id = dev;
    b->seat_num = 4;
    preset.Boards.AddTail(b);
  }
  preset.Clocks.AddTail(new Chessclock_sd_Basics);
  CChssClockGroup tab;
  tab.SetClockPreset(&preset);
  tab.Setup();
  EXPECT_EQ(tab.TimeSet()->Rollup()->PageCount(), 1);
  QAbstractItemModel* grid = Find<QTableView>(&tab, "1040")->model();
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->headerData(0, Qt::Horizontal).toString().toStdString(), "设备号");
  EXPECT_EQ(grid->data(grid->index(1, 0)).toString().toStdString(), "B");
  // The table number can be edited and goes straight to the board in the preset, while the device
  // id in column 0 refuses changes.
  EXPECT_TRUE(grid->setData(grid->index(1, 1), "12"));
  EXPECT_FALSE(grid->setData(grid->index(1, 0), "Z"));
  EXPECT_EQ(preset.Boards.back()->seat_num, 12);
  EXPECT_EQ(preset.Boards.back()->device_id, "B");

  pf::test::Ui()->Clear();
  Find<QPushButton>(&tab, "1380")->click();
  // The message is the path that failed to load, and the boards must be the same as before the
  // click.
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::JoinPath(prog, "libBoardLink.so"));
  EXPECT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(preset.Boards.size(), 2u);
  ::unsetenv("TAVRIX_PROGRAM_DIR");
}

}  // namespace
