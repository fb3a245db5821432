// The bracket canvas's geometry (page layout, drag ghost, handles, ruler
// marks) and the printing of the bracket's pages.
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <algorithm>
#include <cmath>

#include "pairboard/BracketEditor.h"

namespace bracket {

// Measures by the long side of the paper, so that a landscape page is allowed for too, and rounds
// halves up: a width of 1500 with a height of 1000 gives 2 columns.
int CanvasColumns(int clientWidth, int pageHeight) {
  if (pageHeight <= 0 || clientWidth < pageHeight) return 1;
  int n = clientWidth / pageHeight;
  if (clientWidth % pageHeight >= pageHeight / 2) ++n;
  return std::max(n, 1);
}

void LayoutCanvas(const std::vector<CPageBox*>& pages, const CanvasParams& p, int& width, int& height,
                  int* columns) {
  width = height = 0;
  // Without pages both sizes are 0 and columns is left untouched.
  if (pages.empty()) return;
  // The paper in whole centimetres: A4 is laid out as 21 x 29 cm.
  const int pw = static_cast<int>((p.paperW / 10) * p.pxPerCmX);
  const int ph = static_cast<int>((p.paperH / 10) * p.pxPerCmY);
  const int cols = CanvasColumns(p.clientWidth, ph);
  if (columns) *columns = cols;
  const PaperRect& m = p.margins;
  const int left = static_cast<int>(m.left / 10.0 * p.pxPerCmX);
  const int top = static_cast<int>(m.top / 10.0 * p.pxPerCmY);
  // Margins are in millimetres and offsets in tenths of one, hence the extra division by 10.
  const int right = static_cast<int>((m.right - p.offsetX / 10.0) / 10.0 * p.pxPerCmX);
  const int bottom = static_cast<int>((m.bottom - p.offsetY / 10.0) / 10.0 * p.pxPerCmY);
  std::vector<CPageBox*> row;
  int rowWidth = 0, rowHeight = 0, widest = 0, y = 0;
  auto place = [&](int w) {
    // A row narrower than the window is centred, a wider one starts at 0. Pages of mixed
    // orientation are centred on the tallest in their row.
    int x = w < p.clientWidth ? (p.clientWidth - w) / 2 : 0;
    for (CPageBox* page : row) {
      page->ptCanvas[0] = x;
      page->ptCanvas[1] = page->szPaperPx[1] < rowHeight ? y + (rowHeight - page->szPaperPx[1]) / 2 : y;
      // SetAbsRects reads page->Rect, so the loop below must set it before the row is placed.
      page->SetAbsRects(page->ptCanvas[0] + page->ptContent[0], page->ptCanvas[1] + page->ptContent[1]);
      x += page->szPaperPx[0] + 10;
    }
    y += rowHeight + 10;
    row.clear();
    rowWidth = rowHeight = 0;
  };
  for (CPageBox* page : pages) {
    const bool portrait = page->dmOrientation == 1;
    page->szPaperPx[0] = portrait ? pw : ph;
    page->szPaperPx[1] = portrait ? ph : pw;
    page->ptContent[0] = left;
    page->ptContent[1] = top;
    page->rcMarginPx = BRect{left, top, right, bottom};
    const int cw = portrait ? p.paperW : p.paperH, ch = portrait ? p.paperH : p.paperW;
    page->Rect = BRect{0, 0, static_cast<int>(((cw - m.right - m.left) / 10) * p.pxPerCmX),
                       static_cast<int>(((ch - m.top - m.bottom) / 10) * p.pxPerCmY)};
    row.push_back(page);
    rowHeight = std::max(rowHeight, page->szPaperPx[1]);
    if (static_cast<int>(row.size()) < cols) {
      rowWidth += page->szPaperPx[0] + 10;
    } else {
      // The page that fills the row adds no gap: three pages of 800 make 2420.
      const int w = rowWidth + page->szPaperPx[0];
      widest = std::max(widest, w);
      place(w);
    }
  }
  if (!row.empty()) {
    const int w = rowWidth;
    widest = std::max(widest, w);
    place(w);
  }
  width = widest;
  // The bottom of the last row (without the gap after it).
  height = y - 10;
}

BRect DragGhost(int x, int y, int w, int h, bool centred) {
  int gw = w, gh = h;
  // The width is tested first, and the other side shrinks in proportion: 400 x 300 becomes 200 x
  // 150.
  if (w > 200) {
    gw = 200;
    gh = h * 200 / w;
  } else if (h > 200) {
    gh = 200;
    gw = w * 200 / h;
  }
  if (centred) {
    x -= gw / 2;
    y -= gh / 2;
  }
  return BRect{x, y, x + gw, y + gh};
}

// Goes round the box from the middle of the left edge by way of the top left corner. HandleHit
// builds its result on this order, so the two must change together.
std::vector<BRect> HandleRects(const BRect& a) {
  const int mx = (a.left + a.right) / 2, my = (a.top + a.bottom) / 2;
  const std::pair<int, int> c[] = {{a.left, my},  {a.left, a.top},     {mx, a.top},   {a.right, a.top},
                                   {a.right, my}, {a.right, a.bottom}, {mx, a.bottom}, {a.left, a.bottom}};
  std::vector<BRect> out;
  for (auto [x, y] : c) out.push_back(BRect{x - 4, y - 4, x + 4, y + 4});
  return out;
}

// Gives 0 outside, 1 inside and 2 to 9 for the handles. A handle goes before the inside and
// reaches 4 pixels beyond the edge; where handles overlap on a small box, the later one wins.
int HandleHit(const BRect& abs, int x, int y) {
  int mode = abs.Contains(x, y) ? 1 : 0;
  const std::vector<BRect> h = HandleRects(abs);
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i].Contains(x, y)) mode = static_cast<int>(i) + 2;
  return mode;
}

RulerMarks RulerLayout(int pagePos, int pageLength, int marginNear, int marginFar, int scroll, int dpi,
                       float scale) {
  RulerMarks m;
  m.bandStart = pagePos - scroll;
  m.bandLength = static_cast<int>(pageLength * scale);
  m.whiteStart = m.bandStart + static_cast<int>(marginNear * scale);
  m.whiteEnd = m.bandStart + m.bandLength - static_cast<int>(marginFar * scale);
  const double c = dpi / 2.54 * scale, step = c / 2;
  // A dpi or scale of 0 would lead to a division by zero in run; the bands computed so far are
  // still returned.
  if (step <= 0) return m;
  auto run = [&](int from, int length, int dir) {
    const int n = static_cast<int>(length / c * 2);
    // Kept as a double so that rounding does not add up; at 96 dpi and scale 1 a step is about
    // 18.9 pixels.
    double pos = from;
    for (int i = 1; i <= n; ++i) {
      pos += dir * step;
      RulerTick t;
      t.pos = static_cast<int>(pos);
      t.full = i % 2 == 0;
      // Every second tick is a whole centimetre, numbered in millimetres: i 2 gives 10 and i 4
      // gives 20.
      t.number = t.full ? 5 * i : 0;
      m.ticks.push_back(t);
    }
  };
  // Each run counts from a margin edge: over the white part, past its end, and backwards from its
  // start to the page edge.
  run(m.whiteStart, m.whiteEnd - m.whiteStart, 1);
  run(m.whiteEnd, m.bandStart + m.bandLength - m.whiteEnd, 1);
  run(m.whiteStart, m.whiteStart - m.bandStart, -1);
  return m;
}

int PageSizeOfPaperCode(short code) {
  switch (code) {
    case 8: return QPageSize::A3;
    case 66: return QPageSize::A2;
    // Any other code prints on A4.
    default: return QPageSize::A4;
  }
}

double SheetOrigin(int contentPx, int offsetTenthsMm, float pxPerCm) {
  // The painter's origin is the corner of the printable area, so the part of the margin already
  // lost to it is taken off: 50 tenths of a millimetre are 0.5 cm, about 18.9 pixels at 96 dpi.
  return contentPx - offsetTenthsMm / 100.0 * pxPerCm;
}

int OffsetTenthsMm(int devicePixels, int dpi) {
  // An inch has 254 tenths of a millimetre, and 0.5 rounds to the nearest: 50 pixels at 300 dpi
  // give 42.
  return dpi > 0 ? static_cast<int>(devicePixels * 254.0 / dpi + 0.5) : 0;
}

void DrawPageBoxes(QPainter& p, CPageBox* page, int x, int y) {
  BoxDrawList list;
  // The page's own frame belongs to the canvas, not to the paper.
  for (CObject* c : page->SonBox) {
    if (auto* b = dynamic_cast<CBox*>(c)) b->Draw(list, x, y);
    else if (auto* l = dynamic_cast<cConnLine*>(c)) l->DrawLine(list, x, y);
  }
  list.Play(&p);
}

namespace {
PrintHooks& Hooks() {
  static PrintHooks h;
  return h;
}
}  // namespace

// Returns the previous hooks so that the caller can put them back.
PrintHooks SetPrintHooks(PrintHooks hooks) {
  PrintHooks old = Hooks();
  Hooks() = std::move(hooks);
  return old;
}
const PrintHooks& GetPrintHooks() { return Hooks(); }

// Returns false without pages, with a dpi of 0 or less, or when the device cannot be painted on;
// the offsets are then not written.
bool PrintPages(CEliminateEditDoc& doc, QPagedPaintDevice& device, int dpi, int* offsetX, int* offsetY) {
  if (doc.m_PageList.empty() || dpi <= 0) return false;
  const QPageSize size(static_cast<QPageSize::PageSizeId>(PageSizeOfPaperCode(doc.m_dmPaperSize)));
  auto orientation = [](const CPageBox* p) {
    return p->dmOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
  };
  // Size and orientation must be set before begin, which opens the first sheet with them; for
  // later sheets the same holds before newPage.
  device.setPageSize(size);
  device.setPageOrientation(orientation(doc.m_PageList.front()));
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The printable area's offset from the paper's edge.
  const QRect paper = device.pageLayout().fullRectPixels(dpi);
  const QRect paint = device.pageLayout().paintRectPixels(dpi);
  // Measured once on the first page's layout and used for all sheets.
  const int ox = OffsetTenthsMm(paint.left() - paper.left(), dpi);
  const int oy = OffsetTenthsMm(paint.top() - paper.top(), dpi);
  if (offsetX) *offsetX = ox;
  if (offsetY) *offsetY = oy;
  const float pxPerCm = 96.0f / 2.54f;
  bool first = true;
  for (CPageBox* page : doc.m_PageList) {
    if (!first) {
      // Every sheet takes its page's orientation.
      device.setPageOrientation(orientation(page));
      device.newPage();
    }
    first = false;
    // Scale and shift would otherwise pile up from page to page.
    painter.save();
    // 96 canvas pixels make one inch on paper.
    painter.scale(dpi / 96.0, dpi / 96.0);
    const int left = static_cast<int>(doc.m_rcMargin.left / 10.0 * pxPerCm);
    const int top = static_cast<int>(doc.m_rcMargin.top / 10.0 * pxPerCm);
    // Comes after the scaling, so the shift is in canvas pixels rather than device pixels.
    painter.translate(SheetOrigin(left, ox, pxPerCm), SheetOrigin(top, oy, pxPerCm));
    DrawPageBoxes(painter, page, 0, 0);
    painter.restore();
  }
  painter.end();
  return true;
}

}  // namespace bracket
