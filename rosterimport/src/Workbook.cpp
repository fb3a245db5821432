// Workbook readers: .xlsx (zip + XML parts) and .xls (binary, record by
// record in the helper process).
#include "rosterimport/Workbook.h"

#include "rosterimport/ImportEntry.h"
#include "rosterimport/IsolatedReader.h"
#include "rosterimport/XlsxParts.h"
#include "platform/strings.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace ri {

Workbook::~Workbook() = default;

namespace {

// The cells of the loaded sheet and its last used row and column.
class CellStore : public Workbook {
 public:
  int RowCount() const override { return rows_; }
  int ColumnCount() const override { return cols_; }
  std::string CellText(int row, int column) const override {
    if (row < 1 || column < 1 || row > rows_ || column > cols_) return {};
    auto it = cells_.find(Key(row, column));
    return it == cells_.end() ? std::string() : it->second;
  }

 protected:
  // Row and column each keep their own 32 bits: no two cells share a key.
  static uint64_t Key(int row, int column) {
    return static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32 | static_cast<uint32_t>(column);
  }
  void Clear() {
    cells_.clear();
    rows_ = cols_ = 0;
  }
  void Put(int row, int column, std::string text) {
    if (text.empty() || row < 1 || column < 1) return;
    if (row > rows_) rows_ = row;
    if (column > cols_) cols_ = column;
    cells_[Key(row, column)] = std::move(text);
  }

 private:
  std::unordered_map<uint64_t, std::string> cells_;
  int rows_ = 0, cols_ = 0;
};

// ---- .xlsx ----

constexpr int kStrBinaryWorkbook = 71940;

class XlsxBook : public CellStore {
 public:
  bool Load(const std::string& path, std::string& error) {
    if (file_.OpenPath(path, error)) return true;
    if (file_.BinaryWorkbook()) error = Str(kStrBinaryWorkbook);
    return false;
  }
  std::vector<std::string> SheetNames() const override { return file_.SheetNames(); }
  bool SelectSheet(int index, std::string& error) override {
    Clear();
    const bool ok = file_.ReadSheet(index, [this](int row, int column, std::string text) {
      Put(row, column, std::move(text));
    }, error);
    if (!ok) Clear();
    return ok;
  }

 private:
  xlsx::XlsxFile file_;
};

// ---- .xls ----

constexpr uint64_t kMaxCells = xlsx::Limits().maxCells;

// The cells come from the helper process (a damaged workbook must cost only
// that process): all sheets are read at once into memory, the helper's file is
// removed at once.
class XlsBook : public CellStore {
 public:
  bool Load(const std::string& path, std::string& error) {
    const std::string tmp = ReaderTempPath("workbook");
    if (!DumpXlsIsolated(path, tmp, error)) return false;
    bool tooMany = false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    if (ok && sqlite3_prepare_v2(db, "SELECT name FROM sheets ORDER BY idx", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) names_.push_back(Text(st, 0));
    } else {
      ok = false;
    }
    sqlite3_finalize(st);
    st = nullptr;
    sheets_.resize(names_.size());
    // The same bound on cells as a sheet of an .xlsx has: a workbook past it
    // is refused before it is held in memory.
    if (ok && sqlite3_prepare_v2(db, "SELECT count(*) FROM cells", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && static_cast<uint64_t>(sqlite3_column_int64(st, 0)) > kMaxCells) {
      tooMany = true;
      ok = false;
    }
    sqlite3_finalize(st);
    st = nullptr;
    if (ok && sqlite3_prepare_v2(db, "SELECT sheet, row, col, text FROM cells", -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        const sqlite3_int64 sheet = sqlite3_column_int64(st, 0);
        if (sheet < 0 || sheet >= static_cast<sqlite3_int64>(sheets_.size())) continue;
        sheets_[static_cast<size_t>(sheet)].push_back(
            {sqlite3_column_int(st, 1), sqlite3_column_int(st, 2), Text(st, 3)});
      }
    } else {
      ok = false;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    if (!ok) error = tooMany ? "工作簿的单元格过多(超过 " + std::to_string(kMaxCells) + " 个)" : "无法读取工作簿的内容";
    return ok;
  }
  std::vector<std::string> SheetNames() const override { return names_; }
  bool SelectSheet(int index, std::string& error) override {
    Clear();
    if (index < 0 || index >= static_cast<int>(sheets_.size())) {
      error = "没有这个工作表";
      return false;
    }
    for (const Cell& c : sheets_[static_cast<size_t>(index)]) Put(c.row, c.column, c.text);
    return true;
  }

 private:
  struct Cell {
    int row, column;
    std::string text;
  };
  static std::string Text(sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  std::vector<std::string> names_;
  std::vector<std::vector<Cell>> sheets_;
};

}  // namespace

std::unique_ptr<Workbook> Workbook::Open(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8] = {};
  if (!in || !in.read(reinterpret_cast<char*>(head), sizeof head)) {
    error = "无法读取文件";
    return nullptr;
  }
  in.close();
  static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(head, "PK\x03\x04", 4) == 0) {
    auto book = std::make_unique<XlsxBook>();
    if (book->Load(path, error)) return book;
    return nullptr;
  }
  if (std::memcmp(head, kCompound, 8) == 0) {
    auto book = std::make_unique<XlsBook>();
    if (book->Load(path, error)) return book;
    return nullptr;
  }
  // Excel 2.x to 4.0 saved a bare record stream that opens with its BOF
  // record (0x0009, 0x0209 or 0x0409, a few bytes long).
  if (head[0] == 0x09 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04) && head[2] >= 4 && head[2] <= 16 &&
      head[3] == 0) {
    error = pf::LoadStr(431);
    return nullptr;
  }
  error = "不是Excel工作簿";
  return nullptr;
}

}  // namespace ri
