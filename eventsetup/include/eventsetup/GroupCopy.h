#pragma once
// Copying a group from another competition file into the open one: its
// [Group] and GroupParameter rows (a knockout's bracket with them), its
// entrants with their rounds and the games of those rounds (old files that
// keep the rounds in numbered columns are converted to Rival rows), its
// pre-set pairings, per-round parameters and grade bands, its clock presets,
// electronic boards with their clocks, report options and the referee
// records of its tables. Every column the open file stores for these rows is
// written; older files are read as they are: a table or column a file lacks,
// or a NULL, takes its default. Two kinds of rows stay behind: a board whose
// device the open file already has (a device serves one group's tables, so a
// copy within the file brings none), and referee records when the copy takes
// a platform identity of its own or the open file already keeps records
// under the group's platform id. A copy never shares a platform id with
// another group of the open file: it takes none then.
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/export.h"

class CDateBise;
class DbValue;
struct fGroup;

namespace es {

// One table of a competition file and how its rows belong to a group. Every
// table the file holds is listed, the competition's own ones too, so that a
// table added to the file is placed here (the copy's tests refuse a table
// this list does not name).
struct GroupTable {
  enum Kind {
    Competition,  // rows of the whole competition: not copied
    OfGroup,      // `key` holds the group's id
    OfPlatform,   // `key` holds the group's platform id (GroupParameter.event_group_id)
    OfRow,        // `key` holds the id of a row of table `owner`
    Named,        // a row is owned by the rows that name it (`owner`.`key`)
  };
  const char* table;
  Kind kind;
  const char* key = nullptr;
  const char* owner = nullptr;
  const char* period = nullptr;  // a column naming the Chessclock_sd row the row owns
  bool ownStep = false;          // copied by a step of its own (rules of older files)
};

ES_API const std::vector<GroupTable>& GroupTables();

// The rows of `t` that belong to group `groupId` (published under
// `platformId`), as a condition on the table's own columns with its
// parameters appended to `params`; false when the table holds none of them
// (the competition's own tables, a platform id of 0). A Named table's rows
// are those the group's rows in its owner tables name; `has` says which
// tables the file holds.
ES_API bool GroupRowsWhere(const GroupTable& t, long long groupId, long long platformId,
                           const std::function<bool(const std::string& table)>& has, std::string& where,
                           std::vector<DbValue>& params);

}  // namespace es

class ES_API CGroupCopy {
 public:
  // A source that is the open file itself is read through the connection
  // that writes the copy: a second connection would wait on the copy's own
  // writes.
  CGroupCopy(CDateBise& source, CDateBise& target);

  // Told once before the entrants (0, count) and after each entrant read,
  // deleted ones included (position, count).
  std::function<void(int position, int count)> Progress;

  // Copies group `sourceGroupId` of the source file in one transaction of
  // the open file, its reads all of one state of the source. The new group as
  // the data manager loads it, with its entrant counts, or null when nothing
  // was written: a read of the source or a write that fails rolls the whole
  // copy back, and one message says the group was not imported and why. A
  // source another program holds is tried again within one bound on the
  // waiting, as an open is.
  fGroup* CopyGroup(int sourceGroupId);

 private:
  struct GroupInfo;
  // One attempt; `name` gets the group's name once it is read.
  fGroup* CopyOnce(int sourceGroupId, std::string& name);
  bool CopyEntrants(int sourceGroupId, GroupInfo& g);
  bool CopyOwnedRows(int sourceGroupId, GroupInfo& g);

  CDateBise& source_;
  CDateBise& target_;
};
