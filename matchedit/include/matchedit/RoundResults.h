#pragma once
// Results of a round entered in one go (the results grid's OK): the games of
// two-game matches and the round records computed from them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matchedit/export.h"

class CMainDataSever;
class DbStatement;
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
// SaveChanged. A take serves one transaction: after the caller commits or
// rolls back, the next change takes again.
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
  // Writes the places of the round records of round `bout` that moved
  // since the take, inside the caller's transaction, ahead of the rest:
  // SaveChanged then leaves those places as written (and counts them).
  // Of each record only the columns that StorePlaces compares are read
  // (not its rival column), and a record with more than its place moved
  // is left to SaveChanged. The first call of a take finds the records
  // taken, by round; round 0 does only that. 1 written (or nothing to
  // write); 0 failed (reported), when the caller rolls back.
  int StorePlaces(CMainDataSever& dm, int bout);
  // Compares the entrants' rows with the take ahead of SaveChanged, reading
  // only the entrants (not their records) and writing nothing: it may run
  // on another thread while StorePlaces writes, once nothing changes the
  // entrants any more before SaveChanged, which then writes what it found.
  void CompareEntrants(CMainDataSever& dm);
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
    int stored;  // the place as the file holds it now (StorePlaces writes it)
  };
  // Without `rival` the record's rival column is neither read nor
  // compared.
  static unsigned Changed(const Round& a, const Rival* r, bool rival = true);
  struct Entrant {
    player* p;
    size_t slice;                 // the part of the take that holds it
    size_t rowAt, rowSize;        // its row's values, packed, in the slice's rows
    size_t roundsAt, roundsSize;  // its round records in list order, in the slice's rounds
  };
  // The take is made, and compared, in parts side by side.
  struct Slice {
    std::string rows;
    std::vector<Round> rounds;
  };
  // A round record to write: the columns that moved (RivalColumn bits), or
  // 0 for the whole record.
  struct RoundMove {
    Rival* r;
    unsigned columns;
    int id;  // the record's row as it was compared
  };
  // The round records of `p` that differ from its take `e` (all of them
  // without one), in list order, onto the end of `out`.
  void RoundMoves(player* p, const Entrant* e, std::vector<RoundMove>& out) const;
  // Whether every one of `n` moves has its row and only some columns moved
  // (they are then written in the rows' order).
  static bool ColumnsOnly(const RoundMove* moves, size_t n);
  // An entrant of the list at the save, with what its take says.
  struct Live {
    player* p;
    const Entrant* e;      // its take, or null
    uint64_t changed[2];   // the columns of its row that moved
    bool diffed;           // `changed` and its round moves hold; else the row is written whole
    bool columnsOnly;      // each of its round moves has its row and only some columns moved
    size_t slice;          // its round moves: in moves_[slice] from movesAt
    size_t movesAt, movesSize;
  };
  // The entrants of the list now, each with its take, into live_.
  void ListLive(CMainDataSever& dm);
  // Compares `l`'s row with its take (reading only).
  void CompareRow(CMainDataSever& dm, Live& l) const;
  std::string_view RowOf(const Entrant& e) const {
    return std::string_view(slices_[e.slice].rows).substr(e.rowAt, e.rowSize);
  }
  const Round* RoundsOf(const Entrant& e) const { return slices_[e.slice].rounds.data() + e.roundsAt; }
  std::vector<Entrant> taken_list_;
  std::vector<Slice> slices_;
  std::vector<Live> live_;
  std::vector<std::vector<RoundMove>> moves_;
  // Round records whose moved columns are written after the entrants' rows,
  // in the order of their rows in the file.
  struct ColumnsMove {
    player* p;
    Rival* r;
    unsigned columns;
    int id;  // r's row
  };
  std::vector<ColumnsMove> inRowOrder_;
  // The update of a record's place, which the file's connection keeps;
  // found at the first StorePlaces of a take.
  DbStatement* places_ = nullptr;
  // The records of each round that StorePlaces may write, with what was
  // taken of them, in the order of their rows; found at its first call.
  struct PlaceMove {
    Round* was;
    const Rival* r;
    int id, playid;
  };
  std::vector<std::vector<PlaceMove>> placeIndex_;
  bool placesIndexed_ = false;
  bool entrantsCompared_ = false;  // live_ holds the entrants' compare (CompareEntrants)
  bool taken_ = false;
  int entrantRows_ = 0, roundRows_ = 0;
  int placesStored_ = 0;  // by StorePlaces since the last SaveChanged
  // The round the republish mark was lowered to since the take (0 for
  // none): the rounds stored after it in the same transaction need not
  // read the mark again when they are not earlier.
  int lowered_ = 0;
};

}  // namespace me
