#pragma once
// CScoreSum: a group's standings. From the per-round result rows of the
// entrants it computes every entrant's totals, opponent-based tie-break
// values, total score and rating change, then ranks the entrants by the
// group's primary criterion and its chosen tie-break methods. It works only
// on the data manager's in-memory records and writes its results into them;
// the caller saves the entrants afterwards.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/export.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

class CMainDataSever;

// One opponent of an entrant in the strong-opponent cache.
struct PlayDsNode {
  player* pRival = nullptr;  // the opponent
  bool bUsed = false;        // consumed by an earlier application of the criterion
  int mc = 0;                // the opponent's rank when the list was built
};

// The opponents of one entrant for the strong-opponent criterion, built once
// per computation and kept until DeleAllPlayDs.
struct PlayDs {
  player* pPlayer = nullptr;
  std::vector<PlayDsNode> Rivals;  // ordered by the opponent's rank, best first
  PlayDs* prev = nullptr;
  PlayDs* next = nullptr;
};

// One ranking criterion: a tie-break code (0..41 as in the group's list) or
// one of the engine's own keys below, and its direction.
struct CompostType {
  int code = 0;
  bool bDesc = true;
};

// An entrant being ranked, with the running state of the repeated criteria.
struct integralplayer {
  player* pPlayer = nullptr;
  float value = 0.0f;  // running value of the round-by-round decrement
  short step = 0;      // rounds taken by the round-by-round decrement
};

// Entrants equal on every criterion applied so far.
struct integralGroup {
  float key = 0.0f;
  std::vector<integralplayer*> nodes;
};

// A bucket being refined: its sub-buckets in rank order and the criterion to
// apply to them next (an index into the criteria list).
struct DfGroup {
  std::vector<integralGroup> groups;
  std::size_t next = 0;
};

// A category ranked on its own (sex, team, native place, ... or everyone).
struct TROOPGroup {
  std::string text;
  std::vector<integralplayer*> nodes;
};

class SUM_API CScoreSum {
 public:
  // Keys of the engine's own that come before the group's tie-break methods.
  static constexpr int kKeyCompH = 100;    // placed first by the organiser
  static constexpr int kKeyTotal = 101;    // total score
  static constexpr int kNoValue = -20000;  // a repeated criterion has no further value
  static constexpr int kLeftOut = 32767;   // rank of an entrant kept out of the ranking

  explicit CScoreSum(CMainDataSever* dataSever);
  ~CScoreSum();
  CScoreSum(const CScoreSum&) = delete;
  CScoreSum& operator=(const CScoreSum&) = delete;

  // Totals, tie-break values, total scores, rating changes and ranks of the
  // entrants of `list` (players, or team records with `members` the players).
  void BeginSum(player* list, BYTE curBout, BYTE sumBout, fGroup* group, structDp* dpList,
                player* members);
  // Keeps the round tables and seat indexes from one computation of this
  // object to the next, as when the standings after several rounds are
  // taken one after another: a later computation takes the rows again from
  // the records (their values may have moved), and builds everything anew
  // when the lists or a chain of records are no longer those it was built
  // from. The entrants' names must stay as they are meanwhile.
  void KeepRoundTables() { keepTables_ = true; }

  // The places after each of rounds `from` .. `last` of a group of
  // individuals, as the standings after that round give them (the rounds
  // before it closed, it current, its results and those before counted):
  // each entrant's record of that round takes its place. The rounds are
  // taken side by side, each on copies of the entrants and their records,
  // which stay as they are but for those places. False, with nothing
  // changed, where that does not give what the rounds taken one after
  // another give: teams, games loaded per round, a ranking that reads the
  // places of a round before, an entrant without a record of one of the
  // rounds. The caller then takes them one after another. The copies, and
  // the round tables built on them, are kept for the next call.
  // `beside`, when given and the rounds are taken apart, runs once the
  // copies are made, with the workers for its own parts, while the rounds
  // are ranked on threads of their own; the places go into the records
  // after it. It may rank `list` itself, but not at a round whose ranking
  // reads the places of a round before, and touches nothing but `list` and
  // its records. Without `ready` it runs on the calling thread. With both,
  // it runs on a thread of its own; each round's places go into its
  // records as soon as that round is ranked, and the calling thread then
  // calls ready(round), once a round, in the order the rounds come ready:
  // work that needs those places (storing them) goes on while the other
  // rounds, and `beside`, are still being taken. ready(0) comes first, as
  // soon as the rounds are under way, for what the rest needs readied.
  // `ready` must only read `list` and its records, but for the places of
  // the rounds handed to it, and must not touch what `beside` writes.
  static bool PlacesOfRounds(player* list, int from, int last, fGroup* group, structDp* dpList,
                             const std::function<void()>& beside = {},
                             const std::function<void(int round)>& ready = {});
  // The same for a team match (BeginSumTournamentToop) with the latest
  // round current: the places of the members' records of rounds from ..
  // last, each round taken on copies of the teams, the members and all
  // their records as making that round current leaves them. The teams'
  // records are left to the latest round's ranking: `alongside`, when
  // given, takes it on the model itself while the rounds are taken (it
  // must touch nothing but the model's entrants and records), else the
  // caller takes it next. False, with nothing changed and `alongside` not
  // run, where that would not give what the rounds taken one after another
  // give, and for a field of a few hundred members, which the copies would
  // only slow down.
  // `ready`, when given with `alongside`, is called on the calling thread
  // as PlacesOfRounds calls it (ready(0) first, then each round once its
  // members' places are in their records), while the copies and the
  // rankings run on a thread of their own with the workers.
  static bool PlacesOfTeamRounds(player* teams, player* members, int from, int last, fGroup* group,
                                 structDp* dpList, const std::function<void()>& alongside = {},
                                 const std::function<void(int round)>& ready = {});
  // Frees the copies PlacesOfRounds and PlacesOfTeamRounds keep (the next
  // call makes them again).
  static void LetGoOfRoundCopies();

  // Knockout groups: totals, opponent values, total scores and rating
  // changes over the group's planned rounds, without a ranking (the bracket
  // decides places, so every `compositor` stays as it was).
  void BeginEliminate(player* list, fGroup* group, structDp* dpList);
  // Ranks the entrants that had a table in rounds first .. first + count - 1
  // by their wins there, from `firstRank` on (competition ranking; equal
  // wins keep list order). Entrants without such a game are left alone.
  void BeginEliminate(player* list, int first, int count, int firstRank);
  // Team-match groups: team totals from the members' games (a team's points
  // are its members' game points), the members' own standings, then the
  // teams' ranking and, for team kind 1, the members' ranking.
  void BeginSumTournamentToop(player* teams, BYTE curBout, BYTE sumBout, fGroup* group,
                              structDp* dpList, player* members);
  // Card-game team events: the first ranking only, on the values the item
  // scoring (CScoreSumPkpf) and earlier computations left in the records.
  void BeginPkpfCompostMc(player* teams, fGroup* group, structDp* dpList);
  // Grade titles by rank: each grade row, in list order, gives its title to
  // the entrants ranked above the previous row's bound and at most its own.
  // False for an empty list.
  static bool SumGrade(player* list, stuctGrade* grades);

  BYTE CurBout = 0;
  BYTE SumBout = 0;
  player* pList = nullptr;
  player* pMemberList = nullptr;
  fGroup* pGroup = nullptr;
  float MaxIntegral = -1.0f;
  float MaxMemberIntegral = -1.0f;
  float MinIntegral = -1.0f;
  float MinMemberIntegral = -1.0f;
  int iMinimum = 0;
  int iMaximal = 0;
  int ManSum = 0;
  int WomanSum = 0;
  int iThs = 0;
  structDp* pDpList = nullptr;
  PlayDs* PlayDsHead = nullptr;
  PlayDs* PlayDsTail = nullptr;
  CMainDataSever* pDataSever = nullptr;

 protected:
  // The record of pList named `name`, or null.
  player* FindToop(const std::string& name) const;

 private:
  friend class ScoreSumProbe;  // the tests reach single steps through it

  // Takes the arguments of a computation and clears the extreme values.
  void Setup(player* list, BYTE curBout, BYTE sumBout, fGroup* group, structDp* dpList,
             player* members);
  // Raises MaxIntegral and lowers MinIntegral (non-zero points only) by `e`.
  void KeepExtremes(const player* e, bool& minSet);
  // What follows the opponent values for one entrant of pList: its foul
  // deduction, total score and (not for team records) rating change.
  void FinishEntrant(player* e);
  // The same for a member of a team: the members' settings and top points.
  void FinishMember(player* m);

  // A member of a team record with its row of one round.
  struct MemberRow {
    player* pPlayer;
    Rival* pRival;
  };
  // One round record copied out of its entrant's chain, with the opponent
  // at its table resolved once. The fields carry the record's own names so
  // that one piece of code reads either form.
  struct FlatRow {
    Rival* src;              // the record itself (its work values are written there)
    int Seat;
    float integral;
    float jf;
    float score;
    std::int32_t oppRow;     // the opponent's row in the opponent table, -1 for none
    std::uint32_t oppWho;    // the opponent's entrant index in that table
    mutable float OppScore;  // the record's opponent value, while the table holds it
    short Bout;
    unsigned short rival;
    short order;
    unsigned char result;
    unsigned char warning;
    bool oppBye;             // the opponent is the bye placeholder
  };
  // What an opponent's values are read from, once they are final.
  struct OppValues {
    float integral;
    float zjf;
    float Fide;
    float IRating;
    float summation;
    int sex;
  };
  // The round records of every entrant of a list in flat arrays, built once
  // per computation in one walk of the chains (several chains at a time, so
  // the scattered records are fetched side by side; a large list in parts
  // side by side). The totals and opponent values walk these arrays instead
  // of the chains.
  class RoundTable {
   public:
    void Build(player* head);
    // The rows taken again from their records when `head`'s list and every
    // entrant's chain of records are still those the table was built from
    // (`seatsMoved` set when a row's round or table changed); false, with
    // the table left to be built anew, when they are not.
    bool Refresh(player* head, bool& seatsMoved);
    // The entrant's index, or -1 when it is not in the list.
    int IndexOf(const player* e) const;
    std::size_t Size() const { return who.size(); }
    const FlatRow* Begin(int i) const { return rows.data() + start[static_cast<std::size_t>(i)]; }
    const FlatRow* End(int i) const { return rows.data() + start[static_cast<std::size_t>(i) + 1]; }
    void TakeValues();     // every entrant's values except the total score
    void TakeSummation();  // every entrant's total score

    std::vector<player*> who;
    std::vector<std::uint32_t> start;  // first row of each entrant, the row count at the end
    std::vector<FlatRow> rows;
    std::vector<OppValues> values;
    const RoundTable* oppTable = nullptr;  // where the rows' opponents were resolved
    // Every row's opponent value was written here as well as into its record,
    // and every later change goes to both.
    bool oppScoresHeld = false;

   private:
    // The rows of entrants [from, to) onto the end of `out`, each entrant's
    // first row (counted in `out`) into `start`.
    void Walk(std::size_t from, std::size_t to, std::vector<FlatRow>& out);
    std::vector<std::pair<const player*, std::uint32_t>> slots_;  // open addressing
    std::size_t mask_ = 0;
    mutable std::size_t next_ = 0;  // the entrant after the last one asked for: lists are walked in order
  };

  // The round rows of a list by round and table, so that an opponent is
  // found without walking the list; rows of one table keep list order. Built
  // once per computation: tables of a round are cells of one flat array
  // (a binary search over sorted keys only when table numbers are too
  // scattered for that).
  class SeatIndex {
   public:
    // A seated row: its index in the list's round table and its entrant's.
    struct Entry {
      std::uint32_t row;
      std::uint32_t who;
    };
    // A seated row as the callers read it.
    struct Hit {
      player* pPlayer = nullptr;  // null for none
      Rival* pRival = nullptr;
      bool bye = false;           // the entrant is the bye placeholder
    };
    void Build(const RoundTable& table, int sumBout);
    Hit Read(const Entry& x) const {
      return Hit{table_->who[x.who], table_->rows[x.row].src, bye_[x.who] != 0};
    }
    player* Player(const Entry& x) const { return table_->who[x.who]; }
    bool Bye(const Entry& x) const { return bye_[x.who] != 0; }
    // The rows seated at table `seat` of round `bout`.
    std::pair<const Entry*, const Entry*> At(int bout, int seat) const;

   private:
    // A seated row with its round and table, as Build gathers them.
    struct Seated {
      int bout;
      int seat;
      Entry e;
    };
    const RoundTable* table_ = nullptr;
    std::vector<char> bye_;  // per entrant of the table
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> first_;  // dense: cell -> first entry, one past the last cell at the end
    std::vector<std::uint64_t> keys_;   // sparse: the sorted key of each entry
    int maxBout_ = 0;
    int maxSeat_ = 0;
    bool dense_ = false;
  };

  // ---- totals (standings computation) ----
  void SumScore(player* e);
  // SumScore with the entrant's table and row already known (`t` null: its
  // chain is walked).
  void SumScoreIn(player* e, const RoundTable* t, int i);
  // Every entrant of the list is an individual in list order in the flat
  // table, and its totals read only its own rows.
  bool PlainList() const;
  void SumScoreOneGame(player* e, const RoundTable* t, int i, int& played);
  void SumScoreGames(player* e, int& played);
  void SumScoreDoubleCycle(player* e);
  void SumZdScore(player* e, float top, BYTE formula, BYTE allWins);
  void LevelScoreSum(player* e);
  void DeductFouls(player* e, BOOL on, BYTE type, float perFoul);
  std::vector<MemberRow> SetStirDiskplaer(player* team, int round) const;
  structDp* FindDp(int difference) const;
  // FindDp's answer for every difference up to the list's largest bound,
  // made by Setup for the list it was given (dpFor_).
  void IndexDp();
  std::vector<structDp*> dpAt_;
  const structDp* dpFor_ = nullptr;
  structDp* dpLast_ = nullptr;

  // ---- opponent-based values ----
  void SumRival(player* e);
  // SumRival of every entrant of the list; a large list of individuals whose
  // rows are all in the flat table is summed in parts side by side (each
  // entrant's values are its own and read only what was taken before).
  void SumRivals();
  // SumRival with the entrant's flat table and row already known (`flat`
  // null: looked up), counting an entrant summed from flat rows in `flatCount`.
  void SumRivalIn(player* e, const RoundTable* flat, int at, std::size_t& flatCount);
  void SumRivalDoubleCycle(player* e);
  float SumSvon(float value, const Rival* own, const Rival* opp) const;
  void SumRivalChile(player* e, player* o, int round, float& out);
  void SumheadRivalChile(player* e, float& points, float& rate, int& wins, int& draws,
                         int& losses) const;
  void SumAbSeries(player* e, const Rival* own, const Rival* opp) const;
  void RateGame(player* e, player* o, const Rival* own, const Rival* opp, BOOL decrement,
                bool addRatings);
  // The same from the opponent's rating and sex and the two results
  // (`oppResult` -1 when the opponent has no row).
  void RateResult(player* e, float oRating, int oSex, int ownResult, int oppResult,
                  BOOL decrement, bool addRatings);

  // ---- ranking ----
  void BeginCompost(BYTE second);
  void CompostMc(DfGroup& part, const std::vector<CompostType>& list, int first, BYTE second);
  DfGroup CompostGroup(const std::vector<integralplayer*>& nodes,
                       const std::vector<CompostType>& list, std::size_t criterion, BYTE second);
  float CompostZs(integralplayer* node, const std::vector<integralplayer*>& bucket, int code,
                  BYTE second, bool& exhausted);
  float HeadToHead(player* p, const std::vector<integralplayer*>& bucket, int code, BYTE second);
  // Decides two entrants tied before a head-to-head criterion from their own
  // games: the one ahead gets `rank`, the other `rank` + 1. Returns 1 or 2
  // for the first or the second ahead, 0 when undecided. Nothing in the
  // ranking itself calls it.
  BYTE CompostZs(const std::vector<integralplayer*>& nodes, const CompostType& criterion, int count,
                 int rank);
  bool EncounterInterl(const std::vector<integralplayer*>& bucket) const;
  void QianDsMc(std::vector<TROOPGroup>& categories, const std::vector<CompostType>& list,
                int first, BYTE second);
  float sumMinDsf(player* p) const;
  float sumQianJf(player* p) const;
  float sumQianDs(player* p, bool& exhausted);
  float RoundDecrement(integralplayer* node, BYTE second);
  PlayDs* GetPlayDs(player* p, BYTE winsOnly);
  void DeleAllPlayDs();
  float SumDsfCf(player* p, BYTE losses);
  void SumDsZdf(player* p);

  // ---- finding opponents ----
  // The round tables and seat indexes of both lists, and every row's opponent.
  void BuildSeatIndex();
  // The table holding `e`'s rows whose opponents were resolved the way
  // `members` asks, with `e`'s index in it; null when there is none.
  const RoundTable* FlatFor(const player* e, bool members, int& index) const;
  // Any table holding `e`'s rows.
  const RoundTable* RowsOf(const player* e, int& index) const;
  // Copies the entrants' values that opponents read, once the totals are final.
  void TakeValues();
  // The opponent of `e` in row `r` (same round and table) among the players
  // (members = true) or the entrant list; {null, null} when there is none.
  std::pair<player*, Rival*> FindOpponent(const player* e, const Rival* r, bool members) const;
  // The same row with its flags; a hit without a player when there is none.
  SeatIndex::Hit FindOpponentEntry(const player* e, const Rival* r, bool members) const;
 public:
  // The bye placeholder's name, blanks ignored.
  static bool IsByeName(const std::string& name);

 private:
  bool OpponentsAreMembers(BYTE second) const;
  // The ranking of `group` reads places of rounds before the one ranked.
  static bool ReadsEarlierPlaces(const fGroup& group);
  bool Met(const player* p, const player* q) const;

  BYTE ranking_ = 0;  // the ranking in progress: 0 the first, 1 the members'
  RoundTable roundsList_;
  RoundTable roundsMembers_;
  int closed_ = 0;               // the rounds closed: the group's, unless closedRounds_ says
  int closedRounds_ = -1;        // the rounds closed for a round taken apart (PlacesOfRounds)
  bool keepTables_ = false;      // KeepRoundTables
  bool tablesKept_ = false;      // the tables and seat indexes were built by a kept computation
  bool valuesTaken_ = false;     // the tables' values hold while opponent values are summed
  bool summationTaken_ = false;  // the tables' total scores hold while ranking
  std::size_t flatRivals_ = 0;   // entrants whose opponent values went through the flat rows
  SeatIndex seatsList_;
  SeatIndex seatsMembers_;
  std::unordered_map<const player*, PlayDs*> playDsByPlayer_;
};
