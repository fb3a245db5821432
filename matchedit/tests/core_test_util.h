#pragma once
// Helpers of the data manager's core tests: competition files built through
// the fixture generator or by hand in an old layout, and a log of the
// statements the file sees.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "test_support.h"

namespace coretest {

// Records every statement run on a connection (expanded, as SQLite runs it).
class StatementLog {
 public:
  explicit StatementLog(CDateBise& db) : db_(db.pConn->Handle()) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::Trace, this);
  }
  ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  // Statements containing `word` (case-insensitive).
  std::vector<std::string> Matching(const std::string& word) const {
    std::vector<std::string> out;
    std::string w = Upper(word);
    for (const std::string& s : statements_)
      if (Upper(s).find(w) != std::string::npos) out.push_back(s);
    return out;
  }
  const std::vector<std::string>& All() const { return statements_; }

 private:
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
  }
  static int Trace(unsigned, void* ctx, void* p, void*) {
    auto* self = static_cast<StatementLog*>(ctx);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
    if (sql) self->statements_.push_back(sql);
    return 0;
  }
  sqlite3* db_;
  std::vector<std::string> statements_;
};

inline std::string NewPath(const std::string& name) {
  return pf::test::MakeTempDir("core") + "/" + name + ".kvex";
}

// One value of a query on the file.
inline DbValue Query(CDateBise& db, const std::string& sql, const DbParams& params = {}) {
  DbValue v;
  db.QueryValue(sql, params, v);
  return v;
}

}  // namespace coretest
