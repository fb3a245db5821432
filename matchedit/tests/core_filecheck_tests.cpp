// The open's check of a competition file: what it refuses, and that a refused
// file is left exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Changes the file behind the program's back, as a damaged or foreign file would be.
void Tamper(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

class CoreFileCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    path = pf::test::MakeTempDir("check") + "/match.kvex";
    me::fixture::Spec spec;
    spec.group.doneBout = 2;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      return !me::fixture::AddEntrants(d, gid, {.players = 6, .rounds = 3}).empty();
    };
    CDateBise build;
    ASSERT_TRUE(me::fixture::BuildCompetition(build, path, spec));
    build.CloseMDB(true);
    pf::test::Ui()->Clear();
  }
  // Opens as the program does; the message shown when refused.
  std::string OpenRefused() {
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    pf::test::Ui()->Clear();
    if (db.OpenMDB(path, true)) return {};
    const auto& shown = pf::test::Ui()->Messages();
    return shown.empty() ? "(no message)" : shown.back().text;
  }
  std::string path;
};

TEST_F(CoreFileCheck, ASoundCompetitionOpens) { EXPECT_EQ(OpenRefused(), ""); }

// Round counters beyond what a round number holds would wrap (300 became
// round 45, and the open stored a sitting-out round 45 for everyone).
TEST_F(CoreFileCheck, RoundCountersOutOfRangeAreRefusedUntouched) {
  struct Case {
    const char* sql;
    bool refused;
  } cases[] = {
      {"UPDATE [Group] SET doneBout=300, Bout=301", true},
      {"UPDATE [Group] SET doneBout=255, Bout=255", true},
      {"UPDATE [Group] SET doneBout=-2", true},
      {"UPDATE [Group] SET Bout=-1", true},
      {"UPDATE [Group] SET doneBout=254, Bout=255", false},
      {"UPDATE [Group] SET doneBout=-1, Bout=0", false},
  };
  for (const Case& c : cases) {
    SetUp();
    Tamper(path, c.sql);
    const std::string before = Bytes(path);
    const std::string why = OpenRefused();
    EXPECT_EQ(!why.empty(), c.refused) << c.sql << ": " << why;
    if (c.refused) {
      EXPECT_NE(why.find(path), std::string::npos) << why;
      EXPECT_EQ(Bytes(path), before) << c.sql;
    }
  }
}

// A started group whose round table is gone is damaged: recreating the table
// empty would lose every result without a word.
TEST_F(CoreFileCheck, AStartedGroupWithoutItsRoundTableIsRefused) {
  Tamper(path, "DROP TABLE Rival");
  const std::string before = Bytes(path);
  const std::string why = OpenRefused();
  EXPECT_NE(why.find(path), std::string::npos) << why;
  EXPECT_EQ(Bytes(path), before);

  // Before the match starts there is nothing to lose.
  Tamper(path, "UPDATE [Group] SET doneBout=-1");
  EXPECT_EQ(OpenRefused(), "");
}

TEST_F(CoreFileCheck, ADatabaseOfAnotherProgramIsRefusedUntouched) {
  Tamper(path, "DROP TABLE SysParameter");
  const std::string before = Bytes(path);
  EXPECT_EQ(OpenRefused(), pf::Format(pf::LoadStr(61100).c_str(), path.c_str()));
  EXPECT_EQ(Bytes(path), before);
}

}  // namespace
