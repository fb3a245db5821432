// The group import dialog.
#include "eventsetup/LoadGroup.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <json/json.h>

#include <map>

#include "eventsetup/GroupCopy.h"
#include "matchedit/records.h"
#include "matchedit/systems.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/json.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "webpublish/WebRequest.h"

namespace es {
namespace {

enum : int {
  kStrColumns = 40,  // "名称,比赛方法"
  kStrUnnamed = 33,
  kStrServiceError = 328,
  kStrTexts = 63311,  // ';' caption, OK, Cancel, list label, status format
};
// Positions in the kStrTexts string once it is split at ';', so their order must follow the order
// of its parts.
enum { kTxCaption, kTxOk, kTxCancel, kTxLabel, kTxStatus };

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Loads and splits the string again on each call. A position past the last part gives an empty
// text instead of an out-of-range read.
std::string Text(size_t i) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(kStrTexts), ';');
  return i < parts.size() ? parts[i] : std::string();
}

// Text of nothing but blanks gives an empty string. For "  A b \n" the first kept index is 2 and
// the last is 4, so 4 - 2 + 1 = 3 characters, "A b", remain.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

// The target database and the two list pointers are borrowed. The worker and the calls it queues
// use them after the constructor returns, so they must outlive the dialog.
CLoadGroup::CLoadGroup(const std::string& path, CDateBise* target, fGroup** groupHead, fGroup** groupTail,
                       QWidget* parent)
    : QDialog(parent), sourcePath_(path), targetDb_(target), head_(groupHead), tail_(groupTail) {
  setObjectName("1039");
  setWindowTitle(Q(Text(kTxCaption)));
  // Read only and uncompacted: importing from a file must leave it as it is.
  auto conn = std::make_shared<DbConnection>();
  if (conn->Open(path, true)) {
    sourceDb_.SetConn(conn);
    sourceDb_.FilePath = path;
  } else {
    // The dialog is built even when the file did not open. FillGroupList then leaves the list
    // empty, and OK with nothing ticked simply closes.
    sourceDb_.SetConn(conn);
    sourceDb_.ReportErrors(path);
  }

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(Q(Text(kTxLabel)), this));
  list_ = new QTreeWidget(this);
  list_->setObjectName("1142");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  std::vector<std::string> cols;
  SplitString(cols, pf::LoadStr(kStrColumns), ',');
  QStringList headers;
  for (const std::string& c : cols) headers << Q(c);
  list_->setHeaderLabels(headers);
  list_->setColumnWidth(0, 152);
  list_->setColumnWidth(1, 200);
  lay->addWidget(list_, 1);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("1140");
  progress_->hide();
  lay->addWidget(progress_);
  status_ = new QLabel(this);
  status_->setObjectName("1159");
  lay->addWidget(status_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton(Q(Text(kTxOk)), this);
  ok_->setObjectName("1");
  // Push buttons in a QDialog are auto-default unless told otherwise, which would let Enter press
  // them.
  ok_->setAutoDefault(false);
  cancel_ = new QPushButton(Q(Text(kTxCancel)), this);
  cancel_->setObjectName("2");
  cancel_->setAutoDefault(false);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  lay->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, &CLoadGroup::OnOK);
  connect(cancel_, &QPushButton::clicked, this, &CLoadGroup::reject);
  FillGroupList();
}

// The join comes first because the worker reads sourceDb_, and destroying a std::thread that is
// still joinable ends the program.
CLoadGroup::~CLoadGroup() {
  if (worker_.joinable()) worker_.join();
  sourceDb_.CloseMDB(true);
}

void CLoadGroup::FillGroupList() {
  if (!sourceDb_.pConn || !sourceDb_.pConn->IsOpen()) return;
  // Two-game matches are a setting of the group's parameters (a file of an
  // older version may not have it).
  std::map<int, int> multibureau;
  {
    DbRecordset params;
    // If the query fails or the column is absent the map stays empty, and the groups below keep
    // the default Multibureau.
    if (sourceDb_.ExctSql("SELECT * FROM [GroupParameter] ", params) &&
        sourceDb_.FindField(params, "Multibureau") >= 0)
      for (; !params.IsEOF(); params.MoveNext()) multibureau[params.GetInt("Group")] = params.GetInt("Multibureau");
  }
  DbRecordset rs;
  if (!sourceDb_.ExctSql("SELECT * FROM [Group] ", rs)) return;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string name = Trim(rs.GetString("name"));
    if (name.empty()) name = pf::LoadStr(kStrUnnamed);
    // Named as the group manager names it.
    fGroup system;
    system.BpType = static_cast<short>(rs.GetInt("BpType"));
    system.BsType = static_cast<short>(rs.GetInt("BsType"));
    system.ToopType = static_cast<short>(rs.GetInt("ToopType"));
    if (const auto m = multibureau.find(rs.GetInt("id")); m != multibureau.end())
      system.Match.Multibureau = static_cast<decltype(system.Match.Multibureau)>(m->second);
    const std::string method = GroupSystemName(system);
    auto* item = new QTreeWidgetItem(list_, QStringList{Q(name), Q(method)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    // OnOK reads this id back from the ticked rows and passes it to CopyGroup.
    item->setData(0, Qt::UserRole, rs.GetInt("id"));
  }
}

// True lets DoModal open the dialog. That covers files with no account to check as well as an
// account for which the service answers result 0.
bool CLoadGroup::CheckAccount() {
  if (!sourceDb_.pConn || !sourceDb_.pConn->IsOpen()) return true;
  DbRecordset rs;
  // A file without a competition record, or one that cannot be read, has
  // no account to check.
  if (!sourceDb_.FindFromName("SysParameter") || !sourceDb_.ExctSql("SELECT * FROM [SysParameter] ", rs) ||
      rs.IsEOF())
    return true;
  std::string account = Trim(rs.GetString("webLoginName"));
  if (account.empty()) return true;

  CWebRequest web;
  std::string digest;
  if (!web.UseLogin(account, digest, 1)) return false;
  Json::Value body(Json::objectValue);
  body["u"] = account;
  body["p"] = digest;
  body["act"] = "checklogin";
  const Json::Value reply = web.Get(body, "", 20000, false);
  if (reply.isNull() || (reply.isInt() && pf::json::AsInt(reply) == 0)) {
    ui::MessageBox(pf::LoadStr(kStrServiceError));
    return false;
  }
  // isObject is tested first because JsonCpp does not allow a key lookup on a number, string or
  // array. An absent "result" reads as null and so also ends here.
  if (!reply.isObject() || !reply["result"].isInt()) {
    ui::MessageBox(pf::LoadStr(kStrServiceError));
    return false;
  }
  if (pf::json::Int(reply, "result", -1) == 0) return true;
  ui::MessageBox(pf::json::String(reply, "msg"));
  return false;
}

// Gives 0 when the account check refuses, 1 after an import has run to its end, and 2 on cancel or
// when OK was pressed with nothing ticked.
int CLoadGroup::DoModal() {
  if (!CheckAccount()) return 0;
  return exec() == QDialog::Accepted ? 1 : 2;
}

void CLoadGroup::OnOK() {
  if (running_) return;
  std::vector<int> ids;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    if (item->checkState(0) == Qt::Checked) ids.push_back(item->data(0, Qt::UserRole).toInt());
  }
  if (ids.empty()) {
    QDialog::reject();
    return;
  }
  // Set before the thread starts; from here until the worker's last queued call, reject and
  // closeEvent refuse to close the dialog.
  running_ = true;
  ok_->setEnabled(false);
  cancel_->setEnabled(false);
  list_->setEnabled(false);
  progress_->show();
  // Assigning to a std::thread that is still joinable would end the program.
  if (worker_.joinable()) worker_.join();
  // The ids are captured by value because the local vector is gone once OnOK returns.
  worker_ = std::thread([this, ids] { ImportWorker(ids); });
}

// Runs on the worker thread. Widgets and the group list are touched only through calls queued to
// the UI thread, which run in the order posted, so every LinkTail is done before the closing
// accept.
void CLoadGroup::ImportWorker(std::vector<int> ids) {
  const int ticked = static_cast<int>(ids.size());
  CGroupCopy copy(sourceDb_, *targetDb_);
  copy.Progress = [this](int position, int count) {
    QMetaObject::invokeMethod(
        this,
        [this, position, count] {
          progress_->setRange(0, count);
          progress_->setValue(position);
        },
        Qt::QueuedConnection);
  };
  int index = 1;
  for (int id : ids) {
    // With three ticked groups the numbers run 1 and 3, 2 and 3, 3 and 3.
    const QString text = Q(pf::Format(Text(kTxStatus).c_str(), index++, ticked));
    QMetaObject::invokeMethod(
        this,
        [this, text] {
          status_->setText(text);
          emit statusChanged(text);
        },
        Qt::QueuedConnection);
    // A null result skips this group only and the loop goes on, so an accepted dialog does not
    // mean that each ticked group was added.
    fGroup* g = copy.CopyGroup(id);
    if (!g) continue;
    // The group list belongs to the UI thread.
    QMetaObject::invokeMethod(
        this, [this, g] { LinkTail(*head_, *tail_, g); }, Qt::QueuedConnection);
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared on the UI thread, where the other methods test it, so the flag needs no lock.
        running_ = false;
        QDialog::accept();
      },
      Qt::QueuedConnection);
}

// Cancel arrives here too. Closing during an import could lead to the destructor, which would
// block the UI thread until the worker ends.
void CLoadGroup::reject() {
  if (running_) return;
  QDialog::reject();
}

void CLoadGroup::closeEvent(QCloseEvent* e) {
  if (running_) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void CLoadGroup::keyPressEvent(QKeyEvent* e) {
  // Enter and Escape never close the dialog.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    // Returning here bypasses QDialog's own handling, in which Enter clicks the default button and
    // Escape calls reject.
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

}  // namespace es
