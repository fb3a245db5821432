#pragma once
// The working records of a group's settings pages. Each is owned by the page's
// host (a wizard, the group editor, the recalculation dialog, the rule-set
// designer); the pages edit them and never touch the competition file, so the
// host decides on OK or Cancel whether the values reach the group.
#include <string>

#include "matchedit/listex.h"

struct BoutUpPoints;

// Competition system, team kind, points and pairing presets of a group. Each
// field mirrors the [Group] or GroupParameter column of the same name unless
// said otherwise.
struct MatchMethodRecord {
  int Bout = 0;            // planned rounds
  short doneBout = -1;     // the group's doneBout; -1 while the group does not exist yet
  short BpType = 0;        // competition system: position in the system list
  short BsType = 0;        // 1 for a team event
  short ToopType = 0;      // team kind; 1 for systems 5 and 6
  int iThs = 0;            // players per team, at least 2
  unsigned char bTmcType = 0;  // colour order of a fixed-board team (0..2)
  unsigned char bXhIco = 0;    // colour display
  int bNullDn = 0;
  int bOnly = 0;
  unsigned char bTowXh = 0;
  unsigned char bArrangeLj = 0;
  unsigned char bArrangeLy = 0;
  unsigned char jusum = 0;    // two games of a pairing scored together as one match
  unsigned char CoachNo = 0;  // a drawn team match: board 1's winner gets one match point more
  float victory = 2.0f, deuce = 1.0f, fail = 0.0f;        // first mover
  float victory_h = 2.0f, deuce_h = 1.0f, fail_h = 0.0f;  // second mover
  float victory_c = 2.0f, deuce_c = 1.0f, fail_c = 0.0f;  // match points
  std::string sTrxh;  // systems 5/6: the movement's section; fixed boards: custom colours
  unsigned char xhBalance = 0;
  int bTowHighXh = 0;
  unsigned char TowOrder = 0;
  unsigned char pkScore = 0;  // card-game score form, or deals per set minus one (system 6)
  int bWaiverCp = 0;
  int bUpXhys = 0;
  int bReScoreAll = 0;  // no column: rescore every played round on save
  int HighCHRound = 0;  // 1..200
  int eventType = 0;    // game type
  unsigned char Multibureau = 0;  // 0 one game per pairing, 1 two games
};

// How a group's entrants are ranked: mode, tie-break methods, bye and foul
// settings, and the advanced switches. On the second ranking page the [Group]
// fields stand for the columns with the suffix 1.
struct RankingMethodRecord {
  int iMaximal = 0;
  int iMinimum = 0;
  unsigned char bGmcType = 0;  // 0 by total score, 1 by points
  int bSex = 0;                // rank separately by a category
  unsigned char bNumberPm = 0;
  short ifbjb = 0;             // the category
  unsigned char bSumScore = 0;
  unsigned char bVictory = 0;
  int bNegative = 0;
  int bBoutNull = 0;           // a bye brings an opponent score
  unsigned char bBoutNullType = 0;  // 0..7
  float fBoutNulldat = 0.0f;
  int rounds = 0;              // no column: planned rounds; 0 on the second ranking page
  CListEx<BoutUpPoints*>* UpPoints = nullptr;  // no column: the host's bye-points list, or none
  unsigned char fide = 0;
  int warning_kf = 0;          // deduct for fouls
  unsigned char warning_type = 0;  // what the deduction is taken from (0..2)
  float warning_dat = 0.0f;
  int RankStart = 1;
  int bPtf = 1;                // use tie-break methods
  std::string sPtfFormat;      // chosen tie-break codes, each followed by ';'
  int bDecrement = 0;
  unsigned char bDecreWay = 0;
  unsigned char bDecrMethod = 0;
  unsigned char bDecrType = 0;
  unsigned char RatingType = 0;
  unsigned char TPT = 0;       // specified board (second ranking page)
  unsigned char qiandsType = 0;
  float MinIRating = 0.0f;
  unsigned char Berger_type = 0;
};

namespace es {

// A rule set's ranking values replace a page's record except its planned
// rounds and its bye-points list, which belong to the group.
inline void CopyRankingRules(const RankingMethodRecord& from, RankingMethodRecord& to) {
  int rounds = to.rounds;
  CListEx<BoutUpPoints*>* list = to.UpPoints;
  to = from;
  to.rounds = rounds;
  to.UpPoints = list;
}

}  // namespace es
