// Writing only the rows a change moved: the entrants' rows and round records
// as they were before it, compared with what they hold after it.
#include <algorithm>
#include <cstring>

#include "PlayerInternal.h"
#include "matchedit/RoundResults.h"
#include "platform/parallel.h"

namespace {

// The entrants a save of the whole group covers, in its order.
template <class Each>
void EachSaved(CMainDataSever& dm, Each&& each) {
  const fGroup* g = PlayersImpl::CurGroup(&dm);
  if (PlayersImpl::TeamEntrants(g)) {
    for (player* t = dm.TroopHead; t; t = t->next) {
      if (t->id <= 0) continue;
      each(t);
      for (diskplaer* d = t->MemberHead; d; d = d->next)
        if (d->pPlayer && d->pPlayer->id > 0) each(d->pPlayer);
    }
  } else {
    for (player* p = dm.PlayerHead; p; p = p->next)
      if (p->id > 0) each(p);
  }
}

// Below a few hundred entrants a part handed to another thread costs more
// than it saves.
constexpr size_t kMinPart = 250;

// The one of `n` taken `items` whose `of` is `key`: looked for first where
// the walk is in step (`next`, then moved past it), else from the start, the
// walk going on in step from there. Null when it was not taken.
template <class T, class C, class Key>
T* InStep(T* items, size_t n, Key C::*of, const void* key, size_t& next) {
  if (next < n && items[next].*of == key) return &items[next++];
  for (size_t i = 0; i < n; ++i)
    if (items[i].*of == key) {
      next = i + 1;
      return &items[i];
    }
  return nullptr;
}

}  // namespace

namespace me {

// The columns of a round record's row whose values moved since the take
// (numbers of points compared by their bytes, as a save would store them).
unsigned SavedRows::Changed(const Round& a, const Rival* r, bool rival) {
  auto differs = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) != 0; };
  unsigned c = 0;
  if (a.seat != r->Seat) c |= PlayersImpl::kRivalSeat;
  if (rival && a.rival != r->rival) c |= PlayersImpl::kRivalRival;
  if (differs(a.integral, r->integral)) c |= PlayersImpl::kRivalIntegral;
  if (a.order != r->order) c |= PlayersImpl::kRivalOrder;
  if (a.result != r->result) c |= PlayersImpl::kRivalResult;
  if (a.warning != r->warning) c |= PlayersImpl::kRivalWarning;
  if (differs(a.jf, r->jf)) c |= PlayersImpl::kRivalJf;
  if (differs(a.score, r->score)) c |= PlayersImpl::kRivalScore;
  if (a.move != r->move) c |= PlayersImpl::kRivalMove;
  if (a.stored != r->compositor) c |= PlayersImpl::kRivalCompositor;
  return c;
}

void SavedRows::Take(CMainDataSever& dm) {
  Release();
  entrantRows_ = roundRows_ = placesStored_ = lowered_ = 0;
  placesIndexed_ = entrantsCompared_ = false;
  taken_list_.reserve(size_t(dm.PlayerSum) + dm.TroopSum);
  EachSaved(dm, [&](player* p) { taken_list_.push_back(Entrant{p, 0, 0, 0, 0, 0}); });
  // Each part packs its entrants into buffers of its own, kept for the next
  // take: a take before every stored result costs no allocation per entrant.
  const size_t slices = pf::PartCount(taken_list_.size(), kMinPart);
  if (slices_.size() < slices) slices_.resize(slices);
  pf::InParts(taken_list_.size(), slices, [&](size_t s, size_t begin, size_t end) {
    Slice& slice = slices_[s];
    slice.rows.reserve((end - begin) * 512);
    for (size_t i = begin; i < end; ++i) {
      Entrant& e = taken_list_[i];
      const player* p = e.p;
      e.slice = s;
      e.rowAt = slice.rows.size();
      PlayersImpl::PackRow(&dm, p, slice.rows);
      e.rowSize = slice.rows.size() - e.rowAt;
      e.roundsAt = slice.rounds.size();
      for (const Rival* r = p->RivalHead; r; r = r->next)
        slice.rounds.push_back(Round{r, r->id, r->Seat, r->result, r->order, r->rival, r->warning, r->move,
                                     r->compositor, r->Bout, r->integral, r->jf, r->score, r->compositor});
      e.roundsSize = slice.rounds.size() - e.roundsAt;
    }
  });
  taken_ = true;
}

Rival* SavedRows::PutBackRound(const player* p, int bout) const {
  for (const Entrant& e : taken_list_) {
    if (e.p != p) continue;
    const Round* taken = RoundsOf(e);
    for (size_t i = 0; i < e.roundsSize; ++i) {
      const Round& was = taken[i];
      if (was.bout != bout) continue;
      for (Rival* r = p->RivalHead; r; r = r->next)
        if (r == was.r) {
          r->Seat = was.seat;
          r->result = static_cast<unsigned char>(was.result);
          r->order = static_cast<short>(was.order);
          r->rival = static_cast<unsigned short>(was.rival);
          r->warning = static_cast<unsigned char>(was.warning);
          r->move = static_cast<unsigned char>(was.move);
          r->compositor = was.compositor;
          r->integral = was.integral;
          r->jf = was.jf;
          r->score = was.score;
          return r;
        }
    }
    return nullptr;
  }
  return nullptr;
}

void SavedRows::Release() {
  places_ = nullptr;
  placesIndexed_ = entrantsCompared_ = false;
  placesStored_ = lowered_ = 0;
  taken_list_.clear();
  live_.clear();
  for (Slice& slice : slices_) {
    slice.rows.clear();
    slice.rounds.clear();
  }
  taken_ = false;
}

bool SavedRows::ColumnsOnly(const RoundMove* moves, size_t n) {
  return std::all_of(moves, moves + n, [](const RoundMove& m) { return m.columns && m.id > 0; });
}

void SavedRows::RoundMoves(player* p, const Entrant* e, std::vector<RoundMove>& out) const {
  const Round* const taken = e ? RoundsOf(*e) : nullptr;
  const size_t takenCount = e ? e->roundsSize : 0;
  size_t k = 0;
  for (Rival* r = p->RivalHead; r; r = r->next) {
    const Round* was = InStep(taken, takenCount, &Round::r, r, k);
    if (was && was->id == r->id && was->bout == r->Bout && r->id > 0) {
      if (const unsigned columns = Changed(*was, r)) out.push_back(RoundMove{r, columns, r->id});
    } else {
      out.push_back(RoundMove{r, 0, r->id});
    }
  }
}

int SavedRows::StorePlaces(CMainDataSever& dm, int bout) {
  CDateBise* db = dm.pDateBise;
  if (!db || !db->pConn) return 1;
  if (!places_) {
    places_ = db->pConn->Kept("UPDATE [Rival] SET [compositor]=? WHERE([id]=? AND [playid]=? AND [Bout]=?)");
    if (!places_) {
      // SaveChanged writes them, and reports what fails.
      db->pConn->ClearErrors();
      return 1;
    }
  }
  // The records taken, by round, in the order of their rows in the file,
  // found once a take: each entrant of the list now in step with those
  // taken, as SaveChanged finds them (an entrant gone since is never
  // touched), and each of its records with the record taken.
  if (!placesIndexed_) {
    placesIndexed_ = true;
    for (auto& round : placeIndex_) round.clear();
    size_t next = 0;
    EachSaved(dm, [&](player* p) {
      const Entrant* e = InStep(taken_list_.data(), taken_list_.size(), &Entrant::p, p, next);
      if (!e) return;
      Round* const taken = slices_[e->slice].rounds.data() + e->roundsAt;
      size_t k = 0;
      for (const Rival* r = p->RivalHead; r; r = r->next) {
        Round* was = InStep(taken, e->roundsSize, &Round::r, r, k);
        if (!was || was->id != r->id || was->bout != r->Bout || r->id <= 0 || r->Bout < 0) continue;
        const size_t round = static_cast<size_t>(r->Bout);
        if (placeIndex_.size() <= round) placeIndex_.resize(round + 1);
        std::vector<PlaceMove>& of = placeIndex_[round];
        if (of.empty()) of.reserve(taken_list_.size());
        of.push_back(PlaceMove{was, r, r->id, p->id});
      }
    });
    for (auto& round : placeIndex_)
      std::sort(round.begin(), round.end(), [](const PlaceMove& x, const PlaceMove& y) { return x.id < y.id; });
  }
  if (bout <= 0 || static_cast<size_t>(bout) >= placeIndex_.size()) return 1;
  PlayersImpl::UpBoutBatch batch(&dm);
  bool wrote = false;
  const std::vector<PlaceMove>& moves = placeIndex_[static_cast<size_t>(bout)];
  // The records taken and the records now lie far apart in memory, in
  // another order than the rows': each is asked for a few rows ahead.
  constexpr size_t kAhead = 8;
  auto ask = [](const void* at, size_t bytes) {
    for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(static_cast<const char*>(at) + b);
  };
  for (size_t i = 0; i < std::min(kAhead, moves.size()); ++i) {
    ask(moves[i].was, sizeof(Round));
    ask(moves[i].r, sizeof(Rival));
  }
  places_->BindInt(4, bout);
  for (size_t i = 0; i < moves.size(); ++i) {
    if (i + kAhead < moves.size()) {
      ask(moves[i + kAhead].was, sizeof(Round));
      ask(moves[i + kAhead].r, sizeof(Rival));
    }
    const PlaceMove& m = moves[i];
    // A record with more than its place moved is written once, whole, by
    // SaveChanged. (Its rival column is not read here: the standings
    // beside may be marking byes.)
    if (Changed(*m.was, m.r, false) != PlayersImpl::kRivalCompositor) continue;
    places_->BindInt(1, m.r->compositor);
    places_->BindInt(2, m.id);
    places_->BindInt(3, m.playid);
    if (!places_->RunKeepingValues()) {
      db->ReportErrors(places_->Sql());
      batch.Discard();
      lowered_ = 0;
      return 0;
    }
    // A row gone or moved is left to SaveChanged, which stores the whole
    // record.
    if (places_->Changes() > 0) {
      m.was->stored = m.r->compositor;
      ++placesStored_;
      wrote = true;
    }
  }
  places_->Reset();
  if (wrote) PlayersImpl::NoteRivalBout(&dm, bout);
  if (batch.Flush(&lowered_)) return 1;
  batch.Discard();
  lowered_ = 0;
  return 0;
}

void SavedRows::ListLive(CMainDataSever& dm) {
  // Each entrant of the list now is found among those taken, in the same
  // order; one that was not (a record added meanwhile) has nothing to
  // compare with. Only the records in the list are looked at: a record
  // taken and gone since is never touched.
  size_t next = 0;
  live_.clear();
  live_.reserve(taken_list_.size());
  EachSaved(dm, [&](player* p) {
    // Out of step (a record gone), the walk goes on in step from the next.
    const Entrant* e = InStep(taken_list_.data(), taken_list_.size(), &Entrant::p, p, next);
    live_.push_back(Live{p, e, {0, 0}, false, false, 0, 0, 0});
  });
}

void SavedRows::CompareRow(CMainDataSever& dm, Live& l) const {
  if (!dm.pDateBise || !dm.pDateBise->pConn || !l.e || l.p->photo.bFlag || l.p->id <= 0) return;
  PlayersImpl::RowColumns changed;
  l.diffed = PlayersImpl::DiffColumns(&dm, l.p, RowOf(*l.e), changed);
  l.changed[0] = changed.bits[0];
  l.changed[1] = changed.bits[1];
}

void SavedRows::CompareEntrants(CMainDataSever& dm) {
  ListLive(dm);
  pf::InParts(live_.size(), pf::PartCount(live_.size(), kMinPart), [&](size_t, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) CompareRow(dm, live_[i]);
  });
  entrantsCompared_ = true;
}

int SavedRows::SaveChanged(CMainDataSever& dm) {
  CDateBise* db = dm.pDateBise;
  if (!db) return 0;
  entrantRows_ = 0;
  roundRows_ = placesStored_;
  placesStored_ = 0;
  PlayersImpl::SaveStatements kept;
  bool prepared = false;
  auto statements = [&]() -> PlayersImpl::SaveStatements* {
    if (!prepared) {
      prepared = true;
      if (!kept.Prepare(db)) return nullptr;
    }
    return kept.player.IsReady() ? &kept : nullptr;
  };
  // The entrants' rows (unless CompareEntrants has compared them) and
  // their round records are compared side by side (reading only); what
  // moved is then written here, in list order.
  const bool rowsCompared = entrantsCompared_;
  entrantsCompared_ = false;
  if (!rowsCompared) ListLive(dm);
  const size_t slices = pf::PartCount(live_.size(), kMinPart);
  if (moves_.size() < slices) moves_.resize(slices);
  pf::InParts(live_.size(), slices, [&](size_t s, size_t begin, size_t end) {
    std::vector<RoundMove>& moves = moves_[s];
    moves.clear();
    for (size_t i = begin; i < end; ++i) {
      Live& l = live_[i];
      if (!rowsCompared) CompareRow(dm, l);
      if (!l.diffed) continue;
      l.slice = s;
      l.movesAt = moves.size();
      RoundMoves(l.p, l.e, moves);
      l.movesSize = moves.size() - l.movesAt;
      l.columnsOnly = ColumnsOnly(moves.data() + l.movesAt, l.movesSize);
    }
  });
  PlayersImpl::UpBoutBatch batch(&dm);
  bool ok = true;
  std::vector<RoundMove> here;
  for (const Live& l : live_) {
    player* const p = l.p;
    // A row taken before is compared column by column and only what moved
    // is written; the rest is written whole.
    int wrote = -1;
    if (l.diffed) {
      PlayersImpl::RowColumns changed;
      changed.bits[0] = l.changed[0];
      changed.bits[1] = l.changed[1];
      wrote = PlayersImpl::WriteColumns(&dm, p, changed, kept);
      if (wrote == 0) {
        ok = false;
        break;
      }
    }
    const RoundMove* moves;
    size_t count;
    bool columnsOnly;
    if (wrote < 0) {
      if (!PlayersImpl::SavePlayer(&dm, p, 1, true, statements())) {
        ok = false;
        break;
      }
      wrote = 2;
      // The whole save may have given round records their rows: they are
      // compared after it.
      here.clear();
      RoundMoves(p, l.e, here);
      moves = here.data();
      count = here.size();
      columnsOnly = ColumnsOnly(moves, count);
    } else {
      moves = moves_[l.slice].data() + l.movesAt;
      count = l.movesSize;
      // Found with the moves, side by side.
      columnsOnly = l.columnsOnly;
    }
    if (wrote == 2) ++entrantRows_;
    // Moved columns of records that have their rows wait for the rows'
    // order: thousands of single-row updates cost far less walking the
    // file's pages in order than jumping from round to round for each
    // entrant. An entrant with a record stored whole keeps its records in
    // list order.
    if (columnsOnly) {
      for (size_t i = 0; i < count; ++i)
        inRowOrder_.push_back(ColumnsMove{p, moves[i].r, moves[i].columns, moves[i].id});
      continue;
    }
    for (size_t i = 0; i < count && ok; ++i) {
      Rival* const r = moves[i].r;
      const int stored = moves[i].columns ? PlayersImpl::StoreRivalColumns(&dm, p, r, moves[i].columns, kept)
                                          : PlayersImpl::StoreRival(&dm, p, r, nullptr, statements());
      if (!stored) {
        ok = false;
        break;
      }
      PlayersImpl::NoteRivalBout(&dm, r->Bout);
      ++roundRows_;
    }
    if (!ok) break;
  }
  if (ok) {
    std::sort(inRowOrder_.begin(), inRowOrder_.end(),
              [](const ColumnsMove& a, const ColumnsMove& b) { return a.id < b.id; });
    for (const ColumnsMove& m : inRowOrder_) {
      if (!PlayersImpl::StoreRivalColumns(&dm, m.p, m.r, m.columns, kept)) {
        ok = false;
        break;
      }
      PlayersImpl::NoteRivalBout(&dm, m.r->Bout);
      ++roundRows_;
    }
  }
  inRowOrder_.clear();
  if (ok) ok = batch.Flush(&lowered_);
  if (!ok) {
    // The caller rolls back, the mark with the rows.
    batch.Discard();
    lowered_ = 0;
  }
  return ok ? 1 : 0;
}

}  // namespace me
