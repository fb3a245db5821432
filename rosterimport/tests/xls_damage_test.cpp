// Damaged copies of every .xls book of the public sample corpus, read by the
// workbook reader: a sector of each stream zeroed, text counts lowered and
// raised (cell texts, formula texts, shared strings), records cut short,
// shared-string continuations taken out and the bytes of string heads
// swapped. Each copy is refused with the reason (the sheet and the cell
// where the damage lies in a cell's record), or reads equal to the intact
// book cell for cell: never as other cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "../tools/xls_scan.h"

namespace {

namespace fs = std::filesystem;

uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
uint32_t U32(const std::string& s, size_t at) { return uint32_t(U16(s, at)) | uint32_t(U16(s, at + 2)) << 16; }
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, uint16_t(v & 0xFFFF));
  Put16(s, at + 2, uint16_t(v >> 16));
}

std::string CellName(uint32_t row, uint16_t col) {
  std::string letters;
  for (unsigned c = col + 1u; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

// The sectors of each stream of a compound file (the mini stream's
// container standing for the small streams), in chain order.
std::vector<std::pair<std::string, std::vector<uint32_t>>> Streams(const std::string& f, size_t& sector) {
  std::vector<std::pair<std::string, std::vector<uint32_t>>> out;
  if (f.size() < 512) return out;
  sector = size_t(1) << U16(f, 0x1E);
  auto at = [&](uint32_t s) { return (size_t(s) + 1) * sector; };
  std::vector<uint32_t> fat;
  for (int i = 0; i < 109; ++i) {
    const uint32_t s = U32(f, 0x4C + 4 * size_t(i));
    if (s >= 0xFFFFFFFA) break;
    if (at(s) + sector > f.size()) return out;
    for (size_t k = 0; k < sector; k += 4) fat.push_back(U32(f, at(s) + k));
  }
  auto chain = [&](uint32_t s) {
    std::vector<uint32_t> c;
    std::set<uint32_t> seen;
    for (; s < fat.size() && at(s) < f.size() && seen.insert(s).second; s = fat[s]) c.push_back(s);
    return c;
  };
  const uint32_t cutoff = U32(f, 0x38);
  for (uint32_t d : chain(U32(f, 0x30)))
    for (size_t e = at(d); e + 128 <= std::min(f.size(), at(d) + sector); e += 128) {
      const uint8_t type = uint8_t(f[e + 0x42]);
      if (type != 2 && type != 5) continue;
      std::string name;
      for (size_t i = 0; i + 1 < std::min<size_t>(U16(f, e + 0x40), 64); i += 2)
        if (f[e + i]) name += char(std::tolower(uint8_t(f[e + i])));
      if (type == 2 && U32(f, e + 0x78) < cutoff) continue;  // in the mini stream
      out.emplace_back(name, chain(U32(f, e + 0x74)));
    }
  return out;
}

// The records of a stream from `from` on, as far as they go.
struct Rec {
  size_t at, len;
  uint16_t type;
};
std::vector<Rec> Records(const std::string& s) {
  std::vector<Rec> out;
  for (size_t at = 0; at + 4 <= s.size();) {
    const Rec r{at, U16(s, at + 2), U16(s, at)};
    if (at + 4 + r.len > s.size()) break;
    out.push_back(r);
    at += 4 + r.len;
  }
  return out;
}

// The heads of the shared strings (where each string's count starts), read
// through the table's continuations.
std::vector<size_t> StringHeads(const std::string& s, const std::vector<Rec>& recs, size_t sst) {
  std::vector<size_t> heads;
  size_t k = sst, at = recs[k].at + 4 + 8, end = recs[k].at + 4 + recs[k].len;
  auto next = [&]() {
    if (k + 1 >= recs.size() || recs[k + 1].type != 0x003C) return false;
    ++k;
    at = recs[k].at + 4;
    end = at + recs[k].len;
    return true;
  };
  auto skip = [&](size_t n) {
    while (n > 0) {
      if (at >= end && !next()) return false;
      const size_t step = std::min(n, end - at);
      at += step;
      n -= step;
    }
    return true;
  };
  for (uint32_t i = 0; i < U32(s, recs[sst].at + 8); ++i) {
    if (at >= end && !next()) break;
    if (end - at < 3) break;
    heads.push_back(at);
    size_t chars = U16(s, at);
    uint8_t flags = uint8_t(s[at + 2]);
    at += 3;
    size_t after = 0;
    if (flags & 0x08) {
      if (end - at < 2) break;
      after += 4 * size_t(U16(s, at));
      at += 2;
    }
    if (flags & 0x04) {
      if (end - at < 4) break;
      after += U32(s, at);
      at += 4;
    }
    while (chars > 0) {
      if (at >= end) {
        if (!next()) return heads;
        flags = uint8_t(s[at++]);
        continue;
      }
      const size_t fit = std::min(chars, (end - at) / ((flags & 1) ? 2 : 1));
      if (fit == 0) return heads;
      at += fit * ((flags & 1) ? 2 : 1);
      chars -= fit;
    }
    if (!skip(after)) break;
  }
  return heads;
}

// Up to three of `n` places: the first, the middle and the last.
std::vector<size_t> Sample(size_t n) {
  std::set<size_t> s;
  if (n == 0) return {};
  for (size_t i : {size_t(0), n / 2, n - 1}) s.insert(i);
  return {s.begin(), s.end()};
}

struct Damage {
  std::string what;
  bool file = false;       // `bytes` is the whole file, else the workbook stream
  std::string bytes;
  std::string where;       // what the refusal names (the sheet and the cell), when known
};

// The sheets' cells as read, for comparing.
using Cells = std::vector<std::tuple<size_t, uint32_t, uint16_t, std::string>>;
Cells Flatten(const xlsscan::Book& b) {
  Cells out;
  for (size_t s = 0; s < b.sheets.size(); ++s)
    for (const auto& c : b.sheets[s].cells)
      if (!c.text.empty()) out.emplace_back(s, c.row, c.col, c.text);
  std::sort(out.begin(), out.end());
  return out;
}

// The damaged copies of one book.
std::vector<Damage> Damages(const std::string& file, const std::string& stream, const xlsscan::Book& intact) {
  std::vector<Damage> out;
  size_t sector = 512;
  for (const auto& [name, sectors] : Streams(file, sector)) {
    // One sector of each stream; of the workbook stream, a few.
    std::vector<size_t> picks = name == "workbook" || name == "book" ? Sample(sectors.size()) : std::vector<size_t>{sectors.size() / 2};
    if ((name == "workbook" || name == "book") && sectors.size() > 3)
      for (size_t i = 1; i < 8; ++i) picks.push_back(sectors.size() * i / 8);
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    for (size_t p : picks) {
      if (p >= sectors.size()) continue;
      Damage d{"zeroed sector " + std::to_string(sectors[p]) + " of " + name, true, file, ""};
      const size_t at = (size_t(sectors[p]) + 1) * sector;
      if (at >= d.bytes.size()) continue;
      std::fill(d.bytes.begin() + long(at), d.bytes.begin() + long(std::min(d.bytes.size(), at + sector)), '\0');
      out.push_back(std::move(d));
    }
  }
  const std::vector<Rec> recs = Records(stream);
  const bool biff8 = intact.biff == 8;
  // Removing `n` bytes at `at` moves every sheet after it: the directory is
  // mended so that only the damage itself is left to tell.
  auto removeBytes = [&](std::string& s, size_t at, size_t n) {
    s.erase(at, n);
    for (const Rec& r : recs) {
      if (r.type != 0x0085 || r.len < 8 || r.at >= at) continue;
      const uint32_t off = U32(s, r.at + 4);
      if (off > at) Put32(s, r.at + 4, uint32_t(off - n));
    }
  };
  auto cellWhere = [&](const Rec& r) {
    return "单元格 " + CellName(U16(stream, r.at + 4), U16(stream, r.at + 6));
  };
  std::vector<size_t> labels, strings, cuts;
  size_t sst = SIZE_MAX;
  for (size_t i = 0; i < recs.size(); ++i) {
    const uint16_t t = recs[i].type;
    if (t == 0x0204 && recs[i].len >= 8) labels.push_back(i);
    if (t == 0x0207 && recs[i].len >= 2) strings.push_back(i);
    if (t == 0x00FC && sst == SIZE_MAX) sst = i;
  }
  for (size_t k : Sample(labels.size())) {
    const Rec& r = recs[labels[k]];
    const uint16_t n = U16(stream, r.at + 10);
    for (int delta : {-1, +1}) {
      if (n == 0 && delta < 0) continue;
      Damage d{"count of the text at " + std::to_string(r.at) + (delta < 0 ? " lowered" : " raised"), false, stream,
               cellWhere(r)};
      Put16(d.bytes, r.at + 10, uint16_t(n + delta));
      out.push_back(std::move(d));
    }
    if (biff8 && r.len >= 9) {
      Damage d{"width flag of the text at " + std::to_string(r.at) + " flipped", false, stream, cellWhere(r)};
      d.bytes[r.at + 12] = char(uint8_t(d.bytes[r.at + 12]) ^ 1);
      out.push_back(std::move(d));
    }
  }
  for (size_t k : Sample(strings.size())) {
    const Rec& r = recs[strings[k]];
    const uint16_t n = U16(stream, r.at + 4);
    for (int delta : {-1, +1}) {
      if (n == 0 && delta < 0) continue;
      Damage d{"count of the formula text at " + std::to_string(r.at) + (delta < 0 ? " lowered" : " raised"), false,
               stream, ""};
      Put16(d.bytes, r.at + 4, uint16_t(n + delta));
      out.push_back(std::move(d));
    }
  }
  if (sst != SIZE_MAX && biff8) {
    const std::vector<size_t> heads = StringHeads(stream, recs, sst);
    for (size_t k : Sample(heads.size())) {
      const size_t at = heads[k];
      const uint16_t n = U16(stream, at);
      for (int delta : {-1, +1}) {
        if (n == 0 && delta < 0) continue;
        Damage d{"count of shared string " + std::to_string(k + 1) + (delta < 0 ? " lowered" : " raised"), false,
                 stream, ""};
        Put16(d.bytes, at, uint16_t(n + delta));
        out.push_back(std::move(d));
      }
      // The head's bytes swapped: the count's two, and its high byte with
      // the width flag (a head split over two records is left alone).
      for (size_t pair : {0, 1}) {
        Damage d{"bytes " + std::to_string(pair) + "," + std::to_string(pair + 1) + " of shared string " +
                     std::to_string(k + 1) + " swapped",
                 false, stream, ""};
        std::swap(d.bytes[at + pair], d.bytes[at + pair + 1]);
        if (d.bytes != stream) out.push_back(std::move(d));
      }
    }
    std::vector<size_t> continues;
    for (size_t i = sst + 1; i < recs.size() && recs[i].type == 0x003C; ++i) continues.push_back(i);
    for (size_t k : Sample(continues.size())) {
      const Rec& r = recs[continues[k]];
      Damage d{"continuation " + std::to_string(k + 1) + " of the shared strings taken out", false, stream, ""};
      removeBytes(d.bytes, r.at, 4 + r.len);
      out.push_back(std::move(d));
    }
  }
  // Records cut short: the last byte taken out, or left where the next
  // record should start.
  std::map<uint16_t, std::vector<size_t>> byType;
  for (size_t i = 0; i < recs.size(); ++i) byType[recs[i].type].push_back(i);
  for (uint16_t type : {0x0204, 0x00FD, 0x0203, 0x027E, 0x00BD, 0x0006, 0x0207, 0x0208, 0x00FC, 0x0085, 0x00D6}) {
    const auto& all = byType[type];
    for (size_t k : Sample(all.size())) {
      const Rec& r = recs[all[k]];
      if (r.len == 0) continue;
      const bool cell = type != 0x0207 && type != 0x0208 && type != 0x00FC && type != 0x0085 && r.len >= 4;
      Damage cutOut{"record " + std::to_string(type) + " at " + std::to_string(r.at) + " cut by its last byte", false,
                    stream, cell ? cellWhere(r) : ""};
      Put16(cutOut.bytes, r.at + 2, uint16_t(r.len - 1));
      removeBytes(cutOut.bytes, r.at + 4 + r.len - 1, 1);
      out.push_back(std::move(cutOut));
      Damage shorter{"record " + std::to_string(type) + " at " + std::to_string(r.at) + " stating a byte less", false,
                     stream, ""};
      Put16(shorter.bytes, r.at + 2, uint16_t(r.len - 1));
      out.push_back(std::move(shorter));
    }
  }
  // The stream cut in the middle of a record.
  if (!recs.empty()) {
    const Rec& r = recs[recs.size() / 2];
    Damage d{"stream cut inside the record at " + std::to_string(r.at), false, stream.substr(0, r.at + 4 + r.len / 2),
             ""};
    out.push_back(std::move(d));
  }
  return out;
}

struct Tally {
  size_t books = 0, damages = 0, refused = 0, equal = 0;
};

}  // namespace

TEST(XlsDamage, EveryDamagedCopyIsRefusedOrReadEqual) {
  const fs::path books = fs::path(RI_WORKBOOKS) / "books";
  if (!fs::is_directory(books)) GTEST_SKIP() << "no workbook corpus at " << books;
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(books))
    if (e.path().extension() == ".xls") found.push_back(e.path());
  std::sort(found.begin(), found.end());
  ASSERT_FALSE(found.empty());
  std::mutex m;
  Tally tally;
  std::vector<std::string> failures;
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < 8; ++w)
    workers.emplace_back([&] {
      for (size_t i; (i = next++) < found.size();) {
        std::ifstream in(found[i], std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        const std::string file = all.str();
        xlsscan::Book intact;
        std::string error, stream;
        bool encrypted = false;
        if (!xlsscan::Scan(file, intact, error) || !xlsscan::WorkbookStream(file, stream, encrypted, error)) {
          std::lock_guard<std::mutex> lock(m);
          failures.push_back(found[i].filename().string() + ": the intact book is refused: " + error);
          continue;
        }
        const Cells want = Flatten(intact);
        Tally t;
        t.books = 1;
        std::vector<std::string> bad;
        for (const Damage& d : Damages(file, stream, intact)) {
          ++t.damages;
          xlsscan::Book got;
          std::string why;
          const bool read = d.file ? xlsscan::Scan(d.bytes, got, why) : xlsscan::ScanStream(d.bytes, got, why);
          if (!read) {
            ++t.refused;
            if (why.empty() && got.refusal != xlsscan::Refusal::Encrypted)
              bad.push_back(d.what + ": refused without a reason");
            else if (!d.where.empty() && why.find(d.where) == std::string::npos)
              bad.push_back(d.what + ": refused without naming " + d.where + ": " + why);
            continue;
          }
          bool same = got.sheets.size() == intact.sheets.size();
          for (size_t s = 0; same && s < got.sheets.size(); ++s) same = got.sheets[s].name == intact.sheets[s].name;
          if (same && Flatten(got) == want) {
            ++t.equal;
            continue;
          }
          // The first cell read otherwise, for the report.
          const Cells have = Flatten(got);
          std::string first;
          for (size_t k = 0; k < std::max(have.size(), want.size()) && first.empty(); ++k)
            if (k >= have.size() || k >= want.size() || have[k] != want[k]) {
              const auto& c = k < want.size() ? want[k] : have[k];
              first = "sheet " + std::to_string(std::get<0>(c)) + " " + CellName(std::get<1>(c), std::get<2>(c)) +
                      (k < want.size() ? " is \"" + std::get<3>(want[k]) + "\"" : std::string(" missing")) +
                      (k < have.size() ? ", read \"" + std::get<3>(have[k]) + "\" at " +
                                             CellName(std::get<1>(have[k]), std::get<2>(have[k]))
                                       : std::string(", read nothing"));
            }
          bad.push_back(d.what + ": read as other cells (" + first + ")");
        }
        std::lock_guard<std::mutex> lock(m);
        tally.books += t.books;
        tally.damages += t.damages;
        tally.refused += t.refused;
        tally.equal += t.equal;
        for (const std::string& b : bad) failures.push_back(found[i].filename().string() + ": " + b);
      }
    });
  for (auto& t : workers) t.join();
  std::sort(failures.begin(), failures.end());
  for (size_t i = 0; i < failures.size() && i < 60; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " damaged copies not refused nor read equal";
  std::printf("%zu books, %zu damaged copies: %zu refused, %zu read equal\n", tally.books, tally.damages,
              tally.refused, tally.equal);
}

namespace {

void Rec16(std::string& b, uint16_t v) {
  b += char(v & 0xFF);
  b += char(v >> 8);
}
void Rec32(std::string& b, uint32_t v) {
  Rec16(b, uint16_t(v & 0xFFFF));
  Rec16(b, uint16_t(v >> 16));
}
void Record(std::string& s, uint16_t type, const std::string& body) {
  Rec16(s, type);
  Rec16(s, uint16_t(body.size()));
  s += body;
}

// A workbook stream whose shared strings lie in records that each start
// with a whole string, as some writers lay them out: `pieces` records of
// two strings each, the table stating `stated` strings, and one cell per
// string in a sheet. `drop` leaves out that piece (0 for none).
std::string PiecedBook(size_t pieces, uint32_t stated, size_t drop = 0) {
  std::string bof;
  Rec16(bof, 0x0600);
  Rec16(bof, 0x0005);
  bof += std::string(12, '\0');
  std::string s;
  Record(s, 0x0809, bof);
  for (size_t k = 0; k < pieces; ++k) {
    std::string body;
    if (k == 0) Rec32(body, stated), Rec32(body, stated);
    for (size_t i = 2 * k; i < 2 * k + 2; ++i) {
      const std::string text = "Name " + std::to_string(i + 1);
      Rec16(body, uint16_t(text.size()));
      body += char(0);
      body += text;
    }
    if (k + 1 != drop) Record(s, k == 0 ? 0x00FC : 0x003C, body);
  }
  const size_t bound = s.size() + 4;
  std::string sheet;
  Rec32(sheet, 0);
  sheet += std::string("\0\0\x05\0", 4) + "Sheet";
  Record(s, 0x0085, sheet);
  Record(s, 0x000A, "");
  const uint32_t at = uint32_t(s.size());
  s.replace(bound, 4, std::string(reinterpret_cast<const char*>(&at), 4));
  std::string sbof = bof;
  sbof[2] = 0x10;
  Record(s, 0x0809, sbof);
  for (uint32_t i = 0; i < 2 * pieces; ++i) {
    std::string cell;
    Rec16(cell, uint16_t(i));
    Rec16(cell, 0);
    Rec16(cell, 0);
    Rec32(cell, i);
    Record(s, 0x00FD, cell);
  }
  Record(s, 0x000A, "");
  return s;
}

}  // namespace

// A shared-string table in several records that lost one of them: the
// strings after it would read as the ones before, and the table is refused
// for it. A table in one record stating more strings than it holds reads,
// as sound writers leave it; so does the same table whole.
TEST(XlsDamage, SharedStringsLostFromTheMiddleAreRefused) {
  const struct {
    const char* why;
    std::string stream;
    const char* reason;  // nullptr: every cell reads its own string
  } cases[] = {
      {"whole", PiecedBook(3, 6), nullptr},
      {"one record stating 255 strings, 2 present", PiecedBook(1, 255), nullptr},
      {"the middle piece lost", PiecedBook(3, 6, 2), "共享字符串表记有 6 个字符串，只有 4 个(有续接记录丢失)"},
      {"the last piece lost", PiecedBook(3, 6, 3), "共享字符串表记有 6 个字符串，只有 4 个(有续接记录丢失)"},
      {"the only continuation lost", PiecedBook(2, 4, 2), "单元格 A3 引用了不存在的共享字符串(第 3 个，共享字符串表中只有 2 个)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    xlsscan::Book book;
    std::string error;
    const bool read = xlsscan::ScanStream(c.stream, book, error);
    if (c.reason) {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(book.sheets.size(), 1u);
    for (const auto& cell : book.sheets[0].cells) EXPECT_EQ(cell.text, "Name " + std::to_string(cell.row + 1));
    EXPECT_FALSE(book.sheets[0].cells.empty());
  }
}
