/*
 * Presents a CompeteFileList as a flat table of two columns, title and date, with the sort arrow
 * in the header. The rows stay in the list, so Reset has to follow a change or sort for the views
 * to show it.
 */
#include "eventsetup/CompeteFileModel.h"

#include <QApplication>
#include <QStyle>

CompeteFileModel::CompeteFileModel(es::CompeteFileList& list, QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), list_(list), headers_(std::move(headers)) {}

int CompeteFileModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.Size());
}

int CompeteFileModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant CompeteFileModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const size_t row = static_cast<size_t>(index.row());
  if (row >= list_.Size()) return {};
  if (index.column() == 1) return QString::fromStdString(list_.Row(row).dateText);
  // CellText may open the file to find its title, so the reading is spread over the cells a view
  // asks for. Without lookUp_ the row is shown as it stands.
  if (lookUp_) return QString::fromStdString(list_.CellText(row, 0));
  const CompeteFileRow& r = list_.Row(row);
  return QString::fromStdString(r.title.empty() ? r.file : r.title);
}

QVariant CompeteFileModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return section < headers_.size() ? headers_[section] : QVariant();
  if (role == Qt::DecorationRole) {
    // 2 is ascending, 1 descending, and -1 a column the list is not sorted by.
    const int image = list_.HeaderImage(section);
    if (image < 0) return {};
    return QApplication::style()->standardIcon(image == 2 ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
  }
  return {};
}

void CompeteFileModel::Reset() {
  beginResetModel();
  endResetModel();
  emit headerDataChanged(Qt::Horizontal, 0, 1);
}
