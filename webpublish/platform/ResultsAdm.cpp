/*
 * Lists the results tables published on the platform and deletes the ticked ones; a small second
 * dialog edits a name. The list is fetched when the dialog is first shown, for one group, for the
 * event, or for all groups followed by the event. Each row owns a heap-allocated CItemInfo,
 * reachable only through the row's data, and its ids drive the later delete request. Requests go
 * through CLinkVantora, with the login done beforehand.
 */
#include "webpublish/ResultsAdm.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "webpublish/LinkVantora.h"
#include "webpublish/WebRequest.h"
#include "wpjson.h"
#include "wplink.h"
#include "wpstrings.h"

using wp::detail::JsonInt;
using wp::detail::MemberText;

namespace {
constexpr int kMaxName = 200;
constexpr int kInfoRole = Qt::UserRole + 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The role holds an untyped pointer, so the cast is right only for rows filled by AddItem. A null
// item gives null.
CResultsAdm::CItemInfo* InfoOf(QTreeWidgetItem* item) {
  return item ? static_cast<CResultsAdm::CItemInfo*>(item->data(0, kInfoRole).value<void*>()) : nullptr;
}
}  // namespace

CResultsNameEdit::CResultsNameEdit(QWidget* parent) : QDialog(parent) {
  setObjectName("CResultsNameEdit");
  setWindowTitle(Q(pf::LoadStr(wp::ids::kNameCaption)));
  auto* box = new QVBoxLayout(this);
  box->addWidget(new QLabel(Q(pf::LoadStr(wp::ids::kNameLabel)), this));
  edit_ = new QLineEdit(this);
  edit_->setObjectName("1011");
  edit_->setMaxLength(kMaxName);
  box->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(Q(pf::LoadStr(wp::ids::kOk)), QDialogButtonBox::AcceptRole);
  ok->setObjectName("1");
  ok->setDefault(true);
  buttons->addButton(Q(pf::LoadStr(wp::ids::kCancel)), QDialogButtonBox::RejectRole)->setObjectName("2");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  box->addWidget(buttons);
}

// The member name is both input and output: it fills the field and is overwritten only on OK, so
// Cancel leaves it as it was.
int CResultsNameEdit::DoModal() {
  edit_->setText(Q(name));
  if (exec() != QDialog::Accepted) return 0;
  name = edit_->text().toStdString();
  return 1;
}

CResultsAdm::CResultsAdm(CMainDataSever* dm, int event, bool all, QWidget* parent)
    : QDialog(parent), pDataSever(dm), bAll(all), bEvent(event) {
  setObjectName("CResultsAdm");
  setWindowTitle(Q(pf::LoadStr(wp::ids::kResultsCaption)));
  auto* box = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName("1049");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  std::vector<std::string> columns;
  SplitString(columns, pf::LoadStr(wp::ids::kResultsColumns), ';');
  QStringList headers;
  for (const auto& c : columns) headers << Q(c);
  list_->setHeaderLabels(headers);
  list_->setColumnWidth(0, 200);
  list_->setColumnWidth(1, 200);
  list_->headerItem()->setTextAlignment(1, Qt::AlignRight);
  box->addWidget(list_);
  auto* row = new QHBoxLayout;
  auto* del = new QPushButton(Q(pf::LoadStr(wp::ids::kDelete)), this);
  del->setObjectName("1005");
  auto* close = new QPushButton(Q(pf::LoadStr(wp::ids::kClose)), this);
  close->setObjectName("2");
  row->addStretch();
  row->addWidget(del);
  row->addWidget(close);
  box->addLayout(row);
  connect(del, &QPushButton::clicked, this, [this] { OnDel(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

CResultsAdm::~CResultsAdm() { DelData(); }

int CResultsAdm::DoModal() {
  const int r = exec();
  DelData();
  return r == QDialog::Accepted ? IDOK : IDCANCEL;
}

// A dialog can receive several show events; loaded_ keeps later ones from adding the same rows
// again.
void CResultsAdm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!loaded_) Load();
}

void CResultsAdm::Load() {
  // Set before the requests, so a show event that arrives while they run cannot start a second
  // load.
  loaded_ = true;
  if (!pDataSever) return;
  if (bAll) {
    // The first group that fails ends the whole load, including the event's own tables. A group
    // without a platform id returns true and does not stop it.
    for (fGroup* g = pDataSever->GroupHead; g; g = g->next)
      if (!getGroupRlist(g, 0)) return;
    getGroupRlist(nullptr, 1);
    return;
  }
  getGroupRlist(pDataSever->pSysParameter ? pDataSever->pSysParameter->pCurGroup : nullptr, bEvent);
}

bool CResultsAdm::getGroupRlist(fGroup* group, int event) {
  if (!pDataSever || !pDataSever->pWebRequest) return false;
  SysParameter* sys = pDataSever->pSysParameter;
  CLinkVantora link(pDataSever, true);
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  // An event or group that is missing yields id 0, which the next test treats as nothing to list,
  // not as an error.
  const int id = event ? (sys ? sys->event_id : 0) : (group ? group->Match.event_group_id : 0);
  if (id < 1) return true;
  Json::Value extra(Json::objectValue);
  extra["id"] = pf::Format("%d", id);
  Json::Value answer;
  // The login was done above, so SendAct is told not to repeat it. Any non-zero code is a failure
  // whose text Fail has already handled.
  if (link.SendAct(event ? "eventRList" : "groupRList", nullptr, true, answer, &extra, "", false)) return false;
  int result = 0;
  if (!wp::ResultCode(answer, result)) return false;
  if (result != 0) {
    if (result == 1) pDataSever->WebPasswd.clear();
    link.Fail(0, MemberText(answer, "msg"));
    return false;
  }
  for (const Json::Value& e : answer["data"]) {
    auto* info = new CItemInfo;
    info->bEvent = event ? 1 : 0;
    info->platformId = id;
    info->tableId = JsonInt(e["id"]);
    // group cannot be null here when event is 0, because a null group gave id 0 and returned
    // earlier. Group tables are listed as "group name-title", event tables by title alone.
    info->name = (event ? std::string() : group->name + "-") + MemberText(e, "title");
    info->published = MemberText(e, "createTime");
    AddItem(info);
  }
  return true;
}

bool CResultsAdm::del_groupR(int tableId, bool event) {
  if (!pDataSever || !pDataSever->pWebRequest) return false;
  CLinkVantora link(pDataSever, true);
  if (!pDataSever->pWebRequest->UseLogin(pDataSever->WebLoginName, pDataSever->WebPasswd, 0)) return false;
  const std::string payload = pf::Format("%d", tableId);
  Json::Value answer;
  if (link.SendAct(event ? "del_eventR" : "del_groupR", &payload, false, answer, nullptr, "", false)) return false;
  int result = 0;
  // An answer without a result code counts as deleted, unlike in getGroupRlist, where it ends the
  // listing.
  if (!wp::ResultCode(answer, result) || result == 0) return true;
  if (result == 1) pDataSever->WebPasswd.clear();
  link.Fail(0, MemberText(answer, "msg"));
  return false;
}

void CResultsAdm::AddItem(CItemInfo* info) {
  auto* item = new QTreeWidgetItem(list_);
  item->setText(0, Q(info->name));
  item->setText(1, Q(info->published));
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Unchecked);
  // Only the address is stored. Qt does not free what a void pointer refers to, so whoever removes
  // the row must also delete the info.
  item->setData(0, kInfoRole, QVariant::fromValue<void*>(info));
}

// Safe to call twice: DoModal empties the list and the destructor then finds no rows. Taking an
// item out of the tree passes its ownership to the caller, hence both deletes.
void CResultsAdm::DelData() {
  if (!list_) return;
  while (list_->topLevelItemCount() > 0) {
    QTreeWidgetItem* item = list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    delete InfoOf(item);
    delete item;
  }
}

void CResultsAdm::OnDel() {
  if (!pDataSever) return;
  CLinkVantora link(pDataSever, true);
  // Bottom-up, so that removed rows leave the rows still to visit in place.
  for (int i = list_->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    CItemInfo* info = InfoOf(item);
    if (!info || item->checkState(0) != Qt::Checked) continue;
    // A table the platform did not delete stays listed.
    if (!del_groupR(info->tableId, info->bEvent != 0)) return;
    // After each deletion setCache is called with the action that publishes such tables and the id
    // they belong to. If it fails, the loop ends and the remaining ticked rows are not processed.
    if (!link.setCache(info->bEvent ? "eventR" : "groupR", info->platformId)) return;
    // The info pointer was read from the row earlier, so it is still valid after the row is gone.
    delete list_->takeTopLevelItem(i);
    delete info;
  }
  // Reached when no step failed, even if no row was ticked; the event id is 0 when there is no
  // event.
  link.setCache("event", pDataSever->pSysParameter ? pDataSever->pSysParameter->event_id : 0);
}
