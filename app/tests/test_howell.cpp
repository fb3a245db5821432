// A card-game pairs event by a Howell movement, as an organiser runs it: the
// competition made by the new-competition wizard, ten pairs, the match
// created from the team roster through the movement dialog, three rounds of
// deals entered table by table in the deals dialog, each round closed, then
// the standings and the score cards printed and read back from their PDFs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bars_support.h"
#include "commands.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "eventsetup/NewCompete.h"
#include "library_engines.h"
#include "match_creation.h"
#include "troop_list_view.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "report/ReportBoutDlg.h"
#include "platform/report/report.h"
#include "report/ReportMainDlg.h"
#include "report_actions.h"
#include "pdf_text.h"
#include "platform/strings.h"
#include "howell_support.h"
#include "question_hook.h"

namespace fs = std::filesystem;
using bars::Settle;

namespace {

std::string PdfText(const std::string& pdf, bool layout = false) {
  const std::string text = pf::test::PdfText(pdf, layout);
  if (layout) return text;
  std::string packed;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') packed += c;
  return packed;
}

using howell::LineWords;

// Whether an exported file lies in the documents folder, where a report goes
// while the settings name no folder (as here).
bool InDocuments(const std::string& file) {
  return fs::path(file).parent_path() == fs::path(GetDocumentsDir());
}

// What a sheet carries, whatever the script of its fixed words: each of
// `names` (longest first) found in the text, and every number left.
std::multiset<std::string> Carried(std::string text, std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::multiset<std::string> out;
  for (const std::string& n : names)
    for (size_t at; !n.empty() && (at = text.find(n)) != std::string::npos;) {
      out.insert(n);
      text.replace(at, n.size(), " ");
    }
  std::string number;
  for (char c : text + " ") {
    if ((c >= '0' && c <= '9') || (c == '.' && !number.empty())) {
      number += c;
    } else if (!number.empty()) {
      while (!number.empty() && number.back() == '.') number.pop_back();
      out.insert(number);
      number.clear();
    }
  }
  return out;
}

class HowellEvent : public howell::HowellTest {
 protected:
  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(-1);
  }

  // Every deal of the dialog: the side of the lower start number wins each
  // deal, by (deal + table) % 3 + 1 levels (deals counted from 0), so that
  // tables playing one deal differ.
  static void Fill(CPkRepeatSultsDlg* dlg, int number, int winner) {
    for (int row = 0;; ++row) {
      auto* w = dlg->findChild<QComboBox*>(QString("winner%1").arg(row));
      auto* l = dlg->findChild<QComboBox*>(QString("levels%1").arg(row));
      if (!w || !l) break;
      w->setCurrentIndex(winner);
      l->setCurrentIndex((row + number) % 3 + 1);
    }
  }

  // Every table of the shown round with two pairs through the deals dialog.
  int EnterDeals(CIntegralView* board) {
    CArrangPlay& r = board->Renderer();
    int tables = 0;
    for (int number = 1; DeskItem* d = r.DeskByNumber(number); ++number) {
      if (!d->SeatPlayer(0) || !d->SeatPlayer(1) || r.seats.empty()) continue;
      const int winner = d->SeatPlayer(0)->number < d->SeatPlayer(1)->number ? 1 : 2;
      bool done = false;
      OpenDeals(board, number, 0, [&](CPkRepeatSultsDlg* dlg) {
        Fill(dlg, number, winner);
        dlg->findChild<QPushButton*>("1")->click();
        done = dlg->result() == QDialog::Accepted;
      });
      if (done) ++tables;
    }
    return tables;
  }

  // A report of the shown group printed to PDF and read back (packed, or
  // laid out).
  std::string Print(int command, const std::string& name, bool layout = false) {
    const std::string out = pf::test::MakeTempDir("howell_pdf");
    std::string text;
    const bool standingsDialog = command == ID_REPORT_RANKING || command == ID_REPORT_RESULTS;
    QPointer<QTimer> t = bars::WhenShown(standingsDialog ? "CReportMainDlg" : "CReportBoutDlg", [&](QDialog* d) {
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/" + name) &&
          !base->m_pReport->LastExportFiles().empty())
        text = PdfText(base->m_pReport->LastExportFiles().front(), layout);
      if (base && base->m_pReport && !base->m_pReport->LastExportFiles().empty()) {
        EXPECT_TRUE(InDocuments(base->m_pReport->LastExportFiles().front())) << base->m_pReport->LastExportFiles().front();
      }
      d->reject();
    });
    CommandContext c;
    c.dm = Dm();
    c.db = Dm()->pDateBise;
    c.parent = &Frame();
    RunCommandAction(command, c);
    if (t) delete t.data();
    return text;
  }

  // Any report command's window, exported to PDF and read back laid out;
  // empty when no report window opened. Other windows on the way are
  // cancelled.
  std::string PrintAny(int command, const std::string& name) {
    const std::string out = pf::test::MakeTempDir("howell_any");
    std::string text;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      if (auto* base = dynamic_cast<CReportDlgBase*>(d)) {
        if (base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/" + name) &&
            !base->m_pReport->LastExportFiles().empty()) {
          text = PdfText(base->m_pReport->LastExportFiles().front(), true);
          EXPECT_TRUE(InDocuments(base->m_pReport->LastExportFiles().front()))
              << base->m_pReport->LastExportFiles().front();
        }
      }
      d->reject();
    });
    timer->start();
    CommandContext c;
    c.dm = Dm();
    c.db = Dm()->pDateBise;
    c.parent = &Frame();
    RunCommandAction(command, c);
    Settle(20);
    delete timer;
    return text;
  }
};

TEST_F(HowellEvent, TenPairsPlayThreeRoundsAndTheirStandingsAndCardsPrint) {
  const std::string path = MakeEvent();
  ASSERT_TRUE(pf::FileExists(path));
  ASSERT_TRUE(Open(path));
  ASSERT_NE(Group(), nullptr);
  ASSERT_EQ(Group()->BpType, 6);
  SetMatchEngines(CreateLibraryEngines());
  RegisterReportActions();
  pf::test::Ui()->SetNextAnswer(IDNO);  // not published now

  CMainFrame& f = Frame();
  f.OnSwitchPane(0, 11);
  Settle(30);
  ASSERT_EQ(f.RightPaneKind(), PaneKind::TroopList);
  bool movement = false;
  QPointer<QTimer> watch = bars::WhenShown("CCreatePkGameSele", [&](QDialog* d) {
    movement = true;
    EXPECT_EQ(d->findChild<QComboBox*>("boards")->currentIndex(), 2);
    d->accept();
  });
  f.RightPane()->findChild<QPushButton*>("createMatchButton")->click();
  Settle(100);
  if (watch) delete watch.data();
  ASSERT_TRUE(movement) << "the movement dialog did not open: " << pf::test::Ui()->LastText() << " doneBout "
                        << Group()->doneBout << " teams " << Dm()->TroopSum;
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {id}), 9);  // ten pairs: nine rounds
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.iType=1 AND "
                   "a.[Group]=? AND r.Bout=1 AND r.Seat>0",
                   {id}),
            10);
  ASSERT_EQ(f.RightPaneKind(), PaneKind::CycleBoutSele);
  auto* view = qobject_cast<CCycleBoutSeleBiew*>(f.RightPane());
  ASSERT_NE(view, nullptr);

  // The movement: no pair meets another twice or plays a set twice over
  // the nine rounds.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.iType=1 AND "
                   "a.[Group]=? AND r.Seat>0 AND r.warning BETWEEN 1 AND 9",
                   {id}),
            90);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM (SELECT r.playid FROM Rival r JOIN achievement a ON a.id=r.playid "
                   "WHERE a.iType=1 AND a.[Group]=? AND r.Seat>0 GROUP BY r.playid, r.warning HAVING COUNT(*)>1)",
                   {id}),
            0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM (SELECT x.playid FROM Rival x JOIN Rival y ON y.Bout=x.Bout AND "
                   "y.Seat=x.Seat AND y.playid<>x.playid JOIN achievement a ON a.id=x.playid JOIN achievement b "
                   "ON b.id=y.playid WHERE a.iType=1 AND b.iType=1 AND a.[Group]=? AND b.[Group]=a.[Group] AND "
                   "x.Seat>0 GROUP BY x.playid, y.playid HAVING COUNT(*)>1)",
                   {id}),
            0);

  // The file's match points and percentages of every pair, by start number.
  auto stored = [&] {
    std::map<int, std::pair<double, double>> out;  // number -> (match points, average %)
    DbRecordset rs;
    EXPECT_TRUE(Dm()->pDateBise->ExctSql(
        "SELECT a.number, SUM(s.score1), AVG(s.score2) FROM RivalScore s JOIN Rival r ON r.id=s.RivalId JOIN "
        "achievement a ON a.id=r.playid WHERE a.[Group]=? AND a.iType=1 GROUP BY a.number",
        {id}, rs));
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext())
      out[rs.Value(0).AsInt(0)] = {rs.Value(1).AsDouble(-1), rs.Value(2).AsDouble(-1)};
    return out;
  };
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(EnterDeals(view->Board()), 5) << "round " << round;
    view->findChild<QPushButton*>("1093")->click();
    Settle(50);
    ASSERT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), round) << pf::test::Ui()->LastText();
    if (round == 1) {
      // Every deal of round 1 has been played at one table only: nobody is
      // ahead of anybody yet.
      const auto first = stored();
      ASSERT_EQ(first.size(), 10u);
      for (const auto& [number, values] : first) {
        EXPECT_DOUBLE_EQ(values.first, 0.0) << number;
        EXPECT_DOUBLE_EQ(values.second, 50.0) << number;
      }
      for (player* t = Dm()->TroopHead; t; t = t->next) EXPECT_FLOAT_EQ(t->summation, 50.0f) << t->name;
    }
  }
  // After three rounds, by hand from the movement's sets 1-9 (three deals
  // each) and the entered levels: (match points, average percentage).
  const std::map<int, std::pair<double, double>> expected = {
      {1, {4.0, 550.0 / 9}}, {2, {4.0, 550.0 / 9}}, {3, {7.0, 700.0 / 9}},  {4, {3.0, 300.0 / 9}},
      {5, {5.5, 550.0 / 9}}, {6, {1.5, 300.0 / 9}}, {7, {1.5, 300.0 / 9}},  {8, {2.5, 400.0 / 9}},
      {9, {5.0, 500.0 / 9}}, {10, {2.0, 350.0 / 9}}};
  const auto after = stored();
  ASSERT_EQ(after.size(), expected.size());
  for (const auto& [number, values] : expected) {
    SCOPED_TRACE(number);
    EXPECT_NEAR(after.at(number).first, values.first, 1e-6);
    EXPECT_NEAR(after.at(number).second, values.second, 1e-4);
  }
  std::map<int, player*> pairs;
  for (player* t = Dm()->TroopHead; t; t = t->next) pairs[t->number] = t;
  ASSERT_EQ(pairs.size(), 10u);
  for (const auto& [number, values] : expected) {
    EXPECT_NEAR(pairs[number]->dszjf, values.first, 1e-4) << number;
    EXPECT_NEAR(pairs[number]->summation, values.second, 1e-3) << number;
  }
  // Places follow the average percentage.
  for (const auto& [a, pa] : pairs)
    for (const auto& [b, pb] : pairs)
      if (pa->summation > pb->summation + 1e-3) {
        EXPECT_LT(pa->compositor, pb->compositor) << a << " " << b;
      }
  // Three deals a table were stored for each of the three rounds.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT r.Bout) FROM RivalScore s JOIN Rival r ON r.id=s.RivalId JOIN "
                   "achievement a ON a.id=r.playid WHERE a.[Group]=?",
                   {id}),
            3);
  // The match points of the three rounds tell the pairs apart.
  std::set<float> points;
  for (player* t = Dm()->TroopHead; t; t = t->next) {
    float sum = 0.0f;
    for (int n = 1; n <= 3; ++n)
      if (const Rival* r = t->FindRival(n)) sum += r->score + r->jf;
    points.insert(sum);
  }
  EXPECT_GT(points.size(), 1u);

  // The standings and the score cards, printed to PDF and read back.
  // Read with the words in their places: pdftotext's reading order without
  // them is a guess that may part a name from its number.
  const std::string standings = Print(ID_REPORT_RANKING, "standings", true);
  ASSERT_FALSE(standings.empty());
  for (int team = 1; team <= 10; ++team)
    EXPECT_NE(standings.find(pf::Format(" 队%d ", team)), std::string::npos) << team << "\n" << standings;
  // The ranking sheet lists the pairs by place.
  const std::string ranking = Print(ID_REPORT_RANKING, "ranking", true);
  std::vector<std::pair<int, std::string>> byPlace;
  for (const auto& [number, p] : pairs) byPlace.push_back({p->compositor, p->name});
  std::sort(byPlace.begin(), byPlace.end());
  size_t at = 0;
  for (const auto& [place, name] : byPlace) {
    const size_t found = ranking.find(" " + name + " ", at);
    EXPECT_NE(found, std::string::npos) << name << " at place " << place << "\n" << ranking;
    if (found != std::string::npos) at = found;
  }

  // The results sheet: one column per deal played, titled with its number
  // (sets 1-9 of three deals: 1 to 27), and each pair's percentage on the
  // deals it played under their numbers, by hand as above.
  const std::string results = Print(ID_REPORT_RESULTS, "results", true);
  ASSERT_FALSE(results.empty());
  std::vector<std::string> titles;
  for (int deal = 1; deal <= 27; ++deal) titles.push_back(std::to_string(deal));
  const std::vector<std::string> head = LineWords(results, "27");
  EXPECT_NE(std::search(head.begin(), head.end(), titles.begin(), titles.end()), head.end()) << results;
  const std::map<int, std::vector<std::string>> played = {
      {1, {"0", "100", "0", "100", "100", "100", "50", "50", "50"}},
      {2, {"100", "0", "100", "50", "50", "50", "100", "100", "0"}},
      {3, {"100", "100", "100", "0", "0", "100", "100", "100", "100"}},
      {4, {"50", "50", "50", "0", "0", "0", "50", "50", "50"}},
      {5, {"100", "100", "100", "0", "0", "100", "50", "50", "50"}},
      {6, {"50", "50", "50", "0", "0", "0", "50", "50", "50"}},
      {7, {"0", "0", "0", "50", "50", "50", "50", "50", "50"}},
      {8, {"0", "100", "0", "50", "50", "50", "50", "50", "50"}},
      {9, {"50", "50", "50", "100", "100", "0", "50", "50", "50"}},
      {10, {"100", "0", "100", "50", "50", "50", "0", "0", "0"}}};
  for (const auto& [number, values] : played) {
    const std::vector<std::string> row = LineWords(results, pairs[number]->name);
    const auto name = std::find(row.begin(), row.end(), pairs[number]->name);
    ASSERT_NE(name, row.end()) << number << "\n" << results;
    // The pair's club under 俱乐部 (on by default) and, when 显示队员 is
    // on, its members; then its deals.
    ASSERT_GE(row.end() - name, 2);
    EXPECT_EQ(name[1], pairs[number]->troop) << number;
    const auto deals = std::find_if(name + 2, row.end(), [](const std::string& w) {
      return !w.empty() && w[0] >= '0' && w[0] <= '9';
    });
    ASSERT_GE(row.end() - deals, static_cast<std::ptrdiff_t>(values.size())) << number;
    EXPECT_TRUE(std::equal(values.begin(), values.end(), deals))
        << number << ": " << std::accumulate(row.begin(), row.end(), std::string(), [](std::string a, const std::string& b) {
             return a + b + " ";
           });
  }

  const std::string cards = Print(ID_REPORT_DJJFK, "cards");
  ASSERT_FALSE(cards.empty());
  EXPECT_NE(cards.find("队"), std::string::npos) << cards.substr(0, 300);
}

}  // namespace

namespace {

// Nine pairs by the ten-pair movement: each round one pair meets the
// phantom and sits out alone at the last table (pair 1 in round 1, pair 2
// in round 2, pair 3 in round 3). Match points and percentages by hand from
// the movement's tables and the levels EnterDeals gives, over the deals each
// pair played; a pair that has played no deal holds 0.
// Four pairs dealt by rotation meet the same set twice: 否 to the warning
// ("不创建比赛") makes no match, and nothing is offered for publishing.
TEST_F(HowellEvent, NoToTheRepeatedSetWarningMakesNoMatchAndAsksNothingMore) {
  const std::string path = MakeEvent(4);
  ASSERT_TRUE(Open(path));
  ASSERT_NE(Group(), nullptr);
  SetMatchEngines(CreateLibraryEngines());
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  EXPECT_EQ(CreateMatch(), nullptr);
  Settle(30);
  const auto shown = pf::test::Ui()->Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().text, pf::Format(pf::LoadStr(70100).c_str(), 4));
  for (const auto& m : shown) EXPECT_NE(m.text, pf::LoadStr(352)) << "asked to publish a match not made";
  EXPECT_EQ(Group()->doneBout, -1);
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), -1);
  EXPECT_EQ(Frame().RightPaneKind(), PaneKind::TroopList);
}

// The pair sitting out a round alone plays no deal: its desk draws no "="
// (deals) button and the button's place takes no click, and no score card
// is printed for its table.
TEST_F(HowellEvent, TheSitOutPairsDeskHasNoDealsButtonAndNoScoreCard) {
  const std::string path = MakeEvent(9);
  ASSERT_TRUE(Open(path));
  SetMatchEngines(CreateLibraryEngines());
  RegisterReportActions();
  pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
  CCycleBoutSeleBiew* view = CreateMatch();
  ASSERT_NE(view, nullptr) << pf::test::Ui()->LastText();
  CIntegralView* board = view->Board();
  CArrangPlay& r = board->Renderer();
  ASSERT_FALSE(r.drawButton.image.isNull());
  const std::string button = std::filesystem::path(r.drawButton.path).filename().string();
  DeskItem* alone = nullptr;
  DeskItem* played = nullptr;
  for (DeskItem* d = r.first; d; d = d->d.next) {
    const int seated = (d->SeatPlayer(0) ? 1 : 0) + (d->SeatPlayer(1) ? 1 : 0);
    if (seated == 1 && !alone) alone = d;
    if (seated == 2 && !played) played = d;
  }
  ASSERT_TRUE(alone && played);
  player* sittingOut = alone->SeatPlayer(0) ? alone->SeatPlayer(0) : alone->SeatPlayer(1);
  for (DeskItem* d : {played, alone}) {
    SCOPED_TRACE(d == alone ? "the pair sitting out" : "a table that plays");
    const int number = d->d.number;
    ASSERT_NE(howell::HowellTest::Hover(board, number, d->SeatPlayer(0) ? 0 : 1), nullptr);
    DeskItem* now = r.DeskByNumber(number);
    bool drawn = false;
    for (const DrawStep& st : now->steps) drawn |= st.kind == DrawStep::Image && st.name == button;
    EXPECT_EQ(drawn, d == played);
    DeskItem* hit = nullptr;
    const int code = r.HitTest(QPoint(now->left + r.drawButton.x + 2, now->top + r.drawButton.y + 2), &hit);
    EXPECT_EQ(hit, now);
    EXPECT_EQ((code & DESK_PART_MASK) == 5, d == played);
  }
  const std::string out = pf::test::MakeTempDir("howell_cards");
  // The desk menu's calculation sheet opens the pairs' score form: every
  // pair of the round on it, the one alone as sitting out.
  {
    std::string sheet;
    QPointer<QTimer> shown = bars::WhenShown("CReportCount", [&](QDialog* d) {
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/form") &&
          !base->m_pReport->LastExportFiles().empty())
        sheet = PdfText(base->m_pReport->LastExportFiles().front(), false);
      d->reject();
    });
    ASSERT_NE(howell::HowellTest::Hover(board, played->d.number, 0), nullptr);
    board->OnCommand(ID_BOARD_RATINGSHEET);
    if (shown) delete shown.data();
    ASSERT_FALSE(sheet.empty());
    EXPECT_NE(sheet.find(played->SeatPlayer(0)->name), std::string::npos) << sheet.substr(0, 400);
    EXPECT_NE(sheet.find(sittingOut->name), std::string::npos) << sheet.substr(0, 400);
    EXPECT_NE(sheet.find("轮空"), std::string::npos) << sheet.substr(0, 400);
  }
  // The score cards of round 1: every pair that plays, not the one alone.
  std::string cards;
  QPointer<QTimer> t = bars::WhenShown("CReportBoutDlg", [&](QDialog* d) {
    auto* base = dynamic_cast<CReportDlgBase*>(d);
    if (base && base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/cards") &&
        !base->m_pReport->LastExportFiles().empty())
      cards = PdfText(base->m_pReport->LastExportFiles().front(), false);
    d->reject();
  });
  CommandContext c;
  c.dm = Dm();
  c.db = Dm()->pDateBise;
  c.parent = &Frame();
  RunCommandAction(ID_REPORT_DJJFK, c);
  if (t) delete t.data();
  ASSERT_FALSE(cards.empty());
  // Nine pairs: no name is part of another.
  for (DeskItem* d = r.first; d; d = d->d.next)
    for (int seat = 0; seat < 2; ++seat)
      if (player* p = d->SeatPlayer(seat)) {
        EXPECT_EQ(cards.find(p->name) != std::string::npos, p != sittingOut) << p->name << "\n" << cards.substr(0, 400);
      }
}

TEST_F(HowellEvent, NinePairsSitOutInTurnAndScoreOnlyTheDealsTheyPlayed) {
  const std::string path = MakeEvent(9, true);
  ASSERT_TRUE(Open(path));
  ASSERT_NE(Group(), nullptr);
  SetMatchEngines(CreateLibraryEngines());
  RegisterReportActions();
  pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
  CCycleBoutSeleBiew* view = CreateMatch();
  ASSERT_NE(view, nullptr) << pf::test::Ui()->LastText();
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {id}), 9);
  CIntegralView* board = view->Board();

  struct Expect {
    double points;
    int deals;           // deals played
    const char* score;   // the average percentage as the sheets print it; "" none
  };
  // By round: pair number 1-9 -> expected totals. Pair 1 sits out round 1:
  // it has played no deal and has no percentage.
  const std::map<int, std::vector<Expect>> byRound = {
      {1, {{0, 0, ""}, {0, 3, "50"}, {0, 3, "50"}, {0, 3, "50"}, {0, 3, "50"}, {0, 3, "50"}, {0, 3, "50"},
           {0, 3, "50"}, {0, 3, "50"}}},
      {2, {{0, 3, "50"}, {2, 3, "66.67"}, {1, 6, "41.67"}, {0, 6, "50"}, {1, 6, "41.67"}, {0, 6, "50"},
           {0, 6, "50"}, {0, 6, "50"}, {2, 6, "58.33"}}},
      {3, {{3, 6, "75"}, {2, 6, "58.33"}, {4, 6, "66.67"}, {3, 9, "33.33"}, {2.5, 9, "44.44"}, {1.5, 9, "33.33"},
           {1.5, 9, "50"}, {1.5, 9, "50"}, {5, 9, "55.56"}}},
  };
  std::map<int, player*> pairs;
  for (player* t = Dm()->TroopHead; t; t = t->next) pairs[t->number] = t;
  ASSERT_EQ(pairs.size(), 9u);

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The sitting-out pair is alone at table 5: no deals dialog opens there,
    // the board's menu offers none, and nothing is stored for it.
    CArrangPlay& r = board->Renderer();
    DeskItem* alone = r.DeskByNumber(5);
    ASSERT_NE(alone, nullptr);
    const int seat = alone->SeatPlayer(0) ? 0 : 1;
    ASSERT_NE(alone->SeatPlayer(seat), nullptr);
    EXPECT_EQ(alone->SeatPlayer(1 - seat), nullptr);
    EXPECT_EQ(alone->SeatPlayer(seat)->number, round);
    EXPECT_FALSE(OpenDeals(board, 5, seat, [](CPkRepeatSultsDlg* d) { d->accept(); }));
    Hover(board, 5, seat);
    std::unique_ptr<QMenu> menu(board->CreateContextMenu(board));
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions()) {
      const int command = a->data().toInt();
      if (command == ID_BOARD_DRAW || command == ID_BOARD_FORFEIT || command == ID_BOARD_WITHDRAW ||
          command == ID_BOARD_GAMESCORE) {
        EXPECT_FALSE(a->isEnabled()) << command;
      }
      if (command == ID_BOARD_CLEAR) {
        EXPECT_TRUE(a->isEnabled());
      }
    }
    menu.reset();
    // Nor does any other way of giving a result store one there: the win
    // and loss buttons of the desk, the result commands, the double click
    // whatever it is set to do. A confirmation, were one to open, is
    // accepted, so that a result let through would reach the file.
    {
      QTimer confirm;
      confirm.setInterval(10);
      QObject::connect(&confirm, &QTimer::timeout, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (d && d->objectName() == "CUpdateMesDlg") d->accept();
      });
      confirm.start();
      auto click = [&](QPoint at, QEvent::Type type) {
        QMouseEvent e(type, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board->viewport(), &e);
        Settle(5);
      };
      for (const ImageBox* b : {&r.seats[seat].Victory, &r.seats[seat].Fail}) {
        ASSERT_FALSE(b->image.isNull());
        Hover(board, 5, seat);
        const QPoint at(alone->left + b->x + b->width / 2, alone->top - r.scrollY + b->y + b->height / 2);
        click(at, QEvent::MouseButtonPress);
        click(at, QEvent::MouseButtonRelease);
      }
      for (int command : {ID_BOARD_WIN, ID_BOARD_LOSS, ID_BOARD_DOUBLEWIN, ID_BOARD_DOUBLELOSS, ID_BOARD_FORFEIT,
                          ID_BOARD_WITHDRAW}) {
        Hover(board, 5, seat);
        board->OnCommand(command);
      }
      const int setting = Dm()->MoustTwo;
      for (int mode = 0; mode <= 2; ++mode) {  // win, loss, the deals dialog
        Dm()->MoustTwo = mode;
        Hover(board, 5, seat);
        const QPoint at(alone->left + r.seats[seat].Rect.left + 5, alone->top - r.scrollY + r.seats[seat].Rect.top + 5);
        click(at, QEvent::MouseButtonPress);
        click(at, QEvent::MouseButtonDblClick);
        click(at, QEvent::MouseButtonRelease);
      }
      Dm()->MoustTwo = setting;
      confirm.stop();
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival v JOIN achievement a ON a.id=v.playid WHERE a.[Group]=? AND "
                       "v.Bout=? AND (v.result<>0 OR v.score<>0 OR v.jf<>0)",
                       {id, round}),
                0);
      EXPECT_EQ(alone->SeatPlayer(seat)->CurRival->result, RESULT_NONE);
    }

    ASSERT_EQ(EnterDeals(board), 4);
    pf::test::Ui()->Clear();
    view->findChild<QPushButton*>("1093")->click();
    Settle(50);
    ASSERT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), round) << pf::test::Ui()->LastText();
    // Closing the round asks nothing about the sit-out table.
    for (const auto& m : pf::test::Ui()->Messages())
      EXPECT_EQ(m.text.find("未设胜负"), std::string::npos) << m.text;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RivalScore s JOIN Rival v ON v.id=s.RivalId JOIN achievement a ON "
                     "a.id=v.playid WHERE a.[Group]=? AND v.rival<>0",
                     {id}),
              0);

    // The standings: in memory, in the file, and on the ranking sheet, whose
    // title names the rounds it counts.
    const std::vector<Expect>& expected = byRound.at(round);
    const std::string ranking = Print(ID_REPORT_RANKING, "ranking" + std::to_string(round), true);
    EXPECT_NE(ranking.find(pf::Format("第%d轮", round)), std::string::npos) << ranking;
    // Every table that plays has its deals in: the sit-out table is not
    // waited for.
    EXPECT_EQ(ranking.find("成绩未录完"), std::string::npos) << ranking;
    for (int n = 1; n <= 9; ++n) {
      SCOPED_TRACE("pair " + std::to_string(n));
      const Expect& e = expected[static_cast<size_t>(n - 1)];
      player* p = pairs[n];
      const bool none = *e.score == '\0';
      EXPECT_NEAR(p->dszjf, e.points, 1e-4);
      EXPECT_NEAR(p->summation, none ? 0.0 : std::stod(e.score), 0.006);
      EXPECT_EQ(HasCardPercentage(*p), !none);
      EXPECT_EQ(p->EffectiveBou, e.deals);
      // The team list on screen shows the same.
      EXPECT_EQ(CTroopListModel::CellText(p, nullptr, 0, 19, Group()),
                none ? std::string() : pf::FormatFixed(p->summation, 2));
      EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RivalScore s JOIN Rival v ON v.id=s.RivalId WHERE v.playid=?",
                       {p->id}),
                e.deals);
      DbValue points;
      Dm()->pDateBise->QueryValue("SELECT TOTAL(s.score1) FROM RivalScore s JOIN Rival v ON v.id=s.RivalId "
                                  "WHERE v.playid=?",
                                  {p->id}, points);
      EXPECT_NEAR(points.AsDouble(-1), e.points, 1e-4);
      const std::vector<std::string> line = LineWords(ranking, p->name);
      const auto at = std::find(line.begin(), line.end(), p->name);
      ASSERT_LE(at + 3, line.end()) << ranking;
      if (none) {
        // The percentage's cell is empty: the line has one word fewer than
        // a pair's with a percentage, and what follows the club is not one.
        const player* other = pairs[n == 9 ? 8 : 9];
        EXPECT_EQ(line.size() + 1, LineWords(ranking, other->name).size()) << ranking;
        EXPECT_NE(at[2], "0") << ranking;
        EXPECT_NE(at[2], "0.00") << ranking;
        EXPECT_EQ(line.back(), std::to_string(p->compositor)) << ranking;
      } else {
        EXPECT_EQ(at[2], e.score) << ranking;  // after the club
      }
    }
    // Every sheet that prints the pairs' percentages: after round 1 the
    // pair that sat out has an empty cell (its line one word shorter than
    // that of a pair with 50 %) and its place after all of theirs.
    if (round == 1) {
      for (int command : {ID_REPORT_RANKING, ID_REPORT_TEAM, ID_REPORT_NAMEFROM}) {
        SCOPED_TRACE("sheet " + std::to_string(command));
        const std::string sheet = PrintAny(command, "sitout" + std::to_string(command));
        const std::vector<std::string> alone = LineWords(sheet, pairs[1]->name);
        const std::vector<std::string> played = LineWords(sheet, pairs[2]->name);
        ASSERT_FALSE(alone.empty()) << sheet;
        EXPECT_EQ(alone.size() + 1, played.size()) << sheet;
        for (const std::string& w : alone) {
          EXPECT_NE(w, "0.00") << sheet;
          EXPECT_NE(w, "0.0") << sheet;
        }
        EXPECT_EQ(alone.back(), std::to_string(pairs[1]->compositor)) << sheet;
        EXPECT_EQ(played.back(), std::to_string(pairs[2]->compositor)) << sheet;
      }
    }
    // Places follow the average percentage; a pair without one follows
    // every pair that has one.
    for (const auto& [a, pa] : pairs)
      for (const auto& [b, pb] : pairs) {
        if (HasCardPercentage(*pa) && HasCardPercentage(*pb) && pa->summation > pb->summation + 1e-3) {
          EXPECT_LT(pa->compositor, pb->compositor) << a << " " << b;
        }
        if (HasCardPercentage(*pa) && !HasCardPercentage(*pb)) {
          EXPECT_LT(pa->compositor, pb->compositor) << a << " " << b;
        }
      }
    // The file holds what memory holds.
    for (const auto& [n, p] : pairs) {
      EXPECT_EQ(Scalar("SELECT compositor FROM achievement WHERE id=?", {p->id}), p->compositor) << n;
      EXPECT_EQ(Scalar("SELECT EffectiveBou FROM achievement WHERE id=?", {p->id}), p->EffectiveBou) << n;
    }
  }

  // The results sheet after three rounds: pairs by place, each deal under
  // its number; pair 1 sat out round 1 (set 1) and has deals 10-12 and
  // 19-21 only, pair 2 sat out round 2 and pair 3 round 3.
  const std::string results = Print(ID_REPORT_RESULTS, "results", true);
  ASSERT_FALSE(results.empty());
  size_t last = 0;
  std::vector<player*> byPlace;
  for (const auto& [n, p] : pairs) byPlace.push_back(p);
  std::sort(byPlace.begin(), byPlace.end(), [](player* a, player* b) { return a->compositor < b->compositor; });
  for (player* p : byPlace) {
    const size_t at = results.find(" " + p->name + " ");
    ASSERT_NE(at, std::string::npos) << p->name << "\n" << results;
    EXPECT_GE(at, last) << p->name << " place " << p->compositor;
    last = at;
  }
  EXPECT_EQ(results.find("第3轮") != std::string::npos, true) << results;
  EXPECT_EQ(results.find("成绩未录完"), std::string::npos) << results;
  // So is the 计算表 of the pairs.
  const std::string count = PrintAny(ID_REPORT_COUNT, "count");
  EXPECT_NE(count.find("第3轮"), std::string::npos) << count;
  EXPECT_EQ(count.find("成绩未录完"), std::string::npos) << count;

  // Every report prints the same data in both scripts: the names and the
  // numbers each sheet carries. The card-pairs sheets print something.
  {
    std::vector<std::string> names = {Dm()->pSysParameter->title, Group()->name};
    for (player* p = Dm()->TroopHead; p; p = p->next) names.push_back(p->name);
    for (player* p = Dm()->PlayerHead; p; p = p->next) names.push_back(p->name);
    const int reports[] = {ID_REPORT_DISK,   ID_REPORT_NAME,  ID_REPORT_NAMEFROM, ID_REPORT_DJJFK,
                           ID_REPORT_JFCAR,  ID_REPORT_DJBP,  ID_REPORT_COUNT,    ID_REPORT_RANKING,
                           ID_REPORT_RESULTS, ID_REPORT_HONOUR, ID_REPORT_TEAM,    ID_REPORT_ROLLCALL,
                           ID_REPORT_DATASHEET, ID_REPORT_RATINGS, ID_REPORT_LEVELS};
    const std::set<int> cardSheets = {ID_REPORT_DISK, ID_REPORT_DJJFK, ID_REPORT_RANKING, ID_REPORT_RESULTS};
    for (int command : reports) {
      SCOPED_TRACE("report " + std::to_string(command));
      const std::string simplified = PrintAny(command, "s" + std::to_string(command));
      pf::SetLanguage(pf::Lang::Traditional);
      const std::string traditional = PrintAny(command, "t" + std::to_string(command));
      pf::SetLanguage(pf::Lang::Simplified);
      if (cardSheets.count(command)) {
        EXPECT_NE(simplified.find(Dm()->pSysParameter->title), std::string::npos) << simplified;
        EXPECT_NE(simplified.find(Group()->name), std::string::npos) << simplified;
      }
      EXPECT_EQ(Carried(simplified, names), Carried(traditional, names)) << simplified << "\n----\n" << traditional;
    }
  }

  // A second close request while the deals dialog asks whether to keep its
  // deals is ignored; the answer stores them; then the group is switched.
  const int number = 1;
  DeskItem* d = board->Renderer().DeskByNumber(number);
  ASSERT_TRUE(d && d->SeatPlayer(0) && d->SeatPlayer(1));
  const int winner = d->SeatPlayer(0)->number < d->SeatPlayer(1)->number ? 1 : 2;
  player* first = d->SeatPlayer(0);
  bool shownDuring = false, closed = false;
  std::shared_ptr<QuestionHook> hook;
  ASSERT_TRUE(OpenDeals(board, number, 0, [&](CPkRepeatSultsDlg* dlg) {
    Fill(dlg, number, winner);
    hook = QuestionHook::Install(pf::LoadStr(70102), [&, dlg] {
      dlg->close();
      QCloseEvent again;  // the close box again, as the window system sends it
      QApplication::sendEvent(dlg->windowHandle(), &again);
      QTest::keyClick(dlg, Qt::Key_Escape);
      shownDuring = dlg->isVisible();
    });
    pf::test::Ui()->SetNextAnswer(IDYES);
    dlg->close();
    closed = !dlg->isVisible();
  }));
  ASSERT_TRUE(hook);
  hook->Remove();
  EXPECT_EQ(hook->asked, 1);
  EXPECT_TRUE(shownDuring);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RivalScore s JOIN Rival v ON v.id=s.RivalId WHERE v.playid=? AND v.Bout=4",
                   {first->id}),
            3);

  fGroup* second = nullptr;
  for (fGroup* g = Dm()->GroupHead; g; g = g->next)
    if (g->id != id) second = g;
  ASSERT_NE(second, nullptr);
  RegisterGroupChooser([&](CMainDataSever*) { return second; });
  Title()->UpdateButtons();
  Title()->OnCommand(ID_SWITCH_GROUP);
  Settle(400);
  RegisterGroupChooser(nullptr);
  EXPECT_EQ(Dm()->pSysParameter->Group, second->id);
  EXPECT_EQ(Group(), second);
}

}  // namespace
