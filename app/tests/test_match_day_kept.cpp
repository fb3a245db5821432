// Commands that would throw away or contradict results already stored, each
// from a competition the wizard made, through the frame, with the file read
// back by SQLite and compared byte for byte: a pairing made by hand over
// entered tables, and the last round deleted after an ended match was
// resumed, a forfeit given over a card table's entered deals, and the
// results grid's keys after a table it does not have; an entrant added
// late, seated on a desk of his own.
#include <sqlite3.h>

#include <QShortcut>

#include "match_day.h"
#include "howell_support.h"
#include "question_hook.h"
#include "platform/format.h"

namespace {

using namespace md;

// The systems whose round panel offers the commands: an individual points
// event of six and a team event of four teams of two boards.
struct System {
  const char* name;
  bool team;
};
void PrintTo(const System& s, std::ostream* out) { *out << (s.team ? "team" : "individual"); }

class KeptTest : public MatchDayTest, public ::testing::WithParamInterface<System> {
 protected:
  void Make(int rounds) {
    const System& s = GetParam();
    if (s.team) {
      TeamEvent(s.name, 2, rounds);
    } else {
      NewCompetition(s.name, [rounds](QWizard* w, int) {
        if (auto* r = w->currentPage()->findChild<QLineEdit*>("ctl1014"); r && r->isVisible())
          r->setText(QString::number(rounds));
      });
      AddByHand(Players(6, 3));
      CreateMatch(0);
    }
    ASSERT_NE(Rounds(), nullptr);
  }
  player* List() { return GetParam().team ? Dm()->TroopHead : Dm()->PlayerHead; }
  // Result rows of round `round` in the file: entrants, and in team events
  // their members too.
  int Entered(int round) {
    return FileCount(path, "SELECT count(*) FROM Rival WHERE result<>0 AND result<>5 AND Bout=?", round);
  }
  // What the question names of each desk of the round shown: its label and
  // its entrants, first side first.
  std::vector<std::string> DeskLines() {
    std::vector<std::string> out;
    auto* board = Ctl<CIntegralView>(Rounds(), "1224");
    for (DeskItem* d = board->Renderer().first; d; d = d->d.next) {
      std::string line = pf::Format(GetParam().team ? "第%d场" : "第%d台", d->d.number);
      for (int i = 0; i < d->SeatCount(); ++i)
        if (player* p = d->SeatPlayer(i)) line += (i ? " - " : " ") + pf::Format("%d.%s", p->number, p->name.c_str());
      out.push_back(line);
    }
    return out;
  }
  // 人工编排 with start numbers typed board by board (first side, second
  // side), then 确认; `after` acts while the dialog is still open.
  void PairByHand(const std::vector<std::pair<int, int>>& boards, const std::function<void(QDialog*)>& after) {
    bool shown = false;
    dialogs->On("CArtificalBpDLG", [&](QDialog* d) {
      shown = true;
      auto* grid = Ctl<QTableView>(d, "1040");
      for (size_t i = 0; i < boards.size(); ++i) {
        grid->model()->setData(grid->model()->index(int(i), 1), QString::number(boards[i].first), Qt::EditRole);
        grid->model()->setData(grid->model()->index(int(i), 5), QString::number(boards[i].second), Qt::EditRole);
      }
      Settle(5);
      Press(d, "1");
      after(d);
      if (d->isVisible()) d->reject();
    });
    Panel("1277")->click();
    dialogs->Off("CArtificalBpDLG");
    Settle(20);
    EXPECT_TRUE(shown);
  }
};

// 人工编排 over a round whose tables have their results names every table
// or match whose results go, with 取消 the default: 取消 keeps the dialog
// and its typing, and leaving it then leaves the file byte-identical; 确定
// stores the new pairing without those results, with the standings, in one
// transaction.
TEST_P(KeptTest, APairingByHandAsksBeforeItDropsEnteredResults) {
  Make(5);
  QuickResults();
  const int entered = Entered(1);
  ASSERT_GT(entered, 0);
  std::string named;
  for (const std::string& l : DeskLines()) named += (named.empty() ? "" : "\n") + l;
  const std::string question = pf::Format(pf::LoadStr(71931).c_str(), named.c_str());
  const std::vector<std::pair<int, int>> pairs = GetParam().team
                                                     ? std::vector<std::pair<int, int>>{{1, 4}, {2, 3}}
                                                     : std::vector<std::pair<int, int>>{{1, 6}, {2, 5}, {3, 4}};

  // 取消: the dialog stays with what was typed; leaving it changes nothing.
  const std::string bytes = FileBytes(path);
  std::vector<ui::ScriptedHandler::Shown> asked;
  bool kept = false;
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  PairByHand(pairs, [&](QDialog* d) {
    asked = pf::test::Ui()->Messages();
    kept = d->isVisible();
    pf::test::Ui()->SetNextAnswer(IDOK);  // drop the typing
    Press(d, "2");
  });
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].text, question);
  EXPECT_TRUE(asked[0].type & MB_DEFBUTTON2);
  EXPECT_TRUE(kept);
  EXPECT_TRUE(FileBytes(path) == bytes);
  EXPECT_EQ(Entered(1), entered);

  // 确定: the new tables, no results, the standings without them, one
  // commit.
  pf::test::Ui()->Clear();
  const int commits = Commits([&] {
    pf::test::Ui()->SetNextAnswer(IDCANCEL);
    PairByHand(pairs, [&](QDialog* d) {
      ASSERT_TRUE(d->isVisible());
      pf::test::Ui()->SetNextAnswer(IDOK);
      Press(d, "1");
      EXPECT_FALSE(d->isVisible());
    });
  });
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(pf::test::Ui()->Messages().size(), 2u) << pf::test::Ui()->LastText();
  EXPECT_EQ(Entered(1), 0);
  for (size_t b = 0; b < pairs.size(); ++b)
    for (int number : {pairs[b].first, pairs[b].second}) {
      int id = 0;
      for (player* p = List(); p; p = p->next)
        if (p->number == number) id = p->id;
      EXPECT_EQ(FileCount(path, "SELECT Seat FROM Rival WHERE Bout=1 AND playid=?", id), int(b + 1)) << number;
    }
  EXPECT_EQ(Standings(List()), FreshStandings());
  for (player* p = List(); p; p = p->next) EXPECT_EQ(p->integral, 0.0f) << p->number;

  // Nothing entered: nothing is asked.
  pf::test::Ui()->Clear();
  PairByHand(pairs, [](QDialog*) {});
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

// 继续比赛 after the end and a round paired past it: 删除最后轮 says that
// the match goes back to its end, 取消 leaves the file byte-identical, and
// 确定 deletes the round and ends the match again with the rounds it had,
// in one transaction.
TEST_P(KeptTest, DeletingTheRoundPlayedAfterTheEndEndsTheMatchAgain) {
  Make(3);
  QuickResults();
  Panel("1088")->click();  // 结束比赛, before the planned rounds: yes
  Settle(30);
  ASSERT_EQ(Group()->BoutExit, -1);
  ASSERT_EQ(Group()->Bout, 1);
  const auto ended = Standings(List());
  Panel("1088")->click();  // 继续比赛
  Settle(10);
  ASSERT_EQ(Group()->BoutExit, 0);
  pf::test::Ui()->Clear();
  NewRound();  // past the planned round: yes
  // A stray Enter on that question pairs nothing.
  ASSERT_GE(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->Messages()[0].text, pf::Format(pf::LoadStr(66400).c_str(), 1));
  EXPECT_TRUE(pf::test::Ui()->Messages()[0].type & MB_DEFBUTTON2);
  ASSERT_EQ(Group()->doneBout, 1);
  ASSERT_EQ(Group()->Bout, 2);
  const std::string question = pf::LoadStr(66401) + pf::Format(pf::LoadStr(71872).c_str(), 2) +
                               pf::Format(pf::LoadStr(71932).c_str(), 1);
  const std::string group = "SELECT Bout*100+doneBout*10-BoutExit FROM [Group] WHERE id=?";

  const std::string bytes = FileBytes(path);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  Panel("1071")->click();
  Settle(20);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), question);
  EXPECT_TRUE(FileBytes(path) == bytes);
  EXPECT_EQ(Group()->doneBout, 1);

  pf::test::Ui()->Clear();
  const int commits = Commits([&] {
    pf::test::Ui()->SetNextAnswer(IDOK);
    Panel("1071")->click();
    Settle(20);
  });
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(pf::test::Ui()->LastText(), question);
  EXPECT_EQ(Group()->doneBout, 0);
  EXPECT_EQ(Group()->Bout, 1);
  EXPECT_EQ(Group()->BoutExit, -1);
  EXPECT_EQ(FileCount(path, group, Group()->id), 101);
  EXPECT_EQ(FileCount(path, "SELECT count(*) FROM Rival WHERE Bout=2"), 0);
  // The resumption is forgotten with the round.
  EXPECT_EQ(FileCount(path, "SELECT iValue FROM WebTb WHERE name='endedRounds_'||?", Group()->id), 0);
  EXPECT_EQ(Panel("1088")->text().toStdString(), "继续比赛");
  EXPECT_FALSE(Panel("1070")->isEnabled());
  EXPECT_EQ(Standings(List()), ended);
  EXPECT_EQ(FreshStandings(), ended);
}

// Resumed and then a round of those it ended with deleted, or its rounds
// cleared: the match stays running, and the end it had is forgotten (no
// later deletion ends it).
TEST_P(KeptTest, DeletingARoundTheMatchEndedWithForgetsTheEnd) {
  Make(3);
  QuickResults();
  NewRound();
  QuickResults();
  Panel("1088")->click();  // 结束比赛 with two rounds
  Settle(30);
  ASSERT_EQ(Group()->BoutExit, -1);
  Panel("1088")->click();  // 继续比赛
  Settle(10);
  const std::string mark = "SELECT iValue FROM WebTb WHERE name='endedRounds_'||?";
  ASSERT_EQ(FileCount(path, mark, Group()->id), 2);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDOK);
  Panel("1071")->click();
  Settle(20);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText().find(pf::LoadStr(71932).substr(0, 10)), std::string::npos)
      << pf::test::Ui()->LastText();
  EXPECT_EQ(Group()->doneBout, 0);
  EXPECT_EQ(Group()->BoutExit, 0);
  EXPECT_EQ(FileCount(path, mark, Group()->id), 0);

  // So does clearing the rounds of a match resumed.
  Panel("1088")->click();  // 结束比赛 with one round: yes
  Settle(30);
  Panel("1088")->click();  // 继续比赛
  Settle(10);
  ASSERT_EQ(FileCount(path, mark, Group()->id), 1);
  Frame().OnRunClearRounds();
  Settle(50);
  EXPECT_EQ(FileCount(path, "SELECT doneBout FROM [Group] WHERE id=?", Group()->id), -1);
  EXPECT_EQ(FileCount(path, mark, Group()->id), 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, KeptTest,
                         ::testing::Values(System{"人工编排个人", false}, System{"人工编排团体", true}),
                         [](const ::testing::TestParamInfo<System>& i) {
                           return std::string(i.param.team ? "Team" : "Individual");
                         });

class HowellForfeitTest : public howell::HowellTest {};

// 弃权 on a Howell table whose deals are in would make the pair that won
// them the forfeiting side beside its deals: it is refused, naming the
// deals, and leaves the file byte-identical; once the table is cleared the
// forfeit is taken and nothing of the deals stands beside it.
TEST_F(HowellForfeitTest, AForfeitOverEnteredDealsIsRefusedUntilTheyAreCleared) {
  FirstTable t;
  ASSERT_NO_FATAL_FAILURE(StartAtFirstTable(t));
  auto& [path, view, board, left, right] = t;
  ASSERT_TRUE(Deals(board, 1, {2, 2, 2}, {1, 1, 1}));
  ASSERT_EQ(right->CurRival->result, RESULT_WIN);
  auto stored = [&](const player* p) { return FileCount(path, "SELECT result FROM Rival WHERE Bout=1 AND playid=?", p->id); };
  const std::string deals =
      "SELECT count(*) FROM RivalScore WHERE result<>0 AND RivalId IN (SELECT id FROM Rival WHERE Bout=1 AND playid=?)";

  for (int seat : {1, 0}) {
    SCOPED_TRACE(seat);
    const std::string bytes = FileBytes(path);
    ASSERT_NE(Hover(board, 1, seat), nullptr);
    pf::test::Ui()->Clear();
    board->OnCommand(ID_BOARD_FORFEIT);
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(71933).c_str(), 1, 3, "0", "3", "弃权"));
    EXPECT_TRUE(FileBytes(path) == bytes);
    EXPECT_EQ(right->CurRival->result, RESULT_WIN);
    EXPECT_EQ(left->CurRival->result, RESULT_LOSS);
  }

  ASSERT_NE(Hover(board, 1, 1), nullptr);
  pf::test::Ui()->SetNextAnswer(IDOK);
  board->OnCommand(ID_BOARD_CLEAR);
  ASSERT_NE(Hover(board, 1, 1), nullptr);
  pf::test::Ui()->Clear();
  board->OnCommand(ID_BOARD_FORFEIT);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(stored(right), int(RESULT_FORFEITED));
  EXPECT_EQ(stored(left), int(RESULT_WIN));
  EXPECT_EQ(FileCount(path, deals, right->id), 0);
  EXPECT_EQ(FileCount(path, deals, left->id), 0);

  // The deals entered over the forfeit after all: the table was played, and
  // neither side keeps the walkover mark that the results sheet prints as
  // "+" and the rating leaves out.
  ASSERT_TRUE(Deals(board, 1, {1, 1, 2}, {1, 1, 1}));
  const std::string marks = "SELECT result*10+rival FROM Rival WHERE Bout=1 AND playid=?";
  EXPECT_EQ(FileCount(path, marks, left->id), RESULT_WIN * 10);
  EXPECT_EQ(FileCount(path, marks, right->id), RESULT_LOSS * 10);
  EXPECT_EQ(left->CurRival->rival, 0);
  EXPECT_EQ(right->CurRival->rival, 0);
}

// Every way the board gives a card table a result meets the same refusal
// while the table's deals are in: each desk command, the desk's own win and
// loss buttons, and the double click in both of its result modes. Each
// names the deals and leaves the file byte-identical and the deals' result
// standing. The results grid, whose keys give result codes, is not offered
// for a card event of deals.
TEST_F(HowellForfeitTest, EveryWayToGiveATableAResultIsRefusedOverItsDeals) {
  FirstTable t;
  ASSERT_NO_FATAL_FAILURE(StartAtFirstTable(t));
  auto& [path, view, board, left, right] = t;
  auto* quick = view->findChild<QPushButton*>("1106");
  ASSERT_NE(quick, nullptr);
  EXPECT_FALSE(quick->isVisibleTo(view));
  // The right pair wins deals 1 and 2 by 2 and 1 levels, the left deal 3 by 1.
  ASSERT_TRUE(Deals(board, 1, {2, 2, 1}, {2, 1, 1}));
  ASSERT_EQ(right->CurRival->result, RESULT_WIN);

  // A mouse event at the middle of `box` of seat `seat` of table 1.
  auto mouse = [&](QEvent::Type type, int seat, const ImageBox* box) {
    CArrangPlay& r = board->Renderer();
    DeskItem* d = r.DeskByNumber(1);
    const QRect at = box ? QRect(box->x, box->y, box->width, box->height) : r.seats[size_t(seat)].Rect.ToQRect();
    const QPoint p(d->left + at.center().x(), d->top - r.scrollY + at.center().y());
    QMouseEvent e(type, QPointF(p), QPointF(board->viewport()->mapToGlobal(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(board->viewport(), &e);
  };
  auto click = [&](int seat, const ImageBox* box) {
    mouse(QEvent::MouseMove, seat, box);
    mouse(QEvent::MouseButtonPress, seat, box);
    mouse(QEvent::MouseButtonRelease, seat, box);
  };
  auto command = [&](int id) { return [&, id](int) { board->OnCommand(id); }; };
  auto button = [&](bool win) {
    return [&, win](int seat) {
      const SeatLayout& s = board->Renderer().seats[size_t(seat)];
      ASSERT_FALSE((win ? s.Victory : s.Fail).image.isNull());
      click(seat, win ? &s.Victory : &s.Fail);
    };
  };
  auto doubleClick = [&](int mode) {
    return [&, mode](int seat) {
      Dm()->MoustTwo = mode;
      click(seat, nullptr);
      mouse(QEvent::MouseButtonDblClick, seat, nullptr);
      mouse(QEvent::MouseButtonRelease, seat, nullptr);
    };
  };
  const struct Case {
    const char* name;
    std::function<void(int)> act;
    const char* word;
  } cases[] = {
      {"胜", command(ID_BOARD_WIN), "胜"},
      {"负", command(ID_BOARD_LOSS), "负"},
      {"双胜", command(ID_BOARD_DOUBLEWIN), "双胜"},
      {"双负", command(ID_BOARD_DOUBLELOSS), "双负"},
      {"弃权", command(ID_BOARD_FORFEIT), "弃权"},
      {"退赛", command(ID_BOARD_WITHDRAW), "退赛"},
      {"the desk's win button", button(true), "胜"},
      {"the desk's loss button", button(false), "负"},
      {"double click for a win", doubleClick(0), "胜"},
      {"double click for a loss", doubleClick(1), "负"},
  };
  const std::string refused = pf::LoadStr(71933);
  for (const Case& c : cases)
    for (int seat : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " seat " + std::to_string(seat));
      const std::string bytes = FileBytes(path);
      ASSERT_NE(Hover(board, 1, seat), nullptr);
      pf::test::Ui()->Clear();
      c.act(seat);
      Settle(5);
      EXPECT_EQ(pf::test::Ui()->Count(), 1u);
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(refused.c_str(), 1, 3, "1", "3", c.word));
      EXPECT_TRUE(FileBytes(path) == bytes);
      EXPECT_EQ(right->CurRival->result, RESULT_WIN);
      EXPECT_EQ(left->CurRival->result, RESULT_LOSS);
    }
}

using GridKeysTest = MatchDayTest;

// 快速登分: after "没有第9台" the window manager may hand the focus to
// another window; the grid's window takes it back, and a table number then
// a result key record at once, also when the key reaches the grid as a
// plain key press that no shortcut took.
TEST_F(GridKeysTest, TheResultKeysWorkAfterATableTheGridDoesNotHave) {
  NewCompetition("登分焦点");
  AddByHand(Players(8, 4));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const int interval = QApplication::keyboardInputInterval();
  QApplication::setKeyboardInputInterval(600000);
  struct Case {
    const char* table;
    bool plainKey;  // F3 reaches the grid past the shortcuts
  } cases[] = {{"2", false}, {"3", true}};
  std::vector<int> recorded;
  const bool shown = InGrid([this] { Panel("1106")->click(); }, [&](CResultsInput* d, QTableView* grid) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.table);
      auto hook = QuestionHook::Install("没有第9台", [] { QApplication::setActiveWindow(nullptr); });
      grid->setFocus();
      QTest::keyClicks(grid, "9");
      Settle(10);
      hook->Remove();
      EXPECT_EQ(hook->asked, 1);
      EXPECT_EQ(QApplication::activeWindow(), d);
      EXPECT_EQ(QApplication::focusWidget(), grid);
      QTest::keyClicks(grid, c.table);
      ASSERT_TRUE(grid->currentIndex().isValid());
      const size_t row = size_t(grid->currentIndex().row());
      EXPECT_EQ(d->Rows().Rows()[row].table, std::atoi(c.table));
      // A shortcut map that does not take the key (as when the window
      // manager keeps the window from counting as active): the result key
      // reaches the grid as a plain key press.
      const auto shortcuts = d->findChildren<QShortcut*>();
      if (c.plainKey)
        for (QShortcut* k : shortcuts) k->setContext(Qt::WidgetShortcut);
      QTest::keyClick(grid, Qt::Key_F3);
      for (QShortcut* k : shortcuts) k->setContext(Qt::ApplicationShortcut);
      Settle(5);
      EXPECT_EQ(d->Rows().Rows()[row].code, 1);
      if (d->Rows().Rows()[row].code == 1) recorded.push_back(std::atoi(c.table));
      d->activateWindow();
      Settle(5);
    }
    Press(d, "1");
  });
  QApplication::setKeyboardInputInterval(interval);
  ASSERT_TRUE(shown);
  EXPECT_EQ(recorded, (std::vector<int>{2, 3}));
  EXPECT_EQ(Scalar("SELECT count(*) FROM Rival WHERE Bout=1 AND result<>0"), 4);
  EXPECT_EQ(Scalar("SELECT count(*) FROM Rival WHERE Bout=1 AND result=1 AND Seat IN (2,3) AND [order]=0"), 2);
}

// 添加成员 during a round of four: the latecomer's desk shows him at once,
// and the organiser is told that he has the round's bye.
TEST_F(GridKeysTest, ALatecomersDeskShowsHimAndSaysHeHasTheBye) {
  NewCompetition("中途加人");
  AddByHand(Players(4, 2));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  dialogs->On("CPlayEdit", [](QDialog* d) {
    Ctl<QLineEdit>(d, "1042")->setText("迟到者");
    Press(d, "1");
    if (d->isVisible()) d->reject();
  });
  pf::test::Ui()->Clear();
  Panel("1076")->click();
  dialogs->Off("CPlayEdit");
  Settle(20);
  auto* board = Ctl<CIntegralView>(Rounds(), "1224");
  DeskItem* d = board->Renderer().DeskByNumber(3);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->SeatPlayer(0), nullptr);
  EXPECT_EQ(d->SeatPlayer(0)->name, "迟到者");
  const bool drawn = std::any_of(d->steps.begin(), d->steps.end(), [](const DrawStep& s) {
    return s.kind == DrawStep::Text && s.name.find("迟到者") != std::string::npos;
  });
  EXPECT_TRUE(drawn);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(71937).c_str(), "5.迟到者", 3));
  EXPECT_EQ(Scalar("SELECT Seat*10+rival FROM Rival WHERE Bout=1 AND playid=?", {d->SeatPlayer(0)->id}), 31);
}

}  // namespace
