/*
 * Draws a knockout round. PardonArrang resets the records, collects the entrants not marked out,
 * sorts them with seeds ahead, pads the draw to a power of two and seats neighbours of the bracket
 * order together.
 */
#include "engine/ArrangedEliminate.h"

#include <algorithm>

#include "FixedSchedule.h"
#include "engine/Pairing.h"

CArrangedEliminate::CArrangedEliminate() = default;
CArrangedEliminate::~CArrangedEliminate() = default;

std::vector<int> CArrangedEliminate::PartitionExcision(const std::vector<int>& slots, bool first) {
  std::vector<int> a, b;
  // Blocks of one, then two at a time, alternating between the halves.
  bool toA = first;
  // The first block has one slot and later ones two, so 1 2 3 4 splits into 1 4 and 2 3. Eight
  // slots end as 1 8 4 5 3 6 2 7, which keeps 1 and 2 in opposite halves.
  int left = 1;
  for (int s : slots) {
    (toA ? a : b).push_back(s);
    if (--left == 0) {
      toA = !toA;
      left = 2;
    }
  }
  if (a.size() >= 3) a = PartitionExcision(a, true);
  if (b.size() > 2) b = PartitionExcision(b, false);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<int> CArrangedEliminate::BracketOrder(int slots) {
  std::vector<int> all;
  for (int i = 1; i <= slots; ++i) all.push_back(i);
  return PartitionExcision(all, true);
}

int CArrangedEliminate::PardonArrang(player* list) {
  std::vector<player*> draw;
  for (player* p = list; p; p = p->next) {
    pairing::ResetRoundRecord(p);
    p->compositor = 1;
    Rival* r = p->CurRival;
    if (r && r->result == RESULT_OUT) continue;
    if (r) r->result = 0;
    draw.push_back(p);
  }
  // Subtracting 2000 sorts seeds first as long as start numbers differ by less than that.
  auto key = [](const player* p) { return p->bSeeds ? p->number - 2000 : p->number; };
  std::stable_sort(draw.begin(), draw.end(),
                   [&](const player* a, const player* b) { return key(a) < key(b); });
  size_t size = 1;
  while (size < draw.size()) size *= 2;
  draw.resize(size, nullptr);  // bye slots at the end

  const std::vector<int> order = BracketOrder(static_cast<int>(size));
  for (size_t i = 0; i < order.size(); i += 2) {
    const int table = static_cast<int>(i / 2) + 1;
    player* first = draw[order[i] - 1];
    // An empty or one-entrant draw has a single slot, hence the bounds check.
    player* second = i + 1 < order.size() ? draw[order[i + 1] - 1] : nullptr;
    const bool oddTable = table % 2 == 1;
    // A bye slot writes nothing; its opponent stands alone at the table.
    schedule::SeatRound(first, 1, table, oddTable ? 0 : 1, false);
    schedule::SeatRound(second, 1, table, oddTable ? 1 : 0, false);
  }
  return 1;
}
