#pragma once
// The card board: lays the cards out in rows, shuffles them with paired cards
// flying across each other, and scrolls and selects by mouse, wheel and keys.
#include <QScrollArea>
#include <vector>

#include "lots/BallotTypes.h"
#include "lots/Cards.h"
#include "lots/export.h"

class QTimer;

class BALLOT_API CPlayCombinationUI : public QScrollArea {
  Q_OBJECT
 public:
  struct cardSwap {
    int first;
    int second;
    float progress;
  };
  static constexpr int kShuffleMs = 1500;

  explicit CPlayCombinationUI(const cardSize& size, QWidget* parent = nullptr);
  ~CPlayCombinationUI() override;

  // A card for the entrant's start number, face up, no entrant yet.
  bool AddCard(ballotPlayer* player);
  void RemoveAll();
  int CardCount() const { return static_cast<int>(cards_.size()); }
  CFlipCardUI* Card(int index) const { return cards_.at(static_cast<size_t>(index)); }
  int IndexOf(const CFlipCardUI* card) const;

  void SetCoverImage(const QString& image);
  const QString& CoverImage() const { return cover_; }
  void SetCardSize(const cardSize& size);
  const cardSize& CurrentSize() const { return size_; }
  // The cell of one card, and the margin around all cells.
  void SetItemSize(const QSize& size);
  void SetInset(int inset);

  // Pairs the cards that hold no entrant yet and lets them fly for 1.5 s;
  // then they lie face down with their faces exchanged pairwise.
  void Shuffle();
  // One step of the shuffle (timer 12).
  void ShuffleStep();
  bool Shuffling() const { return shuffling_; }
  const std::vector<cardSwap>& Swaps() const { return swaps_; }
  const std::vector<QPoint>& StartPositions() const { return start_; }
  // Top-left corner of card `i` flying toward `j`'s place at progress t.
  QPoint FlyingPosition(int i, int j, float t) const;
  // The card backs of the running shuffle, as drawn over the board.
  void PaintShuffleFrame(QPainter& p) const;

  bool SelectItem(int index, bool takeFocus);
  int Selected() const { return selected_; }

  // Scrolling: one step of the glide or the drag (timer 10).
  void ScrollStep();
  int Speed() const { return speed_; }
  int TotalSteps() const { return totalSteps_; }
  int RemainingSteps() const { return remaining_; }
  // The glide's step size now (0 when none runs).
  int CurrentStep() const;
  // A wheel turn: up when `up`.
  void WheelTurn(bool up);
  void BeginDrag(int y);
  void DragTo(int y);
  void EndDrag(int y);

 signals:
  void shuffleComplete();
  void itemSelect(int now, int previous);
  void cardClicked(CFlipCardUI* card);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class Canvas;
  void Relayout();
  void FinishShuffle();
  void StopScrolling();
  int Columns() const;
  int FindSelectable(int from, bool forward) const;

  Canvas* canvas_;
  std::vector<CFlipCardUI*> cards_;
  std::vector<cardSwap> swaps_;
  std::vector<QPoint> start_;
  cardSize size_;
  QFont numberFont_, nameFont_;
  QString cover_ = "cardcover_6.png";
  QSize item_;
  int inset_ = 5;
  bool shuffling_ = false;
  int64_t shuffleStart_ = 0;
  int selected_ = -1;
  bool focused_ = false;
  bool dragging_ = false;
  int lastY_ = 0;
  int curY_ = 0;
  int speed_ = 0, totalSteps_ = 0, remaining_ = 0;
  QTimer* shuffleTimer_;
  QTimer* scrollTimer_;
};
