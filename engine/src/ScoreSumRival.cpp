// Standings: the values that depend on an entrant's opponents (opponents'
// score and its cut variants, rating sums, team Berger values, first-board
// values).
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "engine/ScoreSum.h"
#include "matchedit/rounds.h"

namespace {

bool IsTeamRecord(const player* e) { return e->iType >= 1; }

// The highest (or lowest) opponent values kept for the cut tie-breaks. Values
// are kept approximately: an offered value takes the first slot, going round
// from the slot after the last one filled, that is empty or that it beats.
class CutList {
 public:
  CutList(int slots, bool top) : n_(std::max(slots, 0)), top_(top) {
    if (n_ > kInline) {
      heap_.resize(static_cast<std::size_t>(n_));
      heapSorted_.resize(static_cast<std::size_t>(n_));
    }
  }

  void Offer(float v) { Offer(v, n_); }
  void Offer(float v, int tries) {
    std::optional<float>* values = Slots();
    for (int k = 0; k < tries && k < n_; ++k) {
      const int i = (start_ + k) % n_;
      std::optional<float>& slot = values[i];
      if (!slot || (top_ ? *slot < v : *slot > v)) {
        slot = v;
        start_ = (i + 1) % n_;
        return;
      }
    }
  }
  // The kept values best first (highest for the top list, lowest for the
  // bottom list); an empty slot counts as 0. Good until the next call.
  std::span<const float> Sorted() const {
    float* out = n_ > kInline ? heapSorted_.data() : sorted_;
    const std::optional<float>* values = n_ > kInline ? heap_.data() : inline_;
    for (int i = 0; i < n_; ++i) out[i] = values[i].value_or(0.0f);
    if (top_)
      std::sort(out, out + n_, std::greater<float>());
    else
      std::sort(out, out + n_);
    return {out, static_cast<std::size_t>(n_)};
  }

 private:
  // Every entrant keeps two lists: the usual few slots live on the stack,
  // not in two allocations per entrant and computation.
  static constexpr int kInline = 8;
  std::optional<float>* Slots() { return n_ > kInline ? heap_.data() : inline_; }
  std::optional<float> inline_[kInline];
  mutable float sorted_[kInline] = {};
  std::vector<std::optional<float>> heap_;
  mutable std::vector<float> heapSorted_;
  int n_;
  int start_ = 0;
  bool top_;
};

void ResetOpponentValues(player* e) {
  e->SmallMark = e->dszjf = e->VictorySum = e->DeuceSum = e->FailSum = 0.0f;
  e->MaxDsf = -1.0f;
  e->average = e->average_1 = e->average_2 = e->MinDsf = 0.0f;
  e->MinDsfBou = e->EffectiveBou = 0;
  e->IRatingSum = e->Dp = e->Berger = e->stts = e->headjf = e->Winrate = 0.0f;
  e->headVic = e->headDeu = e->headFai = 0;
  e->AbSeriesSum = 0;
  e->Zvic = 0.0f;
  e->Dqhs = e->qiands = 0;
  e->qianjf = 0.0f;
  e->qianjfsum = 0;
  e->qiandsStr.clear();
  e->Ra = e->DpH = e->DpL = e->We = e->WeC = e->DR = 0.0f;
  e->VVictorySum = e->FFailSum = 0.0f;
  for (XhLeg& leg : e->XhAssistant) {
    leg.integral = leg.CycleSum = leg.Zvic = 0.0f;
    leg.vicSum = leg.DeuSum = leg.warningsum = leg.BackBou = leg.Dqhs = leg.victory = 0;
  }
}

// The cut variants of the opponents' score, from the final opponents' score.
void FinishCuts(player* e, const CutList& top, const CutList& bottom, int iMaximal, int iMinimum) {
  const std::span<const float> t = top.Sorted();
  const std::span<const float> b = bottom.Sorted();
  float cut = 0.0f;
  for (int i = 0; i < iMaximal && i < static_cast<int>(t.size()); ++i)
    cut += t[static_cast<std::size_t>(i)];
  for (int i = 0; i < iMinimum && i < static_cast<int>(b.size()); ++i)
    cut += b[static_cast<std::size_t>(i)];
  e->average = std::max(0.0f, e->SmallMark - cut);
  e->average_1 = std::max(0.0f, e->SmallMark - (t[0] + b[0]));
  e->average_2 = std::max(0.0f, e->SmallMark - (t[0] + t[1] + b[0] + b[1]));
  e->MinDsf = e->SmallMark;
  e->MinDsfBou = 0;
}

// The record behind a round row.
Rival* SrcOf(const Rival& r) { return const_cast<Rival*>(&r); }
template <class Row>
Rival* SrcOf(const Row& r) {
  return r.src;
}

// Opponents' score of a round without a real game (or lost by forfeit) by
// the compensation method: `own` is the entrant's row, `opp` the opponent's
// (null without one); either a record or its flat copy. `closed` counts the
// rounds closed.
template <class Own, class Opp>
float Svon(const fGroup& g, int closed, float value, const Own& own, const Opp* opp) {
  const float D = g.deuce;
  const float later = static_cast<float>(closed - own.Bout + 1) * D;
  if (opp && own.rival == 0 && opp->result != RESULT_WITHDRAWN &&
      opp->result != RESULT_FORFEITED) {
    if (own.result != RESULT_WITHDRAWN && own.result != RESULT_FORFEITED) return value;
    // The entrant forfeited: the opponent's points after the round plus a
    // draw for every later round.
    return later + opp->score + opp->integral;
  }
  // No real opponent: the entrant's own points before the round plus a draw
  // for this and every later round.
  return later + own.integral;
}

}  // namespace

void CScoreSum::SumRival(player* e) { SumRivalIn(e, nullptr, 0, flatRivals_); }

void CScoreSum::SumRivalIn(player* e, const RoundTable* flat, int at, std::size_t& flatCount) {
  ResetOpponentValues(e);
  const fGroup* g = pGroup;
  if (g->jusum && g->BpType == 2 && g->ToopType == 0) {
    SumRivalDoubleCycle(e);
    return;
  }
  const int maxCut = std::max(iMaximal, 0);
  const int minCut = std::max(iMinimum, 0);
  CutList top(std::max(maxCut, 2), true);
  CutList bottom(std::max(minCut, 2), false);
  float adjusted = 0.0f;  // opponents' values as adjusted by the compensation method
  float byeSum = 0.0f;
  std::optional<float> teamMin;

  const bool team = IsTeamRecord(e);
  if (team) SumheadRivalChile(e, e->headjf, e->Winrate, e->headVic, e->headDeu, e->headFai);

  // One round of `e` (a record or its flat copy) against its opponent `o`
  // (row `r2`, values `ov`); returns the round's opponent value.
  auto visit = [&](const auto& r, const auto* r2, player* o, const OppValues* ov,
                   bool bye) -> float {
    if (r.result == RESULT_OUT) return 0.0f;
    if (bye) {
      SrcOf(r)->rival = 3;
      if (team)
        for (diskplaer* d = e->MemberHead; d; d = d->next)
          if (d->pPlayer)
            if (Rival* mr = d->pPlayer->FindRival(r.Bout)) mr->rival = 1;
      return 0.0f;
    }
    if (o) {
      float oppScore = 0.0f;
      const bool hasResult = r.result != RESULT_NONE;
      if (team && hasResult) {
        float v = 0.0f;
        SumRivalChile(e, o, r.Bout, v);
        e->Berger += v;
        e->stts += v;
        teamMin = teamMin ? std::min(*teamMin, v) : v;
        SumAbSeries(e, SrcOf(r), r2 ? SrcOf(*r2) : nullptr);
      }
      if (r.result == RESULT_WIN) e->VictorySum += ov->integral;
      if (r.result == RESULT_DRAW) e->DeuceSum += ov->integral;
      if (r.result == RESULT_LOSS) e->FailSum += ov->integral;
      if (hasResult &&
          !(g->BpType == 0 && g->Match.bWaiverCp && r.result >= 4 && r2->result >= 4)) {
        e->SmallMark += ov->integral;
        e->dszjf += ov->zjf;
        oppScore = ov->integral;
      }
      // The opponent's row is read only when the forfeit rule asks for it.
      RateResult(e, ov->IRating, ov->sex, r.result, g->bDecrement && r2 ? r2->result : -1,
                 g->bDecrement, true);
      // A paired game without a result yet has no opponent value: it would
      // otherwise enter the cut lists while staying out of the score itself.
      if (!hasResult) return oppScore;
      float v = ov->integral;
      if (g->fide == 1)
        v = ov->Fide;
      else if (g->fide == 2 &&
               (r.rival != 0 || r.result == RESULT_WITHDRAWN || r.result == RESULT_FORFEITED))
        v = Svon(*g, closed_, ov->integral, r, r2);
      adjusted += v;
      top.Offer(v);
      bottom.Offer(v);
      e->MaxDsf = std::max(e->MaxDsf, v);
      return oppScore;
    }
    if (r.result != RESULT_WIN && r.result != RESULT_DRAW) return 0.0f;

    // A bye or an unplayed round that scored: compensation for the missing opponent.
    const float R = static_cast<float>(
        (e->CurRival && e->CurRival->result != RESULT_NONE) ? SumBout : SumBout - 1);
    float h = 0.0f;
    switch (g->bBoutNullType) {
      case 0:
        h = R * 0.5f;
        break;
      case 1:
        h = R - static_cast<float>(r.Bout) + 1.0f;
        break;
      case 2:
        h = R - static_cast<float>(r.Bout);
        break;
      case 3:
        if (MinIntegral > 0.0f) h = MinIntegral;
        break;
      case 4:
        if (MinIntegral > 0.0f) h = MinIntegral * 0.5f;
        break;
      case 5:
        h = g->fBoutNulldat;
        break;
      case 6:
        h = e->Auxiliary;
        break;
      case 7:
        for (const BoutUpPoints* up : g->UpPointsList)
          if (up && up->Bout == r.Bout) {
            h = up->UpPoints;
            break;
          }
        break;
      default:
        break;
    }
    byeSum += h;
    float s = 0.0f;
    if (g->fide == 2) {
      s = Svon(*g, closed_, 0.0f, r, static_cast<decltype(r2)>(nullptr));
      adjusted += s;
    }
    if (g->bBoutNull) {
      teamMin = 0.0f;
      top.Offer(s + byeSum);
      bottom.Offer(s + byeSum);
      e->MaxDsf = std::max(e->MaxDsf, s + byeSum);
    } else {
      byeSum = s;
      bottom.Offer(byeSum, minCut);
    }
    return 0.0f;
  };

  const bool members = OpponentsAreMembers(0);
  const int rounds = closed_ + 1;
  int examined = 0;
  int i = 0;
  // The flat rows once the opponents' values are final; team records (few,
  // and reading their members' chains) walk their own chain.
  if (flat) i = at;
  if (const RoundTable* t = flat ? flat : valuesTaken_ && !team ? FlatFor(e, members, i) : nullptr) {
    const RoundTable& ot = *t->oppTable;
    // The next entrant's records get this one's opponent values written
    // into them: fetch them now, so those writes do not wait on memory.
    if (static_cast<std::size_t>(i) + 1 < t->Size())
      for (const FlatRow* r = t->Begin(i + 1); r != t->End(i + 1); ++r)
        __builtin_prefetch(&r->src->OppScore, 1);
    for (const FlatRow* r = t->Begin(i); r != t->End(i); ++r) {
      if (r->Bout > SumBout || examined >= rounds) break;
      ++examined;
      const bool met = r->oppRow >= 0;
      const FlatRow* r2 = met ? &ot.rows[static_cast<std::size_t>(r->oppRow)] : nullptr;
      player* o = met && !r->oppBye ? ot.who[r->oppWho] : nullptr;
      r->OppScore = r->src->OppScore =
          visit(*r, r2, o, o ? &ot.values[r->oppWho] : nullptr, met && r->oppBye);
    }
    ++flatCount;
  } else {
    for (Rival* r = e->RivalHead; r; r = r->next) {
      if (r->Bout > SumBout || examined >= rounds) break;
      ++examined;
      r->OppScore = 0.0f;
      const SeatIndex::Hit hit =
          r->result == RESULT_OUT ? SeatIndex::Hit{} : FindOpponentEntry(e, r, members);
      OppValues ov{};
      if (const player* o = hit.pPlayer)
        ov = OppValues{o->integral, o->zjf, o->Fide, o->IRating, o->summation, o->sex};
      r->OppScore = visit(*r, static_cast<const Rival*>(hit.pRival), hit.bye ? nullptr : hit.pPlayer,
                          hit.pPlayer ? &ov : nullptr, hit.bye);
    }
  }

  if (g->fide != 0) e->SmallMark = adjusted;
  if (g->bBoutNull) e->SmallMark += byeSum;
  FinishCuts(e, top, bottom, maxCut, minCut);
  if (teamMin) e->stts -= *teamMin;
}

void CScoreSum::SumRivalDoubleCycle(player* e) {
  const fGroup* g = pGroup;
  const int maxCut = std::max(iMaximal, 0);
  const int minCut = std::max(iMinimum, 0);
  CutList top(std::max(maxCut, 2), true);
  CutList bottom(std::max(minCut, 2), false);
  float adjusted = 0.0f;

  struct Slot {
    player* o = nullptr;
    Rival* last = nullptr;  // the opponent's last row against e
    int net = 0;
    bool met = false;
  };
  std::vector<Slot> slots;
  std::unordered_map<const player*, std::size_t> slotOf;
  for (player* o = pList; o; o = o->next)
    if (o != e) {
      slotOf[o] = slots.size();
      slots.push_back(Slot{o});
    }
  const bool hasByeSlot = slots.size() % 2 == 0;
  const std::size_t slotCount = slots.size() + (hasByeSlot ? 1 : 0);
  bool byeUsed = false;

  for (Rival* r = e->RivalHead; r; r = r->next) {
    if (r->Bout > SumBout) continue;
    r->OppScore = 0.0f;
    if (r->result == RESULT_NONE || r->result == RESULT_OUT) continue;
    bool found = false;
    if (r->Seat > 0) {
      auto [it, end] = seatsList_.At(r->Bout, r->Seat);
      for (; it != end; ++it) {
        const SeatIndex::Hit h = seatsList_.Read(*it);
        player* o = h.pPlayer;
        Rival* orow = h.pRival;
        if (o == e) continue;
        if (IsByeName(o->name)) {
          // The placeholder is no opponent: the round counts as a bye.
          r->rival = 1;
          continue;
        }
        Slot& s = slots[slotOf[o]];
        s.met = true;
        s.last = orow;
        if (r->result == RESULT_WIN) ++s.net;
        if (r->result == RESULT_LOSS) --s.net;
        RateGame(e, o, r, orow, g->bDecrement, false);
        found = true;
      }
    }
    if (!found && hasByeSlot) byeUsed = true;
  }

  for (XhLeg& leg : e->XhAssistant) leg.VictorySum = leg.DeuceSum = 0.0f;
  const Rival* first = e->RivalHead;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    if (!s.met) continue;
    player* o = s.o;
    XhLeg& leg = e->XhAssistant[i < slotCount / 2 ? 0 : 1];
    if (s.net >= 1) {
      e->VictorySum += o->integral;
      leg.VictorySum += o->integral;
    } else if (s.net == 0) {
      e->DeuceSum += o->integral;
      leg.DeuceSum += o->integral;
    } else {
      e->FailSum += o->integral;
    }
    e->SmallMark += o->integral;
    e->dszjf += o->zjf;
    float v = o->integral;
    if (g->fide == 1) {
      v = o->Fide;
    } else if (g->fide == 2 && first) {
      v = first->rival != 0 ? SumSvon(0.0f, first, nullptr) : SumSvon(o->integral, first, s.last);
    }
    adjusted += v;
    e->MaxDsf = std::max(e->MaxDsf, v);
    if (v != 0.0f) {
      top.Offer(v);
      bottom.Offer(v);
    }
  }
  if (byeUsed && g->fide == 2 && first && first->result != RESULT_NONE) {
    const float v = SumSvon(0.0f, first, nullptr);
    top.Offer(v);
    bottom.Offer(v);
  }

  if (g->fide != 0) e->SmallMark = adjusted;
  FinishCuts(e, top, bottom, maxCut, minCut);
}

float CScoreSum::SumSvon(float value, const Rival* own, const Rival* opp) const {
  return Svon(*pGroup, closed_, value, *own, opp);
}

void CScoreSum::RateGame(player* e, player* o, const Rival* own, const Rival* opp, BOOL decrement,
                         bool addRatings) {
  RateResult(e, o->IRating, o->sex, own->result, opp ? opp->result : -1, decrement, addRatings);
}

void CScoreSum::RateResult(player* e, float oRating, int oSex, int ownResult, int oppResult,
                           BOOL decrement, bool addRatings) {
  if (ownResult == RESULT_NONE) return;
  if (decrement && oppResult >= 4) return;
  const fGroupMatch& m = pGroup->Match;
  if (!(m.MinIRating < e->IRating || m.MinIRating < oRating)) return;
  if (m.eventType == 1) {
    const float d = oRating - e->IRating;
    e->Dp = d;
    const structDp* row = FindDp(static_cast<int>(std::fabs(d)));
    if (row) {
      if (oRating <= e->IRating) {
        if (ownResult == RESULT_WIN) e->W += row->W;
        if (ownResult == RESULT_LOSS) e->W += row->N;
      } else {
        if (ownResult == RESULT_WIN) e->W -= row->N;
        if (ownResult == RESULT_LOSS) e->W -= row->W;
      }
    } else if (ownResult == RESULT_WIN) {
      e->W += 1.0f;
    }
  } else {
    if (ownResult == RESULT_WIN) e->W += 1.0f;
    if (ownResult == RESULT_DRAW) e->W += 0.5f;
  }
  ++e->EffectiveBou;
  if (addRatings) {
    if (m.RatingType == 1 && e->sex != 0 && oSex == 0 && oRating < 2300.0f)
      e->IRatingSum += 2300.0f;
    else
      e->IRatingSum += oRating;
  }
}

void CScoreSum::SumRivalChile(player* e, player* o, int round, float& out) {
  const fGroup* g = pGroup;
  if (round == 1)
    for (diskplaer* d = e->MemberHead; d; d = d->next) {
      player* x = d->pPlayer;
      if (!x) continue;
      x->VictorySum = x->DeuceSum = x->FailSum = 0.0f;
      x->EffectiveBou = x->AbSeriesSum = 0;
      x->SmallMark = x->CycleSum = x->IRatingSum = x->Ra = x->Dp = x->DpH = x->DpL = 0.0f;
      x->We = x->WeC = x->DR = x->W = 0.0f;
      x->MaxDsf = x->MinDsf = -1.0f;
    }
  float S = 0.0f;
  int wins = 0, draws = 0, losses = 0;
  for (diskplaer* d = e->MemberHead; d; d = d->next) {
    player* x = d->pPlayer;
    if (!x) continue;
    Rival* r = x->FindRival(round);
    if (!r) continue;
    r->OppScore = 0.0f;
    if (r->Seat > iThs) continue;
    player* y = nullptr;
    Rival* r2 = nullptr;
    for (diskplaer* od = o->MemberHead; od && !y; od = od->next)
      if (od->pPlayer)
        if (Rival* cand = od->pPlayer->FindRival(round); cand && cand->Seat == r->Seat) {
          y = od->pPlayer;
          r2 = cand;
        }
    if (!y) continue;
    if (r->result == RESULT_WIN) {
      x->VictorySum += y->integral;
      ++wins;
    } else if (r->result == RESULT_DRAW) {
      x->DeuceSum += y->integral;
      ++draws;
    } else if (r->result == RESULT_LOSS) {
      x->FailSum += y->integral;
      ++losses;
    }
    S += r->score;
    if (r->result != RESULT_NONE &&
        !(g->BpType == 0 && g->Match.bWaiverCp && r->result >= 4 && r2->result >= 4)) {
      x->SmallMark += y->integral;
      r->OppScore = y->integral;
    }
    RateGame(x, y, r, r2, g->bDecrement1, true);
  }
  for (diskplaer* d = e->MemberHead; d; d = d->next)
    if (d->pPlayer) {
      d->pPlayer->MinDsf = d->pPlayer->SmallMark;
      d->pPlayer->MinDsfBou = 0;
    }
  if (g->Match.Berger_type != 1) {
    out = S * o->integral;
  } else {
    const int games = wins + draws + losses;
    out = games == 0 ? 0.0f
                     : (static_cast<float>(draws) * 0.5f + static_cast<float>(wins)) * o->zjf /
                           static_cast<float>(games);
  }
}

void CScoreSum::SumheadRivalChile(player* e, float& points, float& rate, int& wins, int& draws,
                                  int& losses) const {
  for (diskplaer* d = e->MemberHead; d; d = d->next) {
    if (!d->pPlayer) continue;
    for (const Rival* r = d->pPlayer->RivalHead; r; r = r->next) {
      if (r->Seat != 1 || r->Bout > SumBout) continue;
      points += r->score;
      if (r->result == RESULT_WIN) ++wins;
      if (r->result == RESULT_DRAW) ++draws;
      if (r->result == RESULT_LOSS) ++losses;
    }
  }
  const int games = wins + draws + losses;
  if (games != 0)
    rate =
        (static_cast<float>(draws) * 0.5f + static_cast<float>(wins)) / static_cast<float>(games);
}

void CScoreSum::SumAbSeries(player* e, const Rival* own, const Rival* opp) const {
  if (!(pGroup->BsType == 0 || pGroup->ToopType == 2)) return;
  if (!own || !opp) return;
  if (opp->warning < own->warning) e->AbSeriesSum += own->warning - opp->warning;
}
