#pragma once
// String numbers of the settings pages' texts and lists.
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/strings.h"

namespace es {

enum : int {
  kStrTeamKindsIndividual = 17,   // ranking: foul deduction bases of a members'-total group
  kStrTeamKindsFixedBoard = 18,   // ... of a fixed-board team
  kStrCaptionMatchMethod = 20,
  kStrCaptionTeamRanking = 21,
  kStrCaptionPersonalRanking = 22,
  kStrPointsSystem = 34,
  kStrRoundRobin = 35,
  kStrDoubleRoundRobin = 36,
  kStrTeamKinds = 72,
  kStrMovementEntry = 224,
  kStrNewCompetition = 364,
  kStrNewGroup = 366,
  kStrColourIcons = 62535,
  kStrDeductCards = 62543,
  // Lists and captions of the match-method page.
  kStrSystems = 65100,
  kStrGameTypes = 65101,
  kStrTemplateTeamKinds = 65102,
  kStrHowellEntry = 65103,
  kStrKnockoutRounds = 65104,
  // Lists of the ranking-methods page.
  kStrCategories = 65200,
  kStrByeScores = 65201,
  kStrBoards = 65202,
  kStrDecrStart = 65203,
  kStrDecrBasis = 65204,
  kStrTotalShare = 65205,
  kStrByTotal = 65211,  // caption of the ranking mode "by total score"
};

inline std::vector<std::string> SplitStr(int id) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), ';');
  return parts;
}

}  // namespace es
