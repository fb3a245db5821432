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
// under the group's platform id.
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/export.h"

class CDateBise;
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

}  // namespace es

class ES_API CGroupCopy {
 public:
  CGroupCopy(CDateBise& source, CDateBise& target) : source_(source), target_(target) {}

  // Told once before the entrants (0, count) and after each entrant read,
  // deleted ones included (position, count).
  std::function<void(int position, int count)> Progress;

  // Copies group `sourceGroupId` of the source file in one transaction of
  // the open file. The new group as the data manager loads it, with its
  // entrant counts, or null when nothing was written (the failure has been
  // reported).
  fGroup* CopyGroup(int sourceGroupId);

 private:
  struct GroupInfo;
  bool CopyEntrants(int sourceGroupId, GroupInfo& g);
  bool CopyOwnedRows(int sourceGroupId, GroupInfo& g);

  CDateBise& source_;
  CDateBise& target_;
};
