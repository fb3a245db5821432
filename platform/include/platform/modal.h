#pragma once
// Modal dialogs and the questions they ask when closed.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

namespace ui {

// A modal dialog over a view that may be freed while the dialog is open (a
// group switch replaces the views): the dialog lives on the heap, so that the
// parent freeing it is the only free, and a dialog gone with its parent
// counts as cancelled.
template <class Dialog, class Run>
int RunModalOver(Dialog* dialog, Run run, int cancelled) {
  QPointer<Dialog> guard(dialog);
  const int result = run(*dialog);
  if (!guard) return cancelled;
  delete guard.data();
  return result;
}

// A window that asks before it closes asks once: a further close request
// (the close box again, Esc, a second Cancel) while its question is on
// screen is ignored, so the answer still decides.
inline constexpr const char* kAskingOnClose = "tavrixAskingOnClose";

inline bool AskingOnClose(const QObject* window) { return window->property(kAskingOnClose).toBool(); }

// The window system's close request while the window is already closing
// never reaches closeEvent: the widget reports itself closed, and its
// native window goes away under a modal loop that keeps running. While the
// question is open such requests are refused at the native window.
class CloseRefuser : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Close) return false;
    e->ignore();
    return true;
  }
};

template <class Ask>
int AskOnClose(QWidget* window, Ask ask) {
  struct Mark {
    QPointer<QWidget> w;
    QPointer<QWindow> native;
    CloseRefuser refuser;
    explicit Mark(QWidget* o) : w(o), native(o->windowHandle()) {
      w->setProperty(kAskingOnClose, true);
      if (native) native->installEventFilter(&refuser);
    }
    ~Mark() {
      if (native) native->removeEventFilter(&refuser);
      if (w) w->setProperty(kAskingOnClose, false);
    }
  } mark(window);
  return ask();
}

}  // namespace ui
