#pragma once
// A group's settings copied into the blocks its pages edit: each block field
// takes the group's value of the column it mirrors ([Group] or the group's
// GroupParameter row). The group editor loads the group it edits, the
// new-group wizard its template.
#include "eventsetup/GroupEditing.h"
#include "eventsetup/export.h"

struct fGroup;

namespace es {

// Fills every block of `out` from `g`. The bye-points lists are left alone;
// the first ranking's rounds are the group's planned rounds, the second's 0;
// `TPT` goes to the second ranking only and `MinIRating` to both; the
// team-ranking block's per-group, group-sum and multi-group switches are 0.
ES_API void LoadGroupRecord(const fGroup& g, NewGroupData& out);

}  // namespace es
