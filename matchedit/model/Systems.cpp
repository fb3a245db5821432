/*
 * Builds the display name of a group's playing system from its type codes and tells knockout
 * groups from the rest.
 */
#include "matchedit/systems.h"

#include "matchedit/records.h"
#include "platform/strings.h"

using namespace systext;

std::string GroupSystemName(const fGroup& g) {
  // Type 0 and unknown types count as the points system.
  int id = kPoints;
  switch (g.BpType) {
    case 1: id = kSingleRobin; break;
    case 2: id = kDoubleRobin; break;
    case 3: id = kKnockout; break;
    case 4: id = kDoubleKnockout; break;
    case 5: id = kTeamMatch; break;
    case 6: id = kHowell; break;
    default: break;
  }
  std::string text = pf::LoadStr(id);
  // Team events add their kind: BpType 1 with BsType 1 and ToopType 1 gives the single round
  // robin, "-" and the fixed-board text.
  if (g.BsType != 0) {
    static const int kinds[] = {kTeamTotal, kTeamFixed, kCardTeam, kCardFree};
    text += "-";
    if (g.ToopType >= 0 && g.ToopType < 4) text += pf::LoadStr(kinds[g.ToopType]);
  }
  // "-双局制", the two-game match of one pairing.
  if (g.BpType < 2 && g.ToopType == 0 && g.Match.Multibureau) text += pf::LoadStr(70629);
  return text;
}

bool IsKnockoutSystem(const fGroup& g) { return g.BpType == 3 || g.BpType == 4; }
