/*
 * Implements a splitter whose bar carries a collapse button, a painted group box, a sort-arrow
 * record and a scrolling pager. The splitter creates its own handles; a handle asks it for the
 * collapse mode and picture, and passes a button click back to ToggleCollapse. That call saves
 * pane 0's size and minimum, moves the bar and redraws the handles. The group box setters store a
 * value and repaint, and paintEvent works out the layout afresh from those values.
 */
#include "controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimerEvent>

// ---- CXSplitterHandle ----

namespace {
constexpr int kBarWidth = 8;
constexpr int kButtonLength = 50;
}  // namespace

CXSplitterHandle::CXSplitterHandle(Qt::Orientation o, CXSplitterWnd* parent)
    : QSplitterHandle(o, parent), owner_(parent) {
  setObjectName("CXSplitterHandle");
  // Without tracking, moves arrive only while a button is held, and the hover timer would not
  // start on a plain pass over the bar.
  setMouseTracking(true);
}

// Empty in mode 0, so hit tests against it fail. Horizontal means panes side by side, hence an
// upright bar: at height 250 the button starts at y = (250 - 50) / 2 = 100.
QRect CXSplitterHandle::ButtonRect() const {
  const int mode = owner_->CollapseMode();
  if (mode == 0) return {};
  // On the bar, 2 to 10 pixels beyond pane 0, 50 long, centred.
  if (orientation() == Qt::Horizontal)
    return QRect(0, (height() - kButtonLength) / 2, width(), kButtonLength);
  return QRect((width() - kButtonLength) / 2, 0, kButtonLength, height());
}

void CXSplitterHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  if (owner_->CollapseMode() == 0) return;
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(rect().topLeft(), rect().bottomLeft());
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(rect().topRight(), rect().bottomRight());
  const QRect r = ButtonRect();
  int pic = owner_->ButtonPicture();
  if (pic >= 0 && !owner_->Picture(pic).isNull()) {
    p.drawPixmap(r, owner_->Picture(pic));
  } else {
    // Without pictures: a small arrow pointing the way the click moves the bar.
    p.fillRect(r, hover_ ? palette().highlight() : palette().mid());
    // Pictures 0 and 3 belong to clicks that move the bar left or up. With dx = -3 the tip lies at
    // c.x() - 3 and the base at c.x() + 3, so the arrow points left.
    bool pointsBack = (pic == 0 || pic == 3);
    QPolygon tri;
    QPoint c = r.center();
    if (orientation() == Qt::Horizontal) {
      int dx = pointsBack ? -3 : 3;
      tri << QPoint(c.x() - dx, c.y() - 5) << QPoint(c.x() + dx, c.y()) << QPoint(c.x() - dx, c.y() + 5);
    } else {
      int dy = pointsBack ? -3 : 3;
      tri << QPoint(c.x() - 5, c.y() - dy) << QPoint(c.x(), c.y() + dy) << QPoint(c.x() + 5, c.y() - dy);
    }
    p.setBrush(palette().buttonText());
    p.setPen(Qt::NoPen);
    p.drawPolygon(tri);
  }
}

void CXSplitterHandle::mousePressEvent(QMouseEvent* e) {
  // A press on the button, or with dragging off, stops here, because the base class would start
  // moving the bar.
  if (ButtonRect().contains(e->position().toPoint()) || !owner_->DraggingEnabled()) {
    e->accept();
    return;
  }
  QSplitterHandle::mousePressEvent(e);
}

void CXSplitterHandle::mouseMoveEvent(QMouseEvent* e) {
  // Moves only start the timer; timerEvent sets and clears the highlight. Polling the cursor also
  // notices when it has left the bar, where no more moves arrive.
  if (!hoverTimer_) hoverTimer_ = startTimer(10);
  if (ButtonRect().contains(e->position().toPoint()) || !owner_->DraggingEnabled()) {
    e->accept();
    return;
  }
  QSplitterHandle::mouseMoveEvent(e);
}

void CXSplitterHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && ButtonRect().contains(e->position().toPoint()) &&
      !owner_->DraggingEnabled()) {
    owner_->ToggleCollapse();
    e->accept();
    return;
  }
  if (!owner_->DraggingEnabled()) {
    e->accept();
    return;
  }
  QSplitterHandle::mouseReleaseEvent(e);
}

void CXSplitterHandle::timerEvent(QTimerEvent* e) {
  if (e->timerId() != hoverTimer_) return QSplitterHandle::timerEvent(e);
  const bool over = ButtonRect().contains(mapFromGlobal(QCursor::pos()));
  if (over && !hover_) {
    hover_ = true;
    update();
  } else if (!over) {
    // Off the button, the timer stops itself, and the zeroed id lets the next move start a new
    // one.
    hover_ = false;
    update();
    killTimer(hoverTimer_);
    hoverTimer_ = 0;
  }
}

// ---- CXSplitterWnd ----

CXSplitterWnd::CXSplitterWnd(QWidget* parent) : QSplitter(parent) {
  setObjectName("CXSplitterWnd");
  setHandleWidth(kBarWidth);
  // Lets a pane go down to size 0 despite its minimum, which modes 2 and 4 need when pane 0 takes
  // the whole space.
  setChildrenCollapsible(true);
}

bool CXSplitterWnd::CreateStatic(int rows, int cols, int collapseMode) {
  m_nCollapseMode = (collapseMode >= 0 && collapseMode <= 4) ? collapseMode : 0;
  m_bCollapsed = false;
  // Only several rows in a single column stack the panes; 1 x 2, for example, places them side by
  // side.
  setOrientation(rows > 1 && cols == 1 ? Qt::Vertical : Qt::Horizontal);
  return rows >= 1 && cols >= 1;
}

void CXSplitterWnd::SetCollapseMode(int mode) {
  if (mode < 0 || mode > 4) return;
  m_nCollapseMode = mode;
  // Starts at 1 because Qt keeps the handle at index 0 hidden.
  for (int i = 1; i < count(); ++i) handle(i)->update();
}

void CXSplitterWnd::LoadButtonBitmaps(const QString& a, const QString& b, const QString& c,
                                      const QString& d) {
  const QString names[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) bitmaps_[i] = names[i].isEmpty() ? QPixmap() : QPixmap(names[i]);
}

// The picture shows what the next click does, so it swaps with the state: mode 1 gives 0 while
// open and 1 once collapsed.
int CXSplitterWnd::ButtonPicture() const {
  switch (m_nCollapseMode) {
    case 1: return m_bCollapsed ? 1 : 0;
    case 2: return m_bCollapsed ? 0 : 1;
    case 3: return m_bCollapsed ? 2 : 3;
    case 4: return m_bCollapsed ? 3 : 2;
    default: return -1;
  }
}

QSplitterHandle* CXSplitterWnd::createHandle() { return new CXSplitterHandle(orientation(), this); }

int CXSplitterWnd::Pane0Size() const {
  const QList<int> s = sizes();
  return s.isEmpty() ? 0 : s.front();
}

// Sets pane 0's minimum first, then limits the size to the space left beside the bar. In a width
// of 408 with an 8 pixel bar, asking for 500 with minimum 50 gives 400 and leaves 0 for pane 1.
// The minimum wins if the space is smaller still.
void CXSplitterWnd::SetPane0Size(int size, int minimum) {
  if (count() < 1) return;
  QWidget* w0 = widget(0);
  if (orientation() == Qt::Horizontal) w0->setMinimumWidth(minimum);
  else w0->setMinimumHeight(minimum);
  QList<int> s = sizes();
  const int total = orientation() == Qt::Horizontal ? width() : height();
  const int avail = std::max(0, total - (count() > 1 ? handleWidth() : 0));
  size = std::max(minimum, std::min(size, avail));
  if (s.size() >= 2) {
    s[0] = size;
    s[1] = std::max(0, avail - size);
  } else if (!s.isEmpty()) {
    s[0] = size;
  }
  setSizes(s);
}

// Modes 1 and 3 shrink pane 0 to its minimum, while 2 and 4 enlarge it. From size 200 and minimum
// 40, mode 1 goes to 40, and the next call returns to the saved 200.
void CXSplitterWnd::ToggleCollapse() {
  if (m_nCollapseMode == 0 || count() < 1) return;
  const bool horizontal = m_nCollapseMode == 1 || m_nCollapseMode == 2;
  if (!m_bCollapsed) {
    QWidget* w0 = widget(0);
    savedSize_ = Pane0Size();
    savedMin_ = horizontal ? w0->minimumWidth() : w0->minimumHeight();
    if (m_nCollapseMode == 1 || m_nCollapseMode == 3) {
      SetPane0Size(savedMin_, savedMin_);
    } else {
      // The full extent is more than fits; SetPane0Size cuts it back by the bar's width.
      SetPane0Size(horizontal ? width() : height(), savedMin_);
    }
    m_bCollapsed = true;
  } else {
    SetPane0Size(savedSize_, savedMin_);
    m_bCollapsed = false;
  }
  for (int i = 1; i < count(); ++i) handle(i)->update();
}

// ---- CXPGroupBox ----

CXPGroupBox::CXPGroupBox(QWidget* parent) : QGroupBox(parent) {
  titleFont_ = font();
  const QPalette pal = palette();
  border_ = pal.color(QPalette::Dark);
  titleBack_ = bodyBack_ = pal.color(QPalette::Button);
  titleText_ = pal.color(QPalette::WindowText);
}

void CXPGroupBox::changed() {
  repaint();
  // The parent redraws the area beneath as well, since the rounded frame does not cover the whole
  // rectangle.
  if (parentWidget()) parentWidget()->update(geometry());
}

void CXPGroupBox::SetBorderColor(const QColor& c) { border_ = c; changed(); }
void CXPGroupBox::SetTitleTextColor(const QColor& c) { titleText_ = c; changed(); }
void CXPGroupBox::SetBackgroundColor(const QColor& title, const QColor& body) {
  titleBack_ = title;
  bodyBack_ = body;
  changed();
}
void CXPGroupBox::SetBackgroundColor(const QColor& both) { SetBackgroundColor(both, both); }
void CXPGroupBox::SetXPGroupStyle(int style) { style_ = style; changed(); }

void CXPGroupBox::SetText(const QString& text) {
  // The spaces widen the title box, leaving a gap between the text and the frame line. The base
  // class keeps the unpadded title.
  title_ = " " + text + " ";
  QGroupBox::setTitle(text);
  changed();
}

void CXPGroupBox::SetFontBold(bool bold) {
  titleFont_.setWeight(bold ? QFont::Bold : QFont::Normal);
  changed();
}

void CXPGroupBox::SetFontName(const QString& name) {
  titleFont_.setFamily(name.left(31));
  changed();
}

void CXPGroupBox::SetFontUnderline(bool on) { titleFont_.setUnderline(on); changed(); }
void CXPGroupBox::SetFontItalic(bool on) { titleFont_.setItalic(on); changed(); }
void CXPGroupBox::SetFontSize(int points) {
  // Qt rejects point sizes of 0 or less, so the old size stays.
  if (points > 0) titleFont_.setPointSize(points);
  changed();
}
void CXPGroupBox::SetFont(const QFont& font) { titleFont_ = font; changed(); }
void CXPGroupBox::SetAlignment(int align) {
  align_ = (align == 1 || align == 2) ? align : 0;
  changed();
}

void CXPGroupBox::paintEvent(QPaintEvent*) {
  // Picks up a title given through the base class. Once filled, title_ changes only through
  // SetText.
  if (title_.isEmpty()) title_ = " " + title() + " ";
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = rect().adjusted(1, 1, -1, -1);
  const QFontMetrics fm(titleFont_);
  const int th = fm.height();
  const int tw = fm.horizontalAdvance(title_);
  QRect titleBox;
  p.setPen(border_);
  if (style_ == 1) {
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, titleBack_);
    p.drawPath(path);
    // The rounded shape is first filled whole in the title colour, then the body is painted over
    // it below the title band. With a font height of 16 the body starts 20 pixels below the top of
    // r.
    p.fillRect(QRect(r.left() + 1, r.top() + th + 4, r.width() - 2, r.bottom() - (r.top() + th + 4)),
               bodyBack_);
    int x = align_ == 1 ? r.left() + (r.width() - tw) / 2 : align_ == 2 ? r.right() - 2 - tw : r.left() + 2;
    titleBox = QRect(x, r.top() + 2, tw, th);
  } else {
    // Lowering the frame by half the title height runs its top line through the middle of the
    // text. The title box must be filled after the frame, to blank the line behind the words.
    QRect frame = r.adjusted(0, th / 2, 0, 0);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 10, 10);
    int x = align_ == 1 ? r.left() + (r.width() - tw) / 2 : align_ == 2 ? r.right() - 10 - tw : r.left() + 10;
    titleBox = QRect(x, r.top(), tw, th);
    p.fillRect(titleBox, titleBack_);
  }
  p.setFont(titleFont_);
  p.setPen(titleText_);
  p.drawText(titleBox, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, title_);
}

// ---- CHeaderEx ----

void CHeaderEx::SetSortArrow(int column, bool ascending, bool) {
  // Records the column and direction only; nothing is redrawn, and the third argument is ignored.
  m_nSortColumn = column;
  m_bAscending = ascending ? 1 : 0;
}

// ---- CXTPagerCtrl ----

CXTPagerCtrl::CXTPagerCtrl(QWidget* parent) : QScrollArea(parent) {
  setObjectName("CXTPagerCtrl");
  setFrameShape(QFrame::NoFrame);
  // The child keeps its own size and scrolls when larger than the area, so RecalcSize has to be
  // called after its contents change.
  setWidgetResizable(false);
}

// The scroll area takes ownership of the child and deletes the one it held before.
void CXTPagerCtrl::SetChild(QWidget* child) { setWidget(child); }

void CXTPagerCtrl::RecalcSize() {
  if (widget()) widget()->adjustSize();
}

void CXTPagerCtrl::SetPos(int pos) { verticalScrollBar()->setValue(pos); }
int CXTPagerCtrl::GetPos() const { return verticalScrollBar()->value(); }

void CXTPagerCtrl::SetButtonSize(int pixels) {
  // Replaces the widget's whole style sheet, including rules set earlier.
  setStyleSheet(QString("QScrollBar:vertical{width:%1px;} QScrollBar:horizontal{height:%1px;}")
                    .arg(pixels));
}
