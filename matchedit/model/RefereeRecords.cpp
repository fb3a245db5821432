// Referee records of a round: one row of table arrange per table (or per
// board of a team match), its score-sheet photos in RefereeImag and the
// recognised go position in ChessRecognition. Every text comes from the
// platform or a referee's terminal and reaches SQL only as a bound value.
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "DbRead.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"

namespace {

const char* const kArrangeCreate =
    "Create TABLE arrange([id]  AUTOINCREMENT,[Group] INTEGER not null default 0,[Bout] BYTE,[Seat] SMALLINT,"
    "[Seat1] SMALLINT,[p1] SINGLE,[p2] SINGLE,[result] SMALLINT not null default 0,[Referee] VARCHAR(50),"
    "[tel] VARCHAR(50),[device_id] VARCHAR(20),[chess_id] VARCHAR(20),[exchange] BYTE,[update] VARCHAR(20),"
    "primary key (id));";
const char* const kImagCreate =
    "Create TABLE RefereeImag([id]  AUTOINCREMENT,[ArrangeId] INTEGER not null default 0,"
    "[isDel] BIT not null default false,[sWebpath] VARCHAR(252),primary key (id));";
const char* const kRecognitionCreate =
    "Create TABLE ChessRecognition([ArrangeId] INTEGER not null default 0,[sWebpath] VARCHAR(252),[sgf] MEMO,"
    "[goMatrix] MEMO,[goCount] VARCHAR(100),primary key (ArrangeId));";

constexpr int kAdoSmallInt = 2;

bool EnsureTable(CDateBise& db, const char* name, const char* create) {
  return db.FindFromName(name) || db.ExecuteSql(create);
}

// Brings an older arrange table up to date, in the order the columns were
// added over time. True when anything changed.
bool UpgradeArrange(CDateBise& db) {
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM arrange WHERE 1=0", rs)) return false;
  bool changed = false;
  if (db.FindField(rs, "exchange") < 0) {
    db.AddField("arrange", "exchange", "BYTE");
    changed = true;
  }
  if (db.FindField(rs, "result") >= 0 && db.GetFieldType(rs, "result") != kAdoSmallInt) {
    rs.Close();
    db.ColumnField("arrange", "result", "SMALLINT not null default 0");
    changed = true;
    if (!db.ExctSql("SELECT * FROM arrange WHERE 1=0", rs)) return true;
  }
  const me::AddColumn added[] = {
      {"chess_id", "VARCHAR(20)"}, {"device_id", "VARCHAR(20)"}, {"Seat1", "SMALLINT"},
      {"p1", "SINGLE"},            {"p2", "SINGLE"},             {"Referee", "VARCHAR(50)"},
      {"tel", "VARCHAR(50)"},      {"update", "VARCHAR(20)"},
  };
  for (const me::AddColumn& c : added) {
    if (db.FindField(rs, c.name) >= 0) continue;
    db.AddField("arrange", c.name, c.type);
    changed = true;
  }
  return changed;
}

// Writes the photo list for arrange row `arrangeId`; the ids of new rows go
// to `newIds` (one entry per element, 0 where nothing was inserted). The list
// itself is not changed.
bool StoreImages(CDateBise& db, const CListEx<RefereeImagPath*>& list, int arrangeId, std::vector<int>& newIds) {
  newIds.assign(list.size(), 0);
  size_t i = 0;
  for (const RefereeImagPath* e : list) {
    if (e->isDel) {
      // A deleted photo keeps its row, marked; one never stored leaves none.
      if (e->id != 0 && !db.ExecuteSql("UPDATE RefereeImag SET [isDel]=-1 WHERE ([id]=?)", {e->id})) return false;
    } else if (e->id != 0) {
      if (!db.ExecuteSql("UPDATE RefereeImag SET [isDel]=0,[sWebpath]=? WHERE ([id]=?)", {e->sWebpath, e->id}))
        return false;
    } else {
      if (!db.ExecuteSql("INSERT INTO RefereeImag([ArrangeId],[isDel],[sWebpath]) VALUES (?,0,?)",
                         {arrangeId, e->sWebpath}))
        return false;
      newIds[i] = static_cast<int>(db.LastInsertId());
    }
    ++i;
  }
  return true;
}

// After the file took the photos: new ids in, deleted photos out.
void ApplyImages(CListEx<RefereeImagPath*>& list, const std::vector<int>& newIds) {
  size_t i = 0;
  for (auto it = list.begin(); it != list.end(); ++i) {
    RefereeImagPath* e = *it;
    if (i < newIds.size() && newIds[i] != 0) e->id = newIds[i];
    if (e->isDel) {
      it = list.erase(it);
      delete e;
    } else {
      ++it;
    }
  }
}

bool StoreRecognition(CDateBise& db, const ChessRecognition& c, int arrangeId) {
  DbRecordset rs;
  if (!db.ExctSql("SELECT ArrangeId FROM ChessRecognition WHERE ([ArrangeId]=?)", {arrangeId}, rs)) return false;
  const bool exists = rs.MoveFirst() && !rs.IsEOF();
  rs.Close();
  if (exists)
    return db.ExecuteSql("UPDATE ChessRecognition SET [sWebpath]=?,[sgf]=?,[goMatrix]=?,[goCount]=? "
                         "WHERE ([ArrangeId]=?)",
                         {c.sWebpath, c.sgf, c.goMatrix, c.goCount, arrangeId}) != 0;
  return db.ExecuteSql("INSERT INTO ChessRecognition([ArrangeId],[sWebpath],[sgf],[goMatrix],[goCount]) "
                       "VALUES (?,?,?,?,?)",
                       {arrangeId, c.sWebpath, c.sgf, c.goMatrix, c.goCount}) != 0;
}

}  // namespace

namespace {

// The fields of the record at the recordset's row; a NULL column leaves its
// field as it was.
void FillArrange(const DbRecordset& rs, RefereeArrange* r) {
  auto readInt = [&rs](const char* col, auto& field) {
    if (!rs.IsNull(col)) field = static_cast<std::remove_reference_t<decltype(field)>>(rs.GetInt64(col));
  };
  auto readText = [&rs](const char* col, std::string& field) {
    if (!rs.IsNull(col)) field = rs.GetString(col);
  };
  readInt("id", r->id);
  readInt("result", r->result);
  if (!rs.IsNull("p1")) r->p1 = me::RFloat(rs, "p1");
  if (!rs.IsNull("p2")) r->p2 = me::RFloat(rs, "p2");
  readText("Referee", r->Referee);
  readText("tel", r->tel);
  readText("device_id", r->device_id);
  readText("chess_id", r->chess_id);
  readText("update", r->update);
  readInt("exchange", r->exchange);
}

}  // namespace

bool CMainDataSever::ReadArrange(RefereeArrange* r, long group, int bout, int seat, int seat1) {
  if (!r || !pDateBise) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "arrange", kArrangeCreate)) return false;
  // The columns are brought up to date before the query names them, so an
  // older file is upgraded without a failed statement on the way.
  UpgradeArrange(db);
  DbRecordset rs;
  // Rows stored before boards were recorded have no board; they are the
  // table's record in an individual group (board 0).
  if (!db.ExctSql("SELECT * FROM arrange WHERE [Group]=? AND [Bout]=? AND [Seat]=? AND IFNULL([Seat1],0)=? "
                  "ORDER BY id LIMIT 1",
                  {static_cast<long long>(group), bout, seat, seat1}, rs))
    return false;
  if (!rs.MoveFirst() || rs.IsEOF()) return false;
  r->Group = static_cast<int>(group);
  r->Bout = bout;
  r->Seat = seat;
  r->Seat1 = seat1;
  FillArrange(rs, r);
  rs.Close();
  ReadRefereeImagS(r);
  ReadChessRecognition(r);
  return true;
}

std::vector<RefereeArrange*> CMainDataSever::ReadArranges(long group, int bout,
                                                          const std::vector<std::pair<int, int>>& boards) {
  std::vector<RefereeArrange*> out;
  if (!pDateBise || boards.empty()) return out;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "arrange", kArrangeCreate)) return out;
  UpgradeArrange(db);
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM arrange WHERE [Group]=? AND [Bout]=? ORDER BY id",
                  {static_cast<long long>(group), bout}, rs))
    return out;
  // The first row of each (table, board), as ReadArrange takes it.
  std::map<std::pair<int, int>, std::unique_ptr<RefereeArrange>> rows;
  for (bool more = rs.MoveFirst() && !rs.IsEOF(); more; more = rs.MoveNext() && !rs.IsEOF()) {
    const std::pair<int, int> key(static_cast<int>(rs.GetInt64("Seat")),
                                  rs.IsNull("Seat1") ? 0 : static_cast<int>(rs.GetInt64("Seat1")));
    if (rows.count(key)) continue;
    auto r = std::make_unique<RefereeArrange>();
    r->Group = static_cast<int>(group);
    r->Bout = bout;
    r->Seat = key.first;
    r->Seat1 = key.second;
    FillArrange(rs, r.get());
    rows.emplace(key, std::move(r));
  }
  rs.Close();
  for (const auto& key : boards) {
    auto it = rows.find(key);
    if (it == rows.end() || !it->second) continue;
    RefereeArrange* r = it->second.release();
    ReadRefereeImagS(r);
    ReadChessRecognition(r);
    out.push_back(r);
  }
  return out;
}

bool CMainDataSever::updatArrange(RefereeArrange* r) {
  if (!r || !pDateBise) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "arrange", kArrangeCreate) || !EnsureTable(db, "RefereeImag", kImagCreate) ||
      !EnsureTable(db, "ChessRecognition", kRecognitionCreate))
    return false;
  UpgradeArrange(db);

  // The row, its photos and its board go in together: a failure leaves the
  // file and the record as they were, and the next call simply tries again.
  CDbTransaction tx(db);
  if (!tx.Active()) return false;
  int id = r->id;
  if (id != 0) {
    if (!db.ExecuteSql("UPDATE [arrange] SET [p1]=?,[p2]=?,[result]=?,[Referee]=?,[tel]=?,[update]=?,"
                       "[device_id]=?,[chess_id]=?,[exchange]=? WHERE ([id]=?)",
                       {r->p1, r->p2, int(r->result), r->Referee, r->tel, r->update, r->device_id, r->chess_id,
                        int(r->exchange), id}))
      return false;
  } else {
    if (!db.ExecuteSql("INSERT INTO [arrange]([Group],[Bout],[Seat],[Seat1],[p1],[p2],[result],[Referee],[tel],"
                       "[update],[device_id],[chess_id],[exchange]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       {r->Group, r->Bout, r->Seat, r->Seat1, r->p1, r->p2, int(r->result), r->Referee, r->tel,
                        r->update, r->device_id, r->chess_id, int(r->exchange)}))
      return false;
    id = static_cast<int>(db.LastInsertId());
  }
  std::vector<int> imageIds;
  if (!StoreImages(db, r->Images, id, imageIds)) return false;
  if (!StoreRecognition(db, r->Recognition, id)) return false;
  if (!tx.Commit()) return false;
  r->id = id;
  ApplyImages(r->Images, imageIds);
  return true;
}

bool CMainDataSever::ReadRefereeImagS(RefereeArrange* r) {
  if (!r || !pDateBise) return false;
  // A record without a row has no stored photos to read.
  if (r->id == 0) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "RefereeImag", kImagCreate)) return false;
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM RefereeImag WHERE ([ArrangeId]=?) AND ([isDel]=0) ORDER BY id", {r->id}, rs) ||
      !rs.IsOpen())
    return false;
  r->ClearImages();
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
    auto* e = new RefereeImagPath;
    e->id = me::RInt(rs, "id");
    e->sWebpath = me::RStr(rs, "sWebpath");
    r->Images.AddTail(e);
  }
  rs.Close();
  return true;
}

bool CMainDataSever::SaveRefereeImagS(CListEx<RefereeImagPath*>* list, unsigned int arrangeId) {
  if (!list || !pDateBise) return false;
  // Photos belong to a stored referee row; rows for id 0 would be orphans
  // that every unsaved record later picks up.
  if (arrangeId == 0) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "RefereeImag", kImagCreate)) return false;
  CDbTransaction tx(db);
  if (!tx.Active()) return false;
  std::vector<int> ids;
  if (!StoreImages(db, *list, static_cast<int>(arrangeId), ids) || !tx.Commit()) return false;
  ApplyImages(*list, ids);
  return true;
}

bool CMainDataSever::ReadChessRecognition(RefereeArrange* r) {
  if (!r || !pDateBise) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "ChessRecognition", kRecognitionCreate)) return false;
  r->Recognition = ChessRecognition{};
  if (r->id == 0) return true;  // no row, so no recognised board
  DbRecordset rs;
  if (!db.ExctSql("SELECT * FROM ChessRecognition WHERE ([ArrangeId]=?)", {r->id}, rs)) return false;
  if (rs.MoveFirst() && !rs.IsEOF()) {
    ChessRecognition& c = r->Recognition;
    c.sWebpath = me::RStr(rs, "sWebpath");
    c.sgf = me::RStr(rs, "sgf");
    c.goMatrix = me::RStr(rs, "goMatrix");
    c.goCount = me::RStr(rs, "goCount");
  }
  rs.Close();
  return true;
}

bool CMainDataSever::SaveChessRecognition(RefereeArrange* r) {
  if (!r || !pDateBise || r->id == 0) return false;
  CDateBise& db = *pDateBise;
  if (!EnsureTable(db, "ChessRecognition", kRecognitionCreate)) return false;
  return StoreRecognition(db, r->Recognition, r->id);
}
