/*
 * Prints numbered cards for the tables of the current group, one record per card, each with a
 * referee link when the group has an event id. The dialog takes a first number and a count, and
 * ShowTableCards loads the template, fills its parameters and hands a configured event sink to the
 * base class, which starts the viewer. The sink then makes the records itself from those numbers,
 * without reading any pairings. The first number is kept in the settings file between openings,
 * while the count is worked out afresh from the group's entrants each time.
 */
#include "report/ReportDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
constexpr int kStrTemplate = 169, kStrExport = 170, kStrOne = 194, kStrTwo = 195;
constexpr int kStrCaption = 64800, kStrFirst = 64801, kStrCount = 64802, kStrNote = 64807;
constexpr int kStrRange = 64400;
constexpr unsigned long kHelpId = 400000002;
constexpr const char* kSection = "ReportDlg";
// The limits hold for each field alone, so a start of 1000 with a count of 1000 numbers cards up
// to 1999.
constexpr int kMin = 1, kMax = 1000;

bool IsTeamLayout(int toopType, int bpType) { return toopType > 0 && bpType != 5; }
}  // namespace

// ---------------------------------------------------------------------------
// Event object

void CReportEventZh::OnReportInitialize() {
  // Either field may be absent from the template; the pointer is then null and the fetch skips
  // that value.
  m_pZh = LookUpField("Zh");
  m_pHttp = LookUpField("Http");
}

std::string CReportEventZh::RefereeLink(int table, int board) const {
  return rp::MobileSiteBase() + pf::Format("referee-client?event_id=%d&group_id=%d&seat_num=%d&seat_num1=%d",
                                           m_event_id, m_event_group_id, table, board);
}

void CReportEventZh::OnReportFetchRecord() {
  rpt::Ref<rpt::Recordset> rs = m_pReport->GetDetailGrid()->GetRecordset();
  const bool link = m_pHttp && m_event_group_id > 0;
  // m_iEnd is a count, not a last number: a start of 5 and a count of 3 give tables 5, 6 and 7.
  for (int t = m_iStaring; t < m_iStaring + m_iEnd; ++t) {
    if (IsTeamLayout(m_ToopType, m_BpType)) {
      for (int b = 1; b <= m_iThs; ++b) {
        rs->Append();
        if (m_pZh) m_pZh->SetAsString(pf::Format(pf::LoadStr(kStrTwo).c_str(), t, b));
        if (link) m_pHttp->SetAsString(RefereeLink(t, b));
        rs->Post();
      }
    } else {
      rs->Append();
      if (m_pZh) m_pZh->SetAsString(pf::Format(pf::LoadStr(kStrOne).c_str(), t));
      // Board 0 stands for a table that has a single card.
      if (link) m_pHttp->SetAsString(RefereeLink(t, 0));
      rs->Post();
    }
  }
}

int TableCardCount(const CMainDataSever* dm) {
  if (!dm || !dm->pSysParameter || !dm->pSysParameter->pCurGroup) return 0;
  const fGroup* g = dm->pSysParameter->pCurGroup;
  // An unset number of sides counts as 2, which also keeps the divisions below from dividing by
  // zero.
  const int sides = dm->DiskSides > 0 ? dm->DiskSides : 2;
  if (IsTeamLayout(g->ToopType, g->BpType)) {
    int teams = 0;
    for (const player* p = dm->TroopHead; p; p = p->next) ++teams;
    // Type 2 drops an incomplete table and other team types round up: 7 teams with 2 sides give 3
    // tables or 4.
    return g->ToopType == 2 ? teams / sides : (teams + sides - 1) / sides;
  }
  int players = 0;
  for (const player* p = dm->PlayerHead; p; p = p->next) ++players;
  return (players + sides - 1) / sides;
}

// ---------------------------------------------------------------------------
// Dialog

CReportDlg::CReportDlg(QWidget* parent) : CReportDlgBase(kStrTemplate, kHelpId, parent) {
  setWindowTitle(QString::fromStdString(pf::LoadStr(kStrCaption)));
  setObjectName("CReportDlg");
  const std::string ini = CMainDataSever::SettingsFile();
  m_iStaring = GetPrivateProfileInt(kSection, "iStaring", 1, ini);
  m_iEnd = GetPrivateProfileInt(kSection, "iEnd", 1, ini);

  auto label = [this](int id, int textId) {
    auto* l = new QLabel(QString::fromStdString(pf::LoadStr(textId)), this);
    l->setObjectName(QString("static%1").arg(id));
    return l;
  };
  editStart_ = new QLineEdit(this);
  editStart_->setObjectName("edit1012");
  editCount_ = new QLineEdit(this);
  editCount_->setObjectName("edit1013");
  OptionRow()->addWidget(label(1017, kStrFirst));
  OptionRow()->addWidget(editStart_);
  OptionRow()->addWidget(label(1018, kStrCount));
  OptionRow()->addWidget(editCount_);
  FinishLayout(label(1085, kStrNote));
}

// The call belongs here because OnDestroy reaches SaveOptions, an override that is gone once the
// base destructor runs. After a normal close it does nothing.
CReportDlg::~CReportDlg() { OnDestroy(); }

void CReportDlg::SetUpOptions() {
  m_iEnd = static_cast<unsigned>(TableCardCount(m_pDataSever));
  editStart_->setText(QString::number(m_iStaring));
  editCount_->setText(QString::number(m_iEnd));
}

bool CReportDlg::UpdateData() {
  QLineEdit* edits[2] = {editStart_, editCount_};
  // Both numbers are held here until each has passed, so a refused entry leaves the members, and
  // the report on display, as they were.
  unsigned int values[2] = {};
  for (int i = 0; i < 2; ++i) {
    bool ok = false;
    const int v = edits[i]->text().trimmed().toInt(&ok);
    if (!ok || v < kMin || v > kMax) {
      ui::MessageBox(pf::Format(pf::LoadStr(kStrRange).c_str(), kMin, kMax), "", MB_OK | MB_ICONWARNING);
      edits[i]->setFocus();
      edits[i]->selectAll();
      return false;
    }
    values[i] = static_cast<unsigned>(v);
  }
  m_iStaring = values[0];
  m_iEnd = values[1];
  return true;
}

void CReportDlg::ShowTableCards() {
  const std::vector<std::string> names = ParameterNames();
  // Loading comes before SetParameter, which looks its names up in the loaded template.
  LoadTemplate();
  const fGroup* g = CurrentGroup();
  if (names.size() > 1) {
    SetParameter(names[0], CompetitionTitle());
    SetParameter(names[1], g ? g->name : std::string());
  }
  auto sink = std::make_shared<CReportEventZh>();
  sink->m_sExportName = ExportName(kStrExport);
  sink->m_iStaring = static_cast<int>(m_iStaring);
  sink->m_iEnd = static_cast<int>(m_iEnd);
  if (g) {
    // Type 2 is passed on as 0, so the sink makes one card per table instead of one per board.
    sink->m_ToopType = g->ToopType == 2 ? 0 : g->ToopType;
    sink->m_BpType = g->BpType;
    sink->m_iThs = g->iThs;
    sink->m_event_group_id = g->Match.event_group_id;
    if (sink->m_event_group_id != 0 && m_pDataSever && m_pDataSever->pSysParameter)
      sink->m_event_id = m_pDataSever->pSysParameter->event_id;
    else
      sink->m_event_group_id = 0;
  }
  // Starting comes last, since the sink reads its numbers and ids while the report runs.
  ConnectAndStart(sink);
}

void CReportDlg::SaveOptions() {
  const std::string ini = CMainDataSever::SettingsFile();
  WritePrivateProfileString(kSection, "iStaring", pf::Format("%u", m_iStaring), ini);
  WritePrivateProfileString(kSection, "iEnd", pf::Format("%u", m_iEnd), ini);
}
