#pragma once
// Workbooks and competition files for the roster import tests.
#include <xlsxwriter.h>

#include <QApplication>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "test_support.h"

namespace ritest {

// One cell: row and column from 0; a number when `number` is set.
struct Cell {
  int row, col;
  std::string text;
  bool number = false;
  double value = 0;
};

// A workbook with one sheet per entry of `sheets`; `inlineText` writes its
// strings inline instead of into the shared table.
inline std::string MakeXlsx(const std::string& name, const std::vector<std::pair<std::string, std::vector<Cell>>>& sheets,
                            bool inlineText = false) {
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("xl"), name);
  lxw_workbook_options opt = {};
  opt.constant_memory = inlineText ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &opt);
  for (const auto& [sheetName, cells] : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.c_str());
    for (const Cell& c : cells) {
      if (c.number)
        worksheet_write_number(ws, c.row, static_cast<lxw_col_t>(c.col), c.value, nullptr);
      else
        worksheet_write_string(ws, c.row, static_cast<lxw_col_t>(c.col), c.text.c_str(), nullptr);
    }
  }
  workbook_close(wb);
  return path;
}

// Rows of texts from A1.
inline std::vector<Cell> Rows(const std::vector<std::vector<std::string>>& rows) {
  std::vector<Cell> out;
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty()) out.push_back({static_cast<int>(r), static_cast<int>(c), rows[r][c]});
  return out;
}

inline void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace ritest
