#pragma once
// Internal: the laid-out pages of a report, and the grid structure (title
// rows and merged cells) that the page layout and the table writers share.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/report.h"

class QImage;
class QPainter;
class QPageLayout;
class QPrinter;

namespace rpt {

// One thing drawn on a page; positions in centimetres from the page corner.
struct Item {
  enum Kind : uint8_t { Text, Image, Qr, Line } kind = Text;
  double x = 0, y = 0, w = 0, h = 0;
  std::string text;  // text; image bytes; QR payload
  double fontSize = 10;
  bool bold = false;
  bool border = false;
  int align = 0x21;
  std::uint32_t fill = 0xFFFFFF;  // 0xRRGGBB; white draws nothing
  const Control* box = nullptr;   // the template's box it shows, if any
};

// Where a record's row lies on a page (for the viewer's hit test).
struct RowHit {
  double x, y, w, h;
  long record;
};

// Where a section's band or the grid's title rows were placed on a page (for
// the template designer).
struct BandMark {
  const Section* section;
  double x, y, w, h;
};
struct GridMark {
  double x, y, w, titleHeight, rowHeight;
};
struct GroupBandMark {
  const GroupBand* band;
  double x, y, w, h;
};

struct LayoutPage {
  std::vector<Item> items;
  std::vector<RowHit> rows;
  std::vector<BandMark> bands;
  std::vector<GridMark> grids;
  std::vector<GroupBandMark> groupBands;
};

struct LayoutData {
  double pageWidth = 21, pageHeight = 29.7;
  std::vector<LayoutPage> pages;
  // The grid's visible columns with their offsets and widths in a column set.
  std::vector<const Column*> gridColumns;
  std::vector<double> columnX, columnW;
};

// A title cell of the grid's title rows, in visible-column indices.
struct TitleCell {
  std::string text;
  int col0, col1;  // inclusive
  int row0, row1;  // inclusive
  const Cell* style;
};

// The detail grid reduced to what is drawn or written.
struct GridModel {
  std::vector<const Column*> columns;  // visible columns, in order
  int titleRows = 1;
  std::vector<TitleCell> titles;
  // Per visible column: the index of the group whose zero-height header
  // spans it (its cells merge over that group's records), or -1.
  std::vector<int> mergeGroup;
  // instance[g][r]: which run of group g record r belongs to; a run breaks
  // where the group's key or any outer group's key changes.
  std::vector<std::vector<int>> instance;
  // Per visible column: the recordset field it shows, or -1.
  std::vector<int> fieldIndex;
};

GridModel BuildGridModel(const DetailGrid& grid);

// The rows of the detail grid in order: group headers and footers (those
// with a height) around the record rows.
struct Band {
  enum Kind { Header, Record, Footer } kind;
  size_t index;  // the group, or the record
  long record;   // the record a band's boxes show
  double height;
};
std::vector<Band> BuildBands(const DetailGrid& grid, const GridModel& gm);

// What a box shows: text, picture bytes or a QR payload; empty for nothing.
struct BoxContent {
  Item::Kind kind = Item::Text;
  std::string data;
};
// `record` is the record a field box shows; -1 for the current one (or the
// first when none is current).
BoxContent ContentOf(const Report& report, const Control& box, long record);
// The visible text, parameter and field boxes of a band (and with `pictures`
// its picture boxes) in reading order: top to bottom, then left to right.
std::vector<const Control*> TextBoxesInReadingOrder(const std::vector<std::shared_ptr<Control>>& boxes,
                                                    bool pictures = false);
// The text a cell of a record shows.
std::string CellText(const Recordset& rs, const GridModel& gm, size_t col, size_t record);

// How the detail grid's column sets lie across the printable width `aw`:
// the sets, each set's width, the columns' offsets and widths in a set, the
// rows' width and how far a narrow table sits in from the set's left.
struct GridAcross {
  int sets = 1;
  double setW = 0, rowW = 0, inset = 0;
  std::vector<double> cx, cw;
};
GridAcross GridAcrossOf(const DetailGrid& g, const std::vector<const Column*>& columns, double aw);

// Where a box lands on the page, the corner of its band standing at
// (`ox`, `oy`): with `clip` a box running past the band's width `bandW`
// ends at it; `inset` moves it right as far as the band lets it go. The
// page layout places every box by it, and the check of the boxes asks it.
struct BoxRect {
  double x, y, w, h;
};
BoxRect BoxLandsAt(const Control& c, double ox, double oy, double bandW, bool clip, double inset = 0);

LayoutData LayoutReport(Report& report);
// Whether no page of the layout draws anything: no text, picture, rule,
// border or filled box.
bool PagesDrawNothing(const LayoutData& layout);
// How many record rows of the layout lie (partly) off the paper.
int PagesRowsOffPaper(const LayoutData& layout);
// The names of the template's boxes that the layout put (partly) off the
// paper, joined by ", ", each once; empty when every one lies on it.
std::string PagesBoxesOffPaper(const LayoutData& layout);

// How the texts of a painter's pages fit their boxes (text_fits.h).
class TextFits;

// Paints one page with the painter's device at `dpi` dots per inch; `fits`
// (may be null) keeps how texts fit from page to page of one painter.
void RenderPage(QPainter& p, const LayoutData& layout, int page, double dpi, TextFits* fits = nullptr);

// A page as an image at `dpi`.
QImage RenderPageImage(const LayoutData& layout, int page, double dpi);
// The Qt page layout of a page set-up (no margins: the layout places
// everything on the whole sheet).
QPageLayout PageLayoutOf(const PageSetup& page);
// Paints the report's pages on a printer, set up for the report's paper.
bool PaintToPrinter(Report& report, QPrinter& printer);
// Qt's preview, print and save-file dialogs; none opens headless.
PrintHooks DefaultPrintHooks();
// No real screen (tests and offscreen runs): nothing modal may open.
bool IsHeadless();

// 0xBBGGRR (the template's colour values) to 0xRRGGBB.
inline std::uint32_t BgrToRgb(std::uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace rpt
