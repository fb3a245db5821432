// Worksheet rows to import entries.
#include "rosterimport/SheetImport.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "platform/strings.h"
#include "platform/textcodec.h"

namespace ri {

namespace {
// Compares single ASCII bytes, without the locale: the bytes of a multi-byte UTF-8 character never
// match, so stripping cannot cut into one.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Narrows the range b..e from both ends; a text of blanks only ends with b == e and gives an empty
// string.
std::string Strip(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

// The fields a row cannot share out among several names in one cell. BuildSheetEntries passes only
// team, remark, club and group on to each name.
bool SheetMapping::LockedByMultiName(int field) {
  return field == kSex || field == kPhone || field == kTitle || field == kIdNumber || field == kRating || field == kK;
}

// The name comes first whatever used[kName] says. The multi-name lock is not applied here, so
// callers that must respect it test FieldUsed as well.
std::vector<int> SheetMapping::UsedFields() const {
  std::vector<int> out{kName};
  for (int f = kTeam; f < kFieldCount; ++f)
    if (used[f]) out.push_back(f);
  return out;
}

std::string CleanCellText(const std::string& text, size_t maxBytes) {
  std::string s = Strip(text);
  std::string out;
  out.reserve(s.size());
  // Line breaks inside the cell are dropped, not replaced by a blank: "张\n三" becomes "张三".
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  // The limit counts GBK bytes, not bytes of the UTF-8 text: 50 leaves room for 25 Chinese
  // characters.
  if (pf::GbkByteLength(out) > maxBytes) out = pf::CutGbkBytes(out, maxBytes);
  return out;
}

std::vector<std::string> SplitBySeparator(const std::string& text, const std::string& separator) {
  // Searching for an empty separator would match at the same place for ever, so the text is
  // returned whole.
  if (separator.empty()) return {text};
  std::vector<std::string> out;
  size_t from = 0;
  // Pieces are neither stripped nor dropped when empty: "甲,,乙" with "," gives "甲", "" and "乙". The
  // caller skips the empty ones.
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    out.push_back(text.substr(from, at - from));
  out.push_back(text.substr(from));
  return out;
}

float LeadingNumber(const std::string& text) {
  std::istringstream in(text);
  // The classic locale keeps the dot as the decimal sign whatever the system's settings.
  in.imbue(std::locale::classic());
  double v = 0;
  // Reading stops after the number, so "1850分" gives 1850; a text that does not start with a
  // number gives 0.
  if (!(in >> v)) return 0.0f;
  return static_cast<float>(v);
}

namespace {
void AddItems(std::set<std::string>& to, const std::string& list, char separator) {
  size_t from = 0;
  // The end of the list counts as a separator, so the last item is taken too; from then becomes
  // size + 1 and the loop ends.
  while (from <= list.size()) {
    size_t at = list.find(separator, from);
    if (at == std::string::npos) at = list.size();
    if (at > from) to.insert(Strip(list.substr(from, at - from)));
    from = at + 1;
  }
}

// A heading as the organiser may have typed it, brought to one form: blanks
// inside it ("姓 名") and around it, a note in brackets ("姓名(必填)"),
// marks of a required field and a closing colon are dropped, ASCII letters
// lowered.
std::string HeadingForm(const std::string& text) {
  std::string out;
  int depth = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Compares the bytes at i only, so the multi-byte marks below are recognised where they start.
    auto is = [&](const char* seq) { return text.compare(i, std::strlen(seq), seq) == 0; };
    size_t len = 1;
    if (IsSpace(text[i])) {
    } else if (is("\xC2\xA0")) {
      len = 2;
    } else if (is("\xE3\x80\x80")) {
      len = 3;
    } else if (c == '(' || c == '[') {
      // Text is copied only at depth 0, so a bracket that is never closed drops the rest of the
      // heading.
      ++depth;
    } else if (is("（") || is("【")) {
      ++depth;
      len = 3;
    } else if (c == ')' || c == ']') {
      // A closing bracket without an opening one must not take the depth below 0, or everything
      // after it would be dropped.
      depth = std::max(depth - 1, 0);
    } else if (is("）") || is("】")) {
      depth = std::max(depth - 1, 0);
      len = 3;
    } else if (c == '*' || c == ':') {
    } else if (is("＊") || is("：")) {
      len = 3;
    } else if (depth == 0) {
      // The lead byte gives the length of the UTF-8 character, which is copied whole: "姓" starts
      // with E5, hence 3 bytes. "* 姓 名（必填）：" comes out as "姓名".
      len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      out += text.substr(i, len);
      if (c < 0x80) out.back() = static_cast<char>(std::tolower(c));
    } else {
      len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    i += len;
  }
  return out;
}

// The words a column of names is headed with.
const char* NameHeadingList() {
  // Feeds both FieldNames and IsNameHeading, so a word added here counts as a field name and as a
  // name heading at once.
  return "姓名,名称,名字,选手,选手姓名,棋手,棋手姓名,运动员,运动员姓名,参赛者,参赛者姓名,参赛人,参赛人员,"
         "队员,队员姓名,球员,姓名(中文),name";
}

const std::set<std::string>& FieldNames() {
  // Built on the first call and kept, so the string table is read once.
  static const std::set<std::string> names = [] {
    std::set<std::string> n;
    // The import's own fields, the row list's headings and the column
    // titles of the program's rosters and sheets, with the words entry
    // forms commonly head those columns with.
    AddItems(n, Str(145), ',');
    AddItems(n, "团队,性别,电话,称号,证件号,备注,等级分,K值,俱乐部,组别", ',');
    AddItems(n, pf::LoadStr(199), ';');
    AddItems(n, pf::LoadStr(220), ';');
    AddItems(n, NameHeadingList(), ',');
    AddItems(n,
             "队伍,队名,队伍名称,代表队,参赛队,参赛单位,所属单位,工作单位,单位名称,学校,地区,团体,"
             "联系电话,手机,手机号,手机号码,联系方式,电话号码,身份证,身份证号,身份证号码,证件号码,证件类型,"
             "段位,级位,段级位,棋级,等级称号,技术等级,积分,分数,K,分组,参赛组别,组,年龄,出生日期,出生年月,"
             "年龄组,报名时间,name,team,sex,gender,phone,tel,title,id,remark,rating,club,group",
             ',');
    std::set<std::string> forms;
    // The words go through the same HeadingForm as the cells they are compared with; otherwise
    // "姓名(中文)" could never match.
    for (const std::string& w : n) forms.insert(HeadingForm(w));
    // Without this, a cell holding only a bracketed note such as "(必填)", whose form is empty,
    // could pass as a field name.
    forms.erase(std::string());
    return forms;
  }();
  return names;
}

// Whether a field is really read: ticked, and not locked by several names sharing a cell.
bool FieldUsed(const SheetMapping& map, int f) {
  return map.used[f] && !(map.multiName && SheetMapping::LockedByMultiName(f));
}
}  // namespace

// The whole form has to match, not a part of it: "姓名(必填)" is a field name, "姓名张三" is not.
bool IsFieldName(const std::string& text) { return FieldNames().count(HeadingForm(text)) != 0; }

bool IsNameHeading(const std::string& text) {
  static const std::set<std::string> names = [] {
    std::set<std::string> n, forms;
    AddItems(n, NameHeadingList(), ',');
    for (const std::string& w : n) forms.insert(HeadingForm(w));
    return forms;
  }();
  return names.count(HeadingForm(text)) != 0;
}

bool IsHeadingRow(const SheetMapping& map, int row, const std::function<std::string(int row, int field)>& cell) {
  bool any = false;
  for (int f : map.UsedFields()) {
    if (f != kName && !FieldUsed(map, f)) continue;
    const std::string text = Strip(cell(row, f));
    // Empty cells decide nothing, but one filled cell that is no field name rejects the row. A row
    // without text returns false through any.
    if (text.empty()) continue;
    if (!IsFieldName(text)) return false;
    any = true;
  }
  return any;
}

int HeadingRow(const SheetMapping& map, int rows, const std::function<std::string(int row, int field)>& cell) {
  for (int r = 0; r < rows; ++r) {
    // Both tests are tried on a row before the next one is looked at, so the topmost row passing
    // either wins.
    if (IsHeadingRow(map, r, cell)) return r;
    // One heading that is not a field name of ours ("序号", "联系电话")
    // leaves the row a heading row when the name column, two columns, or
    // any column naming the name itself say so.
    int named = 0;
    for (int f : map.UsedFields()) {
      if (f != kName && !FieldUsed(map, f)) continue;
      const std::string text = Strip(cell(r, f));
      if (IsNameHeading(text) || (f == kName && IsFieldName(text))) return r;
      // A row reading "序号", "团队", "性别" fails the strict test at its first cell, yet named reaches
      // 2 at the third and the row is taken.
      if (IsFieldName(text) && ++named == 2) return r;
    }
  }
  // With -1, callers that start at headingRow + 1 begin at row 0, and r <= headingRow excludes
  // nothing.
  return -1;
}

std::vector<RowKind> RowKinds(const SheetMapping& map, int rows,
                              const std::function<std::string(int row, int field)>& cell, int headingRow) {
  // Rows up to the heading and rows without a name keep Person; callers deal with those
  // themselves.
  std::vector<RowKind> kinds(size_t(std::max(rows, 0)), RowKind::Person);
  // What notes and totals start with, or hold: no name holds a colon.
  static const char* const kNoteStarts[] = {"注", "备注", "附注", "说明", "合计", "小计", "总计", "共计", "总人数",
                                            "以上", "联系", "电话", "制表", "填表", "审核", "签字", "盖章"};
  auto note = [](const std::string& name) {
    if (name.find(':') != std::string::npos || name.find("：") != std::string::npos) return true;
    // rfind from position 0 tests the start only, so these words further inside a name do no harm.
    for (const char* start : kNoteStarts)
      if (name.rfind(start, 0) == 0) return true;
    return false;
  };
  // The fields each row fills, and how many the list's rows fill most often.
  std::vector<int> filled(kinds.size(), 0);
  std::map<int, int> counts;
  for (int r = headingRow + 1; r < rows; ++r) {
    // Rows without a name are no entrants and must not sway the usual count.
    if (Strip(cell(r, kName)).empty()) continue;
    for (int f : map.UsedFields())
      if ((f == kName || FieldUsed(map, f)) && !Strip(cell(r, f)).empty()) ++filled[size_t(r)];
    ++counts[filled[size_t(r)]];
  }
  int usual = 0, most = 0;
  for (const auto& [n, c] : counts)
    if (c >= most) usual = n, most = c;
  for (int r = headingRow + 1; r < rows; ++r) {
    const std::string name = Strip(cell(r, kName));
    if (name.empty()) continue;
    // A lone row fills the name only. In a list of bare names usual is 1, so no row is called lone
    // there.
    if (note(name))
      kinds[size_t(r)] = RowKind::Note;
    else if (usual >= 2 && filled[size_t(r)] == 1)
      kinds[size_t(r)] = RowKind::Lone;
  }
  return kinds;
}

void BuildSheetEntries(const SheetMapping& map, const std::vector<int>& rows,
                       const std::function<std::string(int row, int field)>& cell, ImportList& out,
                       int headingRow) {
  // Entries are appended to out in the order of rows; the caller clears out beforehand.
  for (int r : rows) {
    // The heading row and the titles above it are no entrants, nor is any
    // further row of headings.
    if (r <= headingRow || IsHeadingRow(map, r, cell)) continue;
    auto used = [&](int f) { return map.used[f] && !(map.multiName && SheetMapping::LockedByMultiName(f)); };
    // A field not in use reads as empty, which leaves the entry's default in place below.
    auto clean = [&](int f, size_t max) { return used(f) ? CleanCellText(cell(r, f), max) : std::string(); };
    const std::string name = CleanCellText(cell(r, kName), 50);
    if (name.empty()) continue;
    if (map.multiName) {
      const std::string team = clean(kTeam, 50), remark = clean(kRemark, 50), club = clean(kClub, 50),
                        group = clean(kGroup, 50);
      for (const std::string& piece : SplitBySeparator(name, map.separator)) {
        if (piece.empty()) continue;
        ImportEntry e;
        e.name = piece;
        // A blank team cell keeps the default team. Without a team column the whole cell names the
        // team: "张三,李四" gives both entrants the team "张三,李四".
        if (used(kTeam)) {
          if (!team.empty()) e.troop = team;
        } else {
          e.troop = name;
        }
        if (used(kRemark)) e.Native = remark.empty() ? " " : remark;
        if (!club.empty()) e.club = club;
        if (!group.empty()) e.groupName = group;
        out.push_back(std::move(e));
      }
      continue;
    }
    ImportEntry e;
    e.name = name;
    // Only fields in use are visited; the others keep what ImportEntry's constructor set. The name
    // falls to default, as it is set already.
    for (int f : map.UsedFields()) {
      switch (f) {
        case kTeam: {
          std::string t = clean(f, 50);
          if (!t.empty()) e.troop = t;
          break;
        }
        // Only the exact text of Str(141) gives 0; a blank cell gives 1.
        case kSex: e.sex = cell(r, f) == Str(141) ? 0 : 1; break;
        case kPhone: {
          std::string t = clean(f, 20);
          e.TEL = t.empty() ? "无" : t;
          break;
        }
        case kTitle: e.title = clean(f, 50); break;
        case kIdNumber: {
          std::string t = clean(f, 20);
          e.IDNumber = t.empty() ? " " : t;
          break;
        }
        case kRemark: {
          std::string t = clean(f, 50);
          e.Native = t.empty() ? " " : t;
          break;
        }
        case kRating: e.IRating = LeadingNumber(clean(f, 50)); break;
        case kK: {
          std::string t = clean(f, 50);
          // A blank cell gives 25, but a text that does not start with a number gives 0.
          e.K = t.empty() ? 25.0f : LeadingNumber(t);
          break;
        }
        case kClub: {
          std::string t = clean(f, 50);
          if (!t.empty()) e.club = t;
          break;
        }
        case kGroup: {
          std::string t = clean(f, 50);
          if (!t.empty()) e.groupName = t;
          break;
        }
        default: break;
      }
    }
    out.push_back(std::move(e));
  }
}

}  // namespace ri
