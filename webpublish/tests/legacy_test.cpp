// The older platform client and entry-list dialog against the fake: the
// form-style requests, the JSON builders over a competition file, and the
// download dialog driven by object names.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <fstream>
#include <memory>

#include "datastore/DateBise.h"
#include "fake_platform.h"
#include "login_script.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/player.h"
#include "platform/textcodec.h"
#include "test_support.h"
#include "webpublish/DownloadName.h"
#include "webpublish/LinkData.h"

// Static forwarders to the list builders and the sender of CLinkData, so that the tests can call
// each step alone. Names and Groups pass 0; with it GetEent_group returns both groups of the
// fixture, as BuildersOverTheFile checks.
struct CLinkDataAccess {
  static Json::Value Teams(CLinkData& l) { return l.GetTeamList(); }
  static Json::Value Names(CLinkData& l) { return l.GetNameList(0); }
  static Json::Value Groups(CLinkData& l) { return l.GetEent_group(0); }
  static Json::Value Event(CLinkData& l) { return l.GetEvent(); }
  static Json::Value Post(CLinkData& l, const Json::Value& p) { return l.postWebData(p); }
};

namespace {

using wptest::ParseJson;

// A competition of two groups (the second without an address), three
// entrants in teams "A", "B", "A" and one without a team.
class Legacy : public ::testing::Test {
 protected:
  // The order matters: the file is built before SetDateBise reads it into m, and the non-null
  // pSysParameter shows that the load worked. A failed ASSERT here also keeps the test body from
  // running on half-built data.
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}};
    path = pf::test::MakeTempDir("legacy") + "/legacy.kvex";
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
  }
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }
  // The team is a DbValue rather than text so that a caller can pass a null one. The ASSERT ends
  // just this helper; the calling test goes on and fails at its own counts.
  void AddEntrant(int group, const char* name, const DbValue& troop, int number) {
    ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement ([Group],[name],number,troop,iType) VALUES (?,?,?,?,0)",
                              {DbValue(group), DbValue(name), DbValue(number), troop}));
  }

  std::string path;
  CDateBise db;
  // Holds the address of db after SetUp. Members are destroyed in reverse order of declaration, so
  // m has to stay declared after db.
  CMainDataSever m;
  wptest::FakePlatform fake;
};

TEST_F(Legacy, BuildersOverTheFile) {
  const int g1 = m.GroupHead->id;
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET [add]='体育馆' WHERE id=?", {DbValue(g1)}));
  // A NULL address, not an empty one: the groups builder is expected to turn it into the number 0
  // further down.
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET [add]=NULL WHERE id<>?", {DbValue(g1)}));
  AddEntrant(g1, "张三", "A", 1);
  AddEntrant(g1, "李四", "B", 2);
  AddEntrant(g1, "王五", "A", 3);
  AddEntrant(g1, "赵六", DbValue(), 4);
  CLinkData link(&m);

  // Without a team list every team id is 0.
  const Json::Value before = CLinkDataAccess::Names(link);
  ASSERT_EQ(before.size(), 4u);
  for (const Json::Value& n : before) EXPECT_EQ(n["team_id"].asInt(), 0);

  // Distinct team names are numbered from 1 in order of appearance, so the second "A" adds no
  // entry and the null team gets none. The call also leaves the list in link, which is why the
  // same Names call gives other ids afterwards.
  EXPECT_EQ(CLinkDataAccess::Teams(link),
            ParseJson(R"([{"team_id":1,"teamName":"A"},{"team_id":2,"teamName":"B"}])"));
  const Json::Value names = CLinkDataAccess::Names(link);
  ASSERT_EQ(names.size(), 4u);
  // By entrant: 张三 in "A" gives 1, 李四 in "B" gives 2, 王五 in "A" gives 1 again, and 赵六 without a
  // team stays at 0.
  const int wantTeams[] = {1, 2, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(names[i]["team_id"].asInt(), wantTeams[i]);
    EXPECT_EQ(names[i]["short"].asInt(), i + 1);
    EXPECT_EQ(names[i]["event_group_id"].asInt(), g1);
  }
  EXPECT_EQ(names[0]["otherName"].asString(), "张三");

  const Json::Value groups = CLinkDataAccess::Groups(link);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0]["groupName"].asString(), "甲组");
  EXPECT_EQ(groups[0]["address"].asString(), "体育馆");
  // A JSON null would also read as 0 through asInt, so the type is checked apart from the value.
  EXPECT_TRUE(groups[1]["address"].isInt());
  EXPECT_EQ(groups[1]["address"].asInt(), 0);
  EXPECT_TRUE(groups[0]["beginTime"].isString());

  EXPECT_EQ(CLinkDataAccess::Event(link)[0]["title"].asString(), m.pSysParameter->title);
  EXPECT_EQ(CLinkDataAccess::Event(link)[0]["id"].asInt(), 0);
}

TEST_F(Legacy, ParameterTextAndRequests) {
  // Json::Value keeps object members sorted by key, so a comes first although b was added first.
  // The space becomes %20, the slash %2F and 中 its three UTF-8 bytes, while the four marks in c
  // pass unescaped.
  Json::Value p(Json::objectValue);
  p["b"] = "x y/中";
  p["a"] = 8;
  p["c"] = "-._~";
  EXPECT_EQ(CLinkData::ParamText(p), "a=8&b=x%20y%2F%E4%B8%AD&c=-._~");

  // The first reply serves sendData and the second the POST below. Its middle row has no
  // comment_title and is passed over, so three rows give two messages.
  fake.Answer({R"({"datArr":{"rows":[{"comment_title":"通知一"},{"x":1},{"comment_title":"通知二"}]}})",
               R"({"result":0})"});
  CLinkData link(&m);
  link.sendData(0);
  EXPECT_EQ(fake.Requests().at(0).method, "GET");
  EXPECT_EQ(fake.Requests().at(0).path,
            "/api/get?act=getNoticeList&field=noticeType%2Ccomment_title%2CaddTime&order=DESC&page=1&rows=8&sort="
            "addTime");
  const auto shown = pf::test::Ui()->Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "通知一");
  EXPECT_EQ(shown[1].text, "通知二");

  Json::Value post(Json::objectValue);
  post["act"] = "x";
  EXPECT_EQ(CLinkDataAccess::Post(link, post), ParseJson(R"({"result":0})"));
  EXPECT_EQ(fake.Requests().at(1).method, "POST");
  EXPECT_EQ(fake.Requests().at(1).path, "/api/post");
  EXPECT_EQ(fake.Requests().at(1).body, "act=x");
  // A null value is turned away before any request, so the count stays at the two already made.
  EXPECT_TRUE(CLinkDataAccess::Post(link, Json::Value()).isNull());
  EXPECT_EQ(fake.Count(), 2u);
}

TEST_F(Legacy, EventListLogin) {
  const struct {
    const char* reply;
    bool ok;
    bool digestKept;
  } cases[] = {
      {R"({"result":0,"data":[]})", true, true},
      {R"({"result":1,"msg":"密码错误"})", false, false},
      {R"({"result":3,"msg":"暂停服务"})", false, true},
  };
  // Result 1 empties the held digest, so a later call has to ask for the login again; result 3 is
  // refused too but keeps it. An empty data array still counts as success and must not come back
  // as null.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    pf::test::Ui()->Clear();
    m.WebLoginName = "alice";
    m.WebPasswd = "d1";
    fake.Answer({k.reply});
    // The fake keeps its requests across the passes, so the count taken before the call is the
    // index of this pass's request.
    const size_t before = fake.Count();
    CLinkData link(&m);
    const Json::Value r = link.GetWebEventList();
    EXPECT_EQ(r.isNull(), !k.ok);
    EXPECT_EQ(fake.Requests().at(before).path, "/api/get?act=getEventList&p=d1&u=alice");
    EXPECT_EQ(m.WebPasswd.empty(), !k.digestKept);
    if (!k.ok) { EXPECT_EQ(pf::test::Ui()->LastText(), ParseJson(k.reply)["msg"].asString()); }
  }

  // A cancelled login sends nothing.
  m.WebPasswd.clear();
  {
    // The digest was emptied above, so both calls below have to ask. Each opens the login once and
    // is cancelled, which makes the two sightings.
    LoginAnswerer cancel("bob", "pw", false);
    const size_t before = fake.Count();
    EXPECT_FALSE(CLinkData(&m).UseLogin());
    EXPECT_TRUE(CLinkData(&m).GetWebEventList().isNull());
    EXPECT_EQ(fake.Count(), before);
    EXPECT_EQ(cancel.Seen(), 2);
  }
  // A typed login is held as name and digest.
  {
    LoginAnswerer ok("bob", "pw");
    EXPECT_TRUE(CLinkData(&m).UseLogin());
    EXPECT_EQ(m.WebLoginName, "bob");
    EXPECT_EQ(m.WebPasswd, md5(std::string("pw")));
  }
}

TEST_F(Legacy, NoServer) {
  // Replaces the settings of the fake with a loopback port where no server is expected, so the
  // connection itself fails. The temporary stream is closed at the end of this statement, before
  // CLinkData can read the file.
  std::ofstream(std::string(::getenv("TAVRIX_PROGRAM_DIR")) + "/deploy.ini")
      << "[Platform]\nPairingApiBase=http://127.0.0.1:1\n";
  m.WebLoginName = "alice";
  m.WebPasswd = "d1";
  EXPECT_TRUE(CLinkData(&m).GetWebEventList().isNull());
  EXPECT_EQ(pf::test::Ui()->LastText(), "连接服务器失败");
}

// The dialog over a roster of one individual without an identity number
// and one team whose member has "110101".
class DownloadNameTest : public Legacy {
 protected:
  // Chains the roster as loner, then team, with member inside team. The group number 77 is what
  // the dialog must send as id.
  void SetUp() override {
    Legacy::SetUp();
    m.WebLoginName = "alice";
    m.WebPasswd = "d1";
    m.pSysParameter->pCurGroup = m.GroupHead;
    m.GroupHead->Match.event_group_id = 77;
    // A lone space has to count as no number, and the trailing space in member's number has to be
    // ignored, for the marks expected in ListMarksAndImport.
    loner.IDNumber = " ";
    loner.next = &team;
    member.IDNumber = "110101 ";
    team.AppendMember(&member);
  }
  // member belongs to the fixture by value, so it is taken off the team's list while both objects
  // still exist.
  void TearDown() override {
    team.ClearMembers();
    Legacy::TearDown();
  }
  // The rows mix ids and sexes given as numbers and as text, a number with a leading space, an
  // empty team, an empty identity number and fields present in one row alone, so each reading rule
  // meets a case.
  static std::string Rows() {
    return R"({"result":0,"data":[)"
           R"({"idCardID":11,"idCardName":"一","idCard":" 110101","sex":0,"teamName":"红","tel":"1"},)"
           R"({"idCardID":"12","idCardName":"二","idCard":"2","sex":"1","teamName":"","birthday":"2000-01-02"},)"
           R"({"idCardID":13,"idCardName":"三","idCard":"3","sex":0,"teamName":"蓝"},)"
           R"({"idCardID":14,"idCardName":"四","idCard":"","sex":0,"teamName":"蓝"},)"
           R"({"idCardID":15,"idCardName":"五","idCard":"5","sex":0,"teamName":"绿","createTime":"t5"}]})";
  }
  // Sets the check state through the model, as a click on the box in the first column would,
  // without needing screen positions.
  void Tick(CDownloadName& dlg, int row) {
    QAbstractItemModel* model = dlg.findChild<QTreeView*>("list1049")->model();
    model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
  }
  bool Ticked(CDownloadName& dlg, int row) {
    QAbstractItemModel* model = dlg.findChild<QTreeView*>("list1049")->model();
    return model->data(model->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
  }

  player loner, team, member;
  // The dialog writes the head of the list of new players here through the address it is given.
  // The test owns those players and deletes them.
  player* made = nullptr;
};

TEST_F(DownloadNameTest, ListMarksAndImport) {
  fake.Answer({Rows()});
  CDownloadName dlg(&m, &made, &loner);
  dlg.show();
  ASSERT_EQ(fake.Count(), 1u);
  const Json::Value sent = ParseJson(fake.Requests()[0].body);
  EXPECT_EQ(fake.Requests()[0].path, "/api/get");
  EXPECT_EQ(sent["act"].asString(), "groupEntryName");
  EXPECT_EQ(sent["id"], Json::Value(77));
  EXPECT_EQ(sent["u"].asString(), "alice");
  EXPECT_EQ(dlg.findChild<QLabel*>("static2036")->text(), "总人数:5");
  ASSERT_EQ(dlg.Items().size(), 5u);
  // The mark means that the identity number is already on the roster: " 110101" in the row and
  // "110101 " of the team's member are equal once the spaces are dropped.
  EXPECT_EQ(dlg.CellText(0, 0), "[*]红");
  EXPECT_EQ(dlg.CellText(2, 0), "蓝");
  EXPECT_EQ(dlg.CellText(3, 0), "[*]蓝");  // no number, like the roster's individual
  EXPECT_EQ(dlg.CellText(1, 2), "女");
  EXPECT_EQ(dlg.CellText(1, 3), "2000-01-02");
  EXPECT_EQ(dlg.CellText(4, 6), "t5");
  dlg.findChild<QPushButton*>("button1279")->click();
  for (int r = 0; r < 5; ++r) EXPECT_TRUE(Ticked(dlg, r));
  dlg.findChild<QPushButton*>("button1280")->click();
  // The second button leaves the ticks on unmarked rows alone; rows 0 and 3 carry the mark and
  // lose theirs.
  const bool wantNew[] = {false, true, true, false, true};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Ticked(dlg, r), wantNew[r]) << r;

  CDownloadName pick(&m, &made, &loner);
  pick.show();
  Tick(pick, 1);
  Tick(pick, 4);
  pick.findChild<QPushButton*>("button1")->click();
  EXPECT_EQ(pick.result(), QDialog::Accepted);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->next, nullptr);
  EXPECT_EQ(made->next->next, nullptr);
  // The list comes out in reverse: row 4 (id 15) heads it and row 1 (id 12) follows. The sex is
  // flipped on the way in, 0 becoming 1 and "1" becoming 0, and an empty team name becomes 个人.
  EXPECT_EQ(made->webLoginID, 15);
  EXPECT_EQ(made->name, "五");
  EXPECT_EQ(made->sex, 1);
  EXPECT_EQ(made->next->webLoginID, 12);
  EXPECT_EQ(made->next->troop, "个人");
  EXPECT_EQ(made->next->sex, 0);
  // The second player goes first, since its address is held in the first.
  delete made->next;
  delete made;
  made = nullptr;

  // Rows but none ticked: OK, nothing made.
  CDownloadName none(&m, &made, &loner);
  none.show();
  none.findChild<QPushButton*>("button1")->click();
  EXPECT_EQ(none.result(), QDialog::Accepted);
  EXPECT_EQ(made, nullptr);
}

TEST_F(DownloadNameTest, FailuresLeaveTheListEmpty) {
  const struct {
    const char* reply;
    const char* shown;
    bool digestKept;
  } cases[] = {
      {R"({"result":1,"msg":"请重新登录"})", "请重新登录", false},
      {R"({"result":4,"msg":"没有该组"})", "没有该组", true},
      {R"({"result":0})", "", true},
      {"not json", "服务通讯错误", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    pf::test::Ui()->Clear();
    m.WebPasswd = "d1";
    fake.Answer({k.reply});
    CDownloadName dlg(&m, &made, &loner);
    dlg.show();
    EXPECT_EQ(dlg.Items().size(), 0u);
    EXPECT_EQ(dlg.findChild<QLabel*>("static2036")->text(), "总人数:0");
    EXPECT_EQ(m.WebPasswd.empty(), !k.digestKept);
    // The first message is compared, and the case with an empty text is skipped because a reply
    // without data has no text to show.
    if (*k.shown) { EXPECT_EQ(pf::test::Ui()->Messages().front().text, k.shown); }
    dlg.findChild<QPushButton*>("button1")->click();
    EXPECT_EQ(pf::test::Ui()->LastText(), "当前报表人数为空，无法下载");
    EXPECT_TRUE(dlg.isVisible());
  }
  // A cancelled login: no request, the label as it was.
  m.WebPasswd.clear();
  LoginAnswerer cancel("alice", "pw", false);
  const size_t before = fake.Count();
  CDownloadName dlg(&m, &made, &loner);
  dlg.show();
  EXPECT_EQ(cancel.Seen(), 1);
  EXPECT_EQ(fake.Count(), before);
  // Without a request the label keeps its bare text, whereas a fetch that failed sets the count to
  // 0.
  EXPECT_EQ(dlg.findChild<QLabel*>("static2036")->text(), "总人数");
}

}  // namespace
