#pragma once
// What the settings pages need of the windows around them: the option dialogs
// they open (values in, values out, accepted or not) and, in the wizards, the
// property sheet (caption, buttons, the hand-over to the ranking page, page
// jumps). The dialogs and the sheets are built elsewhere; a page whose dialog
// is not installed greys the button that would open it.
#include <string>

#include "eventsetup/GroupBlocks.h"
#include "eventsetup/MethodRecords.h"
#include "eventsetup/export.h"

class CMainDataSever;

namespace es {

// Pairing options of the match-method page (mode 0).
struct ArrangeOptions {
  int bTowXh = 0;  // colour-balance method, a radio index 0..5 (255 none)
  bool bNullDn = false;
  bool bOnly = false;
  bool bArrangeLj = false;
  int bArrangeLy = 0;
  bool xhBalance = false;
  int TowOrder = 0;
  int bTowHighXh = 0;
  int bWaiverCp = 0;
  int bUpXhys = 0;
  int HighCHRound = 1;
};

// Advanced ranking options of the ranking-methods page.
struct RankingOptions {
  int iMaximal = 0;
  int iMinimum = 0;
  int bSumScore = 0;
  int fide = 0;
  bool bDecrement = false;
  int bNumberPm = 0;
  int bDecreWay = 0;
  int qiandsType = 0;
  bool bVictory = false;
  int RankStart = 1;
  int bNegative = 0;
  bool RatingType = false;
  float MinIRating = 0.0f;
  int Berger_type = 0;
};

// The values a stored rule set brings.
struct RuleSetValues {
  MatchMethodRecord match;
  RankingMethodRecord ranking;
  RankingMethodRecord ranking2;
  Step4Data step4;
  Step5Data step5;
};

// The option dialogs the pages open. Every call is modal; true means the user
// confirmed and the out-values hold the result.
class ES_API PageDialogs {
 public:
  virtual ~PageDialogs();
  // Each answers whether that dialog is available; the page greys the button otherwise.
  virtual bool HasArrangeOptions() const { return false; }
  virtual bool HasTeamColours() const { return false; }
  virtual bool HasCardScoreTable() const { return false; }
  virtual bool HasRuleSets() const { return false; }
  virtual bool HasRankingOptions() const { return false; }
  virtual bool HasUpPoints() const { return false; }

  virtual bool ArrangeOptionsDialog(ArrangeOptions& values) { (void)values; return false; }
  // Custom colour layout of a fixed-board team with `players` boards.
  virtual bool TeamColoursDialog(int players, std::string& layout) {
    (void)players; (void)layout;
    return false;
  }
  virtual void CardScoreTableDialog(int form) { (void)form; }
  // Chooses a stored rule set.
  virtual bool RuleSetDialog(CMainDataSever* data, RuleSetValues& out) {
    (void)data; (void)out;
    return false;
  }
  virtual bool RankingOptionsDialog(int toopType, RankingOptions& values) {
    (void)toopType; (void)values;
    return false;
  }
  // Edits the per-round bye points in place; the host hands a copy of its list.
  virtual bool UpPointsDialog(int rounds, CListEx<BoutUpPoints*>& list) {
    (void)rounds; (void)list;
    return false;
  }
};

// The dialogs every page uses unless its host gives it others; null until the
// program installs them.
ES_API void SetDefaultPageDialogs(PageDialogs* dialogs);
ES_API PageDialogs* DefaultPageDialogs();

// Wizard buttons.
enum WizardButton { kWizBack = 1, kWizNext = 2, kWizFinish = 4 };
// Which wizard a page stands in.
enum class WizardKind { NewCompetition, NewGroup };
// The two ranking pages of a wizard.
enum class RankPageRole { Ranking, SecondRanking };

// Bits of FollowPageFlags: which pages follow the ranking page.
enum FollowPage { kFollowWithdrawal = 1, kFollowTeamRanking = 2, kFollowMemberRanking = 4 };

// The property sheet of a wizard, as its pages see it.
class ES_API WizardSheet {
 public:
  virtual ~WizardSheet();
  virtual WizardKind Kind() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetWizardButtons(int buttons) = 0;  // WizardButton bits
  virtual int FollowPageFlags() const = 0;
  virtual void SetFollowPageFlags(int flags) = 0;
  // Context of the first ranking page, given when the match-method page is left.
  virtual void HandOverRanking(int toopType, int bpType, int rankContext, int rounds) = 0;
  // A rule set replaced the match-method values: the sheet replaces its
  // ranking, team-ranking and withdrawal records from it.
  virtual void ApplyRuleSet(const RuleSetValues& values) { (void)values; }
  // Goes to the page at `index` (0-based position in the sheet).
  virtual void SetActivePage(int index) = 0;
  virtual void Finish() {}
};

}  // namespace es
