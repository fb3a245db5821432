// The pages and tabs the group editor and the rule-set designer share.
#include "eventsetup/RuleTabsDialog.h"

#include <QTabWidget>

#include "eventsetup/GroupPages.h"
#include "eventsetup/MatchMethodRules.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"

namespace es {

void RuleTabsDialog::OnFollowPageFlags(int flags) {
  // Equal flags return early, so the tabs are set again only when the flags really change.
  if (flags == flags_) return;
  flags_ = flags;
  tabs_.SetTabs(TabsFor(flags_));
}

// Must run before Choice, FollowTeamKind and FollowSecondRanking, which use these pages without a
// null check.
void RuleTabsDialog::MakeRulePages() {
  match_ = new CStep2(tabWidget_);
  ranking_ = new CStep3(tabWidget_);
  withdrawal_ = new CStep5(tabWidget_);
  team_ = new CStep4(tabWidget_);
  ranking2_ = new CStep3(tabWidget_);
  // Both ranking pages are CStep3, so the second gets its own object name to tell them apart in a
  // lookup by name.
  ranking2_->setObjectName("CStep3_2");
}

RuleTabsDialog::MatchChoice RuleTabsDialog::Choice() const {
  const PageState& mp = match_->Rules().state;
  const int system = mp.Sel(mm::kSystem);
  const int kind = mp.Sel(mm::kTeamKind);
  const int context = mp.Checked(mm::kJusum) ? 1 : 0;
  return {system, kind, context};
}

// A negative kind is labelled as kind 0.
void RuleTabsDialog::FollowTeamKind(const MatchChoice& c) { team_->SetTeamLabels(c.kind < 0 ? 0 : c.kind); }

// Returns true only after the method lists were rebuilt.
bool RuleTabsDialog::FollowSecondRanking(const MatchChoice& c) {
  RankingRules& r = ranking2_->Rules();
  if (c.kind == r.toopType && c.context == r.rankContext) return false;
  ranking2_->SetContext(0, c.system, 2);
  ranking2_->BuildMethodLists();
  return true;
}

}  // namespace es
