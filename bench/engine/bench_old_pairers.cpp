// Speed of the old points-system pairer and of the window-and-exchange
// pairer on whole tournaments played the way events go: round 1 from the
// first-round pairer, about 2 % of games unplayed (one side absent, now and
// then both), a few entrants withdrawing each round, the options the
// pairing-scheme dialog leaves by default (no same-team avoidance, floats
// balanced, the colour rule "平衡") with each pairing method, and the same
// with a third of the field in four teams kept apart where possible under
// the colour rule that avoids a third game on one side (`strict`); seven
// rounds. Only the pairer's own run is timed, as the CPU time of its
// thread. Counters: each round's time (`r2_ms` .. `r7_ms`), the slowest
// round overall and among odd and even rounds, the old pairer's search steps
// in its slowest round and the rounds in which its step guard fired, its
// backtracking steps in its busiest even round (`even_backtracked`) and the
// rounds that spent the whole backtracking budget (`budget_rounds`), the
// rounds a pairer reported as not mended, the message boxes shown, the
// repeat meetings and second byes left over all rounds, and the share of
// entrants who ever played a third game in a row on one side
// (`third_in_row_pct`) or went beyond a balance of two (`beyond_two_pct`).
// The label ends with a digest of every table of every round.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "colour_history.h"
#include "played_tournament.h"
#include "tables_digest.h"
#include "engine/ArrangedSUM.h"
#include "engine/ArrangedSumJf.h"
#include "engine/ArrangedSumYw.h"
#include "pairing_field.h"
#include "platform/ui.h"

namespace {

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Results of the current round: about one game in fifty is not played (one
// entrant absent, one such game in five with both absent); a bye scores a
// win.
void PlayRound(PairField& f, std::mt19937& rng) {
  std::map<int, std::vector<player*>> tables;
  for (player* p = f.head; p; p = p->next)
    if (p->CurRival && p->CurRival->Seat > 0 && p->CurRival->result != RESULT_OUT)
      tables[p->CurRival->Seat].push_back(p);
  for (auto& [seat, ps] : tables) {
    if (ps.size() == 1 || ps[0]->CurRival->rival == 1) {
      for (player* p : ps) {
        p->CurRival->result = RESULT_WIN;
        p->CurRival->score = f.group.victory;
      }
      continue;
    }
    Rival* a = ps[0]->CurRival;
    Rival* b = ps[1]->CurRival;
    if (rng() % 50 == 0) {
      const bool both = rng() % 5 == 0;
      Rival* gone = rng() % 2 ? a : b;
      Rival* there = gone == a ? b : a;
      gone->result = RESULT_FORFEITED;
      gone->warning = 2;
      gone->score = 0.0f;
      there->rival = 2;
      if (both) {
        there->result = RESULT_FORFEITED;
        there->warning = 2;
        there->score = 0.0f;
        gone->rival = 2;
      } else {
        there->result = RESULT_WIN;
        there->score = f.group.victory;
      }
      continue;
    }
    const int res = std::uniform_int_distribution<int>(1, 3)(rng);
    a->result = static_cast<unsigned char>(res);
    b->result = static_cast<unsigned char>(res == 1 ? 2 : res == 2 ? 1 : 3);
    a->score = res == 1 ? f.group.victory : res == 3 ? f.group.deuce : f.group.fail;
    b->score = res == 2 ? f.group.victory : res == 3 ? f.group.deuce : f.group.fail;
  }
}

enum Which { kOld = 0, kWindow = 1 };

// Message boxes the pairers show, counted and answered with the first
// button.
struct CountingBoxes : ui::Handler {
  int shown = 0;
  int Message(const std::string&, const std::string&, unsigned type) override {
    ++shown;
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
  }
  void Progress(const ui::ProgressEvent&) override {}
};

void BM_OldPairersTournament(benchmark::State& state) {
  ScratchDir();
  auto boxes = std::make_shared<CountingBoxes>();
  const auto before = ui::SetHandler(boxes);
  const Which which = static_cast<Which>(state.range(0));
  const int method = static_cast<int>(state.range(1));
  const int n = static_cast<int>(state.range(2));
  const bool strict = state.range(3) != 0;
  constexpr int kRounds = 7;
  std::vector<double> ms(kRounds + 1, 0.0);
  double slowest = 0, slowestOdd = 0, slowestEven = 0;
  long steps = 0, evenBacktracked = 0;
  int budgetRounds = 0;
  int guards = 0, reported = 0, repeats = 0, secondByes = 0;
  ColourHistory colours;
  TablesDigest digest;
  for (auto _ : state) {
    state.PauseTiming();
    std::mt19937 rng(static_cast<unsigned>(n * 7 + which));
    PairField f;
    f.AddMany(n);
    BoutParameter defaults;
    if (strict) {
      // A third of the field in four teams kept apart where possible, and
      // the colour rule that avoids a third game on one side.
      for (player* p : f.All())
        if (rng() % 3 == 0) p->troop = "队" + std::to_string(rng() % 4);
      defaults.evite = 2;
      defaults.order = 1;
    } else {
      for (player* p : f.All()) p->troop = "队" + std::to_string(p->number % 50);
    }
    f.bout = defaults;
    f.StartRound(1);
    CArrangedSUM first(f.group.bNullDn, f.group.bOnly, nullptr);
    first.PardonArrang(f.head, 2, 1, defaults.evite, defaults.move, defaults.order, defaults.priority,
                       defaults.tcNull, 0, kRounds, 0, 0, 0);
    PlayRound(f, rng);
    std::vector<player*> withdrawn;
    for (int r = 2; r <= kRounds; ++r) {
      f.StartRound(r);
      f.bout.priority = static_cast<unsigned char>(method);
      // A few more entrants leave before each round; the earlier ones stay
      // out.
      std::vector<player*> all = f.All();
      for (int k = 0; k < std::max(1, n / 500); ++k) {
        player* p = all[rng() % all.size()];
        if (std::find(withdrawn.begin(), withdrawn.end(), p) == withdrawn.end()) withdrawn.push_back(p);
      }
      CListEx<Prefabricate*> presets;
      std::vector<std::unique_ptr<Prefabricate>> own;
      for (player* p : withdrawn) {
        p->CurRival->result = RESULT_OUT;
        own.push_back(std::make_unique<Prefabricate>());
        own.back()->pFirst = p;
        own.back()->type = Prefabricate::Withdrawn;
        presets.push_back(own.back().get());
      }
      const double t0 = ThreadCpuMs();
      bool stopped = false;
      long runSteps = 0;
      if (which == kOld) {
        CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, &presets, nullptr);
        jf.Run();
        stopped = jf.Stopped();
        runSteps = jf.Steps;
        if (jf.Steps > CArrangedSumJf::kStepGuard) ++guards;
        long placing = 0;
        for (player* p = f.head; p; p = p->next) placing += p->CurRival->result == RESULT_OUT ? 0 : 1;
        const long budget = std::max(CArrangedSumJf::kBacktrackFloor, CArrangedSumJf::kBacktrackPerEntrant * placing);
        if (jf.Backtracked > budget) ++budgetRounds;
        if (r % 2 == 0) evenBacktracked = std::max(evenBacktracked, jf.Backtracked);
      } else {
        CArrangedSumYw yw(f.head, &f.bout, &f.group, nullptr, nullptr);
        yw.Run();
        stopped = yw.Stopped();
      }
      const double took = ThreadCpuMs() - t0;
      ms[static_cast<size_t>(r)] = took;
      if (took >= slowest) steps = runSteps;
      slowest = std::max(slowest, took);
      (r % 2 ? slowestOdd : slowestEven) = std::max(r % 2 ? slowestOdd : slowestEven, took);
      reported += stopped ? 1 : 0;
      digest.Add(f);
      for (auto& [t, ps] : f.Tables()) {
        if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], r, pairing::MeetRule::Old)) ++repeats;
        if (ps.size() == 1 && pairing::CheckNull(ps[0], r, f.bout.tcNull != 0)) ++secondByes;
      }
      PlayRound(f, rng);
    }
    colours = ColoursOf(f);
    state.ResumeTiming();
  }
  for (int r = 2; r <= kRounds; ++r) state.counters["r" + std::to_string(r) + "_ms"] = ms[static_cast<size_t>(r)];
  state.counters["slowest_ms"] = slowest;
  state.counters["odd_ms"] = slowestOdd;
  state.counters["even_ms"] = slowestEven;
  if (which == kOld) {
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["guard_rounds"] = guards;
    state.counters["even_backtracked"] = static_cast<double>(evenBacktracked);
    state.counters["budget_rounds"] = budgetRounds;
  }
  state.counters["reported"] = reported;
  state.counters["boxes"] = boxes->shown;
  state.counters["repeats"] = repeats;
  state.counters["second_byes"] = secondByes;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  state.counters["beyond_two_pct"] = colours.BeyondTwoPct();
  static const char* const kMethods[] = {"adjacent", "first against last", "halves"};
  state.SetLabel(std::string(which == kOld ? "old, " : "window, ") + kMethods[method] +
                 (strict ? ", teams apart, no third side" : "") + ", pairings " + digest.Hex());
  ui::SetHandler(before);
}
BENCHMARK(BM_OldPairersTournament)
    ->ArgNames({"pairer", "method", "entrants", "strict"})
    ->ArgsProduct({{kOld, kWindow}, {0, 1, 2}, {500, 2000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The old pairer on the field played as events go (played_tournament.h:
// results by rating difference, draws likeliest between equals, unplayed
// games and withdrawals growing with the field), by each method, at sizes up
// to 20,000: seven rounds, the pairer's own processor time. Counters: the
// slowest even round (`even_ms`) and its cost per entrant
// (`even_us_per_entrant`), the slowest odd round, the slowest round overall,
// the search steps of the busiest round, the rounds that spent the whole
// backtracking budget (`budget_rounds`: a change of speed keeps the pairings
// of a field whose rounds spent none), the rounds reported as not mended,
// the repeat meetings and second byes, and the share of entrants with a
// third game in a row on one side. The label ends with a digest of every
// table of every round.
void BM_OldPairerPlayed(benchmark::State& state) {
  ScratchDir();
  auto boxes = std::make_shared<CountingBoxes>();
  const auto before = ui::SetHandler(boxes);
  const int method = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  constexpr int kRounds = 7;
  double slowest = 0, odd = 0, even = 0;
  long steps = 0;
  int budgetRounds = 0, reported = 0, repeats = 0, secondByes = 0;
  ColourHistory colours;
  TablesDigest digest;
  for (auto _ : state) {
    PlayedTournament play(n, static_cast<unsigned>(n * 31 + method));
    if (!play.PairFirstRound()) {
      state.SkipWithError("the first-round pairer made no tables");
      break;
    }
    play.Play();
    for (int r = 2; r <= kRounds; ++r) {
      play.StartRound(r, method);
      PairField& f = play.Field();
      const double t0 = ThreadCpuMs();
      CArrangedSumJf jf(f.head, &f.bout, &f.group, nullptr, play.Presets(), nullptr);
      jf.Run();
      const double took = ThreadCpuMs() - t0;
      long placing = 0;
      for (player* p = f.head; p; p = p->next) placing += p->CurRival->result == RESULT_OUT ? 0 : 1;
      const long budget = std::max(CArrangedSumJf::kBacktrackFloor, CArrangedSumJf::kBacktrackPerEntrant * placing);
      if (jf.Backtracked > budget) ++budgetRounds;
      reported += jf.Stopped() ? 1 : 0;
      steps = std::max(steps, jf.Steps);
      slowest = std::max(slowest, took);
      double& sameParity = r % 2 ? odd : even;
      sameParity = std::max(sameParity, took);
      digest.Add(f);
      for (auto& [t, ps] : f.Tables()) {
        if (ps.size() == 2 && pairing::HaveMet(ps[0], ps[1], r, pairing::MeetRule::Old)) ++repeats;
        if (ps.size() == 1 && pairing::CheckNull(ps[0], r, f.bout.tcNull != 0)) ++secondByes;
      }
      play.Play();
    }
    colours = ColoursOf(play.Field());
  }
  state.counters["even_ms"] = even;
  state.counters["even_us_per_entrant"] = even * 1000.0 / n;
  state.counters["odd_ms"] = odd;
  state.counters["slowest_ms"] = slowest;
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["budget_rounds"] = budgetRounds;
  state.counters["reported"] = reported;
  state.counters["boxes"] = boxes->shown;
  state.counters["repeats"] = repeats;
  state.counters["second_byes"] = secondByes;
  state.counters["third_in_row_pct"] = colours.ThirdInRowPct();
  static const char* const kMethods[] = {"adjacent", "first against last", "halves"};
  state.SetLabel(std::string("old, ") + kMethods[method] + ", as played, pairings " + digest.Hex());
  ui::SetHandler(before);
}
BENCHMARK(BM_OldPairerPlayed)
    ->ArgNames({"method", "entrants"})
    ->ArgsProduct({{0, 1, 2}, {2000, 10000, 20000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
