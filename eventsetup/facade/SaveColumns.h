#pragma once
// Column lists of the settings savers: each statement is built from
// (column, value) pairs and every value is bound, so texts are stored as typed.
#include <string>
#include <utility>
#include <vector>

#include "datastore/Recordset.h"
#include "eventsetup/GroupBlocks.h"
#include "platform/format.h"

struct GroupEditRecord;

namespace es::save {

using Columns = std::vector<std::pair<const char*, DbValue>>;

// Floats go into the file as their six-decimal text would ("%f").
inline DbValue Real(float v) { return DbValue(pf::ParseDouble(pf::FormatFixed(v, 6))); }
// Rating bounds keep their shortest form ("%g").
inline DbValue RealG(float v) { return DbValue(pf::ParseDouble(pf::FormatG(v))); }
inline DbValue Flag(int v) { return DbValue(v != 0); }
inline DbValue Int(int v) { return DbValue(v); }
inline std::string DateText(const YmdDate& d) { return pf::Format("%04d-%02d-%02d", d.year, d.month, d.day); }

// "UPDATE <table> SET [a]=?,[b]=? <where>"
inline std::string UpdateSql(const std::string& table, const Columns& cols, const std::string& where) {
  std::string sql = "UPDATE " + table + " SET ";
  bool first = true;
  for (const auto& c : cols) {
    sql += std::string(first ? "" : ",") + "[" + c.first + "]=?";
    first = false;
  }
  return sql + " " + where;
}

inline std::string InsertSql(const std::string& table, const Columns& cols) {
  std::string names, marks;
  for (const auto& c : cols) {
    names += std::string(names.empty() ? "" : ",") + "[" + c.first + "]";
    marks += marks.empty() ? "?" : ",?";
  }
  return "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
}

// A group's [Group] row from the group editor's record, the group's address
// being `add`.
Columns GroupColumns(const GroupEditRecord& rec, const std::string& add);
// The same row of the new-competition wizard's first group, named `name`.
Columns GroupColumns(const std::string& name, const NewCompeteData& d, const std::string& add);

// The region a group's GroupParameter row takes.
struct Region {
  std::string province_Txt, city_Txt, county_Txt;
  int province_id, city_id, county_id;
};

// A group's GroupParameter row from the group editor's record, without its
// [Group] column; the rating floor comes as the caller stores it.
Columns ParameterColumns(const GroupEditRecord& rec, const Region& region, DbValue minIRating);
Columns ParameterColumns(const NewCompeteData& d, const Region& region, DbValue minIRating);

inline DbParams Values(const Columns& cols, DbParams tail = {}) {
  DbParams p;
  for (const auto& c : cols) p.push_back(c.second);
  for (auto& v : tail) p.push_back(std::move(v));
  return p;
}

}  // namespace es::save
