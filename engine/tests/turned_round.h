#pragma once
// A played field's results changed as a correction changes them, for the
// tests that take its later rounds side by side.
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

}  // namespace rounds_apart
