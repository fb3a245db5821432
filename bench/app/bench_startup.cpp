// From process start to the main window shown with a competition of 2,000
// entrants open: the program runs offscreen, opens the file named on its
// command line and, once its window is up, writes how long that took and
// ends (TAVRIX_STARTUP_PROBE). Each iteration is one whole process. Beside
// it, interleaved, runs a bare Qt main window shown the same way
// (`tavrix_bare_window`): `x_bare` is the program's best over the bare best,
// of ten runs each, since a shared machine slows single runs of either.
// `peak_mib` is the program's peak resident memory; with a competition, the
// same entrants before any round (which opens on the roster) run too, and
// `x_roster_peak` is the peak over theirs.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "bench_support.h"

extern char** environ;

namespace {

// The competition of `entrants` with five of its eleven rounds played (it
// opens on the round view), or before any round (it opens on the roster); 0
// entrants give no file (the start page).
std::string Fixture(int entrants, bool started = true) {
  if (entrants == 0) return {};
  std::string p = ScratchDir() + "/startup" + std::to_string(entrants) + (started ? "" : "-roster") + ".kvex";
  if (pf::FileExists(p)) return p;
  me::fixture::Spec spec;
  spec.title = "启动测试赛";
  spec.group.Bout = 11;
  spec.group.doneBout = started ? 4 : -1;
  spec.perGroup = [&](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = entrants;
    e.teams = entrants / 8;
    e.rounds = started ? 5 : 0;
    return !me::fixture::AddEntrants(db, groupId, e).empty();
  };
  CDateBise db;
  if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
  return p;
}

struct Run {
  double ms = -1;        // start-up as the program reported it, -1 for none
  double peakMib = 0;    // peak resident memory
};

// Runs `program` once.
Run RunOnce(const char* program, const std::string& file) {
  const std::string probe = ScratchDir() + "/probe.txt";
  std::remove(probe.c_str());
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  const long long t0 = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("TAVRIX_STARTUP_PROBE=" + probe);
  env.push_back("TAVRIX_STARTUP_T0=" + std::to_string(t0));
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = pf::JoinPath(GetProgramDir(), program);
  std::string arg = file;
  char* argv[] = {exe.data(), file.empty() ? nullptr : arg.data(), nullptr};
  pid_t pid;
  Run run;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.peakMib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
  std::ifstream in(probe);
  std::string key;
  while (in >> key) {
    if (key == "startup_ms") {
      in >> run.ms;
      break;
    }
  }
  return run;
}

void BM_StartupToMainWindow(benchmark::State& state) {
  const int entrants = static_cast<int>(state.range(0));
  const std::string file = Fixture(entrants);
  const std::string roster = Fixture(entrants, false);
  double best = 1e300, bestBare = 1e300, peak = 1e300, rosterPeak = 1e300;
  for (auto _ : state) {
    const Run bare = RunOnce("tavrix_bare_window", {});
    const Run run = RunOnce("pairvix", file);
    const Run onRoster = roster.empty() ? Run{} : RunOnce("pairvix", roster);
    if (run.ms < 0 || bare.ms < 0 || (!roster.empty() && onRoster.ms < 0)) {
      state.SkipWithError("the program or the bare window did not report its start-up");
      return;
    }
    best = std::min(best, run.ms);
    bestBare = std::min(bestBare, bare.ms);
    peak = std::min(peak, run.peakMib);
    if (!roster.empty()) rosterPeak = std::min(rosterPeak, onRoster.peakMib);
    state.SetIterationTime(run.ms / 1000.0);
  }
  state.counters["entrants"] = static_cast<double>(entrants);
  state.counters["bare_window_ms"] = bestBare;
  state.counters["x_bare"] = best / bestBare;
  state.counters["peak_mib"] = peak;
  if (!roster.empty()) {
    state.counters["roster_peak_mib"] = rosterPeak;
    state.counters["x_roster_peak"] = peak / rosterPeak;
  }
}
BENCHMARK(BM_StartupToMainWindow)->Arg(0)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
