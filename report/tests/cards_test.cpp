// Table-number cards: the count of tables, the cards and links the event
// object posts, and the dialog driven offscreen by its controls.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>

#include "matchedit/EditHooks.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/report/viewer.h"
#include "report/ReportDlg.h"
#include "report_fixture.h"
#include "test_support.h"

using namespace rptest;
namespace fs = std::filesystem;

namespace {

// The slash at the end matters: the expected links put "referee-client?" straight after it.
const char* const kSite = "https://m.site.test/";

// Each test starts without a settings file and then writes only the site address. The first table
// and count that a closing dialog stores would otherwise prefill the dialog of a later test.
struct CardsTest : ::testing::Test {
  void SetUp() override {
    App();
    fs::remove(CMainDataSever::SettingsFile());
    WritePrivateProfileString("Report", "MobileSite", kSite, CMainDataSever::SettingsFile());
  }
};

// The "Zh" and "Http" values the event object posts into the shipped card
// template.
std::vector<std::pair<std::string, std::string>> Cards(CReportEventZh& e) {
  auto r = std::make_shared<rpt::Report>();
  EXPECT_TRUE(r->LoadFromFile(pf::JoinPath(GetProgramDir(), "grf/桌号卡.grf")));
  auto sink = std::shared_ptr<CReportEventZh>(&e, [](CReportEventZh*) {});
  e.m_pReport = r;
  EXPECT_TRUE(e.Connect(r.get()));
  // The event object must be connected before this call, because the records read below are the
  // ones it posts while the report is generated.
  r->Generate();
  e.Disconnect(r.get());
  // Dropping the report here lets a caller change the same event object and pass it in again, as
  // the referee link test does.
  e.m_pReport.reset();
  std::vector<std::pair<std::string, std::string>> out;
  rpt::Recordset& rs = *r->GetDetailGrid()->GetRecordset();
  for (size_t i = 0; i < rs.RecordCount(); ++i) {
    // DisplayText reads the current record, so the cursor has to move before the two fields are
    // fetched.
    rs.SetCurrentRecord(long(i));
    out.emplace_back(r->FieldByName("Zh")->DisplayText(), r->FieldByName("Http")->DisplayText());
  }
  return out;
}

// Keeps the card numbers in posting order and drops the links, so one comparison covers both the
// count and the sequence.
std::vector<std::string> Numbers(const std::vector<std::pair<std::string, std::string>>& cards) {
  std::vector<std::string> out;
  for (auto& c : cards) out.push_back(c.first);
  return out;
}

TEST_F(CardsTest, NumberOfTablesFollowsTheGroupsKind) {
  const struct {
    short toopType, bpType;
    int players, teams;
    int count;
  } cases[] = {
      {0, 0, 7, 0, 4},  // individual: players per two, rounded up
      {0, 0, 8, 0, 4},
      {1, 0, 0, 5, 3},  // team match: team records, rounded up
      {2, 0, 0, 5, 2},  // team type 2: cut down
      {1, 5, 0, 5, 5},  // paired as individuals: the players (10) count
      {0, 0, 0, 0, 0},  // no entrants
  };
  for (const auto& c : cases) {
    // A new competition for each case, so that entrants do not add up from one row to the next.
    Competition comp;
    comp.g->ToopType = c.toopType;
    comp.g->BpType = c.bpType;
    comp.AddPlayers(c.players);
    // Every team gets two members. With BpType 5 the five teams therefore bring 10 players, and 10
    // / 2 gives 5 tables, where the team records alone would give 3.
    for (int t = 1; t <= c.teams; ++t) comp.AddTeam("T" + std::to_string(t), t, 2);
    EXPECT_EQ(TableCardCount(&comp.dm), c.count) << c.toopType << "/" << c.bpType;
  }
}

// Only a team match that is not paired as individuals gets a card per board, numbered table-board
// with the board running fastest: 3 tables of 4 boards make 12 cards. The other kinds get one card
// per table, even when a board count is set.
TEST_F(CardsTest, CardsPerTableOrPerBoard) {
  const struct {
    short toopType, bpType, iThs;
    int first, count;
    std::vector<std::string> numbers;
  } cases[] = {
      {0, 0, 0, 1, 4, {"1", "2", "3", "4"}},
      {1, 0, 4, 1, 3, {"1-1", "1-2", "1-3", "1-4", "2-1", "2-2", "2-3", "2-4", "3-1", "3-2", "3-3", "3-4"}},
      {0, 0, 4, 1, 2, {"1", "2"}},  // team type 2, handed in as 0
      {1, 5, 4, 1, 2, {"1", "2"}},  // paired as individuals
      {0, 0, 0, 101, 3, {"101", "102", "103"}},
      {1, 0, 0, 1, 3, {}},  // no boards: no cards
  };
  for (const auto& c : cases) {
    CReportEventZh e;
    e.m_ToopType = c.toopType;
    e.m_BpType = c.bpType;
    e.m_iThs = c.iThs;
    e.m_iStaring = c.first;
    // Despite its name, m_iEnd takes the number of tables and not the last one: starting at 101
    // with 3 gives 101 to 103.
    e.m_iEnd = c.count;
    EXPECT_EQ(Numbers(Cards(e)), c.numbers) << c.toopType << "/" << c.bpType << "/" << c.first;
  }
}

TEST_F(CardsTest, RefereeLinksOnlyForGroupsOnThePlatform) {
  CReportEventZh e;
  e.m_iStaring = 3;
  e.m_iEnd = 1;
  // With neither the group id nor the event id set, the card is still posted but its link stays
  // blank. at(0) throws if there is no card at all, where [0] would read past the end.
  EXPECT_EQ(Cards(e).at(0).second, "");
  e.m_event_group_id = 7;
  e.m_event_id = 9;
  // seat_num is the table number, and seat_num1 is 0 when the card stands for a whole table.
  EXPECT_EQ(Cards(e).at(0).second,
            std::string(kSite) + "referee-client?event_id=9&group_id=7&seat_num=3&seat_num1=0");
  // The ids set above still hold, so only the kind of group changes. Table 3 with 2 boards gives
  // two cards, and the second one must carry seat_num1=2.
  e.m_ToopType = 1;
  e.m_iThs = 2;
  auto cards = Cards(e);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[1].second, std::string(kSite) + "referee-client?event_id=9&group_id=7&seat_num=3&seat_num1=2");
}

// The name must belong to an existing line edit, since callers use the result without a null
// check.
QLineEdit* Edit(QWidget& d, const char* name) { return d.findChild<QLineEdit*>(name); }
// ASSERT_NE needs a void function and leaves only this helper. After a missing button is reported,
// the calling test carries on.
void Click(QWidget& d, const char* name) {
  QPushButton* b = d.findChild<QPushButton*>(name);
  ASSERT_NE(b, nullptr) << name;
  b->click();
}

TEST_F(CardsTest, DialogShowsTheCardsOnceAfterRefreshesAndExportsByTheProposedName) {
  // The colon in the event name is deliberate: the proposed file name must have an underscore in
  // its place.
  Competition comp("全国:象棋赛", "男子组");
  comp.AddPlayers(7);
  fs::create_directories(comp.dm.ReportSavePath);
  PrintRecorder hooks;
  {
    CReportDlg dlg;
    dlg.m_pDataSever = &comp.dm;
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
    ASSERT_NE(dlg.findChild<rpt::ReportViewer*>("viewer1009"), nullptr);
    // Seven players need four tables, and with nothing stored the numbering starts at 1.
    EXPECT_EQ(Edit(dlg, "edit1013")->text(), "4");
    EXPECT_EQ(Edit(dlg, "edit1012")->text(), "1");

    Edit(dlg, "edit1012")->setText("101");
    Edit(dlg, "edit1013")->setText("3");
    Click(dlg, "button1014");
    // The second refresh must replace the first one's event object. If both stayed connected, each
    // card would be posted twice and the counts of 1 in the PDF text below would fail.
    Click(dlg, "button1014");
    EXPECT_EQ(dlg.m_pReport->ConnectedSinks(), 1u);
    EXPECT_TRUE(dlg.m_pReportEvent->Connected());

    ASSERT_TRUE(dlg.m_pViewer->ExportReport(rpt::kExportPdf));
    const std::string expected = comp.dm.ReportSavePath + "/全国_象棋赛男子组(桌号卡).pdf";
    ASSERT_EQ(dlg.m_pReport->LastExportFiles(), std::vector<std::string>{expected});
    EXPECT_EQ(dlg.m_pReportEvent->m_sExportName, comp.dm.ReportSavePath + "/全国_象棋赛男子组(桌号卡)");
    const std::string text = PdfText(expected);
    for (const char* n : {"101", "102", "103"}) EXPECT_EQ(CountOf(text, n), 1u) << n << "\n" << text;
    // Shows that the 3 typed above was taken as a count, with 103 as the last card.
    EXPECT_EQ(CountOf(text, "104"), 0u);
    EXPECT_NE(text.find("男子组"), std::string::npos);
    dlg.reject();
  }
  // Closing stored the first table and the count.
  EXPECT_EQ(GetPrivateProfileString("ReportDlg", "iStaring", "", CMainDataSever::SettingsFile()), "101");
  EXPECT_EQ(GetPrivateProfileString("ReportDlg", "iEnd", "", CMainDataSever::SettingsFile()), "3");

  // The next opening starts at the stored table but counts the tables again.
  CReportDlg again;
  again.m_pDataSever = &comp.dm;
  again.OnInitDialog();
  EXPECT_EQ(Edit(again, "edit1012")->text(), "101");
  EXPECT_EQ(Edit(again, "edit1013")->text(), "4");
}

TEST_F(CardsTest, OutOfRangeValuesStopTheRefreshAndKeepTheCards) {
  Competition comp;
  comp.AddPlayers(4);
  CReportDlg dlg;
  dlg.m_pDataSever = &comp.dm;
  dlg.OnInitDialog();
  auto shown = dlg.m_pReportEvent;
  // One message serves both edits, filled with the limits 1 and 1000.
  const std::string range = pf::Format(pf::LoadStr(64400).c_str(), 1, 1000);
  const struct {
    const char *edit, *value;
  } cases[] = {{"edit1012", "0"}, {"edit1013", "1001"}, {"edit1012", "x"}};
  for (const auto& c : cases) {
    pf::test::Ui()->Clear();
    // Both edits get valid values first, so each case has exactly one bad entry and the message
    // can only come from that one.
    Edit(dlg, "edit1012")->setText("1");
    Edit(dlg, "edit1013")->setText("2");
    Edit(dlg, c.edit)->setText(c.value);
    Click(dlg, "button1014");
    EXPECT_EQ(pf::test::Ui()->LastText(), range) << c.edit << "=" << c.value;
    EXPECT_EQ(dlg.m_pReportEvent, shown);
    // Four players gave two cards when the dialog opened, and a refused refresh must leave them in
    // place.
    EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 2u);
  }
  // The members must still hold the opening values, so none of the refused entries was stored in
  // them.
  EXPECT_EQ(dlg.m_iStaring, 1u);
  EXPECT_EQ(dlg.m_iEnd, 2u);
}

TEST_F(CardsTest, ReportDesignRebuildsWithOneConnectedSink) {
  Competition comp;
  comp.AddPlayers(6);
  CReportDlg dlg;
  dlg.m_pDataSever = &comp.dm;
  dlg.OnInitDialog();
  auto shown = dlg.m_pReportEvent;
  bool designerOpened = false;
  // Queued before the click because the designer is modal and the click does not return until it
  // closes. The timer fires inside the designer's own event loop, notes which window is up and
  // closes it. If no modal window appears, the flag stays false and the test fails.
  QTimer::singleShot(0, [&] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      designerOpened = w->objectName() == "CReportDesignDlg";
      w->close();
    }
  });
  Click(dlg, "button1033");
  EXPECT_TRUE(designerOpened);
  EXPECT_NE(dlg.m_pReportEvent, shown);
  // The old event object has to be cut off, or it would post its cards next to those of the new
  // one. Six players must still give three cards.
  EXPECT_FALSE(shown->Connected());
  EXPECT_EQ(dlg.m_pReport->ConnectedSinks(), 1u);
  EXPECT_EQ(dlg.m_pReport->GetDetailGrid()->GetRecordset()->RecordCount(), 3u);
}

TEST_F(CardsTest, HelpOpensTheProgramsHelpFileAtTheCardsTopic) {
  Competition comp;
  // Starts from the hooks now in force, so that only openHelp is replaced.
  DataEditHooks h = EditHooks();
  std::string file;
  unsigned long topic = 0;
  h.openHelp = [&](const std::string& f, unsigned long t) {
    file = f;
    topic = t;
  };
  DataEditHooks old = SetEditHooks(h);
  CReportDlg dlg;
  dlg.m_pDataSever = &comp.dm;
  dlg.OnInitDialog();
  Click(dlg, "button1129");
  // The replaced hook writes to local variables by reference, so it must be taken out before the
  // test ends.
  SetEditHooks(old);
  EXPECT_EQ(file, pf::JoinPath(GetProgramDir(), "kvexpr.chm"));
  EXPECT_EQ(topic, 400000002ul);
}

TEST_F(CardsTest, TraditionalInterfaceReadsTheEnglishTemplate) {
  LanguageGuard lang;
  pf::SetLanguage(pf::Lang::Traditional);
  Competition comp("全國賽", "甲組");
  comp.AddPlayers(2);
  // Removing the copy in the data folder forces the dialog to fetch the shipped template again,
  // which the exists check below relies on.
  fs::remove(GetDocumentsDir() + "/grf/tc/TableNumberCard.grf");
  CReportDlg dlg;
  dlg.m_pDataSever = &comp.dm;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_sTemplatePath, GetDocumentsDir() + "/grf/tc/TableNumberCard.grf");
  // Copied from the shipped set when the data folder had none.
  EXPECT_TRUE(fs::exists(dlg.m_sTemplatePath));
  ASSERT_TRUE(dlg.m_pReport->ParameterByName("Title"));
  EXPECT_EQ(dlg.m_pReport->ParameterByName("Title")->AsString(), "全國賽");
  EXPECT_EQ(dlg.m_pReport->ParameterByName("Group")->AsString(), "甲組");
  EXPECT_EQ(dlg.m_pReportEvent->m_sExportName, comp.dm.ReportSavePath + "/全國賽甲組(桌號卡)");
}

TEST_F(CardsTest, ShippedTemplateNeverReplacesTheUsersFile) {
  Competition comp;
  const std::string path = GetDocumentsDir() + "/grf/桌号卡.grf";
  fs::create_directories(fs::path(path).parent_path());
  // A template whose only parameter is "mine". Finding that parameter in the dialog's report later
  // proves that this file was loaded and not the shipped one.
  const std::string mine =
      "{\"format\":\"tavrix-report\",\"version\":1,\"parameters\":[{\"name\":\"mine\",\"type\":1}],"
      "\"sections\":[{\"name\":\"ReportHeader1\",\"kind\":0,\"controls\":[{\"name\":\"t\",\"kind\":1,"
      "\"dataName\":\"mine\"}]}]}";
  ASSERT_TRUE(pf::WriteFileAtomic(path, mine));
  CReportDlg dlg;
  dlg.m_pDataSever = &comp.dm;
  dlg.OnInitDialog();
  std::string onDisk;
  ASSERT_TRUE(pf::ReadWholeFile(path, onDisk));
  EXPECT_EQ(onDisk, mine);
  EXPECT_TRUE(dlg.m_pReport->ParameterByName("mine"));
  dlg.reject();
  // Left in place, this file would be picked up by later dialogs that open the same template path.
  fs::remove(path);
}

}  // namespace
