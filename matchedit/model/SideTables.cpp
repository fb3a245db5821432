// Side tables: publishing marks (WebTb), report options (ReportPam) and the
// platform's messages (wbMessage). Every text reaches SQL as a bound value.
#include "DbRead.h"
#include "Schema.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/webtb.h"
#include "platform/format.h"

using me::RInt;
using me::RStr;

namespace {

// Keeps three small tables of the open database file: named integer marks, report options per
// group, and messages. The savers that may insert create a missing table first, then look the row
// up by its key and choose between update and insert. Reading marks or messages creates nothing
// and gives 0 or false if the table is absent. me::SetWebTB works on a database object handed to
// it, and the member of the same name adds the check that a file is open.
const char* kWebTbSql =
    "Create TABLE WebTb\t\t\t(\t\t\t[id] AUTOINCREMENT,\t\t\t[name] VARCHAR,\t\t\t"
    "[bState] BIT not null default False,\t\t\t[iValue] INTEGER not null default 0,\t\t\t"
    "primary key (id)\t\t\t)";
const char* kReportPamSql =
    "Create TABLE ReportPam(\t\t[id] AUTOINCREMENT,\t\t[Group] INTEGER not null default 0,\t\t"
    "[name] VARCHAR,\t\t[pName] VARCHAR,\t\t[pValue] VARCHAR,\t\tprimary key (id));";
const char* kWbMessageSql =
    "Create TABLE wbMessage([id] AUTOINCREMENT,[mes_id] VARCHAR,[type] BYTE not null default 0,"
    "[state] BYTE not null default 0,[date] DATETIME not null default Date(),[title] VARCHAR,"
    "[content] VARCHAR,primary key (id));";

// A missing database object and one with an empty file name both count as closed.
bool FileOpen(const CDateBise* db) { return db && !db->FileName.empty(); }

bool Ensure(CDateBise& db, const char* table, const char* sql) {
  return db.FindFromName(table) || db.ExecuteSql(sql);
}

// Older WebTb tables lack iValue.
void UpgradeWebTb(CDateBise& db) {
  DbRecordset rs;
  // WHERE 0 matches no row, yet the result still carries the column names, which is all this check
  // needs.
  if (db.ExctSql("SELECT * FROM WebTb WHERE 0", rs) && db.FindField(rs, "iValue") < 0) {
    // The result is closed before the table it reads from is altered.
    rs.Close();
    db.AddField("WebTb", "iValue", "INTEGER not null default 0");
  }
}

}  // namespace

int CMainDataSever::GetWebTB(const std::string& name) {
  if (!FileOpen(pDateBise) || !pDateBise->FindFromName("WebTb")) return 0;
  CDateBise& db = *pDateBise;
  // Needed before the query below, which names iValue and would fail on a table without it.
  UpgradeWebTb(db);
  DbRecordset rs;
  // A name without a row gives 0, the same as a stored 0. LowerUpBout relies on this for groups
  // that have no mark.
  if (!db.ExctSql("SELECT iValue FROM WebTb WHERE ([name]=?)", {name}, rs) || rs.IsEOF()) return 0;
  return RInt(rs, "iValue", 0);
}

bool me::SetWebTB(CDateBise& db, const std::string& name, int value) {
  if (db.FileName.empty()) return false;
  if (!Ensure(db, "WebTb", kWebTbSql)) return false;
  UpgradeWebTb(db);
  DbRecordset rs;
  if (!db.ExctSql("SELECT id FROM WebTb WHERE ([name]=?)", {name}, rs)) return false;
  bool exists = !rs.IsEOF();
  // Closed before the write, so that no read is open on the table being changed.
  rs.Close();
  if (exists)
    return db.ExecuteSql("UPDATE [WebTb] SET [iValue]=? WHERE ([name]=?)", {value, name}) != 0;
  return db.ExecuteSql("insert into WebTb([name],[iValue]) values (?,?)", {name, value}) != 0;
}

// Group 7 gives "endedRounds_7".
std::string me::EndedRoundsMark(int groupId) { return pf::Format("endedRounds_%d", groupId); }

bool CMainDataSever::SetWebTB(const std::string& name, int value) {
  return FileOpen(pDateBise) && me::SetWebTB(*pDateBise, name, value);
}

std::string CMainDataSever::GetReportPam(const std::string& report, const std::string& option,
                                         const std::string& def, unsigned int groupId) {
  if (!FileOpen(pDateBise)) return def;
  CDateBise& db = *pDateBise;
  Ensure(db, "ReportPam", kReportPamSql);
  // Wide enough for every unsigned id as well as the signed id of the current group.
  long long group = groupId;
  // Group 0 in the call stands for the current group.
  if (group == 0) {
    // No group is current: there is no group to look the option up for.
    if (!pSysParameter || !pSysParameter->pCurGroup) return def;
    group = pSysParameter->pCurGroup->id;
  }
  DbRecordset rs;
  // The default is returned if the query fails, if no row matches or if the stored value is NULL.
  if (!db.ExctSql("SELECT * FROM [ReportPam] WHERE(([Group]=?) AND ([name]=?) AND ([pName]=?))",
                  {group, report, option}, rs) ||
      rs.IsEOF() || rs.IsNull("pValue"))
    return def;
  return RStr(rs, "pValue");
}

int CMainDataSever::SetReportPam(const std::string& report, const std::string& option,
                                 const std::string& value) {
  if (!FileOpen(pDateBise)) return 0;
  CDateBise& db = *pDateBise;
  if (!Ensure(db, "ReportPam", kReportPamSql)) return 0;
  int group = (pSysParameter && pSysParameter->pCurGroup) ? pSysParameter->pCurGroup->id : 0;
  DbValue found;
  int n = db.QueryValue("SELECT id FROM [ReportPam] WHERE(([Group]=?) AND ([name]=?) AND ([pName]=?))",
                        {group, report, option}, found);
  // The row found is updated through its id; otherwise a new one is inserted for this group,
  // report and option.
  if (n == 1)
    return db.ExecuteSql("UPDATE [ReportPam] SET [pValue]=? WHERE [id]=?", {value, found}) ? 1 : 0;
  return db.ExecuteSql("insert into [ReportPam]([Group],[name],[pName],[pValue]) values (?,?,?,?)",
                       {group, report, option, value})
             ? 1
             : 0;
}

int CMainDataSever::SetReportPams(const std::string& report,
                                  const std::vector<std::pair<std::string, std::string>>& options) {
  if (!FileOpen(pDateBise)) return 0;
  CDbTransaction tx(*pDateBise);
  if (!tx.Active()) return 0;
  // The first option that fails returns before the commit, so the options are stored together or
  // not at all. Calling SetReportPam directly writes without this protection.
  for (const auto& [option, value] : options)
    if (!SetReportPam(report, option, value)) return 0;
  return tx.Commit() ? 1 : 0;
}

bool CMainDataSever::UpdatSysMessage(SysMessage* mes) {
  if (!mes || !FileOpen(pDateBise)) return false;
  CDateBise& db = *pDateBise;
  // The result is not tested here: if the table could not be made, the query below fails and the
  // method returns false.
  Ensure(db, "wbMessage", kWbMessageSql);
  DbRecordset rs;
  // A message is identified by mes_id and type together, so the same mes_id under another type is
  // a separate row.
  if (!db.ExctSql("SELECT id FROM wbMessage WHERE((mes_id=?) AND (type=?)) ", {mes->mes_id, (int)mes->type}, rs))
    return false;
  bool exists = !rs.IsEOF();
  rs.Close();
  // The date is bound as text in both statements, and GetSysMessage sorts on this column.
  std::string date = me::DateTimeText(mes->date);
  int ok;
  if (!exists)
    ok = db.ExecuteSql(
        "insert into wbMessage([mes_id],[type],[state],[date],[title],[content]) values (?,?,?,?,?,?)",
        {mes->mes_id, (int)mes->type, (int)mes->state, date, mes->title, mes->content});
  else
    ok = db.ExecuteSql(
        "UPDATE wbMessage SET [state]=?,[date]=?,[title]=?,[content]=? WHERE(([mes_id]=?) AND ([type]=?)) ",
        {(int)mes->state, date, mes->title, mes->content, mes->mes_id, (int)mes->type});
  // A failed statement is a failure: the caller must not take the message as stored.
  return ok != 0;
}

int CMainDataSever::GetSysMessSum(unsigned char state) {
  if (!FileOpen(pDateBise) || !pDateBise->FindFromName("wbMessage")) return 0;
  DbValue v;
  // Both a failed count and one without a value are reported as 0.
  if (pDateBise->QueryValue("SELECT count(*) AS isum FROM wbMessage where  (state=?)", {(int)state}, v) != 1)
    return 0;
  return v.AsInt(0);
}

// The second argument is unnamed and filters nothing: messages of every state are returned, newest
// first. They are appended to what the list already holds, and the objects made here are left to
// the holder of the list.
bool CMainDataSever::GetSysMessage(CListEx<SysMessage*>* list, unsigned char) {
  if (!list || !FileOpen(pDateBise) || !pDateBise->FindFromName("wbMessage")) return false;
  DbRecordset rs;
  if (!pDateBise->ExctSql("SELECT * FROM wbMessage ORDER BY date DESC", rs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    auto* m = new SysMessage;
    m->mes_id = RStr(rs, "mes_id");
    m->type = static_cast<BYTE>(RInt(rs, "type"));
    m->state = static_cast<BYTE>(RInt(rs, "state"));
    // A missing date becomes an all-zero SYSTEMTIME.
    m->date = me::RDate(rs, "date", SYSTEMTIME{});
    m->title = RStr(rs, "title");
    m->content = RStr(rs, "content");
    list->AddTail(m);
  }
  return true;
}

bool CMainDataSever::SetSysMessageAllRead() {
  if (!FileOpen(pDateBise) || !pDateBise->FindFromName("wbMessage")) return false;
  // Only state 0 is changed to 1; messages in other states keep theirs.
  return pDateBise->ExecuteSql("UPDATE wbMessage SET [state]=1 WHERE (state=0)") != 0;
}
