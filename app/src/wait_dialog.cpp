#include "wait_dialog.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include "app_strings.h"
#include "netclient/exchange_control.h"
#include "platform/folders.h"
#include "platform/slow_job.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
constexpr int kWidth = 108;
constexpr int kHeight = 114;
}  // namespace

CWairStaticDlog::CWairStaticDlog(JCThreadManager* manager, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), manager_(manager) {
  setObjectName("CWairStaticDlog");
  setModal(true);
  setFixedSize(kWidth, kHeight);
  // Pure white around the animation is see-through, as on the layered window
  // the dialog imitates.
  setAttribute(Qt::WA_TranslucentBackground);
  const QString gif =
      QString::fromStdString(pf::JoinPath(GetProgramDir(), "img/waitimage.gif"));
  if (QFile::exists(gif)) {
    picture_ = new QLabel(this);
    picture_->setObjectName("picture1404");
    picture_->setGeometry(0, 0, kWidth, kHeight);
    movie_ = new QMovie(gif, QByteArray(), this);
    movie_->setScaledSize(QSize(kWidth, kHeight));
    picture_->setMovie(movie_);
  }
}

CWairStaticDlog::~CWairStaticDlog() = default;

void CWairStaticDlog::SetCancellable() {
  if (cancellable_) return;
  cancellable_ = true;
  setFixedSize(kWidth, kHeight + 32);
  cancelButton_ = new QPushButton(QString::fromStdString(pf::LoadStr(IDS_WAIT_CANCEL)), this);
  cancelButton_->setObjectName("button2");
  cancelButton_->setAutoDefault(false);
  cancelButton_->setGeometry(14, kHeight + 2, kWidth - 28, 28);
  connect(cancelButton_, &QPushButton::clicked, this, &CWairStaticDlog::reject);
}

void CWairStaticDlog::SetJob(JobFunction fn, void* param) {
  // Besides the poll, the worker's last act tells the dialog, so it closes
  // as soon as the job is done rather than at the next tick.
  QPointer<CWairStaticDlog> self(this);
  const std::atomic<bool>* cancel = cancellable_ ? &cancel_ : nullptr;
  auto job = [fn = std::move(fn), self, cancel](JCThreadManager* m) {
    int rc = 0;
    {
      const nc::CancelScope scope(cancel);
      rc = fn ? fn(m) : 0;
    }
    QMetaObject::invokeMethod(
        qApp, [self] { if (self) self->jobEnded(); }, Qt::QueuedConnection);
    return rc;
  };
  manager_->Start(std::move(job), param, true, std::string());
}

void CWairStaticDlog::jobEnded() {
  if (finishing_ || !isVisible()) return;
  // Only the worker's own bookkeeping is left; collect it.
  manager_->Wait(1000);
  if (!manager_->IsRunning()) finish();
}

void CWairStaticDlog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (parentWidget()) {
    QRect pr = parentWidget()->window()->frameGeometry();
    move(pr.center() - rect().center());
  } else if (auto* s = screen()) {
    move(s->availableGeometry().center() - rect().center());
  }
  if (movie_) movie_->start();
  manager_->Run();
  if (!pollTimer_) pollTimer_ = startTimer(kPollMs);
}

void CWairStaticDlog::timerEvent(QTimerEvent* e) {
  if (e->timerId() != pollTimer_) return QDialog::timerEvent(e);
  if (!manager_->IsRunning()) {
    finish();
    return;
  }
  if (!movie_) {
    spin_ = (spin_ + 1) % 12;
    update();
  }
}

void CWairStaticDlog::finish() {
  if (finishing_) return;
  finishing_ = true;
  if (pollTimer_) {
    killTimer(pollTimer_);
    pollTimer_ = 0;
  }
  if (movie_) movie_->stop();
  accept();
}

void CWairStaticDlog::reject() {
  // Escape and the close button only end the dialog once the job has ended;
  // on a cancellable job they ask it to stop first.
  if (finishing_ || !manager_->IsRunning()) {
    finish();
    return;
  }
  if (cancellable_ && !cancel_.exchange(true)) cancelButton_->setEnabled(false);
}

void CWairStaticDlog::closeEvent(QCloseEvent* e) {
  if (finishing_ || !manager_->IsRunning()) {
    QDialog::closeEvent(e);
    return;
  }
  e->ignore();
  reject();
}

void CWairStaticDlog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      e->accept();
      reject();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      e->accept();
      return;
    default:
      QDialog::keyPressEvent(e);
  }
}

void CWairStaticDlog::paintEvent(QPaintEvent* e) {
  if (movie_) return QDialog::paintEvent(e);
  // Without the animation file: a turning ring of dots.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF c(kWidth / 2.0, kHeight / 2.0);
  for (int i = 0; i < 12; ++i) {
    int age = (spin_ - i + 12) % 12;
    QColor col(40, 110, 200, 255 - age * 18);
    p.save();
    p.translate(c);
    p.rotate(i * 30.0);
    p.setBrush(col);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(0, -30), 5, 5);
    p.restore();
  }
}

bool CWairStaticDlog::RunModal() {
  ShowWhileRunning();
  // The modal loop ends early only when the application quits. The job
  // still owns the data, and the caller (and the teardown after it) must not
  // go on before it ends; its messages and questions keep being served here.
  while (manager_->IsRunning()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  if (manager_->StartFailed()) {
    ui::MessageBox(pf::LoadStr(IDS_JOB_START_FAILED), pf::LoadStr(57344), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

void CWairStaticDlog::ShowWhileRunning() {
  // The job starts at once; the dialog shows only when it is still running
  // after a moment (a job of a few milliseconds maps no window).
  manager_->Run();
  ui::ExecWhenSlow(*this, [this] { return manager_->IsRunning(); }, Rejected);
}

bool RunJobWithWaitDialog(JCThreadManager* manager, JobFunction fn, void* param,
                          QWidget* parent, bool cancellable) {
  // The manager ignores a start while a job runs, so a job asked for in the
  // meantime (a request handled inside another job's wait dialog) would
  // never run while its dialog reported it done: it waits its turn first.
  while (manager->IsRunning()) {
    CWairStaticDlog wait(manager, parent);
    wait.ShowWhileRunning();
  }
  CWairStaticDlog dlg(manager, parent);
  if (cancellable) dlg.SetCancellable();
  dlg.SetJob(std::move(fn), param);
  return dlg.RunModal();
}
