#pragma once
// Modal dialogs and the questions they ask when closed.
#include <QObject>
#include <QPointer>
#include <QVariant>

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

template <class Ask>
int AskOnClose(QObject* window, Ask ask) {
  struct Mark {
    QPointer<QObject> w;
    explicit Mark(QObject* o) : w(o) { w->setProperty(kAskingOnClose, true); }
    ~Mark() {
      if (w) w->setProperty(kAskingOnClose, false);
    }
  } mark(window);
  return ask();
}

}  // namespace ui
