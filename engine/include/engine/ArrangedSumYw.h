#pragma once
// CArrangedSumYw: a points-system pairer that works window by window. A
// window takes an upper and a lower list from the highest score group that
// still has free entrants (or, with the adjacent method, one list of
// neighbours), tests the pairs it forms, and on a failing pair searches the
// next arrangement of the lower list, reopens the window before it,
// exchanges members between the two lists and finally relaxes its rules one
// by one until every pair passes. It then writes tables, sides, float and
// bye marks into the entrants' current round records; the caller saves them.
#include <memory>
#include <string>

#include "engine/Pairing.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

class SUM_API CArrangedSumYw : public CArrangedPairer {
 public:
  // Arrangements and exchanges one window may try before it relaxes a rule,
  // so that a large window without a solution ends in reasonable time.
  static constexpr long kSearchBudget = 20000;
  // Work the whole run may spend on testing arrangements, reopening earlier
  // windows and exchanging members, per entrant to place (never less than
  // the floor), counted in members tested or moved. Each relaxation gives a
  // window a fresh arrangement budget, and a window relaxes its colour rule
  // one pair at a time, so the per-window budget alone lets a window of
  // hundreds search for minutes; once this is spent, a failing window
  // relaxes its rules at once.
  static constexpr long kWorkPerEntrant = 4000;
  static constexpr long kWorkFloor = 4000000;

  CArrangedSumYw(player* list, BoutParameter* round, fGroup* group, rating_ini* ratings,
                 CTextProgressCtrl* progress);
  ~CArrangedSumYw() override;
  CArrangedSumYw(const CArrangedSumYw&) = delete;
  CArrangedSumYw& operator=(const CArrangedSumYw&) = delete;

  void ThreadAnimation() override;

  // The value of a level title (blanks ignored) in the rating list, 0 when
  // absent. Nothing in the pairing uses it.
  int GetRatinWeight(const std::string& level, int category) const;

  bool bOdd = false;  // an odd number of entrants: the phantom gives the bye
  player* pList = nullptr;
  BoutParameter* pBout = nullptr;
  fGroup* pGroup = nullptr;
  int TableSum = 0;
  // Shown in the progress text.
  int Reopened = 0;     // reopenings of the previous window
  int Exchanged = 0;    // exchanges between the lists
  int Relaxed = 0;      // rule relaxations
  int Reloaded = 0;     // lower lists reloaded from the first free entrant
  int Merged = 0;       // merges with the previous window
  int Reset = 0;        // list resets
  int GaveUp = 0;       // windows committed with a pair that still fails
  long Work = 0;        // members tested or moved by the searches
  std::string strProgress;
  rating_ini* pRating = nullptr;
  std::string strNoTeam;  // the `troop` of entrants without a team

 private:
  struct Search;
};
