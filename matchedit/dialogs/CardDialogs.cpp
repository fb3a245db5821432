// Card-game results: one result per table, or one row per deal; and the
// on-site referee's report of a board.
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "DlgUtil.h"
#include "PkInpuScore.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/teams.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/ui.h"

using namespace dlg;

namespace {

std::vector<std::string> Parts(int id, char sep = ',') {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(id), sep);
  return out;
}

// Side names by the group's naming: home/away, north-south/east-west.
void SideNames(unsigned char naming, QString& left, QString& right) {
  const auto n = Parts(102);
  // A piece the resource text lacks becomes an empty name instead of a read past the end.
  auto at = [&](size_t i) { return i < n.size() ? Q(n[i]) : QString(); };
  // 4 and 5 use the same two pieces in opposite order; values other than these two take the first
  // pair, which is also what a missing group's 0 gives in the deal dialog.
  if (naming == 4) {
    left = at(2);
    right = at(3);
  } else if (naming == 5) {
    left = at(3);
    right = at(2);
  } else {
    left = at(0);
    right = at(1);
  }
}

struct SideLabels {
  QLabel* number;
  QLabel* name;
  QLabel* club;
};

// The three labels take consecutive ids, which OnInitDialog computes again to find them: firstId
// 3057 gives 3057 for the number, 3058 for the name and 3059 for the club. Changing the order here
// means changing the fills in both dialogs.
SideLabels AddSide(QWidget* d, QGridLayout* grid, int col, int firstId, QLabel* sideName) {
  SideLabels s{Label(d, firstId, QString()), Label(d, firstId + 1, QString()),
               Label(d, firstId + 2, QString())};
  grid->addWidget(sideName, 0, col);
  grid->addWidget(s.number, 1, col);
  grid->addWidget(s.name, 2, col);
  grid->addWidget(s.club, 3, col);
  return s;
}

// Caption, table number and both sides' labels, common to both dialogs.
QGridLayout* AddTableHead(QDialog* d, QVBoxLayout* top) {
  d->setWindowTitle(Str(64460));
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(Str(64461), d));
  head->addWidget(Label(d, 3053, QString()));
  head->addStretch();
  top->addLayout(head);
  auto* grid = new QGridLayout;
  // The sides take columns 0 and 2, leaving 1 and 3 for the value labels of the one-result dialog.
  // The grid goes back without being placed in `top`, so the caller has to add it.
  AddSide(d, grid, 0, 3054, Label(d, 1467, QString()));
  AddSide(d, grid, 2, 3057, Label(d, 1468, QString()));
  return grid;
}

// Walks the table's list to the seat at `index`, counted from 0. Null comes back for a missing
// table, a list that ends too early and a node without a team alike, so callers treat all three as
// an empty seat.
player* NodeTeam(disk* t, int index) {
  diskplaer* n = t ? t->head : nullptr;
  for (int i = 0; n && i < index; ++i) n = n->next;
  return n ? n->pPlayer : nullptr;
}

}  // namespace

// ---- one result per table ----

CPkInpuScoreDlg::CPkInpuScoreDlg(unsigned char naming, disk* table, stuctPk_ScoreGrade* scoring,
                                 QWidget* parent)
    : QDialog(parent), table_(table), scoring_(scoring), naming_(naming) {
  auto* top = new QVBoxLayout(this);
  QGridLayout* grid = AddTableHead(this, top);
  // The third and fourth seats are only shown.
  for (int i = 0; i < 2; ++i) AddSide(this, grid, 4 + 2 * i, 3060 + 3 * i, new QLabel(this));
  leftBox_ = Named(new QComboBox(this), 1028);
  rightBox_ = Named(new QComboBox(this), 1029);
  grid->addWidget(leftBox_, 4, 0);
  grid->addWidget(rightBox_, 4, 2);
  // The order is match and level points of the left side, then of the right; Recompute and
  // OnInitDialog fill values_ by the same positions.
  const int valueIds[4] = {1186, 1187, 1188, 1189};
  for (int i = 0; i < 4; ++i) {
    values_[i] = Label(this, valueIds[i], QString());
    grid->addWidget(new QLabel(Str(i % 2 ? 67131 : 67130), this), 5 + i % 2, i < 2 ? 0 : 2);
    grid->addWidget(values_[i], 5 + i % 2, i < 2 ? 1 : 3);
  }
  top->addLayout(grid);
  AddOkCancel(this, top);
  connect(leftBox_, &QComboBox::currentIndexChanged, this, [this] { OnChanged(true); });
  connect(rightBox_, &QComboBox::currentIndexChanged, this, [this] { OnChanged(false); });
}

bool CPkInpuScoreDlg::OnInitDialog() {
  if (!table_) return false;
  // Filling the boxes below fires their change signals. The flag makes OnChanged ignore them, so
  // the value labels keep the stored points instead of being recomputed while just one side is
  // filled.
  coupling_ = true;
  findChild<QLabel*>("3053")->setText(QString::number(table_->number));
  QStringList levels;
  for (const std::string& s : Parts(67132)) levels << Q(s);
  for (QComboBox* b : {leftBox_, rightBox_}) {
    b->addItems(levels);
    b->setCurrentIndex(0);
  }
  QString ln, rn;
  SideNames(naming_, ln, rn);
  findChild<QLabel*>("1467")->setText(ln);
  findChild<QLabel*>("1468")->setText(rn);
  left_ = NodeTeam(table_, 0);
  right_ = NodeTeam(table_, 1);
  for (int i = 2; i < 4; ++i) {
    player* extra = NodeTeam(table_, i);
    if (!extra) continue;
    const int id = 3060 + 3 * (i - 2);
    findChild<QLabel*>(QString::number(id))->setText(QString::number(extra->number));
    findChild<QLabel*>(QString::number(id + 1))->setText(Q(extra->name));
    findChild<QLabel*>(QString::number(id + 2))->setText(Q(extra->troop));
  }
  QStringList alone;
  for (const std::string& s : Parts(62550, '\n')) alone << Q(s);
  // The mode decides how the box choices are read later. With neither team present it ends as
  // kRightOnly, and fill then disables both boxes.
  if (left_ && right_) mode_ = pk::kBoth;
  else if (left_) mode_ = pk::kLeftOnly;
  else mode_ = pk::kRightOnly;
  auto fill = [&](player* p, QComboBox* box, int firstId, bool isAlone, int valueBase) {
    if (!p) {
      box->setEnabled(false);
      return;
    }
    findChild<QLabel*>(QString::number(firstId))->setText(QString::number(p->number));
    findChild<QLabel*>(QString::number(firstId + 1))->setText(Q(p->name));
    findChild<QLabel*>(QString::number(firstId + 2))->setText(Q(p->troop));
    Rival* r = p->CurRival;
    if (r) {
      values_[valueBase]->setText(Num(r->score));
      values_[valueBase + 1]->setText(Num(r->jf));
    }
    // A side alone has its own three choices, numbered 0 to 2, in place of the levels. They must
    // be in the box before the index is set, since clearing it afterwards would lose the choice.
    if (isAlone) {
      box->clear();
      box->addItems(alone);
    }
    // ChoiceOf reverses what Write stored: a played record with warning 5 selects index 4, the
    // level "5".
    box->setCurrentIndex(pk::ChoiceOf(r, isAlone));
  };
  fill(left_, leftBox_, 3054, mode_ == pk::kLeftOnly, 0);
  fill(right_, rightBox_, 3057, mode_ == pk::kRightOnly, 2);
  coupling_ = false;
  return true;
}

// Keeps the two boxes consistent and then refreshes the points. In the one-sided modes nothing is
// coupled, because the other box is disabled.
void CPkInpuScoreDlg::OnChanged(bool leftChanged) {
  if (coupling_) return;
  if (mode_ == pk::kBoth) {
    // Setting the other box fires this slot again; the flag stops that inner call, which would
    // otherwise couple back and compute the points a second time. If one side turns to kForfeit
    // while the other shows a level, Couple moves the other to kWin.
    coupling_ = true;
    QComboBox* changed = leftChanged ? leftBox_ : rightBox_;
    QComboBox* other = leftChanged ? rightBox_ : leftBox_;
    int o = other->currentIndex();
    pk::Couple(changed->currentIndex(), o);
    other->setCurrentIndex(o);
    coupling_ = false;
  }
  Recompute();
}

void CPkInpuScoreDlg::Recompute() {
  static const stuctPk_ScoreGrade kNone;
  points_ = pk::Compute(scoring_ ? *scoring_ : kNone, mode_, leftBox_->currentIndex(),
                        rightBox_->currentIndex());
  const float v[4] = {points_.leftMatch, points_.leftLevel, points_.rightMatch, points_.rightLevel};
  for (int i = 0; i < 4; ++i) values_[i]->setText(Num(v[i]));
}

void CPkInpuScoreDlg::accept() {
  // A level for one side only would store a win and a loss whose level
  // points do not add up: the missing side is asked for.
  if (mode_ == pk::kBoth) {
    const int l = leftBox_->currentIndex(), r = rightBox_->currentIndex();
    // Level choices are 1 to 14; a win or forfeit is outside this test. Both boxes at 0 also pass,
    // and Write then records no result.
    auto level = [](int c) { return c >= 1 && c <= 14; };
    if ((level(l) && r == 0) || (level(r) && l == 0)) {
      QComboBox* missing = l == 0 ? leftBox_ : rightBox_;
      const QString side = findChild<QLabel*>(l == 0 ? "1467" : "1468")->text();
      ui::MessageBox(pf::Format(pf::LoadStr(65074).c_str(), S(side).c_str()), "", MB_OK | MB_ICONWARNING);
      missing->setFocus();
      return;
    }
  }
  // Needed even when no box was touched: the signals were muted during filling, so points_ may not
  // yet hold the values for the shown choices.
  Recompute();
  static const stuctPk_ScoreGrade kNone;
  // Changes the two round records in memory and saves nothing; ShowPkInpuScore passes the
  // acceptance on to its caller as 1.
  pk::Write(scoring_ ? *scoring_ : kNone, mode_, leftBox_->currentIndex(), rightBox_->currentIndex(),
            points_, left_ ? left_->CurRival : nullptr, right_ ? right_->CurRival : nullptr);
  QDialog::accept();
}

// ---- one row per deal ----

CPkRepeatSultsDlg::CPkRepeatSultsDlg(disk* table, CMainDataSever* data, QWidget* parent)
    : QDialog(parent), table_(table), data_(data) {
  auto* top = new QVBoxLayout(this);
  QGridLayout* grid = AddTableHead(this, top);
  top->addLayout(grid);
  list_ = Named(new QTableWidget(this), 3119);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setShowGrid(true);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(32);
  top->addWidget(list_);
  AddOkCancel(this, top);
}

// The game rows loaded for editing are dropped from both records however the dialog ended,
// including the rows a successful save added to them.
CPkRepeatSultsDlg::~CPkRepeatSultsDlg() {
  for (player* p : {left_, right_})
    if (p && p->CurRival) p->CurRival->ClearGames();
}

int CPkRepeatSultsDlg::DoModal() {
  if (!OnInitDialog()) return IDCANCEL;
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPkRepeatSultsDlg::OnInitDialog() {
  if (!table_) return false;
  // A sitting-out pair has no opponent and no deal to score: a result
  // stored there would be compared with every table that played its set.
  if (!NodeTeam(table_, 0) || !NodeTeam(table_, 1)) return false;
  findChild<QLabel*>("3053")->setText(QString::number(table_->number));
  left_ = NodeTeam(table_, 0);
  right_ = NodeTeam(table_, 1);
  fGroup* g = nullptr;
  // The group is looked up by CurGroupID first and falls back to the current group of the system
  // parameters. It may still be null, which leads to naming 0 and a single deal.
  if (data_)
    for (fGroup* x = data_->GroupHead; x && !g; x = x->next)
      if (x->id == data_->CurGroupID) g = x;
  if (!g && data_ && data_->pSysParameter) g = data_->pSysParameter->pCurGroup;
  SideNames(g ? g->bXhIco : 0, sideNames_[0], sideNames_[1]);
  findChild<QLabel*>("1467")->setText(sideNames_[0]);
  findChild<QLabel*>("1468")->setText(sideNames_[1]);
  for (int s = 0; s < 2; ++s) {
    player* p = s ? right_ : left_;
    if (!p) continue;
    const int id = s ? 3057 : 3054;
    findChild<QLabel*>(QString::number(id))->setText(QString::number(p->number));
    findChild<QLabel*>(QString::number(id + 1))->setText(Q(p->name));
    findChild<QLabel*>(QString::number(id + 2))->setText(Q(p->troop));
  }
  // The group's setting is one less than the number of deals: pkScore 3 gives 4 deals, and no
  // group gives 1.
  const int count = (g ? g->Match.pkScore : 0) + 1;
  // BuildDeals reads the game rows from the records, so they have to be loaded first.
  for (player* p : {left_, right_})
    if (p && p->CurRival && data_) data_->LoadRivalScore(p->CurRival, static_cast<unsigned short>(count));
  deals_ = pk::BuildDeals(left_ ? left_->CurRival : nullptr, right_ ? right_->CurRival : nullptr,
                          count, right_ != nullptr);
  QStringList heads;
  for (const std::string& s : Parts(67140)) heads << Q(s);
  list_->setColumnCount(4);
  list_->setHorizontalHeaderLabels(heads);
  const int widths[4] = {50, 90, 75, 75};
  for (int c = 0; c < 4; ++c) list_->setColumnWidth(c, widths[c]);
  list_->setRowCount(static_cast<int>(deals_.size()));
  for (int r = 0; r < list_->rowCount(); ++r) FillRow(r);
  // Every column in view, with room for the scroll bar a long list brings.
  list_->setMinimumWidth(list_->horizontalHeader()->length() + list_->verticalScrollBar()->sizeHint().width() +
                         2 * list_->frameWidth() + 2);
  return true;
}

void CPkRepeatSultsDlg::FillRow(int row) {
  const pk::Deal& d = deals_[row];
  auto item = [&](int col, const QString& text, bool centred = false) {
    auto* it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    if (centred) it->setTextAlignment(Qt::AlignCenter);
    list_->setItem(row, col, it);
  };
  item(0, QString::number(d.number));
  const std::string card = data_ ? data_->Pk_pjToChr(d.serial) : std::string();
  item(1, Q(pf::Format("%d(%s)", d.serial, card.c_str())), true);
  // The winner and the levels are chosen from drop-downs.
  auto* winner = new QComboBox(list_);
  winner->setObjectName(QString("winner%1").arg(row));
  winner->addItems({Str(67141), sideNames_[0], sideNames_[1]});
  // The entries stand in the order of the Deal values, so the index is the value itself: 0
  // undecided, 1 left, 2 right. The levels box works alike.
  winner->setCurrentIndex(d.winner);
  winner->setEnabled(right_ != nullptr);
  auto* levels = new QComboBox(list_);
  levels->setObjectName(QString("levels%1").arg(row));
  levels->addItems({Str(67141), "1", "2", "3"});
  levels->setCurrentIndex(d.levels);
  list_->setCellWidget(row, 2, winner);
  list_->setCellWidget(row, 3, levels);
  // Connected after the initial index is set, so that loading does not count as input in entered_.
  // The captured row stays right because rows are neither sorted nor removed after filling.
  connect(winner, &QComboBox::currentIndexChanged, this, [this, row](int i) {
    // An emptied box reports -1, which the cast alone would turn into 255.
    deals_[row].winner = static_cast<unsigned char>(i < 0 ? 0 : i);
    entered_ = true;
  });
  connect(levels, &QComboBox::currentIndexChanged, this, [this, row](int i) {
    deals_[row].levels = static_cast<unsigned char>(i < 0 ? 0 : i);
    entered_ = true;
  });
}

void CPkRepeatSultsDlg::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Plain Escape goes through close() so that closeEvent can ask about entered deals; the base
  // class would call reject(), which asks nothing.
  if (key == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  // Enter and the up and down keys lead to the list, so a stray Enter does not press the default
  // button. The exception is Enter with the focus on OK or Cancel, which is passed on to the base
  // class.
  const bool move = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up || key == Qt::Key_Down;
  QWidget* focus = focusWidget();
  const bool onButton = focus && (focus->objectName() == QString::number(IDOK) ||
                                  focus->objectName() == QString::number(IDCANCEL));
  if (move && !(onButton && (key == Qt::Key_Return || key == Qt::Key_Enter))) {
    list_->setFocus();
    if (list_->currentRow() < 0 && list_->rowCount() > 0) list_->setCurrentCell(0, 0);
    return;
  }
  QDialog::keyPressEvent(e);
}

void CPkRepeatSultsDlg::closeEvent(QCloseEvent* e) {
  if (ui::AskingOnClose(this)) {
    e->ignore();
    return;
  }
  if (entered_ && result() != QDialog::Accepted) {
    const int answer = ui::AskOnClose(this, [&] {
      return ui::MessageBox(pf::LoadStr(70102), windowTitle().toStdString(), MB_YESNOCANCEL | MB_ICONQUESTION);
    });
    if (answer == IDYES) {
      // Stored as OK stores them; an open deal or a refused save keeps the
      // dialog (and the deals) on screen.
      e->ignore();
      accept();
      return;
    }
    if (answer != IDNO) {
      e->ignore();
      return;
    }
  }
  QDialog::closeEvent(e);
}

// Closes as accepted only after SaveDeals has stored the whole set. With an undecided deal the
// user either returns to it or gives up the input.
void CPkRepeatSultsDlg::accept() {
  if (ui::AskingOnClose(this)) return;  // OK again behind an open question
  const int open = pk::FirstUndecided(deals_);
  if (open >= 0) {
    // Named by the deal number the list shows, not by its row.
    const int answer = ui::AskOnClose(this, [&] {
      return ui::MessageBox(pf::Format(pf::LoadStr(67142).c_str(), deals_[open].serial), pf::LoadStr(67143),
                            MB_YESNO | MB_ICONQUESTION);
    });
    if (answer == IDYES) {
      list_->setCurrentCell(open, 0);
      list_->scrollToItem(list_->item(open, 0));
      list_->setFocus();
      return;
    }
    reject();
    return;
  }
  if (!data_ || !pk::SaveDeals(*data_, left_, right_, deals_)) return;  // reported; stays open
  QDialog::accept();
}

void CPkRepeatSultsDlg::reject() {
  if (ui::AskingOnClose(this)) return;  // the open question decides
  QDialog::reject();
}

// ---- referee detail ----

CRefereeMesDlg::CRefereeMesDlg(RefereeArrange* arrange, QWidget* parent)
    : QDialog(parent), arrange_(arrange) {
  setWindowTitle(Str(67150));
  auto* top = new QVBoxLayout(this);
  text_ = Label(this, 1159, Str(67151));
  top->addWidget(text_);
  auto* picture = Label(this, 3024, QString());
  picture->setMinimumSize(240, 240);
  picture->setFrameShape(QFrame::Box);
  top->addWidget(picture);
  auto* row = new QHBoxLayout;
  auto* save = Button(this, 1343, Str(67152));
  connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
  row->addWidget(save);
  row->addStretch();
  auto* ok = Button(this, IDOK, Str(67153));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  row->addWidget(ok);
  top->addLayout(row);
}

// Without an arrangement the text set in the constructor stays. Otherwise the referee's name goes
// into the format, followed by the wording of the result.
void CRefereeMesDlg::OnInitDialog() {
  if (!arrange_) return;
  std::string text = pf::Format(pf::LoadStr(67154).c_str(), arrange_->Referee.c_str());
  const auto results = Parts(67155);
  // The result counts from 1 and the pieces from 0, so result 1 takes the first piece. A value
  // outside 1 to 6, or one the resource has no piece for, adds nothing.
  if (arrange_->result >= 1 && arrange_->result <= 6 &&
      static_cast<size_t>(arrange_->result) <= results.size())
    text += results[arrange_->result - 1];
  text_->setText(Q(text));
}

int CRefereeMesDlg::DoModal() {
  OnInitDialog();
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
