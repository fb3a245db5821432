/*
 * Offers file dialogs and shell launches that can be replaced by hooks, and holds two process-wide
 * slots: a new-competition runner and a cloud backup store. The slots and hooks are function-local
 * statics, built at first use. An installed hook takes over a dialog call entirely, request and
 * result included; without one a Qt dialog runs. For ShellExecute the hook replaces the launch
 * step alone, so a failed launch is reported to the user either way. The mutex covers registering
 * the runner and reading or replacing the store.
 */
#include "eventsetup/SelectionHooks.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStringList>
#include <QUrl>
#include <mutex>

#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace es {
namespace {

constexpr int kStrCannotOpen = 65071;
std::mutex g_mu;
NewCompetitionRunner& runner() {
  static NewCompetitionRunner r;
  return r;
}
std::shared_ptr<CloudBackupStore>& store() {
  // Null until a store is registered, so callers have to test what they get.
  static std::shared_ptr<CloudBackupStore> s;
  return s;
}
OpenFileDialogHook& fileHook() {
  static OpenFileDialogHook h;
  return h;
}
SaveFileDialogHook& saveHook() {
  static SaveFileDialogHook h;
  return h;
}
ShellHook& shellHook() {
  static ShellHook h;
  return h;
}

// "desc|pattern|desc|pattern||" as a Qt filter: "desc (patterns);;...".
QString qtFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Example: "Text|*.txt;*.csv||" splits into four parts and gives "Text (*.txt *.csv)"; the empty
  // pair ends the loop. A last description without a pattern is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i].trimmed() + " (" + patterns + ")";
  }
  return out.join(";;");
}
}  // namespace

CloudBackupStore::~CloudBackupStore() = default;

void RegisterNewCompetitionRunner(NewCompetitionRunner r) {
  std::lock_guard<std::mutex> l(g_mu);
  runner() = std::move(r);
}
const NewCompetitionRunner& GetNewCompetitionRunner() { return runner(); }

void RegisterCloudBackupStore(std::shared_ptr<CloudBackupStore> s) {
  std::lock_guard<std::mutex> l(g_mu);
  store() = std::move(s);
}
std::shared_ptr<CloudBackupStore> GetCloudBackupStore() {
  // The pointer is copied under the lock, so the caller's store stays alive even if another one is
  // registered meanwhile.
  std::lock_guard<std::mutex> l(g_mu);
  return store();
}

void SetOpenFileDialogHook(OpenFileDialogHook hook) { fileHook() = std::move(hook); }

void SetSaveFileDialogHook(SaveFileDialogHook hook) { saveHook() = std::move(hook); }

bool RunSaveFileDialog(const SaveFileRequest& req, std::string& chosen) {
  if (saveHook()) return saveHook()(req, chosen);
  QFileDialog dlg(nullptr);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setDefaultSuffix(QString::fromStdString(req.defaultExt));
  dlg.setNameFilter(qtFilter(req.filter));
  dlg.selectFile(QString::fromStdString(req.fileName));
  // On cancel `chosen` keeps its old value.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  chosen = dlg.selectedFiles().front().toStdString();
  return true;
}

bool RunOpenFileDialog(const OpenFileRequest& req, std::string& chosen) {
  if (fileHook()) return fileHook()(req, chosen);
  QFileDialog dlg(nullptr);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setDefaultSuffix(QString::fromStdString(req.defaultExt));
  dlg.setNameFilter(qtFilter(req.filter));
  dlg.setOption(QFileDialog::ReadOnly, false);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  chosen = dlg.selectedFiles().front().toStdString();
  return true;
}

void SetShellHook(ShellHook hook) { shellHook() = std::move(hook); }

bool ShellExecute(const std::string& verb, const std::string& target) {
  bool opened;
  if (shellHook()) {
    opened = shellHook()(verb, target);
  } else {
    const QString t = QString::fromStdString(target);
    // The "://" decides: a plain path such as C:/docs/a.pdf becomes a file URL, while a text with
    // a scheme is used as it stands.
    const QUrl url = (t.contains("://") ? QUrl(t) : QUrl::fromLocalFile(t));
    opened = QDesktopServices::openUrl(url);
  }
  // A document, folder or help that nothing on this machine opens is said
  // so, with its name.
  if (!opened) ui::MessageBox(pf::Format(pf::LoadStr(kStrCannotOpen).c_str(), target.c_str()), "",
                              MB_OK | MB_ICONWARNING);
  return opened;
}

}  // namespace es
