// A card-game pairs event by a Howell movement on match day: deals entered
// table by table through the deals dialog, a round half entered, a deal of
// an earlier round corrected and a table cleared. After each, the pairs'
// match points and percentages in memory, in the file and on the printed
// ranking sheet are those worked by hand from the deals typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bars_support.h"
#include "commands.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "eventsetup/NewCompete.h"
#include "howell_support.h"
#include "library_engines.h"
#include "match_creation.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "pdf_text.h"
#include "platform/format.h"
#include "platform/report/report.h"
#include "platform/strings.h"
#include "report/ReportDlgBase.h"
#include "report_actions.h"

using bars::Settle;

namespace {

using howell::LineWords;

// A percentage as the sheets print it: two decimals, trailing zeros dropped.
std::string Printed(double v) {
  std::string s = pf::FormatFixed(static_cast<float>(v), 2);
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    const bool dot = s.back() == '.';
    s.pop_back();
    if (dot) break;
  }
  return s;
}

class CardMatchDay : public howell::HowellTest {
 protected:
  CCycleBoutSeleBiew* View() { return qobject_cast<CCycleBoutSeleBiew*>(Frame().RightPane()); }
  CIntegralView* Board() { return View() ? View()->Board() : nullptr; }

  // Points the mouse at the first seat of table `number`.
  DeskItem* Hover(int number) { return HowellTest::Hover(Board(), number, 0); }

  // The deals dialog of table `number`, driven by `drive`; false when it did
  // not open.
  bool OpenDeals(int number, std::function<void(CPkRepeatSultsDlg*)> drive) {
    const bool opened = HowellTest::OpenDeals(Board(), number, 0, std::move(drive));
    Settle(5);
    return opened;
  }

  // A standings sheet of `command` printed to PDF and read back laid out;
  // `file` takes the name the export wrote.
  std::string Print(int command, const std::string& name, std::string* file = nullptr) {
    const std::string out = pf::test::MakeTempDir("cards_pdf");
    std::string text;
    QPointer<QTimer> t = bars::WhenShown("CReportMainDlg", [&](QDialog* d) {
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/" + name) &&
          !base->m_pReport->LastExportFiles().empty()) {
        text = pf::test::PdfText(base->m_pReport->LastExportFiles().front(), true);
        if (file) *file = base->m_pReport->LastExportFiles().front();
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

  void Button(const char* id) {
    View()->findChild<QPushButton*>(id)->click();
    Settle(50);
  }
};

// One table's deals as typed: its pairs, the set it played and, per deal,
// the winning side (1 the first pair, 2 the second) and the levels.
struct Table {
  player* first;
  player* second;
  int set;
  std::vector<std::pair<int, int>> deals;
};

// Ten pairs, three deals a round: round 1 half entered and completed,
// round 2 the same, a deal of round 1 turned round with round 3 current,
// then a table of round 2 cleared. Match points by hand: on each deal a
// table's first pair scores a point for every other table of the deal it
// beat by score (the winner's levels against none) and half for a tie, the
// second pair the rest; its percentage is its share of the comparisons (50
// with none), a pair's percentage the mean over the deals it played.
TEST_F(CardMatchDay, HalfRoundsCorrectionsAndClearsReachThePairsTheFileAndTheSheet) {
  const std::string path = MakeEvent(10, false, "桥牌更正");
  ASSERT_TRUE(Open(path));
  SetMatchEngines(CreateLibraryEngines());
  RegisterReportActions();
  pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
  ASSERT_TRUE(CreateMatch()) << pf::test::Ui()->LastText();
  const int id = Group()->id;

  std::map<std::pair<int, int>, Table> tables;  // (round, table) → its deals
  auto shown = [&] { return int(Dm()->CurBout); };
  // Table `number` of the round on show entered: the winner and levels of
  // deal k given by `deal(k)`.
  auto enter = [&](int number, std::function<std::pair<int, int>(int)> deal) {
    DeskItem* d = Board()->Renderer().DeskByNumber(number);
    ASSERT_TRUE(d && d->SeatPlayer(0) && d->SeatPlayer(1));
    Table t{d->SeatPlayer(0), d->SeatPlayer(1), d->SeatPlayer(0)->FindRival(shown())->warning, {}};
    bool done = false;
    ASSERT_TRUE(OpenDeals(number, [&](CPkRepeatSultsDlg* dlg) {
      for (int row = 0;; ++row) {
        auto* w = dlg->findChild<QComboBox*>(QString("winner%1").arg(row));
        auto* l = dlg->findChild<QComboBox*>(QString("levels%1").arg(row));
        if (!w || !l) break;
        const auto [winner, levels] = deal(row);
        w->setCurrentIndex(winner);
        l->setCurrentIndex(levels);
        t.deals.push_back({winner, levels});
      }
      dlg->findChild<QPushButton*>("1")->click();
      done = dlg->result() == QDialog::Accepted;
    }));
    ASSERT_TRUE(done) << pf::test::Ui()->LastText();
    ASSERT_EQ(t.deals.size(), 3u);
    tables[{shown(), number}] = t;
  };
  // The lower start number wins each deal by (deal + table) % 3 + 1 levels.
  auto usual = [&](int number) {
    DeskItem* d = Board()->Renderer().DeskByNumber(number);
    const int winner = d->SeatPlayer(0)->number < d->SeatPlayer(1)->number ? 1 : 2;
    return [winner, number](int k) { return std::pair{winner, (k + number) % 3 + 1}; };
  };

  // Per pair: match points and mean percentage, from the tables entered.
  auto byHand = [&] {
    struct At {
      player* first;
      player* second;
      double difference;
    };
    std::map<int, std::vector<At>> deals;  // deal number → its tables
    for (const auto& [key, t] : tables)
      for (size_t k = 0; k < t.deals.size(); ++k) {
        const auto [winner, levels] = t.deals[k];
        deals[3 * (t.set - 1) + int(k) + 1].push_back({t.first, t.second, winner == 1 ? levels : -double(levels)});
      }
    std::map<player*, std::pair<double, std::vector<double>>> scored;
    for (const auto& [deal, at] : deals)
      for (const At& x : at) {
        double m = 0;
        int s = 0;
        for (const At& y : at) {
          if (&x == &y) continue;
          ++s;
          m += y.difference < x.difference ? 1 : y.difference == x.difference ? 0.5 : 0;
        }
        const double percent = s ? std::trunc(m / s * 1000 + 0.5) / 10 : 50;
        scored[x.first].first += m;
        scored[x.first].second.push_back(percent);
        scored[x.second].first += s - m;
        scored[x.second].second.push_back(100 - percent);
      }
    std::map<int, std::pair<double, double>> out;  // number → (match points, percentage)
    for (player* t = Dm()->TroopHead; t; t = t->next) {
      const auto it = scored.find(t);
      if (it == scored.end()) {
        out[t->number] = {0, 0};
        continue;
      }
      double sum = 0;
      for (double p : it->second.second) sum += p;
      out[t->number] = {it->second.first, sum / double(it->second.second.size())};
    }
    return out;
  };

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string title;
  };
  const std::vector<Step> steps = {
      {"three tables of round 1",
       [&] {
         for (int n = 1; n <= 3; ++n) enter(n, usual(n));
       },
       "第1轮(成绩未录完)"},
      {"round 1 entered and closed",
       [&] {
         for (int n = 4; n <= 5; ++n) enter(n, usual(n));
         Button("1093");
         ASSERT_EQ(Group()->doneBout, 1) << pf::test::Ui()->LastText();
       },
       "第1轮"},
      {"three tables of round 2",
       [&] {
         ASSERT_EQ(shown(), 2);
         for (int n = 1; n <= 3; ++n) enter(n, usual(n));
       },
       "第2轮(成绩未录完)"},
      {"round 2 entered and closed",
       [&] {
         for (int n = 4; n <= 5; ++n) enter(n, usual(n));
         Button("1093");
         ASSERT_EQ(Group()->doneBout, 2) << pf::test::Ui()->LastText();
         ASSERT_EQ(shown(), 3);
       },
       "第2轮"},
      {"a deal of round 1 turned round with round 3 current",
       [&] {
         Button("1092");
         Button("1092");
         ASSERT_EQ(shown(), 1);
         const Table was = tables.at({1, 2});
         enter(2, [&was](int k) {
           auto [winner, levels] = was.deals[size_t(k)];
           return k == 0 ? std::pair{3 - winner, 3} : std::pair{winner, levels};
         });
         Button("1093");
         Button("1093");
         ASSERT_EQ(shown(), 3);
       },
       "第2轮"},
      {"a table of round 2 cleared with round 3 current",
       [&] {
         Button("1092");
         ASSERT_EQ(shown(), 2);
         ASSERT_NE(Hover(4), nullptr);
         pf::test::Ui()->SetNextAnswer(IDOK);
         Board()->OnCommand(ID_BOARD_CLEAR);
         Settle(10);
         tables.erase({2, 4});
         Button("1093");
         ASSERT_EQ(shown(), 3);
       },
       "第2轮(成绩未录完)"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    if (HasFatalFailure()) return;
    const auto expected = byHand();
    std::map<int, player*> pairs;
    for (player* t = Dm()->TroopHead; t; t = t->next) pairs[t->number] = t;
    ASSERT_EQ(pairs.size(), 10u);
    std::string rankingFile;
    const std::string ranking = Print(ID_REPORT_RANKING, "ranking", &rankingFile);
    ASSERT_FALSE(ranking.empty());
    // The export is named for the sheet it writes.
    EXPECT_NE(rankingFile.find("(名次表).pdf"), std::string::npos) << rankingFile;
    if (step.title.empty()) {
      EXPECT_EQ(ranking.find("轮"), std::string::npos) << ranking;
    } else {
      EXPECT_NE(ranking.find(step.title), std::string::npos) << ranking;
      if (step.title.find('(') == std::string::npos) {
        EXPECT_EQ(ranking.find(step.title + "("), std::string::npos) << ranking;
      }
    }
    // A pair that has played no deal yet (its table not entered) has no
    // percentage: its cell is empty, and it follows every pair with one.
    std::set<const player*> dealt;
    for (const auto& [key, t] : tables) dealt.insert({t.first, t.second});
    const player* withOne = nullptr;
    for (const auto& [number, p] : pairs)
      if (dealt.count(p) && !withOne) withOne = p;
    ASSERT_NE(withOne, nullptr);
    for (const auto& [number, values] : expected) {
      SCOPED_TRACE("pair " + std::to_string(number));
      player* p = pairs.at(number);
      EXPECT_EQ(HasCardPercentage(*p), dealt.count(p) > 0);
      for (const auto& [other, q] : pairs)
        if (dealt.count(q) && !dealt.count(p)) {
          EXPECT_LT(q->compositor, p->compositor) << other;
        }
      EXPECT_NEAR(p->dszjf, values.first, 1e-4);
      EXPECT_NEAR(p->summation, values.second, 0.006);
      DbValue points;
      Dm()->pDateBise->QueryValue("SELECT TOTAL(s.score1) FROM RivalScore s JOIN Rival v ON v.id=s.RivalId "
                                  "JOIN achievement a ON a.id=v.playid WHERE a.[Group]=? AND v.playid=?",
                                  {id, p->id}, points);
      EXPECT_NEAR(points.AsDouble(-1), values.first, 1e-4);
      const std::vector<std::string> line = LineWords(ranking, p->name);
      const auto at = std::find(line.begin(), line.end(), p->name);
      ASSERT_LE(at + 3, line.end()) << ranking;
      if (dealt.count(p)) {
        EXPECT_EQ(at[2], Printed(values.second)) << ranking;  // after the club
      } else {
        EXPECT_EQ(line.size() + 1, LineWords(ranking, withOne->name).size()) << ranking;
        EXPECT_EQ(line.back(), std::to_string(p->compositor)) << ranking;
      }
    }
    // The results sheet: each pair's row holds its share of every deal it
    // played, and those average to the 得分 beside them (a cleared table's
    // deals hold no made-up zeros).
    const std::string results = Print(ID_REPORT_RESULTS, "results");
    ASSERT_FALSE(results.empty());
    std::set<const player*> played;  // the pairs of the tables entered
    for (const auto& [key, t] : tables) played.insert({t.first, t.second});
    for (const auto& [number, values] : expected) {
      SCOPED_TRACE("results, pair " + std::to_string(number));
      player* p = pairs.at(number);
      const std::vector<std::string> line = LineWords(results, p->name);
      const auto at = std::find(line.begin(), line.end(), p->name);
      // Every pair has a row; one that played no deal yet shows no figures,
      // only its place.
      ASSERT_NE(at, line.end()) << results;
      if (!played.count(p)) {
        EXPECT_EQ(line.back(), std::to_string(p->compositor)) << results;
        continue;
      }
      // After the name, club and members: the deals' shares, then 得分 and
      // the place.
      ASSERT_GE(line.end() - at, 4) << results;
      std::vector<double> cells;
      for (auto w = at + 2; w < line.end() - 2; ++w) {
        char* end = nullptr;
        const double v = std::strtod(w->c_str(), &end);
        if (end && *end == '\0' && end != w->c_str()) cells.push_back(v);
      }
      EXPECT_EQ(line.end()[-2], Printed(values.second)) << results;
      if (cells.empty()) continue;
      double sum = 0;
      for (double v : cells) sum += v;
      EXPECT_NEAR(sum / double(cells.size()), values.second, 0.051) << results;
    }
    // Places follow the percentage.
    for (const auto& [a, pa] : pairs)
      for (const auto& [b, pb] : pairs)
        if (pa->summation > pb->summation + 1e-3) {
          EXPECT_LT(pa->compositor, pb->compositor) << a << " " << b;
        }
  }
}

}  // namespace
