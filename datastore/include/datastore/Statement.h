#pragma once
// A statement kept by its handle for a loop over many rows: prepared once,
// each row bound straight from the caller's values and run, or its result
// read forward row by row with nothing kept of the rows before. Reads convert
// each value once, exactly as DbValue converts it. The caller owns it; it has
// to end before its connection closes.
#include <string>
#include <string_view>

#include "datastore/Connection.h"
#include "datastore/Recordset.h"
#include "datastore/export.h"

class DS_API DbStatement {
 public:
  DbStatement() = default;
  ~DbStatement();
  DbStatement(const DbStatement&) = delete;
  DbStatement& operator=(const DbStatement&) = delete;

  // Prepares one statement on `conn`. False with the errors on the connection.
  bool Prepare(DbConnection& conn, const std::string& sql);
  bool IsReady() const { return st_ != nullptr; }
  const std::string& Sql() const { return sql_; }

  // Binding by the 1-based number of the '?' mark. Texts are not copied: the
  // string has to stay as it is until Run or the reading has ended.
  void BindNull(int i);
  void BindInt(int i, long long v);
  void BindReal(int i, double v);
  void BindFlag(int i, bool v) { BindInt(i, v ? -1 : 0); }  // -1 and 0, as every file stores them
  void BindText(int i, const std::string& s);
  bool Bind(const DbParams& params);

  // Runs a statement that gives no rows, then readies it for the next row.
  // False with the errors on the connection (cleared first). Refused while
  // SQLite has rolled back the transaction underneath its levels.
  bool Run();
  // The same, the values bound kept for the next run: a loop over many rows
  // binds once what every row shares and then only what moves.
  bool RunKeepingValues();
  // Rows changed by the last Run.
  int Changes() const;

  // Reading: Next gives true on each row and false at the end or on a
  // failure (Failed() then, with the errors on the connection).
  bool Next();
  bool Failed() const { return failed_; }
  // Ends the reading (the statement keeps no lock on the file afterwards).
  void Reset();
  int ColumnCount() const;
  // Exact name first, then ignoring ASCII case; -1 when absent.
  int FieldIndex(std::string_view name) const;
  // The current row's values; a column of -1 reads as NULL.
  bool IsNull(int col) const;
  int Int(int col, int def = 0) const;
  double Real(int col, double def = 0) const;
  bool Flag(int col, bool def = false) const;
  std::string Text(int col, const std::string& def = "") const;
  DbValue Value(int col) const;

 private:
  int Type(int col) const;
  bool RunOnce(bool keep);
  DbConnection* conn_ = nullptr;
  struct sqlite3_stmt* st_ = nullptr;
  std::string sql_;
  int bindError_ = 0;
  bool failed_ = false;
};
