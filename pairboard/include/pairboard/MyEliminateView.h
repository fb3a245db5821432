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
#include <memory>
#include <string>
#include <vector>

#include "pairboard/Bracket.h"
#include "pairboard/export.h"

class CMainDataSever;
class QPainter;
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

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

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
};
