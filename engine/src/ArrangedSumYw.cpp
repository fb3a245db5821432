// The window-and-exchange points-system pairer: windows of an upper and a
// lower list (or one list of neighbours), their tests, the arrangement
// search, reopening, exchanges and relaxations, and the write-back.
#include "engine/ArrangedSumYw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PairingSides.h"
#include "PairFault.h"
#include "RoundRepair.h"

namespace {

using pairing::kScoreEps;

constexpr int kReopenLimit = 2000;   // reopenings of earlier windows in one run

struct YGroup;

// An entrant to place; the phantom (no entrant) gives the bye.
struct YMember {
  player* p = nullptr;
  int state = 0;  // 0 free, 1 placed, 2 in the current window
  YGroup* g = nullptr;
  int load = 0;   // position in the pairing order over all score groups
  int value = 0;  // colour value
  float score = 0.0f;
  // Worked out once per run for the pair tests, which go over the same
  // pairs again after every rearrangement:
  int team = -1;            // interned team, -1 for none
  bool hadBye = false;      // a bye (or an unplayed one that counts) before
  bool downBlocked = false;  // floated down last round, from a group of more
  bool upBlocked = false;    // floated up last round, from a group of more
  std::vector<const player*> met;  // the entrants it has met
};

struct YGroup {
  float score = 0.0f;
  std::vector<YMember*> members;
  int Free() const {
    return static_cast<int>(std::count_if(members.begin(), members.end(),
                                          [](const YMember* m) { return m->state == 0; }));
  }
};

bool ByLoad(const YMember* a, const YMember* b) { return a->load < b->load; }

// One window with its search state.
struct Window {
  bool adjacent = false;
  std::vector<YMember*> upper0, lower0;  // as loaded, in load order
  std::vector<YMember*> upper, lower;    // current lists; the adjacent method uses `lower` only
  int pairs = 0;
  bool floatRule = false, colour = false, strict = false;
  int evite = 0;
  int allowance = 0;
  int allowanceStep = 1;  // growth of the allowance per relaxation
  bool continues = false;  // holds members carried over from the window before
  long budget = CArrangedSumYw::kSearchBudget;
  int offset = 0;          // progress position of its first pair
  // Exchange state: size k, the subsets of each side and the cursor over
  // their pairs (by increasing j + l, then j).
  int k = 0;
  std::vector<std::vector<int>> subU, subL;
  int sum = 0, j = -1;
  // Where the next test starts, with the same-side pairs before that
  // point: an exchange of a failing pair's partner leaves the pairs before
  // it as they were, so they are not tested again. `failSame` is the
  // same-side pairs before the pair the last test failed at.
  int resumeAt = 0, resumeSame = 0, failSame = 0;

  std::vector<YMember*> All() const {
    std::vector<YMember*> v(upper0);
    v.insert(v.end(), lower0.begin(), lower0.end());
    return v;
  }
  void Restart() {
    // A window relaxes one step at a time and starts again after each: its
    // lists are mostly in load order already.
    if (!std::is_sorted(upper0.begin(), upper0.end(), ByLoad)) std::sort(upper0.begin(), upper0.end(), ByLoad);
    if (!std::is_sorted(lower0.begin(), lower0.end(), ByLoad)) std::sort(lower0.begin(), lower0.end(), ByLoad);
    upper = upper0;
    lower = lower0;
    k = 0;
    subU.clear();
    subL.clear();
    sum = 0;
    j = -1;
    resumeAt = resumeSame = failSame = 0;
    budget = CArrangedSumYw::kSearchBudget;
  }
  std::pair<YMember*, YMember*> Pair(int i) const {
    if (adjacent) return {lower[static_cast<std::size_t>(2 * i)], lower[static_cast<std::size_t>(2 * i + 1)]};
    return {upper[static_cast<std::size_t>(i)], lower[static_cast<std::size_t>(i)]};
  }
  int Testable() const {
    if (adjacent) return std::min(pairs, static_cast<int>(lower.size()) / 2);
    return std::min({pairs, static_cast<int>(upper.size()), static_cast<int>(lower.size())});
  }
};

// The k-subsets of n positions, ordered by the sum of their positions.
std::vector<std::vector<int>> Subsets(int n, int k) {
  std::vector<std::vector<int>> out;
  std::vector<int> c(static_cast<std::size_t>(k));
  for (int i = 0; i < k; ++i) c[static_cast<std::size_t>(i)] = i;
  while (true) {
    out.push_back(c);
    if (out.size() > 4096) break;  // a larger window relaxes instead of exchanging
    int i = k - 1;
    while (i >= 0 && c[static_cast<std::size_t>(i)] == n - k + i) --i;
    if (i < 0) break;
    ++c[static_cast<std::size_t>(i)];
    for (int x = i + 1; x < k; ++x) c[static_cast<std::size_t>(x)] = c[static_cast<std::size_t>(x - 1)] + 1;
  }
  auto total = [](const std::vector<int>& v) {
    int s = 0;
    for (int x : v) s += x;
    return s;
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const auto& a, const auto& b) { return total(a) < total(b); });
  return out;
}

}  // namespace

struct CArrangedSumYw::Search {
  CArrangedSumYw& o;
  int bout = 0, priority = 0, order = 0;
  bool tcNull = false, waiver = false, xh = false;
  bool floatOn = false, colourOn = false, runOn = false, strictOn = false;
  int evite = 0;
  std::vector<std::unique_ptr<YMember>> members;
  std::vector<std::unique_ptr<YGroup>> groups;  // highest score first
  std::vector<std::unique_ptr<Window>> done;    // committed windows in order
  int reopenings = 0;

  explicit Search(CArrangedSumYw& owner) : o(owner) {}

  // ---- preparation ----

  void Prepare() {
    const fGroup& g = *o.pGroup;
    const BoutParameter& b = *o.pBout;
    bout = b.Bout;
    priority = b.priority;
    order = b.order;
    tcNull = b.tcNull != 0;
    waiver = g.Match.bWaiverCp != 0;
    xh = g.Match.xhBalance != 0;
    colourOn = order <= 1;
    runOn = colourOn && !xh;
    strictOn = order == 1;
    floatOn = b.move != 0;
    evite = b.evite;

    for (player* p = o.pList; p; p = p->next) {
      if (!p->CurRival) continue;
      pairing::ResetRoundRecord(p);
      if (p->CurRival->result == RESULT_OUT) continue;
      float score = p->CurRival->integral;
      if (g.bArrangeLy == 3 && p->pLevel) score += p->pLevel->Mark;
      if (pairing::IsNullPlayer(p)) score = pairing::kNullScoreNew;
      Add(p, score);
    }
    o.bOdd = members.size() % 2 != 0;
    if (o.bOdd) Add(nullptr, pairing::kNullScoreNew);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& x, const auto& y) { return x->score > y->score; });
    int load = 0;
    for (auto& grp : groups) {
      Order(*grp);
      for (YMember* m : grp->members) m->load = load++;
    }
    o.TableSum = static_cast<int>(members.size()) / 2;
    PrepareTests();
  }

  // What the pair tests ask of one member, worked out once: its bye, its
  // float of the last round, its team and whom it has met. Two entrants
  // can only have met at the same table of the same round, so only members
  // who share one are asked; should many share one (tables not numbered
  // as the pairers number them), the test asks every pair it meets.
  void PrepareTests() {
    std::unordered_map<std::string, int> teams;
    for (auto& mp : members) {
      YMember& m = *mp;
      if (!m.p) continue;
      m.hadBye = pairing::CheckNull(m.p, bout, tcNull);
      const bool more = m.g->members.size() > 1;
      m.downBlocked = more && Floated(m.p, 1);
      m.upBlocked = more && Floated(m.p, 2);
      const std::string& t = m.p->troop;
      if (!t.empty() && t != o.strNoTeam) m.team = teams.emplace(t, static_cast<int>(teams.size())).first->second;
    }
    std::vector<std::pair<long long, YMember*>> seats;
    for (auto& mp : members) {
      if (!mp->p) continue;
      for (const Rival* r = mp->p->RivalTail; r; r = r->prev)
        if (r->Bout < bout && r->Seat > 0)
          seats.push_back({static_cast<long long>(r->Bout) << 32 | static_cast<unsigned>(r->Seat), mp.get()});
    }
    std::sort(seats.begin(), seats.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first < y.first : x.second->load < y.second->load;
    });
    constexpr std::size_t kShared = 8;  // members at one table of one round
    for (std::size_t at = 0; at < seats.size();) {
      std::size_t end = at + 1;
      while (end < seats.size() && seats[end].first == seats[at].first) ++end;
      if (end - at > kShared) {
        metKnown = false;
        return;
      }
      for (std::size_t x = at; x < end; ++x)
        for (std::size_t y = x + 1; y < end; ++y) {
          YMember* a = seats[x].second;
          YMember* b = seats[y].second;
          if (a == b || std::find(a->met.begin(), a->met.end(), b->p) != a->met.end()) continue;
          if (!pairing::HaveMet(a->p, b->p, bout, pairing::MeetRule::Old, waiver)) continue;
          a->met.push_back(b->p);
          b->met.push_back(a->p);
        }
      at = end;
    }
    metKnown = true;
  }
  bool metKnown = false;

  void Add(player* p, float score) {
    YGroup* grp = nullptr;
    for (auto& x : groups)
      if (std::fabs(x->score - score) < kScoreEps) grp = x.get();
    if (!grp) {
      groups.push_back(std::make_unique<YGroup>());
      grp = groups.back().get();
      grp->score = score;
    }
    members.push_back(std::make_unique<YMember>());
    YMember* m = members.back().get();
    m->p = p;
    m->g = grp;
    m->score = score;
    if (p) m->value = runOn ? pairing::ColourValue(p, false) : p->ColorBalance;
    grp->members.push_back(m);
  }

  // Members of a score group in the pairing order; the phantom stays last.
  void Order(YGroup& grp) {
    const fGroup& g = *o.pGroup;
    auto number = [](const YMember* m) { return m->p ? m->p->number : 0; };
    auto real = [](const YMember* m) { return m->p != nullptr; };
    auto phantomLast = std::stable_partition(grp.members.begin(), grp.members.end(), real);
    auto begin = grp.members.begin();
    const bool ascending = bout % 2 != 0;
    if (g.ToopType == 2) {
      std::stable_sort(begin, phantomLast, [&](const YMember* a, const YMember* b) {
        const int za = static_cast<int>(a->p->zjf), zb = static_cast<int>(b->p->zjf);
        return za != zb ? za > zb : number(a) < number(b);
      });
    } else if (priority == 0 && g.bArrangeLj && order < 2) {
      auto key = [&](const YMember* m) {
        const long long run = std::max(std::abs(m->p->ColorRun), std::abs(m->p->ColorBalance));
        return run * 1000 + number(m);
      };
      std::stable_sort(begin, phantomLast, [&](const YMember* a, const YMember* b) {
        return ascending ? key(a) < key(b) : key(a) > key(b);
      });
    } else if (priority) {
      auto key = [&](const YMember* m) -> long long {
        if (g.bArrangeLy == 1) return static_cast<long long>(m->p->SmallMark);
        if (g.bArrangeLy == 2) return m->p->compositor;
        return 0;
      };
      std::stable_sort(begin, phantomLast, [&](const YMember* a, const YMember* b) {
        return key(a) != key(b) ? key(a) < key(b) : number(a) < number(b);
      });
    } else {
      std::stable_sort(begin, phantomLast, [&](const YMember* a, const YMember* b) {
        return ascending ? number(a) < number(b) : number(a) > number(b);
      });
    }
  }

  // ---- windows ----

  YGroup* FirstFree(std::size_t from = 0) const {
    for (std::size_t i = from; i < groups.size(); ++i)
      if (groups[i]->Free() > 0) return groups[i].get();
    return nullptr;
  }
  std::size_t IndexOf(const YGroup* g) const {
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (groups[i].get() == g) return i;
    return groups.size();
  }
  static std::vector<YMember*> FreeOf(const YGroup& g) {
    std::vector<YMember*> v;
    for (YMember* m : g.members)
      if (m->state == 0) v.push_back(m);
    return v;
  }

  void RestoreRules(Window& w, bool keepFloat) {
    if (!keepFloat) w.floatRule = floatOn;
    w.colour = colourOn;
    w.allowanceStep = 1;
    w.strict = strictOn;
    w.evite = evite;
    int pos = 0, neg = 0;
    const auto all = w.All();
    for (const YMember* m : all) {
      if (m->value > 0) ++pos;
      if (m->value < 0) ++neg;
    }
    w.allowance = std::max(0, static_cast<int>(static_cast<double>(all.size()) * 0.5 + 0.5) - std::min(pos, neg));
  }

  std::unique_ptr<Window> Load(bool carried) {
    YGroup* g = FirstFree();
    if (!g) return nullptr;
    auto w = std::make_unique<Window>();
    w->adjacent = priority == 0;
    w->continues = carried;
    std::vector<YMember*> free = FreeOf(*g);
    if (w->adjacent) {
      w->lower0 = free;
      if (free.size() == 1)  // a lone entrant floats down to the next group's
        if (YGroup* next = FirstFree(IndexOf(g) + 1)) {
          const auto more = FreeOf(*next);
          w->lower0.insert(w->lower0.end(), more.begin(), more.end());
        }
      w->pairs = static_cast<int>(w->lower0.size()) / 2;
    } else {
      w->pairs = std::max(1, static_cast<int>(free.size()) / 2);
      w->upper0.assign(free.begin(), free.begin() + std::min<std::ptrdiff_t>(w->pairs, static_cast<std::ptrdiff_t>(free.size())));
      for (YMember* m : w->upper0) m->state = 2;
      if (YGroup* from = FirstFree(IndexOf(g))) {
        std::vector<YMember*> rest = FreeOf(*from);
        if (priority == 1 && from == g) std::reverse(rest.begin(), rest.end());
        w->lower0 = rest;
      }
    }
    for (YMember* m : w->All()) m->state = 2;
    RestoreRules(*w, false);
    w->upper = w->upper0;
    w->lower = w->lower0;
    if (!done.empty()) w->offset = done.back()->offset + done.back()->pairs;
    return w;
  }

  // ---- tests ----

  bool Floated(const player* p, int move) const {
    const Rival* prev = p->CurRival ? p->CurRival->prev : nullptr;
    return prev && prev->move == move;
  }

  // The met-before test, worked out once per pair: the window tests go over
  // the same pairs again after every rearrangement.
  struct PairHash {
    std::size_t operator()(const std::pair<const player*, const player*>& k) const {
      const auto x = reinterpret_cast<std::uintptr_t>(k.first), y = reinterpret_cast<std::uintptr_t>(k.second);
      return static_cast<std::size_t>(x * 0x9E3779B97F4A7C15ULL ^ (y + (x << 6) + (x >> 2)));
    }
  };
  std::unordered_map<std::pair<const player*, const player*>, bool, PairHash> met;
  bool Met(const YMember* x, const YMember* y) {
    if (metKnown) return std::find(x->met.begin(), x->met.end(), y->p) != x->met.end();
    const player* a = x->p;
    const player* b = y->p;
    if (std::less<const player*>()(b, a)) std::swap(a, b);
    const auto key = std::make_pair(a, b);
    auto it = met.find(key);
    if (it != met.end()) return it->second;
    const bool m = pairing::HaveMet(a, b, bout, pairing::MeetRule::Old, waiver);
    met.emplace(key, m);
    return m;
  }

  long WorkBudget() const {
    return std::max(CArrangedSumYw::kWorkFloor,
                    CArrangedSumYw::kWorkPerEntrant * static_cast<long>(members.size()));
  }
  bool WorkLeft() const { return o.Work < WorkBudget(); }

  // The first failing pair, or -1, from the window's resume point on (which
  // is then reset); a failing pair leaves the same-side pairs before it in
  // `failSame`.
  int Test(Window& w) {
    int sameSign = w.resumeSame;
    const int n = w.Testable();
    const int from = w.resumeAt;
    w.resumeAt = w.resumeSame = w.failSame = 0;
    for (int i = from; i < n; ++i) {
      ++o.Work;
      auto [a, b] = w.Pair(i);
      o.ProgressPos(w.offset + i + 1);
      const int before = sameSign;
      if (!PairPasses(w, i, a, b, sameSign)) {
        w.failSame = before;
        return i;
      }
    }
    return -1;
  }

  // Whether a and b pass as pair i of the window, `sameSign` being the
  // same-side pairs before it (counted on when this one passes and is
  // one). The cheap tests come first; a failing pair's count is never used.
  bool PairPasses(const Window& w, int i, const YMember* a, const YMember* b, int& sameSign) {
    if (!a->p || !b->p) {
      const YMember* real = a->p ? a : b;
      return !(real->p && real->hadBye);
    }
    if (w.strict && ((a->value <= -2 && b->value <= -2) || (a->value >= 2 && b->value >= 2))) return false;
    const bool same = w.colour && ((a->value < 0 && b->value < 0) || (a->value > 0 && b->value > 0));
    // Neighbours: the pairs still to come must fit in the allowance.
    if (same && (w.adjacent ? w.allowance < w.pairs - i : sameSign >= w.allowance)) return false;
    if (w.floatRule && std::fabs(a->score - b->score) >= kScoreEps) {
      const YMember* hi = a->score > b->score ? a : b;
      const YMember* lo = hi == a ? b : a;
      if (hi->upBlocked || lo->downBlocked) return false;
    }
    if (w.evite > 0 && a->team >= 0 && a->team == b->team) return false;
    if (Met(a, b)) return false;
    if (same) ++sameSign;
    return true;
  }

  // Once the searches' work is spent a failing pair i still gets one cheap
  // try before a rule is given up: the first member after it in the lower
  // list (adjacent: in the list) that passes as its partner changes places
  // with its partner. The pairs before stay, and each such exchange moves
  // the first failing pair further down, so a window makes at most one per
  // pair; their own budget keeps a run in proportion to the field. Without
  // it a window whose work is spent gives up its colour rules pair by pair,
  // and entrants play a third game on one side that one exchange avoids.
  // The next test goes on from pair i: the pairs before have passed and
  // stay, and testing them again after every exchange made a window's
  // exchanges cost the square of its pairs.
  bool SwapIn(Window& w, int i) {
    if (exchangesIn >= WorkBudget()) return false;
    std::vector<YMember*>& l = w.lower;
    const std::size_t at = static_cast<std::size_t>(w.adjacent ? 2 * i + 1 : i);
    if (at >= l.size()) return false;
    const int before = w.failSame;
    const YMember* head = w.adjacent ? l[at - 1] : w.upper[static_cast<std::size_t>(i)];
    for (std::size_t j = at + 1; j < l.size(); ++j) {
      ++exchangesIn;
      int count = before;
      if (!PairPasses(w, i, head, l[j], count)) continue;
      std::swap(l[at], l[j]);
      w.resumeAt = i;
      w.resumeSame = before;
      return true;
    }
    return false;
  }
  long exchangesIn = 0;

  // ---- rearranging ----

  // The next arrangement in which pair i changes, keeping the pairs before.
  // Those have passed and stay, so the next test goes on from pair i; the
  // work still counts them as tested, so that the budgets end the searches
  // where they did when every test started from the window's first pair.
  // The tail to put in descending order is mostly the ascending one the
  // step before left, which is reversed instead of sorted.
  bool NextArrangement(Window& w, int i) {
    std::vector<YMember*>& l = w.lower;
    const std::size_t from = static_cast<std::size_t>(w.adjacent ? 2 * i : i);
    o.Work += static_cast<long>(l.size() - std::min(from, l.size()));
    const std::size_t tail = w.adjacent ? from + 2 : from + 1;
    if (tail < l.size()) {
      const auto first = l.begin() + static_cast<std::ptrdiff_t>(tail);
      if (std::is_sorted(first, l.end(), ByLoad))
        std::reverse(first, l.end());
      else
        std::sort(first, l.end(), [](const YMember* a, const YMember* b) { return a->load > b->load; });
    }
    if (from >= l.size()) return false;
    if (!std::next_permutation(l.begin() + static_cast<std::ptrdiff_t>(from), l.end(), ByLoad)) return false;
    w.resumeAt = i;
    w.resumeSame = w.failSame;
    o.Work += i;
    return true;
  }


  bool Reopen(std::unique_ptr<Window>& w) {
    if (!w->continues || done.empty() || reopenings >= kReopenLimit) return false;
    Window& prev = *done.back();
    o.Work += static_cast<long>(prev.lower.size());
    const std::vector<YMember*> saved = prev.lower;
    if (!std::next_permutation(prev.lower.begin(), prev.lower.end(), ByLoad)) {
      prev.lower = saved;
      return false;
    }
    for (YMember* m : w->All()) m->state = 0;
    for (YMember* m : prev.All()) m->state = 2;
    w = std::move(done.back());
    done.pop_back();
    ++reopenings;
    ++o.Reopened;
    return true;
  }

  bool Exchange(Window& w) {
    if (w.adjacent) return false;
    if (w.lower0.empty()) return false;  // nothing to exchange with
    const int nu = static_cast<int>(w.upper0.size()), nl = static_cast<int>(w.lower0.size());
    while (true) {
      // Next pair of subsets of the current size.
      if (w.k > 0) {
        const int nsu = static_cast<int>(w.subU.size()), nsl = static_cast<int>(w.subL.size());
        ++w.j;
        while (w.sum <= nsu + nsl - 2) {
          const int lo = std::max(0, w.sum - (nsl - 1)), hi = std::min(w.sum, nsu - 1);
          if (w.j < lo) w.j = lo;
          if (w.j <= hi) break;
          ++w.sum;
          w.j = -1;
        }
        if (w.sum <= nsu + nsl - 2) break;
      }
      if (++w.k > std::min(nu, nl)) return false;
      w.subU = Subsets(nu, w.k);
      w.subL = Subsets(nl, w.k);
      w.sum = 0;
      w.j = -1;
    }
    const std::vector<int>& su = w.subU[static_cast<std::size_t>(w.j)];
    const std::vector<int>& sl = w.subL[static_cast<std::size_t>(w.sum - w.j)];
    std::vector<YMember*> upper = w.upper0, lower = w.lower0;
    o.Work += static_cast<long>(upper.size() + lower.size());
    for (std::size_t x = 0; x < su.size(); ++x) {
      // Upper positions count from the boundary, lower ones from its start.
      const std::size_t iu = static_cast<std::size_t>(nu - 1 - su[x]);
      std::swap(upper[iu], lower[static_cast<std::size_t>(sl[x])]);
    }
    std::sort(upper.begin(), upper.end(), ByLoad);
    std::sort(lower.begin(), lower.end(), ByLoad);
    w.upper = upper;
    w.lower = lower;
    ++o.Exchanged;
    return true;
  }

  // One relaxation; false when none applies.
  bool Relax(std::unique_ptr<Window>& w) {
    Window& x = *w;
    if (x.colour && x.allowance < x.pairs) {
      // With the searches' work spent nothing is searched between two
      // steps, and a window of hundreds of pairs would test the same lists
      // once per pair: the allowance then doubles its growth each step.
      x.allowance += x.allowanceStep;
      if (!WorkLeft()) x.allowanceStep *= 2;
      if (x.allowance >= x.pairs) x.colour = false;
    } else if (x.floatRule) {
      x.floatRule = false;
    } else if (x.evite != 2) {
      if (YGroup* g = FirstFree()) {
        // Widen the window with the highest free entrants.
        const auto more = FreeOf(*g);
        for (YMember* m : more) m->state = 2;
        x.lower0.insert(x.lower0.end(), more.begin(), more.end());
        RestoreRules(x, true);
        ++o.Reloaded;
      } else if (done.empty()) {
        if (x.evite)
          x.evite = 0;
        else if (x.strict)
          x.strict = false;
        else
          return false;
      } else {
        Window& prev = *done.back();
        std::vector<YMember*> all = prev.All();
        const auto mine = x.All();
        all.insert(all.end(), mine.begin(), mine.end());
        // Members carried over from the previous window are in both.
        std::sort(all.begin(), all.end(), ByLoad);
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (YMember* m : all) m->state = 2;
        const std::size_t half = all.size() / 2;
        if (prev.adjacent) {
          prev.upper0.clear();
          prev.lower0 = all;
        } else {
          prev.upper0.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(half));
          prev.lower0.assign(all.begin() + static_cast<std::ptrdiff_t>(half), all.end());
        }
        prev.pairs = static_cast<int>(half);
        prev.floatRule = x.floatRule;
        RestoreRules(prev, true);
        prev.budget = kSearchBudget;
        w = std::move(done.back());
        done.pop_back();
        ++o.Merged;
      }
      ++o.Reset;
    } else {
      x.evite = 0;
    }
    ++o.Relaxed;
    w->Restart();
    return true;
  }

  // ---- committing and writing ----

  void Commit(std::unique_ptr<Window> w) {
    int carried = 0;
    const std::size_t keep = static_cast<std::size_t>(w->adjacent ? 2 * w->pairs : w->pairs);
    for (std::size_t i = 0; i < w->lower.size(); ++i) {
      const bool placed = i < keep;
      w->lower[i]->state = placed ? 1 : 0;
      carried += placed ? 0 : 1;
    }
    for (std::size_t i = 0; i < w->upper.size(); ++i) {
      const bool placed = i < static_cast<std::size_t>(w->pairs);
      w->upper[i]->state = placed ? 1 : 0;
      carried += placed ? 0 : 1;
    }
    carriedLast = carried;
    done.push_back(std::move(w));
  }
  int carriedLast = 0;

  void Status() {
    char buf[160];
    std::snprintf(buf, sizeof buf, "异分:%d同分:%d降条件:%d首:%d尾%d中:%d", o.Reopened, o.Exchanged,
                  o.Relaxed, o.Reloaded, o.Merged, o.Reset);
    o.strProgress = buf;
    o.StatusText(buf);
  }

  void Pairs() {
    while (FirstFree()) {
      std::unique_ptr<Window> w = Load(carriedLast > 0);
      if (!w) break;
      if (w->pairs == 0) {  // cannot happen with an even field; never loop on it
        for (YMember* m : w->All()) m->state = 1;
        break;
      }
      while (!o.Stopped()) {
        const int failed = Test(*w);
        if (failed < 0) break;
        const bool search = WorkLeft();
        if (search && w->budget-- > 0 && NextArrangement(*w, failed)) continue;
        if (search && Reopen(w)) continue;
        if (search && w->budget-- > 0 && Exchange(*w)) continue;
        if (!search && SwapIn(*w, failed)) continue;
        if (Relax(w)) continue;
        // Nothing is left to relax: the window goes as it stands, and the
        // check before writing mends what it breaks. Only that check's
        // verdict reaches the organiser.
        ++o.GaveUp;
        break;
      }
      Commit(std::move(w));
      Status();
    }
  }

  // The windows' tables never go out with a repeat meeting or a second bye
  // that a pairing of the same entrants avoids (relaxed rules, a spent
  // budget or a window given up can leave them): they are mended by
  // exchanges, else paired again by the fewest-repeat matching. What is
  // left, and whether it could be shown to be the fewest possible, goes to
  // the caller. A run the organiser aborted is left as it ended, with what
  // it holds counted.
  void Mend(std::vector<std::pair<YMember*, YMember*>>& list) {
    std::vector<YMember*> ms;
    std::vector<pairing::RepairTable> tables;
    YMember* phantom = nullptr;
    for (auto [a, b] : list) {
      if (!a->p) std::swap(a, b);
      if (!a->p) continue;
      ms.push_back(a);
      const int ia = static_cast<int>(ms.size()) - 1;
      int ib = -1;
      if (b->p) {
        ms.push_back(b);
        ib = static_cast<int>(ms.size()) - 1;
      } else {
        phantom = b;
      }
      tables.push_back({ia, ib});
    }
    std::vector<const player*> ps;
    std::vector<float> scores;
    for (const YMember* m : ms) {
      ps.push_back(m->p);
      scores.push_back(m->score);
    }
    const pairing::OldRuleMend done =
        pairing::MendOldRule(tables, std::move(ps), std::move(scores), bout, tcNull, waiver, evite > 0, o.strNoTeam,
                             o.Stopped());
    o.SetLeft(done.left.repeats, done.left.secondByes, done.unresolved);
    if (!done.mended) return;
    list.clear();
    for (const pairing::RepairTable& t : tables) {
      YMember* b = t.second >= 0 ? ms[static_cast<size_t>(t.second)] : phantom;
      if (b) list.push_back({ms[static_cast<size_t>(t.first)], b});
    }
  }

  void Write() {
    const fGroup& g = *o.pGroup;
    pairing::SideRules rules;
    rules.bout = bout;
    rules.xhBalance = xh;
    rules.bTowXh = g.bTowXh;
    std::vector<std::pair<YMember*, YMember*>> list;
    for (const auto& w : done) {
      const int n = w->adjacent ? static_cast<int>(std::min<std::size_t>(w->lower.size() / 2, w->pairs))
                                : std::min({w->pairs, static_cast<int>(w->upper.size()),
                                            static_cast<int>(w->lower.size())});
      for (int i = 0; i < n; ++i) list.push_back(w->Pair(i));
    }
    Mend(list);
    int table = 0;
    for (auto [a, b] : list) {
      if (!a->p || !b->p) {
        player* real = a->p ? a->p : b->p;
        if (!real) continue;
        Rival* r = real->CurRival;
        r->rival = 1;
        r->order = 0;
        r->Seat = o.TableSum;
        if (g.bNullDn) r->move = 2;
        continue;
      }
      ++table;
      Rival* ra = a->p->CurRival;
      Rival* rb = b->p->CurRival;
      ra->Seat = rb->Seat = table;
      int sideA = 0, sideB = 1;
      const int h = xh ? a->p->ColorBalance : pairing::ColourValue(a->p, false);
      const int l = xh ? b->p->ColorBalance : pairing::ColourValue(b->p, false);
      const bool equalPoints = std::fabs(a->score - b->score) < kScoreEps;
      if (h != l) {
        // More first moves so far: moves second now.
        sideA = h > l ? 1 : 0;
        sideB = 1 - sideA;
      } else if (equalPoints || !g.Match.bTowHighXh) {
        pairing::ColourSides(a->p, b->p, rules, sideA, sideB);
      }
      ra->order = static_cast<short>(sideA);
      rb->order = static_cast<short>(sideB);
      if (!equalPoints) {
        YMember* hi = a->score > b->score ? a : b;
        YMember* lo = hi == a ? b : a;
        if (!(g.bOnly && hi->g->members.size() == 1)) hi->p->CurRival->move = 2;
        if (!(g.bOnly && lo->g->members.size() == 1)) lo->p->CurRival->move = 1;
      }
    }
  }
};

CArrangedSumYw::CArrangedSumYw(player* list, BoutParameter* round, fGroup* group, rating_ini* ratings,
                               CTextProgressCtrl* progress)
    : pList(list), pBout(round), pGroup(group), pRating(ratings), strNoTeam(pairing::NoTeamText()) {
  pProgress = progress;
}

CArrangedSumYw::~CArrangedSumYw() = default;

void CArrangedSumYw::ThreadAnimation() {
  if (!pGroup || !pBout) return;
  Reopened = Exchanged = Relaxed = Reloaded = Merged = Reset = GaveUp = 0;
  Work = 0;
  Search run(*this);
  run.Prepare();
  ProgressRange(0, TableSum);
  run.Pairs();
  run.Write();
}

int CArrangedSumYw::GetRatinWeight(const std::string& level, int) const {
  const std::string name = pairing::WithoutBlanks(level);
  for (const rating_ini* r = pRating; r; r = r->next)
    if (pairing::WithoutBlanks(r->Name) == name) return r->Value;
  return 0;
}
