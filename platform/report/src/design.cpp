// The designer's view of a laid-out report: the marks the layout leaves of
// its sections and grid, mapped back to the template's objects.
#include "platform/report/design.h"

#include <QPainter>
#include <algorithm>

#include "layout.h"

namespace rpt {

// Maps the marks of a finished layout back to indexes into the report's sections, groups and
// columns, with rectangles in page centimetres, and paints a laid-out page. Everything goes
// through the report's cached layout: the first call generates and lays out the report if needed,
// and later calls reuse the result until it is invalidated. Marks are matched to template objects
// by address, not by name.
int LaidOutPageCount(Report& report) { return report.PageCount(); }

DesignPage DesignPageOf(Report& report, int pageNo) {
  DesignPage out;
  // Holding the shared pointer keeps this layout alive even if the report drops its own copy
  // meanwhile.
  std::shared_ptr<const LayoutData> layout = report.SharedLayout();
  out.width = layout->pageWidth;
  out.height = layout->pageHeight;
  // A page number out of range still yields the paper size, with empty lists.
  if (pageNo < 0 || static_cast<size_t>(pageNo) >= layout->pages.size()) return out;
  const LayoutPage& page = layout->pages[static_cast<size_t>(pageNo)];
  const auto& sections = report.Sections();
  for (const BandMark& m : page.bands) {
    auto it = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.get() == m.section; });
    if (it == sections.end()) continue;
    out.bands.push_back({static_cast<size_t>(it - sections.begin()), {m.x, m.y, m.w, m.h}});
  }
  const auto& groups = report.GetDetailGrid()->groups;
  for (const GroupBandMark& m : page.groupBands)
    for (size_t g = 0; g < groups.size(); ++g)
      if (m.band == &groups[g]->header || m.band == &groups[g]->footer)
        out.groupBands.push_back({g, m.band == &groups[g]->header ? 0 : 1, {m.x, m.y, m.w, m.h}});
  const auto& columns = report.GetDetailGrid()->columns;
  for (const GridMark& g : page.grids) {
    // The record rows of this column set on the page, or one empty row.
    const double rowsTop = g.y + g.titleHeight;
    double rowsBottom = rowsTop;
    // With column sets side by side, a row counts only if its left edge lies within this mark: for
    // g.x 2 and g.w 8, a row at x 10 belongs to the next set.
    for (const RowHit& r : page.rows)
      if (r.x >= g.x - 1e-6 && r.x < g.x + g.w - 1e-6 && r.y >= rowsTop - 1e-6) rowsBottom = std::max(rowsBottom, r.y + r.h);
    if (rowsBottom <= rowsTop) rowsBottom = rowsTop + g.rowHeight;
    for (size_t i = 0; i < layout->gridColumns.size() && i < layout->columnX.size(); ++i) {
      auto it = std::find_if(columns.begin(), columns.end(),
                             [&](const auto& c) { return c.get() == layout->gridColumns[i]; });
      if (it == columns.end()) continue;
      DesignColumn c;
      // The layout lists visible columns only, so i can differ from the template's index: with the
      // first column hidden, i = 0 gives 1.
      c.column = static_cast<size_t>(it - columns.begin());
      c.title = {g.x + layout->columnX[i], g.y, layout->columnW[i], g.titleHeight};
      c.content = {c.title.x, rowsTop, c.title.w, rowsBottom - rowsTop};
      out.columns.push_back(c);
    }
  }
  return out;
}

void PaintLaidOutPage(Report& report, QPainter& painter, int page, double dpi) {
  std::shared_ptr<const LayoutData> layout = report.SharedLayout();
  RenderPage(painter, *layout, page, dpi);
}

}  // namespace rpt
