#pragma once
// The match-method page's rules without widgets: filling the controls from a
// MatchMethodRecord, the competition-system and team-kind rules that show,
// hide and preset controls, the movement and card-form lists read from the
// program folder, the pages that follow (FollowPageFlags), and storing the
// controls back. The wizard page and the dialog page both run on it.
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/MethodRecords.h"
#include "eventsetup/PageHosts.h"
#include "eventsetup/PageState.h"
#include "eventsetup/export.h"

namespace es {

// Control ids of the match-method page.
namespace mm {
enum : int {
  kGameType = 1213, kColourIcon = 1090, kColourLabel = 1157, kSystem = 1065,
  kRoundsLabel = 1066, kRounds = 1014, kTeam = 1092, kTeamKind = 1091,
  kPlayersLabel = 1093, kPlayers = 1039, kColourSame = 1130, kColourCross = 1131,
  kColourOrder = 1146, kCustomColours = 1147, kCoachNo = 1216, kOneGame = 1452,
  kTwoGames = 1453, kJusum = 1132, kPointsFrame = 1158,
  kRow1Win = 1109, kRow1Draw = 1160, kRow1Loss = 1161, kVictory = 1018, kDeuce = 1019, kFail = 1020,
  kRow2Win = 1110, kRow2Draw = 1111, kRow2Loss = 1112, kVictoryH = 1023, kDeuceH = 1024, kFailH = 1025,
  kRow3Win = 1113, kRow3Draw = 1114, kRow3Loss = 1115, kVictoryC = 1026, kDeuceC = 1027, kFailC = 1028,
  kDealsLabel = 1449, kCardForm = 1264, kCardDetails = 1184, kArrangeOptions = 1149,
  kRuleSet = 1004, kRescoreAll = 1299, kKnockoutLabel = 1423, kKnockout = 1424,
};
}  // namespace mm

// Entries of the colour display list: "无(猜先)" and "南北 东西".
constexpr int kColourNone = 3;
constexpr int kColourCards = 4;
// Game type "4人扑克".
constexpr int kGameCards = 5;

class ES_API MatchMethodRules {
 public:
  enum class Form { Wizard, Dialog };
  explicit MatchMethodRules(Form form);

  PageState state;
  MatchMethodRecord* record = nullptr;
  bool newGroup = true;     // off when the group editor edits an existing group
  bool hideRounds = false;  // the rule-set designer hides the planned rounds
  // The wizard this page stands in, when it is a wizard page.
  WizardSheet* sheet = nullptr;
  // Dialog form: the host that rebuilds its tabs from the flags (none: nothing is sent).
  std::function<void(int)> postFlags;
  PageDialogs* dialogs = nullptr;  // null: DefaultPageDialogs()
  CMainDataSever* data = nullptr;  // handed to the rule-set dialog

  Form form() const { return form_; }
  int FollowPageFlags() const { return followFlags_; }
  // Section names behind list 1091 for systems 5 and 6.
  const std::vector<std::string>& SectionNames() const { return sections_; }

  void FillFromRecord();
  int StoreToRecord();

  void OnSystemChanged();
  void OnTeamKindChanged();
  void LoadTeamMovementList();
  void LoadHowellList();
  void FillCardTableList();
  void RestrictSystemList();

  void OnOneGame();
  void OnTwoGames();
  void OnJusum();
  void OnCardFormChanged();
  void ApplyGameTypePreset();
  void OnArrangeOptions();
  void OnCustomColours();
  void OnCardDetails();
  void OnRuleSet();

  // The ranking-page context this page hands over when it is left.
  int HandOverToopType() const;
  int RankContext() const;

  // Enables the buttons whose dialogs are installed.
  void UpdateDialogButtons();

 private:
  PageDialogs* Dialogs() const;
  void SelectOneGame();
  void HideMatchRow();
  void ShowRows(bool first, bool second, bool match);
  void LoadSections(const std::string& file, bool howell);
  void SetFlags(int flags);

  Form form_;
  int followFlags_ = 0;
  std::vector<std::string> sections_;
};

}  // namespace es
