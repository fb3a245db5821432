// The competition record: table SysParameter (one row per file).
#include "DbRead.h"
#include "Schema.h"
#include "Trim.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/strings.h"

using me::RBool;
using me::RFloat;
using me::RInt;
using me::RStr;

namespace {

// Columns a file may lack. LoadSysParameter adds the missing ones in this order before it reads
// the row by column name. A default here should agree with the fallback used when reading, as -1
// does for required_matches.
const me::AddColumn kSysColumns[] = {
    {"eventType", "INTEGER not null default 0"},
    {"required_matches", "SMALLINT not null default -1"},
    {"filterTab_Type", "INTEGER not null default 0"},
    {"start_rank", "SMALLINT not null default 0"},
    {"filter_Type", "INTEGER not null default 0"},
    {"filter_value", "SMALLINT not null default 0"},
    {"platform_id", "INTEGER not null default 0"},
    {"Logo", "IMAGE"},
    {"under", "INTEGER  not null default 0"},
    {"type", "INTEGER  not null default 0"},
    {"province_Txt", "VARCHAR"},
    {"province_id", "INTEGER  not null default 0"},
    {"city_Txt", "VARCHAR"},
    {"city_id", "INTEGER  not null default 0"},
    {"county_Txt", "VARCHAR"},
    {"county_id", "INTEGER  not null default 0"},
    {"add", "VARCHAR"},
    {"bRangeSel", "BIT not null default False"},
    {"webAddName", "VARCHAR"},
    {"linkMan", "VARCHAR"},
    {"contact", "VARCHAR"},
    {"datFormat", "BYTE"},
    {"about", "memo"},
    {"event_id", "INTEGER not null default 0"},
    {"webLoginName", "VARCHAR"},
    {"compositorType", "BYTE not null default 0"},
    {"iThs1", "SMALLINT not null default 0"},
    {"iTheSele", "BYTE not null default 0"},
    {"GroupSum", "BIT not null default False"},
    {"iScale", "BYTE not null default 0"},
    {"MYGUID", "VARCHAR(64)"},
    {"bChampion", "BIT not null default False"},
    {"bTdPtf", "BIT not null default False"},
};
// Ties the table to its length, so a row lost or added by accident stops the build. Adding a
// column means raising this number too.
static_assert(std::size(kSysColumns) == 33);

// Organiser texts of the oldest format: column, only read when present, role
// code, and whether the entries go to the committee list.
struct OldOrganColumn {
  const char* column;
  bool optional;
  unsigned char role;
  unsigned char toCommission;
};
// Roles 10 to 13 become partner entries, roles 14, 15 and 29 committee entries. A column marked
// false is read without a look-up first.
const OldOrganColumn kOldOrganColumns[] = {
    {"Organ", false, 10, 0},     {"Undertake", true, 11, 0}, {"Ussist", true, 12, 0},
    {"Sponsor", true, 13, 0},    {"arbitrate", true, 29, 1}, {"juridical", false, 14, 1},
    {"juridicalgrader", false, 15, 1},
};

// String-table id of the text used when the about column is NULL. A stored empty text is not NULL
// and stays empty.
constexpr int kDefaultAboutText = 62553;

// Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
BYTE B(int v) { return static_cast<BYTE>(v); }

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, because an empty one matches at every
// position.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}


}  // namespace

// Needs the group list in place beforehand: GroupHead supplies the substitute address and the
// current group. Returns 1 with a filled pSysParameter. It returns 0 without a database, when the
// query fails or when the table has no row; in the last two cases the old record is already gone
// and pSysParameter is null.
int CMainDataSever::LoadSysParameter() {
  if (!pDateBise) return 0;
  CDateBise& db = *pDateBise;

  if (!db.FindFromName("Rival"))
    db.ExecuteSql(
        "Create TABLE Rival([id] AUTOINCREMENT,[playid] INTEGER not null default 0,[Bout] SMALLINT,"
        "[Seat] SMALLINT,[rival] SMALLINT,[integral] SINGLE,[jf] SINGLE,[order] SMALLINT,[result] BYTE,"
        "[warning] BYTE,[score] SINGLE,[move] BYTE,[compositor] SMALLINT not null default 0,"
        "primary key (id))");
  if (!me::HasTable(db, "compositorScore"))
    db.ExecuteSql(
        "Create TABLE compositorScore([id] AUTOINCREMENT,[Ordinal]  SMALLINT not null default 0,"
        "[compositor] SMALLINT,[Score] SINGLE,primary key (id))");

  // Frees the record of an earlier load, so that opening a second file neither leaks it nor mixes
  // its lists with the new ones.
  DeleSysParameter();

  const std::string sql = "SELECT * FROM SysParameter ";
  DbRecordset rs;
  if (!db.ExctSql(sql, rs)) return 0;
  std::vector<const me::AddColumn*> missing;
  // The missing columns are collected first, so a current file is opened without starting a
  // transaction or altering the table.
  for (const me::AddColumn& c : kSysColumns)
    if (db.FindField(rs, c.name) < 0) missing.push_back(&c);
  bool added = !missing.empty();
  if (added) {
    CDbTransaction upgrade(db);
    for (const me::AddColumn* c : missing) db.AddField("SysParameter", c->name, c->type);
    upgrade.Commit();
  }
  // The first result was fetched before the columns existed, so the row is read again to include
  // them.
  if (added && !db.ExctSql(sql, rs)) return 0;
  if (rs.IsEOF()) return 0;  // a file always carries its one row

  SysParameter* rec = new SysParameter;
  pSysParameter = rec;
  LoadParnet(rec->PartnerHead, rec->PartnerTail);
  LoadCommission(rec->CommissionHead, rec->CommissionTail);

  rec->MYGUID = RStr(rs, "MYGUID");
  // A file without an identifier gets one on its first load. It is stored at once, so later opens
  // find the same value.
  if (rec->MYGUID.empty()) {
    rec->MYGUID = CDateBise::newGUID();
    db.ExecuteSql("UPDATE SysParameter SET [MYGUID]=?", {rec->MYGUID});
  }
  rec->title = RStr(rs, "title");
  // The column is added without a default, so a file that has just received it counts as format 0
  // and goes through the conversion below.
  rec->datFormat = B(RInt(rs, "datFormat", 0));
  rec->Group = RInt(rs, "Group", 0);

  // The oldest files keep organisers as free text; they become list entries
  // once, together with the format mark, so a failure half-way converts
  // nothing and the next open tries again.
  if (rec->datFormat == 0) {
    CDbTransaction tr(db);
    bool ok = true;
    for (const OldOrganColumn& c : kOldOrganColumns) {
      if (c.optional && db.FindField(rs, c.column) < 0) continue;
      const DbValue& v = rs.Value(c.column);
      if (v.IsNull() || me::Trim(v.AsString()).empty()) continue;
      // A failure is remembered but the loop goes on; the whole transaction is rolled back
      // afterwards.
      if (!sysDatFormat(v.AsString(), c.role, c.toCommission, rec)) ok = false;
    }
    // The mark is written only if every entry was stored, and inside the same transaction, so
    // entries and mark reach the file together.
    ok = ok && db.ExecuteSql("UPDATE SysParameter SET [datFormat]=?", {1}) != 0;
    if (ok && tr.Commit()) {
      rec->datFormat = 1;
    } else {
      tr.Rollback();
      // Entries stored in the rolled-back transaction do not exist: reload.
      ClearPartner();
      ClearCommission();
      LoadParnet(rec->PartnerHead, rec->PartnerTail);
      LoadCommission(rec->CommissionHead, rec->CommissionTail);
    }
  }

  if (rs.IsNull("about"))
    rec->about = pf::LoadStr(kDefaultAboutText);
  else
    rec->about = RStr(rs, "about");

  rec->iScale = B(RInt(rs, "iScale"));
  rec->bTroop = RBool(rs, "bTroop");
  rec->bTmcType = B(RInt(rs, "bTmcType"));
  rec->iThs = static_cast<short>(RInt(rs, "iThs"));
  rec->iThs1 = static_cast<short>(RInt(rs, "iThs1"));
  rec->iTheSele = B(RInt(rs, "iTheSele"));
  rec->iThsType = B(RInt(rs, "iThsType"));
  rec->bChampion = RBool(rs, "bChampion");
  rec->bTdPtf = RBool(rs, "bTdPtf");
  rec->GroupSum = RBool(rs, "GroupSum");
  rec->bRangeSel = RBool(rs, "bRangeSel");
  rec->compositorType = B(RInt(rs, "compositorType"));

  rec->webLoginName = RStr(rs, "webLoginName");
  WebLoginName = rec->webLoginName;
  rec->event_id = RInt(rs, "event_id");
  rec->linkMan = RStr(rs, "linkMan");
  rec->contact = RStr(rs, "contact");
  rec->webAddName = RStr(rs, "webAddName");

  rec->province_id = RInt(rs, "province_id");
  // A province id of 0 means that the record has no address of its own. The first group's venue is
  // then copied into the record in memory; the file is not changed here.
  if (rec->province_id != 0) {
    rec->province_Txt = RStr(rs, "province_Txt");
    rec->city_Txt = RStr(rs, "city_Txt");
    rec->city_id = RInt(rs, "city_id");
    rec->county_Txt = RStr(rs, "county_Txt");
    rec->county_id = RInt(rs, "county_id");
    rec->add = RStr(rs, "add");
  } else if (GroupHead) {
    const fGroup* g = GroupHead;
    rec->province_id = g->Match.province_id;
    rec->province_Txt = g->Match.province_Txt;
    rec->city_id = g->Match.city_id;
    rec->city_Txt = g->Match.city_Txt;
    rec->county_id = g->Match.county_id;
    rec->county_Txt = g->Match.county_Txt;
    rec->add = g->add;
  }

  rec->type = RInt(rs, "type");
  rec->under = RInt(rs, "under");
  rec->platform_id = RInt(rs, "platform_id");
  rec->start_rank = RFloat(rs, "start_rank");
  rec->filter_Type = B(RInt(rs, "filter_Type"));
  rec->filter_value = RFloat(rs, "filter_value");
  rec->filterTab_Type = B(RInt(rs, "filterTab_Type"));
  rec->required_matches = static_cast<short>(RInt(rs, "required_matches", -1));
  rec->eventType = RInt(rs, "eventType");

  // This is a reference, so the bytes are handed to Logo before the record set is closed.
  const DbValue::Bytes& logo = rs.GetBlob("Logo");
  if (!logo.empty()) rec->Logo.Assign(logo.data(), static_cast<unsigned int>(logo.size()));
  rs.Close();

  rec->pCurGroup = nullptr;
  for (fGroup* g = GroupHead; g; g = g->next) {
    if (g->id == rec->Group) {
      rec->pCurGroup = g;
      break;
    }
  }
  // A file whose stored group is gone (or never written) opens its first
  // group; the number follows, so every later look-up by it finds that group.
  if (!rec->pCurGroup) rec->pCurGroup = GroupHead;
  // With groups 3 and 5 and a stored 7, the record now says 3. The row in the file keeps its 7
  // here.
  if (rec->pCurGroup) rec->Group = rec->pCurGroup->id;
  return 1;
}

// Brings the separators to ";" and makes one numbered entry of each piece: "A,B" gives A as number
// 1 and B as number 2. Blank text or a null record returns false without storing anything.
bool CMainDataSever::sysDatFormat(const std::string& text, unsigned char iType, unsigned char toCommission,
                                  SysParameter* rec) {
  if (me::Trim(text).empty() || !rec) return false;
  std::string t = text;
  // "\r\n" has to come before "\n"; the other way round a "\r" would stay at the end of each name.
  for (const char* sep : {"\r\n", "\n", ",", "，", "、"}) ReplaceAll(t, sep, ";");
  std::vector<std::string> parts;
  SplitString(parts, t, ';');
  bool saved = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Generic, because the two entry types share these field names but not a type. The number is a
    // BYTE, so it wraps after 255.
    auto fill = [&](auto* e) {
      e->number = static_cast<BYTE>(i + 1);
      e->iType = iType;
      e->name = parts[i];
      return e;
    };
    if (toCommission) {
      auto* e = fill(new Event_commission);
      // The save stands on the left of &&, so it still runs for the remaining entries after one
      // has failed.
      saved = SaveCommission(e) && saved;
      // The entry is linked even if saving failed; the caller then clears and reloads both lists.
      addCommission(e);
    } else {
      auto* e = fill(new Event_partner);
      saved = SavePartner(e) && saved;
      AddPartner(e);
    }
  }
  // False also when an entry could not be stored, so that the caller keeps
  // the old text for the next open instead of losing it.
  return saved;
}

// The record itself goes last: DeleRoots reaches the roster through pSysParameter and does nothing
// once that is null. The lists hold plain pointers, so their elements are deleted one by one
// before the lists are emptied. Having no record counts as success.
int CMainDataSever::DeleSysParameter() {
  SysParameter* rec = pSysParameter;
  if (!rec) return 1;
  DeleRoots();  // the team rosters with their officials
  rec->Logo.Clear();
  ClearPartner();
  ClearCommission();
  for (Echessboard_data* b : rec->Eboards) delete b;  // each frees its clocks
  rec->Eboards.RemoveAll();
  for (rating_min* m : rec->RatingMins) delete m;
  rec->RatingMins.RemoveAll();
  for (RatingScore_K* k : rec->KSections) delete k;
  rec->KSections.RemoveAll();
  delete rec;
  pSysParameter = nullptr;
  return 1;
}
