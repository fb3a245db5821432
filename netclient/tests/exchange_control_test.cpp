// The user's Cancel, the whole-exchange limit of file transfers, replies
// above the cap and a trickled status line, for every client of the library
// against local servers that misbehave.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "../src/transfer.h"
#include "net_test_util.h"
#include "resident_growth.h"
#include "netclient/exchange_control.h"
#include "netclient/filetransfer.h"
#include "netclient/httpclient.h"
#include "platform/folders.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

std::string Url(const nctest::SocketServer& s) { return "http://127.0.0.1:" + std::to_string(s.Port()) + "/f"; }

// Waits until the client goes away or `seconds` pass.
void HoldUntilClientLeaves(int fd, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char c;
      if (::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) return;
    }
  }
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TransferLimit, GrowsWithTheBytesMoved) {
  const nc::TransferLimit limit{2000, 1000};
  EXPECT_EQ(limit.LimitMs(0), 2000);
  EXPECT_EQ(limit.LimitMs(1000), 3000);
  EXPECT_EQ(limit.LimitMs(1500), 3500);
  EXPECT_EQ(limit.LimitMs(int64_t(1) << 40), 2000 + (int64_t(1) << 40));
  EXPECT_EQ((nc::TransferLimit{0, 1000}.LimitMs(1000)), 0);
  EXPECT_EQ((nc::TransferLimit{2000, 0}.LimitMs(1000)), 0);
  // The default: two minutes and 16 KiB a second.
  EXPECT_EQ(nc::TransferLimit().LimitMs(16384 * 60), 180000);
}

// Every transfer of the library, each against a server that accepts the
// request, sends the headers of a long reply and then nothing. The user's
// Cancel is set by the server once the headers are out: each transfer ends,
// says nothing to the user, and the file that was there stays as it was.
TEST(ExchangeCancel, EveryTransferEndsAndKeepsTheOldFile) {
  const std::string dir = pf::test::MakeTempDir("cancel");
  const std::string target = pf::JoinPath(dir, "event.kvex");
  const std::string source = pf::JoinPath(dir, "source.bin");
  ASSERT_TRUE(pf::WriteFileAtomic(source, std::string(300000, 's')));
  std::unique_ptr<nctest::SocketServer> server;
  using Op = std::function<bool()>;  // true: the transfer reported success
  const struct {
    const char* what;
    Op op;
  } cases[] = {
      {"platform download", [&] {
         CHttpClient c;
         std::string text;
         return c.DownLoadFile(Url(*server).c_str(), target.c_str(), text, nullptr, true) == 0;
       }},
      {"platform upload", [&] {
         CHttpClient c;
         std::string reply;
         return c.UploadFile(Url(*server).c_str(), source.c_str(), reply, nullptr) == 0;
       }},
      {"platform request", [&] {
         CHttpClient c;
         std::string reply;
         return c.HttpPost(Url(*server).c_str(), "{}", reply, 60000) == 0;
       }},
      {"file download", [&] { return CHttpFileClient().DownLoadFile(Url(*server).c_str(), target.c_str()) == 1; }},
      {"file upload", [&] { return CHttpFileClient().UploadFile(Url(*server).c_str(), "", 0, source.c_str()) == 1; }},
      {"update download", [&] { return CFilesPup().Download(Url(*server), target, nullptr); }},
      {"post of a file", [&] { return CFilesPup().UploadFile(Url(*server).c_str(), source.c_str(), "", nullptr) == 1; }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(pf::WriteFileAtomic(target, "the old file"));
    pf::test::Ui()->Clear();
    std::atomic<bool> cancel{false};
    server = std::make_unique<nctest::SocketServer>([&cancel](int fd, int) {
      nctest::ReadUntil(fd, "\r\n\r\n");
      nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\n\r\nab");
      cancel = true;
      HoldUntilClientLeaves(fd, 60);
    });
    const auto t0 = std::chrono::steady_clock::now();
    bool ok = true;
    {
      const nc::CancelScope scope(&cancel);
      ok = k.op();
      EXPECT_TRUE(nc::CancelRequested());
    }
    EXPECT_FALSE(nc::CancelRequested());
    EXPECT_FALSE(ok);
    // Far below the minute the server would wait and every limit's time.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    EXPECT_EQ(ReadFile(target), "the old file");
    EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"event.kvex", "source.bin"}));
    server.reset();
  }
}

// A Cancel set before the exchange: nothing is sent at all.
TEST(ExchangeCancel, NothingStartsOnceCancelled) {
  std::atomic<int> asked{0};
  nctest::SocketServer server([&asked](int, int) { ++asked; });
  std::atomic<bool> cancel{true};
  const nc::CancelScope scope(&cancel);
  CHttpClient c;
  std::string reply;
  EXPECT_EQ(c.HttpPost(Url(server).c_str(), "{}", reply, 5000), 1);
  EXPECT_EQ(c.LastError, nc::detail::CancelledText());
  server.Stop();
  EXPECT_EQ(asked, 0);
}

// A download slower on average than its whole-exchange limit allows ends
// with the message naming that limit, and keeps the old file; one that
// keeps the pace its size allows is not cut.
TEST(TransferLimit, ASlowDownloadEndsAtTheLimitOfItsSize) {
  const std::string dir = pf::test::MakeTempDir("whole");
  const std::string target = pf::JoinPath(dir, "event.kvex");
  // 1000 bytes every 20 ms: brisk enough for the low-speed limit.
  auto paced = [](size_t announced) {
    return std::make_unique<nctest::SocketServer>([announced](int fd, int) {
      nctest::ReadUntil(fd, "\r\n\r\n");
      if (!nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n"))
        return;
      for (size_t sent = 0; sent < announced; sent += 1000) {
        if (!nctest::WriteAll(fd, std::string(std::min<size_t>(1000, announced - sent), 'x'))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  };
  const struct {
    const char* what;
    size_t announced;
    bool whole;
  } cases[] = {
      // 1.5 s plus 0.01 s for the size: the transfer needs 20 s.
      {"slow for its size", 1000000, false},
      // 1.5 s plus 0.00001 s: the transfer needs 0.1 s.
      {"in pace", 5000, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(pf::WriteFileAtomic(target, "the old file"));
    pf::test::Ui()->Clear();
    auto server = paced(k.announced);
    CHttpClient c;
    c.Transfer = {1500, 100000000};
    std::string text;
    EXPECT_EQ(c.DownLoadFile(Url(*server).c_str(), target.c_str(), text, nullptr, false), k.whole ? 0 : 1);
    if (k.whole) {
      EXPECT_EQ(ReadFile(target), std::string(k.announced, 'x'));
    } else {
      EXPECT_EQ(ReadFile(target), "the old file");
      EXPECT_NE(c.LastError.find("整个传送超过了2秒的时限"), std::string::npos) << c.LastError;
    }
  }
}

// A server that announces a huge body and sends it at a trickle brisk
// enough for the low-speed limit: the whole-exchange limit grows with what
// arrives, not with the announcement, and the message names the pace and
// how long the rest would take at it.
TEST(TransferLimit, AHugeAnnouncementAtATrickleEndsSoon) {
  const std::string dir = pf::test::MakeTempDir("huge");
  const std::string target = pf::JoinPath(dir, "update.bin");
  const struct {
    const char* what;
    const char* length;  // null: none announced
    const char* told;
  } cases[] = {
      {"100 MB announced", "104857600", "分钟才能传完"},
      {"2 GB announced", "2147483648", "分钟才能传完"},
      {"no size announced", nullptr, "平均每秒只传送了"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::atomic<bool> stop{false};
    nctest::SocketServer server([&](int fd, int) {
      nctest::ReadUntil(fd, "\r\n\r\n");
      const std::string head = k.length ? std::string("Content-Length: ") + k.length + "\r\n" : std::string();
      if (!nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\n" + head + "\r\n")) return;
      // 400 bytes a second.
      for (int i = 0; i < 3000 && !stop; ++i) {
        if (!nctest::WriteAll(fd, std::string(40, 'x'))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    pf::test::Ui()->Clear();
    CHttpClient c;
    c.Transfer = {1500, 1000};
    std::string text;
    // Ended by the limit of what arrived (1.5 s and 0.4 s more a second),
    // not the hours the announcement would allow.
    EXPECT_EQ(c.DownLoadFile(Url(server).c_str(), target.c_str(), text, nullptr, false), 1);
    stop = true;
    EXPECT_NE(c.LastError.find("整个传送超过了"), std::string::npos) << c.LastError;
    EXPECT_NE(c.LastError.find("平均每秒只传送了"), std::string::npos) << c.LastError;
    EXPECT_NE(c.LastError.find(k.told), std::string::npos) << c.LastError;
  }
}

// The same limit binds an upload by the size it sends.
TEST(TransferLimit, AnUploadToAServerThatNeverAnswersEnds) {
  const std::string dir = pf::test::MakeTempDir("upwhole");
  const std::string source = pf::JoinPath(dir, "source.bin");
  ASSERT_TRUE(pf::WriteFileAtomic(source, std::string(1000, 'u')));
  nctest::SocketServer server([](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    nctest::ReadExact(fd, 1000);
    // A byte now and then keeps the receive and low-speed limits quiet.
    nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\n");
    for (int i = 0; i < 600; ++i) {
      if (!nctest::WriteAll(fd, "X-Wait: " + std::string(200, 'w') + "\r\n")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  CHttpFileClient c;
  c.Transfer = {1000, 100000000};
  pf::test::Ui()->Clear();
  EXPECT_EQ(c.UploadFile(Url(server).c_str(), "", 0, source.c_str()), 0);
  EXPECT_NE(pf::test::Ui()->LastText().find("整个传送超过了1秒的时限"), std::string::npos)
      << pf::test::Ui()->LastText();
}

// Replies above the cap, endless or announced: each request ends, keeps
// nothing past the cap, holds no more than the cap while it runs and says
// why.
TEST(ReplyCap, ARequestsReplyAboveTheCapIsNamed) {
  const struct {
    const char* what;
    std::string head;
  } cases[] = {
      {"endless", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nConnection: close\r\n\r\n"},
      {"200 MB announced", "HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::atomic<int64_t> sent{0};
    nctest::SocketServer server([&](int fd, int) {
      nctest::ReadUntil(fd, "\r\n\r\n");
      if (!nctest::WriteAll(fd, k.head)) return;
      const std::string chunk(65536, 'z');
      for (int i = 0; i < 3200 && nctest::WriteAll(fd, chunk); ++i) sent += int64_t(chunk.size());
    });
    CHttpClient c;
    c.MaxReplyBytes = 1u << 20;
    std::string reply = "stale";
    nctest::ResidentGrowth rss;
    EXPECT_EQ(c.HttpPost(Url(server).c_str(), "{}", reply, 20000), 1);
    const int64_t grew = rss.PeakBytes();
    EXPECT_LT(grew, int64_t(c.MaxReplyBytes) + nctest::kExchangeMargin) << double(grew) / nctest::kMiB << " MB";
    EXPECT_EQ(reply, "");
    EXPECT_NE(c.LastError.find("超过了1 MB的上限"), std::string::npos) << c.LastError;
    server.Stop();
    EXPECT_LT(sent.load(), int64_t(200) << 20);
  }
}

// The measure the cap tests rely on sees memory that is held, and not memory
// that was let go before it began.
TEST(ReplyCap, TheResidentMeasureSeesHeldMemory) {
  std::string before(40 * nctest::kMiB, 'a');
  before = std::string();
  nctest::ResidentGrowth rss;
  ASSERT_TRUE(rss.Readable());
  std::string held(24 * nctest::kMiB, 'b');
  const int64_t grew = rss.PeakBytes();
  EXPECT_GE(grew, 20 * nctest::kMiB) << double(grew) / nctest::kMiB << " MB";
  EXPECT_LT(grew, 24 * nctest::kMiB + nctest::kExchangeMargin) << double(grew) / nctest::kMiB << " MB";
  EXPECT_EQ(held[held.size() / 2], 'b');
}

// The reply sink holds a body in blocks and gives it back whole, byte for
// byte, up to the cap exactly; one byte past it drops all that came.
TEST(ReplyCap, TheSinkGivesBackTheBodyWholeUpToTheCap) {
  using nc::detail::ReplySink;
  const size_t kBlock = ReplySink::kBlock;
  const struct {
    size_t size, piece;
  } cases[] = {{0, 1}, {1, 1}, {1000, 7}, {kBlock - 1, 16384}, {kBlock, 16384}, {kBlock + 1, 16384},
               {3 * kBlock + 5, 16384}, {3 * kBlock + 5, 3 * kBlock + 5}, {2 * kBlock, kBlock / 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.size) + " in pieces of " + std::to_string(k.piece));
    std::string body(k.size, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7 + i / 4099) % 26);
    for (const size_t cap : {k.size, k.size + 1, k.size == 0 ? size_t(0) : k.size - 1}) {
      ReplySink sink(cap);
      bool ok = true;
      for (size_t at = 0; at < body.size() && ok; at += k.piece)
        ok = sink.Add(std::string_view(body).substr(at, k.piece));
      if (cap < k.size) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(sink.tooLarge);
        EXPECT_TRUE(sink.Empty());
        EXPECT_FALSE(sink.Add("x"));
        EXPECT_EQ(sink.Take(), "");
      } else {
        EXPECT_TRUE(ok);
        EXPECT_FALSE(sink.tooLarge);
        EXPECT_EQ(sink.Size(), k.size);
        EXPECT_TRUE(sink.Take() == body);
        EXPECT_TRUE(sink.Empty());
      }
    }
  }
}

// A status line that comes a few bytes at a time is too slow, not silent.
TEST(TransferLimits, ATrickledStatusLineIsTooSlow) {
  nctest::SocketServer server([](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    const std::string line = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(2000, 'a');
    for (char ch : line) {
      if (!nctest::WriteAll(fd, std::string(1, ch))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  nc::detail::Exchange ex;
  ex.url = Url(server);
  ex.options = {5000, 600, 64, 1500, 0};
  const nc::detail::Outcome out = nc::detail::Perform(nullptr, ex);
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(out.limit, nc::detail::Outcome::Limit::LowSpeed);
  const std::string text = nc::detail::NetErrorText(out);
  EXPECT_NE(text.find("传送过慢"), std::string::npos) << text;
  EXPECT_EQ(text.find("没有传来任何数据"), std::string::npos) << text;
}

}  // namespace

namespace {

// On a connection kept from an earlier exchange, a status line that comes a
// few bytes at a time is too slow as well, not silent.
TEST(TransferLimits, ATrickledStatusLineOnAReusedConnectionIsTooSlow) {
  nctest::SocketServer server([](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    if (!nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")) return;
    nctest::ReadUntil(fd, "\r\n\r\n");
    const std::string line = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(2000, 'a');
    for (char ch : line) {
      if (!nctest::WriteAll(fd, std::string(1, ch))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const nc::CurlApi* c = nc::Curl();
  ASSERT_NE(c, nullptr);
  CURL* h = c->easy_init();
  nc::detail::Exchange first;
  first.url = Url(server);
  EXPECT_TRUE(nc::detail::Perform(h, first).Ok());
  nc::detail::Exchange ex;
  ex.url = Url(server);
  ex.options = {5000, 600, 64, 1500, 0};
  const nc::detail::Outcome out = nc::detail::Perform(h, ex);
  c->easy_cleanup(h);
  EXPECT_EQ(server.Accepted(), 1);  // the second exchange came on the same connection
  EXPECT_FALSE(out.Ok());
  EXPECT_EQ(out.limit, nc::detail::Outcome::Limit::LowSpeed);
  const std::string text = nc::detail::NetErrorText(out);
  EXPECT_NE(text.find("传送过慢"), std::string::npos) << text;
  EXPECT_EQ(text.find("没有传来任何数据"), std::string::npos) << text;
}

}  // namespace
