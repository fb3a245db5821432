#include "report/helpers.h"

#include <vector>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/report/report.h"
#include "platform/strings.h"

namespace {

std::vector<std::string> Pieces(int id) {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(id), ',');
  return out;
}

const std::string& At(const std::vector<std::string>& v, size_t i) {
  static const std::string kEmpty;
  return i < v.size() ? v[i] : kEmpty;
}

}  // namespace

std::string NumberToChinese(int n) {
  if (n <= 0 || n > 9999) return {};
  const std::vector<std::string> units = Pieces(196), digits = Pieces(198);
  // Built from the ones upwards, one character per entry, then read backwards.
  std::vector<std::string> rev;
  int unit = -1;
  bool pendingZero = false, seenDigit = false;
  while (n != 0) {
    const int d = n % 10;
    if (d == 0) {
      pendingZero = true;
    } else {
      if (pendingZero && seenDigit) rev.push_back(At(digits, 0));
      if (unit >= 0) rev.push_back(At(units, unit));
      // 10..19 read 十, 十一 ... without the leading 一.
      if (unit == 0 && n == 1) break;
      rev.push_back(At(digits, d));
      seenDigit = true;
      pendingZero = false;
    }
    ++unit;
    n /= 10;
  }
  std::string out;
  for (auto it = rev.rbegin(); it != rev.rend(); ++it) out += *it;
  return out;
}

std::string FormatChineseNumber(int n) {
  if (n <= 0) return {};
  const std::vector<std::string> big = Pieces(197), digits = Pieces(198);
  const std::string& zero = At(digits, 0);
  const int low = n % 10000, middle = (n / 10000) % 10000, high = n / 100000000;
  std::string out;
  if (high > 0) out += NumberToChinese(high) + At(big, 1);
  if (middle > 0) {
    if (high > 0 && middle < 1000) out += zero;
    out += NumberToChinese(middle) + At(big, 0);
  } else if (high > 0) {
    if (low == 0) return out;
    out += zero;
  }
  if (low > 0) {
    if ((high > 0 || middle > 0) && low < 1000 && (high == 0 || middle != 0)) out += zero;
    out += NumberToChinese(low);
  }
  return out;
}

structDp* FindRatingIni(int difference, structDp* head) {
  structDp* last = nullptr;
  for (structDp* d = head; d; d = d->next) {
    if (d->DP >= difference) return d;
    last = d;
  }
  return last;
}

diskplaer* ChainPlayersBySeat(player* team, int round) {
  if (!team) return nullptr;
  diskplaer *head = nullptr, *tail = nullptr;
  for (diskplaer* m = team->MemberHead; m; m = m->next) {
    if (!m->pPlayer) continue;
    auto* item = new diskplaer;
    item->pPlayer = m->pPlayer;
    item->pRival = m->pPlayer->FindRival(round);
    // A member with a table goes before the first later table; members
    // without a record of the round stay at the end, whatever their place in
    // the team, so it goes before the first of them when no table is later.
    diskplaer* before = nullptr;
    if (item->pRival) {
      const int seat = item->pRival->Seat;
      diskplaer* firstWithout = nullptr;
      for (diskplaer* c = head; c; c = c->next) {
        if (!c->pRival) {
          if (!firstWithout) firstWithout = c;
          continue;
        }
        if (seat >= 0 ? c->pRival->Seat > seat : c->pRival->Seat < seat) {
          before = c;
          break;
        }
      }
      if (!before) before = firstWithout;
    }
    if (before) {
      item->next = before;
      item->prev = before->prev;
      if (before->prev) before->prev->next = item; else head = item;
      before->prev = item;
    } else {
      item->prev = tail;
      if (tail) tail->next = item; else head = item;
      tail = item;
    }
  }
  return head;
}

void FreeSeatChain(diskplaer* head) {
  while (head) {
    diskplaer* next = head->next;
    delete head;
    head = next;
  }
}

std::string TeamLetters(int number) {
  std::string letters;
  for (int k = number; k > 0; k = (k - 1) / 26) letters.insert(letters.begin(), char('A' + (k - 1) % 26));
  return letters;
}

namespace {
// The label of `p` in team `t` (the first team of its unit's name), or its
// number without one.
std::string LabelIn(const player* t, const player* p) {
  // Team letters continue past Z as AA, AB, ... (a team number below 1 has
  // no letters and keeps the player's number).
  if (!t || t->number < 1) return pf::Format("%d", p->number);
  const std::string letters = TeamLetters(t->number);
  int pos = 0, count = 0, found = 0;
  for (diskplaer* m = t->MemberHead; m; m = m->next) {
    ++count;
    if (!found && m->pPlayer == p) found = pos = count;
  }
  return letters + std::to_string(found ? pos : count);
}
}  // namespace

std::string PlayerNumberLabel(player* teams, player* p) {
  if (!p) return {};
  for (player* t = teams; t; t = t->next)
    if (t->name == p->troop) return LabelIn(t, p);
  return LabelIn(nullptr, p);
}

void TeamLabelIndex::Build(player* teams) {
  first_.clear();
  for (const player* t = teams; t; t = t->next) first_.emplace(t->name, t);
}

std::string TeamLabelIndex::Label(const player* p) const {
  if (!p) return {};
  const auto it = first_.find(p->troop);
  return LabelIn(it == first_.end() ? nullptr : it->second, p);
}

std::string GradeTitle(stuctGrade* grades, float value, float firstBound, bool descending, player* p,
                       rating_ini* ratings, int ratingKind, const CListEx<rating_min*>* mins,
                       const std::string& set) {
  return levels::GradeTitleOf(grades, value, firstBound, descending ? 1 : 0, p ? p->RRating : std::string(),
                              ratings, ratingKind, mins, set);
}

std::string JsonEscape(const std::string& text) {
  const char* ws = " \t\r\n\f\v";
  const size_t b = text.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  const size_t e = text.find_last_not_of(ws);
  std::string out;
  for (size_t i = b; i <= e; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '{': case '}': break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Every other control character is escaped too: raw it is invalid JSON.
        if (c < 0x20) out += pf::Format("\\u%04x", c);
        else out += static_cast<char>(c);
    }
  }
  return out;
}

std::string SanitizeFileName(const std::string& text) {
  // UTF-8: the characters replaced are all single bytes, and no byte of a
  // multi-byte character is below 0x80, so a byte test is a character test.
  std::string out = text;
  for (char& c : out) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        c = '_';
        break;
      default: break;
    }
  }
  const size_t b = out.find_first_not_of(" .");
  if (b == std::string::npos) return {};
  return out.substr(b, out.find_last_not_of(" .") - b + 1);
}

void FitPageToColumns(rpt::Report& report) {
  rpt::DetailGrid& grid = *report.GetDetailGrid();
  double total = 0;
  for (const auto& c : grid.columns)
    if (c->visible) total += c->width;
  rpt::PageSetup& page = report.Page();
  grid.fillWidth = true;
  // An orientation the organiser chose in the designer is what prints.
  if (!page.orientationByReport) return;
  const double upright = page.paperWidth - page.leftMargin - page.rightMargin;
  page.orientation = total <= upright ? 1 : 2;
}
