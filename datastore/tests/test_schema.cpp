/*
 * Checks that table definitions written in Jet SQL work on the SQLite file and read back with the
 * type numbers ADO callers compare against. Tables are created with ExecuteSql and altered with
 * AddField and ColumnField, then opened as a recordset to see types, defaults and surviving rows.
 * Changing a column's type has to keep the rows, the ids, the counter and the indexes. A recordset
 * opened before a change must be opened again to show the new columns.
 */
#include <ctime>

#include "DbFixture.h"

class TestJetSchema : public DbFixture {
 protected:
  // Local date as YYYY-MM-DD, the form a Date() default is stored in; local time matters because
  // UTC can be on another day.
  std::string Today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
  }
};

TEST_F(TestJetSchema, FieldTypesReadBackAsTheAdoNumbers) {
  ASSERT_EQ(db.ExecuteSql("Create TABLE g([id] AUTOINCREMENT, primary key (id))"), 1);
  struct Case {
    const char* type;
    int ado;
  } cases[] = {
      {"INTEGER not null default 0", 3}, {"SMALLINT not null default -1", 2}, {"BYTE not null default 0", 17},
      {"BIT not null default False", 11}, {"SINGLE not null default 2.0", 4}, {"DOUBLE", 5},
      {"DATETIME not null default Date()", 7}, {"VARCHAR(64)", 202}, {"VARCHAR", 202}, {"TEXT(20)", 202},
      {"memo", 203}, {"IMAGE", 205}, {"LONGBINARY", 205}, {"BIT not null default TRUE", 11},
  };
  int k = 0;
  // Columns are named by their place in the list, c0 to c13, so the second loop has to restart k
  // at 0 to pair names with types again.
  for (const auto& c : cases) ASSERT_EQ(db.AddField("g", "c" + std::to_string(k++), c.type), 1) << c.type;
  // Every column takes its own default here; those declared without one, such as c5, stay NULL.
  ASSERT_EQ(db.ExecuteSql("INSERT INTO g DEFAULT VALUES"), 1);
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM g", rs), 1);
  EXPECT_EQ(db.GetFieldType(rs, "id"), 3);
  k = 0;
  for (const auto& c : cases) EXPECT_EQ(db.GetFieldType(rs, "c" + std::to_string(k++)), c.ado) << c.type;
  EXPECT_EQ(rs.GetInt("c1"), -1);
  EXPECT_EQ(rs.GetInt("c3"), 0);
  EXPECT_EQ(rs.GetInt("c13"), -1);  // True is stored as -1
  EXPECT_DOUBLE_EQ(rs.GetDouble("c4"), 2.0);
  EXPECT_EQ(rs.GetString("c6"), Today());
  // An unknown field gives type 0 and no failure, so callers can compare the number directly.
  EXPECT_EQ(db.GetFieldType(rs, "missing"), 0);
}

TEST_F(TestJetSchema, CreateTableTakesJetTypesAndCounters) {
  ASSERT_EQ(db.ExecuteSql("Create TABLE wbMessage([id] AUTOINCREMENT,[mes_id] VARCHAR,[type] BYTE not null "
                          "default 0,[date] DATETIME not null default Date(),[title] VARCHAR,[content] memo,"
                          "[ok] BIT not null default true,primary key (id));"),
            1);
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE k([id] COUNTER CONSTRAINT pk PRIMARY KEY, [v] TEXT(10) WITH COMPRESSION)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO wbMessage(content) VALUES(?)", {"007"}), 1);
  // Emptying the table is the point: a plain SQLite rowid would start again at 1, while a counter
  // has to go on to 2.
  ASSERT_EQ(db.ExecuteSql("DELETE FROM wbMessage"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO wbMessage(content) VALUES(?)", {"007"}), 1);
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM wbMessage", rs), 1);
  EXPECT_EQ(rs.GetInt("id"), 2);  // a counter never hands out an id twice
  EXPECT_EQ(rs.GetString("date"), Today());
  EXPECT_EQ(rs.GetInt("ok"), -1);
  EXPECT_EQ(rs.Value("content").type(), DbValue::Text);  // memo keeps text as text
  // Under SQLite's numeric affinity, which a column type named memo would get, "007" would turn
  // into the number 7.
  EXPECT_EQ(rs.GetString("content"), "007");
  ASSERT_EQ(db.ExecuteSql("INSERT INTO k(v) VALUES('a')"), 1);
  EXPECT_EQ(db.LastInsertId(), 1);
}

TEST_F(TestJetSchema, ColumnFieldChangesTheTypeAndKeepsRowsIdsAndIndexes) {
  ASSERT_EQ(db.ExecuteSql("Create TABLE [Group]([id] AUTOINCREMENT,[name] VARCHAR(50),[victory] INTEGER,"
                          "[fide] SMALLINT,primary key (id))"),
            1);
  ASSERT_EQ(db.ExecuteSql("CREATE INDEX gname ON [Group](name)"), 1);
  // Ids 1 to 5 get victory and fide 0 to 4, except that id 3 has a NULL fide.
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(db.ExecuteSql("INSERT INTO [Group](name, victory, fide) VALUES(?,?,?)",
                            {"组" + std::to_string(i), i, i == 2 ? DbValue() : DbValue(i)}),
              1);
  // Removes the highest id. A rebuild that lost the counter would continue from the largest
  // remaining id, 4, and hand out 5 again; the insert below must get 6.
  ASSERT_EQ(db.ExecuteSql("DELETE FROM [Group] WHERE id=5"), 1);

  ASSERT_EQ(db.ColumnField("Group", "victory", "SINGLE not null default 2"), 1);
  ASSERT_EQ(db.ColumnField("Group", "fide", "BYTE not null default 0"), 1);
  EXPECT_TRUE(Shown().empty());
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM [Group] ORDER BY id", rs), 1);
  EXPECT_EQ(db.GetFieldType(rs, "victory"), 4);
  EXPECT_EQ(db.GetFieldType(rs, "fide"), 17);
  ASSERT_EQ(rs.GetRecordCount(), 4);
  for (int i = 0; !rs.IsEOF(); rs.MoveNext(), ++i) {
    EXPECT_EQ(rs.GetString("name"), "组" + std::to_string(i));
    EXPECT_DOUBLE_EQ(rs.GetDouble("victory"), i);
    EXPECT_EQ(rs.GetInt("fide", -9), i == 2 ? 0 : i);  // NULL took the new default
  }
  ASSERT_EQ(db.ExecuteSql("INSERT INTO [Group](name) VALUES('new')"), 1);
  EXPECT_EQ(db.LastInsertId(), 6);
  DbValue idx;
  // The index must still exist exactly once after two column changes on its table.
  ASSERT_EQ(db.QueryValue("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='gname'", {}, idx), 1);
  EXPECT_EQ(idx.AsInt(), 1);

  // A failing change leaves the table as it was.
  EXPECT_EQ(db.ColumnField("Group", "nosuch", "SMALLINT"), 0);
  // rfind with position 0 tests for a prefix. The two spaces after COLUMN are part of the expected
  // text.
  EXPECT_EQ(Shown().back().rfind("ALTER TABLE [Group] ALTER COLUMN  [nosuch] SMALLINT\nDescription: no such column", 0), 0u);
  ASSERT_EQ(db.ExctSql("SELECT * FROM [Group]", rs), 1);
  EXPECT_EQ(rs.GetRecordCount(), 5);
}

TEST_F(TestJetSchema, UpgradeSeesAnAddedColumnWhenItOpensTheQueryAgain) {
  ASSERT_EQ(db.ExecuteSql("Create TABLE arrange([id] AUTOINCREMENT,[result] BYTE,primary key (id))"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO arrange(result) VALUES(1)"), 1);
  DbRecordset rs;
  const std::string sql = "SELECT * FROM arrange";
  ASSERT_EQ(db.ExctSql(sql, rs), 1);
  ASSERT_EQ(db.FindField(rs, "exchange"), -1);
  // rs is still open on arrange here, so an open recordset must not hold a lock that blocks
  // changes to its table.
  ASSERT_EQ(db.AddField("arrange", "exchange", "BYTE"), 1);
  // result was created as BYTE, type 17, so this branch runs; after it the type is 2 and a
  // repeated check would skip the change.
  if (db.GetFieldType(rs, "result") != 2) {
    ASSERT_EQ(db.ColumnField("arrange", "result", "SMALLINT not null default 0"), 1);
  }
  ASSERT_EQ(db.ExctSql(sql, rs), 1);
  EXPECT_EQ(db.FindField(rs, "exchange"), 2);
  EXPECT_EQ(db.GetFieldType(rs, "result"), 2);
  EXPECT_EQ(rs.GetInt("result"), 1);
  // A current file changes nothing on the next check.
  EXPECT_EQ(db.GetFieldType(rs, "exchange"), 17);
}

// An added column leaves the existing rows empty (the loaders pick their own
// value for them) and gives its default to rows inserted later; a column that
// may not be empty fills the rows with its default.
TEST_F(TestJetSchema, AddedColumnLeavesExistingRowsEmpty) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE grp([id] AUTOINCREMENT, [name] VARCHAR(20), primary key (id))"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO grp(name) VALUES(?)", {"old"}), 1);
  // SQLite's own ADD COLUMN would show the default in old rows too, so the NULL expected for "old"
  // needs extra work beyond that statement.
  ASSERT_EQ(db.AddField("grp", "bPtf1", "BIT default False"), 1);
  ASSERT_EQ(db.AddField("grp", "iMax", "INTEGER not null default 1"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO grp(name) VALUES(?)", {"new"}), 1);
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM grp ORDER BY id", rs), 1);
  EXPECT_TRUE(rs.IsNull("bPtf1"));
  EXPECT_EQ(rs.GetInt("iMax"), 1);
  rs.MoveNext();
  EXPECT_FALSE(rs.IsNull("bPtf1"));
  EXPECT_EQ(rs.GetInt("bPtf1"), 0);
  EXPECT_EQ(rs.GetInt("iMax"), 1);
}
