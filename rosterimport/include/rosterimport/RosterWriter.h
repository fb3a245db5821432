#pragma once
// Writing the import list into the open competition: each entrant becomes a
// player row of its target group (team groups also get or revive the team
// row); what cannot be written is listed with the reason.
#include <functional>
#include <list>
#include <string>

#include "rosterimport/ImportEntry.h"

class CMainDataSever;
struct fGroup;

// One target group of a run.
struct DlGroupMess {
  std::string name;  // as matched: stripped, without spaces
  fGroup* pGroup = nullptr;
  int nSucceed = 0;
  int nFailed = 0;
};

namespace ri {

struct FailedRow {
  std::string name, troop, IDNumber, reason;
};

class RI_API RosterWriter {
 public:
  explicit RosterWriter(CMainDataSever& dm);

  // The tally of a group name (the current group's when it is blank after
  // removing spaces and ideographic spaces); made on first use.
  DlGroupMess& FindGroupTally(const std::string& groupName);
  // 0 written, -1 refused (a failed row is reported), -2 database failure.
  int WriteEntry(const ImportEntry& e, DlGroupMess& tally);

  // Writes and empties the list in one transaction, a savepoint per entrant:
  // a failing entrant leaves nothing behind and ends the run; it and the
  // entries after it are counted and listed as failed, those before it stay.
  // `status` gets each entrant's progress text. 0 when there was nothing to do.
  int Run(ImportList& list, const std::function<void(int done, const std::string& status)>& status);
  std::string FormatSummary() const;

  std::function<void(const FailedRow&)> onFailed;
  const std::list<DlGroupMess>& Tallies() const { return tallies_; }

 private:
  void Fail(const ImportEntry& e, const std::string& reason);
  CMainDataSever& dm_;
  std::list<DlGroupMess> tallies_;
};

// Stripped at both ends, every space and ideographic space removed.
RI_API std::string GroupKey(const std::string& name);

}  // namespace ri
