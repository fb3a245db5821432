/*
 * Shows the platform's message boxes as modal QMessageBoxes and applies its progress events to a
 * status-bar bar. Message turns Win32-style flags into an icon and buttons, then turns the click
 * back into an ID answer. InstallQtUiHooks hands over the handler together with an invoker that
 * carries calls to the UI thread, and RemoveQtUiHooks withdraws both.
 */
#include "qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "app_strings.h"
#include "platform/strings.h"

int QtUiHandler::Message(const std::string& text, const std::string& caption, unsigned type) {
  QMessageBox box(QApplication::activeWindow());
  box.setText(QString::fromStdString(text));
  box.setWindowTitle(QString::fromStdString(caption.empty() ? pf::LoadStr(IDS_APP_TITLE) : caption));
  // The flags share one number: the icon is in bits 4 to 7, the button set in bits 0 to 3.
  // MB_YESNO | MB_ICONQUESTION is 0x24, so 0x20 picks the icon here and 0x4 the buttons below.
  switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  struct B {
    QMessageBox::StandardButton button;
    int answer;
  };
  std::vector<B> buttons;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (const B& b : buttons) set |= b.button;
  box.setStandardButtons(set);
  // The size check keeps MB_DEFBUTTON2 from indexing past the end of a box that has only OK.
  const size_t def = (type & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[def].button);
  const int clicked = box.exec();
  for (const B& b : buttons)
    if (clicked == b.button) return b.answer;
  // Closed without a button: the way out the box offers.
  for (const B& b : buttons)
    if (b.answer == IDCANCEL || b.answer == IDNO) return b.answer;
  // Reached when an OK-only box is closed without a click, which therefore answers IDOK.
  return buttons.front().answer;
}

void QtUiHandler::Progress(const ui::ProgressEvent& e) {
  // The QPointer turns null when the bar is destroyed, so late events are dropped.
  QProgressBar* bar = bar_;
  if (!bar) return;
  switch (e.kind) {
    case ui::ProgressEvent::Range: bar->setRange(e.a, e.b); break;
    case ui::ProgressEvent::Step: step_ = e.a; break;
    case ui::ProgressEvent::Pos: bar->setValue(e.a); break;
    case ui::ProgressEvent::StepIt: {
      // Past the end the bar starts again from the beginning.
      int v = bar->value() + step_;
      // With a range of 0 to 100, value 95 and step 10, the sum 105 sets the bar back to 0.
      if (v > bar->maximum()) v = bar->minimum();
      bar->setValue(v);
      break;
    }
    case ui::ProgressEvent::Show: bar->show(); break;
    case ui::ProgressEvent::Hide: bar->hide(); break;
  }
}

void InstallQtUiHooks(std::shared_ptr<QtUiHandler> handler) {
  ui::SetHandler(std::move(handler));
  ui::SetUiInvoker(
      [](std::function<void()> call, bool wait) {
        // A blocking queued call made from the UI thread itself would deadlock; the second
        // function tells the caller which thread it is on.
        QMetaObject::invokeMethod(qApp, std::move(call),
                                  wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
      },
      [] { return QThread::currentThread() == qApp->thread(); });
}

void RemoveQtUiHooks() {
  ui::SetUiInvoker(nullptr, nullptr);
  ui::SetHandler(nullptr);
}
