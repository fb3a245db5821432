#include "publish_hooks.h"

#include <QApplication>
#include <QWidget>

#include "commands.h"
#include "eventsetup/SysSet.h"
#include "main_frame.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "report/ReportMainDlg.h"
#include "report/TeamResults.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/ResultsAdm.h"
#include "webpublish/UpVantoraWeb.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"

namespace {

// The open competition's data manager: the main window's. The team results
// dialog hands its handlers no data manager, and it only ever shows the open
// competition.
CMainDataSever* OpenCompetition() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<CMainFrame*>(w)) return frame->Service().DataManager();
  return nullptr;
}

// The rating changes of the current group sent to the platform behind the
// wait dialog.
struct RatingReportJob {
  CMainDataSever* dm;
  fGroup* group;
  int result = 0;
  static int Run(void* arg) {
    auto* job = static_cast<RatingReportJob*>(arg);
    job->result = CLinkVantora(job->dm, true).upRating(job->group);
    return job->result;
  }
};

// The platform's results tables of the current group (0) or of the event (1).
void ShowResultsTables(CMainDataSever* dm, int event) {
  if (!dm) return;
  CResultsAdm(dm, event, false, nullptr).DoModal();
}

}  // namespace

void RegisterPublishHooks() {
  // The title bar's poll of the platform's messages: what the request needs is
  // taken on the window's thread, the request runs on the poll thread with
  // copies of the login, and the messages are kept on the window's thread.
  RegisterMessageFetch([](CMainDataSever* dm) -> MessageRequest {
    if (!dm || !dm->pWebRequest || !dm->pSysParameter || dm->pSysParameter->event_id < 1) return nullptr;
    dm->WebLoginName = dm->pSysParameter->webLoginName;
    // Without a held login nothing is asked: the poll never opens the login.
    if (dm->WebLoginName.empty() || dm->WebPasswd.empty()) return nullptr;
    CWebRequest* web = dm->pWebRequest;
    const int eventId = dm->pSysParameter->event_id;
    return [dm, web, eventId, name = dm->WebLoginName, digest = dm->WebPasswd]() mutable -> MessageStore {
      if (!web->checklogin(name, digest)) return [] { return -1; };
      Json::Value reply = CLinkVantora::RequestMessages(web, eventId);
      return [dm, reply = std::move(reply)] { return CLinkVantora(dm, false).StoreMessages(reply, false); };
    };
  });

  // The calculation sheet stays the report library's own.
  rp::StandingsHooks standings = rp::GetStandingsHooks();
  standings.publish = [](CMainDataSever* dm, const std::string& text, const std::string& tableName,
                         CListEx<Rank_Level*>* levels) {
    RunPublishResultsDialog(dm, nullptr, text, tableName, levels);
  };
  standings.resultsManager = [](CMainDataSever* dm) { ShowResultsTables(dm, 0); };
  rp::SetStandingsHooks(std::move(standings));

  rp::team::SetPublishHandler([](const std::string& text, const std::string& tableName, int event) {
    RunPublishResultsDialog(OpenCompetition(), nullptr, text, tableName, nullptr, event != 0);
  });
  rp::team::SetResultsListHandler([](int event) { ShowResultsTables(OpenCompetition(), event); });
  rp::team::SetCountingMethodHandler([](CMainDataSever* dm, int competition) {
    if (!dm || !dm->pSysParameter) return 0;
    if (competition) return CSysSet().SetCompeteTroop(dm->pSysParameter, dm->GroupHead, dm->pDateBise);
    fGroup* group = dm->pSysParameter->pCurGroup;
    return group ? CSysSet().SetGoupTroop(group, dm->pDateBise) : 0;
  });

  RegisterGroupChooser([](CMainDataSever* dm) { return CSysSet().SeleGoup(dm); });

  // The title bar's cloud menu: the event's page on the platform, and every
  // results table of the groups and of the event.
  RegisterCommandAction(ID_WEB_EVENT_EDIT, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    return CommandResult{CLinkVantora(c.dm, true).WebEventedit()};
  });
  RegisterCommandAction(ID_RESULTS_ADMIN, [](CommandContext& c) {
    if (!c.dm) return CommandResult{};
    CResultsAdm(c.dm, 0, true, nullptr).DoModal();
    return CommandResult{true};
  });
  // "上报等级分" (the title bar checked the synchronised initial ratings):
  // the groups to report are chosen, then the current group's changes go.
  RegisterCommandAction(ID_REPORT_RATINGS, [](CommandContext& c) {
    fGroup* g = c.dm && c.dm->pSysParameter ? c.dm->pSysParameter->pCurGroup : nullptr;
    if (!g) return CommandResult{};
    if (DataViwe().ShowGroupSele(c.dm->GroupHead, c.dm->pDateBise, 2) <= 0) return CommandResult{};
    RatingReportJob job{c.dm, g};
    CWairDlg wait(318, &RatingReportJob::Run, &job, c.parent);
    wait.DoModal();
    return CommandResult{job.result > 0};
  });
}
