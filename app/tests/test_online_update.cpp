// The reference-data refresh and the online update against a fake server on
// 127.0.0.1: which files are fetched and recorded, what the update check
// says, and that only an updater with a valid Ed25519 signature is started.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "fake_platform.h"
#include "helpers.h"
#include "job_manager.h"
#include "library_service.h"
#include "online_update.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "report_actions.h"
#include "platform/folders.h"
#include "platform/launch.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "test_support.h"
#include "webpublish/WebRequest.h"

namespace {

namespace fs = std::filesystem;

// An Ed25519 key pair made for the test.
struct Signer {
  // The key pair is made when the struct is built and freed by its destructor, so a Signer must
  // not be copied: two copies would free the same key. Two Signers hold different keys, which the
  // signature tests rely on.
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  ~Signer() { EVP_PKEY_free(key); }
  std::string PublicBase64() const {
    // A raw Ed25519 public key is 32 bytes. The length goes in as the buffer size and comes back
    // as the bytes written, so the Base64 text has 44 characters.
    unsigned char raw[32];
    size_t n = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &n);
    return QByteArray(reinterpret_cast<const char*>(raw), int(n)).toBase64().toStdString();
  }
  std::string Sign(const std::string& data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The digest argument must be null: Ed25519 does its own hashing and OpenSSL refuses a digest
    // named here. It also signs in one call only, so there is no update and final pair. The
    // signature is 64 raw bytes, not text.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<const char*>(sig), n);
  }
};

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file is there.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The fixture stands in for everything around the update: a local server, a deploy.ini in a
// temporary program folder, a recorded installed version, and a launcher that only notes what it
// was asked to start.
class OnlineUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
    // The value is copied into a string because a later setenv may invalidate the pointer from
    // getenv. The separate flag tells an unset variable from one set to an empty text, so that
    // TearDown can restore either.
    oldProgramDir = was ? was : "";
    hadProgramDir = was != nullptr;
    programDir = pf::test::MakeTempDir("prog");
    // Deploy writes into programDir, so the folder must have been made first.
    Deploy(fake.Base(), signer.PublicBase64());
    ::setenv("TAVRIX_PROGRAM_DIR", programDir.c_str(), 1);
    // No program is really run: the path is noted and success reported. The function holds a
    // pointer to this fixture, so TearDown has to take it out again.
    pf::SetLauncher([this](const std::string& program) {
      started.push_back(program);
      return true;
    });
    Installed("2.15");
    // These files lie in the documents folder and not in the temporary one, so an earlier test may
    // have left them. A leftover updater could be started before the server is even asked.
    for (const char* f : {"Trelmix.exe", "Trelmix.exe.sig", "Trelmix.exe.upg", "updataAdd.ini", "checkVersion.ini"})
      fs::remove(Data(f));
    // Several tests answer with errors on purpose; a wait of one millisecond keeps repeated
    // attempts from slowing them down.
    svc.DataManager()->pWebRequest->RetryWaitMs = 1;
  }
  void TearDown() override {
    pf::SetLauncher(nullptr);
    if (hadProgramDir) ::setenv("TAVRIX_PROGRAM_DIR", oldProgramDir.c_str(), 1);
    else ::unsetenv("TAVRIX_PROGRAM_DIR");
  }
  void Deploy(const std::string& host, const std::string& key) {
    // Opening the stream empties the file, so each call replaces both the host and the key, and an
    // empty argument leaves an empty entry. The stream is a temporary and closes at the end of the
    // statement, so the text is on disk when Deploy returns.
    std::ofstream(programDir + "/deploy.ini") << "[Platform]\nPairingApiBase=" << fake.Base() << "\n"
                                              << "DataCenterApiBase=" << fake.Base() << "\n"
                                              << "[Update]\nUpdateHost=" << host << "\nUpdatePublicKey=" << key
                                              << "\n";
  }
  static std::string Data(const std::string& name) { return pf::JoinPath(GetDocumentsDir(), name); }
  // The registry is kept as a profile file: the key path with its HKLM prefix is the section and
  // DisplayVersion the entry.
  static void Installed(const std::string& version) {
    WritePrivateProfileString(std::string("HKLM\\") + kUninstallSubkey, "DisplayVersion", version,
                              RegistryFilePath());
  }
  // The update page, the updater and its signature, and reference files.
  void Serve(const std::string& page, const std::string& updater, const std::string& sig) {
    // The texts are captured by value because the handler answers requests long after Serve has
    // returned. An empty signature is answered with 404, so it means that there is no signature
    // file, not that there is an empty one.
    fake.SetHandler([=](const wptest::FakeRequest& r, int) {
      wptest::FakeReply reply;
      reply.contentType = "application/octet-stream";
      if (r.path == "/kvexpr/getkvexprUpdata.html") reply.body = page;
      else if (r.path == "/dl/Trelmix.exe") reply.body = updater;
      else if (r.path == "/dl/Trelmix.exe.sig" && !sig.empty()) reply.body = sig;
      else reply.status = 404;
      return reply;
    });
  }
  // Returns an empty text when the file or the entry is absent, which the tests read as no update
  // recorded.
  std::string UpVersion() {
    return GetPrivateProfileString("Server", "upVersion", "", Data("updataAdd.ini"));
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> v;
    for (const auto& m : pf::test::Ui()->Messages()) v.push_back(m.text);
    return v;
  }

  LibraryService svc;
  wptest::FakePlatform fake;
  Signer signer;
  std::string programDir, oldProgramDir;
  bool hadProgramDir = false;
  std::vector<std::string> started;
};

// ---- the reference-data refresh ----

TEST_F(OnlineUpdateTest, TheRefreshTakesTheKindsInOrderAndStopsAtNoReply) {
  std::vector<std::string> kinds;
  int failAt = -1;
  fake.SetHandler([&](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    const std::string type = wptest::ParseJson(r.body)["type"].asString();
    // While failAt is -1 every request is noted, repeats included. With failAt at 2, a further
    // request for the third kind finds that kind last in the list and is not added, so retries of
    // the failing request do not lengthen it. Any kind asked after it would still show up.
    if (kinds.empty() || kinds.back() != type || int(kinds.size()) - 1 != failAt) kinds.push_back(type);
    if (int(kinds.size()) - 1 == failAt) {
      reply.status = 500;
      reply.body = "down";
    } else {
      // A refusal is still a reply: the refresh must go on to the next kind after it, and only the
      // status 500 ends the run.
      reply.body = R"({"result":1,"msg":"no"})";
    }
    return reply;
  });
  RefreshReferenceData(svc.DataManager());
  EXPECT_EQ(kinds, (std::vector<std::string>{"county", "city", "province", "eventtype", "rating", "city"}));

  // The handler refers to both variables, so changing them is enough to switch it. The list must
  // be emptied, since positions in it are compared with failAt.
  kinds.clear();
  failAt = 2;
  RefreshReferenceData(svc.DataManager());
  EXPECT_EQ(kinds, (std::vector<std::string>{"county", "city", "province"}));
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

TEST_F(OnlineUpdateTest, AReferenceFileIsFetchedOnlyForAnotherVersion) {
  // The result is true also when nothing had to be fetched; only a download that was needed and
  // failed gives false.
  struct Case {
    const char* offered;
    const char* local;  // null: nothing recorded
    bool serve;
    bool result;
    const char* recorded;
    const char* content;
  };
  // The third row differs from the local version by 0.0000001 and must count as the same: the file
  // stays "old" and 2.15 stays recorded. With nothing recorded, any offered version such as 3 is
  // fetched.
  const Case cases[] = {
      {"2.16", "2.15", true, true, "2.16", "new"},
      {"2.15", "2.15", true, true, "2.15", "old"},
      {"2.1500001", "2.15", true, true, "2.15", "old"},
      {"3", nullptr, true, true, "3", "new"},
      {"2.16", "2.15", false, false, "2.15", "old"},  // a failed download keeps both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    fs::remove(Data("checkVersion.ini"));
    if (c.local) WritePrivateProfileString("city", "var", c.local, Data("checkVersion.ini"));
    // Written anew for each case, because a successful fetch before it leaves "new" in the file.
    WriteFile(Data("city.ini"), "old");
    const std::string base = fake.Base();
    fake.SetHandler([&](const wptest::FakeRequest& r, int) {
      wptest::FakeReply reply;
      // The offered version is pasted in without quotes, so it arrives as a JSON number and not as
      // a string.
      if (r.path == "/api/Info")
        reply.body = std::string(R"({"result":0,"version":)") + c.offered + R"(,"path":")" + base + R"(/ref/city"})";
      else if (r.path == "/ref/city" && c.serve) reply.body = "new";
      else reply.status = 404;
      return reply;
    });
    EXPECT_EQ(UpdateReferenceFile(svc.DataManager(), "city"), c.result);
    // The condition groups as (local or result): "0", the default of the read, is expected only
    // where nothing was recorded before and the fetch failed.
    EXPECT_EQ(GetPrivateProfileString("city", "var", "0", Data("checkVersion.ini")), c.local || c.result ? c.recorded : "0");
    EXPECT_EQ(ReadFile(Data("city.ini")), c.content);
    // The name used during a download must be gone afterwards, whether the download succeeded or
    // not.
    EXPECT_FALSE(fs::exists(Data("city.ini.upg")));
  }
}

// ---- the update check ----

TEST_F(OnlineUpdateTest, WhatTheCheckSaysOnRequestAndAtStart) {
  struct Case {
    const char* installed;
    const char* host;  // "fake", "" or "closed"
    const char* page;
    int text;  // the message on request; 0 none
  };
  // An installed version equal to the offer gives the same message as a newer one: 2.16 against
  // 2.16 is no update. An empty host and one that cannot be reached also share a message.
  const Case cases[] = {
      {"0", "fake", "2.16,x", 66710},
      {"2.16", "fake", "2.16,http://127.0.0.1:1/dl/Trelmix.exe", 66714},
      {"2.17", "fake", "2.16,http://127.0.0.1:1/dl/Trelmix.exe", 66714},
      {"2.15", "", "", 66713},
      {"2.15", "closed", "", 66713},
  };
  for (const Case& c : cases) {
    for (int silent = 0; silent < 2; ++silent) {
      SCOPED_TRACE(testing::Message() << c.installed << " " << c.host << " silent " << silent);
      pf::test::Ui()->Clear();
      Installed(c.installed);
      const std::string host = std::string(c.host) == "fake" ? fake.Base()
                               : std::string(c.host) == "closed" ? "http://127.0.0.1:1"
                                                                 : "";
      Deploy(host, signer.PublicBase64());
      Serve(c.page, "", "");
      // The whole check runs inside the constructor, so version, deploy.ini and server must be set
      // up before this line, and the messages can be read right after it.
      CUpdateSf check(silent);
      if (silent) EXPECT_TRUE(Texts().empty());
      else EXPECT_EQ(Texts(), std::vector<std::string>{pf::LoadStr(c.text)});
      EXPECT_TRUE(started.empty());
    }
  }
}

// The page is one line of fields parted by commas: the version, the updater's address, a third
// field left empty here, and the address of the notes. Only a page with the fourth field brings up
// the dialog instead of the plain box.
TEST_F(OnlineUpdateTest, TheOfferIsAskedInABoxOrWithTheReleaseNotes) {
  const std::string base = fake.Base();
  Serve("2.16," + base + "/dl/Trelmix.exe", "UPDATER", signer.Sign("UPDATER"));
  // The answer has to be queued first, because the box is asked and answered while the constructor
  // runs.
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  { CUpdateSf check(0); }
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前版本是2.15\n发现2.16版,是否开始下载更新");
  EXPECT_FALSE(fs::exists(Data("Trelmix.exe")));

  // With a notes address the dialog asks; its cancel ends the check.
  Serve("2.16," + base + "/dl/Trelmix.exe,," + base + "/notes.html", "UPDATER", signer.Sign("UPDATER"));
  pf::test::Ui()->Clear();
  QString question;
  bool shown = false;
  auto* timer = new QTimer;
  timer->setInterval(10);
  // The dialog is modal and holds up the constructor, so a timer that fires in the dialog's own
  // event loop has to press its button. Ticks before the dialog is up do nothing, and the timer is
  // stopped before the click so that it acts once.
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d || d->objectName() != "CSysUpdataDlg") return;
    timer->stop();
    shown = true;
    question = d->findChild<QLabel*>("1159")->text();
    d->findChild<QPushButton*>("2")->click();
  });
  timer->start();
  { CUpdateSf check(0); }
  delete timer;
  EXPECT_TRUE(shown);
  EXPECT_EQ(question.toStdString(), "当前版本是2.15\n发现2.16版,是否开始下载更新");
  // The messages were cleared before this check, so a count of 0 shows that the question came in
  // the dialog alone and not in a box as well.
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_TRUE(started.empty());
}

TEST_F(OnlineUpdateTest, OnlyASignedUpdaterIsStarted) {
  const std::string base = fake.Base();
  const std::string page = "2.16," + base + "/dl/Trelmix.exe";
  Signer other;
  struct Case {
    const char* name;
    std::string key;
    std::string sig;
    bool ok;
  };
  // Each refused row differs from the last one in a single point. In the first the signature is
  // good but no key is deployed; in the fourth the key is right but the signature covers
  // "UPDATER!", one byte more than what is served.
  const Case cases[] = {
      {"no key", "", signer.Sign("UPDATER"), false},
      {"no signature", signer.PublicBase64(), "", false},
      {"another key's signature", signer.PublicBase64(), other.Sign("UPDATER"), false},
      {"signature of other bytes", signer.PublicBase64(), signer.Sign("UPDATER!"), false},
      {"signed", signer.PublicBase64(), signer.Sign("UPDATER"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::test::Ui()->Clear();
    started.clear();
    // The old content shows whether the updater was replaced. The recorded version is removed too,
    // so that no case sees what another one wrote.
    WriteFile(Data("Trelmix.exe"), "OLD");
    fs::remove(Data("updataAdd.ini"));
    Deploy(base, c.key);
    Serve(page, "UPDATER", c.sig);
    { CUpdateSf check(0); }  // the offer is accepted (first button)
    EXPECT_FALSE(fs::exists(Data("Trelmix.exe.upg")));
    if (c.ok) {
      EXPECT_EQ(started, std::vector<std::string>{Data("Trelmix.exe")});
      EXPECT_EQ(ReadFile(Data("Trelmix.exe")), "UPDATER");
      EXPECT_EQ(UpVersion(), "2.16");
      EXPECT_EQ(pf::test::Ui()->Count(), 1u);  // only the question
    } else {
      EXPECT_TRUE(started.empty());
      EXPECT_EQ(ReadFile(Data("Trelmix.exe")), "OLD");
      EXPECT_EQ(UpVersion(), "");
      // The refusal is the last message, after the question about the offer.
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(66712));
    }
  }
}

// The updater's download behind the wait dialog, its server silent after
// the headers: Cancel in the dialog ends it, the updater there was stays,
// nothing starts, and no failure is reported for the stop asked for.
TEST_F(OnlineUpdateTest, ACancelledUpdaterDownloadKeepsTheOldOne) {
  const std::string page = "2.16," + fake.Base() + "/dl/Trelmix.exe";
  // The page is answered at once, and any other request, which here means the updater, stalls. The
  // download therefore cannot finish by itself and only Cancel can end it.
  fake.SetHandler([=](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    reply.contentType = "application/octet-stream";
    if (r.path == "/kvexpr/getkvexprUpdata.html") {
      reply.body = page;
    } else {
      reply.stall = true;
      reply.body = std::string(100000, 'u');
    }
    return reply;
  });
  WriteFile(Data("Trelmix.exe"), "OLD");
  int pressed = 0;
  bool cancellable = false;
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    // The first request is for the page and the second for the updater, so waiting for a count of
    // 2 makes sure that Cancel falls into the running download and not before it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CWairStaticDlog" && w->isVisible() && fake.Count() >= 2)
        if (auto* b = w->findChild<QPushButton*>("button2"); b && b->isEnabled()) {
          cancellable = true;
          ++pressed;
          b->click();
        }
  });
  press.start(5);
  JCThreadManager jobs;
  { CUpdateSf check(0, &jobs, nullptr); }  // the offer is accepted (first button)
  press.stop();
  EXPECT_TRUE(cancellable);
  // The timer goes on firing after the click; a single press shows that the button was no longer
  // on offer after it.
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(ReadFile(Data("Trelmix.exe")), "OLD");
  EXPECT_FALSE(fs::exists(Data("Trelmix.exe.upg")));
  EXPECT_EQ(UpVersion(), "");
  EXPECT_EQ(Texts(), std::vector<std::string>{"当前版本是2.15\n发现2.16版,是否开始下载更新"});
}

// At start the update page is asked in the background: the start goes on
// while the page has not answered, and a newer offer is asked about on the
// UI thread once it has.
TEST_F(OnlineUpdateTest, TheStartCheckDoesNotWaitForTheUpdatePage) {
  const std::string page = "2.16," + fake.Base() + "/dl/Trelmix.exe";
  std::promise<void> answer;
  // A shared future can be copied, which the handler needs for its capture by value, and it lets
  // every later request pass at once after the answer. The limit of ten seconds lets the handler
  // end even if the answer is never given.
  std::shared_future<void> answered = answer.get_future().share();
  fake.SetHandler([=](const wptest::FakeRequest& r, int) {
    answered.wait_for(std::chrono::seconds(10));
    wptest::FakeReply reply;
    if (r.path == "/kvexpr/getkvexprUpdata.html") reply.body = page;
    else reply.status = 404;
    return reply;
  });
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  StartSilentUpdateCheck(nullptr, nullptr);
  // Pending events are run first, so that a question already posted to this thread would have
  // appeared and the count of 0 means something.
  QApplication::processEvents();
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);  // the page has not answered yet
  answer.set_value();
  // The question needs this thread's event loop, so the test keeps it turning until the question
  // has come or ten seconds have passed.
  QElapsedTimer t;
  t.start();
  while (pf::test::Ui()->Count() == 0 && t.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // The background check is joined before the test ends, as the server and the other objects it
  // works with go with the fixture.
  JoinSilentUpdateCheck();
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前版本是2.15\n发现2.16版,是否开始下载更新");
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(fs::exists(Data("Trelmix.exe")));
}

TEST_F(OnlineUpdateTest, ASignedLeftoverStartsAtOnceEvenSilently) {
  Serve("", "", "");
  WriteFile(Data("Trelmix.exe"), "LEFT");
  // The recorded 2.17 is above the installed 2.15, and the signature beside the file matches its
  // bytes; both are needed for the start.
  WritePrivateProfileString("Server", "upVersion", "2.17", Data("updataAdd.ini"));
  WriteFile(Data("Trelmix.exe.sig"), signer.Sign("LEFT"));
  { CUpdateSf check(1); }
  EXPECT_EQ(started, std::vector<std::string>{Data("Trelmix.exe")});
  EXPECT_EQ(fake.Count(), 0u);  // no question to the server

  // A tampered leftover is not started; the check goes on to the server.
  started.clear();
  // The signature file still belongs to "LEFT", so the changed bytes no longer match it although
  // the version is still newer.
  WriteFile(Data("Trelmix.exe"), "LEFT, CHANGED");
  { CUpdateSf check(1); }
  EXPECT_TRUE(started.empty());
  // The count runs on from 0 above, so 1 is the single request for the update page.
  EXPECT_EQ(fake.Count(), 1u);
  // A leftover no newer than the installation is ignored as well.
  WriteFile(Data("Trelmix.exe"), "LEFT");
  // The content matches its signature again, so the version alone, 2.15 against an installed 2.15,
  // now prevents the start.
  WritePrivateProfileString("Server", "upVersion", "2.15", Data("updataAdd.ini"));
  { CUpdateSf check(1); }
  EXPECT_TRUE(started.empty());
}

// ---- the event's QR-code picture ----

// The picture is kept only when it came whole; no address or a failed
// download prints the sheet without one and leaves no file behind. The
// picture's name is the program's own, whatever key the competition file
// carries: a key that reads as a path neither writes nor deletes a file
// outside the temporary folder.
TEST_F(OnlineUpdateTest, TheEventQrPictureIsKeptOnlyWhenItCameWholeAndOnlyInTheTemporaryFolder) {
  CMainDataSever& dm = *svc.DataManager();
  ASSERT_EQ(dm.pSysParameter, nullptr);  // no competition open
  // The event lives on the stack and its number 12 is part of the address asked below. The guard
  // is declared after it and so runs first, taking the pointer out before the event is gone, also
  // when an ASSERT leaves the test early.
  SysParameter event;
  event.event_id = 12;
  dm.pSysParameter = &event;
  struct Reset {
    CMainDataSever& dm;
    ~Reset() { dm.pSysParameter = nullptr; }
  } reset{dm};
  // A file elsewhere that a crafted key names.
  const fs::path elsewhere = fs::path(pf::test::MakeTempDir("qr-elsewhere"));
  const fs::path victim = elsewhere / "victim.png";
  // The key is the way from the temporary folder to the victim without its extension: joined to
  // that folder and given ".png", it would name exactly that file.
  const std::string crafted = fs::relative(elsewhere / "victim", fs::temp_directory_path()).string();
  struct Case {
    const char* name;
    std::string key;
    std::string reply;  // the address question's answer
    bool served;        // the picture is there
    bool kept;
  };
  const std::string address = fake.Base() + "/pics/qr.png";
  const std::string named = "{\"data\":{\"qrcode\":\"" + address + "\"}}";
  // In the second row the picture is on the server, so only the missing address can be the reason
  // for no result.
  const Case cases[] = {
      {"whole", "qr-test-guid", named, true, true},
      {"no address", "qr-test-guid", "{\"data\":{}}", true, false},
      {"picture missing", "qr-test-guid", named, false, false},
      {"key naming a file elsewhere, whole", crafted, named, true, true},
      {"key naming a file elsewhere, missing", crafted, named, false, false},
      {"key naming the root", "/", named, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream(victim, std::ios::binary) << "KEEP";
    }
    event.MYGUID = c.key;
    fake.SetHandler([c](const wptest::FakeRequest& r, int) {
      wptest::FakeReply reply;
      if (r.path == "/api/wechat/matchQRCode/12") reply.body = c.reply;
      else if (r.path == "/pics/qr.png" && c.served) {
        reply.contentType = "image/png";
        reply.body = "PNGDATA";
      } else reply.status = 404;
      return reply;
    });
    const std::string got = FetchEventQrPicture(dm);
    // Checked for every case: a finished download must not write over the file, and a failed one
    // must not delete it while clearing up.
    EXPECT_EQ(ReadFile(victim.string()), "KEEP");
    if (c.kept) {
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(fs::path(got).parent_path(), fs::temp_directory_path());
      EXPECT_EQ(fs::path(got).extension(), ".png");
      EXPECT_EQ(ReadFile(got), "PNGDATA");
      // The same event finds the same file again.
      EXPECT_EQ(FetchEventQrPicture(dm), got);
      // Removed so that the next case cannot take this picture for its own.
      fs::remove(got);
    } else {
      EXPECT_EQ(got, "");
    }
  }
}

}  // namespace
