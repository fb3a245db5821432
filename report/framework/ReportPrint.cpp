#include "report/ReportPrint.h"

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/Certificates.h"
#include "report/EntryLists.h"
#include "report/NameCards.h"
#include "report/RatingReports.h"
#include "report/ReportBoutDlg.h"
#include "report/ReportDlg.h"
#include "report/ReportDlgBase.h"
#include "report/ReportMainDlg.h"
#include "report/TeamResults.h"
#include "report/helpers.h"

namespace {
constexpr int kStrRegisterFailed = 189, kStrParamNames = 159, kStrRollCallTemplate = 277,
              kStrRollCallExport = 187;

fGroup* CurrentGroup(const CMainDataSever* dm) {
  return dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
}
std::string Title(const CMainDataSever* dm) {
  return dm && dm->pSysParameter ? dm->pSysParameter->title : std::string();
}
std::string DataFile(const char* rel) { return pf::JoinPath(GetDocumentsDir(), rel); }

// False when no template could be loaded; a file that cannot serve is
// named in a message, with what was done instead.
bool Load(rpt::Report& r, const std::string& path) {
  const rp::TemplateLoad load = rp::LoadReportTemplate(r, path);
  if (!load.message.empty()) ui::MessageBox(load.message, "", MB_OK | (load.ok ? MB_ICONWARNING : MB_ICONERROR));
  return load.ok;
}
void SetParam(rpt::Report& r, const std::string& name, const std::string& value) {
  if (rpt::Ref<rpt::Parameter> p = rp::TemplateParameter(r, name)) p->SetAsString(value);
}
}  // namespace

CReportPrint::CReportPrint() { RegisterGridReportDLL(); }

CReportPrint::~CReportPrint() {
  ReleaseReportEvent(m_pReportEvent, m_pReport.get());
  m_pReport.reset();
}

bool CReportPrint::TestGridReportDLLRegister() {
  m_pReport.reset();
  m_pReport = rp::CreateReportObject();
  return m_pReport != nullptr;
}

bool CReportPrint::RegisterGridReportDLL() {
  // The engine is linked in: there is nothing to register, only whether it
  // can make a report object.
  if (TestGridReportDLLRegister()) return true;
  ui::MessageBox(pf::LoadStr(kStrRegisterFailed), "", MB_OK);
  return false;
}

// ---------------------------------------------------------------------------
// Dialog exports

void CReportPrint::ReportDisk() {
  CReportDlg dlg;
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}

// The round-sheet dialog on the current round: mode 0 the pairing sheet,
// 1 the score cards.
static void ShowRoundSheets(CMainDataSever* dm, int round, int mode) {
  CReportBoutDlg dlg;
  dlg.m_pDataSever = dm;
  dlg.m_nBout = round;
  dlg.m_nMode = mode;
  dlg.DoModal();
}

void CReportPrint::ReportDjbp() { ShowRoundSheets(m_pDataSever, m_nBout, 0); }
void CReportPrint::ReportDjjfk() { ShowRoundSheets(m_pDataSever, m_nBout, 1); }

void CReportPrint::ReportName(int entrantId) {
  CReportNameCarDlg dlg(entrantId, false);
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}

void CReportPrint::ReportJfCar(int entrantId) {
  CReportNameCarDlg dlg(entrantId, true);
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}

void CReportPrint::ReportNamefrom() {
  CReportNameListDlg dlg;
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}
void CReportPrint::ReportMain() {
  CReportMainDlg dlg(0);
  dlg.m_pDataSever = m_pDataSever;
  dlg.m_bResults = 1;
  dlg.DoModal();
}

void CReportPrint::ReportCjb(unsigned char memberRanking) {
  CReportMainDlg dlg(memberRanking);
  dlg.m_pDataSever = m_pDataSever;
  dlg.m_bResults = 0;
  dlg.DoModal();
}

void CReportPrint::ReportLyzs() {
  CReportLyzsDlg dlg;
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}
void CReportPrint::ReportTdcjb() {
  CReportTdcjb dlg;
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}
void CReportPrint::ReportCount(int entrantId, short mode) {
  CReportCount dlg(entrantId, mode);
  dlg.m_pDataSever = m_pDataSever;
  dlg.DoModal();
}

// ---------------------------------------------------------------------------
// Dialogless prints

bool CReportPrint::BeginSheet() {
  ReleaseReportEvent(m_pReportEvent, m_pReport.get());
  // A report object that could not be made at start-up is tried once more.
  if (!m_pReport) m_pReport = rp::CreateReportObject();
  return m_pReport != nullptr;
}

void CReportPrint::ConnectSheet(std::shared_ptr<CGridppReportEventImpl> sink) {
  m_pReportEvent = std::move(sink);
  m_pReportEvent->m_pReport = m_pReport;
  m_pReportEvent->Connect(m_pReport.get());
}

void CReportPrint::OrCode(const std::string& picturePath) {
  if (!BeginSheet()) return;
  rpt::Report& r = *m_pReport;
  if (!Load(r, DataFile(picturePath.empty() ? "grf/OrCode.grf" : "grf/OrCodeImg.grf"))) return;
  SetParam(r, "title", Title(m_pDataSever));
  const int eventId = m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->event_id : 0;
  if (picturePath.empty() && eventId > 0)
    SetParam(r, "http1", rp::MobileSiteBase() + pf::Format("eventFeatures/eventDetail-%d.html", eventId));
  auto sink = std::make_shared<CReportEvent>();
  sink->m_sPicturePath = picturePath;
  ConnectSheet(sink);
  r.PrintPreview();
}

void CReportPrint::ReportRollCalling() {
  if (!BeginSheet()) return;
  rpt::Report& r = *m_pReport;
  fGroup* g = CurrentGroup(m_pDataSever);
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(kStrParamNames), ',');
  if (!Load(r, rp::DataPath(kStrRollCallTemplate))) return;
  const std::string group = g ? g->name : std::string();
  if (names.size() > 11) {
    SetParam(r, names[0], Title(m_pDataSever));
    SetParam(r, names[8], pf::Format("%s%s", group.c_str(), names[11].c_str()));
  }
  auto sink = std::make_shared<CRollCalling>();
  sink->m_sExportName =
      pf::Format(pf::LoadStr(kStrRollCallExport).c_str(), ReportExportFolder(m_pDataSever).c_str(),
                 SanitizeFileName(Title(m_pDataSever)).c_str(), SanitizeFileName(group).c_str());
  sink->m_pGroup = g;
  if (g && m_pDataSever) {
    sink->m_pList = g->ToopType > 0 || g->BpType == 5 ? m_pDataSever->TroopHead : m_pDataSever->PlayerHead;
    sink->m_bTeam = g->ToopType > 0 && g->BpType != 5 ? 1 : 0;
  }
  ConnectSheet(sink);
  if (g && g->Bout < 11) r.Page().orientation = 1;
  r.PrintPreview();
}

void CReportPrint::ReportCzt(const IMAGE* pictures, int count, int layout, bool print) {
  if (!BeginSheet()) return;
  rpt::Report& r = *m_pReport;
  if (!Load(r, DataFile(layout != 0 ? "grf/对阵图(横排).grf" : "grf/对阵图(坚排).grf"))) return;
  // "对阵图" and "冠亚赛" in the chosen language.
  SetParam(r, "Title", pf::LoadStr(70641));
  SetParam(r, "Group", pf::LoadStr(70642));
  auto sink = std::make_shared<CReportEventDzt>();
  sink->m_pImages = pictures;
  sink->m_nCount = count;
  ConnectSheet(sink);
  if (print)
    r.Print(true);
  else
    r.PrintPreview();
}
