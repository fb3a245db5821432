// Honour certificates: who gets one and in what order, the place texts and
// grade titles, the unit filter, team and member certificates, and the dialog
// driven offscreen with its PDF.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>

#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "report/Certificates.h"
#include "converted_text.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;
namespace fs = std::filesystem;

namespace {

// The dialog stores its sort and first-N choices on closing. Each test therefore starts without a
// settings file, or one test's choices would filter and reorder the certificates of the next.
struct CertificatesTest : ::testing::Test {
  void SetUp() override {
    App();
    fs::remove(CMainDataSever::SettingsFile());
  }
};

using Certs = Built<CReportEventlyzs>;

// Joins one field of all records with "|", so a single comparison checks the content, the number
// and the order of the certificates.
std::string Rows(const Certs& b, const char* field = "姓名") {
  std::vector<std::string> v;
  for (size_t i = 0; i < b.Records(); ++i) v.push_back(b.Cell(i, field));
  return Join(v);
}

// 12 players placed 12 down to 1 in list order.
void Placed(Competition& c, int n = 12, int first = 1) {
  c.AddPlayers(n);
  // With n = 12 and first = 5 the places run from 16 down to 5, so the last player in the list is
  // the best. Certificates that merely followed the list order would fail the tests.
  int place = first + n - 1;
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = place--;
}

// Gives the event object the player list, its length and the first place of the group. It has to
// be called before Run; the filter, grade and limit options are left for the caller to set.
void Feed(Certs& b, Competition& c, int rankStart = 1) {
  b.e->m_pPlayerHead = c.dm.PlayerHead;
  int n = 0;
  // The length is counted from the list itself, so it matches however the players were added.
  for (player* p = c.dm.PlayerHead; p; p = p->next) ++n;
  b.e->m_PlayerSum = n;
  b.e->m_RankStart = rankStart;
}

TEST_F(CertificatesTest, PlacesInOrderAndTheFirstN) {
  const struct {
    int rankStart, ranking, count;
    std::string first, last;
  } cases[] = {
      {1, 0, 12, "第一名", "第十二名"},
      {1, 3, 3, "第一名", "第三名"},
      {5, 0, 12, "第五名", "第十六名"},  // places from RankStart: none is lost at the end
      {5, 3, 3, "第五名", "第七名"},
  };
  for (const auto& k : cases) {
    Competition c;
    Placed(c, 12, k.rankStart);
    Certs b("荣誉证书.grf");
    Feed(b, c, k.rankStart);
    // The limit counts from RankStart and is not an absolute place: with a start of 5 and a limit
    // of 3, places 5, 6 and 7 get a certificate. Zero means no limit.
    b.e->m_iRanking = k.ranking;
    ASSERT_TRUE(b.Run());
    ASSERT_EQ(b.Records(), static_cast<size_t>(k.count)) << k.rankStart << "/" << k.ranking;
    EXPECT_EQ(b.Cell(0, "名次"), k.first);
    EXPECT_EQ(b.Cell(b.Records() - 1, "名次"), k.last);
    // Placed gives the best place to the player added last, so number 12 must come first whatever
    // the start.
    EXPECT_EQ(b.Cell(0, "姓名"), "选手" + std::to_string(12));
  }
}

TEST_F(CertificatesTest, UnplacedEntrantsComeFirstInListOrderAndUnrankedNever) {
  Competition c;
  c.AddPlayers(4);
  Num(c, 1)->compositor = 2;
  Num(c, 2)->compositor = 0;
  // 32767 marks an entrant who is left out of the ranking, unlike 0, which only means that no
  // place has been set.
  Num(c, 3)->compositor = 32767;
  Num(c, 4)->compositor = 0;
  Certs b("荣誉证书.grf");
  Feed(b, c);
  // The limit applies to the place and not to the number of certificates. Player 1 at place 2 is
  // cut off, while players 2 and 4 with place 0 both pass, so a limit of 1 still gives two
  // records.
  b.e->m_iRanking = 1;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(Rows(b), "选手2|选手4");
  EXPECT_EQ(b.Cell(0, "名次"), "");
}

TEST_F(CertificatesTest, UnitFilterAndSexCategory) {
  Competition c;
  player* a = c.AddPlayer("甲", "北队", 1);
  player* b1 = c.AddPlayer("乙", "个人", 2);
  player* d = c.AddPlayer("丙", "北队", 3);
  a->compositor = 2, b1->compositor = 1, d->compositor = 3;
  a->sex = 1, b1->sex = 0, d->sex = 1;
  // An empty filter takes everyone, a unit name takes that unit, and "--" takes the players
  // entered under "个人". The filter keeps the order by place: 甲 at 2 comes before 丙 at 3.
  const struct {
    std::string filter, names, categories;
  } cases[] = {{"", "乙|甲|丙", "女子|男子|男子"}, {"北队", "甲|丙", "男子|男子"}, {"--", "乙", "女子"}};
  for (const auto& k : cases) {
    Certs b("荣誉证书.grf");
    Feed(b, c);
    b.e->m_sTeamFilter = k.filter;
    // Fills the category field, where sex 1 gives "男子" and 0 gives "女子".
    b.e->m_bSeparate = 1;
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(Rows(b), k.names) << k.filter;
    EXPECT_EQ(Rows(b, "分别计名"), k.categories) << k.filter;
  }
}

TEST_F(CertificatesTest, GradeTitlesByWinRateLookUpTheSexBands) {
  Competition c;
  player* p = c.AddPlayer("甲", "队", 1);
  p->compositor = 1;
  // A draw counts half: (3 + 0.5) / 5 is 70 percent.
  p->Bou = 5, p->vicCSum = 3, p->DeuCSum = 1;  // 70
  player* none = c.AddPlayer("乙", "队", 2);  // no games: no certificate
  none->compositor = 2;
  stuctGrade g1, g2, g3;
  // In this mode the compositor of a grade row is the lowest win rate for its title. At 70 the
  // player misses the 80 row and meets the 70 row exactly, so the bound is inclusive and the first
  // row reached from the top decides the title.
  g1.title = "一级", g1.compositor = 80, g1.ifbjb = "男";
  g2.title = "二级", g2.compositor = 70, g2.ifbjb = "男";
  g3.title = "三级", g3.compositor = 60, g3.ifbjb = "男";
  // The rows are linked from the highest rate down. They are locals, so they must stay in scope
  // for as long as the event object points at them.
  g1.next = &g2, g2.next = &g3;
  Certs b("荣誉证书.grf");
  Feed(b, c);
  b.e->m_bGrade = 1;
  b.e->m_GradeType = 2;
  b.e->m_pGradeHead = &g1;
  b.e->m_bSeparate = 1;
  b.e->m_iRanking = 0;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(Rows(b), "甲");
  EXPECT_EQ(b.Cell(0, "名次"), "二级");
  EXPECT_EQ(b.Cell(0, "分别计名"), "男子");
  // No grade rows: no certificates.
  b.e->Disconnect(b.r.get());
  // The same report is run a second time, so a count of zero also shows that the certificate from
  // the first run was cleared.
  b.e->m_pGradeHead = nullptr;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(b.Records(), 0u);
}

TEST_F(CertificatesTest, TeamOrMemberCertificatesWithTheTeamsPlace) {
  Competition c;
  c.g->ToopType = 1;
  player* t1 = c.AddTeam("东队", 1, 2);
  player* t2 = c.AddTeam("西队", 2, 1);
  t1->compositor = 2, t2->compositor = 1;
  // The same two teams are run both ways, each with the template made for that kind of
  // certificate. Members take the place of their team and follow the team order, so both members
  // of 东队 are second.
  for (int members : {0, 1}) {
    Certs b(members ? "荣誉证书(定台个人).grf" : "荣誉证书(定台).grf");
    b.e->m_pPlayerHead = c.dm.TroopHead;
    // Counts the teams in the list, even when the members' certificates outnumber them.
    b.e->m_PlayerSum = 2;
    b.e->m_bMemberCards = members;
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(Rows(b), members ? "西队队员1|东队队员1|东队队员2" : "西队|东队");
    EXPECT_EQ(Rows(b, "名次"), members ? "第一名|第二名|第二名" : "第一名|第二名");
  }
}

TEST_F(CertificatesTest, DialogFiltersByUnitSortsAndExportsThePdf) {
  Competition c("全国象棋赛", "男子组");
  c.g->time = "2026年12月";
  c.AddPlayer("张三", "北队", 1)->compositor = 2;
  // The second player in the list is placed first, so the order in the PDF shows whether the
  // places were used.
  c.AddPlayer("李四", "个人", 2)->compositor = 1;
  auto* unit = new player;
  unit->name = "北队";
  LinkTail(c.dm.TroopHead, c.dm.TroopTail, unit);
  c.dm.PlayerSum = 2;
  auto* organiser = new Event_partner;
  organiser->iType = 10;  // the organiser
  organiser->name = "市棋协";
  LinkTail(c.dm.pSysParameter->PartnerHead, c.dm.pSysParameter->PartnerTail, organiser);
  fs::create_directories(c.dm.ReportSavePath);
  PrintRecorder print;
  {
    CReportLyzsDlg dlg;
    dlg.m_pDataSever = &c.dm;
    ASSERT_TRUE(dlg.OnInitDialog());
    // isVisibleTo asks whether the button would appear together with the dialog, so the answer
    // does not depend on the dialog being on screen.
    EXPECT_FALSE(dlg.findChild<QRadioButton*>("radio1083")->isVisibleTo(&dlg));
    // The grade page without a competition file has nothing to apply; the
    // certificates are not rebuilt by it.
    auto shown = dlg.m_pReportEvent;
    dlg.findChild<QPushButton*>("button1032")->click();
    EXPECT_EQ(dlg.m_pReportEvent, shown);
    auto* units = dlg.findChild<QComboBox*>("combo1022");
    ASSERT_EQ(units->count(), 3);
    EXPECT_EQ(units->itemText(0).toStdString(), "全选");
    EXPECT_EQ(units->itemText(1).toStdString(), "个人");
    EXPECT_EQ(units->itemText(2).toStdString(), "北队");
    EXPECT_EQ(dlg.m_pReport->ParameterByName("时间")->AsString(), "2026年12月");
    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));
    const std::string pdf = c.dm.ReportSavePath + "/全国象棋赛男子组(证书).pdf";
    ASSERT_EQ(dlg.m_pReport->LastExportFiles(), std::vector<std::string>{pdf});
    const std::string text = PdfText(pdf);
    // First place must be printed before second, the reverse of the order in which the players
    // were added.
    EXPECT_LT(text.find("李四"), text.find("张三")) << text;
    EXPECT_NE(text.find("第一名"), std::string::npos) << text;
    EXPECT_NE(text.find("全国象棋赛"), std::string::npos);
    // Every certificate carries the event, its group, the organiser and the
    // date.
    ASSERT_EQ(PdfPages(pdf), 2);
    for (int page = 1; page <= 2; ++page) {
      const std::string sheet = PdfPageText(pdf, page);
      for (const char* s : {"全国象棋赛", "男子组", "市棋协", "2026年12月"})
        EXPECT_NE(sheet.find(s), std::string::npos) << "page " << page << ": " << s << "\n" << sheet;
    }
    // The document keeps them too, a certificate to a page, as a word
    // processor lays it out.
    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportOdt));
    const std::string odt = c.dm.ReportSavePath + "/全国象棋赛男子组(证书).odt";
    ASSERT_EQ(dlg.m_pReport->LastExportFiles(), std::vector<std::string>{odt});
    // Laying out the document needs LibreOffice. On a machine without it, the check ends with the
    // name of the exported file.
    if (pf::test::HaveSoffice()) {
      const std::string laid = pf::test::ConvertedPdf(odt);
      ASSERT_FALSE(laid.empty()) << "LibreOffice did not read " << odt;
      ASSERT_EQ(PdfPages(laid), 2);
      // In order of place, so that page 1 must carry the winner's name and page 2 the runner-up's.
      const char* const names[] = {"李四", "张三"};
      for (int page = 1; page <= 2; ++page) {
        // pdftotext sets blanks between characters and digits.
        std::string sheet = PdfPageText(laid, page);
        // None of the expected strings contains a blank, so all blanks can go without breaking a
        // match.
        sheet.erase(std::remove(sheet.begin(), sheet.end(), ' '), sheet.end());
        for (const char* s : {"全国象棋赛", "男子组", "市棋协", "2026年12月", names[page - 1]})
          EXPECT_NE(sheet.find(s), std::string::npos) << "page " << page << ": " << s << "\n" << sheet;
      }
    }

    units->setCurrentIndex(1);  // "个人": the players without a unit
    dlg.findChild<QPushButton*>("button1014")->click();
    // Fetched after the click and not held across one, because a refresh may rebuild the records.
    const rpt::Recordset& rs = *dlg.m_pReport->GetDetailGrid()->GetRecordset();
    ASSERT_EQ(rs.RecordCount(), 1u);
    EXPECT_EQ(rs.RecordAt(0)[dlg.m_pReport->FieldByName("姓名")->Index()].s, "李四");

    // Back to all units, so that the single record expected below can only come from the limit of
    // 1, which drops the player at place 2.
    units->setCurrentIndex(0);
    dlg.findChild<QRadioButton*>("radio1091")->click();  // with "按单位排序" stored below
    dlg.findChild<QLineEdit*>("edit1030")->setText("1");
    dlg.findChild<QPushButton*>("button1014")->click();
    EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 1u);
    dlg.reject();
  }
  // Read after the dialog has closed, since closing is what stores the options. iRanking is the 1
  // typed into the edit above, and bTroop is the sort by unit, which stays off.
  const std::string ini = CMainDataSever::SettingsFile();
  EXPECT_EQ(GetPrivateProfileString("ReportLyzsDlg", "RankingSel", "", ini), "1");
  EXPECT_EQ(GetPrivateProfileString("ReportLyzsDlg", "iRanking", "", ini), "1");
  EXPECT_EQ(GetPrivateProfileString("ReportLyzsDlg", "bTroop", "", ini), "0");
}

// A group whose places are not computed yet: the certificates leave the
// place blank (never "第名") and the report window says why.
TEST_F(CertificatesTest, UnplacedEntrantsPrintNoPlaceAndTheWindowSaysSo) {
  // The unplaced pass checks the blank places and the note. The placed pass shows that the note
  // goes away once there are places, so it cannot simply be on all the time.
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed);
    Competition c;
    c.AddPlayer("甲", "东队", 1)->compositor = placed ? 1 : 0;
    c.AddPlayer("乙", "北队", 2)->compositor = placed ? 2 : 0;
    c.dm.PlayerSum = 2;
    CReportLyzsDlg dlg;
    dlg.m_pDataSever = &c.dm;
    dlg.OnInitDialog();
    const rpt::Recordset& rs = *dlg.m_pReport->GetDetailGrid()->GetRecordset();
    // Missing places must not cost anyone a certificate: both passes expect two records.
    ASSERT_EQ(rs.RecordCount(), 2u);
    const size_t place = dlg.m_pReport->FieldByName("名次")->Index();
    EXPECT_EQ(rs.RecordAt(0)[place].s, placed ? "第一名" : "");
    auto* note = dlg.findChild<QLabel*>("templateNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->isVisibleTo(&dlg), !placed);
    if (!placed) {
      EXPECT_NE(note->text().toStdString().find("名次还没有计算"), std::string::npos) << note->text().toStdString();
    }
    // Settings are cleared once per test and not per pass, so the second dialog opens with
    // whatever this one stores.
    dlg.reject();
  }
}

TEST_F(CertificatesTest, SortByUnitSetsTheRecordSort) {
  Competition c;
  c.AddPlayer("甲", "东队", 1)->compositor = 1;
  c.AddPlayer("乙", "北队", 2)->compositor = 2;
  c.dm.PlayerSum = 2;
  // Has to be written before OnInitDialog, because the dialog takes the stored sort choice when it
  // opens.
  WritePrivateProfileString("ReportLyzsDlg", "bTroop", "1", CMainDataSever::SettingsFile());
  CReportLyzsDlg dlg;
  dlg.m_pDataSever = &c.dm;
  dlg.OnInitDialog();
  const rpt::Recordset& rs = *dlg.m_pReport->GetDetailGrid()->GetRecordset();
  EXPECT_EQ(rs.SortFields(), "团队");
  const size_t name = dlg.m_pReport->FieldByName("姓名")->Index();
  EXPECT_EQ(rs.RecordAt(0)[name].s, "乙");  // 北 before 东, whatever the places
  dlg.reject();
}

TEST_F(CertificatesTest, TraditionalInterfaceReadsItsOwnTemplateAndFields) {
  LanguageGuard lang;
  // Set before the dialog is opened, since the language decides which template is loaded and under
  // which names the fields are found.
  pf::SetLanguage(pf::Lang::Traditional);
  Competition c("全國賽", "甲組");
  c.AddPlayer("張三", "東隊", 1)->compositor = 1;
  c.dm.PlayerSum = 1;
  CReportLyzsDlg dlg;
  dlg.m_pDataSever = &c.dm;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_sTemplatePath, GetDocumentsDir() + "/grf/tc/Certificate.grf");
  EXPECT_EQ(dlg.m_pReport->ParameterByName("Title")->AsString(), "全國賽");
  const rpt::Recordset& rs = *dlg.m_pReport->GetDetailGrid()->GetRecordset();
  ASSERT_EQ(rs.RecordCount(), 1u);
  // The unit field goes by its traditional name here, while the place field and its text are
  // written the same in both scripts.
  EXPECT_EQ(rs.RecordAt(0)[dlg.m_pReport->FieldByName("團隊")->Index()].s, "東隊");
  EXPECT_EQ(rs.RecordAt(0)[dlg.m_pReport->FieldByName("名次")->Index()].s, "第一名");
  dlg.reject();
}

}  // namespace
