// The points-system pairer: score groups and pre-set pairings, the window
// driver with its searches for the three methods, the colour rules, the
// float rebalancing and the write-back of the round records.
#include "engine/ArrangSumDw.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "PairingSides.h"
#include "RoundRepair.h"
#include "SelectionSort.h"
#include "platform/strings.h"
#include "platform/ui.h"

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
  // First pairs already tried and rejected for the score group this table
  // came from; shared with the window that reopened it.
  std::shared_ptr<std::vector<Pair>> excluded = std::make_shared<std::vector<Pair>>();
  size_t Count() const { return ps.size(); }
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
  std::shared_ptr<std::vector<Pair>> excluded;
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
  // The leading tables of deskTop known to stand in table order (by the
  // order each window's tables are sorted in), so that sorting the list
  // after a window's tables are appended starts behind them.
  size_t topInOrder = 0;
  // A table of deskTop at `at` leaves the list.
  void TopErased(size_t at) {
    if (at < topInOrder) --topInOrder;
  }
  // The tables of deskBottom from this place on are known to stand in table
  // order: the bottom-up phase puts each window's tables in front of them,
  // and sorting the list then places only those.
  size_t bottomOrderedFrom = 0;
  // A table of deskBottom at `at` leaves the list.
  void BottomErased(size_t at) {
    if (at < bottomOrderedFrom) --bottomOrderedFrom;
  }
  // `count` tables were put in front of deskBottom.
  void BottomInsertedInFront(size_t count) { bottomOrderedFrom += count; }
  int totalEntrants = 0;
  // Set while the exchange search refuses pairs whose sides would give one
  // of them a third game in a row on one side.
  bool avoidThird = false;
  // The failed-state table of the lower-part search and the stamp of its
  // current call.
  std::vector<uint32_t> yFailed;
  uint32_t yStamp = 0;
  // The pre-set entries as each entrant's own, looked up once per run: every
  // pair test asks for forbidden partners, and withdrawn entrants alone fill
  // the list with an entry each, so walking it per test costs pair tests
  // times withdrawals.
  std::unordered_map<const player*, std::vector<const player*>> forbiddenWith;
  std::unordered_set<const player*> listed;  // in the list with a round record
  // Entrants a window that had reopened tables left waiting.
  std::unordered_set<const player*> leftAfterReopening;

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

  // The order of a selection sort that exchanges places (equal entrants may
  // change order), in n log n where the entrant order is a strict weak
  // order; the round-1 random and level orders and the order without scores
  // are not, and keep the plain selection sort.
  void Sort(std::vector<player*>& v, int flags, size_t from = 0) const {
    if (v.size() <= from + 1) return;
    if (!(flags & kNoScore) && !(bout == 1 && (method == 3 || method == 4))) {
      pairing::SwapSelectionSort(v, from, [&](const player* a, const player* b) { return Before(a, b, flags); });
      return;
    }
    for (size_t i = from; i < v.size(); ++i) {
      size_t choice = i;
      for (size_t j = i + 1; j < v.size(); ++j)
        if (Before(v[j], v[choice], flags)) choice = j;
      std::swap(v[i], v[choice]);
    }
  }

  // `v` in the order of `flags` after entrants were appended to it from
  // `from` on. Where the entrant order is a strict weak order and the front
  // part is in order already, the appended entrants are sorted and merged in:
  // the order a sort of the whole gives, at the cost of a merge.
  // `frontSorted`: the caller knows the front part to be in order.
  // Only v[head..] is the list; the entries before it are not looked at.
  void SortAppended(std::vector<player*>& v, size_t from, int flags, bool frontSorted = false,
                    size_t head = 0) const {
    auto before = [&](const player* a, const player* b) { return Before(a, b, flags); };
    const bool strict = !(flags & kNoScore) && !(bout == 1 && (method == 3 || method == 4));
    const auto start = v.begin() + static_cast<long>(head);
    if (shortCuts && strict && frontSorted && from >= v.size()) return;  // nothing appended
    if (!shortCuts || !strict || from <= head || from >= v.size() ||
        (!frontSorted && !std::is_sorted(start, v.begin() + static_cast<long>(from), before))) {
      Sort(v, flags, head);
      return;
    }
    Sort(v, flags, from);
    if (v.size() - from > 16) {
      std::inplace_merge(start, v.begin() + static_cast<long>(from), v.end(), before);
      return;
    }
    // A few entrants into a long ordered list: each finds its place by
    // halving, after the equal ones as a merge puts them.
    std::vector<player*> added(v.begin() + static_cast<long>(from), v.end());
    v.resize(from);
    auto at = v.begin() + static_cast<long>(head);
    for (player* p : added) {
      at = std::upper_bound(at, v.end(), p, before);
      at = v.insert(at, p) + 1;
    }
  }

  // Whether each entrant of `v` comes strictly before the next by `flags`:
  // then every sort of these entrants gives this order.
  bool NoTwoAlike(const std::vector<player*>& v, int flags) const {
    for (size_t i = 1; i < v.size(); ++i)
      if (!Before(v[i - 1], v[i], flags)) return false;
    return true;
  }

  // The entrant of `v` that the entrant order would put first.
  // With `scoreSorted` (v ordered by score the way `flags` reads it) only
  // the leading entrants of v's first score can come first.
  size_t First(const std::vector<player*>& v, int flags, bool scoreSorted = false) const {
    size_t choice = 0;
    const float top = v.empty() ? 0.0f : Score(v[0]);
    for (size_t j = 1; j < v.size(); ++j) {
      if (scoreSorted && !(flags & kNoScore) && std::fabs(Score(v[j]) - top) > kScoreEps) break;
      if (Before(v[j], v[choice], flags)) choice = j;
    }
    return choice;
  }

  template <class D>
  bool DeskBefore(const D& a, const D& b) const {
    if (a.Count() != b.Count()) return a.Count() > b.Count();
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

  // The table order, as a selection sort that exchanges places gives it.
  void SortDesks(DeskList& v, size_t inOrder = 0) const {
    pairing::SwapSelectionSort(
        v, 0, [&](const DeskPtr& a, const DeskPtr& b) { return DeskBefore(*a, *b); }, shortCuts ? inOrder : 0);
  }

  // deskBottom in table order: only the tables ahead of its ordered part
  // are placed.
  void SortBottomDesks() {
    if (shortCuts)
      pairing::SwapSelectionSortIntoRun(deskBottom, bottomOrderedFrom,
                                        [&](const DeskPtr& a, const DeskPtr& b) { return DeskBefore(*a, *b); });
    else
      SortDesks(deskBottom);
    bottomOrderedFrom = 0;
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
    if (Forbidden(a, b)) return true;
    if (pairing::HaveMet(a, b, bout, pairing::MeetRule::Old, waiver)) return true;
    if (tcNull && (IsNull(a) || IsNull(b))) {
      const player* other = IsNull(a) ? b : a;
      if (!IsNull(other) && HadBye(other)) return true;
    }
    return false;
  }

  // A pre-set entry forbids `a` and `b` to meet.
  bool Forbidden(const player* a, const player* b) const {
    if (forbiddenWith.empty()) return false;
    const auto it = forbiddenWith.find(a);
    return it != forbiddenWith.end() && std::find(it->second.begin(), it->second.end(), b) != it->second.end();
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

  bool InList(const player* q) const { return listed.count(q) != 0; }

  // A forced pairing both of whose entrants are in the list.
  bool ForcedValid(const Prefabricate* f) const {
    return f->pFirst && f->pSecond && f->pFirst != f->pSecond && InList(f->pFirst) && InList(f->pSecond);
  }

  void InitDat() {
    const fGroup& g = *o.pGroup;
    // Where an entrant has several entries, the last forced pairing or
    // withdrawal in the list decides.
    enum class Entry : char { kForced, kWithdrawn };
    std::unordered_map<const player*, Entry> entryOf;
    for (const player* p = o.pPlayers; p; p = p->next)
      if (p->CurRival) listed.insert(p);
    if (o.pPreset) {
      for (auto it = o.pPreset->rbegin(); it != o.pPreset->rend(); ++it) {
        const Prefabricate* f = *it;
        if (!f) continue;
        if (f->type == Prefabricate::Forced && ForcedValid(f)) {
          entryOf.emplace(f->pFirst, Entry::kForced);
          entryOf.emplace(f->pSecond, Entry::kForced);
        } else if (f->type == Prefabricate::Withdrawn && f->pFirst) {
          entryOf.emplace(f->pFirst, Entry::kWithdrawn);
        } else if (f->type == Prefabricate::Forbidden && f->pFirst && f->pSecond) {
          forbiddenWith[f->pFirst].push_back(f->pSecond);
          forbiddenWith[f->pSecond].push_back(f->pFirst);
        }
      }
    }
    for (player* p = o.pPlayers; p; p = p->next) {
      if (!p->CurRival) continue;
      pairing::ResetRoundRecord(p);
      if (g.Match.bTsNoRanking) p->bCompos = 0;
      const auto entry = entryOf.find(p);
      if (entry != entryOf.end()) {
        if (entry->second == Entry::kForced) {
          p->CurRival->result = 0;
        } else {
          p->CurRival->result = RESULT_OUT;
          if (g.Match.bTsNoRanking) p->bCompos = 1;
        }
        continue;
      }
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
        bottomOrderedFrom = deskBottom.size() - 1;
      } else {
        AddIntegGroup(nul);
      }
      return;
    }
    if (bout == 1 && method == 1) {
      player* p = groups.back().players.back();
      TakeOut(p);
      deskBottom.push_back(MakeDesk({p}, true));
      bottomOrderedFrom = deskBottom.size() - 1;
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
        bottomOrderedFrom = deskBottom.size() - 1;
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

  // Colour test of the adjacent exhaustive check. What it makes of a pair
  // depends on the window alone, not on the order being tried, so that a
  // search works it out once per pair (`ColourLjRule`) and then only counts
  // (`ColourLjPasses`): the searches ask it millions of times in a round.
  enum : unsigned char { kLjCounts = 1, kLjCapped = 2, kLjNever = 4 };
  unsigned char ColourLjRule(const player* a, const player* b, const Window& w) const {
    if (!(w.colourCheck || w.strictColour) || IsNull(a) || IsNull(b)) return 0;
    const Lean l = Leaning(a, b, w);
    unsigned char rule = 0;
    if (l.same && w.players > 2 && w.searchMode == 1 && w.colourCheck) {
      rule |= kLjCounts;
      if (Score(a) < Score(b) - kScoreEps && w.floatBalance) {
        if (l.strong) rule |= kLjCapped;
      } else {
        rule |= kLjCapped;
        const bool plainTop = !Reopened(w) && !o.bFromBottom && !o.bFinalPass;
        if ((l.strongSecond || (l.strongFirst && plainTop)) && Near(w.group.score, w.previousEnd)) rule |= kLjNever;
      }
    }
    if (w.strictColour && l.strong) rule |= kLjNever;
    return rule;
  }
  static bool ColourLjPasses(unsigned char rule, const Window& w, int& count) {
    if (rule & kLjCounts) ++count;
    if ((rule & kLjCapped) && count > w.allowed) return false;
    return (rule & kLjNever) == 0;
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
    // Under the strict rule two entrants leaning strongly to one side never
    // meet, whatever room the window's count leaves, as in the searches.
    if (w.strictColour && !mild) return false;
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

  // Whether the sides the round's rule gives the pair put one of them on
  // the same side a third time in a row. The adjacent greedy pass chooses
  // partners by their colour history and so keeps such pairs apart; the
  // first-against-last and halves methods take the partner the position
  // gives and refuse these pairs under the balance rules where runs count,
  // also once a window has given its colour counts up.
  bool ThirdOnOneSide(const player* a, const player* b, const Window& w) const {
    if ((order != 0 && order != 1) || o.xhBalance || IsNull(a) || IsNull(b)) return false;
    if (std::abs(a->ColorRun) < 2 && std::abs(b->ColorRun) < 2) return false;
    const bool aFirst = FirstMover(a, b, 0);
    auto third = [](const player* p, bool movesFirst) { return movesFirst ? p->ColorRun >= 2 : p->ColorRun <= -2; };
    return third(a, aFirst) || third(b, !aFirst);
  }

  // ------------------------------------------------------------- windows

  // The top-down phase: neither the bottom-up nor the final phase.
  bool PlainTopDown() const { return !o.bFromBottom && !o.bFinalPass; }

  // Both entrants of a pair beyond the window's score on the far side: both
  // lower top-down, both higher bottom-up (`topDownOnly`: the greedy pass
  // looks at the top-down side only).
  bool FarSide(const player* a, const player* b, const Window& w, bool topDownOnly) const {
    if (!Reopened(w) || o.bFinalPass || o.mergeStage != 0) return false;
    const float ws = w.group.score;
    if (!o.bFromBottom) return Score(a) < ws - kScoreEps && Score(b) < ws - kScoreEps;
    if (topDownOnly) return false;
    return Score(a) > ws + kScoreEps && Score(b) > ws + kScoreEps;
  }

  // The rule checks of one pair in a window that do not depend on colour.
  bool PairAllowed(const player* a, const player* b, const Window& w, bool farSideLy) const {
    if (Comparison(a, b)) return false;
    if (SameTeam(a, b, w.evite)) return false;
    if (farSideLy) {
      const float ws = w.group.score;
      if (w.mergeCount > 0 && o.mergeStage == 0 && Score(a) < ws - kScoreEps && Score(b) < ws - kScoreEps)
        return false;
      return true;
    }
    return !FarSide(a, b, w, false);
  }

  // Entrants leaning strongly to the side most of them lean to.
  static int StrongLean(const Window& w) { return std::max(w.strongPos, w.strongNeg); }
  // Under the strict rule each table needs an entrant who does not lean
  // strongly to the side most of the window's entrants lean strongly to
  // (the bye table aside): whether the window has enough of them. An
  // entrant beyond the window's tables may be one of the others, so that
  // counting the strong ones against the tables alone refused windows whose
  // tables all close.
  static bool StrictRoomFor(const Window& w) {
    const int others = static_cast<int>(w.group.players.size()) - StrongLean(w);
    return others >= w.tables - (w.byeHere ? 1 : 0);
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
    Sort(w->group.players, o.sortFlags);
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

  static bool Excluded(const std::vector<Pair>& ex, const player* a, const player* b) {
    for (const Pair& p : ex)
      if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return true;
    return false;
  }

  // The new trial tables of a search against those the window reopened:
  // with the last chance still open, a reopening must not make the tables
  // worse than they were (top-down: no lower score sum or highest score at
  // the same place, compared from the front; bottom-up: no higher one,
  // compared from the back).
  bool WorseThanBefore(DeskList& fresh) const {
    if (deskTrial.empty() || fresh.empty()) return false;
    SortDesks(fresh);
    const size_t n = std::min(fresh.size(), deskTrial.size());
    for (size_t i = 0; i < n; ++i) {
      const Desk& a = o.bFromBottom ? *fresh[fresh.size() - 1 - i] : *fresh[i];
      const Desk& b = o.bFromBottom ? *deskTrial[deskTrial.size() - 1 - i] : *deskTrial[i];
      if (!o.bFromBottom) {
        if (a.scoreSum < b.scoreSum - kScoreEps || a.scoreMax < b.scoreMax - kScoreEps) return true;
      } else if (a.scoreSum > b.scoreSum + kScoreEps || a.scoreMax > b.scoreMax + kScoreEps) {
        return true;
      }
    }
    return false;
  }

  // The entrants of a window sorted by each set of flags the greedy pass
  // chose partners by: the passes run again over the same entrants after a
  // reopening take their partners from the orders the first pass sorted.
  // An order may hold entrants already paired; of equal ones the pass takes
  // the earliest in its group, so how the order sorts equal ones does not
  // matter.
  struct PartnerOrders {
    struct Order {
      int flags = 0;
      std::vector<int> sorted;
      std::vector<int> rank;  // place in `sorted` of each slot
    };
    std::vector<const player*> all;
    std::unordered_map<const player*, int> slot;
    std::vector<Order> orders;
    // The largest set of them a pass sorted in its restart order where no
    // two stood alike in it, and the flags of that order.
    int restartFlags = -1;
    std::vector<player*> restartOrder;
    void Clear() {
      all.clear();
      slot.clear();
      orders.clear();
    }
  };

  // The greedy pass's choice of partner: the entrant the entrant order of
  // the flags puts first among those still in the group. A pass that keeps
  // choosing in a large group sorts the group once for each set of flags it
  // asks for and then skips the entrants already paired, instead of walking
  // the whole group for every table; a short pass walks, unless an earlier
  // pass over the same entrants left its orders sorted.
  class PartnerIndex {
   public:
    // Walks of this many times the group's size come before the sorting.
    static constexpr size_t kWalksBeforeSorting = 4;
    // `shared`: orders kept for the passes run again over `everyone`, the
    // entrants this pass starts with.
    PartnerIndex(const Pass& r, PartnerOrders* shared, const std::vector<player*>& everyone)
        : r_(r), sh_(shared ? *shared : own_), everyone_(shared ? &everyone : nullptr) {}
    PartnerIndex(const PartnerIndex&) = delete;
    PartnerIndex& operator=(const PartnerIndex&) = delete;
    // Out of the group for now (the top entrant, or set aside).
    void Out(const player* p) { Set(p, kOut); }
    void In(const player* p) { Set(p, kIn); }
    // Paired: never back in this pass.
    void Gone(const player* p) { Set(p, kGone); }
    // The position in `grp` of the entrant that comes first by `flags` (of
    // equal ones, the earliest in `grp`). `aside` and `top` are out of the
    // group for now and may come back.
    size_t First(const std::vector<player*>& grp, const std::vector<player*>& aside, const player* top, int flags,
                 bool grpSorted) {
      if (!started_) {
        walked_ += grp.size();
        const bool sorted = CArrangSumDw::shortCuts && !sh_.orders.empty();
        if (!sorted && (!CArrangSumDw::shortCuts || grp.size() < CArrangSumDw::greedyIndexFrom ||
                        walked_ < kWalksBeforeSorting * grp.size()))
          return r_.First(grp, flags, grpSorted);
        Start(grp, aside, top);
      }
      const size_t oi = OrderFor(flags);
      const PartnerOrders::Order& ord = sh_.orders[oi];
      // Nobody before `front` is in the group: a pass that keeps refusing
      // partners sets them aside one after another, and they come back only
      // through In(), which moves `front` back.
      size_t i = front_[oi];
      while (i < ord.sorted.size() && state_[static_cast<size_t>(ord.sorted[i])] != kIn) ++i;
      front_[oi] = i;
      if (i == ord.sorted.size()) return r_.First(grp, flags, grpSorted);
      const player* best = sh_.all[static_cast<size_t>(ord.sorted[i])];
      size_t bestAt = Position(grp, best);
      for (size_t j = i + 1; j < ord.sorted.size(); ++j) {
        const player* e = sh_.all[static_cast<size_t>(ord.sorted[j])];
        if (r_.Before(best, e, flags)) break;
        if (state_[static_cast<size_t>(ord.sorted[j])] != kIn) continue;
        bestAt = std::min(bestAt, Position(grp, e));
      }
      return bestAt < grp.size() ? bestAt : r_.First(grp, flags, grpSorted);
    }

   private:
    enum : char { kOut = 0, kIn = 1, kGone = 2 };
    // The entrants who can still be chosen: those in the group, and those
    // out of it for now. Orders an earlier pass sorted serve while they hold
    // all of them; the rest of their entrants are paired already.
    void Start(const std::vector<player*>& grp, const std::vector<player*>& aside, const player* top) {
      started_ = true;
      if (!sh_.all.empty() && Reuse(grp, aside, top)) return;
      sh_.Clear();
      state_.clear();
      front_.clear();
      auto add = [this](const player* p, char st) {
        if (!p || sh_.slot.count(p)) return;
        sh_.slot.emplace(p, static_cast<int>(sh_.all.size()));
        sh_.all.push_back(p);
        state_.push_back(st);
      };
      sh_.slot.reserve(2 * (grp.size() + aside.size() + 1));
      for (const player* p : grp) add(p, kIn);
      for (const player* p : aside) add(p, kOut);
      add(top, kOut);
      if (everyone_)
        for (const player* p : *everyone_) add(p, kGone);
    }
    bool Reuse(const std::vector<player*>& grp, const std::vector<player*>& aside, const player* top) {
      state_.assign(sh_.all.size(), kGone);
      auto mark = [this](const player* p, char st) {
        if (!p) return true;
        const auto it = sh_.slot.find(p);
        if (it == sh_.slot.end()) return false;
        state_[static_cast<size_t>(it->second)] = st;
        return true;
      };
      for (const player* p : aside)
        if (!mark(p, kOut)) return false;
      if (!mark(top, kOut)) return false;
      for (const player* p : grp)
        if (!mark(p, kIn)) return false;
      front_.assign(sh_.orders.size(), 0);
      return true;
    }
    void Set(const player* p, char v) {
      if (!started_) return;
      auto it = sh_.slot.find(p);
      if (it == sh_.slot.end()) return;
      const size_t slot = static_cast<size_t>(it->second);
      state_[slot] = v;
      if (v != kIn) return;
      for (size_t oi = 0; oi < front_.size(); ++oi) {
        const size_t at = static_cast<size_t>(sh_.orders[oi].rank[slot]);
        if (at < front_[oi]) front_[oi] = at;
      }
    }
    static size_t Position(const std::vector<player*>& grp, const player* p) {
      return static_cast<size_t>(std::find(grp.begin(), grp.end(), p) - grp.begin());
    }
    size_t OrderFor(int flags) {
      for (size_t oi = 0; oi < sh_.orders.size(); ++oi)
        if (sh_.orders[oi].flags == flags) {
          if (front_.size() <= oi) front_.resize(oi + 1, 0);
          return oi;
        }
      sh_.orders.emplace_back();
      PartnerOrders::Order& added = sh_.orders.back();
      added.flags = flags;
      const auto& all = sh_.all;
      added.sorted.resize(all.size());
      for (size_t i = 0; i < all.size(); ++i) added.sorted[i] = static_cast<int>(i);
      std::stable_sort(added.sorted.begin(), added.sorted.end(), [&](int a, int b) {
        return r_.Before(all[static_cast<size_t>(a)], all[static_cast<size_t>(b)], flags);
      });
      added.rank.resize(all.size());
      for (size_t i = 0; i < added.sorted.size(); ++i) added.rank[static_cast<size_t>(added.sorted[i])] = static_cast<int>(i);
      front_.resize(sh_.orders.size(), 0);
      return sh_.orders.size() - 1;
    }
    const Pass& r_;
    PartnerOrders own_;
    PartnerOrders& sh_;
    const std::vector<player*>* everyone_;
    bool started_ = false;
    size_t walked_ = 0;
    std::vector<char> state_;  // of each slot of the orders
    std::vector<size_t> front_;  // of each order
  };

  // Greedy pass of the adjacent method: 0 all tables, 1 fewer, 2 no partner
  // where one is needed (or nobody may take the bottom bye). Fills w.window
  // with the greedy pairs in front.
  int FastLj(Window& w, PartnerOrders* orders = nullptr) {
    w.fastTables = 0;
    w.greedyConflicts = 0;
    w.window.clear();
    DeskList fresh;
    std::vector<player*> grp = w.group.players;
    auto finish = [&](int result) {
      if (result == 0 && o.mergeStage > 0) deskTrial = std::move(fresh);
      return result;
    };
    if (o.bFromBottom && w.byeHere && w.tables == 1) {
      for (size_t i = 0; i < grp.size(); ++i) {
        if (Comparison(grp[i], nullptr)) continue;
        w.window.push_back(grp[i]);
        fresh.push_back(MakeDesk({grp[i]}, true));
        grp.erase(grp.begin() + static_cast<long>(i));
        w.fastTables = 1;
        w.window.insert(w.window.end(), grp.begin(), grp.end());
        return finish(0);
      }
      w.window = grp;
      return 2;
    }
    const bool colour = w.colourCheck || w.strictColour;
    int restartFlags = o.bFromBottom ? kLowScore : 0;
    if (colour && w.longRunsFirst && method == 0) restartFlags |= 6;
    if (w.floatBalance && w.mergeCount > 0) restartFlags |= o.bFromBottom ? kMoreDown : kFewerUp;
    std::vector<player*> aside;
    size_t k = 0, limit = grp.size();
    long budget = kGreedyBudget;
    // grp is in the restart order: taking entrants out keeps it so.
    bool grpSorted = false;
    PartnerIndex index(*this, orders, w.group.players);
    // A top entrant whose partner failed stays the top entrant for the next
    // test: it is held here instead of going back to the front of the group
    // and out again, which moved the whole group twice per test and sent the
    // partner index back over every partner set aside for it.
    player* held = nullptr;
    // The restart order of the entrants last sorted by this pass, kept while
    // no two of them stand alike in it. The pass sorts only the entrants it
    // has not seated, fewer each time, and in such an order they stand as in
    // the kept one without those seated since: the kept order is filtered
    // instead of sorting again. The passes run again over the same entrants
    // start from the one the first of them kept.
    std::vector<player*> sortedOnce;
    bool sortedStrict = false;
    if (shortCuts && orders && orders->restartFlags == restartFlags && !orders->restartOrder.empty()) {
      sortedOnce = orders->restartOrder;
      sortedStrict = true;
    }
    std::vector<const player*> members;
    // `v` put in the kept order, when all of it stands there.
    auto inKeptOrder = [&](std::vector<player*>& v) {
      if (!shortCuts || !sortedStrict || v.size() > sortedOnce.size()) return false;
      members.assign(v.begin(), v.end());
      std::sort(members.begin(), members.end());
      std::vector<player*> kept;
      kept.reserve(v.size());
      for (player* p : sortedOnce)
        if (std::binary_search(members.begin(), members.end(), p)) kept.push_back(p);
      if (kept.size() != v.size()) return false;
      v = std::move(kept);
      return true;
    };
    auto restartSort = [&](std::vector<player*>& v) {
      if (inKeptOrder(v)) {
        sortedOnce = v;
        return;
      }
      Sort(v, restartFlags);
      if (!shortCuts) return;
      sortedStrict = true;
      for (size_t i = 1; i < v.size() && sortedStrict; ++i) sortedStrict = Before(v[i - 1], v[i], restartFlags);
      if (!sortedStrict) return;
      sortedOnce = v;
      if (orders && (orders->restartFlags != restartFlags || v.size() > orders->restartOrder.size())) {
        orders->restartFlags = restartFlags;
        orders->restartOrder = v;
      }
    };
    while ((held || !grp.empty()) && w.fastTables < w.tables) {
      player* top = held;
      held = nullptr;
      if (!top) {
        top = grp.front();
        grp.erase(grp.begin());
        index.Out(top);
      }
      if (grp.empty()) {
        if (!w.byeHere) {
          w.window.insert(w.window.end(), aside.begin(), aside.end());
          w.window.push_back(top);
          return 2;
        }
        // The top entrant alone takes the bye, or waits without a table.
        if (!Comparison(top, nullptr)) {
          fresh.push_back(MakeDesk({top}, true));
          ++w.fastTables;
        }
        w.window.push_back(top);
        continue;
      }
      size_t pi = 0;
      if (colour && method == 0 && !IsNull(top)) {
        int f = o.bFromBottom ? kLowScore : 0;
        const int v = ColourValue(top, w);
        if (v != 0 && (!Reopened(w) || o.pGroup->Match.bUpXhys) && !o.bFromBottom && o.mergeStage == 0)
          f |= v < 0 ? kBalanceHigh : kBalanceLow;
        if (w.floatBalance && !o.bFinalPass) {
          if (w.mergeCount > 0)
            f |= o.bFromBottom ? kMoreDown : kFewerUp;
          else if (w.tables < 3 && w.players % 2 != 0 && w.carried == 0)
            f |= o.bFromBottom ? kFewerUp : kMoreDown;
        }
        if (f) pi = index.First(grp, aside, top, f, grpSorted);
      }
      player* partner = grp[pi];
      --budget;
      ++o.greedyTests;
      bool ok = !Comparison(top, partner) && !SameTeam(top, partner, w.evite) && !FarSide(top, partner, w, true);
      if (ok && w.tables > 1 && w.fastTables == 0 && w.reopenCount > 0 && w.excluded &&
          Excluded(*w.excluded, top, partner))
        ok = false;
      if (ok) {
        const int saved = w.greedyConflicts;
        if (!ColourGreedy(top, partner, w, false)) {
          w.greedyConflicts = saved;
          ok = false;
        }
      }
      grp.erase(grp.begin() + static_cast<long>(pi));
      index.Out(partner);
      if (!ok) {
        if (!grp.empty()) {
          held = top;
          aside.push_back(partner);
          continue;
        }
        aside.push_back(top);
        aside.push_back(partner);
        // Start again from the set-aside entrants, rotated by one more
        // place each time.
        if (k < limit && limit > 2 && budget > 0 && !WorkSpent() && !RestartsSpent()) {
          ++k;
          grp = std::move(aside);
          aside.clear();
          for (const player* p : grp) index.In(p);
          grpSorted = false;
          restartSort(grp);
          std::rotate(grp.begin(), grp.begin() + static_cast<long>(std::min(k, grp.size())), grp.end());
        }
        continue;
      }
      index.Gone(top);
      index.Gone(partner);
      if (!aside.empty()) {
        for (const player* p : aside) index.In(p);
        if (grpSorted && shortCuts) {
          // The rest is still in order: the set-aside entrants merge into it.
          const size_t kept = grp.size();
          grp.insert(grp.end(), aside.begin(), aside.end());
          SortAppended(grp, kept, restartFlags, true);
        } else {
          grp.insert(grp.begin(), aside.begin(), aside.end());
          grpSorted = false;
        }
        aside.clear();
      }
      if (!grpSorted) restartSort(grp);
      grpSorted = true;
      k = 0;
      limit = grp.size();
      w.window.push_back(top);
      w.window.push_back(partner);
      fresh.push_back(MakeDesk({top, partner}, true));
      ++w.fastTables;
    }
    int tail = o.bFromBottom ? kLowScore : 0;
    if (colour && w.longRunsFirst && !Reopened(w)) tail |= 6;
    // The entrants left are not seated: in the restart order they stand
    // as a sort would put them.
    if (tail != restartFlags || !inKeptOrder(aside)) Sort(aside, tail);
    if (tail != restartFlags || !inKeptOrder(grp)) Sort(grp, tail);
    w.window.insert(w.window.end(), aside.begin(), aside.end());
    w.window.insert(w.window.end(), grp.begin(), grp.end());
    int result = w.fastTables >= w.tables ? 0 : 1;
    if (result == 0 && w.reopenCount > 0 && !o.bFinalPass && w.oneMoreTry && WorseThanBefore(fresh)) result = 1;
    return finish(result);
  }
  // Pair tests one greedy pass may spend before it stops starting again.
  static constexpr long kGreedyBudget = 4000000;
  // Times the greedy pass is run again with one more excluded first pair.
  static constexpr int kExcludedRetries = 64;

  // The adjacent check of pair k of an order of `ps`.
  struct LjCheck : PermCheck {
    Pass& r;
    Window& w;
    const std::vector<player*>& ps;
    bool compare = false;  // the reopened tables must not get worse
    // The meeting, team and far-side tests of each ordered pair of window
    // positions, which the window's rules fix for the whole search, and the
    // pair's colour rule: kUnknown not yet asked.
    static constexpr unsigned char kUnknown = 0xFF, kBarred = 0x80;
    std::vector<unsigned char> known;
    LjCheck(Pass& run, Window& win, const std::vector<player*>& v) : r(run), w(win), ps(v) {
      compare = !r.deskTrial.empty() && w.reopenCount > 0 && r.PlainTopDown() && w.oneMoreTry;
      known.assign(ps.size() * ps.size(), kUnknown);
    }
    bool Pair(const std::vector<int>& ord, int k, int& conflicts) override {
      ++r.o.compared;
      const size_t i = static_cast<size_t>(2 * k);
      if (i + 1 >= ord.size()) return w.byeHere && !r.Comparison(ps[static_cast<size_t>(ord[i])], nullptr);
      const size_t ia = static_cast<size_t>(ord[i]), ib = static_cast<size_t>(ord[i + 1]);
      unsigned char& rule = known[ia * ps.size() + ib];
      if (rule == kUnknown) {
        const player* a = ps[ia];
        const player* b = ps[ib];
        rule = r.PairAllowed(a, b, w, false) ? r.ColourLjRule(a, b, w) : kBarred;
        // The first-against-last and halves methods search their reopened
        // windows this way and keep a third game on one side out of them as
        // their own searches do; the adjacent method's choice of partners
        // keeps such pairs apart before it comes to this.
        if (rule != kBarred && r.method != 0 && r.ThirdOnOneSide(a, b, w)) rule = kBarred;
      }
      if (rule == kBarred) return false;
      return ColourLjPasses(rule, w, conflicts);
    }
    DeskList Tables(const std::vector<int>& ord) const {
      DeskList out;
      for (int k = 0; k < w.tables && static_cast<size_t>(2 * k) < ord.size(); ++k) {
        const size_t i = static_cast<size_t>(2 * k);
        std::vector<player*> t{ps[static_cast<size_t>(ord[i])]};
        if (i + 1 < ord.size()) t.push_back(ps[static_cast<size_t>(ord[i + 1])]);
        out.push_back(r.MakeDesk(t, true));
      }
      return out;
    }
    // What the table order and the comparison read of a table.
    struct Lite {
      size_t size = 0;
      float scoreSum = 0, scoreMax = 0, keyMax = 0;
      int numberMax = 0, numberMin = 0;
      size_t Count() const { return size; }
    };
    bool TablesMatter() const override { return compare; }
    bool Complete(const std::vector<int>& ord) override {
      if (!compare) return true;
      Lite t[kWindowCut];
      size_t n = 0;
      for (int k = 0; k < w.tables && static_cast<size_t>(2 * k) < ord.size() && n < kWindowCut; ++k) {
        const size_t i = static_cast<size_t>(2 * k);
        const player* a = ps[static_cast<size_t>(ord[i])];
        const player* b = i + 1 < ord.size() ? ps[static_cast<size_t>(ord[i + 1])] : nullptr;
        Lite& d = t[n++];
        d.size = b ? 2 : 1;
        const float sa = Score(a), sb = b ? Score(b) : sa;
        d.scoreSum = b ? sa + sb : sa;
        d.scoreMax = std::max(sa, sb);
        d.keyMax = b ? std::max(r.SecondKey(a), r.SecondKey(b)) : r.SecondKey(a);
        const player* hi = (b && !Near(sa, sb)) ? (sa > sb ? a : b) : nullptr;
        d.numberMax = hi ? hi->number : (b ? std::max(a->number, b->number) : a->number);
        d.numberMin = hi ? hi->number : (b ? std::min(a->number, b->number) : a->number);
      }
      for (size_t i = 0; i < n; ++i) {
        size_t c = i;
        for (size_t j = i + 1; j < n; ++j)
          if (r.DeskBefore(t[j], t[c])) c = j;
        std::swap(t[i], t[c]);
      }
      const size_t m = std::min(n, r.deskTrial.size());
      for (size_t i = 0; i < m; ++i) {
        const Desk& b = *r.deskTrial[i];
        if (t[i].scoreSum < b.scoreSum - kScoreEps || t[i].scoreMax < b.scoreMax - kScoreEps) return false;
      }
      return true;
    }
  };

  // A round whose windows keep failing their searches (each reopening,
  // borrowing and relaxing searches again, each greedy pass starting again
  // from its set-aside entrants) stops searching once its budget is spent,
  // so that its time stays in proportion to the field. The budget counts
  // all the work: the orders and pairs the searches checked, the pair
  // tests of the greedy passes and the entrants of the passes run again
  // after a reopening, each of which sorts and walks its whole window.
  long Work() const { return o.compared + o.greedyTests + o.retryEntrants; }
  bool WorkSpent() const {
    const long budget =
        searchBudget > 0 ? searchBudget : std::max(kSearchFloor, kSearchPerEntrant * static_cast<long>(totalEntrants));
    return Work() >= budget;
  }
  // A greedy pass that keeps finding no partner for its top entrant starts
  // again from its set-aside entrants, each time walking what is left of a
  // group that in a large field holds thousands: past this many pair tests
  // per entrant in a round the passes take what they have made instead.
  // Rounds of fields whose results follow strength need a few per entrant.
  // The halves method pairs its plain windows by its own passes and leaves
  // to these only the windows that reopened tables and those of the
  // bottom-up and final phases, whose sides its later rounds build on: its
  // restarts go on within the round's budget.
  bool RestartsSpent() const {
    if (method == 2) return false;
    const long cap = restartBudget > 0 ? restartBudget
                                       : std::max(kGreedyRestartFloor, kGreedyRestartsPerEntrant * static_cast<long>(totalEntrants));
    return o.greedyTests >= cap;
  }
  static constexpr long kGreedyRestartsPerEntrant = 50;
  static constexpr long kGreedyRestartFloor = 100000;
  // Each pass run again after a reopening sorts and walks its whole window,
  // hundreds of entrants where the strict colour rule and team avoidance
  // crowd a score group, and the reopenings of such a round ran thousands of
  // them: past this many window entrants per entrant of the round a
  // reopened window goes on with the pass it has, as when no pass makes a
  // table any more.
  bool RetriesSpent() const {
    const long cap = retryBudget > 0 ? retryBudget
                                     : std::max(kRetryFloor, kRetryEntrantsPerEntrant * static_cast<long>(totalEntrants));
    return o.retryEntrants >= cap;
  }
  bool SearchBudgetSpent() {
    if (!WorkSpent()) return false;
    ++o.searchesSkipped;
    return true;
  }

  // The exhaustive search of the adjacent method over `ps` (at most the
  // window cut); on success `ps` is reordered.
  bool Perm(Window& w, std::vector<player*>& ps) {
    if (SearchBudgetSpent()) return false;
    LjCheck c(*this, w, ps);
    long visited = 0;
    const int n = static_cast<int>(ps.size());
    const long before = o.compared;
    std::vector<int> found = PermPruned(n, w.tables, w.byeHere, c, visited, &o.bStop);
    o.longestSearch = std::max(o.longestSearch, o.compared - before);
    if (found.empty()) return false;
    if (o.mergeStage > 0) deskTrial = c.Tables(found);
    std::vector<player*> out;
    for (int i : found) out.push_back(ps[static_cast<size_t>(i)]);
    ps = out;
    return true;
  }

  // Whether some order of `ps` passes the adjacent checks with the colour
  // count at `cap`; the window and the tables stay as they are.
  bool OrderExists(Window& w, const std::vector<player*>& ps, int cap) {
    if (SearchBudgetSpent()) return false;
    const int kept = w.allowed;
    w.allowed = cap;
    LjCheck c(*this, w, ps);
    long visited = 0;
    const long before = o.compared;
    const bool found = !PermPruned(static_cast<int>(ps.size()), w.tables, w.byeHere, c, visited, &o.bStop).empty();
    o.longestSearch = std::max(o.longestSearch, o.compared - before);
    w.allowed = kept;
    return found;
  }

  bool TjCheckLj(Window& w) {
    if (w.group.players.empty()) return false;
    if (Stopped()) {
      w.window = w.group.players;
      return true;
    }
    w.fastTables = 0;
    w.windowCut = false;
    const bool greedy = (w.reopenCount == 0 && method == 0) || w.group.players.size() > kWindowCut ||
                        (o.bFromBottom && w.byeHere && w.tables == 1);
    if (greedy) {
      PartnerOrders partnerOrders;
      int r = FastLj(w, &partnerOrders);
      if (r == 2) return false;
      if (r == 0) return true;
      // After a reopening: the first greedy pair is excluded in turn and the
      // greedy pass run again, while it still makes tables.
      if (w.reopenCount > 0 && w.fastTables > 0 && w.tables > 1 && w.excluded) {
        if (w.strictColour && !StrictRoomFor(w)) return false;
        // Every pass leaves the same entrants in the window, so where no two
        // of them stand alike in the order they are sorted in, each pass
        // starts from the order the first sort gave.
        const int retryFlags = o.bFromBottom ? kLowScore : (w.longRunsFirst ? 6 : 0);
        std::vector<player*> retryOrder;
        for (int tries = 0; tries < kExcludedRetries && w.window.size() >= 2 && !WorkSpent() && !RetriesSpent();
             ++tries) {
          if (Excluded(*w.excluded, w.window[0], w.window[1])) break;
          o.retryEntrants += static_cast<long>(w.window.size());
          w.excluded->push_back({w.window[0], w.window[1]});
          if (!retryOrder.empty() && retryOrder.size() == w.window.size()) {
            w.group.players = retryOrder;
          } else {
            w.group.players = w.window;
            Sort(w.group.players, retryFlags);
            if (shortCuts && NoTwoAlike(w.group.players, retryFlags)) {
              retryOrder = w.group.players;
              partnerOrders.restartFlags = retryFlags;
              partnerOrders.restartOrder = retryOrder;
            }
          }
          r = FastLj(w, &partnerOrders);
          if (r == 0 || Stopped()) return true;
          if (w.fastTables == 0) break;
        }
      }
    } else {
      w.window = w.group.players;
      if (method != 0) Sort(w.window, o.sortFlags | (o.bFromBottom ? kLowScore : 0));
    }
    if (Stopped()) return true;
    if (w.strictColour && w.fastTables == 0 && w.tables > 4 && !StrictRoomFor(w))
      return false;
    if (w.window.empty()) return false;
    const int size = static_cast<int>(w.window.size());
    if (size > kWindowCut) {
      switch (LargeWindowRule(w.fastTables, w.reopenCount > 0)) {
        case LargeWindow::kFail:
          return false;
        case LargeWindow::kKeepGreedyTables:
          w.tables = w.fastTables;
          w.windowCut = true;
          return true;
        case LargeWindow::kSearchFirstTen:
          break;
      }
    }
    Status(w);
    // Greedy pairs stay in front; the rest is ordered again.
    const size_t keep = std::min(static_cast<size_t>(2 * w.fastTables), w.window.size());
    int f = 0;
    if (w.floatBalance && w.tables == 1) f = (w.carried % 2 != 0) ? kFewerUp : kMoreDown;
    if (o.bFromBottom) f |= kLowScore;
    if (w.longRunsFirst && !o.bFromBottom) f |= 6;
    Sort(w.window, f, keep);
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
    std::vector<player*> part = w.window;
    std::vector<player*> waiting;
    if (size > kWindowCut) {
      waiting.assign(part.begin() + kWindowCut, part.end());
      part.resize(kWindowCut);
      w.players = kWindowCut;
      w.tables = std::min(5, savedTables);
      w.windowCut = true;
    }
    w.searchMode = 1;
    bool ok = false;
    bool fails = false;  // the search at this step is known to fail
    for (;;) {
      if (Stopped() || (!fails && Perm(w, part))) {
        ok = true;
        break;
      }
      fails = false;
      // Relax: team avoidance "where possible" goes first, then the colour
      // count rises table by table, then the strict pass is given up.
      if (w.evite == 2) {
        w.evite = 0;
      } else if (w.allowed < w.tables && (w.colourCheck || w.strictColour)) {
        ++w.allowed;
        if (w.allowed >= w.tables && static_cast<int>(part.size()) / 2 >= w.tables) {
          w.allowed = static_cast<int>(part.size());
          w.colourCheck = false;
        } else if (shortCuts && w.colourCheck && w.allowed < w.tables - 1 &&
                   !OrderExists(w, part, w.tables - 1)) {
          // A higher colour count only lets more orders pass: when none
          // passes at the last count before the colour check gives way,
          // none passes at the counts on the way there either. Odd rounds
          // fail window after window this way, each count a whole search.
          w.allowed = w.tables - 1;
          fails = true;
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
    w.window = part;
    w.window.insert(w.window.end(), waiting.begin(), waiting.end());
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

  // The rule checks of the pairs of one window that do not depend on the
  // same-side count, worked out once per pair while the window's rules stay.
  struct PairMemo {
    std::vector<const player*> ps;
    std::vector<signed char> allowed;  // -1 not yet known
    void Reset(const std::vector<player*>& members) {
      ps.assign(members.begin(), members.end());
      allowed.assign(ps.size() * ps.size(), -1);
    }
    int Slot(const player* p) const {
      for (size_t i = 0; i < ps.size(); ++i)
        if (ps[i] == p) return static_cast<int>(i);
      return -1;
    }
  };

  // Lower-part orders against a fixed upper part: the first order of the
  // lower positions (lexicographic) whose pairs pass.
  bool PermYw(Window& w, const std::vector<player*>& up, std::vector<player*>& low, PairMemo* memo = nullptr) {
    const int nl = static_cast<int>(low.size());
    const int nu = static_cast<int>(up.size());
    const int t = w.tables;
    std::vector<int> ord;
    ord.reserve(static_cast<size_t>(nl));
    std::vector<char> used(static_cast<size_t>(nl), 0);
    std::vector<int> counts{0};
    counts.reserve(static_cast<size_t>(nl) + 1);
    // Memo slots of the entrants, looked up once.
    std::vector<int> upSlot(static_cast<size_t>(nu), -1), lowSlot(static_cast<size_t>(nl), -1);
    if (memo) {
      for (int i = 0; i < nu; ++i) upSlot[static_cast<size_t>(i)] = memo->Slot(up[static_cast<size_t>(i)]);
      for (int j = 0; j < nl; ++j) lowSlot[static_cast<size_t>(j)] = memo->Slot(low[static_cast<size_t>(j)]);
    }
    auto allowed = [&](int i, int j) {
      const player* a = up[static_cast<size_t>(i)];
      const player* b = low[static_cast<size_t>(j)];
      const int ia = upSlot[static_cast<size_t>(i)], ib = lowSlot[static_cast<size_t>(j)];
      if (ia < 0 || ib < 0) return PairAllowed(a, b, w, true);
      signed char& m = memo->allowed[static_cast<size_t>(ia) * memo->ps.size() + static_cast<size_t>(ib)];
      if (m < 0) m = PairAllowed(a, b, w, true) ? 1 : 0;
      return m != 0;
    };
    // An upper (or, past the upper part, a lower) entrant without partner:
    // only the bye, with byeHere.
    auto alone = [&](const player* a) {
      ++o.compared;
      if (!w.byeHere) return false;
      return !Comparison(a, nullptr);
    };
    const int depthNeeded = std::min(t, std::max(nu, nl));
    // What is left to search depends only on the lower entrants used (their
    // number is the depth) and the same-side count so far: a state that
    // failed once fails again.
    const bool useFailed = nl <= 16;
    const int countSpan = depthNeeded + 2;
    // The failed states live in a table kept from call to call (the
    // exchange search calls this many times over the same window): a state
    // failed in this call when it carries this call's stamp.
    if (useFailed) {
      const size_t need = (static_cast<size_t>(1) << nl) * static_cast<size_t>(countSpan);
      if (yFailed.size() < need) yFailed.resize(need, 0);
      if (++yStamp == 0) {
        std::fill(yFailed.begin(), yFailed.end(), 0u);
        yStamp = 1;
      }
    }
    const uint32_t stamp = yStamp;
    unsigned mask = 0;
    auto go = [&](auto& self, int depth) -> bool {
      if (Stopped()) return false;
      if (depth >= depthNeeded || depth >= nl) {
        // Pairs beyond the lower part: an upper entrant without partner.
        for (int i = depth; i < depthNeeded; ++i)
          if (!alone(i < nu ? up[static_cast<size_t>(i)] : nullptr)) return false;
        return true;
      }
      size_t key = 0;
      const int c0 = counts.back();
      const bool keyed = useFailed && depth > 0 && c0 >= 0 && c0 < countSpan;
      if (keyed) {
        key = static_cast<size_t>(mask) * static_cast<size_t>(countSpan) + static_cast<size_t>(c0);
        if (yFailed[key] == stamp) return false;
      }
      for (int j = 0; j < nl; ++j) {
        if (used[static_cast<size_t>(j)]) continue;
        int count = c0;
        if (depth < nu) {
          ++o.compared;
          if (!allowed(depth, j)) continue;
          if (!ColourLy(up[static_cast<size_t>(depth)], low[static_cast<size_t>(j)], w, count)) continue;
          if (avoidThird && ThirdOnOneSide(up[static_cast<size_t>(depth)], low[static_cast<size_t>(j)], w)) continue;
        } else if (!alone(low[static_cast<size_t>(j)])) {
          continue;
        }
        used[static_cast<size_t>(j)] = 1;
        mask |= 1u << (j & 31);
        ord.push_back(j);
        counts.push_back(count);
        if (self(self, depth + 1)) return true;
        counts.pop_back();
        ord.pop_back();
        mask &= ~(1u << (j & 31));
        used[static_cast<size_t>(j)] = 0;
      }
      if (keyed && !Stopped()) yFailed[key] = stamp;
      return false;
    };
    if (!go(go, 0)) return false;
    std::vector<player*> out;
    out.reserve(static_cast<size_t>(nl));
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

  // The fewest same-side tables that every pairing of `up` against `low`
  // (w.tables of them, each upper entrant against a lower one) counts
  // against the window's limit, or 0 where the count does not bind every
  // pair. With the colour check on, nothing merged and one score for all
  // entrants, each pair of entrants leaning to one side counts and none may
  // go past the limit; of the entrants leaning to one side, those beyond
  // the tables' number and the ones left over must meet one another.
  int LeastSameSide(const Window& w, const std::vector<player*>& up, const std::vector<player*>& low) const {
    const int t = w.tables;
    if (!w.colourCheck || o.mergeStage != 0 || t <= 0) return 0;
    if (static_cast<int>(up.size()) != t || static_cast<int>(low.size()) < t) return 0;
    int pos = 0, neg = 0;
    bool first = true;
    float score = 0;
    for (const std::vector<player*>* part : {&up, &low}) {
      for (const player* p : *part) {
        if (IsNull(p)) continue;
        const float s = Score(p);
        if (first) {
          score = s;
          first = false;
        } else if (s != score) {
          return 0;
        }
        const int v = ColourValue(p, w);
        if (v > 0) ++pos;
        if (v < 0) ++neg;
      }
    }
    const int leftOver = static_cast<int>(up.size() + low.size()) - 2 * t;
    return std::max({0, pos - leftOver - t, neg - leftOver - t});
  }

  // The exchange search of the first-against-last (`reversed`) and halves
  // methods over w.window. It counts against the round's budget as the
  // adjacent search does: not started once the budget is spent, and given
  // up as failed when the budget runs out between two of its orders.
  bool PermExchange(Window& w, bool reversed) {
    if (SearchBudgetSpent()) return false;
    const long before = o.compared;
    bool cut = false;
    // Whether the next order may still be searched.
    auto budgetLeft = [&] {
      if (!cut && WorkSpent()) {
        cut = true;
        ++o.searchesSkipped;
      }
      return !cut;
    };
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
    PairMemo memo;
    const int leastSameSide = shortCuts ? LeastSameSide(w, up0, low0) : 0;
    // A pair whose sides give one of them a third game on one side is
    // refused through every rule the search gives way on: a window that
    // closes only with one fails, and the driver widens it as for any
    // window that does not close.
    avoidThird = true;
    for (int round = 0; round < 8 && !ok && budgetLeft(); ++round) {
      // A limit below the fewest same-side tables any pairing of the window
      // has lets nothing pass: that round goes straight on to the next rule.
      const bool hopeless = w.allowed < leastSameSide;
      if (!hopeless) {
        memo.Reset(w.window);
        std::vector<player*> up = up0, low = low0;
        if (PermYw(w, up, low, &memo)) {
          up0 = up;
          low0 = low;
          ok = true;
          break;
        }
      }
      for (int k = 1; k <= static_cast<int>(up0.size()) && !hopeless && !ok && !Stopped() && budgetLeft(); ++k) {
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
        for (size_t e = 0; e < limit && !ok && !Stopped() && budgetLeft(); ++e) {
          std::vector<player*> up = up0, low = low0;
          const SetK& su = us[ex[e].second.first];
          const SetK& sl = ls[ex[e].second.second];
          for (size_t m = 0; m < su.members.size(); ++m)
            std::swap(up[static_cast<size_t>(su.members[m])], low[static_cast<size_t>(sl.members[m])]);
          if (PermYw(w, up, low, &memo)) {
            up0 = up;
            low0 = low;
            ok = true;
          }
        }
      }
      if (ok || Stopped() || cut) break;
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
    avoidThird = false;
    o.longestSearch = std::max(o.longestSearch, o.compared - before);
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

  // A part of a greedy pass that gives up entrants at its front and takes
  // back there the one just given up: the part is v[head..], so neither
  // moves the rest of a part that in a large field holds thousands.
  struct FrontPart {
    std::vector<player*> v;
    size_t head = 0;
    bool Empty() const { return head >= v.size(); }
    size_t Size() const { return v.size() - head; }
    player* Front() const { return v[head]; }
    player* PopFront() { return v[head++]; }
    void PushFront(player* p) {
      if (head > 0)
        v[--head] = p;
      else
        v.insert(v.begin(), p);
    }
    player* Back() const { return v.back(); }
    void PopBack() { v.pop_back(); }
    void PushBack(player* p) { v.push_back(p); }
    std::vector<player*>::const_iterator Begin() const { return v.begin() + static_cast<long>(head); }
    std::vector<player*>::const_iterator End() const { return v.end(); }
  };

  // Set-aside entrants back into an ordered part they were taken from the
  // front of, as SortAppended would merge them in: they belong among its
  // first entrants, so only the entrants ahead of the last of them move,
  // into the room the ones taken left, however long the part. False where
  // that room or the order is lacking.
  bool MergeIntoFront(FrontPart& part, std::vector<player*>& added, int flags) const {
    const bool strict = !(flags & kNoScore) && !(bout == 1 && (method == 3 || method == 4));
    if (!shortCuts || !strict || added.empty() || part.head < added.size()) return false;
    auto before = [&](const player* a, const player* b) { return Before(a, b, flags); };
    Sort(added, flags);
    const auto begin = part.v.begin() + static_cast<long>(part.head);
    const auto stop = std::upper_bound(begin, part.v.end(), added.back(), before);
    std::vector<player*> merged;
    merged.reserve(added.size() + static_cast<size_t>(stop - begin));
    std::merge(begin, stop, added.begin(), added.end(), std::back_inserter(merged), before);
    part.head -= added.size();
    std::copy(merged.begin(), merged.end(), part.v.begin() + static_cast<long>(part.head));
    return true;
  }

  // Under the strict rule two entrants leaning strongly to one side never
  // meet, so a window's tables need a partner from elsewhere for each
  // entrant of the larger such side. A greedy pass that takes the pairs
  // the positions give pairs the others among themselves first and leaves
  // the last entrants of that side with nobody they may meet; they go back
  // to their score group, a window of them alone fails and reopens the
  // tables just made, and its search pairs a few and leaves the same
  // entrants again, until the round's cap on that work. This keeps count of
  // the entrants not yet seated and refuses a pair that would leave fewer
  // tables possible than the window still has to make, where the window
  // could make them all.
  class StrongRoom {
   public:
    StrongRoom(const Pass& r, const Window& w, const std::vector<player*>& all)
        : r_(r), w_(w), on_(w.strictColour) {
      if (!on_) return;
      left_ = static_cast<int>(all.size());
      for (const player* p : all) Count(p, 1);
    }
    // Whether seating `a` against `b` leaves room for the tables still to
    // make.
    bool Keeps(const player* a, const player* b) const {
      if (!on_) return true;
      const int need = w_.tables - w_.fastTables;
      if (Possible(left_, pos_, neg_) < need) return true;  // no room to keep
      int pos = pos_, neg = neg_;
      for (const player* p : {a, b}) {
        const int v = Class(p);
        pos -= v > 0 ? 1 : 0;
        neg -= v < 0 ? 1 : 0;
      }
      return Possible(left_ - 2, pos, neg) >= need - 1;
    }
    void Seated(const player* a, const player* b) {
      if (!on_) return;
      Count(a, -1);
      Count(b, -1);
      left_ -= 2;
    }

   private:
    // 1 or -1 for an entrant leaning strongly to the first or second side.
    int Class(const player* p) const {
      if (IsNull(p)) return 0;
      const int v = r_.ColourValue(p, w_);
      return v >= 2 ? 1 : v <= -2 ? -1 : 0;
    }
    void Count(const player* p, int d) {
      const int v = Class(p);
      if (v > 0) pos_ += d;
      if (v < 0) neg_ += d;
    }
    // The most tables `n` entrants give when none of the larger side may
    // meet another of it (one of them alone at the bye table, if any).
    int Possible(int n, int pos, int neg) const {
      if (n <= 0) return 0;
      int big = std::max(pos, neg);
      int bye = 0;
      if (w_.byeHere) {
        bye = 1;
        --n;
        if (big > 0) --big;
      }
      return bye + std::max(0, std::min(n / 2, n - big));
    }
    const Pass& r_;
    const Window& w_;
    bool on_;
    int left_ = 0, pos_ = 0, neg_ = 0;
  };

  // Greedy pass of the first-against-last (`reversed`) and halves methods:
  // the first upper entrant meets the first lower one; a refused lower
  // entrant is set aside, and the set-aside entrants fill the parts up again
  // after the next table is made.
  int FastHalves(Window& w, bool reversed) {
    w.fastTables = 0;
    w.greedyConflicts = 0;
    std::vector<player*> all = w.group.players;
    Sort(all, 0);
    int n = w.tables;
    if (w.byeHere && w.tables > 1) --n;
    n = std::max(0, std::min<int>(n, static_cast<int>(all.size())));
    FrontPart up, low;
    up.v.assign(all.begin(), all.begin() + n);
    low.v.assign(all.begin() + n, all.end());
    if (reversed) std::reverse(low.v.begin(), low.v.end());
    if (w.floatBalance) {
      if (w.mergeCount > 0)
        Sort(low.v, kFewerUp);
      else if (w.tables < 3 && w.players % 2 != 0 && w.carried == 0)
        Sort(low.v, kMoreDown);
    }
    const int asideFlags = (w.floatBalance && w.carried > 0 && w.tables == 1) ? kFewerUp : 0;
    const int lowFlags = reversed ? (kReverse | asideFlags) : asideFlags;
    // The upper part is refilled while it, the tables made and the new one
    // stay below this.
    const int upLimit = reversed ? w.tables - ((w.byeHere && all.size() > 1) ? 1 : 0) : n;
    std::vector<player*> accU, accL, aside;
    player* bye = nullptr;
    int result = 0;
    long budget = kGreedyBudget;
    StrongRoom room(*this, w, all);
    // Whether the parts are known to stand in the orders the set-aside
    // entrants are merged into (upper: first-against-last only). Each merge
    // leaves its part in order, and the pass only takes entrants from the
    // front, puts the one just taken back there, or takes one from the end.
    bool upOrdered = false, lowOrdered = false;
    while (w.fastTables < w.tables) {
      if (up.Empty() || low.Empty()) {
        if (!w.byeHere) {
          result = 2;
          break;
        }
        // The lone entrant left takes the bye when it may and it is the
        // window's last table.
        FrontPart& side = up.Empty() ? low : up;
        if (side.Size() + aside.size() == 1 && w.fastTables + 1 == w.tables && !side.Empty() &&
            !Comparison(side.Front(), nullptr)) {
          bye = side.PopFront();
          ++w.fastTables;
        } else {
          result = 1;
        }
        break;
      }
      player* u = up.PopFront();
      player* l = low.PopFront();
      const int saved = w.greedyConflicts;
      ++o.greedyTests;
      bool ok = --budget > 0 && PairAllowed(u, l, w, true);
      if (ok && !ColourGreedy(u, l, w, true)) ok = false;
      if (ok && ThirdOnOneSide(u, l, w)) ok = false;
      if (ok && !room.Keeps(u, l)) ok = false;
      if (!ok) {
        w.greedyConflicts = saved;
        aside.push_back(l);
        if (up.Empty() && low.Empty()) {
          up.PushFront(u);
          result = 1;
          break;
        }
        if (low.Empty() && !up.Empty()) {
          low.PushFront(up.Back());
          up.PopBack();
          lowOrdered = true;
        }
        up.PushFront(u);
        continue;
      }
      if (!aside.empty()) {
        size_t ai = 0;
        if (reversed) {
          const size_t kept = up.v.size();
          while (ai < aside.size() && static_cast<int>(up.Size()) + w.fastTables + 1 < upLimit) up.PushBack(aside[ai++]);
          SortAppended(up.v, kept, asideFlags, upOrdered && shortCuts, up.head);
          upOrdered = true;
        } else {
          Sort(aside, asideFlags);
          while (ai < aside.size() && static_cast<int>(up.Size()) + w.fastTables + 1 < upLimit) up.PushBack(aside[ai++]);
        }
        std::vector<player*> back(aside.begin() + static_cast<long>(ai), aside.end());
        if (!lowOrdered || !MergeIntoFront(low, back, lowFlags)) {
          const size_t keptLow = low.v.size();
          low.v.insert(low.v.end(), back.begin(), back.end());
          SortAppended(low.v, keptLow, lowFlags, lowOrdered && shortCuts, low.head);
        }
        lowOrdered = true;
        aside.clear();
      }
      accU.push_back(u);
      accL.push_back(l);
      room.Seated(u, l);
      ++w.fastTables;
    }
    if (w.fastTables >= w.tables && result == 0) {
      w.pairs.clear();
      for (size_t i = 0; i < accU.size(); ++i) w.pairs.push_back({accU[i], accL[i]});
      if (bye) w.pairs.push_back({bye, nullptr});
      w.rest.assign(up.Begin(), up.End());
      w.rest.insert(w.rest.end(), low.Begin(), low.End());
      w.rest.insert(w.rest.end(), aside.begin(), aside.end());
      w.pairsReady = true;
      return 0;
    }
    if (bye) {
      low.PushFront(bye);
      --w.fastTables;
    }
    // The window for the exhaustive search: the accepted upper entrants,
    // the upper part filled up to its size, then the lower side so that the
    // method's own pairing of the window gives the accepted tables again.
    Sort(aside, asideFlags);
    w.window = accU;
    w.window.insert(w.window.end(), up.Begin(), up.End());
    size_t ai = 0;
    while (ai < aside.size() && static_cast<int>(w.window.size()) < n) w.window.push_back(aside[ai++]);
    std::vector<player*> lowRest(low.Begin(), low.End());
    lowRest.insert(lowRest.end(), aside.begin() + static_cast<long>(ai), aside.end());
    Sort(lowRest, asideFlags);
    if (reversed) {
      w.window.insert(w.window.end(), lowRest.begin(), lowRest.end());
      w.window.insert(w.window.end(), accL.rbegin(), accL.rend());
    } else {
      w.window.insert(w.window.end(), accL.begin(), accL.end());
      w.window.insert(w.window.end(), lowRest.begin(), lowRest.end());
    }
    return result == 2 ? 2 : 1;
  }

  bool TjCheckHalves(Window& w, bool reversed) {
    w.pairsReady = false;
    if (w.group.players.empty()) return false;
    const int r = FastHalves(w, reversed);
    if (r == 0) return true;
    if (r == 2) return false;
    if (Stopped()) return true;
    if (w.strictColour && w.fastTables == 0 && w.tables > 4 && !StrictRoomFor(w))
      return false;
    const int size = static_cast<int>(w.window.size());
    if (size == 0) return false;
    int n = w.tables;
    if (w.byeHere && w.tables > 1) --n;
    n = std::max(0, std::min(n, size));
    if (size > kWindowCut && w.fastTables > 0) {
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
    if (w.fastTables == 0) {
      int f = 0;
      if (w.floatBalance && w.tables == 1) f = (w.carried % 2 != 0) ? kFewerUp : kMoreDown;
      if (w.longRunsFirst) f |= 6;
      Sort(w.window, f);
    }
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
    if (how != 0) return TjCheckHalves(w, how == 1);
    if (w.reopenCount == 0) return TjCheckLj(w);
    const long before = Work();
    const bool ok = TjCheckLj(w);
    o.reopenWork += Work() - before;
    return ok;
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
        auto wi = std::find(w.window.begin(), w.window.end(), p);
        if (wi != w.window.end()) w.window.erase(wi);
      }
      if (!o.bFromBottom) {
        deskTop.push_back(std::move(d));
      } else {
        deskBottom.insert(deskBottom.begin(), std::move(d));
        BottomInsertedInFront(1);
      }
    }
    w.mergedScores.clear();
    return true;
  }

  // Moves table `d` back into the window.
  void Reopen(Window& w, DeskPtr d) {
    if (o.mergeStage == 0) {
      auto copy = std::make_unique<Desk>(*d);
      w.excluded = copy->excluded;
      deskTrial.insert(deskTrial.begin(), std::move(copy));
    }
    ++w.tables;
    w.group.players.insert(w.group.players.begin(), d->ps.begin(), d->ps.end());
    CountColours(w, d->ps, false);
    ++w.reopenCount;
    Recompute(w);
    if (o.bFromBottom) Sort(w.group.players, kLowScore);
    w.players = static_cast<int>(w.group.players.size());
    if (o.bFromBottom && (static_cast<int>(deskTop.size()) < o.endDisk || o.endDisk == 0)) {
      o.endDisk = static_cast<int>(deskTop.size());
      Status(w);
    }
    ++o.splitCount;
  }

  // A failed search leaves its order in the window: the group takes it.
  static void BackIntoGroup(Window& w) {
    if (w.window.size() == w.group.players.size() && !w.window.empty()) w.group.players = w.window;
  }

  // Steps back into the most recent table of the phase that holds an
  // entrant of a score merged into the window, or else of the window's own
  // score.
  bool TryReopen(Window& w) {
    if (method != 0 && !PlainTopDown()) return false;
    // A field whose windows keep reopening the tables just made (team
    // avoidance and colour limits crowding a score group) would churn for
    // minutes: past this budget (reopenings, or pair tests and orders
    // checked) a failing window borrows, relaxes or turns round instead.
    if (o.splitCount >= totalEntrants / 8 + 16 || Work() >= kReopenCompareBudget ||
        o.reopenWork >= ReopenBudget()) {
      ++o.reopenCapped;
      return false;
    }
    DeskList& list = PhaseList();
    if (list.empty() || w.group.players.size() <= 1) return false;
    const bool own = method != 0 && !groups.empty();
    if (own && LeftAfterReopening(w)) return false;
    const int lean = own ? Lopsided(w) : 0;
    // Most recent first: the end of the top-down list, the front of the
    // bottom-up one.
    auto at = [&](size_t i) -> Desk& { return o.bFromBottom ? *list[i] : *list[list.size() - 1 - i]; };
    size_t found = list.size();
    const player* matched = nullptr;
    auto scan = [&](auto pred) {
      for (size_t i = 0; i < list.size(); ++i) {
        const Desk& d = at(i);
        if (d.ps.size() != 2) continue;
        if (lean != 0 && !BringsPartners(d, w, lean)) continue;
        for (player* p : d.ps)
          if (pred(Score(p))) {
            found = i;
            matched = p;
            return;
          }
      }
    };
    if (!w.mergedScores.empty())
      scan([&](float s) {
        for (float m : w.mergedScores)
          if (Near(m, s)) return true;
        return false;
      });
    if (found == list.size()) scan([&](float s) { return Near(s, w.group.score); });
    if (found == list.size()) return false;
    bool beyond = false;
    for (size_t i = 0; i <= found; ++i)
      for (player* p : at(i).ps) {
        const float s = Score(p);
        if (o.bFromBottom ? s < w.group.score - kScoreEps : s > w.group.score + kScoreEps) {
          AddScore(w.mergedScores, s);
          beyond = true;
        }
      }
    if (beyond && w.mergeCount == 0) {
      const Desk& d = at(found);
      const player* other = d.ps[0] == matched ? d.ps[1] : d.ps[0];
      if (!Near(Score(other), w.group.score)) w.mergedScore = Score(other);
    }
    const size_t index = o.bFromBottom ? found : list.size() - 1 - found;
    DeskPtr d = std::move(list[index]);
    if (&list == &deskTop)
      TopErased(index);
    else
      BottomErased(index);
    list.erase(list.begin() + static_cast<long>(index));
    Reopen(w, std::move(d));
    return true;
  }

  // Why the windows of the first-against-last and halves methods kept
  // reopening: their passes seat a score group as the colour rules allow
  // and leave over the entrants who lean to the side most of the group
  // leans to, more of them than the window's count of same-side tables can
  // seat. A window of them reopened the most recent table of its score,
  // which held one entrant leaning each way: one more partner and one more
  // entrant needing one, so it failed again, reopened the next table and
  // searched a window grown by two, until the round's cap on that work.
  // And a reopened window that closed only in part left the rest at its
  // score, whose window reopened the tables just made. So such a window
  // reopens only a table that brings it partners and no one more of its
  // side, and the entrants a window that reopened tables left waiting go on
  // to the next score instead of reopening again. Where no score group is
  // left for them to go on to, the window reopens as before: turning round
  // at the bottom leads to the final phase, which drops team avoidance. The
  // adjacent method, whose passes choose partners by their colour history,
  // reopens as it did.

  // The side most of the window's entrants lean to (1 first, -1 second)
  // where the window's count of same-side tables cannot seat them: more of
  // them than the others and the entrants beyond its tables take, by more
  // than two for each same-side table it allows. 0 otherwise.
  int Lopsided(const Window& w) const {
    if (!w.colourCheck) return 0;
    int pos = 0, neg = 0;
    for (const player* p : w.group.players) {
      const int v = IsNull(p) ? 0 : ColourValue(p, w);
      pos += v > 0 ? 1 : 0;
      neg += v < 0 ? 1 : 0;
    }
    const int players = static_cast<int>(w.group.players.size());
    const int bye = w.byeHere ? 1 : 0;
    const int leftOver = std::max(0, players - 2 * (w.tables - bye) - bye);
    const int most = std::max(pos, neg);
    const int need = (most - (players - most) - leftOver - bye + 1) / 2;
    if (need <= w.allowed) return 0;
    return pos > neg ? 1 : -1;
  }
  // Whether neither entrant of `d` leans to `lean`: a table holding one
  // that does gives the window as many entrants needing a partner as it
  // gives partners.
  bool BringsPartners(const Desk& d, const Window& w, int lean) const {
    for (const player* p : d.ps)
      if (!IsNull(p) && ColourValue(p, w) * lean > 0) return false;
    return true;
  }
  // A window of nothing but entrants left waiting by a window that had
  // reopened tables.
  bool LeftAfterReopening(const Window& w) const {
    if (w.reopenCount > 0 || w.mergeCount > 0 || leftAfterReopening.empty()) return false;
    return std::all_of(w.group.players.begin(), w.group.players.end(),
                       [&](const player* p) { return leftAfterReopening.count(p) != 0; });
  }

  // Relaxes a large window once: the trial tables are committed, avoidance
  // "where possible" and the colour counts are dropped.
  bool TryRelax(Window& w) {
    if (w.group.players.size() <= kWindowCut) return false;
    if (!(w.colourCheck || w.evite == 2)) return false;
    if (Commit(w)) {
      CountColours(w, w.group.players, true);
      if (w.byeHere) ++w.neutral;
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
    w.excluded.reset();
    return true;
  }

  // The next score group joins the window; the window keeps its score and
  // its number of tables, so the entrants it cannot seat float on.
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
    w.excluded.reset();
    w.carried = static_cast<int>(w.group.players.size());
    w.group.players.insert(w.group.players.end(), next.players.begin(), next.players.end());
    CountColours(w, w.group.players, true);
    w.players = static_cast<int>(w.group.players.size());
    if (w.byeHere) {
      ++w.neutral;
    } else {
      w.useRun = w.colourCheck = true;
      if (order == 2 || order == 3) w.useRun = w.colourCheck = false;
      if (o.xhBalance) w.useRun = false;
      if (o.bFromBottom || o.bFinalPass) w.longRunsFirst = false;
    }
    Recompute(w);
    int f = (w.longRunsFirst && !o.bFromBottom) ? 6 : 0;
    if (w.floatBalance && !o.bFinalPass) f |= o.bFromBottom ? kMoreDown : kFewerUp;
    if (o.bFromBottom) f |= kLowScore;
    o.sortFlags = f;
    Sort(w.group.players, f);
    ++o.borrowCount;
  }

  // A window that fails with no score group left.
  enum class Next { kSearch, kBorrow, kEnd };
  Next NoGroupLeft(Window& w) {
    // A small remainder at the bottom joins the last table made.
    if (PlainTopDown() && !deskTop.empty() && w.group.players.size() <= 7 && w.tables * 2 >= w.players) {
      DeskPtr d = std::move(deskTop.back());
      TopErased(deskTop.size() - 1);
      deskTop.pop_back();
      w.mergedScore = 0;
      for (player* p : d->ps)
        if (!Near(Score(p), w.group.score)) w.mergedScore = Score(p);
      ++o.mergeStage;
      if (!w.strictColour) w.useRun = false;
      w.colourCheck = false;
      deskTrial.clear();
      w.excluded.reset();
      Reopen(w, std::move(d));
      return Next::kSearch;
    }
    // The final phase: the bottom-up tables are reopened one at a time.
    if (o.bFinalPass || (deskTop.empty() && (deskTrial.empty() || o.bFromBottom))) {
      if (deskBottom.empty()) return Next::kEnd;
      if (!o.bFinalPass) {
        Commit(w);
        if (w.mergeCount > 0) w.group.score = w.mergedScore;
      }
      DeskPtr d = std::move(deskBottom.front());
      BottomErased(0);
      deskBottom.erase(deskBottom.begin());
      for (player* p : d->ps) AddIntegGroup(p);
      o.bFinalPass = 1;
      o.bFromBottom = 0;
      o.mergeStage = 0;
      return Next::kBorrow;
    }
    const bool topDown = !o.bFromBottom;
    if (topDown) {
      if (w.group.players.size() % 2 != 0 && !w.byeHere) {
        w.byeHere = true;
        ++w.neutral;
        Recompute(w);
      }
      if (!deskTrial.empty() && w.oneMoreTry) {
        w.oneMoreTry = false;
        return Next::kSearch;
      }
    }
    // Turn round: the last top-down table goes back to the score groups and
    // the field is worked from the bottom up.
    if (deskTop.empty()) return Next::kEnd;
    DeskPtr d = std::move(deskTop.back());
    TopErased(deskTop.size() - 1);
    deskTop.pop_back();
    if (topDown && w.mergeCount > 0) w.group.score = w.mergedScore;
    for (player* p : d->ps) AddIntegGroup(p);
    if (topDown && w.byeHere) w.tables = 1;
    w.oneMoreTry = false;
    o.mergeStage = 0;
    o.bFromBottom = 1;
    return Next::kBorrow;
  }

  // The tables the window's order gives as it stands, as AddDesk makes them.
  void PairsAsIs(const Window& w, std::vector<std::pair<player*, player*>>& pairs, std::vector<player*>& rest) const {
    pairs.clear();
    rest.clear();
    if (w.pairsReady) {
      pairs = w.pairs;
      rest = w.rest;
      return;
    }
    const std::vector<player*>& v = w.window.empty() ? w.group.players : w.window;
    size_t i = 0;
    const bool lone = o.bFromBottom && w.byeHere && w.tables == 1;
    for (int t = 0; t < w.tables && i < v.size(); ++t) {
      if (lone || i + 1 >= v.size()) {
        pairs.push_back({v[i], nullptr});
        ++i;
        continue;
      }
      pairs.push_back({v[i], v[i + 1]});
      i += 2;
    }
    rest.assign(v.begin() + static_cast<long>(i), v.end());
  }

  // Whether tables as a window ends with them would repeat a meeting, pair a
  // forbidden pair or give a second bye (or a bye where none belongs).
  bool Faulty(const std::vector<std::pair<player*, player*>>& pairs, const std::vector<player*>& rest,
              bool byeAllowed) const {
    int byes = 0;
    for (const auto& pr : pairs) {
      if (pr.second) {
        if (Comparison(pr.first, pr.second)) return true;
      } else if (++byes > (byeAllowed ? 1 : 0) || Comparison(pr.first, nullptr)) {
        return true;
      }
    }
    return !rest.empty() && groups.empty();
  }

  // A window that the searches leave with no way on ends with what it has.
  // When that would repeat a meeting or give a second bye, it is paired
  // again without them where its entrants (and, if need be, a few tables
  // made before it) allow.
  void EndAsIs(Window& w) {
    std::vector<std::pair<player*, player*>> pairs;
    std::vector<player*> rest;
    PairsAsIs(w, pairs, rest);
    const bool byeAllowed = groups.empty() && ByeFree();
    if (!Faulty(pairs, rest, byeAllowed)) return;
    if (!groups.empty()) return;  // the rest still has somewhere to go
    for (int taken = 0;; ++taken) {
      Window trial = w;
      trial.byeHere = trial.group.players.size() % 2 != 0;
      if (LastResort(trial, false)) {
        w = std::move(trial);
        return;
      }
      if (taken >= kTakeBackLimit || !TakeBack(w)) break;
    }
    w.byeHere = w.group.players.size() % 2 != 0;
    LastResort(w, true);
  }

  // No bye has been given yet in this round.
  bool ByeFree() const {
    for (const DeskList* l : {&deskTop, &deskBottom, &deskForced, &deskPreferredBye})
      for (const DeskPtr& d : *l)
        if (d->ps.size() == 1) return false;
    return true;
  }

  // A table made before the window goes back into it, the last made first.
  bool TakeBack(Window& w) {
    DeskPtr d;
    if (!deskTop.empty()) {
      d = std::move(deskTop.back());
      TopErased(deskTop.size() - 1);
      deskTop.pop_back();
    } else if (!deskBottom.empty()) {
      d = std::move(deskBottom.front());
      BottomErased(0);
      deskBottom.erase(deskBottom.begin());
    } else {
      return false;
    }
    w.group.players.insert(w.group.players.begin(), d->ps.begin(), d->ps.end());
    w.window.clear();
    w.pairsReady = false;
    return true;
  }
  static constexpr int kTakeBackLimit = 6;
  static constexpr long kReopenCompareBudget = 4000000;
  // The work the searches of reopened windows may spend in a round before
  // a failing window stops reopening. Under the strict colour rule with
  // team avoidance the windows of a crowded score group reopen hundreds of
  // times, each reopening a greedy pass or more over the whole window and an
  // exhaustive search of its head, and held a round of 2,000 near a second
  // within the round's budget; other rules hardly reopen.
  long ReopenBudget() const {
    if (reopenBudget > 0) return reopenBudget;
    return std::max(kReopenWorkFloor, kReopenWorkPerEntrant * static_cast<long>(totalEntrants));
  }

  // Pairs every entrant of the window by a bounded search: no repeat meeting
  // nor forbidden pair (unless `allowRepeat`), team avoidance "strictly" kept,
  // and a bye (with byeHere) only to one who may have it. Without `allowRepeat`
  // false when no such pairing was found; with it the window's order is used
  // as a last resort.
  bool LastResort(Window& w, bool allowRepeat) {
    std::vector<player*> v = w.group.players;
    Sort(v, 0);
    const int n = static_cast<int>(v.size());
    std::vector<char> used(static_cast<size_t>(n), 0);
    std::vector<std::pair<player*, player*>> pairs;
    bool byeLeft = w.byeHere && n % 2 != 0;
    long budget = 200000;
    std::function<bool()> go = [&]() -> bool {
      if (--budget < 0 || Stopped()) return false;
      int i = 0;
      while (i < n && used[static_cast<size_t>(i)]) ++i;
      if (i == n) return true;
      used[static_cast<size_t>(i)] = 1;
      player* a = v[static_cast<size_t>(i)];
      for (int j = i + 1; j < n; ++j) {
        if (used[static_cast<size_t>(j)]) continue;
        player* b = v[static_cast<size_t>(j)];
        if (!allowRepeat && (Comparison(a, b) || SameTeam(a, b, eviteRound == 1 ? 1 : 0))) continue;
        used[static_cast<size_t>(j)] = 1;
        pairs.push_back({a, b});
        if (go()) return true;
        pairs.pop_back();
        used[static_cast<size_t>(j)] = 0;
      }
      if (byeLeft && !Comparison(a, nullptr)) {
        byeLeft = false;
        pairs.push_back({a, nullptr});
        if (go()) return true;
        pairs.pop_back();
        byeLeft = true;
      }
      used[static_cast<size_t>(i)] = 0;
      return false;
    };
    const bool found = n <= 60 && go();
    if (!found && !allowRepeat) return false;
    w.rest.clear();
    if (found) {
      w.pairs = pairs;
    } else {
      w.pairs.clear();
      for (int i = 0; i + 1 < n; i += 2) w.pairs.push_back({v[static_cast<size_t>(i)], v[static_cast<size_t>(i + 1)]});
      if (n % 2 != 0) w.pairs.push_back({v.back(), nullptr});
    }
    w.tables = static_cast<int>(w.pairs.size());
    w.pairsReady = true;
    return true;
  }

  // Makes the window's tables and returns the rest to the score groups.
  void AddDesk(Window& w) {
    std::vector<std::pair<player*, player*>> pairs;
    std::vector<player*> rest;
    PairsAsIs(w, pairs, rest);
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
      if (!LastResort(tmp, false)) LastResort(tmp, true);
      pairs = tmp.pairs;
      rest.clear();
    }
    DeskList& list = PhaseList();
    const size_t firstPos = o.bFromBottom ? 0 : list.size();
    std::shared_ptr<std::vector<Pair>> excluded;
    if (!deskTrial.empty()) excluded = deskTrial.front()->excluded;
    for (auto& pr : pairs) {
      std::vector<player*> ps{pr.first};
      if (pr.second) ps.push_back(pr.second);
      DeskPtr d = MakeDesk(ps, true);
      if (o.bFromBottom) {
        list.insert(list.begin(), std::move(d));
        if (&list == &deskBottom) BottomInsertedInFront(1);
      } else {
        list.push_back(std::move(d));
      }
    }
    o.sortFlags = 0;
    if (&list == &deskTop) {
      SortDesks(list, std::min(topInOrder, list.size()));
      topInOrder = list.size();
    } else {
      SortBottomDesks();
    }
    if (excluded && !pairs.empty() && firstPos < list.size()) list[firstPos]->excluded = excluded;
    deskTrial.clear();
    if (w.reopenCount > 0) leftAfterReopening.insert(rest.begin(), rest.end());
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) AddIntegGroup(*it);
    o.ProgressPos(static_cast<int>(deskTop.size() + deskBottom.size()));
  }

  void Driver() {
    o.bFinalPass = 0;
    o.bFromBottom = 0;
    SpecialPD();
    deskTrial.clear();
    float previousEnd = 0;
    // Every step of the driver consumes a table, a score group or a rule;
    // this bound only guards against a loop the rules did not foresee.
    const long stepLimit = 40L * totalEntrants + 400;
    long steps = 0;
    while (!groups.empty()) {
      std::unique_ptr<Window> wp = CreatePd();
      Window& w = *wp;
      w.previousEnd = previousEnd;
      bool haveCopy = false, asIs = false;
      std::vector<player*> copy;
      for (;;) {
        if (++steps > stepLimit) {
          BackIntoGroup(w);
          asIs = true;
          break;
        }
        if (!deskTrial.empty()) {
          o.sortFlags = 0;
          SortDesks(deskTrial);
        }
        if (Search(w)) {
          if (o.mergeStage == 0) break;
          // A merged remainder closed: try again under a tighter colour rule,
          // keeping what was found.
          if (!w.colourCheck && (order == 0 || order == 1)) {
            w.colourCheck = true;
          } else if (w.useRun || o.xhBalance) {
            break;
          } else {
            w.useRun = true;
          }
          copy = w.window;
          haveCopy = true;
          BackIntoGroup(w);
          const int f = (w.longRunsFirst && !o.bFromBottom) ? 6 : 0;
          o.sortFlags = f;
          Sort(w.group.players, f);
          CountColours(w, w.group.players, true);
          if (w.byeHere) ++w.neutral;
          Recompute(w);
          continue;
        }
        if (o.mergeStage > 0 && haveCopy) {
          w.window = copy;
          w.pairsReady = false;
          break;
        }
        BackIntoGroup(w);
        if (TryReopen(w)) continue;
        if (TryRelax(w)) continue;
        if (groups.empty()) {
          const Next next = NoGroupLeft(w);
          if (next == Next::kSearch) continue;
          if (next == Next::kEnd || groups.empty()) {
            asIs = true;
            break;
          }
        }
        Borrow(w);
      }
      if (asIs) EndAsIs(w);
      previousEnd = w.mergeCount ? w.mergedScore : 0;
      AddDesk(w);
    }
  }

  // --------------------------------------------------------------- sides

  // Whether `a` moves first against `b` at table `number`. Under the rule
  // that avoids a third game on the same side first ("避三优先平衡"), the
  // balance rule's choice gives way when it would put an entrant on the
  // same side a third time in a row and the other choice would not.
  bool FirstMover(const player* a, const player* b, int number) const {
    const bool first = SideByRule(a, b, number);
    if (bout == 1 || o.pBout->order != 1 || IsNull(a) || IsNull(b)) return first;
    auto third = [](const player* p, bool movesFirst) { return movesFirst ? p->ColorRun >= 2 : p->ColorRun <= -2; };
    auto breaks = [&](bool aFirst) { return third(a, aFirst) || third(b, !aFirst); };
    return breaks(first) && !breaks(!first) ? !first : first;
  }

  bool SideByRule(const player* a, const player* b, int number) const {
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
      // From the set round on the higher score gets the side it asks for;
      // one that asks for none leaves the sides to the tie rule.
      if (!Near(Score(a), Score(b)) && g.Match.bTowHighXh && bout >= g.Match.HighCHRound) {
        const player* hi = Score(a) > Score(b) ? a : b;
        const int v = val(hi);
        if (v != 0) return hi == a ? v < 0 : v > 0;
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
    // The places of every score at the full tables, from the last table to
    // the first: a swap exchanges two entrants of one score, so the places
    // keep their score.
    std::map<float, std::vector<std::pair<size_t, size_t>>> places;
    for (size_t oi = all.size(); oi-- > 0;) {
      const Desk& d = *all[oi];
      if (d.ps.size() != 2) continue;
      for (size_t k = 0; k < 2; ++k)
        if (!IsNull(d.ps[k])) places[Score(d.ps[k])].push_back({oi, k});
    }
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
        const auto same = places.find(Score(q));
        if (same != places.end())
          for (const auto& [oi, k] : same->second) {
            if (oi == ti) continue;
            Desk& d = *all[oi];
            player* c = d.ps[k];
            const int cc = up ? c->Move1Sum : c->Move2Sum;
            if (cc < qc) cands.push_back({d.ps[1 - k], c, oi, k});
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
        // In the order a selection sort that exchanges places gives, as
        // the float marks have always been given; a large score group has
        // thousands of candidates for every float.
        pairing::SwapSelectionSort(cands, 0, before);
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

  // ------------------------------------------------------------- mending

  // What a table of a and b (b null: a alone) would break.
  pairing::PairFault Fault(player* a, player* b) const {
    pairing::PairFault f;
    if (!b) {
      f.secondBye = !IsNull(a) && HadBye(a);
      return f;
    }
    if (IsNull(a) || IsNull(b)) {
      const player* other = IsNull(a) ? b : a;
      f.secondBye = tcNull && !IsNull(other) && HadBye(other);
    }
    f.repeat = Forbidden(a, b) || pairing::HaveMet(a, b, bout, pairing::MeetRule::Old, waiver);
    f.sameTeam = SameTeam(a, b, eviteRound);
    return f;
  }

  // The round never goes out with a repeat meeting or a second bye that a
  // pairing of the same entrants avoids: such tables are mended, the forced
  // pairings and the preferred bye staying as they are. Tables the mending
  // leaves alone keep their place; new ones join the top-down tables. When
  // the mending cannot show that what is left is the fewest possible, the
  // run tells its caller. A run the organiser aborted is left as it ended.
  void Mend() {
    if (Stopped()) return;  // an aborted run keeps what it has; the flag tells
    std::vector<player*> ps;
    std::vector<pairing::RepairTable> tables;
    std::vector<char> fixed;
    auto add = [&](DeskList& list, bool fix) {
      for (const DeskPtr& d : list) {
        if (d->ps.empty()) continue;
        int ids[2] = {-1, -1};
        for (size_t k = 0; k < d->ps.size() && k < 2; ++k) {
          ps.push_back(d->ps[k]);
          fixed.push_back(fix ? 1 : 0);
          ids[k] = static_cast<int>(ps.size()) - 1;
        }
        tables.push_back({ids[0], ids[1]});
      }
    };
    add(deskForced, true);
    add(deskTop, false);
    add(deskBottom, false);
    add(deskPreferredBye, true);
    pairing::RepairRules rules;
    rules.entrants = static_cast<int>(ps.size());
    for (player* p : ps) rules.score.push_back(Score(p));
    rules.fixed = fixed;
    rules.fault = [&](int i, int j) {
      return Fault(ps[static_cast<size_t>(i)], j < 0 ? nullptr : ps[static_cast<size_t>(j)]);
    };
    if (pairing::CountFaults(tables, rules).Clean()) return;
    bool minimal = false;
    const std::vector<pairing::RepairTable> before = tables;
    const pairing::RepairCount left = pairing::MendRound(tables, rules, minimal);
    if (tables != before) {
      auto same = [](const pairing::RepairTable& x, const pairing::RepairTable& y) {
        return (x.first == y.first && x.second == y.second) || (x.first == y.second && x.second == y.first);
      };
      auto kept = [&](const Desk& d) {
        for (const pairing::RepairTable& t : tables) {
          const player* a = ps[static_cast<size_t>(t.first)];
          const player* b = t.second < 0 ? nullptr : ps[static_cast<size_t>(t.second)];
          if ((d.ps.size() == 1 && d.ps[0] == a && !b) ||
              (d.ps.size() == 2 && ((d.ps[0] == a && d.ps[1] == b) || (d.ps[0] == b && d.ps[1] == a))))
            return true;
        }
        return false;
      };
      for (DeskList* l : {&deskTop, &deskBottom})
        l->erase(std::remove_if(l->begin(), l->end(), [&](const DeskPtr& d) { return !kept(*d); }), l->end());
      topInOrder = 0;
      bottomOrderedFrom = deskBottom.size();
      for (const pairing::RepairTable& t : tables) {
        bool old = false;
        for (const pairing::RepairTable& b : before) old = old || same(t, b);
        if (old) continue;
        std::vector<player*> v{ps[static_cast<size_t>(t.first)]};
        if (t.second >= 0) v.push_back(ps[static_cast<size_t>(t.second)]);
        deskTop.push_back(MakeDesk(v, true));
      }
    }
    o.SetLeft(left.repeats, left.secondByes, !left.Clean() && !minimal);
  }

  // ---------------------------------------------------------- write-back

  void WriteBack() {
    Mend();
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
      d.excluded.reset();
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
  return c.Complete(ord);
}

}  // namespace

CArrangSumDw::LargeWindow CArrangSumDw::LargeWindowRule(int greedyTables, bool reopened) {
  if (greedyTables == 0) return reopened ? LargeWindow::kFail : LargeWindow::kSearchFirstTen;
  if (!reopened || greedyTables >= 6) return LargeWindow::kKeepGreedyTables;
  return LargeWindow::kSearchFirstTen;
}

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

namespace {

// A state of the pruned walk between two pairs: the entrants placed, the
// same-side count so far and, when the last check reads the tables, the pairs
// made. Windows of up to kPackedMax positions are packed into two words: a
// nibble per position (its partner, or 15 when it is free; without the pairs
// only placed or free) and the count.
constexpr int kPackedMax = 15;
// Windows of up to kFlatMax positions whose last check reads no pairs keep
// their failed states as bits; the count of a state is below kFlatCounts, as
// it grows by at most one a pair.
constexpr int kFlatMax = 12;
constexpr int kFlatCounts = 16;
static_assert(kFlatMax / 2 < kFlatCounts);
struct PackedState {
  uint64_t partners = 0;
  int64_t conflicts = 0;
  bool operator==(const PackedState& o) const { return partners == o.partners && conflicts == o.conflicts; }
};
struct PackedStateHash {
  size_t operator()(const PackedState& k) const {
    uint64_t h = k.partners * 0x9E3779B97F4A7C15ULL ^ static_cast<uint64_t>(k.conflicts) * 0xC2B2AE3D27D4EB4FULL;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

}  // namespace

std::vector<int> CArrangSumDw::PermPruned(int n, int tables, bool byeHere, PermCheck& c, long& visited,
                                          const std::atomic<unsigned char>* stop) {
  visited = 0;
  std::vector<int> ord;
  ord.reserve(static_cast<size_t>(n));
  std::vector<char> used(static_cast<size_t>(n), 0);
  const bool tablesMatter = c.TablesMatter();
  const bool packed = n <= kPackedMax;
  std::unordered_set<PackedState, PackedStateHash> failedPacked;
  std::unordered_set<std::string> failed;
  // Without the pairs a state of a small window is the set of entrants placed
  // and the count, which index a bit each: the searches of a large field's
  // odd rounds look states up by the million.
  const bool flat = packed && !tablesMatter && n <= kFlatMax;
  std::vector<uint64_t> failedFlat(flat ? ((size_t{1} << n) * kFlatCounts + 63) / 64 : 0);
  uint32_t placed = 0;
  const uint32_t allPlaced = flat ? (uint32_t{1} << n) - 1 : 0;
  const int checkedLen = std::min(n, 2 * tables);
  auto packState = [&](int depth, int count) {
    PackedState k;
    k.partners = ~uint64_t{0};
    auto put = [&k](int pos, uint64_t v) {
      const int shift = 4 * pos;
      k.partners = (k.partners & ~(uint64_t{0xF} << shift)) | (v << shift);
    };
    if (tablesMatter) {
      for (int i = 0; i + 1 < depth; i += 2) {
        const int a = ord[static_cast<size_t>(i)], b = ord[static_cast<size_t>(i + 1)];
        put(a, static_cast<uint64_t>(b));
        put(b, static_cast<uint64_t>(a));
      }
    } else {
      for (int i = 0; i < depth; ++i) put(ord[static_cast<size_t>(i)], 0);
    }
    k.conflicts = count;
    return k;
  };
  auto stringState = [&](int depth, int count) {
    std::string key(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) key[static_cast<size_t>(i)] = used[static_cast<size_t>(i)];
    key += std::to_string(count);
    if (tablesMatter) {
      std::vector<int> pairs;
      for (int i = 0; i + 1 < depth; i += 2) {
        const int a = ord[static_cast<size_t>(i)], b = ord[static_cast<size_t>(i + 1)];
        pairs.push_back(std::min(a, b) * 1024 + std::max(a, b));
      }
      std::sort(pairs.begin(), pairs.end());
      for (int p : pairs) key += "," + std::to_string(p);
    }
    return key;
  };
  // `count`: the same-side count of the pairs placed.
  auto go = [&](auto& self, int count) -> bool {
    const int depth = static_cast<int>(ord.size());
    if (depth == n) {
      ++visited;
      if (!Checked(ord, n)) return false;
      // A last entrant alone (odd n) is the bye of the last pair.
      if (n % 2 != 0 && n <= 2 * tables - 1) {
        int cnt = count;
        return byeHere && c.Pair(ord, n / 2, cnt) && c.Complete(ord);
      }
      return c.Complete(ord);
    }
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    // Between two pairs, what is left to search depends only on the entrants
    // placed, the same-side count so far and, when the last check reads the
    // tables, on the pairs made: a state that failed once fails again.
    const bool between = depth % 2 == 0 && depth > 0;
    const bool pairEnds = depth % 2 == 1;
    PackedState packedKey;
    std::string key;
    size_t flatKey = 0;
    if (between) {
      if (flat) {
        flatKey = (static_cast<size_t>(placed) * kFlatCounts) | static_cast<size_t>(count);
        if (failedFlat[flatKey / 64] >> (flatKey % 64) & 1) return false;
      } else if (packed) {
        packedKey = packState(depth, count);
        if (failedPacked.count(packedKey)) return false;
      } else {
        key = stringState(depth, count);
        if (failed.count(key)) return false;
      }
    }
    const bool checks = pairEnds && depth < checkedLen;
    if (flat) {
      // The free positions in ascending order, straight from the bits.
      for (uint32_t free = ~placed & allPlaced; free != 0; free &= free - 1) {
        const int j = std::countr_zero(free);
        ord.push_back(j);
        placed |= uint32_t{1} << j;
        int cnt = count;
        if (!checks || c.Pair(ord, depth / 2, cnt)) {
          // A state known to fail is not entered: the call would only say so.
          const size_t next = (static_cast<size_t>(placed) * kFlatCounts) | static_cast<size_t>(cnt);
          const bool known = pairEnds && depth + 1 < n && (failedFlat[next / 64] >> (next % 64) & 1);
          if (!known && self(self, cnt)) return true;
        }
        placed &= ~(uint32_t{1} << j);
        ord.pop_back();
      }
    } else {
      for (int j = 0; j < n; ++j) {
        if (used[static_cast<size_t>(j)]) continue;
        ord.push_back(j);
        used[static_cast<size_t>(j)] = 1;
        int cnt = count;
        if ((!checks || c.Pair(ord, depth / 2, cnt)) && self(self, cnt)) return true;
        used[static_cast<size_t>(j)] = 0;
        ord.pop_back();
      }
    }
    if (between) {
      if (flat)
        failedFlat[flatKey / 64] |= uint64_t{1} << (flatKey % 64);
      else if (packed)
        failedPacked.insert(packedKey);
      else
        failed.insert(std::move(key));
    }
    return false;
  };
  if (go(go, 0)) return ord;
  return {};
}

size_t CArrangSumDw::greedyIndexFrom = 8;
long CArrangSumDw::searchBudget = 0;
long CArrangSumDw::restartBudget = 0;
long CArrangSumDw::retryBudget = 0;
long CArrangSumDw::reopenBudget = 0;
bool CArrangSumDw::shortCuts = true;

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
