#pragma once
// Old competition files kept in the Jet (Access) format are never opened in
// place: the tables a caller needs are copied into a new SQLite file, which is
// then read like any competition file. The Jet file is only read.
#include <string>
#include <vector>

#include "datastore/export.h"

namespace ds {

// True when the file's first page carries a Jet database signature (judged
// by content, whatever its extension).
DS_API bool IsJetFile(const std::string& path);

// Copies `tables` (their columns and rows) from the Jet file `jetPath` into a
// new SQLite file `target` (an existing one is replaced). Text of Jet 3 files
// is read as GBK. Columns keep their names; declared types follow the Jet
// column kind, booleans become -1/0, binary columns are left out. A table
// that yields fewer or more rows than its definition counts, two of whose
// data pages hold the same rows, or whose primary key or other unique index
// holds one stored value twice is refused (a damaged file). False with the
// reason in `error`; then `target` does not exist.
// libmdb may loop or crash on a damaged file: outside files are copied by a
// helper process (see rosterimport/IsolatedReader.h), never in the program.
DS_API bool CopyJetTables(const std::string& jetPath, const std::string& target,
                          const std::vector<std::string>& tables, std::string& error);

}  // namespace ds
