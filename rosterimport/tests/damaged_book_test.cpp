// Damaged copies of big workbooks that read whole: bytes over records,
// records taken out or turned into others, shared strings cut short, cells
// naming strings the table does not hold. Each copy is refused with its file
// name and the reason where the organiser meets it, in the import wizard;
// the whole book reads every cell.
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QListWidget>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>

#include "../src/Models.h"
#include "platform/format.h"
#include "rosterimport/Wizard.h"
#include "rosterimport/Workbook.h"
#include "wizard_fixture.h"
#include "xls_writer.h"

using namespace ri;

namespace {

constexpr int kRows = 4000;  // with the heading

// The entry list of an .xls: start number, name, team, a rating formula and
// a formula giving the section as text, with what each cell reads as.
std::string XlsBook(const std::string& path, std::vector<std::vector<std::string>>* shown,
                    const std::function<void(std::string&, size_t)>& damage = nullptr) {
  std::vector<std::vector<ritest::XlsCell>> rows = {{ritest::TextCell("编号"), ritest::TextCell("姓名"),
                                                     ritest::TextCell("团队"), ritest::TextCell("等级分"),
                                                     ritest::TextCell("组别")}};
  if (shown) *shown = {{"编号", "姓名", "团队", "等级分", "组别"}};
  for (int r = 1; r < kRows; ++r) {
    const std::string name = "选手" + std::to_string(r), team = "队" + std::to_string(r % 50);
    const std::string section = "第" + std::to_string(r % 9) + "组";
    const int rating = 1500 + r % 700;
    rows.push_back({ritest::NumberCell(r), ritest::TextCell(name), ritest::TextCell(team),
                    ritest::FormulaNumberCell(rating), ritest::FormulaTextCell(section)});
    if (shown) shown->push_back({std::to_string(r), name, team, std::to_string(rating), section});
  }
  ritest::XlsExtras extras;
  extras.rowBlocks = true;
  extras.damage = damage;
  ritest::WriteXlsCells(path, "报名", rows, extras);
  return path;
}

// The records of the sheet at `sheetAt`, up to its end.
struct Rec {
  size_t at;
  uint16_t type;
  size_t len;
  uint16_t U16(const std::string& s, size_t off) const {
    return uint16_t(uint8_t(s[at + 4 + off]) | uint8_t(s[at + 4 + off + 1]) << 8);
  }
};
std::vector<Rec> Records(const std::string& s, size_t sheetAt) {
  std::vector<Rec> out;
  for (size_t at = sheetAt; at + 4 <= s.size();) {
    const Rec r{at, uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8),
                size_t(uint8_t(s[at + 2]) | uint8_t(s[at + 3]) << 8)};
    out.push_back(r);
    if (r.type == 0x000A) break;
    at += 4 + r.len;
  }
  return out;
}
// The record of `type` for cell (row, col), or of row `row` for a ROW record;
// `after` picks the record that follows it.
Rec Find(const std::string& s, size_t sheetAt, uint16_t type, int row, int col = -1, int after = 0) {
  const auto recs = Records(s, sheetAt);
  for (size_t i = 0; i < recs.size(); ++i)
    if (recs[i].type == type && recs[i].U16(s, 0) == row && (col < 0 || recs[i].U16(s, 2) == col))
      return recs.at(i + after);
  ADD_FAILURE() << "no record " << type << " at " << row << "," << col;
  return recs.back();
}
// A text cell (LABEL) for F13 put before the sheet's end: `count` characters
// stated, the width flag `flag` (none when negative), `text` in UTF-16.
std::function<void(std::string&, size_t)> TextAtEnd(uint16_t count, int flag, const std::string& text) {
  return [=](std::string& s, size_t sheetAt) {
    std::string body = ritest::CellHead(12, 5);
    ritest::Put16(body, count);
    if (flag >= 0) body += char(flag);
    body += ritest::Utf16(text);
    std::string rec;
    ritest::Record(rec, 0x0204, body);
    s.insert(Records(s, sheetAt).back().at, rec);
  };
}
void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}

// The parts of an .xlsx, and an archive made of them.
std::map<std::string, std::string> Parts(const std::string& path) {
  std::map<std::string, std::string> out;
  int ze = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &ze);
  EXPECT_NE(z, nullptr);
  for (zip_int64_t i = 0; z && i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, zip_uint64_t(i), 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
    EXPECT_EQ(zip_fread(f, data.data(), data.size()), zip_int64_t(data.size()));
    zip_fclose(f);
    out[st.name] = data;
  }
  if (z) zip_discard(z);
  return out;
}
void Rezip(const std::string& path, const std::map<std::string, std::string>& parts) {
  int ze = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &ze);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, data] : parts)
    EXPECT_GE(zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0), 0);
  EXPECT_EQ(zip_close(z), 0);
}

// The entry list of an .xlsx: name, team and rating of 5,005 entrants, the
// names and teams in the shared string table.
std::string XlsxBook(const std::string& path, std::vector<std::vector<std::string>>* shown) {
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "报名");
  if (shown) shown->clear();
  for (int r = 0; r < 5005; ++r) {
    const std::string name = "选手" + std::to_string(r), team = "队" + std::to_string(r % 50);
    worksheet_write_string(ws, lxw_row_t(r), 0, name.c_str(), nullptr);
    worksheet_write_string(ws, lxw_row_t(r), 1, team.c_str(), nullptr);
    worksheet_write_number(ws, lxw_row_t(r), 2, 1500 + r % 700, nullptr);
    if (shown) shown->push_back({name, team, std::to_string(1500 + r % 700)});
  }
  workbook_close(wb);
  return path;
}

void ExpectWhole(const std::string& path, const std::vector<std::vector<std::string>>& shown) {
  std::string error;
  auto book = Workbook::Open(path, error);
  ASSERT_NE(book, nullptr) << error;
  ASSERT_TRUE(book->SelectSheet(0, error)) << error;
  ASSERT_EQ(book->RowCount(), int(shown.size()));
  ASSERT_EQ(book->ColumnCount(), int(shown[0].size()));
  int wrong = 0;
  for (size_t r = 0; r < shown.size(); ++r)
    for (size_t c = 0; c < shown[r].size(); ++c)
      if (book->CellText(int(r + 1), int(c + 1)) != shown[r][c] && ++wrong < 5)
        ADD_FAILURE() << path << " row " << r + 1 << " col " << c + 1 << ": "
                      << book->CellText(int(r + 1), int(c + 1)) << " != " << shown[r][c];
  EXPECT_EQ(wrong, 0);
}

class DamagedBooks : public ritest::WizardTest {
 protected:
  // The workbook chosen in the wizard: refused with its name and `reason` on
  // the source page, where another file can be chosen, the wizard offering no
  // entrants to take on.
  void ExpectRefused(const std::string& file, const std::string& reason) {
    Choose(file);
    CRosterImport_Sheet s(&dm, path);
    s.show();
    s.findChild<QListWidget*>("sourceList")->setCurrentRow(3);
    pf::test::Ui()->Clear();
    s.next();
    ASSERT_EQ(s.currentId(), CRosterImport_Sheet::Source);
    const std::string shown = pf::test::Ui()->LastText();
    EXPECT_NE(shown.find(file), std::string::npos) << shown;
    EXPECT_NE(shown.find(reason), std::string::npos) << shown;
    EXPECT_EQ(s.Step4()->Model()->rowCount(), 0);
  }
};

}  // namespace

TEST_F(DamagedBooks, XlsReadWholeOrRefusedWithTheReason) {
  std::vector<std::vector<std::string>> shown;
  ExpectWhole(XlsBook(pf::JoinPath(dir, "名单.xls"), &shown), shown);

  using Damage = std::function<void(std::string&, size_t)>;
  // Random bytes over the start of three formulas a few rows apart, as a
  // disk or a transfer leaves them: 41 bytes in all. The `n`th of the seeds
  // whose first record length stays a possible one, so that the reader walks
  // on from the wrong place (over the rows after it) instead of stopping
  // there at once.
  auto noise = [](int n) -> Damage {
    unsigned seed = 0;
    for (int found = 0; found < n;) {
      std::mt19937 gen(++seed);
      const unsigned char b[4] = {uint8_t(gen()), uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
      if ((b[2] | b[3] << 8) <= 8224) ++found;
    }
    return [seed](std::string& s, size_t sheetAt) {
      std::mt19937 gen(seed);
      const int rows[] = {3608, 3615, 3624}, widths[] = {14, 14, 13};
      size_t at[3];
      for (int i = 0; i < 3; ++i) at[i] = Find(s, sheetAt, 0x0006, rows[i], 3 + i % 2).at;
      for (int i = 0; i < 3; ++i)
        for (int b = 0; b < widths[i]; ++b) s[at[i] + size_t(b)] = char(gen() & 0xFF);
    };
  };
  auto takeOut = [](uint16_t type, int row, int col, int after = 0) -> Damage {
    return [=](std::string& s, size_t sheetAt) {
      const Rec r = Find(s, sheetAt, type, row, col, after);
      s.erase(r.at, 4 + r.len);
    };
  };
  // A formula's type and length overwritten so that the reader goes on at a
  // real record further down: the noise above when it lands on one again.
  auto skipTo = [](int row, int col, uint16_t toType, int toRow, int toCol) -> Damage {
    return [=](std::string& s, size_t sheetAt) {
      const Rec from = Find(s, sheetAt, 0x0006, row, col);
      const Rec to = Find(s, sheetAt, toType, toRow, toCol);
      Put16(s, from.at, 0x7F3A);
      Put16(s, from.at + 2, uint16_t(to.at - from.at - 4));
    };
  };
  const struct {
    const char* why;
    Damage damage;
    const char* reason;
  } cases[] = {
      {"noise 1", noise(1), "文件已损坏"},
      {"noise 2", noise(2), "文件已损坏"},
      {"noise 3", noise(3), "文件已损坏"},
      {"noise 4", noise(4), "文件已损坏"},
      {"a formula overwritten to skip 20 rows", skipTo(3608, 3, 0x00FD, 3628, 1),
       "单元格 C3609 之后有一个不是单元格的记录(类型 0x7F3A"},
      {"a formula overwritten to skip the rest of its row", skipTo(3610, 3, 0x0203, 3611, 0),
       "单元格 C3611 之后有一个不是单元格的记录(类型 0x7F3A"},
      // Taken out: a row's cells without their row.
      {"a row record taken out", takeOut(0x0208, 3610, -1), "单元格 A3611 所在的行没有行记录"},
      {"a formula's text result taken out", takeOut(0x0006, 3610, 4, 1), "第 3611 行第 5 列的公式缺少它的文本结果"},
      {"a formula's text result turned into an unknown record",
       [](std::string& s, size_t sheetAt) { Put16(s, Find(s, sheetAt, 0x0006, 3610, 4, 1).at, 0x1207); },
       "第 3611 行第 5 列的公式缺少它的文本结果"},
      {"a text formula turned into an unknown record",
       [](std::string& s, size_t sheetAt) { Put16(s, Find(s, sheetAt, 0x0006, 3610, 4).at, 0x1006); },
       "单元格 D3611 之后有一个不是单元格的记录(类型 0x1006"},
      {"a formula moved past the sheet's rows",
       [](std::string& s, size_t sheetAt) { Put16(s, Find(s, sheetAt, 0x0006, 3610, 3).at + 4, 4100); },
       "单元格 D4101 所在的行没有行记录"},
      // Damage that leaves every length whole: a record written over a cell
      // keeps the walk in step, and only what the cell table may hold tells it.
      {"an unknown record over a cell",
       [](std::string& s, size_t sheetAt) { Put16(s, Find(s, sheetAt, 0x00FD, 774, 1).at, 0x0C2A); },
       "单元格 A775 之后有一个不是单元格的记录(类型 0x0C2A"},
      // A kind the book holds elsewhere, but of another length: a cell
      // given that kind keeps its own.
      {"a name turned into a window record",
       [](std::string& s, size_t sheetAt) { Put16(s, Find(s, sheetAt, 0x00FD, 774, 1).at, 0x003D); },
       "单元格 A775 之后有一个不是单元格的记录(类型 0x003D"},
      {"unknown records over three cells",
       [](std::string& s, size_t sheetAt) {
         const size_t at[] = {Find(s, sheetAt, 0x00FD, 3794, 2).at, Find(s, sheetAt, 0x0006, 3794, 3).at,
                              Find(s, sheetAt, 0x0006, 3794, 4).at};
         for (size_t a : at) Put16(s, a, 0x0C2A);
       },
       "单元格 B3795 之后有一个不是单元格的记录(类型 0x0C2A"},
      {"a cell given twice in a row",
       [](std::string& s, size_t sheetAt) { Put16(s, Find(s, sheetAt, 0x00FD, 2502, 2).at + 4, 2501); },
       "单元格 C2502 出现了两次"},
      {"a text shorter than its stated length",
       TextAtEnd(2, 1, "张"),
       "单元格 F13 的文本比它所记的字数短(记有 2 个字)"},
      {"a text longer than its stated length",
       TextAtEnd(1, 1, "张三"),
       "单元格 F13 的记录比它所记的文本长(记有 1 个字)"},
      {"a text's width flag other than 0 or 1",
       TextAtEnd(2, 3, "张三"),
       "单元格 F13 的文本宽度标记无效"},
      {"a TRUE or FALSE cell of 7",
       [](std::string& s, size_t sheetAt) { s.insert(Records(s, sheetAt).back().at, ritest::BoolErr(12, 5, 7, false)); },
       "单元格 F13 的逻辑值或错误值(7)无效"},
      {"zeros over records",
       [](std::string& s, size_t sheetAt) {
         const size_t at = Find(s, sheetAt, 0x0006, 3610, 3).at;
         std::fill(s.begin() + long(at) + 10, s.begin() + long(at) + 10 + 512, '\0');
       },
       "被清零(在单元格 D3611 之后)"},
      {"the shared strings' last piece turned into an unknown record",
       [](std::string& s, size_t) {
         size_t last = 0;
         for (const Rec& r : Records(s, 0)) {
           if (r.type == 0x003C) last = r.at;
           if (r.type == 0x0085) break;
         }
         Put16(s, last, 0x103C);
       },
       "共享字符串表记有 4054 个字符串，只有 4008 个(有续接记录丢失)"},
      // The table's strings read to its end: zeros over them read as empty
      // strings, more than the table states, and a count raised runs past
      // its last piece.
      {"zeros over the shared strings",
       [](std::string& s, size_t) {
         const size_t at = Records(s, 0)[2].at;  // the table, after the opening and code-page records
         std::fill(s.begin() + long(at) + 600, s.begin() + long(at) + 600 + 512, '\0');
       },
       "共享字符串表的第 234 个字符串残缺或已损坏"},
      {"the first shared string's count raised past the table",
       [](std::string& s, size_t) { Put16(s, Records(s, 0)[2].at + 4 + 8, 0xFFFF); },
       "共享字符串表的第 1 个字符串残缺或已损坏"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string file = XlsBook(pf::JoinPath(dir, std::string(c.why) + ".xls"), nullptr, c.damage);
    ExpectRefused(file, std::string("无法读取工作簿(文件已损坏): "));
    std::string error;
    EXPECT_EQ(Workbook::Open(file, error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Books other writers make, whose cells do not contradict one another, read
// whole: row blocks' places and the INDEX's count of them are hints, and so
// is the number of strings a shared table of one record states; an empty text without
// its width flag, a last continuation of one byte, and bytes that are no
// records after the last sheet hold nothing.
TEST_F(DamagedBooks, XlsOfOtherWritersReadWhole) {
  std::vector<std::vector<std::string>> shown;
  XlsBook(pf::JoinPath(dir, "名单.xls"), &shown);
  using Edit = std::function<void(std::string&, size_t)>;
  // Bytes put in before the sheet move it: its place in the directory with it.
  auto insertBefore = [](std::string& s, size_t sheetAt, size_t at, const std::string& bytes) {
    s.insert(at, bytes);
    for (const Rec& r : Records(s, 0)) {
      if (r.type == 0x0085 && uint32_t(r.U16(s, 0) | r.U16(s, 2) << 16) == sheetAt) {
        const uint32_t moved = uint32_t(sheetAt + bytes.size());
        s.replace(r.at + 4, 4, std::string(reinterpret_cast<const char*>(&moved), 4));
      }
      if (r.type == 0x000A) break;
    }
  };
  const struct {
    const char* why;
    Edit edit;
  } cases[] = {
      {"a row block's end missing",
       [](std::string& s, size_t sheetAt) {
         for (const Rec& r : Records(s, sheetAt))
           if (r.type == 0x00D7 && r.at > Find(s, sheetAt, 0x0208, 3610).at) {
             s.erase(r.at, 4 + r.len);
             return;
           }
       }},
      {"no row block ends, the INDEX counting them all",
       [](std::string& s, size_t sheetAt) {
         const auto recs = Records(s, sheetAt);
         for (size_t i = recs.size(); i-- > 0;)
           if (recs[i].type == 0x00D7) s.erase(recs[i].at, 4 + recs[i].len);
       }},
      {"a row block pointing past its rows",
       [](std::string& s, size_t sheetAt) {
         for (const Rec& r : Records(s, sheetAt))
           if (r.type == 0x00D7 && r.at > Find(s, sheetAt, 0x0208, 3610).at) {
             Put16(s, r.at + 4 + 4, uint16_t(r.U16(s, 4) + 14));
             return;
           }
       }},
      {"an empty text of 8 bytes, without its width flag", TextAtEnd(0, -1, "")},
      {"a last continuation of the shared strings of one byte",
       [&](std::string& s, size_t sheetAt) {
         size_t end = 0;
         for (const Rec& r : Records(s, 0)) {
           if (r.type == 0x0085) break;
           end = r.at + 4 + r.len;
         }
         insertBefore(s, sheetAt, end, std::string("\x3C\x00\x01\x00\x01", 5));
       }},
      {"a continuation of one byte, its width flag alone, inside a shared string",
       [&](std::string& s, size_t sheetAt) {
         const Rec sst = Records(s, 0)[2];
         ASSERT_EQ(Records(s, 0)[3].type, 0x003C);
         insertBefore(s, sheetAt, sst.at + 4 + sst.len, std::string("\x3C\x00\x01\x00\x01", 5));
       }},
      {"bytes that are no records after the last sheet",
       [](std::string& s, size_t) { s += std::string("\xFF\xFF\xFF\x7F\x12\x34 left over", 16); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ExpectWhole(XlsBook(pf::JoinPath(dir, std::string(c.why) + ".xls"), nullptr, c.edit), shown);
  }
  // A table of 23 strings in one record stating 255.
  std::vector<std::vector<ritest::XlsCell>> rows;
  std::vector<std::vector<std::string>> small;
  for (int r = 0; r < 23; ++r) {
    rows.push_back({ritest::TextCell("选手" + std::to_string(r + 1))});
    small.push_back({"选手" + std::to_string(r + 1)});
  }
  ritest::XlsExtras extras;
  extras.damage = [](std::string& s, size_t) {
    const Rec sst = Records(s, 0)[2];
    ASSERT_NE(Records(s, 0)[3].type, 0x003C);
    for (size_t off : {0, 4}) Put16(s, sst.at + 4 + off, 255);
  };
  const std::string stated = pf::JoinPath(dir, "记有255个字符串.xls");
  ritest::WriteXlsCells(stated, "报名", rows, extras);
  ExpectWhole(stated, small);
}

namespace {

// What a sheet of the writer reads as: texts, and numbers as the shortest
// decimal; formatted blanks read as nothing.
std::string Shown(const ritest::XlsCell& c) {
  switch (c.kind) {
    case ritest::XlsCell::Text:
    case ritest::XlsCell::FormulaText: return c.text;
    case ritest::XlsCell::Number:
    case ritest::XlsCell::FormulaNumber: return pf::Format("%.15g", c.value);
    default: return "";
  }
}

// Every sheet of the book, in order, equal cell for cell to what it was
// written from, and nothing past its last value.
void ExpectBook(const std::string& path, const std::vector<ritest::XlsSheet>& sheets) {
  std::string error;
  auto book = Workbook::Open(path, error);
  ASSERT_NE(book, nullptr) << error;
  std::vector<std::string> names;
  for (const auto& s : sheets) names.push_back(s.name);
  EXPECT_EQ(book->SheetNames(), names);
  for (size_t k = 0; k < sheets.size(); ++k) {
    SCOPED_TRACE(sheets[k].name);
    ASSERT_TRUE(book->SelectSheet(int(k), error)) << error;
    int rows = 0, cols = 0;
    for (size_t r = 0; r < sheets[k].rows.size(); ++r)
      for (size_t c = 0; c < sheets[k].rows[r].size(); ++c) {
        const std::string want = Shown(sheets[k].rows[r][c]);
        EXPECT_EQ(book->CellText(int(r + 1), int(c + 1)), want) << "row " << r + 1 << " col " << c + 1;
        if (!want.empty()) rows = std::max(rows, int(r + 1)), cols = std::max(cols, int(c + 1));
      }
    EXPECT_EQ(book->RowCount(), rows);
    EXPECT_EQ(book->ColumnCount(), cols);
  }
}

// A text cell of the older kind (LABEL), its characters one byte each when
// they are all Latin-1; `stated` overrides the character count.
std::string Label(uint16_t row, uint16_t col, const std::string& text, int stated = -1) {
  const std::string u = ritest::Utf16(text);
  const bool narrow = ritest::Latin1Only(text);
  std::string b = ritest::CellHead(row, col);
  ritest::Put16(b, uint16_t(stated >= 0 ? size_t(stated) : u.size() / 2));
  b += char(narrow ? 0 : 1);
  for (size_t i = 0; i < u.size(); i += narrow ? 2 : 1) b += u[i];
  std::string rec;
  ritest::Record(rec, 0x0204, b);
  return rec;
}

}  // namespace

// Books laid out as spreadsheet programs write them read whole: rows whose
// ROW records count formatted columns around their cells, formatted blanks
// past the stated area, a stated area short of the values, row blocks with
// their index, older text cells, and sheet names in Latin-1 and Chinese
// letters under whatever code page other systems' programs state (the
// current format's texts are Unicode all the same).
TEST_F(DamagedBooks, XlsAsSpreadsheetProgramsWriteThemReadWhole) {
  using ritest::BlankCell;
  using ritest::NumberCell;
  using ritest::TextCell;
  auto roster = [](int rows, int firstCol) {
    std::vector<std::vector<ritest::XlsCell>> out;
    for (int r = 0; r < rows; ++r) {
      std::vector<ritest::XlsCell> row(size_t(firstCol), ritest::XlsCell{});
      row.push_back(r == 0 ? TextCell("姓名") : TextCell("选手" + std::to_string(r)));
      row.push_back(r == 0 ? TextCell("等级分") : NumberCell(1500 + r));
      out.push_back(std::move(row));
    }
    return out;
  };
  struct Case {
    const char* why;
    std::vector<ritest::XlsSheet> sheets;
    ritest::XlsBookStyle style;
    std::vector<std::pair<std::pair<int, int>, std::string>> labels;
  };
  std::vector<Case> cases;
  {
    Case c{"ROW records over columns 0-3, cells in 0-1", {{"报名", roster(40, 0), {}}}, {}, {}};
    c.sheets[0].extras.rowBlocks = true;
    c.sheets[0].extras.rowFirstColumn = 0;
    c.sheets[0].extras.rowEndColumn = 4;
    cases.push_back(c);
    Case d{"ROW records over columns 0-14, cells in 1-13", {{"报名", roster(70, 1), {}}}, {}, {}};
    for (auto& row : d.sheets[0].rows)
      for (int i = 0; i < 11; ++i) row.push_back(TextCell(i % 2 ? "" : "备注"));
    d.sheets[0].extras.rowBlocks = true;
    d.sheets[0].extras.rowFirstColumn = 0;
    d.sheets[0].extras.rowEndColumn = 15;
    cases.push_back(d);
    Case e{"ROW records narrower than their cells", {{"报名", roster(40, 0), {}}}, {}, {}};
    e.sheets[0].extras.rowBlocks = true;
    e.sheets[0].extras.rowEndColumn = 1;
    cases.push_back(e);
  }
  {
    // Borders drawn down to row 18 and across two columns beside the values,
    // the stated area ending at row 17.
    Case c{"formatted blanks past the stated area", {{"报名", roster(17, 0), {}}}, {}, {}};
    for (auto& row : c.sheets[0].rows) {
      row.push_back(BlankCell());
      row.push_back(BlankCell());
    }
    c.sheets[0].rows.push_back({BlankCell()});
    c.sheets[0].rows.push_back({BlankCell(), BlankCell(), BlankCell()});
    for (bool blocks : {false, true}) {
      c.sheets[0].extras.rowBlocks = blocks;
      cases.push_back(c);
    }
    Case d{"a stated area short of the values", {{"报名", roster(90, 0), {}}}, {}, {}};
    d.sheets[0].extras.statedRows = 30;
    d.sheets[0].extras.rowBlocks = true;
    cases.push_back(d);
  }
  {
    Case c{"older text cells", {{"报名", roster(5, 0), {}}}, {}, {}};
    c.sheets[0].extras.sheetRecords = Label(5, 0, "Müller") + Label(5, 1, "张三丰") + Label(6, 0, "");
    c.labels = {{{6, 1}, "Müller"}, {{6, 2}, "张三丰"}};
    cases.push_back(c);
  }
  for (uint16_t codepage : {1200, 1252, 0x8000, 936, 0, 65001})
    for (bool compressed : {false, true}) {
      Case c{"sheet names", {}, {}, {}};
      c.style.codepage = codepage;
      c.style.compressedNames = compressed;
      for (const char* name : {"Blätt1", "ÖÄÜ", "名单", "Liste é 表"}) c.sheets.push_back({name, roster(3, 0), {}});
      c.sheets[1].extras.rowBlocks = true;
      cases.push_back(c);
    }
  for (auto& c : cases) {
    SCOPED_TRACE(pf::Format("%s, code page %u%s", c.why, c.style.codepage, c.style.compressedNames ? ", narrow" : ""));
    const std::string file = pf::JoinPath(dir, "样本.xls");
    ritest::WriteXlsBook(file, c.sheets, c.style);
    // The LABEL cells are read as they were written.
    for (const auto& [at, text] : c.labels) {
      auto& rows = c.sheets[0].rows;
      rows.resize(std::max(rows.size(), size_t(at.first)));
      rows[size_t(at.first - 1)].resize(std::max(rows[size_t(at.first - 1)].size(), size_t(at.second)));
      rows[size_t(at.first - 1)][size_t(at.second - 1)] = TextCell(text);
    }
    ExpectBook(file, c.sheets);
  }
}

TEST_F(DamagedBooks, XlsxReadWholeOrRefusedWithTheReason) {
  std::vector<std::vector<std::string>> shown;
  const std::string whole = XlsxBook(pf::JoinPath(dir, "名单.xlsx"), &shown);
  ExpectWhole(whole, shown);
  const auto parts = Parts(whole);
  const std::string& sst = parts.at("xl/sharedStrings.xml");
  const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
  // The shared strings up to the 5,006th item, closed as a whole table is.
  std::string half = sst;
  {
    size_t at = 0;
    for (int i = 0; i < 5006; ++i) at = half.find("</si>", at) + 5;
    half = half.substr(0, at) + "</sst>";
  }
  // Without uniqueCount the table states only count, the 10,010 cells that
  // refer to it: fewer items than that are no damage.
  auto countOnly = [](std::string t) {
    const size_t at = t.find(" uniqueCount=\"5055\"");
    return at == std::string::npos ? t : t.erase(at, std::strlen(" uniqueCount=\"5055\""));
  };
  // The sheet with its first shared-string cell naming `index`.
  auto naming = [&](const std::string& index) {
    std::string s = sheet;
    const size_t cell = s.find("t=\"s\"");
    const size_t v = s.find("<v>", cell) + 3;
    return s.replace(v, s.find("</v>", v) - v, index);
  };
  // The part with the first `from` after `after` replaced by `to`.
  auto replaced = [](std::string part, const std::string& after, const std::string& from, const std::string& to) {
    const size_t at = part.find(from, part.find(after));
    EXPECT_NE(at, std::string::npos) << after << " " << from;
    return at == std::string::npos ? part : part.replace(at, from.size(), to);
  };
  const std::string name4000 = "<t>选手4000</t>";
  const struct {
    const char* why;
    std::map<std::string, std::string> change;
    const char* reason;
  } cases[] = {
      // Texts and numbers the lenient parser would read changed.
      {"a shared string's reference without its semicolon",
       {{"xl/sharedStrings.xml", replaced(sst, "", name4000, "<t>选手&amp4000</t>")}},
       "单元格 A4001 所引用的共享字符串(第 "},
      {"a shared string of bytes that are no UTF-8",
       {{"xl/sharedStrings.xml", replaced(sst, "", name4000, "<t>选手\xC3\x28" "4000</t>")}},
       "单元格 A4001 所引用的共享字符串(第 "},
      // Cells laid over others or moved.
      {"a cell named twice", {{"xl/worksheets/sheet1.xml", replaced(sheet, "", "r=\"C4001\"", "r=\"B4001\"")}},
       "单元格 B4001 出现在 B4001 之后"},
      {"a cell of the next row", {{"xl/worksheets/sheet1.xml", replaced(sheet, "", "r=\"C4001\"", "r=\"C4002\"")}},
       "单元格 C4002 写在第 4001 行中"},
      {"a number cell whose value is no number",
       {{"xl/worksheets/sheet1.xml", replaced(sheet, "r=\"C4001\"", "<v>", "<v>2l")}},
       "单元格 C4001 的数值“2l"},
      {"an inline text with a bare ampersand",
       {{"xl/worksheets/sheet1.xml",
         replaced(sheet, "", "r=\"C4001\"><v>2000</v>", "r=\"C4001\" t=\"inlineStr\"><is><t>A&amp B</t></is>")}},
       "单元格 C4001 含有不完整的字符引用“&amp”"},
      // The counts the table states are not trusted: one cut short is
      // refused by the first cell that refers past it.
      {"shared strings cut short", {{"xl/sharedStrings.xml", half}},
       "单元格 A4957 引用了不存在的共享字符串(第 5007 个)"},
      {"shared strings cut mid-way", {{"xl/sharedStrings.xml", sst.substr(0, sst.size() / 2)}}, "共享字符串表无法解析"},
      {"a cell naming string 999,999", {{"xl/worksheets/sheet1.xml", naming("999999")}},
       "单元格 A1 引用了不存在的共享字符串(第 1000000 个)"},
      {"a cell naming no string", {{"xl/worksheets/sheet1.xml", naming("x7")}}, "单元格 A1 引用了不存在的共享字符串(x7)"},
      {"no shared strings", {{"xl/sharedStrings.xml", ""}}, "单元格 A1 引用了不存在的共享字符串(第 1 个)"},
      {"count only, cut short", {{"xl/sharedStrings.xml", countOnly(half)}},
       "单元格 A4957 引用了不存在的共享字符串(第 5007 个)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::map<std::string, std::string> changed = parts;
    for (const auto& [name, data] : c.change) {
      if (data.empty()) changed.erase(name);
      else changed[name] = data;
    }
    const std::string file = pf::JoinPath(dir, std::string(c.why) + ".xlsx");
    Rezip(file, changed);
    ExpectRefused(file, c.reason);
  }
  // The counts in the table say how many strings it has: 5,055 of them.
  EXPECT_NE(sst.find("uniqueCount=\"5055\""), std::string::npos) << sst.substr(0, 200);
  EXPECT_NE(sst.find(" count=\"10010\""), std::string::npos) << sst.substr(0, 200);
  {
    SCOPED_TRACE("count only, whole");
    ASSERT_EQ(countOnly(sst).find("uniqueCount"), std::string::npos);
    std::map<std::string, std::string> changed = parts;
    changed["xl/sharedStrings.xml"] = countOnly(sst);
    const std::string file = pf::JoinPath(dir, "count only.xlsx");
    Rezip(file, changed);
    ExpectWhole(file, shown);
  }
  {
    // A table stating more strings than it holds, every cell naming one it
    // has, is whole: the cells are judged, not the count.
    SCOPED_TRACE("more strings stated than held");
    std::map<std::string, std::string> changed = parts;
    changed["xl/sharedStrings.xml"] = replaced(sst, "", "uniqueCount=\"5055\"", "uniqueCount=\"9000\"");
    const std::string file = pf::JoinPath(dir, "stated more.xlsx");
    Rezip(file, changed);
    ExpectWhole(file, shown);
  }
}

namespace {

// A book of the older format (BIFF5: a "Book" stream, texts in bytes of the
// code page its CODEPAGE record states, or none) with one sheet of raw
// records.
std::string Biff5Book(const std::string& path, int codepage, const std::string& sheetName,
                      const std::string& sheetRecords) {
  auto bof = [](uint16_t kind) {
    std::string b;
    ritest::Put16(b, 0x0500);
    ritest::Put16(b, kind);
    ritest::Put16(b, 0x0DBB);
    ritest::Put16(b, 0x07CC);
    return b;
  };
  std::string globals;
  ritest::Record(globals, 0x0809, bof(0x0005));
  if (codepage >= 0) {
    std::string cp;
    ritest::Put16(cp, uint16_t(codepage));
    ritest::Record(globals, 0x0042, cp);
  }
  std::string sheet;
  ritest::Put32(sheet, 0);
  sheet += std::string(2, '\0');
  sheet += char(sheetName.size());
  sheet += sheetName;
  const size_t boundAt = globals.size() + 4;
  ritest::Record(globals, 0x0085, sheet);
  ritest::Record(globals, 0x000A, "");
  const uint32_t at = uint32_t(globals.size());
  globals.replace(boundAt, 4, reinterpret_cast<const char*>(&at), 4);
  std::string stream = globals;
  ritest::Record(stream, 0x0809, bof(0x0010));
  stream += sheetRecords;
  ritest::Record(stream, 0x000A, "");
  ritest::WriteCompound(path, "Book", stream);
  return path;
}

// A text cell of the older format (LABEL, or RSTRING with its runs) in the
// book's bytes.
std::string Biff5Text(uint16_t row, uint16_t col, const std::string& bytes, bool runs = false) {
  std::string b = ritest::CellHead(row, col);
  ritest::Put16(b, uint16_t(bytes.size()));
  b += bytes;
  if (runs) b += std::string("\x01\x00\x05", 3);  // one run: character 0, font 5
  std::string rec;
  ritest::Record(rec, runs ? 0x00D6 : 0x0204, b);
  return rec;
}

// A formula whose last result is a text, in the book's bytes.
std::string Biff5FormulaText(uint16_t row, uint16_t col, const std::string& bytes) {
  std::string rec = ritest::FormulaSpecial(row, col, 0, 0);
  std::string s;
  ritest::Put16(s, uint16_t(bytes.size()));
  s += bytes;
  ritest::Record(rec, 0x0207, s);
  return rec;
}

}  // namespace

// Books of the older format read in the code page they state, every kind of
// text cell counted: texts, texts with runs and formulas' text results, in
// the code pages of other systems' programs (Mac ones among them, and
// Vietnamese, whose accents follow their letters) and none stated.
TEST_F(DamagedBooks, OlderXlsTextsReadInTheirCodePage) {
  const struct {
    const char* why;
    int codepage;  // -1: no CODEPAGE record
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"Western", 1252, "M\xFCller Cr\xE8me", "Müller Crème"},
      {"Western, none stated", -1, "M\xFCller Cr\xE8me", "Müller Crème"},
      {"Western, Unicode stated over bytes", 1200, "M\xFCller", "Müller"},
      {"Western, a byte it has no letter for", 1252, "A\x81" "B", "A\uFFFDB"},
      {"UTF-8", 65001, "M\xC3\xBCller", "Müller"},
      {"Chinese", 936, "\xD5\xC5\xC8\xFD", "张三"},
      {"Mac Roman", 10000, "B\x8A\x9A", "Bäö"},
      {"Mac Roman, the book format's own number", 0x8000, "B\x8A\x9A", "Bäö"},
      {"Mac Central European", 10029, "\x88\xE1", "ąŠ"},
      {"Vietnamese", 1258, "Format", "Format"},
      {"Vietnamese, an accent last", 1258, "Vi\xEA\xF2", "Việ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string records = Biff5Text(0, 0, c.bytes) + Biff5Text(0, 1, c.bytes, true) +
                                Biff5FormulaText(1, 0, c.bytes) + Biff5Text(1, 1, "1500");
    const std::string file = Biff5Book(pf::JoinPath(dir, "旧格式.xls"), c.codepage, c.bytes, records);
    std::string error;
    auto book = Workbook::Open(file, error);
    ASSERT_NE(book, nullptr) << error;
    EXPECT_EQ(book->SheetNames(), std::vector<std::string>{c.shown});
    ASSERT_TRUE(book->SelectSheet(0, error)) << error;
    EXPECT_EQ(book->RowCount(), 2);
    EXPECT_EQ(book->ColumnCount(), 2);
    EXPECT_EQ(book->CellText(1, 1), c.shown);
    EXPECT_EQ(book->CellText(1, 2), c.shown);
    EXPECT_EQ(book->CellText(2, 1), c.shown);
    EXPECT_EQ(book->CellText(2, 2), "1500");
  }
}

// Books that are not read are named for what they are, where the organiser
// meets them: one saved with a password to open it (in the binary format,
// or as an encrypted package of the current one), one of the older format
// whose code page cannot be converted (read in another, every text would
// change), a book of Excel 2.x to 4.0, and a formula's text result shorter
// than it states (read in part, it would give the cell's first letters).
TEST_F(DamagedBooks, XlsNotReadAreNamedForWhatTheyAre) {
  const std::string roster = pf::JoinPath(dir, "roster.xls");
  ritest::WriteXls(roster, "报名", {{"姓名"}, {"张三"}});
  std::string bytes;
  {
    std::ifstream in(roster, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto bare = [](uint16_t type, uint16_t version) {
    std::string s, b;
    ritest::Put16(b, version);
    ritest::Put16(b, 0x0010);
    if (type != 0x0009) ritest::Put16(b, 0);
    ritest::Record(s, type, b);
    ritest::Record(s, 0x000A, "");
    return s + std::string(64, '\0');
  };
  auto shortResult = [](std::string& s, size_t sheetAt) {
    std::string b;
    ritest::Put16(b, 5);
    b += char(0);
    b += "A";
    std::string rec = ritest::FormulaSpecial(1, 1, 0, 0);
    ritest::Record(rec, 0x0207, b);
    s.insert(sheetAt + 4 + 16, rec);
  };
  const std::string encrypted = Str(430), old = Str(431);
  ASSERT_NE(encrypted.find("密码"), std::string::npos);
  ASSERT_NE(old.find(".xlsx"), std::string::npos);
  const struct {
    const char* why;
    std::function<void(const std::string& path)> write;
    std::string reason;
  } cases[] = {
      {"a password to open it",
       [&](const std::string& path) {
         // FILEPASS right after the book's opening record: RC4, then bytes
         // that read as nothing.
         std::string b = bytes, rec, body;
         ritest::Put16(body, 1);
         body += std::string(52, '\x5A');
         ritest::Record(rec, 0x002F, body);
         const size_t bookAt = b.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
         b.insert(bookAt + 20, rec);
         std::ofstream(path, std::ios::binary) << b;
       },
       encrypted},
      {"an encrypted package",
       [](const std::string& path) { ritest::WriteCompound(path, "EncryptedPackage", std::string(5000, 'x')); },
       encrypted},
      {"texts in a code page this system cannot convert (Mac Greek)",
       [](const std::string& path) { Biff5Book(path, 10006, "Sheet1", Biff5Text(0, 0, "\xC1\xC2")); },
       "代码页 10006"},
      {"Excel 2.x", [&](const std::string& path) { std::ofstream(path, std::ios::binary) << bare(0x0009, 2); }, old},
      {"Excel 3.0", [&](const std::string& path) { std::ofstream(path, std::ios::binary) << bare(0x0209, 0); }, old},
      {"Excel 4.0", [&](const std::string& path) { std::ofstream(path, std::ios::binary) << bare(0x0409, 0); }, old},
      {"a formula's text result shorter than stated",
       [&](const std::string& path) {
         ritest::XlsExtras extras;
         extras.damage = shortResult;
         ritest::WriteXlsCells(path, "报名", {{ritest::TextCell("姓名")}}, extras);
       },
       "无法读取工作簿(文件已损坏): 工作表“报名”有残缺的记录(类型 0x0207"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string file = pf::JoinPath(dir, std::string(c.why) + ".xls");
    c.write(file);
    ExpectRefused(file, c.reason);
    if (c.reason != encrypted) continue;
    std::string error;
    EXPECT_EQ(Workbook::Open(file, error), nullptr);
    EXPECT_EQ(error.find("损坏"), std::string::npos) << error;
  }
}
