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
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datastore/JetCopy.h"
#include "xls_scan.h"

namespace {

// Where the reason goes: the standard output as the program found it. The
// libraries' own output (blank lines and warnings by the thousand on a
// damaged file) goes to /dev/null instead, so that it never buries the reason.
int g_reply = 1;

void QuietLibraries() {
  g_reply = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (g_reply < 0 || null < 0) {
    g_reply = 1;
  } else {
    ::dup2(null, 1);
  }
  if (null >= 0) ::close(null);
}

[[noreturn]] void Finish(bool ok, const std::string& reason, const std::string& target) {
  std::fflush(stdout);
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(target, ec);
    for (size_t at = 0; at < reason.size();) {
      const ssize_t n = ::write(g_reply, reason.data() + at, reason.size() - at);
      if (n <= 0) break;
      at += size_t(n);
    }
  }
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
// columns from 1. The library reads numbers and texts; the book's own records
// give the formulas' last results and the TRUE/FALSE cells, and tell whether
// the library read every cell they hold.
bool DumpXls(const std::string& path, const std::string& target, std::string& error) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (!in || !(all << in.rdbuf())) {
      error = "无法读取工作簿文件";
      return false;
    }
    bytes = all.str();
  }
  xlsscan::Book book;
  if (!xlsscan::Scan(bytes, book, error)) {
    error = "无法读取工作簿(文件已损坏): " + error;
    return false;
  }
  // What the book states only as a hint (its used areas, its code page) is
  // set right in a copy for the library, which gives up on a book whose
  // hints leave out its cells or name a code page it does not know.
  std::string readFrom = path;
  if (!book.hintFixes.empty()) {
    for (const auto& [at, fix] : book.hintFixes) bytes.replace(at, fix.size(), fix);
    readFrom = target + ".xls";
    std::ofstream out(readFrom, std::ios::binary | std::ios::trunc);
    if (!(out << bytes) || !out.flush()) {
      error = "无法写入临时文件";
      return false;
    }
  }
  bytes.clear();
  bytes.shrink_to_fit();
  struct Copy {
    std::string path;
    ~Copy() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove(path, ec);
    }
  } copy{readFrom == path ? std::string() : readFrom};
  const void* h = nullptr;
  // The library can say yes and hand back no book.
  if (freexl_open(readFrom.c_str(), &h) != FREEXL_OK || !h) {
    error = book.biff == 5 && book.codepage != 0 && book.codepage != 936 && book.codepage != 1252
                ? "无法读取工作簿(不支持该工作簿的代码页 " + std::to_string(book.codepage) + ")"
                : "无法读取工作簿(不是有效的 .xls 文件或已损坏)";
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
  auto putCell = [&](unsigned sheet, sqlite3_int64 row, int col, const std::string& text) {
    sqlite3_reset(cellSt);
    sqlite3_bind_int(cellSt, 1, static_cast<int>(sheet));
    sqlite3_bind_int64(cellSt, 2, row + 1);
    sqlite3_bind_int(cellSt, 3, col + 1);
    sqlite3_bind_text(cellSt, 4, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(cellSt) == SQLITE_DONE) return true;
    error = "无法写入临时文件";
    return false;
  };
  std::vector<bool> matched(book.sheets.size(), false);
  for (unsigned i = 0; ok && i < count && i < 65536; ++i) {
    const char* name = nullptr;
    freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name);
    const std::string sheetName = name ? name : "";
    sqlite3_reset(sheetSt);
    sqlite3_bind_int(sheetSt, 1, static_cast<int>(i));
    sqlite3_bind_text(sheetSt, 2, sheetName.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(sheetSt) == SQLITE_DONE;
    // The library's sheet and the records' one: the same place in both lists
    // when they are as long, else the first of the same name.
    const xlsscan::Sheet* records = nullptr;
    if (count == book.sheets.size()) {
      records = &book.sheets[i];
      matched[i] = true;
    } else {
      for (size_t k = 0; k < book.sheets.size() && !records; ++k)
        if (!matched[k] && book.sheets[k].name == sheetName) {
          records = &book.sheets[k];
          matched[k] = true;
        }
    }
    unsigned rows = 0;
    unsigned short cols = 0;
    if (!ok || freexl_select_active_worksheet(h, static_cast<unsigned short>(i)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
      if (ok && records && records->worksheet && !records->plainCells.empty()) {
        error = "无法读取工作表“" + sheetName + "”，文件可能已损坏";
        ok = false;
      }
      continue;
    }
    size_t plainRead = 0;
    for (unsigned r = 0; ok && r < rows; ++r)
      for (unsigned short c = 0; ok && c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
          error = "工作表“" + sheetName + "”的单元格读不出来，文件可能已损坏";
          ok = false;
          break;
        }
        // The records' result wins where the library saw a formula.
        if (records && records->extraCells.count({r, c})) continue;
        std::string text;
        switch (v.type) {
          case FREEXL_CELL_NULL: continue;
          case FREEXL_CELL_INT: text = std::to_string(v.value.int_value); break;
          case FREEXL_CELL_DOUBLE: text = Number(v.value.double_value); break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME: text = v.value.text_value ? v.value.text_value : ""; break;
          default: break;
        }
        if (records && records->plainCells.count({r, c})) ++plainRead;
        if (!text.empty()) ok = putCell(i, r, c, text);
      }
    if (!ok || !records) continue;
    // Cells the records hold but the library left out (outside the sheet's
    // stated size, or dropped on a damaged record) would go missing without
    // a word.
    if (plainRead < records->plainCells.size()) {
      error = "工作表“" + sheetName + "”有 " + std::to_string(records->plainCells.size() - plainRead) +
              " 个单元格读不出来(记录与工作表范围不符)，文件可能已损坏";
      ok = false;
      break;
    }
    for (const auto& [at, text] : records->extraCells)
      if (ok && !text.empty()) ok = putCell(i, at.first, at.second, text);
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
  QuietLibraries();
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
