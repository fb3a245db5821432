#pragma once
// The rule-set designer: one rule set's title and its five blocks, edited on
// the group editor's own pages in tabs (match method, ranking, withdrawal,
// team ranking, second ranking). The rule-set manager opens it for Add and
// Change and, after OK, takes the title and the blocks.
#include <memory>

#include "eventsetup/RuleSetStore.h"
#include "eventsetup/RuleTabsDialog.h"
#include "eventsetup/export.h"

class QLineEdit;

class ES_API CSetRankingsDlg : public es::RuleTabsDialog {
  Q_OBJECT

 public:
  enum Control : int { kName = 1048, kTabs = 1007, kOk = 1, kCancel = 2, kHelp = 1129 };
  // Page numbers, in creation order.
  enum Page : int { kMatchPage = 1, kRankingPage, kWithdrawalPage, kTeamPage, kSecondRankingPage };

  // A null source designs a new rule set.
  explicit CSetRankingsDlg(const es::RuleSet* source, QWidget* parent = nullptr);
  ~CSetRankingsDlg() override;

  // The title and blocks, as the pages stored them on OK.
  const es::RuleSet& Result() const { return rs_; }

  void OnTabChange(int pos);
  void accept() override;

 private:
  std::vector<es::TabSpec> TabsFor(int flags) const override;

  es::RuleSet rs_;
  QLineEdit* name_ = nullptr;
};

namespace es {
// Makes the designer the rule-set manager's Add and Change.
ES_API void RegisterRuleSetDesigner();
}  // namespace es
