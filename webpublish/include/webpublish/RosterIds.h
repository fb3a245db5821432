#pragma once
// Which downloaded entrants the roster already holds: identity numbers,
// trimmed at both ends and compared exactly. A team record counts by its
// members' numbers, any other record by its own; an entrant without a
// number matches a roster record without one.
#include <string>
#include <unordered_set>

#include "webpublish/export.h"

struct player;

class WP_API CRosterIds {
 public:
  // Reads the roster list from `head` (null: an empty roster).
  explicit CRosterIds(const player* head);
  bool Contains(const std::string& idNumber) const;

 private:
  std::unordered_set<std::string> ids_;
};

// One look-up without an index.
WP_API bool IsInRoster(const player* head, const std::string& idNumber);
