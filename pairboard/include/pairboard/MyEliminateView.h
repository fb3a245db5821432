#pragma once
// The table-style knockout chart: one stage of the current group as columns
// of name cells (rows in the vertical direction), each cell joined to the two
// that feed it, the title, an optional group line, the round labels pinned
// while the chart scrolls and the stage winner's cell. Fonts, colours, sizes
// and switches come from "Eliniatedisk.ini". The only entry is
// SetPlayReseat.
#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pairboard/Bracket.h"
#include "pairboard/KnockoutResults.h"
#include "pairboard/export.h"

class CDbTransaction;
class CMainDataSever;
class QAction;
class QMenu;
class QMouseEvent;
class QPainter;
struct fGroup;
struct player;
struct Rival;

// The stage the chart shows.
struct ChartStage {
  unsigned char placementOffset = 0;
  unsigned char firstPlace = 1;
  int slotCount = 0;  // first-round cells (N), a power of two
  unsigned char firstRound = 1;  // the competition round that is the chart's round 1
};

struct ChartPlacement {
  unsigned char place = 0;
  unsigned char round = 0;
  ChartPlacement* next = nullptr;
};

// One cell of the chart.
struct playerGrid {
  QImage image;
  BRect rect{0, 0, 0, 0};
  short round = 0;  // 1..R match cells, R+1 the stage winner
  int match = 0;    // 1-based within the round
  short side = 0;
  player* entrant = nullptr;
  Rival* row = nullptr;
  playerGrid* feeder[2] = {nullptr, nullptr};
  playerGrid* parent = nullptr;
};

// A font of the settings file with its colour (0x00BBGGRR).
struct ChartFont {
  int height = 12, weight = 0;
  bool italic = false, underline = false, strikeOut = false;
  int charSet = 134;
  std::string name = "宋体";
  unsigned color = 0;
  QFont ToQFont() const;
};

struct ChartSettings {
  int roundGap = 45, cellGap = 5;
  int cellW = 80, cellH = 23;
  int icoX = 20, icoY = 20, icoShow = 0;
  ChartFont title{37}, group{20}, number{12}, play{14}, unit{12};
  int groupShow = 0, unitShow = 0;
  int lineWidth = 2;
  unsigned lineColor = 0;
  int vicWidth = 3;
  unsigned vicColor = 62 | 158 << 8 | 255u << 16;
  int boutLine = 1;
  int direction = 0;
  ChartSettings() { unit.color = 160 | 160 << 8 | 164u << 16; }
  void Load(const std::string& file);
  bool Save(const std::string& file) const;
};

// A picture tile: a complete BMP file in memory.
struct ChartTile {
  std::vector<unsigned char> buffer;
  int width = 0, height = 0;
};

// Commands of the chart's winner menu.
enum ChartCommand { ID_CHART_WIN_SIDE0 = 32790, ID_CHART_WIN_SIDE1 = 32791 };

// Result kinds of SetScore.
enum ChartScore { CHART_CLEARED = 0, CHART_WIN = 1, CHART_LOSS = 2, CHART_DRAW = 3 };

class PB_API CMyEliminateView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CMyEliminateView(QWidget* parent = nullptr);
  ~CMyEliminateView() override;

  // The settings: the user's copy in the data folder, read before the
  // shipped one of the program folder; written back to the user's copy.
  static std::string UserSettingsFile();
  static std::string ShippedSettingsFile();
  void LoadParameter();
  bool SaveParameter() const;

  void SetPlayReseat(CMainDataSever* dm, ChartStage* stage, ChartPlacement* placements);
  void RefreshShow();
  void DeleteGroup();
  // Cuts the chart picture into page tiles; their count.
  int GetImgButt();

  playerGrid* FindPlayerGrid(int round, int match, int side) const;
  const std::vector<std::unique_ptr<playerGrid>>& Cells() const { return cells_; }
  int RoundCount() const { return rounds_; }
  int HeaderHeight() const { return header_; }
  int TotalWidth() const { return total_[0]; }
  int TotalHeight() const { return total_[1]; }
  const QImage& ChartPicture() const { return chart_; }
  const QImage& HeaderPicture() const { return headerPic_; }
  const std::vector<ChartTile>& Tiles() const { return tiles_; }
  // The header boxes' labels, the group line, the pens of a feeder branch.
  std::vector<std::string> HeaderLabels() const;
  std::string GroupLine() const;
  // Whether a feeder's branch and the last segment into a cell use the
  // winner pen.
  static bool WinnerBranch(const playerGrid* feeder);
  static bool WinnerLastSegment(const playerGrid* cell);
  // Tiles of a w x h chart: their rectangles, row by row.
  static std::vector<BRect> TileRects(int w, int h, int direction);

  ChartSettings settings;

  // ---- results ----
  // Makes the entrant of feeder `side` the winner of match cell `cell`.
  void InputFS(playerGrid* cell, int side);
  // Quick entry of the hovered round through the results dialog.
  void InputFSall();
  // Records a result (ChartScore) for the cell's entrant: points, place,
  // placement match, saved at once.
  void SetScore(playerGrid* cell, int kind);
  // Edits an entrant; a number taken from another entrant of the chart is
  // swapped with it. Always 1.
  int EditPlay(player* entrant);
  // The winner menu's commands on the hovered match.
  void OnSuccessPlay(int side);
  // Whether the hovered match already holds feeder `side`'s entrant.
  bool SuccessPlayChecked(int side) const;

  // ---- hover state and hit areas ----
  struct Hit {
    playerGrid* cell = nullptr;
    playerGrid* match = nullptr;
  };
  // The cell and the set-winner area under a point of the chart.
  Hit FindPlayerPoint(QPoint chartPoint) const;
  // Chart coordinates: a cell's set-winner and edit buttons.
  QRect WinnerArea(const playerGrid* cell) const;
  QRect EditArea(const playerGrid* cell) const;
  // Viewport coordinates: a round label's box and its quick-entry button.
  QRect RoundLabelBox(int round) const;
  QRect QuickEntryArea(int round) const;
  playerGrid* HoveredCell() const { return hoverCell_; }
  playerGrid* HoveredMatch() const { return hoverMatch_; }
  int HoveredRound() const { return hoverRound_; }
  const std::string& ToolTipText() const { return tip_; }
  int QuickEntryRound() const { return quickRound_; }
  const QImage& WinnerImage() const { return winImg_; }
  const QImage& EditImage() const { return editImg_; }
  const QImage& QuickEntryImage() const { return quickImg_; }

  // Dialogs, replaced by tests. The results dialog on a competition round
  // (true on OK); the entrant editor (1 on OK; a team record gets the member
  // order editor, whose result above 0 counts); the winner menu at a global
  // point (the chosen action, or none).
  std::function<bool(int round)> resultsDialog;
  std::function<int(player*)> editDialog;
  std::function<QAction*(QMenu&, QPoint)> popupMenu;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void SumTabSize();
  void LoadData();
  void FindPlayer(playerGrid* cell) const;
  void ShowTabview(playerGrid* cell) const;
  void ShowLayout();
  void ShowBoutmap();
  void DrawTitles(QPainter& p) const;
  void UpdateScrollBars();
  std::string Title() const;
  fGroup* Group() const;
  player* EntrantList() const;
  bool Locked() const;
  // The entrant's row of a competition round, appended when missing.
  static Rival* RowFor(player* p, int bout);
  // Gives the cell the entrant and, below the stage winner's cell, its row
  // for the cell's round at the cell's table and side with no result.
  void Seat(playerGrid* cell, player* p);
  // Resets the cell's row (only a seated one when `seatedOnly`) and records
  // it as cleared.
  void Unseat(playerGrid* cell, bool seatedOnly);
  // Empties `from` and the cells above it while they hold `e`.
  void EmptyAbove(playerGrid* from, player* e, bool seatedOnly);
  // The decided matches from `cell`'s match upward: each cell of the chain
  // whose next cell holds an entrant.
  static std::vector<playerGrid*> PlayedFrom(playerGrid* cell);
  // Takes the chain's matches back to unplayed: both sides keep their seats
  // without a result, and nobody holds a cell above `cell`.
  void ReopenFrom(playerGrid* cell);
  void Rebuild();
  void LoadButtons();
  void PaintButtons(QPainter& p, int sx, int sy) const;
  // The first round of the placement matches: never one of the chart's own.
  int PlacementStart() const;
  // A command's writes go in one transaction; a failed one leaves the file
  // as it was and shows the chart from the file again.
  std::unique_ptr<CDbTransaction> BeginCommand();
  void EndCommand(std::unique_ptr<CDbTransaction> tx);
  // A change of results goes through the knockout's one store: `change`
  // sets them (false: nothing kept), the standings follow, and what moved
  // against `taken` (null: taken now) is written once, in one transaction;
  // the chart is shown again from memory, or from the file when it refused.
  bool StoreResults(me::SavedRows* taken, const std::function<bool()>& change);
  // Saves a round record at once, or leaves it to the store under way.
  void Write(player* e, Rival* r);
  // The match that the cell's side plays, with the results its rows hold.
  bracket::EnteredMatch EnteredAt(const playerGrid* side) const;
  // The matches played on from the match of `side`, whose winner's cell is
  // `next`: added to `lost`, and named for the question.
  bracket::PlayedOn PlayedOnFrom(const playerGrid* side, std::vector<bracket::EnteredMatch>& lost,
                                 playerGrid* next) const;

  CMainDataSever* dm_ = nullptr;
  ChartStage* stage_ = nullptr;
  ChartPlacement* placements_ = nullptr;
  int slots_ = 0;
  int rounds_ = 0;
  int header_ = 0;
  int total_[2] = {0, 0};
  std::vector<std::unique_ptr<playerGrid>> cells_;
  QImage chart_, headerPic_;
  std::vector<ChartTile> tiles_;
  QImage winImg_, editImg_, quickImg_;
  playerGrid* hoverCell_ = nullptr;
  playerGrid* hoverMatch_ = nullptr;
  int hoverRound_ = 0;
  int quickRound_ = 0;
  std::string tip_;
  bool saved_ = true;
  bool storing_ = false;
};
