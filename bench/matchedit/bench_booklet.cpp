// The programme booklet of 20 groups with 5,000 entrants in all, written as
// a .docx document (content, XML and zip), in list styles 1 and 3.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "../../matchedit/dialogs/OfficialProgram.h"
#include "bench_support.h"
#include "offscreen_app.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/myword.h"

namespace {

// Builds a competition file once and times turning it into a finished document in memory. The
// first call creates the file and later calls return the same path, so the runs for both list
// styles read the same data. A failed build aborts, as there is no benchmark state here to report
// it through.
const std::string& BookletFile() {
  static std::string path = [] {
    std::string p = ScratchDir() + "/booklet20.kvex";
    CDateBise db;
    me::fixture::Spec spec;
    spec.groups = 20;
    spec.group.Bout = 9;
    // Runs per group: 20 groups of 250 give the 5,000 entrants that the counters below state as
    // constants, so change them together.
    spec.perGroup = [](CDateBise& d, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 250;
      e.teams = 25;
      return !me::fixture::AddEntrants(d, groupId, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
    if (!db.ExecuteSql("UPDATE [Group] SET bTroop=-1")) std::abort();
    return p;
  }();
  return path;
}

void BM_Booklet(benchmark::State& state) {
  // Qt needs its application object before any widget is created.
  OffscreenApp("matchedit_booklet_bench");
  CDateBise db;
  if (!db.OpenMDB(BookletFile(), false)) {
    state.SkipWithError("cannot open the fixture");
    return;
  }
  CMainDataSever m;
  m.SetDateBise(&db);
  m.LoadRoots();
  COfficialProgram dlg(&m);
  dlg.m_nStyle = static_cast<int>(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    // A new document each pass, so that the programme is not added to the last one.
    CmyWord w;
    w.Create();
    dlg.WriteProgramme(w);
    std::string out;
    if (!w.Build(out)) state.SkipWithError("the document could not be built");
    bytes = out.size();
  }
  state.counters["groups"] = 20;
  state.counters["entrants"] = 5000;
  state.counters["docx_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Booklet)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
