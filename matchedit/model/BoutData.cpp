// Rounds of a group: the per-round options, schedule texts and bye points of
// table BoutParameter, and adding, removing and clearing rounds on every
// entrant record.
#include <unordered_map>
#include <vector>
#include <algorithm>
#include <map>

#include "PlayerInternal.h"
#include "matchedit/webtb.h"
#include "platform/ui.h"

namespace {

// GetFieldType results are compared with this code: evite has to have it, while an order column
// that has it is converted to INTEGER.
constexpr int kAdoByte = 17;

// Two values are bound, the group and then the round. Group is an SQL keyword, so the column name
// needs its brackets.
const char* const kBoutRowSql = "SELECT * FROM BoutParameter WHERE(([Group]=?) AND ([Bout]=?))";

// Brings the option columns of table BoutParameter up to date against an
// open recordset; true when anything changed.
bool UpgradeBoutParameter(CDateBise* db, const DbRecordset& rs) {
  // The result matters because the recordset was opened before the table changed. A caller that
  // gets true runs its query again before reading any column.
  bool changed = false;
  // A missing evite column is left missing; this step converts the type of one that exists. The
  // order column below is treated the same way, while beginBout is added when absent.
  if (db->FindField(rs, "evite") >= 0 && db->GetFieldType(rs, "evite") != kAdoByte) {
    db->ColumnField("BoutParameter", "evite", "BYTE not null default 0");
    changed = true;
  }
  if (db->FindField(rs, "beginBout") < 0) {
    // The default of 1 agrees with LoadBoutParameter, which falls back to 1 and also reads a
    // stored 0 as 1.
    db->AddField("BoutParameter", "beginBout", "BYTE not null default 1");
    changed = true;
  }
  if (db->FindField(rs, "order") >= 0 && db->GetFieldType(rs, "order") == kAdoByte) {
    db->ColumnField("BoutParameter", "order", "INTEGER not null default 0");
    changed = true;
  }
  return changed;
}

// The values follow the column list by position, so a new column needs its name, its question mark
// and its value at the same place in all three.
int InsertBoutParameter(CDateBise* db, const BoutParameter& p) {
  return db->ExecuteSql(
      "insert into [BoutParameter]([Group],[Bout],[evite],[move],[tcNull],[priority],[order],[beginBout]) "
      "values (?,?,?,?,?,?,?,?)",
      {p.Group, int(p.Bout), int(p.evite), DbValue(p.move != 0), DbValue(p.tcNull != 0), int(p.priority),
       p.order, int(p.beginBout)});
}

// Opens the rows of a group's rounds, adding `column` when it is missing.
bool OpenRoundRows(CDateBise* db, int groupId, const char* column, const char* type, DbRecordset& rs) {
  // Row 0 of a group is kept out, so the lists built from these rows start at round 1.
  const std::string sql = "SELECT * FROM BoutParameter WHERE(([Group]=?) and [Bout]<>0) ORDER BY Bout";
  if (!db->ExctSql(sql, {groupId}, rs)) return false;
  // The open recordset does not have a column added after it was read, so the same query is run
  // again before the caller reads from it.
  if (db->FindField(rs, column) < 0) {
    db->AddField("BoutParameter", column, type);
    if (!db->ExctSql(sql, {groupId}, rs)) return false;
  }
  return true;
}

// Stores one column of a round's row, adding the row when there is none and
// the column (of `type`) when the table lacks it.
int SaveRoundValue(CDateBise* db, int groupId, int round, const char* column, const char* type,
                   const DbValue& value) {
  DbRecordset rs;
  if (!db->ExctSql(kBoutRowSql, {groupId, round}, rs)) return 0;
  // Both answers are taken from the recordset before it is closed, so that no query is open on the
  // table when AddField alters it.
  const bool exists = rs.GetRecordCount() > 0;
  const bool hasColumn = db->FindField(rs, column) >= 0;
  rs.Close();
  if (!hasColumn) db->AddField("BoutParameter", column, type);
  // A column name cannot be a bound value, so it is joined into the statement. Callers in this
  // file pass fixed literals; text from a user must not come in this way.
  const std::string col = std::string("[") + column + "]";
  // An existing row has just this one column updated, so a schedule text saved for round 3 leaves
  // that round's options and bye points as they were. A new row gets its other columns from the
  // table's defaults.
  if (exists)
    return db->ExecuteSql("UPDATE BoutParameter SET " + col + "=? WHERE(([Group]=?) AND ([Bout]=?))",
                          {value, groupId, round});
  return db->ExecuteSql("insert into BoutParameter([Group],[Bout]," + col + ") values (?,?,?)",
                        {groupId, round, value});
}

}  // namespace

// ---- round options ----

void CMainDataSever::LoadBoutParameter(int groupId, int round, BoutParameter& p) {
  // Group and round are set even without a database. The other fields stay as the caller filled
  // them until a row is read, so they serve as the defaults.
  p.Group = groupId;
  p.Bout = static_cast<unsigned char>(round);
  if (!pDateBise) return;
  DbRecordset rs;
  if (!pDateBise->ExctSql(kBoutRowSql, {groupId, round}, rs)) return;
  if (UpgradeBoutParameter(pDateBise, rs) && !pDateBise->ExctSql(kBoutRowSql, {groupId, round}, rs)) return;
  if (rs.GetRecordCount() > 0 && rs.MoveFirst()) {
    p.evite = static_cast<unsigned char>(rs.GetInt("evite", 0));
    p.move = rs.GetBool("move", true) ? 1 : 0;
    p.tcNull = rs.GetBool("tcNull", true) ? 1 : 0;
    p.priority = static_cast<unsigned char>(rs.GetInt("priority", 0));
    p.order = rs.GetInt("order", 0);
    const int begin = rs.GetInt("beginBout", 1);
    // A stored 0 is read as 1, while other values pass through: 0 gives 1 and 3 gives 3.
    p.beginBout = static_cast<unsigned char>(begin == 0 ? 1 : begin);
    rs.Close();
    return;
  }
  rs.Close();
  // With no row yet, the caller's defaults are stored as the round's row, so loading options can
  // write to the file.
  InsertBoutParameter(pDateBise, p);
}

int CMainDataSever::SaveBoutParameter(int groupId, int round, BoutParameter& p) {
  p.Group = groupId;
  p.Bout = static_cast<unsigned char>(round);
  if (!pDateBise) return 0;
  DbRecordset rs;
  if (!pDateBise->ExctSql(kBoutRowSql, {groupId, round}, rs)) return 0;
  // The upgrade has to come before the write, since both statements below name beginBout and may
  // store an order too large for a byte column.
  if (UpgradeBoutParameter(pDateBise, rs) && !pDateBise->ExctSql(kBoutRowSql, {groupId, round}, rs)) return 0;
  const bool exists = rs.GetRecordCount() > 0;
  rs.Close();
  if (!exists) return InsertBoutParameter(pDateBise, p) ? 1 : 0;
  return pDateBise->ExecuteSql(
      "UPDATE [BoutParameter] SET [evite]=?,[move]=?,[tcNull]=?,[priority]=?,[order]=?,[beginBout]=? "
      "WHERE(([Group]=?) AND ([Bout]=?))",
      {int(p.evite), DbValue(p.move != 0), DbValue(p.tcNull != 0), int(p.priority), p.order,
       int(p.beginBout), groupId, round});
}

// ---- per-round lists ----
//
// Each element stands for the round stored in its row, and a round without a
// row gets an empty element, so element n is always round n: rows for rounds
// 1, 2 and 4 give 1, 2, an empty 3 and 4, never 4 moved to 3.

void CMainDataSever::LoadBoutPoints(int groupId, CListEx<BoutUpPoints*>* list) {
  // Elements are appended and the list is not emptied here, so element n is round n only when the
  // caller passes an empty list.
  if (!list || !pDateBise) return;
  DbRecordset rs;
  if (!OpenRoundRows(pDateBise, groupId, "UpPoints", "SINGLE", rs)) return;
  std::map<int, float> byRound;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const int b = rs.GetInt("Bout", 0);
    // Rounds outside 1 to 255 do not fit the unsigned char Bout and are skipped. When a round has
    // several rows, the first one read counts.
    if (b > 0 && b <= 255 && !byRound.count(b)) byRound[b] = static_cast<float>(rs.GetDouble("UpPoints", 0.0));
  }
  // The highest round found sets the length. Without rows it is 0, the loop does not run and the
  // list stays as it was.
  const int last = byRound.empty() ? 0 : byRound.rbegin()->first;
  for (int b = 1; b <= last; ++b) {
    auto* e = new BoutUpPoints;
    e->Group = groupId;
    e->Bout = static_cast<unsigned char>(b);
    auto it = byRound.find(b);
    // A gap gives zero points: rows for rounds 1 and 3 with 0.5 and 1 produce 0.5, 0 and 1.
    e->UpPoints = it != byRound.end() ? it->second : 0.0f;
    list->AddTail(e);
  }
}

void CMainDataSever::LoadBoutMess(int groupId, CListEx<BoutMess*>* list) {
  if (!list || !pDateBise) return;
  DbRecordset rs;
  if (!OpenRoundRows(pDateBise, groupId, "Mess", "VARCHAR", rs)) return;
  std::map<int, std::string> byRound;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    const int b = rs.GetInt("Bout", 0);
    if (b > 0 && b <= 255 && !byRound.count(b)) byRound[b] = rs.GetString("Mess");
  }
  // The same filling of gaps as in LoadBoutPoints; here a round without a row keeps the Mess of a
  // newly built element.
  const int last = byRound.empty() ? 0 : byRound.rbegin()->first;
  for (int b = 1; b <= last; ++b) {
    auto* e = new BoutMess;
    e->Group = groupId;
    e->Bout = static_cast<unsigned char>(b);
    auto it = byRound.find(b);
    if (it != byRound.end()) e->Mess = it->second;
    list->AddTail(e);
  }
}

int CMainDataSever::SaveBoutPoints(int groupId, int round, BoutUpPoints& e) {
  e.Group = groupId;
  e.Bout = static_cast<unsigned char>(round);
  if (!pDateBise) return 0;
  return SaveRoundValue(pDateBise, groupId, round, "UpPoints", "SINGLE", e.UpPoints) ? 1 : 0;
}

int CMainDataSever::SaveBoutMess(int groupId, int round, BoutMess& e) {
  e.Group = groupId;
  e.Bout = static_cast<unsigned char>(round);
  if (!pDateBise) return 0;
  return SaveRoundValue(pDateBise, groupId, round, "Mess", "VARCHAR", e.Mess) ? 1 : 0;
}

// The round comes from the element itself, unlike SaveBoutMess, which takes it as an argument and
// writes it into the element. The element's own Group is not consulted; groupId decides.
int CMainDataSever::SaveButConteTime(BoutMess* e, unsigned int groupId) {
  if (!e || !pDateBise) return 0;
  return SaveRoundValue(pDateBise, static_cast<int>(groupId), e->Bout, "Mess", "VARCHAR", e->Mess) ? 1 : 0;
}

// ---- adding, removing and clearing rounds ----

namespace {

// The lists whose records get a record per round: in a team group of fixed
// boards or card-game scoring (unless it is played as a team match) the
// players and then the team records; otherwise the players.
int RoundLists(CMainDataSever* m, player* lists[2]) {
  const fGroup* g = PlayersImpl::CurGroup(m);
  // Position matters: AddBoutField takes list 0 of a team group to be the team members and gives
  // them blank records.
  lists[0] = m->PlayerHead;
  lists[1] = nullptr;
  if (PlayersImpl::TeamEntrants(g) && g->BpType != 5) {
    lists[1] = m->TroopHead;
    return 2;
  }
  return 1;
}

// The counters are written as they stand in memory, so a caller sets them on the group first. A
// missing database or group counts as a failed write.
bool StoreRoundCounters(CDateBise* db, const fGroup* g) {
  return db && g &&
         db->ExecuteSql("UPDATE [Group] SET [Bout]=?,[doneBout]=? WHERE((id=?)) ",
                        {int(g->Bout), int(g->doneBout), g->id}) != 0;
}

}  // namespace

// Memory is changed first and the file second; a failed write undoes the memory part. Returns 1
// when the round was added, also without a database, and 0 when there is no group or the write
// failed.
int CMainDataSever::AddBoutField(bool exit) {
  fGroup* g = PlayersImpl::CurGroup(this);
  if (!g) return 0;
  const int n = CurBout + 1;
  const short oldDone = g->doneBout, oldBout = g->Bout;
  // After DelAllBoutField doneBout is -1, so the first round raises it to 0 for any BpType. Later
  // rounds raise it here only when BpType is 0.
  if (g->BpType == 0 || g->doneBout < 0) ++g->doneBout;

  // What a failed write must take back in memory.
  struct Added {
    player* owner;
    Rival* record;
    int forfeitRun, forfeitSum;
  };
  std::vector<Added> added;

  const bool teamGroup = PlayersImpl::TeamEntrants(g) && g->BpType != 5;
  // The place rule applies from round AuExMcBout on, and a zero in either field switches it off.
  const bool placeRule = g->AuExMcBout != 0 && n >= g->AuExMcBout && g->AuExMcBoutScore != 0;
  // The last place in use is needed just for term 0, which counts from the bottom. It is found
  // before the main loop, because that loop appends the new records and RivalTail would no longer
  // be the last played round. Entrants already out and the place 32767 do not count.
  int maxPlace = 0;
  if (exit && placeRule && g->AuExMcBoutTerm == 0) {
    for (player* r = teamGroup ? TroopHead : PlayerHead; r; r = r->next)
      if (r->RivalTail && r->RivalTail->result != RESULT_OUT && r->compositor != 32767 &&
          r->compositor > maxPlace)
        maxPlace = r->compositor;
  }

  player* lists[2];
  const int count = RoundLists(this, lists);
  for (int li = 0; li < count; ++li) {
    const bool membersOfTeams = li == 0 && PlayersImpl::TeamEntrants(g) && g->BpType != 5;
    for (player* r = lists[li]; r; r = r->next) {
      auto* x = new Rival;
      x->Bout = static_cast<short>(n);
      // The forfeit counts are noted before the code below changes them, so a failed write can put
      // them back.
      added.push_back({r, x, r->ForfeitRun, r->ForfeitSum});
      Rival* q = r->RivalTail;
      // Entrants without an earlier record, and members of teams in a team group, keep the blank
      // record: no seat, result or forfeit count is carried over.
      if (q && !membersOfTeams) {
        x->Seat = q->Seat;
        // Once out, an entrant stays out: both a withdrawn and an out result become out in the new
        // round.
        if (exit) x->result = (q->result == RESULT_WITHDRAWN || q->result == RESULT_OUT) ? RESULT_OUT : RESULT_NONE;
        // The previous round's forfeit is counted when the next round is made. Forfeit, forfeit,
        // played, forfeit gives a run of 1, 2, 0, 1 and a sum of 1, 2, 2, 3.
        if (q->result == RESULT_FORFEITED) {
          ++r->ForfeitRun;
          ++r->ForfeitSum;
        } else {
          r->ForfeitRun = 0;
        }
        // The rules below can set the result to out but do not clear it, so one that applies is
        // enough and their order does not matter. A limit of 0 switches a forfeit rule off.
        if (exit && g->AutoExit && g->BpType == 0) {
          if (g->AuExforfei && r->ForfeitRun >= g->AuExforfei) x->result = RESULT_OUT;
          if (g->Match.AuExforfei && r->ForfeitSum >= g->Match.AuExforfei) x->result = RESULT_OUT;
          if (g->AuExBout && n >= g->AuExBout) {
            const float s = q->score + q->integral;
            const float lim = g->AuExBoutScore;
            const float lim2 = g->Match.AuExBoutScore;
            bool leave = false;
            switch (g->AuExBoutTerm) {
              case 0: leave = s == lim; break;
              case 1: leave = s >= lim; break;
              case 2: leave = s <= lim; break;
              case 3:
                if (lim == lim2) leave = s == lim;
                else leave = s < std::min(lim, lim2) || s > std::max(lim, lim2);
                break;
              default: break;
            }
            if (leave) x->result = RESULT_OUT;
          }
          if (placeRule) {
            const int P = r->compositor;
            const int K = g->AuExMcBoutScore;
            const int K2 = g->Match.AuExMcBoutScore;
            bool leave = false;
            switch (g->AuExMcBoutTerm) {
              // With 20 as the last place and K of 3, places 18, 19 and 20 leave. The place 32767
              // would pass the comparison too, so it is excluded by name.
              case 0: leave = P >= maxPlace - K + 1 && P != 32767; break;
              case 1: leave = P <= K; break;
              case 2:
                // The two limits may come in either order and mark the places that stay: 3 and 8
                // keep places 3 to 8, and equal limits keep that single place.
                if (K == K2) leave = P != K;
                else leave = P < std::min(K, K2) || P > std::max(K, K2);
                break;
              default: break;
            }
            if (leave) x->result = RESULT_OUT;
          }
        }
      }
      r->AppendRival(x);
    }
  }
  // Bout is raised to doneBout + 1 when it lags behind and is not lowered: a cleared group with
  // doneBout now 0 gets a Bout of at least 1.
  if (g->Bout < g->doneBout + 1) g->Bout = static_cast<short>(g->doneBout + 1);
  if (!pDateBise) return 1;

  // The counters and the records of the new round reach the file together:
  // a round counted in [Group] always has its rows, and a crash leaves the
  // file with the round whole or not at all.
  PlayersImpl::UpBoutBatch batch(this);
  CDbTransaction tx(*pDateBise);
  bool ok = tx.Active() && StoreRoundCounters(pDateBise, g);
  if (ok) {
    // Rows of a round that was removed and is made again are overwritten.
    std::unordered_map<int, int> rows;
    DbRecordset rs;
    // One query fetches the round's existing rows for the whole group, so each entrant below needs
    // a map lookup instead of a query.
    ok = pDateBise->ExctSql("SELECT [playid],[id] FROM Rival WHERE [Bout]=? AND [playid] IN "
                            "(SELECT id FROM achievement WHERE [Group]=?)",
                            {n, g->id}, rs) != 0;
    for (bool more = ok && rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext())
      rows.emplace(rs.Value(0).AsInt(0), rs.Value(1).AsInt(0));
    rs.Close();
    for (const Added& a : added) {
      if (!ok) break;
      if (a.owner->id <= 0) continue;  // stored with its entrant
      auto it = rows.find(a.owner->id);
      // A row of 0 means that the query found none for this entrant.
      const int row = it == rows.end() ? 0 : it->second;
      ok = PlayersImpl::StoreRival(this, a.owner, a.record, &row) != 0;
      if (ok) PlayersImpl::NoteRivalBout(this, n);
    }
  }
  // The batch is flushed before the commit, so the notes made by NoteRivalBout are part of the
  // same transaction as the rows.
  if (ok) ok = batch.Flush();
  if (ok) ok = tx.Commit() != 0;
  if (ok) return 1;

  // Nothing reached the file: memory goes back to the rounds it holds.
  tx.Rollback();
  batch.Discard();
  // Each new record is unlinked and any CurRival pointing at it cleared before the delete, so the
  // entrant's list is whole again.
  for (auto a = added.rbegin(); a != added.rend(); ++a) {
    Unlink(a->owner->RivalHead, a->owner->RivalTail, a->record);
    if (a->owner->CurRival == a->record) a->owner->CurRival = nullptr;
    delete a->record;
    a->owner->ForfeitRun = a->forfeitRun;
    a->owner->ForfeitSum = a->forfeitSum;
  }
  g->doneBout = oldDone;
  g->Bout = oldBout;
  return 0;
}

// Returns 0, with memory untouched, when the file did not take the change. Without a database or
// group the records leave memory alone.
int CMainDataSever::DeleBout() {
  fGroup* g = PlayersImpl::CurGroup(this);
  player* lists[2];
  const int count = RoundLists(this, lists);
  // The round's rows, their games and the round counter leave the file
  // together; memory follows only a file that took it.
  if (pDateBise && g) {
    CDbTransaction tx(*pDateBise);
    bool ok = tx.Active();
    const bool games = ok && pDateBise->FindFromName("RivalScore");
    for (int li = 0; li < count && ok; ++li)
      for (player* r = lists[li]; r && ok; r = r->next) {
        const Rival* last = r->RivalTail;
        // An entrant's first record is kept, and one without a stored id has no rows to delete.
        if (!last || !last->prev || r->id <= 0) continue;
        // Games go before their round, because the subquery finds them through the Rival rows that
        // the next statement deletes.
        if (games)
          ok = pDateBise->ExecuteSql("DELETE FROM RivalScore WHERE [RivalId] IN (SELECT [id] FROM Rival WHERE "
                                     "[playid]=? AND [Bout]=?)",
                                     {r->id, int(last->Bout)}) != 0;
        if (ok)
          ok = pDateBise->ExecuteSql("DELETE FROM Rival WHERE [playid]=? AND [Bout]=?", {r->id, int(last->Bout)}) !=
               0;
      }
    // StoreRoundCounters writes what the group holds, so the counter is lowered for that call and
    // put back whatever the outcome. From 4, the file gets 3, memory returns to 4, and the step at
    // the end makes it 3 once the commit succeeded.
    --g->doneBout;
    if (ok) ok = StoreRoundCounters(pDateBise, g);
    if (ok) ok = tx.Commit() != 0;
    ++g->doneBout;
    if (!ok) return 0;
  }
  for (int li = 0; li < count; ++li) {
    for (player* r = lists[li]; r; r = r->next) {
      Rival* last = r->RivalTail;
      // The same test as in the file part, so memory drops the records whose rows were deleted.
      if (last && last->prev) {
        Unlink(r->RivalHead, r->RivalTail, last);
        // No pointer may outlive the record it points at.
        if (r->CurRival == last) r->CurRival = nullptr;
        delete last;
      }
      // This reads the new last record, so it has to follow the unlinking above.
      if (g && g->Match.bTsNoRanking)
        r->bCompos = (r->RivalTail && r->RivalTail->result == RESULT_OUT) ? 1 : 0;
    }
  }
  if (g) --g->doneBout;
  return 1;
}

void CMainDataSever::DelAllBoutField() {
  fGroup* g = PlayersImpl::CurGroup(this);
  if (!g || !pDateBise) return;
  CDateBise* db = pDateBise;
  player* lists[2];
  const int count = RoundLists(this, lists);

  // Clearing a group's rounds is one change: either all of it reaches the
  // file or none of it does.
  PlayersImpl::UpBoutBatch batch(this);
  CDbTransaction tx(*db);
  bool ok = tx.Active();
  if (ok && db->FindFromName("DefineArr"))
    ok = db->ExecuteSql("UPDATE [DefineArr] SET [state]=0 WHERE([Group]=?)", {g->id}) != 0;

  // The total equals the number of entrants in the lists, as the loop makes one step for each.
  LoopProgress bar(ProgressCtrl, count == 2 ? PlayerSum + TroopSum : PlayerSum);

  const short oldDone = g->doneBout;
  const unsigned char oldBout = CurBout;
  const bool clearGames = g->BpType == 6 || (g->BpType < 2 && g->ToopType == 0 && g->Match.Multibureau != 0);
  for (int li = 0; li < count; ++li) {
    for (player* r = lists[li]; r; r = r->next) {
      // The next pointer is read before the record is deleted. After a failed write the loop still
      // clears memory, with ok holding back further writes; the reload at the end rebuilds it.
      for (Rival* x = r->RivalHead; x;) {
        Rival* nx = x->next;
        if (ok && clearGames)
          ok = db->ExecuteSql("UPDATE [RivalScore] SET [jcSum]=0,[order]=0,[result]=0,[warning]=0,[score]=0,"
                              "[score1]=0,[score2]=0,[rival]=0 WHERE((RivalId=?))",
                              {x->id}) != 0;
        x->Seat = 0;
        x->rival = 0;
        x->integral = 0.0f;
        x->jf = 0.0f;
        x->order = 0;
        x->warning = 0;
        x->score = 0.0f;
        x->move = 0;
        if (ok) ok = SaveRival(r, x) != 0;
        delete x;
        x = nx;
      }
      // The records are already deleted, so the pointers are cleared before SavePlayer gets the
      // entrant.
      r->RivalHead = r->RivalTail = r->CurRival = nullptr;
      // A new float total of an entrant has to be added to this list, and an integer one to the
      // next, or it survives the clearing.
      for (float* f : {&r->integral, &r->zjf, &r->Auxiliary, &r->IRatingSum, &r->Ra, &r->Dp, &r->DpH, &r->DpL,
                       &r->We, &r->WeC, &r->W, &r->DR, &r->Cumulative, &r->SmallMark, &r->CycleSum,
                       &r->average, &r->summation, &r->VictorySum, &r->DeuceSum, &r->FailSum, &r->Zvic,
                       &r->headjf})
        *f = 0.0f;
      for (int* v : {&r->EffectiveBou, &r->vicCSum, &r->DeuCSum, &r->FaiCSum, &r->vicSum, &r->DeuSum,
                     &r->FaiSum, &r->victory, &r->BackBou, &r->compositor, &r->sumwarning, &r->Move1Sum,
                     &r->Move2Sum})
        *v = 0;
      if (ok) ok = PlayersImpl::SavePlayer(this, r, 0, true) != 0;
      // The loop above does not clear result and compositor in the records. This statement zeroes
      // them by entrant, which also reaches rows that had no record in memory.
      if (ok)
        ok = db->ExecuteSql("UPDATE [Rival] SET [Seat]=0,[rival]=0,[integral]=0,[order]=0,[result]=0,"
                            "[warning]=0,[jf]=0,[score]=0,[move]=0,[compositor]=0 WHERE((playid=?))",
                            {r->id}) != 0;
      bar.Step();
    }
  }
  // A value of -1 marks a group without rounds; AddBoutField tests for a negative value.
  g->doneBout = -1;
  CurBout = 0;
  if (ok)
    ok = db->ExecuteSql("UPDATE [Group] SET [Bout]=?,[doneBout]=? WHERE((id=?)) ",
                        {int(g->Bout), int(g->doneBout), g->id}) != 0;
  if (ok) ok = SaveGroupOtherDat(static_cast<unsigned>(g->id), std::string()) != 0;
  // A match cleared has no end to come back to.
  if (ok && GetWebTB(me::EndedRoundsMark(g->id)) != 0) ok = me::SetWebTB(*db, me::EndedRoundsMark(g->id), 0);
  if (ok) ok = batch.Flush();
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    // The file is as it was; memory is made to match it again.
    tx.Rollback();
    batch.Discard();
    // Bout was not changed here, so doneBout is the one group counter to restore. The deleted
    // records cannot be relinked as in AddBoutField, so the entrants are loaded again.
    g->doneBout = oldDone;
    LoadPlayrs();
    // CurBout was set to 0 above; a previous round of 0 needs nothing more.
    if (oldBout) SetStirplayer(oldBout, false);
  }
  bar.Finish();
}

// Carries each entrant's seat into the next round in memory; nothing is written to the file here.
void CMainDataSever::CyAddBoutToopField() {
  for (player* r = PlayerHead; r; r = r->next) {
    Rival* cur = r->CurRival;
    if (!cur) continue;  // no current round: nothing to carry over
    Rival* x = cur->next;
    // An existing next record is reused and just its seat replaced. Otherwise one is made: with
    // CurBout 3 and seat 12, the entrant gets a record for round 4 with seat 12.
    if (!x) {
      x = new Rival;
      x->Bout = static_cast<short>(CurBout + 1);
      x->Seat = -1;
      r->AppendRival(x);
    }
    x->Seat = cur->Seat;
  }
}

int CMainDataSever::SaveDonebout(int bout, int doneBout) {
  fGroup* g = PlayersImpl::CurGroup(this);
  if (!g || !pDateBise) return 0;
  // Memory takes the new counters before the write and keeps them whatever it returns, so the
  // result tells the caller whether the file has them too.
  g->Bout = static_cast<short>(bout);
  g->doneBout = static_cast<short>(doneBout);
  return pDateBise->ExecuteSql("UPDATE [Group] SET [Bout]=?, [doneBout]=? WHERE((id=?)) ",
                               {int(g->Bout), int(g->doneBout), g->id});
}
