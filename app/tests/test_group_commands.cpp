// "编辑组别信息" and "重新计算成绩" from the navigation bar on a competition
// file, through the settings facade and the real group dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <functional>

#include "bars_support.h"
#include "edit_actions.h"
#include "eventsetup/GoupDialog.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/SetResults.h"
#include "matchedit/records.h"
#include "matchedit/webtb.h"
#include "platform/format.h"

using namespace bars;

namespace {

template <typename W = QWidget>
W* Ctl(QWidget* w, int id) {
  return w->findChild<W*>(QString::fromStdString(es::ControlName(id)));
}

// Runs `answer` on the next modal dialog once it is up.
void WhenModal(std::function<void(QWidget*)> answer) {
  QTimer::singleShot(0, [answer] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_NE(w, nullptr) << "no dialog opened";
    answer(w);
  });
}

// Remembers the argument each job starts with.
class RecordingJobs : public JCThreadManager {
 public:
  std::atomic<intptr_t> param{-1};

 protected:
  bool CreateWorker(std::function<void()> body, std::thread& out) override {
    param = GetParamInt();
    return JCThreadManager::CreateWorker(std::move(body), out);
  }
};

class GroupCommandsTest : public BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    RegisterDataEditingActions();
    ASSERT_TRUE(MakeCompetition(dat + "/g.kvex", "组别测试赛"));
    ASSERT_TRUE(Open(dat + "/g.kvex"));
  }
  void TearDown() override {
    es::SetGroupEditorHook(nullptr);
    es::SetRecalcDialogHook(nullptr);
    es::SetTeamRankingDialogHook(nullptr);
    es::SetNewGroupWizardHook(nullptr);
    BarsTest::TearDown();
  }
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
  EXPECT_EQ(g->name, "新名组");
  EXPECT_FLOAT_EQ(g->victory, 3.0f);
}

TEST_F(GroupCommandsTest, RecalculationPostsTheRecomputeOfEveryRound) {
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
  EXPECT_EQ(jobs.param, 1);
  EXPECT_EQ(pf::test::Ui()->LastText(), "计算完成");
}
