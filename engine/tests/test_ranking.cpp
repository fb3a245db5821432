// Ranking: primary criterion, tie-break codes, categories, head-to-head,
// repeated criteria and the members' ranking.
#include <gtest/gtest.h>

#include "fixture.h"

namespace {

constexpr float kTol = 0.000001f;

// Entrants whose values the test sets by hand; ranked by points (bGmcType 1).
struct Hand : Field {
  CScoreSum s{nullptr};
  ScoreSumProbe probe{s};
  Hand() { group.bGmcType = 1; }
  player* P(const std::string& name, int number, float points, int sex = 1) {
    player* p = Add(name, number, 0.0f, sex);
    p->integral = points;
    return p;
  }
  void Rank(int cur, int sum, const std::string& codes = "") {
    group.sPtfFormat = codes;
    probe.Prepare(head, cur, sum, &group, memberHead);
    probe.Rank();
  }
};

TEST(ScoreSumRanking, EqualEntrantsShareTheRankAndTheNextSkips) {
  for (int start : {1, 5}) {
    Hand f;
    f.group.RankStart = start;
    player* a = f.P("A", 1, 4.0f);
    player* b = f.P("B", 2, 2.0f);
    player* c = f.P("C", 3, 4.0f);
    f.Row(b, 1, 1, 2, 0.0f);
    f.SetCurrent(1);
    f.Rank(1, 1);
    EXPECT_EQ(a->compositor, start);
    EXPECT_EQ(c->compositor, start);
    EXPECT_EQ(b->compositor, start + 2);
    EXPECT_EQ(b->CurRival->compositor, start + 2);
  }
}

TEST(ScoreSumRanking, LeftOutAndPlacedFirst) {
  Hand f;
  player* a = f.P("A", 1, 6.0f, 1);
  player* b = f.P("B", 2, 5.0f, 0);
  player* c = f.P("C", 3, 9.0f, 1);
  player* d = f.P("D", 4, 1.0f, 0);
  c->bCompos = 1;
  d->CompH = true;
  f.Row(c, 1, 1, 1, 2.0f);
  f.SetCurrent(1);
  f.Rank(1, 1);
  EXPECT_EQ(c->compositor, CScoreSum::kLeftOut);
  EXPECT_EQ(c->CurRival->compositor, 32767);
  EXPECT_EQ(d->compositor, 1);
  EXPECT_EQ(a->compositor, 2);
  EXPECT_EQ(b->compositor, 3);
  EXPECT_EQ(f.s.ManSum, 1);
  EXPECT_EQ(f.s.WomanSum, 2);
}

TEST(ScoreSumRanking, CategoriesAreNumberedSeparately) {
  Hand f;
  f.group.bSex = -1;
  f.group.RankStart = 3;
  player* m1 = f.P("M1", 1, 6.0f, 1);
  player* w1 = f.P("W1", 2, 5.0f, 0);
  player* m2 = f.P("M2", 3, 4.0f, 1);
  player* w2 = f.P("W2", 4, 7.0f, 0);
  f.Rank(1, 1);
  EXPECT_EQ(m1->compositor, 3);
  EXPECT_EQ(m2->compositor, 4);
  EXPECT_EQ(w2->compositor, 3);
  EXPECT_EQ(w1->compositor, 4);

  f.group.ifbjb = 1;  // by team
  m1->troop = w1->troop = "Red";
  m2->troop = w2->troop = "Blue";
  f.Rank(1, 1);
  EXPECT_EQ(m1->compositor, 3);
  EXPECT_EQ(w1->compositor, 4);
  EXPECT_EQ(w2->compositor, 3);
  EXPECT_EQ(m2->compositor, 4);
}

// P beat Q in round 1 (P moved first); R played T. Values set by hand.
struct HeadToHead : Hand {
  player *p, *q, *r, *t;
  HeadToHead() {
    p = P("P", 1, 4.0f);
    q = P("Q", 2, 4.0f);
    r = P("R", 3, 4.0f);
    t = P("T", 4, 0.0f);
    Game(1, 1, p, q, 1);
    Game(1, 2, r, t, 1);
    SetCurrent(1);
    for (player* x : {p, q, r, t}) x->SmallMark = 10.0f;
    p->Cumulative = 5.0f;
    q->Cumulative = 7.0f;
    r->Cumulative = 6.0f;
  }
};

TEST(ScoreSumRanking, HeadToHeadOnlyWhenEveryTiedEntrantMet) {
  HeadToHead f;
  f.Rank(1, 1, "1;7;4;");
  // R never met P or Q: the whole bucket goes on by progressive score.
  EXPECT_EQ(f.q->compositor, 1);
  EXPECT_EQ(f.r->compositor, 2);
  EXPECT_EQ(f.p->compositor, 3);
  EXPECT_EQ(f.t->compositor, 4);

  f.r->integral = 3.0f;  // now only P and Q are tied, and they met
  f.Rank(1, 1, "1;7;4;");
  EXPECT_EQ(f.p->compositor, 1);
  EXPECT_EQ(f.q->compositor, 2);
  EXPECT_EQ(f.r->compositor, 3);
  EXPECT_FLOAT_EQ(f.p->Zvic, 2.0f);
  EXPECT_FLOAT_EQ(f.q->Zvic, -1.0f);

  f.Rank(1, 1, "22;");  // second-move count in their games: Q moved second
  EXPECT_EQ(f.q->compositor, 1);
  EXPECT_EQ(f.p->compositor, 2);
  EXPECT_EQ(f.q->Dqhs, 1);
}

TEST(ScoreSumRanking, PairDecisionFromTheirOwnGame) {
  HeadToHead f;
  f.probe.Prepare(f.head, 1, 1, &f.group);
  EXPECT_EQ(f.probe.Pair(f.q, f.p, 7, 4), 2);  // the second, P, beat Q
  EXPECT_EQ(f.p->compositor, 4);
  EXPECT_EQ(f.q->compositor, 5);
  EXPECT_EQ(f.probe.Pair(f.p, f.r, 7, 1), 0);  // never met
  EXPECT_EQ(f.probe.Pair(f.p, f.q, 4, 1), 0);  // not a head-to-head criterion
}

// The standings after round 1 taken again once round 2 is played (a
// correction of round 1): P and R meet only in round 2, which counts for
// nothing after round 1, so neither the bucket's points, nor the pair's own
// game, nor their second moves decide between them.
TEST(ScoreSumRanking, HeadToHeadCountsOnlyTheRoundsSummed) {
  struct Case {
    const char* codes;
    int code;  // the criterion of the pair decision
  };
  for (const Case& c : {Case{"1;7;4;", 7}, Case{"1;22;4;", 22}}) {
    SCOPED_TRACE(c.codes);
    HeadToHead f;
    f.Game(2, 1, f.r, f.p, 1);  // R beats P, R moving first
    f.Game(2, 2, f.q, f.t, 1);
    f.r->Cumulative = 5.0f;
    f.p->integral = f.r->integral = 4.0f;  // after round 1
    f.q->integral = 2.0f;
    f.SetCurrent(1);
    f.Rank(1, 1, c.codes);
    // Nor does the progressive score (5 each): they share the place.
    EXPECT_EQ(f.p->compositor, 1);
    EXPECT_EQ(f.r->compositor, 1);
    EXPECT_FLOAT_EQ(f.r->Zvic, 0.0f);
    f.probe.Prepare(f.head, 1, 1, &f.group);
    EXPECT_EQ(f.probe.Pair(f.r, f.p, c.code, 1), 0);
    // Summed over both rounds, their game decides.
    f.probe.Prepare(f.head, 2, 2, &f.group);
    EXPECT_EQ(f.probe.Pair(f.r, f.p, c.code, 1), 1);
  }
}

TEST(ScoreSumRanking, CodeListParsing) {
  Hand f;
  player* a = f.P("A", 1, 4.0f);
  player* b = f.P("B", 2, 4.0f);
  f.Rank(1, 1, "16");  // a last code without its ";" counts: start number, ascending
  EXPECT_EQ(a->compositor, 1);
  EXPECT_EQ(b->compositor, 2);
  f.group.bNumberPm = 1;  // higher numbers first
  f.Rank(1, 1, "99;16;");
  EXPECT_EQ(b->compositor, 1);
  EXPECT_EQ(a->compositor, 2);
  f.group.bPtf = 0;  // tie-breaks switched off
  f.Rank(1, 1, "16;");
  EXPECT_EQ(a->compositor, 1);
  EXPECT_EQ(b->compositor, 1);
}

TEST(ScoreSumRanking, ProgressiveLowestRemovalRunsOutOfValues) {
  Hand f;
  player* e2 = f.P("E2", 2, 4.0f);
  player* e3 = f.P("E3", 3, 4.0f);
  player* e1 = f.P("E1", 1, 4.0f);
  f.Row(e1, 1, 1, 1, 2.0f)->OppScore = 2.0f;
  f.Row(e2, 1, 2, 1, 2.0f)->OppScore = 2.0f;
  f.Row(e2, 2, 2, 1, 2.0f)->OppScore = 3.0f;
  f.Row(e3, 1, 3, 1, 2.0f)->OppScore = 2.0f;
  f.Row(e3, 2, 3, 1, 2.0f)->OppScore = 3.0f;
  for (player* x : {e1, e2, e3}) x->MinDsf = 5.0f;
  f.Rank(2, 2, "19;16;");
  // First removal: all at 3. Second: E2 and E3 at 0, E1 has none left
  // (-20000, last examined: the criterion ends and the start number decides).
  EXPECT_EQ(e2->compositor, 1);
  EXPECT_EQ(e3->compositor, 2);
  EXPECT_EQ(e1->compositor, 3);
  EXPECT_FLOAT_EQ(e1->MinDsf, 0.0f);
  EXPECT_EQ(e2->MinDsfBou, 2);

  // The keys one application at a time.
  for (player* x : {e1, e2, e3}) {
    x->MinDsf = 5.0f;
    x->MinDsfBou = 0;
    for (Rival* r = x->RivalHead; r; r = r->next) r->OppScore = r->Bout == 1 ? 2.0f : 3.0f;
  }
  bool exhausted = false;
  EXPECT_FLOAT_EQ(f.probe.Key(e1, 19, {e1}, &exhausted), 3.0f);
  EXPECT_FALSE(exhausted);
  EXPECT_FLOAT_EQ(f.probe.Key(e1, 19, {e1}, &exhausted), -20000.0f);
  EXPECT_TRUE(exhausted);
}

TEST(ScoreSumRanking, RoundByRoundDecrement) {
  struct Case {
    BYTE method, way;
    bool firstAhead;
    float firstValue;
  };
  // E1 scored 2 then 1, E2 1 then 2; both on 3 points.
  for (const Case& c : {Case{0, 0, false, 1.0f}, Case{0, 1, true, 1.0f}, Case{1, 0, true, 2.0f}}) {
    Hand f;
    f.group.bDecrType = 1;  // take off the round's own score
    f.group.bDecrMethod = c.method;
    f.group.bDecreWay = c.way;
    player* e1 = f.P("E1", 1, 3.0f);
    player* e2 = f.P("E2", 2, 3.0f);
    f.Row(e1, 1, 1, 1, 2.0f);
    f.Row(e1, 2, 2, 3, 1.0f);
    f.Row(e2, 1, 3, 3, 1.0f);
    f.Row(e2, 2, 4, 1, 2.0f);
    f.Rank(2, 2, "21;");
    EXPECT_EQ(e1->compositor, c.firstAhead ? 1 : 2) << int(c.method) << int(c.way);
    EXPECT_EQ(e2->compositor, c.firstAhead ? 2 : 1) << int(c.method) << int(c.way);
    EXPECT_FLOAT_EQ(e1->sumIntegral, c.firstValue);
    EXPECT_EQ(e1->DecreasingBou, 1);
  }
}

TEST(ScoreSumRanking, StrongOpponentByThePreviousRound) {
  Hand f;
  player* e2 = f.P("E2", 2, 4.0f);
  player* e1 = f.P("E1", 1, 4.0f);
  player* o3 = f.P("O3", 3, 0.0f);
  player* o5 = f.P("O5", 5, 0.0f);
  f.Game(1, 1, e1, o3, 1);
  f.Game(1, 2, e2, o5, 1);
  f.Row(o3, 2, 7, 1, 2.0f)->compositor = 3;  // 3rd after round 2
  f.Row(o5, 2, 8, 1, 2.0f)->compositor = 5;
  f.Rank(3, 3, "26;");
  EXPECT_EQ(e1->compositor, 1);
  EXPECT_EQ(e2->compositor, 2);
  EXPECT_EQ(e1->qiandsStr, "3-3");
  EXPECT_EQ(e2->qiandsStr, "5-5");
}

TEST(ScoreSumRanking, StrongOpponentOneBeatenOpponentAtATime) {
  Hand f;
  f.group.Match.qiandsType = 2;
  player* e3 = f.P("E3", 6, 4.0f);  // beat nobody
  player* e1 = f.P("E1", 1, 4.0f);
  player* e2 = f.P("E2", 2, 4.0f);
  player* a = f.P("A", 3, 3.0f);
  player* b = f.P("B", 4, 2.0f);
  player* c = f.P("C", 5, 1.0f);
  f.Game(1, 1, e1, a, 1);
  f.Game(1, 2, e2, c, 1);
  f.Game(2, 1, e1, b, 1);
  f.Game(2, 2, e2, a, 1);
  f.Game(1, 3, e3, b, 3);
  f.Rank(2, 2, "26;");
  // After the first list E1, E2 and E3 share 1st; A is 4th, B 5th, C 6th.
  // E1 beat A and B, E2 beat A and C.
  EXPECT_EQ(e1->compositor, 1);
  EXPECT_EQ(e2->compositor, 2);
  EXPECT_EQ(e3->compositor, 3);  // no beaten opponent ranks behind, not ahead
  EXPECT_EQ(a->compositor, 4);
  EXPECT_EQ(e1->qiandsStr, "3-4,4-5");
  EXPECT_EQ(e2->qiandsStr, "3-4,5-6");
  EXPECT_EQ(e1->qiandsMc, 1);
}

// The small four-player event of the totals tests, computed end to end; each
// tie-break key checked against its value worked out by hand.
struct Computed : SmallSwiss {
  CScoreSum s{nullptr};
  ScoreSumProbe probe{s};
  Computed() {
    group.iMaximal = group.iMinimum = 1;
    A->FindRival(1)->warning = 1;
    A->sumwarning = 2;
    A->Auxiliary = 1.5f;
    s.BeginSum(head, 3, 3, &group, nullptr, nullptr);
  }
};

TEST(ScoreSumRanking, TieBreakKeysOfEveryIndividualCode) {
  Computed f;
  struct Case {
    int code;
    player* who;
    float key;
  };
  const Case cases[] = {
      {0, f.A, 5.0f},      // points
      {1, f.A, 7.0f},      // opponents' score: B 2 + C 4 + D 1
      {2, f.A, 2.0f},      // 7 without the highest kept (4) and lowest kept (1)
      {3, f.A, 1.0f},      // won as second mover in round 3
      {4, f.A, 10.0f},     // 2 + 3 + 5
      {5, f.A, 5400.0f},   // 1900 + 1800 + 1700
      {6, f.A, 2.0f},      // fouls entered
      {8, f.A, 1.0f},      // games as second mover
      {9, f.A, 2.0f},      // won games
      {10, f.A, 2.0f},     // won rounds
      {11, f.A, 5.0f},     // game points
      {12, f.A, 1.5f},     // auxiliary score
      {13, f.A, 3.0f},     // games played
      {14, f.A, 5.0f},     // 3 + 4 x 0.5
      {16, f.A, 1.0f},     // start number
      {17, f.A, 1800.0f},  // average opponent rating
      {18, f.A, 3.0f},     // beaten: B 2 + D 1
      {19, f.A, 6.0f},     // 7 without the lowest, D's 1
      {20, f.A, 4.0f},     // highest opponent score
      {23, f.A, 1.0f},     // longest win run
      {24, f.A, 5.0f},     // game points
      {27, f.B, 9.0f},     // B lost to A (5) and C (4)
      {28, f.A, 1.0f},     // beaten B's beaten-opponents' score 1 + D's 0
      {29, f.D, 9.0f},     // D lost to B (lost-to score 9) and A (0)
      {31, f.A, 8.0f},     // 10 - (2 + 0)
      {32, f.A, 1.0f},     // fouls of the rounds
      {33, f.A, 4.2f},     // C's total score
      {34, f.A, 2.5f / 3.0f}, {36, f.A, 7.0f},  // opponents' game points
      {38, f.A, 7.0f},        {40, f.A, 2.0f},  // 7 - (4 + 1)
      {41, f.A, 0.0f},                          // 7 - (4 + 2 + 1 + 4), not below 0
      {42, f.A, 0.0f},                          // unknown
  };
  for (const Case& c : cases)
    EXPECT_NEAR(f.probe.Key(c.who, c.code, {c.who}), c.key, 0.00001f) << "code " << c.code;

  f.B->Bou = 0;
  EXPECT_FLOAT_EQ(f.probe.Key(f.B, 13, {f.B}), 32766.0f);
  // The primary total score, doubled for all wins only with the option at 2.
  EXPECT_NEAR(f.probe.Key(f.A, CScoreSum::kKeyTotal, {f.A}), 4.8f, kTol);
  f.A->vicSum = 3;
  f.group.bVictory = 2;
  EXPECT_NEAR(f.probe.Key(f.A, CScoreSum::kKeyTotal, {f.A}), 9.6f, 0.00001f);
  // Head-to-head among A, B and D (all met each other).
  EXPECT_FLOAT_EQ(f.probe.Key(f.A, 7, {f.A, f.B, f.D}), 2.0f + 2.0f);
  EXPECT_FLOAT_EQ(f.probe.Key(f.B, 7, {f.A, f.B, f.D}), 2.0f);  // B won at D as second mover
  EXPECT_FLOAT_EQ(f.probe.Key(f.A, 22, {f.A, f.B, f.D}), 1.0f);
}

// The teams of the opponent tests, with a member of Y who never played.
struct Teams : ThreeTeams {
  player* w;
  Teams() {
    group.bGmcType1 = 1;
    w = AddMember(Y, "w", 7);
    SetCurrent(2);
    group.doneBout = 1;
  }
};

TEST(ScoreSumRanking, TieBreakKeysOfTheTeamCodes) {
  Teams f;
  CScoreSum s(nullptr);
  s.BeginSum(f.head, 2, 2, &f.group, nullptr, f.memberHead);
  ScoreSumProbe probe(s);
  struct Case {
    int code;
    float key;
  };
  const Case cases[] = {
      {11, 4.0f},   // members' points 3 + 1
      {15, 3.0f},   // first board: 2 + 1
      {30, 0.75f},  // first board won one, drew one
      {34, 0.5f},   // one match won of two
      {35, 2.0f},   // Berger
      {37, 2.0f},   // Berger without its lowest match value
      {39, 2.0f},   // level difference
  };
  for (const Case& c : cases)
    EXPECT_NEAR(probe.Key(f.X, c.code, {f.X}), c.key, kTol) << "code " << c.code;
  bool exhausted = false;
  EXPECT_FLOAT_EQ(probe.Key(f.X, 25, {f.X}, &exhausted), 3.0f);  // board 1: x1's points
  EXPECT_FLOAT_EQ(probe.Key(f.X, 25, {f.X}, &exhausted), 1.0f);  // board 2
  EXPECT_FALSE(exhausted);
  EXPECT_FLOAT_EQ(probe.Key(f.X, 25, {f.X}, &exhausted), -20000.0f);
  EXPECT_TRUE(exhausted);
}

TEST(ScoreSumRanking, MembersRankedOnTheirOwn) {
  {
    Teams f;
    f.group.RankStart1 = 1;
    CScoreSum s(nullptr);
    s.BeginSum(f.head, 2, 2, &f.group, nullptr, f.memberHead);
    // Members by points: x1 3, z2 2, x2/y2/z1 1, y1 0; w never played.
    EXPECT_EQ(f.x1->compositor, 1);
    EXPECT_EQ(f.z2->compositor, 2);
    EXPECT_EQ(f.x2->compositor, 3);
    EXPECT_EQ(f.y2->compositor, 3);
    EXPECT_EQ(f.z1->compositor, 3);
    EXPECT_EQ(f.y1->compositor, 6);
    EXPECT_EQ(f.w->compositor, CScoreSum::kLeftOut);
  }
  {
    Teams f;
    f.group.Match.TPT = 1;  // only first-board players of the current round
    CScoreSum s(nullptr);
    s.BeginSum(f.head, 2, 2, &f.group, nullptr, f.memberHead);
    EXPECT_EQ(f.x1->compositor, 1);
    EXPECT_EQ(f.z1->compositor, 2);
    EXPECT_EQ(f.z2->compositor, CScoreSum::kLeftOut);
    EXPECT_EQ(f.y1->compositor, CScoreSum::kLeftOut);
  }
}

}  // namespace
