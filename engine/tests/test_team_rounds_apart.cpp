// The members' places after several rounds of a team match taken side by
// side (each round on copies of the teams, the members and every record)
// against the rounds taken one after another in the records themselves:
// a field played as events go, its members in teams, large enough for the
// rounds to go to several threads, under the members' and the teams'
// ranking methods, a game of the corrected round turned round before each,
// the standings of the round in progress taken after them or beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/ArrangSumDw.h"
#include "engine/ScoreSum.h"
#include "platform/parallel.h"
#include "played_tournament.h"
#include "turned_round.h"

namespace {

constexpr int kMembers = 600;
constexpr int kRounds = 7;  // played; round 7 in progress with its results
constexpr int kFrom = 2;    // the corrected round

struct Ranking {
  const char* memberCodes;
  const char* teamCodes;
  BYTE fide = 0;  // opponents' points of unplayed rounds
  bool apart = true;
};

class TeamRoundsApartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    play_ = new PlayedTournament(kMembers, 5);
    EXPECT_TRUE(play_->PairFirstRound());
    play_->Play();
    for (int r = 2; r <= kRounds; ++r) {
      play_->StartRound(r, 0);
      PairField& f = play_->Field();
      CArrangSumDw(f.head, &f.bout, &f.group, nullptr, play_->Presets(), nullptr).Run();
      play_->Play();
    }
    fGroup& g = play_->Field().group;
    g.BpType = 5;
    g.ToopType = 1;
    // The teams by the members' team names, each with a record of every
    // round, its current one that of the round in progress.
    std::map<std::string, player*> byName;
    player* tail = nullptr;
    for (player* m = play_->Field().head; m; m = m->next) {
      player*& t = byName[m->troop];
      if (!t) {
        teams_.push_back(std::make_unique<player>());
        t = teams_.back().get();
        t->name = m->troop;
        t->iType = 1;
        t->number = static_cast<int>(teams_.size());
        for (int r = 1; r <= kRounds; ++r) {
          auto* x = new Rival;
          x->Bout = static_cast<short>(r);
          t->AppendRival(x);
        }
        t->CurRival = t->RivalTail;
        LinkTail(teamHead_, tail, t);
      }
      t->AppendMember(m);
    }
    rounds_apart::RunningPoints(Members());
  }
  static void TearDownTestSuite() {
    teams_.clear();
    teamHead_ = nullptr;
    delete play_;
    play_ = nullptr;
  }
  static player* Members() { return play_->Field().head; }
  // The `n`th decided game of the corrected round turned round: the copies
  // and the tables kept from the call before meet other results at the
  // same tables.
  static bool TurnRound(int n, const fGroup& g) { return rounds_apart::TurnRound(Members(), kFrom, n, g); }
  static void Apply(fGroup& g, const Ranking& r) {
    g.bPtf1 = *r.memberCodes != 0;
    g.sPtfFormat1 = r.memberCodes;
    g.bPtf = *r.teamCodes != 0;
    g.sPtfFormat = r.teamCodes;
    g.fide = r.fide;
  }
  static void MakeCurrent(int round) {
    for (player* p = Members(); p; p = p->next) p->CurRival = p->FindRival(round);
  }
  // Every record's place, and each member's and team's place and totals.
  using Places = std::map<std::tuple<int, int, int>, int>;
  static Places Taken() {
    Places out;
    for (player* list : {Members(), teamHead_})
      for (player* p = list; p; p = p->next) {
        const int kind = p->iType;
        for (Rival* x = p->RivalHead; x; x = x->next) out[{kind, p->number, x->Bout}] = x->compositor;
        out[{kind, p->number, 0}] = p->compositor;
        out[{kind, p->number, -1}] = static_cast<int>(p->summation * 100.0f);
        out[{kind, p->number, -2}] = static_cast<int>(p->zjf * 100.0f);
        out[{kind, p->number, -3}] = static_cast<int>(p->SmallMark * 100.0f);
      }
    return out;
  }
  static void Forget() {
    for (player* list : {Members(), teamHead_})
      for (player* p = list; p; p = p->next) {
        for (Rival* x = p->RivalHead; x; x = x->next) x->compositor = -1;
        p->compositor = -1;
      }
  }
  static void Latest(CScoreSum& sum) {
    fGroup& g = play_->Field().group;
    MakeCurrent(kRounds);
    sum.BeginSumTournamentToop(teamHead_, kRounds, kRounds, &g, nullptr, Members());
  }
  // Rounds kFrom .. kRounds - 1 one after another, the round in progress last.
  static void InTurn() {
    fGroup& g = play_->Field().group;
    const short done = g.doneBout;
    CScoreSum sum(nullptr);
    sum.KeepRoundTables();
    for (int k = kFrom; k < kRounds; ++k) {
      g.doneBout = static_cast<short>(k - 1);
      MakeCurrent(k);
      sum.BeginSumTournamentToop(teamHead_, static_cast<BYTE>(k), static_cast<BYTE>(k), &g, nullptr, Members());
    }
    g.doneBout = done;
    Latest(sum);
  }
  static bool Apart(const std::function<void()>& alongside = {}) {
    return CScoreSum::PlacesOfTeamRounds(teamHead_, Members(), kFrom, kRounds - 1, &play_->Field().group, nullptr,
                                         alongside);
  }

  static PlayedTournament* play_;
  static std::vector<std::unique_ptr<player>> teams_;
  static player* teamHead_;
};

PlayedTournament* TeamRoundsApartTest::play_ = nullptr;
std::vector<std::unique_ptr<player>> TeamRoundsApartTest::teams_;
player* TeamRoundsApartTest::teamHead_ = nullptr;

TEST_F(TeamRoundsApartTest, EachRoundsPlacesAreThoseOfTheRoundsTakenOneAfterAnother) {
  fGroup& g = play_->Field().group;
  ASSERT_EQ(g.doneBout, kRounds - 1);
  const std::vector<Ranking> rankings = {
      {"", ""},          {"1;", ""},    {"2;19;", "7;"},  {"7;3;9;", "1;2;"},    {"5;17;", "11;"},
      {"20;28;", "", 2}, {"1;", "", 1}, {"33;", "3;", 2}, {"21;", "", 0, true}, {"", "26;", 0, false},
  };
  int turned = 0;
  for (const Ranking& r : rankings) {
    SCOPED_TRACE(std::string("members ") + r.memberCodes + " teams " + r.teamCodes + " unplayed " +
                 std::to_string(r.fide));
    Apply(g, r);
    ASSERT_TRUE(TurnRound(turned % 7, g));
    // Half way, two members of round 4 change tables: the copies and the
    // tables kept from the call before meet other opponents there.
    if (turned == 5) {
      Rival* a = Members()->FindRival(4);
      Rival* b = play_->Field().tail->FindRival(4);
      ASSERT_TRUE(a && b && a->Seat > 0 && b->Seat > 0 && a->Seat != b->Seat);
      std::swap(a->Seat, b->Seat);
    }
    // Rankings in turn with all threads, fewer threads than rounds, and
    // one.
    const int parts[] = {0, 3, 1};
    pf::SetMaxParts(static_cast<std::size_t>(parts[turned++ / 3 % 3]));
    Forget();
    InTurn();
    const Places before = Taken();

    // And in turn: the round in progress taken after the rounds, beside
    // them on the records themselves, and beside them while each round is
    // handed back as it comes ready, its members' places in their records.
    Forget();
    const int mode = turned % 3;
    const bool beside = mode != 0;
    bool latestTaken = false;
    CScoreSum current(nullptr);
    current.KeepRoundTables();
    std::vector<int> handed;
    int unplacedWhenHanded = 0;
    auto ready = [&](int round) {
      handed.push_back(round);
      if (round == 0) return;
      for (player* p = Members(); p; p = p->next)
        for (Rival* x = p->RivalHead; x; x = x->next)
          if (x->Bout == round && x->compositor != before.at({p->iType, p->number, round})) ++unplacedWhenHanded;
    };
    auto latest = [&] {
      Latest(current);
      latestTaken = true;
    };
    const bool apart = mode == 2 ? CScoreSum::PlacesOfTeamRounds(teamHead_, Members(), kFrom, kRounds - 1, &g,
                                                                 nullptr, latest, ready)
                       : beside  ? Apart(latest)
                                 : Apart();
    EXPECT_EQ(g.doneBout, kRounds - 1);
    ASSERT_EQ(apart, r.apart);
    EXPECT_EQ(latestTaken, apart && beside);
    if (mode == 2 && apart) {
      rounds_apart::ExpectEachRoundHandedOnce(handed, kFrom, kRounds - 1, unplacedWhenHanded);
    } else {
      EXPECT_TRUE(handed.empty());
    }
    if (!apart) {
      // Refused before anything was touched.
      for (const auto& [key, place] : Taken())
        if (std::get<2>(key) >= 0) {
          EXPECT_EQ(place, -1);
        }
      continue;
    }
    if (!beside) Latest(current);
    const Places after = Taken();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0, placed = 0;
    for (const auto& [key, place] : before) {
      const auto [kind, number, round] = key;
      if (kind == 0 && round >= kFrom && round < kRounds && place > 0) ++placed;
      if (after.at(key) == place) continue;
      if (++differing <= 5)
        ADD_FAILURE() << (kind ? "team " : "member ") << number << " round " << round << ": " << place
                      << " one after another, " << after.at(key) << " side by side";
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(placed, kMembers * (kRounds - kFrom) / 2) << "the rounds' records took places";
  }
  pf::SetMaxParts(0);
}

TEST_F(TeamRoundsApartTest, WhatTheCopiesCannotTakeIsLeftToTheRoundsOneAfterAnother) {
  fGroup& g = play_->Field().group;
  Apply(g, Ranking{"1;", ""});
  Forget();
  // A member without a record of a round taken.
  Rival* third = play_->Field().tail->FindRival(3);
  ASSERT_NE(third, nullptr);
  third->Bout = 30;
  EXPECT_FALSE(Apart());
  third->Bout = 3;
  // A team whose current record is not one of its own.
  Rival stray;
  teamHead_->CurRival = &stray;
  EXPECT_FALSE(Apart());
  teamHead_->CurRival = teamHead_->RivalTail;
  // A member of a team outside the members' list.
  player outsider;
  teamHead_->AppendMember(&outsider);
  EXPECT_FALSE(Apart());
  diskplaer* link = teamHead_->MemberTail;
  Unlink(teamHead_->MemberHead, teamHead_->MemberTail, link);
  delete link;
  // Another system, and rounds played in several games.
  g.BpType = 1;
  EXPECT_FALSE(Apart());
  g.BpType = 5;
  g.Match.Multibureau = 1;
  EXPECT_FALSE(Apart());
  g.Match.Multibureau = 0;
  for (const auto& [key, place] : Taken())
    if (std::get<2>(key) >= 0) {
      EXPECT_EQ(place, -1);
    }
  EXPECT_TRUE(Apart());
}

}  // namespace
