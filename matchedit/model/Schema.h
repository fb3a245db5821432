#pragma once
// CREATE statements of the tables that the loaders make when a file lacks
// them (the same definitions as the shipped schema script).
#include <string>

#include "datastore/DateBise.h"

namespace me {

std::string GroupParameterCreateSql();

// Whether `table` is one whole entry of the database object's table list as
// last refreshed (no query).
inline bool HasTable(const CDateBise& db, const std::string& table) {
  const std::string& names = db.TableNames;
  size_t pos = 0;
  while (pos < names.size()) {
    size_t end = names.find(',', pos);
    if (end == std::string::npos) end = names.size();
    if (names.compare(pos, end - pos, table) == 0) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace me
