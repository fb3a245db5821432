#pragma once
// Chess-clock periods and the electronic boards on a group's tables: the
// editor of one period, the per-player stack of periods, the group editor's
// clock tab with its table grid, and the per-table dialog of the round board.
// Every editor changes the records it is handed at once; the callers decide
// what is stored (CSysSet::SetGoup, CSysSet::SetChessColock).
#include <QDialog>
#include <QWidget>
#include <string>
#include <vector>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"
#include "matchedit/records.h"

class QButtonGroup;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTableView;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

namespace es {

// How a run of the board-link plug-in ended.
enum class BoardLinkRun { Ran, NoLibrary, NoExport };

// Loads the board-link plug-in from the program folder, runs its export on
// `boards` and unloads it. A library that cannot be loaded is reported with
// its full path; a missing export is only returned. The boards the plug-in
// marks removed stay in the list for the caller.
ES_API BoardLinkRun RunBoardLink(CListEx<Echessboard_data*>* boards);

// A stack of collapsible pages, each under a header button that folds it.
class ES_API RollupArea : public QWidget {
  Q_OBJECT

 public:
  explicit RollupArea(QWidget* parent = nullptr);
  void AddPage(const QString& title, QWidget* page);
  void RemoveAll();
  void RemoveLast();
  void CollapseAll();
  void Expand(int index);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  QWidget* Page(int index) const { return pages_[index].page; }
  QString Title(int index) const;
  bool IsExpanded(int index) const;

 private:
  struct Entry {
    QToolButton* header;
    QWidget* page;
  };
  QScrollArea* scroll_;
  QVBoxLayout* column_;
  std::vector<Entry> pages_;
};

}  // namespace es

// The editor of one clock period: base time, base moves and the extra rule
// with its one or two values. Every change goes into the period at once.
class ES_API CPagChessClock : public QWidget {
  Q_OBJECT

 public:
  CPagChessClock(Chessclock_sd_Basics* period, QWidget* parent = nullptr);
  Chessclock_sd_Basics* Period() const { return period_; }

 protected:
  // Enter moves on to the next field; Escape is swallowed.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void ApplyLayout(int rule);

  Chessclock_sd_Basics* period_;
  QTimeEdit* time_;
  QSpinBox* steps_;
  QSpinBox* sec_;
  QSpinBox* count_;
  QComboBox* rule_;
  QLabel* firstLabel_;
  QLabel* secondLabel_;
};

// One player's periods at a time, as a stack of pages.
class ES_API CChssClockTimeSet : public QWidget {
  Q_OBJECT

 public:
  explicit CChssClockTimeSet(QWidget* parent = nullptr);
  void SetList(CListEx<Chessclock_sd_Basics*>* list) { list_ = list; }
  // Shows a page per period of the shown player that is not removed.
  void Refill();
  int ShownPlayer() const { return player_; }
  es::RollupArea* Rollup() const { return rollup_; }

  void OnAdd();
  void OnRemove();

 private:
  CListEx<Chessclock_sd_Basics*>* list_ = nullptr;
  int player_ = 0;
  QRadioButton* first_;
  QRadioButton* second_;
  es::RollupArea* rollup_;
};

// The group editor's clock tab: the group's presets, and the table grid of
// the group's electronic boards with the button that runs the board link.
class ES_API CChssClockGroup : public QWidget {
  Q_OBJECT

 public:
  explicit CChssClockGroup(QWidget* parent = nullptr);
  void SetClockPreset(ClockPreset* preset) { preset_ = preset; }
  // Hands the periods to the period editor and fills the grid.
  void Setup();
  void OnBoardLink();
  CChssClockTimeSet* TimeSet() const { return timeSet_; }
  QTableView* Grid() const { return grid_; }

 private:
  ClockPreset* preset_ = nullptr;
  CChssClockTimeSet* timeSet_;
  QTableView* grid_;
  class ClockBoardModel* model_ = nullptr;
};

// The periods of the board on one table, opened from the round board.
class ES_API CSetChessColockDlg : public QDialog {
  Q_OBJECT

 public:
  CSetChessColockDlg(Echessboard_data* board, const std::string& gameId, QWidget* parent = nullptr);
  CChssClockTimeSet* TimeSet() const { return timeSet_; }
  // "5" for a board on one table, "5-6" for one across two.
  static std::string TableText(const Echessboard_data& board);

 private:
  CChssClockTimeSet* timeSet_;
};
