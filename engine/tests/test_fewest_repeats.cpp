// Whole random tournaments through every points-system pairer (the new one
// with its three methods, the old algorithm, the window pairer), with draws,
// byes and withdrawals, from small fields with nearly as many rounds as
// entrants up to a few hundred entrants: every round is well formed, has no
// repeat meeting and no second bye when a pairing without them exists, and
// otherwise exactly the fewest repeats (then second byes) any pairing of
// that round can have, as an exact check finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/ArrangSumDw.h"
#include "engine/ArrangedSumJf.h"
#include "engine/ArrangedSumYw.h"
#include "pairing_fixture.h"
#include "test_support.h"

namespace {

enum class Pairer { kNewAdjacent, kNewFirstLast, kNewHalves, kOld, kWindow };

const char* Name(Pairer p) {
  switch (p) {
    case Pairer::kNewAdjacent: return "new adjacent";
    case Pairer::kNewFirstLast: return "new first against last";
    case Pairer::kNewHalves: return "new halves";
    case Pairer::kOld: return "old";
    case Pairer::kWindow: return "window";
  }
  return "";
}

void PrintTo(Pairer p, std::ostream* os) { *os << Name(p); }

struct Outcome {
  int rounds = 0, unclean = 0, reported = 0;
  double slowestMs = 0;  // the slowest round's pairing
};

// Plays `rounds` rounds of `n` entrants; round 1 by start numbers.
Outcome Tournament(Pairer pairer, int n, int rounds, unsigned seed, bool withdrawals) {
  std::mt19937 rng(seed);
  PairField f;
  f.AddMany(n);
  for (player* p : f.All())
    if (rng() % 3 == 0) p->troop = "队" + std::to_string(rng() % 4);
  std::vector<std::pair<int, int>> first;
  for (int i = 1; i + 1 <= n; i += 2) first.push_back({i, i + 1});
  if (n % 2) first.push_back({n, 0});
  f.PlayedRound(1, first);
  f.PlayRandom(rng);
  Outcome out;
  const std::string tag = std::string(Name(pairer)) + " n " + std::to_string(n) + " seed " + std::to_string(seed);
  for (int r = 2; r <= rounds; ++r) {
    f.StartRound(r);
    f.bout.order = static_cast<int>(rng() % 4);
    f.bout.move = static_cast<int>(rng() % 2);
    f.bout.tcNull = static_cast<int>(rng() % 2);
    f.bout.evite = static_cast<unsigned char>(rng() % 3);
    CListEx<Prefabricate*> presets;
    std::vector<std::unique_ptr<Prefabricate>> own;
    std::vector<player*> in = f.All();
    if (withdrawals && rng() % 3 == 0) {
      player* gone = f.ByNumber(1 + static_cast<int>(rng() % static_cast<unsigned>(n)));
      own.push_back(std::make_unique<Prefabricate>());
      own.back()->pFirst = gone;
      own.back()->type = Prefabricate::Withdrawn;
      presets.push_back(own.back().get());
      if (pairer == Pairer::kWindow) gone->CurRival->result = RESULT_OUT;
      in.erase(std::find(in.begin(), in.end(), gone));
    }
    bool stopped = false;
    const auto started = std::chrono::steady_clock::now();
    switch (pairer) {
      case Pairer::kNewAdjacent:
      case Pairer::kNewFirstLast:
      case Pairer::kNewHalves: {
        f.bout.priority = static_cast<unsigned char>(static_cast<int>(pairer));
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, &presets, nullptr);
        dw.Run();
        stopped = dw.Ended() != PairStop::None;
        break;
      }
      case Pairer::kOld: {
        f.bout.priority = static_cast<unsigned char>(rng() % 3);
        CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, &presets, nullptr);
        jf.Run();
        stopped = jf.Ended() != PairStop::None;
        break;
      }
      case Pairer::kWindow: {
        f.bout.priority = static_cast<unsigned char>(rng() % 3);
        CArrangedSumYw yw(f.head, &f.bout, &f.group, nullptr, nullptr);
        yw.Run();
        stopped = yw.Ended() != PairStop::None;
        break;
      }
    }
    out.slowestMs = std::max(
        out.slowestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    const std::string what = tag + " round " + std::to_string(r);
    ExpectWellFormed(f, what);
    const FewestFaults got = RoundFaults(f);
    const FewestFaults best = FindFewestFaults(in, r, f.bout.tcNull != 0);
    ++out.rounds;
    if (best.repeats || best.secondByes) ++out.unclean;
    if (stopped) ++out.reported;
    // A round the pairer reports as not mended may hold more; it says so.
    if (!stopped) {
      EXPECT_EQ(got.repeats, best.repeats) << what;
      EXPECT_EQ(got.secondByes, best.secondByes) << what << " (" << got.repeats << " repeat(s))";
    }
    f.PlayRandom(rng);
  }
  return out;
}

class FewestRepeatsBy : public testing::TestWithParam<Pairer> {};

// Small fields with nearly as many rounds as entrants: many rounds have no
// clean pairing, and then the fewest repeats are the rule.
TEST_P(FewestRepeatsBy, SmallFieldsNearlyAllRounds) {
  const Pairer p = GetParam();
  Outcome total;
  for (int n = 6; n <= 14; ++n)
    for (unsigned seed = 1; seed <= 2; ++seed) {
      const Outcome o = Tournament(p, n, n - 1, 1000u * static_cast<unsigned>(n) + seed, seed == 2);
      total.rounds += o.rounds;
      total.unclean += o.unclean;
      total.reported += o.reported;
    }
  // The grid really reaches rounds without a clean pairing, and small
  // fields are always mended to the proven minimum.
  EXPECT_GT(total.unclean, 0);
  EXPECT_EQ(total.reported, 0);
}

// Larger fields over nine rounds with withdrawals.
TEST_P(FewestRepeatsBy, LargerFieldsOverNineRounds) {
  for (int n : {16, 37, 101}) {
    const Outcome o = Tournament(GetParam(), n, 9, static_cast<unsigned>(n) * 7u, true);
    EXPECT_EQ(o.reported, 0) << "n " << n;
  }
}

std::string TestName(const testing::TestParamInfo<Pairer>& info) {
  static const char* const kNames[] = {"NewAdjacent", "NewFirstLast", "NewHalves", "Old", "Window"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Pairers, FewestRepeatsBy,
                         testing::Values(Pairer::kNewAdjacent, Pairer::kNewFirstLast, Pairer::kNewHalves, Pairer::kOld,
                                         Pairer::kWindow),
                         TestName);

// A large field through the new pairer: every round clean.
TEST(FewestRepeats, LargeFieldNewPairer) {
  const Outcome o = Tournament(Pairer::kNewFirstLast, 300, 9, 2026, true);
  EXPECT_EQ(o.unclean, 0);
  EXPECT_EQ(o.reported, 0);
}

// Replays one tournament and prints what it met:
// FEWEST_REPEATS_REPLAY="pairer,entrants,rounds,seed" (pairer 0-2 the new
// pairer's methods, 3 the old algorithm, 4 the window pairer).
TEST(FewestRepeats, Replay) {
  const char* env = std::getenv("FEWEST_REPEATS_REPLAY");
  if (!env) GTEST_SKIP() << "set FEWEST_REPEATS_REPLAY=pairer,entrants,rounds,seed";
  int p = 0, n = 0, r = 0;
  unsigned seed = 0;
  ASSERT_EQ(std::sscanf(env, "%d,%d,%d,%u", &p, &n, &r, &seed), 4);
  ASSERT_TRUE(p >= 0 && p <= 4 && n >= 2 && r >= 2);
  const Outcome o = Tournament(static_cast<Pairer>(p), n, r, seed, true);
  std::printf("rounds %d, without a clean pairing %d, reported %d, slowest pairing %.0f ms\n", o.rounds, o.unclean,
              o.reported, o.slowestMs);
}

}  // namespace
