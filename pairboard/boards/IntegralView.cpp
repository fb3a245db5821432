/*
 * Shows the pairing desks of a group in a scrolling widget and turns mouse, keyboard and menu
 * input into result and seat changes. The renderer r_ holds the desk list, the hover and the
 * selection. SetPlayReseat binds data to it and builds the desks; later changes run layout, then
 * scroll range, then RenderDeskLayer, and paintEvent hands the painter over. Menu picks, button
 * releases and double clicks meet in OnCommand, which reaches RunCommand directly or through
 * m_resultScope. RunCommand acts on the hovered desk and seat, so the hover has to be current
 * before it is called.
 */
#include "pairboard/IntegralView.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "datastore/DateBise.h"
#include "engine/Pairing.h"
#include "pairboard/BoardDialogs.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui.h"

namespace {

QString Str(int id) { return QString::fromStdString(pf::LoadStr(id)); }

// The popups of the board's menu: command id and text, 0 for a separator.
struct MenuItem {
  int id;
  int text;  // string number
};
const MenuItem kPopup0[] = {{32772, 64604}, {32773, 64605}, {32774, 64606}, {32781, 64607}, {32780, 64608},
                            {32779, 64609}, {32786, 64610}, {32771, 64611}, {0, 0}, {32776, 64612},
                            {32777, 64613}, {32778, 64614}, {0, 0}, {32783, 64615}, {32784, 64616}, {0, 0},
                            {32787, 64617}, {32788, 64618}, {32850, 64619}, {32854, 64620}};
const MenuItem kPopup1[] = {{32774, 64621}, {32779, 64609}, {32786, 64610}, {32771, 64611}, {32782, 64622},
                            {0, 0}, {32776, 64612}, {32777, 64613}, {32778, 64614}, {0, 0}, {32783, 64615},
                            {32784, 64616}, {32837, 64623}, {0, 0}, {32787, 64617}, {32788, 64618},
                            {32850, 64619}, {32854, 64624}};
const MenuItem kPopup2[] = {{32787, 64617}, {32788, 64618}};
const MenuItem kPopup4[] = {{32774, 64621}, {32779, 64609}, {32786, 64610}, {32771, 64611}, {0, 0},
                            {32776, 64612}, {32777, 64613}, {32778, 64614}, {0, 0}, {32787, 64617},
                            {32788, 64618}, {32854, 64620}};

// The desk menu of single-game individual layouts (kPopup0) has 胜 and 负;
// team and multi-game layouts give every result through 成绩录入.
bool WinOnMenu(const CArrangPlay& r) { return r.IndividualLayout() && !r.MultiGame(); }

// The array is taken by reference so that N is deduced and the loop covers the whole table. The
// command id goes into the action twice: as data, which the menu code reads back, and in the
// object name, where 32772 gives "cmd32772".
template <size_t N>
void Fill(QMenu* menu, int title, const MenuItem (&items)[N]) {
  menu->setTitle(Str(title));
  for (const MenuItem& it : items) {
    // A separator gets no data, so its id reads back as 0 and CreateContextMenu passes over it.
    if (!it.id) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(Str(it.text));
    a->setObjectName(QString("cmd%1").arg(it.id));
    a->setData(it.id);
  }
}

// The find-only dialog: what to find, match case, whole word, direction.
class CFindDialog : public QDialog {
 public:
  // The dialog is modeless, so the board stays usable while it is open. It keeps no search state
  // of its own: a click reads the controls as they are then and passes them to OnFindNext.
  CFindDialog(CIntegralView* view) : QDialog(view) {
    setObjectName("CFindDialog");
    setWindowTitle(Str(64618));
    setModal(false);
    auto* box = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Str(64629), this));
    auto* what = new QLineEdit(this);
    what->setObjectName("findWhat");
    row->addWidget(what);
    auto* next = new QPushButton(Str(64630), this);
    next->setObjectName("findNext");
    next->setDefault(true);
    row->addWidget(next);
    box->addLayout(row);
    auto* opts = new QHBoxLayout;
    auto* matchCase = new QCheckBox(Str(64631), this);
    matchCase->setObjectName("matchCase");
    auto* whole = new QCheckBox(Str(64632), this);
    whole->setObjectName("wholeWord");
    auto* up = new QRadioButton(Str(64633), this);
    up->setObjectName("searchUp");
    auto* down = new QRadioButton(Str(64634), this);
    down->setObjectName("searchDown");
    down->setChecked(true);
    auto* cancel = new QPushButton(Str(64628), this);
    cancel->setObjectName("cancel");
    for (QWidget* w : std::initializer_list<QWidget*>{matchCase, whole, up, down, cancel}) opts->addWidget(w);
    box->addLayout(opts);
    // The lambda copies plain pointers. That holds because the controls are children of the
    // dialog, the dialog is a child of the view, and the connection ends with the dialog.
    connect(next, &QPushButton::clicked, this, [=] {
      view->OnFindNext(what->text(), matchCase->isChecked(), whole->isChecked(), down->isChecked());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  }
};

}  // namespace

// A null renderer selects the one TheArrangPlay() returns, so several views may work on one desk
// list; r_->owner records which of them is bound.
CIntegralView::CIntegralView(QWidget* parent, CArrangPlay* renderer)
    : QAbstractScrollArea(parent), r_(renderer ? renderer : &TheArrangPlay()) {
  // One static set of dialogs serves the views that are given no other. The view only points at it
  // and must not delete it.
  static CDataViweDialogs dataDialogs;
  dialogs_ = &dataDialogs;
  setObjectName("IntegralView");
  // Without tracking, Qt sends move events only while a button is held, and the hover would not
  // follow the pointer.
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  horizontalScrollBar()->setRange(0, 0);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CIntegralView::~CIntegralView() {
  if (m_pFindDialog) {
    // Closing emits finished, whose handler uses this view and the renderer. The disconnect has to
    // come first so that the handler does not run during destruction.
    m_pFindDialog->disconnect(this);
    m_pFindDialog->close();
  }
  // The renderer is shared: a board made for another pane before this one
  // goes (a group switch) has bound it to its own desks, which stay.
  if (!r_->owner || r_->owner == this) {
    r_->FreeDesks();
    r_->owner = nullptr;
  }
}

// The view uses the pointer for its own checks and the renderer gets the same one. SetPlayReseat
// passes it on again, so a shared renderer takes the dialogs of the view bound last.
void CIntegralView::SetDialogs(CBoardDialogs* dialogs) {
  dialogs_ = dialogs;
  r_->dialogs = dialogs;
}

// ---- binding and rebuilding ----

void CIntegralView::SetPlayReseat(CMainDataSever* m) {
  // Full rebind to a data set. The skin is settled before the desks are built, the client
  // rectangle is set before they are placed, and the scroll range follows the layout because it
  // depends on the content height.
  r_->pData = m;
  r_->dialogs = dialogs_;
  r_->owner = this;
  const fGroup* g = r_->Group();
  // Buttons taken away for a multi-game group come back with a reload.
  if (buttonsRemoved_ && !r_->MultiGame()) r_->skinPath.clear();
  const std::string skin = CArrangPlay::SkinFileFor(g);
  // Tables have four seats for ToopType 3 and two otherwise, also when there is no group. A change
  // of seat count empties skinPath, so the skin is loaded afresh just as it is for the removed
  // buttons.
  const int seats = g && g->ToopType == 3 ? 4 : 2;
  if (r_->seatCount != seats) r_->skinPath.clear();
  r_->LoadSkin(skin);
  buttonsRemoved_ = false;
  if (r_->MultiGame()) {
    // Results of multi-game pairings go through the per-game grid.
    for (SeatLayout& s : r_->seats) {
      s.Victory.image = QImage();
      s.Fail.image = QImage();
    }
    buttonsRemoved_ = true;
  }
  r_->BuildDesks();
  // The old tip described a player on a desk that has just been replaced.
  viewport()->setToolTip(QString());
  tip_.clear();
  r_->client = viewport()->rect();
  r_->LayoutDesks();
  UpdateScrollSizes();
  r_->RenderDeskLayer();
  // Remembers the style the desks were drawn in; RefreshAllShow compares against it.
  m_nShownStyle = g ? g->bXhIco : 0;
  viewport()->update();
}

// Rebuilds the desk list but keeps the bound data, the skin and the client rectangle. Use
// SetPlayReseat when one of those changes.
void CIntegralView::PlayDisk() {
  r_->BuildDesks();
  viewport()->setToolTip(QString());
  tip_.clear();
  r_->LayoutDesks();
  UpdateScrollSizes();
  r_->RenderDeskLayer();
  viewport()->update();
}

// Keeps the desk list and only places and renders it again, so the hovered player's tip can stay.
void CIntegralView::PlayUpdate() {
  r_->LayoutDesks();
  UpdateScrollSizes();
  r_->RenderDeskLayer();
  viewport()->update();
}

// Frees the desks and drops the tip that described a player on one of them; layout and scroll
// range are then worked out for what remains.
void CIntegralView::DeletcDeskImage() {
  r_->FreeDesks();
  viewport()->setToolTip(QString());
  tip_.clear();
  r_->RenderDeskLayer();
  r_->LayoutDesks();
  UpdateScrollSizes();
}

void CIntegralView::RefreshAllShow() {
  const fGroup* g = r_->Group();
  // Does nothing while bXhIco still equals the style last drawn. A new style redraws the desks
  // where they stand, without a new layout.
  if (!g || g->bXhIco == m_nShownStyle) return;
  r_->RedrawAll();
  r_->RenderDeskLayer();
  viewport()->update();
  m_nShownStyle = g->bXhIco;
}

// Needs a finished layout. With content 2000 high, a viewport of 600 and desks of 90, the range is
// 0 to 1400, the page step 200 and the single step 50. Content that fits gives a maximum of 0.
// Setting the range can clamp the bar's value, so scrollY is read back at the end.
void CIntegralView::UpdateScrollSizes() {
  const int total = r_->ContentHeight();
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, std::max(0, total - viewport()->height()));
  bar->setPageStep(std::max(1, total / 10));
  bar->setSingleStep(std::max(1, (r_->deskHeight + 10) / 2));
  r_->scrollY = bar->value();
}

// Carries a scroll offset set by the renderer, as after ScrollIntoView, over to the scroll bar.
// The bar clamps the value to its range, so it is read back to keep the two equal.
void CIntegralView::Refresh() {
  if (verticalScrollBar()->value() != r_->scrollY) {
    verticalScrollBar()->setValue(r_->scrollY);
    r_->scrollY = verticalScrollBar()->value();
  }
  r_->RenderDeskLayer();
  viewport()->update();
}

// A number that matches no desk leaves selection and scroll position alone. Otherwise the renderer
// selects the desk and moves scrollY, and Refresh brings the scroll bar along.
void CIntegralView::SetSeleDisk(int number) {
  DeskItem* d = r_->DeskByNumber(number);
  if (!d) return;
  r_->SelectDesk(d, 0);
  r_->ScrollIntoView(d);
  Refresh();
}

// Returns 0 when no data is bound or the renderer refuses the player; the second argument is
// unused. The scroll range is updated before Refresh, since the bar would clamp a new offset to
// the old range.
int CIntegralView::AddPlay(player* p, int) {
  if (!r_->pData) return 0;
  const int ok = r_->AddLatePlayer(p);
  if (ok) {
    UpdateScrollSizes();
    Refresh();
  }
  return ok;
}

// Returns 1 when the caller may go on and 0 after naming an open game of an earlier round. Groups
// with BpType above 0 are not checked.
int CIntegralView::AttorneyRounds() {
  const fGroup* g = r_->Group();
  CMainDataSever* m = r_->pData;
  if (!g || !m || g->BpType > 0) return 1;
  // The pairing counts every round before the current one: the first table
  // of the earliest round that lacks a result is named.
  const int current = m->CurBout;
  int round = 0, table = 0;
  // Walks entrants in individual layouts and teams otherwise. The inner loop stops at the first
  // row of the current round or later, so it relies on the rows being in rising Bout order.
  for (player* p = r_->IndividualLayout() ? m->PlayerHead : m->TroopHead; p; p = p->next)
    for (const Rival* x = p->RivalHead; x && x->Bout < current; x = x->next) {
      if (x->Seat <= 0 || x->result != RESULT_NONE) continue;
      // Keeps the lowest round, and within it the lowest table. Open games met as round 3 table 2,
      // round 2 table 7 and round 2 table 5 end as round 2, table 5.
      if (!round || x->Bout < round || (x->Bout == round && x->Seat < table)) {
        round = x->Bout;
        table = x->Seat;
      }
    }
  if (!round) return 1;
  ui::MessageBox(pf::Format(pf::LoadStr(71850).c_str(), round, table));
  return 0;
}

// Looks at earlier rounds first, then at the current desks. Returns 1 when the caller may go on;
// an open desk is selected and scrolled into view before the message names it.
int CIntegralView::AttorneyDisk() {
  const fGroup* g = r_->Group();
  if (!g) return 1;
  if (!AttorneyRounds()) return 0;
  DeskItem* d = r_->FirstOpenDesk();
  if (!d) return 1;
  SetSeleDisk(d->d.number);
  // A bye table has one entrant (or the bye placeholder as the other): the
  // organiser is told it is the bye and where its result is given.
  player* bye = nullptr;
  // Only two-seat tables are searched for a bye. The last test is true when exactly one seat is
  // filled: with seat 0 empty and a player in seat 1, that player has the bye.
  if (r_->seatCount == 2) {
    player* a = d->SeatPlayer(0);
    player* b = d->SeatPlayer(1);
    if (a && b && pairing::IsNullPlayer(b)) bye = a;
    else if (a && b && pairing::IsNullPlayer(a)) bye = b;
    else if (!a != !b) bye = a ? a : b;
  }
  const bool points = g->BpType <= 0;
  std::string text;
  // The item named is the one the desk's menu holds for a result.
  if (bye)
    text = pf::Format(pf::LoadStr(points ? 71817 : 71818).c_str(), d->d.number, bye->name.c_str(),
                      bye->name.c_str(), pf::LoadStr(WinOnMenu(*r_) ? 64604 : 64621).c_str());
  else
    text = pf::Format(pf::LoadStr(points ? 32801 : 32800).c_str(), d->d.number);
  // With BpType 0 or below an open desk stops the caller. Otherwise the message is a question, and
  // Yes returns 1 to go on regardless.
  if (points) {
    ui::MessageBox(text);
    return 0;
  }
  return ui::MessageBox(text, "", MB_YESNO) == IDYES ? 1 : 0;
}

int CIntegralView::PointsPlay() { return r_->PointsPlay(); }

// The caller holds only the disk embedded in a DeskItem, so the list is searched by address for
// the item around it. If none matches, the renderer is given a null desk.
int CIntegralView::EditPlay(disk* d, unsigned char seat) {
  DeskItem* desk = nullptr;
  for (DeskItem* x = r_->first; x && !desk; x = x->d.next)
    if (&x->d == d) desk = x;
  const int res = r_->EditSeatPlayer(desk, seat);
  if (res == 1) emit editPlayer(r_->last ? r_->last->d.number : 0);
  viewport()->update();
  return res;
}

// ---- Find ----

void CIntegralView::OnFind() {
  // One find dialog exists at a time; asking again brings it to the front.
  if (m_pFindDialog) {
    m_pFindDialog->raise();
    return;
  }
  m_bFindStyle = true;
  if (!hasFocus()) viewport()->update();
  m_pFindDialog = new CFindDialog(this);
  m_pFindDialog->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on close, so the pointer has to be cleared here. Otherwise the next
  // OnFind would raise a destroyed dialog.
  connect(m_pFindDialog, &QDialog::finished, this, [this] {
    m_pFindDialog = nullptr;
    r_->ResetFind();
    if (m_bFindStyle) {
      m_bFindStyle = false;
      viewport()->update();
    }
  });
  m_pFindDialog->show();
}

bool CIntegralView::OnFindNext(const QString& text, bool matchCase, bool wholeWord, bool down) {
  const bool found = r_->FindNext(text.toStdString(), matchCase, wholeWord, down);
  // Runs whether or not there was a match, so the view shows whatever selection and offset the
  // search left.
  Refresh();
  return found;
}

// ---- pointer ----

int CIntegralView::HoveredSeat() const {
  // Seats count from 1, and 0 means that no seat is hovered. The field starts at bit 8, so a
  // masked value of 0x200 is seat 2, which HoveredPlayer looks up as index 1.
  return r_->hovered ? (r_->hovered->state & DESK_HOVSEAT_MASK) >> 8 : 0;
}

player* CIntegralView::HoveredPlayer() const {
  const int seat = HoveredSeat();
  return seat ? r_->hovered->SeatPlayer(seat - 1) : nullptr;
}

// The point is in viewport coordinates while desks are tested in content coordinates: y 40 at
// offset 300 is tested at 340. The position is stored even when TrackHover reports nothing to
// redo, because scrollContentsBy tests it again.
void CIntegralView::Hover(QPoint pt) {
  m_ptLastMouse = pt;
  if (!r_->TrackHover(pt + QPoint(0, r_->scrollY))) return;
  UpdateToolTip();
  const int part = r_->hovered ? r_->hovered->state & DESK_PART_MASK : 0;
  viewport()->setCursor(part ? Qt::PointingHandCursor : Qt::ArrowCursor);
  r_->RenderDeskLayer();
  viewport()->update();
}

// Builds the tip from the hovered player and the current round's row; a player without such a row
// shows 0 points.
void CIntegralView::UpdateToolTip() {
  tip_.clear();
  const fGroup* g = r_->Group();
  player* p = HoveredPlayer();
  if (!g || !p) {
    viewport()->setToolTip(QString());
    return;
  }
  const Rival* cur = p->CurRival;
  const float points = cur ? cur->integral : 0.0f;
  // Adds the current game to the stored balance: a balance of 1 becomes 2 with order 0 and 0 with
  // another order. A row whose rival is 1 does not count.
  const int surplus = p->ColorBalance + (cur && cur->rival != 1 ? (cur->order == 0 ? 1 : -1) : 0);
  std::string text;
  if (r_->IndividualLayout()) {
    const std::string sex = pf::LoadStr(p->sex ? 143 : 141);
    const std::string seed = pf::LoadStr(p->bSeeds ? 75 : 252);
    const std::string remark;  // the entrant record keeps no remark
    // The format strings are loaded at run time, so the arguments here must be kept in step with
    // their placeholders by hand. BpType 5 shows the team label and falls back to the player's
    // number when the label is empty.
    if (g->BpType == 5) {
      std::string label = r_->TeamLabel(p);
      if (label.empty()) label = pf::Format("%d", p->number);
      text = pf::Format(pf::LoadStr(62537).c_str(), label.c_str(), p->name.c_str(), sex.c_str(), p->troop.c_str(),
                        seed.c_str(), p->IDNumber.c_str(), remark.c_str(), double(points), p->RRating.c_str(),
                        p->warning, p->Move1Sum, p->Move2Sum, surplus, p->ColorRun);
    } else {
      text = pf::Format(pf::LoadStr(32784).c_str(), p->number, p->name.c_str(), sex.c_str(), p->troop.c_str(),
                        seed.c_str(), p->IDNumber.c_str(), remark.c_str(), double(points), p->RRating.c_str(),
                        p->warning, p->Move1Sum, p->Move2Sum, surplus, p->ColorRun);
    }
  } else {
    std::string members = pf::LoadStr(32786);
    // Adds one line per member with name and sex; entries without a player are passed over.
    for (diskplaer* m = p->MemberHead; m; m = m->next)
      if (m->pPlayer)
        members += " " + m->pPlayer->name + " " + pf::LoadStr(m->pPlayer->sex ? 143 : 141) + "\n";
    if (g->ToopType == 2)
      text = pf::Format(pf::LoadStr(62547).c_str(), p->number, p->troop.c_str(), double(points), double(p->IRating),
                        members.c_str(), p->warning, p->Move1Sum, p->Move2Sum, p->ColorRun);
    else
      text = pf::Format(pf::LoadStr(32789).c_str(), p->number, p->troop.c_str(), double(points), members.c_str(),
                        p->warning, p->Move1Sum, p->Move2Sum, p->ColorRun);
  }
  // Over a button, the button's hint replaces the player text built above. The part codes are
  // those mouseReleaseEvent acts on.
  switch (r_->hovered->state & DESK_PART_MASK) {
    case 1: text = pf::LoadStr(32783); break;
    case 2: text = pf::LoadStr(32791); break;
    case 3: text = pf::LoadStr(r_->IndividualLayout() ? 32781 : 32792); break;
    case 5:
      text = pf::LoadStr((!r_->IndividualLayout() || g->ToopType == 3 || r_->MultiGame()) ? 32794 : 32793);
      break;
    default: break;
  }
  tip_ = QString::fromStdString(text);
  viewport()->setToolTip(tip_);
}

void CIntegralView::mouseMoveEvent(QMouseEvent* e) { Hover(e->position().toPoint()); }

void CIntegralView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
  // The hover is brought up to date first, since SelectHovered works from it and a press need not
  // follow a move event.
  Hover(e->position().toPoint());
  if (r_->SelectHovered()) r_->ScrollIntoView(r_->selected);
  m_ptLastMouse = e->position().toPoint();
  // If ScrollIntoView changed the offset, the scroll bar moves here and scrollContentsBy tests the
  // hover again, as the desk may have left the pointer.
  Refresh();
}

void CIntegralView::mouseReleaseEvent(QMouseEvent* e) {
  // The button acts on release, and only while the selected desk is still the hovered one. Moving
  // to another desk before letting go therefore cancels the click.
  if (e->button() != Qt::LeftButton || !r_->selected || r_->selected != r_->hovered || !r_->CanEdit()) return;
  switch (r_->selected->state & DESK_PART_MASK) {
    case 1: OnCommand(ID_BOARD_WIN); break;
    case 2: OnCommand(ID_BOARD_LOSS); break;
    case 3: OnCommand(ID_BOARD_EDIT); break;
    case 5: OnCommand(ID_BOARD_DRAW); break;
    default: break;
  }
}

void CIntegralView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !r_->pData || !r_->CanEdit() || !r_->selected) return;
  if (!(r_->selected->state & DESK_SELSEAT_MASK)) return;
  static constexpr int kAction[] = {ID_BOARD_WIN, ID_BOARD_LOSS, ID_BOARD_DRAW, ID_BOARD_EDIT};
  // MoustTwo picks the command by its position in kAction: 0 is a win, 1 a loss, 2 a draw and 3 an
  // edit. Other values make a double click do nothing.
  const int mode = r_->pData->MoustTwo;
  if (mode >= 0 && mode <= 3) OnCommand(kAction[mode]);
}

void CIntegralView::wheelEvent(QWheelEvent* e) {
  QScrollBar* bar = verticalScrollBar();
  bar->setValue(bar->value() + (e->angleDelta().y() > 0 ? -bar->singleStep() : bar->singleStep()));
  QAbstractScrollArea::wheelEvent(e);
  viewport()->update();
}

// The desks are rendered again at the new offset instead of being shifted. The pointer stays still
// while desks move under it, so the hover is tested again at its last position.
void CIntegralView::scrollContentsBy(int, int) {
  r_->scrollY = verticalScrollBar()->value();
  r_->TrackHover(m_ptLastMouse + QPoint(0, r_->scrollY));
  r_->RenderDeskLayer();
  viewport()->update();
}

void CIntegralView::paintEvent(QPaintEvent* e) {
  QPainter p(viewport());
  r_->Paint(p, e->rect());
}

void CIntegralView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  m_bInitialised = true;
}

// The layout depends on the client rectangle, so that is set first. No update is requested,
// because Qt sends a paint event after a resize.
void CIntegralView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  r_->client = viewport()->rect();
  r_->LayoutDesks();
  UpdateScrollSizes();
  r_->RenderDeskLayer();
}

void CIntegralView::keyPressEvent(QKeyEvent* e) {
  QScrollBar* bar = verticalScrollBar();
  switch (e->key()) {
    case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Arrow keys move the selection instead of scrolling, so they are not passed to the base
      // class. The flag lets focusOutEvent take the focus back if it is lost; a target of 0 means
      // there is no desk to go to.
      m_bKeepFocus = true;
      if (const int n = r_->ArrowTarget(e->key())) SetSeleDisk(n);
      return;
    }
    default: QAbstractScrollArea::keyPressEvent(e);
  }
}

void CIntegralView::focusOutEvent(QFocusEvent* e) {
  QAbstractScrollArea::focusOutEvent(e);
  // The flag is cleared before the focus is taken back, so one loss of focus is undone and the
  // following one stands.
  if (m_bKeepFocus) {
    m_bKeepFocus = false;
    setFocus();
  }
}

// ---- the menu and its commands ----

bool CIntegralView::DialogFor(int id) const {
  // Tells whether a command can be carried out now. CreateContextMenu greys entries by it, and
  // DrawOrResults asks again before it opens a dialog. Commands not listed need no dialog and
  // pass.
  const fGroup* g = r_->Group();
  auto has = [&](CBoardDialogs::Dialog d) { return dialogs_ && dialogs_->Has(d); };
  // The pair sitting out a card round takes no result of any kind.
  const bool results = !r_->SitOutDesk(r_->hovered);
  switch (id) {
    case ID_BOARD_WIN:
    case ID_BOARD_LOSS:
    case ID_BOARD_DOUBLEWIN:
    case ID_BOARD_DOUBLELOSS:
    case ID_BOARD_FORFEIT:
    case ID_BOARD_WITHDRAW:
      return results;
    case ID_BOARD_EDIT: return has(r_->IndividualLayout() ? CBoardDialogs::kPlayEdit : CBoardDialogs::kRoopPlayerEdit);
    case ID_BOARD_GAMESCORE: return results && has(CBoardDialogs::kInputScre);
    case ID_BOARD_LIVE: return has(CBoardDialogs::kRefreeMess);
    case ID_BOARD_CLOCK: return has(CBoardDialogs::kChessColock);
    // The order of these tests mirrors the branches of DrawOrResults; change both together. A
    // single-game pairing needs no dialog, since its draw is stored directly.
    case ID_BOARD_DRAW:
      if (!g) return false;
      // The sitting-out pair has no deal to score.
      if (g->BpType == 6) return has(CBoardDialogs::kPkRepeatSults) && results;
      if (g->ToopType == 1) return has(CBoardDialogs::kRootDiskResults);
      if (g->ToopType == 2 || g->ToopType == 3) return has(CBoardDialogs::kPkInpuScore);
      return !r_->MultiGame() || has(CBoardDialogs::kRootDiskResults);
    case ID_BOARD_DATASHEET: return false;
    default: return true;
  }
}

// Returns null without a group or when editing is not allowed. Otherwise the caller deletes the
// menu.
QMenu* CIntegralView::CreateContextMenu(QWidget* parent) {
  const fGroup* g = r_->Group();
  if (!g || !r_->CanEdit()) return nullptr;
  auto* menu = new QMenu(parent);
  menu->setObjectName("BoardMenu");
  DeskItem* d = r_->hovered;
  if (!d) {
    Fill(menu, 64602, kPopup2);
  } else if (WinOnMenu(*r_)) {
    Fill(menu, 64600, kPopup0);
  } else if (!r_->IndividualLayout() && g->ToopType == 2) {
    Fill(menu, 64603, kPopup4);
  } else {
    Fill(menu, 64601, kPopup1);
  }
  std::vector<int> grey;
  if (g->BpType > 0) grey.insert(grey.end(), {32771, 32777, 32778, 32787});
  // A round already done is closed to these two commands unless EditSeat is set: with doneBout 4,
  // round 4 is below 5 and greys them, while round 5 does not.
  if (r_->pData->CurBout < g->doneBout + 1 && !r_->pData->EditSeat) grey.insert(grey.end(), {32777, 32778});
  // These commands need a seat under the pointer. An id may enter the list more than once without
  // harm, as the list is only searched.
  if (!HoveredSeat()) grey.insert(grey.end(), {32772, 32773, 32774, 32786, 32776, 32771, 32778, 32783, 32784});
  for (QAction* a : menu->actions()) {
    const int id = a->data().toInt();
    if (!id) continue;
    const bool off = std::find(grey.begin(), grey.end(), id) != grey.end() || !DialogFor(id);
    a->setEnabled(!off);
  }
  return menu;
}

void CIntegralView::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = CreateContextMenu(this);
  if (!menu) return;
  QAction* a = menu->exec(e->globalPos());
  // The action belongs to the menu, so its id is read before the menu is deleted. The command runs
  // after that.
  const int id = a ? a->data().toInt() : 0;
  delete menu;
  if (id) OnCommand(id);
}

// Commands that can change results or seating go through m_resultScope when one is set, so its
// owner can do work around them; the change happens only if the scope calls the function. Other
// commands run at once.
void CIntegralView::OnCommand(int id) {
  switch (id) {
    case ID_BOARD_WIN: case ID_BOARD_LOSS: case ID_BOARD_DOUBLEWIN: case ID_BOARD_DOUBLELOSS:
    case ID_BOARD_FORFEIT: case ID_BOARD_WITHDRAW: case ID_BOARD_DRAW: case ID_BOARD_CLEAR:
    case ID_BOARD_GAMESCORE: case ID_BOARD_SWAPDESK: case ID_BOARD_SWAPSEAT: case ID_BOARD_EDIT:
      if (m_resultScope) {
        // The view may be gone when the command returns: the scope is the
        // caller's copy.
        const auto scope = m_resultScope;
        scope([this, id] { RunCommand(id); });
        return;
      }
      break;
    default: break;
  }
  RunCommand(id);
}

void CIntegralView::RunCommand(int id) {
  if (!r_->pData || !r_->Group()) return;
  DeskItem* d = r_->hovered;
  const int seat = HoveredSeat();
  // A result refused, asked off or not stored changes nothing: the
  // standings are not worked out (and stored) again for it.
  auto result = [&](int code) { return d && seat && r_->SetResult(d, seat, code) != 0; };
  // In this switch a return means that nothing changed and skips both the redraw and the signal,
  // while a break goes on to them.
  switch (id) {
    case ID_BOARD_WIN:
      if (!result(CODE_WIN)) return;
      break;
    case ID_BOARD_LOSS:
      if (!result(CODE_LOSS)) return;
      break;
    case ID_BOARD_DOUBLEWIN:
      if (!result(CODE_DOUBLE_WIN)) return;
      break;
    case ID_BOARD_DOUBLELOSS:
      if (!result(CODE_DOUBLE_LOSS)) return;
      break;
    case ID_BOARD_FORFEIT:
      if (!result(CODE_FORFEIT)) return;
      break;
    case ID_BOARD_WITHDRAW:
      if (!result(CODE_WITHDRAW)) return;
      break;
    case ID_BOARD_DRAW: {
      // The board may be gone when the results dialog returns.
      QPointer<CIntegralView> self(this);
      if (d && seat) DrawOrResults(d, seat);
      // The QPointer turns null when the view is destroyed, so returning here keeps the code below
      // from touching its members.
      if (!self) return;
      break;
    }
    case ID_BOARD_CLEAR:
      if (!d || !r_->ClearDesk(d, seat)) return;
      break;
    case ID_BOARD_GAMESCORE:
      if (d) GameScore(d);
      break;
    case ID_BOARD_EDIT:
      // A new member order takes the desk's board results; a new start
      // number may move places that go by it.
      if (!d || !seat || r_->EditSeatPlayer(d, seat) != 1) return;
      break;
    case ID_BOARD_SWAPDESK:
      if (!d || !r_->SwapDesks(d, r_->selected)) return;
      break;
    case ID_BOARD_SWAPSEAT: {
      DeskItem* sel = r_->selected;
      // The selected seat starts at bit 3: seat 2 is held as 16, and 16 >> 3 gives 2. A right
      // press leaves the selection alone, so one seat is chosen by a left click and the menu is
      // opened on the other.
      const int selSeat = sel ? (sel->state & DESK_SELSEAT_MASK) >> 3 : 0;
      if (!r_->SwapSeats(d, seat, sel, selSeat)) return;
      break;
    }
    case ID_BOARD_RATINGSHEET:
    case ID_BOARD_NAMECARD:
      if (player* p = HoveredPlayer()) {
        if (id == ID_BOARD_RATINGSHEET) emit printRatingSheet(p->id);
        else emit printNameCard(p->id);
      }
      break;
    case ID_BOARD_CHECK: CheckArrangement(); break;
    case ID_BOARD_FIND: OnFind(); break;
    case ID_BOARD_LIVE:
      if (d) RefereeLive(d);
      break;
    case ID_BOARD_CLOCK:
      if (d && dialogs_ && dialogs_->Has(CBoardDialogs::kChessColock))
        dialogs_->SetChessColock(&d->d, m_pRefereeList, r_->pData);
      break;
    default: return;
  }
  r_->RenderDeskLayer();
  viewport()->update();
  // Lists the same ids as OnCommand; a new command that changes results belongs in both.
  switch (id) {
    case ID_BOARD_WIN: case ID_BOARD_LOSS: case ID_BOARD_DOUBLEWIN: case ID_BOARD_DOUBLELOSS:
    case ID_BOARD_FORFEIT: case ID_BOARD_WITHDRAW: case ID_BOARD_DRAW: case ID_BOARD_CLEAR:
    case ID_BOARD_GAMESCORE: case ID_BOARD_SWAPDESK: case ID_BOARD_SWAPSEAT: case ID_BOARD_EDIT:
      emit resultsChanged();
      break;
    default: break;
  }
}

// A board without desks does not count as complete.
bool CIntegralView::RoundComplete() const { return r_->first && !r_->FirstOpenDesk(); }

void CIntegralView::DrawOrResults(DeskItem* d, int seat) {
  fGroup* g = r_->Group();
  CMainDataSever* m = r_->pData;
  // Saves the entrants of the desk in one transaction, and their members too unless memberMode is
  // negative. The first failed save ends both loops and the commit is skipped.
  auto saveAll = [&](int memberMode) {
    CDbTransaction tx(*m->pDateBise);
    bool ok = tx.Active();
    for (int i = 0; i < r_->seatCount && ok; ++i) {
      player* p = d->SeatPlayer(i);
      if (!p) continue;
      ok = m->SavePlay(p, 0) != 0;
      if (memberMode >= 0)
        for (diskplaer* x = p->MemberHead; x && ok; x = x->next)
          if (x->pPlayer) ok = m->SavePlay(x->pPlayer, static_cast<unsigned char>(memberMode)) != 0;
    }
    if (ok) tx.Commit();
  };
  if (g->BpType == 6 || g->ToopType == 1) {
    if (g->BpType == 6) {
      if (DialogFor(ID_BOARD_DRAW) && dialogs_->PkRepeatSults(&d->d, m, this) == IDOK) r_->DrawDesk(d);
      return;
    }
    if (DialogFor(ID_BOARD_DRAW) &&
        dialogs_->RootDiskResults(d->SeatPlayer(0), d->SeatPlayer(1), g, &m->HotKey, m, this) == IDOK) {
      saveAll(2);
      r_->DrawDesk(d);
    }
    return;
  }
  if (g->ToopType == 2 || g->ToopType == 3) {
    if (!DialogFor(ID_BOARD_DRAW) || dialogs_->ShowPkInpuScore(g->bXhIco, &d->d, &m->PkScoreGrade) != 1) return;
    CDbTransaction tx(*m->pDateBise);
    bool ok = tx.Active();
    for (int i = 0; i < r_->seatCount && ok; ++i) {
      player* p = d->SeatPlayer(i);
      if (!p || !p->CurRival) continue;
      ok = m->SavePlay(p, 0) != 0;
      int n = 0;
      // The pair's jf, result and rival are copied to its first two members, so a jf of 12 gives
      // each of them a score of 12. A member without a current row is skipped but still counts
      // towards the two.
      for (diskplaer* x = p->MemberHead; x && ok && n < 2; x = x->next, ++n) {
        player* mem = x->pPlayer;
        if (!mem || !mem->CurRival) continue;
        mem->CurRival->score = p->CurRival->jf;
        mem->CurRival->result = p->CurRival->result;
        mem->CurRival->rival = p->CurRival->rival;
        ok = m->SavePlay(mem, 2) != 0;
      }
    }
    if (ok) tx.Commit();
    r_->DrawDesk(d);
    return;
  }
  if (r_->MultiGame()) {
    if (DialogFor(ID_BOARD_DRAW) &&
        dialogs_->RootDiskResults(d->SeatPlayer(0), d->SeatPlayer(1), g, &m->HotKey, m, this) == IDOK) {
      saveAll(-1);
      r_->DrawDesk(d);
    }
    return;
  }
  // Only this last path uses the seat; the others take their results for the whole table.
  r_->SetResult(d, seat, CODE_DRAW);
}

void CIntegralView::GameScore(DeskItem* d) {
  CMainDataSever* m = r_->pData;
  if (!dialogs_ || !dialogs_->Has(CBoardDialogs::kInputScre)) return;
  const fGroup* g = r_->Group();
  // A card table of a fixed number of deals scores what its deals give: a
  // table score is taken only when it is theirs. (A multi-game pairing's
  // score is its match points, typed apart from its games.)
  const bool dealt = g && g->BpType == 6;
  const CArrangPlay::TableGames games = dealt ? r_->GamesOf(d) : CArrangPlay::TableGames{};
  Rival* rows[2] = {nullptr, nullptr};
  // Keeps score and result as they were before the dialog, so that a refused entry can be put
  // back.
  float was[2][2] = {};
  for (int i = 0; i < 2 && dealt; ++i) {
    player* p = d->SeatPlayer(i);
    rows[i] = p ? p->CurRival : nullptr;
    if (!rows[i]) continue;
    was[i][0] = rows[i]->score;
    was[i][1] = rows[i]->result;
  }
  const int open = games.count - games.entered;
  if (dialogs_->ShowInputScre(&d->d, m->TroopHead, r_->Group()) != 1) return;
  // With 4 deals and 3 entered, open is 1 and a table score is refused whatever it is. With none
  // open and deal points of 3 and 1, only 3:1 passes, and 2:2 is put back with the other message.
  if (dealt && rows[0] && rows[1] &&
      (open > 0 || rows[0]->score != games.points[0] || rows[1]->score != games.points[1])) {
    // The typed score is read from the rows, so the text has to be made before they are restored.
    const std::string typed = pf::FormatG(rows[0]->score) + ":" + pf::FormatG(rows[1]->score);
    for (int i = 0; i < 2; ++i) {
      rows[i]->score = was[i][0];
      rows[i]->result = static_cast<unsigned char>(was[i][1]);
    }
    const std::string text =
        open > 0 ? pf::Format(pf::LoadStr(71855).c_str(), d->d.number, open, typed.c_str())
                 : pf::Format(pf::LoadStr(71856).c_str(), d->d.number,
                              pf::FormatG(games.points[0]).c_str(), pf::FormatG(games.points[1]).c_str(),
                              typed.c_str());
    ui::MessageBox(text, "", MB_OK | MB_ICONWARNING);
    return;
  }
  // Both sides are saved in one transaction, so neither score is stored without the other. The
  // desk is redrawn only after a successful commit.
  CDbTransaction tx(*m->pDateBise);
  bool ok = tx.Active();
  for (int i = 0; i < 2 && ok; ++i)
    if (player* p = d->SeatPlayer(i)) ok = m->SavePlay(p, 0) != 0;
  if (ok && tx.Commit()) r_->DrawDesk(d);
}

// Stops at the first desk marked bRepeat and selects it, so further ones show up only when the
// check is run again.
void CIntegralView::CheckArrangement() {
  for (DeskItem* d = r_->first; d; d = d->d.next)
    if (d->d.bRepeat) {
      SetSeleDisk(d->d.number);
      ui::MessageBox(pf::Format(pf::LoadStr(32802).c_str(), d->d.number));
      return;
    }
  ui::MessageBox(pf::LoadStr(32804));
}

void CIntegralView::RefereeLive(DeskItem* d) {
  if (!m_pRefereeList) {
    ui::MessageBox(pf::LoadStr(64635));
    return;
  }
  if (!r_->IndividualLayout()) {
    ui::MessageBox(pf::LoadStr(64636));
    return;
  }
  // The first arrangement whose Seat equals the desk number is used. The last message is reached
  // only when none matches.
  for (RefereeArrange* a : *m_pRefereeList)
    if (a && a->Seat == d->d.number) {
      if (dialogs_ && dialogs_->Has(CBoardDialogs::kRefreeMess))
        dialogs_->RefreeMess(r_->Group(), a, d->SeatPlayer(0), d->SeatPlayer(1), this,
                             GetProgramDir() + "/htm/RefreeMess.html", "TestWebCom.WebComCtrl");
      return;
    }
  ui::MessageBox(pf::LoadStr(64637));
}
