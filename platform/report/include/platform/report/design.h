#pragma once
// What the template designer needs of a laid-out report: its pages painted by
// the one renderer, and where the layout placed each section's band, the
// detail grid's title rows and its columns. Lengths in centimetres from the
// page corner.
#include <cstddef>
#include <vector>

#include "platform/report/report.h"

class QPainter;

namespace rpt {

struct PFR_API DesignRect {
  double x = 0, y = 0, w = 0, h = 0;
  bool Contains(double px, double py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// A section's band on a page; `section` indexes Report::Sections().
struct PFR_API DesignBand {
  size_t section = 0;
  DesignRect rect;
};

// A column of the detail grid on a page; `column` indexes the grid's columns.
struct PFR_API DesignColumn {
  size_t column = 0;
  DesignRect title;    // its title cell (all title rows)
  DesignRect content;  // its record cells on the page (one row when none)
};

// A record group's header (`part` 0) or footer (1) band, once per run of the
// group on the page; `group` indexes the grid's groups.
struct PFR_API DesignGroupBand {
  size_t group = 0;
  int part = 0;
  DesignRect rect;
};

struct PFR_API DesignPage {
  double width = 21, height = 29.7;
  std::vector<DesignBand> bands;
  std::vector<DesignColumn> columns;
  std::vector<DesignGroupBand> groupBands;
};

// Pages of the report as it prints (generating it first when needed).
PFR_API int LaidOutPageCount(Report& report);
// Where page `page` (from 0) holds the sections and the grid's columns.
PFR_API DesignPage DesignPageOf(Report& report, int page);
// Paints page `page` as the preview, the printer and the PDF show it, with the
// painter's device at `dpi` dots per inch.
PFR_API void PaintLaidOutPage(Report& report, QPainter& painter, int page, double dpi);

}  // namespace rpt
