// Roster import speed: a 2,000-entrant source group listed, a 5,000-entrant
// group of an old Jet competition file listed, a 5,000-row by 11-column
// workbook opened (.xlsx and .xls), 2,000 entrants written into one group.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "rosterimport/RosterSource.h"
#include "rosterimport/RosterWriter.h"
#include "rosterimport/Workbook.h"
#include "jet_writer.h"
#include "xls_writer.h"

namespace {

// A competition of one group with `entrants` players, as the start-up
// fixture writes it.
std::string Competition(const std::string& name, int entrants, short doneBout) {
  const std::string path = ScratchDir() + "/" + name;
  me::fixture::Spec spec;
  spec.group.name = "公开组";
  spec.group.doneBout = doneBout;
  spec.perGroup = [entrants](CDateBise& db, int, int id) {
    if (entrants == 0) return true;
    me::fixture::EntrantsSpec e;
    e.players = entrants;
    e.teams = entrants / 8;
    return !me::fixture::AddEntrants(db, id, e).empty();
  };
  CDateBise db;
  me::fixture::BuildCompetition(db, path, spec);
  db.CloseMDB(true);
  return path;
}

void ListGroup(benchmark::State& state) {
  static const std::string path = Competition("source.kvex", 2000, 4);
  for (auto _ : state) {
    ri::RosterSource s;
    s.Open(path);
    auto groups = s.Groups();
    auto list = s.Entrants(groups.at(0).id);
    benchmark::DoNotOptimize(list.data());
    if (list.size() != 2000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(ListGroup)->Unit(benchmark::kMillisecond);

// The same from an old Jet file: 5,000 entrants on 125 data pages, the
// counter the primary key, the identity numbers a unique index, plain
// indexes on the group and the start number. Copied by the helper, which
// compares the pages and the unique keys as it reads.
void ListJetGroup(benchmark::State& state) {
  static const std::string path = [] {
    using ritest::JetColumn;
    ritest::JetTable group{"Group", {{"id", JetColumn::Long, true}, {"name", JetColumn::Text}}, {{"1", "公开组"}}};
    group.indexes = {ritest::JetPrimaryKey({0})};
    ritest::JetTable players{"achievement",
                             {{"id", JetColumn::Long, true},
                              {"Group", JetColumn::Long},
                              {"number", JetColumn::Short},
                              {"name", JetColumn::Text},
                              {"troop", JetColumn::Text},
                              {"sex", JetColumn::Bool},
                              {"IDNumber", JetColumn::Text},
                              {"iType", JetColumn::Short},
                              {"isDel", JetColumn::Bool}},
                             {},
                             -1,
                             40};
    for (int i = 1; i <= 5000; ++i)
      players.rows.push_back({std::to_string(i), "1", std::to_string(i), "选手" + std::to_string(i),
                              "队" + std::to_string(i % 50), i % 3 ? "1" : "", std::to_string(110101199000000000LL + i),
                              "0", ""});
    players.indexes = {ritest::JetPrimaryKey({0}),
                       {"Group", {1}},
                       {"number", {2}},
                       {"IDNumber", {6}, ritest::kJetUnique | ritest::kJetIgnoreNulls}};
    const std::string p = ScratchDir() + "/source.mdb";
    ritest::WriteJet(p, {group, players});
    return p;
  }();
  for (auto _ : state) {
    ri::RosterSource s;
    if (!s.Open(path)) state.SkipWithError(s.LastError().c_str());
    auto groups = s.Groups();
    auto list = s.Entrants(groups.empty() ? 0 : groups.front().id);
    benchmark::DoNotOptimize(list.data());
    if (list.size() != 5000) state.SkipWithError("wrong count");
  }
}
BENCHMARK(ListJetGroup)->Unit(benchmark::kMillisecond);

void OpenWorkbook(benchmark::State& state) {
  static const std::string path = [] {
    const std::string p = ScratchDir() + "/big.xlsx";
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "名单");
    for (int r = 0; r < 5000; ++r) {
      const std::string name = "选手" + std::to_string(r);
      worksheet_write_string(ws, r, 0, name.c_str(), nullptr);
      worksheet_write_string(ws, r, 1, ("队" + std::to_string(r % 50)).c_str(), nullptr);
      worksheet_write_string(ws, r, 2, r % 3 ? "男" : "女", nullptr);
      for (int c = 3; c < 11; ++c)
        if (c == 7 || c == 8)
          worksheet_write_number(ws, r, c, 1500 + r % 700, nullptr);
        else
          worksheet_write_string(ws, r, c, ("值" + std::to_string(r * 11 + c)).c_str(), nullptr);
    }
    workbook_close(wb);
    return p;
  }();
  for (auto _ : state) {
    std::string error;
    auto book = ri::Workbook::Open(path, error);
    if (!book || !book->SelectSheet(0, error) || book->RowCount() != 5000) state.SkipWithError("not read");
  }
}
BENCHMARK(OpenWorkbook)->Unit(benchmark::kMillisecond);

// The same list as an .xls laid out in row blocks, with a rating formula and
// a text formula on each row: read by the helper and checked record by record.
void OpenXlsWorkbook(benchmark::State& state) {
  static const std::string path = [] {
    const std::string p = ScratchDir() + "/big.xls";
    std::vector<std::vector<ritest::XlsCell>> rows;
    for (int r = 0; r < 5000; ++r) {
      rows.emplace_back();
      auto& row = rows.back();
      row.push_back(ritest::TextCell("选手" + std::to_string(r)));
      row.push_back(ritest::TextCell("队" + std::to_string(r % 50)));
      row.push_back(ritest::TextCell(r % 3 ? "男" : "女"));
      for (int c = 3; c < 11; ++c)
        if (c == 7)
          row.push_back(ritest::FormulaNumberCell(1500 + r % 700));
        else if (c == 8)
          row.push_back(ritest::FormulaTextCell("第" + std::to_string(r % 9) + "组"));
        else
          row.push_back(ritest::TextCell("值" + std::to_string(r * 11 + c)));
    }
    ritest::XlsExtras extras;
    extras.rowBlocks = true;
    ritest::WriteXlsCells(p, "名单", rows, extras);
    return p;
  }();
  for (auto _ : state) {
    std::string error;
    auto book = ri::Workbook::Open(path, error);
    if (!book || !book->SelectSheet(0, error) || book->RowCount() != 5000) state.SkipWithError("not read");
  }
}
BENCHMARK(OpenXlsWorkbook)->Unit(benchmark::kMillisecond);

void WriteEntrants(benchmark::State& state) {
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string path = Competition("target" + std::to_string(++run) + ".kvex", 0, -1);
    CDateBise db;
    db.OpenMDB(path);
    CMainDataSever dm;
    dm.SetDateBise(&db);
    ImportList list;
    for (int i = 0; i < 2000; ++i) {
      ImportEntry e;
      e.name = "新选手" + std::to_string(i);
      e.troop = "队" + std::to_string(i % 40);
      list.push_back(e);
    }
    ri::RosterWriter w(dm);
    state.ResumeTiming();
    w.Run(list, nullptr);
    state.PauseTiming();
    if (w.Tallies().empty() || w.Tallies().front().nSucceed != 2000) state.SkipWithError("not written");
    dm.Deldata();
    db.CloseMDB(true);
    state.ResumeTiming();
  }
}
BENCHMARK(WriteEntrants)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
