// Entrant lists across groups (for team results over several groups), and
// the merges of outside data: referee applications from the online platform
// into the committee, and entrants of a downloaded entry list into their
// group.
#include <algorithm>

#include "DbRead.h"
#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/teams.h"
#include "platform/strings.h"

namespace {

constexpr unsigned short kRoleReferee = 17;  // "裁判员" of string 287

// Cross-group list queries by kind; the lists come ordered by group and,
// within a group, by final place.
const char* CrossGroupSql(int kind) {
  switch (kind) {
    case 1:  // team records of team groups
      return "SELECT achievement.*, [Group].name AS GroupName FROM achievement "
             "INNER JOIN [Group] ON [Group].id = achievement.[Group] "
             "WHERE [Group].bTroop<>0 AND [Group].ToopType>0 AND achievement.iType=1 "
             "AND IFNULL(achievement.isDel,0)=0 "
             "ORDER BY achievement.[Group], achievement.compositor, achievement.number";
    case 0:  // every entrant of individual groups
      return "SELECT achievement.*, [Group].name AS GroupName FROM achievement "
             "INNER JOIN [Group] ON [Group].id = achievement.[Group] "
             "WHERE [Group].bTroop<>0 AND [Group].ToopType=0 AND IFNULL(achievement.isDel,0)=0 "
             "ORDER BY achievement.[Group], achievement.compositor, achievement.number";
    default:  // every entrant of the marked groups
      return "SELECT achievement.*, [Group].name AS GroupName FROM achievement "
             "INNER JOIN [Group] ON [Group].id = achievement.[Group] "
             "WHERE [Group].bTroop<>0 AND IFNULL(achievement.isDel,0)=0 "
             "ORDER BY achievement.[Group], achievement.compositor, achievement.number";
  }
}

int Flag(const DbRecordset& rs, std::string_view col, bool def) { return rs.Value(col).AsBool(def) ? 1 : 0; }

struct FloatCol {
  const char* name;
  float player::*field;
};
struct IntCol {
  const char* name;
  int player::*field;
};
// The totals a team report reads, each into the field of the same name.
constexpr FloatCol kFloatCols[] = {
    {"IRating", &player::IRating},     {"K", &player::K},
    {"IRatingSum", &player::IRatingSum}, {"Ra", &player::Ra},
    {"Dp", &player::Dp},               {"DpH", &player::DpH},
    {"DpL", &player::DpL},             {"We", &player::We},
    {"Auxiliary", &player::Auxiliary}, {"integral", &player::integral},
    {"CycleSum", &player::CycleSum},   {"zjf", &player::zjf},
    {"W", &player::W},                 {"WeC", &player::WeC},
    {"DR", &player::DR},               {"SmallMark", &player::SmallMark},
    {"average", &player::average},     {"summation", &player::summation},
    {"Cumulative", &player::Cumulative}, {"VictorySum", &player::VictorySum},
    {"DeuceSum", &player::DeuceSum},   {"FailSum", &player::FailSum},
    {"Zvic", &player::Zvic},           {"headjf", &player::headjf},
};
constexpr IntCol kIntCols[] = {
    {"warning", &player::warning},   {"sumwarning", &player::sumwarning},
    {"EffectiveBou", &player::EffectiveBou}, {"vicCSum", &player::vicCSum},
    {"DeuCSum", &player::DeuCSum},   {"FaiCSum", &player::FaiCSum},
    {"vicSum", &player::vicSum},     {"DeuSum", &player::DeuSum},
    {"FaiSum", &player::FaiSum},     {"BackBou", &player::BackBou},
    {"victory", &player::victory},   {"compositor", &player::compositor},
    {"AbSeriesSum", &player::AbSeriesSum},
};

player* Tail(player* head) {
  while (head && head->next) head = head->next;
  return head;
}

}  // namespace

// ---- entrant lists across groups ----

void CMainDataSever::LoadPlayerAll(player** list, player** teams, int kind) {
  if (!list || !teams || !pDateBise) return;
  DbRecordset rs;
  if (!pDateBise->ExctSql(CrossGroupSql(kind), rs)) return;
  const std::string& individual = pf::LoadStr(272);
  player* tail = Tail(*list);
  player* teamTail = Tail(*teams);
  int counter = 0;
  for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext(), ++counter) {
    auto* p = new player;
    p->EntryOrder = counter;
    p->Group = me::RInt(rs, "Group");
    p->id = me::RInt(rs, "id");
    p->GroupName = me::RStr(rs, "GroupName");
    p->number = me::RInt(rs, "number");
    p->name = me::RStr(rs, "name", "--");
    p->troop = me::RStr(rs, "troop", "--");
    if (p->troop == "--") p->troop = individual;
    AddRoop(0, p->troop, teams, &teamTail, nullptr);
    p->iType = static_cast<short>(me::RInt(rs, "iType"));
    p->TEL = me::RStr(rs, "TEL", p->TEL);
    p->sex = Flag(rs, "sex", true);
    // Unlike the current group's list, an unset mark counts as marked here.
    p->bTroop = Flag(rs, "bTroop", true);
    p->bCompos = Flag(rs, "bCompos", true);
    p->bSeeds = Flag(rs, "bSeeds", false);
    p->IDNumber = me::RStr(rs, "IDNumber", p->IDNumber);
    p->Native = me::RStr(rs, "Native", p->Native);
    const DbValue& photo = rs.Value("photo");
    if (photo.type() == DbValue::Blob && !photo.AsBlob().empty())
      p->photo.Assign(photo.AsBlob().data(), static_cast<unsigned>(photo.AsBlob().size()));
    for (const FloatCol& f : kFloatCols) p->*f.field = me::RFloat(rs, f.name);
    for (const IntCol& f : kIntCols) p->*f.field = me::RInt(rs, f.name);
    const DbValue& rr = rs.Value("RRating");
    p->RRating = rr.AsString();
    p->pLevel = rr.IsNull() ? nullptr : FindLevel(p->RRating);
    p->RivalHead = p->RivalTail = p->CurRival = nullptr;
    p->MemberHead = p->MemberTail = nullptr;
    p->Move1Sum = p->Move2Sum = 0;
    LinkTail(*list, tail, p);
  }
  rs.Close();
}

void CMainDataSever::DelePlayerAll(player** list, player** teams) {
  DeleAllRoop(list, nullptr);
  DeleAllRoop(teams, nullptr);
}

// ---- referee applications from the online platform ----

bool CMainDataSever::UpdatFeree(WebFereeMes* m) {
  if (!m || !pSysParameter) return false;
  const bool accepted = m->state == 1;
  for (Event_commission* e = pSysParameter->CommissionHead; e; e = e->next) {
    if (e->iType != kRoleReferee || e->name != m->name) continue;
    e->tel = m->phone;
    e->webID = m->id;
    return accepted ? SaveCommission(e) : delCommission(e);
  }
  if (!accepted) return true;

  auto* e = new Event_commission;
  e->id = 0;
  e->iType = kRoleReferee;
  e->name = m->name;
  e->tel = m->phone;
  e->webID = m->id;
  const Event_commission* last = pSysParameter->CommissionTail;
  e->number = last ? static_cast<BYTE>(std::min(last->number + 1, 255)) : 0;
  // SaveCommission reads the new row's id back, so a later refusal of the
  // same referee finds and removes the row.
  if (!SaveCommission(e)) {
    delete e;
    return false;
  }
  addCommission(e);
  return true;
}

// ---- entrants of a downloaded entry list ----

int CMainDataSever::GroupPlayDL(player* p) {
  if (!p) return 1;
  fGroup* g = GroupHead;
  while (g && g->name != p->Aliases) g = g->next;
  // Entries are taken only until the group is created (doneBout below 0, as
  // the views test "started"): entrants added later would have no rounds.
  if (!g || g->doneBout >= 0) return 1;
  if (!pDateBise) return 2;
  CDateBise& db = *pDateBise;
  // An individual group stores "no team" as "--", as SavePlay does.
  const std::string troop = (g->ToopType == 0 && p->troop == pf::LoadStr(272)) ? std::string("--") : p->troop;

  CDbTransaction tx(db);
  if (!tx.Active()) return 2;
  DbRecordset rs;
  if (!db.ExctSql("SELECT id FROM achievement WHERE [Group]=? AND name=? AND troop=? AND iType=0 "
                  "ORDER BY id LIMIT 1",
                  {g->id, p->name, troop}, rs))
    return 2;
  const bool exists = rs.MoveFirst() && !rs.IsEOF();
  if (exists) {
    if (rs.IsNull("id")) return 2;
    const int id = me::RInt(rs, "id");
    rs.Close();
    if (!db.ExecuteSql("UPDATE achievement SET [isDel]=0,[bCompos]=0,[sex]=?,[TEL]=?,[IDNumber]=?,[Native]=?,"
                       "[K]=?,[IRating]=?,[RRating]=? WHERE [id]=?",
                       {DbValue(p->sex != 0), p->TEL, p->IDNumber, p->Native, p->K, p->IRating, p->RRating, id}))
      return 2;
    if (!tx.Commit()) return 2;
    p->id = id;
    return 0;
  }
  rs.Close();

  bool newTeam = false;
  if (g->ToopType == 1) {
    if (!db.ExctSql("SELECT id FROM achievement WHERE [Group]=? AND iType=1 AND name=? ORDER BY id LIMIT 1",
                    {g->id, p->troop}, rs))
      return 2;
    if (rs.MoveFirst() && !rs.IsEOF()) {
      const int teamId = me::RInt(rs, "id");
      rs.Close();
      if (!db.ExecuteSql("UPDATE achievement SET [isDel]=0,[bCompos]=0 WHERE [id]=?", {teamId})) return 2;
    } else {
      rs.Close();
      if (!db.ExecuteSql("INSERT INTO achievement([Group],[MYGUID],[iType],[number],[name],[troop],[bCompos]) "
                         "VALUES (?,?,1,?,?,' ',0)",
                         {g->id, CDateBise::newGUID(), int(g->RoopNum) + 1, p->troop}))
        return 2;
      newTeam = true;
    }
  }

  const int number = g->playNum + 1;
  const std::string guid = CDateBise::newGUID();
  if (!db.ExecuteSql("INSERT INTO achievement([Group],[MYGUID],[iType],[number],[name],[troop],[sex],[TEL],"
                     "[IDNumber],[Native],[K],[IRating],[RRating],[bCompos]) VALUES (?,?,0,?,?,?,?,?,?,?,?,?,?,0)",
                     {g->id, guid, number, p->name, troop, DbValue(p->sex != 0), p->TEL, p->IDNumber, p->Native,
                      p->K, p->IRating, p->RRating}))
    return 2;
  const int id = static_cast<int>(db.LastInsertId());
  if (!tx.Commit()) return 2;
  if (newTeam) ++g->RoopNum;
  ++g->playNum;
  p->number = number;
  p->iType = 0;
  p->MYGUID = guid;
  p->id = id;
  return 0;
}

// Rewriting a group's names into the database's encoded form would leave
// them unreadable to every loader, report and export (none decodes them), so
// stored names are never rewritten: a group keeps its readable names and its
// data format.
bool CMainDataSever::namepass(fGroup* /*g*/) { return false; }
