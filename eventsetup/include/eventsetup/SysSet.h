#pragma once
// The settings facade: the one class through which the rest of the program
// reaches a competition's settings. It holds no data; each operation opens its
// settings dialog on the data manager's records and, on OK, writes what the
// dialog returns into the competition file and then into memory.
#include <functional>
#include <string>
#include <vector>

#include "datastore/Connection.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"

class CDateBise;

namespace es {

// The savers' one way of writing: every statement and publish marker of one
// save runs in one transaction, and the in-memory records are changed only
// after the commit, so a failed save leaves the file and the records as they
// were.
class ES_API SettingsSaver {
 public:
  explicit SettingsSaver(CDateBise& db) : db_(db) {}

  // One statement; every value is bound to its '?' marks in order.
  void Add(std::string sql, DbParams params = {});
  // Resets (or sets) a publish marker of table WebTb in the same transaction.
  void AddMarker(std::string name, int value = 0);
  // Any other write that reports success.
  void AddStep(std::function<bool(CDateBise&)> step);

  // Runs the steps in order and commits; then runs `copyToMemory` and
  // returns 1. A failed step (reported by the database object) rolls every
  // step back and returns 0 without touching memory.
  int Run(const std::function<void()>& copyToMemory = {});

 private:
  CDateBise& db_;
  std::vector<std::function<bool(CDateBise&)>> steps_;
};

}  // namespace es

class CMainDataSever;
struct BoutUpPoints;
struct Chessclock_sd_Basics;
struct Echessboard_data;
struct RefereeArrange;
struct disk;
struct fGroup;
struct SysParameter;

class ES_API CSysSet {
 public:
  CSysSet() = default;

  // The rule-set manager in management mode; the dialog keeps the store itself.
  void SetRankingScheme(CMainDataSever* data);
  // The round schedule of `group` alone in a sheet; the page stores the
  // schedule itself. 1 when the sheet ends with OK.
  int SetContesttime(fGroup* group, CMainDataSever* data, bool finish);
  // The competition-information dialog on the competition record. On OK the
  // logo, partners, committee, the counted members of the team groups and the
  // competition row are written in one transaction, and only then copied into
  // the record. 1 when written; 0 when cancelled or a statement failed (then
  // neither the file nor the record has changed).
  int SetCompete(SysParameter* record, fGroup* first, CDateBise* db);

  // The group editor on `group`. On OK the group's [Group] and GroupParameter
  // rows, its publish marker, bye points, clock presets and boards are written
  // in one transaction and only then copied into the group and the
  // competition's board list. 1 when saved, with `rescore` 1 when the played
  // rounds must be scored again; 0 when cancelled or a write failed (then
  // nothing has changed and `rescore` is untouched).
  int SetGoup(fGroup* group, CMainDataSever* data, int& rescore, SysParameter* record);
  // The recalculation dialog: both rankings and the bye points, in one
  // transaction. `allRounds` is the dialog's "every round" box, set on OK.
  int SetResults(fGroup* group, CDateBise* db, int& allRounds);
  // One group's team ranking.
  int SetGoupTroop(fGroup* group, CDateBise* db);
  // The competition's team ranking over its groups, with each taking-part
  // group's counted members.
  int SetCompeteTroop(SysParameter* record, fGroup* first, CDateBise* db);
  // Writes the per-round bye points of group `groupId` (insert or update per
  // round) in one transaction. 1 done (also for an empty list), 0 without a
  // list or when a write failed (then none is written).
  int SaveUpPoints(CListEx<BoutUpPoints*>* list, int groupId, CDateBise* db);

  // The group manager on the open competition's groups: the group the user
  // chose to open, or null (cancelled, or the open group chosen).
  fGroup* SeleGoup(CMainDataSever* data);

  // The clock periods of the electronic board on the table `d` of the shown
  // round, and the game's registration at the online-board service. 1 when
  // the work ended normally (also after a refusal or Cancel); 0 when the user
  // declined the reset or the registration failed.
  int SetChessColock(disk* d, CListEx<RefereeArrange*>* referees, CMainDataSever* data);
  // Runs the board-link plug-in on the competition's board list and saves
  // what it left: removed boards leave the list and the file, the others are
  // inserted or updated.
  void SetDzqp(SysParameter* record, CDateBise* db);

  // The record savers; true when written. A board or period with its removed
  // mark is deleted; a stored one (id not 0) updated; a new one inserted, its
  // new id read back into the record.
  bool SaveEchessboard_Basics(Echessboard_data* board, CDateBise* db);
  bool SaveChessclock_sd(Chessclock_sd_Basics* period, CDateBise* db);
  // `owner` is the group's id (ownerIsGroup 1) or the board's id (0).
  bool SaveChessclock(Chessclock_sd_Basics* period, CDateBise* db, int owner, unsigned char ownerIsGroup);

 private:
  // The publish marker `name` gets `value`; false when the row was not written.
  bool SetWebTB(const std::string& name, int value, CDateBise* db);
};
