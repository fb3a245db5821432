// A card-game pairs event by a Howell movement, as an organiser runs it: the
// competition made by the new-competition wizard, ten pairs, the match
// created from the team roster through the movement dialog, three rounds of
// deals entered table by table in the deals dialog, each round closed, then
// the standings and the score cards printed and read back from their PDFs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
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
#include "matchedit/ResultDialogs.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/format.h"
#include "report/ReportBoutDlg.h"
#include "platform/report/report.h"
#include "report/ReportMainDlg.h"
#include "report_actions.h"
#include "pdf_text.h"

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

// The words of the line of a layout text that holds `word` as a word.
std::vector<std::string> LineWords(const std::string& text, const std::string& word) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (std::find(words.begin(), words.end(), word) != words.end()) return words;
  }
  return {};
}

class HowellEvent : public bars::BarsTest {
 protected:
  void TearDown() override {
    SetMatchEngines(nullptr);
    BarsTest::TearDown();
  }

  // The wizard's competition of one Howell group of pairs, filled with ten
  // pairs of two players each.
  std::string MakeEvent() {
    const std::string folder = pf::test::MakeTempDir("howell");
    CNewCompete_Sheet sheet(nullptr, std::string("创建赛事"));
    NewCompeteData& d = sheet.Data();
    d.step1.title = "桥牌双人赛";
    d.step1.folder = folder;
    d.step1.partner[0] = "主办方";
    d.step1.linkMan = "张";
    d.step1.contact = "1";
    d.match.BpType = 6;
    d.match.BsType = 1;
    d.match.ToopType = 1;
    d.match.iThs = 2;
    d.match.eventType = 6;
    d.match.pkScore = 2;  // three deals a round
    EXPECT_TRUE(sheet.Save()) << pf::test::Ui()->LastText();
    const std::string path = sheet.FilePath();
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbValue id;
    db.QueryValue("SELECT id FROM [Group]", {}, id);
    me::fixture::EntrantsSpec e;
    e.players = 20;
    e.teams = 10;
    e.teamRecords = true;
    EXPECT_FALSE(me::fixture::AddEntrants(db, id.AsInt(0), e).empty());
    db.CloseMDB(true);
    return path;
  }

  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(-1);
  }

  // Every table of the shown round through the deals dialog: the side of
  // the lower start number wins each deal, by (deal + table) % 3 + 1 levels
  // (deals counted from 0), so that tables playing one deal differ.
  int EnterDeals(CIntegralView* board) {
    CArrangPlay& r = board->Renderer();
    int tables = 0;
    for (int number = 1; DeskItem* d = r.DeskByNumber(number); ++number) {
      if (!d->SeatPlayer(0) || !d->SeatPlayer(1) || r.seats.empty()) continue;
      board->SetSeleDisk(number);
      Settle(5);
      const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(board->viewport(), &move);
      const int winner = d->SeatPlayer(0)->number < d->SeatPlayer(1)->number ? 1 : 2;
      bool done = false;
      QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CPkRepeatSultsDlg*>(QApplication::activeModalWidget());
        if (!dlg) {
          if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
          return;
        }
        for (int row = 0;; ++row) {
          auto* w = dlg->findChild<QComboBox*>(QString("winner%1").arg(row));
          auto* l = dlg->findChild<QComboBox*>(QString("levels%1").arg(row));
          if (!w || !l) break;
          w->setCurrentIndex(winner);
          l->setCurrentIndex((row + number) % 3 + 1);
        }
        dlg->findChild<QPushButton*>("1")->click();
        done = dlg->result() == QDialog::Accepted;
      });
      board->OnCommand(ID_BOARD_DRAW);
      if (done) ++tables;
    }
    return tables;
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
  const std::string out = pf::test::MakeTempDir("howell_pdf");
  auto print = [&](int command, const std::string& name, bool layout = false) {
    std::string text;
    const bool standingsDialog = command == ID_REPORT_RANKING || command == ID_REPORT_RESULTS;
    QPointer<QTimer> t = bars::WhenShown(standingsDialog ? "CReportMainDlg" : "CReportBoutDlg",
                                [&](QDialog* d) {
                                  auto* base = dynamic_cast<CReportDlgBase*>(d);
                                  if (base && base->m_pReport &&
                                      base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/" + name) &&
                                      !base->m_pReport->LastExportFiles().empty())
                                    text = PdfText(base->m_pReport->LastExportFiles().front(), layout);
                                  d->reject();
                                });
    CommandContext c;
    c.dm = Dm();
    c.db = Dm()->pDateBise;
    c.parent = &f;
    RunCommandAction(command, c);
    if (t) delete t.data();
    return text;
  };
  const std::string standings = print(ID_REPORT_RANKING, "standings");
  ASSERT_FALSE(standings.empty());
  for (int team = 1; team <= 10; ++team) EXPECT_NE(standings.find(pf::Format("队%d", team)), std::string::npos) << team;
  // The ranking sheet lists the pairs by place.
  const std::string ranking = print(ID_REPORT_RANKING, "ranking", true);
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
  const std::string results = print(ID_REPORT_RESULTS, "results", true);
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
    ASSERT_GE(row.end() - (name + 1), static_cast<std::ptrdiff_t>(values.size())) << number;
    EXPECT_TRUE(std::equal(values.begin(), values.end(), name + 1))
        << number << ": " << std::accumulate(row.begin(), row.end(), std::string(), [](std::string a, const std::string& b) {
             return a + b + " ";
           });
  }

  const std::string cards = print(ID_REPORT_DJJFK, "cards");
  ASSERT_FALSE(cards.empty());
  EXPECT_NE(cards.find("队"), std::string::npos) << cards.substr(0, 300);
}

}  // namespace
