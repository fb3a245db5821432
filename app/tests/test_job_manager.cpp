#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app_strings.h"
#include "job_manager.h"
#include "platform/ui.h"
#include "qt_ui.h"
#include "platform/slow_job.h"
#include "platform/strings.h"
#include "test_support.h"
#include "wait_dialog.h"

using namespace std::chrono_literals;

namespace {
// Waits (processing events) until `pred` holds or `ms` pass.
template <class P>
bool waitFor(P pred, int ms = 3000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(2ms);
  }
  return pred();
}

// A manager whose worker threads can never be created.
class NoThreadManager : public JCThreadManager {
 protected:
  bool CreateWorker(std::function<void()>, std::thread&) override { return false; }
};
}  // namespace

TEST(JCThreadManager, RunsAJobOncePerStartWithItsArgument) {
  JCThreadManager m;
  std::atomic<int> runs{0};
  std::atomic<intptr_t> seen{0};
  m.Start([&](JCThreadManager* self) {
    seen = self->GetParamInt();
    ++runs;
    return 0;
  }, reinterpret_cast<void*>(intptr_t{7}), true, "");
  ASSERT_TRUE(waitFor([&] { return runs == 1 && !m.IsRunning(); }));
  EXPECT_EQ(seen, 7);
  // The job has run: Run does not start it again.
  EXPECT_FALSE(m.Run());
  std::this_thread::sleep_for(80ms);
  EXPECT_FALSE(m.IsRunning());
  EXPECT_EQ(runs, 1);
}

TEST(JCThreadManager, StartWhileRunningIsIgnoredAndStopReachesTheJob) {
  JCThreadManager m;
  std::atomic<bool> sawStop{false}, began{false};
  std::atomic<int> second{0};
  m.Start([&](JCThreadManager* self) {
    began = true;
    while (!self->IsStopRequested()) std::this_thread::sleep_for(2ms);
    sawStop = true;
    return 0;
  }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return began.load(); }));
  EXPECT_TRUE(m.IsRunning());
  m.Start([&](JCThreadManager*) { ++second; return 0; }, nullptr, true, "");
  m.Stop();
  ASSERT_TRUE(waitFor([&] { return !m.IsRunning(); }));
  EXPECT_TRUE(sawStop);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(second, 0);
  m.Wait(0);
  EXPECT_FALSE(m.IsStopRequested());
  // Stop with no worker queues nothing: the next job runs normally.
  m.Stop();
  std::atomic<int> third{0};
  m.Start([&](JCThreadManager*) { ++third; return 0; }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return third == 1 && !m.IsRunning(); }));
  EXPECT_FALSE(m.IsStopRequested());
}

TEST(JCThreadManager, AStopThatArrivesAfterItsJobEndedDoesNotStopTheNextJob) {
  JCThreadManager m;
  std::atomic<bool> release{false}, began{false};
  m.Start([&](JCThreadManager*) {
    began = true;
    while (!release) std::this_thread::sleep_for(1ms);
    return 0;
  }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return began.load(); }));
  // Holding the shared lock keeps the controller off the queue: the stop is
  // still waiting there when the job has ended and the next one is queued.
  JCManagerLock::Instance().Lock(kJCInfinite);
  m.Stop();
  release = true;
  const bool ended = waitFor([&] { return !m.IsRunning(); });
  std::atomic<int> sawStop{-1};
  m.Start([&](JCThreadManager* self) {
    sawStop = self->IsStopRequested() ? 1 : 0;
    return 0;
  }, nullptr, true, "");
  JCManagerLock::Instance().Unlock();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(waitFor([&] { return sawStop != -1 && !m.IsRunning(); }));
  EXPECT_EQ(sawStop, 0);
  EXPECT_FALSE(m.IsStopRequested());
}

TEST(JCThreadManager, DestroyingOneOfTwoManagersLeavesTheOtherWorking) {
  auto a = std::make_unique<JCThreadManager>();
  JCThreadManager b;
  std::atomic<int> runs{0};
  a->Start([&](JCThreadManager*) { ++runs; return 0; }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return runs == 1 && !a->IsRunning(); }));
  a.reset();
  b.Start([&](JCThreadManager*) { ++runs; return 0; }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return runs == 2 && !b.IsRunning(); }));
}

TEST(JCUserLock, AutoResetEventLetsOneThroughPerSignal) {
  JCUserLock lock;
  lock.Init("");
  lock.Lock(kJCInfinite);  // starts signalled
  auto t0 = std::chrono::steady_clock::now();
  lock.Lock(50);  // not signalled now: times out
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 45ms);
  lock.Unlock();
  t0 = std::chrono::steady_clock::now();
  lock.Lock(1000);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 500ms);
}

TEST(CWairStaticDlog, ClosesSoonAfterTheJobEndsAndIgnoresEscapeMeanwhile) {
  // The dialog on screen from the start.
  const int delay = ui::SlowJobDelayMs().exchange(0);
  JCThreadManager m;
  std::atomic<bool> release{false};
  std::atomic<long long> endedAt{0};
  CWairStaticDlog dlg(&m);
  dlg.SetJob([&](JCThreadManager*) {
    while (!release) std::this_thread::sleep_for(1ms);
    endedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    return 0;
  }, nullptr);
  bool visibleAfterEscape = false;
  QTimer::singleShot(300, [&] {
    // Escape, Enter and the close button while the job runs change nothing.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &esc);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &ret);
    dlg.reject();
    dlg.close();
    visibleAfterEscape = dlg.isVisible();
    QTimer::singleShot(150, [&] { release = true; });
  });
  EXPECT_TRUE(dlg.RunModal());
  const auto closedAt = std::chrono::steady_clock::now().time_since_epoch().count();
  EXPECT_TRUE(visibleAfterEscape);
  ASSERT_NE(endedAt.load(), 0);
  const auto lag = std::chrono::nanoseconds(closedAt - endedAt.load());
  EXPECT_LT(lag, 200ms) << std::chrono::duration_cast<std::chrono::milliseconds>(lag).count();
  ui::SlowJobDelayMs() = delay;
}

TEST(CWairStaticDlog, AJobThatEndsBeforeTheDialogShowsRunsOnce) {
  JCThreadManager m;
  std::atomic<int> runs{0};
  m.Start([&](JCThreadManager*) { ++runs; return 0; }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return runs == 1 && !m.IsRunning(); }));
  CWairStaticDlog dlg(&m);  // no SetJob: the dialog only waits
  EXPECT_TRUE(dlg.RunModal());
  EXPECT_EQ(runs, 1);
}

TEST(CWairStaticDlog, AWorkerThatCannotStartIsReported) {
  NoThreadManager m;
  std::atomic<int> runs{0};
  bool ok = RunJobWithWaitDialog(&m, [&](JCThreadManager*) { ++runs; return 0; }, nullptr, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(m.StartFailed());
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(IDS_JOB_START_FAILED));
}

TEST(CWairStaticDlog, AJobAskedForWhileAnotherRunsRunsOnceThatOneHasEnded) {
  JCThreadManager m;
  std::atomic<bool> release{false}, began{false};
  m.Start([&](JCThreadManager*) {
    began = true;
    while (!release) std::this_thread::sleep_for(1ms);
    return 0;
  }, nullptr, true, "");
  ASSERT_TRUE(waitFor([&] { return began.load(); }));
  QTimer::singleShot(150, [&] { release = true; });
  std::atomic<int> second{0};
  EXPECT_TRUE(RunJobWithWaitDialog(&m, [&](JCThreadManager*) { ++second; return 0; }, nullptr, nullptr));
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(m.IsRunning());
}

TEST(CWairStaticDlog, AnApplicationQuitDuringTheJobStillReturnsOnlyAfterIt) {
  JCThreadManager m;
  std::atomic<bool> ended{false};
  std::atomic<int> answer{0};
  // Real boxes behind the UI-thread invoker: the job's question after the
  // quit must neither hang the job nor the teardown that waits for it.
  auto scripted = ui::GetHandler();
  InstallQtUiHooks(std::make_shared<QtUiHandler>());
  QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
  EXPECT_TRUE(RunJobWithWaitDialog(&m, [&](JCThreadManager*) {
    std::this_thread::sleep_for(300ms);
    answer = ui::MessageBox("?", "", MB_OKCANCEL);
    ended = true;
    return 0;
  }, nullptr, nullptr));
  RemoveQtUiHooks();
  ui::SetHandler(scripted);
  EXPECT_TRUE(ended);
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_FALSE(m.IsRunning());
  // Let the next tests run event loops again (exec clears the quit).
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

namespace {
// A left click on `w`, sent as the window system would deliver it.
void Click(QWidget* w) {
  const QPoint at = w->rect().center();
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &down);
  QApplication::sendEvent(w, &up);
}

// Counts the windows mapped while it lives, and runs `onShow` at each.
struct MappedWindows : QObject {
  int shown = 0;
  std::vector<std::string> names;
  std::function<void(QWidget*)> onShow;
  MappedWindows() { qApp->installEventFilter(this); }
  ~MappedWindows() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::Show && w && w->isWindow()) {
      ++shown;
      names.push_back(w->objectName().toStdString());
      if (onShow) onShow(w);
    }
    return false;
  }
};
}  // namespace

// A job that ends before the delay maps no window; one still running after
// it shows the wait dialog until it ends. The short job is given a delay no
// machine outlasts, and the long one runs until its dialog is on screen.
TEST(CWairStaticDlog, ShowsOnlyForAJobStillRunningAfterTheDelay) {
  JCThreadManager m;
  const int delay = ui::SlowJobDelayMs().exchange(60'000);
  {
    MappedWindows mapped;
    std::atomic<int> runs{0};
    EXPECT_TRUE(RunJobWithWaitDialog(&m, [&](JCThreadManager*) { ++runs; return 0; }, nullptr, nullptr));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(mapped.shown, 0);
  }
  ui::SlowJobDelayMs() = delay;
  {
    MappedWindows mapped;
    std::atomic<bool> release{false};
    mapped.onShow = [&](QWidget* w) {
      if (w->objectName() == "CWairStaticDlog") release = true;
    };
    EXPECT_TRUE(RunJobWithWaitDialog(&m, [&](JCThreadManager*) {
      while (!release) std::this_thread::sleep_for(1ms);
      return 0;
    }, nullptr, nullptr));
    EXPECT_TRUE(release);
    ASSERT_EQ(mapped.names, std::vector<std::string>{"CWairStaticDlog"});
    for (QWidget* w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == "CWairStaticDlog" && w->isVisible());
  }
}

// Before its dialog shows, a running job still keeps the organiser off the
// windows: a click and a key on the window under it do nothing, and do
// nothing later either; once the job has ended they act again.
TEST(CWairStaticDlog, InputBeforeTheDialogShowsIsHeldOff) {
  JCThreadManager m;
  const int delay = ui::SlowJobDelayMs().exchange(60'000);
  QWidget window;
  auto* button = new QPushButton("确定", &window);
  window.show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  auto press = [&] {
    Click(button);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(button, &space);
    QApplication::sendEvent(button, &spaceUp);
  };
  std::atomic<bool> began{false}, release{false};
  int clicksDuringJob = -1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!began || release) return;
    press();
    clicksDuringJob = clicks;
    release = true;
  });
  poll.start(5);
  EXPECT_TRUE(RunJobWithWaitDialog(&m, [&](JCThreadManager*) {
    began = true;
    while (!release) std::this_thread::sleep_for(1ms);
    return 0;
  }, nullptr, &window));
  poll.stop();
  ui::SlowJobDelayMs() = delay;
  EXPECT_EQ(clicksDuringJob, 0);
  QApplication::processEvents();
  EXPECT_EQ(clicks, 0);
  press();
  EXPECT_EQ(clicks, 2);
}

// A question the job asks before its dialog shows is answered as ever: the
// held input is only that of the windows under the job.
TEST(CWairStaticDlog, AQuestionOfTheJobIsAnsweredBeforeTheDialogShows) {
  JCThreadManager m;
  const int delay = ui::SlowJobDelayMs().exchange(60'000);
  auto scripted = ui::GetHandler();
  InstallQtUiHooks(std::make_shared<QtUiHandler>());
  std::atomic<int> answer{0};
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    if (QAbstractButton* b = box->button(QMessageBox::Cancel)) Click(b);
  });
  poll.start(10);
  EXPECT_TRUE(RunJobWithWaitDialog(&m, [&](JCThreadManager*) {
    answer = ui::MessageBox("?", "", MB_OKCANCEL);
    return 0;
  }, nullptr, nullptr));
  poll.stop();
  RemoveQtUiHooks();
  ui::SetHandler(scripted);
  ui::SlowJobDelayMs() = delay;
  EXPECT_EQ(answer, IDCANCEL);
}
