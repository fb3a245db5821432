// The results-entry dialog and its voice chooser.
#include "eventsetup/ResultsInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QSlider>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "datastore/DateBise.h"
#include "eventsetup/RefereeSync.h"
#include "eventsetup/ResultsReadBack.h"
#include "matchedit/EditHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/profile.h"
#include "platform/speech.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "platform/vkeys.h"
#include "webpublish/endpoints.h"

namespace {

// Runs the dialog in which results are typed, clicked, read aloud and fetched from referees'
// terminals. The rows object holds the results, the grid model shows it, and buttons and hot keys
// both end in the two score handlers, which change a row, repaint it and move the focus on. A
// change of the grid's current cell comes back through OnItemchanged, which sets the current row
// that the handlers work on. While results are read aloud the idle flag is down and entry is
// blocked. Every way out passes through Shutdown, which does its work once; entered_ decides
// whether there is something to store or to ask about.
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Takes a colour packed as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor Rgb(uint32_t c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

// A hot key's id is this number plus the index of its button, so OnHotKey turns 12260 back into
// button 3.
constexpr int kHotKeyFirst = 12257;
constexpr int kStrKeepEnteredResults = 65060;
constexpr int kStrVoiceUnavailable = 65070;
constexpr int kStrOneSideLevel = 65075;
// Object names of the result buttons by button index. Index i stands for the result code i + 1.
constexpr int kResultIds[] = {3047, 3048, 3049, 3082, 3083, 3084};
// The captions of the six result buttons (the first three may be the
// sport's own words).
constexpr int kStrResultCaptions = 70939;
constexpr int kStrNoSuchTable = 71815;
constexpr int kStrNoTableCurrent = 50;  // "当前未选取目标"
constexpr int kStrNothingToSave = 71873;
// Card keys in the order of the level buttons.
constexpr char kCardKeys[] = {'0', '2', '3', '4', '5', '6', '7', '8', '9',
                              '1', 'J', 'Q', 'K', 'A', 'G', 'S', 'B'};

// The grid, whose type-ahead is handed to the dialog.
class TableNumberView : public QTableView {
 public:
  TableNumberView(std::function<bool(const QString&)> typed, QWidget* parent)
      : QTableView(parent), typed_(std::move(typed)) {}
  // The callback returns true when it has dealt with the typed text. Only otherwise does Qt's own
  // search run, which could move the focus to some other cell.
  void keyboardSearch(const QString& search) override {
    if (!typed_(search)) QTableView::keyboardSearch(search);
  }

 private:
  std::function<bool(const QString&)> typed_;
};

// After a message box: the box gave the focus back to a button, or (with
// some window managers) to another window. The grid's window is made active
// and the grid takes the focus again, so that the next number and the
// result keys go on working.
void FocusGridAgain(QWidget* dialog, QWidget* grid) {
  if (QWidget* w = dialog->window()) {
    w->raise();
    w->activateWindow();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    // The platform may still hold this window as focused, so asking for
    // it again changes nothing: the program takes it as active itself.
    if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
#endif
  }
  grid->setFocus(Qt::OtherFocusReason);
}

}  // namespace

// ---------------------------------------------------------------------------
// Grid model

ResultsGridModel::ResultsGridModel(ResultsInputRows* rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), cols_(rows->Columns()) {}

int ResultsGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_->Rows().size());
}

int ResultsGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(cols_.size());
}

QVariant ResultsGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole: return Q(rows_->CellText(index.row(), index.column()));
    case Qt::BackgroundRole: return Rgb(rows_->Background(index.row()));
    case Qt::ForegroundRole: return Rgb(rows_->Foreground(index.row()));
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
  }
}

// Builds both header lines as one text. A column that opens no section keeps an empty first line.
QVariant ResultsGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= int(cols_.size()))
    return QAbstractTableModel::headerData(section, o, role);
  // Two header levels in one: the section's caption over its first column.
  const auto sections = rows_->Sections();
  const ResultsColumnInfo& c = cols_[section];
  // A section opens where the side changes. Columns without a side have a negative one, so among
  // them a change of kind opens a new section.
  const bool opens = section == 0 || cols_[section - 1].side != c.side ||
                     (c.side < 0 && cols_[section - 1].kind != c.kind);
  std::string top;
  if (opens) {
    if (c.kind == ResultsColumn::Label) top = sections[0];
    else if (c.kind == ResultsColumn::Referee) top = sections[4];
    else if (c.side == 0) top = sections[1];
    else if (c.side == 1) top = sections[3];
    else top = sections[2];
  }
  // The totals column of the first side gets the middle section's caption even if it does not open
  // a section.
  if (c.kind == ResultsColumn::Totals && c.side == 0) top = sections[2];
  // A column that is its own section (the table number) is named once.
  if (top == c.caption) top.clear();
  return Q(top + "\n" + c.caption);
}

// The model keeps no copy of the cells, so announcing the change is enough for the view to ask
// rows_ for them again.
void ResultsGridModel::RefreshRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The columns are the only thing cached here, so they are read again inside the reset. A reset
// also makes the view lose its current cell, which the caller has to set again.
void ResultsGridModel::Reload() {
  beginResetModel();
  cols_ = rows_->Columns();
  endResetModel();
}

// ---------------------------------------------------------------------------
// Voice chooser

CTtsSet::CTtsSet(const std::vector<std::string>& voices, const std::string& current,
                 QWidget* parent)
    : QDialog(parent), m_Name(current) {
  setObjectName("3026");
  setWindowTitle(Q(pf::LoadStr(70946)));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(Q(pf::LoadStr(70947)), this));
  auto* list = new QListWidget(this);
  list->setObjectName("3116");
  // If the current voice is not among those offered, the first one is selected.
  int sel = 0;
  for (size_t i = 0; i < voices.size(); ++i) {
    list->addItem(Q(voices[i]));
    if (voices[i] == current) sel = int(i);
  }
  if (!voices.empty()) list->setCurrentRow(sel);
  lay->addWidget(list);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(Q(pf::LoadStr(64201)), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(Q(pf::LoadStr(64202)), this);
  cancel->setObjectName("2");
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  lay->addLayout(row);
  connect(ok, &QPushButton::clicked, this, &CTtsSet::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// With no voice selected m_Name keeps the name passed in, so the caller can read it after any
// accepted run.
void CTtsSet::OnOK() {
  if (auto* list = findChild<QListWidget*>("3116"); list && list->currentItem())
    m_Name = list->currentItem()->text().toStdString();
  accept();
}

// ---------------------------------------------------------------------------
// Results entry

CResultsInput::CResultsInput(const std::string& caption, player* first, player* second,
                             fGroup* group, int displayMode, int round,
                             ResultsInputHotKey* hotKeys, CMainDataSever* dm,
                             CListEx<RefereeArrange*>* referees, QWidget* parent)
    : QDialog(parent),
      rows_(first, second, group, displayMode, dm, referees),
      group_(group),
      hotKeys_(hotKeys),
      dm_(dm),
      referees_(referees),
      round_(round) {
  setObjectName("3013");
  // The rows come first, because BuildUi takes the columns, captions and model from them.
  rows_.AddData();
  BuildUi(caption, round);
  // Needs the sliders made by BuildUi, since it sets their values. Without a speech engine the
  // controls for reading aloud are hidden.
  if (!InitializationSAPI())
    for (const char* id : {"3101", "3106", "3102", "3105", "3103", "3115"})
      if (auto* w = findChild<QWidget*>(id)) w->hide();
  // The referee-terminal sync needs a referee list and the platform link.
  if (auto* w = findChild<QWidget*>("1251")) w->setVisible(referees_ && es::GetRefereeFetcher());
  RegHotKey();
  const int first0 = rows_.Rows().empty() ? -1 : 0;
  // Row 0 of a team grid is the heading of the match, so entry starts at its first board in row 1.
  // A card grid starts in the first level cell, as levels are accepted only there.
  if (first0 >= 0) MoveTo(rows_.IsTeamMatchRow(0) && rows_.Rows().size() > 1 ? 1 : 0,
                          rows_.IsCard() ? rows_.LevelColumn(0) : 0);
}

// Covers a dialog destroyed without having been closed; after a normal close Shutdown does nothing
// more.
CResultsInput::~CResultsInput() { Shutdown(); }

void CResultsInput::BuildUi(const std::string& caption, int round) {
  setWindowTitle(Q(caption + pf::Format(pf::LoadStr(99).c_str(), round)));
  setSizeGripEnabled(true);
  auto* lay = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  table_ = new QLabel(Q(pf::LoadStr(70932)), this);
  table_->setObjectName("3045");
  game_ = new QLabel(Q(pf::LoadStr(70933)), this);
  game_->setObjectName("3097");
  for (QLabel* l : {table_, game_}) {
    QFont f = l->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Black);
    l->setFont(f);
    l->setStyleSheet("color: rgb(0,220,0); background: rgb(250,250,255);");
  }
  top->addWidget(table_);
  top->addWidget(game_, 1);
  lay->addLayout(top);

  grid_ = new TableNumberView([this](const QString& text) { return OnTypedTable(text); }, this);
  grid_->setObjectName("1040");
  model_ = new ResultsGridModel(&rows_, grid_);
  grid_->setModel(model_);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A card row has two level cells that are filled separately, so the single cell must be
  // selectable there.
  grid_->setSelectionBehavior(rows_.IsCard() ? QAbstractItemView::SelectItems
                                             : QAbstractItemView::SelectRows);
  const auto cols = rows_.Columns();
  for (int c = 0; c < int(cols.size()); ++c) grid_->setColumnWidth(c, cols[c].width);
  lay->addWidget(grid_, 1);
  // Must follow setModel, which gives the view a new selection model; a connection made earlier
  // would stay with the old one.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { OnItemchanged(); });

  // Result buttons, or the card levels.
  auto* buttons = new QHBoxLayout;
  results_ = new QButtonGroup(this);
  levels_ = new QButtonGroup(this);
  const auto captions = rows_.ButtonCaptions();
  std::vector<std::string> plain;
  SplitString(plain, pf::LoadStr(kStrResultCaptions), ';');
  // Guarantees six captions for the loop below, empty ones if the string holds fewer.
  plain.resize(6);
  for (int i = 0; i < 6; ++i) {
    auto* b = new QPushButton(i < 3 ? Q(captions[i]) : Q(plain[static_cast<size_t>(i)]), this);
    b->setObjectName(QString::number(kResultIds[i]));
    b->setCheckable(true);
    results_->addButton(b, i);
    buttons->addWidget(b);
    // Card groups use the level buttons instead, and a knockout offers only the first two results.
    if (rows_.IsCard() || (rows_.IsKnockout() && i >= 2)) b->hide();
  }
  // idClicked comes from a click, not from setChecked, so RefreshButtons can tick a button without
  // giving a result.
  connect(results_, &QButtonGroup::idClicked, this, [this](int id) {
    m_nScore = id;
    OnScoreRadio1();
  });
  for (int i = 0; i < 17; ++i) {
    auto* b = new QPushButton(Q(ResultsInputRows::LevelText(i)), this);
    b->setObjectName(QString::number(1429 + i));
    b->setCheckable(true);
    levels_->addButton(b, i);
    buttons->addWidget(b);
    if (!rows_.IsCard()) b->hide();
  }
  connect(levels_, &QButtonGroup::idClicked, this, [this](int id) {
    m_nPkScore = id;
    OnPkScoreRadio1();
  });
  auto* hint = new QLabel(Q(pf::LoadStr(70934)), this);
  hint->setObjectName("1446");
  hint->setStyleSheet("color: rgb(0,0,255);");
  buttons->addWidget(hint);
  if (!rows_.IsCard()) hint->hide();
  buttons->addStretch();
  lay->addLayout(buttons);

  // Read-back, help and the dialog buttons.
  auto* bottom = new QHBoxLayout;
  speak_ = new QPushButton(Q(pf::LoadStr(108)), this);
  speak_->setObjectName("3101");
  auto* tts = new QPushButton("..", this);
  tts->setObjectName("3115");
  auto* rateLabel = new QLabel(Q(pf::LoadStr(70935)), this);
  rateLabel->setObjectName("3106");
  rate_ = new QSlider(Qt::Horizontal, this);
  rate_->setObjectName("3102");
  // Both slider ranges agree with the limits to which InitializationSAPI cuts the stored settings.
  rate_->setRange(-10, 10);
  auto* pauseLabel = new QLabel(Q(pf::LoadStr(70936)), this);
  pauseLabel->setObjectName("3105");
  pause_ = new QSlider(Qt::Horizontal, this);
  pause_->setObjectName("3103");
  pause_->setRange(0, 60);
  auto* empty = new QLabel(this);
  empty->setObjectName("3114");
  auto* sync = new QPushButton(Q(pf::LoadStr(70937)), this);
  sync->setObjectName("1251");
  auto* link = new QPushButton(Q(pf::LoadStr(70938)), this);
  link->setObjectName("1342");
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  auto* help = new QPushButton(Q(pf::LoadStr(41125)), this);
  help->setObjectName("1129");
  auto* ok = new QPushButton(Q(pf::LoadStr(64201)), this);
  ok->setObjectName("1");
  auto* cancel = new QPushButton(Q(pf::LoadStr(64202)), this);
  cancel->setObjectName("2");
  for (QWidget* w : std::initializer_list<QWidget*>{speak_, tts, rateLabel, rate_, pauseLabel,
                                                    pause_, empty, sync, link})
    bottom->addWidget(w);
  bottom->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{help, ok, cancel}) bottom->addWidget(w);
  lay->addLayout(bottom);

  connect(speak_, &QPushButton::clicked, this, &CResultsInput::OnSpeakBtn);
  connect(tts, &QPushButton::clicked, this, &CResultsInput::OnSetTtsButt);
  connect(help, &QPushButton::clicked, this, &CResultsInput::OnHelp);
  connect(link, &QPushButton::clicked, this, &CResultsInput::OnRerereeHelp);
  connect(ok, &QPushButton::clicked, this, &CResultsInput::OnOK);
  connect(sync, &QPushButton::clicked, this, &CResultsInput::OnDnBut);
  connect(grid_, &QTableView::clicked, this,
          [this](const QModelIndex& i) { OnGridCellClick(i.row(), i.column()); });
  connect(cancel, &QPushButton::clicked, this, &CResultsInput::OnCancel);
  // The value is kept for saving at the end and passed to the engine at once, if there is one.
  connect(rate_, &QSlider::valueChanged, this, [this](int v) {
    rate_value_ = v;
    if (speech_) speech_->SetRate(v);
  });
  connect(pause_, &QSlider::valueChanged, this, [this](int v) { swapTime_ = v; });
  // Enter never gives a result nor closes the grid: no button is the
  // dialog's default, and none takes Enter when it has the focus.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  resize(rows_.IsCard() ? 1100 : 900, 600);
}

int CResultsInput::FocusedColumn() const {
  const QModelIndex cur = grid_->currentIndex();
  return cur.isValid() ? cur.column() : -1;
}

// A negative column keeps the focused one, or takes column 0 if no cell is current. A row outside
// the grid is ignored. If the cell changes, OnItemchanged runs before this returns.
void CResultsInput::MoveTo(int row, int column) {
  if (row < 0 || row >= model_->rowCount()) return;
  if (column < 0) column = std::max(FocusedColumn(), 0);
  grid_->setCurrentIndex(model_->index(row, column));
}

// Collects digits into a table number and jumps after each one. Typing 1 and then 2 quickly goes
// to table 1 and then to 12; after a pause longer than the keyboard interval the 2 starts a new
// number and goes to table 2.
bool CResultsInput::OnTypedTable(const QString& text) {
  // Card groups take digits as their level keys.
  if (rows_.IsCard()) return false;
  if (text.size() != 1 || !text[0].isDigit()) {
    typedTable_.clear();
    return false;
  }
  if (!typedClock_.isValid()) typedClock_.start();
  const qint64 now = typedClock_.elapsed();
  // A negative typedAt_ marks that no number is under way, so the digit starts a new one whatever
  // the time.
  if (typedAt_ < 0 || now - typedAt_ > QApplication::keyboardInputInterval()) typedTable_.clear();
  typedAt_ = now;
  typedTable_ += text;
  const int table = typedTable_.toInt();
  // The table's first row that takes a result (a team match's first board),
  // else its first row.
  const auto& rows = rows_.Rows();
  int found = -1;
  for (int r = 0; r < int(rows.size()); ++r) {
    if (rows[size_t(r)].table != table) continue;
    if (found < 0) found = r;
    if (!rows_.IsTeamMatchRow(r)) {
      found = r;
      break;
    }
  }
  if (found >= 0) {
    // Without this flag OnItemchanged would clear typedTable_ during the move, and a second digit
    // could never extend the number.
    typingTable_ = true;
    MoveTo(found, -1);
    typingTable_ = false;
    return true;
  }
  // No other table stands in for it: the next result key must not land on
  // a table the organiser did not ask for.
  typedTable_.clear();
  typedAt_ = -1;
  grid_->selectionModel()->clearSelection();
  // This runs OnItemchanged with row -1, so m_nCurRow becomes -1 and OnHotKey refuses result keys
  // until a table is chosen.
  grid_->setCurrentIndex(QModelIndex());
  ui::MessageBox(pf::Format(pf::LoadStr(kStrNoSuchTable).c_str(), table), windowTitle().toStdString(),
                 MB_OK | MB_ICONWARNING);
  FocusGridAgain(this, grid_);
  return true;
}

void CResultsInput::OnItemchanged() {
  const QModelIndex cur = grid_->currentIndex();
  const int row = cur.isValid() ? cur.row() : -1;
  // Moving by arrow, click or a given result starts the next number afresh.
  if (!typingTable_) typedTable_.clear();
  // A move between cells of the same row leaves labels and score alone and only refreshes the
  // buttons.
  if (row != m_nCurRow) {
    m_nCurRow = row;
    table_->setText(Q(rows_.CurrentLabel(row)));
    game_->setText(Q(rows_.GameLine(row)));
    // Codes start at 1 and buttons at 0. A row without a result has code 0 and gives -1, which
    // matches no button.
    if (!rows_.IsCard() && row >= 0) m_nScore = rows_.Rows()[row].code - 1;
  }
  RefreshButtons();
}

void CResultsInput::RefreshButtons() {
  if (!rows_.IsCard()) {
    // An exclusive group does not let its ticked button be unticked, so exclusivity is lifted
    // while the ticks are set.
    results_->setExclusive(false);
    for (QAbstractButton* b : results_->buttons()) b->setChecked(results_->id(b) == m_nScore);
    results_->setExclusive(true);
    return;
  }
  // The level cell under the focus decides which levels can be given.
  const int row = m_nCurRow, col = FocusedColumn();
  // These values hold when the focus is not in a level cell: no level is barred then, and
  // OnPkScoreRadio1 ignores a click.
  bool all = true, onlyWin = false, none = false;
  if (row >= 0 && (col == rows_.LevelColumn(0) || col == rows_.LevelColumn(1))) {
    const int side = col == rows_.LevelColumn(1) ? 1 : 0;
    const CResultsInputGridRow& R = rows_.Rows()[row];
    const player* mine = side ? R.pSecond : R.pFirst;
    const player* other = side ? R.pFirst : R.pSecond;
    m_nPkScore = ResultsInputRows::Level(R.code, side);
    // An empty side can be given no level. A player without an opponent can be given only levels
    // from LEVEL_WIN upwards.
    none = !mine;
    onlyWin = mine && !other;
    all = mine && other;
  }
  levels_->setExclusive(false);
  for (QAbstractButton* b : levels_->buttons()) {
    const int id = levels_->id(b);
    b->setChecked(id == m_nPkScore);
    // While results are read aloud SetEntryEnabled has switched the buttons off, and moving
    // through the rows must not switch them on again.
    if (m_bIdle) b->setEnabled(!none && (all || (onlyWin && id >= LEVEL_WIN)));
  }
  levels_->setExclusive(true);
}

// Gives the result in m_nScore to the current row. Buttons and hot keys both set m_nScore first
// and then call this.
void CResultsInput::OnScoreRadio1() {
  if (m_nCurRow < 0 || !m_bIdle || m_nScore < 0) return;
  // A result given ends the number typed: the next digit starts another,
  // also on the last table, where the focus has nowhere to move.
  typedTable_.clear();
  typedAt_ = -1;
  const ResultsStep st = rows_.ApplyResult(m_nCurRow, m_nScore);
  // The flag is never lowered here, so putting an old result back still counts as an entry when
  // the dialog closes.
  if (st.changed) entered_ = true;
  if (st.row < 0) return;
  model_->RefreshRow(m_nCurRow);
  // The parent is a row number counted from 1, with 0 for none: parent 3 means row 2. The match
  // row is repainted together with its board.
  const int parent = rows_.Rows()[m_nCurRow].parent;
  if (parent > 0) model_->RefreshRow(parent - 1);
  // On a beep the focus stays on this row, so the game line and buttons have to be refreshed here;
  // otherwise the move does that.
  if (st.beep) {
    QApplication::beep();
    game_->setText(Q(rows_.GameLine(m_nCurRow)));
    RefreshButtons();
    return;
  }
  MoveTo(st.row, -1);
}

// The card counterpart of OnScoreRadio1. The focused column tells which side gets the level, so
// outside the two level cells nothing happens.
void CResultsInput::OnPkScoreRadio1() {
  if (m_nCurRow < 0 || !m_bIdle || m_nPkScore < 0) return;
  const int col = FocusedColumn();
  if (col != rows_.LevelColumn(0) && col != rows_.LevelColumn(1)) return;
  const ResultsStep st = rows_.SetLevel(m_nCurRow, col == rows_.LevelColumn(1) ? 1 : 0, m_nPkScore);
  if (st.changed) entered_ = true;
  // No step was made, so the buttons are set back to the level that the row really holds.
  if (st.row < 0) {
    RefreshButtons();
    return;
  }
  model_->RefreshRow(m_nCurRow);
  if (st.beep) {
    QApplication::beep();
    RefreshButtons();
    return;
  }
  // The step names a column as well as a row, because each table has two level cells to visit.
  MoveTo(st.row, st.column);
}

// ---------------------------------------------------------------------------
// Hot keys

void CResultsInput::UnregHotKey() {
  for (QShortcut* s : shortcuts_) delete s;
  shortcuts_.clear();
}

// Drops the old shortcuts first, so it can be called again, as OnDnBut does after a fetch.
void CResultsInput::RegHotKey() {
  UnregHotKey();
  auto add = [this](const QKeySequence& seq, int id) {
    if (seq.isEmpty()) return;
    auto* s = new QShortcut(seq, this);
    // The keys work in whichever window of the program is active, not only while the grid has the
    // focus.
    s->setContext(Qt::ApplicationShortcut);
    // keyPressEvent reads the id from this property when a key arrives without its shortcut having
    // fired.
    s->setProperty("hotKeyId", id);
    connect(s, &QShortcut::activated, this, [this, id] { OnHotKey(id); });
    shortcuts_.push_back(s);
  };
  if (rows_.IsCard()) {
    // The position in kCardKeys is the level given: '0' gives level 0, '2' gives 1, '1' gives 9
    // and 'B' gives 16.
    for (int i = 0; i < 17; ++i) add(pf::HotKeySequence(kCardKeys[i], 0), kHotKeyFirst + i);
    return;
  }
  const ResultsInputHotKey k = hotKeys_ ? *hotKeys_ : ResultsInputHotKey{};
  const short pairs[6][2] = {{k.iSuccess_KeyCode, k.iSuccess_Modi},
                             {k.iLost_KeyCode, k.iLost_Modi},
                             {k.iDeuce_KeyCode, k.iDeuce_Modi},
                             {k.iForfeiteds_KeyCode, k.iForfeiteds_Modi},
                             {k.ixForfeited_KeyCode, k.ixForfeited_Modi},
                             {k.ihForfeited_KeyCode, k.ihForfeited_Modi}};
  for (int i = 0; i < 6; ++i) add(pf::HotKeySequence(pairs[i][0], pairs[i][1]), kHotKeyFirst + i);
  // The key names are appended to the captions, so a second pass would show them twice.
  if (captionsDone_) return;
  captionsDone_ = true;
  for (int i = 0; i < 6; ++i) {
    QAbstractButton* b = results_->button(i);
    // This group type has its own words for the last two results. They must be set before the key
    // is appended, as setText replaces the whole caption.
    if (group_->ToopType == 1 && i >= 4) b->setText(Q(pf::LoadStr(i == 4 ? 368 : 369)));
    const std::string key = GetHotKeyText(static_cast<unsigned short>(pairs[i][0]),
                                          static_cast<unsigned short>(pairs[i][1]));
    b->setText(b->text() + Q(pf::Format("(%s)", key.c_str())));
  }
}

void CResultsInput::OnHotKey(int id) {
  if (!m_bIdle) return;
  if (m_nCurRow < 0) {
    // No table is current (a table number that does not exist was typed):
    // the key gives nothing, and the organiser is told so.
    ui::MessageBox(pf::LoadStr(kStrNoTableCurrent), windowTitle().toStdString(), MB_OK | MB_ICONWARNING);
    FocusGridAgain(this, grid_);
    return;
  }
  const int index = id - kHotKeyFirst;
  if (rows_.IsCard()) {
    if (index < 0 || index > 16) return;
    const int col = FocusedColumn();
    const CResultsInputGridRow& R = rows_.Rows()[m_nCurRow];
    const bool lone = (col == rows_.LevelColumn(0) && R.pFirst && !R.pSecond) ||
                      (col == rows_.LevelColumn(1) && R.pSecond && !R.pFirst);
    // The same limit that RefreshButtons puts on the buttons. It is repeated here because a key
    // does not pass through a disabled button.
    if (lone && index < LEVEL_WIN) return;
    m_nPkScore = index;
    // Ticking the button does not emit idClicked, so the handler is called directly afterwards.
    if (QAbstractButton* b = levels_->button(index)) b->setChecked(true);
    OnPkScoreRadio1();
    return;
  }
  // Refuses keys for results that this grid does not offer.
  if (!rows_.ResultOffered(index)) return;
  m_nScore = index;
  if (QAbstractButton* b = results_->button(index)) b->setChecked(true);
  OnScoreRadio1();
}

// ---------------------------------------------------------------------------
// Speech

int CResultsInput::InitializationSAPI() {
  speech_ = pf::CreateSpeech();
  if (!speech_) return 0;
  voices_ = speech_->Voices();
  const std::string ini = CMainDataSever::SettingsFile();
  const std::string token = GetPrivateProfileString("Speech", "Token", "", ini, 140);
  // A stored voice that the engine does not accept is forgotten, and the engine stays with its
  // own.
  if (!token.empty() && speech_->SelectVoice(token)) voiceName_ = token;
  rate_value_ = std::clamp(GetPrivateProfileInt("Speech", "Rate", 0, ini), -10, 10);
  swapTime_ = std::clamp(GetPrivateProfileInt("Speech", "SwapTime", 0, ini), 0, 60);
  // Set explicitly, because the slider reports only a change and would stay silent if it already
  // stood at the stored value.
  speech_->SetRate(rate_value_);
  rate_->setValue(rate_value_);
  pause_->setValue(swapTime_);
  return 1;
}

void CResultsInput::DestroySAPI() {
  // Without an engine nothing is written, so the stored speech settings survive a session in which
  // speech could not be used.
  if (!speech_) return;
  speech_.reset();
  const std::string ini = CMainDataSever::SettingsFile();
  WritePrivateProfileString("Speech", "Rate", pf::Format("%d", rate_value_), ini);
  WritePrivateProfileString("Speech", "SwapTime", pf::Format("%d", swapTime_), ini);
  WritePrivateProfileString("Speech", "Token", voiceName_, ini);
}

void CResultsInput::OnSetTtsButt() {
  if (!speech_) return;
  std::string name = voiceName_;
  // Until a voice has been chosen, the engine's own current voice is marked in the list.
  if (name.empty()) name = QString::fromStdString(speech_->CurrentVoice()).trimmed().toStdString();
  CTtsSet dlg(voices_, name, this);
  if (dlg.exec() != QDialog::Accepted) return;
  if (speech_->SelectVoice(dlg.m_Name)) voiceName_ = dlg.m_Name;
}

// Blocks or frees entry around reading aloud. A card grid then selects whole rows, so the row
// being read is marked as a whole.
void CResultsInput::SetEntryEnabled(bool on) {
  for (QAbstractButton* b : results_->buttons()) b->setEnabled(on);
  if (rows_.IsCard()) {
    for (QAbstractButton* b : levels_->buttons()) b->setEnabled(on);
    grid_->setSelectionBehavior(on ? QAbstractItemView::SelectItems
                                   : QAbstractItemView::SelectRows);
    // The loop above enabled every level, so the limits of the focused cell have to be applied
    // again. This works only if m_bIdle is already true.
    if (on) RefreshButtons();
  }
  if (auto* ok = findChild<QPushButton*>("1")) ok->setEnabled(on);
}

// One button starts and stops the reading. A start that is not at the first readable row asks
// whether to begin there instead.
void CResultsInput::OnSpeakBtn() {
  if (!speech_) return;
  if (!m_bIdle) {
    StopReading();
    return;
  }
  const int first = rows_.FirstReadableRow();
  if (first < 0) return;
  // Without a sound device the engine takes every sentence and "finishes"
  // at once: say so before anything is read.
  if (!speech_->OutputAvailable()) {
    ui::MessageBox(pf::LoadStr(kStrVoiceUnavailable), "", MB_OK | MB_ICONWARNING);
    return;
  }
  int from = m_nCurRow < 0 ? first : m_nCurRow;
  if (from == 0 && first == 1) from = 1;  // a team-match row counts as its first board
  if (from != first && ui::AskYesNo(pf::LoadStr(106))) {
    from = first;
    MoveTo(first, -1);
  }
  // The callbacks are queued to the program's main thread and may run after the dialog is gone;
  // the guarded pointer is null by then and they do nothing.
  QPointer<CResultsInput> self(this);
  ResultsReadBack::Callbacks cb;
  cb.moveTo = [self](int row) {
    QMetaObject::invokeMethod(qApp, [self, row] {
      if (self) self->MoveTo(row, -1);
    }, Qt::QueuedConnection);
  };
  cb.finished = [self] {
    QMetaObject::invokeMethod(qApp, [self] {
      if (self) self->ReadingEnded();
    }, Qt::QueuedConnection);
  };
  cb.failed = [self] {
    QMetaObject::invokeMethod(qApp, [self] {
      if (!self) return;
      self->ReadingEnded();
      ui::MessageBox(pf::LoadStr(kStrVoiceUnavailable), "", MB_OK | MB_ICONWARNING);
    }, Qt::QueuedConnection);
  };
  // The reader works with plain pointers to the engine and the rows, so it must be stopped and
  // released before either of them goes.
  reader_ = std::make_unique<ResultsReadBack>(speech_.get(), &rows_, swapTime_, std::move(cb));
  // Lowered before the start, because ReadingEnded ignores an end reported while the dialog counts
  // as idle.
  m_bIdle = false;
  if (!reader_->Start(from)) {
    // The reader goes before the engine that it points to. With the engine gone, later clicks on
    // the speech buttons do nothing.
    reader_.reset();
    m_bIdle = true;
    speech_.reset();
    ui::MessageBox(pf::LoadStr(kStrVoiceUnavailable), "", MB_OK | MB_ICONWARNING);
    return;
  }
  speak_->setText(Q(pf::LoadStr(107)));
  SetEntryEnabled(false);
}

void CResultsInput::StopReading() {
  // Raised first, since SetEntryEnabled and RefreshButtons restore the card levels only while
  // idle, and a queued end of reading is then ignored.
  m_bIdle = true;
  if (reader_) reader_->Stop();
  reader_.reset();
  speak_->setText(Q(pf::LoadStr(108)));
  SetEntryEnabled(true);
}

// The reader's queued report can arrive after the user has already stopped the reading; there is
// nothing left to do then.
void CResultsInput::ReadingEnded() {
  if (m_bIdle) return;
  StopReading();
}

// ---------------------------------------------------------------------------
// Closing

void CResultsInput::OnRerereeHelp() {
  const std::string base = wp::PlatformSiteBase();
  const std::string page = base + "/Tpl/Help/help.php#id=id_63";
  // If there is no site address or the page cannot be opened, the message shows the address
  // instead.
  if (base.empty() || !ui::ShellOpen(page)) ui::MessageBox(pf::Format(pf::LoadStr(69632).c_str(), page.c_str()));
}

void CResultsInput::OnHelp() {
  auto& hooks = EditHooks();
  // The help hook is optional; without one the button does nothing.
  if (hooks.openHelp) hooks.openHelp(pf::JoinPath(GetProgramDir(), "kvexpr.chm"), 300000003);
}

void CResultsInput::OnOK() {
  // Nothing is stored while results are read aloud or while the question about closing is open.
  if (!m_bIdle || ui::AskingOnClose(this)) return;
  // Nothing given since the grid opened: 确认 would store nothing, and says
  // so; the grid stays for the results.
  if (!entered_) {
    ui::MessageBox(pf::LoadStr(kStrNothingToSave), windowTitle().toStdString(), MB_OK | MB_ICONINFORMATION);
    grid_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // A card table with a level for one side only is stored as a win and a
  // loss whose level points do not add up: it is named, and the grid stays.
  if (rows_.IsCard()) {
    const auto& rows = rows_.Rows();
    for (int i = 0; i < int(rows.size()); ++i) {
      const CResultsInputGridRow& R = rows[size_t(i)];
      if (!R.pFirst || !R.pSecond) continue;
      const int a = ResultsInputRows::Level(R.code, 0), b = ResultsInputRows::Level(R.code, 1);
      // Counts only ordinary levels, from 1 to below LEVEL_WIN. Level 3 against an empty side is
      // stopped, while a win level against an empty side passes.
      auto level = [](int v) { return v >= 1 && v < LEVEL_WIN; };
      if ((level(a) && b == 0) || (level(b) && a == 0)) {
        ui::MessageBox(pf::Format(pf::LoadStr(kStrOneSideLevel).c_str(), i + 1), "", MB_OK | MB_ICONWARNING);
        // Puts the focus on the side that still lacks its level.
        MoveTo(i, rows_.LevelColumn(a == 0 ? 0 : 1));
        return;
      }
    }
  }
  if (!rows_.WriteBack()) {
    // Nothing of the round reached the file, and the records are as before:
    // the dialog ends as cancelled, so that nothing is saved after it.
    const std::string file = dm_ && dm_->pDateBise ? dm_->pDateBise->FilePath : std::string();
    ui::MessageBox(pf::Format(pf::LoadStr(61113).c_str(), file.c_str()));
    // Comes before the dialog ends: once shutDown_ is set, a close event asks no question about
    // the entered results.
    Shutdown();
    QDialog::reject();
    return;
  }
  Shutdown();
  accept();
}

// 取消 asks about typed results as the close box and Esc do.
void CResultsInput::OnCancel() { close(); }

void CResultsInput::reject() {
  if (ui::AskingOnClose(this)) return;  // the open question decides
  Shutdown();
  QDialog::reject();
}

void CResultsInput::closeEvent(QCloseEvent* e) {
  // A second attempt to close is ignored while the question is on the screen, so it cannot be
  // asked twice.
  if (ui::AskingOnClose(this)) {
    e->ignore();
    return;
  }
  // Results entered are not dropped by the window's close button or Esc
  // without a word: keep them, drop them, or go back to the grid.
  if (!shutDown_ && entered_) {
    // Reading stops before the question, also because OnOK would return without storing while the
    // dialog is not idle.
    if (!m_bIdle) StopReading();
    const int answer = ui::AskOnClose(this, [&] {
      return ui::MessageBox(pf::LoadStr(kStrKeepEnteredResults), windowTitle().toStdString(),
                            MB_YESNOCANCEL | MB_ICONQUESTION);
    });
    if (answer == IDYES) {
      // The close event is refused because OnOK ends the dialog itself, or leaves it open if
      // something has to be corrected.
      e->ignore();
      OnOK();
      return;
    }
    // Only a clear No drops the results; any other answer leads back to the grid.
    if (answer != IDNO) {
      e->ignore();
      return;
    }
  }
  Shutdown();
  QDialog::closeEvent(e);
}

void CResultsInput::keyPressEvent(QKeyEvent* e) {
  // Escape goes through close, so closeEvent can ask about entered results. The reject that
  // QDialog would call does not ask.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  // Swallowed here, so Enter neither gives a result nor closes the dialog.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
  // A result key that reaches the dialog as a key press (its shortcut was
  // not taken: no window of the program counted as active) still gives the
  // result.
  const QKeySequence pressed(e->keyCombination());
  for (QShortcut* s : shortcuts_)
    if (s->isEnabled() && s->key() == pressed) {
      OnHotKey(s->property("hotKeyId").toInt());
      e->accept();
      return;
    }
  QDialog::keyPressEvent(e);
}

// Reached from OK, reject, the close event and the destructor, and effective only the first time.
// The reader is stopped before DestroySAPI releases the engine it uses.
void CResultsInput::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  m_bIdle = true;
  if (reader_) reader_->Stop();
  reader_.reset();
  DestroySAPI();
  UnregHotKey();
  rows_.FreeGames();
}

// ---------------------------------------------------------------------------
// Referee-terminal results

void CResultsInput::OnDnBut() {
  if (!referees_ || !es::GetRefereeFetcher()) return;
  // The result keys work throughout the program, so they are taken away while the fetcher runs and
  // no key can change a row meanwhile.
  UnregHotKey();
  es::GetRefereeFetcher()(referees_, group_, round_);
  RegHotKey();
  std::vector<RefereeArrange*> all(referees_->begin(), referees_->end()), conflicts;
  // The first pass applies every result that agrees with the grid or fills an empty row, and
  // collects the rest in conflicts.
  int last = es::SetAutoDn(rows_, all, &conflicts);
  if (!conflicts.empty()) {
    CFereeValeSeleDlg dlg(group_, &conflicts, this);
    if (dlg.exec() == QDialog::Accepted && !conflicts.empty()) {
      // After an accepted audit only the ticked records are left. Passing nullptr lets them
      // overwrite what was typed.
      int l = es::SetAutoDn(rows_, conflicts, nullptr);
      if (l >= 0) last = l;
    }
    conflicts.clear();
  }
  // The reset loses the grid's current cell, so the move to the last row has to come afterwards.
  model_->Reload();
  if (last >= 0) entered_ = true;
  if (last >= 0) MoveTo(last, rows_.IsCard() ? rows_.LevelColumn(0) : 0);
}

void CResultsInput::OnGridCellClick(int row, int column) {
  // Only a click in the last column opens the detail page, and only for a row that a referee's
  // record has filled.
  if (row < 0 || row >= int(rows_.Rows().size()) || column != model_->columnCount() - 1) return;
  const CResultsInputGridRow& R = rows_.Rows()[size_t(row)];
  if (!R.pReferee) return;
  CRefreeMessDlg dlg(group_, R.pReferee, R.pFirst, R.pSecond, this);
  dlg.exec();
}
