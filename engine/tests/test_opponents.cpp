// Opponent-based values: opponents' score and its cuts, byes and their
// compensation, the virtual opponent, ratings and the team values.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "matchedit/rounds.h"

namespace {

constexpr float kTol = 0.000001f;

void Compute(Field& f, int rounds, player* members = nullptr) {
  f.SetCurrent(rounds);
  f.group.doneBout = static_cast<short>(rounds - 1);
  CScoreSum s(nullptr);
  s.BeginSum(f.head, static_cast<BYTE>(rounds), static_cast<BYTE>(rounds), &f.group, nullptr,
             members);
}

TEST(ScoreSumOpponents, SingleOpponentCutsToZero) {
  for (short cut : {0, 1}) {
    Field f;
    f.group.victory = f.group.victory_h = 3.0f;
    f.group.iMaximal = f.group.iMinimum = cut;
    player* e = f.Add("E", 1);
    player* o = f.Add("O", 2);
    f.Game(1, 1, o, e, 1);
    Compute(f, 1);
    EXPECT_FLOAT_EQ(e->SmallMark, 3.0f);
    EXPECT_FLOAT_EQ(e->FailSum, 3.0f);
    EXPECT_FLOAT_EQ(e->average_1, 0.0f);  // 3 - 3 - 0
    EXPECT_FLOAT_EQ(e->average_2, 0.0f);
    EXPECT_FLOAT_EQ(e->average, cut ? 0.0f : 3.0f);
    EXPECT_FLOAT_EQ(e->MaxDsf, 3.0f);
    EXPECT_FLOAT_EQ(e->MinDsf, 3.0f);
    EXPECT_FLOAT_EQ(e->FindRival(1)->OppScore, 3.0f);
  }
}

TEST(ScoreSumOpponents, CutListsKeepValuesApproximately) {
  // A meets B (2), C (4), D (1) in that order. The top list keeps 2 and 4;
  // the bottom list keeps 1 and 4 (the 4 is not displaced by the later 1,
  // which takes the 2's slot): the cut sums follow the kept values.
  Field f;
  f.group.iMaximal = f.group.iMinimum = 1;
  player* a = f.Add("A", 1);
  player* b = f.Add("B", 2);
  player* c = f.Add("C", 3);
  player* d = f.Add("D", 4);
  f.Game(1, 1, a, b, 1);
  f.Game(1, 2, c, d, 3);
  f.Game(2, 1, a, c, 3);
  f.Game(2, 2, d, b, 2);
  f.Game(3, 1, d, a, 2);
  f.Game(3, 2, b, c, 2);
  Compute(f, 3);
  EXPECT_FLOAT_EQ(a->SmallMark, 7.0f);
  EXPECT_FLOAT_EQ(a->average, 2.0f);    // 7 - (4 + 1)
  EXPECT_FLOAT_EQ(a->average_1, 2.0f);  // 7 - (4 + 1)
  EXPECT_FLOAT_EQ(a->average_2, 0.0f);  // 7 - (4 + 2 + 1 + 4) below 0
  EXPECT_FLOAT_EQ(a->VictorySum, 3.0f);
  EXPECT_FLOAT_EQ(a->DeuceSum, 4.0f);
  EXPECT_FLOAT_EQ(a->dszjf, 7.0f);
  EXPECT_FLOAT_EQ(a->MaxDsf, 4.0f);
}

TEST(ScoreSumOpponents, VirtualOpponentValues) {
  Field f;
  f.group.fide = 2;
  f.group.doneBout = 4;
  f.group.deuce = 1.0f;
  player* e = f.Add("E", 1);
  CScoreSum s(nullptr);
  ScoreSumProbe probe(s);
  probe.Prepare(f.head, 4, 4, &f.group);

  Rival bye;
  bye.Bout = 2;
  bye.rival = 1;
  bye.result = 1;
  bye.integral = 1.0f;
  EXPECT_FLOAT_EQ(probe.Svon(0.0f, &bye, nullptr), 4.0f);  // draws for rounds 2-4 plus 1.0

  Rival lost, winner;
  lost.Bout = winner.Bout = 2;
  lost.result = 6;
  winner.result = 1;
  winner.rival = 2;
  winner.integral = 1.0f;
  winner.score = 1.0f;
  EXPECT_FLOAT_EQ(probe.Svon(3.0f, &lost, &winner), 5.0f);  // three draws plus the opponent's 2.0

  Rival played, other;
  played.Bout = other.Bout = 2;
  played.result = 1;
  other.result = 2;
  EXPECT_FLOAT_EQ(probe.Svon(2.5f, &played, &other), 2.5f);
  (void)e;
}

TEST(ScoreSumOpponents, VirtualOpponentOfAByeEntersTheOpponentsScore) {
  Field f;
  f.group.fide = 2;
  player* e = f.Add("E", 1);
  player* p = f.Add("P", 2);
  f.Game(1, 1, e, p, 3);
  f.Bye(2, 2, e, 2.0f);
  Compute(f, 2);  // doneBout 1: the bye's value is (1 - 2 + 1) x 1 + 1.0 = 1
  EXPECT_FLOAT_EQ(e->SmallMark, 1.0f + 1.0f);
  EXPECT_FLOAT_EQ(e->MaxDsf, 1.0f);  // the bye is not offered without compensation
}

TEST(ScoreSumOpponents, ByeCompensationByMethod) {
  struct Case {
    BYTE type;
    float added;
  };
  // E drew P (P ends on 1) and had a scored bye in round 2 (current round,
  // so R = 2). Lowest non-zero points of the group: P's 1.
  const Case cases[] = {{0, 1.0f}, {1, 1.0f},  {2, 0.0f},  {3, 1.0f}, {4, 0.5f},
                        {5, 2.5f}, {6, 0.75f}, {7, 1.25f}, {8, 0.0f}};
  for (const Case& c : cases) {
    Field f;
    f.group.bBoutNull = -1;
    f.group.bBoutNullType = c.type;
    f.group.fBoutNulldat = 2.5f;
    auto* up = new BoutUpPoints;
    up->Bout = 2;
    up->UpPoints = 1.25f;
    f.group.UpPointsList.AddTail(up);
    player* e = f.Add("E", 1);
    player* p = f.Add("P", 2);
    e->Auxiliary = 0.75f;
    f.Game(1, 1, e, p, 3);
    f.Bye(2, 2, e, 2.0f);
    Compute(f, 2);
    EXPECT_FLOAT_EQ(e->SmallMark, 1.0f + c.added) << int(c.type);
    EXPECT_FLOAT_EQ(e->MaxDsf, std::max(1.0f, c.added)) << int(c.type);
    delete up;
    f.group.UpPointsList.RemoveAll();
  }
}

TEST(ScoreSumOpponents, ByePlaceholderNeverCounts) {
  for (const char* name : {"轮空", " 轮 空 ", "轮\xE3\x80\x80空"}) {
    Field f;
    player* e = f.Add("E", 1);
    player* bye = f.Add(name, 2);
    f.Row(bye, 1, 1, 2, 5.0f, 1);  // a placeholder with points of its own
    Rival* r = f.Row(e, 1, 1, 1, 2.0f);
    Compute(f, 1);
    EXPECT_EQ(r->rival, 3) << name;
    EXPECT_FLOAT_EQ(e->SmallMark, 0.0f) << name;
    EXPECT_FLOAT_EQ(e->VictorySum, 0.0f) << name;
    EXPECT_FLOAT_EQ(e->MaxDsf, -1.0f) << name;
    EXPECT_EQ(e->EffectiveBou, 0) << name;
  }
}

TEST(ScoreSumOpponents, RatingCategoryRaisesWomenOpponentsTo2300) {
  for (int oppSex : {0, 1}) {
    Field f;
    f.group.Match.RatingType = 1;
    player* e = f.Add("E", 1, 2200.0f, 1);
    player* o = f.Add("O", 2, 2150.0f, oppSex);
    f.Game(1, 1, e, o, 3);
    Compute(f, 1);
    EXPECT_FLOAT_EQ(e->IRatingSum, oppSex == 0 ? 2300.0f : 2150.0f);
    EXPECT_FLOAT_EQ(o->IRatingSum, 2200.0f);
  }
}

TEST(ScoreSumOpponents, GamesBelowTheMinimumRatingDoNotRate) {
  Field f;
  f.group.Match.MinIRating = 1500.0f;
  f.group.Match.eventType = 0;
  player* e = f.Add("E", 1, 1400.0f);
  player* o = f.Add("O", 2, 1450.0f);
  f.Game(1, 1, e, o, 1);
  Compute(f, 1);
  EXPECT_EQ(e->EffectiveBou, 0);
  EXPECT_FLOAT_EQ(e->W, 0.0f);
  EXPECT_FLOAT_EQ(e->Ra, 0.0f);
}

TEST(ScoreSumOpponents, TeamMatchGroupWithoutMemberListFindsOpponentsInItsList) {
  Field f;
  f.group.BpType = 5;
  player* e = f.Add("E", 1);
  player* o = f.Add("O", 2);
  f.Game(1, 1, o, e, 3);
  Compute(f, 1);
  EXPECT_FLOAT_EQ(e->SmallMark, 1.0f);
  EXPECT_FLOAT_EQ(e->DeuceSum, 1.0f);
}

TEST(ScoreSumOpponents, PairedGameWithoutResultStaysOutOfTheCuts) {
  Field f;
  f.group.iMaximal = 1;
  player* e = f.Add("E", 1);
  player* o = f.Add("O", 2);
  player* p = f.Add("P", 3);
  f.Game(1, 1, e, o, 3);
  f.Row(p, 1, 2, 1, 2.0f);  // P scored a bye-like win alone
  p->FindRival(1)->rival = 1;
  f.Row(e, 2, 1, 0, 0.0f);  // round 2 paired, no result yet
  f.Row(p, 2, 1, 0, 0.0f, 1);
  Compute(f, 2);
  EXPECT_FLOAT_EQ(e->SmallMark, 1.0f);
  EXPECT_FLOAT_EQ(e->average, 0.0f);  // 1 - 1: P's 2 points are not cut away
  EXPECT_FLOAT_EQ(e->MaxDsf, 1.0f);
}

TEST(ScoreSumOpponents, TeamBergerCutFirstBoardAndLevelDifference) {
  ThreeTeams f;
  Compute(f, 2, f.memberHead);
  // Berger: match sums 3 (2 + 1) x Y's 0 points + 1 (1 + 0) x Z's 2 points.
  EXPECT_FLOAT_EQ(f.X->Berger, 2.0f);
  EXPECT_FLOAT_EQ(f.X->stts, 2.0f);    // without the lowest match value, 0
  EXPECT_FLOAT_EQ(f.X->headjf, 3.0f);  // x1: 2 + 1
  EXPECT_FLOAT_EQ(f.X->Winrate, 0.75f);
  EXPECT_EQ(f.X->headVic, 1);
  EXPECT_EQ(f.X->headDeu, 1);
  EXPECT_EQ(f.X->AbSeriesSum, 2);          // 3 - 1 in round 1; Z's 2 is above X's 0
  EXPECT_FLOAT_EQ(f.X->zjf, 3.0f + 1.0f);  // members' points: x1 3, x2 1
  // Members' own opponents within the matches.
  EXPECT_FLOAT_EQ(f.x1->SmallMark, 0.0f + 1.0f);  // y1 0, z1 1
  EXPECT_FLOAT_EQ(f.x1->VictorySum, 0.0f);
  EXPECT_FLOAT_EQ(f.x1->DeuceSum, 1.0f);
  EXPECT_FLOAT_EQ(f.x2->FailSum, 2.0f);  // z2
  EXPECT_FLOAT_EQ(f.x2->SmallMark, 1.0f + 2.0f);
}

TEST(ScoreSumOpponents, TeamFirstBoardCountsOnlyTheRoundsSummed) {
  // The standings after round 1 taken again once round 2 is played: x1's
  // draw of round 2 counts for nothing.
  ThreeTeams f;
  Compute(f, 1, f.memberHead);
  EXPECT_FLOAT_EQ(f.X->headjf, 2.0f);  // x1's win
  EXPECT_FLOAT_EQ(f.X->Winrate, 1.0f);
  EXPECT_EQ(f.X->headVic, 1);
  EXPECT_EQ(f.X->headDeu, 0);
}

TEST(ScoreSumOpponents, TeamWithoutResultsKeepsItsCutAtZero) {
  Field f;
  f.group.BpType = 1;
  f.group.ToopType = 1;
  player* x = f.AddTeam("X", 1);
  player* y = f.AddTeam("Y", 2);
  player* x1 = f.AddMember(x, "x1", 1);
  player* y1 = f.AddMember(y, "y1", 2);
  f.Row(x, 1, 1, 0, 0.0f);
  f.Row(y, 1, 1, 0, 0.0f, 1);
  f.Row(x1, 1, 1, 0, 0.0f);
  f.Row(y1, 1, 1, 0, 0.0f, 1);
  Compute(f, 1, f.memberHead);
  EXPECT_FLOAT_EQ(x->stts, 0.0f);
  EXPECT_FLOAT_EQ(x->Berger, 0.0f);
}

TEST(ScoreSumOpponents, BoardsBeyondTheCountedOnesLeaveTheMemberAlone) {
  ThreeTeams f;
  f.group.iThs = 1;
  f.group.Match.Berger_type = 1;
  Compute(f, 2, f.memberHead);
  EXPECT_FLOAT_EQ(f.x2->SmallMark, 0.0f);
  EXPECT_FLOAT_EQ(f.x2->DeuceSum, 0.0f);
  EXPECT_FLOAT_EQ(f.x2->FailSum, 0.0f);
  EXPECT_EQ(f.x2->EffectiveBou, 0);
  EXPECT_FLOAT_EQ(f.x1->SmallMark, 1.0f);
  // Berger by results over the counted board: round 1 won (1 x Y's game
  // points 0 + 1), round 2 drawn (0.5 x Z's game points 1 + 2).
  EXPECT_FLOAT_EQ(f.X->Berger, 1.0f * 1.0f + 0.5f * 3.0f);
}

}  // namespace

// What the standings leave in the entrants and their records, in list order.
std::vector<float> Left(const Field& f) {
  std::vector<float> out;
  for (const player* p = f.head; p; p = p->next) {
    for (float v : {p->integral, p->SmallMark, p->average, p->average_1, p->average_2, p->MaxDsf, p->summation})
      out.push_back(v);
    out.push_back(static_cast<float>(p->compositor));
    for (const Rival* r = p->RivalHead; r; r = r->next) {
      out.push_back(r->OppScore);
      out.push_back(static_cast<float>(r->compositor));
      out.push_back(static_cast<float>(r->rival));
    }
  }
  return out;
}

TEST(ScoreSumOpponents, KeptRoundTablesLeaveWhatFreshOnesLeave) {
  // The standings after each round taken one after another by one object
  // keeping its tables, beside a fresh object for every round; between
  // them two players of round 3 change tables (and so opponents) and a
  // round is added to every chain.
  SmallSwiss fresh, kept;
  CScoreSum keeper(nullptr);
  keeper.KeepRoundTables();
  auto round = [&](int k) {
    for (Field* f : {static_cast<Field*>(&fresh), static_cast<Field*>(&kept)}) {
      f->SetCurrent(k);
      f->group.doneBout = static_cast<short>(k - 1);
    }
    CScoreSum(nullptr).BeginSum(fresh.head, static_cast<BYTE>(k), static_cast<BYTE>(k), &fresh.group, nullptr,
                                nullptr);
    keeper.BeginSum(kept.head, static_cast<BYTE>(k), static_cast<BYTE>(k), &kept.group, nullptr, nullptr);
    EXPECT_EQ(Left(kept), Left(fresh)) << "after round " << k;
  };
  round(1);
  round(2);
  for (SmallSwiss* f : {&fresh, &kept})
    for (player* p : {f->A, f->B}) {
      Rival* r = p->FindRival(3);
      r->Seat = r->Seat == 1 ? 2 : 1;
    }
  round(3);
  round(2);
  for (SmallSwiss* f : {&fresh, &kept}) {
    f->Game(4, 1, f->C, f->A, 1);
    f->Game(4, 2, f->B, f->D, 3);
  }
  round(4);
  round(3);
}
