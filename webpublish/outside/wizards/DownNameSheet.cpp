/*
 * Runs a two-page wizard that downloads the entrants of a web group and turns the ticked ones into
 * new player records. The group page passes the chosen group's name and id to the name page and
 * its identifier to the caller's string. The name page then fetches the entrants on a worker,
 * shows them with tick boxes and, on finishing, hands the chain of players to the caller. Both
 * pages work through pointers to the caller's login strings, so a digest cleared during a download
 * is cleared for the caller as well.
 */
#include "webpublish/DownNameSheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/RosterIds.h"
#include "webpublish/WairDlg.h"
#include "../wizard_strings.h"

namespace {

QString S(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// The view does not take ownership of the model, so the model must live as long as the view; both
// pages hold theirs as members.
QTreeView* MakeList(QWidget* parent, QAbstractItemModel* model) {
  auto* v = new QTreeView(parent);
  v->setObjectName("list1049");
  v->setRootIsDecorated(false);
  v->setAllColumnsShowFocus(true);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setUniformRowHeights(true);
  v->setModel(model);
  return v;
}

QLabel* MakeLabel(QWidget* parent, int id, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString("static%1").arg(id));
  return l;
}

}  // namespace

// ---------------------------------------------------------------- sheet

CWizardSheet::CWizardSheet(const QString& caption, std::string confirm, QWidget* parent)
    : QWizard(parent), confirm_(std::move(confirm)) {
  setWindowTitle(caption);
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::HaveHelpButton, false);
  // Keeps the Back button visible on the first page too.
  setOption(QWizard::NoBackButtonOnStartPage, false);
}

// Translates Qt's result into the codes callers compare with; anything but acceptance counts as a
// cancel.
int CWizardSheet::DoModal() { return exec() == QDialog::Accepted ? IDWIZFINISH : IDCANCEL; }

// Qt routes the Cancel button, Escape and closing the window through here, so each of them needs
// the confirmation. Any answer but IDOK keeps the wizard open.
void CWizardSheet::reject() {
  if (ui::AskingOnClose(this)) return;
  if (ui::AskOnClose(this, [this] {
        return ui::MessageBox(confirm_, pf::LoadStr(wpw::kWarmTip), MB_OKCANCEL | MB_ICONWARNING);
      }) != IDOK)
    return;
  QWizard::reject();
}

// ---------------------------------------------------------------- models

QVariant CWebGroupModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= rows.size()) return {};
  const WebGroupEntry& g = rows[size_t(index.row())];
  return index.column() == 0 ? QString::fromStdString(g.groupName) : QString::number(g.pay_num);
}

QVariant CWebGroupModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return S(section == 0 ? wpw::kColName : wpw::kColCount);
}

// The list is replaced between the two reset calls so that the view drops its old indexes and
// selection along with the old rows.
void CWebGroupModel::Reset(std::vector<WebGroupEntry> list) {
  beginResetModel();
  rows = std::move(list);
  endResetModel();
}

// Each piece is a position, counted from 0, in the ';'-separated column titles. With {1, 2, 3, 6,
// 7} the five columns take the titles at those positions; a position past the end gives an empty
// title.
CWebEntrantModel::CWebEntrantModel(std::vector<int> pieces, QObject* parent) : QAbstractTableModel(parent) {
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(wpw::kRosterColumns), ';');
  for (int p : pieces) headers_.push_back(size_t(p) < names.size() ? QString::fromStdString(names[size_t(p)]) : "");
}

QVariant CWebEntrantModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= rows.size()) return {};
  const WebEntrant& e = rows[size_t(index.row())];
  // ticked runs parallel to rows, so the row check above covers it as well.
  if (role == Qt::CheckStateRole && index.column() == 0)
    return ticked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
  // Entrants already in the roster are drawn in green, the others in black.
  if (role == Qt::ForegroundRole) return e.inRoster ? QColor(100, 192, 100) : QColor(0, 0, 0);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return QString::fromStdString(e.name);
    case 1: return QString::fromStdString(e.teamName);
    // Here any nonzero sex means female. NewPlayersFromEntrants stores it the other way round: 0
    // from the web becomes 1 in the player.
    case 2: return S(e.sex ? wpw::kFemale : wpw::kMale);
    case 3: return QString::fromStdString(e.tel);
    default: return QString::fromStdString(e.idCard);
  }
}

// Accepts nothing but the tick of the first column. A partly checked state counts as unticked.
bool CWebEntrantModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0 || size_t(index.row()) >= rows.size()) return false;
  ticked[size_t(index.row())] = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags CWebEntrantModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // Without this flag the view would not let the user toggle the box, and setData would not be
  // reached by a click.
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant CWebEntrantModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || size_t(section) >= headers_.size()) return {};
  return headers_[size_t(section)];
}

void CWebEntrantModel::Reset(std::vector<WebEntrant> list) {
  beginResetModel();
  rows = std::move(list);
  // Resized within the same reset, so no view can ask for the tick of a row that has none. Every
  // new list starts unticked.
  ticked.assign(rows.size(), false);
  endResetModel();
}

// Overwrites all ticks rather than adding to them. With three rows of which the second is in the
// roster, onlyNew ticks the first and third and unticks the second.
void CWebEntrantModel::TickAll(bool onlyNew) {
  for (size_t i = 0; i < rows.size(); ++i) ticked[i] = !onlyNew || !rows[i].inRoster;
  // An empty list has no last row to name in the signal.
  if (!rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

// ---------------------------------------------------------------- group page

namespace downname {

CGroupList::CGroupList(QWidget* parent) : QWizardPage(parent) {
  setObjectName("107");
  setTitle(S(wpw::kGroupPageCaption));
  auto* box = new QVBoxLayout(this);
  box->addWidget(MakeLabel(this, 2041, S(wpw::kChooseGroupLabel)));
  list_ = MakeList(this, &model_);
  box->addWidget(list_);
}

void CGroupList::initializePage() {
  // Qt calls this again if the wizard restarts. The flag is set before the request, so a failed
  // load is not repeated either; the list then stays empty and validatePage keeps the user on this
  // page.
  if (initialised_) return;
  initialised_ = true;
  list_->header()->resizeSection(0, 300);
  list_->header()->resizeSection(1, 50);
  std::vector<WebGroupEntry> groups;
  // The result can be ignored because a failed load adds no groups. Unlike the names, the groups
  // are fetched on the calling thread.
  LoadWebGroups({m_pWebRequest, m_pWebLoginName, m_pWebPasswd}, m_eventId, groups);
  model_.Reset(std::move(groups));
}

// Runs before Qt initialises the next page, which is why the name and id stored here are in place
// when CNameList starts its download.
bool CGroupList::validatePage() {
  const QModelIndexList sel = list_->selectionModel() ? list_->selectionModel()->selectedRows() : QModelIndexList();
  if (sel.isEmpty() || size_t(sel.front().row()) >= model_.rows.size()) {
    ui::MessageBox(pf::LoadStr(wpw::kChooseGroup));
    return false;
  }
  const WebGroupEntry& g = model_.rows[size_t(sel.front().row())];
  if (m_pNames) {
    m_pNames->m_groupName = g.groupName;
    m_pNames->m_groupId = g.event_group_id;
  }
  // Written as soon as the user moves on, so the caller's string keeps the identifier even if the
  // wizard is cancelled later.
  if (m_pGroupGuid) *m_pGroupGuid = g.event_group_guid;
  return true;
}

// ---------------------------------------------------------------- name page

CNameList::CNameList(QWidget* parent) : QWizardPage(parent), model_({1, 2, 3, 6, 7}, this) {
  setObjectName("10021");
  setTitle(S(wpw::kNamePageCaption));
  auto* box = new QVBoxLayout(this);
  heading_ = MakeLabel(this, 2041, S(wpw::kNameHeading));
  box->addWidget(heading_);
  list_ = MakeList(this, &model_);
  // One width per column of model_. They are set after MakeList because the header has no sections
  // to size until the model is attached.
  const int widths[] = {80, 200, 30, 80, 80};
  for (int i = 0; i < 5; ++i) list_->header()->resizeSection(i, widths[i]);
  box->addWidget(list_);
  auto* row = new QHBoxLayout;
  count_ = MakeLabel(this, 2036, S(wpw::kTotalLabel));
  row->addWidget(count_);
  row->addStretch();
  auto* all = new QPushButton(S(wpw::kTickAll), this);
  all->setObjectName("button1279");
  auto* fresh = new QPushButton(S(wpw::kTickNew), this);
  fresh->setObjectName("button1280");
  row->addWidget(all);
  row->addWidget(fresh);
  box->addLayout(row);
  connect(all, &QPushButton::clicked, this, [this] { model_.TickAll(false); });
  connect(fresh, &QPushButton::clicked, this, [this] { model_.TickAll(true); });
}

// Runs each time the user comes forward to this page, so going back and forward again downloads
// afresh and loses the ticks.
void CNameList::initializePage() {
  heading_->setText(QString::fromStdString(m_heading + "\n" + m_groupName));
  // Clears the previous group's entrants so they do not show under the new heading during the
  // wait.
  model_.Reset({});
  // The pages are fetched on the wait dialog's worker: a slow or misbehaving
  // platform must not freeze the window while the organiser waits.
  struct Job {
    // The worker receives only the address of this local job, so job must outlive it. Rows collect
    // here and not in the model, which belongs to the window's thread.
    WebDownLogin login;
    int groupId;
    CRosterIds roster;
    std::vector<WebEntrant> rows;
  } job{{m_pWebRequest, m_pWebLoginName, m_pWebPasswd}, m_groupId, CRosterIds(m_pRoster), {}};
  CWairDlg wait(unsigned(wpw::kDownloadingNames),
                [](void* a) {
                  auto* j = static_cast<Job*>(a);
                  // The result is not needed: after a cancel or a failure on a later page, the
                  // rows read so far stay in the job and are listed.
                  LoadAllWebNames(j->login, j->groupId, j->roster, j->rows);
                  return 0;
                },
                &job, this);
  wait.DoModal();
  model_.Reset(std::move(job.rows));
  count_->setText(QString::fromStdString(pf::Format(pf::LoadStr(wpw::kPersons).c_str(), model_.rowCount())));
}

bool CNameList::validatePage() {
  // Cleared first, so a refused attempt leaves the caller with null and not with a stale pointer.
  if (m_ppNewPlayers) *m_ppNewPlayers = nullptr;
  if (model_.rows.empty()) {
    ui::MessageBox(pf::LoadStr(wpw::kListEmpty));
    return false;
  }
  // The chain is built from the last row to the first: with A and C ticked among A, B, C it runs
  // C, then A. Null means nothing was ticked.
  player* chain = NewPlayersFromEntrants(model_.rows, model_.ticked, m_groupId);
  if (!chain) {
    ui::MessageBox(pf::LoadStr(wpw::kTickOne));
    return false;
  }
  // The caller takes ownership of the chain. Without a receiver it is deleted here, reading next
  // before each record goes.
  if (m_ppNewPlayers) {
    *m_ppNewPlayers = chain;
  } else {
    while (chain) {
      player* next = chain->next;
      delete chain;
      chain = next;
    }
  }
  return true;
}

}  // namespace downname

// ---------------------------------------------------------------- the wizard

CDownNameSheet::CDownNameSheet(CWebRequest* request, std::string* loginName, std::string* passwordDigest,
                               int eventId, player** newPlayers, player* roster, std::string& groupGuid,
                               const QString& caption, QWidget* parent)
    : CWizardSheet(caption, pf::LoadStr(wpw::kCancelDownload), parent) {
  // The sheet owns both pages but only borrows what its arguments point to, so the login strings,
  // roster and groupGuid must outlive it.
  setObjectName("CDownNameSheet");
  m_GroupList = new downname::CGroupList(this);
  m_NameList = new downname::CNameList(this);
  m_GroupList->m_eventId = eventId;
  m_GroupList->m_pWebPasswd = passwordDigest;
  m_GroupList->m_pWebLoginName = loginName;
  m_GroupList->m_pGroupGuid = &groupGuid;
  m_GroupList->m_pWebRequest = request;
  m_GroupList->m_pNames = m_NameList;
  m_NameList->m_pWebPasswd = passwordDigest;
  m_NameList->m_pWebLoginName = loginName;
  m_NameList->m_pRoster = roster;
  m_NameList->m_ppNewPlayers = newPlayers;
  m_NameList->m_pWebRequest = request;
  // The order of these calls sets the page order; the name page depends on the group chosen before
  // it.
  addPage(m_GroupList);
  addPage(m_NameList);
  resize(560, 460);
}

CDownNameSheet::CDownNameSheet(CWebRequest* request, std::string* loginName, std::string* passwordDigest,
                               int eventId, player** newPlayers, player* roster, std::string& groupGuid,
                               unsigned captionId, QWidget* parent)
    : CDownNameSheet(request, loginName, passwordDigest, eventId, newPlayers, roster, groupGuid, S(int(captionId)),
                     parent) {}

int RunDownNameSheet(CMainDataSever& dm, player* roster, const std::string& caption, player** newPlayers,
                     std::string& groupGuid, QWidget* parent) {
  // Returns like a cancelled wizard, without touching newPlayers or groupGuid.
  if (!dm.pSysParameter || !dm.pWebRequest) return IDCANCEL;
  CDownNameSheet sheet(dm.pWebRequest, &dm.WebLoginName, &dm.WebPasswd, dm.pSysParameter->event_id, newPlayers,
                       roster, groupGuid, QString::fromStdString(caption), parent);
  return sheet.DoModal();
}
