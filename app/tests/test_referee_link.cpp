// The results dialog's referee button reads the round's records from the
// platform (a fake on 127.0.0.1) through the program's link and enters them
// in the grid: empty tables silently, differing ones after the audit.
#include <gtest/gtest.h>
#include <json/json.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include "../../webpublish/tests/fake_platform.h"
#include "datastore/DateBise.h"
#include "eventsetup/ResultsInput.h"
#include "eventsetup/ResultsRows.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/teams.h"
#include "referee_link.h"
#include "test_support.h"
#include "webpublish/WebRequest.h"

namespace {

class RefereeLink : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}};
    ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::test::MakeTempDir("referee") + "/r.kvex", spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    web.RetryWaitMs = 5;
    web.SetAsuthorizationVal("tok");  // logged in
    web.pWebLoginName = &m.WebLoginName;
    web.pWebPasswd = &m.WebPasswd;
    m.pWebRequest = &web;
    m.pSysParameter->webLoginName = "alice";
    m.pSysParameter->event_id = 9;
    m.WebLoginName = "alice";
    m.WebPasswd = "d";
    g = m.GroupHead;
    g->Match.event_group_id = 31;
    g->Match.eventType = 2;
    g->victory = 2;
    // Three tables of round 1.
    for (int t = 1; t <= 3; ++t)
      for (int side = 0; side < 2; ++side) {
        auto* p = new player;
        p->number = t * 2 - 1 + side;
        p->name = side ? "后" : "先";
        p->troop = "个人";
        auto* r = new Rival;
        r->Bout = 1;
        r->Seat = t;
        r->order = static_cast<short>(side);
        p->AppendRival(r);
        p->CurRival = r;
        LinkTail(head, tail, p);
      }
    ConnectRefereeResults(&m);
  }
  void TearDown() override {
    ConnectRefereeResults(nullptr);
    for (RefereeArrange* r : referees) delete r;
    FreeChain(head, tail);
    m.pWebRequest = nullptr;
    ::unsetenv("TAVRIX_PROGRAM_DIR");
  }

  // The platform's records of tables 1 to 3: a first-side win, a draw and a
  // first-side loss.
  void PlatformAnswers() {
    Json::Value reply;
    reply["result"] = 0;
    const int codes[] = {1, 3, 2};
    for (int t = 0; t < 3; ++t) {
      reply["data"][t]["seat_num"] = t + 1;
      reply["data"][t]["match_result"] = codes[t];
      reply["data"][t]["create_name"] = "裁" + std::to_string(t + 1);
    }
    fake.Answer({Json::FastWriter().write(reply)});
  }

  CDateBise db;
  CMainDataSever m;
  wptest::FakePlatform fake;
  CWebRequest web;
  fGroup* g = nullptr;
  player* head = nullptr;
  player* tail = nullptr;
  CListEx<RefereeArrange*> referees;
};

TEST_F(RefereeLink, TheButtonEntersThePlatformsRecordsAndAuditsTheDifferingOnes) {
  PlatformAnswers();
  struct Case {
    bool answerOk;  // the audit dialog: tick all and OK, or Cancel
    unsigned short table3;
  } cases[] = {{false, TABLE_FIRST_WINS}, {true, TABLE_FIRST_LOSES}};
  for (const Case& c : cases) {
    CResultsInput dlg("成绩录入", head, nullptr, g, 0, 1, nullptr, nullptr, &referees);
    auto* button = dlg.findChild<QPushButton*>("1251");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isHidden());
    ResultsInputRows& rows = dlg.Rows();
    ASSERT_EQ(rows.Rows().size(), 3u);
    rows.ApplyResult(1, 2);  // table 2 already a draw: the equal record raises nothing
    rows.ApplyResult(2, 0);  // table 3 a first-side win: the record differs
    int audits = 0;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      ++audits;
      if (c.answerOk) d->findChild<QCheckBox*>("3027")->setChecked(true);
      d->findChild<QPushButton*>(c.answerOk ? "1" : "2")->click();
    });
    button->click();
    EXPECT_EQ(audits, 1);
    EXPECT_EQ(rows.Rows()[0].code, TABLE_FIRST_WINS);
    EXPECT_EQ(rows.Rows()[1].code, TABLE_DRAW);
    EXPECT_EQ(rows.Rows()[2].code, c.table3) << c.answerOk;
    ASSERT_NE(rows.Rows()[0].pReferee, nullptr);
    EXPECT_EQ(rows.Rows()[0].pReferee->Referee, "裁1");
  }
  // The records were read once per click, for the group and round, and are
  // kept in the file.
  ASSERT_EQ(fake.Count(), 2u);
  const Json::Value sent = wptest::ParseJson(fake.Requests()[0].body);
  EXPECT_EQ(sent["act"].asString(), "getMatchResults");
  EXPECT_EQ(sent["group_id"], Json::Value(31));
  EXPECT_EQ(sent["bout"], Json::Value(1));
  EXPECT_EQ(referees.size(), 3u);
  DbValue n;
  db.QueryValue("SELECT count(*) FROM arrange WHERE [Group]=31 AND Bout=1", {}, n);
  EXPECT_EQ(n.AsInt(), 3);
}

TEST_F(RefereeLink, WithoutTheLinkOrARecordListTheButtonIsHidden) {
  {
    CResultsInput dlg("成绩录入", head, nullptr, g, 0, 1, nullptr, nullptr, nullptr);
    EXPECT_TRUE(dlg.findChild<QPushButton*>("1251")->isHidden());
  }
  ConnectRefereeResults(nullptr);
  CResultsInput dlg("成绩录入", head, nullptr, g, 0, 1, nullptr, nullptr, &referees);
  EXPECT_TRUE(dlg.findChild<QPushButton*>("1251")->isHidden());
}

}  // namespace
