#pragma once
// Check lists that mark entrants: CNameList withdraws entrants from the
// current round or lets withdrawn ones rejoin; CTroopSele ticks the members
// who count for their team, or the entrants a report covers.
#include <QDialog>
#include <vector>

#include "matchedit/export.h"

struct player;
class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;

class ME_API CNameList : public QDialog {
  Q_OBJECT
 public:
  // mode 1 withdrawal, 2 rejoin, 0 plain choice.
  explicit CNameList(char mode, QWidget* parent = nullptr);
  // Fills the list from the entrants (team columns when `teamColumns` is
  // non-zero) and runs it: on OK the number of ticked rows, else 0.
  int Run(player* head, short teamColumns);
  void Fill(player* head, short teamColumns);

  // A click on a column header: ascending, then descending, then the order
  // the list was filled in.
  void SortColumn(int column);
  void accept() override;
  int Ticked() const { return ticked_; }

 private:
  char mode_;
  bool team_ = false;
  std::vector<player*> rows_;  // in fill order
  QTreeWidget* list_ = nullptr;
  QCheckBox* all_ = nullptr;
  int sortColumn_ = -1;
  int sortClicks_ = 0;
  int ticked_ = 0;
};

class ME_API CTroopSele : public QDialog {
  Q_OBJECT
 public:
  // purpose 0: `bTroop` of the entrants that belong to a team; otherwise the
  // report selection of every entrant.
  CTroopSele(player* entrants, int purpose, QWidget* parent = nullptr);
  void accept() override;

 private:
  player* head_;
  int purpose_;
  std::vector<std::pair<player*, QTreeWidgetItem*>> items_;
  QTreeWidget* tree_ = nullptr;
};
