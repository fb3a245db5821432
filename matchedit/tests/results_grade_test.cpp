// The grade page: bands by set, their ranges, the band editor and the apply.
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>

#include "../dialogs/GradePage.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "players_test_util.h"

namespace {

using dt::Click;
using dt::Find;

// Drives the grade dialog over a competition file with two entrants. Bands go into the Grade table
// by SQL, are loaded into the list at m.GradeHead, and the dialog edits that list and the file
// together. Show gives 2 when OK applied a change and 1 when nothing was applied, whether by
// Cancel or by OK with nothing altered.
class TestSetGradePage : public players_test::Competition {
 protected:
  void SetUp() override {
    dt::App();
    Build(me::fixture::GroupSpec{}, me::fixture::EntrantsSpec{.players = 2});
    Open();
    // Band inserts into Grade, so this load has to run before a test adds its first row.
    m.LoadGrade(&m.GradeHead, &m.GradeTail, Group()->id);  // makes the table
  }
  void TearDown() override { m.DeleGrade(&m.GradeHead, &m.GradeTail); }
  // Writes the row behind the list's back, so a test calls Reload before Show can see it. A row
  // stores just the end of its range, in compositor; the start is worked out from the band before
  // it. A failed ASSERT here leaves this helper, not the calling test.
  void Band(const std::string& title, int ordinal, float bound, int increment = 0, const std::string& set = "") {
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO Grade([Group],title,ifbjb,Ordinal,compositor,increment) VALUES (?,?,?,?,?,?)",
                              {Group()->id, title, set, ordinal, bound, increment}));
  }
  void Reload() { m.LoadGrade(&m.GradeHead, &m.GradeTail, Group()->id); }
  // The driver is registered first because ShowGrade does not return until the dialog closes, so
  // each driver has to end with OK or Cancel. With sets null there is a single unnamed set;
  // otherwise each name gets a tab.
  int Show(std::function<void(QDialog*)> drive, std::vector<std::string>* sets = nullptr) {
    dt::WhenOpen<QDialog>(drive);
    return DataViwe().ShowGrade(&m.GradeHead, &m.GradeTail, &db, Group(), m.RatingHead, 1, sets,
                                &m.pSysParameter->RatingMins);
  }
  // Reads the view's model, so it gives the texts as displayed and just for the set whose tab is
  // current. No rows give an empty vector.
  static std::vector<std::string> Column(QDialog* d, int col) {
    std::vector<std::string> out;
    auto* model = Find<QTableView>(d, 1113)->model();
    for (int r = 0; r < model->rowCount(); ++r) out.push_back(model->index(r, col).data().toString().toStdString());
    return out;
  }
  static void Select(QDialog* d, int row) {
    auto* view = Find<QTableView>(d, 1113);
    view->setCurrentIndex(view->model()->index(row, 0));
  }
  // Opens the band editor with `button`, lets `edit` fill it, and ends it with OK.
  static void Edit(QDialog* d, int button, std::function<void(QDialog*)> edit) {
    // Registered before the click, since the click is what opens the editor. If the edit callback
    // has already closed it, the second OK is skipped.
    dt::WhenOpen<CGradeEditDLg>([edit](CGradeEditDLg* e) {
      edit(e);
      if (e->isVisible()) Click(e, IDOK);
    });
    Click(d, button);
  }
  // Walks the list in memory rather than the table, so tests can check the list and the file
  // separately.
  std::vector<std::string> Titles() {
    std::vector<std::string> out;
    for (stuctGrade* g = m.GradeHead; g; g = g->next) out.push_back(g->title);
    return out;
  }
};

TEST_F(TestSetGradePage, DeletingAMiddleBand) {
  Band("一级", 0, 3);
  Band("二级", 1, 6);
  Band("三级", 2, 10);
  Reload();
  std::vector<std::string> ranges;
  ASSERT_EQ(Show([&](QDialog* d) {
              // The first range starts at 1 and each later one at the previous bound plus one:
              // bounds 3, 6 and 10 give 1, 4 and 7 as starts.
              EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"1~3", "4~6", "7~10"}));
              Select(d, 1);
              Click(d, 1167);
              // Read before OK: with the band ending at 6 gone, the last one starts after 3 and
              // takes over its values, 4~10.
              ranges = Column(d, 2);
              Click(d, IDOK);
            }),
            2);
  EXPECT_EQ(ranges, (std::vector<std::string>{"1~3", "4~10"}));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"一级", "三级"}));
  EXPECT_EQ(Count("SELECT count(*) FROM Grade WHERE [Group]=?", {Group()->id}), 2);
  // Ordinals stay without gaps: the last band moves from 2 to 1 when the middle one goes.
  EXPECT_EQ(Count("SELECT Ordinal FROM Grade WHERE title='三级'"), 1);
  EXPECT_EQ(Count("SELECT Ordinal FROM Grade WHERE title='一级'"), 0);
  // Cancel after a change: nothing applied.
  ASSERT_EQ(Show([&](QDialog* d) {
              Select(d, 0);
              Click(d, 1167);
              Click(d, IDCANCEL);
            }),
            1);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"一级", "三级"}));
  EXPECT_EQ(Count("SELECT count(*) FROM Grade"), 2);
}

TEST_F(TestSetGradePage, ChangingTheTypeAsksFirst) {
  Band("一级", 0, 3);
  Band("二级", 1, 6);
  Reload();
  // No comes first because it leaves both bands in place for the Yes pass, which clears them.
  for (int answer : {IDNO, IDYES}) {
    pf::test::Ui()->SetNextAnswer(answer);
    int rows = -1;
    bool placing = false;
    const int rc = Show([&](QDialog* d) {
      Click(d, 1346);
      rows = static_cast<int>(Column(d, 0).size());
      // After No the earlier choice, 1345, has to be checked again although 1346 was clicked.
      placing = Find<QRadioButton>(d, 1345)->isChecked();
      Click(d, IDOK);
    });
    EXPECT_EQ(pf::test::Ui()->LastText(), "你正在改变转换方式,将会清除原有设置.\n是否继续?");
    EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "注意!正在改变转换方式");
    if (answer == IDNO) {
      // OK after a refused change has nothing to apply, hence 1 and not 2.
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(rows, 2);
      EXPECT_TRUE(placing);
      EXPECT_EQ(Count("SELECT count(*) FROM Grade"), 2);
    } else {
      EXPECT_EQ(rc, 2);
      EXPECT_EQ(rows, 0);
      EXPECT_EQ(Count("SELECT count(*) FROM Grade"), 0);
      EXPECT_EQ(Count("SELECT GradeType FROM GroupParameter WHERE [Group]=?", {Group()->id}), 1);
      EXPECT_EQ(Group()->Match.GradeType, 1);
      EXPECT_EQ(m.GradeHead, nullptr);
    }
  }
}

TEST_F(TestSetGradePage, SetsShareTheLargestBeginValue) {
  // With type 1 a range runs down from the group's GradeBegin to the band's bound, so 20 and 15
  // show as 20~15. The begin value belongs to the group, not to a set.
  Group()->Match.GradeType = 1;
  Group()->Match.GradeBegin = 20;
  Band("甲", 0, 15, 0, "男");
  // Ordinal 0 again: ordinals count within a set.
  Band("乙", 0, 12, 0, "女");
  Reload();
  std::vector<std::string> sets{"男", "女"};
  ASSERT_EQ(Show(
                [&](QDialog* d) {
                  auto* tabs = Find<QTabBar>(d, 1476);
                  EXPECT_EQ(tabs->count(), 2);
                  EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"20~15"}));
                  tabs->setCurrentIndex(1);
                  Select(d, 0);
                  Edit(d, 3042, [](QDialog* e) {
                    EXPECT_FALSE(Find<QLineEdit>(e, 3038)->isReadOnly());  // the first band's start
                    dt::SetText(e, 3038, "30");
                  });
                  EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"30~12"}));
                  Click(d, IDOK);
                },
                &sets),
            2);
  // The larger of the untouched 20 and the typed 30 is kept for the whole group.
  EXPECT_EQ(Group()->Match.GradeBegin, 30);
  EXPECT_EQ(Count("SELECT GradeBegin FROM GroupParameter WHERE [Group]=?", {Group()->id}), 30);
  ASSERT_EQ(Show(
                [&](QDialog* d) {
                  // The first set was never edited, yet its range now starts at 30 because the
                  // begin value is shared.
                  EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"30~15"}));
                  Click(d, IDCANCEL);
                },
                &sets),
            1);
}

TEST_F(TestSetGradePage, CellTexts) {
  Band("一级", 0, 3);
  // An empty title marks a band that moves the entrant's grade by its increment; the cell text is
  // then built from the signed step.
  Band("", 1, 6, -1);
  Band("", 2, 10, 3);
  Reload();
  ASSERT_EQ(Show([&](QDialog* d) {
              EXPECT_EQ(Column(d, 0), (std::vector<std::string>{"0", "1", "2"}));
              EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"一级", "原等级-1", "原等级+3"}));
              Click(d, IDCANCEL);
            }),
            1);
  // Set in memory alone, which is enough because the dialog takes the type from the group it is
  // handed.
  Group()->Match.GradeType = 2;
  ASSERT_EQ(Show([&](QDialog* d) {
              // Type 2 counts down from 100, and a later start is the previous bound minus one: 3
              // gives 2 and 6 gives 5.
              EXPECT_EQ(Column(d, 2), (std::vector<std::string>{"(100~3)%", "(2~6)%", "(5~10)%"}));
              Click(d, IDCANCEL);
            }),
            1);
}

TEST_F(TestSetGradePage, AddingBands) {
  Band("一级", 0, 3);
  Reload();
  ASSERT_EQ(Show([&](QDialog* d) {
              // An empty named title is refused and the editor stays.
              Edit(d, 1166, [](QDialog* e) {
                dt::SetText(e, 3037, "");
                Click(e, IDOK);
                EXPECT_TRUE(e->isVisible());
                EXPECT_EQ(pf::test::Ui()->LastText(), "指定的称号名称不能为空");
                // The proposed start follows the last band: its bound 3 plus one.
                EXPECT_EQ(dt::Text(e, 3038), "4");
                // The apostrophe has to reach the file unchanged, which the query for Ordinal 1
                // below confirms.
                dt::SetText(e, 3037, "棋'王");
                dt::SetText(e, 3040, "8");
              });
              Edit(d, 1166, [](QDialog* e) {
                Find<QRadioButton>(e, 1356)->setChecked(true);
                dt::SetText(e, 1017, "2");
                dt::SetText(e, 3040, "12");
              });
              EXPECT_EQ(Column(d, 1), (std::vector<std::string>{"一级", "棋'王", "原等级+2"}));
              Click(d, IDOK);
            }),
            2);
  // The third title stays empty in the list; the text seen in the column is made up from the step
  // 2.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"一级", "棋'王", ""}));
  DbValue v;
  db.QueryValue("SELECT title FROM Grade WHERE Ordinal=1", {}, v);
  EXPECT_EQ(v.AsString(), "棋'王");
  EXPECT_EQ(Count("SELECT increment FROM Grade WHERE Ordinal=2"), 2);
  // The tail was added in the dialog, so a positive id shows that the apply gave it the id of a
  // stored row.
  EXPECT_GT(m.GradeTail->id, 0);
}

// "原等级增级": the step the spin box shows is the step saved, whether the
// spin box was left alone, turned, or the step typed beside it.
TEST_F(TestSetGradePage, TheStepShownIsTheStepSaved) {
  struct Case {
    const char* name;
    int spin;          // turned to this, 0 left alone
    const char* typed;  // typed into the box, or null
    int shown, saved;
  };
  const Case cases[] = {
      {"left alone", 0, nullptr, 1, 1},
      {"turned", 4, nullptr, 4, 4},
      {"typed", 0, "6", 6, 6},
  };
  // Each pass adds one band to those of the passes before. The counter gives rising bounds 10, 20
  // and 30, and the new row's Ordinal is the counter minus one.
  int ordinal = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int shown = -1;
    ASSERT_EQ(Show([&](QDialog* d) {
                Edit(d, 1166, [&](QDialog* e) {
                  Find<QRadioButton>(e, 1356)->setChecked(true);
                  auto* spin = Find<QSpinBox>(e, 1357);
                  EXPECT_EQ(spin->value(), 1);
                  EXPECT_EQ(dt::Text(e, 1017), "1");
                  if (c.spin) spin->setValue(c.spin);
                  if (c.typed) dt::SetText(e, 1017, c.typed);
                  dt::SetText(e, 3040, std::to_string(10 * ordinal));
                  shown = spin->value();
                });
                Click(d, IDOK);
              }),
              2);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(Count("SELECT increment FROM Grade WHERE Ordinal=?", {ordinal - 1}), c.saved);
    ++ordinal;
  }
  // A band stored with its step opens with that step in the spin box.
  int reopened = -1;
  // Reads the bands back from the file, so the step checked next is the stored one and not a value
  // left in memory.
  Reload();
  ASSERT_EQ(Show([&](QDialog* d) {
              // Row 1 is the band of the "turned" case, saved with step 4.
              Select(d, 1);
              Edit(d, 3042, [&](QDialog* e) { reopened = Find<QSpinBox>(e, 1357)->value(); });
              Click(d, IDCANCEL);
            }),
            1);
  EXPECT_EQ(reopened, 4);
}

TEST_F(TestSetGradePage, ALowestRatingFixesTheTitles) {
  rating_ini* head = nullptr;
  rating_ini* tail = nullptr;
  // The last entry has category 17 while the editor is given 13, so it appears in neither list of
  // titles.
  const std::tuple<const char*, int, int> entries[] = {
      {"三级", 30, 13}, {"二级", 40, 13}, {"一级", 50, 13}, {"大师", 60, 17}};
  for (auto [name, value, category] : entries) {
    auto* r = new rating_ini;
    r->Name = name;
    r->Value = value;
    r->Category = category;
    LinkTail(head, tail, r);
  }
  // A minimum of 0 means no limit and leaves the box editable. With 40 the entry worth 30 drops
  // out, the one worth exactly 40 stays, and free typing is off.
  for (int min : {0, 40}) {
    CGradeEditDLg e(0, 1, 0, 1, 500, head, 13, min);
    e.Title = "三级";
    // Called directly, without a modal loop; Title is set beforehand because the box is filled
    // here.
    e.OnInitDialog();
    auto* box = Find<QComboBox>(&e, 3037);
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    if (min) {
      EXPECT_EQ(items, (std::vector<std::string>{"二级", "一级"}));
      EXPECT_FALSE(box->isEditable());
      EXPECT_EQ(box->currentText().toStdString(), "二级");  // the title does not reach it
    } else {
      EXPECT_EQ(items, (std::vector<std::string>{"三级", "二级", "一级"}));
      EXPECT_TRUE(box->isEditable());
      EXPECT_EQ(box->currentText().toStdString(), "三级");
    }
  }
  // The test built this list itself and frees it once both editors, which were given its head, are
  // gone.
  levels::FreeRatings(head, tail);
}

TEST_F(TestSetGradePage, AFailedApplyChangesNothing) {
  Band("一级", 0, 3);
  Band("二级", 1, 6);
  Band("三级", 2, 10);
  Reload();
  // Removing the middle band also renumbers the third from 2 to 1, and that UPDATE is what the
  // trigger aborts. SQLite's ABORT undoes the failing statement alone, so three rows at the end
  // show that the delete did not stay either.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON Grade BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  bool open = false;
  ASSERT_EQ(Show([&](QDialog* d) {
              Select(d, 1);
              Click(d, 1167);
              Click(d, IDOK);
              open = d->isVisible();
              EXPECT_GE(pf::test::Ui()->Count(), 1u);  // the file's refusal
              Click(d, IDCANCEL);
            }),
            1);
  EXPECT_TRUE(open);
  // The list must still match the file, so a refused apply may not have touched it.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"一级", "二级", "三级"}));
  EXPECT_EQ(Count("SELECT count(*) FROM Grade"), 3);
}

}  // namespace
