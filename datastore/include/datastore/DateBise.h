#pragma once
// The database object of one competition file: a SQLite file (extension
// ".kvex") opened read/write. It runs statements and schema changes for every
// other library, opens recordsets, reports the errors of a failed operation in
// one message box, and carries the file operations (create, compact, backup)
// and small text helpers around SQL and file names.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "datastore/Connection.h"
#include "datastore/Recordset.h"
#include "datastore/export.h"

// What the save-as chooser of Output(0) is asked.
struct SaveAsRequest {
  std::string proposedPath;  // the open file's path cut before its first '.'
  std::string defaultExt;    // ".kvex"
  std::string filter;        // string 56: "desc|pattern|desc|pattern||"
};
// Returns false when the user cancels; else the chosen path in `chosen`.
using SaveAsHook = std::function<bool(const SaveAsRequest& req, std::string& chosen)>;

class DS_API CDateBise {
 public:
  std::string FilePath;     // full path of the open file, as passed to OpenMDB
  std::string FileName;     // part after the last separator; empty while no file is open
  std::shared_ptr<DbConnection> pConn;  // null after CloseMDB(true) or a failed open
  std::string TableNames;   // user tables, each followed by ','
  std::string ConnectionText;  // connection string (the file's path) of the last successful open
  // Decides, before the open changes anything, whether a file is one this
  // caller can use: it gets the file opened for reading only and returns the
  // message that refuses it, or an empty text. Unset: every sound SQLite
  // database is accepted.
  std::function<std::string(CDateBise& probe)> Vet;

  CDateBise();
  CDateBise(const CDateBise& o);
  CDateBise& operator=(const CDateBise& o);
  // Drops this object's share of the connection; the last holder closes it.
  virtual ~CDateBise();

  // Opens a competition file read/write: 1 opened, 0 failed (reported).
  // First, without writing anything, the file is decided on: one that is not
  // a SQLite database (an old Jet file among them), that fails SQLite's
  // quick check, or that Vet refuses is refused with a message naming it (and
  // the ".bak" beside it when there is one), bytes and mode untouched; one
  // that another program holds locked is named as in use, not as damaged.
  // Then the work files an interrupted compaction or backup left beside it go
  // (only while no connection has the file open) and, with
  // `compact`, a read-only file is made writable and a file above 5,242,880
  // bytes is compacted. A file whose folder takes no writes is refused, since
  // its first save would fail.
  int OpenMDB(const std::string& path, bool compact = false);
  // Starts, on a thread of its own, the decision OpenMDB makes on `path`
  // before it changes anything (the quick check, then `vet`), so that it
  // runs while the caller does other work. The next OpenMDB of that file
  // with the same vet takes an acceptance from it while the file is unchanged
  // since the check began (its stamp, its header with the change counter, and
  // the "-wal" file's stamp and header); a refusal, a changed file or another vet are
  // decided again at the open, with their messages, as without it.
  using VetFunction = std::string (*)(CDateBise& probe);
  static void ExamineAhead(const std::string& path, VetFunction vet);
  // Always 1. With `release` the connection object is dropped too.
  int CloseMDB(bool release = false);
  std::shared_ptr<DbConnection> GetConn() { return pConn; }
  void SetConn(std::shared_ptr<DbConnection> conn) { pConn = std::move(conn); }
  const char* GetConnectionString() const { return ConnectionText.c_str(); }

  // Runs one statement that returns no rows, with `params` bound to its '?'
  // marks in order. 1 done; 0 failed (the statement text and its errors were
  // shown). CREATE TABLE and ALTER TABLE statements may use Jet column types
  // (COUNTER/AUTOINCREMENT, BYTE, BIT default True/False, SINGLE, memo, ...);
  // ALTER TABLE ... ALTER COLUMN rebuilds the table keeping its rows.
  int ExecuteSql(const std::string& sql, const DbParams& params = {});
  // Opens `rs` on a query (any earlier content is dropped). 1 opened, 0 failed
  // (reported).
  int ExctSql(const std::string& sql, DbRecordset& rs);
  int ExctSql(const std::string& sql, const DbParams& params, DbRecordset& rs);
  // The first column of the first row of a query: 1 with `out` set, 0 when
  // the query gave no row (out NULL) or failed (reported).
  int QueryValue(const std::string& sql, const DbParams& params, DbValue& out);
  long long LastInsertId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Changes() const;

  // Transactions (nestable; inner levels are savepoints). 1 done, 0 failed
  // (reported). Prefer CDbTransaction.
  int BeginTrans();
  // A transaction that reads first: it takes the write lock only when it
  // writes (DbConnection::Begin).
  int BeginReadTrans();
  int CommitTrans();
  int RollbackTrans();
  bool InTransaction() const;

  // The user tables of the open file, in name order, each followed by ','.
  std::string GetAllFrom();
  // Refreshes TableNames; 1 when `table` is one whole entry (exact compare).
  // A list that cannot be read (a locked file) answers 1 and keeps the last
  // list, so that no caller makes a table again over the one the file holds.
  int FindFromName(const std::string& table);
  // Index of the field named exactly `name` (case-sensitive); -1 when absent
  // or the recordset is closed.
  int FindField(const DbRecordset& rs, const std::string& name);
  // ADO type number of the named field (see DbRecordset::GetFieldType).
  int GetFieldType(const DbRecordset& rs, const std::string& name);
  // "ALTER TABLE [table] ADD [column] type", type in Jet DDL text.
  int AddField(const std::string& table, const std::string& column, const std::string& type);
  // Gives a column a new declared type (Jet DDL text), keeping the rows; the
  // table is rebuilt inside a transaction.
  int ColumnField(const std::string& table, const std::string& column, const std::string& type);
  // Runs a schema script: statements end with `terminator`, and two `comment`
  // characters start a comment to the end of the line. The whole script runs
  // in one transaction, so a failing statement leaves the file as it was.
  // Result of the last statement run; 0 when none ran or one failed.
  int RunFileSqlScript(const char* path, char terminator, char comment);

  // Shows one box: `sql` followed by "\n" (when not empty), then one block
  // per error of the connection's error list.
  void ReportErrors(const std::string& sql) const;
  // The error blocks alone.
  std::string ErrorText() const;
  // While on, failed statements are not shown: a caller that runs a whole
  // sequence and then accepts or refuses it as one says why itself.
  void SetQuiet(bool on) {
    silent_ = on;
    silenced_ = false;
  }

  // File operations.
  // Makes a new competition file from the template "create.aef" of the
  // program folder; asks before replacing an existing file. 1 created.
  int CreateMDB(const std::string& path);
  // Compacts `source` into `destination`, or in place when that is empty
  // (then nothing happens while any connection holds the file open). The
  // password is not used: competition files carry none. 1 compacted.
  int Compression(const std::string& source, const std::string& password,
                  const std::string& destination);
  // 1: consistent copy of the open file to FilePath + ".bak"; 0: save a copy
  // under a name the user chooses. 1 done or cancelled, 0 failed (reported).
  int Output(int mode);
  static void SetSaveAsHook(SaveAsHook hook);

  // Text helpers.
  // A new random GUID: 36 upper-case hexadecimal characters with dashes.
  static std::string newGUID();
  // Every single quote doubled.
  static std::string StrRemov(const std::string& text);
  // A file name (without extension) made from a competition name.
  static std::string CreateFileName(const std::string& text);
  // Full-width forms (as GBK has them) to half-width, and back.
  static std::string sbc_to_dbc(std::string_view text);
  static std::string dbc_to_sbc(std::string_view text);
  // Base64-shaped groups over the program's own table of symbols.
  static std::string base64encode(const std::string& text, int unused = 0);
  static std::string base64decode(const std::string& text, int unused = 0);

 private:
  // Why the file at `path` cannot be opened (damaged, or refused by Vet);
  // empty when it can. Writes nothing.
  std::string Examine(const std::string& path);
  bool ready(const std::string& sql);
  // Whether an ExamineAhead of `path` under this object's Vet accepted the
  // file as it is now.
  bool AcceptedAhead(const std::string& path);
  // Set on the probe of an ExamineAhead: errors are not shown (a worker
  // must not wait for a message box); the open decides again instead.
  bool silent_ = false;
  mutable bool silenced_ = false;
  int rebuildColumn(const std::string& table, const std::string& column, const std::string& type,
                    const std::string& shownSql);
  int alterTable(const std::string& sql, const DbParams& params);
};

// Runs a group of writes in one transaction: rolls back unless Commit() was
// called, so a failure or early return leaves the file as it was.
class DS_API CDbTransaction {
 public:
  explicit CDbTransaction(CDateBise& db);
  ~CDbTransaction();
  CDbTransaction(const CDbTransaction&) = delete;
  CDbTransaction& operator=(const CDbTransaction&) = delete;
  bool Active() const { return active_; }
  // 1 committed, 0 failed (reported; the changes are rolled back).
  int Commit();
  void Rollback();

 private:
  CDateBise& db_;
  bool active_ = false;
};

// Holds every write made on the file while it lives in one transaction: it
// is opened by the first write (or transaction) and stays open until
// Commit(), so that a command's own transactions and what follows from them
// reach the file together. Nothing is locked until that first write; without
// Commit() the writes are rolled back. Groups nest: the outermost commits.
class DS_API CDbWriteGroup {
 public:
  explicit CDbWriteGroup(CDateBise& db);
  ~CDbWriteGroup();
  CDbWriteGroup(const CDbWriteGroup&) = delete;
  CDbWriteGroup& operator=(const CDbWriteGroup&) = delete;
  // 1 committed (or nothing to commit, or an outer group commits), 0 failed
  // (reported; the writes are rolled back).
  int Commit();
  void Rollback();
  // Whether the group's transaction has been opened by a write.
  bool Wrote() const;

 private:
  CDateBise& db_;
  std::shared_ptr<DbConnection> conn_;
  bool active_ = false;
};
