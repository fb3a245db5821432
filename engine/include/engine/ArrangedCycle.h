#pragma once
// CArrangedCycle: the rounds of a round-robin group, one at a time. Round 1
// is laid out from the entrant list in start-number order; every later round
// is derived from the layout of the round before by the rotation of the
// Berger tables (a phantom entrant makes an odd field even; its opponent has
// the bye). The second cycle repeats the first with the sides reversed.
#include "engine/export.h"
#include "matchedit/player.h"

class SUM_API CArrangedCycle {
 public:
  struct tseat {
    player* pPlayer = nullptr;  // null: the phantom's seat (a bye)
    tseat* prev = nullptr;
    tseat* next = nullptr;
  };
  struct tdesk {
    int index = 0;  // 0-based; the table number is index + 1
    tseat* first = nullptr;
    tseat* last = nullptr;
    tdesk* prev = nullptr;
    tdesk* next = nullptr;
  };
  struct tdesks {
    tdesk* last = nullptr;
    tdesk* first = nullptr;
    int count = 0;     // tables: half the field, rounded up
    bool odd = false;  // the field is odd (one table has the phantom)
  };

  CArrangedCycle();
  ~CArrangedCycle();

  // With `previous` null builds round 1 from `list` (null list: null), else
  // round `round` from `previous`. `byeLast` 1 puts the bye table last.
  // `mode` is not used. The layout belongs to the caller (DelehDesk).
  tdesks* PardonArrang(player* list, tdesks* previous, int round, int mode, int byeLast);
  // Frees a layout with its tables and seats; null is accepted.
  static void DelehDesk(tdesks* desks);

 private:
  [[maybe_unused]] int state_ = 2;
};
