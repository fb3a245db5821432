#pragma once
// The list of competition files in the data folder's "dat" folder, shared by
// the program's start page and the competition chooser: the scan, the titles
// read from each file, the sort order, and the file operations both offer
// (copying a file in, deleting one to the trash, the name of a restored cloud
// backup). The two lists differ only in the time they show and in how a
// cloud title becomes a file name; both are options here.
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "eventsetup/export.h"

// One row of the list. Local rows: the name of the file in the folder, the
// title once read, the time text. Cloud rows: all four from the platform.
struct CompeteFileRow {
  std::string file;
  std::string title;
  std::string dateText;
  long long size = 0;
  bool lookupPending = true;  // local rows: the title has not been read yet
};

// Which time of a file the list shows.
enum class FileTimeSource {
  LastWrite,  // the start page
  Creation,   // the chooser: the birth time where the file system keeps it, else the last write
};

namespace es {

// GetDocumentsDir() + "/dat".
ES_API std::string DatFolder();
// "%Y-%m-%d %H:%M" in local time.
ES_API std::string FormatFileTime(std::time_t t);
// The time text of a file; false when the file is missing or its time unusable.
ES_API bool FileTimeText(const std::string& path, FileTimeSource source, std::string& out);

// Reads the competition title of a file without changing it and without any
// message: the file is opened read-only; a file that is not a competition
// file (an old Jet file, a damaged one, one without "SysParameter" or its
// "title" field, or a null title) gives false.
ES_API bool ReadCompetitionTitle(const std::string& path, std::string& title);

// The rows' order: column 0 the title (with `titleOrName`, the file name
// while the title is empty), column 1 the time text; both without regard to
// letter case; descending negates.
ES_API int CompareCompeteRows(const CompeteFileRow& a, const CompeteFileRow& b, int column,
                              bool ascending, bool titleOrName);

// How a cloud backup's title becomes the name of the restored file.
enum class RestoreNameRule {
  CreateFileName,     // the database object's file-name rule (the start page)
  RemoveCharacters,   // space . \ / : * ? " < > | removed (the chooser)
};
// The file name (with ".kvex") a backup of `title` is restored to. A title
// that leaves nothing becomes "Untitled.kvex", never a hidden ".kvex".
ES_API std::string RestoredFileName(const std::string& title, RestoreNameRule rule);

// True when `path` is the competition file the program has open (`openPath`),
// or cannot be opened for reading: writing over it or removing it would pull
// the file from under the open competition.
ES_API bool IsCompetitionFileInUse(const std::string& path, const std::string& openPath);

// Copies `source` into `datFolder` under its own name. An existing file is
// replaced only after string 26 is answered Yes, and never while it is in use
// (then text 2 of string 62576); the copy is written beside the target and
// renamed over it, so a failed copy leaves the old file. The file name of
// the copy in `copied`. False when nothing was copied (the reason was shown).
ES_API bool ImportCompetitionFile(const std::string& source, const std::string& datFolder,
                                  const std::string& openPath, std::string& copied);

// Moves a file to the trash. A file in use is refused with text 2 of string
// 62576; false when it stays.
ES_API bool RecycleCompetitionFile(const std::string& path, const std::string& openPath);

// The local rows of a list and their order.
class ES_API CompeteFileList {
 public:
  CompeteFileList(FileTimeSource source, bool titleOrName);

  // Rows for every "*.kvex" of the folder whose name does not begin with
  // "."; then sorted by column 1, descending. Replaces the rows.
  void Scan(const std::string& folder);
  // Appends a row for a file that is now in the folder (not sorted). False
  // when the file is missing or its time unusable.
  bool AddFile(const std::string& folder, const std::string& name);
  void AddCloudRow(CompeteFileRow row) { rows_.push_back(std::move(row)); }
  void Clear() { rows_.clear(); }
  void Remove(size_t index);

  size_t Size() const { return rows_.size(); }
  const CompeteFileRow& Row(size_t i) const { return rows_[i]; }
  const std::vector<CompeteFileRow>& Rows() const { return rows_; }
  // The text of a cell. Column 0 reads the title of a local row the first
  // time (once per row; a file that does not give one shows its name).
  std::string CellText(size_t row, int column);
  // Reads the titles not yet read; tells whether a row's title came in.
  void LookUpTitle(size_t row);
  void LookUpAllTitles();

  void Sort(int column, bool ascending);
  // A header click: ascending unless the list is already sorted ascending by
  // that column. Returns the new direction.
  bool SortByClick(int column);
  int SortColumn() const { return sortColumn_; }
  bool SortAscending() const { return ascending_; }
  // The header image of a column: 2 ascending, 1 descending, -1 none.
  int HeaderImage(int column) const;

  // Where local titles are read from (the scan's folder).
  const std::string& Folder() const { return folder_; }
  // Which time of a file the list shows.
  FileTimeSource TimeSource() const { return source_; }

 private:
  FileTimeSource source_;
  bool titleOrName_;
  std::string folder_;
  std::vector<CompeteFileRow> rows_;
  int sortColumn_ = -1;
  bool ascending_ = true;
};

}  // namespace es
