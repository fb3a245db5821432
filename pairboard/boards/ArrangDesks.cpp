// The desks of the round: building them, laying them out, the pointer, the
// keys and Find.
#include <QString>
#include <algorithm>
#include <map>

#include "pairboard/ArrangPlay.h"
#include "pairboard/BoardImages.h"
#include "platform/folders.h"
#include "platform/format.h"

// Turns the seatings held in pData into a doubly linked list of desks, gives each a place in
// content coordinates, and maps points, keys and search text back to desks. BuildDesks comes
// first, then LayoutDesks, since hit testing, scrolling and arrow movement read the rectangles and
// column count it sets. Hover and selection live as bits in each desk's state. A change to those
// bits is followed by DrawDesk, which composes that desk's picture anew, and RenderDeskLayer then
// carries it into the visible layer.
CArrangPlay::CArrangPlay() {
  const std::string bk = GetProgramDir() + "/img/bk.jpg";
  background = pb::BoardImage(bk);
  framePath = GetProgramDir() + "/img/index_0.png";
  LoadFrameImage();
  LoadSkin(GetProgramDir() + "/img/disk1.ini");
}

CArrangPlay::~CArrangPlay() { FreeDesks(); }

// Created on first use and held by pointer, so its destructor does not run at program exit.
CArrangPlay& TheArrangPlay() {
  static CArrangPlay* one = new CArrangPlay;
  return *one;
}

fGroup* CArrangPlay::Group() const {
  return pData && pData->pSysParameter ? pData->pSysParameter->pCurGroup : nullptr;
}

// Chooses which list seats are read from: PlayerHead when true, TroopHead when false. BuildDesks
// and FindSeatPlayer both ask here, so they search the same entrants. Having no group counts as
// individual.
bool CArrangPlay::IndividualLayout() const {
  const fGroup* g = Group();
  return !g || (g->ToopType != 1 && g->ToopType != 2) || g->BpType == 5;
}

bool CArrangPlay::MultiGame() const {
  const fGroup* g = Group();
  return g && (g->BpType == 0 || g->BpType == 1) && g->ToopType == 0 && g->Match.Multibureau > 0;
}

// With doneBout 3, round 4 can be edited, while round 3 can be edited only when EditScore is set.
// A non-null group already implies a non-null pData.
bool CArrangPlay::CanEdit() const {
  const fGroup* g = Group();
  if (!g || g->BoutExit || pData->Lock) return false;
  return pData->CurBout >= g->doneBout + 1 || pData->EditScore;
}

// Boards count from 1 and seats from 0. With four seats a board covers two tables: board 3 has
// table 5 at seats 0 and 1, and table 6 at seats 2 and 3, each with order 0 and 1.
void CArrangPlay::TableOf(int board, int i, int& table, short& order) const {
  if (seatCount == 4) {
    table = i < 2 ? 2 * board - 1 : 2 * board;
    order = static_cast<short>(i % 2);
  } else {
    table = board;
    order = static_cast<short>(i);
  }
}

player* CArrangPlay::FindSeatPlayer(int board, int seat) const {
  if (!pData) return nullptr;
  int table;
  short order;
  TableOf(board, seat, table, order);
  for (player* p = IndividualLayout() ? pData->PlayerHead : pData->TroopHead; p; p = p->next) {
    const Rival* r = p->CurRival;
    if (r && r->result != RESULT_OUT && r->Seat == table && r->order == order) return p;
  }
  return nullptr;
}

// Selection, hover and the Find position point into the list, so they are dropped together with
// the desks they would otherwise dangle on.
void CArrangPlay::FreeDesks() {
  while (first) {
    DeskItem* n = first->d.next;
    delete first;
    first = n;
  }
  last = nullptr;
  selected = hovered = nullptr;
  ResetFind();
}

int CArrangPlay::Count() const {
  int n = 0;
  for (DeskItem* d = first; d; d = d->d.next) ++n;
  return n;
}

DeskItem* CArrangPlay::DeskByNumber(int number) const {
  for (DeskItem* d = first; d; d = d->d.next)
    if (d->d.number == number) return d;
  return nullptr;
}

void CArrangPlay::BuildDesks() {
  FreeDesks();
  // Cleared before the early return, so that without a group the count agrees with the empty list.
  deskCount = 0;
  const fGroup* g = Group();
  if (!pData || !g) return;
  int count = IndividualLayout() ? pData->PlayerInSum : pData->TroopInSum;
  // The field is rounded up to a power of two, so 5 entrants are given places for 8. The places
  // left over become seats with a null player.
  if (g->BpType == 3) {
    int n = 1;
    while (n < count) n <<= 1;
    count = n;
  }
  // Rounds up: 7 entrants at two seats a desk need 4 desks, the last one partly filled.
  const int desks = count / seatCount + (count % seatCount ? 1 : 0);
  const bool partial = count % seatCount != 0;

  // Who sits where, in one pass over the list (the first record wins, as a
  // search from the head would find it).
  std::map<std::pair<int, int>, player*> at;
  for (player* p = IndividualLayout() ? pData->PlayerHead : pData->TroopHead; p; p = p->next) {
    const Rival* r = p->CurRival;
    if (r && r->result != RESULT_OUT) at.emplace(std::make_pair(r->Seat, int(r->order)), p);
  }

  ui::ProgressBar& bar = pData->ProgressCtrl;
  bar.SetRange(0, desks);
  bar.SetStep(1);
  bar.SetPos(0);
  bar.Show(true);
  for (int k = 1; k <= desks; ++k) {
    auto* desk = new DeskItem;
    desk->d.number = k;
    for (int i = 0; i < seatCount; ++i) {
      auto* link = new diskplaer;
      int table;
      short order;
      TableOf(k, i, table, order);
      auto it = at.find({table, int(order)});
      link->pPlayer = it == at.end() ? nullptr : it->second;
      LinkTail(desk->d.head, desk->d.tail, link);
    }
    // A partly filled last desk is not compared and simply gets no repeat mark.
    if (partial && k == desks) desk->d.bRepeat = 0;
    else pData->ComparisonDisk(&desk->d);
    // Composed when it comes into view (RenderDeskLayer).
    desk->d.prev = last;
    if (last) last->d.next = desk; else first = desk;
    last = desk;
    bar.StepIt();
  }
  bar.Show(false);
  deskCount = static_cast<unsigned short>(desks);
}

// The width is taken as at least one cell, which keeps the gap from going negative and the columns
// at one or more. With 1000 pixels and cells of 210 there are 4 columns and a gap of (1000 - 840)
// / 5 = 32.
void CArrangPlay::LayoutDesks() {
  const int cell = deskWidth + 2 * margin;
  const int wc = std::max(client.width(), cell);
  columns = static_cast<unsigned short>(std::max(1, wc / cell));
  gap = static_cast<unsigned short>(columns == 1 ? 0 : (wc - cell * columns) / (columns + 1));
  rows = static_cast<unsigned short>((Count() + columns - 1) / columns);
  PlaceDesks();
}

void CArrangPlay::PlaceDesks() {
  int idx = 0;
  for (DeskItem* d = first; d; d = d->d.next, ++idx) {
    const int r = idx / columns, c = idx % columns;
    d->left = gap + 2 + c * (gap + 4 + deskWidth);
    d->top = r * (deskHeight + 10) + 5;
    d->right = d->left + deskWidth;
    d->bottom = d->top + deskHeight;
  }
}

int CArrangPlay::ContentHeight() const { return (deskHeight + 10) * rows; }

// Packs the hit into one number: the part in the low three bits, the seat plus one in the next
// three, and DESK_HOVERED. The point must be in content coordinates, as scrollY is not applied
// here. Zero means no desk.
int CArrangPlay::HitTest(QPoint pt, DeskItem** out) const {
  *out = nullptr;
  for (DeskItem* d = first; d; d = d->d.next) {
    if (!d->Rect().contains(pt)) continue;
    *out = d;
    int code = DESK_HOVERED;
    const QPoint local = pt - QPoint(d->left, d->top);
    for (size_t k = 0; k < seats.size(); ++k)
      if (seats[k].Rect.ToQRect().contains(local)) {
        code += 8 * static_cast<int>(k + 1);
        break;
      }
    if (CanEdit()) {
      // A card pair sitting out alone has no result to set: no win or loss
      // button there.
      const bool results = !SitOutDesk(d);
      // 1 is Victory, 2 is Fail, 3 is Edit and 5 is the draw button, the same numbers ComposeSeat
      // and DrawDesk test when highlighting.
      int part = 0;
      for (const SeatLayout& s : seats) {
        if (results && !s.Victory.image.isNull() && s.Victory.Holds(local)) part = 1;
        else if (results && !s.Fail.image.isNull() && s.Fail.Holds(local)) part = 2;
        else if (!s.Edit.image.isNull() && s.Edit.Holds(local)) part = 3;
        if (part) break;
      }
      if (!part && results && !drawButton.image.isNull() && drawButton.Holds(local)) part = 5;
      code += part;
    }
    return code;
  }
  return 0;
}

bool CArrangPlay::TrackHover(QPoint pt) {
  DeskItem* desk = nullptr;
  const int code = HitTest(pt, &desk);
  // Moves the seat from bits 3-5 of the hit code to bits 8-10 of the state, because bits 3-5 there
  // hold the selected seat. Seat index 1 arrives as 16 and is stored as 512.
  const unsigned short bits =
      static_cast<unsigned short>((code & (DESK_HOVERED | DESK_PART_MASK)) | (((code >> 3) & 7) << 8));
  bool changed = false;
  if (desk && (desk->state & DESK_HOVER_BITS) != bits) {
    desk->state = static_cast<unsigned short>((desk->state & ~DESK_HOVER_BITS) | bits);
    DrawDesk(desk);
    changed = true;
  }
  if (hovered && hovered != desk) {
    hovered->state &= static_cast<unsigned short>(~DESK_HOVER_BITS);
    DrawDesk(hovered);
    changed = true;
  }
  hovered = desk;
  return changed;
}

// Copies the hovered seat down into the selection bits. With nothing hovered, the old selection is
// cleared.
bool CArrangPlay::SelectHovered() {
  bool changed = false;
  if (hovered) {
    const unsigned short sel =
        static_cast<unsigned short>(DESK_SELECTED | (((hovered->state & DESK_HOVSEAT_MASK) >> 8) << 3));
    if ((hovered->state & DESK_SELECT_BITS) != sel) {
      hovered->state = static_cast<unsigned short>((hovered->state & ~DESK_SELECT_BITS) | sel);
      DrawDesk(hovered);
      changed = true;
    }
  }
  if (selected && selected != hovered) {
    selected->state &= static_cast<unsigned short>(~DESK_SELECT_BITS);
    DrawDesk(selected);
    changed = true;
  }
  selected = hovered;
  return changed;
}

// The seat counts from 1, and 0 selects the desk without a seat. A null desk only clears the
// selection.
void CArrangPlay::SelectDesk(DeskItem* desk, int seat) {
  if (selected && selected != desk) {
    selected->state &= static_cast<unsigned short>(~DESK_SELECT_BITS);
    DrawDesk(selected);
  }
  selected = desk;
  if (!desk) return;
  desk->state = static_cast<unsigned short>((desk->state & ~DESK_SELECT_BITS) | DESK_SELECTED | ((seat & 7) << 3));
  DrawDesk(desk);
}

bool CArrangPlay::ScrollIntoView(const DeskItem* desk) {
  if (!desk) return false;
  const int old = scrollY;
  if (desk->top < scrollY) scrollY = desk->top - 5;
  else if (scrollY + client.height() < desk->bottom) scrollY = desk->bottom - client.height() + 5;
  // Desk 1 starts at 5, so scrolling up to it gives exactly 0; the clamp also covers a desk whose
  // bottom lies above the client height.
  scrollY = std::max(0, scrollY);
  return scrollY != old;
}

// Returns the desk number to go to, or 0 for no move. Without a selection, movement starts from
// desk 1.
int CArrangPlay::ArrowTarget(int key) const {
  const int n = Count();
  if (n == 0) return 0;
  const int number = selected ? selected->d.number : 1;
  const int cols = std::max<int>(1, columns);
  // Rows counted from 0: desk 1 .. cols is row 0.
  const int row = (number - 1) / cols;
  switch (key) {
    case Qt::Key_Left: return number - 1 > 0 ? number - 1 : 0;
    case Qt::Key_Up: return row > 0 ? number - cols : 0;
    case Qt::Key_Right: return number < n ? number + 1 : 0;
    // A short last row is reached by clamping: with 4 columns and 10 desks, Down from 7 gives 10
    // rather than 11.
    case Qt::Key_Down: return row < rows ? std::min(number + cols, n) : 0;
    default: return 0;
  }
}

void CArrangPlay::ResetFind() {
  findFrom_ = nullptr;
  findSeat_ = -1;
}

bool CArrangPlay::FindNext(const std::string& text, bool matchCase, bool wholeWord, bool down) {
  // Every field in search order: a desk's seats, then its number.
  struct Field {
    DeskItem* desk;
    int seat;  // -1: the desk number
  };
  std::vector<Field> fields;
  auto addDesk = [&](DeskItem* d) {
    const int n = d->SeatCount();
    if (down)
      for (int i = 0; i < n; ++i) fields.push_back({d, i});
    else
      for (int i = n - 1; i >= 0; --i) fields.push_back({d, i});
    // The number follows the seats in both directions; only the seat order is reversed when
    // searching upwards.
    fields.push_back({d, -1});
  };
  if (down)
    for (DeskItem* d = first; d; d = d->d.next) addDesk(d);
  else
    for (DeskItem* d = last; d; d = d->d.prev) addDesk(d);
  if (fields.empty()) return false;

  size_t start = 0;
  bool fromMatch = false;
  if (findFrom_) {
    for (size_t k = 0; k < fields.size(); ++k)
      if (fields[k].desk == findFrom_ && fields[k].seat == findSeat_) {
        // May equal the field count after a match on the last field; the modulo in the search loop
        // wraps it to the beginning.
        start = k + 1;
        fromMatch = true;
        break;
      }
  }
  // Without an earlier match the search begins after the selected desk's number, so that desk's
  // own fields are tried last.
  if (!fromMatch && selected) {
    for (size_t k = 0; k < fields.size(); ++k)
      if (fields[k].desk == selected && fields[k].seat == -1) start = k + 1;
  }

  const QString needle = matchCase ? QString::fromStdString(text) : QString::fromStdString(text).toUpper();
  auto matches = [&](const std::string& field) {
    const QString f = matchCase ? QString::fromStdString(field) : QString::fromStdString(field).toUpper();
    return wholeWord ? f == needle : f.contains(needle);
  };
  auto hit = [&](const Field& f) {
    if (f.seat < 0) return matches(pf::Format("%d", f.desk->d.number));
    const player* p = f.desk->SeatPlayer(f.seat);
    return p && (matches(pf::Format("%d", p->number)) || matches(p->name) || matches(p->troop));
  };
  // From the start to the end, then once more from the other end.
  for (size_t n = 0; n < fields.size(); ++n) {
    // Each field is tried once, the previous match last, so a sole match is found again instead of
    // being reported as missing.
    const Field& f = fields[(start + n) % fields.size()];
    if (!hit(f)) continue;
    findFrom_ = f.desk;
    findSeat_ = f.seat;
    SelectDesk(f.desk, f.seat < 0 ? 0 : f.seat + 1);
    ScrollIntoView(f.desk);
    // SelectDesk only recomposes desk pictures; the layer must be rendered to take them up, along
    // with any new scroll position.
    RenderDeskLayer();
    return true;
  }
  // A failed search drops the selection and the remembered place, so the next one starts from the
  // first field.
  SelectDesk(nullptr);
  ResetFind();
  RenderDeskLayer();
  return false;
}
