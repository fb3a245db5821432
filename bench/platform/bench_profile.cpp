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


// The same with every key in one section (a long table kept as key=value
// lines): each key is found through the section's own index.
static void BM_ProfileReadKeysOfOneSection(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::string text = "[Table]\n";
  for (int i = 0; i < keys; ++i) text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  pf::ProfileFile ini;
  ini.Parse(text);
  for (auto _ : state) {
    size_t total = 0;
    for (int i = 0; i < keys; ++i) total += ini.Get("Table", "key" + std::to_string(i)).size();
    benchmark::DoNotOptimize(total);
  }
  state.SetComplexityN(keys);
}
BENCHMARK(BM_ProfileReadKeysOfOneSection)->Arg(1000)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity();
