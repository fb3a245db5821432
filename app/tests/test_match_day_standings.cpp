// The standings an organiser prints and the totals the rosters show, from a
// competition the wizard made, through the frame: a first round's sheets
// carry their values as soon as its results are in, a round robin's sheet is
// titled by the rounds it counts, a team group's results typed per desk are
// checked and its roster's totals are the sheets' totals, a manual pairing
// typed by start number places that entrant, and every total follows each
// result stored: a round half entered, a correction of an earlier round and
// a cleared table.
#include "match_day.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "commands.h"
#include "datastore/DateBise.h"
#include "matchedit/ResultDialogs.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/random.h"
#include "platform/report/report.h"
#include "report/ReportDlgBase.h"
#include "report_actions.h"
#include "title_bar.h"
#include "pdf_text.h"
#include "qt_ui.h"

namespace {

using namespace md;

// One standings sheet as the report dialog built it: per start number the
// points and the place of its record, the round caption, and the text of
// its PDF laid out in lines by pdftotext.
struct Sheet {
  std::map<int, std::pair<std::string, std::string>> rows;
  std::map<int, std::string> totals;  // the total score as the sheet prints it
  std::map<int, std::map<std::string, std::string>> fields;  // further fields asked for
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
  Sheet Print(int command, const char* pointsField = "integral", const std::vector<std::string>& fields = {}) {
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
          // A team's own record comes before its members' records.
          const int key = std::atoi(n.c_str());
          if (s.rows.count(key)) continue;
          s.rows[key] = {cell(points), cell(place)};
          s.totals[key] = cell(total);
          for (const std::string& f : fields)
            if (const auto field = r.FieldByName(f)) s.fields[key][f] = cell(field);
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


// Every total the organiser sees, worked by hand from the results typed, as
// the results are corrected: per entrant its points, and each sheet's places
// follow the points where they differ.
class CorrectionTest : public StandingsRoadTest {
 protected:
  void SetUp() override {
    StandingsRoadTest::SetUp();
    // The board asks before it changes a result: yes.
    dialogs->On("CUpdateMesDlg", [](QDialog* d) { d->accept(); });
  }
  // A team event of `teams` teams of `boards` boards over `rounds` rounds,
  // from the wizard, its members imported and the match created.
  void Teams(const std::string& title, int teams, int boards, int rounds) {
    NewCompetition(title, [boards, rounds](QWizard* w, int) {
      QWidget* page = w->currentPage();
      auto* team = page->findChild<QCheckBox*>("ctl1092");
      if (!team || team->isHidden()) return;
      if (!team->isChecked()) team->click();
      Ctl<QComboBox>(page, "ctl1091")->setCurrentIndex(1);
      Ctl<QLineEdit>(page, "ctl1039")->setText(QString::number(boards));
      Ctl<QLineEdit>(page, "ctl1014")->setText(QString::number(rounds));
    });
    ASSERT_EQ(Group()->ToopType, 1);
    std::vector<Entrant> members;
    for (int t = 1; t <= teams; ++t)
      for (int b = 1; b <= boards; ++b)
        members.push_back({"队员" + std::to_string(t) + "_" + std::to_string(b), "团队" + std::to_string(t)});
    Import(members);
    ASSERT_EQ(Dm()->TroopSum, teams);
    CreateMatch(0);
    ASSERT_NE(Rounds(), nullptr);
  }

  CIntegralView* Board() { return Frame().RightPane()->findChild<CIntegralView*>(); }

  // The desks of the round on show that seat two entrants.
  std::vector<DeskItem*> Desks() {
    std::vector<DeskItem*> out;
    for (DeskItem* d = Board()->Renderer().first; d; d = d->d.next)
      if (d->SeatPlayer(0) && d->SeatPlayer(1)) out.push_back(d);
    return out;
  }

  // A command of the board's menu on the first seat of desk `d`.
  void OnDesk(DeskItem* d, int command) {
    PointAt(Board(), d);
    Board()->OnCommand(command);
    Settle(5);
  }

  // 成绩录入 of a team desk: one key per board (F3 the first team's member
  // wins, F4 loses, F5 draws).
  void DeskResults(DeskItem* d, const std::vector<Qt::Key>& keys) {
    bool shown = false;
    dialogs->On("CRootDiskResultsDlg", [&](QDialog* dlg) {
      shown = true;
      dlg->activateWindow();
      Settle(10);
      for (Qt::Key k : keys) QTest::keyClick(dlg->windowHandle(), k);
      Press(dlg, "1");
    });
    OnDesk(d, ID_BOARD_DRAW);
    dialogs->Off("CRootDiskResultsDlg");
    EXPECT_TRUE(shown);
  }

  // The points of every entrant of `iType` as the file holds them, read on a
  // connection of its own.
  std::map<int, double> FilePoints(int iType) {
    std::map<int, double> out;
    CDateBise db;
    if (db.OpenMDB(path) != 1) {
      ADD_FAILURE() << "the file did not open";
      return out;
    }
    DbRecordset rs;
    if (db.ExctSql("SELECT [number],[integral] FROM achievement WHERE [Group]=? AND [iType]=?",
                   {Group()->id, iType}, rs))
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
        out[rs.Value(0).AsInt(0)] = rs.Value(1).AsDouble(0);
    db.CloseMDB(true);
    return out;
  }

  // The points of every entrant on the roster, by start number: 场分 on a
  // team group's team roster, 积分 on an individual group's name list.
  std::map<int, std::string> RosterPoints() {
    std::map<int, std::string> out;
    Title()->OnCommand(ID_ROSTER);
    Settle(20);
    auto* tree = Frame().RightPane()->findChild<QTreeView*>("troopTree");
    auto* list = tree ? nullptr : Frame().RightPane()->findChild<QTableView*>("nameList");
    EXPECT_TRUE(tree || list);
    if (tree || list) {
      QAbstractItemModel* m = tree ? tree->model() : list->model();
      const QString caption = QString::fromUtf8(tree ? "场分" : "积分");
      const int numberColumn = tree ? 1 : 0;
      int column = -1;
      for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == caption) column = c;
      EXPECT_GE(column, 0);
      for (int r = 0; r < m->rowCount() && column >= 0; ++r)
        out[m->index(r, numberColumn).data().toString().toInt()] = m->index(r, column).data().toString().toStdString();
    }
    Title()->OnCommand(ID_ROUNDS);
    Settle(20);
    return out;
  }

  // Sheet `s` holds `expected` points (start number → points) for every
  // entrant in its records; the entrant's line of its PDF shows the total
  // score and place of its record, and the points too where the sheet
  // prints them (`printed`: a results table's running match points); the
  // places follow the totals the sheet prints.
  static void ExpectSheet(const Sheet& s, const std::map<int, double>& expected, const std::map<int, std::string>& names,
                          const std::string& what, bool printed) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(s.pdfLines.empty());
    std::map<int, double> totals;
    for (const auto& [number, points] : expected) {
      SCOPED_TRACE(names.at(number));
      ASSERT_TRUE(s.rows.count(number));
      EXPECT_EQ(std::strtod(s.rows.at(number).first.c_str(), nullptr), points);
      const std::string total = s.totals.count(number) ? s.totals.at(number) : std::string();
      ASSERT_FALSE(total.empty());
      totals[number] = std::strtod(total.c_str(), nullptr);
      bool found = false;
      for (const std::string& line : s.pdfLines) {
        const std::vector<std::string> w = Words(line);
        const auto name = std::find(w.begin(), w.end(), names.at(number));
        if (name == w.end()) continue;
        found = true;
        const std::vector<std::string> pair = {total, s.rows.at(number).second};
        EXPECT_NE(std::search(name, w.end(), pair.begin(), pair.end()), w.end()) << line;
        if (printed) {
          EXPECT_NE(std::find(name, w.end(), pf::FormatG(points)), w.end()) << line;
        }
        break;
      }
      EXPECT_TRUE(found);
    }
    for (const auto& [a, ta] : totals)
      for (const auto& [b, tb] : totals)
        if (ta > tb) {
          EXPECT_LT(std::atoi(s.rows.at(a).second.c_str()), std::atoi(s.rows.at(b).second.c_str()))
              << names.at(a) << " " << ta << " / " << names.at(b) << " " << tb;
        }
  }

  static std::map<int, std::string> Names(player* list) {
    std::map<int, std::string> out;
    for (player* p = list; p; p = p->next) out[p->number] = p->name;
    return out;
  }
};

// Boards 2:0 and 1:1 typed at a team desk, the match points typed as a draw
// and confirmed with 是: the match is a draw in every figure derived from
// it (match points, 小分, the match counts, the desk's marks, the file and
// the team sheet), the boards keep their results.
TEST_F(CorrectionTest, AConfirmedDeskOverrideIsAppliedWhole) {
  Teams("改判", 4, 2, 3);
  const fGroup* g = Group();
  const std::vector<DeskItem*> desks = Desks();
  ASSERT_EQ(desks.size(), 2u);
  player* a = desks[0]->SeatPlayer(0);
  player* b = desks[0]->SeatPlayer(1);
  player* c = desks[1]->SeatPlayer(0);
  player* d = desks[1]->SeatPlayer(1);
  ASSERT_TRUE(a && b && c && d);
  bool shown = false;
  std::string asked;
  dialogs->On("CRootDiskResultsDlg", [&](QDialog* dlg) {
    shown = true;
    dlg->activateWindow();
    Settle(10);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F3);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F5);
    const QString draw = QString::fromStdString(pf::FormatG(g->deuce_c));
    Ctl<QLineEdit>(dlg, "3060")->setText(draw);
    Ctl<QLineEdit>(dlg, "3061")->setText(draw);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDYES);
    Press(dlg, "1");
    asked = pf::test::Ui()->LastText();
  });
  OnDesk(desks[0], ID_BOARD_DRAW);
  dialogs->Off("CRootDiskResultsDlg");
  ASSERT_TRUE(shown);
  EXPECT_NE(asked.find(pf::LoadStr(70202)), std::string::npos) << asked;
  DeskResults(desks[1], {Qt::Key_F3, Qt::Key_F3});

  // By hand: a and b drew, c beat d. 小分 counts the points of the
  // opponents beaten, half of those drawn with.
  struct Want {
    player* team;
    double points, small;
    int wins, draws;
    unsigned char result;
  };
  const std::vector<Want> want = {{a, g->deuce_c, g->deuce_c / 2, 0, 1, RESULT_DRAW},
                                  {b, g->deuce_c, g->deuce_c / 2, 0, 1, RESULT_DRAW},
                                  {c, g->victory_c, g->fail_c, 1, 0, RESULT_WIN},
                                  {d, g->fail_c, 0, 0, 0, RESULT_LOSS}};
  const Sheet team = Print(ID_REPORT_TEAM, "integral", {"CycleSum", "VicCSum"});
  const std::map<int, double> file = FilePoints(1);
  for (const Want& w : want) {
    SCOPED_TRACE(w.team->name);
    const Rival* r = w.team->FindRival(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->result, w.result);
    EXPECT_FLOAT_EQ(w.team->integral, w.points);
    EXPECT_FLOAT_EQ(w.team->CycleSum, w.small);
    EXPECT_EQ(w.team->vicCSum, w.wins);
    EXPECT_EQ(w.team->DeuCSum, w.draws);
    EXPECT_EQ(Scalar("SELECT result FROM Rival WHERE playid=? AND Bout=1", {w.team->id}), w.result);
    EXPECT_DOUBLE_EQ(file.at(w.team->number), w.points);
    ASSERT_TRUE(team.rows.count(w.team->number));
    EXPECT_DOUBLE_EQ(std::strtod(team.rows.at(w.team->number).first.c_str(), nullptr), w.points);
    EXPECT_DOUBLE_EQ(std::strtod(team.fields.at(w.team->number).at("CycleSum").c_str(), nullptr), w.small);
    EXPECT_EQ(std::atoi(team.fields.at(w.team->number).at("VicCSum").c_str()), w.wins);
  }
  // The boards keep what was typed for them.
  int boardWins = 0, boardDraws = 0;
  for (diskplaer* m = a->MemberHead; m; m = m->next)
    if (const Rival* r = m->pPlayer ? m->pPlayer->FindRival(1) : nullptr) {
      boardWins += r->result == RESULT_WIN;
      boardDraws += r->result == RESULT_DRAW;
    }
  EXPECT_EQ(boardWins, 1);
  EXPECT_EQ(boardDraws, 1);
  // The desk marks both teams with the draw.
  auto shows = [](const DeskItem* x, const char* icon) {
    return std::count_if(x->steps.begin(), x->steps.end(),
                         [&](const DrawStep& s) { return s.kind == DrawStep::Image && s.name == icon; });
  };
  DeskItem* first = Board()->Renderer().DeskByNumber(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(shows(first, "Deuce.png"), 2);
  EXPECT_EQ(shows(first, "Success.png"), 0);
  EXPECT_EQ(shows(first, "Lost.png"), 0);
}

// One team match as typed: the two teams and a key per board.
struct TypedMatch {
  player* first;
  player* second;
  int round;
  std::vector<Qt::Key> keys;
};

// A team event of six teams on two boards: four rounds typed per desk, then
// round 2's first match turned the other way while round 4 is current, then
// a match of round 4 cleared. After each, the roster, the file and the
// teams', results and members' sheets hold the points worked from the
// matches by hand, and the sheets say which rounds they count.
TEST_F(CorrectionTest, ATeamEventsCorrectionsReachTheRosterTheFileAndEverySheet) {
  Teams("更正团体", 6, 2, 4);
  const fGroup* g = Group();
  std::vector<TypedMatch> matches;
  const std::vector<std::vector<Qt::Key>> patterns = {
      {Qt::Key_F3, Qt::Key_F3}, {Qt::Key_F4, Qt::Key_F5}, {Qt::Key_F3, Qt::Key_F4}};
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 1) NewRound();
    ASSERT_EQ(Group()->doneBout, round - 1);
    const std::vector<DeskItem*> desks = Desks();
    ASSERT_EQ(desks.size(), 3u);
    for (size_t k = 0; k < desks.size(); ++k) {
      const auto& keys = patterns[(k + size_t(round)) % patterns.size()];
      matches.push_back({desks[k]->SeatPlayer(0), desks[k]->SeatPlayer(1), round, keys});
      DeskResults(desks[k], keys);
    }
  }

  // Match points of both teams by the boards' keys.
  auto teamPoints = [&] {
    std::map<int, double> out;
    for (player* t = Dm()->TroopHead; t; t = t->next) out[t->number] = 0;
    for (const TypedMatch& m : matches) {
      double a = 0, b = 0;
      for (Qt::Key k : m.keys) {
        a += k == Qt::Key_F3 ? 1 : k == Qt::Key_F5 ? 0.5 : 0;
        b += k == Qt::Key_F4 ? 1 : k == Qt::Key_F5 ? 0.5 : 0;
      }
      out[m.first->number] += a > b ? g->victory_c : a < b ? g->fail_c : g->deuce_c;
      out[m.second->number] += a < b ? g->victory_c : a > b ? g->fail_c : g->deuce_c;
    }
    return out;
  };
  // Members' points: their boards' results as stored, each worth the
  // group's points for a win, draw or loss.
  auto memberPoints = [&] {
    std::map<int, double> out;
    for (player* p = Dm()->PlayerHead; p; p = p->next) {
      double sum = p->RivalHead ? p->RivalHead->integral : 0;
      for (Rival* r = p->RivalHead; r; r = r->next)
        sum += r->result == RESULT_WIN ? g->victory : r->result == RESULT_DRAW ? g->deuce
               : r->result == RESULT_LOSS ? g->fail : 0;
      out[p->number] = sum;
    }
    return out;
  };

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string title;
  };
  const std::vector<Step> steps = {
      {"all four rounds in", [] {}, ""},
      {"round 2's first match turned round with round 4 current",
       [&] {
         Rounds()->Tabs()->setCurrentIndex(1);
         Settle(10);
         ASSERT_EQ(Dm()->CurBout, 2);
         TypedMatch& m = *std::find_if(matches.begin(), matches.end(), [](const TypedMatch& x) { return x.round == 2; });
         DeskItem* d = nullptr;
         for (DeskItem* x : Desks())
           if (x->SeatPlayer(0) == m.first) d = x;
         ASSERT_NE(d, nullptr);
         for (Qt::Key& k : m.keys) k = k == Qt::Key_F3 ? Qt::Key_F4 : k == Qt::Key_F4 ? Qt::Key_F3 : k;
         DeskResults(d, m.keys);
         Rounds()->Tabs()->setCurrentIndex(3);
         Settle(10);
       },
       ""},
      {"a match of round 4 cleared",
       [&] {
         ASSERT_EQ(Dm()->CurBout, 4);
         DeskItem* d = Desks().front();
         OnDesk(d, ID_BOARD_CLEAR);
         matches.erase(std::find_if(matches.begin(), matches.end(), [&](const TypedMatch& x) {
           return x.round == 4 && x.first == d->SeatPlayer(0);
         }));
       },
       "第4轮(成绩未录完)"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    if (HasFatalFailure()) return;
    const std::map<int, double> teams = teamPoints(), members = memberPoints();
    const std::map<int, std::string> teamNames = Names(Dm()->TroopHead), memberNames = Names(Dm()->PlayerHead);
    // The file, read apart from the program.
    EXPECT_EQ(FilePoints(1), teams);
    EXPECT_EQ(FilePoints(0), members);
    // The team roster's 场分.
    std::map<int, std::string> shown;
    for (const auto& [n, pts] : teams) shown[n] = pf::FormatG(pts);
    EXPECT_EQ(RosterPoints(), shown);
    // The teams' standings, the results table and the members' ranking.
    const Sheet team = Print(ID_REPORT_TEAM);
    EXPECT_EQ(team.title, step.title);
    ExpectSheet(team, teams, teamNames, "团体名次", false);
    const Sheet results = Print(ID_REPORT_RESULTS);
    EXPECT_EQ(results.title, step.title);
    ExpectSheet(results, teams, teamNames, "成绩表", true);
    const Sheet ranking = Print(ID_REPORT_RANKING);
    EXPECT_EQ(ranking.title, step.title);
    ExpectSheet(ranking, members, memberNames, "名次表", false);
  }
}

// An individual points group of ten over three rounds: a first round half
// entered on the board, a table of it cleared, then completed; the second
// round entered and, with the third paired, one of its results turned
// round; then a table of the third. At every step the file, the roster's
// 积分 and both sheets hold the points worked by hand from the results
// typed, where every counted round is complete the sheets' 对手分 and 累进分
// too, and the sheets' titles say which rounds count and whether one still
// lacks a result.
TEST_F(CorrectionTest, AnIndividualEventsHalfRoundsClearsAndCorrectionsReachTheFileTheRosterAndTheSheets) {
  NewCompetition("半轮成绩");
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const fGroup* g = Group();
  // Round → entrant → the points its result gave, for the results stored;
  // round → entrant → its opponent.
  std::map<int, std::map<player*, double>> got;
  std::map<int, std::map<player*, player*>> met;
  // A command on a desk of the round on show and the points it gives its
  // two entrants; a clear takes them back.
  auto result = [&](int round, DeskItem* d, int command) {
    player* a = d->SeatPlayer(0);
    player* b = d->SeatPlayer(1);
    OnDesk(d, command);
    met[round][a] = b;
    met[round][b] = a;
    if (command == ID_BOARD_CLEAR) {
      got[round].erase(a);
      got[round].erase(b);
      return;
    }
    got[round][a] = command == ID_BOARD_WIN ? g->victory : command == ID_BOARD_DRAW ? g->deuce : g->fail;
    got[round][b] = command == ID_BOARD_LOSS ? g->victory : command == ID_BOARD_DRAW ? g->deuce : g->fail;
  };
  // The points of `p` over rounds 1 to `upTo`.
  auto total = [&](player* p, int upTo) {
    double sum = 0;
    for (const auto& [round, points] : got)
      if (round <= upTo && points.count(p)) sum += points.at(p);
    return sum;
  };
  // The desks of round `round`, its tab brought up.
  auto desksOf = [&](int round) {
    Rounds()->Tabs()->setCurrentIndex(round - 1);
    Settle(10);
    EXPECT_EQ(Dm()->CurBout, round);
    return Desks();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string title;
    int complete;  // the rounds counted when each of them is complete, else 0
  };
  // The board is built afresh whenever the round view comes back from the
  // roster: every step reads its desks anew.
  const std::vector<Step> steps = {
      {"three of five tables",
       [&] {
         const std::vector<DeskItem*> desks = Desks();
         ASSERT_EQ(desks.size(), 5u);
         result(1, desks[0], ID_BOARD_WIN);
         result(1, desks[1], ID_BOARD_DRAW);
         result(1, desks[2], ID_BOARD_LOSS);
       },
       "第1轮(成绩未录完)", 0},
      {"the first table cleared", [&] { result(1, Desks().front(), ID_BOARD_CLEAR); }, "第1轮(成绩未录完)", 0},
      {"every table in",
       [&] {
         const std::vector<DeskItem*> desks = Desks();
         result(1, desks[0], ID_BOARD_LOSS);
         result(1, desks[3], ID_BOARD_WIN);
         result(1, desks[4], ID_BOARD_DRAW);
       },
       "第1轮", 1},
      {"round 2 paired, nothing entered yet",
       [&] {
         NewRound();
         ASSERT_EQ(Group()->doneBout, 1);
       },
       "第1轮", 1},
      {"one table of round 2", [&] { result(2, Desks().front(), ID_BOARD_WIN); }, "第2轮(成绩未录完)", 0},
      {"every table of round 2",
       [&] {
         const std::vector<DeskItem*> desks = Desks();
         ASSERT_EQ(desks.size(), 5u);
         const int commands[] = {ID_BOARD_WIN, ID_BOARD_LOSS, ID_BOARD_WIN, ID_BOARD_DRAW, ID_BOARD_LOSS};
         for (size_t k = 1; k < desks.size(); ++k) result(2, desks[k], commands[k]);
       },
       "第2轮", 2},
      {"round 3 paired",
       [&] {
         NewRound();
         ASSERT_EQ(Group()->doneBout, 2);
       },
       "第2轮", 2},
      {"round 2's first table turned round with round 3 current",
       [&] {
         const std::vector<DeskItem*> second = desksOf(2);
         ASSERT_EQ(second.size(), 5u);
         // It was won by its first seat, whose first round gave it other
         // points than its opponent's: the correction moves places.
         result(2, second.front(), ID_BOARD_LOSS);
         desksOf(3);
       },
       "第2轮", 2},
      {"one table of round 3", [&] { result(3, Desks().front(), ID_BOARD_DRAW); }, "第3轮(成绩未录完)", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    if (HasFatalFailure()) return;
    std::map<int, double> expected;
    std::map<int, std::string> roster;
    std::map<int, std::pair<double, double>> criteria;  // 对手分, 累进分
    for (player* p = Dm()->PlayerHead; p; p = p->next) {
      expected[p->number] = total(p, 3);
      roster[p->number] = pf::FormatG(total(p, 3));
      if (!step.complete) continue;
      double opponents = 0, running = 0;
      for (int round = 1; round <= step.complete; ++round) {
        opponents += total(met[round].at(p), step.complete);
        running += total(p, round);
      }
      criteria[p->number] = {opponents, running};
    }
    const std::map<int, std::string> names = Names(Dm()->PlayerHead);
    EXPECT_EQ(FilePoints(0), expected);
    EXPECT_EQ(RosterPoints(), roster);
    for (int command : {ID_REPORT_RANKING, ID_REPORT_RESULTS}) {
      const Sheet sheet = Print(command, "integral", {"SmallMark", "Cumulative"});
      EXPECT_EQ(sheet.title, step.title) << command;
      ExpectSheet(sheet, expected, names, command == ID_REPORT_RANKING ? "名次表" : "成绩表", false);
      for (const auto& [number, values] : criteria) {
        SCOPED_TRACE(names.at(number));
        ASSERT_TRUE(sheet.fields.count(number));
        EXPECT_EQ(std::strtod(sheet.fields.at(number).at("SmallMark").c_str(), nullptr), values.first) << command;
        EXPECT_EQ(std::strtod(sheet.fields.at(number).at("Cumulative").c_str(), nullptr), values.second) << command;
      }
    }
  }
}

// A round robin of five over its five rounds, each with a bye: the cross
// table's cells, its totals, the ranking sheet and the file hold the points
// worked by hand from the results typed while a round is half entered,
// after a result of round 1 is turned round with round 3 current, after
// round 3's only result is cleared, and with the last round entered before
// and after 比赛结束 (cells and totals count the same rounds throughout).
// The bye column stays empty until a bye is played; closing a round with
// the bye table unscored names the bye and what to press.
TEST_F(CorrectionTest, ARoundRobinsCrossTableAgreesWithItselfAndShowsOnlyPlayedByes) {
  NewCompetition("循环轮空");
  AddByHand(Players(5, 5));
  CreateMatch(1);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
  const fGroup* g = Group();
  // Round → entrant → the points its result gave, for the results stored.
  std::map<int, std::map<player*, double>> got;
  std::set<player*> byes;  // the entrants whose bye was played
  auto shown = [&] { return int(Dm()->CurBout); };
  // A command on seat `seat` of desk `d` of the round on show.
  auto onSeat = [&](DeskItem* d, int seat, int command) {
    CArrangPlay& r = Board()->Renderer();
    const QPoint at(d->left + r.seats[size_t(seat)].Rect.left + 5, d->top - r.scrollY + r.seats[size_t(seat)].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Board()->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Board()->viewport(), &move);
    Board()->OnCommand(command);
    Settle(5);
  };
  auto play = [&](DeskItem* d, int command) {
    player* a = d->SeatPlayer(0);
    player* b = d->SeatPlayer(1);
    onSeat(d, 0, command);
    const int round = shown();
    if (command == ID_BOARD_CLEAR) {
      got[round].erase(a);
      got[round].erase(b);
      return;
    }
    got[round][a] = command == ID_BOARD_WIN ? g->victory : command == ID_BOARD_DRAW ? g->deuce : g->fail;
    got[round][b] = command == ID_BOARD_LOSS ? g->victory : command == ID_BOARD_DRAW ? g->deuce : g->fail;
  };
  auto byeDesk = [&]() -> DeskItem* {
    for (DeskItem* d = Board()->Renderer().first; d; d = d->d.next)
      if (!d->SeatPlayer(0) != !d->SeatPlayer(1)) return d;
    return nullptr;
  };
  // The bye of the round on show given its win on the bye's own seat.
  auto playBye = [&] {
    DeskItem* d = byeDesk();
    ASSERT_NE(d, nullptr);
    const int seat = d->SeatPlayer(0) ? 0 : 1;
    player* p = d->SeatPlayer(seat);
    onSeat(d, seat, ID_BOARD_WIN);
    got[shown()][p] = g->victory;
    byes.insert(p);
  };
  auto total = [&](player* p) {
    double sum = 0;
    for (const auto& [round, points] : got) sum += points.count(p) ? points.at(p) : 0;
    return sum;
  };
  // Columns: rival1..rival5 the opponents, rival6 the bye, rival7 the total.
  const std::vector<std::string> cells = {"rival1", "rival2", "rival3", "rival4", "rival5", "rival6", "rival7"};
  auto number = [](const std::string& text) {
    std::string t = text;
    t.erase(std::remove(t.begin(), t.end(), '*'), t.end());
    return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr);
  };
  // The file, the ranking sheet and the cross table against the hand's
  // totals; the sheets titled `title`.
  auto check = [&](const std::string& what, const std::string& title) {
    SCOPED_TRACE(what);
    std::map<int, double> expected;
    for (player* p = Dm()->PlayerHead; p; p = p->next) expected[p->number] = total(p);
    const std::map<int, std::string> names = Names(Dm()->PlayerHead);
    EXPECT_EQ(FilePoints(0), expected);
    const Sheet ranking = Print(ID_REPORT_RANKING);
    EXPECT_EQ(ranking.title, title);
    ExpectSheet(ranking, expected, names, "名次表", false);
    const Sheet cross = Print(ID_REPORT_RESULTS, "rival7", cells);
    EXPECT_EQ(cross.title, title);
    ASSERT_EQ(cross.fields.size(), 5u);
    for (player* p = Dm()->PlayerHead; p; p = p->next) {
      SCOPED_TRACE(p->name);
      const auto& f = cross.fields.at(p->number);
      double sum = 0;
      for (int j = 1; j <= 6; ++j) sum += number(f.at("rival" + std::to_string(j)));
      EXPECT_EQ(sum, total(p));
      EXPECT_EQ(number(f.at("rival7")), total(p));
      EXPECT_EQ(f.at("rival6").empty(), !byes.count(p)) << f.at("rival6");
    }
  };
  auto next = [&] {
    Ctl<QPushButton>(Frame().RightPane(), "1093")->click();
    Settle(30);
  };

  // Round 1: one game, then the other; the bye not yet.
  DeskItem* firstBye = byeDesk();
  ASSERT_NE(firstBye, nullptr);
  player* bye = firstBye->SeatPlayer(0) ? firstBye->SeatPlayer(0) : firstBye->SeatPlayer(1);
  const std::vector<DeskItem*> games = Desks();
  ASSERT_EQ(games.size(), 2u);
  player* const firstWinner = games[0]->SeatPlayer(0);  // the desks go when the board is rebuilt
  play(games[0], ID_BOARD_WIN);
  check("one game of round 1", "第1轮(成绩未录完)");
  play(games[1], ID_BOARD_DRAW);

  // "下一轮" with the bye table unscored: it is named as the bye, with what
  // to press; No keeps the round open.
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  next();
  EXPECT_EQ(pf::test::Ui()->LastText(),
            pf::Format(pf::LoadStr(71818).c_str(), firstBye->d.number, bye->name.c_str(), bye->name.c_str(), "胜"));
  EXPECT_EQ(Group()->doneBout, 0);
  check("round 1's games in, the bye not yet", "第1轮(成绩未录完)");
  playBye();
  check("the bye played", "第1轮");

  struct Step {
    const char* what;
    std::function<void()> act;
    std::string title;
  };
  const std::vector<Step> steps = {
      {"round 2 entered and closed",
       [&] {
         next();
         ASSERT_EQ(shown(), 2);
         const std::vector<DeskItem*> desks = Desks();
         ASSERT_EQ(desks.size(), 2u);
         play(desks[0], ID_BOARD_LOSS);
         play(desks[1], ID_BOARD_WIN);
         playBye();
         next();
         ASSERT_EQ(Group()->doneBout, 2);
         ASSERT_EQ(shown(), 3);
       },
       "第2轮"},
      {"one game of round 3", [&] { play(Desks().front(), ID_BOARD_DRAW); }, "第3轮(成绩未录完)"},
      {"round 1's first game turned round with round 3 current",
       [&] {
         Ctl<QPushButton>(Frame().RightPane(), "1092")->click();
         Ctl<QPushButton>(Frame().RightPane(), "1092")->click();
         Settle(10);
         ASSERT_EQ(shown(), 1);
         DeskItem* d = Desks().front();
         ASSERT_EQ(d->SeatPlayer(0), firstWinner);
         play(d, ID_BOARD_LOSS);
         next();
         next();
         ASSERT_EQ(shown(), 3);
         ASSERT_EQ(Group()->doneBout, 2);
       },
       "第3轮(成绩未录完)"},
      {"round 3's only result cleared", [&] { play(Desks().front(), ID_BOARD_CLEAR); }, "第2轮"},
      {"rounds 3 and 4 closed, the last round entered",
       [&] {
         for (int round = 3; round <= 5; ++round) {
           ASSERT_EQ(shown(), round);
           const std::vector<DeskItem*> desks = Desks();
           ASSERT_EQ(desks.size(), 2u);
           play(desks[0], round % 2 ? ID_BOARD_WIN : ID_BOARD_DRAW);
           play(desks[1], round % 2 ? ID_BOARD_DRAW : ID_BOARD_LOSS);
           playBye();
           if (round < 5) next();
         }
         ASSERT_EQ(Group()->doneBout, 4);
         ASSERT_EQ(byes.size(), 5u);
       },
       ""},
      {"比赛结束",
       [&] {
         next();
         ASSERT_NE(Group()->BoutExit, 0);
         ASSERT_EQ(Scalar("SELECT BoutExit FROM [Group] WHERE id=?", {Group()->id}), -1);
       },
       ""},
  };
  for (const Step& step : steps) {
    step.act();
    if (HasFatalFailure()) return;
    check(step.what, step.title);
  }
}

// Every way a result is stored: the board's menu, the results grid (a whole
// round, and one table by its hot key), a cleared table, a correction of an
// earlier round and a team desk. Each is one transaction and shows no wait
// dialog; memory, the file (every entrant's row and round records as memory
// holds them) and the ranking sheet hold the standings worked by hand.
class StoreTest : public CorrectionTest {
 protected:
  // Counts the wait dialogs shown.
  struct WaitDialogs : QObject {
    int shown = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->objectName() == "CWairStaticDlog") ++shown;
      return false;
    }
  };
  void SetUp() override {
    CorrectionTest::SetUp();
    qApp->installEventFilter(&waits);
  }
  void TearDown() override {
    qApp->removeEventFilter(&waits);
    CorrectionTest::TearDown();
  }

  // 快速登分 with a key typed on each table named by its first seat (F3 the
  // first seat wins, F4 loses, F5 draws), then 确认; `typed` gets each
  // table's two entrants in seat order.
  void Grid(const std::vector<std::pair<player*, Qt::Key>>& keys,
            std::vector<std::pair<player*, player*>>* typed = nullptr) {
    EXPECT_TRUE(InGrid([this] { Panel("1106")->click(); }, [&](CResultsInput* dlg, QTableView* grid) {
      const auto& rows = dlg->Rows().Rows();
      for (const auto& [first, key] : keys)
        for (int r = 0; r < int(rows.size()); ++r)
          if (rows[size_t(r)].pFirst == first) {
            if (typed) typed->emplace_back(rows[size_t(r)].pFirst, rows[size_t(r)].pSecond);
            GridKey(dlg, grid, r, key);
          }
      Press(dlg, "1");
    }));
  }

  // Every stored entrant's standings and every round record in the file are
  // what memory holds: no row the standings moved was left unwritten.
  void ExpectFileAsMemory() {
    CDateBise db;
    ASSERT_EQ(db.OpenMDB(path), 1);
    std::map<int, player*> byId;
    for (player* list : {Dm()->PlayerHead, Dm()->TroopHead})
      for (player* p = list; p; p = p->next)
        if (p->id > 0) byId[p->id] = p;
    DbRecordset rs;
    ASSERT_TRUE(db.ExctSql("SELECT [id],[integral],[compositor],[SmallMark],[Cumulative],[summation],[VictorySum],"
                           "[DeuceSum],[FailSum] FROM achievement WHERE [Group]=?",
                           {Group()->id}, rs));
    int rows = 0;
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext(), ++rows) {
      const player* p = byId.count(rs.Value(0).AsInt(0)) ? byId.at(rs.Value(0).AsInt(0)) : nullptr;
      ASSERT_NE(p, nullptr);
      SCOPED_TRACE(p->name);
      EXPECT_EQ(float(rs.Value(1).AsDouble(-1)), p->integral);
      EXPECT_EQ(rs.Value(2).AsInt(-1), p->compositor);
      EXPECT_EQ(float(rs.Value(3).AsDouble(-1)), p->SmallMark);
      EXPECT_EQ(float(rs.Value(4).AsDouble(-1)), p->Cumulative);
      EXPECT_EQ(float(rs.Value(5).AsDouble(-1)), p->summation);
      EXPECT_EQ(rs.Value(6).AsInt(-1), int(p->VictorySum));
      EXPECT_EQ(rs.Value(7).AsInt(-1), int(p->DeuceSum));
      EXPECT_EQ(rs.Value(8).AsInt(-1), int(p->FailSum));
    }
    EXPECT_EQ(rows, int(byId.size()));
    ASSERT_TRUE(db.ExctSql("SELECT [playid],[Bout],[result],[score],[compositor],[Seat],[rival],[integral],[order],"
                           "[warning],[jf],[move],[id] FROM Rival WHERE [playid] IN "
                           "(SELECT id FROM achievement WHERE [Group]=?)",
                           {Group()->id}, rs));
    std::map<std::pair<int, int>, std::vector<double>> file;
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
      std::vector<double>& row = file[{rs.Value(0).AsInt(0), rs.Value(1).AsInt(0)}];
      for (int c = 2; c <= 12; ++c) row.push_back(rs.Value(c).AsDouble(0));
    }
    for (const auto& [id, p] : byId)
      for (const Rival* r = p->RivalHead; r; r = r->next) {
        SCOPED_TRACE(p->name + " round " + std::to_string(r->Bout));
        ASSERT_TRUE(file.count({id, r->Bout}));
        const std::vector<double> mem = {double(r->result),   double(r->score), double(r->compositor),
                                         double(r->Seat),     double(r->rival), double(r->integral),
                                         double(r->order),    double(r->warning), double(r->jf),
                                         double(r->move),     double(r->id)};
        EXPECT_EQ(file.at({id, r->Bout}), mem);
      }
    db.CloseMDB(true);
    ExpectFileAsWholeSave();
  }

  // Every column of every entrant's row is as a save of the whole group
  // writes it from memory: the rows written after a result missed no column
  // the result or its standings moved.
  void ExpectFileAsWholeSave() {
    auto rows = [&] {
      std::vector<std::vector<std::string>> out;
      CDateBise db;
      EXPECT_EQ(db.OpenMDB(path), 1);
      DbRecordset rs;
      EXPECT_TRUE(db.ExctSql("SELECT * FROM achievement WHERE [Group]=? ORDER BY [id]", {Group()->id}, rs));
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
        std::vector<std::string>& row = out.emplace_back();
        for (int c = 0; c < rs.FieldCount(); ++c) {
          const DbValue v = rs.Value(c);
          row.push_back(rs.FieldName(c) + "=" +
                        (v.IsNull() ? std::string("NULL") : v.AsString() + pf::Format(" %.17g", v.AsDouble(0))));
        }
      }
      db.CloseMDB(true);
      return out;
    };
    const auto stored = rows();
    ASSERT_EQ(Dm()->SaveAllPlay(1), 1);
    const auto whole = rows();
    ASSERT_EQ(stored.size(), whole.size());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], whole[i]);
  }

  // The points of every entrant by start number as the file holds them.
  std::map<int, double> Expected(const std::function<double(player*)>& total) {
    std::map<int, double> out;
    for (player* p = Dm()->PlayerHead; p; p = p->next) out[p->number] = total(p);
    return out;
  }

  WaitDialogs waits;
};

TEST_F(StoreTest, EachWayOfStoringAResultIsOneTransactionWithItsStandings) {
  NewCompetition("一次存储");
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const fGroup* g = Group();
  // Round → entrant → the points its result gave.
  std::map<int, std::map<player*, double>> got;
  auto give = [&](int round, player* a, player* b, int firstResult) {
    got[round][a] = firstResult == RESULT_WIN ? g->victory : firstResult == RESULT_DRAW ? g->deuce : g->fail;
    got[round][b] = firstResult == RESULT_LOSS ? g->victory : firstResult == RESULT_DRAW ? g->deuce : g->fail;
  };
  auto board = [&](int round, DeskItem* d, int command) {
    player* a = d->SeatPlayer(0);
    player* b = d->SeatPlayer(1);
    OnDesk(d, command);
    if (command == ID_BOARD_CLEAR) {
      got[round].erase(a);
      got[round].erase(b);
    } else {
      give(round, a, b, command == ID_BOARD_WIN ? RESULT_WIN : command == ID_BOARD_DRAW ? RESULT_DRAW : RESULT_LOSS);
    }
  };
  auto grid = [&](int round, const std::vector<std::pair<player*, Qt::Key>>& keys) {
    std::vector<std::pair<player*, player*>> typed;
    Grid(keys, &typed);
    ASSERT_EQ(typed.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      const Qt::Key k = keys[i].second;
      give(round, typed[i].first, typed[i].second,
           k == Qt::Key_F3 ? RESULT_WIN : k == Qt::Key_F5 ? RESULT_DRAW : RESULT_LOSS);
    }
  };
  auto total = [&](player* p) {
    double sum = 0;
    for (const auto& [round, points] : got) sum += points.count(p) ? points.at(p) : 0;
    return sum;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    int transactions;  // -1: not a result stored
  };
  const std::vector<Step> steps = {
      {"a result from the board's menu", [&] { board(1, Desks()[0], ID_BOARD_WIN); }, 1},
      {"the rest of round 1 in the results grid",
       [&] {
         const std::vector<DeskItem*> d = Desks();
         grid(1, {{d[1]->SeatPlayer(0), Qt::Key_F5},
                  {d[2]->SeatPlayer(0), Qt::Key_F4},
                  {d[3]->SeatPlayer(0), Qt::Key_F3},
                  {d[4]->SeatPlayer(0), Qt::Key_F5}});
       },
       1},
      {"round 2 paired", [&] { NewRound(); }, -1},
      {"one table of round 2 by its hot key in the grid",
       [&] { grid(2, {{Desks()[0]->SeatPlayer(0), Qt::Key_F4}}); }, 1},
      {"a draw from the board", [&] { board(2, Desks()[1], ID_BOARD_DRAW); }, 1},
      {"a table cleared", [&] { board(2, Desks()[0], ID_BOARD_CLEAR); }, 1},
      {"the rest of round 2 from the board, one table at a time",
       [&] {
         const std::vector<DeskItem*> d = Desks();
         board(2, d[0], ID_BOARD_LOSS);
         board(2, d[2], ID_BOARD_WIN);
         board(2, d[3], ID_BOARD_WIN);
         board(2, d[4], ID_BOARD_DRAW);
       },
       4},
      {"round 3 paired", [&] { NewRound(); }, -1},
      {"round 1's first table turned round with round 3 current",
       [&] {
         Rounds()->Tabs()->setCurrentIndex(0);
         Settle(10);
         ASSERT_EQ(Dm()->CurBout, 1);
         board(1, Desks()[0], ID_BOARD_LOSS);
         Rounds()->Tabs()->setCurrentIndex(2);
         Settle(10);
       },
       1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    waits.shown = 0;
    const int commits = Commits(step.act);
    if (HasFatalFailure()) return;
    if (step.transactions >= 0) {
      EXPECT_EQ(commits, step.transactions);
      EXPECT_EQ(waits.shown, 0);
    }
    for (player* p = Dm()->PlayerHead; p; p = p->next) EXPECT_EQ(p->integral, total(p)) << p->name;
    const std::map<int, double> expected = Expected(total);
    EXPECT_EQ(FilePoints(0), expected);
    ExpectFileAsMemory();
    const Sheet sheet = Print(ID_REPORT_RANKING);
    ExpectSheet(sheet, expected, Names(Dm()->PlayerHead), "名次表", false);
  }
}

// 成绩录入 of a team desk: the boards' results, the match points of both
// teams and the standings in one transaction.
TEST_F(StoreTest, ATeamDesksResultsAreOneTransactionWithTheirStandings) {
  Teams("团队一次存储", 4, 2, 2);
  const fGroup* g = Group();
  const std::vector<DeskItem*> desks = Desks();
  ASSERT_EQ(desks.size(), 2u);
  std::map<player*, double> points;
  // The first team wins one board and draws the other.
  for (size_t k = 0; k < desks.size(); ++k) {
    SCOPED_TRACE(k);
    DeskItem* d = Desks()[k];
    player* a = d->SeatPlayer(0);
    player* b = d->SeatPlayer(1);
    waits.shown = 0;
    EXPECT_EQ(Commits([&] { DeskResults(d, {Qt::Key_F3, Qt::Key_F5}); }), 1);
    EXPECT_EQ(waits.shown, 0);
    points[a] = g->victory_c;
    points[b] = g->fail_c;
    std::map<int, double> expected;
    for (player* t = Dm()->TroopHead; t; t = t->next) {
      expected[t->number] = points.count(t) ? points.at(t) : 0;
      EXPECT_EQ(t->integral, expected[t->number]) << t->name;
    }
    EXPECT_EQ(FilePoints(1), expected);
    ExpectFileAsMemory();
  }
}

// A program killed at any step of storing a result (before each statement
// of it, the commit among them) leaves the file with the old result and the
// old standings or the new result and the new standings, never one without
// the other; a store the file refuses half way leaves the file as it was and
// memory as the file.
TEST_F(StoreTest, AKillAtEveryStepOfAStoreLeavesResultsAndStandingsAgreeing) {
  NewCompetition("中断存储");
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const fGroup* g = Group();
  // Round → start number → the points its result gave (a refused store
  // reads the records again: entrants are known by number).
  std::map<int, std::map<int, double>> got;
  auto give = [&](std::map<int, std::map<int, double>>& to, int round, DeskItem* d, int command) {
    to[round][d->SeatPlayer(0)->number] = command == ID_BOARD_WIN ? g->victory : g->fail;
    to[round][d->SeatPlayer(1)->number] = command == ID_BOARD_WIN ? g->fail : g->victory;
  };
  for (DeskItem* d : Desks()) {
    give(got, 1, d, ID_BOARD_WIN);
    OnDesk(d, ID_BOARD_WIN);
  }
  NewRound();
  {
    DeskItem* d = Desks()[0];
    give(got, 2, d, ID_BOARD_LOSS);
    OnDesk(d, ID_BOARD_LOSS);
  }
  auto points = [&](const std::map<int, std::map<int, double>>& from) {
    std::map<int, double> out;
    for (player* p = Dm()->PlayerHead; p; p = p->next) {
      double sum = 0;
      for (const auto& [round, m] : from) sum += m.count(p->number) ? m.at(p->number) : 0;
      out[p->number] = sum;
    }
    return out;
  };
  // The stored result of `p`'s round `round`.
  auto stored = [&](int playId, int round) {
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbValue v;
    db.QueryValue("SELECT [result] FROM Rival WHERE [playid]=? AND [Bout]=?", {playId, round}, v);
    db.CloseMDB(true);
    return v.AsInt(-1);
  };
  // The board stores without asking first: a child process runs no dialog.
  WritePrivateProfileString("SysParameter", "PairBoardUpdta", "0", CMainDataSever::SettingsFile());
  struct Action {
    const char* what;
    int round;       // the round whose result changes
    int desk;        // its desk
    int command;
    int shownRound;  // the tab it is entered on
  };
  for (const Action& a : {Action{"a result of round 2", 2, 1, ID_BOARD_WIN, 2},
                          Action{"round 1's first table turned round", 1, 0, ID_BOARD_LOSS, 1}}) {
    SCOPED_TRACE(a.what);
    Rounds()->Tabs()->setCurrentIndex(a.shownRound - 1);
    Settle(10);
    DeskItem* d = Desks()[size_t(a.desk)];
    // A store the file refuses reads the records again: the entrant is
    // known by its row.
    const int firstId = d->SeatPlayer(0)->id, firstNumber = d->SeatPlayer(0)->number;
    const int oldResult = stored(firstId, a.round);
    std::map<int, std::map<int, double>> after = got;
    give(after, a.round, d, a.command);
    const int newResult = a.command == ID_BOARD_WIN ? RESULT_WIN : RESULT_LOSS;
    ASSERT_NE(oldResult, newResult);
    const std::map<int, double> oldPoints = points(got), newPoints = points(after);
    ASSERT_EQ(FilePoints(0), oldPoints);
    const std::string before = path + ".before";
    ASSERT_TRUE(std::filesystem::copy_file(path, before, std::filesystem::copy_options::overwrite_existing));
    const int killed = KillAtEachStatement(
        [&] {
          // The store as the board's command makes it (the result's rows in
          // a transaction of their own, then the standings), without drawing.
          DeskItem* at = Desks()[size_t(a.desk)];
          player* x = at->SeatPlayer(0);
          player* y = at->SeatPlayer(1);
          Rounds()->StoreResults([&] {
            const bool won = a.command == ID_BOARD_WIN;
            x->CurRival->result = won ? RESULT_WIN : RESULT_LOSS;
            x->CurRival->score = won ? g->victory : g->fail;
            y->CurRival->result = won ? RESULT_LOSS : RESULT_WIN;
            y->CurRival->score = won ? g->fail : g->victory;
            CDbTransaction tx(*Dm()->pDateBise);
            if (Dm()->SaveRival(x, x->CurRival) && Dm()->SaveRival(y, y->CurRival)) tx.Commit();
            Rounds()->OnResultsChanged();
          });
        },
        [&](bool finished) {
          const int result = stored(firstId, a.round);
          ASSERT_TRUE(result == oldResult || result == newResult) << result;
          EXPECT_EQ(FilePoints(0), result == newResult ? newPoints : oldPoints);
          EXPECT_EQ(result == newResult, finished) << "only a store run to its end commits";
        });
    // The store that ran to its end is taken back: this program still holds
    // the file as it was before.
    ASSERT_TRUE(std::filesystem::copy_file(before, path, std::filesystem::copy_options::overwrite_existing));
    EXPECT_GT(killed, 3);
    // A store the file refuses at its commit: the file and memory keep the
    // old result and standings.
    pf::test::Ui()->Clear();
    DbConnection::SetFaultHook([](const std::string& sql) { return sql == "COMMIT" ? SQLITE_IOERR : 0; });
    OnDesk(Desks()[size_t(a.desk)], a.command);
    DbConnection::SetFaultHook(nullptr);
    EXPECT_GT(pf::test::Ui()->Count(), 0u) << "the failure is reported";
    EXPECT_EQ(stored(firstId, a.round), oldResult);
    EXPECT_EQ(FilePoints(0), oldPoints);
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->number == firstNumber) {
        EXPECT_EQ(p->RivalHead && p->CurRival ? int(p->CurRival->result) : -1, oldResult);
      }
    std::map<int, double> memory;
    for (player* p = Dm()->PlayerHead; p; p = p->next) memory[p->number] = p->integral;
    EXPECT_EQ(memory, oldPoints);
    // Stored for good.
    OnDesk(Desks()[size_t(a.desk)], a.command);
    EXPECT_EQ(stored(firstId, a.round), newResult);
    EXPECT_EQ(FilePoints(0), newPoints);
    got = after;
  }
}

// 删除最后轮 names what goes as the organiser counts it: tables, or the
// matches of a team group, a withdrawn entrant's round sat out being no
// result. The round's rows leave the file with it, and the standings without
// it are stored in the same transaction.
// A store the file refuses whose records then cannot be read again either:
// the organiser is told, naming the file; the file keeps the old result and
// standings, and nothing half read is shown or written back.
TEST_F(StoreTest, AStoreTheFileRefusesThatCannotBeReadAgainSaysSoAndShowsNothing) {
  NewCompetition("再次读取失败");
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  WritePrivateProfileString("SysParameter", "PairBoardUpdta", "0", CMainDataSever::SettingsFile());
  OnDesk(Desks()[0], ID_BOARD_WIN);
  const std::map<int, double> before = FilePoints(0);
  const std::string rows = Dm()->pDateBise->FilePath;
  pf::test::Ui()->Clear();
  DbConnection::SetFaultHook([](const std::string& sql) {
    return sql == "COMMIT" || sql.rfind("SELECT * FROM achievement", 0) == 0 ? SQLITE_IOERR : 0;
  });
  OnDesk(Desks()[1], ID_BOARD_WIN);
  DbConnection::SetFaultHook(nullptr);
  bool told = false;
  for (const auto& m : pf::test::Ui()->Messages())
    if (m.text == pf::Format(pf::LoadStr(71896).c_str(), rows.c_str())) told = true;
  EXPECT_TRUE(told) << pf::test::Ui()->LastText();
  EXPECT_EQ(FilePoints(0), before);
  EXPECT_EQ(Dm()->PlayerHead, nullptr);
  EXPECT_TRUE(Desks().empty());
  // Nothing is written afterwards: the file still holds every entrant.
  const int commits = Commits([&] { Rounds()->OnResultsChanged(); });
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(FilePoints(0), before);
}

TEST_F(StoreTest, DeletingTheLastRoundNamesItsTablesAndTakesItsRowsAlong) {
  // The question 删除最后轮 asks, answered `answer`.
  auto ask = [&](int answer) {
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    Panel("1071")->click();
    Settle(20);
    const auto shown = pf::test::Ui()->Messages();
    return shown.empty() ? std::string() : shown.front().text;
  };
  auto rowsOf = [&](int round) {
    return Scalar("SELECT COUNT(*) FROM Rival WHERE [Bout]=? AND [playid] IN (SELECT id FROM achievement WHERE "
                  "[Group]=?)",
                  {round, Group()->id});
  };
  const std::string question = pf::LoadStr(66401);

  NewCompetition("删除轮次");
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  // Round 1: the first table's first seat withdraws, the others win.
  {
    const std::vector<DeskItem*> d = Desks();
    OnDesk(d[0], ID_BOARD_WITHDRAW);
    for (size_t k = 1; k < d.size(); ++k) OnDesk(d[k], ID_BOARD_WIN);
  }
  const std::map<int, double> afterRound1 = FilePoints(0);
  NewRound();
  ASSERT_EQ(Group()->doneBout, 1);
  ASSERT_GT(rowsOf(2), 0);
  // Nothing entered: the withdrawn entrant's round sat out is no result.
  EXPECT_EQ(ask(IDCANCEL), question + pf::Format(pf::LoadStr(71872).c_str(), 2));
  EXPECT_EQ(Group()->doneBout, 1);
  // Two tables entered.
  OnDesk(Desks()[0], ID_BOARD_WIN);
  OnDesk(Desks()[1], ID_BOARD_DRAW);
  int commits = 0;
  std::string asked;
  waits.shown = 0;
  commits = Commits([&] { asked = ask(IDOK); });
  EXPECT_EQ(asked, question + pf::Format(pf::LoadStr(71813).c_str(), 2, 2));
  EXPECT_EQ(commits, 1) << "the round's rows and the standings without it go together";
  EXPECT_EQ(waits.shown, 0);
  EXPECT_EQ(Group()->doneBout, 0);
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), 0);
  EXPECT_EQ(rowsOf(2), 0);
  EXPECT_EQ(Rounds()->Tabs()->count(), 1);
  EXPECT_EQ(FilePoints(0), afterRound1);
  ExpectFileAsMemory();
  // Paired again, the round is made afresh.
  NewRound();
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_EQ(rowsOf(2), 10);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE [Bout]=2 AND [result]<>0 AND [result]<>5 AND [playid] IN "
                   "(SELECT id FROM achievement WHERE [Group]=?)",
                   {Group()->id}),
            0);
}

TEST_F(StoreTest, DeletingATeamGroupsLastRoundCountsItsMatches) {
  Teams("删除团队轮次", 4, 2, 3);
  for (DeskItem* d : Desks()) DeskResults(d, {Qt::Key_F3, Qt::Key_F3});
  NewRound();
  ASSERT_EQ(Group()->doneBout, 1);
  DeskResults(Desks()[0], {Qt::Key_F3, Qt::Key_F4});
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  Panel("1071")->click();
  Settle(20);
  const auto shown = pf::test::Ui()->Messages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().text, pf::LoadStr(66401) + pf::Format(pf::LoadStr(71871).c_str(), 2, 1));
  EXPECT_EQ(Group()->doneBout, 1);
}

// The results grid keeps its keys: after a table number it has not got
// (the real message box, as the organiser sees it) the focus is in the grid
// again, the next number picks its table and F3 gives it the result; 确认
// with nothing typed says so and keeps the grid open.
TEST_F(StoreTest, TheResultsGridKeepsItsKeysAfterATableItHasNot) {
  NewCompetition("快速登分键");
  AddByHand(Players(10, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  DeskItem* third = nullptr;
  for (DeskItem* d : Desks())
    if (d->d.number == 3) third = d;
  ASSERT_NE(third, nullptr);
  player* first = third->SeatPlayer(0);
  const auto scripted = ui::SetHandler(std::make_shared<QtUiHandler>());
  bool boxShown = false;
  dialogs->On("QMessageBox", [&](QDialog* d) {
    boxShown = true;
    d->accept();
  });
  bool focused = false;
  const bool shown = InGrid([this] { Panel("1106")->click(); }, [&](CResultsInput* d, QTableView* grid) {
    grid->setFocus();
    Settle(5);
    QTest::keyClicks(grid, "9");  // five tables only
    Settle(20);
    d->activateWindow();
    Settle(5);
    focused = d->focusWidget() == grid;
    QTest::keyClicks(d->focusWidget() ? d->focusWidget() : grid, "3");
    Settle(5);
    QTest::keyClick(d->windowHandle(), Qt::Key_F3);
    Settle(5);
    Press(d, "1");
  });
  dialogs->Off("QMessageBox");
  ui::SetHandler(scripted);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(focused);
  ASSERT_NE(first->CurRival, nullptr);
  EXPECT_EQ(first->CurRival->result, RESULT_WIN);
  EXPECT_EQ(Scalar("SELECT [result] FROM Rival WHERE [playid]=? AND [Bout]=1", {first->id}), RESULT_WIN);

  // 确认 with nothing typed.
  bool stayed = false;
  const int commits = Commits([&] {
    EXPECT_TRUE(InGrid([this] { Panel("1106")->click(); }, [&](CResultsInput* d, QTableView*) {
      pf::test::Ui()->Clear();
      Press(d, "1");
      stayed = d->isVisible();
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(71873));
      Press(d, "2");
    }));
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(commits, 0);
}

}  // namespace
