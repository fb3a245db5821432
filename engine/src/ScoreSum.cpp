// Standings: per-entrant totals, total score and rating change, and the
// frame of the whole computation.
#include "engine/ScoreSum.h"

#include <algorithm>
#include <cmath>

#include "engine/Pairing.h"
#include "matchedit/MainDataSever.h"

namespace {

bool IsTeamRecord(const player* e) { return e->iType >= 1; }

std::uint64_t SeatKey(int bout, int seat) {
  return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(bout)) << 32) |
         static_cast<std::uint32_t>(seat);
}

}  // namespace

CScoreSum::CScoreSum(CMainDataSever* dataSever) : pDataSever(dataSever) {}

CScoreSum::~CScoreSum() { DeleAllPlayDs(); }

void CScoreSum::BeginSum(player* list, BYTE curBout, BYTE sumBout, fGroup* group, structDp* dpList,
                         player* members) {
  if (!group) return;
  Setup(list, curBout, sumBout, group, dpList, members);
  if (!list) return;
  BuildSeatIndex();
  bool minSet = false, minMemberSet = false;

  for (player* e = pList; e; e = e->next) {
    SumScore(e);
    std::vector<MemberRow> chain = SetStirDiskplaer(e, SumBout);
    if (!chain.empty()) {
      if (!(pGroup->ToopType == 2 && IsTeamRecord(e))) e->zjf = 0.0f;
      e->Zvic = 0.0f;
      e->victory = e->BackBou = e->vicSum = e->DeuSum = e->FaiSum = e->ConVic = 0;
      for (const MemberRow& mr : chain) {
        player* m = mr.pPlayer;
        SumScore(m);
        if (pGroup->ToopType != 2) e->zjf += m->integral;
        e->victory += m->victory;
        e->BackBou += m->BackBou;
        e->vicSum += m->vicSum;
        e->DeuSum += m->DeuSum;
        e->FaiSum += m->FaiSum;
        if (m->integral > MaxMemberIntegral) MaxMemberIntegral = m->integral;
        if (m->integral != 0.0f && (!minMemberSet || m->integral < MinMemberIntegral)) {
          MinMemberIntegral = m->integral;
          minMemberSet = true;
        }
      }
    }
    KeepExtremes(e, minSet);
  }

  // Every entrant's opponent values first: an opponent's game points must
  // not depend on whether its own foul deduction ran before or after.
  for (player* e = pList; e; e = e->next) SumRival(e);

  for (player* e = pList; e; e = e->next) {
    FinishEntrant(e);
    if (!IsTeamRecord(e)) continue;
    for (diskplaer* d = e->MemberHead; d; d = d->next)
      if (d->pPlayer) FinishMember(d->pPlayer);
  }

  BeginCompost(0);
  if (pGroup->ToopType == 1) BeginCompost(1);
  DeleAllPlayDs();
}

void CScoreSum::Setup(player* list, BYTE curBout, BYTE sumBout, fGroup* group, structDp* dpList,
                      player* members) {
  pList = list;
  CurBout = curBout;
  SumBout = sumBout;
  pGroup = group;
  pDpList = dpList;
  pMemberList = members;
  iThs = group->iThs;
  iMinimum = group->iMinimum;
  iMaximal = group->iMaximal;
  MaxIntegral = MaxMemberIntegral = MinIntegral = MinMemberIntegral = -1.0f;
}

void CScoreSum::KeepExtremes(const player* e, bool& minSet) {
  if (e->integral > MaxIntegral) MaxIntegral = e->integral;
  if (e->integral != 0.0f && (!minSet || e->integral < MinIntegral)) {
    MinIntegral = e->integral;
    minSet = true;
  }
}

void CScoreSum::FinishEntrant(player* e) {
  DeductFouls(e, pGroup->warning_kf, pGroup->warning_type, pGroup->warning_dat);
  SumZdScore(e, MaxIntegral, pGroup->bSumScore, pGroup->bVictory);
  if (!IsTeamRecord(e)) LevelScoreSum(e);
}

void CScoreSum::FinishMember(player* m) {
  DeductFouls(m, pGroup->warning_kf1, pGroup->warning_type1, pGroup->warning_dat1);
  SumZdScore(m, MaxMemberIntegral, pGroup->bSumScore1, pGroup->bVictory1);
  LevelScoreSum(m);
}

void CScoreSum::DeductFouls(player* e, BOOL on, BYTE type, float perFoul) {
  if (!on) return;
  float d = static_cast<float>(e->sumwarning) * perFoul;
  if (d == 0.0f) return;
  switch (type) {
    case 0:
      e->SmallMark -= d;
      break;
    case 1:
      e->Cumulative -= d;
      e->zjf -= d;
      break;
    case 2:
      e->zjf -= d;
      break;
    default:
      break;
  }
}

void CScoreSum::SumScore(player* e) {
  const float start = e->RivalHead ? e->RivalHead->integral : 0.0f;
  e->integral = e->Cumulative = start;
  e->W = e->zjf = e->VictorySum = e->DeuceSum = e->FailSum = 0.0f;
  e->victory = e->BackBou = 0;
  e->SmallMark = 0.0f;
  e->vicSum = e->DeuSum = e->FaiSum = 0;
  e->CycleSum = e->Zvic = 0.0f;
  e->Dqhs = 0;
  e->IRatingSum = e->Ra = e->Dp = e->DpH = e->DpL = e->We = e->WeC = e->DR = 0.0f;
  e->vicCSum = e->DeuCSum = e->FaiCSum = 0;
  e->EffectiveBou = e->Bou = e->ConVic = 0;
  e->Fide = 0.0f;
  e->warning = 0;
  e->bUnplayedDraw = 0;

  const fGroup* g = pGroup;
  if (g->jusum && g->BpType == 2 && g->ToopType == 0) {
    SumScoreDoubleCycle(e);
    return;
  }
  int played = 0;
  if ((g->BpType == 0 || g->BpType == 1) && g->ToopType == 0 && g->Match.Multibureau)
    SumScoreGames(e, played);
  else
    SumScoreOneGame(e, played);
  if (played < SumBout) e->Fide += static_cast<float>(SumBout - played) * g->deuce;
}

namespace {

// Win/draw/loss counters and the win streak of one game.
void CountGame(player* e, const fGroup* g, int result, int rivalKind, bool matchCounters,
               int& streak) {
  const bool counted = !g->bDecrement || rivalKind == 0;
  switch (result) {
    case RESULT_WIN:
      ++streak;
      if (counted) {
        ++e->vicSum;
        if (matchCounters) ++e->vicCSum;
      }
      break;
    case RESULT_LOSS:
      streak = 0;
      if (counted) {
        ++e->FaiSum;
        if (matchCounters) ++e->FaiCSum;
      }
      break;
    case RESULT_DRAW:
      streak = 0;
      if (counted) {
        ++e->DeuSum;
        if (matchCounters) ++e->DeuCSum;
      }
      break;
    default:
      break;
  }
  if (result != RESULT_NONE && result != RESULT_OUT) ++e->Bou;
  e->ConVic = std::max(e->ConVic, streak);
}

// Points with unplayed games counted as draws.
void AddFide(player* e, const fGroup* g, int result, int rivalKind, float score) {
  if (rivalKind == 1 || (rivalKind == 2 && result < 4)) {
    e->Fide += g->deuce;
    e->bUnplayedDraw = 1;
  } else if (result == RESULT_WITHDRAWN || result == RESULT_FORFEITED) {
    e->Fide += g->deuce;
  } else {
    e->Fide += score;
  }
}

void CountSecondMover(player* e, int order, int result) {
  if (order < 1) return;
  if (result != RESULT_NONE && result != RESULT_OUT) ++e->BackBou;
  if (result == RESULT_WIN) ++e->victory;
}

}  // namespace

void CScoreSum::SumScoreOneGame(player* e, int& played) {
  const fGroup* g = pGroup;
  const bool teamGamePoints = g->ToopType == 2 && IsTeamRecord(e);
  float w = e->RivalHead ? e->RivalHead->integral : 0.0f;
  int streak = 0;
  for (Rival* r = e->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    if (r->Seat > 0) ++played;
    CountGame(e, g, r->result, r->rival, true, streak);
    AddFide(e, g, r->result, r->rival, r->score);
    w += r->score;
    e->Cumulative += w;
    e->integral += r->score;
    e->zjf += teamGamePoints ? r->jf : r->score;
    if (r->rival == 0 || g->ToopType == 2) e->warning += r->warning;
    CountSecondMover(e, r->order, r->result);
  }
}

void CScoreSum::SumScoreGames(player* e, int& played) {
  const fGroup* g = pGroup;
  float w = e->RivalHead ? e->RivalHead->integral : 0.0f;
  int streak = 0;
  for (Rival* r = e->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    // Without a data manager (tests, tools) the games already attached count.
    if (pDataSever) pDataSever->LoadRivalScore(r, 2);
    for (const RivalScore* s : r->Games) {
      CountGame(e, g, s->result, s->rival, false, streak);
      AddFide(e, g, s->result, s->rival, s->score);
      CountSecondMover(e, s->order, s->result);
    }
    switch (r->result) {
      case RESULT_WIN:
        ++e->vicCSum;
        break;
      case RESULT_LOSS:
        ++e->FaiCSum;
        break;
      case RESULT_DRAW:
        ++e->DeuCSum;
        break;
      default:
        break;
    }
    w += r->score;
    e->Cumulative += w;
    e->integral += r->score;
    e->zjf += r->jf;
    if (r->rival == 0) e->warning += r->warning;
    if (r->Seat > 0) ++played;
  }
}

void CScoreSum::SumScoreDoubleCycle(player* e) {
  const fGroup* g = pGroup;
  // One slot per other entrant (net wins minus losses against it) and, in an
  // odd field, one for the rounds without an opponent. Only opponents that
  // were actually met earn match points.
  struct Slot {
    int net = 0;
    bool met = false;
  };
  std::unordered_map<const player*, Slot> slots;
  std::vector<const player*> order;
  int others = 0;
  for (player* o = pList; o; o = o->next)
    if (o != e) ++others;
  const bool byeSlot = others % 2 == 0;
  Slot bye;

  float w = e->RivalHead ? e->RivalHead->integral : 0.0f;
  int streak = 0;
  // Rows in round order, so that the win streak follows the calendar.
  for (Rival* r = e->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    if (r->result == RESULT_NONE || r->result == RESULT_OUT) continue;
    std::vector<Slot*> targets;
    if (r->Seat > 0) {
      auto [it, end] = seatsList_.At(r->Bout, r->Seat);
      for (; it != end; ++it) {
        player* o = it->pPlayer;
        if (o == e) continue;
        auto [pos, fresh] = slots.try_emplace(o);
        if (fresh) order.push_back(o);
        targets.push_back(&pos->second);
      }
    }
    if (targets.empty()) {
      if (!byeSlot) continue;
      targets.push_back(&bye);
    }
    for (Slot* s : targets) {
      CountGame(e, g, r->result, r->rival, false, streak);
      s->met = true;
      if (r->result == RESULT_WIN) ++s->net;
      if (r->result == RESULT_LOSS) --s->net;
      w += r->score;
      e->Cumulative += w;
      e->zjf += r->score;
      if (r->rival == 0) e->warning += r->warning;
      CountSecondMover(e, r->order, r->result);
    }
  }
  auto settle = [&](const Slot& s) {
    if (!s.met) return;
    if (s.net >= 1) {
      e->integral += g->victory_c;
      ++e->vicCSum;
    } else if (s.net < 0) {
      e->integral += g->fail_c;
      ++e->FaiCSum;
    } else {
      e->integral += g->deuce_c;
      ++e->DeuCSum;
    }
  };
  for (const player* o : order) settle(slots[o]);
  settle(bye);
}

void CScoreSum::SumZdScore(player* e, float top, BYTE formula, BYTE allWins) {
  e->CycleSum = e->DeuceSum * 0.5f + e->VictorySum;
  if (formula > 2) return;  // no total score of its own: keep it as it stands
  const bool current = e->CurRival && e->CurRival->result != RESULT_NONE;
  const int rounds = formula == 2 ? e->EffectiveBou : CurBout;
  const int r = current ? rounds : rounds - 1;
  const double divisor = 0.5 * top;
  float s;
  if (divisor == 0.0) {
    // Nobody has points yet: the quotient has no value, and a total score of
    // NaN would sort nowhere. Everyone stands at 0.
    s = 0.0f;
  } else {
    const float part = formula == 1 ? e->Cumulative : e->SmallMark;
    s = static_cast<float>(e->integral + part / divisor - r);
  }
  if (pGroup->Match.bNegative && s < 0.0f) s = 0.0f;
  s = static_cast<float>(std::trunc((s + 0.005) * 100.0) / 100.0);
  if (allWins != 0 && e->vicSum == CurBout) s *= 2.0f;
  e->summation = s;
}

void CScoreSum::LevelScoreSum(player* e) {
  if (e->EffectiveBou == 0)
    e->Ra = 0.0f;
  else
    e->Ra = static_cast<float>(
        std::trunc((e->IRatingSum / static_cast<float>(e->EffectiveBou) + 0.05) * 10.0) * 0.1);
  e->Dp = e->Ra - e->IRating;
  const double p = std::trunc((1.0 / (std::pow(10.0, e->Dp / 400.0) + 1.0) + 0.005) * 100.0) * 0.01;
  e->DpH = e->DpL = static_cast<float>(p);
  e->We = static_cast<float>(e->EffectiveBou * p);
  e->WeC = e->W - e->We;
  e->DR = pGroup->Match.eventType == 1 ? e->W : e->WeC * e->K;
}

std::vector<CScoreSum::MemberRow> CScoreSum::SetStirDiskplaer(player* team, int round) const {
  std::vector<MemberRow> chain;
  for (diskplaer* d = team->MemberHead; d; d = d->next) {
    player* m = d->pPlayer;
    if (!m) continue;
    Rival* r = m->FindRival(round);
    auto pos = chain.end();
    if (r && r->Seat >= 0)
      pos = std::find_if(chain.begin(), chain.end(),
                         [&](const MemberRow& c) { return c.pRival && c.pRival->Seat > r->Seat; });
    chain.insert(pos, MemberRow{m, r});
  }
  return chain;
}

structDp* CScoreSum::FindDp(int difference) const {
  structDp* last = nullptr;
  for (structDp* d = pDpList; d; d = d->next) {
    if (d->DP >= difference) return d;
    last = d;
  }
  return last;
}

bool CScoreSum::IsByeName(const std::string& name) {
  // Most names lack the placeholder's first character: no copy for them.
  if (name.find("\xE8\xBD\xAE") == std::string::npos) return false;
  return pairing::WithoutBlanks(name) == "\xE8\xBD\xAE\xE7\xA9\xBA";
}

void CScoreSum::SeatIndex::Build(player* head, int sumBout) {
  entries_.clear();
  first_.clear();
  keys_.clear();
  maxBout_ = maxSeat_ = 0;
  // One walk over the scattered round records; the rest works on the copy.
  struct Seated {
    int bout;
    int seat;
    Entry e;
  };
  std::vector<Seated> seated;
  int minBout = 1;
  for (player* p = head; p; p = p->next) {
    bool bye = false, known = false;
    for (Rival* r = p->RivalHead; r; r = r->next)
      if (r->Bout <= sumBout && r->Seat > 0) {
        if (!known) {
          bye = IsByeName(p->name);
          known = true;
        }
        seated.push_back(Seated{r->Bout, r->Seat, Entry{p, r, bye}});
        maxBout_ = std::max(maxBout_, static_cast<int>(r->Bout));
        minBout = std::min(minBout, static_cast<int>(r->Bout));
        maxSeat_ = std::max(maxSeat_, r->Seat);
      }
  }
  const std::size_t count = seated.size();
  entries_.resize(count);
  // Table numbers run from 1 to about half the field: one cell per table of
  // each round, filled in list order by counting (stable, linear).
  const std::uint64_t cells =
      static_cast<std::uint64_t>(maxBout_ + 1) * static_cast<std::uint64_t>(maxSeat_ + 1);
  dense_ = minBout >= 1 && cells <= 4 * static_cast<std::uint64_t>(count) + 4096;
  if (dense_) {
    auto cell = [this](const Seated& x) {
      return static_cast<std::size_t>(x.bout) * static_cast<std::size_t>(maxSeat_ + 1) +
             static_cast<std::size_t>(x.seat);
    };
    first_.assign(static_cast<std::size_t>(cells) + 1, 0);
    for (const Seated& x : seated) ++first_[cell(x) + 1];
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    for (const Seated& x : seated) entries_[next[cell(x)]++] = x.e;
    return;
  }
  std::stable_sort(seated.begin(), seated.end(), [](const Seated& a, const Seated& b) {
    return SeatKey(a.bout, a.seat) < SeatKey(b.bout, b.seat);
  });
  keys_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    keys_[i] = SeatKey(seated[i].bout, seated[i].seat);
    entries_[i] = seated[i].e;
  }
}

std::pair<const CScoreSum::SeatIndex::Entry*, const CScoreSum::SeatIndex::Entry*>
CScoreSum::SeatIndex::At(int bout, int seat) const {
  const Entry* base = entries_.data();
  if (dense_) {
    if (bout < 1 || bout > maxBout_ || seat < 1 || seat > maxSeat_) return {base, base};
    const std::size_t c =
        static_cast<std::size_t>(bout) * static_cast<std::size_t>(maxSeat_ + 1) + static_cast<std::size_t>(seat);
    return {base + first_[c], base + first_[c + 1]};
  }
  const std::uint64_t key = SeatKey(bout, seat);
  auto lo = std::lower_bound(keys_.begin(), keys_.end(), key);
  auto hi = lo;
  while (hi != keys_.end() && *hi == key) ++hi;
  return {base + (lo - keys_.begin()), base + (hi - keys_.begin())};
}

void CScoreSum::BuildSeatIndex() {
  seatsList_.Build(pList, SumBout);
  seatsMembers_.Build(pMemberList, SumBout);
}

std::pair<player*, Rival*> CScoreSum::FindOpponent(const player* e, const Rival* r,
                                                   bool members) const {
  const SeatIndex::Entry* hit = FindOpponentEntry(e, r, members);
  if (!hit) return {nullptr, nullptr};
  return {hit->pPlayer, hit->pRival};
}

const CScoreSum::SeatIndex::Entry* CScoreSum::FindOpponentEntry(const player* e, const Rival* r,
                                                                bool members) const {
  // A table number of 0 or below seats nobody: such rows have no opponent.
  if (!r || r->Seat <= 0 || r->Bout > SumBout) return nullptr;
  const SeatIndex& index = members ? seatsMembers_ : seatsList_;
  auto [it, end] = index.At(r->Bout, r->Seat);
  for (; it != end; ++it)
    if (it->pPlayer != e) return it;
  return nullptr;
}

bool CScoreSum::OpponentsAreMembers(BYTE second) const {
  if (second) return true;
  // Team-match groups pair their players; a group without a player list
  // pairs the entrants of its own list.
  return pGroup->BpType == 5 && pMemberList != nullptr;
}
