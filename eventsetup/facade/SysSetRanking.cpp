// Saving a group's ranking methods and bye points, a group's team ranking and
// the competition's team ranking, each in one transaction.
#include <set>
#include <vector>

#include "GroupRanking.h"
#include "SaveColumns.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SysSet.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"

using namespace es::save;

namespace {

// Holds only what the ranking dialog can change in [Group]; the match and team settings of the row
// stay as stored. The second method uses the column names ending in 1. The ranking values kept in
// [GroupParameter] are written by SetResults in a separate statement.
Columns RankingColumns(const RankingMethodRecord& r, const RankingMethodRecord& r2) {
  return {
      {"iMaximal", Int(r.iMaximal)}, {"iMinimum", Int(r.iMinimum)}, {"bVictory", Int(r.bVictory)},
      {"bGmcType", Int(r.bGmcType)}, {"bSumScore", Int(r.bSumScore)}, {"bPtf", Flag(r.bPtf)},
      {"bSex", Flag(r.bSex)}, {"ifbjb", Int(r.ifbjb)}, {"bBoutNull", Flag(r.bBoutNull)},
      {"bBoutNullType", Int(r.bBoutNullType)}, {"fBoutNulldat", Real(r.fBoutNulldat)},
      {"warning_kf", Flag(r.warning_kf)}, {"warning_type", Int(r.warning_type)},
      {"warning_dat", Real(r.warning_dat)}, {"sPtfFormat", r.sPtfFormat}, {"bDecreWay", Int(r.bDecreWay)},
      {"bDecrement", Flag(r.bDecrement)}, {"bDecrMethod", Int(r.bDecrMethod)}, {"bDecrType", Int(r.bDecrType)},
      {"fide", Int(r.fide)}, {"bNumberPm", Int(r.bNumberPm)}, {"iMaximal1", Int(r2.iMaximal)},
      {"iMinimum1", Int(r2.iMinimum)}, {"bVictory1", Int(r2.bVictory)}, {"bGmcType1", Int(r2.bGmcType)},
      {"bSumScore1", Int(r2.bSumScore)}, {"bPtf1", Flag(r2.bPtf)}, {"bSex1", Flag(r2.bSex)},
      {"ifbjb1", Int(r2.ifbjb)}, {"bBoutNull1", Flag(r2.bBoutNull)}, {"bBoutNullType1", Int(r2.bBoutNullType)},
      {"fBoutNulldat1", Real(r2.fBoutNulldat)}, {"warning_kf1", Flag(r2.warning_kf)},
      {"warning_type1", Int(r2.warning_type)}, {"warning_dat1", Real(r2.warning_dat)},
      {"sPtfFormat1", r2.sPtfFormat}, {"bDecrement1", Flag(r2.bDecrement)},
      {"bDecrMethod1", Int(r2.bDecrMethod)}, {"bDecrType1", Int(r2.bDecrType)}, {"fide1", Int(r2.fide)},
      {"bNumberPm1", Int(r2.bNumberPm)}, {"RankStart", Int(r.RankStart)}, {"RankStart1", Int(r2.RankStart)},
  };
}

// The bye-point entries the dialog works on: copies made here, which the
// dialog replaces by records of its own (freeing the ones it replaces).
// Everything not taken over by the group is freed when the save ends.
class UpPointCopies {
 public:
  // Fills the dialog's list with copies, leaving out null entries, so the group's own entries are
  // not touched by editing. The list is held by reference and must outlive this object.
  UpPointCopies(const CListEx<BoutUpPoints*>& from, CListEx<BoutUpPoints*>& into) : list_(into) {
    for (const BoutUpPoints* p : from)
      if (p) list_.AddTail(new BoutUpPoints(*p));
  }
  // Covers every way out of SetResults: after a cancel or a failed save nothing has been taken and
  // all entries go; after a good save the taken ones are spared because the group owns them.
  ~UpPointCopies() {
    for (BoutUpPoints* p : list_)
      if (!taken_.count(p)) delete p;
    list_.RemoveAll();
  }
  // The group's list becomes the edited list; its old entries are freed.
  void HandTo(CListEx<BoutUpPoints*>& group) {
    // Freeing the old entries first is possible because the edited list shares none of them. The
    // edited list is not emptied here; taken_ is what keeps the destructor from freeing entries
    // the group now holds.
    for (BoutUpPoints* p : group) delete p;
    group.RemoveAll();
    for (BoutUpPoints* p : list_) {
      group.AddTail(p);
      taken_.insert(p);
    }
  }

 private:
  CListEx<BoutUpPoints*>& list_;
  std::set<BoutUpPoints*> taken_;
};

void TeamRankingFrom(const Step4Data& s, fGroup& g) {
  es::ApplyTeamRanking(s, g);
  g.Match.compositorType = s.compositorType;
}

}  // namespace

// Returns 1 only when the dialog was accepted and the save went through. allRounds is set as soon
// as the dialog is accepted, so it can be changed even when the result is 0.
int CSysSet::SetResults(fGroup* group, CDateBise* db, int& allRounds) {
  if (!group || !db) return 0;
  const es::RecalcDialogHook& dialog = es::RecalcDialog();
  if (!dialog) return 0;
  RecalcRecord rec;
  es::RankingFromGroup(*group, rec.ranking, rec.ranking2);
  // The ranking record reaches the bye points through this pointer, so the dialog edits the very
  // list that is saved below.
  rec.ranking.UpPoints = &rec.upPoints;
  rec.ToopType = group->ToopType;
  rec.BpType = group->BpType;
  rec.jusum = group->jusum;
  // Declared after rec so that it is destroyed before it: its destructor still walks rec.upPoints.
  UpPointCopies copies(group->UpPointsList, rec.upPoints);
  if (dialog(rec) != 1) return 0;
  allRounds = rec.allRounds;

  const RankingMethodRecord& r = rec.ranking;
  const RankingMethodRecord& r2 = rec.ranking2;
  const float minIRating = group->ToopType < 1 ? r.MinIRating : r2.MinIRating;
  const Columns cols = RankingColumns(r, r2);
  // Entries the dialog created get their group here for use in memory. SaveUpPoints binds the id
  // it is given and does not read this field.
  for (BoutUpPoints* p : rec.upPoints)
    if (p) p->Group = group->id;

  es::SettingsSaver saver(*db);
  saver.Add(UpdateSql("[Group]", cols, "WHERE((id=?))"), Values(cols, {group->id}));
  saver.Add(
      "UPDATE [GroupParameter] SET [bNegative]=?,[RatingType]=?,[TPT]=?,[qiandsType]=?,[MinIRating]=?,"
      "[Berger_type]=? WHERE(([Group]=?))",
      {Flag(r.bNegative), Int(r.RatingType), Int(r2.TPT), Int(r.qiandsType), RealG(minIRating),
       Int(r.Berger_type), group->id});
  saver.AddStep([&](CDateBise& d) { return SaveUpPoints(&rec.upPoints, group->id, &d) != 0; });
  return saver.Run([&] {
    es::RankingIntoGroup(r, r2, minIRating, *group);
    copies.HandTo(group->UpPointsList);
  });
}

// Loads the group's team ranking into a record, lets the dialog edit it and writes it to two
// tables. The group itself changes only through TeamRankingFrom in Run, so a cancel leaves it
// alone. compositorType is carried separately at each stage, as it lives in Match and in
// [GroupParameter].
int CSysSet::SetGoupTroop(fGroup* group, CDateBise* db) {
  if (!group || !db) return 0;
  const es::TeamRankingDialogHook& dialog = es::TeamRankingDialog();
  if (!dialog) return 0;
  TeamRankingRecord rec;
  Step4Data& s = rec.step4;
  es::LoadTeamRanking(*group, s);
  s.compositorType = group->Match.compositorType;
  rec.ToopType = group->ToopType;
  if (dialog(rec) != 1) return 0;

  es::SettingsSaver saver(*db);
  saver.Add(
      "UPDATE [Group] SET [bTmcType]=?,[iThsType]=?,[iThs]=?,[iThs1]=?,[iTheSele]=?,[bChampion]=?,[bTdPtf]=? "
      "WHERE((id=?))",
      {Int(s.bTmcType), Int(s.iThsType), Int(s.iThs), Int(s.iThs1), Int(s.iTheSele), Flag(s.bChampion),
       Flag(s.bTdPtf), group->id});
  saver.Add("UPDATE [GroupParameter] SET [compositorType]=? WHERE ([Group]=?)",
            {Int(s.compositorType), group->id});
  return saver.Run([&] { TeamRankingFrom(s, *group); });
}

int CSysSet::SetCompeteTroop(SysParameter* record, fGroup* first, CDateBise* db) {
  if (!record || !db) return 0;
  const es::TeamRankingDialogHook& dialog = es::TeamRankingDialog();
  if (!dialog) return 0;
  TeamRankingRecord rec;
  Step4Data& s = rec.step4;
  es::LoadTeamRanking(*record, s);
  s.groupSum = record->GroupSum;
  s.compositorType = record->compositorType;
  s.perGroup = record->bRangeSel;
  s.multiGroup = 1;
  // Without a current group the dialog is told ToopType 0.
  rec.ToopType = record->pCurGroup ? record->pCurGroup->ToopType : 0;
  rec.wholeCompetition = true;
  rec.groups = first;

  // The dialog's counted-members list edits the groups themselves: keep what
  // it left and put the old values back until the save has gone through.
  std::vector<std::pair<fGroup*, short>> before, after;
  for (fGroup* g = first; g; g = g->next) before.emplace_back(g, g->iThs);
  const int answer = dialog(rec);
  // Runs before the answer is looked at, so a cancel is undone too. If the dialog changes a
  // group's iThs from 4 to 3, before holds 4, after receives 3 and the group goes back to 4 until
  // Run's function sets 3.
  for (auto& [g, iThs] : before) {
    after.emplace_back(g, g->iThs);
    g->iThs = iThs;
  }
  if (answer != 1) return 0;

  es::SettingsSaver saver(*db);
  // Only groups with bTroop set get a statement of their own. first may be null; both lists are
  // then empty and only the competition's record is written.
  for (const auto& [g, iThs] : after)
    if (g->bTroop) saver.Add("UPDATE [Group] SET [iThs]=? WHERE((id=?))", {Int(iThs), g->id});
  saver.Add(
      "UPDATE SysParameter SET [bTmcType]=?,[iThsType]=?,[iThs]=?,[iThs1]=?,[iTheSele]=?,[bChampion]=?,"
      "[bTdPtf]=?,[GroupSum]=?,[compositorType]=?,[bRangeSel]=?",
      {Int(s.bTmcType), Int(s.iThsType), Int(s.iThs), Int(s.iThs1), Int(s.iTheSele), Flag(s.bChampion),
       Flag(s.bTdPtf), Flag(s.groupSum), Int(s.compositorType), Flag(s.perGroup)});
  return saver.Run([&] {
    for (const auto& [g, iThs] : after) g->iThs = iThs;
    es::ApplyCompeteTeamRanking(s, *record);
  });
}

// Writes the points round by round, updating a round's row or inserting one. An update touches
// UpPoints alone, so the round's other parameters stay. If a round is listed twice, the second
// entry finds the first one's row and its points win.
int CSysSet::SaveUpPoints(CListEx<BoutUpPoints*>* list, int groupId, CDateBise* db) {
  if (!list || !db) return 0;
  // Nothing to write counts as success; a 0 here would make the callers' save step fail.
  if (list->IsEmpty()) return 1;
  CDbTransaction trans(*db);
  if (!trans.Active()) return 0;
  for (const BoutUpPoints* p : *list) {
    if (!p) continue;
    DbValue rows;
    if (!db->QueryValue("SELECT count(*) FROM BoutParameter WHERE(([Group]=?) AND ([Bout]=?))",
                        {groupId, Int(p->Bout)}, rows))
      return 0;
    const bool ok = rows.AsInt(0) > 0
                        ? db->ExecuteSql("UPDATE BoutParameter SET [UpPoints]=? WHERE(([Group]=?) AND ([Bout]=?))",
                                         {Real(p->UpPoints), groupId, Int(p->Bout)})
                        : db->ExecuteSql("INSERT INTO BoutParameter([Group],[Bout],[UpPoints]) VALUES (?,?,?)",
                                         {groupId, Int(p->Bout), Real(p->UpPoints)});
    if (!ok) return 0;
  }
  return trans.Commit() ? 1 : 0;
}
