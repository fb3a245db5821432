// The rating dialog's sheets over a large group: 2,000 entrants after 11
// rounds. The records of the rating sheet of every entrant, of the pairing
// data table and of the detailed statistics table fetched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "offscreen_app.h"
#include "opened_group.h"
#include "report_bench.h"
#include "report/RatingReports.h"

namespace {

// Times the record fetch of three rating reports over one shared group, opened on first use with
// all its rounds played. Each benchmark obtains the group before its loop, so building the file is
// not measured. Inside the loop a new sink is pointed at the group's lists and handed to
// FetchRecords with a newly loaded template.
constexpr int kPlayers = 2000;
constexpr int kRounds = 11;

OpenedGroup& Group() {
  static OpenedGroup* o = new OpenedGroup("rating.kvex", kPlayers, kRounds);
  return *o;
}

void BM_RatingSheetOfEveryEntrant(benchmark::State& state) {
  OffscreenApp("report_rating_bench");
  OpenedGroup& o = Group();
  // Marks every entrant as selected, so that the sheet covers the whole group; the mark stays on
  // the shared players between passes.
  for (player* p = o.m.PlayerHead; p; p = p->next) p->bSele = 1;
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventCount>();
    e->m_pPlayHead = o.m.PlayerHead;
    e->m_pTroopHead = o.m.TroopHead;
    e->m_nRounds = kRounds;
    e->m_nEventType = 1;
    e->m_pGroup = o.m.pSysParameter->pCurGroup;
    e->m_pDpForm = o.m.DpFormHead;
    state.counters["records"] = static_cast<double>(FetchRecords(ShippedTemplate("等级分计算表.grf"), e));
  }
}
BENCHMARK(BM_RatingSheetOfEveryEntrant)->Unit(benchmark::kMillisecond);

void BM_PairingDataTable(benchmark::State& state) {
  OffscreenApp("report_rating_bench");
  OpenedGroup& o = Group();
  for (auto _ : state) {
    auto e = std::make_shared<CReportlayout>();
    e->m_pPlayHead = o.m.PlayerHead;
    // The same round count the group was opened with, so the table spans every round stored for
    // the entrants.
    e->m_nDoneBout = kRounds;
    state.counters["records"] = static_cast<double>(FetchRecords(ShippedTemplate("编排数据表.grf"), e));
  }
}
BENCHMARK(BM_PairingDataTable)->Unit(benchmark::kMillisecond);

void BM_DetailedStatisticsTable(benchmark::State& state) {
  OffscreenApp("report_rating_bench");
  OpenedGroup& o = Group();
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventCountDetailedTeb>();
    e->m_pPlayHead = o.m.PlayerHead;
    e->m_nDoneBout = kRounds;
    e->m_nEventType = 1;
    e->m_pDpForm = o.m.DpFormHead;
    state.counters["records"] = static_cast<double>(FetchRecords(ShippedTemplate("综合统计表.grf"), e));
  }
}
BENCHMARK(BM_DetailedStatisticsTable)->Unit(benchmark::kMillisecond);

}  // namespace
