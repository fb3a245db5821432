// Reading every key of a settings file with many sections: each lookup finds
// its section by name, so the whole read grows with the file, not its square.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/profile.h"

static void BM_ProfileReadEveryKey(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < sections; ++i)
    text += "[Item" + std::to_string(i) + "]\nname=n" + std::to_string(i) + "\nvalue=" + std::to_string(i) + "\n";
  pf::ProfileFile ini;
  ini.Parse(text);
  for (auto _ : state) {
    size_t total = 0;
    for (const std::string& name : ini.SectionNames())
      for (const auto& [key, value] : ini.Section(name)) total += ini.Get(name, key).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetComplexityN(sections);
}
BENCHMARK(BM_ProfileReadEveryKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

