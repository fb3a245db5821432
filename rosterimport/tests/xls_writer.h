#pragma once
// Old-format workbooks the binary reader takes: one compound file with a
// "Workbook" stream holding a shared string table and one sheet of texts,
// numbers and formulas, laid out bare or in row blocks as spreadsheet
// programs write them. Test-only; written from the formats' public
// descriptions.
#include <QString>
#include <algorithm>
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
  // Lay the cells out as spreadsheet programs do: an INDEX after the sheet's
  // opening record, then blocks of 32 rows, each its ROW records, its cells
  // and a DBCELL pointing back at them.
  bool rowBlocks = false;
  // The columns every ROW record states (first, last + 1) instead of the
  // row's own: writers count formatted columns too.
  int rowFirstColumn = -1, rowEndColumn = -1;
};


// One cell of a sheet: a shared text, a number, or a formula with its last
// result (a number, or a text in the STRING record after it).
struct XlsCell {
  // Blank: a formatted cell without a value (BLANK, or MULBLANK for a run of
  // them), as spreadsheet programs write for borders and colours.
  enum Kind { Empty, Text, Number, FormulaNumber, FormulaText, Blank } kind = Empty;
  std::string text;
  double value = 0;
};
inline XlsCell TextCell(std::string t) { return {t.empty() ? XlsCell::Empty : XlsCell::Text, std::move(t), 0}; }
inline XlsCell NumberCell(double v) { return {XlsCell::Number, {}, v}; }
inline XlsCell FormulaNumberCell(double v) { return {XlsCell::FormulaNumber, {}, v}; }
inline XlsCell FormulaTextCell(std::string t) { return {XlsCell::FormulaText, std::move(t), 0}; }
inline XlsCell BlankCell() { return {XlsCell::Blank, {}, 0}; }

// One sheet of a book, and what the book says about its texts: the code page
// in its CODEPAGE record, and sheet names in one byte per character (the
// "compressed" form writers use for names of Latin-1 letters only).
struct XlsSheet {
  std::string name;
  std::vector<std::vector<XlsCell>> rows;
  XlsExtras extras;
};
struct XlsBookStyle {
  uint16_t codepage = 1200;
  bool compressedNames = false;
};
inline bool Latin1Only(const std::string& utf8) {
  for (QChar c : QString::fromStdString(utf8))
    if (c.unicode() > 0xFF) return false;
  return true;
}

// A compound file holding one stream, `streamName`, of at least 4,096 bytes
// (so that it lies in whole sectors, not in the mini stream).
inline void WriteCompound(const std::string& path, const std::string& streamName, const std::string& content) {
  std::string stream = content;
  const uint32_t streamSize = uint32_t(std::max<size_t>(stream.size(), 4096));
  stream.resize((streamSize + 511) / 512 * 512, '\0');
  const uint32_t n = uint32_t(stream.size() / 512);
  // Compound file: header, FAT (sectors 0..f-1), directory (f), stream
  // (f+1..).
  uint32_t f = 1;
  while (f * 128 < f + 1 + n) ++f;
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
  Put32(head, f);
  Put32(head, f);
  Put32(head, 0);
  Put32(head, 0x1000);
  Put32(head, 0xFFFFFFFE);
  Put32(head, 0);
  Put32(head, 0xFFFFFFFE);
  Put32(head, 0);
  for (uint32_t i = 0; i < 109; ++i) Put32(head, i < f ? i : 0xFFFFFFFF);
  std::string fat;
  for (uint32_t i = 0; i < f; ++i) Put32(fat, 0xFFFFFFFD);
  Put32(fat, 0xFFFFFFFE);
  for (uint32_t i = 0; i < n; ++i) Put32(fat, i + 1 < n ? f + 1 + i + 1 : 0xFFFFFFFE);
  fat.resize(512 * f, '\xFF');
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
  std::string dir = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry(streamName, 2, 0xFFFFFFFF, f + 1, streamSize) +
                    entry("", 0, 0xFFFFFFFF, 0, 0) + entry("", 0, 0xFFFFFFFF, 0, 0);
  std::ofstream(path, std::ios::binary) << head << fat << dir << stream;
}

// Each sheet's rows[r][c] is its cell (r, c), from A1; empty cells are left
// out. DIMENSIONS states the rows and columns that hold values (formatted
// blanks past them left outside, as writers do).
inline void WriteXlsBook(const std::string& path, const std::vector<XlsSheet>& sheets,
                         const XlsBookStyle& style = {}) {
  std::vector<std::string> strings;
  std::map<std::string, uint32_t> index;
  for (const auto& sh : sheets)
    for (const auto& row : sh.rows)
      for (const auto& c : row)
        if (c.kind == XlsCell::Text && !index.count(c.text)) {
          index[c.text] = uint32_t(strings.size());
          strings.push_back(c.text);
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
  // The table in records of at most 8,224 bytes, filled up: a string whose
  // characters do not fit goes on in the next CONTINUE record, which starts
  // with the width flag of the characters after it.
  std::vector<std::string> sst(1);
  Put32(sst[0], uint32_t(strings.size()));
  Put32(sst[0], uint32_t(strings.size()));
  for (const auto& s : strings) {
    const std::string u = Utf16(s);
    if (sst.back().size() + 3 + 2 > 8224) sst.emplace_back();
    Put16(sst.back(), uint16_t(u.size() / 2));
    sst.back() += char(1);
    for (size_t done = 0; done < u.size();) {
      const size_t room = (8224 - sst.back().size()) / 2 * 2;
      if (room == 0) {
        sst.emplace_back(1, char(1));
        continue;
      }
      const size_t n = std::min(room, u.size() - done);
      sst.back() += u.substr(done, n);
      done += n;
    }
  }
  std::string cp;
  Put16(cp, style.codepage);
  std::string globals;
  Record(globals, 0x0809, bof(0x0005));
  Record(globals, 0x0042, cp);
  Record(globals, 0x00FC, sst[0]);
  for (size_t i = 1; i < sst.size(); ++i) Record(globals, 0x003C, sst[i]);
  std::vector<size_t> boundAt;
  for (const auto& sh : sheets) {
    const std::string name = Utf16(sh.name);
    const bool narrow = style.compressedNames && Latin1Only(sh.name);
    std::string sheetRec;
    boundAt.push_back(globals.size());
    Put32(sheetRec, 0);
    sheetRec += char(0);
    sheetRec += char(0);
    sheetRec += char(name.size() / 2);
    sheetRec += char(narrow ? 0 : 1);
    if (narrow) {
      for (size_t i = 0; i < name.size(); i += 2) sheetRec += name[i];
    } else {
      sheetRec += name;
    }
    Record(globals, 0x0085, sheetRec);
  }
  Record(globals, 0x000A, "");
  std::string stream = globals;
  std::vector<size_t> sheetAt;
  for (size_t k = 0; k < sheets.size(); ++k) {
    const auto& rows = sheets[k].rows;
    const XlsExtras& extras = sheets[k].extras;
    const uint32_t sheetPos = uint32_t(stream.size());
    sheetAt.push_back(sheetPos);
    stream.replace(boundAt[k] + 4, 4, std::string(reinterpret_cast<const char*>(&sheetPos), 4));
    std::string sheet;
    Record(sheet, 0x0809, bof(0x0010));
    // Row blocks: their count is known before the cells are laid out, their
    // places in the INDEX are filled in after.
    std::vector<size_t> filled;
    size_t valueRows = 0, maxCol = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      bool any = false;
      for (size_t c = 0; c < rows[r].size(); ++c) {
        if (rows[r][c].kind == XlsCell::Empty) continue;
        any = true;
        if (rows[r][c].kind == XlsCell::Blank) continue;
        valueRows = r + 1;
        maxCol = std::max(maxCol, c + 1);
      }
      if (any) filled.push_back(r);
    }
    const size_t blockCount = (filled.size() + 31) / 32;
    size_t indexAt = 0;
    if (extras.rowBlocks) {
      std::string idx;
      Put32(idx, 0);
      Put32(idx, filled.empty() ? 0 : uint32_t(filled.front()));
      Put32(idx, filled.empty() ? 0 : uint32_t(filled.back() + 1));
      Put32(idx, 0);
      indexAt = sheet.size() + 4 + idx.size();
      idx += std::string(4 * blockCount, '\0');
      Record(sheet, 0x020B, idx);
    }
    std::string dim;
    Put32(dim, 0);
    Put32(dim, uint32_t(extras.statedRows >= 0 ? size_t(extras.statedRows) : valueRows));
    Put16(dim, 0);
    Put16(dim, uint16_t(maxCol));
    Put16(dim, 0);
    Record(sheet, 0x0200, dim);
    auto cellRecords = [&](size_t r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const XlsCell& x = rows[r][c];
        std::string cell = CellHead(uint16_t(r), uint16_t(c));
        switch (x.kind) {
          case XlsCell::Empty: break;
          case XlsCell::Blank: {
            size_t end = c + 1;
            while (end < rows[r].size() && rows[r][end].kind == XlsCell::Blank) ++end;
            if (end == c + 1) {
              Record(sheet, 0x0201, cell);
              break;
            }
            std::string mul;
            Put16(mul, uint16_t(r));
            Put16(mul, uint16_t(c));
            for (size_t i = c; i < end; ++i) Put16(mul, 0x0F);
            Put16(mul, uint16_t(end - 1));
            Record(sheet, 0x00BE, mul);
            c = end - 1;
            break;
          }
          case XlsCell::Text:
            Put32(cell, index[x.text]);
            Record(sheet, 0x00FD, cell);
            break;
          case XlsCell::Number:
            cell.append(reinterpret_cast<const char*>(&x.value), 8);
            Record(sheet, 0x0203, cell);
            break;
          case XlsCell::FormulaNumber: sheet += FormulaNumber(uint16_t(r), uint16_t(c), x.value); break;
          case XlsCell::FormulaText: sheet += FormulaText(uint16_t(r), uint16_t(c), x.text); break;
        }
      }
    };
    if (!extras.rowBlocks) {
      for (size_t r = 0; r < rows.size(); ++r) cellRecords(r);
    }
    for (size_t b = 0; extras.rowBlocks && b < blockCount; ++b) {
      const size_t from = b * 32, to = std::min(filled.size(), from + 32);
      const size_t firstRowAt = sheet.size();
      for (size_t i = from; i < to; ++i) {
        const auto& row = rows[filled[i]];
        size_t first = 0;
        while (row[first].kind == XlsCell::Empty) ++first;
        std::string rec;
        Put16(rec, uint16_t(filled[i]));
        Put16(rec, uint16_t(extras.rowFirstColumn >= 0 ? size_t(extras.rowFirstColumn) : first));
        Put16(rec, uint16_t(extras.rowEndColumn >= 0 ? size_t(extras.rowEndColumn) : row.size()));
        Put16(rec, 0x00FF);
        Put16(rec, 0);
        Put16(rec, 0);
        Put16(rec, 0x0100);
        Put16(rec, 0x000F);
        Record(sheet, 0x0208, rec);
      }
      size_t previous = firstRowAt + 20;
      std::string steps;
      for (size_t i = from; i < to; ++i) {
        Put16(steps, uint16_t(sheet.size() - previous));
        previous = sheet.size();
        cellRecords(filled[i]);
      }
      std::string db;
      Put32(db, uint32_t(sheet.size() - firstRowAt));
      db += steps;
      const uint32_t at = uint32_t(sheetPos + sheet.size());
      sheet.replace(indexAt + 4 * b, 4, reinterpret_cast<const char*>(&at), 4);
      Record(sheet, 0x00D7, db);
    }
    sheet += extras.sheetRecords;
    Record(sheet, 0x000A, "");
    stream += sheet;
  }
  for (size_t k = 0; k < sheets.size(); ++k)
    if (sheets[k].extras.damage) sheets[k].extras.damage(stream, sheetAt[k]);
  WriteCompound(path, "Workbook", stream);
}

// A book of one sheet.
inline void WriteXlsCells(const std::string& path, const std::string& sheetName,
                          const std::vector<std::vector<XlsCell>>& rows, const XlsExtras& extras = {}) {
  WriteXlsBook(path, {XlsSheet{sheetName, rows, extras}});
}

// rows[r][c] is the text of sheet cell (r, c), from A1; empty cells are left out.
inline void WriteXls(const std::string& path, const std::string& sheetName,
                     const std::vector<std::vector<std::string>>& rows, const XlsExtras& extras = {}) {
  std::vector<std::vector<XlsCell>> cells;
  for (const auto& row : rows) {
    cells.emplace_back();
    for (const auto& t : row) cells.back().push_back(TextCell(t));
  }
  WriteXlsCells(path, sheetName, cells, extras);
}

}  // namespace ritest
