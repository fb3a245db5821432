// An open is whole or nothing: every read of it made to fail, once and for
// good, leaves the file byte for byte as it was and either opens the
// competition completely or refuses it; and the states the program's own
// commands make are opened without refusal and without a result changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core_test_util.h"
#include "datastore/Connection.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

using coretest::NewPath;
using coretest::Query;

namespace {

std::string Bytes(const std::string& path) {
  std::string out;
  pf::ReadWholeFile(path, out);
  return out;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::remove((path + "-journal").c_str());
  std::remove((path + "-wal").c_str());
  std::remove((path + "-shm").c_str());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Everything the open put into memory that a later save could write back.
std::string Loaded(const CMainDataSever& m) {
  std::ostringstream o;
  if (m.pSysParameter) o << "title " << m.pSysParameter->title << " group " << m.pSysParameter->Group << "\n";
  for (fGroup* g = m.GroupHead; g; g = g->next)
    o << "group " << g->id << " " << g->name << " " << g->BpType << " " << g->Bout << " " << g->doneBout << " "
      << g->ToopType << " " << int(g->Match.pkScore) << " " << g->Match.event_group_id << "\n";
  o << "current " << m.CurGroupID << " round " << int(m.CurBout) << " in " << m.PlayerInSum << " out "
    << m.PlayerOutSum << "\n";
  const stuctPk_ScoreGrade& pk = m.PkScoreGrade;
  o << "standard " << pk.ForfeitToopScore << " " << pk.ForfeitScore << " " << pk.ForfeitJs << " " << pk.ByeToopScore
    << " " << pk.ByeScore << " " << pk.ByeJs << "\n";
  for (player* p = m.PlayerHead; p; p = p->next) {
    o << p->id << " " << p->number << " " << p->name << " " << p->MYGUID << ":";
    for (Rival* r = p->RivalHead; r; r = r->next)
      o << " " << r->Bout << "/" << r->Seat << "/" << r->order << "/" << int(r->result) << "/" << r->score << "/"
        << r->rival;
    o << "\n";
  }
  return o.str();
}

// Makes statements fail as a file another program holds would: the first
// `times` preparations of statements whose text contains `match` fail with
// SQLITE_BUSY (every one with times < 0). Records what was prepared.
class Faults {
 public:
  Faults() {
    DbConnection::SetFaultHook([this](const std::string& sql) {
      seen_.insert(sql);
      if (match_.empty() || sql.find(match_) == std::string::npos) return 0;
      if (times_ == 0) return 0;
      if (times_ > 0) --times_;
      ++injected_;
      return SQLITE_BUSY;
    });
  }
  ~Faults() { DbConnection::SetFaultHook(nullptr); }
  void Fail(const std::string& match, int times) {
    match_ = match;
    times_ = times;
    injected_ = 0;
  }
  const std::set<std::string>& Seen() const { return seen_; }
  int Injected() const { return injected_; }

 private:
  std::string match_;
  int times_ = 0;
  int injected_ = 0;
  std::set<std::string> seen_;
};

struct Case {
  const char* name;
  me::fixture::GroupSpec group;
  me::fixture::EntrantsSpec entrants;
};

me::fixture::GroupSpec Group(short bpType, short bout, short done) {
  me::fixture::GroupSpec g;
  g.BpType = bpType;
  g.Bout = bout;
  g.doneBout = done;
  return g;
}

me::fixture::EntrantsSpec Entrants(int players, int rounds) {
  me::fixture::EntrantsSpec e;
  e.players = players;
  e.rounds = rounds;
  e.games = true;
  return e;
}

// The two ways a group is read: the open, and the organiser's switch to
// another group of the open competition.
enum class Way { Open, Switch };
const char* Name(Way w) { return w == Way::Open ? "open" : "switch"; }

class OpenWhole : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    m.initdat();
  }
  // A competition of one started group, built and closed; its bytes.
  std::string Build(const Case& c, const std::string& path) {
    me::fixture::Spec spec;
    spec.group = c.group;
    spec.perGroup = [&c](CDateBise& d, int, int groupId) {
      return !me::fixture::AddEntrants(d, groupId, c.entrants).empty();
    };
    CDateBise maker;
    EXPECT_TRUE(me::fixture::BuildCompetition(maker, path, spec));
    maker.CloseMDB(true);
    return Bytes(path);
  }
  // A competition whose current group is a small started one and whose
  // second group is the case's: the group the switch goes to.
  std::string BuildTwo(const Case& c, const std::string& path) {
    me::fixture::Spec spec;
    me::fixture::GroupSpec first = Group(0, 7, 2);
    first.name = "甲组";
    me::fixture::GroupSpec second = c.group;
    second.name = "乙组";
    spec.groupList = {first, second};
    spec.currentGroup = 0;
    spec.perGroup = [&c](CDateBise& d, int index, int groupId) {
      return !me::fixture::AddEntrants(d, groupId, index == 0 ? Entrants(6, 3) : c.entrants).empty();
    };
    CDateBise maker;
    EXPECT_TRUE(me::fixture::BuildCompetition(maker, path, spec));
    maker.CloseMDB(true);
    return Bytes(path);
  }
  fGroup* Second() const { return m.GroupHead ? m.GroupHead->next : nullptr; }
  // The case built at `path` for `way` and opened in `db`, for a switch
  // with the data manager switched to the case's group, the second one;
  // `target` the id of the case's group.
  void Opened(Way way, const Case& c, const std::string& path, CDateBise& db, int& target) {
    if (way == Way::Open) Build(c, path);
    else BuildTwo(c, path);
    ASSERT_TRUE(db.OpenMDB(path, false));
    if (way == Way::Open) {
      target = Query(db, "SELECT min(id) FROM [Group]").AsInt(0);
    } else {
      ASSERT_TRUE(m.SetDateBise(&db));
      ASSERT_NE(Second(), nullptr);
      target = Second()->id;
    }
  }
  int FileGroup(CDateBise& db) { return Query(db, "SELECT [Group] FROM SysParameter").AsInt(0); }
  CMainDataSever m;
};

TEST_F(OpenWhole, EveryReadOfTheOpenFailingLeavesTheFileAsItWasAndOpensWholeOrNothing) {
  const Case cases[] = {
      {"plain", Group(0, 7, 3), Entrants(24, 4)},
      {"two games", Group(2, 14, 4), Entrants(8, 14)},
      {"large", Group(0, 9, 4), Entrants(1000, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = NewPath(std::string("whole_") + (c.name[0] == 't' ? "two" : c.name));
    const std::string original = Build(c, path);
    ASSERT_FALSE(original.empty());

    // The open as it goes when nothing fails, and the statements it reads.
    std::string whole;
    std::set<std::string> reads;
    {
      Faults faults;
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      ASSERT_TRUE(m.SetDateBise(&db));
      whole = Loaded(m);
      ASSERT_NE(m.PlayerHead, nullptr);
      for (const std::string& sql : faults.Seen())
        if (sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0 || sql.rfind("PRAGMA", 0) == 0)
          reads.insert(sql);
      m.SetDateBise(nullptr);
    }
    ASSERT_GE(reads.size(), 5u);
    // The large group is tried only on the reads of its rows and rounds.
    const bool large = c.entrants.players >= 1000;
    int tried = 0;

    for (const std::string& sql : reads) {
      if (large && sql.find("Rival") == std::string::npos && sql.find("achievement") == std::string::npos)
        continue;
      for (int times : {1, -1}) {
        SCOPED_TRACE(sql + (times < 0 ? " (always)" : " (once)"));
        WriteBytes(path, original);
        pf::test::Ui()->Clear();
        CDateBise db;
        ASSERT_TRUE(db.OpenMDB(path, false));
        bool opened;
        int injected;
        {
          Faults faults;
          faults.Fail(sql, times);
          opened = m.SetDateBise(&db);
          injected = faults.Injected();
        }
        if (injected == 0) continue;  // a read of the first open only (a one-time upgrade check)
        ++tried;
        if (opened) {
          EXPECT_EQ(Loaded(m), whole);
        } else {
          EXPECT_EQ(m.pSysParameter, nullptr);
          EXPECT_EQ(m.GroupHead, nullptr);
          EXPECT_EQ(m.PlayerHead, nullptr);
          EXPECT_EQ(m.CurGroupID, 0);
          ASSERT_EQ(pf::test::Ui()->Count(), 1u);
          EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(70402).c_str(), path.c_str()));
        }
        // A busy read that goes on refuses the open; a single one is
        // retried and the open completes.
        EXPECT_EQ(opened, times > 0);
        m.SetDateBise(nullptr);
        db.CloseMDB(true);
        EXPECT_TRUE(Bytes(path) == original) << "the file changed";
      }
    }
    // The entrant rows and the round records among them.
    EXPECT_GE(tried, large ? 4 : 10);
  }
}

// The same table through the group switch: every read of the switch made
// to fail once is retried and the switch completes; made to fail for good,
// the previous group stays current, in memory, in the competition record
// and in the file, which is byte for byte as it was. Picking the group again
// then reads it whole.
TEST_F(OpenWhole, EveryReadOfTheSwitchFailingLeavesTheFileAsItWasAndSwitchesWholeOrStays) {
  const Case cases[] = {
      {"plain", Group(0, 7, 3), Entrants(24, 4)},
      {"two games", Group(2, 14, 4), Entrants(8, 14)},
      {"large", Group(0, 9, 4), Entrants(1000, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = NewPath(std::string("switch_") + (c.name[0] == 't' ? "two" : c.name));
    const std::string original = BuildTwo(c, path);
    ASSERT_FALSE(original.empty());

    std::string before, whole;
    std::set<std::string> reads;
    {
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      ASSERT_TRUE(m.SetDateBise(&db));
      before = Loaded(m);
      Faults faults;
      ASSERT_TRUE(m.SwitchToGroup(Second()));
      whole = Loaded(m);
      ASSERT_EQ(m.CurGroupID, Second()->id);
      // A group of no team-match standard keeps the standard's values.
      EXPECT_EQ(m.PkScoreGrade.ForfeitScore, 12.0f);
      EXPECT_EQ(m.PkScoreGrade.ByeToopScore, 1.5f);
      ASSERT_NE(m.PlayerHead, nullptr);
      for (const std::string& sql : faults.Seen())
        if (sql.rfind("SELECT", 0) == 0 || sql.rfind("select", 0) == 0 || sql.rfind("PRAGMA", 0) == 0)
          reads.insert(sql);
      m.SetDateBise(nullptr);
    }
    ASSERT_GE(reads.size(), 5u);
    ASSERT_NE(before, whole);
    const bool large = c.entrants.players >= 1000;
    int tried = 0;
    for (const std::string& sql : reads) {
      if (large && sql.find("Rival") == std::string::npos && sql.find("achievement") == std::string::npos)
        continue;
      for (int times : {1, -1}) {
        SCOPED_TRACE(sql + (times < 0 ? " (always)" : " (once)"));
        WriteBytes(path, original);
        CDateBise db;
        ASSERT_TRUE(db.OpenMDB(path, false));
        ASSERT_TRUE(m.SetDateBise(&db));
        ASSERT_EQ(Loaded(m), before);
        const std::string opened = Bytes(path);
        const int firstId = m.CurGroupID;
        pf::test::Ui()->Clear();
        bool switched;
        int injected;
        {
          Faults faults;
          faults.Fail(sql, times);
          switched = m.SwitchToGroup(Second());
          injected = faults.Injected();
        }
        if (injected == 0) {
          m.SetDateBise(nullptr);
          continue;
        }
        ++tried;
        EXPECT_EQ(switched, times > 0);
        if (switched) {
          EXPECT_EQ(Loaded(m), whole);
          EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
        } else {
          EXPECT_EQ(Loaded(m), before);
          EXPECT_EQ(m.CurGroupID, firstId);
          ASSERT_NE(m.pSysParameter, nullptr);
          EXPECT_EQ(m.pSysParameter->Group, firstId);
          EXPECT_EQ(m.pSysParameter->pCurGroup, m.GroupHead);
          EXPECT_EQ(FileGroup(db), firstId);
          ASSERT_EQ(pf::test::Ui()->Count(), 1u);
          EXPECT_EQ(pf::test::Ui()->LastText(),
                    pf::Format(pf::LoadStr(70462).c_str(), path.c_str(), Second()->name.c_str()));
          EXPECT_TRUE(Bytes(path) == opened) << "the file changed";
          // Picked again, the group is read, not taken as already current.
          EXPECT_TRUE(m.SwitchToGroup(Second()));
          EXPECT_EQ(Loaded(m), whole);
        }
        m.SetDateBise(nullptr);
        db.CloseMDB(true);
      }
    }
    EXPECT_GE(tried, large ? 4 : 10);
  }
}

// A started group that lost round records is never padded without asking,
// whichever way it is read: all its records, half of them, all or half of
// the current round's, or every record of the file. "No" leaves the file
// byte for byte as it was and the group unopened (the switch stays on the
// group that was current); "yes" writes a round sat out for exactly the
// entrants without one.
TEST_F(OpenWhole, ALostRoundIsOnlyPaddedWhenTheOrganiserAgreesOnOpenAndSwitch) {
  struct Damage {
    const char* name;
    const char* sql;  // %d: the group's id
    int without;      // entrants left without a record of the current round
    int question;     // the question asked at the open (the switch asks the next id)
  };
  const Damage damages[] = {
      {"all records", "DELETE FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=%d)", 10, 70406},
      {"half the entrants' records",
       "DELETE FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=%d AND number>5)", 5, 70406},
      {"the current round", "DELETE FROM Rival WHERE Bout=3 AND playid IN (SELECT id FROM achievement WHERE [Group]=%d)",
       10, 70465},
      {"half the current round",
       "DELETE FROM Rival WHERE Bout=3 AND playid IN (SELECT id FROM achievement WHERE [Group]=%d AND number>5)", 5,
       70465},
      {"an empty round table", "DELETE FROM Rival WHERE %d<>0", 10, 70406},
  };
  int n = 0;
  for (Way way : {Way::Open, Way::Switch})
    for (const Damage& d : damages)
      for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(std::string(Name(way)) + ", " + d.name + (answer == IDYES ? ", yes" : ", no"));
        const std::string path = NewPath(pf::Format("lost%d", ++n));
        const Case c{"started", Group(0, 7, 2), Entrants(10, 3)};
        CDateBise db;
        int target = 0;
        ASSERT_NO_FATAL_FAILURE(Opened(way, c, path, db, target));
        // On a switch lost while the competition is open, as another program
        // or a sync tool loses it.
        ASSERT_TRUE(db.ExecuteSql(pf::Format(d.sql, target)));
        const std::string damaged = Bytes(path);
        const std::string name = Query(db, "SELECT name FROM [Group] WHERE id=?", {target}).AsString();
        const std::string before = way == Way::Switch ? Loaded(m) : std::string();
        const int firstId = m.CurGroupID;
        pf::test::Ui()->Clear();
        pf::test::Ui()->SetNextAnswer(answer);
        const bool done = way == Way::Open ? m.SetDateBise(&db) : m.SwitchToGroup(Second());
        ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
        const int question = way == Way::Open ? d.question : (d.question == 70406 ? 70464 : 70466);
        EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(question).c_str(), name.c_str(), 3, d.without));
        EXPECT_EQ(done, answer == IDYES);
        if (done) {
          EXPECT_EQ(m.CurGroupID, target);
          EXPECT_EQ(m.CurBout, 3);
          EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE Bout=3 AND result=5 AND Seat=0 AND playid IN "
                              "(SELECT id FROM achievement WHERE [Group]=?)",
                          {target})
                        .AsInt(0),
                    d.without);
          EXPECT_EQ(Query(db, "SELECT count(*) FROM achievement a WHERE [Group]=? AND NOT EXISTS "
                              "(SELECT 1 FROM Rival r WHERE r.playid=a.id AND r.Bout=3)",
                          {target})
                        .AsInt(0),
                    0);
          if (way == Way::Switch) { EXPECT_EQ(FileGroup(db), target); }
        } else {
          if (way == Way::Open) {
            EXPECT_EQ(m.GroupHead, nullptr);
            EXPECT_EQ(m.PlayerHead, nullptr);
          } else {
            EXPECT_EQ(Loaded(m), before);
            EXPECT_EQ(m.CurGroupID, firstId);
            EXPECT_EQ(FileGroup(db), firstId);
          }
          EXPECT_TRUE(Bytes(path) == damaged) << "the file changed";
        }
        m.SetDateBise(nullptr);
        db.CloseMDB(true);
        if (!done) { EXPECT_TRUE(Bytes(path) == damaged) << "the file changed"; }
      }
}

// The current round lost in every system, whichever way the group is read:
// the organiser is asked, "no" leaves the file byte for byte as it was and
// the group unread, "yes" stores a round sat out for every entrant of the
// group without one. A knockout's round holds only those who went on: there
// the round is lost for the winners of the round before, and, where no
// bracket says who plays (as in these files), for a double knockout only when
// nobody holds it, its losers may wait. Double knockouts with their bracket,
// that lost part of a round, are tried with the bracket's own tests.
TEST_F(OpenWhole, ALostCurrentRoundIsAskedAboutInEverySystem) {
  struct System {
    const char* name;
    me::fixture::GroupSpec group;
    me::fixture::EntrantsSpec entrants;
  };
  auto spec = [](short bpType, short toopType, short bout) {
    me::fixture::GroupSpec g = Group(bpType, bout, 2);
    g.ToopType = toopType;
    g.BsType = toopType ? 1 : 0;
    return g;
  };
  auto field = [](int players, int teams) {
    me::fixture::EntrantsSpec e = Entrants(players, 3);
    e.teams = teams;
    e.teamRecords = teams > 0;
    return e;
  };
  const System systems[] = {
      {"points", spec(0, 0, 7), field(10, 0)},
      {"round robin", spec(1, 0, 9), field(10, 0)},
      {"team points", spec(0, 1, 7), field(12, 3)},
      {"team match", spec(5, 1, 5), field(12, 4)},
      {"card", spec(6, 2, 5), field(8, 4)},
      {"card points", spec(0, 2, 7), field(8, 4)},
      {"single knockout", spec(3, 0, 4), field(16, 0)},
      {"double knockout", spec(4, 0, 6), field(16, 0)},
  };
  // %d: the group's id.
  const struct {
    const char* name;
    const char* sql;
  } damages[] = {
      {"the current round", "DELETE FROM Rival WHERE Bout=3 AND playid IN (SELECT id FROM achievement WHERE [Group]=%d)"},
      {"half the current round",
       "DELETE FROM Rival WHERE Bout=3 AND playid IN (SELECT id FROM achievement WHERE [Group]=%d AND number>4)"},
  };
  int n = 0;
  for (const System& sys : systems)
    for (Way way : {Way::Open, Way::Switch})
      for (const auto& d : damages)
        for (int answer : {IDNO, IDYES}) {
          const bool doubleKnockout = sys.group.BpType == 4;
          if (doubleKnockout && std::string(d.name) != "the current round") continue;
          SCOPED_TRACE(std::string(sys.name) + ", " + Name(way) + ", " + d.name + (answer == IDYES ? ", yes" : ", no"));
          const std::string path = NewPath(pf::Format("lostround%d", ++n));
          const Case c{sys.name, sys.group, sys.entrants};
          CDateBise db;
          int target = 0;
          ASSERT_NO_FATAL_FAILURE(Opened(way, c, path, db, target));
          ASSERT_TRUE(db.ExecuteSql(pf::Format(d.sql, target)));
          // The entrants the question counts: those the group's round is
          // made for (a team match's are its players) without the round; in
          // a single knockout that still holds the round, those who won the
          // round before.
          const bool wholeRound = std::string(d.name) == "the current round";
          const std::string entrants =
              std::string("FROM achievement a WHERE [Group]=?") + (sys.group.BpType == 5 ? " AND iType=0" : "");
          const std::string lacking =
              entrants + " AND NOT EXISTS (SELECT 1 FROM Rival r WHERE r.playid=a.id AND r.Bout=3)";
          const int without =
              Query(db,
                    "SELECT count(*) " + lacking +
                        (sys.group.BpType == 3 && !wholeRound
                             ? " AND EXISTS (SELECT 1 FROM Rival r WHERE r.playid=a.id AND r.Bout=2 AND r.result=1)"
                             : ""),
                    {target})
                  .AsInt(-1);
          ASSERT_GT(without, 0);
          const std::string damaged = Bytes(path);
          const std::string name = Query(db, "SELECT name FROM [Group] WHERE id=?", {target}).AsString();
          const std::string before = way == Way::Switch ? Loaded(m) : std::string();
          const int firstId = m.CurGroupID;
          pf::test::Ui()->Clear();
          pf::test::Ui()->SetNextAnswer(answer);
          const bool done = way == Way::Open ? m.SetDateBise(&db) : m.SwitchToGroup(Second());
          ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
          EXPECT_EQ(pf::test::Ui()->LastText(),
                    pf::Format(pf::LoadStr(way == Way::Open ? 70465 : 70466).c_str(), name.c_str(), 3, without));
          EXPECT_EQ(done, answer == IDYES);
          if (done) {
            EXPECT_EQ(m.CurGroupID, target);
            EXPECT_EQ(m.CurBout, 3);
            EXPECT_EQ(Query(db, "SELECT count(*) " + lacking, {target}).AsInt(-1), 0);
          } else {
            if (way == Way::Open) {
              EXPECT_EQ(m.GroupHead, nullptr);
            } else {
              EXPECT_EQ(Loaded(m), before);
              EXPECT_EQ(m.CurGroupID, firstId);
            }
            EXPECT_TRUE(Bytes(path) == damaged) << "the file changed";
          }
          m.SetDateBise(nullptr);
          db.CloseMDB(true);
          if (!done) { EXPECT_TRUE(Bytes(path) == damaged) << "the file changed"; }
        }
}

// A read that fails for another reason than a lock is refused at once, with
// the file's name and the reason, and the file is not touched.
TEST_F(OpenWhole, AnUnreadableRoundTableRefusesTheOpenNamingTheFile) {
  const Case c{"plain", Group(0, 7, 3), Entrants(12, 4)};
  const std::string path = NewPath("unreadable");
  const std::string original = Build(c, path);
  DbConnection::SetFaultHook([](const std::string& sql) {
    return sql.find("FROM Rival WHERE playid IN") != std::string::npos ? SQLITE_IOERR_READ : 0;
  });
  CDateBise db;
  ASSERT_TRUE(db.OpenMDB(path, false));
  EXPECT_FALSE(m.SetDateBise(&db));
  DbConnection::SetFaultHook(nullptr);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  const std::string text = pf::test::Ui()->LastText();
  EXPECT_EQ(text.rfind(path + "\n", 0), 0u) << text;
  EXPECT_NE(text.find("I/O"), std::string::npos) << text;
  EXPECT_EQ(m.PlayerHead, nullptr);
  db.CloseMDB(true);
  EXPECT_TRUE(Bytes(path) == original);
}

// Every read of the file's check decides: made to fail for another reason
// than a lock, each refuses the file as unreadable, naming it and the cause
// (never as damaged, never skipping its rule), in one message, with the file
// untouched. A single busy answer of the first read, the list of tables, is
// waited out: the open completes, and no box says it did not.
TEST_F(OpenWhole, EveryReadOfTheCheckFailingRefusesTheFileAsUnreadableWithItsCause) {
  const Case c{"started", Group(0, 7, 3), Entrants(12, 4)};
  const std::string path = NewPath("checkreads");
  const std::string original = Build(c, path);
  std::set<std::string> reads;
  {
    Faults faults;
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    ASSERT_EQ(db.OpenMDB(path, false), 1);
    for (const std::string& sql : faults.Seen()) reads.insert(sql);
  }
  // The rule on records beyond the rounds is among them.
  ASSERT_TRUE(std::any_of(reads.begin(), reads.end(),
                          [](const std::string& sql) { return sql.find("max(Bout) FROM Rival WHERE Bout>") != std::string::npos; }));
  for (const std::string& sql : reads) {
    SCOPED_TRACE(sql);
    pf::test::Ui()->Clear();
    DbConnection::SetFaultHook([&sql](const std::string& q) { return q == sql ? SQLITE_IOERR_READ : 0; });
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    EXPECT_EQ(db.OpenMDB(path, false), 0);
    DbConnection::SetFaultHook(nullptr);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_EQ(pf::test::Ui()->LastText(),
              pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), "\ndisk I/O error (injected)"));
    EXPECT_TRUE(Bytes(path) == original);
  }
  // Busy once, the list of tables.
  int failed = 0;
  DbConnection::SetFaultHook([&failed](const std::string& q) {
    return q.find("FROM sqlite_master WHERE type='table' AND name NOT LIKE") != std::string::npos && failed++ == 0
               ? SQLITE_BUSY
               : 0;
  });
  pf::test::Ui()->Clear();
  CDateBise db;
  db.Vet = &CMainDataSever::VetCompetitionFile;
  EXPECT_EQ(db.OpenMDB(path, false), 1);
  DbConnection::SetFaultHook(nullptr);
  EXPECT_GE(failed, 2);  // tried again
  EXPECT_TRUE(m.SetDateBise(&db));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(m.CurBout, 4);
}

// Another program writing without a pause, in a file kept with a rollback
// journal: the open and the switch each end, either read whole or named as
// in use, in one message, and no stored result changes.
TEST_F(OpenWhole, AWriterThatNeverPausesGivesAWholeReadOrTheFileNamedInUse) {
  const Case c{"started", Group(0, 7, 2), Entrants(10, 3)};
  const std::string path = NewPath("busywriter");
  BuildTwo(c, path);
  const std::string results =
      "SELECT group_concat(playid||':'||Bout||':'||Seat||':'||result||':'||score, ',') FROM "
      "(SELECT * FROM Rival ORDER BY playid, Bout)";
  std::string stored, whole, switched;
  {
    CDateBise db;
    ASSERT_TRUE(db.OpenMDB(path, false));
    stored = Query(db, results).AsString();
    ASSERT_TRUE(m.SetDateBise(&db));
    whole = Loaded(m);
    ASSERT_TRUE(m.SwitchToGroup(Second()));
    switched = Loaded(m);
    ASSERT_TRUE(m.SwitchToGroup(m.GroupHead));
    m.SetDateBise(nullptr);
  }
  struct Writer {
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread thread;
    explicit Writer(const std::string& path) {
      thread = std::thread([this, path] {
        sqlite3* w = nullptr;
        if (sqlite3_open(path.c_str(), &w) != SQLITE_OK) return;
        sqlite3_busy_timeout(w, 5000);
        while (!stop)
          if (sqlite3_exec(w, "BEGIN IMMEDIATE; UPDATE SysParameter SET title=title; COMMIT;", nullptr, nullptr,
                           nullptr) == SQLITE_OK)
            ++commits;
          else
            sqlite3_exec(w, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(w);
      });
      while (commits == 0) std::this_thread::yield();
    }
    ~Writer() {
      stop = true;
      thread.join();
    }
  };
  for (Way way : {Way::Open, Way::Switch}) {
    SCOPED_TRACE(Name(way));
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    if (way == Way::Switch) {
      ASSERT_EQ(db.OpenMDB(path, false), 1);
      ASSERT_TRUE(m.SetDateBise(&db));
    }
    pf::test::Ui()->Clear();
    bool done = false;
    {
      Writer writer(path);
      if (way == Way::Open) done = db.OpenMDB(path, false) == 1 && m.SetDateBise(&db);
      else done = m.SwitchToGroup(Second());
    }
    if (done) {
      EXPECT_EQ(Loaded(m), way == Way::Open ? whole : switched);
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    } else {
      ASSERT_EQ(pf::test::Ui()->Count(), 1u);
      EXPECT_EQ(pf::test::Ui()->LastText(),
                way == Way::Open ? pf::Format(pf::LoadStr(70402).c_str(), path.c_str())
                                 : pf::Format(pf::LoadStr(70462).c_str(), path.c_str(), "乙组"));
      if (way == Way::Switch) { EXPECT_EQ(Loaded(m), whole); }
    }
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    CDateBise check;
    ASSERT_TRUE(check.OpenMDB(path, false));
    EXPECT_EQ(Query(check, "PRAGMA integrity_check").AsString(), "ok");
    EXPECT_EQ(Query(check, results).AsString(), stored);
  }
}

// A file an older version kept the round records of deleted entrants in
// (records naming no entrant): after "delete all" and entrants copied in,
// the group's entrants have no records, and the open asks about them as for
// any file instead of refusing it. Records naming entrants the file never
// had stay refused.
TEST_F(OpenWhole, RecordsOfEntrantsAnOlderVersionDeletedAreAskedAboutNotRefused) {
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "yes" : "no");
    const std::string path = NewPath(pf::Format("olderorphans%d", answer));
    Build({"started", Group(0, 7, 2), Entrants(10, 3)}, path);
    int groupId = 0;
    {
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      groupId = Query(db, "SELECT min(id) FROM [Group]").AsInt(0);
      // The older version deleted the entrants and kept their records.
      ASSERT_TRUE(db.ExecuteSql("DELETE FROM achievement"));
      me::fixture::EntrantsSpec copied;
      copied.players = 8;
      ASSERT_EQ(me::fixture::AddEntrants(db, groupId, copied).size(), 8u);
    }
    const std::string original = Bytes(path);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    ASSERT_EQ(db.OpenMDB(path, false), 1) << pf::test::Ui()->LastText();
    EXPECT_EQ(m.SetDateBise(&db), answer == IDYES);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_NE(pf::test::Ui()->LastText().find("8 名参赛者"), std::string::npos) << pf::test::Ui()->LastText();
    if (answer == IDYES) {
      EXPECT_EQ(m.PlayerSum, 8);
      EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE Bout=3 AND playid IN (SELECT id FROM achievement)").AsInt(0),
                8);
    }
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    if (answer == IDNO) { EXPECT_TRUE(Bytes(path) == original); }
  }
}

// Round records naming entrant ids the file never gave out: read in
// silence, the next entrants added would take them as rounds they played.
// The organiser is asked at the open and the switch; "no" leaves the file
// byte for byte as it was, "yes" drops them, and entrants added afterwards
// have only the rounds they were given.
TEST_F(OpenWhole, RecordsOfIdsNeverGivenOutAreAskedAboutAndNeverInherited) {
  int n = 0;
  for (Way way : {Way::Open, Way::Switch})
    for (int answer : {IDNO, IDYES}) {
      SCOPED_TRACE(std::string(Name(way)) + (answer == IDYES ? ", yes" : ", no"));
      const std::string path = NewPath(pf::Format("nobody%d", ++n));
      const Case c{"started", Group(0, 7, 2), Entrants(10, 3)};
      if (way == Way::Open) Build(c, path);
      else BuildTwo(c, path);
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      if (way == Way::Switch) {
        ASSERT_TRUE(m.SetDateBise(&db));
        ASSERT_NE(Second(), nullptr);
      }
      const long long given = Query(db, "SELECT seq FROM sqlite_sequence WHERE name='achievement'").AsInt64(0);
      ASSERT_GT(given, 0);
      // Wins at table 1 of the current round, with a game, for five ids to come.
      for (int k = 1; k <= 5; ++k) {
        ASSERT_TRUE(db.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[order],[result],"
                                  "[warning],[jf],[score],[move],[compositor]) VALUES (?,3,1,0,0,0,1,0,0,2,0,0)",
                                  {given + k}));
        ASSERT_TRUE(db.ExecuteSql("INSERT INTO RivalScore([RivalId],[jcSum],[result],[score]) VALUES (?,1,1,2)",
                                  {db.LastInsertId()}));
      }
      const std::string damaged = Bytes(path);
      const std::string before = way == Way::Switch ? Loaded(m) : std::string();
      pf::test::Ui()->Clear();
      pf::test::Ui()->SetNextAnswer(answer);
      const bool done = way == Way::Open ? m.SetDateBise(&db) : m.SwitchToGroup(Second());
      ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
      EXPECT_EQ(pf::test::Ui()->LastText(),
                pf::Format(pf::LoadStr(way == Way::Open ? 61142 : 61143).c_str(), 5,
                           Query(db, "SELECT max(number) FROM achievement").AsInt(0)));
      EXPECT_EQ(done, answer == IDYES);
      if (!done) {
        if (way == Way::Switch) { EXPECT_EQ(Loaded(m), before); }
        m.SetDateBise(nullptr);
        db.CloseMDB(true);
        EXPECT_TRUE(Bytes(path) == damaged) << "the file changed";
        continue;
      }
      EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE playid>?", {given}).AsInt(-1), 0);
      EXPECT_EQ(Query(db, "SELECT count(*) FROM RivalScore WHERE RivalId NOT IN (SELECT id FROM Rival)").AsInt(-1), 0);
      // Five entrants taken in afterwards sit the current round out.
      for (int k = 0; k < 5; ++k) {
        auto* p = new player;
        p->id = -1;
        p->Group = m.CurGroupID;
        p->number = m.PlayerSum + 1;
        p->name = pf::Format("新来%d", k + 1);
        p->troop = "--";
        ASSERT_TRUE(m.SavePlay(p, 0));
      }
      m.SetStirplayer(m.CurBout, false);
      ASSERT_TRUE(m.SaveAllPlay(0));
      EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE playid>? AND (result<>5 OR Seat>0)", {given}).AsInt(-1),
                0);
      EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE playid>?", {given}).AsInt(-1), 5);
      m.SetDateBise(nullptr);
      db.CloseMDB(true);
    }
}

// An open that only reads takes no write lock: beside another program
// that holds the write lock (its transaction open, in either journal mode),
// a sound file opens whole, without a wait or a message, and reads the state
// that program has committed.
TEST_F(OpenWhole, AnOpenThatOnlyReadsTakesNoWriteLock) {
  for (const char* mode : {"DELETE", "WAL"}) {
    SCOPED_TRACE(mode);
    const std::string path = NewPath(std::string("reads") + mode);
    Build({"started", Group(0, 7, 2), Entrants(10, 3)}, path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, (std::string("PRAGMA journal_mode=") + mode).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string whole;
    {
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      ASSERT_TRUE(m.SetDateBise(&db));
      whole = Loaded(m);
      m.SetDateBise(nullptr);
    }
    // WAL lets the other program write its pages while the open reads.
    const std::string held = std::string(mode) == "WAL" ? "BEGIN IMMEDIATE; UPDATE SysParameter SET title='改动中';"
                                                        : "BEGIN IMMEDIATE;";
    ASSERT_EQ(sqlite3_exec(other, held.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    pf::test::Ui()->Clear();
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    ASSERT_EQ(db.OpenMDB(path, false), 1) << pf::test::Ui()->LastText();
    sqlite3_busy_timeout(db.pConn->Handle(), 0);
    EXPECT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    EXPECT_EQ(Loaded(m), whole);
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
}

// Another program, in a process of its own, holding the file's write lock
// with a change written and not committed, in either journal mode.
class LockHolder {
 public:
  LockHolder(const std::string& path, const char* mode) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string program = LOCK_HOLDER;
    std::string file = path, journal = mode;
    char* argv[] = {program.data(), file.data(), journal.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = fdopen(out[0], "r");
  }
  ~LockHolder() {
    if (to_ >= 0) close(to_);
    if (from_) fclose(from_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // What it says next: "held", "committed" or "failed" (empty when it ended).
  std::string Says() {
    char line[64];
    if (!from_ || !fgets(line, sizeof line, from_)) return {};
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string Commit() {
    if (to_ < 0 || write(to_, "commit\n", 7) != 7) return {};
    return Says();
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
};

// Another program holds the file's write lock, in WAL and in rollback-journal
// mode. An open that only reads shows the competition as that program last
// committed it and takes no lock that outlasts it: the other program commits
// while the file stays open. An open that has to write (a file of an older
// version, lacking a column the open adds) is refused in words as a file
// another program is using, and the file is as it was.
TEST_F(OpenWhole, AnotherProgramsWriteLockLetsAReadingOpenThroughAndRefusesAWritingOne) {
  for (const char* mode : {"DELETE", "WAL"})
    for (bool writes : {false, true}) {
      SCOPED_TRACE(std::string(mode) + (writes ? ", an open that writes" : ", an open that reads"));
      const std::string path = NewPath(std::string("holder") + mode + (writes ? "w" : "r"));
      Build({"started", Group(0, 7, 2), Entrants(10, 3)}, path);
      {
        CDateBise maker;
        ASSERT_TRUE(maker.OpenMDB(path, false));
        if (writes) { ASSERT_TRUE(maker.ExecuteSql("ALTER TABLE [Group] DROP COLUMN bArrangeLj")); }
        maker.CloseMDB(true);
      }
      std::string whole;
      if (!writes) {
        CDateBise db;
        ASSERT_TRUE(db.OpenMDB(path, false));
        ASSERT_TRUE(m.SetDateBise(&db));
        whole = Loaded(m);
        m.SetDateBise(nullptr);
      }
      LockHolder other(path, mode);
      ASSERT_EQ(other.Says(), "held");
      const std::string held = Bytes(path);
      pf::test::Ui()->Clear();
      CDateBise db;
      db.Vet = &CMainDataSever::VetCompetitionFile;
      ASSERT_EQ(db.OpenMDB(path, false), 1) << pf::test::Ui()->LastText();
      // The wait for the other program kept short.
      sqlite3_busy_timeout(db.pConn->Handle(), 50);
      const bool opened = m.SetDateBise(&db);
      EXPECT_EQ(opened, !writes);
      if (opened) {
        EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
        ASSERT_NE(m.GroupHead, nullptr);
        EXPECT_EQ(Loaded(m), whole);
      } else {
        ASSERT_EQ(pf::test::Ui()->Count(), 1u);
        EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(70402).c_str(), path.c_str()));
        EXPECT_EQ(m.GroupHead, nullptr);
        EXPECT_TRUE(Bytes(path) == held) << "the file changed";
      }
      // The file still open here: the other program commits.
      EXPECT_EQ(other.Commit(), "committed");
      EXPECT_EQ(Query(db, "SELECT title FROM SysParameter").AsString(), "测试比赛+");
      if (writes) {
        DbRecordset columns;
        ASSERT_TRUE(db.ExctSql("SELECT * FROM [Group] WHERE 0", columns));
        EXPECT_LT(db.FindField(columns, "bArrangeLj"), 0) << "the open's change reached the file";
      }
      m.SetDateBise(nullptr);
      db.CloseMDB(true);
    }
}

// Another connection holding the write lock for longer than the open waits:
// the open is refused as in use and writes nothing; once it lets go, the
// same file opens whole.
TEST_F(OpenWhole, AFileAnotherProgramHoldsIsRefusedAsInUseAndOpensAfterwards) {
  const Case c{"plain", Group(0, 7, 2), Entrants(10, 3)};
  const std::string path = NewPath("held");
  const std::string original = Build(c, path);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  CDateBise db;
  // The file's check is made before the other program takes it.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  ASSERT_TRUE(db.OpenMDB(path, false));
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(db.pConn->Handle(), 50);
  EXPECT_FALSE(m.SetDateBise(&db));
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(70402).c_str(), path.c_str()));
  EXPECT_EQ(m.GroupHead, nullptr);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(Bytes(path) == original);
  EXPECT_TRUE(m.SetDateBise(&db));
  ASSERT_NE(m.PlayerHead, nullptr);
  EXPECT_EQ(m.CurBout, 3);
}

// A round record the open does not read (a round the group does not count,
// kept in the file) is taken as it is when the round is set up, never
// overwritten with a round sat out.
TEST_F(OpenWhole, SettingUpTheRoundKeepsARowItFinds) {
  const Case c{"rr", Group(1, 3, 3), Entrants(4, 3)};
  const std::string path = NewPath("keeps");
  Build(c, path);
  CDateBise db;
  ASSERT_TRUE(db.OpenMDB(path, false));
  const DbValue one = Query(db, "SELECT min(id) FROM achievement");
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[order],[result],[warning],"
                            "[jf],[score],[move],[compositor]) VALUES (?,4,2,3,0,1,1,0,0,2,0,0)",
                            {one}));
  const long long rows = Query(db, "SELECT count(*) FROM Rival").AsInt64(0);
  ASSERT_TRUE(m.SetDateBise(&db));
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival").AsInt64(0), rows + 3) << "one new round sat out each for the others";
  EXPECT_EQ(Query(db, "SELECT [result] FROM Rival WHERE playid=? AND Bout=4", {one}).AsInt(0), 1);
  EXPECT_EQ(Query(db, "SELECT [Seat] FROM Rival WHERE playid=? AND Bout=4", {one}).AsInt(0), 2);
  for (player* p = m.PlayerHead; p; p = p->next)
    if (p->id == one.AsInt(0)) {
      ASSERT_NE(p->CurRival, nullptr);
      EXPECT_EQ(p->CurRival->result, 1);
      EXPECT_EQ(p->CurRival->Seat, 2);
    }
}

// A group that has played rounds and whose entrants (all, or some) have no
// round record at all is not padded silently: the organiser is asked, and
// "no" leaves the file untouched and the competition unopened.
TEST_F(OpenWhole, EntrantsWithoutAnyRoundRecordAreOnlyGivenOneWhenTheOrganiserAgrees) {
  struct Row {
    const char* lost;  // which entrants' round records the file lost
    int answer;
  };
  const Row rows[] = {{"all", IDNO}, {"all", IDYES}, {"half", IDNO}, {"half", IDYES}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.lost) + (row.answer == IDYES ? " yes" : " no"));
    const std::string path = NewPath(pf::Format("bare%d", ++n));
    Build({"started", Group(0, 7, 2), Entrants(10, 3)}, path);
    {
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      ASSERT_TRUE(db.ExecuteSql(std::string(row.lost) == "all"
                                    ? "DELETE FROM Rival"
                                    : "DELETE FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE number>5)"));
    }
    const std::string original = Bytes(path);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(row.answer);
    CDateBise db;
    ASSERT_TRUE(db.OpenMDB(path, false));
    const bool opened = m.SetDateBise(&db);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    const std::string bare = std::string(row.lost) == "all" ? "10 名参赛者" : "5 名参赛者";
    EXPECT_NE(pf::test::Ui()->LastText().find(bare), std::string::npos) << pf::test::Ui()->LastText();
    EXPECT_EQ(opened, row.answer == IDYES);
    if (opened) {
      EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE Bout=3 AND result=5 AND playid IN "
                          "(SELECT id FROM achievement WHERE number>5)")
                    .AsInt(0),
                5);
    } else {
      EXPECT_EQ(m.GroupHead, nullptr);
      m.SetDateBise(nullptr);
      db.CloseMDB(true);
      EXPECT_TRUE(Bytes(path) == original);
    }
  }
}

// A group at its first round, in every system, whose entrants' records the
// file lost (all or some): asked about like a later round, at the open and
// the switch; "no" leaves the file byte for byte as it was.
TEST_F(OpenWhole, ALostFirstRoundIsAskedAboutInEverySystem) {
  const struct {
    const char* name;
    short bpType, bout;
    int players;
  } systems[] = {{"points", 0, 7, 10}, {"round robin", 1, 9, 10}, {"card", 6, 5, 8}, {"single knockout", 3, 4, 16},
                 {"double knockout", 4, 6, 16}};
  int n = 0;
  for (const auto& sys : systems)
    for (Way way : {Way::Open, Way::Switch})
      for (const char* lost : {"all", "half"})
        for (int answer : {IDNO, IDYES}) {
          SCOPED_TRACE(std::string(sys.name) + ", " + Name(way) + ", " + lost + (answer == IDYES ? ", yes" : ", no"));
          const std::string path = NewPath(pf::Format("lostfirst%d", ++n));
          const Case c{sys.name, Group(sys.bpType, sys.bout, 0), Entrants(sys.players, 1)};
          CDateBise db;
          int target = 0;
          ASSERT_NO_FATAL_FAILURE(Opened(way, c, path, db, target));
          ASSERT_TRUE(db.ExecuteSql(pf::Format(
              "DELETE FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=%d AND number>%d)", target,
              std::string(lost) == "all" ? 0 : sys.players / 2)));
          const int without = std::string(lost) == "all" ? sys.players : sys.players - sys.players / 2;
          const std::string damaged = Bytes(path);
          const std::string name = Query(db, "SELECT name FROM [Group] WHERE id=?", {target}).AsString();
          pf::test::Ui()->Clear();
          pf::test::Ui()->SetNextAnswer(answer);
          const bool done = way == Way::Open ? m.SetDateBise(&db) : m.SwitchToGroup(Second());
          ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
          EXPECT_EQ(pf::test::Ui()->LastText(),
                    pf::Format(pf::LoadStr(way == Way::Open ? 70406 : 70464).c_str(), name.c_str(), 1, without));
          EXPECT_EQ(done, answer == IDYES);
          if (done) {
            EXPECT_EQ(Query(db, "SELECT count(*) FROM achievement a WHERE [Group]=? AND NOT EXISTS (SELECT 1 FROM "
                                "Rival r WHERE r.playid=a.id AND r.Bout=1)",
                            {target})
                          .AsInt(-1),
                      0);
          } else {
            EXPECT_TRUE(Bytes(path) == damaged) << "the file changed";
          }
          m.SetDateBise(nullptr);
          db.CloseMDB(true);
          if (!done) { EXPECT_TRUE(Bytes(path) == damaged) << "the file changed"; }
        }
}

// The states an organiser's own commands leave a started group in are
// opened without refusal, and opening them changes no stored result.
TEST_F(OpenWhole, StatesTheProgramMakesOpenWithoutRefusal) {
  struct State {
    const char* name;
    // Acts on the loaded group through the data manager; false on failure.
    std::function<bool(CMainDataSever& m, CDateBise& db)> act;
  };
  auto deleteAll = [](CMainDataSever& dm, CDateBise&) {
    while (dm.PlayerHead)
      if (!dm.DelePlay(dm.PlayerHead, 1)) return false;
    return true;
  };
  // Entrants taken in after the rounds began, as the entry dialog saves one.
  auto lateEntries = [](CMainDataSever& dm, CDateBise&, int count) {
    for (int i = 0; i < count; ++i) {
      auto* p = new player;
      p->id = -1;
      p->Group = dm.CurGroupID;
      p->number = dm.PlayerSum + 1;
      p->name = pf::Format("后来%d", i + 1);
      p->troop = "--";
      if (!dm.SavePlay(p, 0)) {
        delete p;
        return false;
      }
    }
    dm.SetStirplayer(dm.CurBout, false);
    return dm.SaveAllPlay(0) != 0;
  };
  const State states[] = {
      {"every entrant deleted", deleteAll},
      {"every entrant deleted, then new ones", [&](CMainDataSever& dm, CDateBise& db) {
         return deleteAll(dm, db) && lateEntries(dm, db, 6);
       }},
      {"late entries", [&](CMainDataSever& dm, CDateBise& db) { return lateEntries(dm, db, 3); }},
      {"everybody withdrawn (a round sat out by all)", [](CMainDataSever& dm, CDateBise&) {
         for (player* p = dm.PlayerHead; p; p = p->next)
           if (p->CurRival) {
             p->CurRival->Seat = 0;
             p->CurRival->result = RESULT_OUT;
             p->CurRival->rival = 0;
           }
         return dm.SaveAllPlay(0) != 0;
       }},
      {"a round of byes only", [](CMainDataSever& dm, CDateBise&) {
         int seat = 0;
         for (player* p = dm.PlayerHead; p; p = p->next)
           if (p->CurRival) {
             p->CurRival->Seat = ++seat;
             p->CurRival->rival = 1;
             p->CurRival->result = 1;
             p->CurRival->score = 2;
           }
         return dm.SaveAllPlay(0) != 0;
       }},
      {"many empty seats", [](CMainDataSever& dm, CDateBise&) {
         int k = 0;
         for (player* p = dm.PlayerHead; p; p = p->next, ++k)
           if (p->CurRival && k % 3 != 0) {
             p->CurRival->Seat = 0;
             p->CurRival->result = RESULT_OUT;
           }
         return dm.SaveAllPlay(0) != 0;
       }},
  };
  int n = 0;
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    const Case c{"started", Group(0, 7, 2), Entrants(12, 3)};
    const std::string path = NewPath(pf::Format("state%d", ++n));
    Build(c, path);
    {
      CDateBise db;
      ASSERT_TRUE(db.OpenMDB(path, false));
      ASSERT_TRUE(m.SetDateBise(&db));
      ASSERT_TRUE(s.act(m, db));
      m.SetDateBise(nullptr);
    }
    const std::string made = Bytes(path);
    CDateBise db;
    db.Vet = &CMainDataSever::VetCompetitionFile;
    pf::test::Ui()->Clear();
    ASSERT_EQ(db.OpenMDB(path, false), 1) << pf::test::Ui()->LastText();
    const std::string results =
        "SELECT group_concat(playid||':'||Bout||':'||Seat||':'||result||':'||score, ',') FROM "
        "(SELECT * FROM Rival ORDER BY playid, Bout)";
    const std::string before = Query(db, results).AsString();
    EXPECT_TRUE(m.SetDateBise(&db));
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    // No stored result changed; rows only come for entrants without one.
    const std::string after = Query(db, results).AsString();
    for (const std::string& row : [&] {
           std::vector<std::string> v;
           SplitString(v, before, ',');
           return v;
         }())
      EXPECT_NE(("," + after + ",").find("," + row + ","), std::string::npos) << row;
    EXPECT_EQ(Query(db, "SELECT count(*) FROM Rival WHERE playid NOT IN (SELECT id FROM achievement)").AsInt(0), 0);
    (void)made;
  }
}

}  // namespace
