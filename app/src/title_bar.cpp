/*
 * Runs the bar with the command buttons, the text about the competition, the rippling logo and the
 * check for new messages. Clicks go through `OnCommand`, which tests the preconditions and then
 * calls the frame or a registered command action. For messages, a worker thread keeps the time and
 * runs the request, while `PollOnce` prepares it and a queued call stores its result, both on the
 * UI thread. The two threads exchange `pending_` and `stop_` under `pollMu_`. While the frame runs
 * a job, painting and polling leave the records alone.
 */
#include "title_bar.h"
#include "helpers.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app_strings.h"
#include "competition_service.h"
#include "datastore/DateBise.h"
#include "eventsetup/SelectionHooks.h"
#include "main_frame.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

constexpr int kPollMs = 30000;
constexpr int kMinWidth = 1024;

// `label` and `tip` are string ids. `id` is the command passed to `OnCommand` and also forms the
// object name by which `Button()` finds the button.
struct ButtonSpec {
  int id, label, tip;
  QStyle::StandardPixmap icon;
};
// In the bar's order from the left; the text area follows the last one.
const ButtonSpec kButtons[] = {
    {ID_SWITCH_COMPETE, 41145, 62474, QStyle::SP_DirOpenIcon},
    {ID_SWITCH_GROUP, 41144, 62475, QStyle::SP_FileDialogDetailedView},
    {ID_ROSTER, 41143, 62476, QStyle::SP_FileDialogListView},
    {ID_ROUNDS, 41142, 62477, QStyle::SP_FileDialogContentsView},
    {ID_LOCK, 62480, 62478, QStyle::SP_DialogApplyButton},
    {ID_CLOUD, 41140, 62557, QStyle::SP_DriveNetIcon},
    {ID_MESSAGES, 41141, 62523, QStyle::SP_MessageBoxInformation},
};

QString trimmed(const std::string& s) { return QString::fromStdString(s).trimmed(); }
}  // namespace

// Joins up to three texts. BpType 1, BsType 1, ToopType 0 and a non-zero Multibureau give strings
// 62467, 62473 and 41154 in a row. A type outside its table adds nothing instead of reading past
// the array.
QString CTitleDlgbar::SystemLine(int BpType, int BsType, int ToopType, int Multibureau) {
  static const int systems[] = {62466, 62467, 62468, 62485, 62570, 62521, 357};
  QString line = (BpType >= 0 && BpType <= 6) ? S(systems[BpType]) : QString();
  if (BsType != 0) {
    static const int kinds[] = {62473, 62472, 62544, 62565};
    if (ToopType >= 0 && ToopType <= 3) line += S(kinds[ToopType]);
  }
  if (BpType < 2 && ToopType == 0 && Multibureau) line += S(41154);
  return line;
}

// Maps the unread count to an icon number: 0 gives 189, 3 gives 239, 8 gives 244, 9 gives 236 and
// anything higher 235.
int CTitleDlgbar::MessageIconFor(int n) {
  if (n <= 0) return 189;
  if (n <= 8) return 236 + n;
  if (n == 9) return 236;
  return 235;
}

// True while at least one group with a positive `event_group_id` has not passed its last day. The
// end counts until 23:59 local time: a group ending on 14 May still polls that evening, but not on
// 15 May. Groups without a usable end date are skipped.
bool CTitleDlgbar::ShouldPoll(const SysParameter* sys, const fGroup* groups, std::time_t now) {
  if (!sys || !groups || sys->event_id < 1) return false;
  for (const fGroup* g = groups; g; g = g->next) {
    if (g->Match.event_group_id <= 0) continue;
    const SYSTEMTIME& e = g->EndTime;
    if (e.wYear < 1900 || e.wMonth < 1 || e.wMonth > 12 || e.wDay < 1 || e.wDay > 31) continue;
    // `tm` counts years from 1900 and months from 0, so May is 4. A day like 31 April passes the
    // range check, and `mktime` rolls it over to 1 May.
    struct tm t {};
    t.tm_year = e.wYear - 1900;
    t.tm_mon = e.wMonth - 1;
    t.tm_mday = e.wDay;
    t.tm_hour = 23;
    t.tm_min = 59;
    // Lets `mktime` work out whether daylight saving applies on that date.
    t.tm_isdst = -1;
    const std::time_t end = mktime(&t);
    if (end == static_cast<std::time_t>(-1)) continue;
    if (end >= now) return true;
  }
  return false;
}

// Read from deploy.ini at each call. Without an entry it is empty, and a click on the logo then
// opens nothing.
std::string CTitleDlgbar::ProductSite() {
  return GetPrivateProfileString("SysParameter", "ProductSite", "",
                                 pf::JoinPath(GetProgramDir(), "deploy.ini"));
}

// The order matters: the buttons must exist before `setLockText`, `SetMessageIcon` and
// `UpdateButtons`, the last of which uses the found buttons without a null check.
CTitleDlgbar::CTitleDlgbar(CMainFrame* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName("CTitleDlgbar");
  setFixedHeight(72);
  setMouseTracking(true);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0, 62, 120));
  setPalette(pal);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(2);
  for (const ButtonSpec& b : kButtons) {
    auto* btn = new QToolButton(this);
    btn->setObjectName(QString("btn%1").arg(b.id));
    btn->setText(S(b.label));
    btn->setToolTip(S(b.tip));
    btn->setAutoRaise(true);
    btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btn->setIcon(style()->standardIcon(b.icon));
    const int id = b.id;
    connect(btn, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
    row->addWidget(btn);
    buttons_.push_back(btn);
  }
  row->addStretch(1);

  setLockText();
  // The logo: the product name on a gradient; the water runs over it.
  logo_ = QImage(128, 68, QImage::Format_ARGB32);
  {
    QPainter p(&logo_);
    QLinearGradient grad(0, 0, 0, logo_.height());
    grad.setColorAt(0, QColor(0, 120, 200));
    grad.setColorAt(1, QColor(0, 60, 130));
    p.fillRect(logo_.rect(), grad);
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(logo_.rect(), Qt::AlignCenter, S(IDS_APP_TITLE));
  }
  // `renderWater` never writes the outermost pixels, so this copy also supplies the border of the
  // picture for good.
  rendered_ = logo_;
  // Two height fields with one value per pixel, 128 * 68 = 8704 each: the current step and the one
  // before it.
  water_[0].assign(static_cast<size_t>(logo_.width() * logo_.height()), 0);
  water_[1] = water_[0];

  SetMessageIcon(0);
  CMainDataSever* d = dm();
  if (d && d->pSysParameter) SetMessageIcon(d->GetSysMessSum(0));
  UpdateButtons();

  // The ripple runs on a UI timer; the poll on a thread of its own.
  animTimer_ = new QTimer(this);
  animTimer_->setInterval(80);
  connect(animTimer_, &QTimer::timeout, this, [this] { AnimateStep(); });
  animTimer_->start();
  startPoll();
  badgeTimer_ = new QTimer(this);
  badgeTimer_->setSingleShot(true);
  connect(badgeTimer_, &QTimer::timeout, this, &CTitleDlgbar::OnBadgeTimer);
  // The first look comes after 2 seconds; `OnBadgeTimer` then rearms the single-shot timer with a
  // minute each time.
  badgeTimer_->start(2000);

  if (frame_)
    connect(frame_, &CMainFrame::rightPaneChanged, this, [this] {
      setLockText();
      UpdateButtons();
      update();
    });
}

// The poll thread uses members of this object and must be joined before they go; destroying a
// `std::thread` that is still joinable would end the program.
CTitleDlgbar::~CTitleDlgbar() { stopPoll(); }

CMainDataSever* CTitleDlgbar::dm() const { return frame_ ? frame_->Service().DataManager() : nullptr; }

QToolButton* CTitleDlgbar::Button(int id) const {
  for (QToolButton* b : buttons_)
    if (b->objectName() == QString("btn%1").arg(id)) return b;
  return nullptr;
}

void CTitleDlgbar::setLockText() {
  CMainDataSever* d = dm();
  if (QToolButton* b = Button(ID_LOCK)) b->setText(S(d && d->Lock ? 62481 : 62480));
}

void CTitleDlgbar::UpdateButtons() {
  // No lock without a way to unlock; no group switch without the chooser.
  Button(ID_LOCK)->setEnabled(static_cast<bool>(GetUnlockCheck()));
  Button(ID_SWITCH_GROUP)->setEnabled(static_cast<bool>(GetGroupChooser()));
  Button(ID_MESSAGES)->setEnabled(HasCommandAction(ID_MESSAGES));
}

// The caption shows the count up to 9: 4 unread gives "(4)", 12 gives "(9+)", and 0 or less gives
// the bare label.
void CTitleDlgbar::SetMessageIcon(int unread) {
  messageIcon_ = MessageIconFor(unread);
  if (QToolButton* b = Button(ID_MESSAGES)) {
    b->setProperty("icon", messageIcon_);
    const QString base = S(41141);
    b->setText(unread > 0 ? QString("%1(%2)").arg(base).arg(unread > 9 ? QString("9+") : QString::number(unread))
                          : base);
  }
}

bool CTitleDlgbar::recordsBusy() const { return frame_ && frame_->JobRunning(); }

QStringList CTitleDlgbar::Lines() const {
  // While a job replaces the records, the bar shows what it showed before.
  if (recordsBusy()) return lines_;
  // Kept for the next job, during which this copy is returned instead of reading the records.
  lines_ = currentLines();
  return lines_;
}

// Returns either no lines at all or exactly three; without a current group the third is empty. A
// group with a blank name is shown with string 33.
QStringList CTitleDlgbar::currentLines() const {
  CMainDataSever* d = dm();
  if (!d || !d->pSysParameter) return {};
  const SysParameter* sys = d->pSysParameter;
  const fGroup* g = sys->pCurGroup;
  QString name = g ? trimmed(g->name) : QString();
  if (name.isEmpty()) name = S(33);
  return {S(62464) + QString::fromStdString(sys->title), S(62465) + name,
          g ? SystemLine(g->BpType, g->BsType, g->ToopType, g->Match.Multibureau) : QString()};
}

QString CTitleDlgbar::BarTooltip() const {
  // An empty tip makes `event()` hide the tooltip, so the records are not read while a job
  // replaces them.
  if (recordsBusy()) return {};
  CMainDataSever* d = dm();
  if (!d || !d->pSysParameter || !d->pSysParameter->pCurGroup) return {};
  const fGroup* g = d->pSysParameter->pCurGroup;
  return S(62464) + QString::fromStdString(d->pSysParameter->title) + "\n" + S(62465) +
         QString::fromStdString(g->name) + "\n" +
         SystemLine(g->BpType, g->BsType, g->ToopType, g->Match.Multibureau);
}

void CTitleDlgbar::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  QPainter p(this);
  const QStringList lines = Lines();
  if (!lines.isEmpty()) {
    int x = 8;
    // The text starts 8 pixels after the last button, so it follows when the captions change the
    // button widths.
    if (!buttons_.empty()) x = buttons_.back()->geometry().right() + 8;
    // The association's emblem beside the text of its events.
    CMainDataSever* d = dm();
    if (!recordsBusy() && d && d->pSysParameter && d->pSysParameter->type > 0) {
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      const QRectF emblem(x + 201 + 8, 4, 64, 56);
      p.setPen(QPen(QColor(0, 128, 0), 3));
      p.setBrush(QColor(255, 255, 255, 60));
      p.drawEllipse(emblem);
      p.drawEllipse(emblem.adjusted(12, 12, -12, -12));
      p.restore();
    }
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    const QColor colours[3] = {Qt::white, QColor(125, 200, 125), QColor(125, 125, 255)};
    const int ys[3] = {4, 25, 46};
    for (int i = 0; i < 3 && i < lines.size(); ++i) {
      // The width leaves room for the logo on the right. The text is drawn twice, first in black
      // and one pixel off, as a shadow.
      const QRect r(x, ys[i], width() - x - logo_.width(), 20);
      p.setPen(Qt::black);
      p.drawText(r.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
      p.setPen(colours[i]);
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
  }
  if (LogoActive()) p.drawImage(width() - logo_.width(), 0, rendered_);
}

// The logo needs a bar of at least 1024 + 128 = 1152 pixels. Painting, animation, clicks, cursor
// and tooltip all ask here, so a hidden logo does not react to the mouse.
bool CTitleDlgbar::LogoActive() const { return width() >= kMinWidth + logo_.width(); }

// Raises a disc of water in the current field. Cells on or beyond the border are left out: this
// keeps the index inside the field, and the border at 0 for the neighbour sums in `renderWater`.
void CTitleDlgbar::drop(int x, int y, int radius, int height) {
  const int w = logo_.width(), h = logo_.height();
  std::vector<int>& buf = water_[current_];
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 1 || py < 1 || px >= w - 1 || py >= h - 1 || dx * dx + dy * dy > radius * radius)
        continue;
      buf[static_cast<size_t>(py * w + px)] += height;
    }
}

// Advances the ripple by one step and redraws the logo through it. `next` still holds the heights
// of the step before; each new height is half the sum of the four neighbours minus that old value,
// less about 1/32 as damping. A single cell of 320 in still water gives each neighbour 160 - 5 =
// 155 and becomes 0 itself.
void CTitleDlgbar::renderWater() {
  const int w = logo_.width(), h = logo_.height();
  std::vector<int>& cur = water_[current_];
  std::vector<int>& next = water_[1 - current_];
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      int v = ((cur[i - 1] + cur[i + 1] + cur[i - static_cast<size_t>(w)] + cur[i + static_cast<size_t>(w)]) >> 1) -
              next[i];
      next[i] = v - (v >> 5);
    }
  // The field just computed becomes the current one, and the other is overwritten in the next
  // step.
  current_ = 1 - current_;
  const std::vector<int>& hf = water_[current_];
  for (int y = 1; y < h - 1; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(rendered_.scanLine(y));
    for (int x = 1; x < w - 1; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      // The slope of the water shifts the pixel that is looked up: a left neighbour 80 higher than
      // the right one moves it 10 pixels to the right. The clamp keeps it inside the logo.
      const int sx = std::clamp(x + ((hf[i - 1] - hf[i + 1]) >> 3), 0, w - 1);
      const int sy = std::clamp(y + ((hf[i - static_cast<size_t>(w)] - hf[i + static_cast<size_t>(w)]) >> 3), 0, h - 1);
      // Reads from `logo_` and not from `rendered_`, otherwise the distortions would add up from
      // step to step.
      out[x] = logo_.pixel(sx, sy);
    }
  }
}

bool CTitleDlgbar::AnimateStep() {
  if (!LogoActive()) return false;
  // Of 301 values one makes a large drop and three make a small one. At 80 ms a step that is
  // roughly one drop every 6 seconds.
  const int r = std::rand() % 301;
  const int x = std::rand() % (logo_.width() - 9) + 5;
  const int y = std::rand() % (logo_.height() - 9) + 5;
  if (r == 0)
    drop(x, y, 20, 300);
  else if (r == 2 || r == 4 || r == 8)
    drop(x, y, 10, 100);
  renderWater();
  update(QRect(width() - logo_.width(), 0, logo_.width(), logo_.height()));
  return true;
}

// True means the click was on the logo and is used up, even if no site is configured. On false the
// caller passes the event on to the base class.
bool CTitleDlgbar::LogoClick(const QPoint& pos) {
  if (!LogoActive()) return false;
  const int left = width() - logo_.width();
  if (pos.x() < left || pos.x() > width() || pos.y() < 0 || pos.y() > logo_.height()) return false;
  drop(pos.x() - left, pos.y(), 10, 200);
  const std::string site = ProductSite();
  if (!site.empty()) es::ShellExecute("open", site);
  return true;
}

void CTitleDlgbar::mousePressEvent(QMouseEvent* e) {
  if (!LogoClick(e->position().toPoint())) QWidget::mousePressEvent(e);
}

void CTitleDlgbar::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // Moves without a pressed button arrive here only because the constructor turned mouse tracking
  // on.
  const bool overLogo = LogoActive() && pos.x() >= width() - logo_.width() && pos.y() <= logo_.height();
  setCursor(overLogo ? Qt::PointingHandCursor : Qt::ArrowCursor);
  QWidget::mouseMoveEvent(e);
}

bool CTitleDlgbar::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    const QPoint pos = he->pos();
    QString tip;
    if (LogoActive() && pos.x() >= width() - logo_.width() && pos.y() <= logo_.height())
      tip = QString::fromStdString(pf::Format(pf::LoadStr(62479).c_str(), ProductSite().c_str()));
    else
      tip = BarTooltip();
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(he->globalPos(), tip, this);
    return true;
  }
  return QWidget::event(e);
}

// ---- the poll ----

void CTitleDlgbar::startPoll() {
  // Both flags are set before the thread starts, so it cannot read an old stop request.
  stop_ = false;
  pollEnabled_ = true;
  poll_ = std::thread([this] { pollThread(); });
}

// Ends the poll and waits for the thread. A request already running is not interrupted, so the
// join lasts until it returns. A second call finds nothing to join.
void CTitleDlgbar::stopPoll() {
  if (badgeTimer_) badgeTimer_->stop();
  pollEnabled_ = false;
  {
    // Set under the mutex so that the thread cannot check the condition, miss the notification and
    // sleep on until its deadline.
    std::lock_guard<std::mutex> l(pollMu_);
    stop_ = true;
  }
  pollCv_.notify_all();
  if (poll_.joinable()) poll_.join();
}

// Sleeps until the next deadline, a prepared request or the stop flag. At a deadline it only asks
// the UI thread to run `PollOnce`; if that prepares a request, the thread is woken again to carry
// it out.
void CTitleDlgbar::pollThread() {
  std::unique_lock<std::mutex> l(pollMu_);
  auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMs);
  while (!stop_) {
    pollCv_.wait_until(l, next, [this] { return stop_ || static_cast<bool>(pending_); });
    if (stop_) break;
    if (pending_) {
      // The request the UI thread prepared runs here; what it brought is
      // stored on the UI thread, which alone touches the data manager.
      MessageRequest req = std::move(pending_);
      pending_ = nullptr;
      // The lock is released during the request, otherwise `PollOnce` or `stopPoll` would block
      // the UI thread on the mutex.
      l.unlock();
      MessageStore store = req();
      // Queued to this object, so the call is dropped if the bar is destroyed before it runs.
      QMetaObject::invokeMethod(
          this,
          [this, store] {
            const int n = store ? store() : -1;
            if (n > 0) newMessages_ += n;
            // Enabled again even when nothing was stored; otherwise one failed request would end
            // the polling for good.
            pollEnabled_ = true;
            ++pollsDone_;
          },
          Qt::QueuedConnection);
      l.lock();
      continue;
    }
    if (std::chrono::steady_clock::now() >= next) {
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMs);
      QMetaObject::invokeMethod(this, [this] { PollOnce(); }, Qt::QueuedConnection);
    }
  }
}

// Prepares a request on the UI thread and hands it to the poll thread; true when one was handed
// over. `pollEnabled_` then stays false until the result has been processed, so at most one
// request is under way.
bool CTitleDlgbar::PollOnce() {
  CMainDataSever* d = dm();
  if (!d || !d->pSysParameter || !d->GroupHead || !pollEnabled_ || d->pSysParameter->event_id < 1)
    return false;
  // A job may be replacing the records right now.
  if (frame_ && frame_->JobRunning()) return false;
  if (!ShouldPoll(d->pSysParameter, d->GroupHead, std::time(nullptr))) return false;
  const MessageFetch fetch = GetMessageFetch();
  if (!fetch) return false;
  MessageRequest req = fetch(d);
  if (!req) return false;
  pollEnabled_ = false;
  {
    std::lock_guard<std::mutex> l(pollMu_);
    pending_ = std::move(req);
  }
  pollCv_.notify_all();
  return true;
}

void CTitleDlgbar::OnBadgeTimer() {
  badgeTimer_->stop();
  CMainDataSever* d = dm();
  // While a job runs the count is left standing, and the next tick, a minute later, picks it up.
  if (newMessages_.load() > 0 && d && d->pSysParameter && !recordsBusy()) {
    newMessages_ = 0;
    SetMessageIcon(d->GetSysMessSum(0));
  }
  badgeTimer_->start(60000);
}

// ---- commands ----

bool CTitleDlgbar::checkOpen() const {
  if (frame_ && frame_->Service().IsFileOpen()) return true;
  ui::MessageBox(pf::LoadStr(370));
  return false;
}

bool CTitleDlgbar::checkUnlocked() const {
  CMainDataSever* d = dm();
  // No data manager counts as unlocked.
  if (!d || d->Lock == 0) return true;
  ui::MessageBox(pf::LoadStr(62462));
  return false;
}

CommandContext CTitleDlgbar::context() { return FrameCommandContext(frame_, this); }

// Also receives the entries of the cloud menu. `checkOpen()` passes only with a frame, so the
// cases behind it can use `frame_` directly.
void CTitleDlgbar::OnCommand(int id) {
  switch (id) {
    case ID_SWITCH_COMPETE:
      frame_->PostSwitchPane(1, 0);
      return;
    case ID_SWITCH_GROUP:
      if (checkOpen() && checkUnlocked()) OnSwitchGroup();
      return;
    case ID_ROSTER:
      if (checkOpen()) frame_->PostSwitchPane(0, 10);
      return;
    case ID_ROUNDS:
      if (checkOpen()) frame_->PostSwitchPane(0, 100);
      return;
    case ID_LOCK:
      if (checkOpen()) OnLock();
      return;
    case ID_MESSAGES:
      if (checkOpen()) OnMessages();
      return;
    case ID_CLOUD: {
      if (!checkOpen()) return;
      // `popup()` returns at once, so the menu has to outlive this call; it is disposed of when
      // the next one is opened.
      if (cloudMenu_) cloudMenu_->deleteLater();
      cloudMenu_ = new QMenu(S(41155), this);
      cloudMenu_->setObjectName("menu1000popup5");
      const std::pair<int, int> items[] = {{ID_PUBLISH, 41146},
                                           {ID_WEB_EVENT_EDIT, 41147},
                                           {ID_RESULTS_ADMIN, 41148},
                                           {ID_REPORT_RATINGS, 41149},
                                           {ID_REPORT_LEVELS, 41150}};
      for (const auto& [cmd, label] : items) {
        QAction* a = cloudMenu_->addAction(S(label));
        a->setObjectName(QString("cmd%1").arg(cmd));
        a->setEnabled(HasCommandAction(cmd));
        // `cmd` is a structured binding, which a C++17 lambda cannot capture, hence the copy.
        const int c = cmd;
        connect(a, &QAction::triggered, this, [this, c] { OnCommand(c); });
      }
      cloudMenu_->popup(QCursor::pos());
      return;
    }
    case ID_REPORT_RATINGS:
      OnReportRatings();
      return;
    case ID_REPORT_LEVELS:
      OnReportLevels();
      return;
    case ID_PUBLISH:
    case ID_WEB_EVENT_EDIT:
    case ID_RESULTS_ADMIN: {
      CommandContext ctx = context();
      RunCommandAction(id, ctx);
      return;
    }
    default:
      return;
  }
}

void CTitleDlgbar::OnSwitchGroup() {
  CMainDataSever* d = dm();
  const GroupChooser& choose = GetGroupChooser();
  if (!d || !d->pSysParameter || !d->pDateBise || !choose) return;
  fGroup* g = choose(d);
  if (!g) return;
  // The competition record names the group in the same transaction that
  // loads it: a switch refused or declined leaves the file and the bar on
  // the group that was current.
  frame_->RunSwitchGroup(g->id);
  update();
}

// Unlocking needs the registered check to accept the stored password; locking needs a
// confirmation. Any refusal leaves the lock, the caption and the view as they were.
void CTitleDlgbar::OnLock() {
  CMainDataSever* d = dm();
  if (!d) return;
  int lock = d->Lock;
  if (lock) {
    const UnlockCheck& check = GetUnlockCheck();
    if (!check || !check(d->PassWd)) return;
    lock = 0;
  } else {
    if (!GetUnlockCheck()) return;
    if (ui::MessageBox(pf::LoadStr(41151), pf::LoadStr(62480), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    lock = 1;
  }
  d->SetLock(lock);
  setLockText();
  frame_->PostRefreshView(0);
}

void CTitleDlgbar::OnMessages() {
  CMainDataSever* d = dm();
  if (!d || !d->pSysParameter || d->pSysParameter->event_id <= 0) {
    ui::MessageBox(pf::LoadStr(41152));
    return;
  }
  CommandContext ctx = context();
  // The unread badge is cleared only if the action succeeded and the messages could also be marked
  // as read.
  if (!RunCommandAction(ID_MESSAGES, ctx).ok) return;
  if (d->SetSysMessageAllRead()) SetMessageIcon(0);
}

void CTitleDlgbar::OnReportRatings() {
  CMainDataSever* d = dm();
  if (!d || !d->pSysParameter || !d->pSysParameter->pCurGroup) return;
  const fGroup* g = d->pSysParameter->pCurGroup;
  // The entry is kept per group, "upRating_7" for group 7, and any value other than 1 stops here
  // with a message.
  if (d->GetWebTB(pf::Format("upRating_%d", g->id)) != 1) {
    ui::MessageBox(pf::LoadStr(317));
    return;
  }
  // This only informs the user; the report goes on afterwards.
  if (StandingsMayLag(g)) ui::MessageBox(pf::LoadStr(62563));
  CommandContext ctx = context();
  RunCommandAction(ID_REPORT_RATINGS, ctx);
}

void CTitleDlgbar::OnReportLevels() {
  CMainDataSever* d = dm();
  if (!d || !d->pSysParameter || !d->pSysParameter->pCurGroup) return;
  // Competitions of type 0 get a message instead of the level report.
  if (d->pSysParameter->type == 0) {
    ui::MessageBox(pf::LoadStr(319));
    return;
  }
  if (StandingsMayLag(d->pSysParameter->pCurGroup)) ui::MessageBox(pf::LoadStr(62563));
  CommandContext ctx = context();
  RunCommandAction(ID_REPORT_LEVELS, ctx);
}
