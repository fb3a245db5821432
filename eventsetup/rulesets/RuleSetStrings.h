#pragma once
// String numbers of the rule-set manager, the option dialogs and the round
// schedule page. Several hold more than one text, split at ';' or ','.
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/strings.h"

namespace es {

enum : int {
  kStrChooseRuleSet = 29,
  kStrUseRuleSet = 30,
  kStrUnnamed = 33,
  kStrTeamMembersTotal = 38,
  kStrTeamFixedBoards = 39,
  kStrIndividualEvent = 44,
  kStrRuleSetColumns = 45,     // ','
  kStrTeamColourOrders = 46,   // ','
  kStrScoringFormats = 47,     // ';'
  kStrRankingModes = 48,       // ','
  kStrChooseItem = 49,
  kStrNothingChosen = 50,
  kStrDeleteMany = 51,
  kStrDeleteCaption = 52,
  kStrDeleteOne = 53,
  kStrPrgFilter = 54,
  kStrGroupColumns = 58,       // ','
  kStrMoverNames = 70,         // ','
  kStrColourColumns = 71,      // ','
  kStrScheduleColumns = 247,   // ';'
  kStrScheduleChecks = 248,    // ';'
  kStrUpPointsColumns = 273,   // ';'
  kStrPointsSystem = 62466,
  kStrRoundRobin = 62467,
  kStrDoubleRoundRobin = 62468,
  kStrKnockout = 62485,
  kStrTeamMatch = 62521,
  kStrArrangeTexts = 65700,     // caption, boxes, labels, OK, Cancel
  kStrColourMethods = 65701,    // radio group 1086
  kStrArrangeChecks = 65702,    // 1137 1138 3074 1199 1261 1265 1267
  kStrPairingOrders = 65703,    // radio group 1173
  kStrSecondRoundColours = 65704,
  kStrVipTexts = 65705,
  kStrVipChecks = 65706,        // 1151 1177 1253 1300
  kStrTotalFormulas = 65707,
  kStrNumberOrders = 65708,
  kStrDecreaseOrders = 65709,
  kStrUnplayedCompensation = 65710,
  kStrStrongOpponent = 65711,
  kStrTeamBerger = 65712,
  kStrRangeInt = 65713,
  kStrRangeNumber = 65714,
  kStrListEditorTexts = 65715,  // bye points, colours (caption, label), counted players, OK, Cancel
  kStrRuleSetManager = 65716,   // caption, the ten buttons, "unknown"
  kStrRuleSetSaveFailed = 65717,
  kStrScheduleTexts = 65718,    // page, sheet caption, copy button, OK, Cancel
  kStrScheduleCopied = 65719,
  kStrPkScoreColumns = 62541,   // ';'
  kStrPkScoreTexts = 65860,
  kStrRuleSetDesigner = 65862,  // caption, name label, OK, Cancel, Help     // caption, the two tables, the two boxes, the three value labels
};

// Part `i` of string `id` split at `sep`; empty when there is none.
inline std::string StrPart(int id, size_t i, char sep = ';') {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), sep);
  return i < parts.size() ? parts[i] : std::string();
}

inline std::vector<std::string> StrParts(int id, char sep = ';') {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), sep);
  return parts;
}

}  // namespace es
