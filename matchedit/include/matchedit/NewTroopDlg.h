#pragma once
// The new-team wizard ("新建团队"): a team's number, name, club, seed flag,
// ranking choice, fouls and auxiliary score, and its members, each entered in
// the member editor. After OK the caller reads the values below and owns the
// new members (a chain through their prev/next pointers, from MemberHead);
// after Cancel the dialog frees every member it made.
#include <QDialog>
#include <string>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/levels.h"
#include "matchedit/player.h"

struct TroopFormControls;

class ME_API CNewTroopDlg : public QDialog {
  Q_OBJECT
 public:
  // `teams`: the existing team records (no two teams share a name);
  // `ratings`/`levels`: the data manager's lists; `eventType` chooses the
  // rating category of the level titles; `spare` goes to the member editor;
  // `minMembers`: the fewest members accepted.
  CNewTroopDlg(unsigned int teamNumber, unsigned short firstMemberNumber, player* teams,
               rating_ini* ratings, int eventType, int spare, structLevel* levels, int minMembers,
               QWidget* parent = nullptr);
  ~CNewTroopDlg() override;

  // The values of an OK.
  unsigned int Number = 0;
  std::string Name;
  std::string Troop;
  int bSeeds = 0;
  int Ranking = 0;  // 0 normal, 1 out of the ranking, 2 placed first
  int Sumwarning = 0;
  float Auxiliary = 0.0f;
  player* MemberHead = nullptr;  // owned by the caller after OK

 public slots:
  void accept() override;

 private:
  void OnAddPlay();
  void OnEditPlay();
  void OnDelPlay();
  void Move(int delta);
  void SetWizButton();

  TroopFormControls* f_;
  std::vector<player*> members_;  // in list order
  unsigned short firstMemberNumber_;
  player* teams_;
  rating_ini* ratings_;
  int eventType_;
  int spare_;
  structLevel* levels_;
  int minMembers_;
};
