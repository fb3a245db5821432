#pragma once
// Plain records of the data manager: groups with their match settings, the
// competition record with its partner and committee lists, electronic boards
// and clock periods, platform messages, the result hot keys and the picture
// holder. Every library reads these members directly, so their order is part
// of the interface between libraries.
//
// "BOOL" members are ints: 0 for false, nonzero for true (loaded as -1, as the
// database returns true; written as -1 and 0).
#include <string>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/listex.h"
#include "matchedit/sysdate.h"

using BYTE = unsigned char;
using BOOL = int;

struct BoutMess;
struct BoutUpPoints;
struct tRoop;
struct rating_min;
struct RatingScore_K;

// Picture bytes owned by the holder (the competition logo, an entrant's photo).
struct ME_API PictureBlob {
  unsigned char* pData = nullptr;  // owned; null when empty
  unsigned int nSize = 0;
  BYTE bFlag = 0;
  std::string sText;

  PictureBlob() = default;
  PictureBlob(const PictureBlob& o);
  PictureBlob& operator=(const PictureBlob& o);
  ~PictureBlob();
  // Replaces the bytes with a copy of `size` bytes at `data` (none for 0).
  void Assign(const void* data, unsigned int size);
  void Clear();
};

// The six result hot keys: a Windows virtual-key code and the modifier flags
// of the hot-key control (1 Shift, 2 Control, 4 Alt) each.
struct ResultsInputHotKey {
  short iSuccess_KeyCode = 114;  // F3: a win
  short iSuccess_Modi = 0;
  short iLost_KeyCode = 115;  // F4: a loss
  short iLost_Modi = 0;
  short iDeuce_KeyCode = 116;  // F5: a draw
  short iDeuce_Modi = 0;
  short iForfeiteds_KeyCode = 117;  // F6: both sides forfeit
  short iForfeiteds_Modi = 0;
  short ixForfeited_KeyCode = 118;  // F7: the first side forfeits
  short ixForfeited_Modi = 0;
  short ihForfeited_KeyCode = 119;  // F8: the second side forfeits
  short ihForfeited_Modi = 0;
};

// One chess-clock period joined with the link row that ties it to a group or
// to an electronic board.
struct Chessclock_sd_Basics {
  int id = 0;         // id of the link row
  BYTE interval = 0;  // interval number of the period
  BYTE order = 0;
  int Chessclock_sd_id = 0;  // id of the period row
  BYTE type = 0;             // clock mode
  int time_left = 3600;      // base time in seconds
  short steps = 0;
  short sec = 30;
  short count = 1;
  BYTE bDel = 0;  // removed mark of the editors
};

// One electronic board with its own clock periods (owned by the board).
struct ME_API Echessboard_data {
  int id = 0;
  BYTE type = 0;
  std::string device_id;
  std::string dev_IP;
  int Group = 0;
  short seat_num = 0;
  short seat_num1 = 0;
  SYSTEMTIME dateTime;
  BYTE bDel = 0;
  CListEx<Chessclock_sd_Basics*> Clocks{10};

  Echessboard_data() = default;
  Echessboard_data(const Echessboard_data&) = delete;
  Echessboard_data& operator=(const Echessboard_data&) = delete;
  // Frees the clock periods.
  ~Echessboard_data();
};

// A group's row of table GroupParameter, embedded in the group record.
struct ME_API fGroupMatch {
  BYTE AuExforfei = 0;
  BYTE CoachNo = 0;
  float Coach_c = 0.0f;
  BYTE compositorType = 0;
  int playSum = 0;
  BYTE xhBalance = 0;
  std::string province_Txt;
  int province_id = 0;
  std::string city_Txt;
  int city_id = 0;
  std::string county_Txt;
  int county_id = 0;
  int event_group_id = 0;
  int eventType = 1;
  SYSTEMTIME StartTime;
  SYSTEMTIME EndTime;
  int CjEffminSum = 0;
  int HighCHRound = 0;
  BYTE qiandsType = 0;
  BOOL bAge = 0;
  int iAgeJoin = 1;
  int iAgeValue1 = 10;
  int iAgeValue2 = 10;
  BOOL bSex = 0;
  int iSexValue = 0;
  BOOL bVip = 0;
  int iVipValue = 0;
  BOOL bTsNoRanking = 0;
  BOOL bNegative = 0;
  BOOL bTowHighXh = 0;
  BYTE TowOrder = 0;
  BYTE pkScore = 0;
  BOOL bWaiverCp = 0;
  BOOL bUpXhys = 1;
  BYTE RatingType = 0;
  BYTE TPT = 0;
  BYTE GradeType = 0;
  float GradeBegin = 20.0f;
  float AuExBoutScore = 0.0f;
  int AuExMcBoutScore = 0;
  float MinIRating = 0.0f;
  BYTE Multibureau = 0;
  BYTE TdBoutNull = 0;
  CListEx<Chessclock_sd_Basics*> ClockList{10};  // not a column; freed by DeleGroup
  std::string ReportData;
  BYTE Berger_type = 0;
};

// One group: a row of table [Group] with its match settings and per-round lists.
struct ME_API fGroup {
  int id = 0;
  BYTE datFormat = 0;
  std::string MYGUID;
  std::string name;
  std::string add;
  std::string time;
  SYSTEMTIME StartTime;
  SYSTEMTIME EndTime;
  short Bout = 0;
  short doneBout = 0;
  short BpFormat = 0;
  short BpType = 0;  // 0 points, 1/2 round robin, 3/4 knockout, 5 team match, 6 card-game team
  short BsType = 0;
  short ToopType = 0;
  BYTE bXhIco = 0;
  BYTE bTowXh = 0;
  BOOL bNullDn = 0;
  BOOL bOnly = 0;
  BOOL BoutExit = 0;
  BOOL AutoExit = 0;
  BYTE AuExforfei = 0;
  BYTE AuExBout = 0;
  BYTE AuExBoutTerm = 0;
  float AuExBoutScore = 0.0f;
  BYTE AuExMcBout = 0;
  BYTE AuExMcBoutTerm = 0;
  int AuExMcBoutScore = 0;
  BYTE bArrangeLj = 0;
  BYTE bArrangeLy = 0;
  BYTE jusum = 0;
  float victory = 2.0f;
  float deuce = 1.0f;
  float fail = 0.0f;
  float victory_h = 2.0f;
  float deuce_h = 1.0f;
  float fail_h = 0.0f;
  float victory_c = 2.0f;
  float deuce_c = 1.0f;
  float fail_c = 0.0f;
  BYTE bSumScore = 0;
  BYTE bVictory = 0;
  BYTE bNumberPm = 0;
  BOOL bBoutNull = 0;
  BYTE bBoutNullType = 0;
  float fBoutNulldat = 0.0f;
  BYTE fide = 0;
  BOOL warning_kf = 0;
  BYTE warning_type = 0;
  float warning_dat = 0.0f;
  short iMaximal = 0;
  short iMinimum = 0;
  BYTE bGmcType = 0;
  BOOL bPtf = 1;
  BOOL bSex = 0;
  short ifbjb = 0;
  std::string sPtfFormat;
  int RankStart = 1;
  BOOL bDecrement = 0;
  BYTE bDecreWay = 0;
  BYTE bDecrMethod = 0;
  BYTE bDecrType = 0;
  BOOL bTroop = 0;
  std::string sTrxh;
  BYTE bTmcType = 0;
  short iThs = 0;
  short iThs1 = 0;
  BYTE iTheSele = 0;
  BYTE iThsType = 0;
  BOOL bChampion = 0;
  BOOL bTdPtf = 0;
  std::vector<std::string> TrxhList;
  short iMaximal1 = 0;
  short iMinimum1 = 0;
  BYTE bGmcType1 = 0;
  BOOL bSex1 = 0;
  short ifbjb1 = 0;
  BYTE bSumScore1 = 0;
  BYTE bVictory1 = 0;
  BYTE bNumberPm1 = 0;
  BOOL bBoutNull1 = 0;
  BYTE bBoutNullType1 = 0;
  float fBoutNulldat1 = 0.0f;
  BYTE fide1 = 0;
  BOOL warning_kf1 = 0;
  BYTE warning_type1 = 0;
  float warning_dat1 = 0.0f;
  BOOL bPtf1 = 1;
  std::string sPtfFormat1;
  int RankStart1 = 1;
  BOOL bDecrement1 = 0;
  BYTE bDecrMethod1 = 0;
  BYTE bDecrType1 = 0;
  fGroupMatch Match;
  CListEx<BoutMess*> MessList{10};
  CListEx<BoutUpPoints*> UpPointsList{10};
  unsigned short playNum = 0;
  unsigned short RoopNum = 0;
  short ordinal = 0;
  fGroup* prev = nullptr;
  fGroup* next = nullptr;

  fGroup() = default;
  fGroup(const fGroup&) = delete;
  fGroup& operator=(const fGroup&) = delete;
};

// A partner unit (organiser, undertaker, co-organiser, sponsor, supporter).
struct Event_partner {
  int id = 0;  // 0 until stored
  BYTE number = 0;
  unsigned short iType = 0;
  std::string name;
  std::string webSite;
  int webID = 0;  // 0 = never published
  Event_partner* prev = nullptr;
  Event_partner* next = nullptr;
};

// A member of the organising committee or an official.
struct Event_commission {
  int id = 0;
  BYTE number = 0;
  unsigned short iType = 0;
  std::string name;
  std::string tel;
  int webID = 0;
  Event_commission* prev = nullptr;
  Event_commission* next = nullptr;
};

// The competition record: the one row of table SysParameter and the
// competition-wide lists that hang on it.
struct ME_API SysParameter {
  std::string MYGUID;
  BYTE datFormat = 0;
  std::string title;
  int Group = 0;
  Event_partner* PartnerHead = nullptr;
  Event_partner* PartnerTail = nullptr;
  Event_commission* CommissionHead = nullptr;
  Event_commission* CommissionTail = nullptr;
  std::string webLoginName;
  int event_id = 0;
  BYTE iScale = 0;
  BOOL bTroop = 0;
  BOOL bChampion = 0;
  BYTE bTmcType = 0;
  short iThs = 0;
  short iThs1 = 0;
  BYTE iTheSele = 0;
  BYTE iThsType = 0;
  BYTE compositorType = 0;
  BOOL bTdPtf = 0;
  BOOL GroupSum = 0;
  BOOL bRangeSel = 0;
  std::string about;
  std::string linkMan;
  std::string contact;
  std::string webAddName;
  fGroup* pCurGroup = nullptr;
  std::string province_Txt;
  int province_id = 0;
  std::string city_Txt;
  int city_id = 0;
  std::string county_Txt;
  int county_id = 0;
  std::string add;
  int type = 0;
  int under = 0;
  int eventType = 0;
  PictureBlob Logo;
  int platform_id = 0;
  CListEx<tRoop*> Roster{10};
  CListEx<Echessboard_data*> Eboards{10};
  CListEx<rating_min*> RatingMins{10};
  float start_rank = 0.0f;
  BYTE filter_Type = 0;
  BYTE filterTab_Type = 0;
  float filter_value = 0.0f;
  short required_matches = -1;
  CListEx<RatingScore_K*> KSections{10};

  SysParameter() = default;
  SysParameter(const SysParameter&) = delete;
  SysParameter& operator=(const SysParameter&) = delete;
};

// A message that the online platform sent to the organiser.
struct SysMessage {
  std::string mes_id;
  BYTE type = 0;
  BYTE state = 0;  // 0 unread, 1 read
  SYSTEMTIME date;  // all 0 = no valid date
  std::string title;
  std::string content;
};
