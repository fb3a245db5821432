// The clock-period editors, the group's clock tab and the per-table clock
// dialog, and the one loader of the board-link plug-in.
#include "eventsetup/ChessClock.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

#include "ClockStrings.h"
#include "boardlink/BoardLinkPlugin.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/ui.h"

using namespace es::clock;

namespace {

// Texts here travel as UTF-8 std::string, and each one passes through this conversion before a
// widget shows it.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Upper end of every number box on a period page. The value lies well inside a short, so the casts
// in the change handlers lose nothing.
constexpr int kMaxValue = 1024;
// Seconds in a day, 86400. QTime has no value for 24:00:00, so the longest period a page can show
// is 86399 seconds, 23:59:59.
constexpr int kDay = 24 * 3600;

// The numeric id becomes the object name, by which the box can be looked up later.
QSpinBox* NumberBox(QWidget* parent, int id) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(QString::number(id));
  // QSpinBox clamps whatever setValue gives it, so the range has to stand before a stored value is
  // loaded. A stored 2000 would show as 1024.
  box->setRange(0, kMaxValue);
  // Only the arrows change the value, as on a read-only box with a spin button.
  if (auto* edit = box->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return box;
}

// Id 0 leaves the label unnamed. The two labels whose wording changes with the rule get an id of
// their own.
QLabel* Label(QWidget* parent, int id, const std::string& text) {
  auto* l = new QLabel(Q(text), parent);
  if (id) l->setObjectName(QString::number(id));
  return l;
}

}  // namespace

// ---- the board-link plug-in ----

namespace es {

// Loads the plug-in from the program folder for one call and hands it the caller's own list, so
// whatever it changes is changed in place. The result tells the caller how far it got. A library
// that does not load is reported here with its path; a missing export is told through the return
// value alone.
BoardLinkRun RunBoardLink(CListEx<Echessboard_data*>* boards) {
  const std::string path = pf::JoinPath(GetProgramDir(), boardlink::kPluginFile);
  QLibrary lib(Q(path));
  if (!lib.load()) {
    ui::MessageBox(path);
    return BoardLinkRun::NoLibrary;
  }
  auto show = reinterpret_cast<boardlink::ShowBoardLinkFn>(lib.resolve(boardlink::kShowBoardLinkExport));
  if (!show) {
    lib.unload();
    return BoardLinkRun::NoExport;
  }
  // The library may go only after this call has returned, because unloading can take the code
  // behind `show` out of memory.
  show(boards);
  lib.unload();
  return BoardLinkRun::Ran;
}

// ---- rollup ----

RollupArea::RollupArea(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  auto* inner = new QWidget(scroll_);
  column_ = new QVBoxLayout(inner);
  // The stretch keeps the pages pushed to the top. It must stay the last item of the column, as
  // AddPage counts back from it to find its place.
  column_->addStretch(1);
  scroll_->setWidget(inner);
  outer->addWidget(scroll_);
  setStyleSheet("background: white;");
}

// Adds a header button with its page beneath it. The page starts open: the header is checked
// before the signal is connected, and the page is left visible. Both widgets belong to this area
// from now on and are deleted in RemoveLast.
void RollupArea::AddPage(const QString& title, QWidget* page) {
  auto* header = new QToolButton(this);
  header->setText(title);
  header->setCheckable(true);
  header->setChecked(true);
  header->setToolButtonStyle(Qt::ToolButtonTextOnly);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The page is the context object of the connection, so the connection ends with the page and the
  // lambda cannot reach a deleted one.
  connect(header, &QToolButton::toggled, page, [page](bool open) { page->setVisible(open); });
  // With one page present the column holds header 0, page 1 and stretch 2. The count is 3, so the
  // new header goes in at 2 and its page at 3, and the stretch moves to 4.
  const int at = column_->count() - 1;  // before the stretch
  column_->insertWidget(at, header);
  column_->insertWidget(at + 1, page);
  pages_.push_back({header, page});
}

void RollupArea::RemoveAll() {
  while (!pages_.empty()) RemoveLast();
}

// Does nothing on an empty area. Deleting the two widgets also takes them out of the layout, so no
// separate removal is needed.
void RollupArea::RemoveLast() {
  if (pages_.empty()) return;
  Entry e = pages_.back();
  pages_.pop_back();
  delete e.header;
  delete e.page;
}

// Unchecking a header fires its toggled signal, and that is what hides the page.
void RollupArea::CollapseAll() {
  for (Entry& e : pages_) e.header->setChecked(false);
}

// An index out of range is ignored. Callers rely on this when they pass PageCount() - 1, which is
// -1 while there are no pages.
void RollupArea::Expand(int index) {
  if (index < 0 || index >= PageCount()) return;
  pages_[index].header->setChecked(true);
  // A header that is already checked emits no toggled signal, so the page is shown directly as
  // well.
  pages_[index].page->setHidden(false);
  scroll_->ensureWidgetVisible(pages_[index].header);
}

// No range check here or in IsExpanded: the index must lie between 0 and PageCount() - 1.
QString RollupArea::Title(int index) const { return pages_[index].header->text(); }

bool RollupArea::IsExpanded(int index) const { return pages_[index].header->isChecked(); }

}  // namespace es

// ---- one period ----

CPagChessClock::CPagChessClock(Chessclock_sd_Basics* period, QWidget* parent) : QWidget(parent), period_(period) {
  // Without a period the page shows the values of a default one, and since no handlers are
  // connected then, edits are stored nowhere.
  Chessclock_sd_Basics fresh;
  const Chessclock_sd_Basics& v = period ? *period : fresh;
  auto* form = new QFormLayout(this);

  time_ = new QTimeEdit(this);
  time_->setObjectName("1371");
  time_->setDisplayFormat("HH:mm:ss");
  // Splits seconds into the clock: 5430 gives 1 hour, 1830 / 60 = 30 minutes and 30 seconds, so
  // 01:30:30. The value must lie within one day; CChssClockTimeSet::Refill leaves out periods that
  // do not.
  time_->setTime(QTime(v.time_left / 3600, v.time_left % 3600 / 60, v.time_left % 60));
  form->addRow(Label(this, 0, Part(kStrPeriodLabels, kLblBaseTime)), time_);

  steps_ = NumberBox(this, 1017);
  steps_->setValue(v.steps);
  form->addRow(Label(this, 0, Part(kStrPeriodLabels, kLblBaseMoves)), steps_);

  rule_ = new QComboBox(this);
  rule_->setObjectName("1373");
  std::vector<std::string> rules;
  SplitString(rules, pf::LoadStr(kStrRules), ';');
  for (const std::string& r : rules) rule_->addItem(Q(r));
  // A stored type past the end of the rule list shows the first rule. The period keeps its own
  // value until another rule is picked.
  rule_->setCurrentIndex(v.type < rule_->count() ? v.type : 0);
  form->addRow(Label(this, 0, Part(kStrPeriodLabels, kLblRule)), rule_);

  firstLabel_ = Label(this, 1374, "");
  sec_ = NumberBox(this, 1018);
  sec_->setValue(v.sec);
  form->addRow(firstLabel_, sec_);
  secondLabel_ = Label(this, 1375, "");
  count_ = NumberBox(this, 1019);
  count_->setValue(v.count);
  form->addRow(secondLabel_, count_);
  // Called by hand because the combo box is connected only further down, so choosing the initial
  // rule did not set the layout.
  ApplyLayout(rule_->currentIndex());

  // The handlers are connected after the fields are filled, so loading a page never writes a
  // clamped or replaced value back. From here on each edit goes straight into the period, which
  // must therefore outlive its editable page.
  if (!period_) return;
  connect(time_, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
    period_->time_left = t.hour() * 3600 + t.minute() * 60 + t.second();
  });
  connect(steps_, &QSpinBox::valueChanged, this, [this](int v) { period_->steps = static_cast<short>(v); });
  connect(sec_, &QSpinBox::valueChanged, this, [this](int v) { period_->sec = static_cast<short>(v); });
  connect(count_, &QSpinBox::valueChanged, this, [this](int v) { period_->count = static_cast<short>(v); });
  connect(rule_, &QComboBox::currentIndexChanged, this, [this](int i) {
    ApplyLayout(i);
    period_->type = static_cast<BYTE>(i);
  });
}

// Rule 0 shows neither value. Rule 1 shows the added seconds and rule 2 the delay. Rule 3 shows
// byoyomi with overtimes, rule 4 byoyomi with a move limit. Rules 1 to 4 share sec_, and a value
// is hidden, not cleared, when the rule changes, so it comes back with the next rule that uses it.
void CPagChessClock::ApplyLayout(int rule) {
  const bool first = rule >= 1;
  const bool second = rule >= 3;
  int label = kLblAddSec;
  if (rule == 2) label = kLblDelay;
  if (rule >= 3) label = kLblByoyomi;
  firstLabel_->setText(Q(Part(kStrPeriodLabels, label)));
  secondLabel_->setText(Q(Part(kStrPeriodLabels, rule == 4 ? kLblMoveLimit : kLblOvertimes)));
  firstLabel_->setHidden(!first);
  sec_->setHidden(!first);
  secondLabel_->setHidden(!second);
  count_->setHidden(!second);
}

// A key the page ignores travels up to the dialog, where Enter would press the default button and
// Escape would close it. Enter moves to the next field instead, and Escape is swallowed.
void CPagChessClock::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    focusNextChild();
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

// ---- one player's periods ----

CChssClockTimeSet::CChssClockTimeSet(QWidget* parent) : QWidget(parent) {
  setObjectName("265");
  auto* lay = new QVBoxLayout(this);
  auto* players = new QHBoxLayout;
  first_ = new QRadioButton(Q(Part(kStrTimeSetTexts, kTsFirst)), this);
  first_->setObjectName("1090");
  second_ = new QRadioButton(Q(Part(kStrTimeSetTexts, kTsSecond)), this);
  second_->setObjectName("1091");
  auto* group = new QButtonGroup(this);
  // The button ids 0 and 1 are the values compared with a period's `order`, so they must not be
  // renumbered.
  group->addButton(first_, 0);
  group->addButton(second_, 1);
  first_->setChecked(true);
  players->addWidget(first_);
  players->addWidget(second_);
  lay->addLayout(players);

  rollup_ = new es::RollupArea(this);
  rollup_->setObjectName("1370");
  lay->addWidget(rollup_, 1);

  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(Q(Part(kStrTimeSetTexts, kTsAdd)), this);
  add->setObjectName("1378");
  // Inside a dialog a push button becomes auto-default, and Enter could then add a period by
  // accident. The remove button is treated alike.
  add->setAutoDefault(false);
  auto* remove = new QPushButton(Q(Part(kStrTimeSetTexts, kTsRemove)), this);
  remove->setObjectName("1369");
  remove->setAutoDefault(false);
  buttons->addWidget(add);
  buttons->addWidget(remove);
  lay->addLayout(buttons);

  // idClicked also comes when the chosen player is clicked again. Returning early then keeps the
  // pages, and which of them are open, as they are.
  connect(group, &QButtonGroup::idClicked, this, [this](int id) {
    if (id == player_) return;
    player_ = id;
    Refill();
  });
  connect(add, &QPushButton::clicked, this, &CChssClockTimeSet::OnAdd);
  connect(remove, &QPushButton::clicked, this, &CChssClockTimeSet::OnRemove);
}

// Rebuilds the pages from the list for the chosen player, passing over null entries, the other
// player's periods and those marked deleted. Each page edits its list record directly, so nothing
// has to be saved before switching players.
void CChssClockTimeSet::Refill() {
  if (!list_) return;
  rollup_->RemoveAll();
  for (Chessclock_sd_Basics* c : *list_) {
    if (!c || c->order != player_ || c->bDel) continue;
    if (c->time_left < 0 || c->time_left >= kDay) {
      // The time picker holds less than a day.
      ui::MessageBox(pf::Format("time_left %d", c->time_left), "", MB_ICONERROR);
      continue;
    }
    // The title number counts the pages shown, not the list positions, so periods left out make no
    // gap in the numbering.
    rollup_->AddPage(Q(pf::Format(pf::LoadStr(kStrPeriodTitle).c_str(), rollup_->PageCount() + 1)),
                     new CPagChessClock(c, rollup_));
  }
  rollup_->CollapseAll();
  rollup_->Expand(rollup_->PageCount() - 1);
}

// Appends a period for the chosen player and opens its page alone. Going to the tail makes it that
// player's last period, which is where OnRemove starts looking.
void CChssClockTimeSet::OnAdd() {
  if (!list_) return;
  auto* c = new Chessclock_sd_Basics;
  // Refill and OnRemove pick out periods by this field.
  c->order = static_cast<BYTE>(player_);
  list_->AddTail(c);
  rollup_->CollapseAll();
  rollup_->AddPage(Q(pf::Format(pf::LoadStr(kStrPeriodTitle).c_str(), rollup_->PageCount() + 1)),
                   new CPagChessClock(c, rollup_));
  rollup_->Expand(rollup_->PageCount() - 1);
}

// Takes away the chosen player's last period, but never the last page. With ids 5, 6 and 0 the
// first click frees the record with id 0, the second marks 6 as deleted, and the third is refused
// because one page is left.
void CChssClockTimeSet::OnRemove() {
  if (!list_ || rollup_->PageCount() < 2) return;
  for (auto it = list_->end(); it != list_->begin();) {
    // end() points at no element, so the step back comes before each read.
    --it;
    Chessclock_sd_Basics* c = *it;
    if (!c || c->order != player_) continue;
    // A record with id 0 is dropped at once. One with an id stays in the list with bDel set, and
    // Refill passes over it from then on.
    if (c->id == 0) {
      list_->erase(it);
      delete c;
      break;
    }
    // A record marked earlier is passed over and the search goes on to the one before it.
    if (!c->bDel) {
      c->bDel = 1;
      break;
    }
  }
  rollup_->RemoveLast();
  rollup_->Expand(rollup_->PageCount() - 1);
}

// ---- the group's clock tab ----

// The group's boards, one row each: device id and table number.
class ClockBoardModel : public QAbstractTableModel {
 public:
  // The model only refers to the group's list; it neither copies nor frees the boards.
  ClockBoardModel(CListEx<Echessboard_data*>* boards, QObject* parent) : QAbstractTableModel(parent), boards_(boards) {
    SplitString(captions_, pf::LoadStr(kStrGridColumns), ',');
  }
  // For changes made to the list behind the model's back: the view drops what it knew and asks for
  // the rows again.
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() || !boards_ ? 0 : static_cast<int>(boards_->size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const Echessboard_data* b = Board(index.row());
    if (!b) return {};
    return index.column() == 0 ? Q(b->device_id) : QString::number(b->seat_num);
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section < static_cast<int>(captions_.size()) ? Q(captions_[section]) : QVariant();
  }
  // Every cell may open an editor, but setData takes a value for column 1 alone, so the device id
  // stays as it was.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || index.column() != 1) return false;
    Echessboard_data* b = Board(index.row());
    if (!b) return false;
    // The number goes straight into the board record, with no separate save step on this page.
    b->seat_num = static_cast<short>(pf::ParseInt(value.toString().toStdString()));
    emit dataChanged(index, index);
    return true;
  }

 private:
  // Looks the board up by row on each call instead of keeping pointers, so boards deleted in
  // OnBoardLink leave nothing stale behind. A row out of range gives null, which data and setData
  // check.
  Echessboard_data* Board(int row) const {
    if (!boards_ || row < 0 || row >= static_cast<int>(boards_->size())) return nullptr;
    return *std::next(boards_->begin(), row);
  }
  CListEx<Echessboard_data*>* boards_;
  std::vector<std::string> captions_;
};

CChssClockGroup::CChssClockGroup(QWidget* parent) : QWidget(parent) {
  setObjectName("260");
  auto* lay = new QHBoxLayout(this);
  timeSet_ = new CChssClockTimeSet(this);
  lay->addWidget(timeSet_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(Q(Part(kStrGroupTexts, kGrCaption)), this));
  grid_ = new QTableView(this);
  grid_->setObjectName("1040");
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  right->addWidget(grid_, 1);
  auto* link = new QPushButton(Q(Part(kStrGroupTexts, kGrBoardLink)), this);
  link->setObjectName("1380");
  link->setAutoDefault(false);
  right->addWidget(link);
  lay->addLayout(right, 1);
  connect(link, &QPushButton::clicked, this, &CChssClockGroup::OnBoardLink);
}

// Ties the tab to the current preset. It can be called again: the old model is deleted and a new
// one made. Without a preset the grid is empty and the period editor keeps the list it had.
void CChssClockGroup::Setup() {
  if (preset_) {
    timeSet_->SetList(&preset_->Clocks);
    timeSet_->Refill();
  }
  delete model_;
  model_ = new ClockBoardModel(preset_ ? &preset_->Boards : nullptr, this);
  grid_->setModel(model_);
  // Widths and resize modes apply to existing columns, so they are set after the model has
  // supplied them.
  grid_->setColumnWidth(0, 80);
  grid_->setColumnWidth(1, 50);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
}

// Lets the plug-in work on the group's boards, then frees those it left marked bDel. Unless the
// plug-in really ran, the list is not touched.
void CChssClockGroup::OnBoardLink() {
  if (!preset_) return;
  if (es::RunBoardLink(&preset_->Boards) != es::BoardLinkRun::Ran) return;
  for (auto it = preset_->Boards.begin(); it != preset_->Boards.end();) {
    if (*it && (*it)->bDel) {
      delete *it;
      // erase returns the next element, so the loop steps forward by itself only when nothing was
      // removed.
      it = preset_->Boards.erase(it);
    } else {
      ++it;
    }
  }
  if (model_) model_->Reset();
}

// ---- one table's board ----

CSetChessColockDlg::CSetChessColockDlg(Echessboard_data* board, const std::string& gameId, QWidget* parent)
    : QDialog(parent) {
  setObjectName("264");
  setWindowTitle(Q(pf::LoadStr(kStrDialogTitle)));
  auto* lay = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Adds one read-only row; `label` picks the caption out of the dialog's text list.
  auto field = [&](int id, int label, const std::string& text) {
    auto* e = new QLineEdit(Q(text), this);
    e->setObjectName(QString::number(id));
    e->setReadOnly(true);
    form->addRow(new QLabel(Q(Part(kStrDialogTexts, label)), this), e);
  };
  field(7004, kDlBoard, board ? board->device_id : std::string());
  field(1017, kDlTable, board ? TableText(*board) : std::string());
  field(1388, kDlGame, gameId);
  lay->addLayout(form);

  timeSet_ = new CChssClockTimeSet(this);
  lay->addWidget(timeSet_, 1);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(Q(Part(kStrDialogTexts, kDlOk)), QDialogButtonBox::AcceptRole);
  ok->setObjectName("1");
  auto* cancel = buttons->addButton(Q(Part(kStrDialogTexts, kDlCancel)), QDialogButtonBox::RejectRole);
  cancel->setObjectName("2");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(buttons);

  // Without a board the text fields for it stay empty, and the period editor has no list, so its
  // add and remove buttons do nothing. With one, the editor works directly on the board's own
  // Clocks.
  if (board) {
    timeSet_->SetList(&board->Clocks);
    timeSet_->Refill();
  }
}

// A second number is appended only when it is positive: 3 and 2 give "3-2", while 3 and 0 give
// "3".
std::string CSetChessColockDlg::TableText(const Echessboard_data& board) {
  if (board.seat_num1 <= 0) return pf::Format("%d", board.seat_num);
  return pf::Format("%d-%d", board.seat_num, board.seat_num1);
}
