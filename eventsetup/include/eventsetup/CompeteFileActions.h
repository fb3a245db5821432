#pragma once
// The commands that the program's start page and the competition chooser
// both offer on their list of competition files, with their questions and
// messages: copying a file in, deleting a row's file (to the trash, or the
// cloud backup), paging through the cloud list and restoring a backup. The
// two windows differ only in the options passed here.
#include <string>

#include "eventsetup/CompeteFiles.h"
#include "eventsetup/SelectionHooks.h"

class CompeteFileModel;
class QObject;
class QTreeView;
class QWidget;

namespace es {

// Part `n` of string `id` split at ","; empty when it has no such part.
ES_API std::string StringPart(int id, size_t n);
// String 49 with caption string 50: no row is selected.
ES_API void ShowNoSelection();

// The model of `files` with the column titles of string 55.
ES_API CompeteFileModel* CreateCompeteFileModel(CompeteFileList& files, QObject* parent);
// The list view both windows show: report style, one selected row.
ES_API QTreeView* CreateCompeteFileView(QWidget* parent, CompeteFileModel* model, int dateWidth);
// The selected row of such a view, -1 without one.
ES_API int SelectedListRow(const QTreeView* view);
// The selected row, or -1 after the no-selection message.
ES_API int SelectedListRowOrSay(const QTreeView* view);
// Selects row `row` alone (none when it is out of range).
ES_API void SelectListRow(QTreeView* view, int row);

// Asks for a file and copies it into the "dat" folder (ImportCompetitionFile);
// on success appends its row. True when a row was added.
ES_API bool ImportIntoList(CompeteFileList& list, const std::string& openPath);

// Deletes the file of row `row` after the question of string 62575: a local
// file to the trash (refused while it is the open competition), a cloud
// backup through the store. True when the row was removed.
ES_API bool DeleteListRow(CompeteFileList& list, size_t row, bool cloud, const std::string& openPath);

// The cloud list's paging state.
struct CloudPaging {
  CloudFilePage page;
  bool lastFetchOk = false;
};
// From the first page again (the list is emptied).
ES_API bool StartCloudList(CompeteFileList& list, CloudPaging& paging);
// Appends the page after the current one; false when the fetch failed.
ES_API bool FetchCloudPage(CompeteFileList& list, CloudPaging& paging);
// The end of the list was reached: whether another page is to be fetched.
ES_API bool WantsNextCloudPage(const CloudPaging& paging);

// Restores the backup of a cloud row into the "dat" folder under the name
// `rule` makes of its title, after the questions of string 62576 and, for an
// existing file, string 26 (filled with the path when `pathInMessages`, else
// with the file name). A file in use is never replaced. True when restored;
// `target` is the restored file and `openNow` the answer to "open now?".
ES_API bool RestoreCloudRow(const CompeteFileRow& row, RestoreNameRule rule, bool pathInMessages,
                            const std::string& openPath, std::string& target, bool& openNow);

}  // namespace es
