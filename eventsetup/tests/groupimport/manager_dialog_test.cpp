// The group manager dialog driven offscreen by object name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "datastore/DateBise.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SeleGroup.h"
#include "eventsetup/SelectionHooks.h"
#include "eventsetup/SysSet.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "test_support.h"

namespace {

using es::CSeleGroup;

// Drives the group manager dialog offscreen through the object names of its buttons and labels,
// then checks the dialog's list, the loaded group list and the competition file. Each test starts
// from a new file with three groups, loaded through db into m. Message boxes are answered by the
// test Ui, so the answer has to be set before the click that raises the box. The wizard, the file
// chooser and the help opener are replaced by hooks that outlive a test and therefore have to be
// put back.
class ManagerDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}, {"丙组"}};
    // A zero-based index, so 乙组 is the open group and the dialog is expected to start on row 1.
    spec.currentGroup = 1;
    ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::test::MakeTempDir("dlg") + "/d.kvex", spec));
    m.initdat();
    m.SetDateBise(&db);
    // A fatal failure in SetUp skips the test body, so no test goes on with a competition that has
    // no open group.
    ASSERT_NE(m.pSysParameter->pCurGroup, nullptr);
  }
  // The first test expects button 1003 disabled, which holds only while no wizard hook is left
  // over from another test.
  void TearDown() override { es::SetNewGroupWizardHook({}); }
  static void Click(QWidget* w, const char* id) { w->findChild<QPushButton*>(id)->click(); }
  static int Row(CSeleGroup& d) { return d.List()->currentIndex().row(); }
  // Reads the order from the file, not from the list in memory. Groups with equal ordinals fall
  // back to their id, and the names come joined by commas, as in "甲组,乙组,丙组".
  std::string FileOrder() {
    DbValue v;
    db.QueryValue("SELECT group_concat(name) FROM (SELECT name FROM [Group] ORDER BY ordinal, id)", {}, v);
    return v.AsString();
  }
  CDateBise db;
  CMainDataSever m;
};

TEST_F(ManagerDialog, OpenGroupSelectedAndChoosingIt) {
  CSeleGroup d(&m);
  EXPECT_EQ(d.List()->model()->rowCount(), 3);
  EXPECT_EQ(Row(d), 1);
  EXPECT_FALSE(d.findChild<QPushButton*>("1003")->isEnabled());  // no wizard registered
  Click(&d, "1");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // Accepting the row that is already open gives no group, so a caller has to take Accepted with a
  // null result as "nothing to switch to".
  EXPECT_EQ(d.Result(), nullptr);

  CSeleGroup other(&m);
  other.List()->setCurrentIndex(other.List()->model()->index(2, 0));
  Click(&other, "1");
  ASSERT_NE(other.Result(), nullptr);
  EXPECT_EQ(other.Result()->name, "丙组");

  // With no open group there is no row to find, and the selection falls back to the first.
  m.pSysParameter->pCurGroup = nullptr;
  CSeleGroup none(&m);
  EXPECT_EQ(Row(none), 0);
}

TEST_F(ManagerDialog, DeletingAskingAndRefusing) {
  CSeleGroup d(&m);
  // No row is chosen first, because the dialog starts on the open group, the one it refuses to
  // delete.
  Click(&d, "1005");  // the open group
  EXPECT_EQ(pf::test::Ui()->LastText(), "你所选组已经打开不可删除!");
  // Any platform id will do here: a group that has one gets the question about being published,
  // which is answered with yes or no, where the plain question takes OK or cancel.
  m.GroupTail->Match.event_group_id = 5;
  d.List()->setCurrentIndex(d.List()->model()->index(2, 0));
  pf::test::Ui()->SetNextAnswer(IDNO);
  Click(&d, "1005");
  EXPECT_NE(pf::test::Ui()->LastText().find("' 丙组 '已经发布到"), std::string::npos);
  EXPECT_EQ(d.List()->model()->rowCount(), 3);
  pf::test::Ui()->SetNextAnswer(IDYES);
  Click(&d, "1005");
  EXPECT_EQ(d.List()->model()->rowCount(), 2);
  EXPECT_EQ(m.GroupTail->name, "乙组");
  EXPECT_EQ(d.findChild<QLabel*>("1159")->text().toStdString(), "共2组\n人数:0");
}

// The one question before a delete names what goes with the group and has
// the button that keeps it as its default.
TEST_F(ManagerDialog, TheDeleteQuestionNamesWhatGoesAndDefaultsToKeeping) {
  // doneBout counts from zero: 2 is announced as 3 rounds and 0 as 1 round, while -1 means no
  // round and drops that part of the sentence. With no entrants either, the whole warning goes and
  // the bare question is left. The published case compares only a part of the text, since its
  // message says more.
  struct Case {
    short doneBout;
    int playNum;
    int published;
    const char* names;
  } cases[] = {
      {2, 8, 0, "你确定是否要删除当前所选' 丙组 ' ?\n该组的8名选手、已编排的3轮及其全部成绩将随组别一并删除，删除后不能恢复。"},
      {0, 6, 0, "你确定是否要删除当前所选' 丙组 ' ?\n该组的6名选手、已编排的1轮及其全部成绩将随组别一并删除，删除后不能恢复。"},
      {-1, 5, 0, "你确定是否要删除当前所选' 丙组 ' ?\n该组的5名选手将随组别一并删除，删除后不能恢复。"},
      {-1, 0, 0, "你确定是否要删除当前所选' 丙组 ' ?"},
      {1, 4, 7, "该组的4名选手、已编排的2轮及其全部成绩将随组别一并删除"},
  };
  CSeleGroup d(&m);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    m.GroupTail->doneBout = c.doneBout;
    m.GroupTail->playNum = c.playNum;
    m.GroupTail->Match.event_group_id = c.published;
    // Chosen again for each case, because the open group on row 1 could not be deleted.
    d.List()->setCurrentIndex(d.List()->model()->index(2, 0));
    pf::test::Ui()->Clear();
    // Both answers keep the group, so 丙组 is still there for the next case.
    pf::test::Ui()->SetNextAnswer(c.published ? IDNO : IDCANCEL);
    Click(&d, "1005");
    const auto shown = pf::test::Ui()->Messages();
    // Exactly one box: the warning about a published group and the one about its contents must not
    // come as two questions.
    ASSERT_EQ(shown.size(), 1u);
    if (c.published)
      EXPECT_NE(shown[0].text.find(c.names), std::string::npos) << shown[0].text;
    else
      EXPECT_EQ(shown[0].text, c.names);
    EXPECT_EQ(shown[0].caption, "删除组别");
    // MB_DEFBUTTON2 is one bit among the box's flags, so it is masked out and not compared with
    // the whole type.
    EXPECT_TRUE(shown[0].type & MB_DEFBUTTON2);
    EXPECT_EQ(d.List()->model()->rowCount(), 3);  // kept
  }
  // OK deletes it.
  m.GroupTail->Match.event_group_id = 0;
  pf::test::Ui()->SetNextAnswer(IDOK);
  Click(&d, "1005");
  EXPECT_EQ(d.List()->model()->rowCount(), 2);
}

TEST_F(ManagerDialog, MovesWrittenOnCloseEvenAfterCancel) {
  {
    // The inner block destroys the dialog before the file is read, so the order is checked after
    // everything the dialog writes on its way out.
    CSeleGroup d(&m);
    Click(&d, "1289");  // row 1 up
    EXPECT_EQ(Row(d), 0);
    Click(&d, "1289");  // already first: nothing
    EXPECT_EQ(Row(d), 0);
    // Cancel does not take the move back: 乙组 stays first in the file and in the list.
    Click(&d, "2");
  }
  EXPECT_EQ(FileOrder(), "乙组,甲组,丙组");
  EXPECT_EQ(m.GroupHead->name, "乙组");
}

TEST_F(ManagerDialog, HelpOpensTheGroupManagersTopic) {
  std::vector<std::pair<std::string, unsigned long>> opened;
  // A copy of all the hooks, put back below because the replacement refers to the local vector and
  // must not be called once the test has returned.
  const DataEditHooks before = EditHooks();
  EditHooks().openHelp = [&](const std::string& file, unsigned long topic) { opened.emplace_back(file, topic); };
  {
    CSeleGroup d(&m);
    auto* help = d.findChild<QPushButton*>("1129");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(d.result(), 0);  // the dialog stays open
  }
  SetEditHooks(before);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].first.find("kvexpr.chm"), std::string::npos);
  EXPECT_EQ(opened[0].second, 100000002u);
}

TEST_F(ManagerDialog, AddingThroughTheWizard) {
  fGroup* seenTemplate = nullptr;
  // Stands in for the wizard: it fills the record as a user would and returns 1 to confirm. The
  // template it is handed is expected to be the open group.
  es::SetNewGroupWizardHook([&](CMainDataSever*, fGroup* tmpl, GroupEditRecord& rec) {
    seenTemplate = tmpl;
    rec.name = "新组";
    rec.data.match.Bout = 5;
    return 1;
  });
  CSeleGroup d(&m);
  ASSERT_TRUE(d.findChild<QPushButton*>("1003")->isEnabled());
  Click(&d, "1003");
  EXPECT_EQ(seenTemplate, m.pSysParameter->pCurGroup);
  EXPECT_EQ(d.List()->model()->rowCount(), 4);
  EXPECT_EQ(Row(d), 3);
  EXPECT_EQ(m.GroupTail->name, "新组");
  DbValue n;
  // A group needs its parameter row as well as its own row, so the row is looked up through the
  // new group's id.
  db.QueryValue("SELECT count(*) FROM GroupParameter WHERE [Group]=(SELECT id FROM [Group] WHERE name='新组')", {}, n);
  EXPECT_EQ(n.AsInt(), 1);
  EXPECT_EQ(d.findChild<QLabel*>("1159")->text().toStdString(), "共4组\n人数:0");
}

TEST_F(ManagerDialog, ImportingAppendsTheCopiedGroupWithItsEntrants) {
  me::fixture::Spec other;
  other.groupList = {{"外组"}};
  // Runs while the other file is built. The saves are chained with && so that the first failure
  // stops the build, and so that board.id is read for the period only after the board has been
  // saved.
  other.perGroup = [](CDateBise& d, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = 6;
    // A clock preset and a board with its period, as the group editor and
    // the table clock store them.
    CSysSet sys;
    Chessclock_sd_Basics preset;
    preset.time_left = 1800;
    Echessboard_data board;
    board.device_id = "外板";
    board.Group = groupId;
    board.seat_num = 2;
    Chessclock_sd_Basics period;
    period.time_left = 600;
    return !me::fixture::AddEntrants(d, groupId, e).empty() && sys.SaveChessclock(&preset, &d, groupId, 1) &&
           sys.SaveEchessboard_Basics(&board, &d) && sys.SaveChessclock(&period, &d, board.id, 0);
  };
  const std::string path = pf::test::MakeTempDir("other") + "/other.kvex";
  {
    CDateBise build;
    ASSERT_TRUE(me::fixture::BuildCompetition(build, path, other));
    // Closed before the import, which opens the same path from the dialog.
    build.CloseMDB(true);
  }
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest& req, std::string& chosen) {
    EXPECT_EQ(req.defaultExt, "kvex");
    chosen = path;
    return true;
  });
  // The click on 1139 does not return while the import dialog is open, so its answer has to come
  // from a timer running in that dialog's event loop. Each tick looks for a modal window named
  // 1039 and returns if there is none yet. The timer stops before it clicks, so no later tick can
  // answer a second time.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer] {
    QWidget* d = QApplication::activeModalWidget();
    if (!d || d->objectName() != "1039") return;
    timer->stop();
    timer->deleteLater();
    d->findChild<QTreeWidget*>("1142")->topLevelItem(0)->setCheckState(0, Qt::Checked);
    d->findChild<QPushButton*>("1")->click();
  });
  timer->start(5);
  {
    CSeleGroup d(&m);
    Click(&d, "1139");
    EXPECT_EQ(d.List()->model()->rowCount(), 4);
    EXPECT_EQ(Row(d), 3);
    // The total counts the 6 copied entrants, as the three groups of the fixture have none.
    EXPECT_EQ(d.findChild<QLabel*>("1159")->text().toStdString(), "共4组\n人数:6");
    Click(&d, "2");
  }
  es::SetOpenFileDialogHook({});
  EXPECT_EQ(m.GroupTail->name, "外组");
  EXPECT_EQ(FileOrder(), "甲组,乙组,丙组,外组");
  // Its preset is the group's; its board is the competition's, on the
  // group's table, with its clock.
  ASSERT_EQ(m.GroupTail->Match.ClockList.size(), 1u);
  EXPECT_EQ(m.GroupTail->Match.ClockList.front()->time_left, 1800);
  ASSERT_EQ(m.pSysParameter->Eboards.size(), 1u);
  const Echessboard_data* board = m.pSysParameter->Eboards.front();
  EXPECT_EQ(board->device_id, "外板");
  // The board was saved with the group id of the other file; after the import it has to carry the
  // id the group received here.
  EXPECT_EQ(board->Group, m.GroupTail->id);
  EXPECT_EQ(board->seat_num, 2);
  ASSERT_EQ(board->Clocks.size(), 1u);
  EXPECT_EQ(board->Clocks.front()->time_left, 600);
}

}  // namespace
