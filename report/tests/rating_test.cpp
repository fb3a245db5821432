// The rating calculation dialog and its sheets: which sheet each opening and
// option shows, the rating sheet's per-game cells, the statistics tables, the
// pairing data table, the card-game pairs deal sheet and the publishing of
// the detailed table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "report/RatingReports.h"
#include "converted_text.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;
namespace fs = std::filesystem;

namespace {

struct RatingTest : ::testing::Test {
  void SetUp() override {
    App();
    fs::remove(CMainDataSever::SettingsFile());
  }
};

std::unique_ptr<CReportCount> Open(Competition& c, int id, short mode) {
  auto dlg = std::make_unique<CReportCount>(id, mode);
  dlg->m_pDataSever = &c.dm;
  dlg->OnInitDialog();
  return dlg;
}

template <class E>
E* Sheet(CReportCount& d) {
  return dynamic_cast<E*>(d.m_pReportEvent.get());
}

bool Shown(QWidget& d, const char* name) {
  QWidget* w = d.findChild<QWidget*>(name);
  return w && w->isVisibleTo(&d);
}

TEST_F(RatingTest, OpeningForOnePlayerOrForAll) {
  Competition c;
  c.AddPlayers(3);
  c.g->Match.eventType = 1;
  {
    auto one = Open(c, 2, 0);
    EXPECT_FALSE(one->windowState() & Qt::WindowMaximized);
    for (const char* w : {"button1064", "button1214", "radio1301", "radio1302"}) EXPECT_FALSE(Shown(*one, w)) << w;
    EXPECT_EQ(Num(c, 1)->bSele, 0);
    EXPECT_EQ(Num(c, 2)->bSele, 1);
    ASSERT_NE(Sheet<CReportEventCount>(*one), nullptr);  // the rating sheet whatever the kind
    EXPECT_EQ(one->m_sTemplatePath, GetDocumentsDir() + "/grf/等级分计算表.grf");
    one->reject();
  }
  for (int method : {1, 2}) {
    c.g->Match.eventType = method;
    auto all = Open(c, -1, 0);
    EXPECT_TRUE(all->windowState() & Qt::WindowMaximized);
    for (const char* w : {"button1064", "button1214", "radio1301", "radio1302"}) EXPECT_TRUE(Shown(*all, w)) << w;
    EXPECT_EQ(Num(c, 1)->bSele, 1);
    EXPECT_NE(Sheet<CReportEventCountTeb>(*all), nullptr);
    all->findChild<QRadioButton*>("radio1302")->click();
    if (method == 1)
      EXPECT_NE(Sheet<CReportEventCountDetailedTeb>(*all), nullptr);
    else
      EXPECT_NE(Sheet<CReportEventCount>(*all), nullptr);
    all->reject();
  }
}

// A report dialog covers the screen when maximised, also with no window
// manager to maximise it, and one that is not still shows a page.
TEST_F(RatingTest, DialogsOpenAtASizeThatShowsAPage) {
  Competition c;
  c.AddPlayers(2);
  const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
  auto all = Open(c, -1, 0);
  all->show();
  EXPECT_TRUE(all->windowState() & Qt::WindowMaximized);
  EXPECT_GE(all->height(), avail.height() * 9 / 10);
  EXPECT_GE(all->m_pViewer->height(), avail.height() / 2);
  all->reject();
  auto one = Open(c, 1, 0);
  one->show();
  EXPECT_GE(one->height(), avail.height() * 3 / 4);
  EXPECT_GE(one->m_pViewer->height(), avail.height() / 2);
  one->reject();
}

TEST_F(RatingTest, TheSheetFollowsTheGroupAndTheTableMode) {
  const struct {
    short bp, toop, mode;
    const char* sheet;
    bool buttons;
  } cases[] = {
      {6, 0, 0, "poker", false}, {6, 1, 2, "poker", false},  // card-game pairs in any mode
      {0, 0, 2, "pairing", false}, {0, 2, 2, "pairing", false}, {0, 3, 3, "pairing", false},
      {0, 0, 0, "statistics", true},
  };
  for (const auto& k : cases) {
    Competition c;
    c.g->BpType = k.bp;
    c.g->ToopType = k.toop;
    c.AddPlayers(2);
    auto d = Open(c, -1, k.mode);
    const std::string kind = Sheet<CReportPkXLScoreForm>(*d)   ? "poker"
                             : Sheet<CReportlayout>(*d)        ? "pairing"
                             : Sheet<CReportEventCountTeb>(*d) ? "statistics"
                                                               : "?";
    EXPECT_EQ(kind, k.sheet) << k.bp << "/" << k.toop << "/" << k.mode;
    EXPECT_EQ(Shown(*d, "button1064"), k.buttons);
    EXPECT_EQ(Shown(*d, "button1214"), k.buttons);
    d->reject();
  }
}

TEST_F(RatingTest, RatingSheetTemplateListAndLayoutByGroupAndMode) {
  const struct {
    short bp, toop, mode, iThs;
    const char* grf;
    bool teams;
    short boards, layout;
  } cases[] = {
      {0, 1, 1, 4, "等级分计算表(定台).grf", true, 4, 1},
      {0, 1, 0, 4, "等级分计算表.grf", true, 4, 0},
      {5, 1, 1, 4, "等级分计算表(定台).grf", false, 0, 5},
  };
  for (const auto& k : cases) {
    Competition c;
    c.g->BpType = k.bp;
    c.g->ToopType = k.toop;
    c.g->iThs = k.iThs;
    c.AddTeam("一队", 1, 2);
    auto d = Open(c, c.dm.PlayerHead->id, k.mode);
    auto* e = Sheet<CReportEventCount>(*d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(d->m_sTemplatePath, GetDocumentsDir() + "/grf/" + k.grf);
    EXPECT_EQ(e->m_pPlayHead, k.teams ? c.dm.TroopHead : c.dm.PlayerHead);
    EXPECT_EQ(e->m_nBoards, k.boards);
    EXPECT_EQ(e->m_nTeamType, k.layout);
    d->reject();
  }
}

TEST_F(RatingTest, OptionsWaitForRefreshAndSurviveInTheSettings) {
  Competition c;
  c.AddPlayers(2);
  {
    auto d = Open(c, -1, 0);
    d->findChild<QLineEdit*>("edit1067")->setText("90");
    EXPECT_NE(d->m_pReport->GetDetailGrid()->contentSection.height, 0.9);
    d->findChild<QPushButton*>("button1014")->click();
    EXPECT_EQ(d->m_pReport->GetDetailGrid()->contentSection.height, 0.9);
    d->findChild<QCheckBox*>("check1052")->click();  // acts at once
    EXPECT_EQ(d->m_bShowGridLine, 1);
    d->findChild<QRadioButton*>("radio1302")->click();
    d->reject();
  }
  const std::string ini = CMainDataSever::SettingsFile();
  EXPECT_EQ(GetPrivateProfileString("ReportCount", "ColumConHelght", "", ini), "90");
  EXPECT_EQ(GetPrivateProfileString("ReportCount", "ShowGridLine", "", ini), "1");
  auto again = Open(c, -1, 0);
  EXPECT_EQ(again->m_nColumConHelght, 90u);
  EXPECT_EQ(again->m_nSheetKind, 0);
  EXPECT_TRUE(again->findChild<QCheckBox*>("check1052")->isChecked());
  again->reject();
}

TEST_F(RatingTest, StatisticsTableExportsSpreadsheetWithoutLogoAndPdfWithIt) {
  Competition c("A/B", "C");
  c.AddPlayer("张三", "甲队", 1)->IRating = 1800;
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  auto d = Open(c, -1, 0);
  EXPECT_EQ(d->m_pReportEvent->m_sExportName, c.dm.ReportSavePath + "/A_BC(等级分表)");
  rpt::Report& r = *d->m_pReport;
  EXPECT_EQ(r.ParameterByName("子标题")->AsString(), "等级分表");
  ASSERT_TRUE(r.ExportDirect(rpt::kExportXlsx, d->m_pReportEvent->m_sExportName));
  EXPECT_FALSE(r.SectionByName("ReportHeader1")->ControlByName("logo")->Visible());
  ASSERT_TRUE(d->m_pViewer->ExportReport(rpt::kExportPdf));
  const std::string text = PdfText(c.dm.ReportSavePath + "/A_BC(等级分表).pdf");
  EXPECT_NE(text.find("等级分表"), std::string::npos) << text;  // the report header is there
  EXPECT_NE(text.find("张三"), std::string::npos) << text;
  EXPECT_NE(text.find("1800.0"), std::string::npos) << text;
  // The table's few columns share the page's width: the last title, whole,
  // lies near the right margin.
  EXPECT_GT(PdfWordCentre(c.dm.ReportSavePath + "/A_BC(等级分表).pdf", "新等级分"), 0.85);
  d->reject();
}

// ---------------------------------------------------------------------------
// Rating calculation sheet

using CountSheet = Built<CReportEventCount>;

std::string Cell(CountSheet& b, size_t rec, const char* f) { return b.Cell(rec, f); }

struct Pair {
  Competition c;
  player *a, *b;
  Pair(float ra, float rb) {
    c.g->Bout = 1;
    c.g->doneBout = 1;
    a = c.AddPlayer("甲", "东", 1);
    b = c.AddPlayer("乙", "西", 2);
    a->IRating = ra;
    b->IRating = rb;
    a->bSele = 1;
  }
};

void RunCount(CountSheet& s, Competition& c, unsigned char method, structDp* table = nullptr) {
  s.e->m_pPlayHead = c.dm.PlayerHead;
  s.e->m_pTroopHead = c.dm.TroopHead;
  s.e->m_nRounds = c.g->Bout;
  s.e->m_nEventType = method;
  s.e->m_pGroup = c.g;
  s.e->m_pDpForm = table;
  ASSERT_TRUE(s.Run());
}

TEST_F(RatingTest, RatingSheetGameCellsByTheTableAndTheFormula) {
  structDp rows[3];
  const int bounds[3] = {0, 100, 200};
  for (int i = 0; i < 3; ++i) {
    rows[i].DP = bounds[i];
    rows[i].W = 0.5f + i;
    rows[i].N = -(0.25f + i);
    if (i) rows[i - 1].next = &rows[i];
  }
  const struct {
    float ra, rb, sa, sb;
    unsigned char method;
    std::string df;
  } cases[] = {
      {1800, 1800, 1, 0, 1, "0.5"},     // equal ratings: the higher side's W
      {1800, 2050, 1, 0, 1, "2.25"},    // 250 beyond the last bound: the last row, lower side wins -N
      {1800, 1850, 0, 1, 1, "-1.5"},    // lower side loses: -W of the first row at or above 50
      {2000, 1850, 0, 1, 1, "-2.25"},   // higher side loses: N
      {1800, 1800, 0.5, 0.5, 1, ""},    // a draw under the table method
      {1800, 1800, 0.5, 0.5, 2, "0.5"}, // and under the formula
      {1800, 1900, 1, 0, 2, "1"},
      {1800, 1900, 0, 1, 2, "0"},
  };
  for (const auto& k : cases) {
    Pair p(k.ra, k.rb);
    Game(p.a, p.b, 1, 1, k.sa, k.sb);
    CountSheet s("等级分计算表.grf");
    RunCount(s, p.c, k.method, rows);
    ASSERT_EQ(s.Records(), 1u);
    EXPECT_EQ(Cell(s, 0, "df"), k.df) << k.ra << " " << k.rb << " " << k.sa << " m" << int(k.method);
    EXPECT_EQ(Cell(s, 0, "number1"), "2");
    EXPECT_EQ(Cell(s, 0, "Name1"), "乙");
  }
}

// The figures of the calculation print rounded as the statistics table
// prints them, not as the float the computation left.
TEST_F(RatingTest, RatingSheetFiguresPrintRoundedInThePdf) {
  Pair p(1800, 1900);
  Game(p.a, p.b, 1, 1, 1, 0);
  p.a->DR = std::nextafter(-49.25f, 0.0f);  // -49.2499962...
  p.a->We = 0.35999998f;
  p.a->WeC = 0.64000002f;
  p.a->Ra = 1900;
  p.a->K = 15;
  CountSheet s("等级分计算表.grf");
  RunCount(s, p.c, 2);
  ASSERT_EQ(s.Records(), 1u);
  EXPECT_EQ(Cell(s, 0, "DR"), "-49.25");
  EXPECT_EQ(Cell(s, 0, "We"), "0.36");
  EXPECT_EQ(Cell(s, 0, "df"), "1");
  const std::string pdf = pf::JoinPath(pf::test::MakeTempDir("rating_sheet"), "sheet");
  s.e->m_sExportName = pdf;
  ASSERT_TRUE(s.r->ExportDirect(rpt::kExportPdf, pdf));
  const std::string text = PdfText(pdf + ".pdf");
  for (const char* v : {"-49.25", "0.36", "0.64", "1900.0"}) EXPECT_NE(text.find(v), std::string::npos) << v << text;
  for (const char* v : {"-49.2499", "0.3599", "0.6400"}) EXPECT_EQ(text.find(v), std::string::npos) << v << text;
}

TEST_F(RatingTest, RatingSheetCountedOpponentRatingAndForfeits) {
  const struct {
    int ownSex, oppSex;
    float opp;
    std::string counted;
  } cases[] = {{1, 0, 2150, "2300"}, {0, 0, 2150, "2150"}, {1, 0, 2300, "2300"}, {0, 0, 2300, "2300"}};
  for (const auto& k : cases) {
    Pair p(2000, k.opp);
    p.a->sex = k.ownSex;
    p.b->sex = k.oppSex;
    Game(p.a, p.b, 1, 1, 1, 0);
    CountSheet s("等级分计算表.grf");
    s.e->m_nRatingType = 1;
    RunCount(s, p.c, 2);
    EXPECT_EQ(Cell(s, 0, "IRating1"), k.counted) << k.ownSex << " " << k.opp;
    EXPECT_EQ(Cell(s, 0, "Sex1"), "女");
  }
  // The forfeit switch empties the share of a game the opponent forfeited.
  for (int sw : {0, 1}) {
    Pair p(2000, 2000);
    Game(p.a, p.b, 1, 1, 1, 0);
    p.b->RivalHead->result = 4;
    CountSheet s("等级分计算表.grf");
    s.e->m_bDecrement = static_cast<unsigned char>(sw);
    RunCount(s, p.c, 2);
    EXPECT_EQ(Cell(s, 0, "df"), sw ? "" : "1");
    EXPECT_EQ(Cell(s, 0, "Name1"), "乙");
  }
}

TEST_F(RatingTest, RatingSheetRoundsByesAndTheOpponentScore) {
  Competition c;
  c.g->Bout = 3;
  c.g->doneBout = 2;
  c.g->fide = 2;
  c.g->deuce = 1;
  player* a = c.AddPlayer("甲", "东", 1);
  player* b = c.AddPlayer("乙", "西", 2);
  player* lone = c.AddPlayer("丙", "南", 3);
  for (player* p : {a, b, lone}) p->bSele = 1;
  b->integral = 3.5f;
  b->Fide = 9;
  Game(a, b, 1, 1, 1, 1);  // a draw
  Bye(a, 2, 2);
  auto* alone = new Rival;  // at a table with nobody else
  alone->Bout = 1;
  alone->Seat = 5;
  alone->integral = 1;
  lone->AppendRival(alone);
  CountSheet s("等级分计算表.grf");
  RunCount(s, c, 2);
  ASSERT_EQ(s.Records(), 9u);  // three planned rounds for each
  // A drawn game with fide 2: the opponent's points, not the unplayed value.
  EXPECT_EQ(Cell(s, 0, "Fide"), "3.5");
  // The opponent has no current round record (not paired yet, or withdrawn):
  // its points stand in for the points after that round.
  ASSERT_EQ(b->CurRival, nullptr);
  EXPECT_EQ(Cell(s, 0, "integral"), "3.5");
  // The bye: no opponent fields, no Fide.
  for (const char* f : {"number1", "Name1", "df", "Fide", "score"}) EXPECT_EQ(Cell(s, 1, f), "") << f;
  EXPECT_EQ(Cell(s, 1, "Bout"), "2");
  // Round 3, not paired yet: the entrant fields and the round only.
  EXPECT_EQ(Cell(s, 2, "Name"), "甲");
  EXPECT_EQ(Cell(s, 2, "number1"), "");
  // Alone at a table: V1 = (2 - 1 + 1) x 1 + 1.
  EXPECT_EQ(Cell(s, 6, "Fide"), "3");
  EXPECT_EQ(Cell(s, 6, "Name1"), "");
  // An unplayed round of the entrant itself (its rival marker set) takes V1.
  a->RivalHead->rival = 2;
  // With a current record the opponent's points after that round show.
  auto* current = new Rival;
  current->Bout = 3;
  current->Seat = 7;
  current->score = 1;
  current->integral = 2;
  b->AppendRival(current);
  b->CurRival = current;
  CountSheet again("等级分计算表.grf");
  RunCount(again, c, 2);
  EXPECT_EQ(Cell(again, 0, "Fide"), "2");  // (2 - 1 + 1) x 1 + 0
  EXPECT_EQ(Cell(again, 0, "integral"), "3");
  b->CurRival = nullptr;
  // No planned rounds: nothing.
  c.g->Bout = 0;
  CountSheet none("等级分计算表.grf");
  RunCount(none, c, 2);
  EXPECT_EQ(none.Records(), 0u);
}

TEST_F(RatingTest, RatingSheetTeamMatchLabels) {
  Competition c;
  c.g->Bout = 1;
  c.g->BpType = 5;
  player* t1 = c.AddTeam("一队", 1, 1);
  player* t2 = c.AddTeam("二队", 2, 3);
  player* a = t1->MemberHead->pPlayer;
  player* b = t2->MemberHead->next->next->pPlayer;
  a->bSele = 1;
  Game(a, b, 1, 1, 1, 0);
  CountSheet s("等级分计算表.grf");
  s.e->m_nTeamType = 5;
  RunCount(s, c, 2);
  ASSERT_EQ(s.Records(), 1u);
  EXPECT_EQ(Cell(s, 0, "number"), "A1");
  EXPECT_EQ(Cell(s, 0, "number1"), "B3");
}

// ---------------------------------------------------------------------------
// Statistics and detailed tables

TEST_F(RatingTest, StatisticsColumnsByMethodAndTheExpectedScore) {
  Competition c;
  player* p = c.AddPlayer("甲", "东", 1);
  p->IRating = 2000;
  p->Dp = 0;
  p->DpH = 0.7f;
  p->DpL = 0.3f;
  p->DR = 12.5f;
  for (int method : {1, 2}) {
    Built<CReportEventCountTeb> b("综合统计表.grf");
    b.e->m_pPlayHead = c.dm.PlayerHead;
    b.e->m_nEventType = static_cast<unsigned char>(method);
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(b.Grid().columns.size(), method == 1 ? 6u : 14u);
    if (method == 1) EXPECT_EQ(Join(b.Names()), "number|name|IRating|EffectiveBou|DR|NewRating");
    else EXPECT_EQ(b.Cell(0, "P"), "0.30");
    EXPECT_EQ(b.Cell(0, "NewRating"), "2012.50");
  }
  Built<CReportEventCountTeb> empty("综合统计表.grf");
  ASSERT_TRUE(empty.Run());
  EXPECT_EQ(empty.Grid().columns.size(), 14u);
  EXPECT_EQ(empty.Records(), 0u);
}

TEST_F(RatingTest, DetailedTableRoundGroupsAndCells) {
  structDp row;
  row.DP = 400;
  row.W = 0.6f;
  row.N = -0.4f;
  for (int done : {0, 40}) {
    Competition c;
    player* a = c.AddPlayer("甲", "东", 1);
    player* b = c.AddPlayer("乙", "西", 2);
    player* x = c.AddPlayer("丙", "南", 3);
    player* y = c.AddPlayer("丁", "北", 4);
    a->IRating = 1900, b->IRating = 2000, x->IRating = 0, y->IRating = 1950;
    Game(a, b, 1, 1, 1, 0);
    b->RivalHead->result = 4;  // the opponent's result is unplayed
    Game(x, y, 1, 2, 1, 0);
    Built<CReportEventCountDetailedTeb> t("综合统计表.grf");
    t.e->m_pPlayHead = c.dm.PlayerHead;
    t.e->m_nDoneBout = done;
    t.e->m_nEventType = 1;
    t.e->m_pDpForm = &row;
    ASSERT_TRUE(t.Run());
    const size_t groups = t.Grid().titleGroups.size();
    EXPECT_EQ(groups, done == 0 ? 1u : 30u);
    EXPECT_EQ(t.Grid().titleGroups[0]->text, "第1轮");
    EXPECT_EQ(t.Cell(0, "Amt1"), "2");
    EXPECT_EQ(t.Cell(0, "Qty1"), "100");
    EXPECT_EQ(t.Cell(0, "score1"), "");  // unplayed opponent: no score
    EXPECT_EQ(t.Cell(1, "Amt1"), "1");
    EXPECT_EQ(t.Cell(1, "score1"), "");  // its own result is unplayed
    EXPECT_EQ(t.Cell(2, "Qty1"), "1950");
    EXPECT_EQ(t.Cell(2, "score1"), "0.40");  // the lower side's win: -N
    EXPECT_EQ(t.Cell(3, "Amt1"), "3");  // an opponent rated 0: number only
    EXPECT_EQ(t.Cell(3, "Qty1"), "");
    EXPECT_EQ(t.Cell(0, "Toop"), "东");
  }
}

// The height of each word of a PDF's first page as pdftotext places it.
std::map<std::string, double> WordHeights(const std::string& pdf) {
  std::map<std::string, double> out;
  for (const auto& [word, box] : rptest::PdfWordBoxes(pdf, 1)) out[word] = box.y1 - box.y0;
  return out;
}

// Ten rounds of three columns beside the entrant's own columns: the ratings
// before and after still print about as large as the names, not shrunk into
// a sliver of the page.
TEST_F(RatingTest, DetailedTableOfManyRoundsKeepsItsFiguresLegible) {
  structDp row;
  row.DP = 400;
  row.W = 0.6f;
  row.N = -0.4f;
  Competition c;
  player* a = c.AddPlayer("甲", "东", 1);
  player* b = c.AddPlayer("乙", "西", 2);
  a->IRating = 1901, b->IRating = 1877;
  for (int r = 1; r <= 10; ++r) Game(a, b, r, 1, 1, 0);
  Built<CReportEventCountDetailedTeb> t("综合统计表.grf");
  t.e->m_pPlayHead = c.dm.PlayerHead;
  t.e->m_nDoneBout = 9;
  t.e->m_nEventType = 1;
  t.e->m_pDpForm = &row;
  ASSERT_TRUE(t.Run());
  ASSERT_EQ(t.Grid().titleGroups.size(), 10u);
  const std::string pdf = pf::JoinPath(pf::test::MakeTempDir("detailed"), "detailed.pdf");
  t.e->m_sExportName = pdf;
  ASSERT_TRUE(t.r->ExportDirect(rpt::kExportPdf, pdf));
  const std::map<std::string, double> h = WordHeights(pdf);
  ASSERT_TRUE(h.count("甲") && h.count("1901.0") && h.count("1877.0")) << pf::test::ToolOutput("pdftotext '" + pdf + "' -");
  EXPECT_GT(h.at("1901.0"), 0.75 * h.at("甲"));
  EXPECT_GT(h.at("1877.0"), 0.75 * h.at("甲"));
}

TEST_F(RatingTest, DetailedTableTeamLayoutGivesOnlyTheNumberAgainstAnUnplayedResult) {
  structDp row;
  row.DP = 400;
  row.W = 0.6f;
  row.N = -0.4f;
  Competition c;
  player* t1 = c.AddTeam("一队", 1, 1);
  player* t2 = c.AddTeam("二队", 2, 1);
  Game(t1, t2, 1, 3, 1, 0);  // the team match at table 3
  player* a = t1->MemberHead->pPlayer;
  player* b = t2->MemberHead->pPlayer;
  a->IRating = 1900, b->IRating = 2000;
  Game(a, b, 1, 1, 1, 0);  // board 1
  for (unsigned char result : {1, 4}) {
    b->RivalHead->result = result == 1 ? 2 : result;
    Built<CReportEventCountDetailedTeb> t("综合统计表.grf");
    t.e->m_pPlayHead = c.dm.TroopHead;
    t.e->m_nTeamType = 1;
    t.e->m_nDoneBout = 1;
    t.e->m_nEventType = 1;
    t.e->m_pDpForm = &row;
    ASSERT_TRUE(t.Run());
    ASSERT_EQ(t.Records(), 2u);  // one per member
    EXPECT_EQ(t.Cell(0, "Amt1"), "21");
    EXPECT_EQ(t.Cell(0, "Qty1"), result == 1 ? "100" : "");
    EXPECT_EQ(t.Cell(0, "score1"), result == 1 ? "0.40" : "");
  }
}

// ---------------------------------------------------------------------------
// Pairing data table

TEST_F(RatingTest, PairingDataGamesText) {
  Competition c;
  c.g->doneBout = 3;
  player* me = c.AddPlayer("甲", "东", 5);
  player* o12 = c.AddPlayer("乙", "西", 12);
  player* o7 = c.AddPlayer("丙", "南", 7);
  player* o3 = c.AddPlayer("丁", "北", 3);
  Game(me, o12, 1, 1, 1, 0);
  Game(o7, me, 2, 2, 0, 1);
  Game(o3, me, 3, 1, 0, 1);
  me->FindRival(2)->move = 1;
  me->FindRival(3)->move = 2;
  me->ColorRun = -2;
  me->ColorBalance = 1;
  Bye(o12, 2, 1);
  Bye(o3, 2, 1);  // two byes of one round are not opponents
  Built<CReportlayout> t("编排数据表.grf");
  t.e->m_pPlayHead = c.dm.PlayerHead;
  t.e->m_nDoneBout = 3;
  ASSERT_TRUE(t.Run());
  EXPECT_EQ(t.Cell(0, "对局表"), "*12,7↑,3↓");
  EXPECT_EQ(t.Cell(0, "先后手连续次数"), "-2");
  EXPECT_EQ(t.Cell(1, "对局表"), "5");  // its bye adds no comma
  EXPECT_EQ(t.Cell(3, "对局表"), "*5");
  Built<CReportlayout> before("编排数据表.grf");
  before.e->m_pPlayHead = c.dm.PlayerHead;
  ASSERT_TRUE(before.Run());
  EXPECT_EQ(before.Cell(0, "对局表"), "");

  c.g->doneBout = 0;
  auto d = Open(c, -1, 2);
  EXPECT_EQ(d->m_pReport->ParameterByName("轮次")->AsString(), "1");
  d->reject();
}

// The pairing data table proposes its file name as the other tables do.
TEST_F(RatingTest, PairingDataTableExportsUnderItsProposedName) {
  Competition c("全国赛", "甲组");
  c.g->doneBout = 1;
  player* a = c.AddPlayer("张三", "东", 1);
  player* b = c.AddPlayer("李四", "西", 2);
  Game(a, b, 1, 1, 1, 0);
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  auto d = Open(c, -1, 2);
  ASSERT_NE(Sheet<CReportlayout>(*d), nullptr);
  const std::string name = c.dm.ReportSavePath + "/全国赛甲组(编排数据表)";
  EXPECT_EQ(d->m_pReportEvent->m_sExportName, name);
  ASSERT_TRUE(d->m_pViewer->ExportReport(rpt::kExportPdf));
  ASSERT_EQ(d->m_pReport->LastExportFiles(), std::vector<std::string>{name + ".pdf"});
  const std::string text = PdfText(name + ".pdf");
  EXPECT_NE(text.find("张三"), std::string::npos) << text;
  EXPECT_NE(text.find("*2"), std::string::npos) << text;
  // The subtitle names the round the data is for and what the sheet is.
  EXPECT_NE(text.find("第2轮 编排数据表"), std::string::npos) << text;
  d->reject();

  // The traditional copy reads the same.
  rpt::Report tc;
  ASSERT_TRUE(tc.LoadFromFile(pf::JoinPath(GetProgramDir(), "grf/tc/PairingData.grf")));
  tc.ParameterByName("Group")->SetAsString("甲組");
  tc.ParameterByName("Round")->SetAsInteger(2);
  rpt::Ref<rpt::Section> head = tc.SectionByName("ReportHeader1");
  ASSERT_NE(head, nullptr);
  std::string shown;
  for (const auto& box : head->controls) shown += tc.ExpandText(box->text) + "|";
  EXPECT_NE(shown.find("甲組  第2輪 編排數據表"), std::string::npos) << shown;
}

// ---------------------------------------------------------------------------
// Card-game pairs deal sheet

TEST_F(RatingTest, PokerDealSheetLevelsScoresAndLonePairs) {
  CDateBise db;
  Competition c;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::JoinPath(pf::test::MakeTempDir("pkform"), "pk.kvex"), {}));
  c.dm.pDateBise = &db;
  c.g->BpType = 6;
  c.g->Bout = 1;
  c.g->doneBout = 0;
  c.g->Match.pkScore = 3;
  player* p1 = c.AddTeam("东", 1, 0);
  player* p2 = c.AddTeam("西", 2, 0);
  player* p3 = c.AddTeam("南", 3, 0);
  c.dm.TroopSum = 3;
  auto seat = [&](player* p, int id, int table, short order) {
    auto* r = new Rival;
    r->id = id;
    r->Bout = 1;
    r->Seat = table;
    r->order = order;
    r->warning = 4;
    p->AppendRival(r);
  };
  seat(p1, 101, 1, 0);
  seat(p2, 102, 1, 1);
  seat(p3, 103, 2, 0);  // alone at table 2
  ASSERT_TRUE(c.dm.LoadRivalScore(p1->RivalHead, 4));  // makes the table and its columns
  for (int d = 1; d <= 2; ++d)
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO RivalScore(RivalId,jcSum,score,score1,score2,result) VALUES(101,?,?,?,?,1)",
                              {d, d == 1 ? 0.0 : 12.5, 3.0, 62.5}));
  Built<CReportPkXLScoreForm> t("扑克双人赛(计算表).grf");
  t.e->m_pDataSever = &c.dm;
  ASSERT_TRUE(t.Run());
  // Table 1's four deals, and one line for the pair that sits out.
  ASSERT_EQ(t.Records(), 5u);
  std::vector<std::string> levels, nums;
  for (size_t i = 0; i < 4; ++i) levels.push_back(t.Cell(i, "PK_Pf")), nums.push_back(t.Cell(i, "PK_PfNum"));
  EXPECT_EQ(Join(levels), "A|A2|A3|A4");
  EXPECT_EQ(Join(nums), "14|15|16|17");
  EXPECT_EQ(t.Cell(0, "score"), "");  // a 0 deal score prints empty
  EXPECT_EQ(t.Cell(0, "scoreMp"), "3");
  EXPECT_EQ(t.Cell(1, "score"), "12.5");
  EXPECT_EQ(t.Cell(2, "scoreMp"), "");  // fewer stored deals
  EXPECT_EQ(t.Cell(0, "name_h"), "西");
  EXPECT_EQ(t.Cell(4, "name"), "南");
  EXPECT_EQ(t.Cell(4, "name_h"), "轮空");  // a lone pair sits out: no levels, no deals
  EXPECT_EQ(t.Cell(4, "PK_Pf"), "");
  EXPECT_EQ(t.Cell(4, "scoreMp"), "");
  EXPECT_TRUE(p1->RivalHead->Games.empty());

  // "轮次" on the last planned round stays empty once its results are all
  // in; until then it says they are not. The lone pair sits out: it takes
  // no result and is waited for by nobody.
  auto d = Open(c, -1, 0);
  EXPECT_EQ(d->m_pReport->ParameterByName("轮次")->AsString(), "第1轮(成绩未录完)");
  // The sheet proposes a file of its own, not the results sheet's.
  ASSERT_NE(Sheet<CReportPkXLScoreForm>(*d), nullptr);
  const std::string name = Sheet<CReportPkXLScoreForm>(*d)->m_sExportName;
  EXPECT_NE(name.find("(计算表)"), std::string::npos) << name;
  EXPECT_EQ(name.find("(成绩表)"), std::string::npos) << name;
  d->reject();
  p1->RivalHead->result = RESULT_WIN;
  d = Open(c, -1, 0);
  EXPECT_EQ(d->m_pReport->ParameterByName("轮次")->AsString(), "第1轮(成绩未录完)");  // table 1 half in
  d->reject();
  p2->RivalHead->result = RESULT_LOSS;
  ASSERT_EQ(p3->RivalHead->result, RESULT_NONE);
  d = Open(c, -1, 0);
  EXPECT_EQ(d->m_pReport->ParameterByName("轮次")->AsString(), "");
  d->reject();
  // Of three rounds, the first is complete with its sit-out pair open.
  c.g->Bout = 3;
  d = Open(c, -1, 0);
  EXPECT_EQ(d->m_pReport->ParameterByName("轮次")->AsString(), "第1轮");
  d->reject();
  c.g->Bout = 1;
  for (player* p : {p1, p2, p3}) p->RivalHead->result = RESULT_NONE;
  // Round 1 of three, with deals still to enter at both tables.
  c.g->Bout = 3;
  auto d2 = Open(c, -1, 0);
  EXPECT_EQ(d2->m_pReport->ParameterByName("轮次")->AsString(), "第1轮(成绩未录完)");
  d2->reject();
  c.dm.pDateBise = nullptr;
}

TEST_F(RatingTest, DialogExportsTheRatingSheetPdf) {
  Competition c("全国赛", "甲组");
  c.g->Bout = 1;
  Pair p(1800, 1900);
  (void)p;
  player* a = c.AddPlayer("张三", "东", 1);
  player* b = c.AddPlayer("李四", "西", 2);
  a->IRating = 1800;
  b->IRating = 1900;
  Game(a, b, 1, 1, 1, 0);
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  auto d = Open(c, a->id, 0);
  ASSERT_TRUE(d->m_pViewer->ExportReport(rpt::kExportPdf));
  const std::string pdf = c.dm.ReportSavePath + "/全国赛甲组(等级分计算表).pdf";
  ASSERT_EQ(d->m_pReport->LastExportFiles(), std::vector<std::string>{pdf});
  const std::string text = PdfText(pdf);
  for (const char* s : {"张三", "李四", "1900"}) EXPECT_NE(text.find(s), std::string::npos) << s << text;
  d->reject();
}

}  // namespace
