// The old points-system pairer: sides, float and bye marks, table order,
// withdrawals and the abort; and the classic pairer asked for a later round.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "engine/ArrangedSUM.h"
#include "matchedit/MainDataSever.h"
#include "engine/ArrangedSumJf.h"
#include "pairing_fixture.h"
#include "played_tournament.h"
#include "test_support.h"

namespace {

void RunOld(PairField& f, CListEx<Prefabricate*>* presets = nullptr) {
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, presets, nullptr);
  EXPECT_TRUE(jf.Run());
}

TEST(OldAlgorithm, SidesOfTwoEntrantsByColourHistory) {
  struct Case {
    const char* what;
    int round;
    int bTowXh;
    int run1, bal1, run2, bal2;
    int side1;  // expected side of entrant 1
    float score1 = 0.0f;
    bool towHigh = false;
  } cases[] = {
      {"run 2 against run -1", 3, 0, 2, 2, -1, -1, 1},
      {"run -1 against run 2", 3, 0, -1, -1, 2, 2, 0},
      {"runs 1 and -1, balances level: head first", 3, 2, 1, 0, -1, 0, 0},
      {"runs -1 and 1 in an even round: head 2 first", 4, 2, -1, 0, 1, 0, 1},
      {"rule 4, round 3: smaller first", 3, 4, 1, 1, 1, 1, 0},
      {"rule 2, round 3: smaller gets the side asked for", 3, 2, 1, 1, 1, 1, 1},
      {"rule 4, round 4: larger first", 4, 4, 1, 1, 1, 1, 1},
      {"rule 3, round 4: larger gets the side asked for", 4, 3, 1, 1, 1, 1, 0},
      {"rule 0, odd round: smaller gets it", 3, 0, -1, -1, -1, -1, 0},
      {"rule 0, even round: larger gets it", 4, 0, -1, -1, -1, -1, 1},
      {"rule 1, odd sum: smaller gets it", 3, 1, -1, -1, -1, -1, 0},
      {"rule 5, odd sum: smaller first", 4, 5, 1, 1, 1, 1, 0},
      {"higher score decides", 3, 3, 1, 1, 1, 1, 1, 2.0f, true},
      {"higher score ignored without the setting", 3, 3, 1, 1, 1, 1, 0, 2.0f, false},
  };
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(2);
    f.StartRound(c.round);
    f.group.bTowXh = static_cast<BYTE>(c.bTowXh);
    f.group.Match.bTowHighXh = c.towHigh;
    f.group.Match.HighCHRound = 3;
    player* a = f.ByNumber(1);
    player* b = f.ByNumber(2);
    a->ColorRun = c.run1;
    a->ColorBalance = c.bal1;
    b->ColorRun = c.run2;
    b->ColorBalance = c.bal2;
    a->integral = c.score1;
    RunOld(f);
    ASSERT_EQ(a->CurRival->Seat, 1) << c.what;
    ASSERT_EQ(b->CurRival->Seat, 1) << c.what;
    EXPECT_EQ(a->CurRival->order, c.side1) << c.what;
    EXPECT_EQ(b->CurRival->order, 1 - c.side1) << c.what;
  }
}

TEST(OldAlgorithm, LevelRuleGivesTheStrongerTitleTheSecondMove) {
  PairField f;
  f.AddMany(4);
  f.StartRound(2);
  f.bout.order = 3;
  f.SetLevel(f.ByNumber(1), 9);
  f.SetLevel(f.ByNumber(2), 2);
  f.SetLevel(f.ByNumber(3), 8);
  f.SetLevel(f.ByNumber(4), 1);
  RunOld(f);
  for (auto& [n, ps] : f.Tables()) {
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_LT(ps[0]->pLevel->Mark, ps[1]->pLevel->Mark) << "table " << n;
  }
}

// Round 1: 1-2 drawn, 3 has the bye. Round 2 pairs 3 with one of them and
// gives the bye to the other.
TEST(OldAlgorithm, ByeTableWithNullDnComesLast) {
  for (int nullDn : {0, 1}) {
    PairField f;
    f.AddMany(3);
    f.group.bNullDn = nullDn;
    f.PlayedRound(1, {{1, 2}, {3, 0}});
    f.StartRound(2);
    RunOld(f);
    ExpectWellFormed(f, "nullDn");
    auto t = f.Tables();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].size(), 2u);
    ASSERT_EQ(t[2].size(), 1u);
    const Rival* bye = t[2][0]->CurRival;
    EXPECT_NE(t[2][0]->number, 3);  // no second bye
    EXPECT_EQ(bye->rival, 1);
    EXPECT_EQ(bye->move, nullDn ? 2 : 0);
    EXPECT_EQ(f.ByNumber(3)->CurRival->rival, 0);
  }
}

// Round 1: 1 beats 2, 3-4 drawn: score groups {1}, {3, 4}, {2}.
TEST(OldAlgorithm, LoneMemberOfAScoreGroupKeepsNoFloatMarkWithOnly) {
  for (int only : {0, 1}) {
    PairField f;
    f.AddMany(4);
    f.group.bOnly = only;
    f.PlayedRound(1, {{1, 2}, {3, 4}});
    f.ByNumber(1)->CurRival->result = 1;
    f.ByNumber(1)->CurRival->score = 2.0f;
    f.ByNumber(2)->CurRival->result = 2;
    f.ByNumber(2)->CurRival->score = 0.0f;
    f.StartRound(2);
    RunOld(f);
    ExpectWellFormed(f, "bOnly");
    const std::string what = "bOnly " + std::to_string(only);
    EXPECT_EQ(f.ByNumber(1)->CurRival->move, only ? 0 : 2) << what;
    EXPECT_EQ(f.ByNumber(2)->CurRival->move, only ? 0 : 1) << what;
    // The two of the middle group float against the lone ones either way.
    EXPECT_EQ(f.ByNumber(3)->CurRival->move + f.ByNumber(4)->CurRival->move, 3) << what;
    // Tables by score: the leader's table first.
    EXPECT_EQ(f.ByNumber(1)->CurRival->Seat, 1) << what;
  }
}

TEST(OldAlgorithm, AvoidsRepeatsAndSkipsWithdrawn) {
  PairField f;
  f.AddMany(5);
  f.group.Match.bTsNoRanking = 1;
  f.PlayedRound(1, {{1, 2}, {3, 4}, {5, 0}});
  f.StartRound(2);
  Prefabricate out;
  out.pFirst = f.ByNumber(5);
  out.type = Prefabricate::Withdrawn;
  Prefabricate forced;  // other kinds belong to the new pairer
  forced.pFirst = f.ByNumber(1);
  forced.pSecond = f.ByNumber(2);
  forced.type = Prefabricate::Forced;
  CListEx<Prefabricate*> presets;
  presets.AddTail(&forced);
  presets.AddTail(&out);
  RunOld(f, &presets);
  player* w = f.ByNumber(5);
  EXPECT_EQ(w->CurRival->result, RESULT_OUT);
  EXPECT_EQ(w->CurRival->Seat, 0);
  EXPECT_EQ(w->bCompos, 1);
  EXPECT_EQ(f.ByNumber(1)->bCompos, 0);
  ExpectWellFormed(f, "withdrawn");
  for (auto& [n, ps] : f.Tables()) {
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_FALSE(pairing::HaveMet(ps[0], ps[1], 2, pairing::MeetRule::Old)) << "table " << n;
  }
}

TEST(OldAlgorithm, AbortPlacesEveryone) {
  PairField f;
  f.AddMany(41);
  std::mt19937 rng(3);
  for (int r = 1; r <= 3; ++r) {
    f.StartRound(r);
    if (r == 1) {
      CArrangedSUM first(0, 0, nullptr);
      first.PardonArrang(f.head, 2, 1, 0, 1, 0, 0, 1, 0, 9, 0, 0, 0);
    } else {
      RunOld(f);
    }
    f.PlayRandom(rng);
  }
  f.StartRound(4);
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  jf.bStop = 1;
  EXPECT_TRUE(jf.Run());
  EXPECT_TRUE(jf.Stopped());
  ExpectWellFormed(f, "aborted");
}

// Round 1 all drawn (1-2, 3-4, ...): an abort before the search seats the
// even round's descending order 8-7, 6-5, ... and so repeats every table;
// the run reports the abort with what the round holds, counted here from
// the tables it wrote.
TEST(OldAlgorithm, AnAbortedRunReportsTheRepeatsItsRoundHolds) {
  PairField f;
  f.AddMany(8);
  f.PlayedRound(1, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  f.StartRound(2);
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  jf.bStop = 1;
  pf::test::Ui()->Clear();
  EXPECT_TRUE(jf.Run());
  ExpectWellFormed(f, "aborted");
  int repeats = 0;
  for (auto& [n, ps] : f.Tables())
    if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], 2, pairing::MeetRule::Old)) ++repeats;
  EXPECT_EQ(repeats, 4);
  EXPECT_EQ(jf.Ended(), PairStop::Aborted);
  EXPECT_EQ(jf.RepeatsLeft(), repeats);
  EXPECT_EQ(jf.SecondByesLeft(), 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << "the caller reports the stop";
  // The same round searched: nothing to report.
  f.StartRound(2);
  CArrangedSumJf again(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  again.Run();
  EXPECT_EQ(again.Ended(), PairStop::None);
  EXPECT_EQ(again.RepeatsLeft(), 0);
}

// An odd field after a first round from the first-round pairer: the end of
// each score group (and the bye at the bottom) cannot be paired under the
// colour rules, and every table there used to backtrack through the tables
// before it, first for a fresh 20,000 attempts, then until the run's
// backtracking budget was spent. The search now sees that no arrangement of
// those tables can help and gives the rule up at once: it ends far below the
// budget and the step guard, with every entrant seated and no repeat.
TEST(OldAlgorithm, AnOddFieldEndsWithinTheBacktrackingBudget) {
  PairField f;
  f.AddMany(499);
  std::mt19937 rng(499);
  PlayFirstRound(f, rng);
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  EXPECT_TRUE(jf.Run());
  ExpectWellFormed(f, "odd field");
  EXPECT_LT(jf.Backtracked, CArrangedSumJf::kBacktrackFloor / 10);
  EXPECT_LT(jf.Steps, CArrangedSumJf::kBacktrackFloor);
  EXPECT_EQ(jf.Ended(), PairStop::None);
  for (auto& [n, ps] : f.Tables()) {
    if (ps.size() == 2) {
      EXPECT_FALSE(pairing::HaveMet(ps[0], ps[1], 2, pairing::MeetRule::Old)) << "table " << n;
    }
  }
}

// Even fields after a first round: a score group whose free entrants all
// lean to the side its head leans to, with every table already made from it
// holding one of them, cannot be closed under the balance rule by any
// rearrangement of those tables. The search gives the rule up there at once
// instead of backtracking through the group until its budget is spent;
// everyone is seated, with no repeat.
TEST(OldAlgorithm, AColourSurplusAtTheEndOfAScoreGroupIsGivenUpWithoutBacktracking) {
  for (const int n : {120, 400, 1000}) {
    PairField f;
    f.AddMany(n);
    std::mt19937 rng(static_cast<unsigned>(n));
    PlayFirstRound(f, rng);
    CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
    EXPECT_TRUE(jf.Run());
    const std::string what = std::to_string(n) + " entrants";
    ExpectWellFormed(f, what);
    EXPECT_LT(jf.Backtracked, CArrangedSumJf::kBacktrackFloor / 10) << what;
    EXPECT_EQ(jf.Ended(), PairStop::None) << what;
    for (auto& [t, ps] : f.Tables()) {
      if (ps.size() == 2) {
        EXPECT_FALSE(pairing::HaveMet(ps[0], ps[1], 2, pairing::MeetRule::Old)) << what << ", table " << t;
      }
    }
  }
}

// One score group in which more entrants lean one way than not, under the
// balance rule (their balance) or the rule against a third game on one side
// (two games in a row there), while a few tables of the group hold none of
// them (an entrant level on sides, a pair of the other side): the tables
// cannot be arranged so that every one of them finds a partner, whichever
// tables came first. The search gives the rule up at the first head left
// without one instead of backtracking through the group until its budget is
// spent; everyone is seated once.
TEST(OldAlgorithm, AScoreGroupWithMoreEntrantsLeaningOneWayIsGivenUpWithoutBacktracking) {
  struct Case {
    const char* what;
    int order;                  // colour rule
    int leanRun, leanBalance;   // the surplus
    int otherRun, otherBalance;  // the rest
  } cases[] = {
      {"balance", 0, 1, 1, -1, -1},
      {"balance under the strict rule", 1, 1, 1, -1, -1},
      {"two in a row, balance level", 1, -2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(500);
    f.StartRound(3);
    f.bout.order = static_cast<unsigned char>(c.order);
    int k = 0;
    for (player* p : f.All()) {
      // The group of 400 on two points, 212 of them leaning; a group of 100
      // below it whose entrants the surplus may float down to. The group's
      // first three tables go to an entrant level on sides and one of the
      // rest each.
      const bool leans = k >= 6 && k < 400 && (k - 6) % 15 < 8;
      p->ColorRun = leans ? c.leanRun : c.otherRun;
      p->ColorBalance = leans ? c.leanBalance : c.otherBalance;
      if (k < 6 && k % 2 == 0) p->ColorRun = p->ColorBalance = 0;
      p->integral = k < 400 ? 2.0f : 1.0f;
      ++k;
    }
    CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
    EXPECT_TRUE(jf.Run()) << c.what;
    ExpectWellFormed(f, c.what);
    EXPECT_LT(jf.Backtracked, CArrangedSumJf::kBacktrackFloor / 10) << c.what;
    EXPECT_EQ(jf.Ended(), PairStop::None) << c.what;
  }
}

TEST(OldAlgorithm, ProgressRunsOverEveryEntrant) {
  CTextProgressCtrl bar;
  PairField f;
  f.AddMany(7);
  f.StartRound(2);
  pf::test::Ui()->Clear();
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, &bar);
  jf.Run();
  const auto ev = pf::test::Ui()->ProgressEvents();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.front().kind, ui::ProgressEvent::Range);
  EXPECT_EQ(ev.front().b, 8);  // seven and the phantom
  bool reachedEnd = false;
  for (const auto& e : ev) reachedEnd = reachedEnd || (e.kind == ui::ProgressEvent::Pos && e.a == 8);
  EXPECT_TRUE(reachedEnd);
}

// The classic pairer asked for a later round: sides by level with rule 3,
// tables ordered by score.
TEST(ClassicLaterRound, LevelSidesAndTableOrder) {
  PairField f;
  f.AddMany(4);
  f.PlayedRound(1, {{1, 2}, {3, 4}});
  f.ByNumber(3)->CurRival->result = 1;
  f.ByNumber(3)->CurRival->score = 2.0f;
  f.ByNumber(4)->CurRival->result = 2;
  f.ByNumber(4)->CurRival->score = 0.0f;
  f.StartRound(2);
  f.SetLevel(f.ByNumber(1), 3);
  f.SetLevel(f.ByNumber(2), 1);
  f.SetLevel(f.ByNumber(3), 2);
  f.SetLevel(f.ByNumber(4), 6);
  CArrangedSUM s(0, 0, nullptr);
  ASSERT_EQ(s.PardonArrang(f.head, 2, 2, 0, 1, 3, 0, 1, 0, 9, 0, 0, 0), 1);
  ExpectWellFormed(f, "classic round 2");
  auto t = f.Tables();
  for (auto& [n, ps] : t) {
    EXPECT_FALSE(pairing::HaveMet(ps[0], ps[1], 2, pairing::MeetRule::Classic)) << n;
    EXPECT_LT(ps[0]->pLevel->Mark, ps[1]->pLevel->Mark) << "table " << n;
  }
  // Entrant 3 leads with 2 points: its table is table 1.
  EXPECT_EQ(f.ByNumber(3)->CurRival->Seat, 1);
}

}  // namespace

namespace {

// Everyone on one point after round 1, entrant 1 by a bye: the order of an
// even round would leave 1 for the bye again. Both pairers of later rounds
// avoid it and every repeat.
TEST(LaterRoundBye, NoSecondByeWhileAnotherEntrantCanTakeIt) {
  for (bool old : {false, true}) {
    PairField f;
    f.AddMany(5);
    f.PlayedRound(1, {{2, 3}, {4, 5}, {1, 0}});
    f.ByNumber(1)->CurRival->score = 1.0f;
    f.StartRound(2);
    if (old) {
      RunOld(f);
    } else {
      CArrangedSUM s(0, 0, nullptr);
      ASSERT_EQ(s.PardonArrang(f.head, 2, 2, 0, 1, 0, 0, 1, 0, 9, 0, 0, 0), 1);
    }
    const std::string what = old ? "old algorithm" : "classic";
    ExpectWellFormed(f, what);
    EXPECT_EQ(f.ByNumber(1)->CurRival->rival, 0) << what;
    for (auto& [n, ps] : f.Tables())
      if (ps.size() == 2) {
        EXPECT_FALSE(pairing::HaveMet(ps[0], ps[1], 2, pairing::MeetRule::Old)) << what;
      }
  }
}

}  // namespace

namespace {

TEST(OldAlgorithm, TinyFieldsEnd) {
  for (int n : {0, 1, 2, 3}) {
    PairField f;
    f.AddMany(n);
    if (n > 0) f.PlayedRound(1, {{1, 0}});  // entrant 1 has had a bye
    f.StartRound(2);
    RunOld(f);
    ExpectWellFormed(f, "n " + std::to_string(n));
    if (n == 3) {
      EXPECT_EQ(f.ByNumber(1)->CurRival->rival, 0);
    }
  }
}

}  // namespace

namespace {

// Entrants 1 and 2 each moved first in the last two rounds; 2 comes first
// in 1's list of opponents. Colour rule 1 keeps them apart.
TEST(OldAlgorithm, StrongClashKeepsTwoLongRunsApartUnderRuleOne) {
  for (int order : {0, 1}) {
    PairField f;
    f.AddMany(4);
    f.StartRound(3);
    f.bout.order = order;
    f.bout.move = 1;
    f.group.Match.bUpXhys = 0;  // no balance rule, so only the clash rule decides
    auto set = [&](int n, int run, int balance) {
      f.ByNumber(n)->ColorRun = run;
      f.ByNumber(n)->ColorBalance = balance;
    };
    set(1, 2, 0);
    set(2, 2, -5);
    set(3, -1, 0);
    set(4, -1, 0);
    RunOld(f);
    const std::string what = "order " + std::to_string(order);
    ExpectWellFormed(f, what);
    const bool together = f.ByNumber(1)->CurRival->Seat == f.ByNumber(2)->CurRival->Seat;
    EXPECT_EQ(together, order == 0) << what;
  }
}

}  // namespace

namespace {

// After a full round robin of four, every pairing of round 4 repeats: first
// against last must still seat everyone (a repeat rather than an entrant
// without a table), and so must the other methods.
TEST(ClassicLaterRound, EveryoneSeatedWhenOnlyRepeatsAreLeft) {
  for (int method = 0; method <= 4; ++method) {
    PairField f;
    f.AddMany(4);
    f.PlayedRound(1, {{1, 2}, {3, 4}});
    f.PlayedRound(2, {{1, 3}, {2, 4}});
    f.PlayedRound(3, {{1, 4}, {2, 3}});
    f.StartRound(4);
    CArrangedSUM s(0, 0, nullptr);
    ASSERT_EQ(s.PardonArrang(f.head, 2, 4, 0, 1, 0, method, 1, 0, 9, 0, 0, 0), 1);
    ExpectWellFormed(f, "method " + std::to_string(method));
  }
}


// The search finds the first free member of a score group's orders, and
// counts the members leaning one way for its colour-surplus test, from what
// it keeps of the group and of the tables below instead of walking past
// the members already seated; a head that can find no opponent in a group
// leaning its way gives the rule up without walking the group, the members
// leaning the head's way that an order puts first are passed at once, and
// the meeting test reads what the search keeps of the entrants' earlier
// rounds instead of their records. Whole played
// tournaments by each method, under each colour rule, team setting and the
// long-runs-first option, get the same tables in every round as with the
// plain walk, after the same count of search steps.
TEST(OldAlgorithm, ShortCutsPairAsThePlainWalk) {
  struct Case {
    int entrants;
    unsigned seed;
    int method, order, evite;
    bool longRuns;
    PlayedTournament::Kind field;
  };
  constexpr auto kGentle = PlayedTournament::kGentle;
  constexpr auto kAsPlayed = PlayedTournament::kAsPlayed;
  const Case cases[] = {{301, 31, 0, 0, 0, false, kAsPlayed}, {264, 32, 1, 0, 0, false, kAsPlayed},
                        {333, 33, 2, 0, 0, false, kAsPlayed}, {240, 34, 0, 1, 2, true, kAsPlayed},
                        {215, 35, 1, 1, 1, false, kAsPlayed}, {190, 36, 2, 2, 0, true, kAsPlayed},
                        {160, 37, 0, 0, 2, false, kGentle},   {287, 38, 1, 1, 0, true, kGentle},
                        {63, 39, 2, 0, 1, false, kGentle}};
  for (const Case& k : cases) {
    std::vector<std::map<int, std::vector<int>>> byWay[2];
    std::vector<std::pair<long, long>> stepsByWay[2];
    for (int way = 0; way < 2; ++way) {
      CArrangedSumJf::shortCuts = way == 1;
      PlayedTournament play(k.entrants, k.seed, k.field);
      play.Field().group.bArrangeLj = k.longRuns ? 1 : 0;
      ASSERT_TRUE(play.PairFirstRound());
      play.Play();
      for (int r = 2; r <= 7; ++r) {
        play.StartRound(r, k.method);
        PairField& f = play.Field();
        f.bout.order = static_cast<unsigned char>(k.order);
        f.bout.evite = static_cast<unsigned char>(k.evite);
        CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        EXPECT_TRUE(jf.Run());
        byWay[way].push_back(f.Numbers());
        stepsByWay[way].emplace_back(jf.Steps, jf.Backtracked);
        play.Play();
      }
    }
    for (size_t r = 0; r < byWay[0].size(); ++r) {
      const std::string what = std::to_string(k.entrants) + " entrants, seed " + std::to_string(k.seed) +
                               ", method " + std::to_string(k.method) + ", round " + std::to_string(r + 2);
      EXPECT_EQ(byWay[0][r], byWay[1][r]) << what;
      // The steps skipped are counted as made, so the budgets end the
      // search where they did.
      EXPECT_EQ(stepsByWay[0][r], stepsByWay[1][r]) << what;
    }
  }
  CArrangedSumJf::shortCuts = true;
}

// The entrant standing for the bye is told by its name with the blanks
// left out; the search tells every other name apart without building it
// anew. The placeholder however spelt, and names that only look like it,
// pair as with the names' full test.
TEST(OldAlgorithm, TheByePlaceholderIsToldByItsNameHoweverSpelt) {
  struct Case {
    const char* name;
    bool placeholder;
  } cases[] = {{"轮空", true},     {"轮 空", true},   {"\t轮空 ", true}, {"轮\xE3\x80\x80空", true},
               {"轮空队", false}, {"空轮", false}, {"轮", false},      {"P轮空", false}};
  for (const Case& c : cases) {
    std::map<int, std::vector<int>> byWay[2];
    long steps[2] = {};
    for (int way = 0; way < 2; ++way) {
      CArrangedSumJf::shortCuts = way == 1;
      PairField f;
      f.AddMany(9);
      f.Add(c.name, 10);
      ASSERT_EQ(pairing::IsNullPlayer(f.ByNumber(10)), c.placeholder) << c.name;
      f.PlayedRound(1, {{1, 10}, {2, 3}, {4, 5}, {6, 7}, {8, 9}});
      f.StartRound(2);
      CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
      EXPECT_TRUE(jf.Run()) << c.name;
      ExpectWellFormed(f, c.name);
      byWay[way] = f.Numbers();
      steps[way] = jf.Steps;
    }
    EXPECT_EQ(byWay[0], byWay[1]) << c.name;
    EXPECT_EQ(steps[0], steps[1]) << c.name;
  }
  CArrangedSumJf::shortCuts = true;
}

// After a full round robin of four, round 4 finds a pairing without a
// repeat only where the first round's games do not count as meetings: both
// entrants of each table sat out, or both lost by forfeit where the group
// does not count forfeits as games. The search's own meeting test (read
// from what it keeps of the entrants' rounds) and the plain walk's (the
// records) pair the same way, and the round holds no repeat under the
// records' test where one can be avoided.
TEST(OldAlgorithm, RoundsThatAreNoMeetingLeaveThePairFree) {
  struct Case {
    const char* what;
    unsigned char first, second;  // the two results of each first-round table
    bool waiver;                  // forfeits do not count as games
    bool avoidable;               // round 4 can be paired without a repeat
  } cases[] = {
      {"both forfeited, forfeits not counted", RESULT_FORFEITED, RESULT_FORFEITED, true, true},
      {"withdrawn and forfeited, forfeits not counted", RESULT_WITHDRAWN, RESULT_FORFEITED, true, true},
      {"both forfeited, forfeits counted", RESULT_FORFEITED, RESULT_FORFEITED, false, false},
      {"both sat out", RESULT_OUT, RESULT_OUT, false, true},
      {"one forfeited", RESULT_FORFEITED, RESULT_WIN, true, false},
  };
  for (const Case& c : cases) {
    std::map<int, std::vector<int>> byWay[2];
    long steps[2] = {};
    for (int way = 0; way < 2; ++way) {
      CArrangedSumJf::shortCuts = way == 1;
      PairField f;
      f.AddMany(4);
      f.PlayedRound(1, {{1, 2}, {3, 4}});
      for (int n : {1, 3}) f.ByNumber(n)->CurRival->result = c.first;
      for (int n : {2, 4}) f.ByNumber(n)->CurRival->result = c.second;
      f.PlayedRound(2, {{1, 3}, {2, 4}});
      f.PlayedRound(3, {{1, 4}, {2, 3}});
      f.StartRound(4);
      f.group.Match.bWaiverCp = c.waiver ? 1 : 0;
      CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
      EXPECT_TRUE(jf.Run()) << c.what;
      ExpectWellFormed(f, c.what);
      int repeats = 0;
      for (auto& [t, ps] : f.Tables())
        if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], 4, pairing::MeetRule::Old, c.waiver)) ++repeats;
      EXPECT_EQ(repeats, c.avoidable ? 0 : 2) << c.what << (way ? ", kept rounds" : ", records");
      byWay[way] = f.Numbers();
      steps[way] = jf.Steps;
    }
    EXPECT_EQ(byWay[0], byWay[1]) << c.what;
    // The search itself went the same way, not only the last check.
    EXPECT_EQ(steps[0], steps[1]) << c.what;
  }
  CArrangedSumJf::shortCuts = true;
}

}  // namespace
