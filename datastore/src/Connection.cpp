#include "datastore/Connection.h"
#include "datastore/WaitBound.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include "Internal.h"
#include "datastore/Statement.h"
#include "platform/textcodec.h"

namespace ds {

namespace {

int CollateGbk(void*, int la, const void* a, int lb, const void* b) {
  return pf::CompareGbk(std::string_view(static_cast<const char*>(a), static_cast<size_t>(la)),
                        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lb)));
}

// Each competition file that a connection of this process has open keeps one
// descriptor with a shared flock(2): another process (or this one) that wants
// to replace the file in place takes an exclusive lock first and so sees it.
// One descriptor per file: closing any descriptor of a file drops SQLite's own
// POSIX locks on it, so it is closed only when no connection here uses it.
struct OpenFile {
  int fd = -1;
  int count = 0;
};
// Never destroyed: a connection held by a global object may close after
// this library's statics are gone.
std::mutex& g_openMu = *new std::mutex;
auto& g_open = *new std::map<std::pair<unsigned long long, unsigned long long>, OpenFile>;

}  // namespace

void RegisterCollations(sqlite3* db) {
  sqlite3_create_collation_v2(db, "GBK", SQLITE_UTF8, nullptr, &CollateGbk, nullptr);
}

DbError SqliteError(sqlite3* db, int rc) {
  DbError e;
  const int ext = db ? sqlite3_extended_errcode(db) : rc;
  e.description = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  e.state = sqlite3_errstr(ext & 0xff);
  e.native = ext;
  e.source = "SQLite";
  return e;
}

bool RegisterOpenFile(const std::string& path, unsigned long long& dev, unsigned long long& ino) {
  std::lock_guard<std::mutex> lock(g_openMu);
  dev = ino = 0;
  for (int attempt = 0; attempt < 250; ++attempt) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return true;
    auto key = std::make_pair(static_cast<unsigned long long>(st.st_dev),
                              static_cast<unsigned long long>(st.st_ino));
    auto it = g_open.find(key);
    if (it != g_open.end()) {
      ++it->second.count;
      dev = key.first;
      ino = key.second;
      return true;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
      // A compaction elsewhere is replacing the file: wait for it.
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    struct stat fst{};
    if (::fstat(fd, &fst) != 0 || fst.st_ino != st.st_ino || fst.st_dev != st.st_dev) {
      ::close(fd);  // replaced between stat and open: take the new file
      continue;
    }
    g_open[key] = OpenFile{fd, 1};
    dev = key.first;
    ino = key.second;
    return true;
  }
  // Still held: opening now could give a connection to the file that is
  // about to be replaced, whose writes would then be lost.
  return false;
}

void UnregisterOpenFile(unsigned long long dev, unsigned long long ino) {
  std::lock_guard<std::mutex> lock(g_openMu);
  auto it = g_open.find({dev, ino});
  if (it == g_open.end()) return;
  if (--it->second.count == 0) {
    ::close(it->second.fd);
    g_open.erase(it);
  }
}

bool IsFileOpenHere(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> lock(g_openMu);
  return g_open.count({static_cast<unsigned long long>(st.st_dev),
                       static_cast<unsigned long long>(st.st_ino)}) != 0;
}

}  // namespace ds

using namespace ds;

namespace {

using Clock = std::chrono::steady_clock;

// The end of the waiting of the innermost WaitBound on this thread; the
// epoch when none bounds it.
thread_local Clock::time_point t_waitUntil{};
// When the lock a statement waits for was first found taken (per thread: a
// statement runs on one thread from its first wait to its last).
thread_local Clock::time_point t_waitStart{};

// SQLite's own waiting, in steps that grow, for at most the busy time-out
// of one statement and never beyond the bound of the thread.
int WaitForLock(void*, int count) {
  static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const Clock::time_point now = Clock::now();
  if (count == 0) t_waitStart = now;
  Clock::time_point limit = t_waitStart + std::chrono::milliseconds(ds::kBusyTimeoutMs);
  if (t_waitUntil != Clock::time_point{} && t_waitUntil < limit) limit = t_waitUntil;
  if (now >= limit) return 0;
  const int step = kSteps[std::min<size_t>(static_cast<size_t>(count), std::size(kSteps) - 1)];
  std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(step), limit - now));
  return 1;
}

}  // namespace

namespace ds {

WaitBound::WaitBound(std::chrono::milliseconds total) : until_(Clock::now() + total), outer_(t_waitUntil) {
  if (outer_ == Clock::time_point{} || until_ < outer_) t_waitUntil = until_;
  else until_ = outer_;
}

WaitBound::~WaitBound() { t_waitUntil = outer_; }

bool WaitBound::Spent() const { return Clock::now() >= until_; }

bool MayWaitAgain(Clock::time_point firstTry) {
  const Clock::time_point now = Clock::now();
  if (now >= firstTry + std::chrono::milliseconds(kBusyTimeoutMs)) return false;
  return t_waitUntil == Clock::time_point{} || now < t_waitUntil;
}

}  // namespace ds

namespace {
constexpr size_t kCacheSize = 64;
// Statements kept for callers (Kept): their texts come from a few sets of
// columns, and past this many something makes texts without end.
constexpr size_t kKeptMost = 512;

// The journal mode `sql` (a journal_mode pragma) answers, in lower case;
// empty when it fails.
std::string JournalMode(sqlite3* db, const char* sql = "PRAGMA journal_mode") {
  sqlite3_stmt* st = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    if (const unsigned char* t = sqlite3_column_text(st, 0)) mode = reinterpret_cast<const char*>(t);
  sqlite3_finalize(st);
  for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return mode;
}
}

bool SetUpSqliteForTheProgram() { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }

DbConnection::DbConnection() = default;

DbConnection::~DbConnection() { Close(); }

bool DbConnection::Open(const std::string& path, bool readOnly, bool oneThread) {
  Close();
  errors_.clear();
  if (!RegisterOpenFile(path, fileKeyDev_, fileKeyIno_)) {
    errors_.push_back(DbError{"the file is being replaced by another program; try again later: " + path,
                              sqlite3_errstr(SQLITE_BUSY), SQLITE_BUSY, "DataStore"});
    return false;
  }
  registered_ = fileKeyIno_ != 0;
  sqlite3* db = nullptr;
  const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (oneThread ? SQLITE_OPEN_NOMUTEX : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &WaitForLock, nullptr);
    // Room for a whole competition file, so a large save in one transaction
    // does not spill pages to the file before it commits.
    sqlite3_exec(db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
    // A writer keeps its rollback journal between commits: a commit clears
    // the journal's header and syncs it instead of creating, syncing and
    // deleting a file each time, and is as durable. The journal goes when
    // the file is closed. A file in another mode (WAL) stays as it is.
    keptJournal_ = !readOnly && JournalMode(db) == "delete" &&
                   JournalMode(db, "PRAGMA journal_mode=PERSIST") == "persist";
    RegisterCollations(db);
    // A file that is not a database (or is damaged) shows it at its first read.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK && !readOnly && sqlite3_db_readonly(db, "main") == 1) {
    errors_.push_back(DbError{"attempt to write a readonly database: " + path,
                              sqlite3_errstr(SQLITE_READONLY), SQLITE_READONLY, "SQLite"});
    rc = SQLITE_READONLY;
  } else if (rc != SQLITE_OK) {
    errors_.push_back(SqliteError(db, rc));
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    if (registered_) UnregisterOpenFile(fileKeyDev_, fileKeyIno_);
    registered_ = false;
    return false;
  }
  db_ = db;
  path_ = path;
  depth_ = 0;
  return true;
}

void DbConnection::Close() {
  if (!db_) return;
  kept_.clear();
  FinalizeCache();
  // Back to deleting the journal, which deletes the one kept (unless another
  // connection is writing: it is then left, its header cleared, and counts
  // for nothing).
  if (keptJournal_) JournalMode(db_, "PRAGMA journal_mode=DELETE");
  keptJournal_ = false;
  sqlite3_close_v2(db_);
  db_ = nullptr;
  depth_ = 0;
  heldOpen_ = false;
  if (registered_) UnregisterOpenFile(fileKeyDev_, fileKeyIno_);
  registered_ = false;
}

void DbConnection::FinalizeCache() {
  for (auto& [sql, c] : cache_) sqlite3_finalize(c.st);
  cache_.clear();
  lru_.clear();
}

namespace {
constexpr size_t kFailuresKept = 8;
std::mutex& g_faultMu = *new std::mutex;
DbConnection::FaultHook& g_fault = *new DbConnection::FaultHook;
}  // namespace

void DbConnection::AddSqliteError(int rc) {
  errors_.push_back(SqliteError(db_, rc));
  if (failureLog_.size() < kFailuresKept) failureLog_.push_back(errors_.back());
  ++failureCount_;
}

void DbConnection::AddError(const std::string& description, int native, const std::string& source) {
  errors_.push_back(DbError{description, sqlite3_errstr(native & 0xff), native, source});
  if (failureLog_.size() < kFailuresKept) failureLog_.push_back(errors_.back());
  ++failureCount_;
}

void DbConnection::StartFailureLog() {
  failureLog_.clear();
  failureCount_ = 0;
}

void DbConnection::SetFaultHook(FaultHook hook) {
  std::lock_guard<std::mutex> lock(g_faultMu);
  g_fault = std::move(hook);
}

int DbConnection::InjectedFault(const std::string& sql) {
  std::lock_guard<std::mutex> lock(g_faultMu);
  return g_fault ? g_fault(sql) : 0;
}

namespace {
// A statement the test seam makes fail: the error SQLite would give.
void AddInjected(DbConnection& conn, int rc) {
  conn.AddError(std::string(sqlite3_errstr(rc & 0xff)) + " (injected)", rc, "SQLite");
}
}  // namespace

sqlite3_stmt* DbConnection::Prepare(const std::string& sql) {
  if (!db_) return nullptr;
  if (const int injected = InjectedFault(sql)) {
    AddInjected(*this, injected);
    return nullptr;
  }
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.lru);
    sqlite3_reset(it->second.st);
    sqlite3_clear_bindings(it->second.st);
    return it->second.st;
  }
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &st, &tail);
  if (rc != SQLITE_OK) {
    AddSqliteError(rc);
    return nullptr;
  }
  if (!st) {
    AddError("the command text holds no statement", SQLITE_ERROR, "DataStore");
    return nullptr;
  }
  // One statement per call: text after the first one (other than blanks,
  // comments and ';') is refused rather than silently dropped or run.
  while (tail && *tail) {
    sqlite3_stmt* more = nullptr;
    const char* next = nullptr;
    rc = sqlite3_prepare_v2(db_, tail, -1, &more, &next);
    if (rc != SQLITE_OK || more) {
      sqlite3_finalize(more);
      sqlite3_finalize(st);
      AddError("characters found after the end of the SQL statement", SQLITE_ERROR, "DataStore");
      return nullptr;
    }
    if (next == tail) break;
    tail = next;
  }
  lru_.push_front(sql);
  cache_[sql] = Cached{st, lru_.begin()};
  while (cache_.size() > kCacheSize) {
    auto old = cache_.find(lru_.back());
    sqlite3_finalize(old->second.st);
    cache_.erase(old);
    lru_.pop_back();
  }
  return st;
}

DbStatement* DbConnection::Kept(const std::string& sql, bool* full) {
  if (full) *full = false;
  if (!db_) {
    AddError("the connection is closed", SQLITE_MISUSE, "DataStore");
    return nullptr;
  }
  if (const int injected = InjectedFault(sql)) {
    AddInjected(*this, injected);
    return nullptr;
  }
  auto it = kept_.find(sql);
  if (it != kept_.end()) return it->second.get();
  if (kept_.size() >= kKeptMost) {
    if (full) *full = true;
    return nullptr;
  }
  auto made = std::make_unique<DbStatement>();
  if (!made->Prepare(*this, sql)) return nullptr;
  return kept_.emplace(sql, std::move(made)).first->second.get();
}

bool DbConnection::Bind(sqlite3_stmt* st, const DbParams& params) {
  const int want = sqlite3_bind_parameter_count(st);
  if (static_cast<int>(params.size()) != want) {
    AddError("the statement has " + std::to_string(want) + " parameters, " +
                 std::to_string(params.size()) + " values were given",
             SQLITE_RANGE, "DataStore");
    return false;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    int rc = BindValue(st, static_cast<int>(i + 1), params[i]);
    if (rc != SQLITE_OK) {
      AddSqliteError(rc);
      return false;
    }
  }
  return true;
}

bool DbConnection::Exec(const std::string& sql, const DbParams& params) {
  // SQLite ends a transaction by itself on some errors (disk full, I/O, an
  // OR ROLLBACK conflict). Until the caller has unwound its levels, further
  // writes of that save would each be committed on their own.
  if (RolledBackUnderneath()) {
    AddError("the transaction was rolled back after an error", SQLITE_ABORT, "DataStore");
    return false;
  }
  sqlite3_stmt* st = Prepare(sql);
  if (!st) return false;
  if (holds_ > 0 && depth_ == 0 && !sqlite3_stmt_readonly(st) && !OpenHeld()) return false;
  if (!Bind(st, params)) {
    sqlite3_clear_bindings(st);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) AddSqliteError(rc);
  else if (!sqlite3_stmt_readonly(st)) ++writes_;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_DONE;
}

bool DbConnection::RolledBackUnderneath() const { return db_ && depth_ > 0 && sqlite3_get_autocommit(db_); }

bool DbConnection::Begin(bool reading) {
  if (!db_) return false;
  if (holds_ > 0 && depth_ == 0 && !OpenHeld()) return false;
  // After a rollback by SQLite a nested level would start a new transaction
  // of its own and commit part of the save: Exec refuses it.
  const bool ok = depth_ == 0 ? Exec(reading ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE")
                              : Exec("SAVEPOINT tx" + std::to_string(depth_));
  if (ok && depth_ == 0) writesAtBegin_ = writes_;
  if (ok) ++depth_;
  return ok;
}

bool DbConnection::Commit() {
  if (!db_ || depth_ == 0) {
    AddError("no transaction is active", SQLITE_ERROR, "DataStore");
    return false;
  }
  if (sqlite3_get_autocommit(db_)) {
    --depth_;  // the outer levels still have to be unwound by their owners
    AddError("the transaction was rolled back after an error", SQLITE_ABORT, "DataStore");
    return false;
  }
  if (depth_ == 1) {
    if (Exec("COMMIT")) {
      depth_ = 0;
      return true;
    }
    // A commit that fails (disk full, I/O) leaves the file as it was.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    depth_ = 0;
    return false;
  }
  const bool ok = Exec("RELEASE tx" + std::to_string(depth_ - 1));
  if (ok) --depth_;
  return ok;
}

void DbConnection::Hold() { ++holds_; }

bool DbConnection::OpenHeld() {
  if (!db_ || holds_ == 0 || depth_ > 0) return true;
  if (RolledBackUnderneath()) return false;
  // Not through the statement cache: this runs while a cached statement is
  // being readied.
  const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    AddSqliteError(rc);
    return false;
  }
  depth_ = 1;
  heldOpen_ = true;
  writesAtBegin_ = writes_;
  return true;
}

bool DbConnection::Release(bool commit) {
  if (holds_ == 0) return false;
  if (--holds_ > 0 || !heldOpen_) return true;
  heldOpen_ = false;
  if (!db_) return false;
  // Levels left open inside the hold are its own: they go with it.
  while (depth_ > 1) Rollback();
  if (depth_ == 0) return false;  // rolled back underneath and unwound
  if (commit) return Commit();
  Rollback();
  return false;
}

bool DbConnection::Rollback() {
  if (!db_ || depth_ == 0) return false;
  if (sqlite3_get_autocommit(db_)) {
    --depth_;  // already rolled back by SQLite
    return true;
  }
  bool ok;
  if (depth_ == 1) {
    ok = Exec("ROLLBACK");
  } else {
    const std::string sp = "tx" + std::to_string(depth_ - 1);
    ok = Exec("ROLLBACK TO " + sp) && Exec("RELEASE " + sp);
  }
  --depth_;
  return ok;
}
