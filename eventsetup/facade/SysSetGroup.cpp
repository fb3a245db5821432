// Saving one group's settings from the group editor: its two rows, publish
// marker, bye points, clock presets and electronic boards in one transaction.
#include <algorithm>
#include <memory>
#include <vector>

#include "GroupRanking.h"
#include "SaveColumns.h"
#include "datastore/DateBise.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SysSet.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/folders.h"
#include "platform/ui.h"

using namespace es::save;

namespace {

// Compares calendar days alone. The time-of-day fields of the SYSTEMTIME are not looked at, so a
// stored start with a clock time still equals the editor's date for that day.
bool SameDate(const SYSTEMTIME& t, const YmdDate& d) {
  return t.wYear == d.year && t.wMonth == d.month && t.wDay == d.day;
}

SYSTEMTIME ToSystemTime(const YmdDate& d) {
  SYSTEMTIME t;
  t.wYear = static_cast<unsigned short>(d.year);
  t.wMonth = static_cast<unsigned short>(d.month);
  t.wDay = static_cast<unsigned short>(d.day);
  return t;
}

// Makes an independent board for the editor to change, so a cancelled edit leaves the
// competition's list as it was. The fields are listed by hand and the periods are not among them.
// TakeBoardFields carries the same fields back, so a field added to one list belongs in the other,
// or its edits are lost on the way.
Echessboard_data* CopyBoard(const Echessboard_data& b) {
  auto* c = new Echessboard_data;
  c->id = b.id;
  c->type = b.type;
  c->device_id = b.device_id;
  c->dev_IP = b.dev_IP;
  c->Group = b.Group;
  c->seat_num = b.seat_num;
  c->seat_num1 = b.seat_num1;
  c->dateTime = b.dateTime;
  c->bDel = b.bDel;
  return c;
}

// A stored board takes the edited copy's fields; it keeps its own periods.
void TakeBoardFields(Echessboard_data& to, const Echessboard_data& from) {
  to.id = from.id;
  to.type = from.type;
  to.device_id = from.device_id;
  to.dev_IP = from.dev_IP;
  to.Group = from.Group;
  to.seat_num = from.seat_num;
  to.seat_num1 = from.seat_num1;
  to.dateTime = from.dateTime;
  to.bDel = from.bDel;
}

// The region a group's settings row takes: the competition's, or the
// group's own when there is no competition record.
Region RegionOf(const SysParameter* record, const fGroup& g) {
  if (record)
    return {record->province_Txt, record->city_Txt,  record->county_Txt,
            record->province_id,  record->city_id,   record->county_id};
  const fGroupMatch& m = g.Match;
  return {m.province_Txt, m.city_Txt, m.county_Txt, m.province_id, m.city_id, m.county_id};
}

// Every value written to the two rows goes into the group, each into the
// field of its column.
void CopyIntoGroup(const GroupEditRecord& rec, fGroup& g, const std::string& add, const Region& region,
                   float minIRating) {
  // This is the memory half of the save; GroupColumnsOf and ParameterColumnsOf are the database
  // half. A setting added here needs its column there and the reverse, otherwise the group in
  // memory and the row read back later disagree.
  const Step6Data& s6 = rec.data.step6;
  const MatchMethodRecord& m = rec.data.match;
  const RankingMethodRecord& r = rec.data.ranking;
  const Step4Data& s4 = rec.data.step4;
  const Step5Data& s5 = rec.data.step5;
  const RankingMethodRecord& r2 = rec.data.ranking2;
  const bool fixedBoard = m.ToopType == 1;
  g.name = rec.name;
  g.add = add;
  g.time = s6.time;
  g.StartTime = ToSystemTime(s6.matchStart);
  g.EndTime = ToSystemTime(s6.matchEnd);
  g.BpType = m.BpType;
  g.BsType = m.BsType;
  g.ToopType = m.ToopType;
  g.bXhIco = m.bXhIco;
  g.bTowXh = m.bTowXh;
  g.bNullDn = m.bNullDn;
  g.bOnly = m.bOnly;
  g.bArrangeLj = m.bArrangeLj;
  g.bArrangeLy = m.bArrangeLy;
  g.AutoExit = s5.AutoExit;
  g.AuExforfei = s5.AuExforfei;
  g.AuExBout = s5.AuExBout;
  g.AuExBoutTerm = s5.AuExBoutTerm;
  g.AuExBoutScore = s5.AuExBoutScore;
  g.AuExMcBout = s5.AuExMcBout;
  g.AuExMcBoutTerm = s5.AuExMcBoutTerm;
  g.AuExMcBoutScore = s5.AuExMcBoutScore;
  g.Bout = static_cast<short>(m.Bout);
  g.jusum = m.jusum;
  g.victory = m.victory;
  g.deuce = m.deuce;
  g.fail = m.fail;
  g.victory_h = m.victory_h;
  g.deuce_h = m.deuce_h;
  g.fail_h = m.fail_h;
  g.victory_c = m.victory_c;
  g.deuce_c = m.deuce_c;
  g.fail_c = m.fail_c;
  // With ToopType 1 these two values come from the match block, otherwise from step 4. With m.iThs
  // 4 and s4.iThs 3, ToopType 1 stores 4 and ToopType 2 stores 3. GroupColumnsOf makes the same
  // choice for the row, so the two conditions have to change together.
  g.bTmcType = fixedBoard ? m.bTmcType : s4.bTmcType;
  g.iThs = static_cast<short>(fixedBoard ? m.iThs : s4.iThs);
  g.iThsType = s4.iThsType;
  g.iThs1 = static_cast<short>(s4.iThs1);
  g.iTheSele = s4.iTheSele;
  g.bChampion = s4.bChampion;
  g.bTdPtf = s4.bTdPtf;
  g.sTrxh = m.sTrxh;

  fGroupMatch& gm = g.Match;
  // The group and its Match part both have fields called AuExforfei, AuExBoutScore and
  // AuExMcBoutScore, and so do their two tables. The plain step 5 values belong to the group; the
  // ones ending in 2 or 1 belong here. Swapping them would compile without complaint.
  gm.AuExforfei = s5.AuExforfei2;
  gm.CoachNo = m.CoachNo;
  gm.xhBalance = m.xhBalance;
  gm.compositorType = s4.compositorType;
  gm.province_Txt = region.province_Txt;
  gm.province_id = region.province_id;
  gm.city_Txt = region.city_Txt;
  gm.city_id = region.city_id;
  gm.county_Txt = region.county_Txt;
  gm.county_id = region.county_id;
  gm.eventType = m.eventType;
  gm.StartTime = ToSystemTime(s6.regStart);
  gm.EndTime = ToSystemTime(s6.regEnd);
  gm.bTsNoRanking = s5.bTsNoRanking;
  gm.bTowHighXh = m.bTowHighXh;
  gm.TowOrder = m.TowOrder;
  gm.pkScore = m.pkScore;
  gm.bWaiverCp = m.bWaiverCp;
  gm.bUpXhys = m.bUpXhys;
  gm.AuExBoutScore = s5.AuExBoutScore1;
  gm.AuExMcBoutScore = s5.AuExMcBoutScore1;
  gm.HighCHRound = m.HighCHRound;
  gm.Multibureau = m.Multibureau;

  // The ranking fields are left to the routine SetResults uses too, so both ways of saving fill
  // the group alike.
  es::RankingIntoGroup(r, r2, minIRating, g);
}

// Whether the played rounds must be scored again, judged against the group
// as it was before the save.
int RescoreRequest(const fGroup& before, const MatchMethodRecord& m) {
  // Lists the values whose change matters to rounds already played: the nine victory, deuce and
  // fail points, CoachNo and pkScore. The comparison is exact, so the smallest difference counts
  // as a change.
  const bool changed = before.victory != m.victory || before.deuce != m.deuce || before.fail != m.fail ||
                       before.victory_h != m.victory_h || before.deuce_h != m.deuce_h ||
                       before.fail_h != m.fail_h || before.victory_c != m.victory_c ||
                       before.deuce_c != m.deuce_c || before.fail_c != m.fail_c ||
                       before.Match.CoachNo != m.CoachNo || before.Match.pkScore != m.pkScore;
  // For ToopType 2 and 3 the comparison alone decides; for other values only the editor's
  // bReScoreAll does. If victory goes from 2 to 3 with bReScoreAll off, ToopType 2 gives 1 and
  // ToopType 0 gives 0.
  if (m.ToopType != 2 && m.ToopType != 3) return m.bReScoreAll ? 1 : 0;
  return changed ? 1 : 0;
}

// Looks for the same object, not for equal contents: two entries for one round with the same
// points are still different here. The ownership decisions below rest on this.
bool Contains(const CListEx<BoutUpPoints*>& list, const BoutUpPoints* p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

// Frees the editor's bye-point entries that are not the group's own.
void FreeForeignUpPoints(CListEx<BoutUpPoints*>& editor, const CListEx<BoutUpPoints*>& group) {
  // The editor may hand back pointers the group already owns, so each entry is looked up in the
  // group's list before it is freed. Both the cancelled and the finished save end here, and the
  // editor's list is empty afterwards, leaving no pointer to a freed entry.
  for (BoutUpPoints* p : editor)
    if (!Contains(group, p)) delete p;
  editor.RemoveAll();
}

}  // namespace

namespace es::save {

namespace {

// The group editor's record and the new-competition wizard's hold the same
// blocks under the same names.
template <class Blocks>
Columns GroupColumnsOf(const std::string& name, const Blocks& d, const std::string& add) {
  // Each value travels with its column name, so the statement and its parameters cannot drift
  // apart and the order of the pairs is free. Columns ending in 1 mostly hold the second ranking
  // method, r2, under the name of the first. iThs1 is an exception, being a step 4 value of its
  // own. bDecreWay is written from the first method only.
  const Step6Data& s6 = d.step6;
  const MatchMethodRecord& m = d.match;
  const RankingMethodRecord& r = d.ranking;
  const Step4Data& s4 = d.step4;
  const Step5Data& s5 = d.step5;
  const RankingMethodRecord& r2 = d.ranking2;
  const bool fixedBoard = m.ToopType == 1;
  return {
      {"name", name}, {"add", add}, {"time", s6.time}, {"StartTime", DateText(s6.matchStart)},
      {"EndTime", DateText(s6.matchEnd)}, {"BpType", Int(m.BpType)}, {"BsType", Int(m.BsType)},
      {"ToopType", Int(m.ToopType)}, {"bXhIco", Int(m.bXhIco)}, {"bTowXh", Int(m.bTowXh)},
      {"bNullDn", Flag(m.bNullDn)}, {"bOnly", Flag(m.bOnly)}, {"bArrangeLj", Int(m.bArrangeLj)},
      {"bArrangeLy", Int(m.bArrangeLy)}, {"AutoExit", Flag(s5.AutoExit)}, {"AuExforfei", Int(s5.AuExforfei)},
      {"AuExBout", Int(s5.AuExBout)}, {"AuExBoutTerm", Int(s5.AuExBoutTerm)},
      {"AuExBoutScore", Real(s5.AuExBoutScore)}, {"AuExMcBout", Int(s5.AuExMcBout)},
      {"AuExMcBoutTerm", Int(s5.AuExMcBoutTerm)}, {"AuExMcBoutScore", Int(s5.AuExMcBoutScore)},
      {"Bout", Int(m.Bout)}, {"jusum", Int(m.jusum)}, {"victory", Real(m.victory)}, {"deuce", Real(m.deuce)},
      {"fail", Real(m.fail)}, {"victory_h", Real(m.victory_h)}, {"deuce_h", Real(m.deuce_h)},
      {"fail_h", Real(m.fail_h)}, {"victory_c", Real(m.victory_c)}, {"deuce_c", Real(m.deuce_c)},
      {"fail_c", Real(m.fail_c)}, {"bSumScore", Int(r.bSumScore)}, {"iMaximal", Int(r.iMaximal)},
      {"iMinimum", Int(r.iMinimum)}, {"bVictory", Int(r.bVictory)}, {"bGmcType", Int(r.bGmcType)},
      {"bPtf", Flag(r.bPtf)}, {"bSex", Flag(r.bSex)}, {"ifbjb", Int(r.ifbjb)}, {"bBoutNull", Flag(r.bBoutNull)},
      {"bBoutNullType", Int(r.bBoutNullType)}, {"fBoutNulldat", Real(r.fBoutNulldat)}, {"fide", Int(r.fide)},
      {"warning_kf", Flag(r.warning_kf)}, {"warning_type", Int(r.warning_type)},
      {"warning_dat", Real(r.warning_dat)}, {"sPtfFormat", r.sPtfFormat}, {"bDecreWay", Int(r.bDecreWay)},
      {"bDecrement", Flag(r.bDecrement)}, {"bDecrMethod", Int(r.bDecrMethod)}, {"bDecrType", Int(r.bDecrType)},
      {"bTmcType", Int(fixedBoard ? m.bTmcType : s4.bTmcType)}, {"iThs", Int(fixedBoard ? m.iThs : s4.iThs)},
      {"iThsType", Int(s4.iThsType)}, {"iThs1", Int(s4.iThs1)}, {"iTheSele", Int(s4.iTheSele)},
      {"bChampion", Flag(s4.bChampion)}, {"bTdPtf", Flag(s4.bTdPtf)}, {"sTrxh", m.sTrxh},
      {"iMaximal1", Int(r2.iMaximal)}, {"iMinimum1", Int(r2.iMinimum)}, {"bVictory1", Int(r2.bVictory)},
      {"bGmcType1", Int(r2.bGmcType)}, {"bSex1", Flag(r2.bSex)}, {"ifbjb1", Int(r2.ifbjb)},
      {"bSumScore1", Int(r2.bSumScore)}, {"bBoutNull1", Flag(r2.bBoutNull)},
      {"bBoutNullType1", Int(r2.bBoutNullType)}, {"fBoutNulldat1", Real(r2.fBoutNulldat)},
      {"fide1", Int(r2.fide)}, {"warning_kf1", Flag(r2.warning_kf)}, {"warning_type1", Int(r2.warning_type)},
      {"warning_dat1", Real(r2.warning_dat)}, {"bPtf1", Flag(r2.bPtf)}, {"sPtfFormat1", r2.sPtfFormat},
      {"bDecrement1", Flag(r2.bDecrement)}, {"bDecrMethod1", Int(r2.bDecrMethod)},
      {"bDecrType1", Int(r2.bDecrType)}, {"bNumberPm", Int(r.bNumberPm)}, {"bNumberPm1", Int(r2.bNumberPm)},
      {"RankStart", Int(r.RankStart)}, {"RankStart1", Int(r2.RankStart)},
  };
}

// Builds the [GroupParameter] half for the same two records. Most ranking values come from the
// first method, but TPT comes from the second. minIRating arrives as a finished DbValue because
// the caller decides both which method supplies it and how the number is written.
template <class Blocks>
Columns ParameterColumnsOf(const Blocks& d, const Region& region, DbValue minIRating) {
  const Step6Data& s6 = d.step6;
  const MatchMethodRecord& m = d.match;
  const RankingMethodRecord& r = d.ranking;
  const Step4Data& s4 = d.step4;
  const Step5Data& s5 = d.step5;
  const RankingMethodRecord& r2 = d.ranking2;
  return {
      {"AuExforfei", Int(s5.AuExforfei2)}, {"CoachNo", Int(m.CoachNo)}, {"xhBalance", Int(m.xhBalance)},
      {"compositorType", Int(s4.compositorType)}, {"province_Txt", region.province_Txt},
      {"province_id", Int(region.province_id)}, {"city_Txt", region.city_Txt}, {"city_id", Int(region.city_id)},
      {"county_Txt", region.county_Txt}, {"county_id", Int(region.county_id)}, {"eventType", Int(m.eventType)},
      {"StartTime", DateText(s6.regStart)}, {"EndTime", DateText(s6.regEnd)},
      {"bTsNoRanking", Flag(s5.bTsNoRanking)}, {"bNegative", Flag(r.bNegative)},
      {"bTowHighXh", Flag(m.bTowHighXh)}, {"TowOrder", Int(m.TowOrder)}, {"pkScore", Int(m.pkScore)},
      {"bWaiverCp", Flag(m.bWaiverCp)}, {"bUpXhys", Flag(m.bUpXhys)}, {"RatingType", Int(r.RatingType)},
      {"TPT", Int(r2.TPT)}, {"qiandsType", Int(r.qiandsType)}, {"AuExBoutScore", Real(s5.AuExBoutScore1)},
      {"AuExMcBoutScore", Int(s5.AuExMcBoutScore1)}, {"MinIRating", std::move(minIRating)},
      {"HighCHRound", Int(m.HighCHRound)}, {"Multibureau", Int(m.Multibureau)},
      {"Berger_type", Int(r.Berger_type)},
  };
}

}  // namespace

Columns GroupColumns(const GroupEditRecord& rec, const std::string& add) {
  return GroupColumnsOf(rec.name, rec.data, add);
}

// The wizard's record holds the setting blocks directly, while the group editor's keeps them in
// its data member; the shared template sees the same blocks either way.
Columns GroupColumns(const std::string& name, const NewCompeteData& d, const std::string& add) {
  return GroupColumnsOf(name, d, add);
}

Columns ParameterColumns(const GroupEditRecord& rec, const Region& region, DbValue minIRating) {
  return ParameterColumnsOf(rec.data, region, std::move(minIRating));
}

Columns ParameterColumns(const NewCompeteData& d, const Region& region, DbValue minIRating) {
  return ParameterColumnsOf(d, region, std::move(minIRating));
}

}  // namespace es::save

// Lets the editor work on copies, prepares every database step, then runs them together with one
// function that updates memory. Returns 1 when saved, and 0 for a missing argument, no installed
// editor, a cancelled edit or a failed save. record may be null: boards are then neither loaded
// nor saved, and the region and the add text come from the group itself.
int CSysSet::SetGoup(fGroup* group, CMainDataSever* data, int& rescore, SysParameter* record) {
  if (!group || !data || !data->pDateBise) return 0;
  const es::GroupEditorHook& editor = es::GroupEditor();
  if (!editor) return 0;
  CDateBise& db = *data->pDateBise;

  GroupEditRecord rec;
  // The competition keeps the boards of all its groups in one list, so only those carrying this
  // group's id are copied for the editor. The clock presets copied next are already the group's
  // own.
  if (record)
    for (Echessboard_data* b : record->Eboards)
      if (b && b->Group == group->id) rec.clocks.Boards.AddTail(CopyBoard(*b));
  for (Chessclock_sd_Basics* c : group->Match.ClockList)
    if (c) rec.clocks.Clocks.AddTail(new Chessclock_sd_Basics(*c));

  if (editor(group, data, rec) != 1) {
    FreeForeignUpPoints(rec.upPoints, group->UpPointsList);
    return 0;
  }

  MatchMethodRecord& m = rec.data.match;
  // A team group is never ranked by sex.
  if (m.ToopType > 0 && rec.data.ranking.bSex) rec.data.ranking.bSex = 0;
  const std::string add = record ? record->add : group->add;
  const Region region = RegionOf(record, *group);
  // There is one MinIRating column for two ranking methods: ToopType above 0 takes the second
  // method's bound, 0 takes the first's. The same number goes to the row and into the group.
  const float minIRating = m.ToopType > 0 ? rec.data.ranking2.MinIRating : rec.data.ranking.MinIRating;

  es::SettingsSaver saver(db);
  const Columns groupCols = GroupColumns(rec, add);
  // Rating bounds keep their shortest form here.
  const Columns paramCols = ParameterColumns(rec, region, RealG(minIRating));
  // The group's id is bound after the column values, because the WHERE placeholder follows those
  // of the SET part. The steps below hold these strings and column lists by reference, so they
  // must live until saver.Run has returned.
  const std::string groupSql = UpdateSql("[Group]", groupCols, "WHERE((id=?))");
  const std::string paramSql = UpdateSql("[GroupParameter]", paramCols, "WHERE(([Group]=?))");
  // A failed row is shown with its statement, after the database's own report.
  saver.AddStep([&](CDateBise& d) {
    if (d.ExecuteSql(groupSql, Values(groupCols, {group->id}))) return true;
    ui::MessageBox(groupSql);
    return false;
  });
  saver.AddStep([&](CDateBise& d) {
    if (d.ExecuteSql(paramSql, Values(paramCols, {group->id}))) return true;
    ui::MessageBox(paramSql);
    return false;
  });

  const Step6Data& s6 = rec.data.step6;
  // Compared while the group still holds its old values; after the save everything would look
  // equal. A new name, add text or any of the four dates asks for the marker, which for group 7 is
  // upGroup_7. Other settings do not.
  const bool identityChanged = group->name != rec.name || group->add != s6.add ||
                               !SameDate(group->StartTime, s6.matchStart) ||
                               !SameDate(group->EndTime, s6.matchEnd) ||
                               !SameDate(group->Match.StartTime, s6.regStart) ||
                               !SameDate(group->Match.EndTime, s6.regEnd);
  if (identityChanged) saver.AddMarker(pf::Format("upGroup_%d", group->id));

  // A null pointer means the editor did not supply bye points. Both the database step and the
  // later replacement of the group's list are then skipped, so the group keeps the entries it has.
  CListEx<BoutUpPoints*>* upPoints = rec.upPointsGiven ? &rec.upPoints : nullptr;
  if (upPoints) {
    for (BoutUpPoints* p : *upPoints)
      if (p) p->Group = group->id;
    saver.AddStep([&](CDateBise& d) { return SaveUpPoints(upPoints, group->id, &d) != 0; });
  }

  // Presets: the kept ones are numbered 1, 2, ... over both players.
  int interval = 0;
  // Deleted presets are passed over without using up a number: of three presets with the second
  // deleted, the first becomes 1 and the third becomes 2. The numbering must come before the step
  // that saves them.
  for (Chessclock_sd_Basics* c : rec.clocks.Clocks)
    if (c && !c->bDel) c->interval = static_cast<BYTE>(++interval);
  // Deleted presets go through SaveChessclock as well, with bDel still set; they are dropped from
  // memory only in the function given to Run.
  saver.AddStep([&](CDateBise& d) {
    for (Chessclock_sd_Basics* c : rec.clocks.Clocks)
      if (c && !SaveChessclock(c, &d, group->id, 1)) return false;
    return true;
  });

  // Boards: each edited copy is matched to a stored board by its device id;
  // the group's boards no copy keeps are deleted.
  std::vector<std::pair<Echessboard_data*, Echessboard_data*>> matched;  // copy, stored board or null
  // These boards are only noted here. Their objects stay in the competition's list until the
  // function given to Run removes them, so a failed save loses none.
  std::vector<Echessboard_data*> doomed;
  if (record) {
    for (Echessboard_data* copy : rec.clocks.Boards) {
      if (!copy) continue;
      // The copy takes this group's id before it is matched, and the search below covers the whole
      // competition. A device stored under another group is therefore found, and its board moves
      // to this group instead of being entered twice.
      copy->Group = group->id;
      Echessboard_data* found = nullptr;
      for (Echessboard_data* b : record->Eboards)
        if (b && b->device_id == copy->device_id) {
          found = b;
          break;
        }
      // With the stored board's id the copy stands for the existing row. A copy without a match
      // keeps the id it came with and joins the list as a new board later.
      if (found) copy->id = found->id;
      matched.emplace_back(copy, found);
    }
    // Several copies can match one stored board, and a single one not marked deleted is enough to
    // keep it. A board goes when it is this group's and no copy keeps it, or when its only copies
    // are marked deleted, whichever group it was stored under.
    for (Echessboard_data* b : record->Eboards) {
      if (!b) continue;
      bool kept = false, removed = false;
      for (const auto& [copy, found] : matched)
        if (found == b) (copy->bDel ? removed : kept) = true;
      if ((b->Group == group->id && !kept) || (removed && !kept)) doomed.push_back(b);
    }
    saver.AddStep([&](CDateBise& d) {
      for (const auto& entry : matched)
        if (!SaveEchessboard_Basics(entry.first, &d)) return false;
      for (Echessboard_data* b : doomed)
        if (!d.ExecuteSql("DELETE FROM Echessboard WHERE ([id]=?)", {b->id})) return false;
      return true;
    });
  }

  // Worked out before Run, because CopyIntoGroup overwrites the very points it compares;
  // afterwards no change would be found.
  const int request = RescoreRequest(*group, m);
  const int saved = saver.Run([&] {
    CopyIntoGroup(rec, *group, add, region, minIRating);

    // Old entries the edited list no longer holds are freed first, while both lists are still
    // whole. Those found in both are the same objects and must survive, as they are added again.
    // Emptying the editor's list passes ownership to the group.
    if (upPoints) {
      for (BoutUpPoints* p : group->UpPointsList)
        if (!Contains(*upPoints, p)) delete p;
      group->UpPointsList.RemoveAll();
      for (BoutUpPoints* p : *upPoints) group->UpPointsList.AddTail(p);
      upPoints->RemoveAll();
    }

    // TrxhList is the split form of sTrxh, so it is rebuilt after CopyIntoGroup has stored the new
    // text.
    std::vector<std::string> trxh;
    SplitString(trxh, group->sTrxh, ',');
    group->TrxhList = trxh;

    // The editor's presets are copies, so the old ones can all be freed before the new ones move
    // in. Presets marked deleted are freed here, and the editor's list is emptied so that the
    // group is their sole owner.
    for (Chessclock_sd_Basics* c : group->Match.ClockList) delete c;
    group->Match.ClockList.RemoveAll();
    for (Chessclock_sd_Basics* c : rec.clocks.Clocks) {
      if (c && !c->bDel)
        group->Match.ClockList.AddTail(c);
      else
        delete c;
    }
    rec.clocks.Clocks.RemoveAll();

    if (record) {
      // A matched board is updated in place, so its object and its periods stay and only the copy
      // is freed. An unmatched copy becomes the competition's board itself unless it is marked
      // deleted.
      for (const auto& [copy, found] : matched) {
        if (found) {
          TakeBoardFields(*found, *copy);
          delete copy;
        } else if (copy->bDel) {
          delete copy;
        } else {
          record->Eboards.AddTail(copy);
        }
      }
      rec.clocks.Boards.RemoveAll();
      // Comes after the copies are applied, since a board to be removed may also be a matched one;
      // freed earlier, it would be written to after its end.
      for (Echessboard_data* b : doomed) {
        record->Eboards.remove(b);
        delete b;
      }
    }
  });
  // Whatever the group did not take is the editor's and goes.
  FreeForeignUpPoints(rec.upPoints, group->UpPointsList);
  // rescore is set only after a successful save. On every path returning 0 the caller's value
  // stays untouched.
  if (!saved) return 0;
  rescore = request;
  return 1;
}
