// The rule-set designer and the card-game score tables, driven by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/OptionDialogs.h"
#include "eventsetup/PkScore.h"
#include "eventsetup/RankingScheme.h"
#include "eventsetup/SetRankingsDlg.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "platform/profile.h"
#include "rulesets_support.h"
#include "help_captions.h"

using rt::Click;
using rt::Ctl;

namespace {

// Drives the score-table dialog and the rule-set designer through their widgets, found by control
// id, and compares shown texts, resulting records and stored bytes. ProgramDir points the program
// folder at temporary files, so it has to exist before the score tables are built. Driver receives
// a dialog that a page opens and lets the test inspect it without a modal loop. The stored-key
// test instead runs the real modal designer from the manager and steers it with a timer.
std::string Text(QWidget* w, int id) { return Ctl<QLineEdit>(w, id)->text().toStdString(); }

std::vector<std::string> TabTexts(CSetRankingsDlg& dlg) { return dlg.Tabs().Texts(); }

QWidget* Page(CSetRankingsDlg& dlg, int number) { return dlg.Tabs().Page(number); }

// Each cell of the row must hold an item: QTableWidget::item returns null for a cell without one,
// and the result is dereferenced here.
std::vector<std::string> Row(QTableWidget* t, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < t->columnCount(); ++c) out.push_back(t->item(row, c)->text().toStdString());
  return out;
}

// A program folder of the test's own with the given files.
class ProgramDir {
 public:
  ProgramDir() : dir_(pf::test::MakeTempDir("prog")) { setenv("TAVRIX_PROGRAM_DIR", dir_.c_str(), 1); }
  // The variable belongs to the whole process, so it is removed here to keep later tests from
  // being pointed at this folder.
  ~ProgramDir() { unsetenv("TAVRIX_PROGRAM_DIR"); }
  // A fatal assertion needs a function returning void. It leaves only Write, so the calling test
  // goes on after a failed write and fails at its end.
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(dir_, name), text));
  }

 private:
  std::string dir_;
};

// Hands each option dialog to the test instead of running it modally.
class Driver : public es::OptionPageDialogs {
 public:
  // Must be set before a page opens a dialog, since calling an empty std::function throws.
  std::function<void(QDialog&)> drive;
  // Returns 0 whatever drive did, which is enough here because the test using it only reads from
  // the dialog.
  int Run(QDialog& d) override {
    drive(d);
    return 0;
  }
};

}  // namespace

TEST(PkScoreGrade, ShowsTheShippedTable) {
  CPkScore tables(0);
  CPkScoreGrade dlg(&tables.Tables());
  EXPECT_EQ(dlg.windowTitle().toStdString(), "升级扑克得分表");
  for (int id : {CPkScoreGrade::kMatchTable, CPkScoreGrade::kLevelTable}) {
    auto* t = Ctl<QTableWidget>(&dlg, id);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->columnCount(), 3);
    std::vector<std::string> heads;
    for (int c = 0; c < 3; ++c) heads.push_back(t->horizontalHeaderItem(c)->text().toStdString());
    EXPECT_EQ(heads, (std::vector<std::string>{"级数差", "胜得分", "负得分"}));
    EXPECT_EQ(t->rowCount(), 13);
  }
  auto* levels = Ctl<QTableWidget>(&dlg, CPkScoreGrade::kLevelTable);
  auto* match = Ctl<QTableWidget>(&dlg, CPkScoreGrade::kMatchTable);
  // The two scores of a checked level row add up to 20: 10 and 10 at difference 0, 20 and 0 at
  // difference 12. In the match table they add up to 2, as in 1.5 and 0.5.
  EXPECT_EQ(Row(levels, 0), (std::vector<std::string>{"0", "10", "10"}));
  EXPECT_EQ(Row(levels, 12), (std::vector<std::string>{"12", "20", "0"}));
  EXPECT_EQ(Row(match, 1), (std::vector<std::string>{"1", "1.5", "0.5"}));
  EXPECT_EQ(Row(match, 3), (std::vector<std::string>{"3", "2", "0"}));
  EXPECT_EQ(Text(&dlg, CPkScoreGrade::kForfeitMatch), "1.5");
  EXPECT_EQ(Text(&dlg, CPkScoreGrade::kForfeitLevel), "12");
  EXPECT_EQ(Text(&dlg, CPkScoreGrade::kForfeitJs), "2");
  EXPECT_TRUE(Ctl<QLineEdit>(&dlg, CPkScoreGrade::kByeJs)->isReadOnly());
}

TEST(PkScoreGrade, TableFilesAndTheirDefaults) {
  // The first case numbers its level entries 1, 2 and 4, and the gap ends the list, so two rows
  // are expected. Without a Bye section the bye takes 2.5 and 14 from Forfeit, but its Js stays 0
  // while the forfeit's is 3. The other two cases expect no rows and the built-in 1.5, 12 and 0;
  // in the last one the entry with Ordinal 40000 adds no row.
  struct Case {
    const char* name;
    const char* selector;   // PkScoreM.ini, null for none
    const char* table;      // the named table file, null for none
    int levelRows, matchRows;
    const char* bye[3];     // 3122, 3123, 3125
    const char* forfeit[3]; // 3120, 3121, 3124
  } cases[] = {
      {"no Bye section: the forfeit values", "[Form3]\nfile=Mine.ini\n",
       "[StandardID1]\nOrdinal=0\nVictory=10\nFail=10\n[StandardID2]\nOrdinal=2\nVictory=12.5\nFail=7.5\n"
       "[StandardID4]\nOrdinal=4\nVictory=14\nFail=6\n[Forfeit]\nToopScore=2.5\nScore=14\nJs=3\n",
       2, 0, {"2.5", "14", "0"}, {"2.5", "14", "3"}},
      {"missing table file", "[Form3]\nfile=Gone.ini\n", nullptr, 0, 0, {"1.5", "12", "0"}, {"1.5", "12", "0"}},
      {"no selector: the default file", nullptr,
       "[ToopScoreID1]\nOrdinal=40000\nVictory=1\nFail=1\n", 0, 0, {"1.5", "12", "0"}, {"1.5", "12", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir prog;
    if (c.selector) prog.Write("PkScoreM.ini", c.selector);
    // With a selector the table goes into the file that selector names; without one it goes into
    // PkScore20.ini, the default name.
    if (c.table) prog.Write(c.selector ? "Mine.ini" : "PkScore20.ini", c.table);
    // Form number 3 matches the [Form3] section of the selectors. Both files are written before
    // this point so that the tables can find them.
    CPkScore tables(3);
    CPkScoreGrade dlg(&tables.Tables());
    EXPECT_EQ(Ctl<QTableWidget>(&dlg, CPkScoreGrade::kLevelTable)->rowCount(), c.levelRows);
    EXPECT_EQ(Ctl<QTableWidget>(&dlg, CPkScoreGrade::kMatchTable)->rowCount(), c.matchRows);
    if (c.levelRows == 2) {
      EXPECT_EQ(Row(Ctl<QTableWidget>(&dlg, CPkScoreGrade::kLevelTable), 1),
                (std::vector<std::string>{"2", "12.5", "7.5"}));
    }
    const int bye[3] = {CPkScoreGrade::kByeMatch, CPkScoreGrade::kByeLevel, CPkScoreGrade::kByeJs};
    const int forfeit[3] = {CPkScoreGrade::kForfeitMatch, CPkScoreGrade::kForfeitLevel, CPkScoreGrade::kForfeitJs};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Text(&dlg, bye[i]), c.bye[i]);
      EXPECT_EQ(Text(&dlg, forfeit[i]), c.forfeit[i]);
    }
  }
}

TEST(PkScoreGrade, TheMatchPageDetailsButtonShowsTheChosenForm) {
  ProgramDir prog;
  // Form1 names a table file and Form0 does not, so the 16 expected below can only come from
  // following pkScore = 1 to Other.ini.
  prog.Write("PkScoreM.ini", "[Form0]\nname=标准\n[Form1]\nname=加分\nfile=Other.ini\n");
  prog.Write("Other.ini", "[Forfeit]\nToopScore=3\nScore=16\n");
  Driver dialogs;
  std::string caption, forfeit;
  // Title and text are copied while the dialog is in hand, so the checks after the click do not
  // depend on how long the page keeps it.
  dialogs.drive = [&](QDialog& d) {
    caption = d.windowTitle().toStdString();
    forfeit = Text(&d, CPkScoreGrade::kForfeitLevel);
  };
  MatchMethodRecord rec;
  rec.BsType = 1;
  rec.ToopType = 2;  // a card-game team
  rec.pkScore = 1;
  CStep2 page;
  page.SetDialogs(&dialogs);
  page.SetRecord(&rec);
  page.FillFromRecord();
  auto* details = Ctl<QAbstractButton>(&page, es::mm::kCardDetails);
  // click() does nothing on a disabled button, so without this check a disabled one would show up
  // only as an empty caption.
  ASSERT_TRUE(details->isEnabled());
  details->click();
  EXPECT_EQ(caption, "升级扑克得分表");
  EXPECT_EQ(forfeit, "16");
}

TEST(SetRankingsDlg, ANewRuleSet) {
  CSetRankingsDlg dlg(nullptr);
  EXPECT_EQ(dlg.windowTitle().toStdString(), "棋规设计");
  QWidget* match = Page(dlg, CSetRankingsDlg::kMatchPage);
  EXPECT_EQ(Ctl<QComboBox>(match, es::mm::kSystem)->currentText().toStdString(), "积分编排制");
  EXPECT_FALSE(Ctl<QCheckBox>(match, es::mm::kTeam)->isChecked());
  EXPECT_EQ(Text(match, es::mm::kVictory), "2");
  EXPECT_EQ(Text(match, es::mm::kDeuce), "1");
  EXPECT_EQ(Text(match, es::mm::kFail), "0");
  // isHidden reports an explicit hide even though the dialog was never shown; isVisible would be
  // false for every control here.
  EXPECT_TRUE(Ctl(match, es::mm::kRoundsLabel)->isHidden());
  EXPECT_TRUE(Ctl(match, es::mm::kRounds)->isHidden());
  EXPECT_EQ(TabTexts(dlg), (std::vector<std::string>{"基本信息", "排名方法", "退赛方法"}));
  EXPECT_EQ(dlg.Tabs().ShownPage(), CSetRankingsDlg::kMatchPage);
}

TEST(SetRankingsDlg, AnEmptyNameKeepsTheEntries) {
  auto ui = pf::test::Ui();
  CSetRankingsDlg dlg(nullptr);
  // The dialog has to be shown, or the later isVisible check could not tell a refused OK from a
  // closed window.
  dlg.show();
  QWidget* match = Page(dlg, CSetRankingsDlg::kMatchPage);
  // The default is 2, so a 3 after the refused OK proves that the entry was kept and not filled in
  // afresh.
  Ctl<QLineEdit>(match, es::mm::kVictory)->setText("3");
  Click(&dlg, CSetRankingsDlg::kOk);
  EXPECT_EQ(ui->LastText(), "名称不能为空");
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(Text(match, es::mm::kVictory), "3");
  Ctl<QLineEdit>(&dlg, CSetRankingsDlg::kName)->setText("三分制");
  Click(&dlg, CSetRankingsDlg::kOk);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Result().Title, "三分制");
  EXPECT_FLOAT_EQ(dlg.Result().match.victory, 3.0f);
}

TEST(SetRankingsDlg, TabsFollowTheMatchPage) {
  CSetRankingsDlg dlg(nullptr);
  QWidget* match = Page(dlg, CSetRankingsDlg::kMatchPage);
  // click() also emits clicked, which setChecked would not, so the page reacts as it does to a
  // user.
  Ctl<QCheckBox>(match, es::mm::kTeam)->click();
  EXPECT_EQ(TabTexts(dlg), (std::vector<std::string>{"基本信息", "排名方法", "退赛方法", "团体排名方法"}));
  Ctl<QComboBox>(match, es::mm::kTeamKind)->setCurrentIndex(1);  // fixed boards
  // Fixed boards drop the withdrawal and team ranking tabs and add one for the players' own
  // ranking, so four tabs become three.
  EXPECT_EQ(TabTexts(dlg), (std::vector<std::string>{"基本信息", "排名方法", "个人排名方法"}));
  EXPECT_EQ(dlg.TabFlags(), es::kFollowMemberRanking);
  EXPECT_EQ(dlg.Tabs().ShownPage(), CSetRankingsDlg::kMatchPage);
  // The ranking tab ranks teams, the member tab the players.
  auto* tabs = Ctl<QTabWidget>(&dlg, CSetRankingsDlg::kTabs);
  // Tab positions shift with the set of tabs, while Page takes a fixed page number. Position 1 is
  // the ranking page and position 2 the second ranking page only for the three tabs above.
  tabs->setCurrentIndex(1);
  auto* ranking = static_cast<CStep3*>(Page(dlg, CSetRankingsDlg::kRankingPage));
  EXPECT_EQ(ranking->Rules().toopType, 1);
  tabs->setCurrentIndex(2);
  auto* members = static_cast<CStep3*>(Page(dlg, CSetRankingsDlg::kSecondRankingPage));
  EXPECT_EQ(members->Rules().toopType, 0);
  EXPECT_EQ(members->Rules().rankContext, 2);
  EXPECT_EQ(dlg.Tabs().ShownPage(), CSetRankingsDlg::kSecondRankingPage);
}

// Fills a rule set with mostly non-default values, saves it, passes it through the designer
// without an edit and saves again. A key that the designer drops, resets or writes differently
// changes the bytes.
TEST(SetRankingsDlg, ChangeAndOkKeepEveryStoredKey) {
  es::RuleSetList list;
  es::RuleSet rs;
  rs.Title = "团体积分";
  MatchMethodRecord& m = rs.match;
  m.BpType = 0; m.BsType = 1; m.ToopType = 0; m.bXhIco = 2; m.eventType = 2; m.bTowXh = 3; m.bNullDn = 1;
  m.bOnly = 1; m.bArrangeLj = 1; m.bArrangeLy = 2; m.TowOrder = 1; m.bTowHighXh = 0; m.bWaiverCp = 1;
  m.bUpXhys = 0; m.pkScore = 0; m.Multibureau = 1; m.jusum = 0; m.victory = 3; m.deuce = 1.5f; m.fail = 0.5f;
  m.victory_h = 2.5f; m.deuce_h = 1.5f; m.fail_h = 0.5f; m.victory_c = 2; m.deuce_c = 1; m.fail_c = 0;
  m.CoachNo = 0; m.xhBalance = 1;
  // Both rankings get the same values; the three fields set after the loop belong to the first
  // ranking alone.
  for (RankingMethodRecord* r : {&rs.ranking, &rs.ranking2}) {
    r->iMaximal = 2; r->iMinimum = 1; r->bSumScore = 1; r->bVictory = 1; r->bNumberPm = 1; r->bGmcType = 1;
    r->bSex = 1; r->ifbjb = 1; r->bBoutNull = 1; r->bBoutNullType = 5; r->fBoutNulldat = 1.5f; r->fide = 1;
    r->warning_kf = 1; r->warning_type = 1; r->warning_dat = 0.5f; r->bPtf = 1; r->sPtfFormat = "1;0;";
    r->bDecrement = 1; r->bDecrMethod = 1; r->bDecrType = 1; r->bNegative = 1; r->MinIRating = 1700;
  }
  rs.ranking.bDecreWay = 1; rs.ranking.qiandsType = 2; rs.ranking.Berger_type = 1;
  rs.step4.bChampion = 1; rs.step4.bTmcType = 2; rs.step4.iThs = 5; rs.step4.iThs1 = 4; rs.step4.iTheSele = 1;
  rs.step4.iThsType = 2; rs.step4.bTdPtf = 1;
  Step5Data& w = rs.step5;
  w.AutoExit = 1; w.AuExforfei = 2; w.AuExforfei2 = 3; w.AuExBout = 4; w.AuExBoutTerm = 1; w.AuExBoutScore = 2.5f;
  w.AuExBoutScore1 = 3.5f; w.AuExMcBout = 5; w.AuExMcBoutTerm = 1; w.AuExMcBoutScore = 6; w.AuExMcBoutScore1 = 7;
  w.bTsNoRanking = 1;
  list.rows.push_back(rs);
  ASSERT_TRUE(es::SaveRuleSetStore(es::RuleSetStorePath(), list));
  // Taken after a save by the program's own writer, so the comparison is between two saves and
  // formatting cannot cause a difference.
  const std::string before = rt::StoreBytes();

  es::RegisterRuleSetDesigner();
  {
    CRankingScheme manager(nullptr, nullptr);
    auto* table = Ctl<QTableWidget>(&manager, CRankingScheme::kList);
    // Selects the whole first row, the rule set that OnChange is to open.
    table->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bool designed = false;
    // The timer is queued before OnChange because that call blocks in the designer's modal loop.
    // The loop then runs this lambda, when the designer is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* designer = qobject_cast<CSetRankingsDlg*>(QApplication::activeModalWidget());
      // A failed assertion leaves only the lambda, so designed stays false and the check after
      // OnChange fails as well.
      ASSERT_NE(designer, nullptr);
      designed = true;
      EXPECT_EQ(Text(designer, CSetRankingsDlg::kName), "团体积分");
      // Every tab visited once, as a user looking through would.
      auto* tabs = Ctl<QTabWidget>(designer, CSetRankingsDlg::kTabs);
      // Runs from the last tab down to the first, so the visit starts with a real change of tab
      // and ends on the first page before OK.
      for (int i = tabs->count() - 1; i >= 0; --i) tabs->setCurrentIndex(i);
      Click(designer, CSetRankingsDlg::kOk);
    });
    manager.OnChange();
    EXPECT_TRUE(designed);
    // The designer's OK only hands the rule set back to the manager; the manager's own OK comes
    // before the store is read again.
    Click(&manager, CRankingScheme::kOk);
  }
  // The registration is global, so it is cleared to keep the designer out of later tests.
  es::SetRuleSetDesigner(nullptr);
  EXPECT_EQ(rt::StoreBytes(), before);
}

// Its help topic quotes the captions this window has, in both languages.
TEST(RuleSetDesignerHelp, ItsHelpTopicQuotesItsControls) {
  size_t quoted = 0;
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      100000009, [] { return std::make_unique<CSetRankingsDlg>(nullptr); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // An empty list of missing captions would also result if the topic quoted nothing, so at least
  // two quotes must have been compared.
  EXPECT_GE(quoted, 2u);
}
