// What the bracket's box classes link against outside the reader: the reader
// never calls these, so the fuzz target answers them without a competition.
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"

std::string CDateBise::newGUID() { return "{00000000-0000-0000-0000-000000000000}"; }
int CMainDataSever::SaveRival(player*, Rival*) { return 0; }
