/*
 * Drives the navigation bar through its command handler and checks what each command leaves
 * behind: messages at the scripted UI handler, entries in the shell list and run counts of faked
 * work. Commands have their work registered with Fake, and the tests then change the file, lock,
 * round or event state that decides whether this work is reached. Messages and run counts build up
 * within a test, so they are cleared wherever a check must see one command alone. Later tests use
 * the real recompute and export paths, a frame whose jobs cannot start, and refreshes of the right
 * pane.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <set>
#include <QToolButton>

#include "app_strings.h"
#include "bars_support.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"

using namespace bars;

namespace {
std::string S(int id) { return pf::LoadStr(id); }

// Items of the groups come first, in table order, followed by those of the attachments popup, so
// loops over the result also reach commands that have no button in a group.
std::vector<int> allCommands() {
  std::vector<int> ids;
  for (const auto& g : COutbarView::Groups()) ids.insert(ids.end(), g.items.begin(), g.items.end());
  for (int id : COutbarView::AttachmentItems()) ids.push_back(id);
  return ids;
}

// Comparing the whole list checks number and order as well as wording: an extra message fails the
// test just as a wrong one does.
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (const auto& m : pf::test::Ui()->Messages()) out.push_back(m.text);
  return out;
}

class NavigationBarTest : public BarsTest {
 protected:
  // Returns void because ASSERT_TRUE needs it. A failed assertion leaves this helper only; the
  // calling test body carries on.
  void OpenFixture(std::vector<me::fixture::GroupSpec> groups = {}) {
    ASSERT_TRUE(MakeCompetition(dat + "/c.kvex", "导航测试赛", std::move(groups)));
    ASSERT_TRUE(Open(dat + "/c.kvex"));
  }
  // With work registered for every command, a run count of 0 means that a check stopped the
  // command, not that it had nothing to run.
  void FakeAll() {
    for (int id : allCommands()) Fake(id);
  }
};
}  // namespace

TEST_F(NavigationBarTest, GroupsAndItemsInTableOrder) {
  COutbarView* nav = Nav();
  ASSERT_NE(nav, nullptr);
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"赛事信息管理",
       {"编辑赛事信息", "编辑组别信息", "重新计算成绩", "名次转换等级位设置", "赛程安排",
        "赛事文件导出(另存)", "查找"}},
      {"报表中心",
       {"生成秩序册", "赛事二维码", "桌号卡", "名单卡", "参赛名单列表", "对局记分卡", "积分(手工记录)卡",
        "编排对阵表", "等级分计算表", "名次表", "成绩表", "荣誉证书", "团体(多组)名次", "附表"}},
      {"系统工具", {"系统参数设置", "棋规管理", "棋份赛级位设置", "在线升级", "帮助", "关于Tavrix"}},
  };
  // Must hold before the loop, which indexes both tables with the same g.
  ASSERT_EQ(COutbarView::Groups().size(), expected.size());
  for (size_t g = 0; g < expected.size(); ++g) {
    auto* header = qobject_cast<QToolButton*>(nav->GroupHeader(static_cast<int>(g)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text().toStdString(), expected[g].first);
    std::vector<std::string> labels;
    for (int id : COutbarView::Groups()[g].items) {
      QToolButton* b = nav->Item(id);
      ASSERT_NE(b, nullptr) << id;
      labels.push_back(b->text().toStdString());
    }
    EXPECT_EQ(labels, expected[g].second);
    // Starting at -1 lets the first item sit at y = 0. The value starts afresh for each group, so
    // only the order inside a group is checked. Positions are mapped to the bar to share one
    // origin.
    int lastY = -1;
    for (int id : COutbarView::Groups()[g].items) {
      const int y = nav->Item(id)->mapTo(nav, QPoint(0, 0)).y();
      EXPECT_GT(y, lastY) << id;
      lastY = y;
    }
  }
  // The popup of 32826.
  std::vector<std::string> popup;
  for (int id : COutbarView::AttachmentItems()) popup.push_back(COutbarView::Label(id).toStdString());
  EXPECT_EQ(popup, (std::vector<std::string>{"棋类对局记录纸", "比赛邀请协议", "体育道德风尚奖评比条件及办法",
                                             "抗议申请表", "开、闭幕式程序", "检录表", "编排数据表"}));
}

TEST_F(NavigationBarTest, CommandsWithoutTheirWorkAreGreyedUntilRegistered) {
  COutbarView* nav = Nav();
  EXPECT_FALSE(nav->Item(ID_EDIT_COMPETE)->isEnabled());
  EXPECT_FALSE(nav->Item(ID_REPORT_DISK)->isEnabled());
  EXPECT_FALSE(nav->Item(ID_ONLINE_UPDATE)->isEnabled());
  EXPECT_TRUE(nav->Item(ID_FIND)->isEnabled());
  EXPECT_TRUE(nav->Item(ID_EXPORT_FILE)->isEnabled());
  EXPECT_TRUE(nav->Item(ID_HELP)->isEnabled());
  Fake(ID_REPORT_DISK);
  // The work was registered after the bar was fetched, so the items are updated before the enabled
  // state is read again.
  nav->UpdateItems();
  EXPECT_TRUE(nav->Item(ID_REPORT_DISK)->isEnabled());
  // A greyed command run anyway does nothing and says nothing.
  nav->OnCommand(ID_ONLINE_UPDATE);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(NavigationBarTest, WithNoFileOpenOnlyTheFreeCommandsRun) {
  FakeAll();
  COutbarView* nav = Nav();
  // Commands that must run without a file. Each id outside this set must show string 370 exactly
  // once and leave its work unrun.
  const std::set<int> free = {ID_SYS_SETTINGS, ID_RULE_SETS,       ID_LEVEL_HANDICAP,     ID_ONLINE_UPDATE,
                              ID_HELP,         ID_APP_ABOUT,       ID_ATTACHMENTS,        ID_DOC_SCORESHEET,
                              ID_DOC_INVITATION, ID_DOC_SPORTSMANSHIP, ID_DOC_PROTEST, ID_DOC_CEREMONY};
  for (int id : allCommands()) {
    // All three records are emptied for each command, so a trace left by the one before cannot
    // satisfy the checks below.
    pf::test::Ui()->Clear();
    ran.clear();
    shell.clear();
    nav->OnCommand(id);
    if (free.count(id)) {
      EXPECT_EQ(pf::test::Ui()->Count(), 0u) << id << " " << pf::test::Ui()->LastText();
      // A free command may leave any of three traces: its faked work ran once, something went to
      // the shell, or the attachments menu exists.
      const bool didSomething = ran[id] == 1 || !shell.empty() || nav->AttachmentMenu();
      EXPECT_TRUE(didSomething) << id;
    } else {
      EXPECT_EQ(texts(), std::vector<std::string>{S(370)}) << id;
      EXPECT_EQ(ran[id], 0) << id;
    }
  }
  // The documents open from the data folder's "grf" folder.
  shell.clear();
  nav->OnCommand(ID_DOC_PROTEST);
  EXPECT_EQ(shell, std::vector<std::string>{"open " + GetDocumentsDir() + "/grf/抗议申请表.rtf"});
}

TEST_F(NavigationBarTest, LockOnStopsTheEditingCommands) {
  OpenFixture();
  FakeAll();
  Dm()->Lock = 1;
  COutbarView* nav = Nav();
  // The work of these six is registered, so the zero run count comes from the lock. Each must show
  // the lock message and nothing else.
  for (int id : {ID_EDIT_COMPETE, ID_EDIT_GROUP, ID_RECALC, ID_GRADE, ID_SYS_SETTINGS, ID_LEVEL_HANDICAP}) {
    pf::test::Ui()->Clear();
    ran.clear();
    nav->OnCommand(id);
    EXPECT_EQ(texts(), std::vector<std::string>{"操作被锁定,请先解锁?"}) << id;
    EXPECT_EQ(ran[id], 0) << id;
  }
  // Reports are not locked.
  pf::test::Ui()->Clear();
  nav->OnCommand(ID_REPORT_DISK);
  EXPECT_EQ(ran[ID_REPORT_DISK], 1);
}

TEST_F(NavigationBarTest, StartedAndFinishedChecksOfTheReports) {
  OpenFixture();
  FakeAll();
  COutbarView* nav = Nav();
  // The pair stands for a group not yet started: doneBout -1 and BoutExit 0. Later steps change
  // one field at a time.
  Group()->doneBout = -1;
  Group()->BoutExit = 0;
  // Before the start: the results table runs without the finished warning.
  nav->OnCommand(ID_REPORT_RESULTS);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_EQ(ran[ID_REPORT_RESULTS], 1);
  // Unlike the results table above, these five are refused before the start, with one message
  // each.
  for (int id : {ID_REPORT_RANKING, ID_REPORT_HONOUR, ID_REPORT_TEAM, ID_REPORT_DJJFK, ID_REPORT_DATASHEET}) {
    pf::test::Ui()->Clear();
    nav->OnCommand(id);
    EXPECT_EQ(texts(), std::vector<std::string>{"请先创建比赛"}) << id;
    EXPECT_EQ(ran[id], 0) << id;
  }
  // Started, not finished: the report, warned of standings that may lag
  // only in a knockout (its places come from the bracket at the end; every
  // other group's standings follow each result).
  Group()->doneBout = 1;
  const short system = Group()->BpType;
  int runs = 0;
  // Types 0 and 2 give no message and type 3 gives one, yet the report runs in every case: the
  // warning informs and does not block.
  for (const auto& [bp, warned] : std::vector<std::pair<short, bool>>{{0, false}, {2, false}, {3, true}}) {
    Group()->BpType = bp;
    for (int id : {ID_REPORT_RANKING, ID_REPORT_RESULTS}) {
      pf::test::Ui()->Clear();
      nav->OnCommand(id);
      EXPECT_EQ(texts(), warned ? std::vector<std::string>{S(62563)} : std::vector<std::string>{}) << id << " " << bp;
    }
    ++runs;
  }
  // Puts the group's own type back, so the finished case below does not run as a knockout left
  // over from the loop.
  Group()->BpType = system;
  EXPECT_EQ(ran[ID_REPORT_RANKING], runs);
  // Three passes give the ranking 3 runs. The results table has 4, as it also ran once before the
  // start and the counts were not cleared in between.
  EXPECT_EQ(ran[ID_REPORT_RESULTS], runs + 1);
  // Finished: no warning.
  Group()->BoutExit = 1;
  pf::test::Ui()->Clear();
  nav->OnCommand(ID_REPORT_HONOUR);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_EQ(ran[ID_REPORT_HONOUR], 1);
}

// Nothing is faked here, so the command's own path runs. The single expected text also shows that
// no question came before it.
TEST_F(NavigationBarTest, RecomputeOfAKnockoutGroupRunsUnaskedThenSaysDone) {
  me::fixture::GroupSpec ko;
  ko.name = "淘汰组";
  ko.BpType = 3;
  ko.doneBout = 0;
  OpenFixture({ko});
  COutbarView* nav = Nav();
  // No dialog is needed for a knockout group, so the item is live.
  EXPECT_TRUE(nav->Item(ID_RECALC)->isEnabled());
  nav->OnCommand(ID_RECALC);
  EXPECT_EQ(texts(), std::vector<std::string>{"计算完成"});
}

TEST_F(NavigationBarTest, RecomputeSaysDoneOnlyAfterItRan) {
  OpenFixture();
  // The dialog's Cancel: nothing runs, nothing is said.
  Fake(ID_RECALC, {false, false});
  COutbarView* nav = Nav();
  nav->OnCommand(ID_RECALC);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  // The registered work was called once, so the silence comes from its {false, false} result and
  // not from a command that was never reached.
  EXPECT_EQ(ran[ID_RECALC], 1);
}

namespace {
// Refuses every worker: CreateWorker returns false without running the function or touching the
// thread, which imitates a thread that cannot be started.
class NoWorkerManager : public JCThreadManager {
 protected:
  bool CreateWorker(std::function<void()>, std::thread&) override { return false; }
};
}  // namespace

TEST_F(NavigationBarTest, RecomputeThatCannotStartDoesNotSayDone) {
  OpenFixture();
  Fake(ID_RECALC, {true, true});
  // Declared before the frame that is given it, so it is destroyed after that frame. The bar must
  // come from this frame too, since Nav() belongs to the fixture's own.
  NoWorkerManager noWorker;
  CMainFrame f(svc, noWorker);
  auto* nav = qobject_cast<COutbarView*>(f.NavigationBar());
  nav->OnCommand(ID_RECALC);
  EXPECT_EQ(texts(), std::vector<std::string>{S(IDS_JOB_START_FAILED)});
}

TEST_F(NavigationBarTest, FindReachesTheRightPaneAndGroupEditRefreshesIt) {
  OpenFixture();
  COutbarView* nav = Nav();
  Settle();
  CPaneView* pane = Frame().RightPane();
  ASSERT_NE(pane, nullptr);
  nav->OnCommand(ID_FIND);
  Settle();
  EXPECT_EQ(Frame().RightPane()->FindCount(), 1);

  // The first flag of the result decides whether the pane refreshes, the second whether the
  // parameter is 2 or 1. An lParam of -1 means no refresh is expected, so the parameter is not
  // compared.
  struct Case {
    CommandResult result;
    int refreshes, lParam;
  } cases[] = {{{true, true}, 1, 2}, {{true, false}, 1, 1}, {{false, true}, 0, -1}};
  for (const Case& c : cases) {
    Fake(ID_EDIT_GROUP, c.result);
    // The pane may have refreshed before, in an earlier case for instance, so the difference is
    // compared and not the total.
    const int before = Frame().RightPane()->RefreshCount();
    nav->OnCommand(ID_EDIT_GROUP);
    Settle();
    EXPECT_EQ(Frame().RightPane()->RefreshCount() - before, c.refreshes);
    if (c.lParam >= 0) {
      EXPECT_EQ(Frame().RightPane()->LastRefreshParam(), c.lParam);
    }
  }
}

TEST_F(NavigationBarTest, QrCodeNeedsThePublishedEvent) {
  OpenFixture();
  Fake(ID_QRCODE);
  // An event_id of 0 counts as unpublished: the command shows the message and stops. With 7 the
  // same command goes through.
  Dm()->pSysParameter->event_id = 0;
  Nav()->OnCommand(ID_QRCODE);
  EXPECT_EQ(texts(), std::vector<std::string>{"该赛事还未发布,请先发布!"});
  EXPECT_EQ(ran[ID_QRCODE], 0);
  Dm()->pSysParameter->event_id = 7;
  Nav()->OnCommand(ID_QRCODE);
  EXPECT_EQ(ran[ID_QRCODE], 1);
}

TEST_F(NavigationBarTest, ExportSavesACopyWhereTheUserChooses) {
  OpenFixture();
  const std::string target = pf::test::MakeTempDir("export") + "/copy.kvex";
  bool cancel = true;
  // The path is filled in even on cancel, so the missing file after the first export shows that
  // the false return stops the copy. The flag is captured by reference; changing it later alters
  // the answer without a new hook.
  CDateBise::SetSaveAsHook([&](const SaveAsRequest& req, std::string& chosen) {
    EXPECT_EQ(req.defaultExt, ".kvex");
    chosen = target;
    return !cancel;
  });
  Nav()->OnCommand(ID_EXPORT_FILE);
  EXPECT_FALSE(std::filesystem::exists(target));
  cancel = false;
  Nav()->OnCommand(ID_EXPORT_FILE);
  // The hook refers to locals of this test, so it is removed before they go, and ahead of the
  // assertions that could end the test early.
  CDateBise::SetSaveAsHook(nullptr);
  ASSERT_TRUE(std::filesystem::exists(target));
  // Opening the copy and reading its title shows that it is a usable competition file, which its
  // existence alone would not.
  CDateBise copy;
  ASSERT_EQ(copy.OpenMDB(target), 1);
  DbValue v;
  ASSERT_EQ(copy.QueryValue("SELECT title FROM SysParameter", {}, v), 1);
  EXPECT_EQ(v.AsString(), "导航测试赛");
  copy.CloseMDB(true);
}
