/*
 * Creates a competition file from a specification: the script sets up the tables, then the groups
 * are inserted and the competition row is pointed at one of them. The inserts share one
 * transaction, which is committed only after the last step has succeeded.
 */
#include "matchedit/fixture.h"

#include <cstdio>

#include "datastore/DateBise.h"
#include "platform/folders.h"
#include "platform/format.h"

namespace me::fixture {

bool CreateCompetitionFile(CDateBise& db, const std::string& path) {
  // The result is ignored, because the file usually does not exist yet.
  std::remove(path.c_str());
  if (!db.CreateMDB(path)) return false;
  if (!db.OpenMDB(path, false)) return false;
  std::string script = pf::JoinPath(GetProgramDir(), "create_Test.ini");
  return db.RunFileSqlScript(script.c_str(), ';', '/') != 0;
}

// Returns the new group's id, or 0 on failure. An empty name becomes a numbered one, 第1组 for index
// 0, and a negative ordinal is replaced by the index.
int InsertGroup(CDateBise& db, const GroupSpec& g, int index) {
  std::string name = g.name.empty() ? pf::Format("第%d组", index + 1) : g.name;
  short ordinal = g.ordinal >= 0 ? g.ordinal : static_cast<short>(index);
  if (!db.ExecuteSql("INSERT INTO [Group]([name],[add],[time],[Bout],[doneBout],[BpType],[BsType],[ToopType],"
                     "[bXhIco],[ordinal],[MYGUID],[StartTime],[EndTime]) "
                     "VALUES (?,?,?,?,?,?,?,?,?,?,?,date('now','localtime'),date('now','localtime'))",
                     {name, "赛场", "09:00", (int)g.Bout, (int)g.doneBout, (int)g.BpType, (int)g.BsType,
                      (int)g.ToopType, (int)g.bXhIco, (int)ordinal, CDateBise::newGUID()}))
    return 0;
  // Read before the next insert, which would replace the last id.
  int id = static_cast<int>(db.LastInsertId());
  if (!db.ExecuteSql("INSERT INTO [GroupParameter]([Group],[CoachNo],[eventType]) VALUES (?,1,1)", {id}))
    return 0;
  return id;
}

bool BuildCompetition(CDateBise& db, const std::string& path, const Spec& spec) {
  if (!CreateCompetitionFile(db, path)) return false;
  std::vector<GroupSpec> groups = spec.groupList;
  // A group list takes precedence; without one, spec.group is repeated spec.groups times.
  if (groups.empty()) groups.assign(spec.groups, spec.group);

  CDbTransaction tr(db);
  int currentId = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    int id = InsertGroup(db, groups[i], static_cast<int>(i));
    if (!id) return false;
    // An index outside the list leaves currentId at 0, which matches no inserted group; loading
    // then falls back to the first one.
    if (static_cast<int>(i) == spec.currentGroup) currentId = id;
    // The callback runs inside the open transaction, so what it inserts is committed together with
    // the groups.
    if (spec.perGroup && !spec.perGroup(db, static_cast<int>(i), id)) return false;
  }
  if (!db.ExecuteSql("UPDATE SysParameter SET [title]=?,[Group]=?,[MYGUID]=?",
                     {spec.title, currentId, CDateBise::newGUID()}))
    return false;
  return tr.Commit() != 0;
}

}  // namespace me::fixture
