// CHttpFileClient and CFilesPup against local servers.
#include <gtest/gtest.h>

#include "net_test_util.h"
#include "netclient/filetransfer.h"
#include "netclient/netsettings.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/secret.h"
#include "platform/ui.h"
#include "test_support.h"

using nctest::HttpServer;

namespace {

// 31 is odd, so the bytes run through all 256 values before they repeat (7, 38, 69, ...). Zeros,
// CR and LF are among them, so text handling or a shifted chunk would show up in a comparison.
std::string Pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + 7) & 0xff);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// Announces 5000 bytes and sends 2000, for as many connections as asked.
struct ShortServer {
  nctest::SocketServer raw;
  // n is the number of connections answered. A further client would still connect through the
  // listen backlog but get no reply.
  explicit ShortServer(int n = 1)
      : raw(
            [](int fd, int) {
              // The request is read first: closing a socket with unread input can reset the
              // connection and lose the reply. After that, the handler's return closes it 3000
              // bytes early.
              nctest::ReadUntil(fd, "\r\n\r\n");
              nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                                       std::string(2000, 'x'));
            },
            n) {}
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(raw.Port()) + "/f"; }
};

// Handlers copy what they received into the fixture's fields on a server thread. Tests read those
// fields only after the client call has returned, so there is no lock.
class FileTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    body = Pattern(70000);
    // Tokens are settings: one kept protected, one as plain text.
    ASSERT_TRUE(WritePrivateProfileString("NetClient", nc::kUploadTokenKey, pf::ProtectSecret("up.tok.en"),
                                          nc::SettingsFile()));
    // Written without ProtectSecret, unlike the upload token, so the client has to accept both
    // stored forms. The tests expect the plain token after "Bearer " in either case.
    ASSERT_TRUE(WritePrivateProfileString("NetClient", nc::kDeleteTokenKey, "del.tok", nc::SettingsFile()));
    ASSERT_TRUE(WritePrivateProfileString("NetClient", nc::kPostTokenKey, "post.tok", nc::SettingsFile()));

    srv.svr.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/octet-stream");
    });
    // The same bytes as /file but with no Content-Length, so a client can't learn the size before
    // the data ends.
    srv.svr.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        sink.write(body.data(), body.size());
        sink.done();
        return true;
      });
    });
    srv.svr.Get("/created", [](const httplib::Request&, httplib::Response& res) { res.status = 201; });
    srv.svr.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    srv.svr.Put("/backup", [this](const httplib::Request& req, httplib::Response& res) {
      got = req.body;
      auth = req.get_header_value("Authorization");
      length = req.get_header_value("Content-Length");
      // The line break is there to be removed: the upload test expects "storedok" on screen.
      res.set_content("stored\r\nok", "text/plain");
    });
    srv.svr.Delete("/cloud/a.kvex", [this](const httplib::Request& req, httplib::Response& res) {
      auth = req.get_header_value("Authorization");
      res.set_content("{\"deleted\":1}", "application/json");
    });
    srv.svr.Post("/raw", [this](const httplib::Request& req, httplib::Response& res) {
      got = req.body;
      // Taken from the fixture at each request, so a test can change the answer between two calls.
      res.status = rawStatus;
      res.set_content("reply text", "text/plain");
    });
    srv.svr.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      auth = req.get_header_value("Authorization");
      // All three parts must be present before any is read; the test asserts formOk before it
      // looks at the values.
      formOk = req.has_file("kvex") && req.has_file("Ender") && req.has_file("event_guid");
      if (formOk) {
        auto f = req.get_file_value("kvex");
        formName = f.filename;
        formType = f.content_type;
        got = f.content;
        formEnder = req.get_file_value("Ender").content;
        formGuid = req.get_file_value("event_guid").content;
      }
      res.set_content("{\"ok\":true}", "application/json");
    });
    // Routes are registered before this, because the server's threads use them as soon as it
    // listens.
    srv.Start();
    dir = pf::test::MakeTempDir("ft");
  }

  HttpServer srv;
  std::string body, got, auth, length, dir;
  std::string formName, formType, formEnder, formGuid;
  bool formOk = false;
  int rawStatus = 200;
};

TEST_F(FileTransferTest, CanWebsiteVisit) {
  CHttpFileClient c;
  EXPECT_EQ(c.CanWebsiteVisit(srv.Url("/file")), 1);
  EXPECT_EQ(c.CanWebsiteVisit(srv.Url("/created")), 1);
  EXPECT_EQ(c.CanWebsiteVisit(srv.Url("/gone")), 0);
  // FreePort gives a port that was bound and released, so the connection is refused. The next
  // address fails for its scheme instead.
  EXPECT_EQ(c.CanWebsiteVisit("http://127.0.0.1:" + std::to_string(nctest::FreePort()) + "/"), 0);
  EXPECT_EQ(c.CanWebsiteVisit("ftp://127.0.0.1/"), 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(FileTransferTest, DownloadToFile) {
  ui::ProgressBar bar;
  CHttpFileClient c(&bar);
  std::string path = dir + "/photo.bin";
  ASSERT_EQ(c.DownLoadFile(srv.Url("/file").c_str(), path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), body);
  auto ev = pf::test::Ui()->ProgressEvents();
  // Keeps the indexing below in range, both from the front and from the end.
  ASSERT_GE(ev.size(), 4u);
  EXPECT_EQ(ev[0].kind, ui::ProgressEvent::Range);
  // The range comes from Content-Length, which is why the chunked download below can't succeed
  // here.
  EXPECT_EQ(ev[0].b, 70000);
  EXPECT_EQ(ev[ev.size() - 2].kind, ui::ProgressEvent::Hide);

  // Without a length, or cut short: 0, and the file already there stays.
  ASSERT_TRUE(pf::WriteFileAtomic(path, "old"));
  EXPECT_EQ(c.DownLoadFile(srv.Url("/chunked").c_str(), path.c_str()), 0);
  ShortServer shortSrv;
  EXPECT_EQ(c.DownLoadFile(shortSrv.Url().c_str(), path.c_str()), 0);
  // rfind with position 0 matches only at the start, so this is a prefix test that leaves the
  // error number open.
  EXPECT_EQ(pf::test::Ui()->LastText().rfind("Inernet connection error : ", 0), 0u);
  EXPECT_EQ(ReadFile(path), "old");
}

TEST_F(FileTransferTest, DownloadToMemory) {
  CHttpFileClient c;
  std::string buf = "stale";
  // This overload returns the byte count, not 1, and replaces what the buffer held.
  EXPECT_EQ(c.DownLoadFile(srv.Url("/file").c_str(), buf), 70000);
  EXPECT_EQ(buf, body);

  struct Case {
    std::string url;
    size_t cap;
  };
  ShortServer shortSrv;
  // The cap of 1u << 20 (1048576) is far above 70000, so the first three cases fail for reasons of
  // their own. In the last, 69999 is one byte too small.
  for (const Case& k : {Case{srv.Url("/chunked"), 1u << 20}, Case{srv.Url("/gone"), 1u << 20},
                        Case{shortSrv.Url(), 1u << 20}, Case{srv.Url("/file"), 69999}}) {
    c.MaxMemoryBytes = k.cap;
    buf = "stale";
    EXPECT_EQ(c.DownLoadFile(k.url.c_str(), buf), 0) << k.url;
    // A failure empties the buffer, so neither the old text nor a partial body can be taken for a
    // result.
    EXPECT_TRUE(buf.empty()) << k.url;
  }
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(FileTransferTest, UploadSendsPrefixThenFile) {
  std::string path = dir + "/match.kvex";
  ASSERT_TRUE(pf::WriteFileAtomic(path, body));
  ui::ProgressBar bar;
  CHttpFileClient c(&bar);
  // The zero byte in the middle shows that the given length counts: treated as a C string, the
  // prefix would end after "LZ".
  const char prefix[] = {'L', 'Z', 0, 7, 1};
  ASSERT_EQ(c.UploadFile(srv.Url("/backup").c_str(), prefix, sizeof prefix, path.c_str()), 1);
  EXPECT_EQ(got, std::string(prefix, sizeof prefix) + body);
  EXPECT_EQ(auth, "Bearer up.tok.en");
  EXPECT_EQ(pf::test::Ui()->LastText(), "storedok");
  auto ev = pf::test::Ui()->ProgressEvents();
  ASSERT_FALSE(ev.empty());
  // The bar covers prefix and file together: 5 + 70000 = 70005.
  EXPECT_EQ(ev[0].b, int(sizeof prefix + body.size()));

  ASSERT_EQ(c.UploadFile(srv.Url("/backup").c_str(), nullptr, 0, path.c_str()), 1);
  EXPECT_EQ(got, body);
  // The length is announced up front and, with no prefix, is that of the file alone.
  EXPECT_EQ(length, std::to_string(body.size()));

  EXPECT_EQ(c.UploadFile(srv.Url("/backup").c_str(), nullptr, 0, (dir + "/absent").c_str()), 0);
}

TEST_F(FileTransferTest, DeleteSendsAValidAuthorizationAndNoDebugBox) {
  CHttpFileClient c;
  ASSERT_EQ(c.DeleteFileA(srv.Url("/cloud/a.kvex").c_str()), 1);
  EXPECT_EQ(auth, "Bearer del.tok");
  auto shown = pf::test::Ui()->Messages();
  // Exactly one message, the server's reply. The assertion also guards shown[0].
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "{\"deleted\":1}");
  // No route matches this path, so the server answers 404.
  EXPECT_EQ(c.DeleteFileA(srv.Url("/cloud/b.kvex").c_str()), 0);
}

TEST_F(FileTransferTest, PupDownload) {
  ui::ProgressBar bar;
  CFilesPup pup;
  std::string path = dir + "/ref.ini";
  EXPECT_TRUE(pup.Download(srv.Url("/file"), path, &bar));
  EXPECT_EQ(ReadFile(path), body);
  // CFilesPup accepts a body without a length, which CHttpFileClient refuses, and works without a
  // progress bar.
  EXPECT_TRUE(pup.Download(srv.Url("/chunked"), dir + "/chunked.bin", nullptr));
  EXPECT_EQ(ReadFile(dir + "/chunked.bin"), body);

  ASSERT_TRUE(pf::WriteFileAtomic(path, "old"));
  ShortServer shortSrv;
  EXPECT_FALSE(pup.Download(shortSrv.Url(), path, &bar));
  EXPECT_FALSE(pup.Download(srv.Url("/gone"), path, &bar));
  EXPECT_EQ(ReadFile(path), "old");
  auto ev = pf::test::Ui()->ProgressEvents();
  // Hide is followed by one last event, on failed downloads too, so the bar doesn't stay on
  // screen.
  EXPECT_EQ(ev[ev.size() - 2].kind, ui::ProgressEvent::Hide);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(FileTransferTest, PupUploadPostsTheBytes) {
  std::string path = dir + "/report.txt";
  ASSERT_TRUE(pf::WriteFileAtomic(path, body));
  CFilesPup pup;
  EXPECT_EQ(pup.UploadFile(srv.Url("/raw").c_str(), path.c_str(), nullptr, nullptr), 1);
  EXPECT_EQ(got, body);
  // The bytes are sent as before; the status alone turns the result into 0.
  rawStatus = 500;
  EXPECT_EQ(pup.UploadFile(srv.Url("/raw").c_str(), path.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "reply text");

  ASSERT_TRUE(pf::WriteFileAtomic(dir + "/empty.txt", ""));
  EXPECT_EQ(pup.UploadFile(srv.Url("/raw").c_str(), (dir + "/empty.txt").c_str(), nullptr, nullptr), 0);
}

TEST_F(FileTransferTest, MultipartPostSendsBaseNameAndFields) {
  // The non-ASCII name has to arrive byte for byte, and without its folder.
  std::string path = dir + "/选手照片.jpg";
  ASSERT_TRUE(pf::WriteFileAtomic(path, body));
  CFilesPup pup;
  ASSERT_EQ(pup.HttpPostFile(srv.Url("/form"), path, "6F9619FF-8B86-D011-B42D-00C04FC964FF", "image/jpeg"), 1);
  ASSERT_TRUE(formOk);
  EXPECT_EQ(formName, "选手照片.jpg");
  EXPECT_EQ(formType, "image/jpeg");
  EXPECT_EQ(got, body);
  // This value isn't passed in by the test; HttpPostFile adds the field itself.
  EXPECT_EQ(formEnder, "ender");
  EXPECT_EQ(formGuid, "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(auth, "Bearer post.tok");
  EXPECT_EQ(pf::test::Ui()->LastText(), "{\"ok\":true}");

  EXPECT_EQ(pup.HttpPostFile(srv.Url("/form"), dir + "/absent.jpg", "g", "image/jpeg"), 0);
  // /gone is registered for GET only, so a POST gets the server's own 404.
  EXPECT_EQ(pup.HttpPostFile(srv.Url("/gone"), path, "g", "image/jpeg"), 0);
}

}  // namespace
