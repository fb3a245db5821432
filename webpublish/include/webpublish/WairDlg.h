#pragma once
// CWairDlg: a modal wait dialog that runs a worker on a thread of its own
// and closes itself when the worker returns. Its Cancel button, Escape and
// the close box ask the worker to stop: every exchange with a server the
// worker makes ends then (nc::CancelScope), and a worker that loops asks
// nc::CancelRequested() between its steps. The dialog still closes only
// when the worker has returned, since the worker may be using what the user
// would touch next.
#include <QDialog>
#include <QString>
#include <atomic>
#include <thread>

#include "webpublish/export.h"

class QLabel;
class QProgressBar;
class QPushButton;

class WP_API CWairDlg : public QDialog {
  Q_OBJECT
 public:
  using Worker = int (*)(void*);

  // Without a worker the dialog closes as soon as it shows.
  CWairDlg();
  // The message is string `textId`, or "Please wait.." for 0.
  CWairDlg(unsigned textId, Worker worker, void* arg, QWidget* parent);
  CWairDlg(const QString& text, Worker worker, void* arg, QWidget* parent);
  ~CWairDlg() override;

  // Returns when the worker has returned.
  int DoModal();

  // For the worker, from any thread: the dialog's progress bar.
  void SetProgressRange(int lo, int hi);
  void SetProgressPos(int pos);

  // True once the user asked to stop.
  bool CancelRequested() const { return cancelled_.load(); }

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build(const QString& text);

  Worker worker_ = nullptr;
  void* arg_ = nullptr;
  QString message_;
  QLabel* label_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::thread thread_;
  bool started_ = false;
  std::atomic<bool> done_{false};
  std::atomic<bool> cancelled_{false};
};
