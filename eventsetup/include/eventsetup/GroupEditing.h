#pragma once
// Editing one group: the working record the group editor and the new-group
// wizard fill, the clock tab's record, and the seams through which the
// settings facade runs the group editor, the recalculation dialog and the
// team-ranking dialog. The dialogs change only the records they are handed;
// the facade writes the competition file and, after the commit, the group.
#include <functional>
#include <string>

#include "eventsetup/GroupBlocks.h"
#include "eventsetup/MethodRecords.h"
#include "eventsetup/export.h"
#include "matchedit/listex.h"
#include "matchedit/records.h"

class CMainDataSever;
struct BoutUpPoints;
struct fGroup;
struct SysParameter;

// The blocks of one group's settings, each edited by one page: time and
// place, match method, first ranking, team ranking, automatic withdrawal and
// second ranking. A field of a block carries the name of the column it feeds.
struct NewGroupData {
  Step6Data step6;
  MatchMethodRecord match;
  RankingMethodRecord ranking;   // its UpPoints points at the host's bye-points list
  Step4Data step4;
  Step5Data step5;
  RankingMethodRecord ranking2;  // no bye-points list
};

// The clock tab's record: the group's clock presets (both players' periods,
// each with its removed mark) and the electronic boards on the group's
// tables. The record owns every entry left in its lists and frees them when
// it goes; whoever takes an entry out takes it over.
struct ClockPreset {
  CListEx<Chessclock_sd_Basics*> Clocks{10};
  CListEx<Echessboard_data*> Boards{10};

  ClockPreset() = default;
  ClockPreset(const ClockPreset&) = delete;
  ClockPreset& operator=(const ClockPreset&) = delete;
  ~ClockPreset() {
    for (Chessclock_sd_Basics* c : Clocks) delete c;
    for (Echessboard_data* b : Boards) delete b;
  }
};

// The group editor's working record, read back by the facade after OK.
//
// Before the editor runs, the facade fills `clocks` with copies of the
// group's presets and of its boards; the editor shows and edits those copies
// in place and never copies the group's own lists again. The editor loads the
// blocks and `name` from the group itself.
//
// `upPoints` is the editor's bye-points list; `data.ranking.UpPoints` points
// at it. The editor fills it with copies of the group's records, and the
// bye-points dialog replaces them by records of its own, freeing the ones it
// replaces; the facade hands the list to the group after a save and frees it
// otherwise (records of the group's own list that a caller put in are never
// freed there). `upPointsGiven` false means the editor hands back no list
// and the group's list stays as it is.
struct GroupEditRecord {
  NewGroupData data;
  ClockPreset clocks;
  std::string name;  // at most 50 characters
  CListEx<BoutUpPoints*> upPoints{10};
  bool upPointsGiven = true;

  GroupEditRecord() { data.ranking.UpPoints = &upPoints; }
  GroupEditRecord(const GroupEditRecord&) = delete;
  GroupEditRecord& operator=(const GroupEditRecord&) = delete;
};

// What the recalculation dialog edits: both rankings with the group's
// GroupParameter ranking values (bNegative, RatingType, TPT, qiandsType,
// Berger_type and MinIRating, the last in both records), the group's kind,
// and the bye points. `upPoints` holds copies of the group's entries, owned
// by the facade; the dialog may replace them (entries it drops stay the
// facade's). `allRounds` is the dialog's "every round" box, read after OK.
struct RecalcRecord {
  RankingMethodRecord ranking;   // rounds = the group's Bout; UpPoints = &upPoints
  RankingMethodRecord ranking2;  // rounds 0, no list
  short ToopType = 0;
  short BpType = 0;
  unsigned char jusum = 0;
  int allRounds = 0;
  CListEx<BoutUpPoints*> upPoints{10};

  RecalcRecord() { ranking.UpPoints = &upPoints; }
  RecalcRecord(const RecalcRecord&) = delete;
  RecalcRecord& operator=(const RecalcRecord&) = delete;
};

// What the team-ranking dialog edits: the team-ranking block, the sub-type
// value for its page (the group's ToopType, or the current group's for the
// whole competition), and in whole-competition mode the competition's group
// list for the counted-players button (null for one group). The dialog may
// change each group's iThs in memory; the facade keeps the values it finds
// after OK, puts the old ones back, and applies the new ones after the
// commit, so a cancelled or failed save leaves every group as it was.
struct TeamRankingRecord {
  Step4Data step4;
  short ToopType = 0;
  bool wholeCompetition = false;
  fGroup* groups = nullptr;
};

namespace es {

// Each hook runs its dialog modally on the record and returns 1 for OK and 0
// for Cancel. Without a hook the facade's call returns 0 and writes nothing;
// the program greys the commands that need one (Has...()).
using GroupEditorHook = std::function<int(fGroup* group, CMainDataSever* data, GroupEditRecord& record)>;
using RecalcDialogHook = std::function<int(RecalcRecord& record)>;
using TeamRankingDialogHook = std::function<int(TeamRankingRecord& record)>;
// The new-group wizard started from `templateGroup` (or none); on Finish the
// record holds the blocks, the bye-points list (the template's own entries or
// new ones, as the group editor's) and the name. Its `clocks` stay empty.
using NewGroupWizardHook =
    std::function<int(CMainDataSever* data, fGroup* templateGroup, GroupEditRecord& record)>;

ES_API void SetGroupEditorHook(GroupEditorHook hook);
ES_API void SetRecalcDialogHook(RecalcDialogHook hook);
ES_API void SetTeamRankingDialogHook(TeamRankingDialogHook hook);
ES_API void SetNewGroupWizardHook(NewGroupWizardHook hook);

ES_API const GroupEditorHook& GroupEditor();
ES_API const RecalcDialogHook& RecalcDialog();
ES_API const TeamRankingDialogHook& TeamRankingDialog();
ES_API const NewGroupWizardHook& NewGroupWizard();

inline bool HasGroupEditor() { return static_cast<bool>(GroupEditor()); }
inline bool HasRecalcDialog() { return static_cast<bool>(RecalcDialog()); }
inline bool HasTeamRankingDialog() { return static_cast<bool>(TeamRankingDialog()); }
inline bool HasNewGroupWizard() { return static_cast<bool>(NewGroupWizard()); }

}  // namespace es
