// The platform's rating list "rating.ini" (title ids, values and categories).
#include <string>
#include <vector>

#include "Trim.h"
#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/textcodec.h"

namespace levels {

namespace {
int atoiField(const std::string& s) { return static_cast<int>(pf::ParseInt(s)); }
}  // namespace

std::string RatingFilePath() { return pf::JoinPath(GetDocumentsDir(), "rating.ini"); }

void FreeRatings(rating_ini*& head, rating_ini*& tail) {
  FreeChain(head, tail);
}

void ParseRatingText(const std::string& bytes, rating_ini*& head, rating_ini*& tail) {
  FreeRatings(head, tail);
  std::vector<std::string> fields;
  // A byte-order mark would otherwise turn the first id into 0.
  size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Only lines closed by "\n" count: a download cut short leaves its last,
  // partial line out.
  for (size_t nl; (nl = bytes.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    SplitString(fields, bytes.substr(pos, nl - pos), ',');
    if (fields.size() < 4) break;
    auto* e = new rating_ini;
    e->ID = atoiField(fields[0]);
    e->Value = atoiField(fields[1]);
    // The platform sends UTF-8; a name in older GBK bytes is converted rather
    // than kept as broken text.
    const std::string& raw = fields[2];
    e->Name = me::Trim(pf::IsValidUtf8(raw) ? raw : pf::GbkToUtf8(raw));
    e->Category = atoiField(fields[3]);
    LinkTail(head, tail, e);
  }
}

void LoadRatingFile(const std::string& path, rating_ini*& head, rating_ini*& tail) {
  FreeRatings(head, tail);
  std::string bytes;
  if (!pf::ReadWholeFile(path, bytes)) return;
  ParseRatingText(bytes, head, tail);
}

rating_ini* FindRating(rating_ini* head, const std::string& title, int ratingType, bool partial) {
  std::string t = me::Trim(title);
  int category = GetRatingCategory(ratingType);
  if (partial && pf::GbkByteLength(t) < 3) return nullptr;
  for (rating_ini* p = head; p; p = p->next) {
    if (!partial) {
      if (p->Name == t && p->Category == category) return p;
      continue;
    }
    // UTF-8 is self-synchronising, so a byte search lands on character
    // boundaries only; searching from byte 1 skips a name at the start.
    if (!p->Name.empty() && t.find(p->Name, 1) != std::string::npos) return p;
  }
  return nullptr;
}

}  // namespace levels
