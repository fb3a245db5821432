// Standings: per-entrant totals, total score and rating change, and the
// frame of the whole computation.
#include "engine/ScoreSum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Pairing.h"
#include "matchedit/MainDataSever.h"
#include "platform/parallel.h"

namespace {

bool IsTeamRecord(const player* e) { return e->iType >= 1; }

// The highest points so far, and the lowest that are not 0.
void KeepExtreme(float points, float& max, float& min, bool& minSet) {
  if (points > max) max = points;
  if (points != 0.0f && (!minSet || points < min)) {
    min = points;
    minSet = true;
  }
}

// Below this many entrants a part of the tables' build or of the totals
// handed to another thread costs more than it saves.
constexpr std::size_t kMinBuildPart = 1000;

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

  // A large list of individuals whose rows are all in the flat table is
  // summed in parts side by side: each entrant's totals read only its own
  // rows, and the extremes of the parts are kept in list order.
  const RoundTable& t = roundsList_;
  const std::size_t parts = pf::PartCount(t.Size(), kMinBuildPart);
  const bool plain = parts > 1 && PlainList();
  if (plain) {
    struct Extremes {
      float max = -1.0f, min = -1.0f;
      bool minSet = false;
    };
    std::vector<Extremes> each(parts);
    pf::InParts(t.Size(), parts, [&](std::size_t part, std::size_t from, std::size_t to) {
      Extremes& x = each[part];
      for (std::size_t i = from; i < to; ++i) {
        player* e = t.who[i];
        SumScoreIn(e, &t, static_cast<int>(i));
        KeepExtreme(e->integral, x.max, x.min, x.minSet);
      }
    });
    for (const Extremes& x : each) {
      if (x.max > MaxIntegral) MaxIntegral = x.max;
      if (x.minSet) KeepExtreme(x.min, MaxIntegral, MinIntegral, minSet);
    }
  }

  for (player* e = pList; e && !plain; e = e->next) {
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
  TakeValues();
  flatRivals_ = 0;
  SumRivals();
  valuesTaken_ = false;
  // Every entrant wrote its opponent values through the flat rows (no team
  // record wrote into its members' records): the ranking may read them there.
  roundsList_.oppScoresHeld = flatRivals_ == roundsList_.Size();

  if (plain) {
    pf::InParts(t.Size(), parts, [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) FinishEntrant(t.who[i]);
    });
  }
  for (player* e = pList; e && !plain; e = e->next) {
    // The total score reads the current round's record: fetch the next one's.
    if (e->next && e->next->CurRival) __builtin_prefetch(e->next->CurRival);
    FinishEntrant(e);
    if (!IsTeamRecord(e)) continue;
    for (diskplaer* d = e->MemberHead; d; d = d->next)
      if (d->pPlayer) FinishMember(d->pPlayer);
  }

  BeginCompost(0);
  if (pGroup->ToopType == 1) BeginCompost(1);
  DeleAllPlayDs();
  roundsList_.oppScoresHeld = false;
}

bool CScoreSum::PlainList() const {
  const RoundTable& t = roundsList_;
  const fGroup* g = pGroup;
  // Double round robins read the other entrants, games of a match are
  // loaded through the data manager: those are summed in order.
  if (g->jusum && g->BpType == 2 && g->ToopType == 0) return false;
  if ((g->BpType == 0 || g->BpType == 1) && g->ToopType == 0 && g->Match.Multibureau) return false;
  std::size_t listed = 0;
  for (const player* e = pList; e; e = e->next, ++listed)
    if (IsTeamRecord(e) || e->MemberHead || listed >= t.Size() || t.who[listed] != e) return false;
  return listed == t.Size();
}

void CScoreSum::SumRivals() {
  // Below this many entrants a part handed to another thread costs more
  // than it saves.
  constexpr std::size_t kMinPart = 500;
  const RoundTable& t = roundsList_;
  const std::size_t parts = pf::PartCount(t.Size(), kMinPart);
  // Team records and double round robins read other entrants' records as
  // they go: those lists are summed in order.
  bool apart = parts > 1 && valuesTaken_ && t.oppTable == &t && !OpponentsAreMembers(0) &&
               !(pGroup->jusum && pGroup->BpType == 2 && pGroup->ToopType == 0);
  std::size_t listed = 0;
  for (player* e = pList; e && apart; e = e->next, ++listed)
    if (IsTeamRecord(e) || listed >= t.Size() || t.who[listed] != e) apart = false;
  if (!apart || listed != t.Size()) {
    for (player* e = pList; e; e = e->next) SumRival(e);
    return;
  }
  std::vector<std::size_t> counted(parts, 0);
  pf::InParts(t.Size(), parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
    // Counted on the part's own stack: the parts' counters share a cache
    // line, and a store into it per entrant stalls every other part.
    std::size_t n = 0;
    for (std::size_t i = begin; i < end; ++i) SumRivalIn(t.who[i], &t, static_cast<int>(i), n);
    counted[part] = n;
  });
  for (std::size_t n : counted) flatRivals_ += n;
}

void CScoreSum::Setup(player* list, BYTE curBout, BYTE sumBout, fGroup* group, structDp* dpList,
                      player* members) {
  pList = list;
  CurBout = curBout;
  SumBout = sumBout;
  pGroup = group;
  closed_ = closedRounds_ >= 0 ? closedRounds_ : group->doneBout;
  pDpList = dpList;
  IndexDp();
  pMemberList = members;
  iThs = group->iThs;
  iMinimum = group->iMinimum;
  iMaximal = group->iMaximal;
  MaxIntegral = MaxMemberIntegral = MinIntegral = MinMemberIntegral = -1.0f;
}

void CScoreSum::KeepExtremes(const player* e, bool& minSet) {
  KeepExtreme(e->integral, MaxIntegral, MinIntegral, minSet);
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
  int i = 0;
  const RoundTable* t = RowsOf(e, i);
  SumScoreIn(e, t, i);
}

void CScoreSum::SumScoreIn(player* e, const RoundTable* t, int i) {
  const float start = t ? (t->Begin(i) != t->End(i) ? t->Begin(i)->integral : 0.0f)
                        : (e->RivalHead ? e->RivalHead->integral : 0.0f);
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
    SumScoreOneGame(e, t, i, played);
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
    case RESULT_FORFEITED:
      // A team that forfeits its match has lost it.
      if (counted && matchCounters && IsTeamRecord(e)) ++e->FaiCSum;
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

void CScoreSum::SumScoreOneGame(player* e, const RoundTable* t, int i, int& played) {
  const fGroup* g = pGroup;
  const bool teamGamePoints = g->ToopType == 2 && IsTeamRecord(e);
  const bool flat = t && t->Begin(i) != t->End(i);
  float w = flat ? t->Begin(i)->integral : e->RivalHead ? e->RivalHead->integral : 0.0f;
  int streak = 0;
  auto add = [&](const auto& r) {
    if (r.Bout > SumBout) return;
    if (r.Seat > 0) ++played;
    CountGame(e, g, r.result, r.rival, true, streak);
    AddFide(e, g, r.result, r.rival, r.score);
    w += r.score;
    e->Cumulative += w;
    e->integral += r.score;
    e->zjf += teamGamePoints ? r.jf : r.score;
    if (r.rival == 0 || g->ToopType == 2) e->warning += r.warning;
    CountSecondMover(e, r.order, r.result);
  };
  if (t) {
    for (const FlatRow* r = t->Begin(i); r != t->End(i); ++r) add(*r);
    return;
  }
  for (Rival* r = e->RivalHead; r; r = r->next) add(*r);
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
        player* o = seatsList_.Player(*it);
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
  // The current round counts once it is among the rounds summed: a round
  // paired after them counts for nobody, whatever its record holds (one
  // who sits it out holds no empty result).
  const bool current = e->CurRival && e->CurRival->result != RESULT_NONE && CurBout <= SumBout;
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

void CScoreSum::IndexDp() {
  dpAt_.clear();
  dpFor_ = nullptr;
  dpLast_ = nullptr;
  // The first row in list order whose bound is at least the difference: the
  // differences a row answers are a run from the last one answered to its
  // bound. Bounds beyond any rating difference keep the list walk.
  constexpr int kLargest = 1 << 14;
  for (structDp* d = pDpList; d; d = d->next) {
    if (d->DP >= kLargest) {
      dpAt_.clear();
      return;
    }
    for (int at = int(dpAt_.size()); at <= d->DP; ++at) dpAt_.push_back(d);
    dpLast_ = d;
  }
  dpFor_ = pDpList;
}

structDp* CScoreSum::FindDp(int difference) const {
  if (pDpList && dpFor_ == pDpList && difference >= 0)
    return std::size_t(difference) < dpAt_.size() ? dpAt_[std::size_t(difference)] : dpLast_;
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

void CScoreSum::RoundTable::Walk(std::size_t from, std::size_t to, std::vector<FlatRow>& out) {
  // Each chain is a run of dependent loads from scattered records: walking
  // several chains in step keeps several of those loads in flight at once.
  constexpr std::size_t kLanes = 16;
  std::vector<FlatRow> lane[kLanes];
  for (std::size_t base = from; base < to; base += kLanes) {
    const std::size_t m = std::min(kLanes, to - base);
    Rival* cur[kLanes];
    for (std::size_t j = 0; j < m; ++j) {
      cur[j] = who[base + j]->RivalHead;
      lane[j].clear();
    }
    for (bool any = true; any;) {
      any = false;
      // Ask for every lane's next record (it may straddle two cache lines)
      // before reading any of them.
      for (std::size_t j = 0; j < m; ++j)
        if (cur[j]) {
          __builtin_prefetch(cur[j]);
          __builtin_prefetch(reinterpret_cast<const char*>(cur[j]) + sizeof(Rival) - 1);
        }
      for (std::size_t j = 0; j < m; ++j)
        if (Rival* r = cur[j]) {
          lane[j].push_back(FlatRow{r, r->Seat, r->integral, r->jf, r->score, -1, 0, r->OppScore,
                                    r->Bout, r->rival, r->order, r->result, r->warning, false});
          cur[j] = r->next;
          any = true;
        }
    }
    // Room for the whole range at the rate of its first chains.
    if (base == from) {
      std::size_t first = 0;
      for (std::size_t j = 0; j < m; ++j) first += lane[j].size();
      out.reserve(first * (to - from) / m + first / m + 1);
    }
    for (std::size_t j = 0; j < m; ++j) {
      start[base + j] = static_cast<std::uint32_t>(out.size());
      out.insert(out.end(), lane[j].begin(), lane[j].end());
    }
  }
}

void CScoreSum::RoundTable::Build(player* head) {
  who.clear();
  rows.clear();
  values.clear();
  oppTable = nullptr;
  oppScoresHeld = false;
  for (player* p = head; p; p = p->next) who.push_back(p);
  const std::size_t n = who.size();
  start.assign(n + 1, 0);
  const std::size_t parts = pf::PartCount(n, kMinBuildPart);
  if (parts <= 1) {
    Walk(0, n, rows);
  } else {
    // Each part walks its entrants' chains into rows of its own, numbered
    // from 0; the parts then go into the table one after another, in list
    // order, as one walk would have put them.
    std::vector<std::vector<FlatRow>> partRows(parts);
    std::vector<std::size_t> partFrom(parts + 1, 0);
    pf::InParts(n, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
      partFrom[part] = from;
      Walk(from, to, partRows[part]);
    });
    partFrom[parts] = n;
    std::vector<std::size_t> at(parts + 1, 0);
    for (std::size_t k = 0; k < parts; ++k) at[k + 1] = at[k] + partRows[k].size();
    rows.resize(at[parts]);
    pf::InParts(parts, parts, [&](std::size_t part, std::size_t, std::size_t) {
      std::copy(partRows[part].begin(), partRows[part].end(), rows.begin() + static_cast<std::ptrdiff_t>(at[part]));
      for (std::size_t i = partFrom[part]; i < partFrom[part + 1]; ++i)
        start[i] += static_cast<std::uint32_t>(at[part]);
    });
  }
  start[n] = static_cast<std::uint32_t>(rows.size());

  next_ = 0;
  std::size_t cap = 16;
  while (cap < 2 * n) cap *= 2;
  mask_ = cap - 1;
  slots_.assign(cap, {nullptr, 0});
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t h = (reinterpret_cast<std::uintptr_t>(who[i]) >> 4) * 0x9E3779B97F4A7C15ull >> 20;
    for (h &= mask_; slots_[h].first; h = (h + 1) & mask_)
      if (slots_[h].first == who[i]) break;
    if (!slots_[h].first) slots_[h] = {who[i], static_cast<std::uint32_t>(i)};
  }
}

bool CScoreSum::RoundTable::Refresh(player* head, bool& seatsMoved) {
  std::size_t n = 0;
  for (player* p = head; p; p = p->next, ++n)
    if (n >= who.size() || who[n] != p) return false;
  if (n != who.size()) return false;
  values.clear();
  oppScoresHeld = false;
  next_ = 0;
  // The rows already name every record: they are read side by side, not
  // one chain link after another, and each row's record must still be the
  // one after the row before it.
  const std::size_t parts = pf::PartCount(n, kMinBuildPart);
  std::vector<char> same(parts, 1), moved(parts, 0);
  pf::InParts(n, parts, [&](std::size_t part, std::size_t from, std::size_t to) {
    bool seats = false;
    for (std::size_t i = from; i < to; ++i) {
      const Rival* expect = who[i]->RivalHead;
      for (std::uint32_t k = start[i]; k < start[i + 1]; ++k) {
        if (k + 8 < start[to]) __builtin_prefetch(rows[k + 8].src);
        FlatRow& f = rows[k];
        Rival* r = f.src;
        if (r != expect) {
          same[part] = 0;
          return;
        }
        if (r->Seat != f.Seat || r->Bout != f.Bout) seats = true;
        // The opponents found stay while no row moved to another table.
        f = FlatRow{r, r->Seat, r->integral, r->jf, r->score, f.oppRow, f.oppWho, r->OppScore,
                    r->Bout, r->rival, r->order, r->result, r->warning, f.oppBye};
        expect = r->next;
      }
      if (expect) {
        same[part] = 0;
        return;
      }
    }
    moved[part] = seats;
  });
  for (std::size_t k = 0; k < parts; ++k) {
    if (!same[k]) return false;
    if (moved[k]) seatsMoved = true;
  }
  return true;
}

int CScoreSum::RoundTable::IndexOf(const player* e) const {
  if (slots_.empty() || !e) return -1;
  for (std::size_t k : {next_ - (next_ > 0 ? 1 : 0), next_})
    if (k < who.size() && who[k] == e) {
      next_ = k + 1;
      return static_cast<int>(k);
    }
  std::size_t h = (reinterpret_cast<std::uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15ull >> 20;
  for (h &= mask_; slots_[h].first; h = (h + 1) & mask_)
    if (slots_[h].first == e) {
      next_ = slots_[h].second + 1;
      return static_cast<int>(slots_[h].second);
    }
  return -1;
}

void CScoreSum::RoundTable::TakeValues() {
  values.resize(who.size());
  for (std::size_t i = 0; i < who.size(); ++i) {
    const player* p = who[i];
    values[i] = OppValues{p->integral, p->zjf, p->Fide, p->IRating, values[i].summation, p->sex};
  }
}

void CScoreSum::RoundTable::TakeSummation() {
  values.resize(who.size());
  for (std::size_t i = 0; i < who.size(); ++i) values[i].summation = who[i]->summation;
}

void CScoreSum::SeatIndex::Build(const RoundTable& table, int sumBout) {
  entries_.clear();
  first_.clear();
  keys_.clear();
  maxBout_ = maxSeat_ = 0;
  table_ = &table;
  bye_.assign(table.Size(), 0);
  // The seated rows of each part of the list, in list order; a part reads
  // only the table and writes only its own entrants' bye marks.
  struct Part {
    std::vector<Seated> seated;
    int maxBout = 0, minBout = 1, maxSeat = 0;
  };
  const std::size_t parts = pf::PartCount(table.Size(), kMinBuildPart);
  std::vector<Part> each(parts);
  pf::InParts(table.Size(), parts, [&](std::size_t part, std::size_t from, std::size_t to) {
    Part& out = each[part];
    if (from < to)
      out.seated.reserve((table.start[to] - table.start[from]));
    for (std::size_t i = from; i < to; ++i) {
      bool known = false;
      for (const FlatRow* r = table.Begin(static_cast<int>(i)); r != table.End(static_cast<int>(i)); ++r)
        if (r->Bout <= sumBout && r->Seat > 0) {
          if (!known) {
            bye_[i] = IsByeName(table.who[i]->name);
            known = true;
          }
          out.seated.push_back(Seated{r->Bout, r->Seat,
                                      Entry{static_cast<std::uint32_t>(r - table.rows.data()),
                                            static_cast<std::uint32_t>(i)}});
          out.maxBout = std::max(out.maxBout, static_cast<int>(r->Bout));
          out.minBout = std::min(out.minBout, static_cast<int>(r->Bout));
          out.maxSeat = std::max(out.maxSeat, r->Seat);
        }
    }
  });
  int minBout = 1;
  std::size_t count = 0;
  for (const Part& part : each) {
    maxBout_ = std::max(maxBout_, part.maxBout);
    minBout = std::min(minBout, part.minBout);
    maxSeat_ = std::max(maxSeat_, part.maxSeat);
    count += part.seated.size();
  }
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
    for (const Part& part : each)
      for (const Seated& x : part.seated) ++first_[cell(x) + 1];
    for (std::size_t i = 1; i < first_.size(); ++i) first_[i] += first_[i - 1];
    std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
    for (const Part& part : each)
      for (const Seated& x : part.seated) entries_[next[cell(x)]++] = x.e;
    return;
  }
  std::vector<Seated> seated;
  seated.reserve(count);
  for (const Part& part : each) seated.insert(seated.end(), part.seated.begin(), part.seated.end());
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
  valuesTaken_ = summationTaken_ = false;
  // Kept tables index every round: a row's opponent is looked up only in
  // the cells of its own round, which hold the same rows in the same order
  // whatever rounds are counted.
  const int indexed = keepTables_ ? std::numeric_limits<int>::max() : SumBout;
  bool seatsMoved = false;
  const bool again = tablesKept_ && roundsList_.Refresh(pList, seatsMoved) &&
                     roundsMembers_.Refresh(pMemberList, seatsMoved);
  if (!again) {
    roundsList_.Build(pList);
    roundsMembers_.Build(pMemberList);
  }
  if (!again || seatsMoved) {
    seatsList_.Build(roundsList_, indexed);
    seatsMembers_.Build(roundsMembers_, indexed);
  }
  tablesKept_ = keepTables_;
  // The list's rows meet opponents as the first ranking finds them, the
  // players' rows meet other players.
  // Each entrant's rows are its own: large lists are resolved in parts side
  // by side.
  // Kept tables whose rows all stay at their tables keep the opponents they
  // found: those of rows past the rounds counted are never read.
  const bool found = again && !seatsMoved;
  auto resolve = [&](RoundTable& t, bool members) {
    const RoundTable* was = t.oppTable;
    t.oppTable = members ? &roundsMembers_ : &roundsList_;
    if (found && was == t.oppTable) return;
    const SeatIndex& index = members ? seatsMembers_ : seatsList_;
    pf::InParts(t.Size(), pf::PartCount(t.Size(), 1000), [&](std::size_t, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const player* e = t.who[i];
        for (std::uint32_t k = t.start[i]; k < t.start[i + 1]; ++k) {
          FlatRow& r = t.rows[k];
          r.oppRow = -1;
          r.oppWho = 0;
          r.oppBye = false;
          if (r.Seat <= 0 || r.Bout > indexed) continue;
          auto [it, end] = index.At(r.Bout, r.Seat);
          for (; it != end; ++it)
            if (index.Player(*it) != e) {
              r.oppRow = static_cast<std::int32_t>(it->row);
              r.oppWho = it->who;
              r.oppBye = index.Bye(*it);
              break;
            }
        }
      }
    });
  };
  resolve(roundsList_, OpponentsAreMembers(0));
  resolve(roundsMembers_, true);
}

void CScoreSum::TakeValues() {
  roundsList_.TakeValues();
  roundsMembers_.TakeValues();
  valuesTaken_ = true;
}

const CScoreSum::RoundTable* CScoreSum::FlatFor(const player* e, bool members, int& index) const {
  const RoundTable* want = members ? &roundsMembers_ : &roundsList_;
  for (const RoundTable* t : {&roundsList_, &roundsMembers_})
    if (t->oppTable == want && (index = t->IndexOf(e)) >= 0) return t;
  return nullptr;
}

const CScoreSum::RoundTable* CScoreSum::RowsOf(const player* e, int& index) const {
  for (const RoundTable* t : {&roundsList_, &roundsMembers_})
    if ((index = t->IndexOf(e)) >= 0) return t;
  return nullptr;
}

std::pair<player*, Rival*> CScoreSum::FindOpponent(const player* e, const Rival* r,
                                                   bool members) const {
  const SeatIndex::Hit hit = FindOpponentEntry(e, r, members);
  return {hit.pPlayer, hit.pRival};
}

CScoreSum::SeatIndex::Hit CScoreSum::FindOpponentEntry(const player* e, const Rival* r,
                                                       bool members) const {
  // A table number of 0 or below seats nobody: such rows have no opponent.
  if (!r || r->Seat <= 0 || r->Bout > SumBout) return {};
  const SeatIndex& index = members ? seatsMembers_ : seatsList_;
  auto [it, end] = index.At(r->Bout, r->Seat);
  for (; it != end; ++it)
    if (index.Player(*it) != e) return index.Read(*it);
  return {};
}

bool CScoreSum::OpponentsAreMembers(BYTE second) const {
  if (second) return true;
  // Team-match groups pair their players; a group without a player list
  // pairs the entrants of its own list.
  return pGroup->BpType == 5 && pMemberList != nullptr;
}
