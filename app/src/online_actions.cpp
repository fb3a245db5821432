/*
 * Ties three web commands to handlers that work from the context passed at call time. The update
 * and publish handlers return true whatever the outcome; the message handler returns whether its
 * sheet was accepted.
 */
#include "online_actions.h"

#include "commands.h"
#include "main_frame.h"
#include "matchedit/MainDataSever.h"
#include "online_update.h"
#include "referee_page.h"
#include "web_dlg.h"
#include "webpublish/WebRequest.h"

void RegisterOnlineActions() {
  RegisterCommandAction(ID_ONLINE_UPDATE, [](CommandContext& c) {
    // Without a frame there is no job manager, and the download runs in this thread.
    CUpdateSf(0, c.frame ? &c.frame->Jobs() : nullptr, c.parent);
    return CommandResult{true};
  });
  RegisterCommandAction(ID_PUBLISH, [](CommandContext& c) {
    OnPublishEvent(c.dm, c.parent);
    return CommandResult{true};
  });
  RegisterCommandAction(ID_MESSAGES, [](CommandContext& c) {
    // The sheet opens only for a login the platform accepts.
    if (!c.dm || !c.dm->pWebRequest || !c.dm->pWebRequest->checklogin(c.dm->WebLoginName, c.dm->WebPasswd))
      return CommandResult{};
    CWebMessSheet sheet(c.dm, c.parent);
    return CommandResult{sheet.exec() == QDialog::Accepted};
  });
}
