// The places after several rounds at once: each round's standings depend
// only on the results up to it, so the rounds are taken side by side, each
// on copies of the entrants and their records.
#include <memory>
#include <mutex>

#include "EntrantCopy.h"
#include "engine/ScoreSum.h"
#include "platform/parallel.h"

namespace {

using scoresum::CopyValues;

// Below this many entrants one thread takes every round: handing a round to
// another costs more than it saves.
constexpr std::size_t kMinApart = 500;

// The copies of the entrants one round is taken on, and the computation
// that takes it, kept from one call to the next: the texts keep their room,
// and the round tables, which name the copies and their records, are
// refreshed instead of built while the copies hold as many records each as
// before. The links point into the copies' own storage and are let go
// before they are destroyed.
struct Copies {
  std::vector<std::unique_ptr<player>> who;
  std::unique_ptr<Rival[]> rows;
  std::size_t room = 0;
  std::unique_ptr<CScoreSum> sum;

  Copies() = default;
  Copies(const Copies&) = delete;
  Copies& operator=(const Copies&) = delete;
  ~Copies() {
    sum.reset();
    for (auto& p : who) p->RivalHead = p->RivalTail = p->CurRival = nullptr;
  }

  // The entrants of `live` with their records up to round `round`, that
  // round current (no later result counts in its standings).
  player* Take(const std::vector<player*>& live, int round) {
    while (who.size() < live.size()) who.push_back(std::make_unique<player>());
    std::size_t records = 0;
    for (const player* p : live)
      for (const Rival* r = p->RivalHead; r && r->Bout <= round; r = r->next) ++records;
    if (room < records) {
      for (auto& p : who) p->RivalHead = p->RivalTail = p->CurRival = nullptr;
      rows.reset(new Rival[records]);
      room = records;
    }
    // The tables kept know which entrants sit out by their names.
    bool renamed = false;
    std::size_t at = 0;
    player* prev = nullptr;
    for (std::size_t i = 0; i < live.size(); ++i) {
      const player& from = *live[i];
      player& to = *who[i];
      if (to.name != from.name) renamed = true;
      CopyValues(to, from);
      to.prev = prev;
      to.next = nullptr;
      if (prev) prev->next = &to;
      prev = &to;
      to.RivalHead = to.RivalTail = to.CurRival = nullptr;
      Rival* last = nullptr;
      for (const Rival* r = from.RivalHead; r && r->Bout <= round; r = r->next) {
        Rival& x = rows[at++];
        CopyValues(x, *r);
        x.prev = last;
        x.next = nullptr;
        if (last) last->next = &x;
        else to.RivalHead = &x;
        last = &x;
        if (r->Bout == round) to.CurRival = &x;
      }
      to.RivalTail = last;
    }
    if (!sum || renamed) {
      sum = std::make_unique<CScoreSum>(nullptr);
      sum->KeepRoundTables();
    }
    return live.empty() ? nullptr : who.front().get();
  }
};

}  // namespace

bool CScoreSum::PlacesOfRounds(player* list, int from, int last, fGroup* group, structDp* dpList) {
  if (!group || !list || from < 1 || from > last) return false;
  const fGroup& g = *group;
  // Teams, games loaded per round and double round robins are summed
  // through their other records; a ranking by the places of a round before
  // needs that round's places first.
  if (g.ToopType != 0 || g.BpType != 0 || g.Match.Multibureau || ReadsEarlierPlaces(g)) return false;
  const int rounds = last - from + 1;
  std::vector<player*> live;
  // Each entrant's records of rounds from .. last, by round.
  std::vector<Rival*> own;
  for (player* p = list; p; p = p->next) {
    if (p->iType != 0 || p->MemberHead) return false;
    live.push_back(p);
    const std::size_t base = own.size();
    own.resize(base + static_cast<std::size_t>(rounds), nullptr);
    for (Rival* r = p->RivalHead; r; r = r->next)
      if (r->Bout >= from && r->Bout <= last) {
        Rival*& slot = own[base + static_cast<std::size_t>(r->Bout - from)];
        if (slot) return false;
        slot = r;
      }
    for (std::size_t k = base; k < own.size(); ++k)
      if (!own[k]) return false;
  }

  // One set of copies a round, kept for the next call; one call at a time
  // has them (another takes its rounds one after another).
  static std::mutex held;
  static std::vector<std::unique_ptr<Copies>> kept;
  std::unique_lock<std::mutex> mine(held, std::try_to_lock);
  if (!mine.owns_lock()) return false;
  while (kept.size() < static_cast<std::size_t>(rounds)) kept.push_back(std::make_unique<Copies>());

  const std::size_t n = live.size();
  const std::size_t count = static_cast<std::size_t>(rounds);
  // Each round copied and taken on one thread. Fewer threads than rounds
  // take them in turn from the latest down (the later a round, the more
  // records it holds), so that each gets about as many records. A small
  // field takes them all on this thread.
  const std::size_t parts = n < kMinApart ? 1 : pf::PartCount(count, 1);
  pf::InParts(parts, parts, [&](std::size_t part, std::size_t, std::size_t) {
    for (std::size_t k = part; k < count; k += parts) {
      const int round = last - static_cast<int>(k);
      Copies& c = *kept[k];
      player* head = c.Take(live, round);
      c.sum->closedRounds_ = round - 1;
      c.sum->BeginSum(head, static_cast<BYTE>(round), static_cast<BYTE>(round), group, dpList, nullptr);
    }
  });
  // The places go into the records once every copy is taken and ranked.
  for (std::size_t k = 0; k < count; ++k) {
    const Copies& c = *kept[k];
    const std::size_t slot = count - 1 - k;  // round last - k
    for (std::size_t i = 0; i < n; ++i) own[i * count + slot]->compositor = c.who[i]->CurRival->compositor;
  }
  return true;
}
