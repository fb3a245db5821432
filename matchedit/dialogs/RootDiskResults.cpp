// The multi-game results grid and its hot-key editor.
#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "DlgUtil.h"
#include "ResultsGrid.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/ResultDialogs.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "platform/vkeys.h"

using namespace dlg;

namespace {

// Result buttons in code order, and the hot-key record's entries alike.
constexpr int kButtonIds[6] = {3047, 3048, 3049, 3082, 3083, 3084};
constexpr int kFirstHotKeyId = 12257;

// Both tables follow the button order, so entry k belongs to button k and to row code k + 1; a
// change of order here must be made in the buttons' ids and string numbers too.
short ResultsInputHotKey::*const kKeyCodes[6] = {
    &ResultsInputHotKey::iSuccess_KeyCode,    &ResultsInputHotKey::iLost_KeyCode,
    &ResultsInputHotKey::iDeuce_KeyCode,      &ResultsInputHotKey::iForfeiteds_KeyCode,
    &ResultsInputHotKey::ixForfeited_KeyCode, &ResultsInputHotKey::ihForfeited_KeyCode};
short ResultsInputHotKey::*const kModifiers[6] = {
    &ResultsInputHotKey::iSuccess_Modi,    &ResultsInputHotKey::iLost_Modi,
    &ResultsInputHotKey::iDeuce_Modi,      &ResultsInputHotKey::iForfeiteds_Modi,
    &ResultsInputHotKey::ixForfeited_Modi, &ResultsInputHotKey::ihForfeited_Modi};

}  // namespace

// The rows of the grid as a table model; texts come from the row builder.
class CResultsGridModel : public QAbstractTableModel {
 public:
  explicit CResultsGridModel(CResultsGrid* grid, QObject* parent) : QAbstractTableModel(parent), g_(grid) {}
  int rowCount(const QModelIndex& p = {}) const override {
    return p.isValid() ? 0 : static_cast<int>(g_->Rows().size());
  }
  int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : g_->ColumnCount(); }
  QVariant data(const QModelIndex& i, int role) const override {
    if (!i.isValid()) return {};
    if (role == Qt::DisplayRole) return Q(g_->CellText(i.row(), i.column()));
    if (role == Qt::BackgroundRole) {
      switch (i.row() % 4) {
        case 0: return QColor(200, 220, 129);
        case 2: return QColor(241, 240, 154);
        default: return QColor(Qt::white);
      }
    }
    return {};
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o == Qt::Horizontal && role == Qt::DisplayRole) return Q(g_->HeaderText(section));
    return {};
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void RowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

 private:
  CResultsGrid* g_;
};

CRootDiskResultsDlg::CRootDiskResultsDlg(player* first, player* second, fGroup* group,
                                         ResultsInputHotKey* keys, CMainDataSever* data,
                                         QWidget* parent)
    : QDialog(parent), grid_(std::make_unique<CResultsGrid>(first, second, group, data)), keys_(keys) {
  setWindowTitle(Str(64460));
  auto* top = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  head->addWidget(new QLabel(Str(64461), this), 0, 0);
  seat_ = Label(this, 3077, QString());
  head->addWidget(seat_, 0, 1);
  name1_ = Label(this, 3056, QString());
  name2_ = Label(this, 3059, QString());
  head->addWidget(name1_, 1, 0);
  head->addWidget(new QLabel(Str(67101), this), 1, 1, Qt::AlignCenter);
  head->addWidget(name2_, 1, 2);
  box1_ = Named(new QLineEdit(this), 3060);
  box2_ = Named(new QLineEdit(this), 3061);
  head->addWidget(box1_, 2, 0);
  head->addWidget(new QLabel(":", this), 2, 1, Qt::AlignCenter);
  head->addWidget(box2_, 2, 2);
  top->addLayout(head);

  auto* sides = new QHBoxLayout;
  side1_ = new QLabel(this);
  side2_ = new QLabel(this);
  sides->addWidget(side1_);
  sides->addStretch();
  sides->addWidget(side2_);
  top->addLayout(sides);

  model_ = new CResultsGridModel(grid_.get(), this);
  view_ = Named(new QTableView(this), 1040);
  // The model goes in before the selection model is connected below, because setModel gives the
  // view a new selection model.
  view_->setModel(model_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(20);
  top->addWidget(view_);
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& cur) { OnItemchanged(cur.row()); });

  auto* radios = new QHBoxLayout;
  buttons_ = new QButtonGroup(this);
  for (int k = 0; k < 6; ++k) {
    auto* b = Named(new QRadioButton(Str(67110 + k), this), kButtonIds[k]);
    buttons_->addButton(b, k);
    buttonList_[k] = b;
    radios->addWidget(b);
  }
  // Only a real click emits this signal, not setChecked, so showing a row's stored code on the
  // buttons does not write it back.
  connect(buttons_, &QButtonGroup::idClicked, this, [this](int) { OnScoreRadio1(); });
  top->addLayout(radios);
  note_ = Label(this, 1173, Str(67102));
  top->addWidget(note_);
  AddOkCancel(this, top);
}

// The records passed to the constructor must still exist here, because FreeGames reaches the
// loaded games through them; after Cancel this is where those games go.
CRootDiskResultsDlg::~CRootDiskResultsDlg() {
  UnregHotKey();
  grid_->FreeGames();
}

int CRootDiskResultsDlg::DoModal() {
  OnInitDialog();
  QPointer<CRootDiskResultsDlg> self(this);  // freed with its parent while open
  const int rc = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
  if (self) UnregHotKey();
  return rc;
}

// The rows are built before the model is reset, and the current row is set last: that selection
// reaches OnItemchanged, which shows the code of row 0 on the buttons.
void CRootDiskResultsDlg::OnInitDialog() {
  player* first = grid_->First();
  player* second = grid_->Second();
  if (first && first->CurRival) seat_->setText(QString::number(first->CurRival->Seat));
  if (first) {
    name1_->setText(Q(first->name));
    box1_->setText(Num(first->CurRival ? first->CurRival->score : 0));
  } else {
    box1_->setReadOnly(true);
  }
  if (second) {
    name2_->setText(Q(second->name));
    box2_->setText(Num(second->CurRival ? second->CurRival->score : 0));
  } else {
    box2_->setReadOnly(true);
  }
  if (grid_->Group() && grid_->Group()->bXhIco == 3) note_->hide();
  RegHotKey();
  grid_->Build();
  model_->Reset();
  side1_->setText(Q(grid_->SideCaption(0)));
  side2_->setText(Q(grid_->SideCaption(1)));
  for (int c = 0; c < grid_->ColumnCount(); ++c) view_->setColumnWidth(c, grid_->ColumnWidth(c));
  if (model_->rowCount() > 0) view_->setCurrentIndex(model_->index(0, 0));
}

// Starts by removing the old shortcuts, so it can be called again without binding a key twice.
// Without a key record the buttons keep their plain texts and no shortcut exists.
void CRootDiskResultsDlg::RegHotKey() {
  UnregHotKey();
  if (!keys_) return;
  for (int k = 0; k < 6; ++k) {
    const int vk = static_cast<unsigned short>(keys_->*kKeyCodes[k]);
    const int mods = keys_->*kModifiers[k];
    buttonList_[k]->setText(Str(67110 + k) +
                            Q(pf::Format("(%s)", GetHotKeyText(vk, mods).c_str())));
    const QKeySequence seq = pf::HotKeySequence(vk, mods);
    if (seq.isEmpty()) continue;  // a key this system cannot bind stays unbound
    auto* s = new QShortcut(seq, this);
    s->setObjectName(QString::number(kFirstHotKeyId + k));
    // Application-wide, so the keys work while a box or the table has the focus.
    s->setContext(Qt::ApplicationShortcut);
    // Each result moves on to the next row, so a key held down would otherwise fill several rows.
    s->setAutoRepeat(false);
    connect(s, &QShortcut::activated, this, [this, k] { OnHotKey(k); });
    shortcuts_[k] = s;
  }
}

// The loop variable is a reference, so the slots themselves become null and a repeated call
// deletes nothing twice; DoModal, accept and the destructor all call this.
void CRootDiskResultsDlg::UnregHotKey() {
  for (QShortcut*& s : shortcuts_) {
    delete s;
    s = nullptr;
  }
}

void CRootDiskResultsDlg::OnHotKey(int k) {
  if (k < 0 || k > 5) return;
  // Checking the button from code emits no click signal, so the row has to be written by the
  // explicit call after it.
  buttonList_[k]->setChecked(true);
  OnScoreRadio1();
}

// Brings the buttons in line with the row just selected. With no current row, editRow_ becomes -1
// and later result clicks are ignored.
void CRootDiskResultsDlg::OnItemchanged(int row) {
  if (row == lastRow_) return;
  lastRow_ = row;
  editRow_ = row;
  auto& rows = grid_->Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const int code = rows[row].code;
  // An exclusive group refuses to uncheck its checked button, so a row without a result could not
  // be shown with all buttons clear unless the rule is lifted for a moment.
  buttons_->setExclusive(false);
  for (QAbstractButton* b : buttonList_) b->setChecked(false);
  buttons_->setExclusive(true);
  if (code >= 1 && code <= 6) buttonList_[code - 1]->setChecked(true);
}

// Writes the checked button into the current row, recalculates the boxes and steps on. Choosing
// the third button, id 2, in row 0 stores code 3 and selects row 1; on the last row the selection
// stays and a beep marks the end.
void CRootDiskResultsDlg::OnScoreRadio1() {
  auto& rows = grid_->Rows();
  if (editRow_ < 0 || editRow_ >= static_cast<int>(rows.size())) return;
  const int chosen = buttons_->checkedId();
  if (chosen < 0) return;
  rows[editRow_].code = static_cast<unsigned char>(chosen + 1);
  model_->RowChanged(editRow_);
  ShowPoints();
  if (editRow_ + 1 < static_cast<int>(rows.size())) {
    view_->setCurrentIndex(model_->index(editRow_ + 1, 0));
  } else {
    ++beeps_;
    QApplication::beep();
    model_->RowChanged(editRow_);
  }
}

// Replaces whatever was typed in the boxes, so points that differ from the boards have to be typed
// after the last result is chosen.
void CRootDiskResultsDlg::ShowPoints() {
  const CResultsGrid::Points pts = grid_->MatchPoints();
  if (pts.shown1) box1_->setText(Num(pts.p1));
  if (pts.shown2) box2_->setText(Num(pts.p2));
}

// The checks come before anything is written, and each refusal returns with the dialog still open:
// unreadable numbers, then points without any result, then the question about doubtful points.
// Only then are the results saved and the dialog closed with OK.
void CRootDiskResultsDlg::accept() {
  // A box of a missing entrant is read-only and counts nothing; an empty box
  // counts 0, and text that is no number is refused rather than stored as 0.
  auto read = [](QLineEdit* box, float& out) {
    out = 0.0f;
    if (box->isReadOnly()) return true;
    if (!ReadFloat(box, out)) return false;
    // Infinity and NaN are turned away here, before they can enter the comparisons of the match
    // points.
    if (std::isfinite(out)) return true;
    ui::MessageBox(pf::LoadStr(64401), "", MB_OK | MB_ICONWARNING);
    box->setFocus();
    box->selectAll();
    return false;
  };
  float b1 = 0.0f, b2 = 0.0f;
  if (!read(box1_, b1) || !read(box2_, b2)) return;
  if (const std::string refused = grid_->PointsWithoutResult(b1, b2); !refused.empty()) {
    ui::MessageBox(refused, windowTitle().toStdString(), MB_OK | MB_ICONWARNING);
    box1_->setFocus();
    box1_->selectAll();
    return;
  }
  const std::string doubt = grid_->PointsDoubt(b1, b2);
  // No is the default button, so pressing Enter at the question returns to the boxes instead of
  // storing.
  if (!doubt.empty() &&
      ui::MessageBox(doubt, windowTitle().toStdString(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    box1_->setFocus();
    box1_->selectAll();
    return;
  }
  if (grid_->TwoGame()) {
    // An incomplete match still ends with OK: the games are stored, and the
    // caller stores the entrants' records, which then carry no result.
    grid_->SaveMultibureau(b1, b2);
  } else {
    grid_->SaveTeamMatch(b1, b2);
  }
  UnregHotKey();
  QDialog::accept();
}

// ---- hot-key editor ----

namespace {
// The stored key code of a Qt key (0 when it has none).
int VirtualKeyOf(int qtKey, bool keypad) {
  // Qt gives the 5 of the keypad and the 5 of the main row the same key value, so the first pass
  // also compares the keypad flag. The second pass accepts a code whose flag differs, and the
  // lowest matching code wins in both.
  for (int vk = 1; vk < 256; ++vk)
    if (pf::VirtualKeyToQtKey(vk) == qtKey && pf::VirtualKeyIsKeypad(vk) == keypad) return vk;
  for (int vk = 1; vk < 256; ++vk)
    if (pf::VirtualKeyToQtKey(vk) == qtKey) return vk;
  return 0;
}
}  // namespace

CHotKeyEdit::CHotKeyEdit(QWidget* parent) : QLineEdit(parent) { setReadOnly(true); }

// The low byte of the value is the key code, the next byte the modifiers: 65 with Shift and Ctrl
// is 65 + 3 * 256 = 833. A key code of 0 shows an empty field.
void CHotKeyEdit::SetHotKey(int value) {
  value_ = value & 0xFFFF;
  const int vk = value_ & 0xFF;
  setText(vk ? Q(GetHotKeyText(vk, (value_ >> 8) & 7)) : QString());
}

void CHotKeyEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // A modifier pressed by itself is ignored; it counts once another key comes with it.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    QLineEdit::keyPressEvent(e);
    return;
  }
  const Qt::KeyboardModifiers m = e->modifiers();
  const int vk = VirtualKeyOf(key, m & Qt::KeypadModifier);
  if (!vk) return;
  int mods = 0;
  if (m & Qt::ShiftModifier) mods |= 1;
  if (m & Qt::ControlModifier) mods |= 2;
  if (m & Qt::AltModifier) mods |= 4;
  SetHotKey(vk | (mods << 8));
}

CResultsInputKey::CResultsInputKey(ResultsInputHotKey* keys, QWidget* parent)
    : QDialog(parent), keys_(keys) {
  setWindowTitle(Str(67120));
  auto* top = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  constexpr int kIds[6] = {3090, 3091, 3093, 3094, 3095, 3096};
  for (int k = 0; k < 6; ++k) {
    grid->addWidget(new QLabel(Str(67121 + k), this), k, 0);
    edits_[k] = Named(new CHotKeyEdit(this), kIds[k]);
    grid->addWidget(edits_[k], k, 1);
    // Packs the two shorts of each entry into the single value the field works with; accept takes
    // them apart again.
    if (keys_)
      edits_[k]->SetHotKey((keys_->*kKeyCodes[k] & 0xFF) | ((keys_->*kModifiers[k] & 0xFF) << 8));
  }
  top->addLayout(grid);
  AddOkCancel(this, top);
}

void CResultsInputKey::accept() {
  // This dialog changes the record only here, so Cancel leaves it as it was; the caller must keep
  // the record alive while the dialog is open.
  if (keys_)
    for (int k = 0; k < 6; ++k) {
      const int v = edits_[k]->HotKey();
      keys_->*kKeyCodes[k] = static_cast<short>(v & 0xFF);
      keys_->*kModifiers[k] = static_cast<short>((v >> 8) & 0xFF);
    }
  QDialog::accept();
}
