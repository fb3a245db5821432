// Group match settings: table GroupParameter, one row per group.
#include "DbRead.h"
#include "Schema.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/strings.h"
#include "platform/ui.h"

#include <vector>

using me::RBool;
using me::RDate;
using me::RFloat;
using me::RInt;
using me::RStr;

namespace {

// Reads and writes a group's settings in the GroupParameter table. A load first brings an older
// table up to the columns listed here, then either inserts a starting row or copies the stored one
// into fGroupMatch, and last counts the entrants and reads the clock list. The free text in the
// column other has its own load and save pair, which add that column themselves when it is absent.
// The methods that use the database return early while the manager has no pDateBise.
const me::AddColumn kMatchColumns[] = {
    {"Berger_type", "BYTE not null default 0"},
    {"TdBoutNull", "BYTE not null default 0"},
    {"Multibureau", "BYTE not null default 0"},
    {"ReportData", "VARCHAR(50)"},
    {"MinIRating", "SINGLE not null default 0"},
    {"AuExBoutScore", "SINGLE not null default 0"},
    {"AuExMcBoutScore", "SMALLINT not null default 0"},
    {"qiandsType", "BYTE not null default 0"},
    {"CjEffminSum", "INTEGER not null default 0"},
    {"HighCHRound", "INTEGER not null default 0"},
    {"GradeBegin", "SINGLE not null default 20"},
    {"GradeType", "BYTE not null default 0"},
    {"TPT", "BYTE not null default 0"},
    {"RatingType", "BYTE not null default 0"},
    {"bUpXhys", "BIT not null default True"},
    {"pkScore", "BYTE not null default 0"},
    {"bWaiverCp", "BIT not null default False"},
    {"bTowHighXh", "BIT not null default True"},
    {"TowOrder", "BYTE not null default 0"},
    {"bNegative", "BIT not null default False"},
    {"bTsNoRanking", "BIT not null default False"},
    {"bAge", "BIT not null default False"},
    {"iAgeJoin", "BYTE not null default 0"},
    {"iAgeValue1", "INTEGER not null default 10"},
    {"iAgeValue2", "INTEGER not null default 10"},
    {"bSex", "BIT not null default False"},
    {"iSexValue", "INTEGER not null default 0"},
    {"bVip", "BIT not null default False"},
    {"iVipValue", "INTEGER not null default 0"},
    {"EndTime", "DATETIME not null default Date()"},
    {"StartTime", "DATETIME not null default Date()"},
    {"eventType", "INTEGER not null default 6"},
    {"event_group_id", "INTEGER not null default 0"},
    {"province_Txt", "VARCHAR"},
    {"province_id", "INTEGER  not null default 0"},
    {"city_Txt", "VARCHAR"},
    {"city_id", "INTEGER  not null default 0"},
    {"county_Txt", "VARCHAR"},
    {"county_id", "INTEGER  not null default 0"},
    {"xhBalance", "BYTE not null default 0"},
    {"Coach_c", "SINGLE not null default 0"},
    {"CoachNo", "BYTE not null default 0"},
    {"compositorType", "BYTE not null default 0"},
    {"playSum", "INTEGER not null default 0"},
    {"AuExforfei", "BYTE not null default 0"},
};
// The build stops until this number follows a change to the list. A new column also needs its line
// in GroupParameterCreateSql and, to reach memory, in ReadMatchRow.
static_assert(std::size(kMatchColumns) == 45);

// Keeps the low eight bits only: 256 becomes 0 and -1 becomes 255.
BYTE B(int v) { return static_cast<BYTE>(v); }

constexpr int kCreateSettingsErr = 63100;

// Needs rs on a row and a non-null g. Where the last argument is a member of m, the fallback is
// whatever the caller left there, so m must hold its starting values before the call.
void ReadMatchRow(const DbRecordset& rs, const fGroup* g, fGroupMatch& m) {
  m.AuExforfei = B(RInt(rs, "AuExforfei", m.AuExforfei));
  m.CoachNo = B(RInt(rs, "CoachNo", m.CoachNo));
  m.Coach_c = RFloat(rs, "Coach_c", m.Coach_c);
  m.compositorType = B(RInt(rs, "compositorType", m.compositorType));
  m.playSum = RInt(rs, "playSum", m.playSum);
  m.xhBalance = B(RInt(rs, "xhBalance", m.xhBalance));
  m.province_Txt = RStr(rs, "province_Txt");
  m.province_id = RInt(rs, "province_id");
  m.city_Txt = RStr(rs, "city_Txt");
  m.city_id = RInt(rs, "city_id");
  m.county_Txt = RStr(rs, "county_Txt");
  m.county_id = RInt(rs, "county_id");
  m.event_group_id = RInt(rs, "event_group_id", 0);
  // The fallback -1 lies outside 0 to 8 on purpose, so a value that falls back goes through the
  // derivation below.
  m.eventType = RInt(rs, "eventType", -1);
  if (m.eventType < 0 || m.eventType > 8) {
    // An out-of-range event type is derived from the group's colour naming.
    switch (g->bXhIco) {
      // For example, a stored 9 with bXhIco 0 becomes 1, and with bXhIco 1 or 3 it becomes 0.
      case 0: m.eventType = 1; break;
      case 1: m.eventType = 0; break;
      case 2: m.eventType = 2; break;
      case 3: m.eventType = 0; break;
      // For other bXhIco values the number stays as it was read, so eventType can still be outside
      // 0 to 8 after this.
      default: break;
    }
  }
  // The group's own dates stand in for the two times, so g must have them loaded before its
  // settings are read.
  m.StartTime = RDate(rs, "StartTime", g->StartTime);
  m.EndTime = RDate(rs, "EndTime", g->EndTime);
  m.CjEffminSum = RInt(rs, "CjEffminSum", m.CjEffminSum);
  m.HighCHRound = RInt(rs, "HighCHRound", m.HighCHRound);
  m.qiandsType = B(RInt(rs, "qiandsType", 0));
  m.bAge = RBool(rs, "bAge", 0) ? 1 : 0;
  m.iAgeJoin = RInt(rs, "iAgeJoin", 1);
  m.iAgeValue1 = RInt(rs, "iAgeValue1", 10);
  m.iAgeValue2 = RInt(rs, "iAgeValue2", 10);
  m.bSex = RBool(rs, "bSex", 0) ? 1 : 0;
  m.iSexValue = RInt(rs, "iSexValue", 0);
  m.bVip = RBool(rs, "bVip", 0);
  m.iVipValue = RInt(rs, "iVipValue", 0);
  m.bTsNoRanking = RBool(rs, "bTsNoRanking", 0) ? 1 : 0;
  m.bNegative = RBool(rs, "bNegative", m.bNegative) ? 1 : 0;
  m.bTowHighXh = RBool(rs, "bTowHighXh", m.bTowHighXh) ? 1 : 0;
  m.TowOrder = B(RInt(rs, "TowOrder", m.TowOrder));
  m.pkScore = B(RInt(rs, "pkScore", m.pkScore));
  m.bWaiverCp = RBool(rs, "bWaiverCp", m.bWaiverCp) ? 1 : 0;
  m.bUpXhys = RBool(rs, "bUpXhys", m.bUpXhys) ? 1 : 0;
  m.RatingType = B(RInt(rs, "RatingType", m.RatingType));
  m.TPT = B(RInt(rs, "TPT", m.TPT));
  m.GradeType = B(RInt(rs, "GradeType", m.GradeType));
  m.GradeBegin = RFloat(rs, "GradeBegin", m.GradeBegin);
  m.AuExBoutScore = RFloat(rs, "AuExBoutScore", m.AuExBoutScore);
  m.AuExMcBoutScore = RInt(rs, "AuExMcBoutScore", m.AuExMcBoutScore);
  m.MinIRating = RFloat(rs, "MinIRating", m.MinIRating);
  m.Multibureau = B(RInt(rs, "Multibureau", 0));
  // Only 0 and 1 are kept; a stored 2 is read as 0.
  if (m.Multibureau > 1) m.Multibureau = 0;
  m.TdBoutNull = B(RInt(rs, "TdBoutNull", 0));
  m.ReportData = RStr(rs, "ReportData");
  m.Berger_type = B(RInt(rs, "Berger_type", 0));
}

}  // namespace

namespace me {

// Used for a whole new table, while kMatchColumns serves tables that already exist. Nothing here
// makes [Group] unique: a single row per group rests on LoadfGroupMatch inserting only when its
// select finds none.
std::string GroupParameterCreateSql() {
  return "Create TABLE GroupParameter ([id]  AUTOINCREMENT,[Group] INTEGER not null default 0,"
         "[AuExforfei] BYTE not null default 0,[CoachNo] BYTE not null default 0,"
         "[Coach_c] SINGLE not null default 0,[compositorType] BYTE not null default 0,"
         "[playSum] INTEGER not null default 0,[xhBalance] BYTE not null default 0,"
         "[province_Txt] VARCHAR,[province_id] INTEGER not null default 0,[city_Txt] VARCHAR,"
         "[city_id] INTEGER not null default 0,[county_Txt] VARCHAR,"
         "[county_id] INTEGER not null default 0,[event_group_id]  INTEGER not null default 0,"
         "[eventType] INTEGER not null default 1,[StartTime] DATETIME not null default Date(),"
         "[EndTime] DATETIME not null default Date(),[bAge] BIT not null default False,"
         "[iAgeJoin] BYTE not null default 0,[iAgeValue1] INTEGER not null default 10,"
         "[iAgeValue2] INTEGER not null default 10,[bSex] BIT not null default False,"
         "[iSexValue] INTEGER not null default 0,[bVip] BIT not null default False,"
         "[iVipValue] INTEGER not null default 0,[bTsNoRanking] BIT not null default False,"
         "[bNegative] BIT not null default False,[bTowHighXh] BIT not null default True,"
         "[TowOrder] BYTE not null default 0,[pkScore] BYTE not null default 0,"
         "[bWaiverCp] BIT not null default False,[bUpXhys] BIT not null default True,"
         "[RatingType] BYTE not null default 0,[TPT] BYTE not null default 0,"
         "[GradeType] BYTE not null default 0,[GradeBegin] SINGLE not null default 20,"
         "[CjEffminSum] INTEGER not null default 0,[HighCHRound] INTEGER not null default 0,"
         "[qiandsType] BYTE not null default 0,[AuExBoutScore] SINGLE not null default 0,"
         "[AuExMcBoutScore] SMALLINT not null default 0,[other] memo,"
         "[EliminateBout] SMALLINT not null default 0,[MinIRating] SINGLE not null default 0,"
         "[Multibureau] BYTE not null default 0,[ReportData] VARCHAR(50),"
         "[TdBoutNull] BYTE not null default 0,[Berger_type] BYTE not null default 0,"
         "primary key (id));";
}

}  // namespace me

// Returns 1 when the settings and counts were read and 0 when a query or the insert failed. A
// group without a row gets one inserted, but match is not filled from it and keeps the caller's
// values apart from the clock list.
int CMainDataSever::LoadfGroupMatch(fGroup* group, fGroupMatch& match) {
  if (!pDateBise || !group) return 0;
  CDateBise& db = *pDateBise;
  const std::string sql = "SELECT * FROM GroupParameter WHERE(([Group]=?))";
  DbRecordset rs;
  if (!db.ExctSql(sql, {group->id}, rs)) return 0;

  // The result gives the table's columns even when the group has no row, so one select serves both
  // the column check and the read.
  std::vector<const me::AddColumn*> missing;
  for (const me::AddColumn& c : kMatchColumns)
    if (db.FindField(rs, c.name) < 0) missing.push_back(&c);
  // Concerns only a GradeBegin that exists with another type code; an absent one is already in the
  // missing list and is added with the right type.
  bool retype = db.FindField(rs, "GradeBegin") >= 0 && db.GetFieldType(rs, "GradeBegin") != 4;
  bool added = !missing.empty() || retype;
  if (added) {
    // This result still describes the old columns, so it is closed before the table changes and
    // the select is run again afterwards.
    rs.Close();
    // All column changes share one transaction and are committed together, not one at a time.
    CDbTransaction upgrade(db);
    for (const me::AddColumn* c : missing) db.AddField("GroupParameter", c->name, c->type);
    if (retype) db.ColumnField("GroupParameter", "GradeBegin", "SINGLE not null default 20");
    upgrade.Commit();
  }
  // Without this second read, rs would be closed and the row check below would have nothing to
  // look at.
  if (added && !db.ExctSql(sql, {group->id}, rs)) return 0;

  if (rs.IsEOF()) {
    rs.Close();
    // Columns not named here take their table defaults, such as 20 for GradeBegin. CoachNo is set
    // to 1 explicitly because its column default is 0.
    const std::string insert =
        "insert into [GroupParameter]([Group],[AuExforfei],[CoachNo],[Coach_c],[xhBalance],"
        "[province_Txt],[province_id],[city_Txt],[city_id],[county_Txt],[county_id],"
        "[event_group_id],[eventType],[bAge],[bSex],[bVip]) "
        "values (?,0,1,0,0,'',0,'',0,'',0,0,1,0,0,0)";
    if (!db.ExecuteSql(insert, {group->id})) {
      ui::MessageBox(pf::LoadStr(kCreateSettingsErr) + " " + insert);
      return 0;
    }
  } else {
    ReadMatchRow(rs, group, match);
    rs.Close();
  }

  // Counts of the group's live entrants and team records.
  group->playNum = 0;
  // Both counts are cleared before the table check, so a file without entrants gives 0 and not the
  // numbers of an earlier load.
  group->RoopNum = 0;
  // A file without an entrant table yet has nothing to count (TableNames was
  // refreshed when the group load began).
  if (me::HasTable(db, "achievement")) {
    // The condition is never true, so this fetches the column names without reading an entrant.
    if (!db.ExctSql("SELECT * FROM achievement WHERE 0", rs)) return 0;
    // Has to come before the count, whose condition names isDel. Existing rows take the default
    // false and so count as live.
    if (db.FindField(rs, "isDel") < 0) db.AddField("achievement", "isDel", "BIT not null default false");
    // A table of the first versions has no kind column yet (the entrant
    // load adds it): every row there is an individual.
    const bool kinds = db.FindField(rs, "iType") >= 0;
    rs.Close();
    // A CASE without ELSE gives null, which Count skips, so one pass yields both numbers. Live
    // rows with iType 0, 0 and 1 give playNum 2 and RoopNum 1; without the kind column the same
    // three give 3 and 0.
    if (!db.ExctSql(kinds ? "SELECT Count(CASE WHEN iType=0 THEN 1 END) AS playNum,"
                            "Count(CASE WHEN iType=1 THEN 1 END) AS RoopNum FROM achievement "
                            "WHERE ([Group]=? AND isDel=0)"
                          : "SELECT Count(*) AS playNum, 0 AS RoopNum FROM achievement WHERE ([Group]=? AND isDel=0)",
                    {group->id}, rs))
      return 0;
    if (!rs.IsEOF()) {
      group->playNum = static_cast<unsigned short>(RInt(rs, "playNum"));
      group->RoopNum = static_cast<unsigned short>(RInt(rs, "RoopNum"));
    }
    rs.Close();
  }

  // Runs for a newly inserted row as well as a stored one, and its outcome does not change the
  // return value.
  LoadChessclockGroup(group->id, &match.ClockList);
  return 1;
}

// An empty result can mean no database, a failed query, no row or an empty text; the caller cannot
// tell these apart.
std::string CMainDataSever::LoadGroupOtherDat(unsigned int groupId) {
  if (!pDateBise) return "";
  CDateBise& db = *pDateBise;
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM GroupParameter WHERE(([Group]=?))", {static_cast<long long>(groupId)}, rs))
    return "";
  // Checked before the row test, so the column is added even when the group has no row. A column
  // just added holds no text, and rs does not know it, hence the early return.
  if (db.FindField(rs, "other") < 0) {
    db.AddField("GroupParameter", "other", "memo");
    return "";
  }
  if (rs.IsEOF()) return "";
  return RStr(rs, "other");
}

// Only updates: it creates no row, so the group's row must already exist, as it does after a
// successful LoadfGroupMatch.
int CMainDataSever::SaveGroupOtherDat(unsigned int groupId, const std::string& text) {
  if (!pDateBise) return 0;
  CDateBise& db = *pDateBise;
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM GroupParameter WHERE(([Group]=?))", {static_cast<long long>(groupId)}, rs))
    return 0;
  bool missing = db.FindField(rs, "other") < 0;
  rs.Close();
  // Must precede the update, which fails on a table without this column.
  if (missing) db.AddField("GroupParameter", "other", "memo");
  // The text is bound as a parameter, so quotes in it need no escaping.
  return db.ExecuteSql("UPDATE [GroupParameter] SET [other]=? WHERE [Group]=?",
                       {text, static_cast<long long>(groupId)});
}
