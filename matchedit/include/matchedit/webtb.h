#pragma once
// Publish markers of table WebTb: one row per part of the competition that the
// online platform receives ("upEvent", "upGroup_<id>", ...). A marker's value
// 0 means the part changed since it was last published. The data manager and
// the settings savers write markers through this one routine.
#include <string>

#include "matchedit/export.h"

class CDateBise;

namespace me {

// Creates the table (and its iValue column on older files) when missing, then
// updates the marker's row or inserts one. The name is a bound value. True
// when the row was written.
ME_API bool SetWebTB(CDateBise& db, const std::string& name, int value);

// The mark that holds, while an ended match of group `groupId` is resumed,
// the rounds it had at its end (0 or missing: not resumed).
ME_API std::string EndedRoundsMark(int groupId);

}  // namespace me
