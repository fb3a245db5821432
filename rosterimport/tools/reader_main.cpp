// pairvix_reader: reads an outside file that its readers may choke on (old
// Jet databases through libmdb, .xls workbooks) in a process of its own, so
// that a file which makes a reader loop, eat memory or crash costs only this
// process. The program starts it with time and memory limits and reads the
// result from the SQLite file it writes.
//
//   pairvix_reader jet <database> <target> <table>...   the tables, copied
//   pairvix_reader xls <workbook> <target>              every sheet's cells
//
// Exit status 0 when the target is whole; otherwise 1 with the reason, in
// UTF-8, on the standard output, and no target.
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
#include "platform/format.h"
#include "platform/strings.h"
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

// The sheets and the non-empty cells of an .xls as the workbook reader shows
// them: tables sheets(idx, name) and cells(sheet, row, col, text), rows and
// columns from 1, every cell as the book's own records give it.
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
    if (book.refusal == xlsscan::Refusal::Encrypted)
      error = pf::LoadStr(430);
    else if (book.refusal == xlsscan::Refusal::CodePage)
      error = pf::Format(pf::LoadStr(432).c_str(), unsigned(book.codepage));
    else
      error = "无法读取工作簿(文件已损坏): " + error;
    return false;
  }
  bytes.clear();
  bytes.shrink_to_fit();
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db,
                         "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                         "CREATE TABLE sheets(idx INTEGER PRIMARY KEY, name TEXT);"
                         "CREATE TABLE cells(sheet INTEGER, row INTEGER, col INTEGER, text TEXT);",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* sheetSt = nullptr;
  sqlite3_stmt* cellSt = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO sheets VALUES (?,?)", -1, &sheetSt, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "INSERT INTO cells VALUES (?,?,?,?)", -1, &cellSt, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < book.sheets.size(); ++i) {
    const xlsscan::Sheet& sheet = book.sheets[i];
    sqlite3_reset(sheetSt);
    sqlite3_bind_int64(sheetSt, 1, sqlite3_int64(i));
    sqlite3_bind_text(sheetSt, 2, sheet.name.data(), static_cast<int>(sheet.name.size()), SQLITE_TRANSIENT);
    ok = sqlite3_step(sheetSt) == SQLITE_DONE;
    for (size_t k = 0; ok && k < sheet.cells.size(); ++k) {
      const xlsscan::Cell& c = sheet.cells[k];
      if (c.text.empty()) continue;
      sqlite3_reset(cellSt);
      sqlite3_bind_int64(cellSt, 1, sqlite3_int64(i));
      sqlite3_bind_int64(cellSt, 2, sqlite3_int64(c.row) + 1);
      sqlite3_bind_int(cellSt, 3, c.col + 1);
      sqlite3_bind_text(cellSt, 4, c.text.data(), static_cast<int>(c.text.size()), SQLITE_TRANSIENT);
      ok = sqlite3_step(cellSt) == SQLITE_DONE;
    }
  }
  sqlite3_finalize(sheetSt);
  sqlite3_finalize(cellSt);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) error = "无法写入临时文件";
  sqlite3_close(db);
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
