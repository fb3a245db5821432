#pragma once
// Start numbers typed by hand ("手工快速抽签"): giving the selected entrant a
// new number swaps it with the entrant that held that number, so the numbers
// stay a permutation.
#include <QDialog>

#include "engine/export.h"
#include "matchedit/player.h"

class QLineEdit;
class QTableWidget;

class SUM_API CSdCode {
 public:
  CSdCode();
  ~CSdCode();
  // Runs the dialog over the list; 1 when it ended with "确认", else 0.
  int PardonCode(player* list);
};

class SUM_API CNameArrangeDlg : public QDialog {
 public:
  static constexpr const char* kList = "list10003";
  static constexpr const char* kNumber = "edit10004";
  static constexpr const char* kSet = "button10005";
  static constexpr const char* kHelp = "button1129";
  static constexpr const char* kOk = "buttonOK";
  static constexpr const char* kCancel = "buttonCancel";

  explicit CNameArrangeDlg(player* list, QWidget* parent = nullptr);

  // "设定": gives the selected row the typed number. False (with the range
  // message shown) when the number is out of range.
  bool OnSet();
  // "确认": writes the rows' numbers to the entrants and closes.
  void OnOK();

  int HighestNumber() const { return highest_; }

 private:
  player* list_ = nullptr;
  unsigned newNumber_ = 1;
  int highest_ = 100;
  QTableWidget* table_ = nullptr;
  QLineEdit* edit_ = nullptr;
};
