// Printed sheets of competitions the wizard made, read back from the PDFs
// their dialogs export: a knockout's scored sit-outs on the results sheet
// and the points cards.
#include "match_day.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QComboBox>
#include <QPointer>
#include <cstdlib>
#include <sstream>

#include "commands.h"
#include "datastore/DateBise.h"
#include "pdf_text.h"
#include "platform/format.h"
#include "edit_actions.h"
#include "eventsetup/GroupEditing.h"
#include "title_bar.h"
#include "eventsetup/PageState.h"
#include "eventsetup/NewGoupSheet.h"
#include "platform/report/report.h"
#include "publish_hooks.h"
#include "eventsetup/SelectionHooks.h"
#include "report/ReportDlgBase.h"
#include "report/TeamResults.h"
#include "report_actions.h"

namespace {

using namespace md;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class SheetsRoadTest : public MatchDayTest {
 protected:
  void SetUp() override {
    MatchDayTest::SetUp();
    RegisterReportActions();
  }
  // The PDF a report dialog of a navigation-bar command exports, read laid
  // out in lines; `dialog` is the dialog's object name.
  // `field` (when given) takes, per start number, what its first record
  // holds in that field.
  std::vector<std::string> PrintedLines(int command, const char* dialog, const char* field = nullptr,
                                        std::map<int, std::string>* values = nullptr) {
    const std::string out = pf::test::MakeTempDir("sheet");
    std::vector<std::string> lines;
    bool shown = false;
    dialogs->On(dialog, [&](QDialog* d) {
      shown = true;
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/sheet") &&
          !base->m_pReport->LastExportFiles().empty()) {
        std::istringstream in(pf::test::PdfText(base->m_pReport->LastExportFiles().front(), true));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
      }
      if (base && base->m_pReport && field && values) {
        rpt::Report& r = *base->m_pReport;
        const auto number = r.FieldByName("number"), f = r.FieldByName(field);
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; number && f && i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          if (number->Index() >= rec.size() || f->Index() >= rec.size()) continue;
          const int n = std::atoi(number->Display(rec[number->Index()]).c_str());
          if (!values->count(n)) (*values)[n] = f->Display(rec[f->Index()]);
        }
      }
      d->reject();
    });
    Nav()->OnCommand(command);
    dialogs->Off(dialog);
    Settle(10);
    EXPECT_TRUE(shown) << dialog;
    return lines;
  }
  // The start numbers of the entrants the file holds a scored round-1
  // sit-out for: a record without a table that won.
  std::set<int> SitOuts() {
    std::set<int> out;
    DbRecordset rs;
    EXPECT_TRUE(Dm()->pDateBise->ExctSql("SELECT a.number, r.rival FROM Rival r JOIN achievement a ON a.id=r.playid "
                                         "WHERE r.Bout=1 AND r.Seat<1 AND r.result=1",
                                         {}, rs));
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
      out.insert(rs.Value(0).AsInt(0));
      EXPECT_EQ(rs.Value(1).AsInt(-1), 0) << "a knockout sit-out is stored as no game";
    }
    return out;
  }
};

// A double knockout of six: two entrants sit round 1 out and are scored a
// win. The results sheet prints their "+2" in round 1 and the points cards
// say "轮空" with the points, as the total counts them.
TEST_F(SheetsRoadTest, AKnockoutsScoredSitOutsPrint) {
  NewCompetition("双败赛");
  AddByHand(Players(6, 3));
  CreateMatch(4);
  ASSERT_EQ(Group()->doneBout, 0);
  const std::set<int> byes = SitOuts();
  ASSERT_EQ(byes.size(), 2u);
  std::map<int, player*> numbered;
  for (player* p = Dm()->PlayerHead; p; p = p->next) numbered[p->number] = p;

  const std::vector<std::string> results = PrintedLines(ID_REPORT_RESULTS, "CReportMainDlg");
  ASSERT_FALSE(results.empty());
  for (int n : byes) {
    player* p = numbered.at(n);
    SCOPED_TRACE(p->name);
    bool found = false;
    for (const std::string& line : results) {
      const std::vector<std::string> w = Words(line);
      const auto name = std::find(w.begin(), w.end(), p->name);
      if (name == w.end()) continue;
      found = true;
      ASSERT_LT(name + 1, w.end()) << line;
      EXPECT_EQ(name[1], "+2") << line;
    }
    EXPECT_TRUE(found);
  }

  const std::vector<std::string> cards = PrintedLines(ID_REPORT_JFCAR, "CReportNameCarDlg");
  ASSERT_FALSE(cards.empty());
  int byeLines = 0;
  for (const std::string& line : cards)
    if (line.find("轮空") != std::string::npos) {
      ++byeLines;
      EXPECT_NE(line.find("+2"), std::string::npos) << line;
    }
  EXPECT_EQ(byeLines, 2);

  // The ranking sheet of the knockout under way counts each entrant's
  // points so far: the sit-outs' 2, the others' none yet.
  std::map<int, std::string> points;
  const std::vector<std::string> ranking = PrintedLines(ID_REPORT_RANKING, "CReportMainDlg", "integral", &points);
  ASSERT_FALSE(ranking.empty());
  for (const auto& [n, p] : numbered) {
    SCOPED_TRACE(p->name);
    ASSERT_TRUE(points.count(n));
    const int stored = Scalar("SELECT TOTAL(r.score) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.number=? "
                              "AND r.result IN (1,2,3)",
                              {n});
    EXPECT_EQ(points.at(n), pf::Format("%g", double(stored)));
    EXPECT_EQ(stored, byes.count(n) ? 2 : 0);
  }
}

// 名单卡 on a desk's menu: the card of the desk's entrants, one each, as the
// 报表中心's card of all shows them.
TEST_F(SheetsRoadTest, ADesksNameCardShowsItsEntrants) {
  NewCompetition("名单卡");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  auto* board = Ctl<CIntegralView>(Rounds(), "1224");
  ASSERT_NE(board, nullptr);
  for (int table : {1, 3}) {
    SCOPED_TRACE(table);
    DeskItem* desk = board->Renderer().DeskByNumber(table);
    ASSERT_TRUE(desk && desk->SeatPlayer(0) && desk->SeatPlayer(1));
    const std::multiset<std::string> want = {desk->SeatPlayer(0)->name, desk->SeatPlayer(1)->name};
    std::multiset<std::string> shown;
    bool opened = false;
    dialogs->On("CReportNameCarDlg", [&](QDialog* d) {
      opened = true;
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport) {
        rpt::Report& r = *base->m_pReport;
        const auto name = r.FieldByName("Name");
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; name && i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          if (name->Index() < rec.size()) shown.insert(name->Display(rec[name->Index()]));
        }
      }
      d->reject();
    });
    pf::test::Ui()->Clear();
    PointAt(board, desk);
    board->OnCommand(ID_BOARD_NAMECARD);
    Settle(10);
    dialogs->Off("CReportNameCarDlg");
    EXPECT_TRUE(opened);
    EXPECT_EQ(shown, want);
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  }
}

// The club table (团体成绩) of a points group the wizard made counts by its
// game's own method: a xiangqi group adds up its members' places, a go group
// their total scores. The counting-method dialog shows that method ticked,
// and the sheet ranks the clubs by the sums the stored standings give.
class ClubTableTest : public SheetsRoadTest {
 protected:
  void SetUp() override {
    SheetsRoadTest::SetUp();
    // As the program joins them at start-up: "更改统计方法" and its dialog.
    RegisterDataEditingActions();
    RegisterPublishHooks();
  }
  void TearDown() override {
    es::SetGroupEditorHook(nullptr);
    es::SetNewGroupWizardHook(nullptr);
    es::SetRecalcDialogHook(nullptr);
    es::SetTeamRankingDialogHook(nullptr);
    rp::team::SetPublishHandler(nullptr);
    rp::team::SetResultsListHandler(nullptr);
    rp::team::SetCountingMethodHandler(nullptr);
    SheetsRoadTest::TearDown();
  }
  // `gameType`: its position in the match page's game types; `ticked`: the
  // team-ranking radio shown ticked; `caption`: the team-score column's.
  void Walk(int gameType, int ticked, const char* caption, bool byPlaces) {
    NewCompetition("公开赛", [gameType](QWizard* w, int id) {
      if (id == 2) Ctl<QComboBox>(w->currentPage(), "ctl1213")->setCurrentIndex(gameType);
    });
    ASSERT_EQ(Group()->Match.eventType, gameType);
    EXPECT_EQ(Group()->bTmcType, byPlaces ? 1 : 0);
    EXPECT_EQ(Scalar("SELECT bTmcType FROM SysParameter"), byPlaces ? 1 : 0);
    AddByHand(Players(9, 3));
    CreateMatch(0);
    QuickResults();
    NewRound();
    QuickResults({Qt::Key_F4, Qt::Key_F3, Qt::Key_F5});

    // By hand from the file: each club's sum over its members, and its place.
    std::map<std::string, double> sums;
    {
      DbRecordset rs;
      ASSERT_TRUE(Dm()->pDateBise->ExctSql("SELECT troop, compositor, summation FROM achievement WHERE [Group]=?",
                                           {Group()->id}, rs));
      for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext())
        sums[rs.Value(0).AsString()] += byPlaces ? rs.Value(1).AsDouble(0) : rs.Value(2).AsDouble(0);
    }
    ASSERT_EQ(sums.size(), 3u);
    std::map<std::string, int> places;
    for (const auto& [club, sum] : sums) {
      int place = 1;
      for (const auto& [other, v] : sums) place += (byPlaces ? v < sum : v > sum) ? 1 : 0;
      places[club] = place;
    }

    bool shown = false, isTicked = false;
    std::map<std::string, std::pair<double, int>> printed;  // club -> team score, team place
    std::vector<std::string> lines;
    const std::string out = pf::test::MakeTempDir("clubs");
    dialogs->On("CSetTroopResults", [&](QDialog* d) {
      shown = true;
      isTicked = Ctl<QAbstractButton>(d, QString("ctl%1").arg(ticked))->isChecked();
      Press(d, "ctl2");
    });
    dialogs->On("CReportTdcjb", [&](QDialog* d) {
      Press(d, "button1024");
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport) {
        rpt::Report& r = *base->m_pReport;
        const auto club = r.FieldByName("troop"), sum = r.FieldByName("Sum"), place = r.FieldByName("compositor");
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; club && sum && place && i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          printed[club->Display(rec[club->Index()])] = {std::atof(sum->Display(rec[sum->Index()]).c_str()),
                                                        std::atoi(place->Display(rec[place->Index()]).c_str())};
        }
        if (r.ExportDirect(rpt::kExportPdf, out + "/clubs") && !r.LastExportFiles().empty()) {
          std::istringstream in(pf::test::PdfText(r.LastExportFiles().front(), true));
          for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
      }
      d->reject();
    });
    Nav()->OnCommand(ID_REPORT_TEAM);
    dialogs->Off("CReportTdcjb");
    dialogs->Off("CSetTroopResults");
    Settle(10);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(isTicked) << ticked;
    ASSERT_EQ(printed.size(), 3u);
    for (const auto& [club, sum] : sums) {
      SCOPED_TRACE(club);
      ASSERT_TRUE(printed.count(club));
      EXPECT_NEAR(printed.at(club).first, sum, 0.001);
      EXPECT_EQ(printed.at(club).second, places.at(club));
    }
    bool captioned = false;
    for (const std::string& line : lines) captioned = captioned || line.find(caption) != std::string::npos;
    EXPECT_TRUE(captioned) << caption;
  }
  // Clubs of unequal size with every member added up (the method a new group
  // starts with) are not compared: the club table says so as it opens; clubs
  // of one size hear nothing. The times it was said, for `players` entrants in
  // three clubs.
  int ToldUnequalClubs(int players) {
    NewCompetition("俱乐部");
    EXPECT_EQ(Group()->iThsType, 0);
    AddByHand(Players(players, 3));
    CreateMatch(0);
    QuickResults();
    pf::test::Ui()->Clear();
    bool shown = false;
    dialogs->On("CSetTroopResults", [](QDialog* d) { Press(d, "ctl2"); });
    dialogs->On("CReportTdcjb", [&](QDialog* d) {
      shown = true;
      d->reject();
    });
    Nav()->OnCommand(ID_REPORT_TEAM);
    dialogs->Off("CReportTdcjb");
    dialogs->Off("CSetTroopResults");
    Settle(10);
    EXPECT_TRUE(shown);
    int told = 0;
    for (const auto& m : pf::test::Ui()->Messages())
      told += m.text.find("人数不等的队不能相互比较") != std::string::npos ? 1 : 0;
    return told;
  }
};

TEST_F(ClubTableTest, AXiangqiGroupAddsUpPlaces) { Walk(0, 1037, "名次之和", true); }

TEST_F(ClubTableTest, AGoGroupAddsUpTotalScores) { Walk(1, 1038, "总得分之和", false); }

TEST_F(ClubTableTest, ClubsOfUnequalSizeAddedUpInFullAreToldSo) { EXPECT_EQ(ToldUnequalClubs(7), 1); }
TEST_F(ClubTableTest, ClubsOfOneSizeAreNotTold) { EXPECT_EQ(ToldUnequalClubs(6), 0); }

// A group the group manager's wizard adds starts from the open group, and
// with another game type chosen on its match page takes that game's method.
TEST_F(ClubTableTest, ANewGroupOfAnotherGameTakesItsMethod) {
  NewCompetition("围棋赛");  // the shipped rule set: go
  ASSERT_EQ(Group()->Match.eventType, 1);
  ASSERT_EQ(Group()->bTmcType, 0);
  const struct {
    const char* name;
    int gameType;  // -1: the open group's
    int method;
  } cases[] = {{"象棋组", 0, 1}, {"围棋二组", -1, 0}, {"国际象棋组", 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs->On("CNewGoupSheet", [&c](QDialog* d) {
      auto* sheet = qobject_cast<CNewGoupSheet*>(d);
      Ctl<QComboBox>(sheet->PageWidget(CNewGoupSheet::kTimePlace), QString::fromStdString(es::ControlName(1048)))
          ->setEditText(c.name);
      sheet->next();
      if (c.gameType >= 0)
        Ctl<QComboBox>(sheet->PageWidget(CNewGoupSheet::kMatch), QString::fromStdString(es::ControlName(1213)))
            ->setCurrentIndex(c.gameType);
      for (int guard = 0; guard < 8 && sheet->nextId() != -1; ++guard) sheet->next();
      sheet->button(QWizard::FinishButton)->click();
    });
    bool shown = false;
    dialogs->On("1008", [&](QDialog* d) {
      shown = true;
      Press(d, "1003");
      Press(d, "2");
    });
    Title()->Button(ID_SWITCH_GROUP)->click();
    dialogs->Off("1008");
    dialogs->Off("CNewGoupSheet");
    Settle(30);
    EXPECT_TRUE(shown);
    DbRecordset rs;
    ASSERT_TRUE(Dm()->pDateBise->ExctSql(
        "SELECT g.bTmcType, p.eventType FROM [Group] g JOIN GroupParameter p ON p.[Group]=g.id WHERE g.name=?",
        {std::string(c.name)}, rs));
    ASSERT_TRUE(rs.MoveFirst() && !rs.IsEOF());
    EXPECT_EQ(rs.Value(0).AsInt(-1), c.method);
    EXPECT_EQ(rs.Value(1).AsInt(-1), c.gameType >= 0 ? c.gameType : 1);
  }
}

}  // namespace
