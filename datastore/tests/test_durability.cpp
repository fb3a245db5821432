// Faults that would lose or misplace data: writes after a transaction that
// SQLite rolled back on its own, rows written back to the wrong row, and file
// replacements that leave an open file or a stale journal behind.
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DbFixture.h"
#include "datastore/WaitBound.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace fs = std::filesystem;

namespace {

int Count(CDateBise& db, const std::string& sql) {
  DbValue v;
  db.QueryValue(sql, {}, v);
  return v.AsInt(-1);
}

// Leaves a hot journal beside `file`: a child process begins a large save and
// dies before it commits.
void LeaveHotJournal(const std::string& file) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CDateBise d;
    if (!d.OpenMDB(file)) _exit(2);
    sqlite3_exec(d.GetConn()->Handle(), "PRAGMA cache_size=5", nullptr, nullptr, nullptr);
    d.BeginTrans();
    if (!d.ExecuteSql("CREATE TABLE IF NOT EXISTS junk(a INTEGER, b VARCHAR(200))")) _exit(3);
    for (int i = 0; i < 3000; ++i) d.ExecuteSql("INSERT INTO junk VALUES(?, ?)", {i, std::string(150, 'x')});
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(file + "-journal"));
}

}  // namespace

class TestDurability : public DbFixture {
 protected:
  void TearDown() override { CDateBise::SetSaveAsHook(nullptr); }
};

// SQLite itself rolls back the whole transaction on some errors (disk full,
// I/O, an OR ROLLBACK conflict). Later writes of the same save must not then
// be committed one by one, nor may a nested level start a fresh transaction.
TEST_F(TestDurability, WritesAfterAnAutomaticRollbackAreRefused) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER UNIQUE ON CONFLICT ROLLBACK)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 1);
  {
    CDbTransaction outer(db);
    ASSERT_TRUE(outer.Active());
    EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(2)"), 1);
    EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 0);  // the whole transaction is gone
    EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(3)"), 0);
    {
      CDbTransaction inner(db);
      EXPECT_FALSE(inner.Active());
      EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(4)"), 0);
      EXPECT_EQ(inner.Commit(), 0);
    }
    EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(5)"), 0);
    EXPECT_EQ(outer.Commit(), 0);
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 1);
  // The connection works normally again once the save has ended.
  EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(6)"), 1);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 2);

  // The same when the rollback happens inside a nested level.
  {
    CDbTransaction outer(db);
    EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(7)"), 1);
    {
      CDbTransaction inner(db);
      EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 0);
    }
    EXPECT_EQ(db.ExecuteSql("INSERT INTO t VALUES(8)"), 0);
    EXPECT_EQ(outer.Commit(), 0);
  }
  EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 2);
}

// A recordset without the table's key finds its row by the values it holds;
// when other rows hold the same values but differ in columns it does not
// hold, that is no way to find the row, and the change must not land on
// another row.
TEST_F(TestDurability, RecordsetWithoutKeyNeverChangesAnotherRow) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE player([id] AUTOINCREMENT,[name] VARCHAR(20),[grp] INTEGER,"
                          "[score] SINGLE,primary key (id))"),
            1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO player(name,grp,score) VALUES('张三',1,0)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO player(name,grp,score) VALUES('张三',2,0)"), 1);
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT name, score FROM player WHERE grp=2", rs), 1);
  ASSERT_EQ(rs.GetRecordCount(), 1);
  rs.SetValue("score", 3.5);
  if (rs.Update()) {
    EXPECT_EQ(Count(db, "SELECT count(*) FROM player WHERE grp=2 AND score=3.5"), 1);
  }
  EXPECT_EQ(Count(db, "SELECT count(*) FROM player WHERE grp=1 AND score=0"), 1);
  rs.CancelUpdate();
  EXPECT_FALSE(rs.Delete() && Count(db, "SELECT count(*) FROM player WHERE grp=1") == 0);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM player WHERE grp=1"), 1);

  // A table without any key, read whole: equal rows are interchangeable, and
  // the one that differs is found by its blob, NULL and number-like text.
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE side([code] VARCHAR(10),[note] memo,[photo] IMAGE,[w] SINGLE)"), 1);
  const DbValue::Bytes pic1 = {0, 1, 2}, pic2 = {0, 1, 3};
  ASSERT_EQ(db.ExecuteSql("INSERT INTO side VALUES(?,?,?,?)", {"007", nullptr, pic1, 1.5}), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO side VALUES(?,?,?,?)", {"007", nullptr, pic2, 1.5}), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO side VALUES(?,?,?,?)", {"007", nullptr, pic2, 1.5}), 1);
  ASSERT_EQ(db.ExctSql("SELECT * FROM side WHERE photo=?", {pic2}, rs), 1);
  ASSERT_EQ(rs.GetRecordCount(), 2);
  EXPECT_EQ(rs.GetString("code"), "007");
  rs.SetValue("note", "1e3");
  ASSERT_TRUE(rs.Update()) << db.ErrorText();
  rs.MoveNext();
  rs.SetValue("note", "0042");
  ASSERT_TRUE(rs.Update()) << db.ErrorText();
  EXPECT_EQ(Count(db, "SELECT count(*) FROM side WHERE note IS NULL AND photo=X'000102'"), 1);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM side WHERE note='1e3' AND typeof(note)='text'"), 1);
  EXPECT_EQ(Count(db, "SELECT count(*) FROM side WHERE note='0042' AND typeof(note)='text'"), 1);
}

// Replacing a file that another program has open would send that program's
// later writes into a file that no longer has a name.
TEST_F(TestDurability, FileReplacementsSkipAFileOpenElsewhere) {
  const std::string other = pf::JoinPath(dir, "other.kvex");
  {
    CDateBise d;
    ASSERT_EQ(d.CreateMDB(other), 1);
    ASSERT_EQ(d.OpenMDB(other), 1);
    ASSERT_EQ(d.ExecuteSql("CREATE TABLE keep(a INTEGER)"), 1);
  }
  // The shared lock that every open connection holds, as another process
  // holds it.
  const int fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
  struct stat before{};
  ASSERT_EQ(::stat(other.c_str(), &before), 0);

  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_EQ(db.CreateMDB(other), 0);
  CDateBise::SetSaveAsHook([&](const SaveAsRequest&, std::string& chosen) {
    chosen = other;
    return true;
  });
  EXPECT_EQ(db.Output(0), 0);
  struct stat after{};
  ASSERT_EQ(::stat(other.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  ::close(fd);

  CDateBise d;
  ASSERT_EQ(d.OpenMDB(other), 1);
  EXPECT_EQ(d.FindFromName("keep"), 1);
}

// A file replaced by a new one must not inherit the journal of an interrupted
// save of the old one: opening it would copy old pages into the new file.
TEST_F(TestDurability, ReplacedFileDoesNotTakeTheOldFilesJournal) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE mine(a INTEGER)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO mine VALUES(42)"), 1);

  const std::string created = pf::JoinPath(dir, "created.kvex");
  const std::string saved = pf::JoinPath(dir, "saved.kvex");
  for (const auto& f : {created, saved}) {
    CDateBise d;
    ASSERT_EQ(d.CreateMDB(f), 1);
    ASSERT_EQ(d.OpenMDB(f), 1);
    ASSERT_EQ(d.ExecuteSql("CREATE TABLE old(a INTEGER)"), 1);
    d.CloseMDB(true);
    LeaveHotJournal(f);
  }
  ASSERT_EQ(db.Output(1), 1);
  LeaveHotJournal(path + ".bak");

  auto checkNew = [](const std::string& f, bool mine) {
    CDateBise d;
    ASSERT_EQ(d.OpenMDB(f), 1) << f;
    EXPECT_EQ(d.FindFromName("old"), 0) << f;
    EXPECT_EQ(d.FindFromName("junk"), 0) << f;
    EXPECT_EQ(d.FindFromName("mine"), mine ? 1 : 0) << f;
    if (mine) {
      EXPECT_EQ(Count(d, "SELECT a FROM mine"), 42) << f;
    }
    DbValue v;
    ASSERT_EQ(d.QueryValue("PRAGMA integrity_check", {}, v), 1);
    EXPECT_EQ(v.AsString(), "ok") << f;
  };
  pf::test::Ui()->SetNextAnswer(IDYES);
  ASSERT_EQ(db.CreateMDB(created), 1);
  checkNew(created, false);

  CDateBise::SetSaveAsHook([&](const SaveAsRequest&, std::string& chosen) {
    chosen = saved;
    return true;
  });
  ASSERT_EQ(db.Output(0), 1);
  checkNew(saved, true);

  ASSERT_EQ(db.Output(1), 1);
  checkNew(path + ".bak", true);
}

// While another program replaces a file in place (it holds the file's
// exclusive lock), an open that has waited in vain must fail: a connection to
// the file that is about to lose its name would write into nothing.
TEST_F(TestDurability, OpenFailsWhileTheFileIsBeingReplaced) {
  const std::string other = pf::JoinPath(dir, "busy.kvex");
  ASSERT_EQ(db.CreateMDB(other), 1);
  const int fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  CDateBise d;
  EXPECT_EQ(d.OpenMDB(other), 0);
  EXPECT_TRUE(d.FileName.empty());
  ASSERT_FALSE(Shown().empty());
  EXPECT_NE(Shown().back().find(other), std::string::npos);
  ::close(fd);
  EXPECT_EQ(d.OpenMDB(other), 1);
}

// A writer keeps its journal between commits with the header cleared: no
// other connection takes it for a save cut short, a process killed with the
// file open leaves the file as committed and openable, and the journal goes
// when the file is closed. A file in WAL mode stays in it.
TEST_F(TestDurability, AKeptJournalRollsNothingBackAndGoesAtClose) {
  const std::string journal = path + "-journal";
  auto header = [&] {
    std::ifstream in(journal, std::ios::binary);
    std::string h(8, 'x');
    in.read(h.data(), 8);
    return in ? h : std::string();
  };
  auto count = [](const std::string& file) {
    sqlite3* raw = nullptr;
    int n = -1;
    if (sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(raw, "SELECT count(*) FROM t", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return n;
  };
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE t(a INTEGER)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(1)"), 1);
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_EQ(header(), std::string(8, '\0'));
  EXPECT_EQ(count(path), 1);

  // Locked by a writer that has a cleared journal beside it: in use, not damaged.
  ASSERT_EQ(sqlite3_exec(db.GetConn()->Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    ds::WaitBound brief(std::chrono::milliseconds(300));
    CDateBise d;
    EXPECT_EQ(d.OpenMDB(path), 0);
  }
  EXPECT_EQ(Shown(), std::vector<std::string>{pf::Format(pf::LoadStr(70402).c_str(), path.c_str())});
  ASSERT_EQ(sqlite3_exec(db.GetConn()->Handle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  db.CloseMDB(true);
  EXPECT_FALSE(fs::exists(journal));

  // Killed with the file open after a commit.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CDateBise d;
    if (!d.OpenMDB(path) || !d.ExecuteSql("INSERT INTO t VALUES(2)")) _exit(2);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists(journal));
  pf::test::Ui()->Clear();
  ASSERT_EQ(db.OpenMDB(path), 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Count(db, "SELECT count(*) FROM t"), 2);
  db.CloseMDB(true);
  EXPECT_FALSE(fs::exists(journal));

  // A file in WAL mode.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
  }
  ASSERT_EQ(db.OpenMDB(path), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO t VALUES(3)"), 1);
  DbValue mode;
  ASSERT_TRUE(db.QueryValue("PRAGMA journal_mode", {}, mode));
  EXPECT_EQ(mode.AsString(), "wal");
  db.CloseMDB(true);
  EXPECT_EQ(count(path), 3);
  EXPECT_FALSE(fs::exists(journal));
}
