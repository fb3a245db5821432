#pragma once
// Column readers of the loaders: every NULL column gives the loader's own
// fixed default; integers are read at full width; booleans come back as -1
// for true, as the database stores them.
#include <string>

#include "datastore/Recordset.h"
#include "matchedit/sysdate.h"

namespace me {

inline int RInt(const DbRecordset& rs, std::string_view name, int def = 0) {
  return rs.Value(name).AsInt(def);
}
inline float RFloat(const DbRecordset& rs, std::string_view name, float def = 0.0f) {
  return static_cast<float>(rs.Value(name).AsDouble(def));
}
inline std::string RStr(const DbRecordset& rs, std::string_view name, const std::string& def = "") {
  return rs.Value(name).AsString(def);
}
inline int RBool(const DbRecordset& rs, std::string_view name, int def = 0) {
  const DbValue& v = rs.Value(name);
  if (v.IsNull()) return def;
  return v.AsBool() ? -1 : 0;
}
// A date column: NULL (or a text that is no date) gives `def`.
inline SYSTEMTIME RDate(const DbRecordset& rs, std::string_view name, const SYSTEMTIME& def) {
  const DbValue& v = rs.Value(name);
  SYSTEMTIME t;
  if (v.IsNull() || !ParseDateText(v.AsString(), t)) return def;
  return t;
}

// One column that an upgrade adds when the table lacks it.
struct AddColumn {
  const char* name;
  const char* type;
};

}  // namespace me
