// Generated fields: first rounds of every method, and nine-round events
// paired by the old algorithm with random results. Every round must place
// everyone once with at most one bye, and give no repeat meeting and no
// second bye where the field allows a pairing without them.
#include <gtest/gtest.h>

#include <random>

#include "engine/ArrangedSUM.h"
#include "engine/ArrangedSumJf.h"
#include "pairing_fixture.h"
#include "test_support.h"

namespace {

TEST(PairingProperty, FirstRoundOfRandomFields) {
  std::mt19937 rng(20261217);
  for (int k = 0; k < 40; ++k) {
    const int n = std::uniform_int_distribution<int>(4, 400)(rng);
    const int method = k % 5;
    const int evite = static_cast<int>(rng() % 3);
    const int teams = static_cast<int>(rng() % 6);
    PairField f;
    f.AddMany(n);
    for (player* p : f.All()) {
      const int t = teams ? static_cast<int>(rng() % static_cast<unsigned>(teams + 1)) : 0;
      if (t) p->troop = "队" + std::to_string(t);
    }
    f.StartRound(1);
    pf::test::Ui()->SetNextAnswer(rng() % 2 ? IDYES : IDNO);
    CArrangedSUM s(static_cast<int>(rng() % 2), static_cast<int>(rng() % 2), nullptr);
    const int order = static_cast<int>(rng() % 11);
    ASSERT_EQ(s.PardonArrang(f.head, 2, 1, evite, 1, order, method, 1, 0, 9, 0, 0, 0), 1);
    ExpectWellFormed(f, "n " + std::to_string(n) + " method " + std::to_string(method) + " order " +
                            std::to_string(order));
  }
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

TEST(PairingProperty, OldAlgorithmOverNineRounds) {
  std::mt19937 rng(424242);
  std::vector<int> sizes = {8, 9, 10, 11, 13, 16, 19, 24, 37, 64, 101, 300};
  for (int k = 0; k < 4; ++k) sizes.push_back(std::uniform_int_distribution<int>(8, 300)(rng));
  for (int n : sizes) {
    PairField f;
    f.AddMany(n);
    f.group.bNullDn = static_cast<BOOL>(rng() % 2);
    f.StartRound(1);
    CArrangedSUM first(0, 0, nullptr);
    first.PardonArrang(f.head, 2, 1, 0, 1, 0, 0, 1, 0, 9, 0, 0, 0);
    ExpectWellFormed(f, "n " + std::to_string(n) + " round 1");
    f.PlayRandom(rng);
    for (int r = 2; r <= 9; ++r) {
      f.StartRound(r);
      f.bout.move = static_cast<int>(rng() % 2);
      f.bout.order = static_cast<int>(rng() % 3);
      f.bout.priority = static_cast<unsigned char>(rng() % 3);
      CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
      jf.Run();
      const std::string what = "n " + std::to_string(n) + " round " + std::to_string(r);
      ExpectWellFormed(f, what);
      const Faults faults = Check(f);
      if (faults.repeats || faults.secondByes) {
        EXPECT_FALSE(CleanPairingExists(f.All(), r, f.bout.tcNull != 0))
            << what << ": " << faults.repeats << " repeat(s), " << faults.secondByes
            << " second bye(s) although a clean pairing exists";
      }
      f.PlayRandom(rng);
    }
  }
}

}  // namespace

namespace {

// The classic pairer asked for later rounds keeps the shape of a pairing
// (its last resort may repeat a meeting, so only the shape is checked).
TEST(PairingProperty, ClassicLaterRoundsKeepTheShape) {
  std::mt19937 rng(777);
  for (int n : {6, 7, 12, 25, 60, 121}) {
    PairField f;
    f.AddMany(n);
    for (int r = 1; r <= 6; ++r) {
      f.StartRound(r);
      const int method = r == 1 ? 0 : static_cast<int>(rng() % 5);
      const int order = static_cast<int>(rng() % 5);
      pf::test::Ui()->SetNextAnswer(IDNO);
      CArrangedSUM s(static_cast<int>(rng() % 2), static_cast<int>(rng() % 2), nullptr);
      ASSERT_EQ(s.PardonArrang(f.head, 2, r, static_cast<int>(rng() % 3), static_cast<int>(rng() % 2), order,
                               method, 1, static_cast<unsigned char>(rng() % 6), 9, static_cast<int>(rng() % 2),
                               static_cast<unsigned char>(rng() % 3), static_cast<unsigned char>(rng() % 2)),
                1);
      ExpectWellFormed(f, "n " + std::to_string(n) + " round " + std::to_string(r) + " method " +
                              std::to_string(method));
      f.PlayRandom(rng);
    }
  }
}

}  // namespace
