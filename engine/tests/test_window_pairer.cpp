// The window-and-exchange points-system pairer: the phantom's bye, the
// arrangement search before any relaxation, the stop flag, and random
// tournaments in which every entrant gets exactly one table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "engine/ArrangedSumYw.h"
#include "pairing_field.h"
#include "test_support.h"

namespace {

struct Result {
  std::map<int, std::vector<int>> tables;
  int relaxed, exchanged;
};

Result RunYw(PairField& f, bool stop = false) {
  CArrangedSumYw yw(f.head, &f.bout, &f.group, nullptr, nullptr);
  yw.bStop = stop ? 1 : 0;
  EXPECT_TRUE(yw.Run());
  return {f.Numbers(), yw.Relaxed, yw.Exchanged};
}

TEST(WindowPairer, ThreeEqualEntrantsGiveATableAndAByeForEveryMethod) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    PairField f;
    f.AddMany(3);
    f.group.bNullDn = 1;
    f.StartRound(1);
    f.bout.priority = static_cast<unsigned char>(method);
    const Result r = RunYw(f);
    // First against last pairs 1 with 3.
    const int lone = method == 1 ? 2 : 3;
    EXPECT_EQ(r.tables, (std::map<int, std::vector<int>>{{1, {1, 5 - lone}}, {2, {lone}}}));
    const Rival* bye = f.ByNumber(lone)->CurRival;
    EXPECT_EQ(bye->rival, 1);
    EXPECT_EQ(bye->order, 0);
    EXPECT_EQ(bye->move, 2);  // a bye counts as a down-float
  }
}

// Four entrants, all drawn in round 1 (1-3, 2-4); the halves put 1 and 3
// together again unless the lower list is rearranged.
void MetBefore(PairField& f) {
  f.AddMany(4);
  f.PlayedRound(1, {{1, 3}, {2, 4}});
  f.StartRound(2);
  f.bout.priority = 2;
}

TEST(WindowPairer, AMetPairIsSolvedByTheNextArrangementWithoutRelaxing) {
  PairField f;
  MetBefore(f);
  const Result r = RunYw(f);
  // 1 and 2 moved first in round 1: they move second now.
  EXPECT_EQ(r.tables, (std::map<int, std::vector<int>>{{1, {4, 1}}, {2, {3, 2}}}));
  EXPECT_EQ(r.relaxed, 0);
  EXPECT_EQ(r.exchanged, 0);
}

TEST(WindowPairer, WithTheStopFlagWindowsAreCommittedUntested) {
  PairField f;
  MetBefore(f);
  const Result r = RunYw(f, true);
  std::set<std::set<int>> pairs;
  for (auto& [n, ps] : r.tables) pairs.insert(std::set<int>(ps.begin(), ps.end()));
  EXPECT_EQ(pairs, (std::set<std::set<int>>{{1, 3}, {2, 4}}));
}

TEST(WindowPairer, WhenNoArrangementServesMembersAreExchanged) {
  // 1 has met 3 and 4, so the halves 1,2 against 3,4 have no arrangement;
  // exchanging 2 (nearest the boundary) with 3 gives 1-2 and 3-4.
  PairField f;
  f.AddMany(4);
  f.PlayedRound(1, {{1, 3}, {4, 2}});
  f.PlayedRound(2, {{4, 1}, {2, 3}});
  f.StartRound(3);
  f.bout.priority = 2;
  const Result r = RunYw(f);
  EXPECT_EQ(r.tables, (std::map<int, std::vector<int>>{{1, {1, 2}}, {2, {3, 4}}}));
  EXPECT_EQ(r.exchanged, 1);
  EXPECT_EQ(r.relaxed, 0);
}

TEST(WindowPairer, RulesAreRelaxedOneByOneUntilThePairPasses) {
  // Two team mates with the same-team rule "where possible": the float rule
  // goes first, then the same-team rule.
  PairField f;
  f.Add("P1", 1, "红队");
  f.Add("P2", 2, "红队");
  f.StartRound(1);
  f.bout.evite = 2;
  f.bout.move = 1;
  const Result r = RunYw(f);
  EXPECT_EQ(r.tables, (std::map<int, std::vector<int>>{{1, {1, 2}}}));
  EXPECT_EQ(r.relaxed, 2);
}

// Small fields played nearly to the end with every option at random: some
// windows run out of rules to relax and go as they stand. That is the
// pairer's own diagnostic: no message box reaches the organiser on such a
// round; the check before writing mends it, and only a round whose repeats
// could not be shown to be the fewest is reported (through Ended()).
TEST(WindowPairer, AWindowGivenUpShowsNoMessage) {
  int gaveUp = 0;
  pf::test::Ui()->Clear();
  for (int n = 6; n <= 13; ++n)
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::mt19937 rng(seed * 100u + static_cast<unsigned>(n));
      PairField f;
      f.AddMany(n);
      for (player* p : f.All())
        if (rng() % 3 == 0) p->troop = "队" + std::to_string(rng() % 3);
      for (int round = 1; round < n; ++round) {
        f.StartRound(round);
        f.bout.priority = static_cast<unsigned char>(rng() % 3);
        f.bout.order = static_cast<int>(rng() % 3);
        f.bout.move = static_cast<int>(rng() % 2);
        f.bout.evite = static_cast<unsigned char>(rng() % 3);
        CArrangedSumYw yw(f.head, &f.bout, &f.group, nullptr, nullptr);
        yw.Run();
        gaveUp += yw.GaveUp;
        EXPECT_NE(yw.Ended(), PairStop::Aborted);
        f.PlayRandom(rng);
      }
    }
  EXPECT_GT(gaveUp, 0) << "the grid reaches windows with nothing left to relax";
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

// 2,000 entrants, first against last, after a first round of neighbours:
// each relaxation used to give a window of hundreds a fresh 20,000
// arrangements, and the colour rule relaxes one pair at a time, so one
// round searched for seconds. The run's work budget ends the searches: the
// work stays within the budget and the windows' last tests, and every
// entrant is seated once.
TEST(WindowPairer, ALargeFieldStaysWithinItsWorkBudget) {
  PairField f;
  const int n = 2000;
  f.AddMany(n);
  std::vector<std::pair<int, int>> first;
  for (int i = 1; i + 1 <= n; i += 2) first.push_back({i, i + 1});
  f.PlayedRound(1, first);
  std::mt19937 rng(2000);
  f.PlayRandom(rng);
  long most = 0;
  for (int round = 2; round <= 3; ++round) {
    f.StartRound(round);
    f.bout.priority = 1;
    CArrangedSumYw yw(f.head, &f.bout, &f.group, nullptr, nullptr);
    yw.Run();
    most = std::max(most, yw.Work);
    std::set<int> seen;
    for (auto& [t, ps] : f.Numbers())
      for (int x : ps) EXPECT_TRUE(seen.insert(x).second) << x;
    EXPECT_EQ(static_cast<int>(seen.size()), n) << round;
    f.PlayRandom(rng);
  }
  const long budget = std::max(CArrangedSumYw::kWorkFloor, CArrangedSumYw::kWorkPerEntrant * n);
  EXPECT_LT(most, 2 * budget);
}

TEST(WindowPairer, RandomTournamentsSeatEveryEntrantOnce) {
  for (int method : {0, 1, 2})
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "method " << method << " seed " << seed);
      std::mt19937 rng(seed);
      PairField f;
      f.AddMany(11 + static_cast<int>(seed % 2));
      f.bout.priority = static_cast<unsigned char>(method);
      f.bout.evite = static_cast<unsigned char>(seed % 3);
      for (int round = 1; round <= 7; ++round) {
        f.StartRound(round);
        const Result r = RunYw(f);
        std::set<int> seen;
        int byes = 0;
        for (auto& [n, ps] : r.tables) {
          ASSERT_LE(ps.size(), 2u) << round;
          if (ps.size() == 1) {
            ++byes;
            EXPECT_EQ(f.ByNumber(ps[0])->CurRival->rival, 1);
          } else {
            EXPECT_NE(f.ByNumber(ps[0])->CurRival->order, f.ByNumber(ps[1])->CurRival->order);
          }
          for (int x : ps) EXPECT_TRUE(seen.insert(x).second) << x;
        }
        EXPECT_EQ(static_cast<int>(seen.size()), 11 + static_cast<int>(seed % 2)) << round;
        EXPECT_EQ(byes, seed % 2 == 0 ? 1 : 0) << round;
        f.PlayRandom(rng);
      }
    }
}

}  // namespace
