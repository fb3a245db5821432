#pragma once
// CArrangedSumJf: the old points-system pairer. It pairs a round after the
// first by score groups with a depth-first search over tables: each table
// takes a head from the highest score group with free members and an
// opponent that passes the colour, float, team and met-before rules;
// failures backtrack, and a fixed order of relaxations, attempt limits and a
// best-so-far record bound the search. It then sets the sides, the float and
// bye marks and the table numbers in the entrants' current round records.
// The caller saves the records afterwards.
#include <memory>
#include <string>
#include <vector>

#include "engine/Pairing.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

class SUM_API CArrangedSumJf : public CArrangedPairer {
 public:
  // Attempts without reaching a deeper table after which backtracking
  // reaches back only one table, in the first and the second mode.
  static constexpr long kFirstModeLimit = 20000;
  static constexpr long kSecondModeLimit = 200000;
  // Search steps a run may spend in each mode on searching earlier tables
  // again for a table that found no opponent, per entrant to place (and
  // never fewer than the floor). The per-depth limits above refill whenever
  // the search gets one table deeper, so on their own they let every table
  // at the end of a score group that cannot be paired under the colour rules
  // backtrack through the tables before it; once this is spent, such a table
  // gives up its own rules at once (first mode) or takes the error path
  // (second mode).
  static constexpr long kBacktrackPerEntrant = 20;
  static constexpr long kBacktrackFloor = 200000;
  // Search steps after which the rest is placed as after an abort; the
  // relaxations and limits end the search long before this.
  static constexpr long kStepGuard = 20000000;
  // The search finds the first free member of a score group's order from
  // the group's free places instead of walking past the members already
  // seated; the same member either way. A member so that tests can compare
  // with the plain walk.
  static bool shortCuts;

  CArrangedSumJf(player* list, BoutParameter* round, fGroup* group, rating_ini* ratings,
                 CListEx<Prefabricate*>* presets, CTextProgressCtrl* progress);
  ~CArrangedSumJf() override;
  CArrangedSumJf(const CArrangedSumJf&) = delete;
  CArrangedSumJf& operator=(const CArrangedSumJf&) = delete;

  void ThreadAnimation() override;
  // Kept for callers of the pairers' common form: does nothing.
  bool PardonArrang() { return true; }

  player* pList = nullptr;
  BoutParameter* pBout = nullptr;
  fGroup* pGroup = nullptr;
  rating_ini* pRating = nullptr;
  CListEx<Prefabricate*>* pPrefab = nullptr;
  std::string strNoTeam;  // the `troop` of entrants without a team
  bool bSecond = false;   // the second mode: opponents from any score group
  int DeepDisk = 0;       // deepest table reached
  long Attempts = 0;      // attempts since the deepest table was reached
  long MaxAttempts = 0;   // highest value the attempt counter reached
  int Window1 = 0;        // backtrack window of the first mode, in tables
  int Window2 = 0;        // backtrack window of the second mode
  long Steps = 0;         // search steps of the last run
  long Backtracked = 0;   // of them, steps spent after the first backtrack of a table

 private:
  struct Search;
  std::unique_ptr<Search> s_;
};
