// Workbooks whose parts lie, overflow or hide formats: refused with a reason
// or read as the cells show, never trusted.
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/folders.h"
#include "rosterimport/Workbook.h"
#include "rosterimport/XlsxParts.h"
#include "test_support.h"

using namespace ri;

namespace {

// The default workbook lists one sheet, 名单, and kRels leads its rId1 to xl/worksheets/sheet1.xml.
// That is why the cases put their sheet under that name and why the expected messages speak of 名单.
const char* kBook =
    R"(<workbook xmlns:r="r"><sheets><sheet name="名单" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* kRels = R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";

// The rows go in unescaped, so a case can pass broken markup, comments or megabytes of blanks.
std::string Sheet(const std::string& rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; }

// An archive of the given parts; the usual workbook parts unless replaced.
std::string Zip(const std::string& name, std::map<std::string, std::string> parts, bool stored = false) {
  // emplace leaves an entry that is already there, so a case replaces a usual part by naming it.
  // Naming it with empty data leaves the part out altogether, because the loop below skips empty
  // ones.
  parts.emplace("xl/workbook.xml", kBook);
  parts.emplace("xl/_rels/workbook.xml.rels", kRels);
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("xlsx"), name);
  int ze = 0;
  // ZIP_TRUNCATE starts from an empty archive even if the path exists, so no member of an earlier
  // one remains.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &ze);
  EXPECT_NE(z, nullptr);
  for (const auto& [part, data] : parts) {
    if (data.empty()) continue;
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
    // zip_close. `parts` therefore has to live until then, which it does as a by-value parameter.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    const zip_int64_t at = zip_file_add(z, part.c_str(), src, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(at, 0);
    // Stored members keep their bytes uncompressed, which the case with false sizes below asks
    // for.
    if (stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
  }
  // Members are compressed and written here, so an error in any of them shows at this point.
  EXPECT_EQ(zip_close(z), 0);
  return path;
}

// Binary mode keeps every byte at its offset; the callers patch archive headers in the result and
// write it back.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(XlsxParts, CellReferences) {
  // The grid ends at row 1048576 and column XFD: 24 * 676 + 6 * 26 + 4 = 16384. One step past
  // either limit is refused, and so are row 0 and references far too long for an int. Letters may
  // be of either case, or mixed.
  const struct {
    const char* ref;
    bool ok;
    int row, column;
  } cases[] = {
      {"A1", true, 1, 1},          {"XFD1048576", true, 1048576, 16384},
      {"AA10", true, 10, 27},      {"XFE1", false, 0, 0},
      {"A1048577", false, 0, 0},   {"AAAAAAAAAAAAAAAAAAAA1", false, 0, 0},
      {"A99999999999999999999", false, 0, 0}, {"A0", false, 0, 0},
      {"1A", false, 0, 0},         {"A", false, 0, 0},
      {"a1", true, 1, 1},          {"xfd2", true, 2, 16384},
      {"aA3", true, 3, 27},        {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    int row = 0, column = 0;
    EXPECT_EQ(xlsx::ParseCellRef(c.ref, row, column), c.ok) << c.ref;
    // Row and column are compared only for accepted references; nothing is required of them after
    // a refusal.
    if (c.ok) {
      EXPECT_EQ(std::make_pair(row, column), std::make_pair(c.row, c.column)) << c.ref;
    }
  }
}

TEST(XlsxParts, EscapesAndDateTexts) {
  // Each _xHHHH_ stands for one UTF-16 unit, here a carriage return and a line feed.
  EXPECT_EQ(xlsx::DecodeEscapes("甲_x000D__x000A_乙"), "甲\r\n乙");
  // _x005F_ is the underscore itself. The underscore it yields must not be joined with the
  // following "x000D_" and decoded again.
  EXPECT_EQ(xlsx::DecodeEscapes("_x005F_x000D_"), "_x000D_");  // an escaped escape stays text
  // Two escapes that form a surrogate pair become one character of four UTF-8 bytes.
  EXPECT_EQ(xlsx::DecodeEscapes("_xD83D__xDE00_"), "\xF0\x9F\x98\x80");
  // Half a pair on its own becomes U+FFFD. Sequences with too few digits, or with letters that are
  // not hexadecimal, stay as written.
  EXPECT_EQ(xlsx::DecodeEscapes("_xD83D_ _x12_ _xZZZZ_"), "\xEF\xBF\xBD _x12_ _xZZZZ_");

  using K = xlsx::DateKind;
  // Built-in format numbers are recognised without a format code; 164 stands in the cases below
  // for formats that bring their own code.
  EXPECT_EQ(xlsx::FormatKind(14, ""), K::Date);
  EXPECT_EQ(xlsx::FormatKind(22, ""), K::DateTime);
  EXPECT_EQ(xlsx::FormatKind(21, ""), K::Time);
  EXPECT_EQ(xlsx::FormatKind(31, ""), K::Date);  // the Chinese locale's year-month-day
  EXPECT_EQ(xlsx::FormatKind(0, ""), K::None);
  EXPECT_EQ(xlsx::FormatKind(164, R"(yyyy"年"m"月"d"日")"), K::Date);
  EXPECT_EQ(xlsx::FormatKind(164, "[$-804]yyyy/m/d h:mm"), K::DateTime);
  EXPECT_EQ(xlsx::FormatKind(164, "[h]:mm:ss"), K::Duration);
  EXPECT_EQ(xlsx::FormatKind(46, ""), K::Duration);
  // Hours run on past a day: 10.63206 days are 255 hours, 10 minutes and 10 seconds.
  EXPECT_EQ(xlsx::SerialText(10.6320601851852, K::Duration, false), "255:10:10");
  // An "m" next to seconds means minutes, so this is a time and not a month.
  EXPECT_EQ(xlsx::FormatKind(164, "mm:ss"), K::Time);
  // The "d" in [Red] and the letters of the quoted "day" are no date letters, and neither is the E
  // of the exponent.
  EXPECT_EQ(xlsx::FormatKind(164, R"(0.00E+00;[Red]"day"0)"), K::None);
  EXPECT_EQ(xlsx::FormatKind(164, "#,##0 \"元\""), K::None);

  // The 1900 system counts a 29 February that never was: 59 is 28 February and 61 is 1 March.
  // Serials from 61 on must allow for that extra day, smaller ones must not.
  EXPECT_EQ(xlsx::SerialText(14611, K::Date, false), "1940-01-01");
  EXPECT_EQ(xlsx::SerialText(1, K::Date, false), "1900-01-01");
  EXPECT_EQ(xlsx::SerialText(59, K::Date, false), "1900-02-28");
  EXPECT_EQ(xlsx::SerialText(61, K::Date, false), "1900-03-01");
  EXPECT_EQ(xlsx::SerialText(45292.5, K::DateTime, false), "2024-01-01 12:00:00");
  EXPECT_EQ(xlsx::SerialText(0.75, K::Time, false), "18:00:00");
  // In the 1904 system day 0 is a real date.
  EXPECT_EQ(xlsx::SerialText(0, K::Date, true), "1904-01-01");
  // A serial outside the calendar gives an empty text. 1e300 also fits no integer type, so the
  // range has to be checked before any conversion.
  EXPECT_EQ(xlsx::SerialText(-1, K::Date, false), "");
  EXPECT_EQ(xlsx::SerialText(1e300, K::Date, false), "");
}

TEST(XlsxParts, DatesShowAsTheSheetShowsThem) {
  // The same dates as an .xls gives them: "1940-01-01", not "14611".
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("dates"), "dates.xlsx");
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "表");
  lxw_format* date = workbook_add_format(wb);
  // One date uses a built-in format number and the other a custom code, so both ways of
  // recognising a date are exercised.
  format_set_num_format_index(date, 14);
  lxw_format* custom = workbook_add_format(wb);
  format_set_num_format(custom, "yyyy\"年\"m\"月\"d\"日\" hh:mm");
  lxw_format* money = workbook_add_format(wb);
  format_set_num_format(money, "#,##0.00");
  worksheet_write_number(ws, 0, 0, 14611, date);
  worksheet_write_number(ws, 0, 1, 45292.25, custom);
  worksheet_write_number(ws, 0, 2, 1850.5, money);
  worksheet_write_string(ws, 0, 3, "甲\r乙", nullptr);
  // The file is written and the workbook with its formats freed here; it cannot be opened for
  // reading earlier.
  workbook_close(wb);
  std::string error;
  auto book = Workbook::Open(path, error);
  ASSERT_NE(book, nullptr) << error;
  ASSERT_TRUE(book->SelectSheet(0, error)) << error;
  EXPECT_EQ(book->CellText(1, 1), "1940-01-01");
  // The text has a fixed form and does not follow the cell's own pattern; the fraction .25 is six
  // in the morning. The amount below likewise loses its grouping and its trailing zero.
  EXPECT_EQ(book->CellText(1, 2), "2024-01-01 06:00:00");
  EXPECT_EQ(book->CellText(1, 3), "1850.5");
  EXPECT_EQ(book->CellText(1, 4), "甲\r乙");  // written as "_x000D_"
}

TEST(XlsxParts, DamagedAndHostileWorkbooksAreRefusedWithAReason) {
  // A sound sheet for the cases whose damage lies elsewhere, so that the refusal can only come
  // from the part under test.
  const std::string cells = Sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>张三</t></is></c></row>)");
  struct Case {
    const char* why;
    std::string path;
    bool opens;         // Open succeeds; the sheet is refused
    const char* reason;
  };
  // CRPQ is column 65329, far past 16384. Row 4294967297 is 2^32 + 1 and would turn into row 1 if
  // cut to 32 bits. 12 << 20 blanks are 12 MiB, which deflate shrinks about a thousandfold. Bad
  // shared strings are refused by Open, a bad sheet only once it is selected.
  std::vector<Case> cases = {
      {"a 20-letter reference", Zip("ref.xlsx", {{"xl/worksheets/sheet1.xml",
                                                  Sheet(R"(<row r="1"><c r="AAAAAAAAAAAAAAAAAAAA1"><v>1</v></c></row>)")}}),
       true, "单元格引用无效"},
      {"a column past the grid", Zip("col.xlsx", {{"xl/worksheets/sheet1.xml",
                                                   Sheet(R"(<row r="1"><c r="CRPQ1"><v>1</v></c></row>)")}}),
       true, "单元格引用无效"},
      {"a row past the grid", Zip("row.xlsx", {{"xl/worksheets/sheet1.xml", Sheet(R"(<row r="4294967297"/>)")}}),
       true, "行号无效"},
      {"a sheet that inflates a thousandfold",
       Zip("bomb.xlsx", {{"xl/worksheets/sheet1.xml", Sheet(std::string(12 << 20, ' '))}}), true, "压缩比"},
      {"shared strings that inflate a thousandfold",
       Zip("sst.xlsx", {{"xl/worksheets/sheet1.xml", cells}, {"xl/sharedStrings.xml", std::string(12 << 20, ' ')}}),
       false, "压缩比"},
      {"no workbook part", Zip("none.xlsx", {{"xl/workbook.xml", ""}, {"other.xml", "<x/>"}}), false,
       "xl/workbook.xml"},
      {"an OpenDocument file",
       Zip("名单.ods", {{"xl/workbook.xml", ""}, {"xl/_rels/workbook.xml.rels", ""},
                        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", "<x/>"}}),
       false, ".xlsx"},
  };
  // A stored sheet whose declared sizes say 4 GB: read as the bytes it has.
  {
    const std::string liar = Zip("liar.xlsx", {{"xl/worksheets/sheet1.xml", cells}}, true);
    std::string bytes = ReadAll(liar);
    // A ZIP archive states a member's size twice, in the local header before its data and in the
    // central directory at the end. Both signatures are searched so that the two copies tell the
    // same false size.
    for (const char* sig : {"PK\x03\x04", "PK\x01\x02"}) {
      for (size_t at = bytes.find(sig); at != std::string::npos; at = bytes.find(sig, at + 4)) {
        const bool central = sig[2] == 1;
        // Offsets differ between the two headers: the name length is at 26 or 28, the name at 30
        // or 46 and the uncompressed size at 22 or 24. Reading the low byte of the length is
        // enough, as the names used here are shorter than 256 bytes.
        const size_t nameLen = static_cast<unsigned char>(bytes[at + (central ? 28 : 26)]);
        const std::string name = bytes.substr(at + (central ? 46 : 30), nameLen);
        if (name != "xl/worksheets/sheet1.xml") continue;
        // Little-endian 0xFFFFFFF0, just under 4 GiB. 0xFFFFFFFF is avoided because it marks a
        // ZIP64 size kept elsewhere. The compressed size stays true.
        bytes.replace(at + (central ? 24 : 22), 4, "\xF0\xFF\xFF\xFF", 4);
      }
    }
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the loop opens the file.
    std::ofstream(liar, std::ios::binary | std::ios::trunc) << bytes;
    // The archive still opens; reading the sheet has to fail with a message that names the part.
    cases.push_back({"sizes that lie", liar, true, "sheet1.xml"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    auto book = Workbook::Open(c.path, error);
    if (c.opens) {
      ASSERT_NE(book, nullptr) << error;
      EXPECT_FALSE(book->SelectSheet(0, error));
      // A refused sheet leaves no rows behind, so a caller that overlooks the result cannot import
      // half a sheet.
      EXPECT_EQ(book->RowCount(), 0);
    } else {
      EXPECT_EQ(book, nullptr);
    }
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(XlsxParts, PartsPastTheSizeCapAreRefused) {
  const std::string path = Zip("big.xlsx", {{"xl/worksheets/sheet1.xml", Sheet(std::string(300000, ' '))}});
  xlsx::XlsxFile file;
  // The sheet has over 300000 bytes, three times this cap. Opening succeeds all the same, because
  // the sheet's size matters only when the sheet is read.
  file.limits.maxPartBytes = 100000;
  std::string error;
  ASSERT_TRUE(file.OpenPath(path, error)) << error;
  EXPECT_FALSE(file.ReadSheet(0, [](int, int, std::string) {}, error));
  EXPECT_NE(error.find("名单"), std::string::npos) << error;
  EXPECT_NE(error.find("MB"), std::string::npos) << error;
  // The same open file is read again under a higher cap: the limit is consulted at each read, and
  // an earlier refusal does not spoil the file.
  file.limits.maxPartBytes = 1 << 20;
  error.clear();
  EXPECT_TRUE(file.ReadSheet(0, [](int, int, std::string) {}, error)) << error;

  // So are sheets with more cells than the cap.
  const std::string many = Zip("many.xlsx", {{"xl/worksheets/sheet1.xml",
                                              Sheet(R"(<row r="1"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>)")}});
  xlsx::XlsxFile small;
  // Three cells against a cap of two, in a sheet far too small to meet the size cap.
  small.limits.maxCells = 2;
  ASSERT_TRUE(small.OpenPath(many, error)) << error;
  EXPECT_FALSE(small.ReadSheet(0, [](int, int, std::string) {}, error));
  EXPECT_NE(error.find("单元格过多"), std::string::npos) << error;
}

TEST(XlsxParts, FarCellsKeepTheirOwnPlace) {
  // Column XFD of row 1 and column A of row 2 are separate cells, and the
  // used area reaches the last column of the grid.
  const std::string path = Zip("far.xlsx", {{"xl/worksheets/sheet1.xml",
                                             Sheet(R"(<row r="1"><c r="XFD1" t="inlineStr"><is><t>远</t></is></c></row>)"
                                                   R"(<row r="2"><c r="A2" t="inlineStr"><is><t>近</t></is></c></row>)")}});
  std::string error;
  auto book = Workbook::Open(path, error);
  ASSERT_NE(book, nullptr) << error;
  ASSERT_TRUE(book->SelectSheet(0, error)) << error;
  // The width comes from the farthest cell, not from the number of cells, of which there are two.
  EXPECT_EQ(book->ColumnCount(), 16384);
  EXPECT_EQ(book->CellText(1, 16384), "远");
  EXPECT_EQ(book->CellText(2, 1), "近");
  // A place no cell was written to reads as empty; XFD1 has not wrapped round to the start of a
  // row.
  EXPECT_EQ(book->CellText(1, 1), "");
}

// The forms sound writers give texts and numbers read as they show, and only
// damage is refused: escaped ampersands and brackets, character numbers,
// character data sections and comments, four-byte characters, formulas
// without a stored result (an empty value, or none), empty text results,
// formatted empty cells, empty values and inline texts. A text the parser
// would change (a reference without its end, bytes that are no UTF-8) or a
// number cell whose value is no number is refused with its sheet and cell.
TEST(XlsxParts, SoundFormsReadAndDamagedOnesRefused) {
  // &#x4E59; and &#20057; are the same character in hexadecimal and decimal, so the second string
  // is 乙乙. The last string is in two runs, which read as one text. Cells refer to these strings by
  // position, from 0.
  const std::string sst =
      R"(<sst count="4" uniqueCount="4"><si><t>红&amp;黑 &lt;甲&gt;</t></si><si><t>&#x4E59;&#20057;</t></si>)"
      R"(<si><t><![CDATA[A & B]]></t></si><si><r><t>王</t></r><r><t>😀</t></r></si></sst>)";
  const struct {
    const char* why;
    std::string sst, rows;
    // Only the cells named here are compared. In the first case A2 to D2 are left out, so all that
    // is asked of them is that they do not make the sheet fail.
    std::map<std::string, std::string> shown;  // cell -> text; empty: refused
    // The message after its opening words, which the loop puts in front; nullptr means the sheet
    // must read. Strings are numbered from 1 in messages, so a cell's index 0 is 第 1 个.
    const char* reason;
  } cases[] = {
      {"sound", sst,
       R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>)"
       R"(<c r="D1" t="s"><v>3</v></c></row><!-- & kept by a writer -->)"
       R"(<row r="2"><c r="A2"><f>1+1</f><v></v></c><c r="B2"><f>1+1</f></c><c r="C2" t="str"><f>""</f><v></v></c>)"
       R"(<c r="D2" s="0"/><c r="E2" t="inlineStr"><is><t>丙&amp;丁</t></is></c><c r="F2"><v> 12.5 </v></c></row>)",
       {{"A1", "红&黑 <甲>"}, {"B1", "乙乙"}, {"C1", "A & B"}, {"D1", "王😀"}, {"E2", "丙&丁"}, {"F2", "12.5"}},
       nullptr},
      {"a shared string's reference without its semicolon",
       R"(<sst><si><t>甲&amp乙</t></si></sst>)", R"(<row r="1"><c r="B1" t="s"><v>0</v></c></row>)", {},
       "单元格 B1 所引用的共享字符串(第 1 个)含有不完整的字符引用“&amp乙”"},
      {"a prefixed table's second string with a reference without its semicolon",
       R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:si><x:t>丙</x:t></x:si>)"
       R"(<x:si><x:t>甲&amp乙</x:t></x:si></x:sst>)",
       R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)", {},
       "单元格 B1 所引用的共享字符串(第 2 个)含有不完整的字符引用“&amp乙”"},
      {"a shared string of no UTF-8", "<sst><si><t>甲\xFF乙</t></si></sst>",
       R"(<row r="1"><c r="B1" t="s"><v>0</v></c></row>)", {}, "单元格 B1 所引用的共享字符串(第 1 个)不是有效的 UTF-8 文本"},
      {"a broken string no cell shows", "<sst><si><t>甲\xFF乙</t></si><si><t>丙</t></si></sst>",
       R"(<row r="1"><c r="B1" t="s"><v>1</v></c></row>)", {{"B1", "丙"}}, nullptr},
      {"empty values, as sound writers leave them", "",
       R"(<row r="3"><c r="C3"><v></v></c><c r="D3" t="s"><v/></c><c r="E3" t="n"><v>7</v></c></row>)",
       {{"C3", ""}, {"D3", ""}, {"E3", "7"}}, nullptr},
      {"a number that is none", "", R"(<row r="3"><c r="C3" t="n"><v>12x</v></c></row>)", {},
       "单元格 C3 的数值“12x”不是数字"},
      {"an unknown reference in a cell", "", R"(<row r="4"><c r="D4" t="inlineStr"><is><t>&nbsp;</t></is></c></row>)",
       {}, "单元格 D4 含有不完整的字符引用“&nbsp;”"},
      {"an inline text of no UTF-8", "", "<row r=\"4\"><c r=\"D4\" t=\"inlineStr\"><is><t>\xC0\xAF</t></is></c></row>",
       {}, "单元格 D4 的文本不是有效的 UTF-8 文本"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::map<std::string, std::string> parts = {{"xl/worksheets/sheet1.xml", Sheet(c.rows)}};
    // kRels has no entry for the string table, so the reader has to find it under its usual name.
    // A case without strings gets no such part at all.
    if (!c.sst.empty()) parts["xl/sharedStrings.xml"] = c.sst;
    const std::string path = Zip("样本.xlsx", parts);
    std::string error;
    auto book = Workbook::Open(path, error);
    // A book with a broken string still opens. The refusal comes with the cell that shows the
    // string, so the message can name that cell, and a broken string that no cell uses does no
    // harm.
    ASSERT_NE(book, nullptr) << error;
    const bool read = book->SelectSheet(0, error);
    if (c.reason) {
      EXPECT_FALSE(read);
      EXPECT_NE(error.find("工作表 名单 的" + std::string(c.reason)), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    for (const auto& [cell, text] : c.shown) {
      int row = 0, column = 0;
      // Turns the case's cell name into the numbers CellText takes; a mistyped name ends the test
      // here.
      ASSERT_TRUE(xlsx::ParseCellRef(cell.c_str(), row, column));
      EXPECT_EQ(book->CellText(row, column), text) << cell;
    }
  }
}

// Parts as other writers lay them out read the same: the main namespace under
// a prefix ("x:"), the relationships under another name than "r:", the
// relationships part itself prefixed, the workbook where the package says it
// is, targets from the root or with "..", rich runs of one blank and runs
// after a plain text, a macro sheet, and a string table stating more strings
// than it holds while every cell names one it has.
TEST(XlsxParts, EveryWayOfWritingThePartsReads) {
  const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const char* kPkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  // Builds a workbook part whose main namespace is the default one or bound to `prefix`, and whose
  // relationship prefix is declared on the sheet element itself. A reader that looks for the
  // literal names "sheet" or "r:id" would miss them.
  auto book = [&](const std::string& prefix, const std::string& relPrefix) {
    const std::string p = prefix.empty() ? "" : prefix + ":";
    return "<" + p + "workbook xmlns" + (prefix.empty() ? "" : ":" + prefix) + "=\"" + kMain + "\"><" + p +
           "sheets><" + p + "sheet name=\"名单\" sheetId=\"1\" xmlns:" + relPrefix + "=\"" + kRel + "\" " + relPrefix +
           ":id=\"rIdX\"/></" + p + "sheets></" + p + "workbook>";
  };
  // The string table is called strings.xml, so it can be found only through its relationship type.
  // Its target is relative to the workbook's folder: xl/strings.xml in three cases,
  // book/strings.xml in the one that moves the workbook.
  auto rels = [&](const std::string& prefix, const std::string& target) {
    const std::string p = prefix.empty() ? "" : prefix + ":";
    return "<" + p + "Relationships xmlns" + (prefix.empty() ? "" : ":" + prefix) + "=\"" + kPkg + "\"><" + p +
           "Relationship Id=\"rIdX\" Type=\"" + kRel + "/worksheet\" Target=\"" + target + "\"/><" + p +
           "Relationship Id=\"rIdS\" Type=\"" + kRel + "/sharedStrings\" Target=\"strings.xml\"/></" + p +
           "Relationships>";
  };
  // States nine strings but holds two. The run of one blank must survive to give "The quick", and
  // the phonetic text "yi" inside x:rPh must not become part of 甲乙.
  const std::string sst = std::string("<x:sst xmlns:x=\"") + kMain +
                          "\" count=\"9\" uniqueCount=\"9\"><x:si><x:r><x:t>The</x:t></x:r><x:r><x:t xml:space=\"preserve\"> "
                          "</x:t></x:r><x:r><x:t>quick</x:t></x:r></x:si><x:si><x:t>甲</x:t><x:r><x:t>乙</x:t></x:r>"
                          "<x:rPh><x:t>yi</x:t></x:rPh></x:si></x:sst>";
  // Only the root element carries the prefix; the rows and cells are in the default namespace.
  // Prefixes can thus change within one part, and a macro sheet's root even has a namespace of its
  // own.
  auto sheet = [&](const std::string& root, const std::string& ns) {
    return "<x:" + root + " xmlns:x=\"" + ns + "\" xmlns=\"" + kMain +
           "\"><sheetData><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>1</v></c>"
           "<c r=\"C2\" t=\"inlineStr\"><is><t> </t></is></c><c r=\"D2\"><v>3</v></c></row></sheetData></x:" + root + ">";
  };
  const struct {
    const char* why;
    std::map<std::string, std::string> parts;
  } cases[] = {
      {"prefixed main namespace, relationships as ns:",
       {{"xl/workbook.xml", book("x", "ns")}, {"xl/_rels/workbook.xml.rels", rels("", "worksheets/s.xml")},
        {"xl/worksheets/s.xml", sheet("worksheet", kMain)}, {"xl/strings.xml", sst}}},
      {"relationships as relationships:, the part prefixed, a target from the root",
       {{"xl/workbook.xml", book("", "relationships")},
        {"xl/_rels/workbook.xml.rels", rels("ns3", "/xl/worksheets/s.xml")},
        {"xl/worksheets/s.xml", sheet("worksheet", kMain)}, {"xl/strings.xml", sst}}},
      {"the workbook elsewhere, a target with ..",
       {{"xl/workbook.xml", ""},
        {"_rels/.rels", std::string("<Relationships xmlns=\"") + kPkg + "\"><Relationship Id=\"a\" Type=\"" + kRel +
                            "/officeDocument\" Target=\"book/main.xml\"/></Relationships>"},
        {"book/main.xml", book("x", "r")}, {"book/_rels/main.xml.rels", rels("", "../sheets/s.xml")},
        {"sheets/s.xml", sheet("worksheet", kMain)}, {"book/strings.xml", sst}}},
      {"a macro sheet",
       {{"xl/workbook.xml", book("", "r")}, {"xl/_rels/workbook.xml.rels", rels("", "macrosheets/m.xml")},
        {"xl/macrosheets/m.xml", sheet("macrosheet", "http://schemas.microsoft.com/office/excel/2006/main")},
        {"xl/strings.xml", sst}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    // Zip still adds the usual relationships part where a case gives none. In the case with the
    // workbook elsewhere, the reader must ignore it and use the one beside book/main.xml, since
    // rIdX is defined only there.
    auto wb = Workbook::Open(Zip("写法.xlsx", c.parts), error);
    ASSERT_NE(wb, nullptr) << error;
    EXPECT_EQ(wb->SheetNames(), std::vector<std::string>{"名单"});
    ASSERT_TRUE(wb->SelectSheet(0, error)) << error;
    EXPECT_EQ(wb->CellText(2, 1), "The quick");
    EXPECT_EQ(wb->CellText(2, 2), "甲乙");
    // An inline text of one blank is a value and is not trimmed away.
    EXPECT_EQ(wb->CellText(2, 3), " ");
    EXPECT_EQ(wb->CellText(2, 4), "3");
  }
}

// Cells that would take another's place or move a value are refused with
// the sheet, the cell and the reason; so is a book with no sheet to read,
// and a binary workbook is told for what it is.
TEST(XlsxParts, CellsOutOfPlaceAreRefused) {
  // Order is checked inside a row element and from row to row. The fourth case splits a row in
  // two, so its repeated B2 is not out of order within its own element and has to be found as a
  // duplicate.
  const struct {
    const char* why;
    std::string rows;
    const char* reason;
  } cases[] = {
      {"a cell named twice", R"(<row r="2"><c r="B2" t="inlineStr"><is><t>张三</t></is></c><c r="B2" t="inlineStr"><is><t>男</t></is></c></row>)",
       "单元格 B2 出现在 B2 之后"},
      {"a cell before the one it follows", R"(<row r="2"><c r="C2"><v>1</v></c><c r="A2"><v>2</v></c></row>)",
       "单元格 A2 出现在 C2 之后"},
      {"a cell of another row", R"(<row r="2"><c r="A3"><v>1</v></c></row>)", "单元格 A3 写在第 2 行中"},
      {"a cell named twice in a row given again",
       R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row><row r="2"><c r="B2"><v>3</v></c></row>)",
       "单元格 B2 出现了两次"},
      {"a row before the one it follows", R"(<row r="5"/><row r="3"/>)", "第 3 行出现在第 5 行之后"},
      {"a numberless cell after the last column",
       R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)", "列数超出范围"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    auto wb = Workbook::Open(Zip("错位.xlsx", {{"xl/worksheets/sheet1.xml", Sheet(c.rows)}}), error);
    // Open does not look at the cells, so a misplaced one shows only when the sheet is selected.
    ASSERT_NE(wb, nullptr) << error;
    EXPECT_FALSE(wb->SelectSheet(0, error));
    EXPECT_EQ(wb->RowCount(), 0);
    EXPECT_NE(error.find("工作表 名单 的"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // Cells without references follow one another, rows without numbers too.
  std::string error;
  auto wb = Workbook::Open(
      Zip("无编号.xlsx", {{"xl/worksheets/sheet1.xml", Sheet(R"(<row><c><v>1</v></c><c r="C1"><v>3</v></c><c><v>4</v></c></row>)"
                                                             R"(<row><c><v>5</v></c></row>)")}}),
      error);
  ASSERT_NE(wb, nullptr) << error;
  ASSERT_TRUE(wb->SelectSheet(0, error)) << error;
  // A cell without a reference takes the column after the one before it: 1 goes to A1, 3 names C1,
  // 4 follows into D1, and 5 starts row 2 at A2. A value in a wrong place would be missing from
  // the joined text.
  EXPECT_EQ(wb->CellText(1, 1) + wb->CellText(1, 3) + wb->CellText(1, 4) + wb->CellText(2, 1), "1345");

  // These books have nothing to select, so unlike the cases above they are refused by Open itself.
  // rId9 has no entry in kRels, which leaves its workbook without a usable sheet.
  struct Refusal {
    const char* why;
    std::map<std::string, std::string> parts;
    const char* reason;
  } refusals[] = {
      {"no sheet listed", {{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}, "没有可以读取的工作表"},
      {"a sheet whose relationship is missing",
       {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="甲" r:id="rId9"/></sheets></workbook>)"}},
       "没有可以读取的工作表"},
      {"a binary workbook", {{"xl/workbook.xml", ""}, {"xl/workbook.bin", "binary"}}, ".xlsb"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Workbook::Open(Zip("拒绝.xlsx", r.parts), error), nullptr);
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
  }
}

// Packages as other writers make them, whose cells do not contradict one
// another: parts named with backslashes, one row's cells in several row
// elements, references in lower case. Each reads every cell.
TEST(XlsxParts, SoundPackagesOfOtherWritersRead) {
  // Row 1 is spread over three row elements and B1 comes after C1. Going back a column is accepted
  // between elements of one row, though it is refused within one element.
  const std::string cells = Sheet(R"(<row r="1"><c r="a1"><v>1</v></c></row><row r="1"><c r="c1"><v>3</v></c></row>)"
                                  R"(<row r="1"><c r="B1" t="b"><v>0</v></c></row><row r="2"><c r="b2"><v>5</v></c></row>)");
  const struct {
    const char* why;
    std::map<std::string, std::string> parts;
  } cases[] = {
      {"parts named as the usual writers name them", {{"xl/worksheets/sheet1.xml", cells}}},
      {"parts named with backslashes",
       {{"xl/workbook.xml", ""},
        {"xl/_rels/workbook.xml.rels", ""},
        {"xl\\workbook.xml", kBook},
        {"xl\\_rels\\workbook.xml.rels", kRels},
        {"xl\\worksheets\\sheet1.xml", cells}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    auto wb = Workbook::Open(Zip("他人写的.xlsx", c.parts), error);
    ASSERT_NE(wb, nullptr) << error;
    ASSERT_TRUE(wb->SelectSheet(0, error)) << error;
    // B1 holds a TRUE/FALSE of 0 and shows as FALSE. Joining the cells with commas makes a shifted
    // value visible in a single comparison.
    EXPECT_EQ(wb->CellText(1, 1) + "," + wb->CellText(1, 2) + "," + wb->CellText(1, 3) + "," + wb->CellText(2, 2),
              "1,FALSE,3,5");
  }
}

// Cells and packages that contradict themselves are refused with the sheet,
// the cell and the reason, never read as some other value: a cell type of
// no known kind (its value would show a string's number), a TRUE/FALSE
// that is neither 1 nor 0, two members of one name (which one is the part
// cannot be told), and a styled number when the styles part is missing or
// damaged (a date would show as its day number). Without styles, numbers
// that carry none read as they are.
TEST(XlsxParts, CellsAndPackagesThatContradictThemselvesAreRefused) {
  // The default relationships plus an entry for the styles. Cases that use it without supplying
  // xl/styles.xml have a package that promises a part it does not hold.
  const std::string rels =
      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
  // s="1" picks the second xf below, format 14, so the number is a date: 46000 is 2025-12-09.
  // Without the styles nothing tells it from a plain 46000.
  const std::string dated = Sheet(R"(<row r="1"><c r="A1" s="1"><v>46000</v></c></row>)");
  const std::string styles =
      R"(<styleSheet><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
  const struct {
    const char* why;
    std::map<std::string, std::string> parts;
    const char* reason;  // nullptr: A1 reads `shown`
    const char* shown;
  } cases[] = {
      {"a cell of an unknown type",
       {{"xl/worksheets/sheet1.xml", Sheet(R"(<row r="1"><c r="A1" t="zz"><v>2552</v></c></row>)")}},
       "单元格 A1 的类型“zz”不是已知的单元格类型", nullptr},
      {"a TRUE/FALSE of 7", {{"xl/worksheets/sheet1.xml", Sheet(R"(<row r="1"><c r="A1" t="b"><v>7</v></c></row>)")}},
       "单元格 A1 的逻辑值“7”不是 0 或 1", nullptr},
      {"a date with its styles", {{"xl/_rels/workbook.xml.rels", rels}, 
                                  {"xl/styles.xml", styles}, {"xl/worksheets/sheet1.xml", dated}},
       nullptr, "2025-12-09"},
      {"a styled number without the styles part",
       {{"xl/_rels/workbook.xml.rels", rels}, {"xl/worksheets/sheet1.xml", dated}},
       "单元格 A1 带有样式，而缺少样式部件 xl/styles.xml，无法判断它是日期还是数字", nullptr},
      {"a styled number with a damaged styles part",
       {{"xl/_rels/workbook.xml.rels", rels}, {"xl/styles.xml", "<styleSheet><cellXfs>"},
        {"xl/worksheets/sheet1.xml", dated}},
       "单元格 A1 带有样式，而样式部件无法解析", nullptr},
      {"a number without a style, without the styles part",
       {{"xl/worksheets/sheet1.xml", Sheet(R"(<row r="1"><c r="A1"><v>46000</v></c></row>)")}}, nullptr, "46000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    auto wb = Workbook::Open(Zip("自相矛盾.xlsx", c.parts), error);
    // Missing or damaged styles do not stop the book from opening; the refusal waits for a number
    // cell that depends on them.
    ASSERT_NE(wb, nullptr) << error;
    if (!c.reason) {
      ASSERT_TRUE(wb->SelectSheet(0, error)) << error;
      EXPECT_EQ(wb->CellText(1, 1), c.shown);
      continue;
    }
    EXPECT_FALSE(wb->SelectSheet(0, error));
    EXPECT_EQ(wb->RowCount(), 0);
    EXPECT_NE(error.find("工作表 名单 的"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // Two members of one name: the archive is written with a placeholder
  // name of the same length, then named so in both its directories.
  for (const char* other : {"xl/worksheets/sheet1.xmX", "xl\\worksheets\\sheet1.xml"}) {
    // The first name is turned into a true duplicate below. The second differs only in its
    // backslashes and becomes the same part once they are read as slashes, so it needs no
    // patching.
    SCOPED_TRACE(other);
    const std::string path =
        Zip("同名.xlsx", {{"xl/worksheets/sheet1.xml", Sheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
                          {other, Sheet(R"(<row r="1"><c r="A1"><v>2</v></c></row>)")}});
    std::string bytes = ReadAll(path);
    // libzip would not add one name twice, hence the placeholder. Both names have ten characters,
    // so no offset in the archive moves, and the loop ends when neither header holds the
    // placeholder any more.
    for (size_t at; (at = bytes.find("sheet1.xmX")) != std::string::npos;) bytes.replace(at, 10, "sheet1.xml");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::string error;
    // Refused on opening, before any sheet is chosen: A1 is 1 in one member and 2 in the other,
    // and nothing says which is meant.
    EXPECT_EQ(Workbook::Open(path, error), nullptr);
    EXPECT_NE(error.find("压缩包中有两个名为 xl/worksheets/sheet1.xml 的部件"), std::string::npos) << error;
  }
}
