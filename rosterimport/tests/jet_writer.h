#pragma once
// The smallest Jet 4 (or, with `JetFormat::jet3`, Jet 3) database the Jet
// reader takes: a catalogue and user
// tables of long, short, yes/no, text and memo columns, each table's rows on
// one data page, memo texts in parts on pages of their own, and the index
// definitions of each table (the index pages themselves are not written).
// Test-only; written from the format's public descriptions.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ritest {

struct JetColumn {
  std::string name;
  enum Kind { Long, Short, Bool, Text, Blob, Memo } kind;
  bool counter = false;  // an autonumber (long) column
  uint8_t flags = 0;      // further bits of the column's flags
};
// Index flags as the definition keeps them.
constexpr uint8_t kJetUnique = 0x01, kJetIgnoreNulls = 0x02, kJetRequired = 0x08;
// An index of a table: the positions of its columns in the table's columns,
// its flags and kind. A primary key is unique and required.
struct JetIndex {
  std::string name;
  std::vector<size_t> columns;
  uint8_t flags = 0;
  enum Type : uint8_t { Plain = 0, Primary = 1, Foreign = 2 } type = Plain;
  // A foreign-key entry: the position in the table's indexes of the index
  // whose data it shares (no data of its own), or -1 for data of its own.
  int shares = -1;
};
inline JetIndex JetPrimaryKey(std::vector<size_t> columns) {
  return {"PrimaryKey", std::move(columns), kJetUnique | kJetRequired, JetIndex::Primary};
}
// One value per column: text for Text, decimal digits otherwise; an empty
// text is NULL (a yes/no column reads "" as false).
using JetRow = std::vector<std::string>;
struct JetTable {
  std::string name;
  std::vector<JetColumn> columns;
  std::vector<JetRow> rows;
  int declaredRows = -1;  // the row count the definition keeps; -1: the real one
  size_t rowsPerPage = 0;  // rows on each data page; 0: all on one
  std::vector<JetIndex> indexes;
  // Rows deleted since they were written: kept on the last data page with
  // the deleted mark, counted nowhere.
  std::vector<JetRow> deletedRows;
};

// Which format a file is written in: Jet 4 (4 KB pages, texts in UCS-2,
// two-byte row offsets) or Jet 3 (2 KB pages, texts in one byte a letter,
// one-byte row offsets; no memo columns, rows under 256 bytes).
struct JetFormat {
  bool jet3 = false;
  size_t page() const { return jet3 ? 2048 : 4096; }
};

namespace jetdetail {
inline void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
}
inline void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
inline void App16(std::string& b, uint32_t v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}
inline void App32(std::string& b, uint32_t v) {
  App16(b, v & 0xFFFF);
  App16(b, v >> 16);
}
// UTF-8 to UTF-16LE (the test texts stay in the basic plane).
inline std::string Ucs2(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if (c < 0xE0) { cp = c & 0x1F; n = 2; }
    else if (c < 0xF0) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + size_t(k) < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    i += size_t(n);
    App16(out, cp);
  }
  return out;
}
inline void Rc4(const unsigned char* key, size_t keyLen, unsigned char* data, size_t n) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[size_t(i) % keyLen]) & 255;
    std::swap(s[i], s[j]);
  }
  for (size_t k = 0, i = 0, j = 0; k < n; ++k) {
    i = (i + 1) & 255;
    j = (j + s[i]) & 255;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 255];
  }
}
inline bool IsVar(JetColumn::Kind k) { return k == JetColumn::Text || k == JetColumn::Blob || k == JetColumn::Memo; }
inline uint32_t FixedSize(JetColumn::Kind k) { return k == JetColumn::Long ? 4 : k == JetColumn::Short ? 2 : 0; }
inline uint8_t TypeCode(JetColumn::Kind k) {
  switch (k) {
    case JetColumn::Long: return 0x04;
    case JetColumn::Short: return 0x03;
    case JetColumn::Bool: return 0x01;
    case JetColumn::Blob: return 0x0B;
    case JetColumn::Memo: return 0x0C;
    default: return 0x0A;
  }
}

// The table definition page of `t`, its rows kept by the row map `mapRow`
// (row number on page 1).
inline std::string Definition(const JetTable& t, uint32_t mapRow, const JetFormat& f = {}) {
  std::string p(f.page(), '\0');
  p[0] = 0x02;
  p[1] = 0x01;
  // Where the older format's fields lie, 20 bytes earlier in its header,
  // and its entries shorter.
  const bool j3 = f.jet3;
  const size_t shift = j3 ? 20 : 0;
  const uint32_t rows = uint32_t(t.declaredRows >= 0 ? t.declaredRows : int(t.rows.size()));
  Put32(p, j3 ? 12 : 16, rows);
  // The next autonumber value: one past the highest given.
  uint32_t next = 0;
  for (size_t i = 0; i < t.columns.size(); ++i)
    if (t.columns[i].counter) {
      next = 1;
      for (const auto* list : {&t.rows, &t.deletedRows})
        for (const JetRow& r : *list)
          if (i < r.size() && !r[i].empty()) next = std::max(next, uint32_t(std::stol(r[i])) + 1);
    }
  Put32(p, j3 ? 16 : 20, next);
  if (j3) {
    p[2] = 'V';
    p[3] = 'C';
  } else {
    p[24] = char(next ? 0x01 : 0x00);
  }
  p[40 - shift] = 0x4E;
  uint32_t vars = 0;
  for (const JetColumn& c : t.columns) vars += IsVar(c.kind);
  // Indexes with data of their own, numbered in their order; a foreign-key
  // entry sharing another's data has none.
  std::vector<size_t> real;
  std::vector<uint32_t> realOf(t.indexes.size(), 0);
  for (size_t k = 0; k < t.indexes.size(); ++k)
    if (t.indexes[k].shares < 0) {
      realOf[k] = uint32_t(real.size());
      real.push_back(k);
    }
  for (size_t k = 0; k < t.indexes.size(); ++k)
    if (t.indexes[k].shares >= 0) realOf[k] = realOf[size_t(t.indexes[k].shares)];
  Put16(p, 41 - shift, uint32_t(t.columns.size()));
  Put16(p, 43 - shift, vars);
  Put16(p, 45 - shift, uint32_t(t.columns.size()));
  Put32(p, 47 - shift, uint32_t(t.indexes.size()));
  Put32(p, 51 - shift, uint32_t(real.size()));
  Put32(p, 55 - shift, (1u << 8) | mapRow);  // row map: page 1
  Put32(p, 59 - shift, (1u << 8) | 0u);      // free-space map: row 0 of page 1
  size_t at = 63 - shift;
  // Each index's entry count (every row is in every index here).
  for (size_t k = 0; k < real.size(); ++k) {
    Put32(p, at + 4, rows);
    at += j3 ? 8 : 12;
  }
  uint32_t fixedAt = 0, varNo = 0;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    const JetColumn& c = t.columns[i];
    // Jet 3: type, number, variable slot, id, 6 more bytes, flags, fixed
    // offset, length; Jet 4 has a tag after the type and more bytes between.
    const size_t num = j3 ? 1 : 5, flags = j3 ? 13 : 15, fixed = j3 ? 14 : 21;
    p[at] = char(TypeCode(c.kind));
    Put16(p, at + num, uint32_t(i));
    const bool isVar = IsVar(c.kind);
    Put16(p, at + num + 2, isVar ? varNo++ : 0);
    Put16(p, at + num + 4, uint32_t(i));
    p[at + flags] = char((isVar ? 0x02 : 0x03) | (c.counter ? 0x04 : 0x00) | c.flags);
    Put16(p, at + fixed, fixedAt);
    Put16(p, at + fixed + 2,
          c.kind == JetColumn::Text ? (j3 ? 255 : 255 * 2) : c.kind == JetColumn::Blob ? 0 : FixedSize(c.kind));
    fixedAt += FixedSize(c.kind);
    at += j3 ? 18 : 25;
  }
  // A name: its length in one byte and its letters (Jet 3), or in two and
  // UCS-2.
  auto name = [&](const std::string& text) {
    const std::string stored = j3 ? text : Ucs2(text);
    if (j3) {
      p[at] = char(stored.size());
    } else {
      Put16(p, at, uint32_t(stored.size()));
    }
    p.replace(at + (j3 ? 1 : 2), stored.size(), stored);
    at += (j3 ? 1 : 2) + stored.size();
  };
  for (const JetColumn& c : t.columns) name(c.name);
  // The indexes with data, 52 bytes each: four unknown, ten column slots
  // (column number, 1 for ascending; 0xFFFF for none), the index's usage map
  // and first page (none written), four unknown, its flags, five unknown.
  for (size_t k : real) {
    const JetIndex& x = t.indexes[k];
    const size_t slotAt = at + (j3 ? 0 : 4);
    for (size_t slot = 0; slot < 10; ++slot) {
      const size_t s = slotAt + 3 * slot;
      if (slot < x.columns.size()) {
        Put16(p, s, uint32_t(x.columns[slot]));
        p[s + 2] = 0x01;
      } else {
        Put16(p, s, 0xFFFF);
      }
    }
    p[at + (j3 ? 38 : 46)] = char(x.flags);
    at += j3 ? 39 : 52;
  }
  // Every index by name: its number, the data it uses, no other table (or,
  // for a foreign key, none written), its kind.
  for (size_t k = 0; k < t.indexes.size(); ++k) {
    const size_t e = at + (j3 ? 0 : 4);
    Put32(p, e, uint32_t(k));
    Put32(p, e + 4, realOf[k]);
    Put32(p, e + 9, 0xFFFFFFFFu);
    p[e + 19] = char(t.indexes[k].type);
    at += j3 ? 20 : 28;
  }
  for (const JetIndex& x : t.indexes) name(x.name);
  Put32(p, 8, uint32_t(at - 8));
  return p;
}

// Memo texts go to pages of their own: `memo` takes the stored bytes and
// gives the row's 12-byte reference to them.
using MemoSink = std::function<std::string(const std::string& stored)>;

inline std::string Row(const JetTable& t, const JetRow& values, const MemoSink& memo = {}, const JetFormat& f = {}) {
  // Counts and offsets: one byte each in Jet 3, two in Jet 4.
  auto put = [&f](std::string& b, uint32_t v) {
    if (f.jet3)
      b += char(v & 0xFF);
    else
      App16(b, v);
  };
  const size_t n = t.columns.size();
  std::string fixed, var;
  std::vector<uint32_t> varStarts;
  std::string nulls((n + 7) / 8, '\0');
  for (size_t i = 0; i < n; ++i) {
    const JetColumn& c = t.columns[i];
    const std::string& v = i < values.size() ? values[i] : std::string();
    const bool present = c.kind == JetColumn::Bool ? (v == "1") : !v.empty();
    if (present) nulls[i / 8] = char(nulls[i / 8] | (1 << (i % 8)));
    if (c.kind == JetColumn::Long) {
      App32(fixed, present ? uint32_t(std::stol(v)) : 0);
    } else if (c.kind == JetColumn::Short) {
      App16(fixed, present ? uint32_t(std::stol(v)) & 0xFFFF : 0);
    } else if (c.kind != JetColumn::Bool) {  // a yes/no value is its bit in the null mask
      varStarts.push_back(uint32_t(var.size()));
      var += c.kind == JetColumn::Text ? (f.jet3 ? v : Ucs2(v)) : c.kind == JetColumn::Memo && present ? memo(Ucs2(v)) : v;
    }
  }
  std::string row;
  put(row, uint32_t(n));
  row += fixed;
  const uint32_t varBase = uint32_t(row.size());
  row += var;
  const uint32_t end = uint32_t(row.size());
  // Offsets from the row's start, last one first, then their count.
  put(row, end);
  for (size_t k = varStarts.size(); k-- > 0;) put(row, varBase + varStarts[k]);
  put(row, uint32_t(varStarts.size()));
  row += nulls;
  return row;
}

// A data page of table `tdef` holding `rows`, those from `deletedFrom` on
// marked deleted.
inline std::string DataPage(uint32_t tdef, const std::vector<std::string>& rows, size_t deletedFrom = size_t(-1),
                            const JetFormat& f = {}) {
  std::string p(f.page(), '\0');
  p[0] = 0x01;
  p[1] = 0x01;
  Put32(p, 4, tdef);
  // Jet 4 keeps four more bytes before the row count.
  const size_t count = f.jet3 ? 8 : 12, head = count + 2;
  Put16(p, count, uint32_t(rows.size()));
  size_t end = f.page();
  for (size_t i = 0; i < rows.size(); ++i) {
    const size_t start = end - rows[i].size();
    p.replace(start, rows[i].size(), rows[i]);
    Put16(p, head + 2 * i, uint32_t(start) | (i >= deletedFrom ? 0x4000u : 0u));
    end = start;
  }
  Put16(p, 2, uint32_t(end - head - 2 * rows.size()));
  return p;
}

// An inline row map of `pages`.
inline std::string MapOf(const std::vector<uint32_t>& pages) {
  std::string m(1, '\0');
  App32(m, 0);
  std::string bits;
  for (uint32_t page : pages) {
    if (bits.size() <= page / 8) bits.resize(page / 8 + 1, '\0');
    bits[page / 8] = char(bits[page / 8] | (1 << (page % 8)));
  }
  return m + bits;
}
inline std::string MapOf(uint32_t page) { return MapOf(std::vector<uint32_t>{page}); }

// The data pages of each table, in the file's order: a definition page, then
// its data pages.
inline std::vector<size_t> DataPageCounts(const std::vector<JetTable>& tables) {
  std::vector<size_t> out;
  for (const JetTable& t : tables)
    out.push_back(t.rowsPerPage == 0 || t.rows.empty() ? 1 : (t.rows.size() + t.rowsPerPage - 1) / t.rowsPerPage);
  return out;
}
}  // namespace jetdetail

// The page numbers of table `index`'s data pages in a file WriteJet makes.
inline std::vector<uint32_t> JetDataPages(const std::vector<JetTable>& tables, size_t index) {
  const std::vector<size_t> counts = jetdetail::DataPageCounts(tables);
  uint32_t at = 4;
  for (size_t i = 0; i < index; ++i) at += uint32_t(1 + counts[i]);
  std::vector<uint32_t> out;
  for (size_t k = 0; k < counts[index]; ++k) out.push_back(at + 1 + uint32_t(k));
  return out;
}

// Writes `tables` as a Jet 4 database (or in `format`) at `path`. With
// `loopingProperties` the catalogue's first row carries a long property
// value whose chain of pages leads back to itself, as in some damaged files.
inline void WriteJet(const std::string& path, const std::vector<JetTable>& tables, bool loopingProperties = false,
                     const JetFormat& format = {}) {
  using namespace jetdetail;
  const size_t kPage = format.page();
  // Pages: 0 header, 1 maps, 2 catalogue definition, 3 catalogue rows, then
  // a definition and a data page per table.
  std::string file(4 * kPage, '\0');
  file[1] = 0x01;
  file.replace(4, 15, "Standard Jet DB");
  file[0x14] = format.jet3 ? 0x00 : 0x01;
  static const unsigned char headerKey[] = {0xC7, 0xDA, 0x39, 0x6B};
  Rc4(headerKey, sizeof headerKey, reinterpret_cast<unsigned char*>(&file[0x18]), format.jet3 ? 126 : 128);

  JetTable catalogue{"MSysObjects",
                     {{"Id", JetColumn::Long},
                      {"Name", JetColumn::Text},
                      {"Type", JetColumn::Short},
                      {"Flags", JetColumn::Long},
                      {"LvProp", JetColumn::Blob}},
                     {}};
  std::vector<std::string> maps = {std::string(1, '\0') + std::string(4, '\0'), MapOf(3)};
  std::string pages;
  // Memo parts, 4000 bytes on a page each, after the tables' pages; each
  // part starts with the page and row of the next one (0 for the last).
  std::string memoPages;
  uint32_t nextMemoPage = 4;
  for (size_t count : DataPageCounts(tables)) nextMemoPage += uint32_t(1 + count);
  const MemoSink memo = [&](const std::string& stored) {
    std::string ref;
    App32(ref, uint32_t(stored.size()));
    App32(ref, (nextMemoPage << 8) | 0u);
    App32(ref, 0);
    for (size_t at = 0; at < stored.size(); at += 4000) {
      const bool last = at + 4000 >= stored.size();
      std::string part;
      App32(part, last ? 0u : ((nextMemoPage + 1) << 8));
      part += stored.substr(at, 4000);
      memoPages += DataPage(0, {part});
      ++nextMemoPage;
    }
    return ref;
  };
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::vector<uint32_t> data = JetDataPages(tables, i);
    const uint32_t tdef = data.front() - 1;
    catalogue.rows.push_back({std::to_string(tdef), tables[i].name, "1", "0", ""});
    maps.push_back(MapOf(data));
    pages += Definition(tables[i], uint32_t(maps.size() - 1), format);
    const size_t per = tables[i].rowsPerPage ? tables[i].rowsPerPage : std::max<size_t>(tables[i].rows.size(), 1);
    for (size_t k = 0; k < data.size(); ++k) {
      std::vector<std::string> rows;
      for (size_t r = k * per; r < std::min(tables[i].rows.size(), (k + 1) * per); ++r)
        rows.push_back(Row(tables[i], tables[i].rows[r], memo, format));
      const size_t live = rows.size();
      if (k + 1 == data.size())
        for (const JetRow& r : tables[i].deletedRows) rows.push_back(Row(tables[i], r, memo, format));
      pages += DataPage(tdef, rows, live, format);
    }
  }
  if (loopingProperties) {
    // The value's part on page 1 names itself as the part that follows.
    const uint32_t self = (1u << 8) | uint32_t(maps.size());
    std::string part;
    App32(part, self);
    part += std::string(3000, 'x');
    maps.push_back(part);
    std::string head;
    App32(head, 3000);  // a value kept on several pages
    App32(head, self);
    App32(head, 0);
    catalogue.rows.front()[4] = head;
  }
  file.replace(1 * kPage, kPage, DataPage(0, maps, size_t(-1), format));
  file.replace(2 * kPage, kPage, Definition(catalogue, 1, format));
  std::vector<std::string> catRows;
  for (const JetRow& r : catalogue.rows) catRows.push_back(Row(catalogue, r, {}, format));
  file.replace(3 * kPage, kPage, DataPage(2, catRows, size_t(-1), format));
  file += pages + memoPages;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

}  // namespace ritest
