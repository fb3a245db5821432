// Sides, float and bye marks and table order shared by the classic and the
// old points-system pairers.
#include "PairingSides.h"

#include <cmath>
#include <cstdlib>

#include "engine/Pairing.h"
#include "matchedit/levels.h"

namespace pairing {

int LevelValue(const player* p) { return p && p->pLevel ? p->pLevel->Mark : 0; }

namespace {
// Gives `who` the side its colour value v asks for (v > 0: side 1, v < 0:
// side 0); v = 0 leaves the sides.
void GiveAskedSide(bool whoIsA, int v, int& sideA, int& sideB) {
  // Sides 0 and 1 are complementary, so meeting one entrant's wish also settles the other's side.
  if (v == 0) return;
  const int asked = v > 0 ? 1 : 0;
  if (whoIsA) {
    sideA = asked;
    sideB = 1 - asked;
  } else {
    sideB = asked;
    sideA = 1 - asked;
  }
}
}  // namespace

void ColourSides(const player* a, const player* b, const SideRules& rules, int& sideA, int& sideB) {
  sideA = 0;
  sideB = 1;
  int va, vb;
  // Runs decide only when they differ and aren't both of length one; with runs 1 and -1 the
  // balances are compared instead.
  if (rules.xhBalance || a->ColorRun == b->ColorRun ||
      (std::abs(a->ColorRun) == 1 && std::abs(b->ColorRun) == 1)) {
    va = a->ColorBalance;
    vb = b->ColorBalance;
  } else {
    va = a->ColorRun;
    vb = b->ColorRun;
  }
  if (va != vb) {
    // More first moves so far: moves second now.
    sideA = va > vb ? 1 : 0;
    sideB = 1 - sideA;
    return;
  }
  // From here both entrants ask for the same side, so only one can be satisfied; the rules below
  // choose which. When the value is 0 nobody asks, and `a` keeps side 0 unless rule 4 or 5 sets
  // the sides.
  const int v = va;
  const bool equalScores = std::fabs(a->integral - b->integral) < kScoreEps;
  if (!equalScores && rules.highScoreFirst) {
    GiveAskedSide(a->integral > b->integral, v, sideA, sideB);
    return;
  }
  const bool aSmaller = a->number < b->number;
  const bool oddRound = rules.bout % 2 != 0;
  const bool oddSum = (a->number + b->number) % 2 != 0;
  bool chosenIsSmaller;
  // In round 3 with numbers 4 and 7, rule 0 picks number 4 because the round is odd, and rule 1
  // picks it because the sum 11 is odd.
  switch (rules.bTowXh) {
    case 0: chosenIsSmaller = oddRound; break;
    case 1: chosenIsSmaller = oddSum; break;
    case 2: chosenIsSmaller = true; break;
    case 3: chosenIsSmaller = false; break;
    case 4:
    case 5: {
      // Sides set outright: the chosen number moves first.
      const bool smallerFirst = rules.bTowXh == 4 ? oddRound : oddSum;
      // True when `a` is the chosen number. In round 2 under rule 4 the larger number moves first,
      // so `a` with 4 against 7 gets side 1.
      const bool aFirst = smallerFirst == aSmaller;
      sideA = aFirst ? 0 : 1;
      sideB = 1 - sideA;
      return;
    }
    default: return;
  }
  GiveAskedSide(chosenIsSmaller == aSmaller, v, sideA, sideB);
}

void LevelSides(const player* a, const player* b, int& sideA, int& sideB) {
  sideA = 0;
  sideB = 1;
  // Strictly lower, so equal levels leave `a` on side 0.
  if (LevelValue(b) < LevelValue(a)) {
    sideA = 1;
    sideB = 0;
  }
}

void MarkTableRecords(const MarkTable& t, int seatsPerTable, bool bNullDn, bool bOnly) {
  int seated = 0;
  bool hasPlaceholder = false;
  float low = 0.0f, high = 0.0f;
  for (player* p : t.seats) {
    if (!p) continue;
    // The first seated entrant sets both bounds, so the zeros they start from never count as
    // scores.
    if (seated == 0 || p->integral < low) low = p->integral;
    if (seated == 0 || p->integral > high) high = p->integral;
    ++seated;
    if (IsNullPlayer(p)) hasPlaceholder = true;
  }
  const bool bye = seated < seatsPerTable || hasPlaceholder;
  for (std::size_t i = 0; i < t.seats.size(); ++i) {
    player* p = t.seats[i];
    if (!p || !p->CurRival) continue;
    Rival* r = p->CurRival;
    r->Seat = t.number;
    r->order = static_cast<short>(i < t.sides.size() ? t.sides[i] : 0);
    r->result = 0;
    const bool lone = i < t.groupSizes.size() && t.groupSizes[i] == 1;
    // With `bOnly`, an entrant alone in its score group keeps the float mark its record already
    // had.
    if (!(bOnly && lone)) {
      r->move = 0;
      // The lowest score is tested first, so at a table with scores 3, 2 and 1 the middle entrant
      // gets 2 like the top one, and the last gets 1.
      if (low < p->integral)
        r->move = 2;
      else if (high > p->integral)
        r->move = 1;
    }
    r->rival = bye ? 1 : 0;
    // Comes after the float marks because it overrides them, including one kept for a lone
    // entrant.
    if (bye && bNullDn) r->move = 2;
  }
}

}  // namespace pairing
