// Writing imported entrants.
#include "rosterimport/RosterWriter.h"

#include <cmath>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"

namespace ri {

// Reduces a group name to a key for comparison by dropping white space anywhere in it, so "U16 A"
// and "U16A" are the same group.
std::string GroupKey(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') continue;
    // The full-width space takes three bytes in UTF-8; skipping two here and one in the loop
    // header passes all of it.
    if (name.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

RosterWriter::RosterWriter(CMainDataSever& dm) : dm_(dm) {}

// Finds or creates the tally for a group name. The reference points into tallies_, which a later
// call may extend, so Run looks it up afresh for each entrant.
DlGroupMess& RosterWriter::FindGroupTally(const std::string& groupName) {
  std::string key = GroupKey(groupName);
  // Without a group name the entrant goes to the current group: the one pCurGroup points to, or
  // else the one whose id is CurGroupID.
  if (key.empty()) {
    const fGroup* cur = dm_.pSysParameter ? dm_.pSysParameter->pCurGroup : nullptr;
    for (fGroup* g = dm_.GroupHead; !cur && g; g = g->next)
      if (g->id == dm_.CurGroupID) cur = g;
    if (cur) key = GroupKey(cur->name);
  }
  for (DlGroupMess& t : tallies_)
    if (t.name == key) return t;
  DlGroupMess t;
  t.name = key;
  // The first group with this key wins. With no match pGroup stays null, and WriteEntry refuses
  // the entrants.
  for (fGroup* g = dm_.GroupHead; g && !t.pGroup; g = g->next)
    if (GroupKey(g->name) == key) t.pGroup = g;
  tallies_.push_back(t);
  return tallies_.back();
}

// Reports the row and no more; the counting is done in Run.
void RosterWriter::Fail(const ImportEntry& e, const std::string& reason) {
  if (onFailed) onFailed(FailedRow{e.name, e.troop, e.IDNumber, reason});
}

// Returns 0 when written, -1 when the entrant is refused before any write, and -2 when the
// database fails. On -1 the run goes on; on -2 Run rolls back and stops writing.
int RosterWriter::WriteEntry(const ImportEntry& e, DlGroupMess& tally) {
  fGroup* g = tally.pGroup;
  if (!g) {
    Fail(e, Fill(Str(344), tally.name));
    return -1;
  }
  if (g->doneBout >= 0) {
    Fail(e, Fill(Str(345), tally.name));
    return -1;
  }
  CDateBise& db = *dm_.pDateBise;
  std::string sql = "SELECT id FROM achievement WHERE [Group]=? AND name=?";
  DbParams params{g->id, e.name};
  // Each detail given narrows the search for a duplicate. The same name in another troop is let
  // through, but a name with neither troop nor IDNumber clashes with any live entrant of that name
  // in the group.
  if (!e.troop.empty()) {
    sql += " AND troop=?";
    params.push_back(e.troop);
  }
  if (!e.IDNumber.empty()) {
    sql += " AND IDNumber=?";
    params.push_back(e.IDNumber);
  }
  sql += " AND iType=0 AND (isDel IS NULL OR isDel=0) LIMIT 1";
  {
    DbRecordset rs;
    if (!db.ExctSql(sql, params, rs) || !rs.IsOpen()) return -2;
    if (rs.GetRecordCount() > 0) {
      Fail(e, Fill(Str(346), g->name));
      return -1;
    }
  }
  // Such groups also need a row with iType 1 named after the troop; it is added when missing,
  // before the entrant's own row.
  if (g->ToopType >= 1 || g->BpType == 6) {
    DbRecordset rs;
    if (!db.ExctSql("SELECT id, isDel FROM achievement WHERE [Group]=? AND iType=1 AND name=?", {g->id, e.troop},
                    rs) ||
        !rs.IsOpen())
      return -2;
    if (rs.GetRecordCount() == 0) {
      if (!db.ExecuteSql("INSERT INTO achievement([Group],MYGUID,iType,number,name,troop,bCompos) "
                         "VALUES(?,?,1,?,?,?,0)",
                         {g->id, CDateBise::newGUID(), g->RoopNum + 1, e.troop, e.club}))
        return -2;
      ++g->RoopNum;
    } else {
      rs.MoveFirst();
      const int id = rs.GetInt("id");
      const bool deleted = rs.GetBool("isDel");
      rs.Close();
      // A deleted row is brought back rather than doubled, and RoopNum counts it again.
      if (deleted) {
        if (!db.ExecuteSql("UPDATE achievement SET isDel=0, bCompos=0 WHERE id=?", {id})) return -2;
        ++g->RoopNum;
      }
    }
  }
  // Widening a float exposes its error: 0.1 would be stored as 0.10000000149. Rounding to six
  // decimals gives 0.1 back.
  auto six = [](float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6; };
  if (!db.ExecuteSql("INSERT INTO achievement([Group],MYGUID,iType,number,name,troop,sex,TEL,IDNumber,Native,"
                     "K,IRating,RRating,bCompos) VALUES(?,?,0,?,?,?,?,?,?,?,?,?,?,0)",
                     {g->id, CDateBise::newGUID(), g->playNum + 1, e.name, e.troop, e.sex ? -1 : 0, e.TEL,
                      e.IDNumber, e.Native, six(e.K), six(e.IRating), e.title}))
    return -2;
  // Raised after the insert succeeded, so the next entrant gets the following number: with playNum
  // 12 the row was 13, and the next is 14.
  ++g->playNum;
  return 0;
}

// Empties the list, writing each entrant in a savepoint inside one outer transaction. Returns 0
// when there is no database or no entrant, otherwise 1 even if entrants failed; the tallies and
// onFailed tell the outcome.
int RosterWriter::Run(ImportList& list, const std::function<void(int, const std::string&)>& status) {
  if (!dm_.pDateBise || list.empty()) return 0;
  CDateBise& db = *dm_.pDateBise;
  CDbTransaction tx(db);
  int done = 0;
  // If the outer transaction did not start, the loop still runs, so that every entrant is reported
  // and counted as failed.
  bool stopped = !tx.Active();
  while (!list.empty()) {
    ImportEntry e = std::move(list.front());
    list.pop_front();
    ++done;
    if (status)
      status(done, Fill(Str(343), e.groupName.empty() ? "" : e.groupName + "/", e.name,
                        e.troop.empty() ? "" : "(" + e.troop + ")", e.IDNumber));
    DlGroupMess& tally = FindGroupTally(e.groupName);
    if (stopped) {
      // Not written: the run ended at a database failure.
      ++tally.nFailed;
      Fail(e, "未导入");
      continue;
    }
    fGroup* g = tally.pGroup;
    // A rollback restores the rows but not these counters in memory, so they are saved before the
    // write.
    const unsigned short playNum = g ? g->playNum : 0, roopNum = g ? g->RoopNum : 0;
    if (!db.BeginTrans()) {
      stopped = true;
      ++tally.nFailed;
      Fail(e, "未导入");
      continue;
    }
    const int r = WriteEntry(e, tally);
    if (r == -2) {
      // Whatever this entrant wrote goes with its savepoint.
      db.RollbackTrans();
      // g is not null here, since WriteEntry answers a missing group with -1 before it can return
      // -2.
      g->playNum = playNum;
      g->RoopNum = roopNum;
      stopped = true;
      ++tally.nFailed;
      Fail(e, "写入失败");
      continue;
    }
    db.CommitTrans();
    ++(r == 0 ? tally.nSucceed : tally.nFailed);
  }
  // After a failure this still keeps the entrants written before it; the failed one was rolled
  // back on its own.
  if (tx.Active()) tx.Commit();
  return 1;
}

// Adds up the tallies of all runs of this writer into the number of groups, of entrants written
// and of entrants failed; empty when no entrant was handled.
std::string RosterWriter::FormatSummary() const {
  if (tallies_.empty()) return {};
  int ok = 0, failed = 0;
  for (const DlGroupMess& t : tallies_) {
    ok += t.nSucceed;
    failed += t.nFailed;
  }
  return Fill(Str(347), std::to_string(tallies_.size()), std::to_string(ok), std::to_string(failed));
}

}  // namespace ri
