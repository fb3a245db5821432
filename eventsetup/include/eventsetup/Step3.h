#pragma once
// The ranking-methods page: CNew_Step3 in the wizards (the ranking page and
// the second ranking page), CStep3 in the group editor, the recalculation
// dialog and the rule-set designer. Both edit the host's RankingMethodRecord;
// the rules are RankingRules.
#include <QWidget>

#include "eventsetup/RankingRules.h"
#include "eventsetup/export.h"

namespace es {
class PageBinder;
}

class ES_API CRankingPage : public QWidget {
  Q_OBJECT

 public:
  void SetRecord(RankingMethodRecord* record) { rules_.record = record; }
  // The group's kind, system and context, given by the host before a fill.
  void SetContext(int toopType, int bpType, int rankContext);
  void SetDialogs(es::PageDialogs* dialogs);

  void FillFromRecord();
  int StoreToRecord();
  void BuildMethodLists();
  // Refills the foul-deduction basis list for the page's team kind.
  void RefillFoulBasis();
  // Shows or hides controls of the page (a host's own rule).
  void ShowControls(std::initializer_list<int> ids, bool on);

  es::RankingRules& Rules() { return rules_; }

 protected:
  CRankingPage(bool wizard, QWidget* parent);
  es::RankingRules rules_;
  es::PageBinder* binder_ = nullptr;
};

class ES_API CStep3 : public CRankingPage {
  Q_OBJECT

 public:
  explicit CStep3(QWidget* parent = nullptr);
};

class ES_API CNew_Step3 : public CRankingPage {
  Q_OBJECT

 public:
  explicit CNew_Step3(QWidget* parent = nullptr);
  void SetSheet(es::WizardSheet* sheet) { sheet_ = sheet; }
  void SetRole(es::RankPageRole role) { role_ = role; }

  void OnSetActive();
  // The page the wizard goes to; -1 to stay.
  int OnWizardNext();
  int OnWizardBack();
  bool OnWizardFinish();

 private:
  es::WizardSheet* sheet_ = nullptr;
  es::RankPageRole role_ = es::RankPageRole::Ranking;
};
