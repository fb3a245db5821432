#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "pairboard/Bracket.h"
#include "platform/strings.h"

namespace {
// The winner's slot of a result code: 0, 1, or -1 for none.
int WinnerSlot(int code) {
  if (code == 0 || code == 3) return 0;
  if (code == 1 || code == 2) return 1;
  return -1;
}
}  // namespace

void CDiskBox::WriteRival(player* p, Rival* r, int result) {
  CElminBox* section = Section();
  CMainDataSever* dm = section ? section->DataManager() : nullptr;
  if (!dm || !p || !r) return;
  fGroup* g = dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  const bool team = p->iType == 1;
  float points = 0.0f;
  if (g) {
    if (result == 1) points = team ? g->victory_c : g->victory;
    else if (result == 2) points = team ? g->fail_c : g->fail;
    else if (result == 3) points = team ? g->deuce_c : g->deuce;
  }
  if (result == 0) {
    r->Seat = -1;
    r->compositor = 0;
    r->result = 0;
  } else if (result == 1) {
    r->Seat = on;
    r->compositor = Ranking - 1;
    r->result = 1;
  } else {
    r->Seat = on;
    r->compositor = Ranking;
    r->result = static_cast<unsigned char>(result == -1 ? 0 : result);
  }
  r->score = points;
  dm->SaveRival(p, r);
}

Rival* CDiskBox::GetRival(player* p) {
  if (!p) return nullptr;
  for (Rival* r = p->RivalHead; r; r = r->next)
    if (r->Bout == Rounds + 1) return r;
  auto* r = new Rival;
  r->Bout = static_cast<short>(Rounds + 1);
  r->Seat = on;
  p->AppendRival(r);
  return r;
}

void CDiskBox::SetPlayer(player* p, int slot, bool silent) {
  if (slot > 1 || slot < 0) return;
  if (players[slot] && players[slot] != p && !silent) {
    player* old = players[slot];
    Rival* r = GetRival(old);
    if (r && r->Seat == on) {
      r->order = static_cast<short>(slot);
      WriteRival(old, r, 0);
    }
  }
  players[slot] = p;
  if (players[0] && players[1] && !bFinal && !silent && Thtx) Thtx->szString = std::to_string(on);
  CBox_Txt* text = Slot(slot);
  if (p) {
    if (!silent) {
      Rival* r = GetRival(p);
      r->order = static_cast<short>(slot);
      r->Seat = on;
    }
    if (text) text->szString = p->name;
    if (Result == 0 || Result == 1) {
      const int win = Result;
      if (!silent) WriteRival(p, GetRival(p), slot == win ? 1 : 2);
      player* winner = players[win];
      player* loser = players[1 - win];
      if (bFinal && Thtx && winner) Thtx->szString = winner->name;
      if (winner && pWinTo) {
        const int s = FeedsSlot(pWinTo);
        if (s >= 0) pWinTo->SetPlayer(winner, s, silent);
      }
      if (loser && pLoseTo) {
        if (pLoseTo->Bepeat) {
          pLoseTo->FillRepeat(players[1], players[0], Result, silent);
        } else {
          const int s = FeedsSlot(pLoseTo);
          if (s >= 0) pLoseTo->SetPlayer(loser, s, silent);
        }
      }
    } else if (!silent) {
      WriteRival(p, GetRival(p), -1);
    }
  } else if (text) {
    text->szString = pf::LoadStr(124);
  }
  Relayout();
}

void CDiskBox::SetResult(int code, bool silent) {
  CElminBox* section = Section();
  if (!section || code == Result) return;
  const int win = WinnerSlot(code);
  Result = code;
  if (code >= 0) {
    if (!silent)
      for (int s = 0; s < 2; ++s) {
        player* p = players[s];
        if (!p) continue;
        Rival* r = GetRival(p);
        r->order = static_cast<short>(s);
        int type;
        if (s == 0) type = (code == 0 || code == 3) ? 1 : code == 1 ? 2 : 6;
        else type = (code == 1 || code == 2) ? 1 : code == 0 ? 2 : 6;
        WriteRival(p, r, type);
      }
    if (bMark) SetSlotEdit(false);
    const bool firstRound = Rounds == section->StartRound;
    if (firstRound && (!players[0] || !players[1])) {
      if (dynamic_cast<CDefeatBox*>(section) && pSource[0] && pSource[1] && pSource[0]->bHidden &&
          pSource[1]->bHidden && pWinTo) {
        CDiskBox* next = pWinTo;
        next->bHidden = 1;
        next->flags = 0;
        next->on = 0;
        const int feeds = FeedsSlot(next);
        next->SetResult(feeds == 0 ? 1 : 0, silent);
        if (next->pWinTo) {
          CDiskBox* after = next->pWinTo;
          after->Seal = 0;
          const int s = next->FeedsSlot(after);
          CDiskBox* other = next->pSource[feeds == 0 ? 1 : 0];
          if (s >= 0 && other) {
            after->labels[1 + s] = other->code;
            after->Slot(s)->szString = other->code;
          }
        }
      }
      bHidden = 1;
      flags = 0;
      on = 0;
    }
    if (bFinal && Thtx && win >= 0) Thtx->szString = Slot(win)->szString;
    if (pWinTo) {
      const int s = FeedsSlot(pWinTo);
      if (s >= 0) {
        if (win >= 0 && players[win]) {
          pWinTo->SetPlayer(players[win], s, silent);
        } else if (win >= 0 && firstRound && pSource[win]) {
          pWinTo->labels[1 + s] = pSource[win]->code;
          pWinTo->Slot(s)->szString = pSource[win]->code;
        } else if (win >= 0) {
          pWinTo->SetPlayer(nullptr, s, silent);
        }
      }
    }
    if (win >= 0 && pLoseTo) {
      player* loser = players[1 - win];
      if (!pLoseTo->Bepeat) {
        const int s = FeedsSlot(pLoseTo);
        if (s >= 0) {
          if (loser)
            pLoseTo->SetPlayer(loser, s, silent);
          else if (firstRound)
            pLoseTo->SetResult(s == 0 ? 1 : 0, silent);
        }
      } else {
        CDiskBox* rp = pLoseTo;
        if (win == 1) {
          rp->bHidden = 0;
          rp->flags = 0x01;
          rp->Result = -1;
          if (Thtx) Thtx->bHidden = 1;
        } else {
          rp->bHidden = 1;
          rp->flags = 0;
          if (Thtx) Thtx->bHidden = 0;
        }
        rp->FillRepeat(players[1], players[0], win, silent);
      }
    }
  }
  Relayout();
}

void CDiskBox::FillRepeat(player* first, player* second, int grandFinalWinner, bool silent) {
  on = 1;
  player* incoming[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    player* old = players[i];
    if (!silent && old && (grandFinalWinner == 0 || old != incoming[i])) {
      Rival* r = GetRival(old);
      if (r && r->Seat == 1) WriteRival(old, r, 0);
    }
    if (grandFinalWinner == 0) {
      players[i] = nullptr;
      continue;
    }
    players[i] = incoming[i];
    if (!incoming[i]) {
      Slot(i)->szString.clear();
      continue;
    }
    Slot(i)->szString = incoming[i]->name;
    if (!silent) {
      Rival* r = GetRival(incoming[i]);
      r->order = static_cast<short>(i);
      r->Seat = 1;
      const int win = WinnerSlot(Result);
      WriteRival(incoming[i], r, win < 0 ? -1 : (win == i ? 1 : 2));
    }
  }
  if (bFinal && Thtx) {
    const int win = WinnerSlot(Result);
    Thtx->szString = (Result < 0 || Result > 1 || win < 0 || !players[win]) ? "冠军" : players[win]->name;
  }
  Relayout();
}

void CDiskBox::SaveRivals(bool withResults) {
  if (players[0] && players[1] && !bFinal && Thtx) Thtx->szString = std::to_string(on);
  for (int s = 0; s < 2; ++s) {
    player* p = players[s];
    if (!p) continue;
    Rival* r = GetRival(p);
    r->Seat = on;
    r->order = static_cast<short>(s);
    int type = 0;
    if (withResults) {
      // A decided match keeps what setting its result wrote; an open one
      // stays open rather than turning both players into withdrawals.
      const int win = WinnerSlot(Result);
      if (Result == 0 || Result == 1) type = win == s ? 1 : 2;
      else if (Result == 2 || Result == 3) type = win == s ? 1 : 6;
      else if (Result == 4) type = 6;
      else type = -1;
    }
    WriteRival(p, r, type);
  }
}
