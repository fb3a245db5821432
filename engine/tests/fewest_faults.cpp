// The exact check of the pairing tests: the fewest repeat meetings and
// second byes any pairing of a round's entrants can have.
#include <lemon/matching.h>
#include <lemon/smart_graph.h>

#include <climits>
#include <vector>

#include "pairing_fixture.h"

FewestFaults FindFewestFaults(const std::vector<player*>& ps, int bout, bool tcNull) {
  const int n = static_cast<int>(ps.size());
  std::vector<std::vector<char>> met(n, std::vector<char>(n, 0));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) met[i][j] = i != j && pairing::HaveMet(ps[i], ps[j], bout, pairing::MeetRule::Old);
  std::vector<char> hadBye(n, 0);
  for (int i = 0; i < n; ++i) hadBye[i] = pairing::CheckNull(ps[i], bout, tcNull) ? 1 : 0;
  constexpr int kRepeat = 1000;
  FewestFaults out;
  if (n <= 18) {
    // cost[mask]: the fewest faults (repeats weigh more) to pair the
    // entrants not in mask, the bye included when their count is odd.
    std::vector<int> cost(1u << n, -1);
    const unsigned full = (1u << n) - 1;
    cost[full] = 0;
    for (unsigned mask = full; mask-- > 0;) {
      int i = 0;
      while (mask & (1u << i)) ++i;
      int best = INT_MAX;
      const int left = n - __builtin_popcount(mask);
      if (left % 2 != 0) best = hadBye[i] + cost[mask | (1u << i)];
      for (int j = i + 1; j < n; ++j)
        if (!(mask & (1u << j))) best = std::min(best, (met[i][j] ? kRepeat : 0) + cost[mask | (1u << i) | (1u << j)]);
      cost[mask] = best;
    }
    out.repeats = cost[0] / kRepeat;
    out.secondByes = cost[0] % kRepeat;
    return out;
  }
  lemon::SmartGraph g;
  std::vector<lemon::SmartGraph::Node> nodes;
  const int m = n + (n % 2);
  for (int i = 0; i < m; ++i) nodes.push_back(g.addNode());
  lemon::SmartGraph::EdgeMap<long long> w(g);
  std::vector<std::pair<lemon::SmartGraph::Edge, int>> kinds;
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j) {
      const int kind = j == n ? (hadBye[i] ? 1 : 0) : (met[i][j] ? kRepeat : 0);
      const lemon::SmartGraph::Edge e = g.addEdge(nodes[i], nodes[j]);
      w.set(e, -kind);
      kinds.push_back({e, kind});
    }
  lemon::MaxWeightedPerfectMatching<lemon::SmartGraph, lemon::SmartGraph::EdgeMap<long long>> mwpm(g, w);
  mwpm.run();
  long long total = 0;
  for (auto& [e, kind] : kinds)
    if (mwpm.matching(e)) total += kind;
  out.repeats = static_cast<int>(total / kRepeat);
  out.secondByes = static_cast<int>(total % kRepeat);
  return out;
}
