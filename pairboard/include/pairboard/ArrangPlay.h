#pragma once
// CArrangPlay: the renderer of the round board. It reads a desk skin (an INI
// file with images beside it in the img folder of the program folder), keeps
// the desks of the shown round, composes each desk into its own picture and
// paints the visible ones into one client-sized layer. The result commands of
// the board (set, clear, swap, seat a latecomer) live here too, so that they
// run without any widget.
//
// A desk is composed as a list of drawing steps which QPainter then plays:
// what a desk shows can be checked from the list without looking at pixels.
// Desks are composed when they first come into view (a round of a thousand
// desks shows a couple of dozen at a time), recomposed when their data or
// state changes, and give their pictures back once they are far out of view.
#include <QBrush>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <string>
#include <unordered_map>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "pairboard/export.h"

class QPainter;
class QWidget;
class CBoardDialogs;

// A text place of a skin, in pixels inside the desk.
struct TextBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int FontSize = 12;           // pixels
  QRgb color = 0xFFFFFFFF;     // text colour (ARGB)
  QRgb Bkcolor = 0xFF0080FF;   // halo colour of a highlighted text
  unsigned char Snip = 0;      // 0 left, 1 right-to-left, 2 centred
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// An image place of a skin. Its image is a strip of two equal frames side by
// side: the first for the normal look, the second for the hovered one.
struct ImageBox {
  int x = 0;
  int y = 0;
  unsigned short width = 0;
  unsigned short height = 0;
  QImage image;      // null when the file is missing
  std::string path;  // the file it was loaded from
  bool Holds(QPoint p) const { return QRect(x, y, width, height).contains(p); }
  // The second frame as it is drawn, two pixels larger each way, made at
  // its first use from `image` (the picture whose key it keeps): scaling it
  // anew for every desk drawn cost more than all the rest of the desk.
  mutable QImage grown;
  mutable qint64 grownFrom = 0;
};

// A plain rectangle of a skin (left, top, right, bottom).
struct SkinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
};

// Where the elements of one seat lie on the desk.
struct SeatLayout {
  SkinRect Rect;  // the seat's part of the desk, for hit testing
  TextBox Number, Integral, Name, Troop, Level;
  SkinRect Score;   // result icon
  SkinRect Order;   // history strip
  SkinRect Series;  // colour-balance icon
  TextBox SeriesDx, SeriesDh;
  ImageBox ImagBox;  // the photo frame
  ImageBox Victory, Fail, Edit;
};

// A fixed picture of the img folder with the part of it that is used.
struct SkinImage {
  std::string name;  // file name ("Male.png")
  QRect src;
  QImage image;
  std::string path;
};

// The strip of a card-game desk that shows which deals have a result.
struct DealStrip {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  QRgb color = 0xC0FFFFFF;
  QRgb Bkcolor = 0xC0FFFFFF;
  bool bShow = false;
};

// One step of drawing a desk.
struct DrawStep {
  enum Kind { Image, Text, Circle, Fill };
  Kind kind = Fill;
  std::string name;  // Image: the file name ("Warn.png", "photo"); Text: the text
  QRect src;         // Image: the part of the picture (null: all of it)
  QRect dst;         // where it goes (Text: the layout rectangle)
  QRgb color = 0;    // text colour, circle pen, fill colour
  QRgb halo = 0;     // Text: halo colour (highlight) or the shadow colour
  int fontPx = 0;    // Text: font size in pixels
  bool highlight = false;
  int align = 0;     // Text: the box's Snip
  QImage image;      // Image: the picture (shared, not copied)
};

// One desk of the shown round.
struct DeskItem {
  QImage image;  // the composed desk (empty while `composed` is false)
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  unsigned short state = 0;  // see the bit masks below
  disk d;
  std::vector<DrawStep> steps;  // how `image` was drawn
  bool composed = false;        // image and steps are those of the desk now
  bool layered = false;         // `image` as composed is on the desk layer

  DeskItem() = default;
  DeskItem(const DeskItem&) = delete;
  DeskItem& operator=(const DeskItem&) = delete;
  ~DeskItem();
  QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
  // The seat link of seat i (0-based), or null.
  diskplaer* Seat(int i) const;
  player* SeatPlayer(int i) const;
  int SeatCount() const;
};

// Desk state bits.
enum : unsigned short {
  DESK_PART_MASK = 0x07,      // hovered part: 1 Victory, 2 Fail, 3 Edit, 5 draw
  DESK_SELSEAT_MASK = 0x38,   // selected seat << 3
  DESK_HOVERED = 0x40,
  DESK_SELECTED = 0x80,
  DESK_HOVSEAT_MASK = 0x700,  // hovered seat << 8
  DESK_HOVER_BITS = 0x747,
  DESK_SELECT_BITS = 0xB8,
};

// Result commands of a desk.
enum BoardCode {
  CODE_WIN = 1,
  CODE_LOSS = 2,
  CODE_DRAW = 3,
  CODE_WITHDRAW = 4,
  CODE_CLEAR = 5,
  CODE_DOUBLE_WIN = 6,
  CODE_DOUBLE_LOSS = 7,
  CODE_FORFEIT = 8,
};

class PB_API CArrangPlay {
 public:
  CArrangPlay();
  virtual ~CArrangPlay();
  CArrangPlay(const CArrangPlay&) = delete;
  CArrangPlay& operator=(const CArrangPlay&) = delete;

  // ---- state, in the order the view relies on ----
  int scrollY = 0;    // vertical scroll position of the view
  QImage background;  // bk.jpg
  QImage deskLayer;   // the visible desks, client-sized
  QImage frameImage;  // index_0.png
  std::string framePath;
  int frameLeft = 27, frameTop = 27, frameRight = 28, frameBottom = 28;
  DeskItem* first = nullptr;
  DeskItem* last = nullptr;
  DeskItem* selected = nullptr;
  DeskItem* hovered = nullptr;
  unsigned short deskWidth = 207;
  unsigned short deskHeight = 172;
  unsigned short rows = 0;
  unsigned short columns = 1;
  unsigned short gap = 0;
  unsigned short margin = 2;
  unsigned short deskCount = 5;
  TextBox DeskNumber;
  ImageBox deskBox;
  std::vector<SeatLayout> seats;
  int seatCount = 2;
  ImageBox drawButton;
  QRect warnRect;
  DealStrip dealStrip;
  std::vector<SkinImage> fixed;  // Male.png ... xhsum.png
  CMainDataSever* pData = nullptr;
  std::string skinPath;
  QRect client;
  CBoardDialogs* dialogs = nullptr;  // other libraries' dialogs; may be null
  QWidget* owner = nullptr;          // parent of the dialogs the commands open

  // ---- skins ----
  // The skin file (program folder + "/img/...") that suits a group.
  static std::string SkinFileFor(const fGroup* g);
  void LoadSkin(const std::string& path);
  void LoadFrameImage();
  void FreeSkinImages();
  // A fixed picture by file name, or null.
  const SkinImage* Fixed(const std::string& name) const;

  // ---- composing and painting ----
  void DrawTextBox(std::vector<DrawStep>& out, const std::string& text, const TextBox& box,
                   bool highlight) const;
  void DrawImageBox(std::vector<DrawStep>& out, const ImageBox& box, bool firstFrame) const;
  void DrawDealStrip(std::vector<DrawStep>& out, const DealStrip& strip, unsigned bits, int count) const;
  // Plays a list of steps.
  static void PlaySteps(QPainter& p, const std::vector<DrawStep>& steps);
  // Composes a desk now.
  void DrawDesk(DeskItem* desk);
  // Drops a desk's picture: it is composed again when it is next shown.
  static void ForgetDesk(DeskItem* desk);
  // Every desk is composed again when it is next shown.
  void RedrawAll();
  // The client-sized layer of the visible desks; visible desks without a
  // picture are composed, desks more than a client height out of view give
  // theirs back.
  void RenderDeskLayer();
  // Whether a desk lies (partly) in the visible part of the view.
  bool InView(const DeskItem* desk) const;
  // How many desks hold a picture now.
  int ComposedCount() const;
  // Paints the view: background, desk layer, frame. They are composed into
  // one opaque picture of the view, kept from paint to paint, which takes
  // again only the areas the layer changed since, and the whole view when
  // the size, the pixel ratio, the background or the frame changed or the
  // layer was drawn whole; a paint copies the picture. `exposed` is the part
  // of the view the paint needs (null: all of it).
  void Paint(QPainter& p, const QRect& exposed = QRect());

  // ---- desks ----
  void BuildDesks();
  void FreeDesks();
  player* FindSeatPlayer(int board, int seat) const;
  // Columns, gap, rows and desk places for the current client width.
  void LayoutDesks();
  void PlaceDesks();
  // Height of the whole view's content.
  int ContentHeight() const;
  int Count() const;
  DeskItem* DeskByNumber(int number) const;

  // ---- pointer and keys ----
  // The desk under a point (view coordinates) and its hit code.
  int HitTest(QPoint viewPoint, DeskItem** desk) const;
  bool TrackHover(QPoint viewPoint);
  bool SelectHovered();
  // Selects a desk (state 0x80 plus a seat); null clears the selection.
  void SelectDesk(DeskItem* desk, int seat = 0);
  // Moves the scroll position so that the desk is visible; true when it moved.
  bool ScrollIntoView(const DeskItem* desk);
  // Arrow keys: the desk number to select, or 0 for none.
  int ArrowTarget(int key) const;
  // Find: the next field matching `text`; false (and no selection) when none.
  bool FindNext(const std::string& text, bool matchCase, bool wholeWord, bool down);
  void ResetFind();

  // ---- commands ----
  fGroup* Group() const;
  bool IndividualLayout() const;
  bool MultiGame() const;
  bool CanEdit() const;
  // What a table's result is worked out from when it is played in parts:
  // the deals of a card table of a fixed number of deals, the two games of
  // a multi-game pairing. `count` 0: the table's result stands alone.
  struct TableGames {
    int count = 0;                   // deals or games the table plays
    int entered = 0;                 // of them, those with a result
    float points[2] = {0.0f, 0.0f};  // each side's points by them
  };
  // Reads the table's games into its two sides' round records.
  TableGames GamesOf(DeskItem* desk);
  // 1 set, 0 nothing changed (empty seat, cancelled, failed save, a table
  // whose games are entered). A result entered before is replaced or erased
  // only when the organiser says so; `asked` when he already did.
  int SetResult(DeskItem* desk, int seat, int code, bool asked = false);
  // One line of a question that names an entered result: table, entrant
  // and result.
  std::string EnteredLine(const DeskItem* desk, const player* p) const;
  // Asks whether the entered results of `lines` may go by `command` (the
  // menu's string number), `lead` before the question; Cancel is the
  // default. True when nothing is lost or the organiser confirms.
  bool AskResultsGo(int command, const std::string& lines, const std::string& lead = "") const;
  // Clear on a desk (multi-game and card-game desks reset their games).
  int ClearDesk(DeskItem* desk, int seat);
  // Desk swap of the hovered desk with the selected one; 1 when swapped.
  int SwapDesks(DeskItem* hov, DeskItem* sel);
  int SwapSeats(DeskItem* hov, int hovSeat, DeskItem* sel, int selSeat);
  int AddLatePlayer(player* p);
  // The first desk with an open result, or null. A sit-out table is never
  // open: no result can be entered there.
  DeskItem* FirstOpenDesk() const;
  // A card-pairs table holding one pair only (an odd field's sitting-out pair).
  bool SitOutDesk(const DeskItem* desk) const;
  int PointsPlay();
  int OnlinkIntegral(float points) const;
  // The member or team editor on one seat (1-based); 1 when something changed.
  int EditSeatPlayer(DeskItem* desk, int seat);
  // "A3"-style label of a team-match entrant, or "" when its team is unknown.
  std::string TeamLabel(const player* p) const;
  // Table number and seat order of seat index i (0-based) at board `board`.
  void TableOf(int board, int i, int& table, short& order) const;

 private:
  void ComposeSeat(DeskItem* desk, int i, std::vector<DrawStep>& out);
  void FloatMarks(DeskItem* desk);
  bool SaveEntrant(player* p, int mode);
  DeskItem* findFrom_ = nullptr;  // last Find match: its desk
  // The widths centred texts were measured at, by size and text: measuring
  // a text's outline costs more than drawing it.
  mutable std::unordered_map<std::string, int> centredWidths_;
  // The desks in view as the layer was last drawn: where each went, in list
  // order, and the scroll position it was drawn at. A layer of the same desks
  // at the same places takes again only the desks composed since.
  struct Layered {
    DeskItem* desk;
    QRect at;  // on the layer
    bool operator==(const Layered& o) const { return desk == o.desk && at.topLeft() == o.at.topLeft(); }
  };
  std::vector<Layered> layered_, inView_;
  int layeredScrollY_ = 0;
  // Draws background, desk layer and frame, in that order, on `p` (whose
  // clip limits where).
  void ComposeView(QPainter& p, const QRect& area);
  // Brings the picture of the view up to date for a paint of that ratio and
  // render hints; `under` is what the view is filled with before it is
  // painted (no brush: the picture is opaque without it).
  void UpdatePicture(const QRect& area, qreal ratio, int hints, const QBrush& under);
  // The background scaled to the view, for a background without transparency.
  QImage scaledBackground_;
  QSize scaledSize_;       // the view's size it was scaled for
  qint64 scaledFrom_ = 0;  // cacheKey of the background it was scaled from
  // Which of the frame's nine parts show anything, for the frame and edges
  // they were found for.
  bool frameShown_[9] = {};
  qint64 frameShownFrom_ = 0;
  QRect frameShownEdges_;
  // What the layer changed since the picture last took it: the areas of the
  // desks drawn again, or all of it, and its cacheKey as it was left.
  QRegion layerChanged_;
  bool layerWhole_ = true;
  qint64 layerKey_ = 0;
  // The picture of the view and what it was composed from.
  struct PictureFrom {
    QSize size;
    qreal ratio = 0;
    int hints = 0;
    qint64 background = 0, frame = 0;
    QRect frameEdges;
    QBrush under;
    bool operator==(const PictureFrom&) const = default;
  };
  QImage picture_;
  PictureFrom pictureFrom_;
  int findSeat_ = -1;             // and its seat index (-1: the desk number)
};

// The one renderer of the library, made on first use.
PB_API CArrangPlay& TheArrangPlay();
