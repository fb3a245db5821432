/*
 * Independent helpers that clean and convert text for publishing, read dates, join names and
 * regroup tied teams. The text functions work on UTF-8 and go through GBK where they need to
 * recognise full-width characters. They share no state. BuildTeamRanking differs from the rest in
 * that it relinks the caller's list and frees nodes of it.
 */
#include "webpublish/TextHelpers.h"

#include <cstdio>
#include <cstring>

#include "matchedit/records.h"
#include "platform/textcodec.h"

namespace {

// The position moves past the inserted text, so a replacement is not searched again. `from` must
// not be empty, since an empty string is found at every position.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) s.replace(pos, from.size(), to);
}

// Length of the UTF-8 sequence starting with byte `c` (1 for a stray byte).
size_t seqLen(unsigned char c) {
  if (c < 0xC0) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace

// The order matters: separators of the table format become blanks, line breaks become "<br>", and
// only then is the rest escaped for JSON. Escaping first would hide the line breaks from the
// replacement. For example, a;b/c becomes a b\/c.
std::string CleanRecordField(std::string text) {
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) {
    text.clear();
  } else {
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
  }
  for (char& c : text)
    if (c == ',' || c == '=' || c == '&' || c == '?' || c == ';') c = ' ';
  // The double break goes first so that it gives one "<br>"; the other way round it would give
  // two.
  replaceAll(text, "\r\n\r\n", "<br>");
  replaceAll(text, "\r\n", "<br>");
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '{':
      // Braces are dropped without a replacement.
      case '}': break;
      default:
        // Any other control character (a name read from a workbook may
        // hold one) is no valid JSON as it stands.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Accepts dashes or slashes in the date; parts that are absent stay 0, so "2024-5-6" gives
// midnight. Returns 0 only for a null text, so 1 does not prove that a date was found.
int ParseDateTimeText(const char* text, SYSTEMTIME* out) {
  if (!text) return 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  if (mo == 0 || d == 0) {
    // For "2024/5/6" the first attempt has already read the year, so the fields are cleared before
    // the second one.
    y = mo = d = h = mi = s = 0;
    std::sscanf(text, "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  }
  if (out) {
    out->wYear = static_cast<unsigned short>(y);
    out->wMonth = static_cast<unsigned short>(mo);
    out->wDay = static_cast<unsigned short>(d);
    out->wHour = static_cast<unsigned short>(h);
    out->wMinute = static_cast<unsigned short>(mi);
    out->wSecond = static_cast<unsigned short>(s);
  }
  return 1;
}

std::string JoinUnitNames(const SysParameter* event, int role, UnitList list) {
  std::string out;
  if (!event) return out;
  auto add = [&](const std::string& name) {
    if (!out.empty()) out += ',';
    out += name;
  };
  if (list == UnitList::Committee) {
    for (const Event_commission* c = event->CommissionHead; c; c = c->next)
      if (c->iType == role) add(c->name);
  } else {
    for (const Event_partner* p = event->PartnerHead; p; p = p->next)
      if (p->iType == role) add(p->name);
  }
  return out;
}

// Returns the position of the terminating zero in source, not in target. The output is never
// longer than the input, so target needs at most the length of source plus 1. A null source leaves
// target untouched.
const char* FullWidthToAscii(const char* source, char* target) {
  if (!source) return source;
  const char* p = source;
  char* t = target;
  while (*p) {
    size_t n = seqLen(static_cast<unsigned char>(*p));
    for (size_t i = 1; i < n; ++i)
      if (!p[i]) n = i;  // a cut sequence at the end: stop at the zero
    std::string gbk;
    // Only the ideographic space and the full-width forms have the GBK
    // bytes A1 A1 or A3 xx.
    if (n == 3 && pf::Utf8ToGbk(std::string_view(p, n), gbk) && gbk.size() == 2) {
      const unsigned char g0 = static_cast<unsigned char>(gbk[0]), g1 = static_cast<unsigned char>(gbk[1]);
      if (g0 == 0xA1 && g1 == 0xA1) {
        *t++ = ' ';
        p += n;
        continue;
      }
      // The second byte lies 0x80 above the ASCII code: a full-width A is A3 C1, and C1 - 80 = 41,
      // the code of "A".
      if (g0 == 0xA3 && g1 >= 0xA1 && g1 <= 0xFE) {
        *t++ = static_cast<char>(g1 - 0x80);
        p += n;
        continue;
      }
    }
    std::memcpy(t, p, n);
    t += n;
    p += n;
  }
  *t = '\0';
  return p;
}

int HasWideChar(std::string text) {
  for (unsigned char c : pf::Utf8ToGbkLossy(text))
    if (c >= 0xA0) return 1;
  return 0;
}

// Changes the caller's string and returns a reference to it; only the ASCII space is removed.
std::string& StripBlanks(std::string& text) {
  std::erase(text, ' ');
  return text;
}

// Replaces one bucket by a chain of buckets in ascending order of value, one for each distinct
// value: entries 3, 1, 3 give a bucket 1 with one team and a bucket 3 with two. The old next link
// of `bucket` is overwritten, so the rest of the list must be passed in `following`.
void BuildTeamRanking(TeamBucket* bucket, TeamBucket* following, int position) {
  if (!bucket) return;
  TeamBucket* head = nullptr;
  for (TeamEntry* e = bucket->first; e;) {
    // The buckets group by the team's own value, so tied teams stay tied
    // whatever their member at `position` holds.
    (void)position;
    auto* copy = new TeamEntry;
    copy->pMembers = e->pMembers;
    copy->value = e->value;
    copy->value2 = e->value;
    copy->name = e->name;
    TeamBucket* b = head;
    TeamBucket* before = nullptr;
    for (; b; b = b->next) {
      if (b->value == copy->value) break;
      // The first larger bucket marks the insertion point. Setting b to null means that a new
      // bucket is needed; if `before` is null as well, it goes to the end.
      if (b->value > copy->value) {
        before = b;
        b = nullptr;
        break;
      }
    }
    if (!b) {
      b = new TeamBucket;
      b->value = copy->value;
      if (before) {
        b->next = before;
        b->prev = before->prev;
        if (before->prev) before->prev->next = b; else head = b;
        before->prev = b;
      } else {
        TeamBucket* tail = head;
        while (tail && tail->next) tail = tail->next;
        b->prev = tail;
        if (tail) tail->next = b; else head = b;
      }
    }
    copy->prev = b->last;
    if (b->last) b->last->next = copy; else b->first = copy;
    b->last = copy;
    ++b->count;
    // The successor is read before the entry is freed. The copy keeps using the same pMembers
    // pointer.
    TeamEntry* next = e->next;
    delete e;
    e = next;
  }
  bucket->first = bucket->last = nullptr;
  bucket->count = 0;
  if (!head) {
    bucket->next = following;
    if (following) following->prev = bucket;
    return;
  }
  TeamBucket* last = head;
  while (last->next) last = last->next;
  // A bucket that is not the first is unlinked and deleted, so the caller's pointer to it is
  // invalid afterwards.
  if (bucket->prev) {
    bucket->prev->next = head;
    head->prev = bucket->prev;
    delete bucket;
  } else {
    // The head of the outer list keeps its storage.
    bucket->first = head->first;
    bucket->last = head->last;
    bucket->value = head->value;
    bucket->count = head->count;
    bucket->next = head->next;
    if (head->next) head->next->prev = bucket;
    // With a single new bucket, last still points at head, which is deleted next; it has to move
    // to the bucket that took over the contents.
    if (last == head) last = bucket;
    delete head;
  }
  last->next = following;
  if (following) following->prev = last;
}
