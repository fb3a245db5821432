/*
 * Shows a frameless waiting dialog while a caller's function runs on a second thread, and closes
 * when that function returns. The thread starts at the first showEvent; Cancel, Escape and the
 * close box all lead to reject, which only sets cancelled_ until done_ is true. The progress
 * setters queue their work to the dialog's thread, so the worker can call them.
 */
#include "webpublish/WairDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "netclient/exchange_control.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "wpstrings.h"

CWairDlg::CWairDlg() : QDialog(nullptr) { build(QString::fromStdString(pf::LoadStr(wp::ids::kPleaseWaitPlain))); }

CWairDlg::CWairDlg(unsigned textId, Worker worker, void* arg, QWidget* parent)
    : QDialog(parent), worker_(worker), arg_(arg) {
  build(QString::fromStdString(pf::LoadStr(textId ? int(textId) : wp::ids::kPleaseWaitPlain)));
}

CWairDlg::CWairDlg(const QString& text, Worker worker, void* arg, QWidget* parent)
    : QDialog(parent), worker_(worker), arg_(arg) {
  build(text);
}

CWairDlg::~CWairDlg() {
  // Destroying a std::thread that is still joinable would end the program.
  if (thread_.joinable()) thread_.join();
}

void CWairDlg::build(const QString& text) {
  setObjectName("CWairDlg");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  message_ = text;
  auto* box = new QVBoxLayout(this);
  label_ = new QLabel(message_, this);
  label_->setObjectName("1159");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("1390");
  progress_->setTextVisible(true);
  cancel_ = new QPushButton(QString::fromStdString(pf::LoadStr(wp::ids::kCancel)), this);
  cancel_->setObjectName("button2");
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &CWairDlg::reject);
  box->addWidget(label_);
  box->addWidget(progress_);
  box->addWidget(cancel_, 0, Qt::AlignHCenter);
}

int CWairDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

void CWairDlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A dialog can be shown more than once, but the worker must start only once.
  if (started_) return;
  started_ = true;
  if (!worker_) {
    done_ = true;
    // Closing is queued because exec is still showing the dialog at this point.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  // The cancel scope closes before done_ is set. Both endings here go through QDialog::reject, so
  // DoModal returns IDCANCEL even after a worker that finished normally.
  thread_ = std::thread([this] {
    {
      const nc::CancelScope scope(&cancelled_);
      worker_(arg_);
    }
    done_ = true;
    // The dialog's own loop closes it; the worker touches nothing else.
    QMetaObject::invokeMethod(this, [this] { QDialog::reject(); }, Qt::QueuedConnection);
  });
}

void CWairDlg::reject() {
  if (done_) {
    QDialog::reject();
    return;
  }
  // Cancel, Escape and the close box: the worker is asked to stop and the
  // dialog stays until it has.
  if (cancelled_.exchange(true)) return;
  cancel_->setEnabled(false);
  label_->setText(QString::fromStdString(pf::LoadStr(wp::ids::kStopping)));
}

void CWairDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    reject();
    return;
  }
  // Enter is swallowed so that it cannot press a button and cancel the work.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CWairDlg::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the window open while the worker still uses it; reject passes on the
  // stop request.
  if (!done_) {
    e->ignore();
    reject();
    return;
  }
  QDialog::closeEvent(e);
}

void CWairDlg::SetProgressRange(int lo, int hi) {
  QMetaObject::invokeMethod(progress_, [bar = progress_, lo, hi] { bar->setRange(lo, hi); }, Qt::QueuedConnection);
}

void CWairDlg::SetProgressPos(int pos) {
  QMetaObject::invokeMethod(progress_, [bar = progress_, pos] { bar->setValue(pos); }, Qt::QueuedConnection);
}
