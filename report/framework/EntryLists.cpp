// The entry list of the current group: the columns the organiser ticks, team
// values once per team block, a category group when the group is ranked
// separately, and as many page columns as narrow lists allow.
#include <cmath>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "report/EntryLists.h"
#include "report/helpers.h"

namespace {
// Text and whole numbers by the value's own type.
void Set(const rpt::Ref<rpt::Field>& f, const std::string& v) { rp::SetText(f, v); }
void Set(const rpt::Ref<rpt::Field>& f, long long v) { rp::SetInt(f, v); }
using rp::SetNum;

constexpr int kStrColumnTitles = 62533, kStrSexTexts = 201;

enum FieldIndex {
  kId, kNumber, kName, kTroop, kSex, kSeeds, kTel, kIdNumber, kNative, kIRating, kK, kLevel, kIRatingSum,
  kWarningsum, kAuxiliary, kIntegral, kCumulative, kSmallMark, kSummation, kVicJsum, kVictory, kCompositor,
  kDR, kIRatingNew, kVicpercent, kEffectiveBou
};

// How a column's cells wrap: the content cell, the title cell, or the title
// cell with its two layout switches.
enum Wrap { kWrapContent, kWrapTitle, kWrapTitleLayout };

struct ColumnSpec {
  const char* field;
  int titleItem;
  double width;
  int EntryListColumns::*on;  // null: always added
  Wrap wrap;
};

// The columns of the single-group list, in order.
const ColumnSpec kColumns[] = {
    {"number", 0, 1.0, nullptr, kWrapContent},
    {"troop", 1, 2.7, &EntryListColumns::troop, kWrapTitleLayout},
    {"Name", 2, 2.0, nullptr, kWrapTitleLayout},
    {"sex", 3, 1.0, &EntryListColumns::sex, kWrapTitle},
    {"bSeeds", 4, 1.0, &EntryListColumns::bSeeds, kWrapTitle},
    {"TEL", 5, 2.7, &EntryListColumns::bTel, kWrapTitleLayout},
    {"IDNumber", 6, 2.7, &EntryListColumns::IDNumber, kWrapTitleLayout},
    {"Native", 7, 2.7, &EntryListColumns::Native, kWrapTitleLayout},
    {"IRating", 8, 1.77, &EntryListColumns::IRating, kWrapContent},
    {"K", 9, 1.77, &EntryListColumns::bK, kWrapContent},
    {"Level", 10, 1.77, &EntryListColumns::Level, kWrapTitleLayout},
    {"IRatingSum", 11, 2.77, &EntryListColumns::IRatingSum, kWrapContent},
    {"warningsum", 12, 1.0, &EntryListColumns::warningsum, kWrapContent},
    {"Auxiliary", 13, 1.77, &EntryListColumns::Auxil, kWrapContent},
    {"Integral", 14, 1.0, &EntryListColumns::Integral, kWrapContent},
    {"Cumulative", 15, 1.77, &EntryListColumns::Cumulative, kWrapContent},
    {"SmallMark", 16, 1.77, &EntryListColumns::SmallMark, kWrapContent},
    {"summation", 17, 1.77, &EntryListColumns::summation, kWrapContent},
    {"VicJsum", 18, 1.77, &EntryListColumns::VicJsum, kWrapContent},
    {"EffectiveBou", 23, 1.77, &EntryListColumns::EffectiveBou, kWrapContent},
    {"Vicpercent", 24, 1.77, &EntryListColumns::Vicpercent, kWrapContent},
    {"victory", 19, 1.77, &EntryListColumns::victory, kWrapContent},
    {"compositor", 20, 1.0, &EntryListColumns::compositor, kWrapContent},
    {"DR", 21, 1.77, &EntryListColumns::bDR, kWrapContent},
    {"IRatingNew", 22, 1.77, &EntryListColumns::bIRatingNew, kWrapContent},
};

// Columns after which a team list starts a block that prints the team's
// value once.
bool TeamBlockColumn(const std::string& f) {
  return f == "number" || f == "troop" || f == "Integral" || f == "Cumulative" || f == "SmallMark" ||
         f == "summation" || f == "compositor";
}


}  // namespace

// Adds one column of an entry list with the given wrap.
static void AddEntryListColumn(rpt::DetailGrid& grid, const char* field, const std::string& title, double width, int wrap) {
  rpt::Ref<rpt::Column> c = grid.AddColumn(field, title, field, width);
  c->titleCell.SetTextAlign(rpt::kAlignCenter);
  c->contentCell.SetTextAlign(rpt::kAlignCenter);
  if (wrap == kWrapContent) {
    c->contentCell.SetFlag(1, 1);
  } else {
    c->titleCell.SetFlag(1, 1);
    if (wrap == kWrapTitleLayout) {
      c->titleCell.SetFlag(2, 1);
      c->titleCell.SetFlag(3, 0);
    }
  }
}

const char* const CReportEventNameList::kFieldNames[kFields] = {
    "id",         "number",    "Name",      "troop",      "sex",        "bSeeds",    "TEL",
    "IDNumber",   "Native",    "IRating",   "K",          "Level",      "IRatingSum", "warningsum",
    "Auxiliary",  "Integral",  "Cumulative", "SmallMark", "summation",  "VicJsum",   "victory",
    "compositor", "DR",        "IRatingNew", "Vicpercent", "EffectiveBou"};

const char* CReportEventNameList::CategoryField(short ifbjb) {
  switch (ifbjb) {
    case 1: return "troop";
    case 2: return "Native";
    case 3: return "Level";
    case 4: return "IDNumber";
    default: return "sex";
  }
}

int CReportEventNameList::PageColumnsFor(double columnsWidth, double printableWidth) {
  if (columnsWidth <= 0 || columnsWidth > printableWidth / 2) return 1;
  // A hair of tolerance so that 18 / 4.5 does not fall to 3 by rounding.
  return std::max(1, static_cast<int>(std::floor(printableWidth / columnsWidth + 1e-9)));
}

void CReportEventNameList::OnReportInitialize() {
  if (!m_pReport) return;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  std::vector<std::string> titles;
  SplitString(titles, pf::LoadStr(kStrColumnTitles), ';');
  titles.resize(25);
  grid.titleSection.setting = 4;
  grid.setting = 7;
  grid.RemoveAllGroups();
  for (int i = 0; i < kFields; ++i) m_pFields[i] = LookUpField(kFieldNames[i]);
  if (F(kNumber)) F(kNumber)->SetDataType(m_nMode == 5 ? rpt::kText : rpt::kInteger);
  // The total prints rounded as the results table prints it (a card pair's
  // average share is a float such as 41.666668), in the spreadsheet too;
  // a template that formats the field itself keeps its own format.
  if (F(kSummation) && F(kSummation)->Format().empty()) F(kSummation)->SetFormat("0.00");
  // A rating change worked out to the float's last digit (7.3456783) would
  // shrink to fit its narrow column: the change and the new rating print to
  // two decimals, as ratings are published.
  for (int i : {kDR, kIRatingNew})
    if (F(i) && F(i)->Format().empty()) F(i)->SetFormat("0.##");

  if (m_bSex && grid.groups.empty()) {
    rpt::Ref<rpt::Group> g = grid.AddGroup("Category");
    g->byField = CategoryField(m_ifbjb);
    g->header.height = 0.58;
    rpt::Ref<rpt::Control> box = g->header.AddBox(rpt::Control::FieldBox, g->byField);
    box->left = 0.4;
    box->top = 0;
    box->width = 8.2;
    box->height = 0.58;
    box->flags[1] = 1;
    box->align = rpt::kAlignCenter;
    g->footer.height = 0;
  }

  grid.RemoveAllColumns();
  grid.RemoveAllTitleGroups();
  double width = 0;
  for (const ColumnSpec& c : kColumns) {
    if (c.on && !(m_Columns.*c.on)) continue;
    AddEntryListColumn(grid, c.field, titles[c.titleItem], c.width, c.wrap);
    width += c.width;
    if (m_nMode > 0 && TeamBlockColumn(c.field)) {
      rpt::Ref<rpt::Group> g = grid.AddGroup(std::string("Team_") + c.field);
      g->byField = c.field;
      g->header.height = 0;
      g->header.spanColumn = c.field;
      g->header.spanFlag = 1;
      g->header.setting = 3;
      g->footer.height = 0;
    }
  }
  rpt::PageSetup& page = m_pReport->Page();
  // A list wider than the upright page turns, unless the organiser chose
  // the orientation in the designer: narrowed to the upright page, its
  // figures would print too small to read. A copy of an earlier version's
  // template, changed by the organiser before the designer could fix an
  // orientation, turns as well.
  if (page.orientationByReport || !page.orientationChosen)
    page.orientation = width <= page.paperWidth - page.leftMargin - page.rightMargin + 1e-9 ? 1 : 2;
  grid.pageColumns = PageColumnsFor(width, page.PageWidth() - page.leftMargin - page.rightMargin);
}

void CReportEventNameList::OnReportFetchRecord() {
  if (!m_pReport) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  std::vector<std::string> sexes;
  SplitString(sexes, pf::LoadStr(kStrSexTexts), ',');
  sexes.resize(2);
  auto person = [&](const player* p) {
    Set(F(kName), p->name);
    Set(F(kTroop), p->troop);
    Set(F(kSex), sexes[p->sex != 0 ? 0 : 1]);
    Set(F(kSeeds), std::string(p->bSeeds ? "√" : ""));
    Set(F(kTel), p->TEL);
    Set(F(kIdNumber), p->IDNumber);
    Set(F(kNative), p->Native);
    SetNum(F(kIRating), p->IRating);
    SetNum(F(kK), p->K);
    Set(F(kLevel), p->RRating);
    Set(F(kIRatingSum), static_cast<long long>(p->IRatingSum));
    Set(F(kVicJsum), p->vicSum);
    Set(F(kVictory), p->victory);
    SetNum(F(kDR), p->DR);
    SetNum(F(kIRatingNew), p->IRating + p->DR);
    Set(F(kEffectiveBou), p->Bou);
  };
  // Standings values: the record's own, or its team's in team lists.
  auto standings = [&](const player* s) {
    Set(F(kWarningsum), s->sumwarning);
    SetNum(F(kAuxiliary), s->Auxiliary);
    SetNum(F(kIntegral), s->integral);
    SetNum(F(kCumulative), s->Cumulative);
    SetNum(F(kSmallMark), s->SmallMark);
    // A card pair that has played no deal yet has no percentage to show.
    if (!m_bCardPairs || HasCardPercentage(*s)) SetNum(F(kSummation), s->summation);
    Set(F(kCompositor), s->compositor);
  };

  for (player* p = m_pPlayerHead; p; p = p->next) {
    if (m_iRanking != 0 && p->compositor > m_iRanking) continue;
    if (m_nMode < 1) {
      rs->Append();
      Set(F(kId), p->id);
      Set(F(kNumber), p->number);
      person(p);
      standings(p);
      // The win rate has no value before a game was played: the cell stays
      // empty.
      if (p->Bou > 0) Set(F(kVicpercent), std::llround(p->vicSum * 100.0 / p->Bou));
      rs->Post();
      continue;
    }
    int counter = 0;
    for (diskplaer* m = p->MemberHead; m; m = m->next) {
      player* member = m->pPlayer;
      if (!member) continue;
      ++counter;
      rs->Append();
      Set(F(kId), member->id);
      if (m_nMode == 5)
        Set(F(kNumber), TeamLetters(p->number) + std::to_string(counter));
      else
        Set(F(kNumber), p->number);
      person(member);
      standings(p);
      if (member->Bou > 0)
        Set(F(kVicpercent), std::llround((member->vicSum + member->DeuSum * 0.5) * 100 / member->Bou));
      rs->Post();
    }
  }

  if (m_bSex) {
    const std::string by = CategoryField(m_ifbjb);
    rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
    if (rpt::Ref<rpt::Group> g = grid.GroupAt(0)) g->byField = by;
    rs->SortRecords(by + ";compositor", 1, 1);
  }
}

void CReportEventNameList::OnExportBegin(rpt::ExportOption& option) {
  option.fileName = m_sExportName;
  if (option.kind == rpt::kExportXlsx) {
    option.xlsxOptions["ExportPageHeaderFooter"] = 0;
    option.xlsxOptions["ExportPageBreak"] = 0;
    option.xlsxOptions["SameAsPrint"] = 0;
  }
  if (option.kind == rpt::kExportPdf) option.pdfOptions["ShowOptionDialog"] = 1;
  if (!m_pReport) return;
  const bool shown =
      option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf || option.kind == rpt::kExportPng;
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(shown);
}

void CReportEventNameList::OnExportEnd(rpt::ExportOption&) {
  if (!m_pReport) return;
  for (const char* name : {"ReportHeader1", "ReportFooter1"})
    if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName(name)) s->SetVisible(true);
}

// ---------------------------------------------------------------------------
// The list over the marked groups

namespace {
// A column of the competition file as the list prints it: numbers in their
// shortest form (a REAL holds a float: "2.5", not "2.5000000").
std::string Text(const DbRecordset& rs, const char* column) {
  const DbValue& v = rs.Value(column);
  if (v.type() == DbValue::Real) return pf::Format("%.7g", v.AsDouble());
  return v.AsString();
}
}  // namespace

const char* const CReportNameAll::kFieldNames[kFields] = {
    "GroupName",  "number",    "Name",      "troop",      "sex",        "bSeeds",    "TEL",
    "IDNumber",   "Native",    "IRating",   "K",          "Level",      "IRatingSum", "warningsum",
    "Auxiliary",  "Integral",  "Cumulative", "SmallMark", "summation",  "VicJsum",   "victory",
    "compositor", "DR",        "IRatingNew", "Vicpercent", "EffectiveBou"};

void CReportNameAll::OnReportInitialize() {
  if (!m_pReport) return;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  grid.titleSection.setting = 2;
  grid.setting = 7;
  grid.RemoveAllGroups();
  grid.RemoveAllColumns();
  grid.RemoveAllTitleGroups();
  std::vector<std::string> titles;
  SplitString(titles, pf::LoadStr(kStrColumnTitles), ';');
  titles.resize(25);
  rpt::Ref<rpt::Recordset> rs = grid.GetRecordset();
  for (int i = 0; i < kFields; ++i) {
    m_pFields[i] = rs->FieldByName(kFieldNames[i]);
    if (!m_pFields[i]) m_pFields[i] = rs->AddField(kFieldNames[i], rpt::kText);
    else m_pFields[i]->SetDataType(rpt::kText);
  }
  // The group column's title, "组别" in the chosen language.
  AddEntryListColumn(grid, "GroupName", pf::LoadStr(70640), 2.0, kWrapContent);
  // Name comes before the team here, and the team follows its switch.
  static const ColumnSpec* const order[] = {&kColumns[0], &kColumns[2], &kColumns[1]};
  for (const ColumnSpec* c : order)
    if (!c->on || m_Columns.*(c->on)) AddEntryListColumn(grid, c->field, titles[c->titleItem], c->width, c->wrap);
  for (size_t i = 3; i < std::size(kColumns); ++i) {
    const ColumnSpec& c = kColumns[i];
    if (c.on && !(m_Columns.*c.on)) continue;
    AddEntryListColumn(grid, c.field, titles[c.titleItem], c.width, c.wrap);
  }
  FitPageToColumns(*m_pReport);
}

std::string CReportNameAll::GroupQuery(const fGroup* g) const {
  // Only integers of our own records go into the text.
  std::string sql = pf::Format("SELECT * FROM achievement WHERE [Group]=%d AND [iType]=%d AND [isDel]=0", g->id,
                               g->ToopType > 0 ? 1 : 0);
  if (m_iRanking > 0) sql += pf::Format(" AND [compositor]<=%d", m_iRanking);
  return sql + " ORDER BY number";
}

void CReportNameAll::OnReportFetchRecord() {
  if (!m_pReport || !m_pDataSever || !m_pDataSever->pDateBise) return;
  CDateBise* db = m_pDataSever->pDateBise;
  std::vector<std::string> sexes;
  SplitString(sexes, pf::LoadStr(kStrSexTexts), ',');
  sexes.resize(2);
  rpt::Ref<rpt::Recordset> out = m_pReport->GetDetailGrid()->GetRecordset();
  // Field index -> column of the achievement row (null: worked out).
  static const char* const columns[kFields] = {
      nullptr,    "number",  "name",      "troop",     nullptr,   nullptr, "TEL",       "IDNumber", "Native",
      "IRating",  "K",       "RRating",   "IRatingSum", "sumwarning", "Auxiliary", "integral", "Cumulative",
      "SmallMark", "summation", "vicSum", "victory",   "compositor", "DR",   nullptr,     nullptr,    "Bou"};
  for (fGroup* g = m_pGroupHead; g; g = g->next) {
    if (!g->bTroop) continue;
    DbRecordset rs;
    if (db->ExctSql(GroupQuery(g), rs) == 0) continue;
    for (; !rs.IsEOF(); rs.MoveNext()) {
      out->Append();
      m_pFields[0]->SetAsString(g->name);
      // A card pair that has played no deal yet has no percentage to show.
      const bool noPercentage = g->BpType == 6 && rs.GetInt("EffectiveBou") <= 0 && rs.GetDouble("summation") == 0;
      for (int i = 1; i < kFields; ++i)
        if (columns[i] && !rs.IsNull(columns[i]) && !(noPercentage && std::string(columns[i]) == "summation"))
          m_pFields[i]->SetAsString(Text(rs, columns[i]));
      if (!rs.IsNull("sex")) m_pFields[4]->SetAsString(sexes[rs.GetInt("sex") != 0 ? 0 : 1]);
      if (!rs.IsNull("bSeeds")) m_pFields[5]->SetAsString(rs.GetInt("bSeeds") != 0 ? "√" : "");
      m_pFields[23]->SetAsString(pf::Format("%g", rs.GetDouble("IRating") + rs.GetDouble("DR")));
      const int bou = rs.GetInt("Bou");
      // No games yet: the win rate has no value and the cell stays empty.
      if (bou > 0)
        m_pFields[24]->SetAsString(pf::Format(
            "%ld", std::lround((rs.GetInt("vicSum") + rs.GetInt("DeuSum") * 0.5) * 100 / bou)));
      out->Post();
    }
    rs.Close();
  }
}

void MultiGroupExportBegin(rpt::Report* report, rpt::ExportOption& option) {
  if (!report) return;
  rpt::Ref<rpt::Section> header = report->SectionByName("ReportHeader1");
  if (option.kind == rpt::kExportXlsx) {
    if (header)
      if (rpt::Ref<rpt::Control> logo = header->ControlByName("logo")) logo->SetVisible(false);
    report->GetDetailGrid()->contentSection.flags[1] = 0;
    option.xlsxOptions["ExportPageHeaderFooter"] = 0;
    option.xlsxOptions["ExportPageBreak"] = 0;
    option.xlsxOptions["SameAsPrint"] = 0;
  }
  if (header)
    header->SetVisible(option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf ||
                       option.kind == rpt::kExportPng);
}

void CReportNameAll::OnExportBegin(rpt::ExportOption& option) {
  ExportBeginShared(option);
  MultiGroupExportBegin(m_pReport.get(), option);
}
