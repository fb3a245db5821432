#pragma once
// Table models of the entrant page and the spreadsheet page: texts supplied
// on demand, a check box in the first column.
#include <QAbstractTableModel>
#include <vector>

#include "rosterimport/ImportEntry.h"
#include "rosterimport/SheetImport.h"
#include "rosterimport/Workbook.h"

namespace ri {

class CheckedModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  Qt::ItemFlags flags(const QModelIndex& i) const override;
  bool setData(const QModelIndex& i, const QVariant& v, int role) override;
  bool Checked(int row) const { return row >= 0 && row < static_cast<int>(checked_.size()) && checked_[row]; }
  void SetChecked(int row, bool on);
  void SetAll(bool on);

 protected:
  QVariant CheckState(int row) const { return Checked(row) ? Qt::Checked : Qt::Unchecked; }
  std::vector<char> checked_;
};

class EntrantModel : public CheckedModel {
 public:
  using CheckedModel::CheckedModel;
  int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
  int columnCount(const QModelIndex& = {}) const override { return 10; }
  QVariant data(const QModelIndex& i, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void SetRows(std::vector<ImportEntry> rows);
  void Sort(int column, bool ascending);
  const ImportEntry& Entry(int row) const { return rows_[row]; }
  std::string Text(int row, int column) const;

 private:
  std::vector<ImportEntry> rows_;
};

class SheetRowModel : public CheckedModel {
 public:
  SheetRowModel(const SheetMapping& map, QObject* parent) : CheckedModel(parent), map_(map) {}
  int rowCount(const QModelIndex& = {}) const override { return rows_; }
  int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(fields_.size()); }
  QVariant data(const QModelIndex& i, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void SetSheet(const Workbook* book, int rows);
  // After a change of the fields in use or of their columns.
  void Remap();
  // The text list row `row` shows for `field` (stripped, no CR/LF).
  std::string FieldText(int row, int field) const;

 private:
  const SheetMapping& map_;
  const Workbook* book_ = nullptr;
  int rows_ = 0;
  std::vector<int> fields_{kName, kTeam};
};

}  // namespace ri
