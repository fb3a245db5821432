// Competition files read as sources: what is listed, what is left out, and
// that the file stays as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "datastore/DateBise.h"
#include "datastore/JetCopy.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "rosterimport/RosterSource.h"
#include "test_support.h"

using namespace ri;

namespace {
// Tests compare the whole contents before and after reading, so a single changed byte fails them.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A competition with a blank-named group holding players, a deleted one and
// a team record.
std::string MakeSource(const std::string& dir) {
  // A ";" in the name is only a character of the path.
  const std::string path = pf::JoinPath(dir, "source;Data Source=x.kvex");
  CDateBise db;
  me::fixture::Spec spec;
  me::fixture::GroupSpec a, b;
  a.name = "   ";
  b.name = " 乙组 ";
  spec.groupList = {a, b};
  EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  DbValue id;
  // The lowest id is that of the blank-named group, so all four rows go there and 乙组 stays empty.
  db.QueryValue("SELECT min(id) FROM [Group]", {}, id);
  const int g = id.AsInt();
  // 李四 is inserted before 张三 but has number 2 against 1, so a list in insertion order would fail
  // the test. isDel -1 marks the deleted row and iType 1 the team record.
  EXPECT_TRUE(db.ExecuteSql(
      "INSERT INTO achievement([Group],number,name,troop,sex,TEL,IDNumber,Native,IRating,K,RRating,compositor,iType,isDel) "
      "VALUES (?,2,' 李四 ','蓝队',0,'139','ID2','备注',1900.5,20,'大师',3,0,0),"
      "(?,1,'张三','红队',-1,NULL,NULL,NULL,2000,NULL,NULL,1,0,0),"
      "(?,3,'已删','红队',-1,NULL,NULL,NULL,0,NULL,NULL,0,0,-1),"
      "(?,4,'红队','',-1,NULL,NULL,NULL,0,NULL,NULL,0,1,0)",
      {g, g, g, g}));
  // The file is closed before its path is returned, so that this connection cannot still change it
  // after the caller has taken its bytes.
  db.CloseMDB(true);
  return path;
}
}  // namespace

TEST(RosterSource, GroupsAndEntrants) {
  pf::test::Ui()->Clear();
  const std::string path = MakeSource(pf::test::MakeTempDir("src"));
  const std::string before = Bytes(path);
  RosterSource s;
  ASSERT_TRUE(s.Open(path));
  auto groups = s.Groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "未命名");
  EXPECT_EQ(groups[1].name, "乙组");
  auto list = s.Entrants(groups[0].id);
  ASSERT_EQ(list.size(), 2u);  // neither the deleted row nor the team record
  EXPECT_EQ(list[0].name, "张三");
  // A recorded sex is handed over as stored: -1 here and 0 for 李四.
  EXPECT_EQ(list[0].sex, -1);
  EXPECT_EQ(list[0].TEL, "");
  EXPECT_FLOAT_EQ(list[0].K, 25.0f);  // NULL keeps the default
  EXPECT_EQ(list[1].name, "李四");   // stripped
  EXPECT_EQ(list[1].sex, 0);
  EXPECT_EQ(list[1].TEL, "139");
  EXPECT_EQ(list[1].title, "大师");  // the level title comes along
  EXPECT_FLOAT_EQ(list[1].IRating, 1900.5f);
  EXPECT_FLOAT_EQ(list[1].K, 20.0f);
  EXPECT_EQ(list[1].compositor, 3);
  EXPECT_TRUE(s.Entrants(groups[1].id).empty());
  // Closing comes before the comparison, since a change made while closing would otherwise go
  // unnoticed.
  s.Close();
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

TEST(RosterSource, OlderFileWithoutPhoneAndKStaysUnchanged) {
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("old"), "old.kvex");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // achievement has no TEL, K or RRating column here. A reader that named them outright in its
  // query would fail, and one that added them to the file would break the byte comparison at the
  // end.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE [Group](id INTEGER PRIMARY KEY, name TEXT);"
                         "CREATE TABLE achievement(id INTEGER PRIMARY KEY, [Group] INTEGER, number INTEGER, name TEXT,"
                         " troop TEXT, sex BIT, IDNumber TEXT, Native TEXT, IRating SINGLE, compositor SMALLINT,"
                         " iType SMALLINT, isDel BIT);"
                         "INSERT INTO [Group] VALUES (7, '老组');"
                         "INSERT INTO achievement VALUES (1, 7, 1, '老将', '老队', NULL, '', '', 1500, 0, 0, 0);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string before = Bytes(path);
  RosterSource s;
  ASSERT_TRUE(s.Open(path));
  auto list = s.Entrants(7);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(list[0].K, 25.0f);
  EXPECT_EQ(list[0].TEL, "");
  EXPECT_EQ(list[0].sex, 1);  // no sex recorded: shown as male
  s.Close();
  EXPECT_EQ(Bytes(path), before);
}

TEST(RosterSource, FilesThatAreNotCompetitions) {
  const std::string dir = pf::test::MakeTempDir("notcomp");
  const std::string text = pf::JoinPath(dir, "a.kvex");
  std::ofstream(text) << "not a database";
  const std::string other = pf::JoinPath(dir, "b.kvex");
  sqlite3* db = nullptr;
  // This is a real database without the competition tables, so Open cannot go by the file format
  // alone.
  sqlite3_open(other.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // A Jet signature on a file that is nothing more: refused, no copy left.
  const std::string jet = pf::JoinPath(dir, "c.mdb");
  std::string page(4096, '\0');
  // The 15 characters of the signature go in at byte 4 and the rest of the page stays zero. That
  // is enough for IsJetFile, so a true result does not prove that the tables can be read.
  page.replace(4, 15, "Standard Jet DB");
  std::ofstream(jet, std::ios::binary) << page;
  EXPECT_TRUE(ds::IsJetFile(jet));
  EXPECT_FALSE(ds::IsJetFile(other));
  std::string error;
  const std::string target = pf::JoinPath(dir, "copy.db");
  // A file already stands at the target, so the check below shows that a failed copy removes it
  // and does not leave old data to be taken for new.
  std::ofstream(target) << "an older copy";
  EXPECT_FALSE(ds::CopyJetTables(jet, target, {"Group", "achievement"}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(target));
  for (const std::string& p : {text, other, jet, pf::JoinPath(dir, "none.kvex")}) {
    RosterSource s;
    EXPECT_FALSE(s.Open(p)) << p;
    EXPECT_FALSE(s.IsOpen());
  }
}
