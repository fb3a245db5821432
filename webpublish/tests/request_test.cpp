// The request object against the fake platform: bodies and default paths,
// the retry rule, the login and token, and the operations frame.
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>

#include "../../netclient/tests/resident_growth.h"
#include "fake_platform.h"
#include "login_script.h"
#include "matchedit/MainDataSever.h"
#include "test_support.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebLogin.h"
#include "webpublish/WebRequest.h"

namespace {

// The digest is of the text's GBK bytes. Hashing the same two characters as UTF-8 gives another
// value, so a slip in the encoding shows up here.
const char* const kDigestTest = "ff13f7f55f7154f6984d9a26d8a317f9";  // "测试"
const char* const kDigestEmpty = "d41d8cd98f00b204e9800998ecf8427e";

using wptest::ParseJson;

// The request reads the account through two pointers, so a test changes who is logged in by
// assigning to name and digest, and finds there what a login dialog or a refusal wrote back.
class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    web.RetryWaitMs = 5;
    web.pWebLoginName = &name;
    web.pWebPasswd = &digest;
  }
  void TearDown() override { ::unsetenv("TAVRIX_PROGRAM_DIR"); }

  wptest::FakePlatform fake;
  CWebRequest web;
  std::string name, digest;
};

TEST_F(Platform, NullBodySendsNothing) {
  // A mark set beforehand: it still reads 7 after both calls, so a null body returns before the
  // request's state is touched, not just before sending.
  web.ErrorCode = 7;
  EXPECT_TRUE(web.post(Json::Value()).isNull());
  EXPECT_TRUE(web.Get(Json::Value()).isNull());
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_EQ(web.getErrorCode(), 7);
}

TEST_F(Platform, EmptyUrlGoesToTheDefaultPathWithItsBody) {
  fake.Answer({R"({"result":0})"});
  Json::Value body;
  body["u"] = "测试";
  body["n"] = 3;
  body["list"][0]["x"] = "甲";
  ASSERT_FALSE(web.post(body).isNull());
  ASSERT_FALSE(web.Get(body).isNull());
  const auto reqs = fake.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/api/post");
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].path, "/api/get");
  for (const auto& r : reqs) {
    EXPECT_EQ(ParseJson(r.body), body) << r.method;
    EXPECT_EQ(r.Header("content-type"), "application/json");
  }
}

TEST_F(Platform, RetryRule) {
  // Busy replies (99) and text that is not JSON are asked for again, up to three requests in
  // total. In the first row a fourth reply with result 0 is waiting, yet the third busy one is
  // returned. Three replies that cannot be parsed end in null instead.
  struct Case {
    const char* what;
    bool get;
    std::vector<std::string> replies;
    size_t requests;
    std::string expect;  // the reply returned, "" for null
    std::string message;  // shown, "" for none
  } cases[] = {
      {"three busy replies", false,
       {R"({"result":99,"n":1})", R"({"result":99,"n":2})", R"({"result":99,"n":3})", R"({"result":0})"}, 3,
       R"({"result":99,"n":3})", ""},
      {"not JSON, then an answer", false, {"<html>oops", R"({"result":0,"a":1})"}, 2, R"({"result":0,"a":1})", ""},
      {"never JSON", false, {"x"}, 3, "", ""},
      {"nested past the reader's limit is no answer", false,
       {std::string(3000, '[') + std::string(3000, ']')}, 3, "", ""},
      {"an array is returned as it is", false, {"[1,2]"}, 1, "[1,2]", ""},
      {"a refusal is not retried", true, {R"({"result":5,"msg":"no"})"}, 1, R"({"result":5,"msg":"no"})", ""},
      {"the token expired", true, {R"({"result":255,"message":"请重新登录"})"}, 1, "", "请重新登录"},
      {"255 means nothing to post", false, {R"({"result":255,"message":"m"})"}, 1,
       R"({"result":255,"message":"m"})", ""},
  };
  for (const Case& c : cases) {
    // A new platform for each row lets Count start at zero. The shared request object has to
    // follow it, so it cannot go on using the address of an earlier row.
    wptest::FakePlatform f;
    wptest::UseFakePlatform(f, pf::test::MakeTempDir("prog"));
    f.Answer(c.replies);
    pf::test::Ui()->Clear();
    Json::Value body;
    body["act"] = "x";
    // The verb matters for result 255: Get shows the platform's message and gives null, while post
    // hands the reply back whole and shows nothing.
    const Json::Value reply = c.get ? web.Get(body) : web.post(body);
    EXPECT_EQ(f.Count(), c.requests) << c.what;
    if (c.expect.empty())
      EXPECT_TRUE(reply.isNull()) << c.what;
    else
      EXPECT_EQ(reply, ParseJson(c.expect)) << c.what;
    EXPECT_EQ(pf::test::Ui()->LastText(), c.message) << c.what;
  }
}

TEST_F(Platform, HttpErrorsAreNotRetried) {
  // The body is not JSON either, but here the HTTP status decides: one request, null, and 503 kept
  // as the error code. The retries are for replies without an HTTP error.
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{503, "busy"}; });
  Json::Value body;
  body["act"] = "x";
  EXPECT_TRUE(web.post(body).isNull());
  EXPECT_EQ(fake.Count(), 1u);
  EXPECT_EQ(web.getErrorCode(), 503);
}

TEST_F(Platform, PasswordDigestIsOfTheGbkBytes) {
  EXPECT_EQ(wp::PasswordDigest("测试"), kDigestTest);
  EXPECT_EQ(wp::PasswordDigest(""), kDigestEmpty);
}

TEST_F(Platform, UseLoginAsksOnlyForWhatIsMissing) {
  {
    LoginAnswerer answer("x", "y");
    name = "alice";
    digest = "d";
    EXPECT_EQ(web.UseLogin(name, digest, 0), 1);
    EXPECT_EQ(answer.Seen(), 0);
    EXPECT_EQ(digest, "d");
  }
  {
    // Just the digest is missing, but the dialog may change both parts: it opens with "alice"
    // filled in, takes "bob", and stores the digest of the typed password.
    LoginAnswerer answer("bob", "测试");
    digest.clear();
    EXPECT_EQ(web.UseLogin(name, digest, 0), 1);
    EXPECT_EQ(answer.Seen(), 1);
    EXPECT_EQ(answer.Proposed(), "alice");
    EXPECT_EQ(name, "bob");
    EXPECT_EQ(digest, kDigestTest);
  }
  {
    // The third argument makes the answerer dismiss the dialog. UseLogin then gives 0 and keeps
    // what it had: "bob" is not replaced by "carol" and the digest stays empty.
    LoginAnswerer answer("carol", "p", false);
    digest.clear();
    EXPECT_EQ(web.UseLogin(name, digest, 0), 0);
    EXPECT_EQ(name, "bob");
    EXPECT_TRUE(digest.empty());
  }
}

TEST_F(Platform, AWorkersLoginDialogRunsOnTheUiThread) {
  // The first part hands a call to the Qt event loop and can wait for it. The second tells whether
  // the caller is already on the UI thread, where a blocking queued call would deadlock.
  ui::SetUiInvoker(
      [](std::function<void()> call, bool wait) {
        QMetaObject::invokeMethod(qApp, std::move(call), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
      },
      [] { return QThread::currentThread() == qApp->thread(); });
  LoginAnswerer answer("dora", "测试");
  std::atomic<bool> done{false};
  int result = 0;
  // The worker blocks until the dialog has run on this thread, so this thread must keep processing
  // events; joining at once would deadlock. The result is written before the atomic flag, which
  // makes it visible once the wait ends.
  std::thread worker([&] {
    result = web.UseLogin(name, digest, 0);
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  ui::SetUiInvoker(nullptr, nullptr);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(answer.Seen(), 1);
  EXPECT_EQ(name, "dora");
  EXPECT_EQ(digest, kDigestTest);
}

TEST_F(Platform, HeldTokenNeedsNoRequest) {
  web.SetAsuthorizationVal("tok");
  name.clear();
  EXPECT_TRUE(web.checklogin(name, digest));
  EXPECT_EQ(fake.Count(), 0u);
}

TEST_F(Platform, CheckloginObtainsTheToken) {
  // Logging in and holding a token are separate results: "ok" logs in without a token, while the
  // integer 0 with a blank or absent token fails. Result 1 also empties the name and digest;
  // result 3, which brings no text of its own, shows the general service error and keeps them.
  struct Case {
    const char* reply;
    bool ok;
    bool token;
    const char* message;
    bool loginKept;
  } cases[] = {
      {R"({"result":0,"access_token":"  tok1  "})", true, true, "", true},
      {R"({"result":0,"access_token":"   "})", false, false, "无法获取access_token", true},
      {R"({"result":0})", false, false, "无法获取access_token", true},
      {R"({"result":"ok"})", true, false, "", true},
      {R"({"result":1,"msg":"密码错误"})", false, false, "密码错误", false},
      {R"({"result":3})", false, false, "服务通讯错误", true},
  };
  for (const auto& c : cases) {
    wptest::FakePlatform f;
    wptest::UseFakePlatform(f, pf::test::MakeTempDir("prog"));
    f.Answer({c.reply});
    // The token outlives a row. Without this the second row would succeed on the token of the
    // first and send no request.
    web.DropToken();
    pf::test::Ui()->Clear();
    name = "alice";
    // An old digest is held on purpose: unlike UseLogin, checklogin without a token asks even so,
    // and the request must carry the digest of the new answer.
    digest = "old";
    LoginAnswerer answer("alice", "测试");
    EXPECT_EQ(web.checklogin(name, digest), c.ok) << c.reply;
    // A missing token always asks for the password again.
    EXPECT_EQ(answer.Seen(), 1) << c.reply;
    EXPECT_EQ(web.HasToken(), c.token) << c.reply;
    EXPECT_EQ(pf::test::Ui()->LastText(), c.message) << c.reply;
    EXPECT_EQ(name, c.loginKept ? "alice" : "") << c.reply;
    EXPECT_EQ(digest, c.loginKept ? kDigestTest : "") << c.reply;
    const auto reqs = f.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const Json::Value sent = ParseJson(reqs[0].body);
    EXPECT_EQ(reqs[0].path, "/api/post");
    EXPECT_EQ(sent["u"].asString(), "alice");
    EXPECT_EQ(sent["p"].asString(), kDigestTest);
    EXPECT_EQ(sent["act"].asString(), "checklogin");
  }
  // The token goes with every later request.
  wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
  web.DropToken();
  fake.Answer({R"({"result":0,"access_token":"tok1"})", R"({"result":0})"});
  LoginAnswerer answer("alice", "测试");
  ASSERT_TRUE(web.checklogin(name, digest));
  Json::Value body;
  body["act"] = "x";
  web.post(body);
  EXPECT_EQ(fake.Requests().at(1).Header("authorization"), "tok1");
}

TEST_F(Platform, QrCodeAddress) {
  struct Case {
    const char* reply;
    const char* url;
  } cases[] = {
      {R"({"data":{"qrcode":"https://x/q.png"}})", "https://x/q.png"},
      {R"({"data":{}})", ""},
      {R"({"result":0})", ""},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    fake.Answer({c.reply});
    EXPECT_EQ(web.GetGameORCodeUrl(42), c.url) << c.reply;
  }
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/wechat/matchQRCode/42");
  EXPECT_EQ(fake.Count(), 4u);  // never retried
}

TEST_F(Platform, RegisterLinkOpensThePageWithTheCheckValue) {
  std::vector<std::string> opened;
  // The lambda writes to a local vector, so the former opener has to be put back before the test
  // returns.
  auto old = ui::SetShellOpener([&](const std::string& t) {
    opened.push_back(t);
    return true;
  });
  fake.Answer({"12345"});
  CWebLogin dlg(0, nullptr);
  dlg.OnRegister();
  EXPECT_EQ(fake.Requests().at(0).path, "/api/get/t.php");
  dlg.OnResetPassword();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], fake.Base() + "/site/orgRegister?t=32535");
  EXPECT_EQ(opened[1], fake.Base() + "/site/resetpassword");

  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{404, ""}; });
  dlg.OnRegister();
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(pf::test::Ui()->LastText(), "连接服务器失败");
  ui::SetShellOpener(old);
}

// ---- the operations frame ----

class Frame : public Platform {
 protected:
  // Platform::SetUp points the request at the fixture's own strings, so it must run first; the
  // lines after it move the pointers to the data manager, whose WebLoginName and WebPasswd are the
  // account in these tests.
  void SetUp() override {
    Platform::SetUp();
    dm.pWebRequest = &web;
    dm.pSysParameter = new SysParameter;
    web.pWebLoginName = &dm.WebLoginName;
    web.pWebPasswd = &dm.WebPasswd;
  }
  CMainDataSever dm;
};

TEST_F(Frame, EventWithoutAccountFailsSilently) {
  LoginAnswerer answer("a", "b");
  CLinkVantora link(&dm, true);
  EXPECT_FALSE(link.checklogin());
  EXPECT_EQ(answer.Seen(), 0);
  EXPECT_EQ(fake.Count(), 0u);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  // The event gets an account in the next line, so the second failure comes from the null pointer
  // alone.
  dm.pWebRequest = nullptr;
  dm.pSysParameter->webLoginName = "alice";
  EXPECT_FALSE(link.checklogin());
}

TEST_F(Frame, RefusedLoginAsksAgainNextTime) {
  dm.pSysParameter->webLoginName = "alice";
  dm.WebLoginName = "alice";
  dm.WebPasswd = "d1";
  fake.Answer({R"({"result":1,"msg":"密码错误"})"});
  CLinkVantora link(&dm, false);
  {
    // A digest is held, so the first call opens no dialog. The refusal empties the digest but
    // leaves the name, which makes the second call ask. That dialog is dismissed, so the request
    // count stays at one.
    LoginAnswerer answer("x", "y", false);
    EXPECT_FALSE(link.checklogin());
    EXPECT_EQ(answer.Seen(), 0);
  }
  EXPECT_EQ(link.strMsg, "密码错误");
  EXPECT_TRUE(dm.WebPasswd.empty());
  EXPECT_EQ(dm.WebLoginName, "alice");
  LoginAnswerer cancel("x", "y", false);
  EXPECT_FALSE(link.checklogin());
  EXPECT_EQ(cancel.Seen(), 1);
  EXPECT_EQ(link.strMsg, "取消登陆");
  EXPECT_EQ(fake.Count(), 1u);
}

TEST_F(Frame, OnlyAnIntegerZeroWritesTheAccountBack) {
  // CallAct returns 0 in the three rows, but the integer 0 alone counts as confirmed: then the
  // event takes over the account that logged in and the caller gets the reply. The text "0", or no
  // result, leaves "alice" in place and the reply null.
  struct Case {
    const char* reply;
    const char* account;  // the event's account afterwards
  } cases[] = {
      {R"({"result":"0"})", "alice"},
      {R"({"ok":true})", "alice"},
      {R"({"result":0})", "bob"},
  };
  for (const auto& c : cases) {
    wptest::FakePlatform f;
    wptest::UseFakePlatform(f, pf::test::MakeTempDir("prog"));
    f.Answer({c.reply});
    dm.pSysParameter->webLoginName = "alice";
    dm.WebPasswd.clear();
    LoginAnswerer answer("bob", "测试");
    CLinkVantora link(&dm, false);
    Json::Value reply;
    const std::string payload = R"({":event_id":"1"})";
    EXPECT_EQ(link.CallAct("setCache", &payload, false, reply), 0) << c.reply;
    EXPECT_EQ(dm.pSysParameter->webLoginName, c.account) << c.reply;
    EXPECT_EQ(reply.isNull(), std::string(c.account) == "alice") << c.reply;
    const Json::Value sent = ParseJson(f.Requests().at(0).body);
    EXPECT_EQ(sent["u"].asString(), "bob");
    EXPECT_EQ(sent["p"].asString(), kDigestTest);
    EXPECT_EQ(sent["act"].asString(), "setCache");
    EXPECT_EQ(sent["jsonData"].asString(), payload);
  }
}

TEST_F(Frame, CallActCodes) {
  dm.pSysParameter->webLoginName = "alice";
  dm.WebLoginName = "alice";
  dm.WebPasswd = "d";
  CLinkVantora link(&dm, false);
  Json::Value reply;
  fake.Answer({R"({"result":7,"msg":"拒绝"})"});
  EXPECT_EQ(link.CallAct("x", nullptr, false, reply), 7);
  EXPECT_EQ(link.strMsg, "拒绝");
  EXPECT_EQ(dm.WebPasswd, "d");
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{500, ""}; });
  EXPECT_EQ(link.CallAct("x", nullptr, false, reply), -1);
  EXPECT_EQ(link.strMsg, "服务通讯错误");
}

TEST_F(Frame, CheckVersion) {
  CLinkVantora link(&dm, false);
  // Marks to show which calls write. The first reply has its result as the text "0": the call
  // returns 0, but both outputs keep their marks.
  float version = -1;
  std::string path = "keep";
  fake.Answer({R"({"result":"0","version":"9"})"});
  EXPECT_EQ(link.checkVersion("rating", &version, &path), 0);
  EXPECT_EQ(version, -1.0f);
  EXPECT_EQ(path, "keep");
  fake.Answer({R"({"result":0,"version":"3.5","path":"/files/r.dat"})"});
  EXPECT_EQ(link.checkVersion("rating", &version, &path), 0);
  EXPECT_FLOAT_EQ(version, 3.5f);
  EXPECT_EQ(path, "/files/r.dat");
  const auto req = fake.Requests().back();
  EXPECT_EQ(req.method, "GET");
  EXPECT_EQ(req.path, "/api/Info");
  const Json::Value sent = ParseJson(req.body);
  EXPECT_EQ(sent["act"].asString(), "checkversion");
  EXPECT_EQ(sent["type"].asString(), "rating");
  fake.Answer({R"({"result":2,"msg":"无"})"});
  // The platform's code 2 is not passed on: a refusal is answered with 1 and the reason left in
  // strMsg.
  EXPECT_EQ(link.checkVersion("rating", &version, &path), 1);
  EXPECT_EQ(link.strMsg, "无");
}

}  // namespace

// A request that gets no reply says why when the exchange itself failed: a
// silent platform names the time-out that ended the wait; a platform that
// answered with an error page adds nothing.
TEST_F(Platform, ServiceErrorSaysWhichLimitEndedTheExchange) {
  Json::Value body;
  body["act"] = "x";
  fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{500, ""}; });
  EXPECT_TRUE(web.Get(body, "", 1000).isNull());
  EXPECT_EQ(web.ServiceErrorText(), "服务通讯错误");

  fake.SetHandler([](const wptest::FakeRequest&, int) {
    // The sleep of 2500 ms outlasts the limit of 1000 ms, so the client gives up first and names
    // that limit, 1 second, in the text.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return wptest::FakeReply{200, R"({"result":0})"};
  });
  EXPECT_TRUE(web.Get(body, "", 1000).isNull());
  EXPECT_EQ(web.ServiceErrorText().rfind("服务通讯错误\n", 0), 0u) << web.ServiceErrorText();
  EXPECT_NE(web.ServiceErrorText().find("服务器在1秒内没有传来任何数据"), std::string::npos)
      << web.ServiceErrorText();

  // A reply past the cap names the cap, announced or endless, and no more
  // than the cap of it is held while it comes.
  web.MaxReplyBytes = 1u << 20;
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced);
    fake.SetHandler([announced](const wptest::FakeRequest&, int) {
      // With an announced length the filler is 200 MB, which the header already gives away.
      // Without one it is 1 TB, which can be stopped only by counting what arrives. Both lie far
      // over the cap of 1 << 20 bytes.
      wptest::FakeReply r{200, R"({"result":0,"pad":")"};
      r.withLength = announced;
      r.filler = announced ? int64_t(200) << 20 : int64_t(1) << 40;
      return r;
    });
    nctest::ResidentGrowth rss;
    EXPECT_TRUE(web.Get(body, "", 5000).isNull());
    const int64_t grew = rss.PeakBytes();
    EXPECT_EQ(web.ServiceErrorText(), "服务通讯错误\n服务器的回复超过了1 MB的上限，已停止接收");
    EXPECT_LT(grew, int64_t(web.MaxReplyBytes) + nctest::kExchangeMargin) << double(grew) / nctest::kMiB << " MB";
  }
}
