#pragma once
// Results of a round entered in one go (the results grid's OK): the games of
// two-game matches and the round records computed from them.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "matchedit/export.h"

class CMainDataSever;
struct player;
struct Rival;
struct RivalScore;

namespace me {

// Stores the games and the round records as one apply: one transaction, each
// kind of row through one prepared statement. 1 stored; 0 failed (reported),
// when the file holds none of it and the games keep the ids they had.
ME_API int SaveRoundResults(CMainDataSever& dm, const std::vector<std::pair<player*, Rival*>>& rounds,
                            const std::vector<RivalScore*>& games);

// The rows of the current group's entrants as a save would write them, taken
// before a change (a result, its standings), so that afterwards only the rows
// whose values the change moved are written: each entrant's row and every
// one of its round records. The records taken must stay in memory until
// SaveChanged.
class ME_API SavedRows {
 public:
  // Takes the entrants a save of the whole group covers (team groups: the
  // stored teams and their stored members; else the stored players).
  void Take(CMainDataSever& dm);
  bool Taken() const { return taken_; }
  // Forgets what was taken; the memory stays for the next take.
  void Release();
  // Writes what differs from what was taken, inside the caller's
  // transaction; records and round records that were not taken count as
  // changed. 1 written (or nothing to write); 0 failed (reported), when the
  // caller rolls back. The rows written are counted.
  int SaveChanged(CMainDataSever& dm);
  // Puts the round record of `p` for round `bout` back as it was taken and
  // returns it; null when `p` or that record was not taken.
  Rival* PutBackRound(const player* p, int bout) const;
  int EntrantRowsWritten() const { return entrantRows_; }
  int RoundRowsWritten() const { return roundRows_; }

 private:
  struct Round {
    const Rival* r;
    int id, seat, result, order, rival, warning, move, compositor, bout;
    float integral, jf, score;
  };
  static unsigned Changed(const Round& a, const Rival* r);
  struct Entrant {
    player* p;
    size_t rowAt, rowSize;        // its row's values, packed, in rows_
    size_t roundsAt, roundsSize;  // its round records in list order, in rounds_
  };
  std::vector<Entrant> taken_list_;
  std::string rows_;
  std::vector<Round> rounds_;
  bool taken_ = false;
  int entrantRows_ = 0, roundRows_ = 0;
};

}  // namespace me
