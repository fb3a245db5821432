#pragma once
// Competition-wide team rosters with their officials, the referee applications
// that the online platform hands over, and the referee records of a round:
// one record per table (or per board of a team match), with the photos of the
// score sheet and the recognised final position of a go board.
//
// Team records themselves are `player` records (player.h) with iType 1; their
// members hang on them through `diskplaer` links.
#include <string>

#include "matchedit/listex.h"
#include "matchedit/sysdate.h"

// One official of a team roster (table troopS).
struct tRoops {
  int id = 0;              // row id; 0 until stored
  std::string name;
  std::string TEL;
  unsigned char type = 0;  // index into string 289: leader, coach, parent, other
  bool bDel = false;       // marked by the roster editor; UpdataRoots removes it
};

// The roster of one team name used by marked entrants of any group (table
// troop). Owns its officials.
struct tRoop {
  int id = 0;            // row id in troop; 0 until known
  std::string name;      // team name
  int su = 0;            // marked entrants (all groups) with this team name
  CListEx<tRoops*> Members{10};

  tRoop() = default;
  tRoop(const tRoop&) = delete;
  tRoop& operator=(const tRoop&) = delete;
  ~tRoop() {
    for (tRoops* o : Members) delete o;
    Members.RemoveAll();
  }
};

// A referee application fetched from the online platform.
struct WebFereeMes {
  int id = 0;               // the application's platform id
  std::string openid;       // the applicant on the messaging app
  std::string name;         // the referee's name
  std::string phone;
  unsigned char state = 0;  // 1 accepted, any other value not accepted
  unsigned char stateReceived = 0;  // the state on arrival (set by the referee page)
  unsigned char type = 0;   // kind of application; 2 referee
  SYSTEMTIME create_time;   // when it was made
};

// Referee result codes of RefereeArrange::result.
enum RefereeResult : short {
  REFEREE_NONE = 0,
  REFEREE_FIRST_WINS = 1,    // "先胜"
  REFEREE_FIRST_LOSES = 2,   // "先负"
  REFEREE_DRAW = 3,          // "和局"
  REFEREE_FIRST_FORFEIT = 4, // "先弃"
  REFEREE_SECOND_FORFEIT = 5,// "后弃"
  REFEREE_BOTH_FORFEIT = 6,  // "双弃"
};

// One photo of a referee's result (table RefereeImag).
struct RefereeImagPath {
  int id = 0;           // row id; 0 = new
  bool isDel = false;   // to be deleted by the next save
  std::string sWebpath; // the photo's address on the platform
};

// The recognised final position of a go board (table ChessRecognition).
struct ChessRecognition {
  std::string sWebpath;  // address of the recognised board image
  std::string sgf;       // the game record
  std::string goMatrix;  // the board as a matrix text
  std::string goCount;   // the counting result
};

// The referee's record of one table of a round (table arrange). Owns its
// photos.
struct RefereeArrange {
  int id = 0;          // row id; 0 = not yet stored
  int Group = 0;       // the group's id on the online platform
  int Bout = 0;        // round
  int Seat = 0;        // table (the team match's table in team groups)
  int Seat1 = 0;       // board within the team match, from 1; 0 in individual groups
  float p1 = 0.0f;     // points of the first entrant
  float p2 = 0.0f;     // points of the second entrant
  short result = 0;    // RefereeResult
  std::string Referee; // who entered the result
  std::string tel;
  std::string device_id;  // electronic board that reported the game
  std::string chess_id;   // game id on that board
  unsigned char exchange = 0;  // the entrants sat on exchanged sides
  CListEx<RefereeImagPath*> Images{10};
  std::string update;  // time of the last change as the platform reported it
  ChessRecognition Recognition;

  RefereeArrange() = default;
  RefereeArrange(const RefereeArrange&) = delete;
  RefereeArrange& operator=(const RefereeArrange&) = delete;
  ~RefereeArrange() { ClearImages(); }

  void ClearImages() {
    for (RefereeImagPath* e : Images) delete e;
    Images.RemoveAll();
  }
};
