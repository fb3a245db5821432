#pragma once
// CLinkVantora: the client of the platform's operations, created on the data
// manager for one task. Every operation of the pairing-software API shares
// one frame: the event's account is logged in, the request goes in the
// envelope {"u", "p", "act", "jsonData"}, and the reply's integer "result"
// decides (missing or not an integer: success with nothing read back).
#include <json/json.h>

#include <functional>
#include <string>

#include "matchedit/listex.h"
#include "webpublish/export.h"

class CMainDataSever;
class CTextProgressCtrl;
class CWebRequest;
struct ChessRecognition;
struct Echessboard_data;
struct RefereeArrange;
struct WebFereeMes;
struct disk;
struct fGroup;
struct player;
struct Rank_Level;  // one level title to report (report/ReportMainDlg.h)

// One group as the platform lists it for an event (owned by the caller's
// list).
struct webGroup_strut {
  std::string groupName;
  std::string event_group_guid;  // empty when the platform sends none
  int event_group_id = 0;
  int applyNum = 0;
  bool is_bind = false;
};

class WP_API CLinkVantora {
 public:
  CLinkVantora(CMainDataSever* dataSever, bool showMsg);
  CLinkVantora(const CLinkVantora&) = default;
  CLinkVantora& operator=(const CLinkVantora&) = default;
  virtual ~CLinkVantora();

  // True when the platform accepted the event's account. An event without
  // an account fails silently, without asking.
  bool checklogin();
  // The platform's current version and path of a reference file: 0 read
  // (or the platform gave no integer result: outputs unchanged), -1 no
  // reply, 1 refused.
  int checkVersion(const std::string& kind, float* version, std::string* path);

  // The frame's steps 3 to 8 for one act: login, envelope, send, reply.
  // `payload` (when not null) goes as the "jsonData" text; `extra` members
  // are added to the envelope. 0 success, with `reply` holding the platform's
  // answer when its "result" was 0 and null when it gave no integer result;
  // -1 no reply; -3 login cancelled; a positive value: the platform refused
  // (its result, 1 when that is not positive). Failures leave their text in
  // strMsg.
  int CallAct(const std::string& act, const std::string* payload, bool get, Json::Value& reply,
              const Json::Value* extra = nullptr, const std::string& url = "");

  // Records a failure's text and shows it when messages are on; returns code.
  int Fail(int code, const std::string& text);
  // The same, shown only when `show` is set as well.
  int Fail(int code, const std::string& text, bool show);

  // Steps 3 to 5 of the frame without judging the result: 0 with the
  // platform's answer in `answer`, -1 no reply, -3 login cancelled. Without
  // `login` the held account is sent as it is.
  int SendAct(const std::string& act, const std::string* payload, bool get, Json::Value& answer,
              const Json::Value* extra = nullptr, const std::string& url = "", bool login = true);

  // ---- the event ----
  // Publishes or updates the event record; a new identity from the platform
  // is stored and the event sent again (at most three times in a row).
  bool upEvent();
  int bindEvent(int eventId, int chosenId, bool show);
  bool WebEventedit();
  bool setCache(const std::string& type, const std::string& ids);
  bool setCache(const std::string& type, int id);
  bool rankrule(int groupId);
  bool ZodidMatchFinish(fGroup* group);
  int SeleEvent() { return 0; }
  // The platform's game number of a group's event type.
  static int EventTypeToWebID(int eventType);

  // ---- groups ----
  bool upGroup(fGroup* group);
  bool UpGroupRequirement(fGroup* group);
  bool getGroupList(CListEx<webGroup_strut*>& list, int eventId, bool show);
  int DelGroup(int groupId);

  // ---- committee and partners ----
  bool upEventCommission();
  bool upEventPartner();
  bool DelEventCommission();
  bool DelEventPartner();

  // ---- referees and messages ----
  int GetreFereeMess(int page, int& next, CListEx<WebFereeMes*>* list, bool show);
  int ExamineFereeMess(WebFereeMes* m, unsigned char decision, bool show);
  int GetMessageA(bool show);
  // The two halves of GetMessageA for a caller that fetches off the user-
  // interface thread: the request touches only the request object (the
  // login must already be held); the store keeps the reply's messages in the
  // data manager and the file and gives their number, or -1.
  static Json::Value RequestMessages(CWebRequest* web, int eventId);
  int StoreMessages(const Json::Value& reply, bool show);
  bool updateMessage(const std::string& number, bool show);
  int wechatMsg(const std::string& text, bool show);

  // ---- field results and online boards ----
  int getMatchResults(CListEx<RefereeArrange*>* list, fGroup* group, int round, int seat, int seat1);
  int getChessRecognition(ChessRecognition& out, int groupId, int round, int seat, int seat1);
  std::string AddOnlineChessItme(fGroup* group, player* black, player* white, Echessboard_data* board, int round,
                                 bool flag);
  std::string AddOnlineChessItme(fGroup* group, disk* d, Echessboard_data* board, int round, bool flag);
  bool updateOnlineChess(fGroup* group, player* black, player* white, Echessboard_data* board, int round,
                         const std::string& chessId, bool flag);
  bool updateOnlineChess(fGroup* group, disk* d, Echessboard_data* board, int round, const std::string& chessId,
                         bool flag);
  int addOnlineChess(fGroup* group, int round, bool flag);

  // ---- group, team and round parameters ----
  bool upGroupParameter(fGroup* group);
  bool upTroopParameter();
  bool upBoutParameter(short round, int seat);
  // The items of one team's boards in a team match, handed to the pairings
  // collector with the pending text.
  bool FindSubPlay(fGroup* group, const std::string& team, int round, int board, std::string& pending);

  // ---- entrants and standings ----
  // Publishes the group's entrants of one kind (team rows or players) in
  // pages of ten and writes the platform's ids back.
  bool upParticipantsf(fGroup* group, unsigned char teamRows, int hideTeamNames);
  bool clear_participants(fGroup* group);
  // Publishes the standings of the group's entrants of one kind (1 teams,
  // 0 players) in pages of ten.
  bool upAchievement(fGroup* group, short kind);

  // ---- pairings and schedule ----
  bool upAgainstPlan(fGroup* group, short round);
  bool clear_againstPlan(fGroup* group, int round);
  bool clear_againstPlanResult();
  // The group's schedule: 0 sent, -1 no reply, -3 not published or login
  // cancelled, -4 login refused, else the platform's result.
  int SeandSchedule(fGroup* group, int withRounds, bool show);
  // The partner platform of the event, stored in platform_id: 0 done (or
  // nothing to do), -1 no reply, -3, -4, or the platform's result.
  int SeandPlatform(bool show);
  int SeandPlatformPush(long groupId, int first, int last, bool show);
  // Appends `item` to the batch and sends the batch once it holds 1000
  // characters or more, or when `flush` is set.
  bool upAgainstPlan_itme(std::string& batch, const std::string& item, bool flush);
  // The entrant at one side of a table in a round (name, team and platform
  // id), owned by the caller; null when none.
  player* getButPlaye(fGroup* group, int table, unsigned char side, int round);
  // The schedule items of the group's rounds, joined by ",".
  static std::string ScheduleItems(const fGroup* group);

  // ---- results tables ----
  bool upResults(long groupId, const std::string& title, const std::string& text, unsigned char eventLevel);
  // -1 when reading the rows failed midway, else 0.
  int upRanking(fGroup* group, int hideTeams);
  int upCountDetailedTeb(fGroup* group);
  // The tables' texts ("T" and "D" members); false when the rows could not
  // be read.
  bool RankingText(fGroup* group, int hideTeams, std::string& text);
  bool CountDetailedText(fGroup* group, std::string& text);

  // ---- ratings and level titles ----
  int upRating(fGroup* group);
  int addRatingLogs(const std::string& idCard, const std::string& name, int ratingType, int groupId, float change,
                    int wins, int losses, int draws, float differenceRating, float differenceScore, float expected,
                    float expectedScore, float finalScore, int opponentRating, float opponentAverage,
                    float originalRating, float valid, bool show);
  int delRatingLogs(int groupId, bool show);
  int RatingPlanrule(bool show);
  // A player's rating and K factor: 0 found, 1 none, -1 no reply, -2 no
  // token.
  int getRating(const std::string& idCard, int ratingType, int groupId, float* rating, int* K, bool show);
  // A player's level title: 0 read, -1 no reply or login refused, -2 no
  // token, else the platform's result.
  int getUserLevel(const std::string& idCard, std::string& title, std::string& unused, int unusedInt, bool show);
  int addUserlevel(const std::string& idCard, const std::string& name, const std::string& team, int levelId,
                   short inc, float ranking, int rankingType, int levelType, fGroup* group, bool show);
  int uploaduserlevel(const std::string& idCard, const std::string& name, const std::string& team, int levelId,
                      int ranking, float fraction, int wins, int losses, int draws, fGroup* group, bool show);
  int delLevelLogs(long groupId, bool show);
  int sureLevelLogs(long groupId, int count, bool show);
  int get_ms_event_cost_count(bool& free, bool show);
  // Reports the level titles of the list, which it empties and frees: 0
  // done, -1 otherwise.
  int RankLevel(CListEx<Rank_Level*>* list, bool show);

  // The payloads, built apart from sending so that their form can be read.
  std::string EventPayload() const;
  std::string GroupPayload(fGroup* group) const;
  std::string GroupParameterPayload(const fGroup* group) const;
  std::string TroopParameterPayload() const;
  Json::Value OnlineChessObject(fGroup* group, player* black, player* white, Echessboard_data* board, int round,
                                const std::string* chessId) const;

  int bRun = 1;
  std::string strMsg;
  CTextProgressCtrl* pProgress = nullptr;
  CMainDataSever* pDataSever = nullptr;
  bool bShowMsg = false;
};
