// The points-system round view, its control panel, the pairing-scheme dialog
// and the pre-set rules, on competition files made in the test's data folder
// and checked through SQLite.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QCheckBox>
#include <filesystem>
#include <functional>

#include "bars_support.h"
#include "bout_sele_view.h"
#include "fake_platform.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "web_dlg.h"
#include "library_engines.h"
#include "pairboard/IntegralView.h"
#include "platform/strings.h"
#include "preset_rules.h"
#include "question_hook.h"
#include "sele_arrang_dlg.h"

namespace {

using bars::Settle;

// Arm this before the click that opens the dialog, because that click may not return until the
// dialog is closed. The timer handed back is the watch itself: a test whose dialog never appears
// has to delete it, or it could act on a later dialog of the same name.
QTimer* OnDialog(const QString& name, std::function<void(QDialog*)> act) {
  return bars::WhenShown(name, std::move(act));
}
// An ASSERT leaves only the function it stands in, so a missing button marks the test as failed
// and avoids the null call, but the caller carries on.
void Click(QWidget* parent, const char* name) {
  auto* b = parent->findChild<QPushButton*>(name);
  ASSERT_TRUE(b) << name;
  b->click();
}

// Pairers that seat the entrants who play in list order, and record how they
// were called.
struct ScriptedPairers : PointsPairers {
  std::vector<std::string> calls;
  bool abortNew = false;
  bool failOld = false;
  PairEnd endNew, endOld;  // how the runs end, as the engine's pairers tell
  BoutParameter seen;
  size_t presets = 0;
  // Entrants without a record for the round, or who are out, are passed over without using up a
  // place. With entrants 1 to 5 and 3 out, i runs 0 to 3: 1 and 2 get seat 1 with orders 0 and 1,
  // 4 and 5 get seat 2. Seats start at 1 because 0 means not seated.
  static void Seat(const PointsPairing& a) {
    int i = 0;
    for (player* p = a.list; p; p = p->next) {
      Rival* x = p->CurRival;
      if (!x || x->result == RESULT_OUT) continue;
      x->Seat = i / 2 + 1;
      x->order = static_cast<short>(i % 2);
      x->rival = 0;
      ++i;
    }
  }
  // Returns true for an aborted run, the opposite sense to PairOld, where true means paired. The
  // entrants are seated even when it aborts, so a round that is kept after an abort still has its
  // tables.
  bool PairNew(const PointsPairing& a) override {
    calls.push_back("new");
    presets = a.presets->size();
    Seat(a);
    last_ = endNew;
    if (abortNew) last_.stop = PairStop::Aborted;
    return abortNew;
  }
  // The end is recorded before the failure return, so the caller can still read a reason. A failed
  // run leaves the seats as they were.
  bool PairOld(const PointsPairing& a) override {
    calls.push_back("old");
    last_ = endOld;
    if (failOld) return false;
    Seat(a);
    return true;
  }
  // Copies the round's options at the moment of pairing, which lets a test prove that the dialog's
  // choices were in place before the pairer ran and not merely afterwards.
  bool PairFirst(const PointsPairing& a) override {
    calls.push_back("first");
    seen = a.dm->BoutPam;
    Seat(a);
    return true;
  }
};

class RoundsTest : public bars::BarsTest {
 protected:
  void SetUp() override { BarsTest::SetUp(); }
  // The view goes first, while the data it shows still exists. The pairers are installed through a
  // free function and not held by the fixture, so they are taken out here to keep a script from
  // reaching the next test.
  void TearDown() override {
    view.reset();
    SetPointsPairers(nullptr);
    BarsTest::TearDown();
  }
  // A points group of `n` players with `rounds` rounds played (every result
  // set); `edit` changes the group row before the file is opened.
  void Make(int n, int rounds, short planned = 7, const std::function<void(me::fixture::GroupSpec&)>& edit = {}) {
    // The counter gives each call its own file, rounds1.kvex, then rounds2.kvex, so a second
    // competition in one test does not meet the first one's rows or backup. A test that has
    // already built the view resets it before calling this again.
    path = pf::JoinPath(dat, "rounds" + std::to_string(++files) + ".kvex");
    ASSERT_TRUE(bars::MakePointsFile(path, n, rounds, planned, edit));
    ASSERT_TRUE(Open(path));
  }
  // Ownership passes to the program with the move, so the raw pointer is taken beforehand. The
  // reference is good only while these pairers stay installed; a second call puts others in their
  // place.
  ScriptedPairers& Script() {
    auto s = std::make_unique<ScriptedPairers>();
    ScriptedPairers* raw = s.get();
    SetPointsPairers(std::move(s));
    return *raw;
  }
  // Built on first use, so a file must have been opened by then. After view.reset() the next call
  // builds a new view on whatever file is open at that time.
  CBoutSeleView& View() {
    if (!view) {
      view = std::make_unique<CBoutSeleView>();
      view->SetDataManager(Dm());
      // The hook notes the mode and then does the save for real, so a test can count the
      // whole-group saves and still find the data in the file.
      view->Panel()->Hooks().saveAll = [this](int mode) {
        saves.push_back(mode);
        Dm()->SaveAllPlay(static_cast<unsigned char>(mode));
      };
      view->resize(1000, 600);
      view->show();
      view->OnInitialUpdate();
    }
    return *view;
  }
  QPushButton* Button(const char* id) { return View().Panel()->findChild<QPushButton*>(id); }
  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(0);
  }
  // Rounds count from 1 here, one more than the matching doneBout: RivalRows(3) belongs with
  // doneBout 2. The subquery through achievement keeps the count to the entrants of this group.
  int RivalRows(int round) {
    return Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=? AND playid IN (SELECT id FROM achievement WHERE "
                  "[Group]=?)",
                  {round, Group()->id});
  }
  bool BakExists() { return std::filesystem::exists(path + ".bak"); }
  // Gives every seated pair of the current round a result.
  void SetResults() {
    // Results already set are left alone. Where rival is zero, as the scripted pairers leave it,
    // order decides: the entrant with order 0 wins and the one with order 1 loses, so each table
    // gets one winner. The refresh then lets the board show what was changed in memory.
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat > 0 && p->CurRival->result == RESULT_NONE)
        p->CurRival->result = p->CurRival->rival ? RESULT_WIN : (p->CurRival->order == 0 ? RESULT_WIN : RESULT_LOSS);
    View().OnRefreshView(2);
  }
  // Creates the next round, answering the scheme dialog with `ok`.
  void NewRound(bool ok, std::function<void(QDialog*)> before = {}) {
    // Each round is put on its own day, with CurBout 2 giving 3 June, so the rounds do not overlap
    // and the dialog has no reason to ask about times. It is read before the click, since creating
    // the round moves CurBout on.
    const int day = Dm()->CurBout + 1;
    OnDialog("CSeleArrangDlg", [ok, before, day](QDialog* d) {
      d->findChild<QDateEdit*>("1480")->setDate(QDate(2026, 6, day));
      d->findChild<QTimeEdit*>("1481")->setTime(QTime(9, 0));
      d->findChild<QTimeEdit*>("1482")->setTime(QTime(11, 0));
      // Runs after the times are filled in and before the button is pressed, so a test can change
      // other options, or replace these times, and have them taken by the OK.
      if (before) before(d);
      Click(d, ok ? "1" : "2");
    });
    Button("1070")->click();
    Settle(20);
  }

  std::string path;
  int files = 0;
  std::unique_ptr<CBoutSeleView> view;
  std::vector<int> saves;
};

// Searches by the entrant's number, not by place in the list, and gives null when nobody has it.
// The tests use the result unchecked, so they must ask for numbers that the file holds.
player* Nth(player* head, int number) {
  for (player* p = head; p; p = p->next)
    if (p->number == number) return p;
  return nullptr;
}

// ---- the pre-set rules ----

TEST_F(RoundsTest, RuleChecksAskReplaceOrRefuse) {
  Make(8, 1);
  player* L = Dm()->PlayerHead;
  // A second number of 0 means a rule about one entrant and leaves pSecond null.
  auto rule = [&](int kind, int a, int b = 0) {
    auto r = std::make_unique<PresetRule>();
    r->type = kind;
    r->pFirst = Nth(L, a);
    r->pSecond = b ? Nth(L, b) : nullptr;
    return r;
  };
  using R = CPresetRules::AddResult;
  // One rule of the same kind sharing an entrant can be replaced: 1-2 gives way to 1-3 on Yes and
  // stays on No. Meeting two at once, 1-2 and 3-4, is refused and both stay. Kind 3 holds a single
  // entrant, so 6 replaces 5 though they share nobody. Rules of different kinds about the same
  // entrant are refused in whichever order the names stand. An empty caption means that no message
  // may appear.
  struct Case {
    std::vector<std::array<int, 3>> have;  // kind, a, b
    std::array<int, 3> add;
    int answer;
    R result;
    int rules;
    std::string caption;
  } cases[] = {
      {{{1, 1, 2}}, {1, 1, 3}, IDYES, R::Replaced, 1, "方案重复"},
      {{{1, 1, 2}}, {1, 1, 3}, IDNO, R::Declined, 1, "方案重复"},
      {{{1, 1, 2}, {1, 3, 4}}, {1, 1, 3}, IDOK, R::Refused, 2, "方案重叠/重复"},
      {{{3, 5, 0}}, {3, 6, 0}, IDYES, R::Replaced, 1, "方案重复"},
      {{{1, 1, 2}}, {3, 1, 0}, IDOK, R::Refused, 1, "方案重叠"},
      {{{3, 1, 0}}, {2, 1, 2}, IDOK, R::Refused, 1, "方案重叠"},
      {{{2, 2, 1}}, {1, 1, 2}, IDOK, R::Refused, 1, "方案重叠"},
      {{{1, 1, 2}}, {4, 2, 0}, IDOK, R::Refused, 1, "方案重叠"},
      {{{2, 1, 2}}, {2, 3, 4}, IDOK, R::Inserted, 2, ""},
  };
  for (const Case& c : cases) {
    // A new rule set for each case, so what one case inserts or replaces cannot count in the next.
    // Nothing is saved, so the file stays out of it too.
    CPresetRules rules(Dm(), Group(), L, true);
    for (auto& h : c.have) ASSERT_TRUE(rules.Insert(rule(h[0], h[1], h[2])));
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(c.answer);
    EXPECT_EQ(rules.Add(rule(c.add[0], c.add[1], c.add[2])), c.result) << c.add[0] << " " << c.add[1];
    EXPECT_EQ(rules.RuleCount(), c.rules);
    if (c.caption.empty()) {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u);
    } else {
      ASSERT_EQ(pf::test::Ui()->Count(), 1u);
      EXPECT_EQ(pf::test::Ui()->Messages()[0].caption, c.caption);
    }
    // The replacement has to end up selected. The kind 3 case is the one that shows it, with 5
    // turning into 6; in the other replacement the old and the new rule both begin with entrant 1.
    if (c.result == R::Replaced) { EXPECT_EQ(rules.SelectedRule()->pFirst, Nth(L, c.add[1])); }
  }
  // The overlap names both rules it meets.
  CPresetRules rules(Dm(), Group(), L, true);
  rules.Insert(rule(1, 1, 2));
  rules.Insert(rule(1, 3, 4));
  pf::test::Ui()->Clear();
  rules.Add(rule(1, 1, 3));
  const std::string text = pf::test::Ui()->LastText();
  EXPECT_NE(text.find(CPresetRules::Text(*rule(1, 1, 2))), std::string::npos);
  EXPECT_NE(text.find(CPresetRules::Text(*rule(1, 3, 4))), std::string::npos);
}

TEST_F(RoundsTest, WithdrawnEntrantsAndExitRules) {
  Make(10, 2);
  fGroup* g = Group();
  player* L = Dm()->PlayerHead;
  // Rank is set equal to number, so the numbers in the tables below can be read directly as places
  // in the standings.
  for (int i = 1; i <= 10; ++i) Nth(L, i)->compositor = i;
  // A stored forced pairing of an entrant who sits out is dropped for his
  // withdrawal.
  Dm()->pDateBise->ExecuteSql("CREATE TABLE IF NOT EXISTS DefineArr([id] INTEGER PRIMARY KEY AUTOINCREMENT,[Group] "
                              "INTEGER,[Bout] INTEGER,[play_id] INTEGER,[Play_Dsid] INTEGER,[state] INTEGER,[SeatH] "
                              "INTEGER,[CompH] INTEGER)");
  Dm()->pDateBise->ExecuteSql("INSERT INTO DefineArr([Group],[Bout],[play_id],[Play_Dsid],[state],[SeatH]) "
                              "VALUES(?,?,3,4,1,-1),(?,?,5,6,1,-1)",
                              {g->id, int(Dm()->CurBout), g->id, int(Dm()->CurBout)});
  Nth(L, 3)->CurRival->result = RESULT_OUT;
  Nth(L, 3)->integral = 2.5f;
  {
    // With true the rules are for the round about to be made, and Load offers those stored under
    // the current round, which is why the rows above were inserted with CurBout.
    CPresetRules rules(Dm(), g, L, true);
    ASSERT_TRUE(rules.Load());
    EXPECT_EQ(rules.RuleCount(), 2);
    // Two forced pairings were loaded, 3-4 and 5-6. Adding the withdrawal of 3 removes 3-4, which
    // leaves one node with 5-6 and a second node with entrant 3. The rules are grouped in nodes by
    // kind, so the count of nodes stays apart from the count of rules.
    rules.AddWithdrawn();
    ASSERT_EQ(rules.Nodes().size(), 2u);
    EXPECT_EQ(CPresetRules::KindTitle(rules.Nodes()[1].kind), "退赛成员");
    EXPECT_EQ(CPresetRules::Text(*rules.Nodes()[1].rules[0]), Nth(L, 3)->name + "(3)积分2.5排名3 退赛");
    EXPECT_EQ(rules.Nodes()[0].rules.size(), 1u);
    EXPECT_EQ(rules.Nodes()[0].rules[0]->pFirst, Nth(L, 5));
  }
  // The exit rules, worked by hand on ten ranked entrants in round 3.
  Nth(L, 3)->CurRival->result = RESULT_NONE;
  // -1 is the stored form of "on"; the last check of this test sets 0 to turn the automatic exit
  // off.
  g->AutoExit = -1;
  // With ten entrants and a count of 2, term 0 sends out the last two and term 1 the first two. A
  // limit of round 4 is not reached yet, so nobody leaves. Term 2 keeps places 3 to 8 and sends
  // out both ends. For forfeits the current round adds to the stored counts: entrant 7 has a run
  // of 1 + 1 = 2 and a sum of 2 + 1 = 3, while 8 has a sum of 3 but no run, so he meets only the
  // last limit.
  struct Case {
    std::function<void(fGroup&)> set;
    std::vector<int> leave;
  } cases[] = {
      {[](fGroup& g) { g.AuExMcBout = 2; g.AuExMcBoutScore = 2; g.AuExMcBoutTerm = 0; }, {9, 10}},
      {[](fGroup& g) { g.AuExMcBout = 2; g.AuExMcBoutScore = 2; g.AuExMcBoutTerm = 1; }, {1, 2}},
      {[](fGroup& g) { g.AuExMcBout = 4; g.AuExMcBoutScore = 2; g.AuExMcBoutTerm = 1; }, {}},
      {[](fGroup& g) {
         g.AuExMcBout = 1; g.AuExMcBoutScore = 3; g.Match.AuExMcBoutScore = 8; g.AuExMcBoutTerm = 2;
       }, {1, 2, 9, 10}},
      {[](fGroup& g) { g.AuExforfei = 2; }, {7}},
      {[](fGroup& g) { g.Match.AuExforfei = 3; }, {7, 8}},
  };
  Nth(L, 7)->CurRival->result = RESULT_FORFEITED;
  Nth(L, 7)->ForfeitRun = 1;
  Nth(L, 7)->ForfeitSum = 2;
  Nth(L, 8)->ForfeitSum = 3;
  for (const Case& c : cases) {
    // The group object is shared by the cases, so every limit goes back to zero first; otherwise
    // one case's limits would still send entrants out in the next.
    g->AuExMcBout = g->AuExMcBoutScore = g->AuExMcBoutTerm = 0;
    g->Match.AuExMcBoutScore = 0;
    g->AuExforfei = g->Match.AuExforfei = 0;
    c.set(*g);
    CPresetRules rules(Dm(), g, L, true);
    std::vector<int> leave;
    for (player* p = L; p; p = p->next)
      if (rules.MeetsExitRules(p)) leave.push_back(p->number);
    EXPECT_EQ(leave, c.leave);
  }
  // The same rules do nothing without the group's automatic exit.
  g->AutoExit = 0;
  EXPECT_FALSE(CPresetRules(Dm(), g, L, true).MeetsExitRules(Nth(L, 7)));
}

TEST_F(RoundsTest, RulesAreStoredPerRoundAndReusedNextRound) {
  Make(8, 4, 9);
  fGroup* g = Group();
  player* L = Dm()->PlayerHead;
  auto rule = [&](int kind, int a, int b) {
    auto r = std::make_unique<PresetRule>();
    r->type = kind;
    r->pFirst = Nth(L, a);
    r->pSecond = b ? Nth(L, b) : nullptr;
    return r;
  };
  // Round 4 paired again with three rules, then again with one: two rows
  // fall out of use, and the withdrawn entrant is never a row.
  PresetList out;
  {
    // With false the rules belong to the current round, which is being paired again, so they are
    // stored under round 4 and not under round 5.
    CPresetRules rules(Dm(), g, L, false);
    rules.Insert(rule(1, 1, 2));
    rules.Insert(rule(2, 3, 4));
    rules.Insert(rule(3, 5, 0));
    rules.Insert(rule(4, 6, 0));
    // A successful save hands the rules over: all four, the withdrawal included, move to the list
    // for the pairer and the rule set is left empty. Only three of them become rows in the table.
    ASSERT_TRUE(rules.Save(out));
    EXPECT_EQ(out.list.size(), 4u);
    EXPECT_EQ(rules.RuleCount(), 0);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DefineArr WHERE [Group]=? AND Bout=4 AND state<>0", {g->id}), 3);
  {
    CPresetRules rules(Dm(), g, L, false);
    rules.Insert(rule(1, 7, 8));
    ASSERT_TRUE(rules.Save(out));
  }
  // The second save writes over the rows already there. Its single rule takes one of the three and
  // the other two are set to state 0, so the total stays at three and no row is deleted.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DefineArr WHERE [Group]=? AND Bout=4", {g->id}), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DefineArr WHERE [Group]=? AND Bout=4 AND state=0", {g->id}), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DefineArr WHERE state=4"), 0);
  // Round 5 is offered round 4's rule.
  {
    CPresetRules rules(Dm(), g, L, true);
    ASSERT_TRUE(rules.Load());
    // Rows with state 0 are skipped when loading, so just the 7-8 rule comes back out of three
    // rows.
    ASSERT_EQ(rules.RuleCount(), 1);
    EXPECT_EQ(rules.Nodes()[0].rules[0]->pFirst, Nth(L, 7));
    EXPECT_EQ(rules.PairedRound(), 5);
  }
}

// ---- the pairing-scheme dialog ----

TEST_F(RoundsTest, SchemeListsFollowTheRoundAndTheGroup) {
  Make(8, 1);
  fGroup* g = Group();
  auto items = [](QComboBox* c) {
    std::vector<std::string> v;
    for (int i = 0; i < c->count(); ++i) v.push_back(c->itemText(i).toStdString());
    return v;
  };
  PresetList out;
  // Round 1 paired again: the first-round lists, three options hidden.
  for (short team : {0, 1}) {
    g->ToopType = team;
    // The last argument 0 pairs the current round again, as the title confirms; 1, used further
    // down, prepares the next round.
    CSeleArrangDlg dlg(Dm(), g, Dm()->PlayerHead, &out, 0);
    EXPECT_EQ(dlg.findChild<QComboBox*>("1055")->count(), 5);
    EXPECT_EQ(dlg.findChild<QComboBox*>("1056")->count(), team ? 9 : 10);
    for (const char* hidden : {"1054", "1074", "1149"}) EXPECT_TRUE(dlg.findChild<QWidget*>(hidden)->isHidden());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "第1轮重新编排-编排方案选择");
  }
  // Round 2 after the first round: methods and sides carried over.
  struct Case {
    short team;
    int priority, order;
    int wantPriority;
    std::string wantOrder;
  } cases[] = {
      {0, 3, 9, 0, "自然调节(猜先)"}, {0, 1, 8, 1, "段级位高者让先"}, {1, 0, 8, 0, "平衡"},
      {2, 0, 0, 0, "平衡"},
  };
  // The first round has its own lists, so its stored index is not simply kept. Method 1 stays 1
  // but method 3 falls back to 0. Sides 9 and 8 lead to two different entries in an individual
  // group, while 8 in a team group becomes 平衡. The lists of sides differ too, with three entries
  // for teams and four for individuals.
  for (const Case& c : cases) {
    g->ToopType = c.team;
    Dm()->BoutPam.priority = static_cast<unsigned char>(c.priority);
    Dm()->BoutPam.order = c.order;
    CSeleArrangDlg dlg(Dm(), g, Dm()->PlayerHead, &out, 1);
    auto* methods = dlg.findChild<QComboBox*>("1055");
    EXPECT_EQ(methods->currentIndex(), c.wantPriority);
    EXPECT_EQ(methods->itemText(0).toStdString(), "邻近(奇数轮小号,偶数轮大号)");
    EXPECT_EQ(dlg.findChild<QComboBox*>("1056")->currentText().toStdString(), c.wantOrder) << c.team;
    EXPECT_EQ(items(dlg.findChild<QComboBox*>("1056")).size(), c.team ? 3u : 4u);
  }
  // Event type 5, later round: no sides offered, and OK keeps the stored one.
  g->ToopType = 0;
  g->Match.eventType = 5;
  Dm()->BoutPam.order = 2;
  {
    CSeleArrangDlg dlg(Dm(), g, Dm()->PlayerHead, &out, 1);
    EXPECT_TRUE(dlg.findChild<QWidget*>("1056")->isHidden());
    EXPECT_EQ(dlg.findChild<QComboBox*>("1056")->count(), 0);
    // The times are set in order because accept refuses an end that is not after the start, and
    // this case is about the sides alone.
    dlg.findChild<QTimeEdit*>("1481")->setTime(QTime(9, 0));
    dlg.findChild<QTimeEdit*>("1482")->setTime(QTime(11, 0));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  // An empty combo box has the current index -1. Writing that back would lose the sides chosen
  // earlier, so the stored 2 must survive in memory and also reach the new round's row.
  EXPECT_EQ(Dm()->BoutPam.order, 2);
  EXPECT_EQ(Scalar("SELECT [order] FROM BoutParameter WHERE [Group]=? AND Bout=2", {g->id}), 2);
}

TEST_F(RoundsTest, SchedulesParseCheckAndAskAboutOverlap) {
  SYSTEMTIME start;
  start.wYear = 2026;
  start.wMonth = 5;
  start.wDay = 3;
  // Each part of the text falls back by itself. In the first case month 13 gives way to the start
  // date, 25:00 to 9:00, and the unreadable end to half an hour after the start, 9:30. The year
  // 1800 is turned down as well, but its 14:00 is kept and the end becomes 14:30. Text with fewer
  // than three parts is refused outright, and then the times are not looked at.
  struct Case {
    std::string text;
    bool ok;
    QDate date;
    QTime from, to;
  } cases[] = {
      {"2026-13-01;25:00;x", true, QDate(2026, 5, 3), QTime(9, 0), QTime(9, 30)},
      {"2026-06-02;14:00;16:30", true, QDate(2026, 6, 2), QTime(14, 0), QTime(16, 30)},
      {"1800-06-02;14:00;xx", true, QDate(2026, 5, 3), QTime(14, 0), QTime(14, 30)},
      {"2026-06-02;14:00", false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    RoundTimes t;
    EXPECT_EQ(RoundTimes::Parse(c.text, start, t), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(t.date, c.date) << c.text;
    EXPECT_EQ(t.start, c.from) << c.text;
    EXPECT_EQ(t.end, c.to) << c.text;
  }

  Make(8, 2);
  fGroup* g = Group();
  // Entry round - 1 holds the text of a round. The list is filled up with empty entries first,
  // since std::next must not step past its end.
  auto mess = [&](int round, const std::string& text) {
    while (int(g->MessList.size()) < round) g->MessList.AddTail(new BoutMess);
    (*std::next(g->MessList.begin(), round - 1))->Mess = text;
  };
  // Prepares round cur + 1 on the fixed date 2 June, the same as in the stored texts, so that only
  // the hours decide whether two rounds overlap. The dialog is never shown: accept is called
  // directly and the result tells whether it went through.
  auto run = [&](int cur, QTime from, QTime to, int answer) {
    Dm()->CurBout = static_cast<unsigned char>(cur);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    PresetList out;
    CSeleArrangDlg dlg(Dm(), g, Dm()->PlayerHead, &out, 1);
    dlg.findChild<QDateEdit*>("1480")->setDate(QDate(2026, 6, 2));
    dlg.findChild<QTimeEdit*>("1481")->setTime(from);
    dlg.findChild<QTimeEdit*>("1482")->setTime(to);
    dlg.accept();
    return dlg.result() == QDialog::Accepted;
  };
  // End before start: refused with its message.
  EXPECT_FALSE(run(1, QTime(10, 0), QTime(9, 0), IDOK));
  EXPECT_EQ(pf::test::Ui()->LastText(), "结止时间必需大于开始时间");
  // Round 2 never looks at round 1.
  mess(1, "2026-06-02;18:00;20:00");
  EXPECT_TRUE(run(1, QTime(9, 0), QTime(11, 0), IDOK));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  // Round 3 asks when round 2 ends after its start; Cancel keeps it open.
  mess(2, "2026-06-02;12:00;14:00");
  EXPECT_FALSE(run(2, QTime(13, 0), QTime(15, 0), IDCANCEL));
  EXPECT_EQ(pf::test::Ui()->Messages()[0].caption, "赛程时间");
  // Round 2 runs from 12:00 to 14:00 and round 3 is to start at 13:00. Agreeing cuts the end of
  // round 2 back to 13:00 and stores round 3 as entered.
  EXPECT_TRUE(run(2, QTime(13, 0), QTime(15, 0), IDOK));
  EXPECT_EQ((*std::next(g->MessList.begin(), 1))->Mess, "2026-06-02;12:00;13:00");
  EXPECT_EQ((*std::next(g->MessList.begin(), 2))->Mess, "2026-06-02;13:00;15:00");

  // The close box and Esc pressed while that question is open change
  // nothing: the answer alone decides, and OK pairs with what was set.
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer == IDOK ? "answered OK" : "answered Cancel");
    // Written anew on each pass, because an agreed overlap shortens round 2 to 13:00 and the
    // question would not come up again.
    mess(2, "2026-06-02;12:00;14:00");
    Dm()->CurBout = 2;
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    PresetList out;
    CSeleArrangDlg dlg(Dm(), g, Dm()->PlayerHead, &out, 1);
    dlg.findChild<QDateEdit*>("1480")->setDate(QDate(2026, 6, 2));
    dlg.findChild<QTimeEdit*>("1481")->setTime(QTime(13, 0));
    dlg.findChild<QTimeEdit*>("1482")->setTime(QTime(15, 0));
    int result = -1;
    bool visibleDuring = false;
    // Queued before exec so that it runs inside the dialog's own event loop, with the dialog
    // really on screen. Closing it or pressing Esc has no meaning on a dialog that is not shown.
    QTimer::singleShot(0, &dlg, [&] {
      auto hook = QuestionHook::Install("本轮开始时间少于上轮结止时间", [&] {
        dlg.close();
        QTest::keyClick(&dlg, Qt::Key_Escape);
        visibleDuring = dlg.isVisible();
      });
      dlg.accept();
      hook->Remove();
      EXPECT_EQ(hook->asked, 1);
      // After Cancel the dialog must still be open, and this ends it with a code of its own. -2 is
      // neither Accepted nor Rejected, so if the close box or Esc had got through, exec would
      // return something else and the test would notice.
      if (dlg.isVisible()) dlg.done(-2);
    });
    result = dlg.exec();
    EXPECT_TRUE(visibleDuring);
    EXPECT_EQ(result, answer == IDOK ? int(QDialog::Accepted) : -2);
    EXPECT_EQ((*std::next(g->MessList.begin(), 1))->Mess,
              answer == IDOK ? "2026-06-02;12:00;13:00" : "2026-06-02;12:00;14:00");
  }
}

TEST_F(RoundsTest, RuleDialogBuildsRulesIntoTheTree) {
  Make(6, 2);
  // One of six entrants is out, which explains both the node that the tree has from the start and
  // the five names offered in the rule dialog.
  Nth(Dm()->PlayerHead, 6)->CurRival->result = RESULT_OUT;
  PresetList out;
  CSeleArrangDlg dlg(Dm(), Group(), Dm()->PlayerHead, &out, 1);
  auto* tree = dlg.findChild<QTreeWidget*>("1422");
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "退赛成员");
  // A forced pairing against oneself is refused, then one against 2 taken;
  // the withdrawn entrant is not offered.
  OnDialog("CEditArrang", [](QDialog* d) {
    auto* entrants = d->findChild<QComboBox*>("1417");
    EXPECT_EQ(entrants->count(), 5);
    d->findChild<QComboBox*>("1418")->setCurrentIndex(1);
    auto* opponent = d->findChild<QComboBox*>("1419");
    EXPECT_FALSE(opponent->isHidden());
    // Both boxes still stand at their first entry, so this OK would pair entrant 1 with himself.
    // The refusal leaves the dialog open with its settings, and moving the opponent to index 1,
    // entrant 2, is enough for the second OK.
    Click(d, "1");
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(pf::test::Ui()->LastText(), "强制配对时对手不可相同");
    opponent->setCurrentIndex(1);
    d->findChild<QCheckBox*>("1420")->setChecked(true);
    Click(d, "1");
  });
  pf::test::Ui()->Clear();
  Click(&dlg, "1164");
  Settle(10);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  // The new node is placed above the withdrawn entrants although it was added later, so code that
  // reads the tree cannot count on the order of adding.
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), "强制配对");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  const player* a = Nth(Dm()->PlayerHead, 1);
  const player* b = Nth(Dm()->PlayerHead, 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString(),
            a->name + "(1) vs " + b->name + "(2)");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
  // Deleting the selected rule asks, and takes its node with it.
  pf::test::Ui()->SetNextAnswer(IDYES);
  Click(&dlg, "1005");
  EXPECT_EQ(pf::test::Ui()->LastText(), "是否要删除\n" + a->name + "(1) vs " + b->name + "(2)");
  // The deleted rule was the last of its kind, so its node goes as well and the withdrawn entrants
  // remain as the only one.
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  // The old algorithm leaves the rules alone.
  dlg.findChild<QRadioButton*>("1091")->setChecked(true);
  EXPECT_FALSE(tree->isEnabled());
  EXPECT_FALSE(dlg.findChild<QPushButton*>("1164")->isEnabled());
  // The advanced options are offered once their dialog is registered.
  EXPECT_EQ(dlg.findChild<QPushButton*>("1149")->isEnabled(), static_cast<bool>(GetArrangeVipHook()));
  // Greyed without their dialog, offered with it.
  const ArrangeVipHook was = GetArrangeVipHook();
  // The hook belongs to the whole program, so it is set before each new dialog is built, and the
  // one found at the start is put back after the loop for the tests that follow.
  for (const bool joined : {false, true}) {
    SCOPED_TRACE(joined);
    SetArrangeVipHook(joined ? ArrangeVipHook([](int, ArrangeVipValues&, QWidget*) { return false; }) : nullptr);
    PresetList none;
    CSeleArrangDlg again(Dm(), Group(), Dm()->PlayerHead, &none, 1);
    EXPECT_EQ(again.findChild<QPushButton*>("1149")->isEnabled(), joined);
  }
  SetArrangeVipHook(was);
}

TEST_F(RoundsTest, FailingRuleStoreKeepsTheDialogOpen) {
  Make(8, 2);
  // A DefineArr that cannot be read as the rules' table.
  Dm()->pDateBise->ExecuteSql("CREATE VIEW DefineArr AS SELECT 1 AS x");
  PresetList out;
  pf::test::Ui()->Clear();
  CSeleArrangDlg dlg(Dm(), Group(), Dm()->PlayerHead, &out, 1);
  dlg.findChild<QTimeEdit*>("1481")->setTime(QTime(9, 0));
  dlg.findChild<QTimeEdit*>("1482")->setTime(QTime(11, 0));
  // A withdrawal gives the dialog one rule to lose, so the count at the end can tell a kept rule
  // set from one that was emptied.
  Dm()->PlayerHead->CurRival->result = RESULT_OUT;
  dlg.Rules().AddWithdrawn();
  dlg.accept();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_GT(pf::test::Ui()->Count(), 0u);
  // A save that works moves the rules into this list and leaves none behind. An empty list
  // together with a rule count of 1 shows that the failure handed nothing over, so the user can
  // press OK again with the rules still there.
  EXPECT_TRUE(out.list.empty());
  EXPECT_EQ(dlg.Rules().RuleCount(), 1);
}

// ---- the panel's commands ----

TEST_F(RoundsTest, NewRoundAsksPastPlannedRoundsAndNeedsResults) {
  // The value is the doneBout to start from, and Make gets one more since doneBout counts from
  // zero. With 5, six of the seven planned rounds exist and the seventh needs no question. With 6
  // all seven exist, so the command has to ask before it makes an eighth.
  for (int done : {5, 6}) {
    Make(8, done + 1, 7);
    Script();
    View();
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDCANCEL);
    bool schemeShown = false;
    // The pointer clears itself if the timer is gone by the time it is looked at. In the second
    // pass the scheme dialog never opens, so the watch is still waiting and is deleted by hand.
    QPointer<QTimer> watch = OnDialog("CSeleArrangDlg", [&](QDialog* d) {
      schemeShown = true;
      Click(d, "2");
    });
    Button("1070")->click();
    Settle(20);
    if (done == 5) {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u);
      EXPECT_TRUE(schemeShown);
    } else {
      ASSERT_EQ(pf::test::Ui()->Count(), 1u);
      EXPECT_EQ(pf::test::Ui()->LastText(), "当前轮次已到预定轮次7,是否继续创建新一轮");
      EXPECT_FALSE(schemeShown);
      delete watch.data();
    }
    view.reset();
    Settle(10);
  }
  // A board without a result stops the command before anything changes.
  Make(8, 2, 7);
  View();
  const int seat = Dm()->PlayerHead->CurRival->Seat;
  // Clears both entrants at the first one's table, so the board has no result at all and not one
  // from a single side.
  for (player* p = Dm()->PlayerHead; p; p = p->next)
    if (p->CurRival->Seat == seat) p->CurRival->result = RESULT_NONE;
  View().OnRefreshView(2);
  pf::test::Ui()->Clear();
  saves.clear();
  Button("1070")->click();
  EXPECT_NE(pf::test::Ui()->LastText().find("未设胜负"), std::string::npos);
  // The missing result is noticed before the standings are saved, so neither the save, the backup
  // nor the new round may have happened.
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_FALSE(BakExists());
}

TEST_F(RoundsTest, SchemeCancelAndOkAndAbortedPairing) {
  Make(8, 2, 7);
  ScriptedPairers& s = Script();
  View();
  // Cancel: the standings and the save stay; no backup, no round.
  NewRound(false);
  // One save of mode 0 takes place before the scheme dialog opens, and so it remains even when the
  // dialog is cancelled.
  EXPECT_EQ(saves, std::vector<int>{0});
  EXPECT_FALSE(BakExists());
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_EQ(View().Tabs()->count(), 2);
  EXPECT_GT(Nth(Dm()->PlayerHead, 1)->compositor, 0);
  // OK: backup, round 3's records, the options row and the tab.
  saves.clear();
  NewRound(true);
  EXPECT_TRUE(BakExists());
  EXPECT_EQ(Group()->doneBout, 2);
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), 2);
  EXPECT_EQ(RivalRows(3), 8);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BoutParameter WHERE [Group]=? AND Bout=3", {Group()->id}), 1);
  EXPECT_EQ(View().Tabs()->count(), 3);
  EXPECT_EQ(View().Tabs()->tabText(2).toStdString(), "第3轮");
  EXPECT_EQ(View().Tabs()->currentIndex(), 2);
  // The first save is the one that cancelling also makes; the second comes only with a created
  // round.
  EXPECT_EQ(saves, (std::vector<int>{0, 0}));
  EXPECT_EQ(s.calls, std::vector<std::string>{"new"});
  // An aborted run asks; Yes pairs with the old pairer, No keeps the round.
  for (int answer : {IDYES, IDNO}) {
    SetResults();
    s.calls.clear();
    s.abortNew = true;
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(answer);
    NewRound(true);
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(351));
    // Both runs use the same script, so the second entry in the list depends on the answer alone:
    // Yes calls the old pairer after the new one, No keeps the tables the aborted run left.
    EXPECT_EQ(s.calls, answer == IDYES ? (std::vector<std::string>{"new", "old"}) : std::vector<std::string>{"new"});
  }
  // An aborted pairing still counts as a round. From doneBout 2 the two passes lead to 4,
  // whichever answer was given.
  EXPECT_EQ(Group()->doneBout, 4);
  // An old pairer that fails still shows its round, to be paired again or
  // deleted.
  SetResults();
  // Now neither pairer succeeds: the new one aborts, Yes leads to the old one, and that returns
  // false without seating anybody. The round must still be created, giving doneBout 5 and six
  // tabs.
  s.abortNew = true;
  s.failOld = true;
  pf::test::Ui()->SetNextAnswer(IDYES);
  NewRound(true);
  EXPECT_EQ(Group()->doneBout, 5);
  EXPECT_EQ(View().Tabs()->count(), 6);
}

// Each pairer's stop comes with its own reason: the new pairer's abort asks
// the old question, repeats it could not show to be the fewest ask a
// question that says so (with the counts), and the old pairer, with nothing
// left to offer, says why its round needs checking.
TEST_F(RoundsTest, EachPairersStopIsReportedWithItsReason) {
  // The texts are the complete list of messages in the order shown, so an additional or a missing
  // one fails the case. endOld matters only in cases where the old pairer is called.
  struct Case {
    const char* what;
    int algorithm;  // 0 new, 1 old
    bool abortNew;
    PairEnd endNew, endOld;
    int answer;
    std::vector<std::string> texts;
    std::vector<std::string> calls;
  };
  const PairEnd clean;
  const PairEnd unresolved{PairStop::Unresolved, 2, 1};
  const PairEnd oldAborted{PairStop::Aborted, 3, 0};
  // The two numbers in a PairEnd go into the message in the same order: {Unresolved, 2, 1} fills
  // the text with 2 and then 1. For "new aborted, old unresolved" the abort question comes first,
  // Yes starts the old pairer, and its own text with 2 and 1 follows, so two messages and two
  // calls are expected.
  const std::vector<Case> cases = {
      {"new clean", 0, false, clean, clean, IDYES, {}, {"new"}},
      {"new unresolved, old taken", 0, false, unresolved, clean, IDYES,
       {pf::Format(pf::LoadStr(70800).c_str(), 2, 1)}, {"new", "old"}},
      {"new unresolved, kept", 0, false, unresolved, clean, IDNO,
       {pf::Format(pf::LoadStr(70800).c_str(), 2, 1)}, {"new"}},
      {"new aborted, old aborted", 0, true, clean, oldAborted, IDYES,
       {pf::LoadStr(351), pf::Format(pf::LoadStr(70801).c_str(), 3, 0)}, {"new", "old"}},
      {"new aborted, old unresolved", 0, true, clean, unresolved, IDYES,
       {pf::LoadStr(351), pf::Format(pf::LoadStr(70802).c_str(), 2, 1)}, {"new", "old"}},
      {"old chosen, unresolved", 1, false, clean, unresolved, IDYES,
       {pf::Format(pf::LoadStr(70802).c_str(), 2, 1)}, {"old"}},
      {"old chosen, clean", 1, false, clean, clean, IDYES, {}, {"old"}},
  };
  // Twelve planned rounds leave room for the seven cases, each of which adds a round: 2 + 7 = 9.
  // With the usual seven, the question about planned rounds would appear among the messages
  // compared.
  Make(8, 2, 12);
  ScriptedPairers& s = Script();
  View();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new round needs results on all boards, and the round made by the previous case has none
    // yet.
    SetResults();
    s.calls.clear();
    s.abortNew = c.abortNew;
    s.endNew = c.endNew;
    s.endOld = c.endOld;
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(c.answer);
    const short before = Group()->doneBout;
    NewRound(true, [&c](QDialog* d) {
      if (c.algorithm == 1) d->findChild<QRadioButton*>("1091")->setChecked(true);
    });
    std::vector<std::string> texts;
    for (const auto& m : pf::test::Ui()->Messages()) texts.push_back(m.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(s.calls, c.calls);
    // Every stop keeps the round, to be checked, paired again or deleted.
    EXPECT_EQ(Group()->doneBout, before + 1);
  }
}

TEST_F(RoundsTest, RepairingUsesTheRoundsPairerWithoutNewRound) {
  Make(8, 1, 7);
  ScriptedPairers& s = Script();
  View();
  // Round 1, old algorithm: the first-round pairer with the dialog's options.
  OnDialog("CSeleArrangDlg", [](QDialog* d) {
    d->findChild<QRadioButton*>("1091")->setChecked(true);
    // Three different indexes, 3, 7 and 2, so a mix-up between the options would show in what the
    // pairer saw.
    d->findChild<QComboBox*>("1055")->setCurrentIndex(3);
    d->findChild<QComboBox*>("1056")->setCurrentIndex(7);
    d->findChild<QComboBox*>("1120")->setCurrentIndex(2);
    d->findChild<QTimeEdit*>("1481")->setTime(QTime(9, 0));
    d->findChild<QTimeEdit*>("1482")->setTime(QTime(10, 0));
    Click(d, "1");
  });
  Button("1069")->click();
  Settle(20);
  EXPECT_EQ(s.calls, std::vector<std::string>{"first"});
  EXPECT_EQ(s.seen.priority, 3);
  EXPECT_EQ(s.seen.order, 7);
  EXPECT_EQ(s.seen.evite, 2);
  // Pairing again replaces the tables of the same round: doneBout does not move and, unlike with a
  // new round, no backup is written.
  EXPECT_EQ(Group()->doneBout, 0);
  EXPECT_FALSE(BakExists());
  // Round 3, old algorithm: the old pairer.
  view.reset();
  Make(8, 3, 7);
  // These pairers take the place of the ones installed above, so the earlier reference s is not
  // used from here on.
  ScriptedPairers& s3 = Script();
  View();
  OnDialog("CSeleArrangDlg", [](QDialog* d) {
    d->findChild<QRadioButton*>("1091")->setChecked(true);
    d->findChild<QTimeEdit*>("1481")->setTime(QTime(9, 0));
    d->findChild<QTimeEdit*>("1482")->setTime(QTime(10, 0));
    Click(d, "1");
  });
  Button("1069")->click();
  Settle(20);
  EXPECT_EQ(s3.calls, std::vector<std::string>{"old"});
  EXPECT_EQ(Group()->doneBout, 2);
  EXPECT_FALSE(BakExists());
}

TEST_F(RoundsTest, DeleteLastRoundAndTabs) {
  Make(8, 1, 7);
  View();
  pf::test::Ui()->Clear();
  // Calls the command itself, because its button is disabled while there is one round. The command
  // has to refuse without even asking, or the group would be left with no round.
  View().OnDeleteLastRound();
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_EQ(View().Tabs()->count(), 1);
  EXPECT_EQ(View().Tabs()->tabText(0).toStdString(), "首轮");
  EXPECT_FALSE(Button("1071")->isEnabled());

  view.reset();
  Make(8, 4, 7);
  View();
  // An earlier tab stays selected when the last round goes.
  View().Tabs()->setCurrentIndex(1);
  // Tabs count from 0 and CurBout from 1, so tab 1 shows round 2. With an earlier round on show
  // the button for a new round is off.
  EXPECT_EQ(Dm()->CurBout, 2);
  EXPECT_FALSE(Button("1070")->isEnabled());
  pf::test::Ui()->SetNextAnswer(IDOK);
  View().OnDeleteLastRound();
  EXPECT_EQ(View().Tabs()->count(), 3);
  EXPECT_EQ(View().Tabs()->currentIndex(), 1);
  EXPECT_EQ(Dm()->CurBout, 2);
  EXPECT_EQ(Group()->doneBout, 2);
  EXPECT_TRUE(BakExists());
  // Refresh: 2 rebinds the board only, 0 rebuilds the tabs on the latest.
  View().OnRefreshView(1);
  View().OnRefreshView(2);
  EXPECT_EQ(View().Tabs()->currentIndex(), 1);
  View().OnRefreshView(0);
  // Deleting round 4 left three, so a full rebuild moves from the tab that was kept to index 2,
  // which is round 3.
  EXPECT_EQ(View().Tabs()->currentIndex(), 2);
  EXPECT_EQ(Dm()->CurBout, 3);
  // The panel's band by width.
  for (auto [w, band] : {std::pair{467, 87}, std::pair{468, 67}, std::pair{900, 67}}) {
    // The band grows from 67 to 87 when the view is narrower than 468, and the values 467 and 468
    // pin both sides of that limit. It always ends at the bottom edge: at width 467 it starts at
    // 500 - 87 = 413.
    View().resize(w, 500);
    Settle(5);
    EXPECT_EQ(View().Pager()->height(), band) << w;
    EXPECT_EQ(View().Pager()->y(), 500 - band);
  }
}

TEST_F(RoundsTest, EndResumeAndPanelCommands) {
  Make(8, 3, 7);
  View();
  // Ending with rounds left lowers the planned rounds; resuming keeps them.
  pf::test::Ui()->SetNextAnswer(IDOK);
  Button("1088")->click();
  // Three of seven planned rounds were made, so ending sets the plan to 3. BoutExit -1 marks the
  // group as ended and 0 as running. Resuming clears that mark but does not bring back the 7.
  EXPECT_EQ(Group()->Bout, 3);
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {Group()->id}), 3);
  EXPECT_EQ(Scalar("SELECT BoutExit FROM [Group] WHERE id=?", {Group()->id}), -1);
  EXPECT_EQ(Button("1088")->text().toStdString(), "继续比赛");
  EXPECT_FALSE(Button("1070")->isEnabled());
  Button("1088")->click();
  EXPECT_EQ(Scalar("SELECT BoutExit FROM [Group] WHERE id=?", {Group()->id}), 0);
  EXPECT_EQ(Group()->Bout, 3);
  EXPECT_TRUE(Button("1070")->isEnabled());
  // A file that refuses the group's update leaves memory as it was.
  Group()->Bout = 7;
  // The trigger makes SQLite reject any update of the table, which stands for a file that cannot
  // be written. Memory may change only after the file has, or the two would disagree until the
  // next opening.
  Dm()->pDateBise->ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON [Group] BEGIN SELECT RAISE(ABORT,'no'); END");
  pf::test::Ui()->SetNextAnswer(IDOK);
  Button("1088")->click();
  EXPECT_EQ(Group()->Bout, 7);
  EXPECT_EQ(Group()->BoutExit, 0);
  Group()->Bout = 3;
  // A second try with the plan equal to the rounds made, where ending has no planned rounds to
  // lower. The end mark alone must also stay unset when the update fails.
  Button("1088")->click();
  EXPECT_EQ(Group()->BoutExit, 0);
  Dm()->pDateBise->ExecuteSql("DROP TRIGGER refuse");

  // A competition on the platform takes no late entrants.
  Dm()->pSysParameter->platform_id = 5;
  pf::test::Ui()->Clear();
  Button("1076")->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "这是网赛，不能中途加人");
  Dm()->pSysParameter->platform_id = 0;

  // Quick scoring and manual pairing save the rounds (mode 2).
  auto& hooks = View().Panel()->Hooks();
  // Succeeds only for round 3 with a referee list, so a wrong round or a missing list from the
  // panel makes the command look cancelled.
  hooks.quickScoring = [](CMainDataSever*, fGroup*, int round, CListEx<RefereeArrange*>* r, QWidget*) {
    return round == 3 && r != nullptr;
  };
  hooks.manualPairing = [](fGroup*, player*) { return 1; };
  int listed = 0;
  // One list serves two buttons, told apart by the mode: 1150 passes 1 and 1072 passes 2.
  // Returning 0 reports that nothing was changed.
  hooks.revocationList = [&](player*, short, unsigned char mode) {
    listed = mode;
    return 0;
  };
  saves.clear();
  Button("1106")->click();
  Button("1277")->click();
  // Quick scoring stores its results with the standings they move, in one
  // go of their own; so does a pairing made by hand, which replaces the
  // round's results: neither saves the whole group.
  EXPECT_EQ(saves, (std::vector<int>{}));
  Button("1150")->click();
  EXPECT_EQ(listed, 1);
  Button("1072")->click();
  EXPECT_EQ(listed, 2);

  // The double-click choice of a multi-game group.
  Group()->Match.Multibureau = 1;
  // The group was changed in memory behind the panel's back, so the round is set again to make the
  // panel choose its controls anew.
  View().Panel()->SetRound(3);
  auto* clicks = View().Panel()->findChild<QComboBox*>("1028");
  ASSERT_EQ(clicks->count(), 2);
  EXPECT_EQ(clicks->itemText(0).toStdString(), "录入成绩");
  EXPECT_EQ(clicks->itemText(1).toStdString(), "编辑顺序");
  EXPECT_TRUE(Button("1277")->isHidden());
  // The stored value is not the index of the choice: entry 1 is kept as 3 and entry 0 as 2.
  View().Panel()->OnDoubleClickChanged(1);
  EXPECT_EQ(Dm()->MoustTwo, 3);
  View().Panel()->OnDoubleClickChanged(0);
  EXPECT_EQ(Dm()->MoustTwo, 2);
}

TEST_F(RoundsTest, LateEntrantsAndReadmissionAreSeated) {
  Make(8, 2, 7);
  ScriptedPairers& s = Script();
  View();
  // An earlier round shown: creating a round does nothing at all.
  View().Tabs()->setCurrentIndex(0);
  pf::test::Ui()->Clear();
  saves.clear();
  // Called directly, since the button is disabled while an earlier round is shown. The command
  // must hold back by itself, without a message, a save or a pairing.
  View().Panel()->OnNewRound();
  Settle(10);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_TRUE(saves.empty());
  EXPECT_TRUE(s.calls.empty());
  View().Tabs()->setCurrentIndex(1);

  // A late entrant: cancelled he is not stored; confirmed he gets a table.
  const int id = Group()->id;
  int edits = 0;
  // Takes the place of the entrant editor. It fills in the name both times but returns 0,
  // cancelled, on the first call and 1 on the second, so a row stored by mistake after the cancel
  // would be found by that name.
  View().SetPlayEdit([&](player* p) {
    p->name = "新来者";
    return ++edits == 1 ? 0 : 1;
  });
  Button("1076")->click();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE [Group]=? AND name='新来者'", {id}), 0);
  const int entrants = Dm()->PlayerSum;
  Button("1076")->click();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE [Group]=? AND name='新来者'", {id}), 1);
  EXPECT_EQ(Dm()->PlayerSum, entrants + 1);
  EXPECT_EQ(Dm()->PlayerTail->name, "新来者");
  // He has to be seated in round 2, the current one, and in the file as well as in memory. A seat
  // above 0 is a real table.
  EXPECT_GT(Scalar("SELECT r.Seat FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.name='新来者' AND "
                   "r.Bout=2"),
            0);

  // Readmission: the entrants the list gave back to play are seated again.
  player* back = Nth(Dm()->PlayerHead, 8);
  // Puts entrant 8 out of play by hand: no seat, result out, and the bCompos mark set. The refresh
  // below comes before PlayerInSum is read, so that the count already leaves him out and can be
  // seen to rise by one.
  back->CurRival->Seat = 0;
  back->CurRival->result = RESULT_OUT;
  back->bCompos = 1;
  View().OnRefreshView(2);
  const int in = Dm()->PlayerInSum;
  // Answers mode 2 only. It clears the out result, as the list would when an entrant is given
  // back, and returns 1 so that the panel goes on to seat him and clear his mark.
  View().Panel()->Hooks().revocationList = [&](player*, short, unsigned char mode) {
    if (mode != 2) return 0;
    back->CurRival->result = RESULT_NONE;
    return 1;
  };
  Button("1072")->click();
  EXPECT_GT(back->CurRival->Seat, 0);
  EXPECT_EQ(back->bCompos, 0);
  EXPECT_EQ(Dm()->PlayerInSum, in + 1);
}

TEST_F(RoundsTest, TeamRefereeListReadsEverySubBoard) {
  Make(8, 1, 7, [](me::fixture::GroupSpec& g) { g.ToopType = 1; });
  fGroup* g = Group();
  g->iThs = 4;
  // The records are filed under this number and not under the group's own id, so the Group field
  // of each record below carries 77.
  g->Match.event_group_id = 77;
  // Stored records on match 1 sub-boards 1 and 5, and on sub-board 6 (none).
  for (int sub : {1, 5, 6}) {
    auto* r = new RefereeArrange;
    r->Group = 77;
    r->Bout = 1;
    r->Seat = 1;
    r->Seat1 = sub;
    ASSERT_TRUE(Dm()->updatArrange(r));
    // The record's data is in the file by now and the test still owns the object, so it is freed
    // here.
    delete r;
  }
  View();
  // The count of teams is set after the view has loaded its list once, so the list must be read
  // again to take it into account.
  Dm()->TroopInSum = 4;
  View().ReloadRefereeList();
  std::vector<int> subs;
  for (RefereeArrange* r : View().RefereeList()) subs.push_back(r->Seat1);
  // With iThs at 4 the list reaches sub-board 5, one beyond that number, and stops short of 6.
  EXPECT_EQ(subs, (std::vector<int>{1, 5}));
}

// A group on the platform: after a new round the panel offers to publish the
// pairings of that group alone; ending the match tells the platform and offers
// the results, without the schedule; No publishes nothing.
TEST_F(RoundsTest, APlatformGroupIsOfferedPublishingAfterARoundAndAtTheEnd) {
  // One round made and three planned: the two rounds added below reach the plan without passing
  // it, so the question about planned rounds does not mix with the publishing ones.
  Make(8, 1, 3);
  Script();
  wptest::FakePlatform fake;
  fake.Answer({R"({"result":0})"});
  const std::string programDir = pf::test::MakeTempDir("prog");
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  // Copied into a string because the pointer from getenv need not stay valid once the environment
  // is changed.
  const std::string old = was ? was : "";
  wptest::UseFakePlatform(fake, programDir);
  Dm()->pSysParameter->platform_id = 3;
  Dm()->pSysParameter->webLoginName = "alice";
  Dm()->WebPasswd = "d";
  Group()->Match.event_group_id = 41;
  const std::string qorl = pf::JoinPath(GetDocumentsDir(), "qorl.ini");
  // Both options are on in the profile. The offer after a round passes them on as they are, while
  // the one at the end of the match must switch the schedule off in spite of the 1 stored here.
  WritePrivateProfileString("Web", "bRanking", "1", qorl);
  WritePrivateProfileString("Web", "bSchedule", "1", qorl);
  std::vector<PlatformPublish> runs;
  // Keeps a copy of each request instead of publishing. It refers to a local list, so it has to be
  // taken out again before the test ends.
  SetPlatformPublisher([&](PlatformPublish& p) { runs.push_back(p); });
  // Counts messages with exactly this text, since other messages may be shown by the same command.
  auto asked = [](const std::string& text) {
    int n = 0;
    for (const auto& m : pf::test::Ui()->Messages()) n += m.text == text;
    return n;
  };
  View();

  SetResults();
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  NewRound(true);
  ASSERT_EQ(Group()->doneBout, 1);
  EXPECT_EQ(asked(pf::LoadStr(352)), 1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].groups, std::list<fGroup*>{Group()});
  EXPECT_EQ(runs[0].bRanking, 1);
  EXPECT_EQ(runs[0].bSchedule, 1);

  SetResults();
  pf::test::Ui()->SetNextAnswer(IDNO);
  NewRound(true);
  ASSERT_EQ(Group()->doneBout, 2);
  // After No the list of runs still holds just the one from the first round.
  EXPECT_EQ(runs.size(), 1u);

  SetResults();
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  Button("1088")->click();
  Settle(10);
  // Put back ahead of the checks that follow, because a failing ASSERT would leave the test and
  // pass the changed directory on to later ones. A variable that was not set before is removed,
  // not left empty.
  if (was) setenv("TAVRIX_PROGRAM_DIR", old.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
  SetPlatformPublisher(nullptr);
  EXPECT_EQ(Scalar("SELECT BoutExit FROM [Group] WHERE id=?", {Group()->id}), -1);
  int finishes = 0;
  for (const wptest::FakeRequest& r : fake.Requests())
    if (r.body.find("jiayimatchfinish") != std::string::npos) ++finishes;
  // Counts the requests that reached the fake platform: the end of the match must be reported
  // once, whatever else was sent.
  EXPECT_EQ(finishes, 1);
  const std::string endQuestion = "是否现在将成绩公布到Vantora网上?";
  ASSERT_EQ(asked(endQuestion), 1);
  for (const auto& m : pf::test::Ui()->Messages())
    if (m.text == endQuestion) {
      EXPECT_EQ(m.caption, "云端发布");
    }
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].groups, std::list<fGroup*>{Group()});
  EXPECT_EQ(runs[1].bRanking, 1);
  EXPECT_EQ(runs[1].bSchedule, 0);
}

// ---- end to end through the frame ----

TEST_F(RoundsTest, SixRoundsThroughThePanel) {
  Make(64, 1, 7);
  // The view comes from the program's frame here, not from View(), and this test installs no
  // scripted pairers.
  Frame().OnSwitchPane(0, 100);
  Settle(50);
  auto* v = qobject_cast<CBoutSeleView*>(Frame().RightPane());
  ASSERT_TRUE(v);
  for (int round = 2; round <= 7; ++round) {
    // Sets the results in place, because SetResults would build and refresh the fixture's own view
    // and not the one in the frame.
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->CurRival && p->CurRival->Seat > 0 && p->CurRival->result == RESULT_NONE)
        p->CurRival->result = p->CurRival->rival ? RESULT_WIN : (p->CurRival->order == 0 ? RESULT_WIN : RESULT_DRAW);
    v->OnRefreshView(2);
    OnDialog("CSeleArrangDlg", [round](QDialog* d) {
      d->findChild<QDateEdit*>("1480")->setDate(QDate(2026, 7, round));
      d->findChild<QTimeEdit*>("1481")->setTime(QTime(9, 0));
      d->findChild<QTimeEdit*>("1482")->setTime(QTime(11, 0));
      Click(d, "1");
    });
    v->Panel()->findChild<QPushButton*>("1070")->click();
    Settle(30);
    // Stops at the first round that fails, since each later round builds on it. In the pass for
    // round 2, doneBout must be 1 and there must be two tabs.
    ASSERT_EQ(Group()->doneBout, round - 1) << "round " << round;
    EXPECT_EQ(v->Tabs()->count(), round);
  }
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 6);
  for (int r = 1; r <= 7; ++r) {
    EXPECT_EQ(RivalRows(r), 64) << r;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BoutParameter WHERE [Group]=? AND Bout=?", {id, r}), 1) << r;
  }
  // The number of entrants is even, so in the last round nobody may be left without a table.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=7 AND Seat>0"), 64);
  EXPECT_TRUE(BakExists());
  // Opened again, the view shows seven rounds.
  CDateBise again;
  ASSERT_TRUE(again.OpenMDB(path));
  // A second data manager with its own connection reads the file from scratch, so what it shows
  // comes from disk and not from the memory of the first.
  CMainDataSever dm2;
  dm2.SetDateBise(&again);
  {
    // The inner block ends the view's life before Deldata is called on the data manager that it
    // shows.
    CBoutSeleView v2;
    v2.SetDataManager(&dm2);
    v2.OnInitialUpdate();
    EXPECT_EQ(v2.Tabs()->count(), 7);
    EXPECT_EQ(v2.Tabs()->tabText(6).toStdString(), "第7轮");
  }
  dm2.Deldata();
}

}  // namespace
