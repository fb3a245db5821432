// The bars reach the data-editing dialogs: the settings command and the
// password that ends the data lock.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "commands.h"
#include "edit_actions.h"
#include "report_actions.h"
#include "sele_arrang_dlg.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/password.h"
#include "platform/profile.h"
#include "test_support.h"

namespace {

// Answers the next modal dialog: types `password` into its password box
// (when given) and presses OK, or Cancel.
void AnswerNextDialog(const QString& password, bool ok) {
  QTimer::singleShot(0, [password, ok] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr) << "no dialog opened";
    if (!password.isNull()) {
      auto* e = d->findChild<QLineEdit*>("3067");
      ASSERT_NE(e, nullptr);
      e->setText(password);
    }
    if (!ok) {
      d->reject();
      return;
    }
    auto* b = d->findChild<QAbstractButton*>(QString::number(1));
    ASSERT_NE(b, nullptr);
    b->click();
  });
}

class DataEditingActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCommandActions();
    RegisterDataEditingActions();
    pf::test::Ui()->Clear();
  }
  void TearDown() override {
    ClearCommandActions();
    SetArrangeVipHook(nullptr);
  }
};

TEST_F(DataEditingActions, TheBookletCommandIsRegistered) { EXPECT_TRUE(HasCommandAction(ID_PROGRAMME)); }

// Only the prints that exist light up their commands.
TEST_F(DataEditingActions, ReportCommandsWithTheirPrintsAreRegistered) {
  RegisterReportActions();
  EXPECT_TRUE(HasCommandAction(ID_REPORT_DISK));
  EXPECT_TRUE(HasCommandAction(ID_REPORT_ROLLCALL));
  EXPECT_TRUE(HasCommandAction(ID_QRCODE));
  EXPECT_TRUE(HasCommandAction(ID_REPORT_RESULTS));
  EXPECT_TRUE(HasCommandAction(ID_REPORT_RANKING));
  for (int id : {ID_REPORT_NAMEFROM, ID_REPORT_NAME, ID_REPORT_JFCAR, ID_REPORT_HONOUR, ID_REPORT_COUNT,
                 ID_REPORT_DATASHEET})
    EXPECT_TRUE(HasCommandAction(id)) << id;
  CommandContext none;
  EXPECT_FALSE(RunCommandAction(ID_REPORT_DISK, none).ok);
}

TEST_F(DataEditingActions, TheLockEndsOnlyWithItsPassword) {
  ASSERT_TRUE(static_cast<bool>(GetUnlockCheck()));
  const std::string digest = pf::MakePasswordDigest("开锁");
  AnswerNextDialog("开锁", true);
  EXPECT_TRUE(GetUnlockCheck()(digest));
  AnswerNextDialog("错的", true);
  EXPECT_FALSE(GetUnlockCheck()(digest));
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);  // the wrong password is said
  AnswerNextDialog(QString(), false);
  EXPECT_FALSE(GetUnlockCheck()(digest));
}

TEST_F(DataEditingActions, SettingsCommandEditsTheDataManagersValues) {
  ASSERT_TRUE(HasCommandAction(ID_SYS_SETTINGS));
  CMainDataSever dm;
  dm.initdat();
  dm.EditScore = 0;
  const std::string pass = dm.PassWd;
  CommandContext c;
  c.dm = &dm;

  // Cancel: nothing changes, nothing written.
  std::string before, after;
  pf::ReadWholeFile(CMainDataSever::SettingsFile(), before);
  AnswerNextDialog(QString(), false);
  EXPECT_FALSE(RunCommandAction(ID_SYS_SETTINGS, c).ok);
  EXPECT_EQ(dm.EditScore, 0);
  pf::ReadWholeFile(CMainDataSever::SettingsFile(), after);
  EXPECT_EQ(after, before);

  // OK: the dialog's values are the data manager's and reach qorl.ini.
  AnswerNextDialog(QString(), true);
  EXPECT_TRUE(RunCommandAction(ID_SYS_SETTINGS, c).ok);
  EXPECT_EQ(dm.EditScore, 0);
  EXPECT_EQ(dm.PassWd, pass);
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "EditScore", -1, CMainDataSever::SettingsFile()), 0);

  // Without a data manager the command does nothing.
  CommandContext none;
  EXPECT_FALSE(RunCommandAction(ID_SYS_SETTINGS, none).ok);
}

}  // namespace

// The pairing-scheme dialog's advanced options open the pairing options
// dialog for the paired round and hand its values back on OK only.
TEST_F(DataEditingActions, AdvancedPairingOptionsRunTheirDialog) {
  ASSERT_TRUE(static_cast<bool>(GetArrangeVipHook()));
  ArrangeVipValues v;
  v.bTowXh = 2;
  v.bOnly = 1;
  v.TowOrder = 1;
  v.HighCHRound = 4;
  // The options dialog names its controls "ctl<id>": OK is "ctl1".
  auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      auto* b = d->findChild<QAbstractButton*>(ok ? "ctl1" : "ctl2");
      ASSERT_NE(b, nullptr);
      b->click();
    });
  };
  answer(true);
  ASSERT_TRUE(GetArrangeVipHook()(3, v, nullptr));
  EXPECT_EQ(v.bTowXh, 2);
  EXPECT_EQ(v.bOnly, 1);
  EXPECT_EQ(v.TowOrder, 1);
  EXPECT_EQ(v.HighCHRound, 4);
  answer(false);
  EXPECT_FALSE(GetArrangeVipHook()(3, v, nullptr));
  EXPECT_TRUE(HasCommandAction(ID_RULE_SETS));
  EXPECT_TRUE(HasCommandAction(ID_SCHEDULE));
}
