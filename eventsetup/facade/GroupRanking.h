#pragma once
// A group's two rankings and the records their pages edit. The first ranking
// lives in the plain [Group] columns, the second in those with the suffix 1;
// both share the rating settings of the group's GroupParameter row.
#include "eventsetup/MethodRecords.h"

struct fGroup;

namespace es {

// The fields a group keeps once per ranking (`set` 1 or 2). Only the first
// ranking has a column for `bDecreWay`.
void LoadRankingRecord(const fGroup& g, int set, RankingMethodRecord& r);
void ApplyRankingRecord(const RankingMethodRecord& r, int set, fGroup& g);

// Both rankings from the group: the first's rounds are the group's planned
// rounds and it takes the rating settings; the second has no rounds and no
// bye-points list, and takes the specified board and the rating floor.
void RankingFromGroup(const fGroup& g, RankingMethodRecord& r, RankingMethodRecord& r2);
// Both rankings into the group, with the rating floor the caller chose.
void RankingIntoGroup(const RankingMethodRecord& r, const RankingMethodRecord& r2, float minIRating, fGroup& g);

}  // namespace es
