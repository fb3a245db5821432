#include "report/ReportDlgBase.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

#include "datastore/DateBise.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/report/viewer.h"
#include "platform/strings.h"
#include "report/ReportDesignDlg.h"
#include "report/WebFile.h"
#include "report/helpers.h"

namespace {
constexpr int kStrParamNames = 159, kStrRoundTitle = 202, kStrRoundOpenTitle = 71810;
constexpr int kStrRefresh = 64803, kStrDesign = 64804, kStrHelp = 64805, kStrLibrary = 64806;

QPushButton* NamedButton(QWidget* parent, int id, int textId) {
  auto* b = new QPushButton(QString::fromStdString(pf::LoadStr(textId)), parent);
  b->setObjectName(QString("button%1").arg(id));
  b->setAutoDefault(false);
  return b;
}
}  // namespace

CReportDlgBase::CReportDlgBase(int templateStringId, unsigned long helpId, QWidget* parent)
    : QDialog(parent), templateStringId_(templateStringId), helpId_(helpId) {
  auto* top = new QVBoxLayout(this);
  optionRow_ = new QHBoxLayout;
  top->addLayout(optionRow_);
  // Where the window says that its template cannot serve and what was done.
  templateNote_ = new QLabel(this);
  templateNote_->setObjectName("templateNote");
  templateNote_->setWordWrap(true);
  templateNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  templateNote_->setStyleSheet("QLabel { color: #a00000; }");
  templateNote_->hide();
  top->addWidget(templateNote_);
  m_pViewer = new rpt::ReportViewer(this);
  m_pViewer->setObjectName("viewer1009");
  top->addWidget(m_pViewer, 1);
  // A dialog that is not maximised still opens at a size that shows a page:
  // most of the screen's height, with a page's proportions.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect avail = screen->availableGeometry();
    const int h = avail.height() * 4 / 5;
    resize(std::min(avail.width(), std::max(h * 3 / 4 + 200, 640)), h);
  }
}

void CReportDlgBase::ShowMaximised() {
  // The whole available screen also where no window manager maximises.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  setWindowState(windowState() | Qt::WindowMaximized);
}

CReportDlgBase::~CReportDlgBase() {
  // A dialog destroyed without closing still lets go of its report; its
  // options are stored by done().
  if (m_pReportEvent) ReleaseReportEvent(m_pReportEvent, m_pReport.get());
}

void CReportDlgBase::FinishLayout(QWidget* note) {
  QPushButton* refresh = NamedButton(this, 1014, kStrRefresh);
  QPushButton* design = NamedButton(this, 1033, kStrDesign);
  QPushButton* help = NamedButton(this, 1129, kStrHelp);
  QPushButton* library = NamedButton(this, 1077, kStrLibrary);
  optionRow_->addWidget(refresh);
  optionRow_->addWidget(design);
  optionRow_->addWidget(help);
  optionRow_->addWidget(library);
  if (note) optionRow_->addWidget(note);
  optionRow_->addStretch(1);
  connect(refresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
  connect(design, &QPushButton::clicked, this, [this] { OnReportDesign(); });
  connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
  connect(library, &QPushButton::clicked, this, [this] { OnTemplateLibrary(); });
}

int CReportDlgBase::DoModal() {
  if (!OnInitDialog()) return QDialog::Rejected;
  return exec();
}

bool CReportDlgBase::OnInitDialog() {
  ShowMaximised();
  SetUpOptions();
  m_pReport.reset();
  m_pReport = rp::CreateReportObject();
  m_pViewer->Attach(nullptr);
  m_sTemplatePath = rp::DataPath(templateStringId_);
  Build();
  return true;
}

void CReportDlgBase::OnRefresh() {
  if (!UpdateData()) return;
  m_pViewer->Stop();
  ReleaseReportEvent(m_pReportEvent, m_pReport.get());
  Build();
}

void CReportDlgBase::OnReportDesign() {
  m_pViewer->Stop();
  if (m_pReport) {
    CReportDesignDlg dlg(m_sTemplatePath, this);
    dlg.m_pReport = m_pReport;
    dlg.DoModal();
  }
  ReleaseReportEvent(m_pReportEvent, m_pReport.get());
  Build();
}

void CReportDlgBase::OnTemplateLibrary() {
  if (rp::DownloadTemplateFromLibrary(rp::DataPath(templateStringId_))) OnRefresh();
}

void CReportDlgBase::OnHelp() {
  auto& hooks = EditHooks();
  if (hooks.openHelp) hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), helpId_);
}

void CReportDlgBase::done(int r) {
  OnDestroy();
  QDialog::done(r);
}

void CReportDlgBase::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  m_pViewer->Stop();
  ReleaseReportEvent(m_pReportEvent, m_pReport.get());
  m_pViewer->Attach(nullptr);
  m_pReport.reset();
  SaveOptions();
}

std::vector<std::string> CReportDlgBase::ParameterNames() const {
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(kStrParamNames), ',');
  return names;
}

void CReportDlgBase::LoadTemplate() {
  if (!m_pReport) return;
  templateLoad_ = rp::LoadReportTemplate(*m_pReport, m_sTemplatePath);
  templateNote_->setText(QString::fromStdString(templateLoad_.message));
  templateNote_->setVisible(!templateLoad_.message.empty());
}

void CReportDlgBase::SetParameter(const std::string& name, const std::string& value) {
  if (!m_pReport) return;
  if (rpt::Ref<rpt::Parameter> p = rp::TemplateParameter(*m_pReport, name)) p->SetAsString(value);
}

std::string CReportDlgBase::ParameterName(size_t i) const {
  const std::vector<std::string> names = ParameterNames();
  return i < names.size() ? names[i] : std::string();
}

void CReportDlgBase::SetTitleAndSubtitle(size_t caption) {
  SetParameter(ParameterName(0), CompetitionTitle());
  SetParameter(ParameterName(8), ParameterName(caption));
}

void CReportDlgBase::SetStandingsHeader(const fGroup& g, const std::string& groupTitle) {
  const std::vector<std::string> names = ParameterNames();
  auto name = [&](size_t i) { return i < names.size() ? names[i] : std::string(); };
  SetParameter(name(0), CompetitionTitle());
  SetParameter(name(1), groupTitle);
  SetParameter(name(2), m_pDataSever ? m_pDataSever->GetCommissionStr(14) : std::string());
  SetParameter(name(3), m_pDataSever ? m_pDataSever->GetCommissionStr(15) : std::string());
  // The sheet is titled by the rounds its standings count, and says so when
  // a table of them still lacks its result; the final standings need no
  // round, nor does a knockout ended before its planned rounds.
  bool complete = true;
  const int round = RoundsReported(g, &complete);
  const bool knockoutEnded = (g.BpType == 3 || g.BpType == 4) && g.BoutExit != 0;
  std::string title;
  if (!knockoutEnded && round >= 1 && (round < g.Bout || !complete))
    title = pf::Format(pf::LoadStr(complete ? kStrRoundTitle : kStrRoundOpenTitle).c_str(), round);
  SetParameter(name(4), title);
  SetParameter(name(6), g.time);
  SysParameter* sys = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  SetParameter(name(7), sys ? sys->add : std::string());
}

int CReportDlgBase::RoundsReported(const fGroup& g, bool* complete) const {
  return RoundsCounted(m_pDataSever, g, complete);
}

int RoundsCounted(CMainDataSever* dm, const fGroup& g, bool* complete) {
  if (complete) *complete = true;
  const int closed = std::max<int>(g.doneBout, 0);
  if (!dm || g.doneBout < 0) return closed;
  // A table's entrants sit at it (Seat 1 or more); a withdrawn or sitting-out
  // entrant has no table and no result to wait for.
  auto seated = [](const Rival* r) { return r->Seat >= 1 && r->result != RESULT_OUT; };
  // A card game's table has its result only once every deal is in, and the
  // standings count its deals as they come: its round counts from its first
  // stored deal (a round just paired counts nothing yet).
  const bool deals = g.BpType == 6;
  CDateBise* db = dm->pDateBise;
  DbValue found;
  const bool dealTable =
      deals && db &&
      db->QueryValue("SELECT 1 FROM sqlite_master WHERE type='table' AND name='RivalScore'", {}, found) == 1;
  auto dealStored = [&](const Rival* r) {
    if (!r->Games.IsEmpty()) return true;
    return dealTable && r->id > 0 && db->QueryValue("SELECT 1 FROM RivalScore WHERE RivalId=? LIMIT 1", {r->id}, found) == 1;
  };
  int counted = closed;
  for (const player* head : {dm->PlayerHead, dm->TroopHead})
    for (const player* p = head; p && counted == closed; p = p->next)
      for (const Rival* r = p->RivalTail; r && r->Bout > closed; r = r->prev)
        if (r->Bout == closed + 1 && seated(r) && (r->result != RESULT_NONE || (deals && dealStored(r))))
          counted = closed + 1;
  if (complete) {
    // The tables are those of the entrants the group ranks: team records in
    // team groups (their members' boards make the team's result) and the
    // pairs of a card game.
    const bool teams = (g.ToopType >= 1 && g.BpType != 5) || deals;
    const player* head = teams ? dm->TroopHead : dm->PlayerHead;
    // A card pair alone at its table (the one sitting out an odd field) has
    // no deal to play and no result to wait for.
    std::set<std::pair<int, int>> tables, shared;  // (round, table) held once, and twice or more
    if (deals)
      for (const player* p = head; p; p = p->next)
        for (const Rival* r = p->RivalHead; r && r->Bout <= counted; r = r->next)
          if (seated(r) && !tables.insert({r->Bout, r->Seat}).second) shared.insert({r->Bout, r->Seat});
    for (const player* p = head; p && *complete; p = p->next)
      for (const Rival* r = p->RivalHead; r && r->Bout <= counted; r = r->next)
        if (seated(r) && r->result == RESULT_NONE && (!deals || shared.count({r->Bout, r->Seat})))
          *complete = false;
  }
  return counted;
}

std::string ReportExportFolder(const CMainDataSever* dm) {
  std::string folder = dm ? dm->ReportSavePath : std::string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? GetDocumentsDir() : folder;
}

std::string CReportDlgBase::ExportName(int stringId, bool forGroup) const {
  const fGroup* g = forGroup ? CurrentGroup() : nullptr;
  const std::string folder = ExportFolder();
  const std::string title = SanitizeFileName(CompetitionTitle()), group = SanitizeFileName(g ? g->name : std::string());
  std::string name = pf::Format(pf::LoadStr(stringId).c_str(), folder.c_str(), title.c_str(), group.c_str());
  // No title and no group: "(成绩表)" is no name; the sheet's word is.
  const size_t slash = name.find_last_of('/');
  const size_t open = slash == std::string::npos ? 0 : slash + 1;
  if (title.empty() && group.empty() && name.compare(open, 1, "(") == 0 && name.back() == ')')
    name = name.substr(0, open) + name.substr(open + 1, name.size() - open - 2);
  return name;
}

void CReportDlgBase::ShowNote(const std::string& note) {
  std::string text = templateLoad_.message;
  if (!note.empty()) text += (text.empty() ? "" : "\n") + note;
  templateNote_->setText(QString::fromStdString(text));
  templateNote_->setVisible(!text.empty());
}

void CReportDlgBase::ConnectAndStart(std::shared_ptr<CGridppReportEventImpl> sink) {
  m_pReportEvent = std::move(sink);
  if (!m_pReport) return;  // no report object: the viewer stays empty
  m_pReportEvent->m_pReport = m_pReport;
  m_pReportEvent->Connect(m_pReport.get());
  // A report without a template shows no page, rather than a blank one that
  // could be printed for it; the note says why.
  if (!templateLoad_.ok) {
    m_pViewer->Attach(nullptr);
    return;
  }
  m_pViewer->Attach(m_pReport);
  m_pViewer->SetDisplaySetting(1);
  m_pViewer->Start();
}

fGroup* CReportDlgBase::CurrentGroup() const {
  return m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->pCurGroup : nullptr;
}

std::string CReportDlgBase::CompetitionTitle() const {
  return m_pDataSever && m_pDataSever->pSysParameter ? m_pDataSever->pSysParameter->title : std::string();
}

void CReportDlgBase::LoadLogo() {
  if (!m_pReport) return;
  m_pReport->ClearPictures();
  const SysParameter* sys = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  if (sys && sys->Logo.pData && sys->Logo.nSize > 0)
    m_pReport->AddPictureFromBytes(std::string(reinterpret_cast<const char*>(sys->Logo.pData), sys->Logo.nSize));
}

std::string CReportDlgBase::EventDetailLink(const fGroup* g) const {
  const SysParameter* sys = m_pDataSever ? m_pDataSever->pSysParameter : nullptr;
  if (!g || g->Match.event_group_id == 0 || !sys) return {};
  return pf::Format("%seventFeatures/eventDetail-%d.html", rp::MobileSiteBase().c_str(), sys->event_id);
}

void CReportDlgBase::GridLook(int alternate, int gridLines, int lineWidth, int gridSetting, double rowHeight) {
  if (!m_pReport) return;
  rpt::DetailGrid& grid = *m_pReport->GetDetailGrid();
  grid.contentSection.alternatingColor = alternate ? 0xFFC8C8 : 0xFFFFFF;
  grid.contentSection.flags[1] = gridLines;
  grid.contentSection.flags[2] = gridLines;
  grid.contentSection.flags[3] = gridLines ? lineWidth + 1 : 0;
  grid.contentSection.flags[4] = lineWidth;
  grid.contentSection.flags[5] = lineWidth;
  grid.contentSection.flags[6] = 0;
  grid.contentSection.flags[7] = 0;
  grid.contentSection.flags[8] = gridSetting;
  grid.contentSection.height = rowHeight / 100.0;
}
