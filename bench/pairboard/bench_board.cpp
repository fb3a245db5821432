// The round board of a large points round: 2,000 entrants, 1,000 desks.
// Binding the view (every desk built, those in view composed), and one hover change
// (one desk recomposed and a full-HD layer rendered).
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "offscreen_app.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"

namespace {

constexpr int kPlayers = 2000;

// The group opened with its first round current and paired.
struct Round {
  CDateBise db;
  CMainDataSever m;
  Round() {
    const std::string path = ScratchDir() + "/board.kvex";
    me::fixture::Spec spec;
    spec.group.doneBout = 0;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = kPlayers;
      e.teams = 150;
      e.rounds = 1;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    m.SetDateBise(&db);
  }
};

Round& TheRound() {
  static Round* r = new Round;
  return *r;
}

void BM_SetPlayReseat(benchmark::State& state) {
  OffscreenApp("pairboard_bench");
  Round& round = TheRound();
  CArrangPlay renderer;
  CIntegralView view(nullptr, &renderer);
  view.resize(1920, 1080);
  for (auto _ : state) {
    view.SetPlayReseat(&round.m);
    benchmark::DoNotOptimize(renderer.last);
  }
  if (renderer.Count() != kPlayers / 2) state.SkipWithError("wrong desk count");
}
BENCHMARK(BM_SetPlayReseat)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HoverChange(benchmark::State& state) {
  OffscreenApp("pairboard_bench");
  Round& round = TheRound();
  CArrangPlay renderer;
  renderer.pData = &round.m;
  renderer.LoadSkin(CArrangPlay::SkinFileFor(round.m.pSysParameter->pCurGroup));
  renderer.client = QRect(0, 0, 1920, 1080);
  renderer.BuildDesks();
  renderer.LayoutDesks();
  renderer.RenderDeskLayer();
  const DeskItem* d = renderer.first;
  const QPoint a(d->left + 10, d->top + 60);
  const QPoint b(d->left + d->right - d->left - 10, d->top + 60);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    renderer.TrackHover(flip ? a : b);
    renderer.RenderDeskLayer();
  }
}
BENCHMARK(BM_HoverChange)->Unit(benchmark::kMillisecond);

}  // namespace
