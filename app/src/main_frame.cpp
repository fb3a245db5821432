#include "main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QMimeData>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app_strings.h"
#include "bout_sele_view.h"
#include "matchedit/MainDataSever.h"
#include "controls.h"
#include "helpers.h"
#include "job_manager.h"
#include "jobs.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/profile.h"
#include "platform/slow_job.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "wait_dialog.h"

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

const char* const kUninstallKey = kUninstallSubkey;

PaneKind kindForCode(int code) {
  switch (code) {
    case 0: return PaneKind::BoutSele;
    case 1:
    case 2:
    case 5:
    case 6: return PaneKind::CycleBoutSele;
    case 3:
    case 4: return PaneKind::ElimEdit;
    case 10: return PaneKind::NameList;
    case 11: return PaneKind::TroopList;
    default: return PaneKind::None;
  }
}
}  // namespace

CMainFrame::CMainFrame(CompetitionService& svc, JCThreadManager& jobs, QWidget* parent)
    : QMainWindow(parent), svc_(svc), jobs_(jobs) {
  setObjectName("CMainFrame");
  readVersion();
  setWindowTitle(TitleFor(svc_.IsFileOpen() ? QString::fromStdString(svc_.FileName()) : QString()));
  setMinimumSize(640, 480);
  resize(1024, 720);
  setAcceptDrops(true);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  titleBar_ = CreateTitleBar(this, central);
  layout->addWidget(titleBar_);

  splitter_ = new CXSplitterWnd(central);
  splitter_->CreateStatic(1, 2, 0);
  layout->addWidget(splitter_, 1);
  setCentralWidget(central);

  nav_ = CreateNavigationBar(this, splitter_);
  splitter_->addWidget(nav_);
  CPaneView* view = CreatePaneView(paneForState(), splitter_);
  splitter_->addWidget(view);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  setRightPane(view);
  splitter_->setSizes({165, 859});
  nav_->setMinimumWidth(0);
  splitter_->SetCollapseMode(1);
  splitter_->EnableDragging(false);

  // Ctrl+F: the find of the view on the right.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    if (right_) right_->OnFindInView();
  });

  // Status bar: the shared progress bar in the first pane, then the counters.
  progress_ = new QProgressBar(statusBar());
  progress_->setObjectName("ProgressCtrl");
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(500);
  progress_->hide();
  statusBar()->addWidget(progress_, 1);
  const int ids[3] = {IDS_STATUS_ENTRANTS, IDS_STATUS_WITHDRAWN, IDS_STATUS_PLAYING};
  for (int i = 0; i < 3; ++i) {
    counters_[i] = new QLabel(S(ids[i]), statusBar());
    counters_[i]->setObjectName(QString("indicator%1").arg(ids[i]));
    statusBar()->addPermanentWidget(counters_[i]);
  }
  // The first view was made before the counters: they show the open
  // group's numbers from the start.
  RefreshStatusCounts();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::readVersion() {
  std::string text;
  double v = 0;
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion", text) == 0)
    v = pf::ParseDouble(text);
  if (v == 0) {
    const std::string ini = pf::JoinPath(GetDocumentsDir(), "updataAdd.ini");
    v = pf::ParseDouble(GetPrivateProfileString("Server", "strVersion", "1.25", ini, 255));
  }
  m_fVersion = static_cast<float>(v);
}

QString CMainFrame::TitleFor(const QString& fileName) const {
  const QString version = QString::fromStdString(pf::FormatG(m_fVersion));
  if (fileName.isEmpty()) return S(IDS_APP_TITLE) + "v" + version;
  return fileName + "-" + S(IDS_APP_TITLE) + "v" + version;
}

PaneKind CMainFrame::RightPaneKind() const { return right_ ? right_->Kind() : PaneKind::None; }

void CMainFrame::SetStatusCounter(int index, const QString& text) {
  // The first view is made before the status bar exists.
  if (index >= 0 && index < 3 && counters_[index]) counters_[index]->setText(text);
}

void CMainFrame::RefreshStatusCounts() {
  CMainDataSever* dm = svc_.DataManager();
  if (!dm || !svc_.HasCompetition() || !dm->pSysParameter) return;
  const fGroup* g = dm->pSysParameter->pCurGroup;
  // The knockout view counts its own way.
  if (!g || g->BpType == 3 || g->BpType == 4) return;
  ShowStatusCounts(this, dm, g->ToopType == 1 || g->ToopType == 2);
}

QString CMainFrame::StatusCounter(int index) const {
  return (index >= 0 && index < 3) ? counters_[index]->text() : QString();
}

PaneKind CMainFrame::rosterKind() const {
  const GroupState g = svc_.CurrentGroup();
  return (g.ToopType == 1 || g.ToopType == 2) ? PaneKind::TroopList : PaneKind::NameList;
}

PaneKind CMainFrame::paneForState() const {
  if (!svc_.HasCompetition()) return PaneKind::Start;
  const GroupState g = svc_.CurrentGroup();
  if (!g.present || g.doneBout < 0) return rosterKind();
  PaneKind k = kindForCode(g.BpType);
  // No pairing system beyond 6 exists; such a group shows its roster.
  return (g.BpType >= 0 && g.BpType <= 6) ? k : rosterKind();
}

void CMainFrame::setRightPane(CPaneView* view) {
  right_ = view;
  view->SetFrame(this);
  if (view->Kind() == PaneKind::ElimEdit) view->Refresh();
  view->OnInitialUpdate();
  view->show();
  emit rightPaneChanged(view);
}

bool CMainFrame::ReplaceRightPane(PaneKind kind) {
  if (right_ && right_->Kind() == kind) {
    PostRefreshView();
    return true;
  }
  const QList<int> sizes = splitter_->sizes();
  // Made without a parent: a child of the splitter would join it on its own.
  CPaneView* view = CreatePaneView(kind, nullptr);
  if (!view) return false;
  CPaneView* old = right_;
  if (old) {
    const int index = splitter_->indexOf(old);
    splitter_->replaceWidget(index, view);
    old->hide();
    old->deleteLater();
  } else {
    splitter_->addWidget(view);
  }
  if (sizes.size() == splitter_->count()) splitter_->setSizes(sizes);
  setRightPane(view);
  return true;
}

void CMainFrame::ClearPanes() {
  if (right_) {
    right_->hide();
    right_->deleteLater();
    right_ = nullptr;
  }
  if (nav_) {
    nav_->hide();
    nav_->deleteLater();
    nav_ = nullptr;
  }
  auto* empty = CreatePaneView(PaneKind::Empty, nullptr);
  splitter_->insertWidget(0, empty);
  empty->SetFrame(this);
  empty->show();
}

void CMainFrame::OnSwitchPane(int wParam, int lParam) {
  if (wParam == 1) {
    ReplaceRightPane(PaneKind::Start);
    return;
  }
  if (lParam == 99) {
    ClearPanes();
    return;
  }
  const GroupState g = svc_.CurrentGroup();
  const bool started = g.present && g.doneBout >= 0;
  const int rosterCode = (g.ToopType == 1 || g.ToopType == 2) ? 11 : 10;
  int code;
  if (lParam == 100) {
    if (!started) {
      ui::MessageBox(pf::LoadStr(IDS_CREATE_MATCH_FIRST));
      if (RightPaneKind() != PaneKind::Start) return;
      code = rosterCode;
    } else {
      code = g.BpType;
    }
  } else {
    code = (started && lParam != 10) ? lParam : rosterCode;
  }
  const PaneKind kind = kindForCode(code);
  if (kind == PaneKind::None) return;
  ReplaceRightPane(kind);
  update();
  if (nav_) nav_->update();
}

void CMainFrame::PostSwitchPane(int wParam, int lParam) {
  QMetaObject::invokeMethod(this, [this, wParam, lParam] { OnSwitchPane(wParam, lParam); },
                            Qt::QueuedConnection);
}

void CMainFrame::PostReloadView() {
  QMetaObject::invokeMethod(this, [this] { if (right_) right_->OnReloadView(); },
                            Qt::QueuedConnection);
}

void CMainFrame::PostRefreshView(int lParam) {
  QMetaObject::invokeMethod(this, [this, lParam] { if (right_) right_->OnRefreshView(lParam); },
                            Qt::QueuedConnection);
}

void CMainFrame::PostFindInView() {
  QMetaObject::invokeMethod(this, [this] { if (right_) right_->OnFindInView(); },
                            Qt::QueuedConnection);
}

bool CMainFrame::OpenCompetitionFile(const QString& path, const QString& title, bool confirm) {
  const std::string p = path.toStdString();
  if (p == svc_.FilePath()) return false;
  if (svc_.IsFileOpen() && confirm) {
    const std::string shown = (title.isEmpty() ? path : title).toStdString();
    const std::string ask = pf::Format(pf::LoadStr(IDS_SWITCH_FILE_ASK).c_str(), shown.c_str());
    if (ui::MessageBox(ask, pf::LoadStr(IDS_SWITCH_FILE_CAPTION), MB_OKCANCEL | MB_ICONQUESTION) !=
        IDOK)
      return false;
  }
  // The new file is opened beside the current one, which stays open and
  // usable when this fails.
  if (!svc_.OpenCandidate(p, true)) return false;
  // The view lets go of the old competition before the load frees it.
  if (right_) right_->OnReloadView();
  svc_.AdoptCandidate();
  if (!runJob([this](JCThreadManager*) { return OpenCompetitionJob(svc_, this); }, this)) {
    // No worker (already reported): the file has been swapped, so the data
    // manager loads it here rather than stay on the file that is going.
    OpenCompetitionJob(svc_, this);
  }
  if (titleBar_) titleBar_->update();
  return true;
}

bool CMainFrame::deferWhileBusy(std::function<void()> retry) {
  if (!jobRunning_ && !QApplication::activeModalWidget() && !ui::InputHold::Active()) return false;
  QTimer::singleShot(200, this, std::move(retry));
  return true;
}

void CMainFrame::OnCopyData(int code, const QString& path) {
  if (code != 1 || path.isEmpty()) return;
  // A hand-over can arrive while a job or a dialog works on the open
  // competition; replacing it under them would pull their records away.
  if (deferWhileBusy([this, code, path] { OnCopyData(code, path); })) return;
  OpenCompetitionFile(path, QString(), true);
}

void CMainFrame::DropFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // The drop is handled after its event; by then a job or a dialog may be
  // working on the open competition, which must not be swapped under them.
  if (deferWhileBusy([this, paths] { DropFiles(paths); })) return;
  const QString file = paths.front().left(260);
  const QString name = QFileInfo(file).fileName();
  const int dot = name.lastIndexOf('.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
  if (ext == QLatin1String("kvex")) {
    OpenCompetitionFile(file, QString(), true);
  } else {
    ui::MessageBox(pf::LoadStr(IDS_INVALID_FILE));
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  e->acceptProposedAction();
  // Finish the drop before a question or the wait dialog runs.
  QTimer::singleShot(0, this, [this, paths] { DropFiles(paths); });
}

void CMainFrame::OnMatchCreated(int bpType) {
  PostSwitchPane(0, bpType);
  QMetaObject::invokeMethod(this, &CMainFrame::OnAskPublish, Qt::QueuedConnection);
}

void CMainFrame::OnAskPublish() {
  const GroupState g = svc_.CurrentGroup();
  // A match that was not made (the organiser said no to its pairing) is not
  // offered for publishing.
  if (!g.present || g.eventGroupId != 0 || g.doneBout < 0) return;
  if (ui::MessageBox(pf::LoadStr(IDS_ASK_PUBLISH), pf::LoadStr(IDS_APP_TITLE),
                     MB_YESNO | MB_ICONQUESTION) == IDYES &&
      publish_)
    publish_();
}

bool CMainFrame::runJob(JobFunction fn, void* param) {
  const bool outer = !jobRunning_;
  jobRunning_ = true;
  const bool ran = RunJobWithWaitDialog(&jobs_, std::move(fn), param, this);
  if (outer) jobRunning_ = false;
  return ran;
}

bool CMainFrame::OnRunRecalc(int all) {
  const bool ran = runJob([this](JCThreadManager* m) { return RecalcScoresJob(svc_, m->GetParamInt() != 0); },
                          reinterpret_cast<void*>(static_cast<intptr_t>(all)));
  // The view on screen shows the new totals and places at once.
  if (ran && right_) right_->OnRefreshView(0);
  return ran;
}

void CMainFrame::OnRunSaveAll(int mode) {
  runJob(
      [this](JCThreadManager* m) {
        return SaveAllPlayersJob(svc_, static_cast<int>(m->GetParamInt() & 0xFF));
      },
      reinterpret_cast<void*>(static_cast<intptr_t>(mode)));
}

void CMainFrame::OnRunClearRounds() {
  runJob([this](JCThreadManager*) { return ClearRoundsJob(svc_); }, nullptr);
}

void CMainFrame::RunSwitchGroup() { RunSwitchGroup(svc_.RecordGroupId()); }

void CMainFrame::RunSwitchGroup(int groupId) {
  // The view lets go of the old group's records before the job frees them.
  if (right_) right_->OnReloadView();
  if (!runJob([this, groupId](JCThreadManager*) { return SwitchGroupJob(svc_, this, groupId); }, nullptr)) {
    // No worker (already reported): the view has let go, so the group loads
    // here rather than leave it without records.
    SwitchGroupJob(svc_, this, groupId);
  }
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  if (ui::AskingOnClose(this)) {
    e->ignore();
    return;
  }
  if (ui::AskOnClose(this, [] {
        return ui::MessageBox(pf::LoadStr(IDS_CLOSE_ASK), pf::LoadStr(IDS_CLOSE_CAPTION),
                              MB_OKCANCEL | MB_ICONQUESTION);
      }) == IDOK) {
    emit closeConfirmed();
    e->accept();
    return;
  }
  e->ignore();
}
