#pragma once
// The group editor: one existing group's name and settings on tabs that
// follow its competition system (time and place, match method, ranking,
// withdrawal, team ranking, members' ranking, clock presets). It works on the
// record the settings facade hands it and saves nothing itself; the facade
// reads the record after OK.
#include <QDialog>
#include <vector>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/TabbedPages.h"
#include "eventsetup/export.h"

class QComboBox;
class QTabWidget;
class CMainDataSever;
class CStep2;
class CStep3;
class CStep4;
class CStep5;
class CStep6;
class CChssClockGroup;
struct fGroup;

class ES_API CGoupDialog : public QDialog {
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
  int TabFlags() const { return flags_; }
  es::TabbedPages& Tabs() { return tabs_; }
  QWidget* PageWidget(int number) const { return tabs_.Page(number); }

  void OnTabChange(int pos);
  void OnFollowPageFlags(int flags);
  void OnApplyRuleSet();
  void accept() override;

 private:
  void FillPages();

  CMainDataSever* data_;
  GroupEditRecord& rec_;
  fGroup* group_ = nullptr;
  int flags_ = 1;
  QComboBox* name_ = nullptr;
  QTabWidget* tabWidget_ = nullptr;
  es::TabbedPages tabs_{nullptr};
  CStep6* timePlace_ = nullptr;
  CStep2* match_ = nullptr;
  CStep3* ranking_ = nullptr;
  CStep5* withdrawal_ = nullptr;
  CStep4* team_ = nullptr;
  CStep3* ranking2_ = nullptr;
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
