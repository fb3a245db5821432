/*
 * Checks how competition files in a data folder are listed, titled, sorted, imported and moved to
 * the trash. The folder tests share a fixture that starts each of them with an empty folder and no
 * recorded messages. They put real or broken files there, run the list or a file action over them,
 * and then look at the result, the messages shown and the bytes left on disk. Row comparison and
 * the naming of restored files need no folder and run as plain tables.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>

#include "eventsetup/CompeteFiles.h"
#include "eventsetup/CompeteFileActions.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "selection_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace seltest;

namespace {
using es::StringPart;

class CompeteFilesTest : public ::testing::Test {
 protected:
  // DatDir deletes and recreates the folder, and the message recorder is shared by all tests;
  // without both steps, rows and messages of an earlier test would be counted here.
  void SetUp() override {
    pf::test::Ui()->Clear();
    dat = DatDir();
  }
  std::string dat;
};
}  // namespace

TEST_F(CompeteFilesTest, ScanListsCompetitionFilesWithTheirTitlesQuietly) {
  ASSERT_TRUE(MakeCompetition(dat + "/a.kvex", "春季象棋赛"));
  ASSERT_TRUE(MakeCompetition(dat + "/b.kvex", "Go Open"));
  // An old Jet file (not a SQLite database), a database without the
  // competition record's title, a hidden file and a file of another kind.
  const std::string jet = std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(2000, 'x');
  // The length 20 given above counts the NUL bytes: 4 + 15 + 1. Without it the text would end at
  // its first byte.
  WriteBytes(dat + "/old.kvex", jet);
  {
    CDateBise db;
    ASSERT_TRUE(MakeCompetition(dat + "/notitle.kvex", "x"));
    ASSERT_EQ(db.OpenMDB(dat + "/notitle.kvex"), 1);
    // The table comes back without a title column, so the file still opens as a database but
    // reading its title fails.
    ASSERT_EQ(db.ExecuteSql("DROP TABLE SysParameter"), 1);
    ASSERT_EQ(db.ExecuteSql("CREATE TABLE SysParameter (id INTEGER, name TEXT)"), 1);
    ASSERT_EQ(db.ExecuteSql("INSERT INTO SysParameter VALUES (1, 'n')"), 1);
    db.CloseMDB(true);
  }
  // A damaged competition file: its first pages only.
  WriteBytes(dat + "/cut.kvex", ReadBytes(dat + "/b.kvex").substr(0, 8192));
  // Neither this file nor the next appears in the expected rows.
  WriteBytes(dat + "/.hidden.kvex", "");
  WriteBytes(dat + "/notes.txt", "");
  const std::string dbBefore = ReadBytes(dat + "/a.kvex");
  // Building the files may have left messages; the count below is to cover the scan alone.
  pf::test::Ui()->Clear();

  es::CompeteFileList list(FileTimeSource::LastWrite, true);
  list.Scan(dat);
  // Keyed by file name, because the files are made moments apart and their order by time is not
  // something to rely on.
  std::map<std::string, std::string> shown;
  for (size_t i = 0; i < list.Size(); ++i) shown[list.Row(i).file] = list.CellText(i, 0);
  // Files whose title can't be read are still listed, under their file name.
  const std::map<std::string, std::string> expected = {{"a.kvex", "春季象棋赛"},
                                                       {"b.kvex", "Go Open"},
                                                       {"old.kvex", "old.kvex"},
                                                       {"cut.kvex", "cut.kvex"},
                                                       {"notitle.kvex", "notitle.kvex"}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  // Reading titles changes no file.
  EXPECT_EQ(ReadBytes(dat + "/old.kvex"), jet);
  EXPECT_EQ(ReadBytes(dat + "/cut.kvex").size(), 8192u);
  EXPECT_EQ(ReadBytes(dat + "/a.kvex"), dbBefore);
  // The scan sorts newest first.
  EXPECT_EQ(list.SortColumn(), 1);
  EXPECT_FALSE(list.SortAscending());
}

TEST_F(CompeteFilesTest, EmptyFolderAndMissingFolderGiveNoRows) {
  es::CompeteFileList list(FileTimeSource::Creation, false);
  list.Scan(dat);
  EXPECT_EQ(list.Size(), 0u);
  list.Scan(dat + "/none");
  EXPECT_EQ(list.Size(), 0u);
}

TEST_F(CompeteFilesTest, TimeTextFollowsTheListsSource) {
  const std::string f = dat + "/t.kvex";
  WriteBytes(f, "x");
  const std::time_t old = 1000000000;  // 2001-09-09
  // utime sets the access and modification times but not a birth time, which is what lets the two
  // sources differ.
  SetMTime(f, old);
  std::string lastWrite, creation;
  ASSERT_TRUE(es::FileTimeText(f, FileTimeSource::LastWrite, lastWrite));
  ASSERT_TRUE(es::FileTimeText(f, FileTimeSource::Creation, creation));
  EXPECT_EQ(lastWrite, es::FormatFileTime(old));
  // This moment lies in September 2001 in every time zone, so the year checks the text without
  // relying on FormatFileTime, which the line above does.
  EXPECT_EQ(lastWrite.substr(0, 4), "2001");
  // Where the file system keeps a birth time, the chooser shows it (today),
  // not the back-dated last write.
  if (creation != lastWrite) {
    EXPECT_EQ(creation.substr(0, 4), es::FormatFileTime(std::time(nullptr)).substr(0, 4));
  }
  std::string none;
  EXPECT_FALSE(es::FileTimeText(dat + "/missing.kvex", FileTimeSource::LastWrite, none));
}

TEST_F(CompeteFilesTest, HeaderClicksSortAscendingThenDescending) {
  const char* names[] = {"b.kvex", "a.kvex", "c.kvex"};
  // By time the order is a, b, c, the same as by name; newest first gives c, b, a.
  const std::time_t times[] = {1600000000, 1500000000, 1700000000};
  for (int i = 0; i < 3; ++i) {
    WriteBytes(dat + "/" + names[i], "");
    SetMTime(dat + "/" + names[i], times[i]);
  }
  es::CompeteFileList list(FileTimeSource::LastWrite, true);
  list.Scan(dat);
  auto order = [&] {
    std::string s;
    for (const auto& r : list.Rows()) s += r.file.substr(0, 1);
    return s;
  };
  EXPECT_EQ(order(), "cba");
  // The image is 1 for the column sorted descending, 2 for ascending and -1 for a column that is
  // not the sort column.
  EXPECT_EQ(list.HeaderImage(1), 1);
  // The return value is the new direction, true for ascending. The scan left this column
  // descending, so the first click turns it round.
  EXPECT_TRUE(list.SortByClick(1));
  EXPECT_EQ(order(), "abc");
  EXPECT_EQ(list.HeaderImage(1), 2);
  EXPECT_EQ(list.HeaderImage(0), -1);
  EXPECT_FALSE(list.SortByClick(1));
  EXPECT_EQ(order(), "cba");
  EXPECT_EQ(list.HeaderImage(1), 1);
  // Another column starts ascending.
  EXPECT_TRUE(list.SortByClick(0));
  // The files are empty and have no title, so column 0 orders them by file name.
  EXPECT_EQ(order(), "abc");
  EXPECT_EQ(list.HeaderImage(0), 2);
  EXPECT_EQ(list.HeaderImage(1), -1);
}

TEST(CompeteRowOrder, CompareTable) {
  auto row = [](const char* file, const char* title, const char* date) {
    CompeteFileRow r;
    r.file = file;
    r.title = title;
    r.dateText = date;
    return r;
  };
  // By code point 上 comes before 北, so the pinyin case (beijing before shanghai) fails under a
  // plain string comparison. The dates start with the year and go down to the minute, so their
  // text order is their time order.
  struct Case {
    const char* what;
    CompeteFileRow a, b;
    int column;
    // titleOrName puts the file name in place of an empty title. For "z.kvex" without a title
    // against "m", true compares z with m and gives 1; false compares an empty text with m and
    // gives -1.
    bool ascending, titleOrName;
    int expected;
  } cases[] = {
      {"titles ignore case", row("1", "abc", ""), row("2", "ABD", ""), 0, true, true, -1},
      {"equal titles in other case", row("1", "Open", ""), row("2", "OPEN", ""), 0, true, false, 0},
      {"descending negates", row("1", "a", ""), row("2", "b", ""), 0, false, true, 1},
      {"empty title uses the file name on the start page", row("z.kvex", "", ""), row("y", "m", ""), 0,
       true, true, 1},
      {"empty title sorts first in the chooser", row("z.kvex", "", ""), row("y", "m", ""), 0, true,
       false, -1},
      {"Chinese titles in pinyin order", row("1", "北京", ""), row("2", "上海", ""), 0, true, true, -1},
      {"dates", row("1", "", "2024-01-02 10:00"), row("2", "", "2023-12-31 23:59"), 1, true, true, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(es::CompareCompeteRows(c.a, c.b, c.column, c.ascending, c.titleOrName), c.expected) << c.what;
}

// RemoveCharacters drops blanks, dots and the characters not allowed in file names, while
// CreateFileName turns the slash into "_": "a/b" becomes "a_b". A title with nothing left, such as
// " . ", becomes Untitled. The title's own dots go, so the one before the extension is the only
// dot.
TEST(RestoredFileName, Table) {
  struct Case {
    const char* title;
    es::RestoreNameRule rule;
    const char* expected;
  } cases[] = {
      {"春季赛 2024", es::RestoreNameRule::RemoveCharacters, "春季赛2024.kvex"},
      {"a/b\\c:d*e?f\"g<h>i|j.k", es::RestoreNameRule::RemoveCharacters, "abcdefghijk.kvex"},
      {" . ", es::RestoreNameRule::RemoveCharacters, "Untitled.kvex"},
      {"", es::RestoreNameRule::RemoveCharacters, "Untitled.kvex"},
      {"a/b", es::RestoreNameRule::CreateFileName, "a_b.kvex"},
      {"", es::RestoreNameRule::CreateFileName, "Untitled.kvex"},
  };
  for (const Case& c : cases) EXPECT_EQ(es::RestoredFileName(c.title, c.rule), c.expected) << c.title;
}

TEST_F(CompeteFilesTest, ImportCopiesAndAsksBeforeReplacing) {
  const std::string src = pf::test::MakeTempDir("src");
  WriteBytes(src + "/x.kvex", "new");
  std::string copied;
  // The empty third argument means that no competition is open; copied receives the bare file
  // name, without the folder.
  ASSERT_TRUE(es::ImportCompetitionFile(src + "/x.kvex", dat, "", copied));
  EXPECT_EQ(copied, "x.kvex");
  EXPECT_EQ(ReadBytes(dat + "/x.kvex"), "new");

  // The source now differs from the copy, so the bytes tell whether a replacement took place.
  WriteBytes(src + "/x.kvex", "newer");
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  EXPECT_FALSE(es::ImportCompetitionFile(src + "/x.kvex", dat, "", copied));
  EXPECT_EQ(ReadBytes(dat + "/x.kvex"), "new");
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(26).c_str(), "x.kvex"));

  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_TRUE(es::ImportCompetitionFile(src + "/x.kvex", dat, "", copied));
  EXPECT_EQ(ReadBytes(dat + "/x.kvex"), "newer");
  // The finished import leaves no partial copy beside the target.
  EXPECT_FALSE(fs::exists(dat + "/x.kvex.part"));
}

TEST_F(CompeteFilesTest, TheOpenCompetitionIsNeitherOverwrittenNorRemoved) {
  // Points the trash at a folder of the test's own, so a file recycled by mistake would not land
  // in the user's trash.
  UseTempTrash();
  const std::string src = pf::test::MakeTempDir("src");
  ASSERT_TRUE(MakeCompetition(dat + "/open.kvex", "在用"));
  const std::string before = ReadBytes(dat + "/open.kvex");
  WriteBytes(src + "/open.kvex", "other");
  pf::test::Ui()->Clear();
  // Yes is ready as the answer, so if the import asked about replacing it would be told to go on.
  // The refusal must therefore come from the file being open.
  pf::test::Ui()->SetNextAnswer(IDYES);
  std::string copied;
  EXPECT_FALSE(es::ImportCompetitionFile(src + "/open.kvex", dat, dat + "/open.kvex", copied));
  EXPECT_EQ(ReadBytes(dat + "/open.kvex"), before);
  const std::string inUse = pf::Format(StringPart(62576, 2).c_str(), (dat + "/open.kvex").c_str());
  EXPECT_EQ(pf::test::Ui()->LastText(), inUse);

  // The same text is expected again, so the first message has to go or it would satisfy the second
  // check.
  pf::test::Ui()->Clear();
  EXPECT_FALSE(es::RecycleCompetitionFile(dat + "/open.kvex", dat + "/open.kvex"));
  EXPECT_TRUE(fs::exists(dat + "/open.kvex"));
  EXPECT_EQ(pf::test::Ui()->LastText(), inUse);
}

TEST_F(CompeteFilesTest, DeleteMovesTheFileToTheTrash) {
  const std::string home = UseTempTrash();
  WriteBytes(dat + "/gone.kvex", "data");
  // The second argument is the open competition; here it is another file, so the delete goes
  // ahead.
  ASSERT_TRUE(es::RecycleCompetitionFile(dat + "/gone.kvex", dat + "/other.kvex"));
  EXPECT_FALSE(fs::exists(dat + "/gone.kvex"));
  bool inTrash = false;
  // Searches the whole data home, so the test does not depend on the folder layout inside the
  // trash. The content is compared too, to show that the file was moved intact.
  for (auto& e : fs::recursive_directory_iterator(home))
    if (e.path().filename() == "gone.kvex") inTrash = ReadBytes(e.path().string()) == "data";
  EXPECT_TRUE(inTrash);
}
