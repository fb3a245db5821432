#pragma once
// The match-method and scoring page of a group: CNew_Step2 in the wizards,
// CStep2 as a tab of the group editor and the rule-set designer. Both edit
// the host's MatchMethodRecord; the rules are MatchMethodRules.
#include <QWidget>

#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/export.h"

class CMainDataSever;

namespace es {
class PageBinder;
}

class ES_API CMatchMethodPage : public QWidget {
  Q_OBJECT

 public:
  void SetRecord(MatchMethodRecord* record) { rules_.record = record; }
  // Off when an existing group is edited.
  void SetNewGroup(bool on) { rules_.newGroup = on; }
  void SetHideRounds(bool on) { rules_.hideRounds = on; }
  void SetDialogs(es::PageDialogs* dialogs);

  void FillFromRecord();
  int StoreToRecord();

  es::MatchMethodRules& Rules() { return rules_; }

 protected:
  CMatchMethodPage(es::MatchMethodRules::Form form, QWidget* parent);
  es::MatchMethodRules rules_;
  es::PageBinder* binder_ = nullptr;
};

class ES_API CStep2 : public CMatchMethodPage {
  Q_OBJECT

 public:
  explicit CStep2(QWidget* parent = nullptr);

 signals:
  // Which settings tabs the group's choices call for (FollowPage bits).
  void FollowPageFlags(int flags);
};

class ES_API CNew_Step2 : public CMatchMethodPage {
  Q_OBJECT

 public:
  explicit CNew_Step2(CMainDataSever* data, QWidget* parent = nullptr);
  void SetSheet(es::WizardSheet* sheet) { rules_.sheet = sheet; }

  void OnSetActive();
  // Stores the page, hands the ranking page its context and the sheet the
  // following pages. 0: go on to the next page.
  int OnWizardNext();
  bool OnWizardFinish();

 private:
  void HandOver();
};
