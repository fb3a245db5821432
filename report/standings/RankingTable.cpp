// The ranking table: identity columns, the places after each round, the
// primary measure, the criteria, fouls, place and grade; one line per
// entrant in place order, side by side on the page when the table is narrow.
#include "StandingsLayout.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/StandingsEvents.h"
#include "report/helpers.h"

using namespace rp::standings;

namespace {
// Line writes these fields by name whichever columns are shown, so hiding a column needs no change
// there. Each field named in kCodeField has to appear in this list too; Club and the round places
// are bound separately because they exist only for some tables.
const std::vector<const char*> kRankFields = {
    "id", "number", "name", "troop", "Level", "sex", "TEL", "IDNumber", "Native", "IRating", "Integral",
    "SmallMark", "summation", "average", "Average1", "Average2", "victory", "BackBou", "Cumulative", "compositor",
    "IRatingSum", "warning", "Auxiliary", "Grade", "VictorySum", "FailSum", "VVictorySum", "FFailSum", "VicSum",
    "VicCSum", "zjf", "Dszjf", "Zvic", "integral", "EffectiveBou", "qianjf", "qiands", "CycleSum", "headjf",
    "Winrate", "Ra", "MinDsf", "MaxDsf", "sumIntegral", "Dqhs", "ConVic", "QsCumulative", "zjsWarning", "MaxDszf",
    "WinPro", "Berger", "stts", "AbSeriesSum"};

// The field of each criterion code (Part of the shared vocabulary).
constexpr const char* kCodeField[42] = {
    "Integral",  "SmallMark", "average",      "victory",     "Cumulative", "IRatingSum", "warning",
    "Zvic",      "BackBou",   "VicSum",       "VicCSum",     "zjf",        "Auxiliary",  "EffectiveBou",
    "CycleSum",  "headjf",    nullptr,        "Ra",          "VictorySum", "MinDsf",     "MaxDsf",
    "sumIntegral", "Dqhs",    "ConVic",       "zjf",         "qianjf",     "qiands",     "FailSum",
    "VVictorySum", "FFailSum", "Winrate",     "QsCumulative", "zjsWarning", "MaxDszf",   "WinPro",
    "Berger",    "Dszjf",     "stts",         nullptr,       "AbSeriesSum", "Average1",  "Average2"};

// Codes not listed, such as 13 or 30, get 1.77. Codes 11 and 24 show the same field, zjf, and have
// the same width. A change here alters m_Widths and with it the number of column sets on the page.
double RankWidth(int code) {
  switch (code) {
    case 6: case 7: case 23: return 1.0;
    case 0: case 1: case 4: case 8: case 9: case 10: case 11: case 12: case 24: case 36: case 37: return 1.5;
    case 31: case 32: case 33: case 34: case 35: case 39: case 40: case 41: return 1.7;
    case 3: case 17: case 20: case 22: return 2.0;
    case 26: return 2.2;
    case 19: case 21: return 2.4;
    default: return 1.77;
  }
}
}  // namespace

// A column added straight through AddColumn would be missing from m_Widths, and the side-by-side
// count at the end of OnReportInitialize would come out too high.
rpt::Ref<rpt::Column> CReportEventRank::Col(const std::string& name, const std::string& title, const std::string& field,
                                             double width, bool plain) {
  m_Widths += width;
  return AddColumn(name, title, field, width, plain);
}

// Binds the fields, clears the old columns, adds new ones as the options ask, and last uses the
// summed widths to decide how many column sets fit.
void CReportEventRank::OnReportInitialize() {
  rpt::Ref<rpt::DetailGrid> grid = Grid();
  grid->titleSection.setting = 4;
  grid->setting = 7;
  grid->RemoveAllGroups();
  LoadTexts(kStrTitles);
  auto t = [this](size_t i) { return Title(T_, i); };
  BindCatalogue(kRankFields, 0);
  // In a type 5 member ranking the number is a label from labels_ and not an integer, so the field
  // is text for that type.
  if (rpt::Ref<rpt::Field> number = Fld("number")) number->SetDataType(m_BpType == 5 ? rpt::kText : rpt::kInteger);
  if (m_ToopType == 2) Bind("Club", rpt::kText);
  if (m_bSeparateRanking) AddCategoryGroup();
  // Index r - 1 holds the field of round r, so mc3 sits at index 2, and Line depends on that.
  // Without the all-rounds option the list stays empty.
  m_RoundPlaces.clear();
  if (m_AllBout)
    for (int r = 1; r <= m_Bout; ++r) m_RoundPlaces.push_back(Bind(pf::Format("mc%d", r)));

  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  m_Widths = 0;
  // These two flags are exact opposites: a team group ranked by its members counts as a table of
  // persons and may show sex, phone and ID number.
  const bool teamStandings = m_ToopType > 0 && m_bMemberRanking == 0;
  const bool person = m_ToopType < 1 || m_bMemberRanking;
  if (m_bMemberRanking == 0 || m_BpType == 5) Col(t(0), t(0), "number", 1.0);
  if (m_bTroop) Col(t(2), m_ToopType > 0 && m_bMemberRanking != 1 ? pf::LoadStr(kStrClub) : t(2), "troop", 2.7);
  if (m_ToopType == 2) Col("Club", t(2), "Club", 2.7);
  if (teamStandings) {
    const std::string n = m_ToopType == 2 ? t(1) : t(36);
    Col(n, n, "name", 4.0);
  } else {
    Col(t(1), t(1), "name", 2.0);
  }
  if (m_bSex && person) Col(t(3), t(3), "sex", 1.0);
  if (m_bTel && person) Col(t(47), t(47), "TEL", 2.0);
  if (m_IDNumber && person) Col(t(7), t(7), "IDNumber", 2.77);
  if (m_bPtf && OccursAfterStart(m_sPtfFormat, t(9))) Col(t(9), t(9), "IRating", 1.77);
  if (m_bLeveli) Col(t(11), t(11), "Level", 1.77);
  if (m_AllBout) {
    rpt::Ref<rpt::ColumnTitleGroup> g = grid->AddTitleGroup("Title", pf::LoadStr(kStrRoundsAndPlaces));
    g->cell.SetTextAlign(rpt::kAlignCenter);
    for (int r = 1; r <= m_Bout; ++r) {
      const std::string name = pf::Format("mc%d", r);
      Col(name, pf::Format("%d", r), name, 1.0);
      g->AddColumn(name);
    }
  }
  if (m_bGmcType == 0) Col(t(21), t(21), "summation", 1.5);
  // Type 3 gets neither measure when m_bGmcType is nonzero, because summation needs a zero there.
  if (m_bGmcType != 0 && m_BpType != 3) {
    const std::string n = teamStandings ? t(37) : t(14);
    Col(n, n, "integral", 1.0, true);
  }
  // Set below when code 6 has already added the warning column, so that the column after the
  // criteria does not show the same field twice.
  fouls_ = false;
  if (m_bPtf) {
    for (const std::string& item : CriterionItems(m_sPtfFormat)) {
      // The scan does not stop at the first match, so every code the item selects adds a column.
      // Code 5 is left out although it has a field, and codes 16 and 38 have none.
      for (int code = 0; code < 42; ++code) {
        if (!ItemSelects(item, N_, code) || code == 5 || !kCodeField[code]) continue;
        std::string title = Title(N_, static_cast<size_t>(code));
        if (code == 6) title = t(12), fouls_ = true;
        if (code == 8) title = t(23);
        // Only the title depends on the team type; the column name stays that of code 11 for both
        // codes.
        if (code == 11 || code == 24) title = Title(N_, m_ToopType == 2 ? 24 : 11);
        if (code == 21) title = m_sDecrMethod;
        if (code == 26)
          title = m_qiandsType == 0   ? Title(W_, 9)
                  : m_qiandsType == 1 ? Title(W_, 20)
                  : m_qiandsType == 2 ? Title(W_, 10)
                                      : Title(N_, 26);
        std::string name = title;
        if (code == 22 || code == 23 || code == 27 || code == 28 || code == 29) name = kCodeField[code];
        if (code == 11 || code == 24) name = Title(N_, 11);
        if (code == 26) name = "qiands";
        Col(name, title, kCodeField[code], RankWidth(code), code >= 27 && code <= 29);
      }
    }
  }
  if (m_warning_kf != 0 && !fouls_) Col(t(12), t(12), "warning", 1.0);
  Col(t(25), t(25), "compositor", 1.0);
  if (m_bGrade) Col(t(38), t(38), "Grade", 3.0);

  // Narrow tables print several column sets side by side.
  const rpt::PageSetup& page = m_pReport->Page();
  // With 19 printable and columns summing to 6, the quotient 3.17 is cut to 3 sets. A sum above
  // 9.5 gives one set, and a narrow all-rounds table leaves pageColumns as it was.
  const double printable = page.PageWidth() - page.leftMargin - page.rightMargin;
  if (m_Widths > printable / 2)
    grid->pageColumns = 1;
  else if (!m_AllBout && m_Widths > 0)
    grid->pageColumns = static_cast<int>(printable / m_Widths);
}

// The labels must be built before the first line, since Line looks them up. Grouping by category
// comes last, when all records are posted.
void CReportEventRank::OnReportFetchRecord() {
  if (m_BpType == 5 && m_bMemberRanking) labels_.Build(m_pTroopHead);
  ForEachByPlace(m_pPlayerHead, m_RankStart - 1, m_PlayerSum, m_iRanking, [this](player* p) { Line(p); });
  if (m_bSeparateRanking) GroupByCategory(CategoryField());
}

void CReportEventRank::Line(player* p) {
  Records()->Append();
  SetInt("id", p->id);
  if (m_BpType == 5 && m_bMemberRanking)
    SetText("number", labels_.Label(p));
  else
    SetInt("number", p->number);
  // Here the entrant's own name moves to Club and the name is joined from its members, so A and B
  // print as A&B. Members without a player are skipped.
  if (m_ToopType == 2 && p->iType == 1) {
    std::string names;
    for (diskplaer* d = p->MemberHead; d; d = d->next)
      if (d->pPlayer) names += (names.empty() ? "" : "&") + d->pPlayer->name;
    SetText("name", names);
    SetText("Club", p->name);
  } else {
    SetText("name", p->name);
  }
  SetText("troop", p->troop);
  SetText("sex", SexWord(p));
  SetText("TEL", p->TEL);
  SetText("IDNumber", p->IDNumber);
  SetText("Native", p->Native);
  SetText("Level", p->RRating);
  SetInt("IRating", static_cast<long long>(p->IRating));
  if (m_doneBout >= 1) {
    ValueRules rules;
    rules.winProAlways = true;
    WriteValues(p, rules);
  }
  // The test on Bou avoids a division by zero. With vicSum 3, DeuSum 2 and Bou 5 the value is (1 +
  // 3) / 5 = 0.8; an iType of 1 or more uses the C sums instead.
  if (p->Bou >= 1)
    SetNum("WinPro", p->iType < 1 ? (p->DeuSum * 0.5 + p->vicSum) / p->Bou : (p->DeuCSum * 0.5 + p->vicCSum) / p->Bou);
  if (p->Berger > 0) SetNum("Berger", p->Berger);
  if (m_bGrade) WriteGrade(p);
  if (m_AllBout) {
    for (Rival* r = p->RivalHead; r; r = r->next) {
      // Rounds not yet reported and places still at 0 leave their cell unset. The size check that
      // follows keeps a round number above m_Bout from indexing past the list.
      if (r->Bout > m_doneBout || r->compositor == 0 || r->Bout < 1) continue;
      if (static_cast<size_t>(r->Bout) <= m_RoundPlaces.size())
        SetText(m_RoundPlaces[static_cast<size_t>(r->Bout - 1)], pf::Format("%d", r->compositor));
    }
  }
  Records()->Post();
}
