/*
 * Moves a bracket match from one result to another and carries its winner and loser into the
 * matches it feeds, keeping the per-round Rival records in step. SetResult leads: it lets
 * ReopenLater undo later matches while Result still holds the old code, then stores the new code,
 * writes both records and hands the players to pWinTo and pLoseTo. SetPlayer passes a player
 * further when the receiving match already has result 0 or 1, and a Bepeat match is filled through
 * FillRepeat instead. Outcomes and points reach a record through WriteRival; the silent flag holds
 * those writes back while slots and texts still change.
 */
#include <algorithm>

#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "pairboard/Bracket.h"
#include "platform/strings.h"

namespace {
// The winner's slot of a result code: 0, 1, or -1 for none.
int WinnerSlot(int code) {
  // Codes 3 and 2 name the same winners as 0 and 1, but their loser is recorded as type 6 instead
  // of 2. Codes 4 and -1 have no winner.
  if (code == 0 || code == 3) return 0;
  if (code == 1 || code == 2) return 1;
  return -1;
}

// Whether `from` sends a player into `next`: one of its slots, or the repeat
// match after the grand final.
bool Feeds(const CDiskBox* from, const CDiskBox* next) {
  return next && (next->Bepeat || from->FeedsSlot(next) >= 0);
}

// The decided matches `from` sent a player into, and theirs in turn. A bye
// passes its player on without a game: it is walked through, not named.
void AddLater(const CDiskBox* from, std::vector<CDiskBox*>& out) {
  for (CDiskBox* next : {from->pWinTo, from->pLoseTo}) {
    // Winner and loser routes can meet again in one match; the search in `out` keeps it from being
    // listed twice.
    if (!Feeds(from, next) || std::find(out.begin(), out.end(), next) != out.end()) continue;
    if (next->bHidden) {
      if (!next->Bepeat) AddLater(next, out);
      continue;
    }
    if (next->Result < 0) continue;
    out.push_back(next);
    AddLater(next, out);
  }
}
}  // namespace

std::vector<CDiskBox*> CDiskBox::LaterPlayed(int code) const {
  std::vector<CDiskBox*> out;
  const int was = WinnerSlot(Result);
  // Only a win that leaves its old slot undoes later play: going from 0 to 3 keeps slot 0 and
  // returns nothing, while 0 to 1 or 0 to 4 collects the later matches.
  if (code == Result || was < 0 || WinnerSlot(code) == was) return out;
  AddLater(this, out);
  std::stable_sort(out.begin(), out.end(), [](const CDiskBox* a, const CDiskBox* b) {
    return a->Rounds != b->Rounds ? a->Rounds < b->Rounds : a->on < b->on;
  });
  return out;
}

// Both players stay in their slots and keep this match's seat; only the outcome goes back to open.
// Removing players is left to EmptyFed.
void CDiskBox::Reopen() {
  Result = -1;
  for (int s = 0; s < 2; ++s)
    if (player* p = players[s]) {
      Rival* r = GetRival(p);
      r->order = static_cast<short>(s);
      WriteRival(p, r, -1);
    }
  if (bFinal && Thtx) Thtx->szString = labels[0];
  Relayout();
}

void CDiskBox::EmptyFed() {
  for (CDiskBox* next : {pWinTo, pLoseTo}) {
    if (!Feeds(this, next)) continue;
    if (next->Bepeat) {
      // The grand final is open again: the repeat match waits, empty, as in
      // a bracket whose final has not been played.
      next->bHidden = 0;
      next->flags = 0x01;
      next->Result = -1;
      if (Thtx) Thtx->bHidden = 1;
      next->FillRepeat(nullptr, nullptr, 0, false);
      continue;
    }
    const int s = FeedsSlot(next);
    if (!next->players[s]) continue;
    next->SetPlayer(nullptr, s, false);
    // A hidden bye has already passed this player on, so the emptying must follow the same route.
    if (next->bHidden) next->EmptyFed();
  }
}

void CDiskBox::ReopenLater(int code) {
  const std::vector<CDiskBox*> later = LaterPlayed(code);
  // Reopen rewrites the records of players still in their slots, so it runs over the whole list
  // before EmptyFed starts taking them out and setting their seat to -1.
  for (CDiskBox* d : later) d->Reopen();
  for (CDiskBox* d : later) d->EmptyFed();
  // A result without a winner sends nobody on: the old winner and loser
  // leave the matches this one put them into.
  if (WinnerSlot(code) < 0 && WinnerSlot(Result) >= 0) EmptyFed();
}

// Here `result` is a record type, not a match code: 0 takes the player out of the match, 1 is a
// win, 2 a loss, -1 a match still open. Types other than 1, 2 and 3 score zero points.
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
    // An open match also stores result 0, so the seat of -1 is what tells a removed player from a
    // waiting one.
    r->Seat = -1;
    r->compositor = 0;
    r->result = 0;
  } else if (result == 1) {
    r->Seat = on;
    // With a Ranking of 4, the winner gets 3 and everyone else in the match 4.
    r->compositor = Ranking - 1;
    r->result = 1;
  } else {
    r->Seat = on;
    r->compositor = Ranking;
    // The field is unsigned, so -1 must be mapped to 0 or it would be stored as 255.
    r->result = static_cast<unsigned char>(result == -1 ? 0 : result);
  }
  r->score = points;
  // With deferRows set, only the record in memory changes here.
  if (!section->pDataSlot->deferRows) dm->SaveRival(p, r);
}

// Finds the player's record for this round, or creates and links one, so a non-null player gets a
// record back. Bout counts from one: Rounds 0 is Bout 1.
Rival* CDiskBox::GetRival(player* p) {
  if (!p) return nullptr;
  for (Rival* r = p->RivalHead; r; r = r->next)
    if (r->Bout == Rounds + 1) return r;
  auto* r = new Rival;
  r->Bout = static_cast<short>(Rounds + 1);
  r->Seat = on;
  // In round order: a correction of an earlier round can leave a record of a
  // later one (sat out) that every walk over the rounds would stop at.
  Rival* after = p->RivalHead;
  while (after && after->Bout <= r->Bout) after = after->next;
  LinkBefore(p->RivalHead, p->RivalTail, r, after);
  return r;
}

void CDiskBox::SetPlayer(player* p, int slot, bool silent) {
  if (slot > 1 || slot < 0) return;
  if (players[slot] && players[slot] != p && !silent) {
    player* old = players[slot];
    Rival* r = GetRival(old);
    // There is one record per round, and it may already belong to another match; it is cleared
    // only while its seat still names this one.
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
    // Putting a player into a match that is already decided repeats the hand-over, so a replaced
    // name travels down the bracket by recursion.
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
          // The slots are swapped on purpose: slot 1 of the grand final becomes slot 0 of the
          // repeat match.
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
  // A changed winner takes back what the old one played since: nothing of
  // it is handed to the new one.
  if (!silent) ReopenLater(code);
  // Must come after ReopenLater, which compares the new code with the old Result.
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
      // With both sources hidden, nobody comes out of this match, so the next one becomes a bye
      // too and its other slot wins. If this match feeds slot 0, the next gets result 1, and the
      // slot after it shows the code of pSource[1].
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
      // Cleared only after the records above were written, as WriteRival copies `on` into the
      // seat.
      on = 0;
    }
    if (bFinal && Thtx && win >= 0) Thtx->szString = Slot(win)->szString;
    if (pWinTo) {
      const int s = FeedsSlot(pWinTo);
      if (s >= 0) {
        if (win >= 0 && players[win]) {
          pWinTo->SetPlayer(players[win], s, silent);
        } else if (win >= 0 && firstRound && pSource[win]) {
          // The winning slot has no player yet, so the next match shows the code of the source
          // that will supply one.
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
          // An empty first-round slot yields no loser, so the opponent there advances: if the
          // loser was due in slot 0, slot 1 wins.
          if (loser)
            pLoseTo->SetPlayer(loser, s, silent);
          else if (firstRound)
            pLoseTo->SetResult(s == 0 ? 1 : 0, silent);
        }
      } else {
        CDiskBox* rp = pLoseTo;
        // Only a grand final won by slot 1 calls for the repeat match; a win by slot 0 hides and
        // empties it.
        if (win == 1) {
          rp->bHidden = 0;
          rp->flags = 0x01;
          // Reset before FillRepeat, which reads Result to choose the record type and the heading.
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
    // Slot 0 winning the grand final releases both players; otherwise only one who is being
    // replaced loses the record.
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
    // Without results, type 0 overrides the seat set just above with -1.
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
