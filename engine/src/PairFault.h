#pragma once
// What a table of two entrants would break under the old meeting rule, as
// the old and the window pairers judge their rounds before the repair.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RoundRepair.h"
#include "engine/Pairing.h"
#include "matchedit/player.h"

namespace pairing {

// What a table of two of a round's entrants would break under the old
// meeting rule (`keepTeamsApart`: team mates count as a fault), worked out
// once for the round: the repair asks about the same entrants again and
// again, and a field of thousands asks millions of times. Only entrants who
// shared a table number in an earlier round can have met, so the meeting
// test runs on those pairs alone.
class OldRuleFaults {
 public:
  OldRuleFaults(std::vector<const player*> ps, int bout, bool tcNull, bool waiver, bool keepTeamsApart,
                const std::string& noTeam)
      : ps_(std::move(ps)), keepTeamsApart_(keepTeamsApart), noTeam_(noTeam) {
    const std::size_t n = ps_.size();
    null_.resize(n);
    hadBye_.resize(n);
    met_.resize(n);
    std::unordered_map<long long, std::vector<int>> tables;
    for (std::size_t i = 0; i < n; ++i) {
      null_[i] = IsNullPlayer(ps_[i]) ? 1 : 0;
      hadBye_[i] = CheckNull(ps_[i], bout, tcNull) ? 1 : 0;
      for (const Rival* r = ps_[i]->RivalHead; r; r = r->next)
        if (r->Bout < bout && r->Seat > 0)
          tables[static_cast<long long>(r->Bout) * 1000000 + r->Seat].push_back(static_cast<int>(i));
    }
    for (const auto& [key, at] : tables)
      for (std::size_t x = 0; x < at.size(); ++x)
        for (std::size_t y = x + 1; y < at.size(); ++y) {
          const int i = at[x], j = at[y];
          if (HaveMet(ps_[static_cast<std::size_t>(i)], ps_[static_cast<std::size_t>(j)], bout, MeetRule::Old, waiver)) {
            met_[static_cast<std::size_t>(i)].push_back(j);
            met_[static_cast<std::size_t>(j)].push_back(i);
          }
        }
    for (auto& m : met_) {
      std::sort(m.begin(), m.end());
      m.erase(std::unique(m.begin(), m.end()), m.end());
    }
  }

  // What a table of entrants i and j (j < 0: i alone, with the bye) breaks.
  PairFault operator()(int i, int j) const {
    PairFault f;
    const auto a = static_cast<std::size_t>(i);
    if (j < 0) {
      f.secondBye = hadBye_[a] != 0;
      return f;
    }
    const auto b = static_cast<std::size_t>(j);
    f.secondBye = (null_[a] && hadBye_[b]) || (null_[b] && hadBye_[a]);
    f.repeat = std::binary_search(met_[a].begin(), met_[a].end(), j);
    f.sameTeam = keepTeamsApart_ && SameTeam(ps_[a], ps_[b], noTeam_);
    return f;
  }

 private:
  std::vector<const player*> ps_;
  bool keepTeamsApart_;
  std::string noTeam_;
  std::vector<char> null_, hadBye_;
  std::vector<std::vector<int>> met_;
};

// What a pairer's round holds after the last check, and whether the check
// changed its tables.
struct OldRuleMend {
  RepairCount left;
  bool unresolved = false;  // left faults not shown to be the fewest possible
  bool mended = false;      // `tables` changed
};

// The last check of the old and the window pairers: the round's tables (of
// `ps`, with their scores before the round) are mended under the old
// meeting rule unless the organiser aborted the run, which keeps what it
// has; either way what the round holds is counted.
inline OldRuleMend MendOldRule(std::vector<RepairTable>& tables, std::vector<const player*> ps,
                               std::vector<float> scores, int bout, bool tcNull, bool waiver, bool keepTeamsApart,
                               const std::string& noTeam, bool aborted) {
  RepairRules rules;
  rules.entrants = static_cast<int>(ps.size());
  rules.score = std::move(scores);
  const OldRuleFaults faults(std::move(ps), bout, tcNull, waiver, keepTeamsApart, noTeam);
  rules.fault = [&faults](int i, int j) { return faults(i, j); };
  OldRuleMend out;
  out.left = CountFaults(tables, rules);
  if (aborted || out.left.Clean()) return out;
  bool minimal = false;
  out.left = MendRound(tables, rules, minimal);
  out.unresolved = !out.left.Clean() && !minimal;
  out.mended = true;
  return out;
}

}  // namespace pairing
