// The import wizard.
#include "rosterimport/Wizard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Models.h"
#include "datastore/DateBise.h"
#include "job_manager.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "rosterimport/LateEntry.h"

namespace {
// Both directions of this conversion take std::string as UTF-8, which is what the Chinese literals
// here rely on.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// These four ids have no built-in copy in ri::Str, so their texts come from the string table
// alone.
constexpr int kStrNameColumnHeading = 71816;
constexpr int kStrRowsLeftOut = 71942;
constexpr int kStrListAllRows = 71943;
constexpr int kStrAllRows = 71944;

QTableView* MakeList(QWidget* parent, const char* name, QAbstractItemModel* model) {
  auto* v = new QTableView(parent);
  v->setObjectName(name);
  // The view does not take the model over; the pages create their models with themselves as
  // parent. With the model set here, callers can size the columns at once.
  v->setModel(model);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setShowGrid(true);
  v->verticalHeader()->setDefaultSectionSize(20);
  return v;
}
// Titles of the import list that the level table does not know, each with
// the level the organiser maps it to (the first choice keeps the text).
class CUnknownTitles : public QDialog {
 public:
  // Row r stands for titles[r], and FixUnknownTitles reads the choices back by that index.
  // Accepting applies the choices; rejecting, by the second button or by closing the window, keeps
  // every text.
  CUnknownTitles(const std::vector<std::pair<std::string, int>>& titles, const structLevel* table,
                 QWidget* parent)
      : QDialog(parent) {
    setObjectName("CUnknownTitles");
    setWindowTitle("未知的段级位称号");
    auto* lay = new QVBoxLayout(this);
    auto* note = new QLabel(
        "以下称号不在段级位表中，导入后按无段级位处理(初始积分与让子都从0算起)。"
        "请为每个称号选择对应的段级位，或保留原文:",
        this);
    note->setWordWrap(true);
    lay->addWidget(note);
    table_ = new QTableWidget(static_cast<int>(titles.size()), 3, this);
    table_->setObjectName("titleList");
    table_->setHorizontalHeaderLabels({"称号", "人数", "改为"});
    table_->verticalHeader()->hide();
    for (int r = 0; r < static_cast<int>(titles.size()); ++r) {
      table_->setItem(r, 0, new QTableWidgetItem(Q(titles[static_cast<size_t>(r)].first)));
      table_->setItem(r, 1, new QTableWidgetItem(QString::number(titles[static_cast<size_t>(r)].second)));
      auto* box = new QComboBox(table_);
      box->setObjectName(QString("title%1").arg(r));
      // Must stay the first item: Choice takes index 0 as "keep the text".
      box->addItem("(保留原文)");
      // The levels form a linked list, offered in its order; a null table would leave only the
      // first choice.
      for (const structLevel* l = table; l; l = l->next) box->addItem(Q(l->Title));
      table_->setCellWidget(r, 2, box);
    }
    table_->setColumnWidth(2, 160);
    lay->addWidget(table_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton("确认", this);
    ok->setObjectName("1");
    auto* keep = new QPushButton("全部保留原文", this);
    keep->setObjectName("2");
    row->addWidget(ok);
    row->addWidget(keep);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(keep, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 360);
  }
  // The chosen level of row `r`, or an empty text to keep it.
  std::string Choice(int r) const {
    auto* box = qobject_cast<QComboBox*>(table_->cellWidget(r, 2));
    // The item text is returned, which is the level's title exactly as the table has it.
    return box && box->currentIndex() > 0 ? box->currentText().toStdString() : std::string();
  }

 private:
  QTableWidget* table_;
};

// Unknown titles are listed before anything is written, so that a title the
// level table lacks does not start its entrant silently on level 0.
void FixUnknownTitles(QWidget* parent, const structLevel* table, ImportList& entries) {
  // Without a level table there is nothing to check against, and the titles stay as they are.
  if (!table) return;
  std::vector<std::pair<std::string, int>> unknown;
  for (const ImportEntry& e : entries) {
    // QString::trimmed also drops Unicode blanks such as the full-width space, which
    // ri::CleanCellText leaves in place.
    const std::string t = QString::fromStdString(e.title).trimmed().toStdString();
    // A blank title means no level was given and is not reported.
    if (t.empty() || levels::FindLevelIn(const_cast<structLevel*>(table), t)) continue;
    // A linear search keeps the titles in order of first appearance. Three entrants with "三段" and
    // one with "X" give two rows, counted 3 and 1.
    auto it = std::find_if(unknown.begin(), unknown.end(), [&](const auto& u) { return u.first == t; });
    if (it == unknown.end()) unknown.emplace_back(t, 1);
    else ++it->second;
  }
  if (unknown.empty()) return;
  CUnknownTitles dlg(unknown, table, parent);
  // Nothing has been changed up to here, so leaving the dialog keeps every title.
  if (dlg.exec() != QDialog::Accepted) return;
  for (int r = 0; r < static_cast<int>(unknown.size()); ++r) {
    const std::string to = dlg.Choice(r);
    if (to.empty()) continue;
    // The entry is trimmed again for the comparison, as the key was stored trimmed; entries that
    // differ only in outer blanks all get the new title.
    for (ImportEntry& e : entries)
      if (QString::fromStdString(e.title).trimmed().toStdString() == unknown[static_cast<size_t>(r)].first) e.title = to;
  }
}

}  // namespace

// ---- sheet ----

CRosterImport_Sheet::CRosterImport_Sheet(CMainDataSever* data, const std::string& connectionString, QWidget* parent)
    : QWizard(parent), pDataSever(data), ConnectionString(connectionString) {
  setObjectName("CRosterImport_Sheet");
  setWindowTitle("导入名单");
  setOption(QWizard::NoBackButtonOnStartPage);
  // The pages get the sheet as a plain pointer and share its source and Entries: the selecting
  // pages fill Entries, the writing page takes them over.
  step1_ = new CRosterImport_Step1(this);
  step2_ = new CRosterImport_Step2(this);
  step3_ = new CRosterImport_Step3(this);
  step4_ = new CRosterImport_Step4(this);
  step5_ = new CRosterImport_Step5(this);
  setPage(Source, step1_);
  setPage(Entrants, step2_);
  setPage(Files, step3_);
  setPage(Sheet, step4_);
  setPage(Writing, step5_);
  setStartId(Source);
  // The entrant and spreadsheet pages are commit pages, whose forward button would otherwise carry
  // another text than the remaining pages.
  setButtonText(QWizard::CommitButton, buttonText(QWizard::NextButton));
}

// The sheet's own members are destroyed before its child pages, so a running worker has to be
// waited for here and not only in the page's destructor.
CRosterImport_Sheet::~CRosterImport_Sheet() { step5_->Join(); }

// Shows the failure itself, so a validatePage can return the result directly; false keeps the
// wizard on its page.
bool CRosterImport_Sheet::OpenSource(const std::string& path) {
  if (source.Open(path)) return true;
  // The reason follows the usual text: a damaged file is told apart from a
  // missing one.
  std::string text = ri::Fill(ri::Str(25), path);
  if (!source.LastError().empty()) text += "\n" + source.LastError();
  ui::MessageBox(text);
  return false;
}

void CRosterImport_Sheet::reject() {
  // Once the writing has started the wizard ends only through Finish.
  if (step5_->RunState() > 0) return;
  QWizard::reject();
}

// ---- source page ----

CRosterImport_Step1::CRosterImport_Step1(CRosterImport_Sheet* sheet) : sheet_(sheet) {
  setObjectName("CRosterImport_Step1");
  setTitle("名单导入-选择数据源");
  auto* lay = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("sourceList");
  // The order of the comma-separated items is fixed by validatePage, which switches on the row
  // number; a translated text must keep it.
  const QStringList items = Q(ri::Str(142)).split(',');
  for (int i = 0; i < 4 && i < items.size(); ++i) list_->addItem(items[i]);
  list_->setCurrentRow(0);
  lay->addWidget(list_);
}

// Each case notes the page to go to in next_ and opens its source as far as it is known already.
// Returning false keeps the organiser here to choose again.
bool CRosterImport_Step1::validatePage() {
  switch (list_->currentRow()) {
    case 0:
      next_ = CRosterImport_Sheet::Entrants;
      return sheet_->OpenSource(sheet_->ConnectionString);
    case 1:
      // No source is opened yet; the file page does that once an event is picked.
      next_ = CRosterImport_Sheet::Files;
      return true;
    case 2: {
      next_ = CRosterImport_Sheet::Entrants;
      std::string chosen;
      // A dialog that was cancelled, or that gave no path, leaves the wizard on this page.
      if (!es::RunOpenFileDialog({"kvex", ri::Str(56)}, chosen) || chosen.empty()) return false;
      return sheet_->OpenSource(chosen);
    }
    case 3: {
      next_ = CRosterImport_Sheet::Sheet;
      CRosterImport_Step4* p = sheet_->Step4();
      if (!p->CreateSpreadsheetApp()) return false;
      std::string chosen;
      if (!es::RunOpenFileDialog({"xls", ri::Str(138)}, chosen) || chosen.empty()) {
        // Forgets the path of an earlier choice, so that a cancelled dialog leaves no workbook
        // behind to be opened.
        p->workbookPath.clear();
        return false;
      }
      // OpenBook reads the path from this member, so it is set first.
      p->workbookPath = chosen;
      // A workbook that cannot be read is told here, where another file
      // can be chosen.
      return p->OpenBook();
    }
    default: return false;
  }
}

// ---- entrant page ----

CRosterImport_Step2::CRosterImport_Step2(CRosterImport_Sheet* sheet) : sheet_(sheet) {
  setObjectName("CRosterImport_Step2");
  setTitle("名单导入-名单表选择");
  setSubTitle("请从下面列表中选取合适的数据。");
  // Leaving this page starts the writing, so the wizard offers no way back to it afterwards.
  setCommitPage(true);
  auto* lay = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("组别:", this));
  groups_ = new QListWidget(this);
  groups_->setObjectName("groupList");
  left->addWidget(groups_);
  lay->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  all_ = new QCheckBox("全选名单", this);
  all_->setObjectName("selectAllCheck");
  right->addWidget(all_);
  model_ = new ri::EntrantModel(this);
  list_ = MakeList(this, "entrantList", model_);
  static const int widths[] = {75, 100, 45, 100, 45, 100, 50, 66, 50, 50};
  for (int c = 0; c < 10; ++c) list_->setColumnWidth(c, widths[c]);
  right->addWidget(list_);
  lay->addLayout(right, 4);
  // Moving through the groups replaces the list; ticks made in one group are not carried over to
  // the next.
  connect(groups_, &QListWidget::currentRowChanged, this, &CRosterImport_Step2::LoadGroup);
  connect(all_, &QCheckBox::toggled, this, [this](bool on) { model_->SetAll(on); });
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CRosterImport_Step2::SortBy);
}

void CRosterImport_Step2::initializePage() {
  // Clearing and refilling the list would call LoadGroup through the row signal; it is called once
  // by hand below instead.
  QSignalBlocker block(groups_);
  groups_->clear();
  // Empties the list first, so a source without groups does not show the entrants of an earlier
  // one.
  model_->SetRows({});
  groupRows_ = sheet_->source.Groups();
  for (const ri::SourceGroup& g : groupRows_) groups_->addItem(Q(g.name));
  if (!groupRows_.empty()) {
    groups_->setCurrentRow(0);
    LoadGroup(0);
  }
}

void CRosterImport_Step2::LoadGroup(int index) {
  // The row is -1 when the group list has no current item.
  if (index < 0 || index >= static_cast<int>(groupRows_.size())) return;
  {
    // Unticking the box would otherwise run its handler over the rows about to be replaced.
    QSignalBlocker block(all_);
    all_->setChecked(false);
  }
  model_->SetRows(sheet_->source.Entrants(groupRows_[index].id));
  // No column counts as sorted now, so the first click on any heading sorts upwards.
  sortColumn_ = -1;
  list_->horizontalHeader()->setSortIndicatorShown(false);
}

void CRosterImport_Step2::SortBy(int column) {
  // A second click on the same heading turns the order round: column 2 clicked three times gives
  // ascending, descending, ascending. Another column starts ascending again.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  model_->Sort(column, ascending_);
  list_->horizontalHeader()->setSortIndicatorShown(true);
  list_->horizontalHeader()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

bool CRosterImport_Step2::validatePage() {
  // Two cases are told apart: a group without any rows here, and rows of which none is both ticked
  // and named below.
  if (model_->rowCount() == 0) {
    ui::MessageBox("新名单列表不能为空");
    return false;
  }
  // The page can be validated more than once, so entries of an earlier attempt are dropped. The
  // new ones follow the order of the list as it is sorted now.
  sheet_->Entries.clear();
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->Checked(r) && !model_->Entry(r).name.empty()) sheet_->Entries.push_back(model_->Entry(r));
  if (sheet_->Entries.empty()) {
    ui::MessageBox("没有选取任何有效名单");
    return false;
  }
  return true;
}

// ---- file page ----

CRosterImport_Step3::CRosterImport_Step3(CRosterImport_Sheet* sheet) : sheet_(sheet) {
  setObjectName("CRosterImport_Step3");
  setTitle("名单导入-选择赛事名");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("请选择系统内部赛事", this));
  list_ = new QListWidget(this);
  list_->setObjectName("fileList");
  lay->addWidget(list_);
}

void CRosterImport_Step3::initializePage() {
  list_->clear();
  const QDir dir(Q(pf::JoinPath(::GetDocumentsDir(), "dat")));
  // All .mdb files come before the .kvex files, each kind sorted by name. Files with the hidden
  // attribute are listed, names starting with a dot are not.
  for (const char* pattern : {"*.mdb", "*.kvex"})
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name))
      if (!name.startsWith('.')) list_->addItem(name);
}

bool CRosterImport_Step3::validatePage() {
  // Nothing chosen yet: stay.
  if (!list_->currentItem()) return false;
  // The list holds bare file names, so the folder has to be the same one initializePage read.
  const std::string path =
      pf::JoinPath(pf::JoinPath(::GetDocumentsDir(), "dat"), list_->currentItem()->text().toStdString());
  return sheet_->OpenSource(path);
}

// ---- spreadsheet page ----

CRosterImport_Step4::CRosterImport_Step4(CRosterImport_Sheet* sheet) : sheet_(sheet) {
  setObjectName("CRosterImport_Step4");
  setTitle("名单导入-名单表选择");
  setCommitPage(true);
  model_ = new ri::SheetRowModel(map_, this);
  auto* lay = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel("工作表名：", this));
  sheets_ = new QListWidget(this);
  sheets_->setObjectName("sheetList");
  left->addWidget(sheets_);
  auto* grid = new QGridLayout;
  static const char* labels[ri::kFieldCount] = {"姓名:", "团队:", "性别:", "电话:", "等级称号:", "证件号:",
                                                "备注:", "等级分:", "K值:", "俱乐部:", "组别:"};
  static const char* names[ri::kFieldCount] = {"name", "team", "sex", "phone", "title", "id",
                                               "remark", "rating", "k", "club", "group"};
  for (int f = 0; f < ri::kFieldCount; ++f) {
    QWidget* label;
    // The name cannot be switched off: it has a plain label and no checkbox, which is why checks_
    // is tested before use elsewhere.
    if (f == ri::kName) {
      label = new QLabel(labels[f], this);
    } else {
      checks_[f] = new QCheckBox(labels[f], this);
      checks_[f]->setObjectName(QString(names[f]) + "Check");
      checks_[f]->setChecked(map_.used[f]);
      label = checks_[f];
    }
    columns_[f] = new QSpinBox(this);
    columns_[f]->setObjectName(QString(names[f]) + "Column");
    columns_[f]->setRange(0, 50);
    // Values are set before the signals are connected: ReadMapping reads all column boxes as well
    // as multi_ and separator_, and these do not all exist yet.
    columns_[f]->setValue(static_cast<int>(map_.column[f]));
    columns_[f]->setEnabled(map_.used[f]);
    grid->addWidget(label, f, 0);
    grid->addWidget(columns_[f], f, 1);
    connect(columns_[f], &QSpinBox::valueChanged, this, [this] { ReadMapping(); });
    if (checks_[f])
      connect(checks_[f], &QCheckBox::toggled, this, [this, f](bool on) {
        // The column can be edited only while its field is ticked; its number stays, so ticking
        // the field again brings the old column back.
        columns_[f]->setEnabled(on);
        ReadMapping();
      });
  }
  multi_ = new QCheckBox("多姓名同格间隔符", this);
  multi_->setObjectName("multiNameCheck");
  separator_ = new QLineEdit(Q(map_.separator), this);
  separator_->setObjectName("separatorEdit");
  // Up to four characters, so a separator can be longer than one; SplitBySeparator matches it as a
  // whole.
  separator_->setMaxLength(4);
  grid->addWidget(multi_, ri::kFieldCount, 0);
  grid->addWidget(separator_, ri::kFieldCount, 1);
  auto* note = new QLabel("注:俱乐部只在团体赛中有效,组别只用于多组导入(如只将名单导入当前组无需选用)", this);
  note->setStyleSheet("color: rgb(255,0,0)");
  note->setWordWrap(true);
  grid->addWidget(note, ri::kFieldCount + 1, 0, 1, 2);
  left->addLayout(grid);
  lay->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  all_ = new QCheckBox("全选名单", this);
  all_->setObjectName("selectAllCheck");
  right->addWidget(all_);
  unticked_ = new QLabel(this);
  unticked_->setObjectName("rowsUnticked");
  unticked_->setStyleSheet("color: rgb(255,0,0)");
  unticked_->setWordWrap(true);
  unticked_->hide();
  right->addWidget(unticked_);
  list_ = MakeList(this, "rowList", model_);
  right->addWidget(list_);
  auto* cut = new QHBoxLayout;
  leftOut_ = new QLabel(this);
  leftOut_->setObjectName("rowsLeftOut");
  leftOut_->setStyleSheet("color: rgb(255,0,0)");
  leftOut_->setWordWrap(true);
  listAll_ = new QPushButton(Q(ri::Str(kStrListAllRows)), this);
  listAll_->setObjectName("listAllRowsButton");
  cut->addWidget(leftOut_, 1);
  cut->addWidget(listAll_);
  right->addLayout(cut);
  leftOut_->hide();
  listAll_->hide();
  // Connected after the label and button are built, as ListAllRows changes both through
  // ShowLeftOut.
  connect(listAll_, &QPushButton::clicked, this, &CRosterImport_Step4::ListAllRows);
  lay->addLayout(right, 3);
  connect(sheets_, &QListWidget::currentRowChanged, this, &CRosterImport_Step4::LoadSheetRows);
  connect(all_, &QCheckBox::toggled, this, [this](bool on) {
    // All rows follow the box first; the exceptions are then unticked one by one, so the organiser
    // can still tick any of them by hand.
    model_->SetAll(on);
    unticked_->hide();
    // The heading row names the fields, and the titles above it name the
    // list; ticking all leaves them out, and the rows that read as no
    // entrant (notes, totals, section titles), which the organiser is told
    // of and can tick.
    if (!on) return;
    auto text = [this](int r, int f) { return model_->FieldText(r, f); };
    // Recomputed at each tick, because the heading row depends on the columns currently mapped.
    const int heading = ri::HeadingRow(map_, model_->rowCount(), text);
    const std::vector<ri::RowKind> kinds = ri::RowKinds(map_, model_->rowCount(), text, heading);
    int notes = 0, lone = 0;
    for (int r = 0; r < model_->rowCount(); ++r) {
      // BuildSheetEntries leaves out rows by the same test, so these are not counted in the
      // message: ticking them would change nothing.
      if (r <= heading || ri::IsHeadingRow(map_, r, text)) {
        model_->SetChecked(r, false);
      } else if (kinds[size_t(r)] != ri::RowKind::Person) {
        model_->SetChecked(r, false);
        // Counted apart, as the message gives a reason for each kind.
        ++(kinds[size_t(r)] == ri::RowKind::Note ? notes : lone);
      }
    }
    if (notes + lone == 0) return;
    std::string why;
    // Two notes and one lone row give "2 行…，1 行…" after a total of 3; the comma is written only
    // when both parts are there.
    if (notes) why += pf::Format("%d 行像是说明或合计", notes);
    if (lone) why += pf::Format("%s%d 行只填了姓名一栏而名单其余各行还填了别的栏(像是分组标题或跨列合并的行)",
                                notes ? "，" : "", lone);
    unticked_->setText(Q(pf::Format("有 %d 行没有勾选：%s。如果其中有选手，请逐行勾选。", notes + lone, why.c_str())));
    unticked_->show();
  });
  // The whole mapping is read again on a change of either control, so the list follows while the
  // separator is being typed.
  connect(multi_, &QCheckBox::toggled, this, [this] { OnMultiName(); });
  connect(separator_, &QLineEdit::textChanged, this, [this] { ReadMapping(); });
}

CRosterImport_Step4::~CRosterImport_Step4() = default;

// The one place where the controls are copied into map_. The list, the heading tests and the
// import all read map_, so a new control has to be read here.
void CRosterImport_Step4::ReadMapping() {
  for (int f = 0; f < ri::kFieldCount; ++f) {
    map_.column[f] = static_cast<unsigned>(columns_[f]->value());
    // The name has no checkbox, so its used flag stays as it was set up.
    if (checks_[f]) map_.used[f] = checks_[f]->isChecked();
  }
  map_.multiName = multi_->isChecked();
  map_.separator = separator_->text().toStdString();
  model_->Remap();
}

void CRosterImport_Step4::OnMultiName() {
  const bool on = multi_->isChecked();
  for (int f = 0; f < ri::kFieldCount; ++f) {
    // The locked fields do not include the name, so checks_[f] exists for each field that gets
    // past this line.
    if (!ri::SheetMapping::LockedByMultiName(f)) continue;
    // Unticking also disables the column box through the toggled handler. Turning the option off
    // again frees the checkboxes but does not bring the ticks back.
    if (on) checks_[f]->setChecked(false);
    checks_[f]->setEnabled(!on);
  }
  // Needed even when no box was ticked: no other signal has then carried the new multiName into
  // map_.
  ReadMapping();
}

bool CRosterImport_Step4::OpenBook() {
  // The model works on the book it was given, so it is detached before the book is released below.
  model_->SetSheet(nullptr, 0);
  sheets_->clear();
  listed_ = -1;
  book_.reset();
  std::string error;
  book_ = ri::Workbook::Open(workbookPath, error);
  // The first sheet is read here too: the sheet page shows it at once, and a
  // damaged one is better told where another file can be chosen.
  if (book_ && (book_->SheetNames().empty() || book_->SelectSheet(0, error))) {
    // Notes that sheet 0 is already read, so LoadSheetRows need not read it a second time.
    selected_ = book_->SheetNames().empty() ? -1 : 0;
    return true;
  }
  // No half-opened book is kept: initializePage takes a book that is present as ready for use.
  book_.reset();
  ui::MessageBox("无法打开工作簿\n" + workbookPath + "\n" + error);
  return false;
}

void CRosterImport_Step4::initializePage() {
  // The source page opened the workbook; a book already read is kept.
  if (!book_ && !OpenBook()) {
    emit completeChanged();
    return;
  }
  model_->SetSheet(nullptr, 0);
  sheets_->clear();
  // Without this, LoadSheetRows(0) would return at once if sheet 0 had been listed before, and the
  // list would stay empty.
  listed_ = -1;
  // Adding items and setting the row would fire LoadSheetRows through the signal; it is called
  // once below, when the sheet list is complete.
  QSignalBlocker block(sheets_);
  for (const std::string& name : book_->SheetNames()) sheets_->addItem(Q(name));
  if (sheets_->count()) {
    sheets_->setCurrentRow(0);
    LoadSheetRows(0);
  }
  emit completeChanged();
}

// Runs when the organiser goes back. The model is detached before the book is released, and with
// no book left the next visit reads the file afresh.
void CRosterImport_Step4::cleanupPage() {
  model_->SetSheet(nullptr, 0);
  sheetRows_ = 0;
  ShowLeftOut();
  sheets_->clear();
  listed_ = -1;
  selected_ = -1;
  book_.reset();
}

void CRosterImport_Step4::LoadSheetRows(int index) {
  // Covers a cleared list, where the index is -1, and a repeated signal for the sheet already
  // shown, which would otherwise discard the ticks and ask for the row count again.
  if (!book_ || index < 0 || index == listed_) return;
  {
    // The box is reset for the new sheet without running its handler on the rows of the old one.
    QSignalBlocker block(all_);
    all_->setChecked(false);
  }
  unticked_->hide();
  listed_ = index;
  std::string error;
  // True only for the first sheet right after OpenBook. The mark is used up here, since the book
  // moves to another sheet as soon as one is chosen, and coming back needs a new read.
  const bool read = index == selected_;
  selected_ = -1;
  if (!read && !book_->SelectSheet(index, error)) {
    ui::MessageBox(workbookPath + "\n" + error);
    // An unreadable sheet leaves an empty list, not the rows of the sheet shown before; the other
    // sheets can still be chosen.
    model_->SetSheet(nullptr, 0);
    sheetRows_ = 0;
    ShowLeftOut();
    return;
  }
  sheetRows_ = book_->RowCount();
  int rows = sheetRows_;
  // Up to 5000 rows are listed without a question. Beyond that the organiser gives the count, and
  // closing the dialog lists the first 1000.
  if (rows > 5000) {
    CSetExcelRow ask(rows, this);
    rows = ask.exec() == QDialog::Accepted ? ask.rows : 1000;
  }
  model_->SetSheet(book_.get(), rows);
  ShowLeftOut();
}

void CRosterImport_Step4::ShowLeftOut() {
  // Rows the list leaves out are never imported: the organiser is told how
  // many, and can have them all listed.
  const int shown = model_->rowCount();
  // With no book there is nothing to tell, which also hides both controls after cleanupPage.
  const bool cut = book_ && shown < sheetRows_;
  // For a sheet of 8000 rows listed up to 1000, the three numbers are 8000, 1000 and 7000.
  if (cut)
    leftOut_->setText(Q(pf::Format(ri::Str(kStrRowsLeftOut).c_str(), sheetRows_, shown, sheetRows_ - shown)));
  leftOut_->setVisible(cut);
  listAll_->setVisible(cut);
}

// Lists the current sheet again up to its full count, without asking. The ticks start afresh, so
// the box and the message about unticked rows are reset with them.
void CRosterImport_Step4::ListAllRows() {
  if (!book_) return;
  QSignalBlocker block(all_);
  all_->setChecked(false);
  unticked_->hide();
  model_->SetSheet(book_.get(), sheetRows_);
  ShowLeftOut();
}

bool CRosterImport_Step4::validatePage() {
  // The checks below and the import both work from map_, so it is brought level with the controls
  // first.
  ReadMapping();
  if (model_->rowCount() == 0) {
    ui::MessageBox("名单列表不能为空");
    return false;
  }
  // The heading row's text in the name column (the top row's when no row
  // is a heading row) is another field's heading: the mapping is likely
  // wrong, and importing would make entrants of headings and teams of values.
  auto text = [this](int r, int f) { return model_->FieldText(r, f); };
  const int heading = ri::HeadingRow(map_, model_->rowCount(), text);
  // With no heading row, -1 becomes 0 and the search starts at the top. The first row with text in
  // the name column decides, and the loop ends there.
  for (int r = std::max(heading, 0); r < model_->rowCount(); ++r) {
    const std::string top = model_->FieldText(r, ri::kName);
    if (top.empty()) continue;
    // A name column set to the team column finds "团队", a field name but no name heading, and asks.
    // "姓名" passes without a question. The default button is No, so pressing Enter stays on the
    // page.
    if (ri::IsFieldName(top) && !ri::IsNameHeading(top) &&
        ui::MessageBox(pf::Format(ri::Str(kStrNameColumnHeading).c_str(), static_cast<int>(map_.column[ri::kName]),
                                  top.c_str(), static_cast<int>(map_.column[ri::kName])),
                       "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return false;
    break;
  }
  std::vector<int> rows;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->Checked(r)) rows.push_back(r);
  // BuildSheetEntries appends, so entries of an earlier attempt have to go first.
  sheet_->Entries.clear();
  // The heading row goes along, so it and the titles above it are left out even if the organiser
  // ticked them.
  ri::BuildSheetEntries(map_, rows, text, sheet_->Entries, heading);
  // Also reached when rows are ticked but all of them are headings or have no name.
  if (sheet_->Entries.empty()) {
    ui::MessageBox("没有选取任何有效名单");
    return false;
  }
  return true;
}

// ---- writing page ----

CRosterImport_Step5::CRosterImport_Step5(CRosterImport_Sheet* sheet) : sheet_(sheet) {
  setObjectName("CRosterImport_Step5");
  setTitle("名单导入-完成数据写入");
  setFinalPage(true);
  auto* lay = new QVBoxLayout(this);
  status_ = new QLabel("请等待...", this);
  status_->setObjectName("statusText");
  lay->addWidget(status_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("progressBar");
  lay->addWidget(progress_);
  lay->addWidget(new QLabel("导入失败的名单", this));
  failed_ = new QTableWidget(0, 4, this);
  failed_->setObjectName("failedList");
  // The order must match the cells that onFailed writes: name, team, id number, reason.
  failed_->setHorizontalHeaderLabels({"姓名", "团队", "证件号", "备注"});
  failed_->setColumnWidth(0, 100);
  failed_->setColumnWidth(1, 100);
  failed_->setColumnWidth(2, 120);
  failed_->setColumnWidth(3, 140);
  failed_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  failed_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lay->addWidget(failed_);
}

// The worker's functions use this page and its writer, so it must have ended before they go.
CRosterImport_Step5::~CRosterImport_Step5() { Join(); }

void CRosterImport_Step5::Join() {
  // Without jobs_ the writing never started, and there is nothing to wait for.
  if (jobs_) jobs_->Wait();
}

void CRosterImport_Step5::initializePage() {
  // 1 while the import runs, 2 once it is over; from 1 on the sheet's reject() does nothing.
  state_ = 1;
  if (QAbstractButton* b = wizard()->button(QWizard::CancelButton)) b->setEnabled(false);
  // With nothing to write the page is finished at once; otherwise the wizard, which can no longer
  // be cancelled, would have no way out.
  if (!sheet_->pDataSever || sheet_->Entries.empty()) {
    state_ = 2;
    emit completeChanged();
    return;
  }
  // Has to come before the entries are moved to the worker: it opens a dialog and changes the
  // titles in place.
  FixUnknownTitles(this, sheet_->pDataSever->LevelHead, sheet_->Entries);
  progress_->setRange(0, static_cast<int>(sheet_->Entries.size()));
  progress_->setValue(0);
  writer_ = std::make_unique<ri::RosterWriter>(*sheet_->pDataSever);
  // Runs on the worker thread, where widgets must not be touched. The row is captured by value,
  // since the call is carried out later on the page's thread.
  writer_->onFailed = [this](const ri::FailedRow& f) {
    QMetaObject::invokeMethod(
        this,
        [this, f] {
          // Read inside the queued call, so each failure is appended after those already shown.
          const int r = failed_->rowCount();
          failed_->insertRow(r);
          const std::string cells[] = {f.name, f.troop, f.IDNumber, f.reason};
          for (int c = 0; c < 4; ++c) failed_->setItem(r, c, new QTableWidgetItem(Q(cells[c])));
        },
        Qt::QueuedConnection);
  };
  // Only the worker uses the database while it runs; the page hears of it
  // through queued calls.
  list_ = std::move(sheet_->Entries);
  jobs_ = std::make_unique<JCThreadManager>();
  jobs_->Start([this](JCThreadManager*) {
    // The progress callback also comes from the worker, so the count and a copy of the text are
    // handed over by a queued call.
    writer_->Run(list_, [this](int done, const std::string& text) {
      QMetaObject::invokeMethod(
          this,
          [this, done, text] {
            progress_->setValue(done);
            status_->setText(Q(text));
          },
          Qt::QueuedConnection);
    });
    // Put together on the worker after Run has returned, when the counts are final.
    const std::string summary = writer_->FormatSummary();
    QMetaObject::invokeMethod(
        this,
        [this, summary] {
          status_->setText(Q(summary));
          // Queued calls to one object arrive in the order they were posted, so the progress and
          // the failed rows are shown before the page counts as complete. completeChanged makes
          // the wizard look at its buttons again.
          state_ = 2;
          emit completeChanged();
        },
        Qt::QueuedConnection);
    return 0;
  }, nullptr, true, "RosterImport");
  // A moved-from list may hold anything, so it is emptied explicitly.
  sheet_->Entries.clear();
}

// ---- small dialogs ----

CSetExcelRow::CSetExcelRow(int detected, QWidget* parent) : QDialog(parent), detected_(detected) {
  setObjectName("CSetExcelRow");
  setWindowTitle("设置行数");
  auto* lay = new QVBoxLayout(this);
  auto* text = new QLabel(Q(ri::Fill("检测到工作表有%d行，有可能是表内包含有太多空行，请输入实际行数",
                                     std::to_string(detected))),
                          this);
  text->setWordWrap(true);
  lay->addWidget(text);
  edit_ = new QLineEdit("1000", this);
  edit_->setObjectName("rowCountEdit");
  lay->addWidget(edit_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("确认", this);
  ok->setObjectName("okButton");
  ok->setDefault(true);
  auto* all = new QPushButton(Q(ri::Str(kStrAllRows)), this);
  all->setObjectName("allRowsButton");
  buttons->addWidget(ok);
  buttons->addWidget(all);
  lay->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &CSetExcelRow::accept);
  connect(all, &QPushButton::clicked, this, [this] {
    // Goes straight to QDialog::accept: the class's own accept would read the edit box and
    // overwrite rows with the number typed there.
    rows = detected_;
    QDialog::accept();
  });
}

void CSetExcelRow::accept() {
  bool ok = false;
  const int n = edit_->text().trimmed().toInt(&ok);
  // An empty or non-numeric text fails through ok. With 8000 rows detected, 1 and 8000 are
  // accepted, 0 and 8001 are refused, and the dialog stays open for another try.
  if (!ok || n < 1 || n > detected_) {
    ui::MessageBox(ri::Fill("请输入一个介于 1 和 %d 之间的整数。", std::to_string(detected_)));
    return;
  }
  rows = n;
  QDialog::accept();
}

// Holds a share of the connection, so it stays alive as long as the dialog does.
CAddPlay::CAddPlay(std::shared_ptr<DbConnection> connection, unsigned groupId, int round, QWidget* parent)
    : QDialog(parent), conn_(std::move(connection)), group_(groupId), round_(round) {
  setObjectName("CAddPlay");
  setWindowTitle("批量添加人数");
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel("设定添加的人数:", this));
  edit_ = new QLineEdit("1", this);
  edit_->setObjectName("countEdit");
  lay->addWidget(edit_);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton("确定", this);
  ok->setObjectName("okButton");
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("cancelButton");
  row->addWidget(ok);
  row->addWidget(cancel);
  lay->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &CAddPlay::accept);
  connect(cancel, &QPushButton::clicked, this, &CAddPlay::reject);
}

void CAddPlay::accept() {
  bool ok = false;
  const int n = edit_->text().trimmed().toInt(&ok);
  CDateBise db;
  db.SetConn(conn_);
  // A text that is no number is passed on as 0, leaving the verdict to AddLateEntrants. The dialog
  // closes only when that returns true, so the organiser can correct the count and try again.
  if (ri::AddLateEntrants(db, group_, round_, ok ? n : 0)) QDialog::accept();
}

// ---- entry object ----

#include "rosterimport/RosterImport.h"

CRosterImportxd::CRosterImportxd() = default;
CRosterImportxd::CRosterImportxd(const CRosterImportxd& o) = default;
CRosterImportxd& CRosterImportxd::operator=(const CRosterImportxd& o) = default;
CRosterImportxd::~CRosterImportxd() = default;

int CRosterImportxd::StartDlx(CMainDataSever* data, const std::string& connectionString,
                              std::shared_ptr<DbConnection>) {
  CRosterImport_Sheet sheet(data, connectionString);
  // exec blocks until the wizard is closed. 1 means it was finished, not that each row was taken:
  // failed rows are only listed on the last page.
  return sheet.exec() == QDialog::Accepted ? 1 : 0;
}

int CRosterImportxd::ShowAddPlay(std::shared_ptr<DbConnection> connection, unsigned int groupId, int round) {
  CAddPlay dlg(std::move(connection), groupId, round);
  // 1 means the entrants were added, since CAddPlay accepts only after AddLateEntrants has
  // succeeded; cancelling gives 0.
  return dlg.exec() == QDialog::Accepted ? 1 : 0;
}
