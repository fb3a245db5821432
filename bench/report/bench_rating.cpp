// The rating dialog's sheets over a large group: 2,000 entrants after 11
// rounds. The records of the rating sheet of every entrant, of the pairing
// data table and of the detailed statistics table fetched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "opened_group.h"
#include "platform/folders.h"
#include "report/RatingReports.h"

namespace {

constexpr int kPlayers = 2000;
constexpr int kRounds = 11;

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "report_rating_bench";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *a;
}

OpenedGroup& Group() {
  static OpenedGroup* o = new OpenedGroup("rating.kvex", kPlayers, kRounds);
  return *o;
}

// Generates the report on a shipped template with the sink connected; the
// number of records.
size_t Fetch(const char* grf, const std::shared_ptr<CGridppReportEventImpl>& e) {
  auto r = std::make_shared<rpt::Report>();
  r->LoadFromFile(pf::JoinPath(GetProgramDir(), std::string("grf/") + grf));
  e->m_pReport = r;
  e->Connect(r.get());
  r->Generate();
  e->Disconnect(r.get());
  return r->GetDetailGrid()->GetRecordset()->RecordCount();
}

void BM_RatingSheetOfEveryEntrant(benchmark::State& state) {
  App();
  OpenedGroup& o = Group();
  for (player* p = o.m.PlayerHead; p; p = p->next) p->bSele = 1;
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventCount>();
    e->m_pPlayHead = o.m.PlayerHead;
    e->m_pTroopHead = o.m.TroopHead;
    e->m_nRounds = kRounds;
    e->m_nEventType = 1;
    e->m_pGroup = o.m.pSysParameter->pCurGroup;
    e->m_pDpForm = o.m.DpFormHead;
    state.counters["records"] = static_cast<double>(Fetch("等级分计算表.grf", e));
  }
}
BENCHMARK(BM_RatingSheetOfEveryEntrant)->Unit(benchmark::kMillisecond);

void BM_PairingDataTable(benchmark::State& state) {
  App();
  OpenedGroup& o = Group();
  for (auto _ : state) {
    auto e = std::make_shared<CReportlayout>();
    e->m_pPlayHead = o.m.PlayerHead;
    e->m_nDoneBout = kRounds;
    state.counters["records"] = static_cast<double>(Fetch("编排数据表.grf", e));
  }
}
BENCHMARK(BM_PairingDataTable)->Unit(benchmark::kMillisecond);

void BM_DetailedStatisticsTable(benchmark::State& state) {
  App();
  OpenedGroup& o = Group();
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventCountDetailedTeb>();
    e->m_pPlayHead = o.m.PlayerHead;
    e->m_nDoneBout = kRounds;
    e->m_nEventType = 1;
    e->m_pDpForm = o.m.DpFormHead;
    state.counters["records"] = static_cast<double>(Fetch("综合统计表.grf", e));
  }
}
BENCHMARK(BM_DetailedStatisticsTable)->Unit(benchmark::kMillisecond);

}  // namespace
