// Worksheet rows to import entries.
#include "rosterimport/SheetImport.h"

#include <clocale>
#include <cstdlib>
#include <sstream>

#include "platform/textcodec.h"

namespace ri {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Strip(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}
}  // namespace

bool SheetMapping::LockedByMultiName(int field) {
  return field == kSex || field == kPhone || field == kTitle || field == kIdNumber || field == kRating || field == kK;
}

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
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  if (pf::GbkByteLength(out) > maxBytes) out = pf::CutGbkBytes(out, maxBytes);
  return out;
}

std::vector<std::string> SplitBySeparator(const std::string& text, const std::string& separator) {
  if (separator.empty()) return {text};
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + separator.size())
    out.push_back(text.substr(from, at - from));
  out.push_back(text.substr(from));
  return out;
}

float LeadingNumber(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double v = 0;
  if (!(in >> v)) return 0.0f;
  return static_cast<float>(v);
}

void BuildSheetEntries(const SheetMapping& map, const std::vector<int>& rows,
                       const std::function<std::string(int row, int field)>& cell, ImportList& out) {
  for (int r : rows) {
    auto used = [&](int f) { return map.used[f] && !(map.multiName && SheetMapping::LockedByMultiName(f)); };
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
    for (int f : map.UsedFields()) {
      switch (f) {
        case kTeam: {
          std::string t = clean(f, 50);
          if (!t.empty()) e.troop = t;
          break;
        }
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
