// Card-game results (one result per table, one row per deal) and the
// referee's report of a board.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

#include "../dialogs/CardResults.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/teams.h"
#include "players_test_util.h"

namespace {

using dt::Click;
using dt::Find;
using dt::Text;

// Levels of the box: index 0 "0", then "2" (1) ... "10" (9), "J", "Q", "K"
// (12), "A" (13), "A+" (14), "胜" (15), "弃" (16).
constexpr int kTen = 9, kKing = 12, kAce = 13;

class TestPkInpuScore : public ::testing::Test {
 protected:
  void SetUp() override {
    dt::App();
    // Level differences 0-3 only; match points 0 and 2 only.
    const float std[4][2] = {{6, 4}, {7, 3}, {8, 2}, {9, 1}};
    for (int i = 3; i >= 0; --i) Push(scoring.StandardHead, i, std[i][0], std[i][1]);
    Push(scoring.ToopScoreHead, 2, 2, 0);
    Push(scoring.ToopScoreHead, 0, 1, 1);
    scoring.ByeToopScore = 2;
    scoring.ByeScore = 10;
    scoring.ByeJs = 3;
    scoring.ForfeitToopScore = 2;
    scoring.ForfeitScore = 12;
    scoring.ForfeitJs = 4;
    left.name = "南队";
    right.name = "北队";
    for (player* p : {&left, &right}) {
      auto* r = new Rival;
      p->AppendRival(r);
      p->CurRival = r;
    }
    table.number = 7;
  }
  void TearDown() override { FreeChain(table.head, table.tail); }
  static void Push(stuctPk_Score*& head, int ordinal, float v, float f) {
    auto* s = new stuctPk_Score;
    s->Ordinal = static_cast<short>(ordinal);
    s->Victory = v;
    s->Fail = f;
    s->next = head;
    if (head) head->prev = s;
    head = s;
  }
  void Seat(player* p) {
    auto* d = new diskplaer;
    d->pPlayer = p;
    LinkTail(table.head, table.tail, d);
  }
  // Opens the dialog, runs `drive`, then OK (unless `drive` closed it).
  int Run(unsigned char naming, std::function<void(QDialog*)> drive) {
    dt::WhenOpen<QDialog>([drive](QDialog* d) {
      drive(d);
      if (d->isVisible()) Click(d, IDOK);
    });
    return DataViwe().ShowPkInpuScore(naming, &table, &scoring);
  }
  static void Choose(QDialog* d, int box, int index) { Find<QComboBox>(d, box)->setCurrentIndex(index); }
  static std::vector<std::string> Values(QDialog* d) {
    std::vector<std::string> v;
    for (int id : {1186, 1187, 1188, 1189}) v.push_back(Text(d, id));
    return v;
  }

  stuctPk_ScoreGrade scoring;
  player left, right;
  disk table;
};

TEST_F(TestPkInpuScore, LevelsGivePointsByTheirDifference) {
  Seat(&left);
  Seat(&right);
  struct Case {
    int l, r;
    std::vector<std::string> values;  // left match, left level, right match, right level
    int lr, rr;                       // results written
    int lw, rw;                       // levels written
  } cases[] = {
      // "A" (14) against "10": difference 4 has no row, so the last row (3).
      {kAce, kTen, {"2", "9", "0", "1"}, 1, 2, 14, 10},
      // Equal levels: the right takes the winner's values; equal match points draw.
      {kKing, kKing, {"1", "4", "1", "6"}, 3, 3, 13, 13},
      // Nothing entered on either side: no result rather than a draw.
      {0, 0, {"0", "0", "0", "0"}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    ASSERT_EQ(Run(0,
                  [&](QDialog* d) {
                    Choose(d, 1028, c.l);
                    Choose(d, 1029, c.r);
                    shown = Values(d);
                  }),
              1);
    EXPECT_EQ(shown, c.values) << c.l << ":" << c.r;
    EXPECT_EQ(left.CurRival->result, c.lr) << c.l << ":" << c.r;
    EXPECT_EQ(right.CurRival->result, c.rr) << c.l << ":" << c.r;
    EXPECT_EQ(left.CurRival->warning, c.lw) << c.l << ":" << c.r;
    EXPECT_EQ(right.CurRival->warning, c.rw) << c.l << ":" << c.r;
    EXPECT_EQ(left.CurRival->rival, 0);
  }
}

// A level for one side only is not stored as a win and a loss whose level
// points do not add up: OK asks for the other side, naming it.
TEST_F(TestPkInpuScore, ALevelForOneSideOnlyAsksForTheOther) {
  Seat(&left);
  Seat(&right);
  bool stayed = false;
  std::string asked;
  ASSERT_EQ(Run(0,
                [&](QDialog* d) {
                  Choose(d, 1028, 3);
                  pf::test::Ui()->Clear();
                  Click(d, IDOK);
                  stayed = d->isVisible();
                  asked = pf::test::Ui()->LastText();
                  Choose(d, 1029, 1);
                }),
            1);
  EXPECT_TRUE(stayed);
  EXPECT_NE(asked.find("客场"), std::string::npos) << asked;
  EXPECT_EQ(left.CurRival->result, RESULT_WIN);
  EXPECT_EQ(right.CurRival->result, RESULT_LOSS);
  EXPECT_EQ(left.CurRival->jf + right.CurRival->jf, 10.0f);
}

TEST_F(TestPkInpuScore, ForfeitAndWinFollowEachOther) {
  Seat(&left);
  Seat(&right);
  int afterForfeit = -1, afterLevel = -1;
  ASSERT_EQ(Run(0,
                [&](QDialog* d) {
                  Choose(d, 1028, pk::kForfeit);
                  afterForfeit = Find<QComboBox>(d, 1029)->currentIndex();
                  Choose(d, 1028, 5);
                  afterLevel = Find<QComboBox>(d, 1029)->currentIndex();
                  Choose(d, 1029, pk::kWin);  // the left follows: forfeit
                }),
            1);
  EXPECT_EQ(afterForfeit, pk::kWin);
  EXPECT_EQ(afterLevel, 0);
  EXPECT_EQ(left.CurRival->result, RESULT_FORFEITED);
  EXPECT_EQ(right.CurRival->result, RESULT_WIN);
  EXPECT_EQ(right.CurRival->warning, 4);  // the forfeit levels
  EXPECT_EQ(right.CurRival->rival, 2);
  EXPECT_EQ(right.CurRival->score, 2);
  EXPECT_EQ(right.CurRival->jf, 12);
  // Opened again, the boxes show what was written.
  int l = -1, r = -1;
  ASSERT_EQ(Run(0,
                [&](QDialog* d) {
                  l = Find<QComboBox>(d, 1028)->currentIndex();
                  r = Find<QComboBox>(d, 1029)->currentIndex();
                  d->reject();
                }),
            0);
  EXPECT_EQ(l, pk::kForfeit);
  EXPECT_EQ(r, pk::kWin);
}

TEST_F(TestPkInpuScore, ALoneSideTakesTheByeAndSidesAreNamed) {
  table.head = new diskplaer;  // an empty first seat
  table.tail = table.head;
  Seat(&right);
  std::vector<std::string> items;
  bool leftEnabled = true;
  ASSERT_EQ(Run(4,
                [&](QDialog* d) {
                  auto* box = Find<QComboBox>(d, 1029);
                  for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
                  leftEnabled = Find<QComboBox>(d, 1028)->isEnabled();
                  EXPECT_EQ(Text(d, 1467), "南北");
                  EXPECT_EQ(Text(d, 1468), "东西");
                  Choose(d, 1029, pk::kAloneWin);
                }),
            1);
  EXPECT_EQ(items, (std::vector<std::string>{"未知", "胜", "弃"}));
  EXPECT_FALSE(leftEnabled);
  EXPECT_EQ(right.CurRival->score, 2);
  EXPECT_EQ(right.CurRival->jf, 10);
  EXPECT_EQ(right.CurRival->rival, 1);
  EXPECT_EQ(right.CurRival->result, RESULT_WIN);
  EXPECT_EQ(right.CurRival->warning, 3);
  // Naming 5 turns the sides round; others are home and away.
  for (auto [naming, l, r] : {std::tuple{5, "东西", "南北"}, std::tuple{0, "主场", "客场"}}) {
    ASSERT_EQ(Run(static_cast<unsigned char>(naming),
                  [&, l = std::string(l), r = std::string(r)](QDialog* d) {
                    EXPECT_EQ(Text(d, 1467), l);
                    EXPECT_EQ(Text(d, 1468), r);
                    d->reject();
                  }),
              0);
  }
}

TEST_F(TestPkInpuScore, WithoutATableNothingIsWritten) {
  left.CurRival->result = 2;
  EXPECT_EQ(DataViwe().ShowPkInpuScore(0, nullptr, &scoring), 0);
  EXPECT_EQ(left.CurRival->result, 2);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

// ---- one row per deal, in a competition file ----

class TestPkRepeatSults : public players_test::Competition {
 protected:
  void SetUp() override {
    dt::App();
    Build(me::fixture::GroupSpec{.BpType = 6, .ToopType = 2, .doneBout = 0},
          me::fixture::EntrantsSpec{.players = 2, .rounds = 1});
    Open();
    Group()->Match.pkScore = 3;
    m.CurGroupID = Group()->id;
    a = ByNumber(1);
    b = ByNumber(2);
    for (player* p : {a, b}) {
      p->CurRival = p->FindRival(1);
      auto* d = new diskplaer;
      d->pPlayer = p;
      LinkTail(table.head, table.tail, d);
    }
    a->CurRival->warning = 2;
    table.number = 3;
  }
  void TearDown() override { FreeChain(table.head, table.tail); }
  // Sets each deal's winner and levels (0 leaves it undecided).
  static void Enter(QDialog* d, const std::vector<std::pair<int, int>>& deals) {
    for (size_t i = 0; i < deals.size(); ++i) {
      d->findChild<QComboBox*>(QString("winner%1").arg(i))->setCurrentIndex(deals[i].first);
      d->findChild<QComboBox*>(QString("levels%1").arg(i))->setCurrentIndex(deals[i].second);
    }
  }
  int Run(std::function<void(QDialog*)> drive) {
    dt::WhenOpen<QDialog>(drive);
    CPkRepeatSultsDlg dlg(&table, &m);
    return dlg.DoModal();
  }

  disk table;
  player* a = nullptr;
  player* b = nullptr;
};

TEST_F(TestPkRepeatSults, DealsAreNumberedFromTheLevel) {
  std::vector<std::string> serials;
  ASSERT_EQ(Run([&](QDialog* d) {
              auto* list = Find<QTableWidget>(d, 3119);
              for (int r = 0; r < list->rowCount(); ++r) serials.push_back(list->item(r, 1)->text().toStdString());
              d->reject();
            }),
            IDCANCEL);
  EXPECT_EQ(serials, (std::vector<std::string>{"5(6)", "6(7)", "7(8)", "8(9)"}));
}

TEST_F(TestPkRepeatSults, EnterBringsTheKeyboardToTheList) {
  bool open = false, listFocused = false;
  ASSERT_EQ(Run([&](QDialog* d) {
              d->activateWindow();
              Find<QWidget>(d, IDCANCEL)->setFocus();
              QTest::keyClick(d, Qt::Key_Down);
              listFocused = d->focusWidget() == Find<QTableWidget>(d, 3119);
              QTest::keyClick(d, Qt::Key_Return);  // not OK: no question about open deals
              open = d->isVisible();
              d->reject();
            }),
            IDCANCEL);
  EXPECT_TRUE(listFocused);
  EXPECT_TRUE(open);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(TestPkRepeatSults, AnUndecidedDealIsAskedFor) {
  // Yes: back to the list on the open deal; No: cancelled, nothing stored.
  int row = -1;
  pf::test::Ui()->SetNextAnswer(IDYES);
  ASSERT_EQ(Run([&](QDialog* d) {
              Enter(d, {{1, 2}, {2, 1}, {1, 0}, {2, 3}});
              Click(d, IDOK);
              EXPECT_TRUE(d->isVisible());
              row = Find<QTableWidget>(d, 3119)->currentRow();
              pf::test::Ui()->SetNextAnswer(IDNO);
              Click(d, IDOK);
            }),
            IDCANCEL);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(dt::CountShown("牌序(7)的成绩未完成录入，是否现在录入"), 2);  // deal 7 is on row 3
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "成线未录入");
  EXPECT_EQ(Count("SELECT count(*) FROM RivalScore"), 0);
}

TEST_F(TestPkRepeatSults, CompleteDealsAreStored) {
  ASSERT_EQ(Run([&](QDialog* d) {
              Enter(d, {{1, 2}, {2, 1}, {1, 3}, {2, 3}});
              Click(d, IDOK);
            }),
            IDOK);
  // Left 2+3, right 1+3: the left wins the table.
  EXPECT_EQ(a->CurRival->score, 5);
  EXPECT_EQ(b->CurRival->score, 4);
  EXPECT_EQ(a->CurRival->result, RESULT_WIN);
  EXPECT_EQ(b->CurRival->result, RESULT_LOSS);
  EXPECT_EQ(Count("SELECT score FROM Rival WHERE id=?", {a->CurRival->id}), 5);
  EXPECT_EQ(Count("SELECT result FROM Rival WHERE id=?", {b->CurRival->id}), 2);
  struct Row {
    player* p;
    int jc, order, result, score, serial;
  } rows[] = {{a, 0, 0, 1, 2, 5}, {b, 0, 1, 2, 0, 5}, {a, 1, 0, 2, 0, 6}, {b, 1, 1, 1, 1, 6},
              {a, 3, 0, 2, 0, 8}, {b, 3, 1, 1, 3, 8}};
  for (const Row& r : rows)
    EXPECT_EQ(Count("SELECT count(*) FROM RivalScore WHERE RivalId=? AND jcSum=? AND [order]=? AND result=? "
                    "AND score=? AND warning=?",
                    {r.p->CurRival->id, r.jc, r.order, r.result, r.score, r.serial}),
              1)
        << r.p->number << " deal " << r.jc;
  // Opened again, the deals show what was stored.
  ASSERT_EQ(Run([&](QDialog* d) {
              EXPECT_EQ(d->findChild<QComboBox*>("winner3")->currentIndex(), 2);
              EXPECT_EQ(d->findChild<QComboBox*>("levels3")->currentIndex(), 3);
              d->reject();
            }),
            IDCANCEL);
}

// The window's close button and Esc ask before entered deals are dropped:
// Yes stores them as OK does, No drops them, Cancel goes back to the list.
TEST_F(TestPkRepeatSults, ClosingTheWindowAsksBeforeDroppingEnteredDeals) {
  struct Case {
    const char* name;
    bool esc;        // Esc rather than the close button
    bool enter;      // deals entered first
    int answer;      // the answer to the question
    bool asked, open;
    int result, stored;  // dialog result, deal rows stored
  };
  const Case cases[] = {
      {"nothing entered closes", false, false, IDNO, false, false, IDCANCEL, 0},
      {"close, keep them", false, true, IDYES, true, false, IDOK, 8},
      {"Esc, drop them", true, true, IDNO, true, false, IDCANCEL, 0},
      {"Esc, back to the list", true, true, IDCANCEL, true, true, IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.ExecuteSql("DELETE FROM RivalScore", {}));
    pf::test::Ui()->Clear();
    bool open = false;
    const int result = Run([&](QDialog* d) {
      if (c.enter) Enter(d, {{1, 2}, {2, 1}, {1, 3}, {2, 3}});
      pf::test::Ui()->SetNextAnswer(c.answer);
      if (c.esc) QTest::keyClick(d, Qt::Key_Escape);
      else d->close();
      open = d->isVisible();
      if (open) d->reject();  // the Cancel button: a deliberate drop
    });
    EXPECT_EQ(open, c.open);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dt::CountShown(pf::LoadStr(70102)), c.asked ? 1 : 0);
    EXPECT_EQ(Count("SELECT count(*) FROM RivalScore"), c.stored);
  }
}

// The list shows its four columns whole, the 得分 drop-downs included.
TEST_F(TestPkRepeatSults, EveryColumnIsInView) {
  int right = 0, width = 0;
  ASSERT_EQ(Run([&](QDialog* d) {
              auto* list = Find<QTableWidget>(d, 3119);
              right = list->columnViewportPosition(3) + list->columnWidth(3);
              width = list->viewport()->width();
              d->reject();
            }),
            IDCANCEL);
  EXPECT_GT(right, 0);
  EXPECT_LE(right, width);
}

// ---- the referee's report ----

TEST(TestRefereeMesDlg, ResultTexts) {
  dt::App();
  const char* texts[] = {"", "先胜", "先负", "和局", "先弃", "后弃", "双弃", ""};
  for (short code = 0; code <= 7; ++code) {
    RefereeArrange rec;
    rec.Referee = "王裁判";
    rec.result = code;
    CRefereeMesDlg dlg(&rec);
    dlg.OnInitDialog();
    EXPECT_EQ(Text(&dlg, 1159), std::string("裁判:王裁判\n结果:") + texts[code]) << code;
    Click(&dlg, 1343);  // "照片另存" does nothing
    EXPECT_FALSE(dlg.isVisible());
  }
  CRefereeMesDlg none(nullptr);
  none.OnInitDialog();
  EXPECT_EQ(Text(&none, 1159), "裁判:\n结果:");
}

}  // namespace
