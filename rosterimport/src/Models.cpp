/*
 * Supplies the check marks, texts, headings and sorting behind two tables, one of entrants and one
 * of worksheet rows. The base model keeps the marks in a vector apart from the row data, so
 * whatever replaces or reorders rows must treat the marks alike, inside the same model reset.
 * Entrants are held as a list of their own, while worksheet texts are read from the workbook
 * through the current column mapping at each request. That mapping is shared by reference, so
 * Remap has to follow a change to it.
 */
#include "Models.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "platform/textcodec.h"

namespace ri {

Qt::ItemFlags CheckedModel::flags(const QModelIndex& i) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (i.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool CheckedModel::setData(const QModelIndex& i, const QVariant& v, int role) {
  // Other roles and columns are refused, matching flags(), which makes column 0 alone checkable.
  if (role != Qt::CheckStateRole || i.column() != 0) return false;
  SetChecked(i.row(), v.toInt() == Qt::Checked);
  return true;
}

void CheckedModel::SetChecked(int row, bool on) {
  if (row < 0) return;
  // The marks may be fewer than the rows; Checked() reads a missing one as off, and the vector
  // grows here when needed.
  if (row >= static_cast<int>(checked_.size())) checked_.resize(row + 1, 0);
  checked_[row] = on;
  emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void CheckedModel::SetAll(bool on) {
  checked_.assign(rowCount(), on);
  // An empty table has no last row to name in the signal.
  if (rowCount()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

// ---- entrants of a source group ----

std::string EntrantModel::Text(int row, int column) const {
  // The row is not checked here; callers pass one below rowCount().
  const ImportEntry& e = rows_[row];
  char buf[32];
  switch (column) {
    case 0: return e.name;
    case 1: return e.troop;
    case 2: return e.sex ? Str(143) : Str(141);
    case 3: return e.TEL;
    case 4: return e.title;
    case 5: return e.IDNumber;
    case 6: return e.Native;
    // %g drops trailing zeros and keeps six significant digits: 1500 shows as 1500, 12.5 as 12.5.
    case 7: std::snprintf(buf, sizeof buf, "%g", e.IRating); return buf;
    case 8: std::snprintf(buf, sizeof buf, "%g", e.K); return buf;
    case 9: return std::to_string(e.compositor);
    default: return {};
  }
}

QVariant EntrantModel::data(const QModelIndex& i, int role) const {
  if (!i.isValid()) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(Text(i.row(), i.column()));
  if (role == Qt::CheckStateRole && i.column() == 0) return CheckState(i.row());
  return {};
}

QVariant EntrantModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const QStringList items = QString::fromStdString(Str(145)).split(',');
  // The heading text has an entry at position 9 that this table does not show, so column 9 takes
  // entry 10.
  const int item = section == 9 ? 10 : section;
  return item < items.size() ? items[item] : QString();
}

void EntrantModel::SetRows(std::vector<ImportEntry> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  checked_.assign(rows_.size(), 0);
  endResetModel();
}

// Sorts a list of row numbers first and then moves rows and marks in that order, so a checked
// entrant stays checked.
void EntrantModel::Sort(int column, bool ascending) {
  std::vector<size_t> order(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto less = [&](size_t a, size_t b) {
    const ImportEntry &x = rows_[a], &y = rows_[b];
    switch (column) {
      // These columns compare as numbers; as text, 1000 would come before 900.
      case 2: return x.sex < y.sex;
      case 7: return x.IRating < y.IRating;
      case 8: return x.K < y.K;
      case 9: return x.compositor < y.compositor;
      default: {
        const QString p = QString::fromStdString(Text(static_cast<int>(a), column));
        const QString q = QString::fromStdString(Text(static_cast<int>(b), column));
        return QString::compare(p, q, Qt::CaseInsensitive) < 0;
      }
    }
  };
  // Descending order swaps the arguments rather than reversing the result, so equal rows keep
  // their earlier order both ways.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ascending ? less(a, b) : less(b, a); });
  beginResetModel();
  std::vector<ImportEntry> rows;
  std::vector<char> checked;
  for (size_t i : order) {
    // Each row number occurs once in the order and the comparisons are over, so moving the entry
    // out is fine.
    rows.push_back(std::move(rows_[i]));
    checked.push_back(checked_[i]);
  }
  rows_ = std::move(rows);
  checked_ = std::move(checked);
  endResetModel();
}

// ---- worksheet rows ----

void SheetRowModel::SetSheet(const Workbook* book, int rows) {
  beginResetModel();
  // The workbook is borrowed: it must outlive its use here, or be replaced by a call with null,
  // which also sets the row count to 0.
  book_ = book;
  rows_ = book ? rows : 0;
  checked_.assign(rows_, 0);
  fields_ = map_.UsedFields();
  endResetModel();
}

void SheetRowModel::Remap() {
  beginResetModel();
  // The number of columns may change, hence the reset; the rows do not, so the marks are kept.
  fields_ = map_.UsedFields();
  endResetModel();
}

std::string SheetRowModel::FieldText(int row, int field) const {
  const unsigned col = map_.column[field];
  // Column 0 marks a field with no column assigned.
  if (!book_ || col == 0) return {};
  // Model rows count from 0 and sheet rows from 1.
  const std::string raw = book_->CellText(row + 1, static_cast<int>(col));
  std::string out;
  // Line breaks go everywhere, not just at the ends, and leave no blank: " A\r\nB " becomes "AB".
  for (char c : raw)
    if (c != '\r' && c != '\n') out += c;
  const char* ws = " \t\v\f";
  const size_t b = out.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  return out.substr(b, out.find_last_not_of(ws) - b + 1);
}

QVariant SheetRowModel::data(const QModelIndex& i, int role) const {
  if (!i.isValid() || i.column() >= static_cast<int>(fields_.size())) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(FieldText(i.row(), fields_[i.column()]));
  if (role == Qt::CheckStateRole && i.column() == 0) return CheckState(i.row());
  return {};
}

QVariant SheetRowModel::headerData(int section, Qt::Orientation o, int role) const {
  // Indexed by field number, so the order must follow the field constants.
  static const char* heads[kFieldCount] = {"姓名", "团队", "性别", "电话", "称号", "证件号",
                                           "备注", "等级分", "K值", "俱乐部", "组别"};
  // Row headings count from 1 and so agree with the sheet row that FieldText reads.
  if (o == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section >= static_cast<int>(fields_.size())) return {};
  return QString::fromUtf8(heads[fields_[section]]);
}

}  // namespace ri
