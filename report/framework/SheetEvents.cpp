#include "report/SheetEvents.h"

#include <algorithm>
#include <vector>

#include "matchedit/player.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {
constexpr int kStrColumnTitles = 62494, kStrRoundTitles = 247;

// The recordset field of that name, added with its type when the template
// has none.
rpt::Ref<rpt::Field> FieldOf(rpt::Recordset& rs, const std::string& name, int type) {
  rpt::Ref<rpt::Field> f = rs.FieldByName(name);
  if (!f) f = rs.AddField(name, type);
  f->SetDataType(type);
  return f;
}

void CentreCells(rpt::Column& c) {
  c.contentCell.SetTextAlign(rpt::kAlignCenter);
  c.contentCell.SetFlag(0, 1);
  c.titleCell.SetTextAlign(rpt::kAlignCenter);
}

// A group whose header merges the named column's cells over its records.
void MergeGroup(rpt::DetailGrid& grid, const std::string& field, const std::string& column) {
  rpt::Ref<rpt::Group> g = grid.AddGroup();
  g->byField = field;
  g->header.height = 0;
  g->footer.height = 0;
  g->header.spanColumn = column;
  g->header.spanFlag = 1;
  g->header.setting = 3;
}

const std::string& Piece(const std::vector<std::string>& v, size_t i) {
  static const std::string kEmpty;
  return i < v.size() ? v[i] : kEmpty;
}
}  // namespace

// ---------------------------------------------------------------------------
// QR-code sheet

void CReportEvent::OnReportInitialize() {
  m_pCodefile.Release();
  if (m_sPicturePath.empty()) return;
  m_pCodefile = LookUpField("Codefile");
}

void CReportEvent::OnReportFetchRecord() {
  if (!m_pCodefile) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  rs->Append();
  m_pCodefile->SetAsString(m_sPicturePath);
  rs->Post();
}

// ---------------------------------------------------------------------------
// Roll-call sheet

void CRollCalling::OnReportInitialize() {
  rpt::Ref<rpt::DetailGrid> grid = m_pReport->GetDetailGrid();
  grid->titleSection.setting = 2;
  grid->setting = 7;
  grid->RemoveAllGroups();
  grid->RemoveAllColumns();
  grid->RemoveAllTitleGroups();
  std::vector<std::string> titles;
  SplitString(titles, pf::LoadStr(kStrColumnTitles), ';');
  rpt::Recordset& rs = *grid->GetRecordset();

  auto column = [&](const char* name, int type, size_t title, double width) {
    rpt::Ref<rpt::Field> f = FieldOf(rs, name, type);
    CentreCells(*grid->AddColumn(name, Piece(titles, title), name, width));
    return f;
  };
  if (!m_bTeam) {
    m_pNumber = column("number", rpt::kInteger, 0, 0.77);
    m_pName = column("name", rpt::kText, 1, 2.7);
    m_pToop = column("Toop", rpt::kText, 2, 4.5);
  } else {
    m_pNumber = column("number", rpt::kInteger, 0, 0.77);
    MergeGroup(*grid, "number", "number");
    m_pToop = column("Toop", rpt::kText, 2, 4.5);
    MergeGroup(*grid, "Toop", "Toop");
    m_pName = column("name", rpt::kText, 1, 2.7);
  }

  const int rounds = m_pGroup ? std::clamp<int>(m_pGroup->Bout, 0, kMaxRounds) : 0;
  std::vector<std::string> roundTitles;
  SplitString(roundTitles, pf::LoadStr(kStrRoundTitles), ';');
  rpt::Ref<rpt::ColumnTitleGroup> band;
  if (rounds > 0) {
    band = grid->AddTitleGroup("Round", Piece(roundTitles, 0));
    band->cell.SetTextAlign(rpt::kAlignCenter);
  }
  for (int i = 0; i < kMaxRounds; ++i) m_pRound[i].Release();
  for (int i = 0; i < rounds; ++i) {
    const std::string name = pf::Format("Round_%d", i);
    m_pRound[i] = FieldOf(rs, name, rpt::kInteger);
    rpt::Ref<rpt::Column> c = grid->AddColumn(name, pf::Format("%d", i + 1), name, 0.7);
    CentreCells(*c);
    c->titleCell.SetFlag(0, 1);
    c->titleCell.SetFlag(1, 1);
    c->titleCell.SetFlag(2, 0);
    band->AddColumn(name);
  }
}

void CRollCalling::OnReportFetchRecord() {
  if (!m_pList) return;
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  for (player* p = m_pList; p; p = p->next) {
    if (!m_bTeam) {
      rs->Append();
      m_pNumber->SetAsInteger(p->number);
      m_pName->SetAsString(p->name);
      m_pToop->SetAsString(p->troop);
      rs->Post();
      continue;
    }
    for (diskplaer* m = p->MemberHead; m; m = m->next) {
      if (!m->pPlayer) continue;
      rs->Append();
      m_pNumber->SetAsInteger(p->number);
      m_pName->SetAsString(m->pPlayer->name);
      m_pToop->SetAsString(m->pPlayer->troop);
      rs->Post();
    }
  }
}

void CRollCalling::OnExportBegin(rpt::ExportOption& option) {
  option.fileName = m_sExportName;
  if (option.kind == rpt::kExportXlsx) {
    option.xlsxOptions["DetailRowsHeight"] = 0;
    option.xlsxOptions["SameAsPrint"] = 0;
    option.xlsxOptions["ExportPageHeaderFooter"] = 0;
    option.xlsxOptions["ExportPageBreak"] = 0;
  } else if (option.kind == rpt::kExportPdf) {
    option.pdfOptions["ShowOptionDialog"] = 1;
  }
  // The sheet's heading goes only into paged outputs.
  const bool paged = option.kind == rpt::kExportOdt || option.kind == rpt::kExportPdf ||
                     option.kind == rpt::kExportPng;
  if (rpt::Ref<rpt::Section> s = m_pReport->SectionByName("ReportHeader1")) s->SetVisible(paged);
}

// ---------------------------------------------------------------------------
// Bracket pictures

void CReportEventDzt::OnReportFetchRecord() {
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  for (int i = 0; i < m_nCount && m_pImages; ++i) {
    rs->Append();
    const IMAGE& im = m_pImages[i];
    if (m_pImg && im.nSize > 0 && im.pData)
      m_pImg->SetAsPicture(std::string(reinterpret_cast<const char*>(im.pData), im.nSize));
    rs->Post();
  }
}
