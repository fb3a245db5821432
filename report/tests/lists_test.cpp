// Entry lists: the single-group list's rows, columns, team blocks and page
// columns; the list over the marked groups read from the competition file;
// the dialog driven offscreen by its controls, its options and its PDF.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "pairs_fixture.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "pdf_text.h"
#include "report/EntryLists.h"
#include "report/ReportMainDlg.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;
namespace fs = std::filesystem;

namespace {

// Runs the entry-list reports from in-memory or file data through to the exported PDF and
// spreadsheet, then checks the cells, columns and pages they leave. Tests without a dialog hand a
// list head to the event in `b.e`, set its limit or columns, call Run and read the records and the
// report `b.r` back. Tests with a dialog set m_pDataSever before OnInitDialog, since that call
// builds from it, then work the controls by object name. The settings file is removed before each
// test because the dialog's constructor reads its options there, and saved options would otherwise
// carry over into the next test.
struct ListsTest : ::testing::Test {
  void SetUp() override {
    App();
    fs::remove(CMainDataSever::SettingsFile());
  }
};

using NameList = Built<CReportEventNameList>;

// Reads one field over all records in record order, so a joined result checks which entrants were
// posted and also their sequence.
std::vector<std::string> Column(const NameList& b, const std::string& field) {
  std::vector<std::string> v;
  for (size_t i = 0; i < b.Records(); ++i) v.push_back(b.Cell(i, field));
  return v;
}

TEST_F(ListsTest, PlaceLimitKeepsUnplacedEntrantsAndDropsPlacesAboveIt) {
  Competition c;
  // Tried against a limit of 10: places 3 and 1 are inside it, 10 is the limit itself and stays,
  // and 0 means no place yet and stays. Places 11 and 12 go, which removes P3 and P5.
  const int places[] = {3, 0, 11, 10, 12, 1};
  for (int i = 0; i < 6; ++i) c.AddPlayer("P" + std::to_string(i + 1), "队", i + 1)->compositor = places[i];
  NameList b("名单列表.grf");
  b.e->m_pPlayerHead = c.dm.PlayerHead;
  b.e->m_iRanking = 10;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(Join(Column(b, "Name")), "P1|P2|P4|P6");
  // The event is taken off the report before the same pair is run a second time. A limit of 0 then
  // means no limit, so all six entrants come back.
  b.e->Disconnect(b.r.get());
  b.e->m_iRanking = 0;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(b.Records(), 6u);
}

TEST_F(ListsTest, ValuesOfAnEntrantRow) {
  Competition c;
  player* p = c.AddPlayer("张三", "甲队", 7);
  p->sex = 0;
  p->bSeeds = 1;
  p->IRating = 1800;
  p->DR = 12.5f;
  p->vicSum = 3;
  p->DeuSum = 2;
  // Three wins in six games give the 50 expected below. DeuSum adds nothing here; counted at a
  // half, as the list over the marked groups counts it, it would give (3 + 2 / 2) / 6, which is
  // 67.
  p->Bou = 6;
  p->IRatingSum = 3601.7f;
  player* q = c.AddPlayer("李四", "乙队", 8);  // no game yet
  (void)q;
  player* r = c.AddPlayer("王五", "丙队", 9);  // a change worked out to the float's last digit
  r->IRating = 1800;
  r->DR = 7.3456783f;
  NameList b("名单列表.grf");
  b.e->m_pPlayerHead = c.dm.PlayerHead;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(b.Cell(0, "sex"), "女");
  EXPECT_EQ(b.Cell(1, "sex"), "男");
  EXPECT_EQ(b.Cell(0, "bSeeds"), "√");
  EXPECT_EQ(b.Cell(0, "IRatingNew"), "1812.5");
  // 1800 + 7.3456783 is rounded to two decimals, while 1812.5 above keeps its single decimal:
  // trailing zeros are not printed.
  EXPECT_EQ(b.Cell(2, "IRatingNew"), "1807.35");
  EXPECT_EQ(b.Cell(2, "DR"), "7.35");
  // The rating sum is cut to a whole number, not rounded: 3601.7 would otherwise print as 3602.
  EXPECT_EQ(b.Cell(0, "IRatingSum"), "3601");
  EXPECT_EQ(b.Cell(0, "Vicpercent"), "50");  // individual lists count wins only
  EXPECT_EQ(b.Cell(1, "Vicpercent"), "");     // no games: no rate, no division
  EXPECT_EQ(b.r->FieldByName("number")->DataType(), rpt::kInteger);
}

TEST_F(ListsTest, ColumnsFollowTheSwitchesAndNarrowListsTakeSeveralPageColumns) {
  Competition c;
  c.AddPlayers(3);
  EntryListColumns only;  // number, name and place
  // Only the switches that are on by default need clearing. The second case below, with an
  // untouched EntryListColumns, shows which ones those are.
  only.troop = only.sex = only.Level = only.Integral = only.SmallMark = only.summation = 0;
  const struct {
    EntryListColumns cols;
    std::string names;
    int pageColumns;
  } cases[] = {
      {only, "number|Name|compositor", 4},  // 4.0 wide on 18 printable
      {EntryListColumns{}, "number|troop|Name|sex|Level|Integral|SmallMark|summation|compositor", 1},
  };
  for (const auto& k : cases) {
    NameList b("名单列表.grf");
    b.e->m_pPlayerHead = c.dm.PlayerHead;
    b.e->m_Columns = k.cols;
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(Join(b.Names()), k.names);
    // Only whole lists count across the page: 18 / 4.0 is 4.5, so four fit side by side.
    EXPECT_EQ(b.Grid().pageColumns, k.pageColumns) << k.names;
    EXPECT_EQ(b.Col("Name")->titleCell.Flag(2), 1);
  }
  // An exact fit counts, since 2 x 9.0 fills 18.0. At 9.1 two lists would need 18.2, so one is
  // left, and a width of 0 also gives one instead of a division by zero.
  EXPECT_EQ(CReportEventNameList::PageColumnsFor(9.0, 18.0), 2);
  EXPECT_EQ(CReportEventNameList::PageColumnsFor(9.1, 18.0), 1);
  EXPECT_EQ(CReportEventNameList::PageColumnsFor(0, 18.0), 1);
}

// The list with every column ticked is wider than the upright page: it
// turns, so that its figures print at a readable size, and the PDF's pages
// are landscape; the default columns fit upright and stay so. An
// orientation chosen in the designer is kept.
TEST_F(ListsTest, AListWiderThanTheUprightPageTurns) {
  Competition c;
  c.AddPlayers(3);
  EntryListColumns every;
  // The switches are plain int members, so they are set through a list of their addresses. A
  // switch added to EntryListColumns has to be added here too, or it keeps its default and the
  // list is no longer the full one.
  for (int* on : {&every.troop, &every.sex, &every.bSeeds, &every.bTel, &every.IDNumber, &every.Native, &every.IRating,
                  &every.bK, &every.Level, &every.IRatingSum, &every.warningsum, &every.Auxil, &every.Integral,
                  &every.Cumulative, &every.SmallMark, &every.summation, &every.VicJsum, &every.EffectiveBou,
                  &every.Vicpercent, &every.victory, &every.compositor, &every.bDR, &every.bIRatingNew})
    *on = 1;
  const struct {
    const char* what;
    EntryListColumns cols;
    bool chosen;   // upright chosen in the designer
    bool earlier;  // a copy of the earlier template, which had no word on turning
    int orientation;
  } cases[] = {{"every column", every, false, false, 2},
               {"the default columns", EntryListColumns{}, false, false, 1},
               {"every column, upright chosen", every, true, false, 1},
               {"every column, the earlier template changed by the organiser", every, false, true, 2},
               {"the default columns, the earlier template", EntryListColumns{}, false, true, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    NameList b("名单列表.grf");
    ASSERT_TRUE(b.r->Page().orientationByReport);
    // Both kinds of case lose the permission to turn, and only orientationChosen on the next line
    // tells them apart. With it the full list stays upright (1); without it the missing permission
    // is taken as an older template and the list still turns (2).
    if (k.chosen || k.earlier) b.r->Page().orientationByReport = false;
    if (k.chosen) b.r->Page().orientationChosen = true;
    b.e->m_pPlayerHead = c.dm.PlayerHead;
    b.e->m_Columns = k.cols;
    const std::string dir = pf::test::MakeTempDir("wide_list");
    b.e->m_sExportName = dir + "/list";
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(b.r->Page().orientation, k.orientation);
    ASSERT_TRUE(b.r->ExportDirect(rpt::kExportPdf, dir + "/list"));
    const std::string info = pf::test::ToolOutput("pdfinfo '" + b.r->LastExportFiles().at(0) + "'");
    const size_t at = info.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info;
    double w = 0, h = 0;
    // A blank in the sscanf format matches any run of blanks, so the padding pdfinfo puts after
    // the label does not matter. Both numbers must be read for the width and height comparison to
    // mean anything.
    ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h), 2) << info;
    EXPECT_EQ(w > h, k.orientation == 2) << info;
  }
}

// The data folder holds the entry-list template as the previous version
// copied it there (without the word that lets the list turn): a copy the
// organiser never changed follows the template shipped now; one the
// organiser changed stays as it is, and the list with every column still
// prints landscape from it.
TEST_F(ListsTest, TheDataFoldersCopyOfAnEarlierTemplate) {
  const std::string shippedFile = pf::JoinPath(GetProgramDir(), "grf/名单列表.grf");
  const std::string now = FileBytes(shippedFile);
  // Must match the shipped template byte for byte, with its indent, comma and line end. The
  // assertion on the search result stops the test if the template is ever written differently, as
  // the older copy could then not be made.
  const std::string flag = "  \"orientationByReport\": true,\n";
  const size_t at = now.find(flag);
  ASSERT_NE(at, std::string::npos);
  // Erases from a temporary copy, because `now` is still needed whole for the comparison after the
  // dialog has run.
  const std::string earlier = std::string(now).erase(at, flag.size());
  std::string changed = earlier;
  const size_t title = changed.find("名单");
  ASSERT_NE(title, std::string::npos);
  // Puts two characters before the first 名单 in the template. That is enough to make the copy
  // differ from what the program once wrote, so it counts as the organiser's own.
  changed.insert(title, "本届");
  const std::string file = GetDocumentsDir() + "/grf/名单列表.grf";
  fs::create_directories(fs::path(file).parent_path());
  Competition c;
  c.AddPlayers(3);
  EntryListColumns every;
  for (int* on : {&every.troop, &every.sex, &every.bSeeds, &every.bTel, &every.IDNumber, &every.Native, &every.IRating,
                  &every.bK, &every.Level, &every.IRatingSum, &every.warningsum, &every.Auxil, &every.Integral,
                  &every.Cumulative, &every.SmallMark, &every.summation, &every.VicJsum, &every.EffectiveBou,
                  &every.Vicpercent, &every.victory, &every.compositor, &every.bDR, &every.bIRatingNew})
    *on = 1;
  for (bool organisers : {false, true}) {
    SCOPED_TRACE(organisers ? "changed by the organiser" : "as the program copied it");
    // The copy has to be in place before the dialog opens, because opening the dialog is what
    // brings an unchanged copy up to the shipped text.
    ASSERT_TRUE(pf::WriteFileAtomic(file, organisers ? changed : earlier));
    {
      CReportNameListDlg dlg;
      dlg.m_pDataSever = &c.dm;
      ASSERT_TRUE(dlg.OnInitDialog());
      ASSERT_EQ(dlg.m_sTemplatePath, file);
      dlg.reject();
    }
    EXPECT_EQ(FileBytes(file), organisers ? changed : now);
    NameList b("名单列表.grf");
    ASSERT_TRUE(b.r->LoadFromFile(file));
    // The replaced copy has the flag again and the organiser's copy still lacks it. Both must
    // nevertheless end at orientation 2 below, so turning cannot depend on the flag alone.
    EXPECT_EQ(b.r->Page().orientationByReport, !organisers);
    b.e->m_pPlayerHead = c.dm.PlayerHead;
    b.e->m_Columns = every;
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(b.r->Page().orientation, 2);
    const std::string dir = pf::test::MakeTempDir("earlier_list");
    b.e->m_sExportName = dir + "/list";
    ASSERT_TRUE(b.r->ExportDirect(rpt::kExportPdf, dir + "/list"));
    const std::string pdf = b.r->LastExportFiles().at(0);
    const std::string info = pf::test::ToolOutput("pdfinfo '" + pdf + "'");
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.c_str() + info.find("Page size:"), "Page size: %lf x %lf", &w, &h), 2) << info;
    EXPECT_GT(w, h) << info;
    // Looks for each entrant's name in the printed text, so a page that turned but lost its rows
    // would not pass.
    for (player* p = c.dm.PlayerHead; p; p = p->next) EXPECT_NE(PdfText(pdf).find(p->name), std::string::npos);
  }
  // The dialog takes its template from this path, so the organiser's version left by the last
  // round would otherwise be used by later tests.
  fs::remove(file);
}

TEST_F(ListsTest, CategoryGroupSortsByTheCategoryThenThePlace) {
  Competition c;
  // Entered so that neither the entry order nor the place alone gives the expected result: sorting
  // by place first would put B and C ahead of A and D.
  const struct {
    const char* name;
    int sex, place;
  } rows[] = {{"A", 1, 2}, {"B", 0, 1}, {"C", 1, 1}, {"D", 0, 2}};
  for (int i = 0; i < 4; ++i) {
    player* p = c.AddPlayer(rows[i].name, "队", i + 1);
    p->sex = rows[i].sex;
    p->compositor = rows[i].place;
  }
  NameList b("名单列表.grf");
  b.e->m_pPlayerHead = c.dm.PlayerHead;
  b.e->m_bSex = 1;
  b.e->m_ifbjb = 0;
  ASSERT_TRUE(b.Run());
  ASSERT_GE(b.Grid().groups.size(), 1u);
  EXPECT_EQ(b.Grid().groups[0]->byField, "sex");
  EXPECT_EQ(b.Grid().groups[0]->header.height, 0.58);
  EXPECT_EQ(Join(Column(b, "Name")), "C|A|B|D");  // 男 before 女 in GBK order, then by place
}

TEST_F(ListsTest, TeamMatchMembersAreLabelledPastTheAlphabet) {
  Competition c;
  c.g->BpType = 5;
  c.g->ToopType = 1;
  c.AddTeam("一队", 1, 2);
  // Team numbers turn into letters that run on after Z: 1 is A, 26 would be Z and 27 is AA. The
  // member's position in the team follows, hence AA1.
  c.AddTeam("廿七队", 27, 1);
  NameList b("名单列表.grf");
  // In this mode the event is given the head of the team list, not of the entrants, and reaches
  // the members through their teams.
  b.e->m_pPlayerHead = c.dm.TroopHead;
  b.e->m_nMode = 5;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(Join(Column(b, "number")), "A1|A2|AA1");
  // Labels such as A1 cannot be held in an integer field, so the type of `number` changes with the
  // mode; the individual list keeps it an integer.
  EXPECT_EQ(b.r->FieldByName("number")->DataType(), rpt::kText);
}

// A competition file with the data manager around it, its entrants written
// with their standings.
struct ListsFile : FileCompetition {
  // Adds one row to the achievement table. iType 1 marks a team's own row and 0 a person's, which
  // decides whether a group's list takes the row.
  void Entrant(int group, int number, const std::string& name, int place, int iType = 0, int vic = 0, int deu = 0,
               int bou = 0, double rating = 0, double dr = 0) {
    // The values are bound by position, and troop and isDel are literals in the statement, so the
    // list below skips them. A new column needs its placeholder and its value at the same
    // position. EXPECT is used so that a failed insert is reported without leaving the helper
    // early.
    EXPECT_TRUE(db.ExecuteSql(
        "INSERT INTO achievement([Group],number,name,troop,iType,compositor,isDel,vicSum,DeuSum,Bou,IRating,DR) "
        "VALUES(?,?,?,'队',?,?,0,?,?,?,?,?)",
        {group, number, name, iType, place, vic, deu, bou, rating, dr}));
  }
};

TEST_F(ListsTest, MultiGroupListReadsEachMarkedGroupFromTheFile) {
  ListsFile f;
  f.c.g->id = 21;
  // In this list bTroop is the mark that selects a group, so group 21 is left out although its
  // entrant is placed first.
  f.c.g->bTroop = 0;  // not marked
  f.AddGroup(22, "团体组", 1);
  f.AddGroup(23, "个人组", 0);
  f.Entrant(21, 1, "未标记", 1);
  f.Entrant(22, 2, "乙队", 1, 1);
  // Place 9 lies above the limit of 8 set below, so this team is dropped. 丙 in group 23 has place
  // 8, the limit itself, and stays.
  f.Entrant(22, 1, "甲队", 9, 1);
  f.Entrant(22, 3, "队员", 1, 0);  // a member row of the team group
  f.Entrant(23, 3, "丙", 8, 0, 3, 2, 6, 1800, 12.5);
  // Place 0 passes the limit and sorts ahead of the placed entrants, so 丁 comes before 戊 (2) and 丙
  // (8).
  f.Entrant(23, 1, "丁", 0);
  f.Entrant(23, 2, "戊", 2);
  Built<CReportNameAll> b("综合统计表.grf");
  b.e->m_pGroupHead = f.c.dm.GroupHead;
  b.e->m_pDataSever = &f.c.dm;
  b.e->m_iRanking = 8;
  b.e->m_Columns.Vicpercent = 1;
  b.e->m_Columns.bIRatingNew = 1;
  ASSERT_TRUE(b.Run());
  std::vector<std::string> rows;
  for (size_t i = 0; i < b.Records(); ++i) rows.push_back(b.Cell(i, "GroupName") + ":" + b.Cell(i, "Name"));
  EXPECT_EQ(Join(rows), "团体组:乙队|个人组:丁|个人组:戊|个人组:丙");
  // Here DeuSum counts at a half: (3 + 2 / 2) / 6 is 0.667, printed as 67. The single-group list
  // gives 50 for the same figures.
  EXPECT_EQ(b.Cell(3, "Vicpercent"), "67");  // 2 of 3, rounded
  EXPECT_EQ(b.Cell(3, "IRatingNew"), "1812.5");
  EXPECT_EQ(b.Cell(3, "DR"), "12.5");
  EXPECT_EQ(b.Cell(1, "Vicpercent"), "");
  // The first 26 characters end inside "troop", which is enough to fix the leading order. The name
  // comes before the team here, while the single-group list has the team first.
  EXPECT_EQ(Join(b.Names()).substr(0, 26), "GroupName|number|Name|troo");
  EXPECT_EQ(b.r->FieldByName("id"), nullptr);  // a double click has nothing to open
  b.e->Disconnect(b.r.get());
  b.e->m_Columns.Vicpercent = 0;
  ASSERT_TRUE(b.Run());
  // Running again with the switch off must remove a column that the first run had built, not just
  // leave it empty.
  EXPECT_EQ(b.Col("Vicpercent"), nullptr);
}

TEST_F(ListsTest, SpreadsheetExportHidesTheLogoUntilTheListIsBuiltAgain) {
  ListsFile f;
  f.c.g->id = 31;
  f.c.g->bTroop = 1;
  f.Entrant(31, 1, "张三", 1);
  auto* logo = new unsigned char[4]{1, 2, 3, 4};
  f.c.dm.pSysParameter->Logo.Assign(logo, 4);
  delete[] logo;
  CReportNameListDlg dlg;
  dlg.m_pDataSever = &f.c.dm;
  dlg.OnInitDialog();
  // Ticking this box turns the dialog to the list over the marked groups, with its own event
  // class. The export name is therefore set after the click, on the event then in place.
  dlg.findChild<QCheckBox*>("check1094")->click();
  ASSERT_TRUE(dynamic_cast<CReportNameAll*>(dlg.m_pReportEvent.get()));
  // isVisibleTo tells whether the button would show if the dialog did, so the answer does not
  // depend on the dialog being on screen.
  EXPECT_TRUE(dlg.findChild<QPushButton*>("button1027")->isVisibleTo(&dlg));
  const std::string out = pf::test::MakeTempDir("entry_lists_xlsx");
  dlg.m_pReportEvent->m_sExportName = out + "/multi";
  // Looks the control up afresh on each call, so no pointer is kept across the rebuild that the
  // refresh button starts.
  auto logoBox = [&] { return dlg.m_pReport->SectionByName("ReportHeader1")->ControlByName("logo"); };
  ASSERT_TRUE(logoBox());
  ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportXlsx, out + "/multi"));
  // The logo is still hidden once the export has returned, while its section stays visible. Only
  // the refresh further down brings it back.
  EXPECT_FALSE(logoBox()->Visible());
  EXPECT_TRUE(dlg.m_pReport->SectionByName("ReportHeader1")->Visible());
  dlg.findChild<QPushButton*>("button1014")->click();
  EXPECT_TRUE(logoBox()->Visible());
  dlg.reject();
}

// Points kept as floats print as the organiser entered them, in the PDF and
// in the spreadsheet, where they are numbers.
TEST_F(ListsTest, FloatPointsPrintAsMeantAndExportAsNumbers) {
  Competition c("全国象棋赛", "个人组");
  // 8.4 and 12.3 have no exact float: widened to double they are about 8.3999996 and 12.3000002.
  // One falls below and one above the value entered, which is why the searches below look for
  // 8.39999 and 12.30000.
  c.AddPlayer("张三", "东", 1)->summation = 8.4f;
  c.AddPlayer("李四", "西", 2)->summation = 12.3f;
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  CReportNameListDlg dlg;
  dlg.m_pDataSever = &c.dm;
  ASSERT_TRUE(dlg.OnInitDialog());
  ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));
  const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
  EXPECT_NE(text.find("8.4"), std::string::npos) << text;
  EXPECT_NE(text.find("12.3"), std::string::npos) << text;
  EXPECT_EQ(text.find("8.39999"), std::string::npos) << text;
  EXPECT_EQ(text.find("12.30000"), std::string::npos) << text;

  ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportXlsx));
  const XlsxCells cells = ReadXlsxCells(dlg.m_pReport->LastExportFiles().at(0));
  for (const char* v : {"8.4", "12.3", "1", "2"})
    EXPECT_NE(std::find(cells.numbers.begin(), cells.numbers.end(), v), cells.numbers.end()) << v;
  // The reverse check: no cell stored as text may look like a number, so a figure exported as a
  // string is caught wherever it stands.
  for (const std::string& t : cells.texts) EXPECT_FALSE(LooksLikeNumber(t)) << t;
  dlg.reject();
}

// The number format an xlsx gives the first cell whose stored value starts
// with `value`: the cell's style, looked up in the workbook's styles.
std::string XlsxCellFormat(const std::string& xlsx, const std::string& value) {
  const std::string sheet = XlsxEntry(xlsx, "xl/worksheets/sheet1.xml");
  // Matches by prefix, so "41.66" finds a stored value with more digits after it.
  const size_t v = sheet.find("<v>" + value);
  if (v == std::string::npos) return "no cell " + value;
  const size_t cell = sheet.rfind("<c ", v);
  const size_t s = sheet.find(" s=\"", cell);
  // The search for the style attribute may run on into a later cell. A hit beyond the value means
  // that this cell has none of its own.
  if (s == std::string::npos || s > v) return "no style";
  const int xf = std::atoi(sheet.c_str() + s + 4);
  const std::string styles = XlsxEntry(xlsx, "xl/styles.xml");
  size_t at = styles.find("<cellXfs");
  // The style number counts from 0 within cellXfs, so xf + 1 hits are needed: style 0 is the first
  // entry. Starting at cellXfs keeps the entries of cellStyleXfs, which use the same tag, out of
  // the count.
  for (int i = 0; i <= xf && at != std::string::npos; ++i) at = styles.find("<xf ", at + 1);
  if (at == std::string::npos) return "no xf";
  const size_t id = styles.find("numFmtId=\"", at);
  const std::string numFmt = styles.substr(id + 10, styles.find('"', id + 10) - id - 10);
  const size_t def = styles.find("numFmtId=\"" + numFmt + "\" formatCode=\"");
  // Only custom formats are written out with a formatCode. A built-in one appears as a bare id, so
  // its meaning has to be supplied here.
  if (def == std::string::npos) return numFmt == "2" ? "0.00" : "built-in " + numFmt;  // Excel's own 2 is 0.00
  // Steps over the matched text: 10 characters up to the id, the id itself, then 14 for the
  // closing quote, the blank and the start of the formatCode attribute.
  const size_t code = def + 10 + numFmt.size() + 14;
  return styles.substr(code, styles.find('"', code) - code);
}

// A card pair's average share is a float: the entry list prints it rounded
// as the results table does, and the spreadsheet keeps the number with that
// format.
TEST_F(ListsTest, ACardPairsAverageShareIsRoundedInPrintAndSpreadsheet) {
  Competition c("桥牌赛", "双人组");
  c.g->BpType = 6;
  c.g->ToopType = 1;
  player* a = c.AddTeam("东对", 1, 2);
  // 125 / 3 is 41.666..., which rounds up to 41.67, and 175 / 3 is 58.333..., which rounds down to
  // 58.33, so both directions are covered.
  a->summation = 125.0f / 3;
  a->compositor = 2;
  player* b = c.AddTeam("西对", 2, 2);
  b->summation = 175.0f / 3;
  b->compositor = 1;
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  CReportNameListDlg dlg;
  dlg.m_pDataSever = &c.dm;
  ASSERT_TRUE(dlg.OnInitDialog());
  ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));
  const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
  EXPECT_NE(text.find("41.67"), std::string::npos) << text;
  EXPECT_NE(text.find("58.33"), std::string::npos) << text;
  EXPECT_EQ(text.find("41.666"), std::string::npos) << text;

  ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportXlsx));
  const std::string xlsx = dlg.m_pReport->LastExportFiles().at(0);
  const XlsxCells cells = ReadXlsxCells(xlsx);
  // The stored number must keep its further digits: a value already rounded to 41.67 would not
  // start with 41.66. The two decimals come from the cell's format alone.
  EXPECT_NE(std::find_if(cells.numbers.begin(), cells.numbers.end(),
                         [](const std::string& n) { return n.rfind("41.66", 0) == 0; }),
            cells.numbers.end());
  EXPECT_EQ(XlsxCellFormat(xlsx, "41.66"), "0.00");
  dlg.reject();
}

// Check boxes carry the object name "check" followed by their control id; findChild returns null
// if there is none of that name.
QCheckBox* Check(QWidget& d, int id) { return d.findChild<QCheckBox*>(QString("check%1").arg(id)); }

TEST_F(ListsTest, DialogBuildsTeamBlocksExportsThePdfAndKeepsItsOptions) {
  Competition c("全国象棋赛", "团体组");
  c.g->ToopType = 1;
  player* a = c.AddTeam("东城", 1, 2);
  a->integral = 17.5f;
  a->compositor = 1;
  player* empty = c.AddTeam("西城", 2, 0);
  empty->integral = 9.5f;
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  int openedFor = 0;
  // Starts at a value the hook is not expected to pass, so a double click that never reaches the
  // hook cannot look like mode 1.
  short openedMode = -1;
  rp::StandingsHooks hooks;
  hooks.calculationSheet = [&](CMainDataSever*, int id, short mode) {
    openedFor = id;
    openedMode = mode;
  };
  // The hooks are shared by the whole program, so the previous set is kept and put back after the
  // dialog's block. The lambda holds references to the two locals above, which outlive the dialog.
  rp::StandingsHooks old = rp::SetStandingsHooks(hooks);
  {
    CReportNameListDlg dlg;
    dlg.m_pDataSever = &c.dm;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(Check(dlg, 1036)->isVisibleTo(&dlg));  // the team column is always there
    EXPECT_FALSE(dlg.findChild<QPushButton*>("button1027")->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.m_sTemplatePath, GetDocumentsDir() + "/grf/名单列表.grf");
    Check(dlg, 1037)->setChecked(false);
    // The row height is entered in hundredths: 80 becomes the 0.8 checked on the grid. The typed
    // value and the cleared sex switch are looked for only after the button click, which rebuilds
    // the list.
    dlg.findChild<QLineEdit*>("edit1067")->setText("80");
    dlg.findChild<QPushButton*>("button1014")->click();
    ASSERT_NE(dlg.m_pReport, nullptr);
    EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->contentSection.height, 0.8);
    EXPECT_EQ(dlg.m_pReport->ParameterByName("组别")->AsString(), "团体组");

    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));
    const std::string pdf = c.dm.ReportSavePath + "/全国象棋赛团体组(名单表).pdf";
    ASSERT_EQ(dlg.m_pReport->LastExportFiles(), std::vector<std::string>{pdf});
    const std::string text = PdfText(pdf);
    // The team's points belong to its block and not to the member rows, so they print once
    // although the team has two members.
    EXPECT_EQ(CountOf(text, "17.5"), 1u) << text;
    EXPECT_EQ(CountOf(text, "东城队员1"), 1u);
    EXPECT_EQ(CountOf(text, "东城队员2"), 1u);
    EXPECT_EQ(CountOf(text, "西城"), 0u) << text;  // a memberless team prints nothing
    EXPECT_EQ(CountOf(text, "性别"), 0u);

    // A double click opens the calculation sheet of that row's member.
    dlg.m_pReport->GetDetailGrid()->GetRecordset()->SetCurrentRecord(1);
    emit dlg.m_pViewer->DblClick();
    // Records count from 0, so record 1 is the second member, reached as the one after MemberHead.
    EXPECT_EQ(openedFor, a->MemberHead->next->pPlayer->id);
    EXPECT_EQ(openedMode, 1);
    dlg.reject();
  }
  rp::SetStandingsHooks(old);
  const std::string ini = CMainDataSever::SettingsFile();
  EXPECT_EQ(GetPrivateProfileString("ReportNameListDlg", "ColumConHelght", "", ini), "80");
  EXPECT_EQ(GetPrivateProfileString("ReportNameListDlg", "sex", "", ini), "0");
  // The team switch is saved as on although its check box is hidden for this kind of group.
  EXPECT_EQ(GetPrivateProfileString("ReportNameListDlg", "troop", "", ini), "1");
  // Built without OnInitDialog, to show that the constructor alone reads the saved options back.
  CReportNameListDlg again;
  EXPECT_EQ(again.m_ColumConHelght, 80);
  EXPECT_EQ(again.m_Columns.sex, 0);
}

TEST_F(ListsTest, TeamMatchKeepsItsTeamSwitchAndOutOfRangeValuesKeepThePreviousOnes) {
  Competition c;
  c.g->ToopType = 1;
  c.g->BpType = 5;
  c.AddTeam("一队", 1, 2);
  CReportNameListDlg dlg;
  dlg.m_pDataSever = &c.dm;
  dlg.OnInitDialog();
  EXPECT_TRUE(Check(dlg, 1036)->isVisibleTo(&dlg));
  EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 2u);
  // Clears the messages collected so far, so that the count below covers only those raised by the
  // refresh.
  pf::test::Ui()->Clear();
  // 101 is too high for the place limit and the 0 on the next line too low for the row height.
  // Each is refused with a message of its own, and the members keep 10 and 61, the values in force
  // before the click.
  dlg.findChild<QLineEdit*>("edit1030")->setText("101");
  dlg.findChild<QLineEdit*>("edit1067")->setText("0");
  dlg.findChild<QPushButton*>("button1014")->click();
  EXPECT_EQ(pf::test::Ui()->Count(), 2u);
  EXPECT_EQ(dlg.m_iRanking, 10);
  EXPECT_EQ(dlg.m_ColumConHelght, 61);
  dlg.reject();
}

}  // namespace
