// Groups: upgrading table [Group] of older files and loading every group.
#include "DbRead.h"
#include "Schema.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"

#include <optional>
#include <string_view>
#include <vector>

using me::RBool;
using me::RDate;
using me::RFloat;
using me::RInt;
using me::RStr;

namespace {

// Columns added to [Group] after its first version, in the order they are
// added (older files gain them on open).
const me::AddColumn kGroupColumns[] = {
    {"ordinal", "SMALLINT not null default 0"},
    {"RankStart", "BYTE not null default 0"},
    {"RankStart1", "BYTE not null default 0"},
    {"bArrangeLj", "BYTE not null default 0"},
    {"bArrangeLy", "BYTE not null default 0"},
    {"bVictory", "BYTE not null default 0"},
    {"bVictory1", "BYTE not null default 0"},
    {"iThs1", "SMALLINT not null default 0"},
    {"iTheSele", "BYTE not null default 0"},
    {"bDecreWay", "BYTE not null default 0"},
    {"bNumberPm", "BYTE not null default 0"},
    {"bNumberPm1", "BYTE not null default 0"},
    {"iMaximal1", "SMALLINT not null default 1"},
    {"iMinimum1", "SMALLINT not null default 1"},
    {"bGmcType1", "BYTE not null default 0"},
    {"bSex1", "BIT not null default False"},
    {"ifbjb1", "SMALLINT not null default 0"},
    {"bSumScore1", "BYTE not null default 0"},
    {"bBoutNull1", "BIT not null default False"},
    {"bBoutNullType1", "BYTE not null default 0"},
    {"fBoutNulldat1", "SINGLE not null default 0"},
    {"fide1", "BYTE not null default 0"},
    {"warning_kf1", "BIT not null default False"},
    {"warning_type1", "BYTE not null default 0"},
    {"warning_dat1", "SINGLE not null default 0"},
    {"bPtf1", "BIT not null default False"},
    {"sPtfFormat1", "VARCHAR"},
    {"bDecrement1", "BIT not null default False"},
    {"bDecrMethod1", "BYTE not null default 0"},
    {"bDecrType1", "BYTE not null default 0"},
    {"fide", "BYTE not null default 0"},
    {"sTrxh", "VARCHAR"},
    {"warning_kf", "BIT not null default False"},
    {"warning_type", "BYTE not null default 0"},
    {"warning_dat", "SINGLE not null default 0"},
    {"bNullDn", "BIT not null default False"},
    {"bOnly", "BIT not null default False"},
    {"datFormat", "BYTE"},
    {"jusum", "BYTE not null default 0"},
    {"victory_c", "SINGLE not null default 2.0"},
    {"deuce_c", "SINGLE not null default 1.0"},
    {"fail_c", "SINGLE not null default 0.0"},
    {"victory_h", "SINGLE not null default 2.0"},
    {"deuce_h", "SINGLE not null default 1.0"},
    {"fail_h", "SINGLE not null default 0.0"},
    {"AuExMcBoutScore", "SMALLINT not null default 0"},
    {"AuExMcBoutTerm", "BYTE not null default 0"},
    {"AuExMcBout", "BYTE not null default 0"},
    {"AuExBoutScore", "SINGLE not null default 0"},
    {"AuExBoutTerm", "BYTE not null default 0"},
    {"AuExBout", "BYTE not null default 0"},
    {"AuExforfei", "BYTE not null default 0"},
    {"AutoExit", "BIT not null default False"},
    {"StartTime", "DATETIME not null default Date()"},
    {"EndTime", "DATETIME not null default Date()"},
    {"MYGUID", "VARCHAR(64)"},
    {"BsType", "SMALLINT not null default 0"},
    {"ToopType", "SMALLINT not null default 0"},
    {"bXhIco", "BYTE not null default 0"},
    {"bTowXh", "BYTE not null default 0"},
    {"bChampion", "BIT not null default False"},
    {"bBoutNull", "BIT not null default False"},
    {"bBoutNullType", "BYTE not null default 0"},
    {"fBoutNulldat", "SINGLE"},
    {"bSmallMar", "BYTE"},
    {"bDecrement", "BIT not null default False"},
    {"bDecrMethod", "BYTE not null default 0"},
    {"bDecrType", "BYTE not null default 0"},
    {"bSex", "BIT  not null default False"},
    {"ifbjb", "SMALLINT not null default 0"},
    {"bTdPtf", "BIT not null default False"},
};
// Adding or removing a column stops the build until this number is changed to match.
static_assert(std::size(kGroupColumns) == 71);

// Columns whose type changed after their first version: retyped when the
// file still declares another type (ADO type numbers).
struct Retype {
  const char* name;
  // The type number GetFieldType must report for the column to be left alone: 17 goes with BYTE
  // and 4 with SINGLE in the table below.
  int adoType;
  const char* type;
};
// fide and fide1 are also in kGroupColumns. A file without them gets them added there with the
// right type; one that has them under another type is retyped here.
const Retype kGroupRetypes[] = {
    {"fide", 17, "BYTE not null default 0"},
    {"fide1", 17, "BYTE not null default 0"},
    {"victory", 4, "SINGLE not null default 2"},
    {"deuce", 4, "SINGLE not null default 1"},
    {"fail", 4, "SINGLE not null default 0"},
};

// Keeps the low eight bits: 256 would become 0. VetGroups refuses a datFormat outside 0 to 255 for
// this reason.
BYTE B(int v) { return static_cast<BYTE>(v); }
short S(int v) { return static_cast<short>(v); }

// Copies one row as stored, with defaults for NULL columns. Values that depend on each other or
// need a range are put right afterwards in LoadGroup, so the result is not ready for use on its
// own.
void ReadGroupRow(const DbRecordset& rs, fGroup* g) {
  g->id = RInt(rs, "id");
  // NULL gives 0, the mark VetGroups treats as the first file format.
  g->datFormat = B(RInt(rs, "datFormat"));
  g->MYGUID = RStr(rs, "MYGUID");
  g->name = RStr(rs, "name", "--");
  g->add = RStr(rs, "add", "--");
  g->time = RStr(rs, "time", "--");
  // Taken once, so that a row with neither date gets the same moment for its start and its end.
  SYSTEMTIME now = me::LocalNow();
  g->StartTime = RDate(rs, "StartTime", now);
  g->EndTime = RDate(rs, "EndTime", now);
  g->Bout = S(RInt(rs, "Bout"));
  g->doneBout = S(RInt(rs, "doneBout"));
  g->BpFormat = S(RInt(rs, "BpFormat"));
  g->BpType = S(RInt(rs, "BpType"));
  g->BsType = S(RInt(rs, "BsType"));
  g->ToopType = S(RInt(rs, "ToopType"));
  g->bXhIco = B(RInt(rs, "bXhIco"));
  g->bTowXh = B(RInt(rs, "bTowXh"));
  // Flags hold -1 for true, so test them against zero and not against 1.
  g->bNullDn = RBool(rs, "bNullDn");
  g->bOnly = RBool(rs, "bOnly");
  g->BoutExit = RBool(rs, "BoutExit");
  g->AutoExit = RBool(rs, "AutoExit");
  g->AuExforfei = B(RInt(rs, "AuExforfei"));
  g->AuExBout = B(RInt(rs, "AuExBout"));
  g->AuExBoutTerm = B(RInt(rs, "AuExBoutTerm"));
  g->AuExBoutScore = RFloat(rs, "AuExBoutScore");
  g->AuExMcBout = B(RInt(rs, "AuExMcBout"));
  g->AuExMcBoutTerm = B(RInt(rs, "AuExMcBoutTerm"));
  g->AuExMcBoutScore = RInt(rs, "AuExMcBoutScore");
  g->bArrangeLj = B(RInt(rs, "bArrangeLj"));
  g->bArrangeLy = B(RInt(rs, "bArrangeLy"));
  g->jusum = B(RInt(rs, "jusum"));
  // The defaults 2, 1 and 0 are also written in the column types above and in the COALESCE of
  // LoadGroup; change them together, or a NULL will score differently before and after an upgrade.
  g->victory = RFloat(rs, "victory", 2.0f);
  g->deuce = RFloat(rs, "deuce", 1.0f);
  g->fail = RFloat(rs, "fail", 0.0f);
  g->victory_h = RFloat(rs, "victory_h", 2.0f);
  g->deuce_h = RFloat(rs, "deuce_h", 1.0f);
  g->fail_h = RFloat(rs, "fail_h", 0.0f);
  g->victory_c = RFloat(rs, "victory_c", 2.0f);
  g->deuce_c = RFloat(rs, "deuce_c", 1.0f);
  g->fail_c = RFloat(rs, "fail_c", 0.0f);
  g->bSumScore = B(RInt(rs, "bSumScore"));
  g->bVictory = B(RInt(rs, "bVictory"));
  g->bNumberPm = B(RInt(rs, "bNumberPm"));
  g->bBoutNull = RBool(rs, "bBoutNull");
  g->bBoutNullType = B(RInt(rs, "bBoutNullType"));
  g->fBoutNulldat = RFloat(rs, "fBoutNulldat");
  g->fide = B(RInt(rs, "fide"));
  g->warning_kf = RBool(rs, "warning_kf");
  g->warning_type = B(RInt(rs, "warning_type"));
  g->warning_dat = RFloat(rs, "warning_dat");
  g->iMaximal = S(RInt(rs, "iMaximal"));
  g->iMinimum = S(RInt(rs, "iMinimum"));
  g->bGmcType = B(RInt(rs, "bGmcType"));
  // NULL counts as true here: it gives 1 while a stored true gives -1, and both are nonzero.
  g->bPtf = RBool(rs, "bPtf", 1);
  g->bSex = RBool(rs, "bSex");
  g->ifbjb = S(RInt(rs, "ifbjb"));
  // The text may hold tie-break names or numbers; LoadGroup turns it into numbers.
  g->sPtfFormat = RStr(rs, "sPtfFormat");
  // NULL gives 1, but the column is added with default 0, so upgraded rows arrive as 0 and are
  // raised to 1 in LoadGroup.
  g->RankStart = RInt(rs, "RankStart", 1);
  g->bDecrement = RBool(rs, "bDecrement");
  g->bDecreWay = B(RInt(rs, "bDecreWay"));
  g->bDecrMethod = B(RInt(rs, "bDecrMethod"));
  g->bDecrType = B(RInt(rs, "bDecrType"));
  g->bTroop = RBool(rs, "bTroop");
  g->sTrxh = RStr(rs, "sTrxh");
  g->bTmcType = B(RInt(rs, "bTmcType"));
  g->iThs = S(RInt(rs, "iThs"));
  g->iThs1 = S(RInt(rs, "iThs1"));
  g->iTheSele = B(RInt(rs, "iTheSele"));
  g->iThsType = B(RInt(rs, "iThsType"));
  g->bChampion = RBool(rs, "bChampion");
  g->bTdPtf = RBool(rs, "bTdPtf");
  g->iMaximal1 = S(RInt(rs, "iMaximal1"));
  g->iMinimum1 = S(RInt(rs, "iMinimum1"));
  g->bGmcType1 = B(RInt(rs, "bGmcType1"));
  g->bSex1 = RBool(rs, "bSex1");
  g->ifbjb1 = S(RInt(rs, "ifbjb1"));
  g->bSumScore1 = B(RInt(rs, "bSumScore1"));
  g->bVictory1 = B(RInt(rs, "bVictory1"));
  g->bNumberPm1 = B(RInt(rs, "bNumberPm1"));
  g->bBoutNull1 = RBool(rs, "bBoutNull1");
  g->bBoutNullType1 = B(RInt(rs, "bBoutNullType1"));
  g->fBoutNulldat1 = RFloat(rs, "fBoutNulldat1");
  g->fide1 = B(RInt(rs, "fide1"));
  g->warning_kf1 = RBool(rs, "warning_kf1");
  g->warning_type1 = B(RInt(rs, "warning_type1"));
  g->warning_dat1 = RFloat(rs, "warning_dat1");
  g->bPtf1 = RBool(rs, "bPtf1", 1);
  g->sPtfFormat1 = RStr(rs, "sPtfFormat1");
  g->RankStart1 = RInt(rs, "RankStart1", 1);
  g->bDecrement1 = RBool(rs, "bDecrement1");
  g->bDecrMethod1 = B(RInt(rs, "bDecrMethod1"));
  g->bDecrType1 = B(RInt(rs, "bDecrType1"));
  g->ordinal = S(RInt(rs, "ordinal"));
}

}  // namespace

// Brings the table structure up to date first, then reads the groups in ordinal order, corrects
// each one, loads its lists and links it. Returns 0 without a database, when a query on [Group]
// fails or when there is no group, and 1 otherwise.
int CMainDataSever::LoadGroup() {
  DeleGroup();
  if (!pDateBise) return 0;
  CDateBise& db = *pDateBise;

  if (!db.FindFromName("GroupParameter")) db.ExecuteSql(me::GroupParameterCreateSql());

  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM [Group] WHERE 0", rs)) return 0;  // the columns only
  // Differences are collected before anything is written, so a file that is already up to date
  // starts no upgrade transaction. The pointers lead into the static tables and keep their order.
  std::vector<const me::AddColumn*> missing;
  for (const me::AddColumn& c : kGroupColumns)
    if (db.FindField(rs, c.name) < 0) missing.push_back(&c);
  std::vector<const Retype*> retypes;
  for (const Retype& r : kGroupRetypes)
    if (db.FindField(rs, r.name) >= 0 && db.GetFieldType(rs, r.name) != r.adoType) retypes.push_back(&r);
  // The column listing is released before its table is altered; the rows are selected afresh
  // further down.
  rs.Close();
  if (!missing.empty() || !retypes.empty()) {
    // One transaction for the whole upgrade: one write to disk, not one per column.
    CDbTransaction upgrade(db);
    // fail_h stands after victory_h and deuce_h in kGroupColumns, so once it has been added all
    // three columns have had their turn and the copy can name them.
    bool addedSecondMover = false;
    for (const me::AddColumn* c : missing)
      if (db.AddField("Group", c->name, c->type) && std::string_view(c->name) == "fail_h") addedSecondMover = true;
    // New second-mover columns get their defaults in every existing row; a
    // group that scored differently must keep its own points for both sides.
    // Empty points of an old row stand for the loader's defaults: copied as
    // NULL they would break the NOT NULL columns and the copy for every row.
    if (addedSecondMover)
      db.ExecuteSql(
          "UPDATE [Group] SET [victory_h]=COALESCE([victory],2),[deuce_h]=COALESCE([deuce],1),"
          "[fail_h]=COALESCE([fail],0)");
    // Runs after the copy above, which fills the second-mover columns from the points as the file
    // held them.
    for (const Retype* r : retypes) db.ColumnField("Group", r->name, r->type);
    upgrade.Commit();
  }

  // Stays false when one of the three tables is absent or the count fails. A NULL group in
  // SysParameter equals no id, so the count is 0 and the flag becomes true.
  bool olderWizard = false;
  if (db.FindFromName("SysParameter") && db.FindFromName("Rival") && db.FindFromName("achievement")) {
    DbValue named;
    olderWizard = db.QueryValue("SELECT count(*) FROM [Group] WHERE id=(SELECT [Group] FROM SysParameter LIMIT 1)", {},
                                named) &&
                  named.AsInt(1) == 0;
  }
  if (!db.ExctSql("SELECT * FROM [Group] ORDER BY ordinal ", rs) || rs.IsEOF()) return 0;
  // New GUIDs of older rows go in one transaction, begun at the first one.
  std::optional<CDbTransaction> guids;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    fGroup* g = new fGroup;
    ReadGroupRow(rs, g);
    if (g->MYGUID.empty()) {
      if (!guids) guids.emplace(db);
      // Written back to the row, so that the group keeps the same GUID at the next open.
      g->MYGUID = CDateBise::newGUID();
      db.ExecuteSql("UPDATE [Group] SET [MYGUID]=? WHERE id=?", {g->MYGUID, g->id});
    }
    // Older wizards stored a new group with round 0 done instead of "no round
    // yet", in a file whose competition record names no group: such a group,
    // which holds not a single pairing, opens as not started. The file is
    // left as it is.
    if (g->doneBout == 0 && olderWizard) {
      // The inner join leaves out Rival rows that name no entrant. If the query fails, or one
      // record is found, doneBout stays 0.
      DbValue rivals;
      if (db.QueryValue("SELECT count(*) FROM Rival r INNER JOIN achievement a ON a.id=r.playid "
                        "WHERE a.[Group]=?",
                        {g->id}, rivals) &&
          rivals.AsInt(1) == 0)
        g->doneBout = -1;
    }
    // A nonzero ToopType needs a count of at least one; a missing or lower one becomes 2.
    if (g->iThs < 1 && g->ToopType != 0) g->iThs = 2;
    if (!g->sTrxh.empty()) SplitString(g->TrxhList, g->sTrxh, ',');
    // A zero sum is taken as second-mover points not set. With 0, 0, 0 stored and 3, 1, 0 for the
    // first mover, both sides get 3, 1, 0.
    if (g->victory_h + g->deuce_h + g->fail_h == 0.0f) {
      g->victory_h = g->victory;
      g->deuce_h = g->deuce;
      g->fail_h = g->fail;
    }
    // The accepted range is 1 to 100; 0 and 101 both become 1.
    if (g->RankStart < 1 || g->RankStart > 100) g->RankStart = 1;
    if (g->RankStart1 < 1 || g->RankStart1 > 100) g->RankStart1 = 1;
    // Changes the loaded group and not the file, so this runs at each load; numbers already in the
    // text pass through unchanged.
    g->sPtfFormat = PtfStrToNumber(g->sPtfFormat);
    g->sPtfFormat1 = PtfStrToNumber(g->sPtfFormat1);
    // The match, messages and points are looked up through the group or its id, so the row must
    // have been read before this.
    LoadfGroupMatch(g, g->Match);
    LoadBoutMess(g->id, &g->MessList);
    LoadBoutPoints(g->id, &g->UpPointsList);
    // Linked last, when its fields are corrected and its lists have been requested.
    LinkTail(GroupHead, GroupTail, g);
  }
  // Has a value if at least one row lacked a GUID; the commit waits until the loop has written
  // them all.
  if (guids) guids->Commit();
  return 1;
}

// Frees each group with what it owns. The lists hold raw pointers, so their entries are deleted
// one by one before the lists are emptied and the group itself goes.
int CMainDataSever::DeleGroup() {
  for (fGroup* g = GroupHead; g;) {
    // Read before the delete, since g->next is gone with g.
    fGroup* next = g->next;
    g->TrxhList.clear();
    for (BoutMess* m : g->MessList) delete m;
    g->MessList.RemoveAll();
    for (BoutUpPoints* u : g->UpPointsList) delete u;
    g->UpPointsList.RemoveAll();
    for (Chessclock_sd_Basics* c : g->Match.ClockList) delete c;
    g->Match.ClockList.RemoveAll();
    delete g;
    g = next;
  }
  // Both ends are reset, so that the next LinkTail starts a new chain and does not attach to a
  // freed group.
  GroupHead = GroupTail = nullptr;
  // The current group was one of those freed or is no longer in the list; code that needs one must
  // choose it again after this call.
  if (pSysParameter) pSysParameter->pCurGroup = nullptr;
  return 1;
}
