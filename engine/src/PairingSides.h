#pragma once
// Side and table-order rules shared by the classic and the old
// points-system pairers: which of two entrants at a table moves first, the
// float and bye marks of a table, and the order of the finished tables.
#include <vector>

#include "matchedit/player.h"
#include "matchedit/records.h"

namespace pairing {

// The level value of an entrant's title (0 without one).
int LevelValue(const player* p);

// What decides two entrants whose colour values are equal.
struct SideRules {
  int bout = 0;             // the round being paired
  bool xhBalance = false;   // colour balance only, never the run
  int bTowXh = 0;           // 0..5, the group's rule by start numbers
  bool highScoreFirst = false;  // the higher score gets the side it asks for
};

// Sides of `a` (seated first, side 0 until a rule says otherwise) and `b`
// by their colour history: the one with more first moves moves second.
// Writes 0 or 1 into sideA and sideB.
void ColourSides(const player* a, const player* b, const SideRules& rules, int& sideA, int& sideB);

// The stronger level title moves second.
void LevelSides(const player* a, const player* b, int& sideA, int& sideB);

// One finished table for marking and ordering: its entrants (null for an
// empty or phantom seat), their scores and sides, and its final number.
struct MarkTable {
  int number = 0;                 // number while searching, then the final one
  std::vector<player*> seats;     // in seat order; null = nobody
  std::vector<int> sides;         // side of each seat
  std::vector<int> groupSizes;    // size of each seat's score group
};

// Float and bye marks of one table, written into the seated entrants'
// current round records together with the table number and sides.
// `seatsPerTable` seats make a full table; fewer make a bye table, as does
// one holding the bye placeholder.
void MarkTableRecords(const MarkTable& t, int seatsPerTable, bool bNullDn, bool bOnly);

// Orders tables: more entrants first, then the higher top score, then the
// higher total score; `key` (may be null) breaks the remaining ties.
// Equal tables keep their order. Renumbers them 1..n.
template <class Key>
void OrderTables(std::vector<MarkTable>& tables, Key key);

}  // namespace pairing

#include "PairingSides.inl"
