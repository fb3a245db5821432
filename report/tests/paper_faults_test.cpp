// Damaged template copies in the data folder, each sheet through each output:
// every entrant's name and every footer line of the template is on the page,
// or the output is refused with what does not fit; the check of the boxes
// and the page layout agree on where each box lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/format.h"
#include "report/Certificates.h"
#include "report/NameCards.h"
#include "report/ReportEvent.h"
#include "report/StandingsEvents.h"
#include "report/StandingsMulti.h"
#include "pairs_fixture.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;
namespace fs = std::filesystem;

namespace {

enum class BandKind { PageHeader, ReportHeader, ReportFooter, PageFooter, GroupHeader, GroupFooter };
enum class Edge { Left, Top, Right, Bottom, BelowItsBand };

// The boxes and height of the first band of a kind in a template; null when
// it has none with a box.
struct BandRef {
  std::vector<std::shared_ptr<rpt::Control>>* boxes = nullptr;
  double* height = nullptr;
};
BandRef FindBand(rpt::Report& t, BandKind kind) {
  auto section = [&](int k) -> BandRef {
    for (const auto& s : t.Sections())
      if (s->kind == k && s->visible && !s->controls.empty()) return {&s->controls, &s->height};
    return {};
  };
  switch (kind) {
    case BandKind::PageHeader: return section(rpt::Section::PageHeader);
    case BandKind::ReportHeader: return section(rpt::Section::ReportHeader);
    case BandKind::ReportFooter: return section(rpt::Section::ReportFooter);
    case BandKind::PageFooter: return section(rpt::Section::PageFooter);
    default:
      for (const auto& g : t.GetDetailGrid()->groups) {
        rpt::GroupBand& b = kind == BandKind::GroupHeader ? g->header : g->footer;
        if (!b.boxes.empty() && b.height > 0) return {&b.boxes, &b.height};
      }
      return {};
  }
}

// Moves the band's name box (else its first text box) half across an edge
// of the paper, reckoned from the margins, or below its band.
bool MoveBox(rpt::Report& t, BandKind kind, Edge edge) {
  BandRef band = FindBand(t, kind);
  if (!band.boxes) return false;
  rpt::Control* box = nullptr;
  for (const auto& c : *band.boxes)
    if (c->visible && (c->dataName == "Name" || c->dataName == "name")) box = c.get();
  for (const auto& c : *band.boxes)
    if (!box && c->visible && c->kind == rpt::Control::Text) box = c.get();
  if (!box) box = band.boxes->front().get();
  const rpt::PageSetup& page = t.Page();
  switch (edge) {
    case Edge::Left: box->left = -(page.leftMargin + box->width / 2); break;
    case Edge::Top: box->top = -(page.topMargin + box->height / 2); break;
    case Edge::Right: box->left = page.PageWidth() - page.leftMargin - box->width / 2; break;
    case Edge::Bottom: box->top = page.PageHeight() - page.topMargin - box->height / 2; break;
    case Edge::BelowItsBand: box->top = *band.height + 0.3; break;
  }
  return true;
}

struct Fault {
  std::string what;
  std::function<bool(rpt::Report&)> apply;
  // The reason the report window gives as it prints from the shipped copy
  // instead; null where the file may serve.
  const char* fallback = nullptr;
};

std::vector<Fault> Faults() {
  std::vector<Fault> out;
  const std::pair<BandKind, const char*> bands[] = {
      {BandKind::PageHeader, "page header"},     {BandKind::ReportHeader, "report header"},
      {BandKind::ReportFooter, "report footer"}, {BandKind::PageFooter, "page footer"},
      {BandKind::GroupHeader, "group header"},   {BandKind::GroupFooter, "group footer"}};
  const std::pair<Edge, const char*> edges[] = {{Edge::Left, "left"},
                                                {Edge::Top, "top"},
                                                {Edge::Right, "right"},
                                                {Edge::Bottom, "bottom"},
                                                {Edge::BelowItsBand, "below its band"}};
  for (auto [band, bandName] : bands)
    for (auto [edge, edgeName] : edges)
      out.push_back({std::string(bandName) + " box past " + edgeName,
                     [band, edge](rpt::Report& t) { return MoveBox(t, band, edge); }});
  auto page = [&](const char* what, std::function<void(rpt::Report&)> f, const char* fallback = nullptr) {
    out.push_back({what,
                   [f](rpt::Report& t) {
                     f(t);
                     return true;
                   },
                   fallback});
  };
  page("negative left margin", [](rpt::Report& t) { t.Page().leftMargin = -5; }, "leftMargin is negative");
  page("negative top margin", [](rpt::Report& t) { t.Page().topMargin = -2; }, "topMargin is negative");
  page("margins that meet", [](rpt::Report& t) { t.Page().leftMargin = t.Page().rightMargin = t.Page().PageWidth() / 2; },
       "页边距之间没有可打印的地方");
  page("a page too narrow for the table", [](rpt::Report& t) {
    t.Page().leftMargin = 0.2;
    t.Page().rightMargin = t.Page().PageWidth() - 0.2 - 0.6;
  });
  page("a detail row taller than the page", [](rpt::Report& t) { t.GetDetailGrid()->contentSection.height = 28; },
       "表格的行放不到纸上");
  out.push_back({"a report header over the page footer",
                 [](rpt::Report& t) {
                   const rpt::PageSetup& p = t.Page();
                   double pageBands = 0;
                   for (const auto& s : t.Sections())
                     if (s->kind == rpt::Section::PageHeader || s->kind == rpt::Section::PageFooter) pageBands += s->height;
                   if (pageBands <= 0) return false;
                   rpt::Ref<rpt::Section> head = t.SectionByName("ReportHeader1");
                   if (!head) head = t.AddSection("ReportHeader1", rpt::Section::ReportHeader);
                   head->height = p.PageHeight() - p.topMargin - p.bottomMargin - pageBands / 2;
                   return true;
                 },
                 "会压到页脚上"});
  page("a group header of negative height", [](rpt::Report& t) {
    rpt::Ref<rpt::Group> g = t.GetDetailGrid()->groups.empty() ? t.GetDetailGrid()->AddGroup("g") : t.GetDetailGrid()->GroupAt(0);
    g->header.height = -1;
  }, "negative height");
  return out;
}

// What a sheet's run needs: the report fed by its event sink, and what must
// print of it.
struct SheetRun {
  std::shared_ptr<rpt::Report> r = std::make_shared<rpt::Report>();
  std::shared_ptr<CGridppReportEventImpl> e;
  std::vector<std::string> names;
  ~SheetRun() {
    if (e) e->Disconnect(r.get());
  }
};

struct Sheet {
  const char* grf;
  // Connects a sink for the loaded report and names the entrants it lists.
  std::function<void(SheetRun&)> feed;
};

std::string WithoutSpaces(std::string s) {
  std::erase_if(s, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; });
  return s;
}

// The texts of the shown footer boxes as the report fills them.
std::vector<std::string> FooterLines(const rpt::Report& r) {
  std::vector<std::string> out;
  for (const auto& s : r.Sections()) {
    if (!s->visible || (s->kind != rpt::Section::ReportFooter && s->kind != rpt::Section::PageFooter)) continue;
    for (const auto& c : s->controls) {
      if (!c->visible || c->kind != rpt::Control::Text || c->text.find("[#Page") != std::string::npos) continue;
      if (std::string t = WithoutSpaces(r.ExpandText(c->text)); !t.empty()) out.push_back(t);
    }
  }
  return out;
}

// Runs the sheet over every fault of the table through every output.
void RunTable(const Sheet& sheet) {
  App();
  const std::string rel = std::string("grf/") + sheet.grf;
  const std::string file = pf::JoinPath(GetDocumentsDir(), rel), shipped = pf::JoinPath(GetProgramDir(), rel);
  fs::create_directories(fs::path(file).parent_path());
  PrintRecorder print;
  int tried = 0, printed = 0, refused = 0, fellBack = 0;
  for (const Fault& fault : Faults()) {
    rpt::Report t;
    ASSERT_TRUE(t.LoadFromFile(shipped)) << shipped;
    if (!fault.apply(t)) continue;
    ++tried;
    SCOPED_TRACE(std::string(sheet.grf) + ": " + fault.what);
    ASSERT_TRUE(pf::WriteFileAtomic(file, t.SaveToText()));
    SheetRun run;
    const rp::TemplateLoad load = rp::LoadReportTemplate(*run.r, file);
    ASSERT_TRUE(load.ok) << load.message;
    fellBack += load.shipped ? 1 : 0;
    if (fault.fallback) {
      EXPECT_TRUE(load.shipped);
      for (const std::string& part : {file, std::string(fault.fallback), shipped})
        EXPECT_NE(load.message.find(part), std::string::npos) << part << "\n" << load.message;
    }
    // The report window's word: the fallback's reason, or the boxes that
    // can land off the paper.
    const std::string offAtLoad = rpt::BoxesOffPaper(*run.r);
    if (!offAtLoad.empty()) {
      EXPECT_NE(load.message.find(offAtLoad), std::string::npos) << load.message;
    }
    // Every parameter filled, so that the footer lines have their texts.
    for (const auto& p : run.r->Parameters()) p->SetAsString("参数" + p->Name());
    sheet.feed(run);
    run.e->m_pReport = run.r;
    run.e->Connect(run.r.get());
    ASSERT_TRUE(run.r->Generate());
    // With the table the report built, the boxes that can land off it.
    const std::string offPaper = rpt::BoxesOffPaper(*run.r);
    const std::vector<std::string> footer = FooterLines(*run.r);
    const std::string dir = pf::test::MakeTempDir("paper_faults");
    run.e->m_sExportName = dir + "/out";

    // The printed outputs: all refused alike, or all print every name and
    // footer line.
    pf::test::Ui()->Clear();
    const bool previewed = run.r->PrintPreview();
    const std::string refusal = pf::test::Ui()->Count() > 0 ? pf::test::Ui()->LastText() : std::string();
    EXPECT_EQ(previewed, refusal.empty()) << refusal;
    EXPECT_EQ(run.r->Print(false), previewed);
    const bool pdf = run.r->ExportDirect(rpt::kExportPdf, dir + "/out");
    EXPECT_EQ(pdf, previewed);
    (pdf ? printed : refused) += 1;
    if (pdf) {
      const std::string text = WithoutSpaces(PdfText(run.r->LastExportFiles().at(0)));
      for (const std::string& n : run.names) EXPECT_NE(text.find(n), std::string::npos) << n;
      for (const std::string& line : footer) EXPECT_NE(text.find(line), std::string::npos) << line;
    } else {
      // The refusal names what does not fit: the boxes, the rows or the
      // table's columns.
      const bool named = (!offPaper.empty() && refusal.find(offPaper) != std::string::npos) ||
                         refusal.find("行排在纸张以外") != std::string::npos ||
                         refusal.find("列至少要") != std::string::npos;
      EXPECT_TRUE(named) << refusal;
    }
    EXPECT_EQ(run.r->ExportDirect(rpt::kExportPng, dir + "/out"), previewed);
    // The spreadsheet and the text document flow every row themselves.
    pf::test::Ui()->Clear();
    ASSERT_TRUE(run.r->ExportDirect(rpt::kExportXlsx, dir + "/out")) << pf::test::Ui()->LastText();
    const std::string strings = XlsxEntry(run.r->LastExportFiles().at(0), "xl/sharedStrings.xml");
    ASSERT_TRUE(run.r->ExportDirect(rpt::kExportOdt, dir + "/out")) << pf::test::Ui()->LastText();
    const std::string content = XlsxEntry(run.r->LastExportFiles().at(0), "content.xml");
    for (const std::string& n : run.names) {
      EXPECT_NE(strings.find(n), std::string::npos) << n;
      EXPECT_NE(content.find(n), std::string::npos) << n;
    }
  }
  // The table is no table of passes: faults of each outcome are in it.
  EXPECT_GT(tried, 10);
  EXPECT_GT(printed, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(fellBack, 0);
  fs::remove(file);
}

std::string Name3(int i) { return pf::Format("选手%03d", i); }

}  // namespace

TEST(PaperFaults, Certificates) {
  Competition c;
  for (int i = 1; i <= 3; ++i) c.AddPlayer(Name3(i), "队", i)->compositor = i;
  RunTable({"荣誉证书.grf", [&](SheetRun& run) {
              auto e = std::make_shared<CReportEventlyzs>();
              e->m_pPlayerHead = c.dm.PlayerHead;
              e->m_PlayerSum = 3;
              e->m_RankStart = 1;
              run.e = e;
              run.names = {Name3(1), Name3(2), Name3(3)};
            }});
}

TEST(PaperFaults, RankingSheetOf200) {
  Competition c;
  for (int i = 1; i <= 200; ++i) c.AddPlayer(Name3(i), "队", i)->compositor = i;
  RunTable({"名次表.grf", [&](SheetRun& run) {
              auto e = std::make_shared<CReportEventRank>();
              e->m_pPlayerHead = c.dm.PlayerHead;
              e->m_pOtherHead = e->m_pTroopHead = c.dm.TroopHead;
              e->m_PlayerSum = 200;
              e->m_pDataSever = &c.dm;
              run.e = e;
              for (int i = 1; i <= 200; ++i) run.names.push_back(Name3(i));
            }});
}

TEST(PaperFaults, PointsCards) {
  Competition c;
  c.g->Bout = 3;
  for (int i = 1; i <= 4; ++i) c.AddPlayer(Name3(i), "队" + std::to_string(i), i)->bSele = 1;
  Game(Num(c, 1), Num(c, 2), 1, 1, 2, 0), Game(Num(c, 3), Num(c, 4), 1, 2, 1, 1);
  Game(Num(c, 1), Num(c, 3), 2, 1, 0, 2), Game(Num(c, 2), Num(c, 4), 2, 2, 2, 0);
  RunTable({"积分卡.grf", [&](SheetRun& run) {
              auto e = std::make_shared<CReportEventJfCar>();
              e->m_pPlayerHead = c.dm.PlayerHead;
              e->m_Bout = 3;
              run.e = e;
              for (int i = 1; i <= 4; ++i) run.names.push_back(Name3(i));
            }});
}

TEST(PaperFaults, CardPairsSheets) {
  // Nine pairs after round 1: four tables, one pair sitting out.
  Pairs p(9, 1, 1);
  for (int t = 1; t <= 4; ++t) {
    p.Seat(2 * t - 1, 1, t, 0, 1, {60.0 - t});
    p.Seat(2 * t, 1, t, 1, 1, {40.0 + t});
  }
  for (bool results : {true, false}) {
    SCOPED_TRACE(results);
    RunTable({results ? "扑克双人赛(成绩表).grf" : "扑克双人赛(名次表).grf", [&](SheetRun& run) {
                auto e = std::make_shared<CReportPkXLEvent>();
                e->m_pDataSever = &p.f.c.dm;
                e->m_bResults = results ? 1 : 0;
                run.e = e;
                for (int i = 1; i <= 9; ++i) run.names.push_back("对" + std::to_string(i));
              }});
  }
}
