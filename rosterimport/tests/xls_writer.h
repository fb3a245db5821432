#pragma once
// The smallest old-format workbook the binary reader takes: one compound
// file with a "Workbook" stream holding a shared string table and one sheet of
// text cells. Test-only; written from the formats' public descriptions.
#include <QString>
#include <cstdint>
#include <cstring>
#include <functional>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace ritest {

inline void Put16(std::string& b, uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); }
inline void Put32(std::string& b, uint32_t v) { Put16(b, uint16_t(v & 0xFFFF)); Put16(b, uint16_t(v >> 16)); }
inline void Record(std::string& b, uint16_t type, const std::string& body) {
  Put16(b, type);
  Put16(b, uint16_t(body.size()));
  b += body;
}
inline std::string Utf16(const std::string& utf8) {
  std::string out;
  for (QChar c : QString::fromStdString(utf8)) Put16(out, c.unicode());
  return out;
}

// Cells beside the texts, as raw records of the sheet: a formula with its
// last result (a number, a text, TRUE/FALSE or an error code) and a
// TRUE/FALSE or error cell.
inline std::string CellHead(uint16_t row, uint16_t col) {
  std::string b;
  Put16(b, row);
  Put16(b, col);
  Put16(b, 0);
  return b;
}
inline std::string Formula(uint16_t row, uint16_t col, const std::string& result8) {
  std::string b = CellHead(row, col) + result8;
  Put16(b, 0);  // flags
  Put32(b, 0);
  Put16(b, 3);  // the formula itself: the integer 1
  b += char(0x1E);
  Put16(b, 1);
  std::string rec;
  Record(rec, 0x0006, b);
  return rec;
}
inline std::string FormulaNumber(uint16_t row, uint16_t col, double v) {
  std::string r(8, '\0');
  std::memcpy(r.data(), &v, 8);
  return Formula(row, col, r);
}
inline std::string FormulaSpecial(uint16_t row, uint16_t col, uint8_t kind, uint8_t value) {
  std::string r(8, '\0');
  r[0] = char(kind);
  r[2] = char(value);
  r[6] = r[7] = char(0xFF);
  return Formula(row, col, r);
}
inline std::string FormulaText(uint16_t row, uint16_t col, const std::string& text) {
  std::string body;
  const std::string u = Utf16(text);
  Put16(body, uint16_t(u.size() / 2));
  body += char(1);
  body += u;
  std::string rec = FormulaSpecial(row, col, 0, 0);
  Record(rec, 0x0207, body);
  return rec;
}
inline std::string BoolErr(uint16_t row, uint16_t col, uint8_t value, bool error) {
  std::string b = CellHead(row, col);
  b += char(value);
  b += char(error ? 1 : 0);
  std::string rec;
  Record(rec, 0x0205, b);
  return rec;
}

// What a test changes in a written book: records added to the sheet, the
// sheet's stated row count, and the workbook stream as a whole (to damage it).
struct XlsExtras {
  std::string sheetRecords;
  int statedRows = -1;
  std::function<void(std::string& stream, size_t sheetAt)> damage;
};

// rows[r][c] is the text of sheet cell (r, c), from A1; empty cells are left out.
inline void WriteXls(const std::string& path, const std::string& sheetName,
                     const std::vector<std::vector<std::string>>& rows, const XlsExtras& extras = {}) {
  std::vector<std::string> strings;
  std::map<std::string, uint32_t> index;
  for (const auto& row : rows)
    for (const auto& t : row)
      if (!t.empty() && !index.count(t)) {
        index[t] = uint32_t(strings.size());
        strings.push_back(t);
      }
  auto bof = [](uint16_t kind) {
    std::string b;
    Put16(b, 0x0600);
    Put16(b, kind);
    Put16(b, 0x0DBB);
    Put16(b, 0x07CC);
    Put32(b, 0);
    Put32(b, 0x06);
    return b;
  };
  std::string sst;
  Put32(sst, uint32_t(strings.size()));
  Put32(sst, uint32_t(strings.size()));
  for (const auto& s : strings) {
    const std::string u = Utf16(s);
    Put16(sst, uint16_t(u.size() / 2));
    sst += char(1);
    sst += u;
  }
  std::string cp;
  Put16(cp, 1200);
  std::string globals;
  Record(globals, 0x0809, bof(0x0005));
  Record(globals, 0x0042, cp);
  Record(globals, 0x00FC, sst);
  const std::string name = Utf16(sheetName);
  std::string sheetRec;
  const size_t boundAt = globals.size();
  Put32(sheetRec, 0);
  sheetRec += char(0);
  sheetRec += char(0);
  sheetRec += char(name.size() / 2);
  sheetRec += char(1);
  sheetRec += name;
  Record(globals, 0x0085, sheetRec);
  Record(globals, 0x000A, "");
  const uint32_t sheetPos = uint32_t(globals.size());
  globals.replace(boundAt + 4, 4, std::string(reinterpret_cast<const char*>(&sheetPos), 4));
  std::string sheet;
  Record(sheet, 0x0809, bof(0x0010));
  size_t maxCol = 0;
  for (const auto& r : rows) maxCol = std::max(maxCol, r.size());
  std::string dim;
  Put32(dim, 0);
  Put32(dim, uint32_t(extras.statedRows >= 0 ? size_t(extras.statedRows) : rows.size()));
  Put16(dim, 0);
  Put16(dim, uint16_t(maxCol));
  Put16(dim, 0);
  Record(sheet, 0x0200, dim);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].empty()) continue;
      std::string cell;
      Put16(cell, uint16_t(r));
      Put16(cell, uint16_t(c));
      Put16(cell, 0);
      Put32(cell, index[rows[r][c]]);
      Record(sheet, 0x00FD, cell);
    }
  sheet += extras.sheetRecords;
  Record(sheet, 0x000A, "");
  std::string stream = globals + sheet;
  if (extras.damage) extras.damage(stream, sheetPos);
  const uint32_t streamSize = uint32_t(std::max<size_t>(stream.size(), 4096));
  stream.resize((streamSize + 511) / 512 * 512, '\0');
  const uint32_t n = uint32_t(stream.size() / 512);
  // Compound file: header, FAT (sector 0), directory (sector 1), stream (2..).
  std::string head;
  head += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  head += std::string(16, '\0');
  Put16(head, 0x003E);
  Put16(head, 0x0003);
  Put16(head, 0xFFFE);
  Put16(head, 0x0009);
  Put16(head, 0x0006);
  head += std::string(6, '\0');
  Put32(head, 0);
  Put32(head, 1);
  Put32(head, 1);
  Put32(head, 0);
  Put32(head, 0x1000);
  Put32(head, 0xFFFFFFFE);
  Put32(head, 0);
  Put32(head, 0xFFFFFFFE);
  Put32(head, 0);
  Put32(head, 0);
  for (int i = 1; i < 109; ++i) Put32(head, 0xFFFFFFFF);
  std::string fat;
  Put32(fat, 0xFFFFFFFD);
  Put32(fat, 0xFFFFFFFE);
  for (uint32_t i = 0; i < n; ++i) Put32(fat, i + 1 < n ? 2 + i + 1 : 0xFFFFFFFE);
  fat.resize(512, '\xFF');
  auto entry = [](const std::string& nm, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    std::string e = Utf16(nm);
    const uint16_t len = nm.empty() ? 0 : uint16_t(e.size() + 2);
    e.resize(64, '\0');
    Put16(e, len);
    e += char(type);
    e += char(1);
    Put32(e, 0xFFFFFFFF);
    Put32(e, 0xFFFFFFFF);
    Put32(e, child);
    e += std::string(16 + 4 + 16, '\0');
    Put32(e, start);
    Put32(e, size);
    Put32(e, 0);
    return e;
  };
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 2, streamSize) +
                    entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
  std::ofstream(path, std::ios::binary) << head << fat << dir << stream;
}

}  // namespace ritest
