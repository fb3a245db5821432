// Per-user settings of the data manager and the shared text functions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>

#include "core_test_util.h"
#include "platform/folders.h"
#include "platform/password.h"
#include "platform/profile.h"
#include "platform/secret.h"
#include "matchedit/syssettings.h"

namespace {

// Checks how the data manager loads per-user settings, falls back to defaults and writes them
// back, along with the functions that name hot keys and quote SQL text. The settings file is the
// state that passes from one manager to the next, so a fixture test seeds it first, through
// profile writes or an earlier manager, and then calls initdat on a new manager and reads its
// fields. SetUp deletes the file so that no values carry over from the test before. The CoreText
// tests call plain functions and need no file.
class CoreSettings : public ::testing::Test {
 protected:
  void SetUp() override { std::remove(CMainDataSever::SettingsFile().c_str()); }
};

TEST_F(CoreSettings, MissingSettingsFileGivesDefaults) {
  CMainDataSever m;
  m.initdat();
  // The default codes run from 114 to 119, the virtual keys F3 to F8, with modifier 0 meaning the
  // key alone.
  EXPECT_EQ(m.HotKey.iSuccess_KeyCode, 114);
  EXPECT_EQ(m.HotKey.iLost_KeyCode, 115);
  EXPECT_EQ(m.HotKey.iDeuce_KeyCode, 116);
  EXPECT_EQ(m.HotKey.iForfeiteds_KeyCode, 117);
  EXPECT_EQ(m.HotKey.ixForfeited_KeyCode, 118);
  EXPECT_EQ(m.HotKey.ihForfeited_KeyCode, 119);
  for (short mod : {m.HotKey.iSuccess_Modi, m.HotKey.iLost_Modi, m.HotKey.iDeuce_Modi,
                    m.HotKey.iForfeiteds_Modi, m.HotKey.ixForfeited_Modi, m.HotKey.ihForfeited_Modi})
    EXPECT_EQ(mod, 0);
  EXPECT_EQ(m.EditScore, 1);
  EXPECT_EQ(m.EditSeat, 1);
  EXPECT_EQ(m.Lock, 0);
  EXPECT_EQ(m.MoustTwo, 0);
  EXPECT_EQ(m.ResultShow, 0);
  EXPECT_EQ(m.NumberShow, 0);
  EXPECT_EQ(m.ReportSavePath, GetDocumentsDir());
  EXPECT_TRUE(m.WebPasswd.empty());
  EXPECT_TRUE(m.WebLoginName.empty());
  // The shipped deployment setting, not a value of the code, and kept only
  // as its digest.
  EXPECT_NE(m.PassWd, "48205");
  EXPECT_TRUE(LockPasswordMatches("48205", m.PassWd));
}

TEST_F(CoreSettings, ValuesAreReadAsStored) {
  const std::string f = CMainDataSever::SettingsFile();
  // The path is 80 bytes in UTF-8 and must come back whole, whereas the login name below is cut.
  const std::string longPath = "/srv/reports/" + std::string(60, 'x') + "/报告";
  WritePrivateProfileString("SysParameter", "Lock", "5", f);
  WritePrivateProfileString("SysParameter", "EditScore", "0", f);
  WritePrivateProfileString("SysParameter", "MoustTwo", "3", f);
  WritePrivateProfileString("SysParameter", "ReportSavePath", longPath, f);
  WritePrivateProfileString("SysParameter", "PassWd", "plain-old", f);  // written before protection
  WritePrivateProfileString("SysParameter", "WebLoginName", std::string(70, 'n'), f);
  WritePrivateProfileString("RESULTSINPUTHOTKEY", "iDeuce_KeyCode", "65", f);
  WritePrivateProfileString("RESULTSINPUTHOTKEY", "iDeuce_Modi", "6", f);
  CMainDataSever m;
  m.initdat();
  // Lock is reduced to a flag, so the stored 5 loads as 1, while MoustTwo keeps its 3.
  EXPECT_EQ(m.Lock, 1);
  EXPECT_EQ(m.EditScore, 0);
  EXPECT_EQ(m.MoustTwo, 3);
  EXPECT_EQ(m.ReportSavePath, longPath);
  EXPECT_NE(m.PassWd, "plain-old");
  EXPECT_TRUE(LockPasswordMatches("plain-old", m.PassWd));
  // Of the 70 characters stored, the first 49 are kept.
  EXPECT_EQ(m.WebLoginName, std::string(49, 'n'));
  EXPECT_EQ(m.HotKey.iDeuce_KeyCode, 65);
  EXPECT_EQ(m.HotKey.iDeuce_Modi, 6);
}

TEST_F(CoreSettings, PasswordIsStoredProtectedAndReadsBack) {
  {
    // This manager is destroyed at the end of the block, so anything its release writes is in the
    // file before the raw bytes are read.
    CMainDataSever m;
    m.initdat();
    m.PassWd = "锁定密码'42";  // a clear value is digested, never written as it is
    m.HotKey.iSuccess_KeyCode = 90;
    ASSERT_TRUE(m.SaveSysSettings());
  }
  std::string raw;
  ASSERT_TRUE(pf::ReadWholeFile(CMainDataSever::SettingsFile(), raw));
  // Searches for the first four characters only, so a partly clear password would also be caught.
  EXPECT_EQ(raw.find("锁定密码"), std::string::npos);
  std::string stored = GetPrivateProfileString("SysParameter", "PassWd", "", CMainDataSever::SettingsFile());
  EXPECT_FALSE(stored.empty());
  EXPECT_NE(stored, "锁定密码'42");

  CMainDataSever m;
  m.initdat();
  // A value that is already a digest must load unchanged; digesting it again would stop the
  // password from matching.
  EXPECT_EQ(m.PassWd, stored);
  EXPECT_TRUE(LockPasswordMatches("锁定密码'42", m.PassWd));
  EXPECT_FALSE(LockPasswordMatches("锁定密码'4", m.PassWd));
  EXPECT_EQ(m.HotKey.iSuccess_KeyCode, 90);
}

TEST_F(CoreSettings, PasswordEncryptedByEarlierVersionsStillUnlocks) {
  // Seeds the ProtectSecret form, which initdat has to turn into a digest that still matches the
  // same clear text.
  WritePrivateProfileString("SysParameter", "PassWd", pf::ProtectSecret("旧密码9"), CMainDataSever::SettingsFile());
  CMainDataSever m;
  m.initdat();
  EXPECT_TRUE(pf::IsPasswordDigest(m.PassWd));
  EXPECT_TRUE(LockPasswordMatches("旧密码9", m.PassWd));
  EXPECT_FALSE(LockPasswordMatches("旧密码", m.PassWd));
}

TEST_F(CoreSettings, ReleaseWritesMoustTwoAndLockButtonWritesLock) {
  {
    CMainDataSever m;
    m.initdat();
    // No save call follows this assignment, so the value can reach the file only through the
    // manager's destruction.
    m.MoustTwo = 2;
    EXPECT_TRUE(m.SetLock(1));
  }  // no competition was ever opened
  const std::string f = CMainDataSever::SettingsFile();
  // The fallback of -1 tells a key that was never written from a stored number.
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "MoustTwo", -1, f), 2);
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "Lock", -1, f), 1);
}

// A settings save killed before its rename left its temporary file beside
// the settings file: the next start removes it and reads the settings saved
// before.
TEST_F(CoreSettings, AStartRemovesWhatAKilledSettingsSaveLeftBehind) {
  const std::string f = CMainDataSever::SettingsFile();
  ASSERT_TRUE(WritePrivateProfileString("SysParameter", "EditScore", "0", f));
  const std::string left = pf::JoinPath(GetDocumentsDir(), ".qorl.ini.Xk3vQ9");
  // The temporary stream closes at the end of the statement, so no later write can renew the file
  // time set below.
  std::ofstream(left) << "[SysParameter]\nEditSc";
  // Dates the leftover ten minutes back, so it does not look like a file just written.
  struct timespec times[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, left.c_str(), times, 0), 0);
  CMainDataSever m;
  m.initdat();
  EXPECT_FALSE(pf::FileExists(left));
  // The default is 1, so a 0 proves that the earlier settings were read.
  EXPECT_EQ(m.EditScore, 0);
}

TEST(CoreText, HotKeyTexts) {
  // The modifier is a sum of bits: 1 is Shift, 2 is Ctrl and 4 is Alt, so 6 gives Ctrl+Alt.
  EXPECT_EQ(GetHotKeyText(116, 6), "Ctrl+Alt+F5");
  EXPECT_EQ(GetHotKeyText(116, 7), "Ctrl+Alt+Shift+F5");
  EXPECT_EQ(GetHotKeyText(114, 0), "F3");
  EXPECT_EQ(GetHotKeyText('A', 2 | 8), "Ctrl+A");  // only the low three bits count
  EXPECT_EQ(GetKeyNameTextOf(46), "Delete");
  EXPECT_EQ(GetKeyNameTextOf(33), "Page up");
  EXPECT_EQ(GetKeyNameTextOf(110), "Num del");
}

TEST(CoreText, SqlQuoteStrDoublesQuotes) {
  // Only the inner quotes are doubled; the enclosing quotes of the SQL literal are left to the
  // caller.
  EXPECT_EQ(SqlQuoteStr("O'Neil"), "O''Neil");
  EXPECT_EQ(SqlQuoteStr("''"), "''''");
  EXPECT_EQ(SqlQuoteStr("无引号"), "无引号");
}

}  // namespace
