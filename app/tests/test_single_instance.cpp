/*
 * Holds the single-instance name in the test process and checks what a later start sends to the
 * holder: a file path, a call to come forward, or nothing at all. In two tests the later start is
 * the built program run as its own process; the others use a thread, a second object or the
 * application class. The name comes from the application title, so it must be held before the
 * other side starts. The holder answers from this thread's event loop, which is why the tests wait
 * by running events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <fstream>
#include <thread>

#include "app_strings.h"
#include "fake_service.h"
#include "job_manager.h"
#include "main_frame.h"
#include "platform/strings.h"
#include "pairvix_app.h"
#include "single_instance.h"
#include "test_support.h"

namespace {
QString appName() { return QString::fromStdString(pf::LoadStr(IDS_APP_TITLE)); }

// Runs events in slices of at most 10 ms between checks, because the instance's server and
// QProcess both report through this thread's event loop. The predicate is checked once more after
// the deadline, so a condition met in the last slice still counts.
template <class P>
bool waitFor(P pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

// The second program is the sanitizer build of the program itself: leaks
// inside the system libraries it cannot free (fonts, D-Bus, GLib) are left
// out of its exit code, as they are for the tests.
void StartSecond(QProcess& second, const QStringList& args) {
  const std::string supp = pf::test::MakeTempDir("lsan") + "/system-libraries.supp";
  // The temporary stream closes at the end of this statement, so the list is on disk before the
  // program starts and reads it.
  std::ofstream(supp) << "leak:libfontconfig\nleak:libdbus\nleak:libglib\nleak:libgobject\n";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LSAN_OPTIONS", "suppressions=" + QString::fromStdString(supp));
  second.setProcessEnvironment(env);
  second.start(PAIRVIX_EXE, args);
}
}  // namespace

TEST(SingleInstance, ASecondProgramHandsItsFileToTheFirstAndEnds) {
  FakeService svc;
  // The same path, with a space and Chinese characters, is the fake's key, the program's argument
  // and the expected result, so a loss on the way shows.
  svc.files["/data/dat/赛事 一.kvex"] = {true, {true, 1, 0, 0, -1, 0}};
  JCThreadManager jobs;
  CMainFrame frame(svc, jobs);
  SingleInstance first(appName());
  ASSERT_EQ(first.Acquire(QString()), SingleInstance::Result::Primary);
  int forward = 0;
  first.SetReceivers([&] { ++forward; },
                     [&](const QString& f) { frame.OnCopyData(1, f); });

  QProcess second;
  StartSecond(second, {"/data/dat/赛事 一.kvex"});
  ASSERT_TRUE(second.waitForStarted(5000));
  // The first instance keeps its event loop running while the second talks.
  ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
      << second.readAllStandardError().toStdString();
  const std::string secondsErrors = second.readAllStandardError().toStdString();
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << secondsErrors;
  EXPECT_EQ(second.exitCode(), 0) << secondsErrors;
  // The second program may end before the first has finished opening the file, so the opening gets
  // a wait of its own.
  ASSERT_TRUE(waitFor([&] { return svc.FilePath() == "/data/dat/赛事 一.kvex"; }, 20000));
  EXPECT_EQ(forward, 1);
  EXPECT_EQ(frame.RightPaneKind(), PaneKind::NameList);
}

TEST(SingleInstance, ASecondStartWithoutAFileOnlyBringsTheFirstForward) {
  SingleInstance first(appName());
  ASSERT_EQ(first.Acquire(QString()), SingleInstance::Result::Primary);
  int forward = 0;
  QStringList opened;
  first.SetReceivers([&] { ++forward; }, [&](const QString& f) { opened << f; });
  QProcess second;
  StartSecond(second, {});
  ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000))
      << second.readAllStandardError().toStdString();
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  ASSERT_TRUE(waitFor([&] { return forward == 1; }, 20000));
  EXPECT_TRUE(opened.isEmpty());
}

TEST(SingleInstance, HandOversBeforeTheWindowExistsWait) {
  SingleInstance first(appName());
  ASSERT_EQ(first.Acquire(QString()), SingleInstance::Result::Primary);
  bool acked = false;
  // The hand-over waits for its answer, so it runs on another thread while this one serves it.
  std::thread t([&] { acked = SingleInstance::HandOver(first.ServerName(), "/x/早.kvex", 5000); });
  // A predicate that is never true makes this a plain 300 ms of event handling, in which the
  // server can take the path. No events run during the join.
  waitFor([&] { return false; }, 300);
  t.join();
  EXPECT_TRUE(acked);
  QStringList opened;
  first.SetReceivers([] {}, [&](const QString& f) { opened << f; });
  // No events run between setting the receivers and this check, so SetReceivers itself must
  // deliver the waiting path.
  EXPECT_EQ(opened, QStringList{"/x/早.kvex"});
}

TEST(SingleInstance, AReleasedInstanceLetsTheNextOneRun) {
  auto first = std::make_unique<SingleInstance>(appName());
  ASSERT_EQ(first->Acquire(QString()), SingleInstance::Result::Primary);
  // The object stays alive, so it is this call and not the destructor that must free the name.
  first->Release();
  SingleInstance next(appName());
  EXPECT_EQ(next.Acquire(QString()), SingleInstance::Result::Primary);
}

TEST(SingleInstance, AnInstanceThatHoldsTheNameButNeverAnswersIsReported) {
  const QString name = SingleInstance(appName()).ServerName();
  // It listens but nothing takes its connections or writes a reply, so a caller can connect and
  // then hears nothing.
  QLocalServer mute;
  mute.setSocketOptions(QLocalServer::UserAccessOption);
  ASSERT_TRUE(mute.listen(name));
  CPairvixApp app(std::make_unique<FakeService>());
  EXPECT_FALSE(app.CheckSingleInstance("/c/a.kvex"));
  EXPECT_EQ(app.FailureCode(), 1);
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_MULTI_INSTANCE));
}
