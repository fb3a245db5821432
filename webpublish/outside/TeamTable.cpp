// The team ranking of an individual group, shared by the outside records'
// team tables.
#include <algorithm>
#include <memory>

#include "outside_common.h"

namespace wpo {

// Collects each team's members, trims them to the line-up, adds up their scores and returns groups
// of equal totals, best first. Callers derive places from group sizes, so a tie must stay within
// one group.
std::vector<std::vector<TeamRow>> RankTeams(const fGroup* g, const std::vector<player*>& players,
                                            const std::vector<player*>& teams) {
  const int method = g->bTmcType;
  std::vector<TeamRow> rows;
  size_t widest = 0;
  for (player* t : teams) {
    TeamRow row;
    row.team = t;
    // Membership goes by team name plus the bTroop flag, so two teams of the same name would both
    // collect the same players.
    for (player* p : players)
      if (p->troop == t->name && p->bTroop) row.members.push_back(p);
    if (method == 1) {
      std::stable_sort(row.members.begin(), row.members.end(),
                       [](const player* a, const player* b) { return a->compositor < b->compositor; });
    } else if (method == 0 || method == 2) {
      auto key = [method](const player* p) {
        // Place outweighs score as long as scores differ by less than 1000: place 2 with 8 gives
        // -1992 and beats place 3 with 10, at -2990. Score decides only between equal places.
        return double(method == 0 ? p->summation : p->integral) - 1000.0 * p->compositor;
      };
      std::stable_sort(row.members.begin(), row.members.end(),
                       [&](const player* a, const player* b) { return key(a) > key(b); });
    }
    // Members are sorted best first, so keeping the first ones keeps the best. With iTheSele, iThs
    // and iThs1 are separate quotas chosen by `sex`.
    if (g->iThsType) {
      std::vector<player*> kept;
      int men = 0, women = 0;
      for (player* m : row.members) {
        if (!g->iTheSele) {
          if (int(kept.size()) < g->iThs) kept.push_back(m);
        } else if (m->sex) {
          if (men < g->iThs) kept.push_back(m), ++men;
        } else if (women < g->iThs1) {
          kept.push_back(m), ++women;
        }
      }
      row.members.swap(kept);
    }
    for (const player* m : row.members) {
      // Under method 1 with bChampion, a first place adds nothing: places 1, 4 and 6 total 10, not
      // 11.
      if (method == 0) row.total += m->summation;
      else if (method == 1) row.total += (g->bChampion && m->compositor < 2) ? 0 : m->compositor;
      else if (method == 2) row.total += m->integral;
    }
    const int needed = g->iThs + (g->iTheSele ? g->iThs1 : 0);
    // A team short of members disappears from the ranking altogether, and so takes up no place.
    if (g->iThsType == 1 && int(row.members.size()) < needed) continue;
    widest = std::max(widest, row.members.size());
    rows.push_back(std::move(row));
  }

  // Groups of equal totals, best first; a team joins its group at the back.
  std::vector<std::vector<TeamRow>> groups;
  for (TeamRow& r : rows) {
    auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& gr) { return gr[0].total == r.total; });
    if (same != groups.end()) {
      same->push_back(std::move(r));
      continue;
    }
    auto beats = [&](const std::vector<TeamRow>& gr) {
      return method == 1 ? r.total < gr[0].total : r.total > gr[0].total;
    };
    auto at = std::find_if(groups.begin(), groups.end(), beats);
    groups.insert(at, std::vector<TeamRow>{std::move(r)});
  }

  if (g->bTdPtf && g->doneBout > 0 && !g->iTheSele && g->iThsType) {
    // Tied groups are regrouped member position by member position.
    std::vector<TeamBucket*> buckets;
    for (auto& gr : groups) {
      auto* b = new TeamBucket;
      b->value = float(gr[0].total);
      for (TeamRow& r : gr) {
        auto* e = new TeamEntry;
        e->pMembers = new TeamRow(r);
        e->value = float(r.total);
        e->name = r.team->name;
        e->prev = b->last;
        (b->last ? b->last->next : b->first) = e;
        b->last = e;
        ++b->count;
      }
      if (!buckets.empty()) buckets.back()->next = b, b->prev = buckets.back();
      buckets.push_back(b);
    }
    TeamBucket* head = buckets.empty() ? nullptr : buckets.front();
    for (size_t i = 1; i <= widest; ++i)
      for (TeamBucket* b = head; b;) {
        // The successor is read before the split, so buckets added ahead of it wait for the next
        // position. `head` is never updated and must remain the first bucket.
        TeamBucket* next = b->next;
        if (b->count > 1) BuildTeamRanking(b, next, int(i));
        b = next;
      }
    groups.clear();
    for (TeamBucket* b = head; b;) {
      std::vector<TeamRow> gr;
      for (TeamEntry* e = b->first; e;) {
        // Takes back ownership of the row copied above; the cast must match the type stored there.
        std::unique_ptr<TeamRow> r(static_cast<TeamRow*>(e->pMembers));
        gr.push_back(std::move(*r));
        TeamEntry* n = e->next;
        delete e;
        e = n;
      }
      if (!gr.empty()) groups.push_back(std::move(gr));
      TeamBucket* n = b->next;
      delete b;
      b = n;
    }
  }
  return groups;
}

}  // namespace wpo
