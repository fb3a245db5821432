/*
 * Lists referee applications fetched from the platform and sends the organiser's decisions back.
 * The sheet activates its page on first show; the page fetches records one page at a time into
 * FereeModel, and fetches more when the list is scrolled to its end. Edits change the state inside
 * each record, while stateReceived keeps the value that came with it, so OnApply finds the rows to
 * send by comparing the two. The model owns the records from Append until Clear.
 */
#include "referee_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "matchedit/MainDataSever.h"
#include "matchedit/sysdate.h"
#include "matchedit/teams.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "round_strings.h"

namespace {

enum : int {
  IDS_SHEET_CAPTION = 41153,
  IDS_OK_ = 64201,
  IDS_CANCEL_ = 64202,
  IDS_FEREE_CAPTION = 66720,
  IDS_FEREE_COLUMNS = 66721,
  IDS_FEREE_CHOICES = 66722,
  IDS_FEREE_PENDING_ASK = 66723,
  IDS_FEREE_PENDING_CAPTION = 66724,
  IDS_FEREE_BAD_TIME = 66725,
  IDS_APPLY = 66726,
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A date or time that QDateTime rejects, such as a zeroed SYSTEMTIME with month 0, gives the
// stand-by text instead of an empty cell.
QString TimeText(const SYSTEMTIME& t) {
  const QDateTime d(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
  if (!d.isValid()) return Q(pf::LoadStr(IDS_FEREE_BAD_TIME));
  return d.toString("yyyy-MM-dd HH:mm:ss");
}

// The decision column's drop-down.
class DecisionDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The choices come from the same string list as the cell text in FereeModel::data, so an entry's
  // position is the state value: 0 pending, 1 and 2 the two decisions.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setObjectName("decision");
    for (const std::string& s : StringItems(IDS_FEREE_CHOICES)) box->addItem(Q(s));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QComboBox*>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    // Passes on the position, not the text. Position 0 is refused by FereeModel::setData, so
    // choosing it leaves the row unchanged.
    model->setData(index, static_cast<QComboBox*>(editor)->currentIndex(), Qt::EditRole);
  }
};

}  // namespace

// ---------------------------------------------------------------------------

QVariant FereeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const WebFereeMes* m = rows_[size_t(index.row())];
  // The edit role gives the raw number that the drop-down uses as its position; the display role
  // below gives the text for it.
  if (role == Qt::EditRole && index.column() == 3) return int(m->state);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return Q(m->name);
    case 1: return Q(m->phone);
    case 2: return TimeText(m->create_time);
    default: {
      const std::vector<std::string> choices = StringItems(IDS_FEREE_CHOICES);
      // A state other than 1 or 2 is shown as the first choice, so a 7 would read like a 0.
      const size_t i = m->state == 1 ? 1 : m->state == 2 ? 2 : 0;
      return i < choices.size() ? Q(choices[i]) : QString();
    }
  }
}

QVariant FereeModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const std::vector<std::string> names = StringItems(IDS_FEREE_COLUMNS);
  // A negative section becomes a huge unsigned number in the cast and fails the same bounds test.
  return size_t(section) < names.size() ? Q(names[size_t(section)]) : QVariant();
}

Qt::ItemFlags FereeModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 3) f |= Qt::ItemIsEditable;
  return f;
}

bool FereeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || index.column() != 3 || index.row() >= rowCount()) return false;
  const int sel = value.isValid() ? value.toInt() : -1;
  // Back to "待审核" is not a decision: the row keeps the one it has.
  if (sel <= 0 || sel > 2) return false;
  // Writes straight into the record that OnApply later compares with stateReceived; nothing is
  // sent to the platform yet.
  rows_[size_t(index.row())]->state = static_cast<unsigned char>(sel);
  emit dataChanged(index, index);
  emit modified();
  return true;
}

void FereeModel::Clear() {
  beginResetModel();
  // The records are deleted here, so pointers obtained from Row() are invalid after a Clear. The
  // reset signals around it make the view drop its indexes.
  for (WebFereeMes* m : rows_) delete m;
  rows_.clear();
  endResetModel();
}

// Takes ownership of the record, which must have been allocated with new because Clear deletes it.
void FereeModel::Append(WebFereeMes* m) {
  // The count before the insertion is the new row's index: with 20 rows, the record becomes row
  // 20. The view must be told before the vector grows.
  beginInsertRows({}, rowCount(), rowCount());
  rows_.push_back(m);
  endInsertRows();
}

// ---------------------------------------------------------------------------

CFereeMessPag::CFereeMessPag(CMainDataSever* dm, QWidget* parent) : QWidget(parent), m_link(dm, true) {
  setObjectName("CFereeMessPag");
  setWindowTitle(Q(pf::LoadStr(IDS_FEREE_CAPTION)));
  auto* layout = new QVBoxLayout(this);
  list_ = new QTableView(this);
  list_->setObjectName("1469");
  model_ = new FereeModel(this);
  list_->setModel(model_);
  list_->setItemDelegateForColumn(3, new DecisionDelegate(list_));
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setShowGrid(true);
  // OnEndScroll divides the viewport height by this section size, so its count of visible rows
  // follows any change made here.
  list_->verticalHeader()->setDefaultSectionSize(32);
  list_->verticalHeader()->hide();
  // Opens the drop-down without a double click; the model's flags keep the other columns from
  // being edited.
  list_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  const int widths[] = {80, 110, 150, 80};
  for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, widths[c]);
  layout->addWidget(list_);
  connect(model_, &FereeModel::modified, this, [this] { modified_ = true; });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
    if (v == list_->verticalScrollBar()->maximum()) OnEndScroll();
  });

  // The default operations go through the page's own link. SetPlatform may replace both, which has
  // to happen before the sheet is first shown if the first fetch is to use the replacement.
  fetch_ = [this](int page, int& next, CListEx<WebFereeMes*>* list) {
    return m_link.GetreFereeMess(page, next, list, true);
  };
  examine_ = [this](WebFereeMes* m, unsigned char code) { return m_link.ExamineFereeMess(m, code, true); };
}

// Starts again from page 1 and discards the rows, including decisions that were not applied.
void CFereeMessPag::OnSetActive() {
  model_->Clear();
  m_nPage = 1;
  // With 0 here, the test m_nPage < m_nNextPage in OnEndScroll fails until a fetch reports a
  // further page.
  m_nNextPage = 0;
  modified_ = false;
  LoadPage();
}

void CFereeMessPag::LoadPage() {
  CListEx<WebFereeMes*> records;
  fetch_(m_nPage, m_nNextPage, &records);
  for (WebFereeMes* m : records) {
    // Remembers the state as fetched, before the row can be edited; without it OnApply could not
    // tell a changed decision from one that came from the platform.
    m->stateReceived = m->state;
    model_->Append(m);
  }
}

void CFereeMessPag::OnEndScroll() {
  // rowAt gives -1 when no row lies at the top, as in an empty list; the top row then counts as 0.
  const int top = std::max(0, list_->rowAt(0));
  // A viewport 320 pixels high with 32-pixel rows holds 10 rows, so with 25 rows loaded the next
  // page is due once row 15 is at the top.
  const int perPage = list_->viewport()->height() / std::max(1, list_->verticalHeader()->defaultSectionSize());
  // A next page that is not greater than the current one means there is nothing more to load,
  // which also stops the same page from being appended twice.
  if (top + perPage >= model_->rowCount() && m_nPage < m_nNextPage) {
    m_nPage = m_nNextPage;
    LoadPage();
  }
}

bool CFereeMessPag::OnApply() {
  const int rows = model_->rowCount();
  for (int i = 0; i < rows; ++i) {
    WebFereeMes* m = model_->Row(i);
    if (m->state == m->stateReceived) continue;
    // The platform's code of a refusal is 4.
    const unsigned char code = m->state == 1 ? 1 : m->state == 2 ? 4 : 0;
    // A negative result stops the sending at this row and keeps the sheet open; the rows after it
    // have not been tried.
    if (examine_(m, code) < 0) return false;
  }
  int pending = 0, first = -1;
  for (int i = 0; i < rows; ++i)
    if (model_->Row(i)->state == 0) {
      // Remembers the topmost undecided row, the one to jump to if the user wants to go back.
      if (first < 0) first = i;
      ++pending;
    }
  // Asked only after the changed decisions have gone out. Yes returns to the first undecided row
  // and keeps the sheet open; No lets the apply succeed with rows still pending.
  if (pending > 0 &&
      ui::MessageBox(pf::Format(pf::LoadStr(IDS_FEREE_PENDING_ASK).c_str(), pending),
                     pf::LoadStr(IDS_FEREE_PENDING_CAPTION), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    list_->selectRow(first);
    list_->scrollTo(model_->index(first, 0));
    list_->setFocus();
    return false;
  }
  modified_ = false;
  return true;
}

// ---------------------------------------------------------------------------

CWebMessSheet::CWebMessSheet(CMainDataSever* dm, QWidget* parent) : QDialog(parent) {
  setObjectName("CWebMessSheet");
  setWindowTitle(Q(pf::LoadStr(IDS_SHEET_CAPTION)));
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  page_ = new CFereeMessPag(dm, tabs);
  tabs->addTab(page_, page_->windowTitle());
  layout->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(Q(pf::LoadStr(IDS_OK_)), QDialogButtonBox::AcceptRole);
  ok->setObjectName("1");
  auto* cancel = buttons->addButton(Q(pf::LoadStr(IDS_CANCEL_)), QDialogButtonBox::RejectRole);
  cancel->setObjectName("2");
  auto* apply = buttons->addButton(Q(pf::LoadStr(IDS_APPLY)), QDialogButtonBox::ApplyRole);
  apply->setObjectName("12321");
  layout->addWidget(buttons);
  ok_ = ok;
  cancel_ = cancel;
  // Must come after the controls are built, since it reaches only widgets that exist now.
  // Drop-down editors created later are not watched, so Up and Down keep working inside them.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // OK closes the sheet only when OnApply succeeds, whereas Apply below leaves it open either way.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (page_->OnApply()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(apply, &QPushButton::clicked, this, [this] { page_->OnApply(); });
  resize(480, 420);
}

bool CWebMessSheet::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    QWidget* focus = QApplication::focusWidget();
    // OK and Cancel keep Enter as their own key. From other controls, the Apply button included,
    // Enter moves the focus to the list.
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && focus != ok_ && focus != cancel_;
    if (enter || key == Qt::Key_Up || key == Qt::Key_Down) page_->List()->setFocus();
  }
  return QDialog::eventFilter(watched, e);
}

void CWebMessSheet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Loads on the first show only, so hiding and showing the sheet again keeps the rows and any
  // decisions not yet applied.
  if (!activated_) {
    activated_ = true;
    page_->OnSetActive();
  }
}
