#pragma once
// A new team from the team wizard, as the team roster and the round's panel
// add one: the wizard run for the current group, the team record made of its
// values, and the members it hands over stored as the team's.
#include <functional>
#include <string>

class CMainDataSever;
class QWidget;
struct fGroup;
struct player;

// What the wizard handed over on OK. The member chain (through prev/next)
// is the caller's: StoreTeamMembers uses it up, FreeChain (listex.h, with
// a tail of its own) drops it.
struct WizardTeam {
  int number = 0;
  std::string name;
  std::string troop;
  int sumwarning = 0;
  int bSeeds = 0;
  int ranking = 0;  // 1 out of the ranking, 2 placed first
  player* members = nullptr;
};

// Runs the team wizard for group `g`: the next team and member numbers,
// and the members a team needs (a pair in a card group, else the group's
// count). True on OK.
bool RunTeamWizard(CMainDataSever* dm, const fGroup* g, QWidget* parent, WizardTeam& out);

// The new team record of the wizard's values in the current group, with no
// round record and not stored.
player* NewTeamRecord(CMainDataSever* dm, const WizardTeam& t);

// Stores the chain `members` as `team`'s members, in order: each gets the
// next start number, the team's name as its club and, from `round` when
// given, its record of the round in progress, then is saved and joins the
// team. A member whose save fails (reported) is freed. The chain is used
// up. True when every member was stored.
bool StoreTeamMembers(CMainDataSever* dm, player* team, player* members, const std::function<void(player*)>& round);
