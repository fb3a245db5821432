#pragma once
// The order a selection sort that exchanges places gives, in n log n.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace pairing {

// What a selection sort that exchanges places makes of v[from..]: place i
// takes the first of the remaining entries that no other remaining entry
// goes before, and the entry it held moves to where that one was. Equal
// entries thus end in an order fixed by these exchanges, not by their
// original order, and the tables and entrants are numbered by it, so the
// order is kept exactly; a tournament tree over the places finds each
// choice in log n instead of a scan. `before` must be a strict weak order.
// The caller may tell that v[from..inOrder) is in order already (no entry
// goes before the one ahead of it), so that the run is not checked again.
template <class T, class Before>
void SwapSelectionSort(std::vector<T>& v, size_t from, Before before, size_t inOrder = 0) {
  if (v.size() < from + 2) return;
  // The leading run that is already in order. While the places of that run
  // are filled, an entry of the run can only give way to an entry behind
  // it (nothing later in the run goes strictly before it), so only the
  // places behind the run need the tree.
  size_t run = std::max(from + 1, std::min(inOrder, v.size()));
  while (run < v.size() && !before(v[run], v[run - 1])) ++run;
  if (run == v.size()) return;
  const size_t base = run, n = v.size() - base;
  size_t size = 1;
  while (size < n) size *= 2;
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> tree(2 * size, kNone);
  // The first entry of the two halves that the other does not go before.
  auto pick = [&](size_t left, size_t right) {
    if (left == kNone) return right;
    if (right == kNone) return left;
    return before(v[base + right], v[base + left]) ? right : left;
  };
  for (size_t i = 0; i < n; ++i) tree[size + i] = i;
  for (size_t k = size; k-- > 1;) tree[k] = pick(tree[2 * k], tree[2 * k + 1]);
  auto update = [&](size_t i, size_t value) {
    size_t k = size + i;
    tree[k] = value;
    for (k /= 2; k >= 1; k /= 2) tree[k] = pick(tree[2 * k], tree[2 * k + 1]);
  };
  // The places of the run the first entry behind it goes before follow
  // one another (the run is in order): the first of them is found by
  // halving, and the places before it keep their entries.
  for (size_t i = from; i < base;) {
    const size_t c = tree[1];
    if (c == kNone) break;
    size_t lo = i, hi = base;
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (before(v[base + c], v[mid]))
        hi = mid;
      else
        lo = mid + 1;
    }
    if (lo == base) break;
    std::swap(v[lo], v[base + c]);
    update(c, c);
    i = lo + 1;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t choice = tree[1];
    update(i, kNone);
    if (choice != i) {
      std::swap(v[base + i], v[base + choice]);
      update(choice, choice);
    }
  }
}

// What SwapSelectionSort makes of v when v[run..] is in order already and
// only the entries ahead of it are not (tables put in front of an ordered
// list). While an entry from ahead of the run is still unplaced, the
// remaining entries are those from ahead (never more than `run`, standing
// together between the places filled and the rest of the run) and the rest
// of the run: a place takes the run's next entry when it goes before every
// entry from ahead, and otherwise the first of those that no other of them
// goes before. Once none is left, the rest is in order. A place thus costs
// one comparison while the run's entries go first and a look at the
// entries from ahead when one of them goes, whatever the list's length.
template <class T, class Before>
void SwapSelectionSortIntoRun(std::vector<T>& v, size_t run, Before before) {
  const size_t n = v.size();
  run = std::min(run, n);
  // The entries not yet placed that are not of the run stand in [i, ahead).
  size_t i = 0, ahead = run;
  auto firstLeast = [&] {
    size_t m = i;
    for (size_t j = i + 1; j < ahead; ++j)
      if (before(v[j], v[m])) m = j;
    return m;
  };
  while (i < ahead) {
    size_t m = firstLeast();
    bool moved = false;
    while (ahead < n && before(v[ahead], v[m])) {
      // The run's next entry takes the place; the entry there goes behind
      // the others ahead, into the run's old place.
      std::swap(v[i], v[ahead]);
      if (m == i) m = ahead;
      ++i;
      ++ahead;
      moved = true;
    }
    if (moved) m = firstLeast();
    std::swap(v[i], v[m]);
    ++i;
  }
}

}  // namespace pairing
