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

// ---- the bracket document on a competition file ----

#include <unistd.h>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "pairboard/EliminateEditDoc.h"

namespace {

// A 256-entrant double knockout with every result stored, opened.
struct DocFixture {
  CDateBise db;
  CMainDataSever m;
  DocFixture() {
    const std::string path = ScratchDir() + "/bracket256.kvex";
    me::fixture::Spec spec;
    me::fixture::GroupSpec g;
    g.BpType = 2;
    g.doneBout = 0;
    spec.groupList = {g};
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = 256;
      const std::vector<int> ids = me::fixture::AddEntrants(d, gid, e);
      for (int i = 0; i < 256; ++i)
        if (!d.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                          "[warning],[score],[move],[compositor]) VALUES (?,1,?,0,0,0,?,0,0,0,0,0)",
                          {ids[static_cast<size_t>(i)], i / 2 + 1, i % 2}))
          return false;
      return !ids.empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    m.SetDateBise(&db);
    CEliminateEditDoc doc;
    doc.m_pDataSever = &m;
    doc.LoadData();
    // Every match decided, first slot winning, then stored.
    for (bool progress = true; progress;) {
      progress = false;
      for (const RoundsDat& r : doc.m_RoundsList)
        for (CDiskBox* d : doc.RoundMatches(r))
          if (d->Result < 0 && d->players[0] && d->players[1] && !d->bHidden) {
            d->SetResult(0, true);
            progress = true;
          }
    }
    doc.OnSaveDat(0);
  }
};

DocFixture& Fixture() {
  static DocFixture* f = new DocFixture;
  return *f;
}

void BM_LoadDoubleKnockout256(benchmark::State& state) {
  DocFixture& f = Fixture();
  for (auto _ : state) {
    CEliminateEditDoc doc;
    doc.m_pDataSever = &f.m;
    doc.LoadData();
    benchmark::DoNotOptimize(doc.m_RoundsList.size());
  }
}
BENCHMARK(BM_LoadDoubleKnockout256)->Unit(benchmark::kMillisecond);

void BM_SaveDoubleKnockout256(benchmark::State& state) {
  DocFixture& f = Fixture();
  CEliminateEditDoc doc;
  doc.m_pDataSever = &f.m;
  doc.LoadData();
  for (auto _ : state) benchmark::DoNotOptimize(doc.OnSaveDat(0));
}
BENCHMARK(BM_SaveDoubleKnockout256)->Unit(benchmark::kMillisecond);

// A result stored as the organiser stores one: the grand final's winner set
// from the bracket's menu, in one transaction with the bracket, the round
// counters, the places and the knockout totals of every entrant. The final
// is turned back and forth; its later match (the rematch) is never played.
void BM_StoreKnockoutResult256(benchmark::State& state) {
  DocFixture& f = Fixture();
  CEliminateEditDoc doc;
  doc.m_pDataSever = &f.m;
  doc.LoadData();
  CDiskBox* final = nullptr;
  for (const RoundsDat& r : doc.m_RoundsList)
    for (CDiskBox* d : doc.RoundMatches(r))
      if (!d->bHidden && d->players[0] && d->players[1] && d->Result >= 0 && d->LaterPlayed(1 - d->Result).empty())
        final = d;
  if (!final) std::abort();
  for (auto _ : state) {
    doc.m_pSeleBox = final;
    doc.SetWinner(1 - final->Result);
    benchmark::DoNotOptimize(final->Result);
  }
}
BENCHMARK(BM_StoreKnockoutResult256)->Unit(benchmark::kMillisecond);

void BM_RouteAcrossSection(benchmark::State& state) {
  auto s = std::make_unique<CEliminateBox>("s", nullptr, 0, 1);
  s->CreateElimRounds(32, 0, 0, 1, nullptr, 0, false);
  s->Rect = BRect{0, 0, 480, 960};
  s->Relayout();
  const std::vector<CDiskBox*> m = s->Matches();
  for (auto _ : state) {
    cConnLine l("bench");
    l.pContainer = s.get();
    l.pFrom = m.front();
    l.pTo = m.back();
    benchmark::DoNotOptimize(l.Route());
  }
  state.counters["matches"] = static_cast<double>(m.size());
}
BENCHMARK(BM_RouteAcrossSection)->Unit(benchmark::kMillisecond);

}  // namespace
