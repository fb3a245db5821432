#pragma once
// String-table numbers of the clock and board editors and savers.
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/strings.h"

namespace es::clock {

enum : int {
  kStrClockTab = 241,         // the group editor's clock tab
  kStrGridColumns = 242,      // ',' device id, table
  kStrPeriodTitle = 243,      // "第%d时段规则"
  kStrNoClock = 63300,
  kStrResetQuestion = 63301,
  kStrDialogTitle = 63302,
  kStrRules = 63303,          // ';' the five extra rules
  kStrPeriodLabels = 63304,   // ';' base time, base moves, rule, the rules' value labels
  kStrTimeSetTexts = 63305,   // ';' first player, second player, add, remove
  kStrGroupTexts = 63306,     // ';' grid caption, board link button
  kStrDialogTexts = 63307,    // ';' board, table, game id, OK, Cancel
  kStrNoExport = 63308,
  kStrTeamGroup = 64636,      // clocks of team matches are set per match elsewhere
};

// Labels of kStrPeriodLabels.
enum { kLblBaseTime, kLblBaseMoves, kLblRule, kLblAddSec, kLblDelay, kLblByoyomi, kLblOvertimes, kLblMoveLimit };
enum { kTsFirst, kTsSecond, kTsAdd, kTsRemove };
enum { kGrCaption, kGrBoardLink };
enum { kDlBoard, kDlTable, kDlGame, kDlOk, kDlCancel };

inline std::string Part(int id, size_t i, char sep = ';') {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), sep);
  return i < parts.size() ? parts[i] : std::string();
}

}  // namespace es::clock
