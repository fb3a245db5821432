// The data manager's rating members: the rating list, the per-competition
// rating minimums and K bands, and a group's category values.
#include <algorithm>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/strings.h"

namespace {
const char kCreateRatingMin[] =
    "Create TABLE rating_min\t\t\t(\t\t\t[id] AUTOINCREMENT,\t\t\t[rating_ID] INTEGER not null "
    "default 0,\t\t\t[ivalue] INTEGER not null default 0,\t\t\tprimary key (id)\t\t\t)";
const char kCreateKSection[] =
    "Create TABLE RatingScore_KSection([id] AUTOINCREMENT,[Score] SINGLE,[K] SINGLE,primary key "
    "(id));";

// True only when there is a database object with both a file name and a connection; the members
// below test it before they run SQL.
bool dbOpen(CDateBise* db) { return db && !db->FileName.empty() && db->pConn; }
}  // namespace

// The loader frees the old list before it opens the file, so a missing rating.ini leaves the list
// empty instead of keeping the previous entries.
void CMainDataSever::LoadRating() {
  levels::LoadRatingFile(levels::RatingFilePath(), RatingHead, RatingTail);
}

void CMainDataSever::DeleRating() { levels::FreeRatings(RatingHead, RatingTail); }

// The result points into the list itself, or is null when nothing matches. LoadRating and
// DeleRating free the entries, so don't keep the pointer across either call.
rating_ini* CMainDataSever::FindRatingID(const std::string& title, int ratingType, bool partial) {
  return levels::FindRating(RatingHead, title, ratingType, partial);
}

// The list holds raw pointers and owns them: each entry is deleted before the list drops its
// pointers.
void CMainDataSever::DeleRatingMimValue() {
  if (!pSysParameter) return;
  for (rating_min* e : pSysParameter->RatingMins) delete e;
  pSysParameter->RatingMins.RemoveAll();
}

void CMainDataSever::LoadRatingMimValue() {
  // Emptying comes before the checks, so a closed database or failed query leaves no minimums from
  // the previously loaded competition.
  DeleRatingMimValue();
  if (!dbOpen(pDateBise)) return;
  if (!pDateBise->FindFromName("rating_min") && !pDateBise->ExecuteSql(kCreateRatingMin)) return;
  if (!pSysParameter) return;
  DbRecordset rs;
  if (!pDateBise->ExctSql("SELECT * FROM rating_min ORDER BY [id]", rs)) return;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    auto* e = new rating_min;
    e->id = rs.GetInt("id");
    e->rating_ID = rs.GetInt("rating_ID");
    e->ivalue = rs.GetInt("ivalue");
    pSysParameter->RatingMins.AddTail(e);
  }
}

// Writes one entry by its state: bDel deletes the row, a nonzero id updates it, id 0 inserts.
// After an insert the new row's id, say 7, is stored in the entry, so the next call updates row 7
// instead of adding a second one. A deleted entry stays in memory until the list is freed.
void CMainDataSever::upDataRating_min(rating_min* e) {
  if (!e || !dbOpen(pDateBise)) return;
  if (e->bDel) {
    pDateBise->ExecuteSql("DELETE FROM rating_min WHERE ([id]=?)", {e->id});
  } else if (e->id != 0) {
    pDateBise->ExecuteSql("UPDATE rating_min SET [rating_ID]=?,[ivalue]=? WHERE ([id]=?)",
                          {e->rating_ID, e->ivalue, e->id});
  } else if (pDateBise->ExecuteSql("INSERT INTO rating_min ([rating_ID],[ivalue]) VALUES (?,?)",
                                   {e->rating_ID, e->ivalue})) {
    e->id = static_cast<int>(pDateBise->LastInsertId());
  }
}

void CMainDataSever::DeleRatingScore_KSection() {
  if (!pSysParameter) return;
  for (RatingScore_K* e : pSysParameter->KSections) delete e;
  pSysParameter->KSections.RemoveAll();
}

// Returns true once the query has run, even if the table holds no bands; on false the list is
// empty or there is no pSysParameter. Bands are appended by ascending Score.
bool CMainDataSever::RatingScore_KSection() {
  if (!pSysParameter) return false;
  DeleRatingScore_KSection();
  if (!dbOpen(pDateBise)) return false;
  if (!pDateBise->FindFromName("RatingScore_KSection") && !pDateBise->ExecuteSql(kCreateKSection)) {
    ui::MessageBox(std::string(kCreateKSection) + " err");
    return false;
  }
  DbRecordset rs;
  if (!pDateBise->ExctSql("SELECT * FROM RatingScore_KSection ORDER BY [Score]", rs)) return false;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    auto* e = new RatingScore_K;
    e->id = rs.GetInt("id");
    e->Score = static_cast<float>(rs.GetDouble("Score", 1500.0));
    e->K = static_cast<float>(rs.GetDouble("K", 25.0));
    pSysParameter->KSections.AddTail(e);
  }
  return true;
}

bool CMainDataSever::SaveRatingScore_K(RatingScore_K* e) {
  if (!e || !dbOpen(pDateBise)) return false;
  if (e->bDel)
    return pDateBise->ExecuteSql("DELETE FROM RatingScore_KSection WHERE ([id]=?)", {e->id}) != 0;
  // Both values are single-precision columns.
  double score = static_cast<float>(e->Score);
  double k = static_cast<float>(e->K);
  if (e->id != 0)
    return pDateBise->ExecuteSql("UPDATE RatingScore_KSection SET [Score]=?,[K]=? WHERE ([id]=?)",
                                 {score, k, e->id}) != 0;
  if (!pDateBise->ExecuteSql("INSERT INTO RatingScore_KSection ([Score],[K]) VALUES (?,?)",
                             {score, k}))
    return false;
  // The id is set only after a successful insert, so a failed one leaves it 0 and the next save
  // inserts again.
  e->id = static_cast<int>(pDateBise->LastInsertId());
  return true;
}

// Appends to out without clearing it, and adds nothing when bSex is unset.
void CMainDataSever::GetIFbjbStr(std::vector<std::string>& out, fGroup* group) {
  if (!group || !group->bSex) return;
  const char* column = nullptr;
  switch (group->ifbjb) {
    case 0:
      out.push_back(pf::LoadStr(143));  // 男
      out.push_back(pf::LoadStr(141));  // 女
      return;
    case 1: column = "troop"; break;
    case 2: column = "Native"; break;
    case 3: column = "RRating"; break;
    default: return;
  }
  if (!dbOpen(pDateBise)) return;
  // A column name can't be a bound parameter, so it is concatenated; it comes only from the
  // literals in the switch, while the group id is bound.
  std::string sql = std::string("SELECT [") + column + "] FROM achievement WHERE ([Group]=?) GROUP BY [" +
                    column + "] ORDER BY [" + column + "]";
  DbRecordset rs;
  if (!pDateBise->ExctSql(sql, {group->id}, rs)) return;
  const std::string& single = pf::LoadStr(272);  // 个人
  // Duplicates are sought only among values added by this call: if out already held 3 texts, the
  // search starts at index 3.
  const auto first = static_cast<std::ptrdiff_t>(out.size());
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string v = rs.Value(0).AsString();
    if (v.empty()) continue;
    // Rows "--", "A" and "个人" give "个人" and "A". Only the troop column is treated this way.
    if (group->ifbjb == 1 && v == "--") v = single;
    // "--" and the team text both mean no team: list it once.
    if (group->ifbjb == 1 && v == single && std::find(out.begin() + first, out.end(), v) != out.end())
      continue;
    out.push_back(v);
  }
}
