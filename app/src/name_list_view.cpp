/*
 * Shows a group's individual entrants as a sortable table and carries out the roster commands on
 * them. CNameListModel holds raw pointers to the data manager's entrants and formats, compares and
 * sorts them by column number. CNameListView's handlers fetch Dm() and Group() when they run,
 * change the entrants through the data manager and then bring the model into line with AddRow,
 * RemoveRow, Redraw or FillList. After LoadPlayrs has read the entrants again, FillList must
 * follow before the table uses its rows. Sorting reorders the model's vector and leaves the linked
 * list as it was.
 */
#include "name_list_view.h"

#include "entry_download.h"
#include "entry_sync.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "app_strings.h"
#include "commands.h"
#include "datastore/DateBise.h"
#include "helpers.h"
#include "main_frame.h"
#include "platform/report/report.h"
#include "match_creation.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/textcodec.h"
#include "platform/ui.h"
#include "roster_bar.h"
#include "roster_dialogs.h"
#include "rosterimport/RosterImport.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Tells CompareRows, CellText and Sort which accessor reads a column. Other marks the columns with
// a rule of their own: 7, 8 and 15.
enum class Kind { Int, Float, Text, Flag, Other };

Kind KindOf(int c) {
  switch (c) {
    case 0: case 13: case 23: case 24: case 25: case 26: case 36: return Kind::Int;
    case 1: case 2: case 6: case 9: case 12: return Kind::Text;
    case 3: case 4: case 5: return Kind::Flag;
    case 7: case 8: case 15: return Kind::Other;
    // An unlisted column counts as Float, and FloatOf gives 0 for a number it does not know. A new
    // column therefore needs an entry here and in its accessor.
    default: return Kind::Float;
  }
}

// Flags are reduced to 0 or 1, so two different non-zero values sort as equal. Column 7 ranks its
// three states: 0 for neither mark, 1 for bCompos, 2 for CompH alone.
int IntOf(const player* p, int c) {
  switch (c) {
    case 0: return p->number;
    case 13: return p->sumwarning;
    case 23: return p->vicSum;
    case 24: return p->BackBou;
    case 25: return p->victory;
    case 26: return p->compositor;
    case 36: return p->EffectiveBou;
    case 3: return p->sex ? 1 : 0;
    case 4: return p->bSeeds ? 1 : 0;
    case 5: return p->bTroop ? 1 : 0;
    case 7: return p->bCompos ? 1 : (p->CompH ? 2 : 0);
    default: return 0;
  }
}

float FloatOf(const player* p, int c) {
  switch (c) {
    case 10: return p->IRating;
    case 11: return p->K;
    case 14: return p->Auxiliary;
    case 16: return p->Cumulative;
    case 17: return p->SmallMark;
    case 18: return p->CycleSum;
    case 19: return p->VictorySum;
    case 20: return p->DeuceSum;
    case 21: return p->FailSum;
    case 22: return p->summation;
    case 27: return p->IRatingSum;
    case 28: return p->Ra;
    case 29: return p->Dp;
    case 30: return p->DpH;
    case 31: return p->DpL;
    case 32: return p->We;
    case 33: return p->W;
    case 34: return p->WeC;
    case 35: return p->DR;
    default: return 0;
  }
}

std::string RatingText(float v) { return rpt::FormatNumber(rpt::FloatAsDecimal(v), "0.00"); }

// Column 15 as it is shown: the round-robin points, else the points after
// the entrant's last round, 0 without one.
float PointsShown(const player* p, const fGroup* g) {
  // A null group falls through to the last round's points. An entrant whose last Rival has
  // integral 3 and score 1 shows 4.
  if (g && (g->BpType == 1 || g->BpType == 2)) return p->integral;
  return p->RivalTail ? p->RivalTail->integral + p->RivalTail->score : 0.0f;
}

// Returns a reference into the entrant or its level, so the result must not outlive them. Column
// 12 is compared by the level's title when there is a level and by RRating otherwise; the cell
// itself shows RRating.
const std::string& TextOf(const player* p, int c) {
  switch (c) {
    case 1: return p->name;
    case 2: return p->troop;
    case 6: return p->TEL;
    case 9: return p->Native;
    default: return p->pLevel ? p->pLevel->Title : p->RRating;  // 12
  }
}

// Just the bytes A to Z change. In UTF-8 the bytes of other characters lie outside that range, so
// Chinese text passes through whole.
std::string LowerAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

// GBK bytes of the text with ASCII letters folded: compared bytewise they
// give the order of CompareGbk without regard to case.
std::string TextKey(const std::string& s) { return pf::Utf8ToGbkLossy(LowerAscii(s)); }

// Comparing instead of subtracting avoids integer overflow. For floats, a NaN on either side gives
// 0, which counts as equal.
int Cmp(float a, float b) { return a < b ? -1 : (b < a ? 1 : 0); }
int Cmp(int a, int b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Valid numbers come before invalid ones in ascending order. Two valid ones are compared by the
// eight digits from offset 6, where an 18-digit identity number holds the birth date: 19900512
// sorts before 19910101. Two invalid ones are compared as text.
int CompareIdNumbers(const std::string& a, const std::string& b) {
  const bool va = IsValidIdCard(a), vb = IsValidIdCard(b);
  if (va != vb) return va ? -1 : 1;
  if (va) return Cmp(static_cast<int>(pf::ParseInt(a.substr(6, 8))), static_cast<int>(pf::ParseInt(b.substr(6, 8))));
  return pf::CompareGbk(LowerAscii(a), LowerAscii(b));
}

}  // namespace

// ---- the model ----

CNameListModel::CNameListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A double round robin with jusum set has its own captions. The resize pads or cuts the list to
// the column count, so every column has an entry even if the string holds fewer.
std::vector<std::string> CNameListModel::Captions(const fGroup* g) {
  std::vector<std::string> out;
  SplitBySemicolon(pf::LoadStr(g && g->jusum && g->BpType == 2 ? 62495 : 62494), out);
  out.resize(kNameListColumns);
  return out;
}

// The rows follow the linked list, so an earlier sort is lost, and the model reset drops the
// selection. The captions come from group_, which is why SetGroup has to be called first.
void CNameListModel::Fill(player* head) {
  beginResetModel();
  rows_.clear();
  for (player* p = head; p; p = p->next) rows_.push_back(p);
  captions_ = Captions(group_);
  endResetModel();
}

// The row goes to the end whatever the current sort, and its index is returned for selecting it. A
// null entrant adds nothing and returns 0.
int CNameListModel::AddRow(player* p) {
  if (!p) return 0;
  const int row = static_cast<int>(rows_.size());
  beginInsertRows({}, row, row);
  rows_.push_back(p);
  endInsertRows();
  return row;
}

// Erases the pointer without following it, so it may be called after DelePlay has removed the
// entrant. A row out of range is ignored.
void CNameListModel::RemoveRow(int row) {
  if (row < 0 || row >= int(rows_.size())) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

// Tells the table that every cell may have changed but keeps row order and selection, unlike Fill.
// An empty table has no last row to name, hence the test.
void CNameListModel::Redraw() {
  if (!rows_.empty()) emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, kNameListColumns - 1));
}

// Qt asks for the children of cells too; a flat table answers 0 for any valid parent.
int CNameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}
int CNameListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kNameListColumns; }

// Both data() and FindRow take their text from here, so a search matches what the user sees.
// Columns without a case fall through to the plain integer or "%g" form at the end.
std::string CNameListModel::CellText(const player* p, int c, const fGroup* g) {
  switch (c) {
    case 0: return pf::Format("%d", p->number);
    case 1: return p->name;
    case 2: return p->troop;
    case 3: return pf::LoadStr(p->sex ? 143 : 141);
    case 4: return pf::LoadStr(p->bSeeds ? 75 : 252);
    case 5: return pf::LoadStr(p->bTroop ? 75 : 252);
    case 6: return p->TEL;
    case 7: return p->bCompos ? pf::LoadStr(254) : (p->CompH ? pf::LoadStr(256) : std::string());
    case 8: return p->IDNumber;
    case 9: return p->Native;
    // The cell stays empty for groups with eventType 1; without a group the value is shown.
    case 11: return g && g->Match.eventType == 1 ? std::string() : pf::FormatG(p->K);
    case 12: return p->RRating;
    case 15: return pf::FormatG(PointsShown(p, g));
    case 22: return pf::FormatFixed(p->summation, 2);
    case 30: return pf::FormatFixed(p->DpH, 2);
    case 31: return pf::FormatFixed(p->DpL, 2);
    // The rating calculation in two decimals, rounded as a sheet rounds the
    // value it was given: "%g" would show a float's noise (-97.6001) and run
    // a small difference past its column (-0.0703125).
    case 28: return RatingText(p->Ra);
    case 29: return RatingText(p->Dp);
    case 32: return RatingText(p->We);
    case 34: return RatingText(p->WeC);
    case 35: return RatingText(p->DR);
    default: break;
  }
  if (KindOf(c) == Kind::Int) return pf::Format("%d", IntOf(p, c));
  return pf::FormatG(FloatOf(p, c));
}

// Gives the ascending order; Sort applies the direction. The kinds without a generic rule leave
// the switch and are told apart by column below it.
int CNameListModel::CompareRows(const player* a, const player* b, int c, const fGroup* g) {
  switch (KindOf(c)) {
    case Kind::Int:
    case Kind::Flag: return Cmp(IntOf(a, c), IntOf(b, c));
    case Kind::Float: return Cmp(FloatOf(a, c), FloatOf(b, c));
    case Kind::Text: return pf::CompareGbk(LowerAscii(TextOf(a, c)), LowerAscii(TextOf(b, c)));
    default: break;
  }
  if (c == 7) return Cmp(IntOf(a, c), IntOf(b, c));
  if (c == 8) return CompareIdNumbers(a->IDNumber, b->IDNumber);
  return Cmp(PointsShown(a, g), PointsShown(b, g));  // 15
}

void CNameListModel::Sort(int column, bool ascending) {
  if (column < 0 || column >= kNameListColumns) return;
  // The two layout signals enclose the move so that views fetch the cells again. Persistent
  // indexes are not remapped here; SortBy clears the selection before calling.
  emit layoutAboutToBeChanged();
  const int sign = ascending ? 1 : -1;
  if (KindOf(column) == Kind::Text) {
    // Keys once per row rather than once per comparison.
    std::vector<std::pair<std::string, player*>> keyed;
    keyed.reserve(rows_.size());
    for (player* p : rows_) keyed.emplace_back(TextKey(TextOf(p, column)), p);
    // The sign turns the comparison round instead of reversing the sorted list, so equal rows keep
    // their earlier order in both directions. Sorting by number and then by unit leaves each
    // unit's entrants in number order.
    std::stable_sort(keyed.begin(), keyed.end(), [sign](const auto& x, const auto& y) {
      return sign * x.first.compare(y.first) < 0;
    });
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = keyed[i].second;
  } else {
    const fGroup* g = group_;
    std::stable_sort(rows_.begin(), rows_.end(), [column, g, sign](const player* x, const player* y) {
      return sign * CompareRows(x, y, column, g) < 0;
    });
  }
  emit layoutChanged();
}

QVariant CNameListModel::data(const QModelIndex& index, int role) const {
  const player* p = At(index.row());
  if (!p) return {};
  switch (role) {
    case Qt::DisplayRole: return Q(CellText(p, index.column(), group_));
    // The bands follow the row position and not the entrant, so they stay in place after a sort:
    // rows 0, 4, 8 get the first colour, 2, 6, 10 the second, and odd rows are white.
    case Qt::BackgroundRole:
      if (index.row() % 4 == 0) return QColor(200, 220, 129);
      if (index.row() % 4 == 2) return QColor(241, 240, 154);
      return QColor(Qt::white);
    case Qt::ForegroundRole: return p->bCompos ? QColor(241, 0, 0) : QColor(Qt::black);
    case Qt::TextAlignmentRole: {
      const int c = index.column();
      // Columns 1 to 5, 8 and 9 are aligned left, the rest right.
      const bool left = c <= 9 && c != 0 && c != 6 && c != 7;
      return int((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    }
    default: return {};
  }
}

QVariant CNameListModel::headerData(int section, Qt::Orientation o, int role) const {
  // Vertical headers, other roles and sections beyond the captions go to the base class, so
  // captions_ is not indexed before Fill has run.
  if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(captions_.size()))
    return QAbstractTableModel::headerData(section, o, role);
  return Q(captions_[section]);
}

// ---- copying to another group ----

bool CopyEntrantsToGroup(CDateBise& db, fGroup& target, const std::vector<player*>& entrants) {
  // All entrants are copied or none: each failure returns before the commit. count is a local
  // copy, so target.playNum changes only after the commit. With playNum 12, three entrants get the
  // numbers 13, 14 and 15, and playNum becomes 15.
  CDbTransaction tx(db);
  if (!tx.Active()) return false;
  int count = target.playNum;
  for (const player* p : entrants) {
    // The photo column joins the statement just when there are bytes to store. Column list,
    // placeholders and params must keep the same order and length: 16 without a photo, 17 with
    // one.
    const bool photo = p->photo.nSize > 0 && p->photo.pData;
    std::string sql =
        "INSERT INTO [achievement]([MYGUID],[Group],[number],[bCompos],[iType],[name],[troop],[sex],[TEL],"
        "[bTroop],[bSeeds],[IDNumber],[Native],[IRating],[RRating],[K]";
    sql += photo ? ",[photo]) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"
                 : ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // The copy gets a GUID and number of its own, and bCompos is written false whatever the source
    // holds. Rounds and results are not copied.
    DbParams params = {CDateBise::newGUID(), target.id, count + 1, false, static_cast<int>(p->iType),
                       p->name, p->troop, p->sex != 0, p->TEL, p->bTroop != 0, p->bSeeds != 0,
                       p->IDNumber, p->Native, p->IRating, p->RRating, p->K};
    if (photo) params.push_back(DbValue::FromBlob(p->photo.pData, p->photo.nSize));
    if (!db.ExecuteSql(sql, params)) return false;
    ++count;
  }
  if (!tx.Commit()) return false;
  target.playNum = static_cast<unsigned short>(count);
  return true;
}

// ---- the view ----

CNameListView::CNameListView(QWidget* parent) : CPaneView(PaneKind::NameList, parent) {
  setObjectName("CNameListView");
  // Model, bar and table are created before the connect calls that use them. As Qt children of the
  // view they are deleted with it.
  model_ = new CNameListModel(this);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  bar_ = AddRosterBar(this, lay, 70931, true);
  list_ = new QTableView(this);
  list_->setObjectName("nameList");
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  list_->horizontalHeader()->setSectionsMovable(true);
  // No arrow is shown at first, because the rows then follow the data manager's list; SortBy turns
  // it on.
  list_->horizontalHeader()->setSortIndicatorShown(false);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(20);
  lay->addWidget(list_);
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CNameListView::OnSortColumn);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this] {
    // BuildContextMenu returns nullptr when the roster may not be used. Otherwise the caller owns
    // the menu, and exec blocks until it closes, so it can be deleted right after.
    if (QMenu* m = BuildContextMenu()) {
      m->exec(QCursor::pos());
      delete m;
    }
  });
  connect(list_, &QTableView::doubleClicked, this, [this] {
    if (RosterEditable(Group(), Dm())) OnEdit();
  });
  connect(bar_.add, &QPushButton::clicked, this, &CNameListView::OnAdd);
  connect(bar_.remove, &QPushButton::clicked, this, &CNameListView::OnDelete);
  connect(bar_.edit, &QPushButton::clicked, this, &CNameListView::OnEdit);
  connect(bar_.computerDraw, &QPushButton::clicked, this, &CNameListView::OnComputerDraw);
  connect(bar_.levelSync, &QPushButton::clicked, this, &CNameListView::OnLevelSync);
  connect(bar_.download, &QPushButton::clicked, this, &CNameListView::OnDownloadEntries);
  connect(bar_.manualDraw, &QPushButton::clicked, this, [this] {
    // The data manager is looked up at the click and not when the view is built, since it can
    // change during the view's life.
    CMainDataSever* dm = Dm();
    ShowHandNumberingMenu(this, dm, dm ? dm->PlayerHead : nullptr, [this] { afterNumbering(); });
  });
  connect(bar_.createMatch, &QPushButton::clicked, this, &CNameListView::OnCreateMatch);
  connect(bar_.distribute, &QPushButton::clicked, this, &CNameListView::showDistributeMenu);
  connect(bar_.import, &QPushButton::clicked, this, &CNameListView::OnBatchImport);
}

void CNameListView::OnBatchImport() {
  CMainDataSever* dm = Dm();
  if (!dm || !dm->pSysParameter || !dm->pDateBise) return;
  // An online event's entrants come only through the entry download.
  if (dm->pSysParameter->platform_id >= 1) {
    ui::MessageBox(pf::LoadStr(258));
    return;
  }
  CRosterImportxd import;
  // A false result leaves the table as it is. After an import the entrants are read again, and
  // FillList replaces the model's old pointers.
  if (!import.StartDlx(dm, dm->pDateBise->FilePath, dm->pDateBise->GetConn())) return;
  dm->LoadPlayrs();
  FillList();
}

CNameListView::~CNameListView() = default;

void CNameListView::OnInitialUpdate() {
  // Runs once, so a later call does not reset column widths the user has changed.
  if (initialised_) return;
  initialised_ = true;
  FillList();
  static const int widths[kNameListColumns] = {40, 80, 100, 40, 40, 40, 80, 55, 80, 80, 55, 55, 55,
                                               40, 40, 40, 55, 50, 50, 75, 75, 75, 55, 55, 70, 80,
                                               50, 80, 80, 70, 55, 55, 70, 70, 55, 55, 55};
  for (int c = 0; c < kNameListColumns; ++c) list_->setColumnWidth(c, widths[c]);
}

// The usual way to rebuild the table after entrants were loaded or altered in bulk. Without a data
// manager the table is emptied.
void CNameListView::FillList() {
  CMainDataSever* dm = Dm();
  model_->SetGroup(Group());
  model_->Fill(dm ? dm->PlayerHead : nullptr);
  RefreshButtons();
  UpdateStatusPanes();
}

int CNameListView::AddRow(player* p) { return model_->AddRow(p); }

void CNameListView::OnDownloadEntries() {
  CMainDataSever* dm = Dm();
  if (!dm || !Group()) return;
  // The callback adds rows while the download runs; the full fill afterwards puts them in list
  // order.
  RunEntryDownload(dm, false, this, [this](player* p) { AddRow(p); });
  // Overwritten entrants changed in place: every row is written again.
  FillList();
}

void CNameListView::OnLevelSync() {
  CMainDataSever* dm = Dm();
  if (!dm || !Group()) return;
  RunLevelSync(dm, false, this);
  FillList();
}

// Works in layers: first whether the group has started, then a test that greys everything, then
// the buttons with rules of their own. The early return keeps the last layer from enabling buttons
// for an ended or locked group.
void CNameListView::RefreshButtons() {
  const fGroup* g = Group();
  CMainDataSever* dm = Dm();
  // A negative doneBout means that no match exists yet. The same test picks between creating and
  // clearing in OnCreateMatch.
  const bool started = g && g->doneBout >= 0;
  for (QPushButton* b : {bar_.import, bar_.remove, bar_.computerDraw, bar_.manualDraw, bar_.download})
    b->setEnabled(!started);
  bar_.createMatch->setText(Q(pf::LoadStr(started ? 62568 : 62569)));
  // Libraries that have not joined the program stay greyed.
  bar_.levelSync->setEnabled(true);
  // Narrows the loop's result for this one button: before the start it also needs an engine that
  // can draw.
  if (!started) bar_.computerDraw->setEnabled(GetMatchEngines().HasComputerDraw());
  if (!g || !dm || g->BoutExit || dm->Lock) {
    for (QPushButton* b : {bar_.add, bar_.import, bar_.edit, bar_.remove, bar_.computerDraw, bar_.manualDraw,
                           bar_.download, bar_.createMatch, bar_.levelSync})
      b->setEnabled(false);
    bar_.distribute->setEnabled(false);
    return;
  }
  // The points system accepts entrants after the start, and OnAdd then gives them a record for the
  // coming round. The other systems take them before the start only.
  bar_.add->setEnabled(g->BpType == 0 || g->doneBout < 0);
  bar_.edit->setEnabled(true);
  // A started group needs the button for clearing. Before that, types 0 to 4 can open the sheet
  // and choose a system there, while 5 and 6 depend on their own engine.
  bar_.createMatch->setEnabled(started || g->BpType < 5 || GetMatchEngines().Offers(g->BpType));
  bar_.distribute->setEnabled(true);
}

void CNameListView::UpdateStatusPanes() {
  CMainDataSever* dm = Dm();
  CMainFrame* f = Frame();
  if (!dm || !f) return;
  const fGroup* g = Group();
  // Knockout groups show 0 here whatever PlayerOutSum holds.
  const int out = g && (g->BpType == 3 || g->BpType == 4) ? 0 : dm->PlayerOutSum;
  f->SetStatusCounter(0, Q(pf::Format(pf::LoadStr(62560).c_str(), int(dm->PlayerSum))));
  f->SetStatusCounter(1, Q(pf::Format(pf::LoadStr(62561).c_str(), out)));
  f->SetStatusCounter(2, Q(pf::Format(pf::LoadStr(62562).c_str(), int(dm->PlayerInSum))));
}

std::vector<int> CNameListView::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : list_->selectionModel()->selectedRows()) rows.push_back(i.row());
  // The selection model does not promise row order. OnDelete and OnMoveToGroup walk this list
  // backwards and rely on it being ascending.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// playEdit_, when set, takes the dialog's place. The callers have checked Dm() and Group()
// beforehand, and they treat 1 as accepted.
int CNameListView::runPlayEdit(player* p, int numberEditable) {
  if (playEdit_) return playEdit_(p, numberEditable);
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  return DataViwe().ShowPlayEdit(p, dm->TroopHead, dm->PlayerHead, dm->LevelHead, dm->RatingHead,
                                 g->Match.eventType, dm->pSysParameter->type, g->ToopType, g->BpType, 1, 1,
                                 numberEditable);
}

void CNameListView::OnAdd() {
  // What the last entry had, offered for the next one.
  static std::string unit = pf::LoadStr(62498), remark;
  static int sex = 1;
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  // Before the start the dialog returns after every saved entrant until the user cancels. In a
  // started group a single entrant is added.
  for (;;) {
    if (dm->pSysParameter->platform_id >= 1) {
      ui::MessageBox(pf::LoadStr(257));
      return;
    }
    auto p = std::make_unique<player>();
    p->id = -1;
    p->iType = 0;
    p->number = dm->PlayerSum + 1;
    p->troop = unit;
    p->bTroop = 1;
    p->Native = remark;
    p->sex = sex;
    p->TEL.clear();
    p->IRating = 0;
    p->K = 25.0f;
    p->bSeeds = 0;
    p->RRating.clear();
    const bool started = g->doneBout >= 0;
    if (runPlayEdit(p.get(), started ? 0 : 1) != 1) return;
    unit = p->troop;
    remark = p->Native;
    sex = p->sex;
    // A latecomer gets a record for the next round, placed after those already in. With 2 sides
    // and PlayerInSum 10 the seat is (10 + 1 + 1) / 2 = 6 and the order 12 % 2 = 0; with
    // PlayerInSum 11 it is seat 6 again and order 1, so the two share a table.
    if (started) {
      const int sides = dm->DiskSides > 0 ? dm->DiskSides : 2;
      auto* r = new Rival;
      r->Bout = static_cast<short>(g->doneBout + 1);
      r->Seat = (dm->PlayerInSum + 1 + sides - 1) / sides;
      r->order = static_cast<short>((dm->PlayerInSum + 2) % sides);
      p->AppendRival(r);
      p->CurRival = r;
    }
    // While SavePlay may still refuse, p owns the entrant and frees it on return. The raw pointer
    // is kept because release() empties p before the row is added.
    player* raw = p.get();
    if (!dm->SavePlay(raw, 0)) return;  // the data manager reported it
    p.release();                        // the player list owns it now
    const int row = AddRow(raw);
    list_->selectRow(row);
    list_->scrollTo(model_->index(row, 0));
    list_->setFocus();
    player* found = nullptr;
    // The unit goes to AddRoop before the next turn of the loop, whose dialog is handed the same
    // team list.
    dm->AddRoop(g->ToopType, raw->troop, &dm->TroopHead, &dm->TroopTail, &found);
    UpdateStatusPanes();
    if (started) return;
  }
}

void CNameListView::OnEdit() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  const std::vector<int> rows = SelectedRows();
  if (!dm || !g || rows.empty()) return;
  // One row opens the full entry dialog; several rows open the shared one, which applies the
  // ticked fields to every selected entrant.
  if (rows.size() == 1) {
    const QModelIndex cur = list_->selectionModel()->currentIndex();
    player* p = model_->At(cur.isValid() && list_->selectionModel()->isRowSelected(cur.row()) ? cur.row()
                                                                                              : rows.front());
    const int old = p->number;
    if (runPlayEdit(p, g->doneBout < 0 ? 1 : 0) != 1) return;
    // Start numbers are exchanged, not duplicated: when entrant 3 becomes 7, the holder of 7 gets
    // 3 and is saved as well. A number nobody holds stays if it lies within 1 to PlayerSum and is
    // taken back otherwise.
    if (p->number != old) {
      if (player* other = dm->FindPlayeNumber(p->number, p->id)) {
        other->number = old;
        dm->SavePlay(other, 1);
      } else if (p->number < 1 || p->number > dm->PlayerSum) {
        // Only numbers 1 to the entrant count are start numbers.
        p->number = old;
      }
    }
    player* found = nullptr;
    dm->AddRoop(g->ToopType, p->troop, &dm->TroopHead, &dm->TroopTail, &found);
    dm->SavePlay(p, 0);
  } else {
    CEditPlayS dlg(static_cast<int>(rows.size()), dm->TroopHead, dm->RatingHead, g->Match.eventType, this);
    if (dlg.exec() != QDialog::Accepted || !dlg.AnyTicked()) return;
    for (int r : rows) {
      player* p = model_->At(r);
      dlg.ApplyTo(p, dm->LevelHead);
      dm->SavePlay(p, 0);
    }
    // All the edited entrants share the one unit, so it is registered once after the loop.
    if (dlg.m_unitTick) {
      player* found = nullptr;
      dm->AddRoop(g->ToopType, dlg.m_unit, &dm->TroopHead, &dm->TroopTail, &found);
    }
  }
  // Redraw keeps the user's sort order and selection, which FillList would lose.
  model_->Redraw();
  list_->setFocus();
}

void CNameListView::OnDelete() {
  CMainDataSever* dm = Dm();
  const std::vector<int> rows = SelectedRows();
  if (!dm || rows.empty()) return;
  if (rows.size() == 1) {
    player* p = model_->At(rows.front());
    // The question is put together before the deletion, while the entrant's number, name and unit
    // can still be read.
    const std::string text = pf::Format(pf::LoadStr(62502).c_str(), p->number, p->name.c_str(), p->troop.c_str());
    if (ui::MessageBox(text, pf::LoadStr(62503), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    if (dm->DelePlay(p, 1)) model_->RemoveRow(rows.front());
  } else {
    const std::string text = pf::Format(pf::LoadStr(62500).c_str(), static_cast<int>(rows.size()));
    if (ui::MessageBox(text, pf::LoadStr(62501), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The whole selection goes in one transaction, its renumbering with it:
    // the file holds every entrant or none of them gone.
    bool ok = dm->pDateBise != nullptr;
    if (ok) {
      CDbWriteGroup one(*dm->pDateBise);
      // Rows go from the highest down, because removing a row shifts those below it: with 2, 5 and
      // 7 selected, taking 7 first leaves 2 and 5 valid.
      for (auto it = rows.rbegin(); ok && it != rows.rend(); ++it) {
        ok = dm->DelePlay(model_->At(*it), 0) != 0;
        if (ok) model_->RemoveRow(*it);
      }
      // The deletions pass 0 where the single case passes 1, and one SaveAllPlay follows for the
      // whole selection instead.
      ok = ok && dm->SaveAllPlay(0) == 1;
      ok = ok && one.Commit() == 1;
    }
    // The write group's scope has ended here. Rows already taken out of the model come back with
    // the reload, as do the entrants behind them.
    if (!ok) {
      // Refused (and said): the list shows the entrants the file still holds.
      dm->LoadPlayrs();
      FillList();
    }
  }
  model_->Redraw();
  UpdateStatusPanes();
}

void CNameListView::afterNumbering() {
  // The new numbers are saved before the table is sorted by them. Recording column 0 as ascending
  // in header_ makes the next click on it sort downwards.
  if (Frame()) Frame()->OnRunSaveAll(0);
  header_.SetSortArrow(0, true, false);
  SortBy(0, true);
}

void CNameListView::OnComputerDraw() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  // A result of 0 means that nothing was numbered, as with the base engines, so nothing is saved
  // or sorted.
  if (GetMatchEngines().ComputerDraw(dm->PlayerHead, dm->CurBout, g->BpType, g->ToopType)) afterNumbering();
}

void CNameListView::OnQuickNumbering() {
  CMainDataSever* dm = Dm();
  if (dm && GetMatchEngines().QuickNumbering(dm->PlayerHead)) afterNumbering();
}

void CNameListView::OnSortColumn(int column) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A second click on the column that is already ascending turns it round; another column starts
  // ascending. Three clicks on one column give ascending, descending, ascending.
  const bool ascending = !(header_.GetSortColumn() == column && header_.GetSortAscending());
  header_.SetSortArrow(column, ascending, false);
  SortBy(column, ascending);
  QApplication::restoreOverrideCursor();
}

void CNameListView::SortBy(int column, bool ascending) {
  // A selection belongs to row positions, so after the move it would mark other entrants.
  list_->clearSelection();
  model_->Sort(column, ascending);
  list_->horizontalHeader()->setSortIndicatorShown(true);
  list_->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CNameListView::OnCreateMatch() {
  CMainDataSever* dm = Dm();
  fGroup* g = Group();
  if (!dm || !g) return;
  CMatchCreator creator(*dm, *g, GetMatchEngines());
  // The same button clears a started group. A declined question or refused backup leaves the table
  // as it is, and the buttons are refreshed either way.
  if (g->doneBout >= 0) {
    if (creator.Clear()) FillList();
    RefreshButtons();
    return;
  }
  // CreateIndividual needs runSheet, so the callbacks are set first. They capture this, dm and g,
  // which outlive the creator because it ends with this function.
  creator.runSheet = [this, dm, g](CreateGameChoice& c, int n, int bp, int tow, bool team) {
    return RunCreateGameSheet(c, n, bp, tow, team, this, dm, g);
  };
  // Without a frame the service stays unset, and storeStandings then has nothing to do.
  if (CMainFrame* f = Frame()) creator.service = &f->Service();
  creator.created = [this](int bpType) {
    if (CMainFrame* f = Frame()) f->OnMatchCreated(bpType);
  };
  // A match that could not be made whole has its entrants read again.
  if (creator.CreateIndividual())
    model_->Redraw();
  else
    FillList();
  // Needed after success and failure alike, since the button states depend on doneBout.
  RefreshButtons();
}

// The order is that of the group list and has to be repeatable: the context menu stores just an
// index, and OnMoveToGroup builds the list again to resolve it.
std::vector<fGroup*> CNameListView::TargetGroups() const {
  std::vector<fGroup*> out;
  CMainDataSever* dm = Dm();
  const fGroup* cur = Group();
  if (!dm) return out;
  for (fGroup* g = dm->GroupHead; g; g = g->next)
    if (g != cur && !g->BoutExit) out.push_back(g);
  return out;
}

void CNameListView::showDistributeMenu() {
  // Custom and balanced distribution over the groups, through their
  // registered commands. Sending the selected entrants to one group is on
  // the list's right-click menu.
  QMenu menu(this);
  menu.setObjectName("distributionMenu");
  const std::pair<int, int> items[] = {{70944, 32846}, {70945, 32847}};
  for (const auto& [text, id] : items) {
    QAction* a = menu.addAction(Q(pf::LoadStr(text)));
    // A command without a registered action is shown greyed instead of being left out.
    a->setEnabled(HasCommandAction(id));
    // The init-capture copies id, because a structured binding cannot be captured directly in
    // C++17.
    connect(a, &QAction::triggered, this, [this, id = id] {
      CommandContext c;
      c.frame = Frame();
      c.dm = Dm();
      c.db = c.dm ? c.dm->pDateBise : nullptr;
      c.parent = this;
      RunCommandAction(id, c);
      // The command may have changed the entrants, so the rows are built again whatever it did.
      FillList();
    });
  }
  menu.exec(QCursor::pos());
}

QMenu* CNameListView::BuildContextMenu() {
  const fGroup* g = Group();
  CMainDataSever* dm = Dm();
  // A group that has ended or is locked gets no menu at all; this is the test that also greys the
  // whole bar in RefreshButtons.
  if (!g || !dm || g->BoutExit || dm->Lock) return nullptr;
  auto* m = new QMenu(this);
  m->setObjectName("namelistMenu");
  const bool selected = !SelectedRows().empty();
  const bool started = g->doneBout >= 0;
  QAction* add = m->addAction(Q(pf::LoadStr(70918)), this, &CNameListView::OnAdd);
  QAction* imp = m->addAction(Q(pf::LoadStr(70919)), this, &CNameListView::OnBatchImport);
  QAction* del = m->addAction(Q(pf::LoadStr(70920)), this, &CNameListView::OnDelete);
  QAction* edit = m->addAction(Q(pf::LoadStr(70921)), this, &CNameListView::OnEdit);
  m->addSeparator();
  QAction* find = m->addAction(Q(pf::LoadStr(70922)), this, &CNameListView::OnFindInView);
  find->setObjectName("32822");
  QAction* all = m->addAction(Q(pf::LoadStr(70923)), this, &CNameListView::SelectAll);
  QAction* inv = m->addAction(Q(pf::LoadStr(70924)), this, &CNameListView::InvertSelection);
  if (selected) {
    const std::vector<fGroup*> groups = TargetGroups();
    if (!groups.empty()) {
      auto* sub = new QMenu(Q(pf::LoadStr(274)), m);
      sub->setObjectName("distributeMenu");
      for (size_t i = 0; i < groups.size(); ++i)
        sub->addAction(Q(groups[i]->name), this, [this, i] { OnMoveToGroup(static_cast<int>(i)); });
      // The submenu goes in before the invert entry. It appears only with a selection and at least
      // one other open group.
      m->insertMenu(inv, sub);
    }
  } else {
    edit->setEnabled(false);
  }
  if (started || !selected) {
    del->setEnabled(false);
    imp->setEnabled(false);
    if (g->BpType != 0) add->setEnabled(false);
  }
  all->setCheckable(true);
  // Ticked when every row is selected. The row count test keeps an empty table, where 0 equals 0,
  // from showing a tick.
  all->setChecked(model_->rowCount() > 0 && int(SelectedRows().size()) == model_->rowCount());
  return m;
}

void CNameListView::OnFindInView() {
  CPaneView::OnFindInView();
  if (findDialog_) {
    findDialog_->raise();
    return;
  }
  const QModelIndex cur = list_->currentIndex();
  // The search starts after the current row if that row is selected. Otherwise -1 makes row 0 the
  // first one looked at.
  findStart_ = cur.isValid() && list_->selectionModel()->isRowSelected(cur.row(), {}) ? cur.row() : -1;
  findDialog_ = new CFindDialog(
      [this](const std::string& text, bool wholeWord, bool matchCase) { return FindNext(text, wholeWord, matchCase); },
      this);
  // The dialog deletes itself when closed; show() returns at once, so the table stays usable
  // during a search.
  findDialog_->setAttribute(Qt::WA_DeleteOnClose);
  findDialog_->show();
}

int CNameListView::FindRow(int start, const std::string& text, bool wholeWord, bool matchCase) const {
  const fGroup* g = Group();
  const int rows = model_->rowCount();
  const int columns = model_->columnCount();
  auto matches = [&](int row) {
    const player* p = model_->At(row);
    for (int c = 0; c < columns; ++c)
      if (FindCellMatches(CNameListModel::CellText(p, c, g), text, wholeWord, matchCase)) return true;
    return false;
  };
  // Looks below the start first, then wraps to the top and ends with the start row itself: with
  // start 3 and 6 rows the order is 4, 5, 0, 1, 2, 3. With -1 the first loop covers everything.
  // The r < rows test holds if the table has shrunk since the last search.
  for (int r = start + 1; r < rows; ++r)
    if (matches(r)) return r;
  for (int r = 0; r <= start && r < rows; ++r)
    if (matches(r)) return r;
  return -1;
}

bool CNameListView::FindNext(const std::string& text, bool wholeWord, bool matchCase) {
  // Cleared before the search, so a search without a hit leaves no row selected. findStart_ moves
  // only on a hit, which lets the next call go on from there.
  list_->clearSelection();
  const int row = FindRow(findStart_, text, wholeWord, matchCase);
  if (row < 0) return false;
  list_->selectRow(row);
  list_->scrollTo(model_->index(row, 0));
  list_->setFocus();
  findStart_ = row;
  return true;
}

void CNameListView::SelectAll() {
  list_->selectAll();
  list_->setFocus();
}

void CNameListView::InvertSelection() {
  auto* sel = list_->selectionModel();
  // The new selection is collected first and set in one step, because changing it inside the loop
  // would alter the answers of isRowSelected. The ranges span all columns so that whole rows count
  // as selected.
  QItemSelection inverted;
  for (int r = 0; r < model_->rowCount(); ++r)
    if (!sel->isRowSelected(r, {})) inverted.select(model_->index(r, 0), model_->index(r, kNameListColumns - 1));
  sel->select(inverted, QItemSelectionModel::ClearAndSelect);
}

void CNameListView::OnMoveToGroup(int index) {
  CMainDataSever* dm = Dm();
  fGroup* cur = Group();
  const std::vector<fGroup*> groups = TargetGroups();
  // The index comes from the menu, and the group list is built again here, so the range is checked
  // before use.
  if (!dm || !cur || !dm->pDateBise || index < 0 || index >= int(groups.size())) return;
  fGroup* target = groups[index];
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  const bool movable = cur->doneBout < 0;
  const std::string caption = pf::LoadStr(265);
  bool move = false;
  std::string text;
  if (rows.size() == 1) {
    const player* p = model_->At(rows.front());
    text = pf::Format(pf::LoadStr(movable ? 268 : 269).c_str(), p->name.c_str(), target->name.c_str());
  } else {
    text = pf::Format(pf::LoadStr(movable ? 266 : 267).c_str(), static_cast<int>(rows.size()),
                      target->name.c_str());
  }
  // Before the start the user can choose: Yes copies, No moves, Cancel does neither. In a started
  // group the entrants can only be copied, so that question has just OK and Cancel.
  if (movable) {
    const int a = ui::MessageBox(text, caption, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
    if (a == IDCANCEL) return;
    move = a == IDNO;
  } else if (ui::MessageBox(text, caption, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK) {
    return;
  }
  // The pointers are gathered before any row is removed, while the row numbers still fit the
  // table.
  std::vector<player*> entrants;
  for (int r : rows) entrants.push_back(model_->At(r));
  if (!CopyEntrantsToGroup(*dm->pDateBise, *target, entrants)) return;  // reported; nothing copied
  // Entrants are deleted here only after the copy has been committed, so a refused copy leaves
  // them in this group. The rows go from the bottom up, as in OnDelete, with one SaveAllPlay after
  // the last.
  if (move) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      if (dm->DelePlay(model_->At(*it), 0)) model_->RemoveRow(*it);
    model_->Redraw();
    dm->SaveAllPlay(0);
    UpdateStatusPanes();
  } else {
    ui::MessageBox(pf::Format(pf::LoadStr(271).c_str(), static_cast<int>(rows.size()), target->name.c_str()),
                   pf::LoadStr(270));
  }
}

void CNameListView::OnRefreshView(int lParam) {
  CPaneView::OnRefreshView(lParam);
  // With lParam 1 the base class handles the refresh and the rows are left alone.
  if (lParam != 1) FillList();
}

void CNameListView::OnReloadView() {
  CPaneView::OnReloadView();
  // Drops the group and every entrant pointer, so nothing is painted from the old data until the
  // next FillList. The group goes first because Fill reads it for the captions.
  model_->SetGroup(nullptr);
  model_->Fill(nullptr);
}

// Has to run before a pane of this kind is requested, since the factory is how the frame's code
// gets the view without naming its class.
void RegisterNameListView() {
  RegisterPaneFactory(PaneKind::NameList, [](QWidget* parent) -> CPaneView* { return new CNameListView(parent); });
}
