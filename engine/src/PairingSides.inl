// Template part of PairingSides.h.
#include <algorithm>

namespace pairing {

struct TableWeight {
  int count = 0;
  float top = 0.0f;
  float total = 0.0f;
};

inline TableWeight WeighTable(const MarkTable& t) {
  TableWeight w;
  bool any = false;
  for (player* p : t.seats) {
    if (!p) continue;
    ++w.count;
    w.total += p->integral;
    if (!any || p->integral > w.top) w.top = p->integral;
    any = true;
  }
  return w;
}

template <class Key>
void OrderTables(std::vector<MarkTable>& tables, Key key) {
  std::vector<std::pair<TableWeight, std::size_t>> order;
  order.reserve(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) order.push_back({WeighTable(tables[i]), i});
  std::stable_sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
    if (x.first.count != y.first.count) return x.first.count > y.first.count;
    if (x.first.top != y.first.top) return x.first.top > y.first.top;
    if (x.first.total != y.first.total) return x.first.total > y.first.total;
    return key(tables[x.second], tables[y.second]);
  });
  std::vector<MarkTable> sorted;
  sorted.reserve(tables.size());
  for (auto& o : order) sorted.push_back(std::move(tables[o.second]));
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i].number = static_cast<int>(i) + 1;
  tables = std::move(sorted);
}

}  // namespace pairing
