// The multi-game results grid: rows of team matches and two-game pairings,
// match points, the write-backs of OK and the result hot keys.
#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "../dialogs/ResultsGrid.h"
#include "dialogs_test_util.h"
#include "matchedit/EditHooks.h"
#include "platform/format.h"
#include "matchedit/ResultDialogs.h"
#include "players_test_util.h"

namespace {

using dt::Click;
using dt::Find;
using dt::Text;

TEST(TestResultsGridCodes, PairRules) {
  struct Case {
    unsigned char l, r, code;
  } both[] = {{1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {6, 6, 4}, {6, 1, 5}, {1, 6, 6},
              {0, 0, 0}, {1, 1, 0}, {4, 4, 0}, {2, 6, 0}};
  for (const Case& c : both) EXPECT_EQ(grid::PairCode(c.l, c.r), c.code) << int(c.l) << "," << int(c.r);
  // A lone side: left values read as they are (4 and 6 as a forfeit), right
  // values turned round.
  const unsigned char leftOnly[7] = {0, 1, 2, 3, 5, 5, 5};
  const unsigned char rightOnly[7] = {0, 2, 1, 3, 6, 0, 6};
  for (unsigned char v = 0; v <= 6; ++v) {
    EXPECT_EQ(grid::LeftOnlyCode(v), leftOnly[v]) << int(v);
    EXPECT_EQ(grid::RightOnlyCode(v), rightOnly[v]) << int(v);
  }
  // A stored 4 in a two-game pairing is a forfeit too.
  const Case games[] = {{4, 4, 4}, {4, 1, 5}, {4, 0, 5}, {1, 4, 6}, {3, 4, 6}, {6, 1, 5}, {1, 2, 1}};
  for (const Case& c : games) EXPECT_EQ(grid::GameCode(c.l, c.r, true, true), c.code) << int(c.l) << "," << int(c.r);
  EXPECT_EQ(grid::GameCode(6, 0, true, false), 5);
  EXPECT_EQ(grid::GameCode(0, 2, false, true), 1);
}

// Two teams of members, each with a current round record.
class TestResultsGridTeams : public ::testing::Test {
 protected:
  void SetUp() override {
    dt::App();
    group.BpType = 5;
    group.ToopType = 1;
    group.victory = 2;
    group.deuce = 1;
    group.fail = 0;
    group.victory_h = 2;
    group.deuce_h = 1;
    group.fail_h = 0;
  }
  void Teams(int a, int b) {
    MakeTeam(t1, a, 100);
    MakeTeam(t2, b, 200);
  }
  void MakeTeam(player& team, int n, int base) {
    team.number = base / 100;
    team.name = base == 100 ? "甲队" : "乙队";
    Round(team);
    for (int i = 0; i < n; ++i) {
      auto p = std::make_unique<player>();
      p->number = base + i + 1;
      p->name = "队员" + std::to_string(base + i + 1);
      Round(*p);
      team.AppendMember(p.get());
      members.push_back(std::move(p));
    }
  }
  static void Round(player& p) {
    auto* r = new Rival;
    r->Bout = 1;
    p.AppendRival(r);
    p.CurRival = r;
  }
  // Two teams of two boards; a won, drawn and lost match gives 2, 1 and 0.
  void TwoBoards() {
    group.iThs = 2;
    group.victory_c = 2;
    group.deuce_c = 1;
    group.fail_c = 0;
    Teams(2, 2);
  }
  player* Member(player& team, int i) {
    diskplaer* d = team.MemberHead;
    while (d && i-- > 0) d = d->next;
    return d ? d->pPlayer : nullptr;
  }
  // Opens the grid, gives each row the code of `codes` (0: untouched) by
  // its result button, runs `more` and ends with OK.
  int Enter(const std::vector<int>& codes, std::function<void(CRootDiskResultsDlg*)> more = {}) {
    dt::WhenOpen<CRootDiskResultsDlg>([codes, more](CRootDiskResultsDlg* d) {
      auto* view = Find<QTableView>(d, 1040);
      for (size_t i = 0; i < codes.size(); ++i) {
        if (!codes[i]) continue;
        view->setCurrentIndex(view->model()->index(static_cast<int>(i), 0));
        static const int kIds[] = {3047, 3048, 3049, 3082, 3083, 3084};
        Click(d, kIds[codes[i] - 1]);
      }
      if (more) more(d);
      Click(d, IDOK);
    });
    CRootDiskResultsDlg dlg(&t1, &t2, &group, &keys, nullptr);
    return dlg.DoModal();
  }

  fGroup group;
  player t1, t2;
  std::vector<std::unique_ptr<player>> members;
  ResultsInputHotKey keys;
};

TEST_F(TestResultsGridTeams, RowsStopAtTheBoardCount) {
  group.iThs = 4;
  Teams(5, 3);
  int rows = -1;
  std::string fourthRight = "x", fourthLeft;
  ASSERT_EQ(Enter({}, [&](CRootDiskResultsDlg* d) {
              auto* m = Find<QTableView>(d, 1040)->model();
              rows = m->rowCount();
              fourthLeft = m->index(3, 1).data().toString().toStdString();
              fourthRight = m->index(3, 4).data().toString().toStdString() +
                            m->index(3, 5).data().toString().toStdString();
            }),
            IDOK);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(fourthLeft, "*队员104");  // moves first in its game
  EXPECT_EQ(fourthRight, "");
}

TEST_F(TestResultsGridTeams, TiedMatchGoesToTheFirstBoardWinner) {
  group.iThs = 4;
  group.deuce_c = 1;
  group.Match.CoachNo = 1;
  Teams(4, 4);
  std::string box1, box2;
  // Board 1 to the second team, board 2 to the first, two draws: 4:4.
  ASSERT_EQ(Enter({2, 1, 3, 3},
                  [&](CRootDiskResultsDlg* d) {
                    box1 = Text(d, 3060);
                    box2 = Text(d, 3061);
                  }),
            IDOK);
  EXPECT_EQ(box1, "1");
  EXPECT_EQ(box2, "2");
  EXPECT_EQ(t1.CurRival->jf, 4);
  EXPECT_EQ(t2.CurRival->jf, 4);
  EXPECT_EQ(t1.CurRival->result, RESULT_DRAW);
  EXPECT_EQ(t1.CurRival->score, 1);
  EXPECT_EQ(t2.CurRival->score, 2);
}

TEST_F(TestResultsGridTeams, OkWritesEveryCode) {
  group.iThs = 7;
  group.victory = 3;
  group.fail = 0.5f;
  group.deuce = 1.5f;
  group.victory_h = 2.5f;
  group.fail_h = 0.25f;
  group.deuce_h = 1.25f;
  Teams(7, 7);
  // The seventh board keeps no result and its scores.
  Member(t1, 6)->CurRival->score = 9;
  Member(t2, 6)->CurRival->result = 1;
  ASSERT_EQ(Enter({1, 2, 3, 4, 5, 6}), IDOK);
  struct Expect {
    int lr;
    float ls;
    int rr;
    float rs;
  } want[] = {{1, 3, 2, 0.25f}, {2, 0.5f, 1, 2.5f}, {3, 1.5f, 3, 1.25f}, {6, 0, 6, 0},
              {6, 0, 1, 2.5f},  {1, 3, 6, 0},       {0, 9, 0, 0}};
  float total1 = 0, total2 = 0;
  for (int i = 0; i < 7; ++i) {
    Rival* l = Member(t1, i)->CurRival;
    Rival* r = Member(t2, i)->CurRival;
    EXPECT_EQ(l->result, want[i].lr) << "board " << i + 1;
    EXPECT_EQ(l->score, want[i].ls) << "board " << i + 1;
    EXPECT_EQ(r->result, want[i].rr) << "board " << i + 1;
    EXPECT_EQ(r->score, want[i].rs) << "board " << i + 1;
    total1 += want[i].ls;
    total2 += want[i].rs;
  }
  EXPECT_FLOAT_EQ(t1.CurRival->jf, total1);
  EXPECT_FLOAT_EQ(t2.CurRival->jf, total2);
  EXPECT_EQ(t1.CurRival->result, total1 > total2 ? 1 : 2);
  EXPECT_EQ(t2.CurRival->result, total1 > total2 ? 2 : 1);
  // Match points from the fixed board points: 2+0+1+0+0+2 against 0+2+1+0+2+0.
  EXPECT_EQ(t1.CurRival->score, group.deuce_c);
}

TEST_F(TestResultsGridTeams, NoCodesNoTeamResult) {
  group.iThs = 2;
  Teams(2, 2);
  t1.CurRival->result = 1;
  ASSERT_EQ(Enter({}), IDOK);
  EXPECT_EQ(t1.CurRival->result, 0);
  EXPECT_EQ(t2.CurRival->result, 0);
}

// Match points typed while no board has a result would count for a match
// that shows none: OK refuses them and names them; cleared, nothing is kept.
TEST_F(TestResultsGridTeams, MatchPointsWithoutBoardResultsAreRefused) {
  TwoBoards();
  t1.CurRival->score = 1;  // what a box used to keep without a result
  struct Case {
    const char *box1, *box2;
    bool refused;
  } cases[] = {{"1", "1", true}, {"2", "0", true}, {"0", "0.5", true}, {"0", "0", false}};
  std::vector<bool> open;
  std::vector<std::string> said;
  ASSERT_EQ(Enter({},
                  [&](CRootDiskResultsDlg* d) {
                    for (const Case& c : cases) {
                      dt::SetText(d, 3060, c.box1);
                      dt::SetText(d, 3061, c.box2);
                      pf::test::Ui()->Clear();
                      if (c.refused) Click(d, IDOK);
                      open.push_back(d->isVisible() && d->result() == 0);
                      const auto shown = dt::Shown();
                      said.push_back(shown.empty() ? std::string() : shown.back());
                    }
                  }),
            IDOK);
  for (size_t i = 0; i < open.size(); ++i) {
    EXPECT_TRUE(open[i]) << i;
    if (cases[i].refused) {
      EXPECT_EQ(said[i], pf::Format("场分%s:%s没有对应的胜负:请先录入各台(局)的成绩，或将场分改为0。",
                                    pf::FormatG(std::strtof(cases[i].box1, nullptr)).c_str(),
                                    pf::FormatG(std::strtof(cases[i].box2, nullptr)).c_str()));
    }
  }
  for (player* t : {&t1, &t2}) {
    EXPECT_EQ(t->CurRival->result, RESULT_NONE);
    EXPECT_EQ(t->CurRival->score, 0);
  }
}

TEST_F(TestResultsGridTeams, TheLastRowBeepsAndStays) {
  group.iThs = 2;
  Teams(2, 2);
  int beeps = -1, row = -1;
  ASSERT_EQ(Enter({1, 1},
                  [&](CRootDiskResultsDlg* d) {
                    beeps = d->BeepCount();
                    row = Find<QTableView>(d, 1040)->currentIndex().row();
                  }),
            IDOK);
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(row, 1);
}

TEST_F(TestResultsGridTeams, HotKeysActWithTheirModifiers) {
  group.iThs = 3;
  Teams(3, 3);
  keys.iSuccess_Modi = 4;  // Alt+F3
  keys.iDeuce_KeyCode = 'D';
  keys.iDeuce_Modi = 2 | 1;  // Ctrl+Shift+D
  std::string winCaption, drawCaption;
  ASSERT_EQ(Enter({},
                  [&](CRootDiskResultsDlg* d) {
                    winCaption = Text(d, 3047);
                    drawCaption = Text(d, 3049);
                    d->activateWindow();
                    QWindow* w = d->windowHandle();
                    QTest::keyClick(w, Qt::Key_F3);  // without Alt: nothing
                    QTest::keyClick(w, Qt::Key_F3, Qt::AltModifier);
                    QTest::keyClick(w, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
                  }),
            IDOK);
  EXPECT_EQ(winCaption, "胜(Alt+F3)");
  EXPECT_EQ(drawCaption, "平(Ctrl+Shift+D)");
  EXPECT_EQ(Member(t1, 0)->CurRival->result, RESULT_WIN);
  EXPECT_EQ(Member(t1, 1)->CurRival->result, RESULT_DRAW);
  EXPECT_EQ(Member(t1, 2)->CurRival->result, RESULT_NONE);
}

// Typed match points against the group's won, drawn and lost points (2, 1
// and 0) and against what the boards' results give.
TEST_F(TestResultsGridTeams, TypedMatchPointsAreDoubtedUnlessTheyFitTheBoards) {
  TwoBoards();
  CResultsGrid grid(&t1, &t2, &group, nullptr);
  grid.Build();
  ASSERT_EQ(grid.Rows().size(), 2u);
  struct Case {
    unsigned char board1, board2;
    float box1, box2;
    bool doubted;
    const char* what;
  } cases[] = {
      {0, 0, 0, 0, false, "nothing entered yet"},
      {1, 1, 2, 0, false, "a match won on both boards"},
      {1, 2, 1, 1, false, "a drawn match"},
      {1, 0, 2, 0, false, "one board decided so far"},
      {1, 1, 7, 0, true, "points the group does not give"},
      {0, 0, 7, 0, true, "points the group does not give, before any board"},
      {1, 1, 0, 2, true, "points against the boards"},
      {1, 2, 2, 0, true, "a win typed for a drawn match"},
  };
  for (const Case& c : cases) {
    grid.Rows()[0].code = c.board1;
    grid.Rows()[1].code = c.board2;
    const std::string doubt = grid.PointsDoubt(c.box1, c.box2);
    EXPECT_EQ(!doubt.empty(), c.doubted) << c.what << ": " << doubt;
  }
}

// A match stored with the points typed: the teams' results follow the match
// points whenever they are not the boards' own, so that every count built
// on the results says what the points say; the boards' own points (a
// first-board tie-break included) keep the boards' result. The boards keep
// their results either way.
TEST_F(TestResultsGridTeams, ConfirmedMatchPointsDecideTheMatchsResult) {
  TwoBoards();
  struct Case {
    unsigned char board1, board2;
    float box1, box2;
    unsigned char r1, r2;
    int coach;
    const char* what;
  } cases[] = {
      {1, 3, 2, 0, RESULT_WIN, RESULT_LOSS, 0, "the boards' win as they give it"},
      {1, 3, 1, 1, RESULT_DRAW, RESULT_DRAW, 0, "a win typed as a draw"},
      {3, 3, 2, 0, RESULT_WIN, RESULT_LOSS, 0, "a draw typed as a win"},
      {1, 3, 0, 2, RESULT_LOSS, RESULT_WIN, 0, "a win typed the other way"},
      {1, 2, 2, 1, RESULT_DRAW, RESULT_DRAW, 1, "a tie broken on the first board keeps the draw"},
      {1, 2, 2, 0, RESULT_WIN, RESULT_LOSS, 1, "a tie typed as a win"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    group.Match.CoachNo = static_cast<unsigned char>(c.coach);
    CResultsGrid grid(&t1, &t2, &group, nullptr);
    grid.Build();
    ASSERT_EQ(grid.Rows().size(), 2u);
    grid.Rows()[0].code = c.board1;
    grid.Rows()[1].code = c.board2;
    grid.SaveTeamMatch(c.box1, c.box2);
    EXPECT_EQ(t1.CurRival->result, c.r1);
    EXPECT_EQ(t2.CurRival->result, c.r2);
    EXPECT_EQ(t1.CurRival->score, c.box1);
    EXPECT_EQ(t2.CurRival->score, c.box2);
    EXPECT_EQ(Member(t1, 0)->CurRival->result, c.board1 == 1 ? RESULT_WIN : c.board1 == 2 ? RESULT_LOSS : RESULT_DRAW);
  }
  group.Match.CoachNo = 0;
}

// 成绩录入 on a desk: text that is no number is refused with a message and
// stores nothing; points against the boards are stored only on a yes.
TEST_F(TestResultsGridTeams, TheBoxesRefuseTextAndAskAboutOddPoints) {
  TwoBoards();
  pf::test::Ui()->Clear();
  bool openAfterText = false, openAfterNo = false;
  std::vector<std::string> said;
  ASSERT_EQ(Enter({1, 1},
                  [&](CRootDiskResultsDlg* d) {
                    dt::SetText(d, 3060, "abc");
                    Click(d, IDOK);
                    openAfterText = d->isVisible() && d->result() == 0;
                    dt::SetText(d, 3060, "0");
                    dt::SetText(d, 3061, "2");
                    pf::test::Ui()->SetNextAnswer(IDNO);
                    Click(d, IDOK);
                    openAfterNo = d->isVisible() && d->result() == 0;
                    said = dt::Shown();
                    dt::SetText(d, 3060, "7");
                    dt::SetText(d, 3061, "0");
                    pf::test::Ui()->SetNextAnswer(IDYES);
                  }),
            IDOK);
  EXPECT_TRUE(openAfterText);
  EXPECT_TRUE(openAfterNo);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[0], "请输入一个数字。");
  EXPECT_NE(said[1].find("0:2"), std::string::npos) << said[1];
  EXPECT_NE(said[1].find("2:0"), std::string::npos) << said[1];
  // The organiser's yes stores the points as typed, beside the boards' win.
  EXPECT_EQ(t1.CurRival->score, 7);
  EXPECT_EQ(t1.CurRival->result, RESULT_WIN);
  EXPECT_EQ(t2.CurRival->score, 0);
}

// ---- two-game pairings in a competition file ----

class TestResultsGridTwoGames : public players_test::Competition {
 protected:
  void SetUp() override {
    dt::App();
    Build(me::fixture::GroupSpec{.BpType = 1, .doneBout = 1},
          me::fixture::EntrantsSpec{.players = 2, .rounds = 1});
    Open();
    Group()->Match.Multibureau = 1;
    a = ByNumber(1);
    b = ByNumber(2);
    for (player* p : {a, b}) p->CurRival = p->FindRival(1);
  }
  int Enter(const std::vector<int>& codes, const std::string& box2 = "") {
    dt::WhenOpen<CRootDiskResultsDlg>([codes, box2](CRootDiskResultsDlg* d) {
      auto* view = Find<QTableView>(d, 1040);
      static const int kIds[] = {3047, 3048, 3049, 3082, 3083, 3084};
      for (size_t i = 0; i < codes.size(); ++i) {
        view->setCurrentIndex(view->model()->index(static_cast<int>(i), 0));
        if (codes[i]) Click(d, kIds[codes[i] - 1]);
      }
      if (!box2.empty()) dt::SetText(d, 3061, box2);
      Click(d, IDOK);
    });
    CRootDiskResultsDlg dlg(a, b, Group(), &m.HotKey, &m);
    return dlg.DoModal();
  }

  player* a = nullptr;
  player* b = nullptr;
};

TEST_F(TestResultsGridTwoGames, SecondEntrantForfeitsBoth) {
  // Game 1 the second entrant (right) forfeits, game 2 it is on the left.
  ASSERT_EQ(Enter({6, 5}, "0"), IDOK);
  EXPECT_EQ(b->CurRival->warning, 2);
  EXPECT_EQ(b->CurRival->result, RESULT_FORFEITED);
  EXPECT_EQ(a->CurRival->rival, 2);
  EXPECT_EQ(a->CurRival->result, RESULT_WIN);  // it forfeited no game and won
  EXPECT_EQ(a->CurRival->score, Group()->victory + Group()->victory_h);
  // Both games of both entrants are in the file, by game and side.
  const long long ra = a->CurRival->id, rb = b->CurRival->id;
  struct Row {
    long long rival;
    int jc, order, result;
  } rows[] = {{ra, 0, 0, 1}, {ra, 1, 1, 1}, {rb, 0, 1, 6}, {rb, 1, 0, 6}};
  for (const Row& r : rows)
    EXPECT_EQ(Count("SELECT count(*) FROM RivalScore WHERE RivalId=? AND jcSum=? AND [order]=? AND result=?",
                    {r.rival, r.jc, r.order, r.result}),
              1)
        << r.rival << " game " << r.jc;
  EXPECT_TRUE(a->CurRival->Games.IsEmpty());
  // Opened again, the grid shows the stored games ("+-" and "-+").
  dt::WhenOpen<CRootDiskResultsDlg>([](CRootDiskResultsDlg* d) {
    auto* model = Find<QTableView>(d, 1040)->model();
    EXPECT_EQ(model->index(0, 3).data().toString().toStdString(), "+-");
    EXPECT_EQ(model->index(1, 3).data().toString().toStdString(), "-+");
    d->reject();
  });
  CRootDiskResultsDlg again(a, b, Group(), &m.HotKey, &m);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
}

TEST_F(TestResultsGridTwoGames, OneGameLeavesTheMatchOpen) {
  a->CurRival->result = 1;
  b->CurRival->rival = 2;
  ASSERT_EQ(Enter({1, 0}), IDOK);  // ends with OK all the same
  for (player* p : {a, b}) {
    EXPECT_EQ(p->CurRival->result, RESULT_NONE);
    EXPECT_EQ(p->CurRival->rival, 0);
    EXPECT_EQ(p->CurRival->score, 0);  // no points without a result
  }
  EXPECT_EQ(Count("SELECT count(*) FROM RivalScore WHERE RivalId IN (?,?)", {a->CurRival->id, b->CurRival->id}), 2);
}

TEST_F(TestResultsGridTwoGames, TwoGamesDecideByTotals) {
  // A wins game 1 and draws game 2.
  ASSERT_EQ(Enter({1, 3}), IDOK);
  EXPECT_EQ(a->CurRival->result, RESULT_WIN);
  EXPECT_EQ(b->CurRival->result, RESULT_LOSS);
  EXPECT_FLOAT_EQ(a->CurRival->jf, Group()->victory + Group()->deuce_h);
  EXPECT_EQ(a->CurRival->rival, 0);
  // Entered again: the same game rows take the new results.
  ASSERT_EQ(Enter({2, 0}), IDOK);
  EXPECT_EQ(Count("SELECT count(*) FROM RivalScore WHERE RivalId IN (?,?)", {a->CurRival->id, b->CurRival->id}), 4);
  EXPECT_EQ(a->CurRival->result, RESULT_LOSS);
}

// ---- the hot-key editor ----

TEST(TestResultsInputKey, FieldsHoldKeyAndFlags) {
  dt::App();
  const std::string settings = CMainDataSever::SettingsFile();
  auto read = [&] {
    std::ifstream in(settings, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string before = read();
  ResultsInputHotKey keys;
  keys.iSuccess_Modi = 4;
  for (bool ok : {false, true}) {
    int shown = -1;
    dt::WhenOpen<CResultsInputKey>([&shown, ok](CResultsInputKey* d) {
      shown = Find<QWidget>(d, 3090)->property("hotKey").toInt();
      auto* edit = Find<QWidget>(d, 3096);
      QTest::keyClick(edit, Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier);
      Click(d, ok ? IDOK : IDCANCEL);
    });
    CResultsInputKey dlg(&keys);
    dlg.exec();
    EXPECT_EQ(shown, (4 << 8) | 114);
    EXPECT_EQ(keys.ihForfeited_KeyCode, ok ? 120 : 119);
    EXPECT_EQ(keys.ihForfeited_Modi, ok ? 3 : 0);
    EXPECT_EQ(keys.iSuccess_KeyCode, 114);
    EXPECT_EQ(keys.iSuccess_Modi, 4);
  }
  EXPECT_EQ(read(), before);
  // The settings dialog's hot-key button opens it.
  EXPECT_TRUE(static_cast<bool>(DefaultEditHooks().editResultHotKeys));
}

}  // namespace
