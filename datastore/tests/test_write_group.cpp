// A group of writes held in one transaction: a command's own transactions,
// plain statements and kept statements run inside it reach the file with one
// commit, or not at all; nothing is locked before its first write.
#include <sqlite3.h>

#include "DbFixture.h"
#include "datastore/Statement.h"

namespace {

class WriteGroup : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ASSERT_TRUE(db.ExecuteSql("CREATE TABLE t([k] INTEGER, [v] INTEGER)"));
    sqlite3_commit_hook(db.pConn->Handle(), [](void* n) { return ++*static_cast<int*>(n), 0; }, &commits);
  }
  void TearDown() override { sqlite3_commit_hook(db.pConn->Handle(), nullptr, nullptr); }
  // The rows of t as another connection reads them from the file.
  int Rows() {
    CDateBise other;
    EXPECT_EQ(other.OpenMDB(path), 1);
    DbValue v;
    other.QueryValue("SELECT count(*) FROM t", {}, v);
    other.CloseMDB(true);
    return v.AsInt(-1);
  }
  int commits = 0;
};

// Each way a write can be made inside the group, then the group committed or
// dropped: one commit for everything, or the file as it was.
TEST_F(WriteGroup, EveryKindOfWriteGoesInTheGroupsOneCommit) {
  struct Case {
    const char* what;
    bool commit;
  };
  for (const Case c : {Case{"committed", true}, Case{"dropped", false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(db.ExecuteSql("DELETE FROM t"));
    commits = 0;
    {
      CDbWriteGroup group(db);
      EXPECT_FALSE(group.Wrote());
      ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(1,1)"));  // a plain statement
      EXPECT_TRUE(group.Wrote());
      {
        CDbTransaction tx(db);  // a command's own transaction
        ASSERT_TRUE(tx.Active());
        ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(2,2)"));
        EXPECT_EQ(tx.Commit(), 1);
      }
      {
        CDbTransaction undone(db);  // one the command gave up
        ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(3,3)"));
      }
      DbStatement kept;
      ASSERT_TRUE(kept.Prepare(*db.pConn, "INSERT INTO t VALUES(?,?)"));
      kept.BindInt(1, 4);
      kept.BindInt(2, 4);
      ASSERT_TRUE(kept.Run());
      {
        CDbWriteGroup inner(db);  // a nested group leaves the commit to the outer one
        ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(5,5)"));
        EXPECT_EQ(inner.Commit(), 1);
      }
      EXPECT_EQ(commits, 0);
      EXPECT_EQ(Rows(), 0) << "nothing reaches the file before the group ends";
      if (c.commit) {
        EXPECT_EQ(group.Commit(), 1);
      }
    }
    EXPECT_EQ(commits, c.commit ? 1 : 0);
    EXPECT_EQ(Rows(), c.commit ? 4 : 0);
    EXPECT_FALSE(db.InTransaction());
  }
}

// A group that wrote nothing takes no lock and commits nothing: another
// connection writes meanwhile, and reads inside the group open no
// transaction.
TEST_F(WriteGroup, AGroupWithoutWritesLocksNothing) {
  CDbWriteGroup group(db);
  DbValue v;
  ASSERT_TRUE(db.QueryValue("SELECT count(*) FROM t", {}, v));
  EXPECT_FALSE(group.Wrote());
  EXPECT_FALSE(db.InTransaction());
  CDateBise other;
  ASSERT_EQ(other.OpenMDB(path), 1);
  EXPECT_TRUE(other.ExecuteSql("INSERT INTO t VALUES(9,9)"));
  other.CloseMDB(true);
  EXPECT_EQ(group.Commit(), 1);
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(Rows(), 1);
}

// A write that fails inside the group and the command that rolls its own
// transaction back leave the rest of the group to its owner; a statement
// failing at the commit leaves the file as it was.
TEST_F(WriteGroup, AFailedCommitLeavesTheFileAsItWas) {
  ASSERT_TRUE(db.ExecuteSql("CREATE TABLE u([k] INTEGER PRIMARY KEY)"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO u VALUES(1)"));
  commits = 0;
  {
    CDbWriteGroup group(db);
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(1,1)"));
    db.SetQuiet(true);
    EXPECT_FALSE(db.ExecuteSql("INSERT INTO u VALUES(1)"));  // a duplicate key
    db.SetQuiet(false);
    EXPECT_TRUE(db.InTransaction());
    DbConnection::SetFaultHook([](const std::string& sql) { return sql == "COMMIT" ? SQLITE_IOERR : 0; });
    pf::test::Ui()->Clear();
    EXPECT_EQ(group.Commit(), 0);
    DbConnection::SetFaultHook(nullptr);
    EXPECT_FALSE(Shown().empty()) << "the failure is reported";
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(Rows(), 0);
}

}  // namespace
