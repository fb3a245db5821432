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
  // A fresh file changed by `sql`, then opened: the refusal shown (empty when
  // it opened); a refused file is checked to be left byte for byte.
  std::string RefusalAfter(const std::string& sql) {
    SetUp();
    Tamper(path, sql.c_str());
    const std::string before = Bytes(path);
    const std::string why = OpenRefused();
    if (!why.empty()) {
      EXPECT_NE(why.find(path), std::string::npos) << why;
      EXPECT_EQ(Bytes(path), before) << sql;
    }
    return why;
  }
  int GroupId() {
    sqlite3* d = nullptr;
    sqlite3_stmt* st = nullptr;
    int id = 0;
    if (sqlite3_open(path.c_str(), &d) == SQLITE_OK &&
        sqlite3_prepare_v2(d, "SELECT id FROM [Group]", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      id = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(d);
    return id;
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

// An open never changes stored results except by a known, announced format
// conversion: a file whose tables or marks the open would "repair" by
// rewriting results (every result turned into a round sat out, an empty
// entrant list, a settings table made again with its defaults, sitting-out
// rounds made up to a stray round number) is refused with its name and the
// reason, untouched.
TEST_F(CoreFileCheck, FilesTheOpenWouldRewriteAreRefusedUntouched) {
  struct Case {
    const char* what;
    const char* sql;
    const char* reason;  // a piece of the message; empty: the file opens
  } cases[] = {
      {"first-format mark on current tables", "UPDATE [Group] SET datFormat=0", "(0)"},
      {"format mark that is text", "UPDATE [Group] SET datFormat='x1'", "(x1)"},
      {"no entrants table", "DROP TABLE achievement", "achievement"},
      {"no group settings table", "DROP TABLE GroupParameter", "GroupParameter"},
      {"round counter that is text", "UPDATE [Group] SET doneBout='two'", "two"},
      {"planned rounds that are text", "UPDATE [Group] SET Bout='seven'", "seven"},
      {"a round record of round 200", "UPDATE Rival SET Bout=200 WHERE id=(SELECT min(id) FROM Rival)", "200"},
      // Records the open never reads stay as they are.
      {"a round record of round 0", "UPDATE Rival SET Bout=0 WHERE id=(SELECT min(id) FROM Rival)", ""},
      // Before the match starts the first-format mark converts nothing.
      {"first-format mark, not started", "UPDATE [Group] SET datFormat=0, doneBout=-1", ""},
      {"round records of the current round", "UPDATE [Group] SET doneBout=1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Tamper(path, c.sql);
    const std::string before = Bytes(path);
    const std::string why = OpenRefused();
    if (!*c.reason) {
      EXPECT_EQ(why, "");
      continue;
    }
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(Bytes(path), before);
  }
}

// The check and the load must read the same format mark. The loader keeps it
// in a byte, so a mark beyond one (256 became 0, the first format, and the
// conversion turned every stored result into a round sat out) is refused
// whether or not the group has started; marks a byte holds keep their meaning.
TEST_F(CoreFileCheck, FormatMarksBeyondAByteAreRefusedUntouched) {
  struct Case {
    const char* mark;
    int doneBout;
    bool refused;
  } cases[] = {
      {"256", 2, true},  {"512", 2, true},  {"65536", 2, true}, {"4294967296", 2, true},
      {"-1", 2, true},   {"256", -1, true}, {"255", 2, false},  {"2", 2, false},
      {"1.0", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    const std::string why =
        RefusalAfter(pf::Format("UPDATE [Group] SET datFormat=%s, doneBout=%d", c.mark, c.doneBout));
    if (c.refused)
      EXPECT_NE(why.find(pf::Format(pf::LoadStr(70400).c_str(), GroupId(), c.mark)), std::string::npos) << why;
    else
      EXPECT_EQ(why, "");
  }
  // The competition record's mark alike.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("competition record ") + c.mark);
    const std::string why = RefusalAfter(pf::Format("UPDATE SysParameter SET datFormat=%s", c.mark));
    if (c.refused)
      EXPECT_NE(why.find(pf::Format(pf::LoadStr(70404).c_str(), c.mark)), std::string::npos) << why;
    else
      EXPECT_EQ(why, "");
  }
}

// Round records that the open reads for nobody: every record of a round
// number that is no round, or naming no entrant. The open would give every
// entrant a round sat out (200 records for 200 entrants) in place of the
// results the file lost, so the file is refused. A stray record beside
// sound ones is never read and stays accepted.
TEST_F(CoreFileCheck, RoundRecordsNamingNobodyAreRefusedNotPadded) {
  struct Case {
    const char* what;
    const char* sql;
    int roundsRead;  // 0: the file opens
  } cases[] = {
      {"every record of round -3", "UPDATE Rival SET Bout=-3", 3},
      {"every record of round 0", "UPDATE Rival SET Bout=0", 3},
      {"every record naming no entrant", "UPDATE Rival SET playid=playid+1000000", 3},
      {"every record of a later round", "UPDATE Rival SET Bout=Bout+10; UPDATE [Group] SET Bout=20", 3},
      // No record at all tells nothing of records lost.
      {"no records in the table", "DELETE FROM Rival", 0},
      {"one record naming no entrant", "UPDATE Rival SET playid=playid+1000000 WHERE id=(SELECT min(id) FROM Rival)",
       0},
      {"no records, not started", "UPDATE Rival SET Bout=-3; UPDATE [Group] SET doneBout=-1", 0},
      {"no records, no entrants", "UPDATE Rival SET Bout=-3; DELETE FROM achievement", 0},
      // An older wizard's new group: round 0 done, no record at all, and no
      // group named in the competition record; it opens as not started.
      {"an older wizard's group", "DELETE FROM Rival; UPDATE [Group] SET doneBout=0; UPDATE SysParameter SET [Group]=0",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = RefusalAfter(c.sql);
    if (c.roundsRead)
      EXPECT_NE(why.find(pf::Format(pf::LoadStr(70401).c_str(), GroupId(), 6, c.roundsRead)), std::string::npos)
          << why;
    else
      EXPECT_EQ(why, "");
  }
}

// A file that another program holds locked is sound as far as anyone knows:
// the open names it as in use, never as damaged or foreign, and leaves it
// as it is.
TEST_F(CoreFileCheck, AFileLockedByAnotherProgramIsNamedAsInUse) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string before = Bytes(path);
  EXPECT_EQ(OpenRefused(), pf::Format(pf::LoadStr(70402).c_str(), path.c_str()));
  EXPECT_EQ(pf::test::Ui()->Messages().size(), 1u);
  EXPECT_EQ(Bytes(path), before);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // Once the other program lets go, the same file opens.
  EXPECT_EQ(OpenRefused(), "");
}

TEST_F(CoreFileCheck, ADatabaseOfAnotherProgramIsRefusedUntouched) {
  Tamper(path, "DROP TABLE SysParameter");
  const std::string before = Bytes(path);
  EXPECT_EQ(OpenRefused(), pf::Format(pf::LoadStr(61100).c_str(), path.c_str()));
  EXPECT_EQ(Bytes(path), before);
}

}  // namespace
