/*
 * Lets an operator pick groups, set their grade bands and upload the resulting level candidates to
 * a LevelPlatform, through a wizard or a single dialog. In the wizard, ticks on the group page
 * decide which groups supply rows; leaving that page runs the fee sync, and the candidate page
 * then handles payment and upload. In the dialog a tick loads a group's rows at once. Both ways
 * keep their rows in a CUpLevelList shown through CLevelRowModel, which must be reloaded after the
 * list changes. Bands of the current group belong to the data server, while those of other groups
 * are loaded and deleted here.
 */
#include "webpublish/UpLevelSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>

#include "matchedit/HelpWindow.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/QrodeDlg.h"
#include "webpublish/WairDlg.h"
#include "../level_strings.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(int id) { return pf::LoadStr(id); }

// Holds the replaceable factory in a function-local static, so it is built on first use and
// SetLevelPlatformFactory can overwrite it through the returned reference.
LevelPlatformFactory& Factory() {
  static LevelPlatformFactory f = [](CMainDataSever* dm) -> std::unique_ptr<LevelPlatform> {
    return std::make_unique<LinkVantoraLevels>(dm);
  };
  return f;
}

// Default band editor, replaceable through SetGradeEditor. The categories are copied because
// ShowGrade gets a pointer to a non-const vector; an empty set is passed as null, as are the
// rating minimums when there are no system parameters. dm itself must not be null.
GradeEditor& Editor() {
  static GradeEditor e = [](stuctGrade** head, stuctGrade** tail, fGroup* group, CMainDataSever* dm,
                            const std::vector<std::string>& categories) {
    std::vector<std::string> sets = categories;
    return DataViwe().ShowGrade(head, tail, dm->pDateBise, group, dm->RatingHead, group->Match.eventType,
                                sets.empty() ? nullptr : &sets,
                                dm->pSysParameter ? &dm->pSysParameter->RatingMins : nullptr);
  };
  return e;
}

// Decides who owns a group's bands: for the current group callers use the server's GradeHead and
// GradeTail, for others they load a copy that they must delete. Without a server or system
// parameters no group counts as current.
bool IsCurrent(CMainDataSever* dm, const fGroup* g) {
  return dm && dm->pSysParameter && dm->pSysParameter->Group == g->id;
}

QPushButton* Button(QWidget* parent, int id, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString("button%1").arg(id));
  return b;
}

QLabel* Label(QWidget* parent, int id, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString("static%1").arg(id));
  return l;
}

void OpenReport(const std::string& path) {
  if (!path.empty()) ui::ShellOpen(path);
}

// The upload (the wizard's, or with `single` the single dialog's) on the wait
// dialog's worker; the rows it changes are repainted through queued calls.
void UploadInWaitDialog(CUpLevelList& list, LevelPlatform& p, bool single, CLevelRowModel* model, QWidget* parent) {
  // Callers read this flag afterwards to learn whether the upload went through, so a true left
  // from an earlier run has to be cleared first.
  list.uploaded = false;
  // The worker gets a plain pointer to this stack object, so it has to be finished with it by the
  // time DoModal returns.
  struct Job {
    CUpLevelList* list;
    LevelPlatform* platform;
    CLevelRowModel* model;
    bool single;
  } job{&list, &p, model, single};
  CWairDlg wait(Q(S(lvs::kUploading)),
                [](void* a) {
                  auto* j = static_cast<Job*>(a);
                  // Called from the upload on the worker, so it only posts the row number;
                  // RowChanged then runs in the model's own thread, where views may be updated.
                  auto changed = [m = j->model](size_t row) {
                    QMetaObject::invokeMethod(m, [m, row] { m->RowChanged(int(row)); }, Qt::QueuedConnection);
                  };
                  return j->single ? j->list->UploadUserLevels(*j->platform, changed)
                                   : j->list->UploadLevelTitles(*j->platform, changed);
                },
                &job, parent);
  wait.DoModal();
  // Delivers the row repaints still queued for the model before the reset, so that none of them
  // runs later against a changed list.
  QCoreApplication::sendPostedEvents(model);
  model->Reload();
}

}  // namespace

void SetLevelPlatformFactory(LevelPlatformFactory f) { Factory() = std::move(f); }
// Gives null when an empty factory was set; the callers here then stop before any sync, payment or
// upload.
std::unique_ptr<LevelPlatform> MakeLevelPlatform(CMainDataSever* dm) {
  return Factory() ? Factory()(dm) : nullptr;
}
void SetGradeEditor(GradeEditor f) { Editor() = std::move(f); }

// ---------------------------------------------------------------- item HTML

std::string LevelGroupItemHtml(const LevelGroupItem& item) {
  const fGroup* g = item.group;
  std::string warning;
  // Only one warning is shown, and a missing event group id outranks missing bands, the same order
  // in which OnTick refuses a group.
  if (g->Match.event_group_id == 0)
    warning = "<font color=\"#ff0000\">" + S(lvs::kNotPublished) + "</font>";
  else if (!item.head)
    warning = "<font color=\"#ff0000\">" + S(lvs::kNoBands) + "</font>";
  std::string state;
  // BoutExit wins over the round count. Otherwise a negative doneBout means not started, and the
  // shown number is one higher than the stored one: doneBout 0 shows 1, doneBout 2 shows 3. BpType
  // 3 words it as a stage instead of a round.
  if (g->BoutExit)
    state = "<font color=\"#99ccff\">" + S(lvs::kEnded) + "</font>";
  else if (g->doneBout < 0)
    state = "<font color=\"#ff6600\">" + S(lvs::kNotStarted) + "</font>";
  else
    state = "<font color=\"#008080\">" +
            pf::Format(S(g->BpType == 3 ? lvs::kAtStage : lvs::kAtRound).c_str(), g->doneBout + 1) + "</font>";
  std::string system;
  // Values without a case of their own, 4 among them, are shown as the points system.
  switch (g->BpType) {
    case 1: system = S(lvs::kSystemSingleRr); break;
    case 2: system = S(lvs::kSystemDoubleRr); break;
    case 3: system = S(lvs::kSystemKnockout); break;
    case 5: system = S(lvs::kSystemTeamMatch); break;
    default: system = S(lvs::kSystemPoints); break;
  }
  // A non-zero BsType adds the team scoring to the system name; a ToopType outside 0 to 3 adds
  // nothing.
  if (g->BsType != 0) {
    switch (g->ToopType) {
      case 0: system += S(lvs::kTeamTotal); break;
      case 1: system += S(lvs::kTeamBoards); break;
      case 2: system += S(lvs::kTeamCards); break;
      case 3: system += S(lvs::kTeamCardsFree); break;
      default: break;
    }
  }
  // The name is escaped because the delegate renders this string as HTML, where a "<" in a name
  // would otherwise start a tag. The other pieces carry their own markup and go in as they are.
  std::string html = pf::Format(
      "<b>%s</b>%s<br>(%s)人数:<font color=\"#ff0000\">%d</font><br><font color=\"#999999\">%s</font>",
      HtmlEscape(g->name).c_str(), warning.c_str(), state.c_str(), int(g->Match.playSum), system.c_str());
  // A non-empty ReportData marks a group that was already reported; OnTick asks before taking it
  // again and OnAllSele passes it over.
  if (!g->Match.ReportData.empty())
    html += "<font color=\"#0000FF\">" + pf::Format(S(lvs::kReported).c_str(), HtmlEscape(g->Match.ReportData).c_str()) +
            "</font>";
  return html;
}

// ---------------------------------------------------------------- models

void CHtmlItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Works in two passes: the style draws the item with its text removed, which keeps background,
  // selection and check box native, and a QTextDocument then draws the HTML into the text
  // rectangle. If the text were not cleared, the raw markup would be painted underneath.
  QStyleOptionViewItem o = option;
  initStyleOption(&o, index);
  const QString html = o.text;
  o.text.clear();
  QStyle* style = o.widget ? o.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
  QTextDocument doc;
  doc.setHtml(html);
  const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
  p->save();
  // The document draws from its own origin, so the painter is moved to the text rectangle and the
  // clip is given relative to that point. Save and restore keep the shift from reaching the next
  // item.
  p->translate(r.topLeft());
  doc.drawContents(p, QRectF(0, 0, r.width(), r.height()));
  p->restore();
}

// Lays out the same HTML that paint draws and adds 30 pixels to its ideal width, so 180 becomes
// 210. The height does not fall below one line of the view's font.
QSize CHtmlItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QTextDocument doc;
  doc.setHtml(index.data().toString());
  return QSize(int(doc.idealWidth()) + 30, std::max(int(doc.size().height()), option.fontMetrics.height()));
}

QVariant CLevelGroupModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= items.size()) return {};
  const LevelGroupItem& it = items[size_t(index.row())];
  // The single dialog sets namesOnly and has no HTML delegate, so it gets the bare name instead of
  // markup.
  if (role == Qt::DisplayRole) return Q(namesOnly ? it.group->name : LevelGroupItemHtml(it));
  if (role == Qt::CheckStateRole) return it.ticked ? Qt::Checked : Qt::Unchecked;
  return {};
}

// Applies a tick and lets onTick veto it, in which case the tick is put back. User clicks and
// SetGroupTicked both come through here. An invalid index has row -1, which becomes a huge size_t
// and fails the range test.
bool CLevelGroupModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || size_t(index.row()) >= items.size()) return false;
  const bool on = value.toInt() == Qt::Checked;
  // An unchanged state must not reach onTick, or the wizard's tick counter would count a group
  // twice and the dialog would load its rows again.
  if (items[size_t(index.row())].ticked == on) return true;
  items[size_t(index.row())].ticked = on;
  if (onTick && !onTick(index.row(), on)) items[size_t(index.row())].ticked = !on;
  // Sent after a veto as well, so the view redraws the box in the state that really holds.
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags CLevelGroupModel::flags(const QModelIndex& index) const {
  return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

void CLevelGroupModel::Refresh(int row) { emit dataChanged(index(row), index(row)); }

// The model keeps only a pointer to the list, so the list must outlive it and whoever changes the
// rows must call Reload.
CLevelRowModel::CLevelRowModel(CUpLevelList* list, bool shortForm, QObject* parent)
    : QAbstractTableModel(parent), list_(list), short_(shortForm) {}

int CLevelRowModel::rowCount(const QModelIndex&) const { return int(list_->rows.size()); }
// These counts have to agree with the column switches in data and with the title arrays in
// headerData, which are indexed by section without a range check.
int CLevelRowModel::columnCount(const QModelIndex&) const { return short_ ? 6 : 8; }

QVariant CLevelRowModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || size_t(index.row()) >= list_->rows.size()) return {};
  const LevelRow& r = list_->rows[size_t(index.row())];
  // Each row must point to a candidate, since it is dereferenced unchecked; the candidate's group
  // may be null and then shows as an empty cell.
  const LevelCandidate& c = *r.candidate;
  const std::string group = c.group ? c.group->name : std::string();
  if (short_) {
    switch (index.column()) {
      case 0: return Q(group);
      case 1: return Q(c.name);
      case 2: return Q(c.idNumber);
      case 3: return QString::number(c.rank);
      case 4: return Q(c.title);
      default: return Q(r.status);
    }
  }
  switch (index.column()) {
    case 0: return Q(group);
    case 1: return Q(c.name);
    case 2: return Q(c.idNumber);
    case 3: return Q(c.team);
    case 4: return Q(LevelScoreText(c));
    case 5: return Q(c.title);
    case 6: return QString::number(c.games);
    default: return Q(r.status);
  }
}

QVariant CLevelRowModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The order follows the switches in data: section 3 is the team in the full form but the rank in
  // the short one. A column added to one place has to be added to the other.
  static const char* full[] = {"组别", "姓名", "证件号", "单位", "成绩", "称号", "局数", "状态"};
  static const char* brief[] = {"组别", "姓名", "证件号", "排名", "称号", "状态"};
  return QString::fromUtf8(short_ ? brief[section] : full[section]);
}

// The caller has already changed the list; the empty reset only makes the views read row count and
// cells afresh.
void CLevelRowModel::Reload() {
  beginResetModel();
  endResetModel();
}

void CLevelRowModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

// ---------------------------------------------------------------- group page

CUpLevelGroupSele::CUpLevelGroupSele(QWidget* parent) : QWizardPage(parent) {
  setObjectName("10023");
  setTitle(QStringLiteral("选择需上报的组别"));
  auto* box = new QVBoxLayout(this);
  list_ = new QListView(this);
  list_->setObjectName("list125");
  list_->setItemDelegate(new CHtmlItemDelegate(list_));
  list_->setModel(&model_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  box->addWidget(list_);
  auto* row = new QHBoxLayout;
  grades_ = Button(this, 1032, QStringLiteral("设置等级称号范围"));
  all_ = new QCheckBox(QStringLiteral("全选未申报组"), this);
  all_->setObjectName("check3027");
  row->addWidget(grades_);
  row->addWidget(all_);
  row->addStretch();
  box->addLayout(row);
  // The hook captures this page, and its return value decides whether setData keeps the tick.
  model_.onTick = [this](int r, bool on) { return OnTick(r, on); };
  connect(grades_, &QPushButton::clicked, this, &CUpLevelGroupSele::OnGradeSet);
  // Uses clicked, which setChecked does not emit. OnTick sets this box from code, and a toggled
  // signal there would start OnAllSele and overwrite the user's single ticks.
  connect(all_, &QCheckBox::clicked, this, &CUpLevelGroupSele::OnAllSele);
  connect(list_, &QListView::activated, this, [this] { OnGradeSet(); });
}

CUpLevelGroupSele::~CUpLevelGroupSele() { FreeItems(); }

// Deletes only bands marked as owned; the current group's list is shared with the data server and
// must survive. Clearing the items afterwards keeps a second call, such as the destructor's, from
// deleting the same bands again.
void CUpLevelGroupSele::FreeItems() {
  for (LevelGroupItem& it : model_.items)
    if (it.owned && m_pDataSever) m_pDataSever->DeleGrade(&it.head, &it.tail);
  model_.items.clear();
}

// Rebuilds the page each time the wizard initializes it, so earlier ticks are dropped and both
// counters restart. The old items are freed inside the model reset, where views do not read them.
void CUpLevelGroupSele::initializePage() {
  model_.BeginReset();
  FreeItems();
  m_players = m_ticked = 0;
  all_->setChecked(false);
  CMainDataSever* dm = m_pDataSever;
  m_type = dm && dm->pSysParameter ? dm->pSysParameter->type : 0;
  for (fGroup* g = dm ? dm->GroupHead : nullptr; g; g = g->next) {
    // The type is one higher than the matching eventType: with type 1 only groups of eventType 0
    // are listed, with type 2 those of eventType 1.
    if (g->Match.eventType != m_type - 1) continue;
    LevelGroupItem it;
    it.group = g;
    // The current group borrows the server's band pointers, so edits work on the live list; other
    // groups get a loaded copy that FreeItems must release.
    if (IsCurrent(dm, g)) {
      it.head = dm->GradeHead;
      it.tail = dm->GradeTail;
    } else {
      dm->LoadGrade(&it.head, &it.tail, g->id);
      it.owned = true;
    }
    m_players += g->Match.playSum;
    model_.items.push_back(it);
  }
  model_.EndReset();
  const bool any = !model_.items.empty();
  if (any) list_->setCurrentIndex(model_.index(0));
  grades_->setEnabled(any);
  all_->setEnabled(any);
}

// Tests a new tick in order: event group id, bands, then consent to report again. Returning false
// makes setData undo the tick. The counter rises only for ticks that stand, and since the undo
// does not call this again, it needs no matching decrement.
bool CUpLevelGroupSele::OnTick(int row, bool ticked) {
  LevelGroupItem& it = model_.items[size_t(row)];
  bool stands = true;
  if (ticked) {
    if (it.group->Match.event_group_id == 0) {
      ui::MessageBox(S(lvs::kTickNotPublished));
      stands = false;
    } else if (!it.head || !it.tail) {
      ui::MessageBox(S(lvs::kTickNoBands));
      stands = false;
    } else if (!it.group->Match.ReportData.empty() &&
               ui::MessageBox(pf::Format(S(lvs::kAskAgain).c_str(), it.group->name.c_str(),
                                         it.group->Match.ReportData.c_str()),
                              S(lvs::kAskAgainCaption), MB_YESNO | MB_ICONQUESTION) != IDYES) {
      stands = false;
    }
    if (stands) ++m_ticked;
  } else {
    --m_ticked;
  }
  // Keeps the select-all box in step with single ticks: with three groups it is checked at three
  // ticks and cleared at two.
  all_->setChecked(m_ticked == int(model_.items.size()) && m_ticked > 0);
  return stands;
}

// Writes the ticks directly instead of through setData, so unsuitable groups are skipped without a
// message box each, and the counter is recounted from zero. Of five groups with one unpublished
// and one already reported, at most three get ticked. A reported group the user had ticked by hand
// loses its tick too.
void CUpLevelGroupSele::OnAllSele(bool on) {
  m_ticked = 0;
  for (size_t i = 0; i < model_.items.size(); ++i) {
    LevelGroupItem& it = model_.items[i];
    it.ticked = on && it.group->Match.event_group_id != 0 && it.group->Match.ReportData.empty() && it.head &&
                it.tail;
    if (it.ticked) ++m_ticked;
    model_.Refresh(int(i));
  }
  if (on && m_ticked == 0) ui::MessageBox(S(lvs::kNoneAvailable));
}

void CUpLevelGroupSele::OnGradeSet() {
  const QModelIndex cur = list_->currentIndex();
  if (!cur.isValid() || !m_pDataSever) return;
  LevelGroupItem& it = model_.items[size_t(cur.row())];
  std::vector<std::string> categories;
  m_pDataSever->GetIFbjbStr(categories, it.group);
  // Only result 2 goes on to the refresh and the hand-back of the pointers.
  if (Editor()(&it.head, &it.tail, it.group, m_pDataSever, categories) != 2) return;
  model_.Refresh(cur.row());
  // The editor works on the item's own copies of head and tail and may change them. For the
  // current group the server has to receive the new values, or it would keep pointing at the
  // former ends of the list.
  if (IsCurrent(m_pDataSever, it.group)) {
    m_pDataSever->GradeHead = it.head;
    m_pDataSever->GradeTail = it.tail;
  }
}

bool CUpLevelGroupSele::validatePage() {
  // Returning false here keeps the wizard on the group page.
  if (m_ticked <= 0) {
    ui::MessageBox(S(lvs::kTickGroup), S(lvs::kWarmTip));
    return false;
  }
  // The candidate page needs the fee state; without it the page is not shown.
  return !m_pPlay || m_pPlay->SyncFees();
}

// ---------------------------------------------------------------- candidate page

CUpLevelPlay::CUpLevelPlay(QWidget* parent) : QWizardPage(parent), list_(nullptr), model_(&list_, false, this) {
  setObjectName("10024");
  setTitle(QStringLiteral("开始上报名单"));
  auto* box = new QVBoxLayout(this);
  view_ = new QTreeView(this);
  view_->setObjectName("list3026");
  view_->setRootIsDecorated(false);
  view_->setAllColumnsShowFocus(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setUniformRowHeights(true);
  view_->setModel(&model_);
  const int widths[] = {80, 80, 120, 80, 120, 50, 30, 200};
  // The widths follow the eight columns of the full form. The model must be set before this loop,
  // because a header without sections ignores resizeSection.
  for (int i = 0; i < 8; ++i) view_->header()->resizeSection(i, widths[i]);
  box->addWidget(view_);
  auto* row = new QHBoxLayout;
  count_ = Label(this, 1295, QStringLiteral("人数"));
  hint_ = Label(this, 1159, Q(S(lvs::kClickNext)));
  button1311_ = Button(this, 1311, Q(S(lvs::kViewReport)));
  row->addWidget(count_);
  row->addWidget(hint_);
  row->addStretch();
  row->addWidget(button1311_);
  box->addLayout(row);
  connect(button1311_, &QPushButton::clicked, this, &CUpLevelPlay::OnButton1311);
  // Payment step handed to AddFeeOrder: shows the order's QR code and reports true only if the
  // dialog ends with IDOK. Being a member, it can be replaced.
  pay = [](const FeeOrder& o) {
    CQrodeDlg dlg(o.qrCode, o.amount, o.orderId, o.count);
    return dlg.DoModal() == IDOK;
  };
}

CUpLevelPlay::~CUpLevelPlay() = default;

bool CUpLevelPlay::SyncFees() {
  // Set here as well as in initializePage, because the group page calls this before the candidate
  // page is initialized.
  list_.dm = m_pDataSever;
  std::unique_ptr<LevelPlatform> p = MakeLevelPlatform(m_pDataSever);
  if (!p) return false;
  // The whole exchange, the count of paid players too, behind the wait
  // dialog, whose Cancel ends it; a stopped sync leaves the page closed and
  // the cache file as it was.
  struct Job {
    CUpLevelList* list;
    LevelPlatform* platform;
    // Stays -1 unless the sync stores its result, so an exchange that ends early counts as failed.
    // A result of 0 is still a success.
    int n = -1;
  } job{&list_, p.get()};
  CWairDlg wait(Q(S(lvs::kSyncing)),
                [](void* a) {
                  auto* j = static_cast<Job*>(a);
                  j->n = j->list->SyncFeeStatus(*j->platform, nullptr);
                  // The outcome travels in n, so the worker's own return value carries nothing.
                  return 0;
                },
                &job, nullptr);
  wait.DoModal();
  return job.n >= 0;
}

void CUpLevelPlay::initializePage() {
  // Takes back what OnNext set after an upload, so that going Back and choosing other groups gives
  // a page with Next instead of Finish.
  setFinalPage(false);
  if (QWizard* w = wizard()) w->setOption(QWizard::HaveFinishButtonOnEarlyPages, false);
  list_.dm = m_pDataSever;
  // The loop below loads one ticked group after another into the same list, so the rows of an
  // earlier visit have to go first.
  list_.ClearRows();
  list_.uploaded = false;
  list_.competitionType = m_pGroups ? m_pGroups->m_type : 0;
  hint_->setVisible(true);
  if (m_pGroups)
    for (const LevelGroupItem& it : m_pGroups->Model()->items)
      if (it.ticked && it.group->Match.event_group_id != 0) list_.LoadLevelCandidates(it.group, it.head);
  model_.Reload();
  UpdateButton();
  count_->setText(Q(pf::Format(S(lvs::kPersons).c_str(), int(list_.rows.size()))));
  // Makes the wizard work out its buttons again; they depend on nextId, which reads the uploaded
  // flag just cleared.
  emit completeChanged();
}

// The label must follow the same condition as OnButton1311: payment is offered only when fees are
// open and no ID problem stands. With both present the button shows the report, since the IDs come
// first.
void CUpLevelPlay::UpdateButton() {
  button1311_->setText(Q(S(!list_.unpaid || list_.idProblem ? lvs::kViewReport : lvs::kPayFees)));
}

int CUpLevelPlay::nextId() const {
  // Until the titles went out, Next uploads; afterwards the page is the last.
  return list_.uploaded ? -1 : 2;
}

// Runs the upload once three hurdles are passed, in order: rows exist, IDs are in order, fees are
// paid. An ID problem also opens the report. If the upload does not set the uploaded flag, the
// page stays as it is and Next can be pressed again.
void CUpLevelPlay::OnNext() {
  if (list_.rows.empty()) {
    ui::MessageBox(S(lvs::kNoCandidates), S(lvs::kWarmTip));
    return;
  }
  if (list_.idProblem) {
    ui::MessageBox(S(lvs::kFixIds), S(lvs::kWarmTip));
    OpenReport(list_.WriteLevelReport(false));
    return;
  }
  if (list_.unpaid) {
    ui::MessageBox(S(lvs::kPayFirst), S(lvs::kWarmTip));
    return;
  }
  std::unique_ptr<LevelPlatform> p = MakeLevelPlatform(m_pDataSever);
  if (!p) return;
  UploadInWaitDialog(list_, *p, false, &model_, nullptr);
  if (list_.uploaded) {
    hint_->setVisible(false);
    // nextId now returns -1, and the wizard learns of it only through this signal.
    emit completeChanged();
    // The page is the last one now: Back and Finish.
    setFinalPage(true);
    // Shows the Finish button on this page although page 2 is still registered behind it.
    if (QWizard* w = wizard()) w->setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    OpenReport(list_.WriteLevelReport(false));
  }
}

// Next starts the upload but still gets false, even when it succeeds, so the wizard stays here and
// shows the outcome. The later Finish comes through here again and passes because the flag is set.
bool CUpLevelPlay::validatePage() {
  if (list_.uploaded) return true;
  OnNext();
  return false;
}

void CUpLevelPlay::OnButton1311() {
  if (list_.unpaid && !list_.idProblem) {
    std::unique_ptr<LevelPlatform> p = MakeLevelPlatform(m_pDataSever);
    if (!p) return;
    list_.AddFeeOrder(*p, pay);
    // The order may have changed row statuses and the fee state, so rows and button label are both
    // read again from the list.
    model_.Reload();
    UpdateButton();
    return;
  }
  OpenReport(list_.WriteLevelReport(false));
}

// ---------------------------------------------------------------- the wizard

CUpLevelSheet::CUpLevelSheet(CWebRequest*, CMainDataSever* dm, const QString& caption, QWidget* parent,
                             int firstPage)
    : CWizardSheet(caption, S(lvs::kCancelReport), parent) {
  setObjectName("CUpLevelSheet");
  m_GroupSele = new CUpLevelGroupSele(this);
  m_Play = new CUpLevelPlay(this);
  // The pages need each other: the group page calls SyncFees on the candidate page before letting
  // the user on, and the candidate page reads ticks and type from the group page.
  m_GroupSele->m_pDataSever = dm;
  m_GroupSele->m_pPlay = m_Play;
  m_Play->m_pDataSever = dm;
  m_Play->m_pGroups = m_GroupSele;
  setPage(0, m_GroupSele);
  setPage(1, m_Play);
  // Never shown: it keeps Next on the candidate page until the titles went out.
  setPage(2, new QWizardPage(this));
  // A firstPage other than 1 starts at the group page. Starting at 1 bypasses that page's item
  // loading and fee sync.
  setStartId(firstPage == 1 ? 1 : 0);
  resize(760, 520);
}

CUpLevelSheet::CUpLevelSheet(CWebRequest* request, CMainDataSever* dm, unsigned captionId, QWidget* parent,
                             int firstPage)
    : CUpLevelSheet(request, dm, Q(S(int(captionId))), parent, firstPage) {}

// Blocks until the wizard closes, and does nothing when no system parameters are loaded.
void RunUpLevelSheet(CMainDataSever& dm, QWidget* parent) {
  if (!dm.pSysParameter) return;
  CUpLevelSheet sheet(dm.pWebRequest, &dm, unsigned(lvs::kWizardCaption), parent, 0);
  sheet.DoModal();
}

// ---------------------------------------------------------------- single dialog

CUpLevelDlg::CUpLevelDlg(CMainDataSever* dm, QWidget* parent)
    : QDialog(parent), m_pDataSever(dm), list_(dm), names_(&list_, true, this) {
  setObjectName("CUpLevelDlg");
  setWindowTitle(QStringLiteral("上报段级位"));
  auto* box = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  groupView_ = new QListView(this);
  groupView_->setObjectName("list1285");
  groups_.namesOnly = true;
  groupView_->setModel(&groups_);
  groupView_->setMaximumWidth(180);
  nameView_ = new QTreeView(this);
  nameView_->setObjectName("list3026");
  nameView_->setRootIsDecorated(false);
  nameView_->setAllColumnsShowFocus(true);
  nameView_->setModel(&names_);
  const int widths[] = {120, 120, 150, 50, 50, 200};
  // Six widths for the six columns of the short form, set after the model for the header's sake.
  for (int i = 0; i < 6; ++i) nameView_->header()->resizeSection(i, widths[i]);
  lists->addWidget(groupView_);
  lists->addWidget(nameView_);
  box->addLayout(lists);
  auto* row = new QHBoxLayout;
  auto* all = new QCheckBox(QStringLiteral("全选"), this);
  all->setObjectName("check3027");
  count_ = Label(this, 1295, QString());
  auto* grades = Button(this, 1032, QStringLiteral("段级位范围"));
  auto* help = Button(this, 1129, QStringLiteral("帮助"));
  auto* report = Button(this, 1311, Q(S(lvs::kViewReport)));
  auto* ok = Button(this, 1, QStringLiteral("上报"));
  for (QWidget* w : std::initializer_list<QWidget*>{all, count_, grades, help, report, ok}) row->addWidget(w);
  box->addLayout(row);
  connect(all, &QCheckBox::clicked, this, [this](bool on) {
    // Goes through setData, so groups already in the wanted state are skipped and their rows are
    // not loaded a second time.
    for (size_t i = 0; i < groups_.items.size(); ++i) SetGroupTicked(int(i), on);
  });
  connect(grades, &QPushButton::clicked, this, &CUpLevelDlg::OnGradeSet);
  connect(help, &QPushButton::clicked, this, [] { help::OpenProgramHelp(); });
  connect(report, &QPushButton::clicked, this,
          [] { ui::ShellOpen(pf::JoinPath(GetDocumentsDir(), "报告.html")); });
  connect(ok, &QPushButton::clicked, this, &CUpLevelDlg::OnOK);
  // Accepts each tick and, unlike the wizard, changes the rows at once: unticking removes the
  // group's rows, ticking loads its bands and adds its players. The tail is not needed for the
  // current group, whose list is only read here.
  groups_.onTick = [this](int r, bool on) {
    fGroup* g = groups_.items[size_t(r)].group;
    if (!on) {
      RemoveGroup(g);
      return true;
    }
    stuctGrade* head = nullptr;
    stuctGrade* tail = nullptr;
    const bool current = IsCurrent(m_pDataSever, g);
    if (current) {
      head = m_pDataSever->GradeHead;
    } else {
      m_pDataSever->LoadGrade(&head, &tail, g->id);
    }
    ShowList(g, head);
    // A loaded copy is dropped once the rows are built, so ShowList must be done with the bands by
    // then.
    if (!current) m_pDataSever->DeleGrade(&head, &tail);
    return true;
  };
  resize(820, 480);
  groups_.BeginReset();
  // Takes in groups of every eventType, whereas the wizard filters by type.
  for (fGroup* g = dm ? dm->GroupHead : nullptr; g; g = g->next) {
    LevelGroupItem it;
    it.group = g;
    groups_.items.push_back(it);
  }
  groups_.EndReset();
  // Ticking the current group loads its rows through onTick, so this must come after the hook is
  // set and the model is filled.
  for (size_t i = 0; i < groups_.items.size(); ++i)
    if (IsCurrent(dm, groups_.items[i].group)) {
      SetGroupTicked(int(i), true);
      groupView_->scrollTo(groups_.index(int(i)));
    }
  // Fills the label when no group was current, as ShowList has not run then.
  UpdateCount();
}

CUpLevelDlg::~CUpLevelDlg() = default;

void CUpLevelDlg::SetGroupTicked(int row, bool on) {
  groups_.setData(groups_.index(row), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Loads the group's players by its bands, then brings table and head count in line with the list,
// and returns what LoadBandPlayers reported.
int CUpLevelDlg::ShowList(fGroup* group, const stuctGrade* head) {
  const int n = list_.LoadBandPlayers(group, head);
  names_.Reload();
  UpdateCount();
  return n;
}

void CUpLevelDlg::RemoveGroup(fGroup* group) {
  list_.RemoveGroupRows(group);
  names_.Reload();
  UpdateCount();
}

void CUpLevelDlg::UpdateCount() { count_->setText(Q(pf::Format(S(lvs::kPersons).c_str(), int(list_.rows.size())))); }

// Edits the bands of the selected group, ticked or not. The current group's pointers go back to
// the server whatever the result; for another group a copy is loaded and deleted again at the end.
void CUpLevelDlg::OnGradeSet() {
  const QModelIndex cur = groupView_->currentIndex();
  if (!cur.isValid()) return;
  LevelGroupItem& it = groups_.items[size_t(cur.row())];
  fGroup* g = it.group;
  const bool current = IsCurrent(m_pDataSever, g);
  stuctGrade* head = current ? m_pDataSever->GradeHead : nullptr;
  stuctGrade* tail = current ? m_pDataSever->GradeTail : nullptr;
  if (!current) m_pDataSever->LoadGrade(&head, &tail, g->id);
  const int r = Editor()(&head, &tail, g, m_pDataSever, {});
  if (current) {
    m_pDataSever->GradeHead = head;
    m_pDataSever->GradeTail = tail;
  }
  // The rows of a ticked group were built from the former bands, so they are loaded again after
  // result 2. This has to happen before the copy is deleted.
  if (r == 2 && it.ticked) ShowList(g, head);
  if (!current) m_pDataSever->DeleGrade(&head, &tail);
}

// Uploads the listed rows in single mode, without the wizard's ID and fee checks. The dialog stays
// open afterwards, and the report is opened only if the upload set its flag.
void CUpLevelDlg::OnOK() {
  if (list_.rows.empty()) {
    ui::MessageBox(S(lvs::kNoRowsDialog));
    return;
  }
  std::unique_ptr<LevelPlatform> p = MakeLevelPlatform(m_pDataSever);
  if (!p) return;
  UploadInWaitDialog(list_, *p, true, &names_, this);
  if (list_.uploaded) OpenReport(list_.WriteLevelReport(true));
}
