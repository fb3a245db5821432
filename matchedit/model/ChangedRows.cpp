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

void SavedRows::Take(CMainDataSever& dm) {
  taken_list_.clear();
  entrantRows_ = roundRows_ = 0;
  EachSaved(dm, [&](player* p) {
    Entrant& e = taken_list_.emplace_back();
    e.p = p;
    PlayersImpl::PackRow(&dm, p, e.row);
    for (const Rival* r = p->RivalHead; r; r = r->next)
      e.rounds.push_back(Round{r, r->id, r->Seat, r->result, r->order, r->rival, r->warning, r->move,
                               r->compositor, r->Bout, r->integral, r->jf, r->score});
  });
  taken_ = true;
}

int SavedRows::SaveChanged(CMainDataSever& dm) {
  CDateBise* db = dm.pDateBise;
  if (!db) return 0;
  entrantRows_ = roundRows_ = 0;
  // Each entrant taken is found again in the same order; one that was not
  // (a record added meanwhile) has nothing to compare with.
  size_t next = 0;
  std::string row;
  PlayersImpl::SaveStatements kept;
  bool prepared = false;
  auto statements = [&]() -> PlayersImpl::SaveStatements* {
    if (!prepared) {
      prepared = true;
      if (!kept.Prepare(db)) return nullptr;
    }
    return kept.player.IsReady() ? &kept : nullptr;
  };
  auto same = [](const Round& a, const Rival* r) {
    return a.id == r->id && a.seat == r->Seat && a.result == r->result && a.order == r->order &&
           a.rival == r->rival && a.warning == r->warning && a.move == r->move && a.compositor == r->compositor &&
           a.bout == r->Bout && std::memcmp(&a.integral, &r->integral, sizeof(float)) == 0 &&
           std::memcmp(&a.jf, &r->jf, sizeof(float)) == 0 && std::memcmp(&a.score, &r->score, sizeof(float)) == 0;
  };
  PlayersImpl::UpBoutBatch batch(&dm);
  bool ok = true;
  EachSaved(dm, [&](player* p) {
    if (!ok) return;
    const Entrant* e = nullptr;
    if (next < taken_list_.size() && taken_list_[next].p == p) {
      e = &taken_list_[next++];
    } else {
      for (size_t i = 0; i < taken_list_.size() && !e; ++i)
        if (taken_list_[i].p == p) e = &taken_list_[i];
    }
    PlayersImpl::PackRow(&dm, p, row);
    if (!e || e->row != row || p->photo.bFlag) {
      if (!PlayersImpl::SavePlayer(&dm, p, 1, true, statements())) {
        ok = false;
        return;
      }
      ++entrantRows_;
    }
    size_t k = 0;
    for (Rival* r = p->RivalHead; r; r = r->next) {
      const Round* was = nullptr;
      if (e) {
        if (k < e->rounds.size() && e->rounds[k].r == r) was = &e->rounds[k++];
        else
          for (const Round& x : e->rounds)
            if (x.r == r) was = &x;
      }
      if (was && same(*was, r)) continue;
      if (!PlayersImpl::StoreRival(&dm, p, r, nullptr, statements())) {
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
