// Team results over many groups summed: 50 groups of 200 entrants in 500
// teams. The sheet's records fetched, and the published results text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "offscreen_app.h"
#include "matchedit/listex.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "platform/report/report.h"
#include "report/TeamResults.h"

namespace {

constexpr int kGroups = 50, kPerGroup = 200, kTeams = 500;

// Every group's entrants, spread over the teams, in one list.
struct Competition {
  std::vector<std::unique_ptr<fGroup>> groups;
  std::vector<std::unique_ptr<player>> players;
  CTeamStandingSetup setup;
  Competition() {
    player* tail = nullptr;
    for (int g = 0; g < kGroups; ++g) {
      auto grp = std::make_unique<fGroup>();
      grp->id = g + 1;
      grp->name = "组" + std::to_string(g + 1);
      grp->playNum = kPerGroup;
      grp->bTroop = 1;
      if (!groups.empty()) groups.back()->next = grp.get();
      groups.push_back(std::move(grp));
      for (int i = 0; i < kPerGroup; ++i) {
        auto p = std::make_unique<player>();
        p->id = g * kPerGroup + i + 1;
        p->number = i + 1;
        p->Group = g + 1;
        p->GroupName = groups.back()->name;
        p->name = "选手" + std::to_string(p->id);
        p->troop = "队" + std::to_string((g * kPerGroup + i) % kTeams);
        p->compositor = i + 1;
        p->summation = static_cast<float>(kPerGroup - i) / 10.0f;
        if (tail) tail->next = p.get();
        tail = p.get();
        players.push_back(std::move(p));
      }
    }
    setup.m_pPlayHead = players.front().get();
    setup.m_pGroup = groups.front().get();
    setup.m_iThs = 2;
    setup.m_bMultiGroup = 1;
    setup.m_bRangeSel = 1;
  }
};

Competition& Data() {
  static Competition c;
  return c;
}

void BM_TeamSheetRecords(benchmark::State& state) {
  OffscreenApp("report_team_bench");
  Competition& c = Data();
  for (auto _ : state) {
    auto report = std::make_shared<rpt::Report>();
    report->LoadFromFile(rp::DataPath(190));
    auto sink = std::make_shared<CReportEventTdcj>();
    static_cast<CTeamStandingSetup&>(*sink) = c.setup;
    sink->m_pReport = report;
    sink->OnReportInitialize();
    sink->OnReportFetchRecord();
    benchmark::DoNotOptimize(report->GetDetailGrid()->GetRecordset()->RecordCount());
  }
}
BENCHMARK(BM_TeamSheetRecords)->Unit(benchmark::kMillisecond);

void BM_TeamPublishText(benchmark::State& state) {
  OffscreenApp("report_team_bench");
  Competition& c = Data();
  for (auto _ : state) benchmark::DoNotOptimize(BuildTeamPublishText(c.setup, 0).size());
}
BENCHMARK(BM_TeamPublishText)->Unit(benchmark::kMillisecond);

}  // namespace
