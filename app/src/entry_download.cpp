/*
 * Lets the user pick entries in a wizard and merges them into the current group while a wait
 * dialog is up. RunEntryDownload checks the preconditions, splits the wizard's chain into
 * separately owned records and fills a DownloadJob. The job's Run passes them to DownloadEntries
 * and sends questions and new rows to the user-interface thread.
 */
#include "entry_download.h"

#include <memory>
#include <vector>

#include "duplicate_check.h"
#include "entry_sync.h"
#include "matchedit/MainDataSever.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/DownNameSheet.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"
#include "webpublish/WizardSheet.h"

namespace {

bool PlatformSheet(CMainDataSever& dm, player* roster, const std::string& caption, player** newPlayers,
                   std::string& groupGuid, QWidget* parent) {
  return RunDownNameSheet(dm, roster, caption, newPlayers, groupGuid, parent) == IDWIZFINISH;
}

EntrySheet& Sheet() {
  static EntrySheet sheet = PlatformSheet;
  return sheet;
}

// The wait dialog's worker: the merge of the picked entrants.
struct DownloadJob {
  CMainDataSever* dm = nullptr;
  bool teams = false;
  QWidget* parent = nullptr;
  std::vector<DownloadedEntrant> list;
  std::function<void(player*)> addRow;
  int added = 0;

  static int Run(void* arg) {
    auto* job = static_cast<DownloadJob*>(arg);
    // Owned here for the whole merge, because how holds only a raw pointer to it.
    std::unique_ptr<EntryPlatform> platform = MakeLinkEntryPlatform(job->dm);
    EntryDownload how;
    how.teamGroup = job->teams;
    how.platform = platform.get();
    how.fetchPhoto = FetchPhoto;
    // The choice dialog and the rows belong to the user-interface thread.
    QWidget* parent = job->parent;
    how.ask = [parent](player* downloaded, player* existing, int& applyToRest) {
      // Starts as cancelled, so a dialog that never ran adds nothing. The lambda writes to these
      // locals, so it must have finished before this function returns.
      int choice = -1;
      ui::RunOnUiThread([&] {
        CRepetitionsCheckDlg dlg(downloaded, existing, false, parent);
        dlg.exec();
        choice = dlg.Choice();
        applyToRest = dlg.ApplyToRest();
      });
      return choice;
    };
    // Without a row callback how.addRow stays empty, which DownloadEntries tests before calling.
    if (job->addRow) {
      const auto& addRow = job->addRow;
      how.addRow = [&addRow](player* p) { ui::RunOnUiThread([&] { addRow(p); }); };
    }
    job->added = DownloadEntries(*job->dm, job->list, how);
    return 0;
  }
};

}  // namespace

void SetEntrySheet(EntrySheet sheet) { Sheet() = sheet ? std::move(sheet) : EntrySheet(PlatformSheet); }

int RunEntryDownload(CMainDataSever* dm, bool teams, QWidget* parent, std::function<void(player*)> addRow) {
  if (!dm || !dm->pSysParameter || !dm->pSysParameter->pCurGroup) return 0;
  if (dm->pSysParameter->event_id == 0) {
    ui::MessageBox(pf::LoadStr(261));
    return 0;
  }
  // Individual rosters must pass the login before anything is sent or the wizard opens; team
  // rosters skip both steps.
  if (!teams) {
    CLinkVantora link(dm, true);
    if (!dm->pWebRequest || !dm->pWebRequest->checklogin(dm->WebLoginName, dm->WebPasswd)) return 0;
    link.SeandPlatform(true);
  }
  player* chain = nullptr;
  std::string groupGuid;
  const bool finished = Sheet()(*dm, dm->PlayerHead, pf::LoadStr(262), &chain, groupGuid, parent);
  // The wizard's records: each taken off the chain on its own.
  DownloadJob job;
  for (player* p = chain; p;) {
    // Read before the links are cleared, or the walk would lose the remaining records.
    player* next = p->next;
    p->prev = p->next = nullptr;
    DownloadedEntrant d;
    d.record.reset(p);
    // After an unfinished wizard d keeps the record and frees it at the end of each turn, so the
    // loop has to run in both cases.
    if (finished) job.list.push_back(std::move(d));
    p = next;
  }
  if (!finished) return 0;
  job.dm = dm;
  job.teams = teams;
  job.parent = parent;
  job.addRow = std::move(addRow);
  CWairDlg wait(263, &DownloadJob::Run, &job, parent);
  wait.DoModal();
  // Counts only newly stored entrants: three picked with one overwritten and one skipped give at
  // most 1.
  return job.added;
}
