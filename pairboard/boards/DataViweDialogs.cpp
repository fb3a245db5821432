// The board's dialogs that the data-editing library provides.
#include "matchedit/DataViwe.h"
#include "pairboard/BoardDialogs.h"

bool CDataViweDialogs::Has(Dialog which) const {
  return which == kPlayEdit || which == kRoopPlayerEdit || which == kInputScre;
}

int CDataViweDialogs::ShowPlayEdit(player* p, player* troopHead, player* playerHead, structLevel* levelHead,
                                   rating_ini* ratingHead, int matchSettings, int type, short toopType,
                                   short bpType, int a, int b, bool notStarted) {
  return DataViwe().ShowPlayEdit(p, troopHead, playerHead, levelHead, ratingHead, matchSettings, type, toopType,
                                 bpType, a, b, notStarted ? 1 : 0);
}

int CDataViweDialogs::ShowRoopPlayerEdit(player* team) { return DataViwe().ShowRoopPlayerEdit(team); }

int CDataViweDialogs::ShowInputScre(disk* d, player* troopHead, fGroup* g) {
  return DataViwe().ShowInputScre(d, troopHead, g);
}
