// A report template in the data folder that cannot serve: the report window
// names it with the reason and prints from the shipped copy; where the shipped
// copy cannot serve either, nothing is shown, printed or exported and the
// window says so. The sheets printed without a window say the same in a
// message, and the designer starts its recovery from the shipped template.
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>

#include "platform/format.h"
#include "platform/textcodec.h"
#include "platform/report/viewer.h"
#include "report/Certificates.h"
#include "report/ReportDesignDlg.h"
#include "report/ReportDesignModel.h"
#include "report/ReportEvent.h"
#include "report/ReportPrint.h"
#include "report_fixture.h"
#include "test_support.h"

using namespace rptest;
namespace fs = std::filesystem;

namespace {

std::string Shipped(const std::string& rel) { return pf::JoinPath(GetProgramDir(), rel); }

// Ways a template file is found damaged, each with the words the window
// gives as its reason.
struct Damage {
  const char* what;
  std::string bytes;
  const char* reason;
};
// The shipped template with every box and column deleted, as the designer
// saves it: its sections, parameters and fields are still there.
std::string Stripped(const std::string& shipped) {
  rpt::Report r;
  EXPECT_TRUE(r.LoadFromFile(shipped));
  for (const auto& s : r.Sections()) s->controls.clear();
  rpt::DetailGrid& g = *r.GetDetailGrid();
  g.columns.clear();
  g.titleGroups.clear();
  for (const auto& gr : g.groups) gr->header.boxes.clear(), gr->footer.boxes.clear();
  EXPECT_FALSE(r.Sections().empty());
  EXPECT_FALSE(r.Parameters().empty());
  return r.SaveToText();
}

// The shipped template with its columns removed and every box moved by
// (dx, dy) centimetres in the designer: off the paper, it prints nowhere.
std::string Shifted(const std::string& shipped, double dx, double dy) {
  rpt::Report r;
  EXPECT_TRUE(r.LoadFromFile(shipped));
  auto move = [&](std::vector<std::shared_ptr<rpt::Control>>& boxes) {
    for (const auto& c : boxes) c->left += dx, c->top += dy;
  };
  size_t boxes = 0;
  for (const auto& s : r.Sections()) {
    move(s->controls);
    boxes += s->controls.size();
  }
  rpt::DetailGrid& g = *r.GetDetailGrid();
  g.columns.clear();
  g.titleGroups.clear();
  for (const auto& gr : g.groups) move(gr->header.boxes), move(gr->footer.boxes);
  EXPECT_GT(boxes, 0u);
  return r.SaveToText();
}

// The shipped template with its columns removed and every box put just past
// one edge of the paper (left, top, right or bottom), reckoned from where
// its band stands.
enum class Edge { Left, Top, Right, Bottom };
std::string PastEdge(const std::string& shipped, Edge edge) {
  rpt::Report r;
  EXPECT_TRUE(r.LoadFromFile(shipped));
  const rpt::PageSetup& p = r.Page();
  // A page the report may turn reaches as far as its longer side.
  const double w = p.orientationByReport ? std::max(p.PageWidth(), p.PageHeight()) : p.PageWidth();
  const double h = p.orientationByReport ? std::max(p.PageWidth(), p.PageHeight()) : p.PageHeight();
  // A band that stands where the rows leave it (the report footer, a record
  // group's bands) may stand anywhere down the page, and a record group's
  // in from the margin: its boxes go past the edge from the paper's edges.
  auto move = [&](std::vector<std::shared_ptr<rpt::Control>>& boxes, double bandTop, bool flowing) {
    for (const auto& c : boxes) {
      switch (edge) {
        case Edge::Left: c->left = -(flowing ? w : p.leftMargin) - c->width - 0.05; break;
        case Edge::Top: c->top = -(flowing ? h : bandTop) - c->height - 0.05; break;
        case Edge::Right: c->left = w - p.leftMargin + 0.05; break;
        case Edge::Bottom: c->top = h - (flowing ? 0 : bandTop) + 0.05; break;
      }
    }
  };
  const double footerTop = rpt::PageFooterTop(r);
  for (const auto& s : r.Sections())
    move(s->controls, s->kind == rpt::Section::PageFooter ? footerTop : p.topMargin,
         s->kind == rpt::Section::ReportFooter);
  rpt::DetailGrid& g = *r.GetDetailGrid();
  g.columns.clear();
  g.titleGroups.clear();
  for (const auto& gr : g.groups) move(gr->header.boxes, p.topMargin, true), move(gr->footer.boxes, p.topMargin, true);
  return r.SaveToText();
}

// The shipped template with a band changed as the designer or an editor of
// the file may leave it.
std::string WithSection(const std::string& shipped, int kind, double height) {
  rpt::Report r;
  EXPECT_TRUE(r.LoadFromFile(shipped));
  for (const auto& s : r.Sections())
    if (s->kind == kind) {
      s->height = height;
      return r.SaveToText();
    }
  ADD_FAILURE() << "no section of kind " << kind << " in " << shipped;
  return r.SaveToText();
}

std::vector<Damage> Damages(const std::string& shipped) {
  const std::string whole = FileBytes(shipped);
  return {
      {"truncated", whole.substr(0, whole.size() / 2), "不是可用的报表模板"},
      {"empty file", "", "文件是空的"},
      {"emptied by an earlier designer", rpt::Report().SaveToText(), "模板中没有任何内容"},
      {"every box deleted", Stripped(shipped), "模板中没有任何内容"},
      {"every box moved 40 cm right", Shifted(shipped, 40, 0), "模板中的框都在纸张以外"},
      {"every box moved 35 cm down", Shifted(shipped, 0, 35), "模板中的框都在纸张以外"},
      {"every box just past the left edge", PastEdge(shipped, Edge::Left), "模板中的框都在纸张以外"},
      {"every box just past the top edge", PastEdge(shipped, Edge::Top), "模板中的框都在纸张以外"},
      {"every box just past the right edge", PastEdge(shipped, Edge::Right), "模板中的框都在纸张以外"},
      {"every box just past the bottom edge", PastEdge(shipped, Edge::Bottom), "模板中的框都在纸张以外"},
      {"page header 500 cm high", WithSection(shipped, rpt::Section::PageHeader, 500), "比页面上可打印的高度"},
      {"page header leaving no room for a certificate",
       WithSection(shipped, rpt::Section::PageHeader, 23), "表格的行放不到纸上"},
      {"page footer of negative height", WithSection(shipped, rpt::Section::PageFooter, -3), "negative height"},
      {"not text", std::string("\x01\x02\xff\xfe", 4), "不是可用的报表模板"},
  };
}

// Points the program folder somewhere else while it lives.
struct ProgramDirGuard {
  std::string old;
  bool had = false;
  explicit ProgramDirGuard(const std::string& dir) {
    if (const char* v = std::getenv("TAVRIX_PROGRAM_DIR")) {
      had = true;
      old = v;
    }
    setenv("TAVRIX_PROGRAM_DIR", dir.c_str(), 1);
  }
  ~ProgramDirGuard() {
    if (had) setenv("TAVRIX_PROGRAM_DIR", old.c_str(), 1);
    else unsetenv("TAVRIX_PROGRAM_DIR");
  }
};

// Two placed players, an organiser and a date: what every certificate shows.
struct Placed : Competition {
  Placed() : Competition("全国象棋赛", "男子组") {
    g->time = "2026年12月";
    AddPlayer("张三", "北队", 1)->compositor = 2;
    AddPlayer("李四", "东队", 2)->compositor = 1;
    dm.PlayerSum = 2;
    auto* organiser = new Event_partner;
    organiser->iType = 10;
    organiser->name = "市棋协";
    LinkTail(dm.pSysParameter->PartnerHead, dm.pSysParameter->PartnerTail, organiser);
    fs::create_directories(dm.ReportSavePath);
  }
};

const std::string kCertificate = "grf/荣誉证书.grf";

struct TemplateFallbackTest : ::testing::Test {
  void SetUp() override {
    App();
    pf::test::Ui()->Clear();
    fs::remove(CMainDataSever::SettingsFile());
  }
  // The data folder's file goes, so that the next test starts from the
  // shipped copy again.
  void TearDown() override {
    std::error_code ec;
    fs::remove(pf::JoinPath(GetDocumentsDir(), kCertificate), ec);
    fs::remove(pf::JoinPath(GetDocumentsDir(), kCertificate) + ".bak", ec);
  }
  static std::string DataFile() { return pf::JoinPath(GetDocumentsDir(), kCertificate); }
  static void DamageFile(const std::string& bytes) {
    fs::create_directories(fs::path(DataFile()).parent_path());
    ASSERT_TRUE(pf::WriteFileAtomic(DataFile(), bytes));
  }
};

// Each damage of the data folder's certificate template: the window names
// the file, the reason and the shipped copy it prints from instead, the
// certificates print whole from it, and the damaged file is left as it was.
TEST_F(TemplateFallbackTest, DamagedTemplatePrintsFromTheShippedCopyAndSaysSo) {
  for (const auto& d : Damages(Shipped(kCertificate))) {
    SCOPED_TRACE(d.what);
    DamageFile(d.bytes);
    Placed c;
    CReportLyzsDlg dlg;
    dlg.m_pDataSever = &c.dm;
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_EQ(dlg.m_sTemplatePath, DataFile());
    EXPECT_TRUE(dlg.TemplateState().ok);
    EXPECT_TRUE(dlg.TemplateState().shipped);
    auto* note = dlg.findChild<QLabel*>("templateNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(&dlg));
    const std::string said = note->text().toStdString();
    for (const std::string& part : {DataFile(), std::string(d.reason), Shipped(kCertificate)})
      EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
    // No message box: the window says it.
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();

    EXPECT_EQ(dlg.m_pViewer->PageCount(), 2);
    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));
    const std::string pdf = dlg.m_pReport->LastExportFiles().at(0);
    ASSERT_EQ(PdfPages(pdf), 2);
    for (int page = 1; page <= 2; ++page) {
      const std::string sheet = PdfPageText(pdf, page);
      for (const char* s : {"全国象棋赛", "男子组", "市棋协", page == 1 ? "李四" : "张三"})
        EXPECT_NE(sheet.find(s), std::string::npos) << "page " << page << ": " << s << "\n" << sheet;
    }
    // The spreadsheet and the text document of the same window hold both
    // entrants too.
    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportXlsx));
    const std::string strings = XlsxEntry(dlg.m_pReport->LastExportFiles().at(0), "xl/sharedStrings.xml");
    for (const char* s : {"李四", "张三"}) EXPECT_NE(strings.find(s), std::string::npos) << s << "\n" << strings;
    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportOdt));
    const std::string odt = XlsxEntry(dlg.m_pReport->LastExportFiles().at(0), "content.xml");
    for (const char* s : {"李四", "张三"}) EXPECT_NE(odt.find(s), std::string::npos) << s;
    EXPECT_EQ(FileBytes(DataFile()), d.bytes);

    // A file mended (here: the shipped one put back) loads without a word.
    fs::copy_file(Shipped(kCertificate), DataFile(), fs::copy_options::overwrite_existing);
    dlg.findChild<QPushButton*>("button1014")->click();
    EXPECT_FALSE(dlg.TemplateState().shipped);
    EXPECT_FALSE(note->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.m_pViewer->PageCount(), 2);
    dlg.reject();
  }
}

// Neither the data folder's file nor the shipped copy can serve: no page is
// shown, print and export are not offered, an export asked for anyway writes
// nothing and says why, and the window names both files.
TEST_F(TemplateFallbackTest, WithNoTemplateThatServesNothingIsShownOrExported) {
  const std::string program = pf::test::MakeTempDir("program");
  fs::create_directories(pf::JoinPath(program, "grf"));
  const std::string whole = FileBytes(Shipped(kCertificate));
  ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(program, kCertificate), whole.substr(0, 40)));
  DamageFile(whole.substr(0, whole.size() / 3));
  ProgramDirGuard guard(program);
  Placed c;
  const std::string out = pf::JoinPath(pf::test::MakeTempDir("out"), "证书");
  CReportLyzsDlg dlg;
  dlg.m_pDataSever = &c.dm;
  ASSERT_TRUE(dlg.OnInitDialog());
  EXPECT_FALSE(dlg.TemplateState().ok);
  auto* note = dlg.findChild<QLabel*>("templateNote");
  ASSERT_NE(note, nullptr);
  ASSERT_TRUE(note->isVisibleTo(&dlg));
  const std::string said = note->text().toStdString();
  for (const std::string& part : {DataFile(), pf::JoinPath(program, kCertificate), std::string("不能预览、打印或导出")})
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
  EXPECT_EQ(dlg.m_pViewer->PageCount(), 0);
  EXPECT_FALSE(dlg.m_pViewer->findChild<QWidget*>(rpt::ReportViewer::kExportButton)->isEnabled());
  EXPECT_FALSE(dlg.m_pViewer->findChild<QWidget*>(rpt::ReportViewer::kPrintButton)->isEnabled());
  EXPECT_FALSE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));

  pf::test::Ui()->Clear();
  EXPECT_FALSE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, out));
  EXPECT_FALSE(fs::exists(out + ".pdf"));
  EXPECT_TRUE(dlg.m_pReport->LastExportFiles().empty());
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find("不能打印或导出"), std::string::npos) << pf::test::Ui()->LastText();
  EXPECT_NE(pf::test::Ui()->LastText().find(DataFile()), std::string::npos) << pf::test::Ui()->LastText();
  PrintRecorder print;
  EXPECT_FALSE(dlg.m_pReport->Print(false));
  EXPECT_FALSE(dlg.m_pReport->PrintPreview());
  EXPECT_EQ(print.prints + print.previews, 0);
  dlg.reject();
}

// The roll-call sheet prints without a window: a damaged template is named
// in a message and the sheet previews from the shipped copy; with none that
// serves, the message says so and nothing is previewed.
TEST_F(TemplateFallbackTest, SheetsWithoutAWindowSayItInAMessage) {
  Placed c;
  c.g->Bout = 5;
  CReportPrint facade;
  facade.m_pDataSever = &c.dm;
  const std::string file = rp::DataPath(277);
  fs::create_directories(fs::path(file).parent_path());
  const std::string whole = FileBytes(rp::ShippedTemplatePath(file));
  ASSERT_FALSE(whole.empty()) << rp::ShippedTemplatePath(file);
  ASSERT_TRUE(pf::WriteFileAtomic(file, whole.substr(0, whole.size() / 2)));
  {
    PrintRecorder print;
    pf::test::Ui()->Clear();
    facade.ReportRollCalling();
    EXPECT_EQ(print.previews, 1);
    ASSERT_EQ(print.recordsAtPreview.size(), 1u);
    EXPECT_EQ(print.recordsAtPreview[0], 2u);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_NE(pf::test::Ui()->LastText().find(file), std::string::npos) << pf::test::Ui()->LastText();
    EXPECT_NE(pf::test::Ui()->LastText().find("原始模板"), std::string::npos) << pf::test::Ui()->LastText();
  }
  const std::string program = pf::test::MakeTempDir("program");
  {
    ProgramDirGuard guard(program);  // no shipped copy there
    PrintRecorder print;
    pf::test::Ui()->Clear();
    facade.ReportRollCalling();
    EXPECT_EQ(print.previews, 0);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_NE(pf::test::Ui()->LastText().find("不能预览、打印或导出"), std::string::npos)
        << pf::test::Ui()->LastText();
  }
  fs::remove(file);
}

// The event's QR sheet with every box of its data-folder template moved off
// the paper: the message names the file and why, and the sheet previews
// from the shipped copy with its boxes on the page.
TEST_F(TemplateFallbackTest, TheQrSheetWithItsBoxesOffThePaperPrintsFromTheShippedCopy) {
  Placed c;
  CReportPrint facade;
  facade.m_pDataSever = &c.dm;
  const std::string file = pf::JoinPath(GetDocumentsDir(), "grf/OrCode.grf");
  const std::string shipped = rp::ShippedTemplatePath(file);
  ASSERT_FALSE(FileBytes(shipped).empty()) << shipped;
  fs::create_directories(fs::path(file).parent_path());
  for (auto [dx, dy] : {std::pair{40.0, 0.0}, std::pair{0.0, 35.0}}) {
    SCOPED_TRACE(dx);
    ASSERT_TRUE(pf::WriteFileAtomic(file, Shifted(shipped, dx, dy)));
    PrintRecorder print;
    pf::test::Ui()->Clear();
    facade.OrCode("");
    EXPECT_EQ(print.previews, 1);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    const std::string said = pf::test::Ui()->LastText();
    for (const std::string& part : {file, std::string("模板中的框都在纸张以外"), shipped})
      EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
    ASSERT_TRUE(facade.m_pReport);
    EXPECT_FALSE(facade.m_pReport->DrawsNothing());
  }
  fs::remove(file);
}

// The QR sheet with only its code and link boxes moved off the paper (to
// either side): the title prints, and the message names the file and the
// boxes that do not print.
TEST_F(TemplateFallbackTest, TheQrSheetSaysWhichBoxesDoNotPrint) {
  Placed c;
  CReportPrint facade;
  facade.m_pDataSever = &c.dm;
  const std::string file = pf::JoinPath(GetDocumentsDir(), "grf/OrCode.grf");
  const std::string shipped = rp::ShippedTemplatePath(file);
  fs::create_directories(fs::path(file).parent_path());
  for (double left : {-30.0, 30.0}) {
    SCOPED_TRACE(left);
    rpt::Report r;
    ASSERT_TRUE(r.LoadFromFile(shipped));
    for (const char* box : {"code", "link"}) r.SectionByName("ReportHeader1")->ControlByName(box)->left = left;
    ASSERT_TRUE(pf::WriteFileAtomic(file, r.SaveToText()));
    PrintRecorder print;
    pf::test::Ui()->Clear();
    facade.OrCode("");
    EXPECT_EQ(print.previews, 1);
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    const std::string said = pf::test::Ui()->LastText();
    for (const char* part : {"code, link", "打印时不会出现"}) EXPECT_NE(said.find(part), std::string::npos) << said;
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_EQ(said.find("title"), std::string::npos) << said;
  }
  // The shipped sheet itself has every box on the paper: not a word.
  fs::remove(file);
  PrintRecorder print;
  pf::test::Ui()->Clear();
  facade.OrCode("");
  EXPECT_EQ(print.previews, 1);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

// Every shipped template, in both sets, loads without a word: its page holds
// its bands and every box lands on the paper.
TEST_F(TemplateFallbackTest, EveryShippedTemplateLoadsWithoutAWord) {
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(pf::JoinPath(GetProgramDir(), "grf"))) {
    if (e.path().extension() != ".grf") continue;
    SCOPED_TRACE(e.path().string());
    ++n;
    rpt::Report r;
    EXPECT_EQ(rp::LoadTemplateFile(r, e.path().string()), "");
    EXPECT_EQ(rpt::BoxesOffPaper(r), "");
  }
  EXPECT_GT(n, 60u);
}

// The results and ranking sheets (whose grid the report builds) with every
// box past an edge, a band taller than the page, or one of negative height:
// the report prints from the shipped copy and says why, whichever edge.
TEST_F(TemplateFallbackTest, ResultsSheetsFallBackAlikeOnEverySide) {
  for (const char* rel : {"grf/名次表.grf", "grf/空成绩表.grf", "grf/名单列表.grf"}) {
    const std::string file = pf::JoinPath(GetDocumentsDir(), rel), shipped = Shipped(rel);
    fs::create_directories(fs::path(file).parent_path());
    const struct {
      const char* what;
      std::string bytes;
      const char* reason;
    } cases[] = {
        {"left", PastEdge(shipped, Edge::Left), "模板中的框都在纸张以外"},
        {"top", PastEdge(shipped, Edge::Top), "模板中的框都在纸张以外"},
        {"right", PastEdge(shipped, Edge::Right), "模板中的框都在纸张以外"},
        {"bottom", PastEdge(shipped, Edge::Bottom), "模板中的框都在纸张以外"},
        {"tall header", WithSection(shipped, rpt::Section::ReportHeader, 500), "比页面上可打印的高度"},
        {"negative header", WithSection(shipped, rpt::Section::ReportHeader, -1), "negative height"},
    };
    for (const auto& k : cases) {
      SCOPED_TRACE(std::string(rel) + ": " + k.what);
      ASSERT_TRUE(pf::WriteFileAtomic(file, k.bytes));
      rpt::Report r;
      const rp::TemplateLoad load = rp::LoadReportTemplate(r, file);
      EXPECT_TRUE(load.ok);
      EXPECT_TRUE(load.shipped);
      for (const std::string& part : {file, std::string(k.reason), shipped})
        EXPECT_NE(load.message.find(part), std::string::npos) << part << "\n" << load.message;
      EXPECT_EQ(FileBytes(file), k.bytes);
    }
    fs::remove(file);
  }
}

// The list of shipped versions holds every template shipped now, so that
// the copies this version makes are known for the program's own when a
// later version changes them.
TEST_F(TemplateFallbackTest, EveryShippedTemplateIsAKnownVersion) {
  const std::string list = FileBytes(pf::JoinPath(GetProgramDir(), "templates.md5"));
  ASSERT_FALSE(list.empty());
  const fs::path program = GetProgramDir();
  for (const auto& e : fs::recursive_directory_iterator(program / "grf")) {
    if (e.path().extension() != ".grf") continue;
    const std::string bytes = FileBytes(e.path().string());
    const std::string line = pf::Md5Hex(bytes.data(), bytes.size()) + "  " +
                             e.path().lexically_relative(program).generic_string() + "\n";
    EXPECT_NE(list.find(line), std::string::npos) << line;
  }
}

// A copy of a shipped template in the data folder, never changed, is
// brought up to the template shipped now when a report loads it; a copy
// that differs from every shipped version is the organiser's and stays.
TEST_F(TemplateFallbackTest, AnUnchangedCopyFollowsTheShippedTemplate) {
  const std::string shipped = FileBytes(Shipped(kCertificate));
  const std::string list = FileBytes(pf::JoinPath(GetProgramDir(), "templates.md5"));
  // An earlier version of the certificate, as listed.
  const std::string program = pf::test::MakeTempDir("program_versions");
  fs::create_directories(pf::JoinPath(program, "grf"));
  ProgramDirGuard guard(program);
  const std::string older = shipped + "\n";  // a version of the template shipped before
  ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(program, kCertificate), shipped));
  ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(program, "templates.md5"),
                                  list + pf::Md5Hex(older.data(), older.size()) + "  " + kCertificate + "\n"));
  struct Case {
    const char* what;
    std::string copy, after;
  } cases[] = {
      {"an earlier shipped version", older, shipped},
      {"changed by the organiser", older + " ", older + " "},
      {"the shipped one itself", shipped, shipped},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DamageFile(k.copy);
    rpt::Report r;
    const rp::TemplateLoad load = rp::LoadReportTemplate(r, DataFile());
    EXPECT_TRUE(load.ok);
    EXPECT_EQ(load.message, "");
    EXPECT_EQ(FileBytes(DataFile()), k.after);
  }
}

// The designer on a damaged template starts from the shipped one, says so
// in Chinese with the reader's detail, and its save keeps the damaged file
// as ".bak" and writes a template that prints.
TEST_F(TemplateFallbackTest, DesignerRecoversFromTheShippedTemplate) {
  const std::string whole = FileBytes(Shipped(kCertificate));
  const std::string damaged = whole.substr(0, whole.size() / 2);
  DamageFile(damaged);
  rpt::Report shipped;
  ASSERT_TRUE(shipped.LoadFromFile(Shipped(kCertificate)));
  CReportDesignDlg d(DataFile());
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  const std::string said = pf::test::Ui()->LastText();
  for (const std::string& part : {DataFile(), Shipped(kCertificate), std::string("不是可用的报表模板"),
                                  std::string(".bak")})
    EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
  EXPECT_EQ(d.Model()->Recovered(), Shipped(kCertificate));
  EXPECT_EQ(d.Model()->Doc().SaveToText(), shipped.SaveToText());
  // Every box command works on the recovered template.
  for (const char* add : {"addText", "addParameter", "addField", "addPicture", "addLine", "addQr"})
    EXPECT_TRUE(d.findChild<QPushButton*>(add)->isEnabled()) << add;
  d.findChild<QPushButton*>("addText")->click();
  d.findChild<QPushButton*>("designerSave")->click();
  EXPECT_EQ(FileBytes(DataFile() + ".bak"), damaged);
  rpt::Report back;
  ASSERT_TRUE(back.LoadFromFile(DataFile())) << back.LastError();
  EXPECT_EQ(back.Sections().size(), shipped.Sections().size());
  EXPECT_EQ(rp::LoadTemplateFile(back, DataFile()), "");
  d.done(0);
}

}  // namespace
