// The sheets of the rating calculation dialog: what each one prints of the
// standings values the engine stored, and the per-game cells worked out here.
// Opponents are found through an index of (round, table) built once per
// fetch.
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/EntryLists.h"
#include "report/RatingReports.h"
#include "report/StandingsEvents.h"
#include "report/helpers.h"

using rp::SetInt;
using rp::SetNum;
using rp::SetText;

namespace {
constexpr int kStrMale = 143, kStrFemale = 141, kStrCaptions = 62494, kStrRound = 202, kStrPairingFields = 281,
              kStrSitOut = 70360;


// The cast drops the fraction toward zero, on both sides of it: 1500.9 gives 1500 and -99.5 gives
// -99.
long long Trunc(float v) { return static_cast<long long>(v); }

using rp::standings::OpponentIndex;

// The first member of team record `t` with a record of `round` at `seat`.
OpponentIndex::Seated MemberAt(player* t, int round, int seat) {
  // A null team or a seat below 1 yields an empty result, so callers can pass a lookup that found
  // nobody and test only `p`.
  if (!t || seat < 1) return {nullptr, nullptr};
  for (diskplaer* m = t->MemberHead; m; m = m->next) {
    if (!m->pPlayer) continue;
    // Both sides of a team match number their boards by the same `Seat`, so the opponent is the
    // member whose record of this round carries the entrant's own seat. Members without a record
    // of the round are passed over.
    if (Rival* r = m->pPlayer->FindRival(round); r && r->Seat == seat) return {m->pPlayer, r, m->pPlayer->number};
  }
  return {nullptr, nullptr};
}

// The two export forms: the rating sheet's, and the tables' (spreadsheet
// without logo and header).
void TableExportBegin(CGridppReportEventImpl& e, rpt::ExportOption& option) {
  // The option is completed before MultiGroupExportBegin receives it together with the report; the
  // dialog setting is added for PDF alone.
  option.fileName = e.m_sExportName;
  if (option.kind == rpt::kExportPdf) option.pdfOptions["ShowOptionDialog"] = 1;
  MultiGroupExportBegin(e.m_pReport.get(), option);
}
}  // namespace

// Looks up the rating gap in `table` and signs the points for the entrant's side. The returned
// number counts only when `has` comes back true, so callers must test it first: a loss with no
// matching row returns 1 with `has` false, and a result other than 1 or 2 returns 0 with `has`
// false when a row exists.
double TableMethodPoints(float ownRating, float oppRating, unsigned char result, structDp* table, bool& has) {
  has = false;
  // The gap is truncated before its sign is dropped: ratings 1600 and 1500.5 differ by 99.5 and
  // are looked up as 99.
  const int d = static_cast<int>(std::llabs(Trunc(oppRating - ownRating)));
  structDp* row = FindRatingIni(d, table);
  if (!row) {
    // With no row for the gap, a win is still worth a flat 1 point, while any other result is
    // worth nothing.
    has = result == 1;
    return 1;
  }
  // Equal ratings count as higher for both players, so there the winner takes W and the loser N.
  // With unequal ratings the two sides mirror each other: if the higher one wins they get W and
  // -W, and if the lower one wins they get -N and N.
  const bool higher = ownRating >= oppRating;
  if (result == 1) {
    has = true;
    return higher ? row->W : -row->N;
  }
  if (result == 2) {
    has = true;
    return higher ? row->N : -row->W;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Rating calculation sheet

const char* const CReportEventCount::kFieldNames[kFields] = {
    "number", "Name", "troop", "IRating", "K",      "W",       "SmallMark", "summation", "IRatingSum", "Ra",
    "Dp",     "DpH",  "DpL",   "P",       "We",     "WeC",     "DR",        "EffectiveBou", "Fide",    "Bout",
    "number1", "Name1", "Sex1", "troop1", "IRating1", "score", "integral",  "df"};

namespace {
// Indexes into m_pFields, in exactly the order of kFieldNames, because OnReportInitialize fills
// the array by position. A field added or moved in one list must be added or moved in the other.
enum CountField {
  cNumber, cName, cTroop, cIRating, cK, cW, cSmallMark, cSummation, cIRatingSum, cRa, cDp, cDpH, cDpL, cP, cWe,
  cWeC, cDR, cEffectiveBou, cFide, cBout, cNumber1, cName1, cSex1, cTroop1, cIRating1, cScore, cIntegral, cDf
};
}  // namespace

void CReportEventCount::OnReportInitialize() {
  for (int i = 0; i < kFields; ++i) m_pFields[i] = LookUpField(kFieldNames[i]);
  // For team type 5 Entrant and Game write a label from PlayerNumberLabel instead of the plain
  // number, so both number fields have to be text there. The types must be set before records are
  // fetched.
  if (m_pFields[cNumber]) m_pFields[cNumber]->SetDataType(m_nTeamType == 5 ? rpt::kText : rpt::kInteger);
  if (m_pFields[cNumber1]) m_pFields[cNumber1]->SetDataType(m_nTeamType == 5 ? rpt::kText : rpt::kInteger);
  // A template without this field gets it added to the recordset, so Game has somewhere to write
  // the opponent's sex.
  if (!m_pFields[cSex1] && m_pReport) m_pFields[cSex1] = m_pReport->GetDetailGrid()->GetRecordset()->AddField("Sex1", rpt::kText);
  // The figures print rounded as the statistics table prints them, unless the
  // template says otherwise.
  static const std::pair<CountField, const char*> kFormats[] = {
      {cK, "0"},       {cW, "0.##"},    {cSmallMark, "0.##"}, {cSummation, "0.##"}, {cRa, "0.0"},
      {cDp, "0.0"},    {cDpH, "0.00"},  {cDpL, "0.00"},       {cP, "0.00"},         {cWe, "0.00"},
      {cWeC, "0.00"},  {cDR, "0.00"},   {cFide, "0.##"},      {cScore, "0.##"},     {cIntegral, "0.##"},
      {cDf, "0.##"}};
  // A picture is applied only to a field that exists and has no format of its own, which is how
  // the template's choice wins.
  for (const auto& [field, picture] : kFormats)
    if (m_pFields[field] && m_pFields[field]->Format().empty()) m_pFields[field]->SetFormat(picture);
}

void CReportEventCount::OnExportBegin(rpt::ExportOption& option) {
  if (m_pReport) m_pReport->GetDetailGrid()->contentSection.flags[1] = 0;
  ExportBeginShared(option);
}

// Values an unplayed round for the tie-break: every round from this one through doneBout counts as
// `deuce`, on top of the points in r->integral. With doneBout 5, Bout 3, deuce 0.5 and integral 2
// that is 3 * 0.5 + 2 = 3.5. Without a group deuce is 0 and only the integral remains.
double CReportEventCount::V1(const Rival* r) const {
  const int done = m_pGroup ? m_pGroup->doneBout : 0;
  const float deuce = m_pGroup ? m_pGroup->deuce : 0;
  return (done - r->Bout + 1) * deuce + r->integral;
}

// Writes the entrant's own figures into the current record. They do not depend on the round, so
// OnReportFetchRecord repeats them on each of the entrant's lines.
void CReportEventCount::Entrant(player* e) {
  rpt::Ref<rpt::Field>* f = m_pFields;
  if (m_nTeamType == 5)
    SetText(f[cNumber], PlayerNumberLabel(m_pTroopHead, e));
  else
    SetInt(f[cNumber], e->number);
  SetText(f[cName], e->name);
  SetText(f[cTroop], e->troop);
  SetInt(f[cIRating], Trunc(e->IRating));
  SetNum(f[cK], e->K);
  SetNum(f[cW], e->W);
  SetNum(f[cSmallMark], e->SmallMark);
  SetNum(f[cSummation], e->summation);
  SetInt(f[cIRatingSum], Trunc(e->IRatingSum));
  SetNum(f[cRa], e->Ra);
  SetNum(f[cDp], e->Dp);
  SetNum(f[cDpH], e->DpH);
  SetNum(f[cDpL], e->DpL);
  // The sign of Dp chooses which of the two stored values is printed as P; a Dp of exactly 0 takes
  // DpL.
  SetNum(f[cP], e->Dp > 0 ? e->DpH : e->DpL);
  SetNum(f[cWe], e->We);
  SetNum(f[cWeC], e->WeC);
  SetNum(f[cDR], e->DR);
  SetInt(f[cEffectiveBou], e->EffectiveBou);
}

// Fills the opponent's half of a line. `r` is the entrant's record of the round and `ro` the
// opponent's; all four pointers are dereferenced unchecked, so callers must have found the
// opponent first.
void CReportEventCount::Game(player* e, Rival* r, player* o, Rival* ro, bool forfeitSwitch) {
  rpt::Ref<rpt::Field>* f = m_pFields;
  // Rule D: the game's share of the rating calculation.
  if (!(forfeitSwitch && ro->result >= 4)) {
    // Event type 1 takes the points from the rating table and leaves the cell blank when there are
    // none; the other types print 1, 0 or 0.5 for results 1, 2 and 3.
    if (m_nEventType == 1) {
      bool has = false;
      const double v = TableMethodPoints(e->IRating, o->IRating, r->result, m_pDpForm, has);
      if (has) SetNum(f[cDf], v);
    } else if (r->result == 1 || r->result == 2 || r->result == 3) {
      SetNum(f[cDf], r->result == 1 ? 1.0 : r->result == 2 ? 0.0 : 0.5);
    }
  }
  // Rule I: the opponent's rating as counted.
  SetInt(f[cIRating1], m_nRatingType == 1 && e->sex != 0 && o->sex == 0 && o->IRating < 2300 ? 2300 : Trunc(o->IRating));
  SetText(f[cSex1], pf::LoadStr(o->sex != 0 ? kStrMale : kStrFemale));
  if (m_nTeamType == 5)
    SetText(f[cNumber1], PlayerNumberLabel(m_pTroopHead, o));
  else
    SetInt(f[cNumber1], o->number);
  SetText(f[cName1], o->name);
  SetText(f[cTroop1], o->troop);
  SetNum(f[cScore], r->score);
  // The opponent's points after its current round; before the round is
  // paired or after a withdrawal it has no current record: its points.
  SetNum(f[cIntegral], o->CurRival ? o->CurRival->score + o->CurRival->integral : o->integral);
  // Rule F: the opponent's score for the tie-break; an unplayed round of the
  // entrant itself (its rival marker set) takes V1, as the tie-break does.
  double fide = o->Fide;
  // Only when the group's `fide` is 2 is the value worked out here; otherwise the stored o->Fide
  // is printed.
  if (m_pGroup && m_pGroup->fide == 2) {
    const int done = m_pGroup->doneBout;
    // This test comes before the one on the entrant's own result, so when both records hold 4 or 6
    // the line takes V1 of the entrant.
    if (ro->result == 4 || ro->result == 6 || r->rival != 0)
      fide = V1(r);
    else if (r->result == 4 || r->result == 6)
      fide = (done - r->Bout + 1) * m_pGroup->deuce + ro->score + ro->integral;
    else
      fide = o->integral;
  }
  SetNum(f[cFide], fide);
}

// Prints one line for each selected entrant and round. Individual lists find the opponent directly
// by round and table; team lists first find the opposing team and then the member at the same
// seat.
void CReportEventCount::OnReportFetchRecord() {
  if (!m_pReport || m_nRounds < 1) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  const bool fide2 = m_pGroup && m_pGroup->fide == 2;
  // Team type 5 is walked as a plain list of entrants, although its numbers print as labels.
  const bool team = m_nTeamType >= 1 && m_nTeamType != 5;
  const OpponentIndex index(m_pPlayHead);
  // Appends and posts around the `round` callback, so a callback that returns early still leaves a
  // line with the entrant's figures and the round number, and the opponent's cells blank.
  auto line = [&](player* e, int r, auto&& round) {
    rs->Append();
    Entrant(e);
    SetInt(m_pFields[cBout], r);
    round();
    rs->Post();
  };
  if (!team) {
    for (player* e = m_pPlayHead; e; e = e->next) {
      if (e->bSele <= 0) continue;
      for (int r = 1; r <= m_nRounds; ++r)
        line(e, r, [&] {
          Rival* own = e->FindRival(r);
          if (!own || own->Seat < 1) return;
          OpponentIndex::Seated o = index.At(e, r, own->Seat);
          // With nobody opposite, the tie-break cell can still be filled, since V1 needs only the
          // entrant's own record.
          if (!o.p) {
            if (fide2) SetNum(m_pFields[cFide], V1(own));
            return;
          }
          Game(e, own, o.p, o.r, m_bDecrement != 0);
        });
    }
    return;
  }
  for (player* t = m_pPlayHead; t; t = t->next) {
    for (diskplaer* m = t->MemberHead; m; m = m->next) {
      player* e = m->pPlayer;
      if (!e || e->bSele <= 0) continue;
      for (int r = 1; r <= m_nRounds; ++r)
        line(e, r, [&] {
          Rival* tr = t->FindRival(r);
          // The index holds the teams of the list, so it is asked with the team's record and
          // table; the player's own seat comes in only afterwards, in MemberAt.
          player* t2 = tr ? index.At(t, r, tr->Seat).p : nullptr;
          Rival* own = e->FindRival(r);
          if (!own) return;
          if (!t2) {
            if (fide2) SetNum(m_pFields[cFide], V1(own));
            return;
          }
          OpponentIndex::Seated o = MemberAt(t2, r, own->Seat);
          // Team members follow m_bDecrement1, whereas individual entrants follow m_bDecrement;
          // each decides whether an opponent's result of 4 or more blanks the points cell.
          if (o.p) Game(e, own, o.p, o.r, m_bDecrement1 != 0);
        });
    }
  }
}

// ---------------------------------------------------------------------------
// Statistics table and detailed table

namespace {
// One column of the statistics tables. `caption` is a position in the list that Captions()
// returns, and an empty `format` leaves the field's format as it is.
struct TebColumn {
  const char* field;
  int type;
  const char* format;
  double width;
  int caption;
  int align;
  bool allMethods;  // false: left out under the table method (eventType 1)
};
const TebColumn kTeb[] = {
    {"number", rpt::kInteger, "", 0.77, 0, rpt::kAlignCenter, true},
    {"name", rpt::kText, "", 2.7, 1, rpt::kAlignCenter, true},
    {"K", rpt::kNumber, "0", 0.77, 11, rpt::kAlignCenter, false},
    {"IRating", rpt::kNumber, "0.0", 1.5, 10, rpt::kAlignCenter, true},
    {"IRatingSum", rpt::kNumber, "0.0", 1.5, 27, rpt::kAlignCenter, false},
    {"Ra", rpt::kNumber, "0.0", 1.5, 28, rpt::kAlignRight, false},
    {"Dp", rpt::kNumber, "0.0", 1.5, 29, rpt::kAlignRight, false},
    {"P", rpt::kNumber, "0.00", 1.5, 37, rpt::kAlignRight, false},
    {"EffectiveBou", rpt::kInteger, "", 1.5, 38, rpt::kAlignCenter, true},
    {"We", rpt::kNumber, "0.00", 1.5, 32, rpt::kAlignRight, false},
    {"WF", rpt::kNumber, "0.00", 1.5, 33, rpt::kAlignRight, false},
    {"Wc", rpt::kNumber, "0.00", 1.5, 34, rpt::kAlignRight, false},
    {"DR", rpt::kNumber, "0.00", 1.5, 35, rpt::kAlignRight, true},
    {"NewRating", rpt::kNumber, "0.00", 1.5, 39, rpt::kAlignRight, true},
};
// Positions in m_pFields. The names before tToop follow the rows of kTeb one for one and also
// index that table; tToop has no row there, so its column must be built by hand.
enum TebField { tNumber, tName, tK, tIRating, tIRatingSum, tRa, tDp, tP, tEffectiveBou, tWe, tWF, tWc, tDR, tNewRating, tToop };

std::vector<std::string> Captions() {
  std::vector<std::string> c;
  SplitString(c, pf::LoadStr(kStrCaptions), ';');
  // The tables read captions up to index 41, so the list is padded to at least 42 entries. A
  // shorter resource string then gives blank titles instead of reads past the end.
  c.resize(std::max<size_t>(c.size(), 42));
  return c;
}

// Adds a grid column and returns the field behind it, to be filled at fetch time. The column is
// named after the field, which is the name title groups use to refer to it.
rpt::Ref<rpt::Field> AddTebColumn(rpt::DetailGrid& grid, const char* field, int type, const char* format, double width,
                                  const std::string& caption, int align) {
  rpt::Ref<rpt::Recordset> rs = grid.GetRecordset();
  rpt::Ref<rpt::Field> f = rs->FieldByName(field);
  // ClearGrid removes columns but not recordset fields, so a field the template already defines is
  // reused and only its type is set again.
  if (!f) f = rs->AddField(field, type);
  f->SetDataType(type);
  if (*format) f->SetFormat(format);
  rpt::Ref<rpt::Column> c = grid.AddColumn(field, caption, field, width);
  c->titleCell.SetTextAlign(rpt::kAlignCenter);
  c->titleCell.SetFlag(1, 1);
  c->contentCell.SetTextAlign(align);
  return f;
}

// Strips the template's groups, columns and title groups so the table can be built from nothing;
// it has to run before the first column is added.
void ClearGrid(rpt::DetailGrid& grid) {
  grid.fillWidth = true;  // the tables' titles are long, their columns few
  grid.titleSection.setting = 2;
  grid.setting = 7;
  grid.RemoveAllGroups();
  grid.RemoveAllColumns();
  grid.RemoveAllTitleGroups();
}

void StatisticsValues(rpt::Ref<rpt::Field>* f, const player* e, bool tableMethod) {
  SetInt(f[tNumber], e->number);
  SetText(f[tName], e->name);
  SetNum(f[tIRating], e->IRating);
  SetInt(f[tEffectiveBou], e->EffectiveBou);
  // These are the columns kTeb marks as not for all methods. Under the table method they are never
  // created, so the condition here must stay in step with the `allMethods` flags.
  if (!tableMethod) {
    SetNum(f[tK], e->K);
    SetNum(f[tIRatingSum], e->IRatingSum);
    SetNum(f[tRa], e->Ra);
    SetNum(f[tDp], e->Dp);
    SetNum(f[tP], e->Dp > 0 ? e->DpH : e->DpL);
    SetNum(f[tWe], e->We);
    SetNum(f[tWF], e->W);
    SetNum(f[tWc], e->WeC);
  }
  SetNum(f[tDR], e->DR);
  // The new rating is not read from storage but added up here: 1500 with a change of 12.5 prints
  // 1512.50.
  SetNum(f[tNewRating], e->IRating + e->DR);
}
}  // namespace

void CReportEventCountTeb::OnReportInitialize() {
  if (!m_pReport) return;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  ClearGrid(grid);
  const std::vector<std::string> captions = Captions();
  for (int i = 0; i < 14; ++i) {
    const TebColumn& c = kTeb[i];
    // A skipped column leaves its m_pFields slot unassigned; the other slots keep their kTeb
    // positions, so StatisticsValues can use the same indexes under either method.
    if (!c.allMethods && m_nEventType == 1) continue;
    m_pFields[i] = AddTebColumn(grid, c.field, c.type, c.format, c.width, captions[c.caption], c.align);
  }
}

void CReportEventCountTeb::OnReportFetchRecord() {
  if (!m_pReport) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  for (player* e = m_pPlayHead; e; e = e->next) {
    rs->Append();
    StatisticsValues(m_pFields, e, m_nEventType == 1);
    rs->Post();
  }
}

void CReportEventCountTeb::OnExportBegin(rpt::ExportOption& option) { TableExportBegin(*this, option); }

void CReportEventCountDetailedTeb::OnReportInitialize() {
  if (!m_pReport) return;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  ClearGrid(grid);
  const std::vector<std::string> captions = Captions();
  // The round columns run to m_nDoneBout + 1, so this limit keeps the highest index into the
  // per-round field arrays at kMaxRounds.
  if (m_nDoneBout > kMaxRounds - 1) m_nDoneBout = kMaxRounds - 1;
  // Three columns a round beside a dozen of the entrant's own: widths in
  // proportion to what each prints (a rating "1501.0" against an opponent's
  // number), so that narrowing the grid to the page keeps every one legible.
  auto width = [](int i) {
    switch (i) {
      case tNumber: return 0.7;
      case tName: return 1.8;
      case tK: return 0.7;
      case tEffectiveBou: return 0.8;
      case tDR: return 1.3;
      default: return 1.7;
    }
  };
  // Applies the same method filter as the statistics table but takes the width from the lambda
  // above instead of kTeb. The order of the calls below is the order of the columns on paper.
  auto add = [&](int i) {
    const TebColumn& c = kTeb[i];
    if (!c.allMethods && m_nEventType == 1) return;
    m_pFields[i] = AddTebColumn(grid, c.field, c.type, c.format, width(i), captions[c.caption], c.align);
  };
  add(tNumber);
  add(tName);
  m_pFields[tToop] = AddTebColumn(grid, "Toop", rpt::kText, "", 1.4, captions[2], rpt::kAlignCenter);
  add(tK);
  add(tIRating);
  // Goes one round past the last finished one, so the round in progress has its columns too. Each
  // round's three columns sit under one shared title.
  for (int r = 1; r <= m_nDoneBout + 1; ++r) {
    rpt::Ref<rpt::ColumnTitleGroup> g =
        grid.AddTitleGroup(pf::Format("Bout%d", r), pf::Format(pf::LoadStr(kStrRound).c_str(), r));
    g->cell.SetTextAlign(rpt::kAlignCenter);
    const std::string amt = pf::Format("Amt%d", r), qty = pf::Format("Qty%d", r), sc = pf::Format("score%d", r);
    m_pAmt[r] = AddTebColumn(grid, amt.c_str(), rpt::kInteger, "", 0.5, captions[40], rpt::kAlignCenter);
    g->AddColumn(amt);
    m_pQty[r] = AddTebColumn(grid, qty.c_str(), rpt::kInteger, "", 0.7, captions[29], rpt::kAlignCenter);
    g->AddColumn(qty);
    m_pScore[r] = AddTebColumn(grid, sc.c_str(), rpt::kNumber, "0.00", 0.95, captions[41], rpt::kAlignCenter);
    g->AddColumn(sc);
  }
  for (int i : {tIRatingSum, tRa, tDp, tP, tEffectiveBou, tWe, tWF, tWc, tDR, tNewRating}) add(i);
}

// Fills a round's three cells in stages, each check stopping before the next cell: the opponent's
// number always prints, then the rating gap, then the points.
void CReportEventCountDetailedTeb::Round(player* e, int r, player* o, Rival* ro, const Rival* own, bool team) {
  SetInt(m_pAmt[r], o->number);
  // In a team event an opponent's result of 4 or more leaves just the number; in an individual
  // event the gap is still printed and only the points are withheld, by the later check.
  if (team && ro->result >= 4) return;
  // A rating of 0 gives no meaningful gap, so gap and points both stay blank.
  if (o->IRating == 0) return;
  SetInt(m_pQty[r], std::llabs(Trunc(o->IRating - e->IRating)));
  // The table is consulted before TableMethodPoints because that function gives a win 1 point when
  // no row matches; here such a game shows its gap but no points.
  if (!FindRatingIni(static_cast<int>(std::llabs(Trunc(o->IRating - e->IRating))), m_pDpForm)) return;
  if (ro->result >= 4) return;
  bool has = false;
  const double v = TableMethodPoints(e->IRating, o->IRating, own->result, m_pDpForm, has);
  if (has) SetNum(m_pScore[r], v);
}

void CReportEventCountDetailedTeb::OnReportFetchRecord() {
  if (!m_pReport) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  // Repeats the limit used when the columns were built, so no round is written that has no column.
  const int last = std::min(m_nDoneBout, kMaxRounds - 1) + 1;
  const OpponentIndex index(m_pPlayHead);
  auto entrant = [&](player* e) {
    StatisticsValues(m_pFields, e, m_nEventType == 1);
    SetText(m_pFields[tToop], e->troop);
  };
  if (m_nTeamType <= 0) {
    for (player* e = m_pPlayHead; e; e = e->next) {
      rs->Append();
      entrant(e);
      for (Rival* own = e->RivalHead; own; own = own->next) {
        // This loop follows the entrant's records rather than counting rounds, so the round number
        // must be checked before it indexes the per-round fields. A result of 0 prints nothing.
        if (own->Bout < 1 || own->Bout > last || own->result == 0) continue;
        OpponentIndex::Seated o = index.At(e, own->Bout, own->Seat);
        if (o.p) Round(e, own->Bout, o.p, o.r, own, false);
      }
      rs->Post();
    }
    return;
  }
  for (player* t = m_pPlayHead; t; t = t->next) {
    for (diskplaer* m = t->MemberHead; m; m = m->next) {
      player* e = m->pPlayer;
      if (!e) continue;
      rs->Append();
      entrant(e);
      for (int r = 1; r <= last; ++r) {
        Rival* own = e->FindRival(r);
        // A missing record or a rival marker of 3 leaves the round's cells blank.
        if (!own || own->rival == 3) continue;
        Rival* tr = t->FindRival(r);
        if (!tr || tr->Seat < 1) continue;
        player* t2 = index.At(t, r, tr->Seat).p;
        if (!t2) continue;
        // As in the calculation sheet, the opposing team is found first and the opponent is then
        // its member at the player's own seat.
        OpponentIndex::Seated o = MemberAt(t2, r, own->Seat);
        if (!o.p || own->result == 0) continue;
        Round(e, r, o.p, o.r, own, true);
      }
      rs->Post();
    }
  }
}

void CReportEventCountDetailedTeb::OnExportBegin(rpt::ExportOption& option) { TableExportBegin(*this, option); }

// ---------------------------------------------------------------------------
// Pairing data table

void CReportlayout::OnReportInitialize() {
  // The games column takes the paper the template's few columns leave.
  if (m_pReport) m_pReport->GetDetailGrid()->fillWidth = true;
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(kStrPairingFields), ';');
  // The loop below reads nine names, so a shorter resource string is padded with empty ones.
  names.resize(std::max<size_t>(names.size(), 9));
  for (int i = 0; i < 9; ++i) m_pFields[i] = LookUpField(names[i].c_str());
}

void CReportlayout::OnReportFetchRecord() {
  if (!m_pReport) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  // Opponents are looked up by (round, table) once for the list; a table
  // below 1 (a bye, no table) has nobody.
  const OpponentIndex index(m_pPlayHead);
  for (player* p = m_pPlayHead; p; p = p->next) {
    rs->Append();
    SetInt(m_pFields[0], p->number);
    SetText(m_pFields[1], p->name);
    SetText(m_pFields[2], p->troop);
    SetText(m_pFields[3], pf::Format("%d", p->ColorRun));
    SetText(m_pFields[4], pf::Format("%d", p->ColorBalance));
    SetInt(m_pFields[5], p->Move1Sum);
    SetInt(m_pFields[6], p->Move2Sum);
    SetNum(m_pFields[7], p->integral);
    std::string text;
    for (int r = 1; r <= m_nDoneBout; ++r) {
      Rival* own = p->FindRival(r);
      if (!own) continue;
      OpponentIndex::Seated o = index.At(p, r, own->Seat);
      // A round without an opponent adds no item, so an item's position in the text does not tell
      // its round.
      if (!o.p) continue;
      // A star marks an order of 0, and the arrow after the number shows the move: up for 1, down
      // for 2 or more. Opponents 12 (order 0, move 1), 7 (order 1, move 0) and 3 (order 1, move 2)
      // give "*12↑,7,3↓".
      std::string item = (own->order == 0 ? "*" : "") + std::to_string(o.p->number);
      if (own->move == 1) item += "↑";
      if (own->move >= 2) item += "↓";
      text += (text.empty() ? "" : ",") + item;
    }
    SetText(m_pFields[8], text);
    rs->Post();
  }
}

// ---------------------------------------------------------------------------
// Card-game pairs deal sheet

const char* const CReportPkXLScoreForm::kFieldNames[kFields] = {
    "number", "name", "troop", "number_h", "name_h", "troop_h", "PK_Pf", "PK_PfNum",
    "score",  "scoreMp", "Proportion", "score_h", "scoreMp_h", "Proportion_h"};

void CReportPkXLScoreForm::OnReportInitialize() {
  for (int i = 0; i < kFields; ++i) m_pFields[i] = LookUpField(kFieldNames[i]);
}

void CReportPkXLScoreForm::OnExportBegin(rpt::ExportOption& option) {
  ExportBeginShared(option);
  if (!m_pReport) return;
  // The header section, if the template has one, shows only in ODT, PDF and PNG exports and is
  // hidden for the other kinds.
  if (rpt::Ref<rpt::Section> h = m_pReport->SectionByName("ReportHeader1"))
    h->SetVisible(option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf || option.kind == rpt::kExportPng);
}

// Prints the deals of the round after the last finished one. Each table's scores are loaded,
// printed and cleared before the next table, so the lists are filled for one table at a time.
void CReportPkXLScoreForm::OnReportFetchRecord() {
  CMainDataSever* dm = m_pDataSever;
  const fGroup* g = dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  if (!m_pReport || !g) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  // pkScore holds one less than the number of deals: a stored 7 means 8 lines per table.
  const int deals = g->Match.pkScore + 1;
  // Rounds up so that an odd entrant still gets a table: 7 entrants need 4.
  const int tables = (dm->TroopSum + 1) / 2;
  rpt::Ref<rpt::Field>* f = m_pFields;
  // Tables in order of round, then table.
  for (const auto& table : rp::standings::SeatedSides(dm->TroopHead, g->doneBout + 1, tables)) {
    const auto& sides = table.second;
    player *a = sides[0].p, *b = sides[1].p;
    Rival *ea = sides[0].r, *eb = sides[1].r;
    if (ea) dm->LoadRivalScore(ea, static_cast<unsigned short>(deals));
    if (eb) dm->LoadRivalScore(eb, static_cast<unsigned short>(deals));
    // `warning` counts blocks of deals from 1, so the table's first line starts where the earlier
    // blocks end: with 8 deals and a warning of 2, k is 8 * 1 + 1 = 9. The second side supplies
    // the value when the first is absent.
    int k = ea ? deals * (ea->warning - 1) + 1 : 0;
    if (k == 0 && eb) k = deals * (eb->warning - 1) + 1;
    // A pair alone at its table with no deal stored sits the round out:
    // one line says so, with no levels, as it plays none.
    if ((ea == nullptr) != (eb == nullptr) && (ea ? ea : eb)->Games.empty()) {
      rs->Append();
      const int base = ea ? 0 : 3;
      player* p = ea ? a : b;
      SetInt(f[base], p->number);
      SetText(f[base + 1], p->name);
      SetText(f[base + 2], p->troop);
      // The notice goes into the name field of the empty side, opposite the pair that is present.
      SetText(f[base == 0 ? 4 : 1], pf::LoadStr(kStrSitOut));
      rs->Post();
      // Leaving early skips the ClearGames calls below, but the one record present has no games to
      // clear.
      continue;
    }
    // An absent side gets a default iterator, which must not be compared or advanced; the null
    // checks inside the loop see to that.
    auto ia = ea ? ea->Games.begin() : CListEx<RivalScore*>::iterator();
    auto ib = eb ? eb->Games.begin() : CListEx<RivalScore*>::iterator();
    for (int d = 1; d <= deals; ++d) {
      rs->Append();
      // The level text is taken from k before the increment and the number after it, so a first
      // line with k = 9 passes 9 to Pk_pjToChr and prints 10.
      SetText(f[6], dm->Pk_pjToChr(k));
      ++k;
      SetInt(f[7], k);
      // Both lists advance together, one score per deal. A list that runs out yields null, and the
      // line then keeps the pair's name with blank scores.
      const RivalScore* sa = ea && ia != ea->Games.end() ? *ia++ : nullptr;
      const RivalScore* sb = eb && ib != eb->Games.end() ? *ib++ : nullptr;
      // A deal left undecided is counted by nobody: its match points and
      // share stay blank rather than print as zeros.
      const bool undecided = ea && eb && rp::standings::DealUndecided(*ea, *eb, sa, sb);
      auto side = [&](player* p, const RivalScore* s, int base) {
        if (!p) return;
        SetInt(f[base], p->number);
        SetText(f[base + 1], p->name);
        SetText(f[base + 2], p->troop);
        if (!s) return;
        // Each side's three score fields follow one another, from 8 for the first pair and from 11
        // for the second, in the order of kFieldNames.
        const int sc = base == 0 ? 8 : 11;
        // A score of 0 prints as blank. The score is written before the undecided check, so an
        // undecided deal still shows it.
        if (s->score != 0) SetText(f[sc], pf::Format("%g", s->score));
        if (undecided) return;
        SetText(f[sc + 1], pf::Format("%g", s->score1));
        SetText(f[sc + 2], pf::Format("%g", s->score2));
      };
      side(a, sa, 0);
      side(b, sb, 3);
      rs->Post();
    }
    // The lists are emptied only after the table's last line, because the iterators and score
    // pointers above refer to their entries.
    if (ea) ea->ClearGames();
    if (eb) eb->ClearGames();
  }
}
