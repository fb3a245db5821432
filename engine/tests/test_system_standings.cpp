// Standings of knockout, team-match and card-game groups, ranking by wins
// over a span of rounds, grade titles, and the item scoring of card-game
// team events.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "datastore/DateBise.h"
#include "engine/ScoreSumPkpf.h"
#include "fixture.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/parallel.h"
#include "test_support.h"

namespace {

constexpr float kTol = 0.000001f;

TEST(KnockoutStandings, TotalsAreCurrentAndRanksUntouched) {
  SmallSwiss f;
  f.group.BpType = 3;
  f.group.Bout = 3;
  const std::vector<int> before{7, 5, 9, 2};
  std::vector<player*> all{f.A, f.B, f.C, f.D};
  for (std::size_t i = 0; i < all.size(); ++i) all[i]->compositor = before[i];
  CScoreSum s(nullptr);
  s.BeginEliminate(f.head, &f.group, nullptr);
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->compositor, before[i]) << i;
  EXPECT_EQ(s.CurBout, 3);
  EXPECT_EQ(s.SumBout, 3);
  EXPECT_FLOAT_EQ(f.A->integral, 5.0f);
  EXPECT_EQ(f.A->vicSum, 2);
  EXPECT_FLOAT_EQ(f.A->SmallMark, 7.0f);  // B 2 + C 4 + D 1
  EXPECT_NEAR(f.A->summation, 4.8f, kTol);  // as after the same rounds in a points group
  EXPECT_FLOAT_EQ(s.MaxIntegral, 5.0f);
  EXPECT_FLOAT_EQ(s.MinIntegral, 1.0f);
}

TEST(KnockoutStandings, RanksByWinsOverASpanOfRounds) {
  // A wins rounds 2 and 3, B rounds 1 and 3 (its round-2 win has no table),
  // C round 2; D sat out; E plays only after the span.
  Field f;
  player* a = f.Add("A", 1);
  player* b = f.Add("B", 2);
  player* c = f.Add("C", 3);
  player* d = f.Add("D", 4);
  player* e = f.Add("E", 5);
  Field::Row(a, 1, 1, 2, 0.0f);
  Field::Row(a, 2, 1, 1, 1.0f);
  Field::Row(a, 3, 1, 1, 1.0f);
  Field::Row(b, 1, 2, 1, 1.0f);
  Field::Row(b, 2, 0, 1, 1.0f);
  Field::Row(b, 3, 2, 1, 1.0f);
  Field::Row(c, 2, 3, 1, 1.0f);
  Field::Row(c, 3, 3, 2, 0.0f);
  Field::Row(d, 1, 0, 5, 0.0f);
  Field::Row(e, 4, 1, 1, 1.0f);
  struct Case {
    int first, count, firstRank;
    std::vector<int> ranks;  // a, b, c, d, e
    std::vector<int> wins;   // vicSum of a, b, c
  };
  const Case cases[] = {
      {1, 3, 1, {1, 1, 3, -1, -1}, {2, 2, 1}},
      {2, 2, 5, {5, 6, 6, -1, -1}, {-9, -9, -9}},  // vicSum is left alone after round 1
  };
  for (const Case& k : cases) {
    for (player* p = f.head; p; p = p->next) p->compositor = -1;
    for (player* p : {a, b, c}) p->vicSum = -9;
    CScoreSum s(nullptr);
    s.BeginEliminate(f.head, k.first, k.count, k.firstRank);
    const std::vector<int> ranks{a->compositor, b->compositor, c->compositor, d->compositor,
                                 e->compositor};
    EXPECT_EQ(ranks, k.ranks) << k.first;
    EXPECT_EQ((std::vector<int>{a->vicSum, b->vicSum, c->vicSum}), k.wins) << k.first;
  }
}

// Teams T and U of three boards meet twice (points 1 / 0.5 / 0):
//   t1 beats u1 twice; t2 beats u2, then draws; t3 draws u3, then loses.
// Members' game points: t1 2, t2 1.5, t3 0.5; u1 0, u2 0.5, u3 1.5.
struct TeamMatch : Field {
  player *T, *U, *t[3], *u[3];
  TeamMatch() {
    group.BpType = 5;
    group.ToopType = 1;
    group.Bout = 2;
    group.doneBout = 1;
    group.victory = group.victory_h = 1.0f;
    group.deuce = group.deuce_h = 0.5f;
    group.fail = group.fail_h = 0.0f;
    T = AddTeam("T", 1);
    U = AddTeam("U", 2);
    for (int i = 0; i < 3; ++i) t[i] = AddMember(T, "t" + std::to_string(i + 1), i + 1);
    for (int i = 0; i < 3; ++i) u[i] = AddMember(U, "u" + std::to_string(i + 1), i + 4);
    const int res[2][3] = {{1, 1, 3}, {1, 3, 2}};
    for (int round = 1; round <= 2; ++round)
      for (int i = 0; i < 3; ++i) Game(round, i + 1, t[i], u[i], res[round - 1][i]);
    SetCurrent(2);
  }
  void Run() {
    CScoreSum s(nullptr);
    s.BeginSumTournamentToop(head, 2, 2, &group, nullptr, memberHead);
  }
};

TEST(TeamMatchStandings, TeamPointsAreTheMembersGamePoints) {
  TeamMatch f;
  f.T->sumwarning = 5;  // replaced by the members' fouls
  f.Run();
  EXPECT_FLOAT_EQ(f.T->integral, 4.0f);
  EXPECT_FLOAT_EQ(f.T->zjf, 4.0f);
  EXPECT_FLOAT_EQ(f.U->zjf, 2.0f);
  EXPECT_EQ(f.T->vicSum, 3);
  EXPECT_EQ(f.T->DeuSum, 2);
  EXPECT_EQ(f.T->FaiSum, 1);
  EXPECT_EQ(f.T->Bou, 6);
  EXPECT_EQ(f.U->BackBou, 6);
  EXPECT_EQ(f.U->victory, 1);
  EXPECT_EQ(f.T->sumwarning, 0);
  EXPECT_EQ(f.T->compositor, 1);
  EXPECT_EQ(f.U->compositor, 2);
  // Team kind 1 ranks the members too, by total score: u1 (0 + 4 / 2 - 2 =
  // 2) first, t1 (2 + 0 / 2 - 2 = 0) last.
  EXPECT_EQ(f.u[0]->compositor, 1);
  EXPECT_EQ(f.t[0]->compositor, 6);
}

TEST(TeamMatchStandings, TeamOpponentsScoreIsTakenBeforeAnyFoulDeduction) {
  TeamMatch f;
  f.group.warning_kf = 1;  // teams: 0.5 per foul from the opponents' score
  f.group.warning_type = 0;
  f.group.warning_dat = 0.5f;
  f.group.warning_kf1 = 1;  // members: 0.25 per foul
  f.group.warning_type1 = 0;
  f.group.warning_dat1 = 0.25f;
  f.t[1]->sumwarning = 2;
  f.Run();
  // Members' opponents' scores: t1 0 + 0, t2 0.5 + 0.5, t3 1.5 + 1.5.
  EXPECT_FLOAT_EQ(f.t[1]->SmallMark, 0.5f);  // 1 - 2 x 0.25
  EXPECT_FLOAT_EQ(f.T->SmallMark, 3.0f);     // (0 + 1 + 3) - 2 x 0.5
  EXPECT_FLOAT_EQ(f.U->SmallMark, 8.0f);     // 2 x (2 + 1.5 + 0.5)
}

TEST(TeamMatchStandings, RecomputingDeductsATeamsFoulsOnce) {
  TeamMatch f;
  f.group.warning_kf = 1;
  f.group.warning_type = 1;
  f.group.warning_dat = 1.0f;
  f.t[0]->sumwarning = 1;
  for (int run = 0; run < 2; ++run) {
    f.Run();
    EXPECT_FLOAT_EQ(f.T->Cumulative, -1.0f) << run;
    EXPECT_FLOAT_EQ(f.T->zjf, 3.0f) << run;
  }
}

// A field large enough for its members to be read side by side: teams T and
// U of 600 boards meet board against board twice, board i's results cycling
// over win, draw and loss. Each member's opponents' score is his one
// opponent's points twice, taken before any foul deduction, and a team's is
// its members' sum, as in the small match.
TEST(TeamMatchStandings, ALargeFieldsMembersGetTheirOpponentsScores) {
  constexpr int kBoards = 600;
  Field f;
  f.group.BpType = 5;
  f.group.ToopType = 1;
  f.group.Bout = 2;
  f.group.doneBout = 1;
  f.group.victory = f.group.victory_h = 1.0f;
  f.group.deuce = f.group.deuce_h = 0.5f;
  f.group.fail = f.group.fail_h = 0.0f;
  f.group.warning_kf1 = 1;  // members: 0.25 per foul off the opponents' score
  f.group.warning_type1 = 0;
  f.group.warning_dat1 = 0.25f;
  player* T = f.AddTeam("T", 1);
  player* U = f.AddTeam("U", 2);
  std::vector<player*> t, u;
  for (int i = 0; i < kBoards; ++i) t.push_back(f.AddMember(T, "t" + std::to_string(i + 1), i + 1));
  for (int i = 0; i < kBoards; ++i) u.push_back(f.AddMember(U, "u" + std::to_string(i + 1), kBoards + i + 1));
  const int cycle[3] = {1, 3, 2};
  for (int round = 1; round <= 2; ++round)
    for (int i = 0; i < kBoards; ++i) f.Game(round, i + 1, t[i], u[i], cycle[(i + round) % 3]);
  for (int i = 0; i < kBoards; i += 7) t[size_t(i)]->sumwarning = 2;
  f.SetCurrent(2);
  CScoreSum s(nullptr);
  s.BeginSumTournamentToop(f.head, 2, 2, &f.group, nullptr, f.memberHead);
  auto points = [](int result) { return result == 1 ? 1.0f : result == 3 ? 0.5f : 0.0f; };
  float tSum = 0.0f, uSum = 0.0f;
  for (int i = 0; i < kBoards; ++i) {
    SCOPED_TRACE(i);
    const float ti = points(cycle[(i + 1) % 3]) + points(cycle[(i + 2) % 3]);
    const float ui = 2.0f - ti;
    ASSERT_FLOAT_EQ(t[size_t(i)]->integral, ti);
    ASSERT_FLOAT_EQ(u[size_t(i)]->integral, ui);
    ASSERT_FLOAT_EQ(t[size_t(i)]->SmallMark, 2.0f * ui - (i % 7 == 0 ? 0.5f : 0.0f));
    ASSERT_FLOAT_EQ(u[size_t(i)]->SmallMark, 2.0f * ti);
    tSum += 2.0f * ui;
    uSum += 2.0f * ti;
  }
  EXPECT_FLOAT_EQ(T->SmallMark, tSum);
  EXPECT_FLOAT_EQ(U->SmallMark, uSum);
}

TEST(CardGameStandings, RanksTeamsOnTheirStoredValuesOnly) {
  Field f;
  f.group.BpType = 6;
  f.group.Bout = 4;
  f.group.bGmcType = 0;  // by total score
  const float totals[] = {50.0f, 70.0f, 60.0f};
  std::vector<player*> teams;
  for (int i = 0; i < 3; ++i) {
    teams.push_back(f.AddTeam(std::string(1, static_cast<char>('A' + i)), i + 1));
    teams.back()->summation = totals[i];
    teams.back()->integral = 3.0f;
  }
  CScoreSum s(nullptr);
  s.BeginPkpfCompostMc(f.head, &f.group, nullptr);
  EXPECT_EQ(s.SumBout, 4);
  EXPECT_EQ(teams[0]->compositor, 3);
  EXPECT_EQ(teams[1]->compositor, 1);
  EXPECT_EQ(teams[2]->compositor, 2);
  EXPECT_FLOAT_EQ(teams[1]->summation, 70.0f);
  EXPECT_FLOAT_EQ(teams[1]->integral, 3.0f);
}

TEST(GradeTitles, BandsGiveTitlesByRank) {
  Field f;
  std::vector<player*> all;
  for (int i = 1; i <= 10; ++i) {
    all.push_back(f.Add("p" + std::to_string(i), i));
    all.back()->compositor = i;
    all.back()->NewLevel = "old";
  }
  stuctGrade first, second;
  first.title = "一级";
  first.compositor = 3;
  second.title = "二级";
  second.compositor = 8;
  first.next = &second;
  EXPECT_FALSE(CScoreSum::SumGrade(nullptr, &first));
  EXPECT_TRUE(CScoreSum::SumGrade(f.head, &first));
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(all[static_cast<std::size_t>(i)]->NewLevel, i < 3 ? "一级" : i < 8 ? "二级" : "") << i + 1;
}

// Items kept in memory; saves are recorded in order.
class MemoryItems : public PkpfItemStore {
 public:
  void Load(Rival*, unsigned short count) override { loads.push_back(count); }
  void Save(RivalScore* item) override { saved.push_back(item); }
  std::vector<unsigned short> loads;
  std::vector<RivalScore*> saved;
};

// One round of card-game team matches, one item per match. Tables 1-3 play
// item set 1 with differences 30, 10, 10; table 4 (G-H) plays set 2 and
// table 5 holds I without an opponent (a score stored there by mistake);
// table 6 (J-K) alone plays set 3.
struct CardRound : Field {
  std::vector<player*> teams;
  CardRound() {
    group.BpType = 6;
    group.doneBout = 0;
    group.Match.pkScore = 0;
    for (int i = 0; i < 11; ++i)
      teams.push_back(AddTeam(std::string(1, static_cast<char>('A' + i)), i + 1));
    Table(1, 1, 0, 1, 1, 30, 0);   // A-B
    Table(1, 2, 2, 3, 1, 10, 0);   // C-D
    Table(1, 3, 4, 5, 1, 15, 5);   // E-F
    Table(1, 4, 6, 7, 2, 5, 0);    // G-H
    Table(1, 5, 8, -1, 2, 20, 0);  // I alone
    Table(1, 6, 9, 10, 3, 4, 1);   // J-K
    // A later round that must not be scored.
    Table(2, 1, 0, 1, 1, 50, 0);
    for (int i = 0; i < 2; ++i) Item(teams[static_cast<std::size_t>(i)], 2)->score1 = 9.0f;
  }
  void Table(int bout, int seat, int a, int b, int set, float sa, float sb) {
    Rival* ra = Row(teams[static_cast<std::size_t>(a)], bout, seat, 1, 0.0f, 0);
    ra->warning = static_cast<unsigned char>(set);
    AddItem(ra, sa);
    if (b < 0) return;
    Rival* rb = Row(teams[static_cast<std::size_t>(b)], bout, seat, 2, 0.0f, 1);
    rb->warning = 0;
    AddItem(rb, sb);
  }
  static void AddItem(Rival* r, float score) {
    auto* s = new RivalScore;
    s->jcSum = 1;
    s->score = score;
    s->score1 = s->score2 = 77.0f;  // stale values
    r->Games.AddTail(s);
  }
  static RivalScore* Item(player* t, int bout) { return t->FindRival(bout)->Games.front(); }
  RivalScore* Item(char team) { return Item(teams[static_cast<std::size_t>(team - 'A')], 1); }
};

TEST(CardGameItems, MatchPointsComeFromEveryTableOfAnItem) {
  CardRound f;
  MemoryItems store;
  CScoreSumPkpf::SumMp(f.head, 11, f.group, store);
  struct Expect {
    char team;
    float points, percent;
  };
  const Expect expected[] = {
      {'A', 2.0f, 100.0f}, {'B', 0.0f, 0.0f},    // the largest difference of three
      {'C', 0.5f, 25.0f},  {'D', 1.5f, 75.0f},   // two equal smaller differences
      {'E', 0.5f, 25.0f},  {'F', 1.5f, 75.0f},
      {'G', 0.0f, 50.0f},  {'H', 0.0f, 50.0f},   // set 2: I sat out, G-H is its only table
      {'I', 0.0f, 0.0f},                          // no opponent: scores nothing, played nothing
      {'J', 0.0f, 50.0f},  {'K', 0.0f, 50.0f},   // the only table of its item: nothing to compare
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.team);
    EXPECT_FLOAT_EQ(f.Item(e.team)->score1, e.points);
    EXPECT_FLOAT_EQ(f.Item(e.team)->score2, e.percent);
    const player* t = f.teams[static_cast<std::size_t>(e.team - 'A')];
    EXPECT_FLOAT_EQ(t->dszjf, e.points);
    EXPECT_FLOAT_EQ(t->summation, e.percent);
  }
  // Every item of round 1 saved, first team before second, and the stale
  // values of I's lone row cleared; nothing of round 2.
  EXPECT_EQ(store.saved.size(), 10u + 1u);
  EXPECT_EQ(std::count(store.saved.begin(), store.saved.end(), f.Item('I')), 1);
  EXPECT_EQ(store.saved[0], f.Item('A'));
  EXPECT_EQ(store.saved[1], f.Item('B'));
  EXPECT_FLOAT_EQ(CardRound::Item(f.teams[0], 2)->score1, 9.0f);
  EXPECT_EQ(store.loads, std::vector<unsigned short>(11, 1));
}

// Six pairs A-F, two deals a table. Round 1: A-B and C-D play set 1 (deals
// 1-2), E-F alone set 2 (deals 3-4). Round 2: B-C plays set 2, D-E and F-A
// play set 3 (deals 5-6). Each table is (round, seat, first, second, set,
// the first's and the second's score on each deal).
struct TwoRounds : Field {
  std::vector<player*> pairs;
  explicit TwoRounds(bool tables = true) {
    group.BpType = 6;
    group.Match.pkScore = 1;
    for (int i = 0; i < 6; ++i) pairs.push_back(AddTeam(std::string(1, static_cast<char>('A' + i)), i + 1));
    if (!tables) return;
    Table(1, 1, 'A', 'B', 1, {3, 0}, {0, 2});
    Table(1, 2, 'C', 'D', 1, {1, 0}, {0, 2});
    Table(1, 3, 'E', 'F', 2, {2, 0}, {0, 1});
    Table(2, 1, 'B', 'C', 2, {0, 0}, {1, 0});
    Table(2, 2, 'D', 'E', 3, {2, 0}, {0, 3});
    Table(2, 3, 'F', 'A', 3, {1, 0}, {0, 1});
  }
  player* Pair(char c) { return pairs[static_cast<std::size_t>(c - 'A')]; }
  void Table(int bout, int seat, char a, char b, int set, std::vector<float> sa, std::vector<float> sb) {
    Rival* ra = Row(Pair(a), bout, seat, 1, 0.0f, 0);
    Rival* rb = Row(Pair(b), bout, seat, 2, 0.0f, 1);
    ra->warning = static_cast<unsigned char>(set);
    for (std::size_t k = 0; k < sa.size(); ++k) {
      for (auto [r, score] : {std::pair{ra, sa[k]}, std::pair{rb, sb[k]}}) {
        auto* item = new RivalScore;
        item->jcSum = static_cast<int>(k) + 1;
        item->score = score;
        r->Games.AddTail(item);
      }
    }
  }
  // The pair's percentage on each of its deals, round by round.
  std::vector<float> Percentages(char c, int rounds) {
    std::vector<float> out;
    for (int n = 1; n <= rounds; ++n)
      for (const RivalScore* item : Pair(c)->FindRival(n)->Games) out.push_back(item->score2);
    return out;
  }
};

TEST(CardGameItems, ADealPlayedAtOneTableFavoursNeitherSideUntilAnotherTablePlaysIt) {
  struct Expect {
    char pair;
    std::vector<float> percent;  // by hand from the differences above
    float points, average;
  };
  struct Case {
    int doneBout;
    std::vector<Expect> expected;
  };
  const Case cases[] = {
      // After round 1 deals 3 and 4 have only E-F: 50 % each way, no points.
      {0,
       {{'A', {100, 50}, 1.5f, 75.0f},
        {'B', {0, 50}, 0.5f, 25.0f},
        {'C', {0, 50}, 0.5f, 25.0f},
        {'D', {100, 50}, 1.5f, 75.0f},
        {'E', {50, 50}, 0.0f, 50.0f},
        {'F', {50, 50}, 0.0f, 50.0f}}},
      // Round 2 brings B-C to deals 3-4 and two tables to the new deals 5-6.
      {1,
       {{'A', {100, 50, 100, 0}, 2.5f, 62.5f},
        {'B', {0, 50, 0, 100}, 1.5f, 37.5f},
        {'C', {0, 50, 100, 0}, 1.5f, 37.5f},
        {'D', {100, 50, 100, 0}, 2.5f, 62.5f},
        {'E', {100, 0, 0, 100}, 2.0f, 50.0f},
        {'F', {0, 100, 0, 100}, 2.0f, 50.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doneBout);
    TwoRounds f;
    f.group.doneBout = static_cast<short>(c.doneBout);
    MemoryItems store;
    CScoreSumPkpf::SumMp(f.head, 6, f.group, store);
    for (const Expect& e : c.expected) {
      SCOPED_TRACE(e.pair);
      const std::vector<float> got = f.Percentages(e.pair, c.doneBout + 1);
      ASSERT_EQ(got.size(), e.percent.size());
      for (std::size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], e.percent[k]) << "deal " << k;
      EXPECT_FLOAT_EQ(f.Pair(e.pair)->dszjf, e.points);
      EXPECT_FLOAT_EQ(f.Pair(e.pair)->summation, e.average);
    }
  }
}

TEST(CardGameItems, APairThatMetADealTwiceIsNotComparedWithItself) {
  // A movement that deals set 1 to A twice: A-B and C-D in round 1, A-E in
  // round 2, one deal each (differences 3, 1 and 2).
  TwoRounds f(false);
  f.group.Match.pkScore = 0;
  f.group.doneBout = 1;
  f.Table(1, 1, 'A', 'B', 1, {3}, {0});
  f.Table(1, 2, 'C', 'D', 1, {1}, {0});
  f.Table(2, 1, 'A', 'E', 1, {2}, {0});
  MemoryItems store;
  CScoreSumPkpf::SumMp(f.head, 6, f.group, store);
  struct Expect {
    char pair;
    int round;
    float points, percent;
  };
  const Expect expected[] = {
      {'A', 1, 1, 100}, {'B', 1, 0, 0},  // against C-D only
      {'C', 1, 0, 0},   {'D', 1, 2, 100},  // against both of A's tables
      {'A', 2, 1, 100}, {'E', 2, 0, 0},  // against C-D only
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(std::string(1, e.pair) + std::to_string(e.round));
    const RivalScore* item = f.Pair(e.pair)->FindRival(e.round)->Games.front();
    EXPECT_FLOAT_EQ(item->score1, e.points);
    EXPECT_FLOAT_EQ(item->score2, e.percent);
  }
}

TEST(CardGameItems, ASitOutRowIsComparedWithNobodyAndItsPairScoresOverTheDealsItPlayed) {
  // Five pairs, one deal a table. Round 1: A-B and C-D play deal 1
  // (differences 3 and 1), E sits out at table 3 of set 2 with a win stored
  // there. Round 2: B-E and D-A play deal 2 (differences -2 and 3), C sits
  // out at table 3 of set 3.
  TwoRounds f(false);
  f.group.Match.pkScore = 0;
  f.group.doneBout = 1;
  f.Table(1, 1, 'A', 'B', 1, {3}, {0});
  f.Table(1, 2, 'C', 'D', 1, {1}, {0});
  f.Table(2, 1, 'B', 'E', 2, {0}, {2});
  f.Table(2, 2, 'D', 'A', 2, {3}, {0});
  for (auto [pair, round, set] : {std::tuple{'E', 1, 2}, std::tuple{'C', 2, 3}}) {
    Rival* alone = TwoRounds::Row(f.Pair(pair), round, 3, 1, 0.0f, 0);
    alone->warning = static_cast<unsigned char>(set);
    auto* item = new RivalScore;
    item->jcSum = 1;
    item->score = 3;
    item->score1 = 1;
    item->score2 = 100;
    alone->Games.AddTail(item);
  }
  MemoryItems store;
  CScoreSumPkpf::SumMp(f.head, 5, f.group, store);
  struct Expect {
    char pair;
    float points, average;
  };
  const Expect expected[] = {{'A', 1, 50}, {'B', 0, 0}, {'C', 0, 0}, {'D', 2, 100}, {'E', 1, 100}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.pair);
    EXPECT_FLOAT_EQ(f.Pair(e.pair)->dszjf, e.points);
    EXPECT_FLOAT_EQ(f.Pair(e.pair)->summation, e.average);
  }
  for (auto [pair, round] : {std::pair{'E', 1}, std::pair{'C', 2}}) {
    const RivalScore* item = f.Pair(pair)->FindRival(round)->Games.front();
    EXPECT_FLOAT_EQ(item->score1, 0.0f) << pair;
    EXPECT_FLOAT_EQ(item->score2, 0.0f) << pair;
  }
}

TEST(CardGameItems, APairThatHasPlayedNoDealHasNoPercentageAndFollowsEveryPairThatHas) {
  // Five pairs, one deal a table, round 1: A-B and C-D play deal 1
  // (differences 3 and 1), E sits out. B and C lost their deal to every
  // other table (0 %); E has played nothing.
  TwoRounds f(false);
  f.group.Match.pkScore = 0;
  f.group.doneBout = 0;
  f.group.Bout = 5;
  f.group.bGmcType = 0;  // by the average percentage
  f.Table(1, 1, 'A', 'B', 1, {3}, {0});
  f.Table(1, 2, 'C', 'D', 1, {1}, {0});
  TwoRounds::Row(f.Pair('E'), 1, 3, 1, 0.0f, 0)->warning = 2;
  for (char c : std::string("ABCDE")) f.Pair(c)->EffectiveBou = 7;  // left by an earlier computation
  MemoryItems store;
  CScoreSumPkpf::SumMp(f.head, 5, f.group, store);
  CScoreSum(nullptr).BeginPkpfCompostMc(f.head, &f.group, nullptr);
  struct Expect {
    char pair;
    float average;
    int deals;
    bool percentage;
    int place;
  };
  const Expect expected[] = {
      {'A', 100, 1, true, 1}, {'D', 100, 1, true, 1}, {'B', 0, 1, true, 3},
      {'C', 0, 1, true, 3},   {'E', 0, 0, false, 5},  // not ranked on a 0 % it never scored
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.pair);
    const player* p = f.Pair(e.pair);
    EXPECT_FLOAT_EQ(p->summation, e.average);
    EXPECT_EQ(p->EffectiveBou, e.deals);
    EXPECT_EQ(HasCardPercentage(*p), e.percentage);
    EXPECT_EQ(p->compositor, e.place);
  }
}

TEST(CardGameItems, ASecondSideWithoutAFirstRowStillGetsItsShare) {
  // C has no row for deal 2: its side counts 0 there (difference 0 - 2,
  // equal to A-B's), and D takes what the comparison leaves it.
  TwoRounds f;
  f.group.doneBout = 0;
  Rival* c = f.Pair('C')->FindRival(1);
  RivalScore* gone = c->Games.back();
  c->Games.pop_back();
  delete gone;
  MemoryItems store;
  CScoreSumPkpf::SumMp(f.head, 6, f.group, store);
  const RivalScore* d2 = f.Pair('D')->FindRival(1)->Games.back();
  EXPECT_FLOAT_EQ(d2->score1, 0.5f);
  EXPECT_FLOAT_EQ(d2->score2, 50.0f);
  EXPECT_FLOAT_EQ(f.Pair('D')->dszjf, 1.5f);
  EXPECT_EQ(std::count(store.saved.begin(), store.saved.end(), d2), 1);
}

}  // namespace

namespace {

// A card-game team group stored in a competition file: teams A-B at table 1
// and C-D at table 2 of round 1, one item each, differences 30 and 10.
TEST(CardGameItems, ScoresAndSavesThroughTheDataManager) {
  const std::string path = pf::test::MakeTempDir("cards") + "/cards.kvex";
  me::fixture::Spec spec;
  spec.group.BpType = 6;
  spec.group.ToopType = 1;
  spec.group.Bout = 3;
  spec.group.doneBout = 0;
  spec.perGroup = [](CDateBise& db, int, int groupId) {
    const float scores[] = {30.0f, 0.0f, 10.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
      if (!db.ExecuteSql("INSERT INTO achievement([Group],[number],[name],[troop],[MYGUID],[iType]) "
                         "VALUES (?,?,?,?,?,1)",
                         {groupId, i + 1, std::string(1, static_cast<char>('A' + i)), "--",
                          CDateBise::newGUID()}))
        return false;
      const int playId = static_cast<int>(db.LastInsertId());
      if (!db.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                         "[warning],[score],[move],[compositor]) VALUES (?,1,?,0,0,0,?,1,?,0,0,0)",
                         {playId, i / 2 + 1, i % 2, i % 2 == 0 ? 1 : 0}))
        return false;
      const int rivalId = static_cast<int>(db.LastInsertId());
      if (!db.ExecuteSql("INSERT INTO RivalScore([RivalId],[jcSum],[order],[result],[warning],[score],"
                         "[score1],[score2],[rival]) VALUES (?,1,?,1,0,?,7,7,0)",
                         {rivalId, i % 2, scores[i]}))
        return false;
    }
    return true;
  };
  CDateBise db;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever dm;
  dm.SetDateBise(&db);
  ASSERT_EQ(dm.TroopSum, 4);
  CScoreSumPkpf items(&dm);
  EXPECT_FALSE(items.SumMp());

  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT a.name, s.score1, s.score2 FROM RivalScore s JOIN Rival r ON r.id=s.RivalId "
                         "JOIN achievement a ON a.id=r.playid ORDER BY a.name",
                         {}, rs));
  std::vector<std::string> stored;
  for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext())
    stored.push_back(rs.Value(0).AsString() + " " + std::to_string(rs.Value(1).AsInt(-1)) + " " +
                     std::to_string(rs.Value(2).AsInt(-1)));
  EXPECT_EQ(stored, (std::vector<std::string>{"A 1 100", "B 0 0", "C 0 0", "D 1 100"}));
  for (player* t = dm.TroopHead; t; t = t->next)
    EXPECT_FLOAT_EQ(t->dszjf, t->name == "A" || t->name == "D" ? 1.0f : 0.0f) << t->name;

  // Scored again, nothing moved and nothing is written; a moved item is
  // written alone, or not at all when the scoring is not to be stored.
  auto written = [&](bool store) {
    const long long before = sqlite3_total_changes64(db.pConn->Handle());
    items.SumMp(store);
    return sqlite3_total_changes64(db.pConn->Handle()) - before;
  };
  EXPECT_EQ(written(true), 0);
  ASSERT_TRUE(db.ExecuteSql("UPDATE RivalScore SET score=40 WHERE score=10", {}));  // C-D now beats A-B
  EXPECT_EQ(written(false), 0);
  for (player* t = dm.TroopHead; t; t = t->next)
    EXPECT_FLOAT_EQ(t->dszjf, t->name == "C" || t->name == "B" ? 1.0f : 0.0f) << t->name;
  EXPECT_EQ(written(true), 4);
}

// Standings of a large field summed in parts side by side are exactly those
// of one walk in list order: every value the file holds and every round's
// opponent value, with cut tie-breaks and scored unplayed rounds in use.
TEST(StandingsInParts, EqualOneWalkInListOrder) {
  const std::string path = pf::test::MakeTempDir("parts") + "/parts.kvex";
  me::fixture::Spec spec;
  spec.group.Bout = 7;
  spec.group.doneBout = 5;
  spec.perGroup = [](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = 2001;
    e.teams = 250;
    e.rounds = 6;
    e.seed = 7;
    return !me::fixture::AddEntrants(db, groupId, e).empty();
  };
  CDateBise db;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever dm;
  dm.SetDateBise(&db);
  fGroup* g = dm.pSysParameter->pCurGroup;
  ASSERT_TRUE(g);
  g->iMaximal = 1;
  g->iMinimum = 1;
  g->bBoutNull = 1;
  // The total score reads the field's highest points, fouls cost points.
  g->bSumScore = 0;
  g->warning_kf = 1;
  g->warning_type = 1;
  g->warning_dat = 0.5f;
  // Unplayed rounds count the field's lowest points. The highest points
  // belong to the first player alone, the lowest to the last one alone, so
  // that both depend on every part of the list.
  g->bBoutNullType = 3;
  player* last = dm.PlayerHead;
  while (last->next) last = last->next;
  dm.PlayerHead->RivalHead->score += 10.0f;
  for (Rival* r = last->RivalHead; r; r = r->next) r->score = r == last->RivalHead ? 0.25f : 0.0f;
  auto standings = [&](std::size_t parts) {
    pf::SetMaxParts(parts);
    CScoreSum(&dm).BeginSum(dm.PlayerHead, 6, 6, g, dm.DpFormHead, nullptr);
    pf::SetMaxParts(0);
    std::vector<float> opp;
    for (const player* p = dm.PlayerHead; p; p = p->next)
      for (const Rival* r = p->RivalHead; r; r = r->next) opp.push_back(r->OppScore);
    EXPECT_EQ(dm.SaveAllPlay(1), 1);
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql("SELECT * FROM achievement ORDER BY id", {}, rs));
    std::vector<std::string> rows;
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
      std::string row;
      for (int c = 0; c < rs.FieldCount(); ++c) row += rs.Value(c).AsString() + ";";
      rows.push_back(row);
    }
    return std::make_pair(rows, opp);
  };
  const auto oneWalk = standings(1);
  ASSERT_EQ(oneWalk.first.size(), 2001u);
  // Something was summed: places and opponents' scores are set.
  EXPECT_NE(std::count(oneWalk.second.begin(), oneWalk.second.end(), 0.0f), std::ptrdiff_t(oneWalk.second.size()));
  const auto inParts = standings(0);
  EXPECT_EQ(inParts.first, oneWalk.first);
  EXPECT_EQ(inParts.second, oneWalk.second);
}

}  // namespace
