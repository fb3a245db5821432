// The facade: creating the report object, and the sheets it prints without
// a dialog (QR code, roll call, bracket pictures).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/format.h"
#include "platform/profile.h"
#include "report/ReportEvent.h"
#include "report/ReportPrint.h"
#include "report_fixture.h"
#include "test_support.h"

using namespace rptest;
namespace fs = std::filesystem;

namespace {

// Runs the sheets of CReportPrint on a small in-memory Competition and checks what comes out.
// Results are read from hooks, which keeps the number of previews and prints and the record count
// at each preview, and from m_pReport, whose parameters, fields and columns stay readable after a
// sheet call returns. A test sets m_pDataSever before its first sheet call. SetUp deletes the
// settings file, so a value written by one test does not reach the next. The last two tests leave
// the facade aside and check the configured addresses and the template files themselves.
struct SheetsTest : ::testing::Test {
  void SetUp() override {
    App();
    fs::remove(CMainDataSever::SettingsFile());
  }
  PrintRecorder hooks;
};

TEST_F(SheetsTest, FailingEngineShowsTheMessageOnceAndSheetsStopQuietly) {
  // The factory is shared by the whole process, so the previous one is kept and put back further
  // down; otherwise later tests would get no report either.
  rp::ReportFactory old = rp::SetReportFactory([]() -> std::shared_ptr<rpt::Report> { return nullptr; });
  {
    CReportPrint print;
    // The message comes from the constructor, before any sheet has been asked for.
    EXPECT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(189));
    EXPECT_EQ(print.m_pReport, nullptr);
    Competition c;
    print.m_pDataSever = &c.dm;
    print.OrCode("");
    print.ReportRollCalling();
    EXPECT_EQ(hooks.previews, 0);
    // Still one: both sheet calls returned without a preview and without a second message.
    EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  }
  // A throwing engine counts as failing too.
  rp::SetReportFactory([]() -> std::shared_ptr<rpt::Report> { throw std::runtime_error("no engine"); });
  // Starts the count again, so that the next message can only come from the throwing factory.
  pf::test::Ui()->Clear();
  { CReportPrint print; }
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
  rp::SetReportFactory(old);

  pf::test::Ui()->Clear();
  CReportPrint ok;
  EXPECT_NE(ok.m_pReport, nullptr);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(SheetsTest, QrCodeSheetWithoutAndWithAPicture) {
  // Written without a closing slash; the address expected below shows that one is put in before
  // the path is appended.
  WritePrivateProfileString("Report", "MobileSite", "https://m.site.test", CMainDataSever::SettingsFile());
  Competition c("全国象棋赛");
  CReportPrint print;
  print.m_pDataSever = &c.dm;

  print.OrCode("");
  ASSERT_EQ(hooks.previews, 1);
  // Without a picture the sheet has no detail records; its content travels in parameters alone.
  EXPECT_EQ(hooks.recordsAtPreview.back(), 0u);
  // This reference is used across the later OrCode calls, which relies on the facade loading each
  // template into the same report object instead of creating a new one.
  rpt::Report& r = *print.m_pReport;
  EXPECT_EQ(r.ParameterByName("title")->AsString(), "全国象棋赛");
  ASSERT_TRUE(r.ParameterByName("http1"));  // only OrCode.grf has it
  // No event_id has been set yet, so there is no page to point to and the parameter stays empty.
  EXPECT_EQ(r.ParameterByName("http1")->AsString(), "");

  c.dm.pSysParameter->event_id = 12;
  print.OrCode("");
  EXPECT_EQ(r.ParameterByName("http1")->AsString(), "https://m.site.test/eventFeatures/eventDetail-12.html");

  print.OrCode("/pics/二维码.png");
  ASSERT_EQ(hooks.previews, 3);
  // The parameter has gone because loading the picture template replaces the parameters of the
  // earlier one.
  EXPECT_EQ(r.ParameterByName("http1"), nullptr);  // OrCodeImg.grf
  ASSERT_EQ(hooks.recordsAtPreview.back(), 1u);
  // Fields show the current record, so the recordset has to be moved to a record before a field is
  // read.
  r.GetDetailGrid()->GetRecordset()->SetCurrentRecord(0);
  EXPECT_EQ(r.FieldByName("Codefile")->DisplayText(), "/pics/二维码.png");
}

TEST_F(SheetsTest, TwoPrintsInARowDisconnectTheFirstSinkFirst) {
  Competition c;
  CReportPrint print;
  print.m_pDataSever = &c.dm;
  print.OrCode("");
  // Holding a copy keeps the first sink alive after the facade drops it, so its state can still be
  // asked; it also explains the count of exactly 1 expected below.
  std::shared_ptr<CGridppReportEventImpl> first = print.m_pReportEvent;
  ASSERT_TRUE(first && first->Connected());
  print.ReportRollCalling();
  EXPECT_FALSE(first->Connected());
  EXPECT_EQ(first.use_count(), 1);  // neither the facade nor the report holds it
  EXPECT_NE(print.m_pReportEvent, first);
  // A first sink left connected would make this 2, and both would answer the report's events.
  EXPECT_EQ(print.m_pReport->ConnectedSinks(), 1u);
}

// Returns the names in grid order, so comparing the result checks the order of the columns as well
// as their presence.
std::vector<std::string> ColumnNames(rpt::Report& r) {
  std::vector<std::string> out;
  for (auto& c : r.GetDetailGrid()->columns) out.push_back(c->name);
  return out;
}

TEST_F(SheetsTest, RollCallOfAnIndividualGroup) {
  Competition c("全国象棋赛", "男子组");
  c.AddPlayer("张三", "北京队", 1);
  c.AddPlayer("李四", "上海队", 2);
  // Nine rounds still fit the upright page: three leading columns plus Round_0 to Round_8 make
  // twelve.
  c.g->Bout = 9;
  CReportPrint print;
  print.m_pDataSever = &c.dm;
  print.ReportRollCalling();
  ASSERT_EQ(hooks.previews, 1);
  rpt::Report& r = *print.m_pReport;
  EXPECT_EQ(r.Page().orientation, 1);
  EXPECT_EQ(r.ParameterByName("标题")->AsString(), "全国象棋赛");
  EXPECT_EQ(r.ParameterByName("子标题")->AsString(), "男子组(检录表)");
  // The landscape template printed upright keeps its title and page number
  // in the middle of the sheet.
  const std::string pdf = pf::test::MakeTempDir("rollcall") + "/rollcall";
  fs::create_directories(c.dm.ReportSavePath);
  ASSERT_TRUE(r.ExportDirect(rpt::kExportPdf, pdf));
  ASSERT_EQ(r.LastExportFiles().size(), 1u);
  for (const char* word : {"全国象棋赛", "1/1"}) {
    const double centre = PdfWordCentre(r.LastExportFiles()[0], word);
    // The centre is a fraction of the sheet, so anything from 0.46 to 0.54 passes.
    EXPECT_NEAR(centre, 0.5, 0.04) << word;
  }
  std::vector<std::string> expected{"number", "name", "Toop"};
  for (int i = 0; i < 9; ++i) expected.push_back("Round_" + std::to_string(i));
  EXPECT_EQ(ColumnNames(r), expected);
  rpt::DetailGrid& g = *r.GetDetailGrid();
  // Names count from 0 and titles from 1: columns[3] is Round_0 and is headed "1".
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g.columns[3 + i]->title, std::to_string(i + 1));
  EXPECT_EQ(g.columns[0]->title, "编号");
  EXPECT_EQ(g.columns[2]->title, "团队(单位)");
  auto band = g.TitleGroupByName("Round");
  ASSERT_TRUE(band);
  EXPECT_EQ(band->text, "轮次");
  EXPECT_EQ(band->items.size(), 9u);
  EXPECT_TRUE(g.groups.empty());
  ASSERT_EQ(hooks.recordsAtPreview.back(), 2u);
  // Records count from 0, so this is the second player added.
  g.GetRecordset()->SetCurrentRecord(1);
  EXPECT_EQ(r.FieldByName("name")->DisplayText(), "李四");
  EXPECT_EQ(r.FieldByName("Toop")->DisplayText(), "上海队");
  EXPECT_EQ(r.FieldByName("number")->AsInteger(), 2);

  // Many rounds: 30 check-in columns, the template's landscape page.
  c.g->Bout = 40;
  print.ReportRollCalling();
  // The 40 rounds are capped at 30, and with the three leading columns that gives 33; the last is
  // therefore Round_29.
  EXPECT_EQ(ColumnNames(r).size(), 33u);
  EXPECT_EQ(ColumnNames(r).back(), "Round_29");
  EXPECT_EQ(r.Page().orientation, 2);
}

TEST_F(SheetsTest, TeamRollCallMergesNumberAndTeamOverTheMembers) {
  Competition c("联赛", "团体组");
  // Switches the roll call to its team form, where the team column comes before the name and the
  // grid gains two groups.
  c.g->ToopType = 1;
  c.g->Bout = 5;
  c.AddTeam("甲", 1, 3);
  c.AddTeam("乙", 2, 2);
  fs::create_directories(c.dm.ReportSavePath);
  CReportPrint print;
  print.m_pDataSever = &c.dm;
  print.ReportRollCalling();
  rpt::Report& r = *print.m_pReport;
  EXPECT_EQ(ColumnNames(r).at(0), "number");
  EXPECT_EQ(ColumnNames(r).at(1), "Toop");
  EXPECT_EQ(ColumnNames(r).at(2), "name");
  rpt::DetailGrid& g = *r.GetDetailGrid();
  ASSERT_EQ(g.groups.size(), 2u);
  EXPECT_EQ(g.groups[0]->header.spanColumn, "number");
  EXPECT_EQ(g.groups[1]->header.spanColumn, "Toop");
  // One record per member, not per team: 3 + 2 = 5.
  ASSERT_EQ(hooks.recordsAtPreview.back(), 5u);
  g.GetRecordset()->SetCurrentRecord(4);
  EXPECT_EQ(r.FieldByName("number")->AsInteger(), 2);
  EXPECT_EQ(r.FieldByName("name")->DisplayText(), "乙队员2");

  // In the PDF each team's name stands once beside its members; the heading
  // goes into paged outputs.
  ASSERT_TRUE(r.ExportDirect(rpt::kExportPdf, "", false));
  // The export was given an empty name, so the file name is built from the save folder, the
  // competition title, the group name and the sheet's own suffix.
  const std::string file = c.dm.ReportSavePath + "/联赛团体组(名单表).pdf";
  ASSERT_EQ(r.LastExportFiles(), std::vector<std::string>{file});
  const std::string text = PdfText(file);
  // Three member names contain the team's name and the merged cell adds one, giving 4; a cell
  // repeated on each row would give 6.
  EXPECT_EQ(CountOf(text, "甲"), 3u + 1u) << text;
  EXPECT_EQ(CountOf(text, "乙"), 2u + 1u) << text;
  EXPECT_NE(text.find("团体组(检录表)"), std::string::npos) << text;
  EXPECT_TRUE(r.SectionByName("ReportHeader1")->Visible());
}

TEST_F(SheetsTest, BracketPicturesOneRecordEach) {
  Competition c;
  const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  IMAGE pics[3];
  pics[0] = {png, sizeof png};
  // Only two of the four bytes are passed; a cut-off picture still gets its record.
  pics[2] = {png, 2};
  CReportPrint print;
  print.m_pDataSever = &c.dm;
  // The count of 3 decides the number of records, even though pics[1] is given no picture. The 1
  // yields the landscape page and false asks for a preview; the call below passes 0 and true for
  // an upright page sent to print.
  print.ReportCzt(pics, 3, 1, false);
  ASSERT_EQ(hooks.previews, 1);
  EXPECT_EQ(hooks.recordsAtPreview.back(), 3u);
  EXPECT_EQ(print.m_pReport->Page().orientation, 2);
  EXPECT_EQ(print.m_pReport->ParameterByName("Title")->AsString(), "对阵图");
  print.ReportCzt(pics, 1, 0, true);
  EXPECT_EQ(hooks.prints, 1);
  EXPECT_EQ(print.m_pReport->Page().orientation, 1);
}

}  // namespace

namespace {

TEST(ReportSettingsTest, InstallationDefaultsUnlessTheUserSetsOthers) {
  rptest::LanguageGuard lang;
  // This test does not use the fixture, so it clears the settings itself, before and after.
  fs::remove(CMainDataSever::SettingsFile());
  EXPECT_EQ(rp::MobileSiteBase(), "https://m.vantora.example/");
  EXPECT_EQ(rp::TemplateLibraryBase(), "https://www.tavrix.example/kvexpr/grf/");
  pf::SetLanguage(pf::Lang::Traditional);
  EXPECT_EQ(rp::TemplateLibraryBase(), "https://www.tavrix.example/kvexpr/grf/tc/");
  WritePrivateProfileString("Report", "TemplateLibrary", "http://127.0.0.1:9/", CMainDataSever::SettingsFile());
  WritePrivateProfileString("Report", "MobileSite", "https://m.other.test", CMainDataSever::SettingsFile());
  // The setting replaces only the site; the folder path and the traditional subfolder are still
  // appended to it.
  EXPECT_EQ(rp::TemplateLibraryBase(), "http://127.0.0.1:9/kvexpr/grf/tc/");
  EXPECT_EQ(rp::MobileSiteBase(), "https://m.other.test/");
  fs::remove(CMainDataSever::SettingsFile());
}


// Every template a sheet loads under the traditional interface is its tc
// copy, shipped, readable, and its fixed texts (boxes, column and column
// group titles) are traditional: OpenCC's traditional conversion leaves
// them as they are.
TEST_F(SheetsTest, EveryTraditionalTemplateIsShippedWithTraditionalTexts) {
  LanguageGuard guard;
  pf::SetLanguage(pf::Lang::Traditional);
  // The template paths of the string table: entrant lists and cards,
  // standings, round sheets, ratings, team sheets and the card pairs'.
  const int ids[] = {169, 176, 177, 223, 277, 157,   158,   161,   162,   164,   279,   62546, 62552, 190,
                     171, 172, 173, 180, 181, 183,   184,   188,   334,   62554, 166,   167,   280,   70347,
                     70348, 70349, 70350, 70351, 70352};
  const std::string dir = pf::test::MakeTempDir("tc_texts");
  std::string all;
  for (int id : ids) {
    SCOPED_TRACE(id);
    // The string holds a placeholder for the program folder. Filling it with "." gives a path
    // starting "./", which is cut off again before joining with the real folder.
    const std::string rel = pf::Format(pf::LoadStr(id).c_str(), ".");
    ASSERT_EQ(rel.rfind("./grf/tc/", 0), 0u) << rel;
    const std::string file = pf::JoinPath(GetProgramDir(), rel.substr(2));
    rpt::Report r;
    // An empty string means the template loaded; otherwise the result differs and the test stops
    // here.
    ASSERT_EQ(rp::LoadTemplateFile(r, file), "") << file;
    std::string texts;
    auto boxes = [&](const std::vector<std::shared_ptr<rpt::Control>>& list) {
      for (const auto& c : list) texts += c->text + "\n";
    };
    for (const auto& sec : r.Sections()) boxes(sec->controls);
    const rpt::DetailGrid& g = *r.GetDetailGrid();
    for (const auto& c : g.columns) texts += c->title + "\n";
    for (const auto& t : g.titleGroups) texts += t->text + "\n";
    for (const auto& gr : g.groups) boxes(gr->header.boxes), boxes(gr->footer.boxes);
    // Parameter references are names, not texts.
    std::string plain;
    // Copies everything outside "[#...#]". For "A[#x#]B", at is 1 and end is 4, so "A" is copied
    // and i moves to 6; the next pass finds no reference and copies "B". An opening mark with no
    // closing one is kept as text.
    for (size_t i = 0; i < texts.size();) {
      const size_t at = texts.find("[#", i);
      const size_t end = at == std::string::npos ? std::string::npos : texts.find("#]", at);
      if (end == std::string::npos) {
        plain += texts.substr(i);
        break;
      }
      plain += texts.substr(i, at - i);
      i = end + 2;
    }
    // The "== " line marks where each template starts, so the comparison below can tell which one
    // a line belongs to.
    all += "== " + rel + "\n" + plain;
  }
  const std::string in = pf::JoinPath(dir, "in.txt"), out = pf::JoinPath(dir, "out.txt");
  ASSERT_TRUE(pf::WriteFileAtomic(in, all));
  const std::string command = "opencc -c s2t.json -i '" + in + "' -o '" + out + "'";
  // Needs the opencc program on the machine; a non-zero exit stops the test before any comparison.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::string converted;
  ASSERT_TRUE(pf::ReadWholeFile(out, converted));
  // Line by line, so that a failure names the template and the text.
  std::istringstream a(all), b(converted);
  std::string template_;
  for (std::string x, y; std::getline(a, x) && std::getline(b, y);) {
    if (x.rfind("== ", 0) == 0) template_ = x;
    EXPECT_EQ(x, y) << template_;
  }
}

}  // namespace
