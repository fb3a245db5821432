// The list-shaped option dialogs: bye points per round, colours per board and
// counted players per group, with their in-place cell editor.
#include <QComboBox>
#include <algorithm>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "OptionWidgets.h"
#include "RuleSetStrings.h"
#include "eventsetup/OptionDialogs.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/format.h"

using namespace es;
using namespace es::opt;

namespace {
// Positions passed to StrPart to pick one piece out of kStrListEditorTexts, so the order here must
// match the order of the pieces in that string.
enum { kLeUpPoints, kLeColours, kLeColoursLabel, kLeCounts, kLeOk, kLeCancel };

// The column count comes from widths, not from heads: a column without a heading gets an empty
// label, and surplus headings are ignored. The count is set first because labels and widths only
// apply to columns that exist.
QTableWidget* MakeList(QDialog* dlg, int id, const std::vector<std::string>& heads, const std::vector<int>& widths,
                       int rowHeight) {
  auto* t = Named(new QTableWidget(dlg), id);
  t->setColumnCount(static_cast<int>(widths.size()));
  QStringList labels;
  for (size_t i = 0; i < widths.size(); ++i) labels << Q(i < heads.size() ? heads[i] : std::string());
  t->setHorizontalHeaderLabels(labels);
  for (size_t i = 0; i < widths.size(); ++i) t->setColumnWidth(static_cast<int>(i), widths[i]);
  t->setShowGrid(true);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(rowHeight);
  return t;
}

// The flags are set outright rather than added to the item's defaults, which would include
// editing. A cell made with editable false therefore stays closed whatever edit triggers the table
// has.
QTableWidgetItem* Cell(const std::string& text, bool editable, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(Q(text));
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (editable) f |= Qt::ItemIsEditable;
  item->setFlags(f);
  item->setTextAlignment(align);
  return item;
}

void AddOkCancel(QDialog* dlg, QVBoxLayout* lay) {
  lay->addLayout(OkCancel(dlg, StrPart(kStrListEditorTexts, kLeOk), StrPart(kStrListEditorTexts, kLeCancel)));
}
}  // namespace

// ---- the cell editor ----

CellEditDelegate::CellEditDelegate(int column, bool digits, QObject* parent, QStringList choices)
    : QStyledItemDelegate(parent), column_(column), digits_(digits), choices_(std::move(choices)) {}

// Returning nullptr for other columns means no editor opens there. A non-empty choice list takes
// precedence over digits_. The widget is remembered in editor_ so that CommitOpenEditor can finish
// an edit still in progress when the dialog is accepted.
QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  if (index.column() != column_) return nullptr;
  QWidget* w = nullptr;
  if (!choices_.isEmpty()) {
    auto* c = new QComboBox(parent);
    c->addItems(choices_);
    w = c;
  } else {
    auto* e = new QLineEdit(parent);
    e->setObjectName(Q(ControlName(1325)));
    if (digits_) {
      // The upper limit is the largest 16-bit signed value, which suits the short that the group
      // dialog stores the number in.
      e->setValidator(new QIntValidator(0, 32767, e));
      e->setAlignment(Qt::AlignCenter);
    }
    w = e;
  }
  editor_ = w;
  return w;
}

void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::DisplayRole).toString();
  if (auto* c = qobject_cast<QComboBox*>(editor)) {
    // indexOf gives -1 for a text that is not among the choices; the max turns that into 0, so the
    // combo box starts on the first choice instead of on nothing.
    c->setCurrentIndex(std::max(0, static_cast<int>(choices_.indexOf(text))));
  } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
    e->setText(text);
    e->selectAll();
  }
}

// Nothing is written to the model here. The text goes out through EditEnd, and the dialog
// connected to it updates its own values and the cell. The const_cast is needed because this
// override is const while the signal is not.
void CellEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  QString text;
  if (auto* c = qobject_cast<QComboBox*>(editor)) text = c->currentText();
  else if (auto* e = qobject_cast<QLineEdit*>(editor)) text = e->text();
  // The owner takes the text while the editor still exists.
  emit const_cast<CellEditDelegate*>(this)->EditEnd(index.row(), index.column(), text);
}

// Emits the signals by which the view ends an edit: commitData leads it to call setModelData,
// which raises EditEnd, and closeEditor then dismisses the widget. The commit must come first,
// since the text is read from the editor itself. Each dialog's accept calls this before it uses
// its values.
void CellEditDelegate::CommitOpenEditor() {
  if (!editor_) return;
  QWidget* e = editor_;
  emit commitData(e);
  emit closeEditor(e, QAbstractItemDelegate::NoHint);
  editor_ = nullptr;
}

// ---- bye points ----

CupPointsSet::CupPointsSet(int rounds, CListEx<BoutUpPoints*>* list, QWidget* parent)
    : QDialog(parent), list_(list) {
  setWindowTitle(Q(StrPart(kStrListEditorTexts, kLeUpPoints)));
  auto* lay = new QVBoxLayout(this);
  table_ = MakeList(this, kList, StrParts(kStrUpPointsColumns), {60, 200}, 32);
  delegate_ = new CellEditDelegate(1, false, this);
  table_->setItemDelegate(delegate_);
  connect(delegate_, &CellEditDelegate::EditEnd, this, [this](int row, int column, const QString& text) {
    if (column == 1) table_->item(row, 1)->setText(text);
  });
  table_->setRowCount(std::max(rounds, 0));
  // Without a list the iterator is only a placeholder: the loop tests list_ before it compares or
  // advances it.
  auto it = list_ ? list_->begin() : CListEx<BoutUpPoints*>::iterator{};
  for (int i = 0; i < rounds; ++i) {
    // Records are matched to rounds by position, not by their Bout field. With 5 rounds and 3
    // records, rows 4 and 5 show "0"; records beyond the last round are not shown, and accept does
    // not write them back.
    std::string points = "0";
    if (list_ && it != list_->end()) points = pf::FormatG((*it++)->UpPoints);
    table_->setItem(i, 0, Cell(pf::Format("%d", i + 1), false));
    table_->setItem(i, 1, Cell(points, true));
  }
  lay->addWidget(table_);
  AddOkCancel(this, lay);
}

void CupPointsSet::accept() {
  table_->setFocus();
  delegate_->CommitOpenEditor();
  if (!list_) return;
  // The list owns its records: the ones it held are replaced and freed, so
  // a second run in the same editor leaves nothing behind.
  for (BoutUpPoints* e : *list_) delete e;
  list_->RemoveAll();
  // The table text is the only store for edited points, so the records are rebuilt from it, one
  // per row in round order. That order is what lets the constructor match them by position next
  // time.
  for (int r = 0; r < table_->rowCount(); ++r) {
    auto* e = new BoutUpPoints;
    // Rows count from 0 and rounds from 1, so row 0 is stored as Bout 1. The field is an unsigned
    // char, which holds at most 255.
    e->Bout = static_cast<unsigned char>(r + 1);
    e->UpPoints = static_cast<float>(pf::ParseDouble(table_->item(r, 1)->text().toStdString()));
    list_->AddTail(e);
  }
  QDialog::accept();
}

// ---- colours per board ----

CXhSetDlg::CXhSetDlg(short boards, const std::string& sTrxh, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(StrPart(kStrListEditorTexts, kLeColours)));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(Q(StrPart(kStrListEditorTexts, kLeColoursLabel)), this));
  std::vector<std::string> parts;
  SplitString(parts, sTrxh, ',');
  const int n = std::max<int>(boards, 0);
  // Pads or cuts the text to the number of boards: "1,0" with 4 boards gives 1, 0, 0, 0, and parts
  // past the last board are dropped.
  for (int i = 0; i < n; ++i)
    values_.push_back(static_cast<unsigned char>(i < static_cast<int>(parts.size()) ? pf::ParseInt(parts[i]) : 0));

  const std::vector<std::string> movers = StrParts(kStrMoverNames, ',');
  const QString first = Q(movers.size() > 0 ? movers[0] : ""), second = Q(movers.size() > 1 ? movers[1] : "");
  grid_ = MakeList(this, kGrid, StrParts(kStrColourColumns, ','), {50, 80}, 20);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  // Replaces the triggers set by MakeList; merely moving to a cell now opens its combo box as
  // well.
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  delegate_ = new CellEditDelegate(1, false, this, {first, second});
  grid_->setItemDelegate(delegate_);
  // second is captured by value because the constructor's local is gone by the time an edit ends.
  // values_ is what accept saves; the cell text is only its display.
  connect(delegate_, &CellEditDelegate::EditEnd, this, [this, second](int row, int column, const QString& text) {
    if (column != 1 || row < 0 || row >= static_cast<int>(values_.size())) return;
    values_[static_cast<size_t>(row)] = text == second ? 1 : 0;
    grid_->item(row, 1)->setText(text);
  });
  grid_->setRowCount(n);
  for (int i = 0; i < n; ++i) {
    // The shading repeats every four rows: boards 1, 5, 9 get the first colour, boards 3, 7, 11
    // the second, and even-numbered boards stay white.
    const QColor colour = i % 4 == 0 ? QColor(200, 220, 129) : i % 4 == 2 ? QColor(241, 240, 154) : QColor(Qt::white);
    grid_->setItem(i, 0, Cell(pf::Format("%d", i + 1), false, Qt::AlignCenter));
    // Only 1 shows as the second name; any other number shows as the first, yet stays in values_
    // unchanged until that row is edited.
    grid_->setItem(i, 1, Cell((values_[static_cast<size_t>(i)] == 1 ? second : first).toStdString(), true));
    grid_->item(i, 0)->setBackground(colour);
    grid_->item(i, 1)->setBackground(colour);
  }
  lay->addWidget(grid_);
  AddOkCancel(this, lay);
}

// Joins values_ into the comma-separated form the constructor reads, so 1, 0, 1 becomes "1,0,1".
// With no boards the result is empty.
void CXhSetDlg::accept() {
  delegate_->CommitOpenEditor();
  result_.clear();
  for (size_t i = 0; i < values_.size(); ++i) result_ += (i ? "," : "") + pf::Format("%d", values_[i]);
  QDialog::accept();
}

// ---- counted players per group ----

CSetGroupsPlayNumber::CSetGroupsPlayNumber(fGroup* first, QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(StrPart(kStrListEditorTexts, kLeCounts)));
  auto* lay = new QVBoxLayout(this);
  const std::vector<std::string> heads = StrParts(kStrGroupColumns, ',');
  table_ = MakeList(this, kList, {heads.size() > 0 ? heads[0] : "", heads.size() > 5 ? heads[5] : ""}, {150, 50}, 24);
  delegate_ = new CellEditDelegate(1, true, this);
  table_->setItemDelegate(delegate_);
  connect(delegate_, &CellEditDelegate::EditEnd, this, [this](int row, int column, const QString& text) {
    if (column != 1 || row < 0 || row >= static_cast<int>(rows_.size())) return;
    rows_[static_cast<size_t>(row)].second = static_cast<short>(pf::ParseInt(text.toStdString()));
    Redraw();
  });
  // Only groups with a non-zero bTroop get a row. Their counts are copied into rows_ and edited
  // there, so cancelling leaves the groups untouched. The group pointers are kept, so the groups
  // must outlive the dialog.
  for (fGroup* g = first; g; g = g->next)
    if (g->bTroop != 0) rows_.emplace_back(g, g->iThs);
  Redraw();
  lay->addWidget(table_);
  AddOkCancel(this, lay);
}

// Rebuilds the display from rows_, whose index is also the table row. The first call creates the
// cells; later calls, made after each edit, only change their text.
void CSetGroupsPlayNumber::Redraw() {
  table_->setRowCount(static_cast<int>(rows_.size()));
  for (size_t r = 0; r < rows_.size(); ++r) {
    // Trimming makes a name of blanks count as empty, so it gets the placeholder too. This affects
    // the display only; the group's own name is not changed.
    std::string name = QString::fromStdString(rows_[r].first->name).trimmed().toStdString();
    if (name.empty()) name = pf::LoadStr(kStrUnnamed);
    const int row = static_cast<int>(r);
    const std::string count = pf::Format("%d", rows_[r].second);
    if (!table_->item(row, 0)) {
      table_->setItem(row, 0, Cell(name, false));
      table_->setItem(row, 1, Cell(count, true, Qt::AlignRight | Qt::AlignVCenter));
    } else {
      table_->item(row, 0)->setText(Q(name));
      table_->item(row, 1)->setText(Q(count));
    }
  }
}

void CSetGroupsPlayNumber::accept() {
  table_->setFocus();
  delegate_->CommitOpenEditor();
  // The open edit has to be committed before this loop, because the commit is what puts its number
  // into rows_.
  for (auto& [group, count] : rows_) group->iThs = count;
  QDialog::accept();
}
