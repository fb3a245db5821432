// Single result entry: two scores give both results.
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <clocale>

#include "../dialogs/InputScoreDlg.h"
#include "dialogs_test_util.h"
#include "matchedit/DataViwe.h"

namespace {

using dt::Click;
using dt::Find;
using dt::SetText;

// One table with two entrants who each hold a current round record.
class InputScoreDialog : public ::testing::Test {
 protected:
  // Each record is appended to the entrant and also set as CurRival, so the tests read what the
  // dialog stored through CurRival. Only left gets a name and a troop.
  void SetUp() override {
    dt::App();
    for (player* p : {&left, &right}) {
      auto* r = new Rival;
      r->Bout = 1;
      p->AppendRival(r);
      p->CurRival = r;
    }
    left.number = 4;
    left.name = "甲";
    left.troop = "一队";
    right.number = 9;
    table.number = 2;
    Seat(&left);
    Seat(&right);
  }
  // The nodes made by Seat are heap objects; the entrants they point at are members of the
  // fixture.
  void TearDown() override { FreeChain(table.head, table.tail); }
  void Seat(player* p) {
    auto* d = new diskplaer;
    d->pPlayer = p;
    LinkTail(table.head, table.tail, d);
  }
  // The drive is queued first because ShowInputScre blocks in the modal loop until the dialog
  // closes. A null g stands for the fixture's own group. The right score is typed only when its
  // field accepts input.
  int Enter(const std::string& l, const std::string& r, fGroup* g = nullptr, player* teams = nullptr) {
    dt::WhenOpen<CInputScoreDlg>([l, r](CInputScoreDlg* d) {
      if (!Find<QLineEdit>(d, 3061)->isReadOnly()) SetText(d, 3061, r);
      SetText(d, 3060, l);
      Click(d, IDOK);
    });
    return DataViwe().ShowInputScre(&table, teams, g ? g : &group);
  }

  player left, right;
  disk table;
  fGroup group;
};

TEST_F(InputScoreDialog, ScoresDecideBothResults) {
  struct Case {
    const char* l;
    const char* r;
    float sl, sr;
    int rl, rr;
  };
  const Case cases[] = {
      {"1", "0", 1, 0, 1, 2},       {"0", "1", 0, 1, 2, 1},     {"0.5", "0.5", 0.5f, 0.5f, 3, 3},
      {"2.5", "1.5", 2.5f, 1.5f, 1, 2}, {"x", "0", 0, 0, 3, 3}, {"", "", 0, 0, 3, 3},
  };
  for (const char* loc : {"C", "de_DE.UTF-8"}) {
    // A process locale with a decimal comma must not change the reading.
    std::setlocale(LC_ALL, loc);
    // setlocale governs the C library's number parsing and the QLocale default governs Qt's, so
    // both are switched together.
    QLocale::setDefault(QLocale(QString(loc) == "C" ? QLocale::C : QLocale::German));
    for (const Case& c : cases) {
      ASSERT_EQ(Enter(c.l, c.r), 1);
      EXPECT_EQ(left.CurRival->score, c.sl) << c.l << ":" << c.r << " " << loc;
      EXPECT_EQ(right.CurRival->score, c.sr) << c.l << ":" << c.r << " " << loc;
      EXPECT_EQ(left.CurRival->result, c.rl) << c.l << ":" << c.r << " " << loc;
      EXPECT_EQ(right.CurRival->result, c.rr) << c.l << ":" << c.r << " " << loc;
    }
  }
  // Both settings are process-wide and would otherwise carry over into later tests.
  std::setlocale(LC_ALL, "C");
  QLocale::setDefault(QLocale::c());
}

TEST_F(InputScoreDialog, ShowsTheTableAndCancelWritesNothing) {
  left.CurRival->score = 1.5f;
  left.CurRival->result = RESULT_WIN;
  dt::WhenOpen<CInputScoreDlg>([](CInputScoreDlg* d) {
    EXPECT_EQ(dt::Text(d, 3053), "2");
    EXPECT_EQ(dt::Text(d, 3054), "4");
    EXPECT_EQ(dt::Text(d, 3055), "甲");
    EXPECT_EQ(dt::Text(d, 3056), "一队");
    EXPECT_EQ(dt::Text(d, 3060), "1.5");
    EXPECT_EQ(dt::Text(d, 3057), "9");
    SetText(d, 3060, "0");
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(DataViwe().ShowInputScre(&table, nullptr, &group), 0);
  EXPECT_EQ(left.CurRival->score, 1.5f);
  EXPECT_EQ(left.CurRival->result, RESULT_WIN);
}

TEST_F(InputScoreDialog, AByeHasAReadOnlyRightScore) {
  // The second node stays in the table's chain with no player, which is how a bye is set up here.
  table.head->next->pPlayer = nullptr;
  dt::WhenOpen<CInputScoreDlg>([](CInputScoreDlg* d) {
    EXPECT_TRUE(Find<QLineEdit>(d, 3061)->isReadOnly());
    EXPECT_FALSE(Find<QLineEdit>(d, 3060)->isReadOnly());
    SetText(d, 3060, "1");
    Click(d, IDOK);
  });
  EXPECT_EQ(DataViwe().ShowInputScre(&table, nullptr, &group), 1);
  EXPECT_EQ(left.CurRival->result, RESULT_WIN);
  EXPECT_EQ(right.CurRival->result, RESULT_NONE);  // not at the table
}

TEST_F(InputScoreDialog, WithoutATableNothingIsWritten) {
  // No drive is queued, so the call has to return 0 before any modal dialog opens.
  EXPECT_EQ(DataViwe().ShowInputScre(nullptr, nullptr, &group), 0);
  EXPECT_EQ(left.CurRival->result, RESULT_NONE);
}

// left's troop names the third team, giving C, and left is that team's second member after first,
// giving 2.
TEST_F(InputScoreDialog, TeamMatchLabelsAreTeamLetterAndBoard) {
  player teams[3];
  for (int i = 0; i < 3; ++i) {
    teams[i].number = i + 1;
    teams[i].name = "队" + std::to_string(i + 1);
    if (i) teams[i].prev = &teams[i - 1], teams[i - 1].next = &teams[i];
  }
  player first;
  left.troop = "队3";
  teams[2].AppendMember(&first);
  teams[2].AppendMember(&left);
  right.troop = "无此队";
  group.BpType = 5;
  dt::WhenOpen<CInputScoreDlg>([](CInputScoreDlg* d) {
    EXPECT_EQ(dt::Text(d, 3054), "C2");
    EXPECT_EQ(dt::Text(d, 3057), "9");  // no team record of that name
    Click(d, IDCANCEL);
  });
  DataViwe().ShowInputScre(&table, &teams[0], &group);
  // The links are cut before the array is destroyed, so no team is left pointing at a neighbour
  // that is already gone.
  for (player& t : teams) t.prev = t.next = nullptr;
}

}  // namespace
