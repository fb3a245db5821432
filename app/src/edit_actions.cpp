// The commands of the bars that open the data manager's and the data-editing
// dialogs: the per-user settings, the password that ends the data lock and the
// programme booklet.
#include "edit_actions.h"

#include "commands.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"

void RegisterDataEditingActions() {
  RegisterUnlockCheck([](const std::string& passWdDigest) { return DataViwe().ShowUpPassWd(passWdDigest) == 1; });
  RegisterCommandAction(ID_SYS_SETTINGS, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    CMainDataSever& d = *c.dm;
    const int ok = DataViwe().SetSysParameter(d.PassWd, d.EditScore, d.EditSeat, d.ResultShow, d.NumberShow,
                                              d.ReportSavePath, d.HotKey);
    return CommandResult{ok == 1};
  });
  RegisterCommandAction(ID_PROGRAMME, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    c.dm->ShowOfficialProgram();
    return CommandResult{true};
  });
}
