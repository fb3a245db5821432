#include "xls_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>

#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/format.h"
#include "platform/textcodec.h"

namespace xlsscan {
namespace {

uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) { return uint32_t(U16(p)) | (uint32_t(U16(p + 2)) << 16); }

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;

// ---- the compound file ----

class Compound {
 public:
  explicit Compound(const std::string& f) : f_(reinterpret_cast<const unsigned char*>(f.data())), size_(f.size()) {}

  // The workbook stream, and where in the file each of its pieces lies
  // (`pieceSize` bytes each), to write over it.
  bool Workbook(std::string& out, int& biffName, std::vector<size_t>& pieceAt, size_t& pieceSize,
                std::string& error) {
    static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    const uint16_t shift = size_ >= 512 ? U16(f_ + 0x1E) : 0;
    if (size_ < 512 || std::memcmp(f_, kSig, 8) != 0 || (shift != 9 && shift != 12) || U16(f_ + 0x20) != 6) {
      error = "不是有效的复合文档(文件头已损坏)";
      return false;
    }
    sector_ = size_t(1) << shift;
    if (!ReadFat(error)) return false;
    std::string dir;
    if (!Chain(fat_, U32(f_ + 0x30), dir, error)) return false;
    // The root entry (the mini stream's container) and the workbook stream:
    // "Workbook" in the current format, "Book" in the older one.
    const unsigned char* root = nullptr;
    const unsigned char* book = nullptr;
    for (size_t at = 0; at + 128 <= dir.size(); at += 128) {
      const auto* e = reinterpret_cast<const unsigned char*>(dir.data()) + at;
      if (e[0x42] == 5 && !root) root = e;
      if (e[0x42] != 2) continue;
      const std::string name = EntryName(e);
      for (const char* want : {"workbook", "book"})
        if (!book && name == want) {
          book = e;
          biffName = name == "book" ? 5 : 8;
        }
    }
    if (!book) {
      error = "文件里没有工作簿数据流";
      return false;
    }
    const uint32_t length = U32(book + 0x78);
    std::string data;
    if (length < U32(f_ + 0x38)) {
      // Small streams live in the mini stream, 64-byte pieces chained by
      // the mini allocation table.
      std::string mini, miniFatBytes;
      std::vector<size_t> miniAt;
      if (!root || !Chain(fat_, U32(root + 0x74), mini, error, SIZE_MAX, &miniAt) ||
          !Chain(fat_, U32(f_ + 0x3C), miniFatBytes, error))
        return Broken(error);
      pieceSize = 64;
      std::vector<uint32_t> miniFat;
      for (size_t at = 0; at + 4 <= miniFatBytes.size(); at += 4)
        miniFat.push_back(U32(reinterpret_cast<const unsigned char*>(miniFatBytes.data()) + at));
      std::set<uint32_t> seen;
      for (uint32_t s = U32(book + 0x74); s != kEndOfChain && data.size() < length; s = miniFat[s]) {
        if (s >= miniFat.size() || size_t(s) * 64 + 64 > mini.size() || !seen.insert(s).second) return Broken(error);
        data.append(mini, size_t(s) * 64, 64);
        pieceAt.push_back(miniAt[size_t(s) * 64 / sector_] + size_t(s) * 64 % sector_);
      }
    } else if (!Chain(fat_, U32(book + 0x74), data, error, length, &pieceAt)) {
      return false;
    } else {
      pieceSize = sector_;
    }
    if (data.size() < length) {
      error = pf::Format("工作簿数据流不完整(应有 %u 字节，只读到 %zu 字节)", length, data.size());
      return false;
    }
    data.resize(length);
    out = std::move(data);
    return true;
  }

 private:
  static bool Broken(std::string& error) {
    if (error.empty()) error = "复合文档的扇区链已损坏";
    return false;
  }

  static std::string EntryName(const unsigned char* e) {
    const size_t bytes = std::min<size_t>(U16(e + 0x40), 64);
    std::string name;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const uint16_t c = U16(e + i);
      if (c == 0) break;
      name += c < 0x80 ? char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '?';
    }
    return name;
  }

  const unsigned char* Sector(uint32_t n) const {
    const size_t at = (size_t(n) + 1) * sector_;
    return at + sector_ <= size_ ? f_ + at : nullptr;
  }

  bool ReadFat(std::string& error) {
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i) {
      const uint32_t s = U32(f_ + 0x4C + 4 * i);
      if (s == kFreeSect || s == kEndOfChain) break;
      fatSectors.push_back(s);
    }
    const size_t perSector = sector_ / 4;
    std::set<uint32_t> seen;
    for (uint32_t d = U32(f_ + 0x44); d != kEndOfChain && d != kFreeSect;) {
      const unsigned char* p = Sector(d);
      if (!p || !seen.insert(d).second) return Broken(error);
      for (size_t i = 0; i + 1 < perSector; ++i) {
        const uint32_t s = U32(p + 4 * i);
        if (s != kFreeSect) fatSectors.push_back(s);
      }
      d = U32(p + 4 * (perSector - 1));
    }
    for (uint32_t s : fatSectors) {
      const unsigned char* p = Sector(s);
      if (!p) return Broken(error);
      for (size_t i = 0; i < perSector; ++i) fat_.push_back(U32(p + 4 * i));
    }
    return !fat_.empty() || Broken(error);
  }

  // The sectors of one chain, in order; a chain that leaves the file, loops
  // or names no sector is broken. `want` stops reading once that many bytes
  // are in.
  bool Chain(const std::vector<uint32_t>& table, uint32_t start, std::string& out, std::string& error,
             size_t want = SIZE_MAX, std::vector<size_t>* at = nullptr) {
    out.clear();
    std::set<uint32_t> seen;
    for (uint32_t s = start; s != kEndOfChain && out.size() < want; s = table[s]) {
      const unsigned char* p = s < table.size() ? Sector(s) : nullptr;
      if (!p || !seen.insert(s).second) return Broken(error);
      out.append(reinterpret_cast<const char*>(p), sector_);
      if (at) at->push_back(size_t(p - f_));
    }
    return true;
  }

  const unsigned char* f_;
  size_t size_;
  size_t sector_ = 512;
  std::vector<uint32_t> fat_;
};

// ---- the workbook stream ----

struct Record {
  uint16_t type = 0;
  const unsigned char* body = nullptr;
  size_t len = 0;
  size_t at = 0;
};

class Stream {
 public:
  explicit Stream(const std::string& s) : s_(reinterpret_cast<const unsigned char*>(s.data())), size_(s.size()) {}
  size_t size() const { return size_; }
  unsigned char Byte(size_t at) const { return s_[at]; }
  size_t Offset(const unsigned char* p) const { return size_t(p - s_); }
  // The record at `pos`; false at the stream's end or when the record runs
  // past it (`cut` then says so).
  bool At(size_t pos, Record& r, bool& cut) const {
    cut = false;
    if (pos + 4 > size_) {
      cut = pos < size_;
      return false;
    }
    r.type = U16(s_ + pos);
    r.len = U16(s_ + pos + 2);
    r.at = pos;
    r.body = s_ + pos + 4;
    if (r.len > 8224 || pos + 4 + r.len > size_) {
      cut = true;
      return false;
    }
    return true;
  }

 private:
  const unsigned char* s_;
  size_t size_;
};

std::string Utf16Text(const unsigned char* p, size_t chars) {
  return pf::Utf16LeToUtf8(std::string_view(reinterpret_cast<const char*>(p), 2 * chars));
}

// Latin-1 bytes of a "compressed" string (every high byte 0).
std::string Latin1Text(const unsigned char* p, size_t chars) {
  std::string out;
  for (size_t i = 0; i < chars; ++i) pf::AppendUtf8(out, p[i]);
  return out;
}

// Bytes of the older format in the book's code page; a book that states
// none, or one this system cannot convert, is read as GBK.
std::string CodePageText(std::string_view bytes, uint16_t codepage) {
  std::string name;
  if (codepage == 0x8000 || codepage == 10000) name = "MACINTOSH";
  else if (codepage == 367) name = "ASCII";
  else if (codepage != 0 && codepage != 936 && codepage != 1200 && codepage != 0x8001) name = "CP" + std::to_string(codepage);
  if (!name.empty()) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd != iconv_t(-1)) {
      std::string in(bytes), out(bytes.size() * 4 + 4, '\0');
      char* ip = in.data();
      char* op = out.data();
      size_t il = in.size(), ol = out.size();
      const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1);
      iconv_close(cd);
      if (ok) return out.substr(0, out.size() - ol);
    }
  }
  return pf::GbkToUtf8(bytes);
}

std::string ErrorText(unsigned code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERR!";
  }
}

std::string NumberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

double FromBits(const unsigned char* p) {
  uint64_t bits = uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

class Walker {
 public:
  Walker(const std::string& stream, Book& book, std::string& error) : st_(stream), book_(book), error_(error) {}

  bool Run() {
    Record r;
    bool cut = false;
    if (!st_.At(0, r, cut) || r.type != 0x0809 || r.len < 4) return Fail("工作簿数据流不是以工作簿记录开始");
    const uint16_t version = U16(r.body);
    book_.biff = version == 0x0600 ? 8 : version == 0x0500 ? 5 : 0;
    if (book_.biff == 0) return Fail(pf::Format("不支持的工作簿版本(0x%04X)", version));
    std::vector<uint32_t> offsets;
    size_t pos = 0;
    for (;;) {
      if (!st_.At(pos, r, cut)) return Fail(pf::Format("工作簿的目录记录在第 %zu 字节处残缺", pos));
      pos += 4 + r.len;
      if (r.type == 0x000A) break;
      if (r.type == 0x00FC) {
        if (r.len < 8) return Fail("共享字符串表残缺");
        sstCount_ = U32(r.body + 4);
        haveSst_ = true;
        if (book_.biff == 8 && !SharedStrings(r, pos)) return false;
      } else if (r.type == 0x0085) {
        if (!Sheet(r, offsets)) return false;
      } else if (r.type == 0x0042 && r.len >= 2) {
        book_.codepage = U16(r.body);
        codepageAt_ = st_.Offset(r.body);
      }
    }
    // The current format's texts are all Unicode, whatever the book states
    // as its code page; the library gives up on one it does not know (the
    // code pages of other systems' spreadsheet programs), so it is told the
    // Unicode one.
    if (book_.biff == 8 && codepageAt_ != SIZE_MAX && book_.codepage != 1200)
      fixes_.emplace_back(codepageAt_, std::string("\xB0\x04", 2));
    // The directory and the sheets tile the stream: records outside all of
    // them (after an end record put in the middle of a sheet, say) would be
    // lost without a word. Zeros that pad the stream are no records.
    std::vector<std::pair<size_t, size_t>> spans = {{0, pos}};
    for (size_t i = 0; i < offsets.size(); ++i) {
      size_t end = 0;
      if (!Substream(offsets[i], book_.sheets[i], end)) return false;
      spans.emplace_back(offsets[i], end);
    }
    std::sort(spans.begin(), spans.end());
    size_t covered = 0;
    for (size_t i = 0; i <= spans.size(); ++i) {
      const size_t next = i < spans.size() ? spans[i].first : st_.size();
      for (size_t at = covered; at < next; ++at)
        if (st_.Byte(at) != 0)
          return Fail(pf::Format("第 %zu 字节起有不属于任何工作表的记录(可能有工作表提前结束)", at));
      if (i < spans.size()) covered = std::max(covered, spans[i].second);
    }
    return true;
  }

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  // The strings the table holds against the number it states: a table cut
  // short (a CONTINUE record lost or turned into another) would leave the
  // cells of the missing strings empty. The table goes on in the CONTINUE
  // records after it; a string's characters that go on into the next one
  // start there with their own width flag.
  bool SharedStrings(const Record& sst, size_t next) {
    std::vector<std::pair<const unsigned char*, size_t>> pieces = {{sst.body, sst.len}};
    for (Record c; [&] { bool cut; return st_.At(next, c, cut) && c.type == 0x003C; }(); next += 4 + c.len)
      pieces.emplace_back(c.body, c.len);
    size_t piece = 0, at = 8;
    // `n` bytes from the pieces in turn; false past the last.
    auto take = [&](size_t n, unsigned char* out) {
      for (size_t i = 0; i < n; ++i) {
        while (piece < pieces.size() && at == pieces[piece].second) ++piece, at = 0;
        if (piece == pieces.size()) return false;
        if (out) out[i] = pieces[piece].first[at];
        ++at;
      }
      return true;
    };
    uint32_t held = 0;
    for (; held < sstCount_; ++held) {
      unsigned char head[3], extra[4];
      if (!take(3, head)) break;
      const unsigned char flags = head[2];
      size_t chars = U16(head), after = 0;
      if (flags & 0x08) {
        if (!take(2, extra)) break;
        after += 4 * size_t(U16(extra));
      }
      if (flags & 0x04) {
        if (!take(4, extra)) break;
        after += U32(extra);
      }
      bool wide = flags & 1;
      while (chars > 0) {
        if (at == pieces[piece].second) {
          if (piece + 1 == pieces.size()) break;
          ++piece;
          at = 0;
          unsigned char f;
          if (!take(1, &f)) break;
          wide = f & 1;
        }
        const size_t fit = std::min(chars, (pieces[piece].second - at) / (wide ? 2 : 1));
        if (fit == 0) break;
        at += fit * (wide ? 2 : 1);
        chars -= fit;
      }
      if (chars > 0 || !take(after, nullptr)) break;
    }
    if (held < sstCount_)
      return Fail(pf::Format("共享字符串表记有 %u 个字符串，只有 %u 个", sstCount_, held));
    return true;
  }

  bool Sheet(const Record& r, std::vector<uint32_t>& offsets) {
    if (r.len < 8) return Fail("工作表目录记录残缺");
    xlsscan::Sheet s;
    s.worksheet = r.body[5] == 0;
    const size_t chars = r.body[6];
    if (book_.biff == 8) {
      const bool wide = r.body[7] & 1;
      if (8 + chars * (wide ? 2 : 1) > r.len) return Fail("工作表目录记录残缺");
      s.name = wide ? Utf16Text(r.body + 8, chars) : Latin1Text(r.body + 8, chars);
    } else {
      if (7 + chars > r.len) return Fail("工作表目录记录残缺");
      s.name = CodePageText(std::string_view(reinterpret_cast<const char*>(r.body + 7), chars), book_.codepage);
    }
    offsets.push_back(U32(r.body));
    book_.sheets.push_back(std::move(s));
    return true;
  }

  bool Damaged(const xlsscan::Sheet& s, const Record& r) {
    return Fail(pf::Format("工作表“%s”有残缺的记录(类型 0x%04X，位于第 %zu 字节)", s.name.c_str(), r.type, r.at));
  }
  // True (with the reason set) when the record is shorter than its kind needs.
  bool Short(const xlsscan::Sheet& s, const Record& r, size_t need) { return r.len < need && !Damaged(s, r); }
  // The same for records of one fixed length: a cell record of another
  // length is a piece of something else, met after a damaged one.
  bool Sized(const xlsscan::Sheet& s, const Record& r, size_t exact) { return r.len != exact && !Damaged(s, r); }

  // What a sheet says about its own records, to check the cells against:
  // where the row blocks lie (INDEX, each block's DBCELL) and which rows
  // each block holds. A record read from the wrong place, after a damaged
  // length, skips real ones; these tell it. The used area (DIMENSIONS) is
  // kept only to be set right for the library when value cells lie outside.
  struct Layout {
    bool haveDims = false;
    size_t dimsAt = 0, dimsLen = 0;  // the record's body in the stream
    uint32_t rowFirst = 0, rowEnd = 0;
    uint16_t colFirst = 0, colEnd = 0;
    // The value cells' area: first and last + 1 row and column.
    uint32_t usedRowFirst = UINT32_MAX, usedRowEnd = 0;
    uint16_t usedColFirst = UINT16_MAX, usedColEnd = 0;
    std::unordered_set<uint64_t> values;  // every value cell met, to tell one given twice
    std::vector<size_t> starts;   // every record of the sheet, in order
    std::vector<size_t> rowRecs;  // the ROW records
    // The rows of the ROW records and the value cells since the last DBCELL.
    std::unordered_set<uint32_t> blockRows;
    std::vector<std::pair<uint32_t, uint16_t>> blockCells;
    bool inCells = false;   // a record of the cell table was met
    std::pair<uint32_t, uint16_t> lastCell{UINT32_MAX, 0};
    size_t strayAt = SIZE_MAX;  // a record that is no cell, after the first cell
    uint16_t strayType = 0;
    bool haveIndex = false;
    std::vector<uint32_t> indexed;  // where INDEX says the blocks' DBCELLs are
    struct Block {
      size_t at;
      uint32_t back;
      std::vector<uint16_t> steps;
    };
    std::vector<Block> blocks;
  };

  static std::string CellName(uint32_t row, uint16_t col) {
    std::string letters;
    for (unsigned c = col + 1u; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
  }

  // A cell that holds a value: never twice, and in the rows of its block.
  bool Value(const xlsscan::Sheet& s, Layout& l, uint32_t row, uint16_t col) {
    if (!l.values.insert(uint64_t(row) << 16 | col).second)
      return Fail(pf::Format("工作表“%s”的单元格 %s 出现了两次，有记录丢失或已损坏", s.name.c_str(),
                             CellName(row, col).c_str()));
    l.usedRowFirst = std::min(l.usedRowFirst, row);
    l.usedRowEnd = std::max(l.usedRowEnd, row + 1);
    l.usedColFirst = std::min(l.usedColFirst, col);
    l.usedColEnd = std::max<uint16_t>(l.usedColEnd, uint16_t(col + 1));
    l.blockCells.emplace_back(row, col);
    l.lastCell = {row, col};
    return true;
  }

  bool Dimensions(const xlsscan::Sheet& s, const Record& r, Layout& l) {
    if (l.haveDims) return true;
    if (Short(s, r, book_.biff == 8 ? 12 : 8)) return false;
    l.haveDims = true;
    l.dimsAt = st_.Offset(r.body);
    l.dimsLen = r.len;
    if (book_.biff == 8) {
      l.rowFirst = U32(r.body);
      l.rowEnd = U32(r.body + 4);
      l.colFirst = U16(r.body + 8);
      l.colEnd = U16(r.body + 10);
    } else {
      l.rowFirst = U16(r.body);
      l.rowEnd = U16(r.body + 2);
      l.colFirst = U16(r.body + 4);
      l.colEnd = U16(r.body + 6);
    }
    return true;
  }

  // The used area the library is told: the stated one, widened to every
  // value cell.
  void FixDimensions(const Layout& l) {
    if (!l.haveDims || l.values.empty()) return;
    if (l.usedRowFirst >= l.rowFirst && l.usedRowEnd <= l.rowEnd && l.usedColFirst >= l.colFirst &&
        l.usedColEnd <= l.colEnd)
      return;
    const uint32_t rowFirst = std::min(l.rowFirst, l.usedRowFirst), rowEnd = std::max(l.rowEnd, l.usedRowEnd);
    const uint16_t colFirst = std::min(l.colFirst, l.usedColFirst), colEnd = std::max(l.colEnd, l.usedColEnd);
    std::string b;
    auto put16 = [&](uint32_t v) {
      b += char(v & 0xFF);
      b += char((v >> 8) & 0xFF);
    };
    if (book_.biff == 8) {
      put16(rowFirst & 0xFFFF), put16(rowFirst >> 16), put16(rowEnd & 0xFFFF), put16(rowEnd >> 16);
    } else {
      put16(rowFirst), put16(rowEnd);
    }
    put16(colFirst), put16(colEnd);
    fixes_.emplace_back(l.dimsAt, std::move(b));
  }

  bool Index(const xlsscan::Sheet& s, const Record& r, Layout& l) {
    const size_t head = book_.biff == 8 ? 16 : 12;
    if (l.haveIndex) return true;
    if (r.len < head || (r.len - head) % 4 != 0) return Damaged(s, r);
    l.haveIndex = true;
    for (size_t at = head; at < r.len; at += 4) l.indexed.push_back(U32(r.body + at));
    return true;
  }

  // The records of the cell table: rows, cells, a formula's companions and
  // the ends of row blocks. Anything else between the first cell and the
  // last is a record written over a cell.
  static bool CellTable(uint16_t type) {
    switch (type) {
      case 0x0208: case 0x00D7: case 0x0201: case 0x0203: case 0x0204: case 0x00D6: case 0x00FD:
      case 0x027E: case 0x00BD: case 0x00BE: case 0x0205: case 0x0006: case 0x0207: case 0x04BC:
      case 0x0221: case 0x0236: case 0x005E:
        return true;
      default: return false;
    }
  }

  // A text cell's characters against the length it states; the older
  // format's texts are one byte a character.
  bool TextLength(const xlsscan::Sheet& s, const Record& r, size_t next) {
    const size_t chars = U16(r.body + 6);
    size_t need = 8 + chars;
    if (book_.biff == 8) need = 9 + chars * ((r.len > 8 && (r.body[8] & 1)) ? 2 : 1);
    Record c;
    bool cut = false;
    if (r.len >= need || (st_.At(next, c, cut) && c.type == 0x003C)) return true;
    return Fail(pf::Format("工作表“%s”单元格 %s 的文本比它所记的 %zu 个字短，有记录丢失或已损坏", s.name.c_str(),
                           CellName(U16(r.body), U16(r.body + 2)).c_str(), chars));
  }

  // The blocks against the records the walk met: every DBCELL where INDEX
  // says, and every ROW and first cell of a row where its DBCELL says.
  bool Blocks(const xlsscan::Sheet& s, const Layout& l) {
    auto met = [](const std::vector<size_t>& v, size_t at) { return std::binary_search(v.begin(), v.end(), at); };
    std::vector<size_t> dbcells;
    for (const auto& b : l.blocks) dbcells.push_back(b.at);
    const char* lost = "，有记录丢失或已损坏";
    for (uint32_t at : l.indexed)
      if (!met(dbcells, at))
        return Fail(pf::Format("工作表“%s”的行块目录所记的第 %u 字节处没有行块记录%s", s.name.c_str(), at, lost));
    if (!l.indexed.empty() && dbcells.size() != l.indexed.size())
      return Fail(pf::Format("工作表“%s”有 %zu 个行块，行块目录只记有 %zu 个%s", s.name.c_str(), dbcells.size(),
                             l.indexed.size(), lost));
    for (const auto& b : l.blocks) {
      if (b.back == 0) continue;  // a block without cells
      const size_t firstRow = b.at >= b.back ? b.at - b.back : SIZE_MAX;
      bool ok = met(l.rowRecs, firstRow);
      // The first row's cells start counted from the end of the first ROW
      // record, each further row's from the row before.
      for (size_t i = 0, at = firstRow + 20; ok && i < b.steps.size(); ++i) {
        at += b.steps[i];
        ok = met(l.starts, at);
      }
      if (!ok)
        return Fail(pf::Format("工作表“%s”第 %zu 字节处的行块所指的行或单元格记录不存在%s", s.name.c_str(), b.at,
                               lost));
    }
    return true;
  }

  // One sheet's records from its opening record to the closing one; charts
  // embedded in a worksheet open and close records of their own inside it.
  bool Substream(uint32_t offset, xlsscan::Sheet& s, size_t& end) {
    Record r;
    bool cut = false;
    if (!st_.At(offset, r, cut) || r.type != 0x0809)
      return Fail(pf::Format("工作表“%s”不在目录所记的位置(第 %u 字节)", s.name.c_str(), offset));
    int depth = 0;
    std::pair<uint32_t, uint16_t> pendingString{0, 0};
    bool pending = false;
    Layout l;
    auto missingText = [&](size_t at) {
      return Fail(pf::Format("工作表“%s”第 %u 行第 %u 列的公式缺少它的文本结果(第 %zu 字节处应是文本结果记录)",
                             s.name.c_str(), pendingString.first + 1, pendingString.second + 1u, at));
    };
    for (size_t pos = offset;;) {
      if (!st_.At(pos, r, cut))
        return Fail(pf::Format("工作表“%s”的记录在第 %zu 字节处残缺或没有结束", s.name.c_str(), pos));
      pos += 4 + r.len;
      if (r.type == 0x0809) {
        ++depth;
        continue;
      }
      if (r.type == 0x000A) {
        if (--depth == 0) {
          if (pending) return missingText(r.at);
          end = pos;
          if (!s.worksheet) return true;
          FixDimensions(l);
          return Blocks(s, l);
        }
        continue;
      }
      if (depth != 1 || !s.worksheet) continue;
      l.starts.push_back(r.at);
      // Continuations belong to the record before them, and a table's
      // closing extension record to the table.
      if (r.type == 0x003C || r.type == 0x01C2) {
      } else if (!CellTable(r.type)) {
        if (l.inCells && l.strayAt == SIZE_MAX) l.strayAt = r.at, l.strayType = r.type;
      } else {
        if (l.strayAt != SIZE_MAX)
          return Fail(pf::Format("工作表“%s”的单元格%s之后有一个不是单元格的记录(类型 0x%04X，位于第 %zu 字节)，"
                                 "有单元格丢失或已损坏",
                                 s.name.c_str(),
                                 l.lastCell.first == UINT32_MAX ? "" : (" " + CellName(l.lastCell.first, l.lastCell.second) + " ").c_str(),
                                 l.strayType, l.strayAt));
        l.inCells = true;
      }
      const bool wasPending = pending;
      pending = false;
      if (wasPending && r.type != 0x0207 && r.type != 0x04BC && r.type != 0x0221 && r.type != 0x0236)
        return missingText(r.at);
      switch (r.type) {
        case 0x0200:
          if (!Dimensions(s, r, l)) return false;
          break;
        case 0x020B:
          if (!Index(s, r, l)) return false;
          break;
        case 0x0208:  // a row: its number, and the columns it was formatted over
          if (Sized(s, r, 16)) return false;
          l.blockRows.insert(U16(r.body));
          l.rowRecs.push_back(r.at);
          break;
        case 0x00D7: {  // the end of a row block
          if (r.len < 4 || (r.len - 4) % 2 != 0) return Damaged(s, r);
          Layout::Block b{r.at, U32(r.body), {}};
          for (size_t at = 4; at < r.len; at += 2) b.steps.push_back(U16(r.body + at));
          l.blocks.push_back(std::move(b));
          // Every cell of a block lies in one of the block's rows: a cell
          // given another row by damage shows here.
          for (const auto& [row, col] : l.blockCells)
            if (!l.blockRows.count(row))
              return Fail(pf::Format("工作表“%s”的单元格 %s 不在它所在行块的行里，有记录丢失或已损坏", s.name.c_str(),
                                     CellName(row, col).c_str()));
          l.blockCells.clear();
          l.blockRows.clear();
          break;
        }
        case 0x0203:  // a number
        case 0x027E:  // a packed number
        case 0x00FD:  // a shared text
          if (Sized(s, r, r.type == 0x0203 ? 14 : 10)) return false;
          if (!Value(s, l, U16(r.body), U16(r.body + 2))) return false;
          if (r.type == 0x00FD) {
            const uint32_t index = U32(r.body + 6);
            if (!haveSst_ || index >= sstCount_)
              return Fail(pf::Format("工作表“%s”的单元格引用了不存在的共享字符串(第 %u 个)", s.name.c_str(), index + 1));
          }
          s.plainCells[{U16(r.body), U16(r.body + 2)}] = true;
          break;
        case 0x0204:  // a text
          if (Short(s, r, 8) || !TextLength(s, r, pos) || !Value(s, l, U16(r.body), U16(r.body + 2))) return false;
          // The library gives up on an empty one, which holds nothing to
          // read: it is shown a record it passes over instead.
          if (U16(r.body + 6) == 0)
            fixes_.emplace_back(r.at, std::string("\xFF\x0C", 2));
          else
            s.plainCells[{U16(r.body), U16(r.body + 2)}] = true;
          break;
        case 0x00D6:  // a text with its runs
          if (Short(s, r, 8) || !TextLength(s, r, pos) || !Value(s, l, U16(r.body), U16(r.body + 2))) return false;
          break;
        case 0x0201:  // a formatted empty cell: no value, and no reason to refuse
          if (Sized(s, r, 6)) return false;
          break;
        case 0x00BD:    // several packed numbers in a row
        case 0x00BE: {  // several formatted empty cells in a row
          const size_t each = r.type == 0x00BD ? 6 : 2;
          const size_t count = r.len >= 6 + each ? (r.len - 6) / each : 0;
          const uint16_t first = r.len >= 6 + each ? U16(r.body + 2) : 0;
          if (count == 0 || (r.len - 6) % each != 0 || U16(r.body + r.len - 2) != first + count - 1)
            return Damaged(s, r);
          if (r.type == 0x00BD)
            for (size_t i = 0; i < count; ++i) {
              if (!Value(s, l, U16(r.body), uint16_t(first + i))) return false;
              s.plainCells[{U16(r.body), uint16_t(first + i)}] = true;
            }
          break;
        }
        case 0x0006: {  // a formula with its last result
          // The cell, its result, flags and the formula's length, then the
          // formula itself.
          if (Short(s, r, 22) || Short(s, r, 22 + size_t(U16(r.body + 20)))) return false;
          const std::pair<uint32_t, uint16_t> at{U16(r.body), U16(r.body + 2)};
          if (!Value(s, l, at.first, at.second)) return false;
          const unsigned char* v = r.body + 6;
          if (U16(v + 6) != 0xFFFF) {
            s.extraCells[at] = NumberText(FromBits(v));
          } else if (v[0] == 0) {
            pending = true;
            pendingString = at;
          } else if (v[0] == 1) {
            s.extraCells[at] = v[2] ? "TRUE" : "FALSE";
          } else if (v[0] == 2) {
            s.extraCells[at] = ErrorText(v[2]);
          } else {
            s.extraCells[at] = "";
          }
          break;
        }
        case 0x04BC:  // a shared or array formula between a formula and its text
        case 0x0221:
        case 0x0236:
          pending = wasPending;
          break;
        case 0x0207:  // the text result of the formula before
          if (!wasPending)
            return Fail(pf::Format("工作表“%s”第 %zu 字节处的文本结果记录不属于任何公式，有记录丢失或已损坏",
                                   s.name.c_str(), r.at));
          if (!StringResult(s, r, pos, s.extraCells[pendingString])) return false;
          break;
        case 0x0205: {  // TRUE/FALSE or an error value
          if (Sized(s, r, 8) || !Value(s, l, U16(r.body), U16(r.body + 2))) return false;
          s.extraCells[{U16(r.body), U16(r.body + 2)}] = r.body[7] ? ErrorText(r.body[6]) : r.body[6] ? "TRUE" : "FALSE";
          break;
        }
        default: break;
      }
    }
  }

  // A formula's text result; a long one goes on in continuation records,
  // each of which starts with its own width flag.
  bool StringResult(const xlsscan::Sheet& s, const Record& r, size_t next, std::string& out) {
    if (Short(s, r, 3)) return false;
    size_t chars = U16(r.body);
    if (book_.biff == 5) {
      if (Short(s, r, 2 + chars)) return false;
      out = pf::GbkToUtf8(std::string_view(reinterpret_cast<const char*>(r.body + 2), chars));
      return true;
    }
    const unsigned char flags = r.body[2];
    size_t at = 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    bool wide = flags & 1;
    const unsigned char* body = r.body;
    size_t len = r.len;
    out.clear();
    for (;;) {
      if (at > len) return Damaged(s, r);
      const size_t fit = std::min(chars, (len - at) / (wide ? 2 : 1));
      out += wide ? Utf16Text(body + at, fit) : Latin1Text(body + at, fit);
      chars -= fit;
      if (chars == 0) return true;
      Record c;
      bool cut = false;
      if (!st_.At(next, c, cut) || c.type != 0x003C || c.len < 1) return Damaged(s, r);
      next += 4 + c.len;
      body = c.body;
      len = c.len;
      wide = body[0] & 1;
      at = 1;
    }
  }

  Stream st_;
  Book& book_;
  std::string& error_;
  size_t codepageAt_ = SIZE_MAX;

 public:
  std::vector<std::pair<size_t, std::string>> fixes_;  // at stream offsets

 private:
  bool haveSst_ = false;
  uint32_t sstCount_ = 0;
};

}  // namespace

bool Scan(const std::string& bytes, Book& book, std::string& error) {
  book = Book{};
  error.clear();
  std::string stream;
  int nameKind = 8;
  std::vector<size_t> pieceAt;
  size_t pieceSize = 512;
  if (!Compound(bytes).Workbook(stream, nameKind, pieceAt, pieceSize, error)) return false;
  Walker walker(stream, book, error);
  if (!walker.Run()) return false;
  // Stream offsets to file offsets, a byte at a time: a fix may straddle
  // two pieces.
  for (const auto& [at, fix] : walker.fixes_)
    for (size_t i = 0; i < fix.size(); ++i) {
      const size_t p = at + i;
      if (p / pieceSize < pieceAt.size())
        book.hintFixes.emplace_back(pieceAt[p / pieceSize] + p % pieceSize, fix.substr(i, 1));
    }
  return true;
}

}  // namespace xlsscan
