#pragma once
// CArrangedSUM: the first-round pairer of a points-system group. It puts the
// entrants into score groups, orders them by the round's pairing method
// (adjacent, first against last, halves, random, by level title), fills the
// tables seat by seat, sets the sides by the round's colour rule and marks
// the byes. Asked for a later round it pairs with classic score-group rules
// and balances the sides from the colour history. It runs on the caller's
// thread and writes only the entrants' current round records; the caller
// saves them.
#include <memory>
#include <string>

#include "engine/Pairing.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"

class SUM_API CArrangedSUM : public CPairingProgress {
 public:
  // Failed table attempts after which the table search gives up one rule.
  static constexpr long kAttemptsPerRelaxation = 6001;
  // A backtrack that reaches further back than this many tables restarts
  // the whole search when a rule is given up.
  static constexpr int kBacktrackWindow = 21;

  CArrangedSUM(int bNullDn, int bOnly, rating_ini* ratings);
  ~CArrangedSUM();
  CArrangedSUM(const CArrangedSUM&) = delete;
  CArrangedSUM& operator=(const CArrangedSUM&) = delete;

  // Pairs a round: 1 on success, 0 when the method code makes no tables
  // (nothing is written then). `plannedRounds` is not used.
  int PardonArrang(player* list, int seatsPerTable, int round, int evite, int move, int order,
                   int priority, int tcNull, unsigned char bTowXh, short plannedRounds,
                   int bArrangeLj, unsigned char bArrangeLy, unsigned char xhBalance);

  int bNullDn = 0;
  int bOnly = 0;
  rating_ini* pRating = nullptr;
  std::string strNoTeam;  // the `troop` of entrants without a team
  int DeskSides = 2;      // entrants per table
  int Mode = 0;           // 2 halves; in later rounds the round's method code
  long LjAttempts = 0;    // failed table attempts of the last table search

 private:
  struct Work;
  std::unique_ptr<Work> w_;
};
