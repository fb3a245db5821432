#pragma once
// Turning worksheet rows into import entries: the field-to-column mapping of
// the spreadsheet page and the cell text rules.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "rosterimport/ImportEntry.h"

namespace ri {

// Entrant fields a worksheet column can feed, in the row list's column order.
enum SheetField { kName, kTeam, kSex, kPhone, kTitle, kIdNumber, kRemark, kRating, kK, kClub, kGroup, kFieldCount };

struct SheetMapping {
  // Worksheet column (1-based) of each field, 0 = none.
  std::array<unsigned, kFieldCount> column{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  // Fields in use (the name always is). The team starts ticked.
  std::array<bool, kFieldCount> used{true, true, false, false, false, false, false, false, false, false, false};
  bool multiName = false;   // several names in one cell
  std::string separator = "&";
  // The fields the multi-name mode switches off.
  static bool LockedByMultiName(int field);
  // Fields in use, in column order (the name first).
  std::vector<int> UsedFields() const;
};

// White space stripped at both ends, CR/LF removed, then cut to maxBytes
// GBK bytes on a character boundary.
RI_API std::string CleanCellText(const std::string& text, size_t maxBytes);
// Pieces between occurrences of `separator`, the search going on after the
// end of each match; an empty separator keeps the text whole.
RI_API std::vector<std::string> SplitBySeparator(const std::string& text, const std::string& separator);
// A decimal number at the start of the text (0 when none), C locale.
RI_API float LeadingNumber(const std::string& text);

// A text that names an entrant field: the import's own fields, the column
// titles of the program's rosters ("姓名", "性别", "单位", ...) and the
// words entry forms head them with ("名字", "队伍", "联系电话"), judged with
// blanks, bracketed notes, required marks and colons left aside ("姓 名",
// "姓名(必填)：").
RI_API bool IsFieldName(const std::string& text);
// A heading that names the entrant's name itself ("姓名", "名称", "名字").
RI_API bool IsNameHeading(const std::string& text);
// A row whose cells in use (the name and every field in use) are field
// names, at least one of them: the worksheet's heading row.
RI_API bool IsHeadingRow(const SheetMapping& map, int row,
                         const std::function<std::string(int row, int field)>& cell);

// The row the worksheet's headings stand in, the first of its `rows` that
// is (titles, notes and blank rows may come before it, as many as there
// are): a heading row as above, or one whose name cell is a field name,
// whose cells in use hold two field names, or one of them the name's own
// heading; -1 when no row is.
RI_API int HeadingRow(const SheetMapping& map, int rows, const std::function<std::string(int row, int field)>& cell);

// Rows of the list that read as no entrant: a note or a total ("注：…",
// "联系人：王老师", "合计：15人"), or a row filling only its name cell where
// the list's rows fill other fields too (a section title "男子组", a row
// merged across the columns). Ticking all rows leaves them unticked; the
// organiser can still tick each.
enum class RowKind { Person, Note, Lone };
// The kind of each of the `rows` rows after `headingRow` (the rows up to it
// are Person, left to the heading rules).
RI_API std::vector<RowKind> RowKinds(const SheetMapping& map, int rows,
                                     const std::function<std::string(int row, int field)>& cell, int headingRow);

// Builds entries from the ticked rows; heading rows, and every row up to
// `headingRow`, never become entries. `cell(row, field)` gives the row
// list's text of that field (already stripped of CR/LF). Appends to `out`.
RI_API void BuildSheetEntries(const SheetMapping& map, const std::vector<int>& rows,
                              const std::function<std::string(int row, int field)>& cell, ImportList& out,
                              int headingRow = -1);

}  // namespace ri
