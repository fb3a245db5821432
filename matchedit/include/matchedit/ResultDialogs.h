#pragma once
// The result dialogs that other libraries construct themselves: the grid of a
// table that plays several games, the hot-key editor of that grid, the deal
// list of card-game tables and the referee's report of one board. Each runs
// modally through DoModal (IDOK or IDCANCEL).
#include <QDialog>
#include <QLineEdit>
#include <memory>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

class CMainDataSever;
class CResultsGrid;
class CResultsGridModel;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QShortcut;
class QTableView;
class QTableWidget;
struct RefereeArrange;
namespace pk {
struct Deal;
}

// "成绩录入" for a team match (a row per board) or a two-game pairing (a row
// per game). OK writes the results into the entrants' current round records
// (and stores the game rows of a two-game pairing); the caller saves the
// entrants. The six result hot keys act while the dialog is open, anywhere
// in the program (a key grab outside the program is not portable).
class ME_API CRootDiskResultsDlg : public QDialog {
  Q_OBJECT
 public:
  CRootDiskResultsDlg(player* first, player* second, fGroup* group, ResultsInputHotKey* keys,
                      CMainDataSever* data, QWidget* parent = nullptr);
  ~CRootDiskResultsDlg() override;
  int DoModal();
  // Times the result buttons ran past the last row (each gives a beep).
  int BeepCount() const { return beeps_; }

 public slots:
  void accept() override;

 private:
  void OnInitDialog();
  void RegHotKey();
  void UnregHotKey();
  void OnHotKey(int k);
  void OnScoreRadio1();
  void OnItemchanged(int row);
  void ShowPoints();

  std::unique_ptr<CResultsGrid> grid_;
  CResultsGridModel* model_ = nullptr;
  QTableView* view_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  QAbstractButton* buttonList_[6] = {};
  QShortcut* shortcuts_[6] = {};
  ResultsInputHotKey* keys_;
  int editRow_ = -1;
  int lastRow_ = -1;
  int beeps_ = 0;
  QLabel* seat_ = nullptr;
  QLabel* name1_ = nullptr;
  QLabel* name2_ = nullptr;
  QLabel* side1_ = nullptr;
  QLabel* side2_ = nullptr;
  QLabel* note_ = nullptr;
  QLineEdit* box1_ = nullptr;
  QLineEdit* box2_ = nullptr;
};

// A hot-key field: takes the next key pressed with its modifiers. Its value
// holds the key code in the low byte and the modifier flags (1 Shift, 2 Ctrl,
// 4 Alt) in the high byte.
class ME_API CHotKeyEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(int hotKey READ HotKey WRITE SetHotKey)
 public:
  explicit CHotKeyEdit(QWidget* parent = nullptr);
  int HotKey() const { return value_; }
  void SetHotKey(int value);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int value_ = 0;
};

// "快速登分的热键设置": the six result hot keys. OK copies the fields into the
// record; Cancel leaves it. Nothing is written to disk here.
class ME_API CResultsInputKey : public QDialog {
  Q_OBJECT
 public:
  explicit CResultsInputKey(ResultsInputHotKey* keys, QWidget* parent = nullptr);
  int DoModal() { return exec() == QDialog::Accepted ? 1 : 2; }

 public slots:
  void accept() override;

 private:
  ResultsInputHotKey* keys_;
  CHotKeyEdit* edits_[6] = {};
};

// The deals of one card-game table, one row per deal. OK stores the deal
// rows and both teams in one transaction.
class ME_API CPkRepeatSultsDlg : public QDialog {
  Q_OBJECT
 public:
  CPkRepeatSultsDlg(disk* table, CMainDataSever* data, QWidget* parent = nullptr);
  ~CPkRepeatSultsDlg() override;
  int DoModal();

 public slots:
  void accept() override;
  void reject() override;

 protected:
  // Enter, Up and Down bring the keyboard to the deal list (Enter still
  // presses OK or Cancel when one of them has the focus); Esc closes the
  // window as its close button does.
  void keyPressEvent(QKeyEvent* e) override;
  // Deals entered are not dropped by the close button or Esc without a
  // word: store them, drop them, or go back to the list.
  void closeEvent(QCloseEvent* e) override;

 private:
  bool OnInitDialog();
  void FillRow(int row);
  bool entered_ = false;  // a winner or levels was chosen since the dialog opened

  disk* table_;
  CMainDataSever* data_;
  player* left_ = nullptr;
  player* right_ = nullptr;
  std::vector<pk::Deal> deals_;
  QTableWidget* list_ = nullptr;
  QString sideNames_[2];
  bool filling_ = false;
};

// "现场详情": the on-site referee's name and result for one board.
class ME_API CRefereeMesDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CRefereeMesDlg(RefereeArrange* arrange, QWidget* parent = nullptr);
  void OnInitDialog();
  int DoModal();
  // "照片另存": the picture area holds no picture to save.
  void OnSave() {}

 private:
  RefereeArrange* arrange_;
  QLabel* text_ = nullptr;
};
