// The dialogs the facade runs when a group's settings are edited, as the
// program registers them.
#include "eventsetup/GroupEditing.h"

namespace es {
namespace {

template <class Hook>
Hook& Slot() {
  static Hook hook;
  return hook;
}

}  // namespace

void SetGroupEditorHook(GroupEditorHook hook) { Slot<GroupEditorHook>() = std::move(hook); }
void SetRecalcDialogHook(RecalcDialogHook hook) { Slot<RecalcDialogHook>() = std::move(hook); }
void SetTeamRankingDialogHook(TeamRankingDialogHook hook) { Slot<TeamRankingDialogHook>() = std::move(hook); }
void SetNewGroupWizardHook(NewGroupWizardHook hook) { Slot<NewGroupWizardHook>() = std::move(hook); }

const GroupEditorHook& GroupEditor() { return Slot<GroupEditorHook>(); }
const RecalcDialogHook& RecalcDialog() { return Slot<RecalcDialogHook>(); }
const TeamRankingDialogHook& TeamRankingDialog() { return Slot<TeamRankingDialogHook>(); }
const NewGroupWizardHook& NewGroupWizard() { return Slot<NewGroupWizardHook>(); }

}  // namespace es
