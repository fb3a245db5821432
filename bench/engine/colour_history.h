#pragma once
// How well a whole tournament's sides came out: the entrants who ever played
// a third game in a row on one side, and those whose balance of sides ever
// went beyond two. Byes and unseated rounds do not count as games.
#include <cstdlib>

#include "pairing_field.h"

struct ColourHistory {
  int thirdInRow = 0;
  int beyondTwo = 0;
  int entrants = 0;
  double ThirdInRowPct() const { return entrants ? 100.0 * thirdInRow / entrants : 0.0; }
  double BeyondTwoPct() const { return entrants ? 100.0 * beyondTwo / entrants : 0.0; }
};

inline ColourHistory ColoursOf(const PairField& f) {
  ColourHistory out;
  for (player* p = f.head; p; p = p->next) {
    ++out.entrants;
    int run = 0, balance = 0;
    bool third = false, beyond = false;
    for (const Rival* x = p->RivalHead; x; x = x->next) {
      if (x->Seat <= 0 || x->rival == 1 || x->rival == 3) continue;
      const int side = x->order == 0 ? 1 : -1;
      run = (run * side > 0) ? run + side : side;
      balance += side;
      third = third || std::abs(run) >= 3;
      beyond = beyond || std::abs(balance) > 2;
    }
    out.thirdInRow += third ? 1 : 0;
    out.beyondTwo += beyond ? 1 : 0;
  }
  return out;
}
