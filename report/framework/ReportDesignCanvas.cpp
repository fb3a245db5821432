#include "report/ReportDesignCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// Arrow-key steps of one kind on one item join into one undo step.
constexpr int kMergeMove = 1, kMergeResize = 2;
// How near (pixels) an edge or handle must be to grab it.
constexpr double kGrab = 4;
constexpr double kScreenDpi = 96;

QRectF Handle(const QRectF& r) { return QRectF(r.right() - kGrab, r.bottom() - kGrab, 2 * kGrab, 2 * kGrab); }
}  // namespace

CReportDesignCanvas::CReportDesignCanvas(CReportDesignModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName("designCanvas");
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(model_, &CReportDesignModel::changed, this, [this] { Reload(); });
  Reload();
}

double CReportDesignCanvas::PixelsPerCm() const { return zoom_ * kScreenDpi / 2.54; }

QRectF CReportDesignCanvas::ToPixels(const rpt::DesignRect& r) const {
  const double k = PixelsPerCm();
  return QRectF(kMargin + r.x * k, kMargin + r.y * k, r.w * k, r.h * k);
}

QPointF CReportDesignCanvas::ToCm(const QPointF& p) const {
  const double k = PixelsPerCm();
  return QPointF((p.x() - kMargin) / k, (p.y() - kMargin) / k);
}

void CReportDesignCanvas::Reload() {
  rpt::Report& preview = model_->Preview();
  pageCount_ = std::max(1, rpt::LaidOutPageCount(preview));
  page_ = std::clamp(page_, 0, pageCount_ - 1);
  layout_ = rpt::DesignPageOf(preview, page_);
  if (!model_->Valid(sel_)) Select({});
  resize(sizeHint());
  updateGeometry();
  update();
  emit pageChanged();
}

void CReportDesignCanvas::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  resize(sizeHint());
  updateGeometry();
  update();
}

void CReportDesignCanvas::ShowPage(int page) {
  page_ = page;
  Reload();
}

int CReportDesignCanvas::PageCount() const { return pageCount_; }

QSize CReportDesignCanvas::sizeHint() const {
  const double k = PixelsPerCm();
  return QSize(int(std::ceil(layout_.width * k)) + 2 * kMargin, int(std::ceil(layout_.height * k)) + 2 * kMargin);
}

void CReportDesignCanvas::Select(const Selection& s) {
  const Selection next = model_->Valid(s) ? s : Selection{};
  if (next == sel_) return;
  sel_ = next;
  update();
  emit selectionChanged();
}

const rpt::DesignBand* CReportDesignCanvas::BandOf(int section) const {
  for (const rpt::DesignBand& b : layout_.bands)
    if (int(b.section) == section) return &b;
  return nullptr;
}

rpt::DesignRect CReportDesignCanvas::RectOf(const Selection& s) const {
  switch (s.kind) {
    case CReportDesignModel::kSection:
      if (const rpt::DesignBand* b = BandOf(s.section)) return b->rect;
      break;
    case CReportDesignModel::kBox:
      if (const rpt::Control* c = model_->BoxOf(s))
        if (const rpt::DesignBand* b = BandOf(s.section))
          return {b->rect.x + c->left, b->rect.y + c->top, c->width, c->height};
      break;
    case CReportDesignModel::kColumn:
      for (const rpt::DesignColumn& c : layout_.columns)
        if (int(c.column) == s.index) return {c.title.x, c.title.y, c.title.w, c.content.y + c.content.h - c.title.y};
      break;
    default: break;
  }
  return {};
}

QRect CReportDesignCanvas::ItemRect(const Selection& s) const {
  const rpt::DesignRect r = RectOf(s);
  return r.w > 0 || r.h > 0 ? ToPixels(r).toRect() : QRect();
}

int CReportDesignCanvas::ColumnAt(double x) const {
  for (const rpt::DesignColumn& c : layout_.columns)
    if (x >= c.title.x && x < c.title.x + c.title.w) return int(c.column);
  return -1;
}

CReportDesignCanvas::Selection CReportDesignCanvas::HitTest(const QPoint& at) const {
  const QPointF cm = ToCm(at);
  // Boxes first, the one drawn last on top.
  for (auto b = layout_.bands.rbegin(); b != layout_.bands.rend(); ++b) {
    const rpt::Section& s = *model_->Doc().Sections()[b->section];
    for (size_t k = s.controls.size(); k-- > 0;) {
      const Selection box{CReportDesignModel::kBox, int(b->section), int(k)};
      if (RectOf(box).Contains(cm.x(), cm.y())) return box;
    }
  }
  for (const rpt::DesignColumn& c : layout_.columns)
    if (c.title.Contains(cm.x(), cm.y()) || c.content.Contains(cm.x(), cm.y()))
      return {CReportDesignModel::kColumn, -1, int(c.column)};
  for (const rpt::DesignBand& b : layout_.bands)
    if (b.rect.Contains(cm.x(), cm.y())) return {CReportDesignModel::kSection, int(b.section), -1};
  return {};
}

void CReportDesignCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
  const rpt::DesignRect pageRect{0, 0, layout_.width, layout_.height};
  const QRectF pagePx = ToPixels(pageRect);
  p.fillRect(pagePx.translated(3, 3), QColor(0x50, 0x50, 0x50));
  p.fillRect(pagePx, Qt::white);

  // The page as it prints.
  p.save();
  p.translate(kMargin, kMargin);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  rpt::PaintLaidOutPage(model_->Preview(), p, page_, PixelsPerCm() * 2.54);
  p.restore();

  // Margins, bands with their names, boxes and columns.
  const rpt::PageSetup& ps = model_->Doc().Page();
  QPen margin(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine);
  p.setPen(margin);
  p.setBrush(Qt::NoBrush);
  p.drawRect(ToPixels({ps.leftMargin, ps.topMargin, layout_.width - ps.leftMargin - ps.rightMargin,
                       layout_.height - ps.topMargin - ps.bottomMargin}));
  QFont small = font();
  small.setPointSizeF(7);
  p.setFont(small);
  const auto& sections = model_->Doc().Sections();
  for (const rpt::DesignBand& b : layout_.bands) {
    const QRectF r = ToPixels(b.rect);
    p.setPen(QPen(QColor(0x40, 0x80, 0xC0), 1, Qt::DashLine));
    p.drawRect(r);
    if (b.section < sections.size()) {
      p.setPen(QColor(0x40, 0x80, 0xC0));
      p.drawText(QRectF(r.x() - 2 - 200, r.y(), 200, 14), Qt::AlignRight | Qt::AlignTop,
                 QString::fromStdString(sections[b.section]->name));
      const rpt::Section& s = *sections[b.section];
      p.setPen(QPen(QColor(0xA0, 0xC0, 0xE0), 1, Qt::DotLine));
      for (size_t k = 0; k < s.controls.size(); ++k)
        p.drawRect(ToPixels(RectOf({CReportDesignModel::kBox, int(b.section), int(k)})));
    }
  }
  p.setPen(QPen(QColor(0xA0, 0xC0, 0xE0), 1, Qt::DotLine));
  for (const rpt::DesignColumn& c : layout_.columns) {
    p.drawRect(ToPixels(c.title));
    p.drawRect(ToPixels(c.content));
  }

  // The selection with its handle, and the outline being dragged.
  const rpt::DesignRect sr = RectOf(sel_);
  if (sr.w > 0 || sr.h > 0) {
    const QRectF r = ToPixels(sr);
    p.setPen(QPen(QColor(0x00, 0x60, 0xFF), 2));
    p.drawRect(r);
    if (sel_.kind == CReportDesignModel::kBox) p.fillRect(Handle(r), QColor(0x00, 0x60, 0xFF));
  }
  if (drag_ != kNoDrag && (ghost_.w > 0 || ghost_.h > 0)) {
    p.setPen(QPen(QColor(0xFF, 0x40, 0x00), 1, Qt::DashLine));
    p.drawRect(ToPixels(ghost_));
  }
}

void CReportDesignCanvas::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  const QPointF at = e->position();
  dragStart_ = ToCm(at);
  drag_ = kNoDrag;
  // The selected box's handle resizes it.
  if (sel_.kind == CReportDesignModel::kBox && Handle(ToPixels(RectOf(sel_))).contains(at)) {
    drag_ = kResizeBox;
  } else {
    // A column's right edge widens it; a section's lower edge heightens it.
    for (const rpt::DesignColumn& c : layout_.columns) {
      const QRectF r = ToPixels(c.title).united(ToPixels(c.content));
      if (std::fabs(at.x() - r.right()) <= kGrab && at.y() >= r.top() && at.y() <= r.bottom()) {
        Select({CReportDesignModel::kColumn, -1, int(c.column)});
        drag_ = kColumnWidth;
        break;
      }
    }
    if (drag_ == kNoDrag) {
      for (const rpt::DesignBand& b : layout_.bands) {
        const QRectF r = ToPixels(b.rect);
        if (std::fabs(at.y() - r.bottom()) <= kGrab && at.x() >= r.left() && at.x() <= r.right()) {
          Select({CReportDesignModel::kSection, int(b.section), -1});
          drag_ = kSectionHeight;
          break;
        }
      }
    }
    if (drag_ == kNoDrag) {
      Select(HitTest(at.toPoint()));
      if (sel_.kind == CReportDesignModel::kBox) drag_ = kMoveBox;
      else if (sel_.kind == CReportDesignModel::kColumn) drag_ = kMoveColumn;
    }
  }
  dragFrom_ = RectOf(sel_);
  ghost_ = {};
}

void CReportDesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPointF at = e->position();
  if (drag_ == kNoDrag) {
    // The cursor tells what a press would grab.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (sel_.kind == CReportDesignModel::kBox && Handle(ToPixels(RectOf(sel_))).contains(at)) shape = Qt::SizeFDiagCursor;
    for (const rpt::DesignColumn& c : layout_.columns) {
      const QRectF r = ToPixels(c.title).united(ToPixels(c.content));
      if (std::fabs(at.x() - r.right()) <= kGrab && at.y() >= r.top() && at.y() <= r.bottom()) shape = Qt::SizeHorCursor;
    }
    for (const rpt::DesignBand& b : layout_.bands) {
      const QRectF r = ToPixels(b.rect);
      if (std::fabs(at.y() - r.bottom()) <= kGrab && at.x() >= r.left() && at.x() <= r.right()) shape = Qt::SizeVerCursor;
    }
    setCursor(shape);
    return;
  }
  const QPointF cm = ToCm(at);
  const double dx = cm.x() - dragStart_.x(), dy = cm.y() - dragStart_.y();
  ghost_ = dragFrom_;
  switch (drag_) {
    case kMoveBox:
      ghost_.x += dx;
      ghost_.y += dy;
      break;
    case kResizeBox:
      ghost_.w = std::max(0.1, ghost_.w + dx);
      ghost_.h = std::max(0.1, ghost_.h + dy);
      break;
    case kSectionHeight: ghost_.h = std::max(0.1, ghost_.h + dy); break;
    case kColumnWidth: ghost_.w = std::max(0.2, ghost_.w + dx); break;
    case kMoveColumn: ghost_.x += dx; break;
    default: break;
  }
  update();
}

void CReportDesignCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || drag_ == kNoDrag) return;
  const Drag drag = drag_;
  drag_ = kNoDrag;
  const QPointF cm = ToCm(e->position());
  const double dx = cm.x() - dragStart_.x(), dy = cm.y() - dragStart_.y();
  ghost_ = {};
  const Selection sel = sel_;
  // A click without a move changes nothing.
  const double k = PixelsPerCm();
  if (std::fabs(dx * k) < 2 && std::fabs(dy * k) < 2) {
    update();
    return;
  }
  switch (drag) {
    case kMoveBox: model_->MoveBox(sel, dx, dy); break;
    case kResizeBox:
      if (const rpt::Control* c = model_->BoxOf(sel)) model_->SetBoxRect(sel, c->left, c->top, c->width + dx, c->height + dy);
      break;
    case kSectionHeight:
      if (const rpt::Section* s = model_->SectionOf(sel)) model_->SetSectionHeight(sel.section, s->height + dy);
      break;
    case kColumnWidth:
      if (const rpt::Column* c = model_->ColumnOf(sel)) {
        // The page may show the grid narrowed to fit; the drag is in page
        // lengths, so scale it back to the column's own width.
        const double shown = dragFrom_.w > 0 ? dragFrom_.w : c->width;
        model_->SetColumnWidth(sel.index, c->width * (shown + dx) / shown);
      }
      break;
    case kMoveColumn: {
      const int to = ColumnAt(cm.x());
      if (to >= 0 && to != sel.index && model_->MoveColumn(sel.index, to)) Select({CReportDesignModel::kColumn, -1, to});
      break;
    }
    default: break;
  }
  update();
}

void CReportDesignCanvas::keyPressEvent(QKeyEvent* e) {
  double dx = 0, dy = 0;
  switch (e->key()) {
    case Qt::Key_Left: dx = -kStep; break;
    case Qt::Key_Right: dx = kStep; break;
    case Qt::Key_Up: dy = -kStep; break;
    case Qt::Key_Down: dy = kStep; break;
    case Qt::Key_Delete:
      if (model_->Delete(sel_)) Select({});
      return;
    default: QWidget::keyPressEvent(e); return;
  }
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  switch (sel_.kind) {
    case CReportDesignModel::kBox:
      if (const rpt::Control* c = model_->BoxOf(sel_)) {
        if (shift) model_->SetBoxRect(sel_, c->left, c->top, c->width + dx, c->height + dy, kMergeResize);
        else model_->MoveBox(sel_, dx, dy, kMergeMove);
      }
      break;
    case CReportDesignModel::kSection:
      if (const rpt::Section* s = model_->SectionOf(sel_); s && dy != 0)
        model_->SetSectionHeight(sel_.section, s->height + dy, kMergeResize);
      break;
    case CReportDesignModel::kColumn:
      if (const rpt::Column* c = model_->ColumnOf(sel_); c && dx != 0) {
        if (ctrl) {
          const int to = sel_.index + (dx > 0 ? 1 : -1);
          if (model_->MoveColumn(sel_.index, to)) Select({CReportDesignModel::kColumn, -1, to});
        } else if (shift) {
          model_->SetColumnWidth(sel_.index, c->width + dx, kMergeResize);
        }
      }
      break;
    default: break;
  }
}

void CReportDesignCanvas::wheelEvent(QWheelEvent* e) {
  if (!(e->modifiers() & Qt::ControlModifier)) {
    QWidget::wheelEvent(e);
    return;
  }
  SetZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
  e->accept();
}
