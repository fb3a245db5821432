#pragma once
// Helpers shared by the library's sources.
#include <sqlite3.h>

#include <string>

#include "datastore/Recordset.h"

namespace ds {

// Registers the GBK collation on a connection.
void RegisterCollations(sqlite3* db);
// Binds one value (1-based index).
int BindValue(sqlite3_stmt* st, int index, const DbValue& v);
// The value of a result column.
DbValue ColumnValue(sqlite3_stmt* st, int col);
// The error of a connection as the report prints it.
DbError SqliteError(sqlite3* db, int rc);
// "%s" in a string-table text replaced by `arg`.
std::string FormatStr(int id, const std::string& arg);
// The message that names `path` as locked by another program.
std::string InUseText(const std::string& path);
// Whether the connection's last failure was a lock another connection holds.
bool LockedElsewhere(const DbConnection& conn);
bool EqualsNoCase(std::string_view a, std::string_view b);
// ASCII letters in upper case; other bytes unchanged.
std::string UpperAscii(std::string s);
// Quotes a name for SQL text ("a""b").
std::string QuoteName(std::string_view name);

// The process-wide list of open competition files: an in-place compaction
// must not replace a file that any connection has open.
// False when another holder keeps the file's exclusive lock (it is being
// replaced) for longer than an open waits.
bool RegisterOpenFile(const std::string& path, unsigned long long& dev, unsigned long long& ino);
void UnregisterOpenFile(unsigned long long dev, unsigned long long ino);
bool IsFileOpenHere(const std::string& path);

// Removes the work files that an interrupted compaction, creation or backup
// of `path` left beside it ("<name>.<8 hex>.compact", "<name>.<8 hex>.tmp",
// "<name>.bak.<8 hex>.tmp" and their journals), unless someone has the file
// open or is replacing it.
void RemoveStaleWorkFiles(const std::string& path);
// Whether the folder of `path` takes new files (SQLite writes its journal
// there at every save).
bool FolderTakesWrites(const std::string& path);

}  // namespace ds
