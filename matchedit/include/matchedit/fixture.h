#pragma once
// Builds competition files for tests and benchmarks: a new file is made the
// way the program makes one (template copy, schema script), then filled with
// groups and, through the owners' hooks, entrants, rounds and results.
#include <functional>
#include <string>
#include <vector>

#include "matchedit/export.h"

class CDateBise;
struct player;

namespace me::fixture {

// One group row as the group wizard would store it.
struct GroupSpec {
  std::string name;        // empty: "第N组"
  short BpType = 0;        // pairing system
  short ToopType = 0;      // team kind
  short BsType = 0;
  short Bout = 7;          // planned rounds
  short doneBout = 0;      // rounds made
  unsigned char bXhIco = 0;
  short ordinal = -1;      // -1: its position among the groups built
};

struct Spec {
  std::string title = "测试比赛";
  int groups = 1;                 // groups made from `group` when `groupList` is empty
  GroupSpec group;                // template of every generated group
  std::vector<GroupSpec> groupList;
  int currentGroup = 0;           // index of the group the competition record names
  // Called once per group after its rows exist (inside the build transaction),
  // to add entrants, rounds and results. False aborts the build.
  std::function<bool(CDateBise& db, int groupIndex, int groupId)> perGroup;
};

// Makes a new competition file at `path` (an existing file is replaced) from
// the template "create.aef" and the schema script "create_Test.ini" of the
// program folder, and leaves it open in `db`. False when a step failed.
ME_API bool CreateCompetitionFile(CDateBise& db, const std::string& path);

// Adds one group: its [Group] row and its GroupParameter row. The new id, or 0.
ME_API int InsertGroup(CDateBise& db, const GroupSpec& g, int index);

// A new file with the groups of `spec`, in one transaction; open in `db`.
ME_API bool BuildCompetition(CDateBise& db, const std::string& path, const Spec& spec);

// ---- entrants, rounds and results ----

// Entrants of one group with the results of their first rounds, as the
// program would have stored them (achievement rows, Rival rows, games).
struct EntrantsSpec {
  int players = 16;           // individuals, numbered 1..players
  int teams = 0;              // team names "队1".."队N" dealt round-robin; 0: no teams ("--")
  bool teamRecords = false;   // also one stored team record (iType 1) per team name
  int rounds = 0;             // rounds 1..rounds paired and with results
  bool games = false;         // one RivalScore game per paired round record
  int photoBytes = 0;         // bytes of a photo per entrant (0: none)
  unsigned seed = 1;          // results are drawn from this seed
};

// Adds the entrants of `spec` to group `groupId` and returns their ids in
// number order (empty when a statement failed).
ME_API std::vector<int> AddEntrants(CDateBise& db, int groupId, const EntrantsSpec& spec);

// Adds the entrants of the list `head`, whose rounds were paired and played
// in memory, in list order, then every round's records together (and with
// `games` one game per seated record). Their ids in list order (empty when
// a statement failed).
ME_API std::vector<int> AddPlayedEntrants(CDateBise& db, int groupId, const player* head, bool games = false);

}  // namespace me::fixture
