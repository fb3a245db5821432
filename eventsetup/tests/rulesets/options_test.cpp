// The option dialogs behind the settings pages' buttons, driven by object
// name through the pages' own openers where they have one.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <functional>
#include <set>

#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/OptionDialogs.h"
#include "eventsetup/RankingRules.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/format.h"
#include "../settings/settings_support.h"
#include "eventsetup/RankingScheme.h"
#include "rulesets_support.h"

using rt::Click;
using rt::Ctl;

namespace {

// Shows each dialog and hands it to the test instead of running it modally.
class Driver : public es::OptionPageDialogs {
 public:
  std::function<void(QDialog&)> drive;
  int calls = 0;
  int Run(QDialog& d) override {
    ++calls;
    d.show();
    drive(d);
    return d.result() == QDialog::Accepted ? 1 : 0;
  }
};

std::string EditText(QWidget* w, int id) { return Ctl<QLineEdit>(w, id)->text().toStdString(); }
void Type(QWidget* w, int id, const std::string& t) { Ctl<QLineEdit>(w, id)->setText(QString::fromStdString(t)); }

// Opens the in-place editor of a cell; the editor, or null when none opens.
QWidget* EditCell(QTableWidget* t, int row, int col) {
  t->setCurrentCell(row, col);
  t->edit(t->model()->index(row, col));
  return t->indexWidget(t->model()->index(row, col));
}

}  // namespace

TEST(OptionDialogs, PairingOptionsFromTheMatchPage) {
  struct Case {
    int high;
    const char* shown;
  } cases[] = {{0, "1"}, {250, "1"}, {77, "77"}};
  for (const Case& c : cases) {
    MatchMethodRecord rec;
    rec.HighCHRound = c.high;
    rec.bArrangeLy = 255;  // nothing chosen stays nothing chosen
    rec.TowOrder = 2;
    es::MatchMethodRules rules(es::MatchMethodRules::Form::Dialog);
    Driver d;
    rules.record = &rec;
    rules.dialogs = &d;
    d.drive = [&](QDialog& dlg) {
      EXPECT_EQ(EditText(&dlg, CArrangeVip::kHighFirstRound), c.shown);
      EXPECT_FALSE(Ctl<QRadioButton>(&dlg, "ctl1173_0")->isChecked());
      EXPECT_FALSE(Ctl(&dlg, CArrangeVip::kSecondRoundColours)->isHidden());
      EXPECT_EQ(Ctl<QComboBox>(&dlg, CArrangeVip::kSecondRoundColours)->currentIndex(), 2);
      Ctl<QRadioButton>(&dlg, "ctl1086_4")->setChecked(true);
      Type(&dlg, CArrangeVip::kHighFirstRound, "0");
      pf::test::Ui()->Clear();
      Click(&dlg, 1);
      EXPECT_EQ(pf::test::Ui()->LastText(), "请输入一个介于 1 和 200 之间的整数。");
      EXPECT_TRUE(dlg.isVisible());
      Type(&dlg, CArrangeVip::kHighFirstRound, "12");
      Click(&dlg, 1);
    };
    rules.OnArrangeOptions();
    EXPECT_EQ(d.calls, 1);
    EXPECT_EQ(rec.bTowXh, 4);  // the radio index, not a yes/no
    EXPECT_EQ(rec.bArrangeLy, 255);
    EXPECT_EQ(rec.TowOrder, 2);
    EXPECT_EQ(rec.HighCHRound, 12);
  }

  // Mode 2 offers no second-round colours and gives them back unchanged.
  for (unsigned char mode : {1, 2}) {
    CArrangeVip dlg(mode);
    dlg.TowOrder = 3;
    dlg.show();
    EXPECT_EQ(Ctl(&dlg, CArrangeVip::kSecondRoundColours)->isHidden(), mode == 2);
    EXPECT_EQ(Ctl(&dlg, CArrangeVip::kSecondRoundLabel)->isHidden(), mode == 2);
    Ctl<QComboBox>(&dlg, CArrangeVip::kSecondRoundColours)->setCurrentIndex(1);
    Click(&dlg, 1);
    EXPECT_EQ(dlg.TowOrder, mode == 2 ? 3 : 1);
  }

  MatchMethodRecord rec;
  rec.bTowXh = 3;
  es::MatchMethodRules rules(es::MatchMethodRules::Form::Dialog);
  Driver d;
  rules.record = &rec;
  rules.dialogs = &d;
  d.drive = [](QDialog& dlg) {
    EXPECT_TRUE(Ctl<QRadioButton>(&dlg, "ctl1086_3")->isChecked());
    Ctl<QRadioButton>(&dlg, "ctl1086_0")->setChecked(true);
    Click(&dlg, 2);
  };
  rules.OnArrangeOptions();
  EXPECT_EQ(rec.bTowXh, 3);  // Cancel copies nothing back
}

TEST(OptionDialogs, TotalScoreOptionsFromTheRankingPage) {
  RankingMethodRecord rec;
  rec.bDecreWay = 2;
  rec.RankStart = 0;
  rec.qiandsType = 255;
  rec.Berger_type = 1;
  rec.bSumScore = 255;
  rec.MinIRating = 1800;
  es::RankingRules rules;
  Driver d;
  rules.record = &rec;
  rules.dialogs = &d;
  rules.toopType = 0;
  d.drive = [](QDialog& dlg) {
    EXPECT_EQ(Ctl<QComboBox>(&dlg, CVipSet::kDecreaseOrder)->currentText().toStdString(), "分大者靠前");
    EXPECT_TRUE(Ctl(&dlg, CVipSet::kStrong)->isHidden());
    EXPECT_TRUE(Ctl(&dlg, CVipSet::kStrongLabel)->isHidden());
    EXPECT_FALSE(Ctl(&dlg, CVipSet::kBerger)->isHidden());
    EXPECT_FALSE(Ctl(&dlg, CVipSet::kMinRating)->isHidden());
    EXPECT_EQ(EditText(&dlg, CVipSet::kMinRating), "1800");
    struct Refusal {
      int id;
      const char* bad;
      const char* good;
      const char* message;
    } refusals[] = {
        {CVipSet::kRankStart, "0", "5", "请输入一个介于 1 和 100 之间的整数。"},
        {CVipSet::kRankStart, "101", "5", "请输入一个介于 1 和 100 之间的整数。"},
        {CVipSet::kDropHighest, "11", "2", "请输入一个介于 0 和 10 之间的整数。"},
        {CVipSet::kMinRating, "100000", "1500.5", "请输入一个介于 0 和 99999.9 之间的数。"},
    };
    for (const Refusal& r : refusals) {
      Type(&dlg, r.id, r.bad);
      Click(&dlg, 1);
      EXPECT_EQ(pf::test::Ui()->LastText(), r.message) << r.bad;
      EXPECT_TRUE(dlg.isVisible());
      Type(&dlg, r.id, r.good);
    }
    Click(&dlg, 1);
  };
  rules.OnOptions();
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(rec.RankStart, 5);
  EXPECT_EQ(rec.iMaximal, 2);
  EXPECT_EQ(rec.bDecreWay, 0);
  EXPECT_EQ(rec.qiandsType, 255);
  EXPECT_EQ(rec.Berger_type, 1);
  EXPECT_EQ(rec.bSumScore, 255);
  EXPECT_FLOAT_EQ(rec.MinIRating, 1500.5f);

  // A team's ranking offers no minimum rating and keeps it.
  rules.toopType = 1;
  rec.Berger_type = 255;
  d.drive = [](QDialog& dlg) {
    EXPECT_TRUE(Ctl(&dlg, CVipSet::kMinRating)->isHidden());
    EXPECT_TRUE(Ctl(&dlg, CVipSet::kMinRatingLabel)->isHidden());
    EXPECT_TRUE(Ctl(&dlg, CVipSet::kBerger)->isHidden());
    Type(&dlg, CVipSet::kMinRating, "-5");
    Click(&dlg, 1);
  };
  rules.OnOptions();
  EXPECT_FLOAT_EQ(rec.MinIRating, 1500.5f);
  EXPECT_EQ(rec.Berger_type, 255);
}

TEST(OptionDialogs, ByePointsPerRound) {
  // The test keeps no pointer of its own to the records it hands over: the
  // list owns them, so one the dialog replaces without freeing is
  // unreachable and the leak check of the sanitizer build reports it. (An
  // allocator may give a new record the address of a freed one, so addresses
  // tell nothing about ownership.)
  CListEx<BoutUpPoints*> list;
  for (float p : {0.5f, 1.0f, 2.0f}) {
    auto* e = new BoutUpPoints;
    e->UpPoints = p;
    list.AddTail(e);
  }
  CupPointsSet dlg(5, &list);
  dlg.show();
  QTableWidget* t = dlg.List();
  std::vector<std::string> shown;
  for (int r = 0; r < t->rowCount(); ++r)
    shown.push_back(t->item(r, 0)->text().toStdString() + "=" + t->item(r, 1)->text().toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"1=0.5", "2=1", "3=2", "4=0", "5=0"}));
  EXPECT_EQ(EditCell(t, 0, 0), nullptr);  // the round column is read-only
  QWidget* editor = EditCell(t, 1, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->objectName().toStdString(), "ctl1325");
  static_cast<QLineEdit*>(editor)->setText("1.5");
  Click(&dlg, 1);  // OK with the editor still open
  ASSERT_EQ(list.size(), 5u);
  std::vector<std::string> got;
  for (BoutUpPoints* e : list) got.push_back(std::to_string(e->Bout) + "=" + pf::FormatG(e->UpPoints));
  EXPECT_EQ(got, (std::vector<std::string>{"1=0.5", "2=1.5", "3=2", "4=0", "5=0"}));
  // Every record is held once, so freeing the list frees each exactly once
  // (the sanitizer build reports a record freed twice).
  std::set<BoutUpPoints*> distinct(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), list.size());

  // From the ranking page's button, with the record's round count.
  RankingMethodRecord rec;
  rec.rounds = 2;
  rec.UpPoints = &list;
  es::RankingRules rules;
  Driver d;
  rules.record = &rec;
  rules.dialogs = &d;
  d.drive = [](QDialog& dlg) {
    EXPECT_NE(dynamic_cast<CupPointsSet*>(&dlg), nullptr);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "轮空补对手分");
    Click(&dlg, 1);
  };
  rules.OnByeRounds();
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(list.size(), 2u);
  for (BoutUpPoints* e : list) delete e;
}

TEST(OptionDialogs, ColoursPerBoard) {
  struct Case {
    short boards;
    const char* layout;
    std::vector<std::string> shown;
    const char* result;
  } cases[] = {
      {4, "1", {"后", "先", "先", "先"}, "1,0,0,0"},
      {2, "0,1,1", {"先", "后"}, "0,1"},
      {3, "1,,0", {"后", "先", "先"}, "1,0,0"},
      {0, "0,1", {}, ""},
  };
  for (const Case& c : cases) {
    CXhSetDlg dlg(c.boards, c.layout);
    dlg.show();
    std::vector<std::string> shown;
    for (int r = 0; r < dlg.Grid()->rowCount(); ++r) shown.push_back(dlg.Grid()->item(r, 1)->text().toStdString());
    EXPECT_EQ(shown, c.shown) << c.layout;
    Click(&dlg, 1);
    EXPECT_EQ(dlg.Result(), c.result) << c.layout;
  }

  // A change through the pick list, from the match page's button.
  MatchMethodRecord rec;
  rec.sTrxh = "1";
  es::MatchMethodRules rules(es::MatchMethodRules::Form::Dialog);
  Driver d;
  rules.record = &rec;
  rules.dialogs = &d;
  rules.state[1039].text = "3";
  d.drive = [](QDialog& dlg) {
    auto* grid = Ctl<QTableWidget>(&dlg, CXhSetDlg::kGrid);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->background().color(), QColor(200, 220, 129));
    EXPECT_EQ(grid->item(2, 1)->background().color(), QColor(241, 240, 154));
    grid->setCurrentCell(2, 1);
    grid->edit(grid->model()->index(2, 1));
    auto* pick = grid->findChild<QComboBox*>();
    ASSERT_NE(pick, nullptr);
    pick->setCurrentIndex(1);
    Click(&dlg, 1);
  };
  rules.OnCustomColours();
  EXPECT_EQ(rec.sTrxh, "1,0,1");
}

TEST(OptionDialogs, CountedPlayersPerGroup) {
  fGroup a, b, c;
  a.name = "   ";
  a.bTroop = -1;
  a.iThs = 2;
  b.name = "乙组";
  b.bTroop = 0;
  b.iThs = 7;
  c.name = " 丙组 ";
  c.bTroop = 1;
  c.iThs = 4;
  a.next = &b;
  b.prev = &a;
  b.next = &c;
  c.prev = &b;
  for (int button : {2, 1}) {
    CSetGroupsPlayNumber dlg(&a);
    dlg.show();
    QTableWidget* t = dlg.List();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(0, 0)->text().toStdString(), "未命名");
    EXPECT_EQ(t->item(1, 0)->text().toStdString(), "丙组");
    EXPECT_EQ(t->item(1, 1)->text().toStdString(), "4");
    EXPECT_EQ(EditCell(t, 0, 0), nullptr);
    QWidget* editor = EditCell(t, 0, 1);
    ASSERT_NE(editor, nullptr);
    static_cast<QLineEdit*>(editor)->setText("3");
    Click(&dlg, button);  // the editor is still open
    EXPECT_EQ(a.iThs, button == 1 ? 3 : 2);
    EXPECT_EQ(b.iThs, 7);
    EXPECT_EQ(c.iThs, 4);
  }
  {
    // Down ends an edit in progress, as leaving the cell does.
    CSetGroupsPlayNumber dlg(&a);
    dlg.show();
    QWidget* editor = EditCell(dlg.List(), 0, 1);
    ASSERT_NE(editor, nullptr);
    static_cast<QLineEdit*>(editor)->setText("6");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(dlg.List()->item(0, 1)->text().toStdString(), "6");
    Click(&dlg, 1);
    EXPECT_EQ(a.iThs, 6);
  }
  fGroup lone;  // no group takes part: an empty list, and OK changes nothing
  lone.iThs = 5;
  CSetGroupsPlayNumber none(&lone);
  EXPECT_EQ(none.List()->rowCount(), 0);
  Click(&none, 1);
  EXPECT_EQ(lone.iThs, 5);
}

TEST(OptionDialogs, RuleSetChosenOnTheNewGroupMatchPage) {
  rt::WriteStore("[ID0]\nTitle=甲\n[ID1]\nTitle=乙\nBpType=1\nfGhs=3\niThs1=5\nAuExBout=2\n");
  MatchMethodRecord rec;
  rec.Bout = 9;
  es::MatchMethodRules rules(es::MatchMethodRules::Form::Wizard);
  settingstest::FakeSheet sheet;
  Driver d;
  rules.record = &rec;
  rules.sheet = &sheet;
  rules.dialogs = &d;
  std::string shownTitle;
  d.drive = [&](QDialog& dlg) {
    shownTitle = dlg.windowTitle().toStdString();
    auto* t = Ctl<QTableWidget>(&dlg, CRankingScheme::kList);
    t->setCurrentCell(1, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Click(&dlg, CRankingScheme::kOk);
  };
  rules.OnRuleSet();
  EXPECT_EQ(shownTitle, "请选择棋规");
  EXPECT_EQ(rec.BpType, 1);
  EXPECT_FLOAT_EQ(rec.victory, 3.0f);
  EXPECT_EQ(rec.Bout, 9);  // the group's own rounds stay
  EXPECT_EQ(sheet.ruleSetsApplied, 1);
}
