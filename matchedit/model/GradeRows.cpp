// The data manager's grade rows (table Grade) and tie-break texts.
#include <string>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"

namespace {
// Loads a group's grade rows from table Grade into a linked chain, creating or upgrading the table
// on the way, and passes title and tie-break conversions on to the functions in levels. LoadGrade
// frees the chain it is given before it reads, so the caller's head and tail must be valid or null
// on entry.
const char kCreateGrade[] =
    "Create TABLE Grade([id] AUTOINCREMENT,[Group] INTEGER not null default 0,[title] "
    "VARCHAR,[Ordinal]  SMALLINT not null default 0,\t[compositor] SINGLE,[increment] SMALLINT "
    "not null default 0,primary key (id))";
const char kSelectGrade[] = "SELECT * FROM Grade WHERE(([Group]=?)) ORDER BY Ordinal";
constexpr int kTypeSingle = 4;
}  // namespace

void CMainDataSever::DeleGrade(stuctGrade** head, stuctGrade** tail) {
  if (!head || !tail) return;
  levels::FreeGrades(*head, *tail);
}

void CMainDataSever::LoadGrade(stuctGrade** head, stuctGrade** tail, int groupId) {
  if (!head || !tail) return;
  // Freed before the connection is checked: a load that stops early does not keep the rows of an
  // earlier group.
  DeleGrade(head, tail);
  CDateBise* db = pDateBise;
  if (!db || db->FileName.empty() || !db->pConn) return;
  if (!db->FindFromName("Grade") && !db->ExecuteSql(kCreateGrade)) return;
  DbRecordset rs;
  if (!db->ExctSql(kSelectGrade, {groupId}, rs)) return;

  // Older files lack the grade set and the step, and kept thresholds in
  // another type.
  bool changed = false;
  // ColumnField and AddField return nonzero for a change made; `changed` collects these, so a
  // failed upgrade still lets the rows already selected be read.
  if (rs.GetFieldType("compositor") != kTypeSingle)
    changed |= db->ColumnField("Grade", "compositor", "SINGLE not null default 0") != 0;
  if (rs.FieldIndex("ifbjb") < 0) changed |= db->AddField("Grade", "ifbjb", "VARCHAR") != 0;
  if (rs.FieldIndex("increment") < 0)
    changed |= db->AddField("Grade", "increment", "SMALLINT not null default 0") != 0;
  // The first result was selected before the columns changed, so the rows are selected again to
  // include the new fields.
  if (changed && !db->ExctSql(kSelectGrade, {groupId}, rs)) return;

  for (; !rs.IsEOF(); rs.MoveNext()) {
    auto* e = new stuctGrade;
    e->id = rs.GetInt("id");
    e->title = rs.GetString("title", "--");
    e->ifbjb = rs.GetString("ifbjb");
    e->Ordinal = static_cast<short>(rs.GetInt("Ordinal"));
    e->compositor = static_cast<float>(rs.GetDouble("compositor"));
    e->increment = static_cast<short>(rs.GetInt("increment"));
    LinkTail(*head, *tail, e);
  }
}

std::string CMainDataSever::GradeTitle(stuctGrade* first, float value, float bound, unsigned char desc,
                                       const std::string& cur, rating_ini* ratings, int ratingType,
                                       CListEx<rating_min*>* mins, const std::string& set) {
  return levels::GradeTitleOf(first, value, bound, desc, cur, ratings, ratingType, mins, set);
}

std::string CMainDataSever::ptfToStr(const std::string& numbers) {
  return levels::PtfNumbersToNames(numbers);
}

std::string CMainDataSever::PtfStrToNumber(const std::string& names) {
  return levels::PtfNamesToNumbers(names);
}
