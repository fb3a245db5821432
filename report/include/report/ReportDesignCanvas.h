#pragma once
// The designer's page: one page of the template as the engine lays it out,
// with the outlines of its section bands, boxes and grid columns. A click
// selects; dragging moves a box or a column, or resizes a box (its lower right
// handle), a section (its lower edge) or a column (its right edge); the arrow
// keys move (with Shift: resize) the selection by a millimetre, Ctrl+Left and
// Ctrl+Right move a column, Delete deletes.
#include <QWidget>
#include <vector>

#include "platform/report/design.h"
#include "report/ReportDesignModel.h"
#include "report/export.h"

class RP_API CReportDesignCanvas : public QWidget {
  Q_OBJECT
 public:
  using Selection = CReportDesignModel::Selection;
  // Step of the arrow keys, in centimetres.
  static constexpr double kStep = 0.1;
  // Around the page, in pixels.
  static constexpr int kMargin = 16;

  explicit CReportDesignCanvas(CReportDesignModel* model, QWidget* parent = nullptr);

  void SetZoom(double zoom);
  double Zoom() const { return zoom_; }
  // The page shown, from 0.
  void ShowPage(int page);
  int ShownPage() const { return page_; }
  int PageCount() const;

  const Selection& Selected() const { return sel_; }
  void Select(const Selection& s);
  // Where an item is drawn on the shown page, in this widget's coordinates;
  // empty when the page does not show it.
  QRect ItemRect(const Selection& s) const;
  Selection HitTest(const QPoint& at) const;

  QSize sizeHint() const override;

 signals:
  void selectionChanged();
  void pageChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void wheelEvent(QWheelEvent*) override;

 private:
  enum Drag { kNoDrag, kMoveBox, kResizeBox, kSectionHeight, kColumnWidth, kMoveColumn };
  double PixelsPerCm() const;
  QRectF ToPixels(const rpt::DesignRect& r) const;
  QPointF ToCm(const QPointF& p) const;
  // The item's rectangles on the shown page in centimetres (a group's band
  // and its boxes once per run of the group); the first, or w = 0 for none.
  std::vector<rpt::DesignRect> RectsOf(const Selection& s) const;
  rpt::DesignRect RectOf(const Selection& s) const;
  void Reload();
  // The column whose title or cells cover x (cm), or -1.
  int ColumnAt(double x) const;

  CReportDesignModel* model_;
  rpt::DesignPage layout_;
  // Every band on the page (sections and group headers and footers).
  struct PlacedBand {
    Selection band;
    rpt::DesignRect rect;
  };
  std::vector<PlacedBand> bands_;
  int pageCount_ = 1;
  int page_ = 0;
  double zoom_ = 1.0;
  Selection sel_;
  Drag drag_ = kNoDrag;
  QPointF dragStart_;    // cm
  rpt::DesignRect ghost_;  // the dragged outline, cm
  rpt::DesignRect dragFrom_;
};
