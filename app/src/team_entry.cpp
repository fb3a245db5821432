/*
 * Turns the result of the team wizard into records. `RunTeamWizard` fills a `WizardTeam`,
 * `NewTeamRecord` makes the team from it, and `StoreTeamMembers` then saves the members one by one
 * under that team. Ownership of the member chain passes along the same way.
 */
#include "team_entry.h"

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/NewTroopDlg.h"

bool RunTeamWizard(CMainDataSever* dm, const fGroup* g, QWidget* parent, WizardTeam& out) {
  if (!dm || !g) return false;
  const int need = g->ToopType == 2 ? 2 : g->iThs;
  CNewTroopDlg dlg(dm->TroopSum + 1, static_cast<unsigned short>(dm->PlayerSum + 1), dm->TroopHead, dm->RatingHead,
                   g->Match.eventType, dm->pSysParameter ? dm->pSysParameter->type : 0, dm->LevelHead, need, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  out.number = static_cast<int>(dlg.Number);
  out.name = dlg.Name;
  out.troop = dlg.Troop;
  out.sumwarning = dlg.Sumwarning;
  out.bSeeds = dlg.bSeeds;
  out.ranking = dlg.Ranking;
  // Handed out, the chain is ours; the wizard frees its members only when
  // it handed none.
  out.members = dlg.MemberHead;
  return true;
}

player* NewTeamRecord(CMainDataSever* dm, const WizardTeam& t) {
  auto* team = new player;
  team->id = -1;
  team->Group = dm->CurGroupID;
  team->MYGUID = CDateBise::newGUID();
  team->number = t.number;
  team->name = t.name;
  team->troop = t.troop;
  team->sumwarning = t.sumwarning;
  team->bSeeds = t.bSeeds;
  team->iType = 1;
  team->bTroop = 1;
  team->Auxiliary = 0;
  // Ranking 1 sets only `bCompos`, ranking 2 sets only `CompH`, and 0 leaves both off.
  team->bCompos = t.ranking == 1 ? 1 : 0;
  team->CompH = t.ranking == 2;
  return team;
}

bool StoreTeamMembers(CMainDataSever* dm, player* team, player* members, const std::function<void(player*)>& round) {
  bool all = true;
  for (player* m = members; m;) {
    // The successor is read first, because the links are cleared next and the member may be
    // deleted before the loop moves on.
    player* next = m->next;
    m->prev = m->next = nullptr;
    m->id = -1;
    m->number = dm->PlayerSum + 1;
    m->iType = 0;
    m->troop = team->name;
    m->Group = dm->CurGroupID;
    if (round) round(m);
    if (dm->SavePlay(m, 0)) {
      team->AppendMember(m);
    } else {
      delete m;
      // One failed save does not stop the loop; the remaining members are still tried.
      all = false;
    }
    m = next;
  }
  return all;
}
