#pragma once
// The group editor: one existing group's name and settings on tabs that
// follow its competition system (time and place, match method, ranking,
// withdrawal, team ranking, members' ranking, clock presets). It works on the
// record the settings facade hands it and saves nothing itself; the facade
// reads the record after OK.
#include <vector>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/RuleTabsDialog.h"
#include "eventsetup/export.h"

class QComboBox;
class CMainDataSever;
class CStep6;
class CChssClockGroup;
struct fGroup;

class ES_API CGoupDialog : public es::RuleTabsDialog {
  Q_OBJECT

 public:
  enum Control : int { kTabs = 1007, kName = 1048, kApplyRuleSet = 1004, kHelp = 1129, kOk = 1, kCancel = 2 };
  // Page numbers, in creation order.
  enum Page : int {
    kTimePlacePage = 1, kMatchPage, kRankingPage, kWithdrawalPage, kTeamPage, kSecondRankingPage, kClockPage,
  };

  // `record` outlives the dialog: its clock lists are filled by the caller,
  // everything else is loaded from the group.
  CGoupDialog(CMainDataSever* data, GroupEditRecord& record, QWidget* parent = nullptr);
  ~CGoupDialog() override;

  // Loads `group` and runs the editor; 1 for OK.
  int DoModal(fGroup* group);
  // Builds the pages on `group` (DoModal's first step).
  void OnInitDialog(fGroup* group);

  // The tabs for FollowPageFlags `flags`, in order.
  static std::vector<es::TabSpec> Layout(int flags);
  QWidget* PageWidget(int number) const { return tabs_.Page(number); }

  void OnTabChange(int pos);
  void OnApplyRuleSet();
  void accept() override;

 private:
  void FillPages();
  std::vector<es::TabSpec> TabsFor(int flags) const override { return Layout(flags); }

  CMainDataSever* data_;
  GroupEditRecord& rec_;
  fGroup* group_ = nullptr;
  QComboBox* name_ = nullptr;
  CStep6* timePlace_ = nullptr;
  CChssClockGroup* clock_ = nullptr;
};

namespace es {
// Makes the group editor the one the settings facade runs for a group.
ES_API void RegisterGroupEditor();
// The program's group dialogs in one call: the group editor, the
// recalculation and team-calculation dialogs, the new-group wizard and the
// rule-set designer.
ES_API void RegisterGroupDialogs();
}  // namespace es
