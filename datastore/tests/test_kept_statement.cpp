// Statements kept by handle: a forward read converts every value exactly as
// a recordset does, and a run binds in place, keeps its values only when
// asked, and reports its failures.
#include <cmath>
#include <filesystem>
#include <limits>

#include "DbFixture.h"
#include "datastore/Statement.h"

namespace {

class KeptStatement : public DbFixture {};

// One row per kind of stored value; every reader of the two kinds must agree.
TEST_F(KeptStatement, ForwardReadConvertsLikeTheRecordset) {
  ASSERT_TRUE(db.ExecuteSql("CREATE TABLE t([k] INTEGER, [v])"));
  const DbParams values[] = {
      {1, nullptr},       {2, 42},          {3, -7},          {4, 2.5},          {5, -2.5},
      {6, 1e30},          {7, "12"},        {8, "3.75"},      {9, "true"},       {10, "abc"},
      {11, ""},           {12, DbValue::FromBlob("xy", 2)}, {13, 0},         {14, 0.1f},
      {15, std::numeric_limits<double>::quiet_NaN()},
  };
  for (const DbParams& row : values) ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(?,?)", row));

  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT [k],[v] FROM t ORDER BY k", rs));
  DbStatement st;
  ASSERT_TRUE(st.Prepare(*db.pConn, "SELECT [k],[v] FROM t ORDER BY k"));
  EXPECT_EQ(st.FieldIndex("V"), 1) << "names are found ignoring case, like a recordset";
  EXPECT_EQ(st.FieldIndex("missing"), -1);
  int rows = 0;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext(), ++rows) {
    ASSERT_TRUE(st.Next());
    const DbValue& v = rs.Value(1);
    SCOPED_TRACE(rs.Value(0).AsInt());
    EXPECT_EQ(st.IsNull(1), v.IsNull());
    for (int def : {0, -3}) {
      EXPECT_EQ(st.Int(1, def), v.AsInt(def));
      EXPECT_EQ(st.Flag(1, def != 0), v.AsBool(def != 0));
    }
    const double a = st.Real(1, 9.0), b = v.AsDouble(9.0);
    EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << a << " " << b;
    EXPECT_EQ(st.Text(1, "dflt"), v.AsString("dflt"));
    EXPECT_EQ(st.Value(1), v);
    // A column that is not there reads as NULL.
    EXPECT_EQ(st.Int(-1, 5), 5);
    EXPECT_EQ(st.Text(7, "none"), "none");
  }
  EXPECT_FALSE(st.Next());
  EXPECT_FALSE(st.Failed());
  EXPECT_EQ(rows, static_cast<int>(std::size(values)));
  st.Reset();
}

TEST_F(KeptStatement, RunBindsInPlaceAndReportsFailures) {
  ASSERT_TRUE(db.ExecuteSql("CREATE TABLE t([k] INTEGER PRIMARY KEY, [name] TEXT NOT NULL, [x] REAL, [f] BIT)"));
  DbStatement ins;
  ASSERT_TRUE(ins.Prepare(*db.pConn, "INSERT INTO t VALUES(?,?,?,?)"));
  for (int k = 1; k <= 3; ++k) {
    const std::string name = "名" + std::to_string(k);
    ins.BindInt(1, k);
    ins.BindText(2, name);
    ins.BindReal(3, k * 0.5);
    ins.BindFlag(4, k == 2);
    ASSERT_TRUE(ins.Run());
    EXPECT_EQ(ins.Changes(), 1);
  }
  EXPECT_EQ(db.Changes(), 1);
  DbValue v;
  ASSERT_TRUE(db.QueryValue("SELECT group_concat(name || ':' || x || ':' || f, ',') FROM t", {}, v));
  EXPECT_EQ(v.AsString(), "名1:0.5:0,名2:1.0:-1,名3:1.5:0");

  // A broken constraint fails the run with SQLite's reason on the connection
  // and leaves the statement ready for the next row.
  ins.BindInt(1, 1);
  ins.BindNull(2);
  EXPECT_FALSE(ins.Run());
  ASSERT_FALSE(db.pConn->Errors().empty());
  EXPECT_NE(db.pConn->Errors()[0].description.find("NOT NULL"), std::string::npos);
  const std::string four = "four";
  ins.BindInt(1, 4);
  ins.BindText(2, four);
  ins.BindReal(3, 2.0);
  ins.BindFlag(4, false);
  EXPECT_TRUE(ins.Run());
  EXPECT_TRUE(db.pConn->Errors().empty());

  // Kept values serve the next runs, which bind only what moves; a failed
  // run lets go of them, so nothing stale goes into the row after it.
  DbStatement up;
  ASSERT_TRUE(up.Prepare(*db.pConn, "UPDATE t SET [x]=? WHERE [k]=? AND [f]=?"));
  up.BindInt(3, 0);
  for (int k : {1, 3, 4}) {
    up.BindReal(1, k * 10.0);
    up.BindInt(2, k);
    ASSERT_TRUE(up.RunKeepingValues());
    EXPECT_EQ(up.Changes(), 1) << k;
  }
  up.BindReal(1, 99.0);
  up.BindInt(2, 2);
  ASSERT_TRUE(up.RunKeepingValues());
  EXPECT_EQ(up.Changes(), 0) << "row 2 is flagged: the kept flag still holds";
  ASSERT_TRUE(db.QueryValue("SELECT group_concat(x, ',') FROM t", {}, v));
  EXPECT_EQ(v.AsString(), "10.0,1.0,30.0,40.0");
  DbStatement strict;
  ASSERT_TRUE(strict.Prepare(*db.pConn, "UPDATE t SET [name]=? WHERE [k]=?"));
  strict.BindNull(1);
  strict.BindInt(2, 1);
  EXPECT_FALSE(strict.RunKeepingValues());
  EXPECT_TRUE(strict.RunKeepingValues()) << "both values were let go: the row matches nothing";
  EXPECT_EQ(strict.Changes(), 0);
  ASSERT_TRUE(db.QueryValue("SELECT name FROM t WHERE k=1", {}, v));
  EXPECT_EQ(v.AsString(), "名1");

  // A text that does not prepare is refused with the reason.
  DbStatement bad;
  EXPECT_FALSE(bad.Prepare(*db.pConn, "UPDATE nowhere SET a=1"));
  EXPECT_FALSE(bad.IsReady());
  EXPECT_FALSE(bad.Run());
}

// How many of this process's open files are `path`.
int OpenCopies(const std::string& path) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == std::filesystem::path(path)) ++n;
  }
  return n;
}

// A statement the connection keeps is the same one at every call for its
// text until the connection closes, which lets go of it with the file; the
// test seam still refuses it, and past as many as it keeps a new text is
// left to the caller.
TEST_F(KeptStatement, TheConnectionKeepsItUntilItCloses) {
  ASSERT_TRUE(db.ExecuteSql("CREATE TABLE t([k] INTEGER PRIMARY KEY, [x] INTEGER)"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO t VALUES(1,0),(2,0)"));
  DbConnection& conn = *db.pConn;
  bool full = true;
  DbStatement* up = conn.Kept("UPDATE t SET [x]=? WHERE [k]=?", &full);
  ASSERT_TRUE(up);
  EXPECT_FALSE(full);
  for (int k : {1, 2}) {
    EXPECT_EQ(conn.Kept("UPDATE t SET [x]=? WHERE [k]=?"), up);
    up->BindInt(1, k * 7);
    up->BindInt(2, k);
    ASSERT_TRUE(up->Run());
  }
  DbValue v;
  ASSERT_TRUE(db.QueryValue("SELECT group_concat(x, ',') FROM t", {}, v));
  EXPECT_EQ(v.AsString(), "7,14");
  EXPECT_FALSE(conn.Kept("UPDATE nowhere SET a=1", &full));
  EXPECT_FALSE(full);
  EXPECT_FALSE(conn.Errors().empty());

  DbConnection::SetFaultHook([](const std::string& sql) { return sql.rfind("UPDATE t", 0) == 0 ? 10 : 0; });
  EXPECT_FALSE(conn.Kept("UPDATE t SET [x]=? WHERE [k]=?")) << "the seam is asked at every call";
  DbConnection::SetFaultHook(nullptr);
  EXPECT_EQ(conn.Kept("UPDATE t SET [x]=? WHERE [k]=?"), up);

  // Texts without end stop being kept; those kept still are.
  int kept = 1;
  for (int i = 0; i < 1000 && !full; ++i)
    if (conn.Kept("SELECT x+" + std::to_string(i) + " FROM t", &full)) ++kept;
  EXPECT_TRUE(full);
  EXPECT_GE(kept, 64);
  EXPECT_LE(kept, 1000);
  EXPECT_EQ(conn.Kept("UPDATE t SET [x]=? WHERE [k]=?", &full), up);
  EXPECT_FALSE(full);

  ASSERT_GE(OpenCopies(path), 1);
  db.CloseMDB();
  EXPECT_EQ(OpenCopies(path), 0) << "no statement left holds the file open";
  ASSERT_EQ(db.OpenMDB(path), 1);
  DbStatement* again = db.pConn->Kept("UPDATE t SET [x]=? WHERE [k]=?");
  ASSERT_TRUE(again);
  again->BindInt(1, 1);
  again->BindInt(2, 1);
  EXPECT_TRUE(again->Run());
}

}  // namespace
