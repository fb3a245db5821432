#pragma once
// What the fixed-schedule systems (round robin, knockout, Howell) write into
// an entrant's record of the round they lay out.
#include "matchedit/player.h"

namespace schedule {

// Seats `p` at `table` for round `bout` with its side and bye kind, and
// clears the results of the round. Entrants without a current round record
// are left alone.
inline void SeatRound(player* p, int bout, int table, int side, bool alone) {
  if (!p || !p->CurRival) return;
  Rival* r = p->CurRival;
  r->Bout = static_cast<short>(bout);
  r->Seat = table;
  r->order = static_cast<short>(alone ? 0 : side);
  r->rival = alone ? 1 : 0;
  r->integral = 0.0f;
  r->result = 0;
  r->warning = 0;
  r->score = 0.0f;
  r->move = 0;
}

}  // namespace schedule
