#pragma once
// The working blocks of the new-competition wizard besides the match-method
// and ranking records: basic information, team ranking, automatic withdrawal,
// time and place. Each page edits its block through a pointer its host sets;
// the host writes the blocks to the competition file.
#include <string>

#include "eventsetup/MethodRecords.h"

// A calendar date as year, month and day; 0/0/0 when unset.
struct YmdDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Basic information of a new competition.
struct Step1Data {
  std::string title;    // the competition's name, also the file name
  std::string folder;   // the folder the file goes to
  std::string partner[4];     // organiser texts of partner kinds 10, 11, 12, 13
  std::string commission[3];  // committee texts of kinds 29, 14, 15
  unsigned char iScale = 0;
  std::string linkMan;
  std::string contact;
};

// How a team's (or a club's) place is computed from its members.
struct Step4Data {
  int bChampion = 0;
  unsigned char bTmcType = 0;  // 1 place sum, 0 total score sum, 2 points sum
  int iThs = 2;                // counted members (men when counted separately)
  int iThs1 = 2;               // counted women
  unsigned char iTheSele = 0;  // 0 one count, 1 men and women apart
  unsigned char iThsType = 0;  // teams of unequal size: 0 all, 1 best or none, 2 best or all
  int perGroup = 0;            // no column: counted per group
  int bTdPtf = 0;
  int groupSum = 0;            // no column: counts summed over the sub-groups
  int multiGroup = 0;          // no column: the multi-group controls are offered
  unsigned char compositorType = 0;
};

// The team-ranking method a game type starts with: go adds up its members'
// total scores (the method made for it), every other game their places.
// A game type below 0 is stored before any was chosen and reads as go.
inline unsigned char SportTeamMethod(int eventType) { return eventType == 1 || eventType < 0 ? 0 : 1; }

// Automatic withdrawal rules.
struct Step5Data {
  int AutoExit = 0;
  unsigned char AuExforfei = 0;   // consecutive forfeits
  unsigned char AuExforfei2 = 0;  // forfeits in all (GroupParameter.AuExforfei)
  unsigned char AuExBout = 0;
  unsigned char AuExBoutTerm = 0;
  float AuExBoutScore = 0.0f;
  float AuExBoutScore1 = 0.0f;    // GroupParameter.AuExBoutScore
  unsigned char AuExMcBout = 0;
  unsigned char AuExMcBoutTerm = 0;
  int AuExMcBoutScore = 0;
  int AuExMcBoutScore1 = 0;       // GroupParameter.AuExMcBoutScore
  int bTsNoRanking = 0;
};

// Where and when.
struct Step6Data {
  std::string add;   // detailed address
  std::string time;  // the date text reports print
  YmdDate matchStart, matchEnd, regStart, regEnd;
  std::string province_Txt, city_Txt, county_Txt;
  int province_id = -1, city_id = -1, county_id = -1;
};

// The new-competition wizard's working record.
struct NewCompeteData {
  Step1Data step1;
  MatchMethodRecord match;
  RankingMethodRecord ranking;
  Step4Data step4;
  Step5Data step5;
  RankingMethodRecord ranking2;
  Step6Data step6;
};
