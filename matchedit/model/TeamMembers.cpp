// Team records: numbering a team's members for the current round and freeing
// a team-record list.
#include <charconv>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"

namespace {

// The whole number at the start of a per-board list entry; 0 when it holds
// none.
int EntryNumber(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  int v = 0;
  std::from_chars(s.data() + b, s.data() + s.size(), v);
  return v;
}

}  // namespace

void CMainDataSever::SetChildXh(player* team, int save) {
  if (!team || !team->CurRival) return;
  const fGroup* g = pSysParameter ? pSysParameter->pCurGroup : nullptr;
  const int a = team->CurRival->order;
  const std::vector<std::string> none;
  const std::vector<std::string>& boards = g ? g->TrxhList : none;
  const int n = static_cast<int>(boards.size());
  const int rule = g ? g->bTmcType : 0;

  int i = 1;
  int c = a;
  for (diskplaer* d = team->MemberHead; d; d = d->next) {
    player* m = d->pPlayer;
    // A member who does not play the round takes no board; the side sequence
    // goes by boards, so it does not move on either (otherwise two
    // neighbouring boards would get the same side).
    if (!m || !m->CurRival) continue;
    if (rule == 1) {
      if (i > 1) c = c <= 0 ? 1 : 0;
    } else if (rule == 2) {
      if (i <= n) {
        const int e = EntryNumber(boards[static_cast<size_t>(i - 1)]);
        c = a == 0 ? e : (e == 0 ? 1 : 0);
      } else {
        c = a;  // beyond the list every member plays the team's side
      }
    }
    Rival* r = m->CurRival;
    r->Seat = i;
    r->result = 0;
    r->score = 0.0f;
    r->order = static_cast<short>(c);
    if (save) SavePlay(m, 2);
    ++i;
  }
}

void CMainDataSever::DeleAllRoop(player** head, player** tail) {
  if (!head) return;
  player* noTail = nullptr;
  FreeChain(*head, tail ? *tail : noTail);  // each with its round records, games, member links and photo
}
