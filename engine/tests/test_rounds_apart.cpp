// The places after several rounds taken side by side (each round on copies
// of the entrants) against the rounds taken one after another in the
// records themselves, as a stored correction of an earlier round did before:
// a field played as events go (byes, forfeits, withdrawals), large enough
// for the rounds to go to several threads, ranked by each ranking method
// the engine knows, a game of the corrected round turned round before each,
// and the standings of the round in progress taken after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ArrangSumDw.h"
#include "engine/ScoreSum.h"
#include "platform/parallel.h"
#include "played_tournament.h"
#include "turned_round.h"

namespace {

constexpr int kEntrants = 600;
constexpr int kRounds = 7;  // played; round 7 in progress with its results
constexpr int kFrom = 2;    // the corrected round

struct Ranking {
  std::string codes;  // the group's tie-break list
  BYTE primary = 1;   // 0 total score, 1 points, 2 win rate
  BYTE decrType = 0;  // what the round-by-round decrement takes off
  BYTE strong = 1;    // how the best opponent is read
  bool bySex = false;
  bool apart = true;  // the rounds can be taken side by side
  // The group's rules for unplayed rounds: opponents' points by the
  // unplayed rule (1 draws, 2 the virtual opponent), a bye's compensation
  // by its method (-1 none), forfeits on both sides counting nothing, a
  // forfeit counting no win.
  BYTE fide = 0;
  int byeMethod = -1;
  bool waiver = false, decrement = false;
};

std::string Name(const Ranking& r) {
  return "codes " + r.codes + " primary " + std::to_string(r.primary) + " decrement " +
         std::to_string(r.decrType) + " strong " + std::to_string(r.strong) + (r.bySex ? " by sex" : "") +
         " unplayed " + std::to_string(r.fide) + " bye " + std::to_string(r.byeMethod) +
         (r.waiver ? " waiver" : "") + (r.decrement ? " forfeits lose" : "");
}

std::vector<Ranking> Rankings() {
  std::vector<Ranking> out;
  // Each method alone after the points, and the primary criteria alone.
  for (int code = 0; code <= 41; ++code) out.push_back({std::to_string(code) + ";"});
  for (BYTE primary : {0, 2}) out.push_back({"", primary});
  // The round-by-round decrement by each basis, the best opponent each way;
  // by places they read the places of a round before.
  for (BYTE decr = 0; decr <= 3; ++decr) out.push_back({"21;", 1, decr, 1, false, decr != 2});
  for (BYTE strong = 0; strong <= 2; ++strong) out.push_back({"26;0;", 1, 0, strong, false, strong != 0});
  // Several methods in turn, ranked apart by sex.
  out.push_back({"7;3;1;2;9;", 1, 0, 1, true});
  out.push_back({"5;4;16;6;13;", 0, 1, 1, true});
  // The opponents' points and their cuts under each rule for unplayed
  // rounds.
  for (const char* codes : {"1;", "2;", "19;", "20;", "28;", "29;", "33;", "18;27;"}) {
    auto with = [&](BYTE fide, int bye, bool waiver, bool decrement) {
      Ranking r{codes};
      r.fide = fide;
      r.byeMethod = bye;
      r.waiver = waiver;
      r.decrement = decrement;
      out.push_back(r);
    };
    with(1, -1, false, false);
    with(2, -1, false, false);
    for (int bye = 0; bye <= 6; ++bye) with(2, bye, false, false);
    with(2, -1, true, false);
    with(0, -1, false, true);
  }
  return out;
}

class RoundsApartTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { play_ = Played(7); }
  // A field of kEntrants played through kRounds rounds, drawn by `seed`.
  static PlayedTournament* Played(unsigned seed) {
    auto* play = new PlayedTournament(kEntrants, seed);
    EXPECT_TRUE(play->PairFirstRound());
    play->Play();
    for (int r = 2; r <= kRounds; ++r) {
      play->StartRound(r, 0);
      PairField& f = play->Field();
      CArrangSumDw(f.head, &f.bout, &f.group, nullptr, play->Presets(), nullptr).Run();
      play->Play();
    }
    int i = 0;
    for (player* p : play->Field().All()) {
      p->IRating = static_cast<float>(play->Rating(p));
      p->sex = ++i % 3 == 0 ? 0 : 1;
      p->bCompos = i % 97 == 0;
    }
    rounds_apart::RunningPoints(play->Field().head);
    return play;
  }
  // The `n`th decided game of the corrected round turned round: the copies
  // and the tables kept from the call before meet other results at the
  // same tables.
  static bool TurnRound(int n, const fGroup& g) { return rounds_apart::TurnRound(play_->Field().head, kFrom, n, g); }
  static void TearDownTestSuite() {
    delete play_;
    play_ = nullptr;
  }

  static void Apply(fGroup& g, const Ranking& r) {
    g.bPtf = !r.codes.empty();
    g.sPtfFormat = r.codes;
    g.bGmcType = r.primary;
    g.bDecrType = r.decrType;
    g.Match.qiandsType = r.strong;
    g.bSex = r.bySex;
    g.fide = r.fide;
    g.bBoutNull = r.byeMethod >= 0;
    g.bBoutNullType = static_cast<BYTE>(r.byeMethod < 0 ? 0 : r.byeMethod);
    g.fBoutNulldat = 1.5f;
    g.Match.bWaiverCp = r.waiver;
    g.bDecrement = r.decrement;
  }
  static void MakeCurrent(int round, PairField& field = play_->Field()) {
    for (player* p = field.head; p; p = p->next) p->CurRival = p->FindRival(round);
  }
  // Each entrant's place in each round's record, and its place and totals
  // after the round in progress.
  using Places = std::map<std::pair<int, int>, int>;
  static Places Taken(const PairField& field = play_->Field()) {
    Places out;
    for (player* p = field.head; p; p = p->next) {
      for (Rival* x = p->RivalHead; x; x = x->next) out[{p->number, x->Bout}] = x->compositor;
      out[{p->number, 0}] = p->compositor;
      out[{p->number, -1}] = static_cast<int>(p->summation * 100.0f);
      out[{p->number, -2}] = static_cast<int>(p->VictorySum * 100.0f);
    }
    return out;
  }
  static void Forget(PairField& field = play_->Field()) {
    for (player* p = field.head; p; p = p->next) {
      for (Rival* x = p->RivalHead; x; x = x->next) x->compositor = -1;
      p->compositor = -1;
    }
  }

  // Rounds kFrom .. kRounds - 1 taken one after another in the records
  // themselves, the round in progress last.
  static void InTurn(PairField& field) {
    fGroup& g = field.group;
    const short done = g.doneBout;
    CScoreSum sum(nullptr);
    sum.KeepRoundTables();
    for (int k = kFrom; k < kRounds; ++k) {
      g.doneBout = static_cast<short>(k - 1);
      MakeCurrent(k, field);
      sum.BeginSum(field.head, static_cast<BYTE>(k), static_cast<BYTE>(k), &g, nullptr, nullptr);
    }
    g.doneBout = done;
    MakeCurrent(kRounds, field);
    sum.BeginSum(field.head, kRounds, kRounds, &g, nullptr, nullptr);
  }
  // The same rounds side by side, then the round in progress. False when
  // they were not taken side by side.
  static bool SideBySide(PairField& field) {
    if (!CScoreSum::PlacesOfRounds(field.head, kFrom, kRounds - 1, &field.group, nullptr)) return false;
    CScoreSum current(nullptr);
    current.KeepRoundTables();
    current.BeginSum(field.head, kRounds, kRounds, &field.group, nullptr, nullptr);
    return true;
  }
  // The entries of `b` that differ from those of `a`, the first few named.
  static int Differing(const Places& a, const Places& b) {
    int differing = 0;
    for (const auto& [key, place] : a) {
      auto it = b.find(key);
      if (it != b.end() && it->second == place) continue;
      if (++differing <= 5)
        ADD_FAILURE() << "entrant " << key.first << " round " << key.second << ": " << place << " one after another, "
                      << (it == b.end() ? -999 : it->second) << " side by side";
    }
    return differing + static_cast<int>(b.size() > a.size() ? b.size() - a.size() : 0);
  }

  static PlayedTournament* play_;
};

PlayedTournament* RoundsApartTest::play_ = nullptr;

TEST_F(RoundsApartTest, EachRoundsPlacesAreThoseOfTheRoundsTakenOneAfterAnother) {
  PairField& f = play_->Field();
  fGroup& g = f.group;
  const short done = g.doneBout;
  ASSERT_EQ(done, kRounds - 1);
  int turned = 0;
  for (const Ranking& r : Rankings()) {
    SCOPED_TRACE(Name(r));
    Apply(g, r);
    ASSERT_TRUE(TurnRound(turned % 7, g));
    // Rankings in turn with all threads, fewer threads than rounds, and
    // one (the rounds then all on the calling thread).
    const int parts[] = {0, 3, 1};
    pf::SetMaxParts(static_cast<std::size_t>(parts[turned % 3]));
    // And in turn: the round in progress after the rounds side by side,
    // beside them, and beside them while each round is handed back as it
    // comes ready.
    const int mode = turned++ / 3 % 3;
    // One after another, in the records, the round in progress last.
    Forget();
    InTurn(f);
    const Places before = Taken();

    Forget();
    const bool alongside = mode >= 1;
    bool besideRan = false;
    auto current = [&] {
      besideRan = true;
      CScoreSum sum(nullptr);
      sum.KeepRoundTables();
      sum.BeginSum(f.head, kRounds, kRounds, &g, nullptr, nullptr);
    };
    // Each round handed back holds its places already, whatever else is
    // still being ranked.
    std::vector<int> handed;
    int unplacedWhenHanded = 0;
    auto ready = [&](int round) {
      handed.push_back(round);
      if (round == 0) return;
      for (player* p = f.head; p; p = p->next)
        for (Rival* x = p->RivalHead; x; x = x->next)
          if (x->Bout == round && x->compositor != before.at({p->number, round})) ++unplacedWhenHanded;
    };
    const bool apart =
        mode == 2   ? CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &g, nullptr, current, ready)
        : alongside ? CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &g, nullptr, current)
                    : CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &g, nullptr);
    EXPECT_EQ(g.doneBout, done);
    ASSERT_EQ(apart, r.apart);
    EXPECT_EQ(besideRan, alongside && apart) << "the work beside runs exactly when the rounds are taken apart";
    if (mode == 2 && apart) {
      rounds_apart::ExpectEachRoundHandedOnce(handed, kFrom, kRounds - 1, unplacedWhenHanded);
    } else {
      EXPECT_TRUE(handed.empty());
    }
    if (!apart) {
      // Refused before anything was touched.
      for (const auto& [key, place] : Taken()) {
        if (key.second >= 0) {
          EXPECT_EQ(place, -1);
        }
      }
      continue;
    }
    if (!alongside) current();
    const Places after = Taken();
    ASSERT_EQ(before.size(), after.size());
    int differing = 0, placed = 0;
    for (const auto& [key, place] : before) {
      if (key.second >= kFrom && key.second < kRounds && place > 0) ++placed;
      if (after.at(key) == place) continue;
      if (++differing <= 5)
        ADD_FAILURE() << "entrant " << key.first << " round " << key.second << ": " << place << " one after another, "
                      << after.at(key) << " side by side";
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(placed, kEntrants * (kRounds - kFrom)) << "every round's records took a place";
  }
  pf::SetMaxParts(0);
}

TEST_F(RoundsApartTest, TeamsAndEntrantsWithoutARoundAreLeftToTheRoundsOneAfterAnother) {
  PairField& f = play_->Field();
  Apply(f.group, Ranking{"1;"});
  // A team record in the list.
  Forget();
  player* first = f.head;
  first->iType = 1;
  EXPECT_FALSE(CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &f.group, nullptr));
  first->iType = 0;
  // An entrant without a record of a round taken.
  player* last = f.tail;
  Rival* third = last->FindRival(3);
  ASSERT_NE(third, nullptr);
  third->Bout = 30;
  EXPECT_FALSE(CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &f.group, nullptr));
  third->Bout = 3;
  // A team group, and a group whose rounds are played in several games.
  f.group.ToopType = 1;
  EXPECT_FALSE(CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &f.group, nullptr));
  f.group.ToopType = 0;
  f.group.Match.Multibureau = 1;
  EXPECT_FALSE(CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &f.group, nullptr));
  f.group.Match.Multibureau = 0;
  for (const auto& [key, place] : Taken()) {
    if (key.second >= 0) {
      EXPECT_EQ(place, -1);
    }
  }
  EXPECT_TRUE(CScoreSum::PlacesOfRounds(f.head, kFrom, kRounds - 1, &f.group, nullptr));
}

// The copies and round tables kept from a call for one group, refreshed
// for another group whose field has as many entrants, the same names and
// as many records each, under other rules: each group gets its own places,
// whichever went before, on one thread or several.
TEST_F(RoundsApartTest, AnotherGroupOfTheSameSizeAndNamesGetsItsOwnPlaces) {
  std::unique_ptr<PlayedTournament> other(Played(11));
  PairField& a = play_->Field();
  PairField& b = other->Field();
  ASSERT_EQ(b.group.doneBout, kRounds - 1);
  Ranking byeRule{"19;"};
  byeRule.fide = 2;
  byeRule.byeMethod = 3;
  const std::vector<std::pair<Ranking, Ranking>> cases = {
      {Ranking{"1;"}, Ranking{"1;"}},
      {Ranking{"7;3;1;2;9;", 1, 0, 1, true}, byeRule},
      {byeRule, Ranking{"5;4;16;6;13;", 0, 1, 1, true}},
  };
  for (int parts : {0, 3}) {
    pf::SetMaxParts(parts);
    for (const auto& [ra, rb] : cases) {
      SCOPED_TRACE(Name(ra) + " then " + Name(rb) + " parts " + std::to_string(parts));
      Apply(a.group, ra);
      Apply(b.group, rb);
      Forget(b);
      InTurn(b);
      const Places inTurnB = Taken(b);
      Forget(a);
      InTurn(a);
      const Places inTurnA = Taken(a);
      // Each group side by side after the other, and again.
      for (int pass = 0; pass < 2; ++pass) {
        Forget(a);
        ASSERT_TRUE(SideBySide(a));
        EXPECT_EQ(Differing(inTurnA, Taken(a)), 0) << "pass " << pass;
        Forget(b);
        ASSERT_TRUE(SideBySide(b));
        EXPECT_EQ(Differing(inTurnB, Taken(b)), 0) << "pass " << pass;
      }
    }
  }
  pf::SetMaxParts(0);
}

}  // namespace
