/*
 * Shows entrant records as a read-only table, one row per record, with the cell texts supplied by
 * a callback of the owner. The model keeps only pointers, so a record must outlive its row.
 * Columns and callback can be set in either order, since a cell stays empty until there is a
 * callback and setting either one resets the whole model.
 */
#include "matchedit/PlayListCtrl.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <vector>

#include "platform/strings.h"

class CPlayListCtrl::Model : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(rows.size()); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(titles.size()); }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole || !i.isValid() || !text) return {};
    return text(rows[static_cast<size_t>(i.row())], i.column());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < titles.size()) return titles[section];
    return {};
  }
  // The change must happen between the two reset calls, or the view would go on using row and
  // column counts that no longer hold.
  void Reset(std::function<void()> change) {
    beginResetModel();
    change();
    endResetModel();
  }
  void Append(player* p) {
    const int n = static_cast<int>(rows.size());
    // The insertion is announced before the vector grows: with 3 rows present the new one is row
    // 3.
    beginInsertRows(QModelIndex(), n, n);
    rows.push_back(p);
    endInsertRows();
  }

  std::vector<player*> rows;
  QStringList titles;
  CellText text;
};

CPlayListCtrl::CPlayListCtrl(QWidget* parent) : QTableView(parent), model_(new Model(this)) {
  setModel(model_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setVisible(false);
  // A click on a column title does nothing: the order is the owner's.
  setSortingEnabled(false);
  horizontalHeader()->setSectionsClickable(false);
}

CPlayListCtrl::~CPlayListCtrl() = default;

void CPlayListCtrl::SetColumns(const QStringList& titles) {
  model_->Reset([&] { model_->titles = titles; });
}

void CPlayListCtrl::SetCellText(CellText text) {
  model_->Reset([&] { model_->text = std::move(text); });
}

void CPlayListCtrl::AddItem(player* p) {
  if (p) model_->Append(p);
}

// Copies the chain into the row vector once; a record linked in later shows up only through
// AddItem or another call here.
void CPlayListCtrl::SetPlayerRes(player* head) {
  head_ = head;
  model_->Reset([&] {
    model_->rows.clear();
    for (player* p = head; p; p = p->next) model_->rows.push_back(p);
  });
}

int CPlayListCtrl::GetItemCount() const { return static_cast<int>(model_->rows.size()); }

player* CPlayListCtrl::GetItemData(int row) const {
  return row >= 0 && row < GetItemCount() ? model_->rows[static_cast<size_t>(row)] : nullptr;
}

void CPlayListCtrl::paintEvent(QPaintEvent* e) {
  QTableView::paintEvent(e);
  // With rows present the normal painting is enough; an empty list has its area covered by the
  // text of string 98.
  if (GetItemCount() > 0) return;
  QPainter p(viewport());
  QRect r = viewport()->rect();
  p.fillRect(r, palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Text));
  r.setTop(r.top() + 10);
  p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(pf::LoadStr(98)));
}
