/*
 * Creates and edits teams and the order of their members. TroopFormControls builds the form shared
 * by CNewTroopDlg, which collects new player records and links them into a chain on OK, and
 * CEditTroop, which reorders the members of an existing team. CEditRoopPlayDlg uses a table of its
 * own to change the seating. All three keep the order in a vector whose index equals the visible
 * row, and touch the team's chain only in accept().
 */
#include "TroopDlgs.h"

#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "DlgUtil.h"
#include "PlayEdit.h"
#include "matchedit/NewTroopDlg.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

using namespace dlg;

namespace {
constexpr int kNameMax = 50;
}  // namespace

// ---------------------------------------------------------------------------

TroopFormControls* TroopFormControls::Build(QDialog* d) {
  // The widgets belong to the dialog d through Qt, but this holder does not. Whoever calls Build()
  // must delete it, as both dialogs do in their destructors.
  auto* f = new TroopFormControls;
  d->setWindowTitle(Str(64441));
  auto* top = new QVBoxLayout(d);
  auto* grid = new QGridLayout;
  f->name = Named(new QLineEdit(d), 1042);
  f->name->setMaxLength(kNameMax);
  grid->addWidget(new QLabel(Str(64442), d), 0, 0);
  grid->addWidget(f->name, 0, 1);
  f->numberLabel = Label(d, 3075, Str(64411));
  f->number = Named(new QLineEdit(d), 1041);
  grid->addWidget(f->numberLabel, 0, 2);
  grid->addWidget(f->number, 0, 3);
  f->troop = Named(new QLineEdit(d), 1017);
  f->troop->setMaxLength(kNameMax);
  grid->addWidget(new QLabel(Str(64444), d), 1, 0);
  grid->addWidget(f->troop, 1, 1);
  f->seed = Named(new QCheckBox(Str(64445), d), 1050);
  grid->addWidget(f->seed, 1, 2, 1, 2);
  f->fouls = Named(new QSpinBox(d), 1145);
  // The spin box clamps what it is given: a stored value of 120 is displayed as 100 and is handed
  // back as 100 on OK.
  f->fouls->setRange(0, 100);
  grid->addWidget(new QLabel(Str(64421), d), 2, 0);
  grid->addWidget(f->fouls, 2, 1);
  f->aux = Named(new QLineEdit(d), 3085);
  grid->addWidget(new QLabel(Str(64425), d), 2, 2);
  grid->addWidget(f->aux, 2, 3);
  auto* scheme = Named(new QGroupBox(Str(64426), d), 1413);
  auto* schemeRow = new QHBoxLayout(scheme);
  const int captions[3] = {64427, 64428, 64429};
  // The three buttons get ids 1410 to 1412 and exclude one another because they share the group
  // box as parent. Ranking() and SetRanking() rely on the index in this array being the stored
  // choice.
  for (int i = 0; i < 3; ++i) {
    f->ranking[i] = Named(new QRadioButton(Str(captions[i]), scheme), 1410 + i);
    schemeRow->addWidget(f->ranking[i]);
  }
  f->ranking[0]->setChecked(true);
  grid->addWidget(scheme, 3, 0, 1, 4);
  top->addLayout(grid);

  top->addWidget(new QLabel(Str(64451), d));
  auto* listRow = new QHBoxLayout;
  f->list = Named(new QListWidget(d), 1113);
  listRow->addWidget(f->list);
  auto* buttons = new QVBoxLayout;
  f->up = Button(d, 1031, Str(64446));
  f->down = Button(d, 1032, Str(64447));
  f->add = Button(d, 1076, Str(64448));
  f->edit = Button(d, 1473, Str(64449));
  f->del = Button(d, 1474, Str(64450));
  for (QPushButton* b : {f->up, f->down, f->add, f->edit, f->del}) buttons->addWidget(b);
  buttons->addStretch();
  // The member commands belong to the wizard; the editor only orders.
  f->add->hide();
  f->edit->hide();
  f->del->hide();
  listRow->addLayout(buttons);
  top->addLayout(listRow);
  AddOkCancel(d, top);
  return f;
}

int TroopFormControls::Ranking() const { return ranking[1]->isChecked() ? 1 : ranking[2]->isChecked() ? 2 : 0; }

// A choice outside 0 to 2, such as -1 or 7, selects the first button, so one button stays checked.
void TroopFormControls::SetRanking(int choice) { ranking[choice >= 0 && choice <= 2 ? choice : 0]->setChecked(true); }

// currentRow() is -1 with nothing selected, which disables everything. With three rows, row 0 can
// only go down, row 1 both ways and row 2 only up. Only the wizard passes withEdit, since the
// other form keeps those buttons hidden.
void TroopFormControls::UpdateButtons(bool withEdit) {
  const int n = list->count();
  const int sel = list->currentRow();
  up->setEnabled(n >= 2 && sel > 0);
  down->setEnabled(n >= 2 && sel >= 0 && sel < n - 1);
  if (withEdit) {
    edit->setEnabled(sel >= 0);
    del->setEnabled(sel >= 0);
  }
}

// ---------------------------------------------------------------------------

CNewTroopDlg::CNewTroopDlg(unsigned int teamNumber, unsigned short firstMemberNumber, player* teams,
                           rating_ini* ratings, int eventType, int spare, structLevel* levels,
                           int minMembers, QWidget* parent)
    : QDialog(parent),
      firstMemberNumber_(firstMemberNumber),
      teams_(teams),
      ratings_(ratings),
      eventType_(eventType),
      spare_(spare),
      levels_(levels),
      minMembers_(minMembers) {
  Number = teamNumber;
  f_ = TroopFormControls::Build(this);
  // Must follow Build(), which sets the title used by the editor and hides the three member
  // buttons shown again below.
  setWindowTitle(Str(64440));
  f_->add->show();
  f_->edit->show();
  f_->del->show();
  f_->number->setText(QString::number(teamNumber));
  // The number is for display only. Number was set above, and accept() does not read this field.
  f_->number->setEnabled(false);
  f_->aux->setText(Num(0));
  connect(f_->list, &QListWidget::currentRowChanged, this, [this] { SetWizButton(); });
  connect(f_->add, &QPushButton::clicked, this, &CNewTroopDlg::OnAddPlay);
  connect(f_->edit, &QPushButton::clicked, this, &CNewTroopDlg::OnEditPlay);
  connect(f_->del, &QPushButton::clicked, this, &CNewTroopDlg::OnDelPlay);
  connect(f_->up, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(f_->down, &QPushButton::clicked, this, [this] { Move(1); });
  SetWizButton();
}

// MemberHead doubles as the ownership flag. accept() sets it when it links the members, and from
// then on the caller must free them. If OK is given with no members it stays null, and there is
// nothing to delete.
CNewTroopDlg::~CNewTroopDlg() {
  // Without a chain handed out (Cancel), the members are still ours.
  if (!MemberHead)
    for (player* m : members_) delete m;
  delete f_;
}

void CNewTroopDlg::SetWizButton() { f_->UpdateButtons(true); }

void CNewTroopDlg::OnAddPlay() {
  CNewTroopPlay dlg(nullptr, ratings_, GetRatingCategory(eventType_), spare_, this);
  // Proposes a name from the next member number: with first number 11 and two members already
  // entered, the text is formatted with 13.
  dlg.SetName(pf::Format(pf::LoadStr(94).c_str(),
                         static_cast<int>(members_.size()) + firstMemberNumber_));
  if (dlg.exec() != QDialog::Accepted) return;
  // The unique_ptr frees the new record if the user answers No to the question about a duplicate
  // name. Ownership passes to members_ only at release().
  auto m = std::make_unique<player>();
  dlg.ApplyTo(m.get(), levels_);
  // A second member of the same name is asked about, as the roster asks.
  for (const player* o : members_)
    if (o->name == m->name) {
      if (ui::MessageBox(pf::LoadStr(86), "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
      break;
    }
  // The list row and the members_ entry are added together at the end, since the other handlers
  // use the row number as an index into members_.
  f_->list->addItem(Q(m->name));
  members_.push_back(m.release());
  f_->list->setCurrentRow(f_->list->count() - 1);
  SetWizButton();
}

void CNewTroopDlg::OnEditPlay() {
  const int row = f_->list->currentRow();
  if (row < 0) return;
  // The record is edited in place. ApplyTo() runs only after OK, so a cancelled edit leaves the
  // member as it was.
  player* m = members_[static_cast<size_t>(row)];
  CNewTroopPlay dlg(m, ratings_, GetRatingCategory(eventType_), spare_, this);
  if (dlg.exec() != QDialog::Accepted) return;
  const std::string before = m->name;
  dlg.ApplyTo(m, levels_);
  if (m->name != before) f_->list->item(row)->setText(Q(m->name));
  f_->list->setCurrentRow(row);
}

void CNewTroopDlg::Move(int delta) {
  const int row = f_->list->currentRow();
  const int to = row + delta;
  // The row test is needed besides the target test: with nothing selected, row is -1 and a move
  // down would give target 0, which looks valid.
  if (row < 0 || to < 0 || to >= f_->list->count()) return;
  // The pointers are swapped and the two row texts rewritten, so the list items themselves stay in
  // place. The selection then follows the moved member, which allows repeated clicks.
  std::swap(members_[static_cast<size_t>(row)], members_[static_cast<size_t>(to)]);
  f_->list->item(row)->setText(Q(members_[static_cast<size_t>(row)]->name));
  f_->list->item(to)->setText(Q(members_[static_cast<size_t>(to)]->name));
  f_->list->setCurrentRow(to);
  SetWizButton();
}

void CNewTroopDlg::OnDelPlay() {
  const int row = f_->list->currentRow();
  if (row < 0) return;
  player* m = members_[static_cast<size_t>(row)];
  std::string text = pf::Format(pf::LoadStr(62517).c_str(), m->name.c_str(), "");
  if (ui::MessageBox(text, pf::LoadStr(62503), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // takeItem() gives the item to the caller, hence the delete. It can also change the current row
  // and so call SetWizButton() while members_ is still one longer, which does no harm because that
  // method looks only at the list.
  delete f_->list->takeItem(row);
  members_.erase(members_.begin() + row);
  delete m;
  const int n = f_->list->count();
  // Keeps the selection at the same position, or on the new last row. Deleting row 1 of three
  // selects the member that was in row 2; deleting row 2 selects row 1.
  if (n > 0) f_->list->setCurrentRow(row < n ? row : n - 1);
  SetWizButton();
}

void CNewTroopDlg::accept() {
  float aux = 0;
  // All checks come before the first result field is written, so a refused OK changes nothing and
  // the user can go on editing.
  if (!ReadFloat(f_->aux, aux)) return;
  const std::string name = Trimmed(f_->name->text());
  if (name.empty()) {
    ui::MessageBox(pf::LoadStr(97), "", MB_OK | MB_ICONWARNING);
    f_->name->setFocus();
    return;
  }
  // Compares the trimmed name with every existing team and requires an exact match, so names that
  // differ only in case are accepted.
  for (player* t = teams_; t; t = t->next) {
    if (t->name != name) continue;
    ui::MessageBox(pf::LoadStr(62516), "", MB_OK | MB_ICONWARNING);
    f_->name->setFocus();
    return;
  }
  if (static_cast<int>(members_.size()) < minMembers_) {
    ui::MessageBox(pf::Format(pf::LoadStr(64402).c_str(), minMembers_), "", MB_OK | MB_ICONWARNING);
    return;
  }
  Name = name;
  Troop = Trimmed(f_->troop->text());
  bSeeds = f_->seed->isChecked() ? 1 : 0;
  Ranking = f_->Ranking();
  Sumwarning = f_->fouls->value();
  Auxiliary = aux;
  // Links the records in list order. For A, B, C the first pass sets MemberHead to A, and each
  // later pass points the previous record's next at the current one. Clearing next each time ends
  // the chain at C.
  player* prev = nullptr;
  for (player* m : members_) {
    m->prev = prev;
    m->next = nullptr;
    if (prev) prev->next = m;
    else MemberHead = m;
    prev = m;
  }
  QDialog::accept();
}

// ---------------------------------------------------------------------------

CEditTroop::CEditTroop(player* team, int kind, int numberEditable, QWidget* parent)
    : QDialog(parent), team_(team), kind_(kind), numberEditable_(numberEditable) {
  f_ = TroopFormControls::Build(this);
  // Kind 5 shows neither the number nor the arrows. For other kinds the arrows depend on
  // numberEditable_, because a new order also renumbers the members.
  if (kind_ == 5) {
    f_->numberLabel->hide();
    f_->number->hide();
  }
  if (kind_ == 5 || !numberEditable_) {
    f_->up->hide();
    f_->down->hide();
  }
  if (!numberEditable_) f_->number->setEnabled(false);
  // Records each member with the number that belongs to its place. Chain entries without a player
  // are skipped, and accept() must skip them in the same way. A null team gives an empty list.
  for (diskplaer* d = team_ ? team_->MemberHead : nullptr; d; d = d->next) {
    if (!d->pPlayer) continue;
    items_.push_back({d->pPlayer->number, d->pPlayer});
    f_->list->addItem(Q(d->pPlayer->name));
  }
  connect(f_->list, &QListWidget::currentRowChanged, this, [this] { f_->UpdateButtons(false); });
  connect(f_->up, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(f_->down, &QPushButton::clicked, this, [this] { Move(1); });
  f_->UpdateButtons(false);
}

CEditTroop::~CEditTroop() { delete f_; }

// Loads the form from the public fields, so the caller has to set them after construction and
// before this call.
int CEditTroop::exec() {
  f_->number->setText(QString::number(Number));
  f_->name->setText(Q(Name));
  f_->troop->setText(Q(Troop));
  f_->seed->setChecked(bSeeds != 0);
  f_->SetRanking(Ranking);
  f_->fouls->setValue(Sumwarning);
  f_->aux->setText(Num(Auxiliary));
  return QDialog::exec();
}

void CEditTroop::Move(int delta) {
  const int row = f_->list->currentRow();
  const int to = row + delta;
  // With no selection row is -1, and a move down would otherwise pass with target 0.
  if (row < 0 || to < 0 || to >= f_->list->count()) return;
  // The members change places; the numbers stay with the positions.
  std::swap(items_[static_cast<size_t>(row)].member, items_[static_cast<size_t>(to)].member);
  f_->list->item(row)->setText(Q(items_[static_cast<size_t>(row)].member->name));
  f_->list->item(to)->setText(Q(items_[static_cast<size_t>(to)].member->name));
  f_->list->setCurrentRow(to);
  // Stays set even if the member is moved back again; accept() then writes the same order once
  // more.
  OrderChanged = 1;
  f_->UpdateButtons(false);
}

void CEditTroop::accept() {
  int number = static_cast<int>(Number);
  // The number is read only if it can be edited; otherwise Number keeps the value passed in.
  // isHidden() tells whether the field itself was hidden, whatever the state of the dialog around
  // it.
  if (!f_->number->isHidden() && f_->number->isEnabled() && !ReadInt(f_->number, 1, 99999, number))
    return;
  float aux = 0;
  if (!ReadFloat(f_->aux, aux)) return;
  Number = static_cast<unsigned int>(number);
  Name = Trimmed(f_->name->text());
  Troop = Trimmed(f_->troop->text());
  bSeeds = f_->seed->isChecked() ? 1 : 0;
  Ranking = f_->Ranking();
  Sumwarning = f_->fouls->value();
  Auxiliary = aux;
  // Puts the members back into the non-empty chain entries in list order. If A had 11 and B had 12
  // and they were swapped, the first entry now points to B with number 11 and the second to A with
  // 12.
  if (OrderChanged) {
    diskplaer* d = team_->MemberHead;
    for (const Item& it : items_) {
      while (d && !d->pPlayer) d = d->next;
      if (!d) break;
      it.member->number = it.number;
      d->pPlayer = it.member;
      d = d->next;
    }
  }
  QDialog::accept();
}

// ---------------------------------------------------------------------------

CEditRoopPlayDlg::CEditRoopPlayDlg(player* team, QWidget* parent) : QDialog(parent), team_(team) {
  // The team must not be null: its number, name and member chain are read without a test.
  setWindowTitle(Str(64455));
  auto* top = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  head->addWidget(new QLabel(Str(64411), this), 0, 0);
  head->addWidget(Label(this, 3075, QString::number(team_->number)), 0, 1);
  head->addWidget(new QLabel(Str(64442), this), 0, 2);
  head->addWidget(Label(this, 3076, Q(team_->name)), 0, 3);
  head->addWidget(new QLabel(Str(64444), this), 1, 0);
  head->addWidget(Label(this, 1185, Q(team_->troop)), 1, 1);
  fouls_ = Named(new QSpinBox(this), 1145);
  fouls_->setRange(0, 100);
  head->addWidget(new QLabel(Str(64421), this), 2, 0);
  head->addWidget(fouls_, 2, 1);
  aux_ = Named(new QLineEdit(this), 3085);
  head->addWidget(new QLabel(Str(64425), this), 2, 2);
  head->addWidget(aux_, 2, 3);
  top->addLayout(head);

  auto* listRow = new QHBoxLayout;
  list_ = Named(new QTableWidget(this), 3026);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  list_->verticalHeader()->setVisible(false);
  std::vector<std::string> titles;
  SplitString(titles, pf::LoadStr(87), ',');
  // Guarantees three titles: missing ones become blank and surplus ones are dropped, so the loop
  // below can index them freely.
  titles.resize(3);
  list_->setColumnCount(3);
  for (int c = 0; c < 3; ++c) list_->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(titles[static_cast<size_t>(c)])));
  list_->setColumnWidth(0, 40);
  list_->setColumnWidth(1, 80);
  list_->setColumnWidth(2, 40);
  listRow->addWidget(list_);
  auto* arrows = new QVBoxLayout;
  auto* up = Button(this, 1031, Str(64446));
  auto* down = Button(this, 1032, Str(64447));
  arrows->addWidget(up);
  arrows->addWidget(down);
  arrows->addStretch();
  listRow->addLayout(arrows);
  top->addLayout(listRow);
  top->addWidget(new QLabel(Str(64456), this));
  AddOkCancel(this, top, Button(this, 1129, Str(64432)));

  for (diskplaer* d = team_->MemberHead; d; d = d->next)
    if (d->pPlayer) order_.push_back(d->pPlayer);
  // The rows must exist before FillRow() runs, because the table does not take items for rows
  // beyond its row count.
  list_->setRowCount(static_cast<int>(order_.size()));
  for (int r = 0; r < list_->rowCount(); ++r) FillRow(r);

  connect(up, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(down, &QPushButton::clicked, this, [this] { Move(1); });
  connect(findChild<QPushButton*>("1129"), &QPushButton::clicked, this, [] { OpenHelp(300000004); });
}

// Used for the first fill and again after each swap; setItem() replaces and deletes the item
// already in the cell. The first column shows the position, so it does not travel with the member.
void CEditRoopPlayDlg::FillRow(int row) {
  std::vector<std::string> sexes;
  SplitString(sexes, pf::LoadStr(88), ',');
  sexes.resize(2);
  const player* m = order_[static_cast<size_t>(row)];
  // Rows are shaded in bands of four, as in the results grid.
  QColor shade = row % 4 == 0 ? QColor(200, 220, 129) : row % 4 == 2 ? QColor(241, 240, 154) : QColor(Qt::white);
  const QString texts[3] = {QString::number(row + 1), Q(m->name), Q(m->sex ? sexes[0] : sexes[1])};
  for (int c = 0; c < 3; ++c) {
    auto* item = new QTableWidgetItem(texts[c]);
    // The shade goes by row and not by member: rows 0 and 4 get the first colour, rows 2 and 6 the
    // second, and odd rows are white.
    item->setBackground(shade);
    list_->setItem(row, c, item);
  }
}

int CEditRoopPlayDlg::exec() {
  fouls_->setValue(Sumwarning);
  aux_->setText(Num(Auxiliary));
  return QDialog::exec();
}

void CEditRoopPlayDlg::Move(int delta) {
  const int row = list_->currentRow();
  const int to = row + delta;
  if (row >= 0 && to >= 0 && to < list_->rowCount()) {
    std::swap(order_[static_cast<size_t>(row)], order_[static_cast<size_t>(to)]);
    FillRow(row);
    FillRow(to);
    list_->selectRow(to);
    list_->scrollToItem(list_->item(to, 0));
  }
  // The arrow button took the focus when clicked. It goes back to the table even if nothing could
  // be moved.
  list_->setFocus();
}

void CEditRoopPlayDlg::accept() {
  float aux = 0;
  if (!ReadFloat(aux_, aux)) return;
  Sumwarning = fouls_->value();
  Auxiliary = aux;
  int changes = 0;
  diskplaer* d = team_->MemberHead;
  for (size_t i = 0; i < order_.size(); ++i) {
    while (d && !d->pPlayer) d = d->next;
    player* m = order_[i];
    // Seat counts from 1 and is written for each member with a CurRival, moved or not.
    if (m->CurRival) m->CurRival->Seat = static_cast<int>(i + 1);
    // Only entries that now hold a different member are rewritten, and those members lose the
    // result and score in their CurRival. Going from A, B, C to B, A, C gives two changes; C keeps
    // its result. Member numbers are left alone, unlike in CEditTroop.
    if (d && d->pPlayer != m) {
      d->pPlayer = m;
      if (m->CurRival) {
        m->CurRival->result = 0;
        m->CurRival->score = 0.0f;
      }
      ++changes;
    }
    if (d) d = d->next;
  }
  // The return code tells whether the order changed. If only the fouls or the auxiliary value were
  // edited, OK returns Rejected, although Sumwarning and Auxiliary already hold the new values.
  done(changes > 0 ? QDialog::Accepted : QDialog::Rejected);
}
