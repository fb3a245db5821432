// Grade rows turned into titles, and tie-break lists between numbers and names.
#include <cmath>
#include <string>
#include <vector>

#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace levels {

namespace {
// Finds the grade row whose range holds a value and gives its fixed title, or a title some steps
// away from the player's current one. It also turns tie-break lists from numbers into names and
// back, a number being the zero-based position in the name list of string 200.
const char kNoLevel[] = "无等级";

std::string withoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

const rating_ini* findTitle(const rating_ini* p, const std::string& name, int category) {
  for (; p; p = p->next)
    if (p->Name == name && p->Category == category) return p;
  return nullptr;
}

// A step of `inc` titles of one category from the current title.
std::string stepTitle(int inc, std::string cur, const rating_ini* ratings, int ratingType,
                      const CListEx<rating_min*>* mins) {
  // Titles are compared exactly, so blanks inside or around the current title would prevent a
  // match.
  cur = withoutBlanks(cur);
  int c = GetRatingCategory(ratingType);
  int m = 0;
  if (mins) {
    for (const rating_min* r : *mins)
      if (r && r->rating_ID == c) {
        m = r->ivalue;
        break;
      }
  }
  if (cur.empty() || !findTitle(ratings, cur, c)) cur = kNoLevel;
  // A player without a level starts at the first title of the category whose Value reaches the
  // minimum; with no such title the start stays at no level.
  if (m != 0 && cur == kNoLevel) {
    for (const rating_ini* p = ratings; p; p = p->next)
      if (p->Category == c && p->Value >= m) {
        cur = p->Name;
        break;
      }
  }
  const rating_ini* x = findTitle(ratings, cur, c);
  if (x) {
    int left = std::abs(inc);
    const rating_ini* p = x;
    // Entries of other categories are passed without being counted. From A with inc 2, a chain A,
    // X (other category), B, C gives C.
    while (p && left > 0) {
      p = inc > 0 ? p->next : p->prev;
      if (p && p->Category == c) --left;
    }
    if (p) return p->Name;
  }
  // Reached when the start title is unknown or the chain ends too soon. %d brings its own minus,
  // so 2 gives "+2" and -2 gives "-2".
  return pf::Format("原等级%s%d", inc > 0 ? "+" : "", inc);
}

std::vector<std::string> ptfNames() {
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(200), ';');
  return names;
}
}  // namespace

void FreeGrades(stuctGrade*& head, stuctGrade*& tail) {
  FreeChain(head, tail);
}

// Rows must be in threshold order, as each range ends at the row before. Descending with bound
// 2800 and rows 2400 and 2200, the value 2300 fails the first and matches the second.
std::string GradeTitleOf(const stuctGrade* first, float v, float bound, unsigned char desc,
                         const std::string& cur, const rating_ini* ratings, int ratingType,
                         const CListEx<rating_min*>* mins, const std::string& set) {
  const stuctGrade* prevRow = nullptr;
  for (const stuctGrade* row = first; row; row = row->next) {
    if (!set.empty() && row->ifbjb != set) continue;
    float t = row->compositor;
    bool match;
    if (desc)
      match = v >= t && (prevRow ? v < prevRow->compositor : v <= bound);
    else
      match = v <= t && (prevRow ? v > prevRow->compositor : v >= bound);
    if (match) {
      if (row->increment == 0) return row->title;
      return stepTitle(row->increment, cur, ratings, ratingType, mins);
    }
    // Rows of another set were skipped above and so never limit a range.
    prevRow = row;
  }
  return {};
}

std::string PtfNumbersToNames(const std::string& numbers) {
  if (numbers.empty()) return {};
  std::vector<std::string> names = ptfNames();
  std::vector<std::string> parts;
  SplitString(parts, numbers, ';');
  std::string out;
  for (const std::string& p : parts) {
    long long n = pf::ParseInt(p);
    // Numbers outside the name list are dropped: with names A, B, C, "2;0;9" gives "C;A;".
    if (n >= 0 && n < static_cast<long long>(names.size())) out += names[n] + ";";
  }
  return out;
}

std::string PtfNamesToNumbers(const std::string& text) {
  if (text.empty()) return {};
  std::vector<std::string> names = ptfNames();
  std::vector<std::string> parts;
  SplitString(parts, text, ';');
  std::string out;
  for (const std::string& p : parts) {
    // A piece that matches no name is kept, so a list already in numbers passes through: with
    // names A and B, "B;7" gives "1;7;".
    std::string piece = p;
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == p) {
        piece = pf::Format("%zu", i);
        break;
      }
    out += piece + ";";
  }
  return out;
}

}  // namespace levels
