#pragma once
// CMainDataSever: the one in-memory model of the open competition. Every
// library receives the single instance's address and reads its members
// directly, so the members below, their order and their types are a contract
// between all libraries: do not reorder them.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/ui.h"

class CDateBise;
class CWebRequest;
class DbConnection;

// The shared status-bar progress bar. The program installs the widget behind
// the platform's progress hook; the data manager, the platform link and the
// engine drive it through this object.
class CTextProgressCtrl : public ui::ProgressBar {
 public:
  void ShowWindow(bool show) { Show(show); }
};

class ME_API CMainDataSever {
 public:
  // ---- shared members (order is part of the interface) ----
  stuctPk_ScoreGrade PkScoreGrade;  // must stay the first member
  CTextProgressCtrl ProgressCtrl;
  unsigned short PlayerSum = 0;
  unsigned short TroopSum = 0;
  short PlayerOutSum = 0;
  short TroopOutSum = 0;
  short PlayerInSum = 0;
  short TroopInSum = 0;
  CDateBise* pDateBise = nullptr;
  unsigned char CurBout = 0;
  std::string WebPasswd;
  std::string WebLoginName;
  player* PlayerHead = nullptr;
  player* PlayerTail = nullptr;
  player* TroopHead = nullptr;
  player* TroopTail = nullptr;
  fGroup* GroupHead = nullptr;
  fGroup* GroupTail = nullptr;
  SysParameter* pSysParameter = nullptr;
  stuctGrade* GradeHead = nullptr;
  stuctGrade* GradeTail = nullptr;
  structLevel* LevelHead = nullptr;
  structLevel* LevelTail = nullptr;
  int MaxRzs = 0;
  structDp* DpFormHead = nullptr;
  structDp* DpFormTail = nullptr;
  int CurGroupID = 0;
  int MoustTwo = 0;
  // MoustTwo as the settings file holds it: Deldata writes only a change.
  int MoustTwoStored = 0;
  std::string PassWd;
  ResultsInputHotKey HotKey;
  int Lock = 0;
  int EditScore = 1;
  int EditSeat = 1;
  std::string ReportSavePath;
  int ResultShow = 0;
  int NumberShow = 0;
  int DiskSides = 2;
  BoutParameter BoutPam;
  rating_ini* RatingHead = nullptr;
  rating_ini* RatingTail = nullptr;
  CWebRequest* pWebRequest = nullptr;
  std::string RivalScoreFile;

  CMainDataSever();
  ~CMainDataSever();
  CMainDataSever(const CMainDataSever&) = delete;
  CMainDataSever& operator=(const CMainDataSever&) = delete;

  // ---- settings, the open sequence, group and round switching ----
  // Reads the per-user settings of "qorl.ini" and the level and rating lists.
  void initdat();
  // Attaches the database object and, when a file is open in it, loads the
  // competition. The load is whole or not at all: every read is checked, and
  // only a fully read file is set up and written (in one transaction). A file
  // that cannot be read whole (after a short retry while another program
  // holds it) is refused with a message naming it: nothing of it is written
  // or kept in memory, and false is returned.
  bool SetDateBise(CDateBise* db);
  // The open's check of a competition file (CDateBise::Vet), made on the file
  // opened for reading only: the message that refuses it, or an empty text. A
  // file without the competition tables, a group whose round counters lie
  // outside what the rounds can hold, or a started group without its round
  // table is refused before anything is written to it.
  static std::string VetCompetitionFile(CDateBise& probe);
  // Keeps entrant ids up to `id` given out for good, as a row of them is
  // deleted: the file's entrant counter is raised to `id` when it is lower
  // (or was not kept), so no entrant added later takes the id of one whose
  // round records may still be in the file. False when a statement failed.
  static bool KeepEntrantIdsGivenOut(CDateBise& db, long long id);
  // The same check, of the group `groupId` only (0: every group).
  static std::string VetGroups(CDateBise& db, int groupId);
  // Makes `groupId` the group whose entrants are loaded and `round` (0: keep)
  // the current round. Another group is read as the open reads its group:
  // whole, with its checks and questions; when that fails the loaded group
  // stays current (the message said why).
  void SetPlayReseat(int groupId, unsigned char round);
  // Makes `g` the current group as the organiser picks it: the competition
  // record names it and its entrants are loaded with its next round, in one
  // transaction, with the open's checks, questions and retries. False when it
  // was refused or declined: then the previous group stays current, in
  // memory and in the file, and a picked group is read again next time.
  bool SwitchToGroup(fGroup* g);
  // Frees every list and writes MoustTwo back to the settings file when it
  // changed (a manager made for its readers alone writes no settings).
  void Deldata();

  // Path of "qorl.ini" in the data folder.
  static std::string SettingsFile();
  // Writes what the system-settings dialog edits (lock password protected,
  // edit flags, display modes, report folder, hot keys) from the members.
  // False when the settings file cannot be written.
  bool SaveSysSettings();
  // The lock button: writes [SysParameter] Lock and mirrors it in `Lock`.
  bool SetLock(int on);

  // ---- groups and their match settings ----
  int LoadGroup();
  int DeleGroup();
  std::string LoadGroupOtherDat(unsigned int groupId);
  int SaveGroupOtherDat(unsigned int groupId, const std::string& text);

  // ---- competition record, partners and committee ----
  int LoadSysParameter();
  int DeleSysParameter();
  bool AddPartner(Event_partner* p);
  bool addCommission(Event_commission* p);
  bool SavePartner(Event_partner* p);
  bool SaveCommission(Event_commission* p);
  bool delPartner(Event_partner* p);
  bool delCommission(Event_commission* p);
  std::string GetPartnerStr(int iType);
  std::string GetCommissionStr(int iType);

  // ---- electronic boards and chess clocks ----
  bool LoadChessEboard(CListEx<Echessboard_data*>* list);
  bool LoadChessclockGroup(int groupId, CListEx<Chessclock_sd_Basics*>* list);
  bool LoadChessclockEboard(int boardId, CListEx<Chessclock_sd_Basics*>* list);

  // ---- side tables: publishing marks, report options, platform messages ----
  int GetWebTB(const std::string& name);
  bool SetWebTB(const std::string& name, int value);
  std::string GetReportPam(const std::string& report, const std::string& option,
                           const std::string& def, unsigned int groupId = 0);
  int SetReportPam(const std::string& report, const std::string& option,
                   const std::string& value);
  // Several options of one report in one transaction: 1 when every value
  // was written, else 0 with none written.
  int SetReportPams(const std::string& report,
                    const std::vector<std::pair<std::string, std::string>>& options);
  bool UpdatSysMessage(SysMessage* mes);
  int GetSysMessSum(unsigned char state);
  // Appends every message, newest first; the list owns them afterwards.
  bool GetSysMessage(CListEx<SysMessage*>* list, unsigned char unused = 0);
  bool SetSysMessageAllRead();

  // ---- levels, ratings, scoring tables, grades (LEVELS) ----
  // Runs the level-difference dialog on a copy of the level list; OK stores
  // the cap and the values in memory and in the user copy of "LevelNam.ini".
  void SetLevelman();

  // The rating list "rating.ini" of the data folder.
  void LoadRating();
  void DeleRating();
  // A title of the rating list: exact (in the type's category) or, with
  // `partial`, a name found inside the title after its start.
  rating_ini* FindRatingID(const std::string& title, int ratingType, bool partial);
  // Stores one rating minimum: deletes (bDel), updates (id set) or inserts.
  void upDataRating_min(rating_min* e);
  // Creates table RatingScore_KSection when missing and reloads the K bands.
  bool RatingScore_KSection();
  void DeleRatingScore_KSection();
  // Stores one K band: deletes (bDel), updates (id set) or inserts (id read back).
  bool SaveRatingScore_K(RatingScore_K* e);
  // The category values of a group ranked separately by category.
  void GetIFbjbStr(std::vector<std::string>& out, fGroup* group);

  // Team-match scoring form `form` into PkScoreGrade.
  void LoadPkScoreGrade(unsigned char form);
  void DelePkScoreGrade();

  // Grade rows of a group, the title they award, and tie-break texts.
  void LoadGrade(stuctGrade** head, stuctGrade** tail, int groupId);
  void DeleGrade(stuctGrade** head, stuctGrade** tail);
  std::string GradeTitle(stuctGrade* first, float value, float bound, unsigned char desc,
                         const std::string& cur, rating_ini* ratings, int ratingType,
                         CListEx<rating_min*>* mins, const std::string& set);
  std::string ptfToStr(const std::string& numbers);
  std::string PtfStrToNumber(const std::string& names);

 private:
  void LoadLevel();
  structLevel* FindLevel(const std::string& title);
  void DeleLevel();
  void LoadRatingMimValue();
  void DeleRatingMimValue();
  void LoadDpForm();
  void DeleDpForm();
  friend struct LevelsAccess;  // the loaders above, for tests

 public:

  // ---- entrants, rounds, results (PLAYERS) ----
  // Entrants of the current group: frees both lists and loads them again,
  // upgrading table achievement and converting a first-format group's
  // per-round columns into Rival rows on the way.
  // False when a read failed (reported): the lists are then left empty.
  bool LoadPlayrs();
  // For tests: called, when set, while a load outside any transaction reads
  // on several connections at once, once the entrant rows are read and
  // before the round records are waited for.
  static void SetParallelReadHook(std::function<void()> hook);
  // Card-game level text: 1 -> "2" ... 13 -> "A", 14 -> "A2", ...
  std::string Pk_pjToChr(int level);
  // Writes one record back (mode 0 row + link + round + photo, 1 row + photo,
  // 2 round + photo, 3 photo only). 1 saved, 0 null record or failure.
  int SavePlay(player* p, unsigned char mode);
  // Saves every stored record of the current group in one transaction: 1
  // saved, 0 when a statement failed (then no row has changed).
  int SaveAllPlay(unsigned char mode);
  // Makes round `round` current for every record: running points, colour,
  // float and forfeit counters, a sitting-out record where none exists.
  void SetStirplayer(int round, bool levelStart);
  // Every round record of both lists takes the points its entrant had before
  // that round: its first record's starting points and the scores of the
  // records before it. No SQL.
  void SetRoundIntegrals();
  // Deletes one record (softly when the platform knows it) and closes the gap
  // in the start numbers. 1 deleted, 0 failed (nothing changed).
  int DelePlay(player* p, int renumber);
  // Frees both entrant lists; no SQL.
  void DelePlayrs();
  // First record of the player list holding `number`, other than record `id`.
  player* FindPlayeNumber(int number, int id);
  // Finds or creates the team record `team` in a team-record list (kind 0:
  // unsaved, for grouping; kinds 1 and 2: stored team entrants).
  int AddRoop(short kind, const std::string& team, player** head, player** tail, player** found);

  // Round records and games.
  int SaveRival(player* p, Rival* r);
  int UpdatRivalScore();
  bool LoadRivalScore(Rival* r, unsigned short count);
  bool SaveRivalScore(RivalScore* s);
  void DeleRivalScore(Rival* r);
  void SetStirDiskplaer();
  int ComparisonDisk(disk* d);

  // Round options, schedule texts, bye points and the round operations.
  void LoadBoutParameter(int groupId, int round, BoutParameter& p);
  int SaveBoutParameter(int groupId, int round, BoutParameter& p);
  void LoadBoutPoints(int groupId, CListEx<BoutUpPoints*>* list);
  int SaveBoutPoints(int groupId, int round, BoutUpPoints& e);
  void LoadBoutMess(int groupId, CListEx<BoutMess*>* list);
  int SaveBoutMess(int groupId, int round, BoutMess& e);
  int SaveButConteTime(BoutMess* e, unsigned int groupId);
  // Appends the next round's record to every entrant and stores it with the
  // group's round counters in one transaction. 1 done; 0 when the file could
  // not be written (reported), memory then holds the rounds it held before.
  int AddBoutField(bool exit);
  int DeleBout();
  void DelAllBoutField();
  void CyAddBoutToopField();
  int SaveDonebout(int bout, int doneBout);

 private:
  int LoadXhAssistant(player* p, const std::string& text);
  std::string XhAssistantToStr(player* p);
  int UpDataplayPhoto(player* p);
  int Comparison(player* a, player* b);
  void DelDiskplare(diskplaer* first);
  // Internals of the entrant code (PlayerData.cpp and friends).
  friend struct PlayersImpl;
  // While a batch of round records is stored, the republish mark is lowered
  // once at the end rather than once per record.
  int upBoutBatchDepth_ = 0;
  int upBoutBatchMin_ = 0;
  // Set while the open sequence or a group switch reads a group whole: what
  // it reads must not be changed by it, and losses are asked about.
  bool opening_ = false;
  // Set while a group switch reads its group (the questions name the switch).
  bool switching_ = false;
  // Set when the organiser declined to have the open add missing round
  // records: the open is then refused without a further message.
  bool openDeclined_ = false;
  // One attempt at the open sequence: the refusal, or an empty text.
  std::string LoadWhole(CDateBise* db, bool& busy);
  // Frees everything a refused open had loaded.
  void DropLoaded();
  // The work of SetPlayReseat.
  void SwitchGroup(int groupId, unsigned char round);
  // Reads another group whole (naming it in the competition record with
  // `nameIt`), retried while another program holds the file; refused, the
  // previous group stays and the reason is shown.
  bool ChangeGroup(int groupId, unsigned char round, bool nameIt);
  // One attempt: the refusal, or an empty text.
  std::string SwitchWhole(int groupId, unsigned char round, bool nameIt, bool& busy);
  // The first reason the connection logged; `busy` set when another program
  // held the file.
  static std::string FailureReason(const DbConnection& conn, bool& busy);

 public:

  // ---- teams, lists across groups, referees (TEAMS, later) ----
  // The record types (tRoop, WebFereeMes, RefereeArrange, RefereeImagPath)
  // live in matchedit/teams.h.

  // Gives the members of a team record their boards and sides in the current
  // round by the group's member side rule; `save` stores each member's round.
  void SetChildXh(player* team, int save);
  // Frees every record of a team-record list and clears both list ends.
  void DeleAllRoop(player** head, player** tail);
  // Rebuilds the competition record's roster list: one roster per team name
  // of marked entrants, with its officials.
  void LoadRoots();
  // Writes the roster list back in one transaction: removes the officials
  // marked bDel, updates the stored ones, inserts the new ones (reading back
  // their ids). False when a statement failed; then neither the file nor the
  // list has changed.
  bool UpdataRoots();

  // Entrants of the groups marked bTroop (kind 1: team records of team
  // groups; 0: entrants of individual groups; other: every entrant), appended
  // to `list`, and one unsaved team record per team name appended to `teams`.
  void LoadPlayerAll(player** list, player** teams, int kind);
  // Frees both lists and clears both heads.
  void DelePlayerAll(player** list, player** teams);
  // Merges a referee application into the committee list (role 17). False
  // for a null record, without a competition record, or when the committee
  // entry could not be stored or deleted.
  bool UpdatFeree(struct WebFereeMes* m);
  // Stores an entrant of a downloaded entry list into the group its Aliases
  // names: 0 done, 1 no such group or it has started, 2 a statement failed
  // (then the file is as it was).
  int GroupPlayDL(player* p);

  // Referee records of a round (tables arrange, RefereeImag, ChessRecognition).
  bool ReadArrange(struct RefereeArrange* r, long group, int bout, int seat, int seat1);
  // The records of round `bout` for the (table, board) pairs of `boards`, in
  // that order, each as ReadArrange reads it; a pair without a record gives
  // none. One query for the whole round. The caller owns the records.
  std::vector<struct RefereeArrange*> ReadArranges(long group, int bout,
                                                   const std::vector<std::pair<int, int>>& boards);
  // Inserts or updates the record with its photos and recognised board in one
  // transaction. False for a null record or when a statement failed (then the
  // file and the record are as they were).
  bool updatArrange(struct RefereeArrange* r);
  bool ReadRefereeImagS(struct RefereeArrange* r);
  bool SaveRefereeImagS(CListEx<struct RefereeImagPath*>* list, unsigned int arrangeId);
  bool ReadChessRecognition(struct RefereeArrange* r);
  bool SaveChessRecognition(struct RefereeArrange* r);

  // The programme booklet: runs its dialog modally (list style, groups) and
  // writes the booklet as a document in the data folder.
  void ShowOfficialProgram();

 private:
  void LoadToopMem(struct tRoop* r);
  void DeleRoots();
  // Kept for the exported interface; names stay readable, so it never
  // rewrites them (see PlayerAll.cpp).
  bool namepass(fGroup* g);
  friend struct TeamsAccess;  // tests

 private:
  int LoadfGroupMatch(fGroup* group, fGroupMatch& match);
  bool sysDatFormat(const std::string& text, unsigned char iType, unsigned char toCommission,
                    SysParameter* rec);
  bool LoadParnet(Event_partner*& head, Event_partner*& tail);
  bool LoadCommission(Event_commission*& head, Event_commission*& tail);
  bool ClearPartner();
  bool ClearCommission();
};

// ---- shared text functions of the library ----
// "Ctrl+", "Alt+", "Shift+" (in that order, by the modifier flags 2, 4, 1)
// followed by the key's name.
ME_API std::string GetHotKeyText(unsigned short keyCode, unsigned short modifiers);
// The name of a Windows virtual-key code, first letter capital.
ME_API std::string GetKeyNameTextOf(unsigned int keyCode);
// Doubles every single quote (for the few texts that still go into SQL text).
ME_API std::string SqlQuoteStr(const std::string& text);
