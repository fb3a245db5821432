// Writing only the rows a change moved: the entrants' rows and round records
// as they were before it, compared with what they hold after it.
#include <cstring>

#include "PlayerInternal.h"
#include "matchedit/RoundResults.h"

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

}  // namespace

namespace me {

// The columns of a round record's row whose values moved since the take
// (numbers of points compared by their bytes, as a save would store them).
unsigned SavedRows::Changed(const Round& a, const Rival* r) {
  auto differs = [](float x, float y) { return std::memcmp(&x, &y, sizeof(float)) != 0; };
  unsigned c = 0;
  if (a.seat != r->Seat) c |= PlayersImpl::kRivalSeat;
  if (a.rival != r->rival) c |= PlayersImpl::kRivalRival;
  if (differs(a.integral, r->integral)) c |= PlayersImpl::kRivalIntegral;
  if (a.order != r->order) c |= PlayersImpl::kRivalOrder;
  if (a.result != r->result) c |= PlayersImpl::kRivalResult;
  if (a.warning != r->warning) c |= PlayersImpl::kRivalWarning;
  if (differs(a.jf, r->jf)) c |= PlayersImpl::kRivalJf;
  if (differs(a.score, r->score)) c |= PlayersImpl::kRivalScore;
  if (a.move != r->move) c |= PlayersImpl::kRivalMove;
  if (a.compositor != r->compositor) c |= PlayersImpl::kRivalCompositor;
  return c;
}

void SavedRows::Take(CMainDataSever& dm) {
  Release();
  entrantRows_ = roundRows_ = 0;
  // One buffer for all rows and one for all round records: a take before
  // every stored result costs no allocation per entrant.
  const size_t entrants = size_t(dm.PlayerSum) + dm.TroopSum;
  taken_list_.reserve(entrants);
  rows_.reserve(entrants * 512);
  EachSaved(dm, [&](player* p) {
    Entrant& e = taken_list_.emplace_back();
    e.p = p;
    e.rowAt = rows_.size();
    PlayersImpl::PackRow(&dm, p, rows_);
    e.rowSize = rows_.size() - e.rowAt;
    e.roundsAt = rounds_.size();
    for (const Rival* r = p->RivalHead; r; r = r->next)
      rounds_.push_back(Round{r, r->id, r->Seat, r->result, r->order, r->rival, r->warning, r->move,
                              r->compositor, r->Bout, r->integral, r->jf, r->score});
    e.roundsSize = rounds_.size() - e.roundsAt;
  });
  taken_ = true;
}

Rival* SavedRows::PutBackRound(const player* p, int bout) const {
  for (const Entrant& e : taken_list_) {
    if (e.p != p) continue;
    for (size_t i = e.roundsAt; i < e.roundsAt + e.roundsSize; ++i) {
      const Round& was = rounds_[i];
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
  taken_list_.clear();
  rows_.clear();
  rounds_.clear();
  taken_ = false;
}

int SavedRows::SaveChanged(CMainDataSever& dm) {
  CDateBise* db = dm.pDateBise;
  if (!db) return 0;
  entrantRows_ = roundRows_ = 0;
  // Each entrant taken is found again in the same order; one that was not
  // (a record added meanwhile) has nothing to compare with.
  size_t next = 0;
  PlayersImpl::SaveStatements kept;
  bool prepared = false;
  auto statements = [&]() -> PlayersImpl::SaveStatements* {
    if (!prepared) {
      prepared = true;
      if (!kept.Prepare(db)) return nullptr;
    }
    return kept.player.IsReady() ? &kept : nullptr;
  };
  PlayersImpl::UpBoutBatch batch(&dm);
  bool ok = true;
  EachSaved(dm, [&](player* p) {
    if (!ok) return;
    const Entrant* e = nullptr;
    if (next < taken_list_.size() && taken_list_[next].p == p) {
      e = &taken_list_[next++];
    } else {
      // Out of step (a record gone): the walk goes on in step from here.
      for (size_t i = 0; i < taken_list_.size() && !e; ++i)
        if (taken_list_[i].p == p) {
          e = &taken_list_[i];
          next = i + 1;
        }
    }
    // A row taken before is compared column by column and only what moved
    // is written; the rest is written whole.
    int wrote = -1;
    if (e && !p->photo.bFlag) {
      wrote = PlayersImpl::SaveChangedColumns(&dm, p, std::string_view(rows_).substr(e->rowAt, e->rowSize), kept);
      if (wrote == 0) {
        ok = false;
        return;
      }
    }
    if (wrote < 0) {
      if (!PlayersImpl::SavePlayer(&dm, p, 1, true, statements())) {
        ok = false;
        return;
      }
      wrote = 2;
    }
    if (wrote == 2) ++entrantRows_;
    const Round* const taken = e ? rounds_.data() + e->roundsAt : nullptr;
    const size_t takenCount = e ? e->roundsSize : 0;
    size_t k = 0;
    for (Rival* r = p->RivalHead; r; r = r->next) {
      const Round* was = nullptr;
      if (k < takenCount && taken[k].r == r) was = &taken[k++];
      else
        for (size_t i = 0; i < takenCount && !was; ++i)
          if (taken[i].r == r) {
            was = &taken[i];
            k = i + 1;
          }
      int stored;
      if (was && was->id == r->id && was->bout == r->Bout && r->id > 0) {
        const unsigned columns = Changed(*was, r);
        if (!columns) continue;
        stored = PlayersImpl::StoreRivalColumns(&dm, p, r, columns, kept);
      } else {
        stored = PlayersImpl::StoreRival(&dm, p, r, nullptr, statements());
      }
      if (!stored) {
        ok = false;
        return;
      }
      PlayersImpl::NoteRivalBout(&dm, r->Bout);
      ++roundRows_;
    }
  });
  if (ok) ok = batch.Flush();
  if (!ok) batch.Discard();
  return ok ? 1 : 0;
}

}  // namespace me
