// The competition file as a file: creation from the template, compaction and
// consistent copies.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>
#include <thread>

#include "Internal.h"
#include "datastore/DateBise.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace ds;

namespace {

std::mutex g_hookMu;
SaveAsHook g_saveAs;

std::string DirOf(const std::string& path) {
  const size_t sep = path.find_last_of('/');
  if (sep == std::string::npos) return ".";
  return sep == 0 ? "/" : path.substr(0, sep);
}

// A name for a work file beside `path` (same folder, so that a rename can
// replace `path` in one step).
std::string WorkFileBeside(const std::string& path, const char* what) {
  return path + "." + CDateBise::newGUID().substr(0, 8) + "." + what;
}

bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Moves a finished work file over `dest` durably. A journal that an
// interrupted save of the old file left beside it goes too: SQLite would
// otherwise roll the old file's pages into the new one when it is opened. It
// is only set aside until the rename has succeeded, so a failure leaves the
// old file with its journal.
bool Publish(const std::string& work, const std::string& dest) {
  if (!SyncFile(work)) {
    std::remove(work.c_str());
    return false;
  }
  std::vector<std::pair<std::string, std::string>> aside;
  for (const char* suffix : {"-journal", "-wal"}) {
    const std::string from = dest + suffix, to = work + suffix + ".old";
    if (std::rename(from.c_str(), to.c_str()) == 0) aside.emplace_back(from, to);
  }
  if (std::rename(work.c_str(), dest.c_str()) != 0) {
    for (const auto& [from, to] : aside) std::rename(to.c_str(), from.c_str());
    std::remove(work.c_str());
    return false;
  }
  for (const auto& [from, to] : aside) std::remove(to.c_str());
  SyncDir(DirOf(dest));
  return true;
}

// Whether a connection (of this process or another) has `path` open. When
// not, `lockFd` holds an exclusive lock on the file until the caller closes
// it, so nobody opens the file while it is being replaced; -1 when there is
// no file at `path`.
bool OpenElsewhere(const std::string& path, int& lockFd) {
  lockFd = -1;
  if (IsFileOpenHere(path)) return true;
  lockFd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (lockFd < 0) return false;
  if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(lockFd);
    lockFd = -1;
    return true;
  }
  return false;
}

// The work files beside `path` that no one is making any more. `fileHeld`:
// the caller holds `path` exclusively, so no compaction, creation or backup
// of it is under way anywhere.
std::vector<std::string> LeftWorkFiles(const std::string& path, bool fileHeld) {
  const std::string dir = DirOf(path);
  const size_t sep = path.find_last_of('/');
  const std::string base = sep == std::string::npos ? path : path.substr(sep + 1);
  // "<name>.XXXXXXXX.compact|tmp[suffix]", and the hidden ".<name>.XXXXXXXX.tmp.XXXXXX"
  // an earlier creation's atomic write made of its work file. The name is the
  // file's own, or its backup's ("<base>.bak"), whose copy is made only from
  // a connection that has the file open.
  auto isWorkFile = [&](std::string_view name) {
    const bool hidden = !name.empty() && name[0] == '.';
    if (hidden) name.remove_prefix(1);
    if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) return false;
    std::string_view after = name.substr(base.size());
    const bool ofBackup = !hidden && after.substr(0, 5) == ".bak.";
    if (ofBackup) {
      if (!fileHeld) return false;  // a backup may be under way
      after.remove_prefix(4);
    }
    if (after.size() < 10 || after[0] != '.' || after[9] != '.') return false;
    for (size_t i = 1; i < 9; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(after[i]))) return false;
    std::string_view rest = after.substr(10);
    if (hidden) {
      if (rest.size() != 10 || rest.substr(0, 4) != "tmp.") return false;
      for (char c : rest.substr(4))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
      return true;
    }
    for (std::string_view kind : {"compact", "tmp"}) {
      if (rest.substr(0, kind.size()) != kind) continue;
      if (!fileHeld && kind != "tmp") return false;  // a compaction needs the file
      if (ofBackup && kind != "tmp") return false;
      std::string_view tail = rest.substr(kind.size());
      for (std::string_view t : {"", "-journal", "-wal", "-shm", "-journal.old", "-wal.old"})
        if (tail == t) return true;
    }
    return false;
  };
  std::vector<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (isWorkFile(e->d_name)) found.push_back(dir + "/" + e->d_name);
    ::closedir(d);
  }
  return found;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Copies the database `src` into a new file at `dest` through SQLite's online
// backup, which sees one committed state of the source. The copy is made
// beside `dest` and renamed over it only when complete. False with the reason
// in `err`.
bool BackupDatabase(sqlite3* src, const std::string& dest, std::string& err) {
  // A file that a connection has open is not replaced under it: that
  // connection's later writes would go to a file without a name.
  int lockFd = -1;
  if (OpenElsewhere(dest, lockFd)) {
    err = dest + " is open";
    return false;
  }
  struct Unlock {
    int fd;
    ~Unlock() {
      if (fd >= 0) ::close(fd);
    }
  } unlock{lockFd};
  // Holding the old copy, no other copy to `dest` is under way: work files
  // beside it are what a copy cut short left.
  if (lockFd >= 0) {
    for (const std::string& f : LeftWorkFiles(dest, true)) std::remove(f.c_str());
  } else {
    // No copy there yet: a copy cut short (the program killed) left its full
    // work file, which goes unless a copy under way holds it.
    ds::RemoveStaleWorkFiles(dest);
  }
  const std::string work = WorkFileBeside(dest, "tmp");
  sqlite3* out = nullptr;
  int rc = sqlite3_open_v2(work.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  bool ok = false;
  // Held while the copy is made, so that another copy to the same name does
  // not take it for a leftover.
  const int workFd = rc == SQLITE_OK ? ::open(work.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
  if (workFd >= 0) ::flock(workFd, LOCK_EX | LOCK_NB);
  struct CloseWork {
    int fd;
    ~CloseWork() {
      if (fd >= 0) ::close(fd);
    }
  } closeWork{workFd};
  if (rc == SQLITE_OK) {
    sqlite3_backup* b = sqlite3_backup_init(out, "main", src, "main");
    if (b) {
      int tries = 0;
      while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++tries > 250) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      sqlite3_backup_finish(b);
      ok = rc == SQLITE_DONE;
    }
    if (!ok) err = sqlite3_errmsg(out);
  } else {
    err = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
  }
  sqlite3_close_v2(out);
  std::remove((work + "-journal").c_str());
  if (!ok) {
    std::remove(work.c_str());
    return false;
  }
  if (!Publish(work, dest)) {
    err = "cannot replace " + dest;
    return false;
  }
  return true;
}

// The last committed state of the open competition copied to `dest`.
// Outside a transaction the open connection is the source; inside one a
// connection of its own reads the file instead, since the open connection
// would also copy the changes not yet committed.
bool BackupCommitted(DbConnection* conn, const std::string& filePath, const std::string& dest) {
  std::string err;
  if (conn && conn->IsOpen() && sqlite3_get_autocommit(conn->Handle()))
    return BackupDatabase(conn->Handle(), dest, err);
  if (filePath.empty()) return false;
  sqlite3* src = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(filePath.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(src, 5000);
    ok = BackupDatabase(src, dest, err);
  }
  sqlite3_close_v2(src);
  return ok;
}

}  // namespace

namespace ds {

void RemoveStaleWorkFiles(const std::string& path) {
  // A compaction or a creation over an existing file holds that file
  // exclusively; a connection holds it shared. Only when neither does are the
  // work files beside it leftovers. Where there is no file yet, a creation in
  // progress holds its own work file locked, so only unlocked ones go.
  int lockFd = -1;
  if (OpenElsewhere(path, lockFd)) return;
  const bool fileHeld = lockFd >= 0;
  // Without the file's lock, a work file is left only when nobody holds it.
  auto unheld = [](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
  };
  for (const std::string& f : LeftWorkFiles(path, fileHeld))
    if (fileHeld || unheld(f)) std::remove(f.c_str());
  if (lockFd >= 0) ::close(lockFd);
}

bool FolderTakesWrites(const std::string& path) {
  // A real attempt, not the permission bits: the folder may sit on a
  // read-only mount, and the super-user passes every permission check.
  // An unnamed file leaves nothing behind even if the program dies here.
  const int tmp = ::open(DirOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (tmp >= 0) {
    ::close(tmp);
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  std::string probe = DirOf(path) + "/.kvex-write-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace ds

void CDateBise::SetSaveAsHook(SaveAsHook hook) {
  std::lock_guard<std::mutex> lock(g_hookMu);
  g_saveAs = std::move(hook);
}

int CDateBise::CreateMDB(const std::string& path) {
  int lockFd = -1;
  if (pf::FileExists(path)) {
    if (ui::MessageBox(FormatStr(26, path), "", MB_YESNO) != IDYES) return 0;
    // A file that a connection (here or in another process) has open cannot
    // be replaced under it.
    if (OpenElsewhere(path, lockFd)) {
      ui::MessageBox(pf::LoadStr(27));
      return 0;
    }
  }
  // Work files an earlier creation or compaction of this name left behind.
  RemoveStaleWorkFiles(path);
  // The template is copied beside the target and renamed over it, so a
  // failed copy leaves any old file in place. The work file is written
  // directly and held locked while it is written, so a creation killed half
  // way leaves only a work file that the next open or creation removes.
  std::string bytes;
  const std::string templ = pf::JoinPath(GetProgramDir(), "create.aef");
  const std::string work = WorkFileBeside(path, "tmp");
  bool ok = pf::ReadWholeFile(templ, bytes);
  int workFd = -1;
  if (ok) {
    workFd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ok = workFd >= 0 && ::flock(workFd, LOCK_EX | LOCK_NB) == 0;
  }
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(workFd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && Publish(work, path);
  if (workFd >= 0) ::close(workFd);
  if (lockFd >= 0) ::close(lockFd);
  if (!ok) {
    std::remove(work.c_str());
    ui::MessageBox(pf::LoadStr(27));
    return 0;
  }
  return 1;
}

int CDateBise::Compression(const std::string& source, const std::string& password,
                           const std::string& destination) {
  (void)password;  // competition files carry no password
  std::string target = destination;
  int lockFd = -1;
  if (destination.empty()) {
    // In place only when nobody has the file open: replacing it under an open
    // connection would send that connection's writes into the old file.
    if (IsFileOpenHere(source)) return 0;
    lockFd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd < 0) return 0;
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      ::close(lockFd);
      return 0;
    }
    target = WorkFileBeside(source, "compact");
  }
  auto done = [&](int result) {
    if (lockFd >= 0) ::close(lockFd);
    return result;
  };

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(source.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    RegisterCollations(db);  // indexes in GBK order are rebuilt by the copy
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, target.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
  }
  if (rc != SQLITE_OK) {
    const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    if (destination.empty()) std::remove(target.c_str());
    ui::MessageBox(msg, "");
    return done(0);
  }
  sqlite3_close_v2(db);
  if (destination.empty()) {
    struct stat st{};
    if (::stat(source.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode & 07777);
    if (!Publish(target, source)) {
      ui::MessageBox("cannot replace " + source, "");
      return done(0);
    }
  } else {
    SyncFile(target);
  }
  return done(1);
}

int CDateBise::Output(int mode) {
  if (mode == 1) {
    const std::string dest = FilePath + ".bak";
    if (FilePath.empty() || !BackupCommitted(pConn.get(), FilePath, dest)) {
      ui::MessageBox(FormatStr(28, FilePath));
      return 0;
    }
    return 1;
  }

  SaveAsRequest req;
  const size_t dot = FilePath.find('.');
  req.proposedPath = dot == std::string::npos ? std::string() : FilePath.substr(0, dot);
  req.defaultExt = ".kvex";
  req.filter = pf::LoadStr(56);
  SaveAsHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMu);
    hook = g_saveAs;
  }
  std::string chosen;
  if (!hook || !hook(req, chosen) || chosen.empty()) return 1;
  if (chosen == FilePath || SameFile(chosen, FilePath)) {
    ui::MessageBox(FormatStr(78, chosen));
    return 0;
  }
  if (!BackupCommitted(pConn.get(), FilePath, chosen)) {
    ui::MessageBox(FormatStr(79, chosen));
    return 0;
  }
  return 1;
}
