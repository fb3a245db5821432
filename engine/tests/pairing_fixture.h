#pragma once
// The pairing tests' field (pairing_field.h) and a checker of the rules
// every pairing must keep.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/ArrangedSUM.h"
#include "engine/Pairing.h"
#include "pairing_field.h"

// Round 1 paired by the first-round pairer with the pairing-scheme dialog's
// default options, played at random, and round 2 made current: the field a
// later-round pairer meets in a real event.
inline void PlayFirstRound(PairField& f, std::mt19937& rng) {
  f.StartRound(1);
  CArrangedSUM first(0, 0, nullptr);
  first.PardonArrang(f.head, 2, 1, 0, 1, 0, 0, 1, 0, 9, 0, 0, 0);
  f.PlayRandom(rng);
  f.StartRound(2);
}

// Whether the entrants of `ps` can all be paired with no repeat meeting and
// with the bye (odd count) to someone who has had none, before `bout`.
inline bool CleanPairingExists(const std::vector<player*>& ps, int bout, bool tcNull) {
  const int n = static_cast<int>(ps.size());
  std::vector<std::vector<char>> ok(n, std::vector<char>(n, 0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      ok[i][j] = i != j && !pairing::HaveMet(ps[i], ps[j], bout, pairing::MeetRule::Old);
  std::vector<char> used(n, 0);
  bool byeLeft = n % 2 != 0;
  long budget = 2000000;
  std::function<bool()> go = [&]() -> bool {
    if (--budget < 0) return true;  // too big to decide here: assume it exists
    int i = 0;
    while (i < n && used[i]) ++i;
    if (i == n) return true;
    used[i] = 1;
    if (byeLeft && !pairing::CheckNull(ps[i], bout, tcNull)) {
      byeLeft = false;
      if (go()) return true;
      byeLeft = true;
    }
    for (int j = i + 1; j < n; ++j) {
      if (used[j] || !ok[i][j]) continue;
      used[j] = 1;
      if (go()) return true;
      used[j] = 0;
    }
    used[i] = 0;
    return false;
  };
  return go();
}

// The rules every pairing keeps: each entrant placed once, full tables of
// two with one first mover, at most one bye (and only for an odd count).
inline void ExpectWellFormed(const PairField& f, const std::string& what) {
  int placed = 0, byes = 0, out = 0;
  for (player* p : f.All()) {
    ASSERT_NE(p->CurRival, nullptr) << what;
    if (p->CurRival->result == RESULT_OUT) {
      ++out;
      continue;
    }
    EXPECT_GT(p->CurRival->Seat, 0) << what << ": entrant " << p->number << " has no table";
    if (p->CurRival->Seat > 0) ++placed;
  }
  for (auto& [n, ps] : f.Tables()) {
    EXPECT_LE(ps.size(), 2u) << what << ": table " << n;
    if (ps.size() == 1) {
      ++byes;
      EXPECT_EQ(ps[0]->CurRival->rival, 1) << what << ": lone entrant at table " << n;
    } else if (ps.size() == 2) {
      EXPECT_EQ(ps[0]->CurRival->order + ps[1]->CurRival->order, 1) << what << ": sides at table " << n;
    }
  }
  const int total = static_cast<int>(f.All().size()) - out;
  EXPECT_EQ(placed, total) << what;
  EXPECT_LE(byes, 1) << what;
  if (total % 2 == 0) {
    EXPECT_EQ(byes, 0) << what;
  }
}

// The fewest repeat meetings, then the fewest second byes, with which the
// entrants of `ps` can be paired before `bout` (one bye for an odd count):
// an exhaustive search over subsets for small fields, a minimum-cost
// perfect matching over every pair for larger ones.
struct FewestFaults {
  int repeats = 0;
  int secondByes = 0;
};
FewestFaults FindFewestFaults(const std::vector<player*>& ps, int bout, bool tcNull);

// Repeat meetings and second byes among the current round's tables.
inline FewestFaults RoundFaults(const PairField& f) {
  FewestFaults out;
  for (auto& [n, ps] : f.Tables()) {
    if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], f.round, pairing::MeetRule::Old)) ++out.repeats;
    if (ps.size() == 1 && pairing::CheckNull(ps[0], f.round, f.bout.tcNull != 0)) ++out.secondByes;
  }
  return out;
}
