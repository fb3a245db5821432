// The first-round pairer: score groups and their orders, the table builders
// of the pairing methods, the classic table search, the colour rules and
// the marks.
#include "engine/ArrangedSUM.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "PairingSides.h"
#include "platform/random.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

using pairing::kScoreEps;

constexpr int kStrTailBye = 230;

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
// Both values have to lean the same way by at least two: -2 and -3 qualify, 2 and -2 or 1 and 3 do
// not.
bool BothStrong(int a, int b) { return (a <= -2 && b <= -2) || (a >= 2 && b >= 2); }

struct SGroup;

// One entrant of the round with its place while the tables are built.
struct Entry {
  player* p = nullptr;
  float score = 0.0f;
  int table = 0;  // 1-based; 0 = free
  // 1-based place within the plain score group, set only in mode 2; Test uses it to keep
  // neighbours apart.
  int halfPos = 0;
  bool isNull = false;
  int plainSize = 0;  // size of its score group
};

struct SGroup {
  float score = 0.0f;
  std::vector<Entry*> members;
  // Members before `head` and from `tail` on are seated: walks skip them.
  // Unseating anyone resets both.
  mutable std::size_t head = 0;
  // Starts beyond any possible size; EndFree clips it to the member count on first use, so a group
  // can be filled after construction without further setup.
  mutable std::size_t tail = static_cast<std::size_t>(-1);

  // Returns the member count when everyone is seated. Members after the returned index may be
  // seated too, so callers still check each table.
  std::size_t FirstFree() const {
    while (head < members.size() && members[head]->table) ++head;
    return head;
  }
  std::size_t EndFree() const {
    if (tail > members.size()) tail = members.size();
    while (tail > 0 && members[tail - 1]->table) --tail;
    return tail;
  }
  void ResetWalk() const {
    head = 0;
    tail = members.size();
  }
};

// Score groups, highest first.
using Grouping = std::vector<SGroup>;

struct Desk {
  int number = 0;
  std::vector<Entry*> seats;  // seated in order; side = position
  std::vector<int> sides;
  // headSkip and oppSkip record where the search stands at this table: how many free heads, and
  // how many acceptable first opponents, to pass over before taking one. LjBp advances them on
  // backtracking. noOpp says the last head had no acceptable opponent at all.
  int headSkip = 0;
  int oppSkip = 0;
  bool noOpp = false;
};

// What the table search still insists on for the table being filled.
struct Relaxation {
  bool colourFirst = false;
  bool halvesNb = false;
  int float1 = 0;
  int float2 = 0;
  int colourLevel = 0;
  bool strong = false;
  int team = 0;
  bool groupCompletion = true;
  bool lastResort = false;
  bool plain = false;
};

}  // namespace

// State of one pairing call. The entries own the Entry objects, while groupings and desks hold
// plain pointers to them, so entries must outlive both. The order of use is settings, Prepare, one
// table builder, then Finish, which writes the outcome to the player records.
struct CArrangedSUM::Work {
  CArrangedSUM& o;
  int seats = 2, round = 1, evite = 0, move = 0, order = 0, priority = 0, tcNull = 0;
  int bTowXh = 0, arrangeLj = 0, arrangeLy = 0, xh = 0;
  int method = 0;  // the method that builds the tables
  int mode = 0;
  bool ascending = true;
  bool adjacentFlags = false;
  std::vector<std::unique_ptr<Entry>> entries;
  // The same entrants in different orders: plain without colour weight, w1 with the largest colour
  // value first, w2 with the smallest first, neutral for heads without a balance. float1 and
  // float2 add the float history and are filled only when move is set.
  Grouping plain, w1, w2, neutral, float1, float2;
  std::vector<Desk> desks;
  Relaxation rx;

  explicit Work(CArrangedSUM& owner) : o(owner) {}

  int N() const { return static_cast<int>(entries.size()); }
  // Rounds up, so nine entrants at two seats need five tables.
  int TableCount() const { return (N() + seats - 1) / seats; }

  // ---- groupings ----

  float Rate(const player* p) const {
    const bool team = p->iType >= 1;
    const int wins = team ? p->vicCSum : p->vicSum;
    const int draws = team ? p->DeuCSum : p->DeuSum;
    const float got = static_cast<float>(wins) + static_cast<float>(draws) / 2.0f;
    const int games = round - draws - 1;
    // Guards the division when no games remain to count; any points then rate as 1 and none as 0.
    if (games <= 0) return got > 0.0f ? 1.0f : 0.0f;
    return got / static_cast<float>(games);
  }

  // For methods 0 and 4 from round 2 on, entrants at half or better are exempt: Before drops their
  // colour and float terms, and Test skips its colour and float checks for such a candidate. In
  // other cases the checks apply to everyone.
  bool RateBelowHalf(const Entry* e) const {
    if ((method == 0 || method == 4) && round >= 2) return Rate(e->p) < 0.5f;
    return true;
  }

  int Value(const Entry* e) const {
    if (xh) return e->p->ColorBalance;
    if (adjacentFlags) return e->p->ColorRun;
    return pairing::ColourValue(e->p, false);
  }

  // Whether `nw` goes before `mem` in a grouping of colour weight `weight`
  // (0 none, 1 largest value first, 2 smallest first).
  bool Before(const Entry* nw, const Entry* mem, int weight, bool floatGrouping, bool asc) const {
    // Both sides collect points and the higher sum goes first. Scaling by the larger number f lets
    // one colour step outweigh any gap between positive start numbers. For weight 1, ascending,
    // number 10 with value 1 meets number 3 with value 0: 10 + 3 = 13 against 10, so number 10
    // goes first.
    const double f = std::max(nw->p->number, mem->p->number);
    double tn = 0.0, tm = 0.0;
    if (method == 4) {
      tn += 3.0 * f * pairing::LevelValue(nw->p);
      tm += 3.0 * f * pairing::LevelValue(mem->p);
    }
    const bool rateOk = RateBelowHalf(nw);
    if ((weight == 1 || weight == 2) && order < 2 && rateOk) {
      const double vn = f * Value(nw), vm = f * Value(mem);
      if (weight == 1) {
        tn += vn;
        tm += vm;
      } else {
        // Crossing the two values turns the preference round, so the smaller value earns more.
        tn += vm;
        tm += vn;
      }
    }
    if (floatGrouping && mode == 0 && rateOk) {
      // Fewer floats go first; on equal totals the entrant with more in Move2Sum does. The weight
      // f * f is worth f colour steps.
      const int fn = nw->p->Move1Sum + nw->p->Move2Sum, fm = mem->p->Move1Sum + mem->p->Move2Sum;
      if (fn < fm)
        tn += f * f;
      else if (fm < fn)
        tm += f * f;
      else if (nw->p->Move2Sum > mem->p->Move2Sum)
        tn += f * f;
      else if (mem->p->Move2Sum > nw->p->Move2Sum)
        tm += f * f;
    }
    if (mode > 0 && arrangeLy == 1) {
      tn += f + mem->p->SmallMark;
      tm += f + nw->p->SmallMark;
    } else if (mode > 0 && arrangeLy == 2) {
      tn += f + mem->p->compositor;
      tm += f + nw->p->compositor;
    }
    if (asc) {
      // Each side is credited with the other's number, so the smaller number wins. Equal sums
      // return false and leave the newcomer behind.
      tm += nw->p->number;
      tn += mem->p->number;
    } else {
      tm += mem->p->number;
      tn += nw->p->number;
    }
    return tm < tn;
  }

  // Whether every term besides the start numbers (and the level of the level
  // method) is zero, so that a grouping is a plain sort.
  bool NumbersOnly(int weight, bool floatGrouping) const {
    if (mode > 0 && (arrangeLy == 1 || arrangeLy == 2)) return false;
    for (const auto& e : entries) {
      if ((weight == 1 || weight == 2) && order < 2 && Value(e.get()) != 0) return false;
      if (floatGrouping && mode == 0 && (e->p->Move1Sum || e->p->Move2Sum)) return false;
    }
    return true;
  }

  Grouping Build(int weight, bool floatGrouping, bool asc) const {
    Grouping g;
    const bool numbersOnly = NumbersOnly(weight, floatGrouping);
    for (const auto& up : entries) {
      Entry* e = up.get();
      // Scores are floats, so membership is decided by tolerance. A new group goes in front of the
      // first lower score, which keeps the list highest first.
      auto it = std::find_if(g.begin(), g.end(),
                             [&](const SGroup& s) { return std::fabs(s.score - e->score) < kScoreEps; });
      if (it == g.end()) {
        it = std::find_if(g.begin(), g.end(), [&](const SGroup& s) { return s.score < e->score; });
        it = g.insert(it, SGroup{e->score, {}});
      }
      auto& m = it->members;
      if (numbersOnly) {
        m.push_back(e);
        continue;
      }
      // The scale in Before changes with the pair compared, so it isn't a fixed sort key.
      // Inserting ahead of the first member it beats doesn't need the consistent ordering that
      // std::sort demands.
      auto at = std::find_if(m.begin(), m.end(),
                             [&](const Entry* x) { return Before(e, x, weight, floatGrouping, asc); });
      m.insert(at, e);
    }
    if (numbersOnly) {
      // The level term (3 x the larger number x the level) outweighs any
      // difference of numbers, so the order is the level, then the number.
      const bool byLevel = method == 4;
      for (auto& s : g)
        std::stable_sort(s.members.begin(), s.members.end(), [asc, byLevel](const Entry* a, const Entry* b) {
          if (byLevel) {
            const int la = pairing::LevelValue(a->p), lb = pairing::LevelValue(b->p);
            if (la != lb) return la > lb;
          }
          return asc ? a->p->number < b->p->number : a->p->number > b->p->number;
        });
    }
    return g;
  }

  // Halves: each group as its second half followed by its first half
  // reversed, so that the tops of the plain and this list face each other.
  Grouping Halves(int weight) const {
    Grouping g = plain;
    for (auto& s : g) {
      const std::size_t b = s.members.size();
      // Six members 1 to 6 become 4 5 6 3 2 1, so 1 faces 4. For three members the split moves
      // from 1 to 2, giving 3 2 1.
      std::size_t split = b / 2;
      if (split == 1 && b > 2) split = 2;
      std::vector<Entry*> l(s.members.begin() + static_cast<long>(split), s.members.end());
      for (std::size_t i = split; i-- > 0;) l.push_back(s.members[i]);
      if ((weight == 1 || weight == 2) && order < 2) {
        // The sort is stable, so entrants with the same colour value keep the halves order.
        std::stable_sort(l.begin(), l.end(), [&](const Entry* a, const Entry* c) {
          return weight == 1 ? Value(a) > Value(c) : Value(a) < Value(c);
        });
      }
      s.members = std::move(l);
    }
    return g;
  }

  // Entrants marked out have their round record reset but get no Entry. The plain grouping has to
  // be built first, because Halves copies it and the group sizes and half positions are taken from
  // it.
  void Prepare(player* list) {
    for (player* p = list; p; p = p->next) {
      if (!p->CurRival) continue;
      pairing::ResetRoundRecord(p);
      if (p->CurRival->result == RESULT_OUT) continue;
      p->CurRival->result = 0;
      auto e = std::make_unique<Entry>();
      e->p = p;
      e->isNull = pairing::IsNullPlayer(p);
      e->score = e->isNull ? pairing::kNullScore : p->integral;
      entries.push_back(std::move(e));
    }
    const bool halves = mode == 2;
    plain = Build(0, false, halves ? true : ascending);
    for (auto& s : plain) {
      int pos = 0;
      for (Entry* e : s.members) {
        e->plainSize = static_cast<int>(s.members.size());
        if (halves) {
          e->halfPos = ++pos;
          e->p->WorkValue = pos;
        }
      }
    }
    if (halves) {
      w1 = Halves(1);
      w2 = Halves(2);
      neutral = Halves(0);
    } else {
      const bool asc = !(mode == 1 || !ascending);
      w1 = Build(1, false, asc);
      w2 = Build(2, false, asc);
      neutral = Build(0, false, asc);
    }
    if (move) {
      float1 = Build(1, true, ascending);
      float2 = Build(2, true, ascending);
    }
  }

  // ---- seating ----

  void Seat(Desk& d, Entry* e) {
    e->table = d.number;
    d.seats.push_back(e);
  }
  // Freed entrants may lie before a group's head mark or behind its tail mark, so all six
  // groupings restart their walks. Without that, later searches would pass over them. An empty
  // desk changes nothing and skips the reset.
  void Unseat(Desk& d) {
    if (d.seats.empty()) return;
    for (Entry* e : d.seats) e->table = 0;
    d.seats.clear();
    for (const Grouping* g : {&plain, &w1, &w2, &neutral, &float1, &float2})
      for (const SGroup& s : *g) s.ResetWalk();
  }

  bool Conflict(const Entry* a, const Entry* b, bool team) const {
    if (pairing::HaveMet(a->p, b->p, round, pairing::MeetRule::Classic)) return true;
    if (team && pairing::SameTeam(a->p, b->p, o.strNoTeam)) return true;
    return false;
  }

  bool FitsDesk(const Desk& d, const Entry* c, bool team) const {
    for (const Entry* s : d.seats)
      if (Conflict(s, c, team)) return false;
    return true;
  }

  // The grouping the candidate test walks for `d`.
  const Grouping& CandidateGrouping(const Desk& d) const {
    // With nobody seated, or with colour not in play (order 2 and up), the walk follows the list
    // order. Otherwise the first seated entrant's colours choose between w1 and w2.
    if (d.seats.empty() || order >= 2) return mode == 0 && arrangeLj ? w1 : plain;
    const player* f = d.seats.front()->p;
    const bool firstSide = f->ColorBalance < 2 && f->ColorRun <= 0;
    const Grouping& g = firstSide ? w1 : w2;
    if (move) {
      for (const SGroup& s : g)
        for (std::size_t i = s.FirstFree(); i < s.members.size(); ++i)
          if (!s.members[i]->table) {
            // The best free entrant already scores lower than the one seated, so whoever joins
            // will float; the lists that weigh float history take over.
            if (s.members[i]->score < d.seats.front()->score) return firstSide ? float1 : float2;
            return g;
          }
    }
    return g;
  }

  // The first free entrant, from the top or from the bottom of the list,
  // that can join every entrant already at `d` (any free one without
  // `tests`).
  Entry* FindPlaye(const Desk& d, bool fromTop, bool team, bool tests = true) const {
    const Grouping& g = CandidateGrouping(d);
    auto ok = [&](Entry* e) { return !e->table && (!tests || FitsDesk(d, e, team)); };
    if (fromTop) {
      for (const SGroup& s : g)
        for (std::size_t i = s.FirstFree(); i < s.members.size(); ++i)
          if (ok(s.members[i])) return s.members[i];
    } else {
      for (auto s = g.rbegin(); s != g.rend(); ++s)
        for (std::size_t i = s->EndFree(); i-- > 0;)
          if (ok(s->members[i])) return s->members[i];
    }
    return nullptr;
  }

  // Both entrants stay seated, so the walk marks of the groupings remain valid. Repeating the call
  // with the same arguments restores the seats.
  void Exchange(Desk& a, std::size_t ia, Desk& b, std::size_t ib) {
    std::swap(a.seats[ia], b.seats[ib]);
    a.seats[ia]->table = a.number;
    b.seats[ib]->table = b.number;
  }

  // Exchanges a player of `d` with one of an earlier table so that `search`
  // finds a candidate for `d`; undoes every exchange that does not help.
  Entry* FindDeskFs(Desk& d, int di, const std::function<Entry*()>& search) {
    // Walks back from the nearest earlier table. On success the exchange stays in place and the
    // entrant found is returned unseated, so the caller has to seat it. An empty `d` has nobody to
    // exchange and yields null.
    const bool team = evite == 1;
    for (int ei = di - 1; ei >= 0; --ei) {
      Desk& e = desks[static_cast<std::size_t>(ei)];
      for (std::size_t pi = 0; pi < d.seats.size(); ++pi) {
        std::vector<std::size_t> conflicts;
        for (std::size_t qi = 0; qi < e.seats.size(); ++qi)
          if (Conflict(d.seats[pi], e.seats[qi], team)) conflicts.push_back(qi);
        std::vector<std::size_t> tries;
        // One conflict leaves a single useful exchange, with the opponent who causes it. With
        // none, any seat may be tried, last one first. Two or more can't be cleared by one
        // exchange, so the table is passed over.
        if (conflicts.size() == 1) {
          tries = conflicts;
        } else if (conflicts.empty()) {
          for (std::size_t qi = e.seats.size(); qi-- > 0;) tries.push_back(qi);
        } else {
          continue;
        }
        for (std::size_t qi : tries) {
          Exchange(d, pi, e, qi);
          bool fits = true;
          for (std::size_t k = 0; k < e.seats.size(); ++k)
            if (k != qi && Conflict(e.seats[qi], e.seats[k], team)) fits = false;
          for (std::size_t k = 0; k < d.seats.size(); ++k)
            if (k != pi && Conflict(d.seats[pi], d.seats[k], team)) fits = false;
          if (fits) {
            if (Entry* c = search()) return c;
          }
          Exchange(d, pi, e, qi);
        }
      }
    }
    return nullptr;
  }

  int FreeCount() const {
    int n = 0;
    for (const auto& e : entries)
      if (!e->table) ++n;
    return n;
  }

  // ---- first against last ----

  void FillFirstLast(Desk& d, int di, int toFill, bool& fromTop) {
    // fromTop is shared by all the tables, so the picks alternate between top and bottom over the
    // whole field, not afresh at each table.
    for (int seat = 0; seat < toFill && FreeCount() > 0; ++seat) {
      const bool top = fromTop;
      fromTop = !fromTop;
      // Demands drop step by step: a direct fit, then an exchange with an earlier table, then both
      // again without the team rule in this search.
      Entry* c = FindPlaye(d, top, evite > 0);
      if (!c) c = FindDeskFs(d, di, [&] { return FindPlaye(d, top, evite > 0); });
      if (!c && evite > 0) {
        c = FindPlaye(d, top, false);
        if (!c) c = FindDeskFs(d, di, [&] { return FindPlaye(d, top, false); });
      }
      // Everyone left has met the table: a repeat is better than an entrant
      // left without a table.
      if (!c) c = FindPlaye(d, top, false, false);
      if (c) Seat(d, c);
    }
  }

  void BpYx_swHead(bool lastNumberBye) {
    const int n = N();
    bool fromTop = true;
    if (lastNumberBye && n % seats != 0) {
      // Nine entrants at two seats give four full tables and a bye table numbered 5. The bye is
      // taken from the bottom before the others are filled, and its desk joins the list last, so
      // exchanges at the full tables can't reach it.
      const int full = n / seats;
      for (int i = 0; i < full; ++i) desks.push_back(Desk{i + 1});
      Desk bye{full + 1};
      Seat(bye, FindPlaye(bye, false, false));
      for (int i = 0; i < full; ++i) FillFirstLast(desks[static_cast<std::size_t>(i)], i, seats, fromTop);
      desks.push_back(std::move(bye));
      return;
    }
    const int t = TableCount();
    for (int i = 0; i < t; ++i) desks.push_back(Desk{i + 1});
    for (int i = 0; i < t; ++i) FillFirstLast(desks[static_cast<std::size_t>(i)], i, seats, fromTop);
  }

  // ---- random ----

  void BpYx_sjHead() {
    const int n = N(), t = TableCount();
    for (int i = 0; i < t; ++i) desks.push_back(Desk{i + 1});
    std::vector<Entry*> freeList;
    for (const SGroup& s : plain)
      for (Entry* e : s.members) freeList.push_back(e);
    int j = 0;
    for (int i = 0; i < t; ++i) {
      Desk& d = desks[static_cast<std::size_t>(i)];
      for (int seat = 0; seat < seats && j < n && !freeList.empty(); ++seat, ++j) {
        const std::size_t count = freeList.size();
        const std::size_t r = j == n ? 0 : static_cast<std::size_t>(pf::RandomInt(n - j)) % count;
        // Starts at the random place and wraps round: with five left and r = 3 it tries 3, 4, 0,
        // 1, 2. FindDeskFs calls it again after an exchange, and it then tests against the changed
        // desk.
        auto pick = [&]() -> Entry* {
          for (std::size_t k = 0; k < count; ++k) {
            Entry* e = freeList[(r + k) % count];
            if (evite <= 0 || FitsTeam(d, e)) return e;
          }
          return nullptr;
        };
        Entry* c = pick();
        if (!c) c = FindDeskFs(d, i, pick);
        // Nobody fits even with exchanges, so the random choice stands and the team rule gives
        // way.
        if (!c) c = freeList[r];
        freeList.erase(std::find(freeList.begin(), freeList.end(), c));
        Seat(d, c);
      }
    }
  }

  // Tests the team rule alone; earlier meetings are not looked at here.
  bool FitsTeam(const Desk& d, const Entry* e) const {
    for (const Entry* s : d.seats)
      if (pairing::SameTeam(s->p, e->p, o.strNoTeam)) return false;
    return true;
  }

  // ---- the classic table search ----

  void ResetRelaxation() {
    // Restores the full set of demands for the current settings. LjBp calls this at the start and
    // whenever it fills more tables than before, so a demand given up for one hard table doesn't
    // stay off for the next.
    rx = Relaxation{};
    rx.colourFirst = order < 2;
    rx.halvesNb = mode == 2;
    rx.float1 = rx.float2 = move ? 2 : 0;
    rx.colourLevel = order;
    rx.strong = order < 2;
    rx.team = evite;
  }

  bool GiveUpOne() {
    // Drops one demand per call, least important first, and returns false once nothing is left.
    // With order 0, no move, mode 0 and evite 1 the sequence is colourFirst, strong, colourLevel,
    // groupCompletion, team, then lastResort and plain are switched on. An evite of 2 yields
    // before the colour level, an evite of 1 only after group completion.
    if (rx.colourFirst) rx.colourFirst = false;
    else if (rx.halvesNb) rx.halvesNb = false;
    else if (rx.float1 > 0) --rx.float1;
    else if (rx.float2 > 0) --rx.float2;
    else if (rx.colourLevel == 0 && rx.strong) rx.strong = false;
    else if (rx.team == 2) rx.team = 0;
    else if (rx.colourLevel < 2) rx.colourLevel = 2;
    else if (rx.groupCompletion) rx.groupCompletion = false;
    else if (rx.strong) rx.strong = false;
    else if (rx.team == 1) rx.team = 0;
    else if (!rx.lastResort) rx.lastResort = true;
    else if (!rx.plain) rx.plain = true;
    else return false;
    return true;
  }

  static int LastFloat(const player* p) {
    // Rounds with a move of 0 are skipped, so the result is the latest nonzero move before the
    // current bout, however long ago, or 0 if there is none.
    const int cur = p->CurRival ? p->CurRival->Bout : 0;
    for (const Rival* r = p->RivalTail; r; r = r->prev)
      if (r->Bout < cur && r->move != 0) return r->move;
    return 0;
  }

  const SGroup* GroupOf(const Grouping& g, const Entry* e) const {
    for (const SGroup& s : g)
      if (std::fabs(s.score - e->score) < kScoreEps) return &s;
    return nullptr;
  }

  bool AnyFreeInGroup(const SGroup* s, const Entry* except) const {
    if (s)
      for (std::size_t i = s->FirstFree(); i < s->members.size(); ++i)
        if (!s->members[i]->table && s->members[i] != except) return true;
    return false;
  }

  // Pass moves on to the next candidate; Stop ends the search for this head, and the table fails.
  enum Verdict { Take, Pass, Stop };

  // Judges candidate c for head h under the demands still in rx. The score difference decides
  // which float or group checks apply, and the colour, team, meeting and bye checks follow.
  Verdict Test(const Entry* h, const Entry* c, const SGroup& searched, bool laterFree) const {
    const player* hp = h->p;
    const player* cp = c->p;
    const bool rateSkip = !RateBelowHalf(c);
    const bool sameScore = std::fabs(h->score - c->score) < kScoreEps;
    if (!sameScore && !rateSkip && !h->isNull && !c->isNull) {
      // The head would drop to a lower score although its float record speaks against it, so no
      // lower candidate will do either. Level 2 looks at Move2Sum as well as the last float, level
      // 1 at the last float alone.
      if (rx.float1 > 0 && h->score > c->score && h->plainSize > 1 && hp->Move1Sum + hp->Move2Sum > 1 &&
          ((hp->Move2Sum > 0 && rx.float1 == 2) || LastFloat(hp) == 2))
        return Stop;
      if (rx.float2 > 0 && h->score > c->score && searched.members.size() > 2 && laterFree &&
          ((rx.float2 == 1 && LastFloat(cp) == 1) || (rx.float2 == 2 && cp->Move1Sum > 0)))
        return Pass;
    }
    if (sameScore) {
      // In halves order neighbours meet at the fold: in a group of six, head 3 would first be
      // offered 4. Groups of four or fewer are too small to insist.
      if (rx.halvesNb && std::abs(h->halfPos - c->halfPos) == 1 && h->plainSize > 4) return Pass;
      if (!rateSkip && rx.colourLevel < 2 && searched.members.size() > 2 &&
          Sign(hp->ColorBalance) != 0 && Sign(hp->ColorBalance) == Sign(cp->ColorBalance)) {
        // A candidate leaning the same way as the head is passed over only while another free
        // member of the group leans the opposite way.
        int other = 0;
        for (std::size_t i = searched.FirstFree(); i < searched.members.size(); ++i) {
          const Entry* e = searched.members[i];
          if (!e->table && e != c && Sign(e->p->ColorBalance) == -Sign(hp->ColorBalance)) ++other;
        }
        if (other > 0) return Pass;
      }
    }
    if (!rateSkip) {
      if (rx.colourFirst) {
        if (xh) {
          if (Sign(cp->ColorBalance) != 0 && Sign(cp->ColorBalance) == Sign(hp->ColorBalance)) return Pass;
        } else {
          const int hr = Sign(hp->ColorRun), hb = Sign(hp->ColorBalance);
          if ((hr != 0 && Sign(cp->ColorRun) == hr) || (hr != 0 && Sign(cp->ColorBalance) == hr) ||
              (hb != 0 && Sign(cp->ColorRun) == hb))
            return Pass;
        }
      }
      if (rx.strong &&
          (BothStrong(hp->ColorBalance, cp->ColorBalance) || BothStrong(hp->ColorRun, cp->ColorRun) ||
           BothStrong(hp->ColorBalance, cp->ColorRun) || BothStrong(hp->ColorRun, cp->ColorBalance)))
        return Pass;
    }
    if (rx.team > 0 && pairing::SameTeam(hp, cp, o.strNoTeam)) return Pass;
    // The last resort allows repeat meetings and repeat byes with the head, but the team rule
    // above still holds if it is on.
    if (!rx.lastResort) {
      if (pairing::HaveMet(hp, cp, round, pairing::MeetRule::Classic)) return Pass;
      if (h->isNull && pairing::CheckNull(cp, round, tcNull)) return Pass;
      if (c->isNull && pairing::CheckNull(hp, round, tcNull)) return Pass;
    }
    return Take;
  }

  // Entrants still to seat at table `di` (the last table may hold fewer).
  int SeatsOf(int di) const {
    // Nine entrants at two seats make five tables, and the last one seats 9 - 8 = 1.
    const int t = TableCount();
    return di == t - 1 ? N() - (t - 1) * seats : seats;
  }

  bool SelectioPlaye(Desk& d, int di) {
    // Fills one table from its skip counters. On true the table is complete; on false it is empty
    // again, which LjBp relies on when it moves back.
    d.noOpp = false;
    const Grouping& hg = mode == 0 && arrangeLj ? w1 : plain;
    Entry* head = nullptr;
    int skip = d.headSkip;
    for (const SGroup& s : hg) {
      for (std::size_t i = s.FirstFree(); i < s.members.size(); ++i) {
        Entry* e = s.members[i];
        if (e->table) continue;
        if (skip-- > 0) continue;
        head = e;
        break;
      }
      if (head) break;
    }
    if (!head) return false;
    Seat(d, head);
    const int toFill = SeatsOf(di);
    // A single seat is the bye, refused to an entrant who has had one until the last resort.
    if (toFill == 1) {
      if (rx.lastResort || !pairing::CheckNull(head->p, round, tcNull)) return true;
      Unseat(d);
      return false;
    }
    for (int k = 1; k < toFill; ++k) {
      const int bal = head->p->ColorBalance;
      // A head with a positive balance searches the list with the smallest colour values first and
      // a negative one the largest, so opposite needs meet early.
      const Grouping* og = bal > 0 ? &w2 : bal < 0 ? &w1 : &neutral;
      if (move || mode > 0) {
        // The head's own group has nobody left, so the opponent must come from another score and
        // the list changes to plain or a float order.
        if (!AnyFreeInGroup(GroupOf(*og, head), head))
          og = rx.float2 == 0 || !move ? &plain : bal > 0 ? &float2 : &float1;
      }
      Entry* pick = nullptr;
      int acceptable = 0;
      // Only the first opponent is enumerated; further seats take the first candidate that fits.
      int oppSkip = k == 1 ? d.oppSkip : 0;
      bool stop = false;
      for (const SGroup& s : *og) {
        for (std::size_t i = s.FirstFree(); i < s.members.size() && !pick && !stop; ++i) {
          Entry* c = s.members[i];
          if (c->table) continue;
          bool laterFree = false;
          for (std::size_t j = i + 1; j < s.members.size() && !laterFree; ++j)
            laterFree = !s.members[j]->table;
          const Verdict v = Test(head, c, s, laterFree);
          if (v == Stop) stop = true;
          if (v != Take) continue;
          bool fits = true;
          // Test compares with the head alone, so tables of three or more also need a check
          // against the others seated.
          for (std::size_t q = 1; q < d.seats.size() && fits; ++q)
            fits = !Conflict(d.seats[q], c, rx.team > 0);
          if (!fits) continue;
          // Counted before the skip, so noOpp is set only when no candidate was acceptable, not
          // when they were merely skipped.
          ++acceptable;
          if (oppSkip-- > 0) continue;
          pick = c;
        }
        if (pick || stop) break;
      }
      if (!pick) {
        if (k == 1 && acceptable == 0) d.noOpp = true;
        Unseat(d);
        return false;
      }
      Seat(d, pick);
    }
    if (rx.groupCompletion) {
      bool floated = false;
      for (std::size_t q = 1; q < d.seats.size(); ++q)
        floated = floated || std::fabs(d.seats[q]->score - head->score) > kScoreEps;
      // Refuses a table that reaches into another score group while a member of the head's group
      // is still free.
      if (floated && AnyFreeInGroup(GroupOf(plain, head), nullptr)) {
        Unseat(d);
        return false;
      }
    }
    return true;
  }

  // Limit for the skip counters of a table. Under group completion it counts the seated entrants
  // with the head's score, so it must be read before the table is unseated. Otherwise it is the
  // number left after two-seat tables up to di: with ten entrants, table index 1 gives 6.
  int Budget(const Desk& d, int di) const {
    if (rx.groupCompletion) {
      if (d.seats.empty()) return 0;
      int n = 0;
      for (const Entry* e : d.seats)
        if (std::fabs(e->score - d.seats.front()->score) < kScoreEps) ++n;
      return n;
    }
    return N() - 2 * (di + 1);
  }

  // The remaining tables in list order: the met-before and team tests hold
  // while some candidate passes them.
  void FillPlain(int from) {
    const int t = TableCount();
    for (int di = from; di < t; ++di) {
      Desk& d = desks[static_cast<std::size_t>(di)];
      Unseat(d);
      const int toFill = SeatsOf(di);
      for (int k = 0; k < toFill; ++k) {
        Entry* pick = nullptr;
        // The first pass respects meetings and teams; the second takes whoever is free, so a seat
        // stays empty only when nobody is left.
        for (int pass = 0; pass < 2 && !pick; ++pass)
          for (const SGroup& s : plain) {
            for (std::size_t i = s.FirstFree(); i < s.members.size(); ++i) {
              Entry* e = s.members[i];
              if (!e->table && (pass == 1 || FitsDesk(d, e, evite > 0))) {
                pick = e;
                break;
              }
            }
            if (pick) break;
          }
        if (!pick) break;
        Seat(d, pick);
      }
      if (toFill == 1 && !d.seats.empty() && pairing::CheckNull(d.seats[0]->p, round, tcNull))
        FindDeskFsNull(d, di);
    }
  }

  // The entrant left for the bye has had one: an entrant of an earlier table
  // who has had none takes the bye instead.
  void FindDeskFsNull(Desk& d, int di) {
    Entry* b = d.seats[0];
    const bool team = evite == 1;
    for (int ei = di - 1; ei >= 0; --ei) {
      Desk& e = desks[static_cast<std::size_t>(ei)];
      std::vector<std::size_t> conflicts, clean;
      for (std::size_t qi = 0; qi < e.seats.size(); ++qi) {
        if (pairing::CheckNull(e.seats[qi]->p, round, tcNull)) continue;
        clean.push_back(qi);
      }
      for (std::size_t qi = 0; qi < e.seats.size(); ++qi)
        if (Conflict(b, e.seats[qi], team)) conflicts.push_back(qi);
      std::vector<std::size_t> tries;
      // A single conflicting opponent is tried first, because taking that seat removes the
      // conflict. If no exchange works, the entrant keeps the bye.
      if (conflicts.size() == 1) tries.push_back(conflicts[0]);
      for (std::size_t qi : clean) tries.push_back(qi);
      for (std::size_t qi : tries) {
        if (pairing::CheckNull(e.seats[qi]->p, round, tcNull)) continue;
        bool fits = true;
        for (std::size_t k = 0; k < e.seats.size(); ++k)
          if (k != qi && Conflict(b, e.seats[k], team)) fits = false;
        if (!fits) continue;
        Exchange(d, 0, e, qi);
        return;
      }
    }
  }

  int LjBp() {
    // Depth-first search over the tables: each is filled under the current demands, and a failure
    // moves back to an earlier table and its next choice. When choices or attempts run out a
    // demand is dropped, down to FillPlain, which needs no search. The demands are restored only
    // when `deepest` rises, at most once per table, so the search ends.
    const int t = TableCount();
    desks.clear();
    for (int i = 0; i < t; ++i) desks.push_back(Desk{i + 1});
    o.ProgressRange(0, t + 1);
    o.ProgressShow(true);
    ResetRelaxation();
    int deepest = 0;
    long attempts = 0;
    o.LjAttempts = 0;
    int i = 0;
    while (i < t) {
      if (rx.plain) {
        // Tables before i keep their seats; only the rest are filled in list order.
        FillPlain(i);
        break;
      }
      Desk& d = desks[static_cast<std::size_t>(i)];
      if (SelectioPlaye(d, i)) {
        ++i;
        if (i > deepest) {
          deepest = i;
          ResetRelaxation();
          o.ProgressStepIt();
        }
        continue;
      }
      ++attempts;
      ++o.LjAttempts;
      // Walk back to the first table whose enumeration has budget left.
      d.headSkip = d.oppSkip = 0;
      int target = -1, budget = 0;
      for (int j = i - 1; j >= 0; --j) {
        Desk& e = desks[static_cast<std::size_t>(j)];
        // The budget counts seated entrants, so it has to be taken before Unseat.
        const int L = Budget(e, j);
        Unseat(e);
        if (static_cast<long>(e.oppSkip + 1) * e.headSkip < static_cast<long>(L) * L) {
          target = j;
          budget = L;
          break;
        }
        e.headSkip = e.oppSkip = 0;
      }
      if (attempts > kAttemptsPerRelaxation) {
        attempts = 0;
        GiveUpOne();
        // The demand was dropped just above, so this already sees the new groupCompletion. The
        // search restarts from the first table if no table has choices left, or if group
        // completion is off and the way back is too long.
        if (target < 0 || !(rx.groupCompletion || i - target < kBacktrackWindow)) {
          ClearAll();
          i = 0;
          continue;
        }
        for (int j = target; j < t; ++j) {
          Unseat(desks[static_cast<std::size_t>(j)]);
          desks[static_cast<std::size_t>(j)].headSkip = desks[static_cast<std::size_t>(j)].oppSkip = 0;
        }
        i = target;
        continue;
      }
      // Every earlier table is exhausted under these demands, so one is given up and the search
      // begins again.
      if (target < 0) {
        ClearAll();
        GiveUpOne();
        i = 0;
        continue;
      }
      Desk& e = desks[static_cast<std::size_t>(target)];
      // Tries the opponents of a head before the next head. With a budget of 2 the head and
      // opponent skips run 0-0, 0-1, 1-0, 1-1, 2-0, 2-1; there (1 + 1) * 2 reaches 2 * 2 and the
      // table counts as exhausted.
      if (e.noOpp || e.oppSkip >= budget - 1) {
        ++e.headSkip;
        e.oppSkip = 0;
      } else {
        ++e.oppSkip;
      }
      i = target;
    }
    o.ProgressPos(t + 1);
    o.ProgressShow(false);
    return 1;
  }

  void ClearAll() {
    for (Desk& d : desks) {
      Unseat(d);
      d.headSkip = d.oppSkip = 0;
    }
  }

  // ---- sides and marks ----

  void RoundOneColours() {
    for (Desk& d : desks) {
      d.sides.clear();
      for (std::size_t k = 0; k < d.seats.size(); ++k) d.sides.push_back(static_cast<int>(k));
      if (order > 9) continue;
      for (std::size_t b = 1; b < d.seats.size(); ++b) {
        for (std::size_t a = 0; a < b; ++a) {
          const player* pa = d.seats[a]->p;
          const player* pb = d.seats[b]->p;
          if (order == 8) {
            // Order 8 exchanges the side numbers and leaves the seats alone, giving the higher
            // level the later side. The other orders exchange the seats themselves.
            if (pairing::LevelValue(pa) > pairing::LevelValue(pb) && d.sides[a] < d.sides[b])
              std::swap(d.sides[a], d.sides[b]);
            continue;
          }
          const bool oddSum = (pa->number + pb->number) % 2 != 0;
          const bool oddTable = d.number % 2 != 0;
          bool smallerFirst;
          switch (order) {
            case 1: smallerFirst = false; break;
            // With order 2, numbers 3 and 7 add up even and 3 goes first; 3 and 8 add up odd and 8
            // does.
            case 2: smallerFirst = !oddSum; break;
            case 3: smallerFirst = oddSum; break;
            case 4: smallerFirst = oddSum; break;
            case 5: smallerFirst = !oddSum; break;
            case 6: smallerFirst = oddTable; break;
            case 7: smallerFirst = !oddTable; break;
            default: smallerFirst = true; break;
          }
          const bool aFirst = smallerFirst ? pa->number < pb->number : pa->number > pb->number;
          if (!aFirst) std::swap(d.seats[a], d.seats[b]);
        }
      }
    }
  }

  void LaterColours() {
    pairing::SideRules rules;
    rules.bout = round;
    rules.xhBalance = xh != 0;
    rules.bTowXh = bTowXh;
    rules.highScoreFirst = xh == 0;
    for (Desk& d : desks) {
      // Sides start as seat positions, and a rule that makes no decision leaves them so. A lone
      // entrant keeps side 0.
      d.sides.clear();
      for (std::size_t k = 0; k < d.seats.size(); ++k) d.sides.push_back(static_cast<int>(k));
      if (d.seats.size() < 2) continue;
      for (std::size_t b = 1; b < d.seats.size(); ++b) {
        const player* pa = d.seats[0]->p;
        const player* pb = d.seats[b]->p;
        int sa = d.sides[0], sb = d.sides[b];
        switch (order) {
          case 0:
          case 1: pairing::ColourSides(pa, pb, rules, sa, sb); break;
          case 2:
            if (bTowXh == 1) qsdxh(pa, pb, sa, sb);
            break;
          case 3: pairing::LevelSides(pa, pb, sa, sb); break;
          case 4: bf_jfd(pa, pb, sa, sb); break;
          default: break;
        }
        d.sides[0] = sa;
        d.sides[b] = sb;
      }
    }
  }

  // The smaller number moves first when the two numbers add up odd.
  static void qsdxh(const player* a, const player* b, int& sa, int& sb) {
    // With an even sum the larger number moves first: 3 before 8, but 7 before 3.
    const bool oddSum = (a->number + b->number) % 2 != 0;
    const bool aFirst = oddSum == (a->number < b->number);
    sa = aFirst ? 0 : 1;
    sb = 1 - sa;
  }

  // The higher score moves first, then the higher total score.
  void bf_jfd(const player* a, const player* b, int& sa, int& sb) const {
    bool aFirst;
    if (std::fabs(a->integral - b->integral) >= kScoreEps) {
      aFirst = a->integral > b->integral;
    } else if (static_cast<int>(a->zjf) != static_cast<int>(b->zjf)) {
      aFirst = static_cast<int>(a->zjf) > static_cast<int>(b->zjf);
    } else if (bTowXh == 1) {
      qsdxh(a, b, sa, sb);
      return;
    } else {
      aFirst = round % 2 == 0;
    }
    sa = aFirst ? 0 : 1;
    sb = 1 - sa;
  }

  // Empty tables are left out. Marks copies the sides, so the colour rules have to run before it.
  std::vector<pairing::MarkTable> Marks() const {
    std::vector<pairing::MarkTable> out;
    for (const Desk& d : desks) {
      if (d.seats.empty()) continue;
      pairing::MarkTable mt;
      mt.number = d.number;
      for (std::size_t k = 0; k < d.seats.size(); ++k) {
        mt.seats.push_back(d.seats[k]->p);
        mt.sides.push_back(k < d.sides.size() ? d.sides[k] : static_cast<int>(k));
        mt.groupSizes.push_back(d.seats[k]->plainSize);
      }
      out.push_back(std::move(mt));
    }
    return out;
  }

  void Finish() {
    // Round 1 keeps the table numbers given by the builder; later rounds pass through OrderTables
    // before they are written.
    if (round == 1) {
      RoundOneColours();
      for (const auto& mt : Marks()) pairing::MarkTableRecords(mt, seats, o.bNullDn != 0, o.bOnly != 0);
      return;
    }
    LaterColours();
    std::vector<pairing::MarkTable> marks = Marks();
    // Tables are ranked by their smallest start number ascending, or in even rounds of modes 0 and
    // 1 by their largest descending. Tables 2-5 and 3-8 rank in that order by the smallest (2
    // before 3) and the other way round by the largest (8 before 5).
    const bool smallest = round < 1 || round % 2 != 0 || mode > 1;
    auto keyNumber = [smallest](const pairing::MarkTable& t) {
      int k = 0;
      bool any = false;
      for (const player* p : t.seats) {
        if (!p) continue;
        if (!any || (smallest ? p->number < k : p->number > k)) k = p->number;
        any = true;
      }
      return k;
    };
    pairing::OrderTables(marks, [&](const pairing::MarkTable& a, const pairing::MarkTable& b) {
      return smallest ? keyNumber(a) < keyNumber(b) : keyNumber(a) > keyNumber(b);
    });
    for (const auto& mt : marks) pairing::MarkTableRecords(mt, seats, o.bNullDn != 0, o.bOnly != 0);
  }
};

CArrangedSUM::CArrangedSUM(int nullDn, int only, rating_ini* ratings)
    : bNullDn(nullDn), bOnly(only), pRating(ratings), strNoTeam(pairing::NoTeamText()) {}

CArrangedSUM::~CArrangedSUM() = default;

int CArrangedSUM::PardonArrang(player* list, int seatsPerTable, int round, int evite, int move, int order,
                               int priority, int tcNull, unsigned char bTowXh, short /*plannedRounds*/,
                               int bArrangeLj, unsigned char bArrangeLy, unsigned char xhBalance) {
  // In round 1 Mode is 2 for priority 2 and 0 otherwise, while the method still follows priority.
  // In other rounds both equal priority. A method outside 0 to 4 returns 0 before any record is
  // touched.
  Mode = priority == 2 ? 2 : 0;
  int method = priority;
  if (round != 1) {
    Mode = priority;
    method = priority;
    priority = 0;
  }
  if (method < 0 || method > 4) return 0;
  DeskSides = seatsPerTable > 0 ? seatsPerTable : 2;

  w_ = std::make_unique<Work>(*this);
  Work& w = *w_;
  w.seats = DeskSides;
  w.round = round;
  w.evite = evite;
  w.move = move;
  w.order = order;
  w.priority = priority;
  w.tcNull = tcNull;
  w.bTowXh = bTowXh;
  w.arrangeLj = bArrangeLj;
  w.arrangeLy = bArrangeLy;
  w.xh = xhBalance;
  w.method = method;
  w.mode = Mode;
  // In mode 0 the number order turns with the round: ascending in odd rounds, descending in even
  // ones.
  w.ascending = Mode > 0 || round % 2 != 0;
  w.adjacentFlags = method == 0 || method == 4;
  // Prepare reads the mode, method, order and move settings to sort the groupings, so they have to
  // be set before it.
  w.Prepare(list);

  switch (method) {
    case 1: {
      bool tailBye = false;
      // The question comes up only when the entrants don't fill all tables; any answer but yes
      // leaves the short table to be filled in the normal order.
      if (w.N() % w.seats != 0)
        tailBye = ui::MessageBox(pf::LoadStr(kStrTailBye), "", MB_YESNO | MB_ICONQUESTION) == IDYES;
      w.BpYx_swHead(tailBye);
      break;
    }
    case 3: w.BpYx_sjHead(); break;
    default: w.LjBp(); break;
  }
  w.Finish();
  // Frees the entries, groupings and desks; Finish has already passed the result to the player
  // records.
  w_.reset();
  return 1;
}
