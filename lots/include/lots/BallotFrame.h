#pragma once
// The draw window: the chosen entrants are called one by one and each turns
// a card; the window is built from the skin's "Ballot.xml" form and finds its
// controls by name (a missing one is skipped). Also the appearance settings
// window, docked inside its right edge, and the settings file "Ballot.ini".
#include <QDialog>
#include <QPointer>
#include <deque>

#include "lots/BallotTypes.h"
#include "lots/export.h"

class QLabel;
class QPushButton;
class CPlayCombinationUI;
class CCoverUI;
class CFlipCardUI;

// What the operator chose for the look of the draw, kept per user.
struct BallotLook {
  QString background = "backgroud_4.jpg";
  QString cardCover = "cardcover_6.png";
  int sizeIndex = 0;  // as stored; outside 0..2 the small cards are used
  static BallotLook Load();
  void Save() const;
};

class BALLOT_API CBallotFrameWnd : public QDialog {
  Q_OBJECT
 public:
  CBallotFrameWnd(std::deque<ballotPlayer*>& queue, const QString& title, QWidget* parent = nullptr);
  ~CBallotFrameWnd() override;

  void SetBackground(const QString& image);
  void SetCardCover(const QString& image);
  void SetCardSize(int index);
  const BallotLook& Look() const { return look_; }
  const cardSize& CurrentSize() const { return kCardSizes[sizeIndex_]; }
  bool Complete() const { return complete_; }
  bool Ready() const { return ready_; }
  CPlayCombinationUI* Board() const { return board_; }
  CCoverUI* Cover() const { return cover_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void reject() override;

 private:
  template <class W>
  W* Find(const char* name) const;
  void OnWindowInit();
  void OnShuffleComplete();
  void OnFlippedEnd(CFlipCardUI* card);
  void OnCardZoomEnd();
  void OnCardClick(CFlipCardUI* card);
  void OnReset();
  void OnChange();
  void OnSettings();
  void ShowOverlayOverBg();
  QString CallText() const;
  QString WaitingNames(bool skipFirst) const;
  void RefreshCount();
  void SetText(const char* name, const QString& text);
  void SetShown(const char* name, bool shown);
  bool Shown(const char* name) const;

  std::deque<ballotPlayer*>& queue_;
  QString title_;
  BallotLook look_;
  int sizeIndex_ = 0;
  bool complete_ = false;
  bool ready_ = false;
  QWidget* form_ = nullptr;
  CPlayCombinationUI* board_ = nullptr;
  CCoverUI* cover_ = nullptr;
};

class BALLOT_API CBallotSysSet : public QWidget {
  Q_OBJECT
 public:
  CBallotSysSet(CBallotFrameWnd* frame, const QRect& frameRect);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void OnSelectChanged(const QString& name);
  void ChooseFile();

  QPointer<CBallotFrameWnd> frame_;
  bool initialised_ = false;
  bool choosing_ = false;
};
