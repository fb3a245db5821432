#pragma once
// The on-stage draw of start numbers: the operator chooses the entrants who
// take part, they draw in the draw window, and each chosen entrant takes the
// number of the card it turned. The numbers drawn are the chosen entrants'
// own numbers, permuted among them; saving is the caller's.
#include <QDialog>
#include <string>
#include <vector>

#include "lots/export.h"

struct player;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class BALLOT_API CBallotSet : public QDialog {
  Q_OBJECT
 public:
  CBallotSet(player* list, QWidget* parent = nullptr);

  QString title;                 // exchanged with control 5002 on OK
  std::vector<player*> chosen;   // the draw's entrants, after OK

  int exec() override;
  void accept() override;

 private:
  void Fill();
  void MoveAll(bool toChosen);
  void MoveOne(bool toChosen);

  std::vector<player*> avail_, chosen_;
  int availMark_ = -1, chosenMark_ = -1;
  QLineEdit* titleEdit_;
  QTableWidget* availList_;
  QTableWidget* chosenList_;
  QLabel* availCount_;
  QLabel* chosenCount_;
  QPushButton *allIn_, *oneIn_, *oneOut_, *allOut_;
};

class BALLOT_API CBalotShow {
 public:
  CBalotShow() = default;
  virtual ~CBalotShow() = default;
  CBalotShow(const CBalotShow&) = default;
  CBalotShow& operator=(const CBalotShow&) = default;

  // False when the operator cancelled the choice (nothing changed); true
  // otherwise, the chosen records then carrying their drawn numbers when the
  // draw was completed.
  bool BallotStart(player* list, const std::string& title, QWidget* parent);
};
