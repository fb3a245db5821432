#pragma once
// CTdcjsum: team (club, unit) results from individual results. It gathers
// the ranked entrants of one or several groups under their team names,
// counts a chosen number of each team's best members per group or overall,
// adds up their total scores, points, ranks or rank points, and orders the
// teams. The caller fills the public settings, runs PmSum and reads RoopList;
// individual ranks must be current before.
#include <string>
#include <unordered_map>

#include "engine/export.h"
#include "matchedit/listex.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

class SUM_API CTdcjsum {
 public:
  // A team's members of one group: all (or the men) and the women.
  struct fzGroupLis {
    int group = 0;
    CListEx<player*> first;
    CListEx<player*> second;
  };
  // One team of the result.
  struct RoopLis {
    std::string name;          // as entered on the first member found
    float value = 0.0f;
    int display = 0;           // the number a tie-break or member count was decided on
    unsigned char counted = 1; // 0: incomplete, ranks after the complete teams
    unsigned char merged = 0;  // the merged member list is built
    CListEx<fzGroupLis*> groups;
    CListEx<player*> members;  // every counted member, best first (tie-break over all groups)
  };

  CTdcjsum();
  ~CTdcjsum();
  CTdcjsum(const CTdcjsum&) = delete;
  CTdcjsum& operator=(const CTdcjsum&) = delete;

  // Gathers, counts and orders the teams into RoopList.
  void PmSum();

  player* pPlayList = nullptr;  // entrants to gather, possibly of several groups
  int Reserved = 0;             // not read
  BYTE CountMode = 0;           // 0 total score, 1 rank or rank points, 2 points
  fGroup* pGroupList = nullptr; // the competition's groups
  int bGroupQuota = 0;          // each group's own iThs is its quota
  short iQuota = 0;             // members counted per team (or the men)
  short iQuota1 = 0;            // women counted per team
  BYTE bSexQuota = 0;           // men and women are counted separately
  BYTE SelectRule = 0;          // 0 everyone, 1 short teams drop out, 2 short teams rank last
  int bRankPoints = 0;          // rank mode: group size minus rank
  int bChampionZero = 0;        // the champion counts 0 (rank points: the full group size)
  int bTieBreak = 0;            // equal values are decided by the counted members' ranks
  int bPerGroup = 1;            // members are gathered and counted per group
  int CompareMode = 0;          // 1: all counted members together, every group required
  CListEx<RoopLis*> RoopList;   // the result, best first

 private:
  void frGroup(CListEx<RoopLis*>* list, player* e, BYTE flags);
  int getGroupPlaySum(int groupId) const;
  void deleRoopLis();

  // Whether `a` counts before `b` within a team, and team `a` before team `b`.
  bool MemberBefore(const player* a, const player* b) const;
  bool TeamBefore(RoopLis* a, RoopLis* b);
  bool TieBreak(RoopLis* a, RoopLis* b);
  void SortMembers(CListEx<player*>& list) const;
  fGroup* FindGroup(int id) const;

  std::unordered_map<std::string, RoopLis*> byName_;  // while gathering
};
