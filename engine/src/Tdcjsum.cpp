// Team results across groups: gathering the entrants under their teams,
// counting each team's best members and ordering the teams.
#include "engine/Tdcjsum.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/Pairing.h"
#include "engine/ScoreSum.h"

namespace {

// Values this close count as equal in MemberBefore and TeamBefore. The margin is absolute, so for
// floats of 16 and above, whose neighbours lie about 0.0000019 apart, only identical values tie.
constexpr float kEps = 0.000001f;

// Moves the best remaining element to the front, one position after the
// other: equal elements keep their order, and `before` sees the pairs a
// team-results table has always compared (its tie-break notes the ranks it
// decided on).
template <class T, class Before>
void SelectionSort(std::vector<T>& v, Before before) {
  // Written as i + 1 < size because size() is unsigned: size() - 1 would wrap round on an empty
  // vector.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    std::size_t best = i;
    for (std::size_t j = i + 1; j < v.size(); ++j)
      if (before(v[j], v[best])) best = j;
    // The rotation shifts the skipped elements back by one and keeps their order. With b1, b2, a
    // and a best, it gives a, b1, b2, where a swap would give a, b2, b1.
    std::rotate(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(best),
                v.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
}

// TeamBefore calls this after PmSum has trimmed the lists, so under a SelectRule it counts only
// the members kept by the quota.
int CountedMembers(const CTdcjsum::RoopLis* t) {
  std::size_t n = 0;
  for (const CTdcjsum::fzGroupLis* g : t->groups) n += g->first.size() + g->second.size();
  return static_cast<int>(n);
}

// Cuts from the back, so the list must already be sorted best first. A negative quota counts as 0
// and empties the list.
void TrimTo(CListEx<player*>& list, int quota) {
  while (static_cast<int>(list.size()) > std::max(quota, 0)) list.pop_back();
}

}  // namespace

CTdcjsum::CTdcjsum() = default;

CTdcjsum::~CTdcjsum() { deleRoopLis(); }

// The teams and their group entries belong to RoopList and are freed here; the players are only
// referred to. Pointers in byName_ are stale afterwards, so PmSum clears it next.
void CTdcjsum::deleRoopLis() {
  for (RoopLis* t : RoopList) {
    for (fzGroupLis* g : t->groups) delete g;
    delete t;
  }
  RoopList.clear();
}

int CTdcjsum::getGroupPlaySum(int groupId) const {
  const fGroup* g = FindGroup(groupId);
  return g ? g->playNum : 0;
}

fGroup* CTdcjsum::FindGroup(int id) const {
  for (fGroup* g = pGroupList; g; g = g->next)
    if (g->id == id) return g;
  return nullptr;
}

void CTdcjsum::frGroup(CListEx<RoopLis*>* list, player* e, BYTE flags) {
  if (!e->bTroop || e->bCompos) return;
  // Blanks are ignored only in this test for "no team"; the lookup below uses the name as it
  // stands.
  if (pairing::WithoutBlanks(e->troop) == pairing::NoTeamText()) return;
  const int size = getGroupPlaySum(e->Group);
  // Points for a place: in a group of 10, rank 1 gets 9 and rank 2 gets 8. With bChampionZero rank
  // 1 gets the full 10 and rank 2 still 8.
  e->WorkValue = bChampionZero && e->compositor <= 1 ? size : size - e->compositor;

  // A reference into the map, so the assignment below also registers the new team for its later
  // members.
  RoopLis*& team = byName_[e->troop];
  if (!team) {
    team = new RoopLis;
    team->name = e->troop;
    auto* g = new fzGroupLis;
    g->group = e->Group;
    team->groups.push_back(g);
    list->AddTail(team);
  }
  // Without bit 1 all members share the team's first entry, whichever group they come from; its
  // group id is then just that of the first member.
  fzGroupLis* entry = team->groups.front();
  if (flags & 1) {
    auto it = std::find_if(team->groups.begin(), team->groups.end(),
                           [&](const fzGroupLis* g) { return g->group == e->Group; });
    if (it != team->groups.end()) {
      entry = *it;
    } else {
      entry = new fzGroupLis;
      entry->group = e->Group;
      team->groups.push_back(entry);
    }
  }
  ((flags & 2) && e->sex == 0 ? entry->second : entry->first).push_back(e);
}

// A strict order, best first. An unknown CountMode answers false both ways, which leaves the
// members in list order.
bool CTdcjsum::MemberBefore(const player* a, const player* b) const {
  if (CountMode == 1)
    return bRankPoints ? a->WorkValue > b->WorkValue : a->compositor < b->compositor;
  if (CountMode != 0 && CountMode != 2) return false;
  const float va = CountMode == 0 ? a->summation : a->integral;
  const float vb = CountMode == 0 ? b->summation : b->integral;
  if (std::fabs(va - vb) <= kEps) return bTieBreak && a->compositor < b->compositor;
  return va > vb;
}

void CTdcjsum::SortMembers(CListEx<player*>& list) const {
  std::vector<player*> v(list.begin(), list.end());
  SelectionSort(v, [this](const player* a, const player* b) { return MemberBefore(a, b); });
  list.assign(v.begin(), v.end());
}

void CTdcjsum::PmSum() {
  deleRoopLis();
  byName_.clear();
  // Either switch makes frGroup open one entry per group, but only under a SelectRule; otherwise
  // the flags stay 0 and each team has a single entry.
  const bool quotaPerGroup = bGroupQuota || bPerGroup;
  BYTE flags = 0;
  if (bSexQuota && SelectRule) flags |= 2;
  if (quotaPerGroup && SelectRule) flags |= 1;
  for (player* e = pPlayList; e; e = e->next)
    if (e->compositor != CScoreSum::kLeftOut) frGroup(&RoopList, e, flags);
  // Teams may be deleted below, so the map must not keep pointers to them.
  byName_.clear();

  int teamGroups = 0;
  for (const fGroup* g = pGroupList; g; g = g->next)
    if (g->bTroop) ++teamGroups;

  for (auto it = RoopList.begin(); it != RoopList.end();) {
    RoopLis* t = *it;
    t->value = 0.0f;
    t->display = 0;
    t->merged = 0;
    t->counted = 1;
    t->members.clear();
    bool drop = false;
    // Here a team needs entrants in every team group. With 3 such groups and entries in 2,
    // SelectRule 1 removes the team; other rules keep it but mark it as not counted in full.
    if (SelectRule && CompareMode == 1 && quotaPerGroup &&
        static_cast<int>(t->groups.size()) < teamGroups) {
      if (SelectRule == 1)
        drop = true;
      else
        t->counted = 0;
    }
    for (auto gi = t->groups.begin(); !drop && gi != t->groups.end(); ++gi) {
      fzGroupLis* entry = *gi;
      const int s1 = static_cast<int>(entry->first.size());
      const int s2 = static_cast<int>(entry->second.size());
      const fGroup* g = nullptr;
      bool incomplete = false;
      if (SelectRule && quotaPerGroup) {
        // bGroupQuota implies quotaPerGroup, so whenever the trimming below reads g->iThs, g has
        // been found here.
        g = FindGroup(entry->group);
        if (!g) {
          drop = true;
          break;
        }
        incomplete = bSexQuota ? (s1 < iQuota || s2 < iQuota1) : (bGroupQuota ? s1 < g->iThs : s1 < iQuota);
      } else if (SelectRule) {
        incomplete = bSexQuota ? (s1 < iQuota || s2 < iQuota1) : s1 < iQuota;
      }
      if (incomplete) {
        if (SelectRule == 1) {
          drop = true;
          break;
        }
        t->counted = 0;
      }
      // Sorting has to come before the trimming, which then cuts the weakest members.
      SortMembers(entry->first);
      SortMembers(entry->second);
      if (SelectRule) {
        TrimTo(entry->first, bGroupQuota ? g->iThs : iQuota);
        TrimTo(entry->second, bGroupQuota ? g->iThs : iQuota1);
      }
      for (const CListEx<player*>* members : {&entry->first, &entry->second})
        for (const player* m : *members) {
          switch (CountMode) {
            case 0:
              t->value += m->summation;
              break;
            case 2:
              t->value += m->integral;
              break;
            case 1:
              // When ranks are summed, bChampionZero lets a first place add nothing: ranks 1 and 4
              // make 4 instead of 5.
              if (bRankPoints)
                t->value += static_cast<float>(m->WorkValue);
              else if (!(bChampionZero && m->compositor == 1))
                t->value += static_cast<float>(m->compositor);
              break;
            default:
              break;
          }
        }
    }
    if (drop) {
      for (fzGroupLis* g : t->groups) delete g;
      delete t;
      it = RoopList.erase(it);
    } else {
      ++it;
    }
  }

  if (RoopList.size() > 1) {
    std::vector<RoopLis*> v(RoopList.begin(), RoopList.end());
    SelectionSort(v, [this](RoopLis* a, RoopLis* b) { return TeamBefore(a, b); });
    RoopList.assign(v.begin(), v.end());
  }
}

bool CTdcjsum::TeamBefore(RoopLis* a, RoopLis* b) {
  if (CompareMode != 1 && a->counted != b->counted) return a->counted != 0;
  // Without bTieBreak this is true even for equal values; the strict comparison then answers false
  // both ways and the teams keep their order.
  const bool apart = std::fabs(a->value - b->value) > kEps || !bTieBreak;
  switch (CountMode) {
    case 1: {
      // More counted members win before the sums are looked at. Otherwise a single member at rank
      // 3 would beat two at ranks 1 and 4, since 3 is less than 5.
      if (CompareMode != 1) {
        const int ca = CountedMembers(a), cb = CountedMembers(b);
        if (ca != cb) {
          if (bTieBreak) {
            a->display = ca;
            b->display = cb;
          }
          return ca > cb;
        }
      }
      if (apart) return bRankPoints ? a->value > b->value : a->value < b->value;
      return TieBreak(a, b);
    }
    case 0:
    case 2:
      if (apart) return a->value > b->value;
      return TieBreak(a, b);
    default:
      return false;
  }
}

bool CTdcjsum::TieBreak(RoopLis* a, RoopLis* b) {
  // Two member lists compared position by position: 1 a ahead, -1 b ahead,
  // 0 equal throughout. A list that ends first loses.
  auto compare = [a, b](const CListEx<player*>& x, const CListEx<player*>& y) {
    auto i = x.begin();
    auto j = y.begin();
    for (;; ++i, ++j) {
      const bool endX = i == x.end(), endY = j == y.end();
      if (endX && endY) return 0;
      if (endX) return -1;
      if (endY) return 1;
      // The first differing rank decides, and both teams note it in display; a later comparison
      // may overwrite the note.
      const int rx = (*i)->compositor, ry = (*j)->compositor;
      if (rx != ry) {
        a->display = rx;
        b->display = ry;
        return rx < ry ? 1 : -1;
      }
    }
  };
  if (CompareMode == 1) {
    // The members of all groups are joined and sorted again, as each list is ordered only within
    // itself. The merged flag, reset by PmSum, keeps a second comparison from adding them twice.
    for (RoopLis* t : {a, b}) {
      if (t->merged) continue;
      for (const fzGroupLis* g : t->groups) {
        t->members.insert(t->members.end(), g->first.begin(), g->first.end());
        t->members.insert(t->members.end(), g->second.begin(), g->second.end());
      }
      SortMembers(t->members);
      t->merged = 1;
    }
    return compare(a->members, b->members) > 0;
  }
  auto ga = a->groups.begin();
  auto gb = b->groups.begin();
  for (;; ++ga, ++gb) {
    const bool endA = ga == a->groups.end(), endB = gb == b->groups.end();
    // Equal throughout: false in both directions, so the sort leaves the two in their order.
    if (endA && endB) return false;
    if (endA) return false;
    if (endB) return true;
    int c = compare((*ga)->first, (*gb)->first);
    if (c == 0) c = compare((*ga)->second, (*gb)->second);
    if (c != 0) return c > 0;
  }
}
