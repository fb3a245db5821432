#pragma once
// The connection to one competition file (SQLite), shared by reference count
// between copies of CDateBise and the callers of GetConn.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <list>
#include <vector>

#include "datastore/Recordset.h"

struct sqlite3;
struct sqlite3_stmt;
class DbStatement;

// SQLite set up for the program, before its first use: no count of the
// memory it holds, so that no allocation of a statement takes the global
// lock that count needs (nothing in the program reads it). False, and
// nothing changed, once SQLite is in use.
DS_API bool SetUpSqliteForTheProgram();

class DS_API DbConnection {
 public:
  DbConnection();
  ~DbConnection();
  DbConnection(const DbConnection&) = delete;
  DbConnection& operator=(const DbConnection&) = delete;

  // Opens an existing file read/write, or with `readOnly` for reading only
  // (nothing is written, not even a hot journal rolled back: SQLite then
  // reports SQLITE_READONLY_ROLLBACK). False with the reason in Errors().
  // With `oneThread` the connection takes no lock of its own around each
  // call: for a connection that one thread makes, uses and closes.
  bool Open(const std::string& path, bool readOnly = false, bool oneThread = false);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  const std::string& Path() const { return path_; }
  // The SQLite handle, for callers that run their own work on the connection.
  sqlite3* Handle() const { return db_; }

  // The errors of the last failed operation (the connection's error list).
  const std::vector<DbError>& Errors() const { return errors_; }
  void ClearErrors() { errors_.clear(); }
  // Appends the connection's current SQLite error (message, extended code).
  void AddSqliteError(int rc);
  void AddError(const std::string& description, int native = 1, const std::string& source = "SQLite");
  // Every error recorded since the last StartFailureLog (the first few kept
  // whole, all counted), so that a caller running many reads can tell whether
  // any of them failed, and why, though each clears the error list.
  void StartFailureLog();
  size_t FailuresLogged() const { return failureCount_; }
  const std::vector<DbError>& FailureLog() const { return failureLog_; }
  // Statements run on this connection that changed the file, committed or
  // not (transaction control does not count).
  unsigned long long WriteCount() const { return writes_; }
  void NoteWrite() { ++writes_; }
  // Whether the transaction open on this connection holds changes not yet
  // committed, which another connection would not see.
  bool HasUncommitted() const { return depth_ > 0 && writes_ != writesAtBegin_; }

  // Test seam: asked with the text of every statement before it is prepared
  // on any connection; a nonzero SQLite code makes that statement fail with
  // it, as a locked or unreadable file would. Empty: nothing is injected.
  using FaultHook = std::function<int(const std::string& sql)>;
  static void SetFaultHook(FaultHook hook);
  // The code the hook gives `sql`, 0 without a hook.
  static int InjectedFault(const std::string& sql);

  // A prepared statement for `sql`, kept for reuse; reset and cleared of
  // bindings when handed out. Null on failure (errors recorded). More than one
  // statement in the text is refused.
  sqlite3_stmt* Prepare(const std::string& sql);
  bool Bind(sqlite3_stmt* st, const DbParams& params);
  // A statement for `sql` that the connection keeps until it closes, for a
  // caller that runs it by handle over many rows in save after save (each
  // save its own set of columns, say): prepared at the first call for its
  // text, never let go of before Close, so a caller may hold it for the
  // length of what it does. Null when it cannot be prepared (errors
  // recorded; the test seam is asked at every call), or, with `full` set,
  // when the connection keeps as many as it will: the caller then prepares
  // one of its own.
  DbStatement* Kept(const std::string& sql, bool* full = nullptr);
  // Runs a statement that returns no rows. True when done.
  bool Exec(const std::string& sql, const DbParams& params = {});

  // Nested transactions: the outermost level is BEGIN IMMEDIATE/COMMIT, inner
  // levels are savepoints. An outermost level begun `reading` takes no lock
  // until its first statement and the write lock only at its first write, so
  // a read beside another program's writes never waits for that program.
  bool Begin(bool reading = false);
  bool Commit();
  bool Rollback();
  int TransactionDepth() const { return depth_; }
  // Writes held together: while a hold lives, the first write or transaction
  // on this connection opens one transaction (BEGIN IMMEDIATE) that stays
  // open until the outermost hold is released; the transactions begun inside
  // it are savepoints of it. Nothing is locked or written before that first
  // write, so a hold may span a dialog.
  void Hold();
  // Ends a hold. The outermost one commits what was written (`commit`) or
  // rolls it back; true when it committed, or nothing was written, or an
  // outer hold still lives.
  bool Release(bool commit);
  // Opens the held transaction when a hold wants one and none is open; false
  // when it could not be begun (errors recorded).
  bool OpenHeld();
  // Whether a held transaction is open.
  bool HeldOpen() const { return heldOpen_; }
  // True while levels are open of a transaction that SQLite has rolled back
  // on its own; writes are refused until their owners have unwound them.
  bool RolledBackUnderneath() const;

 private:
  void FinalizeCache();
  sqlite3* db_ = nullptr;
  std::string path_;
  std::vector<DbError> errors_;
  std::vector<DbError> failureLog_;
  size_t failureCount_ = 0;
  unsigned long long writes_ = 0;
  unsigned long long writesAtBegin_ = 0;
  int depth_ = 0;
  int holds_ = 0;
  bool heldOpen_ = false;
  struct Cached {
    sqlite3_stmt* st;
    std::list<std::string>::iterator lru;
  };
  std::unordered_map<std::string, Cached> cache_;
  std::list<std::string> lru_;
  std::unordered_map<std::string, std::unique_ptr<DbStatement>> kept_;
  unsigned long long fileKeyDev_ = 0, fileKeyIno_ = 0;
  bool registered_ = false;
  bool keptJournal_ = false;  // the journal is kept between commits and goes at Close
};
