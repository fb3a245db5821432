// The platform link's operations against the fake platform: the event, its
// groups, committee and partners, referee applications and messages, field
// results, online boards and the parameter lists, checked in what is sent
// and in what reaches the competition file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "datastore/DateBise.h"
#include "fake_platform.h"
#include "login_script.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/teams.h"
#include "platform/profile.h"
#include "test_support.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"

namespace {

using wptest::ParseJson;

// A competition file of two groups, published as event 9, with the account
// and digest held, and the platform's addresses on the fake.
class Link : public ::testing::Test {
 protected:
  // Beyond building the file, this wires the three objects together: web reads the account and
  // digest through pointers into m, and m reaches web through pWebRequest. A test that changes
  // m.WebPasswd therefore changes what web uses, with no further call.
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}};
    path = pf::test::MakeTempDir("link") + "/link.kvex";
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    // A short wait between attempts keeps the tests that meet a failing server quick.
    web.RetryWaitMs = 5;
    web.pWebLoginName = &m.WebLoginName;
    web.pWebPasswd = &m.WebPasswd;
    m.pWebRequest = &web;
    ev = m.pSysParameter;
    // The account is held twice, on the event and on m. Tests clear them separately, since
    // setCache refuses when the event's own is empty while rankrule goes out with neither.
    ev->webLoginName = "alice";
    ev->event_id = 9;
    ev->MYGUID = "EVT-1";
    m.WebLoginName = "alice";
    m.WebPasswd = "d";
    g1 = m.GroupHead;
    g2 = g1->next;
  }
  // web is declared after m and so is destroyed first; clearing the pointer keeps m from holding a
  // dead address in between.
  void TearDown() override {
    m.pWebRequest = nullptr;
    ::unsetenv("TAVRIX_PROGRAM_DIR");
  }

  Json::Value Sent(size_t i) const { return ParseJson(fake.Requests().at(i).body); }
  // jsonData is text that itself holds JSON, so a test parses it a second time or compares it as
  // it stands. The raw form matters where the order of keys or the quoting of a value is checked,
  // which a parsed object would hide.
  std::string Payload(size_t i) const { return Sent(i)["jsonData"].asString(); }
  // Reads one value straight from the file, to tell what was saved from what changed in memory
  // alone. A failed query is not reported; v then keeps its default.
  DbValue Query(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    db.QueryValue(sql, params, v);
    return v;
  }

  std::string path;
  CDateBise db;
  CMainDataSever m;
  wptest::FakePlatform fake;
  CWebRequest web;
  SysParameter* ev = nullptr;
  fGroup* g1 = nullptr;
  fGroup* g2 = nullptr;
};

// ---- the event ----

TEST_F(Link, EventPayloadAndMaps) {
  // Scales 0 and 6 share the platform's 60; the other three samples have numbers of their own.
  const struct {
    int scale;
    int web;
  } scales[] = {{0, 60}, {6, 60}, {5, 136}, {1, 61}, {4, 57}};
  CLinkVantora link(&m, false);
  ev->title = "春季\"赛\",一";
  for (const auto& c : scales) {
    ev->iScale = static_cast<BYTE>(c.scale);
    const std::string p = link.EventPayload();
    // The beginning is compared as text because the identity and the title must come first in this
    // order, and Json::Value would sort the keys.
    EXPECT_EQ(p.rfind("{\":event_guid\":\"EVT-1\",\":title\":", 0), 0u) << p;
    const Json::Value v = ParseJson(p);
    ASSERT_TRUE(v.isObject()) << p;
    EXPECT_EQ(v[":eventScale"].asInt(), c.web) << c.scale;
    // The comma in the title is sent as a space, while the quotes survive by being escaped.
    EXPECT_EQ(v[":title"].asString(), "春季\"赛\" 一");
    EXPECT_TRUE(v[":state"].isInt());
  }
  // The samples from -1 to 5 go up by one (5 gives 6); 6, 7 and 8 break that pattern and are
  // listed for that reason.
  const std::pair<int, int> types[] = {{-1, 0}, {0, 1}, {5, 6}, {6, 9}, {7, 7}, {8, 438}};
  for (const auto& [type, id] : types) EXPECT_EQ(CLinkVantora::EventTypeToWebID(type), id) << type;
}

TEST_F(Link, NewIdentitySendsTheEventAgain) {
  // Result 4 hands the event a new identity: guid and newID are taken over and the event is sent
  // once more under them. Numbers arrive both as text and as numbers, and both forms must be read.
  fake.Answer({R"({"result":4,"guid":"EVT-2","newID":"77","type":"3","under":2,"event_type":5,"required_matches":6})",
               R"({"result":0})"});
  CLinkVantora link(&m, false);
  EXPECT_TRUE(link.upEvent());
  ASSERT_EQ(fake.Count(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Sent(i)["act"].asString(), "event");
  EXPECT_EQ(ParseJson(Payload(1))[":event_guid"].asString(), "EVT-2");
  EXPECT_EQ(ev->event_id, 77);
  // The second reply carries no type either, yet the value from the first one stays, unlike
  // required_matches below.
  EXPECT_EQ(ev->type, 3);
  EXPECT_EQ(ev->eventType, 5);
  EXPECT_EQ(ev->required_matches, -1);  // the second reply sends none
  EXPECT_EQ(Query("SELECT MYGUID FROM SysParameter").AsString(), "EVT-2");
  EXPECT_EQ(Query("SELECT event_id FROM SysParameter").AsInt(), 77);
  EXPECT_EQ(Query("SELECT webLoginName FROM SysParameter").AsString(), "alice");
  // The account of a successful publication is written to the settings file as well as to the
  // competition file.
  EXPECT_EQ(GetPrivateProfileString("SysParameter", "WebLoadName", "", CMainDataSever::SettingsFile()), "alice");
}

TEST_F(Link, EndlessNewIdentitiesStopAfterThreeResends) {
  // The single reply is repeated for every request, so each send gets yet another new identity.
  // One first send and three resends make the four requests, after which upEvent gives up.
  fake.Answer({R"({"result":4,"guid":"EVT-2","newID":5})"});
  CLinkVantora link(&m, false);
  EXPECT_FALSE(link.upEvent());
  EXPECT_EQ(fake.Count(), 4u);
}

TEST_F(Link, EventReplies) {
  const struct {
    const char* reply;
    bool ok;
    int eventId;  // in memory and in the file afterwards
    int type;
  } cases[] = {
      {R"({"result":0,"guid":{"OTHER":5},"type":8})", false, 9, 8},
      {R"({"result":0,"guid":{"EVT-1":"12"}})", true, 12, 0},
      {R"({"result":0})", true, 9, 0},
      {R"({"result":2,"msg":"no"})", false, 9, 0},
      {R"({"ok":1})", true, 9, 0},
  };
  for (const auto& c : cases) {
    // Memory and file are both put back to 9, so that a case which must leave the number alone
    // cannot pass on what an earlier one stored.
    ev->event_id = 9;
    ev->type = 0;
    db.ExecuteSql("UPDATE SysParameter SET event_id=9");
    fake.Answer({c.reply});
    CLinkVantora link(&m, false);
    EXPECT_EQ(link.upEvent(), c.ok) << c.reply;
    EXPECT_EQ(ev->event_id, c.eventId) << c.reply;
    EXPECT_EQ(Query("SELECT event_id FROM SysParameter").AsInt(), c.eventId) << c.reply;
    EXPECT_EQ(ev->type, c.type) << c.reply;
  }
}

TEST_F(Link, RatingMinimumsFollowThePlatform) {
  // Three minimums of 100, 200 and 300 are put both in the file and in memory, because the update
  // has to keep the two in step.
  for (int id : {1, 2, 3}) {
    auto* e = new rating_min;
    e->rating_ID = id;
    e->ivalue = 100 * id;
    m.upDataRating_min(e);
    ev->RatingMins.AddTail(e);
  }
  ASSERT_EQ(Query("SELECT count(*) FROM rating_min").AsInt(), 3);
  CLinkVantora link(&m, false);
  // The reply names minimum 2 alone, so 1 and 3 are removed and the value of 2 goes from 200 to
  // 1800.
  fake.Answer({R"({"result":0,"min_type":{"id":"2","event_value":1800}})"});
  ASSERT_TRUE(link.upEvent());
  ASSERT_EQ(ev->RatingMins.size(), 1u);
  EXPECT_EQ(ev->RatingMins.front()->rating_ID, 2);
  EXPECT_EQ(ev->RatingMins.front()->ivalue, 1800);
  EXPECT_EQ(Query("SELECT count(*) FROM rating_min").AsInt(), 1);
  EXPECT_EQ(Query("SELECT ivalue FROM rating_min WHERE rating_ID=2").AsInt(), 1800);

  // Number 7 is not held yet: it is added with 1500 and minimum 2 is dropped, so one row remains.
  fake.Answer({R"({"result":0,"min_type":{"id":7,"event_value":"1500"}})"});
  ASSERT_TRUE(link.upEvent());
  ASSERT_EQ(ev->RatingMins.size(), 1u);
  EXPECT_EQ(ev->RatingMins.front()->rating_ID, 7);
  EXPECT_EQ(Query("SELECT ivalue FROM rating_min WHERE rating_ID=7").AsInt(), 1500);
  EXPECT_EQ(Query("SELECT count(*) FROM rating_min").AsInt(), 1);

  // A successful reply without min_type means that there are no minimums, and the list and the
  // table are emptied.
  fake.Answer({R"({"result":0})"});
  ASSERT_TRUE(link.upEvent());
  EXPECT_TRUE(ev->RatingMins.empty());
  EXPECT_EQ(Query("SELECT count(*) FROM rating_min").AsInt(), 0);
}

TEST_F(Link, CacheRankRuleAndMatchFinish) {
  fake.Answer({R"({"result":0})"});
  CLinkVantora link(&m, false);
  // A single number is sent as the text "7", while the text "3,4" in the next call becomes an
  // array of two numbers.
  EXPECT_TRUE(link.setCache("eventR", 7));
  EXPECT_EQ(Payload(0), R"({"cacheType":"eventR","id":"7"})");
  EXPECT_TRUE(link.setCache("group", "3,4"));
  EXPECT_EQ(Payload(1), R"({"cacheType":"group","id":[3,4]})");

  ev->webLoginName.clear();
  EXPECT_FALSE(link.setCache("eventR", 7));
  EXPECT_EQ(fake.Count(), 2u);

  // The ranking rule goes with whatever account is held, even none.
  m.WebLoginName.clear();
  m.WebPasswd.clear();
  {
    // The answerer is here to count: it would fill in a login dialog if one opened, and Seen at 0
    // shows that none did.
    LoginAnswerer answer("x", "y");
    EXPECT_TRUE(link.rankrule(5));
    EXPECT_EQ(answer.Seen(), 0);
  }
  const Json::Value rank = Sent(2);
  EXPECT_EQ(rank["act"].asString(), "rankrule");
  // Both numbers travel as text in this request, directly in the body rather than inside jsonData.
  // The group number is the argument as given, and 0 is refused.
  EXPECT_EQ(rank["event_id"], Json::Value("9"));
  EXPECT_EQ(rank["group_id"], Json::Value("5"));
  EXPECT_EQ(rank["u"].asString(), "");
  EXPECT_FALSE(rank.isMember("jsonData"));
  EXPECT_FALSE(link.rankrule(0));

  ev->webLoginName = "alice";
  m.WebPasswd = "d";
  // The notice carries the group's platform number and its Bout, 41 and 6, not the id of the group
  // in the file.
  g1->Match.event_group_id = 41;
  g1->Bout = 6;
  ev->platform_id = 2;
  // With platform_id 2 the call returns false before any request, so the count stays at the two
  // cache calls and the ranking rule. With 3 it is sent.
  EXPECT_FALSE(link.ZodidMatchFinish(g1));
  EXPECT_EQ(fake.Count(), 3u);
  ev->platform_id = 3;
  EXPECT_TRUE(link.ZodidMatchFinish(g1));
  const Json::Value fin = Sent(3);
  EXPECT_EQ(fin["act"].asString(), "jiayimatchfinish");
  EXPECT_EQ(fin["group_id"], Json::Value(41));
  EXPECT_EQ(fin["round"], Json::Value(6));
}

// Answers the bind dialog while it lives: picks row `row` and confirms, or
// presses Cancel when `row` is negative.
class BindAnswerer {
 public:
  // The timer fires inside the event loop that the modal dialog runs, which is how the test can
  // act while upEvent is still waiting. It is a member, so it stops with this object and the
  // captured pointer is not used afterwards.
  explicit BindAnswerer(int row) : row_(row) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  int Seen() const { return seen_; }
  int Rows() const { return rows_; }

 private:
  void Poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != "CBindEventDlg" || !w->isVisible()) continue;
      // Counts the polls that find the dialog open, not the dialogs themselves. A count of 1
      // therefore also shows that the click closed it at once.
      ++seen_;
      auto* list = w->findChild<QListWidget*>("2040");
      rows_ = list->count();
      if (row_ < 0) {
        w->findChild<QPushButton*>("2")->click();
        continue;
      }
      list->setCurrentRow(row_);
      // The click runs its handler before returning, so the answer to the confirming message has
      // to be in place first.
      pf::test::Ui()->SetNextAnswer(IDOK);
      w->findChild<QPushButton*>("1")->click();
    }
  }
  QTimer timer_;
  int row_;
  int seen_ = 0;
  int rows_ = 0;
};

TEST_F(Link, BindingToAnEventOfThePlatform) {
  // A data array in the reply is what brings up the choice of a platform event. Its ids come as
  // text and as a number on purpose.
  const char* reply =
      R"({"result":0,"data":[{"title":"春季赛","id":"17"},{"title":"秋季赛","id":5}]})";
  {
    fake.Answer({reply, R"({"result":0})"});
    // Row 1 is 秋季赛 with id 5, so the bind request pairs the local event number 9 with 5.
    BindAnswerer answer(1);
    CLinkVantora link(&m, false);
    EXPECT_TRUE(link.upEvent());
    EXPECT_EQ(answer.Seen(), 1);
    EXPECT_EQ(answer.Rows(), 2);
    ASSERT_EQ(fake.Count(), 2u);
    EXPECT_EQ(Sent(1)["act"].asString(), "bindEvent");
    EXPECT_EQ(ParseJson(Payload(1)), ParseJson(R"({"event_id":9,"id":5})"));
  }
  {
    // A new fake starts its count at 0, and the address is pointed at it before the next link is
    // made.
    wptest::FakePlatform f;
    wptest::UseFakePlatform(f, pf::test::MakeTempDir("prog"));
    f.Answer({reply});
    BindAnswerer answer(-1);
    CLinkVantora link(&m, false);
    // Cancelling the choice is no failure: the publication succeeds, no bind request follows and
    // the event keeps its number.
    EXPECT_TRUE(link.upEvent());
    EXPECT_EQ(answer.Seen(), 1);
    EXPECT_EQ(f.Count(), 1u);
    EXPECT_EQ(ev->event_id, 9);
  }
  {
    // A refused bind stops the publication.
    wptest::FakePlatform f;
    wptest::UseFakePlatform(f, pf::test::MakeTempDir("prog"));
    f.Answer({reply, R"({"result":3,"msg":"已绑定"})"});
    // Row 0 carries its id as the text "17", and the bind request has to send it as the number 17.
    BindAnswerer answer(0);
    CLinkVantora link(&m, false);
    EXPECT_FALSE(link.upEvent());
    EXPECT_EQ(link.strMsg, "已绑定");
    EXPECT_EQ(ParseJson(ParseJson(f.Requests().at(1).body)["jsonData"].asString())["id"].asInt(), 17);
  }
}

// ---- groups ----

TEST_F(Link, GroupPayload) {
  const struct {
    const char* name;
    int bXhIco;
    const char* sent;
    int bxhico;
  } cases[] = {{"", 2, "未命名", 0}, {"  ", 3, "未命名", 1}, {"少年,组", 4, "少年 组", 1}};
  // An empty or blank name is replaced by 未命名, a comma inside a name becomes a space, and bXhIco
  // is reduced to 0 or 1: 2 gives 0, while 3 and 4 give 1.
  CLinkVantora link(&m, false);
  g1->MYGUID = "G1";
  g1->ToopType = 2;
  // The fields are year, month, day of the week and day, so this is 4 March with the time left at
  // zero. The payload nevertheless gives 19:30:00 as the time of that day.
  g1->EndTime = SYSTEMTIME{2025, 3, 0, 4};
  g1->Match.eventType = 6;
  ev->city_id = 0;
  for (const auto& c : cases) {
    g1->name = c.name;
    g1->bXhIco = static_cast<BYTE>(c.bXhIco);
    const std::string p = link.GroupPayload(g1);
    const Json::Value v = ParseJson(p);
    ASSERT_TRUE(v.isObject()) << p;
    EXPECT_EQ(v[":groupName"].asString(), c.sent);
    EXPECT_EQ(v[":bxhico"], Json::Value(c.bxhico));
    EXPECT_EQ(v[":endTime"].asString(), "2025-3-4 19:30:00");
    EXPECT_EQ(v[":team"], Json::Value("2"));
    // Type 6 goes through the same mapping as for the event and becomes 9; a city of 0 is sent as
    // 1.
    EXPECT_EQ(v[":eventType_id"], Json::Value(9));
    EXPECT_EQ(v[":city_id"], Json::Value(1));
    EXPECT_EQ(p.rfind("{\":event_group_guid\":\"G1\",\":event_id\":9,", 0), 0u);
  }
}

TEST_F(Link, GroupNumberFromTheReply) {
  const struct {
    const char* reply;
    int number;
  } cases[] = {
      {R"({"result":0,"guid":{"OTHER":"31"}})", 55},
      {R"({"result":0,"guid":{"G1":"31"}})", 31},
      {R"({"result":0,"guid":{"G1":"abc"}})", 0},
      {R"({"result":0,"guid":{"G1":44}})", 44},
  };
  g1->MYGUID = "G1";
  for (const auto& c : cases) {
    // Memory and file start from 55 again, so that the first case proves the number was kept and
    // not merely left by chance.
    g1->Match.event_group_id = 55;
    db.ExecuteSql("UPDATE GroupParameter SET event_group_id=55 WHERE [Group]=?", {g1->id});
    fake.Answer({c.reply});
    CLinkVantora link(&m, false);
    EXPECT_TRUE(link.upGroup(g1)) << c.reply;
    EXPECT_EQ(g1->Match.event_group_id, c.number) << c.reply;
    EXPECT_EQ(Query("SELECT event_group_id FROM GroupParameter WHERE [Group]=?", {g1->id}).AsInt(), c.number)
        << c.reply;
  }
  EXPECT_EQ(Sent(0)["act"].asString(), "group");
  // Without an event number there is nothing to attach the group to, and upGroup refuses.
  ev->event_id = 0;
  CLinkVantora link(&m, false);
  EXPECT_FALSE(link.upGroup(g1));
}

TEST_F(Link, RegistrationPeriod) {
  CLinkVantora link(&m, false);
  // The period is sent under the group's platform number, so a group without one is refused before
  // any request.
  g1->Match.event_group_id = 0;
  EXPECT_FALSE(link.UpGroupRequirement(g1));
  EXPECT_EQ(fake.Count(), 0u);

  g1->Match.event_group_id = 31;
  g1->Match.StartTime = SYSTEMTIME{2025, 1, 0, 2};
  g1->Match.EndTime = SYSTEMTIME{2025, 1, 0, 20};
  // The reply changes the end alone: the start stays at 2 January, the end moves from 20 January
  // to 3 February, and both are stored in the file.
  fake.Answer({R"({"result":0,"endTime":"2025-02-03 08:00:00"})"});
  EXPECT_TRUE(link.UpGroupRequirement(g1));
  EXPECT_EQ(Payload(0), R"({":groupID":31,":methods":2,":beginTime":"2025-1-2",":endTime":"2025-1-20"})");
  EXPECT_EQ(g1->Match.StartTime.wDay, 2);
  EXPECT_EQ(g1->Match.EndTime.wMonth, 2);
  // The payload writes dates without padding (2025-1-2), the file with it (2025-01-02). The first
  // ten characters are the date part of the stored text.
  EXPECT_EQ(Query("SELECT StartTime FROM GroupParameter WHERE [Group]=?", {g1->id}).AsString().substr(0, 10),
            "2025-01-02");
  EXPECT_EQ(Query("SELECT EndTime FROM GroupParameter WHERE [Group]=?", {g1->id}).AsString().substr(0, 10),
            "2025-02-03");
}

TEST_F(Link, GroupListAndDelete) {
  fake.Answer({R"({"result":0,"data":[{"groupName":"甲","event_group_guid":"g","event_group_id":"12",
                  "applyNum":3,"is_bind":true},{"groupName":"乙"}]})"});
  CLinkVantora link(&m, false);
  // The list holds plain pointers to objects made by getGroupList, and the caller deletes them.
  CListEx<webGroup_strut*> list;
  EXPECT_TRUE(link.getGroupList(list, 9, true));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front()->groupName, "甲");
  EXPECT_EQ(list.front()->event_group_id, 12);
  EXPECT_EQ(list.front()->applyNum, 3);
  EXPECT_TRUE(list.front()->is_bind);
  // The second entry has a name and nothing else; its number falls back to 0 and its flag to
  // false.
  EXPECT_EQ(list.back()->event_group_id, 0);
  EXPECT_FALSE(list.back()->is_bind);
  for (webGroup_strut* g : list) delete g;
  const auto req = fake.Requests().at(0);
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(ParseJson(req.body)["event_id"], Json::Value(9));
  EXPECT_FALSE(link.getGroupList(list, 0, true));

  fake.Answer({R"({"result":6,"msg":"有报名"})"});
  // DelGroup returns the platform's own result code rather than true or false, and its payload is
  // the bare group number.
  EXPECT_EQ(link.DelGroup(12), 6);
  EXPECT_EQ(Payload(1), "12");
  EXPECT_EQ(link.strMsg, "有报名");
}

// ---- committee and partners ----

TEST_F(Link, CommitteeNumbersFromTheReply) {
  CLinkVantora link(&m, false);
  // An empty committee is a success with nothing to send.
  EXPECT_TRUE(link.upEventCommission());
  EXPECT_EQ(fake.Count(), 0u);

  const char* names[] = {"甲,乙=丙", "丁"};
  for (const char* name : names) {
    auto* c = new Event_commission;
    c->name = name;
    c->tel = "138";
    c->iType = 3;
    c->webID = 8;
    ASSERT_TRUE(m.addCommission(c));
    ASSERT_TRUE(m.SaveCommission(c));
  }
  // One number comes back for two members. Numbers are matched by position, so the first member
  // changes from 8 to 31 and the second keeps 8, in memory and in the file.
  fake.Answer({R"({"result":0,"newID":[31]})"});
  EXPECT_TRUE(link.upEventCommission());
  const Json::Value items = ParseJson(Payload(0));
  ASSERT_EQ(items.size(), 2u);
  // Both the comma and the equals sign in the name are replaced by spaces.
  EXPECT_EQ(items[0][":commission_name"].asString(), "甲 乙 丙");
  EXPECT_EQ(items[0][":event_id"], Json::Value("9"));
  EXPECT_EQ(items[0][":eventType_id"], Json::Value(3));
  Event_commission* first = ev->CommissionHead;
  EXPECT_EQ(first->webID, 31);
  EXPECT_EQ(first->next->webID, 8);
  EXPECT_EQ(Query("SELECT webID FROM Event_commission WHERE id=?", {first->id}).AsInt(), 31);
  EXPECT_EQ(Query("SELECT webID FROM Event_commission WHERE id=?", {first->next->id}).AsInt(), 8);

  fake.Answer({R"({"result":0,"newID":"31"})"});
  EXPECT_TRUE(link.DelEventCommission());
  // The whole committee is removed by the event number, sent bare and not as an object.
  EXPECT_EQ(Payload(1), "9");
  EXPECT_EQ(Sent(1)["act"].asString(), "deleventCommission");
}

// ---- referees and messages ----

TEST_F(Link, RefereeApplications) {
  web.SetAsuthorizationVal("tok");
  // Of the five entries two are kept. The first is of another type, and the last two have no
  // state; a type given as the text "2" is accepted. The state 4 of the second entry is read as 2.
  fake.Answer({R"({"data":[{"id":1,"type":1,"state":0},
      {"id":2,"type":2,"state":4,"name":"王","openid":"o2","create_time":"2024-05-01 10:20:30.123"},
      {"id":3,"type":"2","state":1},{"type":2},{"id":5,"type":2}]})",
               R"({"links":{"next":"x"},"data":[]})"});
  CLinkVantora link(&m, false);
  CListEx<WebFereeMes*> list;
  int next = -1;
  EXPECT_EQ(link.GetreFereeMess(3, next, &list, false), 2);
  // The call overwrites the -1 in each case: 0 when the reply has no next link, and the asked page
  // plus one, 3 + 1 = 4, when it has.
  EXPECT_EQ(next, 0);
  ASSERT_EQ(list.size(), 2u);
  const WebFereeMes* a = list.front();
  EXPECT_EQ(a->id, 2);
  EXPECT_EQ(a->state, 2);
  EXPECT_EQ(a->openid, "o2");
  EXPECT_EQ(a->create_time.wHour, 10);
  EXPECT_EQ(a->create_time.wMinute, 20);
  // The fraction of a second in the text must not disturb the reading of the time.
  EXPECT_EQ(a->create_time.wSecond, 30);
  EXPECT_EQ(list.back()->state, 1);
  const auto req = fake.Requests().at(0);
  EXPECT_EQ(req.path, "/dc/api/kvex/referees");
  EXPECT_EQ(ParseJson(req.body)["page"], Json::Value(3));
  EXPECT_EQ(link.GetreFereeMess(3, next, &list, false), 0);
  EXPECT_EQ(next, 4);
  for (WebFereeMes* f : list) delete f;
}

TEST_F(Link, DecisionIsRecordedOnlyWhenTheFileHasIt) {
  web.SetAsuthorizationVal("tok");
  fake.Answer({R"({"result":0})"});
  CLinkVantora link(&m, false);
  WebFereeMes a;
  a.id = 2;
  a.name = "王";
  a.state = 1;
  EXPECT_EQ(link.ExamineFereeMess(&a, 1, false), 0);
  // Accepting an applicant also enters the person in the committee table, as a row with iType 17.
  EXPECT_EQ(Query("SELECT count(*) FROM Event_commission WHERE iType=17").AsInt(), 1);
  EXPECT_EQ(ParseJson(fake.Requests().at(0).body), ParseJson(R"({"id":2,"state":1})"));

  // The platform took the decision but the file could not.
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE Event_commission"));
  WebFereeMes b;
  b.id = 3;
  b.name = "李";
  b.state = 1;
  EXPECT_EQ(link.ExamineFereeMess(&b, 1, false), -1);

  fake.Answer({R"({"result":5,"msg":"已处理"})"});
  EXPECT_EQ(link.ExamineFereeMess(&b, 1, false), -1);
  EXPECT_EQ(link.strMsg, "已处理");
  fake.Answer({R"({"ok":0})"});
  EXPECT_EQ(link.ExamineFereeMess(&b, 1, false), -1);
}

TEST_F(Link, MessagesAreStoredOncePerNumber) {
  m.WebPasswd.clear();
  {
    // With both flags set, an empty digest ends in -1 without a login dialog, a message or a
    // request. The answerer would have been seen had a dialog opened.
    LoginAnswerer answer("x", "y");
    CLinkVantora link(&m, true);
    EXPECT_EQ(link.GetMessageA(true), -1);
    EXPECT_EQ(answer.Seen(), 0);
  }
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);

  m.WebPasswd = "d";
  web.SetAsuthorizationVal("tok");
  // Three entries carry two numbers. The return value counts the entries, 3, while the table gets
  // 2 rows and the later m1 replaces the content x with y. The titles stored are derived from the
  // type, which may be text or a number.
  fake.Answer({R"({"data":[{"message_id":"m1","type":16,"msg_content":"x","send_date":"2024-05-01 10:20:30"},
      {"message_id":"m1","type":"16","msg_content":"y"},{"message_id":"m2","type":2}]})"});
  CLinkVantora link(&m, false);
  EXPECT_EQ(link.GetMessageA(false), 3);
  EXPECT_EQ(Query("SELECT count(*) FROM wbMessage").AsInt(), 2);
  EXPECT_EQ(Query("SELECT title FROM wbMessage WHERE mes_id='m1'").AsString(), "裁判员申请加入");
  EXPECT_EQ(Query("SELECT content FROM wbMessage WHERE mes_id='m1'").AsString(), "y");
  EXPECT_EQ(Query("SELECT title FROM wbMessage WHERE mes_id='m2'").AsString(), "拍照申请");
  EXPECT_EQ(fake.Requests().at(0).path, "/dc/api/kvex/messages");
}

TEST_F(Link, MessageNumberAndWechatResults) {
  fake.Answer({R"({"result":0})"});
  CLinkVantora link(&m, false);
  // The quote inside the number must be escaped, or the payload would no longer parse.
  EXPECT_TRUE(link.updateMessage("a\"b", false));
  EXPECT_EQ(ParseJson(Payload(0))["message_id"].asString(), "a\"b");

  const struct {
    const char* reply;
    int code;
  } cases[] = {{R"({"result":0})", 0}, {R"({"result":7,"msg":"x"})", 1}, {R"({"result":"7"})", 0}};
  // Codes come down to 0 or 1: a numeric 7 is a refusal, but the text "7" is not taken as a code
  // and gives 0.
  for (const auto& c : cases) {
    fake.Answer({c.reply});
    EXPECT_EQ(link.wechatMsg("{\"a\":1}", false), c.code) << c.reply;
  }
  EXPECT_EQ(Payload(1), "{\"a\":1}");
  // The handler takes over from the queued replies. A server error gives -1, apart from the 1 of a
  // refusal.
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{500, ""}; });
  EXPECT_EQ(link.wechatMsg("x", false), -1);
}

// ---- field results ----

TEST_F(Link, RefereeResultsMergeIntoTheRound) {
  web.SetAsuthorizationVal("tok");
  g1->Match.event_group_id = 31;
  g1->Match.eventType = 2;
  CListEx<RefereeArrange*> list;
  // Seat 1 is already held with two pictures, so its entry in the reply must update this object
  // rather than add another.
  auto* old = new RefereeArrange;
  old->Group = 31;
  old->Bout = 2;
  old->Seat = 1;
  for (const char* addr : {"p1", "p2"}) {
    auto* img = new RefereeImagPath;
    img->sWebpath = addr;
    old->Images.AddTail(img);
  }
  list.AddTail(old);
  std::string chinese;
  // Thirty characters of three UTF-8 bytes each, to meet the limit on the referee's name with text
  // that is not ASCII.
  for (int i = 0; i < 30; ++i) chinese += "王";
  Json::Value reply;
  // A result other than 0 does not stop the merge when data comes along: the text is shown, the
  // entries are taken and the call returns 0.
  reply["result"] = 3;
  reply["msg"] = "部分";
  // Seat 1 gets its numbers as text and seat 2 as a number; both have to be matched by value.
  reply["data"][0]["seat_num"] = "1";
  reply["data"][0]["p1_integra"] = "2";
  reply["data"][0]["create_name"] = std::string(60, 'a');
  reply["data"][0]["match_result"] = 1;
  reply["data"][0]["update_time"] = "2024-05-01 10:20:30.5";
  reply["data"][0]["exchange"] = "1";
  reply["data"][1]["seat_num"] = 2;
  reply["data"][1]["create_name"] = chinese;
  reply["data"][1]["match_result_img"][0] = "u1";
  fake.Answer({Json::FastWriter().write(reply)});
  CLinkVantora link(&m, false);
  EXPECT_EQ(link.getMatchResults(&list, g1, 2, 0, 0), 0);
  EXPECT_EQ(link.strMsg, "部分");
  EXPECT_EQ(pf::test::Ui()->LastText(), "部分");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(old->p1, 2.0f);
  // The name is cut to 49 places, a Chinese character taking two: 60 letters become 49, and 30
  // characters become 24, since 24 x 2 = 48 and one more would make 50. The cut falls between
  // characters, hence 24 x 3 bytes below.
  EXPECT_EQ(old->Referee, std::string(49, 'a'));
  EXPECT_EQ(old->update, "2024/05/01 10:20:30");
  EXPECT_EQ(old->exchange, 1);
  // The entry for seat 1 brings no pictures, so the old ones are marked as deleted but stay in the
  // list.
  for (const RefereeImagPath* img : old->Images) EXPECT_TRUE(img->isDel);
  const RefereeArrange* added = list.back();
  // The new entry takes its group and round from the call, since the reply names the seat alone.
  // Its positive id comes from being saved to the file.
  EXPECT_EQ(added->Group, 31);
  EXPECT_EQ(added->Bout, 2);
  EXPECT_EQ(added->Seat, 2);
  EXPECT_EQ(added->Referee, chinese.substr(0, 24 * 3));
  ASSERT_EQ(added->Images.size(), 1u);
  EXPECT_GT(added->id, 0);
  EXPECT_EQ(Query("SELECT count(*) FROM arrange WHERE [Group]=31 AND Bout=2").AsInt(), 2);
  const Json::Value sent = Sent(0);
  EXPECT_EQ(sent["act"].asString(), "getMatchResults");
  EXPECT_EQ(sent["group_id"], Json::Value(31));
  // With 0 in the last two arguments the request covers the whole round and no seat is named.
  EXPECT_FALSE(sent.isMember("seat_num"));
  for (RefereeArrange* r : list) delete r;
}

TEST_F(Link, BoardRecognition) {
  web.SetAsuthorizationVal("tok");
  // The raw string has its own delimiter x because the board text contains a closing bracket
  // followed by a quote, which would end a plain one. The counts are joined with a comma after
  // each, which gives "3,4,".
  fake.Answer({R"x({"error":0,"data":{"sgf":"(;)","goMatrix":"m","img":"i","goCount":["3","4"]}})x"});
  CLinkVantora link(&m, false);
  ChessRecognition r;
  r.sgf = "old";
  EXPECT_EQ(link.getChessRecognition(r, 31, 2, 1, 0), 0);
  EXPECT_EQ(r.goCount, "3,4,");
  EXPECT_EQ(r.sgf, "(;)");
  EXPECT_EQ(r.sWebpath, "i");
  EXPECT_EQ(fake.Requests().at(0).path, "/dc/api/kvex/chess-recognition/get-chess-result");
  fake.Answer({R"({"error":1,"msg":"无"})"});
  EXPECT_EQ(link.getChessRecognition(r, 31, 2, 1, 0), -1);
  // A reply with an error leaves the earlier result in place.
  EXPECT_EQ(r.sgf, "(;)");
}

TEST_F(Link, OnlineBoardObject) {
  ev->title = "杯";
  g1->name = "甲组";
  g1->Match.eventType = 1;
  Echessboard_data board;
  board.device_id = "dev";
  board.seat_num = 3;
  // Adds a clock for one side; 0 is black. White is given none here, so the object has black_rules
  // but no white_rules.
  auto clock = [&](int side) {
    auto* c = new Chessclock_sd_Basics;
    c->order = static_cast<BYTE>(side);
    board.Clocks.AddTail(c);
  };
  clock(0);
  player black;
  black.name = "黑";
  black.webLoginID = 12;
  CLinkVantora link(&m, false);
  // A null player is allowed: the side gets a fixed placeholder for its name and no nation field.
  Json::Value o = link.OnlineChessObject(g1, &black, nullptr, &board, 2, nullptr);
  EXPECT_EQ(o["gname"].asString(), "杯甲组(第2轮3台)");
  EXPECT_EQ(o["gtype"], Json::Value(2));
  EXPECT_EQ(o["black_pid"], Json::Value(12));
  EXPECT_EQ(o["White"].asString(), "黑方名称");
  EXPECT_FALSE(o.isMember("wnation"));
  EXPECT_FALSE(o.isMember("chess_id"));
  // The round has no entry in MessList yet, so the times fall back to 9:00 and 23:00 of the
  // current day.
  const std::string today = me::DateText(me::LocalNow());
  EXPECT_EQ(o["gdate"].asString(), today + " 9:00");
  EXPECT_EQ(o["endtime"].asString(), today + " 23:00");
  ASSERT_TRUE(o["black_rules"].isArray());
  EXPECT_EQ(o["black_rules"][0]["time_left"], Json::Value("3600"));
  EXPECT_FALSE(o.isMember("white_rules"));

  // With a second seat number the name changes its form, from 第2轮3台 to 第2轮3场4台.
  board.seat_num1 = 4;
  auto* mess = new BoutMess;
  mess->Bout = 2;
  // Date, start and end are separated by semicolons. They are padded on sending, so 2025-3-4 with
  // 9:05 becomes 2025-03-04 09:05. The entry applies because its Bout equals the round asked for.
  mess->Mess = "2025-3-4;9:05;11:30";
  g1->MessList.AddTail(mess);
  const std::string id = "c1";
  o = link.OnlineChessObject(g1, &black, &black, &board, 2, &id);
  EXPECT_EQ(o["gname"].asString(), "杯甲组(第2轮3场4台)");
  EXPECT_EQ(o["gdate"].asString(), "2025-03-04 09:05");
  EXPECT_EQ(o["endtime"].asString(), "2025-03-04 11:30");
  EXPECT_EQ(o["chess_id"].asString(), "c1");
  EXPECT_EQ(o["plan_data"]["seat_num1"], Json::Value(4));
}

TEST_F(Link, BoardsOfAGroup) {
  CLinkVantora link(&m, false);
  // With no boards at all the result is -1. Once a board exists, a group that has none of its own
  // gives 0 and sends nothing, as the call for g1 below shows.
  EXPECT_EQ(link.addOnlineChess(g1, 1, false), -1);
  auto* board = new Echessboard_data;
  board->Group = g2->id;
  board->seat_num = 1;
  ev->Eboards.AddTail(board);
  fake.Answer({R"({"result":0,"chess_id":"c9"})"});
  // The two sides of table 1 in round 1, as the pairings publisher reads them.
  for (const auto& [name, side] : {std::pair{"黑", 0}, std::pair{"白", 1}}) {
    // Side 0 becomes entrant number 1 with platform id 40, side 1 number 2 with 41. The pairing
    // row refers to the entrant through LastInsertId, so it has to follow this insert directly.
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement([Group],number,name,iType,webLoginID) VALUES (?,?,?,0,?)",
                              {g2->id, side + 1, name, 40 + side}));
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO Rival(playid,Bout,Seat,[order]) VALUES (?,1,1,?)",
                              {static_cast<int>(db.LastInsertId()), side}));
  }
  EXPECT_EQ(link.addOnlineChess(g1, 1, false), 0);
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_EQ(link.addOnlineChess(g2, 1, false), 0);
  ASSERT_EQ(fake.Count(), 1u);
  EXPECT_EQ(fake.Requests().at(0).path, "/m/workerman/SoftwareChess/addOnlineChess");
  EXPECT_EQ(Sent(0)["White"].asString(), "白");
  EXPECT_EQ(Sent(0)["black"].asString(), "黑");
  // The entrants' platform ids go with them.
  EXPECT_EQ(Sent(0)["black_pid"].asInt(), 40);
  EXPECT_EQ(Sent(0)["white_pid"].asInt(), 41);
  // A board whose table has no pairing registers nothing.
  board->seat_num = 2;
  EXPECT_EQ(link.addOnlineChess(g2, 1, false), 0);
  EXPECT_EQ(fake.Count(), 1u);
}

// ---- parameters ----

TEST_F(Link, GroupAndTeamParameterLists) {
  g1->Match.event_group_id = 31;
  // The quote has to survive the hand-built text, and the two ifbjb values differ so that their
  // places in the list can be told apart.
  g1->time = "9\"00";
  g1->ifbjb = 4;
  g1->ifbjb1 = 6;
  g1->victory = 2.5f;
  CLinkVantora link(&m, false);
  const std::string p = link.GroupParameterPayload(g1);
  const Json::Value list = ParseJson(p);
  ASSERT_TRUE(list.isArray()) << p;
  // The entries are checked by position below, so adding or moving a parameter in the payload
  // shifts these indexes.
  ASSERT_EQ(list.size(), 93u);
  EXPECT_EQ(list[1][":parameterValue"].asString(), "9\"00");
  EXPECT_EQ(list[24][":parameterName"].asString(), "victory");
  EXPECT_EQ(list[24][":parameterValue"].asString(), "2.5");
  for (int i : {37, 38}) EXPECT_EQ(list[i][":parameterValue"].asString(), "4");
  // The second value, ifbjb1, is sent under the same name ifbjb and told apart by iType 1.
  for (int i : {60, 61}) {
    EXPECT_EQ(list[i][":parameterName"].asString(), "ifbjb");
    EXPECT_EQ(list[i][":parameterValue"].asString(), "6");
    EXPECT_EQ(list[i][":iType"], Json::Value(1));
  }
  EXPECT_EQ(list[92][":parameterName"].asString(), "Match_xhBalance");
  EXPECT_EQ(list[92][":iType"], Json::Value(0));
  // Every value goes as text, numbers included: the victory of 2.5 is sent as "2.5".
  for (const Json::Value& item : list) EXPECT_TRUE(item[":parameterValue"].isString());
  EXPECT_EQ(p.rfind("[{\":group_id\":31,\":parameterName\":\"datFormat\",", 0), 0u);

  const Json::Value troop = ParseJson(link.TroopParameterPayload());
  ASSERT_EQ(troop.size(), 12u);
  EXPECT_EQ(troop[0][":parameterValue"].asString(), "EVT-1");
  EXPECT_EQ(troop[11][":parameterName"].asString(), "GroupSum");

  fake.Answer({R"({"result":0})"});
  EXPECT_TRUE(link.upGroupParameter(g1));
  // The upload must send exactly the text of the builder, so the checks above hold for the request
  // as well.
  EXPECT_EQ(Payload(0), p);
  g1->Match.event_group_id = 0;
  EXPECT_FALSE(link.upGroupParameter(g1));
}

TEST_F(Link, RoundParameters) {
  ev->pCurGroup = g1;
  g1->Match.event_group_id = 31;
  g1->doneBout = 0;
  CLinkVantora link(&m, false);
  // Round 1 lies beyond doneBout 0, so there is nothing to send and the call succeeds. After
  // doneBout is raised to 2 the same holds while the file has no row for the round.
  EXPECT_TRUE(link.upBoutParameter(1, 5));
  EXPECT_EQ(fake.Count(), 0u);
  g1->doneBout = 2;
  EXPECT_TRUE(link.upBoutParameter(1, 5));  // no row for the round
  EXPECT_EQ(fake.Count(), 0u);
  ASSERT_TRUE(db.ExecuteSql(
      "INSERT INTO BoutParameter([Group],Bout,evite,move,tcNull,priority,[order],beginBout,UpPoints,Mess) "
      "VALUES (?,1,2,7,0,1,3,1,1.5,?)",
      {g1->id, "上午\"9点\""}));
  fake.Answer({R"({"result":2,"msg":"拒绝"})"});
  EXPECT_FALSE(link.upBoutParameter(1, 5));
  EXPECT_EQ(pf::test::Ui()->LastText(), "拒绝");  // shown whatever the flag says
  const std::string p = Payload(0);
  const Json::Value v = ParseJson(p);
  ASSERT_TRUE(v.isObject()) << p;
  // These two flags travel as quoted text while the fields checked below them are numbers, so the
  // raw payload is searched.
  EXPECT_NE(p.find("\":upDown\":\"1\""), std::string::npos);
  EXPECT_NE(p.find("\":tcNull\":\"0\""), std::string::npos);
  EXPECT_EQ(v[":Mess"].asString(), "上午\"9点\"");
  // The value comes from the [order] column, 3 in the row above; seatNum is the second argument of
  // the call.
  EXPECT_EQ(v[":short"], Json::Value(3));
  EXPECT_EQ(v[":UpPoints"].asDouble(), 1.5);
  EXPECT_EQ(v[":seatNum"], Json::Value(5));
}

TEST_F(Link, TeamBoardItems) {
  g1->Match.event_group_id = 31;
  g1->iThs = 3;
  // Adds an entrant of 红队 with a round 2 pairing. The order is pasted into the statement as text
  // so that NULL can be given as well as a number. LastInsertId is read before the second insert,
  // which would change it.
  auto entrant = [&](const char* name, int seat, int loginId, const char* order) {
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO achievement([Group],number,name,troop,iType,webLoginID) VALUES (?,?,?,?,0,?)",
                              {g1->id, seat, name, "红队", loginId}));
    const long long id = db.LastInsertId();
    EXPECT_TRUE(db.ExecuteSql(std::string("INSERT INTO Rival(playid,Bout,Seat,[order],integral,jf,score,result,"
                                          "warning,move) VALUES (?,2,?,") +
                                  order + ",1.5,2,0.5,1,0,2)",
                              {id, seat}));
  };
  // Seat 2 is entered before seat 1 to show that the items follow the seats and not the order of
  // entry.
  entrant("乙", 2, 0, "NULL");
  entrant("甲", 1, 88, "255");
  entrant("丙", 4, 0, "0");  // beyond the boards of a match
  CLinkVantora link(&m, false);
  std::string pending;
  EXPECT_TRUE(link.FindSubPlay(g1, "红队", 2, 7, pending));
  EXPECT_EQ(fake.Count(), 0u);  // held until the batch is full
  // pending holds the items joined by commas without brackets, ready to be appended to; the
  // brackets make it an array for parsing.
  const Json::Value items = ParseJson("[" + pending + "]");
  ASSERT_EQ(items.size(), 2u) << pending;
  // The first item is cut out up to and including its closing brace, to check the exact order and
  // quoting. The order 255 gives first "2" and rival "0".
  EXPECT_EQ(pending.substr(0, pending.find("},") + 1),
            "{\":participantID\":88,\":bout\":2,\":group_id\":31,\":seatNum\":7,\":seatNum1\":1,\":isTeam\":\"0\","
            "\":isDel\":\"0\",\":first\":\"2\",\":rival\":\"0\",\":integral\":1.5,\":jf\":2,\":score\":0.5,"
            "\":result\":1,\":warining\":0,\":upDown\":2,\":compositor\":0}");
  // Skips the brace and the comma. This entrant has login id 0 and a NULL order, so participantID,
  // first and rival are left out altogether instead of being sent as 0.
  const std::string second = pending.substr(pending.find("},") + 2);
  EXPECT_EQ(second.rfind("{\":bout\":2,", 0), 0u);
  EXPECT_EQ(second.find("\":first\""), std::string::npos);
  EXPECT_EQ(second.find("\":rival\""), std::string::npos);
  EXPECT_TRUE(items[1].isObject());
  // A team without entrants adds nothing and is no failure.
  EXPECT_TRUE(link.FindSubPlay(g1, "无队", 2, 7, pending));
}

}  // namespace
