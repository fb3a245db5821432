#pragma once
// "成绩录入": the scores of the two entrants of one table, from which both
// results follow. Writes the entrants' round records in memory; the caller
// saves them.
#include <QDialog>

#include "matchedit/player.h"
#include "matchedit/records.h"

class QLabel;
class QLineEdit;

class CInputScoreDlg : public QDialog {
  Q_OBJECT
 public:
  CInputScoreDlg(disk* table, player* teams, fGroup* group, QWidget* parent = nullptr);
  // False when there is no table to show (nothing to enter).
  bool OnInitDialog();

 public slots:
  void accept() override;

 private:
  struct Side {
    player* entrant = nullptr;
    Rival* round = nullptr;
    QLabel* number = nullptr;
    QLabel* name = nullptr;
    QLabel* troop = nullptr;
    QLineEdit* score = nullptr;
  };
  void FillSide(Side& s);

  disk* table_;
  player* teams_;
  fGroup* group_;
  QLabel* tableNumber_;
  Side left_, right_;
};
