/*
 * Answers whether an ID number belongs to a roster, ignoring blanks around either text. EachId
 * walks the entrants and hands their numbers to a callback that returns true to stop. CRosterIds
 * collects them into a set once for repeated lookups, while IsInRoster scans the list on each
 * call.
 */
#include "webpublish/RosterIds.h"

#include "matchedit/player.h"

namespace {

std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

template <typename F>
void EachId(const player* head, F&& f) {
  for (const player* p = head; p; p = p->next) {
    // An entry with members is a team: its members' numbers are visited, not its own.
    if (p->MemberHead) {
      for (const diskplaer* m = p->MemberHead; m; m = m->next)
        if (m->pPlayer && f(m->pPlayer->IDNumber)) return;
    } else if (f(p->IDNumber)) {
      return;
    }
  }
}

}  // namespace

CRosterIds::CRosterIds(const player* head) {
  EachId(head, [this](const std::string& id) {
    ids_.insert(Trimmed(id));
    return false;
  });
}

bool CRosterIds::Contains(const std::string& idNumber) const { return ids_.count(Trimmed(idNumber)) != 0; }

bool IsInRoster(const player* head, const std::string& idNumber) {
  const std::string want = Trimmed(idNumber);
  bool found = false;
  EachId(head, [&](const std::string& id) { return found = Trimmed(id) == want; });
  return found;
}
