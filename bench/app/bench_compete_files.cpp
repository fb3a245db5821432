// The competition-file list of the start page and the chooser over a "dat"
// folder of 1,000 competition files: the scan alone (the list appears), and
// the scan with every title read (every row shown).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "eventsetup/CompeteFiles.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"

namespace {

// 1,000 copies of one competition of 200 entrants with three rounds played,
// as the fixture tool writes it.
const std::string& DatWithFiles() {
  static const std::string dat = [] {
    const std::string d = ScratchDir() + "/dat";
    std::filesystem::create_directories(d);
    const std::string first = d + "/c0000.kvex";
    me::fixture::Spec spec;
    spec.title = "列表测试赛";
    spec.group.name = "公开组";
    spec.group.doneBout = 2;
    spec.perGroup = [](CDateBise& db, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 200;
      e.teams = 25;
      e.rounds = 3;
      return !me::fixture::AddEntrants(db, groupId, e).empty();
    };
    CDateBise db;
    if (!me::fixture::BuildCompetition(db, first, spec)) std::abort();
    db.CloseMDB(true);
    for (int i = 1; i < 1000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/c%04d.kvex", i);
      std::filesystem::copy_file(first, d + name, std::filesystem::copy_options::overwrite_existing);
    }
    return d;
  }();
  return dat;
}

void BM_ScanDatFolder(benchmark::State& state) {
  const std::string& dat = DatWithFiles();
  for (auto _ : state) {
    es::CompeteFileList list(FileTimeSource::LastWrite, true);
    list.Scan(dat);
    if (list.Size() != 1000) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(list.Rows().data());
  }
}
BENCHMARK(BM_ScanDatFolder)->Unit(benchmark::kMillisecond);

void BM_ScanAndReadEveryTitle(benchmark::State& state) {
  const std::string& dat = DatWithFiles();
  for (auto _ : state) {
    es::CompeteFileList list(FileTimeSource::Creation, false);
    list.Scan(dat);
    list.LookUpAllTitles();
    if (list.Size() != 1000 || list.Row(0).title != "列表测试赛") state.SkipWithError("titles not read");
    benchmark::DoNotOptimize(list.Rows().data());
  }
}
BENCHMARK(BM_ScanAndReadEveryTitle)->Unit(benchmark::kMillisecond);

}  // namespace
