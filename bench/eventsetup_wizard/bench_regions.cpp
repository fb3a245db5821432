// CLoadRegional::GetList over a 3,000-line "County.ini" with a parent filter.
#include <benchmark/benchmark.h>

#include "../bench_support.h"
#include "eventsetup/Regions.h"
#include "platform/folders.h"
#include "platform/format.h"

namespace {

// Writes the county list into the documents directory, then times GetList on it with one loader
// kept for all passes.
void WriteCounties() {
  ScratchDir();
  std::string text;
  // Ten lines share each parent, 1000 to 1299, so the 1150 asked for below matches i = 1500 to
  // 1509.
  for (int i = 0; i < 3000; ++i)
    text += pf::Format("%d,c%d,县%d,%d\r\n", 100000 + i, i, i, 1000 + i / 10);
  pf::WriteFileAtomic(pf::JoinPath(GetDocumentsDir(), "County.ini"), text);
}

void BM_CountyListOfOneCity(benchmark::State& state) {
  WriteCounties();
  CLoadRegional loader;
  for (auto _ : state) {
    RegionNode* head = loader.GetList("County", 1150);
    benchmark::DoNotOptimize(head);
  }
}
BENCHMARK(BM_CountyListOfOneCity)->Unit(benchmark::kMicrosecond);

}  // namespace

