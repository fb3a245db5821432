#pragma once
// CQrodeDlg: the payment code of a fee order. Its poll asks the order and
// payment API every few seconds whether the order is paid; the dialog ends
// with IDOK when it is. The poll reaches the dialog only through queued calls
// and a shared closed flag, so closing the dialog never waits out a request.
#include <QDialog>
#include <QImage>
#include <memory>
#include <string>
#include <thread>

#include "webpublish/export.h"

class WP_API CQrodeDlg : public QDialog {
  Q_OBJECT
 public:
  CQrodeDlg(const std::string& qrText, float amount, const std::string& orderId, int count, QWidget* parent = nullptr);
  ~CQrodeDlg() override;

  // Starts the poll, runs the dialog, and ends the poll: IDOK when the order
  // was paid, IDCANCEL otherwise.
  int DoModal();

  // The code's modules (0 when the text could not be encoded).
  int Modules() const { return modules_; }
  const QImage& Code() const { return code_; }
  // The lines as painted, with their left edge (x from the GBK byte count).
  struct Line {
    std::string text;
    int x = 0;
    int y = 0;
  };
  std::vector<Line> Lines() const;

  // The wait between two polls.
  int PollIntervalMs = 3000;

  struct PollState;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  std::string orderId_;
  int count_ = 0;
  float amount_ = 0;
  std::string qrText_;
  int modules_ = 0;
  QImage code_;
  std::shared_ptr<PollState> state_;
  std::thread poll_;
};

// The poll's routine (on its own thread): until the dialog closes, waits,
// asks "pollingPay/Index?orderid=…" and acts on the answer.
WP_API void PollPayment(std::shared_ptr<CQrodeDlg::PollState> state);
