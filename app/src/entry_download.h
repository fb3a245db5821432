#pragma once
// "报名下载": the entries players made on the platform for this event, picked
// in the entry-list wizard and merged into the current group in the
// platform's wait dialog.
#include <functional>
#include <string>

class CMainDataSever;
class QWidget;
struct player;

// The entry-list wizard: true on Finish, with the new records chained from
// `*newPlayers` (the caller's) and the platform group's identifier in
// `groupGuid`. `roster` is the list the platform's entrants are checked
// against.
using EntrySheet = std::function<bool(CMainDataSever& dm, player* roster, const std::string& caption,
                                      player** newPlayers, std::string& groupGuid, QWidget* parent)>;
// Replaces the wizard (tests script it); null restores the platform's
// entry-list wizard.
void SetEntrySheet(EntrySheet sheet);

// The download into the current group. An event that is not on the platform
// is refused with a message; the individual roster logs in and sends the
// partner platform first (a refused login stops it). Each stored entrant is
// handed to `addRow` on the user-interface thread. Returns the count of new
// entrants stored.
int RunEntryDownload(CMainDataSever* dm, bool teams, QWidget* parent, std::function<void(player*)> addRow);
