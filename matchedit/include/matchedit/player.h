#pragma once
// The entrant record and its per-round results: every entrant of a group (an
// individual, a team member or a team record) is one `player`, and owns one
// `Rival` per round, each owning the games of that round (`RivalScore`). Team
// records chain their members through `diskplaer` links; the round board's
// table record `disk` chains the entrants seated at a table the same way.
//
// These are plain records shared by every library: the engine writes result
// and tie-break totals straight into them, so they stay cheap to walk (no
// virtual functions, no hidden allocation beyond their texts).
#include <string>

#include "matchedit/listex.h"
#include "matchedit/records.h"  // PictureBlob
#include "platform/strings.h"

struct player;
struct Rival;
struct structLevel;
struct DeskItem;  // the round board's per-table item (board library)

// Result codes of a round (`Rival::result`) and of a game.
enum RivalResult : unsigned char {
  RESULT_NONE = 0,
  RESULT_WIN = 1,
  RESULT_LOSS = 2,
  RESULT_DRAW = 3,
  RESULT_WITHDRAWN = 4,  // forfeit; sits out every later round
  RESULT_OUT = 5,        // not paired this round
  RESULT_FORFEITED = 6,  // absent; counts toward the automatic-exit limits
};

// One game inside a round (table RivalScore), for rounds of several games.
struct RivalScore {
  int id = 0;            // row id; 0 = not yet stored
  int RivalId = 0;       // id of the owning Rival
  short jcSum = 0;       // game number within the round, from 1
  short order = 0;       // side in this game, as in Rival
  unsigned char result = 0;
  unsigned char warning = 0;
  float score = 0.0f;
  float score1 = 0.0f;   // first additional score of the game
  float score2 = 0.0f;   // second additional score of the game
  short rival = 0;       // unplayed kind of the game, as in Rival
  bool bDel = false;     // the next SaveRivalScore deletes the row
};

// One entrant's record of one round (table Rival). An entrant holds them in a
// doubly linked list in ascending Bout.
struct Rival {
  int id = 0;                   // row id; 0 = not yet stored
  short Bout = 0;               // round number, from 1
  int Seat = 0;                 // table (a member's board); 0 not seated; <0 no table
  unsigned short rival = 0;     // 0 real game, 1 bye, 2 opponent forfeited, 3 opponent is the bye placeholder
  float integral = 0.0f;        // points before this round
  float jf = 0.0f;              // game points of a team match in this round
  float OppScore = 0.0f;        // standings work value, never stored
  short order = 0;              // 0 first mover, 1 or more second mover
  unsigned char result = 0;     // RivalResult
  unsigned char warning = 0;    // fouls (card-game team matches: levels won)
  float score = 0.0f;           // points earned in this round
  unsigned char move = 0;       // 0 none, 1 up-float, 2 down-float
  int compositor = 0;           // place after this round
  CListEx<RivalScore*> Games;  // the round's games in jcSum order, owned
  Rival* prev = nullptr;
  Rival* next = nullptr;

  Rival() = default;
  ~Rival() { ClearGames(); }
  Rival(const Rival&) = delete;
  Rival& operator=(const Rival&) = delete;

  void ClearGames() {
    for (RivalScore* s : Games) delete s;
    Games.clear();
  }
};

// One link of a chain of entrants: a team record's members (in board order of
// the current round) or the seats of one table of the round board. A link
// points at a record it does not own.
struct diskplaer {
  player* pPlayer = nullptr;  // the entrant (null for an empty seat)
  Rival* pRival = nullptr;    // a round record of the entrant (null in the data manager's chains)
  diskplaer* prev = nullptr;
  diskplaer* next = nullptr;
};

// One table of the shown round, as the round board holds it.
struct disk {
  int number = 0;             // table number, 1-based
  int bRepeat = 0;            // 1 when two entrants at the table met before
  int bAdded = 0;             // 1 for a table added during the round for a late entrant
  diskplaer* head = nullptr;  // first seat link (one link per seat, in seat order)
  diskplaer* tail = nullptr;
  DeskItem* prev = nullptr;   // the board view's chain, not a chain of disk records
  DeskItem* next = nullptr;
};

// One leg of a double round robin: the subtotals kept as JSON in column
// `other`. The last two are the standings computation's split sums and are
// not stored.
struct XhLeg {
  float integral = 0.0f;
  float CycleSum = 0.0f;
  int vicSum = 0;
  int DeuSum = 0;
  float Zvic = 0.0f;
  int warningsum = 0;
  int BackBou = 0;
  int Dqhs = 0;
  int victory = 0;
  float VictorySum = 0.0f;  // opponents' points of won matches in this leg
  float DeuceSum = 0.0f;    // opponents' points of drawn matches in this leg
};

// One entrant of the current group (table achievement). Booleans are ints
// (nonzero = true) as every library reads them. Texts are UTF-8.
struct player {
  int id = -1;                 // row id; below 0 = not yet stored
  std::string MYGUID;          // global key of the entrant
  int EntryOrder = 0;          // position of the row in the loaded query, from 0
  int number = 0;              // start number within the group
  int Group = 0;               // id of the entrant's group
  std::string GroupName = " ";  // filled only by the cross-group lists
  std::string name = " ";
  int webLoginID = 0;          // id on the online platform; 0 = not published
  int member_ID = 0;           // member id on the platform
  std::string Aliases;         // second name
  std::string troop;           // team (unit); the "个人" text (string 272) when none
  short iType = 0;             // 0 individual or team member, 1 team record
  int bTroop = 1;              // counts for its team
  int bCompos = 0;             // left out of the ranking
  int bSeeds = 0;              // seeded
  std::string TEL = " ";
  int bSms = 1;                // receives short messages
  std::string IDNumber = " ";
  std::string Native = " ";    // native place (a category for separate rankings)
  int sex = 1;                 // 0 female, nonzero male
  float IRating = 0.0f;        // rating before the event
  float K = 25.0f;             // K factor
  std::string RRating;         // level title
  structLevel* pLevel = nullptr;  // level-list entry of RRating, not owned
  int warning = 0;             // fouls summed over the rounds
  int sumwarning = 0;          // foul count entered by the organiser
  PictureBlob photo;           // passport photo
  int ColorRun = 0;            // signed run of equal sides before the current round
  int ForfeitRun = 0;          // forfeits in a row before the current round
  int ForfeitSum = 0;          // forfeits before the current round
  int ColorBalance = 0;        // first-mover rounds minus second-mover rounds
  int Move1Sum = 0;            // up-floats before the current round
  int Move2Sum = 0;            // down-floats before the current round
  float Auxiliary = 0.0f;      // auxiliary score entered by the organiser
  float zjf = 0.0f;
  float dszjf = 0.0f;
  float integral = 0.0f;       // starting points plus the round scores
  float sumIntegral = 0.0f;
  int DecreasingBou = 0;
  float IRatingSum = 0.0f;
  float Ra = 0.0f;
  float Dp = 0.0f;
  float DpH = 0.0f;
  float DpL = 0.0f;
  float We = 0.0f;
  float WeC = 0.0f;
  float W = 0.0f;
  float DR = 0.0f;
  float Cumulative = 0.0f;
  float SmallMark = 0.0f;
  float MaxDsf = 0.0f;
  float MaxDszf = 0.0f;
  float MinDsf = 0.0f;
  int MinDsfBou = 0;
  float CycleSum = 0.0f;
  float average = 0.0f;
  float average_1 = 0.0f;
  float average_2 = 0.0f;
  float summation = 0.0f;
  float VictorySum = 0.0f;
  float DeuceSum = 0.0f;
  float FailSum = 0.0f;
  float VVictorySum = 0.0f;
  float FFailSum = 0.0f;
  float Berger = 0.0f;
  float Fide = 0.0f;           // points with every unplayed game counted as a draw
  int bUnplayedDraw = 0;       // set by the standings when an unplayed round counted as a draw
  int Bou = 0;                 // games with a result
  int EffectiveBou = 0;
  int vicCSum = 0;             // won matches
  int DeuCSum = 0;             // drawn matches
  int FaiCSum = 0;             // lost matches
  int vicSum = 0;              // won games
  int DeuSum = 0;              // drawn games
  int FaiSum = 0;              // lost games
  int headVic = 0;             // team records: first-board wins
  int headDeu = 0;             // team records: first-board draws
  int headFai = 0;             // team records: first-board losses
  int victory = 0;             // wins as the second mover
  int BackBou = 0;             // games as the second mover
  int ConVic = 0;              // longest run of wins
  float Zvic = 0.0f;
  int Dqhs = 0;
  float headjf = 0.0f;
  float Winrate = 0.0f;
  float qianjf = 0.0f;
  int qianjfsum = 0;
  int qiands = 0;
  int qiandsMc = 0;
  std::string qiandsStr;       // at most 100 characters in the table
  int compositor = 0;          // final place; 32767 = kept out of the ranking
  std::string NewLevel;
  int WorkValue = 0;           // engine work value
  bool CompH = false;          // placed first in the ranking
  float stts = 0.0f;
  int SourceId = 0;
  diskplaer* MemberHead = nullptr;  // team record: member chain, owned links
  diskplaer* MemberTail = nullptr;
  int AbSeriesSum = 0;
  Rival* RivalHead = nullptr;  // round records in ascending Bout, owned
  Rival* RivalTail = nullptr;
  Rival* CurRival = nullptr;   // the record of the current round, or null
  XhLeg XhAssistant[2];        // per-leg subtotals of a double round robin
  float WorkValue2 = 0.0f;     // engine work value
  int bSele = 0;               // selected for printing (reports); no column
  player* prev = nullptr;
  player* next = nullptr;

  player();
  ~player() {
    ClearRivals();
    ClearMembers();
  }
  player(const player&) = delete;
  player& operator=(const player&) = delete;

  // Frees every round record (with its games).
  void ClearRivals() {
    FreeChain(RivalHead, RivalTail);
    CurRival = nullptr;
  }
  // Frees the member chain links (not the members).
  void ClearMembers() { FreeChain(MemberHead, MemberTail); }
  // Appends a round record at the tail of the round list.
  void AppendRival(Rival* r) { LinkTail(RivalHead, RivalTail, r); }
  // Appends a member link at the tail of the member chain.
  void AppendMember(player* m) {
    auto* d = new diskplaer;
    d->pPlayer = m;
    LinkTail(MemberHead, MemberTail, d);
  }
  // The round record of round `bout`, or null.
  Rival* FindRival(int bout) const {
    for (Rival* r = RivalHead; r; r = r->next)
      if (r->Bout == bout) return r;
    return nullptr;
  }
};

// A new record belongs to no team: the text of string 272, "个人".
inline player::player() : troop(pf::LoadStr(272)) {}

// Whether a pair of a card-game (Howell) group has an average percentage: it
// has played a deal. The card scoring counts a pair's deals into
// `EffectiveBou`; a file stored before it did holds 0 there, where a pair
// with a percentage holds one other than 0.
inline bool HasCardPercentage(const player& p) { return p.EffectiveBou > 0 || p.summation != 0.0f; }
