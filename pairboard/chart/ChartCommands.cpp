// The table-style chart's commands: hover buttons and tooltips, the winner
// menu, setting a match's winner, quick entry of a round, recording a result
// with its final place and placement match, and editing an entrant. Every
// command writes its rows and entrants in one transaction.
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

#include "datastore/DateBise.h"
#include "eventsetup/ResultsInput.h"
#include "matchedit/DataViwe.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/RoundResults.h"
#include "matchedit/player.h"
#include "matchedit/records.h"
#include "pairboard/KnockoutResults.h"
#include "pairboard/MyEliminateView.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {

const QRgb kKey = qRgb(0, 128, 0);

// The left `w` x `h` of an image with its key-coloured pixels transparent.
QImage Keyed(const QImage& src, int w, int h) {
  QImage img = src.copy(0, 0, std::min(w, src.width()), std::min(h, src.height()))
                   .convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (kKey & 0xFFFFFF)) line[x] = 0;
  }
  return img;
}

// The chart's result commands, named as the bracket names its own.
enum : int { kStrSetWinner = 72118, kStrEnterResults = 72119 };

bool HasEntrant(const playerGrid* c) { return c && c->entrant; }

// A match whose winner can be chosen: both feeders there, one of them filled.
bool Decidable(const playerGrid* m) {
  return m && m->feeder[0] && m->feeder[1] && (m->feeder[0]->entrant || m->feeder[1]->entrant);
}

}  // namespace

// ---- helpers ----

fGroup* CMyEliminateView::Group() const {
  return dm_ && dm_->pSysParameter ? dm_->pSysParameter->pCurGroup : nullptr;
}

player* CMyEliminateView::EntrantList() const {
  fGroup* g = Group();
  if (!dm_) return nullptr;
  return g && g->ToopType == 1 ? dm_->TroopHead : dm_->PlayerHead;
}

bool CMyEliminateView::Locked() const { return dm_ && dm_->Lock; }

Rival* CMyEliminateView::RowFor(player* p, int bout) {
  for (Rival* r = p->RivalHead; r; r = r->next)
    if (r->Bout == bout) return r;
  auto* r = new Rival;
  r->Bout = static_cast<short>(bout);
  // In round order, before any record of a later round.
  Rival* after = p->RivalHead;
  while (after && after->Bout <= r->Bout) after = after->next;
  LinkBefore(p->RivalHead, p->RivalTail, r, after);
  return r;
}

void CMyEliminateView::Seat(playerGrid* cell, player* p) {
  cell->entrant = p;
  cell->row = nullptr;
  if (!p || !stage_ || cell->round > rounds_) return;
  cell->row = RowFor(p, stage_->firstRound + cell->round - 1);
  cell->row->Seat = cell->match;
  cell->row->order = cell->side;
  cell->row->result = 0;
}

int CMyEliminateView::PlacementStart() const {
  // Placement rounds come after the chart's own: an offset inside the chart
  // would wipe the results just recorded.
  const int first = stage_ ? stage_->firstRound : 1;
  return first + std::max<int>(stage_ ? stage_->placementOffset : 0, rounds_);
}

void CMyEliminateView::Rebuild() {
  ShowLayout();
  viewport()->update();
}

// ---- recording results ----

void CMyEliminateView::SetScore(playerGrid* cell, int kind) {
  player* e = cell ? cell->entrant : nullptr;
  if (!e || !dm_ || !stage_) return;
  const int N = slots_;
  auto halved = [N](int times) { return times >= 31 ? 0 : N >> times; };
  int offset = 0;
  if (kind == CHART_WIN) {
    const playerGrid* p = cell->parent;
    if (p && p->parent && p->parent->entrant && p->parent->entrant->id != e->id) offset = halved(p->round);
  } else {
    offset = halved(cell->round);
  }
  e->compositor = stage_->firstPlace + offset;
  if (Rival* row = cell->row) {
    float points = 0.0f;
    if (fGroup* g = Group(); g && kind != CHART_CLEARED) {
      const bool team = e->iType == 1, first = row->order == 0;
      if (kind == CHART_WIN) points = team ? g->victory_c : first ? g->victory : g->victory_h;
      if (kind == CHART_LOSS) points = team ? g->fail_c : first ? g->fail : g->fail_h;
      if (kind == CHART_DRAW) points = team ? g->deuce_c : first ? g->deuce : g->deuce_h;
    }
    row->result = static_cast<unsigned char>(kind);
    row->score = points;
    Write(e, row);
  }
  // The placement rounds are set afresh from this result.
  const int start = PlacementStart();
  for (Rival* r = e->RivalHead; r; r = r->next)
    if (r->Bout >= start && r->Seat != 0) {
      r->Seat = 0;
      r->score = 0.0f;
      r->result = 0;
      Write(e, r);
    }
  // The losers of tables 2k-1 and 2k meet at table k of their place's round.
  if (kind == CHART_LOSS && cell->row && cell->row->Seat > 0 && e->compositor > stage_->firstPlace + 1) {
    for (const ChartPlacement* c = placements_; c; c = c->next) {
      if (c->place != e->compositor) continue;
      const int t = cell->row->Seat;
      Rival* r = RowFor(e, c->round);
      r->Seat = t % 2 == 0 ? t / 2 : t / 2 + 1;
      r->order = static_cast<short>(t % 2 == 0 ? 1 : 0);
      r->result = 0;
      Write(e, r);
      break;
    }
  }
  // Within a store of results the store writes the entrant's row.
  if (!storing_) saved_ = dm_->SavePlay(e, 1) != 0 && saved_;
}

void CMyEliminateView::Write(player* e, Rival* r) {
  // Within a store of results the store writes what moved, once.
  if (!storing_) saved_ = dm_->SaveRival(e, r) != 0 && saved_;
}

bool CMyEliminateView::StoreResults(me::SavedRows* taken, const std::function<bool()>& change) {
  storing_ = true;
  const bool stored = bracket::StoreKnockoutChange(dm_, taken, change, [this] {
    // The file keeps what it held: so does the chart.
    dm_->LoadPlayrs();
    RefreshShow();
  });
  storing_ = false;
  if (stored) Rebuild();
  return stored;
}

bracket::EnteredMatch CMyEliminateView::EnteredAt(const playerGrid* side) const {
  const int first = stage_ ? stage_->firstRound : 1;
  bracket::EnteredMatch m;
  m.round = first + side->round - 1;
  m.table = side->match;
  for (int s = 0; s < 2; ++s) {
    const playerGrid* c = s == side->side ? side : FindPlayerGrid(side->round, side->match, s);
    if (!c || !c->entrant) continue;
    m.entrants[s] = c->entrant;
    if (c->row && c->row->Bout == m.round) m.results[s] = c->row->result;
  }
  return m;
}

bracket::PlayedOn CMyEliminateView::PlayedOnFrom(const playerGrid* side, std::vector<bracket::EnteredMatch>& lost,
                                                 playerGrid* next) const {
  const int first = stage_ ? stage_->firstRound : 1;
  bracket::PlayedOn on{first + side->round - 1, side->match, {}};
  for (playerGrid* x : PlayedFrom(next)) {
    lost.push_back(EnteredAt(x));
    on.later.emplace_back(first + x->round - 1, x->match);
  }
  return on;
}

std::unique_ptr<CDbTransaction> CMyEliminateView::BeginCommand() {
  saved_ = true;
  if (!dm_ || !dm_->pDateBise) return nullptr;
  return std::make_unique<CDbTransaction>(*dm_->pDateBise);
}

void CMyEliminateView::EndCommand(std::unique_ptr<CDbTransaction> tx) {
  if (tx && saved_ && tx->Commit()) {
    Rebuild();
    return;
  }
  // Something was not written: the file stays as it was, and the chart shows
  // it again from the file.
  if (tx) tx->Rollback();
  tx.reset();
  if (dm_) dm_->LoadPlayrs();
  RefreshShow();
}

void CMyEliminateView::Unseat(playerGrid* c, bool seatedOnly) {
  if (!c->row || (seatedOnly && !c->row->Seat)) return;
  c->row->result = 0;
  c->row->Seat = 0;
  SetScore(c, CHART_CLEARED);
}

void CMyEliminateView::EmptyAbove(playerGrid* from, player* e, bool seatedOnly) {
  for (playerGrid* p = from; p && e && p->entrant == e; p = p->parent) {
    Unseat(p, seatedOnly);
    p->entrant = nullptr;
    p->row = nullptr;
    ShowTabview(p);
  }
}

std::vector<playerGrid*> CMyEliminateView::PlayedFrom(playerGrid* cell) {
  std::vector<playerGrid*> out;
  for (playerGrid* x = cell; x && x->parent && x->parent->entrant; x = x->parent) out.push_back(x);
  return out;
}

void CMyEliminateView::ReopenFrom(playerGrid* cell) {
  for (playerGrid* x : PlayedFrom(cell)) {
    playerGrid* other = FindPlayerGrid(x->round, x->match, 1 - x->side);
    for (playerGrid* side : {x, other})
      if (side && side->entrant && side->row) SetScore(side, CHART_CLEARED);
  }
  for (playerGrid* p = cell->parent; p && p->entrant; p = p->parent) {
    Unseat(p, false);
    p->entrant = nullptr;
    p->row = nullptr;
    ShowTabview(p);
  }
}

void CMyEliminateView::InputFS(playerGrid* c, int side) {
  if (!c || side < 0 || side > 1 || !c->feeder[0] || !c->feeder[1] || !dm_) return;
  playerGrid* winner = c->feeder[side];
  playerGrid* loser = c->feeder[1 - side];
  // The winner the match has already: what he played since stands.
  if (c->entrant && c->entrant == winner->entrant) return;
  // A new winner replaces the result the match holds and takes back the
  // matches its players played since: asked first, or nothing changes.
  std::vector<bracket::EnteredMatch> lost{EnteredAt(winner)};
  const bracket::PlayedOn on = PlayedOnFrom(winner, lost, c);
  if (!bracket::AskEnteredResults(lost, {on}, pf::LoadStr(kStrSetWinner))) return;
  StoreResults(nullptr, [&] {
    ReopenFrom(c);
    // The old entrant leaves every later cell it had reached.
    EmptyAbove(c->parent, c->entrant, false);
    Unseat(c, false);
    Seat(c, winner->entrant);
    if (c->entrant) {
      SetScore(c, CHART_CLEARED);
      for (auto [f, kind] : {std::pair{winner, CHART_WIN}, std::pair{loser, CHART_LOSS}})
        if (f->entrant && f->row) {
          f->row->Seat = f->match;
          f->row->result = static_cast<unsigned char>(kind);
          SetScore(f, kind);
        }
      // The next match is decided already, for the other entrant.
      if (HasEntrant(c->parent)) SetScore(c, CHART_LOSS);
    }
    ShowTabview(c);
    return true;
  });
}

void CMyEliminateView::InputFSall() {
  fGroup* g = Group();
  if (hoverRound_ < 1 || !g || !stage_ || !dm_) return;
  quickRound_ = hoverRound_;
  const int first = stage_->firstRound;
  const int round = first + quickRound_ - 1;
  // The round's matches as the chart holds them before the dialog, which
  // stores what it is given: each side's result then.
  std::vector<bracket::EnteredMatch> held;
  std::vector<playerGrid*> matches;
  for (const auto& c : cells_)
    if (c->round == quickRound_ && c->side == 0) {
      matches.push_back(c.get());
      held.push_back(EnteredAt(c.get()));
    }
  // Taken once the round is current, within the change: the records that
  // makes (sat out) are stored with what is kept, and go again when nothing
  // is.
  me::SavedRows taken;
  // Each entrant of `c`'s match gets back the round's record as taken; when
  // `write`, it is written so, over what the dialog may have stored.
  auto putBack = [&](const playerGrid* c, bool write) {
    for (int s = 0; s < 2; ++s)
      if (const playerGrid* f = FindPlayerGrid(c->round, c->match, s); f && f->entrant)
        if (Rival* r = taken.PutBackRound(f->entrant, round); r && write) dm_->SaveRival(f->entrant, r);
  };
  StoreResults(&taken, [&] {
    bracket::CurrentForChange current(dm_, round);
    taken.Take(*dm_);
    const bool ok = resultsDialog ? resultsDialog(round)
                                  : CResultsInput(Title(), EntrantList(), dm_->TroopHead, g, dm_->ResultShow, round,
                                                  &dm_->HotKey, dm_, nullptr)
                                            .DoModal() == 1;
    if (!ok) {
      // Nothing entered: nothing is written either.
      for (playerGrid* c : matches) putBack(c, false);
      current.Undo();
      return false;
    }
    auto result = [round](const playerGrid* f) {
      const Rival* r = f && f->entrant ? f->entrant->CurRival : nullptr;
      return r && r->Bout == round ? int(r->result) : int(RESULT_NONE);
    };
    // A match whose entered result the dialog changes: its old result and
    // the later matches its winner played go, or the match keeps them.
    std::vector<playerGrid*> turned, cleared;
    std::vector<bracket::EnteredMatch> lost;
    std::vector<bracket::PlayedOn> playedOn;
    for (size_t i = 0; i < matches.size(); ++i) {
      playerGrid* c = matches[i];
      playerGrid* other = FindPlayerGrid(c->round, c->match, 1);
      playerGrid* next = c->parent;
      const bracket::EnteredMatch& was = held[i];
      if (next && next->entrant) {
        // The one who went on keeps the match unless the dialog gives it to
        // the other side or takes it from him; a table given no result keeps
        // what it holds.
        const playerGrid* went = other && other->entrant == next->entrant ? other : c;
        const playerGrid* stayed = went == c ? other : c;
        if (result(went) == RESULT_WIN) continue;
        if (result(went) == RESULT_NONE && result(stayed) != RESULT_WIN) {
          cleared.push_back(c);
          continue;
        }
      } else {
        // Undecided, or lost by both: the dialog replaces only what was
        // entered.
        if ((was.results[0] == RESULT_NONE || result(c) == was.results[0]) &&
            (was.results[1] == RESULT_NONE || result(other) == was.results[1]))
          continue;
      }
      turned.push_back(c);
      lost.push_back(was);
      if (next) playedOn.push_back(PlayedOnFrom(c, lost, next));
    }
    const bool replace = bracket::AskEnteredResults(lost, playedOn, pf::LoadStr(kStrEnterResults));
    // Whether anything entered moves: a match turned round, or a result
    // where the chart held none.
    bool moved = replace && !turned.empty();
    for (size_t i = 0; i < matches.size() && !moved; ++i) {
      playerGrid* c = matches[i];
      if (std::find(turned.begin(), turned.end(), c) != turned.end() ||
          std::find(cleared.begin(), cleared.end(), c) != cleared.end())
        continue;
      const playerGrid* other = FindPlayerGrid(c->round, c->match, 1);
      if ((c->entrant && result(c) != held[i].results[0]) || (other && other->entrant && result(other) != held[i].results[1]))
        moved = true;
    }
    if (!moved) {
      // Every match kept what it held: the file keeps every byte, whatever
      // the dialog had stored of the round, and memory the round as taken.
      for (playerGrid* c : matches) putBack(c, false);
      current.Undo();
      return false;
    }
    std::vector<player*> kept;
    auto keep = [&](playerGrid* c) {
      putBack(c, true);
      for (int s = 0; s < 2; ++s)
        if (const playerGrid* f = FindPlayerGrid(c->round, c->match, s); f && f->entrant) kept.push_back(f->entrant);
    };
    for (playerGrid* c : cleared) keep(c);
    for (playerGrid* c : turned) {
      if (!replace) keep(c);
      else if (c->parent && c->parent->entrant) ReopenFrom(c->parent);
    }
    for (player* e = EntrantList(); e; e = e->next) {
      Rival* row = e->CurRival;
      if (!row || row->Bout != round || row->Seat <= 0) continue;
      if (std::find(kept.begin(), kept.end(), e) != kept.end()) continue;
      playerGrid* cell = FindPlayerGrid(row->Bout - first + 1, row->Seat, row->order);
      if (!cell) continue;
      // A table without a result yet is left for later, not taken as a loss.
      if (row->result == RESULT_NONE) continue;
      playerGrid* parent = cell->parent;
      if (row->result == RESULT_WIN && parent && parent->entrant == e) {
        // Already on: the matches he played since stand.
        row->Seat = cell->match;
        SetScore(cell, CHART_WIN);
        continue;
      }
      EmptyAbove(cell->parent, e, true);
      if (row->result == RESULT_WIN && parent) {
        // Whoever held the next cell leaves it, whichever side came first.
        if (parent->entrant && parent->entrant != e) EmptyAbove(parent, parent->entrant, true);
        Seat(parent, e);
        SetScore(parent, CHART_CLEARED);
        row->Seat = cell->match;
        SetScore(cell, CHART_WIN);
        ShowTabview(parent);
      } else {
        // A knockout match has a winner: a draw counts as a loss.
        row->Seat = cell->match;
        SetScore(cell, CHART_LOSS);
      }
    }
    return true;
  });
}

int CMyEliminateView::EditPlay(player* e) {
  fGroup* g = Group();
  if (!e || !g) return 1;
  if (g->ToopType == 1) {
    const int r = editDialog ? editDialog(e) : DataViwe().ShowRoopPlayerEdit(e);
    if (r > 0)
      if (auto tx = BeginCommand()) {
        saved_ = dm_->SavePlay(e, 0) != 0;
        EndCommand(std::move(tx));
      }
    return 1;
  }
  const int old = e->number;
  const int type = dm_->pSysParameter ? dm_->pSysParameter->type : 0;
  const int r = editDialog ? editDialog(e)
                           : DataViwe().ShowPlayEdit(e, dm_->TroopHead, dm_->PlayerHead, dm_->LevelHead,
                                                     dm_->RatingHead, g->Match.eventType, type, g->ToopType,
                                                     g->BpType, 1, 1, g->doneBout < 0 ? 1 : 0);
  if (r != 1) return 1;
  auto tx = BeginCommand();
  if (!tx) return 1;
  saved_ = dm_->SavePlay(e, 0) != 0;
  // A number another entrant of the chart holds is swapped with it.
  player* swapped = nullptr;
  if (e->number != old)
    for (const auto& c : cells_)
      if (c->entrant && c->entrant != e && c->entrant->number == e->number) {
        swapped = c->entrant;
        swapped->number = old;
        saved_ = dm_->SavePlay(swapped, 0) != 0 && saved_;
        break;
      }
  for (const auto& c : cells_)
    if (c->entrant && (c->entrant == e || c->entrant == swapped)) ShowTabview(c.get());
  EndCommand(std::move(tx));
  return 1;
}

void CMyEliminateView::OnSuccessPlay(int side) {
  if (Decidable(hoverMatch_)) InputFS(hoverMatch_, side);
}

bool CMyEliminateView::SuccessPlayChecked(int side) const {
  if (!hoverMatch_ || side < 0 || side > 1) return false;
  const playerGrid* f = hoverMatch_->feeder[side];
  return f && f->entrant && hoverMatch_->entrant == f->entrant;
}

// ---- hit areas ----

QRect CMyEliminateView::WinnerArea(const playerGrid* c) const {
  const ChartSettings& s = settings;
  const int w = winImg_.width(), h = winImg_.height();
  if (s.direction == 1)
    return QRect(c->rect.left + s.cellW / 2 - w / 4, c->rect.bottom + s.cellGap / 2, w / 2, h);
  return QRect(c->rect.left - w / 2 - s.roundGap / 2, c->rect.top + s.cellH / 2 - h / 2, w / 2, h);
}

QRect CMyEliminateView::EditArea(const playerGrid* c) const {
  const int w = editImg_.width() / 2, h = editImg_.height();
  return QRect(c->rect.right - w, c->rect.bottom - h, w, h);
}

QRect CMyEliminateView::RoundLabelBox(int i) const {
  const ChartSettings& s = settings;
  const int sx = horizontalScrollBar()->value(), sy = verticalScrollBar()->value();
  if (s.direction == 1) {
    const int top = s.cellH + (rounds_ - i) * (s.cellH + s.cellGap) + header_ - sy;
    return QRect(0, top, 30, s.cellH + s.cellGap);
  }
  return QRect((i - 1) * (s.cellW + s.roundGap) - sx, header_ - 30, s.cellW + s.roundGap, 30);
}

QRect CMyEliminateView::QuickEntryArea(int i) const {
  const int w = quickImg_.width(), h = quickImg_.height();
  const QRect box = RoundLabelBox(i);
  if (settings.direction == 1) return QRect(30 - w, box.top(), w, h);
  return QRect(box.right() + 1 - w, header_ - h, w, h);
}

CMyEliminateView::Hit CMyEliminateView::FindPlayerPoint(QPoint pt) const {
  Hit hit;
  for (const auto& c : cells_) {
    if (WinnerArea(c.get()).contains(pt)) {
      hit.match = c.get();
      return hit;
    }
    if (QRect(QPoint(c->rect.left, c->rect.top), QPoint(c->rect.right - 1, c->rect.bottom - 1)).contains(pt)) {
      hit.cell = c.get();
      return hit;
    }
  }
  return hit;
}

// ---- the mouse ----

void CMyEliminateView::mouseMoveEvent(QMouseEvent* ev) {
  // While the data is locked the chart does not follow the mouse: no button,
  // tooltip or menu.
  if (Locked()) {
    if (hoverCell_ || hoverMatch_ || hoverRound_ || !tip_.empty()) {
      hoverCell_ = hoverMatch_ = nullptr;
      hoverRound_ = 0;
      tip_.clear();
      QToolTip::hideText();
      viewport()->unsetCursor();
      viewport()->update();
    }
    return;
  }
  const QPoint pt = ev->position().toPoint();
  const QPoint at = pt + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  std::string tip;
  int round = 0;
  for (int i = 1; i <= rounds_ && !round; ++i)
    if (RoundLabelBox(i).contains(pt)) round = i;
  if (round && QuickEntryArea(round).contains(pt)) tip = "快速登分";
  hoverRound_ = round;
  const bool band = pt.y() < header_ || (settings.direction == 1 && pt.x() < 30);
  if (!band) {
    const Hit hit = FindPlayerPoint(at);
    hoverMatch_ = hit.match;
    hoverCell_ = hit.cell;
    if (Decidable(hoverMatch_)) tip = "设置获胜进级成员";
    if (HasEntrant(hoverCell_) && EditArea(hoverCell_).contains(at)) tip = "编辑";
  }
  tip_ = tip;
  if (!tip.empty()) {
    QToolTip::showText(ev->globalPosition().toPoint(), QString::fromStdString(tip), viewport());
    viewport()->setCursor(Qt::PointingHandCursor);
  } else {
    QToolTip::hideText();
    viewport()->unsetCursor();
  }
  viewport()->update();
  QAbstractScrollArea::mouseMoveEvent(ev);
}

void CMyEliminateView::mouseReleaseEvent(QMouseEvent* ev) {
  if (Locked() || ev->button() != Qt::LeftButton) {
    QAbstractScrollArea::mouseReleaseEvent(ev);
    return;
  }
  const QPoint pt = ev->position().toPoint();
  const QPoint at = pt + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  if (playerGrid* m = hoverMatch_; m && m->round > 1) {
    const int base = 2 * m->match + m->side - 1;
    playerGrid* f0 = FindPlayerGrid(m->round - 1, base, 0);
    playerGrid* f1 = FindPlayerGrid(m->round - 1, base, 1);
    if (f0 && f1 && (f0->entrant || f1->entrant) && WinnerArea(m).contains(at)) {
      QMenu menu(this);
      menu.setObjectName("ChartWinnerMenu");
      menu.setTitle(QString::fromUtf8("设置获胜选手"));
      const playerGrid* feeders[] = {f0, f1};
      for (int side = 0; side < 2; ++side) {
        const player* e = feeders[side]->entrant;
        QAction* a = menu.addAction(QString::fromStdString(e ? e->name : "空"));
        a->setObjectName(QString::number(ID_CHART_WIN_SIDE0 + side));
        a->setData(ID_CHART_WIN_SIDE0 + side);
        a->setEnabled(e != nullptr);
        a->setCheckable(true);
        a->setChecked(SuccessPlayChecked(side));
      }
      const QPoint global = ev->globalPosition().toPoint();
      QAction* chosen = popupMenu ? popupMenu(menu, global) : menu.exec(global);
      if (chosen && chosen->isEnabled()) OnSuccessPlay(chosen->data().toInt() - ID_CHART_WIN_SIDE0);
    }
  }
  if (HasEntrant(hoverCell_) && EditArea(hoverCell_).contains(at)) EditPlay(hoverCell_->entrant);
  if (hoverRound_ > 0 && QuickEntryArea(hoverRound_).contains(pt)) InputFSall();
  QAbstractScrollArea::mouseReleaseEvent(ev);
}

void CMyEliminateView::scrollContentsBy(int, int) {
  hoverCell_ = nullptr;
  viewport()->update();
}

// ---- the buttons ----

void CMyEliminateView::LoadButtons() {
  const std::string img = pf::JoinPath(GetProgramDir(), "img");
  winImg_ = QImage(QString::fromStdString(pf::JoinPath(img, "sButt.bmp")));
  editImg_ = QImage(QString::fromStdString(pf::JoinPath(img, "EditButt.bmp")));
  quickImg_ = QImage(QString::fromStdString(pf::JoinPath(img, "editor.bmp")));
}

void CMyEliminateView::PaintButtons(QPainter& p, int sx, int sy) const {
  if (Locked()) return;
  const QPoint scroll(sx, sy);
  if (Decidable(hoverMatch_) && !winImg_.isNull()) {
    const QRect r = WinnerArea(hoverMatch_).translated(-scroll);
    p.drawImage(r.topLeft(), Keyed(winImg_, r.width(), r.height()));
  }
  if (HasEntrant(hoverCell_) && !editImg_.isNull()) {
    const QRect r = EditArea(hoverCell_).translated(-scroll);
    p.drawImage(r.topLeft(), Keyed(editImg_, r.width(), r.height()));
  }
  if (hoverRound_ > 0 && !quickImg_.isNull()) {
    const QRect r = QuickEntryArea(hoverRound_);
    p.drawImage(r.topLeft(), Keyed(quickImg_, r.width(), r.height()));
  }
}
