#pragma once
// The rule-set designer: one rule set's title and its five blocks, edited on
// the group editor's own pages in tabs (match method, ranking, withdrawal,
// team ranking, second ranking). The rule-set manager opens it for Add and
// Change and, after OK, takes the title and the blocks.
#include <QDialog>
#include <memory>

#include "eventsetup/RuleSetStore.h"
#include "eventsetup/TabbedPages.h"
#include "eventsetup/export.h"

class QLineEdit;
class QTabWidget;
class CStep2;
class CStep3;
class CStep4;
class CStep5;

class ES_API CSetRankingsDlg : public QDialog {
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
  int TabFlags() const { return flags_; }
  es::TabbedPages& Tabs() { return tabs_; }

  void OnTabChange(int pos);
  void OnFollowPageFlags(int flags);
  void accept() override;

 private:
  std::vector<es::TabSpec> Layout(int flags) const;

  es::RuleSet rs_;
  int flags_ = 0;
  QLineEdit* name_ = nullptr;
  QTabWidget* tabWidget_ = nullptr;
  es::TabbedPages tabs_{nullptr};
  CStep2* match_ = nullptr;
  CStep3* ranking_ = nullptr;
  CStep5* withdrawal_ = nullptr;
  CStep4* team_ = nullptr;
  CStep3* ranking2_ = nullptr;
};

namespace es {
// Makes the designer the rule-set manager's Add and Change.
ES_API void RegisterRuleSetDesigner();
}  // namespace es
