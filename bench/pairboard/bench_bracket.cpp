// A 1,024-entrant double knockout (about 2,050 matches): building its three
// sections, and replaying a full set of results through it silently.
#include <benchmark/benchmark.h>

#include <vector>

#include "pairboard/Bracket.h"
#include "matchedit/player.h"

namespace {

struct Bracket {
  CPageBox page;
  CEliminateBox* w;
  CDefeatBox* l;
  CDoDefeatBox* f;
  explicit Bracket(int n) {
    w = new CEliminateBox("w", nullptr, 0, 0);
    w->CreateElimRounds(static_cast<unsigned>(n), 0, 0, 1, nullptr, 0, false);
    page.AddChild(w);
    l = new CDefeatBox("l", nullptr, 0, 0);
    l->CreateDefeatRounds(w, 1, 1, 3);
    page.AddChild(l);
    f = new CDoDefeatBox("f", nullptr, 0);
    f->CreateFinal(w, l, 2);
    page.AddChild(f);
  }
  size_t Matches() const { return w->Matches().size() + l->Matches().size() + f->Matches().size(); }
};

void BM_BuildDoubleKnockout1024(benchmark::State& state) {
  size_t matches = 0;
  for (auto _ : state) {
    Bracket b(1024);
    matches = b.Matches();
    benchmark::DoNotOptimize(b.f->pRepeat);
  }
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_BuildDoubleKnockout1024)->Unit(benchmark::kMillisecond);

void BM_ReplayResults1024(benchmark::State& state) {
  std::vector<player> players(1024);
  for (auto _ : state) {
    state.PauseTiming();
    Bracket b(1024);
    state.ResumeTiming();
    int k = 0;
    for (CDiskBox* d = b.w->RoundsList[0]->pFirst; d; d = d->pNextInRound) {
      d->SetPlayer(&players[static_cast<size_t>(k++)], 0, true);
      d->SetPlayer(&players[static_cast<size_t>(k++)], 1, true);
    }
    // Every match in creation order: the first slot wins, so every later
    // match has both players by the time it is reached.
    for (CElminBox* s : {static_cast<CElminBox*>(b.w), static_cast<CElminBox*>(b.l), static_cast<CElminBox*>(b.f)})
      for (CDiskBox* d : s->Matches())
        if (d->players[0] && d->players[1]) d->SetResult(0, true);
    benchmark::DoNotOptimize(b.f->pGrandFinal->Result);
  }
}
BENCHMARK(BM_ReplayResults1024)->Unit(benchmark::kMillisecond);

}  // namespace
