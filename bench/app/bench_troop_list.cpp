// The team roster over 300 teams of six members, and the duplicate check of
// 1,000 downloaded entrants against a group of 2,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "duplicate_check.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "troop_list_view.h"

namespace {

// Both vectors own their players; next, prev and the member lists hold raw pointers. Owning by
// unique_ptr keeps each player at its address while the vectors grow, so links made early stay
// good.
struct Teams {
  std::vector<std::unique_ptr<player>> teams, members;
  fGroup group;
  Teams() {
    group.ToopType = 1;
    group.BpType = 5;
    for (int t = 0; t < 300; ++t) {
      teams.push_back(std::make_unique<player>());
      player* team = teams.back().get();
      team->iType = 1;
      team->number = t + 1;
      team->name = "队" + std::to_string(t + 1);
      if (t) {
        teams[t - 1]->next = team;
        team->prev = teams[t - 1].get();
      }
      for (int m = 0; m < 6; ++m) {
        members.push_back(std::make_unique<player>());
        player* p = members.back().get();
        // Members are numbered across the whole roster: t = 2, m = 3 gives 16, and the last one, t
        // = 299, m = 5, gives 1800.
        p->name = "队员" + std::to_string(t * 6 + m + 1);
        p->troop = team->name;
        team->AppendMember(p);
      }
    }
  }
};

// Built at the first call and kept for the whole run. The two model benchmarks call it before
// their loops, so building the roster is not timed.
Teams& SharedTeams() {
  static Teams* t = new Teams;
  return *t;
}

void BM_FillTree(benchmark::State& state) {
  Teams& t = SharedTeams();
  CTroopListModel m;
  m.SetGroup(&t.group);
  for (auto _ : state) {
    m.Fill(t.teams.front().get());
    benchmark::DoNotOptimize(m.rowCount());
  }
  if (m.TeamCount() != 300) state.SkipWithError("wrong team count");
}
BENCHMARK(BM_FillTree)->Unit(benchmark::kMillisecond);

// The view itself on a stored team tournament of 300 teams of six: the tree
// refilled, every team expanded.
struct StoredTeams {
  CDateBise db;
  CMainDataSever dm;
  std::unique_ptr<CTroopListView> view;
  StoredTeams() {
    // Must come before the QApplication is made, since Qt picks its platform plugin then;
    // offscreen needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps references to argc and argv, which must outlive this
    // constructor.
    static int argc = 1;
    static char name[] = "app_troop_list_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    me::fixture::Spec spec;
    spec.group.ToopType = 1;
    spec.group.BpType = 5;
    spec.group.doneBout = -1;
    // 1,800 players over 300 teams gives the six per team that the benchmark checks at its end. An
    // empty result from AddEntrants makes the build fail.
    spec.perGroup = [](CDateBise& d, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 1800;
      e.teams = 300;
      e.teamRecords = true;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, ScratchDir() + "/teams.kvex", spec)) std::abort();
    dm.SetDateBise(&db);
    // Made here and not as a plain member, because a widget may only be constructed once the
    // QApplication exists.
    view = std::make_unique<CTroopListView>();
    view->SetDataManager(&dm);
    view->resize(1200, 800);
    view->OnInitialUpdate();
  }
};

void BM_ViewFillTree(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; the
  // static keeps the file and the view from being built again.
  static StoredTeams* t = new StoredTeams;
  for (auto _ : state) {
    t->view->FillTree();
    // Events the refill queued are handled inside the timed iteration, so their cost counts and
    // they don't pile up.
    QApplication::processEvents();
  }
  if (t->view->Model()->TeamCount() != 300 || t->view->Model()->MemberCount(299) != 6)
    state.SkipWithError("wrong tree");
}
BENCHMARK(BM_ViewFillTree)->Unit(benchmark::kMillisecond);

// Every cell of every row made once, as a fully scrolled tree would ask.
void BM_FillTreeAndEveryText(benchmark::State& state) {
  Teams& t = SharedTeams();
  CTroopListModel m;
  m.SetGroup(&t.group);
  for (auto _ : state) {
    m.Fill(t.teams.front().get());
    size_t chars = 0;
    for (int r = 0; r < m.TeamCount(); ++r) {
      // A team's own row passes no parent and index 0; its members pass the team and count from 1.
      for (int c = 0; c < kTroopListColumns; ++c)
        chars += CTroopListModel::CellText(m.Team(r), nullptr, 0, c, &t.group).size();
      for (int k = 0; k < m.MemberCount(r); ++k)
        for (int c = 0; c < kTroopListColumns; ++c)
          chars += CTroopListModel::CellText(m.Member(r, k), m.Team(r), k + 1, c, &t.group).size();
    }
    benchmark::DoNotOptimize(chars);
  }
}
BENCHMARK(BM_FillTreeAndEveryText)->Unit(benchmark::kMillisecond);

void BM_DuplicateCheck1000Against2000(benchmark::State& state) {
  static CMainDataSever dm;
  std::vector<std::unique_ptr<player>> group, downloaded;
  for (int i = 0; i < 2000; ++i) {
    group.push_back(std::make_unique<player>());
    player* p = group.back().get();
    p->name = "选手 " + std::to_string(i);
    // Both lists draw on the same 50 team names, so each newcomer shares his with 40 of the 2,000
    // and only name and ID number tell them apart.
    p->troop = "队" + std::to_string(i % 50);
    // Odd entrants get an ID number, i = 1 ending in 1001, and even ones a single blank. The
    // newcomers' numbers start differently, so none can be equal.
    p->IDNumber = i % 2 ? "11010519900101" + std::to_string(1000 + i) : " ";
    if (i) {
      group[i - 1]->next = p;
      p->prev = group[i - 1].get();
    }
  }
  for (int i = 0; i < 1000; ++i) {
    downloaded.push_back(std::make_unique<player>());
    downloaded.back()->name = "新人" + std::to_string(i);
    downloaded.back()->troop = "队" + std::to_string(i % 50);
    downloaded.back()->IDNumber = "22010519900101" + std::to_string(1000 + i);
  }
  dm.PlayerHead = group.front().get();
  DuplicateCheck check;
  check.teamGroup = true;
  int found = 0;
  for (auto _ : state) {
    // One state serves all 1,000 checks of an iteration and is then dropped, so every iteration
    // starts from the same point.
    DuplicateState st;
    for (auto& d : downloaded) found += FindDuplicateEntrant(dm, d.get(), st, check);
  }
  // The manager is static and outlives the local vectors, so it must let go of the list before
  // they free the players.
  dm.PlayerHead = nullptr;
  if (found) state.SkipWithError("a newcomer was taken for a duplicate");
}
BENCHMARK(BM_DuplicateCheck1000Against2000)->Unit(benchmark::kMillisecond);

}  // namespace
