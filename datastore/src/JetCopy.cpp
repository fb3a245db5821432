// Copy of Jet tables into SQLite through libmdb.
#include "datastore/JetCopy.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

extern "C" {
#include <mdbtools.h>
}

namespace ds {

bool IsJetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[20] = {};
  if (!in.read(head, sizeof head)) return false;
  return std::memcmp(head + 4, "Standard Jet DB", 15) == 0 || std::memcmp(head + 4, "Standard ACE DB", 15) == 0;
}

namespace {

// Declared SQLite type of a Jet column; empty for columns that are not copied.
std::string DeclaredType(const MdbColumn* col) {
  switch (col->col_type) {
    case MDB_BOOL: return "BIT";
    case MDB_BYTE: return "BYTE";
    case MDB_INT: return "SMALLINT";
    case MDB_LONGINT: return "INTEGER";
    case MDB_FLOAT: return "SINGLE";
    case MDB_DOUBLE:
    case MDB_MONEY:
    case MDB_NUMERIC: return "DOUBLE";
    case MDB_TEXT: return "VARCHAR(" + std::to_string(col->col_size > 0 ? col->col_size : 255) + ")";
    case MDB_MEMO:
    case MDB_DATETIME:
    case MDB_REPID: return "TEXT";
    default: return "";
  }
}

std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The whole text of the memo value of the row just fetched ("" for null).
// The library converts a memo into a buffer of its bind size; it is raised
// for this one value to what the stored bytes can become in UTF-8 (at most
// twice as many: two bytes of a wide character give three, one byte of a
// compressed one two), and put back for the bound columns.
bool MemoText(MdbHandle* mdb, MdbColumn* col, std::string& out) {
  out.clear();
  if (col->cur_value_len <= 0) return true;
  if (col->cur_value_len < MDB_MEMO_OVERHEAD) return false;
  const unsigned char* head = mdb->pg_buf + col->cur_value_start;
  const size_t stored = (size_t(head[0]) | size_t(head[1]) << 8 | size_t(head[2]) << 16 | size_t(head[3] & 0x3F) << 24);
  // A memo is at most 1 GB; a longer stored length is a damaged value.
  if (stored > (size_t(1) << 30)) return false;
  const size_t room = std::max<size_t>(MDB_BIND_SIZE, std::max<size_t>(stored, size_t(col->cur_value_len)) * 2 + 16);
  mdb_set_bind_size(mdb, room);
  char* text = mdb_col_to_string(mdb, mdb->pg_buf, col->cur_value_start, MDB_MEMO, col->cur_value_len);
  mdb_set_bind_size(mdb, MDB_BIND_SIZE);
  if (!text) return false;
  out = text;
  g_free(text);
  // Filling the room would mean the text was cut after all.
  return out.size() + 1 < room;
}

// A unique index of a table (a primary key or an index without duplicates)
// over columns that are copied, or a counter column: the rows read so far by
// their key.
struct UniqueKey {
  std::string label;          // what it is, its name and columns, for the reason
  std::vector<size_t> parts;  // positions in the copied columns
  std::unordered_map<std::string, unsigned long long> seen;
};

// libmdb pairs the n-th index entry that holds columns and flags with the
// index named with number n that is not a foreign-key reference; where one
// is missing it reads the entries after it from the wrong place. The indexes
// are taken only when each entry found its own, and never more entries than
// the definition holds.
bool IndexesInStep(const MdbTableDef* table, unsigned entries) {
  if (!table->indices || table->num_real_idxs > entries) return false;
  for (unsigned n = 0; n < table->num_real_idxs; ++n) {
    bool found = false;
    for (unsigned j = 0; j < table->indices->len && !found; ++j) {
      const auto* idx = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, j));
      found = idx->index_type != 2 && idx->index_num == int(n);
    }
    if (!found) return false;
  }
  return true;
}

struct MdbCloser {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};

bool CopyTable(MdbHandle* mdb, sqlite3* db, const std::string& name, std::string& error) {
  std::vector<char> tableName(name.begin(), name.end());
  tableName.push_back('\0');
  MdbTableDef* table = mdb_read_table_by_name(mdb, tableName.data(), MDB_TABLE);
  if (!table) {
    error = "没有表 " + name;
    return false;
  }
  mdb_read_columns(table);
  struct Col {
    int index;
    int type;
    std::vector<char> buf;
    int len = 0;
    MdbColumn* column = nullptr;
  };
  std::vector<Col> cols;
  std::string create = "CREATE TABLE " + Quoted(name) + " (";
  std::string insert = "INSERT INTO " + Quoted(name) + " VALUES (";
  for (unsigned i = 0; i < table->num_cols; ++i) {
    auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
    const std::string type = DeclaredType(col);
    if (type.empty()) continue;
    if (!cols.empty()) {
      create += ", ";
      insert += ", ";
    }
    create += Quoted(col->name) + " " + type;
    insert += "?";
    // A memo is read whole after each row (below); its column is not bound,
    // as a bound value is cut at the library's bind size (16 KB).
    cols.push_back({static_cast<int>(i), col->col_type,
                    std::vector<char>(col->col_type == MDB_MEMO ? 0 : MDB_BIND_SIZE + 1), 0, col});
  }
  create += ")";
  insert += ")";
  // The table's unique indexes. A sound table never holds one key twice;
  // a damaged one does (a page copied over another, a row written twice).
  // Only an index over copied columns, none of them a memo, is checked.
  std::vector<UniqueKey> keys;
  const unsigned indexEntries = table->num_real_idxs;
  mdb_read_indices(table);
  if (IndexesInStep(table, indexEntries)) {
    for (unsigned j = 0; j < table->indices->len; ++j) {
      const auto* idx = static_cast<const MdbIndex*>(g_ptr_array_index(table->indices, j));
      if (!(idx->flags & MDB_IDX_UNIQUE) || idx->num_keys == 0 || idx->num_keys > MDB_MAX_IDX_COLS) continue;
      UniqueKey key;
      key.label = "唯一索引 " + std::string(idx->name) + "(";
      for (unsigned k = 0; k < idx->num_keys; ++k) {
        const auto at = std::find_if(cols.begin(), cols.end(),
                                     [&](const Col& c) { return c.index + 1 == idx->key_col_num[k]; });
        if (at == cols.end() || at->type == MDB_MEMO) {
          key.parts.clear();
          break;
        }
        key.parts.push_back(size_t(at - cols.begin()));
        key.label += std::string(k ? ", " : "") + at->column->name;
      }
      key.label += ")";
      if (!key.parts.empty()) keys.push_back(std::move(key));
    }
  }
  // A counter (autonumber or replication id) never gives one value twice,
  // whether or not an index says so: in a table without a unique index it
  // is what tells a page copied over another and changed since.
  for (size_t k = 0; k < cols.size(); ++k) {
    const MdbColumn* col = cols[k].column;
    // Each kind of counter has its own flag; the reader also raises the
    // replication-id flag on ordinary columns of the older format, so a
    // flag counts only on a column of its counter's kind.
    const bool counter = (col->col_type == MDB_LONGINT && col->is_long_auto) ||
                         (col->col_type == MDB_REPID && col->is_uuid_auto);
    if (!counter) continue;
    const bool indexed = std::any_of(keys.begin(), keys.end(), [k](const UniqueKey& u) {
      return u.parts.size() == 1 && u.parts[0] == k;
    });
    if (!indexed) keys.push_back({"自动编号字段 " + std::string(col->name), {k}, {}});
  }
  bool ok = false;
  sqlite3_stmt* st = nullptr;
  if (cols.empty()) {
    error = name + " 没有可读的列";
  } else if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
             sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
  } else {
    for (Col& c : cols)
      if (c.type != MDB_MEMO) mdb_bind_column(table, c.index + 1, c.buf.data(), &c.len);
    mdb_rewind_table(table);
    ok = true;
    unsigned long long read = 0;
    // Each data page's bytes as read: a page copied over another of the
    // table (its row count kept) lists its rows twice and loses the other's
    // without a word from the reader. Two sound pages never hold the same.
    std::unordered_map<std::string, uint32_t> pages;
    uint32_t page = 0;
    const size_t pageSize = std::min<size_t>(size_t(mdb->fmt->pg_size), sizeof mdb->pg_buf);
    std::string bytes;  // the key of the row just read
    // Room for the rows the definition counts (a damaged count asks for no more than a large table).
    for (UniqueKey& key : keys) key.seen.reserve(std::min<size_t>(table->num_rows, size_t(1) << 16));
    while (ok && mdb_fetch_row(table)) {
      ++read;
      if (table->cur_phys_pg != page) {
        page = table->cur_phys_pg;
        const auto [seen, fresh] = pages.emplace(std::string(reinterpret_cast<const char*>(mdb->pg_buf), pageSize), page);
        if (!fresh && seen->second != page) {
          error = "表 " + name + " 的第 " + std::to_string(seen->second) + " 页与第 " + std::to_string(page) +
                  " 页存有相同的行(数据页被复制到了另一页上)，文件已损坏";
          ok = false;
          break;
        }
      }
      // The row's key in each unique index: the stored bytes of its values,
      // so that only a value stored twice exactly counts as repeated (the
      // index's own comparison, which folds case for instance, is not
      // needed for that). A row with a null (or empty) key value is in no
      // unique comparison: the index holds any number of them.
      for (UniqueKey& key : keys) {
        bytes.clear();
        bool whole = true;
        for (size_t at : key.parts) {
          const Col& c = cols[at];
          std::string_view part(c.buf.data(), c.type == MDB_BOOL ? 1 : size_t(std::max(c.len, 0)));
          if (c.type != MDB_BOOL && part.empty()) {
            whole = false;
            break;
          }
          const size_t start = size_t(std::max(c.column->cur_value_start, 0));
          const size_t len = size_t(std::max(c.column->cur_value_len, 0));
          char kind = 't';
          if (c.type != MDB_BOOL && len > 0 && start + len <= pageSize) {
            part = std::string_view(reinterpret_cast<const char*>(mdb->pg_buf) + start, len);
            kind = 'r';
          }
          const size_t n = part.size();
          const char head[] = {kind, char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF)};
          bytes.append(head, sizeof head).append(part);
        }
        if (!whole) continue;
        const auto [seen, fresh] = key.seen.emplace(bytes, read);
        if (!fresh) {
          std::string shown;
          for (size_t at : key.parts) {
            const Col& c = cols[at];
            shown += (shown.empty() ? "" : ", ") + std::string(c.buf.data(), c.type == MDB_BOOL ? 1 : size_t(c.len));
          }
          error = "表 " + name + " 的第 " + std::to_string(seen->second) + " 行与第 " + std::to_string(read) +
                  " 行在" + key.label + " 中同为 " + shown + "(不容重复的值出现了两次)，文件已损坏";
          ok = false;
          break;
        }
      }
      if (!ok) break;
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
      for (size_t k = 0; k < cols.size(); ++k) {
        const Col& c = cols[k];
        const int at = static_cast<int>(k) + 1;
        if (c.type == MDB_BOOL) {
          // A yes/no column is never null; stored the way competition files keep it.
          sqlite3_bind_int(st, at, c.buf[0] == '1' ? -1 : 0);
        } else if (c.type == MDB_MEMO) {
          std::string text;
          if (!MemoText(mdb, c.column, text)) {
            error = "表 " + name + " 第 " + std::to_string(read) + " 行的备注字段 " + c.column->name + " 已损坏";
            ok = false;
            break;
          }
          if (!text.empty()) sqlite3_bind_text(st, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else if (c.len > 0) {
          sqlite3_bind_text(st, at, c.buf.data(), c.len, SQLITE_TRANSIENT);
        }
      }
      if (ok && sqlite3_step(st) != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        ok = false;
      }
    }
    // A damaged file ends its rows early, or lists some twice, without a
    // word from the reader: the table definition keeps how many rows there are.
    if (ok && read != table->num_rows) {
      error = "表 " + name + (read < table->num_rows ? " 只读出 " : " 读出了 ") + std::to_string(read) +
              " 行，表定义记有 " + std::to_string(table->num_rows) + " 行，文件已损坏";
      ok = false;
    }
  }
  sqlite3_finalize(st);
  mdb_free_tabledef(table);
  return ok;
}

}  // namespace

bool CopyJetTables(const std::string& jetPath, const std::string& target,
                   const std::vector<std::string>& tables, std::string& error) {
  // Whatever happens below, a refused source leaves no target behind.
  std::error_code ec;
  std::filesystem::remove(target, ec);
  if (!IsJetFile(jetPath)) {
    error = "不是 Jet 数据库";
    return false;
  }
  // Jet 3 files carry their text in the machine's code page, GBK here.
  setenv("MDB_JET3_CHARSET", "GB18030", 1);
  setenv("MDB_ICONV", "UTF-8", 1);
  std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(jetPath.c_str(), MDB_NOFLAGS));
  if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE)) {
    error = "无法读取 Jet 数据库的表目录";
    return false;
  }
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
  if (!ok) error = db ? sqlite3_errmsg(db) : "无法创建 " + target;
  ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < tables.size(); ++i) ok = CopyTable(mdb.get(), db, tables[i], error);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  if (!ok) std::filesystem::remove(target, ec);
  return ok;
}

}  // namespace ds
