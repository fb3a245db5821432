// The comprehensive table: the places of the marked groups side by side, read
// straight from the competition file, one query per group, merged row by row.
#include <algorithm>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/EntryLists.h"
#include "report/ReportMainDlg.h"
#include "report/StandingsEvents.h"
#include "report/StandingsMulti.h"
#include "report/helpers.h"

namespace {
// Sets the places of several groups next to each other, each group with its own columns.
// OnReportInitialize creates the fields and columns of the covered groups, and OnReportFetchRecord
// runs one query per group and advances the results in step, so that record k holds the k-th row
// of each. Both go through CoveredGroups, whose order gives the index that ties a group to its
// fields. ShowComprehensive prepares the report, fills the event object and starts it.
constexpr int kStrTemplate = 277, kStrExport = 71135;
// A compositor with this value is left out of the query, so entrants without a place don't appear.
constexpr int kNotRanked = 32767;

std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  const size_t b = s.find_first_not_of(ws);
  // Text made only of blanks has no first character to keep, and substr would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}
}  // namespace

std::vector<fGroup*> CReportVoerAll::CoveredGroups() const {
  std::vector<fGroup*> groups;
  // The limit keeps the index i within the per-group field arrays, so marked groups after the
  // first kMaxGroups are dropped.
  for (fGroup* g = m_pGroupHead; g && groups.size() < static_cast<size_t>(kMaxGroups); g = g->next)
    if (g->bTroop) groups.push_back(g);
  return groups;
}

const char* CReportVoerAll::CategoryColumn(const fGroup* g) {
  // Only a group with bSex set and ToopType 0 is split into categories. Null means no category
  // column, and both the layout and the query go by it.
  if (!g || !g->bSex || g->ToopType != 0) return nullptr;
  switch (g->ifbjb) {
    case 1: return "troop";
    case 2: return "Native";
    case 3: return "RRating";
    case 4: return "IDNumber";
    default: return "sex";
  }
}

std::string CReportVoerAll::PlacesQuery(const fGroup* g) const {
  // Every value is an integer of our own records and every column a fixed
  // name, so the text holds nothing the user typed.
  const char* category = CategoryColumn(g);
  std::string sql = "SELECT ";
  // The alias gives the differing category columns one name, so the fetch can ask for GroupName
  // whichever column was chosen.
  if (category) sql += pf::Format("[%s] AS GroupName,", category);
  sql += pf::Format(
      "compositor,number,troop,name,iType FROM achievement WHERE [Group]=%d AND iType=%d AND compositor<>%d",
      g->id, g->ToopType > 0 ? 1 : 0, kNotRanked);
  // A ranking of 8 keeps the places 1 to 8 and shared places within them; 0 sets no limit.
  if (m_iRanking > 0) sql += pf::Format(" AND compositor<=%d", static_cast<int>(m_iRanking));
  sql += " AND isDel=0 ORDER BY ";
  // Sorting by category first keeps equal categories on neighbouring rows, which the merged
  // category cells need.
  if (category) sql += pf::Format("[%s],", category);
  sql += "compositor";
  return sql;
}

void CReportVoerAll::OnReportInitialize() {
  if (!m_pReport) return;
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  grid->titleSection.setting = 2;
  grid->setting = 7;
  grid->RemoveAllGroups();
  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  rpt::Ref<rpt::Recordset> rs = grid->GetRecordset();
  const std::vector<fGroup*> groups = CoveredGroups();
  // "分组;名次;单位(团队);姓名" in the chosen language.
  std::vector<std::string> titles;
  SplitString(titles, pf::LoadStr(70643), ';');
  // The headings are read by fixed index up to 3, so a shorter list is padded with empty texts.
  titles.resize(4);
  for (size_t i = 0; i < groups.size(); ++i) {
    const fGroup* g = groups[i];
    // The index makes the names unique per group: the first group uses group_0, mc_0 and name_0.
    const std::string gi = pf::Format("group_%d", static_cast<int>(i));
    const std::string mc = pf::Format("mc_%d", static_cast<int>(i));
    const std::string nm = pf::Format("name_%d", static_cast<int>(i));
    const bool category = CategoryColumn(g) != nullptr;
    if (category) {
      m_pGroupFields[i] = rs->FieldByName(gi);
      if (!m_pGroupFields[i]) m_pGroupFields[i] = rs->AddField(gi, rpt::kText);
      rp::standings::CenterColumn(*grid->AddColumn(gi, titles[0], gi, 1.5));
      // A group with no height of its own, there only to let the category cell span the records
      // with the same value.
      rpt::Ref<rpt::Group> run = grid->AddGroup();
      run->byField = gi;
      run->header.height = 0;
      run->header.setting = 3;
      run->header.spanFlag = 1;
      run->header.spanColumn = gi;
      run->footer.height = 0;
    }
    m_pRankFields[i] = rs->FieldByName(mc);
    if (!m_pRankFields[i]) m_pRankFields[i] = rs->AddField(mc, rpt::kInteger);
    rp::standings::CenterColumn(*grid->AddColumn(mc, titles[1], mc, 1.5));
    m_pNameFields[i] = rs->FieldByName(nm);
    if (!m_pNameFields[i]) m_pNameFields[i] = rs->AddField(nm, rpt::kText);
    const bool team = g->ToopType > 0;
    rp::standings::CenterColumn(*grid->AddColumn(nm, team ? titles[2] : titles[3], nm, team ? 4.5 : 2.7));
    rpt::Ref<rpt::ColumnTitleGroup> title = grid->AddTitleGroup(pf::Format("Title%d", static_cast<int>(i)), g->name);
    title->cell.SetTextAlign(rpt::kAlignCenter);
    if (category) title->AddColumn(gi);
    title->AddColumn(mc);
    title->AddColumn(nm);
  }
  // The page is fitted last, once the columns of all covered groups exist.
  FitPageToColumns(*m_pReport);
}

void CReportVoerAll::OnReportFetchRecord() {
  if (!m_pReport || !m_pDataSever || !m_pDataSever->pDateBise) return;
  CDateBise* db = m_pDataSever->pDateBise;
  const std::vector<fGroup*> groups = CoveredGroups();
  std::vector<DbRecordset> sets(groups.size());
  std::vector<bool> open(groups.size(), false);
  // A query that fails leaves its group closed and its columns empty while the others are still
  // printed.
  for (size_t i = 0; i < groups.size(); ++i) open[i] = db->ExctSql(PlacesQuery(groups[i]), sets[i]) != 0;
  rpt::Ref<rpt::Recordset> out = m_pReport->GetDetailGrid()->GetRecordset();
  // The longest result sets the number of records. Groups with 3 and 5 rows give 5 records, and
  // the first group's cells stay blank in the last two.
  for (;;) {
    out->Append();
    bool any = false;
    for (size_t i = 0; i < groups.size(); ++i) {
      DbRecordset& rs = sets[i];
      if (!open[i] || rs.IsEOF()) continue;
      any = true;
      // GroupName exists only in the results of groups with a category, so its absence is normal
      // and not an error.
      if (rs.FindField("GroupName") >= 0 && !rs.IsNull("GroupName") && m_pGroupFields[i])
        m_pGroupFields[i]->SetAsString(Trim(rs.GetString("GroupName")));
      if (!rs.IsNull("compositor") && m_pRankFields[i]) m_pRankFields[i]->SetAsInteger(rs.GetInt64("compositor"));
      if (!rs.IsNull("name") && m_pNameFields[i]) {
        std::string name = rs.GetString("name");
        // The troop goes on a second line of the same cell, and only for rows with iType 0.
        if (m_bTroop && rs.GetInt("iType") == 0 && !rs.IsNull("troop")) name += "\n" + rs.GetString("troop");
        m_pNameFields[i]->SetAsString(name);
      }
      rs.MoveNext();
    }
    if (!any) {
      // The record was appended before it was known whether a row was left, so the empty one at
      // the end is withdrawn.
      out->Cancel();
      break;
    }
    out->Post();
  }
  for (DbRecordset& rs : sets) rs.Close();
}

void CReportVoerAll::OnExportBegin(rpt::ExportOption& option) {
  ExportBeginShared(option);
  MultiGroupExportBegin(m_pReport.get(), option);
}

void CReportVoerAll::OnExportEnd(rpt::ExportOption&) { ExportEndShared(); }

void CReportMainDlg::ShowComprehensive() {
  fGroup* g = CurrentGroup();
  m_sTemplatePath = rp::DataPath(kStrTemplate);
  if (!m_pReport || !m_pDataSever) return;
  LoadTemplate();
  SetTitleAndSubtitle(9);
  SetLinkAndLogo(g, true);

  auto e = std::make_shared<CReportVoerAll>();
  e->m_sExportName = ExportName(kStrExport, false);
  e->m_pGroupHead = m_pDataSever->GroupHead;
  e->m_pDataSever = m_pDataSever;
  e->m_bTroop = m_bTroop;
  // Zero switches the place limit off in PlacesQuery; it applies when no ranking selection is
  // made.
  e->m_iRanking = m_RankingSel >= 1 ? static_cast<short>(m_iRanking) : 0;

  StartWithGridLook(e);
}
