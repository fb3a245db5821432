#pragma once
// The program's handler for the platform's message and progress hooks: boxes
// become QMessageBoxes, progress goes to the frame's status-bar bar, and calls
// from worker threads are carried to the UI thread.
#include <QPointer>
#include <QProgressBar>

#include "platform/ui.h"

class QtUiHandler : public ui::Handler {
 public:
  int Message(const std::string& text, const std::string& caption, unsigned type) override;
  void Progress(const ui::ProgressEvent& e) override;
  void SetProgressBar(QProgressBar* bar) { bar_ = bar; }

 private:
  QPointer<QProgressBar> bar_;
  int step_ = 1;
};

// Installs `handler` and the UI-thread invoker (blocking for messages,
// queued for progress). Call on the UI thread once QApplication exists.
void InstallQtUiHooks(std::shared_ptr<QtUiHandler> handler);
void RemoveQtUiHooks();
