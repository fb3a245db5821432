#pragma once
// The new-group wizard: the group pages of the new-competition wizard without
// the basic-information page, every setting started from a template group.
// It writes nothing; after Finish the caller reads the record, the bye-points
// list and the group name and creates the group.
#include <QWizard>
#include <string>
#include <vector>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/GroupPages.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/Step2.h"
#include "eventsetup/Step3.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"

class CMainDataSever;
struct BoutUpPoints;
struct fGroup;

class ES_API CNewGoupSheet : public QWizard, public es::WizardSheet {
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
  int Buttons() const { return buttons_; }
  QWidget* PageWidget(int index) const;

  // es::WizardSheet
  es::WizardKind Kind() const override { return es::WizardKind::NewGroup; }
  void SetCaption(const std::string& caption) override;
  void SetWizardButtons(int buttons) override { buttons_ = buttons; }
  int FollowPageFlags() const override { return flags_; }
  void SetFollowPageFlags(int flags) override { flags_ = flags; }
  void HandOverRanking(int toopType, int bpType, int rankContext, int rounds) override;
  void ApplyRuleSet(const es::RuleSetValues& values) override;
  void SetActivePage(int index) override;

  // The page Next leads to from `index` with `flags`; -1 for Finish.
  static int NextPage(int index, int flags);
  int nextId() const override;
  // Cancel and the close box ask before the wizard ends.
  void reject() override;

 private:
  void Activate(int id);
  bool Validate(int id);
  void FreeUpPoints();

  CMainDataSever* dm_;
  fGroup* template_;
  NewGroupData data_;
  int flags_ = 0;
  int buttons_ = 0;
  CListEx<BoutUpPoints*> upPoints_{10};
  std::vector<BoutUpPoints*> copies_;  // every record the list has held
  CNew_Step6* step6_ = nullptr;
  CNew_Step2* step2_ = nullptr;
  CNew_Step3* step3_ = nullptr;
  CNew_Step5* step5_ = nullptr;
  CNew_Step4* step4_ = nullptr;
  CNew_Step3* step3b_ = nullptr;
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
