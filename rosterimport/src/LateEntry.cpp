// Late entry into a paired round of a first-format group.
#include "rosterimport/LateEntry.h"

#include "datastore/DateBise.h"
#include "platform/ui.h"
#include "rosterimport/ImportEntry.h"

namespace ri {

namespace {
// The first column of a query's first row: false when it gave no row or failed.
bool First(CDateBise& db, const std::string& sql, const DbParams& params, DbValue& out) {
  DbRecordset rs;
  if (!db.ExctSql(sql, params, rs) || !rs.MoveFirst() || rs.IsEOF()) return false;
  out = rs.Value(0);
  return true;
}
}  // namespace

// Adds count placeholder entrants, two to a table, behind those already seated in the round. With
// 5 seated, the first newcomer joins the waiting player at table 3, the second opens table 4 and
// the third joins there. Returns 0 when refused or when a statement fails, otherwise the result of
// the commit.
int AddLateEntrants(CDateBise& db, unsigned groupId, int round, int count) {
  if (count < 1 || count > 500) {
    ui::MessageBox("请输入一个介于 1 和 500 之间的整数。");
    return 0;
  }
  if (round < 1) return 0;
  DbValue v;
  // Later formats keep their rounds elsewhere; these columns are not read there.
  if (!First(db, "SELECT datFormat FROM [Group] WHERE id=?", {groupId}, v)) return 0;
  if (v.AsInt() != 0) {
    ui::MessageBox("该组的数据格式不支持批量添加人数");
    return 0;
  }
  // Column names cannot be bound as parameters, so the round goes into the SQL text; being an int
  // above 0, it adds digits only.
  const std::string n = std::to_string(round);
  const std::string seat = "[Seat" + n + "]", rival = "[rival" + n + "]", order = "[order" + n + "]";
  if (!First(db, "SELECT Count(number) FROM achievement WHERE [Group]=? AND " + seat + ">0", {groupId}, v)) return 0;
  const int seated = v.AsInt(0);
  // Counts on tables being filled from 1 without gaps: 4 seated give table 3 as the next, and 5
  // give table 3 with one place left.
  int table = seated / 2 + 1;
  long long waiting = 0;
  bool hasWaiting = false;
  if (seated % 2) {
    // An odd count leaves someone seated without a rival; that row takes the first newcomer.
    if (!First(db, "SELECT id FROM achievement WHERE [Group]=? AND " + seat + ">0 AND " + rival + "<1", {groupId}, v))
      return 0;
    waiting = v.AsInt64(-1);
    hasWaiting = true;
  }
  // The maximum is taken over all groups, because they share one table and its ids; the entrant
  // number below counts within the group.
  if (!First(db, "SELECT max(id) FROM achievement", {}, v)) return 0;
  const long long maxId = v.AsInt64(0);
  if (!First(db, "SELECT Count(number) FROM achievement WHERE [Group]=?", {groupId}, v)) return 0;
  const int rows = v.AsInt(0);

  CDbTransaction tx(db);
  if (!tx.Active()) return 0;
  const std::string nameFormat = Str(94);
  for (int i = 0; i < count; ++i) {
    const long long id = maxId + 1 + i;
    const int number = rows + 1 + i;
    const std::string name = Fill(nameFormat, std::to_string(number));
    if (!hasWaiting) {
      // Opens a table: the rival column is left out until the next entrant arrives and fills it by
      // the stored id.
      if (!db.ExecuteSql("INSERT INTO achievement(id,[Group],number,name,troop," + seat + "," + order +
                             ") VALUES(?,?,?,?,'--',?,-1)",
                         {id, groupId, number, name, table}))
        return 0;
      waiting = id;
      hasWaiting = true;
    } else {
      // The pairing is written on both rows, each holding the other's id, and both carry the same
      // table number. The table number moves on only after this.
      if (!db.ExecuteSql("UPDATE achievement SET " + rival + "=? WHERE id=?", {id, waiting}) ||
          !db.ExecuteSql("INSERT INTO achievement(id,[Group],number,name,troop," + seat + "," + rival + "," + order +
                             ") VALUES(?,?,?,?,'--',?,?,0)",
                         {id, groupId, number, name, table, waiting}))
        return 0;
      ++table;
      hasWaiting = false;
    }
  }
  return tx.Commit();
}

}  // namespace ri
