// The places after several rounds at once: each round's standings depend
// only on the results up to it, so the rounds are taken side by side, each
// on copies of the entrants and their records.
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

#include "EntrantCopy.h"
#include "ReadyRounds.h"
#include "engine/ScoreSum.h"
#include "platform/parallel.h"

namespace {

// Below this many entrants one thread takes every round: handing a round to
// another costs more than it saves.
constexpr std::size_t kMinApart = 500;
// Entrants whose record chains a part walks, at least.
constexpr std::size_t kMinWalk = 250;

// The entrants of a call and their records, found once: walking thousands
// of record chains again for each round's copies cost as much as the copies
// themselves.
struct Field {
  std::vector<player*> live;
  // Every entrant's records in its chain's order, one entrant after another:
  // entrant i's from `first[i]` to `first[i + 1]`.
  std::vector<const Rival*> records;
  std::vector<std::size_t> first;
  // For each entrant and each round taken (from the earliest), how many of
  // its records a copy at that round keeps: those before the first one of a
  // later round.
  std::vector<std::size_t> upTo;
  // For each round taken, the records its copies keep in all.
  std::vector<std::size_t> total;
};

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

  // The entrants of `field` with their records up to round `round`, the
  // `slot`th round taken, that round current (no later result counts in
  // its standings).
  player* Take(const Field& field, std::size_t slot, std::size_t rounds, int round) {
    const std::vector<player*>& live = field.live;
    while (who.size() < live.size()) who.push_back(std::make_unique<player>());
    const std::size_t records = field.total[slot];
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
      const Rival* const* next = field.records.data() + field.first[i];
      const Rival* const* const end = next + field.upTo[i * rounds + slot];
      scoresum::CopyEntrantWith(
          to, from, prev, rows.get(), at, [&]() -> const Rival* { return next == end ? nullptr : *next++; },
          [round](const Rival& r) { return r.Bout == round; });
    }
    if (!sum || renamed) {
      sum = std::make_unique<CScoreSum>(nullptr);
      sum->KeepRoundTables();
    }
    return live.empty() ? nullptr : who.front().get();
  }
};

// One set of copies a round, kept from one call to the next; one call at a
// time has them (another takes its rounds one after another).
std::mutex held;
std::vector<std::unique_ptr<Copies>> kept;

}  // namespace

void CScoreSum::LetGoOfRoundCopies() {
  std::lock_guard<std::mutex> mine(held);
  kept.clear();
  kept.shrink_to_fit();
  scoresum::LetGoOfTeamCopies();
}

bool CScoreSum::PlacesOfRounds(player* list, int from, int last, fGroup* group, structDp* dpList,
                               const std::function<void()>& beside, const std::function<void(int)>& ready) {
  if (!group || !list || from < 1 || from > last) return false;
  const fGroup& g = *group;
  // Teams, games loaded per round and double round robins are summed
  // through their other records; a ranking by the places of a round before
  // needs that round's places first.
  if (g.ToopType != 0 || g.BpType != 0 || g.Match.Multibureau || ReadsEarlierPlaces(g)) return false;
  const int rounds = last - from + 1;
  const std::size_t count = static_cast<std::size_t>(rounds);
  Field field;
  std::vector<player*>& live = field.live;
  for (player* p = list; p; p = p->next) {
    if (p->iType != 0 || p->MemberHead) return false;
    live.push_back(p);
  }
  const std::size_t n = live.size();
  const bool small = n < kMinApart;
  // Each entrant's records of rounds from .. last, by round.
  std::vector<Rival*> own(n * count, nullptr);
  field.upTo.assign(n * count, 0);
  field.first.assign(n + 1, 0);
  // The record chains lie apart in memory: they are walked by parts side
  // by side, each part's records into a list of its own, the lists then
  // joined in the entrants' order.
  struct Found {
    std::size_t begin = 0, end = 0;
    std::vector<const Rival*> records;
    std::vector<std::size_t> total;
    bool fits = true;
  };
  std::vector<Found> found(pf::PartCount(n, kMinWalk));
  pf::InParts(n, found.size(), [&](std::size_t s, std::size_t begin, std::size_t end) {
    Found& f = found[s];
    f.begin = begin;
    f.end = end;
    f.total.assign(count, 0);
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t base = i * count;
      const std::size_t start = f.records.size();
      field.first[i] = start;
      // The rounds taken whose copies already stop before this record.
      std::size_t stopped = 0;
      for (Rival* r = live[i]->RivalHead; r; r = r->next) {
        for (; stopped < count && r->Bout > from + static_cast<int>(stopped); ++stopped)
          field.upTo[base + stopped] = f.records.size() - start;
        f.records.push_back(r);
        if (r->Bout >= from && r->Bout <= last) {
          Rival*& slot = own[base + static_cast<std::size_t>(r->Bout - from)];
          if (slot) {
            f.fits = false;
            return;
          }
          slot = r;
        }
      }
      for (; stopped < count; ++stopped) field.upTo[base + stopped] = f.records.size() - start;
      for (std::size_t k = 0; k < count; ++k) {
        if (!own[base + k]) {
          f.fits = false;
          return;
        }
        f.total[k] += field.upTo[base + k];
      }
    }
  });
  field.total.assign(count, 0);
  for (const Found& f : found) {
    if (!f.fits) return false;
    const std::size_t at = field.records.size();
    for (std::size_t i = f.begin; i < f.end; ++i) field.first[i] += at;
    field.records.insert(field.records.end(), f.records.begin(), f.records.end());
    for (std::size_t k = 0; k < count; ++k) field.total[k] += f.total[k];
  }
  field.first[n] = field.records.size();

  std::unique_lock<std::mutex> mine(held, std::try_to_lock);
  if (!mine.owns_lock()) return false;
  while (kept.size() < static_cast<std::size_t>(rounds)) kept.push_back(std::make_unique<Copies>());

  // Each round's copies are made before `beside` runs, side by side: it may
  // change the entrants they are made from. With `ready`, the threads that
  // rank the rounds make them, each round ranked as soon as it is copied,
  // while this thread readies the caller's work; the places go into the
  // records once every copy is made.
  const bool pipelined = beside && ready;
  if (!pipelined)
    pf::InParts(count, small ? 1 : pf::PartCount(count, 1), [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t k = begin; k < end; ++k) kept[k]->Take(field, count - 1 - k, count, last - static_cast<int>(k));
    });
  std::atomic<std::size_t> nextCopy{0};
  scoresum::ReadyRounds copied;
  // Every copy a thread can take, before it ranks any round.
  auto copyAll = [&] {
    for (std::size_t k; (k = nextCopy.fetch_add(1)) < count;) {
      kept[k]->Take(field, count - 1 - k, count, last - static_cast<int>(k));
      copied.Put(k);
    }
  };
  // Then every round is ranked on its copies, one round to a thread,
  // threads taking the rounds as they come free: the latest first (the
  // later a round, the more records it holds), so that fewer threads than
  // rounds end about together, or, with `ready`, as they are copied. With
  // work beside them, the rounds go to threads of their own, each ranking
  // its rounds alone, and that work runs on this thread with the workers
  // for its parts, or, with `ready`, on a thread of its own while this one
  // takes each round as it comes ready. A small field takes every round on
  // this thread.
  std::atomic<std::size_t> next{0};
  // Rounds ranked and not yet handed back, for the calling thread to take.
  scoresum::ReadyRounds done;
  // The places of round last - k into the records, each entrant's by one
  // part.
  auto placesOf = [&](std::size_t k, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      own[i * count + (count - 1 - k)]->compositor = kept[k]->who[i]->CurRival->compositor;
  };
  auto rankOne = [&] {
    std::size_t k = next.fetch_add(1);
    if (k >= count) return false;
    // Copied as the rounds come: the next round copied and not yet taken.
    if (pipelined) copied.Take(k);
    const int round = last - static_cast<int>(k);
    Copies& c = *kept[k];
    c.sum->closedRounds_ = round - 1;
    c.sum->BeginSum(c.who.front().get(), static_cast<BYTE>(round), static_cast<BYTE>(round), group, dpList, nullptr);
    if (pipelined) {
      // The round's places go into its records here, on the thread that
      // ranked it, once no copy reads them any more: no other thread
      // touches them until it is handed back.
      copied.AwaitPut(count);
      placesOf(k, 0, n);
      done.Put(k);
    }
    return true;
  };
  auto rank = [&] {
    while (rankOne()) {
    }
  };
  const std::size_t threads = small ? 1 : pf::PartCount(count, 1);
  if (!beside) {
    pf::InParts(threads, threads, [&](std::size_t, std::size_t, std::size_t) { rank(); });
  } else {
    // A thread that cannot be had leaves its rounds to the others.
    pf::Alongside side, alongside;
    std::size_t started = 0;
    if (threads > 1)
      while (started < threads && side.Start([&] {
        pf::OnThisThread alone;
        if (pipelined) copyAll();
        rank();
      }))
        ++started;
    if (!ready) {
      beside();
      // Whatever rounds no thread took.
      rank();
    } else {
      // With no thread to rank them, the copies are made here.
      if (!started) copyAll();
      std::exception_ptr failed;
      auto besideOnce = [&] {
        copied.AwaitPut(count);
        try {
          beside();
        } catch (...) {
          failed = std::current_exception();
        }
      };
      // Without a thread of its own it runs here first.
      if (!alongside.Start(besideOnce)) besideOnce();
      // Whatever the caller readies before the first round, while the
      // rounds are ranked.
      ready(0);
      for (std::size_t handed = 0, k; handed < count; ++handed) {
        // With no thread to rank them, each round is ranked here.
        if (!started) rankOne();
        done.Take(k);
        ready(last - static_cast<int>(k));
      }
      alongside.Wait();
      if (failed) std::rethrow_exception(failed);
      return true;
    }
  }
  // The places go into the records once every copy is taken and ranked,
  // each entrant's by one part.
  pf::InParts(n, small ? 1 : pf::PartCount(n, kMinApart), [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t k = 0; k < count; ++k) placesOf(k, begin, end);
  });
  return true;
}
