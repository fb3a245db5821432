#include "online_actions.h"

#include "commands.h"
#include "main_frame.h"
#include "online_update.h"
#include "referee_page.h"
#include "web_dlg.h"

void RegisterOnlineActions() {
  RegisterCommandAction(ID_ONLINE_UPDATE, [](CommandContext& c) {
    CUpdateSf(0, c.frame ? &c.frame->Jobs() : nullptr, c.parent);
    return CommandResult{true};
  });
  RegisterCommandAction(ID_PUBLISH, [](CommandContext& c) {
    OnPublishEvent(c.dm, c.parent);
    return CommandResult{true};
  });
  RegisterCommandAction(ID_MESSAGES, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    CWebMessSheet sheet(c.dm, c.parent);
    return CommandResult{sheet.exec() == QDialog::Accepted};
  });
}
