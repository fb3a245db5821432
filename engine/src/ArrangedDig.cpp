// The pairing progress dialog and the dialog entry of a pairer.
#include "engine/ArrangedDig.h"

#include <QCloseEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "engine/ArrangedSumJf.h"
#include "platform/format.h"
#include "platform/slow_job.h"
#include "platform/strings.h"

namespace {
QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

constexpr int kStrTitle = 64300;
constexpr int kStrAbort = 64301;
constexpr int kStrMessage = 64302;
constexpr int kStrHint = 64303;
constexpr int kStrSeconds = 64304;
constexpr int kStrMinutes = 64305;
constexpr int kStrHours = 64306;

bool IsEnterOrEscape(const QEvent* e) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
  const int key = static_cast<const QKeyEvent*>(e)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}
}  // namespace

// The dialog's side of a pairer's progress: every call arrives on the worker
// and is queued to the UI thread, where the widgets are changed.
class CArrangedDig::Report : public PairingReport {
 public:
  explicit Report(CArrangedDig* dlg) : dlg_(dlg) {}

  // The dialog is the context of each queued call: a call still queued when
  // it is destroyed is dropped with it.
  void Progress(const ui::ProgressEvent& e) override {
    CArrangedDig* dlg = dlg_;
    QMetaObject::invokeMethod(
        dlg,
        [dlg, e] {
          QProgressBar* bar = dlg->bar_;
          switch (e.kind) {
            case ui::ProgressEvent::Range: bar->setRange(e.a, e.b); break;
            case ui::ProgressEvent::Step: dlg->step_ = e.a; break;
            case ui::ProgressEvent::Pos: bar->setValue(e.a); break;
            case ui::ProgressEvent::StepIt:
              bar->setValue(std::min(bar->maximum(), bar->value() + dlg->step_));
              break;
            case ui::ProgressEvent::Show: bar->setVisible(true); break;
            case ui::ProgressEvent::Hide: bar->setVisible(false); break;
          }
        },
        Qt::QueuedConnection);
  }

  void Status(const std::string& text) override {
    CArrangedDig* dlg = dlg_;
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(dlg, [dlg, t] { dlg->message_->setText(t); }, Qt::QueuedConnection);
  }

 private:
  CArrangedDig* dlg_;
};

CArrangedDig::CArrangedDig(CArrangedSumJf* pairer, QWidget* parent)
    : CArrangedDig(static_cast<CArrangedPairer*>(pairer), parent) {}

CArrangedDig::CArrangedDig(CArrangedPairer* pairer, QWidget* parent)
    : QDialog(parent), pairer_(pairer), report_(std::make_unique<Report>(this)) {
  Build();
}

CArrangedDig::~CArrangedDig() {
  if (worker_.joinable()) worker_.join();
  if (pairer_ && pairer_->pReport == report_.get()) pairer_->pReport = nullptr;
}

void CArrangedDig::Build() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
  setModal(true);
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(Str(kStrTitle), this));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(kProgressBar);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  top->addWidget(bar_);

  auto* row = new QHBoxLayout;
  message_ = new QLabel(Str(kStrMessage), this);
  message_->setObjectName(kMessageLabel);
  row->addWidget(message_, 1);
  elapsedLabel_ = new QLabel(QString::fromStdString(ElapsedText(0)), this);
  elapsedLabel_->setObjectName(kElapsedLabel);
  elapsedLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(elapsedLabel_);
  top->addLayout(row);

  hint_ = new QLabel(Str(kStrHint), this);
  hint_->setObjectName(kHintLabel);
  hint_->setWordWrap(true);
  hint_->setVisible(false);
  top->addWidget(hint_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  abort_ = new QPushButton(Str(kStrAbort), this);
  abort_->setObjectName(kAbortButton);
  abort_->setAutoDefault(false);
  abort_->setDefault(false);
  buttons->addWidget(abort_);
  top->addLayout(buttons);
  connect(abort_, &QPushButton::clicked, this, [this] { OnAbort(); });

  // Initialisation: the hint only for the new algorithm, the abort button
  // off, and the one-second clock running.
  if (pairer_ && pairer_->ShowsAbortHint()) hint_->setVisible(true);
  abort_->setEnabled(false);
  timerId_ = startTimer(1000);

  // Enter and Escape never close the dialog, whichever control has focus.
  installEventFilter(this);
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

std::string CArrangedDig::ElapsedText(int seconds) {
  const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return pf::Format(pf::LoadStr(kStrHours).c_str(), h, m, s);
  if (m > 0) return pf::Format(pf::LoadStr(kStrMinutes).c_str(), m, s);
  return pf::Format(pf::LoadStr(kStrSeconds).c_str(), s);
}

void CArrangedDig::OnTimer() {
  ++elapsed_;
  if (elapsed_ > kAbortAfter) abort_->setEnabled(true);
  elapsedLabel_->setText(QString::fromStdString(ElapsedText(elapsed_)));
}

void CArrangedDig::OnAbort() {
  if (pairer_) pairer_->bStop = 1;
}

int CArrangedDig::DoModal() {
  if (!pairer_) return Rejected;
  // The pairer starts at once; the dialog shows only when it is still
  // pairing after a moment (a round paired in milliseconds maps no window).
  Start();
  return ui::ExecWhenSlow(*this, [this] { return !finished_; }, Rejected);
}

void CArrangedDig::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  if (!pairer_) {
    started_ = true;
    QMetaObject::invokeMethod(this, [this] { done(Rejected); }, Qt::QueuedConnection);
    return;
  }
  Start();
}

void CArrangedDig::Start() {
  if (started_ || !pairer_) return;
  started_ = true;
  pairer_->pReport = report_.get();
  CArrangedPairer* pairer = pairer_;
  worker_ = std::thread([pairer, this] {
    pairer->ThreadAnimation();
    // The dialog outlives the worker (its destructor joins it), so the
    // queued close always finds it.
    QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
  });
}

void CArrangedDig::Finished() {
  finished_ = true;
  if (worker_.joinable()) worker_.join();
  if (pairer_ && pairer_->pReport == report_.get()) pairer_->pReport = nullptr;
  if (timerId_) {
    killTimer(timerId_);
    timerId_ = 0;
  }
  done(Rejected);
}

void CArrangedDig::closeEvent(QCloseEvent* event) {
  // Only the worker ends the dialog.
  if (finished_ || !started_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void CArrangedDig::keyPressEvent(QKeyEvent* event) {
  if (IsEnterOrEscape(event)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CArrangedDig::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Timer && watched == this &&
      static_cast<QTimerEvent*>(event)->timerId() == timerId_) {
    OnTimer();
    return true;
  }
  if (IsEnterOrEscape(event)) {
    event->accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

bool CArrangedPairer::CreateDisk() {
  CArrangedDig dlg(this, nullptr);
  dlg.DoModal();
  return true;
}
