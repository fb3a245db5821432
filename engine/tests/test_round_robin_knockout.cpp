// Round-robin rounds and the knockout first-round draw.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ArrangedCycle.h"
#include "engine/ArrangedEliminate.h"
#include "pairing_field.h"

namespace {

// One round as text: tables in table-number order, "a-b" with the first
// mover first, "a" for an entrant alone; tables joined by ", ".
std::string Tables(const PairField& f) {
  std::map<int, std::vector<player*>> tables;
  // Entrants without a current record, or left at table 0 by the draw, drop out of the text, so a
  // withdrawn entrant shows only by its absence.
  for (player* p : f.All())
    if (p->CurRival && p->CurRival->Seat > 0) tables[p->CurRival->Seat].push_back(p);
  std::string out;
  for (auto& [seat, ps] : tables) {
    if (!out.empty()) out += ", ";
    if (ps.size() == 1) {
      out += std::to_string(ps[0]->number);
      continue;
    }
    // The entrant whose order is 0 is printed first. Only ps[0] is examined, so two equal orders
    // at one table would not show here; the full-field test below compares them.
    player* a = ps[0]->CurRival->order == 0 ? ps[0] : ps[1];
    player* b = a == ps[0] ? ps[1] : ps[0];
    out += std::to_string(a->number) + "-" + std::to_string(b->number);
  }
  return out;
}

// Plays `rounds` rounds of a round robin of n entrants and returns them.
std::vector<std::string> RoundRobin(int n, int rounds, int byeLast, PairField& f) {
  f.AddMany(n);
  CArrangedCycle cycle;
  CArrangedCycle::tdesks* layout = nullptr;
  std::vector<std::string> out;
  for (int r = 1; r <= rounds; ++r) {
    f.StartRound(r);
    // The next round is laid out from the previous round's layout, so the old one is released only
    // after this call has returned. The caller owns both.
    CArrangedCycle::tdesks* next = cycle.PardonArrang(f.head, layout, r, 1, byeLast);
    CArrangedCycle::DelehDesk(layout);
    layout = next;
    out.push_back(Tables(f));
  }
  // The loop frees each layout but the last one. With no rounds this passes null, which DelehDesk
  // has to accept.
  CArrangedCycle::DelehDesk(layout);
  return out;
}

TEST(RoundRobin, SixEntrantsFollowTheBergerTableAndTheSecondCycleMirrorsTheFirst) {
  PairField f;
  const std::vector<std::string> rounds = RoundRobin(6, 10, 0, f);
  // Six entrants need five rounds per cycle. Number 6 stays at table 1 and changes sides each
  // round, and round 5 + j is round j with each pair reversed at the same table: 1-6, 2-5, 3-4
  // comes back as 6-1, 5-2, 4-3.
  const std::vector<std::string> expected = {
      "1-6, 2-5, 3-4", "6-4, 5-3, 1-2", "2-6, 3-1, 4-5", "6-5, 1-4, 2-3", "3-6, 4-2, 5-1",
      "6-1, 5-2, 4-3", "4-6, 3-5, 2-1", "6-2, 1-3, 5-4", "5-6, 4-1, 3-2", "6-3, 2-4, 1-5"};
  EXPECT_EQ(rounds, expected);
}

TEST(RoundRobin, FiveEntrantsPutTheByeFirstOrLast) {
  struct Case {
    int byeLast;
    std::string round1;
    int aloneTable;
  };
  // Number 1 would meet the absent sixth entrant. With byeLast 0 it keeps table 1; with byeLast 1
  // the two real games move up to tables 1 and 2 and it goes to table 3.
  for (const Case& c : {Case{0, "1, 2-5, 3-4", 1}, Case{1, "2-5, 3-4, 1", 3}}) {
    SCOPED_TRACE(c.byeLast);
    PairField f;
    const std::vector<std::string> rounds = RoundRobin(5, 1, c.byeLast, f);
    EXPECT_EQ(rounds[0], c.round1);
    const Rival* alone = f.ByNumber(1)->CurRival;
    EXPECT_EQ(alone->Seat, c.aloneTable);
    // rival is a flag here and not the opponent's number: 1 for the entrant alone, 0 for number 2,
    // who plays number 5.
    EXPECT_EQ(alone->rival, 1);
    EXPECT_EQ(alone->order, 0);
    EXPECT_EQ(f.ByNumber(2)->CurRival->rival, 0);
  }
}

TEST(RoundRobin, TwoEntrantsChangeSidesEveryRound) {
  PairField f;
  // With two entrants a cycle is a single round, so each round starts a new cycle and reverses the
  // sides.
  EXPECT_EQ(RoundRobin(2, 4, 0, f), (std::vector<std::string>{"1-2", "2-1", "1-2", "2-1"}));
}

TEST(RoundRobin, NullListWithoutPreviousLayoutGivesNull) {
  CArrangedCycle cycle;
  EXPECT_EQ(cycle.PardonArrang(nullptr, nullptr, 1, 1, 0), nullptr);
  CArrangedCycle::DelehDesk(nullptr);
}

TEST(RoundRobin, RoundRecordsAreWrittenAndCleared) {
  PairField f;
  f.AddMany(4);
  f.StartRound(1);
  // Non-zero values are planted first, so the zeros checked below can only come from the draw
  // clearing the record.
  for (player* p : f.All()) {
    p->CurRival->result = 1;
    p->CurRival->score = 2.0f;
    p->CurRival->warning = 3;
    p->CurRival->move = 1;
    p->CurRival->integral = 5.0f;
  }
  CArrangedCycle cycle;
  auto* layout = cycle.PardonArrang(f.head, nullptr, 1, 1, 0);
  for (player* p : f.All()) {
    const Rival* r = p->CurRival;
    EXPECT_EQ(r->Bout, 1);
    EXPECT_GT(r->Seat, 0);
    EXPECT_EQ(r->result, 0);
    EXPECT_EQ(r->score, 0.0f);
    EXPECT_EQ(r->warning, 0);
    EXPECT_EQ(r->move, 0);
    EXPECT_EQ(r->integral, 0.0f);
  }
  CArrangedCycle::DelehDesk(layout);
}

// Every round of every field size is a perfect matching (one bye with an odd
// field), every pair meets exactly once per cycle, the second cycle repeats
// the first with the sides reversed, and the start-number order decides, not
// the list order.
TEST(RoundRobin, EveryFieldFrom4To30MeetsEachOpponentOncePerCycle) {
  for (int n = 4; n <= 30; ++n) {
    for (int byeLast : {0, 1}) {
      if (byeLast && n % 2 == 0) continue;
      SCOPED_TRACE("n=" + std::to_string(n) + " byeLast=" + std::to_string(byeLast));
      PairField f;
      for (int i = n; i >= 1; --i) f.Add("P" + std::to_string(i), i);  // list in reverse
      // An odd field is rounded up to the next even one: 5 and 6 entrants both give 3 tables and 5
      // rounds per cycle.
      const int k = (n + 1) / 2;
      const int perCycle = 2 * k - 1;
      CArrangedCycle cycle;
      CArrangedCycle::tdesks* layout = nullptr;
      std::map<std::pair<int, int>, int> met;
      std::vector<std::map<std::pair<int, int>, int>> sides;  // per round: (first, second)
      for (int r = 1; r <= 2 * perCycle; ++r) {
        f.StartRound(r);
        auto* next = cycle.PardonArrang(f.head, layout, r, 1, byeLast);
        CArrangedCycle::DelehDesk(layout);
        layout = next;
        std::map<int, std::vector<player*>> tables;
        for (player* p : f.All()) {
          ASSERT_GT(p->CurRival->Seat, 0);
          ASSERT_LE(p->CurRival->Seat, k);
          tables[p->CurRival->Seat].push_back(p);
        }
        ASSERT_EQ(static_cast<int>(tables.size()), k);
        std::map<std::pair<int, int>, int> round;
        int byes = 0;
        for (auto& [seat, ps] : tables) {
          if (ps.size() == 1) {
            ++byes;
            EXPECT_EQ(ps[0]->CurRival->rival, 1);
            continue;
          }
          ASSERT_EQ(ps.size(), 2u);
          EXPECT_NE(ps[0]->CurRival->order, ps[1]->CurRival->order);
          player* a = ps[0]->CurRival->order == 0 ? ps[0] : ps[1];
          player* b = a == ps[0] ? ps[1] : ps[0];
          round[{a->number, b->number}] = seat;
          // The smaller number goes first in the key, so 2-5 and 5-2 count as one meeting. The
          // second cycle is kept out, or each count would be 2.
          if (r <= perCycle) ++met[{std::min(a->number, b->number), std::max(a->number, b->number)}];
        }
        EXPECT_EQ(byes, n % 2);
        sides.push_back(round);
      }
      CArrangedCycle::DelehDesk(layout);
      // Together with the counts of 1 below, this size proves that nobody missed an opponent: 5
      // entrants make 10 pairs, 2 games in each of 5 rounds.
      EXPECT_EQ(static_cast<int>(met.size()), n * (n - 1) / 2);
      for (auto& [pair, count] : met) EXPECT_EQ(count, 1) << pair.first << "-" << pair.second;
      for (int j = 0; j < perCycle; ++j) {
        std::map<std::pair<int, int>, int> mirrored;
        for (auto& [pair, seat] : sides[static_cast<size_t>(j)]) mirrored[{pair.second, pair.first}] = seat;
        // The table number is the map's value, so the mirrored game must also stand at the same
        // table.
        EXPECT_EQ(sides[static_cast<size_t>(perCycle + j)], mirrored) << "round " << perCycle + j + 1;
      }
    }
  }
}

TEST(Knockout, BracketOrderOf8And16) {
  // Neighbours in the list meet in the first round and add up to the size plus one: 1-8, 4-5, 3-6,
  // 2-7. Slots 1 and 2 fall in opposite halves.
  EXPECT_EQ(CArrangedEliminate::BracketOrder(8), (std::vector<int>{1, 8, 4, 5, 3, 6, 2, 7}));
  EXPECT_EQ(CArrangedEliminate::BracketOrder(16),
            (std::vector<int>{1, 16, 8, 9, 5, 12, 4, 13, 3, 14, 6, 11, 7, 10, 2, 15}));
  EXPECT_EQ(CArrangedEliminate::BracketOrder(1), (std::vector<int>{1}));
}

TEST(Knockout, FirstRoundDraws) {
  struct Case {
    const char* name;
    int entrants;
    std::vector<int> seeds;
    std::vector<int> withdrawn;
    std::string tables;
  };
  // Slots are filled with seeds first, then the rest by number, and even tables reverse the sides.
  // Seeds 3 and 6 of eight give the slot order 3, 6, 1, 2, 4, 5, 7, 8, so slots 1-8, 5-4, 3-6, 7-2
  // become 3-8, 4-2, 1-5, 7-6. Five entrants take eight slots, and the empty 6, 7 and 8 leave 3, 2
  // and 1 alone.
  const Case cases[] = {
      {"five entrants", 5, {}, {}, "1, 5-4, 3, 2"},
      {"seeds 3 and 6", 8, {3, 6}, {}, "3-8, 4-2, 1-5, 7-6"},
      {"one entrant", 1, {}, {}, "1"},
      {"eight plain", 8, {}, {}, "1-8, 5-4, 3-6, 7-2"},
      {"withdrawn 2 of 5: four slots", 5, {}, {2}, "1-5, 4-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairField f;
    f.AddMany(c.entrants);
    f.StartRound(1);
    for (int s : c.seeds) f.ByNumber(s)->bSeeds = 1;
    // The withdrawal must be in the record before the draw, which leaves such entrants out when
    // sizing the bracket: 1, 3, 4 and 5 fill four slots exactly.
    for (int w : c.withdrawn) f.ByNumber(w)->CurRival->result = RESULT_OUT;
    CArrangedEliminate draw;
    EXPECT_EQ(draw.PardonArrang(f.head), 1);
    EXPECT_EQ(Tables(f), c.tables);
    for (int w : c.withdrawn) {
      EXPECT_EQ(f.ByNumber(w)->CurRival->Seat, 0);
      EXPECT_EQ(f.ByNumber(w)->CurRival->result, RESULT_OUT);
    }
    for (player* p : f.All()) {
      EXPECT_EQ(p->compositor, 1);
      if (p->CurRival->Seat > 0) {
        EXPECT_EQ(p->CurRival->Bout, 1);
        EXPECT_EQ(p->CurRival->result, 0);
        // This holds for an entrant alone at a table too, unlike the round robin, where a bye sets
        // rival to 1.
        EXPECT_EQ(p->CurRival->rival, 0);
      }
    }
  }
}

TEST(Knockout, TeamMembersGetBoardsInOrder) {
  PairField f;
  player* team = f.Add("T1", 1);
  team->iType = 1;
  f.Add("T2", 2)->iType = 1;
  PairField members;
  members.AddMany(3);
  members.StartRound(1);
  for (player* m : members.All()) {
    m->CurRival->result = 1;
    team->AppendMember(m);
  }
  f.StartRound(1);
  CArrangedEliminate draw;
  draw.PardonArrang(f.head);
  int board = 0;
  for (player* m : members.All()) {
    // A member's Seat is its board within the team, counted from 1 in the order the members were
    // appended, while the team's own Seat is the table.
    EXPECT_EQ(m->CurRival->Seat, ++board);
    EXPECT_EQ(m->CurRival->result, 0);
  }
  EXPECT_EQ(Tables(f), "1-2");
}

}  // namespace
