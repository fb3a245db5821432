/*
 * Lets the operator choose who takes part, runs the draw and writes the drawn numbers back to the
 * players. The set-up dialog keeps two vectors of borrowed player pointers and rebuilds both
 * tables from them after each move, so the vectors and not the tables hold the truth. BallotStart
 * copies the chosen players into records of its own, lends these to the draw window through a
 * queue, and matches what comes back by id.
 */
#include "lots/BalotShow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <memory>

#include "lots/BallotFrame.h"
#include "matchedit/player.h"
#include "platform/ui.h"

namespace {

// The numeric id becomes the object name as decimal text, such as "1113".
QTableWidget* MakeList(QWidget* parent, int id, int numberWidth) {
  auto* t = new QTableWidget(0, 3, parent);
  t->setObjectName(QString::number(id));
  t->setHorizontalHeaderLabels({"序号", "名称", "编号"});
  t->setShowGrid(true);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->verticalHeader()->hide();
  t->setColumnWidth(0, numberWidth);
  t->setColumnWidth(1, 100);
  t->setColumnWidth(2, 30);
  return t;
}

QPushButton* MakeButton(QWidget* parent, int id, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

CBallotSet::CBallotSet(player* list, QWidget* parent) : QDialog(parent) {
  setObjectName("CBallotSet");
  setWindowTitle("运动员抽签-设置");
  for (player* p = list; p; p = p->next) avail_.push_back(p);
  // A stable sort keeps players with equal numbers in the order of the incoming list.
  std::stable_sort(avail_.begin(), avail_.end(), [](const player* a, const player* b) { return a->number < b->number; });

  auto* layout = new QVBoxLayout(this);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(new QLabel("标题:", this));
  titleEdit_ = new QLineEdit(this);
  titleEdit_->setObjectName("5002");
  titleRow->addWidget(titleEdit_, 1);
  layout->addLayout(titleRow);

  auto* lists = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  availCount_ = new QLabel(this);
  availCount_->setObjectName("5005");
  left->addWidget(availCount_);
  availList_ = MakeList(this, 1113, 30);
  left->addWidget(availList_);
  lists->addLayout(left, 1);
  auto* mid = new QVBoxLayout;
  allIn_ = MakeButton(this, 1017, ">>");
  oneIn_ = MakeButton(this, 1164, ">");
  oneOut_ = MakeButton(this, 1005, "<");
  allOut_ = MakeButton(this, 1020, "<<");
  mid->addStretch();
  for (QPushButton* b : {allIn_, oneIn_, oneOut_, allOut_}) mid->addWidget(b);
  mid->addStretch();
  lists->addLayout(mid);
  auto* right = new QVBoxLayout;
  chosenCount_ = new QLabel(this);
  chosenCount_->setObjectName("5006");
  right->addWidget(chosenCount_);
  chosenList_ = MakeList(this, 1015, 25);
  right->addWidget(chosenList_);
  lists->addLayout(right, 1);
  layout->addLayout(lists, 1);

  auto* ok = MakeButton(this, 1, "开始抽签");
  ok->setAutoDefault(true);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, this, &CBallotSet::accept);
  connect(allIn_, &QPushButton::clicked, this, [this] { MoveAll(true); });
  connect(allOut_, &QPushButton::clicked, this, [this] { MoveAll(false); });
  connect(oneIn_, &QPushButton::clicked, this, [this] { MoveOne(true); });
  connect(oneOut_, &QPushButton::clicked, this, [this] { MoveOne(false); });
  // A row of -1 means that no cell is current; the mark then keeps its last value.
  connect(availList_, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0) availMark_ = row;
  });
  connect(chosenList_, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row >= 0) chosenMark_ = row;
  });
  resize(520, 420);
}

// The caller sets the title after construction, so the edit field can only be filled here.
int CBallotSet::exec() {
  titleEdit_->setText(title);
  Fill();
  return QDialog::exec();
}

// Signals are blocked while rows are rebuilt, since a change of the current cell would overwrite
// the marks. The mark is set again only if that row still exists: mark 4 in a table of four rows
// selects nothing.
void CBallotSet::Fill() {
  auto fill = [](QTableWidget* t, const std::vector<player*>& rows, int mark) {
    QSignalBlocker block(t);
    t->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      auto* n = new QTableWidgetItem(QString::number(i + 1));
      n->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      t->setItem(i, 0, n);
      t->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(rows[static_cast<size_t>(i)]->name)));
      t->setItem(i, 2, new QTableWidgetItem(QString::number(rows[static_cast<size_t>(i)]->number)));
    }
    if (mark >= 0 && mark < t->rowCount()) t->setCurrentCell(mark, 0);
  };
  fill(availList_, avail_, availMark_);
  fill(chosenList_, chosen_, chosenMark_);
  allIn_->setEnabled(!avail_.empty());
  oneIn_->setEnabled(!avail_.empty());
  allOut_->setEnabled(!chosen_.empty());
  oneOut_->setEnabled(!chosen_.empty());
  availCount_->setText(QString("可用成员(%1)").arg(avail_.size()));
  chosenCount_->setText(QString("已选成员(%1)").arg(chosen_.size()));
}

// Moved players go to the end of the other list in their present order; the lists are not sorted
// again.
void CBallotSet::MoveAll(bool toChosen) {
  auto& from = toChosen ? avail_ : chosen_;
  auto& to = toChosen ? chosen_ : avail_;
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
  Fill();
}

void CBallotSet::MoveOne(bool toChosen) {
  auto& from = toChosen ? avail_ : chosen_;
  auto& to = toChosen ? chosen_ : avail_;
  int& mark = toChosen ? availMark_ : chosenMark_;
  QTableWidget* fromList = toChosen ? availList_ : chosenList_;
  QTableWidget* toList = toChosen ? chosenList_ : availList_;
  // No mark yet counts as the first row. With A, B, C and mark 1, one click moves B and the next
  // moves C, which has slid into row 1.
  const int at = mark < 0 ? 0 : mark;
  if (from.empty() || at >= static_cast<int>(from.size())) return;
  to.push_back(from[static_cast<size_t>(at)]);
  from.erase(from.begin() + at);
  // The mark stays where it was, so repeated clicks move successive rows.
  mark = at;
  Fill();
  // Fill has just added the moved row, so the last row exists.
  toList->scrollToItem(toList->item(toList->rowCount() - 1, 0));
  fromList->setFocus();
}

// The dialog stays open until at least two players are chosen. Title and choice are copied to the
// public members only now, so a cancelled dialog leaves them alone.
void CBallotSet::accept() {
  if (chosen_.size() < 2) {
    ui::MessageBox("已选成员少于2,不能抽签", windowTitle().toStdString(), MB_OK);
    return;
  }
  title = titleEdit_->text();
  chosen = chosen_;
  QDialog::accept();
}

// False means that the set-up was cancelled. A draw that was called off still returns true, with
// the players' numbers unchanged.
bool CBalotShow::BallotStart(player* list, const std::string& title, QWidget* parent) {
  CBallotSet set(list, parent);
  set.title = QString::fromStdString(title);
  if (set.exec() != QDialog::Accepted) return false;

  // The records own the entrants while the queue and the window only borrow them, so they are
  // declared first and outlive both.
  std::vector<std::unique_ptr<ballotPlayer>> records;
  std::deque<ballotPlayer*> queue;
  for (player* p : set.chosen) {
    auto bp = std::make_unique<ballotPlayer>();
    bp->id = p->id;
    bp->name = p->name;
    bp->number = p->number;
    // The raw pointer stays valid when the unique_ptr moves into the vector, because the record
    // itself does not move.
    queue.push_back(bp.get());
    records.push_back(std::move(bp));
  }
  {
    CBallotFrameWnd wnd(queue, set.title, parent);
    wnd.setWindowModality(Qt::ApplicationModal);
    wnd.exec();
  }
  // The queue now holds the drawn entrants, or nothing after a cancelled draw. A player whose id
  // is not found keeps his old number.
  for (player* p : set.chosen)
    for (ballotPlayer* bp : queue)
      if (bp->id == p->id) {
        p->number = bp->drawnNumber;
        break;
      }
  return true;
}
