// From process start to the main window shown with a competition of 2,000
// entrants open: the program runs offscreen, opens the file named on its
// command line and, once its window is up, writes how long that took and
// ends (TAVRIX_STARTUP_PROBE). Each iteration is one whole process. Beside
// it, interleaved, runs a bare Qt main window shown the same way
// (`tavrix_bare_window`): `x_bare` is the program's best over the bare best.
#include <benchmark/benchmark.h>
#include <spawn.h>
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

// The competition of `entrants`; 0 gives no file (the start page).
std::string Fixture(int entrants) {
  if (entrants == 0) return {};
  std::string p = ScratchDir() + "/startup" + std::to_string(entrants) + ".kvex";
  if (pf::FileExists(p)) return p;
  me::fixture::Spec spec;
  spec.title = "启动测试赛";
  spec.group.Bout = 11;
  spec.group.doneBout = 4;
  spec.perGroup = [&](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = entrants;
    e.teams = entrants / 8;
    e.rounds = 5;
    return !me::fixture::AddEntrants(db, groupId, e).empty();
  };
  CDateBise db;
  if (!me::fixture::BuildCompetition(db, p, spec)) std::abort();
  return p;
}

// Runs `program` once; the milliseconds it reported, or -1.
double RunOnce(const char* program, const std::string& file) {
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
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(probe);
  std::string key;
  double ms = -1;
  while (in >> key) {
    if (key == "startup_ms") {
      in >> ms;
      break;
    }
  }
  return ms;
}

void BM_StartupToMainWindow(benchmark::State& state) {
  const std::string file = Fixture(static_cast<int>(state.range(0)));
  double best = 1e300, bestBare = 1e300;
  for (auto _ : state) {
    const double bare = RunOnce("tavrix_bare_window", {});
    const double ms = RunOnce("pairvix", file);
    if (ms < 0 || bare < 0) {
      state.SkipWithError("the program or the bare window did not report its start-up");
      return;
    }
    best = std::min(best, ms);
    bestBare = std::min(bestBare, bare);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["entrants"] = static_cast<double>(state.range(0));
  state.counters["bare_window_ms"] = bestBare;
  state.counters["x_bare"] = best / bestBare;
}
BENCHMARK(BM_StartupToMainWindow)->Arg(0)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
