// Results entry on large rounds: the rows of 10,000 entrants, the rows of 500
// teams on 8 boards, and OK's write-back of a full round.
#include <benchmark/benchmark.h>

#include <string>

#include "eventsetup/ResultsRows.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

namespace {

struct Round {
  player* head = nullptr;
  player* tail = nullptr;
  player* mHead = nullptr;
  player* mTail = nullptr;
  ~Round() {
    FreeChain(head, tail);
    FreeChain(mHead, mTail);
  }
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
  for (int i = 0; i < int(rows.Rows().size()); ++i) rows.ApplyResult(i, i % 6);
  for (auto _ : state) rows.WriteBack();
}
BENCHMARK(BM_WriteBackOfIndividualRound)->Unit(benchmark::kMillisecond);

}  // namespace
