#pragma once
// The working part of results entry, free of any window: the grid rows of a
// round built from the entrants' current round records, the pairing rule that
// turns two round results into a table result, applying a result or a card
// level to a row, the texts and colours of every cell, the write-back on OK
// (plain, multi-game and card-game), and the sentences of the spoken
// read-back. The dialog only shows these rows and forwards clicks.
#include <cstdint>
#include <string>
#include <vector>

#include "eventsetup/export.h"
#include "matchedit/listex.h"

struct player;
struct Rival;
struct RivalScore;
struct fGroup;
struct RefereeArrange;
class CMainDataSever;

// Table results of a row (the order of the result buttons).
enum TableCode : unsigned short {
  TABLE_NONE = 0,
  TABLE_FIRST_WINS = 1,
  TABLE_FIRST_LOSES = 2,
  TABLE_DRAW = 3,
  TABLE_BOTH_FORFEIT = 4,
  TABLE_FIRST_FORFEITS = 5,
  TABLE_SECOND_FORFEITS = 6,
};

// Card levels of a side (one radio group of 17 buttons).
enum CardLevel : int {
  LEVEL_WIN = 15,      // declared the winner ("胜")
  LEVEL_FORFEIT = 16,  // forfeits ("弃")
};

// One line of the results grid.
struct CResultsInputGridRow {
  player* pFirst = nullptr;   // null when the table has no first side
  player* pSecond = nullptr;  // null when none
  RefereeArrange* pReferee = nullptr;
  RivalScore* pFirstGame = nullptr;  // multi-game rows only
  RivalScore* pSecondGame = nullptr;
  std::string label;   // "3台", "3-2", "3台1局", "5桌"
  std::string text;    // "2:0"
  int parent = 0;      // board rows of team groups: 1-based index of the team-match row
  unsigned short code = 0;  // TableCode; card games: first level << 8 | second level
  float firstTotal = 0.0f;  // team-match rows: board points; card games: match points
  float secondTotal = 0.0f;
  float firstPoints = 0.0f;  // round points; card games: level points
  float secondPoints = 0.0f;
  int table = 0;  // table number
  int board = 0;  // board within a team match (0 elsewhere), or the game (1, 2)
};

// What a grid column shows.
enum class ResultsColumn {
  Label, Number, Troop, Name, Integral, Result, Totals, Level, Referee,
};

struct ResultsColumnInfo {
  ResultsColumn kind;
  int side;   // 0 first, 1 second, -1 neither
  int width;  // pixels
  std::string caption;
};

// Where a result or a level sends the focus next.
struct ResultsStep {
  int row = -1;
  int column = -1;   // card games; -1 otherwise
  bool beep = false; // the last row was reached
  bool changed = false;
};

class ES_API ResultsInputRows {
 public:
  // `first`: the records paired in this round (players, or team records for
  // team and card-game groups); `second`: the team records (team letters of
  // team matches on a movement table). `referees` may be null.
  ResultsInputRows(player* first, player* second, fGroup* group, int displayMode,
                   CMainDataSever* dm, CListEx<RefereeArrange*>* referees);
  ~ResultsInputRows();
  ResultsInputRows(const ResultsInputRows&) = delete;
  ResultsInputRows& operator=(const ResultsInputRows&) = delete;

  // ---- group kinds ----
  bool IsCard() const;
  bool IsTeam() const;  // fixed-board team group
  bool IsMulti() const;
  bool IsKnockout() const;
  bool IsMovementTeam() const;  // team match on a movement table (BpType 5)

  // ---- rows ----
  // Builds a row for every table that holds an entrant (games: two rows a
  // table; team groups: the match row, then its boards).
  void AddData();
  std::vector<CResultsInputGridRow>& Rows() { return rows_; }
  const std::vector<CResultsInputGridRow>& Rows() const { return rows_; }
  bool IsTeamMatchRow(int row) const;

  // The table result of two round results; -1 for an absent side.
  static unsigned short PairCode(int firstResult, int secondResult);
  // "2:0", "2:", ":", "" as a row shows a stored result.
  static std::string ResultText(unsigned short code, const player* first, float firstScore,
                                const player* second, float secondScore);

  // ---- entry ----
  // Gives row `row` result index r (0..5). Nothing without a row.
  ResultsStep ApplyResult(int row, int r);
  // Whether a result index is offered in this group (knockout: win and loss).
  bool ResultOffered(int r) const;
  // Card games: level L (0..16) on `side`'s level cell of `row`. `changed`
  // false and row -1 when the level is refused (a lone side takes only the
  // win and the forfeit).
  ResultsStep SetLevel(int row, int side, int level);
  // Card-game points of one row.
  void PkSumScore(int row);
  static int Level(unsigned short code, int side) { return side ? (code & 0xFF) : (code >> 8); }
  static int LevelNumber(int level) { return level == 0 ? 0 : level + 1; }
  static std::string LevelText(int level);

  // ---- OK and closing ----
  // Writes every row into the entrants' current round records; games are
  // saved through the data manager and freed. The games of a two-game round
  // and the round results that follow from them are stored as one apply, in
  // one transaction: false when the file refused it (reported), and then the
  // round records hold what they held before, as the file does.
  bool WriteBack();
  // Frees the per-game records still held (Cancel, closing).
  void FreeGames();

  // The games of a two-game match.
  int AddMultibureauItem(player* first, player* second, int table);
  int SaveMultibureauItem(int row);
  // 0: clears the round records for the games; 1: computes the round
  // results from the games, stores both (0 returned when the file refused
  // them) and frees the games.
  int SymMultibureauCf(int flag);
  void BalanceMultibureauCf();

  // ---- display ----
  std::vector<ResultsColumnInfo> Columns() const;
  // Top captions: table, first side, result, second side, referee.
  std::vector<std::string> Sections() const;
  std::string CellText(int row, int column) const;
  uint32_t Background(int row) const;  // 0xRRGGBB
  uint32_t Foreground(int row) const;
  // The two labels of the game line: "当前3台" and "5 胜 8".
  std::string CurrentLabel(int row) const;
  std::string GameLine(int row) const;
  // The word of a code ("胜"... from the result words); empty for 0.
  static std::string CodeWord(unsigned short code);
  // The captions of the win, loss and draw buttons (display mode above 0: points).
  std::vector<std::string> ButtonCaptions() const;
  // The level columns of card-game grids.
  int LevelColumn(int side) const { return side ? 6 : 5; }

  // ---- read-back ----
  int FirstReadableRow() const;
  // The next row the read-back reads from `row` (team-match rows skipped), or -1.
  int ReadableFrom(int row) const;
  std::string ReadBackSentence(int row) const;

  fGroup* Group() const { return group_; }
  int DisplayMode() const { return displayMode_; }

 private:
  void AddTableRows(int table, player* first, player* second);
  void AddTeamBoards(int matchRow, int table, player* firstTeam, player* secondTeam);
  void AddCardRow(int table, player* first, player* second);
  RefereeArrange* FindReferee(int table, int board) const;
  std::string NumberText(const CResultsInputGridRow& r, int side) const;
  std::string MovementNumber(const player* p) const;
  void RecomputeMatch(int matchRow);
  void PointsOf(unsigned short code, const CResultsInputGridRow& r, float& a, float& b) const;
  void WriteRow(CResultsInputGridRow& r);
  void WriteCardRow(CResultsInputGridRow& r);
  void WriteCardSide(player* p, int mine, int other, bool hasOther, float match, float level,
                     float otherMatch);

  player* first_;
  player* second_;
  fGroup* group_;
  int displayMode_;
  CMainDataSever* dm_;
  CListEx<RefereeArrange*>* referees_;
  std::vector<CResultsInputGridRow> rows_;
};
