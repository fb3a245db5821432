#pragma once
// Late entry: placeholder entrants added in bulk to a group of the first data
// format (round data in the per-round columns Seat<n>, rival<n>, order<n> of
// its entrant rows) and seated at once in round n: the first opposite the
// entrant with a bye, the others in new pairs at new tables.
#include <string>

#include "rosterimport/export.h"

class CDateBise;

namespace ri {

// Adds `count` entrants (1 to 500) to group `groupId` in round `round`, all
// in one transaction. 1 when all were added; 0 when refused or failed (a
// message was shown), the file then unchanged.
RI_API int AddLateEntrants(CDateBise& db, unsigned groupId, int round, int count);

}  // namespace ri
