// The standings of a large group: 2,000 entrants after 11 rounds. The results
// table (one block per round, criterion columns) laid out and written as a
// PDF, and the published results text of the same standings. Beside them, how
// the records of each standings report grow with the entrants: 500, 2,000 and
// 8,000 after 11 rounds, `x4_low` and `x4_high` the cost of each fourfold step
// (best of a few runs each, the sizes taken in turn).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "bench_support.h"
#include "offscreen_app.h"
#include "opened_group.h"
#include "report_bench.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "report/ReportMainDlg.h"
#include "report/StandingsEvents.h"

namespace {

constexpr int kPlayers = 2000;
constexpr int kRounds = 11;

using Opened = OpenedGroup;

Opened& Group() {
  static Opened* o = new Opened("standings.kvex", kPlayers, kRounds);
  return *o;
}

void BM_ResultsTableToPdf(benchmark::State& state) {
  OffscreenApp("report_standings_bench");
  Opened& o = Group();
  fGroup* g = o.m.pSysParameter->pCurGroup;
  const std::string out = ScratchDir() + "/成绩表";
  for (auto _ : state) {
    auto report = ShippedTemplate("空成绩表.grf");
    auto e = std::make_shared<CReportEvent1>();
    e->m_pReport = report;
    e->m_sExportName = out;
    e->m_pDataSever = &o.m;
    e->m_Bout = g->Bout;
    e->m_doneBout = g->doneBout;
    e->m_bPtf = 1;
    e->m_sPtfFormat = g->sPtfFormat;
    e->m_pPlayerHead = o.m.PlayerHead;
    e->m_PlayerSum = o.m.PlayerSum;
    e->m_bTroop = 1;
    e->m_RankStart = 1;
    e->Connect(report.get());
    if (!report->ExportDirect(rpt::kExportPdf, out)) state.SkipWithError("export failed");
    e->Disconnect(report.get());
    state.counters["records"] = static_cast<double>(report->GetDetailGrid()->GetRecordset()->RecordCount());
  }
}
BENCHMARK(BM_ResultsTableToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PublishText(benchmark::State& state) {
  Opened& o = Group();
  rp::PublishOptions opts;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string table;
    CListEx<Rank_Level*> levels;
    const std::string text = rp::BuildStandingsText(&o.m, opts, table, &levels);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PublishText)->Unit(benchmark::kMillisecond);

// The group of `players` entrants after 11 rounds, made once per size.
Opened& Sized(int players) {
  static std::map<int, Opened*> made;
  Opened*& o = made[players];
  if (!o) o = new Opened("standings" + std::to_string(players) + ".kvex", players, kRounds);
  return *o;
}

// `fetch(o)` over 500, 2,000 and 8,000 entrants: the best milliseconds of
// `runs` runs of each size, the sizes taken in turn within every run so that
// a busy moment of the machine does not fall on one size alone.
void Growth(benchmark::State& state, const std::function<void(Opened&)>& fetch, int runs = 5) {
  OffscreenApp("report_standings_bench");
  const int sizes[] = {500, 2000, 8000};
  double ms[3] = {};
  for (auto _ : state) {
    for (double& m : ms) m = 1e300;
    for (int run = 0; run < runs; ++run)
      for (int i = 0; i < 3; ++i) {
        Opened& o = Sized(sizes[i]);
        const auto t0 = std::chrono::steady_clock::now();
        fetch(o);
        ms[i] = std::min(ms[i], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
    state.SetIterationTime(ms[1] / 1000.0);
  }
  state.counters["ms_500"] = ms[0];
  state.counters["ms_2000"] = ms[1];
  state.counters["ms_8000"] = ms[2];
  state.counters["x4_low"] = ms[1] / ms[0];
  state.counters["x4_high"] = ms[2] / ms[1];
}

template <class Event>
std::shared_ptr<Event> StandingsEvent(Opened& o) {
  fGroup* g = o.m.pSysParameter->pCurGroup;
  auto e = std::make_shared<Event>();
  e->m_pDataSever = &o.m;
  e->m_Bout = g->Bout;
  e->m_doneBout = g->doneBout;
  e->m_bPtf = 1;
  e->m_sPtfFormat = g->sPtfFormat;
  e->m_pPlayerHead = o.m.PlayerHead;
  e->m_pTroopHead = o.m.TroopHead;
  e->m_PlayerSum = o.m.PlayerSum;
  e->m_bTroop = 1;
  e->m_RankStart = 1;
  return e;
}

void BM_ResultsTableRecordsGrowth(benchmark::State& state) {
  Growth(state, [&](Opened& o) {
    auto e = StandingsEvent<CReportEvent1>(o);
    e->m_bResults = 1;
    const size_t n = FetchRecords(ShippedTemplate("空成绩表.grf"), e);
    if (n != static_cast<size_t>(o.m.PlayerSum)) state.SkipWithError("wrong record count");
  });
}
BENCHMARK(BM_ResultsTableRecordsGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same results table written as a PDF.
void BM_ResultsTablePdfGrowth(benchmark::State& state) {
  const std::string out = ScratchDir() + "/成绩表增长";
  Growth(
      state,
      [&](Opened& o) {
        auto report = ShippedTemplate("空成绩表.grf");
        auto e = StandingsEvent<CReportEvent1>(o);
        e->m_pReport = report;
        e->m_sExportName = out;
        e->Connect(report.get());
        if (!report->ExportDirect(rpt::kExportPdf, out)) state.SkipWithError("export failed");
        e->Disconnect(report.get());
      },
      3);
}
BENCHMARK(BM_ResultsTablePdfGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RankingTableRecordsGrowth(benchmark::State& state) {
  Growth(state, [&](Opened& o) {
    auto e = StandingsEvent<CReportEventRank>(o);
    e->m_AllBout = 1;
    const size_t n = FetchRecords(ShippedTemplate("名次表.grf"), e);
    if (n != static_cast<size_t>(o.m.PlayerSum)) state.SkipWithError("wrong record count");
  });
}
BENCHMARK(BM_RankingTableRecordsGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PublishTextGrowth(benchmark::State& state) {
  Growth(state, [&](Opened& o) {
    rp::PublishOptions opts;
    std::string table;
    CListEx<Rank_Level*> levels;
    const std::string text = rp::BuildStandingsText(&o.m, opts, table, &levels);
    benchmark::DoNotOptimize(text.data());
  });
}
BENCHMARK(BM_PublishTextGrowth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
