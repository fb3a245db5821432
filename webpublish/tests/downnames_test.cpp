// The entry-list download against the fake platform: the group list, the
// paging of a group's entrants and the records made from ticked rows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <vector>

#include "fake_platform.h"
#include "login_script.h"
#include "matchedit/player.h"
#include "netclient/exchange_control.h"
#include "platform/format.h"
#include "test_support.h"
#include "webpublish/DownNames.h"
#include "webpublish/RosterIds.h"
#include "webpublish/WebRequest.h"

namespace {

// Checks the download functions beneath the wizard: loading an event's groups, paging through a
// group's entrants and turning ticked rows into players. A fake HTTP server answers the login
// itself and passes other requests to data, which a test sets before it calls a loader. The tests
// compare the pages asked for, the rows kept, the return value and the message shown. The request
// log grows through a whole test, so tests that loop over cases note its size first and look only
// at what came after.
struct DownNames : ::testing::Test {
  wptest::FakePlatform fake;
  CWebRequest web;
  std::string name = "alice", digest = "d";
  // Holds pointers to name and digest, so a loader can empty or refill the digest and the test
  // sees it in the fixture.
  WebDownLogin login{&web, &name, &digest};
  std::unique_ptr<LoginAnswerer> answer;
  // Replies by path after the login; "/api/post" hands out the token.
  std::function<std::string(const wptest::FakeRequest&)> data;

  void SetUp() override {
    pf::test::Ui()->Clear();
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    web.RetryWaitMs = 5;
    answer = std::make_unique<LoginAnswerer>("alice", "pw");
    // data is looked up at each request and called on the server thread, so a test can replace it
    // between loads but not during one.
    fake.SetHandler([this](const wptest::FakeRequest& r, int) {
      wptest::FakeReply reply;
      reply.body = r.path == "/api/post" ? R"({"result":0,"access_token":"tok"})" : data(r);
      return reply;
    });
  }
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }
  std::vector<wptest::FakeRequest> DataRequests() const {
    std::vector<wptest::FakeRequest> out;
    for (const auto& r : fake.Requests())
      if (r.path != "/api/post") out.push_back(r);
    return out;
  }
};

TEST_F(DownNames, GroupsOfTheEvent) {
  data = [](const wptest::FakeRequest&) {
    // The second group has null for its id and name and leaves out the other fields. It must still
    // be listed, with 0 and an empty name.
    return R"({"result":0,"data":[{"event_group_id":4,"groupName":"甲组","pay_num":12,"sort":1,)"
           R"("event_group_guid":"G-4"},{"event_group_id":null,"groupName":null}]})";
  };
  std::vector<WebGroupEntry> groups;
  ASSERT_TRUE(LoadWebGroups(login, 9, groups));
  const auto reqs = DataRequests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, "/dc/api/kvex/apply-name/groups");
  EXPECT_EQ(wptest::ParseJson(reqs[0].body), wptest::ParseJson(R"({"event_id":9})"));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].groupName, "甲组");
  EXPECT_EQ(groups[0].pay_num, 12);
  EXPECT_EQ(groups[0].event_group_guid, "G-4");
  EXPECT_EQ(groups[1].event_group_id, 0);
  EXPECT_EQ(groups[1].groupName, "");
}

TEST_F(DownNames, RefusedLoginAndNoGroups) {
  // The cases share one login and their order matters. The second loses the digest and the token,
  // so the third can expect both again only if its load logs in anew.
  const struct {
    const char* reply;
    bool ok;
    bool digestKept;
    const char* shown;
  } cases[] = {
      {R"({"result":0,"data":[]})", true, true, ""},
      {R"({"result":1,"message":"请重新登录"})", false, false, "请重新登录"},
      {R"({"result":"x"})", false, true, ""},
      {"not json", false, true, "服务通讯错误"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.reply);
    pf::test::Ui()->Clear();
    const std::string reply = k.reply;
    data = [reply](const wptest::FakeRequest&) { return reply; };
    std::vector<WebGroupEntry> groups;
    EXPECT_EQ(LoadWebGroups(login, 9, groups), k.ok);
    EXPECT_TRUE(groups.empty());
    // A result of 1 clears the digest and the token together. A reply that cannot be used, such as
    // a result of "x" or text that is not JSON, fails the load but keeps them.
    EXPECT_EQ(!digest.empty(), k.digestKept);
    EXPECT_EQ(web.HasToken(), k.digestKept);
    // A case with an empty text makes no check on messages, so it does not show that nothing was
    // reported.
    if (*k.shown) {
      EXPECT_EQ(pf::test::Ui()->LastText(), k.shown);
    }
  }
}

// The total is fixed at 9. With one row a page, three pages bring 3 rows, so the total does not
// cut the paging short.
std::string Page(int current, int last, const std::string& rows) {
  return R"({"result":0,"current_page":)" + std::to_string(current) + R"(,"total":9,"last_page":)" +
         std::to_string(last) + R"(,"data":[)" + rows + "]}";
}

TEST_F(DownNames, PagesInOrderAndAStuckPageEnds) {
  // Every page answers the page asked for, except with `stuck`, where the
  // platform keeps answering page 2 with page 2's rows: they are listed once.
  for (bool stuck : {false, true}) {
    SCOPED_TRACE(stuck);
    data = [stuck](const wptest::FakeRequest& r) {
      const int page = wptest::ParseJson(r.body)["page"].asInt();
      // With stuck, the request for page 3 is answered as page 2. last_page is then 50, so the
      // wrong number has to stop the paging and not the page count.
      const int current = stuck && page > 2 ? 2 : page;
      return Page(current, stuck ? 50 : 3,
                  R"({"idCardName":"p)" + std::to_string(current) + R"(","idCard":")" + std::to_string(current) +
                      R"(","sex":"1","teamName":""})");
    };
    const size_t before = DataRequests().size();
    std::vector<WebEntrant> rows;
    LoadAllWebNames(login, 4, CRosterIds(nullptr), rows);
    const auto reqs = DataRequests();
    std::vector<int> pages;
    for (size_t i = before; i < reqs.size(); ++i) {
      EXPECT_EQ(reqs[i].path, "/dc/api/kvex/apply-name/download");
      EXPECT_EQ(wptest::ParseJson(reqs[i].body)["group_id"].asInt(), 4);
      pages.push_back(wptest::ParseJson(reqs[i].body)["page"].asInt());
    }
    // Both runs ask for three pages, for different reasons: one reaches last_page 3, the other
    // stops at the reply to page 3 that calls itself page 2.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
    std::vector<std::string> names;
    for (const WebEntrant& e : rows) names.push_back(e.name);
    EXPECT_EQ(names, stuck ? (std::vector<std::string>{"p1", "p2"}) : (std::vector<std::string>{"p1", "p2", "p3"}));
  }
}

TEST_F(DownNames, PagesThatDoNotFollowOnEndWithAMessage) {
  // Each platform answers page `page` with the "current_page" and "last_page"
  // given; the download must end after the pages listed, keep the rows of
  // the pages that could be placed, and name the fault when there is one.
  const struct {
    const char* what;
    std::function<std::string(int page)> current;
    std::function<int(int page)> last;
    std::vector<int> asked;
    std::vector<std::string> names;
    bool told;
  } cases[] = {
      {"page 0", [](int) { return std::string("0"); }, [](int) { return 3; }, {1}, {"p1"}, true},
      {"not a number", [](int) { return std::string("\"x\""); }, [](int) { return 3; }, {1}, {"p1"}, true},
      {"null", [](int) { return std::string("null"); }, [](int) { return 3; }, {1}, {"p1"}, true},
      {"stuck at 2", [](int p) { return std::to_string(p > 2 ? 2 : p); }, [](int) { return 5; }, {1, 2, 3},
       {"p1", "p2"}, true},
      {"count raised by every reply", [](int p) { return std::to_string(p); }, [](int p) { return p + 1; },
       {1, 2}, {"p1", "p2"}, false},
      {"count lowered later", [](int p) { return std::to_string(p); }, [](int p) { return p == 1 ? 9 : 2; },
       {1, 2}, {"p1", "p2"}, false},
      {"no pages", [](int p) { return std::to_string(p); }, [](int) { return 0; }, {1}, {"p1"}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pf::test::Ui()->Clear();
    data = [&k](const wptest::FakeRequest& r) {
      const int page = wptest::ParseJson(r.body)["page"].asInt();
      // The row is named after the page asked for, not the one claimed. In "stuck at 2" the third
      // reply therefore carries a new name, p3, and its absence shows that the page was dropped
      // for its number and not as a repeat.
      return R"({"result":0,"current_page":)" + k.current(page) + R"(,"total":9,"last_page":)" +
             std::to_string(k.last(page)) + R"(,"data":[{"idCardName":"p)" + std::to_string(page) + R"("}]})";
    };
    const size_t before = DataRequests().size();
    std::vector<WebEntrant> rows;
    // False goes with a reported fault. Paging that ends early on a smaller page count is a
    // success.
    EXPECT_EQ(LoadAllWebNames(login, 4, CRosterIds(nullptr), rows), !k.told);
    const auto reqs = DataRequests();
    std::vector<int> pages;
    for (size_t i = before; i < reqs.size(); ++i) pages.push_back(wptest::ParseJson(reqs[i].body)["page"].asInt());
    EXPECT_EQ(pages, k.asked);
    std::vector<std::string> names;
    for (const WebEntrant& e : rows) names.push_back(e.name);
    EXPECT_EQ(names, k.names);
    const std::string shown = pf::test::Ui()->LastText();
    if (k.told) {
      EXPECT_NE(shown.find("分页有误"), std::string::npos) << shown;
      // The message names the page whose reply was wrong, which is the last one asked for: 1 for
      // "page 0" and 3 for "stuck at 2".
      EXPECT_NE(shown.find(pf::Format("请求第%d页", k.asked.back())), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

// A platform that overstates its pages: ten rows a page up to page
// `filled`, empty pages after. The paging ends on the first empty page and
// never asks past the pages the stated total fills; the user's Cancel ends
// it keeping the rows read.
TEST_F(DownNames, OverstatedPagesEndOnAnEmptyPageOrTheTotal) {
  // last_page is a million in every case, so something else has to end the paging. With a total of
  // 25, three pages of ten bring 30 rows, which covers it, so page 4 is not asked for. With a
  // total of 1000 and three filled pages, page 4 is asked for, comes back empty and ends the list.
  const struct {
    const char* what;
    int total;
    int filled;
    int cancelAt;  // the page whose request the user cancels (0: none)
    std::vector<int> asked;
    size_t rows;
    bool whole;
  } cases[] = {
      {"a million pages for 30 entrants", 30, 3, 0, {1, 2, 3}, 30, true},
      {"25 entrants fill three pages", 25, 1000000, 0, {1, 2, 3}, 30, true},
      {"empty pages after page 3", 1000, 3, 0, {1, 2, 3, 4}, 30, true},
      {"an empty first page", 30, 0, 0, {1}, 0, true},
      {"cancelled while page 3 is coming", 1000, 1000000, 3, {1, 2, 3}, 20, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pf::test::Ui()->Clear();
    // cancel goes to the loader, done releases the stalled reply, and answered tells the test that
    // the handler has finished with these locals.
    std::atomic<bool> cancel{false}, done{false}, answered{false};
    data = [&](const wptest::FakeRequest& r) {
      const int page = wptest::ParseJson(r.body)["page"].asInt();
      // Pages start at 1, so a cancelAt of 0 matches none of them.
      if (page == k.cancelAt) {
        cancel = true;
        // The reply stalls until the client has gone.
        for (int i = 0; i < 10000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      std::string rows;
      for (int i = 0; page <= k.filled && i < 10; ++i)
        rows += std::string(i ? "," : "") + R"({"idCardName":"p)" + std::to_string(page) + "-" + std::to_string(i) +
                R"("})";
      std::string reply = R"({"result":0,"current_page":)" + std::to_string(page) + R"(,"total":)" +
                          std::to_string(k.total) + R"(,"last_page":1000000,"data":[)" + rows + "]}";
      if (page == k.cancelAt) answered = true;
      return reply;
    };
    const size_t before = DataRequests().size();
    std::vector<WebEntrant> got;
    bool whole = false;
    {
      // The scope covers just this load. done is still false here, so the load has to return while
      // the reply to page 3 is being held.
      const nc::CancelScope scope(&cancel);
      whole = LoadAllWebNames(login, 4, CRosterIds(nullptr), got);
    }
    done = true;
    // The stalled request's handler is done with this case before the next.
    for (int i = 0; k.cancelAt && i < 10000 && !answered; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(whole, k.whole);
    const auto reqs = DataRequests();
    std::vector<int> pages;
    for (size_t i = before; i < reqs.size(); ++i) pages.push_back(wptest::ParseJson(reqs[i].body)["page"].asInt());
    EXPECT_EQ(pages, k.asked);
    EXPECT_EQ(got.size(), k.rows);
    if (!got.empty()) {
      // The rows come in full tens, so the last name follows from the count: 30 rows end with
      // p3-9, and the 20 left after the cancel end with p2-9.
      EXPECT_EQ(got.back().name, pf::Format("p%d-9", int(k.rows / 10)));
    }
    // Neither the end nor the user's stop is a fault to report.
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  }
}

// A platform that repeats rows: an entrant (by identity number, or name and
// team without one) is listed once, and a page bringing no new row ends the
// paging with the paging message, as one repeating page 1 for every page
// number would otherwise run to its stated 100,000 pages.
TEST_F(DownNames, RepeatedRowsAreListedOnceAndARepeatedPageEnds) {
  auto row = [](const std::string& name, const std::string& id, const std::string& team) {
    return R"({"idCardName":")" + name + R"(","idCard":")" + id + R"(","teamName":")" + team + R"("})";
  };
  auto ids = [&](int from, int to) {
    std::string rows;
    for (int i = from; i <= to; ++i) rows += std::string(i > from ? "," : "") + row("p" + std::to_string(i), "ID" + std::to_string(i), "");
    return rows;
  };
  // In the overlapping case page p holds entrants 2p to 2p+3: 2 to 5, 4 to 7 and 6 to 9. Each page
  // brings something new, so the paging runs to its end and lists p2 to p9 once. An identity
  // number of one blank counts as none, so the two rows for 乙 are one entrant, while 甲 in two
  // teams is two. " ID1 " equals "ID1" whatever the name and team, and the first row stays.
  const struct {
    const char* what;
    int last;
    std::function<std::string(int page)> rows;
    std::vector<int> asked;
    std::vector<std::string> names;
    bool told;
  } cases[] = {
      {"page 1 for every page", 100000, [&](int) { return ids(1, 10); }, {1, 2},
       {"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"}, true},
      {"pages overlapping by half", 3, [&](int p) { return ids(p * 2, p * 2 + 3); }, {1, 2, 3},
       {"p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}, false},
      {"no identity numbers: name and team", 2,
       [&](int p) {
         return p == 1 ? row("甲", "", "红") + "," + row("甲", "", "蓝") + "," + row("乙", " ", "")
                       : row("甲", "", "红") + "," + row("乙", "", "") + "," + row("丙", "", "");
       },
       {1, 2}, {"甲", "甲", "乙", "丙"}, false},
      {"a row twice on one page", 1, [&](int) { return ids(1, 2) + "," + row("p1again", " ID1 ", "红"); }, {1},
       {"p1", "p2"}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pf::test::Ui()->Clear();
    data = [&k](const wptest::FakeRequest& r) {
      const int page = wptest::ParseJson(r.body)["page"].asInt();
      // The page number is right and the total is a million, so only the rows themselves or
      // last_page can end the paging.
      return R"({"result":0,"current_page":)" + std::to_string(page) + R"(,"total":1000000,"last_page":)" +
             std::to_string(k.last) + R"(,"data":[)" + k.rows(page) + "]}";
    };
    const size_t before = DataRequests().size();
    std::vector<WebEntrant> rows;
    EXPECT_EQ(LoadAllWebNames(login, 4, CRosterIds(nullptr), rows), !k.told);
    const auto reqs = DataRequests();
    std::vector<int> pages;
    for (size_t i = before; i < reqs.size(); ++i) pages.push_back(wptest::ParseJson(reqs[i].body)["page"].asInt());
    EXPECT_EQ(pages, k.asked);
    std::vector<std::string> names;
    for (const WebEntrant& e : rows) names.push_back(e.name);
    EXPECT_EQ(names, k.names);
    const std::string shown = pf::test::Ui()->LastText();
    if (k.told) {
      EXPECT_NE(shown.find("分页有误"), std::string::npos) << shown;
      // Page 2 has a correct number here. It is reported because none of its ten rows is new.
      EXPECT_NE(shown.find("请求第2页"), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

TEST_F(DownNames, RowsAreMarkedAndTickedRowsBecomePlayers) {
  player member, team;
  // Blanks differ on the two sides, " 110101 " here and "110101  " in the reply, and the row must
  // still be marked.
  member.IDNumber = " 110101 ";
  team.AppendMember(&member);
  data = [](const wptest::FakeRequest&) {
    return Page(1, 1,
                R"({"idCardName":"甲","idCard":"110101  ","sex":1,"teamName":"红队","tel":"139"},)"
                R"({"idCardName":"乙","idCard":"2","sex":"1","teamName":""},)"
                R"({"idCardName":"丙","idCard":"3","sex":0,"teamName":"蓝队"},)"
                R"({"idCardName":"丁","idCard":"4","sex":null},)"
                R"({"idCardName":"戊","idCard":"5","sex":"0","teamName":"绿队"})");
  };
  std::vector<WebEntrant> rows;
  LoadAllWebNames(login, 7, CRosterIds(&team), rows);
  // The marks are already stored in the rows, so the roster is not needed any more. member is a
  // local, so team lets go of it before both are destroyed.
  team.ClearMembers();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_TRUE(rows[0].inRoster);
  EXPECT_FALSE(rows[1].inRoster);
  EXPECT_EQ(rows[1].sex, 1);
  EXPECT_EQ(rows[3].sex, 0);

  // With nothing ticked there is no chain at all, and the result is null.
  EXPECT_EQ(NewPlayersFromEntrants(rows, std::vector<bool>(5, false), 7), nullptr);
  // The ticks go by position and run alongside rows: entries 1 and 4 pick the second and fifth
  // entrants. The later one comes first in the chain.
  player* chain = NewPlayersFromEntrants(rows, {false, true, false, false, true}, 7);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(chain->next, nullptr);
  EXPECT_EQ(chain->next->next, nullptr);
  const player* fifth = chain;
  const player* second = chain->next;
  EXPECT_EQ(fifth->name, "戊");
  EXPECT_EQ(fifth->troop, "绿队");
  // The sex code is reversed on the way into the player: the entrant's "0" becomes 1, and the "1"
  // of the second entrant becomes 0.
  EXPECT_EQ(fifth->sex, 1);
  EXPECT_EQ(fifth->SourceId, 7);
  EXPECT_EQ(second->name, "乙");
  // An empty team name is replaced by 个人 in the player.
  EXPECT_EQ(second->troop, "个人");
  EXPECT_EQ(second->sex, 0);
  EXPECT_EQ(second->IDNumber, "2");
  // The caller owns the players. The second goes first because it is reached through the head.
  delete chain->next;
  delete chain;
}

}  // namespace
