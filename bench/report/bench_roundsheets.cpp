// The sheets of one round of 2,000 entrants at round 11: the pairing sheet's
// records with the referee column, the pairing sheet and the score cards to
// PDF; and the table sheet of a 20-player double round robin.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "offscreen_app.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "report/RoundSheets.h"

namespace {

// Times the sheets of a single round, and one table sheet for a double round robin. The first
// three benchmarks share a competition file and data manager built on first use, while the last
// makes its players and records in memory. Record-only runs go through Generate and reuse one
// loaded report; PDF runs load the template in every pass and export it, so their times include
// the loading.
constexpr int kEntrants = 2000, kRound = 11;

// The competition file and its data manager at round 11, built once.
struct Field2000 {
  CDateBise db;
  CMainDataSever dm;
  Field2000() {
    ScratchDir();
    me::fixture::Spec spec;
    spec.group.Bout = 13;
    // Ten rounds are done while the entrants get records for eleven, which leaves round 11 paired
    // as the round to print.
    spec.group.doneBout = kRound - 1;
    spec.perGroup = [](CDateBise& d, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = kEntrants;
      e.teams = 40;
      e.rounds = kRound;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, ScratchDir() + "/round11.kvex", spec)) std::abort();
    dm.SetDateBise(&db);
    dm.PlayerInSum = kEntrants;
    // A referee for every table of the round.
    RefereeArrange probe;
    dm.ReadArrange(&probe, 0, kRound, 1, 0);
    // Puts the inserts into one transaction instead of one each. Seats run from 1 to 1000, one for
    // every two entrants.
    CDbTransaction tx(db);
    for (int t = 1; t <= kEntrants / 2; ++t)
      db.ExecuteSql("INSERT INTO [arrange] ([Group],[Bout],[Seat],[Seat1],[Referee]) VALUES (0,?,?,0,?)",
                    {kRound, t, "裁判" + std::to_string(t)});
    tx.Commit();
  }
};

// Each benchmark calls this before its loop, so the first one pays for building the file outside
// the timing. The object is never destroyed.
Field2000& Fixture() {
  static Field2000* f = new Field2000;
  return *f;
}

std::shared_ptr<rpt::Report> Template(const char* name) {
  auto r = std::make_shared<rpt::Report>();
  // Stops the whole run when a template cannot be loaded, rather than timing an empty report.
  if (!r->LoadFromFile(GetProgramDir() + "/grf/" + name)) std::abort();
  return r;
}

std::shared_ptr<CReportEventBoutDzb> PairingSheet(CMainDataSever& dm) {
  auto e = std::make_shared<CReportEventBoutDzb>();
  e->m_pDataSever = &dm;
  e->m_pPlayHead = dm.PlayerHead;
  e->m_pMemberHead = dm.TroopHead;
  e->m_nBout = kRound;
  e->m_bTroop = e->m_bNumber = e->m_bTbdz = e->m_bReferee = 1;
  return e;
}

// Runs one report through a sink and returns the number of records. The sink is connected just for
// the generation, so the same report can take a new sink on the next pass.
template <class E>
size_t Generate(rpt::Report& r, std::shared_ptr<E> e) {
  // The caller owns the report, so the sink gets a shared pointer whose deleter does nothing. It
  // is reset below so that the sink keeps no pointer to a report it does not own.
  e->m_pReport = std::shared_ptr<rpt::Report>(&r, [](rpt::Report*) {});
  e->Connect(&r);
  r.Generate();
  e->Disconnect(&r);
  e->m_pReport.reset();
  return r.GetDetailGrid()->GetRecordset()->RecordCount();
}

void BM_PairingSheetRecordsWithReferees(benchmark::State& state) {
  OffscreenApp("report_roundsheets_bench");
  Field2000& f = Fixture();
  auto r = Template("台数编排表.grf");
  size_t n = 0;
  for (auto _ : state) n = Generate(*r, PairingSheet(f.dm));
  state.counters["records"] = static_cast<double>(n);
}
BENCHMARK(BM_PairingSheetRecordsWithReferees)->Unit(benchmark::kMillisecond);

void BM_PairingSheetToPdf(benchmark::State& state) {
  OffscreenApp("report_roundsheets_bench");
  Field2000& f = Fixture();
  const std::string out = ScratchDir() + "/pairing";
  for (auto _ : state) {
    auto r = Template("台数编排表.grf");
    auto e = PairingSheet(f.dm);
    e->m_pReport = r;
    e->m_sExportName = out;
    // Here the sink truly shares the report, and everything it needs is set before the export
    // starts calling it.
    e->Connect(r.get());
    if (!r->ExportDirect(rpt::kExportPdf, out)) state.SkipWithError("export failed");
    e->Disconnect(r.get());
  }
}
BENCHMARK(BM_PairingSheetToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ScoreCardsToPdf(benchmark::State& state) {
  OffscreenApp("report_roundsheets_bench");
  Field2000& f = Fixture();
  const std::string out = ScratchDir() + "/cards";
  for (auto _ : state) {
    auto r = Template("对局计分卡.grf");
    auto e = std::make_shared<CReportEventBoutDzbCard>();
    e->m_pDataSever = &f.dm;
    e->m_pGroup = f.dm.pSysParameter->pCurGroup;
    e->m_pPlayHead = f.dm.PlayerHead;
    e->m_nBout = kRound;
    e->m_pReport = r;
    e->m_sExportName = out;
    e->Connect(r.get());
    if (!r->ExportDirect(rpt::kExportPdf, out)) state.SkipWithError("export failed");
    e->Disconnect(r.get());
  }
}
BENCHMARK(BM_ScoreCardsToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// 20 players, 38 rounds: one record per table of every round.
void BM_DoubleRoundRobinTableSheet(benchmark::State& state) {
  OffscreenApp("report_roundsheets_bench");
  // Twice the 19 rounds that 20 players need to meet once, which gives 38 rounds of 10 tables, or
  // 380 records.
  constexpr int kPlayers = 20, kRounds = 2 * (kPlayers - 1);
  std::vector<std::unique_ptr<player>> ps;
  for (int i = 0; i < kPlayers; ++i) {
    ps.push_back(std::make_unique<player>());
    ps.back()->number = i + 1;
    ps.back()->name = "选手" + std::to_string(i + 1);
    if (i > 0) ps[static_cast<size_t>(i - 1)]->next = ps.back().get();
  }
  // Seating order for the circle method: table t pairs position t with position 19 - t. Round 1
  // seats player 1 against 20 at the first table and 2 against 19 at the second.
  std::vector<int> idx(kPlayers);
  for (int i = 0; i < kPlayers; ++i) idx[static_cast<size_t>(i)] = i;
  for (int r = 1; r <= kRounds; ++r) {
    for (int t = 0; t < kPlayers / 2; ++t)
      for (int side = 0; side < 2; ++side) {
        auto* rec = new Rival;
        rec->Bout = static_cast<short>(r);
        rec->Seat = t + 1;
        rec->order = static_cast<short>(side);
        // In rounds 1 to 37 side 0 gets result 1 and side 1 gets 2; in round 38 both get 0.
        rec->result = r < kRounds ? static_cast<unsigned char>(side + 1) : 0;
        rec->score = side == 0 ? 1.f : 0.f;
        ps[static_cast<size_t>(idx[static_cast<size_t>(side == 0 ? t : kPlayers - 1 - t)])]->AppendRival(rec);
      }
    // Position 0 stays put while the others move up one and the last wraps round to position 1, so
    // round 2 opens with player 1 against 19. After 19 turns the order is back at the start, and
    // rounds 20 to 38 repeat the pairings.
    const int last = idx.back();
    // Runs from the top down so that each value is copied before it is overwritten; the last one
    // was saved above.
    for (int i = kPlayers - 1; i > 1; --i) idx[static_cast<size_t>(i)] = idx[static_cast<size_t>(i - 1)];
    idx[1] = last;
  }
  auto r = Template("台数编排表循环赛.grf");
  size_t n = 0;
  for (auto _ : state) {
    auto e = std::make_shared<CReportEventBoutDzbXh>();
    e->m_pPlayHead = ps.front().get();
    e->m_nRounds = kRounds;
    e->m_bTroop = e->m_bNumber = 1;
    n = Generate(*r, e);
  }
  // The vector owns the players, so the links are cut before it destroys them, as the sheet no
  // longer needs the chain.
  for (auto& p : ps) p->next = nullptr;
  state.counters["records"] = static_cast<double>(n);
}
BENCHMARK(BM_DoubleRoundRobinTableSheet)->Unit(benchmark::kMillisecond);

}  // namespace
