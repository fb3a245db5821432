#pragma once
// How the program names a group's competition system: one text for the group
// manager, the group chooser and the programme booklet.
#include <string>

#include "matchedit/export.h"

struct fGroup;

// String numbers of the competition systems and team kinds.
namespace systext {
enum : int {
  kPoints = 34,
  kSingleRobin = 35,
  kDoubleRobin = 36,
  kKnockout = 37,
  kTeamTotal = 38,
  kTeamFixed = 39,
  kTeamMatch = 74,
  kHowell = 357,
  kCardTeam = 62544,
  kCardFree = 62565,
  kDoubleKnockout = 62570,
};
}  // namespace systext

// "积分编排制", "双败淘汰赛", "单循环制-团赛(定台制)", "单循环制-双局制", ...
ME_API std::string GroupSystemName(const fGroup& g);
// Single and double knockout: places come from the bracket, not from points.
ME_API bool IsKnockoutSystem(const fGroup& g);
