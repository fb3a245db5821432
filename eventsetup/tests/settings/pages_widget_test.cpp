// The settings pages as widgets, driven offscreen by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "platform/qt_translations.h"
#include "settings_support.h"

using namespace es;
using settingstest::FakeSheet;
using settingstest::ProgramDir;

namespace {

// Makes the process's one QApplication on the first call and returns the same object afterwards,
// since Qt allows no second one. argc and argv are static because QApplication keeps referring to
// them. The object is not deleted, so the widgets of later tests still have it.
QApplication& App() {
  static int argc = 1;
  static char name[] = "eventsetup_settings_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* made = new QApplication(argc, argv);
    pf::InstallQtTranslations(made);
    return made;
  }();
  return *app;
}

// Looks a control up by the object name that ControlName gives for its id. A miss, or a control of
// another type than W, is recorded as a failure but does not stop the test, so the null pointer
// still goes back to the caller.
template <class W>
W* Find(QWidget* page, int id) {
  W* w = page->findChild<W*>(QString::fromStdString(ControlName(id)));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

QStringList Items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

}  // namespace

class SettingsPagesTest : public testing::Test {
 protected:
  // Widgets may be built only once the application exists, and the tables must be on disk before a
  // test body fills a page from them.
  void SetUp() override {
    App();
    settingstest::WriteTables(prog_);
  }
  // The fixture outlives the test body, so the program folder stays set until the page built there
  // is gone.
  ProgramDir prog_;
};

TEST_F(SettingsPagesTest, MatchMethodDialogStoresATeamMatchMovement) {
  MatchMethodRecord rec;
  CStep2 page;
  QSignalSpy flags(&page, &CStep2::FollowPageFlags);
  page.SetRecord(&rec);
  page.FillFromRecord();
  // last() must not be called on an empty spy, hence the fatal check.
  ASSERT_FALSE(flags.isEmpty());
  EXPECT_EQ(flags.last().at(0).toInt(), kFollowWithdrawal);

  auto* system = Find<QComboBox>(&page, mm::kSystem);
  system->setCurrentIndex(system->findText("对抗赛"));
  auto* team = Find<QCheckBox>(&page, mm::kTeam);
  EXPECT_TRUE(team->isChecked());
  // Choosing this system ticks the team box and locks it, so the two cannot disagree.
  EXPECT_FALSE(team->isEnabled());
  auto* movement = Find<QComboBox>(&page, mm::kTeamKind);
  ASSERT_EQ(movement->count(), 2);
  // Two of the three sections in Dks.ini are offered. The second, D6-3, is shown as 6 teams with 3
  // a side, but the record takes the section name and not this text.
  EXPECT_EQ(movement->itemText(1), "6队每方3人");
  movement->setCurrentIndex(1);
  EXPECT_EQ(flags.last().at(0).toInt(), kFollowMemberRanking);

  Find<QLineEdit>(&page, mm::kVictory)->setText("3");
  page.StoreToRecord();
  EXPECT_EQ(rec.BpType, 5);
  EXPECT_EQ(rec.ToopType, 1);
  EXPECT_EQ(rec.BsType, 1);
  EXPECT_EQ(rec.sTrxh, "D6-3");
  EXPECT_EQ(rec.victory, 3.0f);

  // Every colour display but "无(猜先)" shows its picture.
  auto* colours = Find<QComboBox>(&page, mm::kColourIcon);
  ASSERT_EQ(colours->count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(colours->itemIcon(i).isNull(), i == 3) << i;

  // The pairing options stay grey while no option dialog is installed.
  EXPECT_FALSE(Find<QPushButton>(&page, mm::kArrangeOptions)->isEnabled());
}

TEST_F(SettingsPagesTest, MatchMethodWizardHandsOverToTheRankingPage) {
  MatchMethodRecord rec;
  rec.Bout = 9;
  FakeSheet sheet;
  CNew_Step2 page(nullptr);
  page.SetSheet(&sheet);
  page.SetRecord(&rec);
  page.OnSetActive();
  EXPECT_EQ(sheet.caption, "新建组别-比赛方法");
  EXPECT_EQ(sheet.buttons, kWizBack | kWizNext);
  // isHidden() is asked because the page is never shown, and isVisible() would then be false for
  // every control on it.
  EXPECT_FALSE(Find<QPushButton>(&page, mm::kRuleSet)->isHidden());

  Find<QCheckBox>(&page, mm::kTeam)->click();
  Find<QComboBox>(&page, mm::kTeamKind)->setCurrentIndex(1);
  auto* players = Find<QLineEdit>(&page, mm::kPlayers);
  EXPECT_FALSE(players->isReadOnly());
  players->setText("4");
  EXPECT_EQ(page.OnWizardNext(), 0);
  EXPECT_EQ(rec.ToopType, 1);
  EXPECT_EQ(rec.iThs, 4);
  // A fixed-board team adds the member ranking to the withdrawal flag, where the team match above
  // replaced it.
  EXPECT_EQ(sheet.flags, kFollowWithdrawal | kFollowMemberRanking);
  EXPECT_EQ(sheet.handToop, 1);
  EXPECT_EQ(sheet.handBp, 0);
  EXPECT_EQ(sheet.handCtx, 0);
  // The rounds handed over come from rec.Bout, so the ranking page can be set up without the match
  // record.
  EXPECT_EQ(sheet.handRounds, 9);

  FakeSheet competition;
  competition.kind = WizardKind::NewCompetition;
  page.SetSheet(&competition);
  page.OnSetActive();
  EXPECT_EQ(competition.caption, "新建赛事-比赛方法");
  EXPECT_TRUE(Find<QPushButton>(&page, mm::kRuleSet)->isHidden());
}

TEST_F(SettingsPagesTest, RankingDialogMovesAndStoresMethods) {
  RankingMethodRecord rec;
  rec.rounds = 7;
  rec.sPtfFormat = "4;1;";
  CStep3 page;
  page.SetRecord(&rec);
  // The context picks the offered list, so it is set before the fill. Here that list has 29 names,
  // and the two stored ones leave 27 available.
  page.SetContext(0, 0, 0);
  page.FillFromRecord();
  auto* chosen = Find<QListWidget>(&page, rk::kChosen);
  auto* available = Find<QListWidget>(&page, rk::kAvailable);
  EXPECT_EQ(Items(chosen), (QStringList{"累进分", "对手分"}));
  EXPECT_EQ(available->count(), 27);
  EXPECT_EQ(available->item(0)->text(), "小分");

  // The first available name, code 14, is appended at row 2 and selected. "↑" then swaps it with
  // code 1, so 4;1;14 becomes 4;14;1.
  Find<QPushButton>(&page, rk::kChoose)->click();
  EXPECT_EQ(chosen->currentRow(), 2);
  Find<QPushButton>(&page, rk::kUp)->click();
  Find<QRadioButton>(&page, rk::kByPoints)->click();
  page.StoreToRecord();
  EXPECT_EQ(rec.sPtfFormat, "4;14;1;");
  EXPECT_EQ(rec.bGmcType, 1);

  // Choosing the top entry by hand turns "↑" off.
  chosen->setCurrentRow(0);
  EXPECT_FALSE(Find<QPushButton>(&page, rk::kUp)->isEnabled());
  EXPECT_TRUE(Find<QPushButton>(&page, rk::kDown)->isEnabled());
}

TEST_F(SettingsPagesTest, RankingWizardPageGoesWhereTheFlagsSay) {
  RankingMethodRecord rec;
  rec.rounds = 7;
  FakeSheet sheet;
  sheet.kind = WizardKind::NewCompetition;
  sheet.flags = kFollowTeamRanking;
  CNew_Step3 page;
  page.SetSheet(&sheet);
  page.SetRecord(&rec);
  page.SetContext(0, 0, 0);
  page.OnSetActive();
  EXPECT_EQ(sheet.buttons, kWizBack | kWizNext);
  EXPECT_EQ(page.OnWizardNext(), 5);
  // The page both returns the target index and sets it on the sheet, and the two must agree.
  EXPECT_EQ(sheet.activePage, 5);

  page.SetRole(RankPageRole::SecondRanking);
  // The same page object now plays the second ranking. It is activated again so that the caption
  // and buttons are written for the new role.
  page.OnSetActive();
  EXPECT_EQ(sheet.caption, "新建赛事-个人排名方法");
  EXPECT_EQ(sheet.buttons, kWizBack | kWizFinish);
  EXPECT_EQ(page.OnWizardBack(), 5);
  EXPECT_TRUE(page.OnWizardFinish());
  EXPECT_TRUE(sheet.finished);
}

TEST_F(SettingsPagesTest, DialogPageKeysStayInsideThePage) {
  MatchMethodRecord rec;
  QDialog host;
  auto* layout = new QVBoxLayout(&host);
  // The host owns the page and is declared after the record, so the page is destroyed before the
  // record it points to.
  auto* page = new CStep2(&host);
  layout->addWidget(page);
  page->SetRecord(&rec);
  page->FillFromRecord();
  host.show();
  // Keyboard focus is given only inside the active window, so without this call focusWidget()
  // would not report the rounds field.
  QApplication::setActiveWindow(&host);
  auto* rounds = Find<QLineEdit>(page, mm::kRounds);
  rounds->setFocus();

  // Escape does not close the host.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(rounds, &escape);
  EXPECT_TRUE(host.isVisible());
  // QDialog::Rejected is 0 as well, so this line rules out an accept, while the visibility check
  // rules out a close.
  EXPECT_EQ(host.result(), 0);

  // Enter moves on to another control instead of pressing the default button.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(rounds, &enter);
  EXPECT_TRUE(host.isVisible());
  QWidget* after = QApplication::focusWidget();
  EXPECT_NE(after, rounds);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  // With no focused control the key is not sent, and the next check fails instead of the test
  // crashing.
  if (after) QApplication::sendEvent(after, &up);
  EXPECT_EQ(QApplication::focusWidget(), rounds);
}
