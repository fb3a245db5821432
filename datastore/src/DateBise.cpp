#include "datastore/DateBise.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "Internal.h"
#include "datastore/WaitBound.h"
#include "JetDdl.h"
#include "RecordsetImpl.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"

using namespace ds;

namespace {

constexpr unsigned long long kCompactAbove = 5242880;  // 5 MiB
// How long the check and the open of a file wait in all for other programs.
using ds::kOpenWaitMs;

std::string LTrim(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return std::string(s.substr(b));
}

// The first word of a statement, upper-cased (blanks and comments skipped).
std::string FirstWord(std::string_view sql) {
  size_t i = 0;
  for (;;) {
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (sql.substr(i, 2) == "--") {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) return {};
    } else if (sql.substr(i, 2) == "/*") {
      i = sql.find("*/", i + 2);
      if (i == std::string_view::npos) return {};
      i += 2;
    } else {
      break;
    }
  }
  std::string w;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
  return w;
}

bool StartsWithWords(std::string_view sql, std::initializer_list<std::string_view> words) {
  auto t = Tokenize(sql);
  size_t i = 0;
  for (auto w : words) {
    if (i >= t.size() || !t[i].Is(w)) return false;
    ++i;
  }
  return true;
}

// The column definition that runs from token `from` to the end of the
// statement, without the blanks and ';' that close it.
std::string DefinitionFrom(const std::vector<Token>& t, size_t from) {
  std::string def = Render(t, from, t.size());
  while (!def.empty() && (std::isspace(static_cast<unsigned char>(def.back())) || def.back() == ';'))
    def.pop_back();
  return def;
}

// What a file that SQLite cannot open is, for a message that names it.
enum class FileKind { Missing, Empty, Sqlite, Jet, Other };

FileKind ProbeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileKind::Missing;
  char head[32] = {};
  in.read(head, sizeof head);
  const auto n = in.gcount();
  if (n == 0) return FileKind::Empty;
  if (n >= 16 && std::string_view(head, 16) == std::string_view("SQLite format 3\0", 16)) return FileKind::Sqlite;
  if (n >= 19) {
    std::string_view tag(head + 4, 15);
    if (tag == "Standard Jet DB" || tag == "Standard ACE DB") return FileKind::Jet;
  }
  return FileKind::Other;
}

// Whether a rollback journal lies beside the file: a save cut short, which
// the next writer rolls back. A journal kept between commits has its header
// cleared (its first byte 0) and rolls nothing back.
bool JournalBeside(const std::string& path) {
  const int fd = ::open((path + "-journal").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char first = 0;
  const bool live = ::read(fd, &first, 1) == 1 && first != 0;
  ::close(fd);
  return live;
}

}  // namespace

namespace ds {

bool LockedElsewhere(const DbConnection& conn) {
  for (const DbError& e : conn.Errors())
    if ((e.native & 0xff) == SQLITE_BUSY || (e.native & 0xff) == SQLITE_LOCKED) return true;
  return false;
}

std::string InUseText(const std::string& path) { return pf::Format(pf::LoadStr(70402).c_str(), path.c_str()); }

std::string FormatStr(int id, const std::string& arg) {
  std::string text = pf::LoadStr(id);
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

}  // namespace ds

namespace {
bool ReadTableNames(DbConnection& conn, std::string& names);
}  // namespace

// ---------------------------------------------------------------------------
// Construction

CDateBise::CDateBise() : pConn(std::make_shared<DbConnection>()) {}

// A copy shares the connection.
CDateBise::CDateBise(const CDateBise& o) = default;
CDateBise& CDateBise::operator=(const CDateBise& o) = default;

// Only this object's hold on the connection goes: copies (and callers of
// GetConn) that share it keep it open; the last holder closes it.
CDateBise::~CDateBise() { pConn.reset(); }

// ---------------------------------------------------------------------------
// Connection

int CDateBise::OpenMDB(const std::string& path, bool compact) {
  if (!pConn) {
    if (sqlite3_initialize() != SQLITE_OK) {
      ui::MessageBox(pf::LoadStr(24));
      return 0;
    }
    pConn = std::make_shared<DbConnection>();
  }
  if (pConn->IsOpen()) pConn->Close();
  FileName.clear();
  auto refuse = [&](const std::string& message) {
    if (!message.empty()) ui::MessageBox(message);
    pConn.reset();
    return 0;
  };

  // Waits on other programs are bounded for the whole of the check and open.
  ds::WaitBound bound{std::chrono::milliseconds(kOpenWaitMs)};
  const bool acceptedAhead = AcceptedAhead(path);
  const FileKind kind = ProbeFile(path);
  switch (kind) {
    case FileKind::Jet:
      return refuse(FormatStr(61101, path));
    case FileKind::Other:
      return refuse(FormatStr(61100, path));
    default:
      break;
  }
  if (kind == FileKind::Sqlite || (kind == FileKind::Empty && Vet)) {
    std::string why = acceptedAhead ? std::string() : Examine(path);
    if (!why.empty()) return refuse(why);
    RemoveStaleWorkFiles(path);
  }
  if (kind != FileKind::Missing && !FolderTakesWrites(path)) return refuse(FormatStr(61104, path));

  if (compact) {
    struct stat st{};
    unsigned long long size = 0;
    if (::stat(path.c_str(), &st) == 0) {
      size = static_cast<unsigned long long>(st.st_size);
      // The read-only attribute goes; other permission bits and times stay.
      if (!(st.st_mode & S_IWUSR)) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
    }
    if (size > kCompactAbove && kind == FileKind::Sqlite) Compression(path, "", "");
  }

  if (!pConn->Open(path)) {
    // Locked by another program since the check (or since one ahead of the
    // open accepted it): named as in use, by this file's name.
    if (LockedElsewhere(*pConn)) return refuse(InUseText(path));
    ReportErrors("");
    pConn.reset();
    return 0;
  }
  // The list of tables is the open's first read: one that still fails after
  // its retries refuses the open, naming why, rather than leave it to
  // complete with a box saying it did not.
  std::string names;
  if (!ReadTableNames(*pConn, names)) {
    const bool locked = LockedElsewhere(*pConn);
    const std::string cause = pConn->Errors().empty() ? std::string() : "\n" + pConn->Errors().front().description;
    return refuse(locked ? InUseText(path) : pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), cause.c_str()));
  }
  TableNames = names;
  ConnectionText = path;
  FilePath = path;
  const size_t sep = path.find_last_of("/\\");
  FileName = sep == std::string::npos ? path : path.substr(sep + 1);
  return 1;
}

std::string CDateBise::Examine(const std::string& path) {
  auto damaged = [&](const std::string& reason) {
    std::string text = pf::Format(pf::LoadStr(61102).c_str(), path.c_str(), reason.c_str());
    if (pf::FileExists(path + ".bak")) text += "\n" + FormatStr(61103, path + ".bak");
    return text;
  };
  // Only what SQLite found damaged is named damaged; a file it could not
  // read (an I/O error, no permission, no memory) is named unreadable, with
  // the cause.
  auto failed = [&](int code, const std::string& reason) {
    if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) return damaged(reason);
    return pf::Format(pf::LoadStr(70405).c_str(), path.c_str(), reason.empty() ? "" : ("\n" + reason).c_str());
  };
  auto firstError = [](const DbConnection& c) {
    return c.Errors().empty() ? std::make_pair(0, std::string())
                              : std::make_pair(c.Errors().front().native, c.Errors().front().description);
  };
  // Read-only, so that nothing of a file that is refused changes. A hot
  // journal (a save cut short) needs a writer to roll it back: that restores
  // the file's last committed state, which is what opening it would do anyway.
  // A file another connection holds locked is sound as far as anyone knows:
  // it is named as in use, never as damaged.
  auto conn = std::make_shared<DbConnection>();
  if (!conn->Open(path, true, true)) {
    const int code = conn->Errors().empty() ? 0 : conn->Errors().front().native;
    // Busy with no save of ours cut short beside it: a lock held elsewhere.
    if (LockedElsewhere(*conn) && !JournalBeside(path)) return InUseText(path);
    if (code != SQLITE_READONLY_ROLLBACK && (code & 0xff) != SQLITE_BUSY) {
      const auto [errorCode, reason] = firstError(*conn);
      return failed(errorCode, reason);
    }
    if (!conn->Open(path, false) && !conn->Open(path, true)) {
      if (LockedElsewhere(*conn)) return InUseText(path);
      const auto [errorCode, reason] = firstError(*conn);
      return failed(errorCode, reason);
    }
  }
  std::string problems;
  {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(conn->Handle(), "PRAGMA quick_check(5)", -1, &st, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
      const char* row = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      std::string line = row ? row : "";
      if (line == "ok") continue;
      if (!problems.empty()) problems += "\n";
      problems += line;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
      if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        sqlite3_finalize(st);
        return InUseText(path);
      }
      const int code = sqlite3_extended_errcode(conn->Handle());
      if ((code & 0xff) != SQLITE_CORRUPT && (code & 0xff) != SQLITE_NOTADB) {
        const std::string why = failed(code, sqlite3_errmsg(conn->Handle()));
        sqlite3_finalize(st);
        return why;
      }
      if (!problems.empty()) problems += "\n";
      problems += sqlite3_errmsg(conn->Handle());
    }
    sqlite3_finalize(st);
  }
  if (!problems.empty()) return damaged(problems);
  if (!Vet) return {};
  CDateBise probe;
  probe.pConn = conn;
  probe.FilePath = probe.ConnectionText = path;
  const size_t sep = path.find_last_of("/\\");
  probe.FileName = sep == std::string::npos ? path : path.substr(sep + 1);
  // The check names what it could not read in its own answer: no box for
  // each statement.
  probe.silent_ = true;
  probe.TableNames = probe.GetAllFrom();
  std::string why = Vet(probe);
  if (!why.empty() && conn && LockedElsewhere(*conn)) why = InUseText(path);
  if (probe.silenced_) silenced_ = true;
  return why;
}

namespace {

// What the file holds as far as a commit can change it without touching the
// file's stamp: a save in rollback mode counts up the header's change counter
// (and an in-place rewrite brings another header with it); a commit in WAL
// mode stays in the "-wal" file, whose size, stamp or header (new salts once
// the log starts over) then differ.
// The change time comes too: a rewrite that keeps the header and puts the
// modification time back (a checkpoint of a WAL commit among them) still
// moves it, as nothing but the system sets it.
struct FileIdentity {
  pf::FileStamp file;
  long long fileCtimeNs = 0;
  std::string header;
  pf::FileStamp wal;
  long long walCtimeNs = 0;
  std::string walHeader;
  bool operator==(const FileIdentity&) const = default;
};

long long ChangeTimeNs(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
}

std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string head(n, '\0');
  in.read(head.data(), static_cast<std::streamsize>(n));
  head.resize(in ? n : static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head;
}

FileIdentity IdentityOf(const std::string& path) {
  FileIdentity id;
  id.file = pf::StampOfFile(path);
  id.fileCtimeNs = ChangeTimeNs(path);
  id.header = Head(path, 100);
  id.wal = pf::StampOfFile(path + "-wal");
  id.walCtimeNs = ChangeTimeNs(path + "-wal");
  if (id.wal.exists) id.walHeader = Head(path + "-wal", 32);
  return id;
}

// The one check started ahead of its open.
struct AheadCheck {
  std::string path;
  CDateBise::VetFunction vet = nullptr;
  FileIdentity stamp;  // the file as the check found it
  std::thread worker;
  std::string why;  // the answer, once the worker is joined
  bool silenced = false;  // an error was kept from the screen
  ~AheadCheck() {
    if (worker.joinable()) worker.join();
  }
};
std::mutex g_aheadMu;
std::unique_ptr<AheadCheck> g_ahead;

// Joins and drops the check ahead, if any; its answer when it checked `path`
// under `vet` and the file is still as it found it.
std::optional<std::string> TakeAhead(const std::string& path, CDateBise::VetFunction vet) {
  std::unique_ptr<AheadCheck> check;
  {
    std::lock_guard<std::mutex> lock(g_aheadMu);
    check = std::move(g_ahead);
  }
  if (!check) return std::nullopt;
  if (check->worker.joinable()) check->worker.join();
  if (check->path != path || check->vet != vet || check->silenced || !check->stamp.file.exists ||
      IdentityOf(path) != check->stamp)
    return std::nullopt;
  return check->why;
}

}  // namespace

void CDateBise::ExamineAhead(const std::string& path, VetFunction vet) {
  TakeAhead(std::string(), nullptr);
  auto check = std::make_unique<AheadCheck>();
  check->path = path;
  check->vet = vet;
  AheadCheck* c = check.get();
  c->worker = std::thread([c] {
    ds::WaitBound bound{std::chrono::milliseconds(kOpenWaitMs)};
    // The stamp comes first: a change during the check shows as a change.
    c->stamp = IdentityOf(c->path);
    CDateBise probe;
    probe.silent_ = true;
    if (c->vet) probe.Vet = c->vet;
    c->why = probe.Examine(c->path);
    c->silenced = probe.silenced_;
    // A check that had to open the file for writing, to roll a save cut
    // short back, changed it: the open then decides again.
    if (c->why.empty() && IdentityOf(c->path) != c->stamp) c->stamp = FileIdentity{};
  });
  std::lock_guard<std::mutex> lock(g_aheadMu);
  g_ahead = std::move(check);
}

bool CDateBise::AcceptedAhead(const std::string& path) {
  VetFunction vet = nullptr;
  if (Vet) {
    const VetFunction* target = Vet.target<VetFunction>();
    if (!target) {
      TakeAhead(std::string(), nullptr);
      return false;
    }
    vet = *target;
  }
  const std::optional<std::string> why = TakeAhead(path, vet);
  return why && why->empty();
}

int CDateBise::CloseMDB(bool release) {
  if (pConn && pConn->IsOpen()) pConn->Close();
  if (release) pConn.reset();
  return 1;
}

bool CDateBise::ready(const std::string& sql) {
  if (pConn && pConn->IsOpen()) {
    pConn->ClearErrors();
    return true;
  }
  if (pConn) pConn->ClearErrors();
  ReportErrors(sql);
  return false;
}

void CDateBise::ReportErrors(const std::string& sql) const {
  if (silent_) {
    silenced_ = true;
    return;
  }
  // A file locked by another program is said in words: the statement and
  // the provider's codes tell the organiser nothing he can act on.
  if (pConn && LockedElsewhere(*pConn)) {
    ui::MessageBox(FormatStr(70403, FilePath.empty() ? ConnectionText : FilePath) + "\n" + pf::LoadStr(71934));
    return;
  }
  std::string text;
  if (!sql.empty()) text += sql + "\n";
  text += ErrorText();
  ui::MessageBox(text);
}


std::string CDateBise::ErrorText() const {
  std::string text;
  if (!pConn) return text;
  for (const auto& e : pConn->Errors()) {
    text += "Description: " + e.description + "\r\n\r\nState: " + e.state +
            ", Native: " + std::to_string(e.native) + ", Source: " + e.source + "\r\n";
  }
  return text;
}

// ---------------------------------------------------------------------------
// Statements

int CDateBise::ExecuteSql(const std::string& sql, const DbParams& params) {
  if (!ready(sql)) return 0;
  const std::string first = FirstWord(sql);
  if (first == "ALTER" && StartsWithWords(sql, {"ALTER", "TABLE"})) return alterTable(sql, params);
  bool ok;
  if (first == "CREATE" &&
      (StartsWithWords(sql, {"CREATE", "TABLE"}) || StartsWithWords(sql, {"CREATE", "TEMP", "TABLE"}) ||
       StartsWithWords(sql, {"CREATE", "TEMPORARY", "TABLE"})))
    ok = pConn->Exec(TranslateCreateTable(sql), params);
  else
    ok = pConn->Exec(sql, params);
  if (!ok) {
    ReportErrors(sql);
    return 0;
  }
  return 1;
}

// ALTER TABLE t ADD [COLUMN] c <Jet type>, and ALTER TABLE t ALTER COLUMN c
// <type>, which SQLite lacks and which rebuilds the table.
int CDateBise::alterTable(const std::string& sql, const DbParams& params) {
  auto t = Tokenize(sql);
  size_t i = 2;
  std::string table = t[i].Name();
  ++i;
  if (t[i].IsPunct('.')) {
    table = t[i + 1].Name();
    i += 2;
  }
  if (t[i].Is("ALTER")) {
    ++i;
    if (t[i].Is("COLUMN")) ++i;
    const std::string column = t[i].Name();
    return rebuildColumn(table, column, LTrim(DefinitionFrom(t, i + 1)), sql);
  }
  std::string text = sql;
  std::string addedColumn;
  bool keepRowsNull = false;
  if (t[i].Is("ADD")) {
    size_t c = i + 1;
    if (t[c].Is("COLUMN")) ++c;
    if (t[c].kind == Token::Word || t[c].kind == Token::Ident) {
      text = Render(t, 0, c + 1) + " " +
             TranslateColumnDef(DefinitionFrom(t, c + 1), DefaultMode::Constant, false);
      // A column added to a table with rows: the old file format gave the
      // existing rows NULL and its default only to rows inserted later, and
      // the loaders choose their own value for those NULLs. SQLite fills the
      // rows with the default instead, so a nullable column is emptied again.
      const std::string u = UpperAscii(text);
      addedColumn = t[c].Name();
      keepRowsNull = u.find(" DEFAULT") != std::string::npos && u.find("NOT NULL") == std::string::npos &&
                     u.find("PRIMARY KEY") == std::string::npos;
    }
  }
  if (!keepRowsNull) {
    if (!pConn->Exec(text, params)) {
      ReportErrors(sql);
      return 0;
    }
    return 1;
  }
  if (!BeginTrans()) return 0;
  if (!pConn->Exec(text, params) || !pConn->Exec("UPDATE [" + table + "] SET [" + addedColumn + "] = NULL", {})) {
    ReportErrors(sql);
    RollbackTrans();
    return 0;
  }
  return CommitTrans();
}

int CDateBise::ExctSql(const std::string& sql, DbRecordset& rs) { return ExctSql(sql, {}, rs); }

int CDateBise::ExctSql(const std::string& sql, const DbParams& params, DbRecordset& rs) {
  rs.d_->Reset();
  if (!ready(sql)) return 0;
  if (!rs.d_->Load(pConn, sql, params)) {
    ReportErrors(sql);
    return 0;
  }
  return 1;
}

int CDateBise::QueryValue(const std::string& sql, const DbParams& params, DbValue& out) {
  out = DbValue();
  if (!ready(sql)) return 0;
  sqlite3_stmt* st = pConn->Prepare(sql);
  if (!st || !pConn->Bind(st, params)) {
    ReportErrors(sql);
    return 0;
  }
  int rc = sqlite3_step(st);
  int result = 0;
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_count(st) > 0) out = ColumnValue(st, 0);
    result = 1;
  } else if (rc != SQLITE_DONE) {
    pConn->AddSqliteError(rc);
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) ReportErrors(sql);
  return result;
}

long long CDateBise::LastInsertId() const {
  return pConn && pConn->IsOpen() ? sqlite3_last_insert_rowid(pConn->Handle()) : 0;
}

int CDateBise::Changes() const { return pConn && pConn->IsOpen() ? sqlite3_changes(pConn->Handle()) : 0; }

int CDateBise::BeginTrans() {
  if (!ready("BEGIN")) return 0;
  if (!pConn->Begin()) {
    ReportErrors("BEGIN");
    return 0;
  }
  return 1;
}

int CDateBise::BeginReadTrans() {
  if (!ready("BEGIN")) return 0;
  if (!pConn->Begin(true)) {
    ReportErrors("BEGIN");
    return 0;
  }
  return 1;
}

int CDateBise::CommitTrans() {
  if (!ready("COMMIT")) return 0;
  if (!pConn->Commit()) {
    ReportErrors("COMMIT");
    return 0;
  }
  return 1;
}

int CDateBise::RollbackTrans() {
  if (!pConn || !pConn->IsOpen()) return 0;
  pConn->ClearErrors();
  return pConn->Rollback() ? 1 : 0;
}

bool CDateBise::InTransaction() const { return pConn && pConn->IsOpen() && pConn->TransactionDepth() > 0; }

// ---------------------------------------------------------------------------
// Tables and fields

namespace {

// The table list into `names`. A read that finds the file locked is tried
// again within the busy time-out: another program's commit is over in a
// moment, and one busy answer is no reason to call a read incomplete. False
// with the error on the connection when it could not be read.
bool ReadTableNames(DbConnection& conn, std::string& names) {
  const auto firstTry = std::chrono::steady_clock::now();
  for (;;) {
    names.clear();
    conn.ClearErrors();
    sqlite3_stmt* st = conn.Prepare(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name COLLATE NOCASE");
    if (st) {
      int rc;
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        names += std::string(s ? s : "") + ",";
      }
      if (rc != SQLITE_DONE) conn.AddSqliteError(rc);
      sqlite3_reset(st);
      if (rc == SQLITE_DONE) return true;
    }
    if (!LockedElsewhere(conn) || !ds::MayWaitAgain(firstTry)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string CDateBise::GetAllFrom() {
  std::string names;
  if (!pConn || !pConn->IsOpen()) return names;
  if (!ReadTableNames(*pConn, names)) ReportErrors("");
  return names;
}

int CDateBise::FindFromName(const std::string& table) {
  const std::string listed = GetAllFrom();
  // A list that could not be read (the file locked by another program, a
  // read error; the connection keeps the error) tells nothing of the table:
  // it is not taken as missing, so no caller makes it again over the one the
  // file may hold. The list of the last read stays.
  if (pConn && pConn->IsOpen() && !pConn->Errors().empty()) return 1;
  TableNames = listed;
  std::vector<std::string> names;
  SplitString(names, TableNames, ',');
  return std::find(names.begin(), names.end(), table) != names.end() ? 1 : 0;
}

int CDateBise::FindField(const DbRecordset& rs, const std::string& name) { return rs.FindField(name); }

int CDateBise::GetFieldType(const DbRecordset& rs, const std::string& name) { return rs.GetFieldType(name); }

int CDateBise::AddField(const std::string& table, const std::string& column, const std::string& type) {
  return ExecuteSql("ALTER TABLE [" + table + "] ADD [" + column + "] " + type);
}

int CDateBise::ColumnField(const std::string& table, const std::string& column, const std::string& type) {
  return ExecuteSql("ALTER TABLE [" + table + "] ALTER COLUMN  [" + column + "] " + type);
}

// SQLite cannot change a column's type: the table is made again under a new
// name with the new column definition, the rows are copied, the old table is
// dropped and the new one takes its name, with its indexes and triggers, all
// in one transaction.
int CDateBise::rebuildColumn(const std::string& table, const std::string& column, const std::string& type,
                             const std::string& shownSql) {
  auto fail = [&](bool inTx) {
    if (inTx) pConn->Rollback();
    ReportErrors(shownSql);
    return 0;
  };
  sqlite3* db = pConn->Handle();
  std::string createSql, realName;
  std::vector<std::string> extras;
  {
    sqlite3_stmt* st = pConn->Prepare(
        "SELECT name, sql FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
    if (!st) return fail(false);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      realName = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      createSql = s ? s : "";
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  if (createSql.empty()) {
    pConn->AddError("no such table: " + table, SQLITE_ERROR, "SQLite");
    return fail(false);
  }
  CreateParts parts;
  if (!SplitCreateTable(createSql, parts)) {
    pConn->AddError("cannot read the definition of table " + table, SQLITE_ERROR, "DataStore");
    return fail(false);
  }
  std::vector<std::string> cols;
  int at = -1;
  for (size_t k = 0; k < parts.items.size(); ++k) {
    const std::string name = ItemColumnName(parts.items[k]);
    if (name.empty()) continue;
    if (EqualsNoCase(name, column)) at = static_cast<int>(k);
    cols.push_back(name);
  }
  if (at < 0) {
    pConn->AddError("no such column: " + column, SQLITE_ERROR, "SQLite");
    return fail(false);
  }
  bool isCounter = false;
  const std::string def = TranslateColumnDef(type, DefaultMode::Expression, true, &isCounter);
  parts.items[static_cast<size_t>(at)] = " " + QuoteName(ItemColumnName(parts.items[static_cast<size_t>(at)])) + " " + def;

  const std::string tmpName = realName + "_rebuild_" + std::to_string(::getpid());
  std::string newSql = "CREATE TABLE " + QuoteName(tmpName) + " (";
  for (size_t k = 0; k < parts.items.size(); ++k) newSql += (k ? "," : "") + parts.items[k];
  newSql += parts.tail;

  // Rows whose value is NULL take the new default when the column becomes
  // NOT NULL, as the type change would otherwise fail on old files.
  bool notNull = false;
  const std::string dflt = DefaultOf(def, &notNull);
  std::string colList, selList;
  for (const auto& c : cols) {
    colList += (colList.empty() ? "" : ",") + QuoteName(c);
    std::string sel = QuoteName(c);
    if (EqualsNoCase(c, column) && notNull && !dflt.empty()) sel = "COALESCE(" + sel + "," + dflt + ")";
    selList += (selList.empty() ? "" : ",") + sel;
  }
  {
    sqlite3_stmt* st = pConn->Prepare(
        "SELECT sql FROM sqlite_master WHERE tbl_name=? COLLATE NOCASE AND type IN ('index','trigger') "
        "AND sql IS NOT NULL");
    if (!st) return fail(false);
    sqlite3_bind_text(st, 1, realName.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) extras.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }

  if (!pConn->Begin()) return fail(false);
  DbValue seq;
  bool hasSeq = false;
  {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT seq FROM sqlite_sequence WHERE name=?", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, realName.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) {
        seq = ColumnValue(st, 0);
        hasSeq = true;
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_exec(db, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
  bool ok = pConn->Exec(newSql) &&
            pConn->Exec("INSERT INTO " + QuoteName(tmpName) + " (" + colList + ") SELECT " + selList +
                        " FROM " + QuoteName(realName)) &&
            pConn->Exec("DROP TABLE " + QuoteName(realName)) &&
            pConn->Exec("ALTER TABLE " + QuoteName(tmpName) + " RENAME TO " + QuoteName(realName));
  sqlite3_exec(db, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
  // Ids handed out before stay used: the counter goes on from where it was.
  if (ok && hasSeq)
    ok = pConn->Exec("UPDATE sqlite_sequence SET seq=max(seq,?) WHERE name=?", {seq, realName});
  for (size_t k = 0; ok && k < extras.size(); ++k) ok = pConn->Exec(extras[k]);
  if (!ok) return fail(true);
  if (!pConn->Commit()) return fail(false);
  return 1;
}

int CDateBise::RunFileSqlScript(const char* path, char terminator, char comment) {
  std::string bytes;
  if (!path || !pf::FileExists(path) || !pf::ReadWholeFile(path, bytes)) return 0;
  // Scripts are UTF-8; an old GBK script is read as such.
  const std::string text = pf::DecodeLegacyText(bytes);
  std::vector<std::string> statements;
  std::string cur;
  bool inComment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inComment) {
      if (c == '\n') inComment = false;
      continue;
    }
    if (c == comment && i + 1 < text.size() && text[i + 1] == comment) {
      inComment = true;
      ++i;
      continue;
    }
    cur += c;
    if (c == terminator) {
      statements.push_back(std::move(cur));
      cur.clear();
    }
  }
  if (statements.empty()) return 0;
  // One transaction for the whole script, so that a failure leaves the file
  // as it was instead of half a schema.
  if (!BeginTrans()) return 0;
  for (const auto& s : statements) {
    if (!ExecuteSql(s)) {
      RollbackTrans();
      return 0;
    }
  }
  return CommitTrans();
}

// ---------------------------------------------------------------------------

CDbTransaction::CDbTransaction(CDateBise& db) : db_(db) { active_ = db_.BeginTrans() == 1; }

CDbTransaction::~CDbTransaction() {
  if (active_) db_.RollbackTrans();
}

int CDbTransaction::Commit() {
  if (!active_) return 0;
  active_ = false;
  return db_.CommitTrans();
}

void CDbTransaction::Rollback() {
  if (!active_) return;
  active_ = false;
  db_.RollbackTrans();
}

// ---------------------------------------------------------------------------

CDbWriteGroup::CDbWriteGroup(CDateBise& db) : db_(db), conn_(db.pConn) {
  if (conn_ && conn_->IsOpen()) {
    conn_->Hold();
    active_ = true;
  }
}

CDbWriteGroup::~CDbWriteGroup() { Rollback(); }

bool CDbWriteGroup::Wrote() const { return active_ && conn_->HeldOpen(); }

int CDbWriteGroup::Commit() {
  if (!active_) return 0;
  active_ = false;
  conn_->ClearErrors();
  if (conn_->Release(true)) return 1;
  db_.ReportErrors("COMMIT");
  return 0;
}

void CDbWriteGroup::Rollback() {
  if (!active_) return;
  active_ = false;
  conn_->Release(false);
}
