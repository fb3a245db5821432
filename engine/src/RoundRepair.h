#pragma once
// The last check every points-system pairer makes before it writes a round:
// no repeat meeting, no second bye. A round that has them is mended by
// exchanging entrants between two tables; what exchanges cannot mend is
// paired again as a minimum-cost perfect matching over the round's
// entrants: the fewest repeats, then the fewest second byes, then the
// fewest same-team tables, then the smallest score differences, keeping as
// many of the pairer's own tables as that allows. A round without repeats
// and second byes is left exactly as the pairer made it.
#include <functional>
#include <vector>

namespace pairing {

// What pairing two entrants (or one with the bye, second -1) would break.
struct PairFault {
  bool repeat = false;    // met before, or a forbidden pair
  bool secondBye = false;  // a bye (or the bye placeholder) for one who had one
  bool sameTeam = false;  // team mates where the round keeps teams apart
  bool Any() const { return repeat || secondBye; }
};

struct RepairRules {
  int entrants = 0;
  // Scores before the round, by entrant index.
  std::vector<float> score;
  // What a table of i and j (j -1: i alone, with the bye) would break.
  std::function<PairFault(int i, int j)> fault;
  // Entrants that keep their table (forced pairings): never exchanged.
  std::vector<char> fixed;
};

struct RepairCount {
  int repeats = 0, secondByes = 0, sameTeam = 0;
  bool Clean() const { return repeats == 0 && secondByes == 0; }
  // Fewer repeats, then fewer second byes, then fewer same-team tables.
  bool Better(const RepairCount& o) const {
    if (repeats != o.repeats) return repeats < o.repeats;
    if (secondByes != o.secondByes) return secondByes < o.secondByes;
    return sameTeam < o.sameTeam;
  }
};

// A table: two entrant indexes, or one and -1 for the bye.
using RepairTable = std::pair<int, int>;

RepairCount CountFaults(const std::vector<RepairTable>& tables, const RepairRules& rules);

// Mends `tables` in place. Returns what is left: with no repeat and no
// second bye the round is clean; otherwise `minimal` tells whether the
// matching over all possible tables proved that no pairing has fewer.
RepairCount MendRound(std::vector<RepairTable>& tables, const RepairRules& rules, bool& minimal);

}  // namespace pairing
