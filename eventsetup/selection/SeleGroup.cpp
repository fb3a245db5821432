// The group manager dialog over the data manager's group list.
#include "eventsetup/SeleGroup.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>
#include <vector>

#include "eventsetup/GroupEditing.h"
#include "eventsetup/GroupManager.h"
#include "eventsetup/LoadGroup.h"
#include "eventsetup/SelectionHooks.h"
#include "eventsetup/SysSet.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

enum : int {
  kStrNoSelection = 7,
  kStrOpenNotDeletable = 9,
  kStrConfirmDelete = 10,
  kStrDeleteCaption = 59,
  kStrPublishedDelete = 62558,
  kStrDeleteWithRounds = 70203,
  kStrDeleteWithEntrants = 70204,
  kStrGroupTotal = 71063,
  kStrFileFilter = 56,
  kStrTexts = 63310,  // ';' caption, buttons, label
};
// These are positions in the ';' text of kStrTexts, from 0 for the caption to 10 for the total, so
// their order must match the order of its parts.
enum { kTxCaption, kTxOpen, kTxCancel, kTxAdd, kTxDelete, kTxImport, kTxUp, kTxDown, kTxHelp, kTxLabel, kTxTotal };

// Item data under this role holds the row's fGroup pointer as void*. The item does not own the
// group, so a row must not be read after its group is freed.
constexpr int kGroupRole = Qt::UserRole + 1;
constexpr unsigned long kHelpTopic = 100000002;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Splits the whole text on each call; a part the text does not have gives an empty string.
std::string Text(size_t i) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(kStrTexts), ';');
  return i < parts.size() ? parts[i] : std::string();
}

// The 48 x 48 images of the nine game kinds, and the same with the mark of
// the open group.
QIcon KindIcon(int kind, bool open) {
  static const char* const glyphs[] = {"象", "围", "国", "五", "军", "跳", "桥", "扑", "其"};
  static const QColor colours[] = {QColor(192, 64, 48),  QColor(48, 48, 48),   QColor(64, 96, 160),
                                   QColor(48, 128, 64),  QColor(128, 96, 32),  QColor(160, 64, 160),
                                   QColor(32, 128, 160), QColor(176, 32, 64),  QColor(96, 96, 96)};
  // An unknown kind takes the last image: 12 or -1 both become 8.
  if (kind < 0 || kind > 8) kind = 8;
  QPixmap pix(48, 48);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colours[kind]);
  p.setPen(open ? QPen(QColor(255, 200, 0), 4) : Qt::NoPen);
  // The 3-pixel margin leaves room for the open group's frame: a pen 4 wide reaches 2 pixels
  // beyond the rectangle, from 1 to 47 within the 48.
  p.drawRoundedRect(QRectF(3, 3, 42, 42), 8, 8);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(24);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, QString::fromUtf8(glyphs[kind]));
  return QIcon(pix);
}

// Draws a row's rich text beside its icon.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString html = opt.text;
    // With the text emptied, the style draws just the background, selection and icon; otherwise
    // the raw markup would show under the formatted text.
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter);
    QTextDocument doc;
    doc.setHtml(html);
    painter->save();
    // 56 is the 48-pixel icon plus a gap of 8. sizeHint adds the same 56 to the width, so the two
    // must change together.
    painter->translate(opt.rect.left() + 56, opt.rect.top());
    doc.drawContents(painter, QRectF(0, 0, opt.rect.width() - 56, opt.rect.height()));
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QTextDocument doc;
    doc.setHtml(index.data(Qt::DisplayRole).toString());
    // A row is at least 52 high, which holds the 48-pixel icon even when the text is a single
    // line.
    return QSize(static_cast<int>(doc.idealWidth()) + 56, std::max(52, static_cast<int>(doc.size().height())));
  }
};

}  // namespace

namespace es {

CSeleGroup::CSeleGroup(CMainDataSever* data, QWidget* parent) : QDialog(parent), data_(data) {
  setObjectName("1008");
  setWindowTitle(Q(Text(kTxCaption)));
  // Set before the rows are made, because AddGroupItem compares each group with openId_ to mark
  // the open one.
  if (data_ && data_->pSysParameter && data_->pSysParameter->pCurGroup) openId_ = data_->pSysParameter->pCurGroup->id;

  auto* lay = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(Q(Text(kTxLabel)), this));
  list_ = new QListView(this);
  list_->setObjectName("123");
  list_->setIconSize(QSize(48, 48));
  list_->setItemDelegate(new RowDelegate(list_));
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setMinimumSize(405, 420);
  model_ = new QStandardItemModel(this);
  list_->setModel(model_);
  left->addWidget(list_, 1);
  lay->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto button = [&](int id, int text) {
    auto* b = new QPushButton(Q(Text(text)), this);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    right->addWidget(b);
    return b;
  };
  QPushButton* open = button(1, kTxOpen);
  QPushButton* add = button(1003, kTxAdd);
  QPushButton* del = button(1005, kTxDelete);
  QPushButton* import = button(1139, kTxImport);
  QPushButton* up = button(1289, kTxUp);
  QPushButton* down = button(1290, kTxDown);
  QPushButton* help = button(1129, kTxHelp);
  QPushButton* cancel = button(2, kTxCancel);
  total_ = new QLabel(Q(Text(kTxTotal)), this);
  total_->setObjectName("1159");
  right->addWidget(total_);
  right->addStretch(1);
  lay->addLayout(right);

  // Adding needs the new-group wizard.
  add->setEnabled(es::HasNewGroupWizard());

  connect(open, &QPushButton::clicked, this, &CSeleGroup::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(add, &QPushButton::clicked, this, &CSeleGroup::OnAddGroup);
  connect(del, &QPushButton::clicked, this, &CSeleGroup::OnDeleteGroup);
  connect(import, &QPushButton::clicked, this, &CSeleGroup::OnImportGroups);
  connect(up, &QPushButton::clicked, this, &CSeleGroup::OnMoveUp);
  connect(down, &QPushButton::clicked, this, &CSeleGroup::OnMoveDown);
  connect(help, &QPushButton::clicked, this, [] {
    if (EditHooks().openHelp) EditHooks().openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), kHelpTopic);
  });
  connect(list_, &QListView::activated, this, [this] { OnListActivate(); });

  int openRow = -1;
  // Rows are added in the order of the linked list, so row n is the nth group. The move handlers
  // change both sides together to keep it so.
  for (fGroup* g = data_ ? data_->GroupHead : nullptr; g; g = g->next) {
    const int row = AddGroupItem(g);
    if (g->id == openId_) openRow = row;
  }
  // Without an open group the first row is selected; on an empty list Select ignores row 0.
  Select(openRow >= 0 ? openRow : 0);
}

CSeleGroup::~CSeleGroup() = default;

// Appends the group as the last row, refreshes the total and returns the new row's index, ready
// for Select.
int CSeleGroup::AddGroupItem(fGroup* g) {
  auto* item = new QStandardItem(KindIcon(g->Match.eventType, g->id == openId_), Q(es::GroupRowText(*g)));
  item->setData(QVariant::fromValue(static_cast<void*>(g)), kGroupRole);
  model_->appendRow(item);
  ShowTotal();
  return model_->rowCount() - 1;
}

// Counts from the rows, not from the data manager's list: two rows with 12 and 20 entrants give 2
// and 32. It reads the group behind every row, so all of them must still exist.
void CSeleGroup::ShowTotal() {
  int entrants = 0;
  for (int r = 0; r < model_->rowCount(); ++r)
    entrants += static_cast<fGroup*>(model_->item(r)->data(kGroupRole).value<void*>())->playNum;
  total_->setText(Q(pf::Format(pf::LoadStr(kStrGroupTotal).c_str(), model_->rowCount(), entrants)));
}

// The current index can remain when its row is no longer selected, so both are checked; -1 means
// no selection.
int CSeleGroup::SelectedRow() const {
  const QModelIndex i = list_->currentIndex();
  return i.isValid() && list_->selectionModel()->isSelected(i) ? i.row() : -1;
}

fGroup* CSeleGroup::Selected() const {
  const int row = SelectedRow();
  return row < 0 ? nullptr : static_cast<fGroup*>(model_->item(row)->data(kGroupRole).value<void*>());
}

void CSeleGroup::Select(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  list_->setCurrentIndex(model_->index(row, 0));
}

void CSeleGroup::OnOK() {
  fGroup* g = Selected();
  if (!g) {
    ui::MessageBox(pf::LoadStr(kStrNoSelection));
    return;
  }
  // Picking the group that is already open gives null, which is also what SeleGoup returns after a
  // cancel, so its caller gets a group only when there is one to change to.
  result_ = g->id == openId_ ? nullptr : g;
  accept();
}

// Does the same as OnOK, but without a message when nothing is selected.
void CSeleGroup::OnListActivate() {
  fGroup* g = Selected();
  if (!g) return;
  result_ = g->id == openId_ ? nullptr : g;
  accept();
}

void CSeleGroup::OnAddGroup() {
  const es::NewGroupWizardHook& wizard = es::NewGroupWizard();
  if (!wizard || !data_) return;
  fGroup* tmpl = Selected();
  // With no row selected the open group serves as template; tmpl can still be null after this.
  if (!tmpl && data_->pSysParameter) tmpl = data_->pSysParameter->pCurGroup;
  GroupEditRecord rec;
  if (wizard(data_, tmpl, rec) != 1) {
    // Bye points the wizard made are not the template's.
    if (tmpl)
      for (BoutUpPoints* p : rec.upPoints) {
        bool own = false;
        // Entries are compared by address, not content: one that is also in the template's list
        // belongs to the template and must not be freed here.
        for (BoutUpPoints* q : tmpl->UpPointsList) own = own || q == p;
        if (!own) delete p;
      }
    rec.upPoints.RemoveAll();
    return;
  }
  // The template's own entries stay the template's: the new group gets copies.
  if (tmpl)
    for (BoutUpPoints*& p : rec.upPoints)
      for (BoutUpPoints* q : tmpl->UpPointsList)
        if (q == p) {
          // p refers to the slot in rec.upPoints, so the list now holds the copy. Without it
          // AddGroup would write the new group's id into the template's entry, and both groups
          // would own it.
          p = new BoutUpPoints(*q);
          break;
        }
  fGroup* g = es::AddGroup(data_, rec);
  // AddGroup empties the list whose entries it takes over, so this frees only what stayed in
  // rec.upPoints, for example after a failed save.
  for (BoutUpPoints* p : rec.upPoints) delete p;
  rec.upPoints.RemoveAll();
  if (!g) return;
  // orderChanged_ is not set, as AddGroup has already stored an ordinal behind the existing ones.
  Select(AddGroupItem(g));
}

void CSeleGroup::OnDeleteGroup() {
  fGroup* g = Selected();
  if (!g) {
    ui::MessageBox(pf::LoadStr(kStrNoSelection));
    return;
  }
  if (g->id == openId_) {
    ui::MessageBox(pf::LoadStr(kStrOpenNotDeletable));
    return;
  }
  // One question, which names what leaves with the group and keeps the
  // group unless the organiser picks the first button deliberately.
  const std::string caption = pf::LoadStr(kStrDeleteCaption);
  std::string goes;
  // doneBout counts from 0, so a value of 2 is reported as 3 rounds. A group not yet started
  // mentions its entrants, and one without entrants adds nothing to the question.
  if (g->doneBout >= 0)
    goes = pf::Format(pf::LoadStr(kStrDeleteWithRounds).c_str(), g->playNum, g->doneBout + 1);
  else if (g->playNum > 0)
    goes = pf::Format(pf::LoadStr(kStrDeleteWithEntrants).c_str(), g->playNum);
  if (g->Match.event_group_id > 0) {
    if (ui::MessageBox(pf::Format(pf::LoadStr(kStrPublishedDelete).c_str(), g->name.c_str()) + goes, caption,
                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return;
  } else if (ui::MessageBox(pf::Format(pf::LoadStr(kStrConfirmDelete).c_str(), g->name.c_str()) + goes, caption,
                            MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) {
    return;
  }
  // Read before the delete, while the row is still there to be found.
  const int row = SelectedRow();
  if (!es::DeleteGroup(data_, g)) return;
  // DeleteGroup has freed g, so its row must go before ShowTotal reads the rows' pointers.
  model_->removeRow(row);
  ShowTotal();
  // The remaining ordinals now have a gap: 0, 1, 2 without the middle group is 0, 2, which the
  // save in done turns into 0, 1.
  orderChanged_ = true;
}

void CSeleGroup::OnImportGroups() {
  if (!data_ || !data_->pDateBise) return;
  OpenFileRequest req;
  req.defaultExt = "kvex";
  req.filter = pf::LoadStr(kStrFileFilter);
  std::string path;
  if (!RunOpenFileDialog(req, path) || path.empty()) return;
  // The old tail marks where the imported groups begin, since the loader gets the addresses of
  // head and tail to add to the list. If the list was empty there is no old tail, and the new
  // groups start at the head.
  fGroup* last = data_->GroupTail;
  CLoadGroup dlg(path, data_->pDateBise, &data_->GroupHead, &data_->GroupTail, this);
  if (dlg.DoModal() != 1) return;
  fGroup* first = last ? last->next : data_->GroupHead;
  es::TakeGroupBoards(data_, first);
  for (fGroup* g = first; g; g = g->next) AddGroupItem(g);
  Select(model_->rowCount() - 1);
  orderChanged_ = true;
}

// Takes row b out and puts it in at a, which is a swap only when b is a + 1: A B C with 0 and 1
// becomes B A C. The callers select the moved group again afterwards.
void CSeleGroup::SwapRows(int a, int b) {
  QList<QStandardItem*> lower = model_->takeRow(b);
  model_->insertRow(a, lower);
}

void CSeleGroup::OnMoveUp() {
  const int row = SelectedRow();
  fGroup* g = Selected();
  // The linked list is changed first, and the rows follow only if that worked, so the two orders
  // cannot part.
  if (row <= 0 || !g || !es::MoveGroupUp(data_, g)) return;
  SwapRows(row - 1, row);
  Select(row - 1);
  orderChanged_ = true;
}

void CSeleGroup::OnMoveDown() {
  const int row = SelectedRow();
  fGroup* g = Selected();
  if (row < 0 || row + 1 >= model_->rowCount() || !g || !es::MoveGroupDown(data_, g)) return;
  // The row below is the one lifted out: moving row 1 down takes row 2 and puts it in at 1, which
  // leaves the chosen group at row 2.
  SwapRows(row, row + 1);
  Select(row + 1);
  orderChanged_ = true;
}

// QDialog's accept and reject both end here, so a changed order is saved after a cancel too. The
// flag is cleared first, so a second call does not save again.
void CSeleGroup::done(int result) {
  if (orderChanged_) {
    orderChanged_ = false;
    es::SaveGroupOrder(data_);
  }
  QDialog::done(result);
}

}  // namespace es

fGroup* CSysSet::SeleGoup(CMainDataSever* data) {
  es::CSeleGroup dlg(data);
  return dlg.exec() == QDialog::Accepted ? dlg.Result() : nullptr;
}
