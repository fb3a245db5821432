/*
 * Lists, restores and deletes competition backups by passing each call to a borrowed CWebRequest.
 * FilesList copies the platform's page into the caller's structure, while Restore logs in first
 * and then runs the transfer as a Job under a wait dialog. The Job carries its inputs in and its
 * result back out.
 */
#include "cloud_store.h"

#include "eventsetup/CompeteFileActions.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"

namespace {

class PlatformCloudStore : public es::CloudBackupStore {
 public:
  explicit PlatformCloudStore(CWebRequest& web) : web_(web) {}

  bool FilesList(int currentPage, es::CloudFilePage& page) override {
    CWebRequest::FileHead head;
    const bool ok = web_.doFilesList(currentPage, head);
    if (ok) {
      page.total = head.total;
      page.totalSize = head.total_size;
      page.perPage = head.per_page;
      page.currentPage = head.current_page;
      page.lastPage = head.last_page;
    }
    // The items are freed here even when the request failed, but copied only on success. RemoveAll
    // then drops the pointers left dangling by the loop.
    for (CWebRequest::ItemInfo* item : head.list) {
      if (ok) page.items.push_back({item->file, item->title, item->last_modified, item->size});
      delete item;
    }
    head.list.RemoveAll();
    return ok;
  }

  bool Restore(const std::string& file, const std::string& title, const std::string& target) override {
    // The login dialog, when one is needed, shows before the wait dialog.
    if (!web_.pWebLoginName || !web_.pWebPasswd || !web_.checklogin(*web_.pWebLoginName, *web_.pWebPasswd))
      return false;
    // The job lives on this stack frame and reaches Run through a bare pointer, so its result is
    // read only after DoModal returns. If Run was not called, ok is still false.
    Job job{web_, file, target};
    CWairDlg wait(QString::fromStdString(pf::Format(es::StringPart(62576, 3).c_str(), title.c_str())), &Job::Run, &job, nullptr);
    wait.DoModal();
    return job.ok;
  }

  bool Delete(const std::string& file) override { return web_.delWebFile(file); }

 private:
  struct Job {
    CWebRequest& web;
    std::string file, target;
    bool ok = false;
    static int Run(void* arg) {
      auto* j = static_cast<Job*>(arg);
      ui::ProgressBar progress;
      j->ok = j->web.reductionFile(j->file, j->target, &progress);
      return j->ok ? 1 : 0;
    }
  };
  CWebRequest& web_;
};

}  // namespace

std::shared_ptr<es::CloudBackupStore> MakePlatformCloudStore(CWebRequest& web) {
  return std::make_shared<PlatformCloudStore>(web);
}
