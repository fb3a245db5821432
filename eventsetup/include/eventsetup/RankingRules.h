#pragma once
// The ranking-methods page's rules without widgets: filling the controls from
// a RankingMethodRecord for the group's kind and context, the tie-break lists
// and their moving buttons, storing back, and the wizard's page order.
#include <string>

#include "eventsetup/MethodRecords.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/PageState.h"
#include "eventsetup/TieBreaks.h"
#include "eventsetup/export.h"

namespace es {

// Control ids of the ranking-methods page.
namespace rk {
enum : int {
  kModeFrame = 1159, kByTotal = 1024, kByPoints = 1030, kSeparate = 1083, kCategory = 1107,
  kCategoryLabel = 1108, kByeScore = 1084, kByeType = 1089, kByeValue = 1090, kByeRounds = 1190,
  kFoulDeduct = 1143, kFoulBase = 1144, kFoulValue = 1145, kBoardLabel = 1303, kBoard = 1304,
  kOptions = 1149, kMethodsFrame = 1177, kUseMethods = 1026, kAvailableLabel = 1178,
  kAvailable = 1027, kChosenLabel = 1179, kChosen = 1028, kChoose = 1164, kRemove = 1005,
  kUp = 1031, kDown = 1032, kDecrNote = 1152, kDecrFrom = 1162, kDecrStart = 1081,
  kDecrLabel = 1153, kDecrBasis = 1082, kMethodsInactive = 1180,
};
}  // namespace rk

// Bye score "指定分" and "自定义".
constexpr int kByeFixed = 5;
constexpr int kByeCustom = 7;

class ES_API RankingRules {
 public:
  RankingRules();

  PageState state;
  RankingMethodRecord* record = nullptr;
  int toopType = 0;
  int bpType = 0;
  int rankContext = 0;  // 0 ordinary, 1 two games as one match, 2 members of a fixed-board team
  // The wizard form saves the ranking-mode caption on every fill; the dialog form once.
  bool wizardForm = false;
  PageDialogs* dialogs = nullptr;  // null: DefaultPageDialogs()

  const MethodLists& Lists() const { return lists_; }
  const std::string& SavedCaption() const { return savedCaption_; }

  void FillFromRecord();
  void BuildMethodLists();
  // The foul-deduction basis list for the team kind, the record's basis chosen.
  void FillFoulBasis();
  int StoreToRecord();

  void OnByeTypeChanged();
  void OnOptions();
  void OnByeRounds();

  // The moving buttons and the selection changes of the two lists.
  void OnChoose();
  void OnRemove();
  void OnUp();
  void OnDown();
  void OnListSelection();
  void UpdateArrowButtons();
  // The note that listed methods are inactive while 1026 is unticked.
  void UpdateMethodsNote();

  void UpdateDialogButtons();

 private:
  PageDialogs* Dialogs() const;
  void PushLists();
  void PullLists();
  void Move(void (MethodLists::*move)());

  MethodLists lists_;
  std::string savedCaption_;
};

// The ranking pages' place in a wizard: positions of the pages, the buttons
// they show, where Next and Back lead, and the captions.
struct ES_API RankingWizardFlow {
  // Position of a page in the wizard.
  static int RankingPage(WizardKind kind) { return kind == WizardKind::NewCompetition ? 3 : 2; }
  static int WithdrawalPage(WizardKind kind) { return RankingPage(kind) + 1; }
  static int TeamRankingPage(WizardKind kind) { return kind == WizardKind::NewCompetition ? 5 : 4; }
  static int SecondRankingPage(WizardKind kind) { return kind == WizardKind::NewCompetition ? 6 : 5; }

  // The page the sheet's Next leads to from page `index`; -1 for Finish.
  static int SheetNext(WizardKind kind, int index, int flags);
  static int Buttons(RankPageRole role, int flags);
  // The page Next leads to; -1 to stay.
  static int Next(WizardKind kind, RankPageRole role, int flags);
  static int Back(WizardKind kind, RankPageRole role, int flags);
  static std::string Caption(WizardKind kind, RankPageRole role, int toopType);
};

}  // namespace es
