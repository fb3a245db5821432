#pragma once
// What the main program asks of the open competition: the database object,
// the data manager and the standings computation. The frame and the jobs talk
// to this seam only, so they build and run with whatever of the libraries is
// present, and tests drive them with a scripted stand-in.
#include <algorithm>
#include <memory>
#include <string>

class CDateBise;
class CMainDataSever;

struct GroupState {
  bool present = false;  // a current group exists
  int id = 0;
  int BpType = 0;        // pairing system 0-6
  int ToopType = 0;      // team kind; 1 and 2 use the team roster
  int doneBout = -1;     // last created round; below 0 before the group starts
  int eventGroupId = 0;  // the group's number on the platform, 0 when none
};

// Which of the data manager's entrant lists a computation works on.
enum class EntrantList { Players, Teams };

class CompetitionService {
 public:
  virtual ~CompetitionService();

  // The global objects behind the service, for the views and commands that
  // work on them directly; null where the program is built without them.
  virtual CDateBise* Database() { return nullptr; }
  virtual CMainDataSever* DataManager() { return nullptr; }

  // ---- database object ----
  // The open file's full path and file name; both empty while none is open.
  virtual std::string FilePath() const = 0;
  virtual std::string FileName() const = 0;
  bool IsFileOpen() const { return !FileName().empty(); }
  // Opens `path` beside the open competition, which stays open and usable;
  // true when the new file is open. Failures are reported by the database
  // object's own messages.
  virtual bool OpenCandidate(const std::string& path, bool compact) = 0;
  // Lets the check that opening `path` makes start now, in the background,
  // when the service can do so; OpenCandidate then takes its answer.
  virtual void CheckAhead(const std::string& path) { (void)path; }
  // Makes the candidate the open file and closes the previous one.
  virtual void AdoptCandidate() = 0;

  // ---- data manager ----
  // Wires the globals together (the data manager and the platform request).
  virtual void WireGlobals() {}
  // Per-user settings, level names and rating list.
  virtual void InitSettings() = 0;
  // Attaches the database object; with a file open loads the competition.
  virtual void LoadCompetition() = 0;
  // A competition record is loaded.
  virtual bool HasCompetition() const = 0;
  virtual GroupState CurrentGroup() const = 0;
  // The group id held by the competition record (the group to switch to).
  virtual int RecordGroupId() const = 0;
  virtual void SetCurrentGroupDoneBout(int doneBout) = 0;
  virtual int CurBout() const = 0;
  // The rounds the group's standings count: those with a result stored (a
  // round just paired counts nothing yet), and round 1 while none has one.
  virtual int StandingsRounds() const { return std::max(1, CurrentGroup().doneBout + 1); }
  virtual void SetPlayReseat(int groupId, int round) = 0;
  // Makes the group the organiser picked current at its next round, as the
  // open loads its group; false when it stayed on the previous group (the
  // reason was shown).
  virtual bool SwitchToGroup(int groupId) {
    SetPlayReseat(groupId, CurrentGroup().doneBout + 1);
    return true;
  }
  virtual void SetStirplayer(int round, bool flag) = 0;
  virtual void SaveAllPlay(int mode) = 0;
  virtual void DelAllBoutField() = 0;

  // ---- standings ----
  virtual void BeginSum(EntrantList main, int curBout, int round, bool withMembers) = 0;
  virtual void BeginEliminate(EntrantList list) = 0;
  // Scores a card game's items; `store` false leaves the item rows unsaved.
  virtual void SumMp(bool store) = 0;
  virtual void BeginPkpfCompostMc() = 0;
  virtual void BeginSumTournamentToop(int curBout, int round) = 0;
};

// The service over the system's libraries as far as they are built into this
// program; without the data libraries a service that opens nothing.
std::unique_ptr<CompetitionService> CreateLibraryService();
