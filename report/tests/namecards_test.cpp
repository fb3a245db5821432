// Name, staff and points cards: which cards each feed posts and with what,
// the committee cards' order, the cards per sheet, and the dialog driven
// offscreen with its PDF.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <map>
#include <sstream>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "report/NameCards.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;
namespace fs = std::filesystem;

namespace {

const char* const kSite = "https://m.site.test/";

struct NameCardsTest : ::testing::Test {
  void SetUp() override {
    App();
    fs::remove(CMainDataSever::SettingsFile());
    WritePrivateProfileString("Report", "MobileSite", kSite, CMainDataSever::SettingsFile());
  }
};

std::vector<std::string> Values(const rpt::Report& r, const std::string& field) {
  std::vector<std::string> v;
  rpt::Ref<rpt::Field> f = r.FieldByName(field);
  const rpt::Recordset& rs = *r.GetDetailGrid()->GetRecordset();
  for (size_t i = 0; i < rs.RecordCount(); ++i)
    v.push_back(f && f->Index() < rs.RecordAt(i).size() ? f->Display(rs.RecordAt(i)[f->Index()]) : "");
  return v;
}

CReportNameCarDlg* Open(Competition& c, int id, bool points) {
  auto* dlg = new CReportNameCarDlg(id, points);
  dlg->m_pDataSever = &c.dm;
  dlg->OnInitDialog();
  return dlg;
}

TEST_F(NameCardsTest, AllPlayersOrOnePlayerWithTheirLinks) {
  Competition c;
  c.g->Match.event_group_id = 44;
  c.dm.pSysParameter->event_id = 9;
  c.AddPlayers(3);
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->MYGUID = "g" + std::to_string(p->number);
  c.dm.PlayerHead->photo.Assign("\x89PNG", 4);
  {
    std::unique_ptr<CReportNameCarDlg> dlg(Open(c, -1, false));
    EXPECT_TRUE(dlg->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(dlg->findChild<QPushButton*>("button1064")->isVisibleTo(dlg.get()));
    EXPECT_EQ(dlg->m_sTemplatePath, GetDocumentsDir() + "/grf/名单卡.grf");
    EXPECT_EQ(Join(Values(*dlg->m_pReport, "Number")), "1|2|3");
    EXPECT_EQ(Values(*dlg->m_pReport, "Http").at(1),
              std::string(kSite) + "memberData/person?id=44&eventid=9&guid=g2");
    EXPECT_EQ(dlg->m_pReport->ParameterByName("http")->AsString(),
              std::string(kSite) + "eventFeatures/eventDetail-9.html");
    const rpt::Recordset& rs = *dlg->m_pReport->GetDetailGrid()->GetRecordset();
    const size_t photo = dlg->m_pReport->FieldByName("photo")->Index();
    EXPECT_EQ(rs.RecordAt(0)[photo].kind, rpt::Value::Bytes);
    // Without photos.
    dlg->findChild<QCheckBox*>("check1066")->click();
    EXPECT_EQ(dlg->m_bPhoto, 0);
    EXPECT_NE(dlg->m_pReport->GetDetailGrid()->GetRecordset()->RecordAt(0)[photo].kind, rpt::Value::Bytes);
    dlg->reject();
  }
  EXPECT_EQ(GetPrivateProfileString("ReportNameCarDlg", "bPhoto", "", CMainDataSever::SettingsFile()), "0");
  std::unique_ptr<CReportNameCarDlg> one(Open(c, 2, false));
  EXPECT_FALSE(one->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(one->findChild<QPushButton*>("button1064")->isVisibleTo(one.get()));
  EXPECT_EQ(Join(Values(*one->m_pReport, "Name")), "选手2");
  EXPECT_EQ(c.dm.PlayerHead->bSele, 0);
}

TEST_F(NameCardsTest, TeamGroupsCardsByTheirKind) {
  const struct {
    short toop, bp;
    std::string numbers, names;
  } cases[] = {
      {2, 0, "1|2", "一队队员1\n一队队员2|二队队员1"},  // one card per team, members one per line
      {1, 0, "1|1|2", "一队队员1|一队队员2|二队队员1"},
      {1, 5, "A1|A2|B1", "一队队员1|一队队员2|二队队员1"},
  };
  for (const auto& k : cases) {
    Competition c;
    c.g->ToopType = k.toop;
    c.g->BpType = k.bp;
    c.AddTeam("一队", 1, 2);
    c.AddTeam("二队", 2, 1);
    std::unique_ptr<CReportNameCarDlg> dlg(Open(c, -1, false));
    EXPECT_EQ(Join(Values(*dlg->m_pReport, "Number")), k.numbers) << k.toop << "/" << k.bp;
    EXPECT_EQ(Join(Values(*dlg->m_pReport, "Name")), k.names) << k.toop << "/" << k.bp;
    EXPECT_EQ(dlg->m_pReport->FieldByName("Number")->DataType(), k.bp == 5 ? rpt::kText : rpt::kInteger);
    for (const std::string& link : Values(*dlg->m_pReport, "Http")) EXPECT_EQ(link, "");  // no links on team cards
    if (k.toop == 2) { EXPECT_EQ(Join(Values(*dlg->m_pReport, "troop")), "一队|二队"); }
    dlg->reject();
  }
}

TEST_F(NameCardsTest, MarkedGroupsAreReadFromTheFileByUnitGroupAndNumber) {
  CDateBise db;
  Competition c;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::JoinPath(pf::test::MakeTempDir("namecards"), "c.kvex"), {}));
  c.dm.pDateBise = &db;
  // The groups' rows of [Group] carry ids 1..; groups 3 and 5 are marked.
  for (int id = 2; id <= 5; ++id) {
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO [Group](id,name,MYGUID) VALUES(?,?,'x')", {id, "组" + std::to_string(id)}));
    auto* g = new fGroup;
    g->id = id;
    g->bTroop = id == 3 || id == 5;
    LinkTail(c.dm.GroupHead, c.dm.GroupTail, g);
  }
  const struct {
    int group, number;
    const char *name, *troop;
    int iType, del;
  } rows[] = {{5, 1, "甲", "北队", 0, 0}, {3, 2, "乙", "北队", 0, 0}, {3, 1, "丙", "北队", 0, 0},
              {3, 3, "丁", "东队", 0, 0}, {4, 1, "戊", "东队", 0, 0}, {5, 2, "己", "东队", 1, 0},
              {5, 3, "庚", "东队", 0, 1}};
  for (const auto& r : rows)
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement([Group],number,name,troop,iType,isDel,MYGUID) VALUES(?,?,?,?,?,?,?)",
                              {r.group, r.number, r.name, r.troop, r.iType, r.del, std::string("u") + r.name}));
  CReportEventNameCar e;
  e.m_pGroupList = c.dm.GroupHead;
  const std::string sql = e.MultiGroupQuery();
  EXPECT_NE(sql.find("(achievement.[Group]=3) OR (achievement.[Group]=5)"), std::string::npos) << sql;
  Built<CReportEventNameCar> b("多组名单卡.grf");
  b.e->m_pGroupList = c.dm.GroupHead;
  b.e->m_pDataSever = &c.dm;
  b.e->m_pPlayerHead = c.dm.PlayerHead;
  ASSERT_TRUE(b.Run());
  std::vector<std::string> cards;
  for (size_t i = 0; i < b.Records(); ++i) cards.push_back(b.Cell(i, "Name") + b.Cell(i, "GroupName"));
  EXPECT_EQ(Join(cards), "丙组3|乙组3|甲组5|丁组3");  // 北 before 东 in GBK order
  EXPECT_EQ(b.Cell(0, "Rating"), "");
  c.dm.pDateBise = nullptr;
  // No group marked: no statement, no cards.
  for (fGroup* g = c.dm.GroupHead; g; g = g->next) g->bTroop = 0;
  EXPECT_EQ(e.MultiGroupQuery(), "");
}

TEST_F(NameCardsTest, CommitteeCardsFollowTheRoleFileOrder) {
  Event_commission a, b, x, d;
  a.iType = 22, a.name = "A";
  b.iType = 14, b.name = "B";
  x.iType = 22, x.name = "C";
  d.iType = 99, d.name = "D";  // a role the file does not list
  a.next = &b, b.next = &x, x.next = &d;
  const struct {
    std::string roles, cards;
  } cases[] = {
      {"组委会主任,22;裁判长,14;", "A组委会主任|C组委会主任|B裁判长"},
      {"裁判长,14;;组委会主任,22", "B裁判长|A组委会主任|C组委会主任"},
      {"裁判长,14;裁判长,14", "B裁判长|B裁判长"},  // a role listed twice
      {"", ""},
      {"14", "B"},  // no comma: no title, the whole entry as the code
  };
  for (const auto& k : cases) {
    commissionNode* head = BuildCommitteeList(k.roles, &a);
    std::vector<std::string> cards;
    for (commissionNode* n = head; n; n = n->next) cards.push_back(n->name + n->title);
    EXPECT_EQ(Join(cards), k.cards) << k.roles;
    FreeCommitteeList(head);
  }
}

TEST_F(NameCardsTest, StaffCardsOfTheSelectedCommitteeMembers) {
  Competition c("全国赛");
  auto* chief = new Event_commission;
  chief->iType = 14;
  chief->name = "王裁判";
  c.dm.pSysParameter->CommissionHead = c.dm.pSysParameter->CommissionTail = chief;
  std::unique_ptr<CReportNameCarDlg> dlg(Open(c, -1, false));
  dlg->findChild<QRadioButton*>("radio1218")->click();
  EXPECT_EQ(dlg->m_nCardSource, 1);
  EXPECT_FALSE(dlg->findChild<QCheckBox*>("check1066")->isEnabled());
  EXPECT_EQ(dlg->m_sTemplatePath, GetDocumentsDir() + "/grf/工作证.grf");
  // The shipped role file names the chief referee (code 14).
  EXPECT_EQ(Join(Values(*dlg->m_pReport, "Name")), "王裁判");
  EXPECT_EQ(Join(Values(*dlg->m_pReport, "Job")), "裁判长");
  EXPECT_EQ(dlg->m_pReportEvent->m_sExportName, c.dm.ReportSavePath + "/全国赛(工作证)");
  dlg->m_pCommittee->bSele = 0;
  dlg->OnRefresh();
  EXPECT_EQ(dlg->m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 0u);
  dlg->reject();
  c.dm.pSysParameter->CommissionHead = c.dm.pSysParameter->CommissionTail = nullptr;
  delete chief;
}

TEST_F(NameCardsTest, PointsCardsOneLinePerPlannedRound) {
  Competition c;
  c.g->Bout = 7;
  c.AddPlayers(3);
  player* p1 = Num(c, 1);
  player* p2 = Num(c, 2);
  player* p3 = Num(c, 3);
  Game(p1, p2, 1, 1, 1, 0);
  Bye(p3, 1, 1);
  Game(p3, p1, 2, 1, 0.5f, 0.5f);
  p1->integral = 1.5f;
  p2->integral = 0;
  p3->integral = 1.5f;
  for (unsigned char xh : {0, 3}) {
    c.g->bXhIco = xh;
    std::unique_ptr<CReportNameCarDlg> dlg(Open(c, -1, true));
    EXPECT_EQ(dlg->windowTitle().toStdString(), "积分卡");
    EXPECT_FALSE(dlg->findChild<QRadioButton*>("radio1217")->isVisibleTo(dlg.get()));
    const rpt::Report& r = *dlg->m_pReport;
    ASSERT_EQ(r.GetDetailGrid()->GetRecordset()->RecordCount(), 21u);
    const std::vector<std::string> bouts = Values(r, "Bout");
    EXPECT_EQ(Join({bouts.begin(), bouts.begin() + 7}), "1|2|3|4|5|6|7");
    // Player 1: beat 2 at table 1, then drew 3 as second mover.
    EXPECT_EQ(Values(r, "bNumber")[0], "2");
    EXPECT_EQ(Values(r, "xh")[0], xh < 3 ? "先" : "");
    EXPECT_EQ(Values(r, "xh")[1], xh < 3 ? "后" : "");
    EXPECT_EQ(Values(r, "integral")[1], "1.5");
    EXPECT_EQ(Values(r, "bintegral")[1], "1.5");
    // Player 3's bye in round 1 scored a point: the card says it was a bye
    // and carries the point into the running total, marked "+" as the
    // results table marks it, so the total does not jump a round later.
    const size_t bye = 14;
    EXPECT_EQ(Values(r, "number")[bye], "3");
    EXPECT_EQ(Values(r, "Name")[bye], "选手3");
    EXPECT_EQ(Values(r, "Bout")[bye], "1");
    EXPECT_EQ(Values(r, "bNumber")[bye], "轮空");
    EXPECT_EQ(Values(r, "score")[bye], "1");
    EXPECT_EQ(Values(r, "integral")[bye], "+1");
    for (const char* f : {"xh", "bintegral"}) EXPECT_EQ(Values(r, f)[bye], "") << f;
    EXPECT_EQ(Values(r, "integral")[bye + 1], "1.5");
    // A round not played yet stays blank.
    for (const char* f : {"bNumber", "score", "integral"}) EXPECT_EQ(Values(r, f)[bye + 2], "") << f;
    dlg->reject();
  }
}

// The points cards as printed: the bye round's line says 轮空 with its points
// and its running total "+"-marked, and the running totals read on from it
// round by round, whether the bye comes first (a knockout's sit-out) or in
// the middle of the rounds.
TEST_F(NameCardsTest, PrintedCardsShowTheByeAndTheTotalRunsOn) {
  Competition c("春季象棋赛", "男子组");
  c.g->Bout = 4;
  c.AddPlayer("甲", "北队", 1);
  c.AddPlayer("乙", "南队", 2);
  c.AddPlayer("丙", "东队", 3);
  c.AddPlayer("丁", "西队", 4);
  c.AddPlayer("戊", "中队", 5);
  auto P = [&](int n) { return Num(c, n); };
  // Wins are worth 2. 甲 sits round 1 out, 戊 round 3.
  Bye(P(1), 1, 2), Game(P(2), P(3), 1, 1, 2, 0), Game(P(4), P(5), 1, 2, 0, 2);
  Game(P(1), P(2), 2, 1, 2, 0), Game(P(5), P(3), 2, 2, 2, 0), Bye(P(4), 2, 2);
  Game(P(1), P(4), 3, 1, 2, 0), Game(P(2), P(3), 3, 2, 1, 1), Bye(P(5), 3, 2);
  Game(P(5), P(1), 4, 1, 2, 0), Game(P(3), P(4), 4, 2, 2, 0), Bye(P(2), 4, 2);
  for (player* p = c.dm.PlayerHead; p; p = p->next) {
    float before = 0;
    for (Rival* r = p->RivalHead; r; r = r->next) r->integral = before, before += r->score;
    p->integral = before;
  }
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  std::unique_ptr<CReportNameCarDlg> dlg(Open(c, -1, true));
  ASSERT_TRUE(dlg->m_pViewer->ExportReport(rpt::kExportPdf));
  const std::string pdf = c.dm.ReportSavePath + "/春季象棋赛男子组(积分卡).pdf";
  ASSERT_EQ(dlg->m_pReport->LastExportFiles(), std::vector<std::string>{pdf});
  // Each card's round lines as printed, by the card's entrant.
  std::map<std::string, std::vector<std::vector<std::string>>> cards;
  std::string card;
  std::istringstream lines(PdfText(pdf));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() == 3 && words[2].size() > 3 && words[2].substr(words[2].size() - 3) == "队") card = words[1];
    else if (!card.empty() && words.size() >= 3 && std::isdigit(static_cast<unsigned char>(words[0][0])))
      cards[card].push_back(words);
  }
  ASSERT_EQ(cards.size(), 5u) << PdfText(pdf);
  for (const auto& [name, rows] : cards) {
    SCOPED_TRACE(name);
    ASSERT_EQ(rows.size(), 4u);
    double total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::vector<std::string>& w = rows[i];
      EXPECT_EQ(w[0], std::to_string(i + 1));
      const bool bye = w[1] == "轮空";
      // A bye's line: the round, 轮空, its points and the "+"-marked total.
      if (bye) {
        EXPECT_EQ(w.size(), 4u) << Join(w);
      }
      ASSERT_GE(w.size(), 4u);
      const std::string& last = w.back();
      EXPECT_EQ(last[0] == '+', bye) << Join(w);
      total += std::stod(w[w.size() - 2]);
      EXPECT_EQ(std::stod(bye ? last.substr(1) : last), total) << "round " << i + 1 << ": " << Join(w);
    }
  }
  EXPECT_EQ(Join(cards["甲"][0]), "1|轮空|2|+2");
  EXPECT_EQ(Join(cards["戊"][2]), "3|轮空|2|+6");
  EXPECT_EQ(Join(cards["戊"][3]), "4|1|6|先|2|8");
  dlg->reject();
}

// Mid-round: round 3 is paired and not played (or its table cleared). The
// points cards show its opponent but no score and no running total, as the
// results table of the same moment leaves its cell blank; the rounds played
// carry the totals worked by hand.
TEST_F(NameCardsTest, PointsCardsLeaveARoundWithoutAResultBlank) {
  Competition c;
  c.g->Bout = 3;
  for (int i = 1; i <= 4; ++i) c.AddPlayer("选手" + std::to_string(i), "队" + std::to_string(i), i)->bSele = 1;
  auto P = [&](int n) { return Num(c, n); };
  Game(P(1), P(2), 1, 1, 2, 0), Game(P(3), P(4), 1, 2, 1, 1);
  Game(P(1), P(3), 2, 1, 2, 0), Game(P(2), P(4), 2, 2, 0, 2);
  // Round 3 paired, no result: 1 against 4, 2 against 3.
  Game(P(1), P(4), 3, 1, 0, 0), Game(P(2), P(3), 3, 2, 0, 0);
  for (player* p = c.dm.PlayerHead; p; p = p->next) {
    p->FindRival(3)->result = RESULT_NONE;
    p->integral = p->FindRival(1)->score + p->FindRival(2)->score;
  }
  Built<CReportEventJfCar> cards("积分卡.grf");
  cards.e->m_pPlayerHead = c.dm.PlayerHead;
  cards.e->m_Bout = 3;
  ASSERT_TRUE(cards.Run());
  ASSERT_EQ(cards.Records(), 12u);
  // Per entrant and round: opponent, score, running total.
  const char* const hand[4][3] = {{"2 2 2", "3 2 4", "4  "},
                                  {"1 0 0", "4 0 0", "3  "},
                                  {"4 1 1", "1 0 1", "2  "},
                                  {"3 1 1", "2 2 3", "1  "}};
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ(cards.Cell(i, "bNumber") + " " + cards.Cell(i, "score") + " " + cards.Cell(i, "integral"),
              hand[i / 3][i % 3])
        << "entrant " << i / 3 + 1 << " round " << i % 3 + 1;
  // The results table at the same moment: the same totals, round 3 blank.
  Built<CReportEvent1> sheet("空成绩表.grf");
  sheet.List(c);
  sheet.e->m_Bout = 3;
  sheet.e->m_doneBout = 2;
  ASSERT_TRUE(sheet.Run());
  for (size_t rec = 0; rec < sheet.Records(); ++rec) {
    const int number = std::stoi(sheet.Cell(rec, "number"));
    SCOPED_TRACE(number);
    EXPECT_EQ(sheet.Cell(rec, "integral3"), "");
    EXPECT_EQ(sheet.Cell(rec, "integral2"), cards.Cell(static_cast<size_t>(number - 1) * 3 + 1, "integral"));
  }
}

TEST_F(NameCardsTest, CardsPerSheet) {
  const struct {
    int rounds;
    double row, title, header, footer, top, bottom, paper;
    int cards;
  } cases[] = {
      {7, 10, 8, 20, 12, 15, 15, 297, 2},  // card 110, with margins 140
      {11, 0.7, 0.7, 1.2, 0.8, 1.5, 1.5, 29.7, 2},
      {40, 1, 1, 1, 1, 1, 1, 29.7, 0},  // no card fits: one per sheet
      {0, 0, 0, 0, 0, 0, 0, 29.7, -1},  // nothing to divide by: the template's setting stays
  };
  for (const auto& k : cases)
    EXPECT_EQ(PointsCardsPerSheet(k.rounds, k.row, k.title, k.header, k.footer, k.top, k.bottom, k.paper), k.cards)
        << k.rounds << "/" << k.paper;
}

TEST_F(NameCardsTest, DialogsExportThePdfOfTheirCards) {
  Competition c("全国象棋赛", "男子组");
  c.g->Bout = 3;
  c.AddPlayer("张三", "北京队", 1);
  c.AddPlayer("李四", "上海队", 2);
  Game(Num(c, 1), Num(c, 2), 1, 1, 1, 0);
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  for (bool points : {false, true}) {
    std::unique_ptr<CReportNameCarDlg> dlg(Open(c, -1, points));
    ASSERT_TRUE(dlg->m_pViewer->ExportReport(rpt::kExportPdf));
    const std::string pdf = c.dm.ReportSavePath + (points ? "/全国象棋赛男子组(积分卡).pdf" : "/全国象棋赛男子组(名单卡).pdf");
    ASSERT_EQ(dlg->m_pReport->LastExportFiles(), std::vector<std::string>{pdf});
    const std::string text = PdfText(pdf);
    for (const char* s : {"全国象棋赛", "张三", "李四", "北京队"}) EXPECT_NE(text.find(s), std::string::npos) << s << text;
    if (points) {
      EXPECT_EQ(dlg->m_pReport->GetDetailGrid()->recordsPerPage % 3, 0);
      EXPECT_NE(text.find("先"), std::string::npos) << text;
    }
    dlg->reject();
  }
}

}  // namespace
