// The new points-system pairer on the rounds the program really makes:
// whole seven-round tournaments of 500, 2,000, 10,000 and 20,000 entrants whose
// round 1 comes from the first-round pairer, with unplayed games,
// withdrawals and the pairing-scheme dialog's default options
// (played_tournament.h), by each method, on two fields: `as played` (results
// by rating difference, withdrawals growing with the field) and `gentle`
// (the earlier field, whose pairings the digest pins). Only the pairer's own
// processor time is counted. Per size a few tournaments with different
// seeds are played; the counters give the slowest round of all of them
// (`slowest_ms`), the median over the tournaments of each one's slowest
// round (`median_slowest_ms`), the slowest odd-numbered round (3, 5, 7) and
// the slowest even-numbered one apart (`odd_ms`, `even_ms`), the slowest
// round's cost per entrant (`us_per_entrant`), the orders the window
// searches compared in the slowest round (`compared`), the pair checks of
// the longest single window search of all rounds (`longest_search`, which
// the memo of a search bounds), the most pair tests the greedy passes made
// in one round (`greedy_tests`) and the most work a round spent against its
// budget, those tests and the searches' checks (`work`), the window
// searches skipped because a
// round's search budget was spent (`searches_skipped`), and the repeat
// meetings and second byes over all rounds (`repeats`, `second_byes`),
// which a sound pairing of these fields keeps at 0, and how the sides came
// out over the finished tournaments: the share of entrants who ever played
// a third game in a row on one side (`third_in_row_pct`) or went beyond a
// balance of two (`beyond_two_pct`). The label ends with a
// digest of every table of every round, so that two builds can be shown to
// pair the same tournaments alike.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench_support.h"
#include "colour_history.h"
#include "engine/ArrangSumDw.h"
#include "played_tournament.h"
#include "tables_digest.h"

namespace {

constexpr int kRounds = 7;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct RoundFaults {
  int repeats = 0;
  int secondByes = 0;
};

RoundFaults Faults(const PairField& f) {
  RoundFaults out;
  for (auto& [n, ps] : f.Tables()) {
    if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], f.round, pairing::MeetRule::Old)) ++out.repeats;
    if (ps.size() == 1 && pairing::CheckNull(ps[0], f.round, f.bout.tcNull != 0)) ++out.secondByes;
  }
  return out;
}

void BM_PlayedTournament(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int tournaments = static_cast<int>(state.range(2));
  const auto kind = static_cast<PlayedTournament::Kind>(state.range(3));
  std::vector<double> slowestOfEach;
  double slowest = 0, odd = 0, even = 0;
  long comparedInSlowest = 0, longestSearch = 0, mostGreedy = 0, mostWork = 0;
  int skipped = 0;
  int repeats = 0, secondByes = 0;
  TablesDigest digest;
  ColourHistory colours;
  std::vector<double> roundMs(kRounds + 1, 0.0);
  for (auto _ : state) {
    for (int t = 0; t < tournaments; ++t) {
      PlayedTournament play(n, static_cast<unsigned>(n * 31 + t * 7 + method), kind);
      if (!play.PairFirstRound()) {
        state.SkipWithError("the first-round pairer made no tables");
        return;
      }
      play.Play();
      double own = 0;
      for (int r = 2; r <= kRounds; ++r) {
        play.StartRound(r, method);
        PairField& f = play.Field();
        const double t0 = ThreadCpuMs();
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        const double took = ThreadCpuMs() - t0;
        longestSearch = std::max(longestSearch, dw.longestSearch);
        mostGreedy = std::max(mostGreedy, dw.greedyTests);
        mostWork = std::max(mostWork, dw.compared + dw.greedyTests + dw.retryEntrants);
        skipped += dw.searchesSkipped;
        const RoundFaults faults = Faults(f);
        repeats += faults.repeats;
        secondByes += faults.secondByes;
        digest.Add(f);
        roundMs[static_cast<size_t>(r)] = std::max(roundMs[static_cast<size_t>(r)], took);
        own = std::max(own, took);
        if (took > slowest) {
          slowest = took;
          comparedInSlowest = dw.compared;
        }
        double& sameParity = r % 2 ? odd : even;
        sameParity = std::max(sameParity, took);
        play.Play();
      }
      slowestOfEach.push_back(own);
      const ColourHistory c = ColoursOf(play.Field());
      colours.thirdInRow += c.thirdInRow;
      colours.beyondTwo += c.beyondTwo;
      colours.entrants += c.entrants;
    }
  }
  std::sort(slowestOfEach.begin(), slowestOfEach.end());
  for (int r = 2; r <= kRounds; ++r) {
    std::string name = "r";
    name += std::to_string(r);
    name += "_ms";
    state.counters[name] = roundMs[static_cast<size_t>(r)];
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["median_slowest_ms"] = slowestOfEach.empty() ? 0.0 : slowestOfEach[slowestOfEach.size() / 2];
  state.counters["odd_ms"] = odd;
  state.counters["even_ms"] = even;
  state.counters["us_per_entrant"] = slowest * 1000.0 / n;
  state.counters["compared"] = static_cast<double>(comparedInSlowest);
  state.counters["longest_search"] = static_cast<double>(longestSearch);
  state.counters["greedy_tests"] = static_cast<double>(mostGreedy);
  state.counters["work"] = static_cast<double>(mostWork);
  state.counters["searches_skipped"] = skipped;
  state.counters["repeats"] = repeats;
  state.counters["second_byes"] = secondByes;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  state.counters["beyond_two_pct"] = colours.BeyondTwoPct();
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 (kind == PlayedTournament::kAsPlayed ? ", as played" : ", gentle") + ", pairings " + digest.Hex());
}
BENCHMARK(BM_PlayedTournament)
    ->ArgNames({"method", "entrants", "tournaments", "field"})
    ->ArgsProduct({{0, 1, 2}, {500}, {5}, {PlayedTournament::kAsPlayed, PlayedTournament::kGentle}})
    ->ArgsProduct({{0, 1, 2}, {2000}, {3}, {PlayedTournament::kAsPlayed, PlayedTournament::kGentle}})
    ->ArgsProduct({{0, 1, 2}, {10000}, {1}, {PlayedTournament::kAsPlayed, PlayedTournament::kGentle}})
    ->ArgsProduct({{0, 1, 2}, {20000}, {1}, {PlayedTournament::kAsPlayed, PlayedTournament::kGentle}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Whole tournaments of nine rounds under the colour rule that avoids a third
// game on one side and with team-mates kept apart where possible, the
// options under which the searches, reopenings and restarting greedy passes
// work hardest, on the field played as events go, by each method. Counters:
// the slowest round, the most greedy pair tests and the most work of one
// round, the repeats and second byes, and the share of entrants who ever
// played a third game in a row on one side (`third_in_row_pct`, with their
// number `third_in_row`) or went beyond a balance of two; the label ends
// with a digest of every table of every round.
void BM_PlayedTournamentStrictRules(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int tournaments = static_cast<int>(state.range(2));
  constexpr int kLast = 9;
  double slowest = 0;
  long mostGreedy = 0, mostWork = 0;
  RoundFaults faults;
  ColourHistory colours;
  TablesDigest digest;
  for (auto _ : state) {
    for (int t = 0; t < tournaments; ++t) {
      PlayedTournament play(n, static_cast<unsigned>(n * 31 + t * 7 + 2));
      if (!play.PairFirstRound()) {
        state.SkipWithError("the first-round pairer made no tables");
        return;
      }
      play.Play();
      for (int r = 2; r <= kLast; ++r) {
        play.StartRound(r, method);
        PairField& f = play.Field();
        f.bout.order = 1;
        f.bout.evite = 2;
        const double t0 = ThreadCpuMs();
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        slowest = std::max(slowest, ThreadCpuMs() - t0);
        mostGreedy = std::max(mostGreedy, dw.greedyTests);
        mostWork = std::max(mostWork, dw.compared + dw.greedyTests + dw.retryEntrants);
        const RoundFaults round = Faults(f);
        faults.repeats += round.repeats;
        faults.secondByes += round.secondByes;
        digest.Add(f);
        play.Play();
      }
      const ColourHistory c = ColoursOf(play.Field());
      colours.thirdInRow += c.thirdInRow;
      colours.beyondTwo += c.beyondTwo;
      colours.entrants += c.entrants;
    }
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["greedy_tests"] = static_cast<double>(mostGreedy);
  state.counters["work"] = static_cast<double>(mostWork);
  state.counters["repeats"] = faults.repeats;
  state.counters["second_byes"] = faults.secondByes;
  state.counters["third_in_row"] = colours.thirdInRow;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  state.counters["beyond_two_pct"] = colours.BeyondTwoPct();
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 ", no third side, teams apart, pairings " + digest.Hex());
}
BENCHMARK(BM_PlayedTournamentStrictRules)
    ->ArgNames({"method", "entrants", "tournaments"})
    ->ArgsProduct({{0, 1, 2}, {2000}, {8}})
    ->ArgsProduct({{0, 1, 2}, {10000}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One round of a tournament of BM_PlayedTournamentStrictRules, the rounds
// before it paired as there: the round alone, to be profiled (the pairer of
// that round runs in PairProfiledRound, which a profiler can be told to
// count alone). Counters: the round's processor time and its work; the
// label ends with a digest of the round's tables.
[[gnu::noinline]] void PairProfiledRound(PairField& f, CListEx<Prefabricate*>* presets, long& work) {
  CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, presets, nullptr);
  dw.Run();
  work = dw.compared + dw.greedyTests + dw.retryEntrants;
}

void BM_StrictRulesRound(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int t = static_cast<int>(state.range(2));
  const int last = static_cast<int>(state.range(3));
  double took = 0;
  long work = 0;
  TablesDigest digest;
  for (auto _ : state) {
    PlayedTournament play(n, static_cast<unsigned>(n * 31 + t * 7 + 2));
    if (!play.PairFirstRound()) {
      state.SkipWithError("the first-round pairer made no tables");
      return;
    }
    play.Play();
    for (int r = 2; r <= last; ++r) {
      play.StartRound(r, method);
      PairField& f = play.Field();
      f.bout.order = 1;
      f.bout.evite = 2;
      if (r < last) {
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        play.Play();
        continue;
      }
      const double t0 = ThreadCpuMs();
      PairProfiledRound(f, play.Presets(), work);
      took = ThreadCpuMs() - t0;
      digest.Add(f);
    }
  }
  state.counters["round_ms"] = took;
  state.counters["work"] = static_cast<double>(work);
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 ", no third side, teams apart, round " + std::to_string(last) + ", pairings " + digest.Hex());
}
BENCHMARK(BM_StrictRulesRound)
    ->ArgNames({"method", "entrants", "tournament", "round"})
    ->Args({0, 2000, 3, 9})
    ->Args({0, 2000, 5, 9})
    ->Args({0, 2000, 6, 7})
    ->Args({2, 2000, 0, 9})
    ->Args({2, 10000, 0, 9})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Whole seven-round tournaments on the field played as events go whose
// entrants come from four large clubs, with club-mates kept apart (1) or
// kept apart where possible (2), under the default colour rule (0) or the
// one against a third game on one side (1), by each method: the windows of such a field keep
// reopening the tables just made. Counters: the slowest round and the
// slowest round of each number (`r2_ms` .. `r7_ms`), the most work of a
// round, the tables reopened in the round that reopened most
// (`most_reopened`), the repeats, second byes and same-club tables, and the
// share of entrants who ever played a third game in a row on one side; the
// label ends with a digest of every table of every round.
void BM_PlayedTournamentClubs(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int order = static_cast<int>(state.range(2));
  const int evite = static_cast<int>(state.range(3));
  double slowest = 0;
  long mostWork = 0;
  int mostReopened = 0, sameClub = 0;
  std::vector<double> roundMs(kRounds + 1, 0.0);
  RoundFaults faults;
  ColourHistory colours;
  TablesDigest digest;
  for (auto _ : state) {
    PlayedTournament play(n, static_cast<unsigned>(n * 29 + 11));
    for (player* p : play.Field().All()) p->troop = "会" + std::to_string(p->number % 4);
    if (!play.PairFirstRound()) {
      state.SkipWithError("the first-round pairer made no tables");
      return;
    }
    play.Play();
    for (int r = 2; r <= kRounds; ++r) {
      play.StartRound(r, method);
      PairField& f = play.Field();
      f.bout.order = order;
      f.bout.evite = static_cast<unsigned char>(evite);
      const double t0 = ThreadCpuMs();
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      const double took = ThreadCpuMs() - t0;
      slowest = std::max(slowest, took);
      roundMs[static_cast<size_t>(r)] = std::max(roundMs[static_cast<size_t>(r)], took);
      mostWork = std::max(mostWork, dw.compared + dw.greedyTests + dw.retryEntrants);
      mostReopened = std::max(mostReopened, dw.splitCount);
      const RoundFaults round = Faults(f);
      faults.repeats += round.repeats;
      faults.secondByes += round.secondByes;
      for (auto& [table, ps] : f.Tables())
        if (ps.size() == 2 && ps[0]->troop == ps[1]->troop) ++sameClub;
      digest.Add(f);
      play.Play();
    }
    colours = ColoursOf(play.Field());
  }
  for (int r = 2; r <= kRounds; ++r) {
    std::string name = "r";
    name += std::to_string(r);
    name += "_ms";
    state.counters[name] = roundMs[static_cast<size_t>(r)];
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["work"] = static_cast<double>(mostWork);
  state.counters["most_reopened"] = mostReopened;
  state.counters["repeats"] = faults.repeats;
  state.counters["second_byes"] = faults.secondByes;
  state.counters["same_club"] = sameClub;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 ", four clubs " + (evite == 1 ? "apart" : "apart where possible") + ", colour rule " +
                 std::to_string(order) + ", pairings " + digest.Hex());
}
BENCHMARK(BM_PlayedTournamentClubs)
    ->ArgNames({"method", "entrants", "colour_rule", "clubs_apart"})
    ->ArgsProduct({{0, 1, 2}, {2000, 10000, 20000}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every choice of the pairing panel at 10,000 entrants: each method under
// each colour rule and each team setting, seven rounds on the field played
// as events go, with floats balanced or not. Counters: the slowest round,
// the most work of a round, the repeats and second byes and the share of
// entrants who ever played a third game in a row on one side; the label
// ends with a digest of every table of every round.
void BM_PanelChoices(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int order = static_cast<int>(state.range(1));
  const int evite = static_cast<int>(state.range(2));
  const int move = static_cast<int>(state.range(3));
  const int n = 10000;
  double slowest = 0;
  long mostWork = 0;
  RoundFaults faults;
  ColourHistory colours;
  TablesDigest digest;
  for (auto _ : state) {
    PlayedTournament play(n, static_cast<unsigned>(n * 7 + method * 16 + order * 4 + evite));
    if (!play.PairFirstRound()) {
      state.SkipWithError("the first-round pairer made no tables");
      return;
    }
    play.Play();
    for (int r = 2; r <= kRounds; ++r) {
      play.StartRound(r, method);
      PairField& f = play.Field();
      f.bout.order = order;
      f.bout.evite = static_cast<unsigned char>(evite);
      f.bout.move = move;
      const double t0 = ThreadCpuMs();
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      slowest = std::max(slowest, ThreadCpuMs() - t0);
      mostWork = std::max(mostWork, dw.compared + dw.greedyTests + dw.retryEntrants);
      const RoundFaults round = Faults(f);
      faults.repeats += round.repeats;
      faults.secondByes += round.secondByes;
      digest.Add(f);
      play.Play();
    }
    colours = ColoursOf(play.Field());
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["work"] = static_cast<double>(mostWork);
  state.counters["repeats"] = faults.repeats;
  state.counters["second_byes"] = faults.secondByes;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 ", pairings " + digest.Hex());
}
BENCHMARK(BM_PanelChoices)
    ->ArgNames({"method", "colour_rule", "teams", "floats"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One round by each method after a history the adjacent method made: a
// field played as events go (as in BM_PlayedTournament) through eight
// rounds paired adjacently, then round 9 by the method under test, as when
// an organiser changes the method late in an event. Counters: the round's
// processor time (`round_ms`), the orders and pairs its searches compared,
// the pair tests of its greedy passes, their sum against the round's budget
// (`work`, `budget`), the window searches skipped once it was spent, the
// longest single search, and the repeats and second byes of the round; the
// label ends with a digest of the round's tables.
void BM_MethodAfterAdjacentHistory(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  constexpr int kLast = 9;
  double took = 0;
  long compared = 0, greedy = 0, longest = 0;
  int skipped = 0;
  RoundFaults faults;
  TablesDigest digest;
  long placing = 0;
  for (auto _ : state) {
    PlayedTournament play(n, static_cast<unsigned>(n * 17 + 3));
    if (!play.PairFirstRound()) {
      state.SkipWithError("the first-round pairer made no tables");
      return;
    }
    play.Play();
    for (int r = 2; r <= kLast; ++r) {
      const bool last = r == kLast;
      play.StartRound(r, last ? method : 0);
      PairField& f = play.Field();
      const double t0 = ThreadCpuMs();
      CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      dw.Run();
      if (!last) {
        play.Play();
        continue;
      }
      took = ThreadCpuMs() - t0;
      compared = dw.compared;
      greedy = dw.greedyTests;
      longest = dw.longestSearch;
      skipped = dw.searchesSkipped;
      faults = Faults(f);
      digest.Add(f);
      placing = 0;
      for (player* p = f.head; p; p = p->next) placing += p->CurRival->result == RESULT_OUT ? 0 : 1;
    }
  }
  state.counters["round_ms"] = took;
  state.counters["compared"] = static_cast<double>(compared);
  state.counters["greedy_tests"] = static_cast<double>(greedy);
  state.counters["work"] = static_cast<double>(compared + greedy);
  state.counters["budget"] = static_cast<double>(
      std::max(CArrangSumDw::kSearchFloor, CArrangSumDw::kSearchPerEntrant * placing));
  state.counters["searches_skipped"] = skipped;
  state.counters["longest_search"] = static_cast<double>(longest);
  state.counters["repeats"] = faults.repeats;
  state.counters["second_byes"] = faults.secondByes;
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 " after an adjacent history, round 9, pairings " + digest.Hex());
}
BENCHMARK(BM_MethodAfterAdjacentHistory)
    ->ArgNames({"method", "entrants"})
    ->ArgsProduct({{0, 1, 2}, {2000, 9999}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// How the sides come out over many whole tournaments, where a change that
// leaves a few tournaments alike may still move the sides of others: by
// each method, on either field, under each colour rule of the pairing
// panel (`colour_rule`): 0 the pairing-scheme dialog's default options
// (seven rounds), 1 the rule against a third game on one side with
// team-mates kept apart where possible (nine rounds), 2 and 3 the other
// two rules with the default options otherwise (seven rounds). Counters:
// the number of entrants who ever played a third game in a row on one side
// (`third_in_row`) or went beyond a balance of two (`beyond_two`) over all
// tournaments, the tournaments in which any entrant did
// (`tournaments_with_third`), the tables whose two entrants had different
// scores (`cross_tables`), the slowest round, the most work of a round and
// that work per entrant (`work_per_entrant`), the most tables one round
// reopened (`most_reopened`), the rounds in which a failing window found
// the caps on reopening spent (`reopen_capped_rounds`), and the repeats and
// second byes; the label ends with a digest of every table of every round.
void BM_SidesOverManyTournaments(benchmark::State& state) {
  ScratchDir();
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int tournaments = static_cast<int>(state.range(2));
  const auto kind = static_cast<PlayedTournament::Kind>(state.range(3));
  const int rule = static_cast<int>(state.range(4));
  const int last = rule == 1 ? 9 : kRounds;
  double slowest = 0;
  long mostWork = 0;
  int withThird = 0, crossTables = 0, mostReopened = 0, cappedRounds = 0;
  RoundFaults faults;
  ColourHistory colours;
  TablesDigest digest;
  for (auto _ : state) {
    for (int t = 0; t < tournaments; ++t) {
      PlayedTournament play(n, static_cast<unsigned>(n * 13 + t * 101 + 5), kind);
      if (!play.PairFirstRound()) {
        state.SkipWithError("the first-round pairer made no tables");
        return;
      }
      play.Play();
      for (int r = 2; r <= last; ++r) {
        play.StartRound(r, method);
        PairField& f = play.Field();
        f.bout.order = rule;
        if (rule == 1) f.bout.evite = 2;
        const double t0 = ThreadCpuMs();
        CArrangSumDw dw(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
        dw.Run();
        slowest = std::max(slowest, ThreadCpuMs() - t0);
        mostWork = std::max(mostWork, dw.compared + dw.greedyTests + dw.retryEntrants);
        mostReopened = std::max(mostReopened, dw.splitCount);
        cappedRounds += dw.reopenCapped > 0 ? 1 : 0;
        const RoundFaults round = Faults(f);
        faults.repeats += round.repeats;
        faults.secondByes += round.secondByes;
        for (auto& [table, ps] : f.Tables())
          if (ps.size() == 2 && std::fabs(ps[0]->CurRival->integral - ps[1]->CurRival->integral) > 1e-6f)
            ++crossTables;
        digest.Add(f);
        play.Play();
      }
      const ColourHistory c = ColoursOf(play.Field());
      colours.thirdInRow += c.thirdInRow;
      colours.beyondTwo += c.beyondTwo;
      colours.entrants += c.entrants;
      withThird += c.thirdInRow > 0 ? 1 : 0;
    }
  }
  state.counters["third_in_row"] = colours.thirdInRow;
  state.counters["beyond_two"] = colours.beyondTwo;
  state.counters["tournaments_with_third"] = withThird;
  state.counters["cross_tables"] = crossTables;
  state.counters["slowest_ms"] = slowest;
  state.counters["work"] = static_cast<double>(mostWork);
  state.counters["work_per_entrant"] = static_cast<double>(mostWork) / n;
  state.counters["most_reopened"] = mostReopened;
  state.counters["reopen_capped_rounds"] = cappedRounds;
  state.counters["repeats"] = faults.repeats;
  state.counters["second_byes"] = faults.secondByes;
  static const char* const kRules[] = {", default options", ", no third side, teams apart", ", colour rule 2",
                                       ", colour rule 3"};
  state.SetLabel(std::string(method == 0 ? "adjacent" : method == 1 ? "first against last" : "halves") +
                 (kind == PlayedTournament::kAsPlayed ? ", as played" : ", gentle") + kRules[rule] + ", pairings " +
                 digest.Hex());
}
BENCHMARK(BM_SidesOverManyTournaments)
    ->ArgNames({"method", "entrants", "tournaments", "field", "colour_rule"})
    ->ArgsProduct({{2}, {2000}, {24}, {PlayedTournament::kAsPlayed, PlayedTournament::kGentle}, {0, 1, 2, 3}})
    ->ArgsProduct({{1, 0}, {2000}, {24}, {PlayedTournament::kAsPlayed, PlayedTournament::kGentle}, {0, 1}})
    ->ArgsProduct({{2}, {10000}, {3}, {PlayedTournament::kAsPlayed}, {0, 1, 2, 3}})
    ->ArgsProduct({{1}, {10000}, {3}, {PlayedTournament::kAsPlayed}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
