#pragma once
// The work of the group manager on the open competition: each group's list
// row, adding a group from the new-group wizard's record, deleting and
// reordering groups. Every change reaches the file in one transaction before
// the data manager's group list changes, so a failure leaves both as they
// were.
#include <string>

#include "eventsetup/export.h"

class CMainDataSever;
struct GroupEditRecord;
struct fGroup;

namespace es {

// The group's competition system, with its team kind and the two-game mark.
ES_API std::string GroupSystemText(const fGroup& g);
// The list row: name (shown as typed, markup escaped), state, entrants and
// system, as rich text.
ES_API std::string GroupRowText(const fGroup& g);
// "共%d组\n人数:%d" for the groups of the list.
ES_API std::string GroupTotalText(const fGroup* head);

// Adds a group from the wizard's record: its [Group] and GroupParameter rows
// and bye points in one transaction, then a new record at the list's tail
// (the bye points move into it). The record, or null when a write failed.
ES_API fGroup* AddGroup(CMainDataSever* data, GroupEditRecord& record);
// Deletes the group's row; only then is it unlinked and freed.
ES_API bool DeleteGroup(CMainDataSever* data, fGroup* group);
// Moves a group before its predecessor, or behind its successor. False when
// it is already first (last).
ES_API bool MoveGroupUp(CMainDataSever* data, fGroup* group);
ES_API bool MoveGroupDown(CMainDataSever* data, fGroup* group);
// The electronic boards stored for the groups from `first` to the list's end
// (groups just imported) join the competition's board list, which the group
// editor and the table clocks read; boards already listed are not added
// again.
ES_API void TakeGroupBoards(CMainDataSever* data, fGroup* first);
// Writes every group's position (0, 1, ...) as its ordinal, in one
// transaction; the records take them after the commit.
ES_API bool SaveGroupOrder(CMainDataSever* data);

}  // namespace es
