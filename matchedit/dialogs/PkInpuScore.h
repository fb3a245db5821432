#pragma once
// "成绩录入" of a card-game table: the level each side reached, or a win by
// forfeit, turned into level points and match points. OK writes the two
// teams' round records in memory; the caller saves them.
#include <QDialog>

#include "CardResults.h"
#include "matchedit/player.h"

class QComboBox;
class QLabel;

class CPkInpuScoreDlg : public QDialog {
  Q_OBJECT
 public:
  CPkInpuScoreDlg(unsigned char naming, disk* table, stuctPk_ScoreGrade* scoring,
                  QWidget* parent = nullptr);
  // False when there is no table (the dialog then ends cancelled).
  bool OnInitDialog();

 public slots:
  void accept() override;

 private:
  void OnChanged(bool leftChanged);
  void Recompute();

  disk* table_;
  stuctPk_ScoreGrade* scoring_;
  unsigned char naming_;
  pk::Mode mode_ = pk::kBoth;
  player* left_ = nullptr;
  player* right_ = nullptr;
  pk::Points points_;
  QComboBox* leftBox_;
  QComboBox* rightBox_;
  QLabel* values_[4];
  bool coupling_ = false;
};
