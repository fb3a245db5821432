// Marking 2,000 downloaded entrants against a roster of 2,000 entrants in
// teams of five.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "matchedit/player.h"
#include "webpublish/RosterIds.h"

namespace {

void BM_MarkDownloadedEntrants(benchmark::State& state) {
  constexpr int kEntrants = 2000;
  std::vector<std::unique_ptr<player>> members, teams;
  player* head = nullptr;
  player* tail = nullptr;
  for (int t = 0; t < kEntrants / 5; ++t) {
    teams.push_back(std::make_unique<player>());
    player* team = teams.back().get();
    for (int m = 0; m < 5; ++m) {
      members.push_back(std::make_unique<player>());
      members.back()->IDNumber = " 11010119900101" + std::to_string(1000 + t * 5 + m) + " ";
      team->AppendMember(members.back().get());
    }
    (tail ? tail->next : head) = team;
    tail = team;
  }
  std::vector<std::string> downloaded;
  for (int i = 0; i < kEntrants; ++i)  // every other one is new
    downloaded.push_back("11010119900101" + std::to_string(1000 + (i % 2 ? i : i + kEntrants)));
  for (auto _ : state) {
    CRosterIds ids(head);
    int in = 0;
    for (const auto& id : downloaded) in += ids.Contains(id);
    benchmark::DoNotOptimize(in);
  }
  for (auto& t : teams) t->ClearMembers();
}
BENCHMARK(BM_MarkDownloadedEntrants)->Unit(benchmark::kMillisecond);

}  // namespace
