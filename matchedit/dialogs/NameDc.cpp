/*
 * Copies the entrants of one group into other groups of the competition file. CNameDc copies a
 * number range chosen for each target group, while CNameFp deals all entrants in turn to the
 * ticked groups. Both dialogs take their rows from NameDcTargets and keep list row i matched to
 * targets_[i]. Their OK handlers call CopyPlayersToGroups or DistributePlayers, which add the rows
 * in one transaction and call back after each one to move the progress bar. The groups' player
 * counts in memory change only after the commit.
 */
#include "NameDc.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "DlgUtil.h"
#include "datastore/DateBise.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

// ------------------------------------------------------------ the copy

void NameDcTarget::Recount() {
  // The number of entrants the range asks for: 5 to 8 gives 4, 0 to 8 gives 8, and 0 to 0 means
  // nothing is copied.
  if (start == 0 && end == 0) quota = 0;
  else quota = start != 0 ? end - start + 1 : end;
}

// Limits the start to `cap` and raises the end if needed, so start never passes end. With an end
// of 5 and a cap of 20, a value of 30 gives 20 to 20, a quota of 1.
void NameDcTarget::SetStart(int value, int cap) {
  start = std::min(value, cap);
  if (end < start) end = start;
  Recount();
}

// The mirror of SetStart: the end is limited and pulls the start down. With a start of 5, a value
// of 3 gives 3 to 3, and 0 clears the range.
void NameDcTarget::SetEnd(int value, int cap) {
  end = std::min(value, cap);
  if (start > end) start = end;
  Recount();
}

std::vector<NameDcTarget> NameDcTargets(fGroup* head, int currentGroupId) {
  std::vector<NameDcTarget> out;
  for (fGroup* g = head; g; g = g->next) {
    // Only groups with a negative doneBout and a ToopType of 0 can receive entrants, and the
    // source group itself is left out.
    if (g->doneBout >= 0 || g->ToopType != 0 || g->id == currentGroupId) continue;
    NameDcTarget t;
    // Points at the live group, whose playNum is raised after the commit, so the group list must
    // outlive the targets.
    t.group = g;
    t.existing = g->playNum;
    out.push_back(t);
  }
  return out;
}

namespace {

// The columns a copied entrant takes from its source row (when not null).
const char* const kCopied[] = {"iType", "name",     "troop",   "sex",     "TEL",     "bTroop",
                               "bSeeds", "IDNumber", "Native", "IRating", "RRating", "K"};

// Adds one copy of the current source row to `group` as `number`.
bool AddCopy(CDateBise& db, const DbRecordset& src, int group, int number) {
  // Column names, placeholders and parameters grow together; each addition must extend all three
  // in the same order, or values land in the wrong columns.
  std::string cols = "[MYGUID],[Group],[number],[bCompos]";
  std::string marks = "?,?,?,?";
  // The copy gets a GUID of its own and its number in the new group, not those of the source row.
  DbParams params{CDateBise::newGUID(), group, number, 0};
  for (const char* c : kCopied) {
    // A column that is absent or null in the source is left out of the INSERT, so the table's
    // default applies.
    if (src.FindField(c) < 0 || src.IsNull(c)) continue;
    cols += std::string(",[") + c + "]";
    marks += ",?";
    params.push_back(src.Value(c));
  }
  if (src.FindField("photo") >= 0 && !src.GetBlob("photo").empty()) {
    cols += ",[photo]";
    marks += ",?";
    params.push_back(src.Value("photo"));
  }
  return db.ExecuteSql("INSERT INTO achievement (" + cols + ") VALUES (" + marks + ")", params) != 0;
}

// Runs `work` in one transaction; the in-memory counts change only once the
// rows are stored.
int InTransaction(CDateBise& db, std::vector<NameDcTarget>& targets,
                  const std::function<int(std::vector<int>& added)>& work) {
  CDbTransaction tx(db);
  if (!tx.Active()) return -1;
  // Runs parallel to `targets`: added[i] counts the rows stored for targets[i].
  std::vector<int> added(targets.size(), 0);
  const int rows = work(added);
  // A negative result from `work` skips the commit, and the playNum counts are then left alone.
  if (rows < 0 || !tx.Commit()) return -1;
  for (size_t i = 0; i < targets.size(); ++i) targets[i].group->playNum += added[i];
  return rows;
}

}  // namespace

// Returns the number of rows added over all targets, or -1 when anything failed. A single failure
// ends the whole run, not just the target at hand.
int CopyPlayersToGroups(CDateBise& db, int groupId, std::vector<NameDcTarget>& targets,
                        const std::function<void()>& step) {
  return InTransaction(db, targets, [&](std::vector<int>& added) {
    int rows = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
      const NameDcTarget& t = targets[i];
      if (t.start == 0 && t.end == 0) continue;
      DbRecordset src;
      if (!db.ExctSql("SELECT * FROM achievement WHERE(([number]>=? And [number]<=?) AND ([Group]=?) "
                      "AND ([isDel]=0)) ORDER BY number",
                      {t.start, t.end, groupId}, src))
        return -1;
      // Copies are numbered on from the group's present count: with 12 existing, they become 13,
      // 14 and so on. Gaps in the source numbers are not carried over.
      int next = t.existing + 1;
      for (; !src.IsEOF(); src.MoveNext()) {
        if (!AddCopy(db, src, t.group->id, next++)) return -1;
        ++added[i];
        ++rows;
        if (step) step();
      }
    }
    return rows;
  });
}

// Deals the group's entrants in number order, one to each ticked target per round. Returns the
// rows added, 0 when nothing is ticked or the group is empty, or -1 on failure.
int DistributePlayers(CDateBise& db, int groupId, std::vector<NameDcTarget>& targets,
                      const std::function<void()>& step) {
  // The dealing loop below moves to the next entrant only at a ticked target, so without one it
  // would never end.
  if (std::none_of(targets.begin(), targets.end(), [](const NameDcTarget& t) { return t.ticked; })) return 0;
  // Dealing raises the quotas as it goes; this copy allows them to be put back if the transaction
  // fails.
  std::vector<int> quota(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) quota[i] = targets[i].quota;
  const int rows = InTransaction(db, targets, [&](std::vector<int>& added) {
    DbRecordset src;
    if (!db.ExctSql("SELECT * FROM achievement WHERE(([Group]=?) AND ([isDel]=0)) ORDER BY number",
                    {groupId}, src))
      return -1;
    int rows = 0;
    while (!src.IsEOF()) {
      // With five entrants and two ticked groups, the first gets entrants 1, 3 and 5 and the
      // second 2 and 4. The end check here stops a round partway.
      for (size_t i = 0; i < targets.size() && !src.IsEOF(); ++i) {
        NameDcTarget& t = targets[i];
        if (!t.ticked) continue;
        ++t.quota;
        // The quota has just been raised, so with 10 existing and a quota of 0 before, the first
        // copy gets number 11.
        if (!AddCopy(db, src, t.group->id, t.existing + t.quota)) return -1;
        ++added[i];
        ++rows;
        if (step) step();
        src.MoveNext();
      }
    }
    return rows;
  });
  if (rows < 0)  // the quotas stay as they were, like the file
    for (size_t i = 0; i < targets.size(); ++i) targets[i].quota = quota[i];
  return rows;
}

// ------------------------------------------------------------ the list

namespace {
// Only the start and end columns edit, through a digits-only field.
class RangeDelegate : public QStyledItemDelegate {
 public:
  explicit RangeDelegate(CEditList_NaneDC* list) : QStyledItemDelegate(list), list_(list) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& i) const override {
    // Returning no editor blocks the other columns, although the editable flag covers the whole
    // row.
    if (i.column() != 2 && i.column() != 3) return nullptr;
    auto* e = dlg::Named(new QLineEdit(parent), 1325);
    e->setValidator(new QIntValidator(0, 99999, e));
    e->setAlignment(Qt::AlignRight);
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& i) const override {
    auto* e = static_cast<QLineEdit*>(editor);
    e->setText(i.data().toString());
    e->selectAll();
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& i) const override {
    // Leaves the model untouched and only reports the text; CNameDc::OnEditEnded limits the value
    // and rewrites the row.
    emit list_->editEnded(i.row(), i.column(), static_cast<QLineEdit*>(editor)->text());
  }

 private:
  CEditList_NaneDC* list_;
};

// A name that is empty after trimming is replaced by a resource text.
QString GroupName(const fGroup* g) {
  const std::string name = dlg::Trimmed(dlg::Q(g->name));
  return dlg::Q(name.empty() ? pf::LoadStr(33) : name);
}

// "可分配数", the progress bar (hidden until the work starts), OK and Cancel.
void AddFooter(QDialog* d, QVBoxLayout* lay, QLineEdit*& assignable, QProgressBar*& progress) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(dlg::Str(64938), d));
  assignable = dlg::Named(new QLineEdit("0", d), 3109);
  row->addWidget(assignable);
  lay->addLayout(row);
  progress = dlg::Named(new QProgressBar(d), 1140);
  progress->hide();
  lay->addWidget(progress);
  dlg::AddOkCancel(d, lay);
}

// `items` picks columns by index into the captions and kWidths, so values must lie within 0 to 4.
// {0, 1, 4} gives three columns 200, 65 and 55 wide, with the quota shown in column 2.
QTreeWidget* TargetList(QTreeWidget* list, const std::vector<int>& items) {
  std::vector<std::string> names;
  SplitString(names, pf::LoadStr(91), ',');
  static const int kWidths[5] = {200, 65, 60, 60, 55};
  QStringList captions;
  for (int i : items) captions << (i < static_cast<int>(names.size()) ? dlg::Q(names[i]) : QString());
  list->setHeaderLabels(captions);
  for (size_t c = 0; c < items.size(); ++c) list->setColumnWidth(static_cast<int>(c), kWidths[items[c]]);
  list->setRootIsDecorated(false);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}
}  // namespace

CEditList_NaneDC::CEditList_NaneDC(QWidget* parent) : QTreeWidget(parent) {
  setItemDelegate(new RangeDelegate(this));
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
}

// ------------------------------------------------------------ CNameDc

CNameDc::CNameDc(fGroup* groups, int currentGroupId, CDateBise* db, QWidget* parent)
    : QDialog(parent), groupId_(currentGroupId), db_(db), targets_(NameDcTargets(groups, currentGroupId)) {
  setObjectName("CNameDc");
  setWindowTitle(dlg::Str(64936));
  resize(500, 420);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(dlg::Str(64937), this));
  list_ = dlg::Named(new CEditList_NaneDC(this), 3106);
  TargetList(list_, {0, 1, 2, 3, 4});
  lay->addWidget(list_, 1);
  for (size_t i = 0; i < targets_.size(); ++i) {
    auto* item = new QTreeWidgetItem(list_);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    for (int c = 1; c < 5; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ShowRow(static_cast<int>(i));
  }
  connect(list_, &CEditList_NaneDC::editEnded, this, &CNameDc::OnEditEnded);
  AddFooter(this, lay, assignable_, progress_);
}

void CNameDc::SetAssignable(int count) { assignable_->setText(QString::number(count)); }

// Read afresh at each edit, so a changed count limits later entries but not ranges already set.
// Text that is not a number counts as 0.
int CNameDc::Cap() const { return assignable_->text().toInt(); }

void CNameDc::ShowRow(int i) {
  QTreeWidgetItem* item = list_->topLevelItem(i);
  const NameDcTarget& t = targets_[i];
  item->setText(0, GroupName(t.group));
  item->setText(1, QString::number(t.existing));
  item->setText(2, QString::number(t.start));
  item->setText(3, QString::number(t.end));
  item->setText(4, QString::number(t.quota));
}

void CNameDc::OnEditEnded(int item, int column, const QString& text) {
  if (item < 0 || item >= static_cast<int>(targets_.size())) return;
  const int value = static_cast<int>(pf::ParseInt(text.toStdString()));
  if (column == 2) targets_[item].SetStart(value, Cap());
  else if (column == 3) targets_[item].SetEnd(value, Cap());
  // The whole row is redrawn, because limiting one end may have changed the other end and the
  // quota too.
  ShowRow(item);
}

void CNameDc::accept() {
  // Taking the focus from an open cell editor makes it commit, so a range still being typed counts
  // in the total.
  list_->setFocus();
  int total = 0;
  for (const NameDcTarget& t : targets_) total += t.quota;
  // With nothing to copy or no open database, the dialog just stays open.
  if (total <= 0 || !db_ || !db_->pConn) return;
  progress_->setRange(0, total);
  progress_->setValue(0);
  progress_->show();
  if (CopyPlayersToGroups(*db_, groupId_, targets_, [this] { progress_->setValue(progress_->value() + 1); }) < 0)
    return;  // reported; nothing was added
  QDialog::accept();
}

// ------------------------------------------------------------ CNameFp

CNameFp::CNameFp(fGroup* groups, int currentGroupId, CDateBise* db, QWidget* parent)
    : QDialog(parent), groupId_(currentGroupId), db_(db), targets_(NameDcTargets(groups, currentGroupId)) {
  setObjectName("CNameFp");
  setWindowTitle(dlg::Str(64939));
  resize(420, 400);
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(dlg::Str(64940), this));
  list_ = dlg::Named(new QTreeWidget(this), 3106);
  TargetList(list_, {0, 1, 4});
  lay->addWidget(list_, 1);
  for (const NameDcTarget& t : targets_) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, GroupName(t.group));
    item->setText(1, QString::number(t.existing));
    item->setText(2, QString::number(t.quota));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setCheckState(0, Qt::Unchecked);
  }
  AddFooter(this, lay, assignable_, progress_);
  // The button is looked up by object name, so this must come after AddFooter has created it.
  findChild<QWidget*>("1")->setProperty("text", dlg::Str(64941));
}

void CNameFp::SetAssignable(int count) { assignable_->setText(QString::number(count)); }

void CNameFp::accept() {
  bool any = false;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    // The ticks live only in the list until OK; this carries them into the targets that
    // DistributePlayers reads.
    targets_[i].ticked = list_->topLevelItem(i)->checkState(0) == Qt::Checked;
    any = any || targets_[i].ticked;
  }
  if (!any) {
    ui::MessageBox(pf::LoadStr(64942), "", MB_OK | MB_ICONWARNING);
    return;
  }
  if (!db_ || !db_->pConn) return;
  progress_->setRange(0, assignable_->text().toInt());
  progress_->setValue(0);
  progress_->show();
  const int rows = DistributePlayers(*db_, groupId_, targets_, [this] { progress_->setValue(progress_->value() + 1); });
  if (rows <= 0) return;  // no players, or a failure (reported): nothing added
  // DistributePlayers raised the quotas, so the column is refreshed before the message appears and
  // the dialog closes.
  for (int i = 0; i < list_->topLevelItemCount(); ++i)
    list_->topLevelItem(i)->setText(2, QString::number(targets_[i].quota));
  ui::MessageBox(pf::LoadStr(64943), "", MB_OK | MB_ICONINFORMATION);
  QDialog::accept();
}
