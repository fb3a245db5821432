// Match day on a large group: 2,000 entrants after 11 rounds with games.
// Loading the group's entrants and round records, saving every entrant, and
// making a new round current.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "bench_support.h"

namespace {

constexpr int kPlayers = 2000;
constexpr int kRounds = 11;

const std::string& BigGroupFile() {
  static std::string path = [] {
    std::string p = ScratchDir() + "/big.kvex";
    CDateBise db;
    me::fixture::Spec spec;
    spec.group.Bout = kRounds + 2;
    spec.group.doneBout = kRounds;
    spec.perGroup = [](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = kPlayers;
      e.teams = 150;
      e.rounds = kRounds;
      e.games = true;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
    return p;
  }();
  return path;
}

// The group opened with round `kRounds` current (its records all exist).
struct Opened {
  Opened() {
    if (!db.OpenMDB(BigGroupFile(), false)) std::abort();
    m.SetDateBise(&db);
    m.SetStirplayer(kRounds, false);
  }
  CDateBise db;
  CMainDataSever m;
};

void BM_LoadGroup2000x11(benchmark::State& state) {
  Opened o;
  size_t rounds = 0;
  for (auto _ : state) {
    o.m.LoadPlayrs();
    benchmark::DoNotOptimize(o.m.PlayerHead);
  }
  for (player* p = o.m.PlayerHead; p; p = p->next)
    for (Rival* r = p->RivalHead; r; r = r->next) ++rounds;
  state.counters["entrants"] = o.m.PlayerSum;
  state.counters["round_records"] = static_cast<double>(rounds);
}
BENCHMARK(BM_LoadGroup2000x11)->Unit(benchmark::kMillisecond);

void BM_SaveAllPlay2000(benchmark::State& state) {
  Opened o;
  int ok = 1;
  for (auto _ : state) {
    for (player* p = o.m.PlayerHead; p; p = p->next) p->summation += 0.5f;
    ok &= o.m.SaveAllPlay(0);
  }
  if (!ok) state.SkipWithError("a save failed");
  state.counters["entrants"] = o.m.PlayerSum;
}
BENCHMARK(BM_SaveAllPlay2000)->Unit(benchmark::kMillisecond);

// Making round 12 current creates and stores a record for every entrant. Each
// iteration starts from the state before: the new records are dropped from
// memory and from the file outside the timing.
void BM_SetStirplayerNewRound2000(benchmark::State& state) {
  Opened o;
  const int next = kRounds + 1;
  for (auto _ : state) {
    o.m.SetStirplayer(next, false);
    state.PauseTiming();
    for (player* p = o.m.PlayerHead; p; p = p->next) {
      Rival* t = p->RivalTail;
      if (t && t->Bout == next) {
        p->RivalTail = t->prev;
        if (t->prev) t->prev->next = nullptr; else p->RivalHead = nullptr;
        delete t;
      }
      p->CurRival = nullptr;
    }
    o.db.ExecuteSql("DELETE FROM Rival WHERE Bout=?", {next});
    state.ResumeTiming();
  }
  state.counters["entrants"] = o.m.PlayerSum;
}
BENCHMARK(BM_SetStirplayerNewRound2000)->Unit(benchmark::kMillisecond);

}  // namespace
