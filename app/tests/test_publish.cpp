// The publish-target dialog and the publish command, the referee list page of
// the platform message sheet, and the knockout view host.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "bars_support.h"
#include "fake_platform.h"
#include "helpers.h"
#include "online_actions.h"
#include "elim_edit_view.h"
#include "pairboard/BracketEditor.h"
#include "matchedit/sysdate.h"
#include "matchedit/teams.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "referee_page.h"
#include "web_dlg.h"
#include "webpublish/WebRequest.h"

namespace {

using bars::Settle;

using bars::WhenShown;

// Controls are found by object name, which in these dialogs is the control's number as text. A
// missing control fails the test with its name, but the null pointer is still returned to the
// caller.
template <class T>
T* Child(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Nothing is sent anywhere: the publisher is replaced by one that notes each target, so the tests
// look at what the dialog and the command hand over.
class PublishTest : public bars::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    // The marks are read at the moment of publishing, two entries for each run. This shows that
    // they were cleared before the publisher was called and not merely by the end of the command.
    SetPlatformPublisher([this](PlatformPublish& p) {
      runs.push_back(p);
      for (const char* key : {"upEvent", "RatingPlanrule"}) marksSeen.push_back(Dm()->GetWebTB(key));
    });
    // The options file outlives a dialog, so it is removed to let every test start from the
    // default options.
    std::filesystem::remove(Qorl());
  }
  void TearDown() override {
    // The publisher refers to this fixture and must be gone before the fixture is.
    SetPlatformPublisher(nullptr);
    BarsTest::TearDown();
  }
  // An ASSERT that fails in here leaves only this helper; the calling test goes on and fails at
  // its own checks.
  void MakeGroups(int n) {
    std::vector<me::fixture::GroupSpec> groups(static_cast<size_t>(n));
    path = pf::JoinPath(dat, "publish.kvex");
    ASSERT_TRUE(bars::MakeCompetition(path, "发布测试赛", groups));
    ASSERT_TRUE(Open(path));
  }
  static std::string Qorl() { return pf::JoinPath(GetDocumentsDir(), "qorl.ini"); }
  std::string path;
  std::vector<PlatformPublish> runs;
  std::vector<int> marksSeen;
};

TEST_F(PublishTest, AnOutsideSiteTakesTheCurrentGroupOnly) {
  MakeGroups(3);
  CWebDlg dlg(Dm());
  dlg.InitDialog();
  QListWidget* list = Child<QListWidget>(&dlg, "1285");
  ASSERT_EQ(list->count(), 3);
  // A second group is ticked first, so that the switch to the outside site has something to take
  // back.
  list->item(1)->setCheckState(Qt::Checked);
  Child<QRadioButton>(&dlg, "1123")->click();  // the go site
  EXPECT_EQ(dlg.m_nSite, 1);
  EXPECT_FALSE(list->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(&dlg, "1464")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(&dlg, "1313")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&dlg, "1286")->isEnabled());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, i == 0) << i;  // the current group is the first
  EXPECT_EQ(Child<QRadioButton>(&dlg, "1125")->text().toStdString(), "只是测试");
  EXPECT_EQ(Child<QRadioButton>(&dlg, "1126")->text().toStdString(), "正式发布");

  // Back on the platform: the list serves again; no group is refused.
  Child<QRadioButton>(&dlg, "1212")->click();
  EXPECT_TRUE(list->isEnabled());
  EXPECT_EQ(Child<QRadioButton>(&dlg, "1125")->text().toStdString(), "只发最新的");
  // The switch had left only the first group ticked, so clearing it leaves none. The refused OK
  // must keep the dialog open, which is why its result is still 0.
  list->item(0)->setCheckState(Qt::Unchecked);
  dlg.OnOK();
  EXPECT_EQ(pf::test::Ui()->LastText(), "至少需选取一个组");
  EXPECT_EQ(dlg.result(), 0);
  // This button ticks all the groups, and the same OK then goes through with three.
  Child<QPushButton>(&dlg, "1286")->click();
  dlg.OnOK();
  EXPECT_EQ(dlg.m_lstGroups.size(), 3u);
}

TEST_F(PublishTest, ResendingEverythingClearsTheMarksOnceThenPublishes) {
  MakeGroups(2);
  for (const char* key : {"upEvent", "RatingPlanrule"}) Dm()->SetWebTB(key, 1);
  // Three marks for each of the two groups give six keys, kept here so that they can be checked
  // one by one after the run.
  std::vector<std::string> groupKeys;
  for (fGroup* g = Dm()->GroupHead; g; g = g->next)
    for (const char* f : {"upGroup_%d", "upBout_%d", "clear_participants_%d"}) {
      groupKeys.push_back(pf::Format(f, g->id));
      Dm()->SetWebTB(groupKeys.back(), 1);
    }
  // The handler must be in place before the command is called, because the dialog is modal and the
  // command does not return until it is closed.
  WhenShown("CWebDlg", [](QDialog* d) {
    Child<QRadioButton>(d, "1212")->click();
    Child<QRadioButton>(d, "1126")->click();  // "强制重发所有"
    Child<QPushButton>(d, "1286")->click();
    Child<QCheckBox>(d, "1313")->setChecked(true);
    Child<QPushButton>(d, "1")->click();
  });
  OnPublishEvent(Dm(), nullptr);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].groups.size(), 2u);
  // The ranking option was ticked in the dialog. The schedule option was not touched, so its 1 is
  // the default without an options file.
  EXPECT_EQ(runs[0].bRanking, 1);
  EXPECT_EQ(runs[0].bSchedule, 1);
  EXPECT_EQ(marksSeen, (std::vector<int>{0, 0}));
  for (const std::string& k : groupKeys) EXPECT_EQ(Dm()->GetWebTB(k), 0) << k;
  // The options were kept, and come back in the next dialog.
  EXPECT_EQ(GetPrivateProfileString("Web", "bRanking", "", Qorl()), "1");
  // A fresh dialog object holds nothing of the one before, so the values it gets can only come
  // from the file.
  CWebDlg next(Dm());
  LoadWebOptions(next);
  EXPECT_EQ(next.bRanking, 1);
  EXPECT_EQ(next.bSchedule, 1);
  EXPECT_EQ(next.bShowToop, 0);

  // Only the newest: the marks stay.
  for (const char* key : {"upEvent", "RatingPlanrule"}) Dm()->SetWebTB(key, 1);
  // The list only grows, so it is emptied to show this run alone. The runs are not emptied, hence
  // the index 1 below.
  marksSeen.clear();
  // OK is pressed without choosing anything, so this run shows the dialog's own defaults: one
  // group, and no marks cleared.
  WhenShown("CWebDlg", [](QDialog* d) { Child<QPushButton>(d, "1")->click(); });
  OnPublishEvent(Dm(), nullptr);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].groups.size(), 1u);
  EXPECT_EQ(marksSeen, (std::vector<int>{1, 1}));
}

TEST_F(PublishTest, CancelLeavesTheOptionsFileAsItWas) {
  MakeGroups(1);
  // Both values are the opposite of the defaults, so the boxes checked below prove that the file
  // was read.
  WritePrivateProfileString("Web", "bShowToop", "1", Qorl());
  WritePrivateProfileString("Web", "bSchedule", "0", Qorl());
  // The whole text is compared, so even rewriting the file with the same options in another form
  // would be noticed.
  const std::string before = ReadFile(Qorl());
  bool seen = false;
  WhenShown("CWebDlg", [&](QDialog* d) {
    seen = true;
    EXPECT_TRUE(Child<QCheckBox>(d, "1314")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "1464")->isChecked());
    Child<QCheckBox>(d, "1313")->setChecked(true);
    Child<QPushButton>(d, "2")->click();
  });
  OnPublishEvent(Dm(), nullptr);
  EXPECT_TRUE(seen);
  EXPECT_EQ(ReadFile(Qorl()), before);
  EXPECT_TRUE(runs.empty());
}

// ---- the referee list page ----

WebFereeMes* Application(int id, const char* name, unsigned char state) {
  auto* m = new WebFereeMes;
  m->id = id;
  m->name = name;
  m->phone = "1390000" + std::to_string(id);
  // The tests use three states: 0 is pending, 1 accepted and 2 refused.
  m->state = state;
  m->type = 2;
  m->create_time.wYear = 2026;
  m->create_time.wMonth = 5;
  m->create_time.wDay = 1;
  m->create_time.wHour = 9;
  return m;
}

class RefereePageTest : public bars::BarsTest {
 protected:
  // Gives the page a fetch and a send function in place of the platform. Page 1 names 2 as the
  // next page, and page 2 names 0, which tells the page that there is nothing more to fetch.
  void Platform(CFereeMessPag& page) {
    page.SetPlatform(
        [this](int p, int& next, CListEx<WebFereeMes*>* list) {
          fetched.push_back(p);
          if (p == 1) {
            list->AddTail(Application(1, "甲", 0));
            list->AddTail(Application(2, "乙", 1));
            list->AddTail(Application(3, "丙", 0));
            next = 2;
          } else {
            list->AddTail(Application(4, "丁", 2));
            next = 0;
          }
          return int(list->size());
        },
        [this](WebFereeMes* m, unsigned char code) {
          // Noted before the result is chosen, so a send that fails appears in the list as well.
          sent.emplace_back(m->id, code);
          return failAt == m->id ? -1 : 0;
        });
  }
  std::vector<int> fetched;
  std::vector<std::pair<int, int>> sent;
  // No application has the id -1, so by default every send succeeds.
  int failAt = -1;
};

TEST_F(RefereePageTest, DecisionsPagesAndTheTextsOfTheRows) {
  CFereeMessPag page(nullptr);
  Platform(page);
  page.resize(420, 2000);  // every row in view
  page.show();
  page.OnSetActive();
  FereeModel* m = page.Model();
  ASSERT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "2026-05-01 09:00:00");
  EXPECT_EQ(m->data(m->index(1, 3), Qt::DisplayRole).toString().toStdString(), "同意");
  // A month of 13 makes the time impossible; the row must then show a fixed text instead of a
  // wrong date.
  page.Model()->Row(2)->create_time.wMonth = 13;
  EXPECT_EQ(m->data(m->index(2, 2), Qt::DisplayRole).toString(), "Invalid DateTime");

  // "待审核" is no decision: a decided row keeps its own.
  EXPECT_FALSE(m->setData(m->index(1, 3), 0, Qt::EditRole));
  EXPECT_EQ(m->Row(1)->state, 1);
  EXPECT_FALSE(page.IsModified());
  EXPECT_TRUE(m->setData(m->index(0, 3), 2, Qt::EditRole));
  EXPECT_TRUE(page.IsModified());

  // The end of the list fetches page 2 once.
  page.OnEndScroll();
  // After page 2 the next page is 0, so this second call must not fetch.
  page.OnEndScroll();
  EXPECT_EQ(fetched, (std::vector<int>{1, 2}));
  EXPECT_EQ(m->rowCount(), 4);
  EXPECT_EQ(m->data(m->index(3, 3), Qt::DisplayRole).toString().toStdString(), "拒绝");

  // Apply sends the changed row only, a refusal as 4; one row is still
  // pending and No lets Apply end.
  pf::test::Ui()->SetNextAnswer(IDNO);
  // Row 1 was changed to refused, and rows 2 and 4 came already decided. Only row 3 is left
  // pending, hence the one in the question.
  EXPECT_TRUE(page.OnApply());
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{1, 4}}));
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前有1位裁判员未审核，是否现在审核");
  // A new activation fetches from page 1 again.
  page.OnSetActive();
  EXPECT_EQ(fetched, (std::vector<int>{1, 2, 1}));
  EXPECT_EQ(m->rowCount(), 3);
}

TEST_F(RefereePageTest, PendingRowsAndAFailedSend) {
  CFereeMessPag page(nullptr);
  Platform(page);
  page.OnSetActive();
  FereeModel* m = page.Model();
  // Two pending; Yes selects the first of them and keeps the sheet open.
  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前有2位裁判员未审核，是否现在审核");
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "裁判员未审核");
  ASSERT_FALSE(page.List()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(page.List()->selectionModel()->selectedRows().front().row(), 0);
  EXPECT_TRUE(sent.empty());

  // A platform error stops Apply at its row; the row before it was sent.
  m->setData(m->index(0, 3), 1, Qt::EditRole);
  m->setData(m->index(2, 3), 2, Qt::EditRole);
  failAt = 3;
  pf::test::Ui()->Clear();
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{1, 1}, {3, 4}}));
  // The page adds no message of its own when a send fails.
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

// ---- the knockout view host ----

TEST_F(PublishTest, TheKnockoutHostRefreshesOnlyOnceInitialisedAndShowsNobodyOut) {
  me::fixture::GroupSpec g;
  g.BpType = 3;
  g.Bout = 3;
  g.doneBout = 0;
  path = pf::JoinPath(dat, "knockout.kvex");
  me::fixture::EntrantsSpec e;
  e.players = 8;
  e.rounds = 1;
  ASSERT_TRUE(bars::MakeGroupFile(path, g, e));
  ASSERT_TRUE(Open(path));
  int created = 0;
  std::vector<CMainDataSever*> shows;
  // The first function makes the editor widget and the second shows a data manager in it. Counting
  // the calls to both tells creation from refreshing.
  SetBracketEditor({[&](CEliminateEditDoc* doc, QWidget* parent) -> QWidget* {
                      ++created;
                      EXPECT_NE(doc, nullptr);
                      return new QWidget(parent);
                    },
                    [&](QWidget*, CMainDataSever* dm) { shows.push_back(dm); }});
  {
    CElimEditView host;
    host.SetDataManager(Dm());
    EXPECT_EQ(created, 1);
    // The editor exists as soon as the data manager is set, but before the initial update neither
    // kind of refresh may reach it.
    host.Refresh();
    host.OnRefreshView(0);
    EXPECT_TRUE(shows.empty());
    EXPECT_NE(host.Document(), nullptr);
  }
  // In the frame: the pane is the host, refreshed after its initial update;
  // a withdrawn player still counts as playing.
  for (player* p = Dm()->PlayerHead; p; p = p->next) {
    // The loop stops after its first turn, so just one player is marked.
    p->bCompos = 1;
    break;
  }
  // The total is raised as well, so that a counter taken from it would show 1 and not the 0
  // expected below.
  ++Dm()->PlayerOutSum;
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::ElimEdit);
  EXPECT_EQ(shows.size(), 1u);
  // The frame's first pane comes before its status bar.
  Frame().RightPane()->OnRefreshView(0);
  EXPECT_EQ(shows.size(), 2u);
  EXPECT_EQ(Frame().StatusCounter(1).toStdString(), "退赛人数: 0");
  EXPECT_EQ(Frame().StatusCounter(0).toStdString(), "参赛人数: 8");
  EXPECT_EQ(Frame().StatusCounter(2).toStdString(), "在赛人数: 8");
  // The frame's host still uses the functions above, which refer to locals of this test, so the
  // frame goes before they are replaced.
  frame.reset();
  // The bracket library's own editor, sized by the host.
  SetBracketEditor({});
  CElimEditView host;
  host.SetDataManager(Dm());
  auto* editor = qobject_cast<CEliminateEditor*>(host.Editor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Document(), host.Document());
  host.resize(800, 600);
  host.OnInitialUpdate();
  // For a host of 800 by 600 the editor starts 2 pixels up and to the left, keeps the width, and
  // is 3 pixels higher, so that it reaches past the host's lower edge.
  EXPECT_EQ(editor->geometry(), QRect(-2, -2, 800, 603));
  // The attribute bar keeps its 25 pixels over the bracket view.
  host.show();
  Settle(30);
  EXPECT_EQ(editor->Attri()->height(), 25);
  EXPECT_GT(editor->View()->height(), 500);
}

// ---- through the window ----

// The title bar's message button opens the referee page of the platform
// message sheet, and the navigation bar's update command asks the update
// page, once the program's online commands are registered.
TEST_F(PublishTest, TheWindowReachesTheRefereePageAndTheUpdateCheck) {
  MakeGroups(1);
  wptest::FakePlatform fake;
  std::vector<std::string> audits;
  fake.SetHandler([&](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    if (r.path == "/dc/api/kvex/referees")
      reply.body = R"({"data":[{"id":1,"type":2,"state":0,"name":"甲"},{"id":2,"type":2,"state":0,"name":"乙"},)"
                   R"({"id":3,"type":2,"state":0,"name":"丙"}]})";
    else if (r.path == "/dc/api/kvex/referee-audit") {
      audits.push_back(r.body);
      reply.body = R"({"result":0})";
    } else if (r.path == "/kvexpr/getkvexprUpdata.html")
      reply.body = "2.16," + fake.Base() + "/dl/Trelmix.exe";
    else
      reply.status = 404;
    return reply;
  });
  const std::string programDir = pf::test::MakeTempDir("prog");
  // The variable is copied before the fake platform is put in its place, so that the end of the
  // test can restore it.
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  const std::string old = was ? was : "";
  wptest::UseFakePlatform(fake, programDir);
  // Opened for appending, because the file must keep what it already holds about the platform;
  // only the update host is added.
  std::ofstream(programDir + "/deploy.ini", std::ios::app) << "[Update]\nUpdateHost=" << fake.Base() << "\n";
  // The installed version equals the one on the update page, so the command has nothing to offer
  // and no download begins.
  WritePrivateProfileString(std::string("HKLM\\") + kUninstallSubkey, "DisplayVersion", "2.16",
                            RegistryFilePath());
  Dm()->pSysParameter->event_id = 3;
  Dm()->pWebRequest->SetAsuthorizationVal("tok");

  // Without the online commands both stay greyed.
  Frame();
  Title()->UpdateButtons();
  Nav()->UpdateItems();
  EXPECT_FALSE(Title()->Button(ID_MESSAGES)->isEnabled());
  EXPECT_FALSE(Nav()->Item(ID_ONLINE_UPDATE)->isEnabled());
  RegisterOnlineActions();
  Title()->UpdateButtons();
  Nav()->UpdateItems();
  ASSERT_TRUE(Title()->Button(ID_MESSAGES)->isEnabled());
  ASSERT_TRUE(Nav()->Item(ID_ONLINE_UPDATE)->isEnabled());

  // One refusal, two rows left pending: No sends the refusal and closes.
  bool shown = false;
  WhenShown("CWebMessSheet", [&](QDialog* d) {
    shown = true;
    EXPECT_EQ(d->windowTitle().toStdString(), "Vantora网消息");
    auto* page = d->findChild<CFereeMessPag*>();
    EXPECT_EQ(page->Model()->rowCount(), 3);
    page->Model()->setData(page->Model()->index(0, 3), 2, Qt::EditRole);
    // The question comes up inside the click on OK, so its answer is queued before it.
    pf::test::Ui()->SetNextAnswer(IDNO);
    Child<QPushButton>(d, "1")->click();
  });
  Title()->Button(ID_MESSAGES)->click();
  EXPECT_TRUE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(audits.size(), 1u);
  // Both sides are parsed, so the order of the fields and the spacing do not matter.
  EXPECT_EQ(wptest::ParseJson(audits[0]), wptest::ParseJson(R"({"id":1,"state":4})"));
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前有2位裁判员未审核，是否现在审核");

  // The update command asks the update page: nothing newer on offer.
  pf::test::Ui()->Clear();
  Nav()->Item(ID_ONLINE_UPDATE)->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前已经为最新");

  if (was) setenv("TAVRIX_PROGRAM_DIR", old.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
  // The version recorded here would otherwise be found by later tests as the installed one.
  std::filesystem::remove(RegistryFilePath());
}

}  // namespace
