#pragma once
// Pairing a round by hand. CArtificalBpPlan holds the placement (which
// entrant sits on which board and side) and does the typing, the double
// click, the paste, the checks of OK and the write-back into the entrants'
// current round records; CArtificalBpDLG shows it as a board grid beside the
// list of entrants.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "PairPaste.h"
#include "matchedit/export.h"

struct fGroup;
struct player;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

class ME_API CArtificalBpPlan {
 public:
  struct Entry {
    player* p = nullptr;
    unsigned board = 0;  // 1-based; 0 not placed
    short side = 0;      // 0 first side, 1 second side
    short result = 0;    // set by a paste: 1 win, 2 loss, 3 draw, 6 forfeit
    int index = 0;       // position in the list
  };
  struct Row {
    std::string resultText;
    Entry* first = nullptr;
    Entry* second = nullptr;
    Entry*& Cell(int side) { return side == 0 ? first : second; }
    Entry* Cell(int side) const { return side == 0 ? first : second; }
  };

  // The entrants of the round: every one whose current round record exists
  // and does not say "sits out" (5), in list order.
  CArtificalBpPlan(fGroup* group, player* head);

  fGroup* group() const { return group_; }
  std::vector<Entry>& entries() { return entries_; }
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<Row>& rows() { return rows_; }
  const std::vector<Row>& rows() const { return rows_; }

  // Typed text in a cell (side 0: column 1, side 1: column 5). The cell's
  // previous entrant is released, the text matched against the list ("12"
  // by number, "12.name" by number and name, the last match in the list
  // winning), and the match put into the cell; no match empties it.
  // False when text was typed that names no entrant of the list.
  bool Type(int row, int side, const std::string& text);
  // A double-clicked entrant put into a cell (the previous occupant keeps its
  // placement, so OK reports the overlap).
  void Place(int entry, int row, int side);
  // Fills the boards from pasted lines, one board per line.
  // Returns the lines, or parts of lines, that could not be applied, one
  // text each: lines beyond the last board, numbers that are no entrant of
  // the list, and results a team round does not store.
  std::vector<std::string> ApplyPaste(const std::vector<PastedLine>& lines, const PasteSettings& s);

  // The checks of OK: an empty text when the placement can be written,
  // otherwise the message to show.
  std::string Check() const;
  // Writes board, side, result, score and float mark into the current round
  // records of every listed entrant.
  void Write() const;
  // The boards of the round as they stand whose entered results Write()
  // (and, in team groups, the renumbering of the members after it) would
  // throw away, one text each ("第3台 1.甲 - 4.乙"), in board order. A board
  // keeps its result only where its entrants stay together on their sides
  // and a paste gives each the result it has.
  std::vector<std::string> Discarded() const;

  // Texts shown.
  static std::string EntryText(const player* p);        // "%d.%s"
  std::string PlaceText(const Entry& e) const;          // list column 1
  bool WritesResults() const;                           // individual or team match
  // The entrants placed on a board so far.
  int Placed() const;

 private:
  void Release(int row, int side);
  // A placement by hand drops what a paste said about the row it changes.
  void ClearPasted(int row);

  fGroup* group_;
  std::vector<Entry> entries_;
  std::vector<Row> rows_;
};

class ME_API CArtificalBpDLG : public QDialog {
  Q_OBJECT
 public:
  CArtificalBpDLG(fGroup* group, player* head, QWidget* parent = nullptr);
  ~CArtificalBpDLG() override;

  CArtificalBpPlan& plan() { return plan_; }
  void accept() override;
  void reject() override;

  // The list's sort: column 0 number, 1 board and side, 2 points.
  void SortList(int column);
  // Double click on an entrant of the list (the row shown).
  void OnListDoubleClick(int shownRow);
  // "从外部表格粘贴导入".
  void OnPaste();

 private:
  void RefreshList();
  void RefreshGrid();

  CArtificalBpPlan plan_;
  std::vector<std::string> pickList_;
  QTableView* grid_ = nullptr;
  class GridModel* model_ = nullptr;
  QTreeWidget* list_ = nullptr;
  int sortColumn_ = -1;
  bool ascending_ = true;

  friend class GridModel;
};
