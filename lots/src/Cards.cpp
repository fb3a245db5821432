/*
 * Paints numbered cards, turns them over and shows one card enlarged above the window. StartFlip
 * binds an entrant to a card and starts a timer; FlipStep turns the elapsed time into progress,
 * from which ShowsFace and DrawRect derive what paintEvent draws. ZoomCard copies a card's face,
 * hides the card and lets ZoomStep move the copy out and back until cardZoomEnd. Both animations
 * read lots::NowMs instead of counting ticks, and both widgets paint faces through PaintCardFace.
 */
#include "lots/Cards.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "lots/Skin.h"

namespace {
constexpr int kFlipMs = 500;
// Milliseconds since zoomStart_: growing ends at 500, the card rests until 2500 and is back in its
// place at 3000.
constexpr int kZoomOut = 500, kZoomBack = 2500, kZoomEnd = 3000;

// Qt reports -1 for a font sized in points; that becomes 0 here.
int PixelSize(const QFont& f) { return f.pixelSize() > 0 ? f.pixelSize() : 0; }
}  // namespace

QFont CardFont(int pixelSize) {
  QFont f("WenQuanYi Micro Hei");
  f.setPixelSize(std::max(1, pixelSize));
  f.setBold(true);
  f.setUnderline(false);
  f.setItalic(false);
  return f;
}

void PaintCardBack(QPainter& p, const QRect& r, const QString& backImage) {
  if (r.width() <= 0 || r.height() <= 0) return;
  if (backImage.isEmpty()) {
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, "?");
    return;
  }
  // An image that cannot be loaded leaves the back unpainted; the "?" is for an empty name.
  const QPixmap pm = lots::Skin::Default().Image(backImage);
  if (!pm.isNull()) p.drawPixmap(r, pm);
}

void PaintCardFace(QPainter& p, const QRect& r, const cardFace& face, const QFont& numberFont,
                   const QFont& nameFont) {
  if (r.width() <= 0 || r.height() <= 0) return;
  const QPixmap pm = face.faceImage.isEmpty() ? QPixmap() : lots::Skin::Default().Image(face.faceImage);
  if (pm.isNull())
    p.fillRect(r, Qt::white);
  else
    p.drawPixmap(r, pm);
  p.setPen(QColor(0, 0, 0, 255));
  // Splits the card into number and name. With top 0 and height 160 this is 106, so the number
  // gets rows 10 to 96 and the name starts at 111.
  const int twoThirds = r.top() + r.height() * 2 / 3;
  p.setFont(numberFont);
  p.drawText(QRect(QPoint(r.left() + 10, r.top() + 10), QPoint(r.right() - 10, twoThirds - 10)),
             Qt::AlignCenter | Qt::TextSingleLine, QString::number(face.number));
  if (face.entrant) {
    p.setFont(nameFont);
    p.drawText(QRect(QPoint(r.left() + 10, twoThirds + 5), QPoint(r.right() - 10, r.bottom() - 5)),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(face.entrant->name));
  }
}

CFlipCardUI::CFlipCardUI(int number, QWidget* parent) : QAbstractButton(parent) {
  face_.number = number;
  timer_ = new QTimer(this);
  timer_->setInterval(50);
  connect(timer_, &QTimer::timeout, this, &CFlipCardUI::FlipStep);
}

void CFlipCardUI::SetFonts(const QFont& number, const QFont& name) {
  numberFont_ = number;
  nameFont_ = name;
  update();
}

void CFlipCardUI::SetCoverImage(const QString& image) {
  face_.backImage = image;
  // A face-up card does not show its back, so the new image can wait for the next repaint.
  if (!face_.faceUp) update();
}

void CFlipCardUI::StartFlip(ballotPlayer* entrant) {
  if (!entrant) return;
  // A card that is up or turning goes face down at once, without animation or flippedEnd, and the
  // passed entrant is not bound. A second call is needed to turn it up.
  if (face_.faceUp || face_.turning) {
    face_.faceUp = false;
    face_.turning = false;
    timer_->stop();
    update();
    return;
  }
  // The pointer is kept and read again at each painting of the face, so the entrant must outlive
  // its use by the card.
  face_.entrant = entrant;
  entrant->drawnNumber = face_.number;
  face_.turning = true;
  face_.progress = 0.0f;
  face_.turnStart = lots::NowMs();
  timer_->start();
}

void CFlipCardUI::FlipStep() {
  if (!face_.turning) return;
  // A late tick skips ahead instead of lengthening the turn, and the cap makes the last step land
  // on exactly 1.
  face_.progress = std::min(1.0f, static_cast<float>(lots::NowMs() - face_.turnStart) / kFlipMs);
  if (face_.progress < 1.0f) {
    update();
    return;
  }
  // The card reaches its final state before the signal, so slots already see it face up.
  timer_->stop();
  face_.turning = false;
  face_.faceUp = true;
  update();
  emit flippedEnd();
}

bool CFlipCardUI::ShowsFace() const {
  // At exactly 0.5 the back still counts, but DrawRect is then zero wide and nothing is painted.
  if (face_.turning) return face_.progress > 0.5f;
  return face_.faceUp;
}

QRect CFlipCardUI::DrawRect() const {
  QRect r = rect();
  if (!face_.turning) return r;
  const float x = face_.progress;
  // The width factor falls from 1 to 0 at half time and rises again: 0.25 and 0.75 both give 0.5,
  // so a card 120 wide is drawn 60 wide, inset by 30.
  const float s = x > 0.5f ? 1.0f - (1.0f - x) * 2.0f : 1.0f - 2.0f * x;
  const int w = r.width();
  const int narrowed = static_cast<int>(s * w);
  const int in = (w - narrowed) / 2;
  return QRect(r.left() + in, r.top(), narrowed, r.height());
}

void CFlipCardUI::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = DrawRect();
  // Rounded corners of 10 by 10 pixels.
  QPainterPath clip;
  clip.addRoundedRect(QRectF(r), 10, 10);
  p.setClipPath(clip);
  if (ShowsFace())
    PaintCardFace(p, r, face_, numberFont_, nameFont_);
  else
    PaintCardBack(p, r, face_.backImage);
}

CCoverUI::CCoverUI(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  timer_ = new QTimer(this);
  timer_->setInterval(16);
  connect(timer_, &QTimer::timeout, this, &CCoverUI::ZoomStep);
}

void CCoverUI::SetFontSizes(int number, int name) {
  if (number != PixelSize(numberFont_)) numberFont_ = CardFont(number);
  if (name != PixelSize(nameFont_)) nameFont_ = CardFont(name);
}

void CCoverUI::ZoomCard(CFlipCardUI* card) {
  // One zoom runs at a time; requests during it are dropped. The card must stay alive until the
  // zoom ends, when it is shown again.
  if (card_ || !card) return;
  card_ = card;
  face_ = card->Face();
  // Kept in window coordinates, which paintEvent converts to the cover's own.
  startPos_ = curPos_ = card->mapTo(card->window(), QPoint(0, 0));
  startSize_ = curSize_ = card->size();
  progress_ = 0.0f;
  zoomStart_ = lots::NowMs();
  const QSize client = window()->size();
  // A 120 by 160 card in a 1280 by 800 window: 65 % of 800 is 520, and 520 / 160 gives 3.
  const int d = std::max(card->width(), card->height());
  // The card grows by a whole factor; 0 when it is already large.
  scale_ = d > 0 ? static_cast<int>(0.65 * std::min(client.width(), client.height())) / d : 0;
  targetSize_ = QSize(static_cast<int>(startSize_.width() * scale_), static_cast<int>(scale_ * startSize_.height()));
  targetPos_ = QPoint((client.width() - targetSize_.width()) / 2, (client.height() - targetSize_.height()) / 2);
  startNumberSize_ = PixelSize(card->NumberFont());
  startNameSize_ = PixelSize(card->NameFont());
  targetNumberSize_ = static_cast<int>(scale_ * startNumberSize_);
  targetNameSize_ = static_cast<int>(scale_ * startNameSize_);
  SetFontSizes(startNumberSize_, startNameSize_);
  // The cover itself is not shown here; that is up to the caller.
  card->hide();
  timer_->start();
}

void CCoverUI::ZoomStep() {
  if (!card_) return;
  const int64_t t = lots::NowMs() - zoomStart_;
  if (t >= kZoomEnd) {
    timer_->stop();
    progress_ = 0.0f;
    zooming_ = false;
    startPos_ = QPoint();
    // card_ is cleared before the signal so that a slot can start the next zoom; the local copy
    // still reaches the card.
    CFlipCardUI* card = card_;
    card_ = nullptr;
    hide();
    card->show();
    emit cardZoomEnd();
    return;
  }
  // Rises to 1, holds, then falls: 2750 ms gives 1 - 250 / 500 = 0.5.
  float p;
  if (t < kZoomOut)
    p = std::min(1.0f, static_cast<float>(t) / kZoomOut);
  else if (t < kZoomBack)
    p = 1.0f;
  else
    p = 1.0f - static_cast<float>(t - kZoomBack) / (kZoomEnd - kZoomBack);
  progress_ = p;
  const float q = 1.0f - p;
  auto bezier = [&](float a, float b, float c, float d) {
    return q * q * q * a + 3 * q * q * p * b + 3 * q * p * p * c + p * p * p * d;
  };
  int x = static_cast<int>(bezier(startPos_.x(), startPos_.x(), targetPos_.x(), targetPos_.x()));
  // The inner control points lie 100 pixels higher, which lifts the path by 75 pixels at p = 0.5.
  int y = static_cast<int>(
      bezier(startPos_.y(), startPos_.y() - 100.0f, targetPos_.y() - 100.0f, targetPos_.y()));
  // Trembles near both ends of the path. At p = 1 the offset is sin(20) * 3 = 2.7, cut to 2, so
  // the resting card lies 2 pixels right of and below its target.
  if (p < 0.2f || p > 0.8f) {
    const int w = static_cast<int>(std::sin(20.0f * p) * 3.0f);
    x += w;
    y += w;
  }
  curPos_ = QPoint(x, y);
  curSize_ = QSize(startSize_.width() + static_cast<int>((targetSize_.width() - startSize_.width()) * p),
                   startSize_.height() + static_cast<int>((targetSize_.height() - startSize_.height()) * p));
  SetFontSizes(static_cast<int>((targetNumberSize_ - startNumberSize_) * p + startNumberSize_),
               static_cast<int>((targetNameSize_ - startNameSize_) * p + startNameSize_));
  // Painting starts with the first step, once position, size and fonts are set.
  zooming_ = true;
  update();
}

void CCoverUI::paintEvent(QPaintEvent*) {
  if (!zooming_) return;
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(progress_ * 127)));
  const QRect r(curPos_ - mapTo(window(), QPoint(0, 0)), curSize_);
  PaintCardFace(p, r, face_, numberFont_, nameFont_);
}

void CCoverUI::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
  QWidget::mouseReleaseEvent(e);
}

void CCoverUI::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    emit clicked();
    return;
  }
  // Other keys go to the base class, which lets them travel on to the parent.
  QWidget::keyPressEvent(e);
}
