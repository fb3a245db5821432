/*
 * Lets the user pick a competition from the local data folder or from a cloud backup list, and
 * hands back the path of the file to open. Both tabs fill the same files_ list, so changing tabs
 * empties it first, and code that changes the rows resets model_ afterwards to make the view
 * follow. tab_ decides what the shared buttons and a double click do. A command that ends the
 * dialog with a file stores resultPath_ before it calls QDialog::accept; RunCompetitionChooser
 * returns that path, or an empty string after a cancel.
 */
#include "eventsetup/SeleCompete.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTextBrowser>
#include <QTreeView>
#include <QVBoxLayout>

#include "matchedit/HelpWindow.h"
#include "datastore/DateBise.h"
#include "eventsetup/CompeteFileActions.h"
#include "eventsetup/CompeteFileModel.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

using es::StringPart;
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Texts of template 103.
enum : int {
  IDS_CHOOSER_CAPTION = 41160,
  IDS_BTN_OPEN = 41161,
  IDS_BTN_CANCEL = 41162,
  IDS_BTN_NEW = 41163,
  IDS_BTN_DELETE = 41164,
  IDS_BTN_DATA_FOLDER = 41165,
  IDS_BTN_HELP = 41166,
  IDS_WIZARD_CAPTION = 41167,
};
}  // namespace

CSeleCompete::CSeleCompete(CMainDataSever* dm, QWidget* parent)
    : QDialog(parent), dm_(dm), files_(FileTimeSource::Creation, false) {
  setObjectName("CSeleCompete");
  setWindowTitle(S(IDS_CHOOSER_CAPTION));
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  outer->addLayout(left, 3);

  tabs_ = new QTabBar(this);
  tabs_->setObjectName(kTab);
  std::vector<std::string> tabNames;
  // One comma-separated text gives the captions, so the number of tabs follows the text; hence the
  // count check before tab 1 is touched.
  SplitString(tabNames, pf::LoadStr(62573), ',');
  for (const auto& t : tabNames) tabs_->addTab(Q(t));
  // The cloud tab waits for the platform's backup store.
  if (tabs_->count() > 1) tabs_->setTabEnabled(1, es::GetCloudBackupStore() != nullptr);
  left->addWidget(tabs_);

  model_ = es::CreateCompeteFileModel(files_, this);
  list_ = es::CreateCompeteFileView(this, model_, 125);
  left->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the Enter key would
    // then press one of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  ok_ = button(kOk, S(IDS_BTN_OPEN));
  new_ = button(kNew, S(IDS_BTN_NEW));
  import_ = button(kImport, Q(StringPart(62574, 0)));
  delete_ = button(kDelete, S(IDS_BTN_DELETE));
  auto* folder = button(kDataFolder, S(IDS_BTN_DATA_FOLDER));
  auto* help = button(kHelp, S(IDS_BTN_HELP));
  auto* cancel = button(kCancel, S(IDS_BTN_CANCEL));
  left->addLayout(buttons);
  // The wizard joins later; until then the command is greyed.
  new_->setEnabled(static_cast<bool>(es::GetNewCompetitionRunner()));

  advert_ = new QTextBrowser(this);
  advert_->setObjectName(kAdvert);
  advert_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  advert_->setContextMenuPolicy(Qt::NoContextMenu);
  const std::string advert = pf::JoinPath(GetDocumentsDir(), "advertise/ie6.html");
  if (pf::FileExists(advert)) advert_->setSource(QUrl::fromLocalFile(Q(advert)));
  outer->addWidget(advert_, 2);

  connect(ok_, &QPushButton::clicked, this, &CSeleCompete::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(new_, &QPushButton::clicked, this, &CSeleCompete::OnNewCompete);
  connect(import_, &QPushButton::clicked, this, &CSeleCompete::OnImportOrDownload);
  connect(delete_, &QPushButton::clicked, this, &CSeleCompete::OnDeleteFile);
  connect(folder, &QPushButton::clicked, this, &CSeleCompete::OnOpenDataFolder);
  connect(help, &QPushButton::clicked, this, &CSeleCompete::OnHelp);
  // Connected only now because QTabBar emits currentChanged when its first tab is added, and
  // OnTabChange would then use model_ before it is made.
  connect(tabs_, &QTabBar::currentChanged, this, &CSeleCompete::OnTabChange);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &CSeleCompete::OnColumnClick);
  connect(list_, &QTreeView::doubleClicked, this, [this] {
    if (tab_ == 0)
      accept();
    else
      RestoreCloudFile();
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnListEndScroll(); });
  resize(860, 460);

  // Comes last, since UpdateButtons and the model reset need the widgets made above.
  ScanLocalFiles();
}

CSeleCompete::~CSeleCompete() = default;

// Path of the competition now open, or empty when there is no data manager, no database or no file
// name in it. The import, restore and delete helpers are given it.
std::string CSeleCompete::openPath() const {
  if (dm_ && dm_->pDateBise && !dm_->pDateBise->FileName.empty()) return dm_->pDateBise->FilePath;
  return {};
}

void CSeleCompete::FreeRows() {
  files_.Clear();
  model_->Reset();
}

// On the local tab Open and Import stay enabled even with no rows. On the cloud tab Open is off,
// and the import button, now with its second text, needs a row just as Delete does. An empty cloud
// list therefore greys all three.
void CSeleCompete::UpdateButtons() {
  const bool rows = files_.Size() > 0;
  ok_->setEnabled(tab_ == 0);
  import_->setEnabled(rows);
  delete_->setEnabled(rows);
  // Copying a first file into an empty folder must be possible.
  if (tab_ == 0) import_->setEnabled(true);
  import_->setText(Q(StringPart(62574, tab_ == 0 ? 0 : 1)));
}

void CSeleCompete::ScanLocalFiles() {
  FreeRows();
  // The list is empty here, so Delete is greyed during the scan; the second call sets the buttons
  // for the rows found.
  UpdateButtons();
  files_.Scan(es::DatFolder());
  model_->SetLookUpTitles(true);
  model_->Reset();
  UpdateButtons();
}

// A file the list does not take leaves the model and the buttons as they were.
bool CSeleCompete::AddFileRow(const std::string& fileName) {
  if (!files_.AddFile(es::DatFolder(), fileName)) return false;
  model_->Reset();
  UpdateButtons();
  return true;
}

void CSeleCompete::OnTabChange(int index) {
  // Every index but 1 counts as local, including the -1 QTabBar sends when it has no current tab.
  tab_ = index == 1 ? 1 : 0;
  if (tab_ == 1)
    ShowCloudList();
  else
    ScanLocalFiles();
}

void CSeleCompete::ShowCloudList() {
  FreeRows();
  model_->SetLookUpTitles(false);
  UpdateButtons();
  StartCloudList();
  UpdateButtons();
}

void CSeleCompete::StartCloudList() {
  es::StartCloudList(files_, paging_);
  model_->Reset();
}

bool CSeleCompete::LoadCloudPage() {
  const bool ok = es::FetchCloudPage(files_, paging_);
  // Reset even after a failed fetch, so the view agrees with files_ whatever the call left there.
  model_->Reset();
  UpdateButtons();
  return ok;
}

void CSeleCompete::OnListEndScroll() {
  QScrollBar* bar = list_->verticalScrollBar();
  // Goes on only at the very end of the list: with a maximum of 40, a value of 39 returns here. A
  // list too short to scroll has value and maximum 0 and passes.
  if (bar->value() < bar->maximum()) return;
  if (tab_ == 1 && es::WantsNextCloudPage(paging_)) LoadCloudPage();
}

void CSeleCompete::OnColumnClick(int column) {
  // Qt keeps override cursors on a stack, so this call and the restore below must stay paired.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  files_.SortByClick(column);
  model_->Reset();
  QApplication::restoreOverrideCursor();
}

int CSeleCompete::SelectedRow() const { return es::SelectedListRow(list_); }

void CSeleCompete::SelectRow(int row) { es::SelectListRow(list_, row); }

// Replaces the plain dialog accept, so the Open button and a double click on the local tab both
// pass the row check. With no row selected the dialog stays open. The base accept is called by
// name, as a plain accept() would call this method again.
void CSeleCompete::accept() {
  if (tab_ != 0) return;
  const int row = es::SelectedListRowOrSay(list_);
  if (row < 0) return;
  resultPath_ = es::DatFolder() + "/" + files_.Row(static_cast<size_t>(row)).file;
  QDialog::accept();
}

void CSeleCompete::OnNewCompete() {
  const auto& run = es::GetNewCompetitionRunner();
  if (!run) return;
  std::string created;
  // A run that succeeds but names no file leaves the chooser open.
  if (run(dm_, created) && !created.empty()) {
    resultPath_ = created;
    QDialog::accept();
  }
}

void CSeleCompete::OnImportOrDownload() {
  if (tab_ == 0)
    ImportFile();
  else
    RestoreCloudFile();
}

bool CSeleCompete::ImportFile() {
  if (!es::ImportIntoList(files_, openPath())) return false;
  model_->Reset();
  UpdateButtons();
  return true;
}

// Returns true once the row is restored, whether or not the dialog closes. Only openNow makes the
// restored file the result; otherwise the chooser stays open on the cloud tab.
bool CSeleCompete::RestoreCloudFile() {
  const int row = es::SelectedListRowOrSay(list_);
  if (row < 0) return false;
  std::string target;
  bool openNow = false;
  if (!es::RestoreCloudRow(files_.Row(static_cast<size_t>(row)), es::RestoreNameRule::RemoveCharacters,
                           true, openPath(), target, openNow))
    return false;
  if (openNow) {
    resultPath_ = target;
    QDialog::accept();
  }
  return true;
}

// The two tabs share the selection check but not the removal: for a cloud file the row is taken
// out here, after the store has deleted the file, while DeleteListRow gets the list itself. A
// refusal or failure returns before the model is reset.
void CSeleCompete::OnDeleteFile() {
  const int row = es::SelectedListRowOrSay(list_);
  if (row < 0) return;
  if (tab_ == 1) {
    const CompeteFileRow r = files_.Row(static_cast<size_t>(row));
    if (!DeleteCloudFile(r.title, r.file)) return;
    files_.Remove(static_cast<size_t>(row));
  } else if (!es::DeleteListRow(files_, static_cast<size_t>(row), false, openPath())) {
    return;
  }
  model_->Reset();
  UpdateButtons();
}

bool CSeleCompete::RecycleFile(const std::string& path) {
  return es::RecycleCompetitionFile(path, openPath());
}

// The question shows the title, but the store is asked to delete by file name. False means no
// store, an answer other than Yes, or a failed delete, and the caller then keeps the row.
bool CSeleCompete::DeleteCloudFile(const std::string& title, const std::string& fileName) {
  auto store = es::GetCloudBackupStore();
  if (!store) return false;
  const std::string ask = pf::Format(StringPart(62575, 2).c_str(), title.c_str());
  if (ui::MessageBox(ask, StringPart(62575, 1), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  return store->Delete(fileName);
}

void CSeleCompete::OnOpenDataFolder() { es::ShellExecute("explore", GetDocumentsDir() + "/dat/"); }

void CSeleCompete::OnHelp() { help::OpenProgramHelp(); }

std::string RunCompetitionChooser(CMainDataSever* dm, QWidget* parent) {
  CSeleCompete dlg(dm, parent);
  if (dlg.exec() != QDialog::Accepted) return {};
  return dlg.ResultPath();
}
