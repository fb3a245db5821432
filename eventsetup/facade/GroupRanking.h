#pragma once
// A group's two rankings and the records their pages edit. The first ranking
// lives in the plain [Group] columns, the second in those with the suffix 1;
// both share the rating settings of the group's GroupParameter row.
#include "eventsetup/GroupBlocks.h"
#include "eventsetup/MethodRecords.h"

struct fGroup;
struct SysParameter;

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

// The team ranking's counted members, which a group and the competition
// record (`Row`: fGroup or SysParameter) keep under the same column names.
template <class Row>
void LoadTeamRanking(const Row& row, Step4Data& s) {
  s.bTmcType = row.bTmcType;
  s.iThsType = row.iThsType;
  s.iThs = row.iThs;
  s.iThs1 = row.iThs1;
  s.iTheSele = row.iTheSele;
  s.bChampion = row.bChampion;
  s.bTdPtf = row.bTdPtf;
}

template <class Row>
void ApplyTeamRanking(const Step4Data& s, Row& row) {
  row.bTmcType = s.bTmcType;
  row.iThsType = s.iThsType;
  row.iThs = static_cast<short>(s.iThs);
  row.iThs1 = static_cast<short>(s.iThs1);
  row.iTheSele = s.iTheSele;
  row.bChampion = s.bChampion;
  row.bTdPtf = s.bTdPtf;
}

// The competition's team ranking into its record: the counted members, the
// sums over the groups, the tie order and the per-group switch.
void ApplyCompeteTeamRanking(const Step4Data& s, SysParameter& record);

}  // namespace es
