#pragma once
// CArrangedTournament: a team match in which every player meets players of
// the other teams. Teams are formed by the players' `troop`; the rounds come
// from the shipped table "Dks.ini" (sections "D%d-%d" by number of teams and
// team size), or, without a table, from a built-in rotation: team pairs
// rotated every size-th round when teams and sizes are even, else a bounded
// search over the players.
#include <memory>
#include <string>
#include <vector>

#include "engine/export.h"
#include "matchedit/player.h"

class SUM_API CArrangedTournament {
 public:
  // The number of rounds, set by PardonArrang.
  int nRounds = 0;
  // The table file; the program folder's "Dks.ini" by default.
  std::string sFile;
  // The most placements the general search tries before it gives up.
  long long maxAttempts = 200000;

  explicit CArrangedTournament(player* players);
  ~CArrangedTournament();

  // Forms the teams, checks them, finds the schedule and asks for
  // confirmation. True with `section` and nRounds set when the user agreed.
  bool PardonArrang(std::string& section);
  // Fills round `round`; false when the round cannot be filled.
  bool Start(int round);

  struct Team {
    std::string name;
    int colourSum = 0;
    std::vector<player*> members;  // in start-number order
    int rotation = 0;
    std::vector<Team*> met;
    bool taken = false;
  };
  const std::vector<std::unique_ptr<Team>>& Teams() const { return teams_; }

 private:
  void newGroup();
  bool lookupStart(int round);
  bool RotateStart(int round);
  bool SearchStart(int round);
  player* ByCode(const std::string& code) const;

  player* pList_ = nullptr;
  std::vector<std::unique_ptr<Team>> teams_;
  bool built_ = false;
  int players_ = 0;
  int smallest_ = 0;
  size_t rotationTeam_ = 0;
  bool equalSize_ = false;
  bool chosen_ = false;
  std::string section_;
  std::vector<std::pair<Team*, Team*>> pairs_;
};
