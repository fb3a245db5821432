// Electronic boards and chess-clock periods.
#include "DbRead.h"
#include "Schema.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/strings.h"
#include "platform/ui.h"

using me::RDate;
using me::RInt;
using me::RStr;

namespace {

// Loads electronic boards and the clock periods tied to a board or a group, creating the tables
// they need when these are absent. LoadChessEboard appends one object per board and calls
// LoadChessclockEboard to fill its Clocks. That method and LoadChessclockGroup both finish in
// LoadClocks, which joins the period table with the link table of the owner. Rows are added to the
// caller's list, which is not cleared first.
const char* kEchessboardSql =
    "Create TABLE Echessboard([id] AUTOINCREMENT,[type] BYTE not null default 0,[device_id] VARCHAR,"
    "[dev_IP] VARCHAR,[Group] INTEGER not null default 0,[seat_num] SMALLINT,[seat_num1] SMALLINT,"
    "[dateTime] DATETIME not null default Time(),primary key (id));";
const char* kClockSdSql =
    "Create TABLE Chessclock_sd([id] AUTOINCREMENT,[type] BYTE not null default 0,"
    "[time_left] INTEGER not null default 3600,[steps] SMALLINT not null default 0,"
    "[sec] SMALLINT not null default 0,[count] SMALLINT not null default 1,primary key (id));";
// A link row holds the owner, the interval and the order; the time settings stay in the
// Chessclock_sd row it points to.
const char* kClockGroupSql =
    "Create TABLE Chessclock_Group([id] AUTOINCREMENT,[Group_id] INTEGER not null default 0,"
    "[interval] BYTE not null default 0,[order] BYTE not null default 0,"
    "[Chessclock_sd] INTEGER not null default 0,primary key (id));";
const char* kClockBoardSql =
    "Create TABLE Chessclock_Echessboard([id] AUTOINCREMENT,[Echessboard_id] INTEGER not null default 0,"
    "[interval] BYTE not null default 0,[order] BYTE not null default 0,"
    "[Chessclock_sd] INTEGER not null default 0,primary key (id));";

constexpr int kErr = 63101;

// Creates a missing table; with `report` a failure is shown with the statement.
bool EnsureTable(CDateBise& db, const char* table, const char* sql, bool report, bool refresh) {
  // With `refresh` the HasTable answer is skipped and FindFromName alone decides; otherwise
  // FindFromName is asked when HasTable finds nothing.
  bool present = (!refresh && me::HasTable(db, table)) || db.FindFromName(table) != 0;
  if (present) return true;
  if (db.ExecuteSql(sql)) {
    db.FindFromName(table);  // keep the table list current for the next check
    return true;
  }
  if (report) ui::MessageBox(std::string(sql) + " " + pf::LoadStr(kErr));
  return false;
}

// `link` and `ownerColumn` become part of the statement text, since SQL takes no parameter for a
// table or column name; pass fixed names. The owner's id is bound as a parameter.
bool LoadClocks(CDateBise& db, const char* link, const char* ownerColumn, int ownerId,
                CListEx<Chessclock_sd_Basics*>* list) {
  const std::string l = link;
  // Both tables have an id: the period's gets an alias, so plain "id" below is the link row's.
  const std::string sql =
      "SELECT Chessclock_sd.id as Chessclock_sd_id,Chessclock_sd.type,Chessclock_sd.time_left,"
      "Chessclock_sd.steps,Chessclock_sd.sec,Chessclock_sd.count," + l + ".id," + l +
      ".[interval] as inval," + l + ".[order] FROM Chessclock_sd INNER JOIN " + l +
      " ON Chessclock_sd.id = " + l + ".Chessclock_sd WHERE (" + l + "." + ownerColumn + "=?) ORDER BY " + l +
      ".[interval]";
  DbRecordset rs;
  if (!db.ExctSql(sql, {ownerId}, rs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    auto* c = new Chessclock_sd_Basics;
    c->id = RInt(rs, "id");
    c->interval = static_cast<BYTE>(RInt(rs, "inval"));
    c->order = static_cast<BYTE>(RInt(rs, "order"));
    c->Chessclock_sd_id = RInt(rs, "Chessclock_sd_id");
    c->type = static_cast<BYTE>(RInt(rs, "type"));
    // The field's initial value serves as the default, so a NULL column leaves the new object as
    // constructed.
    c->time_left = RInt(rs, "time_left", c->time_left);
    c->steps = static_cast<short>(RInt(rs, "steps", c->steps));
    c->sec = static_cast<short>(RInt(rs, "sec", c->sec));
    c->count = static_cast<short>(RInt(rs, "count", c->count));
    // The list holds raw pointers: its owner must delete the entries before emptying it, as
    // DeleGroup does with ClockList.
    list->AddTail(c);
  }
  return true;
}

}  // namespace

bool CMainDataSever::LoadChessEboard(CListEx<Echessboard_data*>* list) {
  if (!list || !pDateBise) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "Echessboard", kEchessboardSql, true, true)) return false;
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM Echessboard ORDER BY [Group]", rs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    auto* b = new Echessboard_data;
    b->id = RInt(rs, "id");
    b->type = static_cast<BYTE>(RInt(rs, "type"));
    b->device_id = RStr(rs, "device_id");
    b->dev_IP = RStr(rs, "dev_IP");
    b->Group = RInt(rs, "Group");
    b->seat_num = static_cast<short>(RInt(rs, "seat_num"));
    b->seat_num1 = static_cast<short>(RInt(rs, "seat_num1"));
    b->dateTime = RDate(rs, "dateTime", me::LocalNow());
    // The result is not checked: a board whose clocks cannot be read is still listed, with no
    // periods added.
    LoadChessclockEboard(b->id, &b->Clocks);
    list->AddTail(b);
  }
  return true;
}

bool CMainDataSever::LoadChessclockGroup(int groupId, CListEx<Chessclock_sd_Basics*>* list) {
  if (!list || !pDateBise) return false;
  CDateBise& db = *pDateBise;
  // The table list was refreshed when the open began; a creation refreshes it.
  if (!EnsureTable(db, "Chessclock_Group", kClockGroupSql, false, false)) return false;
  // Both tables must exist before the join in LoadClocks; creation failures here return false
  // without a message.
  if (!EnsureTable(db, "Chessclock_sd", kClockSdSql, false, false)) return false;
  return LoadClocks(db, "Chessclock_Group", "Group_id", groupId, list);
}

// Works as LoadChessclockGroup does, but a table that cannot be created is reported to the user.
bool CMainDataSever::LoadChessclockEboard(int boardId, CListEx<Chessclock_sd_Basics*>* list) {
  if (!list || !pDateBise) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "Chessclock_sd", kClockSdSql, true, false)) return false;
  if (!EnsureTable(db, "Chessclock_Echessboard", kClockBoardSql, true, false)) return false;
  return LoadClocks(db, "Chessclock_Echessboard", "Echessboard_id", boardId, list);
}
