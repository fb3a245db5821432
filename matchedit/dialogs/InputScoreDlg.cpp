/*
 * Lets the user enter the scores of the two entrants at one table and derives both results from
 * them. The constructor only builds empty controls; OnInitDialog must run next to pick the
 * entrants and their round records from the table's list and fill both sides. On OK, accept
 * compares the two scores and writes score and result into those records. Both sides share the
 * same layout and fill code through the Side struct.
 */
#include "InputScoreDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DlgUtil.h"
#include "platform/format.h"
#include "platform/ui.h"

using namespace dlg;

CInputScoreDlg::CInputScoreDlg(disk* table, player* teams, fGroup* group, QWidget* parent)
    : QDialog(parent), table_(table), teams_(teams), group_(group) {
  setWindowTitle(Str(64460));
  auto* top = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(Str(64461), this));
  tableNumber_ = Label(this, 3053, QString());
  head->addWidget(tableNumber_);
  head->addStretch();
  top->addLayout(head);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Str(64462), this), 0, 0);
  grid->addWidget(new QLabel(Str(64463), this), 0, 2);
  // Builds one side in grid column `col`; the ids are in the order number, name, troop, score.
  auto build = [&](Side& s, int col, int ids[4]) {
    s.number = Label(this, ids[0], QString());
    s.name = Label(this, ids[1], QString());
    s.troop = Label(this, ids[2], QString());
    s.score = Named(new QLineEdit(this), ids[3]);
    grid->addWidget(s.number, 1, col);
    grid->addWidget(s.name, 2, col);
    grid->addWidget(s.troop, 3, col);
  };
  int leftIds[4] = {3054, 3055, 3056, 3060};
  int rightIds[4] = {3057, 3058, 3059, 3061};
  build(left_, 0, leftIds);
  build(right_, 2, rightIds);
  top->addLayout(grid);
  auto* scores = new QHBoxLayout;
  scores->addWidget(new QLabel(Str(64464), this));
  scores->addWidget(left_.score);
  scores->addWidget(new QLabel(":", this));
  scores->addWidget(right_.score);
  top->addLayout(scores);

  AddOkCancel(this, top);
}

void CInputScoreDlg::FillSide(Side& s) {
  // An empty seat gets a read-only score field, and its round stays null, so accept() writes
  // nothing for it.
  if (!s.entrant) {
    s.score->setReadOnly(true);
    return;
  }
  QString label = QString::number(s.entrant->number);
  if (group_ && group_->BpType == 5) {
    // A team match: the team's letter and the member's board, e.g. "B3".
    for (player* t = teams_; t; t = t->next) {
      if (t->name != s.entrant->troop) continue;
      int pos = 1;
      for (diskplaer* m = t->MemberHead; m; m = m->next, ++pos) {
        if (m->pPlayer != s.entrant) continue;
        // Team number 2 gives 66, the letter B; `pos` counts the team's member list from 1.
        label = QString(QChar(t->number + 64)) + QString::number(pos);
        break;
      }
      break;
    }
  }
  s.number->setText(label);
  s.name->setText(Q(s.entrant->name));
  s.troop->setText(Q(s.entrant->troop));
  // With neither a record on the link nor a current one, the field shows 0 and nothing is stored
  // on OK.
  if (!s.round) s.round = s.entrant->CurRival;
  s.score->setText(s.round ? Num(s.round->score) : Num(0));
}

bool CInputScoreDlg::OnInitDialog() {
  if (!table_) return false;
  tableNumber_->setText(QString::number(table_->number));
  // The first two links of the table's list are the left and right entrants; either may be
  // missing.
  diskplaer* first = table_->head;
  diskplaer* second = first ? first->next : nullptr;
  left_.entrant = first ? first->pPlayer : nullptr;
  right_.entrant = second ? second->pPlayer : nullptr;
  // The board's links carry the round record they show; else the entrant's
  // current one.
  if (left_.entrant) left_.round = first->pRival;
  if (right_.entrant) right_.round = second->pRival;
  FillSide(left_);
  FillSide(right_);
  return true;
}

void CInputScoreDlg::accept() {
  // Text that is not a number reads as 0, whatever the process locale.
  const double sl = pf::ParseDouble(left_.score->text().trimmed().toStdString());
  const double sr = pf::ParseDouble(right_.score->text().trimmed().toStdString());
  if (left_.round) {
    left_.round->score = static_cast<float>(sl);
    // Scores 3 and 1 give the left side a win and the right a loss; equal scores give both a draw.
    // A side without a record still takes part in the comparison.
    left_.round->result = sr < sl ? RESULT_WIN : sr != sl ? RESULT_LOSS : RESULT_DRAW;
  }
  if (right_.round) {
    right_.round->score = static_cast<float>(sr);
    right_.round->result = sr > sl ? RESULT_WIN : sr != sl ? RESULT_LOSS : RESULT_DRAW;
  }
  QDialog::accept();
}
