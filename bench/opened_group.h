#pragma once
// A competition of one points group with `players` entrants in 150 teams and
// `rounds` rounds played, opened in a data manager with its last round
// current; places follow the start numbers and the standings criteria are
// set. Shared by the benchmarks that build reports and records from it.
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"

struct OpenedGroup {
  CDateBise db;
  CMainDataSever m;
  OpenedGroup(const std::string& file, int players, int rounds) {
    const std::string path = ScratchDir() + "/" + file;
    me::fixture::Spec spec;
    spec.group.Bout = static_cast<decltype(spec.group.Bout)>(rounds);
    spec.group.doneBout = static_cast<decltype(spec.group.doneBout)>(rounds);
    spec.perGroup = [players, rounds](CDateBise& d, int, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = players;
      e.teams = 150;
      e.rounds = rounds;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    if (!me::fixture::BuildCompetition(db, path, spec)) std::abort();
    m.SetDateBise(&db);
    m.SetStirplayer(rounds, false);
    fGroup* g = m.pSysParameter->pCurGroup;
    g->bPtf = 1;
    g->sPtfFormat = "0;1;14;4;9;";
    for (player* p = m.PlayerHead; p; p = p->next) p->compositor = p->number;
  }
};
