#pragma once
// CScoreSumPkpf: the item scoring of card-game team events. Every table of a
// round plays the same items (deals); each item is scored by comparing the
// score differences of all tables that played it: a table's first team gets
// one match point for every other table with a smaller difference and half
// a point for every equal one, its opponent the rest. The match points and
// percentages go into the per-game rows, the totals into the team records;
// the ranking follows with CScoreSum::BeginPkpfCompostMc.
#include <vector>

#include "engine/export.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

class CMainDataSever;

// Where the item rows of a round row come from and go to: the data manager
// in the program, an in-memory stand-in in tools and tests.
class SUM_API PkpfItemStore {
 public:
  virtual ~PkpfItemStore();
  // Attaches the first `count` items of `row` to its Games list.
  virtual void Load(Rival* row, unsigned short count) = 0;
  virtual void Save(RivalScore* item) = 0;
};

class SUM_API CScoreSumPkpf {
 public:
  // One table's play of an item.
  struct SonItemInfo {
    RivalScore* pFirst = nullptr;   // the first team's item row (may be null)
    RivalScore* pSecond = nullptr;  // the second team's item row (may be null)
    player* pFirstTeam = nullptr;
    player* pSecondTeam = nullptr;
    float difference = 0.0f;        // first score minus second score, a missing row counting 0
  };
  // An item with every table that played it.
  struct ItemInfoScore {
    int item = 0;  // global item number
    std::vector<SonItemInfo> tables;
  };
  // One item of a team.
  struct ItemPkPf {
    int item = 0;
    RivalScore* pScore = nullptr;  // the team's item row (may be null)
  };
  // A team's items.
  struct player_pkPf {
    player* pTeam = nullptr;
    std::vector<ItemPkPf> items;
  };

  explicit CScoreSumPkpf(CMainDataSever* dataSever);
  ~CScoreSumPkpf();

  // Scores the items of the current group's rounds 1 .. doneBout + 1 and
  // saves every item row whose scoring moved; with `store` false nothing is
  // saved (the totals of an earlier round, taken for its places before the
  // rounds since are scored again). Always false; callers ignore it.
  bool SumMp(bool store = true);

  // The scoring itself, on `teams` (`teamCount` records) of `group`.
  static void SumMp(player* teams, int teamCount, const fGroup& group, PkpfItemStore& store);

  CMainDataSever* pDataSever = nullptr;
};
