/*
 * Finds competition files in a folder, keeps them as a sortable list of titles and times, and does
 * the file work of importing, recycling and naming them. The files are SQLite databases, so Scan
 * takes only names and times, and a title is read when CellText first needs it and then kept in
 * its row. Import and recycling ask IsCompetitionFileInUse before they replace or move a file.
 */
#include "eventsetup/CompeteFiles.h"
#include "eventsetup/CompeteFileActions.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "datastore/DateBise.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace es {
namespace {

// Changes only A to Z and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through intact.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The birth time of a file where the file system keeps one.
bool birthTime(const std::string& path, std::time_t& out) {
#if defined(STATX_BTIME)
  struct statx sx {};
  // statx can succeed without supplying a birth time, so the mask is tested too. When there is
  // none, out stays untouched and FileTimeText keeps the modification time it put there.
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME) &&
      sx.stx_btime.tv_sec > 0) {
    out = static_cast<std::time_t>(sx.stx_btime.tv_sec);
    return true;
  }
#endif
  (void)path;
  (void)out;
  return false;
}

}  // namespace

std::string DatFolder() { return pf::JoinPath(GetDocumentsDir(), "dat"); }

// Year first and zero-padded, so comparing two texts also orders them by time; sorting the date
// column relies on this. A time that cannot be converted gives an empty text.
std::string FormatFileTime(std::time_t t) {
  struct tm lt {};
  if (!localtime_r(&t, &lt)) return {};
  char buf[32];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &lt) == 0) return {};
  return buf;
}

// Only regular files pass, so a folder whose name ends in .kvex does not get into the list. out is
// changed only on success.
bool FileTimeText(const std::string& path, FileTimeSource source, std::string& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::time_t t = st.st_mtime;
  if (source == FileTimeSource::Creation) birthTime(path, t);
  std::string text = FormatFileTime(t);
  if (text.empty()) return false;
  out = std::move(text);
  return true;
}

bool ReadCompetitionTitle(const std::string& path, std::string& title) {
  sqlite3* db = nullptr;
  // Read-only and without creating anything: an unknown or damaged file is
  // left exactly as it was, and no message is shown for it.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // SQLite usually supplies a handle even when opening fails, so it has to be closed here as
    // well.
    sqlite3_close(db);
    return false;
  }
  // Waits up to 200 ms for a lock held by another connection before giving up on the title.
  sqlite3_busy_timeout(db, 200);
  bool found = false;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT * FROM SysParameter ", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i) {
      const char* name = sqlite3_column_name(st, i);
      // The column is found by name, ignoring case, so its position in the table does not matter.
      // Only the first row is read, and a NULL title counts as not found.
      if (!name || sqlite3_stricmp(name, "title") != 0) continue;
      if (sqlite3_column_type(st, i) != SQLITE_NULL) {
        const unsigned char* text = sqlite3_column_text(st, i);
        title = text ? reinterpret_cast<const char*>(text) : "";
        found = true;
      }
      break;
    }
  }
  // The statement has to go first, because sqlite3_close refuses while one is open. Finalizing a
  // null statement does nothing.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return found;
}

int CompareCompeteRows(const CompeteFileRow& a, const CompeteFileRow& b, int column, bool ascending,
                       bool titleOrName) {
  int r;
  if (column == 0) {
    const std::string& ta = (titleOrName && a.title.empty()) ? a.file : a.title;
    const std::string& tb = (titleOrName && b.title.empty()) ? b.file : b.title;
    r = pf::CompareGbk(lowerAscii(ta), lowerAscii(tb));
  } else {
    r = pf::CompareGbk(lowerAscii(a.dateText), lowerAscii(b.dateText));
  }
  // Reduced to -1, 0 or 1, so that the negation for descending order cannot overflow.
  r = r < 0 ? -1 : (r > 0 ? 1 : 0);
  return ascending ? r : -r;
}

std::string RestoredFileName(const std::string& title, RestoreNameRule rule) {
  std::string name;
  if (rule == RestoreNameRule::CreateFileName) {
    name = CDateBise::CreateFileName(title);
  } else {
    static const std::string removed = " .\\/:*?\"<>|";
    for (char c : title)
      if (removed.find(c) == std::string::npos) name += c;
  }
  if (name.empty()) name = "Untitled";
  return name + ".kvex";
}

bool IsCompetitionFileInUse(const std::string& path, const std::string& openPath) {
  std::error_code ec;
  // Compares the files themselves rather than their paths, so a link or another spelling of the
  // open file is recognised.
  if (!openPath.empty() && fs::exists(path, ec) && fs::equivalent(path, openPath, ec)) return true;
  if (!fs::exists(path, ec)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // An existing file that cannot be opened for reading counts as in use, whatever the reason.
  if (fd < 0) return true;
  ::close(fd);
  return false;
}

bool ImportCompetitionFile(const std::string& source, const std::string& datFolder,
                           const std::string& openPath, std::string& copied) {
  const std::string name = fs::path(source).filename().string();
  if (name.empty()) return false;
  pf::MakeDirs(datFolder);
  const std::string target = pf::JoinPath(datFolder, name);
  std::error_code ec;
  if (fs::exists(target, ec)) {
    // The chosen file already lies in the folder: there is nothing to copy, and it counts as
    // imported.
    if (fs::equivalent(source, target, ec)) {
      copied = name;
      return true;
    }
    const std::string ask = pf::Format(pf::LoadStr(26).c_str(), name.c_str());
    if (ui::MessageBox(ask, StringPart(62576, 0), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    if (IsCompetitionFileInUse(target, openPath)) {
      ui::MessageBox(pf::Format(StringPart(62576, 2).c_str(), target.c_str()), StringPart(62576, 0));
      return false;
    }
  }
  // Written beside the target and renamed over it: a failed copy leaves the
  // file that was there.
  const std::string temp = target + ".part";
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    // The removal gets its own error code, so that ec still holds the first failure for the
    // message.
    std::error_code ignore;
    fs::remove(temp, ignore);
    ui::MessageBox(source + "\n" + ec.message(), StringPart(62576, 0), MB_OK | MB_ICONERROR);
    return false;
  }
  copied = name;
  return true;
}

bool RecycleCompetitionFile(const std::string& path, const std::string& openPath) {
  if (IsCompetitionFileInUse(path, openPath)) {
    ui::MessageBox(pf::Format(StringPart(62576, 2).c_str(), path.c_str()), pf::LoadStr(57));
    return false;
  }
  QFile f(QString::fromStdString(path));
  if (!f.moveToTrash()) {
    ui::MessageBox(path + "\n" + f.errorString().toStdString(), pf::LoadStr(57), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// ---- the list ----

CompeteFileList::CompeteFileList(FileTimeSource source, bool titleOrName)
    : source_(source), titleOrName_(titleOrName) {}

void CompeteFileList::Scan(const std::string& folder) {
  rows_.clear();
  folder_ = folder;
  std::error_code ec;
  // The error-code forms do not throw for a missing or unreadable folder: the list stays empty, or
  // keeps the rows found before the error.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // The length is tested first, because for a shorter name size() - 5 would wrap around and
    // substr would throw.
    if (name.size() < 5 || lowerAscii(name.substr(name.size() - 5)) != ".kvex") continue;
    CompeteFileRow row;
    row.file = name;
    if (!FileTimeText(it->path().string(), source_, row.dateText)) continue;
    rows_.push_back(std::move(row));
  }
  Sort(1, false);
}

// The row goes to the end whatever the current order, so it takes its sorted place only at the
// next Sort. A list without a folder takes this one, which LookUpTitle needs to find the file.
bool CompeteFileList::AddFile(const std::string& folder, const std::string& name) {
  if (folder_.empty()) folder_ = folder;
  CompeteFileRow row;
  row.file = name;
  if (!FileTimeText(pf::JoinPath(folder, name), source_, row.dateText)) return false;
  rows_.push_back(std::move(row));
  return true;
}

void CompeteFileList::Remove(size_t index) {
  if (index < rows_.size()) rows_.erase(rows_.begin() + static_cast<long>(index));
}

void CompeteFileList::LookUpTitle(size_t i) {
  if (i >= rows_.size()) return;
  CompeteFileRow& r = rows_[i];
  // Each row is read at most once, and rows with lookupPending off are not read at all.
  if (!r.lookupPending || !r.title.empty()) return;
  r.lookupPending = false;
  std::string title;
  // A file that gives no title keeps showing its name, and is not read again.
  if (ReadCompetitionTitle(pf::JoinPath(folder_, r.file), title) && !title.empty())
    r.title = title;
  else
    r.title = r.file;
}

void CompeteFileList::LookUpAllTitles() {
  for (size_t i = 0; i < rows_.size(); ++i) LookUpTitle(i);
}

std::string CompeteFileList::CellText(size_t i, int column) {
  if (i >= rows_.size()) return {};
  if (column == 1) return rows_[i].dateText;
  LookUpTitle(i);
  const CompeteFileRow& r = rows_[i];
  return r.title.empty() ? r.file : r.title;
}

// Reads no titles itself: in column 0 a row not yet looked up compares by its file name or as
// empty, depending on titleOrName_, so LookUpAllTitles belongs before a sort by title. Equal rows
// keep their previous order.
void CompeteFileList::Sort(int column, bool ascending) {
  sortColumn_ = column;
  ascending_ = ascending;
  const bool ton = titleOrName_;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const CompeteFileRow& a, const CompeteFileRow& b) {
    return CompareCompeteRows(a, b, column, ascending, ton) < 0;
  });
}

// A new column starts ascending, and a second click turns it round. After Scan, which leaves
// column 1 descending, a click on column 1 gives ascending.
bool CompeteFileList::SortByClick(int column) {
  const bool asc = !(sortColumn_ == column && ascending_);
  Sort(column, asc);
  return asc;
}

int CompeteFileList::HeaderImage(int column) const {
  if (column != sortColumn_) return -1;
  return ascending_ ? 2 : 1;
}

}  // namespace es
