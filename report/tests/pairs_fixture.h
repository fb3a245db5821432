#pragma once
// A competition file beside the data manager's groups and pairs, and the
// card-game pairs of one group seated at its tables with their games.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "report_fixture.h"
#include "test_support.h"

namespace rptest {

// A competition file for the rows read from it, with the data manager's
// in-memory groups and pairs beside it.
struct FileCompetition {
  CDateBise db;
  Competition c;
  FileCompetition() {
    const std::string path = pf::JoinPath(pf::test::MakeTempDir("standings_multi"), "multi.kvex");
    me::fixture::Spec spec;
    spec.group.name = "甲组";
    EXPECT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    c.dm.pDateBise = &db;
  }
  ~FileCompetition() { c.dm.pDateBise = nullptr; }
  fGroup* AddGroup(int id, const std::string& name, short toop = 0) {
    auto* g = new fGroup;
    g->id = id;
    g->name = name;
    g->ToopType = toop;
    g->bTroop = 1;
    LinkTail(c.dm.GroupHead, c.dm.GroupTail, g);
    return g;
  }
  void Entrant(int group, int number, const std::string& name, const std::string& troop, int place, int iType = 0,
               bool deleted = false) {
    EXPECT_TRUE(db.ExecuteSql("INSERT INTO achievement([Group],number,name,troop,iType,compositor,isDel) "
                              "VALUES(?,?,?,?,?,?,?)",
                              {group, number, name, troop, iType, place, deleted}));
  }
};

struct Pairs {
  FileCompetition f;
  int nextRival = 1;
  explicit Pairs(int n, int pkScore = 1, int doneBout = 0) {
    fGroup* g = f.c.g;
    g->BpType = 6;
    g->ToopType = 1;
    g->Match.pkScore = static_cast<BYTE>(pkScore);
    g->doneBout = static_cast<short>(doneBout);
    for (int i = 1; i <= n; ++i) {
      auto* t = new player;
      t->iType = 1;
      t->number = i;
      t->name = "对" + std::to_string(i);
      t->troop = "单位" + std::to_string(i);
      t->compositor = i;
      LinkTail(f.c.dm.TroopHead, f.c.dm.TroopTail, t);
    }
    f.c.dm.TroopSum = static_cast<unsigned short>(n);
  }
  player* Pair(int number) {
    for (player* p = f.c.dm.TroopHead; p; p = p->next)
      if (p->number == number) return p;
    return nullptr;
  }
  // One side's round row at a table with its games' match-point shares;
  // each game decided, the first side winning it, as the deals dialog
  // stores a deal that was played.
  void Seat(int pair, int bout, int table, short order, int block, const std::vector<double>& games) {
    auto* r = new Rival;
    r->id = nextRival++;
    r->Bout = static_cast<short>(bout);
    r->Seat = table;
    r->order = order;
    r->warning = static_cast<unsigned char>(block);
    Pair(pair)->AppendRival(r);
    for (size_t i = 0; i < games.size(); ++i)
      EXPECT_TRUE(f.db.ExecuteSql("INSERT INTO RivalScore(RivalId,jcSum,[order],score2,result) VALUES(?,?,?,?,?)",
                                  {r->id, static_cast<int>(i + 1), static_cast<int>(order), games[i],
                                   order == 0 ? 1 : 2}));
  }
};

}  // namespace rptest
