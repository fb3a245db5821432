/*
 * Tests a recordset's cursor, field access and write-back against a real table. SetUp builds troop
 * with three rows; the tests open it through db.ExctSql, move or edit in the DbRecordset, then
 * look at the table again. Count runs its own query, so it shows what was stored and not what the
 * recordset holds. Edits stay pending until Update or a move stores them, and CancelUpdate drops
 * them.
 */
#include "DbFixture.h"

class TestDbRecordset : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    // 1 means success and is not a row count: CREATE TABLE touches no rows and still gives 1.
    ASSERT_EQ(db.ExecuteSql("Create TABLE troop([id]  AUTOINCREMENT,[name] VARCHAR(50),[n] SMALLINT,"
                            "[isDel] BIT not null default false,[webID] INTEGER not null default 0,"
                            "primary key (id));"),
              1);
    for (const char* n : {"红队", "蓝队", "绿队"}) ASSERT_EQ(db.ExecuteSql("INSERT INTO troop(name) VALUES(?)", {n}), 1);
    // Only the second row gets an n; the other two keep NULL, which later checks rely on.
    ASSERT_EQ(db.ExecuteSql("UPDATE troop SET n=7 WHERE name=?", {"蓝队"}), 1);
  }
  // The condition is pasted into the SQL, so a caller must double the quotes inside its literals.
  int Count(const std::string& where = "1=1") {
    DbValue v;
    db.QueryValue("SELECT count(*) FROM troop WHERE " + where, {}, v);
    return v.AsInt();
  }
};

TEST_F(TestDbRecordset, ReadsFieldsByNameAndIndexWithNulls) {
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM troop ORDER BY id", rs), 1);
  EXPECT_EQ(rs.GetRecordCount(), 3);
  EXPECT_FALSE(rs.IsBOF());
  std::vector<std::string> names;
  std::vector<bool> nNull;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    names.push_back(rs.GetString("name"));
    nNull.push_back(rs.IsNull("n"));
    EXPECT_EQ(rs.GetInt("N", -5), rs.IsNull("n") ? -5 : 7);  // ADO-style name lookup
    EXPECT_FALSE(rs.GetBool("isDel"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"红队", "蓝队", "绿队"}));
  EXPECT_EQ(nNull, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(rs.Value("name").IsNull());  // past the end
  // From past the end, one step back lands on the last row. Index 1 is name because fields count
  // from 0.
  EXPECT_TRUE(rs.MovePrevious());
  EXPECT_EQ(rs.Value(1).AsString(), "绿队");
  EXPECT_TRUE(rs.Value("no_such_field").IsNull());

  EXPECT_EQ(db.FindField(rs, "name"), 1);
  EXPECT_EQ(db.FindField(rs, "Name"), -1);  // exact, as the upgrade checks compare
  rs.Close();
  EXPECT_EQ(db.FindField(rs, "name"), -1);

  ASSERT_EQ(db.ExctSql("SELECT * FROM troop WHERE id<0", rs), 1);
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_EQ(rs.FindField("webID"), 4);  // fields known without rows
}

TEST_F(TestDbRecordset, AddNewStoresTheRowAndReadsBackItsIdAndDefaults) {
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM troop WHERE id<0", rs), 1);
  ASSERT_TRUE(rs.AddNew());
  rs.SetValue("name", "O'Neil 队");
  rs.SetValue("isDel", true);
  ASSERT_TRUE(rs.Update()) << db.ErrorText();
  // SetUp used ids 1 to 3. Update leaves the cursor on the stored row with its new id filled in.
  EXPECT_EQ(rs.GetInt("id"), 4);
  EXPECT_EQ(rs.GetInt("id"), db.LastInsertId());
  EXPECT_EQ(rs.GetInt("webID", -1), 0);  // the column default came back
  EXPECT_EQ(rs.GetInt("isDel"), -1);
  ASSERT_TRUE(rs.AddNew());
  rs.SetValue("name", "第二");
  ASSERT_TRUE(rs.MoveFirst());  // moving away stores the added row
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(Count("name='O''Neil 队' AND isDel=-1"), 1);
  // The set opened empty, so it holds just the two added rows while the table has 3 + 2 = 5.
  EXPECT_EQ(rs.GetRecordCount(), 2);

  // Pictures go in and come back as bytes.
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE pic([id] AUTOINCREMENT, [photo] IMAGE, primary key (id))"), 1);
  ASSERT_EQ(db.ExctSql("SELECT * FROM pic", rs), 1);
  // The zero bytes inside and at the end would be lost if the value were handled as a C string.
  const DbValue::Bytes bytes = {0x89, 'P', 'N', 'G', 0, 0xFF, 0};
  ASSERT_TRUE(rs.AddNew());
  rs.SetValue("photo", bytes);
  ASSERT_TRUE(rs.Update());
  ASSERT_EQ(db.ExctSql("SELECT * FROM pic WHERE id=?", {rs.GetInt("id")}, rs), 1);
  EXPECT_EQ(rs.GetBlob("photo"), bytes);
  EXPECT_EQ(rs.GetFieldType("photo"), 205);
}

TEST_F(TestDbRecordset, EditAndDeleteWriteBackToTheirRow) {
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT id, name, n FROM troop WHERE n IS NULL ORDER BY id", rs), 1);
  ASSERT_EQ(rs.GetRecordCount(), 2);
  // With n at 3 the row no longer fits the query but stays in the set, so MoveNext still reaches
  // 绿队.
  rs.SetValue("n", 3);
  ASSERT_TRUE(rs.Update());
  ASSERT_TRUE(rs.MoveNext());
  ASSERT_TRUE(rs.Delete());
  EXPECT_FALSE(rs.IsEOF());  // stays on the deleted row until the next move
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Count("name='红队' AND n=3"), 1);
  EXPECT_EQ(Count("name='绿队'"), 0);

  // Without the key in the recordset a row is found by its values.
  ASSERT_EQ(db.ExctSql("SELECT name FROM troop WHERE name=?", {"蓝队"}, rs), 1);
  rs.SetValue("name", "蓝队2");
  ASSERT_TRUE(rs.Update());
  EXPECT_EQ(Count("name='蓝队2' AND n=7"), 1);

  // CancelUpdate drops pending changes.
  ASSERT_EQ(db.ExctSql("SELECT * FROM troop", rs), 1);
  rs.SetValue("name", "zzz");
  rs.CancelUpdate();
  EXPECT_NE(rs.GetString("name"), "zzz");
  // A move would store a pending edit, so the zero count below shows that CancelUpdate cleared it.
  rs.MoveNext();
  EXPECT_EQ(Count("name='zzz'"), 0);
}

TEST_F(TestDbRecordset, RowChangedUnderneathOrJoinedSetsFailWithErrors) {
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM troop ORDER BY id", rs), 1);
  // Deletes row 1 behind the recordset, which still stands on its copy, so Update finds no row to
  // change.
  ASSERT_EQ(db.ExecuteSql("DELETE FROM troop WHERE id=1"), 1);
  rs.SetValue("name", "gone");
  EXPECT_FALSE(rs.Update());
  EXPECT_NE(db.ErrorText().find("cannot be located"), std::string::npos);
  rs.CancelUpdate();

  ASSERT_EQ(db.ExecuteSql("CREATE TABLE other(id INTEGER, m INTEGER)"), 1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO other VALUES(2, 5)"), 1);
  ASSERT_EQ(db.ExctSql("SELECT a.name, b.m FROM troop a JOIN other b ON a.id=b.id", rs), 1);
  rs.SetValue("name", "x");
  EXPECT_FALSE(rs.Update());
  EXPECT_NE(db.ErrorText().find("more than one table"), std::string::npos);
  rs.CancelUpdate();

  ASSERT_EQ(db.ExctSql("SELECT count(*) AS c FROM troop", rs), 1);
  EXPECT_EQ(rs.GetInt("c"), 2);
  // A computed column reports 3 like an INTEGER one, but it belongs to no table row, so Update
  // must fail.
  EXPECT_EQ(rs.GetFieldType("c"), 3);
  rs.SetValue("c", 9);
  EXPECT_FALSE(rs.Update());
}
