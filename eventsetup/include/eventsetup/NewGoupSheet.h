#pragma once
// The new-group wizard: the group pages of the new-competition wizard without
// the basic-information page, every setting started from a template group.
// It writes nothing; after Finish the caller reads the record, the bye-points
// list and the group name and creates the group.
#include <string>
#include <vector>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/GroupPagesWizard.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"

class CMainDataSever;
struct BoutUpPoints;
struct fGroup;

class ES_API CNewGoupSheet : public es::GroupPagesWizard {
  Q_OBJECT

 public:
  enum PageIndex { kTimePlace, kMatch, kRanking, kWithdrawal, kTeamRanking, kSecondRanking, kPages };

  CNewGoupSheet(CMainDataSever* dm, const std::string& caption, fGroup* templateGroup = nullptr,
                QWidget* parent = nullptr, int firstPage = 0);
  ~CNewGoupSheet() override;

  // Starts the record from the template group, or from the defaults without one.
  void LoadTemplate();

  NewGroupData& Data() { return data_; }
  // Copies of the template's bye points (or the ones the ranking page made);
  // the sheet frees what is left in it and the copies the ranking page dropped.
  const CListEx<BoutUpPoints*>& UpPoints() const { return upPoints_; }
  // Moves the list's records to the end of `into`; the caller owns them then.
  void TakeUpPoints(CListEx<BoutUpPoints*>& into);
  // The name typed on the time-and-place page.
  const std::string& GroupName() const { return step6_->GroupName(); }

  // es::WizardSheet
  es::WizardKind Kind() const override { return es::WizardKind::NewGroup; }
  void ApplyRuleSet(const es::RuleSetValues& values) override;

  // The page Next leads to from `index` with `flags`; -1 for Finish.
  static int NextPage(int index, int flags);
  // Cancel and the close box ask before the wizard ends.
  void reject() override;

 private:
  bool Validate(int id) override;
  void FreeUpPoints();

  CMainDataSever* dm_;
  fGroup* template_;
  NewGroupData data_;
  CListEx<BoutUpPoints*> upPoints_{10};
};

namespace es {
// Runs the wizard from `templateGroup` (or none) with the caption "创建新组".
// On Finish (1) `record` holds the blocks, the name and new bye-point
// records that the caller takes over; 0 when cancelled.
ES_API int RunNewGroupWizard(CMainDataSever* dm, fGroup* templateGroup, GroupEditRecord& record,
                             QWidget* parent = nullptr);
// Makes the wizard the one the group manager runs.
ES_API void RegisterNewGroupWizard();
}  // namespace es
