// The old points-system pairer: score groups, the depth-first table search
// with its relaxations and limits, and the writing of the result.
#include "engine/ArrangedSumJf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_set>

#include "PairingSides.h"
#include "PairFault.h"
#include "RoundRepair.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

using pairing::kScoreEps;

constexpr int kStrErr1 = 64307;
constexpr int kStrErr2 = 64308;

struct Group;

// The orders of a score group's members that the search walks.
enum OrderKind { kMemberOrder = 0, kPairOrder, kMostFirstMoves, kFewestFirstMoves, kLongestRuns, kOrderKinds };

// The ways a member may lean to one side that the colour rules' surplus
// test counts: its balance to the first or the second side, or two games
// (in a row or more often) on the first or the second side.
enum Lean { kBalanceFirst = 0, kBalanceSecond, kStrongFirst, kStrongSecond, kLeans };

unsigned LeanBits(const player* p) {
  if (!p) return 0;
  unsigned bits = 0;
  if (p->ColorBalance > 0) bits |= 1u << kBalanceFirst;
  if (p->ColorBalance < 0) bits |= 1u << kBalanceSecond;
  if (p->ColorRun >= 2 || p->ColorBalance >= 2) bits |= 1u << kStrongFirst;
  if (p->ColorRun <= -2 || p->ColorBalance <= -2) bits |= 1u << kStrongSecond;
  return bits;
}

// The free places of one order of a score group, as bits with one summary
// bit per word, so that the first free member from a place on is found
// without walking the members already seated.
class FreePlaces {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  void Reset(std::size_t n) {
    words_.assign((n + 63) / 64, 0);
    summary_.assign((words_.size() + 63) / 64, 0);
  }
  void Set(std::size_t i) {
    words_[i / 64] |= std::uint64_t{1} << (i % 64);
    summary_[i / 4096] |= std::uint64_t{1} << (i / 64 % 64);
  }
  void Clear(std::size_t i) {
    std::uint64_t& w = words_[i / 64];
    w &= ~(std::uint64_t{1} << (i % 64));
    if (w == 0) summary_[i / 4096] &= ~(std::uint64_t{1} << (i / 64 % 64));
  }
  // Copies the free places before `upTo` into `out` (as words) and returns
  // how many they are.
  std::size_t Before(std::size_t upTo, std::vector<std::uint64_t>& out) const {
    out.assign((upTo + 63) / 64, 0);
    std::size_t count = 0;
    for (std::size_t w = 0; w < out.size(); ++w) {
      std::uint64_t bits = words_[w];
      if (w == upTo / 64) bits &= (std::uint64_t{1} << (upTo % 64)) - 1;
      out[w] = bits;
      count += static_cast<std::size_t>(std::popcount(bits));
    }
    return count;
  }
  // The first free place at or after `from`, or npos.
  std::size_t Next(std::size_t from) const {
    std::size_t w = from / 64;
    if (w >= words_.size()) return npos;
    const std::uint64_t here = words_[w] & (~std::uint64_t{0} << (from % 64));
    if (here) return w * 64 + static_cast<std::size_t>(std::countr_zero(here));
    ++w;
    for (std::size_t s = w / 64; s < summary_.size(); ++s) {
      std::uint64_t bits = summary_[s];
      if (s == w / 64) bits &= ~std::uint64_t{0} << (w % 64);
      if (!bits) continue;
      const std::size_t word = s * 64 + static_cast<std::size_t>(std::countr_zero(bits));
      return word * 64 + static_cast<std::size_t>(std::countr_zero(words_[word]));
    }
    return npos;
  }

 private:
  std::vector<std::uint64_t> words_, summary_;
};

// The ways an entrant's balance of sides may lean: more games on the first
// side, more on the second, neither.
enum BalanceSide { kAhead = 0, kBehind, kLevel, kBalanceSides };

// One entrant to place; the phantom (no entrant) makes the count even.
struct Member {
  player* p = nullptr;
  Group* g = nullptr;
  int idx = 0;
  int table = 0;  // 0 = free
  int side = 0;
  int value = 0;  // colour value
  bool isNull = false;  // the bye placeholder
  bool hadBye = false;  // has had a bye before this round
  unsigned leans = 0;   // LeanBits of its entrant
  // Its entrant's run and balance of sides, kept here so that the colour
  // tests of a walk through a group read the members alone.
  int run = 0, balance = 0;
  int number = 0;  // its entrant's start number, for the orders
  int balanceSide = kLevel;  // which way its balance leans
  // Where its earlier rounds start in the search's kept seats, or npos
  // where the meeting test walks its entrant's records instead.
  std::size_t history = static_cast<std::size_t>(-1);
  std::size_t at[kOrderKinds] = {};  // place in each order of its group
  bool Free() const { return table == 0; }
};

// Entrants of one score, with the orders the search walks.
struct Group {
  float score = 0.0f;
  int gi = 0;  // position from the top
  std::vector<Member*> list;      // member order
  std::vector<Member*> pairList;  // order of the pairing method
  std::vector<Member*> colour[3];  // most first moves first, fewest first, longest runs first
  FreePlaces freeAt[kOrderKinds];
  FreePlaces freeBySide[kOrderKinds][kBalanceSides];  // the same, for each way the balance leans
  std::vector<const Member*> freed;  // every member freed again, in turn
  int freeCount = 0;
  int freeLeaning[kLeans] = {};  // free members leaning each way
  int noDown = 0;  // members without a down-float so far
  int noUp = 0;    // members without an up-float so far

  std::vector<Member*>& Order(int k) { return k == kMemberOrder ? list : k == kPairOrder ? pairList : colour[k - 2]; }
  const std::vector<Member*>& Order(int k) const {
    return k == kMemberOrder ? list : k == kPairOrder ? pairList : colour[k - 2];
  }
  // Numbers the places of every order and marks them all free.
  void IndexOrders() {
    for (int k = 0; k < kOrderKinds; ++k) {
      const std::vector<Member*>& o = Order(k);
      freeAt[k].Reset(o.size());
      for (FreePlaces& f : freeBySide[k]) f.Reset(o.size());
      for (std::size_t i = 0; i < o.size(); ++i) {
        o[i]->at[k] = i;
        freeAt[k].Set(i);
        freeBySide[k][o[i]->balanceSide].Set(i);
      }
    }
  }
  void Seated(const Member* m) {
    for (int k = 0; k < kOrderKinds; ++k) {
      freeAt[k].Clear(m->at[k]);
      freeBySide[k][m->balanceSide].Clear(m->at[k]);
    }
    for (int l = 0; l < kLeans; ++l) freeLeaning[l] -= static_cast<int>((m->leans >> l) & 1u);
  }
  void Freed(const Member* m) {
    for (int k = 0; k < kOrderKinds; ++k) {
      freeAt[k].Set(m->at[k]);
      freeBySide[k][m->balanceSide].Set(m->at[k]);
    }
    for (int l = 0; l < kLeans; ++l) freeLeaning[l] += static_cast<int>((m->leans >> l) & 1u);
    freed.push_back(m);
  }
};

// Members tried at a table, by their index: a short list as a rule, an
// open-addressed table once it grows.
class Tried {
 public:
  bool Has(int i) const {
    if (slots_.empty()) return std::find(few_.begin(), few_.end(), i) != few_.end();
    for (std::size_t at = Hash(i);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at] == i) return true;
      if (slots_[at] < 0) return false;
    }
  }
  void Add(int i) {
    if (slots_.empty()) {
      few_.push_back(i);
      if (few_.size() <= kFew) return;
      Grow(64);
      for (int x : few_) Put(x);
      few_.clear();
      return;
    }
    if (2 * (count_ + 1) > slots_.size()) {
      std::vector<int> old;
      old.swap(slots_);
      Grow(2 * old.size());
      for (int x : old)
        if (x >= 0) Put(x);
    }
    Put(i);
  }
  void Clear() {
    few_.clear();
    slots_.clear();
    count_ = 0;
  }
  bool Empty() const { return few_.empty() && count_ == 0; }

 private:
  static constexpr std::size_t kFew = 16;
  std::size_t Hash(int i) const {
    return (static_cast<std::size_t>(i) * 0x9E3779B97F4A7C15ULL >> 20) & (slots_.size() - 1);
  }
  void Grow(std::size_t n) {
    slots_.assign(n, -1);
    count_ = 0;
  }
  void Put(int i) {
    std::size_t at = Hash(i);
    while (slots_[at] >= 0 && slots_[at] != i) at = (at + 1) & (slots_.size() - 1);
    if (slots_[at] < 0) ++count_;
    slots_[at] = i;
  }
  std::vector<int> few_;
  std::vector<int> slots_;  // -1 empty
  std::size_t count_ = 0;
};

// One table of the search with its relaxation state.
struct Table {
  int number = 0;
  bool down = false, up = false, balance = false, run = false, strong = false, repeat = false;
  bool frozen = false;
  int evite = 0;
  int gidx = 0;  // highest score group a new head is taken from
  std::vector<Member*> seats;

  // Takes over the rules (and, with `group`, the score group) of `r`.
  void TakeRules(const Table& r, bool group) {
    down = r.down;
    up = r.up;
    balance = r.balance;
    run = r.run;
    strong = r.strong;
    repeat = r.repeat;
    evite = r.evite;
    frozen = r.frozen;
    if (group) gidx = r.gidx;
  }
  Tried triedHead, triedOpp;
  // Opponents refused at once for leaning the way the head leans by
  // balance: the members whose balance leans that way that were free
  // before place `upTo` of order `kind` when the table's walk began, kept
  // as those free places.
  struct Leaning {
    int kind = -1;  // none
    std::size_t upTo = 0;
    std::vector<std::uint64_t> bits;
  } leaning;
  bool OpponentTried(const Member* m) const {
    if (triedOpp.Has(m->idx)) return true;
    if (leaning.kind < 0) return false;
    const std::size_t i = m->at[leaning.kind];
    return i < leaning.upTo && ((leaning.bits[i / 64] >> (i % 64)) & 1u) != 0;
  }
  bool NoOpponentTried() const { return triedOpp.Empty() && leaning.kind < 0; }
  int headsTried = 0;
  // Where the walk of one order of a group for a head or an opponent of
  // this table goes on: every member before `at` was seated or tried here
  // when the table last looked, and `seen` members of the group's freed
  // list had been taken into account.
  struct Cursor {
    const Group* g;
    int kind;
    bool head;
    std::size_t at, seen;
  };
  std::vector<Cursor> cursors;
  // Kept while a later table stands above this one: the score group of its
  // head (null when empty), the first of the tables below it whose heads
  // all come from that group, and the seats and the leaning members of the
  // tables up to this one.
  const Group* headGroup = nullptr;
  std::size_t blockStart = 0;
  int seatsUpTo = 0;
  int leaningUpTo[kLeans] = {};

  // Makes this a new table as constructed, keeping the room of its lists.
  void Reuse() {
    std::vector<Member*> s = std::move(seats);
    std::vector<Cursor> c = std::move(cursors);
    std::vector<std::uint64_t> b = std::move(leaning.bits);
    Tried h = std::move(triedHead), o = std::move(triedOpp);
    *this = Table{};
    s.clear();
    c.clear();
    b.clear();
    h.Clear();
    o.Clear();
    seats = std::move(s);
    cursors = std::move(c);
    leaning.bits = std::move(b);
    triedHead = std::move(h);
    triedOpp = std::move(o);
  }
  void ClearTried() {
    triedHead.Clear();
    triedOpp.Clear();
    leaning.kind = -1;
    headsTried = 0;
    cursors.clear();
  }
  void ClearTriedOpponents() {
    triedOpp.Clear();
    leaning.kind = -1;
    std::erase_if(cursors, [](const Cursor& c) { return !c.head; });
  }
};

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }
bool BothStrong(int a, int b) { return (a <= -2 && b <= -2) || (a >= 2 && b >= 2); }

// Whether `name` may be the bye placeholder's: with the blanks a name may
// hold between its characters (spaces, tabs, full-width blanks) left out,
// its bytes are the placeholder's. A name of anything else is told apart
// without building the name without blanks.
bool MayBeByeName(const std::string& name) {
  static constexpr unsigned char kBye[] = {0xE8, 0xBD, 0xAE, 0xE7, 0xA9, 0xBA};  // 轮空
  std::size_t at = 0;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '\t' || c == 0xE3 || c == 0x80) continue;  // a blank, or part of a full-width one
    if (at == sizeof kBye || c != kBye[at]) return false;
    ++at;
  }
  return at == sizeof kBye;
}

bool StrongClash(const Member* a, const Member* b) {
  return BothStrong(a->run, b->run) || BothStrong(a->balance, b->balance) || BothStrong(a->run, b->balance) ||
         BothStrong(a->balance, b->run);
}
bool BalanceClash(const Member* a, const Member* b) {
  const int sa = Sign(a->balance);
  return (sa != 0 && sa == Sign(b->balance)) || BothStrong(a->run, b->run);
}
bool RunClash(const Member* a, const Member* b) {
  const int ra = Sign(a->run), rb = Sign(b->run);
  const int ba = Sign(a->balance), bb = Sign(b->balance);
  return (ra != 0 && ra == rb) || BothStrong(a->balance, b->balance) || (ba != 0 && ba == rb) ||
         (ra != 0 && ra == bb);
}

}  // namespace

struct CArrangedSumJf::Search {
  enum Found { Placed, Refused, None };

  CArrangedSumJf& o;
  int bout = 0, order = 0, priority = 0, evite = 0;
  bool move = false, tcNull = false, waiver = false, xh = false, arrangeLj = false;
  bool balanceStart = true;
  std::deque<Member> members;  // in one piece per block, each where it was put
  std::vector<std::unique_ptr<Group>> groups;  // highest score first
  int toPlace = 0, placed = 0, tables = 0;
  std::vector<std::unique_ptr<Table>> stack;
  std::vector<Table> record;  // best so far: tables record.front().number..record.back().number
  long finalDrops = 0;
  bool forced = false;
  // The deepest table that has found no opponent in this mode, and the steps
  // spent since at tables no deeper (searching them again).
  int failDepth = 0;
  long reworked = 0;

  static constexpr long kFinalDropLimit = 5000;
  static constexpr long kBacktrackPerEntrant = CArrangedSumJf::kBacktrackPerEntrant;
  static constexpr long kBacktrackFloor = CArrangedSumJf::kBacktrackFloor;

  explicit Search(CArrangedSumJf& owner) : o(owner) {}

  bool Stopped() const { return forced || o.Stopped(); }
  Table& Top() { return *stack.back(); }

  // ---- pairing data ----

  // The withdrawn entrants of the list, looked up once rather than the list
  // walked for each entrant.
  std::unordered_set<const player*> withdrawn;
  bool Withdrawn(const player* p) const { return withdrawn.count(p) != 0; }

  void Build() {
    const fGroup& g = *o.pGroup;
    const BoutParameter& b = *o.pBout;
    bout = b.Bout;
    order = b.order;
    priority = b.priority;
    evite = b.evite;
    move = b.move != 0;
    tcNull = b.tcNull != 0;
    waiver = g.Match.bWaiverCp != 0;
    xh = g.Match.xhBalance != 0;
    arrangeLj = g.bArrangeLj != 0;
    if (g.ToopType == 2) order = 2;
    balanceStart = !(order > 1 || (move && !g.Match.bUpXhys));

    if (o.pPrefab)
      for (const Prefabricate* f : *o.pPrefab)
        if (f && f->type == Prefabricate::Withdrawn && f->pFirst) withdrawn.insert(f->pFirst);
    std::vector<Group*> byScore;
    for (player* p = o.pList; p; p = p->next) {
      if (!p->CurRival) continue;
      pairing::ResetRoundRecord(p);
      if (g.Match.bTsNoRanking) p->bCompos = 0;
      if (Withdrawn(p)) {
        p->CurRival->result = RESULT_OUT;
        if (g.Match.bTsNoRanking) p->bCompos = 1;
        continue;
      }
      p->CurRival->result = 0;
      const bool isNull = (!CArrangedSumJf::shortCuts || MayBeByeName(p->name)) && pairing::IsNullPlayer(p);
      const float score = isNull ? pairing::kNullScore : p->integral;
      Group* grp = nullptr;
      for (Group* x : byScore)
        if (std::fabs(x->score - score) < kScoreEps) grp = x;
      if (!grp) {
        groups.push_back(std::make_unique<Group>());
        grp = groups.back().get();
        grp->score = score;
        byScore.push_back(grp);
      }
      AddMember(p, grp, isNull);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& x, const auto& y) { return x->score > y->score; });
    if (members.size() % 2 != 0) {
      groups.push_back(std::make_unique<Group>());
      groups.back()->score = pairing::kNullScore;
      AddMember(nullptr, groups.back().get(), false);
    }
    toPlace = static_cast<int>(members.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
      Group& grp = *groups[i];
      grp.gi = static_cast<int>(i);
      OrderGroup(grp);
    }
  }

  void AddMember(player* p, Group* grp, bool isNull) {
    Member* m = &members.emplace_back();
    m->p = p;
    m->g = grp;
    m->idx = static_cast<int>(members.size()) - 1;
    m->value = p ? pairing::ColourValue(p, xh) : 0;
    m->isNull = isNull;
    m->hadBye = pairing::CheckNull(p, bout, tcNull);
    KeepHistory(*m);
    m->leans = LeanBits(p);
    if (p) {
      m->number = p->number;
      m->run = p->ColorRun;
      m->balance = p->ColorBalance;
      m->balanceSide = m->balance > 0 ? kAhead : m->balance < 0 ? kBehind : kLevel;
    }
    grp->list.push_back(m);
    ++grp->freeCount;
    for (int l = 0; l < kLeans; ++l) grp->freeLeaning[l] += static_cast<int>((m->leans >> l) & 1u);
    if (!p || p->Move2Sum == 0) ++grp->noDown;
    if (!p || p->Move1Sum == 0) ++grp->noUp;
  }

  void OrderGroup(Group& grp) {
    const fGroup& g = *o.pGroup;
    auto number = [](const Member* m) { return m->number; };
    if (g.ToopType == 2) {
      std::stable_sort(grp.list.begin(), grp.list.end(), [&](const Member* a, const Member* b) {
        const int za = a->p ? static_cast<int>(a->p->zjf) : 0;
        const int zb = b->p ? static_cast<int>(b->p->zjf) : 0;
        return za != zb ? za > zb : number(a) < number(b);
      });
    } else if (priority) {
      auto key = [&](const Member* m) -> long long {
        if (!m->p) return 0;
        if (g.bArrangeLy == 1) return static_cast<long long>(m->p->SmallMark);
        if (g.bArrangeLy == 2) return m->p->compositor;
        return 0;
      };
      std::stable_sort(grp.list.begin(), grp.list.end(), [&](const Member* a, const Member* b) {
        return key(a) != key(b) ? key(a) < key(b) : number(a) < number(b);
      });
    } else {
      const bool ascending = bout % 2 != 0;
      std::stable_sort(grp.list.begin(), grp.list.end(), [&](const Member* a, const Member* b) {
        return ascending ? number(a) < number(b) : number(a) > number(b);
      });
    }
    grp.pairList = grp.list;
    if (priority == 1) {
      std::reverse(grp.pairList.begin(), grp.pairList.end());
    } else if (priority == 2 && g.ToopType != 2) {
      const std::size_t half = grp.list.size() / 2;
      grp.pairList.assign(grp.list.begin() + static_cast<long>(half), grp.list.end());
      for (std::size_t i = half; i-- > 0;) grp.pairList.push_back(grp.list[i]);
    }
    grp.colour[0] = grp.pairList;
    std::stable_sort(grp.colour[0].begin(), grp.colour[0].end(),
                     [](const Member* a, const Member* b) { return a->value > b->value; });
    grp.colour[1] = grp.pairList;
    std::stable_sort(grp.colour[1].begin(), grp.colour[1].end(), [](const Member* a, const Member* b) {
      if (a->value != b->value) return a->value < b->value;
      return a->run < b->run;
    });
    grp.colour[2] = grp.list;
    std::stable_sort(grp.colour[2].begin(), grp.colour[2].end(), [](const Member* a, const Member* b) {
      const int ma = std::abs(a->value), mb = std::abs(b->value);
      if ((ma == 0) != (mb == 0)) return ma != 0;
      return ma > mb;
    });
    grp.IndexOrders();
  }

  // ---- earlier meetings ----

  // The table and the result of each member's earlier rounds, by round,
  // kept while its records are at hand: the meeting test of a walk through
  // a group then reads them in place of two lists of records per pair. A
  // record list that is not in strictly ascending rounds from the first on
  // is left to the records' own test.
  struct PastSeat {
    int seat = 0;  // 0: not seated (or no record)
    unsigned char result = 0;
  };
  std::vector<PastSeat> history;

  void KeepHistory(Member& m) {
    if (!CArrangedSumJf::shortCuts || !m.p || bout < 2) return;
    const std::size_t at = history.size();
    history.resize(at + static_cast<std::size_t>(bout - 1));
    int after = 0x7fffffff;
    for (const Rival* r = m.p->RivalTail; r; r = r->prev) {
      if (r->Bout >= after || r->Bout < 1) {
        history.resize(at);
        return;
      }
      after = r->Bout;
      if (r->Bout >= bout) continue;
      PastSeat& ps = history[at + static_cast<std::size_t>(r->Bout - 1)];
      ps.seat = r->Seat;
      ps.result = r->result;
    }
    m.history = at;
  }

  // Whether the entrants of `a` and `b` met before this round under the
  // old meeting rule: at one table in a round that neither sat out, and,
  // where forfeits do not count as games, not both by forfeit.
  bool HaveMet(const Member* a, const Member* b) const {
    if (!a->p || !b->p || a->p == b->p) return false;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    if (a->history == kNone || b->history == kNone)
      return pairing::HaveMet(a->p, b->p, bout, pairing::MeetRule::Old, waiver);
    const PastSeat* x = history.data() + a->history;
    const PastSeat* y = history.data() + b->history;
    auto forfeit = [](unsigned char r) { return r >= 4 && r <= 6; };
    for (int r = bout - 2; r >= 0; --r) {
      if (x[r].seat <= 0 || x[r].seat != y[r].seat) continue;
      if (x[r].result == RESULT_OUT && y[r].result == RESULT_OUT) continue;
      if (waiver && forfeit(x[r].result) && forfeit(y[r].result)) continue;
      return true;
    }
    return false;
  }

  // The free members of order `k` of `g` in that order, from the first on,
  // until `stop` returns true for one: that member, or null. The short cut
  // skips the seated ones by the group's free places; the plain way walks
  // the order.
  template <class Stop>
  Member* EachFree(const Group& g, int k, Stop&& stop) const {
    const std::vector<Member*>& order = g.Order(k);
    if (!CArrangedSumJf::shortCuts) {
      for (Member* m : order)
        if (m->Free() && stop(m)) return m;
      return nullptr;
    }
    for (std::size_t i = g.freeAt[k].Next(0); i != FreePlaces::npos; i = g.freeAt[k].Next(i + 1))
      if (stop(order[i])) return order[i];
    return nullptr;
  }

  // ---- tables ----

  void Place(Table& t, Member* m) {
    m->table = t.number;
    m->side = static_cast<int>(t.seats.size());
    t.seats.push_back(m);
    --m->g->freeCount;
    m->g->Seated(m);
    ++placed;
  }

  void ReleaseLast(Table& t) {
    Member* m = t.seats.back();
    t.seats.pop_back();
    m->table = 0;
    ++m->g->freeCount;
    m->g->Freed(m);
    --placed;
    if (t.seats.empty()) t.ClearTriedOpponents();
  }

  void ReleaseAll(Table& t) {
    while (!t.seats.empty()) ReleaseLast(t);
  }

  bool Full(const Table& t) const { return t.seats.size() >= 2; }

  const Table* RecordOf(int number) const {
    for (const Table& r : record)
      if (r.number == number) return &r;
    return nullptr;
  }

  // Sums up table `i` and the tables below it for the surplus test, once a
  // table stands above it.
  void SumUp(std::size_t i) {
    Table& t = *stack[i];
    const Table* below = i > 0 ? stack[i - 1].get() : nullptr;
    t.headGroup = t.seats.empty() ? nullptr : t.seats.front()->g;
    t.blockStart = below && t.headGroup && below->headGroup == t.headGroup ? below->blockStart : i;
    t.seatsUpTo = (below ? below->seatsUpTo : 0) + static_cast<int>(t.seats.size());
    for (int l = 0; l < kLeans; ++l) {
      t.leaningUpTo[l] = below ? below->leaningUpTo[l] : 0;
      for (const Member* m : t.seats) t.leaningUpTo[l] += static_cast<int>((m->leans >> l) & 1u);
    }
  }
  void SumUpAll() {
    for (std::size_t i = 0; i + 1 < stack.size(); ++i) SumUp(i);
  }

  // Tables taken off the stack, kept for their room: a search that goes
  // back and forth over the last tables of a group makes and drops tables
  // at every step.
  std::vector<std::unique_ptr<Table>> spare;
  void PopTable() {
    spare.push_back(std::move(stack.back()));
    stack.pop_back();
  }

  void NewTable() {
    if (!stack.empty()) SumUp(stack.size() - 1);
    std::unique_ptr<Table> t;
    if (CArrangedSumJf::shortCuts && !spare.empty()) {
      t = std::move(spare.back());
      spare.pop_back();
      t->Reuse();
    } else {
      t = std::make_unique<Table>();
    }
    t->number = static_cast<int>(stack.size()) + 1;
    t->down = t->up = move;
    t->balance = balanceStart;
    t->strong = t->repeat = order == 1;
    t->evite = evite;
    if (const Table* r = RecordOf(t->number)) {
      t->TakeRules(*r, !o.bSecond);
    }
    if (o.bSecond) {
      // The search over all score groups keeps only the meeting, bye and
      // strict team rules: the colour rules were given up in the first mode.
      t->down = t->up = t->balance = t->run = t->strong = t->repeat = false;
    }
    if (Stopped()) t->frozen = true;
    stack.push_back(std::move(t));
  }

  Table Snapshot(const Table& t) const {
    Table s;
    s.number = t.number;
    s.TakeRules(t, true);
    s.seats = t.seats;
    return s;
  }

  // ---- one search step ----

  Group* FirstFree(int from) const {
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < groups.size(); ++i)
      if (groups[i]->freeCount > 0) return groups[i].get();
    return nullptr;
  }

  Group* ChooseGroup(const Table& t) const {
    if (o.bSecond || t.seats.empty()) return FirstFree(t.gidx);
    return FirstFree(0);
  }

  // Whether `c` may sit with the head of `t`. The cheap tests of the
  // colour and float rules come before the walk through the two entrants'
  // earlier rounds; the answer is the same in any order.
  bool Accept(const Table& t, const Member* c) const {
    const Member* h = t.seats.front();
    if (!h->p || !c->p) return !(h->p ? h : c)->hadBye;
    const bool nullH = h->isNull, nullC = c->isNull;
    if (nullH && c->hadBye) return false;
    if (nullC && h->hadBye) return false;
    if (t.strong && StrongClash(h, c)) return false;
    if (t.balance && BalanceClash(h, c)) return false;
    if (t.run && RunClash(h, c)) return false;
    if (!o.bSecond && !nullH && !nullC && std::fabs(h->g->score - c->g->score) > kScoreEps) {
      const Member* hi = h->g->score > c->g->score ? h : c;
      const Member* lo = hi == h ? c : h;
      if (t.down && hi->p->Move2Sum > 0 && hi->g->noDown > 0) return false;
      if (t.up && lo->p->Move1Sum > 0 && lo->g->noUp > 0) return false;
    }
    if (t.evite > 0 && (!o.bSecond || t.evite == 1) && pairing::SameTeam(h->p, c->p, o.strNoTeam))
      return false;
    return !HaveMet(h, c);
  }

  int OpponentOrder(const Table& t, const Group& g) const {
    const Member* h = t.seats.front();
    const bool headHigher = h->g->gi < g.gi;
    if (priority && headHigher) return kMemberOrder;
    if (order >= 2) return kPairOrder;
    const int v = h->value;
    if (arrangeLj) return v == 0 ? kLongestRuns : v < 0 ? kMostFirstMoves : kFewestFirstMoves;
    return v == 0 ? kMemberOrder : v < 0 ? kMostFirstMoves : kFewestFirstMoves;
  }
  // The first free member of order `k` of `g` not yet tried at `t` as a
  // head (`head`) or as an opponent. The short cut goes on from where the
  // table's last walk of that order stopped, stepping back only to a member
  // freed since that it has not tried.
  Member* FirstUntried(Table& t, const Group& g, int k, bool head) const {
    auto tried = [&](const Member* m) { return head ? t.triedHead.Has(m->idx) : t.OpponentTried(m); };
    if (!CArrangedSumJf::shortCuts) return EachFree(g, k, [&](const Member* m) { return !tried(m); });
    Table::Cursor* c = nullptr;
    for (Table::Cursor& x : t.cursors)
      if (x.g == &g && x.kind == k && x.head == head) c = &x;
    if (!c) c = &t.cursors.emplace_back(Table::Cursor{&g, k, head, 0, g.freed.size()});
    for (; c->seen < g.freed.size(); ++c->seen) {
      const Member* m = g.freed[c->seen];
      if (m->at[k] < c->at && !tried(m)) c->at = m->at[k];
    }
    const std::vector<Member*>& order = g.Order(k);
    for (std::size_t i = g.freeAt[k].Next(c->at); i != FreePlaces::npos; i = g.freeAt[k].Next(i + 1))
      if (!tried(order[i])) {
        c->at = i;
        return order[i];
      }
    c->at = order.size();
    return nullptr;
  }

  int HeadOrder() const { return arrangeLj && order < 2 ? kLongestRuns : kMemberOrder; }

  std::vector<std::pair<const Group*, int>> lists_;  // the orders FindPlay walks, kept for their room

  Found FindPlay(Table& t, Group* g) {
    const bool frozen = t.frozen || Stopped();
    const bool head = t.seats.empty();
    std::vector<std::pair<const Group*, int>>& lists = lists_;
    lists.clear();
    if (o.bSecond) {
      for (std::size_t i = static_cast<std::size_t>(g->gi); i < groups.size(); ++i)
        if (groups[i]->freeCount > 0) lists.emplace_back(groups[i].get(), kMemberOrder);
    } else if (head) {
      lists.emplace_back(g, HeadOrder());
    } else {
      lists.emplace_back(g, OpponentOrder(t, *g));
    }
    Tried& tried = head ? t.triedHead : t.triedOpp;
    if (!head && !frozen) SkipLeaning(t, *lists.front().first, lists.front().second);
    for (;;) {
      Member* m = nullptr;
      for (const auto& [lg, k] : lists)
        if ((m = FirstUntried(t, *lg, k, head))) break;
      if (!m) break;
      tried.Add(m->idx);
      if (head) ++t.headsTried;
      if (frozen || head || Accept(t, m)) {
        Place(t, m);
        return Placed;
      }
      if (!NextRefusalStep(t)) return Refused;
    }
    if (frozen) {
      // Everything left was offered before: take the next free one anyway.
      for (const auto& [lg, k] : lists)
        if (Member* m = EachFree(*lg, k, [](const Member*) { return true; })) {
          Place(t, m);
          return Placed;
        }
    }
    return None;
  }

  // The steps of a search: one member offered to a table. A step starts by
  // being counted (and, at a table that has failed before in this mode, as
  // searching again) and ends by counting an attempt since the deepest
  // table was reached.
  void StartStep(const Table& t) {
    if (t.number <= failDepth) {
      ++reworked;
      ++o.Backtracked;
    }
  }
  void EndStep(const Table& t) {
    if (t.number > o.DeepDisk) {
      o.DeepDisk = t.number;
      o.Attempts = 0;
      o.Window1 = o.Window2 = tables;
    }
    ++o.Attempts;
    o.MaxAttempts = std::max(o.MaxAttempts, o.Attempts);
    if (!o.bSecond && o.Attempts > kFirstModeLimit) o.Window1 = 1;
    if (o.bSecond && o.Attempts > kSecondModeLimit) o.Window2 = 1;
  }
  // After a member refused as an opponent: a step that refuses changes
  // nothing but what the table has tried, and the next step would offer
  // the table's next member, so that step is made here, counted as the
  // run would count it, without going back through the run. False where
  // the run has to take the next step: the plain walk, the search stopped,
  // or the step guard reached.
  bool NextRefusalStep(const Table& t) {
    if (!CArrangedSumJf::shortCuts || Stopped() || o.Steps + 1 > kStepGuard) return false;
    EndStep(t);
    ++o.Steps;
    StartStep(t);
    return true;
  }

  // A table's first walk for an opponent under the balance rule, in the
  // first mode: every free member before the first whose balance does not
  // lean the head's way is refused, one step each. Those steps are counted
  // and the members taken as tried at once, and the walk goes on from that
  // member; without this each table of a group walked again past the
  // members leaning its head's way that the order puts first, so the round
  // cost the square of the group's size.
  void SkipLeaning(Table& t, const Group& g, int k) {
    if (!CArrangedSumJf::shortCuts || o.bSecond || !t.balance || Stopped()) return;
    const Member* h = t.seats.front();
    if (!h->p || h->balanceSide == kLevel || !t.NoOpponentTried()) return;
    for (const Table::Cursor& c : t.cursors)
      if (!c.head) return;
    std::size_t upTo = FreePlaces::npos;
    for (int side = 0; side < kBalanceSides; ++side)
      if (side != h->balanceSide) upTo = std::min(upTo, g.freeBySide[k][side].Next(0));
    if (upTo == FreePlaces::npos) upTo = g.Order(k).size();
    const std::size_t refused = g.freeBySide[k][h->balanceSide].Before(upTo, t.leaning.bits);
    const long steps = static_cast<long>(refused);
    if (steps == 0 || o.Steps + steps > kStepGuard) {
      t.leaning.bits.clear();
      return;
    }
    t.leaning.kind = k;
    t.leaning.upTo = upTo;
    t.cursors.push_back(Table::Cursor{&g, k, false, upTo, g.freed.size()});
    // Each refusal ends its step and starts the next, as NextRefusalStep.
    o.Attempts += steps;
    o.MaxAttempts = std::max(o.MaxAttempts, o.Attempts);
    if (o.Attempts > kFirstModeLimit) o.Window1 = 1;
    o.Steps += steps;
    if (t.number <= failDepth) {
      reworked += steps;
      o.Backtracked += steps;
    }
  }

  bool AllTriedAsHead(Table& t, const Group& g) const {
    for (const Member* m : t.seats)
      if (m->g == &g && !t.triedHead.Has(m->idx)) return false;
    return !FirstUntried(t, g, kMemberOrder, true);
  }

  bool RecordFar(const Table& t, int window) const {
    return !record.empty() && record.back().number - t.number > window;
  }

  bool PreviousFrozen() const { return stack.size() >= 2 && stack[stack.size() - 2]->frozen; }

  long BacktrackBudget() const {
    return std::max(kBacktrackFloor, kBacktrackPerEntrant * static_cast<long>(toPlace));
  }
  bool BudgetSpent() const { return reworked > BacktrackBudget(); }

  int IntegPair() {
    Table& t = Top();
    StartStep(t);
    Group* g = ChooseGroup(t);
    if (!g) return 3;
    if (const long rest = HopelessOpponents(t, *g)) return GiveUpOpponents(t, rest);
    const Found f = FindPlay(t, g);
    EndStep(t);
    if (f == Placed) return Full(t) || placed == toPlace ? 0 : 2;
    if (f == Refused) return 2;

    failDepth = std::max(failDepth, t.number);
    if (!o.bSecond && ColourSurplus(t, *g)) return Relax();
    if (BudgetSpent()) return o.bSecond ? ErrFoud() : Relax();
    if (o.bSecond) {
      if (RecordFar(t, o.Window2) || t.number == 1 || PreviousFrozen()) return ErrFoud();
      return RemRearr();
    }
    // The heads of this table come from the head's score group.
    const Group& heads = t.seats.empty() ? *g : *t.seats.front()->g;
    if (RecordFar(t, o.Window1) || AllTriedAsHead(t, heads)) return Relax();
    if (PreviousFrozen()) return Relax();
    if (t.seats.empty()) return RemRearr();
    const int tried = t.headsTried;
    if (tried > 1) return RemRearr();
    if (tried < heads.freeCount + 1) {
      ReleaseAll(t);
      return 2;
    }
    return RemRearr();
  }

  // A head alone at its table that will find no opponent in its own score
  // group under a colour rule: every free member there leans the way it
  // leans, and they outnumber the rest, so the walk through them refuses
  // each one and then gives the rule up (the colour-surplus test below).
  // Returns the steps that walk takes from here, the refusals and the step
  // that finds no one left, or 0 where the walk has to be made: the search
  // is stopped or in the second mode, an opponent was tried here already,
  // the opponents come from another group, or the steps would pass the
  // guard. Relaxing a float rule or the repeat rule does not change such a
  // table's walk, so without this every table at the end of a group that
  // leans one way walked the group's free members three times before the
  // balance rule was given up.
  long HopelessOpponents(const Table& t, const Group& g) const {
    if (!CArrangedSumJf::shortCuts || o.bSecond || t.frozen || Stopped() || t.number > o.DeepDisk) return 0;
    if (t.seats.size() != 1 || !t.NoOpponentTried() || t.seats.front()->g != &g) return 0;
    if (!ColourSurplus(t, g)) return 0;
    const long rest = static_cast<long>(g.freeCount) + 1;
    if (o.Steps + rest - 1 > kStepGuard) return 0;
    return rest;
  }

  // Counts the `rest` steps of the walk HopelessOpponents foresees, the
  // current one first, as that walk would, and ends it as it would end.
  int GiveUpOpponents(Table& t, long rest) {
    o.Steps += rest - 1;
    if (t.number <= failDepth) {
      reworked += rest - 1;
      o.Backtracked += rest - 1;
    }
    o.Attempts += rest;
    o.MaxAttempts = std::max(o.MaxAttempts, o.Attempts);
    if (o.Attempts > kFirstModeLimit) o.Window1 = 1;
    failDepth = std::max(failDepth, t.number);
    return Relax();
  }

  // Backtracks: keeps the deepest state in the record, then takes back the
  // last member placed.
  int RemRearr() {
    while (!stack.empty()) {
      Table& t = Top();
      if (record.empty() || t.number > record.back().number) {
        record.assign(1, Snapshot(t));
        o.Attempts = 0;
        o.Window1 = o.Window2 = tables;
      } else if (t.number < record.front().number) {
        record.insert(record.begin(), Snapshot(t));
      }
      if (!t.seats.empty()) {
        ReleaseLast(t);
        if (!t.seats.empty()) return 2;
      }
      PopTable();
      if (!stack.empty() && Top().frozen) {
        // A frozen table stays as it is: the table dropped is filled anew
        // by the error path.
        NewTable();
        return ErrFoud();
      }
    }
    return NoTableLeft();
  }

  int NoTableLeft() {
    if (!o.bSecond) {
      StartSecondMode();
      return 2;
    }
    record.clear();
    NewTable();
    Freeze(Top());
    return 2;
  }

  // Puts the best-so-far tables back when the search has gone back above
  // their deepest table; forgets them otherwise.
  void RestoreOrDiscard() {
    if (record.empty() || stack.empty() || Top().number >= record.back().number) {
      record.clear();
      return;
    }
    const int first = record.front().number;
    while (!stack.empty() && Top().number >= first) {
      ReleaseAll(Top());
      PopTable();
    }
    bool consistent = static_cast<int>(stack.size()) + 1 == first;
    for (const Table& r : record)
      for (const Member* m : r.seats)
        if (!m->Free()) consistent = false;
    if (consistent) {
      for (const Table& r : record) {
        NewTable();
        Table& t = Top();
        t.TakeRules(r, true);
        t.frozen = t.frozen || Stopped();
        for (Member* m : r.seats) Place(t, m);
      }
    }
    record.clear();
  }

  // Gives up one rule of the current table, or moves its head a score group
  // down; 3 when nothing is left to give up.
  int Relax() {
    RestoreOrDiscard();
    if (stack.empty()) NewTable();
    Table& t = Top();
    if (t.up) {
      t.up = false;
    } else if (t.down) {
      t.down = false;
    } else if (t.repeat) {
      t.repeat = false;
    } else if (t.run) {
      t.run = false;
    } else if (t.balance) {
      t.balance = false;
    } else if (t.evite == 2) {
      t.evite = 0;
    } else {
      const int from = t.seats.empty() ? t.gidx : t.seats.front()->g->gi;
      ReleaseAll(t);
      t.ClearTried();
      Group* next = FirstFree(from + 1);
      if (!next) return 3;
      t.gidx = next->gi;
      return 2;
    }
    ReleaseAll(t);
    t.ClearTried();
    return 2;
  }

  int ErrFoud() {
    RestoreOrDiscard();
    if (stack.empty()) NewTable();
    Table& t = Top();
    if (t.seats.empty()) {
      Freeze(t);
      return 2;
    }
    if (Full(t)) return 0;
    if (FindOldPlay(t)) return 0;
    Freeze(t);
    return 2;
  }

  // The head found no opponent in its score group `g` because every member
  // still free leans to the side it leans to under a colour rule of this
  // table, and the group cannot seat its entrants under that rule however
  // the tables made from it are arranged: more of them lean that way than
  // not. Under the balance rule two entrants whose balance leans to one
  // side never meet, nor under the strong rule two who have played twice in
  // a row, or two more often, on one side; a table takes at most one of
  // them, so once they outnumber the rest (the free members and the seats of
  // the tables made from the group, the head among them) no rearrangement
  // of those tables closes the group. Backtracking through them only spends
  // the search's budget before the rules of this table are given up anyway.
  // An even round's score groups are often made of such surpluses, the
  // winners and the losers of the round before having mostly played on one
  // side; one table holding none of them (a bye's entrant, a pair of the
  // other side) makes no difference to the count.
  bool ColourSurplus(const Table& t, const Group& g) const {
    if (t.seats.size() != 1 || !t.seats.front()->p) return false;
    const Member* head = t.seats.front();
    if (head->g != &g) return false;
    const int side = Sign(head->balance);
    if (t.balance && side != 0 && Surplus(g, side > 0 ? kBalanceFirst : kBalanceSecond)) return true;
    if (!t.strong) return false;
    for (const Lean lean : {kStrongFirst, kStrongSecond})
      if ((head->leans >> lean) & 1u && Surplus(g, lean)) return true;
    return false;
  }

  // Whether every free member of `g` leans the way `lean` tells, so that
  // none of them may sit with the head, and those leaning so outnumber the
  // rest among them and the seats of the tables made from the group, the
  // current table (the head) last. The short cut takes the free members'
  // and the lower tables' counts as kept; the plain way walks them.
  bool Surplus(const Group& g, Lean lean) const {
    auto leans = [lean](const Member* m) { return (m->leans >> lean) & 1u; };
    int leaning = 0, others = 0;
    if (CArrangedSumJf::shortCuts) {
      if (g.freeLeaning[lean] != g.freeCount) return false;
      leaning = g.freeCount;
    } else {
      for (const Member* m : g.list) {
        if (!m->Free()) continue;
        if (!leans(m)) return false;
        ++leaning;
      }
    }
    if (leaning == 0) return false;
    for (std::size_t i = stack.size(); i-- > 0;) {
      const Table& e = *stack[i];
      if (e.seats.empty() || e.seats.front()->g != &g) break;
      if (CArrangedSumJf::shortCuts && i + 1 < stack.size()) {
        // The block of tables below whose heads come from the group.
        const Table* before = e.blockStart > 0 ? stack[e.blockStart - 1].get() : nullptr;
        const int seats = e.seatsUpTo - (before ? before->seatsUpTo : 0);
        const int lean_ = e.leaningUpTo[lean] - (before ? before->leaningUpTo[lean] : 0);
        leaning += lean_;
        others += seats - lean_;
        break;
      }
      for (const Member* m : e.seats) (leans(m) ? leaning : others) += 1;
    }
    return leaning > others;
  }

  bool Compat(const Member* a, const Member* b, bool team, bool strong) const {
    if (!a->p || !b->p) return !(a->p ? a : b)->hadBye;
    if (a->isNull && b->hadBye) return false;
    if (b->isNull && a->hadBye) return false;
    if (HaveMet(a, b)) return false;
    if (team && pairing::SameTeam(a->p, b->p, o.strNoTeam)) return false;
    if (strong && StrongClash(a, b)) return false;
    return true;
  }

  // The table's head found no opponent: it changes places with a member of
  // an earlier table, which then plays a free entrant here.
  bool FindOldPlay(Table& t) {
    if (t.seats.empty()) {
      Group* g = FirstFree(0);
      if (!g) return false;
      if (Member* m = EachFree(*g, HeadOrder(), [](const Member*) { return true; })) Place(t, m);
    }
    Member* h = t.seats.front();
    bool team = false, strong = false;
    for (const auto& x : stack) {
      team = team || x->evite > 0;
      strong = strong || x->strong;
    }
    for (;;) {
      for (std::size_t ei = stack.size() - 1; ei-- > 0;) {
        Table& e = *stack[ei];
        if (e.seats.size() < 2) continue;
        bool all = true;
        for (const Member* m : e.seats) all = all && Compat(h, m, team, strong);
        if (!all) continue;
        for (const auto& g : groups) {
          if (g->freeCount == 0) continue;
          Member* x = nullptr;
          std::size_t xi = 0;
          Member* f = EachFree(*g, kMemberOrder, [&](const Member* c) {
            for (xi = e.seats.size(); xi-- > 0;)
              if (Compat(c, e.seats[xi], team, strong)) {
                x = e.seats[xi];
                return true;
              }
            return false;
          });
          if (!f) continue;
          e.seats[xi] = h;
          h->table = e.number;
          h->side = static_cast<int>(xi);
          t.seats.assign(1, x);
          x->table = t.number;
          x->side = 0;
          Place(t, f);
          SumUpAll();
          return true;
        }
      }
      if (team) {
        team = false;
        evite = 0;
        for (auto& x : stack) x->evite = 0;
      } else if (strong) {
        strong = false;
        for (auto& x : stack) x->strong = false;
      } else {
        return false;
      }
    }
  }

  // No score group is left for the current table.
  void OnNoGroup() {
    Table& t = Top();
    const bool last = t.number >= tables;
    if (last && !o.bSecond && !BudgetSpent() && ++finalDrops <= kFinalDropLimit) {
      ReleaseAll(t);
      PopTable();
      if (stack.empty()) {
        NoTableLeft();
        return;
      }
      Table& prev = Top();
      if (prev.frozen) {
        NewTable();
        Complete(Top());
        return;
      }
      ReleaseLast(prev);
      return;
    }
    t.down = t.up = false;
    if (t.evite == 2 || evite == 2) {
      evite = 0;
      t.evite = 0;
    }
    if (!t.frozen && FindOldPlay(t)) return;
    // Filling the table without tests could repeat a meeting that a search
    // over all score groups avoids: that search comes first.
    if (!o.bSecond && !Stopped()) {
      StartSecondMode();
      return;
    }
    Freeze(t);
  }

  void StartSecondMode() {
    while (!stack.empty()) {
      ReleaseAll(Top());
      PopTable();
    }
    record.clear();
    o.bSecond = true;
    failDepth = 0;
    reworked = 0;
    o.DeepDisk = 0;
    o.Attempts = 0;
    o.Window1 = o.Window2 = tables;
  }

  void Complete(Table& t) {
    if (!t.frozen && FindOldPlay(t)) return;
    Freeze(t);
  }

  void Freeze(Table& t) {
    t.frozen = true;
    t.gidx = 0;
    t.ClearTried();
  }

  // ---- the run ----

  void Run() {
    Build();
    tables = toPlace / 2;
    o.ProgressRange(0, toPlace);
    o.ProgressStep(1);
    o.ProgressPos(0);
    o.ProgressShow(true);
    o.Window1 = o.Window2 = tables;
    o.DeepDisk = 0;
    o.Attempts = o.MaxAttempts = 0;
    o.bSecond = false;
    o.Steps = 0;
    o.Backtracked = 0;
    while (placed < toPlace) {
      if (++o.Steps > kStepGuard) forced = true;
      if (stack.empty() || Full(Top())) NewTable();
      const int r = IntegPair();
      if (r == 0) {
        o.ProgressPos(placed);
      } else if (r == 3) {
        OnNoGroup();
      } else if (r == 1 || r == 4) {
        ui::MessageBox(pf::LoadStr(r == 1 ? kStrErr1 : kStrErr2));
        break;
      }
    }
    o.ProgressPos(placed);
    WriteResult();
    o.ProgressShow(false);
  }

  // However the search ended (its step guard, a frozen table), the round
  // does not go out with a repeat meeting or a second bye that a pairing of
  // the same entrants avoids: the tables are mended by exchanges, else
  // paired again by the fewest-repeat matching. What is left, and whether it
  // could be shown to be the fewest possible, goes to the caller. A run the
  // organiser aborted is left as it ended, with what it holds counted.
  void Mend() {
    std::vector<Member*> ms;
    std::vector<pairing::RepairTable> tables;
    Member* phantom = nullptr;
    for (const auto& t : stack) {
      if (t->seats.empty()) continue;
      int ids[2] = {-1, -1};
      int k = 0;
      for (Member* m : t->seats) {
        if (!m->p) {
          phantom = m;
          continue;
        }
        if (k < 2) {
          ms.push_back(m);
          ids[k++] = static_cast<int>(ms.size()) - 1;
        }
      }
      if (ids[0] < 0) continue;
      tables.push_back({ids[0], ids[1]});
    }
    // A round without a repeat meeting and a second bye (the rule for the
    // search's own tables) is left as it is: that is seen from its tables
    // alone, without the round's faults for every pair that shared a table
    // before.
    auto clean = [&](const pairing::RepairTable& t) {
      const Member* a = ms[static_cast<size_t>(t.first)];
      if (t.second < 0) return !a->hadBye;
      const Member* b = ms[static_cast<size_t>(t.second)];
      if ((a->isNull && b->hadBye) || (b->isNull && a->hadBye)) return false;
      return !HaveMet(a, b);
    };
    if (std::all_of(tables.begin(), tables.end(), clean)) {
      o.SetLeft(0, 0, false);
      return;
    }
    std::vector<const player*> ps;
    std::vector<float> scores;
    for (const Member* m : ms) {
      ps.push_back(m->p);
      scores.push_back(m->g->score);
    }
    // Under the same rules as the search.
    const pairing::OldRuleMend done =
        pairing::MendOldRule(tables, std::move(ps), std::move(scores), bout, tcNull, waiver, evite > 0, o.strNoTeam,
                             o.Stopped());
    o.SetLeft(done.left.repeats, done.left.secondByes, done.unresolved);
    if (!done.mended) return;
    // The mended tables take the places of the old ones in order.
    std::vector<Table*> free;
    for (const auto& t : stack) free.push_back(t.get());
    for (Table* t : free) t->seats.clear();
    size_t at = 0;
    for (const pairing::RepairTable& rt : tables) {
      if (at >= free.size()) break;  // a matching keeps the number of tables
      Table* t = free[at++];
      t->seats.push_back(ms[static_cast<size_t>(rt.first)]);
      if (rt.second >= 0)
        t->seats.push_back(ms[static_cast<size_t>(rt.second)]);
      else if (phantom)
        t->seats.push_back(phantom);
    }
  }

  void WriteResult() {
    Mend();
    const fGroup& g = *o.pGroup;
    pairing::SideRules rules;
    rules.bout = bout;
    rules.xhBalance = xh;
    rules.bTowXh = g.bTowXh;
    rules.highScoreFirst = g.Match.bTowHighXh && bout >= g.Match.HighCHRound;
    std::vector<pairing::MarkTable> marks;
    for (const auto& t : stack) {
      pairing::MarkTable mt;
      mt.number = t->number;
      for (const Member* m : t->seats) {
        if (!m->p) continue;
        mt.seats.push_back(m->p);
        mt.sides.push_back(static_cast<int>(mt.sides.size()));
        mt.groupSizes.push_back(static_cast<int>(m->g->list.size()));
      }
      if (mt.seats.empty()) continue;
      if (mt.seats.size() == 2) {
        if (order > 2)
          pairing::LevelSides(mt.seats[0], mt.seats[1], mt.sides[0], mt.sides[1]);
        else
          pairing::ColourSides(mt.seats[0], mt.seats[1], rules, mt.sides[0], mt.sides[1]);
      }
      marks.push_back(std::move(mt));
    }
    pairing::OrderTables(marks, [](const pairing::MarkTable&, const pairing::MarkTable&) { return false; });
    for (const auto& mt : marks) pairing::MarkTableRecords(mt, 2, g.bNullDn != 0, g.bOnly != 0);
  }
};

bool CArrangedSumJf::shortCuts = true;

CArrangedSumJf::CArrangedSumJf(player* list, BoutParameter* round, fGroup* group, rating_ini* ratings,
                               CListEx<Prefabricate*>* presets, CTextProgressCtrl* progress)
    : pList(list),
      pBout(round),
      pGroup(group),
      pRating(ratings),
      pPrefab(presets),
      strNoTeam(pairing::NoTeamText()) {
  pProgress = progress;
}

CArrangedSumJf::~CArrangedSumJf() = default;

void CArrangedSumJf::ThreadAnimation() {
  if (!pBout || !pGroup) return;
  s_ = std::make_unique<Search>(*this);
  s_->Run();
  s_.reset();
}
