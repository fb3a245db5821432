// CHttpClient against local servers: results, time-outs, headers, the
// request lock, downloads and uploads.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>

#include "net_test_util.h"
#include "../src/transfer.h"
#include "netclient/httpclient.h"
#include "platform/folders.h"
#include "platform/ui.h"
#include "test_support.h"

using nctest::HttpServer;

namespace {

// The i / 13 term shifts the sequence by one letter every 13 bytes, so it repeats after 169 bytes
// instead of 26. Index 13 gives (91 + 1) % 26 = 14, 'o', where the first term alone would give
// 'n'.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + (i * 7 + i / 13) % 26);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// The progress bar was ranged to `total`, shown, moved to the end, then
// hidden and reset.
void ExpectProgressRun(int total) {
  // Reads the whole event log from its first entry, so it suits a test in which only one transfer
  // has moved the bar so far.
  auto ev = pf::test::Ui()->ProgressEvents();
  // Five is the shortest full run: Range, Show, Pos, Hide, Pos. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  ASSERT_GE(ev.size(), 5u);
  EXPECT_EQ(ev[0].kind, ui::ProgressEvent::Range);
  EXPECT_EQ(ev[0].b, total);
  bool shown = false;
  // -1 can't equal a total, so a run without any Pos event fails.
  int lastPos = -1;
  // Stops before the last two events. Otherwise the closing reset to 0 would overwrite lastPos,
  // the furthest point the transfer reported.
  for (size_t i = 0; i + 2 < ev.size(); ++i) {
    if (ev[i].kind == ui::ProgressEvent::Show) shown = true;
    if (ev[i].kind == ui::ProgressEvent::Pos) lastPos = ev[i].a;
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(lastPos, total);
  EXPECT_EQ(ev[ev.size() - 2].kind, ui::ProgressEvent::Hide);
  EXPECT_EQ(ev.back().kind, ui::ProgressEvent::Pos);
  EXPECT_EQ(ev.back().a, 0);
}

// The routes count their calls in hits and keep the last request's details, so a test can check
// both what arrived and that nothing did.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    srv.svr.Post("/json", [this](const httplib::Request& req, httplib::Response& res) {
      hits++;
      lastAuth = req.get_header_value("Authorization");
      // Kept apart from lastAuth because get_header_value gives an empty string for a missing
      // header as well as for an empty one.
      hadAuth = req.has_header("Authorization");
      lastType = req.get_header_value("Content-Type");
      lastBody = req.body;
      res.set_content("{\"ok\":1}", "application/json");
    });
    srv.svr.Get("/json", [this](const httplib::Request& req, httplib::Response& res) {
      hits++;
      lastBody = req.body;
      res.set_content("{\"get\":1}", "application/json");
    });
    srv.svr.Post("/missing", [this](const httplib::Request&, httplib::Response& res) {
      hits++;
      res.status = 404;
      // The 404 carries a body so that the test can see it is dropped: the caller gets the status
      // and an empty reply.
      res.set_content("no such thing", "text/plain");
    });
    srv.svr.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      hits++;
      // Far longer than the 400 ms limit of the test that calls it, so the client must give up
      // first.
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      res.set_content("late", "text/plain");
    });
    srv.Start();
  }

  HttpServer srv;
  // Atomic because handlers run on the server's threads while the test reads it.
  std::atomic<int> hits{0};
  std::string lastAuth, lastType, lastBody;
  bool hadAuth = false;
};

TEST_F(HttpClientTest, ResultCodesAndReplies) {
  CHttpClient c;
  std::string reply = "stale";
  // 0 means success in CHttpClient, the reverse of CHttpFileClient, where 1 does. Other failures
  // give the HTTP status, 1 for no connection or 2 for a time-out.
  EXPECT_EQ(c.HttpPost(srv.Url("/json").c_str(), "{\"a\":\"中\"}", reply, 5000), 0);
  EXPECT_EQ(reply, "{\"ok\":1}");
  EXPECT_EQ(lastBody, "{\"a\":\"中\"}");
  EXPECT_EQ(lastType, "application/json");

  EXPECT_EQ(c.HttpGet(srv.Url("/json").c_str(), nullptr, reply, 5000), 0);
  EXPECT_EQ(reply, "{\"get\":1}");

  reply = "stale";
  EXPECT_EQ(c.HttpPost(srv.Url("/missing").c_str(), "{}", reply, 5000), 404);
  EXPECT_EQ(reply, "");

  // Nothing listens on this port.
  std::string refused = "http://127.0.0.1:" + std::to_string(nctest::FreePort()) + "/json";
  EXPECT_EQ(c.HttpPost(refused.c_str(), "{}", reply, 5000), 1);
  // A failed request leaves no connection or file pointer behind in the client.
  EXPECT_EQ(c.pConnection, nullptr);
  EXPECT_EQ(c.pFile, nullptr);
}

TEST_F(HttpClientTest, TimeOutGivesTwo) {
  CHttpClient c;
  std::string reply;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(c.HttpGet(srv.Url("/slow").c_str(), nullptr, reply, 400), 2);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The handler sleeps 2500 ms, so a return before 2400 ms proves that the client didn't wait for
  // the reply.
  EXPECT_LT(ms, 2400);
  EXPECT_EQ(reply, "");
  // The failure says which limit ended it.
  EXPECT_NE(c.LastError.find("没有传来任何数据"), std::string::npos) << c.LastError;
  // The same client works again after a time-out, and a success clears the earlier error text.
  EXPECT_EQ(c.HttpGet(srv.Url("/json").c_str(), nullptr, reply, 5000), 0);
  EXPECT_EQ(c.LastError, "");
}

// A server that answers at its own pace: the status line and a length, then
// `chunk` bytes every `everyMs` until the client goes away.
nctest::SocketServer PacedServer(size_t chunk, int everyMs) {
  // SocketServer can't be moved, and its thread holds its address. Returning it as a temporary
  // builds it directly in the caller's variable, so the address stays right.
  return nctest::SocketServer([chunk, everyMs](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    // 100000000 bytes is never reached: even 2000 bytes every 20 ms comes to at most 1.5 MB in the
    // 15 seconds allowed. The exchange therefore can't end by completing.
    if (!nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n")) return;
    // Bounds the loop, as SocketServer's destructor joins this thread and would otherwise wait for
    // as long as a client stays connected.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
      if (chunk > 0 && !nctest::WriteAll(fd, std::string(chunk, 'x'))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
      // Anything from the client (or its end) stops the server.
      pollfd p{fd, POLLIN, 0};
      // A zero time-out makes this a quick look. The socket also turns readable when the client
      // closes it, so the handler ends soon after the client gives up.
      if (::poll(&p, 1, 0) > 0) return;
    }
  });
}

TEST(TransferLimits, EachLimitEndsTheExchangeAndSaysWhich) {
  using nc::detail::Outcome;
  // The expected texts give each limit in whole seconds: 600 and 800 ms appear as 1, 1500 ms as 2.
  // The trickle sends about 10 bytes a second against a minimum of 64; the endless case sends up
  // to 100000, so only its total limit can end it.
  const struct {
    const char* what;
    size_t chunk;
    int everyMs;
    nc::detail::SessionOptions options;
    Outcome::Limit limit;
    const char* named;
  } cases[] = {
      // Nothing after the headers: the receive time-out.
      {"silent", 0, 50, {5000, 600, 0, 0, 0}, Outcome::Limit::Idle, "1秒内没有传来任何数据"},
      // A byte every 100 ms never trips the receive time-out.
      {"trickle", 1, 100, {5000, 5000, 64, 800, 0}, Outcome::Limit::LowSpeed, "传送过慢(1秒内不足64字节)"},
      // Brisk enough for the low-speed limit, but endless.
      {"endless", 2000, 20, {5000, 5000, 64, 1000, 1500}, Outcome::Limit::Total, "超过了2秒的时限"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case needs its own server, since one serves a single connection.
    auto server = PacedServer(k.chunk, k.everyMs);
    nc::detail::Exchange ex;
    ex.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    ex.options = k.options;
    int64_t got = 0;
    ex.onData = [&got](std::string_view d) {
      got += int64_t(d.size());
      return true;
    };
    const Outcome out = nc::detail::Perform(nullptr, ex);
    EXPECT_FALSE(out.Ok());
    EXPECT_TRUE(out.timedOut);
    EXPECT_EQ(out.limit, k.limit);
    // All three limits give the same number, so only out.limit and the text tell them apart.
    EXPECT_EQ(out.NetError(), 12002);
    EXPECT_FALSE(out.ConnectFailed());
    const std::string text = nc::detail::NetErrorText(out);
    EXPECT_NE(text.find("12002"), std::string::npos) << text;
    EXPECT_NE(text.find(k.named), std::string::npos) << text;
    // The silent server sends headers only. The other two must have delivered data before they
    // were cut off.
    if (k.limit != Outcome::Limit::Idle) {
      EXPECT_GT(got, 0);
    }
  }
}

TEST(TransferLimits, AQuickReplyIsNotCutByTheLimits) {
  // A server that thinks longer than a low-speed window before a short
  // reply: the window starts with the reply, so only the idle limit waits.
  nctest::SocketServer server([](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    // Three times the 300 ms low-speed window set below, yet well inside the 5000 ms idle limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
  });
  nc::detail::Exchange ex;
  ex.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
  // Five bytes are far below 1024 a second, but the reply is complete before a window has passed,
  // so its rate isn't held against it.
  ex.options = {5000, 5000, 1024, 300, 5000};
  std::string body;
  ex.onData = [&body](std::string_view d) {
    body.append(d);
    return true;
  };
  const auto out = nc::detail::Perform(nullptr, ex);
  EXPECT_TRUE(out.Ok());
  EXPECT_EQ(out.limit, nc::detail::Outcome::Limit::None);
  EXPECT_EQ(body, "hello");
  EXPECT_EQ(nc::detail::TimeLimitText(out), "");
}

// A request's whole-exchange limit is its own: a download on the same client
// afterwards may take longer than it.
TEST_F(HttpClientTest, ARequestsLimitDoesNotBindALaterDownload) {
  CHttpClient c;
  std::string reply;
  // Gives the client a 600 ms limit first; the download that follows has to outlast it.
  EXPECT_EQ(c.HttpGet(srv.Url("/json").c_str(), nullptr, reply, 600), 0);
  nctest::SocketServer steady([](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    if (!nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 40000\r\n\r\n")) return;
    // 40 pieces of 1000 bytes make up the announced 40000. The 39 pauses of 50 ms between them
    // take at least 1.95 seconds, over three times the request's limit.
    for (int i = 0; i < 40; ++i) {
      if (!nctest::WriteAll(fd, std::string(1000, 'a' + i % 26))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("steady"), "file.bin");
  std::string text;
  EXPECT_EQ(c.DownLoadFile(("http://127.0.0.1:" + std::to_string(steady.Port()) + "/f").c_str(), path.c_str(), text,
                           nullptr, false),
            0)
      << c.LastError;
  EXPECT_EQ(ReadFile(path).size(), 40000u);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreServed) {
  CHttpClient c;
  std::string reply;
  std::string port = std::to_string(srv.Port());
  // The ftp and the bare address point at the live server's /json, so a client that ignored the
  // scheme would raise hits.
  for (std::string url : std::vector<std::string>{"ftp://127.0.0.1:" + port + "/json", "file:///etc/passwd",
                          "gopher://127.0.0.1:" + port + "/", "127.0.0.1:" + port + "/json", std::string()}) {
    EXPECT_EQ(c.HttpGet(url.c_str(), nullptr, reply, 2000), 1) << url;
    EXPECT_EQ(c.HttpPost(url.c_str(), "{}", reply, 2000), 1) << url;
  }
  EXPECT_EQ(c.HttpGet(nullptr, nullptr, reply, 2000), 1);
  EXPECT_EQ(hits, 0);
}

TEST_F(HttpClientTest, AuthorizationHeaderFollowsTheSetting) {
  CHttpClient c;
  std::string reply;
  c.SetAsuthorizationVal("Bearer token-123");
  // The setter stores the whole header line, name included, so emptying the field below removes
  // the header and doesn't send a blank one.
  EXPECT_EQ(c.AuthorizationHeader, "Authorization:Bearer token-123");
  ASSERT_EQ(c.HttpPost(srv.Url("/json").c_str(), "{}", reply, 5000), 0);
  EXPECT_TRUE(hadAuth);
  EXPECT_EQ(lastAuth, "Bearer token-123");
  c.AuthorizationHeader.clear();
  ASSERT_EQ(c.HttpPost(srv.Url("/json").c_str(), "{}", reply, 5000), 0);
  EXPECT_FALSE(hadAuth);
}

TEST_F(HttpClientTest, OversizedReplyIsRefused) {
  CHttpClient c;
  // The reply {"ok":1} is 8 bytes, twice the limit. The result is an error and an empty string,
  // not the first 4 bytes.
  c.MaxReplyBytes = 4;
  std::string reply;
  EXPECT_EQ(c.HttpPost(srv.Url("/json").c_str(), "{}", reply, 5000), 1);
  EXPECT_EQ(reply, "");
}

// Two clients on two threads: the server never sees their requests overlap.
TEST(HttpClientLock, ConcurrentPostsAreSerialised) {
  HttpServer srv;
  std::atomic<int> active{0}, maxActive{0}, served{0};
  srv.svr.Post("/serial", [&](const httplib::Request&, httplib::Response& res) {
    int now = ++active;
    int seen = maxActive.load();
    // Raises maxActive to now unless another handler has already stored more. When the exchange
    // fails, seen is reloaded and the comparison repeated.
    while (now > seen && !maxActive.compare_exchange_weak(seen, now)) {
    }
    // Keeps each request open long enough for one from the other thread to overlap it if nothing
    // held it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Counted down before the reply goes out. Otherwise the next request, released by that reply,
    // could arrive while this one still counted as active.
    --active;
    ++served;
    res.set_content("{}", "application/json");
  });
  srv.Start();
  std::string url = srv.Url("/serial");
  std::atomic<int> ok{0};
  auto worker = [&] {
    // Each thread has its own client, so the requests are kept apart only if the lock is shared
    // between clients.
    CHttpClient c;
    for (int i = 0; i < 3; ++i) {
      std::string reply;
      if (c.HttpPost(url.c_str(), "{}", reply, 5000) == 0) ++ok;
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  // Two threads with three posts each; waiting for the lock must not make any of them fail.
  EXPECT_EQ(ok, 6);
  EXPECT_EQ(served, 6);
  EXPECT_EQ(maxActive, 1);
}

// The holder may take the lock again; another thread waits until every hold is released.
TEST(HttpClientLock, LockIsReentrant) {
  CMyMutex& m = HttpRequestLock();
  m.Lock();
  m.Lock();
  std::atomic<bool> got{false};
  // Blocks in CAutoLock while the main thread holds the lock, so got shows when the lock was
  // really obtained.
  std::thread t([&] {
    CAutoLock other(m);
    got = true;
  });
  // Gives the thread time to reach the lock. If it starts late, got is still false and the check
  // holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got);
  // Undoes one of two holds, so the other thread must still wait.
  m.UnLock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got);
  m.UnLock();
  // Must come after the last UnLock: joining while the lock is held would wait forever.
  t.join();
  EXPECT_TRUE(got);
}

class HttpClientFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    body = Pattern(100000);
    srv.svr.Get("/file", [this](const httplib::Request& req, httplib::Response& res) {
      auth = req.get_header_value("Authorization");
      res.set_content(body, "application/octet-stream");
    });
    srv.svr.Get("/message", [](const httplib::Request&, httplib::Response& res) {
      // No Content-Length: the server's message comes in chunks.
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        // The two lines end differently, CR LF (10 bytes) and LF (9 bytes), and both endings must
        // be gone from the returned text.
        sink.write("line one\r\n", 10);
        sink.write("line two\n", 9);
        sink.done();
        return true;
      });
    });
    srv.svr.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    srv.svr.Put("/up", [this](const httplib::Request& req, httplib::Response& res) {
      uploaded = req.body;
      // An upload answered with 201 counts as success, not only one answered with 200.
      res.status = 201;
      res.set_content("{\"stored\":\r\ntrue}", "application/json");
    });
    srv.svr.Delete("/del", [this](const httplib::Request& req, httplib::Response& res) {
      deleted = req.path;
      res.set_content("{\"deleted\":true}", "application/json");
    });
    srv.Start();
    dir = pf::test::MakeTempDir("http");
  }

  HttpServer srv;
  std::string body, auth, uploaded, deleted, dir;
};

TEST_F(HttpClientFiles, DownloadToFileWithProgress) {
  CHttpClient c;
  c.SetAsuthorizationVal("Bearer dl");
  ui::ProgressBar bar;
  std::string path = dir + "/got.bin", text;
  // Success is 0, and since the data went to the file, no message is shown.
  ASSERT_EQ(c.DownLoadFile(srv.Url("/file").c_str(), path.c_str(), text, &bar, true), 0);
  EXPECT_EQ(ReadFile(path), body);
  EXPECT_EQ(auth, "Bearer dl");
  EXPECT_EQ(c.LastError, "");
  ExpectProgressRun(100000);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(HttpClientFiles, DownloadWithoutLengthReturnsTheText) {
  CHttpClient c;
  std::string path = dir + "/none.bin", text;
  // Without a length the body is taken as a message from the server: it goes into text, the result
  // is 1 and no file is created.
  EXPECT_EQ(c.DownLoadFile(srv.Url("/message").c_str(), path.c_str(), text, nullptr, true), 1);
  EXPECT_EQ(text, "line oneline two");
  EXPECT_FALSE(pf::FileExists(path));

  EXPECT_EQ(c.DownLoadFile(srv.Url("/gone").c_str(), path.c_str(), text, nullptr, true), 1);
}

// The server announces more than it sends: a failure, and the old file stays.
TEST_F(HttpClientFiles, ShortBodyFailsAndKeepsTheOldFile) {
  nctest::SocketServer raw([](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                             std::string(2000, 'x'));
  });
  std::string path = dir + "/keep.bin", text;
  ASSERT_TRUE(pf::WriteFileAtomic(path, "old content"));
  CHttpClient c;
  ui::ProgressBar bar;
  std::string url = "http://127.0.0.1:" + std::to_string(raw.Port()) + "/f";
  EXPECT_EQ(c.DownLoadFile(url.c_str(), path.c_str(), text, &bar, true), 1);
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(c.LastError.rfind("Inernet connection error : ", 0), 0u) << c.LastError;
  EXPECT_EQ(pf::test::Ui()->LastText(), c.LastError);
  auto ev = pf::test::Ui()->ProgressEvents();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev[ev.size() - 2].kind, ui::ProgressEvent::Hide);
  // Only the target is left in the folder, no partial file beside it.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  // The folder is new for each test, so any extra name would be something the failed download left
  // behind.
  EXPECT_EQ(names, std::vector<std::string>{"keep.bin"});
}

TEST_F(HttpClientFiles, UploadAndDelete) {
  std::string path = dir + "/up.bin";
  ASSERT_TRUE(pf::WriteFileAtomic(path, body));
  CHttpClient c;
  ui::ProgressBar bar;
  std::string reply;
  ASSERT_EQ(c.UploadFile(srv.Url("/up").c_str(), path.c_str(), reply, &bar), 0);
  EXPECT_EQ(uploaded, body);
  EXPECT_EQ(reply, "{\"stored\":true}");
  ExpectProgressRun(100000);

  // The source file doesn't exist, so the call fails with 1; a null progress bar is accepted.
  EXPECT_EQ(c.UploadFile(srv.Url("/up").c_str(), (dir + "/absent").c_str(), reply, nullptr), 1);

  EXPECT_EQ(c.DeleteFileA(srv.Url("/del").c_str(), reply), 0);
  EXPECT_EQ(deleted, "/del");
  EXPECT_EQ(reply, "{\"deleted\":true}");
  // /gone answers GET only, so this DELETE gets a 404, which is reported as 1 and not as the
  // status.
  EXPECT_EQ(c.DeleteFileA(srv.Url("/gone").c_str(), reply), 1);
}

// A self-signed certificate is refused: nothing reaches the handler.
TEST(HttpClientTls, UntrustedCertificateIsRefused) {
  std::string dir = pf::test::MakeTempDir("tls");
  std::string certPath = dir + "/cert.pem", keyPath = dir + "/key.pem";
  {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Valid from now for 3600 seconds, so the dates give no ground for refusing it.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same, and the certificate is signed with its own key, so no known
    // authority vouches for it.
    X509_set_issuer_name(cert, name);
    // X509_sign returns the signature's size, or 0 on failure.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* f = std::fopen(certPath.c_str(), "wb");
    PEM_write_X509(f, cert);
    std::fclose(f);
    f = std::fopen(keyPath.c_str(), "wb");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  httplib::SSLServer svr(certPath.c_str(), keyPath.c_str());
  ASSERT_TRUE(svr.is_valid());
  std::atomic<int> hits{0};
  svr.Get("/json", [&](const httplib::Request&, httplib::Response& res) {
    hits++;
    res.set_content("{}", "application/json");
  });
  // Binding comes before the thread starts, so the port is known when the address is built.
  int port = svr.bind_to_any_port("127.0.0.1");
  std::thread th([&] { svr.listen_after_bind(); });
  // Waits up to 2.5 seconds (500 times 5 ms) for the server to run, so that a failure below isn't
  // just a server that was not ready.
  for (int i = 0; i < 500 && !svr.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  std::string url = "https://127.0.0.1:" + std::to_string(port) + "/json";
  CHttpClient c;
  std::string reply, text;
  EXPECT_EQ(c.HttpGet(url.c_str(), nullptr, reply, 3000), 1);
  EXPECT_EQ(c.DownLoadFile(url.c_str(), (dir + "/x").c_str(), text, nullptr, false), 1);
  EXPECT_EQ(c.LastError, "Inernet connection error : 12175");
  // The handshake fails before any request is sent, for the plain request and the download alike.
  EXPECT_EQ(hits, 0);
  // listen_after_bind returns only once the server is stopped, so stop has to come before join.
  svr.stop();
  th.join();
}

}  // namespace
