/*
 * Exercises whole-file operations on competition files: compaction, creation over an existing
 * file, backup and save-as. Tests work in the fixture's temporary folder, mostly with extra
 * CDateBise objects beside the open db. They judge the outcome by return value, by file size or
 * mode, by reopening the file to look at its contents, and by the message boxes shown. Answers to
 * prompts and the save-as hook have to be set before the call that uses them.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "DbFixture.h"
#include "platform/strings.h"

namespace fs = std::filesystem;

class TestFileOps : public DbFixture {
 protected:
  // The hook is static and its lambdas capture locals of the test body by reference, so it must
  // not outlive the test.
  void TearDown() override { CDateBise::SetSaveAsHook(nullptr); }
  // A competition file with a table and one row, grown to `size` bytes with
  // trailing free space that a compaction removes.
  std::string MakeFileOfSize(const std::string& name, unsigned long long size) {
    const std::string p = pf::JoinPath(dir, name);
    CDateBise d;
    // EXPECT rather than ASSERT, because gtest's fatal checks work only in functions that return
    // void.
    EXPECT_EQ(d.CreateMDB(p), 1);
    EXPECT_EQ(d.OpenMDB(p), 1);
    EXPECT_EQ(d.ExecuteSql("CREATE TABLE t(a VARCHAR(20))"), 1);
    EXPECT_EQ(d.ExecuteSql("INSERT INTO t VALUES('kept')"), 1);
    d.CloseMDB(true);
    // The file is closed before it grows, so the connection cannot write to it afterwards and the
    // size stays exact.
    fs::resize_file(p, size);
    return p;
  }
  static int RowCount(const std::string& file) {
    CDateBise d;
    // -1 marks a file that cannot be opened or counted, which keeps it apart from an empty table's
    // 0.
    if (!d.OpenMDB(file)) return -1;
    DbValue v;
    d.QueryValue("SELECT count(*) FROM t", {}, v);
    return v.AsInt(-1);
  }
};

TEST_F(TestFileOps, CompactsOnOpenOnlyAboveFiveMebibytes) {
  // 5 × 1024 × 1024 is 5242880. That exact size must stay untouched, and one byte more must
  // trigger compaction.
  const std::string at = MakeFileOfSize("at.kvex", 5242880);
  const std::string above = MakeFileOfSize("above.kvex", 5242881);
  CDateBise d;
  ASSERT_EQ(d.OpenMDB(at, true), 1);
  EXPECT_EQ(fs::file_size(at), 5242880u);
  ASSERT_EQ(d.OpenMDB(above, true), 1);
  // A loose bound: the table holds one short row, so almost everything above it was padding.
  EXPECT_LT(fs::file_size(above), 100000u);
  EXPECT_EQ(RowCount(above), 1);
  // Without the flag nothing is compacted.
  const std::string big = MakeFileOfSize("big.kvex", 6000000);
  ASSERT_EQ(d.OpenMDB(big, false), 1);
  EXPECT_EQ(fs::file_size(big), 6000000u);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(TestFileOps, OpenWithCompactFlagClearsReadOnly) {
  ::chmod(path.c_str(), 0444);
  CDateBise d;
  ASSERT_EQ(d.OpenMDB(path, true), 1);
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mode is checked as well as a write, since a privileged user could write to a 0444 file
  // anyway.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(d.ExecuteSql("CREATE TABLE w(a INTEGER)"), 1);
}

TEST_F(TestFileOps, CompactionKeepsIndexesInGbkOrder) {
  const std::string p = MakeFileOfSize("gbk.kvex", 2000000);
  {
    CDateBise d;
    ASSERT_EQ(d.OpenMDB(p), 1);
    // GBK is not a collation built into SQLite, so a connection that has not registered it cannot
    // maintain this index. The block ends before compaction because an in-place run refuses a file
    // that is still open.
    ASSERT_EQ(d.ExecuteSql("CREATE INDEX tg ON t(a COLLATE GBK)"), 1);
  }
  CDateBise d;
  EXPECT_EQ(d.Compression(p, "", ""), 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(RowCount(p), 1);
}

TEST_F(TestFileOps, ACopyGoingAwayLeavesTheConnectionOpen) {
  {
    CDateBise copy(db);
    EXPECT_EQ(copy.ExecuteSql("CREATE TABLE a(x INTEGER)"), 1);
  }
  EXPECT_EQ(db.ExecuteSql("INSERT INTO a VALUES(1)"), 1);
  db.CloseMDB(false);  // closing is shared
  // Copied after the close, yet still unusable: copies share one connection, so CloseMDB on one
  // ends it for the others, while destroying a copy does not.
  CDateBise other(db);
  EXPECT_EQ(other.ExecuteSql("INSERT INTO a VALUES(1)"), 0);
}

TEST_F(TestFileOps, InPlaceCompactionSkipsAFileThatIsOpen) {
  const std::string p = MakeFileOfSize("busy.kvex", 3000000);
  CDateBise holder;
  ASSERT_EQ(holder.OpenMDB(p), 1);
  CDateBise d;
  // Refusal is quiet: 0, the size unchanged and no message. The same call succeeds once holder has
  // closed the file.
  EXPECT_EQ(d.Compression(p, "", ""), 0);
  EXPECT_EQ(fs::file_size(p), 3000000u);
  EXPECT_TRUE(Shown().empty());
  holder.CloseMDB(false);
  EXPECT_EQ(d.Compression(p, "", ""), 1);
  EXPECT_LT(fs::file_size(p), 100000u);
  EXPECT_EQ(RowCount(p), 1);
  // Into another file; the source stays.
  const std::string dest = pf::JoinPath(dir, "copy.kvex");
  EXPECT_EQ(d.Compression(p, "", dest), 1);
  EXPECT_EQ(RowCount(dest), 1);
  // A missing source gives 0 silently in place, a message otherwise.
  EXPECT_EQ(d.Compression(pf::JoinPath(dir, "none.kvex"), "", ""), 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(d.Compression(pf::JoinPath(dir, "none.kvex"), "", pf::JoinPath(dir, "x.kvex")), 0);
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(TestFileOps, CreateMdbAsksBeforeReplacing) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE keep(a INTEGER)"), 1);
  // CreateMDB refuses a file that is open, as checked further down, so db lets go of it before the
  // prompt is tested.
  db.CloseMDB(false);
  pf::test::Ui()->SetNextAnswer(IDNO);
  EXPECT_EQ(db.CreateMDB(path), 0);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], path + " 文件已存在,是否覆盖?");
  // The low four bits of a message box type select the buttons; the mask drops icon and other
  // flags.
  EXPECT_EQ(pf::test::Ui()->Messages()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
  ASSERT_EQ(db.OpenMDB(path), 1);
  EXPECT_EQ(db.FindFromName("keep"), 1);
  db.CloseMDB(false);

  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_EQ(db.CreateMDB(path), 1);
  ASSERT_EQ(db.OpenMDB(path), 1);
  EXPECT_EQ(db.FindFromName("keep"), 0);
  EXPECT_TRUE(db.TableNames.empty());

  // Not while the file is open.
  pf::test::Ui()->SetNextAnswer(IDYES);
  // Even with a yes waiting, the open file is kept, and db can still write to it.
  EXPECT_EQ(db.CreateMDB(path), 0);
  EXPECT_EQ(db.FindFromName("keep"), 0);
  EXPECT_EQ(db.ExecuteSql("CREATE TABLE still_here(a INTEGER)"), 1);

  EXPECT_EQ(db.CreateMDB(pf::JoinPath(dir, "no/such/folder/x.kvex")), 0);
  EXPECT_EQ(Shown().back(), pf::LoadStr(27));
}

TEST_F(TestFileOps, BackupIsAConsistentCopyAndReplacesTheOldOne) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 1);
  EXPECT_EQ(db.Output(1), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(2)"), 1);
  {
    // Uncommitted work is not part of the copy.
    CDbTransaction tx(db);
    ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(3)"), 1);
    EXPECT_EQ(db.Output(1), 1);
  }
  // The first backup held one row. Two rows show that the second replaced it and left out row 3,
  // whose transaction was still open when the copy was made.
  EXPECT_EQ(RowCount(path + ".bak"), 2);
  int baks = 0;
  for (auto& e : fs::directory_iterator(dir)) baks += e.path().string().find(".bak") != std::string::npos;
  // Exactly one name with .bak also shows that no work file or older backup stays behind.
  EXPECT_EQ(baks, 1);
  EXPECT_TRUE(Shown().empty());

  // Points the backup at a folder that does not exist, so it must fail and name this path in its
  // message.
  db.FilePath = pf::JoinPath(dir, "gone/x.kvex");
  db.CloseMDB(false);
  EXPECT_EQ(db.Output(1), 0);
  EXPECT_EQ(Shown().back(), "数据文件备份错误 " + db.FilePath);
}

TEST_F(TestFileOps, SaveAsCopiesToTheChosenPlace) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 1);
  SaveAsRequest seen;
  std::string answer;
  CDateBise::SetSaveAsHook([&](const SaveAsRequest& r, std::string& chosen) {
    seen = r;
    chosen = answer;
    // An empty answer makes the hook return false, which stands for the user cancelling. Output
    // then gives 1, because cancelling is not a failure.
    return !answer.empty();
  });
  EXPECT_EQ(db.Output(0), 1);  // cancelled
  EXPECT_EQ(seen.defaultExt, ".kvex");
  EXPECT_EQ(seen.filter, pf::LoadStr(56));
  EXPECT_EQ(seen.proposedPath, path.substr(0, path.find('.')));

  answer = path;
  EXPECT_EQ(db.Output(0), 0);
  EXPECT_EQ(Shown().back(), "保存错误\n不能覆盖当前打开的赛事文件\n" + path);
  // The extra "/./" makes the strings differ, so comparing path text alone would miss that this is
  // the open file.
  answer = dir + "/./match.kvex";  // the same file by another name
  EXPECT_EQ(db.Output(0), 0);

  answer = pf::JoinPath(dir, "missing/out.kvex");
  EXPECT_EQ(db.Output(0), 0);
  EXPECT_EQ(Shown().back(), "保存错误 " + answer);

  // A save-as to this name killed half-way left its full-size work file;
  // the next save-as there removes it (and only it).
  answer = pf::JoinPath(dir, "out.kvex");
  const std::vector<std::string> left = {answer + ".1A2B3C4D.tmp", answer + ".1A2B3C4D.tmp-journal"};
  for (const std::string& f : left) fs::copy_file(path, f);
  // Shares the target's prefix and the .tmp ending but has "notes" where the work files have eight
  // hex digits, so a cleanup that matched too broadly would delete it.
  const std::string kept = answer + ".notes.tmp";
  std::ofstream(kept) << "x";
  EXPECT_EQ(db.Output(0), 1);
  EXPECT_EQ(RowCount(answer), 1);
  for (const std::string& f : left) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(TestFileOps, SaveAsProposalCutsAtTheFirstDotEvenInAFolder) {
  const std::string sub = pf::JoinPath(dir, "a.b");
  fs::create_directories(sub);
  CDateBise d;
  const std::string p = pf::JoinPath(sub, "x.kvex");
  ASSERT_EQ(d.CreateMDB(p), 1);
  ASSERT_EQ(d.OpenMDB(p), 1);
  std::string proposed;
  CDateBise::SetSaveAsHook([&](const SaveAsRequest& r, std::string&) {
    proposed = r.proposedPath;
    return false;
  });
  EXPECT_EQ(d.Output(0), 1);
  // The cut falls at the first dot of the whole path, not of the file name: a.b/x.kvex is proposed
  // as a.
  EXPECT_EQ(proposed, pf::JoinPath(dir, "a"));
}
