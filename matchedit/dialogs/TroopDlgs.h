#pragma once
// The team form (template 3001) shared by the new-team wizard and the team
// editor, the team editor itself, and the playing-order editor.
#include <QDialog>
#include <string>
#include <vector>

#include "matchedit/player.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

// The controls of template 3001, named by their ids.
struct TroopFormControls {
  QLabel* numberLabel;  // 3075
  QLineEdit* number;    // 1041
  QLineEdit* name;      // 1042
  QLineEdit* troop;     // 1017
  QCheckBox* seed;      // 1050
  QSpinBox* fouls;      // 1145 (with its spin 3029)
  QLineEdit* aux;       // 3085
  QRadioButton* ranking[3];  // 1410-1412
  QListWidget* list;    // 1113
  QPushButton* up;      // 1031
  QPushButton* down;    // 1032
  QPushButton* add;     // 1076
  QPushButton* edit;    // 1473
  QPushButton* del;     // 1474

  // Builds the form into `dlg` (with OK and Cancel).
  static TroopFormControls* Build(QDialog* dlg);
  int Ranking() const;
  void SetRanking(int choice);
  // Enables the arrows by the selection (first/last), and edit/delete when a
  // member is selected.
  void UpdateButtons(bool withEdit);
};

// "团队": a team's fields and the order of its members. The facade fills the
// values and reads them back after OK.
class CEditTroop : public QDialog {
  Q_OBJECT
 public:
  CEditTroop(player* team, int kind, int numberEditable, QWidget* parent = nullptr);
  ~CEditTroop() override;

  unsigned int Number = 0;
  std::string Name;
  std::string Troop;
  int bSeeds = 0;
  int Ranking = 0;
  int Sumwarning = 0;
  float Auxiliary = 0.0f;
  int OrderChanged = 0;

  int exec() override;
 public slots:
  void accept() override;

 private:
  void Move(int delta);

  struct Item {
    int number;
    player* member;
  };
  TroopFormControls* f_;
  player* team_;
  int kind_;
  int numberEditable_;
  std::vector<Item> items_;
};

// "团体成员出场顺序编辑": the order in which a team's members sit on the boards
// of the current round. Ends with OK only when the order changed; the fouls
// and auxiliary score are read either way.
class CEditRoopPlayDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CEditRoopPlayDlg(player* team, QWidget* parent = nullptr);

  int Sumwarning = 0;
  float Auxiliary = 0.0f;

  int exec() override;
 public slots:
  void accept() override;

 private:
  void Move(int delta);
  void FillRow(int row);

  player* team_;
  std::vector<player*> order_;
  QSpinBox* fouls_;
  QLineEdit* aux_;
  QTableWidget* list_;
};
