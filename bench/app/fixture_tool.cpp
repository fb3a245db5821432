// Writes a competition file for start-up measurements and window checks:
//   pairvix_fixture <path> [entrants] [rounds]
// One points-system group with the entrants and the first rounds played.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <path> [entrants] [rounds]\n", argv[0]);
    return 2;
  }
  const int entrants = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  me::fixture::Spec spec;
  spec.title = "启动测试赛";
  spec.group.name = "公开组";
  spec.group.Bout = 11;
  spec.group.doneBout = static_cast<short>(rounds > 0 ? rounds - 1 : -1);
  spec.perGroup = [&](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = entrants;
    e.teams = entrants / 8;
    e.rounds = rounds;
    return !me::fixture::AddEntrants(db, groupId, e).empty() || entrants == 0;
  };
  CDateBise db;
  if (!me::fixture::BuildCompetition(db, argv[1], spec)) {
    std::fprintf(stderr, "could not build %s\n", argv[1]);
    return 1;
  }
  return 0;
}
