// The settings dialog, the lock-password dialogs and what they store.
#include <sys/stat.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "../dialogs/SysParamDlgs.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/syssettings.h"
#include "platform/folders.h"
#include "platform/password.h"
#include "platform/profile.h"
#include "platform/secret.h"
#include "help_captions.h"

namespace {

using dt::Click;
using dt::Find;
using dt::SetText;

std::string ReadAll(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// The references the main frame hands to SetSysParameter.
struct Refs {
  std::string passWd;
  int editScore = 1, editSeat = 1, resultShow = 0, numberShow = 0;
  std::string reportPath = "/srv/报表";
  ResultsInputHotKey keys;

  // Gives 1 once OK has stored the settings, and 0 after Cancel or when the file could not be
  // written.
  int Run() {
    DataViwe v;
    return v.SetSysParameter(passWd, editScore, editSeat, resultShow, numberShow, reportPath, keys);
  }
  // The hot keys are compared as raw bytes, so the comparison covers the whole struct without
  // naming its fields.
  bool operator==(const Refs& o) const {
    return passWd == o.passWd && editScore == o.editScore && editSeat == o.editSeat &&
           resultShow == o.resultShow && numberShow == o.numberShow && reportPath == o.reportPath &&
           memcmp(&keys, &o.keys, sizeof keys) == 0;
  }
};

class SysSettingsDialog : public ::testing::Test {
 protected:
  // Each test starts with no settings file, so keys found later were written by that test. The
  // edit hooks are kept aside because they are shared by the whole process.
  void SetUp() override {
    dt::App();
    file = CMainDataSever::SettingsFile();
    std::remove(file.c_str());
    refs.passWd = pf::MakePasswordDigest("旧密码");
    saved = EditHooks();
  }
  void TearDown() override {
    // One test installs a folder hook that captures a local by reference, so hooks must not
    // outlive their test. The steps below also clear away the folder that another test puts at the
    // file's path.
    SetEditHooks(saved);
    ::chmod(file.c_str(), 0644);
    ::rmdir(file.c_str());
    std::remove(file.c_str());
  }
  // The "<missing>" fallback keeps an absent key distinguishable from one stored with an empty
  // value.
  std::string Key(const char* section, const char* key) {
    return GetPrivateProfileString(section, key, "<missing>", file);
  }

  std::string file;
  Refs refs;
  DataEditHooks saved;
};

TEST_F(SysSettingsDialog, CancelWritesNothingAndKeepsTheReferences) {
  // Two keys are stored beforehand so that the comparison at the end is made against a file with
  // content, including a section the test never touches.
  ASSERT_TRUE(WritePrivateProfileString("SysParameter", "Lock", "1", file));
  ASSERT_TRUE(WritePrivateProfileString("Web", "bRanking", "0", file));
  const std::string before = ReadAll(file);
  const Refs old = refs;
  // The current hooks are copied and one is replaced, so the others stay as they were.
  DataEditHooks h = EditHooks();
  h.editResultHotKeys = [](ResultsInputHotKey& k, QWidget*) {
    k.iSuccess_KeyCode = 65;
    return true;
  };
  SetEditHooks(h);
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    Find<QCheckBox>(d, 3062)->setChecked(false);
    Find<QRadioButton>(d, 3069)->setChecked(true);
    SetText(d, 1012, "/elsewhere");
    Click(d, 3089);  // the hot-key dialog ends with OK ...
    Click(d, IDCANCEL);  // ... but the settings are cancelled
  });
  // The hot-key hook returned true, so the dialog had already accepted key code 65. Cancel must
  // drop that too: the file stays identical byte for byte and refs equals the copy taken before.
  EXPECT_EQ(refs.Run(), 0);
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_TRUE(refs == old);
}

TEST_F(SysSettingsDialog, OkWritesEveryKeyInOrderAndUpdatesTheReferences) {
  DataEditHooks h = EditHooks();
  h.editResultHotKeys = [](ResultsInputHotKey& k, QWidget*) {
    k.iSuccess_KeyCode = 65;
    k.ihForfeited_Modi = 6;
    return true;
  };
  SetEditHooks(h);
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    EXPECT_TRUE(Find<QCheckBox>(d, 1007)->isChecked());  // PairBoardUpdta defaults to on
    EXPECT_EQ(dt::Text(d, 1012), "/srv/报表");
    // Refs starts with editScore 1, editSeat 1, resultShow 0 and numberShow 0. Clearing 3063 turns
    // editSeat to 0, 3069 sets resultShow to 1 and 1053 sets numberShow to 1. Box 3062 is left
    // alone, so editScore stays 1.
    Find<QCheckBox>(d, 1007)->setChecked(false);
    Find<QCheckBox>(d, 3063)->setChecked(false);
    Find<QRadioButton>(d, 3069)->setChecked(true);
    Find<QRadioButton>(d, 1053)->setChecked(true);
    SetText(d, 1012, "/data/报表 2");
    Click(d, 3089);
    Click(d, IDOK);
  });
  // OK without a visit to the password dialog has to write the same digest back, not a digest of
  // the digest.
  const std::string oldPw = refs.passWd;
  ASSERT_EQ(refs.Run(), 1);

  EXPECT_EQ(refs.editScore, 1);
  EXPECT_EQ(refs.editSeat, 0);
  EXPECT_EQ(refs.resultShow, 1);
  EXPECT_EQ(refs.numberShow, 1);
  EXPECT_EQ(refs.reportPath, "/data/报表 2");
  EXPECT_EQ(refs.keys.iSuccess_KeyCode, 65);
  EXPECT_EQ(refs.keys.ihForfeited_Modi, 6);
  EXPECT_EQ(refs.passWd, oldPw);

  // The file did not exist before, so the order of the pairs read back is the order in which the
  // dialog wrote them. Comparing the whole list also catches an extra key.
  std::vector<std::string> sysKeys;
  for (const auto& kv : GetPrivateProfileSection("SysParameter", file)) sysKeys.push_back(kv.first);
  EXPECT_EQ(sysKeys, (std::vector<std::string>{"PairBoardUpdta", "PassWd", "EditScore", "EditSeat",
                                               "ResultShow", "NumberShow", "ReportSavePath"}));
  EXPECT_EQ(Key("SysParameter", "PairBoardUpdta"), "0");
  EXPECT_EQ(Key("SysParameter", "PassWd"), oldPw);
  EXPECT_EQ(Key("SysParameter", "EditScore"), "1");
  EXPECT_EQ(Key("SysParameter", "EditSeat"), "0");
  EXPECT_EQ(Key("SysParameter", "ResultShow"), "1");
  EXPECT_EQ(Key("SysParameter", "NumberShow"), "1");
  EXPECT_EQ(Key("SysParameter", "ReportSavePath"), "/data/报表 2");
  // Only the two values changed by the hook differ from the defaults of ResultsInputHotKey: key
  // code 65 for iSuccess and modifier 6 for ihForfeited. The keys are compared in file order.
  const std::vector<std::pair<std::string, std::string>> hot = {
      {"iSuccess_KeyCode", "65"}, {"iSuccess_Modi", "0"},       {"iLost_KeyCode", "115"},
      {"iLost_Modi", "0"},        {"iDeuce_KeyCode", "116"},    {"iDeuce_Modi", "0"},
      {"iForfeiteds_KeyCode", "117"}, {"iForfeiteds_Modi", "0"}, {"ixForfeited_KeyCode", "118"},
      {"ixForfeited_Modi", "0"},  {"ihForfeited_KeyCode", "119"}, {"ihForfeited_Modi", "6"}};
  EXPECT_EQ(GetPrivateProfileSection("RESULTSINPUTHOTKEY", file), hot);

  // The switch is read back from the file the next time.
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    // PairBoardUpdta has no counterpart among the arguments of SetSysParameter, so the file is the
    // only place this box can get its state from. The radio button follows refs.resultShow, which
    // the first run set to 1.
    EXPECT_FALSE(Find<QCheckBox>(d, 1007)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(d, 3069)->isChecked());
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(refs.Run(), 0);
}

// With no file present, initdat fills in the defaults. They are passed to the dialog as the main
// frame would pass them, and OK without an edit must write those same values out.
TEST_F(SysSettingsDialog, MissingKeysGiveTheDefaults) {
  CMainDataSever m;
  m.initdat();
  Refs r;
  r.passWd = m.PassWd;
  r.editScore = m.EditScore;
  r.editSeat = m.EditSeat;
  r.resultShow = m.ResultShow;
  r.numberShow = m.NumberShow;
  r.reportPath = m.ReportSavePath;
  r.keys = m.HotKey;
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    EXPECT_TRUE(Find<QCheckBox>(d, 3062)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(d, 3063)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(d, 3068)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(d, 1479)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(d, 1007)->isChecked());
    EXPECT_EQ(dt::Text(d, 1012), GetDocumentsDir());
    Click(d, IDOK);
  });
  ASSERT_EQ(r.Run(), 1);
  EXPECT_EQ(Key("SysParameter", "PairBoardUpdta"), "1");
  for (const auto& [key, value] :
       std::vector<std::pair<const char*, const char*>>{{"iSuccess_KeyCode", "114"}, {"iLost_KeyCode", "115"},
                                                        {"iDeuce_KeyCode", "116"}, {"iForfeiteds_KeyCode", "117"},
                                                        {"ixForfeited_KeyCode", "118"}, {"ihForfeited_KeyCode", "119"},
                                                        {"iSuccess_Modi", "0"}, {"ihForfeited_Modi", "0"}})
    EXPECT_EQ(Key("RESULTSINPUTHOTKEY", key), value) << key;
  // The installation's initial password is what the file now holds, as a digest.
  EXPECT_TRUE(LockPasswordMatches("48205", Key("SysParameter", "PassWd")));
}

TEST_F(SysSettingsDialog, HotKeysAndFolderGoThroughTheirDialogs) {
  // The folder hook writes here through a reference, so the string must live until Run has
  // returned.
  std::string startedAt;
  DataEditHooks h = EditHooks();
  h.editResultHotKeys = [](ResultsInputHotKey& k, QWidget*) {
    // The hook changes the key and then reports a cancel. The stored code must remain 115, so the
    // dialog may take over the hook's changes only when it returns true.
    k.iLost_KeyCode = 66;
    return false;  // the hot-key dialog is cancelled
  };
  h.chooseFolder = [&startedAt](QWidget*, const std::string& title, const std::string& start) {
    EXPECT_EQ(title, pf::LoadStr(118));
    startedAt = start;
    return std::string("/chosen/文件夹");
  };
  SetEditHooks(h);
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    // The path is typed but not yet stored, which shows that the folder dialog starts from the
    // field's present text and not from refs.reportPath.
    SetText(d, 1012, "/typed/here");
    Click(d, 1013);
    EXPECT_EQ(dt::Text(d, 1012), "/chosen/文件夹");
    Click(d, 3089);
    Click(d, IDOK);
  });
  ASSERT_EQ(refs.Run(), 1);
  EXPECT_EQ(startedAt, "/typed/here");
  EXPECT_EQ(refs.reportPath, "/chosen/文件夹");
  EXPECT_EQ(refs.keys.iLost_KeyCode, 115);
  EXPECT_EQ(Key("RESULTSINPUTHOTKEY", "iLost_KeyCode"), "115");

  // Without a hot-key editor the button is greyed.
  h.editResultHotKeys = nullptr;
  SetEditHooks(h);
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    EXPECT_FALSE(Find<QWidget>(d, 3089)->isEnabled());
    Click(d, IDCANCEL);
  });
  refs.Run();
}

TEST_F(SysSettingsDialog, AFileThatCannotBeWrittenIsReportedAndChangesNothing) {
  // A folder where the file should be: the write must fail.
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
  // The write has to succeed before any reference is assigned. Here it fails, so Run gives 0, refs
  // equals this copy, and a single message names the file.
  const Refs old = refs;
  dt::WhenOpen<CSetSysParameter>([](CSetSysParameter* d) {
    Find<QCheckBox>(d, 3062)->setChecked(false);
    SetText(d, 1012, "/new/path");
    Click(d, IDOK);
  });
  EXPECT_EQ(refs.Run(), 0);
  EXPECT_TRUE(refs == old);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find(file), std::string::npos);
}

// ---------------------------------------------------------------------------

// Changes the password through the settings dialog: `steps` are (old, new,
// confirmation) tried in turn in the password dialog, which must close on
// the last one.
int ChangePassword(Refs& refs, std::vector<std::array<std::string, 3>> steps) {
  // The drive for the password dialog is queued inside the outer drive, just before the click on
  // 3064 that opens it, because that click returns only when the password dialog has closed. The
  // steps are captured by value since both drives run later from the event loop.
  dt::WhenOpen<CSetSysParameter>([steps](CSetSysParameter* d) {
    dt::WhenOpen<CSetPassWd>([steps](CSetPassWd* p) {
      for (const auto& s : steps) {
        SetText(p, 3071, s[0]);
        SetText(p, 3065, s[1]);
        SetText(p, 3066, s[2]);
        Click(p, IDOK);
      }
      // A dialog still visible here refused its last step. It is cancelled so that the settings
      // dialog beneath can go on to its OK. The result of Run is therefore that of the settings
      // dialog and says nothing about the password.
      if (p->isVisible()) Click(p, IDCANCEL);
    });
    Click(d, 3064);
    Click(d, IDOK);
  });
  return refs.Run();
}

TEST_F(SysSettingsDialog, PasswordChangeChecksOldAndConfirmationAndStoresADigest) {
  // The first attempt has a wrong old password and brings up text 82. The second has a
  // confirmation that differs and brings up text 84. The third matches and closes without a
  // message.
  ASSERT_EQ(ChangePassword(refs, {{"错的", "新1", "新1"}, {"旧密码", "新1", "新2"}, {"旧密码", "新1", "新1"}}), 1);
  EXPECT_EQ(dt::Shown(), (std::vector<std::string>{pf::LoadStr(82), pf::LoadStr(84)}));
  const std::string first = refs.passWd;
  EXPECT_TRUE(pf::IsPasswordDigest(first));
  EXPECT_TRUE(LockPasswordMatches("新1", first));
  EXPECT_FALSE(LockPasswordMatches("旧密码", first));
  EXPECT_EQ(Key("SysParameter", "PassWd"), first);
  // The new password must not appear in the file in plain form.
  EXPECT_EQ(ReadAll(file).find("新1"), std::string::npos);

  // The same password saved again gives another text (a new salt).
  ASSERT_EQ(ChangePassword(refs, {{"新1", "新1", "新1"}}), 1);
  EXPECT_NE(refs.passWd, first);
  EXPECT_TRUE(LockPasswordMatches("新1", refs.passWd));

  // An empty new password is accepted.
  ASSERT_EQ(ChangePassword(refs, {{"新1", "", ""}}), 1);
  EXPECT_TRUE(LockPasswordMatches("", refs.passWd));
  EXPECT_FALSE(LockPasswordMatches("新1", refs.passWd));
}

TEST_F(SysSettingsDialog, CancelledPasswordChangeKeepsThePassword) {
  const std::string before = refs.passWd;
  // The result is 1 because the settings themselves were confirmed; only the password dialog was
  // cancelled.
  ASSERT_EQ(ChangePassword(refs, {{"错的", "x", "x"}}), 1);  // left open, then cancelled
  EXPECT_EQ(refs.passWd, before);
}

// ---------------------------------------------------------------------------

int Unlock(const std::string& stored, const std::string& typed, bool cancel = false) {
  // OK is clicked just once, so a wrong password has to close the dialog with 0 after its message.
  // A dialog that stayed open for another try would be reported as a failure by WhenOpen.
  dt::WhenOpen<CUpPassWd>([typed, cancel](CUpPassWd* d) {
    auto* e = Find<QLineEdit>(d, 3067);
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    e->setText(QString::fromStdString(typed));
    Click(d, cancel ? IDCANCEL : IDOK);
  });
  return DataViwe().ShowUpPassWd(stored);
}

TEST_F(SysSettingsDialog, UnlockComparesDigests) {
  struct Case {
    std::string typed;
    bool cancel;
    int result;
    int messages;
  };
  // A mere beginning of the password fails like an empty entry, each with one message. Cancel
  // gives 0 even with the right password typed, and shows nothing.
  const Case cases[] = {{"旧密码", false, 1, 0}, {"旧密", false, 0, 1}, {"", false, 0, 1}, {"旧密码", true, 0, 0}};
  for (const Case& c : cases) {
    // Messages pile up across dialogs, so they are cleared to let each case count its own.
    pf::test::Ui()->Clear();
    EXPECT_EQ(Unlock(refs.passWd, c.typed, c.cancel), c.result) << c.typed;
    ASSERT_EQ(pf::test::Ui()->Count(), static_cast<size_t>(c.messages)) << c.typed;
    if (c.messages) { EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(83)); }
  }
}

TEST_F(SysSettingsDialog, EarlierStoredFormsStillUnlock) {
  // Encrypted by an earlier version.
  ASSERT_TRUE(WritePrivateProfileString("SysParameter", "PassWd", pf::ProtectSecret("加密的"), file));
  // initdat has to turn the encrypted value into a form that ShowUpPassWd accepts. Once a password
  // is stored, the initial one no longer unlocks.
  CMainDataSever m;
  m.initdat();
  EXPECT_EQ(Unlock(m.PassWd, "加密的"), 1);
  EXPECT_EQ(Unlock(m.PassWd, "48205"), 0);

  // No value yet: the installation's initial password.
  std::remove(file.c_str());
  CMainDataSever fresh;
  fresh.initdat();
  // Even with no file, PassWd must not hold the initial password in plain form, yet that password
  // still unlocks.
  EXPECT_NE(fresh.PassWd, "48205");
  EXPECT_EQ(Unlock(fresh.PassWd, "48205"), 1);
}

}  // namespace

// Its help topic quotes the captions this window has, in both languages.
TEST(SysSettingsHelp, ItsHelpTopicQuotesItsControls) {
  dt::App();
  size_t quoted = 0;
  const QStringList missing = pf::test::CaptionsNotInWindowEitherLanguage(
      500000001, [] { return std::make_unique<CSetSysParameter>(); }, &quoted);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(" | ").toStdString();
  // Without this lower bound, a topic that quotes no caption at all would leave the missing list
  // empty and pass.
  EXPECT_GE(quoted, 2u);
}
