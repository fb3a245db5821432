#pragma once
// Every column of a group's entrant rows and round records as the file
// holds them, for comparing two states of a file or two files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "platform/format.h"

namespace md {

// Keyed by table and row id; each value as text and, for a number, to nine
// digits.
using StoredRows = std::map<std::string, std::vector<std::string>>;

// The rows of group `group` in `db`. Without `keys`, the entrant's global
// key is left out (each file draws its own).
inline StoredRows StoredOf(CDateBise& db, int group, bool keys = true) {
  StoredRows out;
  auto read = [&](const char* key, const std::string& sql) {
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql(sql, {group}, rs)) << sql;
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
      std::vector<std::string> row;
      for (int c = 0; c < rs.FieldCount(); ++c) {
        if (!keys && rs.FieldName(c) == "MYGUID") continue;
        const DbValue v = rs.Value(c);
        row.push_back(rs.FieldName(c) + "=" +
                      (v.IsNull() ? std::string("NULL") : v.AsString() + pf::Format(" %.9g", v.AsDouble(0))));
      }
      out[key + std::to_string(rs.Value(0).AsInt(0))] = row;
    }
  };
  read("achievement ", "SELECT * FROM achievement WHERE [Group]=? ORDER BY id");
  read("Rival ", "SELECT * FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE [Group]=?) ORDER BY id");
  return out;
}

// The rows of `expected` that `actual` holds otherwise (the first few named
// with the columns that differ); a row missing from `actual` fails too.
inline int DifferingRows(const StoredRows& expected, const StoredRows& actual) {
  int differing = 0;
  for (const auto& [key, row] : expected) {
    const auto it = actual.find(key);
    if (it == actual.end()) {
      ADD_FAILURE() << key << " is missing";
      ++differing;
      continue;
    }
    if (it->second == row || ++differing > 5) continue;
    std::string cols;
    for (size_t c = 0; c < row.size() && c < it->second.size(); ++c)
      if (row[c] != it->second[c]) cols += " [" + row[c] + " -> " + it->second[c] + "]";
    ADD_FAILURE() << key << cols;
  }
  return differing;
}

// The round records `after` holds otherwise than `before`.
inline int MovedRoundRecords(const StoredRows& before, const StoredRows& after) {
  int moved = 0;
  for (const auto& [key, row] : after)
    if (key.rfind("Rival ", 0) == 0 && row != before.at(key)) ++moved;
  return moved;
}

// The same of the file at `path`, opened for the reading alone.
inline StoredRows StoredOf(const std::string& path, int group) {
  CDateBise db;
  if (db.OpenMDB(path) != 1) {
    ADD_FAILURE() << "the file did not open";
    return {};
  }
  StoredRows out = StoredOf(db, group);
  db.CloseMDB(true);
  return out;
}

}  // namespace md
