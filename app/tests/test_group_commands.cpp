// "编辑组别信息" and "重新计算成绩" from the navigation bar on a competition
// file, through the settings facade and the real group dialogs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWizard>
#include <atomic>
#include <functional>

#include "bars_support.h"
#include "edit_actions.h"
#include "eventsetup/GoupDialog.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/NewGoupSheet.h"
#include "eventsetup/SelectionHooks.h"
#include "eventsetup/SetResults.h"
#include "eventsetup/SysSetDialog.h"
#include "matchedit/records.h"
#include "matchedit/webtb.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "publish_hooks.h"
#include "report/ReportMainDlg.h"
#include "report/TeamResults.h"

using namespace bars;

namespace {

// Finds a descendant by the name es::ControlName gives the id. The result is null when no
// descendant has both that name and the type W, and callers use it unchecked, so id and W have to
// match the dialog's own controls.
template <typename W = QWidget>
W* Ctl(QWidget* w, int id) {
  return w->findChild<W*>(QString::fromStdString(es::ControlName(id)));
}

// Runs `answer` on the next modal dialog once it is up.
void WhenModal(std::function<void(QWidget*)> answer) {
  // The zero timer fires only once an event loop runs, which is the loop of the dialog about to
  // open. So WhenModal has to be called before the command that opens the dialog; called after it,
  // nothing would answer and the command would wait.
  QTimer::singleShot(0, [answer] {
    QWidget* w = QApplication::activeModalWidget();
    // The assertion leaves only this lambda: the failure is recorded and answer is skipped, while
    // the test body carries on.
    ASSERT_NE(w, nullptr) << "no dialog opened";
    answer(w);
  });
}

// Remembers the argument each job starts with.
class RecordingJobs : public JCThreadManager {
 public:
  // Stays -1 while no worker has been created, so a test can tell "no job started" from a job
  // started with 0 or 1. Atomic because jobs involve more than one thread.
  std::atomic<intptr_t> param{-1};

 protected:
  // Reads the argument before handing over to the base class, so it is recorded before the job's
  // body can run. The job itself still runs as usual.
  bool CreateWorker(std::function<void()> body, std::thread& out) override {
    param = GetParamInt();
    return JCThreadManager::CreateWorker(std::move(body), out);
  }
};

// Gives each test a freshly made competition file, already open, with the data editing actions
// registered first. Tests then drive the navigation bar and compare the file, through Value, with
// the objects in memory.
class GroupCommandsTest : public BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    RegisterDataEditingActions();
    // A fatal failure here ends SetUp, and the test framework then skips the test body, so no test
    // runs without an open competition.
    ASSERT_TRUE(MakeCompetition(dat + "/g.kvex", "组别测试赛"));
    ASSERT_TRUE(Open(dat + "/g.kvex"));
  }
  void TearDown() override {
    // These hooks are set through free functions and not held by the fixture, so they would
    // outlive the test and reach the next one.
    es::SetGroupEditorHook(nullptr);
    es::SetRecalcDialogHook(nullptr);
    es::SetTeamRankingDialogHook(nullptr);
    es::SetNewGroupWizardHook(nullptr);
    BarsTest::TearDown();
  }
  // A failing query is reported with its SQL but does not stop the test; the caller then gets a
  // default DbValue, and its own comparison usually fails as well.
  DbValue Value(const std::string& sql) {
    DbValue v;
    EXPECT_TRUE(svc.Database()->QueryValue(sql, {}, v)) << sql;
    return v;
  }
};

}  // namespace

TEST_F(GroupCommandsTest, EditGroupSavesTheNameAndThePointsAndMarksTheGroup) {
  fGroup* g = Group();
  ASSERT_NE(g, nullptr);
  const std::string marker = pf::Format("upGroup_%d", g->id);
  // Starts the marker at 1, so the 0 expected after OK can only come from the edit.
  ASSERT_TRUE(me::SetWebTB(*svc.Database(), marker, 1));
  COutbarView* nav = Nav();
  ASSERT_TRUE(nav->Item(ID_EDIT_GROUP)->isEnabled());
  WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CGoupDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    Ctl<QComboBox>(dlg, CGoupDialog::kName)->setEditText("新名组");
    Ctl<QLineEdit>(dlg->PageWidget(CGoupDialog::kMatchPage), es::mm::kVictory)->setText("3");
    Ctl<QPushButton>(dlg, CGoupDialog::kOk)->click();
  });
  nav->OnCommand(ID_EDIT_GROUP);
  const std::string where = pf::Format(" FROM [Group] WHERE id=%d", g->id);
  EXPECT_EQ(Value("SELECT name" + where).AsString(), "新名组");
  EXPECT_DOUBLE_EQ(Value("SELECT victory" + where).AsDouble(), 3.0);
  EXPECT_EQ(Value("SELECT iValue FROM WebTb WHERE name='" + marker + "'").AsInt(-1), 0);
  // g was fetched before the dialog opened, so this also requires the edit to update the existing
  // group object in place.
  EXPECT_EQ(g->name, "新名组");
  EXPECT_FLOAT_EQ(g->victory, 3.0f);
}

// "名次转换等级位设置" is offered once the grade page is joined, opens it on
// the current group and, closed without a change, leaves the bands as they
// were.
TEST_F(GroupCommandsTest, GradeSettingsOpenTheGradePageOfTheCurrentGroup) {
  ASSERT_NE(Group(), nullptr);
  COutbarView* nav = Nav();
  ASSERT_TRUE(nav->Item(ID_GRADE)->isEnabled());
  // Only the head pointer is compared: a list rebuilt with equal bands would fail here too.
  stuctGrade* before = Dm()->GradeHead;
  QString title;
  WhenModal([&title](QWidget* w) {
    auto* dlg = qobject_cast<QDialog*>(w);
    ASSERT_NE(dlg, nullptr);
    title = dlg->windowTitle();
    dlg->reject();
  });
  nav->OnCommand(ID_GRADE);
  EXPECT_EQ(title.toStdString(), pf::LoadStr(67160));
  EXPECT_EQ(Dm()->GradeHead, before);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

TEST_F(GroupCommandsTest, RecalculationPostsTheRecomputeOfEveryRound) {
  // Declared before the frame that uses it, so it is destroyed after the frame.
  RecordingJobs jobs;
  CMainFrame f(svc, jobs);
  auto* nav = qobject_cast<COutbarView*>(f.NavigationBar());
  ASSERT_TRUE(nav->Item(ID_RECALC)->isEnabled());
  WhenModal([](QWidget* w) {
    auto* dlg = qobject_cast<CSetResults*>(w);
    ASSERT_NE(dlg, nullptr);
    Ctl<QCheckBox>(dlg, CSetResults::kAllRounds)->setChecked(true);
    Ctl<QPushButton>(dlg, CSetResults::kOk)->click();
  });
  nav->OnCommand(ID_RECALC);
  // With all rounds ticked the job starts with 1; -1 would mean that no job was started.
  EXPECT_EQ(jobs.param, 1);
  EXPECT_EQ(pf::test::Ui()->LastText(), "计算完成");
}

namespace {

// The title bar's group switch opens the group manager, as the program joins
// them; its add and import run the real wizard and import dialog.
class GroupManagerFromTitleBar : public GroupCommandsTest {
 protected:
  void SetUp() override {
    // Saved before RegisterPublishHooks can replace them, so TearDown puts back what was there
    // before this test. The three team handlers are cleared instead.
    standings_ = rp::GetStandingsHooks();
    GroupCommandsTest::SetUp();
    RegisterPublishHooks();
  }
  void TearDown() override {
    rp::SetStandingsHooks(standings_);
    rp::team::SetPublishHandler(nullptr);
    rp::team::SetResultsListHandler(nullptr);
    rp::team::SetCountingMethodHandler(nullptr);
    GroupCommandsTest::TearDown();
  }
  // Clicks 1102 and runs `manage` on the group manager; the manager is then
  // closed with Cancel, so the open group stays.
  void InManager(std::function<void(QDialog*)> manage) {
    QToolButton* sw = Title()->Button(ID_SWITCH_GROUP);
    ASSERT_TRUE(sw->isEnabled());
    bool shown = false;
    WhenShown("1008", [&](QDialog* d) {
      shown = true;
      manage(d);
      d->findChild<QPushButton*>("2")->click();
    });
    // The click returns only after the manager closes, so the lambda may refer to the locals shown
    // and manage. If no manager appears, shown stays false and the next check reports it.
    sw->click();
    EXPECT_TRUE(shown);
  }
  static std::string Total(QDialog* d) { return d->findChild<QLabel*>("1159")->text().toStdString(); }
  static int Rows(QDialog* d) { return d->findChild<QAbstractItemView*>("123")->model()->rowCount(); }

  rp::StandingsHooks standings_;
};

}  // namespace

TEST_F(GroupManagerFromTitleBar, AddingAGroupRunsTheWizardAndWritesItsRows) {
  fGroup* open = Group();
  ASSERT_NE(open, nullptr);
  const int templateBout = open->Bout;
  Frame();
  // Prepared before InManager, because the wizard opens from inside the manager while the add
  // button's click is still running.
  WhenShown("CNewGoupSheet", [](QDialog* d) {
    auto* sheet = qobject_cast<CNewGoupSheet*>(d);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle().toStdString(), "新建组别-基本信息");
    Ctl<QComboBox>(sheet->PageWidget(CNewGoupSheet::kTimePlace), 1048)->setEditText("新加组");
    // nextId is -1 on the last page. The limit of 8 steps ends the loop even if a page refuses to
    // advance.
    for (int guard = 0; guard < 8 && sheet->nextId() != -1; ++guard) sheet->next();
    sheet->button(QWizard::FinishButton)->click();
  });
  InManager([](QDialog* d) {
    auto* add = d->findChild<QPushButton*>("1003");
    ASSERT_TRUE(add->isEnabled());
    add->click();
    EXPECT_EQ(Rows(d), 2);
    EXPECT_EQ(Total(d), "共2组\n人数:0");
  });
  // Adding a group must not switch the open one; the new group is found at the tail of the list.
  EXPECT_EQ(Group(), open);
  ASSERT_EQ(Value("SELECT count(*) FROM [Group]").AsInt(), 2);
  const int id = Value("SELECT id FROM [Group] WHERE name='新加组'").AsInt(0);
  ASSERT_GT(id, 0);
  const std::string where = pf::Format(" WHERE id=%d", id);
  EXPECT_EQ(Value("SELECT Bout FROM [Group]" + where).AsInt(), templateBout);  // the template's rules
  EXPECT_EQ(Value("SELECT doneBout FROM [Group]" + where).AsInt(), -1);
  EXPECT_EQ(Value(pf::Format("SELECT count(*) FROM GroupParameter WHERE [Group]=%d", id)).AsInt(), 1);
  ASSERT_NE(Dm()->GroupTail, nullptr);
  EXPECT_EQ(Dm()->GroupTail->id, id);
  EXPECT_EQ(Dm()->GroupTail->name, "新加组");
}

TEST_F(GroupManagerFromTitleBar, ImportingOneGroupAppendsItWithItsEntrants) {
  me::fixture::GroupSpec other;
  other.name = "外组";
  me::fixture::EntrantsSpec entrants;
  entrants.players = 6;
  const std::string path = dat + "/other.kvex";
  ASSERT_TRUE(MakeGroupFile(path, other, entrants));
  // Stands in for the file dialog: returning true accepts the path put into chosen.
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest&, std::string& chosen) {
    chosen = path;
    return true;
  });
  Frame();
  WhenShown("1039", [](QDialog* d) {
    auto* list = d->findChild<QTreeWidget*>("1142");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setCheckState(0, Qt::Checked);
    d->findChild<QPushButton*>("1")->click();
  });
  InManager([](QDialog* d) {
    d->findChild<QPushButton*>("1139")->click();
    EXPECT_EQ(Rows(d), 2);
    // The open group has no entrants, so the total is 0 + 6.
    EXPECT_EQ(Total(d), "共2组\n人数:6");
  });
  ASSERT_NE(Dm()->GroupTail, nullptr);
  EXPECT_EQ(Dm()->GroupTail->name, "外组");
  EXPECT_EQ(Dm()->GroupTail->playNum, 6);
  const int id = Dm()->GroupTail->id;
  EXPECT_EQ(Value(pf::Format("SELECT count(*) FROM achievement WHERE [Group]=%d", id)).AsInt(), 6);
  EXPECT_EQ(Value(pf::Format("SELECT count(*) FROM GroupParameter WHERE [Group]=%d", id)).AsInt(), 1);
}

namespace {
// The competition dialogs name their controls by the bare id.
template <typename W>
W* ById(QWidget* w, int id) {
  // Unlike Ctl, reports a missing control with its id before the caller uses the pointer.
  W* c = w->findChild<W*>(QString::number(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}
}  // namespace

// "编辑赛事信息" from the navigation bar: a typed title and an added partner,
// then OK, are in the file and in memory.
TEST_F(GroupCommandsTest, EditCompetitionSavesTheTitleAndAPartner) {
  COutbarView* nav = Nav();
  ASSERT_TRUE(nav->Item(ID_EDIT_COMPETE)->isEnabled());
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<CSysSetDialog*>(w);
    ASSERT_NE(d, nullptr);
    ById<QLineEdit>(d->Basic(), 1011)->setText("新杯赛");
    ById<QLineEdit>(d->Basic(), 1017)->setText("联系人");
    ById<QLineEdit>(d->Basic(), 1238)->setText("123");
    // The partner dialog opens modal over the settings dialog.
    QTimer::singleShot(0, [] {
      QWidget* e = QApplication::activeModalWidget();
      ASSERT_NE(e, nullptr);
      ById<QComboBox>(e, 1188)->setCurrentText("主办单位");
      ById<QLineEdit>(e, 1011)->setText("主办甲");
      ById<QLineEdit>(e, 1190)->setText("site");
      ById<QPushButton>(e, 1)->click();
    });
    // This click blocks until the partner dialog closes, so its answer has to be queued
    // beforehand. OK on the settings dialog follows only once the partner is in.
    ById<QPushButton>(d->Partners(), 1164)->click();
    ById<QPushButton>(d, 1)->click();
  });
  nav->OnCommand(ID_EDIT_COMPETE);
  EXPECT_EQ(Value("SELECT title FROM SysParameter").AsString(), "新杯赛");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM Event_partner WHERE name='主办甲'").AsInt(0), 1);
  EXPECT_EQ(Dm()->pSysParameter->title, "新杯赛");
  ASSERT_NE(Dm()->pSysParameter->PartnerHead, nullptr);
  EXPECT_EQ(Dm()->pSysParameter->PartnerHead->name, "主办甲");
}
