#pragma once
// String numbers of the competition systems and team kinds, as the group
// lists name a group's system.

namespace es::systext {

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

}  // namespace es::systext
