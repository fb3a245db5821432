// An open is whole or nothing: every read of it made to fail, once and for
// good, leaves the file byte for byte as it was and either opens the
// competition completely or refuses it; and the states the program's own
// commands make are opened without refusal and without a result changed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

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
