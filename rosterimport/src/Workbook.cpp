// Workbook readers: .xlsx (zip + XML parts) and .xls (binary, through freexl).
#include "rosterimport/Workbook.h"

#include <freexl.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>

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
  static long long Key(int row, int column) { return static_cast<long long>(row) * 65536 + column; }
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
  static std::string Number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
  }

 private:
  std::unordered_map<long long, std::string> cells_;
  int rows_ = 0, cols_ = 0;
};

// ---- .xlsx ----

class XlsxBook : public CellStore {
 public:
  ~XlsxBook() override {
    if (zip_) zip_close(zip_);
  }
  bool Load(const std::string& path, std::string& error) {
    int ze = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &ze);
    if (!zip_) {
      error = "无法打开压缩包";
      return false;
    }
    pugi::xml_document book, rels;
    if (!ReadXml("xl/workbook.xml", book) || !ReadXml("xl/_rels/workbook.xml.rels", rels)) {
      error = "缺少工作簿部件";
      return false;
    }
    std::unordered_map<std::string, std::string> targets;
    for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
      targets[r.attribute("Id").value()] = r.attribute("Target").value();
    for (pugi::xml_node s : book.child("workbook").child("sheets").children("sheet")) {
      std::string target = targets[s.attribute("r:id").value()];
      if (target.empty()) continue;
      if (target[0] == '/')
        target = target.substr(1);
      else
        target = "xl/" + target;
      names_.push_back(s.attribute("name").value());
      parts_.push_back(target);
    }
    pugi::xml_document sst;
    if (ReadXml("xl/sharedStrings.xml", sst))
      for (pugi::xml_node si : sst.child("sst").children("si")) shared_.push_back(RichText(si));
    return true;
  }
  std::vector<std::string> SheetNames() const override { return names_; }
  bool SelectSheet(int index, std::string& error) override {
    Clear();
    if (index < 0 || index >= static_cast<int>(parts_.size())) {
      error = "没有这个工作表";
      return false;
    }
    pugi::xml_document doc;
    if (!ReadXml(parts_[index], doc)) {
      error = "无法读取工作表 " + names_[index];
      return false;
    }
    int rowNo = 0;
    for (pugi::xml_node row : doc.child("worksheet").child("sheetData").children("row")) {
      rowNo = row.attribute("r") ? row.attribute("r").as_int() : rowNo + 1;
      int colNo = 0;
      for (pugi::xml_node c : row.children("c")) {
        int r = rowNo;
        colNo = c.attribute("r") ? ParseRef(c.attribute("r").value(), r) : colNo + 1;
        Put(r, colNo, CellValue(c));
      }
    }
    return true;
  }

 private:
  bool ReadXml(const std::string& name, pugi::xml_document& doc) {
    zip_stat_t st;
    if (zip_stat(zip_, name.c_str(), 0, &st) != 0) return false;
    zip_file_t* f = zip_fopen(zip_, name.c_str(), 0);
    if (!f) return false;
    std::string data(st.size, '\0');
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (got != static_cast<zip_int64_t>(st.size)) return false;
    return static_cast<bool>(doc.load_buffer(data.data(), data.size()));
  }
  // The plain text of a string item: its <t>, or the <t> of each rich run.
  static std::string RichText(pugi::xml_node si) {
    if (pugi::xml_node t = si.child("t")) return t.text().get();
    std::string out;
    for (pugi::xml_node r : si.children("r")) out += r.child("t").text().get();
    return out;
  }
  // "B3" → column 2, row 3.
  static int ParseRef(const char* ref, int& row) {
    int col = 0;
    const char* p = ref;
    for (; *p >= 'A' && *p <= 'Z'; ++p) col = col * 26 + (*p - 'A' + 1);
    if (*p) row = std::atoi(p);
    return col;
  }
  std::string CellValue(pugi::xml_node c) const {
    const std::string type = c.attribute("t").value();
    if (type == "inlineStr") return RichText(c.child("is"));
    const char* v = c.child("v").text().get();
    if (!*v) return {};
    if (type == "s") {
      const size_t i = std::strtoul(v, nullptr, 10);
      return i < shared_.size() ? shared_[i] : std::string();
    }
    if (type == "str" || type == "e") return v;
    if (type == "b") return std::strcmp(v, "1") == 0 ? "TRUE" : "FALSE";
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end && *end == '\0' ? Number(d) : std::string(v);
  }

  zip_t* zip_ = nullptr;
  std::vector<std::string> names_, parts_, shared_;
};

// ---- .xls ----

class XlsBook : public CellStore {
 public:
  ~XlsBook() override {
    if (h_) freexl_close(h_);
  }
  bool Load(const std::string& path, std::string& error) {
    if (freexl_open(path.c_str(), &h_) != FREEXL_OK) {
      h_ = nullptr;
      error = "无法读取工作簿";
      return false;
    }
    unsigned count = 0;
    freexl_get_info(h_, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned i = 0; i < count; ++i) {
      const char* name = nullptr;
      freexl_get_worksheet_name(h_, static_cast<unsigned short>(i), &name);
      names_.push_back(name ? name : "");
    }
    return true;
  }
  std::vector<std::string> SheetNames() const override { return names_; }
  bool SelectSheet(int index, std::string& error) override {
    Clear();
    unsigned rows = 0;
    unsigned short cols = 0;
    if (index < 0 || index >= static_cast<int>(names_.size()) ||
        freexl_select_active_worksheet(h_, static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h_, &rows, &cols) != FREEXL_OK) {
      error = "无法读取工作表";
      return false;
    }
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h_, r, c, &v) != FREEXL_OK) continue;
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
        Put(static_cast<int>(r) + 1, c + 1, std::move(text));
      }
    return true;
  }

 private:
  const void* h_ = nullptr;
  std::vector<std::string> names_;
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
  error = "不是Excel工作簿";
  return nullptr;
}

}  // namespace ri
