/*
 * Covers running statements through CDateBise: bound values, error messages, opening files,
 * transactions, collation and scripts. Calls return 1 for success and 0 for failure, and a failure
 * puts a message in the list that Shown returns, so many tests check both. Work that fails or is
 * left uncommitted must leave no trace in the file, whether a scope ends, a script stops or the
 * process dies. Several tests open the file again or through a second connection to see what was
 * really stored.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DbFixture.h"
#include "platform/strings.h"

namespace fs = std::filesystem;

class TestCDateBise : public DbFixture {};

TEST_F(TestCDateBise, BoundValuesRoundTripQuotesAndChinese) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE player([id] AUTOINCREMENT,[name] VARCHAR(50),[score] SINGLE,"
                          "primary key (id))"),
            1);
  // The first and third names hold quotes that would end a literal if pasted into the SQL. Bound,
  // they have to come back unchanged and the table has to survive.
  const std::vector<std::string> names = {"O'Brien", "张三", "a'';DROP TABLE player;--"};
  for (const auto& n : names) ASSERT_EQ(db.ExecuteSql("INSERT INTO player(name, score) VALUES(?, ?)", {n, 1.5}), 1);
  for (const auto& n : names) {
    DbRecordset rs;
    ASSERT_EQ(db.ExctSql("SELECT * FROM player WHERE name=?", {n}, rs), 1);
    ASSERT_FALSE(rs.IsEOF()) << n;
    EXPECT_EQ(rs.GetString("name"), n);
    EXPECT_DOUBLE_EQ(rs.GetDouble("score"), 1.5);
  }
  EXPECT_EQ(db.FindFromName("player"), 1);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(TestCDateBise, FailingStatementShowsItsTextThenOneBlockPerError) {
  EXPECT_EQ(db.ExecuteSql("DELETE FROM nowhere"), 0);
  ASSERT_EQ(Shown().size(), 1u);
  // The statement text comes first, then a block per error. Its line ends are \r\n, while the text
  // itself is followed by a plain \n.
  EXPECT_EQ(Shown()[0],
            "DELETE FROM nowhere\nDescription: no such table: nowhere\r\n\r\nState: SQL logic error, "
            "Native: 1, Source: SQLite\r\n");

  DbRecordset rs;
  EXPECT_EQ(db.ExctSql("SELECT * FROM nowhere", rs), 0);
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_EQ(Shown().back().rfind("SELECT * FROM nowhere\nDescription: no such table", 0), 0u);
}

TEST_F(TestCDateBise, StatementTextIsNeverSplitOrPartlyRun) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER)"), 1);
  // A second statement after the first is refused, not run.
  EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1); DROP TABLE t"), 0);
  EXPECT_EQ(db.FindFromName("t"), 1);
  // Values must match the marks.
  EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(?)", {}), 0);
  EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(?)", {1, 2}), 0);
  DbValue n;
  ASSERT_EQ(db.QueryValue("SELECT count(*) FROM t", {}, n), 1);
  // Zero shows that the INSERT in front of the DROP did not run either, and that too few or too
  // many values store nothing.
  EXPECT_EQ(n.AsInt(), 0);
  EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1);  -- trailing comment"), 1);
}

TEST_F(TestCDateBise, FindFromNameComparesWholeEntries) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE RivalScore(a INTEGER)"), 1);
  // RivalScore begins with Rival, so a plain substring search in the list of names would wrongly
  // report a match.
  EXPECT_EQ(db.FindFromName("Rival"), 0);
  EXPECT_EQ(db.FindFromName("RivalScore"), 1);
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE achievement(a INTEGER)"), 1);
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE Rival(a INTEGER)"), 1);
  EXPECT_EQ(db.FindFromName("achievement"), 1);
  // Each name ends with a comma, the last one too. The order ignores case; by byte value the
  // capital R would put both Rival tables before achievement.
  EXPECT_EQ(db.TableNames, "achievement,Rival,RivalScore,");
  EXPECT_EQ(db.FindFromName("Rival"), 1);
  EXPECT_EQ(db.FindFromName("rival"), 0);
}

TEST_F(TestCDateBise, FailedOpenLeavesNoFileOpenAndNoConnection) {
  CDateBise copy = db;  // shares the connection
  EXPECT_EQ(copy.FileName, "match.kvex");
  EXPECT_EQ(copy.GetConn(), db.GetConn());

  // A failed open also gives up the connection db had before, so its name and pointer are cleared
  // although the copy was made from it.
  EXPECT_EQ(db.OpenMDB(pf::JoinPath(dir, "missing.kvex")), 0);
  EXPECT_TRUE(db.FileName.empty());
  EXPECT_EQ(db.pConn, nullptr);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("Description: unable to open database file"), std::string::npos);
  EXPECT_EQ(db.ConnectionText, path);  // kept from the last successful open

  // Statements without a connection show their text and no blocks.
  EXPECT_EQ(db.ExecuteSql("DELETE FROM x"), 0);
  EXPECT_EQ(Shown().back(), "DELETE FROM x\n");

  // The next open makes a new connection without a failure message.
  pf::test::Ui()->Clear();
  EXPECT_EQ(db.OpenMDB(path), 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(db.FileName, "match.kvex");
}

TEST_F(TestCDateBise, FilesThatAreNotCompetitionFilesAreRefusedByName) {
  const std::string text = pf::JoinPath(dir, "notes.kvex");
  // The temporary stream closes at the end of the statement, so the text is on disk before OpenMDB
  // reads the file.
  std::ofstream(text) << "just some text, not a database at all";
  std::string jetHeader(64, '\0');
  // The 15 characters at offset 4 are the mark of a Jet file. They earn a message that mentions
  // Access, unlike the plain text file.
  jetHeader.replace(4, 15, "Standard Jet DB");
  const std::string jet = pf::JoinPath(dir, "old.kvex");
  std::ofstream(jet, std::ios::binary) << jetHeader;

  EXPECT_EQ(db.OpenMDB(text), 0);
  EXPECT_EQ(db.OpenMDB(jet), 0);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_NE(Shown()[0].find(text), std::string::npos);
  EXPECT_NE(Shown()[0].find("不是有效的比赛数据文件"), std::string::npos);
  EXPECT_NE(Shown()[1].find(jet), std::string::npos);
  EXPECT_NE(Shown()[1].find("Access"), std::string::npos);
  EXPECT_TRUE(db.FileName.empty());
}

TEST_F(TestCDateBise, TransactionsRollBackUnlessCommitted) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER)"), 1);
  auto count = [&] {
    DbValue v;
    db.QueryValue("SELECT count(*) FROM t", {}, v);
    return v.AsInt();
  };
  {
    // Leaving this block without Commit lets the destructor roll back, so the five good inserts
    // vanish together with the failed one.
    CDbTransaction tx(db);
    ASSERT_TRUE(tx.Active());
    for (int i = 0; i < 5; ++i) ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(?)", {i}), 1);
    // A failure in the middle: the caller returns without committing.
    EXPECT_EQ(db.ExecuteSql("INSERT INTO missing VALUES(1)"), 0);
  }
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(db.InTransaction());
  {
    CDbTransaction outer(db);
    ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 1);
    {
      // The inner scope undoes only its own row 2; row 1 stays with the outer transaction and is
      // the one row counted after its commit.
      CDbTransaction inner(db);
      ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(2)"), 1);
    }  // inner rolled back alone
    EXPECT_EQ(outer.Commit(), 1);
  }
  EXPECT_EQ(count(), 1);
  // Another connection sees only committed rows.
  CDateBise other;
  ASSERT_EQ(other.OpenMDB(path), 1);
  DbValue v;
  other.QueryValue("SELECT count(*) FROM t", {}, v);
  EXPECT_EQ(v.AsInt(), 1);
}

TEST_F(TestCDateBise, GbkCollationSortsChineseNamesInPinyinOrder) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE p(name VARCHAR(20))"), 1);
  for (const char* n : {"张三", "李四", "王五", "安宁", "Bob"})
    ASSERT_EQ(db.ExecuteSql("INSERT INTO p VALUES(?)", {n}), 1);
  DbRecordset rs;
  // GBK places common characters by pinyin and ASCII before them. By Unicode value 张 (U+5F20)
  // would come ahead of 李 (U+674E) and break the expected order.
  ASSERT_EQ(db.ExctSql("SELECT name FROM p ORDER BY name COLLATE GBK", rs), 1);
  std::vector<std::string> got;
  for (; !rs.IsEOF(); rs.MoveNext()) got.push_back(rs.GetString("name"));
  EXPECT_EQ(got, (std::vector<std::string>{"Bob", "安宁", "李四", "王五", "张三"}));
}

TEST_F(TestCDateBise, ScriptRunsTerminatedStatementsAndDropsComments) {
  const std::string script = pf::JoinPath(dir, "schema.sql");
  // One comment sits inside a statement, so dropping it must end at the line break and keep the
  // primary key part that follows.
  std::ofstream(script) << "// the schema\n"
                           "CREATE TABLE a([id] AUTOINCREMENT, [name] VARCHAR(20) // note here\n"
                           ", primary key (id));\n"
                           "INSERT INTO a(name) VALUES('x'); // after\n"
                           "CREATE TABLE b(c INTEGER)";  // no terminator: not run
  EXPECT_EQ(db.RunFileSqlScript(script.c_str(), ';', '/'), 1);
  EXPECT_EQ(db.FindFromName("a"), 1);
  // The unfinished last statement is skipped without a message, and the script still counts as
  // successful.
  EXPECT_EQ(db.FindFromName("b"), 0);
  EXPECT_TRUE(Shown().empty());

  EXPECT_EQ(db.RunFileSqlScript(pf::JoinPath(dir, "none.sql").c_str(), ';', '/'), 0);
}

TEST_F(TestCDateBise, FailingScriptStopsAndLeavesTheFileAsItWas) {
  const std::string script = pf::JoinPath(dir, "bad.sql");
  std::ofstream(script) << "CREATE TABLE c1(x INTEGER);\nINSERT INTO nope VALUES(1);\nCREATE TABLE c2(x INTEGER);\n";
  EXPECT_EQ(db.RunFileSqlScript(script.c_str(), ';', '/'), 0);
  ASSERT_EQ(Shown().size(), 1u);
  // The text begins with a newline because a statement starts right after the previous terminator.
  EXPECT_EQ(Shown()[0].rfind("\nINSERT INTO nope VALUES(1);\nDescription: no such table: nope", 0), 0u);
  // c1 was created before the failure, so its absence shows that the whole script is undone and
  // not just stopped.
  EXPECT_EQ(db.FindFromName("c1"), 0);
  EXPECT_EQ(db.FindFromName("c2"), 0);
}

TEST_F(TestCDateBise, CrashInTheMiddleOfASaveLeavesTheFileAsItWas) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER, b VARCHAR(200))"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1, 'kept')"), 1);
  // An SQLite connection must not be carried across fork, so the parent closes its own and the
  // child opens a new one.
  db.CloseMDB(false);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CDateBise d;
    if (!d.OpenMDB(path)) _exit(2);
    // A tiny cache makes the save write pages into the file before it ends.
    sqlite3_exec(d.GetConn()->Handle(), "PRAGMA cache_size=5", nullptr, nullptr, nullptr);
    d.BeginTrans();
    // About 450,000 bytes of text against a cache of five pages forces changed pages out to the
    // file long before a commit.
    for (int i = 0; i < 3000; ++i) d.ExecuteSql("INSERT INTO t VALUES(?, ?)", {i, std::string(150, 'x')});
    d.ExecuteSql("UPDATE t SET b='changed'");
    // _exit skips destructors and exit handlers, so nothing gets the chance to roll back or remove
    // the journal.
    _exit(0);  // the process dies before the commit
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(path + "-journal"));  // the save had begun changing the file
  // The journal left behind is played back when the file is used again, which restores the old
  // pages: one row, still 'kept' despite the UPDATE.
  ASSERT_EQ(db.OpenMDB(path), 1);
  DbValue v;
  ASSERT_EQ(db.QueryValue("SELECT count(*) FROM t WHERE b='kept'", {}, v), 1);
  EXPECT_EQ(v.AsInt(), 1);
  ASSERT_EQ(db.QueryValue("SELECT count(*) FROM t", {}, v), 1);
  EXPECT_EQ(v.AsInt(), 1);
  ASSERT_EQ(db.QueryValue("PRAGMA integrity_check", {}, v), 1);
  EXPECT_EQ(v.AsString(), "ok");
}
