#include "SeleGroup.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/records.h"
#include "platform/strings.h"

namespace {
QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

bool Listed(const fGroup* g, int kind) {
  if (kind == 0) return g->ToopType == 0;
  if (kind == 1) return g->ToopType > 0;
  return true;
}
}  // namespace

CSeleGroup::CSeleGroup(fGroup* groups, CDateBise* db, int groupKind, QWidget* parent)
    : QDialog(parent), groups_(groups), db_(db), kind_(groupKind) {
  setObjectName("CSeleGroup");
  setWindowTitle(Str(64500));
  auto* lay = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("1142");
  lay->addWidget(list_);
  for (fGroup* g = groups_; g; g = g->next) {
    if (!Listed(g, kind_)) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(g->name).trimmed(), list_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(g->bTroop ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, g->id);
  }
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(Str(64501), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(Str(64502), QDialogButtonBox::RejectRole);
  ok->setObjectName("1");
  cancel->setObjectName("2");
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box);
}

void CSeleGroup::accept() {
  std::vector<std::pair<fGroup*, int>> marks;
  int row = 0;
  for (fGroup* g = groups_; g; g = g->next) {
    if (!Listed(g, kind_)) continue;
    QListWidgetItem* item = list_->item(row++);
    marks.emplace_back(g, item && item->checkState() == Qt::Checked ? 1 : 0);
  }
  if (db_ && db_->pConn) {
    CDbTransaction tx(*db_);
    if (!tx.Active()) return;  // reported; the dialog stays open
    for (const auto& [g, on] : marks)
      if (!db_->ExecuteSql("UPDATE [Group] SET [bTroop]=? WHERE((id=?))", {on ? -1 : 0, g->id}))
        return;  // reported; rolled back, nothing changed
    if (!tx.Commit()) return;
  }
  for (const auto& [g, on] : marks) g->bTroop = on;
  QDialog::accept();
}
