// The individual roster over a 2,000-entrant group with five rounds played:
// filling the list, sorting it by a number, a float, the name and the
// identity number, and copying 500 entrants to another group.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "name_list_view.h"

namespace {

// An identity number with its check character, for a birth date.
std::string IdNumber(int i) {
  char body[32];
  // The field widths add up to the 17 digits the loop below and the returned string count on: 6 +
  // 4 + 2 + 2 + 3. Days stop at 28, so every month gives a valid date.
  std::snprintf(body, sizeof body, "110105%04d%02d%02d%03d", 1950 + i % 50, 1 + i % 12, 1 + i % 28, i % 1000);
  static const int w[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int k = 0; k < 17; ++k) sum += (body[k] - '0') * w[k];
  // The remainder picks the check character: for i = 1 the digits 11010519510202001 give 115, 115
  // % 11 is 5, and the character at index 5 is 7.
  return std::string(body, 17) + "10X98765432"[sum % 11];
}

struct Roster {
  CDateBise db;
  CMainDataSever dm;
  Roster() {
    const std::string path = ScratchDir() + "/roster.kvex";
    me::fixture::Spec spec;
    spec.title = "名单测试赛";
    me::fixture::GroupSpec a, b;
    a.name = "公开组";
    a.Bout = 11;
    // Rounds count from zero here: 4 goes with the five rounds filled in below, and -1 marks a
    // group with none.
    a.doneBout = 4;
    b.name = "少年组";
    b.doneBout = -1;
    spec.groupList = {a, b};
    spec.perGroup = [](CDateBise& d, int index, int groupId) {
      // The second group gets no entrants, which leaves it as the target for the copy.
      if (index != 0) return true;
      me::fixture::EntrantsSpec e;
      e.players = 2000;
      e.teams = 250;
      e.rounds = 5;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    dm.SetDateBise(&db);
    // Numbers go to every second loaded record, in memory only; nothing here writes them to the
    // file.
    int i = 0;
    for (player* p = dm.PlayerHead; p; p = p->next, ++i)
      if (i % 2) p->IDNumber = IdNumber(i);
  }
  ~Roster() { dm.Deldata(); }
};

Roster& Shared() {
  static Roster* r = new Roster;
  return *r;
}

void BM_FillModel(benchmark::State& state) {
  Roster& r = Shared();
  CNameListModel m;
  m.SetGroup(r.dm.pSysParameter->pCurGroup);
  for (auto _ : state) {
    m.Fill(r.dm.PlayerHead);
    benchmark::DoNotOptimize(m.rowCount());
  }
  // One model is refilled on each pass, so a Fill that appended would show 4000 rows after two.
  if (m.rowCount() != 2000) state.SkipWithError("wrong row count");
}
BENCHMARK(BM_FillModel)->Unit(benchmark::kMillisecond);

// Arguments: the column (0 number, 10 rating, 1 name, 8 identity number,
// 15 points).
void BM_SortColumn(benchmark::State& state) {
  Roster& r = Shared();
  CNameListModel m;
  m.SetGroup(r.dm.pSysParameter->pCurGroup);
  bool asc = true;
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled untimed, so that no pass sorts rows the previous one already ordered.
    m.Fill(r.dm.PlayerHead);
    state.ResumeTiming();
    m.Sort(static_cast<int>(state.range(0)), asc);
    asc = !asc;
  }
}
BENCHMARK(BM_SortColumn)->Arg(0)->Arg(10)->Arg(1)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_Copy500ToAnotherGroup(benchmark::State& state) {
  Roster& r = Shared();
  fGroup* target = r.dm.GroupHead->next;
  // Collected before the loop, so the list walk is not timed.
  std::vector<player*> some;
  for (player* p = r.dm.PlayerHead; p && some.size() < 500; p = p->next) some.push_back(p);
  for (auto _ : state)
    if (!CopyEntrantsToGroup(r.db, *target, some)) state.SkipWithError("copy failed");
}
BENCHMARK(BM_Copy500ToAnotherGroup)->Unit(benchmark::kMillisecond);

}  // namespace
