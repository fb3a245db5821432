// The traps on the organiser's road through the window, each from a
// competition the program's own wizard made.
#include "match_day.h"

#include <QCheckBox>
#include <fstream>

#include "commands.h"
#include "edit_actions.h"
#include "engine/ArrangedDig.h"
#include "outbar_view.h"
#include "platform/format.h"
#include "platform/slow_job.h"
#include "sele_arrang_dlg.h"

namespace {

using namespace md;

class WizardRoadTest : public MatchDayTest {
 protected:
  bool On(const char* name) { return Ctl<QPushButton>(Roster(), name)->isEnabled(); }
  void Reopen() {
    frame.reset();
    Settle(20);
    ASSERT_TRUE(Open(path));
    Frame();
    Settle(50);
  }
  void SqlOnFile(const std::string& sql) {
    frame.reset();
    Settle(20);
    CDateBise db;
    ASSERT_EQ(db.OpenMDB(path), 1);
    ASSERT_TRUE(db.ExecuteSql(sql)) << sql;
    db.CloseMDB(true);
  }
};

// A new competition is not started: the roster offers every entry command
// and "创建比赛", and the file says no round yet.
TEST_F(WizardRoadTest, ANewCompetitionIsNotStarted) {
  NewCompetition("新赛事");
  ASSERT_NE(Roster(), nullptr);
  EXPECT_EQ(Group()->doneBout, -1);
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {Group()->id}), -1);
  AddByHand(Players(4, 2));
  for (const char* b : {"addButton", "importButton", "deleteButton", "computerDrawButton", "manualDrawButton",
                        "downloadButton", "createMatchButton"})
    EXPECT_TRUE(On(b)) << b;
  EXPECT_EQ(Ctl<QPushButton>(Roster(), "createMatchButton")->text().toStdString(), "创建比赛");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival"), 0);

  // A file an older wizard made (round 0 done, not one pairing, no group
  // named in the competition record) opens as not started and stays as it
  // was.
  SqlOnFile("UPDATE [Group] SET doneBout=0");
  SqlOnFile("UPDATE SysParameter SET [Group]=0");
  Reopen();
  ASSERT_NE(Roster(), nullptr);
  EXPECT_EQ(Group()->doneBout, -1);
  EXPECT_TRUE(On("computerDrawButton"));
  EXPECT_EQ(Ctl<QPushButton>(Roster(), "createMatchButton")->text().toStdString(), "创建比赛");
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group]"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival"), 0);
}

// The competition opens on the wizard's group by its own id, so that a
// re-pairing (and a withdrawal, which re-pairs) keeps the entrants, and the
// round options chosen at the creation are those of the next round.
TEST_F(WizardRoadTest, TheCurrentGroupIsFoundByItsOwnId) {
  NewCompetition("编组");
  EXPECT_EQ(Scalar("SELECT [Group] FROM SysParameter"), Group()->id);
  AddByHand(Players(8, 4));
  CreateMatch(0, [](QWizard* w) { Ctl<QComboBox>(w, "evite")->setCurrentIndex(2); });
  ASSERT_NE(Rounds(), nullptr);
  ASSERT_EQ(Group()->doneBout, 0);

  // 重新编排 of round 1.
  dialogs->On("CSeleArrangDlg", [](QDialog* d) { Press(d, "1"); });
  Panel("1069")->click();
  Settle(30);
  int seated = 0;
  for (player* p = Dm()->PlayerHead; p; p = p->next) seated += p->CurRival && p->CurRival->Seat > 0;
  EXPECT_EQ(seated, 8);
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), "参赛人数: 8");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=1 AND Seat>0"), 8);

  // Round 2's scheme dialog offers what the creation chose.
  QuickResults();
  int evite = -1;
  NewRound([&](QDialog* d) { evite = Ctl<QComboBox>(d, "1120")->currentIndex(); });
  EXPECT_EQ(evite, 2);
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=2 AND Seat>0"), 8);

  // A file that names no group (as older wizards left it) follows the group
  // it opens on.
  SqlOnFile("UPDATE SysParameter SET [Group]=0");
  Reopen();
  ASSERT_NE(Group(), nullptr);
  EXPECT_EQ(Dm()->pSysParameter->Group, Group()->id);
}

// The standings follow the last result of a round at once: the grid's
// confirmation of the round's last table recomputes them, as a fresh
// recomputation from the file has them.
TEST_F(WizardRoadTest, TheStandingsFollowTheLastResultOfARound) {
  NewCompetition("名次");
  AddByHand(Players(8, 4));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  const auto before = Standings(Dm()->PlayerHead);
  QuickResults({Qt::Key_F3, Qt::Key_F4});
  const auto shown = Standings(Dm()->PlayerHead);
  EXPECT_NE(shown, before);
  EXPECT_EQ(shown, FreshStandings());
  int places = 0;
  for (const auto& [number, s] : shown) places += s.second > 0;
  EXPECT_EQ(places, 8);
}

// Enter never gives a result in the grid, and its window's close button
// asks before results entered are dropped.
TEST_F(WizardRoadTest, TheResultsGridTakesResultsByItsKeysAndKeepsThemOnClose) {
  NewCompetition("登分");
  AddByHand(Players(4, 2));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  bool stayed = false, closed = false;
  size_t asked = 0;
  EXPECT_TRUE(InGrid([this] { Panel("1106")->click(); }, [&](CResultsInput* d, QTableView*) {
    QTest::keyClick(d->windowHandle(), Qt::Key_Return);
    QTest::keyClick(d->windowHandle(), Qt::Key_F3);
    QTest::keyClick(d->windowHandle(), Qt::Key_Return);
    QTest::keyClick(d->windowHandle(), Qt::Key_Enter);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDCANCEL);  // back to the grid
    d->close();
    stayed = d->isVisible();
    pf::test::Ui()->SetNextAnswer(IDYES);  // keep them
    d->close();
    closed = !d->isVisible();
    asked = pf::test::Ui()->Count();
  }));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked, 2u);
  // One table has its result, the other none.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=1 AND result IN (1,2)"), 2);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=1 AND result=0"), 2);
}

// The scheme dialog's times pass its own checks as they are offered: a new
// round starts when the previous one ends, as long as it.
TEST_F(WizardRoadTest, TheOfferedRoundTimesAreTakenAsTheyStand) {
  NewCompetition("时间");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  for (int round = 2; round <= 3; ++round) {
    QuickResults();
    pf::test::Ui()->Clear();
    NewRound();
    EXPECT_EQ(Group()->doneBout, round - 1);
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  }
  std::vector<RoundTimes> times;
  for (BoutMess* m : Group()->MessList) {
    RoundTimes t;
    if (m && RoundTimes::Parse(m->Mess, Group()->StartTime, t)) times.push_back(t);
  }
  // Rounds 2 and 3 (round 1 was made without the dialog).
  ASSERT_EQ(times.size(), 2u);
  // Round 3 starts when round 2 ends, or the next morning when it would
  // pass midnight (the test may run late in the evening).
  const QDateTime end2(times[0].date, times[0].end);
  const qint64 length = QDateTime(times[0].date, times[0].start).secsTo(end2);
  const QDateTime start3 =
      end2.addSecs(length).date() == end2.date() ? end2 : QDateTime(end2.date().addDays(1), QTime(9, 0));
  EXPECT_EQ(QDateTime(times[1].date, times[1].start), start3);
  EXPECT_LT(times[1].start, times[1].end);
}

TEST(RoundTimesDefaults, StartAtTheLaterOfNowAndThePreviousEnd) {
  const QDate day(2026, 6, 1);
  struct Case {
    QTime now;
    bool previous;
    QTime prevStart, prevEnd;
    QDate date;
    QTime start, end;
  } cases[] = {
      {QTime(9, 30, 41), false, {}, {}, day, QTime(9, 30), QTime(10, 30)},
      {QTime(9, 30), true, QTime(9, 0), QTime(11, 30), day, QTime(11, 30), QTime(14, 0)},
      {QTime(15, 10), true, QTime(9, 0), QTime(11, 0), day, QTime(15, 10), QTime(17, 10)},
      {QTime(23, 40), false, {}, {}, day.addDays(1), QTime(9, 0), QTime(10, 0)},
  };
  for (const Case& c : cases) {
    RoundTimes prev{day, c.prevStart, c.prevEnd};
    const RoundTimes t = DefaultRoundTimes(QDateTime(day, c.now), c.previous ? &prev : nullptr);
    EXPECT_EQ(t.date, c.date) << c.now.toString().toStdString();
    EXPECT_EQ(t.start, c.start) << c.now.toString().toStdString();
    EXPECT_EQ(t.end, c.end) << c.now.toString().toStdString();
  }
}

// The first tie-break method chosen turns the methods on; listed methods
// with the box unticked are said to be inactive.
TEST_F(WizardRoadTest, TieBreakMethodsChosenInTheWizardAreUsed) {
  bool checked = false, noteWhenOn = true, noteWhenOff = false;
  NewCompetition("破同分", [&](QWizard* w, int id) {
    QWidget* page = w->currentPage();
    auto* use = page->findChild<QCheckBox*>("ctl1026");
    if (!use) return;
    EXPECT_FALSE(use->isChecked());
    auto* offered = Ctl<QListWidget>(page, "ctl1027");
    ASSERT_GT(offered->count(), 0);
    offered->setCurrentRow(0);
    Press(page, "ctl1164");
    checked = use->isChecked();
    QWidget* note = Ctl<QWidget>(page, "ctl1180");
    noteWhenOn = !note->isHidden();
    use->click();  // the organiser unticks it
    noteWhenOff = !note->isHidden();
    use->click();
    (void)id;
  });
  EXPECT_TRUE(checked);
  EXPECT_FALSE(noteWhenOn);
  EXPECT_TRUE(noteWhenOff);
  EXPECT_NE(Scalar("SELECT bPtf FROM [Group]"), 0);
  EXPECT_NE(Group()->sPtfFormat, "");
}

// Right after a file opens the status bar shows the open group's counters,
// and the roster and the round view show the same.
TEST_F(WizardRoadTest, TheCountersAreRightAtOnceAfterAnOpen) {
  NewCompetition("计数");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  frame.reset();
  Settle(20);
  ASSERT_TRUE(Open(path));
  Frame();
  Settle(50);
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) shown.push_back(Frame().StatusCounter(i).toStdString());
  EXPECT_EQ(shown, (std::vector<std::string>{"参赛人数: 6", "退赛人数: 0", "在赛人数: 6"}));
  Frame().OnSwitchPane(0, 10);
  Settle(30);
  ASSERT_NE(Roster(), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Frame().StatusCounter(i).toStdString(), shown[size_t(i)]);
}

// A file the open cannot trust keeps the competition the organiser played:
// a format mark beyond a byte (read as the first format, it had every result
// rewritten as a round sat out) is refused naming the file and the reason; a
// lock another program holds is named as in use, not as damage; the results
// stay as the frame stored them, and the file opens again once it is sound.
TEST_F(WizardRoadTest, AFileTheOpenCannotTrustIsRefusedAndKeepsItsResults) {
  NewCompetition("成绩不变");
  AddByHand(Players(6, 3));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  QuickResults({Qt::Key_F3, Qt::Key_F4, Qt::Key_F5});
  auto stored = [this] {
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbValue v;
    db.QueryValue("SELECT group_concat(playid || '/' || Bout || '/' || result, ',') FROM "
                  "(SELECT playid, Bout, result FROM Rival ORDER BY id)",
                  {}, v);
    return v.AsString();
  };
  frame.reset();
  Settle(20);
  const std::string results = stored();
  ASSERT_NE(results, "");
  const int groupId = Group()->id;

  SqlOnFile("UPDATE [Group] SET datFormat=256");
  pf::test::Ui()->Clear();
  EXPECT_FALSE(Open(path));
  const std::string why = pf::test::Ui()->LastText();
  EXPECT_NE(why.find(path), std::string::npos) << why;
  EXPECT_NE(why.find(pf::Format(pf::LoadStr(70400).c_str(), groupId, "256")), std::string::npos) << why;
  EXPECT_EQ(stored(), results);

  SqlOnFile("UPDATE [Group] SET datFormat=1");
  {
    CDateBise other;
    ASSERT_EQ(other.OpenMDB(path), 1);
    ASSERT_EQ(other.ExecuteSql("BEGIN EXCLUSIVE"), 1);
    pf::test::Ui()->Clear();
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(70402).c_str(), path.c_str()));
    other.ExecuteSql("ROLLBACK");
  }
  pf::test::Ui()->Clear();
  Reopen();
  ASSERT_NE(Rounds(), nullptr);
  EXPECT_EQ(pf::test::Ui()->Count(), 0) << pf::test::Ui()->LastText();
  frame.reset();
  Settle(20);
  EXPECT_EQ(stored(), results);
}

// A double knockout of twelve the wizard made, two rounds entered in the
// grid: the round records of one table of its third round lost while the
// file was closed. Opened while a sound copy of it is open, the open names
// the two entrants once; No leaves the file as it was and the copy open,
// yes gives them the round sat out and shows the bracket.
TEST_F(WizardRoadTest, ADoubleKnockoutThatLostATableOfItsRoundIsAskedAboutAtTheOpen) {
  NewCompetition("双败丢轮");
  AddByHand(Players(12, 12));
  CreateMatch(4);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
  for (int r = 0; r < 2; ++r) QuickResults({Qt::Key_F3, Qt::Key_F4}, "1106");
  const int round = Group()->doneBout + 1;
  ASSERT_EQ(Doc()->AutoInpuBout(false), round);
  std::vector<int> table;
  for (const RoundsDat& r : Doc()->m_RoundsList)
    if (r.round == round - 1)
      for (const CDiskBox* x : Doc()->RoundMatches(r))
        if (table.empty() && !x->bHidden && x->players[0] && x->players[1])
          table = {x->players[0]->id, x->players[1]->id};
  ASSERT_EQ(table.size(), 2u);
  const std::string name = Group()->name;
  frame.reset();
  Settle(20);
  const std::string sound = path + ".sound.kvex";
  {
    std::ofstream(sound, std::ios::binary) << FileBytes(path);
  }
  ASSERT_TRUE(Open(sound));
  const std::string lost = pf::Format("Bout=%d AND playid IN (%d,%d)", round, table[0], table[1]);
  SqlOnFile("DELETE FROM Rival WHERE " + lost);
  const std::string damaged = FileBytes(path);
  const std::string question = pf::Format(pf::LoadStr(70465).c_str(), name.c_str(), round, 2);

  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  Open(path);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
  EXPECT_EQ(pf::test::Ui()->LastText(), question);
  EXPECT_TRUE(FileBytes(path) == damaged) << "the file changed";
  EXPECT_EQ(svc.FilePath(), sound);

  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  Reopen();
  ASSERT_EQ(pf::test::Ui()->Count(), 1u) << pf::test::Ui()->LastText();
  EXPECT_EQ(pf::test::Ui()->LastText(), question);
  EXPECT_EQ(svc.FilePath(), path);
  EXPECT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
  EXPECT_EQ(Scalar("SELECT count(*) FROM Rival WHERE Seat=0 AND result=5 AND " + lost), 2);
}
// 创建新一轮, 重新编排 and 重新计算成绩 of 200 entrants run their jobs
// without a flash of the wait animation or the pairing window: those show
// only for a job still running after the delay, which the quick jobs here
// are given no machine outlasts. The scheme and recalculation dialogs the
// organiser answers still show.
TEST_F(WizardRoadTest, QuickRoundJobsMapNoWaitWindow) {
  NewCompetition("二百人");
  Import(Players(200, 20));
  CreateMatch(0);
  ASSERT_NE(Rounds(), nullptr);
  QuickResults();
  struct Mapped : QObject {
    std::vector<std::string> windows;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      if (e->type() == QEvent::Show && w && w->isWindow())
        windows.push_back(dynamic_cast<CArrangedDig*>(w)
                              ? std::string("CArrangedDig")
                              : std::string(w->metaObject()->className()) + " " + w->objectName().toStdString());
      return false;
    }
  } mapped;
  const int delay = ui::SlowJobDelayMs().exchange(60'000);
  qApp->installEventFilter(&mapped);
  NewRound();
  EXPECT_EQ(Group()->doneBout, 1);
  dialogs->On("CSeleArrangDlg", [](QDialog* d) { Press(d, "1"); });
  Panel("1069")->click();
  dialogs->Off("CSeleArrangDlg");
  Settle(30);
  dialogs->On("CSetResults", [](QDialog* d) {
    if (auto* all = d->findChild<QCheckBox*>("ctl1172")) all->setChecked(true);
    if (auto* ok = d->findChild<QPushButton*>("ctl1")) ok->click();
    else if (auto* one = d->findChild<QPushButton*>("1")) one->click();
  });
  RegisterDataEditingActions();  // the program's commands, as at its start
  pf::test::Ui()->Clear();
  Nav()->OnCommand(ID_RECALC);
  dialogs->Off("CSetResults");
  Settle(30);
  qApp->removeEventFilter(&mapped);
  ui::SlowJobDelayMs() = delay;
  EXPECT_EQ(pf::test::Ui()->LastText(), "计算完成");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival WHERE Bout=2 AND Seat>0"), 200);
  int asked = 0;
  for (const std::string& w : mapped.windows) {
    EXPECT_EQ(w.find("CWairStaticDlog"), std::string::npos) << w;
    EXPECT_EQ(w.find("CArrangedDig"), std::string::npos) << w;
    asked += w.find("CSeleArrangDlg") != std::string::npos || w.find("CSetResults") != std::string::npos;
  }
  EXPECT_GE(asked, 3) << mapped.windows.size();
  EXPECT_FALSE(ui::InputHold::Active());
}

}  // namespace
