/*
 * Shows a laid-out report as a column of page images under a bar with print, export and zoom
 * buttons. Attach only takes the report; Start generates it and hands the layout to the canvas,
 * and Stop takes it away again. The flag running_ decides whether there are pages to count, print
 * or export. The canvas draws pages when they come into view and keeps their images until the zoom
 * or the layout changes. A double click on a row goes from the canvas to the viewer, which selects
 * the record and then emits DblClick.
 */
#include "platform/report/viewer.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "layout.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace rpt {

namespace {
// Ids of texts, fetched through pf::LoadStr. The text of kPageOf is a format that takes the page
// count.
constexpr int kCapPrint = 63701, kCapExport = 63702, kCapZoomIn = 63703, kCapZoomOut = 63704;
constexpr int kCapXlsx = 63705, kCapOdt = 63706, kCapPdf = 63707, kCapPng = 63708, kPageOf = 63711;
constexpr int kBlankPages = 70362, kNoRows = 71064;
constexpr int kGap = 12;  // pixels between pages
// The nominal density at zoom 1, not that of the actual screen: one centimetre is 96 / 2.54, about
// 37.8 pixels.
constexpr double kScreenDpi = 96.0;

QString str(int id) { return QString::fromStdString(pf::LoadStr(id)); }
}  // namespace

// The pages, one under the other, each rendered once per zoom into an image.
class PageCanvas : public QWidget {
 public:
  explicit PageCanvas(ReportViewer* viewer) : QWidget(viewer), viewer_(viewer) {
    setObjectName(ReportViewer::kPages);
    // A plain widget paints its palette's window colour only with this set; it gives the grey
    // between the pages.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
  }

  // Null is allowed and empties the canvas. The shared pointer keeps the layout alive while it is
  // shown, even if the report drops its own.
  void setLayoutData(std::shared_ptr<const LayoutData> l) {
    layout_ = std::move(l);
    cache_.clear();
    relayout();
  }
  void relayout() {
    // The images are kept by page number alone, so those of another zoom or layout would be taken
    // for current ones if they stayed.
    cache_.clear();
    int w = 0, h = kGap;
    if (layout_) {
      w = pagePx(layout_->pageWidth) + 2 * kGap;
      // Two pages of 29.7 cm at zoom 1 are 1123 pixels each, which makes 12 + 2 * (1123 + 12) =
      // 2282.
      h += static_cast<int>(layout_->pages.size()) * (pagePx(layout_->pageHeight) + kGap);
    }
    setFixedSize(std::max(w, 1), std::max(h, 1));
    // A new layout may have the same size as the old one, in which case setting the size alone
    // would cause no repaint.
    update();
  }

  int pageCount() const { return layout_ ? static_cast<int>(layout_->pages.size()) : 0; }
  // Reads the viewer's zoom at each call, so whoever changes the zoom must call relayout next, as
  // SetZoom does.
  double dpi() const { return kScreenDpi * viewer_->zoom_; }
  int pagePx(double cm) const { return static_cast<int>(cm / 2.54 * dpi() + 0.5); }
  // Needs a layout. It uses the rounded page height, as relayout and the painting do, so the
  // positions agree to the pixel.
  QPoint pageOrigin(int page) const {
    return QPoint(kGap, kGap + page * (pagePx(layout_->pageHeight) + kGap));
  }

  // Gives the first place found, so a record that appears on several pages is reported on the
  // earliest. A record without a row gives an empty rectangle.
  QRect recordRect(long record) const {
    if (!layout_) return {};
    const double k = dpi() / 2.54;
    for (size_t p = 0; p < layout_->pages.size(); ++p)
      for (const RowHit& r : layout_->pages[p].rows)
        if (r.record == record) {
          QPoint o = pageOrigin(static_cast<int>(p));
          return QRect(o.x() + static_cast<int>(r.x * k), o.y() + static_cast<int>(r.y * k),
                       static_cast<int>(r.w * k), static_cast<int>(r.h * k));
        }
    return {};
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!layout_) return;
    QPainter p(this);
    for (size_t i = 0; i < layout_->pages.size(); ++i) {
      QRect r(pageOrigin(static_cast<int>(i)), QSize(pagePx(layout_->pageWidth), pagePx(layout_->pageHeight)));
      // Pages outside the repainted area are skipped before rendering, so a long report costs only
      // the pages scrolled to.
      if (!r.intersects(e->rect())) continue;
      auto it = cache_.find(i);
      if (it == cache_.end()) it = cache_.emplace(i, RenderPageImage(*layout_, static_cast<int>(i), dpi())).first;
      p.drawImage(r.topLeft(), it->second);
    }
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!layout_ || e->button() != Qt::LeftButton) return;
    const double k = dpi() / 2.54;
    QPoint pos = e->position().toPoint();
    for (size_t p = 0; p < layout_->pages.size(); ++p) {
      QPoint o = pageOrigin(static_cast<int>(p));
      double x = (pos.x() - o.x()) / k, y = (pos.y() - o.y()) / k;
      if (y < 0 || y > layout_->pageHeight) continue;
      // The right and lower edges do not belong to the row, so a click on the line between two
      // rows hits just the lower one.
      for (const RowHit& r : layout_->pages[p].rows)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
          viewer_->rowDoubleClicked(r.record);
          // Leaves at once, because a receiver of DblClick may stop the viewer or replace the
          // layout that the loops are walking through.
          return;
        }
    }
  }

 private:
  ReportViewer* viewer_;
  std::shared_ptr<const LayoutData> layout_;
  std::map<size_t, QImage> cache_;
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent) {
  setObjectName("ReportViewer");
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  auto button = [&](const char* name, int caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(str(caption));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
  };
  QToolButton* print = button(kPrintButton, kCapPrint);
  QToolButton* exportB = button(kExportButton, kCapExport);
  printButton_ = print;
  exportButton_ = exportB;
  QToolButton* zoomIn = button(kZoomInButton, kCapZoomIn);
  QToolButton* zoomOut = button(kZoomOutButton, kCapZoomOut);
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName(kPageLabel);
  bar->addWidget(pageLabel_);
  bar->addStretch(1);
  top->addLayout(bar);

  auto* menu = new QMenu(exportB);
  struct Kind {
    const char* name;
    int caption, kind;
  };
  for (const Kind& k : {Kind{"exportXlsx", kCapXlsx, kExportXlsx}, Kind{"exportOdt", kCapOdt, kExportOdt},
                        Kind{"exportPdf", kCapPdf, kExportPdf}, Kind{"exportPng", kCapPng, kExportPng}}) {
    QAction* a = menu->addAction(str(k.caption));
    a->setObjectName(k.name);
    // Copied because the action fires long after the loop, when k no longer exists.
    int kind = k.kind;
    connect(a, &QAction::triggered, this, [this, kind] { ExportReport(kind); });
  }
  exportB->setMenu(menu);
  // A click opens the menu directly, which is why this button has no clicked handler of its own.
  exportB->setPopupMode(QToolButton::InstantPopup);

  connect(print, &QToolButton::clicked, this, [this] { PrintReport(); });
  connect(zoomIn, &QToolButton::clicked, this, [this] { SetZoom(zoom_ * 1.25); });
  connect(zoomOut, &QToolButton::clicked, this, [this] { SetZoom(zoom_ / 1.25); });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName("pageArea");
  canvas_ = new PageCanvas(this);
  scroll_->setWidget(canvas_);
  scroll_->setAlignment(Qt::AlignHCenter);
  top->addWidget(scroll_, 1);
  refreshLabel();
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::Attach(std::shared_ptr<Report> report) {
  // Comes before the assignment, so that it is the old report whose layout is dropped.
  Stop();
  report_ = std::move(report);
}

void ReportViewer::Start() {
  if (!report_) return;
  canvas_->setLayoutData(nullptr);
  report_->Generate();
  // Without this the pages could still be those laid out before the records were fetched anew.
  report_->InvalidateLayout();
  canvas_->setLayoutData(report_->SharedLayout());
  running_ = true;
  refreshLabel();
}

void ReportViewer::Stop() {
  canvas_->setLayoutData(nullptr);
  running_ = false;
  if (report_) report_->InvalidateLayout();
  refreshLabel();
}

int ReportViewer::PageCount() const {
  return running_ ? canvas_->pageCount() : 0;
}

// Holds the zoom between a quarter and four times. At the limit a step is cut short: 3.81 goes to
// 4, and the next step back gives 3.2.
void ReportViewer::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  canvas_->relayout();
}

QRect ReportViewer::RecordRect(long record) const { return running_ ? canvas_->recordRect(record) : QRect(); }

bool ReportViewer::PrintReport() {
  if (!report_ || !running_) return false;
  return report_->Print(true);
}

bool ReportViewer::ExportReport(int kind) {
  if (!report_ || !running_) return false;
  bool ok = report_->ExportDirect(kind, "", true);
  // The export may have shown or hidden sections for a moment: lay out again.
  canvas_->setLayoutData(report_->SharedLayout());
  return ok;
}

void ReportViewer::rowDoubleClicked(long record) {
  if (!report_) return;
  try {
    // The record is made current before the signal, so a receiver can read the fields of the
    // clicked row. If it cannot be selected, no signal is sent.
    report_->GetDetailGrid()->GetRecordset()->SetCurrentRecord(record);
  } catch (const ReportError&) {
    return;
  }
  emit DblClick();
}

// Has to run after running_ and the canvas are updated, since the page count comes from both.
void ReportViewer::refreshLabel() {
  int n = PageCount();
  // White pages are said to be white, and are nothing to print or export.
  const bool blank = n > 0 && report_ && report_->DrawsNothing();
  if (blank) {
    pageLabel_->setText(QString::fromStdString(pf::LoadStr(kBlankPages)));
  } else if (n > 0) {
    // A table with its titles and not one row is said to be empty: printed,
    // it could pass for a table whose rows were lost.
    std::string text = pf::Format(pf::LoadStr(kPageOf).c_str(), n);
    const DetailGrid& grid = *report_->GetDetailGrid();
    const bool columns = std::any_of(grid.columns.begin(), grid.columns.end(), [](const auto& c) { return c && c->visible; });
    // A report without visible columns has no table to be empty, so the note is left out there.
    if (columns && grid.recordset->RecordCount() == 0) text += pf::LoadStr(kNoRows);
    pageLabel_->setText(QString::fromStdString(text));
  } else {
    pageLabel_->setText(QString());
  }
  // Nothing shown is nothing to print or export.
  printButton_->setEnabled(running_ && !blank);
  exportButton_->setEnabled(running_ && !blank);
}

}  // namespace rpt
