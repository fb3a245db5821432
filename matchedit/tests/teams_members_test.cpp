// Team records: boards and sides of a team's members, finding and creating
// team records.
#include <gtest/gtest.h>

#include <memory>

#include "teams_test_util.h"

using teamstest::Count;
using teamstest::TeamsFile;

namespace {

// A team record with members in a chain, each with or without a current
// round record, under a current group with the given side rule.
class MemberSides : public ::testing::Test {
 protected:
  void SetUp() override {
    m.pSysParameter = new SysParameter;  // freed by the manager
    m.pSysParameter->pCurGroup = &group;
  }
  void TearDown() override { m.pSysParameter->pCurGroup = nullptr; }

  player* Team(int side, const std::vector<bool>& playing) {
    team.CurRival = new Rival;
    team.AppendRival(team.CurRival);
    team.CurRival->order = static_cast<short>(side);
    for (bool plays : playing) {
      members.push_back(std::make_unique<player>());
      player* p = members.back().get();
      if (plays) {
        p->CurRival = new Rival;
        p->AppendRival(p->CurRival);
        p->CurRival->result = RESULT_WIN;  // cleared by the numbering
        p->CurRival->score = 2.0f;
      }
      team.AppendMember(p);
    }
    return &team;
  }
  // (board, side) of each member; (0, -1) for a member without a round.
  std::vector<std::pair<int, int>> Boards() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& p : members)
      out.emplace_back(p->CurRival ? p->CurRival->Seat : 0, p->CurRival ? p->CurRival->order : -1);
    return out;
  }

  fGroup group;
  player team;
  std::vector<std::unique_ptr<player>> members;
  CMainDataSever m;
};

TEST_F(MemberSides, RulesGiveBoardsAndSides) {
  struct Case {
    const char* what;
    int rule;
    std::vector<std::string> list;
    int side;
    std::vector<bool> playing;
    std::vector<std::pair<int, int>> want;
  };
  const Case cases[] = {
      {"alternate from side 0", 1, {}, 0, {true, true, true, true}, {{1, 0}, {2, 1}, {3, 0}, {4, 1}}},
      {"alternate from side 1", 1, {}, 1, {true, true, true}, {{1, 1}, {2, 0}, {3, 1}}},
      {"per-board list, team side 1", 2, {"1", "0"}, 1, {true, true, true}, {{1, 0}, {2, 1}, {3, 1}}},
      {"per-board list, team side 0", 2, {"1", "0"}, 0, {true, true, true}, {{1, 1}, {2, 0}, {3, 0}}},
      {"whole team on its side", 0, {"1", "0"}, 1, {true, true}, {{1, 1}, {2, 1}}},
      // A member without a round takes no board, and the boards around it
      // still alternate.
      {"skipped member", 1, {}, 0, {true, false, true, true}, {{1, 0}, {0, -1}, {2, 1}, {3, 0}}},
      {"skipped member, list", 2, {"0", "1", "0"}, 0, {false, true, true}, {{0, -1}, {1, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    members.clear();
    team.ClearMembers();
    team.ClearRivals();
    group.bTmcType = static_cast<BYTE>(c.rule);
    group.TrxhList = c.list;
    m.SetChildXh(Team(c.side, c.playing), 0);
    EXPECT_EQ(Boards(), c.want);
    for (const auto& p : members)
      if (p->CurRival) {
        EXPECT_EQ(p->CurRival->result, RESULT_NONE);
        EXPECT_EQ(p->CurRival->score, 0.0f);
      }
  }
}

TEST_F(MemberSides, TeamWithoutCurrentRoundChangesNothing) {
  Team(0, {true});
  team.CurRival = nullptr;
  m.SetChildXh(&team, 0);
  EXPECT_EQ(members[0]->CurRival->Seat, 0);
  EXPECT_EQ(members[0]->CurRival->result, RESULT_WIN);
  m.SetChildXh(nullptr, 1);  // no team: nothing to do
}

// A fixed-board team group in its second round with three teams of two
// members each.
class TeamRecords : public TeamsFile {
 protected:
  void SetUp() override {
    TeamsFile::SetUp();
    me::fixture::Spec spec;
    me::fixture::GroupSpec g;
    g.name = "团体组";
    g.ToopType = 1;
    g.BsType = 1;
    g.doneBout = 1;
    spec.groupList = {g};
    spec.perGroup = [](CDateBise& db, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 6;
      e.teams = 3;
      e.teamRecords = true;
      e.rounds = 1;
      return !me::fixture::AddEntrants(db, id, e).empty();
    };
    Build(spec);
    ASSERT_EQ(m.CurGroupID, m.pSysParameter->pCurGroup->id);
    ASSERT_EQ(m.TroopSum, 3);
  }
};

TEST_F(TeamRecords, NewTeamInRoundTwoTakesTheNextSeat) {
  m.TroopInSum = 3;
  player* found = nullptr;
  ASSERT_EQ(m.AddRoop(1, "新队", &m.TroopHead, &m.TroopTail, &found), 1);
  ASSERT_NE(found, nullptr);
  EXPECT_GT(found->id, 0);
  EXPECT_EQ(found->number, 4);
  EXPECT_EQ(found->iType, 1);
  EXPECT_FALSE(found->MYGUID.empty());
  ASSERT_NE(found->RivalHead, nullptr);
  const Rival* r1 = found->RivalHead;
  const Rival* r2 = r1->next;
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->next, nullptr);
  EXPECT_EQ(r1->Bout, 1);
  EXPECT_EQ(r1->Seat, -1);
  EXPECT_EQ(r1->result, RESULT_OUT);
  EXPECT_EQ(r2->Bout, 2);
  EXPECT_EQ(r2->Seat, 2);
  EXPECT_EQ(r2->order, 1);
  EXPECT_EQ(r2->result, RESULT_NONE);
  EXPECT_EQ(found->CurRival, r2);
  EXPECT_EQ(m.TroopTail, found);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM achievement WHERE name='新队' AND iType=1 AND [Group]=?",
                  {m.CurGroupID}),
            1);
  EXPECT_EQ(Count(db, "SELECT Seat FROM Rival WHERE playid=? AND Bout=2", {found->id}), 2);

  // Asking again finds it; the individual placeholder never becomes a team
  // of an individual list, but can be a stored team record.
  player* again = nullptr;
  EXPECT_EQ(m.AddRoop(1, "新队", &m.TroopHead, &m.TroopTail, &again), 0);
  EXPECT_EQ(again, found);
  player* none = reinterpret_cast<player*>(0x1);
  EXPECT_EQ(m.AddRoop(0, pf::LoadStr(272), &m.TroopHead, &m.TroopTail, &none), 0);
  EXPECT_EQ(none, reinterpret_cast<player*>(0x1));  // not written
  player* single = nullptr;
  EXPECT_EQ(m.AddRoop(1, pf::LoadStr(272), &m.TroopHead, &m.TroopTail, &single), 1);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->name, pf::LoadStr(272));
}

TEST_F(TeamRecords, MemberBoardsAreStoredWithSave) {
  fGroup* g = m.pSysParameter->pCurGroup;
  g->bTmcType = 1;
  player* team = m.TroopHead;
  ASSERT_NE(team, nullptr);
  ASSERT_NE(team->CurRival, nullptr);
  team->CurRival->order = 1;
  ASSERT_NE(team->MemberHead, nullptr);
  m.SetChildXh(team, 1);
  int board = 1;
  for (diskplaer* d = team->MemberHead; d; d = d->next, ++board) {
    ASSERT_NE(d->pPlayer->CurRival, nullptr);
    EXPECT_EQ(Count(db, "SELECT Seat FROM Rival WHERE playid=? AND Bout=2", {d->pPlayer->id}), board);
    EXPECT_EQ(Count(db, "SELECT [order] FROM Rival WHERE playid=? AND Bout=2", {d->pPlayer->id}),
              board % 2 == 1 ? 1 : 0);
  }
  EXPECT_EQ(board, 3);  // two members
}

TEST_F(TeamRecords, FreeingATeamListClearsItsEnds) {
  player* head = nullptr;
  player* tail = nullptr;
  for (const char* t : {"甲", "乙", "甲", "丙"}) m.AddRoop(0, t, &head, &tail, nullptr);
  int n = 0;
  for (player* p = head; p; p = p->next) ++n;
  EXPECT_EQ(n, 3);
  head->AppendMember(m.PlayerHead);
  head->AppendRival(new Rival);
  m.DeleAllRoop(&head, &tail);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
  m.DeleAllRoop(&head, &tail);  // an empty list
}

}  // namespace
