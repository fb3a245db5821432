// Team results across groups: 50 groups of 200 ranked entrants (10,000
// entrants) under 500 teams, each team with ten members in each of two
// groups. Gathering, per-group quotas, the tie-break over the counted ranks
// and the ordering of the teams, in the three counting modes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/Tdcjsum.h"

namespace {

constexpr int kGroups = 50;
constexpr int kPerGroup = 200;
constexpr int kTeams = 500;

struct Competition {
  std::vector<std::unique_ptr<fGroup>> groups;
  std::vector<std::unique_ptr<player>> entrants;
  player* head = nullptr;

  Competition() {
    std::mt19937 rng(20261217u);
    std::uniform_int_distribution<int> half(0, 40);
    player* tail = nullptr;
    for (int g = 0; g < kGroups; ++g) {
      groups.push_back(std::make_unique<fGroup>());
      fGroup* grp = groups.back().get();
      grp->id = g + 1;
      grp->playNum = kPerGroup;
      grp->iThs = 4;
      grp->bTroop = 1;
      if (g > 0) groups[static_cast<std::size_t>(g - 1)]->next = grp;
      std::vector<int> ranks(kPerGroup);
      std::iota(ranks.begin(), ranks.end(), 1);
      std::shuffle(ranks.begin(), ranks.end(), rng);
      for (int i = 0; i < kPerGroup; ++i) {
        entrants.push_back(std::make_unique<player>());
        player* p = entrants.back().get();
        p->Group = grp->id;
        p->troop = "Team" + std::to_string((g % (kTeams / 20)) * 20 + i % 20);
        p->compositor = ranks[static_cast<std::size_t>(i)];
        p->summation = static_cast<float>(half(rng)) * 0.5f;  // many equal totals
        p->integral = p->summation;
        p->sex = i % 3 != 0;
        p->prev = tail;
        (tail ? tail->next : head) = p;
        tail = p;
      }
    }
  }
};

Competition& Shared() {
  static Competition c;
  return c;
}

void BM_TeamResultsAcrossGroups(benchmark::State& state) {
  Competition& c = Shared();
  for (auto _ : state) {
    CTdcjsum t;
    t.pPlayList = c.head;
    t.pGroupList = c.groups.front().get();
    t.CountMode = static_cast<BYTE>(state.range(0));
    t.bRankPoints = 1;
    t.SelectRule = 2;
    t.iQuota = 4;
    t.bTieBreak = 1;
    t.PmSum();
    benchmark::DoNotOptimize(t.RoopList.front()->value);
  }
  state.SetLabel("10,000 entrants, 500 teams; target < 50 ms");
}
BENCHMARK(BM_TeamResultsAcrossGroups)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
