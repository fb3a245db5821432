#pragma once
// A competition file of two groups on the fake platform, published as event
// 9 with the account, digest and bearer token held, its first group as
// platform group 12; entrants and round records are added by SQL so that
// each test states exactly what is stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "fake_platform.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "test_support.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"

namespace wptest {

// Answers every request with {"result":0}; "participants" pages get the
// platform id 1000 + n for the n-th entrant of the page, by its GUID.
inline FakeReply PlatformAnswer(const FakeRequest& r) {
  const Json::Value body = ParseJson(r.body);
  if (body.isObject() && body["act"].asString() == "participants") {
    const Json::Value items = ParseJson(body["jsonData"].asString());
    Json::Value guid(Json::objectValue);
    for (Json::ArrayIndex i = 0; i < items.size(); ++i)
      guid[items[i][":participantGuid"].asString()] = std::to_string(1000 + i);
    Json::Value reply;
    reply["result"] = 0;
    reply["guid"] = guid;
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return FakeReply{200, Json::writeString(b, reply)};
  }
  if (r.method == "PUT") return FakeReply{201, "{}"};
  return FakeReply{200, R"({"result":0})"};
}

class PublishBase : public ::testing::Test {
 protected:
  // Groups "甲组" and "乙组" with nothing in them.
  static me::fixture::Spec TwoGroups() {
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}};
    return spec;
  }
  void Build(const me::fixture::Spec& spec = TwoGroups()) {
    pf::test::Ui()->Clear();
    path = pf::test::MakeTempDir("pub") + "/pub.kvex";
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    fake.SetHandler([](const FakeRequest& r, int) { return PlatformAnswer(r); });
    web.RetryWaitMs = 5;
    web.pWebLoginName = &m.WebLoginName;
    web.pWebPasswd = &m.WebPasswd;
    web.SetAsuthorizationVal("tok");
    m.pWebRequest = &web;
    ev = m.pSysParameter;
    ev->webLoginName = "alice";
    ev->event_id = 9;
    ev->MYGUID = "EVT-1";
    m.WebLoginName = "alice";
    m.WebPasswd = "d";
    g1 = m.GroupHead;
    ASSERT_NE(g1, nullptr);
    g2 = g1->next;
    g1->Match.event_group_id = 12;
  }
  void TearDown() override {
    m.pWebRequest = nullptr;
    ::unsetenv("TAVRIX_PROGRAM_DIR");
  }

  // Answers the next requests with the bodies in turn (the last repeats).
  void Reply(std::vector<std::string> bodies) {
    const size_t base = fake.Count();
    fake.SetHandler([bodies, base](const FakeRequest&, int i) {
      const size_t k = std::min(size_t(i) - base, bodies.size() - 1);
      return FakeReply{200, bodies[k]};
    });
  }
  // One entrant row; returns its id.
  int Entrant(int group, int number, const std::string& name, int iType = 0, const std::string& troop = "",
              int webId = 0, const std::string& guid = "") {
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO achievement([Group],number,name,troop,iType,webLoginID,MYGUID) "
                              "VALUES (?,?,?,?,?,?,?)",
                              {group, number, name, troop, iType, webId, guid.empty() ? DbValue() : DbValue(guid)}));
    return static_cast<int>(db.LastInsertId());
  }
  // One round record: the entrant at a side of a table.
  void Seat(int entrant, int round, int table, int side, const std::string& more = "", const std::string& values = "") {
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO Rival(playid,Bout,Seat,[order]" + more + ") VALUES (?,?,?,?" + values + ")",
                              {entrant, round, table, side}));
  }

  // The requests with this act, in order.
  std::vector<Json::Value> Acts(const std::string& act) const {
    std::vector<Json::Value> out;
    for (const FakeRequest& r : fake.Requests()) {
      Json::Value v = ParseJson(r.body);
      if (v.isObject() && v["act"].asString() == act) out.push_back(v);
    }
    return out;
  }
  DbValue Query(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    db.QueryValue(sql, params, v);
    return v;
  }

  std::string path;
  CDateBise db;
  CMainDataSever m;
  FakePlatform fake;
  CWebRequest web;
  SysParameter* ev = nullptr;
  fGroup* g1 = nullptr;
  fGroup* g2 = nullptr;
};

}  // namespace wptest
