// Partner units and committee members: tables Event_partner and
// Event_commission, kept as two ordered lists on the competition record.
#include "DbRead.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"

using me::RInt;
using me::RStr;

namespace {

// The two tables differ only in their name and their second text column.
struct PartnerTable {
  // Table and column names cannot be bound as SQL parameters, so the functions below splice these
  // strings into their statements and bind only the values.
  const char* table;
  // Must name the column that SecondText returns for the entry type used with this table: webSite
  // for Event_partner, tel for Event_commission.
  const char* textColumn;
  const char* create;
};

const PartnerTable kPartnerTable = {
    "Event_partner", "webSite",
    "Create TABLE Event_partner\t\t\t(\t\t\t\t[id] AUTOINCREMENT,\t\t\t\t[number] BYTE not null default 0,"
    "\t\t\t\t[iType] SMALLINT not null default 0,\t\t\t\t[name] VARCHAR,\t\t\t\t[webSite] VARCHAR,"
    "\t\t\t\t[isDel] BIT not null default false,\t\t\t\t[webID] INTEGER not null default 0,"
    "\t\t\t\tprimary key (id)\t\t\t);"};
const PartnerTable kCommissionTable = {
    "Event_commission", "tel",
    "Create TABLE Event_commission\t\t\t(\t\t\t\t[id] AUTOINCREMENT,\t\t\t\t[number] BYTE not null default 0,"
    "\t\t\t\t[iType] SMALLINT  not null default 0,\t\t\t\t[name] VARCHAR,\t\t\t\t[tel] VARCHAR,"
    "\t\t\t\t[isDel] BIT not null default false,\t\t\t\t[webID] INTEGER not null default 0,"
    "\t\t\t\tprimary key (id)\t\t\t)"};

// Left without a general definition on purpose of the two specializations below: a third entry
// type needs its own, or the program does not link.
template <class T>
std::string& SecondText(T* e);
template <>
std::string& SecondText(Event_partner* e) {
  return e->webSite;
}
template <>
std::string& SecondText(Event_commission* e) {
  return e->tel;
}

// Within a role entries keep ascending numbers, equal numbers in arrival
// order; entries of different roles keep their arrival order.
template <class T>
void InsertOrdered(T*& head, T*& tail, T* e) {
  // Finds the first entry of the same role with a higher number. With (role 1, no. 1), (role 1,
  // no. 3), (role 2, no. 1) in the list, a new (role 1, no. 2) goes before no. 3. A new (role 2,
  // no. 5) finds none, so before ends null and the entry goes last.
  T* before = head;
  while (before && !(before->iType == e->iType && before->number > e->number)) before = before->next;
  LinkBefore(head, tail, e, before);
}


// Creates the table if it is missing, adjusts its columns, then adds one entry per row not marked
// deleted. The list is not emptied first, so loading twice into the same list doubles its entries
// unless it is cleared in between.
template <class T>
bool LoadTable(CDateBise& db, const PartnerTable& t, T*& head, T*& tail) {
  if (!db.FindFromName(t.table) && !db.ExecuteSql(t.create)) return false;
  // No ORDER BY is needed for the numbers: InsertOrdered sorts each role as the rows arrive.
  const std::string sql = std::string("SELECT * FROM ") + t.table + " WHERE isDel=0";
  DbRecordset rs;
  if (!db.ExctSql(sql, rs)) return false;
  bool changed = false;
  if (db.FindField(rs, "number") < 0) {
    db.AddField(t.table, "number", "BYTE not null default 0");
    changed = true;
  }
  if (db.FindField(rs, "iType") >= 0 && db.GetFieldType(rs, "iType") != 2) {
    rs.Close();
    db.ColumnField(t.table, "iType", "SMALLINT");
    changed = true;
  }
  // The query must run again after a column change: rs may have been closed above, and the rows
  // must be read with the new columns.
  if (changed && !db.ExctSql(sql, rs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    T* e = new T;
    e->id = RInt(rs, "id");
    e->number = static_cast<BYTE>(RInt(rs, "number"));
    e->iType = static_cast<unsigned short>(RInt(rs, "iType"));
    e->webID = RInt(rs, "webID");
    e->name = RStr(rs, "name");
    SecondText(e) = RStr(rs, t.textColumn);
    InsertOrdered(head, tail, e);
  }
  return true;
}

// Inserts a new row (reading back its id, so that a later save updates it and
// a later delete finds it) or updates the row of the entry's id.
template <class T>
bool SaveEntry(CDateBise& db, const PartnerTable& t, T* e) {
  const std::string table = t.table;
  // The order matches the placeholders of both statements below; the UPDATE needs one more value,
  // the id for its WHERE, which is appended last.
  DbParams values = {static_cast<int>(e->number), static_cast<int>(e->iType), e->name, SecondText(e),
                     e->webID};
  if (e->id != 0) {
    DbValue found;
    // An id whose row is gone makes the save fail instead of passing as an update that touched
    // nothing.
    if (db.QueryValue("SELECT id FROM " + table + " WHERE ((id=?))", {e->id}, found) != 1) return false;
    values.reserve(values.size() + 1);
    values.emplace_back(e->id);
    return db.ExecuteSql("UPDATE [" + table + "] SET [number]=?,[iType]=?,[name]=?,[" + t.textColumn +
                             "]=?,[webID]=? WHERE [id]=?",
                         values) != 0;
  }
  if (!db.ExecuteSql("INSERT INTO [" + table + "]([number],[iType],[name],[" + t.textColumn +
                         "],[webID]) VALUES (?,?,?,?,?)",
                     values))
    return false;
  e->id = static_cast<int>(db.LastInsertId());
  return true;
}

// The row goes first and the list entry second, so a failed statement leaves the entry linked and
// usable. On success e is freed and the caller must drop its pointer.
template <class T>
bool DeleteEntry(CDateBise& db, const PartnerTable& t, T*& head, T*& tail, T* e) {
  const std::string table = t.table;
  int ok;
  if (e->id == 0)
    ok = 1;  // never stored: nothing to remove from the file
  else if (e->webID != 0)
    ok = db.ExecuteSql("UPDATE [" + table + "] SET [isDel]=-1 WHERE [id]=?", {e->id});
  else
    ok = db.ExecuteSql("DELETE FROM [" + table + "] WHERE [id]=?", {e->id});
  if (!ok) return false;
  Unlink(head, tail, e);
  delete e;
  return true;
}

// Joins names in list order: A (role 1), B (role 2), C (role 1) give "A,C" for role 1, and an
// unused role gives an empty string.
template <class T>
std::string RoleNames(const T* head, int iType) {
  std::string out;
  for (const T* e = head; e; e = e->next) {
    if (e->iType != iType) continue;
    if (!out.empty()) out += ",";
    out += e->name;
  }
  return out;
}

}  // namespace

bool CMainDataSever::LoadParnet(Event_partner*& head, Event_partner*& tail) {
  return pDateBise && LoadTable(*pDateBise, kPartnerTable, head, tail);
}

bool CMainDataSever::LoadCommission(Event_commission*& head, Event_commission*& tail) {
  return pDateBise && LoadTable(*pDateBise, kCommissionTable, head, tail);
}

// Only links the entry, without writing a row; SavePartner does that. After true the list owns p,
// after false the caller still does.
bool CMainDataSever::AddPartner(Event_partner* p) {
  if (!p || !pSysParameter) return false;
  InsertOrdered(pSysParameter->PartnerHead, pSysParameter->PartnerTail, p);
  return true;
}

bool CMainDataSever::addCommission(Event_commission* p) {
  if (!p || !pSysParameter) return false;
  InsertOrdered(pSysParameter->CommissionHead, pSysParameter->CommissionTail, p);
  return true;
}

// Writes the row but does not move the entry, so a changed number takes effect in the list order
// only after a reload.
bool CMainDataSever::SavePartner(Event_partner* p) {
  return p && pDateBise && SaveEntry(*pDateBise, kPartnerTable, p);
}

bool CMainDataSever::SaveCommission(Event_commission* p) {
  return p && pDateBise && SaveEntry(*pDateBise, kCommissionTable, p);
}

bool CMainDataSever::delPartner(Event_partner* p) {
  if (!p || !pSysParameter || !pDateBise) return false;
  return DeleteEntry(*pDateBise, kPartnerTable, pSysParameter->PartnerHead, pSysParameter->PartnerTail, p);
}

bool CMainDataSever::delCommission(Event_commission* p) {
  if (!p || !pSysParameter || !pDateBise) return false;
  return DeleteEntry(*pDateBise, kCommissionTable, pSysParameter->CommissionHead,
                     pSysParameter->CommissionTail, p);
}

// Empties the list in memory only; the stored rows remain and can be loaded again.
bool CMainDataSever::ClearPartner() {
  if (!pSysParameter) return false;
  FreeChain(pSysParameter->PartnerHead, pSysParameter->PartnerTail);
  return true;
}

bool CMainDataSever::ClearCommission() {
  if (!pSysParameter) return false;
  FreeChain(pSysParameter->CommissionHead, pSysParameter->CommissionTail);
  return true;
}

std::string CMainDataSever::GetPartnerStr(int iType) {
  return pSysParameter ? RoleNames(pSysParameter->PartnerHead, iType) : std::string();
}

std::string CMainDataSever::GetCommissionStr(int iType) {
  return pSysParameter ? RoleNames(pSysParameter->CommissionHead, iType) : std::string();
}
