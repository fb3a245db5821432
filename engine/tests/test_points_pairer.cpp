// The points-system pairer: the frame (pre-set pairings, early bye, the
// placeholder, marks, table order), the colour rules, the window searches of
// the three methods, and random tournaments over nine rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "SelectionSort.h"
#include "engine/ArrangSumDw.h"
#include "pairing_fixture.h"
#include "played_tournament.h"
#include "colour_history.h"
#include "tables_digest.h"

namespace {

void RunNew(PairField& f, CListEx<Prefabricate*>* presets = nullptr) {
  CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, presets, nullptr);
  EXPECT_TRUE(dw.Run());
}

void SetScore(player* p, float s) { p->CurRival->integral = s; }

std::vector<std::pair<int, int>> Pairs(const PairField& f) {
  std::vector<std::pair<int, int>> out;
  for (auto& [n, ps] : f.Tables()) {
    int a = ps[0]->number, b = ps.size() > 1 ? ps[1]->number : 0;
    if (b && b < a) std::swap(a, b);
    out.push_back({a, b});
  }
  return out;
}

TEST(PointsPairer, AllowedConflicts) {
  struct Case {
    const char* what;
    int bout, tables, neutral, wPos, wNeg, sPos, sNeg, expected;
  } cases[] = {
      {"even round, more positive", 4, 4, 1, 2, 2, 3, 0, 1},
      {"odd round below zero is zero", 3, 3, 2, 0, 0, 2, 2, 0},
      {"even round, more negative", 2, 5, 0, 1, 2, 0, 3, 4},
      {"odd round, strong pairs cancel", 5, 6, 1, 1, 1, 3, 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CArrangSumDw::AllowedConflicts(c.bout, c.tables, c.neutral, c.wPos, c.wNeg, c.sPos, c.sNeg),
              c.expected)
        << c.what;
}

// The tables and entrants are numbered in the order of a selection sort
// that exchanges places; the fast sort must give that order exactly, ties
// included, whether the list starts sorted, nearly sorted or shuffled, and
// whether or not it is told how far the list is in order already.
TEST(PointsPairer, FastSortGivesTheSelectionSortOrderTiesIncluded) {
  struct Item {
    int key, id;
  };
  auto before = [](const Item& a, const Item& b) { return a.key < b.key; };
  std::mt19937 rng(62);
  for (int k = 0; k < 300; ++k) {
    const int n = std::uniform_int_distribution<int>(0, 70)(rng);
    const int keys = std::uniform_int_distribution<int>(1, 8)(rng);
    std::vector<Item> v;
    for (int i = 0; i < n; ++i) v.push_back({std::uniform_int_distribution<int>(0, keys)(rng), i});
    if (k % 3 == 0) {
      // A sorted run with a few entries after it, as the pairer's lists are.
      const size_t cut = v.size() - std::min<size_t>(v.size(), rng() % 5);
      std::stable_sort(v.begin(), v.begin() + static_cast<long>(cut), before);
    }
    const size_t from = k % 4 == 0 && !v.empty() ? rng() % v.size() : 0;
    // Every other case is told a part of the leading run in order.
    size_t inOrder = 0;
    if (k % 2 == 0 && from < v.size()) {
      size_t run = from + 1;
      while (run < v.size() && !before(v[run], v[run - 1])) ++run;
      inOrder = from + (run - from) * (rng() % 5) / 4;
    }
    std::vector<Item> plain = v;
    for (size_t i = from; i < plain.size(); ++i) {
      size_t choice = i;
      for (size_t j = i + 1; j < plain.size(); ++j)
        if (before(plain[j], plain[choice])) choice = j;
      std::swap(plain[i], plain[choice]);
    }
    pairing::SwapSelectionSort(v, from, before, inOrder);
    ASSERT_EQ(v.size(), plain.size());
    for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i].id, plain[i].id) << "case " << k << " place " << i;
  }
}

// Tables put in front of an ordered list (the bottom-up phase's) are sorted
// into it by placing only them: the order is the plain selection sort's,
// ties included, whether they belong at the front, among the ordered ones,
// behind them all or spread over the list, and with the ordered part
// told shorter than it is.
TEST(PointsPairer, SortIntoAnOrderedRunGivesTheSelectionSortOrder) {
  struct Item {
    int key, id;
  };
  auto before = [](const Item& a, const Item& b) { return a.key < b.key; };
  enum Where { kFront, kAmong, kBehind, kAnywhere };
  struct Case {
    const char* what;
    Where where;
    int keys;       // distinct keys of the ordered part: few make ties
    bool toldLess;  // the ordered part is told to start later than it does
  };
  const Case cases[] = {
      {"in front, ties", kFront, 3, false},        {"in front, distinct", kFront, 60, false},
      {"among them, ties", kAmong, 4, false},      {"among them, distinct", kAmong, 80, false},
      {"behind them all", kBehind, 5, false},      {"spread, ties", kAnywhere, 3, false},
      {"spread, distinct", kAnywhere, 90, false},  {"spread, told less", kAnywhere, 4, true},
  };
  std::mt19937 rng(91);
  for (const Case& c : cases) {
    for (int k = 0; k < 120; ++k) {
      const int ordered = std::uniform_int_distribution<int>(0, 60)(rng);
      const int ahead = std::uniform_int_distribution<int>(0, 7)(rng);
      std::vector<Item> v;
      int id = 0;
      for (int i = 0; i < ahead; ++i) {
        int key = 0;
        switch (c.where) {
          case kFront: key = -1 - static_cast<int>(rng() % 3); break;
          case kAmong: key = std::uniform_int_distribution<int>(0, c.keys)(rng); break;
          case kBehind: key = c.keys + 1 + static_cast<int>(rng() % 3); break;
          case kAnywhere: key = std::uniform_int_distribution<int>(-2, c.keys + 2)(rng); break;
        }
        v.push_back({key, id++});
      }
      std::vector<Item> run;
      for (int i = 0; i < ordered; ++i) run.push_back({std::uniform_int_distribution<int>(0, c.keys)(rng), id++});
      std::stable_sort(run.begin(), run.end(), before);
      v.insert(v.end(), run.begin(), run.end());
      size_t from = static_cast<size_t>(ahead);
      if (c.toldLess && !run.empty()) from += rng() % run.size();
      std::vector<Item> plain = v;
      for (size_t i = 0; i < plain.size(); ++i) {
        size_t choice = i;
        for (size_t j = i + 1; j < plain.size(); ++j)
          if (before(plain[j], plain[choice])) choice = j;
        std::swap(plain[i], plain[choice]);
      }
      pairing::SwapSelectionSortIntoRun(v, from, before);
      ASSERT_EQ(v.size(), plain.size());
      for (size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i].id, plain[i].id) << c.what << ", case " << k << " place " << i;
    }
  }
}

// Accepts every pair; records nothing.
struct AcceptAll : CArrangSumDw::PermCheck {
  bool Pair(const std::vector<int>&, int, int&) override { return true; }
};

TEST(PointsPairer, EvenWindowTestsTheTwinOfItsOwnOrder) {
  AcceptAll all;
  long visited = 0;
  const std::vector<int> plain = CArrangSumDw::PermPlain(6, 3, false, all, visited);
  EXPECT_EQ(plain, (std::vector<int>{0, 1, 2, 3, 5, 4}));
  EXPECT_EQ(visited, 2);
  const std::vector<int> pruned = CArrangSumDw::PermPruned(6, 3, false, all, visited);
  EXPECT_EQ(pruned, plain);
  // An odd window tests its own order first.
  EXPECT_EQ(CArrangSumDw::PermPlain(5, 3, true, all, visited), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A random rule over pairs of positions with a cap on "same-side" pairs,
// like the colour count of a window.
struct RandomRule : CArrangSumDw::PermCheck {
  std::vector<std::vector<int>> kind;  // 0 refused, 1 fine, 2 counts as a conflict
  std::vector<int> bye;
  int cap = 0;
  int tables = 0;
  int modulus = 0;  // above 0: a last rule on the pairs made, passing few sets of them
  bool TablesMatter() const override { return modulus > 0; }
  bool Complete(const std::vector<int>& ord) override {
    if (!modulus) return true;
    int h = 0;
    for (size_t i = 0; i + 1 < ord.size() && static_cast<int>(i / 2) < tables; i += 2)
      h += std::min(ord[i], ord[i + 1]) * 7 + std::max(ord[i], ord[i + 1]) * 3;
    return h % modulus == 0;
  }
  bool Pair(const std::vector<int>& ord, int k, int& conflicts) override {
    const size_t i = static_cast<size_t>(2 * k);
    if (i + 1 >= ord.size()) return bye[static_cast<size_t>(ord[i])] != 0;
    const int v = kind[static_cast<size_t>(ord[i])][static_cast<size_t>(ord[i + 1])];
    if (v == 0) return false;
    if (v == 2 && ++conflicts > cap) return false;
    return true;
  }
};

TEST(PointsPairer, PrunedSearchAcceptsWhatThePlainEnumerationAccepts) {
  for (unsigned seed = 1; seed <= 120; ++seed) {
    std::mt19937 rng(seed);
    const int n = std::uniform_int_distribution<int>(2, 8)(rng);
    RandomRule rule;
    rule.kind.assign(static_cast<size_t>(n), std::vector<int>(static_cast<size_t>(n), 1));
    rule.bye.assign(static_cast<size_t>(n), 1);
    const int refuse = std::uniform_int_distribution<int>(0, 80)(rng);
    for (auto& row : rule.kind)
      for (int& v : row) {
        const int x = std::uniform_int_distribution<int>(0, 99)(rng);
        v = x < refuse ? 0 : (x % 3 == 0 ? 2 : 1);
      }
    for (int& b : rule.bye) b = static_cast<int>(rng() % 2);
    rule.cap = static_cast<int>(rng() % 3);
    const bool bye = n % 2 != 0;
    const int tables = bye ? (n + 1) / 2 : n / 2 - static_cast<int>(rng() % 2);
    rule.tables = tables;
    const int moduli[] = {0, 2, 3, 5, 7};
    rule.modulus = moduli[rng() % 5];
    long v1 = 0, v2 = 0;
    const auto plain = CArrangSumDw::PermPlain(n, tables, bye, rule, v1);
    const auto pruned = CArrangSumDw::PermPruned(n, tables, bye, rule, v2);
    EXPECT_EQ(plain, pruned) << "seed " << seed << ", window of " << n;
    EXPECT_LE(v2, v1) << "seed " << seed;
  }
}

// The short cuts of large fields: greedy passes take partners from sorted
// orders of the group and merge set-aside entrants back in, a window whose
// colour count must rise skips the counts at which no order can pass, and
// the exchange search of the first-against-last and halves methods skips
// the same-side limits below what its window's leanings force (windows
// sorted with the long runs first put the entrants leaning one way
// together). Whole played tournaments by each method, under the colour
// rules and team settings that steer them, get the same tables in every
// round as the plain walk, sorts and a search at every count give, for
// fewer pair tests.
TEST(PointsPairer, ShortCutsPairAsThePlainWay) {
  struct Case {
    int entrants;
    unsigned seed;
    int method, order, evite;
    bool longRuns;
    PlayedTournament::Kind field;
  };
  constexpr auto kGentle = PlayedTournament::kGentle;
  constexpr auto kAsPlayed = PlayedTournament::kAsPlayed;
  const Case cases[] = {{160, 11, 0, 0, 0, false, kGentle},  {301, 12, 0, 1, 0, false, kGentle},
                        {240, 13, 0, 0, 2, true, kGentle},   {415, 14, 0, 1, 1, true, kGentle},
                        {63, 139, 0, 0, 0, false, kGentle},  {280, 16, 1, 0, 0, false, kGentle},
                        {333, 17, 2, 1, 2, false, kGentle},  {190, 18, 1, 0, 1, false, kGentle},
                        {357, 19, 0, 0, 0, false, kAsPlayed}, {264, 20, 0, 1, 2, true, kAsPlayed},
                        {311, 21, 1, 0, 0, false, kAsPlayed}, {229, 22, 2, 1, 0, false, kAsPlayed},
                        {260, 23, 1, 0, 0, true, kAsPlayed},  {345, 24, 2, 0, 0, true, kAsPlayed},
                        {290, 25, 1, 1, 2, true, kAsPlayed},  {372, 26, 2, 1, 2, true, kAsPlayed},
                        {250, 27, 2, 0, 1, true, kGentle},  {330, 28, 1, 0, 0, true, kGentle}};
  const size_t savedFrom = CArrangSumDw::greedyIndexFrom;
  // Orders and pairs compared by the adjacent method's rounds and by the
  // other two methods' rounds, the plain way and with the short cuts.
  long compared[2][2] = {{0, 0}, {0, 0}};
  for (const Case& k : cases) {
    std::vector<std::map<int, std::vector<int>>> byWay[2];
    for (int way = 0; way < 2; ++way) {
      CArrangSumDw::shortCuts = way == 1;
      CArrangSumDw::greedyIndexFrom = 2;
      PlayedTournament play(k.entrants, k.seed, k.field);
      play.Field().group.bArrangeLj = k.longRuns ? 1 : 0;
      ASSERT_TRUE(play.PairFirstRound());
      play.Play();
      for (int r = 2; r <= 7; ++r) {
        play.StartRound(r, k.method);
        PairField& f = play.Field();
        f.bout.order = k.order;
        f.bout.evite = static_cast<unsigned char>(k.evite);
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        compared[k.method == 0 ? 0 : 1][way] += dw.compared;
        byWay[way].push_back(f.Numbers());
        play.Play();
      }
    }
    for (size_t r = 0; r < byWay[0].size(); ++r)
      EXPECT_EQ(byWay[0][r], byWay[1][r]) << k.entrants << " entrants, seed " << k.seed << ", method " << k.method
                                          << ", round " << r + 2;
  }
  CArrangSumDw::shortCuts = true;
  CArrangSumDw::greedyIndexFrom = savedFrom;
  EXPECT_LT(compared[0][1], compared[0][0]) << "the colour counts were searched one by one";
  EXPECT_LT(compared[1][1], compared[1][0]) << "the exchange searches tried the limits no pairing can keep";
}

// The tables that played tournaments get from the pairer, as a digest of
// every table of rounds 2 to 7: by each method under the default options,
// and by each method under the rule against a third game on one side with
// team-mates kept apart where possible, on fields small enough that no
// round reaches its budget nor the caps on the work after a reopening. The
// adjacent method's are those it gave before its greedy passes and its
// searches after a reopening were made cheaper for large fields; the other
// two methods' are those since they refuse pairs whose sides give a third
// game in a row on one side. Under that rule no greedy pass seats two
// entrants leaning strongly to one side, which the adjacent method's pass
// did where the window's count left room; and the halves method reopens
// only the tables that bring a window a partner it lacks.
TEST(PointsPairer, PlayedTournamentsPairAsBefore) {
  struct Case {
    int entrants;
    unsigned seed;
    int method, order, evite;
    PlayedTournament::Kind field;
    const char* digest;
  };
  constexpr auto kGentle = PlayedTournament::kGentle;
  constexpr auto kAsPlayed = PlayedTournament::kAsPlayed;
  const Case cases[] = {
      {611, 71, 0, 0, 0, kAsPlayed, "c5f64003a3a85678"}, {1000, 72, 0, 0, 0, kGentle, "d299831e9c7761b4"},
      {1201, 73, 0, 0, 0, kAsPlayed, "be3a7f35512a46a3"}, {430, 74, 0, 1, 2, kAsPlayed, "7d1247225e583e5e"},
      {517, 75, 0, 1, 2, kGentle, "9665e6379e32bb9f"}, {380, 76, 0, 1, 0, kAsPlayed, "083266c7dda50c0b"},
      {700, 77, 1, 0, 0, kAsPlayed, "49305f2d56e9a5a9"}, {451, 78, 1, 1, 2, kAsPlayed, "607707011da1a462"},
      {650, 79, 2, 0, 0, kAsPlayed, "845a23dadd035c85"}, {463, 80, 2, 1, 2, kAsPlayed, "78863a0765b9c932"},
      {540, 81, 1, 0, 0, kGentle, "bf2c0558cc5280d5"}, {545, 82, 2, 0, 0, kGentle, "f747bef29022b346"},
      {2003, 83, 0, 0, 0, kAsPlayed, "8def261ad10f8338"}, {1500, 84, 0, 1, 2, kAsPlayed, "f2f8b791d3276799"},
      {1900, 86, 1, 0, 0, kAsPlayed, "e99fd77f3cdea6b8"}};
  for (const Case& k : cases) {
    PlayedTournament play(k.entrants, k.seed, k.field);
    ASSERT_TRUE(play.PairFirstRound());
    play.Play();
    TablesDigest digest;
    for (int r = 2; r <= 7; ++r) {
      play.StartRound(r, k.method);
      PairField& f = play.Field();
      f.bout.order = k.order;
      f.bout.evite = static_cast<unsigned char>(k.evite);
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      const long n = k.entrants;
      EXPECT_EQ(dw.searchesSkipped, 0) << n << " entrants, round " << r << ": the budget was reached";
      EXPECT_LT(dw.retryEntrants, std::max(CArrangSumDw::kRetryFloor, CArrangSumDw::kRetryEntrantsPerEntrant * n))
          << n << " entrants, round " << r << ": the passes after a reopening were stopped";
      EXPECT_LT(dw.reopenWork, std::max(CArrangSumDw::kReopenWorkFloor, CArrangSumDw::kReopenWorkPerEntrant * n))
          << n << " entrants, round " << r << ": the reopenings were stopped";
      digest.Add(f);
      play.Play();
    }
    EXPECT_EQ(digest.Hex(), k.digest) << k.entrants << " entrants, seed " << k.seed << ", method " << k.method
                                      << ", order " << k.order << ", evite " << k.evite;
  }
}

TEST(PointsPairer, PlaceholderSitsAloneAtTheBottomAndItsOpponentGetsRival3) {
  PairField f;
  f.AddMany(5);
  player* nul = f.Add("轮 空", 6);
  f.StartRound(2);
  for (int i = 1; i <= 5; ++i) SetScore(f.ByNumber(i), i <= 2 ? 2.0f : 1.0f);
  RunNew(f);
  ExpectWellFormed(f, "placeholder");
  EXPECT_EQ(nul->WorkValue, 1);
  int opp = 0;
  for (auto& [n, ps] : f.Tables())
    for (size_t i = 0; i < ps.size(); ++i)
      if (ps[i] == nul) {
        ASSERT_EQ(ps.size(), 2u);
        player* o = ps[1 - i];
        opp = o->number;
        EXPECT_EQ(o->CurRival->rival, 3);
        EXPECT_EQ(o->CurRival->move, 2) << "floats down against -1000";
        EXPECT_EQ(nul->CurRival->move, 1);
      }
  EXPECT_GT(opp, 2) << "a lower-scored entrant meets the placeholder";
}

TEST(PointsPairer, EarlyByeWhenOnlyOneMayMeetThePlaceholder) {
  PairField f;
  f.AddMany(5);
  player* nul = f.Add("轮空", 6);
  // Round 1: 1-2, 3-4, 5 against the placeholder; round 2 gives 3 and 4
  // their turn against it; only... everyone but 2 has met it by round 3.
  f.PlayedRound(1, {{1, 2}, {3, 6}, {4, 5}});
  f.PlayedRound(2, {{1, 6}, {2, 3}, {4, 5}});
  f.PlayedRound(3, {{4, 6}, {1, 3}, {2, 5}});
  f.PlayedRound(4, {{5, 6}, {1, 4}, {2, 3}});
  f.StartRound(5);
  f.bout.tcNull = 0;
  RunNew(f);
  ExpectWellFormed(f, "early bye");
  const auto t = f.Tables();
  // 2 is the only one who has not met the placeholder: paired with it, and
  // the table comes after the top-down tables.
  ASSERT_EQ(nul->CurRival->Seat, 3);
  const auto& last = t.at(3);
  EXPECT_TRUE(last[0] == f.ByNumber(2) || last[1] == f.ByNumber(2));
}

TEST(PointsPairer, ForcedPairingsFirstPreferredByeLast) {
  PairField f;
  f.AddMany(9);
  f.StartRound(2);
  for (int i = 1; i <= 9; ++i) SetScore(f.ByNumber(i), static_cast<float>(10 - i));
  Prefabricate forcedLow{f.ByNumber(8), f.ByNumber(9), Prefabricate::Forced};
  Prefabricate forcedHigh{f.ByNumber(1), f.ByNumber(6), Prefabricate::Forced};
  Prefabricate bye{f.ByNumber(3), nullptr, Prefabricate::PreferredBye};
  player stranger;
  Prefabricate outsider{&stranger, f.ByNumber(2), Prefabricate::Forced};
  CListEx<Prefabricate*> presets;
  presets.push_back(&forcedLow);
  presets.push_back(&bye);
  presets.push_back(&forcedHigh);
  presets.push_back(&outsider);
  RunNew(f, &presets);
  ExpectWellFormed(f, "presets");
  const auto t = f.Numbers();
  // Forced tables ordered by table order: the higher score first.
  EXPECT_EQ(std::set<int>(t.at(1).begin(), t.at(1).end()), (std::set<int>{1, 6}));
  EXPECT_EQ(std::set<int>(t.at(2).begin(), t.at(2).end()), (std::set<int>{8, 9}));
  EXPECT_EQ(t.rbegin()->second, (std::vector<int>{3}));
  EXPECT_EQ(f.ByNumber(3)->CurRival->rival, 1);
  // The entry naming an entrant outside the list seats nobody.
  EXPECT_EQ(stranger.CurRival, nullptr);
  EXPECT_NE(f.ByNumber(2)->CurRival->Seat, 1);
  EXPECT_TRUE(presets.empty() || std::find(presets.begin(), presets.end(), &bye) == presets.end());
}

TEST(PointsPairer, MeetingTestHonoursDoubleForfeitsAndForfeitByes) {
  struct Case {
    const char* what;
    int res1, res2;  // results of entrants 1 and 2 when they met in round 1
    bool waiver;
    bool metAgain;   // whether round 2 may pair them again
  } cases[] = {
      {"both sat out", 5, 5, false, true},
      {"both forfeited, waiver set", 4, 6, true, true},
      {"both forfeited, no waiver", 4, 6, false, false},
      {"played", 3, 3, true, false},
  };
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(2);
    f.PlayedRound(1, {{1, 2}});
    f.ByNumber(1)->CurRival->result = static_cast<unsigned char>(c.res1);
    f.ByNumber(2)->CurRival->result = static_cast<unsigned char>(c.res2);
    f.StartRound(2);
    f.group.Match.bWaiverCp = c.waiver;
    RunNew(f);
    const bool together = f.ByNumber(1)->CurRival->Seat == f.ByNumber(2)->CurRival->Seat;
    // Two entrants always share the only table; what differs is whether
    // the pairer reached it by the search or by the last resort, which the
    // tables do not show. Check the test itself on a field of four instead.
    EXPECT_TRUE(together) << c.what;
    PairField g;
    g.AddMany(6);
    g.PlayedRound(1, {{1, 2}, {3, 4}, {5, 6}});
    g.ByNumber(1)->CurRival->result = static_cast<unsigned char>(c.res1);
    g.ByNumber(2)->CurRival->result = static_cast<unsigned char>(c.res2);
    g.StartRound(2);
    g.group.Match.bWaiverCp = c.waiver;
    // 1 and 2 lead, 3 and 5 follow, 4 and 6 trail.
    SetScore(g.ByNumber(1), 2);
    SetScore(g.ByNumber(2), 2);
    SetScore(g.ByNumber(4), 0);
    SetScore(g.ByNumber(6), 0);
    RunNew(g);
    const bool again = g.ByNumber(1)->CurRival->Seat == g.ByNumber(2)->CurRival->Seat;
    EXPECT_EQ(again, c.metAgain) << c.what;
  }
}

TEST(PointsPairer, ForfeitByeKeepsAnEntrantFromThePlaceholderWithTcNull) {
  for (int tc : {0, 1}) {
    PairField f;
    f.AddMany(3);
    player* nul = f.Add("轮空", 4);
    f.PlayedRound(1, {{1, 2}, {3, 4}});
    // 1's opponent forfeited in round 1: 1 won by forfeit.
    f.ByNumber(1)->CurRival->rival = 2;
    f.ByNumber(1)->CurRival->result = 1;
    f.StartRound(2);
    f.bout.tcNull = tc;
    SetScore(f.ByNumber(2), 3);
    SetScore(f.ByNumber(3), 3);
    RunNew(f);
    ExpectWellFormed(f, "tcNull");
    const bool withNull = f.ByNumber(1)->CurRival->Seat == nul->CurRival->Seat;
    if (tc) {
      EXPECT_FALSE(withNull) << "tcNull " << tc;
    } else {
      EXPECT_TRUE(withNull) << "tcNull " << tc;
    }
  }
}

TEST(PointsPairer, FloatAndByeMarks) {
  struct Case {
    const char* what;
    bool bOnly, bNullDn;
    int loneMove;  // move of entrant 3, alone at 1 point, floated down
    int byeMove;   // move of the bye
  } cases[] = {
      {"plain", false, false, 2, 0},
      {"alone gets no mark", true, false, 0, 0},
      {"bye is a down-float", false, true, 2, 2},
  };
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(5);
    f.StartRound(2);
    f.bout.move = 0;
    f.group.bOnly = c.bOnly;
    f.group.bNullDn = c.bNullDn;
    SetScore(f.ByNumber(1), 2);
    SetScore(f.ByNumber(2), 2);
    SetScore(f.ByNumber(3), 1);
    RunNew(f);
    ExpectWellFormed(f, c.what);
    player* lone = f.ByNumber(3);
    player* bye = nullptr;
    for (player* p : f.All())
      if (p->CurRival->rival == 1) bye = p;
    ASSERT_NE(bye, nullptr) << c.what;
    ASSERT_NE(bye, lone) << c.what;
    EXPECT_EQ(lone->CurRival->move, c.loneMove) << c.what;
    EXPECT_EQ(bye->CurRival->move, c.byeMove) << c.what;
  }
}

// An entrant alone in its score group carries the marker 1 while pairing;
// when it takes the bye without the down-float setting it keeps no mark
// (the data manager would count 1 as an up-float).
TEST(PointsPairer, LoneEntrantWithTheByeKeepsNoUpFloatMark) {
  for (int nullDn : {0, 1}) {
    PairField f;
    f.AddMany(3);
    f.StartRound(2);
    f.bout.move = 0;
    f.group.bNullDn = nullDn;
    SetScore(f.ByNumber(1), 2);
    SetScore(f.ByNumber(2), 1);
    SetScore(f.ByNumber(3), 0);
    RunNew(f);
    ExpectWellFormed(f, "bNullDn " + std::to_string(nullDn));
    EXPECT_EQ(f.ByNumber(3)->CurRival->rival, 1) << "bNullDn " << nullDn;
    EXPECT_EQ(f.ByNumber(3)->CurRival->move, nullDn ? 2 : 0) << "bNullDn " << nullDn;
  }
}

TEST(PointsPairer, HalvesPairTheUpperHalfAgainstTheLowerInOrder) {
  PairField f;
  f.AddMany(8);
  f.StartRound(2);
  f.bout.priority = 2;
  f.bout.order = 2;
  RunNew(f);
  EXPECT_EQ(Pairs(f), (std::vector<std::pair<int, int>>{{1, 5}, {2, 6}, {3, 7}, {4, 8}}));
  PairField g;
  g.AddMany(8);
  g.StartRound(2);
  g.bout.priority = 1;
  g.bout.order = 2;
  RunNew(g);
  EXPECT_EQ(Pairs(g), (std::vector<std::pair<int, int>>{{1, 8}, {2, 7}, {3, 6}, {4, 5}}));
}

// The first-against-last and halves methods keep apart two entrants whose
// sides by the balance rule would give one of them a third game in a row on
// one side, as the adjacent method does by choosing partners by their
// history: their passes and searches refuse such a pair the position gives,
// and a window that closes only with one is widened.
TEST(PointsPairer, HalfMethodsGiveNoThirdGameOnOneSide) {
  struct Entrant {
    float score;
    int balance, run;
  };
  // Two score groups of four; in the upper one the pair the position gives
  // sets 3, after two second moves, against an entrant the balance rule
  // sends first.
  const Entrant field[] = {{1, -1, -2}, {2, 2, 1}, {2, -1, -2}, {1, -2, -1},
                           {1, 0, 1},   {2, -2, -1}, {1, 0, 1}, {2, -2, -1}};
  for (const int method : {1, 2}) {
    PairField f;
    f.AddMany(8);
    f.StartRound(3);
    f.bout.priority = static_cast<unsigned char>(method);
    f.bout.order = 0;
    for (int i = 0; i < 8; ++i) {
      player* p = f.ByNumber(i + 1);
      SetScore(p, field[i].score);
      p->ColorBalance = field[i].balance;
      p->ColorRun = field[i].run;
    }
    RunNew(f);
    const std::string what = method == 1 ? "first against last" : "halves";
    ExpectWellFormed(f, what);
    for (auto& [n, ps] : f.Tables()) {
      ASSERT_EQ(ps.size(), 2u) << what;
      EXPECT_FALSE(ps[0]->ColorRun >= 2 || ps[1]->ColorRun <= -2)
          << what << ", table " << n << ": " << ps[0]->number << " against " << ps[1]->number
          << " gives a third game on one side";
    }
  }
}

// Whole played tournaments under the default options: the first-against-
// last and halves methods give no more entrants a third game in a row on
// one side than the adjacent method gives on the same fields, the reopened
// windows they leave to the adjacent search included.
TEST(PointsPairer, HalfMethodsSidesAsSoundAsTheAdjacent) {
  struct Case {
    int entrants;
    unsigned seed;
    PlayedTournament::Kind field;
  };
  const Case cases[] = {{610, 101, PlayedTournament::kGentle},
                        {777, 102, PlayedTournament::kGentle},
                        {948, 103, PlayedTournament::kGentle},
                        {401, 104, PlayedTournament::kAsPlayed},
                        {655, 105, PlayedTournament::kAsPlayed}};
  for (const Case& k : cases) {
    int thirds[3] = {0, 0, 0};
    for (int method = 0; method < 3; ++method) {
      PlayedTournament play(k.entrants, k.seed, k.field);
      ASSERT_TRUE(play.PairFirstRound());
      play.Play();
      for (int r = 2; r <= 7; ++r) {
        play.StartRound(r, method);
        PairField& f = play.Field();
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        play.Play();
      }
      thirds[method] = ColoursOf(play.Field()).thirdInRow;
    }
    for (int method = 1; method < 3; ++method)
      EXPECT_LE(thirds[method], thirds[0]) << k.entrants << " entrants, seed " << k.seed << ", method " << method;
  }
}

// The greedy passes of the two half methods: a lower entrant the first
// upper one may not meet is set aside and comes back, ordered, for the next
// upper entrant; an odd bottom window leaves its last lower entrant alone.
TEST(PointsPairer, HalfMethodsSetAsideAndRefill) {
  struct Case {
    const char* what;
    int method, entrants;
    std::vector<std::pair<int, int>> round1;    // all drawn
    std::vector<std::pair<int, int>> expected;  // sorted, bye as (n, 0)
  } cases[] = {
      {"halves, 1-5 met", 2, 8, {{1, 5}, {2, 3}, {4, 6}, {7, 8}}, {{1, 6}, {2, 5}, {3, 7}, {4, 8}}},
      {"first against last, 1-8 met", 1, 8, {{1, 8}, {2, 3}, {4, 6}, {5, 7}}, {{1, 7}, {2, 8}, {3, 6}, {4, 5}}},
      {"halves, seven with the bye", 2, 7, {}, {{1, 4}, {2, 5}, {3, 6}, {7, 0}}},
  };
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(c.entrants);
    if (!c.round1.empty()) f.PlayedRound(1, c.round1);
    f.StartRound(2);
    f.bout.priority = static_cast<unsigned char>(c.method);
    f.bout.order = 2;
    RunNew(f);
    ExpectWellFormed(f, c.what);
    auto pairs = Pairs(f);
    for (auto& pr : pairs)
      if (pr.first == 0) std::swap(pr.first, pr.second);
    std::sort(pairs.begin(), pairs.end());
    EXPECT_EQ(pairs, c.expected) << c.what;
  }
}

TEST(PointsPairer, LargeWindowPairedGreedilyIsNeverSearched) {
  for (int n : {11, 12, 40}) {
    PairField f;
    f.AddMany(n);
    f.StartRound(2);
    f.bout.order = 2;
    CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
    dw.Run();
    ExpectWellFormed(f, "n " + std::to_string(n));
    EXPECT_EQ(dw.compared, 0) << "n " << n;
  }
}

TEST(PointsPairer, SidesByColourHistoryAndTieRule) {
  struct Case {
    const char* what;
    int round, bTowXh;
    int bal1, run1, bal2, run2;
    int side1;
    int order;  // the round's colour rule
  } cases[] = {
      {"lower key first", 3, 0, 1, 1, -1, -1, 1},
      {"round 4 rule 0: higher number decides, negative moves first", 4, 0, -1, -1, -1, -1, 1},
      {"round 3 rule 0: lower number decides, negative moves first", 3, 0, -1, -1, -1, -1, 0},
      {"rule 4 round 4: higher number first", 4, 4, 1, 1, 1, 1, 1},
      {"rule 5 odd sum: lower number first", 4, 5, 1, 1, 1, 1, 0},
      // Equal keys, so the balances decide: 2's lower balance moves first,
      // its third first move in a row.
      {"balance rule: a third time on one side", 5, 0, 2, -1, 0, 2, 1, 0},
      {"avoiding a third time first: the balance gives way", 5, 0, 2, -1, 0, 2, 0, 1},
      {"avoiding a third time first: the balance rule already does", 5, 0, 2, 2, -1, -2, 1, 1},
  };
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(2);
    f.StartRound(c.round);
    f.bout.order = c.order;
    f.group.bTowXh = static_cast<BYTE>(c.bTowXh);
    player* a = f.ByNumber(1);
    player* b = f.ByNumber(2);
    a->ColorBalance = c.bal1;
    a->ColorRun = c.run1;
    b->ColorBalance = c.bal2;
    b->ColorRun = c.run2;
    RunNew(f);
    EXPECT_EQ(a->CurRival->order, c.side1) << c.what;
    EXPECT_EQ(a->CurRival->order + b->CurRival->order, 1) << c.what;
  }
}

TEST(PointsPairer, AbortSeatsEveryoneAndTheSettingStays) {
  PairField f;
  f.AddMany(31);
  f.StartRound(3);
  f.group.Match.xhBalance = 1;
  f.group.Match.eventType = 2;
  CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  dw.bStop = 1;
  EXPECT_TRUE(dw.Run());
  EXPECT_TRUE(dw.Stopped());
  ExpectWellFormed(f, "aborted");
  EXPECT_FALSE(dw.xhBalance);
  EXPECT_EQ(f.group.Match.xhBalance, 1) << "the organiser's setting is not changed";
}

TEST(PointsPairer, SameTeamAvoidance) {
  for (int evite : {0, 1, 2}) {
    PairField f;
    f.Add("A", 1, "红队");
    f.Add("B", 2, "红队");
    f.Add("C", 3, "蓝队");
    f.Add("D", 4, "蓝队");
    f.StartRound(2);
    f.bout.evite = static_cast<unsigned char>(evite);
    f.bout.order = 2;
    RunNew(f);
    const bool sameTeamMet = f.ByNumber(1)->CurRival->Seat == f.ByNumber(2)->CurRival->Seat;
    EXPECT_EQ(sameTeamMet, evite == 0) << "evite " << evite;
  }
}

// Four entrants of two teams, the cross pairs played already: either both
// team-mates meet, or two pairs lean strongly to the same side. "Where
// possible" gives way before any colour limit does; "strictly" never does.
TEST(PointsPairer, TeamAvoidanceWherePossibleGivesWayBeforeColours) {
  for (int evite : {1, 2}) {
    PairField f;
    f.Add("A", 1, "红队");
    f.Add("B", 2, "红队");
    f.Add("C", 3, "蓝队");
    f.Add("D", 4, "蓝队");
    f.PlayedRound(1, {{1, 4}, {3, 2}});
    f.StartRound(2);
    f.bout.evite = static_cast<unsigned char>(evite);
    f.bout.order = 0;
    const int colour[] = {2, -2, 2, -2};  // A and C first-movers, B and D second
    for (int i = 1; i <= 4; ++i) {
      f.ByNumber(i)->ColorBalance = colour[i - 1];
      f.ByNumber(i)->ColorRun = colour[i - 1];
    }
    RunNew(f);
    ExpectWellFormed(f, "evite " + std::to_string(evite));
    auto pairs = Pairs(f);
    std::sort(pairs.begin(), pairs.end());
    if (evite == 2) {
      EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {3, 4}})) << "team-mates meet, colours kept";
    } else {
      EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 3}, {2, 4}})) << "colours give way, teams kept apart";
    }
  }
}

// A window of more than ten entrants the greedy pass could not close: 14
// entrants in 7 tables after a reopening keep 6 greedy tables (the other
// two wait), with 5 greedy tables the first ten are searched, with none the
// window fails; without a reopening any greedy table is kept.
TEST(PointsPairer, LargeWindowAfterTheGreedyPass) {
  using LW = CArrangSumDw::LargeWindow;
  struct Case {
    int greedy;
    bool reopened;
    LW expected;
  } cases[] = {
      {6, true, LW::kKeepGreedyTables}, {5, true, LW::kSearchFirstTen}, {1, true, LW::kSearchFirstTen},
      {0, true, LW::kFail},             {3, false, LW::kKeepGreedyTables}, {0, false, LW::kSearchFirstTen},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CArrangSumDw::LargeWindowRule(c.greedy, c.reopened), c.expected)
        << c.greedy << " greedy tables, reopened " << c.reopened;
}

// The bottom score group cannot be closed (entrant 3 may meet none of its
// own group): the field is worked from the bottom up and 3 meets one of the
// leaders; a bottom remainder of two that met joins the last table made.
TEST(PointsPairer, BottomThatCannotCloseTurnsRound) {
  PairField f;
  f.AddMany(10);
  f.StartRound(2);
  f.bout.order = 2;
  SetScore(f.ByNumber(1), 2);
  SetScore(f.ByNumber(2), 2);
  std::vector<std::unique_ptr<Prefabricate>> own;
  CListEx<Prefabricate*> presets;
  for (int i = 4; i <= 10; ++i) {
    own.push_back(std::make_unique<Prefabricate>(Prefabricate{f.ByNumber(3), f.ByNumber(i), Prefabricate::Forbidden}));
    presets.push_back(own.back().get());
  }
  CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, &presets, nullptr);
  dw.Run();
  ExpectWellFormed(f, "turn round");
  const int t3 = f.ByNumber(3)->CurRival->Seat;
  EXPECT_TRUE(f.ByNumber(1)->CurRival->Seat == t3 || f.ByNumber(2)->CurRival->Seat == t3);
  EXPECT_GT(dw.borrowCount, 0);

  PairField g;
  g.AddMany(6);
  g.PlayedRound(1, {{1, 2}, {3, 4}, {5, 6}});
  g.StartRound(2);
  g.bout.order = 2;
  SetScore(g.ByNumber(1), 4);
  SetScore(g.ByNumber(3), 4);
  SetScore(g.ByNumber(2), 2);
  SetScore(g.ByNumber(4), 2);
  SetScore(g.ByNumber(5), 0);
  SetScore(g.ByNumber(6), 0);
  CArrangSumDw dg(g.head, &g.bout, &g.group, nullptr, nullptr, nullptr);
  dg.Run();
  ExpectWellFormed(g, "merge");
  const auto pairs = Pairs(g);
  EXPECT_EQ(pairs[0], (std::pair<int, int>{1, 3})) << "the leaders' table stays";
  EXPECT_NE(g.ByNumber(5)->CurRival->Seat, g.ByNumber(6)->CurRival->Seat);
  EXPECT_EQ(dg.splitCount, 1);
}

// Repeat meetings and second byes in the current round.
struct Faults {
  int repeats = 0;
  int secondByes = 0;
};

Faults Check(const PairField& f) {
  Faults out;
  for (auto& [n, ps] : f.Tables()) {
    if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], f.round, pairing::MeetRule::Old)) ++out.repeats;
    if (ps.size() == 1 && pairing::CheckNull(ps[0], f.round, f.bout.tcNull != 0)) ++out.secondByes;
  }
  return out;
}

// A round whose search budget is spent goes on without searching its
// windows, by every method (the exchange search of the first-against-last
// and halves methods counting against the same budget): played tournaments
// of small and large fields compare no order once it is spent, still seat
// everyone, with no repeat meeting and no second bye where a pairing
// without them exists.
TEST(PointsPairer, RoundPastItsSearchBudgetStaysClean) {
  struct Case {
    int entrants;
    unsigned seed;
    int order;
    int tcNull;
    PlayedTournament::Kind field;
    int method = 0;
  };
  constexpr auto kGentle = PlayedTournament::kGentle;
  constexpr auto kAsPlayed = PlayedTournament::kAsPlayed;
  const Case cases[] = {{12, 21, 0, 0, kGentle},      {17, 22, 1, 1, kGentle},      {40, 23, 0, 1, kGentle},
                        {121, 24, 1, 0, kGentle},     {300, 25, 0, 0, kGentle},     {41, 26, 0, 1, kAsPlayed},
                        {203, 27, 1, 0, kAsPlayed},   {14, 28, 0, 0, kGentle, 1},   {122, 29, 1, 1, kGentle, 1},
                        {251, 30, 0, 0, kAsPlayed, 1}, {19, 31, 1, 0, kGentle, 2},  {143, 32, 0, 1, kGentle, 2},
                        {276, 33, 1, 0, kAsPlayed, 2}};
  const long saved = CArrangSumDw::searchBudget;
  CArrangSumDw::searchBudget = 1;
  int skipped = 0;
  for (const Case& k : cases) {
    PlayedTournament play(k.entrants, k.seed, k.field);
    ASSERT_TRUE(play.PairFirstRound());
    play.Play();
    for (int r = 2; r <= 7; ++r) {
      play.StartRound(r, k.method);
      PairField& f = play.Field();
      f.bout.order = k.order;
      f.bout.tcNull = k.tcNull;
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      skipped += dw.searchesSkipped;
      const std::string what =
          std::to_string(k.entrants) + " entrants, method " + std::to_string(k.method) + ", round " + std::to_string(r);
      EXPECT_EQ(dw.compared, 0) << what << ": orders compared past the budget";
      ExpectWellFormed(f, what);
      std::vector<player*> in;
      for (player* p : f.All())
        if (p->CurRival->result != RESULT_OUT) in.push_back(p);
      const Faults faults = Check(f);
      if (faults.repeats || faults.secondByes) {
        EXPECT_FALSE(CleanPairingExists(in, r, f.bout.tcNull != 0))
            << what << ": " << faults.repeats << " repeat(s), " << faults.secondByes << " second bye(s)";
      }
      play.Play();
    }
  }
  CArrangSumDw::searchBudget = saved;
  EXPECT_GT(skipped, 0) << "no round reached its budget";
}

// The work after a reopening has caps of its own: the greedy passes run
// again with one more first pair excluded, and the searches of reopened
// windows, after which a failing window stops reopening. With both spent at
// once, rounds under the strict colour rule with team-mates kept apart stay
// well formed with no repeat or second bye that a clean pairing avoids, and
// pair otherwise than without the caps; rounds under the default options,
// whose windows hardly reopen, pair as without them.
TEST(PointsPairer, WorkAfterReopeningHasItsCaps) {
  struct Case {
    int entrants;
    unsigned seed;
    int method, order, evite;
    PlayedTournament::Kind field;
  };
  constexpr auto kGentle = PlayedTournament::kGentle;
  constexpr auto kAsPlayed = PlayedTournament::kAsPlayed;
  const Case cases[] = {{400, 91, 0, 1, 2, kAsPlayed}, {317, 92, 0, 1, 2, kGentle}, {352, 93, 2, 1, 2, kAsPlayed},
                        {420, 94, 0, 0, 0, kAsPlayed}, {301, 95, 2, 0, 0, kGentle},  {333, 96, 1, 1, 2, kAsPlayed}};
  const long savedRetry = CArrangSumDw::retryBudget, savedReopen = CArrangSumDw::reopenBudget;
  bool strictDiffers = false;
  for (const Case& k : cases) {
    std::vector<std::map<int, std::vector<int>>> byCap[2];
    for (int cap = 0; cap < 2; ++cap) {
      CArrangSumDw::retryBudget = CArrangSumDw::reopenBudget = cap;
      PlayedTournament play(k.entrants, k.seed, k.field);
      ASSERT_TRUE(play.PairFirstRound());
      play.Play();
      for (int r = 2; r <= 9; ++r) {
        play.StartRound(r, k.method);
        PairField& f = play.Field();
        f.bout.order = k.order;
        f.bout.evite = static_cast<unsigned char>(k.evite);
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        const std::string what = std::to_string(k.entrants) + " entrants, method " + std::to_string(k.method) +
                                 ", round " + std::to_string(r) + (cap ? ", caps spent" : "");
        ExpectWellFormed(f, what);
        const Faults faults = Check(f);
        if (faults.repeats || faults.secondByes) {
          std::vector<player*> in;
          for (player* p : f.All())
            if (p->CurRival->result != RESULT_OUT) in.push_back(p);
          EXPECT_FALSE(CleanPairingExists(in, r, f.bout.tcNull != 0))
              << what << ": " << faults.repeats << " repeat(s), " << faults.secondByes << " second bye(s)";
        }
        byCap[cap].push_back(f.Numbers());
        play.Play();
      }
    }
    if (k.order == 1)
      strictDiffers = strictDiffers || byCap[0] != byCap[1];
    else
      EXPECT_EQ(byCap[0], byCap[1]) << k.entrants << " entrants, method " << k.method << ": the caps acted";
  }
  CArrangSumDw::retryBudget = savedRetry;
  CArrangSumDw::reopenBudget = savedReopen;
  EXPECT_TRUE(strictDiffers) << "no round of these fields reopened past the caps";
}

// The halves method leaves to the adjacent greedy passes the windows that
// reopened tables and those of the bottom-up and final phases; their
// restarts from the set-aside entrants, which its later rounds' sides build
// on, go on within the round's budget however many pair tests the round has
// made. Played tournaments under the rule against a third game on one side,
// with team-mates kept apart, pair alike with the restart cap spent at once,
// while the adjacent method's passes stop restarting under it.
TEST(PointsPairer, HalvesRestartsWithinTheRoundsBudget) {
  struct Case {
    int entrants;
    unsigned seed;
  };
  // A field whose halves rounds reach the adjacent passes' restarts, and a
  // smaller one for the adjacent method itself.
  const Case halves[] = {{1200, 37202}};
  const Case adjacent[] = {{301, 43}, {233, 42}};
  const long saved = CArrangSumDw::restartBudget;
  bool adjacentDiffers = false;
  for (const int method : {2, 0}) {
    for (const Case& k : method == 2 ? std::vector<Case>(std::begin(halves), std::end(halves))
                                     : std::vector<Case>(std::begin(adjacent), std::end(adjacent))) {
      std::vector<std::map<int, std::vector<int>>> byCap[2];
      for (int cap = 0; cap < 2; ++cap) {
        CArrangSumDw::restartBudget = cap == 1 ? 1 : 0;
        PlayedTournament play(k.entrants, k.seed);
        ASSERT_TRUE(play.PairFirstRound());
        play.Play();
        for (int r = 2; r <= 9; ++r) {
          play.StartRound(r, method);
          PairField& f = play.Field();
          f.bout.order = 1;
          f.bout.evite = 2;
          CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
          dw.Run();
          byCap[cap].push_back(f.Numbers());
          play.Play();
        }
      }
      if (method == 0) {
        adjacentDiffers = adjacentDiffers || byCap[0] != byCap[1];
        continue;
      }
      for (size_t r = 0; r < byCap[0].size(); ++r)
        EXPECT_EQ(byCap[0][r], byCap[1][r]) << k.entrants << " entrants, seed " << k.seed << ", round " << r + 2;
    }
  }
  CArrangSumDw::restartBudget = saved;
  EXPECT_TRUE(adjacentDiffers) << "no greedy pass of these fields started again";
}

// Under the rule against a third game on one side ("避三优先平衡") two
// entrants who both played their last two games on one side never meet,
// nor two whose colour histories lean strongly to one side: played
// histories of three rounds, then round 4, by the halves method (which
// paired two such couples, its greedy passes counting them against the
// window's room for same-side tables) and by the adjacent method.
TEST(PointsPairer, StrictRuleKeepsTwoOfOneSideApart) {
  struct Case {
    int method, entrants;
    unsigned seed;
  };
  const Case cases[] = {{2, 2000, 27217}, {0, 500, 8020}};
  for (const Case& k : cases) {
    PlayedTournament play(k.entrants, k.seed);
    ASSERT_TRUE(play.PairFirstRound());
    play.Play();
    for (int r = 2; r <= 4; ++r) {
      play.StartRound(r, k.method);
      PairField& f = play.Field();
      f.bout.order = 1;
      f.bout.evite = 2;
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      const std::string what = "method " + std::to_string(k.method) + ", " + std::to_string(k.entrants) +
                               " entrants, seed " + std::to_string(k.seed) + ", round " + std::to_string(r);
      ExpectWellFormed(f, what);
      auto value = [](const player* p) {
        const int b = p->ColorBalance, run = p->ColorRun;
        return (b == 0 || std::abs(run) > std::abs(b)) ? run : b;
      };
      for (auto& [n, ps] : f.Tables()) {
        if (ps.size() != 2 || pairing::IsNullPlayer(ps[0]) || pairing::IsNullPlayer(ps[1])) continue;
        const player* a = ps[0];
        const player* b = ps[1];
        const bool sameRun = (a->ColorRun >= 2 && b->ColorRun >= 2) || (a->ColorRun <= -2 && b->ColorRun <= -2);
        const bool strong = (value(a) >= 2 && value(b) >= 2) || (value(a) <= -2 && value(b) <= -2);
        EXPECT_FALSE(sameRun || strong) << what << ", table " << n << ": " << a->number << " (balance "
                                        << a->ColorBalance << ", run " << a->ColorRun << ") against " << b->number
                                        << " (balance " << b->ColorBalance << ", run " << b->ColorRun << ")";
      }
      play.Play();
    }
  }
}

// The halves method's windows reopen tables only where a table can help
// them: played rounds whose windows, after its passes had seated what the
// colour rules let them, reopened table after table of one score until the
// round's cap on that work, now close within it, with the cap unreached.
TEST(PointsPairer, HalvesWindowsReopenWithoutReachingTheCap) {
  struct Case {
    unsigned seed;
    int evite, last;
  };
  const Case cases[] = {{26712, 2, 3}, {27015, 0, 3}, {26207, 1, 5}};
  constexpr int kEntrants = 2000;
  for (const Case& k : cases) {
    PlayedTournament play(kEntrants, k.seed);
    ASSERT_TRUE(play.PairFirstRound());
    play.Play();
    for (int r = 2; r <= k.last; ++r) {
      play.StartRound(r, 2);
      PairField& f = play.Field();
      f.bout.order = 1;
      f.bout.evite = static_cast<unsigned char>(k.evite);
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      const std::string what = "seed " + std::to_string(k.seed) + ", round " + std::to_string(r);
      ExpectWellFormed(f, what);
      EXPECT_EQ(dw.reopenCapped, 0) << what;
      const long cap = std::max(CArrangSumDw::kReopenWorkFloor, CArrangSumDw::kReopenWorkPerEntrant * kEntrants);
      EXPECT_LT(dw.reopenWork, cap) << what;
      const Faults faults = Check(f);
      EXPECT_EQ(faults.repeats, 0) << what;
      EXPECT_EQ(faults.secondByes, 0) << what;
      play.Play();
    }
  }
}

// A field of four large clubs kept strictly apart ("回避") by the halves
// method under the default colour rule and the rule against a third game
// on one side: its windows, which give up reopening where the colour rules
// leave them nothing to gain, still reopen at the bottom of the field
// rather than turn round into the final phase, which drops team avoidance;
// no table seats two of one club.
TEST(PointsPairer, HalvesKeepClubsStrictlyApart) {
  constexpr int kEntrants = 2000;
  for (const int order : {0, 1}) {
    PlayedTournament play(kEntrants, static_cast<unsigned>(kEntrants * 29 + 11));
    for (player* p : play.Field().All()) p->troop = "会" + std::to_string(p->number % 4);
    ASSERT_TRUE(play.PairFirstRound());
    play.Play();
    for (int r = 2; r <= 7; ++r) {
      play.StartRound(r, 2);
      PairField& f = play.Field();
      f.bout.order = order;
      f.bout.evite = 1;
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      const std::string what = "colour rule " + std::to_string(order) + ", round " + std::to_string(r);
      ExpectWellFormed(f, what);
      for (auto& [n, ps] : f.Tables()) {
        if (ps.size() != 2) continue;
        EXPECT_NE(ps[0]->troop, ps[1]->troop) << what << ", table " << n << ": " << ps[0]->number << " against "
                                              << ps[1]->number;
      }
      play.Play();
    }
  }
}

// The side rule of a later round, written out from the rule tables: 1 when
// `a` must move first against `b`, 0 when `b` must, -1 when the rule leaves
// the table as it was made.
int ExpectedByRule(const player* a, const player* b, const PairField& f, bool xhBalance);

// Under "避三优先平衡" (order 1) the balance rule gives way where it would
// put an entrant on one side a third time in a row and the other side
// choice would not.
int ExpectedFirst(const player* a, const player* b, const PairField& f, bool xhBalance) {
  const int rule = ExpectedByRule(a, b, f, xhBalance);
  if (f.bout.order != 1 || pairing::IsNullPlayer(a) || pairing::IsNullPlayer(b)) return rule;
  auto third = [](const player* p, bool movesFirst) { return movesFirst ? p->ColorRun >= 2 : p->ColorRun <= -2; };
  auto breaks = [&](bool aFirst) { return third(a, aFirst) || third(b, !aFirst); };
  if (rule >= 0 && breaks(rule == 1) && !breaks(rule != 1)) return rule == 1 ? 0 : 1;
  if (rule < 0 && breaks(true) != breaks(false)) return -1;  // either order the table was made in
  return rule;
}

int ExpectedByRule(const player* a, const player* b, const PairField& f, bool xhBalance) {
  const int round = f.round;
  const int ord = f.bout.order;
  if (ord == 3) {
    const int la = a->pLevel ? a->pLevel->Mark : 0, lb = b->pLevel ? b->pLevel->Mark : 0;
    return la == lb ? -1 : (la < lb ? 1 : 0);
  }
  if (ord == 2) return (round % 2 != 0) == (a->number < b->number) ? 1 : 0;
  auto key = [](const player* p) {
    return (p->ColorBalance == 0 || std::abs(p->ColorRun) > std::abs(p->ColorBalance)) ? p->ColorRun
                                                                                       : p->ColorBalance;
  };
  auto v = [](const player* p) { return p->ColorBalance != 0 ? p->ColorBalance : p->ColorRun; };
  auto score = [](const player* p) { return pairing::IsNullPlayer(p) ? -1000.0f : p->CurRival->integral; };
  const bool byeTable = pairing::IsNullPlayer(a) || pairing::IsNullPlayer(b);
  if (!(xhBalance && byeTable)) {
    int ka = key(a), kb = key(b);
    if (ka == kb) {
      ka = a->ColorBalance;
      kb = b->ColorBalance;
    }
    if (ka == kb) {
      ka = a->ColorRun;
      kb = b->ColorRun;
    }
    if (ka != kb) return ka < kb ? 1 : 0;
    if (std::fabs(score(a) - score(b)) > 1e-6f && f.group.Match.bTowHighXh && round >= f.group.Match.HighCHRound) {
      const player* hi = score(a) > score(b) ? a : b;
      if (v(hi) != 0) return (hi == a) == (v(hi) < 0) ? 1 : 0;
    }
  }
  const bool lowerA = a->number < b->number;
  const bool oddSum = (a->number + b->number) % 2 != 0;
  auto decide = [&](bool lowerDecides) {
    const bool aDecides = lowerDecides == lowerA;
    const int d = v(aDecides ? a : b);
    if (d == 0) return -1;
    return (d < 0) == aDecides ? 1 : 0;
  };
  switch (f.group.bTowXh) {
    case 0: return decide(round % 2 != 0);
    case 1: return decide(oddSum);
    case 2: return decide(true);
    case 3: return decide(false);
    case 4: return (round % 2 != 0) == lowerA ? 1 : 0;
    case 5: return oddSum == lowerA ? 1 : 0;
    default: return -1;
  }
}

// Tables whose sides break the colour rule of the round.
int SideFaults(const PairField& f, bool xhBalance, std::string& first) {
  int faults = 0;
  for (auto& [n, ps] : f.Tables()) {
    if (ps.size() != 2) continue;
    if (ExpectedFirst(ps[0], ps[1], f, xhBalance) == 0) {
      if (!faults++)
        first = "table " + std::to_string(n) + ": " + std::to_string(ps[0]->number) + " moves first against " +
                std::to_string(ps[1]->number);
    }
  }
  return faults;
}

void Tournament(unsigned seed, int n, int method) {
  std::mt19937 rng(seed);
  PairField f;
  f.AddMany(n);
  f.group.bNullDn = static_cast<BOOL>(rng() % 2);
  f.group.bOnly = static_cast<BOOL>(rng() % 2);
  f.group.bTowXh = static_cast<BYTE>(rng() % 6);
  f.group.Match.bTowHighXh = static_cast<BOOL>(rng() % 2);
  f.group.Match.HighCHRound = 2 + static_cast<int>(rng() % 8);
  f.group.Match.xhBalance = static_cast<BYTE>(rng() % 3 == 0);
  f.group.Match.eventType = rng() % 2 ? 1 : 2;
  const bool xhBalance = f.group.Match.xhBalance && f.group.Match.eventType == 1;
  for (player* p : f.All())
    if (rng() % 2) f.SetLevel(p, static_cast<int>(rng() % 6));
  const std::string replay = " (replay: POINTS_PAIRER_REPLAY=" + std::to_string(seed) + "," + std::to_string(n) +
                             "," + std::to_string(method) + ")";
  const std::string tag = "seed " + std::to_string(seed) + " n " + std::to_string(n) + " method " +
                          std::to_string(method);
  // Round 1 by start numbers, as the classic pairer would.
  std::vector<std::pair<int, int>> first;
  for (int i = 1; i + 1 <= n; i += 2) first.push_back({i, i + 1});
  if (n % 2) first.push_back({n, 0});
  f.PlayedRound(1, first);
  f.PlayRandom(rng);
  for (int r = 2; r <= 9; ++r) {
    f.StartRound(r);
    f.bout.priority = static_cast<unsigned char>(method);
    f.bout.order = static_cast<int>(rng() % 4);
    f.bout.move = static_cast<int>(rng() % 2);
    f.bout.tcNull = static_cast<int>(rng() % 2);
    f.bout.evite = static_cast<unsigned char>(rng() % 3);
    CListEx<Prefabricate*> presets;
    std::vector<std::unique_ptr<Prefabricate>> own;
    if (rng() % 4 == 0) {
      own.push_back(std::make_unique<Prefabricate>());
      own.back()->pFirst = f.ByNumber(1 + static_cast<int>(rng() % static_cast<unsigned>(n)));
      own.back()->type = Prefabricate::Withdrawn;
      presets.push_back(own.back().get());
    }
    CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, &presets, nullptr);
    dw.Run();
    const std::string what = tag + " round " + std::to_string(r) + " order " + std::to_string(f.bout.order) + replay;
    ExpectWellFormed(f, what);
    const Faults faults = Check(f);
    bool byeFree = false;  // someone in play has had no bye yet
    for (player* p : f.All())
      if (p->CurRival->result != RESULT_OUT && !pairing::CheckNull(p, r, f.bout.tcNull != 0)) byeFree = true;
    if (byeFree) {
      EXPECT_EQ(faults.secondByes, 0) << what;
    }
    if (faults.repeats) {
      std::vector<player*> in;
      for (player* p : f.All())
        if (p->CurRival->result != RESULT_OUT) in.push_back(p);
      EXPECT_FALSE(CleanPairingExists(in, r, f.bout.tcNull != 0))
          << what << ": " << faults.repeats << " repeat(s) although a clean pairing exists";
    }
    std::string firstFault;
    EXPECT_EQ(SideFaults(f, xhBalance, firstFault), 0) << what << ": " << firstFault;
    f.PlayRandom(rng);
  }
}

TEST(PointsPairerProperty, RandomNineRoundTournaments) {
  std::mt19937 pick(15150);
  for (int k = 0; k < 36; ++k) {
    const unsigned seed = static_cast<unsigned>(pick());
    const int n = k < 6 ? 8 + k : std::uniform_int_distribution<int>(8, k % 6 == 0 ? 500 : 120)(pick);
    Tournament(seed, n, k % 3);
  }
}

// Replays one tournament: POINTS_PAIRER_REPLAY="seed,entrants,method".
TEST(PointsPairerProperty, Replay) {
  const char* env = std::getenv("POINTS_PAIRER_REPLAY");
  if (!env) GTEST_SKIP() << "set POINTS_PAIRER_REPLAY=seed,entrants,method";
  unsigned seed = 0;
  int n = 0, method = 0;
  ASSERT_EQ(std::sscanf(env, "%u,%d,%d", &seed, &n, &method), 3);
  Tournament(seed, n, method);
}

}  // namespace
