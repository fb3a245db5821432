// The standings of a large group: 2,000 entrants after 11 rounds. The results
// table (one block per round, criterion columns) laid out and written as a
// PDF, and the published results text of the same standings.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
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

}  // namespace
