// The rule-set manager and selector.
#include "eventsetup/RankingScheme.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "eventsetup/PageState.h"
#include "eventsetup/SelectionHooks.h"
#include "eventsetup/SysSet.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "RuleSetStrings.h"

namespace es {

namespace {
// The one place that holds the designer. As a local static it is created on first use, so
// registering a designer during program start does not depend on the order in which files are
// initialised.
std::shared_ptr<RuleSetDesigner>& Designer() {
  static std::shared_ptr<RuleSetDesigner> d;
  return d;
}
}  // namespace

RuleSetDesigner::~RuleSetDesigner() = default;
// Replaces the previous designer; a null pointer takes it away again.
void SetRuleSetDesigner(std::shared_ptr<RuleSetDesigner> designer) { Designer() = std::move(designer); }
// Returns a shared copy, so a designer that is replaced while its dialog is open stays alive until
// the caller lets go of it.
std::shared_ptr<RuleSetDesigner> GetRuleSetDesigner() { return Designer(); }

}  // namespace es

using namespace es;

namespace {
// Positions of the manager's texts in its string.
enum { kTxtCaption, kTxtOk, kTxtCancel, kTxtAdd, kTxtDelete, kTxtChange, kTxtDefault, kTxtImport,
       kTxtExport, kTxtUp, kTxtDown, kTxtUnknown };

// Type 4 has no text of its own and gets the unknown text, like any number outside the list.
std::string MethodText(int bpType) {
  switch (bpType) {
    case 0: return pf::LoadStr(kStrPointsSystem);
    case 1: return pf::LoadStr(kStrRoundRobin);
    case 2: return pf::LoadStr(kStrDoubleRoundRobin);
    case 3: return pf::LoadStr(kStrKnockout);
    case 5: return pf::LoadStr(kStrTeamMatch);
    default: return StrPart(kStrRuleSetManager, kTxtUnknown);
  }
}
}  // namespace

// One dialog with two roles. With a target it is a chooser that copies one rule set out; without
// one it is the manager, which edits the list in memory and writes it to the store on OK.
CRankingScheme::CRankingScheme(CMainDataSever* data, RuleSet* target, short teamKindFilter,
                               short systemFilter, QWidget* parent)
    : QDialog(parent), data_(data), target_(target), path_(RuleSetStorePath()) {
  // The same store the new-competition wizard offers: a user without one
  // starts from the shipped rule sets.
  EnsureRuleSetStore();
  list_ = LoadRuleSetStore(path_, data_, teamKindFilter, systemFilter);
  setWindowTitle(QString::fromStdString(target_ ? pf::LoadStr(kStrChooseRuleSet)
                                                : StrPart(kStrRuleSetManager, kTxtCaption)));

  table_ = new QTableWidget(this);
  table_->setObjectName(QString::fromStdString(ControlName(kList)));
  const std::vector<std::string> cols = StrParts(kStrRuleSetColumns, ',');
  table_->setColumnCount(5);
  QStringList heads;
  for (const std::string& c : cols) heads << QString::fromStdString(c);
  table_->setHorizontalHeaderLabels(heads);
  const int widths[] = {350, 80, 80, 120, 180};
  for (int i = 0; i < 5; ++i) table_->setColumnWidth(i, widths[i]);
  table_->setShowGrid(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] {
    // A double-click does the main job of each role: it takes the rule set in the chooser and
    // opens it for change in the manager.
    if (SelectionMode()) accept();
    else OnChange();
  });

  auto button = [this](int id, const std::string& text, void (CRankingScheme::*slot)()) {
    auto* b = new QPushButton(QString::fromStdString(text), this);
    b->setObjectName(QString::fromStdString(ControlName(id)));
    // Otherwise a button that gets the focus would become the dialog's default, and Enter could
    // press Delete instead of OK.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    return b;
  };
  auto* side = new QVBoxLayout;
  auto* add = button(kAdd, StrPart(kStrRuleSetManager, kTxtAdd), &CRankingScheme::OnAdd);
  auto* change = button(kChange, StrPart(kStrRuleSetManager, kTxtChange), &CRankingScheme::OnChange);
  auto* del = button(kDelete, StrPart(kStrRuleSetManager, kTxtDelete), &CRankingScheme::OnDelete);
  auto* def = button(kSetDefault, StrPart(kStrRuleSetManager, kTxtDefault), &CRankingScheme::OnSetDefault);
  auto* imp = button(kImport, StrPart(kStrRuleSetManager, kTxtImport), &CRankingScheme::OnImport);
  auto* exp = button(kExport, StrPart(kStrRuleSetManager, kTxtExport), &CRankingScheme::OnExport);
  auto* up = button(kUp, StrPart(kStrRuleSetManager, kTxtUp), &CRankingScheme::OnMoveUp);
  auto* down = button(kDown, StrPart(kStrRuleSetManager, kTxtDown), &CRankingScheme::OnMoveDown);
  auto* ok = button(kOk, target_ ? pf::LoadStr(kStrUseRuleSet) : StrPart(kStrRuleSetManager, kTxtOk),
                    &CRankingScheme::accept);
  auto* cancel = button(kCancel, StrPart(kStrRuleSetManager, kTxtCancel), &CRankingScheme::reject);
  ok->setDefault(true);
  for (QPushButton* b : {add, change, del, def, imp, exp, up, down}) side->addWidget(b);
  side->addStretch();
  side->addWidget(ok);
  side->addWidget(cancel);
  // Up and Down stay visible in the chooser. They reorder the rows on view, but accept does not
  // save the store in this role.
  if (target_) {
    for (QPushButton* b : {add, change, del, imp, exp, def}) b->hide();
  } else {
    // Add and Change need the designer; they stay greyed until it is there.
    const bool designer = GetRuleSetDesigner() != nullptr;
    add->setEnabled(designer);
    change->setEnabled(designer);
  }
  auto* lay = new QHBoxLayout(this);
  lay->addWidget(table_, 1);
  lay->addLayout(side);
  resize(1000, 420);
  Refresh();
}

CRankingScheme::~CRankingScheme() = default;

// Builds the text of one cell from the rule set; a row or column outside the table gives an empty
// text. It is not a pure read, as the team type column may correct a stored value.
std::string CRankingScheme::CellText(int row, int column) {
  if (row < 0 || row >= RowCount()) return {};
  RuleSet& rs = list_.rows[static_cast<size_t>(row)];
  const MatchMethodRecord& m = rs.match;
  switch (column) {
    case kColName:
      // The asterisk marks the default rule set, in the manager only.
      return (!target_ && row == list_.defaultPos ? "*" : "") + rs.Title;
    case kColMethod:
      return MethodText(m.BpType);
    case kColType: {
      if (m.BsType == 0) return pf::LoadStr(kStrIndividualEvent);
      if (m.ToopType == 0) return pf::LoadStr(kStrTeamMembersTotal);
      std::string text = pf::LoadStr(kStrTeamFixedBoards);
      if (m.ToopType == 1) {
        const std::vector<std::string> orders = StrParts(kStrTeamColourOrders, ',');
        // With no texts at all, size() - 1 below would wrap around to a huge number.
        if (!orders.empty()) {
          // An index past the texts is set to the last one in the list itself, so the corrected
          // value is also what gets saved or chosen. With 4 texts, a bTmcType of 9 becomes 3.
          if (rs.match.bTmcType >= orders.size()) rs.match.bTmcType = static_cast<unsigned char>(orders.size() - 1);
          text += "-" + orders[rs.match.bTmcType];
        }
      }
      return text;
    }
    case kColScoring: {
      const std::vector<std::string> f = StrParts(kStrScoringFormats);
      // All three formats are needed below; with fewer the cell stays empty.
      if (f.size() < 3) return {};
      // ToopType 1 shows the _c points. Otherwise three numbers are enough when the plain and the
      // _h points agree, and six are shown as soon as one pair differs.
      if (m.ToopType == 1) return pf::Format(f[0].c_str(), m.victory_c, m.deuce_c, m.fail_c);
      if (m.victory == m.victory_h && m.deuce == m.deuce_h && m.fail == m.fail_h)
        return pf::Format(f[1].c_str(), m.victory, m.deuce, m.fail);
      return pf::Format(f[2].c_str(), m.victory, m.deuce, m.fail, m.victory_h, m.deuce_h, m.fail_h);
    }
    case kColRanking: {
      const std::string mode = StrPart(kStrRankingModes, rs.ranking.bGmcType == 0 ? 0 : 1, ',');
      // Without bPtf the text ends after the semicolon.
      return mode + ";" + (rs.ranking.bPtf ? rs.ranking.sPtfFormat : std::string());
    }
  }
  return {};
}

// The table holds copies of the texts, so any change to list_ must be followed by this call.
// Existing items are reused, and setRowCount drops the rows left over after a delete.
void CRankingScheme::Refresh() {
  table_->setRowCount(RowCount());
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < 5; ++c) {
      QTableWidgetItem* item = table_->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        table_->setItem(r, c, item);
      }
      item->setText(QString::fromStdString(CellText(r, c)));
    }
}

// The selected rows in ascending order, which Qt does not promise and OnDelete relies on. If there
// are none the user is told here, so callers simply return.
std::vector<int> CRankingScheme::SelectedRows() {
  std::vector<int> rows;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  if (rows.empty())
    ui::MessageBox(pf::LoadStr(kStrChooseItem), pf::LoadStr(kStrNothingChosen), MB_OK);
  return rows;
}

// Narrows a multiple selection to one row: the current row if it is selected, otherwise the
// topmost. With rows 2 and 5 selected, current row 5 gives 5, while current row 7 gives 2. Returns
// -1 for no selection.
int CRankingScheme::SelectionMark() {
  std::vector<int> rows = SelectedRows();
  if (rows.empty()) return -1;
  const int current = table_->currentRow();
  return std::find(rows.begin(), rows.end(), current) != rows.end() ? current : rows.front();
}

void CRankingScheme::OnAdd() {
  auto designer = GetRuleSetDesigner();
  // Checked again although the button may be greyed, because the designer can be set or removed
  // while the dialog is open.
  if (target_ || !designer) return;
  RuleSet rs;
  if (!designer->Design(rs, true, this)) return;
  list_.rows.push_back(std::move(rs));
  Refresh();
  // Has to follow Refresh, which creates the item for the new row.
  table_->scrollToItem(table_->item(RowCount() - 1, 0));
}

void CRankingScheme::OnChange() {
  auto designer = GetRuleSetDesigner();
  if (target_ || !designer) return;
  const int row = SelectionMark();
  if (row < 0) return;
  // The designer edits a copy, so cancelling it leaves the row in the list unchanged.
  RuleSet rs = list_.rows[static_cast<size_t>(row)];
  if (!designer->Design(rs, false, this)) return;
  list_.rows[static_cast<size_t>(row)] = std::move(rs);
  Refresh();
}

void CRankingScheme::OnDelete() {
  if (target_) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // A single rule set is named by its title, several are announced by their number.
  const std::string text =
      rows.size() == 1 ? pf::Format(pf::LoadStr(kStrDeleteOne).c_str(), Row(rows.front()).Title.c_str())
                       : pf::Format(pf::LoadStr(kStrDeleteMany).c_str(), static_cast<int>(rows.size()));
  if (ui::MessageBox(text, pf::LoadStr(kStrDeleteCaption), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  // Erased from the bottom up, because each erase moves the rows below it. For rows 1 and 3,
  // erasing 1 first would turn row 3 into row 2, and the wrong rule set would go.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) list_.rows.erase(list_.rows.begin() + *it);
  if (list_.defaultPos >= RowCount()) list_.defaultPos = 0;
  table_->clearSelection();
  Refresh();
}

void CRankingScheme::OnSetDefault() {
  if (target_) return;
  const int row = SelectionMark();
  if (row < 0) return;
  list_.defaultPos = row;
  Refresh();
}

// Swaps the marked row with its neighbour, -1 for up and 1 for down. At either end nothing
// happens: row 0 moved up would be -1.
void CRankingScheme::Move(int delta) {
  const int row = SelectionMark();
  if (row < 0) return;
  const int other = row + delta;
  if (other < 0 || other >= RowCount()) return;
  std::swap(list_.rows[static_cast<size_t>(row)], list_.rows[static_cast<size_t>(other)]);
  Refresh();
  // Select adds to the selection, so the old one is cleared first. The moved row then stays
  // marked, and repeated clicks carry the same rule set further.
  table_->clearSelection();
  table_->setCurrentCell(other, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  table_->scrollToItem(table_->item(other, 0));
  table_->setFocus();
}

void CRankingScheme::OnMoveUp() { Move(-1); }
void CRankingScheme::OnMoveDown() { Move(1); }

// The imported rule set is added at the end in memory; it reaches the store when the manager is
// closed with OK.
void CRankingScheme::OnImport() {
  if (target_) return;
  std::string file;
  if (!RunOpenFileDialog({"prg", pf::LoadStr(kStrPrgFilter)}, file)) return;
  RuleSet rs;
  if (!ImportRuleSet(file, rs, data_)) return;
  list_.rows.push_back(std::move(rs));
  Refresh();
  table_->scrollToItem(table_->item(RowCount() - 1, 0));
}

// Writes the marked rule set to a file at once, including edits not yet saved to the store. A
// later Cancel does not undo that.
void CRankingScheme::OnExport() {
  if (target_) return;
  const int row = SelectionMark();
  if (row < 0) return;
  std::string file;
  if (!RunSaveFileDialog({"prg", pf::LoadStr(kStrPrgFilter), Row(row).Title}, file)) return;
  // Exports from a copy, so the list keeps its own values whatever the export does to the object.
  RuleSet copy = list_.rows[static_cast<size_t>(row)];
  std::string err;
  if (!ExportRuleSet(file, copy, &err))
    ui::MessageBox(pf::Format(pf::LoadStr(kStrRuleSetSaveFailed).c_str(), err.c_str()), "", MB_ICONERROR);
}

void CRankingScheme::accept() {
  if (target_) {
    const int row = SelectionMark();
    // Nothing is selected and SelectedRows has already said so; the chooser stays open.
    if (row < 0) return;
    *target_ = Row(row);
    QDialog::accept();
    return;
  }
  // The whole store is replaced in one write, so a failure keeps every rule
  // set of the old store; the dialog stays open with the edits.
  std::string err;
  if (!SaveRuleSetStore(path_, list_, &err)) {
    ui::MessageBox(pf::Format(pf::LoadStr(kStrRuleSetSaveFailed).c_str(), err.c_str()), "", MB_ICONERROR);
    return;
  }
  QDialog::accept();
}

// Cancel leaves the store as it was: writing the default position here would
// mark another rule set after a Delete or a Move.
void CRankingScheme::reject() { QDialog::reject(); }

// Opens the manager role, as no target is passed. The result is not needed because accept has
// saved the store by then.
void CSysSet::SetRankingScheme(CMainDataSever* data) {
  CRankingScheme dlg(data, nullptr);
  dlg.exec();
}
