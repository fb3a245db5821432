// pairvix_reader: reads an outside file that the libraries behind it may
// choke on (old Jet databases, .xls workbooks) in a process of its own, so
// that a file which makes a reader loop, eat memory or crash costs only this
// process. The program starts it with time and memory limits and reads the
// result from the SQLite file it writes.
//
//   pairvix_reader jet <database> <target> <table>...   the tables, copied
//   pairvix_reader xls <workbook> <target>              every sheet's cells
//
// Exit status 0 when the target is whole; otherwise 1 with the reason, in
// UTF-8, on the standard output, and no target.
#include <freexl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "datastore/JetCopy.h"

namespace {

[[noreturn]] void Finish(bool ok, const std::string& reason, const std::string& target) {
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    std::fputs(reason.c_str(), stdout);
  }
  std::fflush(stdout);
  // Straight out: the libraries' leftovers are the system's to free.
  _exit(ok ? 0 : 1);
}

std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The sheets and the non-empty cells of an .xls as the workbook reader shows
// them: tables sheets(idx, name) and cells(sheet, row, col, text), rows and
// columns from 1.
bool DumpXls(const std::string& path, const std::string& target, std::string& error) {
  const void* h = nullptr;
  if (freexl_open(path.c_str(), &h) != FREEXL_OK) {
    error = "无法读取工作簿(不是有效的 .xls 文件或已损坏)";
    return false;
  }
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                         "CREATE TABLE sheets(idx INTEGER PRIMARY KEY, name TEXT);"
                         "CREATE TABLE cells(sheet INTEGER, row INTEGER, col INTEGER, text TEXT);",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) error = "无法写入临时文件";
  sqlite3_stmt* sheetSt = nullptr;
  sqlite3_stmt* cellSt = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO sheets VALUES (?,?)", -1, &sheetSt, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "INSERT INTO cells VALUES (?,?,?,?)", -1, &cellSt, nullptr) == SQLITE_OK;
  unsigned count = 0;
  if (ok && freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
    error = "无法读取工作表目录";
    ok = false;
  }
  for (unsigned i = 0; ok && i < count && i < 65536; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name);
    sqlite3_reset(sheetSt);
    sqlite3_bind_int(sheetSt, 1, static_cast<int>(i));
    sqlite3_bind_text(sheetSt, 2, name ? name : "", -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(sheetSt) == SQLITE_DONE;
    unsigned rows = 0;
    unsigned short cols = 0;
    // A sheet that cannot be selected is listed and shows no cells.
    if (!ok || freexl_select_active_worksheet(h, static_cast<unsigned short>(i)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
      continue;
    for (unsigned r = 0; ok && r < rows; ++r)
      for (unsigned short c = 0; ok && c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
        std::string text;
        switch (v.type) {
          case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
          case FREEXL_CELL_DOUBLE: text = Number(v.value.double_value); break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
          default: break;
        }
        if (text.empty()) continue;
        sqlite3_reset(cellSt);
        sqlite3_bind_int(cellSt, 1, static_cast<int>(i));
        sqlite3_bind_int64(cellSt, 2, static_cast<sqlite3_int64>(r) + 1);
        sqlite3_bind_int(cellSt, 3, c + 1);
        sqlite3_bind_text(cellSt, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(cellSt) == SQLITE_DONE;
        if (!ok) error = "无法写入临时文件";
      }
  }
  sqlite3_finalize(sheetSt);
  sqlite3_finalize(cellSt);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok && error.empty()) error = "无法写入临时文件";
  sqlite3_close(db);
  freexl_close(h);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 3 || (args[0] != "jet" && args[0] != "xls")) {
    std::fputs("usage: pairvix_reader jet <database> <target> <table>... | xls <workbook> <target>\n", stderr);
    return 2;
  }
  const std::string& source = args[1];
  const std::string& target = args[2];
  std::error_code ec;
  std::filesystem::remove(target, ec);
  std::string error;
  bool ok = false;
  if (args[0] == "jet") {
    const std::vector<std::string> tables(args.begin() + 3, args.end());
    ok = ds::CopyJetTables(source, target, tables, error);
  } else {
    ok = DumpXls(source, target, error);
  }
  Finish(ok, error, target);
}
