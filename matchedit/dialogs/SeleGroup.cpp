/*
 * Lets the user mark groups in a linked list of fGroup records. The constructor turns each group
 * that passes Listed() into one row, and accept() walks the same list with the same filter, so a
 * row finds its group purely by position. The list must therefore not change while the dialog is
 * open.
 */
#include "SeleGroup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "DlgUtil.h"
#include "datastore/DateBise.h"
#include "matchedit/records.h"
#include "matchedit/systems.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {
QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// A negative ToopType passes neither kind 0 nor kind 1; such a group shows only under the other
// kinds, which filter nothing.
bool Listed(const fGroup* g, int kind) {
  if (kind == 0) return g->ToopType == 0;
  if (kind == 1) return g->ToopType > 0;
  return true;
}

// BoutExit wins over the bout count. A negative doneBout has a text of its own; otherwise it is
// shown one higher, so 0 reads as 1.
std::string StateText(const fGroup* g) {
  if (g->BoutExit) return pf::LoadStr(41);
  if (g->doneBout < 0) return pf::LoadStr(42);
  return pf::Format(pf::LoadStr(43).c_str(), g->doneBout + 1);
}
}  // namespace

CSeleGroup::CSeleGroup(fGroup* groups, CDateBise* db, int groupKind, QWidget* parent)
    : QDialog(parent), groups_(groups), db_(db), kind_(groupKind) {
  setObjectName("CSeleGroup");
  setWindowTitle(Str(64500));
  resize(460, 380);
  auto* lay = new QVBoxLayout(this);
  list_ = new QTreeWidget(this);
  list_->setObjectName("1142");
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(58), ',');
  QStringList captions;
  // Takes the first, second, third and fifth names from the string. A short string gives blank
  // captions, so there are still four columns.
  for (size_t i : {0u, 1u, 2u, 4u}) captions << (i < names.size() ? dlg::Q(names[i]) : QString());
  list_->setHeaderLabels(captions);
  for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, 100);
  lay->addWidget(list_);
  for (fGroup* g = groups_; g; g = g->next) {
    if (!Listed(g, kind_)) continue;
    auto* item = new QTreeWidgetItem(list_);
    const std::string name = dlg::Trimmed(dlg::Q(g->name));
    item->setText(0, dlg::Q(name.empty() ? pf::LoadStr(33) : name));
    item->setText(1, dlg::Q(GroupSystemName(*g)));
    item->setText(2, dlg::Q(StateText(g)));
    item->setText(3, dlg::Q(pf::Format("%04d/%02d/%02d - %04d/%02d/%02d", g->StartTime.wYear,
                                       g->StartTime.wMonth, g->StartTime.wDay, g->EndTime.wYear,
                                       g->EndTime.wMonth, g->EndTime.wDay)));
    item->setCheckState(0, g->bTroop ? Qt::Checked : Qt::Unchecked);
    item->setData(0, Qt::UserRole, g->id);
  }
  auto* all = dlg::Named(new QCheckBox(dlg::Str(64932), this), 3027);
  connect(all, &QCheckBox::clicked, this, [this](bool on) {
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
      list_->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  });
  lay->addWidget(all);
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
  // The row number advances only for listed groups. With kind 0 and ToopType values 0, 2, 0, row 0
  // is the first group and row 1 the third.
  for (fGroup* g = groups_; g; g = g->next) {
    if (!Listed(g, kind_)) continue;
    QTreeWidgetItem* item = list_->topLevelItem(row++);
    marks.emplace_back(g, item && item->checkState(0) == Qt::Checked ? 1 : 0);
  }
  if (db_ && db_->pConn) {
    CDbTransaction tx(*db_);
    if (!tx.Active()) return;  // reported; the dialog stays open
    // A set mark is stored as -1 but kept in memory as 1, so test bTroop for non-zero rather than
    // for one value.
    for (const auto& [g, on] : marks)
      if (!db_->ExecuteSql("UPDATE [Group] SET [bTroop]=? WHERE((id=?))", {on ? -1 : 0, g->id}))
        return;  // reported; rolled back, nothing changed
    if (!tx.Commit()) return;
  }
  // Reached only after a successful commit or with no open connection, so a failed write leaves
  // the records as they were.
  for (const auto& [g, on] : marks) g->bTroop = on;
  QDialog::accept();
}
