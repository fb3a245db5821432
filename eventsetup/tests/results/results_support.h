#pragma once
// Rounds built in memory for the results-entry tests: entrants with their
// current round record, team records with members, a small card-game table.
#include <memory>
#include <string>
#include <vector>

#include "eventsetup/ResultsRows.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

namespace restest {

// A list of entrants that owns them.
struct Entrants {
  player* head = nullptr;
  player* tail = nullptr;
  ~Entrants() { FreeChain(head, tail); }

  player* Add(int number, const std::string& name, int seat, int order, int result = 0,
              float score = 0.0f, const std::string& troop = "个人") {
    auto* p = new player;
    p->number = number;
    p->name = name;
    p->troop = troop;
    auto* r = new Rival;
    r->id = number * 10;
    r->Bout = 1;
    r->Seat = seat;
    r->order = static_cast<short>(order);
    r->result = static_cast<unsigned char>(result);
    r->score = score;
    p->AppendRival(r);
    p->CurRival = r;
    LinkTail(head, tail, p);
    return p;
  }
};

inline void AddGrade(stuctPk_Score*& head, short ordinal, float v, float f) {
  auto* s = new stuctPk_Score;
  s->Ordinal = ordinal;
  s->Victory = v;
  s->Fail = f;
  stuctPk_Score* noTail = nullptr;
  if (!head) {
    head = s;
    return;
  }
  stuctPk_Score* last = head;
  while (last->next) last = last->next;
  last->next = s;
  s->prev = last;
  (void)noTail;
}

// Level points by difference 0, 2, 5; match points the same differences.
inline void SmallCardTable(CMainDataSever& dm) {
  auto& g = dm.PkScoreGrade;
  g.FreeRows();
  AddGrade(g.StandardHead, 0, 6, 6);
  AddGrade(g.StandardHead, 2, 10, 2);
  AddGrade(g.StandardHead, 5, 14, 0);
  AddGrade(g.ToopScoreHead, 0, 1, 1);
  AddGrade(g.ToopScoreHead, 2, 1.5f, 0.5f);
  AddGrade(g.ToopScoreHead, 5, 2, 0);
  g.ForfeitToopScore = 1.5f;
  g.ForfeitScore = 12.0f;
  g.ForfeitJs = 3;
  g.ByeToopScore = 1.25f;
  g.ByeScore = 9.0f;
  g.ByeJs = 2;
}

}  // namespace restest
