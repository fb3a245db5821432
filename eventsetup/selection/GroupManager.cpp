// The group manager's work on the open competition's groups.
#include "eventsetup/GroupManager.h"

#include <algorithm>
#include <vector>

#include "../facade/GroupReadBack.h"
#include "../facade/SaveColumns.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupCopy.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SysSet.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "matchedit/systems.h"
#include "platform/format.h"
#include "platform/markup.h"
#include "platform/strings.h"

using namespace es::save;

namespace es {
namespace {

enum : int {
  kStrFinished = 41,
  kStrNotStarted = 42,
  kStrRound = 43,
  kStrGroupRow = 71062,
  kStrGroupTotal = 71063,
};

}  // namespace

std::string GroupSystemText(const fGroup& g) { return ::GroupSystemName(g); }

std::string GroupRowText(const fGroup& g) {
  std::string state;
  if (g.BoutExit)
    state = "<font color=\"#99ccff\">" + pf::LoadStr(kStrFinished) + "</font>";
  else if (g.doneBout < 0)
    state = "<font color=\"#ff6600\">" + pf::LoadStr(kStrNotStarted) + "</font>";
  else
    state = "<font color=\"#008080\">" + pf::Format(pf::LoadStr(kStrRound).c_str(), g.doneBout + 1) + "</font>";
  return pf::Format(pf::LoadStr(kStrGroupRow).c_str(), pf::EscapeMarkup(g.name).c_str(), state.c_str(),
                    static_cast<int>(g.playNum), pf::EscapeMarkup(GroupSystemText(g)).c_str());
}

std::string GroupTotalText(const fGroup* head) {
  int groups = 0, entrants = 0;
  for (const fGroup* g = head; g; g = g->next) {
    ++groups;
    entrants += g->playNum;
  }
  return pf::Format(pf::LoadStr(kStrGroupTotal).c_str(), groups, entrants);
}

fGroup* AddGroup(CMainDataSever* data, GroupEditRecord& rec) {
  if (!data || !data->pDateBise) return nullptr;
  CDateBise& db = *data->pDateBise;
  const Step6Data& s6 = rec.data.step6;
  const MatchMethodRecord& m = rec.data.match;
  const RankingMethodRecord& r = rec.data.ranking;
  const RankingMethodRecord& r2 = rec.data.ranking2;
  const std::string guid = CDateBise::newGUID();
  Columns group = {{"datFormat", Int(1)}, {"MYGUID", guid}};
  const Columns edited = GroupColumns(rec, s6.add);
  group.insert(group.end(), edited.begin(), edited.end());
  // A new group has no rounds yet; it goes behind the others.
  group.emplace_back("doneBout", Int(-1));
  int ordinal = 0;
  for (const fGroup* g = data->GroupHead; g; g = g->next) ordinal = std::max(ordinal, g->ordinal + 1);
  const float minIRating = m.ToopType > 0 ? r2.MinIRating : r.MinIRating;

  CListEx<BoutUpPoints*>* upPoints = rec.data.ranking.UpPoints ? rec.data.ranking.UpPoints : &rec.upPoints;
  long long newId = 0;
  SettingsSaver saver(db);
  Columns withOrdinal = group;
  withOrdinal.emplace_back("ordinal", Int(ordinal));
  saver.AddStep([&](CDateBise& d) {
    if (!d.ExecuteSql(InsertSql("[Group]", withOrdinal), Values(withOrdinal))) return false;
    newId = d.LastInsertId();
    // A new group takes the region typed on its time-and-place page, and its
    // rating floor in the six-decimal form.
    Columns param = {{"Group", Int(static_cast<int>(newId))}};
    const Region region{s6.province_Txt, s6.city_Txt, s6.county_Txt, s6.province_id, s6.city_id, s6.county_id};
    const Columns rest = ParameterColumns(rec, region, Real(minIRating));
    param.insert(param.end(), rest.begin(), rest.end());
    if (!d.ExecuteSql(InsertSql("[GroupParameter]", param), Values(param))) return false;
    return CSysSet().SaveUpPoints(upPoints, static_cast<int>(newId), &d) != 0;
  });
  fGroup* made = nullptr;
  const int saved = saver.Run([&] {
    // The record as the loader reads the rows back.
    made = ReadGroupBack(db, newId);
    if (made) {
      for (BoutUpPoints* p : made->UpPointsList) delete p;
      made->UpPointsList.RemoveAll();
      for (BoutUpPoints* p : *upPoints) {
        p->Group = made->id;
        made->UpPointsList.AddTail(p);
      }
      upPoints->RemoveAll();
      made->doneBout = -1;
      made->BoutExit = 0;
      made->playNum = made->RoopNum = 0;
      LinkTail(data->GroupHead, data->GroupTail, made);
    }
  });
  return saved ? made : nullptr;
}

bool DeleteGroup(CMainDataSever* data, fGroup* group) {
  if (!data || !data->pDateBise || !group) return false;
  CDateBise& db = *data->pDateBise;
  // Everything that belongs to the group leaves with it, or nothing does:
  // the rows of every table the file keeps for a group (its entrants with
  // their rounds and games, settings, grades, pre-set pairings, clock
  // presets, boards with their periods, report options), dependent rows
  // before the rows they hang on. Referee records are kept under the group's
  // platform id, not its id in the file; they go only when no other group of
  // the file is published under that id.
  {
    CDbTransaction tx(db);
    bool ok = tx.Active();
    // Read before the group's settings row goes with the rows below.
    DbValue sharers(0);
    const long long platform = group->Match.event_group_id;
    if (ok && platform > 0)
      ok = db.QueryValue("SELECT count(*) FROM [GroupParameter] WHERE [event_group_id]=? AND [Group]<>?",
                         {platform, group->id}, sharers) != 0;
    // The entrants' ids stay given out, so that no entrant added later meets
    // round records an older version left under one of them.
    DbValue highest;
    if (ok) ok = db.QueryValue("SELECT max(id) FROM [achievement] WHERE [Group]=?", {group->id}, highest);
    if (ok && !highest.IsNull()) ok = CMainDataSever::KeepEntrantIdsGivenOut(db, highest.AsInt64(0));
    const long long ownPlatform = platform > 0 && sharers.AsInt(1) == 0 ? platform : 0;
    const auto has = [&db](const std::string& table) { return db.FindFromName(table) != 0; };
    const std::vector<GroupTable>& tables = GroupTables();
    for (auto t = tables.rbegin(); ok && t != tables.rend(); ++t) {
      if (t->kind == GroupTable::Competition || !has(t->table)) continue;
      std::string where;
      DbParams params;
      if (!GroupRowsWhere(*t, group->id, ownPlatform, has, where, params)) continue;
      ok = db.ExecuteSql(std::string("DELETE FROM [") + t->table + "] WHERE " + where, params) != 0;
    }
    if (!ok || !tx.Commit()) return false;
  }
  // The group's boards leave the competition's list with their rows.
  if (data->pSysParameter) {
    CListEx<Echessboard_data*>& boards = data->pSysParameter->Eboards;
    for (auto it = boards.begin(); it != boards.end();) {
      Echessboard_data* b = *it;
      if (b && b->Group == group->id) {
        it = boards.erase(it);
        delete b;
      } else {
        ++it;
      }
    }
  }
  Unlink(data->GroupHead, data->GroupTail, group);
  FreeGroupRecord(group);
  return true;
}

void TakeGroupBoards(CMainDataSever* data, fGroup* first) {
  if (!data || !data->pDateBise || !data->pSysParameter || !first) return;
  CListEx<Echessboard_data*>& listed = data->pSysParameter->Eboards;
  CListEx<Echessboard_data*> stored;
  data->LoadChessEboard(&stored);
  for (Echessboard_data* b : stored) {
    const bool take =
        std::none_of(listed.begin(), listed.end(), [b](const Echessboard_data* l) { return l && l->id == b->id; });
    bool ours = false;
    for (fGroup* g = first; g && !ours; g = g->next) ours = g->id == b->Group;
    if (take && ours)
      listed.AddTail(b);
    else
      delete b;
  }
  stored.RemoveAll();
}

bool MoveGroupUp(CMainDataSever* data, fGroup* group) {
  if (!data || !group || !group->prev) return false;
  fGroup* before = group->prev;
  Unlink(data->GroupHead, data->GroupTail, group);
  LinkBefore(data->GroupHead, data->GroupTail, group, before);
  return true;
}

bool MoveGroupDown(CMainDataSever* data, fGroup* group) {
  if (!data || !group || !group->next) return false;
  return MoveGroupUp(data, group->next);
}

bool SaveGroupOrder(CMainDataSever* data) {
  if (!data || !data->pDateBise) return false;
  std::vector<fGroup*> order;
  for (fGroup* g = data->GroupHead; g; g = g->next) order.push_back(g);
  SettingsSaver saver(*data->pDateBise);
  for (size_t i = 0; i < order.size(); ++i)
    saver.Add("UPDATE [Group] SET [ordinal]=? WHERE((id=?))", {static_cast<int>(i), order[i]->id});
  return saver.Run([&] {
    for (size_t i = 0; i < order.size(); ++i) order[i]->ordinal = static_cast<short>(i);
  }) != 0;
}

}  // namespace es
