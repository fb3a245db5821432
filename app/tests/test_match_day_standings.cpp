// The standings an organiser prints and the totals the rosters show, from a
// competition the wizard made, through the frame: a first round's sheets
// carry their values as soon as its results are in, a round robin's sheet is
// titled by the rounds it counts, a team group's results typed per desk are
// checked and its roster's totals are the sheets' totals, and a manual
// pairing typed by start number places that entrant.
#include "match_day.h"

#include <QTreeView>
#include <cstdlib>
#include <sstream>

#include "commands.h"
#include "matchedit/ResultDialogs.h"
#include "platform/format.h"
#include "platform/random.h"
#include "platform/report/report.h"
#include "report/ReportDlgBase.h"
#include "report_actions.h"
#include "title_bar.h"
#include "pdf_text.h"

namespace {

using namespace md;

// One standings sheet as the report dialog built it: per start number the
// points and the place of its record, the round caption, and the text of
// its PDF laid out in lines by pdftotext.
struct Sheet {
  std::map<int, std::pair<std::string, std::string>> rows;
  std::map<int, std::string> totals;  // the total score as the sheet prints it
  std::string title;
  std::vector<std::string> pdfLines;
};

std::vector<std::string> PdfLines(const std::string& pdf) {
  std::vector<std::string> lines;
  std::istringstream in(pf::test::PdfText(pdf, true));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class StandingsRoadTest : public MatchDayTest {
 protected:
  void SetUp() override {
    MatchDayTest::SetUp();
    RegisterReportActions();  // as the program does at its start
  }
  // A standings command of the navigation bar; its dialog exports a PDF and
  // is read, then closed. `pointsField` holds the points on its records.
  Sheet Print(int command, const char* pointsField = "integral") {
    Sheet s;
    const std::string out = pf::test::MakeTempDir("standings_sheet");
    bool shown = false;
    dialogs->On("CReportMainDlg", [&](QDialog* d) {
      shown = true;
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport) {
        rpt::Report& r = *base->m_pReport;
        if (r.ExportDirect(rpt::kExportPdf, out + "/sheet") && !r.LastExportFiles().empty())
          s.pdfLines = PdfLines(r.LastExportFiles().front());
        if (auto p = r.ParameterByName("轮次")) s.title = p->AsString();
        const auto number = r.FieldByName("number"), points = r.FieldByName(pointsField),
                   place = r.FieldByName("compositor"), total = r.FieldByName("summation");
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          auto cell = [&rec](const rpt::Ref<rpt::Field>& f) {
            return f && f->Index() < rec.size() ? f->Display(rec[f->Index()]) : std::string();
          };
          const std::string n = cell(number);
          if (n.empty()) continue;
          s.rows[std::atoi(n.c_str())] = {cell(points), cell(place)};
          s.totals[std::atoi(n.c_str())] = cell(total);
        }
      }
      d->reject();
    });
    Nav()->OnCommand(command);
    dialogs->Off("CReportMainDlg");
    Settle(10);
    EXPECT_TRUE(shown);
    return s;
  }

  // Every entrant of `list` on the sheet with its points and place, and the
  // PDF's line of each entrant shows its total score and place after its
  // name (the columns the sheet prints).
  void ExpectValues(const Sheet& s, player* list, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(s.pdfLines.empty());
    for (player* p = list; p; p = p->next) {
      SCOPED_TRACE(p->name);
      auto it = s.rows.find(p->number);
      ASSERT_NE(it, s.rows.end());
      ASSERT_FALSE(it->second.first.empty());
      EXPECT_FLOAT_EQ(std::strtof(it->second.first.c_str(), nullptr), p->integral);
      EXPECT_EQ(it->second.second, std::to_string(p->compositor));
      const std::string total = s.totals.count(p->number) ? s.totals.at(p->number) : std::string();
      ASSERT_FALSE(total.empty());
      EXPECT_EQ(total, pf::FormatFixed(p->summation, 2));
      bool found = false;
      for (const std::string& line : s.pdfLines) {
        const std::vector<std::string> w = Words(line);
        const auto name = std::find(w.begin(), w.end(), p->name);
        if (name == w.end()) continue;
        found = true;
        // A sheet of two column sets prints two entrants on a line: the two
        // words after the name are its own.
        const auto end = w.end() - name > 3 ? name + 3 : w.end();
        EXPECT_EQ(std::vector<std::string>(name + 1, end),
                  (std::vector<std::string>{total, std::to_string(p->compositor)}))
            << line;
      }
      EXPECT_TRUE(found);
    }
  }
};

// The first round of a points group with every result in: 名次表 and 成绩表
// carry points and places.
TEST_F(StandingsRoadTest, TheFirstRoundsStandingsCarryTheirValues) {
  NewCompetition("首轮名次");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  ASSERT_EQ(Group()->doneBout, 0);
  QuickResults({Qt::Key_F3, Qt::Key_F5, Qt::Key_F4});
  ASSERT_EQ(Group()->doneBout, 0);

  const Sheet ranking = Print(ID_REPORT_RANKING);
  EXPECT_EQ(ranking.title, "第1轮");
  ExpectValues(ranking, Dm()->PlayerHead, "名次表");
  const Sheet results = Print(ID_REPORT_RESULTS);
  EXPECT_EQ(results.title, "第1轮");
  ASSERT_EQ(results.rows.size(), 6u);
  for (player* p = Dm()->PlayerHead; p; p = p->next)
    EXPECT_FLOAT_EQ(std::strtof(results.rows.at(p->number).first.c_str(), nullptr), p->integral) << p->name;
}

// A round robin: values while round 1 is still open, and after round 2 is
// closed a sheet of two rounds titled as such, not by the round to come.
TEST_F(StandingsRoadTest, ARoundRobinsSheetIsTitledByTheRoundsItCounts) {
  NewCompetition("循环名次");
  AddByHand(Players(6, 6));
  CreateMatch(1);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  QuickResults({Qt::Key_F3, Qt::Key_F4, Qt::Key_F5});
  const Sheet first = Print(ID_REPORT_RANKING);
  EXPECT_EQ(first.title, "第1轮");
  ExpectValues(first, Dm()->PlayerHead, "round 1 open");
  // The cross table too: its total column follows the six opponents'.
  const Sheet cross = Print(ID_REPORT_RESULTS, "rival7");
  ASSERT_EQ(cross.rows.size(), 6u);
  for (player* p = Dm()->PlayerHead; p; p = p->next) {
    ASSERT_FALSE(cross.rows.at(p->number).first.empty()) << p->name;
    EXPECT_FLOAT_EQ(std::strtof(cross.rows.at(p->number).first.c_str(), nullptr), p->integral) << p->name;
  }

  auto* next = Ctl<QPushButton>(Frame().RightPane(), "1093");
  next->click();
  Settle(30);
  QuickResults({Qt::Key_F4, Qt::Key_F3, Qt::Key_F5});
  next->click();
  Settle(30);
  ASSERT_EQ(Group()->doneBout, 2);
  const Sheet second = Print(ID_REPORT_RANKING);
  EXPECT_EQ(second.title, "第2轮");
  ExpectValues(second, Dm()->PlayerHead, "round 2 closed");
}

// A team group of four boards over three rounds, made by the wizard whose
// ranking pages say whom they rank, its results typed per desk
// (成绩录入 from the board): text in a match-points box is refused and
// stores nothing, and after every round the team roster's 场分 are the team
// sheet's points.
TEST_F(StandingsRoadTest, ATeamGroupsDeskResultsAndItsRosterAgreeWithTheSheets) {
  // The wizard's ranking pages are captioned by whom they rank.
  std::vector<std::string> captions;
  TeamEvent("团体场分", 4, 3, [&captions](QWizard* w, int) { captions.push_back(w->windowTitle().toStdString()); });
  EXPECT_NE(std::find(captions.begin(), captions.end(), "新建赛事-团体排名方法"), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "新建赛事-个人排名方法"), captions.end());

  // 场分 of every team as the roster shows it, by start number.
  auto roster = [&] {
    std::map<int, std::string> out;
    Title()->OnCommand(ID_ROSTER);
    Settle(20);
    auto* tree = Frame().RightPane()->findChild<QTreeView*>("troopTree");
    EXPECT_NE(tree, nullptr);
    if (!tree) return out;
    QAbstractItemModel* m = tree->model();
    int column = -1;
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8("场分")) column = c;
    EXPECT_GE(column, 0);
    for (int r = 0; r < m->rowCount() && column >= 0; ++r)
      out[m->index(r, 1).data().toString().toInt()] = m->index(r, column).data().toString().toStdString();
    Title()->OnCommand(ID_ROUNDS);
    Settle(20);
    return out;
  };

  bool refused = false;
  std::string refusal;
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto* board = Ctl<CIntegralView>(Rounds(), "1224");
    ASSERT_NE(board, nullptr);
    for (DeskItem* d = board->Renderer().first; d; d = d->d.next) {
      if (!d->SeatPlayer(0) || !d->SeatPlayer(1)) continue;
      PointAt(board, d);
      dialogs->On("CRootDiskResultsDlg", [&](QDialog* dlg) {
        dlg->activateWindow();
        Settle(10);
        for (Qt::Key k : {Qt::Key_F3, Qt::Key_F5, Qt::Key_F3, Qt::Key_F4}) QTest::keyClick(dlg->windowHandle(), k);
        if (round == 1 && !refused) {
          // The winner's box as a slip of the hand leaves it.
          const QString was = Ctl<QLineEdit>(dlg, "3060")->text();
          Ctl<QLineEdit>(dlg, "3060")->setText("abc");
          pf::test::Ui()->Clear();
          Press(dlg, "1");
          refused = dlg->isVisible();
          refusal = pf::test::Ui()->LastText();
          Ctl<QLineEdit>(dlg, "3060")->setText(was);
        }
        Press(dlg, "1");
      });
      board->OnCommand(ID_BOARD_DRAW);
      dialogs->Off("CRootDiskResultsDlg");
    }
    // Each match won 2.5:1.5 by the first team: the group's points of a won
    // and a lost match, never anything typed.
    for (player* t = Dm()->TroopHead; t; t = t->next) {
      ASSERT_NE(t->CurRival, nullptr);
      EXPECT_TRUE(t->CurRival->score == Group()->victory_c || t->CurRival->score == Group()->fail_c)
          << t->name << " " << t->CurRival->score;
    }
    const Sheet sheet = Print(ID_REPORT_TEAM);
    const std::map<int, std::string> shown = roster();
    ASSERT_EQ(shown.size(), 4u);
    for (player* t = Dm()->TroopHead; t; t = t->next) {
      SCOPED_TRACE(t->name);
      ASSERT_TRUE(sheet.rows.count(t->number));
      EXPECT_FLOAT_EQ(std::strtof(sheet.rows.at(t->number).first.c_str(), nullptr), t->integral);
      EXPECT_EQ(shown.at(t->number), pf::FormatG(t->integral));
    }
    if (round < 3) {
      NewRound();
      ASSERT_EQ(Group()->doneBout, round);
    }
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(refusal, "请输入一个数字。");
}

// 人工编排 with entrants 1 and 12: "1" typed into a side cell and Enter places
// #1, not #12 whose text begins the same; typing into a filled cell replaces
// its text; and the editor commits once, with no complaint from the view.
TEST_F(StandingsRoadTest, AManualPairingTypedByNumberPlacesThatEntrant) {
  NewCompetition("人工编号");
  AddByHand(Players(12, 4));
  // Start numbers drawn at random until one of 10 to 12 is listed before #1:
  // the pick list then offers a longer number beginning with "1" first.
  auto firstOfTheOnes = [&] {
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->number == 1 || p->number >= 10) return p->number;
    return 0;
  };
  dialogs->On("CCodeSeleDlg", [](QDialog* d) {
    Press(d, "radio10016");
    Press(d, "buttonOK");
  });
  for (unsigned seed = 1; seed <= 20 && firstOfTheOnes() == 1; ++seed) {
    pf::SeedRandom(seed);
    Ctl<QPushButton>(Roster(), "computerDrawButton")->click();
    Settle(20);
  }
  dialogs->Off("CCodeSeleDlg");
  ASSERT_GE(firstOfTheOnes(), 10);
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  player* one = Dm()->FindPlayeNumber(1, -1);
  player* twelve = Dm()->FindPlayeNumber(12, -1);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(twelve, nullptr);

  static std::vector<std::string> warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
    warnings.push_back(m.toStdString());
  });
  std::vector<std::string> cells;
  dialogs->On("CArtificalBpDLG", [&](QDialog* d) {
    d->activateWindow();
    Settle(10);
    auto* grid = Ctl<QTableView>(d, "1040");
    // The first key opens the cell's editor, the rest go to the editor.
    auto type = [&](int row, int column, const QString& keys) {
      grid->setFocus();
      grid->setCurrentIndex(grid->model()->index(row, column));
      QTest::keyClicks(grid, keys.left(1));
      QWidget* editor = QApplication::focusWidget();
      if (!editor || editor == grid) {
        ADD_FAILURE() << "no editor opened";
        return;
      }
      QTest::keyClicks(editor, keys.mid(1));
      QTest::keyClick(editor, Qt::Key_Return);
      Settle(10);
      cells.push_back(grid->model()->index(row, column).data().toString().toStdString());
    };
    type(0, 1, "1");  // a filled cell: its old text goes
    type(0, 5, "12");
    Press(d, "2");
  });
  Panel("1277")->click();
  dialogs->Off("CArtificalBpDLG");
  Settle(20);
  qInstallMessageHandler(previous);
  const std::string entry1 = "1." + one->name, entry12 = "12." + twelve->name;
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0], entry1);
  EXPECT_EQ(cells[1], entry12);
  for (const std::string& w : warnings) EXPECT_EQ(w.find("does not belong to this view"), std::string::npos) << w;
}

}  // namespace
