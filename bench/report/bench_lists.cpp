// Entry lists, points cards and certificates of a large group: 2,000
// entrants after 11 rounds. The entry list with every column written as a
// PDF; the points cards' and the certificates' records fetched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "offscreen_app.h"
#include "opened_group.h"
#include "report_bench.h"
#include "report/Certificates.h"
#include "report/EntryLists.h"
#include "report/NameCards.h"

namespace {

// Times three list reports over one shared group that is built on first use and kept until exit.
// Each pass loads its template again and makes a new event sink, pointed at the group's entrant
// list, so loading is part of the measured time. The first benchmark exports a whole PDF, while
// the other two go through FetchRecords and report the record count it returns.
constexpr int kPlayers = 2000;
constexpr int kRounds = 11;

OpenedGroup& Group() {
  static OpenedGroup* o = new OpenedGroup("lists.kvex", kPlayers, kRounds);
  return *o;
}

void BM_EntryListEveryColumnToPdf(benchmark::State& state) {
  OffscreenApp("report_lists_bench");
  OpenedGroup& o = Group();
  const std::string out = ScratchDir() + "/名单表";
  EntryListColumns all;
  // Walks the column flags through pointers to members and sets each one to 1. A flag added to
  // EntryListColumns is not switched on here until it is listed too.
  for (int EntryListColumns::*m :
       {&EntryListColumns::bSeeds, &EntryListColumns::bTel, &EntryListColumns::IDNumber, &EntryListColumns::Native,
        &EntryListColumns::IRating, &EntryListColumns::bK, &EntryListColumns::IRatingSum,
        &EntryListColumns::warningsum, &EntryListColumns::Auxil, &EntryListColumns::Cumulative,
        &EntryListColumns::VicJsum, &EntryListColumns::EffectiveBou, &EntryListColumns::Vicpercent,
        &EntryListColumns::victory, &EntryListColumns::bDR, &EntryListColumns::bIRatingNew})
    all.*m = 1;
  for (auto _ : state) {
    auto r = ShippedTemplate("名单列表.grf");
    auto e = std::make_shared<CReportEventNameList>();
    // The sink shares ownership of the report. Its fields are set before Connect because the
    // export calls back into it, and it is disconnected once the export is done.
    e->m_pReport = r;
    e->m_sExportName = out;
    e->m_Columns = all;
    e->m_pPlayerHead = o.m.PlayerHead;
    e->Connect(r.get());
    if (!r->ExportDirect(rpt::kExportPdf, out)) state.SkipWithError("export failed");
    e->Disconnect(r.get());
    state.counters["records"] = static_cast<double>(r->GetDetailGrid()->GetRecordset()->RecordCount());
  }
}
BENCHMARK(BM_EntryListEveryColumnToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PointsCardsFetched(benchmark::State& state) {
  OffscreenApp("report_lists_bench");
  OpenedGroup& o = Group();
  // Selects every entrant before the timing starts. The mark sits on the shared group's players,
  // so once is enough for all passes.
  for (player* p = o.m.PlayerHead; p; p = p->next) p->bSele = 1;
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventJfCar>();
    e->m_pPlayerHead = o.m.PlayerHead;
    e->m_pTroopHead = o.m.TroopHead;
    e->m_Bout = kRounds;
    state.counters["records"] = static_cast<double>(FetchRecords(ShippedTemplate("积分卡.grf"), e));
  }
}
BENCHMARK(BM_PointsCardsFetched)->Unit(benchmark::kMillisecond);

void BM_CertificatesFetched(benchmark::State& state) {
  OffscreenApp("report_lists_bench");
  OpenedGroup& o = Group();
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventlyzs>();
    e->m_pPlayerHead = o.m.PlayerHead;
    e->m_PlayerSum = o.m.PlayerSum;
    e->m_RankStart = 1;
    state.counters["records"] = static_cast<double>(FetchRecords(ShippedTemplate("荣誉证书.grf"), e));
  }
}
BENCHMARK(BM_CertificatesFetched)->Unit(benchmark::kMillisecond);

}  // namespace
