/*
 * Edits the value of each level and the handicap cap. CLeveNamSet fills a table from the level
 * list, and each row carries a pointer to its level, so OnCellChanged stores an edit in that level
 * at once. The cap is different: exec loads it into its field and accept takes it back after a
 * range check. SetLevelman runs the dialog on a copy of the live list and, on OK, carries the cap
 * and the values over and saves them.
 */
#include "LeveNamSet.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {
QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// The highest handicap cap that accept() takes; the limit itself is allowed.
constexpr int kMaxRzsLimit = 100;
constexpr int kColId = 0, kColTitle = 1, kColMark = 2;

// The level list, able to end an open cell edit and keep its text.
class LevelList : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

  // Committing the editor changes the table item, which fires itemChanged and so stores the value
  // through OnCellChanged before the editor closes. Does nothing when no cell is being edited.
  void FinishEdit() {
    if (state() != EditingState) return;
    QWidget* editor = QApplication::focusWidget();
    // Clicking OK may already have moved the focus away from the cell; the editor is then looked
    // up among the viewport's children.
    if (!editor || !viewport()->isAncestorOf(editor)) editor = viewport()->findChild<QLineEdit*>();
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
};
}  // namespace

// `head` is not copied: edits go straight into the caller's list, which must outlive the dialog.
CLeveNamSet::CLeveNamSet(structLevel* head, QWidget* parent) : QDialog(parent), head_(head) {
  setWindowTitle(Str(64200));

  auto* top = new QVBoxLayout(this);
  auto* capRow = new QHBoxLayout;
  capRow->addWidget(new QLabel(Str(64203), this));
  editMaxRzs_ = new QLineEdit(this);
  editMaxRzs_->setObjectName(kMaxRzsEdit);
  capRow->addWidget(editMaxRzs_);
  auto* capNote = new QLabel(Str(64205), this);
  capRow->addWidget(capNote);
  capRow->addStretch();
  top->addLayout(capRow);

  list_ = new LevelList(this);
  list_->setObjectName(kLevelList);
  top->addWidget(list_);

  auto* note = new QLabel(Str(64204), this);
  note->setWordWrap(true);
  top->addWidget(note);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(Str(64201), this);
  ok->setObjectName(kOkButton);
  ok->setDefault(true);
  auto* cancel = new QPushButton(Str(64202), this);
  cancel->setObjectName(kCancelButton);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  top->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &CLeveNamSet::accept);
  connect(cancel, &QPushButton::clicked, this, &CLeveNamSet::reject);

  editMaxRzs_->installEventFilter(this);
  // Connected before OnInitDialog fills the table, which is why filling_ has to mute the handler
  // meanwhile.
  connect(list_, &QTableWidget::itemChanged, this, &CLeveNamSet::OnCellChanged);
  OnInitDialog();
}

CLeveNamSet::~CLeveNamSet() = default;

void CLeveNamSet::OnInitDialog() {
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setShowGrid(true);
  list_->verticalHeader()->setVisible(false);
  list_->verticalHeader()->setDefaultSectionSize(30);
  list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                         QAbstractItemView::EditKeyPressed);

  std::vector<std::string> titles;
  SplitString(titles, pf::LoadStr(62532), ',');
  // Guarantees three entries for the loop below, whatever number of titles the resource string
  // holds.
  titles.resize(3);
  list_->setColumnCount(3);
  for (int c = 0; c < 3; ++c) {
    auto* h = new QTableWidgetItem(QString::fromStdString(titles[c]));
    h->setTextAlignment(c == kColId ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    list_->setHorizontalHeaderItem(c, h);
  }
  list_->setColumnWidth(kColId, 40);
  list_->setColumnWidth(kColTitle, 180);
  list_->setColumnWidth(kColMark, 40);

  // Inserting items also raises itemChanged; the flag keeps the filling from being taken for user
  // edits.
  filling_ = true;
  int rows = 0;
  for (structLevel* p = head_; p; p = p->next) ++rows;
  list_->setRowCount(rows);
  int r = 0;
  for (structLevel* p = head_; p; p = p->next, ++r) {
    auto* id = new QTableWidgetItem(QString::number(p->ID));
    // The number and title columns lose the editable flag, which leaves the value column as the
    // only one that can be changed.
    id->setFlags(id->flags() & ~Qt::ItemIsEditable);
    id->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* title = new QTableWidgetItem(QString::fromStdString(p->Title));
    title->setFlags(title->flags() & ~Qt::ItemIsEditable);
    auto* mark = new QTableWidgetItem(QString::number(p->Mark));
    // Each row refers to its level, so an edit lands in the right record.
    mark->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(p)));
    list_->setItem(r, kColId, id);
    list_->setItem(r, kColTitle, title);
    list_->setItem(r, kColMark, mark);
  }
  filling_ = false;
}

// The caller sets MaxRzs after construction, so the field can only be filled here, just before the
// dialog opens.
int CLeveNamSet::exec() {
  editMaxRzs_->setText(QString::number(MaxRzs));
  return QDialog::exec();
}

void CLeveNamSet::OnCellChanged(QTableWidgetItem* item) {
  if (filling_ || !item || item->column() != kColMark) return;
  // The level comes from the item's own data, not from its row number.
  auto* level = static_cast<structLevel*>(item->data(Qt::UserRole).value<void*>());
  if (!level) return;
  // Text that is not a number stores 0, as the value column always has.
  level->Mark = static_cast<short>(pf::ParseInt(item->text().toStdString()));
}

// Ends an open cell edit first, then checks the cap. A bad cap keeps the dialog open with the text
// selected; the values already stored in the list stay.
void CLeveNamSet::accept() {
  // A value still being typed in the list counts.
  static_cast<LevelList*>(list_)->FinishEdit();
  list_->setFocus();

  bool ok = false;
  QString text = editMaxRzs_->text().trimmed();
  long long v = text.toLongLong(&ok);
  // "0" and "100" pass; "101", "-1", an empty field and "abc" are refused.
  if (!ok || v < 0 || v > kMaxRzsLimit) {
    ui::MessageBox(pf::LoadStr(64206), "", MB_OK | MB_ICONWARNING);
    editMaxRzs_->setFocus();
    editMaxRzs_->selectAll();
    return;
  }
  MaxRzs = static_cast<unsigned int>(v);
  QDialog::accept();
}

bool CLeveNamSet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editMaxRzs_ && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) {
      list_->setFocus();
      // Returning false lets the arrow key go on to the cap field after the focus has moved.
      return false;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CLeveNamSet::keyPressEvent(QKeyEvent* event) {
  // Enter (away from the buttons) and the arrows bring the list into focus
  // first, so a value being typed is stored before the key does its work.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
      list_->setFocus();
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

// Runs on a copy so that Cancel leaves the list as it was; only the values
// and the cap are taken back, never the titles.
void CMainDataSever::SetLevelman() {
  structLevel* copy = levels::CopyLevels(LevelHead);
  {
    // The inner block destroys the dialog before FreeLevels runs, since its rows point into the
    // copy.
    CLeveNamSet dlg(copy, QApplication::activeWindow());
    // The dialog's cap is unsigned, so a negative stored cap is shown as 0 instead of wrapping to
    // a huge number.
    dlg.MaxRzs = static_cast<unsigned int>(MaxRzs < 0 ? 0 : MaxRzs);
    if (dlg.exec() == QDialog::Accepted) {
      MaxRzs = static_cast<int>(dlg.MaxRzs);
      // Walks both lists in step, pairing levels by position; this relies on the copy keeping the
      // order of the live list.
      for (structLevel *live = LevelHead, *edited = copy; live && edited;
           live = live->next, edited = edited->next)
        live->Mark = edited->Mark;
      // The program folder may be read-only: the edited table goes to the
      // user's copy, which the readers prefer.
      std::string err;
      // A failed save is only reported: the new cap and values remain in effect in memory.
      if (!levels::SaveLevelMarks(MaxRzs, LevelHead, &err))
        ui::MessageBox(pf::Format(pf::LoadStr(64207).c_str(), err.c_str()), "", MB_OK | MB_ICONERROR);
    }
  }
  // FreeLevels takes a tail as well; a local one is passed so that the live list's tail is not
  // involved.
  structLevel* tail = nullptr;
  levels::FreeLevels(copy, tail);
}
