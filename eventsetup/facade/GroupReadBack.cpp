// A written group read back through the data manager's loader.
#include "GroupReadBack.h"

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

namespace es {

// Loads the groups of a file through a temporary CMainDataSever, then detaches the wanted one and
// hands it to the caller.
fGroup* ReadGroupBack(CDateBise& db, long long id) {
  CMainDataSever reader;
  reader.pDateBise = &db;
  fGroup* made = nullptr;
  {
    CDbTransaction look(db);
    reader.LoadGroup();
    look.Rollback();
  }
  for (fGroup* g = reader.GroupHead; g; g = g->next)
    if (g->id == id) made = g;
  // Once unlinked, the record belongs to the caller alone, who can release it with
  // FreeGroupRecord.
  if (made) Unlink(reader.GroupHead, reader.GroupTail, made);
  reader.pDateBise = nullptr;
  return made;
}

void FreeGroupRecord(fGroup* g) {
  if (!g) return;
  for (BoutMess* m : g->MessList) delete m;
  for (BoutUpPoints* u : g->UpPointsList) delete u;
  for (Chessclock_sd_Basics* c : g->Match.ClockList) delete c;
  delete g;
}

}  // namespace es
