#pragma once
// The criterion columns of the standings tables: one row per column a
// criterion code adds, in a table's test order; and the walk of a list in
// place order that the standings tables share.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "matchedit/player.h"

enum CritTitle : int {
  kTitleN = 0,        // the criterion's own title
  kTitleDecr,         // the group's progressive method
  kTitleQiands,       // by the strong-opponent method
  kTitleZjf,          // by the group kind
  kTitleBackBou,      // the column title "后手局"
  kTitleFouls,        // the column title "犯规"; marks the fouls column added
  kTitleCrossFouls,   // the cross table's "犯规"
};

struct Crit {
  int code;
  int code2;  // a second code of the same column, -1 for none
  const char* field;
  double width;
  int title;
  bool nameN;  // the column is named by the criterion title
};

std::string CriterionTitle(const Crit& c, int code, const std::vector<std::string>& T,
                           const std::vector<std::string>& N, const std::vector<std::string>& W, int qiandsType,
                           int toopType, const std::string& decr);

// A criterion column that a group's tie-break text selects: its catalogue
// row, the code the text names it by, and its column name and title.
struct SelectedCrit {
  const Crit* crit;
  int code;
  std::string name;
  std::string title;
};

// The criterion columns of `table` that the tie-break text `ptfFormat`
// selects: in the text's order, and in the table's for one item.
std::vector<SelectedCrit> SelectCriteria(const std::string& ptfFormat, const Crit* table, size_t count,
                                         const std::vector<std::string>& T, const std::vector<std::string>& N,
                                         const std::vector<std::string>& W, int qiandsType, int toopType,
                                         const std::string& decr);

// Calls `fn(entrant)` for the entrants of `head` in place order (`compositor`):
// place `first` and the `count` places after it, entrants of one place in list
// order. With `last` at least 1 no place beyond `last` is taken, though
// `first` always is. The list is indexed once, so the walk costs the same for
// every entrant however many places there are.
template <class Fn>
void ForEachByPlace(player* head, int first, int count, int last, Fn&& fn) {
  if (count < 0) return;
  long long top = static_cast<long long>(first) + count;
  if (last >= 1) top = std::min<long long>(top, std::max(first, last));
  std::vector<std::pair<int, player*>> placed;
  for (player* p = head; p; p = p->next)
    if (p->compositor >= first && p->compositor <= top) placed.emplace_back(p->compositor, p);
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [place, p] : placed) fn(p);
}
