/*
 * Shows one list in two modes, competition files of the data folder (0) or cloud backups (1), and
 * acts on the selected row. `files_` holds the rows and `model_` presents them, so code that
 * changes the rows must call `model_->Reset()` afterwards, and `UpdateButtons()` too when the
 * number of rows may have changed. `m_nListMode` decides what the shared import button and a
 * double click do. Opening a competition is left to the main frame, so without a frame nothing is
 * opened.
 */
#include "start_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "competition_service.h"
#include "controls.h"
#include "eventsetup/CompeteFileActions.h"
#include "eventsetup/CompeteFileModel.h"
#include "main_frame.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
using es::StringPart;
}  // namespace

CStartFormView::CStartFormView(QWidget* parent)
    : CPaneView(PaneKind::Start, parent), files_(FileTimeSource::LastWrite, true) {
  auto* outer = new QHBoxLayout(this);

  auto* fileBox = new CXPGroupBox(this);
  fileBox->setObjectName("ctl1486");
  fileBox->SetText(S(41170));
  auto* fv = new QVBoxLayout(fileBox);
  fv->setContentsMargins(8, 24, 8, 8);
  auto* modes = new QHBoxLayout;
  std::vector<std::string> modeNames;
  // The two captions come from one comma-separated string. The size checks keep a text with fewer
  // parts from being indexed past its end; the button then has no caption.
  SplitString(modeNames, pf::LoadStr(62573), ',');
  local_ = new QRadioButton(Q(modeNames.size() > 0 ? modeNames[0] : ""), fileBox);
  local_->setObjectName("ctl1489");
  cloud_ = new QRadioButton(Q(modeNames.size() > 1 ? modeNames[1] : ""), fileBox);
  cloud_->setObjectName("ctl1490");
  local_->setChecked(true);
  // The button ids are the list modes themselves, since `idClicked` passes them straight to
  // `SetListMode`. That signal follows clicks and not `setChecked`, so `SetListMode` can check a
  // button without calling itself again.
  auto* group = new QButtonGroup(this);
  group->addButton(local_, 0);
  group->addButton(cloud_, 1);
  modes->addWidget(local_);
  modes->addWidget(cloud_);
  modes->addStretch(1);
  fv->addLayout(modes);

  model_ = es::CreateCompeteFileModel(files_, this);
  list_ = es::CreateCompeteFileView(fileBox, model_, 110);
  fv->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  // Each call appends to the row, so the order of the calls below is the order of the buttons on
  // screen.
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, fileBox);
    b->setObjectName(name);
    buttons->addWidget(b);
    return b;
  };
  open_ = button("ctl1491", S(41161));
  new_ = button("ctl1003", S(41163));
  import_ = button("ctl1004", Q(StringPart(62574, 0)));
  delete_ = button("ctl1005", S(41164));
  auto* folder = button("ctl1312", S(41165));
  fv->addLayout(buttons);
  outer->addWidget(fileBox, 3);

  // Builds one titled page box. With `setOpenLinks(false)` the browser does not follow a link
  // itself but only emits `anchorClicked`, which leaves the decision to `OnPageLink`. A page file
  // that does not exist leaves the pane empty.
  auto pageBox = [&](const char* boxName, int title, const char* paneName, const char* file) {
    auto* box = new CXPGroupBox(this);
    box->setObjectName(boxName);
    box->SetText(S(title));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(8, 24, 8, 8);
    auto* pane = new QTextBrowser(box);
    pane->setObjectName(paneName);
    pane->setOpenLinks(false);
    const std::string path = pf::JoinPath(GetProgramDir(), file);
    if (pf::FileExists(path)) pane->setSource(QUrl::fromLocalFile(Q(path)));
    connect(pane, &QTextBrowser::anchorClicked, this, &CStartFormView::OnPageLink);
    v->addWidget(pane);
    return std::make_pair(box, pane);
  };
  auto* right = new QVBoxLayout;
  auto [vbox, vpane] = pageBox("ctl1483", 41171, "ctl1492", "htm/vtr/content.html");
  auto [tbox, tpane] = pageBox("ctl1484", 41172, "ctl1493", "htm/dom/tutorial.html");
  content_ = vpane;
  tutorial_ = tpane;
  right->addWidget(vbox, 1);
  right->addWidget(tbox, 1);
  outer->addLayout(right, 2);

  // Has to run after the file box and both page boxes exist, because it colours only the boxes
  // found at this moment.
  for (auto* box : findChildren<CXPGroupBox*>()) box->SetTitleTextColor(QColor(0, 162, 232));

  // The cloud list and the wizard are offered once the program has registered them.
  cloud_->setEnabled(es::GetCloudBackupStore() != nullptr);
  new_->setEnabled(static_cast<bool>(es::GetNewCompetitionRunner()));

  connect(group, &QButtonGroup::idClicked, this, &CStartFormView::SetListMode);
  connect(open_, &QPushButton::clicked, this, &CStartFormView::OpenSelectedFile);
  connect(new_, &QPushButton::clicked, this, &CStartFormView::NewCompetition);
  connect(import_, &QPushButton::clicked, this, [this] {
    if (m_nListMode == 0)
      ImportFile();
    else
      RestoreCloudFile();
  });
  connect(delete_, &QPushButton::clicked, this, &CStartFormView::DeleteSelected);
  connect(folder, &QPushButton::clicked, this, &CStartFormView::OpenDataFolder);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &CStartFormView::OnColumnClick);
  connect(list_, &QTreeView::doubleClicked, this, [this] {
    if (m_nListMode == 0)
      OpenSelectedFile();
    else
      RestoreCloudFile();
  });
  // Reaching the bottom of the cloud list loads the next page, provided the paging state still
  // asks for one. The local list is never paged.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (v >= list_->verticalScrollBar()->maximum() && m_nListMode == 1 && es::WantsNextCloudPage(paging_))
      FetchCloudPage();
  });
  UpdateButtons();
}

// Only the first call has an effect. The scan starts from the event loop 200 ms later, so this
// call returns before the folder is read.
void CStartFormView::OnInitialUpdate() {
  if (initialised_) return;
  initialised_ = true;
  UpdateButtons();
  QTimer::singleShot(200, this, &CStartFormView::StartScan);
}

std::string CStartFormView::openPath() const {
  return Frame() ? Frame()->Service().FilePath() : std::string();
}

// Sets the buttons from the mode and the row count. With an empty local list, open and import are
// enabled and delete is not; with an empty cloud list all three are disabled. Open stays disabled
// in cloud mode, where import carries the restore caption instead.
void CStartFormView::UpdateButtons() {
  const bool rows = files_.Size() > 0;
  open_->setEnabled(false);
  import_->setEnabled(rows);
  delete_->setEnabled(rows);
  if (m_nListMode == 0) {
    import_->setText(Q(StringPart(62574, 0)));
    open_->setEnabled(true);
    // The first file of an empty folder must be possible to copy in.
    import_->setEnabled(true);
  } else {
    import_->setText(Q(StringPart(62574, 1)));
  }
}

// Rereads the data folder. The view is first reset to the empty list, title look-up stays off
// while the rows are collected, and the second reset shows the finished rows with look-up on.
// `scanFinished_` is true only after all of that data is in.
void CStartFormView::StartScan() {
  files_.Clear();
  scanFinished_ = false;
  model_->SetLookUpTitles(false);
  model_->Reset();
  UpdateButtons();
  files_.Scan(es::DatFolder());
  UpdateButtons();
  scanFinished_ = true;
  model_->SetLookUpTitles(true);
  model_->Reset();
}

// Switches the list and refills it. Choosing the mode already shown does nothing, so it does not
// rescan. If cloud mode is asked for without a store, the local button is checked again and the
// mode stays as it was.
void CStartFormView::SetListMode(int mode) {
  if (mode == m_nListMode) return;
  if (mode == 1 && !es::GetCloudBackupStore()) {
    local_->setChecked(true);
    return;
  }
  m_nListMode = mode;
  (mode == 0 ? local_ : cloud_)->setChecked(true);
  if (mode == 0)
    StartScan();
  else
    ShowCloudList();
}

// Empties the view before the store is asked, so local rows are not shown as backups meanwhile.
// The last reset runs even when the request fails, which keeps the view in step with `files_`.
void CStartFormView::ShowCloudList() {
  files_.Clear();
  model_->SetLookUpTitles(false);
  model_->Reset();
  UpdateButtons();
  if (es::StartCloudList(files_, paging_)) UpdateButtons();
  model_->Reset();
}

bool CStartFormView::FetchCloudPage() {
  const bool ok = es::FetchCloudPage(files_, paging_);
  if (ok) {
    model_->Reset();
    UpdateButtons();
  }
  return ok;
}

// The sorting is done in `files_` and not in the view, so a row number of the view stays a valid
// index into `files_`.
void CStartFormView::OnColumnClick(int column) {
  files_.SortByClick(column);
  model_->Reset();
}

int CStartFormView::SelectedRow() const { return es::SelectedListRow(list_); }

void CStartFormView::SelectRow(int row) { es::SelectListRow(list_, row); }

void CStartFormView::OpenSelectedFile() {
  const int row = es::SelectedListRowOrSay(list_);
  if (row < 0) return;
  // The row is copied, so its name and title stay usable even if opening the file refills the
  // list.
  const CompeteFileRow r = files_.Row(static_cast<size_t>(row));
  if (!Frame()) return;
  Frame()->OpenCompetitionFile(Q(es::DatFolder() + "/" + r.file), Q(r.title), true);
}

void CStartFormView::NewCompetition() {
  const auto& run = es::GetNewCompetitionRunner();
  if (!run || !Frame()) return;
  std::string created;
  // Opens a file only if the runner reports success and also names the file it created.
  if (run(Frame()->Service().DataManager(), created) && !created.empty())
    Frame()->OpenCompetitionFile(Q(created), QString(), false);
}

bool CStartFormView::ImportFile() {
  if (!es::ImportIntoList(files_, openPath())) return false;
  model_->Reset();
  UpdateButtons();
  return true;
}

// True means the backup was restored, whether or not it was then opened: `openNow` decides that,
// and it also needs a frame.
bool CStartFormView::RestoreCloudFile() {
  const int row = es::SelectedListRowOrSay(list_);
  if (row < 0) return false;
  std::string target;
  bool openNow = false;
  if (!es::RestoreCloudRow(files_.Row(static_cast<size_t>(row)), es::RestoreNameRule::CreateFileName,
                           false, openPath(), target, openNow))
    return false;
  if (openNow && Frame()) Frame()->OpenCompetitionFile(Q(target), QString(), false);
  return true;
}

void CStartFormView::DeleteSelected() {
  const int row = es::SelectedListRowOrSay(list_);
  if (row < 0) return;
  // The mode tells the helper whether the row is a cloud backup or a local file. The list is
  // refreshed only after a successful deletion.
  if (!es::DeleteListRow(files_, static_cast<size_t>(row), m_nListMode == 1, openPath())) return;
  model_->Reset();
  UpdateButtons();
}

void CStartFormView::OpenDataFolder() { es::ShellExecute("explore", GetDocumentsDir() + "/dat/"); }

// Handles only links with the prefix: "app:open:guide.pdf" opens "guide.pdf", while other links
// and an empty target are ignored.
void CStartFormView::OnPageLink(const QUrl& url) {
  const QString text = url.toString();
  const QString prefix = "app:open:";
  if (!text.startsWith(prefix)) return;
  const QString target = text.mid(prefix.size());
  if (!target.isEmpty()) es::ShellExecute("open", target.toStdString());
}
