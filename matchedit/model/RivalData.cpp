// Round records (table Rival), their games (table RivalScore), the member
// chains of team records and the repeat check of a table.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "PlayerInternal.h"
#include "matchedit/RoundResults.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

// Stores round records and their games through SQL and keeps a mark per group that follows the
// lowest bout changed. A record goes through StoreRival, which updates its row, finds it again or
// inserts it; the caller then notes the bout, and a batch lowers the mark once. Rows and mark are
// meant to share a transaction, so the batch has to be flushed before the commit. The multi-record
// saves put memory fields back when that transaction fails. The remaining methods rebuild the
// member chains of teams by name and look for entrants who shared a seat before.
const char* const kCreateRivalScore =
    "Create TABLE RivalScore([id]  AUTOINCREMENT,[RivalId] INTEGER not null default 0,"
    "[jcSum] SMALLINT not null default 0,[order] SMALLINT not null default 0,"
    "[result] BYTE not null default 0,[warning] BYTE not null default 0,"
    "[score] SINGLE not null default 0,[score1] SINGLE not null default 0,"
    "[score2] SINGLE not null default 0,[rival] SMALLINT not null default 0,primary key (id));";

// Runs a query expected to give at most one value; distinguishes "no row"
// (1, out NULL) from a failed statement (0, already reported).
int QueryOne(CDateBise* db, const std::string& sql, const DbParams& params, DbValue& out) {
  // Old errors are dropped first, because the return below takes an empty error list as proof that
  // this query merely found no row.
  if (db->pConn) db->pConn->ClearErrors();
  if (db->QueryValue(sql, params, out)) return 1;
  out = DbValue();
  return db->pConn && db->pConn->Errors().empty() ? 1 : 0;
}

bool EnsureRivalScoreTable(CDateBise* db) {
  if (db->FindFromName("RivalScore")) return true;
  return db->ExecuteSql(kCreateRivalScore) != 0;
}

}  // namespace

// ---- the republish mark ----

bool PlayersImpl::LowerUpBout(CMainDataSever* m, int bout) {
  // Without a database there is nothing to mark, which counts as success.
  if (!m->pDateBise) return true;
  const fGroup* g = CurGroup(m);
  // Group id 3 gives the name "upBout_3". With no current group the stored CurGroupID is used
  // instead.
  const std::string name = pf::Format("upBout_%d", g ? g->id : m->CurGroupID);
  const int mark = m->GetWebTB(name);
  // The mark only moves down: with mark 5 and bout 3 it becomes 3, with mark 3 and bout 5 nothing
  // is written. An absent mark reads as 0, which is below any positive bout, so none is created
  // then.
  return mark < bout || m->SetWebTB(name, bout);
}

// Batches nest through a shared depth counter. The outermost one is recognised by depth 0 before
// the increment, and it alone resets the collected minimum.
PlayersImpl::UpBoutBatch::UpBoutBatch(CMainDataSever* mm) : m(mm), outer(mm->upBoutBatchDepth_ == 0) {
  if (outer) m->upBoutBatchMin_ = 0;
  ++m->upBoutBatchDepth_;
}

PlayersImpl::UpBoutBatch::~UpBoutBatch() {
  // Acts only when the outermost batch ends with a bout still pending. The result of the write is
  // lost here, and a transaction declared after the batch is already gone by then, so code that
  // needs both to be atomic calls Flush before its commit.
  if (--m->upBoutBatchDepth_ == 0 && m->upBoutBatchMin_ > 0) {
    const int b = m->upBoutBatchMin_;
    m->upBoutBatchMin_ = 0;
    LowerUpBout(m, b);
  }
}

void PlayersImpl::UpBoutBatch::Discard() {
  // An inner batch must not drop bouts that the enclosing one has collected.
  if (outer) m->upBoutBatchMin_ = 0;
}

bool PlayersImpl::UpBoutBatch::Flush(int* lowered) {
  // An inner batch reports success and leaves the minimum for the outermost one to write.
  if (!outer) return true;
  const int b = m->upBoutBatchMin_;
  // Cleared before the write, so that the destructor does not repeat it.
  m->upBoutBatchMin_ = 0;
  if (b <= 0) return true;
  // The caller can pass the bout it has already lowered the mark to. With 2 there, a pending 4
  // needs no write, while a pending 1 is written and replaces the 2.
  if (lowered && *lowered > 0 && *lowered <= b) return true;
  if (!LowerUpBout(m, b)) return false;
  if (lowered) *lowered = b;
  return true;
}

void PlayersImpl::NoteRivalBout(CMainDataSever* m, int bout) {
  if (m->upBoutBatchDepth_ > 0) {
    // Zero means that nothing is noted yet, so the first bout is taken as it is. Bouts 5, 3, 4
    // leave 3.
    if (m->upBoutBatchMin_ == 0 || bout < m->upBoutBatchMin_) m->upBoutBatchMin_ = bout;
  } else {
    LowerUpBout(m, bout);
  }
}

// ---- round records ----

namespace {
// The twelve markers stand in the order in which StoreRival fills its values and binds the kept
// statement. A column added or moved here has to change in those places and in the insert too.
const std::string kRivalUpdate =
    "UPDATE [Rival] SET [playid]=?,[Bout]=?,[Seat]=?,[rival]=?,[integral]=?,"
    "[order]=?,[result]=?,[warning]=?,[jf]=?,[score]=?,[move]=?,[compositor]=? ";
}  // namespace

const std::string& PlayersImpl::RivalUpdateByIdSql() {
  // Markers 13 to 15 repeat the entrant and the bout besides the id, so a stale id changes no row
  // instead of overwriting the round of someone else.
  static const std::string sql = kRivalUpdate + "WHERE([id]=? AND [playid]=? AND [Bout]=?)";
  return sql;
}

// Returns 1 when the record is stored and 0 on failure. A null existing means the row has to be
// looked for, a value above 0 is the id of the row to overwrite, and 0 or less says that there is
// no row and one must be inserted. On the lookup and insert paths r->id is set to the row used.
// The mark is not touched; that is left to the caller.
int PlayersImpl::StoreRival(CMainDataSever* m, player* p, Rival* r, const int* existing, SaveStatements* kept) {
  CDateBise* db = m->pDateBise;
  // A round row names its entrant's row; an entrant without one cannot own it.
  if (!p || !r || !db || p->id <= 0) return 0;
  // A record that knows its row, in a save of many: the kept statement,
  // bound straight from the record.
  if (!existing && r->id > 0 && kept && kept->rival.IsReady()) {
    DbStatement& st = kept->rival;
    // Marks 1 to 12 follow kRivalUpdate and 13 to 15 its WHERE part, so entrant and bout are bound
    // twice.
    st.BindInt(1, p->id);
    st.BindInt(2, r->Bout);
    st.BindInt(3, r->Seat);
    st.BindInt(4, r->rival);
    st.BindReal(5, static_cast<double>(r->integral));
    st.BindInt(6, r->order);
    st.BindInt(7, r->result);
    st.BindInt(8, r->warning);
    st.BindReal(9, static_cast<double>(r->jf));
    st.BindReal(10, static_cast<double>(r->score));
    st.BindInt(11, r->move);
    st.BindInt(12, r->compositor);
    st.BindInt(13, r->id);
    st.BindInt(14, p->id);
    st.BindInt(15, r->Bout);
    if (!st.Run()) {
      db->ReportErrors(st.Sql());
      return 0;
    }
    // No changed row means that the WHERE part did not match. The second call passes no kept
    // statements, so it cannot come back to this branch.
    if (st.Changes() > 0) return 1;
    // The row is gone or belongs to another round: found again below.
    return StoreRival(m, p, r, nullptr, nullptr);
  }
  // Numbers go in bound at full precision: the points of a round must come
  // back exactly as they were entered.
  DbParams v{p->id,
             int(r->Bout),
             r->Seat,
             int(r->rival),
             r->integral,
             int(r->order),
             int(r->result),
             int(r->warning),
             r->jf,
             r->score,
             int(r->move),
             r->compositor};
  // A record that knows its row updates it in one statement, as long as the
  // row is still the one of this entrant and round.
  if (!existing && r->id > 0) {
    // A copy, because v is needed unchanged for the insert or the update by id if no row matches
    // here.
    DbParams w = v;
    w.insert(w.end(), {r->id, p->id, int(r->Bout)});
    if (!db->ExecuteSql(RivalUpdateByIdSql(), w)) return 0;
    if (db->Changes() > 0) return 1;
  }
  DbValue found;
  // With existing given the search is skipped: 7 overwrites row 7, and 0 leaves found null and
  // leads to the insert.
  if (existing) {
    if (*existing > 0) found = DbValue(*existing);
  } else if (!QueryOne(db, "SELECT [id] FROM Rival WHERE(([playid]=?) and ([Bout]=?))", {p->id, int(r->Bout)},
                       found)) {
    return 0;
  }
  if (found.IsNull()) {
    if (!db->ExecuteSql("insert into [Rival]([playid],[Bout],[Seat],[rival],[integral],[order],[result],"
                        "[warning],[jf],[score],[move],[compositor]) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                        v))
      return 0;
    // The new id is kept in the record, so the next save can update the row directly.
    r->id = static_cast<int>(db->LastInsertId());
  } else {
    // The row of a round that was deleted and made again is overwritten.
    r->id = found.AsInt(r->id);
    // The id becomes value 13. This update matches on the id alone and also rewrites playid and
    // Bout, so the row ends up with this entrant and round.
    v.push_back(r->id);
    static const std::string kById = kRivalUpdate + "WHERE([id]=?)";
    if (!db->ExecuteSql(kById, v)) return 0;
  }
  return 1;
}

// Writes only the columns whose bits are set, with one prepared statement kept for each
// combination. It falls back to StoreRival whenever the narrow update cannot be used or matches no
// row.
int PlayersImpl::StoreRivalColumns(CMainDataSever* m, player* p, Rival* r, unsigned columns, SaveStatements& kept) {
  CDateBise* db = m->pDateBise;
  if (!p || !r || !db || !db->pConn || p->id <= 0) return 0;
  // Without a row id there is nothing to update by, and an empty set names no column, so the whole
  // record is stored.
  if (r->id <= 0 || !columns) return StoreRival(m, p, r, nullptr, &kept);
  // Bit i of columns selects name i. The binds further down test the kRival constants in this same
  // order, so the list, the constants and the binds must change together.
  static const char* const kNames[] = {"Seat", "rival", "integral", "order", "result",
                                       "warning", "jf", "score", "move", "compositor"};
  constexpr unsigned kCount = sizeof(kNames) / sizeof(kNames[0]);
  // Keeps the ten known bits, a mask of 1023.
  columns &= (1u << kCount) - 1;
  // A reference to the slot of this combination: a pointer assigned below is found again on the
  // next call with the same columns.
  DbStatement*& st = kept.rivalColumns[columns];
  if (!st) {
    std::string sql = "UPDATE [Rival] SET ";
    bool first = true;
    for (unsigned i = 0; i < kCount; ++i) {
      // With bits 0 and 4 set, the text becomes SET [Seat]=?,[result]=? followed by the WHERE
      // part.
      if (!(columns & (1u << i))) continue;
      sql += first ? "[" : ",[";
      sql += kNames[i];
      sql += "]=?";
      first = false;
    }
    sql += " WHERE([id]=? AND [playid]=? AND [Bout]=?)";
    st = kept.Columns(db, sql);
    if (!st) {
      // The save goes on with the whole record, so the error of the failed preparation is cleared,
      // and the empty slot is removed to let a later call try again.
      db->pConn->ClearErrors();
      kept.rivalColumns.erase(columns);
      return StoreRival(m, p, r, nullptr, &kept);
    }
  }
  // The running number matches the markers in the built text: with Seat and result they take 1 and
  // 2, and id, entrant and bout take 3, 4 and 5.
  int mark = 1;
  if (columns & kRivalSeat) st->BindInt(mark++, r->Seat);
  if (columns & kRivalRival) st->BindInt(mark++, r->rival);
  if (columns & kRivalIntegral) st->BindReal(mark++, static_cast<double>(r->integral));
  if (columns & kRivalOrder) st->BindInt(mark++, r->order);
  if (columns & kRivalResult) st->BindInt(mark++, r->result);
  if (columns & kRivalWarning) st->BindInt(mark++, r->warning);
  if (columns & kRivalJf) st->BindReal(mark++, static_cast<double>(r->jf));
  if (columns & kRivalScore) st->BindReal(mark++, static_cast<double>(r->score));
  if (columns & kRivalMove) st->BindInt(mark++, r->move);
  if (columns & kRivalCompositor) st->BindInt(mark++, r->compositor);
  st->BindInt(mark++, r->id);
  st->BindInt(mark++, p->id);
  st->BindInt(mark, r->Bout);
  if (!st->Run()) {
    db->ReportErrors(st->Sql());
    return 0;
  }
  if (st->Changes() > 0) return 1;
  // The row is gone or belongs to another round: stored whole, found again.
  return StoreRival(m, p, r, nullptr, nullptr);
}

int CMainDataSever::SaveRival(player* p, Rival* r) {
  if (upBoutBatchDepth_ > 0) {
    // The batch's owner lowers the mark in its own transaction.
    if (!PlayersImpl::StoreRival(this, p, r)) return 0;
    // Noted only after the row was stored, so a failed save does not lower the mark.
    PlayersImpl::NoteRivalBout(this, r->Bout);
    return 1;
  }
  if (!pDateBise) return 0;
  // The row and the mark go together.
  CDbTransaction tx(*pDateBise);
  // The conditions run left to right and stop at the first failure, so the commit is reached only
  // when both row and mark were written.
  if (!tx.Active() || !PlayersImpl::StoreRival(this, p, r) || !PlayersImpl::LowerUpBout(this, r->Bout) ||
      !tx.Commit())
    return 0;
  return 1;
}

// ---- points from the scoring settings ----

int CMainDataSever::UpdatRivalScore() {
  fGroup* g = PlayersImpl::CurGroup(this);
  if (!g || !pDateBise) return 0;
  // These two types get their grade table loaded and no record rewritten; the 0 returned here is
  // therefore not a failed write.
  if (g->ToopType == 2 || g->ToopType == 3) {
    LoadPkScoreGrade(g->Match.pkScore);
    return 0;
  }
  if (g->doneBout < 0) return 0;

  LoopProgress bar(ProgressCtrl, PlayerSum + TroopSum);

  // Scores of one individual round record by result and side.
  auto individual = [g](Rival* x) {
    // Order 0 takes the plain value and any other order the _h value. Results outside these three
    // keep the score they have.
    switch (x->result) {
      case RESULT_WIN: x->score = x->order == 0 ? g->victory : g->victory_h; break;
      case RESULT_LOSS: x->score = x->order == 0 ? g->fail : g->fail_h; break;
      case RESULT_DRAW: x->score = x->order == 0 ? g->deuce : g->deuce_h; break;
      default: break;
    }
  };
  auto team = [g](Rival* x) {
    switch (x->result) {
      case RESULT_WIN: x->score = g->victory_c; break;
      case RESULT_LOSS: x->score = g->fail_c; break;
      case RESULT_DRAW: x->score = g->deuce_c; break;
      default: break;
    }
  };

  // Every record the recomputation touches keeps what it held, so that a
  // write that fails leaves memory as the file stays: with the old scoring.
  struct Held {
    Rival* r;
    float score;
    unsigned char result;
  };
  std::vector<Held> held;
  // Has to be called before a record is changed. A record reached twice is held twice, which is
  // why the undo runs backwards: for 1, then 2, then 3 it restores 2 first and ends at 1.
  auto hold = [&held](Rival* x) { held.push_back({x, x->score, x->result}); };

  // Declared before the transaction, so it is destroyed after it; Flush or Discard must have
  // emptied it by then.
  PlayersImpl::UpBoutBatch batch(this);
  CDbTransaction tx(*pDateBise);
  bool ok = tx.Active();
  auto store = [&](player* e, Rival* x) {
    // A failure clears ok, which ends all the loops around it through their conditions.
    if (!PlayersImpl::StoreRival(this, e, x)) ok = false;
    else PlayersImpl::NoteRivalBout(this, x->Bout);
  };
  for (player* e = g->ToopType == 1 ? TroopHead : PlayerHead; e && ok; e = e->next) {
    if (e->id <= 0) continue;
    // Bouts in which a member of this entrant won on seat 1. Members are handled first because the
    // entrant's own records need the full list.
    std::vector<int> boardOneWins;
    for (diskplaer* d = e->MemberHead; d && ok; d = d->next) {
      player* mem = d->pPlayer;
      if (!mem) continue;
      for (Rival* x = mem->RivalHead; x && ok; x = x->next) {
        hold(x);
        if (mem->iType == 0) {
          // A seat beyond iThs does not count: with iThs 4, seat 5 loses score and result. It is
          // stored right here, because the store further down skips records without a result.
          if (x->Seat > g->iThs) {
            x->score = 0.0f;
            x->result = RESULT_NONE;
            store(mem, x);
          }
          individual(x);
          if (x->result == RESULT_WIN && x->Seat == 1) boardOneWins.push_back(x->Bout);
        } else {
          team(x);
        }
        if (x->result != RESULT_NONE) store(mem, x);
      }
      bar.Step();
    }
    for (Rival* x = e->RivalHead; x && ok; x = x->next) {
      hold(x);
      if (e->iType == 0) {
        individual(x);
      } else {
        team(x);
        // A drawn team round whose seat 1 was won by a member gets one point more when CoachNo is
        // 1: with deuce_c 1 the score is 2.
        if (x->result == RESULT_DRAW && g->Match.CoachNo == 1 &&
            std::find(boardOneWins.begin(), boardOneWins.end(), x->Bout) != boardOneWins.end())
          x->score = g->deuce_c + 1.0f;
      }
      if (x->result != RESULT_NONE) store(e, x);
    }
    bar.Step();
  }
  // The mark is written before the commit, so that it is kept or undone together with the rows.
  if (ok) ok = batch.Flush();
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    // The text is taken before the rollback, which may itself change the last error.
    const std::string why = pDateBise->ErrorText();
    tx.Rollback();
    // Otherwise the destructor would lower the mark for rows that were rolled back.
    batch.Discard();
    // Back to what the file holds, newest change last undone.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
      it->r->score = it->score;
      it->r->result = it->result;
    }
    ui::MessageBox(pf::Format(pf::LoadStr(61112).c_str(), pDateBise->FilePath.c_str(), why.c_str()));
  }
  bar.Finish();
  return ok ? 1 : 0;
}

// ---- games ----

void CMainDataSever::DeleRivalScore(Rival* r) {
  if (r) r->ClearGames();
}

bool CMainDataSever::LoadRivalScore(Rival* r, unsigned short count) {
  if (!r) return false;
  // The old games go first, so a load that fails leaves the record without games and not with
  // outdated ones.
  DeleRivalScore(r);
  if (!pDateBise) return false;
  // RivalScoreFile holds the path of the file whose table was already checked, so table and
  // columns are examined once per file.
  const bool firstInFile = RivalScoreFile != pDateBise->FilePath;
  if (firstInFile && !EnsureRivalScoreTable(pDateBise)) return false;
  const std::string sql = "SELECT * FROM RivalScore WHERE((RivalId=?) AND jcSum<=?) ORDER BY jcSum";
  DbRecordset rs;
  if (!pDateBise->ExctSql(sql, {r->id, int(count)}, rs)) return false;
  if (firstInFile) {
    bool changed = false;
    for (const char* col : {"score1", "score2"})
      if (pDateBise->FindField(rs, col) < 0) {
        pDateBise->AddField("RivalScore", col, "SINGLE not null default 0");
        changed = true;
      }
    // The open result was read before the columns were added and does not contain them, so the
    // query is run again.
    if (changed && !pDateBise->ExctSql(sql, {r->id, int(count)}, rs)) return false;
    // Set only after the checks succeeded; after an earlier return the next load repeats them.
    RivalScoreFile = pDateBise->FilePath;
  }
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    auto* s = new RivalScore;
    s->id = rs.GetInt("id", 0);
    s->RivalId = rs.GetInt("RivalId", 0);
    s->jcSum = static_cast<short>(rs.GetInt("jcSum", 0));
    s->order = static_cast<short>(rs.GetInt("order", 0));
    s->result = static_cast<unsigned char>(rs.GetInt("result", 0));
    s->warning = static_cast<unsigned char>(rs.GetInt("warning", 0));
    s->score = static_cast<float>(rs.GetDouble("score", 0.0));
    s->score1 = static_cast<float>(rs.GetDouble("score1", 0.0));
    s->score2 = static_cast<float>(rs.GetDouble("score2", 0.0));
    s->rival = static_cast<short>(rs.GetInt("rival", 0));
    r->Games.AddTail(s);
  }
  return true;
}

bool CMainDataSever::SaveRivalScore(RivalScore* s) {
  if (!s || !pDateBise) return false;
  // The table is known to exist once the games of this file were loaded.
  if (RivalScoreFile != pDateBise->FilePath && !EnsureRivalScoreTable(pDateBise)) return false;
  // The row is deleted, but the object in memory stays and is left to the caller.
  if (s->bDel) return pDateBise->ExecuteSql("DELETE FROM RivalScore WHERE ([id]=?)", {s->id}) != 0;
  DbParams v{s->RivalId, int(s->jcSum), int(s->order), int(s->result), int(s->warning),
             s->score,   s->score1,     s->score2,     int(s->rival)};
  // Id 0 marks a game that has no row yet. It gets its id from the insert, and later saves take
  // the update below.
  if (s->id == 0) {
    if (!pDateBise->ExecuteSql("insert into [RivalScore]([RivalId],[jcSum],[order],[result],[warning],"
                               "[score],[score1],[score2],[rival]) values (?,?,?,?,?,?,?,?,?)",
                               v))
      return false;
    s->id = static_cast<int>(pDateBise->LastInsertId());
    return true;
  }
  v.push_back(s->id);
  return pDateBise->ExecuteSql("UPDATE RivalScore SET [RivalId]=?,[jcSum]=?,[order]=?,[result]=?,"
                               "[warning]=?,[score]=?,[score1]=?,[score2]=?,[rival]=? WHERE ([id]=?)",
                               v) != 0;
}

int me::SaveRoundResults(CMainDataSever& dm, const std::vector<std::pair<player*, Rival*>>& rounds,
                         const std::vector<RivalScore*>& games) {
  CDateBise* pDateBise = dm.pDateBise;
  if (!pDateBise || !pDateBise->pConn) return 0;
  // The table is made before the transaction starts, so a rollback of the results does not remove
  // it.
  if (!games.empty() && dm.RivalScoreFile != pDateBise->FilePath && !EnsureRivalScoreTable(pDateBise)) return 0;
  CMainDataSever* self = &dm;
  // Games and rounds are saved as one unit, and the batch lowers the mark once for all of them.
  PlayersImpl::UpBoutBatch batch(self);
  CDbTransaction tx(*pDateBise);
  bool ok = tx.Active();
  static const std::string kInsert =
      "insert into [RivalScore]([RivalId],[jcSum],[order],[result],[warning],[score],[score1],[score2],[rival]) "
      "values (?,?,?,?,?,?,?,?,?)";
  static const std::string kUpdate =
      "UPDATE RivalScore SET [RivalId]=?,[jcSum]=?,[order]=?,[result]=?,[warning]=?,[score]=?,[score1]=?,"
      "[score2]=?,[rival]=? WHERE ([id]=?)";
  DbStatement insert, update;
  std::vector<RivalScore*> given;  // ids this apply gave out
  for (RivalScore* s : games) {
    if (!ok) break;
    if (!s) continue;
    if (s->bDel) {
      ok = pDateBise->ExecuteSql("DELETE FROM RivalScore WHERE ([id]=?)", {s->id}) != 0;
      continue;
    }
    DbStatement& st = s->id == 0 ? insert : update;
    const std::string& sql = s->id == 0 ? kInsert : kUpdate;
    // Each of the two statements is prepared when the first game needs it and then used again for
    // the others.
    if (!st.IsReady() && !st.Prepare(*pDateBise->pConn, sql)) {
      pDateBise->ReportErrors(sql);
      ok = false;
      break;
    }
    st.BindInt(1, s->RivalId);
    st.BindInt(2, s->jcSum);
    st.BindInt(3, s->order);
    st.BindInt(4, s->result);
    st.BindInt(5, s->warning);
    st.BindReal(6, static_cast<double>(s->score));
    st.BindReal(7, static_cast<double>(s->score1));
    st.BindReal(8, static_cast<double>(s->score2));
    st.BindInt(9, s->rival);
    // The insert has nine markers; only the update has a tenth, for the id.
    if (s->id != 0) st.BindInt(10, s->id);
    if (!st.Run()) {
      pDateBise->ReportErrors(sql);
      ok = false;
      break;
    }
    if (s->id == 0) {
      // Read at once, before another insert replaces it. The game is remembered because its id is
      // valid only if the commit succeeds.
      s->id = static_cast<int>(pDateBise->LastInsertId());
      given.push_back(s);
    }
  }
  PlayersImpl::SaveStatements kept;
  // If the kept statements cannot be prepared, the save still goes on, with StoreRival running its
  // ordinary SQL.
  const bool haveKept = ok && kept.Prepare(pDateBise);
  for (const auto& [p, r] : rounds) {
    if (!ok) break;
    if (!PlayersImpl::StoreRival(self, p, r, nullptr, haveKept ? &kept : nullptr)) ok = false;
    else PlayersImpl::NoteRivalBout(self, r->Bout);
  }
  if (ok) ok = batch.Flush();
  if (ok) ok = tx.Commit() != 0;
  if (!ok) {
    tx.Rollback();
    batch.Discard();
    // Back to 0, so that another attempt inserts these games instead of updating rows that do not
    // exist.
    for (RivalScore* s : given) s->id = 0;
  }
  return ok ? 1 : 0;
}

// ---- member chains and the repeat check ----

void CMainDataSever::DelDiskplare(diskplaer* first) {
  while (first) {
    // The successor is read before its predecessor is deleted. Pointers to the chain held
    // elsewhere are not reset, so the owner has to clear them.
    diskplaer* n = first->next;
    delete first;
    first = n;
  }
}

void CMainDataSever::SetStirDiskplaer() {
  // Team names are matched exactly; one pass over the players keeps their
  // list order in every chain.
  std::unordered_map<std::string, std::vector<player*>> teams;
  for (player* t = TroopHead; t; t = t->next) {
    DelDiskplare(t->MemberHead);
    // Both ends are cleared, since the nodes they pointed to have just been deleted and
    // AppendMember builds the chain anew.
    t->MemberHead = t->MemberTail = nullptr;
    teams[t->name].push_back(t);
  }
  if (teams.empty()) return;
  for (player* m = PlayerHead; m; m = m->next) {
    auto it = teams.find(m->troop);
    if (it == teams.end()) continue;
    // Teams that share a name each get the player in their own chain.
    for (player* t : it->second) t->AppendMember(m);
  }
}

int CMainDataSever::Comparison(player* a, player* b) {
  const fGroup* g = PlayersImpl::CurGroup(this);
  // Returns 1 if both entrants had the same seat in an earlier round. It gives 0 without a check
  // when BpType is above 0 or an entrant or its current round is missing.
  if ((g && g->BpType > 0) || !a || !b) return 0;
  if (!a->CurRival || !b->CurRival) return 0;
  const bool waiver = g && g->Match.bWaiverCp;
  auto unplayed = [](int r) { return r == 4 || r == 5 || r == 6; };
  // Starts one record before the current round and steps back through both lists together, so
  // records are paired by distance from the current one. It ends with the shorter list.
  for (Rival *x = a->CurRival->prev, *y = b->CurRival->prev; x && y; x = x->prev, y = y->prev) {
    // A round is skipped only if neither side played it. Under the waiver setting, results 4 and 5
    // skip it, while 4 against 1 on the same seat still counts as a repeat.
    if (waiver ? (unplayed(x->result) && unplayed(y->result))
               : (x->result == RESULT_OUT && y->result == RESULT_OUT))
      continue;
    if (x->Seat == y->Seat) return 1;
  }
  return 0;
}

int CMainDataSever::ComparisonDisk(disk* d) {
  if (!d) return 0;
  // Starts at the second entry, so a chain with fewer than two has no pair to check. The inner
  // loop runs over the whole chain, hence the test that the two players differ.
  for (diskplaer* lb = d->head ? d->head->next : nullptr; lb; lb = lb->next) {
    for (diskplaer* la = d->head; la; la = la->next) {
      if (la->pPlayer && lb->pPlayer && la->pPlayer != lb->pPlayer && Comparison(la->pPlayer, lb->pPlayer)) {
        d->bRepeat = 1;
        return 1;
      }
    }
  }
  d->bRepeat = 0;
  return 0;
}
