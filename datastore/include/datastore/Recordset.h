#pragma once
// Values, provider errors and recordsets of the competition file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "datastore/export.h"

class DbConnection;

// One column value or statement parameter: NULL, integer, real, text (UTF-8)
// or blob. Booleans become -1 and 0, as every competition file stores them.
class DS_API DbValue {
 public:
  enum Type { Null, Integer, Real, Text, Blob };
  using Bytes = std::vector<unsigned char>;

  DbValue() = default;
  DbValue(std::nullptr_t) {}
  DbValue(bool b) : v_(static_cast<long long>(b ? -1 : 0)) {}
  DbValue(int i) : v_(static_cast<long long>(i)) {}
  DbValue(unsigned u) : v_(static_cast<long long>(u)) {}
  DbValue(long i) : v_(static_cast<long long>(i)) {}
  DbValue(long long i) : v_(i) {}
  DbValue(double d) : v_(d) {}
  DbValue(float f) : v_(static_cast<double>(f)) {}
  DbValue(const char* s) {
    if (s) v_ = TextBox{s};
  }
  DbValue(std::string s) : v_(TextBox{std::move(s)}) {}
  DbValue(std::string_view s) : v_(TextBox{std::string(s)}) {}
  DbValue(Bytes b) : v_(std::move(b)) {}
  static DbValue FromBlob(const void* data, size_t len);

  Type type() const { return static_cast<Type>(v_.index()); }
  bool IsNull() const { return type() == Null; }

  // Conversions the way a loader reads a column: NULL gives `def`; numbers
  // convert to each other (reals round to nearest); text is parsed as a
  // number (C locale); a blob gives `def`.
  long long AsInt64(long long def = 0) const;
  int AsInt(int def = 0) const;
  double AsDouble(double def = 0) const;
  // Nonzero; text "true"/"yes" counts as set too.
  bool AsBool(bool def = false) const;
  // Text as is; numbers in C-locale form; a blob's bytes; NULL gives `def`.
  std::string AsString(const std::string& def = "") const;
  const Bytes& AsBlob() const;  // empty unless a blob

  bool operator==(const DbValue& o) const { return v_ == o.v_; }

 private:
  struct TextBox {
    std::string s;
    bool operator==(const TextBox& o) const { return s == o.s; }
  };
  std::variant<std::monostate, long long, double, TextBox, Bytes> v_;
};

using DbParams = std::vector<DbValue>;

// One error of a failed operation, in the shape the error report prints.
struct DbError {
  std::string description;
  std::string state;
  int native = 0;
  std::string source;
};

// A query result held in memory (the client-side cursor of the old design),
// with a current row, reading by name or index, and writing back to its one
// base table: a changed row is stored with UPDATE, a new one with INSERT, after
// which the row is read back so that its `id` and column defaults appear.
// Field names are looked up like ADO did: exact first, then ignoring ASCII case.
// Failures of Update/Delete return false and leave the errors on the
// connection (CDateBise::ReportErrors shows them with the statement).
class DS_API DbRecordset {
 public:
  enum EditMode { EditNone, EditInProgress, EditAdd };

  DbRecordset();
  ~DbRecordset();
  DbRecordset(const DbRecordset&) = delete;
  DbRecordset& operator=(const DbRecordset&) = delete;
  DbRecordset(DbRecordset&&) noexcept;
  DbRecordset& operator=(DbRecordset&&) noexcept;

  bool IsOpen() const;
  void Close();
  const std::string& Sql() const;

  // Navigation over the rows (deleted rows are skipped). Moving away from a
  // row being edited or added stores it first, as ADO did; when that fails
  // the position stays and the result is false.
  bool IsEOF() const;
  bool IsBOF() const;
  bool MoveFirst();
  bool MoveNext();
  bool MovePrevious();
  bool MoveLast();
  int GetRecordCount() const;

  int FieldCount() const;
  const std::string& FieldName(int index) const;
  // Exact, case-sensitive name; -1 when absent or the recordset is closed.
  int FindField(std::string_view name) const;
  // ADO lookup: exact name, else ignoring ASCII case; -1 when absent.
  int FieldIndex(std::string_view name) const;
  // ADO type number of a field from its declared column type (2 SMALLINT,
  // 3 INTEGER/COUNTER, 4 SINGLE, 5 DOUBLE, 7 DATETIME, 11 BIT, 17 BYTE,
  // 202 VARCHAR(n)/TEXT(n), 203 memo/TEXT, 205 IMAGE/LONGBINARY); 0 when the
  // field is absent.
  int GetFieldType(int index) const;
  int GetFieldType(std::string_view name) const;
  const std::string& DeclaredType(int index) const;

  // The current row's values; an absent field or no current row reads NULL.
  const DbValue& Value(int index) const;
  const DbValue& Value(std::string_view name) const;
  bool IsNull(std::string_view name) const { return Value(name).IsNull(); }
  long long GetInt64(std::string_view name, long long def = 0) const { return Value(name).AsInt64(def); }
  int GetInt(std::string_view name, int def = 0) const { return Value(name).AsInt(def); }
  double GetDouble(std::string_view name, double def = 0) const { return Value(name).AsDouble(def); }
  bool GetBool(std::string_view name, bool def = false) const { return Value(name).AsBool(def); }
  std::string GetString(std::string_view name, const std::string& def = "") const {
    return Value(name).AsString(def);
  }
  const DbValue::Bytes& GetBlob(std::string_view name) const { return Value(name).AsBlob(); }

  // Editing: Edit() (optional: setting a value starts it) or AddNew(), then
  // SetValue for each changed field, then Update(). CancelUpdate drops the
  // changes (and the added row).
  bool Edit();
  bool AddNew();
  bool SetValue(int index, const DbValue& v);
  bool SetValue(std::string_view name, const DbValue& v);
  bool Update();
  void CancelUpdate();
  // Deletes the current row from the table; the position stays on it until
  // the next move.
  bool Delete();
  EditMode GetEditMode() const;

 private:
  friend class CDateBise;
  struct Impl;
  std::unique_ptr<Impl> d_;
};
