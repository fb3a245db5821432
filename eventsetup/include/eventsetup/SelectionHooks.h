#pragma once
// Seams of the competition chooser and the program's start page.
//
// Both lists offer commands whose work belongs to code that joins the
// program later: the new-competition wizard, and the platform's cloud store
// of competition backups. That code registers itself here once at start-up;
// until it has, the commands are greyed (never faked). File dialogs and the
// shell's "open"/"explore" go through hooks as well, so a test scripts them.
//
//   es::RegisterNewCompetitionRunner([](CMainDataSever* dm, std::string& path) {
//     ...run the wizard...; path = created file; return true;
//   });
//   es::RegisterCloudBackupStore(std::make_shared<MyStore>());
//   es::SetShellHook([](const std::string& verb, const std::string& target) { ... });
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eventsetup/export.h"

class CMainDataSever;

namespace es {

// Runs the new-competition wizard; true with the created file's full path.
using NewCompetitionRunner = std::function<bool(CMainDataSever* dm, std::string& createdPath)>;
ES_API void RegisterNewCompetitionRunner(NewCompetitionRunner runner);
ES_API const NewCompetitionRunner& GetNewCompetitionRunner();

// One backup of the platform's list.
struct CloudFileItem {
  std::string file;
  std::string title;
  std::string lastModified;
  long long size = 0;
};
// One page of the list as the platform sends it.
struct CloudFilePage {
  int total = 0;
  long long totalSize = 0;
  int perPage = 0;
  int currentPage = 0;
  int lastPage = 0;
  std::vector<CloudFileItem> items;
};
// The platform's cloud store of competition backups. Failures show their
// own messages.
class ES_API CloudBackupStore {
 public:
  virtual ~CloudBackupStore();
  // The page after `currentPage` into `page`.
  virtual bool FilesList(int currentPage, CloudFilePage& page) = 0;
  // Downloads backup `file` and expands it to `target` (a wait dialog of its
  // own, naming the backup by `title`).
  virtual bool Restore(const std::string& file, const std::string& title, const std::string& target) = 0;
  virtual bool Delete(const std::string& file) = 0;
};
ES_API void RegisterCloudBackupStore(std::shared_ptr<CloudBackupStore> store);
ES_API std::shared_ptr<CloudBackupStore> GetCloudBackupStore();

// The file-open dialog: filter in the string table's "desc|pattern|...||" form.
struct OpenFileRequest {
  std::string defaultExt;
  std::string filter;
};
using OpenFileDialogHook = std::function<bool(const OpenFileRequest& req, std::string& chosen)>;
// nullptr puts back the program's own dialog.
ES_API void SetOpenFileDialogHook(OpenFileDialogHook hook);
ES_API bool RunOpenFileDialog(const OpenFileRequest& req, std::string& chosen);

// The file-save dialog: proposes `fileName` and asks before it replaces a file.
struct SaveFileRequest {
  std::string defaultExt;
  std::string filter;
  std::string fileName;
};
using SaveFileDialogHook = std::function<bool(const SaveFileRequest& req, std::string& chosen)>;
// nullptr puts back the program's own dialog.
ES_API void SetSaveFileDialogHook(SaveFileDialogHook hook);
ES_API bool RunSaveFileDialog(const SaveFileRequest& req, std::string& chosen);

// The shell's verbs on a file, folder or address: "open" and "explore".
using ShellHook = std::function<bool(const std::string& verb, const std::string& target)>;
// nullptr puts back the desktop's own handler.
ES_API void SetShellHook(ShellHook hook);
ES_API bool ShellExecute(const std::string& verb, const std::string& target);

}  // namespace es
