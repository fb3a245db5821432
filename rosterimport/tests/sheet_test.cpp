// Worksheet cells to entrants: the text rules, the workbook readers and the
// field mapping.
#include <gtest/gtest.h>

#include <fstream>

#include "ri_test_util.h"
#include "xls_writer.h"
#include "rosterimport/SheetImport.h"
#include "rosterimport/Workbook.h"

using namespace ri;
using ritest::Cell;

TEST(SheetText, SplitAndClean) {
  struct Case {
    std::string text, sep;
    std::vector<std::string> pieces;
  } cases[] = {
      {"张三&李四", "&", {"张三", "李四"}},
      {"张三&&李四", "&", {"张三", "", "李四"}},
      {"张三&&李四", "&&", {"张三", "李四"}},
      {"aaa", "aa", {"", "a"}},  // the search goes on after the whole match
      {"甲、乙、丙", "、", {"甲", "乙", "丙"}},
      {"张三&李四", "", {"张三&李四"}},  // an empty separator keeps the cell
  };
  for (const Case& c : cases) EXPECT_EQ(SplitBySeparator(c.text, c.sep), c.pieces) << c.text << " / " << c.sep;

  // 张 takes three bytes in UTF-8 and two in GBK, so thirty of them are 90 bytes here and 60 in
  // GBK. The limit counts GBK bytes while substr counts UTF-8 ones, hence the factor 3 in the
  // expected texts. After "a", 24 characters make 49 bytes and a 25th would make 51.
  std::string sixty;
  for (int i = 0; i < 30; ++i) sixty += "张";
  struct Clean {
    std::string in;
    size_t max;
    std::string out;
  } cleans[] = {
      {"  张三\r\n ", 50, "张三"},
      {" a\nb ", 50, "ab"},
      {"   ", 50, ""},
      {sixty, 50, sixty.substr(0, 25 * 3)},          // 60 GBK bytes: 25 whole characters
      {"a" + sixty, 50, "a" + sixty.substr(0, 24 * 3)},  // never half a character
      {"13800138000123456789999", 20, "13800138000123456789"},
  };
  for (const Clean& c : cleans) EXPECT_EQ(CleanCellText(c.in, c.max), c.out) << c.in;
  // The number is read from the start of the text and what follows it is ignored. Text without a
  // number gives 0, not an error.
  EXPECT_FLOAT_EQ(LeadingNumber("1850.5分"), 1850.5f);
  EXPECT_FLOAT_EQ(LeadingNumber("无"), 0.0f);
}

// The fields of one row, as the spreadsheet page hands them over.
static ImportList Build(const SheetMapping& map, const std::vector<std::vector<std::string>>& rows) {
  // Every row is passed as ticked, so a row absent from the result was dropped by
  // BuildSheetEntries itself.
  std::vector<int> all;
  for (size_t i = 0; i < rows.size(); ++i) all.push_back(static_cast<int>(i));
  ImportList out;
  BuildSheetEntries(map, all, [&](int r, int f) {
    // Mapped columns count from 1 and 0 means none, so 1 is taken off before indexing. The range
    // test also covers short rows: column 3 of a two-cell row reads as empty.
    const unsigned c = map.column[f];
    return c >= 1 && c <= rows[r].size() ? rows[r][c - 1] : std::string();
  }, out);
  return out;
}

TEST(SheetEntries, SeveralNamesInOneCell) {
  SheetMapping map;
  map.used[kTeam] = false;
  map.multiName = true;
  // No separator is set yet, so both spellings have to work by default. A plain split of the
  // second cell at "&" has an empty middle piece, which must not become a third entrant.
  for (const char* cell : {"张三&李四", "张三&&李四"}) {
    ImportList l = Build(map, {{cell}});
    ASSERT_EQ(l.size(), 2u) << cell;
    EXPECT_EQ(l.front().name, "张三");
    EXPECT_EQ(l.back().name, "李四");
    // With the team field off, the whole uncut cell serves as the team, so people who shared a
    // cell stay together.
    for (const ImportEntry& e : l) EXPECT_EQ(e.troop, cell);
  }
  // A typed separator, a team column and a remark that is blank.
  map.used[kTeam] = map.used[kRemark] = true;
  map.separator = "/";
  ImportList l = Build(map, {{"甲/乙/丙", "红队", "", "", "", "", ""}});
  ASSERT_EQ(l.size(), 3u);
  for (const ImportEntry& e : l) {
    EXPECT_EQ(e.troop, "红队");
    EXPECT_EQ(e.Native, " ");
  }
}

TEST(SheetEntries, FieldsOfOneRow) {
  SheetMapping map;
  map.used.fill(true);
  map.column[kGroup] = 0;  // a field without a column reads empty
  // The cells follow the default columns: name, team, sex, phone, title, ID number, remark,
  // rating, K and club. The first row has an eleventh cell for the group, which stays unread
  // because that field's column is 0.
  ImportList l = Build(map, {
                                {"王五", "", "女", "", "", "", "", "", "", "", "甲组"},
                                {"赵六", "蓝队", "男", "1390000", "大师", "ID9", "备注", "2100", "15", "俱乐部A"},
                                {"钱七", "", "", "", "", "", "", "", "", ""},
                                {"  ", "无名的队"},
                            });
  ASSERT_EQ(l.size(), 3u);  // a blank name skips the row
  const ImportEntry& a = l.front();
  EXPECT_EQ(a.sex, 0);
  // Empty cells do not all become empty texts. Team, phone, ID number and remark each get a fixed
  // filler, the last two a single space, while K falls back to 25 and the rating to 0.
  EXPECT_EQ(a.troop, "个人");
  EXPECT_EQ(a.TEL, "无");
  EXPECT_EQ(a.IDNumber, " ");
  EXPECT_EQ(a.Native, " ");
  EXPECT_FLOAT_EQ(a.K, 25.0f);
  EXPECT_FLOAT_EQ(a.IRating, 0.0f);
  EXPECT_EQ(a.groupName, "");
  const ImportEntry& b = *std::next(l.begin());
  EXPECT_EQ(b.sex, 1);
  EXPECT_EQ(b.troop, "蓝队");
  EXPECT_EQ(b.TEL, "1390000");
  EXPECT_EQ(b.title, "大师");
  EXPECT_EQ(b.IDNumber, "ID9");
  EXPECT_FLOAT_EQ(b.IRating, 2100.0f);
  EXPECT_FLOAT_EQ(b.K, 15.0f);
  EXPECT_EQ(b.club, "俱乐部A");
  EXPECT_EQ(l.back().sex, 1);  // an empty sex cell is male
}

// A row whose cells in use are all field names is the worksheet's heading
// row and never an entrant; a person's name, or one cell that is no heading,
// makes it a data row.
TEST(SheetEntries, HeadingRowsAreNoEntrants) {
  struct Case {
    std::vector<std::string> row;
    bool sexUsed;
    bool heading;
  } cases[] = {
      {{"姓名", "团队"}, false, true},
      {{"姓名", "团队(单位)", "性别"}, true, true},
      {{"单位", "性别"}, false, true},      // no name column: the default mapping
      {{" 名称 ", "单位"}, false, true},    // blanks around a heading
      {{"姓名", ""}, false, true},          // an unheaded team column
      {{"姓名", "甲队"}, false, false},     // a team that is no heading
      {{"张三", "单位"}, false, false},     // a person's name
      {{"赵六", "备注"}, false, false},
      {{"", ""}, false, false},
      {{"编号", "姓名", "性别"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row[0] + "|" + c.row[1]);
    SheetMapping map;
    map.used[kSex] = c.sexUsed;
    auto cell = [&](int, int f) {
      const unsigned col = map.column[f];
      return col >= 1 && col <= c.row.size() ? c.row[col - 1] : std::string();
    };
    EXPECT_EQ(IsHeadingRow(map, 0, cell), c.heading);
    // Heading rows are skipped even when ticked; every other named row is kept.
    const ImportList l = Build(map, {c.row});
    // A row can be absent because it is a heading or because its name is blank. The row of two
    // empty cells is no heading yet gives no entrant, so the name is cleaned here before the
    // expected size is chosen.
    const bool named = !CleanCellText(c.row[0], 50).empty();
    EXPECT_EQ(l.size(), c.heading || !named ? 0u : 1u);
  }
  EXPECT_TRUE(IsNameHeading("姓名"));
  EXPECT_TRUE(IsNameHeading("名称"));
  // 单位 passes as a field name but not as a name heading, so the two tests cannot stand in for each
  // other.
  EXPECT_FALSE(IsNameHeading("单位"));
  EXPECT_TRUE(IsFieldName("单位"));
  EXPECT_FALSE(IsFieldName("男"));
}

// The heading row found under titles and blank rows, with headings of the
// organiser's own words beside ours; rows above it and it are no entrants.
TEST(SheetEntries, HeadingRowUnderTitles) {
  struct Case {
    const char* why;
    std::vector<std::vector<std::string>> rows;
    // Index of the heading row counted from 0, or -1 when none is found.
    int heading;
  } cases[] = {
      {"title, blank, headings", {{"2026年团体赛报名表"}, {}, {"姓名", "联系电话"}, {"张三", "139"}}, 2},
      {"headings with a word of their own", {{"姓名", "联系电话"}, {"张三", "139"}}, 0},
      {"another field's heading over the names", {{"报名表"}, {"单位", "姓名"}, {"红队", "张三"}}, 1},
      {"the name's heading in the team column", {{"序号", "姓名"}, {"1", "张三"}}, 0},
      {"two field names", {{"编号", "单位"}, {"7", "红队"}}, 0},
      {"no headings", {{"张三", "红队"}, {"李四", "蓝队"}}, -1},
      {"a title only", {{"2026年团体赛报名表"}, {"张三", "红队"}}, -1},
      {"a heading spaced out", {{"2026年春季赛报名表"}, {"姓 名", "单位"}, {"张三", "红队"}}, 1},
      {"headings in other words", {{"2026年春季赛报名表"}, {"名字", "队伍"}, {"张三", "红队"}}, 1},
      {"headings with notes and marks", {{"报名表"}, {"*姓名(必填)：", "参赛单位"}, {"张三", "红队"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SheetMapping map;
    // The default map reads names from column 1 and teams from column 2, whatever the sheet's
    // headings say. That is how a case can have 姓名 over the team column and still expect its row
    // to be found.
    auto cell = [&](int r, int f) {
      const unsigned col = map.column[f];
      const auto& row = c.rows[size_t(r)];
      return col >= 1 && col <= row.size() ? row[col - 1] : std::string();
    };
    EXPECT_EQ(HeadingRow(map, int(c.rows.size()), cell), c.heading);
    std::vector<int> all;
    for (int r = 0; r < int(c.rows.size()); ++r) all.push_back(r);
    ImportList l;
    BuildSheetEntries(map, all, cell, l, HeadingRow(map, int(c.rows.size()), cell));
    size_t named = 0;
    // The count starts below the heading: with heading 2 of four rows only row 3 is looked at,
    // which gives 1. With -1 it starts at row 0, so in the title-only case the title counts as a
    // name too and 2 entrants are expected.
    for (int r = c.heading + 1; r < int(c.rows.size()); ++r) named += !CleanCellText(cell(r, kName), 50).empty();
    EXPECT_EQ(l.size(), named);
  }
}

// However many rows of notes stand above the headings, the heading row is
// found, and neither it nor a note becomes an entrant.
TEST(SheetEntries, HeadingRowUnderManyNotes) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 31; ++i) rows.push_back({"注意事项第" + std::to_string(i) + "条：请如实填写"});
  rows.push_back({});
  rows.push_back({"姓名", "单位", "联系电话"});
  for (int i = 0; i < 5; ++i) rows.push_back({"选手" + std::to_string(i), "红队", "139000000" + std::to_string(i)});
  SheetMapping map;
  map.used[kPhone] = true;
  map.column[kPhone] = 3;
  auto cell = [&](int r, int f) {
    const unsigned col = map.column[f];
    const auto& row = rows[size_t(r)];
    return col >= 1 && col <= row.size() ? row[col - 1] : std::string();
  };
  const int heading = HeadingRow(map, int(rows.size()), cell);
  // The notes take rows 0 to 30 and the blank row is 31, which puts the headings at 32.
  EXPECT_EQ(heading, 32);
  std::vector<int> all;
  for (int r = 0; r < int(rows.size()); ++r) all.push_back(r);
  ImportList l;
  BuildSheetEntries(map, all, cell, l, heading);
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l.front().name, "选手0");
  EXPECT_EQ(l.front().TEL, "1390000000");
}

TEST(Workbooks, XlsxCellsAndUsedArea) {
  // Shared and inline strings, numbers, and a sheet whose data starts at B3.
  for (bool inlineText : {false, true}) {
    // Cells are written with indexes from 0 but read back from 1, so {1, 1} here is CellText(2,
    // 2). 0.1 + 0.2 is stored as 0.30000000000000004 and has to come out as 0.3, and the
    // twelve-digit number must not turn into exponent form.
    std::vector<Cell> first = {{0, 0, "姓名"}, {0, 1, "等级分"}, {1, 0, "张三"}, {1, 1, "", true, 1850.5},
                               {2, 0, "李四"}, {2, 1, "", true, 0.1 + 0.2}, {3, 1, "", true, 123456789012.0}};
    std::vector<Cell> offset = {{2, 1, "B3"}, {6, 3, "D7"}, {4, 2, "C5"}};
    const std::string path = ritest::MakeXlsx("book.xlsx", {{"名单", first}, {"偏移", offset}}, inlineText);
    std::string error;
    auto book = Workbook::Open(path, error);
    ASSERT_NE(book, nullptr) << error;
    EXPECT_EQ(book->SheetNames(), (std::vector<std::string>{"名单", "偏移"}));
    ASSERT_TRUE(book->SelectSheet(0, error));
    EXPECT_EQ(book->RowCount(), 4);
    EXPECT_EQ(book->ColumnCount(), 2);
    EXPECT_EQ(book->CellText(1, 1), "姓名");
    EXPECT_EQ(book->CellText(2, 1), "张三");
    EXPECT_EQ(book->CellText(2, 2), "1850.5");
    EXPECT_EQ(book->CellText(3, 2), "0.3");
    EXPECT_EQ(book->CellText(4, 2), "123456789012");
    EXPECT_EQ(book->CellText(4, 1), "");
    EXPECT_EQ(book->CellText(1, 3), "");  // beyond the used columns
    // Selecting a sheet changes what RowCount, ColumnCount and CellText refer to, so the checks on
    // the first sheet have to come before this.
    ASSERT_TRUE(book->SelectSheet(1, error));
    EXPECT_EQ(book->RowCount(), 7);  // the last used row, not the size of the block
    // D is the fourth column counted from A; the filled block from B to D alone would give 3.
    EXPECT_EQ(book->ColumnCount(), 4);
    EXPECT_EQ(book->CellText(7, 4), "D7");
  }
}

TEST(Workbooks, RefusedWithReason) {
  const std::string dir = pf::test::MakeTempDir("bad");
  // Three ways to fail: plain text under a workbook's name, a ZIP signature with only zeros behind
  // it, and a path where no file was made. Each stream is a temporary that closes at the end of
  // its statement, so the contents are written out before Open.
  const std::string text = pf::JoinPath(dir, "名单.xlsx");
  std::ofstream(text) << "姓名,团队\n";
  const std::string zip = pf::JoinPath(dir, "空.xlsx");
  std::ofstream(zip, std::ios::binary) << std::string("PK\x03\x04", 4) << std::string(60, '\0');
  for (const std::string& p : {text, zip, pf::JoinPath(dir, "没有.xls")}) {
    std::string error;
    EXPECT_EQ(Workbook::Open(p, error), nullptr) << p;
    EXPECT_FALSE(error.empty()) << p;
  }
}

TEST(Workbooks, XlsGivesTheSameEntriesAsXlsx) {
  const std::vector<std::vector<std::string>> rows = {
      {"姓名", "团队", "性别", "电话"}, {"张三", "红队", "女", "139"}, {"李四", "", "男"}, {"", "空名"}, {"王五", "蓝队"}};
  const std::string xls = pf::JoinPath(pf::test::MakeTempDir("xls"), "名单.xls");
  ritest::WriteXls(xls, "报名", rows);
  const std::string xlsx = ritest::MakeXlsx("名单.xlsx", {{"报名", ritest::Rows(rows)}});
  SheetMapping map;
  map.used[kSex] = map.used[kPhone] = true;
  std::vector<ImportList> got;
  for (const std::string& p : {xls, xlsx}) {
    std::string error;
    auto book = Workbook::Open(p, error);
    ASSERT_NE(book, nullptr) << p << ": " << error;
    EXPECT_EQ(book->SheetNames(), std::vector<std::string>{"报名"});
    ASSERT_TRUE(book->SelectSheet(0, error));
    EXPECT_EQ(book->RowCount(), 5);
    EXPECT_EQ(book->ColumnCount(), 4);
    ImportList l;
    // Row 0 holds the headings and is left out of the chosen rows. These rows count from 0 and
    // CellText from 1, so r + 1 is needed, while map.column already counts from 1.
    BuildSheetEntries(map, {1, 2, 3, 4}, [&](int r, int f) { return book->CellText(r + 1, map.column[f]); }, l);
    got.push_back(l);
  }
  // Four rows are chosen but one has a team and no name, leaving three. Both sizes must be checked
  // before the walk below, which tests only the first list for its end.
  ASSERT_EQ(got[0].size(), 3u);
  ASSERT_EQ(got[1].size(), 3u);
  for (auto a = got[0].begin(), b = got[1].begin(); a != got[0].end(); ++a, ++b) {
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(a->troop, b->troop);
    EXPECT_EQ(a->sex, b->sex);
    EXPECT_EQ(a->TEL, b->TEL);
  }
  EXPECT_EQ(got[0].front().sex, 0);
  EXPECT_EQ(got[0].back().troop, "蓝队");
}

// Formulas keep their last result in the book, and TRUE/FALSE cells their
// value: the old binary format reads them as the zipped one does.
TEST(Workbooks, XlsFormulaResultsAndTrueFalseCells) {
  const std::string xls = pf::JoinPath(pf::test::MakeTempDir("xlsf"), "公式.xls");
  ritest::XlsExtras extras;
  // Positions here count from 0, so FormulaNumber(1, 1, 3.5) is the cell read back at (2, 2). The
  // table of expected texts shows what the other records hold: (1, 2) is TRUE, (2, 1) #DIV/0!, (2,
  // 2) FALSE, (2, 3) #N/A and (3, 1) an empty text.
  extras.sheetRecords = ritest::FormulaNumber(1, 1, 3.5) + ritest::FormulaSpecial(1, 2, 1, 1) +
                        ritest::FormulaText(1, 3, "红队") + ritest::FormulaSpecial(2, 1, 2, 0x07) +
                        ritest::BoolErr(2, 2, 0, false) + ritest::BoolErr(2, 3, 0x2A, true) +
                        ritest::FormulaSpecial(3, 1, 3, 0) + ritest::FormulaNumber(3, 2, 1234567.25);
  ritest::WriteXls(xls, "报名", {{"姓名", "积分", "报名", "团队"}, {"张三"}, {"李四"}, {"王五"}}, extras);
  const std::string xlsx = [] {
    const std::string path = pf::JoinPath(pf::test::MakeTempDir("xlsxf"), "公式.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "报名");
    const char* head[] = {"姓名", "积分", "报名", "团队"};
    for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), head[c], nullptr);
    worksheet_write_string(ws, 1, 0, "张三", nullptr);
    worksheet_write_string(ws, 2, 0, "李四", nullptr);
    worksheet_write_string(ws, 3, 0, "王五", nullptr);
    // The library does not work formulas out but stores the result it is given, so the value a
    // reader should find has to be passed along with the formula.
    worksheet_write_formula_num(ws, 1, 1, "=1+2.5", nullptr, 3.5);
    worksheet_write_boolean(ws, 1, 2, 1, nullptr);
    worksheet_write_formula_str(ws, 1, 3, "=\"红\"&\"队\"", nullptr, "红队");
    worksheet_write_boolean(ws, 2, 2, 0, nullptr);
    worksheet_write_formula_num(ws, 3, 2, "=1234567.25", nullptr, 1234567.25);
    workbook_close(wb);
    return path;
  }();
  const struct {
    int row, col;
    const char* text;
    // False for the two error cells, which are put only into the .xls file.
    bool inBoth;
  } cells[] = {
      {2, 2, "3.5", true},    {2, 3, "TRUE", true},    {2, 4, "红队", true}, {3, 3, "FALSE", true},
      {4, 3, "1234567.25", true}, {3, 2, "#DIV/0!", false}, {3, 4, "#N/A", false}, {4, 2, "", true},
      {2, 1, "张三", true},
  };
  for (const std::string& p : {xls, xlsx}) {
    SCOPED_TRACE(p);
    std::string error;
    auto book = Workbook::Open(p, error);
    ASSERT_NE(book, nullptr) << error;
    ASSERT_TRUE(book->SelectSheet(0, error)) << error;
    for (const auto& c : cells) {
      if (c.inBoth || p == xls) {
        EXPECT_EQ(book->CellText(c.row, c.col), c.text) << c.row << "," << c.col;
      }
    }
  }
}

TEST(Workbooks, RichTextCellsReadAsPlainText) {
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("rich"), "rich.xlsx");
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "表");
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  lxw_rich_string_tuple a = {bold, const_cast<char*>("张")}, b = {nullptr, const_cast<char*>("三丰")};
  // A null pointer ends the list of runs. The text is split over a bold run and one without a
  // format, so the reader has to join them; the first run alone would give only 张.
  lxw_rich_string_tuple* runs[] = {&a, &b, nullptr};
  worksheet_write_rich_string(ws, 0, 0, runs, nullptr);
  workbook_close(wb);
  std::string error;
  auto book = Workbook::Open(path, error);
  ASSERT_NE(book, nullptr) << error;
  ASSERT_TRUE(book->SelectSheet(0, error));
  EXPECT_EQ(book->CellText(1, 1), "张三丰");
}
