// The group import dialog: its list, the import of the ticked groups on the
// worker, the account check against a fake platform, and the chosen file
// left as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <iterator>

#include "datastore/DateBise.h"
#include "eventsetup/LoadGroup.h"
#include "fake_platform.h"
#include "login_script.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "test_support.h"

namespace {

// Reads the file in binary mode, so two results compare byte for byte. A file that can't be opened
// gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// DoModal blocks its caller, so this must be called before it. The timer then fires inside the
// dialog's own event loop, every 5 ms, until the active modal widget is the one named "1039".
void WhenModal(std::function<void(QWidget*)> f) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, f] {
    QWidget* m = QApplication::activeModalWidget();
    if (m && m->objectName() == "1039") {
      // The timer is stopped before f runs, so f is called once even if it lets events through.
      // Deletion is deferred because this code is running in the timer's own signal.
      timer->stop();
      timer->deleteLater();
      f(m);
    }
  });
  timer->start(5);
}

class LoadDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    const std::string dir = pf::test::MakeTempDir("load");
    me::fixture::Spec mine;
    mine.groupList = {{"本组"}};
    ASSERT_TRUE(me::fixture::BuildCompetition(target, dir + "/open.kvex", mine));
    m.initdat();
    m.SetDateBise(&target);
    me::fixture::Spec other;
    for (int i = 0; i < 10; ++i) other.groupList.push_back({"组" + std::to_string(i)});
    // Row 0 gets a blank name, and perGroup below sets it to two spaces in the database.
    other.groupList[0].name = " ";
    other.groupList[1].BsType = 1;
    other.groupList[1].ToopType = 1;
    other.perGroup = [](CDateBise& db, int index, int groupId) {
      if (index == 0) return db.ExecuteSql("UPDATE [Group] SET name='  ' WHERE id=?", {groupId}) != 0;
      // Each later group gets as many players as its index, so group 5 has 5. The import test uses
      // that count to tell which group arrived.
      me::fixture::EntrantsSpec e;
      e.players = index;
      return !me::fixture::AddEntrants(db, groupId, e).empty();
    };
    sourcePath = dir + "/other.kvex";
    CDateBise build;
    ASSERT_TRUE(me::fixture::BuildCompetition(build, sourcePath, other));
    build.CloseMDB(true);
  }
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }
  void SetAccount(const char* account) {
    CDateBise db;
    ASSERT_TRUE(db.OpenMDB(sourcePath));
    ASSERT_TRUE(db.ExecuteSql("UPDATE SysParameter SET webLoginName=?", {std::string(account)}));
    db.CloseMDB(true);
  }
  std::string sourcePath;
  // Declared before m, which is given its address in SetUp, so it is destroyed after m.
  CDateBise target;
  CMainDataSever m;
};

TEST_F(LoadDialog, TickedGroupsAreImportedInListOrder) {
  const std::string before = Bytes(sourcePath);
  es::CLoadGroup dlg(sourcePath, &target, &m.GroupHead, &m.GroupTail);
  QTreeWidget* list = dlg.List();
  ASSERT_EQ(list->topLevelItemCount(), 10);
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "未命名");
  EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "积分编排制-团赛(定台制)");
  std::vector<std::string> statuses;
  QObject::connect(&dlg, &es::CLoadGroup::statusChanged,
                   [&](const QString& s) { statuses.push_back(s.toStdString()); });
  WhenModal([list](QWidget* d) {
    // Rows 3, 5 and 8 are ticked out of ten, so a mix-up between row number and import position
    // would show in the names and in the counter.
    for (int row : {3, 5, 8}) list->topLevelItem(row)->setCheckState(0, Qt::Checked);
    d->findChild<QPushButton*>("1")->click();
    // While the import runs, Cancel and closing do nothing.
    d->close();
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  // The counter runs over the ticked groups, not the rows: 1/3 is row 3 and 3/3 is row 8.
  EXPECT_EQ(statuses, (std::vector<std::string>{"正在导入1/3", "正在导入2/3", "正在导入3/3"}));
  std::vector<std::string> names;
  // The dialog was given the addresses of the head and tail pointers, so imported groups show up
  // in this list, after the group that was already there.
  for (fGroup* g = m.GroupHead; g; g = g->next) names.push_back(g->name + "/" + std::to_string(g->playNum));
  EXPECT_EQ(names, (std::vector<std::string>{"本组/0", "组3/3", "组5/5", "组8/8"}));
  EXPECT_EQ(m.GroupTail->next, nullptr);
  EXPECT_EQ(Bytes(sourcePath), before);
}

TEST_F(LoadDialog, NothingTickedClosesLikeCancel) {
  es::CLoadGroup dlg(sourcePath, &target, &m.GroupHead, &m.GroupTail);
  WhenModal([](QWidget* d) { d->findChild<QPushButton*>("1")->click(); });
  EXPECT_EQ(dlg.DoModal(), 2);
  // Head and tail still being the same node means the one original group is alone in the list.
  EXPECT_EQ(m.GroupHead, m.GroupTail);
}

TEST_F(LoadDialog, AnAccountsLoginIsCheckedByThePlatform) {
  SetAccount("alice");
  wptest::FakePlatform fake;
  wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
  {
    // Refusing the login ends DoModal with 0 before the group dialog opens, so no WhenModal is
    // needed, and neither a message nor a request is produced. The braces end this answerer before
    // the loop creates accepting ones.
    LoginAnswerer cancel("alice", "pw", false);
    es::CLoadGroup dlg(sourcePath, &target, &m.GroupHead, &m.GroupTail);
    EXPECT_EQ(dlg.DoModal(), 0);
    EXPECT_EQ(cancel.Proposed(), "alice");
    EXPECT_EQ(pf::test::Ui()->Count(), 0u);
    EXPECT_EQ(fake.Count(), 0u);
  }
  // Only result 0 passes. A refusal shows the platform's own msg, but a reply without a result
  // shows the general communication error, even though it carries a msg.
  const struct {
    const char* reply;
    bool passes;
    const char* message;
  } cases[] = {{R"({"result":0})", true, ""}, {R"({"result":3,"msg":"账号不符"})", false, "账号不符"},
               {R"({"msg":"?"})", false, "服务通讯错误"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    pf::test::Ui()->Clear();
    fake.Answer({c.reply});
    LoginAnswerer ok("alice", "pw", true);
    es::CLoadGroup dlg(sourcePath, &target, &m.GroupHead, &m.GroupTail);
    // Only a passing login opens the dialog, which would then wait for a click. Arming the timer
    // for a refused case would leave it polling into the next one.
    if (c.passes) WhenModal([](QWidget* d) { d->findChild<QPushButton*>("2")->click(); });
    EXPECT_EQ(dlg.DoModal(), c.passes ? 2 : 0);
    if (!c.passes) { EXPECT_EQ(pf::test::Ui()->LastText(), c.message); }
  }
  const Json::Value sent = wptest::ParseJson(fake.Requests().back().body);
  EXPECT_EQ(sent["act"].asString(), "checklogin");
  EXPECT_EQ(sent["u"].asString(), "alice");
}

// Every system is named in the list as the group manager names it, teams and
// two-game matches with their kind.
TEST_F(LoadDialog, TheListNamesEverySystem) {
  // BsType 1 adds the team suffix chosen by ToopType, so ToopType 0 shows a suffix in {1, 1, 0}
  // but none in {1, 0, 0}. The two-game suffix comes from a separate setting.
  const struct {
    short BpType, BsType, ToopType;
    bool twoGames;
    const char* shown;
  } cases[] = {
      {0, 0, 0, false, "积分编排制"},     {1, 0, 0, false, "单循环制"},
      {2, 0, 0, false, "双循环制"},       {3, 0, 0, false, "单败淘汰"},
      {4, 0, 0, false, "双败淘汰赛"},     {5, 1, 1, false, "团体对抗赛-团赛(定台制)"},
      {6, 1, 2, false, "豪厄尔--团赛(扑克升级)"}, {1, 1, 0, false, "单循环制-团赛(队员总分制)"},
      {0, 0, 0, true, "积分编排制-双局制"},
  };
  me::fixture::Spec spec;
  for (const auto& c : cases) {
    me::fixture::GroupSpec g;
    g.BpType = c.BpType;
    g.BsType = c.BsType;
    g.ToopType = c.ToopType;
    spec.groupList.push_back(g);
  }
  // Cases without two games return true without touching the database; only the last row runs the
  // update.
  spec.perGroup = [&cases](CDateBise& db, int index, int groupId) {
    return !cases[index].twoGames ||
           db.ExecuteSql("UPDATE [GroupParameter] SET Multibureau=1 WHERE [Group]=?", {groupId}) != 0;
  };
  const std::string path = pf::test::MakeTempDir("systems") + "/systems.kvex";
  {
    CDateBise build;
    ASSERT_TRUE(me::fixture::BuildCompetition(build, path, spec));
    build.CloseMDB(true);
  }
  // The constructor already fills the list, so the rows can be read without DoModal.
  es::CLoadGroup dlg(path, &target, &m.GroupHead, &m.GroupTail);
  QTreeWidget* list = dlg.List();
  // Stops the test on a wrong count, since the loop below uses the row number as an index into
  // cases.
  ASSERT_EQ(list->topLevelItemCount(), int(std::size(cases)));
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    EXPECT_EQ(list->topLevelItem(i)->text(1).toStdString(), cases[i].shown) << i;
}

}  // namespace
