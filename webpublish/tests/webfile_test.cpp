// Downloads for the report library: the file download against local servers
// (request target, account body, failures that keep the old file) and the
// gallery's style links, then the report library's template sequence run
// through them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "../../netclient/tests/net_test_util.h"
#include "fake_platform.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/report/report.h"
#include "platform/textcodec.h"
#include "report/ReportEvent.h"
#include "report/WebFile.h"
#include "test_support.h"
#include "webpublish/WebFile.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so comparing the result
// with "old style" also catches a target that was deleted.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces the whole content. The temporary stream closes at the end of the statement, so the text
// is on disk when the function returns.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Polls for the download window and closes it once `ready` holds; its
// status line at that moment goes to `status`.
struct Closer {
  QTimer timer;
  QString status;
  // The timer only fires while an event loop runs, which here is the modal window's own loop. A
  // Closer therefore has to exist before the blocking download call. The lambda holds `this`, so
  // the object must stay where it was built.
  explicit Closer(std::function<bool(CWebFilseDownload*)> ready) {
    QObject::connect(&timer, &QTimer::timeout, [this, ready] {
      auto* dlg = qobject_cast<CWebFilseDownload*>(QApplication::activeModalWidget());
      if (!dlg || !ready(dlg)) return;
      // Taken before close(), because the window may be gone once the download call returns.
      status = dlg->findChild<QLabel*>("static2003")->text();
      dlg->close();
    });
    timer.start(10);
  }
};
// True once the status no longer ends in the start message, whatever text has replaced it.
bool Settled(CWebFilseDownload* d) { return !d->Status().endsWith(" 开始下载"); }

// Gives each test a target that already holds "old style", so a failed download can be shown to
// have left it alone, and an account for the request body. The password contains & and =, the two
// characters that also separate form fields.
struct WebFileTest : ::testing::Test {
  std::string dir, local;
  void SetUp() override {
    dir = pf::test::MakeTempDir("webfile");
    local = dir + "/样式.grf";
    WriteAll(local, "old style");
    ASSERT_TRUE(SaveWebFileAccount({"organiser", "p&w=1"}));
  }
};

TEST_F(WebFileTest, AccountPasswordIsNotStoredInClear) {
  const std::string stored = GetPrivateProfileString("WebFile", "Password", "", pf::JoinPath(GetDocumentsDir(), "qorl.ini"));
  // An empty entry would pass the search below without proving anything, so it is ruled out first.
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("p&w=1"), std::string::npos);
  EXPECT_EQ(ReadWebFileAccount().password, "p&w=1");
}

TEST_F(WebFileTest, RequestCarriesTheEncodedPathAndTheAccount) {
  wptest::FakePlatform fake;
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.body = std::string(5000, 'n');
    r.contentType = "application/octet-stream";
    return r;
  });
  CWebFile web;
  // No Closer is needed here: after a complete download the window goes away by itself and the
  // call answers 1.
  EXPECT_EQ(web.FilseDownload(fake.Base() + "/grf/样式.grf", local), 1);
  ASSERT_EQ(fake.Requests().size(), 1u);
  const auto req = fake.Requests()[0];
  EXPECT_EQ(req.method, "GET");
  // The path is encoded as a whole: the slashes become %2F, the dot %2E, and each of the two
  // Chinese characters three UTF-8 bytes, while plain letters stay as they are.
  EXPECT_EQ(req.path, "%2Fgrf%2F%E6%A0%B7%E5%BC%8F%2Egrf");
  EXPECT_EQ(req.body, "username=organiser&password=p&w=1");
  EXPECT_EQ(req.Header("content-type"), "application/x-www-form-urlencoded;charset=UTF-8");
  EXPECT_EQ(ReadAll(local), std::string(5000, 'n'));
  // The bytes are collected under the target's name plus ".upg" and take the target's place at the
  // end, so nothing may remain under that name.
  EXPECT_FALSE(fs::exists(local + ".upg"));
}

TEST_F(WebFileTest, ErrorStatusKeepsTheOldFileAndTheWindowOpen) {
  wptest::FakePlatform fake;
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.status = 404;
    r.body = "missing";
    return r;
  });
  const std::string url = fake.Base() + "/grf/x.grf";
  // After a failure the window stays open with its message, and the download call would block
  // until someone closes it.
  Closer closer(Settled);
  CWebFile web;
  EXPECT_EQ(web.FilseDownload(url, local), 0);
  EXPECT_TRUE(closer.status.startsWith(QString::fromStdString(url))) << closer.status.toStdString();
  EXPECT_TRUE(closer.status.contains("nPOST出错，错误码：404")) << closer.status.toStdString();
  EXPECT_EQ(ReadAll(local), "old style");
  EXPECT_FALSE(fs::exists(local + ".upg"));
}

TEST_F(WebFileTest, FailuresShowWhyAndKeepTheOldFile) {
  // Builds a complete answer whose announced length matches the body, e.g. 3 for "new".
  auto whole = [](const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  };
  // The cut-off case announces 100 bytes, sends the 9 of "only part" and then ends the connection.
  // The folder case sends a correct answer, so only the local write can fail.
  const struct {
    const char* name;
    std::string answer;  // empty: nobody listens
    bool folderInTheWay;
    const char* status;
  } cases[] = {
      {"no server", "", false, "连接服务器失败！"},
      {"folder in the way", whole("new"), true, "错误！\n文件正在使用中"},
      {"cut-off body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly part", false,
       " 下载中断："},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(local + ".upg");
    // A folder that already has the interim name keeps a file of that name from being opened for
    // writing.
    if (k.folderInTheWay) fs::create_directory(local + ".upg");
    std::string url = "http://127.0.0.1:9/x.grf";
    // Declared outside the `if` so that the server lives until the download of this round is over.
    std::unique_ptr<nctest::SocketServer> server;
    if (!k.answer.empty()) {
      // The handler gets its own copy of the text instead of a reference into the table.
      const std::string answer = k.answer;
      server = std::make_unique<nctest::SocketServer>([answer](int fd, int) {
        nctest::ReadUntil(fd, "\r\n\r\n");
        nctest::WriteAll(fd, answer);
      });
      url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/x.grf";
    }
    Closer closer(Settled);
    CWebFile web;
    EXPECT_EQ(web.FilseDownload(url, local), 0);
    EXPECT_TRUE(closer.status.contains(QString::fromUtf8(k.status))) << closer.status.toStdString();
    if (k.folderInTheWay) { EXPECT_TRUE(closer.status.startsWith(QString::fromStdString("写文件" + local))); }
    EXPECT_EQ(ReadAll(local), "old style");
    // In the folder case the name is still taken by the folder made above, so its absence can't be
    // expected there.
    if (!k.folderInTheWay) { EXPECT_FALSE(fs::exists(local + ".upg")); }
    fs::remove_all(local + ".upg");
  }
}

TEST_F(WebFileTest, ClosingMidTransferKeepsTheOldFile) {
  std::atomic<bool> done{false};
  // Sends 3000 of the announced 100000 bytes and then holds the connection open, so the transfer
  // can neither finish nor break off before the window is closed. Setting `done` afterwards lets
  // the handler return.
  nctest::SocketServer server([&done](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(3000, 'x'));
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  // Waits for the bar to leave 0, which proves that data had arrived before the close.
  Closer closer([](CWebFilseDownload* d) { return d->findChild<QProgressBar*>("progress1140")->value() > 0; });
  CWebFile web;
  EXPECT_EQ(web.FilseDownload("http://127.0.0.1:" + std::to_string(server.Port()) + "/x.grf", local), 0);
  done = true;
  EXPECT_EQ(ReadAll(local), "old style");
  EXPECT_FALSE(fs::exists(local + ".upg"));
}

// A style that trickles in, brisk enough for the low-speed limit: the
// whole download is bounded by what arrives (never by the size announced,
// here a gigabyte), and says so with the pace.
TEST_F(WebFileTest, ATrickleEndsAtTheWholeDownloadsLimit) {
  std::atomic<bool> done{false};
  nctest::SocketServer server([&done](int fd, int) {
    nctest::ReadUntil(fd, "\r\n\r\n");
    if (!nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n")) return;
    // 40 bytes every 100 ms is about 400 bytes a second. The loop ends after at most 2500 rounds,
    // some 250 seconds and 100000 bytes, far short of the announced size.
    for (int i = 0; i < 2500 && !done; ++i) {
      if (!nctest::WriteAll(fd, std::string(40, 'x'))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  Closer closer(Settled);
  // The window is built directly instead of through CWebFile, so that Limit can be set before
  // DoModal starts the transfer.
  CWebFilseDownload dlg(local, "http://127.0.0.1:" + std::to_string(server.Port()) + "/x.grf");
  dlg.Limit = {1000, 1000};
  EXPECT_EQ(dlg.DoModal(), 0);
  done = true;
  EXPECT_TRUE(closer.status.contains(QString::fromUtf8(" 下载中断：整个传送超过了"))) << closer.status.toStdString();
  EXPECT_TRUE(closer.status.contains(QString::fromUtf8("平均每秒只传送了"))) << closer.status.toStdString();
  EXPECT_EQ(ReadAll(local), "old style");
  EXPECT_FALSE(fs::exists(local + ".upg"));
}

TEST_F(WebFileTest, WithoutALengthTheBarStaysAndAFailedRenameKeepsTheTarget) {
  // An answer without a length: the bytes arrive, the bar does not move.
  std::atomic<bool> done{false};
  {
    nctest::SocketServer server([&done](int fd, int) {
      nctest::ReadUntil(fd, "\r\n\r\n");
      nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3000, 'x'));
      while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    // `seen` starts at -1, so a final 0 shows that the bar was really read. The first tick that
    // finds the window is skipped to give the bytes another 10 ms to arrive.
    int ticks = 0, seen = -1;
    Closer closer([&ticks, &seen](CWebFilseDownload* d) {
      if (++ticks < 2) return false;
      seen = d->findChild<QProgressBar*>("progress1140")->value();
      return true;
    });
    CWebFile web;
    EXPECT_EQ(web.FilseDownload("http://127.0.0.1:" + std::to_string(server.Port()) + "/x.grf", local), 0);
    done = true;
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(ReadAll(local), "old style");
  }
  // The target is a folder with a file in it: the whole download cannot
  // take its place, so it is dropped and the folder stays as it was.
  const std::string target = dir + "/占用.grf";
  // Here the interim name beside the target is free, so the download itself succeeds and only the
  // last step, taking the target's place, fails.
  fs::create_directory(target);
  WriteAll(target + "/inside", "kept");
  wptest::FakePlatform fake;
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.body = "new style";
    r.contentType = "application/octet-stream";
    return r;
  });
  Closer closer(Settled);
  CWebFile web;
  EXPECT_EQ(web.FilseDownload(fake.Base() + "/grf/x.grf", target), 0);
  EXPECT_TRUE(closer.status.startsWith(QString::fromStdString("写文件" + target + "错误！\n"))) << closer.status.toStdString();
  EXPECT_EQ(ReadAll(target + "/inside"), "kept");
  EXPECT_FALSE(fs::exists(target + ".upg"));
}

// Clicks `link` in the gallery once it shows (null: closes it).
struct GalleryClick {
  QTimer timer;
  explicit GalleryClick(const char* link) {
    QObject::connect(&timer, &QTimer::timeout, [this, link] {
      auto* dlg = qobject_cast<CWebDownloadGrf*>(QApplication::activeModalWidget());
      if (!dlg) return;
      // One click per object: without the stop, later ticks would act on the window again.
      timer.stop();
      auto* html = dlg->findChild<CHtmlCtrl*>("2000");
      if (!link) {
        dlg->close();
        return;
      }
      // A link of another kind goes first. It must not settle the answer, since the name expected
      // by the test comes from the link that follows.
      EXPECT_FALSE(html->OnBeforeNavigate2("app:other"));
      EXPECT_FALSE(html->OnBeforeNavigate2(link));
    });
    timer.start(10);
  }
};

// The prefix is matched without regard to case and what follows it is returned unchanged, so
// "app:DOWN:样式.grf" gives "样式.grf". The links are handed to the control directly and need not
// occur in the page.
TEST(WebDownloadGrf, StyleLinksAnswerTheNameClosingAnswersNothing) {
  const std::string page = pf::test::MakeTempDir("gallery") + "/teim.html";
  WriteAll(page, "<html><a href=\"app:Down:abc.grf\">abc</a></html>");
  const struct {
    const char* link;
    const char* want;
  } cases[] = {{"app:down:abc.grf", "abc.grf"}, {"app:DOWN:样式.grf", "样式.grf"}, {nullptr, ""}};
  for (const auto& k : cases) {
    GalleryClick click(k.link);
    EXPECT_EQ(CWebFile().WebDownloadGrf(page), k.want);
  }
}

TEST(WebFileLibrary, TemplateSequenceRunsThroughTheDownloads) {
  ASSERT_TRUE(SaveWebFileAccount({"organiser", "secret"}));
  rpt::Report downloaded;
  downloaded.AddParameter("from-library", rpt::kText);
  const std::string body = downloaded.SaveToText();
  wptest::FakePlatform fake;
  // Answers by order of arrival: request 0 gets the gallery page, later ones the report text.
  fake.SetHandler([body](const wptest::FakeRequest&, int i) {
    wptest::FakeReply r;
    r.contentType = i == 0 ? "text/html" : "application/octet-stream";
    r.body = i == 0 ? "<html><a href=\"app:Down:card2.grf\">card</a></html>" : body;
    return r;
  });
  WritePrivateProfileString("Report", "TemplateLibrary", fake.Base() + "/", CMainDataSever::SettingsFile());
  rp::TemplateLibraryHooks hooks;
  hooks.FilseDownload = [](const std::string& url, const std::string& path) {
    // Turns the download's 1 or 0 into the bool the hook has to return.
    return CWebFile().FilseDownload(url, path) == 1;
  };
  hooks.WebDownloadGrf = [](const std::string& page) { return CWebFile().WebDownloadGrf(page); };
  // The hooks are shared by the whole process, so the previous set is kept and put back after the
  // call. The check in between is an EXPECT, which lets the test go on to that step even when it
  // fails.
  const rp::TemplateLibraryHooks old = rp::SetTemplateLibraryHooks(hooks);
  const std::string path = pf::test::MakeTempDir("library") + "/card.grf";
  WriteAll(path, "old");

  GalleryClick click("app:down:card2.grf");
  EXPECT_TRUE(rp::DownloadTemplateFromLibrary(path));
  rp::SetTemplateLibraryHooks(old);

  EXPECT_EQ(ReadAll(path), body);
  // Cuts the server address off the library's base, leaving the path part. Taking it from the
  // library itself keeps the expected paths right whatever folder it adds to the setting.
  const std::string prefix = rp::TemplateLibraryBase().substr(fake.Base().size());
  const auto reqs = fake.Requests();
  // Must be fatal, because the lines below index both requests.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].path, ChttpStr::URLEncode(prefix + "zhk.html"));
  // The file name comes from the link clicked in the gallery, which ties the second request to the
  // first.
  EXPECT_EQ(reqs[1].path, ChttpStr::URLEncode(prefix + "filse/card2.grf"));
  EXPECT_EQ(reqs[1].body, "username=organiser&password=secret");
}

}  // namespace
