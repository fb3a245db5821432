// The start-number dialogs, driven offscreen by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "engine/CodeSum.h"
#include "engine/SdCode.h"
#include "help_captions.h"
#include "matchedit/EditHooks.h"
#include "pairing_field.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

// Drives the manual numbering window, CNameArrangeDlg, and the draw window, CCodeSeleDlg, through
// widgets that Child finds by object name; a missing name is reported as a failure. The tests
// compare what a window shows with the numbers held by the entrants, since the manual window hands
// its numbers over only on OK. The DrawDialog fixture clears the stored criteria before each test,
// because the draw window starts from them and saves them on closing. Where PardonCode opens the
// window itself, the clicks are queued on a timer before the call.
template <class T>
T* Child(QWidget* dlg, const char* name) {
  T* w = dlg->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Five players numbered 1..5 in list order (ids 1..5).
void Five(PairField& f) {
  for (int i = 1; i <= 5; ++i) {
    player* p = f.Add("P" + std::to_string(i), i, "队" + std::to_string(i));
    // The id matters: the manual window ends its list at an entrant whose id is -1, and one test
    // below derives its starting numbers from the ids.
    p->id = i;
  }
}

// Every row needs an item in this column, since item() returns null for a cell that was never
// filled.
std::vector<std::string> Column(QTableWidget* t, int col) {
  std::vector<std::string> out;
  for (int r = 0; r < t->rowCount(); ++r) out.push_back(t->item(r, col)->text().toStdString());
  return out;
}

// Reads the entrants in list order and not the window's table, so a test can tell a shown number
// from a saved one.
std::vector<int> Numbers(const PairField& f) {
  std::vector<int> out;
  for (player* p : f.All()) out.push_back(p->number);
  return out;
}

TEST(ManualNumbers, SettingANumberSwapsItWithItsHolder) {
  PairField f;
  Five(f);
  CNameArrangeDlg dlg(f.head);
  auto* table = Child<QTableWidget>(&dlg, CNameArrangeDlg::kList);
  auto* edit = Child<QLineEdit>(&dlg, CNameArrangeDlg::kNumber);
  table->selectRow(1);  // the entrant numbered 2
  edit->setText("5");
  Child<QPushButton>(&dlg, CNameArrangeDlg::kSet)->click();
  // Row 1 takes 5, and the former holder of 5 in the last row gets 2 in exchange, so no number is
  // used twice.
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"1", "5", "3", "4", "2"}));
  EXPECT_EQ(edit->text(), "1");  // after the highest number, back to 1
  // The swap is still only in the table; the entrants change on OK.
  EXPECT_EQ(Numbers(f), (std::vector<int>{1, 2, 3, 4, 5}));
  Child<QPushButton>(&dlg, CNameArrangeDlg::kOk)->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Numbers(f), (std::vector<int>{1, 5, 3, 4, 2}));
}

TEST(ManualNumbers, OutOfRangeNumbersAreRefused) {
  // With five entrants, 0 and 6 lie just outside the range on either side; the rest are a negative
  // number, a text that is no number and an empty field.
  for (const char* typed : {"0", "6", "-1", "x", ""}) {
    SCOPED_TRACE(typed);
    PairField f;
    Five(f);
    CNameArrangeDlg dlg(f.head);
    auto* table = Child<QTableWidget>(&dlg, CNameArrangeDlg::kList);
    table->selectRow(2);
    Child<QLineEdit>(&dlg, CNameArrangeDlg::kNumber)->setText(typed);
    // Drops earlier messages, so the count of 1 below belongs to this refusal.
    pf::test::Ui()->Clear();
    EXPECT_FALSE(dlg.OnSet());
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_EQ(pf::test::Ui()->LastText(), "请输入一个在 1 和 5 之间的整数。");
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  }
}

TEST(ManualNumbers, ThreeSetsFromOneLeaveFourAndCancelChangesNothing) {
  PairField f;
  Five(f);
  CNameArrangeDlg dlg(f.head);
  auto* table = Child<QTableWidget>(&dlg, CNameArrangeDlg::kList);
  auto* set = Child<QPushButton>(&dlg, CNameArrangeDlg::kSet);
  // The number field starts at 1 and goes up by one after each set. Row 4 takes 1, giving 5 2 3 4
  // 1; row 3 takes 2, giving 5 4 3 2 1; row 0 takes 3, giving 3 4 5 2 1. The field then shows 4.
  for (int row : {4, 3, 0}) {
    table->selectRow(row);
    set->click();
  }
  EXPECT_EQ(Child<QLineEdit>(&dlg, CNameArrangeDlg::kNumber)->text(), "4");
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"3", "4", "5", "2", "1"}));
  Child<QPushButton>(&dlg, CNameArrangeDlg::kCancel)->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(Numbers(f), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(ManualNumbers, DoubleClickSetsLikeTheButton) {
  PairField f;
  Five(f);
  CNameArrangeDlg dlg(f.head);
  auto* table = Child<QTableWidget>(&dlg, CNameArrangeDlg::kList);
  table->selectRow(3);
  Child<QLineEdit>(&dlg, CNameArrangeDlg::kNumber)->setText("2");
  // The signal is emitted directly, which needs no mouse event or visible window. Row 3 gives up 4
  // for 2, and row 1 gets the 4.
  emit table->cellDoubleClicked(3, 1);
  EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"1", "4", "3", "2", "5"}));
  EXPECT_EQ(Child<QLineEdit>(&dlg, CNameArrangeDlg::kNumber)->text(), "3");
}

TEST(ManualNumbers, HelpButtonsOpenTheirTopics) {
  std::vector<std::pair<std::string, unsigned long>> opened;
  // The hooks are shared by the whole program, and the one set below refers to the local list.
  // They are put back before the first ASSERT, which could leave the test early.
  const DataEditHooks saved = EditHooks();
  EditHooks().openHelp = [&](const std::string& file, unsigned long context) { opened.emplace_back(file, context); };
  PairField f;
  Five(f);
  CNameArrangeDlg manual(f.head);
  Child<QPushButton>(&manual, CNameArrangeDlg::kHelp)->click();
  CCodeSeleDlg draw(0, 0);
  Child<QPushButton>(&draw, CCodeSeleDlg::kHelp)->click();
  EditHooks() = saved;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].second, 200000004u);
  EXPECT_EQ(opened[1].second, 200000003u);
  // Compares only the last ten characters, the length of the file name, so the folder before it
  // does not matter.
  for (auto& [file, context] : opened) EXPECT_EQ(file.substr(file.size() - 10), "kvexpr.chm");
}

TEST(ManualNumbers, ColumnsForPlayersAndForTeams) {
  PairField f;
  Five(f);
  // Each of these changes shows up in one place: the seed as √ in the third row, sex 0 as 女 in the
  // second, and the id of -1 as a list that stops after four rows.
  f.ByNumber(3)->bSeeds = 1;
  f.ByNumber(2)->sex = 0;
  f.ByNumber(5)->id = -1;  // ends the list
  CNameArrangeDlg dlg(f.head);
  auto* table = Child<QTableWidget>(&dlg, CNameArrangeDlg::kList);
  ASSERT_EQ(table->columnCount(), 5);
  EXPECT_EQ(table->horizontalHeaderItem(1)->text().toStdString(), "姓名(名称)");
  EXPECT_EQ(table->rowCount(), 4);
  // The highest number follows the rows listed, not the five entrants in the field.
  EXPECT_EQ(dlg.HighestNumber(), 4);
  EXPECT_EQ(Column(table, 2)[0], "队1");
  EXPECT_EQ(Column(table, 3), (std::vector<std::string>{"男", "女", "男", "男"}));
  EXPECT_EQ(Column(table, 4), (std::vector<std::string>{" ", " ", "√", " "}));

  PairField teams;
  for (int i = 1; i <= 3; ++i) {
    player* t = teams.Add("T" + std::to_string(i), i);
    t->id = i;
    // A first entrant of this type switches the window to team columns: two instead of five, with
    // another heading.
    t->iType = 1;
  }
  CNameArrangeDlg teamDlg(teams.head);
  auto* teamTable = Child<QTableWidget>(&teamDlg, CNameArrangeDlg::kList);
  ASSERT_EQ(teamTable->columnCount(), 2);
  EXPECT_EQ(teamTable->horizontalHeaderItem(1)->text().toStdString(), "团队名");
}

class DrawDialog : public ::testing::Test {
 protected:
  // Without this, criteria stored by an earlier test would replace the defaults the next one
  // expects.
  void SetUp() override { DeletePrivateProfileSection("namePs", CCodeSeleDlg::SettingsFile()); }
  static std::vector<std::string> Items(QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
  }
  static std::string Stored() {
    // The fallback text tells a missing entry from one that was stored empty.
    return GetPrivateProfileString("namePs", "psList", "<none>", CCodeSeleDlg::SettingsFile());
  }
};

TEST_F(DrawDialog, ListsStartFromTheStoredCriteriaAndTheButtonsMoveThem) {
  CCodeSeleDlg dlg(0, 0);
  auto* available = Child<QListWidget>(&dlg, CCodeSeleDlg::kAvailable);
  auto* chosen = Child<QListWidget>(&dlg, CCodeSeleDlg::kChosen);
  // Each of the nine criteria is in one list or the other: two are chosen by default and seven
  // remain available.
  EXPECT_EQ(Items(chosen), (std::vector<std::string>{"等级分", "姓名(名称)"}));
  EXPECT_EQ(Items(available),
            (std::vector<std::string>{"单位", "等级称号", "性别", "备注", "证件号", "电话", "辅助分"}));
  // Criteria controls only with the third method.
  EXPECT_TRUE(available->isHidden());
  EXPECT_TRUE(Child<QCheckBox>(&dlg, CCodeSeleDlg::kSameTeam)->isEnabled());
  Child<QRadioButton>(&dlg, CCodeSeleDlg::kCriteria)->click();
  EXPECT_FALSE(available->isHidden());
  EXPECT_FALSE(Child<QCheckBox>(&dlg, CCodeSeleDlg::kSameTeam)->isEnabled());
  auto* up = Child<QPushButton>(&dlg, CCodeSeleDlg::kUp);
  auto* down = Child<QPushButton>(&dlg, CCodeSeleDlg::kDown);
  EXPECT_FALSE(up->isEnabled());  // the first chosen name is selected
  EXPECT_TRUE(down->isEnabled());
  // "单位" to the end, then up twice: 单位, 等级分, 姓名(名称).
  Child<QPushButton>(&dlg, CCodeSeleDlg::kAdd)->click();
  EXPECT_EQ(available->currentItem()->text().toStdString(), "等级称号");
  // The name just added is last, so it can only go up.
  EXPECT_FALSE(down->isEnabled());
  up->click();
  up->click();
  EXPECT_EQ(Items(chosen), (std::vector<std::string>{"单位", "等级分", "姓名(名称)"}));
  chosen->setCurrentRow(2);
  Child<QPushButton>(&dlg, CCodeSeleDlg::kRemove)->click();
  EXPECT_EQ(Items(chosen), (std::vector<std::string>{"单位", "等级分"}));
  // A removed name goes to the end of the available list, not back to an earlier place.
  EXPECT_EQ(Items(available).back(), "姓名(名称)");
  Child<QPushButton>(&dlg, CCodeSeleDlg::kStart)->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Methods count from 0, so 2 is the third one. The criteria are kept in list order, each
  // followed by a semicolon, and the same text is stored.
  EXPECT_EQ(dlg.Choice().method, 2);
  EXPECT_EQ(dlg.Choice().criteria, "单位;等级分;");
  EXPECT_EQ(Stored(), "单位;等级分;");
  // The next opening starts from the stored choice.
  CCodeSeleDlg again(0, 0);
  EXPECT_EQ(Items(Child<QListWidget>(&again, CCodeSeleDlg::kChosen)), (std::vector<std::string>{"单位", "等级分"}));
}

TEST_F(DrawDialog, SeedOptionsExcludeEachOther) {
  CCodeSeleDlg dlg(0, 0);
  auto* spread = Child<QCheckBox>(&dlg, CCodeSeleDlg::kSeedSpread);
  auto* first = Child<QCheckBox>(&dlg, CCodeSeleDlg::kSeedsFirst);
  // Spread goes on, first then turns it off, and the second click on spread turns first off again,
  // so only spread is left in the choice.
  spread->click();
  first->click();
  EXPECT_FALSE(spread->isChecked());
  spread->click();
  EXPECT_FALSE(first->isChecked());
  EXPECT_TRUE(dlg.Choice().seedSpread);
  EXPECT_FALSE(dlg.Choice().seedsFirst);
}

TEST_F(DrawDialog, TeamKindsChangeTheThirdMethod) {
  CCodeSeleDlg teams(1, 0);
  EXPECT_TRUE(Child<QRadioButton>(&teams, CCodeSeleDlg::kCriteria)->isHidden());
  // Either a first argument of 2 or a second argument of 6 turns the third method into random team
  // forming, which uses neither the criteria lists nor the seed option.
  for (auto [toop, bp] : {std::pair<short, short>{2, 0}, {0, 6}}) {
    CCodeSeleDlg forming(toop, bp);
    auto* third = Child<QRadioButton>(&forming, CCodeSeleDlg::kCriteria);
    EXPECT_EQ(third->text().toStdString(), "随机组队");
    third->click();
    EXPECT_TRUE(Child<QCheckBox>(&forming, CCodeSeleDlg::kSeedSpread)->isHidden());
    EXPECT_TRUE(Child<QListWidget>(&forming, CCodeSeleDlg::kAvailable)->isHidden());
  }
}

TEST_F(DrawDialog, CancelChangesNoNumberButStoresTheCriteria) {
  PairField f;
  Five(f);
  // Queued before PardonCode, which does not return until its window is closed. The zero timer
  // fires once that window's event loop runs, and the window is looked up by object name because
  // the test holds no pointer to it.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->objectName() == "CCodeSeleDlg" && dlg->isVisible())
        dlg->findChild<QPushButton*>(CCodeSeleDlg::kCancel)->click();
  });
  CCodeSum code;
  // 0 reports a cancelled window; a started draw gives 1, as in the next test.
  EXPECT_EQ(code.PardonCode(f.head, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(Numbers(f), (std::vector<int>{1, 2, 3, 4, 5}));
  // SetUp removed the entry, so the text found here was written during this run, although the
  // window was cancelled.
  EXPECT_EQ(Stored(), pf::LoadStr(229));
}

TEST_F(DrawDialog, StartNumbersTheEntrantsByTheChosenMethod) {
  PairField f;
  Five(f);
  // Gives 9, 8, 7, 6, 5, none of them a number expected below, so a draw that changed nothing
  // would fail.
  for (player* p : f.All()) p->number = 10 - p->id;
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->objectName() == "CCodeSeleDlg" && dlg->isVisible()) {
        // This method numbers the entrants in list order, which makes the result predictable,
        // unlike a random draw.
        dlg->findChild<QRadioButton*>(CCodeSeleDlg::kEntryOrder)->click();
        dlg->findChild<QPushButton*>(CCodeSeleDlg::kStart)->click();
      }
  });
  CCodeSum code;
  EXPECT_EQ(code.PardonCode(f.head, 1, 0, 0, nullptr), 1);
  EXPECT_EQ(Numbers(f), (std::vector<int>{1, 2, 3, 4, 5}));
}


// Both numbering windows speak the program's language, and their help topics
// quote captions the windows show in either language.
TEST_F(DrawDialog, CaptionsFollowTheLanguageAndTheHelpQuotesThem) {
  struct Case {
    pf::Lang lang;
    const char* random;
    const char* start;
    const char* set;
    const char* newNumber;
    std::vector<std::string> chosen;
  } cases[] = {
      {pf::Lang::Simplified, "随机编号", "开始编号", "设定", "新编号:", {"等级分", "姓名(名称)"}},
      {pf::Lang::Traditional, "隨機編號", "開始編號", "設定", "新編號:", {"等級分", "姓名(名稱)"}},
  };
  // The language is a global setting, so it is put back after the loop. The checks in the loop are
  // EXPECTs, which do not return early and skip that step.
  const pf::Lang old = pf::GetLanguage();
  for (const Case& c : cases) {
    pf::SetLanguage(c.lang);
    // The list chosen under the other language is shown in this one, once.
    WritePrivateProfileString("namePs", "psList", "等级分;姓名(名称);", CCodeSeleDlg::SettingsFile());
    CCodeSeleDlg draw(0, 0);
    EXPECT_EQ(Child<QRadioButton>(&draw, CCodeSeleDlg::kRandom)->text().toStdString(), c.random);
    EXPECT_EQ(Child<QPushButton>(&draw, CCodeSeleDlg::kStart)->text().toStdString(), c.start);
    EXPECT_EQ(Items(Child<QListWidget>(&draw, CCodeSeleDlg::kChosen)), c.chosen);
    for (const std::string& name : c.chosen) {
      const std::vector<std::string> available = Items(Child<QListWidget>(&draw, CCodeSeleDlg::kAvailable));
      // A stored name that was not matched across the languages could turn up in both lists, once
      // in each script.
      EXPECT_EQ(std::count(available.begin(), available.end(), name), 0) << name;
    }
    EXPECT_EQ(Items(Child<QListWidget>(&draw, CCodeSeleDlg::kAvailable)).size(), 7u);
    // An empty entrant list is enough here, since only the captions are read.
    CNameArrangeDlg manual(nullptr);
    EXPECT_EQ(Child<QPushButton>(&manual, CNameArrangeDlg::kSet)->text().toStdString(), c.set);
    QStringList labels;
    for (QLabel* l : manual.findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains(QString::fromUtf8(c.newNumber))) << labels.join("|").toStdString();
  }
  pf::SetLanguage(old);

  // Both calls below add to this count.
  size_t quoted = 0;
  // The computer draw's topic covers the individual and the team-forming
  // kinds of the window.
  QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      200000003,
      [] {
        auto both = std::make_unique<QWidget>();
        // The plain new is enough, because both windows are children of the widget and are deleted
        // with it.
        new CCodeSeleDlg(0, 0, both.get());
        new CCodeSeleDlg(2, 0, both.get());
        return both;
      },
      &quoted);
  missing << pf::test::CaptionsNotInWindowEitherLanguage(
      200000004, [] { return std::make_unique<CNameArrangeDlg>(nullptr); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // The list of missing captions would also be empty if no quoted caption had been found at all,
  // so at least 32 are required over the two topics.
  EXPECT_GE(quoted, 2u * 16u);
}

}  // namespace
