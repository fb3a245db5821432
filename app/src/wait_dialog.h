#pragma once
// The small modal wait dialog: it hands the job manager its job, shows an
// animation while the worker runs (once it has run for a moment: a short job
// shows no window) and closes itself when the worker has ended. While the
// job runs nothing closes it early (Enter, Escape, the window's close
// button), because the dialog is what keeps the user off the data the worker
// is changing (before it shows, the user's input is held off the same way).
// A job that only talks to a server may be cancellable: its dialog then has
// a Cancel button, and Cancel, Escape and the close button end the job's
// exchanges (nc::CancelScope); the dialog still closes when the job has
// ended.
#include <QDialog>
#include <atomic>

#include "job_manager.h"

class QMovie;
class QLabel;
class QPushButton;

class CWairStaticDlog : public QDialog {
  Q_OBJECT
 public:
  CWairStaticDlog(JCThreadManager* manager, QWidget* parent = nullptr);
  ~CWairStaticDlog() override;

  // Stores the job on the manager (started when the dialog runs).
  void SetJob(JobFunction fn, void* param);
  // Lets the user stop the job's exchanges; before SetJob.
  void SetCancellable();
  bool CancelRequested() const { return cancel_.load(); }

  // Runs the job modally and returns when it has ended. A job whose worker
  // could not be started is reported to the user; the result is then false.
  bool RunModal();
  // Shows the dialog modally, once the manager's job has run for a moment,
  // until it ends; a job that ends first maps no window.
  void ShowWhileRunning();

  // The poll interval of the dialog.
  static constexpr int kPollMs = 100;

 public slots:
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  void finish();
  void jobEnded();

  JCThreadManager* manager_;
  QLabel* picture_ = nullptr;
  QMovie* movie_ = nullptr;
  int pollTimer_ = 0;
  int spin_ = 0;
  bool finishing_ = false;
  bool cancellable_ = false;
  QPushButton* cancelButton_ = nullptr;
  std::atomic<bool> cancel_{false};
};

// Runs `fn` with `param` on the manager behind a wait dialog over `parent`
// (with `cancellable`, one the user can stop the job's exchanges from). A
// job the manager is still running is waited for first.
bool RunJobWithWaitDialog(JCThreadManager* manager, JobFunction fn, void* param,
                          QWidget* parent, bool cancellable = false);
