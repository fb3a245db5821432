// Ratings, level titles and the results-table manager against the fake
// platform.
#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <sstream>

#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "publish_fixture.h"
#include "report/ReportMainDlg.h"
#include "webpublish/ResultsAdm.h"

namespace {

using wptest::ParseJson;

// Checks how platform answers become ratings, K values and level titles, how rating changes are
// reported, and how the dialogs list, delete and name results tables. Most tests set the answers
// with Reply or a handler, make one call, and then compare the return code, the event's fields and
// the recorded request. The shell opener is replaced by one that notes its target in "opened", so
// the report page is never really shown. That opener points into the fixture and has to be removed
// before the fixture goes. The dialog tests find widgets by numeric object names and click them.
class Rating : public wptest::PublishBase {
 protected:
  void SetUp() override {
    Build();
    ui::SetShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    ui::SetShellOpener(nullptr);
    wptest::PublishBase::TearDown();
  }
  // Bands are appended in the order given, without sorting. Score is the lowest rating a band
  // covers: with 0, 2000 and 2400, a rating of 2100 falls into the band of 2000 and gets K 20.
  void Bands(std::initializer_list<std::pair<float, float>> bands) {
    for (const auto& [score, k] : bands) {
      auto* b = new RatingScore_K;
      b->Score = score;
      b->K = k;
      ev->KSections.AddTail(b);
    }
  }

  std::vector<std::string> opened;
};

TEST_F(Rating, RatingAndKFromTheBands) {
  ev->type = 1;
  ev->start_rank = 1500;
  Bands({{0, 40}, {2000, 20}, {2400, 10}});
  // The bands override the platform's K, so 2100 with K 30 gives 20. The data may be an object or
  // an array, with numbers or texts. Result 15, an unknown player, still succeeds with the start
  // rank 1500 and its band's K 40.
  const struct {
    const char* reply;
    int answer;
    float rating;
    int k;
  } cases[] = {
      {R"({"result":0,"data":{"ratin_V":2100,"ratin_K":30}})", 0, 2100, 20},
      {R"({"result":0,"data":[{"ratin_V":"2450.5","ratin_K":"12"}]})", 0, 2450.5f, 10},
      {R"({"result":0,"data":[]})", 1, -1, -1},
      {R"({"result":15,"data":null,"msg":"无此人"})", 0, 1500, 40},
      {R"({"result":3,"data":1,"msg":"不行"})", 1, -1, -1},
      {R"({"result":0})", 1, -1, -1},
  };
  CLinkVantora link(&m, false);
  for (const auto& c : cases) {
    Reply({c.reply});
    // Starting both outputs at -1 shows that a failed lookup leaves them untouched.
    float rating = -1;
    int k = -1;
    EXPECT_EQ(link.getRating("110101199001011234", 2, 12, &rating, &k, false), c.answer) << c.reply;
    EXPECT_EQ(rating, c.rating) << c.reply;
    EXPECT_EQ(k, c.k) << c.reply;
  }
  const Json::Value sent = ParseJson(fake.Requests().front().body);
  EXPECT_EQ(fake.Requests().front().path, "/api/Info");
  EXPECT_EQ(sent["act"].asString(), "getRating");
  EXPECT_EQ(sent["event_guid"].asString(), "EVT-1");
  EXPECT_EQ(sent["groupId"].asInt(), 12);
  // Without bands the platform's K stays, and an unknown player has none.
  for (RatingScore_K* b : ev->KSections) delete b;
  // The loop above deleted the bands, so the list is emptied at once; otherwise the next lookup
  // would walk pointers to freed objects.
  ev->KSections.clear();
  Reply({R"({"result":0,"data":{"ratin_V":2100,"ratin_K":30}})", R"({"result":15,"data":0})"});
  float rating = 0;
  int k = 0;
  EXPECT_EQ(link.getRating("x", 2, 12, &rating, &k, false), 0);
  EXPECT_EQ(k, 30);
  // Without bands there is nothing to take a K from for an unknown player, so the result 15 that
  // succeeded above now fails.
  EXPECT_EQ(link.getRating("x", 2, 12, &rating, &k, false), 1);
}

TEST_F(Rating, LevelTitleRead) {
  CLinkVantora link(&m, false);
  Reply({R"({"result":0,"data":{"levelName":"一级棋士"}})", R"({"result":1,"msg":"密码错"})"});
  std::string title, unused;
  EXPECT_EQ(link.getUserLevel("id", title, unused, 0, false), 0);
  EXPECT_EQ(title, "一级棋士");
  EXPECT_EQ(ParseJson(fake.Requests()[0].body)["act"].asString(), "getuserlevel");
  // Result 1 is treated as a refused login, which also empties the stored digest.
  EXPECT_EQ(link.getUserLevel("id", title, unused, 0, false), -1);
  EXPECT_TRUE(m.WebPasswd.empty());
}

TEST_F(Rating, RulesReplaceTheBands) {
  // These are stored in descending order and must disappear completely: the answer has a band at 0
  // too, and its K of 35 replaces the 40.
  Bands({{2000, 20}, {0, 40}});
  Reply({R"({"result":0,"data":{"k_json":[{"rating":"2400","k":10},{"rating":0,"k":"35"}],)"
               R"("filter_json":{"type":"game_point","value":3},"start_rank":"1600"}})"});
  CLinkVantora link(&m, false);
  ASSERT_EQ(link.RatingPlanrule(false), 0);
  ASSERT_EQ(ev->KSections.size(), 2u);
  // The answer lists 2400 before 0, yet the lower band comes first afterwards, so the bands are
  // put in rising order.
  EXPECT_EQ(ev->KSections.front()->Score, 0);
  EXPECT_EQ(ev->KSections.front()->K, 35);
  EXPECT_EQ(ev->KSections.back()->Score, 2400);
  EXPECT_EQ(ev->start_rank, 1600);
  EXPECT_EQ(ev->filter_Type, 1);
  // The start rank goes into the file as well as into memory.
  EXPECT_EQ(Query("SELECT start_rank FROM SysParameter").AsDouble(), 1600);
  EXPECT_EQ(ParseJson(fake.Requests()[0].body)["event_id"].asString(), "9");
  // An empty band list is a valid rule: the call succeeds and the old bands are removed, not kept.
  Reply({R"({"result":0,"data":{"k_json":[]}})"});
  ASSERT_EQ(link.RatingPlanrule(false), 0);
  EXPECT_TRUE(ev->KSections.empty());
}

// RankLevel takes over the entries allocated here and empties the list whether the platform
// accepts or refuses, so a caller must not use them afterwards or delete them again. An empty list
// gives -1.
TEST_F(Rating, RankLevelTakesAndFreesItsList) {
  for (int answer : {0, 1}) {
    CListEx<Rank_Level*> levels;
    levels.AddTail(new Rank_Level{55, "110101199001011234", "张\"三", 7, 12});
    levels.AddTail(new Rank_Level{56, "x", "李四", 8, 12});
    Reply({answer ? R"({"result":2,"msg":"拒绝"})" : R"({"result":0})"});
    CLinkVantora link(&m, false);
    EXPECT_EQ(link.RankLevel(&levels, false), answer ? -1 : 0);
    EXPECT_TRUE(levels.empty());
    const wptest::FakeRequest req = fake.Requests().back();
    EXPECT_EQ(req.path, "/dc/api/kvex/report/rank-titles");
    // This call carries the token held by the fixture, and its body is a bare array without the
    // usual "act" and "jsonData".
    EXPECT_EQ(req.Header("authorization"), "tok");
    const Json::Value sent = ParseJson(req.body);
    ASSERT_TRUE(sent.isArray());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["name"].asString(), "张\"三");
    EXPECT_EQ(sent[1]["level_id"].asInt(), 8);
  }
  CListEx<Rank_Level*> empty;
  CLinkVantora link(&m, false);
  EXPECT_EQ(link.RankLevel(&empty, false), -1);
}

TEST_F(Rating, RatingLogsAndLevelTitlePayloads) {
  CLinkVantora link(&m, false);
  EXPECT_EQ(link.addRatingLogs("11\"0", "王\"五", 2, 12, 12.345f, 3, 1, 2, 2000, 30, 0.6f, 4.5f, 5, 7, 1900.5f,
                               1800, 9, false),
            0);
  const std::string p = ParseJson(fake.Requests()[0].body)["jsonData"].asString();
  const Json::Value v = ParseJson(p);
  ASSERT_TRUE(v.isObject()) << p;
  EXPECT_EQ(v[":IDCard"].asString(), "11\"0");
  EXPECT_EQ(v[":idCardName"].asString(), "王\"五");
  // The float nearest to 12.345 is slightly larger, about 12.3450003, so two decimals give 12.35.
  EXPECT_NE(p.find("\":ratin_R\":12.35,"), std::string::npos) << p;
  EXPECT_EQ(v["extra_json"]["opponent_rating"].asString(), "7");
  EXPECT_EQ(v["extra_json"]["opponent_rating_average"].asString(), "1900.5");
  const struct {
    const char* reply;
    int answer;
    size_t boxes;
  } cases[] = {{R"({"result":0})", 0, 0}, {R"({"result":1,"msg":"a"})", -4, 0}, {R"({"result":21,"msg":"b"})", -4, 1},
               {R"({"result":5,"msg":"c"})", 5, 0}};
  // The message count and the digest are reset for each case, since boxes add up and a refused
  // login can empty the digest. Results 1 and 21 both give -4, but only 21 shows a message; 5 is
  // passed through.
  for (const auto& c : cases) {
    pf::test::Ui()->Clear();
    m.WebPasswd = "d";
    Reply({c.reply});
    EXPECT_EQ(link.addUserlevel("id;1", "名,字", "队", 3, 1, 2.5f, 1, 2, g1, false), c.answer) << c.reply;
    EXPECT_EQ(pf::test::Ui()->Count(), c.boxes) << c.reply;
  }
  // Semicolons and commas in the texts become spaces, as "id;1" and "名,字" show, and the ranking is
  // written with two decimals.
  const std::string level = ParseJson(fake.Requests().back().body)["jsonData"].asString();
  EXPECT_EQ(level, "{\":IDCard\":\"id 1\",\":idCardName\":\"名 字\",\":teamName\":\"队\",\":levelID\":3,"
                   "\":groupID\":12,\":levelType\":2,\"ranking\":2.50,\"ranking_type\":1,\"inc\":1}");
  Reply({R"({"result":2,"msg":"no"})"});
  EXPECT_EQ(link.delRatingLogs(12, false), 1);
  const Json::Value del = ParseJson(fake.Requests().back().body);
  // The group stands directly in the request here, not inside "jsonData".
  EXPECT_EQ(del[":group"].asInt(), 12);
  EXPECT_EQ(del[":true"].asString(), "true");
  ev->webLoginName.clear();
  // With no login name the call gives -2, a code of its own beside the platform's refusals.
  EXPECT_EQ(link.addRatingLogs("i", "n", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false), -2);
}

TEST_F(Rating, ReportPageOfTheRatingChanges) {
  // The page is saved in GBK, as its charset line says, so it is converted before being compared
  // with the UTF-8 texts of this source.
  auto page = [] {
    std::ifstream in(GetDocumentsDir() + "/报告.html", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return pf::GbkToUtf8(s.str());
  };
  CLinkVantora link(&m, false);
  ev->title = "春<季>赛";
  // No group is marked yet, so nothing is sent, but the page is still written with zero counts and
  // opened once.
  EXPECT_EQ(link.upRating(g1), 0);
  std::string text = page();
  EXPECT_NE(text.find("charset=gb2312"), std::string::npos);
  EXPECT_NE(text.find("<p>春&lt;季&gt;赛-等级分变动值上报结果</p>"), std::string::npos) << text;
  EXPECT_NE(text.find("<p>上报成功0人0组</p>\n<p>失败0人0组()</p>"), std::string::npos) << text;
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fake.Count(), 0u);

  // A marked group: a player without an ID number is listed with the
  // reason, one the platform refuses with its message, both escaped.
  g1->bTroop = 1;
  g2->bTroop = 1;  // not on the platform
  Entrant(g1->id, 1, "<b>甲</b>");
  Entrant(g1->id, 2, "乙");
  // The second player's ID number is accepted, so that player gets as far as the platform and
  // fails with its message; the first has none and is stopped before.
  db.ExecuteSql("UPDATE achievement SET IDNumber='11010519491231002X',DR=3.5 WHERE number=2");
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    const std::string act = ParseJson(r.body)["act"].asString();
    return wptest::FakeReply{200, act == "addRatingLogs" ? R"({"result":4,"msg":"<拒绝>"})" : R"({"result":0})"};
  });
  // The call returns 0 although both players failed; failures are told only on the page. There the
  // first group still counts as reported, and the failed group is the unpublished second one.
  EXPECT_EQ(link.upRating(g1), 0);
  text = page();
  EXPECT_NE(text.find("<td>&lt;b&gt;甲&lt;/b&gt;</td>"), std::string::npos) << text;
  EXPECT_NE(text.find("<td>证件号不对或非身份证</td>"), std::string::npos) << text;
  EXPECT_NE(text.find("<td>3.5</td>\n<td>&lt;拒绝&gt;</td>"), std::string::npos) << text;
  EXPECT_NE(text.find("<p>上报成功0人1组</p>\n<p>失败2人1组(乙组[未发布],)</p>"), std::string::npos) << text;
  g1->Match.event_group_id = 0;
  // Now neither marked group has a platform id, and the call fails with -2.
  EXPECT_EQ(link.upRating(g1), -2);
}

// ---- the results-table manager ----

class ResultsAdmTest : public Rating {};

TEST_F(ResultsAdmTest, ListsAndDeletesTickedRowsBottomUp) {
  ev->pCurGroup = g1;
  // Ids come as text and as numbers and one table has no date, so the list has to cope with each
  // form. Only the deletion of table 4 is refused.
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    const Json::Value body = ParseJson(r.body);
    const std::string act = body["act"].asString();
    if (act == "groupRList")
      return wptest::FakeReply{200, R"({"result":0,"data":[{"id":"4","title":"一","createTime":"2024-1-1"},)"
                                    R"({"id":5,"title":"二","createTime":"2024-1-2"},{"id":6,"title":"三"}]})"};
    if (act == "eventRList") return wptest::FakeReply{200, R"({"result":0,"data":[{"id":9,"title":"总"}]})"};
    if (act == "del_groupR" && body["jsonData"].asString() == "4")
      return wptest::FakeReply{200, R"({"result":3,"msg":"不能删"})"};
    return wptest::FakeReply{200, R"({"result":0})"};
  });
  CResultsAdm dlg(&m, 0, true);
  dlg.Load();
  auto* list = dlg.findChild<QTreeWidget*>("1049");
  ASSERT_EQ(list->topLevelItemCount(), 4);  // g2 is not on the platform
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "甲组-一");
  EXPECT_EQ(list->topLevelItem(3)->text(0).toStdString(), "总");
  EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "2024-1-2");
  EXPECT_EQ(Acts("groupRList").size(), 1u);

  // Nothing ticked: only the event's cache.
  const size_t before = fake.Count();
  dlg.findChild<QPushButton*>("1005")->click();
  // The same button also refreshes the platform's cache, so one request goes out even with no row
  // ticked.
  ASSERT_EQ(fake.Count(), before + 1);
  EXPECT_EQ(ParseJson(fake.Requests().back().body)["jsonData"].asString(), R"({"cacheType":"event","id":"9"})");

  // Rows 3, 2 and 0 are handled in that order: event table 9, then group tables 6 and 4. Going
  // upwards, a removed row does not shift the ones still to be visited.
  for (int i : {0, 2, 3}) list->topLevelItem(i)->setCheckState(0, Qt::Checked);
  dlg.findChild<QPushButton*>("1005")->click();
  const auto eventDel = Acts("del_eventR");
  const auto groupDel = Acts("del_groupR");
  ASSERT_EQ(eventDel.size(), 1u);
  ASSERT_EQ(groupDel.size(), 2u);
  EXPECT_EQ(groupDel[0]["jsonData"].asString(), "6");
  EXPECT_EQ(groupDel[1]["jsonData"].asString(), "4");
  // The refused table stays listed and the deletion stops there.
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Left are the refused table and the one that was not ticked.
  EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), "甲组-一");
  EXPECT_EQ(pf::test::Ui()->LastText(), "不能删");
  const auto caches = Acts("setCache");
  // The group's cache is refreshed even though the run ended in a refusal, since table 6 was
  // already gone by then.
  EXPECT_EQ(caches.back()["jsonData"].asString(), R"({"cacheType":"groupR","id":"12"})");
}

TEST_F(ResultsAdmTest, NamingDialog) {
  CResultsNameEdit dlg;
  dlg.name = "成绩表";
  // DoModal blocks until the dialog closes, so the typing and the click are queued first and run
  // inside the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* edit = dlg.findChild<QLineEdit*>("1011");
    EXPECT_EQ(edit->text().toStdString(), "成绩表");
    EXPECT_EQ(edit->maxLength(), 200);
    edit->setText("最终成绩");
    dlg.findChild<QPushButton*>("1")->click();
  });
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(dlg.name, "最终成绩");
  // The second run closes with the other button, and DoModal then returns 0 instead of 1.
  QTimer::singleShot(0, [&] { dlg.findChild<QPushButton*>("2")->click(); });
  EXPECT_EQ(dlg.DoModal(), 0);
}

}  // namespace
