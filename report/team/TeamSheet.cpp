// The team results sheet and its published text: the calculator's team
// standing numbered once, then written as table rows, certificates or the
// platform's "T", "D", "Q" text.
#include <algorithm>
#include <cmath>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/TeamResults.h"
#include "report/helpers.h"

namespace {
// Captions and team captions are lists separated by semicolons, the sex words by a comma. The code
// addresses the items by position, so a translation must keep their number and order.
constexpr int kStrCaptions = 199, kStrTeamCaptions = 203, kStrPlace = 204, kStrSexWords = 201, kStrClub = 278;

// Captions of the entrant fields by their position in string 199; a copy of
// the table that lacks one of them falls back to the simplified text.
std::string Caption(int i) {
  static const struct {
    int index;
    const char* text;
  } kFallback[] = {{0, "编号"},  {1, "姓名"},   {2, "团队(单位)"}, {3, "性别"},   {7, "证件码"}, {8, "备注"},
                   {11, "等级称号"}, {14, "积分"}, {21, "总得分"},     {25, "名次"}, {43, "团队"},   {44, "组别"}};
  std::vector<std::string> items;
  SplitString(items, pf::LoadStr(kStrCaptions), ';');
  // An empty item counts as missing and goes on to the fallback. An index found in neither place
  // gives an empty caption.
  if (i >= 0 && static_cast<size_t>(i) < items.size() && !items[static_cast<size_t>(i)].empty())
    return items[static_cast<size_t>(i)];
  for (const auto& f : kFallback)
    if (f.index == i) return f.text;
  return std::string();
}

std::string TeamCaption(int i) {
  std::vector<std::string> items;
  SplitString(items, pf::LoadStr(kStrTeamCaptions), ';');
  // The cast turns a negative index into a huge one, so this single test covers both ends. There
  // is no fallback here: a missing item is an empty caption.
  return static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : std::string();
}

std::string SexWord(int sex) {
  std::vector<std::string> w;
  SplitString(w, pf::LoadStr(kStrSexWords), ',');
  const size_t i = sex != 0 ? 0 : 1;
  return i < w.size() ? w[i] : std::string(sex != 0 ? "男" : "女");
}

// The caption of the team-score column for the counting type.
std::string TeamScoreCaption(const CTeamStandingSetup& s) {
  // Counting type 1 has two captions, chosen by m_nCompositorType; type 2 takes item 2 and the
  // remaining types item 0. TeamScoreText splits the types along the same line for the number
  // format.
  if (s.m_bTmcType == 1) return TeamCaption(s.m_nCompositorType ? 6 : 1);
  return TeamCaption(s.m_bTmcType == 2 ? 2 : 0);
}

std::string TeamScoreText(const CTeamStandingSetup& s, float value) {
  // Type 1 prints without padding zeros, so 12 stays "12" and 12.5 stays "12.5"; the other types
  // always show two decimals, as in "12.00".
  return s.m_bTmcType == 1 ? pf::Format("%g", value) : pf::Format("%.2f", value);
}

std::string MemberPlaceText(const CTeamStandingSetup& s, const player* p) {
  // Here the place is followed by the value it counts for: place 3 with a WorkValue of 8 reads
  // "3(8)".
  if (s.m_bTmcType == 1 && s.m_nCompositorType) return pf::Format("%d(%d)", p->compositor, p->WorkValue);
  return pf::Format("%d", p->compositor);
}

// A column the counting type relies on is shown even when its switch is off: points for type 2,
// the total for type 0, the place for type 1 or with the tie-break. Header and rows must both ask
// these functions, or the cells would shift against their captions.
bool ShowPoints(const CTeamStandingSetup& s) { return s.m_bIntegral || s.m_bTmcType == 2; }
bool ShowTotal(const CTeamStandingSetup& s) { return s.m_bSumScore || s.m_bTmcType == 0; }
bool ShowPlace(const CTeamStandingSetup& s) { return s.m_bRanKing || s.m_bTmcType == 1 || s.m_bTdPtf; }

// A semicolon in a text cell would split the cell: the full-width form
// stands in for it.
std::string CellText(const std::string& text) {
  std::string out = JsonEscape(text), semi = "；";
  // The search goes on behind the inserted character, whose UTF-8 form is longer than the one byte
  // it replaces. Several semicolons in one text are thus each replaced once.
  for (size_t p = out.find(';'); p != std::string::npos; p = out.find(';', p + semi.size()))
    out.replace(p, 1, semi);
  return out;
}
}  // namespace

// ---------------------------------------------------------------------------
// Setup and numbering

void CTeamStandingSetup::RunStanding(CTdcjsum& sum) const {
  // PmSum works from the fields of the sum object, so all of them must be filled before it is
  // called. Its result is left in sum.RoopList, which the callers walk.
  sum.pPlayList = m_pPlayHead;
  sum.pGroupList = m_pGroup;
  sum.CountMode = m_bTmcType;
  sum.iQuota = m_iThs;
  sum.iQuota1 = m_iThs1;
  sum.bSexQuota = m_iTheSele;
  sum.SelectRule = m_iThsType;
  sum.bRankPoints = m_nCompositorType;
  sum.bChampionZero = m_bChampion;
  sum.bTieBreak = m_bTdPtf;
  sum.bGroupQuota = m_bGroupSum;
  sum.bPerGroup = m_bRangeSel;
  sum.CompareMode = m_bMultiGroup;
  sum.PmSum();
}

std::string CTeamStandingSetup::GroupNameOf(const player* p, int groupId) const {
  // A single space as group name counts as none. In that case, and for one group, the first group
  // in the list whose id equals either groupId or the entrant's own Group gives the name; if none
  // matches, the entrant's text is returned as it is.
  if (m_bMultiGroup && p->GroupName != " " && !p->GroupName.empty()) return p->GroupName;
  for (const fGroup* g = m_pGroup; g; g = g->next)
    if (g->id == groupId || g->id == p->Group) return g->name;
  return p->GroupName;
}

// Numbers the teams in the order given, so the list must already be sorted. Equal teams share a
// place and the next one skips ahead: scores 10, 10 and 8 with equal display values give 1, 1 and
// 3.
std::vector<int> NumberTeamPlaces(const CListEx<CTdcjsum::RoopLis*>& teams) {
  std::vector<int> places;
  places.reserve(teams.size());
  int counter = 1, place = 1, prevTie = 0;
  long long prevScore = 0;
  for (const CTdcjsum::RoopLis* t : teams) {
    // Scores are compared as whole thousandths, so float noise further down does not part equal
    // teams: 12.3456 and 12.3459 both become 12345. Teams with the same score still get different
    // places when their display values differ.
    const long long score = static_cast<long long>(std::trunc(static_cast<double>(t->value) * 1000.0));
    if (score != prevScore || t->display != prevTie) place = counter;
    ++counter;
    prevScore = score;
    prevTie = t->display;
    places.push_back(place);
  }
  return places;
}

// Without a data server only the place limit and the scope are filled in. The setup takes over the
// list heads and owns none of the lists, so the caller has to keep them alive while it is in use.
CTeamStandingSetup TeamSetupFor(CMainDataSever* dm, int multiGroup, player* allHead, player* clubHead,
                                int placeLimit) {
  CTeamStandingSetup s;
  s.m_nPlaceLimit = placeLimit;
  s.m_bMultiGroup = multiGroup;
  fGroup* g = dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  if (!dm) return s;
  s.m_bClub = g && g->ToopType == 2;
  // For several groups the counting rules come from the system parameters; for one group they come
  // from the group itself. The club flag follows the current group in both cases.
  if (multiGroup) {
    const SysParameter* sp = dm->pSysParameter;
    s.m_pPlayHead = allHead;
    s.m_nPairingKind = 0;
    if (sp) {
      s.m_bTmcType = sp->bTmcType;
      s.m_iThs = sp->iThs;
      s.m_iThs1 = sp->iThs1;
      s.m_iTheSele = sp->iTheSele;
      s.m_iThsType = sp->iThsType;
      s.m_bChampion = sp->bChampion;
      s.m_bTdPtf = sp->bTdPtf;
      s.m_bGroupSum = sp->GroupSum;
      s.m_bRangeSel = sp->bRangeSel;
      s.m_nCompositorType = sp->compositorType;
    }
    // The order of these two lines matters little to the outcome but the rule does: a quota by sex
    // excludes the tie-break, and group sums exclude both. With iTheSele and GroupSum set, both
    // end at 0.
    if (s.m_iTheSele) s.m_bTdPtf = 0;
    if (s.m_bGroupSum) s.m_bTdPtf = s.m_iTheSele = 0;
    s.m_pGroup = dm->GroupHead;
  } else if (g) {
    // For ToopType 2 the teams themselves are the entrants and the clubs stand above them.
    // Otherwise the players are the entrants and the teams the list above.
    if (g->ToopType == 2) {
      s.m_pPlayHead = dm->TroopHead;
      s.m_pMemberHead = clubHead;
    } else {
      s.m_pPlayHead = dm->PlayerHead;
      s.m_pMemberHead = dm->TroopHead;
    }
    s.m_nPairingKind = static_cast<BYTE>(g->BpType);
    s.m_bTmcType = g->bTmcType;
    s.m_iThs = g->iThs;
    s.m_iThs1 = g->iThs1;
    s.m_iTheSele = g->iTheSele;
    s.m_iThsType = g->iThsType;
    s.m_bChampion = g->bChampion;
    s.m_bTdPtf = g->iTheSele ? 0 : g->bTdPtf;
    s.m_nCompositorType = g->Match.compositorType;
    // A single group is always counted per group and never by group sums, whatever the system
    // parameters say.
    s.m_bRangeSel = 1;
    s.m_bGroupSum = 0;
    s.m_pGroup = g;
  }
  // A selection rule above 3 is treated as rule 0.
  if (s.m_iThsType > 3) s.m_iThsType = 0;
  return s;
}

// ---------------------------------------------------------------------------
// Publish text

std::string BuildTeamPublishText(const CTeamStandingSetup& s, short toopType) {
  // Header.
  std::vector<std::string> cols;
  // The order of the captions here must match the order of the cells in the row loop below, with
  // the same conditions, since a cell belongs to its caption by position only. For ToopType 2 the
  // unit is the club and the name column carries the team caption.
  cols.push_back(toopType == 2 ? pf::LoadStr(kStrClub) : Caption(2));
  if (s.m_bMultiGroup) cols.push_back(Caption(44));
  cols.push_back(Caption(0));
  cols.push_back(toopType == 2 ? Caption(2) : Caption(1));
  if (s.m_bSex) cols.push_back(Caption(3));
  if (s.m_bIDNumber) cols.push_back(Caption(7));
  if (s.m_bLeveli) cols.push_back(Caption(11));
  if (ShowPoints(s)) cols.push_back(Caption(14));
  if (ShowTotal(s)) cols.push_back(Caption(21));
  if (ShowPlace(s)) cols.push_back(Caption(25));
  // Taken before the score caption is added, so it is that column's index, and the place column is
  // the next. With type 0, one group and no switch or tie-break, unit, number, name and total take
  // 0 to 3, the score 4 and the place 5.
  const int scoreCol = static_cast<int>(cols.size());
  cols.push_back(TeamScoreCaption(s));
  cols.push_back(TeamCaption(3));
  std::string header;
  for (size_t i = 0; i < cols.size(); ++i)
    header += pf::Format(i + 1 < cols.size() ? "%s,F=%d;" : "%s,F=%d", CellText(cols[i]).c_str(), static_cast<int>(i));

  CTdcjsum sum;
  s.RunStanding(sum);
  const std::vector<int> places = NumberTeamPlaces(sum.RoopList);

  struct Node {
    int first = 0, count = 0;
  };
  std::vector<Node> nodes;
  std::string rows;
  int rowCount = 0;
  size_t ti = 0;
  for (const CTdcjsum::RoopLis* team : sum.RoopList) {
    // The index moves on before a team can be skipped, which keeps places and teams in step. The
    // limit applies to places, not to the number of teams: with limit 3 and places 1, 2, 3, 3 all
    // four teams are written.
    const int place = places[ti++];
    if (s.m_nPlaceLimit && place > s.m_nPlaceLimit) continue;
    nodes.push_back({rowCount, 0});
    for (const CTdcjsum::fzGroupLis* gl : team->groups) {
      for (const CListEx<player*>* list : {&gl->first, &gl->second}) {
        for (const player* p : *list) {
          std::string row = CellText(p->troop) + ";";
          if (s.m_bMultiGroup) row += CellText(s.GroupNameOf(p, gl->group)) + ";";
          row += pf::Format("%d;", p->number);
          row += CellText(p->name) + ";";
          if (s.m_bSex) row += CellText(SexWord(p->sex)) + ";";
          if (s.m_bIDNumber) row += CellText(p->IDNumber) + ";";
          if (s.m_bLeveli) row += CellText(p->RRating) + ";";
          if (ShowPoints(s)) row += pf::Format("%.2f;", p->integral);
          if (ShowTotal(s)) row += pf::Format("%.2f;", p->summation);
          if (ShowPlace(s)) row += MemberPlaceText(s, p) + ";";
          row += TeamScoreText(s, team->value) + ";";
          row += pf::Format("%d", place);
          if (!rows.empty()) rows += ",";
          rows += "\"" + row + "\"";
          ++rowCount;
          ++nodes.back().count;
        }
      }
    }
  }
  std::string merges;
  for (const Node& n : nodes) {
    if (!merges.empty()) merges += ",";
    // Each team gives three entries of column, first row and row count, so that unit, score and
    // place can be shown once over its rows. A team of 3 rows after 4 others, with the score in
    // column 4, gives "0;4;3", "4;4;3" and "5;4;3".
    merges += pf::Format("\"0;%d;%d\",\"%d;%d;%d\",\"%d;%d;%d\"", n.first, n.count, scoreCol, n.first, n.count,
                         scoreCol + 1, n.first, n.count);
  }
  return "\"T\":[\"" + header + "\"],\"D\":[" + rows + "],\"Q\":[" + merges + "]";
}

// ---------------------------------------------------------------------------
// Sheet

void CReportEventTdcj::OnReportInitialize() {
  if (!m_pReport) return;
  // Certificate fields are looked up by their captions, table fields by fixed names. A certificate
  // template must therefore name its fields with the texts that Caption returns. Fields not found
  // stay null, and the append methods pass over them.
  if (m_bCertificate) {
    m_pName = LookUpField(Caption(1).c_str());
    m_pCompositorGr = LookUpField(Caption(25).c_str());
    m_pTroop = LookUpField(Caption(43).c_str());
    m_pRemark = LookUpField(Caption(8).c_str());
    return;
  }
  m_pCompositor = LookUpField("compositor");
  m_pTroop = LookUpField("troop");
  m_pGroupName = LookUpField("Group");
  m_pNumber = LookUpField("number");
  // For pairing kind 5 AppendMember writes a label instead of a number, so the field has to become
  // text before the first record.
  if (m_pNumber) m_pNumber->SetDataType(m_nPairingKind == 5 ? rpt::kText : rpt::kInteger);
  m_pName = LookUpField("name");
  m_pSummation = LookUpField("summation");
  m_pCompositorGr = LookUpField("compositor_Gr");
  m_pSum = LookUpField("Sum");
  m_pIntegral = LookUpField("integral");
  m_pSex = LookUpField("sex");
  m_pIDNumber = LookUpField("IDNumber");
  m_pRRating = LookUpField("RRating");
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  if (m_bClub) m_pClub = grid->GetRecordset()->AddField("Club", rpt::kText);

  grid->titleSection.setting = 2;
  grid->setting = 7;
  // The template's own columns and groups are dropped and built again, because which columns
  // appear depends on the switches, the scope and the counting type.
  grid->RemoveAllGroups();
  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  const std::string first = m_bClub ? "Club" : "troop";
  // Adds nothing when shown is false, so the calls below list every possible column in its final
  // order. The name serves as column name and as the field the cell shows.
  auto col = [&](bool shown, const std::string& name, const std::string& title, double width, bool text) {
    if (!shown) return;
    rpt::Ref<rpt::Column> c = grid->AddColumn(name, title, name, width);
    c->titleCell.SetTextAlign(0x22);
    c->titleCell.SetFlag(1, 1);
    c->contentCell.SetTextAlign(0x22);
    if (text) {
      c->contentCell.SetFlag(1, 1);
      c->contentCell.SetFlag(2, 0);
      c->contentCell.SetFlag(3, 1);
    }
  };
  col(true, first, m_bClub ? pf::LoadStr(kStrClub) : Caption(2), 2.7, true);
  col(m_bMultiGroup, "Group", Caption(44), 2.0, true);
  col(true, "number", Caption(0), 1.0, false);
  col(m_bClub, "troop", Caption(2), 2.7, true);
  col(!m_bClub, "name", Caption(1), 2.7, true);
  col(m_bSex, "sex", Caption(3), 1.0, false);
  col(m_bIDNumber, "IDNumber", Caption(7), 2.0, false);
  col(m_bLeveli, "RRating", Caption(11), 2.0, false);
  col(ShowPoints(*this), "integral", Caption(14), 1.0, false);
  col(ShowTotal(*this), "summation", Caption(21), 1.5, false);
  col(ShowPlace(*this), "compositor_Gr", Caption(25), 1.5, false);
  col(true, "Sum", TeamScoreCaption(*this), 2.0, false);
  col(true, "compositor", TeamCaption(3), 2.0, false);
  // Unit, team score and team place once per team, over its member rows.
  const std::pair<std::string, std::string> merges[] = {{first, first}, {"Sum", "Sum"}, {"compositor", "compositor"}};
  for (const auto& [column, field] : merges) {
    rpt::Ref<rpt::Group> g = grid->AddGroup();
    g->byField = field;
    // Header and footer have no height, so the group takes no room of its own on the sheet; it
    // exists to span the cell of its column.
    g->header.height = 0;
    g->header.setting = 3;
    g->header.spanFlag = 1;
    g->header.spanColumn = column;
    g->footer.height = 0;
  }
  // Columns widen to the paper, which turns across only when they need it.
  FitPageToColumns(*m_pReport);
  // Recorded only once. FitRowsToPages lowers the same section height later, and a second
  // initialisation would otherwise take the lowered value for the height chosen.
  if (m_dRowHeightMost <= 0) m_dRowHeightMost = grid->contentSection.height;
}

namespace {
// Room for table rows on the sheets of a report: below the report header
// and the title row on the first, below the title row on the others; the
// report footer follows the last rows.
struct SheetRoom {
  double first = 0, next = 0, footer = 0;
};

SheetRoom RoomOf(rpt::Report& r) {
  const rpt::PageSetup& page = r.Page();
  const rpt::DetailGrid& grid = *r.GetDetailGrid();
  double pageBands = 0, header = 0, footer = 0;
  // Hidden sections take no room. Page header and footer count on each sheet, the report header
  // only on the first. With a page of 29.7, margins of 2 and 2, page bands of 1 and a title row of
  // 0.7, later sheets have 24 for rows; a report header of 3 leaves 21 on the first.
  for (const auto& s : r.Sections()) {
    if (!s->visible) continue;
    if (s->kind == rpt::Section::PageHeader || s->kind == rpt::Section::PageFooter) pageBands += s->height;
    if (s->kind == rpt::Section::ReportHeader) header += s->height;
    if (s->kind == rpt::Section::ReportFooter) footer += s->height;
  }
  SheetRoom room;
  room.next = page.PageHeight() - page.topMargin - page.bottomMargin - pageBands - std::max(0.0, grid.titleSection.height);
  room.first = room.next - header;
  room.footer = footer;
  return room;
}

// Sheets the teams take at row height `h`; a team's rows share merged cells
// and so stay on one sheet.
int SheetsFor(const SheetRoom& room, const std::vector<int>& teamRows, double h) {
  // With room for 10 on the first sheet and three teams of 8 rows at 0.5, each team needs 4: two
  // fit, the third would reach 12 and opens sheet two.
  int sheets = 1;
  double used = 0, limit = room.first;
  for (int rows : teamRows) {
    const double need = rows * h;
    // A team on an empty sheet is accepted even if it is too tall, so no blank sheet is counted
    // before it. The tiny tolerance keeps rounding in the added heights from pushing out a team
    // that fits exactly.
    if (used > 0 && used + need > limit + 1e-9) {
      ++sheets;
      used = 0;
      limit = room.next;
    }
    used += need;
  }
  if (room.footer > 0 && used + room.footer > limit + 1e-9) ++sheets;
  return sheets;
}
}  // namespace

// A team's member rows, each at the full row height chosen, would leave a
// sheet with two or three teams and the rest blank: the rows close up, never
// below what a line of their text needs, as far as it takes to print on the
// fewest sheets, and no further, so a short sheet keeps the height chosen.
void CReportEventTdcj::FitRowsToPages(const std::vector<int>& teamRows) {
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  const double most = m_dRowHeightMost > 0 ? m_dRowHeightMost : grid.contentSection.height;
  const double fontPt = grid.contentSection.fontSize > 0 ? grid.contentSection.fontSize : 9;
  // One line of text is taken as 1.6 times the font size, turned from points into centimetres: 9
  // points give 9 * 1.6 * 2.54 / 72, about 0.51. A chosen height below that is respected, so the
  // bound never exceeds it.
  const double least = std::min(most, fontPt * 1.6 * 2.54 / 72);
  const SheetRoom room = RoomOf(*m_pReport);
  // With no rows or no usable room there is nothing to fit. The chosen height is written back,
  // since an earlier run may have lowered it.
  if (teamRows.empty() || room.next <= 0) {
    grid.contentSection.height = most;
    return;
  }
  // Lower rows never need more sheets, so the count at the least height is the best that can be
  // reached and serves as the goal of the search.
  const int fewest = SheetsFor(room, teamRows, least);
  double h = most;
  while (h - 0.01 >= least && SheetsFor(room, teamRows, h) > fewest) h -= 0.01;
  // The steps of 0.01 can stop just above the lower bound: from 0.61 down to 0.51 when the bound
  // is 0.508. If that still takes a sheet too many, the bound itself is used.
  grid.contentSection.height = SheetsFor(room, teamRows, h) > fewest ? least : h;
}

void CReportEventTdcj::AppendCertificate(const std::string& name, int place, const std::string& unit,
                                         const std::string& remark) {
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  rs->Append();
  if (m_pName) m_pName->SetAsString(name);
  if (m_pCompositorGr)
    m_pCompositorGr->SetAsString(pf::Format(pf::LoadStr(kStrPlace).c_str(), FormatChineseNumber(place).c_str()));
  // Only certificates for persons carry the unit and the remark; on a team certificate the name is
  // the team itself.
  if (m_nCertKind == 1) {
    if (m_pTroop) m_pTroop->SetAsString(unit);
    if (m_pRemark) m_pRemark->SetAsString(remark);
  }
  rs->Post();
}

void CReportEventTdcj::AppendMember(player* p, int groupId, int place, const CTdcjsum::RoopLis& team) {
  // Only an entrant of iType 1 in a club event is broken up into its members. On certificates each
  // member gets one of their own with the team's place; in the table the members share one row.
  const bool clubTeam = m_bClub && p->iType == 1;
  if (m_bCertificate) {
    // The entrant record holds no remark of its own: the remark cell stays
    // empty.
    if (clubTeam) {
      for (diskplaer* d = p->MemberHead; d; d = d->next)
        if (d->pPlayer) AppendCertificate(d->pPlayer->name, place, p->troop, std::string());
    } else {
      AppendCertificate(p->name, place, p->troop, std::string());
    }
    return;
  }
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  // The fields set from here to Post belong to this one record, so every value must be written
  // before Post.
  rs->Append();
  if (m_pCompositor) m_pCompositor->SetAsInteger(place);
  if (m_bClub) {
    if (m_pClub) m_pClub->SetAsString(p->troop);
  } else if (m_pTroop) {
    m_pTroop->SetAsString(p->troop);
  }
  if (m_pGroupName) m_pGroupName->SetAsString(GroupNameOf(p, groupId));
  if (m_pNumber) {
    if (m_nPairingKind == 5)
      m_pNumber->SetAsString(PlayerNumberLabel(m_pMemberHead, p));
    else
      m_pNumber->SetAsInteger(p->number);
  }
  if (clubTeam) {
    // In a club event the troop field holds the team's own name, since the club has taken over the
    // unit column. The members are joined in the name field, two of them as "A&B"; links without a
    // player are left out.
    if (m_pTroop) m_pTroop->SetAsString(p->name);
    std::string names;
    for (diskplaer* d = p->MemberHead; d; d = d->next)
      if (d->pPlayer) names += (names.empty() ? "" : "&") + d->pPlayer->name;
    if (m_pName) m_pName->SetAsString(names);
  } else if (m_pName) {
    m_pName->SetAsString(p->name);
  }
  // These fields are filled whether or not their column is shown; the column setup alone decides
  // what appears.
  if (m_pSummation) m_pSummation->SetAsFloat(p->summation);
  if (m_pIntegral) m_pIntegral->SetAsFloat(p->integral);
  if (m_pCompositorGr) m_pCompositorGr->SetAsString(MemberPlaceText(*this, p));
  if (m_pSex) m_pSex->SetAsString(SexWord(p->sex));
  if (m_pIDNumber) m_pIDNumber->SetAsString(p->IDNumber);
  if (m_pRRating) m_pRRating->SetAsString(p->RRating);
  if (m_pSum) m_pSum->SetAsString(TeamScoreText(*this, team.value));
  rs->Post();
}

void CReportEventTdcj::OnReportFetchRecord() {
  if (!m_pReport) return;
  // The standing is worked out afresh for each fetch. The team pointers come from this local
  // object's list, so they are used only within this method.
  CTdcjsum sum;
  RunStanding(sum);
  const std::vector<int> places = NumberTeamPlaces(sum.RoopList);
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  std::vector<int> teamRows;
  size_t ti = 0;
  for (const CTdcjsum::RoopLis* team : sum.RoopList) {
    const int place = places[ti++];
    if (m_nPlaceLimit && place > m_nPlaceLimit) continue;
    if (m_bCertificate && m_nCertKind == 0) {
      // A team certificate is a single record for the team, so its members are not visited.
      AppendCertificate(team->name, place, std::string(), std::string());
      continue;
    }
    // The rows are counted by the growth of the recordset. Teams that added none are left out of
    // the fitting, where they would take no room.
    const size_t before = rs->RecordCount();
    for (const CTdcjsum::fzGroupLis* gl : team->groups) {
      for (player* p : gl->first) AppendMember(p, gl->group, place, *team);
      for (player* p : gl->second) AppendMember(p, gl->group, place, *team);
    }
    if (rs->RecordCount() > before) teamRows.push_back(static_cast<int>(rs->RecordCount() - before));
  }
  // The row height can be fitted only now, when the number of rows of each team is known.
  // Certificates keep the height of their template.
  if (!m_bCertificate) FitRowsToPages(teamRows);
}

void CReportEventTdcj::OnExportBegin(rpt::ExportOption& option) {
  option.fileName = m_sExportName;
  if (!m_pReport) return;
  if (option.kind == rpt::kExportXlsx) {
    if (rpt::Ref<rpt::Section> h = m_pReport->SectionByName("ReportHeader1"))
      if (rpt::Ref<rpt::Control> logo = h->ControlByName("logo")) logo->SetVisible(false);
    option.xlsxOptions["ExportHeader"] = 0;
    option.xlsxOptions["ExportFooter"] = 0;
    option.xlsxOptions["SameAsPrint"] = 0;
  }
  if (option.kind == rpt::kExportPdf) option.pdfOptions["ShowOptionDialog"] = 1;
  // The report's header and footer sections go only into the ODT, PDF and PNG exports. The
  // visibility is changed on the report itself, so OnExportEnd has to turn both on again, or the
  // sheet would lack them after an export to another format.
  const bool sections = option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf || option.kind == rpt::kExportPng;
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(sections);
}

void CReportEventTdcj::OnExportEnd(rpt::ExportOption&) {
  if (!m_pReport) return;
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(true);
}
