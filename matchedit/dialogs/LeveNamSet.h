#pragma once
// The level-difference dialog: edits the values of the level titles and the
// cap on handicap stones. It works on the list it is given (the caller passes
// a copy and decides what to keep); titles are shown, never edited.
#include <QDialog>

#include "matchedit/levels.h"

class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

class CLeveNamSet : public QDialog {
  Q_OBJECT

 public:
  // Object names of the controls, for tests and style sheets.
  static constexpr const char* kMaxRzsEdit = "editMaxRzs";  // control 3109
  static constexpr const char* kLevelList = "listLevels";   // control 1113
  static constexpr const char* kOkButton = "buttonOk";
  static constexpr const char* kCancelButton = "buttonCancel";

  CLeveNamSet(structLevel* head, QWidget* parent = nullptr);
  ~CLeveNamSet() override;

  // The handicap cap, exchanged with the edit field on open and on OK.
  unsigned int MaxRzs = 0;

  int exec() override;

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();
  void OnCellChanged(QTableWidgetItem* item);

  structLevel* head_;
  QLineEdit* editMaxRzs_ = nullptr;
  QTableWidget* list_ = nullptr;
  bool filling_ = false;
};
