// The bracket canvas: pages at paper size on a hatched background, the
// selection with its handles, moving, resizing and re-parenting boxes, the
// in-place player list of first-round slots, the context menu and its
// commands, printing and preview.
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>

#include "matchedit/MainDataSever.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "pairboard/BracketEditor.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {

QRect Q(const BRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }
BRect Grown(const BRect& r, int n) { return BRect{r.left - n, r.top - n, r.right + n, r.bottom + n}; }
QString Str(const std::string& s) { return QString::fromStdString(s); }

// Takes canvas coordinates, so the scroll position must already be added. The right and bottom
// edges are excluded: a page at x 20 that is 100 wide covers 20 to 119.
bool InPaper(const CPageBox* p, int x, int y) {
  return x >= p->ptCanvas[0] && x < p->ptCanvas[0] + p->szPaperPx[0] && y >= p->ptCanvas[1] &&
         y < p->ptCanvas[1] + p->szPaperPx[1];
}

CPageBox* PageOf(CBox* b) {
  while (b && !dynamic_cast<CPageBox*>(b)) b = b->pParent;
  // The loop stops at a page or at null, so the static cast needs no further check. A box outside
  // any page, or a null box, gives null.
  return static_cast<CPageBox*>(b);
}

}  // namespace

EliminateEditView::EliminateEditView(CEliminateEditDoc* doc, QWidget* parent)
    : QAbstractScrollArea(parent), doc_(doc) {
  setObjectName("EliminateEditView");
  // Without tracking, Qt sends move events only while a button is held, and DocMouseMove could not
  // find the handle under the pointer before the press that starts a resize.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  horizontalScrollBar()->setRange(0, 0);
  verticalScrollBar()->setRange(0, 0);
  // The callback holds a bare pointer to this view, which is why the destructor has to clear it.
  if (doc_) doc_->layoutCanvas = [this] { upDataImageSize(); };
}

EliminateEditView::~EliminateEditView() {
  if (doc_) doc_->layoutCanvas = nullptr;
}

QPoint EliminateEditView::scrollPos() const {
  return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The scroll bars clamp a position outside their range, so after a layout change UpdateScrollBars
// has to run before this.
void EliminateEditView::setScrollPos(QPoint p) {
  horizontalScrollBar()->setValue(p.x());
  verticalScrollBar()->setValue(p.y());
}

// ---- layout ----

bool EliminateEditView::upDataImageSize() {
  if (!doc_ || doc_->m_PageList.empty()) return false;
  bracket::CanvasParams p;
  p.paperW = doc_->m_szPaper[0];
  p.paperH = doc_->m_szPaper[1];
  p.margins = doc_->m_rcMargin;
  p.offsetX = m_nOffsetX;
  p.offsetY = m_nOffsetY;
  p.pxPerCmX = m_fPxPerCmX;
  p.pxPerCmY = m_fPxPerCmY;
  p.clientWidth = viewport()->width();
  int w = 0, h = 0;
  // The boxes are placed here even when the method then returns false. The result says only
  // whether the canvas changed its size, not whether something moved.
  bracket::LayoutCanvas(doc_->m_PageList, p, w, h, &columns_);
  if (w == canvas_[0] && h == canvas_[1]) return false;
  canvas_[0] = w;
  canvas_[1] = h;
  // The ranges are computed from canvas_, so both sizes are stored before this call.
  UpdateScrollBars();
  UpdateRulersInfo(4, scrollPos(), QPoint());
  viewport()->update();
  return true;
}

void EliminateEditView::Relayout() {
  // A new page or paper changes the boxes' places even when the canvas keeps
  // its size: lay out, then repaint in any case.
  upDataImageSize();
  UpdateScrollBars();
  UpdateRulersInfo(4, scrollPos(), QPoint());
  viewport()->update();
}

// The range is the part of the canvas that does not fit: a canvas 1500 wide in a viewport of 1000
// scrolls from 0 to 500. A canvas that fits gets a range of 0 and cannot scroll. It depends on
// both the canvas and the viewport size, so it must run when either changes.
void EliminateEditView::UpdateScrollBars() {
  const QSize v = viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, canvas_[0] - v.width()));
  horizontalScrollBar()->setPageStep(v.width());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setRange(0, std::max(0, canvas_[1] - v.height()));
  verticalScrollBar()->setPageStep(v.height());
  verticalScrollBar()->setSingleStep(20);
}

// Scrolls so that the top left corner of the box comes into view, each axis on its own and only if
// that corner lies outside. A box whose corner is visible but whose far side is cut off stays
// where it is. rcAbs must be current, so lay out first after a change.
void EliminateEditView::LocationBox(CBox* box) {
  if (!box) return;
  const QPoint s = scrollPos();
  const QSize v = viewport()->size();
  int kind = 4;
  if (box->rcAbs.left < s.x() || box->rcAbs.left > s.x() + v.width()) {
    horizontalScrollBar()->setValue(box->rcAbs.left);
    kind = 1;
  }
  if (box->rcAbs.top < s.y() || box->rcAbs.top > s.y() + v.height()) {
    verticalScrollBar()->setValue(box->rcAbs.top);
    kind = 1;
  }
  UpdateRulersInfo(kind, scrollPos(), QPoint());
  viewport()->update();
}

// Builds one message for the ruler host from the canvas size, the scroll position and the current
// page. The mouse position is filled in for kind 3 alone, so other callers pass an empty point.
// Without a current page the page and margin fields keep the defaults of stRULER_INFO.
void EliminateEditView::UpdateRulersInfo(int kind, QPoint scroll, QPoint mouse) {
  if (!m_pRulerHost) return;
  stRULER_INFO i;
  i.uMessage = kind;
  i.ScrollPos[0] = scroll.x();
  i.ScrollPos[1] = scroll.y();
  if (kind == 3) {
    i.Pos[0] = mouse.x();
    i.Pos[1] = mouse.y();
  }
  i.DocSize[0] = canvas_[0];
  i.DocSize[1] = canvas_[1];
  if (CPageBox* p = doc_ ? doc_->m_pCurPage : nullptr) {
    i.PageSize[0] = p->szPaperPx[0];
    i.PageSize[1] = p->szPaperPx[1];
    i.PagePos[0] = p->ptCanvas[0];
    i.PagePos[1] = p->ptCanvas[1];
    i.MarginLeft = p->rcMarginPx.left;
    i.MarginTop = p->rcMarginPx.top;
    i.MarginRight = p->rcMarginPx.right;
    i.MarginBottom = p->rcMarginPx.bottom;
  }
  m_pRulerHost->UpdateRulersInfo(i);
}

// ---- painting ----

void EliminateEditView::PageDraw(QPainter& p, CPageBox* page) {
  const QRect paper(page->ptCanvas[0], page->ptCanvas[1], page->szPaperPx[0], page->szPaperPx[1]);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawRect(paper);
  // Corner marks at the printable area, from a quarter of the margin to the corner.
  p.setPen(QPen(QColor(190, 190, 190), 1));
  const int l = paper.left() + page->ptContent[0], t = paper.top() + page->ptContent[1];
  // Left plus width is used because QRect::right() is one pixel less, and likewise for the bottom
  // edge.
  const int r = paper.left() + paper.width() - page->rcMarginPx.right;
  const int b = paper.top() + paper.height() - page->rcMarginPx.bottom;
  // With a left margin of 80 pixels the horizontal mark begins 20 pixels inside the paper and runs
  // to the corner.
  const int ml = page->rcMarginPx.left / 4, mt = page->rcMarginPx.top / 4;
  const int mr = page->rcMarginPx.right / 4, mb = page->rcMarginPx.bottom / 4;
  p.drawLine(paper.left() + ml, t, l, t);
  p.drawLine(l, paper.top() + mt, l, t);
  p.drawLine(paper.right() - mr, t, r, t);
  p.drawLine(r, paper.top() + mt, r, t);
  p.drawLine(paper.left() + ml, b, l, b);
  p.drawLine(l, paper.bottom() - mb, l, b);
  p.drawLine(paper.right() - mr, b, r, b);
  p.drawLine(r, paper.bottom() - mb, r, b);
  bracket::DrawPageBoxes(p, page, page->rcAbs.left, page->rcAbs.top);
}

void EliminateEditView::paintEvent(QPaintEvent*) {
  // upDataImageSize fills canvas_ only for a document that has pages, so an empty canvas returns
  // here before doc_ is used below.
  if (canvas_[0] == 0 && canvas_[1] == 0) return;
  QPainter p(viewport());
  const QRect client = viewport()->rect();
  p.fillRect(client, Qt::white);
  p.fillRect(client, QBrush(QColor(191, 191, 191), Qt::DiagCrossPattern));
  const QPoint s = scrollPos();
  // The background above is painted in viewport coordinates and stays still while scrolling. From
  // here on everything is drawn in canvas coordinates, the same ones rcAbs and ptCanvas use.
  p.translate(-s);
  const QRect visible(s, client.size());
  for (CPageBox* page : doc_->m_PageList)
    if (QRect(page->ptCanvas[0], page->ptCanvas[1], page->szPaperPx[0], page->szPaperPx[1]).intersects(visible))
      PageDraw(p, page);
  CBox* sel = doc_->m_pSeleBox;
  if (sel && !dynamic_cast<CPageBox*>(sel)) {
    // While a box is dragged as a ghost its dotted outline is left out, but its handles are still
    // drawn.
    if (!dragBox_) {
      p.setPen(QPen(QColor(64, 128, 128), 1, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(Q(Grown(sel->rcAbs, 1)));
    }
    // Either bit of 0x06 gives the box handles. DocMouseMove tests the same mask, so a box drawn
    // without handles does not react to dragging either.
    if (sel->flags & 0x06) {
      const std::vector<BRect> h = bracket::HandleRects(sel->rcAbs);
      p.setPen(QPen(Qt::black, 1));
      for (size_t i = 0; i < h.size(); ++i) {
        p.setBrush(i % 2 == 0 ? QColor(Qt::white) : QColor(0, 255, 0));
        if (i % 2 == 0) p.drawRect(Q(h[i]));
        else p.drawEllipse(Q(h[i]));
      }
    }
  }
  if (dragBox_) {
    // The dragged box, blue and half transparent, in the ghost.
    const int w = dragBox_->Rect.right - dragBox_->Rect.left, h = dragBox_->Rect.bottom - dragBox_->Rect.top;
    if (w > 0 && h > 0) {
      QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      // Draw takes the colours and line width from the box itself, so they are replaced for this
      // one drawing and put back afterwards. Leaving this block before the restore would keep the
      // ghost's colours in the real box.
      const unsigned color = dragBox_->Color, bk = dragBox_->BkColor, width = dragBox_->iWidth;
      dragBox_->Color = 0xFF0000;
      dragBox_->BkColor = 0xFF8181;
      dragBox_->iWidth = 1;
      QPainter ip(&img);
      BoxDrawList list;
      // The negative offset moves the box to the image's origin: a box with Rect.left 120 is drawn
      // at 0.
      dragBox_->Draw(list, -dragBox_->Rect.left, -dragBox_->Rect.top);
      list.Play(&ip);
      ip.end();
      dragBox_->Color = color;
      dragBox_->BkColor = bk;
      dragBox_->iWidth = width;
      // 50 / 255 is about 0.2, so the page remains readable beneath the ghost.
      p.setOpacity(50 / 255.0);
      p.drawImage(Q(ghost_), img);
      p.setOpacity(1.0);
    }
  }
}

void EliminateEditView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The list is a child widget at a fixed place in the viewport and would no longer lie over its
  // slot after the resize.
  CloseCombo();
  upDataImageSize();
  // Needed in addition to the call above, which leaves the scroll bars alone when the canvas keeps
  // its size, while their ranges also depend on the viewport.
  UpdateScrollBars();
}

void EliminateEditView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  // The rulers show the first time the canvas is displayed.
  if (m_pRulerHost && !rulersShown_) {
    rulersShown_ = true;
    m_pRulerHost->ShowRulers(1);
  }
}

// The base class is not called: painting starts from the scroll position, so a full repaint is
// enough. The player list does not travel with the canvas and is closed instead. The rulers get
// kind 1 for any vertical movement and kind 2 for a purely horizontal one.
void EliminateEditView::scrollContentsBy(int dx, int dy) {
  CloseCombo();
  UpdateRulersInfo(dy ? 1 : 2, scrollPos(), QPoint());
  viewport()->update();
  (void)dx;
}

// ---- selection and mouse ----

void EliminateEditView::SeleObj(QPoint client) {
  const QPoint s = scrollPos();
  const int x = client.x() + s.x(), y = client.y() + s.y();
  // Remembered in canvas coordinates as the starting point for the first movement delta in
  // DocMouseMove.
  last_[0] = x;
  last_[1] = y;
  // A point outside all pages leaves the selection empty, while the current page and hitMode_ keep
  // their former values.
  doc_->m_pSeleBox = nullptr;
  for (CPageBox* page : doc_->m_PageList) {
    if (!InPaper(page, x, y)) continue;
    CBox* hit = nullptr;
    // With m_bEndOff set no box is tested, so a click can select nothing but the page.
    if (!doc_->m_bEndOff)
      hit = page->HitTest(x, y, page->ptCanvas[0] + page->ptContent[0], page->ptCanvas[1] + page->ptContent[1],
                          false);
    doc_->m_pSeleBox = hit ? hit : page;
    break;
  }
  CBox* sel = doc_->m_pSeleBox;
  if (sel) {
    // Mode 1 means moving the whole box and needs flag 0x02. A page always gets mode 0, which lets
    // a drag pan the canvas instead.
    hitMode_ = !dynamic_cast<CPageBox*>(sel) && (sel->flags & 0x02) ? 1 : 0;
    doc_->m_pCurPage = PageOf(sel);
    if (CElminBox* section = doc_->GetSeleElBox()) {
      if (m_pAttri) m_pAttri->upDataProListSele(section);
      if (sectionSelected) sectionSelected(section);
    }
  }
}

void EliminateEditView::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    leftDown_ = true;
    // Modes 2 to 9 mean the pointer is already on a handle of the selected box. The selection is
    // kept then, because a new hit test could pick another box and the resize would act on that
    // one.
    if (hitMode_ == 0 || hitMode_ == 1) {
      SeleObj(pt);
      ShowContr(doc_->m_pSeleBox);
      // A press on bare paper or beside the pages begins a pan; a press on a box begins a move.
      pan_ = !doc_->m_pSeleBox || dynamic_cast<CPageBox*>(doc_->m_pSeleBox);
      if (doc_->m_pSeleBox) UpdateRulersInfo(4, scrollPos(), QPoint());
      viewport()->update();
    }
    downScroll_ = scrollPos();
    down_ = pt;
  } else if (e->button() == Qt::RightButton) {
    SeleObj(pt);
    if (doc_->m_pSeleBox) UpdateRulersInfo(4, scrollPos(), QPoint());
    viewport()->update();
  }
}

void EliminateEditView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (leftDown_ && pan_) {
    // The scroll value is derived from the point and scroll position at the press. Pressed at x
    // 300 with the canvas scrolled to 100, a pointer at 250 gives 300 + 100 - 250 = 150, so the
    // paper follows the hand. This relies on down_ staying unchanged during a pan, hence the
    // return below.
    if (canvas_[0] > viewport()->width()) horizontalScrollBar()->setValue(down_.x() + downScroll_.x() - pt.x());
    if (canvas_[1] > viewport()->height()) verticalScrollBar()->setValue(down_.y() + downScroll_.y() - pt.y());
    UpdateRulersInfo(4, scrollPos(), QPoint());
    viewport()->update();
    return;
  }
  UpdateRulersInfo(3, scrollPos(), pt);
  DocMouseMove(leftDown_, pt);
  // Runs after DocMouseMove because the cursor depends on the hitMode_ and drop_ it has just set.
  SetCursorByHit();
  down_ = pt;
}

void EliminateEditView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  leftDown_ = false;
  pan_ = false;
  if (DocLButtonUp()) UpdateRulersInfo(4, scrollPos(), QPoint());
  viewport()->update();
}

// Without a button it works out which handle is under the pointer. With the button down it either
// changes the selected box in place or, once the pointer leaves the box's container, shows a ghost
// and looks for a new container. The ghost changes no geometry; DocLButtonUp carries out the
// transfer.
void EliminateEditView::DocMouseMove(bool buttonDown, QPoint client) {
  const QPoint s = scrollPos();
  const int x = client.x() + s.x(), y = client.y() + s.y();
  const int dx = x - last_[0], dy = y - last_[1];
  last_[0] = x;
  last_[1] = y;
  CBox* sel = doc_->m_pSeleBox;
  if (!sel || dynamic_cast<CPageBox*>(sel) || !(sel->flags & 0x06)) return;
  if (!buttonDown) {
    dragBox_ = nullptr;
    dragChanged_ = false;
    hitMode_ = bracket::HandleHit(sel->rcAbs, x, y);
    return;
  }
  if (hitMode_ == 1) {
    const bool inside = sel->rcAbs.Contains(x, y);
    const bool outsideContainer = sel->pParent && !sel->pParent->rcAbs.Contains(x, y);
    // Ghost mode starts when the pointer is outside the container and no longer over the box. Once
    // it runs, passing over the box again does not end it; coming back into the container does,
    // and the box is then moved directly.
    if (!(inside && !dragBox_) && outsideContainer) {
      // A drag to another container: the first box that stores children under the point.
      CBox* target = nullptr;
      for (CPageBox* page : doc_->m_PageList) {
        doc_->m_pCurPage = page;
        CBox* t = page->HitTest(x, y, page->ptCanvas[0] + page->ptContent[0],
                                page->ptCanvas[1] + page->ptContent[1], true);
        if (t && t->bNoStoreSons) t = nullptr;
        if (t) {
          target = t;
          break;
        }
      }
      // Dropping a box on itself or on its present container is no transfer. With no target, the
      // release leaves the box with its parent.
      if (target == sel || target == sel->pParent) target = nullptr;
      drop_ = target;
      dragChanged_ = true;
      dragBox_ = sel;
      ghost_ = bracket::DragGhost(x, y, sel->Rect.right - sel->Rect.left, sel->Rect.bottom - sel->Rect.top,
                                  target == nullptr);
      viewport()->update();
      return;
    }
  }
  if (hitMode_ < 1 || hitMode_ > 9) return;
  // The two calls pass different things: a move takes the distance since the last event, a handle
  // takes the pointer's canvas position.
  const bool changed = hitMode_ == 1 ? sel->DragBox(1, dx, dy, true) : sel->DragBox(hitMode_, x, y, true);
  if (changed) {
    dragChanged_ = true;
    // DragBox has changed the box, and rcAbs must follow, since the painting and the next handle
    // test both read it.
    if (sel->pParent) sel->SetAbsRects(sel->pParent->rcAbs.left, sel->pParent->rcAbs.top);
    viewport()->update();
  }
  dragBox_ = nullptr;
}

// Ends a drag and returns true only when the box got a new container. The document is saved here
// once per drag and not on each mouse move.
bool EliminateEditView::DocLButtonUp() {
  bool result = false;
  CBox* box = dragBox_;
  if (box && drop_) {
    CBox* old = box->pParent;
    // Taken out of the old container before it is added to the new one, so that it does not stand
    // in two child lists.
    if (old) old->SonBox.erase(std::remove(old->SonBox.begin(), old->SonBox.end(), box), old->SonBox.end());
    drop_->AddChild(box);
    // The box shrinks to fit its new container: 300 wide dropped into one of 200 becomes 200 wide.
    const int w = std::min(box->rcAbs.right - box->rcAbs.left, drop_->Rect.right - drop_->Rect.left);
    const int h = std::min(box->rcAbs.bottom - box->rcAbs.top, drop_->Rect.bottom - drop_->Rect.top);
    const int left = ghost_.left - (drop_->rcAbs.left - drop_->Rect.left);
    const int top = ghost_.top - (drop_->rcAbs.top - drop_->Rect.top);
    box->Rect = BRect{left, top, left + w, top + h};
    // These two types arrange their own contents and have to do so again for the new size.
    if (auto* d = dynamic_cast<CDiskBox*>(box)) d->Relayout();
    else if (auto* s = dynamic_cast<CElminBox*>(box)) s->Relayout();
    if (old) old->MeasureContent();
    // rcAbs less Rect is the offset the container was placed with: 150 and 30 give 120. Passing it
    // again leaves the container in place and renews the positions beneath it.
    drop_->SetAbsRects(drop_->rcAbs.left - drop_->Rect.left, drop_->rcAbs.top - drop_->Rect.top);
    doc_->m_pSeleBox = box;
    drop_ = nullptr;
    result = true;
  } else if (box) {
    hitMode_ = 0;
  }
  dragBox_ = nullptr;
  if (dragChanged_) Save();
  dragChanged_ = false;
  return result;
}

// Modes 2 to 9 run round the box, so handles four apart, such as 3 and 7, are opposite each other
// and share a cursor. A move shows a cross while a new container is ready to take the box.
void EliminateEditView::SetCursorByHit() {
  switch (hitMode_) {
    case 1: viewport()->setCursor(drop_ ? Qt::CrossCursor : Qt::SizeAllCursor); break;
    case 2:
    case 6: viewport()->setCursor(Qt::SizeHorCursor); break;
    case 3:
    case 7: viewport()->setCursor(Qt::SizeFDiagCursor); break;
    case 4:
    case 8: viewport()->setCursor(Qt::SizeVerCursor); break;
    case 5:
    case 9: viewport()->setCursor(Qt::SizeBDiagCursor); break;
    default: viewport()->unsetCursor();
  }
}

void EliminateEditView::Save() {
  if (doc_->m_pDataSever) doc_->OnSaveDat(0);
}

// ---- the in-place player list ----

void EliminateEditView::CloseCombo() {
  if (!combo_) return;
  combo_->hide();
  // Deletion is deferred because OnComboChosen gets here from the list's own signal, and the
  // widget must outlive that call.
  combo_->deleteLater();
  combo_ = nullptr;
  comboText_ = nullptr;
  comboDisk_ = nullptr;
}

// Opens the player list over a clicked name if its slot may still be changed, and otherwise closes
// or leaves out the list. The match has to be undecided and belong to a CEliminateBox section. The
// slot edited can lie one match earlier than the one clicked, so comboDisk_ and comboSlot_ hold
// the real target while comboText_ holds the place on screen.
void EliminateEditView::ShowContr(CBox* box) {
  if (!box) return;
  auto* text = dynamic_cast<CBox_Txt*>(box);
  if (!text) {
    CloseCombo();
    return;
  }
  if (!text->pParent) return;
  if (combo_ && comboText_ == text) return;
  CloseCombo();
  auto* match = dynamic_cast<CDiskBox*>(text->pParent);
  if (!match || match->Result >= 0 || !dynamic_cast<CEliminateBox*>(match->Section())) return;
  int slot = match->playtx_0 == text ? 0 : match->playtx_1 == text ? 1 : -1;
  if (slot < 0) return;
  CDiskBox* worked = match;
  if (match->Rounds != 0) {
    CDiskBox* feed = match->pSource[slot];
    if (!feed) return;
    // A visible feeding match with a result has settled who stands here. A hidden one may still be
    // changed through the slot it leads to.
    if (feed->Result >= 0 && !feed->bHidden) return;
    // Finds the feeding match's slot that holds the same player. Empty slots are ruled out first,
    // as two nulls would otherwise count as a match. If slot 1 here shows the player in slot 0 of
    // the feeding match, slot 0 there is edited.
    const int s = feed->players[0] && feed->players[0] == match->players[slot]   ? 0
                  : feed->players[1] && feed->players[1] == match->players[slot] ? 1
                                                                                 : -1;
    if (s < 0) return;
    worked = feed;
    slot = s;
  }
  // A slot that another match feeds gets its player from that match, so it offers no choice.
  if (worked->pSource[slot]) return;
  if (!doc_->m_pDataSever || !doc_->Group()) return;
  comboText_ = text;
  comboDisk_ = worked;
  comboSlot_ = slot;
  combo_ = new QComboBox(viewport());
  combo_->setObjectName("1325");
  std::vector<std::pair<QString, player*>> items;
  for (player* p = doc_->EntrantList(); p; p = p->next)
    items.emplace_back(Str(pf::Format("%s(%d)", p->name.c_str(), p->number)), p);
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
  // If the slot's present player is not among the entrants, the first entry is shown.
  int current = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    combo_->addItem(items[i].first, QVariant::fromValue(static_cast<void*>(items[i].second)));
    if (items[i].second == worked->players[slot]) current = static_cast<int>(i);
  }
  combo_->setCurrentIndex(current);
  const QPoint s = scrollPos();
  const BRect& r = text->rcAbs;
  int top = r.top - s.y(), height = r.bottom - r.top;
  // The list is 20 pixels high and centred in taller boxes: in a box of 50 it starts 15 pixels
  // down. In a lower box it starts at the top edge.
  if (height > 20) {
    top += (height - 20) / 2;
    height = 20;
  }
  combo_->setGeometry(r.left - s.x(), top, r.right - r.left, 20);
  // Connected after the items and the current entry are set; otherwise filling the list would
  // already count as a choice and call OnComboChosen.
  connect(combo_, &QComboBox::currentIndexChanged, this, &EliminateEditView::OnComboChosen);
  combo_->show();
  combo_->setFocus();
}

void EliminateEditView::OnComboChosen(int index) {
  if (!combo_ || index < 0 || !comboDisk_) return;
  auto* chosen = static_cast<player*>(combo_->itemData(index).value<void*>());
  CDiskBox* d = comboDisk_;
  const int slot = comboSlot_;
  // A refused change needs no repaint, but the list closes either way.
  if (chosen && doc_->HeadRouUpdatPlay(d, slot, chosen, d->players[slot])) viewport()->update();
  CloseCombo();
}

// ---- the context menu and commands ----

QMenu* EliminateEditView::CreateContextMenu(QWidget* parent) {
  auto* menu = new QMenu(QString::fromUtf8("对阵图"), parent);
  // Each entry is named after its command number and leads to OnCommand, so a new command needs an
  // entry here and a case there.
  auto add = [&](QMenu* m, int id, const char* text) {
    QAction* a = m->addAction(QString::fromUtf8(text));
    a->setObjectName(QString("cmd%1").arg(id));
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
  };
  QAction* results = add(menu, ID_ELIM_RESULTS, "录入成绩");
  QMenu* winner = menu->addMenu(QString::fromUtf8("设置晋级"));
  winner->menuAction()->setObjectName("pos1");
  QAction* first = add(winner, ID_ELIM_WIN_FIRST, "空");
  QAction* second = add(winner, ID_ELIM_WIN_SECOND, "空");
  QAction* style = add(menu, ID_ELIM_STYLE, "设置对阵图样式");
  style->setProperty("pos", 2);
  QAction* addSection = add(menu, ID_ELIM_ADD_SECTION, "添加新阶段");
  QAction* newPage = add(menu, ID_ELIM_NEW_PAGE, "新页");
  QAction* del = add(menu, ID_ELIM_DELETE, "删除");
  menu->addSeparator();
  QMenu* layout = menu->addMenu(QString::fromUtf8("页面布局"));
  QAction* portrait = add(layout, ID_ELIM_PORTRAIT, "纵向");
  QAction* landscape = add(layout, ID_ELIM_LANDSCAPE, "横向");
  QMenu* paper = menu->addMenu(QString::fromUtf8("纸张大小"));
  QAction* a4 = add(paper, ID_ELIM_A4, "A4(210*297)");
  QAction* a3 = add(paper, ID_ELIM_A3, "A3(297*420)");
  QAction* a2 = add(paper, ID_ELIM_A2, "A2(420*594)");
  menu->addSeparator();
  add(menu, ID_FILE_PRINT, "打印(&P)...");
  add(menu, ID_FILE_PRINT_PREVIEW, "打印预览(&V)");
  // Page setup is never offered here.
  for (QAction* a : {results, winner->menuAction(), style, addSection, del}) a->setEnabled(false);
  for (QAction* a : {portrait, landscape, a4, a3, a2, first, second}) a->setCheckable(true);
  if (doc_->m_dmPaperSize == 9) a4->setChecked(true);
  if (doc_->m_dmPaperSize == 8) a3->setChecked(true);
  if (doc_->m_dmPaperSize == 66) a2->setChecked(true);
  if (doc_->m_pCurPage) (doc_->m_pCurPage->dmOrientation == 1 ? portrait : landscape)->setChecked(true);
  CBox* sel = doc_->m_pSeleBox;
  if (auto* d = dynamic_cast<CDiskBox*>(sel)) {
    // Rounds counts from 0, so the title adds 1.
    winner->setTitle(Str(pf::Format(pf::LoadStr(305).c_str(), d->Rounds + 1, d->on)));
    // A winner can be set only in a visible match with both players present. A negative Result
    // leaves both names unticked.
    if (!d->bHidden && d->players[0] && d->players[1]) {
      first->setText(Str(d->players[0]->name));
      second->setText(Str(d->players[1]->name));
      winner->menuAction()->setEnabled(true);
      if (d->Result == 0) first->setChecked(true);
      else if (d->Result > 0) second->setChecked(true);
    }
  } else if (dynamic_cast<CPageBox*>(sel)) {
    del->setEnabled(true);
  } else if (dynamic_cast<CElminBox*>(sel)) {
    del->setEnabled(true);
    style->setEnabled(true);
  } else if (auto* h = dynamic_cast<CRoundsBox*>(sel)) {
    results->setEnabled(true);
    RoundsMis* r = h->pRound;
    if (r && !r->pSon) {
      // Counts the round's visible matches. A further section is offered from two upwards, and
      // only if the round does not have one yet.
      int open = 0;
      for (CDiskBox* d = r->pFirst; d; d = d->pNextInRound)
        if (!d->bHidden) ++open;
      if (open > 1) {
        addSection->setText(Str(pf::Format(pf::LoadStr(306).c_str(), r->place, r->place + 1)));
        addSection->setEnabled(true);
      }
    }
  }
  // While the stored bracket cannot be read nothing here may change it.
  if (doc_->Unreadable())
    for (QAction* a : {results, winner->menuAction(), style, addSection, newPage, del, layout->menuAction(),
                       paper->menuAction()})
      a->setEnabled(false);
  // Forgets any handle or move mode, so the next left press selects afresh instead of resizing the
  // old box.
  hitMode_ = 0;
  return menu;
}

void EliminateEditView::contextMenuEvent(QContextMenuEvent* e) {
  if (!doc_) return;
  // A right click has already selected its box in mousePressEvent. A menu opened by keyboard has
  // not, so the selection is made here.
  if (e->reason() != QContextMenuEvent::Mouse) SeleObj(e->pos());
  // The menu also has this view as its parent; deleting it here keeps menus from piling up until
  // the view is destroyed.
  std::unique_ptr<QMenu> menu(CreateContextMenu(this));
  menu->exec(e->globalPos());
}

// Commands act on the current selection and check its type again, so an unsuitable one does
// nothing. An unknown number returns without a repaint.
void EliminateEditView::OnCommand(int id) {
  CBox* sel = doc_->m_pSeleBox;
  switch (id) {
    case ID_ELIM_RESULTS:
      if (auto* h = dynamic_cast<CRoundsBox*>(sel)) {
        CloseCombo();
        doc_->Resultsinput(h->RoundIndex + 1);
      }
      break;
    case ID_ELIM_WIN_FIRST:
    case ID_ELIM_WIN_SECOND: doc_->SetWinner(id == ID_ELIM_WIN_FIRST ? 0 : 1); break;
    case ID_ELIM_STYLE:
      if (CElminBox* s = doc_->GetSeleElBox())
        if (showStyle) showStyle(s);
      break;
    case ID_ELIM_ADD_SECTION:
      if (doc_->CreateSonElimBox()) {
        // The layout comes first because LocationBox needs the new positions and scroll ranges.
        Relayout();
        LocationBox(doc_->m_pSeleBox);
        if (m_pAttri) m_pAttri->uPdataProjectBoxList();
      }
      break;
    case ID_ELIM_NEW_PAGE: {
      auto* page = new CPageBox("Page");
      page->pDataIndex = nullptr;
      doc_->m_PageList.push_back(page);
      doc_->m_pCurPage = page;
      Relayout();
      break;
    }
    case ID_ELIM_DELETE:
      if (dynamic_cast<CPageBox*>(sel)) {
        // Removing a page is saved here, after the new layout; a section is handled differently
        // below.
        if (doc_->DelePage()) {
          Relayout();
          Save();
        }
      } else if (dynamic_cast<CElminBox*>(sel)) {
        // The deletion stores the bracket with the results it moves.
        if (doc_->DeleElimBox()) {
          viewport()->update();
          if (m_pAttri) m_pAttri->uPdataProjectBoxList();
        }
      }
      break;
    case ID_ELIM_PORTRAIT:
    case ID_ELIM_LANDSCAPE:
      // 1 is portrait and 2 landscape, the same values the menu compares with. Nothing is saved or
      // laid out when SetOrientation returns false.
      if (doc_->m_pCurPage && doc_->m_pCurPage->SetOrientation(id == ID_ELIM_PORTRAIT ? 1 : 2)) {
        Save();
        Relayout();
      }
      break;
    case ID_ELIM_A4:
    case ID_ELIM_A3:
    case ID_ELIM_A2:
      if (doc_->SetPaperSize(id == ID_ELIM_A4 ? 9 : id == ID_ELIM_A3 ? 8 : 66)) Relayout();
      break;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: OnFilePrint(); break;
    case ID_FILE_PRINT_PREVIEW: OnFilePrintPreview(); break;
    default: return;
  }
  viewport()->update();
}

// ---- printing ----

bool EliminateEditView::OnFilePrint() {
  if (!doc_ || doc_->m_PageList.empty()) return false;
  const int pages = static_cast<int>(doc_->m_PageList.size());
  bool printed = false;
  // Both the hook and the dialog print through this function. It refers to local variables, so it
  // must not be kept or called after OnFilePrint returns. If it is never called, as when the
  // dialog is cancelled, printed stays false and no new layout is made.
  const bracket::PaintPages paint = [&](QPagedPaintDevice& device, int dpi) {
    printed = bracket::PrintPages(*doc_, device, dpi, &m_nOffsetX, &m_nOffsetY);
    return printed;
  };
  const bracket::PrintHooks& h = bracket::GetPrintHooks();
  if (h.print) {
    h.print(pages, paint);
  } else {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, pages);
    if (dlg.exec() == QDialog::Accepted) paint(printer, printer.resolution());
  }
  // The offsets narrow the right and bottom margins from now on.
  if (printed) Relayout();
  return printed;
}

bool EliminateEditView::OnFilePrintPreview() {
  if (!doc_ || doc_->m_PageList.empty()) return false;
  const bracket::PrintHooks& h = bracket::GetPrintHooks();
  // The flag and the title bar are changed for the duration of the preview and restored below, so
  // no return may be added in between.
  m_bPreview = true;
  if (h.titleBar) h.titleBar(false);
  const bracket::PaintPages paint = [this](QPagedPaintDevice& device, int dpi) {
    return bracket::PrintPages(*doc_, device, dpi, &m_nOffsetX, &m_nOffsetY);
  };
  bool ok;
  if (h.preview) {
    ok = h.preview(paint);
  } else {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dlg(&printer, this);
    // Qt emits this signal whenever the preview has to be drawn anew, for instance after a change
    // of paper settings, so the painting can run several times. The resolution is read from the
    // printer each time.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) { paint(*p, p->resolution()); });
    ok = dlg.exec() == QDialog::Accepted;
  }
  if (h.titleBar) h.titleBar(true);
  m_bPreview = false;
  return ok;
}
