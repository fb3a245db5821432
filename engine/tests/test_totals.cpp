// Per-entrant totals, total score and rating change.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fixture.h"

namespace {

constexpr float kTol = 0.000001f;

TEST(ScoreSumTotals, SmallSwissCountsEveryTotal) {
  SmallSwiss f;
  f.A->FindRival(1)->warning = 1;
  f.Run();
  const player& a = *f.A;
  EXPECT_FLOAT_EQ(a.integral, 5.0f);
  EXPECT_FLOAT_EQ(a.zjf, 5.0f);
  EXPECT_FLOAT_EQ(a.Cumulative, 10.0f);  // 2 + 3 + 5
  EXPECT_FLOAT_EQ(a.Fide, 5.0f);
  EXPECT_EQ(a.Bou, 3);
  EXPECT_EQ(a.vicSum, 2);
  EXPECT_EQ(a.DeuSum, 1);
  EXPECT_EQ(a.FaiSum, 0);
  EXPECT_EQ(a.vicCSum, 2);
  EXPECT_EQ(a.DeuCSum, 1);
  EXPECT_EQ(a.BackBou, 1);  // round 3 as second mover
  EXPECT_EQ(a.victory, 1);
  EXPECT_EQ(a.ConVic, 1);  // win, draw, win
  EXPECT_EQ(a.warning, 1);
  EXPECT_FLOAT_EQ(a.CycleSum, 5.0f);  // beat B (2) and D (1), drew C (4): 3 + 4 x 0.5
  // Total score: 5 + 7 / (0.5 x 5) - 3 = 4.8.
  EXPECT_NEAR(a.summation, 4.8f, kTol);
  EXPECT_NEAR(f.C->summation, 4.2f, kTol);  // 4 + 8 / 2.5 - 3
  EXPECT_NEAR(f.B->summation, 3.0f, kTol);  // 2 + 10 / 2.5 - 3
  EXPECT_NEAR(f.D->summation, 2.4f, kTol);  // 1 + 11 / 2.5 - 3
  EXPECT_EQ(f.A->compositor, 1);
  EXPECT_EQ(f.C->compositor, 2);
  EXPECT_EQ(f.B->compositor, 3);
  EXPECT_EQ(f.D->compositor, 4);
  EXPECT_EQ(f.D->CurRival->compositor, 4);
}

TEST(ScoreSumTotals, ByeScoresItsPointsButCountsADrawForFide) {
  Field f;
  f.group.victory = f.group.victory_h = 1.0f;
  f.group.deuce = f.group.deuce_h = 0.5f;
  player* a = f.Add("A", 1);
  f.Bye(1, 1, a, 1.0f);
  f.SetCurrent(1);
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 1, 1, &f.group, nullptr, nullptr);
  EXPECT_FLOAT_EQ(a->integral, 1.0f);
  EXPECT_EQ(a->Bou, 1);
  EXPECT_FLOAT_EQ(a->Fide, 0.5f);
  EXPECT_EQ(a->bUnplayedDraw, 1);
  EXPECT_EQ(a->vicSum, 1);
}

TEST(ScoreSumTotals, OpponentForfeitRuleKeepsAByeOutOfTheWinCounters) {
  Field f;
  f.group.bDecrement = -1;
  player* a = f.Add("A", 1);
  player* b = f.Add("B", 2);
  f.Bye(1, 1, a, 2.0f);
  f.Game(2, 1, a, b, 1);
  f.SetCurrent(2);
  f.group.doneBout = 1;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 2, 2, &f.group, nullptr, nullptr);
  EXPECT_EQ(a->Bou, 2);
  EXPECT_EQ(a->ConVic, 2);
  EXPECT_EQ(a->vicSum, 1);
  EXPECT_EQ(a->vicCSum, 1);
}

TEST(ScoreSumTotals, RoundsBeyondTheCountedOnesAreIgnored) {
  SmallSwiss f;
  f.SetCurrent(2);
  f.group.doneBout = 1;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 2, 2, &f.group, nullptr, nullptr);
  EXPECT_FLOAT_EQ(f.A->integral, 3.0f);
  EXPECT_EQ(f.A->Bou, 2);
  EXPECT_FLOAT_EQ(f.A->SmallMark, 2.0f + 2.0f);  // B and C as they stood after round 2
  EXPECT_FLOAT_EQ(f.B->integral, 2.0f);
}

TEST(ScoreSumTotals, UnplayedRoundsCountAsDrawsForFide) {
  Field f;
  player* a = f.Add("A", 1);
  player* b = f.Add("B", 2);
  f.Game(1, 1, a, b, 1);
  f.group.doneBout = 1;
  f.Row(a, 2, 0, 5, 0.0f);  // sat out round 2
  f.Row(b, 2, 0, 5, 0.0f);
  f.SetCurrent(2);
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 2, 2, &f.group, nullptr, nullptr);
  EXPECT_FLOAT_EQ(a->Fide, 2.0f + 1.0f);  // the win, then one round unplayed
  EXPECT_EQ(a->Bou, 1);
}

TEST(ScoreSumTotals, TeamRecordGamePointsByTeamKind) {
  for (short kind : {1, 2}) {
    Field f;
    f.group.BpType = 1;
    f.group.BsType = 1;
    f.group.ToopType = kind;
    player* x = f.AddTeam("X", 1);
    player* y = f.AddTeam("Y", 2);
    player* x1 = f.AddMember(x, "x1", 1);
    player* x2 = f.AddMember(x, "x2", 2);
    player* y1 = f.AddMember(y, "y1", 3);
    player* y2 = f.AddMember(y, "y2", 4);
    f.Row(x, 1, 1, 1, 2.0f)->jf = 7.0f;
    f.Row(y, 1, 1, 2, 0.0f, 1)->jf = 3.0f;
    f.Game(1, 1, x1, y1, 1);
    f.Game(1, 2, y2, x2, 3);
    f.SetCurrent(1);
    CScoreSum s(nullptr);
    s.BeginSum(f.head, 1, 1, &f.group, nullptr, f.memberHead);
    if (kind == 2) {
      EXPECT_FLOAT_EQ(x->zjf, 7.0f) << "kind 2 keeps the match's game points";
    } else {
      EXPECT_FLOAT_EQ(x->zjf, 3.0f) << "kind 1 sums its members' points (2 + 1)";
    }
    EXPECT_EQ(x->vicSum, 1);
    EXPECT_EQ(x->DeuSum, 1);
    EXPECT_FLOAT_EQ(s.MaxMemberIntegral, 2.0f);
  }
}

TEST(ScoreSumTotals, FoulDeductionByKind) {
  struct Case {
    BYTE type;
    float smallMark, cumulative, zjf;
  };
  // A: SmallMark 7, Cumulative 10, zjf 5; 2 fouls at 0.5 each.
  for (const Case& c :
       {Case{0, 6.0f, 10.0f, 5.0f}, Case{1, 7.0f, 9.0f, 4.0f}, Case{2, 7.0f, 10.0f, 4.0f}}) {
    SmallSwiss f;
    f.group.warning_kf = -1;
    f.group.warning_type = c.type;
    f.group.warning_dat = 0.5f;
    f.A->sumwarning = 2;
    f.Run();
    EXPECT_FLOAT_EQ(f.A->SmallMark, c.smallMark) << int(c.type);
    EXPECT_FLOAT_EQ(f.A->Cumulative, c.cumulative) << int(c.type);
    EXPECT_FLOAT_EQ(f.A->zjf, c.zjf) << int(c.type);
    // The opponents' game points do not depend on where A stands in the list.
    EXPECT_FLOAT_EQ(f.B->dszjf, 5.0f + 1.0f + 4.0f) << int(c.type);
  }
}

TEST(ScoreSumTotals, TotalScoreRoundingNegativeAndAllWins) {
  Field f;
  player* e = f.Add("E", 1);
  f.Row(e, 1, 1, 1, 2.0f);
  f.Row(e, 2, 1, 1, 2.0f);
  f.Row(e, 3, 1, 1, 2.0f);
  f.SetCurrent(3);
  CScoreSum s(nullptr);
  ScoreSumProbe probe(s);
  probe.Prepare(f.head, 3, 3, &f.group);

  // 6 + 4.5 / (0.5 x 4) - 3 = 5.25, doubled after rounding for three wins in three rounds.
  e->integral = 6.0f;
  e->SmallMark = 4.5f;
  e->vicSum = 3;
  probe.ZdScore(e, 4.0f, 0, 1);
  EXPECT_NEAR(e->summation, 10.5f, kTol);
  probe.ZdScore(e, 4.0f, 0, 0);
  EXPECT_NEAR(e->summation, 5.25f, kTol);

  // Rounded half up to two decimals: 1 + 1 / 1.5 - 0 ... with the current
  // round unplayed r = 2: 1 + 0.6666 - 2 = -0.3333 -> -0.32 (truncated toward zero).
  f.SetCurrent(3);
  e->CurRival->result = 0;
  e->integral = 1.0f;
  e->SmallMark = 1.0f;
  e->vicSum = 0;
  probe.ZdScore(e, 3.0f, 0, 0);
  EXPECT_NEAR(e->summation, -0.32f, kTol);

  // bNegative: 0.6 + 0 - 1 = -0.4 becomes 0.
  f.group.Match.bNegative = -1;
  e->CurRival->result = 1;
  e->integral = 0.6f;
  e->SmallMark = 0.0f;
  s.CurBout = 1;
  probe.ZdScore(e, 2.0f, 0, 0);
  EXPECT_FLOAT_EQ(e->summation, 0.0f);

  // Formula 1 uses the progressive score: 2 + 3 / 1.5 - 1 = 3.
  f.group.Match.bNegative = 0;
  e->integral = 2.0f;
  e->Cumulative = 3.0f;
  probe.ZdScore(e, 3.0f, 1, 0);
  EXPECT_NEAR(e->summation, 3.0f, kTol);
}

// The standings at a round paired but not counted yet (no result in it) are
// those after the rounds counted, for every entrant: also for one who sits
// the new round out (a withdrawn one), whose record of it is not unplayed.
TEST(ScoreSumTotals, ARoundNotCountedYetTakesNoRoundOffAnyonesTotalScore) {
  SmallSwiss f;
  f.Run();
  std::vector<float> counted;
  for (player* p = f.head; p; p = p->next) counted.push_back(p->summation);
  Field::Row(f.A, 4, 1, RESULT_NONE, 0.0f);
  Field::Row(f.B, 4, 1, RESULT_NONE, 0.0f, 1);
  Field::Row(f.C, 4, 2, RESULT_NONE, 0.0f);
  Field::Row(f.D, 4, 0, RESULT_OUT, 0.0f);
  f.SetCurrent(4);
  f.group.doneBout = 3;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 4, 3, &f.group, nullptr, nullptr);
  size_t i = 0;
  for (player* p = f.head; p; p = p->next, ++i) EXPECT_NEAR(p->summation, counted[i], kTol) << p->name;
}

TEST(ScoreSumTotals, TotalScoreWithNobodyOnPointsIsZeroNotNaN) {
  Field f;
  player* a = f.Add("A", 1);
  player* b = f.Add("B", 2);
  f.Row(a, 1, 1, 0, 0.0f);
  f.Row(b, 1, 1, 0, 0.0f, 1);
  f.SetCurrent(1);
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 1, 1, &f.group, nullptr, nullptr);
  EXPECT_FLOAT_EQ(s.MaxIntegral, 0.0f);
  EXPECT_FALSE(std::isnan(a->summation));
  EXPECT_FLOAT_EQ(a->summation, 0.0f);
  EXPECT_FLOAT_EQ(b->summation, 0.0f);
  EXPECT_EQ(a->compositor, 1);
  EXPECT_EQ(b->compositor, 1);
}

TEST(ScoreSumTotals, RatingChangeFromOpponentsAverage) {
  Field f;
  f.group.Match.eventType = 0;
  player* e = f.Add("E", 1, 2000.0f);
  player* o1 = f.Add("O1", 2, 2100.0f);
  player* o2 = f.Add("O2", 3, 2155.0f);
  f.Game(1, 1, e, o1, 1);
  f.Game(2, 1, o2, e, 3);
  f.SetCurrent(2);
  f.group.doneBout = 1;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 2, 2, &f.group, nullptr, nullptr);
  EXPECT_EQ(e->EffectiveBou, 2);
  EXPECT_FLOAT_EQ(e->IRatingSum, 4255.0f);
  EXPECT_FLOAT_EQ(e->Ra, 2127.5f);
  EXPECT_FLOAT_EQ(e->Dp, 127.5f);
  // 1 / (10^(127.5/400) + 1) = 0.3243 -> 0.32 (hundredths, half up then truncated)
  EXPECT_NEAR(e->DpH, 0.32f, kTol);
  EXPECT_NEAR(e->DpL, 0.32f, kTol);
  EXPECT_FLOAT_EQ(e->W, 1.5f);  // a win and a draw
  EXPECT_NEAR(e->We, 0.64f, kTol);
  EXPECT_NEAR(e->WeC, 0.86f, 0.00001f);
  EXPECT_NEAR(e->DR, 0.86f * 25.0f, 0.0001f);
}

TEST(ScoreSumTotals, TableRatingTakesPointsFromTheDifferenceTable) {
  structDp rows[2];
  rows[0].DP = 50;
  rows[0].W = 0.6f;
  rows[0].N = -0.4f;
  rows[1].DP = 200;
  rows[1].W = 0.75f;
  rows[1].N = -0.25f;
  rows[0].next = &rows[1];
  Field f;  // event type 1: table rating
  player* e = f.Add("E", 1, 2000.0f);
  player* lower = f.Add("L", 2, 1900.0f);
  f.Game(1, 1, e, lower, 1);
  f.SetCurrent(1);
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 1, 1, &f.group, rows, nullptr);
  EXPECT_FLOAT_EQ(e->W, 0.75f);       // difference 100: the first row reaching it is 200
  EXPECT_FLOAT_EQ(e->DR, 0.75f);      // table rating: the points themselves
  EXPECT_FLOAT_EQ(lower->W, -0.75f);  // lost to a higher-rated opponent: minus the row's W
  ScoreSumProbe probe(s);
  EXPECT_EQ(probe.Dp(300), &rows[1]);  // beyond the table: the last row
  EXPECT_EQ(probe.Dp(10), &rows[0]);
}

// The row of a rating difference is the first in the table's order whose
// bound reaches it, and the last row past every bound, however the table's
// rows are ordered: the same row for every difference as a walk down the
// table finds.
TEST(ScoreSumTotals, EveryRatingDifferenceFindsTheRowTheTableWalkFinds) {
  const std::vector<std::vector<int>> tables = {
      {0, 3, 10, 25, 50, 100, 150, 200, 250, 300, 350, 400},  // in order
      {100, 50, 200, 200, 0, 75},                             // out of order, a bound twice
      {120},                                                  // one row
      {-5, 40, 20},                                           // a bound below every difference
      {1 << 20, 30},                                          // a bound beyond any rating difference
  };
  for (const std::vector<int>& bounds : tables) {
    SCOPED_TRACE(::testing::PrintToString(bounds));
    std::vector<structDp> rows(bounds.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      rows[i].DP = bounds[i];
      rows[i].next = i + 1 < rows.size() ? &rows[i + 1] : nullptr;
    }
    auto walk = [&](int difference) -> const structDp* {
      const structDp* last = nullptr;
      for (const structDp& d : rows) {
        if (d.DP >= difference) return &d;
        last = &d;
      }
      return last;
    };
    fGroup group;
    CScoreSum s(nullptr);
    s.BeginSum(nullptr, 1, 1, &group, rows.data(), nullptr);
    ScoreSumProbe probe(s);
    for (int difference = 0; difference <= 500; ++difference)
      ASSERT_EQ(probe.Dp(difference), walk(difference)) << difference;
    EXPECT_EQ(probe.Dp(5000), walk(5000));
  }
}

TEST(ScoreSumTotals, SeveralGamesPerRoundCountEachGame) {
  Field f;
  f.group.Match.Multibureau = 1;
  player* a = f.Add("A", 1);
  Rival* r = f.Row(a, 1, 1, 1, 2.0f);
  auto* g1 = new RivalScore;
  g1->jcSum = 1;
  g1->result = 1;
  g1->score = 1.0f;
  auto* g2 = new RivalScore;
  g2->jcSum = 2;
  g2->result = 3;
  g2->order = 1;
  g2->score = 0.5f;
  r->Games.AddTail(g1);
  r->Games.AddTail(g2);
  f.SetCurrent(1);
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 1, 1, &f.group, nullptr, nullptr);
  EXPECT_EQ(a->vicSum, 1);
  EXPECT_EQ(a->DeuSum, 1);
  EXPECT_EQ(a->Bou, 2);
  EXPECT_EQ(a->vicCSum, 1);  // the round as a whole was won
  EXPECT_EQ(a->DeuCSum, 0);
  EXPECT_EQ(a->BackBou, 1);
  EXPECT_FLOAT_EQ(a->Fide, 1.5f);
  EXPECT_FLOAT_EQ(a->integral, 2.0f);
}

// A team that forfeits a match has lost it: its match losses count the
// forfeit (an individual's forfeit is no game lost), and its share of
// matches won counts it once.
TEST(ScoreSumTotals, AForfeitedMatchIsALostMatch) {
  Field f;
  f.group.ToopType = 1;
  player* a = f.AddTeam("甲", 1);
  player* b = f.AddTeam("乙", 2);
  player* c = f.Add("丙", 3);
  Field::Row(a, 1, 1, 1, 2.0f);
  Field::Row(b, 1, 1, 2, 0.0f);
  Field::Row(a, 2, 1, 6, 0.0f);
  Field::Row(b, 2, 1, 1, 2.0f, 0, 2);
  Field::Row(c, 1, 2, 6, 0.0f);
  f.SetCurrent(2);
  f.group.doneBout = 1;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 2, 2, &f.group, nullptr, nullptr);
  EXPECT_EQ(a->vicCSum, 1);
  EXPECT_EQ(a->FaiCSum, 1);
  EXPECT_EQ(b->FaiCSum, 1);
  EXPECT_EQ(b->vicCSum, 1);
  EXPECT_EQ(c->FaiCSum, 0);
  EXPECT_EQ(c->FaiSum, 0);
}

TEST(ScoreSumTotals, DoubleRoundRobinCombinedIntoMatches) {
  Field f;
  f.group.BpType = 2;
  f.group.jusum = 1;
  player* a = f.Add("A", 1);
  player* b = f.Add("B", 2);
  player* c = f.Add("C", 3);
  // A and B split their two games; A beat C twice; C and B not yet met.
  f.Game(1, 1, a, b, 1);
  f.Game(2, 1, b, a, 1);
  f.Game(3, 1, a, c, 1);
  f.Game(4, 1, c, a, 2);
  f.SetCurrent(4);
  f.group.doneBout = 3;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 4, 4, &f.group, nullptr, nullptr);
  EXPECT_FLOAT_EQ(a->integral, 1.0f + 2.0f);  // a drawn match and a won match
  EXPECT_EQ(a->DeuCSum, 1);
  EXPECT_EQ(a->vicCSum, 1);
  EXPECT_EQ(a->vicSum, 3);
  EXPECT_EQ(a->FaiSum, 1);
  EXPECT_FLOAT_EQ(c->integral, 0.0f);  // C never met B: no match points for that pair
  EXPECT_EQ(c->FaiCSum, 1);
  EXPECT_EQ(c->DeuCSum, 0);
  EXPECT_FLOAT_EQ(b->integral, 1.0f);
  EXPECT_FLOAT_EQ(a->DeuceSum, 1.0f);    // B's match points
  EXPECT_FLOAT_EQ(a->VictorySum, 0.0f);  // C's match points
  EXPECT_FLOAT_EQ(a->SmallMark, 1.0f);
}

}  // namespace
