/*
 * Carries out the user's actions on a list of competition files: building its view and model,
 * importing, deleting, and listing and restoring cloud backups. The functions keep no state; the
 * caller holds the list, the cloud paging and the path of the open file. Import and delete change
 * the list only after the file operation has succeeded. A cloud list begins with StartCloudList,
 * which resets the paging, and grows through FetchCloudPage while WantsNextCloudPage says there is
 * more.
 */
#include "eventsetup/CompeteFileActions.h"

#include <QHeaderView>
#include <QTreeView>

#include "eventsetup/CompeteFileModel.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace es {

// Splits at ',', and n counts from 0. A part that is not there gives an empty string.
std::string StringPart(int id, size_t n) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), ',');
  return n < parts.size() ? parts[n] : std::string();
}

void ShowNoSelection() { ui::MessageBox(pf::LoadStr(49), pf::LoadStr(50), MB_OK); }

CompeteFileModel* CreateCompeteFileModel(CompeteFileList& files, QObject* parent) {
  // The start page lists the time each file was last written: its column
  // says so, where the chooser's shows the time it was created.
  std::vector<std::string> cols;
  SplitString(cols, pf::LoadStr(files.TimeSource() == FileTimeSource::LastWrite ? 70313 : 55), ',');
  QStringList headers;
  for (const auto& c : cols) headers << QString::fromStdString(c);
  return new CompeteFileModel(files, headers, parent);
}

// Gives -1 when nothing is selected, which callers must test before using the row as an index.
int SelectedListRow(const QTreeView* view) {
  const QModelIndexList rows = view->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

int SelectedListRowOrSay(const QTreeView* view) {
  const int row = SelectedListRow(view);
  if (row < 0) ShowNoSelection();
  return row;
}

// The old selection is cleared first, so a row outside the model, such as -1, leaves nothing
// selected.
void SelectListRow(QTreeView* view, int row) {
  view->selectionModel()->clearSelection();
  if (row >= 0 && row < view->model()->rowCount())
    view->selectionModel()->select(view->model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QTreeView* CreateCompeteFileView(QWidget* parent, CompeteFileModel* model, int dateWidth) {
  auto* list = new QTreeView(parent);
  list->setObjectName("ctl1000");
  list->setModel(model);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setUniformRowHeights(true);
  list->header()->setSectionsClickable(true);
  // With the last section stretched, the width given to the date column would not hold.
  list->header()->setStretchLastSection(false);
  // Widths are set after the model, because the header has no sections before it.
  list->setColumnWidth(0, 300);
  list->setColumnWidth(1, dateWidth);
  return list;
}

// The import hands back the bare file name, which AddFile joins with the same folder again. False
// covers a cancelled dialog, a refused or failed copy, and a copy whose time cannot be read.
bool ImportIntoList(CompeteFileList& list, const std::string& openPath) {
  OpenFileRequest req;
  req.defaultExt = "kvex";
  req.filter = pf::LoadStr(56);
  std::string chosen;
  if (!RunOpenFileDialog(req, chosen) || chosen.empty()) return false;
  std::string copied;
  if (!ImportCompetitionFile(chosen, DatFolder(), openPath, copied)) return false;
  return list.AddFile(DatFolder(), copied);
}

bool DeleteListRow(CompeteFileList& list, size_t row, bool cloud, const std::string& openPath) {
  if (row >= list.Size()) return false;
  const CompeteFileRow r = list.Row(row);
  // Taken before the deletion, since CellText may have to open the file to find its title.
  const std::string title = list.CellText(row, 0);
  const std::string ask = pf::Format(StringPart(62575, 2).c_str(), title.c_str());
  bool done;
  if (cloud) {
    // The chain stops at the first failure: without a store no question is asked, and without a
    // yes nothing is deleted.
    auto store = GetCloudBackupStore();
    done = store && ui::MessageBox(ask, StringPart(62575, 1), MB_YESNO | MB_ICONQUESTION) == IDYES &&
           store->Delete(r.file);
  } else {
    done = ui::MessageBox(ask, StringPart(62575, 0), MB_YESNO | MB_ICONQUESTION) == IDYES &&
           RecycleCompetitionFile(DatFolder() + "/" + r.file, openPath);
  }
  if (done) list.Remove(row);
  return done;
}

bool StartCloudList(CompeteFileList& list, CloudPaging& paging) {
  list.Clear();
  paging.page = CloudFilePage{};
  // Page 0 of 1 means that nothing has been fetched yet.
  paging.page.currentPage = 0;
  paging.page.lastPage = 1;
  paging.lastFetchOk = true;
  if (!FetchCloudPage(list, paging)) return false;
  list.Sort(1, false);
  return true;
}

// Appends one page of rows. A failed fetch leaves the rows already listed in place and clears
// lastFetchOk, so WantsNextCloudPage stops asking.
bool FetchCloudPage(CompeteFileList& list, CloudPaging& paging) {
  auto store = GetCloudBackupStore();
  paging.page.items.clear();
  paging.lastFetchOk = store && store->FilesList(paging.page.currentPage, paging.page);
  if (!paging.lastFetchOk) return false;
  for (const auto& item : paging.page.items) {
    CompeteFileRow row;
    row.file = item.file;
    row.title = item.title;
    row.dateText = item.lastModified;
    row.size = item.size;
    // Keeps LookUpTitle from searching the local folder for a cloud file; an entry without a title
    // shows its file name.
    row.lookupPending = false;
    list.AddCloudRow(std::move(row));
  }
  paging.page.items.clear();
  return true;
}

bool WantsNextCloudPage(const CloudPaging& paging) {
  return paging.lastFetchOk && paging.page.currentPage < paging.page.lastPage;
}

// False means nothing was restored, though target may already be set. openNow is separate: it
// becomes true only when the restore succeeded and the user then agreed to open the file.
bool RestoreCloudRow(const CompeteFileRow& row, RestoreNameRule rule, bool pathInMessages,
                     const std::string& openPath, std::string& target, bool& openNow) {
  openNow = false;
  auto store = GetCloudBackupStore();
  if (!store) return false;
  if (ui::MessageBox(pf::Format(StringPart(62576, 1).c_str(), row.title.c_str()), "", MB_YESNO) != IDYES)
    return false;
  const std::string name = RestoredFileName(row.title, rule);
  target = pf::Format("%s/dat/%s", GetDocumentsDir().c_str(), name.c_str());
  const std::string shown = pathInMessages ? target : name;
  if (pf::FileExists(target)) {
    if (ui::MessageBox(pf::Format(pf::LoadStr(26).c_str(), shown.c_str()), "", MB_YESNO) != IDYES)
      return false;
    if (IsCompetitionFileInUse(target, openPath)) {
      ui::MessageBox(pf::Format(StringPart(62576, 2).c_str(), shown.c_str()));
      return false;
    }
  }
  pf::MakeDirs(DatFolder());
  if (!store->Restore(row.file, row.title, target)) return false;
  openNow = ui::MessageBox(pf::Format(StringPart(62576, 4).c_str(), row.title.c_str()), "", MB_YESNO) == IDYES;
  return true;
}

}  // namespace es
