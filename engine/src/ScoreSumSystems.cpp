// Standings of the competition systems that do not rank like a points or
// round-robin group: knockout totals, team matches built from the members'
// games, the ranking of card-game team events, ranking by wins over a span
// of rounds and grade titles by rank.
#include <algorithm>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/ScoreSum.h"
#include "platform/parallel.h"

void CScoreSum::BeginEliminate(player* list, fGroup* group, structDp* dpList) {
  if (!group) return;
  const BYTE rounds = static_cast<BYTE>(group->Bout);
  Setup(list, rounds, rounds, group, dpList, nullptr);
  if (!list) return;
  BuildSeatIndex();
  bool minSet = false;
  for (player* e = pList; e; e = e->next) {
    SumScore(e);
    KeepExtremes(e, minSet);
  }
  // As in BeginSum, every opponent value is taken before any foul deduction
  // changes the game points it reads.
  for (player* e = pList; e; e = e->next) SumRival(e);
  for (player* e = pList; e; e = e->next) FinishEntrant(e);
  DeleAllPlayDs();
}

void CScoreSum::BeginEliminate(player* list, int first, int count, int firstRank) {
  struct Counted {
    player* p;
    int wins;
  };
  std::vector<Counted> counted;
  const int last = first + count - 1;
  for (player* e = list; e; e = e->next) {
    int games = 0, wins = 0;
    for (const Rival* r = e->RivalHead; r; r = r->next) {
      if (r->Bout < first || r->Bout > last || r->Seat <= 0) continue;
      ++games;
      if (r->result == RESULT_WIN) ++wins;
    }
    if (games == 0) continue;
    if (first < 2) e->vicSum = wins;
    counted.push_back({e, wins});
  }
  std::stable_sort(counted.begin(), counted.end(),
                   [](const Counted& a, const Counted& b) { return a.wins > b.wins; });
  for (std::size_t i = 0; i < counted.size(); ++i) {
    if (i > 0 && counted[i].wins == counted[i - 1].wins)
      counted[i].p->compositor = counted[i - 1].p->compositor;
    else
      counted[i].p->compositor = firstRank + static_cast<int>(i);
  }
}

void CScoreSum::BeginSumTournamentToop(player* teams, BYTE curBout, BYTE sumBout, fGroup* group,
                                       structDp* dpList, player* members) {
  if (!group) return;
  Setup(teams, curBout, sumBout, group, dpList, members);
  if (!teams) return;
  BuildSeatIndex();

  for (player* t = pList; t; t = t->next) {
    // A team's progressive score is not summed here; it holds only this
    // computation's foul deduction, so a recomputation does not deduct twice.
    t->integral = t->zjf = t->Cumulative = 0.0f;
    t->sumwarning = t->Bou = t->EffectiveBou = t->vicSum = t->DeuSum = t->FaiSum = 0;
    t->victory = t->BackBou = t->compositor = 0;
    for (diskplaer* d = t->MemberHead; d; d = d->next) {
      player* m = d->pPlayer;
      if (!m) continue;
      SumScore(m);
      t->sumwarning += m->sumwarning;
      t->zjf += m->zjf;
      t->Bou += m->Bou;
      t->EffectiveBou += m->EffectiveBou;
      t->vicSum += m->vicSum;
      t->DeuSum += m->DeuSum;
      t->FaiSum += m->FaiSum;
      t->victory += m->victory;
      t->BackBou += m->BackBou;
      t->integral += m->zjf;
      if (m->integral > MaxMemberIntegral) MaxMemberIntegral = m->integral;
    }
  }

  // A team's opponents' score is its members' one, taken before any foul
  // deduction; the deductions follow once every member's values are known.
  // The members' values are taken once for that: each member then reads his
  // opponents through the flat rows instead of looking each one up.
  // Each member's values are his own, so a large field's members are taken
  // in parts side by side.
  TakeValues();
  const RoundTable& rows = roundsMembers_;
  std::vector<std::pair<player*, int>> flat;  // members with flat rows, once each
  std::unordered_set<const player*> seen;
  if (rows.oppTable == &rows && rows.Size() >= 1000) {
    for (player* t = pList; t; t = t->next)
      for (diskplaer* d = t->MemberHead; d; d = d->next)
        if (player* m = d->pPlayer; m && m->iType < 1 && seen.insert(m).second)
          if (const int i = rows.IndexOf(m); i >= 0) flat.emplace_back(m, i);
  }
  std::unordered_set<const player*> done;
  if (const std::size_t parts = pf::PartCount(flat.size(), 500); parts > 1) {
    std::vector<std::size_t> counted(parts, 0);
    pf::InParts(flat.size(), parts, [&](std::size_t part, std::size_t from, std::size_t to) {
      std::size_t n = 0;
      for (std::size_t k = from; k < to; ++k) SumRivalIn(flat[k].first, &rows, flat[k].second, n);
      counted[part] = n;
    });
    for (std::size_t n : counted) flatRivals_ += n;
    for (const auto& [m, i] : flat) done.insert(m);
  }
  for (player* t = pList; t; t = t->next) {
    t->SmallMark = 0.0f;
    for (diskplaer* d = t->MemberHead; d; d = d->next) {
      if (!d->pPlayer) continue;
      if (!done.count(d->pPlayer)) SumRival(d->pPlayer);
      t->SmallMark += d->pPlayer->SmallMark;
    }
  }
  valuesTaken_ = false;
  for (player* t = pList; t; t = t->next) {
    for (diskplaer* d = t->MemberHead; d; d = d->next)
      if (d->pPlayer) FinishMember(d->pPlayer);
    DeductFouls(t, pGroup->warning_kf, pGroup->warning_type, pGroup->warning_dat);
  }

  BeginCompost(0);
  if (pGroup->ToopType == 1) BeginCompost(1);
  DeleAllPlayDs();
}

void CScoreSum::BeginPkpfCompostMc(player* teams, fGroup* group, structDp* dpList) {
  if (!group) return;
  const BYTE rounds = static_cast<BYTE>(group->Bout);
  Setup(teams, rounds, rounds, group, dpList, nullptr);
  if (!teams) return;
  BuildSeatIndex();
  BeginCompost(0);
  DeleAllPlayDs();
}

bool CScoreSum::SumGrade(player* list, stuctGrade* grades) {
  if (!list) return false;
  for (player* e = list; e; e = e->next) e->NewLevel.clear();
  int lo = 0;
  for (const stuctGrade* g = grades; g; g = g->next) {
    for (player* e = list; e; e = e->next)
      if (e->compositor > lo && static_cast<float>(e->compositor) <= g->compositor)
        e->NewLevel = g->title;
    lo = static_cast<int>(g->compositor);
  }
  return true;
}
