/*
 * Shows one laid-out page of a report model as it will print, with design outlines on top, and
 * turns mouse and keyboard input into edits of that model. Geometry is kept in page centimetres
 * and becomes widget pixels only for drawing and for grab distances. An edit is never applied to
 * the cached layout: it goes to the model, whose changed signal triggers a reload that fetches the
 * page again and drops a selection that is no longer valid. A drag runs from press through move to
 * release, and the model hears of it only at release; until then just an outline follows the
 * pointer.
 */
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

// An 8 by 8 pixel square centred on the bottom right corner, so half of it lies outside the
// rectangle and stays the same size at any zoom.
QRectF Handle(const QRectF& r) { return QRectF(r.right() - kGrab, r.bottom() - kGrab, 2 * kGrab, 2 * kGrab); }
}  // namespace

CReportDesignCanvas::CReportDesignCanvas(CReportDesignModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName("designCanvas");
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends move events only while a button is down, and the hover cursor would
  // not change.
  setMouseTracking(true);
  // Qt skips erasing the background, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Edits made here rely on this connection to refresh the view; none of them calls Reload itself.
  connect(model_, &CReportDesignModel::changed, this, [this] { Reload(); });
  Reload();
}

// At zoom 1 this is 96 / 2.54, about 37.8 pixels; at zoom 2, about 75.6.
double CReportDesignCanvas::PixelsPerCm() const { return zoom_ * kScreenDpi / 2.54; }

// Takes centimetres from the page's top left corner. The margin around the page is in pixels and
// does not grow with the zoom.
QRectF CReportDesignCanvas::ToPixels(const rpt::DesignRect& r) const {
  const double k = PixelsPerCm();
  return QRectF(kMargin + r.x * k, kMargin + r.y * k, r.w * k, r.h * k);
}

// Inverse of ToPixels; a point in the margin left of or above the page gives negative centimetres.
QPointF CReportDesignCanvas::ToCm(const QPointF& p) const {
  const double k = PixelsPerCm();
  return QPointF((p.x() - kMargin) / k, (p.y() - kMargin) / k);
}

// The order matters: the page count bounds page_, page_ picks the layout, and sizeHint needs the
// new layout.
void CReportDesignCanvas::Reload() {
  rpt::Report& preview = model_->Preview();
  // At least one page, since clamp needs an upper bound that is not below 0.
  pageCount_ = std::max(1, rpt::LaidOutPageCount(preview));
  page_ = std::clamp(page_, 0, pageCount_ - 1);
  layout_ = rpt::DesignPageOf(preview, page_);
  bands_.clear();
  // These keys must have the same shape as those RectsOf builds, because bands are matched by
  // equality: unused fields stay -1. Group bands come after the sections, so their boxes win in
  // HitTest's backward walk.
  for (const rpt::DesignBand& b : layout_.bands) bands_.push_back({{CReportDesignModel::kSection, int(b.section), -1}, b.rect});
  for (const rpt::DesignGroupBand& b : layout_.groupBands)
    bands_.push_back({{CReportDesignModel::kSection, -1, -1, int(b.group), b.part}, b.rect});
  // The change may have removed the selected item; selectionChanged then goes out before
  // pageChanged.
  if (!model_->Valid(sel_)) Select({});
  resize(sizeHint());
  updateGeometry();
  update();
  emit pageChanged();
}

// Keeps the zoom between a quarter and four times. The cached layout is in centimetres and stays
// good, so only the widget's size and picture change.
void CReportDesignCanvas::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.25, 4.0);
  resize(sizeHint());
  updateGeometry();
  update();
}

// An index out of range is allowed here, as Reload clamps it to the nearest page.
void CReportDesignCanvas::ShowPage(int page) {
  page_ = page;
  Reload();
}

int CReportDesignCanvas::PageCount() const { return pageCount_; }

QSize CReportDesignCanvas::sizeHint() const {
  const double k = PixelsPerCm();
  return QSize(int(std::ceil(layout_.width * k)) + 2 * kMargin, int(std::ceil(layout_.height * k)) + 2 * kMargin);
}

// An invalid selection turns into the empty one. The signal is sent only on a real change, so a
// listener that selects the same item again does not start a loop.
void CReportDesignCanvas::Select(const Selection& s) {
  const Selection next = model_->Valid(s) ? s : Selection{};
  if (next == sel_) return;
  sel_ = next;
  update();
  emit selectionChanged();
}

// Gives every place, in centimetres, where the item shows on the current page: none if it is not
// there, several for a group band that repeats among the rows.
std::vector<rpt::DesignRect> CReportDesignCanvas::RectsOf(const Selection& s) const {
  std::vector<rpt::DesignRect> out;
  switch (s.kind) {
    case CReportDesignModel::kSection:
      for (const PlacedBand& b : bands_)
        if (b.band == s) out.push_back(b.rect);
      break;
    case CReportDesignModel::kBox:
      if (const rpt::Control* c = model_->BoxOf(s)) {
        // The key of the band that holds the box. Box positions are relative to their band, so
        // each placing of the band yields one rectangle.
        const Selection band{CReportDesignModel::kSection, s.section, -1, s.group, s.part};
        for (const PlacedBand& b : bands_)
          if (b.band == band) out.push_back({b.rect.x + c->left, b.rect.y + c->top, c->width, c->height});
      }
      break;
    case CReportDesignModel::kColumn:
      // One rectangle from the top of the title to the bottom of the content: a title at y 2 and
      // content at y 3 with height 10 give a height of 11.
      for (const rpt::DesignColumn& c : layout_.columns)
        if (int(c.column) == s.index)
          out.push_back({c.title.x, c.title.y, c.title.w, c.content.y + c.content.h - c.title.y});
      break;
    default: break;
  }
  return out;
}

// The first place only; a zero rectangle when the item is not on this page.
rpt::DesignRect CReportDesignCanvas::RectOf(const Selection& s) const {
  const std::vector<rpt::DesignRect> all = RectsOf(s);
  return all.empty() ? rpt::DesignRect{} : all.front();
}

QRect CReportDesignCanvas::ItemRect(const Selection& s) const {
  const rpt::DesignRect r = RectOf(s);
  return r.w > 0 || r.h > 0 ? ToPixels(r).toRect() : QRect();
}

// The right edge is excluded, so an edge shared by two columns belongs to the right one. Height is
// ignored, which lets a dragged column be dropped above or below the grid. Gives -1 outside the
// columns.
int CReportDesignCanvas::ColumnAt(double x) const {
  for (const rpt::DesignColumn& c : layout_.columns)
    if (x >= c.title.x && x < c.title.x + c.title.w) return int(c.column);
  return -1;
}

CReportDesignCanvas::Selection CReportDesignCanvas::HitTest(const QPoint& at) const {
  const QPointF cm = ToCm(at);
  // Boxes first, the one drawn last on top.
  for (auto b = bands_.rbegin(); b != bands_.rend(); ++b) {
    const CReportDesignModel::Boxes* boxes = model_->BoxesOf(b->band);
    if (!boxes) continue;
    // Testing before decrementing lets the unsigned index reach 0 without wrapping, and skips an
    // empty list.
    for (size_t k = boxes->size(); k-- > 0;) {
      const rpt::Control& c = *(*boxes)[k];
      const rpt::DesignRect r{b->rect.x + c.left, b->rect.y + c.top, c.width, c.height};
      if (r.Contains(cm.x(), cm.y())) {
        // Copying the band's key keeps its section, group and part, from which RectsOf finds the
        // band again.
        Selection box = b->band;
        box.kind = CReportDesignModel::kBox;
        box.index = int(k);
        return box;
      }
    }
  }
  // Group bands lie among the record rows, in front of the columns.
  for (const PlacedBand& b : bands_)
    if (b.band.group >= 0 && b.rect.Contains(cm.x(), cm.y())) return b.band;
  for (const rpt::DesignColumn& c : layout_.columns)
    if (c.title.Contains(cm.x(), cm.y()) || c.content.Contains(cm.x(), cm.y()))
      return {CReportDesignModel::kColumn, -1, int(c.column)};
  // Group bands were tested above, so only sections can still match; they come last because a
  // column lying over one should win.
  for (const PlacedBand& b : bands_)
    if (b.rect.Contains(cm.x(), cm.y())) return b.band;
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
  // The page painter draws from the page corner, while ToPixels adds the margin itself. The
  // restore below must therefore undo this shift, or the outlines would be moved twice.
  p.translate(kMargin, kMargin);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // This argument is dots per inch: zoom 1.25 gives 120.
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
  for (const PlacedBand& b : bands_) {
    const QRectF r = ToPixels(b.rect);
    p.setPen(QPen(QColor(0x40, 0x80, 0xC0), 1, Qt::DashLine));
    p.drawRect(r);
    // Group bands have section -1 and get no name.
    if (b.band.section >= 0 && size_t(b.band.section) < sections.size()) {
      p.setPen(QColor(0x40, 0x80, 0xC0));
      // A 200 pixel wide field ending 2 pixels left of the band, with the text set against its
      // right end.
      p.drawText(QRectF(r.x() - 2 - 200, r.y(), 200, 14), Qt::AlignRight | Qt::AlignTop,
                 QString::fromStdString(sections[size_t(b.band.section)]->name));
    }
    if (const CReportDesignModel::Boxes* boxes = model_->BoxesOf(b.band)) {
      p.setPen(QPen(QColor(0xA0, 0xC0, 0xE0), 1, Qt::DotLine));
      for (const auto& c : *boxes) p.drawRect(ToPixels({b.rect.x + c->left, b.rect.y + c->top, c->width, c->height}));
    }
  }
  p.setPen(QPen(QColor(0xA0, 0xC0, 0xE0), 1, Qt::DotLine));
  for (const rpt::DesignColumn& c : layout_.columns) {
    p.drawRect(ToPixels(c.title));
    p.drawRect(ToPixels(c.content));
  }

  // The selection with its handle, and the outline being dragged.
  for (const rpt::DesignRect& sr : RectsOf(sel_)) {
    const QRectF r = ToPixels(sr);
    p.setPen(QPen(QColor(0x00, 0x60, 0xFF), 2));
    p.drawRect(r);
    if (sel_.kind == CReportDesignModel::kBox) p.fillRect(Handle(r), QColor(0x00, 0x60, 0xFF));
  }
  // The outline is empty from the press until the first move, so a plain click draws none.
  if (drag_ != kNoDrag && (ghost_.w > 0 || ghost_.h > 0)) {
    p.setPen(QPen(QColor(0xFF, 0x40, 0x00), 1, Qt::DashLine));
    p.drawRect(ToPixels(ghost_));
  }
}

// Grabs are tried in order: the selected box's handle, a column edge, a band edge, then whatever
// lies under the pointer. The first match sets the drag kind, and edges select their item too.
void CReportDesignCanvas::mousePressEvent(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  if (e->button() != Qt::LeftButton) return;
  const QPointF at = e->position();
  dragStart_ = ToCm(at);
  drag_ = kNoDrag;
  // The selected box's handle resizes it.
  bool onHandle = false;
  if (sel_.kind == CReportDesignModel::kBox)
    for (const rpt::DesignRect& r : RectsOf(sel_)) onHandle = onHandle || Handle(ToPixels(r)).contains(at);
  if (onHandle) {
    drag_ = kResizeBox;
  } else {
    // A column's right edge widens it (unless the report builds its
    // columns itself); a section's lower edge heightens it.
    for (const rpt::DesignColumn& c : model_->GridBuiltByReport() ? std::vector<rpt::DesignColumn>() : layout_.columns) {
      // The edge can be grabbed along the title and the content alike.
      const QRectF r = ToPixels(c.title).united(ToPixels(c.content));
      if (std::fabs(at.x() - r.right()) <= kGrab && at.y() >= r.top() && at.y() <= r.bottom()) {
        Select({CReportDesignModel::kColumn, -1, int(c.column)});
        drag_ = kColumnWidth;
        break;
      }
    }
    if (drag_ == kNoDrag) {
      for (const PlacedBand& b : bands_) {
        const QRectF r = ToPixels(b.rect);
        if (std::fabs(at.y() - r.bottom()) <= kGrab && at.x() >= r.left() && at.x() <= r.right()) {
          Select(b.band);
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
  // The drag starts from the place pressed (a group's band shows many times).
  const std::vector<rpt::DesignRect> rects = RectsOf(sel_);
  // The first place is the fallback. The rectangles are widened by the grab distance below because
  // a press on an edge or handle may fall just outside the item.
  dragFrom_ = rects.empty() ? rpt::DesignRect{} : rects.front();
  for (const rpt::DesignRect& r : rects)
    if (ToPixels(r).adjusted(-kGrab, -kGrab, kGrab, kGrab).contains(at)) {
      dragFrom_ = r;
      break;
    }
  ghost_ = {};
}

void CReportDesignCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPointF at = e->position();
  if (drag_ == kNoDrag) {
    // The cursor tells what a press would grab.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (sel_.kind == CReportDesignModel::kBox)
      for (const rpt::DesignRect& r : RectsOf(sel_))
        if (Handle(ToPixels(r)).contains(at)) shape = Qt::SizeFDiagCursor;
    if (!model_->GridBuiltByReport())
      for (const rpt::DesignColumn& c : layout_.columns) {
        const QRectF r = ToPixels(c.title).united(ToPixels(c.content));
        if (std::fabs(at.x() - r.right()) <= kGrab && at.y() >= r.top() && at.y() <= r.bottom())
          shape = Qt::SizeHorCursor;
      }
    for (const PlacedBand& b : bands_) {
      const QRectF r = ToPixels(b.rect);
      if (std::fabs(at.y() - r.bottom()) <= kGrab && at.x() >= r.left() && at.x() <= r.right()) shape = Qt::SizeVerCursor;
    }
    setCursor(shape);
    return;
  }
  const QPointF cm = ToCm(at);
  const double dx = cm.x() - dragStart_.x(), dy = cm.y() - dragStart_.y();
  // Starts afresh from the pressed rectangle on each move, as dx and dy count from the press and
  // would otherwise add up.
  ghost_ = dragFrom_;
  switch (drag_) {
    case kMoveBox:
      ghost_.x += dx;
      ghost_.y += dy;
      break;
    case kResizeBox:
      // The lower limits here keep the outline from vanishing or turning inside out; they bound
      // the outline only.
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
  // The drag state is cleared before the model is changed, so the repaint that follows shows no
  // leftover outline.
  const Drag drag = drag_;
  drag_ = kNoDrag;
  const QPointF cm = ToCm(e->position());
  const double dx = cm.x() - dragStart_.x(), dy = cm.y() - dragStart_.y();
  ghost_ = {};
  // A copy, since a model change runs Reload, which may reset sel_ during the call.
  const Selection sel = sel_;
  // A click without a move changes nothing.
  const double k = PixelsPerCm();
  // Measured in pixels so that the threshold feels the same at any zoom; both directions must stay
  // under 2.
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
      if (const double* h = model_->HeightOf(sel)) model_->SetBandHeight(sel, *h + dy);
      break;
    case kColumnWidth:
      if (const rpt::Column* c = model_->ColumnOf(sel)) {
        // The page may show the grid narrowed to fit; the drag is in page
        // lengths, so scale it back to the column's own width.
        const double shown = dragFrom_.w > 0 ? dragFrom_.w : c->width;
        // A column 4 cm wide but shown at 3 cm, dragged by 0.6, becomes 4 * 3.6 / 3 = 4.8 cm.
        model_->SetColumnWidth(sel.index, c->width * (shown + dx) / shown);
      }
      break;
    case kMoveColumn: {
      const int to = ColumnAt(cm.x());
      // A drop outside the columns or on the same one does nothing. After a move the selection
      // follows the column to its new index.
      if (to >= 0 && to != sel.index && model_->MoveColumn(sel.index, to)) Select({CReportDesignModel::kColumn, -1, to});
      break;
    }
    default: break;
  }
  update();
}

// Arrows move a box, or resize it with Shift; change a band's height with Up and Down; and with
// Left and Right move a column under Ctrl or widen it under Shift. The merge numbers join repeated
// steps for undo, which mouse drags do not ask for.
void CReportDesignCanvas::keyPressEvent(QKeyEvent* e) {
  double dx = 0, dy = 0;
  switch (e->key()) {
    case Qt::Key_Left: dx = -kStep; break;
    case Qt::Key_Right: dx = kStep; break;
    case Qt::Key_Up: dy = -kStep; break;
    case Qt::Key_Down: dy = kStep; break;
    case Qt::Key_Delete:
      // The selection is cleared only if the model really deleted the item.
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
      // Left and Right leave dy at 0 and are ignored, so they make no empty edit.
      if (const double* h = model_->HeightOf(sel_); h && dy != 0) model_->SetBandHeight(sel_, *h + dy, kMergeResize);
      break;
    case CReportDesignModel::kColumn:
      if (const rpt::Column* c = model_->ColumnOf(sel_); c && dx != 0) {
        if (ctrl) {
          // May be -1 or one past the last column at the ends; the selection moves only if
          // MoveColumn reports success.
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
  // Without Ctrl the base class ignores the event, which lets a parent such as a scroll area use
  // it.
  if (!(e->modifiers() & Qt::ControlModifier)) {
    QWidget::wheelEvent(e);
    return;
  }
  // The factors are inverses, 1.25 * 0.8 = 1, so a step in and a step out restore the zoom unless
  // a limit cut one short: 3.5 goes to 4, then back to 3.2.
  SetZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
  e->accept();
}
