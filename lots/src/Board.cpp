/*
 * Shows the cards in a scrolling grid and handles their shuffle, selection and gliding scroll. A
 * shuffle picks pairs of undrawn cards, hides them and lets a timer advance their progress while
 * the canvas paints card backs in flight; at the end the faces are swapped and shuffleComplete is
 * sent. Card widgets keep their places in cards_, so indices in swaps_ and start_ stay valid as
 * long as no card is added or removed. Wheel and drag share one speed and step count, which a
 * second timer runs down. Changes of card size, item size, inset or count go through Relayout.
 */
#include "lots/Board.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "platform/random.h"

// Surface under the card widgets. The selection frame is painted 3 pixels outside its card, in the
// gap between cards, because the card would cover anything beneath it. During a shuffle the
// undrawn cards are hidden and this widget paints their backs instead.
class CPlayCombinationUI::Canvas : public QWidget {
 public:
  explicit Canvas(CPlayCombinationUI* board) : QWidget(board), board_(board) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int sel = board_->selected_;
    if (sel >= 0 && sel < board_->CardCount() && board_->Card(sel)->isVisible()) {
      p.setPen(QPen(QColor(255, 200, 0), 3));
      p.drawRoundedRect(board_->Card(sel)->geometry().adjusted(-3, -3, 3, 3), 12, 12);
    }
    if (board_->shuffling_) board_->PaintShuffleFrame(p);
  }

 private:
  CPlayCombinationUI* board_;
};

CPlayCombinationUI::CPlayCombinationUI(const cardSize& size, QWidget* parent)
    : QScrollArea(parent), size_(size), item_(size.width + 10, size.height + 10) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  canvas_ = new Canvas(this);
  canvas_->setAttribute(Qt::WA_TranslucentBackground);
  // Mouse events on the bare canvas are taken by eventFilter for drag scrolling.
  canvas_->installEventFilter(this);
  setWidget(canvas_);
  // Relayout sets the canvas size itself, so the scroll area must not resize it.
  setWidgetResizable(false);
  viewport()->setAutoFillBackground(false);
  setStyleSheet("QScrollArea { background: transparent; }");
  shuffleTimer_ = new QTimer(this);
  shuffleTimer_->setInterval(16);
  connect(shuffleTimer_, &QTimer::timeout, this, &CPlayCombinationUI::ShuffleStep);
  scrollTimer_ = new QTimer(this);
  scrollTimer_->setInterval(50);
  connect(scrollTimer_, &QTimer::timeout, this, &CPlayCombinationUI::ScrollStep);
}

CPlayCombinationUI::~CPlayCombinationUI() { RemoveAll(); }

// Fonts are made with the first card and shared by later ones. A null player gives a card with
// number 0.
bool CPlayCombinationUI::AddCard(ballotPlayer* player) {
  if (numberFont_.pixelSize() <= 0) {
    numberFont_ = CardFont(size_.numberFont);
    nameFont_ = CardFont(size_.nameFont);
  }
  auto* card = new CFlipCardUI(player ? player->number : 0, canvas_);
  card->setFixedSize(size_.width, size_.height);
  card->SetFonts(numberFont_, nameFont_);
  card->SetCoverImage(cover_);
  connect(card, &QAbstractButton::clicked, this, [this, card] { emit cardClicked(card); });
  cards_.push_back(card);
  card->show();
  Relayout();
  return true;
}

// Stops the shuffle before deleting anything, so no later tick works on cards that are gone. The
// pairs and start positions refer to cards by index and are cleared with them.
void CPlayCombinationUI::RemoveAll() {
  shuffleTimer_->stop();
  shuffling_ = false;
  for (CFlipCardUI* c : cards_) delete c;
  cards_.clear();
  swaps_.clear();
  start_.clear();
  selected_ = -1;
}

// Returns -1 for an unknown card, which SelectItem takes as a request to clear the selection.
int CPlayCombinationUI::IndexOf(const CFlipCardUI* card) const {
  auto it = std::find(cards_.begin(), cards_.end(), card);
  return it == cards_.end() ? -1 : static_cast<int>(it - cards_.begin());
}

void CPlayCombinationUI::SetCoverImage(const QString& image) {
  cover_ = image;
  for (CFlipCardUI* c : cards_) c->SetCoverImage(image);
  canvas_->update();
}

void CPlayCombinationUI::SetCardSize(const cardSize& size) {
  if (size.width == size_.width && size.height == size_.height && size.numberFont == size_.numberFont &&
      size.nameFont == size_.nameFont)
    return;
  // Both comparisons need the old size, so size_ is replaced only after them.
  if (size.numberFont != size_.numberFont) numberFont_ = CardFont(size.numberFont);
  if (size.nameFont != size_.nameFont) nameFont_ = CardFont(size.nameFont);
  size_ = size;
  for (CFlipCardUI* c : cards_) {
    c->setFixedSize(size_.width, size_.height);
    c->SetFonts(numberFont_, nameFont_);
  }
  Relayout();
}

void CPlayCombinationUI::SetItemSize(const QSize& size) {
  item_ = size;
  Relayout();
}

void CPlayCombinationUI::SetInset(int inset) {
  inset_ = inset;
  Relayout();
}

// With a viewport 1000 wide, an inset of 5 and items 110 wide, 990 / 110 gives 9 columns. The
// result is at least 1 because Relayout divides by it.
int CPlayCombinationUI::Columns() const {
  const int w = viewport()->width() - 2 * inset_;
  return std::max(1, item_.width() > 0 ? w / item_.width() : 1);
}

void CPlayCombinationUI::Relayout() {
  const int cols = Columns();
  const int n = CardCount();
  // Rounds up: 10 cards in 4 columns need (10 + 3) / 4 = 3 rows.
  const int rows = (n + cols - 1) / cols;
  canvas_->resize(std::max(viewport()->width(), 1), 2 * inset_ + rows * item_.height());
  for (int i = 0; i < n; ++i)
    cards_[static_cast<size_t>(i)]->move(inset_ + (i % cols) * item_.width() + 5, inset_ + (i / cols) * item_.height() + 5);
  canvas_->update();
}

void CPlayCombinationUI::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  Relayout();
}

void CPlayCombinationUI::Shuffle() {
  if (shuffling_) return;
  swaps_.clear();
  // Cards that already hold an entrant keep their face and stay out of the
  // pairs; only the cards still to be drawn are shuffled.
  std::vector<int> open;
  for (int i = 0; i < CardCount(); ++i)
    if (!cards_[static_cast<size_t>(i)]->Face().entrant) open.push_back(i);
  // From here n counts the open cards, while the pairs store indices into cards_. If the second,
  // fourth and fifth cards are open, open holds 1, 3, 4.
  const int n = static_cast<int>(open.size());
  auto used = [this](int k) {
    return std::any_of(swaps_.begin(), swaps_.end(), [k](const cardSwap& s) { return s.first == k || s.second == k; });
  };
  // Random picks are repeated until n / 2 pairs without a shared card exist; five open cards give
  // two pairs and one card stays put. The loop can finish because two unused cards remain while a
  // pair is lacking. With fewer than two open cards it does not run, so no random number is asked
  // for.
  while (static_cast<int>(swaps_.size()) < n / 2) {
    for (int attempt = 0; attempt < n && static_cast<int>(swaps_.size()) < n / 2; ++attempt) {
      const int a = open[static_cast<size_t>(pf::RandomInt(n))];
      const int b = open[static_cast<size_t>(pf::RandomInt(n))];
      if (a != b && !used(a) && !used(b)) swaps_.push_back({a, b, 1.0f});
    }
  }
  // Positions are stored for all cards, drawn ones too, so that start_ and cards_ share the same
  // indices.
  start_.clear();
  for (CFlipCardUI* c : cards_) {
    start_.push_back(c->pos());
    if (!c->Face().entrant) c->hide();
  }
  shuffling_ = true;
  shuffleStart_ = lots::NowMs();
  shuffleTimer_->start();
  canvas_->update();
}

// Progress follows the clock and not the number of ticks, so late timer events do not lengthen the
// shuffle. The flight takes the first 80 percent of the time: at f = 0.4 progress is 0.5, and from
// 0.8 on the cards rest at 1.
void CPlayCombinationUI::ShuffleStep() {
  if (!shuffling_) return;
  const float f = static_cast<float>(lots::NowMs() - shuffleStart_) / kShuffleMs;
  if (f >= 1.0f) {
    shuffleTimer_->stop();
    FinishShuffle();
    return;
  }
  for (cardSwap& s : swaps_) s.progress = f <= 0.8f ? f / 0.8f : 1.0f;
  canvas_->update();
}

// The widgets stay where they are and exchange their faces, which matches the flight just shown.
// Cards with an entrant are left alone. The signal goes out last, so its receivers see a board
// that is visible and no longer shuffling.
void CPlayCombinationUI::FinishShuffle() {
  shuffling_ = false;
  for (CFlipCardUI* c : cards_) {
    if (c->Face().entrant) continue;
    c->Face().faceUp = false;
    c->Face().turning = false;
    c->show();
  }
  for (const cardSwap& s : swaps_) {
    CFlipCardUI* a = cards_[static_cast<size_t>(s.first)];
    CFlipCardUI* b = cards_[static_cast<size_t>(s.second)];
    std::swap(a->Face(), b->Face());
    a->update();
    b->update();
  }
  canvas_->update();
  emit shuffleComplete();
}

// Cubic curve from card i to card j whose two control points lie 50 pixels above the ends, plus a
// sine term that pushes down by up to 30. At t = 0.5 between (0, 100) and (200, 100), x is 100 and
// y is 62.5 + 30 = 92.5, cut to 92. At t = 0 and t = 1 it gives the card positions themselves.
QPoint CPlayCombinationUI::FlyingPosition(int i, int j, float t) const {
  constexpr float kPi = 3.1415925f;
  const QPoint p0 = start_.at(static_cast<size_t>(i));
  const QPoint p3 = start_.at(static_cast<size_t>(j));
  const float q = 1.0f - t;
  const float x = q * q * q * p0.x() + 3 * q * q * t * p0.x() + 3 * q * t * t * p3.x() + t * t * t * p3.x();
  const float y = q * q * q * p0.y() + 3 * q * q * t * (p0.y() - 50.0f) + 3 * q * t * t * (p3.y() - 50.0f) +
                  t * t * t * p3.y() + static_cast<int>(std::sin(t * kPi) * 30.0f);
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

// Resting cards are painted first and flying ones second, so those in flight pass over the others.
// Each pair is met twice, once from either end, and its two backs therefore cross in opposite
// directions with the same progress.
void CPlayCombinationUI::PaintShuffleFrame(QPainter& p) const {
  const QSize cs(size_.width, size_.height);
  auto swapOf = [this](int i) -> const cardSwap* {
    for (const cardSwap& s : swaps_)
      if (s.first == i || s.second == i) return &s;
    return nullptr;
  };
  const int n = static_cast<int>(start_.size());
  for (int i = 0; i < n; ++i) {
    if (cards_[static_cast<size_t>(i)]->Face().entrant) continue;  // stays face up in place
    const cardSwap* s = swapOf(i);
    if (!s || s->progress >= 1.0f)
      PaintCardBack(p, QRect(start_[static_cast<size_t>(i)], cs), cards_[static_cast<size_t>(i)]->Face().backImage);
  }
  for (int i = 0; i < n; ++i) {
    const cardSwap* s = swapOf(i);
    if (!s || s->progress >= 1.0f) continue;
    const int j = s->first == i ? s->second : s->first;
    PaintCardBack(p, QRect(FlyingPosition(i, j, s->progress), cs), cards_[static_cast<size_t>(i)]->Face().backImage);
  }
}

// The old selection is dropped before the index is checked, so a bad index or a hidden or disabled
// card leaves nothing selected and sends no signal. Selecting the current index again returns true
// at once.
bool CPlayCombinationUI::SelectItem(int index, bool takeFocus) {
  if (index == selected_) return true;
  const int previous = selected_;
  selected_ = -1;
  canvas_->update();
  if (index < 0) return false;
  if (index >= CardCount()) return false;
  CFlipCardUI* c = cards_[static_cast<size_t>(index)];
  if (!c->isVisible() || !c->isEnabled()) return false;
  selected_ = index;
  ensureWidgetVisible(c, 0, 0);
  if (takeFocus) setFocus();
  canvas_->update();
  emit itemSelect(index, previous);
  return true;
}

// Searches from the clamped start in the wanted direction, then the other way, so a key press at
// the edge still finds a card. With five cards a start of 7 becomes 4. The empty board returns
// early because clamp needs an upper bound of at least 0.
int CPlayCombinationUI::FindSelectable(int from, bool forward) const {
  const int n = CardCount();
  if (n == 0) return -1;
  from = std::clamp(from, 0, n - 1);
  for (int i = from; i >= 0 && i < n; i += forward ? 1 : -1)
    if (cards_[static_cast<size_t>(i)]->isVisible() && cards_[static_cast<size_t>(i)]->isEnabled()) return i;
  for (int i = from; i >= 0 && i < n; i += forward ? -1 : 1)
    if (cards_[static_cast<size_t>(i)]->isVisible() && cards_[static_cast<size_t>(i)]->isEnabled()) return i;
  return -1;
}

// Targets may fall outside the board, since FindSelectable clamps them: with 4 columns, Up from
// card 5 goes to 1, and from card 2 to -2, which becomes 0. Enter clicks the selected card, so it
// takes the same path as the mouse.
void CPlayCombinationUI::keyPressEvent(QKeyEvent* e) {
  const int cols = Columns();
  int target = -2;
  bool forward = true;
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selected_ >= 0) cards_[static_cast<size_t>(selected_)]->click();
      return;
    case Qt::Key_End: target = CardCount() - 1; break;
    case Qt::Key_Home: target = 0; forward = false; break;
    case Qt::Key_Left: target = selected_ - 1; forward = false; break;
    case Qt::Key_Right: target = selected_ + 1; break;
    case Qt::Key_Up: target = selected_ - cols; forward = false; break;
    case Qt::Key_Down: target = selected_ + cols; break;
    default: QScrollArea::keyPressEvent(e); return;
  }
  const int found = FindSelectable(target, forward);
  if (found >= 0) SelectItem(found, true);
}

void CPlayCombinationUI::focusInEvent(QFocusEvent* e) {
  focused_ = true;
  QScrollArea::focusInEvent(e);
}

void CPlayCombinationUI::focusOutEvent(QFocusEvent* e) {
  focused_ = false;
  QScrollArea::focusOutEvent(e);
}

// The glide fades with the square of the steps left: speed 40 with 15 of 30 steps remaining gives
// 0.25 * 40 = 10 pixels.
int CPlayCombinationUI::CurrentStep() const {
  if (totalSteps_ <= 0 || !scrollTimer_->isActive() || dragging_) return 0;
  const double r = static_cast<double>(remaining_) / totalSteps_;
  return static_cast<int>(r * r * speed_);
}

void CPlayCombinationUI::StopScrolling() {
  speed_ = totalSteps_ = remaining_ = 0;
  scrollTimer_->stop();
}

// Adds to the glide still under way, so quick turns speed it up; a turn against the last direction
// counts 12 instead of 8. Positive speed scrolls towards the top. From rest, one turn up gives
// speed 8 and 2 * 5 = 10 steps.
void CPlayCombinationUI::WheelTurn(bool up) {
  int v = CurrentStep();
  if (up)
    v += speed_ < 0 ? 12 : 8;
  else
    v -= speed_ > 0 ? 12 : 8;
  speed_ = std::clamp(v, -100, 100);
  totalSteps_ = remaining_ = static_cast<int>(std::sqrt(std::abs(speed_))) * 5;
  scrollTimer_->start();
}

void CPlayCombinationUI::BeginDrag(int y) {
  dragging_ = true;
  lastY_ = y;
  curY_ = y;
  speed_ = totalSteps_ = remaining_ = 0;
  // The timer also runs during a drag: DragTo merely records the pointer, and ScrollStep moves the
  // bar.
  scrollTimer_->start();
}

void CPlayCombinationUI::DragTo(int y) { curY_ = y; }

// lastY_ is the pointer position at the latest tick, so the difference is the movement since then
// and becomes the speed of the glide. A release 36 pixels further on runs for 6 * 5 = 30 steps;
// one at the same height stops at once. The timer is still running from BeginDrag.
void CPlayCombinationUI::EndDrag(int y) {
  if (!dragging_) return;
  dragging_ = false;
  if (y == lastY_) {
    StopScrolling();
    return;
  }
  speed_ = std::clamp(y - lastY_, -120, 120);
  totalSteps_ = remaining_ = static_cast<int>(std::sqrt(std::abs(speed_))) * 5;
}

void CPlayCombinationUI::ScrollStep() {
  QScrollBar* bar = verticalScrollBar();
  if (dragging_) {
    const int dy = curY_ - lastY_;
    lastY_ = curY_;
    bar->setValue(bar->value() - dy);
    return;
  }
  if (remaining_ <= 0) {
    StopScrolling();
    return;
  }
  // Past the test above totalSteps_ is not zero, so the division is sound.
  --remaining_;
  const double r = static_cast<double>(remaining_) / totalSteps_;
  const int step = static_cast<int>(r * r * speed_);
  // Stops at either end of the bar, and also when the step is cut to 0: with speed 8 and 10 steps,
  // 3 remaining gives 0.72 and ends the glide.
  if ((step > 0 && bar->value() > bar->minimum()) || (step < 0 && bar->value() < bar->maximum()))
    bar->setValue(bar->value() - step);
  else
    StopScrolling();
}

void CPlayCombinationUI::wheelEvent(QWheelEvent* e) {
  if (e->angleDelta().y() != 0) WheelTurn(e->angleDelta().y() > 0);
  // Accepted in each case, so the turn does not also scroll a parent widget.
  e->accept();
}

bool CPlayCombinationUI::eventFilter(QObject* watched, QEvent* e) {
  if (watched == canvas_) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        if (isEnabled()) {
          // With the mouse grabbed, moves and the release arrive even when the pointer has left
          // the canvas.
          canvas_->grabMouse();
          // Global coordinates are needed because the canvas itself moves while scrolling, which
          // would shift a local y under a pointer at rest.
          BeginDrag(static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y());
        }
        return true;
      case QEvent::MouseMove:
        DragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y());
        return true;
      case QEvent::MouseButtonRelease:
        canvas_->releaseMouse();
        EndDrag(static_cast<QMouseEvent*>(e)->globalPosition().toPoint().y());
        return true;
      default:
        break;
    }
  }
  return QScrollArea::eventFilter(watched, e);
}
