/*
 * Keeps the whole result of a query in memory and lets a caller walk through it, change it and
 * write the changes back one row at a time. Load fills fields and rows, and the public methods
 * then work on the row at pos. AddNew, Edit and SetValue change memory and set mode; StorePending,
 * reached through Update, AddNew or a move, turns the marked fields into an INSERT or UPDATE.
 * Writing first needs Resolve to find the one base table and its key, from which WhereRow and
 * Identifiable build the condition for the stored row.
 */
#include <sqlite3.h>

#include "Internal.h"
#include "JetDdl.h"
#include "RecordsetImpl.h"

using namespace ds;

namespace {
// Value, FieldName and DeclaredType return references, so an index out of range needs an object
// that outlives the call.
const DbValue kNull;
const std::string kEmpty;
}  // namespace

// Besides the rows this drops the cached result of Resolve. If that stayed, changes to the next
// query could be written to the table of the one before.
void DbRecordset::Impl::Reset() {
  conn.reset();
  sql.clear();
  open = false;
  fields.clear();
  rows.clear();
  pos = 0;
  mode = EditNone;
  resolved = false;
  allColumns = false;
  table.clear();
  keyFields.clear();
}

bool DbRecordset::Impl::Load(std::shared_ptr<DbConnection> c, const std::string& text,
                             const DbParams& params) {
  // The parameter c is a shared_ptr of its own, so the connection stays alive here even when conn
  // held the last other reference to it.
  Reset();
  sqlite3_stmt* st = c->Prepare(text);
  if (!st) return false;
  if (!c->Bind(st, params)) return false;
  // The first step comes before the columns are read: a kept statement is
  // prepared again there when the table changed since (a column added by an
  // upgrade), and only then shows the table's current columns.
  int rc = sqlite3_step(st);
  const int n = sqlite3_column_count(st);
  // SQLite gives a null pointer for the declared type, table and origin of an expression, and such
  // a field gets empty strings. The empty table is the mark by which later steps leave the field
  // out of SQL. For "SELECT id AS n, 1+1" the first field has name n and origin id, and the second
  // has no table.
  for (int i = 0; i < n; ++i) {
    Field f;
    const char* s = sqlite3_column_name(st, i);
    f.name = s ? s : "";
    s = sqlite3_column_decltype(st, i);
    f.decl = s ? s : "";
    s = sqlite3_column_table_name(st, i);
    f.table = s ? s : "";
    s = sqlite3_column_origin_name(st, i);
    f.origin = s ? s : "";
    f.adoType = AdoTypeFromDecl(f.decl);
    fields.push_back(std::move(f));
  }
  // rc still holds the result of the first step, so the first row is not lost and an empty result
  // skips the loop.
  for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
    Row r;
    r.vals.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) r.vals.push_back(ColumnValue(st, i));
    // orig keeps what the database held, so the row can still be found by its old values after
    // vals has been edited.
    r.orig = r.vals;
    r.dirty.assign(static_cast<size_t>(n), false);
    rows.push_back(std::move(r));
  }
  // A failure part way drops the rows already read, so that a partial set is not taken for the
  // whole result.
  if (rc != SQLITE_DONE) {
    c->AddSqliteError(rc);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    Reset();
    return false;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  // Expression columns have no declared type: type them by their first value.
  for (int i = 0; i < n; ++i) {
    Field& f = fields[static_cast<size_t>(i)];
    if (!f.decl.empty()) continue;
    // Only the first row counts. An empty set or a NULL there ends in the default branch, so
    // max(x) over no rows gets type 202.
    switch (rows.empty() ? DbValue::Null : rows[0].vals[static_cast<size_t>(i)].type()) {
      case DbValue::Integer: f.adoType = 3; break;
      case DbValue::Real: f.adoType = 5; break;
      case DbValue::Blob: f.adoType = 205; break;
      default: f.adoType = 202; break;
    }
  }
  // These are set last, so a failed return above leaves the recordset closed and empty.
  conn = std::move(c);
  sql = text;
  open = n > 0;  // a statement without columns leaves the recordset closed
  pos = 0;
  return true;
}

// The answer is cached until Reset. The members are assigned together at the end, so a refused
// attempt leaves none of them half set and the next call tries again.
bool DbRecordset::Impl::Resolve() {
  if (resolved) return true;
  if (!conn || !conn->IsOpen()) {
    if (conn) conn->AddError("the connection is closed", SQLITE_MISUSE, "DataStore");
    return false;
  }
  std::string t;
  for (const auto& f : fields) {
    if (f.table.empty()) continue;
    if (t.empty()) {
      t = f.table;
    } else if (!EqualsNoCase(t, f.table)) {
      conn->AddError("the recordset joins more than one table and cannot be updated", SQLITE_ERROR,
                     "DataStore");
      return false;
    }
  }
  if (t.empty()) {
    conn->AddError("the recordset has no base table and cannot be updated", SQLITE_ERROR, "DataStore");
    return false;
  }
  // The table's key columns, when the recordset holds all of them.
  sqlite3_stmt* st = nullptr;
  std::vector<std::string> pk;
  bool all = false;
  // Compares the origin and not the name, so a key column selected under an alias is still found.
  // Gives the position in fields, or -1.
  auto held = [&](const std::string& col) {
    for (size_t i = 0; i < fields.size(); ++i)
      if (!fields[i].table.empty() && EqualsNoCase(fields[i].origin, col)) return static_cast<int>(i);
    return -1;
  };
  if (sqlite3_prepare_v2(conn->Handle(), ("PRAGMA table_info(" + QuoteName(t) + ")").c_str(), -1, &st,
                         nullptr) == SQLITE_OK) {
    all = true;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string col = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      // Column 5 of table_info is 0 for a column outside the primary key, otherwise its place in
      // the key counted from 1.
      if (sqlite3_column_int(st, 5) > 0) pk.push_back(col);
      if (held(col) < 0) all = false;
    }
  }
  sqlite3_finalize(st);
  std::vector<int> keys;
  for (const auto& col : pk) {
    const int found = held(col);
    // Part of a key may match several rows, so one missing column discards the whole key. With key
    // (a, b) and only a selected, keyFields stays empty and the row is found by its values
    // instead.
    if (found < 0) {
      keys.clear();
      break;
    }
    keys.push_back(found);
  }
  table = t;
  keyFields = keys;
  allColumns = all;
  resolved = true;
  return true;
}

// Adds to params without clearing it: in an UPDATE the values for SET are already there, and the
// placeholders of WHERE follow them in the text.
bool DbRecordset::Impl::WhereRow(const Row& r, std::string& where, DbParams& params) {
  if (!keyFields.empty()) {
    for (size_t k = 0; k < keyFields.size(); ++k) {
      const auto i = static_cast<size_t>(keyFields[k]);
      where += (k ? " AND " : " WHERE ") + QuoteName(fields[i].origin) + "=?";
      // The old key value is needed here. If id was changed from 5 to 7, the row is still stored
      // under 5, and the statement becomes SET id=7 WHERE id=5.
      params.push_back(r.orig[i]);
    }
    return true;
  }
  // Without its key in the recordset, a row is found by all of its values.
  where = " WHERE rowid=(SELECT rowid FROM " + QuoteName(table);
  // IS matches NULL with NULL, which = does not, so rows with empty fields are found too. LIMIT 1
  // keeps the change to a single row when several are equal.
  bool first = true;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].table.empty()) continue;
    where += (first ? " WHERE " : " AND ") + QuoteName(fields[i].origin) + " IS ?";
    params.push_back(r.orig[i]);
    first = false;
  }
  where += " LIMIT 1)";
  return true;
}

// Without the key, rows that agree in every column of the recordset cannot be
// told apart. When the recordset holds the whole row they are equal, and any
// of them will do; otherwise they may differ in the columns it lacks, and
// changing one of them could change another entrant's row: refused.
bool DbRecordset::Impl::Identifiable(const Row& r) {
  if (!keyFields.empty() || allColumns) return true;
  std::string cond;
  DbParams params;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].table.empty()) continue;
    cond += (cond.empty() ? " WHERE " : " AND ") + QuoteName(fields[i].origin) + " IS ?";
    params.push_back(r.orig[i]);
  }
  // LIMIT 2 stops the search at the second match, since the exact count beyond that does not
  // matter. Zero matches pass here; the caller's own statement then changes nothing and reports
  // the row as missing.
  sqlite3_stmt* st = conn->Prepare("SELECT count(*) FROM (SELECT 1 FROM " + QuoteName(table) + cond + " LIMIT 2)");
  if (!st || !conn->Bind(st, params)) return false;
  const int rc = sqlite3_step(st);
  const int n = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
  if (rc != SQLITE_ROW) conn->AddSqliteError(rc);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc != SQLITE_ROW) return false;
  if (n > 1) {
    conn->AddError("the row cannot be told apart from other rows of " + table +
                       " by the fields of the recordset; select the table's key with them",
                   SQLITE_CONSTRAINT, "DataStore");
    return false;
  }
  return true;
}

// Success ends the edit. When the checks or the statement fail, mode, values and dirty marks stay
// as they are, so the caller can correct the row and try again, or call CancelUpdate.
bool DbRecordset::Impl::StorePending() {
  if (mode == EditNone) return true;
  if (!ValidRow()) {
    mode = EditNone;
    return true;
  }
  if (!conn) return false;
  conn->ClearErrors();
  if (!Resolve()) return false;
  Row& r = rows[static_cast<size_t>(pos)];
  // An expression field has no column to write to, so a value set on it is refused before any
  // INSERT or UPDATE is sent.
  for (size_t i = 0; i < fields.size(); ++i)
    if (r.dirty[i] && fields[i].table.empty()) {
      conn->AddError("field " + fields[i].name + " is not a column of the table and cannot be updated",
                     SQLITE_ERROR, "DataStore");
      return false;
    }
  if (mode == EditAdd) {
    std::string cols, marks;
    DbParams params;
    for (size_t i = 0; i < fields.size(); ++i) {
      // Fields that were not set are left out of the statement, which lets the table's defaults
      // apply instead of storing NULL.
      if (!r.dirty[i]) continue;
      cols += (cols.empty() ? "" : ",") + QuoteName(fields[i].origin);
      marks += marks.empty() ? "?" : ",?";
      params.push_back(r.vals[i]);
    }
    // SQLite does not accept an empty column list, so a new row without a set field needs DEFAULT
    // VALUES.
    const std::string ins = cols.empty()
                                ? "INSERT INTO " + QuoteName(table) + " DEFAULT VALUES"
                                : "INSERT INTO " + QuoteName(table) + " (" + cols + ") VALUES (" + marks + ")";
    if (!conn->Exec(ins, params)) return false;
    // The connection remembers only its latest insert, so the id is taken before another statement
    // can run.
    const long long rowid = sqlite3_last_insert_rowid(conn->Handle());
    // Read the new row back so its id and the column defaults appear.
    std::string sel;
    // Maps the columns of this SELECT back to fields, because expression fields are skipped. With
    // three fields and an expression in the middle, at holds 0 and 2.
    std::vector<size_t> at;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].table.empty()) continue;
      sel += (sel.empty() ? "" : ",") + QuoteName(fields[i].origin);
      at.push_back(i);
    }
    sqlite3_stmt* st = conn->Prepare("SELECT " + sel + " FROM " + QuoteName(table) + " WHERE rowid=?");
    if (st) {
      sqlite3_bind_int64(st, 1, rowid);
      if (sqlite3_step(st) == SQLITE_ROW)
        for (size_t k = 0; k < at.size(); ++k) r.vals[at[k]] = ColumnValue(st, static_cast<int>(k));
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  } else {
    std::string set;
    DbParams params;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!r.dirty[i]) continue;
      set += (set.empty() ? "" : ",") + QuoteName(fields[i].origin) + "=?";
      params.push_back(r.vals[i]);
    }
    // An edit in which no field was set sends nothing and simply ends.
    if (!set.empty()) {
      if (!Identifiable(r)) return false;
      std::string where;
      WhereRow(r, where, params);
      if (!conn->Exec("UPDATE " + QuoteName(table) + " SET " + set + where, params)) return false;
      // An UPDATE that matches no row is still a success for SQLite, so only the change count
      // shows that the row is gone.
      if (sqlite3_changes(conn->Handle()) == 0) {
        conn->AddError("the row cannot be located for updating; it was changed or deleted", SQLITE_NOTFOUND,
                       "DataStore");
        return false;
      }
    }
  }
  // What was stored becomes the new orig. Otherwise the next edit would look for the row by values
  // it no longer has.
  r.orig = r.vals;
  r.dirty.assign(fields.size(), false);
  mode = EditNone;
  return true;
}

// dir is the direction in which deleted rows are stepped over. With three rows and row 1 deleted,
// MoveNext from 0 tries 1 and lands on 2; the next call gives 3, which is EOF, and a further one
// is cut back from 4 to 3. Before the first row pos is -1.
bool DbRecordset::Impl::Move(long target, int dir) {
  if (!open) return false;
  // A failed store stops the move, so the row with the pending values stays current.
  if (!StorePending()) return false;
  const long n = static_cast<long>(rows.size());
  while (target >= 0 && target < n && rows[static_cast<size_t>(target)].deleted) target += dir;
  pos = target < 0 ? -1 : (target > n ? n : target);
  return true;
}

// unique_ptr needs the complete Impl to destroy it, so these members are defined where
// RecordsetImpl.h is included.
DbRecordset::DbRecordset() : d_(std::make_unique<Impl>()) {}
DbRecordset::~DbRecordset() = default;
DbRecordset::DbRecordset(DbRecordset&&) noexcept = default;
DbRecordset& DbRecordset::operator=(DbRecordset&&) noexcept = default;

// A recordset that was moved from has no Impl, hence the test of d_.
bool DbRecordset::IsOpen() const { return d_ && d_->open; }
void DbRecordset::Close() { d_->Reset(); }
const std::string& DbRecordset::Sql() const { return d_->sql; }

bool DbRecordset::IsEOF() const {
  if (!IsOpen()) return true;
  if (d_->pos >= static_cast<long>(d_->rows.size())) return true;
  if (d_->pos >= 0) return false;
  return GetRecordCount() == 0;  // an empty set is at both ends
}

bool DbRecordset::IsBOF() const {
  if (!IsOpen()) return true;
  return d_->pos < 0 || GetRecordCount() == 0;
}

bool DbRecordset::MoveFirst() { return d_->Move(0, +1); }
bool DbRecordset::MoveNext() { return d_->Move(d_->pos + 1, +1); }
bool DbRecordset::MovePrevious() { return d_->Move(d_->pos - 1, -1); }
bool DbRecordset::MoveLast() {
  if (!IsOpen()) return false;
  const long n = static_cast<long>(d_->rows.size());
  long last = n - 1;
  while (last >= 0 && d_->rows[static_cast<size_t>(last)].deleted) --last;
  // Without a live row the target is n, which leaves the recordset at EOF.
  return d_->Move(last < 0 ? n : last, -1);
}

// Deleted rows stay in the vector, so each call walks through all rows to leave them out.
int DbRecordset::GetRecordCount() const {
  int n = 0;
  for (const auto& r : d_->rows) n += r.deleted ? 0 : 1;
  return n;
}

int DbRecordset::FieldCount() const { return static_cast<int>(d_->fields.size()); }

const std::string& DbRecordset::FieldName(int index) const {
  if (index < 0 || index >= FieldCount()) return kEmpty;
  return d_->fields[static_cast<size_t>(index)].name;
}

int DbRecordset::FindField(std::string_view name) const {
  if (!IsOpen()) return -1;
  for (size_t i = 0; i < d_->fields.size(); ++i)
    if (d_->fields[i].name == name) return static_cast<int>(i);
  return -1;
}

// The exact spelling wins, so columns "ID" and "Id" can both be reached; only then does the first
// match without regard to case count.
int DbRecordset::FieldIndex(std::string_view name) const {
  int i = FindField(name);
  if (i >= 0 || !IsOpen()) return i;
  for (size_t k = 0; k < d_->fields.size(); ++k)
    if (EqualsNoCase(d_->fields[k].name, name)) return static_cast<int>(k);
  return -1;
}

int DbRecordset::GetFieldType(int index) const {
  if (index < 0 || index >= FieldCount()) return 0;
  return d_->fields[static_cast<size_t>(index)].adoType;
}
// An unknown name becomes -1, which the index version treats as out of range and answers with 0.
int DbRecordset::GetFieldType(std::string_view name) const { return GetFieldType(FieldIndex(name)); }

const std::string& DbRecordset::DeclaredType(int index) const {
  if (index < 0 || index >= FieldCount()) return kEmpty;
  return d_->fields[static_cast<size_t>(index)].decl;
}

// The reference points into the current row: SetValue on the same field changes what it shows, and
// Close ends its life.
const DbValue& DbRecordset::Value(int index) const {
  if (index < 0 || index >= FieldCount() || !d_->ValidRow()) return kNull;
  return d_->rows[static_cast<size_t>(d_->pos)].vals[static_cast<size_t>(index)];
}
const DbValue& DbRecordset::Value(std::string_view name) const { return Value(FieldIndex(name)); }

bool DbRecordset::Edit() {
  if (!IsOpen() || !d_->ValidRow()) return false;
  // A row being added keeps EditAdd; switching it to EditInProgress would make StorePending send
  // an UPDATE for a row not yet stored.
  if (d_->mode == EditNone) d_->mode = EditInProgress;
  return true;
}

// Saves a pending edit first and gives up if that fails. The new row goes to the end and shows
// NULL in its unset fields until the store reads it back.
bool DbRecordset::AddNew() {
  if (!IsOpen()) return false;
  if (!d_->StorePending()) return false;
  Impl::Row r;
  r.vals.assign(d_->fields.size(), DbValue());
  r.orig = r.vals;
  r.dirty.assign(d_->fields.size(), false);
  d_->rows.push_back(std::move(r));
  d_->pos = static_cast<long>(d_->rows.size()) - 1;
  d_->mode = EditAdd;
  return true;
}

bool DbRecordset::SetValue(int index, const DbValue& v) {
  if (!IsOpen() || index < 0 || index >= FieldCount() || !d_->ValidRow()) return false;
  // Setting a value without calling Edit first starts the edit by itself.
  if (d_->mode == EditNone) d_->mode = EditInProgress;
  auto& r = d_->rows[static_cast<size_t>(d_->pos)];
  r.vals[static_cast<size_t>(index)] = v;
  // The field is marked even when the new value equals the old one, so it will be part of the
  // statement.
  r.dirty[static_cast<size_t>(index)] = true;
  return true;
}

bool DbRecordset::SetValue(std::string_view name, const DbValue& v) { return SetValue(FieldIndex(name), v); }

bool DbRecordset::Update() { return IsOpen() && d_->StorePending(); }

void DbRecordset::CancelUpdate() {
  if (d_->mode == EditNone) return;
  if (d_->mode == EditAdd && d_->ValidRow()) {
    // The added row is the last one, so removing it leaves pos at EOF: with three rows the new one
    // is at 3, and after the erase both pos and the size are 3.
    d_->rows.erase(d_->rows.begin() + d_->pos);
    d_->pos = static_cast<long>(d_->rows.size());
  } else if (d_->ValidRow()) {
    auto& r = d_->rows[static_cast<size_t>(d_->pos)];
    r.vals = r.orig;
    r.dirty.assign(d_->fields.size(), false);
  }
  d_->mode = EditNone;
}

bool DbRecordset::Delete() {
  if (!IsOpen() || !d_->ValidRow()) return false;
  // A row still being added is not in the database yet, so dropping it from memory is enough.
  if (d_->mode == EditAdd) {
    CancelUpdate();
    return true;
  }
  d_->conn->ClearErrors();
  if (!d_->Resolve()) return false;
  auto& r = d_->rows[static_cast<size_t>(d_->pos)];
  if (!d_->Identifiable(r)) return false;
  std::string where;
  DbParams params;
  // The condition uses orig, so unsaved edits to the row do not hinder finding it; they are
  // dropped with it.
  d_->WhereRow(r, where, params);
  if (!d_->conn->Exec("DELETE FROM " + QuoteName(d_->table) + where, params)) return false;
  if (sqlite3_changes(d_->conn->Handle()) == 0) {
    d_->conn->AddError("the row cannot be located for deleting; it was changed or deleted", SQLITE_NOTFOUND,
                       "DataStore");
    return false;
  }
  // The row is marked and not erased, so the positions of the others hold. pos stays on it, and
  // Value gives null until the caller moves.
  r.deleted = true;
  d_->mode = EditNone;
  return true;
}

DbRecordset::EditMode DbRecordset::GetEditMode() const { return d_->mode; }
