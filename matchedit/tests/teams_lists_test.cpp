// Entrant lists across groups, referee applications merged into the
// committee, and entrants of a downloaded entry list stored into their group.
#include <gtest/gtest.h>

#include "teams_test_util.h"

using teamstest::Count;
using teamstest::Query;
using teamstest::TeamsFile;

// Runs LoadPlayerAll, UpdatFeree and GroupPlayDL of CMainDataSever on small competitions that the
// fixture classes build in SetUp, and compares the linked lists and counters in memory with the
// rows in the database. The base SetUp runs first, then Build with a Spec; committee rows inserted
// after that are picked up through Reopen. Failed stores are provoked with SQL triggers that abort
// an insert, which shows whether memory and file still agree afterwards. TeamsAccess passes a call
// on to namepass for the last test.
struct TeamsAccess {
  static bool namepass(CMainDataSever& m, fGroup* g) { return m.namepass(g); }
};

namespace {

int Length(const player* p) {
  int n = 0;
  for (; p; p = p->next) ++n;
  return n;
}

// Three marked individual groups, one unmarked, and a marked team group.
class CrossGroup : public TeamsFile {
 protected:
  void SetUp() override {
    TeamsFile::SetUp();
    me::fixture::Spec spec;
    me::fixture::GroupSpec team;
    team.name = "团体";
    team.ToopType = 1;
    team.BsType = 1;
    spec.groupList = {{"甲"}, {"乙"}, {"丙"}, {"未选"}, team};
    spec.perGroup = [](CDateBise& db, int index, int id) {
      me::fixture::EntrantsSpec e;
      // Gives 4, 3, 2, 4 and 3 entrants for index 0 to 4. The three marked individual groups
      // therefore hold 4 + 3 + 2 = 9, and the team group holds 3 members beside its 2 team
      // records.
      e.players = 4 - (index % 3);
      e.teams = index == 2 ? 0 : 2;
      e.teamRecords = index == 4;
      e.photoBytes = index == 0 ? 16 : 0;
      if (me::fixture::AddEntrants(db, id, e).empty()) return false;
      // Final places run against the start numbers.
      return db.ExecuteSql("UPDATE achievement SET compositor=100-number WHERE [Group]=?", {id}) &&
             db.ExecuteSql("UPDATE [Group] SET bTroop=? WHERE id=?", {index != 3, id});
    };
    Build(spec);
  }
  // The loaded lists belong to the caller, so they are freed here even when an assertion ends a
  // test early. The base part, and with it m, still exists while this body runs.
  ~CrossGroup() override { m.DelePlayerAll(&list, &teams); }
  player* list = nullptr;
  player* teams = nullptr;
};

TEST_F(CrossGroup, IndividualGroupsLoadIntoOneListByGroupAndPlace) {
  // Kind 0 takes the entrants of marked individual groups only; the team group is marked too but
  // must stay out.
  m.LoadPlayerAll(&list, &teams, 0);
  std::vector<std::string> got;
  for (player* p = list; p; p = p->next) {
    got.push_back(p->GroupName + ":" + p->name);
    EXPECT_EQ(p->RivalHead, nullptr);
    EXPECT_EQ(p->MemberHead, nullptr);
    EXPECT_EQ(p->bTroop, 1);
  }
  const std::vector<std::string> want = {"甲:选手4", "甲:选手3", "甲:选手2", "甲:选手1", "乙:选手3",
                                         "乙:选手2", "乙:选手1", "丙:选手2", "丙:选手1"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(list->EntryOrder, 0);
  EXPECT_EQ(list->photo.nSize, 16u);
  // The place was set to 100 - number, so start number 4 has 96 and comes before number 1 with 99.
  // An order by start number would fail here.
  EXPECT_EQ(list->compositor, 96);
  EXPECT_EQ(list->troop, "队2");
  EXPECT_EQ(list->prev, nullptr);
  EXPECT_EQ(list->next->prev, list);
  // The third group has no teams: its entrants are individuals, and the
  // team list holds each team name once.
  EXPECT_EQ(got.size(), 9u);
  player* last = list;
  while (last->next) last = last->next;
  // An entrant without a team carries the text of string 272 as its team, not an empty name.
  EXPECT_EQ(last->troop, pf::LoadStr(272));
  std::vector<std::string> names;
  for (player* t = teams; t; t = t->next) {
    names.push_back(t->name);
    EXPECT_EQ(t->iType, 1);
    // These groups were filled without team records, so the entries stand for team names alone:
    // iType says team, but no stored row lends them an id.
    EXPECT_EQ(t->id, -1);
  }
  // Teams stand in the order in which the entrant list first meets them, starting with 队2 of the
  // first entrant. The text of string 272 gets no entry.
  EXPECT_EQ(names, (std::vector<std::string>{"队2", "队1"}));

  // A second load appends; the team list still names each team once.
  m.LoadPlayerAll(&list, &teams, 0);
  // Entrants are not checked for duplicates: 9 + 9 = 18.
  EXPECT_EQ(Length(list), 18);
  EXPECT_EQ(Length(teams), 2);
  m.DelePlayerAll(&list, &teams);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(teams, nullptr);
  m.DelePlayerAll(&list, &teams);  // already empty
}

TEST_F(CrossGroup, KindsChooseTeamRecordsOrEveryMarkedGroup) {
  m.LoadPlayerAll(&list, &teams, 1);
  ASSERT_EQ(Length(list), 2);
  for (player* p = list; p; p = p->next) {
    EXPECT_EQ(p->GroupName, "团体");
    EXPECT_EQ(p->iType, 1);
  }
  // Loading appends, so without this the 2 team records would still be counted in the next length.
  m.DelePlayerAll(&list, &teams);
  m.LoadPlayerAll(&list, &teams, 2);
  // Kind 2 also leaves out the unmarked group, whose 4 entrants would make it 18.
  EXPECT_EQ(Length(list), 9 + 3 + 2);  // members and team records of the team group too
}

TEST_F(CrossGroup, NoMarkedGroupGivesTwoEmptyLists) {
  // The marks are cleared in the database without a Reopen, so the load has to go by the stored
  // marks.
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET bTroop=0"));
  m.LoadPlayerAll(&list, &teams, 2);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(teams, nullptr);
}

// ---- referee applications ----

class Referees : public TeamsFile {
 protected:
  void SetUp() override {
    TeamsFile::SetUp();
    me::fixture::Spec spec;
    Build(spec);
    // The gap between numbers 1 and 5 tells "last number plus one" apart from "count plus one":
    // the next entry must get 6, not 3.
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO Event_commission([number],[iType],[name],[tel]) VALUES "
                              "(1,14,'张三','100'),(5,21,'编排甲','200')"));
    // The rows went straight into the database; the manager's committee list has them only after
    // reading the file again.
    Reopen();
  }
  std::vector<std::string> Committee() const {
    std::vector<std::string> out;
    for (Event_commission* e = m.pSysParameter->CommissionHead; e; e = e->next)
      out.push_back(std::to_string(e->iType) + ":" + e->name + ":" + std::to_string(int(e->number)));
    return out;
  }
};

TEST_F(Referees, AcceptedRefereeIsAddedAndARefusalRemovesIt) {
  EXPECT_FALSE(m.UpdatFeree(nullptr));
  WebFereeMes a;
  a.id = 77;
  a.name = "张三";
  // The apostrophe would break an SQL text put together from the raw value.
  a.phone = "139'00";
  a.state = 1;
  ASSERT_TRUE(m.UpdatFeree(&a));
  // The chief referee of the same name is left alone; the new referee comes
  // after the last entry's number.
  EXPECT_EQ(Committee(), (std::vector<std::string>{"14:张三:1", "21:编排甲:5", "17:张三:6"}));
  Event_commission* added = m.pSysParameter->CommissionTail;
  EXPECT_GT(added->id, 0);
  EXPECT_EQ(Query(db, "SELECT tel FROM Event_commission WHERE id=?", {added->id}).AsString(), "139'00");
  EXPECT_EQ(Query(db, "SELECT webID FROM Event_commission WHERE id=?", {added->id}).AsInt(), 77);

  // A refusal of someone not in the list changes nothing.
  WebFereeMes other;
  other.name = "李四";
  // The state is left at its default, which counts as a refusal. Finding nobody to remove is still
  // a success.
  ASSERT_TRUE(m.UpdatFeree(&other));
  EXPECT_EQ(Committee().size(), 3u);

  // Accepting again updates the entry; refusing removes it from the list and
  // from the committee of the file.
  a.phone = "138";
  ASSERT_TRUE(m.UpdatFeree(&a));
  EXPECT_EQ(Committee().size(), 3u);
  // The pointer from the first acceptance is used again, so the second one must update the entry
  // in place. It is not used after the refusal below, which takes the entry out of the list.
  EXPECT_EQ(Query(db, "SELECT tel FROM Event_commission WHERE id=?", {added->id}).AsString(), "138");
  a.state = 0;
  ASSERT_TRUE(m.UpdatFeree(&a));
  EXPECT_EQ(Committee(), (std::vector<std::string>{"14:张三:1", "21:编排甲:5"}));
  // Reading the file again shows that the removal was stored and not just made in the list.
  Reopen();
  EXPECT_EQ(Committee(), (std::vector<std::string>{"14:张三:1", "21:编排甲:5"}));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

TEST_F(Referees, AFailedStoreIsReportedAndAddsNothing) {
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_referee BEFORE INSERT ON Event_commission BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END"));
  WebFereeMes a;
  a.id = 5;
  a.name = "王五";
  a.state = 1;
  // The insert is aborted, so the call must return false, leave the two loaded entries as the
  // whole list and show at least one message.
  EXPECT_FALSE(m.UpdatFeree(&a));
  EXPECT_EQ(Committee().size(), 2u);
  EXPECT_GE(pf::test::Ui()->Count(), 1u);
}

TEST_F(Referees, WithoutCompetitionRecordNothingIsMerged) {
  CMainDataSever empty;
  WebFereeMes a;
  // With state 1 this would be an addition, so the false result comes from the manager having no
  // competition loaded.
  a.state = 1;
  EXPECT_FALSE(empty.UpdatFeree(&a));
}

// ---- entrants of a downloaded entry list ----

class Downloads : public TeamsFile {
 protected:
  void SetUp() override {
    TeamsFile::SetUp();
    me::fixture::Spec spec;
    me::fixture::GroupSpec open{"未开始组"}, started{"已开始组"}, team{"团体组"};
    // The groups differ in doneBout: -1 still takes entrants, 0 counts as started and takes none.
    open.doneBout = -1;
    started.doneBout = 0;
    team.doneBout = -1;
    team.ToopType = 1;
    team.BsType = 1;
    spec.groupList = {open, started, team};
    spec.perGroup = [](CDateBise& db, int index, int id) {
      // Only the first group gets entrants, so its next start number is 3, while the team group
      // starts with no members and no team records.
      if (index != 0) return true;
      me::fixture::EntrantsSpec e;
      e.players = 2;
      return !me::fixture::AddEntrants(db, id, e).empty();
    };
    Build(spec);
  }
};

TEST_F(Downloads, EntrantIsAddedOnceAndLaterUpdated) {
  fGroup* g = GroupNamed("未开始组");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->playNum, 2);
  player p;
  p.Aliases = "未开始组";
  p.name = "O'Neil";
  p.troop = "队'1";
  p.sex = 0;
  p.TEL = "1'2";
  p.K = 20.0f;
  p.IRating = 1800.0f;
  p.RRating = "初级";
  // The result is 0 when the entrant is stored, 1 when no group can take it and 2 when storing
  // fails. On success the row's id and start number are written back into p.
  ASSERT_EQ(m.GroupPlayDL(&p), 0);
  EXPECT_GT(p.id, 0);
  EXPECT_EQ(p.number, 3);
  // g points to the manager's own group, so the counter has to be raised along with the insert.
  EXPECT_EQ(g->playNum, 3);
  EXPECT_EQ(Query(db, "SELECT name FROM achievement WHERE id=?", {p.id}).AsString(), "O'Neil");
  EXPECT_EQ(Query(db, "SELECT troop FROM achievement WHERE id=?", {p.id}).AsString(), "队'1");
  EXPECT_EQ(Query(db, "SELECT sex FROM achievement WHERE id=?", {p.id}).AsInt(), 0);
  EXPECT_EQ(Query(db, "SELECT RRating FROM achievement WHERE id=?", {p.id}).AsString(), "初级");
  EXPECT_EQ(Query(db, "SELECT [Group] FROM achievement WHERE id=?", {p.id}).AsInt(), g->id);

  // The same entrant again (deleted meanwhile) is revived and updated.
  const int id = p.id;
  // The flags are set behind the manager's back. The search for an existing entrant must therefore
  // also find rows marked as deleted, or a second O'Neil would be inserted.
  ASSERT_TRUE(db.ExecuteSql("UPDATE achievement SET isDel=-1, bCompos=-1 WHERE id=?", {id}));
  player q;
  q.Aliases = "未开始组";
  q.name = "O'Neil";
  q.troop = "队'1";
  q.TEL = "999";
  ASSERT_EQ(m.GroupPlayDL(&q), 0);
  // Group, name and team are the same and only the phone differs, so the existing row is reused
  // and q receives its id.
  EXPECT_EQ(q.id, id);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM achievement WHERE name='O''Neil'"), 1);
  EXPECT_EQ(Query(db, "SELECT TEL FROM achievement WHERE id=?", {id}).AsString(), "999");
  EXPECT_EQ(Query(db, "SELECT isDel FROM achievement WHERE id=?", {id}).AsInt(), 0);
  EXPECT_EQ(Query(db, "SELECT bCompos FROM achievement WHERE id=?", {id}).AsInt(), 0);
}

TEST_F(Downloads, StartedOrUnknownGroupTakesNobody) {
  const int before = Count(db, "SELECT COUNT(*) FROM achievement");
  // One group exists but has started, the other does not exist; both give 1, leave the id at -1
  // and add no row.
  for (const char* group : {"已开始组", "不存在"}) {
    player p;
    p.Aliases = group;
    p.name = "甲";
    EXPECT_EQ(m.GroupPlayDL(&p), 1) << group;
    EXPECT_EQ(p.id, -1);
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM achievement"), before);
}

TEST_F(Downloads, TeamGroupGetsItsTeamRecordOnce) {
  fGroup* g = GroupNamed("团体组");
  ASSERT_NE(g, nullptr);
  for (const char* name : {"队员一", "队员二"}) {
    player p;
    p.Aliases = "团体组";
    p.name = name;
    p.troop = "新队";
    ASSERT_EQ(m.GroupPlayDL(&p), 0) << name;
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM achievement WHERE [Group]=? AND iType=1 AND name='新队'", {g->id}), 1);
  // Count returns the first column as a number, so this reads the start number of the only team
  // record: teams are numbered from 1.
  EXPECT_EQ(Count(db, "SELECT number FROM achievement WHERE [Group]=? AND iType=1", {g->id}), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM achievement WHERE [Group]=? AND iType=0 AND troop='新队'", {g->id}), 2);
  // RoopNum counts the one team record, playNum the two members; the team record must not raise
  // playNum.
  EXPECT_EQ(g->RoopNum, 1);
  EXPECT_EQ(g->playNum, 2);
}

TEST_F(Downloads, AFailedInsertLeavesTheFileAndGroupAsTheyWere) {
  fGroup* g = GroupNamed("团体组");
  ASSERT_NE(g, nullptr);
  // The team row goes in; the member's row is refused.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_member BEFORE INSERT ON achievement WHEN NEW.iType=0 BEGIN "
                            "SELECT RAISE(ABORT, 'refused'); END"));
  // The team does not exist yet, so its row is inserted before the member's and must be taken back
  // when the member's row is refused.
  player p;
  p.Aliases = "团体组";
  p.name = "队员";
  p.troop = "新队";
  EXPECT_EQ(m.GroupPlayDL(&p), 2);
  // There is no filter on iType here, so a team row left behind without members would be counted
  // too.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM achievement WHERE [Group]=?", {g->id}), 0);
  EXPECT_EQ(g->RoopNum, 0);
  EXPECT_EQ(g->playNum, 0);
  EXPECT_EQ(p.id, -1);
}

TEST_F(Downloads, NamesAreNeverRewrittenIntoEncodedForm) {
  fGroup* g = GroupNamed("未开始组");
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(TeamsAccess::namepass(m, g));
  EXPECT_EQ(Query(db, "SELECT name FROM achievement WHERE [Group]=? AND number=1", {g->id}).AsString(), "选手1");
  // The format in the file is compared with the one in memory, so a change to just one of them
  // fails the test.
  EXPECT_EQ(Count(db, "SELECT datFormat FROM [Group] WHERE id=?", {g->id}), g->datFormat);
}

}  // namespace
