#pragma once
// DataViwe: the one entry point through which the program and the other
// libraries open the data-editing dialogs. It holds nothing: build one on the
// stack for each call. Every operation runs its dialog modally on the UI
// thread, copies values back where it says so, and returns 1 for OK and 0
// otherwise unless noted. The records given are changed in memory; the caller
// saves them after a result of 1 (or 2).
#include <string>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/levels.h"
#include "matchedit/listex.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

class CDateBise;

class ME_API DataViwe {
 public:
  DataViwe() {}
  ~DataViwe() {}
  DataViwe(const DataViwe&) {}
  DataViwe& operator=(const DataViwe&) { return *this; }

  // The member editor on one entrant (a new record has a negative id and
  // starts with Auxiliary 0). `eventType` chooses the rating category of the
  // level titles; a positive `ratingLock` locks rating, K value and level.
  int ShowPlayEdit(player* p, player* troopHead, player* playerHead, structLevel* levelHead,
                   rating_ini* ratingHead, int eventType, int ratingLock, short toopType,
                   short bpType, int unitEditable, int unitTypedFreely, int numberEditable);

  // Tick list of the current round's entrants (`option` non-zero: team
  // columns). `mode` 1 withdraws the ticked ones (result 4; an unticked
  // withdrawal goes back to 0, other results stay), 2 lets ticked withdrawn
  // ones rejoin (result 0), 0 only chooses. On OK the number ticked, else 0;
  // nothing is saved here.
  int ShowSeleRevocationList(player* head, short option, unsigned char mode);
  // Ticks entrants grouped by team: `option` 0 the members who count for
  // their team (bTroop), otherwise the report selection (bSele).
  int ShowTroopSele(player* head, short option);
  // Marks groups (bTroop); `option` 0 individual groups, 1 team groups,
  // other all. The marks are stored when a database object is given.
  int ShowGroupSele(fGroup* groupHead, CDateBise* db, int option);

  // The two scores of one table; writes score and result of both entrants.
  // Without a table nothing is written and the result is 0.
  int ShowInputScre(disk* table, player* teamHead, fGroup* group);

  // The per-user settings. The references are the lock password in its
  // stored form, the edit flags, the display modes, the report folder and the
  // result hot keys. On OK they take the dialog's values, which are written to
  // "qorl.ini"; when the file cannot be written the reason is shown, the
  // references stay as they were and the result is 0.
  int SetSysParameter(std::string& passWd, int& editScore, int& editSeat, int& resultShow,
                      int& numberShow, std::string& reportSavePath, ResultsInputHotKey& hotKeys);

  // Asks for the lock password and checks it against the stored form:
  // 1 when it matches; a mismatch shows string 83 and gives 0.
  int ShowUpPassWd(std::string storedPassWd);

  // A team's fields and the order of its members; `orderChanged` receives
  // 1 when members were moved (untouched after Cancel).
  int ShowRoopEdit(player* team, short bpType, int numberEditable, int& orderChanged);

  // The playing order of a team's members in the current round, with the
  // team's fouls and auxiliary score: 1 on OK (order changed); 2 when the
  // dialog was cancelled but a value changed (the values are kept); else 0.
  int ShowRoopPlayerEdit(player* team);

  // Copying (balanced 0: ranges of start numbers) or dealing (balanced 1)
  // the current group's players to groups that have not started; the rows
  // are stored at once. Always 0: callers refresh unconditionally.
  int ShowNameDc(int groupId, int playerCount, fGroup* groupHead, CDateBise* db,
                 unsigned char balanced);

  // The card-game result of one table (levels, or a win or forfeit) by the
  // group's scoring table; writes both teams' round records. Without a table
  // nothing is written and the result is 0.
  int ShowPkInpuScore(unsigned char bXhIco, disk* table, stuctPk_ScoreGrade* grade);
  // Pairs the current round by hand or from a pasted table (team records in
  // team groups, players otherwise). On OK the current round records hold
  // board, side, result, score and float mark: 1; the caller saves them.
  int ShowArtificalBp(fGroup* group, player* head);

  // Grade rows of a group: 2 when the page applied changes to the file (the
  // list then holds the new rows), else 1 (also after Cancel, and without a
  // file or group to apply them to).
  int ShowGrade(stuctGrade** head, stuctGrade** tail, CDateBise* db, fGroup* group,
                rating_ini* ratingHead, int eventType, std::vector<std::string>* sets,
                CListEx<rating_min*>* mins);

  // Writes a QR-code page into a new word-processor document; nothing
  // happens when no word processor can be started.
  void ShowOrCode();
};
