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

 private:
  // The publish marker `name` gets `value`; false when the row was not written.
  bool SetWebTB(const std::string& name, int value, CDateBise* db);
};
