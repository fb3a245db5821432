// Team rosters: loading from the team names of marked entrants, officials
// written back and read again.
#include <gtest/gtest.h>

#include "teams_test_util.h"

using teamstest::Count;
using teamstest::TeamsFile;

namespace {

// Checks how team rosters arise from entrants and how their officials are kept in troop and
// troopS. LoadRoots fills the Roster list from the team names in achievement; the tests then
// change a roster's Members, and UpdataRoots writes the additions, changes and deletions to the
// file. After each further load they look the roster up by name again instead of keeping the old
// pointer.
class Rosters : public TeamsFile {
 protected:
  void SetUp() override {
    TeamsFile::SetUp();
    me::fixture::Spec spec;
    spec.groups = 2;
    spec.group.doneBout = -1;  // entered, not yet paired
    spec.perGroup = [](CDateBise& db, int index, int id) {
      me::fixture::EntrantsSpec e;
      // The first group puts two players in each of the three teams, the second one each in 队1 and
      // 队2. The totals 3, 3 and 2 thus need counting across groups.
      e.players = index == 0 ? 6 : 2;  // 队1 and 队2 three times, 队3 twice
      e.teams = 3;
      if (me::fixture::AddEntrants(db, id, e).empty()) return false;
      // Names that never make a roster, and an unmarked and a deleted entrant.
      return db.ExecuteSql("INSERT INTO achievement([Group],[number],[name],[troop]) VALUES "
                           "(?,20,'甲','--'),(?,21,'乙','NULL'),(?,22,'丙','  '),(?,23,'丁','个人')",
                           {id, id, id, id}) &&
             db.ExecuteSql("INSERT INTO achievement([Group],[number],[name],[troop],[bTroop]) "
                           "VALUES (?,24,'戊','未标队',0)",
                           {id}) &&
             db.ExecuteSql("INSERT INTO achievement([Group],[number],[name],[troop],[isDel]) "
                           "VALUES (?,25,'己',' 已删队 ',-1)",
                           {id});
    };
    Build(spec);
  }
  // Null when no roster has that name. The object belongs to the list, so ask again after
  // LoadRoots.
  tRoop* Roster(const std::string& name) {
    for (tRoop* r : m.pSysParameter->Roster)
      if (r->name == name) return r;
    return nullptr;
  }
};

TEST_F(Rosters, MarkedTeamNamesMakeRostersFewestFirst) {
  m.LoadRoots();
  std::vector<std::pair<std::string, int>> got;
  for (tRoop* r : m.pSysParameter->Roster) got.emplace_back(r->name, r->su);
  const std::vector<std::pair<std::string, int>> want = {{"队3", 2}, {"队1", 3}, {"队2", 3}};
  // Comparing the whole list also shows that none of the unusable names from SetUp made a roster.
  EXPECT_EQ(got, want);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

TEST_F(Rosters, OfficialsOfEachKindSaveAndReload) {
  m.LoadRoots();
  tRoop* r = Roster("队1");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, 0);
  const char* names[] = {"领队王", "教练O'Brien", "家长\"李\"", "其它; DROP TABLE troop"};
  // Added from kind 3 down to 0, the reverse of the order expected after the reload.
  for (int kind = 3; kind >= 0; --kind) {
    auto* o = new tRoops;
    o->name = names[kind];
    o->TEL = "1380000000" + std::to_string(kind);
    o->type = static_cast<unsigned char>(kind);
    r->Members.AddTail(o);
  }
  ASSERT_TRUE(m.UpdataRoots());
  // A roster has id 0 until its first official is stored.
  EXPECT_GT(r->id, 0);
  for (tRoops* o : r->Members) EXPECT_GT(o->id, 0) << o->name;
  // A second write before reloading updates the rows instead of adding more.
  ASSERT_TRUE(m.UpdataRoots());
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM troopS"), 4);
  // Only 队1 has officials; the two rosters without them get no row.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM troop"), 1);

  // Rebuilds every list, so what is checked next comes from the file.
  Reopen();
  m.LoadRoots();
  r = Roster("队1");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Members.size(), 4u);
  int kind = 0;
  for (tRoops* o : r->Members) {  // ordered by kind
    EXPECT_EQ(o->type, kind);
    EXPECT_EQ(o->name, names[kind]);
    EXPECT_EQ(o->TEL, "1380000000" + std::to_string(kind));
    ++kind;
  }

  // Delete the leader, rename the coach, add one more parent.
  r->Members.front()->bDel = true;
  (*std::next(r->Members.begin()))->name = "新教练";
  auto* extra = new tRoops;
  extra->name = "另一家长";
  extra->type = 2;
  // Appended behind kind 3 in memory; the reload has to move it up beside the other parent.
  r->Members.AddTail(extra);
  ASSERT_TRUE(m.UpdataRoots());
  // Four less the deleted leader plus the new parent; the write itself takes the deleted official
  // out of the list.
  EXPECT_EQ(r->Members.size(), 4u);
  m.LoadRoots();
  r = Roster("队1");
  ASSERT_NE(r, nullptr);
  std::vector<std::string> now;
  for (tRoops* o : r->Members) now.push_back(o->name);
  EXPECT_EQ(now, (std::vector<std::string>{"新教练", names[2], "另一家长", names[3]}));
}

TEST_F(Rosters, AnOfficialNeverStoredIsDroppedWithoutAStatement) {
  m.LoadRoots();
  tRoop* r = Roster("队2");
  ASSERT_NE(r, nullptr);
  auto* o = new tRoops;
  o->name = "临时";
  o->bDel = true;
  r->Members.AddTail(o);
  ASSERT_TRUE(m.UpdataRoots());
  EXPECT_TRUE(r->Members.empty());
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM troopS"), 0);
  // With nothing left to store, the roster gets no row either.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM troop"), 0);
}

TEST_F(Rosters, AFailedWriteChangesNeitherFileNorList) {
  m.LoadRoots();
  tRoop* r = Roster("队3");
  ASSERT_NE(r, nullptr);
  auto* keep = new tRoops;
  keep->name = "领队";
  r->Members.AddTail(keep);
  // Stores the leader first, so that the later deletion concerns a real row.
  ASSERT_TRUE(m.UpdataRoots());
  keep->bDel = true;
  auto* added = new tRoops;
  added->name = "教练";
  added->type = 1;
  r->Members.AddHead(added);  // written after the deletion (the walk runs backwards)
  // Created after the first write, so it stops only the coach. By then the leader's deletion has
  // run and must be undone.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_coach BEFORE INSERT ON troopS BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END"));
  pf::test::Ui()->SetNextAnswer(1);
  EXPECT_FALSE(m.UpdataRoots());
  EXPECT_GE(pf::test::Ui()->Count(), 1u);
  // Both officials stay listed with their marks, so the same write can be tried again.
  ASSERT_EQ(r->Members.size(), 2u);
  EXPECT_EQ(added->id, 0);
  EXPECT_TRUE(keep->bDel);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM troopS WHERE name='领队'"), 1);
}

TEST_F(Rosters, AFileWithoutRosterTablesGetsThem) {
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE troopS"));
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE troop"));
  m.LoadRoots();
  // The names come from the entrants, so all three rosters appear even with both tables gone.
  EXPECT_EQ(m.pSysParameter->Roster.size(), 3u);
  EXPECT_TRUE(db.FindFromName("troop"));
  EXPECT_TRUE(db.FindFromName("troopS"));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

}  // namespace
