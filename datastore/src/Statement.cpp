/*
 * Wraps one prepared SQLite statement so that it can be run many times with different values.
 * After Prepare, a caller binds values and either calls Run, which steps to the end and discards
 * rows, or calls Next for each row and reads it through the typed getters. Reset makes the
 * statement ready for new values. Errors go to the connection, which is kept by address and must
 * outlive the use of the statement.
 */
#include "datastore/Statement.h"

#include <sqlite3.h>

#include "Internal.h"

using namespace ds;

DbStatement::~DbStatement() {
  if (st_) sqlite3_finalize(st_);
}

bool DbStatement::Prepare(DbConnection& conn, const std::string& sql) {
  if (st_) sqlite3_finalize(st_);
  st_ = nullptr;
  conn_ = &conn;
  sql_ = sql;
  failed_ = false;
  bindError_ = 0;
  if (!conn.IsOpen()) {
    conn.AddError("the connection is closed", SQLITE_MISUSE, "DataStore");
    return false;
  }
  // An injected fault takes the place of compiling the text. The mask reduces an extended code to
  // its primary one for the message: 266 (SQLITE_IOERR_READ) becomes 10 (SQLITE_IOERR).
  if (const int injected = DbConnection::InjectedFault(sql)) {
    conn.AddError(std::string(sqlite3_errstr(injected & 0xff)) + " (injected)", injected, "SQLite");
    return false;
  }
  const int rc = sqlite3_prepare_v3(conn.Handle(), sql.c_str(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &st_, nullptr);
  if (rc != SQLITE_OK) {
    conn.AddSqliteError(rc);
    sqlite3_finalize(st_);
    st_ = nullptr;
    return false;
  }
  // Empty text or a lone comment compiles without error but yields no statement.
  if (!st_) {
    conn.AddError("the command text holds no statement", SQLITE_ERROR, "DataStore");
    return false;
  }
  return true;
}

namespace {
// Keeps the first failure, so a later successful bind does not hide it. The single binders return
// nothing; RunOnce reports what was noted.
void Note(int& first, int rc) {
  if (rc != SQLITE_OK && first == 0) first = rc;
}
}  // namespace

void DbStatement::BindNull(int i) { Note(bindError_, sqlite3_bind_null(st_, i)); }
void DbStatement::BindInt(int i, long long v) { Note(bindError_, sqlite3_bind_int64(st_, i, v)); }
void DbStatement::BindReal(int i, double v) { Note(bindError_, sqlite3_bind_double(st_, i, v)); }
// SQLITE_STATIC makes SQLite use the caller's buffer without a copy. The string must stay alive
// and unchanged until the run is over, and with RunKeepingValues through each later run that still
// uses it.
void DbStatement::BindText(int i, const std::string& s) {
  Note(bindError_, sqlite3_bind_text64(st_, i, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8));
}

bool DbStatement::Bind(const DbParams& params) {
  if (!st_) return false;
  if (!conn_->Bind(st_, params)) {
    sqlite3_clear_bindings(st_);
    // Blocks Next, which would otherwise run the query with its parameters cleared to NULL.
    failed_ = true;
    return false;
  }
  return true;
}

bool DbStatement::Run() { return RunOnce(false); }

// The bindings survive a successful run, so a loop needs to bind again only what changes. After a
// failure they are cleared.
bool DbStatement::RunKeepingValues() { return RunOnce(true); }

bool DbStatement::RunOnce(bool keep) {
  if (!st_) return false;
  conn_->ClearErrors();
  // SQLite can roll back a transaction by itself after some errors. Going on would let later
  // statements take effect outside it, so they are refused.
  if (conn_->RolledBackUnderneath()) {
    conn_->AddError("the transaction was rolled back after an error", SQLITE_ABORT, "DataStore");
    sqlite3_clear_bindings(st_);
    bindError_ = 0;
    return false;
  }
  if (bindError_) {
    conn_->AddSqliteError(bindError_);
    sqlite3_clear_bindings(st_);
    bindError_ = 0;
    return false;
  }
  // Only a statement that can write needs OpenHeld to succeed; reads go straight on.
  if (!sqlite3_stmt_readonly(st_) && !conn_->OpenHeld()) {
    sqlite3_clear_bindings(st_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) conn_->AddSqliteError(rc);
  else if (!sqlite3_stmt_readonly(st_)) conn_->NoteWrite();
  sqlite3_reset(st_);
  // sqlite3_reset leaves bindings in place, so they need a call of their own.
  if (!keep || rc != SQLITE_DONE) sqlite3_clear_bindings(st_);
  return rc == SQLITE_DONE;
}

// The count belongs to the connection, so read it before another statement there changes rows.
int DbStatement::Changes() const { return st_ ? sqlite3_changes(sqlite3_db_handle(st_)) : 0; }

// False means the end or an error. After an error failed_ stops further steps, since SQLite would
// restart the statement from its first row.
bool DbStatement::Next() {
  if (!st_ || failed_) return false;
  const int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) {
    conn_->AddSqliteError(rc);
    failed_ = true;
  }
  return false;
}

void DbStatement::Reset() {
  if (!st_) return;
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
}

int DbStatement::ColumnCount() const { return st_ ? sqlite3_column_count(st_) : 0; }

int DbStatement::FieldIndex(std::string_view name) const {
  const int n = ColumnCount();
  for (int i = 0; i < n; ++i) {
    const char* s = sqlite3_column_name(st_, i);
    if (s && name == s) return i;
  }
  for (int i = 0; i < n; ++i) {
    const char* s = sqlite3_column_name(st_, i);
    if (s && EqualsNoCase(name, s)) return i;
  }
  return -1;
}

// A column out of range counts as NULL, so the getters below answer with their default. They ask
// for the type before reading, because a conversion by SQLite can make it undefined.
int DbStatement::Type(int col) const {
  if (!st_ || col < 0 || col >= sqlite3_column_count(st_)) return SQLITE_NULL;
  return sqlite3_column_type(st_, col);
}

bool DbStatement::IsNull(int col) const { return Type(col) == SQLITE_NULL; }

// Numbers are converted by DbValue itself, so that both ways of reading give
// the same result to the last bit; only texts and blobs are copied out.
int DbStatement::Int(int col, int def) const {
  switch (Type(col)) {
    case SQLITE_INTEGER: return DbValue(static_cast<long long>(sqlite3_column_int64(st_, col))).AsInt(def);
    case SQLITE_FLOAT: return DbValue(sqlite3_column_double(st_, col)).AsInt(def);
    case SQLITE_TEXT: return ColumnValue(st_, col).AsInt(def);
    default: return def;
  }
}

double DbStatement::Real(int col, double def) const {
  switch (Type(col)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_column_int64(st_, col));
    case SQLITE_FLOAT: return sqlite3_column_double(st_, col);
    case SQLITE_TEXT: return ColumnValue(st_, col).AsDouble(def);
    default: return def;
  }
}

bool DbStatement::Flag(int col, bool def) const {
  switch (Type(col)) {
    // Each nonzero number is true, so both 1 and -1 count as set.
    case SQLITE_INTEGER: return sqlite3_column_int64(st_, col) != 0;
    case SQLITE_FLOAT: return sqlite3_column_double(st_, col) != 0;
    case SQLITE_TEXT: return ColumnValue(st_, col).AsBool(def);
    default: return def;
  }
}

std::string DbStatement::Text(int col, const std::string& def) const {
  switch (Type(col)) {
    case SQLITE_NULL: return def;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
      // The length comes from SQLite, so a text with a zero byte inside is not cut short. It is
      // asked for after sqlite3_column_text, which may convert the value.
      return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st_, col)));
    }
    default: return ColumnValue(st_, col).AsString(def);
  }
}

DbValue DbStatement::Value(int col) const {
  if (Type(col) == SQLITE_NULL) return DbValue();
  return ColumnValue(st_, col);
}
