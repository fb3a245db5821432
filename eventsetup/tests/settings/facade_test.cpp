// The settings savers' transaction and the publish markers.
#include <gtest/gtest.h>

#include "datastore/DateBise.h"
#include "eventsetup/SysSet.h"
#include "matchedit/fixture.h"
#include "matchedit/webtb.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

std::string NewFile(const char* name) { return pf::test::MakeTempDir("facade") + "/" + name + ".kvex"; }

// The result of QueryValue is dropped, so a missing row leaves a default value. Callers therefore
// pass AsInt a fallback, such as -1, that cannot be mistaken for a stored 0.
DbValue Query(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  DbValue v;
  db.QueryValue(sql, params, v);
  return v;
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  pf::ReadWholeFile(path, bytes);
  return bytes;
}

}  // namespace

TEST(SettingsFacade, MarkerTableIsCreatedThenRowUpdated) {
  CDateBise db;
  me::fixture::Spec spec;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, NewFile("webtb"), spec));
  // The table is removed first, so the first SetWebTB has to create it and not merely fill it.
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE IF EXISTS WebTb"));
  ASSERT_FALSE(db.FindFromName("WebTb"));

  // The apostrophe would break a statement that had the name pasted into its text.
  const std::string name = "upGroup_7 O'Neil";
  ASSERT_TRUE(me::SetWebTB(db, name, 0));
  EXPECT_TRUE(db.FindFromName("WebTb"));
  EXPECT_EQ(Query(db, "SELECT count(*) FROM WebTb").AsInt(-1), 1);
  EXPECT_EQ(Query(db, "SELECT iValue FROM WebTb WHERE name=?", {name}).AsInt(-1), 0);

  ASSERT_TRUE(me::SetWebTB(db, name, 5));
  // The count stays at 1 while the value goes from 0 to 5: the second call changes the row and
  // adds none.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM WebTb").AsInt(-1), 1);
  EXPECT_EQ(Query(db, "SELECT iValue FROM WebTb WHERE name=?", {name}).AsInt(-1), 5);

  // An older table without iValue gains the column.
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE WebTb"));
  ASSERT_TRUE(db.ExecuteSql("CREATE TABLE WebTb (id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR)"));
  ASSERT_TRUE(me::SetWebTB(db, "upEvent", 3));
  EXPECT_EQ(Query(db, "SELECT iValue FROM WebTb WHERE name='upEvent'").AsInt(-1), 3);

  // A database that was never opened must give false.
  CDateBise closed;
  EXPECT_FALSE(me::SetWebTB(closed, "upEvent", 0));
}

TEST(SettingsFacade, SaverCommitsEverythingThenCopiesIntoMemory) {
  CDateBise db;
  me::fixture::Spec spec;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, NewFile("saver_ok"), spec));
  // The group's id is read back from the built file, so the test does not depend on how ids are
  // assigned.
  int id = Query(db, "SELECT min(id) FROM [Group]").AsInt(0);
  ASSERT_GT(id, 0);

  std::string inMemory = "old";
  es::SettingsSaver saver(db);
  saver.Add("UPDATE [Group] SET [name]=? WHERE id=?", {std::string("新'组"), id});
  saver.Add("UPDATE [Group] SET [Bout]=? WHERE id=?", {9, id});
  saver.AddMarker("upGroup_" + std::to_string(id));
  // The function given to Run changes the copy in memory, and it takes effect here together with a
  // result of 1.
  EXPECT_EQ(saver.Run([&] { inMemory = "新'组"; }), 1);
  EXPECT_EQ(inMemory, "新'组");
  EXPECT_EQ(Query(db, "SELECT name FROM [Group] WHERE id=?", {id}).AsString(), "新'组");
  EXPECT_EQ(Query(db, "SELECT Bout FROM [Group] WHERE id=?", {id}).AsInt(0), 9);
  // A marker is written with the value 0; the fallback of -1 tells it apart from a missing row.
  EXPECT_EQ(Query(db, "SELECT iValue FROM WebTb WHERE name=?", {"upGroup_" + std::to_string(id)}).AsInt(-1), 0);
}

TEST(SettingsFacade, SaverWhoseSecondStatementFailsChangesNothing) {
  CDateBise db;
  me::fixture::Spec spec;
  std::string path = NewFile("saver_fail");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  int id = Query(db, "SELECT min(id) FROM [Group]").AsInt(0);
  std::string before = Query(db, "SELECT name FROM [Group] WHERE id=?", {id}).AsString();
  // With the table gone, the marker has to create it. Its absence at the end then shows that the
  // rollback also takes back a created table.
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE IF EXISTS WebTb"));
  // The file is closed before its bytes are taken and opened again for the saver, so the snapshot
  // is of a file not in use.
  db.CloseMDB();
  std::string bytes = FileBytes(path);
  ASSERT_TRUE(db.OpenMDB(path));

  pf::test::Ui()->Clear();
  bool copied = false;
  es::SettingsSaver saver(db);
  // Valid work stands on both sides of the statement with the unknown column: what ran before it
  // must be undone.
  saver.AddMarker("upGroup_1");
  saver.Add("UPDATE [Group] SET [name]=? WHERE id=?", {std::string("改过"), id});
  saver.Add("UPDATE [Group] SET [NoSuchColumn]=1 WHERE id=?", {id});
  saver.Add("UPDATE [Group] SET [Bout]=3 WHERE id=?", {id});
  EXPECT_EQ(saver.Run([&] { copied = true; }), 0);
  EXPECT_FALSE(copied);
  // The failed statement was reported.
  EXPECT_GE(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(Query(db, "SELECT name FROM [Group] WHERE id=?", {id}).AsString(), before);
  EXPECT_FALSE(db.FindFromName("WebTb"));
  db.CloseMDB();
  // Byte equality is stricter than the queries above: no trace of the failed run may stay in the
  // file.
  EXPECT_EQ(FileBytes(path), bytes);
}
