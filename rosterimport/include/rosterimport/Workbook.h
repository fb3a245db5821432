#pragma once
// Read-only access to a spreadsheet workbook (.xlsx through its XML parts,
// old .xls through the binary reader), judged by content.
#include <memory>
#include <string>
#include <vector>

#include "rosterimport/export.h"

namespace ri {

class RI_API Workbook {
 public:
  virtual ~Workbook();
  // Opens the file for reading; null with the reason in `error`.
  static std::unique_ptr<Workbook> Open(const std::string& path, std::string& error);

  virtual std::vector<std::string> SheetNames() const = 0;
  // Loads sheet `index` (0-based); false with the reason.
  virtual bool SelectSheet(int index, std::string& error) = 0;
  // The last used row and column (1-based, counted from A1) of the sheet.
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  // The displayed text of a cell (1-based); empty outside the used area.
  virtual std::string CellText(int row, int column) const = 0;
};

}  // namespace ri
