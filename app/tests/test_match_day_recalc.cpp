// The program's own recalculation of every round (重新计算成绩 with
// 计算所有轮次) as the judge of every stored change: after the match is made
// and before any result, a result, a grid's 确认, a correction of an earlier
// round, a cleared table or a knockout round entered again, in every
// competition system, the recalculation finds nothing to change in any
// column of the entrants' rows or of their round records. Each change runs
// from a competition the wizard made, through the frame, and the knockout's
// stored points are checked against the bracket worked by hand, in the file
// and on the points cards and results sheet.
// The recalculation takes each round's places from that round's results, so
// the places every earlier round's records hold are judged too.
//
// A further kind of change joins the table as one more Step of a system's
// list in `Systems()` (the card-game pairs event keeps its own list, as it
// is made on a fixture of its own): `act` drives the frame; `keepsFile` for
// a command answered No, whose file must keep every byte; `commits` the
// transactions it must store in (-1: not checked). After every step the
// recalculation of every round must find nothing to change, and a knockout's
// points must be the bracket's.
#include "match_day.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "commands.h"
#include "datastore/DateBise.h"
#include "edit_actions.h"
#include "elim_edit_view.h"
#include "eventsetup/GoupDialog.h"
#include "eventsetup/PageState.h"
#include "eventsetup/RankingRules.h"
#include "howell_support.h"
#include "outbar_view.h"
#include "pairboard/BracketEditor.h"
#include "pairboard/EliminateEditDoc.h"
#include "platform/format.h"
#include "platform/report/report.h"
#include "platform/ui_script.h"
#include "report/ReportDlgBase.h"
#include "report_actions.h"
#include "stored_rows.h"

namespace {

using namespace md;

// 重新计算成绩 from the navigation bar, every round ticked (a knockout asks
// nothing).
void RecalcAll(COutbarView* nav, Dialogs& dialogs, bool every = true) {
  dialogs.On("CSetResults", [every](QDialog* d) {
    if (auto* all = d->findChild<QCheckBox*>("ctl1172")) all->setChecked(every);
    if (auto* ok = d->findChild<QPushButton*>("ctl1")) ok->click();
    else if (auto* one = d->findChild<QPushButton*>("1")) one->click();
  });
  pf::test::Ui()->Clear();
  nav->OnCommand(ID_RECALC);
  dialogs.Off("CSetResults");
  Settle(30);
  EXPECT_EQ(pf::test::Ui()->LastText(), "计算完成");
}

// The recalculation of every round (or, without `every`, of the latest)
// changes nothing the change stored.
void ExpectRecalcKeepsEverything(const std::string& path, int group, COutbarView* nav, Dialogs& dialogs,
                                 bool every = true) {
  const StoredRows before = StoredOf(path, group);
  ASSERT_FALSE(before.empty());
  RecalcAll(nav, dialogs, every);
  const StoredRows after = StoredOf(path, group);
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(md::DifferingRows(before, after), 0) << "rows the recalculation changed";
}

class RecalcOracleTest : public MatchDayTest {
 protected:
  void SetUp() override {
    MatchDayTest::SetUp();
    RegisterReportActions();
    RegisterDataEditingActions();  // the program's commands, as at its start
    // The board asks before it changes a result: yes.
    dialogs->On("CUpdateMesDlg", [](QDialog* d) { d->accept(); });
  }

  void ExpectRecalcKeepsEverything() { ::ExpectRecalcKeepsEverything(path, Group()->id, Nav(), *dialogs); }

  // No round record holds a result its opponent's record contradicts.
  void ExpectNoContradiction() {
    EXPECT_EQ(Scalar("SELECT count(*) FROM Rival a JOIN Rival b ON a.Bout=b.Bout AND a.Seat=b.Seat AND a.Seat>0 "
                     "AND a.playid<b.playid JOIN achievement pa ON pa.id=a.playid JOIN achievement pb ON "
                     "pb.id=b.playid WHERE pa.[Group]=? AND pb.[Group]=? AND NOT ((a.result=1 AND b.result=2) OR "
                     "(a.result=2 AND b.result=1) OR (a.result=3 AND b.result=3) OR (a.result=0 AND b.result=0))",
                     {Group()->id, Group()->id}),
              0);
  }

  // ---- points, round robin and team rounds ----
  CIntegralView* Board() { return Frame().RightPane()->findChild<CIntegralView*>(); }
  void ShowRound(int round) {
    if (Rounds()) {
      Rounds()->Tabs()->setCurrentIndex(round - 1);
    } else {
      // The fixed-schedule view steps back and forth one round at a time
      // (forth only over closed rounds: the next step closes the latest).
      ASSERT_LE(round, Group()->doneBout + 1);
      for (int guard = 0; guard < 20 && Dm()->CurBout != round; ++guard) {
        Ctl<QPushButton>(Frame().RightPane(), Dm()->CurBout > round ? "1092" : "1093")->click();
        Settle(5);
      }
    }
    Settle(10);
    ASSERT_EQ(Dm()->CurBout, round);
  }
  void LatestRound() { ShowRound(Group()->doneBout + 1); }
  void OnDesk(int table, int command) {
    DeskItem* d = Board()->Renderer().DeskByNumber(table);
    ASSERT_NE(d, nullptr) << "table " << table;
    PointAt(Board(), d);
    Board()->OnCommand(command);
    Settle(5);
  }

  // The desk `select`'s first seat selected as by a click, then the pointer
  // on `hover`'s first seat.
  void SelectAndPoint(int select, int hover) {
    CArrangPlay& r = Board()->Renderer();
    DeskItem* s = r.DeskByNumber(select);
    DeskItem* h = r.DeskByNumber(hover);
    ASSERT_TRUE(s && h);
    Board()->SetSeleDisk(select);
    Settle(5);
    const QPoint at(s->left + r.seats[0].Rect.left + 5, s->top - r.scrollY + r.seats[0].Rect.top + 5);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(Board()->viewport()->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Board()->viewport(), &press);
    h = r.DeskByNumber(hover);
    ASSERT_NE(h, nullptr);
    PointAt(Board(), h);
  }

  // 交换座位: the first seats of desks `select` and `hover` change places.
  void SwapFirstSeats(int select, int hover) {
    SelectAndPoint(select, hover);
    if (HasFatalFailure()) return;
    Board()->OnCommand(ID_BOARD_SWAPSEAT);
    Settle(5);
  }

  // 添加成员 on the round's panel: one entrant typed into the editor.
  void AddLatecomer(const std::string& name) {
    bool shown = false;
    dialogs->On("CPlayEdit", [&](QDialog* d) {
      shown = true;
      Ctl<QLineEdit>(d, "1042")->setText(QString::fromStdString(name));
      Press(d, "1");
      if (d->isVisible()) d->reject();
    });
    Panel("1076")->click();
    dialogs->Off("CPlayEdit");
    Settle(20);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Scalar("SELECT count(*) FROM achievement WHERE name=? AND [Group]=?", {name, Group()->id}), 1);
  }
  // 人工编排 of the shown round from a pasted table (first side, result and
  // second side in columns 1, 5 and 9): the round's entrants, all but those
  // sitting it out, paired first against last by start number, `results`
  // ("2:0", "1:1", ... or none) cycling over the boards; an odd one out
  // alone on the last board.
  void PairByHand(const std::vector<std::string>& results) {
    std::vector<player*> in;
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->CurRival && p->CurRival->result != RESULT_OUT) in.push_back(p);
    std::sort(in.begin(), in.end(), [](const player* a, const player* b) { return a->number < b->number; });
    std::string text;
    size_t board = 0;
    for (size_t i = 0, j = in.size(); i < j; ++i) {
      const bool alone = i + 1 == j;
      const std::string result = alone || results.empty() ? "" : results[board % results.size()];
      text += pf::Format("%d\tA\t\t\t%s\t\t\tB\t", in[i]->number, result.c_str());
      if (!alone) text += std::to_string(in[--j]->number);
      text += "\r\n";
      ++board;
    }
    ui::SetClipboardReader([text] { return text; });
    bool shown = false;
    dialogs->On("CArtificalBpDLG", [&](QDialog* d) {
      shown = true;
      dialogs->On("CPasetSet", [](QDialog* s) { Press(s, "1"); });
      Press(d, "1335");
      dialogs->Off("CPasetSet");
      Press(d, "1");
      EXPECT_FALSE(d->isVisible()) << pf::test::Ui()->LastText();
      if (d->isVisible()) d->reject();
    });
    Panel("1277")->click();
    dialogs->Off("CArtificalBpDLG");
    ui::SetClipboardReader(nullptr);
    Settle(20);
    EXPECT_TRUE(shown);
  }
  // 编辑组别信息: the first two tie-breaks of the ranking page change places.
  void TurnTieBreaksRound() {
    bool shown = false;
    dialogs->On("CGoupDialog", [&](QDialog* d) {
      shown = true;
      auto* dlg = static_cast<CGoupDialog*>(d);
      QWidget* page = dlg->PageWidget(CGoupDialog::kRankingPage);
      auto* chosen = page ? page->findChild<QListWidget*>(QString::fromStdString(es::ControlName(es::rk::kChosen)))
                          : nullptr;
      ASSERT_NE(chosen, nullptr);
      if (chosen->count() < 2) {
        // One more tie-break chosen from those offered, put first.
        auto* offered = page->findChild<QListWidget*>(QString::fromStdString(es::ControlName(es::rk::kAvailable)));
        ASSERT_TRUE(offered && offered->count() > 0);
        offered->setCurrentRow(0);
        Press(page, QString::fromStdString(es::ControlName(es::rk::kChoose)));
        for (int guard = 0; guard < 10 && chosen->currentRow() > 0; ++guard)
          Press(page, QString::fromStdString(es::ControlName(es::rk::kUp)));
      } else {
        chosen->setCurrentRow(0);
        Press(page, QString::fromStdString(es::ControlName(es::rk::kDown)));
      }
      Press(d, QString::fromStdString(es::ControlName(CGoupDialog::kOk)));
      if (d->isVisible()) d->reject();
    });
    Nav()->OnCommand(ID_EDIT_GROUP);
    dialogs->Off("CGoupDialog");
    Settle(20);
    EXPECT_TRUE(shown);
  }
  // 重新计算成绩 without 计算所有轮次 on what the program stored: nothing
  // changes.
  void RecalcShownKeepsEverything() { ::ExpectRecalcKeepsEverything(path, Group()->id, Nav(), *dialogs, false); }

  // ---- knockouts ----
  void SetWinner(int round, int table, int slot) {
    CDiskBox* m = Match(round, table);
    ASSERT_NE(m, nullptr);
    Doc()->m_pSeleBox = m;
    Canvas()->OnCommand(slot == 0 ? EliminateEditView::ID_ELIM_WIN_FIRST : EliminateEditView::ID_ELIM_WIN_SECOND);
    Settle(10);
  }
  // 录入成绩's grid of round `round` driven: each row given the key `key`
  // returns for its row and match (none: left as it is), then 确认.
  std::function<void(QDialog*)> GridEntering(int round,
                                             std::function<std::optional<Qt::Key>(int, CDiskBox*)> key) {
    return OnGrid([this, round, key](CResultsInput* dlg, QTableView* grid) {
      const auto& rows = dlg->Rows().Rows();
      for (int r = 0; r < int(rows.size()); ++r)
        if (const std::optional<Qt::Key> k = key(r, Match(round, rows[size_t(r)].table))) GridKey(dlg, grid, r, *k);
      Press(dlg, "1");
    });
  }
  // 录入成绩 on the bracket's header of round `round`, the grid's tables given
  // `keys` in turn.
  void EnterRoundAgain(int round, const std::vector<Qt::Key>& keys) {
    CRoundsBox* header = nullptr;
    std::function<void(CBox*)> find = [&](CBox* b) {
      for (CBox* c : b->BoxChildren()) {
        if (auto* h = dynamic_cast<CRoundsBox*>(c); h && !header && h->RoundIndex + 1 == round) header = h;
        find(c);
      }
    };
    for (CPageBox* p : Doc()->m_PageList) find(p);
    ASSERT_NE(header, nullptr);
    Doc()->m_pSeleBox = header;
    EXPECT_TRUE(InGrid([this] { Canvas()->OnCommand(EliminateEditView::ID_ELIM_RESULTS); },
                       [&](CResultsInput* dlg, QTableView* grid) {
                         const int rows = int(dlg->Rows().Rows().size());
                         for (int r = 0; r < rows; ++r) GridKey(dlg, grid, r, keys[size_t(r) % keys.size()]);
                         Press(dlg, "1");
                       }));
  }

  // The points a match of the bracket gives, worked by hand: the group's
  // points of a win and a loss to its players when it is decided, a win to
  // the one entrant of a bye he sits out. `give` takes the entrant's number
  // and his points.
  void MatchPoints(const CDiskBox* d, const std::function<void(int, double)>& give) {
    const fGroup* g = Group();
    if (d->Result < 0 || d->Result > 1) return;
    const player* winner = d->players[d->Result];
    const player* loser = d->players[1 - d->Result];
    if (!winner) return;
    if (!loser) {
      give(winner->number, g->victory);
      return;
    }
    if (d->bHidden) return;
    give(winner->number, g->victory);
    give(loser->number, g->fail);
  }
  // Each entrant's points worked by hand from the bracket.
  std::map<int, double> BracketPoints() {
    std::map<int, double> out;
    for (player* p = Doc()->EntrantList(); p; p = p->next) out[p->number] = 0;
    for (const RoundsDat& r : Doc()->m_RoundsList)
      for (CDiskBox* d : Doc()->RoundMatches(r)) MatchPoints(d, [&](int n, double points) { out[n] += points; });
    return out;
  }
  std::map<int, double> FilePoints() {
    std::map<int, double> out;
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbRecordset rs;
    if (db.ExctSql("SELECT [number],[integral] FROM achievement WHERE [Group]=?", {Group()->id}, rs))
      for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
        out[rs.Value(0).AsInt(0)] = rs.Value(1).AsDouble(-1);
    db.CloseMDB(true);
    return out;
  }

  // The records a report command's dialog fed to its sheet: per record the
  // fields asked for, as the sheet shows them.
  std::vector<std::map<std::string, std::string>> Records(int command, const char* dialog,
                                                          const std::vector<std::string>& fields) {
    std::vector<std::map<std::string, std::string>> out;
    bool shown = false;
    dialogs->On(dialog, [&](QDialog* d) {
      shown = true;
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport) {
        rpt::Report& r = *base->m_pReport;
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          auto& row = out.emplace_back();
          for (const std::string& f : fields)
            if (const auto field = r.FieldByName(f); field && field->Index() < rec.size())
              row[f] = field->Display(rec[field->Index()]);
        }
      }
      d->reject();
    });
    Nav()->OnCommand(command);
    dialogs->Off(dialog);
    Settle(10);
    EXPECT_TRUE(shown) << dialog;
    return out;
  }

  // The knockout's stored points are the bracket's, and so are the points
  // cards' 对手积分 and running points and the results sheet's running
  // totals.
  void ExpectKnockoutPoints() {
    const std::map<int, double> want = BracketPoints();
    EXPECT_EQ(FilePoints(), want);
    std::map<int, player*> byNumber;
    for (player* p = Doc()->EntrantList(); p; p = p->next) {
      byNumber[p->number] = p;
      EXPECT_EQ(p->integral, want.at(p->number)) << p->name;
    }
    // Per entrant and round the points after that round, from the bracket.
    std::map<std::pair<int, int>, double> after;
    std::map<std::pair<int, int>, int> opponent;
    std::map<std::pair<int, int>, bool> decided;  // the game of that round has its result
    for (int round = 1; round <= int(Doc()->m_RoundsList.size()); ++round)
      for (const auto& [n, p] : byNumber) after[{n, round}] = round > 1 ? after[{n, round - 1}] : 0;
    for (const RoundsDat& r : Doc()->m_RoundsList)
      for (CDiskBox* d : Doc()->RoundMatches(r)) {
        if (!d->bHidden && d->players[0] && d->players[1]) {
          opponent[{d->players[0]->number, r.round + 1}] = d->players[1]->number;
          opponent[{d->players[1]->number, r.round + 1}] = d->players[0]->number;
          if (d->Result == 0 || d->Result == 1)
            decided[{d->players[0]->number, r.round + 1}] = decided[{d->players[1]->number, r.round + 1}] = true;
        }
        MatchPoints(d, [&](int n, double points) {
          for (int round = r.round + 1; round <= int(Doc()->m_RoundsList.size()); ++round) after[{n, round}] += points;
        });
      }
    const auto cards =
        Records(ID_REPORT_JFCAR, "CReportNameCarDlg", {"number", "Bout", "bNumber", "bintegral", "integral"});
    int lines = 0;
    for (const auto& line : cards) {
      if (line.count("bNumber") == 0 || line.at("bNumber").empty()) continue;
      const int n = std::atoi(line.at("number").c_str());
      const int round = std::atoi(line.at("Bout").c_str());
      const int o = std::atoi(line.at("bNumber").c_str());
      if (!want.count(o)) continue;  // a bye's line names no opponent
      SCOPED_TRACE(pf::Format("card of %d, round %d", n, round));
      ++lines;
      EXPECT_EQ(opponent[std::make_pair(n, round)], o);
      EXPECT_DOUBLE_EQ(std::atof(line.at("bintegral").c_str()), want.at(o));
      // A game paired and not decided yet has no running total on its card.
      if (decided[std::make_pair(n, round)]) {
        EXPECT_DOUBLE_EQ(std::atof(line.at("integral").c_str()), after[std::make_pair(n, round)]);
      } else {
        EXPECT_EQ(line.count("integral") ? line.at("integral") : std::string(), "");
      }
    }
    EXPECT_GT(lines, 0);
    std::vector<std::string> fields = {"number"};
    for (int r = 1; r <= int(Doc()->m_RoundsList.size()); ++r) fields.push_back("integral" + std::to_string(r));
    for (const auto& row : Records(ID_REPORT_RESULTS, "CReportMainDlg", fields)) {
      if (!row.count("number") || row.at("number").empty()) continue;
      const int n = std::atoi(row.at("number").c_str());
      for (int r = 1; r <= int(Doc()->m_RoundsList.size()); ++r) {
        const std::string cell = row.count("integral" + std::to_string(r)) ? row.at("integral" + std::to_string(r)) : "";
        if (cell.empty() || cell == "-") continue;
        SCOPED_TRACE(pf::Format("results sheet, %d round %d", n, r));
        EXPECT_DOUBLE_EQ(std::atof(cell.c_str() + (cell[0] == '+' ? 1 : 0)), after[std::make_pair(n, r)]);
      }
    }
  }

  // ---- team matches from a movement table ----
  // Four teams of two, met board against board by the movement "D4-2" (six
  // rounds), made through the wizard; the match created from the roster.
  // With `byPoints` both rankings go by points alone, without tie-breaks.
  void TeamMatch(const std::string& title, bool byPoints = false) {
    NewCompetition(title, [byPoints](QWizard* w, int) {
      QWidget* page = w->currentPage();
      if (byPoints) {
        for (auto* b : page->findChildren<QAbstractButton*>("ctl1030"))
          if (!b->isHidden()) b->click();
        for (auto* b : page->findChildren<QAbstractButton*>("ctl1026"))
          if (!b->isHidden() && b->isChecked()) b->click();
      }
      auto* system = page->findChild<QComboBox*>("ctl1065");
      if (!system || system->isHidden()) return;
      system->setCurrentIndex(5);
      auto* movement = Ctl<QComboBox>(page, "ctl1091");
      const int at = movement->findText("4队每方2人");
      ASSERT_GE(at, 0);
      movement->setCurrentIndex(at);
    });
    ASSERT_EQ(Group()->BpType, 5);
    std::vector<Entrant> members;
    for (int t = 1; t <= 4; ++t)
      for (int b = 1; b <= 2; ++b)
        members.push_back({"棋手" + std::to_string(t) + std::to_string(b), "对抗" + std::to_string(t)});
    Import(members);
    pf::test::Ui()->SetNextAnswer(IDOK);  // the movement found
    pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
    Ctl<QPushButton>(Frame().RightPane(), "createMatchButton")->click();
    Settle(150);
    ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele) << pf::test::Ui()->LastText();
    ASSERT_EQ(Group()->Bout, 6);
    pf::test::Ui()->Clear();
  }
  // "下一轮" on the latest round: it is closed and the next one shown.
  void CloseShownRound() {
    const int done = Group()->doneBout;
    Ctl<QPushButton>(Frame().RightPane(), "1093")->click();
    Settle(30);
    ASSERT_EQ(Group()->doneBout, done + 1);
  }

  struct Step {
    const char* what;
    std::function<void()> act;
    bool keepsFile = false;  // a question answered No: not a byte of the file changes
    int commits = -1;        // the transactions it stores in, when it is one command
  };
  struct System {
    const char* what;
    std::function<void()> make;
    std::vector<Step> steps;
    bool knockout = false;
  };
  std::vector<System> Systems();
  void Run(const System& s) {
    SCOPED_TRACE(s.what);
    s.make();
    if (HasFatalFailure()) return;
    {
      // The match as made, before any result: a knockout's sit-outs hold the
      // points of the bye they won, the other systems' entrants the
      // standings of a round 1 without results.
      SCOPED_TRACE("the match made");
      if (s.knockout) ExpectKnockoutPoints();
      ExpectRecalcKeepsEverything();
      if (HasFatalFailure()) return;
    }
    for (const Step& step : s.steps) {
      SCOPED_TRACE(step.what);
      const std::string bytes = step.keepsFile ? FileBytes(path) : std::string();
      const int commits = Commits(step.act);
      if (step.commits >= 0) {
        EXPECT_EQ(commits, step.commits);
      }
      if (step.keepsFile) {
        EXPECT_TRUE(FileBytes(path) == bytes) << "the file changed";
      }
      if (HasFatalFailure()) return;
      if (s.knockout) ExpectKnockoutPoints();
      ExpectRecalcKeepsEverything();
      if (HasFatalFailure()) return;
    }
  }
};

std::vector<RecalcOracleTest::System> RecalcOracleTest::Systems() {
  auto planned = [this](const std::string& title, int rounds) {
    NewCompetition(title, [rounds](QWizard* w, int) {
      if (auto* e = w->currentPage()->findChild<QLineEdit*>("ctl1014"); e && !e->isHidden())
        e->setText(QString::number(rounds));
    });
  };
  auto knockout = [this](const std::string& title, int system, int n) {
    return [this, title, system, n] {
      NewCompetition(title);
      AddByHand(Players(n, n));
      CreateMatch(system);
      ASSERT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
    };
  };
  auto round = [this](const std::vector<Qt::Key>& keys) {
    return [this, keys] { QuickResults(keys, "1106"); };
  };
  std::vector<Step> bracket = {
      {"round 1 in the grid", round({Qt::Key_F3, Qt::Key_F4})},
      {"a result from the bracket's menu", [this] { SetWinner(2, 1, 1); }, false, 1},
      {"the rest of round 2 in the grid", round({Qt::Key_F3}), false, 1},
      {"the rest of the bracket in the grid",
       [this] {
         for (int guard = 0; guard < 20 && Doc()->AutoInpuBout(false) != 0; ++guard) QuickResults({Qt::Key_F3}, "1106");
       }},
      {"a correction of round 2 answered 否",
       [this] {
         const int was = Match(2, 1)->Result;
         ASSERT_TRUE(was == 0 || was == 1);
         pf::test::Ui()->SetNextAnswer(IDNO);
         SetWinner(2, 1, 1 - was);
         EXPECT_EQ(Match(2, 1)->Result, was);
       },
       true,
       0},
      {"a correction of round 2 taken back with 是",
       [this] {
         const int was = Match(2, 1)->Result;
         pf::test::Ui()->SetNextAnswer(IDYES);
         SetWinner(2, 1, 1 - was);
         EXPECT_EQ(Match(2, 1)->Result, 1 - was);
       },
       false,
       1},
      {"round 1 entered again, its later matches kept with 否",
       [this] {
         pf::test::Ui()->SetNextAnswer(IDNO);
         EnterRoundAgain(1, {Qt::Key_F4, Qt::Key_F3});
       },
       true,
       0},
      {"round 2 entered again, turned round with 是",
       [this] {
         pf::test::Ui()->SetNextAnswer(IDYES);
         EnterRoundAgain(2, {Qt::Key_F4});
       },
       false,
       1},
      {"played to the end and ended",
       [this] {
         for (int guard = 0; guard < 20 && Doc()->AutoInpuBout(false) != 0; ++guard) QuickResults({Qt::Key_F4}, "1106");
         Ctl<QPushButton>(Frame().RightPane(), "1088")->click();
         Settle(20);
         ASSERT_NE(Group()->BoutExit, 0);
       }},
      {"reopened, round 2 table 1 turned round with 是",
       [this] {
         Ctl<QPushButton>(Frame().RightPane(), "1088")->click();
         Settle(20);
         ASSERT_EQ(Group()->BoutExit, 0);
         const int was = Match(2, 1)->Result;
         pf::test::Ui()->SetNextAnswer(IDYES);
         EXPECT_EQ(Commits([&] { SetWinner(2, 1, 1 - was); }), 1);
         EXPECT_EQ(Match(2, 1)->Result, 1 - was);
       }},
  };
  auto newRound = [this] { NewRound(); };
  return {
      {"points",
       [this, planned] {
         planned("点数重算", 6);
         AddByHand(Players(10, 5));
         CreateMatch(0);
         ASSERT_NE(Rounds(), nullptr);
       },
       {
           {"交换座位 on round 1 before any result", [this] { SwapFirstSeats(2, 1); }, false, 1},
           {"重新计算成绩 of the shown round before any result", [this] { RecalcShownKeepsEverything(); }},
           {"round 1 in the grid", [this] { QuickResults(); }},
           {"round 2 paired", newRound},
           {"a result from the board", [this] { OnDesk(1, ID_BOARD_WIN); }, false, 1},
           {"the rest of round 2 in the grid", [this] { QuickResults({Qt::Key_F5, Qt::Key_F3}); }, false, 1},
           {"round 3 paired", newRound},
           // The first latecomer has the bye, the second plays him.
           {"a latecomer added in round 3", [this] { AddLatecomer("迟到甲"); }, false, 1},
           {"a second latecomer added in round 3", [this] { AddLatecomer("迟到乙"); }, false, 1},
           {"round 3 entered", [this] { QuickResults({Qt::Key_F4, Qt::Key_F3, Qt::Key_F5}); }},
           {"round 1 table 2 turned round with round 3 current",
            [this] {
              ShowRound(1);
              OnDesk(2, ID_BOARD_LOSS);
              LatestRound();
            },
            false,
            1},
           {"a table of round 3 cleared", [this] { OnDesk(1, ID_BOARD_CLEAR); }, false, 1},
           {"round 3 completed and round 4 paired",
            [this, newRound] {
              OnDesk(1, ID_BOARD_DRAW);
              newRound();
            }},
           {"重新计算成绩 of the shown round with the new round on show",
            [this] { RecalcShownKeepsEverything(); }},
           {"the tie-break order turned round in 编辑组别信息", [this] { TurnTieBreaksRound(); }, false, 1},
           {"退赛 on a desk of the new round 4", [this] { OnDesk(2, ID_BOARD_WITHDRAW); }, false, 1},
           {"重新计算成绩 of the shown round after the withdrawal", [this] { RecalcShownKeepsEverything(); }},
           // The withdrawal keeps its table: only the open ones are entered.
           {"the rest of round 4 in the grid",
            [this] {
              EXPECT_TRUE(InGrid("1106", [](CResultsInput* dlg, QTableView* grid) {
                const auto& rows = dlg->Rows().Rows();
                for (int r = 0; r < int(rows.size()); ++r)
                  if (!rows[size_t(r)].code) GridKey(dlg, grid, r, r % 2 ? Qt::Key_F5 : Qt::Key_F3);
                Press(dlg, "1");
              }));
            }},
           {"round 5 paired without the withdrawn entrant", newRound},
           {"round 5 entered", [this] { QuickResults({Qt::Key_F4, Qt::Key_F3}); }},
           {"人工编排 of round 5 over its entered results", [this] { PairByHand({}); }, false, 1},
           {"重新计算成绩 of the shown round after 人工编排", [this] { RecalcShownKeepsEverything(); }},
           {"人工编排 of round 5 with its results pasted", [this] { PairByHand({"2:0", "1:1", "0:2"}); }, false, 1},
           {"重新计算成绩 of the shown round after the pasted results", [this] { RecalcShownKeepsEverything(); }},
       }},
      {"round robin",
       [this] {
         NewCompetition("循环重算");
         AddByHand(Players(6, 6));
         CreateMatch(1);
         ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
       },
       {
           {"交换座位 on round 1 before any result", [this] { SwapFirstSeats(2, 1); }, false, 1},
           {"round 1 in the grid", [this] { QuickResults({Qt::Key_F3, Qt::Key_F4, Qt::Key_F5}); }},
           {"round 1 closed, round 2 not entered yet", [this] { CloseShownRound(); }, false, 1},
           {"round 2 in the grid", [this] { QuickResults({Qt::Key_F5, Qt::Key_F3}); }},
           {"round 2 closed, a result of round 3 from the board",
            [this] {
              Ctl<QPushButton>(Frame().RightPane(), "1093")->click();
              Settle(30);
              ASSERT_EQ(Group()->doneBout, 2);
              OnDesk(1, ID_BOARD_WIN);
            }},
           {"round 1 table 2 turned round with round 3 current",
            [this] {
              ShowRound(1);
              OnDesk(2, ID_BOARD_LOSS);
              LatestRound();
            }},
           {"a table of round 3 cleared", [this] { OnDesk(1, ID_BOARD_CLEAR); }},
       }},
      {"team",
       [this] { TeamEvent("团体重算", 2, 4); },
       {
           {"round 1 in the grid", [this] { QuickResults({Qt::Key_F3, Qt::Key_F4}); }},
           {"round 2 paired and entered",
            [this, newRound] {
              newRound();
              QuickResults({Qt::Key_F5, Qt::Key_F3});
            }},
           {"round 3 paired and entered",
            [this, newRound] {
              newRound();
              QuickResults({Qt::Key_F4, Qt::Key_F4});
            }},
           {"round 1's first match turned round with round 3 current",
            [this] {
              ShowRound(1);
              bool typed = false;
              dialogs->On("CRootDiskResultsDlg", [&](QDialog* dlg) {
                typed = true;
                dlg->activateWindow();
                Settle(10);
                for (Qt::Key k : {Qt::Key_F4, Qt::Key_F4}) QTest::keyClick(dlg->windowHandle(), k);
                Press(dlg, "1");
              });
              OnDesk(1, ID_BOARD_DRAW);
              dialogs->Off("CRootDiskResultsDlg");
              EXPECT_TRUE(typed);
              LatestRound();
            }},
       }},
      {"team match",
       [this] { TeamMatch("对抗重算"); },
       {
           {"round 1 in the grid", [this] { QuickResults({Qt::Key_F3, Qt::Key_F4, Qt::Key_F5}); }},
           {"round 1 closed, round 2 not entered yet", [this] { CloseShownRound(); }, false, 1},
           {"round 2 in the grid", [this] { QuickResults({Qt::Key_F5, Qt::Key_F3}); }},
           {"round 2 closed, a result of round 3 from the board",
            [this] {
              CloseShownRound();
              OnDesk(1, ID_BOARD_WIN);
            }},
           {"round 1's first game turned round with round 3 current",
            [this] {
              ShowRound(1);
              OnDesk(1, ID_BOARD_LOSS);
              LatestRound();
            },
            false,
            1},
           {"the rest of round 3 and round 4 played",
            [this] {
              QuickResults({Qt::Key_F4, Qt::Key_F3});
              CloseShownRound();
              QuickResults({Qt::Key_F3, Qt::Key_F5, Qt::Key_F4});
            }},
           {"round 2 table 3 turned round with round 4 current",
            [this] {
              ShowRound(2);
              OnDesk(3, ID_BOARD_WIN);
              LatestRound();
            },
            false,
            1},
       }},
      // A card team group of the points system (扑克升级): its pairs' levels
      // typed in the grid.
      {"points card",
       [this] { TeamEvent("扑克重算", 2, 4, {}, 2); },
       {
           {"交换座位 on round 1 before any result", [this] { SwapFirstSeats(2, 1); }, false, 1},
           {"round 1 in the grid", [this] { QuickResults({Qt::Key_F3, Qt::Key_F4}); }},
           {"round 2 paired and entered",
            [this, newRound] {
              newRound();
              QuickResults({Qt::Key_F5, Qt::Key_F3});
            }},
           {"a table of round 2 cleared", [this] { OnDesk(1, ID_BOARD_CLEAR); }, false, 1},
       }},
      {"single knockout", knockout("单败重算", 3, 8), bracket, true},
      {"double knockout", knockout("双败重算", 4, 8), bracket, true},
      {"double knockout with sit-outs", knockout("双败轮空", 4, 12), bracket, true},
  };
}

TEST_F(RecalcOracleTest, PointsGroupsStoreWhatTheRecalculationWouldMake) { Run(Systems()[0]); }
TEST_F(RecalcOracleTest, RoundRobinsStoreWhatTheRecalculationWouldMake) { Run(Systems()[1]); }
TEST_F(RecalcOracleTest, TeamGroupsStoreWhatTheRecalculationWouldMake) { Run(Systems()[2]); }
TEST_F(RecalcOracleTest, TeamMatchesStoreWhatTheRecalculationWouldMake) { Run(Systems()[3]); }
TEST_F(RecalcOracleTest, PointsCardGroupsStoreWhatTheRecalculationWouldMake) { Run(Systems()[4]); }
TEST_F(RecalcOracleTest, SingleKnockoutsStoreWhatTheRecalculationWouldMake) { Run(Systems()[5]); }
TEST_F(RecalcOracleTest, DoubleKnockoutsStoreWhatTheRecalculationWouldMake) { Run(Systems()[6]); }
TEST_F(RecalcOracleTest, DoubleKnockoutsWithSitOutsStoreWhatTheRecalculationWouldMake) { Run(Systems()[7]); }

// A double knockout of twelve: after round 4, round 2 table 1 is turned
// round with 是 though its winner had gone on; played on to the end through
// 录入成绩, every row of the grid seats both players its match seats, every
// match gets its winner, no round record contradicts its opponent's, and the
// recalculation finds nothing to change.
TEST_F(RecalcOracleTest, ADoubleKnockoutCorrectedAfterItsWinnerWentOnPlaysToTheEnd) {
  NewCompetition("双败改判");
  AddByHand(Players(12, 12));
  CreateMatch(4);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
  // The grid of the next round to enter, each row checked against the
  // bracket; its first side wins, or `favoured` when he plays.
  const player* favoured = nullptr;
  auto enter = [this, &favoured] {
    const int round = Doc()->AutoInpuBout(false);
    ASSERT_GT(round, 0);
    EXPECT_TRUE(InGrid("1106", [&](CResultsInput* dlg, QTableView* grid) {
      const auto& rows = dlg->Rows().Rows();
      for (int r = 0; r < int(rows.size()); ++r) {
        const CResultsInputGridRow& row = rows[size_t(r)];
        CDiskBox* m = Match(round, row.table);
        SCOPED_TRACE(pf::Format("round %d table %d", round, row.table));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(row.pFirst, m->players[0]);
        EXPECT_EQ(row.pSecond, m->players[1]);
        GridKey(dlg, grid, r, favoured && row.pSecond == favoured ? Qt::Key_F4 : Qt::Key_F3);
      }
      Press(dlg, "1");
    }));
  };
  for (int round = 1; round <= 4; ++round) {
    enter();
    ASSERT_FALSE(HasFatalFailure());
  }
  CDiskBox* corrected = Match(2, 1);
  ASSERT_NE(corrected, nullptr);
  const int was = corrected->Result;
  ASSERT_TRUE(was == 0 || was == 1);
  const player* wasWinner = corrected->players[was];
  ASSERT_FALSE(corrected->LaterPlayed(1 - was).empty());
  ASSERT_GT(wasWinner->RivalTail->Bout, 5);  // placed in the final
  pf::test::Ui()->SetNextAnswer(IDYES);
  SetWinner(2, 1, 1 - was);
  ASSERT_EQ(Match(2, 1)->Result, 1 - was);
  // He had gone on to the final; he now wins every match of the losers'
  // side, so that he plays on in the rounds after the one he was placed in.
  favoured = wasWinner;
  for (int guard = 0; guard < 20 && Doc()->AutoInpuBout(false) != 0; ++guard) {
    SCOPED_TRACE(pf::Format("round %d", Doc()->AutoInpuBout(false)));
    enter();
    ASSERT_FALSE(HasFatalFailure());
  }
  EXPECT_EQ(Doc()->AutoInpuBout(false), 0) << "a match was left without its winner";
  for (const RoundsDat& r : Doc()->m_RoundsList)
    for (CDiskBox* d : Doc()->RoundMatches(r))
      if (!d->bHidden && d->players[0] && d->players[1]) {
        EXPECT_GE(d->Result, 0) << r.round + 1 << "/" << d->on;
      }
  ExpectNoContradiction();
  ExpectKnockoutPoints();
  ExpectRecalcKeepsEverything();
}

// ---- a card-game pairs event ----

class CardRecalcOracleTest : public howell::HowellTest {
 protected:
  void SetUp() override {
    HowellTest::SetUp();
    RegisterReportActions();
    RegisterDataEditingActions();
  }
  void TearDown() override {
    if (dialogs) {
      EXPECT_TRUE(dialogs->unexpected.empty()) << dialogs->unexpected.size() << " dialogs unexpected";
    }
    dialogs.reset();
    HowellTest::TearDown();
  }
  CIntegralView* Board() { return Frame().RightPane()->findChild<CIntegralView*>(); }
  // Table `number`'s deals: the first pair wins deal k when `first(k)`, by
  // k + 1 levels.
  void Deals(int number, const std::function<bool(int)>& first) {
    bool done = false;
    ASSERT_TRUE(OpenDeals(Board(), number, 0, [&](CPkRepeatSultsDlg* dlg) {
      for (int row = 0;; ++row) {
        auto* w = dlg->findChild<QComboBox*>(QString("winner%1").arg(row));
        auto* l = dlg->findChild<QComboBox*>(QString("levels%1").arg(row));
        if (!w || !l) break;
        w->setCurrentIndex(first(row) ? 1 : 2);
        l->setCurrentIndex(row + 1);
      }
      dlg->findChild<QPushButton*>("1")->click();
      done = dlg->result() == QDialog::Accepted;
    }));
    ASSERT_TRUE(done) << pf::test::Ui()->LastText();
  }
  void Step(const char* button) {
    Frame().RightPane()->findChild<QPushButton*>(button)->click();
    Settle(30);
  }
  std::unique_ptr<Dialogs> dialogs;
};

TEST_F(CardRecalcOracleTest, CardPairsStoreWhatTheRecalculationWouldMake) {
  const std::string path = MakeEvent(10, false, "桥牌重算");
  ASSERT_TRUE(Open(path));
  SetMatchEngines(CreateLibraryEngines());
  pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
  ASSERT_TRUE(CreateMatch()) << pf::test::Ui()->LastText();
  // From here every dialog is one the table expects.
  dialogs = std::make_unique<Dialogs>();
  auto all = [](int) { return true; };
  auto mixed = [](int k) { return k % 2 == 0; };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"the match made, no deal entered", [] {}},
      {"two tables' deals of round 1",
       [&] {
         Deals(1, all);
         Deals(2, mixed);
       }},
      {"the rest of round 1",
       [&] {
         for (int t = 3; t <= 5; ++t) Deals(t, t % 2 ? all : mixed);
       }},
      {"round 1 closed, a table of round 2",
       [&] {
         Step("1093");
         ASSERT_EQ(Group()->doneBout, 1);
         Deals(1, mixed);
       }},
      {"a deal of round 1 turned round with round 2 current",
       [&] {
         Step("1092");
         ASSERT_EQ(Dm()->CurBout, 1);
         Deals(2, [](int k) { return k % 2 == 1; });
         Step("1093");
         ASSERT_EQ(Dm()->CurBout, 2);
       }},
      {"the rest of round 2, round 2 closed",
       [&] {
         for (int t = 2; t <= 5; ++t) Deals(t, t % 2 ? mixed : all);
         Step("1093");
         ASSERT_EQ(Group()->doneBout, 2);
       }},
      // Each table of a round plays a set of deals of its own: the places
      // part from round 3 on, when sets played before meet again.
      {"round 3 played and closed, a table of round 4",
       [&] {
         for (int t = 1; t <= 5; ++t) Deals(t, t % 2 ? all : mixed);
         Step("1093");
         ASSERT_EQ(Group()->doneBout, 3);
         Deals(3, all);
       }},
      {"round 1's first table turned round with round 4 current",
       [&] {
         for (int guard = 0; guard < 5 && Dm()->CurBout > 1; ++guard) Step("1092");
         ASSERT_EQ(Dm()->CurBout, 1);
         Deals(1, [](int) { return false; });
         for (int guard = 0; guard < 5 && Dm()->CurBout < 4; ++guard) Step("1093");
         ASSERT_EQ(Dm()->CurBout, 4);
       }},
      {"played on: the rest of round 4, round 4 closed",
       [&] {
         for (int t : {1, 2, 4, 5}) Deals(t, t % 2 ? mixed : all);
         Step("1093");
         ASSERT_EQ(Group()->doneBout, 4);
       }},
  };
  for (const auto& [what, act] : steps) {
    SCOPED_TRACE(what);
    act();
    if (HasFatalFailure()) return;
    ExpectRecalcKeepsEverything(path, Group()->id, Nav(), *dialogs);
  }
}

}  // namespace

namespace {

// Two rounds of a team match worked by hand, ranked by points alone (ties
// share a place): the places after each round, in the round records and on
// the ranking sheet of every round, follow a correction of round 1 made with
// round 3 current.
TEST_F(RecalcOracleTest, TeamMatchPlacesOfEachRoundAreThoseOfItsResults) {
  TeamMatch("对抗名次", true);
  ASSERT_FALSE(HasFatalFailure());
  // Movement D4-2, teams A to D in entry order, boards by number (A1 棋手11).
  // Round 1: A1-D1 A1 wins, D2-A2 D2 wins, C1-B1 drawn, B2-C2 C2 wins.
  QuickResults({Qt::Key_F3, Qt::Key_F3, Qt::Key_F5, Qt::Key_F4});
  CloseShownRound();
  // Round 2: D2-A1 D2 wins, A2-D1 D1 wins, B1-C2 C2 wins, C1-B2 drawn.
  QuickResults({Qt::Key_F3, Qt::Key_F4, Qt::Key_F4, Qt::Key_F5});
  CloseShownRound();
  ASSERT_FALSE(HasFatalFailure());
  // A win counts 2, a draw 1. Points after round 1: 11 2, 12 0, 21 1, 22 0,
  // 31 1, 32 2, 41 0, 42 2; after round 2: 11 2, 12 0, 21 1, 22 1, 31 2,
  // 32 4, 41 2, 42 4.
  using Places = std::map<std::string, std::pair<int, int>>;  // after rounds 1 and 2
  const Places before = {{"棋手11", {1, 3}}, {"棋手12", {6, 8}}, {"棋手21", {4, 6}}, {"棋手22", {6, 6}},
                         {"棋手31", {4, 3}}, {"棋手32", {1, 1}}, {"棋手41", {6, 3}}, {"棋手42", {1, 1}}};
  // Round 1 table 1 turned round (D1 wins): 11 0 and 41 2 after round 1,
  // 11 0 and 41 4 after round 2.
  const Places after = {{"棋手11", {6, 7}}, {"棋手12", {6, 7}}, {"棋手21", {4, 5}}, {"棋手22", {6, 5}},
                        {"棋手31", {4, 4}}, {"棋手32", {1, 1}}, {"棋手41", {1, 1}}, {"棋手42", {1, 1}}};
  auto stored = [this] {
    Places out;
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql("SELECT a.name, r.Bout, r.compositor FROM Rival r JOIN achievement a ON a.id=r.playid "
                           "WHERE a.[Group]=? AND a.iType=0 AND r.Bout<=2",
                           {Group()->id}, rs));
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
      (rs.Value(1).AsInt(0) == 1 ? out[rs.Value(0).AsString()].first : out[rs.Value(0).AsString()].second) =
          rs.Value(2).AsInt(0);
    db.CloseMDB(true);
    return out;
  };
  // 名次表 with 所有轮次: the place columns of rounds 1 and 2, in its records
  // and in the PDF's line of each player.
  auto printed = [this] {
    Places out;
    std::vector<std::string> lines;
    const std::string folder = pf::test::MakeTempDir("round_places");
    bool shown = false;
    dialogs->On("CReportMainDlg", [&](QDialog* d) {
      shown = true;
      auto* all = d->findChild<QCheckBox*>("check1172");
      EXPECT_NE(all, nullptr);
      if (all && !all->isChecked()) all->click();
      Settle(10);
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport) {
        rpt::Report& r = *base->m_pReport;
        const auto name = r.FieldByName("name"), mc1 = r.FieldByName("mc1"), mc2 = r.FieldByName("mc2");
        EXPECT_TRUE(name && mc1 && mc2);
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; name && mc1 && mc2 && i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          out[name->Display(rec[name->Index()])] = {std::atoi(mc1->Display(rec[mc1->Index()]).c_str()),
                                                    std::atoi(mc2->Display(rec[mc2->Index()]).c_str())};
        }
        if (r.ExportDirect(rpt::kExportPdf, folder + "/ranking") && !r.LastExportFiles().empty()) {
          std::istringstream in(pf::test::PdfText(r.LastExportFiles().front(), true));
          for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
      }
      d->reject();
    });
    Nav()->OnCommand(ID_REPORT_RANKING);
    dialogs->Off("CReportMainDlg");
    Settle(10);
    EXPECT_TRUE(shown);
    // The two place columns stand after the name (and the team) in the PDF.
    for (const auto& [who, places] : out) {
      SCOPED_TRACE(who);
      bool found = false;
      for (const std::string& line : lines) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string x; in >> x;) w.push_back(x);
        const auto at = std::find(w.begin(), w.end(), who);
        if (at == w.end()) continue;
        found = true;
        const std::string pair = std::to_string(places.first) + " " + std::to_string(places.second);
        std::string rest;
        for (auto it = at + 1; it != w.end(); ++it) rest += *it + " ";
        EXPECT_NE(rest.find(pair + " "), std::string::npos) << line;
      }
      EXPECT_TRUE(found);
    }
    return out;
  };
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(printed(), before);

  ShowRound(1);
  OnDesk(1, ID_BOARD_LOSS);
  LatestRound();
  ASSERT_EQ(Dm()->CurBout, 3);
  EXPECT_EQ(stored(), after);
  EXPECT_EQ(printed(), after);
  ExpectRecalcKeepsEverything();
}

}  // namespace

// 添加成员 of a team in a running round: the team, its members, their round
// records and the standings are stored as one. A member the file refuses
// leaves no part of the team in the file, in the team list or on the board;
// stored whole, the team sits at a desk and the recalculation of every
// round finds nothing to change.
TEST_F(RecalcOracleTest, ATeamAddedInARunningRoundIsStoredWholeOrNotAtAll) {
  TeamEvent("团体迟到", 2, 4);
  QuickResults({Qt::Key_F3, Qt::Key_F4});
  NewRound();
  ASSERT_EQ(Dm()->CurBout, 2);
  // The team wizard with two members typed into its member editor.
  auto addTeam = [this](const std::string& name) {
    bool shown = false;
    dialogs->On("CNewTroopDlg", [&](QDialog* w) {
      shown = true;
      for (const std::string& member : {name + "甲", name + "乙"}) {
        dialogs->On("CNewTroopPlay", [member](QDialog* e) {
          Ctl<QLineEdit>(e, "1042")->setText(QString::fromStdString(member));
          Press(e, "1");
          if (e->isVisible()) e->reject();
        });
        Press(w, "1076");
      }
      dialogs->Off("CNewTroopPlay");
      Ctl<QLineEdit>(w, "1042")->setText(QString::fromStdString(name));
      Press(w, "1");
      if (w->isVisible()) {
        ADD_FAILURE() << "the wizard refused: " << pf::test::Ui()->LastText();
        w->reject();
      }
    });
    Panel("1076")->click();
    dialogs->Off("CNewTroopDlg");
    Settle(20);
    EXPECT_TRUE(shown);
  };
  auto inFile = [this] {
    return Scalar("SELECT count(*) FROM achievement WHERE name LIKE '迟到队%' OR troop='迟到队'");
  };
  auto onBoard = [this] {
    int n = 0;
    for (DeskItem* d = Board()->Renderer().first; d; d = d->d.next)
      for (int i = 0; i < d->SeatCount(); ++i)
        if (player* p = d->SeatPlayer(i); p && p->name == "迟到队") ++n;
    return n;
  };

  // The second member's row refused.
  const std::string bytes = FileBytes(path);
  int inserts = 0;
  DbConnection::SetFaultHook([&inserts](const std::string& sql) {
    return sql.rfind("insert into [achievement]", 0) == 0 && ++inserts == 3 ? SQLITE_IOERR : 0;
  });
  pf::test::Ui()->Clear();
  addTeam("迟到队");
  DbConnection::SetFaultHook(nullptr);
  EXPECT_EQ(inserts, 3);
  EXPECT_GT(pf::test::Ui()->Count(), 0u);
  EXPECT_TRUE(FileBytes(path) == bytes) << "the file changed";
  EXPECT_EQ(inFile(), 0);
  EXPECT_EQ(Dm()->TroopSum, 4);
  for (player* t = Dm()->TroopHead; t; t = t->next) EXPECT_NE(t->name, "迟到队");
  ASSERT_NE(Board(), nullptr);
  EXPECT_EQ(onBoard(), 0);

  // Stored whole.
  addTeam("迟到队");
  EXPECT_EQ(inFile(), 3);
  EXPECT_EQ(Dm()->TroopSum, 5);
  EXPECT_EQ(onBoard(), 1);
  ExpectRecalcKeepsEverything();
}

namespace {

// Every answer of one kind: No (Cancel) to every question, or the first
// button; each box shown is kept.
class AnswerEvery : public ui::Handler {
 public:
  explicit AnswerEvery(bool yes) : yes_(yes), inner_(ui::GetHandler()) {}
  int Message(const std::string& text, const std::string& caption, unsigned type) override {
    shown.push_back({text, caption, type, std::this_thread::get_id()});
    switch (type & 0xF) {
      case MB_OKCANCEL: return yes_ ? IDOK : IDCANCEL;
      case MB_YESNO: return yes_ ? IDYES : IDNO;
      case MB_YESNOCANCEL: return yes_ ? IDYES : IDCANCEL;
      case MB_RETRYCANCEL: return IDCANCEL;
      default: return IDOK;
    }
  }
  void Progress(const ui::ProgressEvent& e) override {
    if (inner_) inner_->Progress(e);
  }
  std::vector<ui::ScriptedHandler::Shown> shown;

 private:
  bool yes_;
  std::shared_ptr<ui::Handler> inner_;
};

// Every command of a desk's menu that may write (all but the sheets, the
// check, find, the live view and the clock), read from the board's own menu
// with the pointer on a desk, in every system with a round board, on an
// empty desk, on a desk with a result and on a desk of an earlier round.
// Each runs on a copy of the same file: answered No to every question, not a
// byte of the file changes, and a command that would replace or erase an
// entered result asks first, naming the entrant, the round and the result,
// with Cancel the default; answered Yes, the recalculation of every round
// finds nothing to change.
class DeskCommandTableTest : public RecalcOracleTest {
 protected:
  struct Situation {
    const char* what;
    int round;   // the round on show
    int table;   // the desk under the pointer
    int other;   // the desk whose seat is selected (a swap's other side)
  };

  // The writing commands the menu offers (enabled) for the situation.
  std::vector<int> Commands() {
    static const std::set<int> kReadOnly = {ID_BOARD_RATINGSHEET, ID_BOARD_NAMECARD, ID_BOARD_CHECK,
                                            ID_BOARD_FIND,        ID_BOARD_LIVE,     ID_BOARD_CLOCK,
                                            ID_BOARD_DATASHEET};
    std::vector<int> out;
    std::unique_ptr<QMenu> menu(Board()->CreateContextMenu(Board()));
    EXPECT_TRUE(menu);
    if (!menu) return out;
    for (QAction* a : menu->actions()) {
      const int id = a->data().toInt();
      if (id && a->isEnabled() && !kReadOnly.count(id)) out.push_back(id);
    }
    return out;
  }

  // Each entered result of the group's round records, by row id: round,
  // entrant's name and result.
  struct Entered {
    int round;
    std::string name;
    int result;
    bool operator==(const Entered&) const = default;
  };
  std::map<int, Entered> EnteredRows() {
    std::map<int, Entered> out;
    DbRecordset rs;
    EXPECT_TRUE(Dm()->pDateBise->ExctSql("SELECT r.id, r.Bout, a.name, r.result FROM Rival r JOIN achievement a ON "
                                         "a.id=r.playid WHERE a.[Group]=? AND r.result IN (1,2,3,4,6)",
                                         {Group()->id}, rs));
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext())
      out[rs.Value(0).AsInt(0)] = {rs.Value(1).AsInt(0), rs.Value(2).AsString(), rs.Value(3).AsInt(0)};
    return out;
  }

  // The group's stored round records, sat-out ones among them (`bout`: of
  // that round only).
  int RoundRows(int bout = 0) {
    return Scalar("SELECT count(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=? AND "
                  "(?=0 OR r.Bout=?)",
                  {Group()->id, bout, bout});
  }

  static std::string Word(int result) {
    switch (result) {
      case 1: return "胜";
      case 2: return "负";
      case 3: return "和";
      case 4: return "退赛";
      default: return "弃权";
    }
  }

  // Where the table's commands come from: a round's board of desks, or a
  // knockout's bracket.
  struct Surface {
    // The situation set up on the file just opened.
    std::function<void(const Situation&)> setUp;
    // The writing commands its menu offers (enabled) there.
    std::function<std::vector<int>()> commands;
    std::function<void(int)> run;
    // Whose entered results a command there may change without naming them
    // in its question: none.
    std::function<std::set<std::string>(const Situation&)> concerned;
    bool knockout = false;
  };
  Surface Desks() {
    Surface out;
    out.setUp = [this](const Situation& s) {
      ASSERT_NE(Board(), nullptr);
      ShowRound(s.round);
      SelectAndPoint(s.other, s.table);
    };
    out.commands = [this] { return Commands(); };
    out.run = [this](int command) { Board()->OnCommand(command); };
    // Who sits at the two desks.
    out.concerned = [this](const Situation& s) {
      std::set<std::string> seated;
      for (int t : {s.table, s.other})
        if (DeskItem* d = Board()->Renderer().DeskByNumber(t))
          for (int i = 0; i < d->SeatCount(); ++i)
            if (player* p = d->SeatPlayer(i)) seated.insert(p->name);
      return seated;
    };
    return out;
  }

  // The event `make` leaves, its round in progress with table 1 entered
  // and table 2 not, runs every command of the menu in each situation.
  void RunTable(const std::function<void()>& make, const std::vector<Situation>& situations) {
    RunTable(make, situations, Desks());
  }
  void RunTable(const std::function<void()>& make, const std::vector<Situation>& situations, const Surface& on) {
    make();
    if (HasFatalFailure()) return;
    // 编辑 on a team desk: the team editor given a new order (the second
    // member moved up), which takes the desk's board results.
    dialogs->On("CEditRoopPlayDlg", [](QDialog* d) {
      if (auto* list = d->findChild<QTableWidget*>("3026"); list && list->rowCount() > 1) {
        list->selectRow(1);
        Press(d, "1031");
      }
      Press(d, "1");
      if (d->isVisible()) d->reject();
    });
    frame.reset();
    Settle(10);
    const std::string folder = pf::test::MakeTempDir("desk_commands");
    const std::string snapshot = folder + "/snapshot.bin";
    {
      std::ofstream out(snapshot, std::ios::binary);
      out << FileBytes(path);
    }
    const std::string extension = path.substr(path.find_last_of('.'));
    int runs = 0;
    // A copy of the file opened through the frame, the situation set up.
    auto start = [&](const Situation& s) {
      frame.reset();
      Settle(10);
      path = folder + "/run" + std::to_string(++runs) + extension;
      {
        std::ofstream out(path, std::ios::binary);
        out << FileBytes(snapshot);
      }
      ASSERT_TRUE(Open(path));
      Frame();
      Settle(50);
      on.setUp(s);
    };
    int tried = 0;
    for (const Situation& s : situations) {
      SCOPED_TRACE(s.what);
      start(s);
      if (HasFatalFailure()) return;
      const std::vector<int> commands = on.commands();
      EXPECT_FALSE(commands.empty());
      for (int command : commands) {
        SCOPED_TRACE("command " + std::to_string(command));
        ++tried;
        start(s);
        if (HasFatalFailure()) return;
        const std::set<std::string> concerned = on.concerned(s);
        const std::map<int, Entered> before = EnteredRows();
        const int rowsBefore = RoundRows();
        const int currentBefore = Dm()->CurBout;

        // No to every question.
        auto no = std::make_shared<AnswerEvery>(false);
        auto previous = ui::SetHandler(no);
        dialogs->On("CUpdateMesDlg", [](QDialog* d) { d->reject(); });
        const std::string bytes = FileBytes(path);
        on.run(command);
        Settle(10);
        ui::SetHandler(previous);
        // A command that asked nothing may have stored (a result on an empty
        // desk); one answered No stores nothing.
        const bool asked = std::any_of(no->shown.begin(), no->shown.end(),
                                       [](const auto& m) { return (m.type & 0xF) != MB_OK; });
        if (asked) {
          EXPECT_TRUE(FileBytes(path) == bytes) << "the file changed after " << no->shown.back().text;
          EXPECT_TRUE(EnteredRows() == before);
          EXPECT_EQ(RoundRows(), rowsBefore) << "round records stored after " << no->shown.back().text;
          if (on.knockout) {
            EXPECT_EQ(Dm()->CurBout, currentBefore) << "the current round moved";
          }
        }
        dialogs->unexpected.clear();  // a data dialog is cancelled
        if (HasFatalFailure()) return;

        // Yes: what the command replaces or erases must have been asked.
        start(s);
        if (HasFatalFailure()) return;
        auto yes = std::make_shared<AnswerEvery>(true);
        previous = ui::SetHandler(yes);
        dialogs->On("CUpdateMesDlg", [](QDialog* d) { d->accept(); });
        on.run(command);
        Settle(10);
        ui::SetHandler(previous);
        dialogs->unexpected.clear();
        const std::map<int, Entered> after = EnteredRows();
        for (const auto& [id, was] : before) {
          if (!concerned.count(was.name)) continue;
          auto it = after.find(id);
          if (it != after.end() && it->second.result == was.result) continue;
          SCOPED_TRACE(was.name + " round " + std::to_string(was.round) + " " + Word(was.result));
          bool asked = false;
          for (const auto& m : no->shown)
            if ((m.type & MB_DEFBUTTON2) && (m.type & 0xF) != MB_OK &&
                m.text.find(was.name) != std::string::npos && m.text.find(Word(was.result)) != std::string::npos &&
                m.text.find(pf::Format("第%d轮", was.round)) != std::string::npos)
              asked = true;
          EXPECT_TRUE(asked) << (no->shown.empty() ? std::string("no question") : no->shown.back().text);
        }
        if (on.knockout) {
          ExpectKnockoutPoints();
          ExpectNoContradiction();
        }
        ExpectRecalcKeepsEverything();
        if (HasFatalFailure()) return;
      }
    }
    EXPECT_GT(tried, 0);
  }

  // A knockout's bracket: the situation's match selected (`table` 0: the
  // header of its round), its commands read from the bracket's own menu.
  // 录入成绩's grid gives every table with a result to its second side.
  Surface Bracket() {
    Surface out;
    out.knockout = true;
    out.setUp = [this](const Situation& s) {
      ASSERT_NE(Canvas(), nullptr);
      CBox* chosen = nullptr;
      if (s.table < 0) {
        chosen = PlacementSection(s.round);
      } else if (s.table) {
        chosen = Match(s.round, s.table);
      } else {
        std::function<void(CBox*)> find = [&](CBox* b) {
          for (CBox* c : b->BoxChildren()) {
            if (auto* h = dynamic_cast<CRoundsBox*>(c); h && !chosen && h->RoundIndex + 1 == s.round) chosen = h;
            find(c);
          }
        };
        for (CPageBox* p : Doc()->m_PageList) find(p);
      }
      ASSERT_NE(chosen, nullptr);
      Doc()->m_pSeleBox = chosen;
    };
    out.commands = [this] {
      // Layout, paper, pages, style and printing write no result.
      static const std::set<int> kLayout = {
          EliminateEditView::ID_ELIM_STYLE, EliminateEditView::ID_ELIM_NEW_PAGE, EliminateEditView::ID_ELIM_LANDSCAPE,
          EliminateEditView::ID_ELIM_PORTRAIT, EliminateEditView::ID_ELIM_A4, EliminateEditView::ID_ELIM_A3,
          EliminateEditView::ID_ELIM_A2, EliminateEditView::ID_ELIM_PAGE_SETUP, EliminateEditView::ID_FILE_PRINT,
          EliminateEditView::ID_FILE_PRINT_DIRECT, EliminateEditView::ID_FILE_PRINT_PREVIEW};
      std::vector<int> ids;
      std::unique_ptr<QMenu> menu(Canvas()->CreateContextMenu(Canvas()));
      std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
          if (!a->isEnabled()) continue;
          if (a->menu()) walk(a->menu());
          const QString name = a->objectName();
          if (!name.startsWith("cmd")) continue;
          const int id = name.mid(3).toInt();
          if (!kLayout.count(id)) ids.push_back(id);
        }
      };
      walk(menu.get());
      return ids;
    };
    out.run = [this](int command) {
      auto* header = dynamic_cast<CRoundsBox*>(Doc()->m_pSeleBox);
      const int round = header ? header->RoundIndex + 1 : 0;
      dialogs->On("3013", GridEntering(round, [](int, CDiskBox* m) -> std::optional<Qt::Key> {
                    if (!m || m->Result < 0) return std::nullopt;
                    return Qt::Key_F4;
                  }));
      Canvas()->OnCommand(command);
      dialogs->Off("3013");
      Settle(20);
    };
    // Every entrant: a result may take back the matches played after it.
    out.concerned = [this](const Situation&) {
      std::set<std::string> all;
      for (player* p = Doc()->EntrantList(); p; p = p->next) all.insert(p->name);
      return all;
    };
    return out;
  }

  // The placement section a header's 添加新阶段 made that starts in round
  // `round`.
  CElminBox* PlacementSection(int round) {
    CElminBox* found = nullptr;
    for (CPageBox* p : Doc()->m_PageList)
      for (CBox* b : p->BoxChildren())
        if (auto* s = dynamic_cast<CElminBox*>(b); s && s->isDele && s->StartRound + 1 == round) found = s;
    return found;
  }
  // The one match of the placement section starting in round `round`, both
  // sides seated, won from the bracket's menu by its second side.
  void WinPlacementMatch(int round) {
    CElminBox* section = PlacementSection(round);
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->Matches().size(), 1u);
    CDiskBox* m = section->Matches().front();
    ASSERT_TRUE(m->players[0] && m->players[1]);
    Doc()->m_pSeleBox = m;
    Canvas()->OnCommand(EliminateEditView::ID_ELIM_WIN_SECOND);
    Settle(10);
    ASSERT_EQ(m->Result, 1);
  }
  // 添加新阶段 on the header of round `round` that offers it (a section
  // that takes placement sections, its round of two matches or more without
  // one): a section for that round's losers.
  void AddSection(int round) {
    CRoundsBox* header = nullptr;
    std::function<void(CBox*)> find = [&](CBox* b) {
      for (CBox* c : b->BoxChildren()) {
        auto* h = dynamic_cast<CRoundsBox*>(c);
        auto* section = h ? dynamic_cast<CElminBox*>(h->pParent) : nullptr;
        if (section && !header && h->RoundIndex + 1 == round && section->isSonObj && h->pRound && !h->pRound->pSon &&
            h->pRound->pFirst && h->pRound->pFirst->pNextInRound)
          header = h;
        find(c);
      }
    };
    for (CPageBox* p : Doc()->m_PageList) find(p);
    ASSERT_NE(header, nullptr);
    Doc()->m_pSeleBox = header;
    Canvas()->OnCommand(EliminateEditView::ID_ELIM_ADD_SECTION);
    Settle(10);
    ASSERT_NE(dynamic_cast<CElminBox*>(Doc()->m_pSeleBox), nullptr) << pf::test::Ui()->LastText();
  }

  // Round 1 entered, round 2 paired and entered, then table 2 of round 2
  // cleared: the round in progress has a desk with a result and one without.
  void SecondRoundHalfEntered(const std::function<void()>& nextRound) {
    QuickResults({Qt::Key_F3, Qt::Key_F5, Qt::Key_F4});
    nextRound();
    QuickResults({Qt::Key_F5, Qt::Key_F3, Qt::Key_F4});
    auto yes = std::make_shared<AnswerEvery>(true);
    auto previous = ui::SetHandler(yes);
    OnDesk(2, ID_BOARD_CLEAR);
    ui::SetHandler(previous);
    ASSERT_EQ(Dm()->CurBout, 2);
  }
  std::vector<Situation> Situations() {
    return {{"an empty desk", 2, 2, 1}, {"a desk with a result", 2, 1, 2}, {"a desk of an earlier round", 1, 1, 2}};
  }
  std::vector<Situation> FirstRound() { return {{"a desk of round 1 before any result", 1, 1, 2}}; }

  friend void RunWithoutSatOut(DeskCommandTableTest& t, const std::string& title, int system, int last);
  friend void RunPlacements(DeskCommandTableTest& t, const std::string& title, int system,
                            const std::function<void()>& play, int empty, int played);

  // A knockout of eight: round 1 entered in the grid, round 2's first match
  // won from the bracket's menu by its first side, its second not played;
  // the bracket's commands on each match and on each round's header.
  // A knockout of eight in system `system` made by the wizard, round 1
  // entered in the grid.
  void KnockoutOfEight(const std::string& title, int system) {
    NewCompetition(title);
    AddByHand(Players(8, 8));
    CreateMatch(system);
    ASSERT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
    QuickResults({Qt::Key_F3, Qt::Key_F4}, "1106");
  }

  void RunKnockout(const std::string& title, int system) {
    RunTable(
        [&] {
          KnockoutOfEight(title, system);
          if (HasFatalFailure()) return;
          SetWinner(2, 1, 0);
          ASSERT_EQ(Match(2, 1)->Result, 0);
          ASSERT_LT(Match(2, 2)->Result, 0);
        },
        {{"an empty match", 2, 2, 0},
         {"a match with a result", 2, 1, 0},
         {"a match of an earlier round", 1, 1, 0},
         {"the header of the round in progress", 2, 0, 0},
         {"the header of an earlier round", 1, 0, 0}},
        Bracket());
  }
};

// A knockout of eight: round 1 entered in the grid, then every match of
// rounds 2 to `last` won from the bracket's menu by its first side; the file
// keeps of those rounds the records of those who play them only, as a
// knockout's file may (the records of the entrants already out follow from
// the rounds stored), so that entering round `last` again gives them theirs.
// The bracket's commands on the header and a match of round `last`.
void RunWithoutSatOut(DeskCommandTableTest& t, const std::string& title, int system, int last) {
  t.RunTable(
      [&] {
        t.KnockoutOfEight(title, system);
        if (t.HasFatalFailure()) return;
        for (int round = 2; round <= last; ++round)
          for (int table = 1; CDiskBox* m = t.Match(round, table); ++table) {
            ASSERT_TRUE(m->players[0] && m->players[1]) << round << " " << table;
            t.SetWinner(round, table, 0);
            ASSERT_EQ(m->Result, 0);
          }
        ASSERT_TRUE(t.Dm()->pDateBise->ExecuteSql(
            "DELETE FROM Rival WHERE Bout BETWEEN 2 AND ? AND Seat=0 AND result=? AND playid IN "
            "(SELECT id FROM achievement WHERE [Group]=?)",
            {last, int(RESULT_OUT), t.Group()->id}));
        ASSERT_LT(t.RoundRows(last), 8);
      },
      {{"the header of a round without its sat-out records", last, 0, 0},
       {"a match of a round without its sat-out records", last, 1, 0}},
      t.Bracket());
}

void RunPlacements(DeskCommandTableTest& t, const std::string& title, int system, const std::function<void()>& play,
                   int empty, int played) {
  t.RunTable(
      [&] {
        t.KnockoutOfEight(title, system);
        if (t.HasFatalFailure()) return;
        play();
        ASSERT_NE(t.PlacementSection(empty), nullptr);
        ASSERT_NE(t.PlacementSection(played), nullptr);
      },
      {{"a placement section without results", empty, -1, 0}, {"a placement section with a result", played, -1, 0}},
      t.Bracket());
}

TEST_F(DeskCommandTableTest, PointsGroups) {
  RunTable(
      [this] {
        NewCompetition("桌面命令积分", [](QWizard* w, int) {
          if (auto* e = w->currentPage()->findChild<QLineEdit*>("ctl1014"); e && !e->isHidden()) e->setText("4");
        });
        AddByHand(Players(8, 4));
        CreateMatch(0);
        ASSERT_NE(Rounds(), nullptr);
        SecondRoundHalfEntered([this] { NewRound(); });
      },
      Situations());
}

TEST_F(DeskCommandTableTest, RoundRobins) {
  RunTable(
      [this] {
        NewCompetition("桌面命令循环");
        AddByHand(Players(6, 6));
        CreateMatch(1);
        ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
        SecondRoundHalfEntered([this] { CloseShownRound(); });
      },
      Situations());
}

TEST_F(DeskCommandTableTest, TeamGroups) {
  RunTable(
      [this] {
        TeamEvent("桌面命令团体", 2, 4);
        SecondRoundHalfEntered([this] { NewRound(); });
      },
      Situations());
}

// A card team group of the points system (扑克升级): each table's levels
// typed in the grid.
TEST_F(DeskCommandTableTest, PointsCardGroups) {
  RunTable(
      [this] {
        TeamEvent("桌面命令扑克", 2, 4, {}, 2);
        SecondRoundHalfEntered([this] { NewRound(); });
      },
      Situations());
}

// Card pairs by a Howell movement: each table's result comes from its deals.
TEST_F(DeskCommandTableTest, CardPairs) {
  RunTable(
      [this] {
        path = howell::MakeHowellEvent(10, false, "桌面命令桥牌");
        ASSERT_TRUE(Open(path));
        Frame();
        Settle(30);
        dialogs->On("CCreatePkGameSele", [](QDialog* d) { d->accept(); });
        Frame().OnSwitchPane(0, 11);
        Settle(30);
        pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
        Ctl<QPushButton>(Frame().RightPane(), "createMatchButton")->click();
        Settle(100);
        dialogs->Off("CCreatePkGameSele");
        ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
        // Table `table`'s deals, won by the first pair when `first`.
        auto deals = [this](int table, bool first) {
          bool entered = false;
          dialogs->On("CPkRepeatSultsDlg", [&](QDialog* dlg) {
            for (int row = 0;; ++row) {
              auto* w = dlg->findChild<QComboBox*>(QString("winner%1").arg(row));
              auto* l = dlg->findChild<QComboBox*>(QString("levels%1").arg(row));
              if (!w || !l) break;
              w->setCurrentIndex(first ? 1 : 2);
              l->setCurrentIndex(row + 1);
            }
            Press(dlg, "1");
            entered = dlg->result() == QDialog::Accepted;
          });
          DeskItem* d = Board()->Renderer().DeskByNumber(table);
          ASSERT_NE(d, nullptr);
          PointAt(Board(), d);
          Board()->OnCommand(ID_BOARD_DRAW);
          Settle(10);
          dialogs->Off("CPkRepeatSultsDlg");
          EXPECT_TRUE(entered) << table;
        };
        for (int t = 1; t <= 5; ++t) deals(t, t % 2 == 1);
        CloseShownRound();
        deals(1, false);
        ASSERT_EQ(Dm()->CurBout, 2);
      },
      Situations());
}

// Round 1 paired and nothing entered yet, in each system with a round board:
// every command of a desk of round 1.
TEST_F(DeskCommandTableTest, PointsGroupsBeforeAnyResult) {
  RunTable(
      [this] {
        NewCompetition("桌面命令首轮积分");
        AddByHand(Players(8, 4));
        CreateMatch(0);
        ASSERT_NE(Rounds(), nullptr);
      },
      FirstRound());
}

TEST_F(DeskCommandTableTest, RoundRobinsBeforeAnyResult) {
  RunTable(
      [this] {
        NewCompetition("桌面命令首轮循环");
        AddByHand(Players(6, 6));
        CreateMatch(1);
        ASSERT_EQ(Frame().RightPaneKind(), PaneKind::CycleBoutSele);
      },
      FirstRound());
}

TEST_F(DeskCommandTableTest, TeamGroupsBeforeAnyResult) {
  RunTable([this] { TeamEvent("桌面命令首轮团体", 2, 4); }, FirstRound());
}

TEST_F(DeskCommandTableTest, PointsCardGroupsBeforeAnyResult) {
  RunTable([this] { TeamEvent("桌面命令首轮扑克", 2, 4, {}, 2); }, FirstRound());
}

TEST_F(DeskCommandTableTest, TeamMatchesBeforeAnyResult) {
  RunTable([this] { TeamMatch("桌面命令首轮对抗"); }, FirstRound());
}

TEST_F(DeskCommandTableTest, SingleKnockouts) { RunKnockout("桌面命令单败", 3); }
TEST_F(DeskCommandTableTest, DoubleKnockouts) { RunKnockout("桌面命令双败", 4); }
TEST_F(DeskCommandTableTest, SingleKnockoutRoundsWithoutSatOut) { RunWithoutSatOut(*this, "桌面命令单败轮次", 3, 2); }
TEST_F(DeskCommandTableTest, DoubleKnockoutRoundsWithoutSatOut) { RunWithoutSatOut(*this, "桌面命令双败轮次", 4, 3); }

// A knockout of eight in system `system`, round 1 entered in the grid, then
// `play`: it leaves a placement section without results starting in round
// `empty` and one with a result starting in round `played`; the bracket's
// commands on each section (删除 among them).
void RunPlacements(DeskCommandTableTest& t, const std::string& title, int system, const std::function<void()>& play,
                   int empty, int played);

// Single: 5~8名 for round 1's losers, not played yet, and 3~4名 for round
// 2's, its match won; the final open.
TEST_F(DeskCommandTableTest, PlacementSections) {
  RunPlacements(
      *this, "桌面命令名次", 3,
      [this] {
        AddSection(1);
        SetWinner(2, 1, 0);
        SetWinner(2, 2, 1);
        AddSection(2);
        WinPlacementMatch(3);
      },
      2, 3);
}

// Double: the losers' side's 7~8名 for its first round's losers, its match
// won, and 5~6名 for its second round's, not played yet.
TEST_F(DeskCommandTableTest, DoubleKnockoutPlacementSections) {
  RunPlacements(
      *this, "桌面命令双败名次", 4,
      [this] {
        for (int t = 1; Match(2, t); ++t) SetWinner(2, t, 0);
        AddSection(2);
        WinPlacementMatch(3);
        AddSection(3);
      },
      4, 3);
}

TEST_F(DeskCommandTableTest, TeamMatches) {
  RunTable(
      [this] {
        TeamMatch("桌面命令对抗");
        SecondRoundHalfEntered([this] { CloseShownRound(); });
      },
      Situations());
}

}  // namespace
