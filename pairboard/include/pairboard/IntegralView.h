#pragma once
// CIntegralView: the scrollable view of the round's desks. The host round
// view creates it, binds it to the data manager with SetPlayReseat and
// rebuilds it with PlayDisk; the organiser hovers, clicks and right-clicks the
// desks to set results and run the desk commands. Printing requests go back
// to the host as signals carrying the entrant's id.
#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <functional>

#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/export.h"

class QDialog;
class QMenu;
class CBoardDialogs;

// Command ids of the board's context menu.
enum BoardCommand {
  ID_BOARD_WITHDRAW = 32771,
  ID_BOARD_WIN = 32772,
  ID_BOARD_LOSS = 32773,
  ID_BOARD_DRAW = 32774,
  ID_BOARD_EDIT = 32776,
  ID_BOARD_SWAPDESK = 32777,
  ID_BOARD_SWAPSEAT = 32778,
  ID_BOARD_CLEAR = 32779,
  ID_BOARD_DOUBLELOSS = 32780,
  ID_BOARD_DOUBLEWIN = 32781,
  ID_BOARD_GAMESCORE = 32782,
  ID_BOARD_RATINGSHEET = 32783,
  ID_BOARD_NAMECARD = 32784,
  ID_BOARD_FORFEIT = 32786,
  ID_BOARD_CHECK = 32787,
  ID_BOARD_FIND = 32788,
  ID_BOARD_DATASHEET = 32837,
  ID_BOARD_LIVE = 32850,
  ID_BOARD_CLOCK = 32854,
};

class PB_API CIntegralView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // The view uses the library's renderer unless it is given one.
  explicit CIntegralView(QWidget* parent = nullptr, CArrangPlay* renderer = nullptr);
  ~CIntegralView() override;

  QObject* m_hNotifyWnd = nullptr;                     // the host (informational; signals carry the posts)
  CListEx<RefereeArrange*>* m_pRefereeList = nullptr;  // the host's referee records of the round
  QPoint m_ptLastMouse;
  bool m_bInitialised = false;
  bool m_bKeepFocus = false;
  bool m_bFindStyle = false;  // the view marked itself for the open Find dialog
  unsigned char m_nShownStyle = 0;
  QDialog* m_pFindDialog = nullptr;
  // Runs each result command (and the resultsChanged it ends with), so that
  // the host stores what the command stores and what follows from it in one
  // transaction. Unset: the command runs alone.
  std::function<void(const std::function<void()>& command)> m_resultScope;

  void SetDialogs(CBoardDialogs* dialogs);
  CArrangPlay& Renderer() { return *r_; }

  void SetPlayReseat(CMainDataSever* m);
  void PlayDisk();
  void PlayUpdate();
  void DeletcDeskImage();
  void RefreshAllShow();
  void SetSeleDisk(int number);
  int AddPlay(player* p, int unused = 0);
  int AttorneyDisk();
  // 1 when every seated entrant of the rounds before the current one has a
  // result (points system); otherwise names the earliest such round and
  // table and returns 0.
  int AttorneyRounds();
  void OnFind();
  int PointsPlay();
  int EditPlay(disk* d, unsigned char seat);

  // The context menu for the desk and seat under the pointer (null when
  // results may not be edited); the caller owns it.
  QMenu* CreateContextMenu(QWidget* parent);
  void OnCommand(int id);
  // Find-next of the Find dialog.
  bool OnFindNext(const QString& text, bool matchCase, bool wholeWord, bool down);
  QString ToolTipText() const { return tip_; }
  // Every table of the shown round has its result.
  bool RoundComplete() const;

 signals:
  void printRatingSheet(int playerId);
  void printNameCard(int playerId);
  void editPlayer(int lastDesk);
  // A result command of the board ran (the round's results may have changed).
  void resultsChanged();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void RunCommand(int id);
  void UpdateScrollSizes();
  void Refresh();
  void Hover(QPoint viewportPoint);
  void UpdateToolTip();
  void DrawOrResults(DeskItem* desk, int seat);
  void GameScore(DeskItem* desk);
  void CheckArrangement();
  void RefereeLive(DeskItem* desk);
  bool DialogFor(int id) const;
  int HoveredSeat() const;
  player* HoveredPlayer() const;

  CArrangPlay* r_;
  CBoardDialogs* dialogs_ = nullptr;
  QString tip_;
  bool buttonsRemoved_ = false;
};
