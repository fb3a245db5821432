/*
 * Lets a round be paired by hand and writes the result into the players' current records. The plan
 * keeps a placement in two forms, as pointers in the cells of rows_ and as board and side in
 * entries_; the cells point into entries_, so that vector must not grow after the constructor.
 * Typing, double click and paste change only the plan, and each handler then refreshes the grid
 * and the list, which do not watch it. On OK the dialog runs Check, then Discarded, and only then
 * Write, the one step that changes a player's record.
 */
#include "ArtificalBp.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <unordered_map>

#include "DlgUtil.h"
#include "PasetSet.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

enum : int {
  kStrTypedNoEntrant = 65062,
  kStrPasteNotApplied = 65063,
  kStrDropPairing = 71814,
  kStrPasteNoBoard = 65064,
  kStrPasteNoEntrant = 65065,
  kStrPasteNoResult = 65066,
  kStrBoardLabels = 71930,
  kStrResultsGo = 71931,
};

// Takes one field of a comma separated text resource. An index past the last field gives an empty
// text, so a short resource leaves a label blank instead of failing.
std::string Item(int id, size_t i) {
  std::vector<std::string> parts;
  SplitString(parts, pf::LoadStr(id), ',');
  return i < parts.size() ? parts[i] : std::string();
}

// Empty text is not a number here, because all_of alone would accept it. "12" passes, "12.Li" and
// "-1" do not.
bool DigitsOnly(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing player or round record counts as 0 points.
float Points(const player* p) { return p && p->CurRival ? p->CurRival->integral : 0.0f; }

}  // namespace

// ---------------------------------------------------------------- the plan

CArtificalBpPlan::CArtificalBpPlan(fGroup* group, player* head) : group_(group) {
  for (player* p = head; p; p = p->next) {
    // Every entry kept has a round record, which is why Write and Discarded use CurRival without
    // testing it.
    if (!p->CurRival || p->CurRival->result == RESULT_OUT) continue;
    Entry e;
    e.p = p;
    // The index equals the position in entries_. Check uses it to address its table and the list
    // items carry it to find their entry again.
    e.index = static_cast<int>(entries_.size());
    entries_.push_back(e);
  }
  // Two entrants to a board, rounded up: 5 entrants give (5 + 1) / 2 = 3 rows with one cell to
  // spare, and no entrants give no rows.
  rows_.resize((entries_.size() + 1) / 2);
}

// Counts entrants, not cells: one standing in two cells counts once, and one overwritten by Place
// still counts because it keeps its board number.
int CArtificalBpPlan::Placed() const {
  int n = 0;
  for (const Entry& e : entries_) n += e.board != 0 ? 1 : 0;
  return n;
}

// This text is also the key Type compares with, so what the pick list offers must keep coming from
// here or a picked entry would no longer be found.
std::string CArtificalBpPlan::EntryText(const player* p) {
  return pf::Format("%d.%s", p->number, p->name.c_str());
}

// A round without a group counts as individual. A team group still stores results when its BpType
// is 5.
bool CArtificalBpPlan::WritesResults() const {
  return !group_ || group_->ToopType <= 0 || group_->BpType == 5;
}

std::string CArtificalBpPlan::PlaceText(const Entry& e) const {
  if (e.board == 0) return pf::LoadStr(64906);
  const short toop = group_ ? group_->ToopType : 0;
  // The two team kinds take their side names from items 2 and 3 of a list, the individual case
  // from items 0 and 1.
  if (toop == 1)
    return pf::Format(pf::LoadStr(64908).c_str(), e.board, Item(64910, e.side ? 3 : 2).c_str());
  if (toop == 2)
    return pf::Format(pf::LoadStr(64909).c_str(), e.board, Item(102, e.side ? 3 : 2).c_str());
  return pf::Format(pf::LoadStr(64907).c_str(), e.board, Item(64910, e.side ? 1 : 0).c_str());
}

// A pasted result speaks about the pair, so both occupants lose theirs together with the text.
// Call it before a cell is changed, or the old occupant would leave with the pasted result still
// set.
void CArtificalBpPlan::ClearPasted(int row) {
  Row& r = rows_[row];
  r.resultText.clear();
  if (r.first) r.first->result = 0;
  if (r.second) r.second->result = 0;
}

// Takes the placement from the cell's entrant but leaves the pointer for the caller to overwrite.
// Place and ApplyPaste can leave one entrant in several cells, so the last other cell that holds
// it becomes its placement. An entrant in the first cells of boards 1 and 3, released from board
// 3, goes back to board 1.
void CArtificalBpPlan::Release(int row, int side) {
  Entry* old = rows_[row].Cell(side);
  if (!old) return;
  old->board = 0;
  old->side = 0;
  for (int r = static_cast<int>(rows_.size()) - 1; r >= 0; --r)
    for (int s = 1; s >= 0; --s) {
      // The released cell still points at the entrant and would otherwise be found as its new
      // place.
      if (r == row && s == side) continue;
      if (rows_[r].Cell(s) == old) {
        old->board = static_cast<unsigned>(r + 1);
        old->side = static_cast<short>(s);
        return;
      }
    }
}

bool CArtificalBpPlan::Type(int row, int side, const std::string& typed) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || (side != 0 && side != 1)) return false;
  const std::string text = dlg::Trimmed(QString::fromStdString(typed));
  // The clearing and the release both need the old occupant, so they come before the cell gets its
  // new pointer.
  ClearPasted(row);
  Release(row, side);
  Entry* match = nullptr;
  const bool byNumber = DigitsOnly(text);
  // Walking from the end makes the last of several equal entrants win, the same choice ApplyPaste
  // makes. Empty text skips the search and leaves match null.
  for (auto it = entries_.rbegin(); it != entries_.rend() && !text.empty(); ++it) {
    // Numbers are compared as text, so "7" finds number 7 but "07" finds nobody.
    const std::string key = byNumber ? pf::Format("%d", it->p->number) : EntryText(it->p);
    if (key == text) {
      match = &*it;
      break;
    }
  }
  // Without a match this empties the cell, also when the text was a typing error.
  rows_[row].Cell(side) = match;
  if (match) {
    // If the entrant already stands in another cell, that cell keeps it too and the newest place
    // is recorded here. Check reports the double.
    match->board = static_cast<unsigned>(row + 1);
    match->side = static_cast<short>(side);
    match->result = 0;
  }
  // Clearing a cell on purpose counts as success; only text that names nobody gives false.
  return match || text.empty();
}

void CArtificalBpPlan::Place(int entry, int row, int side) {
  if (entry < 0 || entry >= static_cast<int>(entries_.size())) return;
  if (row < 0 || row >= static_cast<int>(rows_.size()) || (side != 0 && side != 1)) return;
  // Nothing is released here, unlike in Type. The overwritten entrant then has a board number
  // without a cell, so Check has to compare the entries as well as the cells.
  ClearPasted(row);
  Entry& e = entries_[entry];
  rows_[row].Cell(side) = &e;
  e.board = static_cast<unsigned>(row + 1);
  e.side = static_cast<short>(side);
  e.result = 0;
}

std::vector<std::string> CArtificalBpPlan::ApplyPaste(const std::vector<PastedLine>& lines,
                                                      const PasteSettings& s) {
  std::vector<std::string> skipped;
  // Without boards no line can be applied, so each one is reported under its 1-based number.
  if (rows_.empty()) {
    for (size_t i = 0; i < lines.size(); ++i)
      skipped.push_back(pf::Format(pf::LoadStr(kStrPasteNoBoard).c_str(), static_cast<int>(i + 1)));
    return skipped;
  }
  // A paste replaces the whole placement, including cells filled by hand before it. Entries and
  // rows are both emptied so that neither form keeps an old place.
  for (Entry& e : entries_) {
    e.board = 0;
    e.result = 0;
  }
  for (Row& r : rows_) r = Row();
  // Of several entrants with one number the one lowest in the list counts.
  std::unordered_map<int, Entry*> byNumber;
  byNumber.reserve(entries_.size());
  for (Entry& e : entries_) byNumber[e.p->number] = &e;
  auto find = [&](int number) -> Entry* {
    // Number 0 stands for a side without an entrant. It gives an empty cell and is not reported
    // below.
    if (number == 0) return nullptr;
    auto it = byNumber.find(number);
    return it == byNumber.end() ? nullptr : it->second;
  };
  const size_t n = std::min(lines.size(), rows_.size());
  const bool results = WritesResults();
  for (size_t i = 0; i < n; ++i) {
    Row& row = rows_[i];
    // A number repeated in the paste fills each of its cells, while the entry keeps the last
    // place. This is not reported here but by Check on OK.
    row.first = find(lines[i].left);
    row.second = find(lines[i].right);
    const int line = static_cast<int>(i + 1);
    // An unknown number leaves only its own side empty; the other side of the line is still
    // applied.
    for (int number : {lines[i].left, lines[i].right})
      if (number != 0 && !find(number))
        skipped.push_back(pf::Format(pf::LoadStr(kStrPasteNoEntrant).c_str(), line, number));
    const PastedResult res = MatchPastedResult(lines[i].result, s);
    row.resultText = PastedResultText(res);
    // A team round shows the pasted result in the row but does not store it, hence the message. It
    // is given only when the result text was recognised for at least one side.
    if (!results && !lines[i].result.empty() && (res.first != 0 || res.second != 0))
      skipped.push_back(pf::Format(pf::LoadStr(kStrPasteNoResult).c_str(), line, lines[i].result.c_str()));
    if (row.first) {
      row.first->board = static_cast<unsigned>(i + 1);
      row.first->side = 0;
      // The entry's number is what Write stores; the row's text only serves the display.
      row.first->result = static_cast<short>(res.first);
    }
    if (row.second) {
      row.second->board = static_cast<unsigned>(i + 1);
      row.second->side = 1;
      row.second->result = static_cast<short>(res.second);
    }
  }
  for (size_t i = n; i < lines.size(); ++i)
    skipped.push_back(pf::Format(pf::LoadStr(kStrPasteNoBoard).c_str(), static_cast<int>(i + 1)));
  return skipped;
}

std::string CArtificalBpPlan::Check() const {
  // 1. An entrant in two cells: the first cell, in board order, whose entrant
  //    shows up again further on.
  const size_t cells = rows_.size() * 2;
  // Cells are numbered row * 2 + side. This keeps the last cell of each entrant, so a cell with a
  // smaller number than that holds a repeated one. An entrant in cells 0 and 5 has last = 5 and is
  // reported at cell 0.
  std::vector<size_t> last(entries_.size(), 0);
  bool any = false;
  for (size_t c = 0; c < cells; ++c)
    if (const Entry* e = rows_[c / 2].Cell(static_cast<int>(c % 2))) {
      last[e->index] = c;
      any = true;
    }
  for (size_t c = 0; c < cells; ++c)
    if (const Entry* e = rows_[c / 2].Cell(static_cast<int>(c % 2)); e && last[e->index] > c)
      return pf::Format(pf::LoadStr(64911).c_str(), e->p->number, e->p->name.c_str());
  // 2. Nothing placed.
  if (!any) return pf::LoadStr(64912);
  // 3. From the last entrant up: unplaced, or on the place of one above it.
  std::unordered_map<long long, int> firstAt;
  firstAt.reserve(entries_.size());
  for (const Entry& e : entries_) {
    if (e.board == 0) continue;
    // Board and side make one key, unique because side is 0 or 1: board 3, second side gives 7.
    // The emplace keeps the first index, so the entrant highest in the list owns the place.
    firstAt.emplace(static_cast<long long>(e.board) * 2 + e.side, e.index);
  }
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    // Every listed entrant needs a board, so a single unplaced one blocks OK.
    if (it->board == 0)
      return pf::Format(pf::LoadStr(64913).c_str(), it->p->number, it->p->name.c_str());
    // Unplaced entries have returned above, so the key is present. If entries 0 and 3 both claim
    // board 1, first side, the stored index is 0 and entry 3 is named.
    if (firstAt[static_cast<long long>(it->board) * 2 + it->side] < it->index)
      return pf::Format(pf::LoadStr(64914).c_str(), it->p->number, it->p->name.c_str());
  }
  // An empty text is the sign that accept may go on.
  return std::string();
}

void CArtificalBpPlan::Write() const {
  // All listed records are cleared before any is filled, so nothing from the earlier pairing stays
  // behind, even for an entrant without a cell.
  for (const Entry& e : entries_) {
    Rival* r = e.p->CurRival;
    r->Seat = 0;
    r->move = 0;
    r->order = 0;
    r->score = 0.0f;
    r->rival = 0;
    r->result = 0;
  }
  const bool results = WritesResults();
  for (const Row& row : rows_)
    for (int side = 0; side < 2; ++side) {
      const Entry* e = row.Cell(side);
      if (!e) continue;
      Rival* r = e->p->CurRival;
      r->Seat = static_cast<int>(e->board);
      r->order = static_cast<short>(side);
      r->result = 0;
      r->score = 0.0f;
      if (results) {
        r->result = static_cast<unsigned char>(e->result);
        // Only a win, loss or draw earns points, at the group's own values. A forfeit scores 0
        // here, and so does every result when there is no group to supply values.
        switch (e->result) {
          case RESULT_WIN: r->score = group_ ? group_->victory : 0.0f; break;
          case RESULT_LOSS: r->score = group_ ? group_->fail : 0.0f; break;
          case RESULT_DRAW: r->score = group_ ? group_->deuce : 0.0f; break;
          default: r->score = 0.0f;
        }
      }
      if (const Entry* other = row.Cell(1 - side)) {
        // The sign of the points difference sets move, and equal points leave the 0 from the first
        // loop. With 3 against 2.5 the leader gets 2 and the opponent 1. Points reads integral,
        // which is not changed here, so the order of the boards does not matter.
        const float mine = Points(e->p), theirs = Points(other->p);
        if (theirs < mine) r->move = 2;
        else if (theirs > mine) r->move = 1;
        // A game won from an absent opponent is unplayed, as the board
        // stores a forfeit.
        if (results && (other->result == RESULT_FORFEITED || other->result == RESULT_WITHDRAWN)) r->rival = 2;
      } else {
        // Marks an entrant alone on its board, as happens with the spare cell of an odd field.
        r->rival = 1;
      }
    }
}

// Compares the stored records with the plan, so it must run before Write, which overwrites the
// seats and results read here.
std::vector<std::string> CArtificalBpPlan::Discarded() const {
  // Neither an empty result nor one that says the player sits out counts as entered.
  auto given = [](const player* p) {
    const Rival* r = p ? p->CurRival : nullptr;
    return r && r->result != RESULT_NONE && r->result != RESULT_OUT;
  };
  // A team's match holds its members' boards as well.
  auto entered = [&](const player* p) {
    if (given(p)) return true;
    for (const diskplaer* d = p->MemberHead; d; d = d->next)
      if (given(d->pPlayer)) return true;
    return false;
  };
  // Groups the entrants by their stored board. The ordered map makes the messages follow the board
  // numbers.
  std::map<int, std::vector<const Entry*>> stored;
  for (const Entry& e : entries_)
    if (e.p->CurRival->Seat > 0) stored[e.p->CurRival->Seat].push_back(&e);
  const bool results = WritesResults();
  const short toop = group_ ? group_->ToopType : 0;
  const std::string label = Item(kStrBoardLabels, toop == 1 ? 1 : toop == 2 ? 2 : 0);
  std::vector<std::string> out;
  for (auto& [seat, at] : stored) {
    // A board where nothing was entered has nothing to lose and is not mentioned.
    if (std::none_of(at.begin(), at.end(), [&](const Entry* e) { return entered(e->p); })) continue;
    // Puts the first side in front, so the message names the pair in its stored order.
    std::stable_sort(at.begin(), at.end(),
                     [](const Entry* a, const Entry* b) { return a->p->CurRival->order < b->p->CurRival->order; });
    // Team rounds are written without results: every match entered goes.
    bool kept = results;
    // This is the board in the new placement, not the stored seat. A pair moved together from
    // board 3 to board 1 can therefore keep its result.
    const unsigned board = at.front()->board;
    for (const Entry* e : at)
      kept = kept && e->board != 0 && e->board == board && e->side == (e->p->CurRival->order ? 1 : 0) &&
             e->result == e->p->CurRival->result;
    if (kept) {
      // The test above sees only the old occupants. An entrant who sat alone and now gets an
      // opponent passes it, but 2 entries on the board against 1 before show that the pairing has
      // changed.
      const size_t there = static_cast<size_t>(
          std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.board == board; }));
      kept = there == at.size();
    }
    if (kept) continue;
    std::string line = pf::Format(label.c_str(), seat);
    for (size_t i = 0; i < at.size(); ++i) line += (i ? " - " : " ") + EntryText(at[i]->p);
    out.push_back(line);
  }
  return out;
}

// ---------------------------------------------------------------- the grid

class GridModel : public QAbstractTableModel {
 public:
  // The model keeps no copy of the placement and reads the plan at each call. Only the header
  // texts are its own, set by the dialog.
  explicit GridModel(CArtificalBpDLG* d) : QAbstractTableModel(d), d_(d) {}
  int rowCount(const QModelIndex& = {}) const override {
    return static_cast<int>(d_->plan_.rows().size());
  }
  int columnCount(const QModelIndex& = {}) const override { return 6; }
  QVariant data(const QModelIndex& i, int role) const override {
    const auto& row = d_->plan_.rows()[i.row()];
    if (role == Qt::TextAlignmentRole) {
      static const Qt::Alignment align[6] = {Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight,
                                             Qt::AlignCenter, Qt::AlignRight, Qt::AlignLeft};
      return QVariant::fromValue(align[i.column()] | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Columns 1 and 2 belong to the first side, 4 and 5 to the second. Columns 0 and 3 describe
    // the whole board and do not use the entrant.
    const CArtificalBpPlan::Entry* e =
        i.column() <= 2 ? row.first : i.column() >= 4 ? row.second : nullptr;
    switch (i.column()) {
      case 0: return QString::number(i.row() + 1);
      case 1:
      case 5:
        // An empty cell opens its editor with no text. The placeholder shown in the grid would
        // otherwise be committed as if it were a name.
        if (role == Qt::EditRole) return e ? dlg::Q(CArtificalBpPlan::EntryText(e->p)) : QString();
        return e ? dlg::Q(CArtificalBpPlan::EntryText(e->p)) : dlg::Str(64905);
      case 2:
      case 4: return e ? dlg::Num(Points(e->p)) : QString();
      default: return dlg::Q(row.resultText);
    }
  }
  bool setData(const QModelIndex& i, const QVariant& v, int role) override {
    if (role != Qt::EditRole || (i.column() != 1 && i.column() != 5)) return false;
    const std::string typed = v.toString().toStdString();
    const bool found = d_->plan_.Type(i.row(), i.column() == 1 ? 0 : 1, typed);
    // The whole row is announced because the points and the pasted result change along with the
    // name.
    emit dataChanged(index(i.row(), 0), index(i.row(), 5));
    // The place column of the list depends on the same placement.
    d_->RefreshList();
    if (!found) {
      // Said after the edit has closed, not from inside the editor's commit.
      const std::string text = pf::Format(pf::LoadStr(kStrTypedNoEntrant).c_str(), dlg::Trimmed(v.toString()).c_str());
      // The text is captured by value because the call runs after setData has returned. With the
      // dialog as context, the call is dropped if the dialog is destroyed first.
      QMetaObject::invokeMethod(d_, [text] { ui::MessageBox(text, "", MB_OK | MB_ICONWARNING); },
                                Qt::QueuedConnection);
    }
    // True even when nobody was found, since the cell has then been emptied and its data did
    // change.
    return true;
  }
  Qt::ItemFlags flags(const QModelIndex& i) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (i.column() == 1 || i.column() == 5) f |= Qt::ItemIsEditable;
    return f;
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return {};
    return headers[section];
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  QString headers[6];

 private:
  CArtificalBpDLG* d_;
};

namespace {
// The drop-down pick list of the side columns; the text may also be typed.
// A typed start number is matched by the plan as it stands, so the box
// completes nothing, and a key that opens the editor replaces the old text.
class PickListDelegate : public QStyledItemDelegate {
 public:
  // Keeps a pointer, not a copy: the dialog fills the list after creating the delegate, and each
  // new editor reads it as it is then.
  PickListDelegate(const std::vector<std::string>* list, QObject* parent)
      : QStyledItemDelegate(parent), list_(list) {
    // The view forgets an editor once it is closed: whatever reaches it
    // afterwards (the Enter that also picked, the focus leaving the box
    // being deleted) must not be committed a second time.
    connect(this, &QAbstractItemDelegate::closeEditor, this,
            [](QWidget* editor) { editor->setProperty(kClosed, true); });
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setObjectName("pickList");
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    for (const std::string& s : *list_) box->addItem(dlg::Q(s));
    // A pick from the drop-down ends the edit at once.
    connect(box, &QComboBox::activated, this, [this, box] { Finish(box); });
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& i) const override {
    auto* box = static_cast<QComboBox*>(editor);
    box->setCurrentText(i.data(Qt::EditRole).toString());
    if (box->lineEdit()) box->lineEdit()->selectAll();
  }
  void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override {
    m->setData(i, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // False lets the event go on to the widget but keeps the base class from committing or closing
    // again.
    if (watched->property(kClosed).toBool()) return false;
    return QStyledItemDelegate::eventFilter(watched, e);
  }

 private:
  // The mark is a property of the editor itself, so a new editor starts without it.
  static constexpr const char* kClosed = "pickListClosed";
  void Finish(QComboBox* box) const {
    if (box->property(kClosed).toBool()) return;
    // createEditor is const and so is this method, but the signals are not.
    auto* self = const_cast<PickListDelegate*>(this);
    // The commit must come first, while the box still counts as open. The close signal then sets
    // the mark through the connection made in the constructor.
    emit self->commitData(box);
    emit self->closeEditor(box);
  }
  const std::vector<std::string>* list_;
};
}  // namespace

CArtificalBpDLG::CArtificalBpDLG(fGroup* group, player* head, QWidget* parent)
    : QDialog(parent), plan_(group, head) {
  setObjectName("CArtificalBpDLG");
  setWindowTitle(dlg::Str(64900));
  resize(900, 560);
  auto* lay = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  lay->addLayout(body, 1);

  // The board grid.
  model_ = new GridModel(this);
  // The same condition as WritesResults, so the headers and the stored results agree on what an
  // individual round is. Change both together.
  const bool individual = !group || group->ToopType <= 0 || group->BpType == 5;
  QString board, side1, side2;
  if (individual) {
    board = dlg::Q(Item(100, 0));
    static const int kSides[4][2] = {{0, 2}, {1, 0}, {2, 0}, {3, 4}};
    // Picks the pair of side names: a bXhIco of 1 takes items 1 and 0, while a value above 2 or a
    // missing group takes the last pair.
    const int scheme = group && group->bXhIco <= 2 ? group->bXhIco : 3;
    side1 = dlg::Q(Item(63, kSides[scheme][0]));
    side2 = dlg::Q(Item(63, kSides[scheme][1]));
  } else {
    board = group->ToopType == 2 ? dlg::Q(Item(100, 6)) : dlg::Str(64915);
    side1 = dlg::Q(Item(102, group->ToopType == 2 ? 2 : 0));
    side2 = dlg::Q(Item(102, group->ToopType == 2 ? 3 : 1));
  }
  const QString points = dlg::Q(Item(100, 4));
  model_->headers[0] = board;
  model_->headers[1] = side1 + "\n" + dlg::Str(64904);
  model_->headers[2] = side1 + "\n" + points;
  model_->headers[3] = dlg::Q(Item(100, 5));
  model_->headers[4] = side2 + "\n" + points;
  model_->headers[5] = side2 + "\n" + dlg::Str(64904);

  grid_ = dlg::Named(new QTableView(this), 1040);
  grid_->setModel(model_);
  // The pick list is still empty at this point and is filled with the entrants below.
  grid_->setItemDelegate(new PickListDelegate(&pickList_, grid_));
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(20);
  static const int kWidths[6] = {52, 180, 54, 64, 54, 180};
  for (int c = 0; c < 6; ++c) grid_->setColumnWidth(c, kWidths[c]);
  body->addWidget(grid_, 3);

  // The entrant list.
  list_ = dlg::Named(new QTreeWidget(this), 1113);
  list_->setRootIsDecorated(false);
  list_->setAllColumnsShowFocus(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList cols;
  for (int i = 0; i < 3; ++i) cols << dlg::Q(Item(64903, i));
  list_->setHeaderLabels(cols);
  list_->setColumnWidth(0, 100);
  list_->setColumnWidth(1, 100);
  list_->setColumnWidth(2, 70);
  list_->header()->setSectionsClickable(true);
  connect(list_->header(), &QHeaderView::sectionClicked, this, &CArtificalBpDLG::SortList);
  // Passes the row as shown, which after a sort differs from the entry's index.
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { OnListDoubleClick(list_->indexOfTopLevelItem(item)); });
  body->addWidget(list_, 2);
  for (const auto& e : plan_.entries()) {
    pickList_.push_back(CArtificalBpPlan::EntryText(e.p));
    auto* item = new QTreeWidgetItem(list_);
    // The entry index travels with the item, so the entry is still found after the list has been
    // sorted.
    item->setData(0, Qt::UserRole, e.index);
  }

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(dlg::Str(64901), this));
  auto* paste = dlg::Button(this, 1335, dlg::Str(64902));
  connect(paste, &QPushButton::clicked, this, &CArtificalBpDLG::OnPaste);
  bottom->addWidget(paste);
  lay->addLayout(bottom);
  dlg::AddOkCancel(this, lay);
  // The items were created without texts; this fills all three columns.
  RefreshList();
  // Starts in the first side of board 1, so a double click in the list has a target at once.
  if (model_->rowCount() > 0) grid_->setCurrentIndex(model_->index(0, 1));
}

CArtificalBpDLG::~CArtificalBpDLG() = default;

void CArtificalBpDLG::RefreshList() {
  // Goes by the rows shown and leaves their order alone, so a new placement does not sort the list
  // again.
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    const auto& e = plan_.entries()[item->data(0, Qt::UserRole).toInt()];
    item->setText(0, dlg::Q(CArtificalBpPlan::EntryText(e.p)));
    item->setText(1, dlg::Q(plan_.PlaceText(e)));
    item->setText(2, dlg::Num(Points(e.p)));
  }
}

void CArtificalBpDLG::RefreshGrid() { model_->Reset(); }

void CArtificalBpDLG::SortList(int column) {
  if (column < 0 || column > 2) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A second click on the same column turns the order round; another column starts ascending.
  ascending_ = column == sortColumn_ ? !ascending_ : true;
  sortColumn_ = column;
  // The tree gives up its items when they are taken, so this vector holds them until they are
  // added back below. Leaving in between would lose them.
  std::vector<QTreeWidgetItem*> items;
  while (list_->topLevelItemCount() > 0) items.push_back(list_->takeTopLevelItem(0));
  const auto& entries = plan_.entries();
  auto key = [&](QTreeWidgetItem* it) -> const CArtificalBpPlan::Entry& {
    return entries[it->data(0, Qt::UserRole).toInt()];
  };
  // Compares values, not the texts shown, so number 9 comes before 10. Unplaced entrants have
  // board 0 and come first when ascending.
  std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    const auto &x = key(a), &y = key(b);
    switch (column) {
      case 0: return x.p->number < y.p->number;
      case 1: return x.board != y.board ? x.board < y.board : x.side < y.side;
      default: return Points(x.p) < Points(y.p);
    }
  });
  if (!ascending_) std::reverse(items.begin(), items.end());
  for (QTreeWidgetItem* it : items) list_->addTopLevelItem(it);
  list_->header()->setSortIndicatorShown(true);
  list_->header()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  QApplication::restoreOverrideCursor();
}

void CArtificalBpDLG::OnListDoubleClick(int shownRow) {
  QTreeWidgetItem* item = list_->topLevelItem(shownRow);
  const QModelIndex cur = grid_->currentIndex();
  // Nothing happens without a current cell, which is also the case after a paste has reset the
  // grid. The check for empty rows keeps the modulo below from dividing by zero.
  if (!item || !cur.isValid() || plan_.rows().empty()) return;
  const int side = cur.column() == 1 ? 0 : 1;
  plan_.Place(item->data(0, Qt::UserRole).toInt(), cur.row(), side);
  emit model_->dataChanged(model_->index(cur.row(), 0), model_->index(cur.row(), 5));
  RefreshList();
  // On to the next cell: the second side, then the next board's first side,
  // back to board 1 after the last.
  int row = cur.row(), col = 5;
  // With 3 boards, the second side of row 2 leads to (2 + 1) % 3 = 0, the first side of board 1.
  if (side == 1) {
    col = 1;
    row = (row + 1) % model_->rowCount();
  }
  grid_->setCurrentIndex(model_->index(row, col));
}

void CArtificalBpDLG::OnPaste() {
  CPasetSet settings(this);
  if (settings.exec() != QDialog::Accepted) return;
  std::string text;
  // Qt's clipboard is the second source, asked only when the first call gives no text.
  if (!ui::ClipboardText(text)) text = QGuiApplication::clipboard()->text().toStdString();
  if (text.empty()) return;
  // Every pasted line is read, so that lines beyond the boards are named.
  const std::vector<std::string> skipped =
      plan_.ApplyPaste(ParsePastedTable(text, settings.values(), plan_.rows().size() + 1000), settings.values());
  // A paste may have changed any row, so the whole model is reset instead of announcing single
  // cells.
  RefreshGrid();
  RefreshList();
  if (!skipped.empty()) {
    std::string list;
    // At most 20 messages are listed. With 25 the box shows 20 and a last line with an ellipsis.
    const size_t shown = std::min<size_t>(skipped.size(), 20);
    for (size_t i = 0; i < shown; ++i) list += "\n" + skipped[i];
    if (shown < skipped.size()) list += "\n…";
    ui::MessageBox(pf::LoadStr(kStrPasteNotApplied) + list, "", MB_OK | MB_ICONWARNING);
  }
}

void CArtificalBpDLG::reject() {
  // Cancel, Esc and closing the window all come here: a placement typed
  // by hand is dropped only when the organiser says so. A further close
  // request while that question is open is ignored: the answer decides.
  if (ui::AskingOnClose(this)) return;
  // With nothing placed the dialog closes without a question. Otherwise any answer but OK keeps it
  // open, and Cancel is the default button.
  if (const int placed = plan_.Placed(); placed > 0 && ui::AskOnClose(this, [&] {
        return ui::MessageBox(pf::Format(pf::LoadStr(kStrDropPairing).c_str(), placed),
                              windowTitle().toStdString(), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
      }) != IDOK)
    return;
  // Nothing has to be undone, because the plan has not touched the players' records.
  QDialog::reject();
}

void CArtificalBpDLG::accept() {
  if (ui::AskingOnClose(this)) return;  // the open question decides
  // The first fault found ends the attempt and leaves the placement as it is, to be corrected.
  const std::string fault = plan_.Check();
  if (!fault.empty()) {
    ui::MessageBox(fault, "", MB_OK | MB_ICONWARNING);
    return;
  }
  // Results already entered go only when the organiser says so; Cancel
  // keeps the placement on screen to be changed or dropped.
  if (const std::vector<std::string> lost = plan_.Discarded(); !lost.empty()) {
    std::string list;
    const size_t shown = std::min<size_t>(lost.size(), 20);
    for (size_t i = 0; i < shown; ++i) list += (i ? "\n" : "") + lost[i];
    if (shown < lost.size()) list += "\n…";
    // Asking through AskOnClose is what lets the test at the top of accept and reject notice the
    // open question.
    if (ui::AskOnClose(this, [&] {
          return ui::MessageBox(pf::Format(pf::LoadStr(kStrResultsGo).c_str(), list.c_str()),
                                windowTitle().toStdString(), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        }) != IDOK)
      return;
  }
  // Reached only with a placement that passed Check and with no result lost unasked. The records
  // are written before the dialog closes, so the caller finds them ready.
  plan_.Write();
  QDialog::accept();
}
