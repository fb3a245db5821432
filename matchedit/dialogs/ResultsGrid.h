#pragma once
// The rows of one table that plays more than one game: a team match (one row
// per board) or a two-game pairing (one row per game, sides swapped in the
// second). Builds the rows from the records in memory, totals them into
// match points and writes the results back; the grid dialog only shows it.
#include <string>
#include <vector>

#include "matchedit/export.h"
#include "matchedit/player.h"
#include "matchedit/records.h"

class CMainDataSever;

// Codes of a grid row: the left side's view of one game (0 none yet).
enum GridCode : unsigned char {
  GRID_NONE = 0,
  GRID_LEFT_WINS = 1,
  GRID_LEFT_LOSES = 2,
  GRID_DRAW = 3,
  GRID_BOTH_FORFEIT = 4,
  GRID_LEFT_FORFEITS = 5,   // the home side forfeits, the away side wins
  GRID_RIGHT_FORFEITS = 6,  // the away side forfeits, the home side wins
};

namespace grid {
// The code of two stored result values (0 for a side without a record).
ME_API unsigned char PairCode(unsigned char left, unsigned char right);
ME_API unsigned char LeftOnlyCode(unsigned char left);
ME_API unsigned char RightOnlyCode(unsigned char right);
// A game of a two-game pairing, where a stored 4 also reads as a forfeit.
ME_API unsigned char GameCode(unsigned char left, unsigned char right, bool hasLeft, bool hasRight);
}  // namespace grid

class ME_API CResultsGrid {
 public:
  struct Row {
    player* left = nullptr;
    player* right = nullptr;
    RivalScore* leftGame = nullptr;   // two-game mode only
    RivalScore* rightGame = nullptr;
    unsigned char code = GRID_NONE;
  };
  // Match points of the two entrants as their boxes show them; `shown` is
  // false for an entrant that is missing.
  struct Points {
    float p1 = 0, p2 = 0;
    bool shown1 = false, shown2 = false;
  };

  CResultsGrid(player* first, player* second, fGroup* group, CMainDataSever* data);
  ~CResultsGrid();
  CResultsGrid(const CResultsGrid&) = delete;
  CResultsGrid& operator=(const CResultsGrid&) = delete;

  bool TwoGame() const { return twoGame_; }
  player* First() const { return first_; }
  player* Second() const { return second_; }
  fGroup* Group() const { return group_; }
  std::vector<Row>& Rows() { return rows_; }
  const std::vector<Row>& Rows() const { return rows_; }

  // Builds the rows once (loading the game rows in two-game mode).
  void Build();

  // Game totals of the first and second entrant over every row.
  void Totals(float& p1, float& p2) const;
  // The totals turned into match points by the group's rules.
  Points MatchPoints() const;

  // Grid texts.
  int ColumnCount() const { return 6; }
  std::string HeaderText(int col) const;
  // The caption over columns 1-2 (side 0) and 4-5 (side 1).
  std::string SideCaption(int side) const;
  std::string CellText(int row, int col) const;
  int ColumnWidth(int col) const;

  // What is doubtful about match points `box1` and `box2` typed for the two
  // entrants, as the question to put before they are stored: a value that
  // is none of the group's won, drawn and lost match points, or points that
  // differ from what the boards' results give. Empty when nothing is.
  std::string PointsDoubt(float box1, float box2) const;
  // The message that refuses match points typed while no board or game has
  // a result (points without a result would count for nobody's result);
  // empty when the points may be stored.
  std::string PointsWithoutResult(float box1, float box2) const;

  // OK of a team match: members' results and scores, the teams' game totals,
  // match points (`box1`, `box2`) and results.
  void SaveTeamMatch(float box1, float box2);
  // OK of a two-game pairing: the game rows are stored (one transaction) and
  // the entrants' round records take the match. 0 when the match is not
  // complete (the records then carry no result), else 1.
  int SaveMultibureau(float box1, float box2);
  // Writes row `row` into its game rows, creating them where missing.
  void SaveMultibureauItem(int row);
  // Frees the game rows still held by the entrants' round records.
  void FreeGames();

 private:
  void SetSideGame(player* p, RivalScore*& game, int row, short order, unsigned char result,
                   float score, bool forfeit);

  player* first_;
  player* second_;
  fGroup* group_;
  CMainDataSever* data_;
  bool twoGame_;
  std::vector<Row> rows_;
};
