// Mending a round's tables: exchanges between two tables first, then a
// minimum-cost perfect matching over the entrants that are not fixed.
#include "RoundRepair.h"

#include <lemon/matching.h>
#include <lemon/smart_graph.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace pairing {

namespace {

// Matchings over every pair of entrants up to this many; larger rounds
// link each entrant to its neighbours by score, and the entrants of faulty
// tables to everyone.
constexpr int kCompleteLimit = 400;
constexpr int kNeighbours = 16;
// Score differences are counted in half points, squared, up to this.
constexpr long long kDiffCap = 400;

long long Diff(float a, float b) {
  const long long q = std::llround(std::fabs(static_cast<double>(a) - static_cast<double>(b)) * 2.0);
  return std::min(q * q, kDiffCap);
}

PairFault FaultOf(const RepairTable& t, const RepairRules& rules) { return rules.fault(t.first, t.second); }

long long TableDiff(const RepairTable& t, const RepairRules& rules, float lowest) {
  const float a = rules.score[static_cast<size_t>(t.first)];
  if (t.second < 0) return Diff(a, lowest);
  return Diff(a, rules.score[static_cast<size_t>(t.second)]);
}

bool Fixed(const RepairTable& t, const RepairRules& rules) {
  auto f = [&](int i) { return i >= 0 && !rules.fixed.empty() && rules.fixed[static_cast<size_t>(i)]; };
  return f(t.first) || f(t.second);
}

// A table with its bye last.
RepairTable Norm(int a, int b) { return a < 0 ? RepairTable{b, a} : RepairTable{a, b}; }

// Exchanges of one entrant between a faulty table and another table that
// leave both tables clean and keep as many teams apart; the smallest growth
// of the score differences first.
void Exchange(std::vector<RepairTable>& tables, const RepairRules& rules, float lowest) {
  const size_t n = tables.size();
  for (int pass = 0; pass < 2; ++pass) {
    bool changed = false;
    for (size_t t = 0; t < n; ++t) {
      const PairFault ft = FaultOf(tables[t], rules);
      if (!ft.Any() || Fixed(tables[t], rules)) continue;
      long long bestCost = 0;
      size_t bestU = n;
      RepairTable bestT{-1, -1}, bestO{-1, -1};
      for (size_t u = 0; u < n; ++u) {
        if (u == t || Fixed(tables[u], rules)) continue;
        const PairFault fu = FaultOf(tables[u], rules);
        const int team = (ft.sameTeam ? 1 : 0) + (fu.sameTeam ? 1 : 0);
        const long long before = TableDiff(tables[t], rules, lowest) + TableDiff(tables[u], rules, lowest);
        const int a = tables[t].first, b = tables[t].second, c = tables[u].first, d = tables[u].second;
        const RepairTable options[2][2] = {{Norm(a, c), Norm(b, d)}, {Norm(a, d), Norm(b, c)}};
        for (const auto& opt : options) {
          if (opt[0].first < 0 || opt[1].first < 0) continue;  // a table of the bye alone
          const PairFault f0 = FaultOf(opt[0], rules), f1 = FaultOf(opt[1], rules);
          if (f0.Any() || f1.Any()) continue;
          if ((f0.sameTeam ? 1 : 0) + (f1.sameTeam ? 1 : 0) > team) continue;
          const long long cost = TableDiff(opt[0], rules, lowest) + TableDiff(opt[1], rules, lowest) - before;
          if (bestU == n || cost < bestCost) {
            bestCost = cost;
            bestU = u;
            bestT = opt[0];
            bestO = opt[1];
          }
        }
      }
      if (bestU == n) continue;
      tables[t] = bestT;
      tables[bestU] = bestO;
      changed = true;
    }
    if (!changed) break;
  }
}

// The minimum-cost perfect matching of the entrants that are not fixed.
// False when the graph built has no perfect matching.
bool Match(const std::vector<RepairTable>& tables, const RepairRules& rules, float lowest, bool complete,
           std::vector<RepairTable>& out) {
  std::vector<int> ids;
  std::vector<RepairTable> kept;
  std::unordered_set<std::uint64_t> original;
  auto key = [](int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a + 1)) << 32) |
           static_cast<std::uint32_t>(b + 1);
  };
  std::vector<char> faulty(static_cast<size_t>(rules.entrants), 0);
  for (const RepairTable& t : tables) {
    if (Fixed(t, rules)) {
      kept.push_back(t);
      continue;
    }
    ids.push_back(t.first);
    if (t.second >= 0) ids.push_back(t.second);
    original.insert(key(t.first, t.second));
    if (FaultOf(t, rules).Any()) {
      faulty[static_cast<size_t>(t.first)] = 1;
      if (t.second >= 0) faulty[static_cast<size_t>(t.second)] = 1;
    }
  }
  const bool bye = ids.size() % 2 != 0;
  const int m = static_cast<int>(ids.size()) + (bye ? 1 : 0);
  if (m == 0) {
    out = kept;
    return true;
  }
  // Cost tiers, each above everything the tiers below it can add up to:
  // a table not kept from the pairer, the score difference, same team,
  // second bye, repeat.
  const long long half = m / 2 + 1;
  const long long unitDiff = half + 1;
  const long long unitTeam = unitDiff * kDiffCap * half + half + 1;
  const long long unitBye = unitTeam * half + 1;
  const long long unitRepeat = unitBye * 2 + 1;
  auto cost = [&](int a, int b) {
    const PairFault f = rules.fault(a, b);
    long long c = original.count(key(a, b)) ? 0 : 1;
    c += unitDiff * TableDiff(RepairTable{a, b}, rules, lowest);
    if (f.sameTeam) c += unitTeam;
    if (f.secondBye) c += unitBye;
    if (f.repeat) c += unitRepeat;
    return c;
  };

  lemon::SmartGraph g;
  std::vector<lemon::SmartGraph::Node> nodes;
  nodes.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) nodes.push_back(g.addNode());
  // Node i stands for ids[i]; the last node is the bye when there is one.
  auto entrant = [&](int node) { return node < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(node)] : -1; };
  std::vector<std::pair<int, int>> edges;
  std::unordered_set<std::uint64_t> seen;
  auto link = [&](int x, int y) {
    if (x == y) return;
    if (seen.insert(key(x, y)).second) edges.push_back({x, y});
  };
  const int real = static_cast<int>(ids.size());
  if (complete) {
    for (int x = 0; x < real; ++x)
      for (int y = x + 1; y < real; ++y) link(x, y);
  } else {
    std::vector<int> byScore(static_cast<size_t>(real));
    std::iota(byScore.begin(), byScore.end(), 0);
    std::stable_sort(byScore.begin(), byScore.end(), [&](int x, int y) {
      return rules.score[static_cast<size_t>(ids[static_cast<size_t>(x)])] >
             rules.score[static_cast<size_t>(ids[static_cast<size_t>(y)])];
    });
    for (int k = 0; k < real; ++k)
      for (int s = 1; s <= kNeighbours && k + s < real; ++s)
        link(byScore[static_cast<size_t>(k)], byScore[static_cast<size_t>(k + s)]);
    std::vector<int> slot(static_cast<size_t>(rules.entrants), -1);
    for (int x = 0; x < real; ++x) slot[static_cast<size_t>(ids[static_cast<size_t>(x)])] = x;
    for (const RepairTable& t : tables)
      if (!Fixed(t, rules) && t.second >= 0) link(slot[static_cast<size_t>(t.first)], slot[static_cast<size_t>(t.second)]);
    for (int x = 0; x < real; ++x)
      if (faulty[static_cast<size_t>(ids[static_cast<size_t>(x)])])
        for (int y = 0; y < real; ++y) link(x, y);
  }
  if (bye)
    for (int x = 0; x < real; ++x) link(x, real);

  lemon::SmartGraph::EdgeMap<long long> weight(g);
  for (const auto& [x, y] : edges) {
    const lemon::SmartGraph::Edge e = g.addEdge(nodes[static_cast<size_t>(x)], nodes[static_cast<size_t>(y)]);
    const int a = entrant(x), b = entrant(y);
    weight.set(e, -(a < 0 ? cost(b, -1) : b < 0 ? cost(a, -1) : cost(a, b)));
  }
  lemon::MaxWeightedPerfectMatching<lemon::SmartGraph, lemon::SmartGraph::EdgeMap<long long>> mwpm(g, weight);
  if (!mwpm.run()) return false;
  out = kept;
  for (int x = 0; x < m; ++x) {
    const int y = g.id(mwpm.mate(nodes[static_cast<size_t>(x)]));
    if (y < x) continue;
    out.push_back(Norm(entrant(x), entrant(y)));
  }
  return true;
}

}  // namespace

RepairCount CountFaults(const std::vector<RepairTable>& tables, const RepairRules& rules) {
  RepairCount c;
  for (const RepairTable& t : tables) {
    const PairFault f = FaultOf(t, rules);
    c.repeats += f.repeat ? 1 : 0;
    c.secondByes += f.secondBye ? 1 : 0;
    c.sameTeam += f.sameTeam ? 1 : 0;
  }
  return c;
}

RepairCount MendRound(std::vector<RepairTable>& tables, const RepairRules& rules, bool& minimal) {
  minimal = false;
  RepairCount now = CountFaults(tables, rules);
  if (now.Clean()) return now;
  float lowest = 0;
  bool first = true;
  for (const RepairTable& t : tables)
    for (int i : {t.first, t.second})
      if (i >= 0 && (first || rules.score[static_cast<size_t>(i)] < lowest)) {
        lowest = rules.score[static_cast<size_t>(i)];
        first = false;
      }
  std::vector<RepairTable> mended = tables;
  Exchange(mended, rules, lowest);
  RepairCount after = CountFaults(mended, rules);
  if (after.Clean()) {
    tables = std::move(mended);
    return after;
  }
  int free = 0;
  for (const RepairTable& t : tables)
    if (!Fixed(t, rules)) free += t.second >= 0 ? 2 : 1;
  for (bool complete : {free <= kCompleteLimit, true}) {
    if (complete && free > 4 * kCompleteLimit) break;
    std::vector<RepairTable> matched;
    if (Match(tables, rules, lowest, complete, matched)) {
      const RepairCount c = CountFaults(matched, rules);
      // The matching's tables also have the smallest score differences:
      // they stand unless the exchanges did better.
      if (!after.Better(c)) {
        mended = std::move(matched);
        after = c;
      }
      if (complete) minimal = true;
    }
    if (after.Clean() || complete) break;
  }
  if (after.Better(now) || (!now.Better(after) && minimal)) tables = std::move(mended);
  return CountFaults(tables, rules);
}

}  // namespace pairing
