// Entrants, pairings, schedule, standings and results tables sent to the
// fake platform: the exact items, the paging, and what comes back into the
// competition file.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "publish_fixture.h"
#include "matchedit/rounds.h"

namespace {

using wptest::ParseJson;

// Runs the publishing calls of CLinkVantora against rows put in by SQL and compares both the
// recorded requests and the rows left behind. A request body is JSON whose "jsonData" member is
// again JSON in a string, so Items parses it a second time, while tests of exact spelling read the
// string itself. Acts picks requests by their "act"; schedule and partner calls are read straight
// from the fake's list instead. The first group is platform group 12 and the second becomes 13,
// and a test sets an id back to 0 to get an unpublished group. Request counts run on through a
// whole test, so later indexes depend on earlier calls.
class Publish : public wptest::PublishBase {
 protected:
  void SetUp() override {
    Build();
    g2->Match.event_group_id = 13;
  }
  Json::Value Items(const Json::Value& request) const { return ParseJson(request["jsonData"].asString()); }
};

// ---- entrants ----

TEST_F(Publish, EntrantsGoInPagesAndTheirIdsComeBack) {
  for (int i = 1; i <= 25; ++i) Entrant(g1->id, i, "选手" + std::to_string(i), 0, "一队");
  // Makes the first group the current one before its players are loaded, because the ids that come
  // back are also copied into the list at PlayerHead when the published group is the current one.
  ev->Group = g1->id;
  m.LoadPlayrs();
  ASSERT_NE(m.PlayerHead, nullptr);
  CLinkVantora link(&m, false);
  ASSERT_TRUE(link.upParticipantsf(g1, 0, 0));
  const auto pages = Acts("participants");
  ASSERT_EQ(pages.size(), 3u);
  const unsigned sizes[] = {10, 10, 5};
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Items(pages[i]).size(), sizes[i]);
  const std::string first = pages[0]["jsonData"].asString();
  const std::string guid = Query("SELECT MYGUID FROM achievement WHERE number=1").AsString();
  ASSERT_FALSE(guid.empty());
  // rfind with position 0 can match only at the very start, so it gives 0 when the text begins
  // with the expected prefix and npos otherwise. The trailing comma in the prefix shows that
  // another item follows.
  EXPECT_EQ(first.rfind("[{\":participantGuid\":\"" + guid +
                            "\",\":participantName\":\"选手1\",\":idCard\":\"\",\":group_id\":12,"
                            "\":otherName\":\"一队\",\":pID\":\"null\",\":short\":1,\":isDel\":\"0\"},",
                        0),
            0u)
      << first;
  // The 25th entrant was the 5th of the last page: id 1004, in the file and
  // in the current group's list.
  EXPECT_EQ(Query("SELECT webLoginID FROM achievement WHERE number=25").AsInt(), 1004);
  for (player* p = m.PlayerHead; p; p = p->next)
    if (p->number == 25) { EXPECT_EQ(p->webLoginID, 1004); }

  // A group that is not the current one: only the file changes.
  ev->Group = g2->id;
  // Both copies of the platform ids are wiped, so whatever is found after the second run was
  // written by that run. The file must show 1004 again while the list of the other group stays at
  // 0.
  db.ExecuteSql("UPDATE achievement SET webLoginID=0");
  for (player* p = m.PlayerHead; p; p = p->next) p->webLoginID = 0;
  ASSERT_TRUE(link.upParticipantsf(g1, 0, 0));
  EXPECT_EQ(Query("SELECT webLoginID FROM achievement WHERE number=25").AsInt(), 1004);
  for (player* p = m.PlayerHead; p; p = p->next) EXPECT_EQ(p->webLoginID, 0);
  // The GUIDs made at the first run are kept.
  EXPECT_EQ(Query("SELECT MYGUID FROM achievement WHERE number=1").AsString(), guid);
}

// A file that refuses the new GUIDs sends nothing: the platform never holds
// an entrant under a GUID that the next publish would not send again.
TEST_F(Publish, EntrantsWhoseGuidsCannotBeKeptAreNotSent) {
  Entrant(g1->id, 1, "选手1");
  Entrant(g1->id, 2, "选手2", 0, "", 0, "KEPT");
  // The trigger aborts updates that set a GUID and leaves inserts alone, so the second entrant
  // could be stored with "KEPT" beforehand. Only the first entrant, whose GUID is NULL, needs the
  // write that fails, and that one failure holds back the whole group.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_guid BEFORE UPDATE OF MYGUID ON achievement "
                            "WHEN NEW.MYGUID IS NOT NULL BEGIN SELECT RAISE(ABORT,'refused'); END"));
  CLinkVantora link(&m, false);
  EXPECT_FALSE(link.upParticipantsf(g1, 0, 0));
  EXPECT_TRUE(Acts("participants").empty());
  EXPECT_TRUE(Query("SELECT MYGUID FROM achievement WHERE number=1").IsNull());
  EXPECT_EQ(Query("SELECT MYGUID FROM achievement WHERE number=2").AsString(), "KEPT");
}

// In a team group the second argument picks the rows: 0 sends the players, 1 the team rows. A
// player belongs to the team whose name equals the player's troop, so of five rows each call sends
// two.
TEST_F(Publish, EntrantItemsOfTeamsAndHiddenNames) {
  g1->ToopType = 1;  // a team group
  Entrant(g1->id, 1, "红队", 1, "", 77);
  Entrant(g1->id, 2, "蓝队", 1);  // not on the platform yet
  Entrant(g1->id, 1, "甲", 0, "红队");
  Entrant(g1->id, 2, "乙", 0, "蓝队");
  Entrant(g1->id, 3, "丙", 0, "无队");  // no team row: not read
  CLinkVantora link(&m, false);
  ASSERT_TRUE(link.upParticipantsf(g1, 0, 1));
  const Json::Value players = Items(Acts("participants").at(0));
  ASSERT_EQ(players.size(), 2u);
  // ":pID" is the platform id of the player's team: 77 for the first team, and the text "null",
  // not a JSON null, for the team whose webLoginID is still 0.
  EXPECT_EQ(players[0][":pID"].asString(), "77");
  EXPECT_EQ(players[1][":pID"].asString(), "null");
  // The third argument was 1 in this call, which blanks the unit name although both players have
  // one stored.
  for (const Json::Value& p : players) EXPECT_EQ(p[":otherName"].asString(), "");
  ASSERT_TRUE(link.upParticipantsf(g1, 1, 0));
  const Json::Value teams = Items(Acts("participants").at(1));
  ASSERT_EQ(teams.size(), 2u);
  EXPECT_EQ(teams[0][":pID"].asString(), "null");
  EXPECT_EQ(teams[0][":participantName"].asString(), "红队");
}

TEST_F(Publish, DeletedEntrantsAndTheAnswersGuid) {
  const int kept = Entrant(g1->id, 1, "甲", 0, "", 5, "G-1");
  const int gone = Entrant(g1->id, 2, "乙", 0, "", 6, "G-2");
  // A deleted entrant is only marked with -1 in the file and still goes out, with ":isDel" as "1".
  // The row itself may go only after the platform has accepted the page; otherwise the next
  // publish could no longer pass the deletion on.
  db.ExecuteSql("UPDATE achievement SET isDel=-1 WHERE id=?", {gone});
  CLinkVantora link(&m, false);
  // A refusal keeps the deleted row.
  Reply({R"({"result":3,"msg":"拒绝"})"});
  EXPECT_FALSE(link.upParticipantsf(g1, 0, 0));
  EXPECT_EQ(link.strMsg, "拒绝");
  EXPECT_EQ(Query("SELECT count(*) FROM achievement WHERE id=?", {gone}).AsInt(), 1);
  const Json::Value items = ParseJson(ParseJson(fake.Requests().back().body)["jsonData"].asString());
  EXPECT_EQ(items[1][":isDel"].asString(), "1");
  // An answer that names only some entrants: the others keep their ids.
  Reply({R"({"result":0,"guid":{"G-X":"9"}})"});
  // "G-X" belongs to no entrant here, yet the run succeeds: the marked row is removed and the kept
  // entrant still has id 5. The next answer names "G-1", and only then does the id change to 41.
  EXPECT_TRUE(link.upParticipantsf(g1, 0, 0));
  EXPECT_EQ(Query("SELECT count(*) FROM achievement WHERE id=?", {gone}).AsInt(), 0);
  EXPECT_EQ(Query("SELECT webLoginID FROM achievement WHERE id=?", {kept}).AsInt(), 5);
  Reply({R"({"result":0,"guid":{"G-1":"41"}})"});
  EXPECT_TRUE(link.upParticipantsf(g1, 0, 0));
  EXPECT_EQ(Query("SELECT webLoginID FROM achievement WHERE id=?", {kept}).AsInt(), 41);
}

TEST_F(Publish, EntrantGuardsAndAFailedQuery) {
  CLinkVantora link(&m, false);
  EXPECT_TRUE(link.upParticipantsf(g1, 0, 0));  // no rows: nothing sent
  g1->Match.event_group_id = 0;
  EXPECT_FALSE(link.upParticipantsf(g1, 0, 0));
  EXPECT_FALSE(link.clear_participants(g1));
  // Covers the three calls above together: neither an empty group nor one with platform id 0
  // causes a request, though the first counts as success and the others as failure.
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_TRUE(link.clear_participants(g2));
  EXPECT_EQ(Acts("clear_participants").at(0)["jsonData"].asString(), R"({":groupID":13})");
  // Entrants that cannot be read are not reported as published.
  ASSERT_TRUE(db.ExecuteSql("ALTER TABLE achievement RENAME TO achievement_gone"));
  // The second group has a platform id and no entrants, which alone would give true, so false can
  // come only from the query on the renamed table.
  EXPECT_FALSE(link.upParticipantsf(g2, 0, 0));
}

// ---- pairings ----

TEST_F(Publish, AgainstPlanItemsWalkEveryTable) {
  const int a = Entrant(g1->id, 1, "甲", 0, "", 55);
  // Round 3, table 4, side 1, with no opponent. The item is still sent, with ":first" as "2" for
  // side 1 and ":rival" as "0", and the empty tables before it add nothing.
  Seat(a, 3, 4, 1, ",integral,result", ",2.5,1");
  CLinkVantora link(&m, false);
  ASSERT_TRUE(link.upAgainstPlan(g1, 3));
  ASSERT_EQ(fake.Count(), 1u);
  EXPECT_EQ(Acts("againstPlan").at(0)["jsonData"].asString(),
            "[{\":participantID\":55,\":bout\":3,\":group_id\":12,\":seatNum\":4,\":seatNum1\":0,\":isTeam\":\"0\","
            "\":isDel\":\"0\",\":first\":\"2\",\":rival\":\"0\",\":integral\":2.5,\":result\":1,\":compositor\":0}]");

  // Table 1 only on side 1, table 2 empty, table 3 with a player who does
  // not play the round, table 4 paired: every paired side is sent.
  const int b = Entrant(g1->id, 2, "乙");
  const int c = Entrant(g1->id, 3, "丙");
  const int d = Entrant(g1->id, 4, "丁");
  const int e = Entrant(g1->id, 5, "戊");
  Seat(b, 2, 1, 1);
  Seat(c, 2, 3, 0, ",result", ",5");
  Seat(d, 2, 4, 0);
  Seat(e, 2, 4, 1);
  ASSERT_TRUE(link.upAgainstPlan(g1, 2));
  const Json::Value items = Items(Acts("againstPlan").at(1));
  // Four seats give three items: table 1, then both sides of table 4. The seat at table 3 has
  // result 5 and is left out.
  ASSERT_EQ(items.size(), 3u);
  // This entrant has no platform id yet, and the member is then missing altogether instead of
  // being sent as 0.
  EXPECT_FALSE(items[0].isMember(":participantID"));
  EXPECT_EQ(items[0][":seatNum"].asInt(), 1);
  EXPECT_EQ(items[2][":seatNum"].asInt(), 4);
  EXPECT_EQ(items[2][":first"].asString(), "2");

  // A round without pairings sends nothing; a group off the platform fails.
  ASSERT_TRUE(link.upAgainstPlan(g1, 7));
  EXPECT_EQ(fake.Count(), 2u);
  g2->Match.event_group_id = 0;
  EXPECT_FALSE(link.upAgainstPlan(g2, 1));
  EXPECT_FALSE(link.clear_againstPlan(g2, 0));
  EXPECT_EQ(fake.Count(), 2u);
  EXPECT_TRUE(link.clear_againstPlan(g1, 3));
  EXPECT_EQ(Acts("clear_againstPlan").at(0)["jsonData"].asString(), R"({":groupID":12,":bout":3})");

  // The board lookup keeps the platform id.
  std::unique_ptr<player> p(link.getButPlaye(g1, 4, 1, 3));
  // The lookup takes table, side and round in that order, here the seat stored first in this test.
  // The caller owns the player it returns, hence the unique_ptr.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, "甲");
  EXPECT_EQ(p->webLoginID, 55);
  // Somebody is stored at this seat, table 3 side 0 of round 2, but with result 5, so the lookup
  // finds no player.
  EXPECT_EQ(link.getButPlaye(g1, 3, 0, 2), nullptr);
}

// The batch grows in the caller's string and is sent once it reaches 1000: 999 characters stay in
// it, 1000 go out at once in square brackets and leave it empty. The last argument marks the
// closing call, and with bRun at 0 even that one returns false and sends nothing.
TEST_F(Publish, BatchIsSentAtAThousandCharacters) {
  CLinkVantora link(&m, false);
  std::string batch;
  ASSERT_TRUE(link.upAgainstPlan_itme(batch, std::string(999, 'x'), false));
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_EQ(batch.size(), 999u);
  batch.clear();
  ASSERT_TRUE(link.upAgainstPlan_itme(batch, std::string(1000, 'y'), false));
  ASSERT_EQ(fake.Count(), 1u);
  EXPECT_EQ(Acts("againstPlan").at(0)["jsonData"].asString(), "[" + std::string(1000, 'y') + "]");
  EXPECT_TRUE(batch.empty());
  link.bRun = 0;
  EXPECT_FALSE(link.upAgainstPlan_itme(batch, "", true));
  EXPECT_EQ(fake.Count(), 1u);
}

TEST_F(Publish, ScheduleInLocalTime) {
  const char* oldTz = std::getenv("TZ");
  // The value is copied because setenv may invalidate the text that getenv pointed to; afterwards
  // oldTz serves only to tell whether TZ was set at all.
  const std::string saved = oldTz ? oldTz : "";
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  // Three rounds against four texts: the fourth is a valid date but lies past the last round. The
  // second and third are skipped as unreadable, "2024-13-1" for its month, so only round 1
  // remains.
  g1->Bout = 3;
  const char* texts[] = {"2024-5-1;9:00;12:00", "不是日期;9:00;12:00", "2024-13-1;9:00;12:00", "2024-5-4;8:30;11:00"};
  for (const char* t : texts) {
    auto* mess = new BoutMess;
    mess->Mess = t;
    g1->MessList.AddTail(mess);
  }
  // 9:00 in Shanghai is 1:00 UTC, 1714525200 seconds, and the item holds one second more,
  // 1714525201. In the same way 12:00 becomes 1714536000 plus one.
  EXPECT_EQ(CLinkVantora::ScheduleItems(g1), "{\"round_id\":1,\"begin_time\":1714525201,\"end_time\":1714536001}");
  CLinkVantora link(&m, false);
  // With 1 as second argument the readable rounds are sent; with 0, as in the next call, an empty
  // list goes out even though round 1 could be read.
  EXPECT_EQ(link.SeandSchedule(g1, 1, false), 0);
  EXPECT_EQ(link.SeandSchedule(g1, 0, false), 0);
  const auto reqs = fake.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, "/match/schedule");
  const Json::Value body = ParseJson(reqs[0].body);
  EXPECT_EQ(body["id"].asString(), "12");
  EXPECT_FALSE(body.isMember("act"));
  EXPECT_EQ(body["jsonData"].asString(), "[{\"round_id\":1,\"begin_time\":1714525201,\"end_time\":1714536001}]");
  EXPECT_EQ(ParseJson(reqs[1].body)["jsonData"].asString(), "[]");
  // No readable schedule: nothing is sent.
  g2->Bout = 1;
  auto* bad = new BoutMess;
  bad->Mess = "2024-5-1;9点;12:00";
  g2->MessList.AddTail(bad);
  EXPECT_EQ(link.SeandSchedule(g2, 1, false), 0);
  EXPECT_EQ(fake.Count(), 2u);
  // Result 1 is taken as a lost login: the call gives -4 and empties the stored digest, which has
  // to be put back before the next call. Other refusals, such as 7, are returned as they are.
  Reply({R"({"result":1,"msg":"重新登录"})", R"({"result":7,"msg":"x"})"});
  EXPECT_EQ(link.SeandSchedule(g1, 0, false), -4);
  EXPECT_TRUE(m.WebPasswd.empty());
  m.WebPasswd = "d";
  EXPECT_EQ(link.SeandSchedule(g1, 0, false), 7);
  ev->event_id = 0;
  EXPECT_EQ(link.SeandSchedule(g1, 0, false), -3);
  // The time zone belongs to the whole process, so it is put back, or unset if it was not there,
  // and tzset makes the C library read it again.
  if (oldTz) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
}

// The id arrives as the text "6" and is kept as a number both in memory and in the file. Once it
// is known, the second call returns 0 without asking, so the count stays at one.
TEST_F(Publish, PartnerPlatformIsAskedOnce) {
  Reply({R"({"result":0,"platform_id":"6"})"});
  CLinkVantora link(&m, false);
  EXPECT_EQ(link.SeandPlatform(false), 0);
  EXPECT_EQ(ev->platform_id, 6);
  EXPECT_EQ(Query("SELECT platform_id FROM SysParameter").AsInt(), 6);
  EXPECT_EQ(link.SeandPlatform(false), 0);
  ASSERT_EQ(fake.Count(), 1u);
  EXPECT_EQ(ParseJson(fake.Requests()[0].body)["id"].asString(), "9");
  Reply({R"({"result":0})"});
  EXPECT_EQ(link.SeandPlatformPush(12, 2, 5, false), 0);
  const Json::Value push = ParseJson(fake.Requests().back().body);
  EXPECT_EQ(fake.Requests().back().path, "/match/platform/push");
  EXPECT_EQ(push["group_id"].asInt(), 12);
  EXPECT_EQ(push["end"].asInt(), 5);
}

// ---- standings ----

TEST_F(Publish, StandingsInPagesWithFixedMembers) {
  for (int i = 1; i <= 12; ++i) Entrant(g1->id, i, "选手" + std::to_string(i), 0, "", i == 1 ? 0 : 500 + i);
  // Of twelve entrants one is marked deleted and left out, so eleven rows make a page of ten and a
  // page of one.
  db.ExecuteSql("UPDATE achievement SET isDel=-1 WHERE number=12");
  db.ExecuteSql("UPDATE achievement SET integral=3.5,vicSum=3,compositor=2 WHERE number=1");
  CLinkVantora link(&m, false);
  ASSERT_TRUE(link.upAchievement(g1, 0));
  const auto pages = Acts("achievement");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Items(pages[0]).size(), 10u);
  EXPECT_EQ(Items(pages[1]).size(), 1u);
  const std::string text = pages[0]["jsonData"].asString();
  // Unlike a pairing item, a standings item keeps its id member for an entrant without a platform
  // id and sends 0. Number forms are fixed for each member: an unset K is written 0.00, while
  // integral appears as 3.5 and vicSum as 3.
  EXPECT_EQ(text.rfind("[{\":play_id\":0,\":iType\":0,\":bTroop\":\"0\",\":bCompos\":\"0\",\":bSeeds\":\"0\","
                       "\":IRating\":0,\":K\":0.00,",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\":vicSum\":3,"), std::string::npos);
  EXPECT_NE(text.find("\":integral\":3.5,\":headjf\":0.00,"), std::string::npos);
  EXPECT_NE(text.find("\":Fide\":0.00,\":compositor\":2}"), std::string::npos);
  // Pins the number of members in an item, so adding or dropping one in the publisher has to be
  // matched here.
  EXPECT_EQ(Items(pages[0])[0].size(), 58u);
  EXPECT_TRUE(link.upAchievement(g2, 0));
  EXPECT_EQ(Acts("achievement").size(), 2u);
}

// ---- results tables ----

TEST_F(Publish, RankingTableText) {
  ev->pCurGroup = g1;
  g1->bPtf = 0;
  g1->bGmcType = 0;
  const int a = Entrant(g1->id, 7, "张三", 0, "一队", 55);
  const int b = Entrant(g1->id, 3, "李,四", 0, "");
  db.ExecuteSql("UPDATE achievement SET compositor=1,summation=5.5 WHERE id=?", {a});
  db.ExecuteSql("UPDATE achievement SET compositor=2 WHERE id=?", {b});
  Entrant(g1->id, 9, "不排名", 0, "");
  // A placing of 32767 keeps an entrant out of the table, so the expected text has two rows for
  // three entrants.
  db.ExecuteSql("UPDATE achievement SET compositor=32767 WHERE number=9");
  // Semicolons part the cells and each heading carries its column index after F=. The comma in the
  // second name turns into a space, an empty unit into a single space, and "&pId:55" is added only
  // where the entrant has a platform id.
  const std::string expected =
      "\"T\":[\"名次,F=0,R=1;编号,F=1,R=1;姓名,F=2,R=1;单位,F=3,R=1;总得分,F=4,R=1;名次,F=5,R=1\"],"
      "\"D\":[\"1;7;张三&pId:55;一队;5.5;1\",\"2;3;李 四; ;0;2\"]";
  CLinkVantora link(&m, false);
  std::string text;
  ASSERT_TRUE(link.RankingText(g1, 0, text));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(link.upRanking(g1, 0), 0);
  EXPECT_EQ(Acts("groupR").at(0)["jsonData"].asString(),
            "{\":groupID\":12,\":title\":\"名次表\",\":result\":{" + expected + "}}");

  // Hidden units drop the unit column.
  ASSERT_TRUE(link.RankingText(g1, 1, text));
  // Without the unit column the later ones move up, so the total score goes from F=4 to F=3.
  EXPECT_EQ(text.rfind("\"T\":[\"名次,F=0,R=1;编号,F=1,R=1;姓名,F=2,R=1;总得分,F=3,R=1;", 0), 0u) << text;

  // Tie-breaks, each in its own cell form; names without a column keep an
  // empty cell.
  g1->bPtf = 1;
  // Six codes make six columns, F=5 to F=10, between the total score and the closing placing,
  // which moves to F=11.
  g1->sPtfFormat = "34;16;38;36;7;35;";
  // Two wins in three games are 66.67 percent, shown as 66%: the value is cut, not rounded. The
  // Zvic of 0 gives an empty cell, not a "0".
  db.ExecuteSql("UPDATE achievement SET vicSum=2,DeuSum=0,Bou=3,dszjf=4.5,Zvic=0 WHERE id=?", {a});
  ASSERT_TRUE(link.RankingText(g1, 0, text));
  EXPECT_NE(text.find("胜率,F=5,R=1;编号,F=6,R=1;MP总分,F=7,R=1;对手总局分,F=8,R=1;直胜,F=9,R=1;伯格分,F=10,R=1;"
                      "名次,F=11,R=1\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"1;7;张三&pId:55;一队;5.5;66%;7;;4.5;; ;1\""), std::string::npos) << text;

  // Grades by win rate: a row without games ends after its placing.
  g1->bPtf = 0;
  g1->Match.GradeType = 2;
  ASSERT_EQ(m.SetReportPam("ReportMainDlg", "bGrade", "1"), 1);
  db.ExecuteSql("UPDATE achievement SET FaiSum=1 WHERE id=?", {a});
  ASSERT_TRUE(link.RankingText(g1, 0, text));
  EXPECT_NE(text.find("名次,F=5,R=1;备注,F=6,R=1\"]"), std::string::npos) << text;
  EXPECT_NE(text.find("\"1;7;张三&pId:55;一队;5.5;1;"), std::string::npos) << text;
  // The quote and bracket right after the placing show that the row has no remark cell, although
  // the header has that column.
  EXPECT_NE(text.find("\"2;3;李 四; ;0;2\"]"), std::string::npos) << text;
}

TEST_F(Publish, CategoryColumnAndRatingTable) {
  ev->pCurGroup = g1;
  g1->bPtf = 0;
  g1->bSex = 1;
  g1->ifbjb = 2;  // Native
  Entrant(g1->id, 1, "甲");
  db.ExecuteSql("UPDATE achievement SET compositor=1");
  CLinkVantora link(&m, false);
  std::string text;
  ASSERT_TRUE(link.RankingText(g1, 0, text));
  // The category column takes F=0 and moves the placing to F=1. The entrant has no category text,
  // so the row opens with an empty cell and the other values stay under their headings.
  EXPECT_EQ(text.rfind("\"T\":[\"分组,F=0,M;名次,F=1,R=1;", 0), 0u) << text;
  EXPECT_NE(text.find("\"D\":[\";1;1;甲;"), std::string::npos) << text;

  db.ExecuteSql("UPDATE achievement SET IRating=2000,DR=12.5,K=20,Dp=-1,DpL=0.25,EffectiveBou=7");
  // BpType chooses the short or the long table. Header and row must hold the same number of
  // separators, 6 or 14, or values would slip under the wrong heading; the new rating in both is
  // 2000 + 12.5 = 2012.5.
  for (const auto& [bp, columns] : {std::pair{1, 6}, std::pair{0, 14}}) {
    g1->BpType = static_cast<short>(bp);
    ASSERT_TRUE(link.CountDetailedText(g1, text));
    const std::string header = ParseJson("{" + text + "}")["T"][0].asString();
    EXPECT_EQ(std::count(header.begin(), header.end(), ';'), columns) << header;
    const std::string row = ParseJson("{" + text + "}")["D"][0].asString();
    EXPECT_EQ(std::count(row.begin(), row.end(), ';'), columns) << row;
    EXPECT_NE(row.find(";7;12.5;2012.5;"), std::string::npos) << row;
  }
  // The text left from the loop is that of its last pass, BpType 0, so the order of the pairs
  // matters for these two checks.
  EXPECT_NE(text.find("预期得分率,F=7,R=1;"), std::string::npos);
  EXPECT_NE(text.find("20;0;0;-1;0.25;"), std::string::npos) << text;
  EXPECT_EQ(link.upCountDetailedTeb(g1), 0);
  EXPECT_EQ(ParseJson(Acts("groupR").at(0)["jsonData"].asString())[":title"].asString(), "等级分计算表");

  // Any title reaches the platform as a JSON string.
  EXPECT_TRUE(link.upResults(0, "总表\"终\"\\", "\"T\":[],\"D\":[]", 1));
  // This call goes out as "eventR" with the event's id, where the group tables above went out as
  // "groupR". Parsing it back proves that quotes and the backslash in the title were escaped.
  const Json::Value sent = ParseJson(Acts("eventR").at(0)["jsonData"].asString());
  EXPECT_EQ(sent[":eventID"].asInt(), 9);
  EXPECT_EQ(sent[":title"].asString(), "总表\"终\"\\");
  EXPECT_TRUE(sent[":result"]["D"].isArray());
}

}  // namespace
