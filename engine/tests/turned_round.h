#pragma once
// A played field's results changed as a correction changes them, for the
// tests that take its later rounds side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "matchedit/player.h"
#include "matchedit/records.h"

namespace rounds_apart {

// The records' points before each round, as making a round current leaves
// them.
inline void RunningPoints(player* head) {
  for (player* p = head; p; p = p->next) {
    float f = 0.0f;
    for (Rival* x = p->RivalHead; x; x = x->next) {
      x->integral = f;
      f += x->score;
    }
  }
}

// The `n`th decided game of round `round` turned round, as a correction
// stores it, and the running points after it; false when there is none.
inline bool TurnRound(player* head, int round, int n, const fGroup& g) {
  std::map<int, std::vector<Rival*>> tables;
  for (player* p = head; p; p = p->next)
    if (Rival* x = p->FindRival(round); x && x->Seat > 0 && x->rival == 0) tables[x->Seat].push_back(x);
  for (auto& [seat, rows] : tables) {
    if (rows.size() != 2 || rows[0]->result == rows[1]->result ||
        (rows[0]->result != RESULT_WIN && rows[0]->result != RESULT_LOSS) || n-- > 0)
      continue;
    for (Rival* x : rows) {
      x->result = x->result == RESULT_WIN ? RESULT_LOSS : RESULT_WIN;
      x->score = x->result == RESULT_WIN ? g.victory : g.fail;
    }
    RunningPoints(head);
    return true;
  }
  return false;
}

// The rounds a call handed back as they came ready (`handed`, in the order
// it handed them), when it took rounds `from` .. `last` apart: ready(0)
// first, then every round once; `unplaced` counts records of a round that
// did not hold their places yet when it was handed back.
inline void ExpectEachRoundHandedOnce(const std::vector<int>& handed, int from, int last, int unplaced) {
  ASSERT_FALSE(handed.empty());
  EXPECT_EQ(handed.front(), 0) << "ready(0) comes first";
  std::vector<int> rounds(handed.begin() + 1, handed.end());
  std::sort(rounds.begin(), rounds.end());
  std::vector<int> each;
  for (int k = from; k <= last; ++k) each.push_back(k);
  EXPECT_EQ(rounds, each) << "each round is handed back once";
  EXPECT_EQ(unplaced, 0);
}

}  // namespace rounds_apart
