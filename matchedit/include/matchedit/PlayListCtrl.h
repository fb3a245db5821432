#pragma once
// A list of entrant records for a dialog: each row holds its record, and the
// texts of its cells are asked of the owner when they are shown, so the list
// copies nothing. An empty list says so in its body.
#include <QTableView>
#include <QStringList>
#include <functional>

#include "matchedit/export.h"
#include "matchedit/player.h"

class ME_API CPlayListCtrl : public QTableView {
  Q_OBJECT
 public:
  // The owner's answer for one cell of a record.
  using CellText = std::function<QString(const player* p, int column)>;

  explicit CPlayListCtrl(QWidget* parent = nullptr);
  ~CPlayListCtrl() override;

  void SetColumns(const QStringList& titles);
  void SetCellText(CellText text);
  // Appends a row for `p`; a null record adds nothing.
  void AddItem(player* p);
  // Empties the list and adds every record of the list that starts at `head`.
  void SetPlayerRes(player* head);
  int GetItemCount() const;
  // The record of a row, or null.
  player* GetItemData(int row) const;
  player* GetHead() const { return head_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  class Model;
  Model* model_;
  player* head_ = nullptr;
};
