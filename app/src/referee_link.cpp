#include "referee_link.h"

#include "eventsetup/RefereeSync.h"
#include "matchedit/MainDataSever.h"
#include "webpublish/LinkVantora.h"

void ConnectRefereeResults(CMainDataSever* dm) {
  if (!dm) {
    es::SetRefereeFetcher(nullptr);
    return;
  }
  es::SetRefereeFetcher([dm](CListEx<RefereeArrange*>* list, fGroup* group, int round) {
    // The link shows its own failures; the records it read stay merged.
    CLinkVantora link(dm, true);
    link.getMatchResults(list, group, round, 0, 0);
  });
}
