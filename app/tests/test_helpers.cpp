/*
 * Checks small helpers the application uses for text, settings and start-up by calling them
 * directly with literal inputs. The tests share no variables, and those that need files write them
 * first, either in a temporary folder or in the settings file. Several reuse one output variable
 * from call to call, so each expectation depends on what the calls before it left there.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <fstream>

#include "helpers.h"
#include "pairvix_app.h"
#include "platform/profile.h"
#include "test_support.h"

namespace fs = std::filesystem;

// The last character is a weighted sum modulo 11: the first sample sums to 167, remainder 2, which
// is written X.
TEST(IsValidIdCard, TableOfCases) {
  struct Case {
    const char* id;
    bool valid;
  } cases[] = {
      {"11010519491231002X", true},
      {"11010519491231002x", true},    // lower-case check character
      {"  11010519491231002X  ", true},  // blanks around are trimmed
      {"110105194912310021", false},   // wrong check character
      {"11010519491231002", false},    // 17 characters
      {"11010519491231002X1", false},  // 19 characters
      {"440524188001010014", true},
      {"44052418800101001X", false},
      {"", false},
      {"A1010519491231002X", false},   // letters among the first 17
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidIdCard(c.id), c.valid) << c.id;
}

TEST(SplitHelpers, SplitStringDropsEmptyPieces) {
  // The stale entry shows that SplitString replaces the contents, even when the input is empty.
  std::vector<std::string> out{"old"};
  SplitString(out, ",,a,,b,", ',');
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  SplitString(out, "", ',');
  EXPECT_TRUE(out.empty());
  // In UTF-8 no byte of these characters equals an ASCII separator, so a bytewise split keeps them
  // whole.
  SplitString(out, "单;位", ';');
  EXPECT_EQ(out, (std::vector<std::string>{"单", "位"}));
}

TEST(SplitHelpers, SplitBySemicolonAppends) {
  std::vector<std::string> out{"x"};
  // The result is the vector's new total, not the number added: one old entry plus two pieces
  // gives 3.
  EXPECT_EQ(SplitBySemicolon("a;b", out), 3);
  EXPECT_EQ(out, (std::vector<std::string>{"x", "a", "b"}));
  EXPECT_EQ(SplitBySemicolon(";;;", out), 3);
  EXPECT_EQ(SplitBySemicolon(";c;;d;", out), 5);
  EXPECT_EQ(out.back(), "d");
}

TEST(ReadRegistryString, ReadsTheSettingsFileAndLeavesOutputOnFailure) {
  const std::string reg = RegistryFilePath();
  ASSERT_TRUE(WritePrivateProfileString("HKLM\\Software\\X", "DisplayVersion", "2.5", reg));
  std::string out = "unchanged";
  // The same path under another root must miss, since the root is part of the section name.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\X", "DisplayVersion", out), -1);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\X", "Missing", out), -1);
  EXPECT_EQ(out, "unchanged");
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\X", "DisplayVersion", out), 0);
  EXPECT_EQ(out, "2.5");
  // A 255-byte buffer holds 254 characters.
  ASSERT_TRUE(WritePrivateProfileString("HKLM\\Software\\X", "Long", std::string(400, 'v'), reg));
  // Truncation still counts as success: 400 characters are cut to 254 and 0 is returned.
  EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\X", "Long", out), 0);
  EXPECT_EQ(out.size(), 254u);
  fs::remove(reg);
}

TEST(GetDocumentsDir, NeverEndsInASeparator) {
  const std::string d = GetDocumentsDir();
  // Calling back() on an empty string is undefined, so this has to stop the test first.
  ASSERT_FALSE(d.empty());
  EXPECT_NE(d.back(), '/');
}

TEST(StartUp, PendingUpdaterReplacesTheOldOne) {
  const std::string dir = pf::test::MakeTempDir("upd");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // swap.
  std::ofstream(dir + "/Update.exe") << "old";
  std::ofstream(dir + "/Update.exe.upg") << "new";
  SwapPendingUpdater(dir);
  std::string text;
  ASSERT_TRUE(pf::ReadWholeFile(dir + "/Update.exe", text));
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(fs::exists(dir + "/Update.exe.upg"));
  // Nothing pending: nothing changes.
  SwapPendingUpdater(dir);
  ASSERT_TRUE(pf::ReadWholeFile(dir + "/Update.exe", text));
  EXPECT_EQ(text, "new");
}

TEST(StartUp, CommandLineFileIsTheFirstNonOptionMadeAbsolute) {
  EXPECT_EQ(CommandLineFile({"pairvix"}), QString());
  EXPECT_EQ(CommandLineFile({"pairvix", "-x", "/d/a.kvex"}), QString("/d/a.kvex"));
  // Only the leading slash is checked, because the rest depends on the working directory.
  EXPECT_TRUE(CommandLineFile({"pairvix", "rel.kvex"}).startsWith('/'));
}
