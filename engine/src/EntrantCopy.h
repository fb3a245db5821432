#pragma once
// The values of an entrant and of a round record that the standings read,
// copied onto another entrant or record: the rounds taken side by side are
// taken on such copies.
#include <cstddef>

#include "matchedit/player.h"

namespace scoresum {

// Every value of an entrant the standings may read, but its links and its
// photo (which the standings never read).
inline void CopyValues(player& to, const player& from) {
#define TAKE(f) to.f = from.f;
  TAKE(id) TAKE(MYGUID) TAKE(EntryOrder) TAKE(number) TAKE(Group) TAKE(GroupName) TAKE(name) TAKE(webLoginID)
  TAKE(member_ID) TAKE(Aliases) TAKE(troop) TAKE(iType) TAKE(bTroop) TAKE(bCompos) TAKE(bSeeds) TAKE(TEL) TAKE(bSms)
  TAKE(IDNumber) TAKE(Native) TAKE(sex) TAKE(IRating) TAKE(K) TAKE(RRating) TAKE(pLevel) TAKE(warning)
  TAKE(sumwarning) TAKE(ColorRun) TAKE(ForfeitRun) TAKE(ForfeitSum) TAKE(ColorBalance) TAKE(Move1Sum)
  TAKE(Move2Sum) TAKE(Auxiliary) TAKE(zjf) TAKE(dszjf) TAKE(integral) TAKE(sumIntegral) TAKE(DecreasingBou)
  TAKE(IRatingSum) TAKE(Ra) TAKE(Dp) TAKE(DpH) TAKE(DpL) TAKE(We) TAKE(WeC) TAKE(W) TAKE(DR) TAKE(Cumulative)
  TAKE(SmallMark) TAKE(MaxDsf) TAKE(MaxDszf) TAKE(MinDsf) TAKE(MinDsfBou) TAKE(CycleSum) TAKE(average)
  TAKE(average_1) TAKE(average_2) TAKE(summation) TAKE(VictorySum) TAKE(DeuceSum) TAKE(FailSum)
  TAKE(VVictorySum) TAKE(FFailSum) TAKE(Berger) TAKE(Fide) TAKE(bUnplayedDraw) TAKE(Bou) TAKE(EffectiveBou)
  TAKE(vicCSum) TAKE(DeuCSum) TAKE(FaiCSum) TAKE(vicSum) TAKE(DeuSum) TAKE(FaiSum) TAKE(headVic) TAKE(headDeu)
  TAKE(headFai) TAKE(victory) TAKE(BackBou) TAKE(ConVic) TAKE(Zvic) TAKE(Dqhs) TAKE(headjf) TAKE(Winrate)
  TAKE(qianjf) TAKE(qianjfsum) TAKE(qiands) TAKE(qiandsMc) TAKE(qiandsStr) TAKE(compositor) TAKE(NewLevel)
  TAKE(WorkValue) TAKE(CompH) TAKE(stts) TAKE(SourceId) TAKE(AbSeriesSum) TAKE(XhAssistant[0])
  TAKE(XhAssistant[1]) TAKE(WorkValue2) TAKE(bSele)
#undef TAKE
}
// A value added to the entrant record must be added above too.
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(player) == 920, "an entrant value the copies do not take?");
#endif

inline void CopyValues(Rival& to, const Rival& from) {
  to.id = from.id;
  to.Bout = from.Bout;
  to.Seat = from.Seat;
  to.rival = from.rival;
  to.integral = from.integral;
  to.jf = from.jf;
  to.OppScore = from.OppScore;
  to.order = from.order;
  to.result = from.result;
  to.warning = from.warning;
  to.score = from.score;
  to.move = from.move;
  to.compositor = from.compositor;
}
// A value added to the round record must be added above too (the games of
// a round are never copied: groups that load them are not taken apart, and
// a team match's standings never read them).
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(Rival) == 88, "a round record value the copies do not take?");
#endif

// `from`'s values onto `to`, linked after `prev` (which becomes `to`), and
// the records `next` hands out one by one (null once none is left) copied
// into `rows` from `at` on (`at` moves past them) and chained; the copy of
// the last record `current` picks becomes `to`'s current one. A team's chain
// of members is left to the caller.
template <class Next, class Current>
void CopyEntrantWith(player& to, const player& from, player*& prev, Rival* rows, std::size_t& at, Next next,
                     Current current) {
  CopyValues(to, from);
  to.prev = prev;
  to.next = nullptr;
  if (prev) prev->next = &to;
  prev = &to;
  to.RivalHead = to.RivalTail = to.CurRival = nullptr;
  Rival* last = nullptr;
  while (const Rival* r = next()) {
    Rival& x = rows[at++];
    CopyValues(x, *r);
    x.prev = last;
    x.next = nullptr;
    if (last) last->next = &x;
    else to.RivalHead = &x;
    last = &x;
    if (current(*r)) to.CurRival = &x;
  }
  to.RivalTail = last;
}

// The same with `from`'s own records up to the first one `keep` refuses.
template <class Keep, class Current>
void CopyEntrant(player& to, const player& from, player*& prev, Rival* rows, std::size_t& at, Keep keep,
                 Current current) {
  const Rival* r = from.RivalHead;
  CopyEntrantWith(
      to, from, prev, rows, at,
      [&]() -> const Rival* {
        if (!r || !keep(*r)) return nullptr;
        const Rival* x = r;
        r = r->next;
        return x;
      },
      current);
}

// Frees the copies the team rounds taken side by side keep.
void LetGoOfTeamCopies();

}  // namespace scoresum
