// The places of the members after several rounds of a team match at once:
// each round is taken side by side on copies of the teams, their members
// and every record, the copies made as the model stands with that round
// current.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "EntrantCopy.h"
#include "ReadyRounds.h"
#include "engine/ScoreSum.h"
#include "platform/parallel.h"

namespace {

using scoresum::CopyEntrant;

// Below this many members the rounds are left to be taken one after
// another: on one thread the copies cost more than they save.
constexpr std::size_t kMinApart = 500;

// The copies one round is taken on and the computation that takes it, kept
// from one call to the next (see ScoreSumRounds.cpp): the teams and the
// members with all their records and the teams' member chains, in the
// model's order. The links point into the copies' own storage and are let
// go before they are destroyed.
struct TeamCopies {
  std::vector<std::unique_ptr<player>> teams, members;
  std::unique_ptr<Rival[]> rows;
  std::size_t room = 0;
  std::unique_ptr<diskplaer[]> links;
  std::size_t linkRoom = 0;
  std::unique_ptr<CScoreSum> sum;

  TeamCopies() = default;
  TeamCopies(const TeamCopies&) = delete;
  TeamCopies& operator=(const TeamCopies&) = delete;
  ~TeamCopies() {
    sum.reset();
    LetGo();
  }
  void LetGo() {
    for (auto* list : {&teams, &members})
      for (auto& p : *list) {
        p->RivalHead = p->RivalTail = p->CurRival = nullptr;
        p->MemberHead = p->MemberTail = nullptr;
      }
  }

  // The copies of `teams` and `members` with round `round` current: each
  // member's record of that round is his current one, each team keeps the
  // current record it has. `index` gives a member's place in `members`.
  void Take(const std::vector<player*>& liveTeams, const std::vector<player*>& liveMembers,
            const std::unordered_map<const player*, std::size_t>& index, std::size_t records, std::size_t chained,
            int round) {
    while (teams.size() < liveTeams.size()) teams.push_back(std::make_unique<player>());
    while (members.size() < liveMembers.size()) members.push_back(std::make_unique<player>());
    if (room < records || linkRoom < chained) {
      LetGo();
      if (room < records) {
        rows.reset(new Rival[records]);
        room = records;
      }
      if (linkRoom < chained) {
        links.reset(new diskplaer[chained]);
        linkRoom = chained;
      }
    }
    bool renamed = false;
    std::size_t at = 0, linked = 0;
    auto copyList = [&](const std::vector<player*>& live, std::vector<std::unique_ptr<player>>& own, bool member) {
      player* prev = nullptr;
      for (std::size_t i = 0; i < live.size(); ++i) {
        const player& from = *live[i];
        player& to = *own[i];
        if (to.name != from.name) renamed = true;
        // Every record: making a round current moves none of them.
        CopyEntrant(
            to, from, prev, rows.get(), at, [](const Rival&) { return true; },
            [&](const Rival& r) { return member ? r.Bout == round : &r == from.CurRival; });
        to.MemberHead = to.MemberTail = nullptr;
        if (member) continue;
        diskplaer* tail = nullptr;
        for (const diskplaer* d = from.MemberHead; d; d = d->next) {
          diskplaer& y = links[linked++];
          y.pPlayer = d->pPlayer ? members[index.at(d->pPlayer)].get() : nullptr;
          y.pRival = nullptr;
          y.prev = tail;
          y.next = nullptr;
          if (tail) tail->next = &y;
          else to.MemberHead = &y;
          tail = &y;
        }
        to.MemberTail = tail;
      }
    };
    copyList(liveMembers, members, true);
    copyList(liveTeams, teams, false);
    if (!sum || renamed) {
      sum = std::make_unique<CScoreSum>(nullptr);
      sum->KeepRoundTables();
    }
  }
};

// One set of copies a round, kept from one call to the next; one call at a
// time has them (another takes its rounds one after another).
std::mutex held;
std::vector<std::unique_ptr<TeamCopies>> kept;

}  // namespace

bool CScoreSum::PlacesOfTeamRounds(player* teams, player* members, int from, int last, fGroup* group,
                                   structDp* dpList, const std::function<void()>& alongside,
                                   const std::function<void(int)>& ready) {
  if (!group || !teams || !members || from < 1 || from > last) return false;
  const fGroup& g = *group;
  // Only team matches ranked through their members' games; a ranking that
  // reads the places of a round before needs that round's places first.
  if (g.BpType != 5 || g.ToopType <= 0 || g.Match.Multibureau || ReadsEarlierPlaces(g)) return false;
  const int rounds = last - from + 1;
  const std::size_t count = static_cast<std::size_t>(rounds);
  std::vector<player*> liveTeams, liveMembers;
  std::unordered_map<const player*, std::size_t> index;
  std::size_t records = 0, chained = 0;
  // Each member's records of rounds from .. last, by round: one of each, as
  // making each round current would otherwise add them. The games a record
  // may hold are not copied: a team match's standings never read them.
  std::vector<Rival*> own;
  for (player* p = members; p; p = p->next) {
    if (p->iType != 0 || p->MemberHead) return false;
    index.emplace(p, liveMembers.size());
    liveMembers.push_back(p);
    const std::size_t base = own.size();
    own.resize(base + count, nullptr);
    for (Rival* r = p->RivalHead; r; r = r->next) {
      ++records;
      if (r->Bout >= from && r->Bout <= last) {
        Rival*& slot = own[base + static_cast<std::size_t>(r->Bout - from)];
        if (slot) return false;
        slot = r;
      }
    }
    for (std::size_t k = base; k < own.size(); ++k)
      if (!own[k]) return false;
  }
  if (liveMembers.size() < kMinApart) return false;
  for (player* t = teams; t; t = t->next) {
    liveTeams.push_back(t);
    bool current = !t->CurRival;
    for (Rival* r = t->RivalHead; r; r = r->next) {
      ++records;
      if (r == t->CurRival) current = true;
    }
    // A current record outside its own chain cannot be copied.
    if (!current) return false;
    for (diskplaer* d = t->MemberHead; d; d = d->next) {
      if (d->pRival || (d->pPlayer && !index.count(d->pPlayer))) return false;
      ++chained;
    }
  }

  std::unique_lock<std::mutex> mine(held, std::try_to_lock);
  if (!mine.owns_lock()) return false;
  while (kept.size() < count) kept.push_back(std::make_unique<TeamCopies>());

  const std::size_t n = liveMembers.size();
  const std::size_t parts = pf::PartCount(count, 1);
  // The copies first, each round's on the thread that takes it: nothing
  // reads the model after them, so the latest round's ranking (`alongside`)
  // then goes on the model itself, side by side with the rounds.
  auto copyAll = [&] {
    pf::InParts(parts, parts, [&](std::size_t part, std::size_t, std::size_t) {
      for (std::size_t k = part; k < count; k += parts)
        kept[k]->Take(liveTeams, liveMembers, index, records, chained, last - static_cast<int>(k));
    });
  };
  // Job 0 is the latest round's ranking, the most work; then the rounds
  // from the latest down, the most records first. Each part takes the next
  // job left once it is done with one: a job more than there are parts goes
  // to the part that finished first.
  std::atomic<std::size_t> next{alongside ? 0u : 1u};
  const std::size_t jobs = count + (alongside ? 1 : 0);
  const std::size_t workers = pf::PartCount(jobs, 1);
  // The members' places of round last - k into their records.
  auto placesOf = [&](std::size_t k) {
    const TeamCopies& c = *kept[k];
    const std::size_t slot = count - 1 - k;
    for (std::size_t i = 0; i < n; ++i) own[i * count + slot]->compositor = c.members[i]->CurRival->compositor;
  };
  // With `ready`, each round's places go into the records as soon as it is
  // ranked, for this thread to take.
  const bool pipelined = alongside && ready;
  scoresum::ReadyRounds done;
  auto work = [&] {
    pf::InParts(workers, workers, [&](std::size_t, std::size_t, std::size_t) {
      for (std::size_t job = next++; job <= count; job = next++) {
        if (job == 0) {
          alongside();
          continue;
        }
        const std::size_t k = job - 1;
        const int round = last - static_cast<int>(k);
        TeamCopies& c = *kept[k];
        c.sum->closedRounds_ = round - 1;
        c.sum->BeginSumTournamentToop(c.teams.front().get(), static_cast<BYTE>(round), static_cast<BYTE>(round),
                                      group, dpList, c.members.front().get());
        if (pipelined) {
          placesOf(k);
          done.Put(k);
        }
      }
    });
  };
  if (!pipelined) {
    copyAll();
    work();
    // The members' places go into their records once every round is
    // ranked. The teams' current records hold the latest round's ranking,
    // as they do after the rounds taken one after another.
    for (std::size_t k = 0; k < count; ++k) placesOf(k);
    return true;
  }
  // The copies and then the jobs go to a thread of their own (with the
  // workers); this thread readies the caller's work meanwhile and hands
  // each round back as it comes ready.
  std::exception_ptr failed;
  auto jobsThenClose = [&] {
    try {
      copyAll();
      work();
    } catch (...) {
      failed = std::current_exception();
    }
    done.Close();
  };
  {
    pf::Alongside apart;
    // Without a thread of its own the jobs all run here first.
    if (!apart.Start(jobsThenClose)) jobsThenClose();
    ready(0);
    std::size_t k;
    for (std::size_t handed = 0; handed < count && done.Take(k); ++handed) ready(last - static_cast<int>(k));
  }
  if (failed) std::rethrow_exception(failed);
  return true;
}

namespace scoresum {

void LetGoOfTeamCopies() {
  std::lock_guard<std::mutex> mine(held);
  kept.clear();
  kept.shrink_to_fit();
}

}  // namespace scoresum
