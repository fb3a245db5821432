#pragma once
// What a table of two entrants would break under the old meeting rule, as
// the old and the window pairers judge their rounds before the repair.
#include <string>

#include "RoundRepair.h"
#include "engine/Pairing.h"

namespace pairing {

// `a` or `b` null is the phantom: the other entrant then has the bye.
// `keepTeamsApart` is the round's team rule (team mates count as a fault).
inline PairFault OldRuleFault(const player* a, const player* b, int bout, bool tcNull, bool waiver,
                              bool keepTeamsApart, const std::string& noTeam) {
  PairFault f;
  if (!a || !b) {
    const player* real = a ? a : b;
    f.secondBye = real && CheckNull(real, bout, tcNull);
    return f;
  }
  const bool nullA = IsNullPlayer(a), nullB = IsNullPlayer(b);
  if ((nullA && CheckNull(b, bout, tcNull)) || (nullB && CheckNull(a, bout, tcNull))) f.secondBye = true;
  f.repeat = HaveMet(a, b, bout, MeetRule::Old, waiver);
  f.sameTeam = keepTeamsApart && SameTeam(a, b, noTeam);
  return f;
}

}  // namespace pairing
