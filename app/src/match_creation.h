#pragma once
// Creating the match of a group from its entry list, and clearing it again.
// One class serves both rosters: the individual roster hands it the player
// list, the team roster the team-record list. The pairing engines sit behind
// MatchEngines so that the systems whose engine has not joined yet are
// offered greyed, and tests script them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainDataSever;
class CompetitionService;
struct fGroup;
struct player;

// What the match-creation page collects.
struct CreateGameChoice {
  int system = 0;          // 0 points, 1 single / 2 double round robin, 3 single / 4 double knockout
  int firstSide = 0;       // first-round side rule (combo index)
  int principle = 0;       // pairing principle (combo index)
  int secondCycle = 0;     // 0 reversed, 1 repeated
  int evite = 0;           // same-team rule
  int ratingToPoints = 0;  // starting points from the level title
  int secondSide = 0;      // second-round side rule (TowOrder)
  int byeLast = 1;         // the bye table goes last
  int knockRounds = 0;     // k: smallest with 2^k >= entrants
  int bracket = 1;         // 2^k
  int rounds = 0;          // the system's rounds (-1 for the points system)
};

// The page's arithmetic over the entrant count.
struct CreateGameCounts {
  int entrants = 0;
  int k = 0;               // knockout rounds
  int size = 1;            // bracket size
  int d = 0;               // single round-robin rounds
  bool singleOffered = true;
  bool doubleOffered = true;
  bool knockoutOffered = true;
  static CreateGameCounts For(int entrants, bool teamGroup);
  // The rounds of a system: -1 points, d, 2d, k.
  int RoundsFor(int system) const;
  // The system actually kept when `system` is not offered.
  int Fallback(int system) const;
};

// The pairing engines the creation uses. The base pairs the first
// points-system round with the engine's first-round pairer; every other
// engine joins by overriding its Has/Run pair.
class MatchEngines {
 public:
  virtual ~MatchEngines();
  // Points system, round `round`: 1 paired.
  virtual int PairFirstRound(CMainDataSever& dm, fGroup& g, player* list, const CreateGameChoice& c,
                             int round);
  // Round robin: pairs round r into each entrant's current record; the
  // engine keeps the previous round's tables until CycleEnd.
  virtual bool HasCycle() const { return false; }
  virtual bool CycleRound(player* list, int round, int byeLast);
  virtual void CycleEnd() {}
  // Knockout: the first round of the bracket.
  virtual bool HasEliminate() const { return false; }
  virtual bool Eliminate(player* list);
  // Fixed team-tournament schedule: `sTrxh` in, round count out.
  virtual bool HasTournament() const { return false; }
  virtual bool TournamentPrepare(player* list, std::string& sTrxh, int& rounds);
  virtual bool TournamentRound(int round);
  // Howell movement of card-game teams: the round count, 0 when none.
  virtual bool HasHowell() const { return false; }
  virtual int HowellPrepare(player* teams, int dealing, std::string& sTrxh);
  virtual bool HowellRound(int round);
  // Numbering: computer draw and quick numbering; non-zero when numbered.
  virtual bool HasComputerDraw() const { return false; }
  virtual int ComputerDraw(player* list, int curBout, int bpType, int toopType);
  // Computer numbering of the teams; when the organiser chose team forming
  // (`mode` 2) the drawn order of the players comes back in `order`.
  virtual int ComputerDrawTeams(player* teams, int curBout, int bpType, int toopType, player* players,
                                std::vector<player*>& order, int& mode);
  virtual bool HasQuickNumbering() const { return false; }
  virtual int QuickNumbering(player* list);
  // Whether the sheet may offer system `system`.
  bool Offers(int system) const;
};

// The engines in use; the default is the base above.
MatchEngines& GetMatchEngines();
// Replaces them (nullptr: back to the base).
void SetMatchEngines(std::unique_ptr<MatchEngines> engines);

class CMatchCreator {
 public:
  CMatchCreator(CMainDataSever& dm, fGroup& group, MatchEngines& engines);

  // The sheet "创建比赛": false unless finished. `team` for team groups.
  std::function<bool(CreateGameChoice& c, int entrants, int bpType, int towOrder, bool team)> runSheet;
  // The Howell dialog: dealing method and boards-per-set index; false on cancel.
  std::function<bool(int& dealing, int& boardsIndex)> runHowell;
  // The match exists: the roster posts the pane switch and the publish question.
  std::function<void(int bpType)> created;
  // A team short of members is shown to the user.
  std::function<void(player* team)> selectTeam;
  // The open competition: a match paired there is stored with the standings
  // its recalculation gives before any result (none when unset).
  CompetitionService* service = nullptr;

  // Button 1084 with no match yet; 1 created (rounds stored).
  int CreateIndividual();
  int CreateTeam();
  // Button 1084 of a started group: asks, backs the file up and deletes every
  // round. 1 cleared, 0 kept.
  int Clear();

  // The steps, public for the team roster and the tests.
  // Backup, the system into the group record and both statements. False when
  // a statement failed; memory is then as before.
  bool StoreSystem(const CreateGameChoice& c, bool team);
  // Pairs the chosen system after StoreSystem. 1 when every round was stored.
  int PairSystem(const CreateGameChoice& c, bool team);
  int RoundRobin(player* list, const CreateGameChoice& c, bool team);
  // StoreSystem and PairSystem as one transaction: a pairing that fails
  // part way leaves the file, the group and its entrants as they were and
  // says so; only a match stored whole is reported as created. 1 created.
  int StoreAndPair(const CreateGameChoice& c, bool team);
  // The fixed schedules: stores Bout and sTrxh, bound.
  bool StoreSchedule(int rounds, const std::string& sTrxh);

 private:
  int Tournament();
  int fixedRounds(int count, const std::function<bool(int)>& pairRound);
  int Howell();
  void teamOrders(bool team);
  bool storeStandings();
  void notify();

  CMainDataSever& dm_;
  fGroup& g_;
  MatchEngines& eng_;
  int failedRound_ = 0;  // the round being paired when a pairing stopped
};
