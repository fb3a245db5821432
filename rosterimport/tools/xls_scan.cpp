#include "xls_scan.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <iterator>

#include <set>
#include <unordered_set>

#include "platform/format.h"
#include "platform/textcodec.h"
#include "rosterimport/XlsxParts.h"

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

  // The workbook stream; `encrypted` when the file is instead an encrypted
  // package (a password-protected .xlsx).
  bool Workbook(std::string& out, bool& encrypted, std::string& error) {
    static const unsigned char kSig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    encrypted = false;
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
    // "Workbook" in the current format, "Book" in the older one. A program
    // that saves both formats in one file writes both: the current one is
    // read.
    const unsigned char* root = nullptr;
    const unsigned char* book = nullptr;
    const unsigned char* older = nullptr;
    for (size_t at = 0; at + 128 <= dir.size(); at += 128) {
      const auto* e = reinterpret_cast<const unsigned char*>(dir.data()) + at;
      if (e[0x42] == 5 && !root) root = e;
      if (e[0x42] != 2) continue;
      const std::string name = EntryName(e);
      if (name == "encryptedpackage") encrypted = true;
      if (name == "workbook" && !book) book = e;
      if (name == "book" && !older) older = e;
    }
    if (!book) book = older;
    if (!book) {
      error = encrypted ? "" : "文件里没有工作簿数据流";
      return false;
    }
    encrypted = false;
    const uint32_t length = U32(book + 0x78);
    std::string data;
    if (length < U32(f_ + 0x38)) {
      // Small streams live in the mini stream, 64-byte pieces chained by
      // the mini allocation table.
      std::string mini, miniFatBytes;
      if (!root || !Chain(fat_, U32(root + 0x74), mini, error) || !Chain(fat_, U32(f_ + 0x3C), miniFatBytes, error))
        return Broken(error);
      std::vector<uint32_t> miniFat;
      for (size_t at = 0; at + 4 <= miniFatBytes.size(); at += 4)
        miniFat.push_back(U32(reinterpret_cast<const unsigned char*>(miniFatBytes.data()) + at));
      std::set<uint32_t> seen;
      for (uint32_t s = U32(book + 0x74); s != kEndOfChain && data.size() < length; s = miniFat[s]) {
        if (s >= miniFat.size() || size_t(s) * 64 >= mini.size() || !seen.insert(s).second) return Broken(error);
        data.append(mini, size_t(s) * 64, 64);
      }
    } else if (!Chain(fat_, U32(book + 0x74), data, error, length)) {
      return false;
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

  // Sector `n` whole, or null when the file does not hold all of it.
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
  // are in. Spreadsheet programs cut the file after the last byte of its
  // last stream: that sector is read as far as the file goes, and the
  // stream's length tells whether what it needs is there.
  bool Chain(const std::vector<uint32_t>& table, uint32_t start, std::string& out, std::string& error,
             size_t want = SIZE_MAX) {
    out.clear();
    std::set<uint32_t> seen;
    for (uint32_t s = start; s != kEndOfChain && out.size() < want; s = table[s]) {
      const size_t at = (size_t(s) + 1) * sector_;
      if (s >= table.size() || at >= size_ || !seen.insert(s).second) return Broken(error);
      if (at + sector_ > size_) {
        out.append(reinterpret_cast<const char*>(f_ + at), size_ - at);
        break;
      }
      out.append(reinterpret_cast<const char*>(f_ + at), sector_);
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
  // Whether the stream holds only zeros from `at` to its end.
  bool ZerosFrom(size_t at) const {
    for (; at < size_; ++at)
      if (s_[at]) return false;
    return true;
  }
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

// A record's body from `from` on and the CONTINUE records after it, read as
// one: a text that goes on into the next piece starts there with its own
// width flag.
class Pieces {
 public:
  Pieces(const Stream& st, const Record& r, size_t from)
      : st_(st), body_(r.body), first_(r.body), len_(r.len), at_(from), next_(r.at + 4 + r.len) {}

  // `n` bytes (into `out` when given); false past the last piece.
  bool Bytes(size_t n, unsigned char* out) {
    for (size_t i = 0; i < n; ++i) {
      if (at_ >= len_ && !Next()) return false;
      if (out) out[i] = body_[at_];
      ++at_;
    }
    return true;
  }
  // `chars` characters, one byte each unless `wide`, as UTF-16LE bytes. A
  // piece the text goes on into starts with its width flag, 0 or 1; some
  // writers leave a piece holding only that flag.
  bool Chars(size_t chars, bool wide, std::string& utf16) {
    while (chars > 0) {
      if (at_ >= len_) {
        if (!Next() || at_ >= len_) return false;
        const unsigned char flag = body_[at_++];
        if (flag > 1) return false;
        wide = flag;
        continue;
      }
      const size_t fit = std::min(chars, (len_ - at_) / (wide ? 2 : 1));
      if (fit == 0) return false;
      for (size_t i = 0; i < fit; ++i) {
        utf16 += char(body_[at_ + (wide ? 2 * i : i)]);
        utf16 += wide ? char(body_[at_ + 2 * i + 1]) : '\0';
      }
      at_ += fit * (wide ? 2 : 1);
      chars -= fit;
    }
    return true;
  }
  // A Unicode string with a `lengthBytes`-byte count and its flags; the
  // runs and the phonetic part it states are passed over.
  bool Text(size_t lengthBytes, std::string& out) {
    unsigned char head[3], extra[4];
    if (!Bytes(lengthBytes, head) || !Bytes(1, head + 2)) return false;
    const size_t chars = lengthBytes == 2 ? U16(head) : head[0];
    const unsigned char flags = head[2];
    // The width, the phonetic part and the runs: a flag of no such kind
    // is no string's head.
    if (flags & ~0x0D) return false;
    size_t after = 0;
    if (flags & 0x08) {
      if (!Bytes(2, extra)) return false;
      after += 4 * size_t(U16(extra));
    }
    if (flags & 0x04) {
      if (!Bytes(4, extra)) return false;
      after += U32(extra);
    }
    std::string utf16;
    if (!Chars(chars, flags & 1, utf16) || !Bytes(after, nullptr)) return false;
    out = pf::Utf16LeToUtf8(utf16);
    return true;
  }
  // Whether the record and its continuations are read to the last byte;
  // a last continuation holding only a width flag (0 or 1) holds nothing.
  bool AtEnd() const {
    if (at_ < len_) return false;
    Record c, after;
    bool cut = false;
    if (!st_.At(next_, c, cut) || c.type != 0x003C) return true;
    if (c.len != 1 || c.body[0] > 1) return false;
    return !st_.At(next_ + 5, after, cut) || after.type != 0x003C;
  }
  // Whether the text went on into a continuation.
  bool Continued() const { return body_ != first_; }
  // Whether the piece read last is read to its end (a text record's bytes
  // are its text and nothing more).
  bool PieceEnd() const { return at_ == len_; }
  // The same, with up to `pad` zero bytes after (a text's closing NUL
  // character, as some writers leave it).
  bool PieceEnd(size_t pad) const {
    if (len_ - at_ > pad) return false;
    for (size_t i = at_; i < len_; ++i)
      if (body_[i]) return false;
    return true;
  }

 private:
  bool Next() {
    Record c;
    bool cut = false;
    if (!st_.At(next_, c, cut) || c.type != 0x003C) return false;
    body_ = c.body;
    len_ = c.len;
    at_ = 0;
    next_ += 4 + c.len;
    return true;
  }

  const Stream& st_;
  const unsigned char *body_, *first_;
  size_t len_, at_, next_;
};

// Bytes of the older format in the book's code page. Spreadsheet programs
// always state it (936 for GBK); a book without one comes from another
// system's writer and is read as Western (Windows 1252), as other readers
// read it. `Known` is false for a code page this system cannot convert.
class CodePage {
 public:
  explicit CodePage(uint16_t codepage) { Set(codepage); }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  ~CodePage() { Close(); }
  void Set(uint16_t codepage) {
    Close();
    gbk_ = codepage == 936;
    if (gbk_) return;
    static const std::pair<uint16_t, const char*> kNames[] = {
        {0, "CP1252"},        // none stated
        {367, "ASCII"},       {1200, "CP1252"},  // Unicode stated over bytes: Western
        {10000, "MACINTOSH"}, {0x8000, "MACINTOSH"}, {0x8001, "CP1252"}, {10001, "SHIFT_JIS"},
        {10002, "BIG5"},      {10003, "EUC-KR"},     {10007, "MAC-CYRILLIC"}, {10008, "EUC-CN"},
        {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"}, {20127, "ASCII"}, {65001, "UTF-8"},
    };
    std::string name = "CP" + std::to_string(codepage);
    for (const auto& [number, known] : kNames)
      if (number == codepage) name = known;
    if (codepage >= 28591 && codepage <= 28605) name = "ISO-8859-" + std::to_string(codepage - 28590);
    cd_ = iconv_open("UTF-8", name.c_str());
  }
  bool Known() const { return gbk_ || cd_ != iconv_t(-1); }
  // A byte the code page has no letter for shows as U+FFFD.
  std::string Text(std::string_view bytes) {
    if (gbk_ || cd_ == iconv_t(-1)) return pf::GbkToUtf8(bytes);
    std::string in(bytes), out(bytes.size() * 4 + 16, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (il > 0 && iconv(cd_, &ip, &il, &op, &ol) == size_t(-1) && ol >= 3 && (errno == EILSEQ || errno == EINVAL)) {
      std::memcpy(op, "\xEF\xBF\xBD", 3);
      op += 3, ol -= 3;
      ++ip, --il;
    }
    // The code pages with combining accents hold back each letter until
    // the next one shows whether an accent joins it: the last is given up
    // only when the converter is flushed.
    iconv(cd_, nullptr, nullptr, &op, &ol);
    return out.substr(0, out.size() - ol);
  }

 private:
  void Close() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
    cd_ = iconv_t(-1);
  }
  bool gbk_ = false;
  iconv_t cd_ = iconv_t(-1);
};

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

// A packed number: 30 bits of an integer or of a double's top, perhaps
// divided by 100.
double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = double(int32_t(rk) >> 2);
  } else {
    const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return (rk & 1) ? v / 100 : v;
}

// The records a worksheet's substream may hold in the current and the older
// format, cells or not (the numbers the file format assigns below 0x0300,
// and the later formats' own kinds from 0x0800). Sound writers put some of
// the book's own records among the cells; a record of none of these kinds
// there is a cell written over, and so is one of a kind of a fixed length
// that has another (a cell given another kind keeps its own length).
bool KnownRecord(uint16_t type, size_t len) {
  static const std::pair<uint16_t, uint16_t> kLengths[] = {
      {0x000C, 2}, {0x000D, 2}, {0x000E, 2}, {0x000F, 2}, {0x0010, 8}, {0x0011, 2}, {0x0012, 2}, {0x0013, 2},
      {0x0019, 2}, {0x0022, 2}, {0x0026, 8}, {0x0027, 8}, {0x0028, 8}, {0x0029, 8}, {0x002A, 2}, {0x002B, 2},
      {0x003D, 18}, {0x0042, 2}, {0x0055, 2}, {0x005F, 2}, {0x0063, 2}, {0x0080, 8}, {0x0081, 2}, {0x0082, 2},
      {0x0083, 2}, {0x0084, 2}, {0x0099, 2}, {0x00A0, 4}, {0x00DD, 2}, {0x0225, 4},
  };
  for (const auto& [kind, fixed] : kLengths)
    if (kind == type && fixed != len) return false;
  static const std::bitset<0x0300> known = [] {
    static const uint16_t kinds[] = {
        0x0006, 0x000A, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0017,
        0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x0022, 0x0023, 0x0026, 0x0027, 0x0028, 0x0029,
        0x002A, 0x002B, 0x002F, 0x0031, 0x0033, 0x003C, 0x003D, 0x0040, 0x0041, 0x0042, 0x004D, 0x0050, 0x0051,
        0x0052, 0x0055, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0063, 0x007D, 0x0080,
        0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x008C, 0x008D, 0x0090, 0x0092, 0x0094, 0x0097, 0x0098, 0x0099,
        0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x00A0, 0x00A1, 0x00A9, 0x00AA, 0x00AB, 0x00AE, 0x00AF, 0x00B0,
        0x00B1, 0x00B2, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BB, 0x00BD, 0x00BE, 0x00C1, 0x00C2,
        0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
        0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DC, 0x00DD, 0x00DE,
        0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E5, 0x00E9, 0x00EB, 0x00EC, 0x00ED, 0x00EF, 0x00F0, 0x00F1, 0x00F2,
        0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FB, 0x00FC, 0x00FD, 0x00FF, 0x0100, 0x0103, 0x0122,
        0x0137, 0x0138, 0x013B, 0x013D, 0x013E, 0x013F, 0x0140, 0x014A, 0x014B, 0x014D, 0x014E, 0x014F, 0x0150,
        0x0151, 0x0152, 0x0153, 0x0154, 0x015F, 0x0160, 0x0161, 0x0191, 0x0192, 0x0193, 0x0194, 0x0195, 0x0196,
        0x0197, 0x0198, 0x01A9, 0x01AA, 0x01AB, 0x01AC, 0x01AD, 0x01AE, 0x01AF, 0x01B0, 0x01B1, 0x01B2, 0x01B5,
        0x01B6, 0x01B7, 0x01B8, 0x01B9, 0x01BA, 0x01BB, 0x01BC, 0x01BD, 0x01BE, 0x01C0, 0x01C1, 0x01C2, 0x0200,
        0x0201, 0x0203, 0x0204, 0x0205, 0x0206, 0x0207, 0x0208, 0x020B, 0x0218, 0x021D, 0x0221, 0x0223, 0x0225,
        0x0231, 0x0236, 0x023E, 0x0243, 0x027E, 0x0293,
    };
    std::bitset<0x0300> b;
    for (uint16_t k : kinds) b.set(k);
    return b;
  }();
  if (type < 0x0300) return known.test(type);
  return type == 0x0406 || type == 0x0409 || type == 0x0418 || type == 0x041E || type == 0x04BC ||
         (type >= 0x0800 && type <= 0x08FF);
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
    // Number formats by their number, and each cell style's format.
    std::vector<std::pair<uint16_t, std::string>> formats;
    std::vector<uint16_t> xfFormats;
    size_t pos = 0;
    for (;;) {
      if (!st_.At(pos, r, cut)) return Fail(pf::Format("工作簿的目录记录在第 %zu 字节处残缺", pos));
      pos += 4 + r.len;
      if (r.type == 0x000A) break;
      // No writer puts an empty record of no kind among the book's own:
      // zeros over them read so (the cell styles among them lost).
      if (r.type == 0 && r.len == 0) return Fail(pf::Format("工作簿的目录记录在第 %zu 字节处被清零，已损坏", r.at));
      if (r.type == 0x002F) {
        // Every record after this one is enciphered with the password.
        book_.refusal = Refusal::Encrypted;
        return false;
      }
      if (r.type == 0x00FC) {
        if (r.len < 8) return Fail("共享字符串表残缺");
        sstCount_ = U32(r.body + 4);
        haveSst_ = true;
        if (book_.biff == 8 && !SharedStrings(r)) return false;
      } else if (r.type == 0x0085) {
        if (!Sheet(r, offsets)) return false;
      } else if (r.type == 0x0042 && r.len >= 2) {
        book_.codepage = U16(r.body);
        codepage_.Set(book_.codepage);
      } else if (r.type == 0x0022 && r.len >= 2) {
        book_.date1904 = U16(r.body) != 0;
      } else if (r.type == 0x041E && r.len >= 3) {
        std::string code;
        if (book_.biff == 8) {
          Pieces p(st_, r, 2);
          if (!p.Text(2, code)) code.clear();
        } else {
          code = codepage_.Text(std::string_view(reinterpret_cast<const char*>(r.body + 3),
                                                 std::min<size_t>(r.body[2], r.len - 3)));
        }
        formats.emplace_back(U16(r.body), std::move(code));
      } else if (r.type == 0x00E0 && r.len >= 4) {
        xfFormats.push_back(U16(r.body + 2));
      }
    }
    // Read in another code page, every text would be changed without a word.
    if (book_.biff == 5 && !codepage_.Known()) {
      book_.refusal = Refusal::CodePage;
      return false;
    }
    // A cell's style says whether its number shows a date or a time: the
    // book's own format of that number, else the built-in one.
    for (uint16_t f : xfFormats) {
      const auto own = std::find_if(formats.begin(), formats.end(), [f](const auto& x) { return x.first == f; });
      const bool mine = own != formats.end();
      xfKinds_.push_back(mine ? ri::xlsx::FormatKind(0, own->second) : ri::xlsx::FormatKind(f, ""));
      xfElapsed_.push_back(mine ? Elapsed(own->second) : f == 46);
      xfLocale_.push_back(!mine && ((f >= 27 && f <= 36) || (f >= 50 && f <= 58)));
    }
    // The directory and the sheets tile the stream: records outside all of
    // them (after an end record put in the middle of a sheet, say) would be
    // lost without a word. Zeros that pad the stream are no records, and
    // neither are bytes after the last sheet that hold no cells (writers
    // leave what was there before).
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
      if (i == spans.size()) {
        if (const size_t at = CellsFrom(covered); at != SIZE_MAX)
          return Fail(pf::Format("第 %zu 字节处有不属于任何工作表的记录(其中有单元格，可能有工作表提前结束)", at));
        break;
      }
      for (size_t at = covered; at < next; ++at) {
        if (st_.Byte(at) == 0) continue;
        const size_t end = Empty(at);
        if (end == SIZE_MAX || end > next)
          return Fail(pf::Format("第 %zu 字节起有不属于任何工作表的记录(可能有工作表提前结束)", at));
        at = end - 1;
      }
      if (i < spans.size()) covered = std::max(covered, spans[i].second);
    }
    return true;
  }

  // Where the records from `at` to the stream's end, as far as they go on,
  // first hold a value cell; SIZE_MAX when they hold none.
  size_t CellsFrom(size_t at) const {
    Record r;
    bool cut = false;
    for (; st_.At(at, r, cut); at += 4 + r.len)
      if (CellTable(r.type) && r.type != 0x0208 && r.type != 0x00D7 && r.type != 0x0201 && r.type != 0x00BE)
        return at;
    return SIZE_MAX;
  }

  // Where a substream at `at` that no sheet names ends, when it holds no
  // cells (some writers leave an empty one behind the last sheet); SIZE_MAX
  // for anything else.
  size_t Empty(size_t at) const {
    Record r;
    bool cut = false;
    if (!st_.At(at, r, cut) || r.type != 0x0809) return SIZE_MAX;
    for (int depth = 0; st_.At(at, r, cut);) {
      at += 4 + r.len;
      if (r.type == 0x0809) ++depth;
      else if (r.type == 0x000A && --depth == 0) return at;
      else if (CellTable(r.type) && r.type != 0x0208 && r.type != 0x00D7 && r.type != 0x0201 && r.type != 0x00BE)
        return SIZE_MAX;
    }
    return SIZE_MAX;
  }

 private:
  bool Fail(std::string text) {
    error_ = std::move(text);
    book_.refusal = Refusal::Damaged;
    return false;
  }

  // The strings of the table, read to the end of its last continuation:
  // whole strings filling it exactly. A string running past the table's
  // end (a continuation lost or turned into another), bytes left after as
  // many strings as it states, or more strings than that, are bytes read
  // from the wrong place (zeros over the table read as empty strings).
  // Fewer strings than it states in one record is no contradiction: sound
  // writers state more than they write, and a cell naming one the table
  // lacks is refused.
  bool SharedStrings(const Record& sst) {
    Pieces p(st_, sst, 8);
    uint32_t held = 0;
    for (std::string text; !p.AtEnd(); ++held) {
      if (held >= sstCount_)
        return Fail(pf::Format("共享字符串表记有 %u 个字符串，表中却还有更多的字节，共享字符串表已损坏", sstCount_));
      if (!p.Text(2, text))
        return Fail(pf::Format("共享字符串表的第 %u 个字符串残缺或已损坏(记有 %u 个字符串)", held + 1, sstCount_));
      sst_.push_back(std::move(text));
    }
    // A table in several records that holds fewer strings than it states
    // may have lost one of them from the middle: the strings after it would
    // each be read as the one before.
    if (held < sstCount_ && p.Continued())
      return Fail(pf::Format("共享字符串表记有 %u 个字符串，只有 %u 个(有续接记录丢失)，共享字符串表已损坏", sstCount_,
                             held));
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
      std::string utf16;
      Pieces p(st_, r, 8);
      p.Chars(chars, wide, utf16);
      s.name = pf::Utf16LeToUtf8(utf16);
    } else {
      if (7 + chars > r.len) return Fail("工作表目录记录残缺");
      s.name = codepage_.Text(std::string_view(reinterpret_cast<const char*>(r.body + 7), chars));
    }
    offsets.push_back(U32(r.body));
    book_.sheets.push_back(std::move(s));
    return true;
  }

  // A record of the sheet that does not add up, named with its cell where
  // it is a cell's.
  bool Damaged(const xlsscan::Sheet& s, const Record& r) {
    static const uint16_t kCells[] = {0x0203, 0x027E, 0x00FD, 0x0204, 0x00D6, 0x0201,
                                      0x00BD, 0x00BE, 0x0006, 0x0406, 0x0205};
    const bool cell = r.len >= 4 && std::find(std::begin(kCells), std::end(kCells), r.type) != std::end(kCells);
    const std::string where = cell ? "单元格 " + CellName(U16(r.body), U16(r.body + 2)) + " " : std::string();
    return Fail(pf::Format("工作表“%s”%s有残缺的记录(类型 0x%04X，位于第 %zu 字节)", s.name.c_str(), where.c_str(),
                           r.type, r.at));
  }
  // True (with the reason set) when the record is shorter than its kind needs.
  bool Short(const xlsscan::Sheet& s, const Record& r, size_t need) { return r.len < need && !Damaged(s, r); }
  // The same for records of one fixed length: a cell record of another
  // length is a piece of something else, met after a damaged one (some
  // writers pad a cell record by a few bytes: `pad` allows for them).
  bool Sized(const xlsscan::Sheet& s, const Record& r, size_t exact, size_t pad = 0) {
    return (r.len < exact || r.len > exact + pad) && !Damaged(s, r);
  }

  // What a sheet says about its own records, to check the cells against:
  // which rows have ROW records, and the cells met before the last row
  // block's end.
  struct Layout {
    std::unordered_set<uint64_t> values;  // every value cell met, to tell one given twice
    // The rows of the ROW records, and the value cells in the order met.
    std::unordered_set<uint32_t> rows;
    std::vector<std::pair<uint32_t, uint16_t>> cells;
    size_t cellsInBlocks = 0;  // the cells before the last DBCELL
    bool inCells = false;   // a record of the cell table was met
    std::pair<uint32_t, uint16_t> lastCell{UINT32_MAX, 0};
    size_t strayAt = SIZE_MAX;  // a record of no known kind, after the first cell
    uint16_t strayType = 0;
  };

  static std::string CellName(uint32_t row, uint16_t col) {
    std::string letters;
    for (unsigned c = col + 1u; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
  }

  // A cell that holds a value: never twice (its row is checked against the
  // ROW records at the sheet's end).
  bool Value(const xlsscan::Sheet& s, Layout& l, uint32_t row, uint16_t col) {
    if (!l.values.insert(uint64_t(row) << 16 | col).second)
      return Fail(pf::Format("工作表“%s”的单元格 %s 出现了两次，有记录丢失或已损坏", s.name.c_str(),
                             CellName(row, col).c_str()));
    l.cells.emplace_back(row, col);
    l.lastCell = {row, col};
    return true;
  }

  // A cell's text holds no NUL character: no one types one, and zeros over
  // a text, or a count raised over the NUL some writers close a text with,
  // read so.
  bool Text(const xlsscan::Sheet& s, uint32_t row, uint16_t col, const std::string& text) {
    if (text.find('\0') == std::string::npos) return true;
    return Fail(pf::Format("工作表“%s”单元格 %s 的文本含有空字符，有记录丢失或已损坏", s.name.c_str(),
                           CellName(row, col).c_str()));
  }

  // A number's cell style is one the book holds: without it a date could
  // not be told from a number (styles lost from the book's directory).
  bool Styled(const xlsscan::Sheet& s, uint32_t row, uint16_t col, uint16_t xf) {
    if (xf < xfKinds_.size() || xfKinds_.empty()) return true;
    return Fail(pf::Format("工作表“%s”单元格 %s 的格式(第 %u 个)在工作簿中不存在，无法判断它是日期还是数字，"
                           "有记录丢失或已损坏",
                           s.name.c_str(), CellName(row, col).c_str(), unsigned(xf) + 1));
  }

  // A number as its cell shows it: a date or a time in such a format, and
  // the whole of a duration ([h]:mm:ss) in hours.
  std::string NumberShown(double v, uint16_t xf) const {
    if (xf >= xfKinds_.size()) return NumberText(v);
    if (xfElapsed_[xf] && v >= 0 && v < 1e7) {
      const long long seconds = std::llround(v * 86400.0);
      return pf::Format("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    ri::xlsx::DateKind kind = xfKinds_[xf];
    // The built-in formats of the East Asian locales are times in one and
    // dates in another: a value with whole days is shown with its date.
    if (kind == ri::xlsx::DateKind::Time && xfLocale_[xf] && v >= 1) kind = ri::xlsx::DateKind::DateTime;
    if (kind != ri::xlsx::DateKind::None) {
      std::string date = ri::xlsx::SerialText(v, kind, book_.date1904);
      if (!date.empty()) return date;
    }
    return NumberText(v);
  }

  // Whether a format's first section counts elapsed hours, minutes or
  // seconds ("[h]:mm:ss"): such a cell shows its whole value.
  static bool Elapsed(const std::string& code) {
    for (size_t i = 0; i < code.size(); ++i) {
      const char c = code[i];
      if (c == ';') return false;
      if (c == '"') {
        i = code.find('"', i + 1);
        if (i == std::string::npos) return false;
      } else if (c == '\\') {
        ++i;
      } else if (c == '[') {
        const size_t end = code.find(']', i + 1);
        if (end == std::string::npos) return false;
        const std::string inner = code.substr(i + 1, end - i - 1);
        if (!inner.empty() && std::strchr("hHmMsS", inner[0]) && inner.find_first_not_of(inner[0]) == std::string::npos)
          return true;
        i = end;
      }
    }
    return false;
  }

  static void Put(xlsscan::Sheet& s, uint32_t row, uint16_t col, std::string text) {
    s.cells.push_back({row, col, std::move(text)});
  }

  // The records of the cell table: rows, cells, a formula's companions and
  // the ends of row blocks.
  static bool CellTable(uint16_t type) {
    switch (type) {
      case 0x0208: case 0x00D7: case 0x0201: case 0x0203: case 0x0204: case 0x00D6: case 0x00FD:
      case 0x027E: case 0x00BD: case 0x00BE: case 0x0205: case 0x0006: case 0x0406: case 0x0207:
      case 0x04BC: case 0x0221: case 0x0236: case 0x005E:
        return true;
      default: return false;
    }
  }

  // A text cell's characters, in as many continuation records as they take,
  // and for a text with runs the runs after them: the record holds exactly
  // what its count and width flag say. Fewer bytes is a cut record, more a
  // count written over; a width flag other than 0 or 1 is no text's. Sound
  // writers leave an empty text without its flag, and a closing NUL
  // character after a text.
  bool CellText(const xlsscan::Sheet& s, const Record& r, std::string& out) {
    const size_t chars = U16(r.body + 6);
    const bool runs = r.type == 0x00D6;
    const char* why = nullptr;
    if (book_.biff == 8) {
      if (chars == 0 && r.len == 8 && !runs) return true;
      Pieces p(st_, r, 8);
      unsigned char flags = 0, count[2] = {0, 0};
      std::string utf16;
      if (!p.Bytes(1, &flags) || flags > 1) {
        why = "文本宽度标记无效";
      } else if (!p.Chars(chars, flags & 1, utf16)) {
        why = "文本比它所记的字数短";
      } else if (runs && (!p.Bytes(2, count) || !p.Bytes(4 * size_t(U16(count)), nullptr))) {
        why = "文本格式残缺";
      } else if (!p.PieceEnd(runs ? 0 : (flags & 1) ? 2 : 1)) {
        why = "记录比它所记的文本长";
      }
      out = pf::Utf16LeToUtf8(utf16);
    } else {
      const size_t need = 8 + chars + (runs && 8 + chars < r.len ? 1 + 2 * size_t(r.body[8 + chars]) : 0);
      if (r.len < 8 + chars || (runs && 8 + chars >= r.len))
        why = "文本比它所记的字数短";
      else if (r.len != need && !(!runs && r.len == need + 1 && r.body[need] == 0))
        why = "记录比它所记的文本长";
      else
        out = codepage_.Text(std::string_view(reinterpret_cast<const char*>(r.body + 8), chars));
    }
    if (!why) return true;
    return Fail(pf::Format("工作表“%s”单元格 %s 的%s(记有 %zu 个字)，有记录丢失或已损坏", s.name.c_str(),
                           CellName(U16(r.body), U16(r.body + 2)).c_str(), why, chars));
  }

  // The row blocks against the records the walk met. Where a block says
  // its records are, and how many blocks the sheet's INDEX counts, sound
  // writers get wrong: those are hints, never a reason to refuse.
  bool Blocks(const xlsscan::Sheet& s, const Layout& l) {
    // Every cell of the row blocks lies in a row its sheet has a ROW record
    // for: a cell given another row by damage, or whose row lost its record,
    // shows here. Some writers put that record in the block before the
    // row's cells; writers that make no blocks, or cells added after the
    // last block, may leave a row without one.
    for (size_t i = 0; i < l.cellsInBlocks; ++i)
      if (const auto [row, col] = l.cells[i]; !l.rows.count(row))
        return Fail(pf::Format("工作表“%s”的单元格 %s 所在的行没有行记录，有记录丢失或已损坏", s.name.c_str(),
                               CellName(row, col).c_str()));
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
      // No writer puts an empty record of no kind in a sheet: zeros over
      // its records read so, and the record before them may have lost its
      // last bytes to them as well.
      if (r.type == 0 && r.len == 0 && st_.ZerosFrom(r.at))
        return Fail(pf::Format("工作表“%s”的记录在第 %zu 字节处残缺或没有结束", s.name.c_str(), r.at));
      if (r.type == 0 && r.len == 0)
        return Fail(pf::Format("工作表“%s”的记录在第 %zu 字节处被清零%s，有记录丢失或已损坏", s.name.c_str(), r.at,
                               l.lastCell.first == UINT32_MAX
                                   ? ""
                                   : ("(在单元格 " + CellName(l.lastCell.first, l.lastCell.second) + " 之后)").c_str()));
      if (r.type == 0x0809) {
        ++depth;
        continue;
      }
      if (r.type == 0x000A) {
        if (--depth == 0) {
          if (pending) return missingText(r.at);
          end = pos;
          if (!s.worksheet) {
            s.cells.clear();
            return true;
          }
          return Blocks(s, l);
        }
        continue;
      }
      if (depth != 1 || !s.worksheet) continue;
      // Continuations belong to the record before them, and a table's
      // closing extension record to the table.
      if (r.type == 0x003C || r.type == 0x01C2) {
      } else if (!CellTable(r.type)) {
        if (l.inCells && l.strayAt == SIZE_MAX && !KnownRecord(r.type, r.len)) l.strayAt = r.at, l.strayType = r.type;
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
      const uint32_t row = r.len >= 4 ? U16(r.body) : 0;
      const uint16_t col = r.len >= 4 ? U16(r.body + 2) : 0;
      const uint16_t xf = r.len >= 6 ? U16(r.body + 4) : 0;
      switch (r.type) {
        case 0x0208:  // a row: its number, and the columns it was formatted over
          if (Sized(s, r, 16)) return false;
          l.rows.insert(U16(r.body));
          break;
        case 0x00D7:  // the end of a row block
          l.cellsInBlocks = l.cells.size();
          break;
        case 0x0203:  // a number
          if (Sized(s, r, 14, 4) || !Value(s, l, row, col)) return false;
          if (!Styled(s, row, col, xf)) return false;
          Put(s, row, col, NumberShown(FromBits(r.body + 6), xf));
          break;
        case 0x027E:  // a packed number
          if (Sized(s, r, 10) || !Value(s, l, row, col)) return false;
          if (!Styled(s, row, col, xf)) return false;
          Put(s, row, col, NumberShown(RkValue(U32(r.body + 6)), xf));
          break;
        case 0x00FD: {  // a shared text
          if (Sized(s, r, 10) || !Value(s, l, row, col)) return false;
          const uint32_t index = U32(r.body + 6);
          if (!haveSst_ || index >= sstCount_ || (book_.biff == 8 && index >= sst_.size()))
            return Fail(pf::Format("工作表“%s”的单元格 %s 引用了不存在的共享字符串(第 %u 个，共享字符串表中只有 %zu 个)",
                                   s.name.c_str(), CellName(row, col).c_str(), index + 1, sst_.size()));
          if (index < sst_.size() && !Text(s, row, col, sst_[index])) return false;
          if (index < sst_.size()) Put(s, row, col, sst_[index]);
          break;
        }
        case 0x0204:    // a text
        case 0x00D6: {  // a text with its runs
          std::string text;
          if (Short(s, r, 8) || !CellText(s, r, text) || !Text(s, row, col, text) || !Value(s, l, row, col))
            return false;
          Put(s, row, col, std::move(text));
          break;
        }
        case 0x0201:  // a formatted empty cell: no value, and no reason to refuse
          if (Sized(s, r, 6)) return false;
          break;
        case 0x00BD:    // several packed numbers in a row
        case 0x00BE: {  // several formatted empty cells in a row
          const size_t each = r.type == 0x00BD ? 6 : 2;
          const size_t count = r.len >= 6 + each ? (r.len - 6) / each : 0;
          const uint16_t first = r.len >= 6 + each ? col : 0;
          if (count == 0 || (r.len - 6) % each != 0 || U16(r.body + r.len - 2) != first + count - 1)
            return Damaged(s, r);
          if (r.type == 0x00BD)
            for (size_t i = 0; i < count; ++i) {
              const unsigned char* cell = r.body + 4 + 6 * i;
              if (!Value(s, l, row, uint16_t(first + i)) || !Styled(s, row, uint16_t(first + i), U16(cell))) return false;
              Put(s, row, uint16_t(first + i), NumberShown(RkValue(U32(cell + 2)), U16(cell)));
            }
          break;
        }
        case 0x0006:    // a formula with its last result
        case 0x0406: {  // the same under the number of an older format
          // The cell, its result, flags and the formula's length, then the
          // formula itself.
          if (Short(s, r, 22) || Short(s, r, 22 + size_t(U16(r.body + 20)))) return false;
          if (!Value(s, l, row, col)) return false;
          const unsigned char* v = r.body + 6;
          if (U16(v + 6) != 0xFFFF) {
            if (!Styled(s, row, col, xf)) return false;
            Put(s, row, col, NumberShown(FromBits(v), xf));
          } else if (v[0] == 0) {
            pending = true;
            pendingString = {row, col};
          } else if (v[0] == 1) {
            Put(s, row, col, v[2] ? "TRUE" : "FALSE");
          } else if (v[0] == 2) {
            Put(s, row, col, ErrorText(v[2]));
          }
          break;
        }
        case 0x04BC:  // a shared or array formula between a formula and its text
        case 0x0221:
        case 0x0236:
          pending = wasPending;
          break;
        case 0x0207: {  // the text result of the formula before
          if (!wasPending)
            return Fail(pf::Format("工作表“%s”第 %zu 字节处的文本结果记录不属于任何公式，有记录丢失或已损坏",
                                   s.name.c_str(), r.at));
          std::string text;
          if (!StringResult(s, r, text) || !Text(s, pendingString.first, pendingString.second, text)) return false;
          Put(s, pendingString.first, pendingString.second, std::move(text));
          break;
        }
        case 0x0205: {  // TRUE/FALSE or an error value
          if (Sized(s, r, 8, 1) || !Value(s, l, row, col)) return false;
          // TRUE is 1 and FALSE 0, and an error one of the codes: any
          // other byte is no value of its kind.
          if (r.body[7] > 1 || (r.body[7] == 0 && r.body[6] > 1) ||
              (r.body[7] == 1 && ErrorText(r.body[6]) == "#ERR!"))
            return Fail(pf::Format("工作表“%s”单元格 %s 的逻辑值或错误值(%u)无效，有记录丢失或已损坏", s.name.c_str(),
                                   CellName(row, col).c_str(), unsigned(r.body[6])));
          Put(s, row, col, r.body[7] ? ErrorText(r.body[6]) : r.body[6] ? "TRUE" : "FALSE");
          break;
        }
        default: break;
      }
    }
  }

  // A formula's text result; a long one goes on in continuation records,
  // each of which starts with its own width flag. One shorter than it
  // states is refused, not read in part.
  bool StringResult(const xlsscan::Sheet& s, const Record& r, std::string& out) {
    const size_t chars = r.len >= 2 ? U16(r.body) : 0;
    if (book_.biff == 5) {
      if (r.len != 2 + chars) return Damaged(s, r);
      out = codepage_.Text(std::string_view(reinterpret_cast<const char*>(r.body + 2), chars));
      return true;
    }
    if (chars == 0 && r.len == 2) return true;
    Pieces p(st_, r, 0);
    if (r.len < 3 || !p.Text(2, out) || !p.PieceEnd()) return Damaged(s, r);
    return true;
  }

  Stream st_;
  Book& book_;
  std::string& error_;
  CodePage codepage_{0};
  bool haveSst_ = false;
  uint32_t sstCount_ = 0;
  std::vector<std::string> sst_;
  std::vector<ri::xlsx::DateKind> xfKinds_;
  std::vector<bool> xfElapsed_, xfLocale_;
};

}  // namespace

bool WorkbookStream(const std::string& bytes, std::string& stream, bool& encrypted, std::string& error) {
  error.clear();
  return Compound(bytes).Workbook(stream, encrypted, error);
}

bool Scan(const std::string& bytes, Book& book, std::string& error) {
  book = Book{};
  std::string stream;
  bool encrypted = false;
  if (!WorkbookStream(bytes, stream, encrypted, error)) {
    book.refusal = encrypted ? Refusal::Encrypted : Refusal::Damaged;
    return false;
  }
  return ScanStream(stream, book, error);
}

bool ScanStream(const std::string& stream, Book& book, std::string& error) {
  book = Book{};
  error.clear();
  if (!Walker(stream, book, error).Run()) return false;
  // Charts, macro and dialog sheets are not offered: they hold no cells.
  std::erase_if(book.sheets, [](const Sheet& s) { return !s.worksheet; });
  return true;
}

}  // namespace xlsscan
