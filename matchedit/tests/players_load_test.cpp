// Loading the entrants of a group: defaults, teams of an individual group,
// the first-format conversion, photos, per-leg subtotals and the upgrade of an
// old entrant table.
#include <json/json.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "datastore/Connection.h"
#include "players_test_util.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace players_test;
using me::fixture::EntrantsSpec;
using me::fixture::GroupSpec;

namespace {

class PlayersLoad : public Competition {};

TEST_F(PlayersLoad, RowDefaultsAndTeamsOfAnIndividualGroup) {
  Build(GroupSpec{}, EntrantsSpec{.players = 0}, [](CDateBise& d, int gid) {
    // Teams A, A, B, one without a team and one whose columns are NULL.
    const char* teams[] = {"A", "A", "B", "--"};
    for (int i = 0; i < 4; ++i)
      if (!d.ExecuteSql("INSERT INTO achievement([Group],[number],[name],[troop],[MYGUID]) VALUES (?,?,?,?,?)",
                        {gid, i + 1, pf::Format("p%d", i + 1), teams[i], CDateBise::newGUID()}))
        return false;
    return d.ExecuteSql("INSERT INTO achievement([Group],[number]) VALUES (?,5)", {gid}) != 0;
  });
  Open();
  ASSERT_EQ(m.PlayerSum, 5);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5}));

  // One unsaved team record per team name, none for entrants without a team.
  std::vector<std::string> names;
  for (player* t = m.TroopHead; t; t = t->next) {
    names.push_back(t->name);
    EXPECT_EQ(t->id, -1);
    EXPECT_EQ(t->number, 1);
    EXPECT_EQ(t->iType, 1);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(m.TroopSum, 0);

  player* nulls = ByNumber(5);
  ASSERT_NE(nulls, nullptr);
  EXPECT_EQ(nulls->name, "--");
  EXPECT_EQ(nulls->troop, pf::LoadStr(272));
  EXPECT_EQ(ByNumber(4)->troop, pf::LoadStr(272));
  EXPECT_EQ(nulls->TEL, " ");
  // A row without a key gets one during the load, and keeps it in the file.
  EXPECT_EQ(nulls->MYGUID.size(), 36u);
  EXPECT_EQ(Query("SELECT MYGUID FROM achievement WHERE id=?", {nulls->id}).AsString(), nulls->MYGUID);

  // Member chains follow the team names in list order.
  ASSERT_NE(m.TroopHead->MemberHead, nullptr);
  EXPECT_EQ(m.TroopHead->MemberHead->pPlayer, ByNumber(1));
  EXPECT_EQ(m.TroopHead->MemberHead->next->pPlayer, ByNumber(2));
  EXPECT_EQ(m.TroopHead->MemberTail, m.TroopHead->MemberHead->next);
}

TEST_F(PlayersLoad, DeletedRowsAndTeamRowsOfIndividualGroupsAreSkipped) {
  Build(GroupSpec{}, EntrantsSpec{.players = 4});
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET isDel=-1 WHERE number=2"));
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET iType=1 WHERE number=3"));
  Open();
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 4}));
  // Skipped rows still count, so the load positions keep their gaps.
  EXPECT_EQ(ByNumber(1)->EntryOrder, 0);
  EXPECT_EQ(ByNumber(4)->EntryOrder, 3);
}

TEST_F(PlayersLoad, FirstFormatGroupConvertsItsRoundsOnce) {
  GroupSpec g;
  g.doneBout = 2;
  Build(g, EntrantsSpec{.players = 0}, [](CDateBise& d, int gid) {
    if (!d.ExecuteSql("UPDATE [Group] SET datFormat=0 WHERE id=?", {gid})) return false;
    for (int n = 1; n <= 3; ++n)
      for (const char* c : {"Seat%d SMALLINT", "order%d BYTE", "result%d BYTE", "rival%d SMALLINT",
                            "warning%d BYTE", "integral%d SMALLINT", "score%d SMALLINT", "move%d BYTE"}) {
        std::string def = pf::Format(c, n);
        const size_t sp = def.find(' ');
        if (!d.AddField("achievement", def.substr(0, sp), def.substr(sp + 1))) return false;
      }
    return d.ExecuteSql(
               "INSERT INTO achievement([Group],[number],[name],[troop],[MYGUID],"
               "Seat1,order1,result1,score1,move1, Seat2,order2,result2,score2, Seat3,order3,result3,score3) "
               "VALUES (?,1,'甲','--',?, 4,255,1,2, 1, 2,0,3,1, NULL,0,1,2)",
               {gid, CDateBise::newGUID()}) != 0;
  });
  Open();
  player* p = ByNumber(1);
  ASSERT_NE(p, nullptr);
  // Rounds 1..3 (doneBout + 1), each from its own columns.
  std::vector<Rival*> r;
  for (Rival* x = p->RivalHead; x; x = x->next) r.push_back(x);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0]->Seat, 4);
  EXPECT_EQ(r[0]->order, 1) << "a stored 255 is the second side";
  EXPECT_EQ(r[0]->result, 1);
  EXPECT_FLOAT_EQ(r[0]->integral, 0.0f);
  EXPECT_EQ(r[0]->move, 1);
  EXPECT_EQ(r[1]->Seat, 2);
  EXPECT_EQ(r[1]->result, 3);
  EXPECT_FLOAT_EQ(r[1]->integral, 2.0f);
  EXPECT_EQ(r[2]->Seat, -1);
  EXPECT_EQ(r[2]->result, 5) << "no table: sits out, whatever was stored";
  EXPECT_FLOAT_EQ(r[2]->integral, 3.0f);

  // The file as it was is kept beside it, and the conversion says so.
  const std::string bak = db.FilePath + ".bak";
  {
    CDateBise kept;
    ASSERT_EQ(kept.OpenMDB(bak), 1);
    DbValue v;
    kept.QueryValue("SELECT datFormat FROM [Group] WHERE id=?", {groupId}, v);
    EXPECT_EQ(v.AsInt(-1), 0);
    kept.QueryValue("SELECT score1 FROM achievement WHERE number=1", {}, v);
    EXPECT_EQ(v.AsInt(-1), 2);
    kept.CloseMDB(true);
  }
  ASSERT_FALSE(pf::test::Ui()->Messages().empty());
  EXPECT_NE(pf::test::Ui()->Messages().back().text.find(bak), std::string::npos);

  // The rows and the group's new format reached the file.
  EXPECT_EQ(Group()->datFormat, 1);
  EXPECT_EQ(Count("SELECT datFormat FROM [Group] WHERE id=?", {groupId}), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE playid=?", {p->id}), 3);
  EXPECT_EQ(Count("SELECT result FROM Rival WHERE playid=? AND Bout=3", {p->id}), 5);

  // A second load reads the Rival rows and converts nothing again.
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET score1=9"));
  m.LoadPlayrs();
  p = ByNumber(1);
  ASSERT_NE(p->RivalHead, nullptr);
  EXPECT_FLOAT_EQ(p->RivalHead->score, 2.0f);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE playid=?", {p->id}), 3);
}

TEST_F(PlayersLoad, PhotoBytesAndAPhotoColumnThatHoldsNoBytes) {
  Build(GroupSpec{}, EntrantsSpec{.players = 2, .photoBytes = 300});
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET photo='not a picture' WHERE number=2"));
  Open();
  player* withPhoto = ByNumber(1);
  ASSERT_EQ(withPhoto->photo.nSize, 300u);
  ASSERT_NE(withPhoto->photo.pData, nullptr);
  EXPECT_EQ(withPhoto->photo.pData[1], 8);
  player* text = ByNumber(2);
  EXPECT_EQ(text->photo.nSize, 0u) << "never a size without bytes";
  EXPECT_EQ(text->photo.pData, nullptr);
}

TEST_F(PlayersLoad, PerLegSubtotalsRoundTripInADoubleRoundRobin) {
  GroupSpec g;
  g.BpType = 2;
  Build(g, EntrantsSpec{.players = 2});
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET other=? WHERE number=2",
                            {"[{\"integral\": 3.5}, {\"vicSum\": 4, \"Zvic\": null}]"}));
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET other='not json' WHERE number=1"));
  Open();
  player* two = ByNumber(2);
  EXPECT_FLOAT_EQ(two->XhAssistant[0].integral, 3.5f);
  EXPECT_EQ(two->XhAssistant[0].vicSum, 0);
  EXPECT_EQ(two->XhAssistant[1].vicSum, 4);
  EXPECT_FLOAT_EQ(ByNumber(1)->XhAssistant[0].integral, 0.0f);

  // What SavePlay writes reads back the same, fractions included.
  two->XhAssistant[1].CycleSum = 0.1f;
  two->XhAssistant[1].Dqhs = 7;
  ASSERT_EQ(m.SavePlay(two, 1), 1);
  const std::string stored = Query("SELECT other FROM achievement WHERE number=2").AsString();
  EXPECT_NE(stored.find("\"warningsum\""), std::string::npos);
  m.LoadPlayrs();
  two = ByNumber(2);
  EXPECT_FLOAT_EQ(two->XhAssistant[0].integral, 3.5f);
  EXPECT_EQ(two->XhAssistant[1].CycleSum, 0.1f);
  EXPECT_EQ(two->XhAssistant[1].Dqhs, 7);
}

// A stored subtotal text nested past the reader's limit or holding numbers
// no int can take opens without an exception: the subtotals read as zero or
// keep what fits.
TEST_F(PlayersLoad, HostilePerLegSubtotalsOpenWithoutThrowing) {
  GroupSpec g;
  g.BpType = 2;
  Build(g, EntrantsSpec{.players = 2});
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET other=? WHERE number=1",
                            {std::string(4000, '[') + std::string(4000, ']')}));
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET other=? WHERE number=2",
                            {"[{\"vicSum\": 1e300, \"DeuSum\": -1e300, \"victory\": 2}, \"x\"]"}));
  EXPECT_NO_THROW(Open());
  EXPECT_EQ(ByNumber(1)->XhAssistant[0].vicSum, 0);
  EXPECT_EQ(ByNumber(2)->XhAssistant[0].vicSum, 0);
  EXPECT_EQ(ByNumber(2)->XhAssistant[0].victory, 2);
}

// Saves write the per-leg subtotals as compact JSON; the indented form of
// files saved before reads back to the same values.
TEST_F(PlayersLoad, PerLegSubtotalsAreStoredCompactAndBothFormsReadAlike) {
  GroupSpec g;
  g.BpType = 2;
  Build(g, EntrantsSpec{.players = 3});
  Open();
  player* two = ByNumber(2);
  ASSERT_NE(two, nullptr);
  two->XhAssistant[0] = XhLeg{2.5f, 0.1f, 3, 1, 1.5f, 2, 1, 4, 2};
  two->XhAssistant[1] = XhLeg{-1.25f, 1e-7f, 0, 7, 0.0f, 0, 5, 0, 9};
  ASSERT_EQ(m.SaveAllPlay(1), 1);

  for (int n : {1, 2, 3}) {
    const std::string stored = Query("SELECT other FROM achievement WHERE number=?", {n}).AsString();
    SCOPED_TRACE(stored);
    EXPECT_EQ(stored.find_first_of(" \n\t"), std::string::npos) << "no indentation, no line ends";
    EXPECT_EQ(stored.front(), '[');
    for (const char* key : {"\"integral\":", "\"CycleSum\":", "\"vicSum\":", "\"DeuSum\":", "\"Zvic\":",
                            "\"warningsum\":", "\"BackBou\":", "\"Dqhs\":", "\"victory\":"})
      EXPECT_NE(stored.find(key), std::string::npos) << key;
  }
  const std::string compact = Query("SELECT other FROM achievement WHERE number=2").AsString();
  // The indented form an earlier save wrote for the same values.
  Json::Value root;
  Json::CharReaderBuilder rb;
  std::string errs;
  std::unique_ptr<Json::CharReader> reader(rb.newCharReader());
  ASSERT_TRUE(reader->parse(compact.data(), compact.data() + compact.size(), &root, &errs)) << errs;
  const std::string indented = root.toStyledString();
  ASSERT_NE(indented.find("\n\t"), std::string::npos) << "the indented form of earlier saves";

  auto loadLegs = [&](const std::string& text, XhLeg (&out)[2]) {
    ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET other=? WHERE number=2", {text}));
    m.LoadPlayrs();
    player* p = ByNumber(2);
    ASSERT_NE(p, nullptr);
    out[0] = p->XhAssistant[0];
    out[1] = p->XhAssistant[1];
  };
  XhLeg fromCompact[2], fromIndented[2];
  loadLegs(compact, fromCompact);
  loadLegs(indented, fromIndented);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const XhLeg& a = fromCompact[i];
    const XhLeg& b = fromIndented[i];
    const XhLeg& want = i == 0 ? XhLeg{2.5f, 0.1f, 3, 1, 1.5f, 2, 1, 4, 2} : XhLeg{-1.25f, 1e-7f, 0, 7, 0.0f, 0, 5, 0, 9};
    for (const XhLeg* l : {&a, &b}) {
      EXPECT_EQ(l->integral, want.integral);
      EXPECT_EQ(l->CycleSum, want.CycleSum);
      EXPECT_EQ(l->vicSum, want.vicSum);
      EXPECT_EQ(l->DeuSum, want.DeuSum);
      EXPECT_EQ(l->Zvic, want.Zvic);
      EXPECT_EQ(l->warningsum, want.warningsum);
      EXPECT_EQ(l->BackBou, want.BackBou);
      EXPECT_EQ(l->Dqhs, want.Dqhs);
      EXPECT_EQ(l->victory, want.victory);
    }
  }
}

TEST_F(PlayersLoad, OldEntrantTableIsBroughtUpToDateOnceAndKeepsItsRows) {
  Build(GroupSpec{}, EntrantsSpec{.players = 0}, [](CDateBise& d, int gid) {
    return d.ExecuteSql("DROP TABLE achievement") &&
           d.ExecuteSql("Create TABLE achievement([id] AUTOINCREMENT,[Group] SMALLINT,[number] SMALLINT,"
                        "[name] VARCHAR,[troop] VARCHAR,[sex] BIT,[bTroop] BIT,[bSeeds] BIT,[IDNumber] VARCHAR,"
                        "[Native] VARCHAR,[photo] LONGBINARY,[warning] BYTE,[sumwarning] BYTE,[average] SINGLE,"
                        "[summation] SINGLE,[Cumulative] SINGLE,[SmallMark] SINGLE,[victory] SMALLINT,"
                        "[compositor] SMALLINT,[IRating] INTEGER,[RRating] memo,[IRatingSum] INTEGER,"
                        "primary key (id))") &&
           d.ExecuteSql("INSERT INTO achievement([Group],[number],[name],[IRating]) VALUES (?,1,'老',1650)", {gid});
  });
  Open();
  player* p = ByNumber(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "老");
  EXPECT_FLOAT_EQ(p->IRating, 1650.0f);
  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT * FROM achievement", rs));
  for (const char* col : {"average_1", "other", "MYGUID", "isDel", "webLoginID", "Zvic", "DeuceSum", "TEL"})
    EXPECT_GE(rs.FindField(col), 0) << col;
  EXPECT_EQ(rs.GetFieldType("IRating"), 4);
  EXPECT_EQ(rs.GetFieldType("RRating"), 202);

  // A current table is left alone: the next load changes no column.
  const std::string before = Query("SELECT sql FROM sqlite_master WHERE name='achievement'").AsString();
  m.LoadPlayrs();
  EXPECT_EQ(Query("SELECT sql FROM sqlite_master WHERE name='achievement'").AsString(), before);
}

// Round records are read on connections of their own (two ranges of rounds at
// once) while the entrant rows are read, from the file as committed; inside a
// transaction they are read on the file's own connection, so that what the
// transaction wrote is seen.
TEST_F(PlayersLoad, RoundRecordsAreTheFilesAlsoInsideATransaction) {
  GroupSpec g;
  g.doneBout = 2;
  Build(g, EntrantsSpec{.players = 9, .rounds = 3});
  using Rounds = std::vector<std::vector<int>>;
  auto rounds = [this] {
    Rounds out;
    for (player* p = m.PlayerHead; p; p = p->next) {
      std::vector<int> chain{p->number};
      for (Rival* r = p->RivalHead; r; r = r->next) chain.insert(chain.end(), {r->Bout, r->Seat, r->result});
      out.push_back(chain);
    }
    return out;
  };
  auto stored = [this] {
    Rounds out;
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql("SELECT a.[number],r.[Bout],r.[Seat],r.[result] FROM achievement a "
                           "LEFT JOIN Rival r ON r.[playid]=a.[id] AND r.[Bout]>0 AND r.[Bout]<=3 "
                           "ORDER BY a.[number],r.[Bout],r.[id]",
                           rs));
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
      const int n = rs.Value(0).AsInt();
      if (out.empty() || out.back()[0] != n) out.push_back({n});
      if (!rs.Value(1).IsNull())
        out.back().insert(out.back().end(), {rs.Value(1).AsInt(), rs.Value(2).AsInt(), rs.Value(3).AsInt()});
    }
    return out;
  };
  Open();
  ASSERT_EQ(m.PlayerSum, 9);
  const Rounds committed = rounds();
  EXPECT_EQ(committed, stored());
  ASSERT_EQ(committed[0].size(), 1u + 3 * 3);

  ASSERT_EQ(db.BeginTrans(), 1);
  ASSERT_EQ(db.ExecuteSql("UPDATE Rival SET [Seat]=[Seat]+40 WHERE [Bout]=2"), 1);
  m.SetDateBise(&db);
  const Rounds inside = rounds();
  EXPECT_NE(inside, committed);
  EXPECT_EQ(inside, stored());
  ASSERT_EQ(db.RollbackTrans(), 1);

  m.SetDateBise(&db);
  EXPECT_EQ(rounds(), committed);
}

// A large group is read in two halves at once; what it gives is what one
// reading in file order gives (inside a transaction the file is read in one
// go): the same entrants in the same order, deleted and team rows left out in
// both halves, teams, levels and round records, and rows without a GUID get
// one, stored once.
TEST_F(PlayersLoad, ALargeGroupReadInTwoHalvesIsTheSameAsInOne) {
  GroupSpec g;
  g.doneBout = 2;
  Build(g, EntrantsSpec{.players = 1300, .teams = 40, .rounds = 3}, [](CDateBise& d, int gid) {
    // In both halves: deleted rows, rows of team records, rows without a GUID
    // and entrants with a level title.
    return d.ExecuteSql("UPDATE achievement SET [isDel]=-1 WHERE [Group]=? AND [number] IN (5, 900)", {gid}) &&
           d.ExecuteSql("UPDATE achievement SET [iType]=1 WHERE [Group]=? AND [number] IN (7, 1100)", {gid}) &&
           d.ExecuteSql("UPDATE achievement SET [MYGUID]=NULL WHERE [Group]=? AND [number] IN (3, 1200)", {gid}) &&
           d.ExecuteSql("UPDATE achievement SET [RRating]='1' WHERE [Group]=? AND [number] % 97 = 0", {gid});
  });
  struct Seen {
    std::vector<std::vector<std::string>> entrants, teams;
    bool operator==(const Seen&) const = default;
  };
  auto seen = [this] {
    Seen out;
    for (player* p = m.PlayerHead; p; p = p->next) {
      std::vector<std::string> e{std::to_string(p->number), std::to_string(p->EntryOrder), p->name, p->troop,
                                 p->MYGUID, p->RRating, p->pLevel ? "level" : "-"};
      for (Rival* r = p->RivalHead; r; r = r->next)
        e.push_back(pf::Format("%d/%d/%d/%d", int(r->Bout), r->Seat, int(r->order), int(r->result)));
      out.entrants.push_back(e);
    }
    for (player* t = m.TroopHead; t; t = t->next) out.teams.push_back({t->name, std::to_string(t->number)});
    return out;
  };
  Open();
  const Seen halves = seen();
  ASSERT_EQ(halves.entrants.size(), 1296u);
  EXPECT_EQ(halves.teams.size(), 40u);
  EXPECT_EQ(halves.entrants.front()[0], "1");
  EXPECT_EQ(halves.entrants.back()[0], "1300");
  // Both rows without a GUID got one, stored.
  EXPECT_EQ(Query("SELECT count(*) FROM achievement WHERE [MYGUID] IS NULL OR [MYGUID]=''").AsInt(-1), 0);
  EXPECT_EQ(Query("SELECT count(DISTINCT [MYGUID]) FROM achievement").AsInt(), 1300);

  ASSERT_EQ(db.BeginTrans(), 1);
  m.SetDateBise(&db);
  const Seen whole = seen();
  ASSERT_EQ(db.RollbackTrans(), 1);
  EXPECT_TRUE(whole == halves);
  for (size_t i = 0; i < whole.entrants.size() && i < halves.entrants.size(); ++i)
    if (whole.entrants[i] != halves.entrants[i]) {
      ADD_FAILURE() << "first difference at entrant " << i;
      break;
    }
}

// A WAL-mode file with a writer of another connection committing all the
// time: each load gives the entrants and their round records of one commit,
// never the first rows of one and the rest (or the later rounds) of the next.
TEST_F(PlayersLoad, AWalFileWithAWriterLoadsOneCommit) {
  GroupSpec g;
  g.doneBout = 1;
  Build(g, EntrantsSpec{.players = 2000, .rounds = 2});
  ASSERT_EQ(Query("PRAGMA journal_mode=WAL").AsString(), "wal");

  // Each commit stamps every entrant's name and every round record of the
  // group with its own number.
  std::atomic<bool> stop = false;
  std::atomic<int> commits = 0;
  std::thread writer([&] {
    sqlite3* w = nullptr;
    if (sqlite3_open(path.c_str(), &w) != SQLITE_OK) return;
    sqlite3_busy_timeout(w, 5000);
    for (int k = 1; k <= 100000 && !stop; ++k) {
      const std::string n = std::to_string(k);
      const std::string sql = "BEGIN IMMEDIATE; UPDATE achievement SET name='w" + n +
                              "'; UPDATE Rival SET jf=" + n + "; COMMIT;";
      if (sqlite3_exec(w, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(w, "ROLLBACK", nullptr, nullptr, nullptr);
        continue;
      }
      ++commits;
      // A breath between commits, as any real writer leaves: the open's
      // write lock gets its turn instead of starving on a loaded machine,
      // and commits still land all through every load.
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    sqlite3_close(w);
  });
  while (commits < 1) std::this_thread::yield();

  auto oneCommit = [&] {
    ASSERT_EQ(m.PlayerSum, 2000);
    std::set<std::string> names, rounds;
    for (player* p = m.PlayerHead; p; p = p->next) {
      names.insert(p->name);
      for (Rival* r = p->RivalHead; r; r = r->next)
        if (r->id > 0) rounds.insert("w" + pf::FormatG(r->jf));
    }
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(rounds, names);
  };
  for (int load = 0; load < 6; ++load) {
    SCOPED_TRACE(load);
    Open();
    oneCommit();
    // Read again outside any transaction, on several connections at once
    // unless a commit lands meanwhile.
    ASSERT_TRUE(m.LoadPlayrs());
    oneCommit();
  }
  stop = true;
  writer.join();
  EXPECT_GT(commits.load(), 1);
}

// A commit of another connection lands while a load outside any transaction
// reads on several connections: the readers may each have seen another
// commit, so all of it is read again on one connection, of the later commit,
// and nothing of the first reading stays. Without a commit it is read once.
// A second reading that fails refuses the load and keeps nothing.
TEST_F(PlayersLoad, ACommitBetweenTheReadersReadsTheGroupAgainOnOneConnection) {
  struct Case {
    const char* name;
    bool wal;
    int players;
    bool commit;     // another connection commits between the readers
    bool failAgain;  // the round records cannot be read the second time
  };
  const Case cases[] = {
      {"wal, rows in two halves", true, 1200, true, false},
      {"wal, rows at once", true, 40, true, false},
      {"rollback journal, rows in two halves", false, 1200, true, false},
      {"rollback journal, rows at once", false, 40, true, false},
      {"wal, no commit", true, 1200, false, false},
      {"rollback journal, no commit", false, 40, false, false},
      {"wal, the second reading fails", true, 1200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.SetDateBise(nullptr);
    GroupSpec g;
    g.doneBout = 1;
    Build(g, EntrantsSpec{.players = c.players, .rounds = 2});
    if (c.wal) {
      ASSERT_EQ(Query("PRAGMA journal_mode=WAL").AsString(), "wal");
    }
    Open();
    ASSERT_EQ(m.PlayerSum, c.players);
    ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET name='before'"));
    ASSERT_TRUE(db.ExecuteSql("UPDATE Rival SET jf=3"));

    // How often the round records and the entrant rows are read.
    std::atomic<int> roundReads = 0, rowReads = 0;
    std::atomic<bool> refuseRounds = false;
    DbConnection::SetFaultHook([&](const std::string& sql) {
      if (sql.find("FROM Rival WHERE playid IN") != std::string::npos) {
        ++roundReads;
        if (refuseRounds) return SQLITE_IOERR;
      }
      if (sql.find("FROM achievement WHERE(([Group]=?)) ORDER BY number") != std::string::npos) ++rowReads;
      return 0;
    });
    int hookCalls = 0;
    CMainDataSever::SetParallelReadHook([&] {
      ++hookCalls;
      if (!c.commit || hookCalls > 1) return;
      // Both readers of the round records are under way.
      for (int i = 0; i < 10000 && roundReads < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sqlite3* w = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &w), SQLITE_OK);
      sqlite3_busy_timeout(w, 10000);
      EXPECT_EQ(sqlite3_exec(w, "BEGIN IMMEDIATE; UPDATE achievement SET name='later'; UPDATE Rival SET jf=7; COMMIT;",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
      sqlite3_close(w);
      refuseRounds = c.failAgain;
    });
    const bool loaded = m.LoadPlayrs();
    CMainDataSever::SetParallelReadHook(nullptr);
    DbConnection::SetFaultHook(nullptr);

    EXPECT_EQ(hookCalls, 1);
    const int split = c.players >= 1000 ? 2 : 1;
    const int again = c.commit ? 1 : 0;
    EXPECT_EQ(rowReads.load(), split + again);
    EXPECT_EQ(roundReads.load(), 2 + again);
    if (c.failAgain) {
      EXPECT_FALSE(loaded);
      EXPECT_EQ(m.PlayerHead, nullptr);
      EXPECT_EQ(m.TroopHead, nullptr);
      EXPECT_EQ(m.PlayerSum, 0);
      EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE name='later'"), c.players);
      continue;
    }
    ASSERT_TRUE(loaded);
    ASSERT_EQ(m.PlayerSum, c.players);
    std::set<std::string> names;
    std::set<float> points;
    int records = 0;
    for (player* p = m.PlayerHead; p; p = p->next) {
      names.insert(p->name);
      for (Rival* r = p->RivalHead; r; r = r->next)
        if (r->id > 0) {
          points.insert(r->jf);
          ++records;
        }
    }
    EXPECT_EQ(records, 2 * c.players);
    EXPECT_EQ(records, Count("SELECT count(*) FROM Rival"));
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(*names.begin(), c.commit ? "later" : "before");
    EXPECT_EQ(*points.begin(), c.commit ? 7.0f : 3.0f);
  }
}

TEST(PlayersCardLevel, TextOfALevel) {
  CMainDataSever m;
  const std::pair<int, const char*> cases[] = {{-3, ""},  {0, ""},    {1, "2"},    {9, "10"},  {10, "J"},
                                               {13, "A"}, {14, "A2"}, {26, "AA"}, {27, "AA2"}, {40, "AAA2"}};
  for (const auto& [level, text] : cases) EXPECT_EQ(m.Pk_pjToChr(level), text) << level;
}

}  // namespace
