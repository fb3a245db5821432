// Publishing a 2,000-entrant group with 9 rounds played to a platform that
// answers at once: round 9's pairings, the entrants, the standings, and the
// ranking table's text with every tie-break column.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "fake_platform.h"
#include "opened_group.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"

namespace {

struct Published {
  OpenedGroup data{"publish.kvex", 2000, 9};
  wptest::FakePlatform fake;
  CWebRequest web;
  fGroup* group = nullptr;
  Published() {
    const std::string prog = ScratchDir() + "/publish-prog";
    std::filesystem::create_directories(prog);
    wptest::UseFakePlatform(fake, prog);
    fake.SetHandler([](const wptest::FakeRequest&, int) { return wptest::FakeReply{200, R"({"result":0})"}; });
    CMainDataSever& m = data.m;
    web.pWebLoginName = &m.WebLoginName;
    web.pWebPasswd = &m.WebPasswd;
    web.SetAsuthorizationVal("tok");
    m.pWebRequest = &web;
    m.pSysParameter->webLoginName = m.WebLoginName = "bench";
    m.WebPasswd = "d";
    m.pSysParameter->event_id = 9;
    group = m.pSysParameter->pCurGroup;
    group->Match.event_group_id = 12;
    // Every tie-break the ranking table knows.
    std::string codes;
    for (int i = 0; i <= 41; ++i) codes += std::to_string(i) + ";";
    group->sPtfFormat = codes;
    data.db.ExecuteSql("UPDATE achievement SET webLoginID=id+100000");
  }
};

Published& Shared() {
  static auto* p = new Published;
  return *p;
}

void BM_PairingsOfRound9(benchmark::State& state) {
  Published& p = Shared();
  CLinkVantora link(&p.data.m, false);
  for (auto _ : state) benchmark::DoNotOptimize(link.upAgainstPlan(p.group, 9));
}
BENCHMARK(BM_PairingsOfRound9)->Unit(benchmark::kMillisecond);

void BM_Entrants(benchmark::State& state) {
  Published& p = Shared();
  CLinkVantora link(&p.data.m, false);
  for (auto _ : state) benchmark::DoNotOptimize(link.upParticipantsf(p.group, 0, 0));
}
BENCHMARK(BM_Entrants)->Unit(benchmark::kMillisecond);

void BM_Standings(benchmark::State& state) {
  Published& p = Shared();
  CLinkVantora link(&p.data.m, false);
  for (auto _ : state) benchmark::DoNotOptimize(link.upAchievement(p.group, 0));
}
BENCHMARK(BM_Standings)->Unit(benchmark::kMillisecond);

void BM_RankingTextAllTieBreaks(benchmark::State& state) {
  Published& p = Shared();
  CLinkVantora link(&p.data.m, false);
  std::string text;
  for (auto _ : state) {
    benchmark::DoNotOptimize(link.RankingText(p.group, 0, text));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_RankingTextAllTieBreaks)->Unit(benchmark::kMillisecond);

}  // namespace
