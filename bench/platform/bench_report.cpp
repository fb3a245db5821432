// Report exports of a large table: 2,000 records of 20 columns with one
// merge group (the entrant's number over its records).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "platform/folders.h"
#include "platform/report/report.h"

namespace {

// Builds a 20-column report in code, fills it through an event sink and times its export to two
// file kinds. makeReport defines the columns and the merge group and connects a Filler, which
// appends the records when the report asks for them. The column types chosen there and the setters
// used in Filler follow the same even and odd rule and must be changed together.
QApplication& app() {
  static int argc = 1;
  static char arg0[] = "bench_report";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QApplication(argc, argv);
  }();
  return *a;
}

constexpr int kRecords = 2000;
constexpr int kColumns = 20;

struct Filler : rpt::ReportEventSink {
  rpt::Report* r = nullptr;
  void OnReportFetchRecord() override {
    rpt::Recordset& rs = *r->GetDetailGrid()->GetRecordset();
    std::vector<rpt::Ref<rpt::Field>> f;
    // The field references are looked up once here and reused for all 2,000 records.
    for (int c = 0; c < kColumns; ++c) f.push_back(rs.FieldAt(static_cast<size_t>(c)));
    for (int i = 0; i < kRecords; ++i) {
      rs.Append();
      // Records 0 to 3 get number 1 and records 4 to 7 get 2, so the 2,000 records make 500 merged
      // entrants.
      f[0]->SetAsInteger(1 + i / 4);  // four records per entrant, merged
      f[1]->SetAsString("选手" + std::to_string(i / 4));
      for (int c = 2; c < kColumns; ++c) {
        if (c % 2 == 0) f[static_cast<size_t>(c)]->SetAsFloat(i * 0.25 + c);
        else f[static_cast<size_t>(c)]->SetAsString("第" + std::to_string(c) + "轮");
      }
      rs.Post();
    }
  }
};

std::unique_ptr<rpt::Report> makeReport() {
  auto r = std::make_unique<rpt::Report>();
  r->Page().orientation = 2;
  rpt::Ref<rpt::Section> head = r->AddSection("ReportHeader1", rpt::Section::ReportHeader);
  head->AddControl(rpt::Control::Text, "title")->text = "全国象棋公开赛成绩表";
  rpt::Recordset& rs = *r->GetDetailGrid()->GetRecordset();
  rpt::DetailGrid& g = *r->GetDetailGrid();
  for (int c = 0; c < kColumns; ++c) {
    std::string name = "f" + std::to_string(c);
    // Column 0 is an integer, the other even columns are numbers and the odd ones text. Column 2
    // of record 3 holds 3 * 0.25 + 2 = 2.75.
    int type = c == 0 ? rpt::kInteger : (c % 2 == 0 && c > 0 ? rpt::kNumber : rpt::kText);
    rpt::Ref<rpt::Field> f = rs.AddField(name, type);
    if (type == rpt::kNumber) f->SetFormat("0.00");
    g.AddColumn(name, "列" + std::to_string(c), name, 1.3);
  }
  rpt::Ref<rpt::Group> merge = g.AddGroup("entrant");
  merge->byField = "f0";
  merge->header.spanColumn = "f0";
  merge->header.spanFlag = 1;
  auto sink = std::make_shared<Filler>();
  // The sink points back at the report without owning it, so it may be used only while the report
  // lives.
  sink->r = r.get();
  r->ConnectEvents(sink);
  return r;
}

void exportKind(benchmark::State& state, int kind, const char* name) {
  app();
  const std::string path = pf::JoinPath(ScratchDir(), name);
  for (auto _ : state) {
    // A new report for each pass, so the time includes building it as well as fetching and
    // writing.
    auto r = makeReport();
    if (!r->ExportDirect(kind, path)) state.SkipWithError("export failed");
  }
  state.counters["pages"] = static_cast<double>(makeReport()->PageCount());
}

void BM_ReportPdf(benchmark::State& state) { exportKind(state, rpt::kExportPdf, "big"); }
void BM_ReportXlsx(benchmark::State& state) { exportKind(state, rpt::kExportXlsx, "big"); }
BENCHMARK(BM_ReportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Fonts loaded by Qt stay allocated until exit (fontconfig's caches).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
