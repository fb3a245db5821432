#pragma once
// CArrangedDig: the modal progress dialog in which a points-system pairer
// runs on a worker thread. It shows the elapsed time, the pairer's progress
// and status line, and enables the abort button once two minutes have
// passed; the worker closes it when the pairer returns. The worker never
// touches a widget: its progress and status cross to the UI thread as
// queued calls, its questions go through the platform's message hook.
#include <QDialog>
#include <memory>
#include <string>
#include <thread>

#include "engine/Pairing.h"

class QLabel;
class QProgressBar;
class QPushButton;
class CArrangedSumJf;

class SUM_API CArrangedDig : public QDialog {
 public:
  // Object names of the controls, for tests and style sheets.
  static constexpr const char* kMessageLabel = "labelMessage";    // control 2005
  static constexpr const char* kProgressBar = "progressPairing";  // control 1140
  static constexpr const char* kAbortButton = "buttonAbort";      // control 1263
  static constexpr const char* kHintLabel = "labelHint";          // control 1367
  static constexpr const char* kElapsedLabel = "labelElapsed";    // control 1365
  // The abort button is enabled once more than this many seconds passed.
  static constexpr int kAbortAfter = 120;

  explicit CArrangedDig(CArrangedSumJf* pairer, QWidget* parent = nullptr);
  explicit CArrangedDig(CArrangedPairer* pairer, QWidget* parent = nullptr);
  ~CArrangedDig() override;

  // Runs the pairer on a worker until it has finished, the dialog shown
  // modally once it has run for a moment. Without a pairer it ends at once
  // with Rejected.
  int DoModal();

  // One tick of the one-second clock.
  void OnTimer();
  int ElapsedSeconds() const { return elapsed_; }
  // "用时:…" for an elapsed time.
  static std::string ElapsedText(int seconds);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Report;
  void Build();
  void OnAbort();
  // Starts the worker (once).
  void Start();
  void Finished();

  CArrangedPairer* pairer_ = nullptr;
  QLabel* message_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* abort_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* elapsedLabel_ = nullptr;
  int elapsed_ = 0;
  int timerId_ = 0;
  int step_ = 1;
  bool started_ = false;
  bool finished_ = false;
  std::unique_ptr<Report> report_;
  std::thread worker_;
};
