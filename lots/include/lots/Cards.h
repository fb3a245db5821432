#pragma once
// One card of the draw, which turns over with a squeeze, and the overlay that
// dims the window and shows a just-turned card enlarged for three seconds.
// Both step from the draw clock, so their course does not depend on how
// often their timers fire; tests call the steps directly.
#include <QAbstractButton>
#include <QFont>
#include <QWidget>

#include "lots/BallotTypes.h"
#include "lots/export.h"

class QTimer;

// Draws a card's face or back into `r` (shared by the card and the overlay).
BALLOT_API void PaintCardFace(QPainter& p, const QRect& r, const cardFace& face, const QFont& numberFont,
                              const QFont& nameFont);
BALLOT_API void PaintCardBack(QPainter& p, const QRect& r, const QString& backImage);
// Bold "微软雅黑" (the CJK font that stands in for it here) at a pixel size.
BALLOT_API QFont CardFont(int pixelSize);

class BALLOT_API CFlipCardUI : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CFlipCardUI(int number, QWidget* parent = nullptr);

  cardFace& Face() { return face_; }
  const cardFace& Face() const { return face_; }
  void SetFonts(const QFont& number, const QFont& name);
  const QFont& NumberFont() const { return numberFont_; }
  const QFont& NameFont() const { return nameFont_; }
  void SetCoverImage(const QString& image);
  // Turns a face-down card for the entrant (who takes its number); a card
  // face up or turning is put face down at once instead.
  void StartFlip(ballotPlayer* entrant);
  // One step of the turning (timer 11).
  void FlipStep();
  // Where the card is drawn now (narrowed while turning) and which side shows.
  QRect DrawRect() const;
  bool ShowsFace() const;

 signals:
  void flippedEnd();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  cardFace face_;
  QFont numberFont_, nameFont_;
  QTimer* timer_;
};

class BALLOT_API CCoverUI : public QWidget {
  Q_OBJECT
 public:
  explicit CCoverUI(QWidget* parent = nullptr);

  // Enlarges the card in the centre of the window (nothing while a zoom runs).
  void ZoomCard(CFlipCardUI* card);
  // One step of the zoom (timer 13).
  void ZoomStep();
  bool Zooming() const { return zooming_; }
  bool Running() const { return card_ != nullptr; }
  float Progress() const { return progress_; }
  int Scale() const { return scale_; }
  QSize TargetSize() const { return targetSize_; }
  QPoint TargetPos() const { return targetPos_; }
  // The card's rectangle now, in window coordinates.
  QRect CardRect() const { return QRect(curPos_, curSize_); }
  const QFont& NumberFont() const { return numberFont_; }

 signals:
  void cardZoomEnd();
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SetFontSizes(int number, int name);

  CFlipCardUI* card_ = nullptr;
  cardFace face_;
  float progress_ = 0.0f;
  int64_t zoomStart_ = 0;
  bool zooming_ = false;
  int scale_ = 0;
  QPoint startPos_, targetPos_, curPos_;
  QSize startSize_, targetSize_, curSize_;
  int startNumberSize_ = 0, startNameSize_ = 0, targetNumberSize_ = 0, targetNameSize_ = 0;
  QFont numberFont_, nameFont_;
  QTimer* timer_;
};
