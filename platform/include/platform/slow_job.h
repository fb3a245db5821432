#pragma once
// The wait window of a job that runs beside the UI thread shows only when the
// job is slow: a job that ends within a short delay maps no window at all (a
// window mapped for a few milliseconds only flickers). Until the window shows,
// the organiser's clicks and keys are held off every window as the modal wait
// window would hold them, since the job owns the data they would act on; a
// question the job asks meanwhile is answered as usual.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>

namespace ui {

// How long a job runs before its wait window shows, in milliseconds.
inline std::atomic<int>& SlowJobDelayMs() {
  static std::atomic<int> ms{400};
  return ms;
}

// While one lives, user input reaches only a modal window opened after it
// (a question a job asks); everything else is dropped, as a modal window
// drops input to the windows it blocks.
class InputHold : public QObject {
 public:
  InputHold() : before_(QApplication::activeModalWidget()) {
    if (qApp) qApp->installEventFilter(this);
    ++Live();
  }
  ~InputHold() override {
    --Live();
    if (qApp) qApp->removeEventFilter(this);
  }
  // True while a job runs before its wait window shows: whatever would act
  // on the data the job changes waits as it would behind the window.
  static bool Active() { return Live() > 0; }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  bool eventFilter(QObject* to, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
        return !InNewModal(to);
      case QEvent::Close:
        // The window system's close box (a window's own close() goes to
        // its widget, not to its native window).
        return qobject_cast<QWindow*>(to) && !InNewModal(to);
      default:
        return false;
    }
  }

 private:
  bool InNewModal(QObject* to) const {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == before_) return false;
    if (auto* window = qobject_cast<QWindow*>(to)) return window == modal->windowHandle();
    for (auto* w = qobject_cast<QWidget*>(to); w; w = w->parentWidget())
      if (w == modal) return true;
    return false;
  }
  // The holds alive (UI thread only).
  static int& Live() {
    static int live = 0;
    return live;
  }
  QPointer<QWidget> before_;
};

// Waits while `running()` holds (polled on the UI thread); once it has held
// for the delay, runs `dialog` modally and returns what its exec() returns.
// `notShown` when the job ended first, or the application quit meanwhile:
// then no window was mapped.
template <class Running>
int ExecWhenSlow(QDialog& dialog, Running running, int notShown) {
  if (!running()) return notShown;
  {
    InputHold hold;
    QEventLoop loop;
    constexpr int kEnded = 1, kSlow = 2;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (!running()) loop.exit(kEnded);
    });
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, [&] { loop.exit(kSlow); });
    poll.start();
    delay.start(SlowJobDelayMs().load());
    if (loop.exec() != kSlow || !running()) return notShown;
  }
  return dialog.exec();
}

}  // namespace ui
