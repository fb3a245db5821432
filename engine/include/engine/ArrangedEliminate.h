#pragma once
// CArrangedEliminate: the first round of a knockout bracket. Seeded entrants
// come first, then the others by start number; byes fill the draw up to a
// power of two and fall to the top of the order, and the standard seeded
// bracket order gives the tables. Withdrawn entrants (result 5) get none.
#include <vector>

#include "engine/export.h"
#include "matchedit/player.h"

class SUM_API CArrangedEliminate {
 public:
  CArrangedEliminate();
  ~CArrangedEliminate();

  // Draws round 1 for the list; always returns 1.
  int PardonArrang(player* list);

  // The bracket order of `slots` positions (1-based), as the draw places
  // them: for 8, 1 8 4 5 3 6 2 7.
  static std::vector<int> BracketOrder(int slots);

 private:
  // Splits `slots` into two dealt halves and recurses, `first` telling which
  // half takes the first slot.
  static std::vector<int> PartitionExcision(const std::vector<int>& slots, bool first);
};
