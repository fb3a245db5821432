// The pairing progress dialog, driven offscreen by its controls' names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/ArrangedDig.h"
#include "engine/ArrangedSUM.h"
#include "engine/ArrangedSumJf.h"
#include "pairing_fixture.h"
#include "platform/slow_job.h"

namespace {

// A pairer that reports progress and then waits for the abort button (or
// gives up after a while so that a broken dialog cannot hang the test).
class WaitingPairer : public CArrangedPairer {
 public:
  bool hint = false;
  // Atomic because the worker thread writes it while the test's thread owns the object.
  std::atomic<bool> sawStop{false};
  std::thread::id thread;

  // Position 4 plus one step of 1 leaves the bar at 5, which the tests check. The wait ends after
  // 1000 sleeps of 10 ms, about 10 seconds, if no stop arrives.
  void ThreadAnimation() override {
    thread = std::this_thread::get_id();
    ProgressRange(0, 10);
    ProgressStep(1);
    ProgressPos(4);
    ProgressStepIt();
    StatusText("第3台");
    for (int i = 0; i < 1000 && !Stopped(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sawStop = Stopped();
  }
  bool ShowsAbortHint() const override { return hint; }
};

template <class T>
T* Child(QWidget& w, const char* name) {
  // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void. The name
  // in the message tells which control is missing.
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// The cases sit on both sides of each change of format. Seconds get two digits once minutes
// appear, and a one-digit hour is padded with a space: 3605 is 1 hour, 0 minutes and 5 seconds.
TEST(ArrangedDig, ElapsedTimeTexts) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {
      {0, "用时:0秒"},
      {59, "用时:59秒"},
      {60, "用时:1分00秒"},
      {61, "用时:1分01秒"},
      {3599, "用时:59分59秒"},
      {3605, "用时: 1小时00分05秒"},
      {36061, "用时:10小时01分01秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(CArrangedDig::ElapsedText(c.seconds), c.text) << c.seconds;
}

// OnTimer is called by hand with no event loop running, so the tick count is exact: 61 ticks, then
// 59 more make 120 with the button still disabled, and one more enables it.
TEST(ArrangedDig, AbortButtonWaitsForTheHundredAndTwentyFirstTick) {
  WaitingPairer p;
  CArrangedDig dlg(&p);
  auto* abort = Child<QPushButton>(dlg, CArrangedDig::kAbortButton);
  auto* elapsed = Child<QLabel>(dlg, CArrangedDig::kElapsedLabel);
  EXPECT_EQ(elapsed->text().toStdString(), "用时:0秒");
  EXPECT_FALSE(abort->isEnabled());
  for (int i = 0; i < 61; ++i) dlg.OnTimer();
  EXPECT_EQ(elapsed->text().toStdString(), "用时:1分01秒");
  for (int i = 61; i < 120; ++i) dlg.OnTimer();
  EXPECT_EQ(dlg.ElapsedSeconds(), 120);
  EXPECT_FALSE(abort->isEnabled());
  dlg.OnTimer();
  EXPECT_TRUE(abort->isEnabled());
  abort->click();
  EXPECT_TRUE(p.Stopped());
}

TEST(ArrangedDig, HintOnlyForThePairerThatAsksForIt) {
  WaitingPairer withHint;
  withHint.hint = true;
  CArrangedDig a(&withHint);
  // isHidden is asked instead of isVisible because the dialog is never shown here, and children of
  // an unshown window are not visible in any case.
  EXPECT_FALSE(Child<QLabel>(a, CArrangedDig::kHintLabel)->isHidden());
  PairField f;
  f.AddMany(2);
  f.StartRound(2);
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  CArrangedDig b(&jf);
  EXPECT_TRUE(Child<QLabel>(b, CArrangedDig::kHintLabel)->isHidden());
}

TEST(ArrangedDig, EnterAndEscapeLeaveItOpenUntilTheWorkerEnds) {
  // The dialog on screen from the start.
  const int delay = ui::SlowJobDelayMs().exchange(0);
  WaitingPairer p;
  CArrangedDig dlg(&p);
  auto* abort = Child<QPushButton>(dlg, CArrangedDig::kAbortButton);
  bool openAfterKeys = false;
  // Fires inside DoModal's event loop, while the worker is waiting for a stop.
  QTimer::singleShot(100, &dlg, [&] {
    // The keys go to the button as well as the dialog, because a focused button receives them
    // first.
    for (QWidget* target : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(abort)}) {
      for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
      }
    }
    dlg.close();
    QApplication::processEvents();
    // Recorded before the abort below, after pending events have run, so a close that was only
    // queued would show up too.
    openAfterKeys = dlg.isVisible() && !p.Stopped();
    // 121 ticks enable the button; without them the click would do nothing and the worker would
    // run to its own limit.
    for (int i = 0; i < 121; ++i) dlg.OnTimer();
    abort->click();
  });
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
  EXPECT_TRUE(openAfterKeys);
  EXPECT_TRUE(p.sawStop);
  EXPECT_NE(p.thread, std::this_thread::get_id());
  // What the worker reported reached the controls on the UI thread.
  auto* bar = Child<QProgressBar>(dlg, CArrangedDig::kProgressBar);
  EXPECT_EQ(bar->maximum(), 10);
  EXPECT_EQ(bar->value(), 5);
  EXPECT_EQ(Child<QLabel>(dlg, CArrangedDig::kMessageLabel)->text().toStdString(), "第3台");
  // The pairer must not keep a pointer to its reporter once the dialog has finished.
  EXPECT_EQ(p.pReport, nullptr);
  ui::SlowJobDelayMs() = delay;
}

// The stop is set before DoModal starts the pairer, so it runs with Stopped() true from the
// outset. The odd count of 61 also demands exactly one bye.
TEST(ArrangedDig, AbortingTheOldAlgorithmStillPlacesEveryone) {
  PairField f;
  f.AddMany(61);
  std::mt19937 rng(5);
  PlayFirstRound(f, rng);
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  CArrangedDig dlg(&jf);
  for (int i = 0; i < 121; ++i) dlg.OnTimer();
  Child<QPushButton>(dlg, CArrangedDig::kAbortButton)->click();
  dlg.DoModal();
  EXPECT_TRUE(jf.Stopped());
  ExpectWellFormed(f, "aborted in the dialog");
}

// Nine entrants, so the second round needs a bye too. Stopped() staying false shows that the
// pairer ended by itself.
TEST(ArrangedDig, CreateDiskRunsThePairerAndReturnsTrue) {
  PairField f;
  f.AddMany(9);
  std::mt19937 rng(9);
  PlayFirstRound(f, rng);
  CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, nullptr, nullptr);
  EXPECT_TRUE(jf.CreateDisk());
  EXPECT_FALSE(jf.Stopped());
  ExpectWellFormed(f, "dialog run");
}

// There is no worker whose end could close the dialog, so DoModal has to return by itself or the
// test would hang.
TEST(ArrangedDig, WithoutAPairerItEndsAtOnce) {
  CArrangedDig dlg(static_cast<CArrangedPairer*>(nullptr));
  EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
}

// A pairer that ends before the delay maps no window; one still pairing
// after it shows the dialog until it ends. The quick one is given a delay no
// machine outlasts, and the slow one runs until its dialog is on screen.
TEST(ArrangedDig, ShowsOnlyForAPairerStillRunningAfterTheDelay) {
  // Installed on the application, it sees the events of every widget. Only shown top-level windows
  // are noted, and false lets each event go on to its receiver.
  struct Mapped : QObject {
    std::vector<QWidget*> windows;
    bool eventFilter(QObject* o, QEvent* e) override {
      auto* w = qobject_cast<QWidget*>(o);
      if (e->type() == QEvent::Show && w && w->isWindow()) windows.push_back(w);
      return false;
    }
  };
  struct Quick : CArrangedPairer {
    std::atomic<int> runs{0};
    void ThreadAnimation() override { ++runs; }
  };
  const int delay = ui::SlowJobDelayMs().exchange(60'000);
  {
    Mapped mapped;
    qApp->installEventFilter(&mapped);
    Quick q;
    CArrangedDig dlg(&q);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    qApp->removeEventFilter(&mapped);
    EXPECT_EQ(q.runs, 1);
    EXPECT_TRUE(mapped.windows.empty());
  }
  // The usual delay must be back before the second half, or the dialog would stay off screen until
  // the waiting pairer gave up.
  ui::SlowJobDelayMs() = delay;
  {
    Mapped mapped;
    qApp->installEventFilter(&mapped);
    WaitingPairer p;
    CArrangedDig dlg(&p);
    // Stopped (as by the abort button) once the dialog is on screen.
    QTimer poll;
    // The stop depends on the dialog being visible. If it never appeared, the pairer would time
    // out and sawStop would be false.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (dlg.isVisible()) p.bStop = 1;
    });
    poll.start(5);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    qApp->removeEventFilter(&mapped);
    EXPECT_TRUE(p.sawStop);
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(mapped.windows.size(), 1u);
    EXPECT_EQ(mapped.windows[0], &dlg);
    EXPECT_FALSE(dlg.isVisible());
  }
}

}  // namespace
