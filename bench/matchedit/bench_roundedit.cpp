// Pairing and roster editing on a 2,000-entrant group: a pasted 1,000-board
// table read, placed, checked and written back; one sort of the withdrawal
// list; dealing the roster over four groups in one transaction.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "../../matchedit/dialogs/ArtificalBp.h"
#include "../../matchedit/dialogs/NameDc.h"
#include "../../matchedit/dialogs/NameList.h"
#include "../../matchedit/dialogs/PairPaste.h"
#include "bench_support.h"
#include "offscreen_app.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/format.h"

namespace {

// Times three roster operations on in-memory entrants or on a scratch competition file. Roster
// builds the linked list of entrants that the paste and the sort work on, while the distribution
// reads its entrants from a database. Setup comes before each timed loop, and the loops reuse the
// same objects, so a pass starts from the state the previous one left. Where that would change the
// work, the state is put back with the timer paused.
constexpr int kEntrants = 2000;

// Entrants with a current round record each, points spread over 0..9.
struct Roster {
  std::vector<std::unique_ptr<player>> ps;
  explicit Roster(int n) {
    for (int i = 0; i < n; ++i) {
      auto p = std::make_unique<player>();
      p->number = i + 1;
      // 7919 shares no factor with 2000, so the names are distinct but out of number order: i = 1
      // gives 1919. The factor 31 below spreads compositor over 0..n-1 in the same way.
      p->name = pf::Format("选手%04d", (i * 7919) % n);
      p->troop = pf::Format("队%d", i % 50);
      p->compositor = (i * 31) % n;
      auto* r = new Rival;
      r->Bout = 5;
      r->integral = static_cast<float>(i % 10);
      p->AppendRival(r);
      p->CurRival = r;
      // The vector owns the players and next only links them. The link has to be taken from p
      // before the move on the next line empties it.
      if (!ps.empty()) ps.back()->next = p.get();
      ps.push_back(std::move(p));
    }
  }
  // Cuts the chain first, so that no player is destroyed while still linked to a neighbour the
  // vector also owns.
  ~Roster() {
    for (auto& p : ps) p->next = nullptr;
  }
  player* head() { return ps.front().get(); }
};

// A spreadsheet copy: number, three blanks, result, three blanks, number.
std::string PastedTable(int boards) {
  static const char* results[] = {"2:0", "0:2", "1:1", "-:2"};
  std::string t;
  for (int b = 0; b < boards; ++b)
    t += pf::Format("%d\t张\t单位\t%d\t%s\t%d\t单位\t李\t%d\r\n", 2 * b + 1, b % 10, results[b % 4], b % 10, 2 * b + 2);
  return t;
}

void BM_PasteCheckAndWrite(benchmark::State& state) {
  Roster roster(kEntrants);
  fGroup group;
  CArtificalBpPlan plan(&group, roster.head());
  const PasteSettings settings;
  // One board for every two entrants: board b pairs numbers 2b+1 and 2b+2, so the last, b = 999,
  // holds 1999 and 2000 and every entrant appears once.
  const std::string text = PastedTable(kEntrants / 2);
  for (auto _ : state) {
    plan.ApplyPaste(ParsePastedTable(text, settings, plan.rows().size()), settings);
    const std::string fault = plan.Check();
    if (!fault.empty()) state.SkipWithError(fault.c_str());
    plan.Write();
  }
  // Entrant 2, the right-hand side of the first board; reading its score keeps the written result
  // in use.
  benchmark::DoNotOptimize(roster.ps[1]->CurRival->score);
}
BENCHMARK(BM_PasteCheckAndWrite)->Unit(benchmark::kMillisecond);

void BM_WithdrawalListSort(benchmark::State& state) {
  OffscreenApp("bench_roundedit");
  Roster roster(kEntrants);
  CNameList list(1);
  list.Fill(roster.head(), 0);
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) list.SortColumn(column);  // ascending, descending, fill order in turn
}
BENCHMARK(BM_WithdrawalListSort)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_DistributeOverFourGroups(benchmark::State& state) {
  CDateBise db;
  me::fixture::Spec spec;
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  spec.groups = 5;
  spec.group = g;
  std::vector<int> ids;
  spec.perGroup = [&](CDateBise& d, int index, int gid) {
    ids.push_back(gid);
    // Group 0 is the source and gets all the entrants; the other four stay empty as targets, but
    // their ids are still collected.
    if (index != 0) return true;
    me::fixture::EntrantsSpec e;
    e.players = kEntrants;
    return !me::fixture::AddEntrants(d, gid, e).empty();
  };
  if (!me::fixture::BuildCompetition(db, ScratchDir() + "/deal.kvex", spec)) {
    state.SkipWithError("no competition file");
    return;
  }
  CMainDataSever m;
  m.SetDateBise(&db);
  for (auto _ : state) {
    std::vector<NameDcTarget> targets = NameDcTargets(m.GroupHead, ids[0]);
    for (auto& t : targets) t.ticked = true;
    if (DistributePlayers(db, ids[0], targets) != kEntrants) state.SkipWithError("distribution failed");
    state.PauseTiming();
    // Undoes the deal outside the timing. The source group's rows stay for the next pass, and the
    // in-memory counts go back to zero with the deleted rows.
    db.ExecuteSql("DELETE FROM achievement WHERE [Group]<>?", {ids[0]});
    for (auto& t : targets) t.group->playNum = 0;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DistributeOverFourGroups)->Unit(benchmark::kMillisecond);

}  // namespace
