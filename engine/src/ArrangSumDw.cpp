// The points-system pairer: score groups and pre-set pairings, the window
// driver with its searches for the three methods, the colour rules, the
// float rebalancing and the write-back of the round records.
#include "engine/ArrangSumDw.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <memory>
#include <random>
#include <utility>

#include "PairingSides.h"

namespace {

using pairing::kScoreEps;
constexpr float kNull = pairing::kNullScoreNew;

bool IsNull(const player* p) { return p && p->WorkValue > 0; }
float Score(const player* p) {
  if (IsNull(p)) return kNull;
  return p->CurRival ? p->CurRival->integral : 0.0f;
}
bool Near(float a, float b) { return std::fabs(a - b) <= kScoreEps; }

using Pair = std::pair<player*, player*>;

struct Desk {
  std::vector<player*> ps;
  float scoreSum = 0, scoreMax = 0, scoreMin = 0;
  int numberSum = 0, numberMax = 0, numberMin = 0;
  int balanceMax = 0, runMax = 0;
  float keySum = 0, keyMax = 0, keyMin = 0;
  std::vector<Pair> excluded;
};
using DeskPtr = std::unique_ptr<Desk>;
using DeskList = std::vector<DeskPtr>;

struct ScoreGroup {
  float score = 0;
  std::vector<player*> players;
};

struct Window {
  int tables = 0, weakPos = 0, weakNeg = 0, players = 0, neutral = 0, allowed = 0, strongPos = 0,
      strongNeg = 0, fastTables = 0;
  bool windowCut = false, byeHere = false;
  int carried = 0, reopenCount = 0, mergeCount = 0;
  float mergedScore = 0, previousEnd = 0;
  std::vector<float> mergedScores;
  bool floatBalance = false, colourCheck = true, useRun = true, strictColour = false, longRunsFirst = false,
       oneMoreTry = true;
  int evite = 0, searchMode = 0;
  std::vector<player*> window;  // pairing order found by the search
  ScoreGroup group;             // the entrants being worked on; its score is the window's
  std::vector<Pair>* excluded = nullptr;
  int greedyConflicts = 0;
  // Set by the first-against-last and halves searches: the tables found
  // (second null for a bye) and the entrants that wait for later windows.
  bool pairsReady = false;
  std::vector<std::pair<player*, player*>> pairs;
  std::vector<player*> rest;
};

void AddScore(std::vector<float>& list, float s) {
  for (float x : list)
    if (Near(x, s)) return;
  list.push_back(s);
}

}  // namespace

struct CArrangSumDw::Pass {
  CArrangSumDw& o;
  int bout = 0, method = 0, order = 0, eviteRound = 0;
  bool move = false, tcNull = false, waiver = false;
  std::vector<ScoreGroup> groups;  // highest score first
  DeskList deskTop, deskBottom, deskTrial, deskForced, deskPreferredBye;
  std::vector<player*> draw;  // round-1 random draw numbers, by entrant
  int totalEntrants = 0;
  long guard = 0;

  explicit Pass(CArrangSumDw& owner) : o(owner) {}

  bool Stopped() const { return o.Stopped(); }

  // ---------------------------------------------------------------- keys

  float SecondKey(const player* p) const {
    switch (o.pGroup->bArrangeLy) {
      case 0:
        return (o.pGroup->ToopType == 2 || o.pGroup->ToopType == 3) ? p->zjf : 0.0f;
      case 1:
        return p->SmallMark;
      case 2:
        return (p->CurRival && p->CurRival->prev) ? static_cast<float>(p->CurRival->prev->compositor) : 0.0f;
      default:
        return 0.0f;
    }
  }

  // Whether `a` comes before `b` in the entrant order under `flags`.
  bool Before(const player* a, const player* b, int flags) const {
    if (bout == 1 && method == 3) {
      if (IsNull(b)) return true;
      return a->CurRival && b->CurRival && a->CurRival->Seat < b->CurRival->Seat;
    }
    if (bout == 1 && method == 4) {
      if (IsNull(b)) return true;
      const int la = pairing::LevelValue(a), lb = pairing::LevelValue(b);
      if (la != lb) return la < lb;
      return a->number < b->number;
    }
    const float sa = Score(a), sb = Score(b);
    if (!(flags & kNoScore) && std::fabs(sa - sb) > kScoreEps) return (flags & kLowScore) ? sa < sb : sa > sb;
    if (flags & kMoreDown) {
      if (a->Move2Sum != b->Move2Sum) return a->Move2Sum > b->Move2Sum;
    } else if (flags & kFewerUp) {
      if (a->Move1Sum != b->Move1Sum) return a->Move1Sum < b->Move1Sum;
    }
    const int k = flags & 0x06;
    if (k) {
      auto cmp = [&](int va, int vb, bool& decided) {
        if (k == 0x06) {
          va = std::abs(va);
          vb = std::abs(vb);
        }
        decided = va != vb;
        return k == 0x04 ? va < vb : va > vb;
      };
      bool d = false;
      bool r = cmp(a->ColorBalance, b->ColorBalance, d);
      if (d) return r;
      if (!o.xhBalance) {
        r = cmp(a->ColorRun, b->ColorRun, d);
        if (d) return r;
        auto lean = [](const player* p) {
          return (p->ColorBalance > 0 && p->ColorRun > 0) || (p->ColorBalance < 0 && p->ColorRun < 0) ? 1 : 0;
        };
        r = cmp(lean(a), lean(b), d);
        if (d) return r;
      }
    }
    if (method == 0) {
      if (bout % 2 == 0) {
        if (IsNull(b) && !IsNull(a)) return true;
      } else if (IsNull(a) && !IsNull(b)) {
        return true;
      }
    } else if (IsNull(a) && !IsNull(b)) {
      return true;
    }
    const float ka = SecondKey(a), kb = SecondKey(b);
    if (std::fabs(ka - kb) > kScoreEps) {
      bool higher = o.pGroup->bArrangeLy != 2;
      if (method != 0 && (flags & kReverse)) higher = !higher;
      return higher ? ka > kb : ka < kb;
    }
    bool ascending;
    if (method == 0 && bout % 2 == 0)
      ascending = (flags & kReverse) ? true : (o.bFromBottom != 0);
    else
      ascending = (flags & kReverse) ? false : !o.bFromBottom;
    return ascending ? a->number < b->number : a->number > b->number;
  }

  // Selection sort that exchanges places: equal entrants may change order.
  void Sort(std::vector<player*>& v, int flags, size_t from = 0) const {
    for (size_t i = from; i < v.size(); ++i) {
      size_t choice = i;
      for (size_t j = i + 1; j < v.size(); ++j)
        if (Before(v[j], v[choice], flags)) choice = j;
      std::swap(v[i], v[choice]);
    }
  }

  bool DeskBefore(const Desk& a, const Desk& b) const {
    if (a.ps.size() != b.ps.size()) return a.ps.size() > b.ps.size();
    if (std::fabs(a.scoreMax - b.scoreMax) > kScoreEps) return a.scoreMax > b.scoreMax;
    if (bout == 1 && method == 3) return false;
    if (std::fabs(a.scoreSum - b.scoreSum) > kScoreEps) return a.scoreSum > b.scoreSum;
    const int ly = o.pGroup->bArrangeLy;
    if ((ly == 0 || ly == 1 || ly == 2) && std::fabs(a.keyMax - b.keyMax) > kScoreEps)
      return ly == 2 ? a.keyMax < b.keyMax : a.keyMax > b.keyMax;
    if (method == 1) return a.numberMax > b.numberMax;
    if (method == 0) return false;
    return a.numberMin < b.numberMin;
  }

  void SortDesks(DeskList& v) const {
    for (size_t i = 0; i < v.size(); ++i) {
      size_t choice = i;
      for (size_t j = i + 1; j < v.size(); ++j)
        if (DeskBefore(*v[j], *v[choice])) choice = j;
      std::swap(v[i], v[choice]);
    }
  }

  // A table record of `ps`; `higherRule`: with two different scores the
  // number fields hold the start number of the higher-scored entrant.
  DeskPtr MakeDesk(const std::vector<player*>& ps, bool higherRule) const {
    auto d = std::make_unique<Desk>();
    d->ps = ps;
    bool first = true;
    for (player* p : ps) {
      const float s = Score(p);
      const float k = SecondKey(p);
      d->scoreSum += s;
      d->numberSum += p->number;
      d->keySum += k;
      d->balanceMax = std::max(d->balanceMax, std::abs(p->ColorBalance));
      d->runMax = std::max(d->runMax, std::abs(p->ColorRun));
      if (first) {
        d->scoreMax = d->scoreMin = s;
        d->numberMax = d->numberMin = p->number;
        d->keyMax = d->keyMin = k;
        first = false;
      } else {
        d->scoreMax = std::max(d->scoreMax, s);
        d->scoreMin = std::min(d->scoreMin, s);
        d->numberMax = std::max(d->numberMax, p->number);
        d->numberMin = std::min(d->numberMin, p->number);
        d->keyMax = std::max(d->keyMax, k);
        d->keyMin = std::min(d->keyMin, k);
      }
    }
    if (higherRule && ps.size() == 2 && !Near(Score(ps[0]), Score(ps[1]))) {
      const player* hi = Score(ps[0]) > Score(ps[1]) ? ps[0] : ps[1];
      d->numberMax = d->numberMin = hi->number;
    }
    return d;
  }

  // ------------------------------------------------------- meeting test

  bool HadBye(const player* p) const {
    for (const Rival* r = p->RivalHead; r; r = r->next) {
      if (r == p->CurRival || r->Bout >= bout) break;
      if (r->rival == 1) return true;
      if (tcNull && r->rival == 2 && r->result < 4) return true;
    }
    return false;
  }

  // True when `a` and `b` must not be paired (b null: when `a` may not
  // have the bye).
  bool Comparison(const player* a, const player* b) const {
    if (!a) return true;
    if (!b) return HadBye(a);
    if (o.pPreset)
      for (const Prefabricate* f : *o.pPreset)
        if (f && f->type == Prefabricate::Forbidden &&
            ((f->pFirst == a && f->pSecond == b) || (f->pFirst == b && f->pSecond == a)))
          return true;
    if (pairing::HaveMet(a, b, bout, pairing::MeetRule::Old, waiver)) return true;
    if (tcNull && (IsNull(a) || IsNull(b))) {
      const player* other = IsNull(a) ? b : a;
      if (!IsNull(other) && HadBye(other)) return true;
    }
    return false;
  }

  bool SameTeam(const player* a, const player* b, int evite) const {
    if (evite <= 0 || IsNull(a) || IsNull(b)) return false;
    return pairing::SameTeam(a, b, o.strIndividual);
  }

  // ------------------------------------------------------- score groups

  void AddIntegGroup(player* p) {
    p->troop.erase(std::remove(p->troop.begin(), p->troop.end(), ' '), p->troop.end());
    float s;
    if (pairing::IsNullPlayer(p)) {
      s = kNull;
      p->ColorRun = 0;
      p->ColorBalance = 0;
      p->WorkValue = 1;
    } else {
      p->WorkValue = 0;
      s = p->CurRival ? p->CurRival->integral : 0.0f;
    }
    for (size_t i = 0; i < groups.size(); ++i) {
      if (Near(groups[i].score, s)) {
        groups[i].players.push_back(p);
        return;
      }
      if (groups[i].score < s) {
        groups.insert(groups.begin() + static_cast<long>(i), ScoreGroup{s, {p}});
        return;
      }
    }
    groups.push_back(ScoreGroup{s, {p}});
  }

  int CountInGroups() const {
    int n = 0;
    for (const ScoreGroup& g : groups) n += static_cast<int>(g.players.size());
    return n;
  }

  // Takes `p` out of the score groups (lowest group first, each from its
  // end); an emptied group goes. False when no group holds it.
  bool TakeOut(player* p) {
    for (size_t gi = groups.size(); gi-- > 0;) {
      auto& v = groups[gi].players;
      for (size_t i = v.size(); i-- > 0;) {
        if (v[i] != p) continue;
        v.erase(v.begin() + static_cast<long>(i));
        if (v.empty()) groups.erase(groups.begin() + static_cast<long>(gi));
        return true;
      }
    }
    return false;
  }

  bool InList(const player* q) const {
    for (player* p = o.pPlayers; p; p = p->next)
      if (p == q) return p->CurRival != nullptr;
    return false;
  }

  // A forced pairing both of whose entrants are in the list.
  bool ForcedValid(const Prefabricate* f) const {
    return f->pFirst && f->pSecond && f->pFirst != f->pSecond && InList(f->pFirst) && InList(f->pSecond);
  }

  void InitDat() {
    const fGroup& g = *o.pGroup;
    for (player* p = o.pPlayers; p; p = p->next) {
      if (!p->CurRival) continue;
      pairing::ResetRoundRecord(p);
      if (g.Match.bTsNoRanking) p->bCompos = 0;
      bool skip = false;
      if (o.pPreset) {
        for (auto it = o.pPreset->rbegin(); it != o.pPreset->rend(); ++it) {
          const Prefabricate* f = *it;
          if (!f) continue;
          if (f->type == Prefabricate::Forced && (f->pFirst == p || f->pSecond == p) && ForcedValid(f)) {
            p->CurRival->result = 0;
            skip = true;
            break;
          }
          if (f->type == Prefabricate::Withdrawn && f->pFirst == p) {
            p->CurRival->result = RESULT_OUT;
            if (g.Match.bTsNoRanking) p->bCompos = 1;
            skip = true;
            break;
          }
        }
      }
      if (skip) continue;
      p->CurRival->result = 0;
      AddIntegGroup(p);
    }
    totalEntrants = CountInGroups();
    if (bout == 1 && method == 3 && !groups.empty()) {
      std::mt19937 rng(static_cast<unsigned>(std::time(nullptr)));
      auto& v = groups.back().players;
      std::vector<player*> left = v;
      for (int i = 1; !left.empty(); ++i) {
        const size_t k = static_cast<size_t>(rng()) % left.size();
        left[k]->CurRival->Seat = i;
        left.erase(left.begin() + static_cast<long>(k));
      }
      Sort(v, 0);
    }
    // Forced pairings. An entry naming an entrant outside the group's list
    // is dropped rather than seated.
    if (o.pPreset) {
      for (auto it = o.pPreset->end(); it != o.pPreset->begin();) {
        --it;
        Prefabricate* f = *it;
        if (!f || f->type != Prefabricate::Forced) continue;
        if (ForcedValid(f)) deskForced.push_back(MakeDesk({f->pFirst, f->pSecond}, false));
        it = o.pPreset->erase(it);
      }
      // Preferred bye.
      if (!o.pPreset->empty() && !groups.empty()) {
        Prefabricate* bye = nullptr;
        for (auto it = o.pPreset->end(); it != o.pPreset->begin();) {
          --it;
          if (*it && (*it)->type == Prefabricate::PreferredBye) {
            bye = *it;
            o.pPreset->erase(it);
            break;
          }
        }
        if (bye && bye->pFirst && InList(bye->pFirst)) {
          player* named = bye->pFirst;
          const int count = CountInGroups();
          if (count % 2 != 0) {
            if (TakeOut(named)) deskPreferredBye.push_back(MakeDesk({named}, false));
          } else if (groups.back().players.size() == 1 && IsNull(groups.back().players[0]) &&
                     groups.back().players[0] != named) {
            player* nul = groups.back().players[0];
            groups.pop_back();
            if (TakeOut(named)) {
              deskPreferredBye.push_back(MakeDesk({named, nul}, false));
            } else {
              AddIntegGroup(nul);
            }
          }
        }
      }
    }
  }

  // The early bye, before the first score group.
  void SpecialPD() {
    if (groups.empty()) return;
    if (o.bFromBottom && deskBottom.size() >= deskTop.size()) return;
    const int count = CountInGroups();
    if (count % 2 == 0) {
      if (groups.back().players.size() != 1 || !IsNull(groups.back().players[0])) return;
      player* nul = groups.back().players[0];
      groups.pop_back();
      player* found = nullptr;
      int n = 0;
      for (size_t gi = groups.size(); gi-- > 0 && n == 0;) {
        auto& v = groups[gi].players;
        for (size_t i = v.size(); i-- > 0;) {
          if (!Comparison(v[i], nul)) {
            if (!found) found = v[i];
            ++n;
          }
        }
      }
      if (n == 1) {
        TakeOut(found);
        deskBottom.push_back(MakeDesk({found, nul}, true));
      } else {
        AddIntegGroup(nul);
      }
      return;
    }
    if (bout == 1 && method == 1) {
      player* p = groups.back().players.back();
      TakeOut(p);
      deskBottom.push_back(MakeDesk({p}, true));
      return;
    }
    player* found = nullptr;
    int n = 0;
    for (size_t gi = groups.size(); gi-- > 0;) {
      auto& v = groups[gi].players;
      for (size_t i = v.size(); i-- > 0;) {
        if (!Comparison(v[i], nullptr)) {
          if (!found) found = v[i];
          ++n;
        }
      }
      if (n >= 2) return;
      if (n == 1) {
        TakeOut(found);
        deskBottom.push_back(MakeDesk({found}, true));
        return;
      }
    }
  }

  // -------------------------------------------------------------- colour

  int ColourValue(const player* p, const Window& w) const {
    if (IsNull(p)) return 0;
    int v = p->ColorBalance;
    if (w.useRun && (v == 0 || std::abs(p->ColorRun) > std::abs(v))) v = p->ColorRun;
    return v;
  }

  void CountColours(Window& w, const std::vector<player*>& ps, bool reset) const {
    if (reset) w.neutral = w.weakNeg = w.weakPos = w.strongNeg = w.strongPos = 0;
    for (const player* p : ps) {
      const int v = ColourValue(p, w);
      if (IsNull(p) || v == 0)
        ++w.neutral;
      else if (v == -1)
        ++w.weakNeg;
      else if (v <= -2)
        ++w.strongNeg;
      else if (v == 1)
        ++w.weakPos;
      else
        ++w.strongPos;
    }
  }

  void Recompute(Window& w) const {
    w.allowed = AllowedConflicts(bout, w.tables, w.neutral, w.weakPos, w.weakNeg, w.strongPos, w.strongNeg);
  }

  struct Lean {
    bool same = false, strong = false, strongSecond = false, strongFirst = false;
  };
  Lean Leaning(const player* a, const player* b, const Window& w) const {
    const int va = ColourValue(a, w), vb = ColourValue(b, w);
    Lean l;
    l.same = (va < 0 && vb < 0) || (va > 0 && vb > 0);
    l.strongSecond = va <= -2 && vb <= -2;
    l.strongFirst = va >= 2 && vb >= 2;
    l.strong = l.strongSecond || l.strongFirst;
    return l;
  }

  bool Reopened(const Window& w) const { return w.reopenCount > 0 || w.mergeCount > 0; }

  // Colour test of the adjacent exhaustive check.
  bool ColourLj(const player* a, const player* b, const Window& w, int& count) const {
    if (!(w.colourCheck || w.strictColour) || IsNull(a) || IsNull(b)) return true;
    const Lean l = Leaning(a, b, w);
    if (l.same && w.players > 2 && w.searchMode == 1 && w.colourCheck) {
      ++count;
      if (Score(a) < Score(b) - kScoreEps && w.floatBalance) {
        if (l.strong && count > w.allowed) return false;
      } else {
        if (count > w.allowed) return false;
        const bool plainTop = !Reopened(w) && !o.bFromBottom && !o.bFinalPass;
        if ((l.strongSecond || (l.strongFirst && plainTop)) && Near(w.group.score, w.previousEnd)) return false;
      }
    }
    if (w.strictColour && l.strong) return false;
    return true;
  }

  // Colour test of the first-against-last and halves exhaustive checks.
  bool ColourLy(const player* a, const player* b, const Window& w, int& count) const {
    if (!(w.colourCheck || w.strictColour) || IsNull(a) || IsNull(b)) return true;
    const Lean l = Leaning(a, b, w);
    if (l.same && o.mergeStage == 0 && w.colourCheck) {
      ++count;
      if (Score(a) != Score(b)) {
        if (l.strong && count > w.allowed) return false;
      } else {
        if (count > w.allowed) return false;
        const bool plainTop = !Reopened(w) && !o.bFromBottom && !o.bFinalPass;
        if ((l.strongSecond || (l.strongFirst && plainTop)) && Near(w.group.score, w.previousEnd)) return false;
      }
    }
    if (w.strictColour && l.strong) return false;
    return true;
  }

  // Colour test of the greedy passes; `halves` for the first-against-last
  // and halves greedy passes.
  bool ColourGreedy(const player* a, const player* b, Window& w, bool halves) const {
    if (!(w.colourCheck || w.strictColour) || IsNull(a) || IsNull(b)) return true;
    const Lean l = Leaning(a, b, w);
    const bool mild = !l.strong;
    auto accept = [&] { return !w.strictColour || mild; };
    if (!l.same || (!halves && w.players <= 2) || !w.colourCheck) return accept();
    const bool late = o.bFromBottom || o.bFinalPass;
    if ((w.reopenCount > 0 || late) && !w.strictColour) {
      if (mild) {
        ++w.greedyConflicts;
        return true;
      }
      return false;
    }
    const bool equal = Score(a) == Score(b);
    const bool step3 = halves ? equal : (equal || !w.floatBalance);
    const bool room = w.allowed >= w.greedyConflicts + 1;
    if (step3) {
      if (!room) return false;
      if (!l.strongSecond && (!l.strongFirst || Reopened(w) || late)) {
        if (method != 0 || w.allowed >= w.tables - w.fastTables || late) {
          ++w.greedyConflicts;
          return true;
        }
        return false;
      }
      if (!Near(w.group.score, w.previousEnd)) {
        ++w.greedyConflicts;
        return true;
      }
      return false;
    }
    if (mild || room) {
      ++w.greedyConflicts;
      return true;
    }
    return false;
  }

  // ------------------------------------------------------------- windows

  // The rule checks of one pair in a window that do not depend on colour.
  bool PairAllowed(const player* a, const player* b, const Window& w, bool farSideLy) const {
    if (Comparison(a, b)) return false;
    if (SameTeam(a, b, w.evite)) return false;
    const float ws = w.group.score;
    if (farSideLy) {
      if (w.mergeCount > 0 && o.mergeStage == 0 && Score(a) < ws - kScoreEps && Score(b) < ws - kScoreEps)
        return false;
    } else if (Reopened(w) && !o.bFinalPass && o.mergeStage == 0) {
      if (!o.bFromBottom) {
        if (Score(a) < ws - kScoreEps && Score(b) < ws - kScoreEps) return false;
      } else if (Score(a) > ws + kScoreEps && Score(b) > ws + kScoreEps) {
        return false;
      }
    }
    return true;
  }

  int BaseFlags(const Window& w) const {
    int f = 0;
    if (w.longRunsFirst && !o.bFromBottom) f |= 6;
    if (o.bFromBottom) f |= kLowScore;
    return f;
  }

  std::unique_ptr<Window> CreatePd() {
    if (groups.empty()) return nullptr;
    auto w = std::make_unique<Window>();
    o.sortFlags = 0;
    const fGroup& g = *o.pGroup;
    if (g.bArrangeLj && method == 0 && (order == 0 || order == 1) && bout > 2) {
      w->longRunsFirst = true;
      o.sortFlags = 6;
    }
    if (o.bFromBottom) {
      w->group = std::move(groups.back());
      groups.pop_back();
    } else {
      w->group = std::move(groups.front());
      groups.erase(groups.begin());
    }
    Sort(w->group.players, o.sortFlags | (o.bFromBottom ? kLowScore : 0));
    if (order == 2 || order == 3) {
      w->colourCheck = false;
      w->useRun = false;
    } else if (o.xhBalance) {
      w->useRun = false;
    }
    if (order == 1 && !o.bFinalPass) w->strictColour = true;
    w->floatBalance = move;
    w->evite = o.bFinalPass ? 0 : eviteRound;
    const int size = static_cast<int>(w->group.players.size());
    w->players = size;
    const bool last = groups.empty() && deskBottom.empty();
    if (size == 1) {
      w->tables = 1;
      w->byeHere = last;
    } else {
      w->tables = size / 2;
      if (size % 2 != 0 && last) {
        ++w->tables;
        w->byeHere = true;
      }
    }
    if (o.bFromBottom || o.bFinalPass) {
      w->longRunsFirst = false;
      w->oneMoreTry = false;
    }
    CountColours(*w, w->group.players, true);
    if (w->byeHere) ++w->neutral;
    Recompute(*w);
    return w;
  }

  void Status(const Window& w) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "比对:%d,拆对:%d,借位:%d,endDisk:%d", static_cast<int>(w.group.players.size()),
                  o.splitCount, o.borrowCount, o.endDisk);
    o.StatusText(buf);
  }

  // Greedy pass of the adjacent method: 0 all tables, 1 fewer, 2 none
  // possible. Fills w.window with the greedy pairs in front.
  int FastLj(Window& w) {
    w.fastTables = 0;
    w.greedyConflicts = 0;
    w.window.clear();
    std::vector<player*> rest = w.group.players;
    std::vector<player*> aside;
    if (o.bFromBottom && w.byeHere && w.tables == 1) {
      for (size_t i = 0; i < rest.size(); ++i) {
        if (!Comparison(rest[i], nullptr)) {
          w.window.push_back(rest[i]);
          rest.erase(rest.begin() + static_cast<long>(i));
          w.fastTables = 1;
          w.window.insert(w.window.end(), rest.begin(), rest.end());
          return 0;
        }
      }
      return 2;
    }
    while (!rest.empty() && w.fastTables < w.tables) {
      player* top = rest.front();
      rest.erase(rest.begin());
      if (rest.empty() || (w.byeHere && w.fastTables == w.tables - 1 && rest.empty())) {
        if (w.byeHere && !Comparison(top, nullptr)) {
          w.window.push_back(top);
          ++w.fastTables;
          break;
        }
        aside.push_back(top);
        break;
      }
      std::vector<player*> cand = rest;
      int f = 0;
      if ((w.colourCheck || w.strictColour) && method == 0 && !IsNull(top)) {
        f = o.bFromBottom ? kLowScore : 0;
        const int v = ColourValue(top, w);
        if (v != 0 && (!Reopened(w) || o.pGroup->Match.bUpXhys) && !o.bFromBottom && o.mergeStage == 0)
          f |= v < 0 ? kBalanceHigh : kBalanceLow;
        if (w.floatBalance && !o.bFinalPass) {
          if (w.mergeCount > 0)
            f |= o.bFromBottom ? kMoreDown : kFewerUp;
          else if (w.tables < 3 && w.players % 2 != 0 && w.carried == 0)
            f |= o.bFromBottom ? kFewerUp : kMoreDown;
        }
      }
      player* partner = nullptr;
      // Candidates in the entrant order under `f`, sorted lazily: step i of
      // the exchanging selection sort only when candidate i is needed.
      for (size_t ci = 0; ci < cand.size(); ++ci) {
        if (f) {
          size_t choice = ci;
          for (size_t j = ci + 1; j < cand.size(); ++j)
            if (Before(cand[j], cand[choice], f)) choice = j;
          std::swap(cand[ci], cand[choice]);
        }
        player* c = cand[ci];
        if (!PairAllowed(top, c, w, false)) continue;
        if (w.tables > 1 && w.fastTables == 0 && w.reopenCount > 0 && w.excluded && Excluded(*w.excluded, top, c))
          continue;
        const int saved = w.greedyConflicts;
        if (!ColourGreedy(top, c, w, false)) {
          w.greedyConflicts = saved;
          continue;
        }
        partner = c;
        break;
      }
      if (!partner) {
        aside.push_back(top);
        continue;
      }
      rest.erase(std::find(rest.begin(), rest.end(), partner));
      w.window.push_back(top);
      w.window.push_back(partner);
      ++w.fastTables;
    }
    Sort(aside, BaseFlags(w));
    w.window.insert(w.window.end(), aside.begin(), aside.end());
    w.window.insert(w.window.end(), rest.begin(), rest.end());
    if (w.fastTables >= w.tables) return 0;
    if (w.fastTables == 0 && w.window.size() < 2 && !w.byeHere) return 2;
    return 1;
  }

  static bool Excluded(const std::vector<Pair>& ex, const player* a, const player* b) {
    for (const Pair& p : ex)
      if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return true;
    return false;
  }

  // The adjacent check of pair k of an order of `ps`.
  struct LjCheck : PermCheck {
    Pass& r;
    Window& w;
    const std::vector<player*>& ps;
    LjCheck(Pass& run, Window& win, const std::vector<player*>& v) : r(run), w(win), ps(v) {}
    bool Pair(const std::vector<int>& ord, int k, int& conflicts) override {
      ++r.o.compared;
      const size_t i = static_cast<size_t>(2 * k);
      if (i + 1 >= ord.size()) return w.byeHere && !r.Comparison(ps[static_cast<size_t>(ord[i])], nullptr);
      const player* a = ps[static_cast<size_t>(ord[i])];
      const player* b = ps[static_cast<size_t>(ord[i + 1])];
      if (!r.PairAllowed(a, b, w, false)) return false;
      return r.ColourLj(a, b, w, conflicts);
    }
  };

  // The exhaustive search of the adjacent method over `ps` (at most the
  // window cut); on success `ps` is reordered.
  bool Perm(Window& w, std::vector<player*>& ps) {
    LjCheck c(*this, w, ps);
    long visited = 0;
    const int n = static_cast<int>(ps.size());
    std::vector<int> found = PermPruned(n, w.tables, w.byeHere, c, visited, &o.bStop);
    if (found.empty()) return false;
    std::vector<player*> out;
    for (int i : found) out.push_back(ps[static_cast<size_t>(i)]);
    ps = out;
    return true;
  }

  bool TjCheckLj(Window& w) {
    if (w.group.players.empty()) return false;
    if (Stopped()) {
      w.window = w.group.players;
      return true;
    }
    w.fastTables = 0;
    const bool greedy = (w.reopenCount == 0 && method == 0) || w.group.players.size() > kWindowCut ||
                        (o.bFromBottom && w.byeHere && w.tables == 1);
    if (greedy) {
      const int r = FastLj(w);
      if (r == 2) return false;
      if (r == 0) return true;
    } else {
      w.window = w.group.players;
      if (method != 0) Sort(w.window, o.sortFlags | (o.bFromBottom ? kLowScore : 0));
    }
    if (Stopped()) return true;
    if (w.window.empty()) return false;
    const int size = static_cast<int>(w.window.size());
    if (size > kWindowCut) {
      if (w.fastTables == 0 && w.reopenCount > 0) return false;
      // The greedy tables alone, when later score groups can take the
      // rest; the last window must seat everyone.
      if (w.fastTables > 0 && (w.reopenCount == 0 || w.fastTables >= 6) && !groups.empty()) {
        w.tables = w.fastTables;
        w.windowCut = true;
        return true;
      }
    }
    Status(w);
    // Greedy pairs stay in front; the rest is ordered again.
    const size_t keep = static_cast<size_t>(2 * w.fastTables);
    int f = 0;
    if (w.floatBalance && w.tables == 1) f = (w.carried % 2 != 0) ? kFewerUp : kMoreDown;
    if (o.bFromBottom) f |= kLowScore;
    if (w.longRunsFirst && !o.bFromBottom) f |= 6;
    Sort(w.window, f, std::min(keep, w.window.size()));
    const int savedTables = w.tables, savedEvite = w.evite, savedPlayers = w.players, savedAllowed = w.allowed;
    const bool savedColour = w.colourCheck;
    bool strictPending = false;
    if (w.colourCheck && !w.strictColour) {
      if (w.reopenCount == 0)
        w.strictColour = true;
      else if (!w.oneMoreTry)
        w.colourCheck = false;
      strictPending = true;
    }
    std::vector<player*> head(w.window.begin(), w.window.begin() + static_cast<long>(std::min(keep, w.window.size())));
    std::vector<player*> part(w.window.begin() + static_cast<long>(head.size()), w.window.end());
    std::vector<player*> waiting;
    if (static_cast<int>(part.size()) > kWindowCut) {
      waiting.assign(part.begin() + kWindowCut, part.end());
      part.resize(kWindowCut);
      w.players = kWindowCut;
      w.tables = std::min(5, savedTables - w.fastTables);
      w.windowCut = true;
    } else {
      w.tables = savedTables - w.fastTables;
    }
    w.searchMode = 1;
    bool ok = false;
    for (;;) {
      if (Stopped()) {
        ok = true;
        break;
      }
      if (Perm(w, part)) {
        ok = true;
        break;
      }
      if (w.evite == 2) {
        w.evite = 0;
      } else if (w.allowed < w.tables && (w.colourCheck || w.strictColour)) {
        ++w.allowed;
        if (w.allowed >= w.tables && static_cast<int>(part.size()) / 2 >= w.tables) {
          w.allowed = static_cast<int>(part.size());
          w.colourCheck = false;
        }
      } else if (strictPending && w.strictColour) {
        w.evite = savedEvite;
        w.allowed = savedAllowed;
        w.strictColour = false;
        strictPending = false;
      } else {
        break;
      }
    }
    if (strictPending) w.strictColour = false;
    const int searched = w.tables;
    w.window = head;
    w.window.insert(w.window.end(), part.begin(), part.end());
    w.window.insert(w.window.end(), waiting.begin(), waiting.end());
    if (ok) {
      w.tables = w.fastTables + searched;
      if (!w.windowCut) w.tables = savedTables;
    }
    if (!ok || o.mergeStage > 0) {
      w.tables = savedTables;
      w.players = savedPlayers;
      w.allowed = savedAllowed;
      w.colourCheck = savedColour;
    }
    w.evite = savedEvite;
    return ok;
  }

  // ----------------------------------------- first against last, halves

  // Lower-part orders against a fixed upper part: the first order of the
  // lower positions (lexicographic) whose pairs pass.
  bool PermYw(Window& w, const std::vector<player*>& up, std::vector<player*>& low) {
    const int nl = static_cast<int>(low.size());
    const int t = w.tables;
    std::vector<int> ord;
    std::vector<char> used(static_cast<size_t>(nl), 0);
    std::vector<int> counts{0};
    // Pair i: up[i] with low[ord[i]]; a missing partner only with byeHere.
    auto pairOk = [&](int i, const player* a, const player* b, int& count) {
      ++o.compared;
      if (!a || !b) {
        if (!w.byeHere) return false;
        return !Comparison(a ? a : b, nullptr);
      }
      if (!PairAllowed(a, b, w, true)) return false;
      return ColourLy(a, b, w, count);
      (void)i;
    };
    const int depthNeeded = std::min(t, std::max(static_cast<int>(up.size()), nl));
    std::function<bool(int)> go = [&](int depth) -> bool {
      if (Stopped()) return false;
      if (depth >= depthNeeded || depth >= nl) {
        // Pairs beyond the lower part: an upper entrant without partner.
        int count = counts.back();
        for (int i = depth; i < depthNeeded; ++i)
          if (!pairOk(i, i < static_cast<int>(up.size()) ? up[static_cast<size_t>(i)] : nullptr, nullptr, count))
            return false;
        return true;
      }
      for (int j = 0; j < nl; ++j) {
        if (used[static_cast<size_t>(j)]) continue;
        int count = counts.back();
        const player* a = depth < static_cast<int>(up.size()) ? up[static_cast<size_t>(depth)] : nullptr;
        if (!pairOk(depth, a, low[static_cast<size_t>(j)], count)) continue;
        used[static_cast<size_t>(j)] = 1;
        ord.push_back(j);
        counts.push_back(count);
        if (go(depth + 1)) return true;
        counts.pop_back();
        ord.pop_back();
        used[static_cast<size_t>(j)] = 0;
      }
      return false;
    };
    if (!go(0)) return false;
    std::vector<player*> out;
    for (int j : ord) out.push_back(low[static_cast<size_t>(j)]);
    for (int j = 0; j < nl; ++j)
      if (!used[static_cast<size_t>(j)]) out.push_back(low[static_cast<size_t>(j)]);
    low = out;
    return true;
  }

  struct SetK {
    int indexSum = 0;
    std::vector<int> members;  // positions in the part
  };

  // All k-sets of positions 0..n-1, the last member as late as possible
  // first.
  static std::vector<SetK> Combinations(int n, int k, int base) {
    std::vector<SetK> out;
    std::vector<int> cur;
    std::function<void(int, int)> rec = [&](int end, int need) {
      if (need == 0) {
        SetK s;
        s.members.assign(cur.rbegin(), cur.rend());
        for (int m : s.members) s.indexSum += m + base;
        out.push_back(s);
        return;
      }
      for (int i = end - 1; i >= need - 1; --i) {
        cur.push_back(i);
        rec(i, need - 1);
        cur.pop_back();
      }
    };
    rec(n, k);
    return out;
  }

  // The exchange search of the first-against-last (`reversed`) and halves
  // methods over w.window.
  bool PermExchange(Window& w, bool reversed) {
    const bool setStrict = w.colourCheck && !w.strictColour;
    if (setStrict) w.strictColour = true;
    const int size = static_cast<int>(w.window.size());
    int n = w.tables;
    if (size % 2 != 0 && w.byeHere && !w.windowCut) --n;
    n = std::max(0, std::min(n, size));
    std::vector<player*> up0(w.window.begin(), w.window.begin() + n);
    std::vector<player*> low0(w.window.begin() + n, w.window.end());
    if (reversed) std::reverse(low0.begin(), low0.end());
    bool ok = false;
    bool relaxedStrict = false;
    for (int round = 0; round < 8 && !ok; ++round) {
      std::vector<player*> up = up0, low = low0;
      if (PermYw(w, up, low)) {
        up0 = up;
        low0 = low;
        ok = true;
        break;
      }
      for (int k = 1; k <= static_cast<int>(up0.size()) && !ok && !Stopped(); ++k) {
        if (k > static_cast<int>(low0.size())) break;
        std::vector<SetK> us = Combinations(static_cast<int>(up0.size()), k, 0);
        std::vector<SetK> ls = Combinations(static_cast<int>(low0.size()), k, static_cast<int>(up0.size()));
        auto setBefore = [](const SetK& a, const SetK& b) {
          for (size_t i = 0; i < a.members.size(); ++i)
            if (a.members[i] != b.members[i]) return b.members[i] > a.members[i];
          return false;
        };
        std::stable_sort(us.begin(), us.end(), setBefore);
        std::stable_sort(ls.begin(), ls.end(), setBefore);
        // Exchanges by closeness of the index sums; ties: first found.
        std::vector<std::pair<int, std::pair<size_t, size_t>>> ex;
        for (size_t a = 0; a < us.size(); ++a)
          for (size_t b = ls.size(); b-- > 0;) ex.push_back({std::abs(us[a].indexSum - ls[b].indexSum), {a, b}});
        std::stable_sort(ex.begin(), ex.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        const size_t limit = std::min<size_t>(ex.size(), 4000);
        for (size_t e = 0; e < limit && !ok && !Stopped(); ++e) {
          std::vector<player*> up = up0, low = low0;
          const SetK& su = us[ex[e].second.first];
          const SetK& sl = ls[ex[e].second.second];
          for (size_t m = 0; m < su.members.size(); ++m)
            std::swap(up[static_cast<size_t>(su.members[m])], low[static_cast<size_t>(sl.members[m])]);
          if (PermYw(w, up, low)) {
            up0 = up;
            low0 = low;
            ok = true;
          }
        }
      }
      if (ok || Stopped()) break;
      if (w.evite == 2) {
        w.evite = 0;
      } else if (setStrict && w.strictColour && !relaxedStrict) {
        w.strictColour = false;
        relaxedStrict = true;
      } else if (w.allowed < w.tables && (w.colourCheck || w.strictColour)) {
        ++w.allowed;
      } else {
        break;
      }
    }
    if (setStrict) w.strictColour = false;
    if (Stopped()) ok = true;
    if (!ok) return false;
    SetPairs(w, up0, low0);
    return true;
  }

  // The tables of an upper part against a lower part (position by
  // position, up to w.tables); the unpaired wait.
  void SetPairs(Window& w, const std::vector<player*>& up, const std::vector<player*>& low) {
    w.pairs.clear();
    w.rest.clear();
    const size_t t = static_cast<size_t>(w.tables);
    for (size_t i = 0; i < std::max(up.size(), low.size()); ++i) {
      player* a = i < up.size() ? up[i] : nullptr;
      player* b = i < low.size() ? low[i] : nullptr;
      if (i < t && (a || b) && (w.byeHere || (a && b))) {
        w.pairs.push_back({a ? a : b, a ? b : nullptr});
      } else {
        if (a) w.rest.push_back(a);
        if (b) w.rest.push_back(b);
      }
    }
    w.pairsReady = true;
  }

  // Greedy pass of the first-against-last (`reversed`) and halves methods.
  int FastHalves(Window& w, bool reversed) {
    w.fastTables = 0;
    w.greedyConflicts = 0;
    std::vector<player*> all = w.group.players;
    Sort(all, 0);
    int n = w.tables;
    if (w.byeHere && w.tables > 1) --n;
    n = std::max(0, std::min<int>(n, static_cast<int>(all.size())));
    std::vector<player*> up(all.begin(), all.begin() + n), low(all.begin() + n, all.end());
    if (reversed) std::reverse(low.begin(), low.end());
    if (w.floatBalance) {
      if (w.mergeCount > 0)
        Sort(low, kFewerUp);
      else if (w.tables < 3 && w.players % 2 != 0 && w.carried == 0)
        Sort(low, kMoreDown);
    }
    std::vector<player*> accU, accL, restU;
    std::vector<char> taken(low.size(), 0);
    for (player* u : up) {
      bool done = false;
      for (size_t j = 0; j < low.size(); ++j) {
        if (taken[j]) continue;
        const int saved = w.greedyConflicts;
        if (!PairAllowed(u, low[j], w, true) || !ColourGreedy(u, low[j], w, true)) {
          w.greedyConflicts = saved;
          continue;
        }
        taken[j] = 1;
        accU.push_back(u);
        accL.push_back(low[j]);
        ++w.fastTables;
        done = true;
        break;
      }
      if (!done) restU.push_back(u);
    }
    std::vector<player*> restL;
    for (size_t j = 0; j < low.size(); ++j)
      if (!taken[j]) restL.push_back(low[j]);
    // A bye for the last lower entrant when the window leaves one alone.
    if (w.byeHere && w.fastTables == w.tables - 1 && restU.empty() && restL.size() == 1 &&
        !Comparison(restL[0], nullptr)) {
      ++w.fastTables;
    }
    if (w.fastTables >= w.tables) {
      w.pairs.clear();
      for (size_t i = 0; i < accU.size(); ++i) w.pairs.push_back({accU[i], accL[i]});
      w.rest = restU;
      if (w.byeHere && restL.size() == 1 && static_cast<int>(w.pairs.size()) < w.tables) {
        w.pairs.push_back({restL[0], nullptr});
        restL.clear();
      }
      w.rest.insert(w.rest.end(), restL.begin(), restL.end());
      w.pairsReady = true;
      return 0;
    }
    // The window for the exhaustive search: upper side, then the lower
    // side in window order.
    w.window = accU;
    w.window.insert(w.window.end(), restU.begin(), restU.end());
    std::vector<player*> lowSide = accL;
    lowSide.insert(lowSide.end(), restL.begin(), restL.end());
    if (reversed) std::reverse(lowSide.begin(), lowSide.end());
    w.window.insert(w.window.end(), lowSide.begin(), lowSide.end());
    if (w.fastTables == 0 && up.empty() && !w.byeHere) return 2;
    return 1;
  }

  bool TjCheckHalves(Window& w, bool reversed) {
    w.pairsReady = false;
    if (w.group.players.empty()) return false;
    const int r = FastHalves(w, reversed);
    if (r == 0) return true;
    if (r == 2) return false;
    if (Stopped()) return true;
    const int size = static_cast<int>(w.window.size());
    int n = w.tables;
    if (w.byeHere && w.tables > 1) --n;
    n = std::max(0, std::min(n, size));
    if (size > kWindowCut && w.fastTables > 0 && !groups.empty()) {
      // Keep the greedy tables only; the rest waits for later windows.
      std::vector<player*> up(w.window.begin(), w.window.begin() + n);
      std::vector<player*> low(w.window.begin() + n, w.window.end());
      if (reversed) std::reverse(low.begin(), low.end());
      w.tables = w.fastTables;
      w.byeHere = false;
      w.windowCut = true;
      SetPairs(w, up, low);
      return true;
    }
    Status(w);
    const int savedTables = w.tables, savedPlayers = w.players, savedAllowed = w.allowed;
    std::vector<player*> waiting;
    if (size > kWindowCut) {
      const int k = std::min(5, w.tables);
      std::vector<player*> v = w.window;
      std::vector<player*> part;
      if (reversed) {
        part.assign(v.begin(), v.begin() + k);
        waiting.assign(v.begin() + k, v.end() - (k + 1));
        part.insert(part.end(), v.end() - (k + 1), v.end());
      } else {
        const int ku = std::min(k, n);
        part.assign(v.begin(), v.begin() + ku);
        for (int i = n; i < size && static_cast<int>(part.size()) < kWindowCut; ++i)
          part.push_back(v[static_cast<size_t>(i)]);
        for (int i = ku; i < n; ++i) waiting.push_back(v[static_cast<size_t>(i)]);
        for (int i = n + (kWindowCut - ku); i < size; ++i) waiting.push_back(v[static_cast<size_t>(i)]);
      }
      w.window = part;
      w.tables = k;
      w.players = kWindowCut;
      w.windowCut = true;
    }
    const bool ok = PermExchange(w, reversed);
    if (ok) {
      w.rest.insert(w.rest.end(), waiting.begin(), waiting.end());
      w.players = static_cast<int>(w.window.size());
    } else {
      w.window.insert(w.window.end(), waiting.begin(), waiting.end());
      w.tables = savedTables;
      w.players = savedPlayers;
      w.allowed = savedAllowed;
    }
    return ok;
  }

  // -------------------------------------------------------------- driver

  // Whether the window is handled by the method's own search (a plain
  // top-down window) or by the adjacent one.
  int How(const Window& w) const {
    if (method != 1 && method != 2) return 0;
    if (w.reopenCount > 0 || o.bFromBottom || o.bFinalPass) return 0;
    return method;
  }

  bool Search(Window& w) {
    w.pairsReady = false;
    const int how = How(w);
    if (how == 0) return TjCheckLj(w);
    return TjCheckHalves(w, how == 1);
  }

  DeskList& PhaseList() { return o.bFromBottom ? deskBottom : deskTop; }

  // Commits the trial tables back to their list.
  bool Commit(Window& w) {
    if (deskTrial.empty()) return false;
    while (!deskTrial.empty()) {
      DeskPtr d;
      if (!o.bFromBottom) {
        d = std::move(deskTrial.front());
        deskTrial.erase(deskTrial.begin());
      } else {
        d = std::move(deskTrial.back());
        deskTrial.pop_back();
      }
      --w.tables;
      for (player* p : d->ps) {
        auto it = std::find(w.group.players.begin(), w.group.players.end(), p);
        if (it != w.group.players.end()) {
          w.group.players.erase(it);
          --w.players;
        }
      }
      if (!o.bFromBottom)
        deskTop.push_back(std::move(d));
      else
        deskBottom.insert(deskBottom.begin(), std::move(d));
    }
    w.mergedScores.clear();
    return true;
  }

  // Moves table `d` back into the window.
  void Reopen(Window& w, DeskPtr d) {
    auto copy = std::make_unique<Desk>(*d);
    if (o.mergeStage == 0) {
      deskTrial.insert(deskTrial.begin(), std::move(copy));
      w.excluded = &deskTrial.front()->excluded;
    }
    ++w.tables;
    w.group.players.insert(w.group.players.begin(), d->ps.begin(), d->ps.end());
    CountColours(w, d->ps, false);
    ++w.reopenCount;
    Recompute(w);
    if (o.bFromBottom) {
      Sort(w.group.players, kLowScore);
      if (static_cast<int>(deskTop.size()) < o.endDisk || o.endDisk == 0) {
        o.endDisk = static_cast<int>(deskTop.size());
        Status(w);
      }
    }
    w.players = static_cast<int>(w.group.players.size());
    ++o.splitCount;
  }

  // Step back into a table made earlier that holds an entrant of the
  // window's score (or of a score merged into it).
  bool TryReopen(Window& w) {
    if (o.bFinalPass) return false;
    if (method != 0 && o.bFromBottom) return false;
    DeskList& list = PhaseList();
    if (list.empty() || w.group.players.size() <= 1) return false;
    // Bound the reopenings of one window to what it can still gain.
    if (w.reopenCount >= 4) return false;
    auto scan = [&](auto pred) -> long {
      for (size_t i = list.size(); i-- > 0;) {
        const Desk& d = *list[i];
        if (d.ps.size() != 2) continue;
        for (player* p : d.ps)
          if (pred(Score(p))) return static_cast<long>(i);
      }
      return -1;
    };
    long at = -1;
    if (!w.mergedScores.empty())
      at = scan([&](float s) {
        for (float m : w.mergedScores)
          if (Near(m, s)) return true;
        return false;
      });
    if (at < 0) at = scan([&](float s) { return Near(s, w.group.score); });
    if (at < 0) return false;
    for (size_t i = static_cast<size_t>(at); i < list.size(); ++i)
      for (player* p : list[i]->ps) {
        const float s = Score(p);
        if (o.bFromBottom ? s < w.group.score - kScoreEps : s > w.group.score + kScoreEps) AddScore(w.mergedScores, s);
      }
    DeskPtr d = std::move(list[static_cast<size_t>(at)]);
    list.erase(list.begin() + at);
    Reopen(w, std::move(d));
    return true;
  }

  // Relaxes a large window once: the trial tables are committed, avoidance
  // "where possible" and the colour counts are dropped.
  bool TryRelax(Window& w) {
    if (w.group.players.size() <= kWindowCut) return false;
    if (!(w.colourCheck || w.evite == 2)) return false;
    if (Commit(w)) {
      CountColours(w, w.group.players, true);
      Recompute(w);
    }
    if (w.evite == 2) w.evite = 0;
    w.colourCheck = false;
    int f = (w.longRunsFirst && !o.bFromBottom) ? 6 : 0;
    if (w.tables == 1 && w.floatBalance && !o.bFromBottom && !o.bFinalPass) f |= kFewerUp;
    if (o.bFromBottom) f |= kLowScore;
    o.sortFlags = f;
    Sort(w.group.players, f);
    w.reopenCount = 0;
    w.mergedScores.clear();
    w.excluded = nullptr;
    return true;
  }

  // The next score group joins the window.
  void Borrow(Window& w) {
    ScoreGroup next;
    if (o.bFromBottom) {
      next = std::move(groups.back());
      groups.pop_back();
    } else {
      next = std::move(groups.front());
      groups.erase(groups.begin());
    }
    ++w.mergeCount;
    w.mergedScore = next.score;
    w.reopenCount = 0;
    Commit(w);
    w.mergedScores.assign(1, w.mergedScore);
    w.excluded = nullptr;
    w.carried = static_cast<int>(w.group.players.size());
    w.group.players.insert(w.group.players.end(), next.players.begin(), next.players.end());
    w.useRun = w.colourCheck = true;
    if (order == 2 || order == 3) w.useRun = w.colourCheck = false;
    if (o.xhBalance) w.useRun = false;
    CountColours(w, w.group.players, true);
    w.players = static_cast<int>(w.group.players.size());
    if (w.byeHere) ++w.neutral;
    if (o.bFromBottom || o.bFinalPass) w.longRunsFirst = false;
    // A window that now holds everything left takes the bye too.
    if (groups.empty() && deskBottom.empty() && w.players % 2 != 0 && !w.byeHere) {
      w.byeHere = true;
      ++w.neutral;
    }
    if (groups.empty()) w.tables = std::max(w.tables, (w.players + (w.byeHere ? 1 : 0)) / 2);
    Recompute(w);
    int f = (w.longRunsFirst && !o.bFromBottom) ? 6 : 0;
    if (w.floatBalance && !o.bFinalPass) f |= o.bFromBottom ? kMoreDown : kFewerUp;
    if (o.bFromBottom) f |= kLowScore;
    o.sortFlags = f;
    Sort(w.group.players, f);
    ++o.borrowCount;
  }

  // The bottom window that cannot be closed: earlier tables join it, one at
  // a time from the last made.
  bool TakeBack(Window& w, int& takenBack) {
    if (takenBack >= kTakeBackLimit) return false;
    DeskPtr d;
    if (!deskTop.empty()) {
      d = std::move(deskTop.back());
      deskTop.pop_back();
    } else if (!deskBottom.empty()) {
      // The early bye may be what keeps the bottom from closing.
      d = std::move(deskBottom.front());
      deskBottom.erase(deskBottom.begin());
    } else {
      return false;
    }
    ++takenBack;
    if (d->ps.size() == 2) {
      const float s = Score(d->ps[0]) < Score(d->ps[1]) ? Score(d->ps[0]) : Score(d->ps[1]);
      if (!Near(s, w.group.score)) w.mergedScore = s;
    }
    Reopen(w, std::move(d));
    deskTrial.clear();
    w.excluded = nullptr;
    w.reopenCount = 0;
    if (!w.byeHere && w.players % 2 != 0) {
      w.byeHere = true;
      ++w.neutral;
    }
    w.tables = (w.players + 1) / 2;
    if (!w.byeHere) w.tables = w.players / 2;
    w.mergedScores.clear();
    Sort(w.group.players, 0);
    return true;
  }
  static constexpr int kTakeBackLimit = 6;

  // The last resort for a window nothing else closes: any pairing without
  // a repeat meeting (and the bye to someone without one), colours and team
  // avoidance set aside; else the window's order as it stands.
  void LastResort(Window& w) {
    std::vector<player*> v = w.group.players;
    Sort(v, 0);
    const int n = static_cast<int>(v.size());
    std::vector<char> used(static_cast<size_t>(n), 0);
    std::vector<std::pair<player*, player*>> pairs;
    bool byeLeft = w.byeHere && n % 2 != 0;
    long budget = 200000;
    bool allowRepeat = false;
    std::function<bool()> go = [&]() -> bool {
      if (--budget < 0 || Stopped()) return false;
      int i = 0;
      while (i < n && used[static_cast<size_t>(i)]) ++i;
      if (i == n) return true;
      used[static_cast<size_t>(i)] = 1;
      for (int j = i + 1; j < n; ++j) {
        if (used[static_cast<size_t>(j)]) continue;
        if (!allowRepeat && (Comparison(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]) ||
                             SameTeam(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)], eviteRound == 1 ? 1 : 0)))
          continue;
        used[static_cast<size_t>(j)] = 1;
        pairs.push_back({v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]});
        if (go()) return true;
        pairs.pop_back();
        used[static_cast<size_t>(j)] = 0;
      }
      if (byeLeft && !Comparison(v[static_cast<size_t>(i)], nullptr)) {
        byeLeft = false;
        pairs.push_back({v[static_cast<size_t>(i)], nullptr});
        if (go()) return true;
        pairs.pop_back();
        byeLeft = true;
      }
      used[static_cast<size_t>(i)] = 0;
      return false;
    };
    w.rest.clear();
    bool found = n <= 60 && go();
    if (!found && byeLeft) {
      // No pairing without a repeat: keep at least the bye clean.
      std::fill(used.begin(), used.end(), 0);
      pairs.clear();
      allowRepeat = true;
      budget = 200000;
      found = go();
    }
    if (found) {
      w.pairs = pairs;
    } else {
      w.pairs.clear();
      for (int i = 0; i + 1 < n; i += 2) w.pairs.push_back({v[static_cast<size_t>(i)], v[static_cast<size_t>(i + 1)]});
      if (n % 2 != 0) w.pairs.push_back({v.back(), nullptr});
    }
    w.pairsReady = true;
  }

  // Makes the window's tables and returns the rest to the score groups.
  void AddDesk(Window& w) {
    std::vector<std::pair<player*, player*>> pairs;
    std::vector<player*> rest;
    if (w.pairsReady) {
      pairs = w.pairs;
      rest = w.rest;
    } else {
      const std::vector<player*>& v = w.window.empty() ? w.group.players : w.window;
      size_t i = 0;
      const bool lone = o.bFromBottom && w.byeHere && w.tables == 1;
      for (int t = 0; t < w.tables && i < v.size(); ++t) {
        if (lone) {
          pairs.push_back({v[i], nullptr});
          ++i;
          continue;
        }
        if (i + 1 < v.size()) {
          pairs.push_back({v[i], v[i + 1]});
          i += 2;
        } else {
          pairs.push_back({v[i], nullptr});
          ++i;
        }
      }
      rest.assign(v.begin() + static_cast<long>(i), v.end());
    }
    // A lone entrant where no bye belongs waits for a later window.
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (!it->second && !w.byeHere && !(groups.empty() && rest.empty() && deskBottom.empty())) {
        rest.push_back(it->first);
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
    if (pairs.empty() && !rest.empty()) {
      // Nothing made: pair what is there so that the run moves on.
      Window tmp = w;
      tmp.group.players = rest;
      tmp.byeHere = groups.empty() && rest.size() % 2 != 0;
      LastResort(tmp);
      pairs = tmp.pairs;
      rest.clear();
    }
    DeskList& list = PhaseList();
    const size_t firstPos = o.bFromBottom ? 0 : list.size();
    std::vector<Pair> excluded;
    if (!deskTrial.empty()) excluded = std::move(deskTrial.front()->excluded);
    for (auto& pr : pairs) {
      std::vector<player*> ps{pr.first};
      if (pr.second) ps.push_back(pr.second);
      DeskPtr d = MakeDesk(ps, true);
      if (o.bFromBottom)
        list.insert(list.begin(), std::move(d));
      else
        list.push_back(std::move(d));
    }
    if (!o.bFromBottom) SortDesks(list);
    if (!pairs.empty() && firstPos < list.size()) list[firstPos]->excluded = std::move(excluded);
    deskTrial.clear();
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) AddIntegGroup(*it);
    o.ProgressPos(static_cast<int>(deskTop.size() + deskBottom.size()));
  }

  void Driver() {
    o.bFinalPass = 0;
    o.bFromBottom = 0;
    SpecialPD();
    deskTrial.clear();
    float previousEnd = 0;
    const long windowLimit = 4L * totalEntrants + 64;
    long windows = 0;
    while (!groups.empty()) {
      std::unique_ptr<Window> wp = CreatePd();
      Window& w = *wp;
      w.previousEnd = previousEnd;
      int takenBack = 0;
      const bool runaway = ++windows > windowLimit;
      for (;;) {
        if (runaway) {
          LastResort(w);
          break;
        }
        if (!deskTrial.empty()) SortDesks(deskTrial);
        if (Search(w)) break;
        if (TryReopen(w)) continue;
        if (TryRelax(w)) continue;
        if (!groups.empty()) {
          Borrow(w);
          continue;
        }
        if (TakeBack(w, takenBack)) continue;
        LastResort(w);
        break;
      }
      previousEnd = w.mergeCount ? w.mergedScore : 0;
      AddDesk(w);
    }
  }

  // --------------------------------------------------------------- sides

  // Whether `a` moves first against `b` at table `number`.
  bool FirstMover(const player* a, const player* b, int number) const {
    const int ord = o.pBout->order;
    if (bout == 1) {
      const int la = pairing::LevelValue(a), lb = pairing::LevelValue(b);
      const int sum = a->number + b->number;
      switch (ord) {
        case 0: return a->number < b->number;
        case 1: return a->number > b->number;
        case 2: return sum % 2 != 0 && a->number > b->number;
        case 3: return sum % 2 != 0 && a->number < b->number;
        case 4: return sum % 2 == 0 && a->number > b->number;
        case 5: return sum % 2 == 0 && a->number < b->number;
        case 6: return number % 2 != 0 ? a->number < b->number : a->number > b->number;
        case 7: return number % 2 != 0 ? a->number > b->number : a->number < b->number;
        case 8: return la < lb;
        default: return true;
      }
    }
    if (ord == 3) return pairing::LevelValue(a) < pairing::LevelValue(b);
    if (ord == 2) return bout % 2 != 0 ? a->number < b->number : a->number > b->number;
    auto key = [](const player* p) {
      return (p->ColorBalance == 0 || std::abs(p->ColorRun) > std::abs(p->ColorBalance)) ? p->ColorRun
                                                                                         : p->ColorBalance;
    };
    auto val = [](const player* p) { return p->ColorBalance != 0 ? p->ColorBalance : p->ColorRun; };
    const fGroup& g = *o.pGroup;
    bool tie = false;
    if (o.xhBalance && (IsNull(a) || IsNull(b))) {
      tie = true;
    } else {
      int ka = key(a), kb = key(b);
      if (ka == kb) {
        ka = a->ColorBalance;
        kb = b->ColorBalance;
      }
      if (ka == kb) {
        ka = a->ColorRun;
        kb = b->ColorRun;
      }
      if (ka != kb) return ka < kb;
      if (!Near(Score(a), Score(b)) && g.Match.bTowHighXh && bout >= g.Match.HighCHRound) {
        if (Score(a) > Score(b)) return val(a) < 0;
        return val(b) > 0;
      }
      tie = true;
    }
    (void)tie;
    const int sum = a->number + b->number;
    auto decide = [&](bool lowerDecides) {
      const player* d = lowerDecides ? (a->number < b->number ? a : b) : (a->number > b->number ? a : b);
      const int v = val(d);
      if (v == 0) return true;  // the table keeps the order it was made in
      return d == a ? v < 0 : v > 0;
    };
    switch (g.bTowXh) {
      case 0: return decide(bout % 2 != 0);
      case 1: return decide(sum % 2 != 0);
      case 2: return decide(true);
      case 3: return decide(false);
      case 4: return bout % 2 != 0 ? a->number < b->number : a->number > b->number;
      case 5: return sum % 2 != 0 ? a->number < b->number : a->number > b->number;
      default: return false;
    }
  }

  // ---------------------------------------------------- float rebalancing

  void UpdnCheck(DeskList& all) {
    const fGroup& g = *o.pGroup;
    for (size_t ti = all.size(); ti-- > 0;) {
      Desk& t = *all[ti];
      if (t.ps.size() != 2 || IsNull(t.ps[0]) || IsNull(t.ps[1]) || Near(Score(t.ps[0]), Score(t.ps[1]))) continue;
      for (int side = 0; side < 2; ++side) {
        player* q = t.ps[static_cast<size_t>(side)];
        player* r = t.ps[static_cast<size_t>(1 - side)];
        const bool up = Score(r) > Score(q);
        const int qc = up ? q->Move1Sum : q->Move2Sum;
        if (qc == 0) continue;
        struct Cand {
          player* partner;
          player* cand;
          size_t table;
          size_t node;
        };
        std::vector<Cand> cands;
        for (size_t oi = all.size(); oi-- > 0;) {
          if (oi == ti) continue;
          Desk& d = *all[oi];
          if (d.ps.size() != 2) continue;
          for (size_t k = 0; k < 2; ++k) {
            player* c = d.ps[k];
            if (IsNull(c) || Score(c) != Score(q)) continue;
            const int cc = up ? c->Move1Sum : c->Move2Sum;
            if (cc < qc) cands.push_back({d.ps[1 - k], c, oi, k});
          }
        }
        if (cands.empty()) continue;
        // Selection order: partner of the same score first, then the lower
        // count, then by the method.
        auto before = [&](const Cand& x, const Cand& y) {
          const bool sx = Score(x.partner) == Score(x.cand), sy = Score(y.partner) == Score(y.cand);
          if (sx != sy) return sx;
          const int cx = up ? x.cand->Move1Sum : x.cand->Move2Sum, cy = up ? y.cand->Move1Sum : y.cand->Move2Sum;
          if (cx != cy) return cx < cy;
          if (method == 1) return x.cand->number > y.cand->number;
          if (method >= 2) return up ? x.cand->number < y.cand->number : x.cand->number > y.cand->number;
          return false;
        };
        for (size_t i = 0; i < cands.size(); ++i) {
          size_t ch = i;
          for (size_t j = i + 1; j < cands.size(); ++j)
            if (before(cands[j], cands[ch])) ch = j;
          std::swap(cands[i], cands[ch]);
        }
        const int ord = o.pBout->order;
        int level = (ord == 0 || ord == 1) ? 2 : 0;
        const int lowest = g.Match.bUpXhys ? level : 0;
        const Cand* pick = nullptr;
        for (; level >= lowest && !pick; --level)
          for (const Cand& c : cands)
            if (SwapOk(c.cand, c.partner, q, r, level)) {
              pick = &c;
              break;
            }
        if (!pick) continue;
        all[pick->table]->ps[pick->node] = q;
        t.ps[static_cast<size_t>(side)] = pick->cand;
        break;
      }
    }
  }

  bool SwapOk(const player* c, const player* oOpp, const player* q, const player* r, int level) const {
    if (level > 0) {
      auto v = [&](const player* p) {
        if (o.xhBalance) return p->ColorBalance;
        return (p->ColorBalance == 0 || std::abs(p->ColorRun) > std::abs(p->ColorBalance)) ? p->ColorRun
                                                                                           : p->ColorBalance;
      };
      auto clash = [&](const player* x, const player* y) {
        const int a = v(x), b = v(y);
        if (level >= 2) return (a < 0 && b < 0) || (a > 0 && b > 0);
        return (a <= -2 && b <= -2) || (a >= 2 && b >= 2);
      };
      if (clash(c, r) || clash(q, oOpp)) return false;
    }
    if (eviteRound == 1 && (SameTeam(c, r, 1) || SameTeam(q, oOpp, 1))) return false;
    return !Comparison(c, r) && !Comparison(q, oOpp);
  }

  // ---------------------------------------------------------- write-back

  void WriteBack() {
    o.sortFlags = 1;
    SortDesks(deskTop);
    DeskList all;
    SortDesks(deskForced);
    for (auto& d : deskForced) all.push_back(std::move(d));
    for (auto& d : deskTop) all.push_back(std::move(d));
    for (auto& d : deskBottom) all.push_back(std::move(d));
    for (auto& d : deskPreferredBye) all.push_back(std::move(d));
    deskForced.clear();
    deskTop.clear();
    deskBottom.clear();
    deskPreferredBye.clear();
    if (move) UpdnCheck(all);
    const fGroup& g = *o.pGroup;
    int number = 0;
    for (auto& dp : all) {
      Desk& d = *dp;
      ++number;
      d.excluded.clear();
      if (bout == 1) o.sortFlags = number % 2;
      if (d.ps.size() == 2 && !FirstMover(d.ps[0], d.ps[1], number)) std::swap(d.ps[0], d.ps[1]);
      for (size_t i = 0; i < d.ps.size(); ++i) {
        Rival* r = d.ps[i]->CurRival;
        r->order = static_cast<short>(i);
        r->Seat = number;
      }
      if (d.ps.size() == 2) {
        player* a = d.ps[0];
        player* b = d.ps[1];
        if (IsNull(a)) b->CurRival->rival = 3;
        if (IsNull(b)) a->CurRival->rival = 3;
        const float sa = Score(a), sb = Score(b);
        if (std::fabs(sa - sb) > kScoreEps) {
          player* hi = sa > sb ? a : b;
          player* lo = sa > sb ? b : a;
          for (player* p : {hi, lo}) {
            const unsigned char mark = p == hi ? 2 : 1;
            if (p->CurRival->move == 1 && g.bOnly)
              p->CurRival->move = 0;
            else
              p->CurRival->move = mark;
          }
        } else {
          // Equal scores: the marker of an entrant alone in its group
          // means nothing here.
          for (player* p : d.ps) p->CurRival->move = 0;
        }
      } else if (d.ps.size() == 1) {
        Rival* r = d.ps[0]->CurRival;
        r->rival = 1;
        // A bye without the down-float setting carries no float mark.
        r->move = g.bNullDn ? 2 : 0;
      }
    }
  }

  void Go() {
    const fGroup& g = *o.pGroup;
    BoutParameter& b = *o.pBout;
    if (g.ToopType == 2 && b.Bout > 1) {
      b.priority = 0;
      b.order = 2;
    }
    bout = b.Bout;
    method = b.priority;
    order = b.order;
    eviteRound = b.evite;
    move = b.move != 0;
    tcNull = b.tcNull != 0;
    waiver = g.Match.bWaiverCp != 0;
    InitDat();
    const int n = CountInGroups();
    o.ProgressRange(0, (n + 1) / 2);
    o.ProgressStep(1);
    o.ProgressPos(0);
    o.ProgressShow(true);
    for (const ScoreGroup& sg : groups)
      if (sg.players.size() == 1) sg.players[0]->CurRival->move = 1;
    o.mergeStage = 0;
    Driver();
    WriteBack();
    groups.clear();
  }
};

int CArrangSumDw::AllowedConflicts(int bout, int tables, int neutral, int weakPos, int weakNeg, int strongPos,
                                   int strongNeg) {
  int v;
  if (bout % 2 != 0)
    v = tables - std::min(strongPos, strongNeg) - neutral - weakNeg - weakPos;
  else if (weakPos + strongPos < weakNeg + strongNeg)
    v = tables - neutral - (weakPos + strongPos);
  else
    v = tables - neutral - (weakNeg + strongNeg);
  return std::max(0, v);
}

namespace {

bool Checked(const std::vector<int>& ord, int n) {
  return n % 2 != 0 || n < 2 || ord[static_cast<size_t>(n - 2)] > ord[static_cast<size_t>(n - 1)];
}

// Pairs 0..tables-1 of a complete order.
bool CheckOrder(const std::vector<int>& ord, int tables, bool byeHere, CArrangSumDw::PermCheck& c) {
  int conflicts = 0;
  const int n = static_cast<int>(ord.size());
  for (int k = 0; k < tables; ++k) {
    const int i = 2 * k;
    if (i >= n) break;
    if (i + 1 >= n) {
      if (!byeHere) return false;
      std::vector<int> part(ord.begin(), ord.begin() + i + 1);
      if (!c.Pair(part, k, conflicts)) return false;
      break;
    }
    if (!c.Pair(ord, k, conflicts)) return false;
  }
  return true;
}

}  // namespace

std::vector<int> CArrangSumDw::PermPlain(int n, int tables, bool byeHere, PermCheck& c, long& visited) {
  std::vector<int> ord(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) ord[static_cast<size_t>(i)] = i;
  visited = 0;
  do {
    ++visited;
    if (!Checked(ord, n)) continue;
    if (CheckOrder(ord, tables, byeHere, c)) return ord;
  } while (std::next_permutation(ord.begin(), ord.end()));
  return {};
}

std::vector<int> CArrangSumDw::PermPruned(int n, int tables, bool byeHere, PermCheck& c, long& visited,
                                          const std::atomic<unsigned char>* stop) {
  visited = 0;
  std::vector<int> ord;
  std::vector<char> used(static_cast<size_t>(n), 0);
  std::vector<int> conflicts{0};
  const int checkedLen = std::min(n, 2 * tables);
  std::function<bool()> go = [&]() -> bool {
    const int depth = static_cast<int>(ord.size());
    if (depth == n) {
      ++visited;
      if (!Checked(ord, n)) return false;
      // A last entrant alone (odd n) is the bye of the last pair.
      if (n % 2 != 0 && n <= 2 * tables - 1) {
        int cnt = conflicts.back();
        std::vector<int> part(ord.begin(), ord.end());
        return byeHere && c.Pair(part, n / 2, cnt);
      }
      return true;
    }
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    for (int j = 0; j < n; ++j) {
      if (used[static_cast<size_t>(j)]) continue;
      ord.push_back(j);
      used[static_cast<size_t>(j)] = 1;
      int cnt = conflicts.back();
      bool ok = true;
      if (depth % 2 == 1 && depth < checkedLen) ok = c.Pair(ord, depth / 2, cnt);
      if (ok) {
        conflicts.push_back(cnt);
        if (go()) return true;
        conflicts.pop_back();
      }
      used[static_cast<size_t>(j)] = 0;
      ord.pop_back();
    }
    return false;
  };
  if (go()) return ord;
  return {};
}

CArrangSumDw::CArrangSumDw(player* list, BoutParameter* round, fGroup* group, rating_ini* ratings,
                           CListEx<Prefabricate*>* presets, CTextProgressCtrl* progress)
    : pBout(round),
      pGroup(group),
      pRating(ratings),
      pPlayers(list),
      pPreset(presets),
      strIndividual(pairing::NoTeamText()) {
  pProgress = progress;
  // Events other than type 1 pair without the balance-only setting; the
  // group's own setting stays as the organiser left it.
  if (group) xhBalance = group->Match.xhBalance != 0 && group->Match.eventType == 1;
}

CArrangSumDw::~CArrangSumDw() = default;

void CArrangSumDw::ThreadAnimation() {
  if (!pBout || !pGroup) return;
  Pass r(*this);
  r.Go();
}
