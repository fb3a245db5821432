// Results entry on large rounds: the rows of 10,000 entrants, the rows of 500
// teams on 8 boards, OK's write-back of a full round, and the apply of a
// two-game round of 1,000 entrants into its competition file (target: under
// 0.5 s).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "eventsetup/ResultsRows.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

namespace {

// Times the results rows over rounds built in memory and over a competition file. Each benchmark
// follows the same order: AddData fills the rows from a chain of entrants, ApplyResult enters a
// result per row, and WriteBack stores them. The first two time only the filling, the last two
// only the write-back. Round frees both of its chains, and it is declared before the rows that are
// built on it, so it outlives them.
struct Round {
  player* head = nullptr;
  player* tail = nullptr;
  player* mHead = nullptr;
  player* mTail = nullptr;
  ~Round() {
    FreeChain(head, tail);
    FreeChain(mHead, mTail);
  }
  // Takes the chain's ends by reference so that LinkTail can move them as the chain grows. The one
  // record made here is both appended and set as CurRival, and its result runs through 0 to 3 with
  // the number.
  static player* Make(player*& h, player*& t, int number, int seat, int order) {
    auto* p = new player;
    p->number = number;
    p->name = "选手" + std::to_string(number);
    auto* r = new Rival;
    r->Bout = 1;
    r->Seat = seat;
    r->order = static_cast<short>(order);
    r->result = static_cast<unsigned char>(number % 4);
    p->AppendRival(r);
    p->CurRival = r;
    LinkTail(h, t, p);
    return p;
  }
};

void BM_RowsOfIndividualRound(benchmark::State& state) {
  Round round;
  // Neighbours share a seat with opposite orders: i = 0 and 1 get seat 1, i = 9998 and 9999 get
  // seat 5000.
  for (int i = 0; i < 10000; ++i) Round::Make(round.head, round.tail, i + 1, i / 2 + 1, i % 2);
  fGroup g;
  for (auto _ : state) {
    ResultsInputRows rows(round.head, nullptr, &g, 0, nullptr, nullptr);
    rows.AddData();
    benchmark::DoNotOptimize(rows.Rows().data());
  }
}
BENCHMARK(BM_RowsOfIndividualRound)->Unit(benchmark::kMillisecond);

void BM_RowsOfTeamRound(benchmark::State& state) {
  Round round;
  fGroup g;
  g.ToopType = 1;
  g.iThs = 8;
  int number = 0;
  for (int t = 0; t < 500; ++t) {
    player* team = Round::Make(round.head, round.tail, t + 1, t / 2 + 1, t % 2);
    team->iType = 1;
    // Teams t = 0 and 1 meet with opposite orders on each board, alternating from board to board.
    // Member numbers run on across teams, 1001 to 5000, clear of the team numbers 1 to 500.
    for (int b = 0; b < 8; ++b)
      team->AppendMember(Round::Make(round.mHead, round.mTail, 1000 + ++number, b + 1, (t + b) % 2));
  }
  for (auto _ : state) {
    ResultsInputRows rows(round.head, nullptr, &g, 0, nullptr, nullptr);
    rows.AddData();
    benchmark::DoNotOptimize(rows.Rows().data());
  }
}
BENCHMARK(BM_RowsOfTeamRound)->Unit(benchmark::kMillisecond);

void BM_WriteBackOfIndividualRound(benchmark::State& state) {
  Round round;
  for (int i = 0; i < 10000; ++i) Round::Make(round.head, round.tail, i + 1, i / 2 + 1, i % 2);
  fGroup g;
  ResultsInputRows rows(round.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  // Entered once, outside the timing, so each pass writes back the same values, 0 to 5.
  for (int i = 0; i < int(rows.Rows().size()); ++i) rows.ApplyResult(i, i % 6);
  for (auto _ : state) rows.WriteBack();
}
BENCHMARK(BM_WriteBackOfIndividualRound)->Unit(benchmark::kMillisecond);

// The results grid's OK on a two-game round robin of 1,000 entrants: 2,000
// games and 1,000 round results stored as one apply. The first pass inserts
// the games, every later one updates them.
void BM_ApplyOfTwoGameRound(benchmark::State& state) {
  const std::string path = ScratchDir() + "/twogames.kvex";
  CDateBise db;
  me::fixture::Spec spec;
  spec.group.BpType = 1;
  spec.group.Bout = 3;
  spec.group.doneBout = 0;
  spec.perGroup = [](CDateBise& d, int, int id) {
    if (me::fixture::AddEntrants(d, id, {.players = 1000, .rounds = 3}).empty()) return false;
    return d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1") != 0;
  };
  if (!me::fixture::BuildCompetition(db, path, spec)) {
    state.SkipWithError("no fixture");
    return;
  }
  CMainDataSever dm;
  dm.SetDateBise(&db);
  fGroup* g = dm.pSysParameter->pCurGroup;
  int pass = 0;
  for (auto _ : state) {
    // Rebuilding the rows and entering results stay outside the timing; only WriteBack is
    // measured.
    state.PauseTiming();
    ResultsInputRows rows(dm.PlayerHead, nullptr, g, 0, &dm, nullptr);
    rows.AddData();
    // Adding pass changes each row's result from the pass before: row 0 gets 0, 1, 2, 0, 1 over
    // the five passes.
    for (int i = 0; i < int(rows.Rows().size()); ++i) rows.ApplyResult(i, (i + pass) % 3);
    ++pass;
    state.ResumeTiming();
    if (!rows.WriteBack()) state.SkipWithError("apply refused");
  }
  dm.SetDateBise(nullptr);
}
// A fixed count makes the mean cover one inserting pass and four updating ones, and spares the
// library trial runs that would each rebuild the file.
BENCHMARK(BM_ApplyOfTwoGameRound)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
