// What match day must not lose at one click nor store by halves, each from a
// competition the wizard made, through the frame, with the file read back by
// SQLite: desk match points without board results, a desk's clear, the last
// round's deletion, a manual pairing dropped by Cancel, a deleted group, a
// table number typed on the results grid and an entry list's heading row.
#include <sqlite3.h>

#include <QLabel>
#include <QToolButton>
#include <fstream>

#include "commands.h"
#include "edit_actions.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SelectionHooks.h"
#include "eventsetup/NewGoupSheet.h"
#include "eventsetup/PageState.h"
#include "platform/format.h"
#include "match_day.h"
#include "publish_hooks.h"
#include "report/ReportMainDlg.h"
#include "report/TeamResults.h"
#include "title_bar.h"

namespace {

using namespace md;

class SafetyTest : public MatchDayTest {
 protected:
  int Entered(int round) {
    return FileCount(path, "SELECT count(*) FROM Rival WHERE result<>0 AND Bout=?", round);
  }
  DeskItem* Desk(CIntegralView* board, int number) {
    for (DeskItem* d = board->Renderer().first; d; d = d->d.next)
      if (d->d.number == number) return d;
    return nullptr;
  }
  // The results grid ("快速登分") with `act` on it, then closed.
  using MatchDayTest::InGrid;
  void InGrid(GridAct act) {
    EXPECT_TRUE(InGrid("1106", [act](CResultsInput* dlg, QTableView* grid) {
      act(dlg, grid);
      Press(dlg, "2");
    }));
  }
};

// A team match's 场分 typed without any board result is refused with a
// message, the desk keeps no result and no points; with the boards given the
// match result and its points are stored together.
TEST_F(SafetyTest, DeskMatchPointsAreStoredOnlyWithAResult) {
  TeamEvent("团体场分", 4, 3);
  auto* board = Ctl<CIntegralView>(Rounds(), "1224");
  ASSERT_NE(board, nullptr);
  DeskItem* desk = Desk(board, 1);
  ASSERT_TRUE(desk && desk->SeatPlayer(0) && desk->SeatPlayer(1));
  const int first = desk->SeatPlayer(0)->id, second = desk->SeatPlayer(1)->id;
  const std::string stored = "SELECT CAST(score*10 AS INTEGER)*10+result FROM Rival WHERE Bout=1 AND playid=?";

  struct Case {
    const char* box1;
    const char* box2;
    std::vector<Qt::Key> boards;  // hot keys, one per board
    bool refused;
    int first, second;  // score*100 + result in the file afterwards
  } cases[] = {
      {"1", "1", {}, true, 0, 0},                    // points without a result
      {"2", "0", {}, true, 0, 0},
      {"0", "0", {}, false, 0, 0},                   // nothing is nothing
      {nullptr, nullptr, {Qt::Key_F3, Qt::Key_F3, Qt::Key_F5, Qt::Key_F4}, false,
       int(Group()->victory_c * 100) + 1, int(Group()->fail_c * 100) + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box1 ? c.box1 : "boards") + ":" + (c.box2 ? c.box2 : ""));
    bool refused = false;
    std::string told;
    PointAt(board, desk);
    dialogs->On("CRootDiskResultsDlg", [&](QDialog* dlg) {
      dlg->activateWindow();
      Settle(10);
      for (Qt::Key k : c.boards) QTest::keyClick(dlg->windowHandle(), k);
      if (c.box1) Ctl<QLineEdit>(dlg, "3060")->setText(c.box1);
      if (c.box2) Ctl<QLineEdit>(dlg, "3061")->setText(c.box2);
      pf::test::Ui()->Clear();
      Press(dlg, "1");
      refused = dlg->isVisible();
      told = pf::test::Ui()->LastText();
      if (refused) dlg->reject();
    });
    board->OnCommand(ID_BOARD_DRAW);
    dialogs->Off("CRootDiskResultsDlg");
    EXPECT_EQ(refused, c.refused) << told;
    if (c.refused) {
      EXPECT_EQ(told, pf::Format("场分%s:%s没有对应的胜负:请先录入各台(局)的成绩，或将场分改为0。", c.box1, c.box2));
    }
    EXPECT_EQ(FileCount(path, stored, first), c.first);
    EXPECT_EQ(FileCount(path, stored, second), c.second);
    EXPECT_EQ(FileCount(path, "SELECT count(*) FROM Rival WHERE result=0 AND score<>0"), 0);
  }
}

// 清空成绩 and 删除最后轮 name what goes and keep it unless OK is chosen.
TEST_F(SafetyTest, ClearingADeskAndDeletingTheLastRoundAskFirst) {
  NewCompetition("清空与删除");
  AddByHand(Players(8, 4));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  QuickResults();
  ASSERT_EQ(Entered(1), 8);
  NewRound();
  ASSERT_EQ(Group()->doneBout, 1);
  QuickResults();
  ASSERT_EQ(Entered(2), 8);

  auto* board = Ctl<CIntegralView>(Rounds(), "1224");
  DeskItem* desk = Desk(board, 2);
  ASSERT_TRUE(desk && desk->SeatPlayer(0) && desk->SeatPlayer(1));
  // The question names each entered result that goes.
  std::string lines;
  for (int i = 0; i < 2; ++i) {
    const player* p = desk->SeatPlayer(i);
    const int result = p->CurRival->result;
    lines += pf::Format("第2台 %d号 %s: %s\n", p->number, p->name.c_str(),
                        result == 1 ? "胜" : result == 2 ? "负" : "和");
  }
  struct Step {
    int answer;
    int left;  // results of round 2 in the file afterwards
  };
  for (const Step& s : {Step{IDCANCEL, 8}, Step{IDOK, 6}}) {
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(s.answer);
    PointAt(board, desk);
    board->OnCommand(ID_BOARD_CLEAR);
    const auto shown = pf::test::Ui()->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "清空成绩将改变第2轮已录入的成绩,改变后不能恢复:\n" + lines + "确定要改变这些成绩吗?");
    EXPECT_EQ(shown[0].caption, "清空成绩");
    EXPECT_TRUE(shown[0].type & MB_DEFBUTTON2);
    EXPECT_EQ(Entered(2), s.left);
  }

  for (const Step& s : {Step{IDCANCEL, 6}, Step{IDOK, 6}}) {
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(s.answer);
    Panel("1071")->click();
    Settle(30);
    const auto shown = pf::test::Ui()->Messages();
    ASSERT_GE(shown.size(), 1u);
    // Three tables, as the organiser counts them (six round records).
    EXPECT_EQ(shown[0].text, "你确定是要删除最后一轮\n第2轮的编排和该轮已录入成绩的3台将一并删除，删除后不能恢复。");
    EXPECT_TRUE(shown[0].type & MB_DEFBUTTON2);
    EXPECT_EQ(Group()->doneBout, s.answer == IDOK ? 0 : 1);
    EXPECT_EQ(FileCount(path, "SELECT doneBout FROM [Group] WHERE id=?", Group()->id), Group()->doneBout);
    if (s.answer != IDOK) {
      EXPECT_EQ(Entered(2), 6);
    }
  }
  EXPECT_EQ(Entered(1), 8);
}

// 人工编排's 取消 with a board typed asks, naming how many are placed; Cancel
// on the question keeps the dialog, OK drops the typing and leaves the
// round as it was. With nothing typed it closes at once.
TEST_F(SafetyTest, ManualPairingAsksBeforeDroppingWhatWasTyped) {
  NewCompetition("人工取消");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  auto seating = [&] {
    std::vector<int> out;
    for (player* p = Dm()->PlayerHead; p; p = p->next) out.push_back(p->CurRival ? p->CurRival->Seat : -9);
    return out;
  };
  const std::vector<int> before = seating();
  const int inFile = FileCount(path, "SELECT sum(Seat*10+[order]) FROM Rival WHERE Bout=1");

  struct Case {
    std::vector<const char*> typed;  // first-side cells of boards 1, 2, ...
    size_t questions;
    std::string text;
  } cases[] = {
      {{}, 0, ""},
      {{"1"}, 2, "放弃人工编排吗?\n已安排到台上的1名参赛者的对阵不会保存，本轮编排保持原样。"},
      {{"1", "2"}, 2, "放弃人工编排吗?\n已安排到台上的2名参赛者的对阵不会保存，本轮编排保持原样。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.questions);
    bool keptOnCancel = false;
    std::vector<ui::ScriptedHandler::Shown> shown;
    dialogs->On("CArtificalBpDLG", [&](QDialog* d) {
      auto* grid = Ctl<QTableView>(d, "1040");
      for (size_t i = 0; i < c.typed.size(); ++i)
        grid->model()->setData(grid->model()->index(int(i), 1), c.typed[i], Qt::EditRole);
      Settle(10);
      pf::test::Ui()->Clear();
      if (!c.typed.empty()) {
        pf::test::Ui()->SetNextAnswer(IDCANCEL);
        pf::test::Ui()->SetNextAnswer(IDOK);
      }
      Press(d, "2");
      keptOnCancel = d->isVisible();
      if (keptOnCancel) Press(d, "2");
      shown = pf::test::Ui()->Messages();
      if (d->isVisible()) d->reject();
    });
    Panel("1277")->click();
    dialogs->Off("CArtificalBpDLG");
    Settle(20);
    ASSERT_EQ(shown.size(), c.questions);
    EXPECT_EQ(keptOnCancel, c.questions > 0);
    for (const auto& m : shown) {
      EXPECT_EQ(m.text, c.text);
      EXPECT_TRUE(m.type & MB_DEFBUTTON2);
    }
    EXPECT_EQ(seating(), before);
    EXPECT_EQ(FileCount(path, "SELECT sum(Seat*10+[order]) FROM Rival WHERE Bout=1"), inFile);
  }
}

// The title bar's group switch opens the group manager, as the program
// joins them at start-up.
class GroupDeletionTest : public SafetyTest {
 protected:
  void SetUp() override {
    standings_ = rp::GetStandingsHooks();
    SafetyTest::SetUp();
    RegisterDataEditingActions();
    RegisterPublishHooks();
  }
  void TearDown() override {
    es::SetGroupEditorHook(nullptr);
    es::SetRecalcDialogHook(nullptr);
    es::SetTeamRankingDialogHook(nullptr);
    es::SetNewGroupWizardHook(nullptr);
    rp::SetStandingsHooks(standings_);
    rp::team::SetPublishHandler(nullptr);
    rp::team::SetResultsListHandler(nullptr);
    rp::team::SetCountingMethodHandler(nullptr);
    SafetyTest::TearDown();
  }
  rp::StandingsHooks standings_;
};

// A group deleted in the group manager leaves nothing of its own in the
// file: entrants, their rounds, round and group settings.
TEST_F(GroupDeletionTest, ADeletedGroupTakesEverythingOfItsOwnAlong) {
  NewCompetition("删组");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  QuickResults();
  const int old = Group()->id;
  const std::string owned[] = {
      "SELECT count(*) FROM achievement WHERE [Group]=?",
      "SELECT count(*) FROM Rival WHERE playid NOT IN (SELECT id FROM achievement)",
      "SELECT count(*) FROM BoutParameter WHERE [Group]=?",
      "SELECT count(*) FROM GroupParameter WHERE [Group]=?",
      "SELECT count(*) FROM [Group] WHERE id=?",
  };
  EXPECT_EQ(FileCount(path, owned[0], old), 6);
  EXPECT_GT(FileCount(path, "SELECT count(*) FROM Rival"), 0);
  EXPECT_EQ(FileCount(path, owned[3], old), 1);
  // The names, telephone and identity numbers are in the file now.
  EXPECT_GT(FileCount(path, "SELECT count(*) FROM achievement WHERE name='选手1'"), 0);

  // A second group, made by the manager's wizard and opened.
  dialogs->On("CNewGoupSheet", [](QDialog* d) {
    auto* sheet = qobject_cast<CNewGoupSheet*>(d);
    Ctl<QComboBox>(sheet->PageWidget(CNewGoupSheet::kTimePlace), QString::fromStdString(es::ControlName(1048)))
        ->setEditText("第二组");
    for (int guard = 0; guard < 8 && sheet->nextId() != -1; ++guard) sheet->next();
    sheet->button(QWizard::FinishButton)->click();
  });
  auto manage = [&](std::function<void(QDialog*)> act) {
    bool shown = false;
    dialogs->On("1008", [&](QDialog* d) {
      shown = true;
      act(d);
      if (d->isVisible()) Press(d, "2");
    });
    Title()->Button(ID_SWITCH_GROUP)->click();
    dialogs->Off("1008");
    Settle(80);
    EXPECT_TRUE(shown);
  };
  auto list = [](QDialog* d) { return d->findChild<QAbstractItemView*>("123"); };
  manage([&](QDialog* d) {
    Press(d, "1003");
    ASSERT_EQ(list(d)->model()->rowCount(), 2);
    list(d)->setCurrentIndex(list(d)->model()->index(1, 0));
    Press(d, "1");
  });
  ASSERT_NE(Group(), nullptr);
  ASSERT_NE(Group()->id, old);
  const int kept = Group()->id;

  manage([&](QDialog* d) {
    list(d)->setCurrentIndex(list(d)->model()->index(0, 0));
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDOK);
    Press(d, "1005");
    EXPECT_NE(pf::test::Ui()->LastText().find("该组的6名选手、已编排的1轮及其全部成绩"), std::string::npos)
        << pf::test::Ui()->LastText();
    EXPECT_EQ(list(d)->model()->rowCount(), 1);
  });
  for (const std::string& sql : owned) EXPECT_EQ(FileCount(path, sql, old), 0) << sql;
  EXPECT_EQ(FileCount(path, "SELECT count(*) FROM RivalScore WHERE RivalId NOT IN (SELECT id FROM Rival)"), 0);
  EXPECT_EQ(FileCount(path, "SELECT count(*) FROM achievement WHERE name='选手1'"), 0);
  EXPECT_EQ(FileCount(path, "SELECT count(*) FROM GroupParameter WHERE [Group]=?", kept), 1);
}

// A table number typed on the results grid makes that table current, or
// none with a message; a result key after a missing table records nothing.
TEST_F(SafetyTest, ATypedTableNumberSelectsThatTableOrNone) {
  NewCompetition("台号");
  AddByHand(Players(20, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const int interval = QApplication::keyboardInputInterval();
  // The digits of one number come together however slow the machine is.
  QApplication::setKeyboardInputInterval(600000);
  struct Case {
    const char* typed;
    int table;  // 0: none
    std::vector<std::string> told;
  } cases[] = {
      {"5", 5, {}},
      {"10", 10, {}},
      {"12", 0, {"没有第12台"}},
      {"99", 0, {"没有第99台"}},
      {"9", 9, {}},
      {"0", 0, {"没有第0台"}},
  };
  InGrid([&](CResultsInput* dlg, QTableView* grid) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      // Any move of the focus starts a new number.
      grid->setCurrentIndex(grid->model()->index(0, 0));
      QTest::keyClick(grid, Qt::Key_Down);
      pf::test::Ui()->Clear();
      QTest::keyClicks(grid, c.typed);
      const QModelIndex cur = grid->currentIndex();
      std::vector<std::string> told;
      for (const auto& m : pf::test::Ui()->Messages()) told.push_back(m.text);
      EXPECT_EQ(told, c.told);
      if (c.table) {
        ASSERT_TRUE(cur.isValid());
        EXPECT_EQ(dlg->Rows().Rows()[size_t(cur.row())].table, c.table);
      } else {
        EXPECT_FALSE(cur.isValid());
        EXPECT_TRUE(grid->selectionModel()->selectedIndexes().isEmpty());
        // The next result key lands nowhere, and says so.
        pf::test::Ui()->Clear();
        QTest::keyClick(dlg->windowHandle(), Qt::Key_F3);
        Settle(5);
        for (const auto& r : dlg->Rows().Rows()) EXPECT_EQ(r.code, 0) << r.table;
        EXPECT_EQ(pf::test::Ui()->LastText(), "当前未选取目标");
        // The grid keeps the keys: a number typed next is taken.
        QTest::keyClicks(grid, "3");
        ASSERT_TRUE(grid->currentIndex().isValid());
        EXPECT_EQ(dlg->Rows().Rows()[size_t(grid->currentIndex().row())].table, 3);
      }
    }
  });
  QApplication::setKeyboardInputInterval(interval);
  EXPECT_EQ(Entered(1), 0);
}

// The result of the last table ends the number typed for it, though the
// focus stays on that table: the next digits name the next table.
TEST_F(SafetyTest, AResultOnTheLastTableEndsItsTypedNumber) {
  NewCompetition("末台");
  AddByHand(Players(20, 5));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(600000);
  InGrid([&](CResultsInput* dlg, QTableView* grid) {
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Down);
    pf::test::Ui()->Clear();
    QTest::keyClicks(grid, "10");
    ASSERT_TRUE(grid->currentIndex().isValid());
    ASSERT_EQ(dlg->Rows().Rows()[size_t(grid->currentIndex().row())].table, 10);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F3);
    Settle(5);
    QTest::keyClicks(grid, "6");
    ASSERT_TRUE(grid->currentIndex().isValid());
    EXPECT_EQ(dlg->Rows().Rows()[size_t(grid->currentIndex().row())].table, 6);
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    // Closed without the result: dropped.
    pf::test::Ui()->SetNextAnswer(IDNO);
  });
  QApplication::setKeyboardInputInterval(interval);
  EXPECT_EQ(Entered(1), 0);
}

// An entry list's heading row is never an entrant: 全选名单 leaves it out,
// a tick by hand does not import it, a name column headed with another
// field's name is asked about (keeping the page by default), and a workbook
// that cannot be read is told on the source page, where another can be
// chosen. The summary reads without a stray parenthesis.
TEST_F(SafetyTest, AnEntryListsHeadingRowIsNeverImported) {
  NewCompetition("表头");
  ASSERT_NE(Roster(), nullptr);
  const std::string folder = pf::test::MakeTempDir("heading");
  struct Case {
    std::vector<Entrant> rows;  // the first is the heading row
    bool damaged;
    int stays;                  // page the wizard stays on, -1 when it imports
    std::string asked;          // the question, when one is put
    int imported;
  } cases[] = {
      {{{"姓名", "单位"}, {"甲一", "甲队"}, {"甲二", "甲队"}, {"乙一", "乙队"}}, false, -1, "", 3},
      {{{"单位", "性别"}, {"甲队", "男"}, {"乙队", "女"}}, false, CRosterImport_Sheet::Sheet,
       "姓名对应第1列，该列的“单位”是另一项的名称，不是姓名。\n仍要按第1列导入姓名吗?", 0},
      {{}, true, CRosterImport_Sheet::Source, "", 0},
  };
  int before = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows.empty() ? "damaged" : c.rows[0].name);
    std::string book = Workbook(folder, c.rows);
    if (c.damaged) {
      std::ofstream(book, std::ios::binary | std::ios::trunc) << "PK\x03\x04 not a workbook";
    }
    es::SetOpenFileDialogHook([book](const es::OpenFileRequest&, std::string& chosen) {
      chosen = book;
      return true;
    });
    bool headingTicked = true, othersTicked = false;
    int stayed = -1;
    std::vector<ui::ScriptedHandler::Shown> shown;
    std::string summary;
    dialogs->On("CRosterImport_Sheet", [&](QDialog* d) {
      auto* s = qobject_cast<CRosterImport_Sheet*>(d);
      pf::test::Ui()->Clear();
      pf::test::Ui()->SetNextAnswer(IDNO);
      s->findChild<QListWidget*>("sourceList")->setCurrentRow(3);
      s->next();
      if (s->currentId() == CRosterImport_Sheet::Sheet) {
        s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
        QAbstractItemModel* m = s->Step4()->findChild<QTableView*>("rowList")->model();
        headingTicked = m->index(0, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        othersTicked = true;
        for (int r = 1; r < m->rowCount(); ++r)
          othersTicked = othersTicked && m->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Ticked by hand it still is no entrant.
        m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        s->next();
      }
      shown = pf::test::Ui()->Messages();
      if (s->currentId() != CRosterImport_Sheet::Writing) {
        stayed = s->currentId();
        s->reject();
        return;
      }
      for (int i = 0; i < 1000 && !s->Step5()->isComplete(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      summary = s->Step5()->findChild<QLabel*>("statusText")->text().toStdString();
      s->button(QWizard::FinishButton)->click();
    });
    Ctl<QPushButton>(Frame().RightPane(), "importButton")->click();
    dialogs->Off("CRosterImport_Sheet");
    es::SetOpenFileDialogHook(nullptr);
    Settle(20);
    EXPECT_EQ(stayed, c.stays);
    if (!c.damaged) {
      EXPECT_FALSE(headingTicked);
      EXPECT_TRUE(othersTicked);
    }
    if (!c.asked.empty()) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.asked);
      EXPECT_TRUE(shown[0].type & MB_DEFBUTTON2);
    } else if (c.damaged) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].text.find(book), std::string::npos) << shown[0].text;
    } else {
      EXPECT_TRUE(shown.empty()) << shown[0].text;
      EXPECT_EQ(summary, pf::Format("\n共导入1组\n成功%d条,失败0条", c.imported));
    }
    const int now = FileCount(path, "SELECT count(*) FROM achievement WHERE iType=0");
    EXPECT_EQ(now - before, c.imported);
    before = now;
    for (const char* heading : {"姓名", "单位", "性别"})
      EXPECT_EQ(FileCount(path, pf::Format("SELECT count(*) FROM achievement WHERE name='%s' OR troop='%s'",
                                           heading, heading)),
                0)
          << heading;
  }
}

// 确认 of the results grid puts what it entered on the board at once: every
// desk in view is drawn as composing it afresh draws it, after the first
// round's grid and after the second's.
TEST_F(SafetyTest, TheResultsGridsResultsShowOnTheBoardAtOnce) {
  NewCompetition("快速登分上屏");
  AddByHand(Players(8, 4));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  auto* board = Ctl<CIntegralView>(Rounds(), "1224");
  auto drawnAsNew = [&](int round) {
    CArrangPlay& r = board->Renderer();
    int inView = 0;
    for (DeskItem* d = r.first; d; d = d->d.next) {
      if (!r.InView(d)) continue;
      ++inView;
      EXPECT_TRUE(d->composed) << "round " << round << " desk " << d->d.number;
      const std::vector<DrawStep> shown = d->steps;
      r.DrawDesk(d);
      ASSERT_EQ(shown.size(), d->steps.size()) << "round " << round << " desk " << d->d.number;
      for (size_t i = 0; i < shown.size(); ++i) {
        const DrawStep &a = shown[i], &b = d->steps[i];
        EXPECT_TRUE(a.kind == b.kind && a.name == b.name && a.dst == b.dst && a.src == b.src &&
                    a.color == b.color && a.highlight == b.highlight)
            << "round " << round << " desk " << d->d.number << " step " << i << ": " << a.name << " / " << b.name;
      }
    }
    EXPECT_GT(inView, 0);
  };
  QuickResults();
  ASSERT_EQ(Entered(1), 8);
  drawnAsNew(1);
  NewRound();
  ASSERT_EQ(Group()->doneBout, 1);
  QuickResults({Qt::Key_F4, Qt::Key_F5});
  ASSERT_EQ(Entered(2), 8);
  drawnAsNew(2);
}

}  // namespace
