// Team rosters: the officials of every team name used by marked entrants,
// kept in tables troop and troopS and hung on the competition record.
#include <map>
#include <vector>

#include "DbRead.h"
#include "Trim.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"
#include "platform/strings.h"

namespace {

const char* const kTroopCreate =
    "Create TABLE troop([id]  AUTOINCREMENT,[name] VARCHAR(50),primary key (id));";
const char* const kTroopSCreate =
    "Create TABLE troopS([id]  AUTOINCREMENT,[troopID] INTEGER not null default 0,[name] VARCHAR(50),"
    "[TEL] VARCHAR(20),[type] SMALLINT not null default 0,primary key (id));";

bool EnsureRosterTables(CDateBise& db) {
  if (!db.FindFromName("troop") && !db.ExecuteSql(kTroopCreate)) return false;
  if (!db.FindFromName("troopS") && !db.ExecuteSql(kTroopSCreate)) return false;
  return true;
}

}  // namespace

void CMainDataSever::LoadRoots() {
  DeleRoots();
  if (!pDateBise || !pSysParameter) return;
  DbRecordset rs;
  // Team names of marked, live entrants of every group, fewest entrants first.
  if (!pDateBise->ExctSql(
          "SELECT achievement.troop, Count(achievement.troop) AS su FROM achievement "
          "INNER JOIN [Group] ON achievement.[Group] = [Group].id "
          "WHERE achievement.bTroop<>0 AND IFNULL(achievement.isDel,0)=0 "
          "GROUP BY achievement.troop ORDER BY Count(achievement.troop), achievement.troop",
          rs))
    return;
  const std::string& individual = pf::LoadStr(272);
  CListEx<tRoop*>& roster = pSysParameter->Roster;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const std::string name = me::Trim(me::RStr(rs, "troop"), " \t");
    const int su = me::RInt(rs, "su");
    if (name.empty() || name == "--" || name == individual || name == "NULL") continue;
    // Names that differ only in surrounding blanks are one team.
    tRoop* same = nullptr;
    for (tRoop* r : roster)
      if (r->name == name) same = r;
    if (same) {
      same->su += su;
      continue;
    }
    auto* r = new tRoop;
    r->name = name;
    r->su = su;
    LoadToopMem(r);
    roster.AddTail(r);
  }
  rs.Close();
}

void CMainDataSever::LoadToopMem(tRoop* r) {
  if (!r || !pDateBise || !EnsureRosterTables(*pDateBise)) return;
  DbRecordset rs;
  if (!pDateBise->ExctSql(
          "SELECT troop.id AS tid, troopS.id AS sid, troopS.name AS name, troopS.TEL AS TEL, "
          "troopS.type AS type FROM troop LEFT JOIN troopS ON troopS.troopID = troop.id "
          "WHERE troop.name=? ORDER BY troopS.type, troopS.id",
          {r->name}, rs))
    return;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    // Should a name have several roster rows, officials are added to the
    // oldest one; the officials of all of them are shown.
    const int tid = me::RInt(rs, "tid");
    if (!rs.IsNull("tid") && (r->id == 0 || tid < r->id)) r->id = tid;
    if (rs.IsNull("sid")) continue;  // a roster row without officials
    auto* o = new tRoops;
    o->id = me::RInt(rs, "sid");
    if (!rs.IsNull("name")) o->name = me::RStr(rs, "name");
    if (!rs.IsNull("TEL")) o->TEL = me::RStr(rs, "TEL");
    if (!rs.IsNull("type")) o->type = static_cast<unsigned char>(me::RInt(rs, "type"));
    r->Members.AddTail(o);
  }
  rs.Close();
}

bool CMainDataSever::UpdataRoots() {
  if (!pSysParameter) return true;
  if (!pDateBise || !EnsureRosterTables(*pDateBise)) return false;
  CDateBise& db = *pDateBise;

  // Everything is written first and the list changed only once the file has
  // taken all of it, so a failure leaves both as they were and the dialog's
  // edits can be written again.
  std::map<tRoop*, int> rosterIds;
  std::map<tRoops*, int> officialIds;
  std::vector<std::pair<tRoop*, tRoops*>> removed;

  CDbTransaction tx(db);
  if (!tx.Active()) return false;
  CListEx<tRoop*>& roster = pSysParameter->Roster;
  for (auto rit = roster.rbegin(); rit != roster.rend(); ++rit) {
    tRoop* r = *rit;
    for (auto oit = r->Members.rbegin(); oit != r->Members.rend(); ++oit) {
      tRoops* o = *oit;
      if (o->bDel) {
        if (o->id != 0 && !db.ExecuteSql("DELETE FROM troopS WHERE ([id]=?)", {o->id})) return false;
        removed.emplace_back(r, o);
        continue;
      }
      if (o->id != 0) {
        if (!db.ExecuteSql("UPDATE troopS SET [name]=?,[TEL]=?,[type]=? WHERE ([id]=?)",
                           {o->name, o->TEL, int(o->type), o->id}))
          return false;
        continue;
      }
      int rid = rosterIds.count(r) ? rosterIds[r] : r->id;
      if (rid == 0) {
        DbRecordset found;
        if (!db.ExctSql("SELECT id FROM troop WHERE name=? ORDER BY id LIMIT 1", {r->name}, found))
          return false;
        if (found.MoveFirst() && !found.IsEOF()) {
          rid = me::RInt(found, "id");
        } else {
          if (!db.ExecuteSql("INSERT INTO troop([name]) VALUES (?)", {r->name})) return false;
          rid = static_cast<int>(db.LastInsertId());
        }
        if (rid == 0) return false;
        rosterIds[r] = rid;
      }
      if (!db.ExecuteSql("INSERT INTO troopS([troopID],[name],[TEL],[type]) VALUES (?,?,?,?)",
                         {rid, o->name, o->TEL, int(o->type)}))
        return false;
      // Read back, so that a second write before the next load updates the
      // row instead of adding the official again.
      officialIds[o] = static_cast<int>(db.LastInsertId());
    }
  }
  if (!tx.Commit()) return false;

  for (auto& [r, id] : rosterIds) r->id = id;
  for (auto& [o, id] : officialIds) o->id = id;
  for (auto& [r, o] : removed) {
    r->Members.remove(o);
    delete o;
  }
  return true;
}

void CMainDataSever::DeleRoots() {
  if (!pSysParameter) return;
  CListEx<tRoop*>& roster = pSysParameter->Roster;
  while (!roster.IsEmpty()) delete roster.RemoveHead();  // each frees its officials
}
