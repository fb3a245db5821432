// The report dialogs' publish commands and the title bar's group switch once
// the program has joined them to the platform and the group manager.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupEditing.h"
#include "fake_platform.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "publish_hooks.h"
#include "report_actions.h"
#include "report/ReportMainDlg.h"
#include "report/TeamResults.h"
#include "test_support.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"

namespace {

// A competition file of two team groups, open in a data manager.
struct TwoGroups {
  CDateBise db;
  CMainDataSever dm;
  std::string path;
  TwoGroups() {
    path = pf::test::MakeTempDir("publish_hooks") + "/two.kvex";
    me::fixture::Spec spec;
    me::fixture::GroupSpec a, b;
    a.name = "甲组";
    b.name = "乙组";
    a.ToopType = b.ToopType = 1;
    a.doneBout = b.doneBout = -1;  // entered, not yet paired
    spec.groupList = {a, b};
    spec.perGroup = [](CDateBise& d, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 4;
      e.teams = 2;
      e.teamRecords = true;
      return !me::fixture::AddEntrants(d, id, e).empty();
    };
    EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    dm.SetDateBise(&db);
  }
  std::string Bytes() const {
    std::string s;
    pf::ReadWholeFile(path, s);
    return s;
  }
};

// Registers the hooks for one test and puts back what was there before.
class PublishHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCommandActions();
    pf::test::Ui()->Clear();
    standings_ = rp::GetStandingsHooks();
    RegisterPublishHooks();
  }
  void TearDown() override {
    rp::SetStandingsHooks(standings_);
    rp::team::SetPublishHandler(nullptr);
    rp::team::SetResultsListHandler(nullptr);
    rp::team::SetCountingMethodHandler(nullptr);
    es::SetTeamRankingDialogHook(teamDialog_);
    ClearCommandActions();
  }
  static bool Enabled(QWidget& dlg, const char* name) {
    auto* b = dlg.findChild<QPushButton*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b && b->isEnabled();
  }
  // The handler in place, left in place.
  static rp::team::CountingMethodHandler CountingMethod() {
    rp::team::CountingMethodHandler h = rp::team::SetCountingMethodHandler(nullptr);
    rp::team::SetCountingMethodHandler(h);
    return h;
  }

  rp::StandingsHooks standings_;
  es::TeamRankingDialogHook teamDialog_ = es::TeamRankingDialog();
};

TEST_F(PublishHooks, ResultsDialogsOfferPublishingAndTheTitleBarTheGroupSwitch) {
  const rp::StandingsHooks& h = rp::GetStandingsHooks();
  EXPECT_TRUE(h.publish && h.resultsManager && h.calculationSheet);
  EXPECT_TRUE(GetGroupChooser());
  EXPECT_TRUE(HasCommandAction(ID_WEB_EVENT_EDIT));
  EXPECT_TRUE(HasCommandAction(ID_RESULTS_ADMIN));

  TwoGroups f;
  {
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &f.dm;
    dlg.OnInitDialog();
    for (const char* b : {"button1214", "button1215"}) EXPECT_TRUE(Enabled(dlg, b)) << b;
  }
  {
    CReportTdcjb dlg;
    dlg.m_pDataSever = &f.dm;
    dlg.OnInitDialog();
    for (const char* b : {"button1214", "button1215", "button1024"}) EXPECT_TRUE(Enabled(dlg, b)) << b;
  }

  // The chooser is the group manager: the other group, picked and opened.
  fGroup* current = f.dm.pSysParameter->pCurGroup;
  ASSERT_NE(current, nullptr);
  QString shown;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    shown = d->objectName();
    auto* list = d->findChild<QAbstractItemView*>("123");
    auto* open = d->findChild<QPushButton*>("1");
    if (!list || !open) {
      ADD_FAILURE() << "no group list or open button";
      d->reject();
      return;
    }
    const int other = current == f.dm.GroupHead ? 1 : 0;
    list->setCurrentIndex(list->model()->index(other, 0));
    open->click();
  });
  fGroup* chosen = GetGroupChooser()(&f.dm);
  EXPECT_EQ(shown, "1008");
  ASSERT_NE(chosen, nullptr);
  EXPECT_NE(chosen, current);
}

// The counting method goes through the team-ranking save of the group (0) or
// of the competition (1): a cancelled dialog writes nothing, a confirmed one
// the group's own row.
TEST_F(PublishHooks, CountingMethodSavesTheTeamRankingOfTheGroupOrTheCompetition) {
  TwoGroups f;
  fGroup* g = f.dm.pSysParameter->pCurGroup;
  ASSERT_NE(g, nullptr);
  std::vector<bool> whole;
  es::SetTeamRankingDialogHook([&](TeamRankingRecord& r) {
    whole.push_back(r.wholeCompetition);
    return 0;
  });
  const std::string before = f.Bytes();
  for (int scope : {0, 1}) EXPECT_EQ(CountingMethod()(&f.dm, scope), 0) << scope;
  EXPECT_EQ(whole, (std::vector<bool>{false, true}));
  EXPECT_EQ(f.Bytes(), before);

  const int iThs = g->iThs + 2;
  es::SetTeamRankingDialogHook([&](TeamRankingRecord& r) {
    r.step4.iThs = iThs;
    return 1;
  });
  EXPECT_EQ(CountingMethod()(&f.dm, 0), 1);
  EXPECT_EQ(g->iThs, iThs);
  DbValue v;
  ASSERT_EQ(f.db.QueryValue("SELECT iThs FROM [Group] WHERE id=?", {DbValue(static_cast<long long>(g->id))}, v), 1);
  EXPECT_EQ(v.AsInt(), iThs);
}

// "上报等级分": a cancelled group choice sends nothing; once the groups are
// chosen the current group goes to the platform, which a group that was never
// published cannot reach.
TEST_F(PublishHooks, TheRatingReportChoosesTheGroupsThenSendsTheCurrentOne) {
  ASSERT_TRUE(HasCommandAction(ID_REPORT_RATINGS));
  TwoGroups f;
  ASSERT_EQ(f.dm.pSysParameter->pCurGroup->Match.event_group_id, 0);
  CommandContext c;
  c.dm = &f.dm;
  c.db = &f.db;
  auto answerChooser = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->objectName(), "CSeleGroup");
      if (ok) d->accept();
      else d->reject();
    });
  };
  answerChooser(false);
  EXPECT_FALSE(RunCommandAction(ID_REPORT_RATINGS, c).ok);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  answerChooser(true);
  EXPECT_FALSE(RunCommandAction(ID_REPORT_RATINGS, c).ok);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(261));
}

// Cancel in the rating report's wait dialog while the platform says nothing
// after the headers: the report ends within about a second, the command
// fails without a box, and neither the file nor the report page changes.
TEST_F(PublishHooks, CancellingTheRatingReportLeavesTheFileAndTheLastReport) {
  TwoGroups f;
  wptest::FakePlatform fake;
  wptest::UseFakePlatform(fake, pf::test::MakeTempDir("publish_hooks_prog"));
  CWebRequest web;
  web.RetryWaitMs = 5;
  web.pWebLoginName = &f.dm.WebLoginName;
  web.pWebPasswd = &f.dm.WebPasswd;
  web.SetAsuthorizationVal("tok");
  f.dm.pWebRequest = &web;
  f.dm.pSysParameter->event_id = 9;
  f.dm.pSysParameter->webLoginName = "alice";
  f.dm.WebLoginName = "alice";
  f.dm.WebPasswd = "d";
  int id = 41;
  for (fGroup* g = f.dm.GroupHead; g; g = g->next) g->Match.event_group_id = id++;
  const std::string report = pf::JoinPath(GetDocumentsDir(), "报告.html");
  std::ofstream(report, std::ios::binary) << "the last report";
  std::atomic<bool> arrived{false};
  std::string atStall;
  // The second group's rating logs are never cleared.
  fake.SetHandler([&](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    reply.body = R"({"result":0})";
    if (wptest::ParseJson(r.body)["act"].asString() == "delratinglogs" &&
        wptest::ParseJson(r.body)[":group"].asInt() == 42) {
      atStall = f.Bytes();
      arrived = true;
      reply.body = "{}";  // announced, never sent
      reply.stall = true;
    }
    return reply;
  });
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->objectName(), "CSeleGroup");
    d->findChild<QCheckBox*>("3027")->click();  // both groups
    d->accept();
  });
  std::chrono::steady_clock::time_point pressed;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (!arrived || pressed != std::chrono::steady_clock::time_point()) return;
    auto* wait = qobject_cast<CWairDlg*>(QApplication::activeModalWidget());
    if (!wait) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pressed = std::chrono::steady_clock::now();
    wait->findChild<QPushButton*>("button2")->click();
  });
  press.start(5);
  CommandContext c;
  c.dm = &f.dm;
  c.db = &f.db;
  EXPECT_FALSE(RunCommandAction(ID_REPORT_RATINGS, c).ok);
  press.stop();
  ASSERT_TRUE(arrived);
  ASSERT_NE(pressed, std::chrono::steady_clock::time_point());
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(4000));
  EXPECT_EQ(f.Bytes(), atStall);
  std::string last;
  pf::ReadWholeFile(report, last);
  EXPECT_EQ(last, "the last report");
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  f.dm.pWebRequest = nullptr;
  ::unsetenv("TAVRIX_PROGRAM_DIR");
}

// "名次表" ranks the members of a group whose teams field their own members
// (kind 1) and "团体(多组)名次" its teams; other team groups keep the team
// ranking and the team results.
TEST_F(PublishHooks, RankingCommandsFollowTheTeamKindOfTheGroup) {
  RegisterReportActions();
  TwoGroups f;
  fGroup* g = f.dm.pSysParameter->pCurGroup;
  ASSERT_NE(g, nullptr);
  struct Case {
    short toopType;
    int command;
    const char* dialog;
    int memberRanking;
  };
  const Case cases[] = {{1, ID_REPORT_RANKING, "CReportMainDlg", 1},
                        {1, ID_REPORT_TEAM, "CReportMainDlg", 0},
                        {2, ID_REPORT_RANKING, "CReportMainDlg", 0},
                        {2, ID_REPORT_TEAM, "CReportTdcjb", -1}};
  for (const Case& c : cases) {
    g->ToopType = c.toopType;
    QString shown;
    int member = -1, results = -1;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      shown = d->objectName();
      if (auto* main = qobject_cast<CReportMainDlg*>(d)) {
        member = main->m_bMemberRanking;
        results = main->m_bResults;
      }
      d->reject();
    });
    CommandContext ctx;
    ctx.dm = &f.dm;
    ctx.db = &f.db;
    EXPECT_TRUE(RunCommandAction(c.command, ctx).ok);
    EXPECT_EQ(shown.toStdString(), c.dialog) << c.toopType << " " << c.command;
    EXPECT_EQ(member, c.memberRanking) << c.toopType << " " << c.command;
    if (member >= 0) {
      EXPECT_EQ(results, 0);
    }
  }
}

}  // namespace
