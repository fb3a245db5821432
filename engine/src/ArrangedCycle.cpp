/*
 * Builds round-robin layouts as linked lists of two-seat tables and writes them into the players'
 * records. Without a previous layout, PardonArrang sorts the entrants by number and folds the
 * list, first against last. With one, it derives the next round by shifting seats, so rounds have
 * to be requested in sequence, with each result passed back in. The previous layout is only read;
 * both stay allocated until DelehDesk is called on them.
 */
#include "engine/ArrangedCycle.h"

#include <algorithm>
#include <vector>

#include "FixedSchedule.h"

namespace {

using tseat = CArrangedCycle::tseat;
using tdesk = CArrangedCycle::tdesk;
using tdesks = CArrangedCycle::tdesks;

// List order drives the rotation, while index only yields the table number (index + 1), so the two
// may differ.
tdesk* AppendDesk(tdesks* d, int index) {
  auto* t = new tdesk;
  t->index = index;
  t->prev = d->last;
  if (d->last) d->last->next = t; else d->first = t;
  d->last = t;
  return t;
}

void AppendSeat(tdesk* t, player* p) {
  auto* s = new tseat;
  s->pPlayer = p;
  s->prev = t->last;
  if (t->last) t->last->next = s; else t->first = s;
  t->last = s;
}

// A null result can mean a missing table, a missing seat or the phantom; callers can't tell these
// apart.
player* Seat1(const tdesk* t) { return t && t->first ? t->first->pPlayer : nullptr; }
player* Seat2(const tdesk* t) { return t && t->first && t->first->next ? t->first->next->pPlayer : nullptr; }

// Writes the record of every entrant of the layout. The fixed table (the
// first of the list) always gives seat 1 the first move; the rotating tables
// from round 2k on (k tables) give it the second.
void Write(const tdesks* d, int round) {
  // A single cycle over k tables takes 2k - 1 rounds: six entrants at three tables finish in round
  // 5, and round 6 starts the reversed cycle.
  const bool reversed = round >= 2 * d->count;
  for (const tdesk* t = d->first; t; t = t->next) {
    player* a = Seat1(t);
    player* b = Seat2(t);
    const bool fixed = t == d->first;
    const int sideA = fixed || !reversed ? 0 : 1;
    schedule::SeatRound(a, round, t->index + 1, sideA, b == nullptr);
    schedule::SeatRound(b, round, t->index + 1, 1 - sideA, a == nullptr);
  }
}

}  // namespace

CArrangedCycle::CArrangedCycle() = default;
CArrangedCycle::~CArrangedCycle() = default;

void CArrangedCycle::DelehDesk(tdesks* desks) {
  if (!desks) return;
  for (tdesk* t = desks->first; t;) {
    for (tseat* s = t->first; s;) {
      tseat* n = s->next;
      delete s;
      s = n;
    }
    tdesk* n = t->next;
    delete t;
    t = n;
  }
  delete desks;
}

CArrangedCycle::tdesks* CArrangedCycle::PardonArrang(player* list, tdesks* previous, int round, int,
                                                     int byeLast) {
  if (!previous) {
    if (!list) return nullptr;
    std::vector<player*> order;
    for (player* p = list; p; p = p->next) order.push_back(p);
    std::stable_sort(order.begin(), order.end(),
                     [](const player* a, const player* b) { return a->number < b->number; });
    const int n = static_cast<int>(order.size());
    auto* d = new tdesks;
    d->odd = n % 2 != 0;
    d->count = (n + 1) / 2;
    const int k = d->count;
    // The phantom is the last entrant of an odd field.
    if (d->odd) order.push_back(nullptr);
    for (int j = 0; j < k; ++j) {
      // With byeLast the phantom's table gets the highest number: five entrants give indexes 2, 0,
      // 1. Later rounds copy the index, so that numbering persists.
      const int index = d->odd && byeLast ? (j == 0 ? k - 1 : j - 1) : j;
      tdesk* t = AppendDesk(d, index);
      AppendSeat(t, order[j]);
      AppendSeat(t, order[order.size() - 1 - j]);
    }
    Write(d, round < 1 ? 1 : round);
    return d;
  }

  auto* d = new tdesks;
  d->odd = previous->odd;
  d->count = previous->count;
  if (previous->count <= 1) {
    // One table: the two entrants only change sides.
    if (const tdesk* t = previous->first) {
      tdesk* nt = AppendDesk(d, t->index);
      AppendSeat(nt, Seat2(t));
      AppendSeat(nt, Seat1(t));
      if (!Seat1(nt)) {  // the phantom never takes the first seat
        std::swap(nt->first->pPlayer, nt->first->next->pPlayer);
      }
    }
    Write(d, round);
    return d;
  }
  // The entrant who stays at the first table sits second after odd rounds and first after even
  // ones, so parity tells which seat to read. With four entrants the rounds run 1-4 2-3, then 4-3
  // 1-2, then 2-4 3-1.
  const bool even = round % 2 == 0;
  const tdesk* w1 = previous->last;
  const tdesk* w2 = previous->last;
  const tdesk* prevFirst = previous->first;
  for (const tdesk* t = previous->first; t; t = t->next) {
    tdesk* nt = AppendDesk(d, t->index);
    if (t == previous->first) {
      if (!even) {
        AppendSeat(nt, Seat2(w1));
        AppendSeat(nt, Seat1(prevFirst));
      } else {
        AppendSeat(nt, Seat2(prevFirst));
        AppendSeat(nt, Seat2(w1));
      }
    } else {
      // Here w1 has reached the first table. In an even round its second seat holds the entrant
      // who stays there, so the mover is read from the first seat.
      const bool lastOfRotation = t->next == nullptr;
      AppendSeat(nt, lastOfRotation && even ? Seat1(w1) : Seat2(w1));
      AppendSeat(nt, Seat1(w2));
      w2 = w2->prev;
    }
    w1 = w1->prev;
  }
  Write(d, round);
  return d;
}
