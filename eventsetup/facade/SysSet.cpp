// The settings facade and the savers' transaction.
#include "eventsetup/SysSet.h"

#include "datastore/DateBise.h"
#include "matchedit/webtb.h"

namespace es {

// Queues writes as callables and runs them in the order they were added, inside one transaction.
// Add, AddMarker and AddStep only append to steps_; the file is touched when Run is called, and
// the first step that returns false ends it.
void SettingsSaver::Add(std::string sql, DbParams params) {
  steps_.push_back([sql = std::move(sql), params = std::move(params)](CDateBise& db) {
    return db.ExecuteSql(sql, params) != 0;
  });
}

void SettingsSaver::AddMarker(std::string name, int value) {
  steps_.push_back(
      [name = std::move(name), value](CDateBise& db) { return me::SetWebTB(db, name, value); });
}

void SettingsSaver::AddStep(std::function<bool(CDateBise&)> step) { steps_.push_back(std::move(step)); }

int SettingsSaver::Run(const std::function<void()>& copyToMemory) {
  if (db_.FileName.empty()) return 0;
  {
    CDbTransaction trans(db_);
    if (!trans.Active()) return 0;
    for (auto& step : steps_)
      if (!step(db_)) return 0;  // the transaction rolls back on leaving
    if (!trans.Commit()) return 0;
  }
  // Reached only after the commit, so a failed save leaves the caller's memory unchanged by this
  // callback.
  if (copyToMemory) copyToMemory();
  return 1;
}

}  // namespace es

bool CSysSet::SetWebTB(const std::string& name, int value, CDateBise* db) {
  return db && me::SetWebTB(*db, name, value);
}
