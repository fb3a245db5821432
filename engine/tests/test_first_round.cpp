// First-round pairing: the methods, the colour rules of round 1, byes and
// team avoidance.
#include <gtest/gtest.h>

#include "engine/ArrangedSUM.h"
#include "matchedit/MainDataSever.h"
#include "pairing_fixture.h"
#include "platform/random.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

using Tables = std::map<int, std::vector<int>>;

// The values go unchanged into PardonArrang as its method argument, so the numbers matter and not
// only the names. 5 lies outside the list and makes the pairing return 0.
enum Method { kAdjacent = 0, kFirstLast = 1, kHalves = 2, kRandom = 3, kLevel = 4 };

// Options of one pairing. Pair hands bNullDn and bOnly to the CArrangedSUM constructor and the
// rest to PardonArrang. With the defaults team mates may meet (evite 0) and the smaller start
// number moves first (order 0).
struct RoundOne {
  int evite = 0;
  int move = 1;
  int order = 0;
  int tcNull = 1;
  int bTowXh = 0;
  int bNullDn = 0;
  int bOnly = 0;
};

// Starts round 1 only if the field has no round yet, so a test can call StartRound itself and mark
// the entrants' round records before pairing. Returns PardonArrang's result: 1 when the round was
// paired, 0 for an unknown method.
int Pair(PairField& f, int method, const RoundOne& o = {}) {
  if (f.round == 0) f.StartRound(1);
  CArrangedSUM s(o.bNullDn, o.bOnly, nullptr);
  return s.PardonArrang(f.head, 2, f.round, o.evite, o.move, o.order, method, o.tcNull,
                        static_cast<unsigned char>(o.bTowXh), 9, 0, 0, 0);
}

// The expected tables list the first mover first, so one comparison checks both the opponents and
// the sides. Rule 3 depends on the sum of the two numbers: 1 and 8 give 9, odd, so 1 moves first;
// 1 and 5 give 6, even, so 5 does. Rules 6 and 7 alternate from table to table instead.
TEST(FirstRound, MethodsAndColourRulesOnEightEntrants) {
  struct Case {
    const char* what;
    int method;
    int order;
    Tables expected;
  } cases[] = {
      {"adjacent", kAdjacent, 0, {{1, {1, 2}}, {2, {3, 4}}, {3, {5, 6}}, {4, {7, 8}}}},
      {"first against last", kFirstLast, 0, {{1, {1, 8}}, {2, {2, 7}}, {3, {3, 6}}, {4, {4, 5}}}},
      {"halves", kHalves, 0, {{1, {1, 5}}, {2, {2, 6}}, {3, {3, 7}}, {4, {4, 8}}}},
      {"larger number first", kAdjacent, 1, {{1, {2, 1}}, {2, {4, 3}}, {3, {6, 5}}, {4, {8, 7}}}},
      {"odd sum larger first", kAdjacent, 2, {{1, {2, 1}}, {2, {4, 3}}, {3, {6, 5}}, {4, {8, 7}}}},
      {"odd sum smaller first", kFirstLast, 3, {{1, {1, 8}}, {2, {2, 7}}, {3, {3, 6}}, {4, {4, 5}}}},
      {"even sum larger first", kHalves, 3, {{1, {5, 1}}, {2, {6, 2}}, {3, {7, 3}}, {4, {8, 4}}}},
      {"rule 5 like rule 2", kHalves, 5, {{1, {1, 5}}, {2, {2, 6}}, {3, {3, 7}}, {4, {4, 8}}}},
      {"1-2, 4-3", kAdjacent, 6, {{1, {1, 2}}, {2, {4, 3}}, {3, {5, 6}}, {4, {8, 7}}}},
      {"2-1, 3-4", kAdjacent, 7, {{1, {2, 1}}, {2, {3, 4}}, {3, {6, 5}}, {4, {7, 8}}}},
      {"drawn sides", kAdjacent, 9, {{1, {1, 2}}, {2, {3, 4}}, {3, {5, 6}}, {4, {7, 8}}}},
      {"no rule", kFirstLast, 10, {{1, {1, 8}}, {2, {2, 7}}, {3, {3, 6}}, {4, {4, 5}}}},
  };
  // Pairing writes into the entrants' round records, so each case gets its own field.
  for (const Case& c : cases) {
    PairField f;
    f.AddMany(8);
    RoundOne o;
    o.order = c.order;
    ASSERT_EQ(Pair(f, c.method, o), 1) << c.what;
    EXPECT_EQ(f.Numbers(), c.expected) << c.what;
    ExpectWellFormed(f, c.what);
  }
}

// Half of six is three, so number i meets i + 3.
TEST(FirstRound, HalvesOfSixEntrants) {
  PairField f;
  f.AddMany(6);
  Pair(f, kHalves);
  EXPECT_EQ(f.Numbers(), (Tables{{1, {1, 4}}, {2, {2, 5}}, {3, {3, 6}}}));
}

// With yes, 7 sits out and the other six fold: 1-6, 2-5, 3-4. With no, all seven fold, 1-7, 2-6,
// 3-5, and the middle number 4 is left alone. Either way the bye takes table 4, after the three
// full tables.
TEST(FirstRound, SevenFirstAgainstLastAsksAboutTheLastNumbersBye) {
  struct Case {
    int answer;
    Tables expected;
    int alone;
  } cases[] = {
      {IDYES, {{1, {1, 6}}, {2, {2, 5}}, {3, {3, 4}}, {4, {7}}}, 7},
      {IDNO, {{1, {1, 7}}, {2, {2, 6}}, {3, {3, 5}}, {4, {4}}}, 4},
  };
  for (const Case& c : cases) {
    pf::test::Ui()->Clear();
    // The question comes up inside the pairing call, so the answer has to be set before it.
    pf::test::Ui()->SetNextAnswer(c.answer);
    PairField f;
    f.AddMany(7);
    Pair(f, kFirstLast);
    EXPECT_EQ(f.Numbers(), c.expected) << "answer " << c.answer;
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(230));
    // The low four bits of a message box type hold the button set; the mask drops icon and other
    // flags.
    EXPECT_EQ(pf::test::Ui()->Messages()[0].type & 0xF, static_cast<unsigned>(MB_YESNO));
    const Rival* bye = f.ByNumber(c.alone)->CurRival;
    EXPECT_EQ(bye->rival, 1);
    EXPECT_EQ(bye->Seat, 4);
    for (player* p : f.All())
      if (p->number != c.alone) {
        EXPECT_EQ(p->CurRival->rival, 0) << p->number;
      }
  }
  // An even count is not asked about.
  pf::test::Ui()->Clear();
  // Six entrants leave nobody over, so the message count must stay at zero after the Clear above.
  PairField even;
  even.AddMany(6);
  Pair(even, kFirstLast);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

// bNullDn shows only in the bye's move field: 2 when set, 0 otherwise. First against last is not
// in the list, as it puts a question on an odd count.
TEST(FirstRound, OddCountByeIsMarkedAndFloatsDownWithNullDn) {
  for (int method : {kAdjacent, kHalves, kLevel, kRandom}) {
    for (int nullDn : {0, 1}) {
      PairField f;
      f.AddMany(5);
      RoundOne o;
      o.bNullDn = nullDn;
      Pair(f, method, o);
      const std::string what = "method " + std::to_string(method) + " nullDn " + std::to_string(nullDn);
      ExpectWellFormed(f, what);
      auto t = f.Tables();
      ASSERT_EQ(t.rbegin()->second.size(), 1u) << what;  // the bye table comes last
      const Rival* r = t.rbegin()->second[0]->CurRival;
      EXPECT_EQ(r->rival, 1) << what;
      EXPECT_EQ(r->move, nullDn ? 2 : 0) << what;
    }
  }
}

// Three of the six are in one team, so a valid round needs exactly one of 1, 2 and 5 at each of
// the three tables. Without avoidance the fixed methods would break this: adjacent seats 1-2,
// while first against last and halves both seat 2-5.
TEST(FirstRound, TeamMatesAreKeptApart) {
  for (int method : {kAdjacent, kFirstLast, kHalves, kRandom}) {
    PairField f;
    f.AddMany(6);
    f.ByNumber(1)->troop = "红队";
    f.ByNumber(2)->troop = "红队";
    f.ByNumber(5)->troop = "红队";
    f.ByNumber(3)->troop = "蓝队";
    f.ByNumber(4)->troop = "蓝队";
    RoundOne o;
    o.evite = 1;
    Pair(f, method, o);
    const std::string what = "method " + std::to_string(method);
    ExpectWellFormed(f, what);
    for (auto& [n, ps] : f.Tables())
      EXPECT_FALSE(pairing::SameTeam(ps[0], ps[1], "个人")) << what << " table " << n;
  }
  // Adjacent with only 1 and 2 together: 1-3, 2-4, 5-6 as the search finds it.
  PairField f;
  f.AddMany(6);
  f.ByNumber(1)->troop = "红队";
  f.ByNumber(2)->troop = "红队";
  RoundOne o;
  o.evite = 1;
  Pair(f, kAdjacent, o);
  EXPECT_EQ(f.Numbers(), (Tables{{1, {1, 3}}, {2, {2, 4}}, {3, {5, 6}}}));
  // Without avoidance they sit together.
  PairField g;
  g.AddMany(6);
  g.ByNumber(1)->troop = "红队";
  g.ByNumber(2)->troop = "红队";
  Pair(g, kAdjacent);
  EXPECT_EQ(g.Numbers()[1], (std::vector<int>{1, 2}));
}

// The placeholder has start number 1 but is paired last: the order becomes 2, 3, 4, 1, giving 2-3
// and 4-1. Sides still go by start number, so 1 is listed before 4. Both the placeholder and its
// opponent carry the bye mark, rival 1.
TEST(FirstRound, PlaceholderWithABlankSortsAloneAtTheBottom) {
  PairField f;
  player* ph = f.Add("轮 空", 1);
  f.Add("A", 2);
  f.Add("B", 3);
  f.Add("C", 4);
  Pair(f, kAdjacent);
  EXPECT_EQ(f.Numbers(), (Tables{{1, {2, 3}}, {2, {1, 4}}}));
  EXPECT_EQ(f.ByNumber(4)->CurRival->rival, 1);
  EXPECT_EQ(ph->CurRival->rival, 1);
  EXPECT_EQ(f.ByNumber(2)->CurRival->rival, 0);
}

// Sorted by falling level the entrants are 2 (9), 4 (7), 3 (5), 1 (1), and neighbours meet. The
// lower level then moves first: 4 before 2, and 1 before 3.
TEST(FirstRound, LevelMethodAndLevelSides) {
  PairField f;
  f.AddMany(4);
  f.SetLevel(f.ByNumber(1), 1);
  f.SetLevel(f.ByNumber(2), 9);
  f.SetLevel(f.ByNumber(3), 5);
  f.SetLevel(f.ByNumber(4), 7);
  RoundOne o;
  o.order = 8;  // the stronger title yields the first move
  Pair(f, kLevel, o);
  EXPECT_EQ(f.Numbers(), (Tables{{1, {4, 2}}, {2, {1, 3}}}));
}

TEST(FirstRound, SittingOutAndUnknownMethods) {
  PairField f;
  f.AddMany(5);
  f.StartRound(1);
  // The mark sits on the current round's record, so the round must be started first; Pair then
  // leaves it as it is. The four others close up, 4 meeting 5, and no bye arises.
  f.ByNumber(3)->CurRival->result = RESULT_OUT;
  Pair(f, kAdjacent);
  EXPECT_EQ(f.Numbers(), (Tables{{1, {1, 2}}, {2, {4, 5}}}));
  EXPECT_EQ(f.ByNumber(3)->CurRival->result, RESULT_OUT);
  EXPECT_EQ(f.ByNumber(3)->CurRival->Seat, 0);

  PairField g;
  g.AddMany(4);
  g.StartRound(1);
  // 99 is a seat no table of four entrants could get, so any write by the refused pairing would
  // show.
  for (player* p : g.All()) p->CurRival->Seat = 99;
  EXPECT_EQ(Pair(g, 5), 0);
  for (player* p : g.All()) EXPECT_EQ(p->CurRival->Seat, 99);  // nothing written
}

TEST(FirstRound, RandomDrawFollowsThePlatformSeed) {
  auto draw = [](std::uint32_t seed) {
    // Seeding directly before the pairing makes the draw depend on the seed alone.
    pf::SeedRandom(seed);
    PairField f;
    f.AddMany(20);
    Pair(f, kRandom);
    ExpectWellFormed(f, "random seed " + std::to_string(seed));
    return f.Numbers();
  };
  const Tables a = draw(7), b = draw(7);
  EXPECT_EQ(a, b);
  bool differs = false;
  // Two seeds could give the same draw by chance, so up to four others are tried and one different
  // result is enough.
  for (std::uint32_t seed = 8; seed < 12 && !differs; ++seed) differs = draw(seed) != a;
  EXPECT_TRUE(differs);
  // Not the adjacent order in disguise.
  Tables adjacent;
  for (int t = 1; t <= 10; ++t) adjacent[t] = {2 * t - 1, 2 * t};
  EXPECT_NE(a, adjacent);
}

TEST(FirstRound, ProgressGoesToTheStatusBarControl) {
  CTextProgressCtrl bar;
  PairField f;
  f.AddMany(6);
  f.StartRound(1);
  pf::test::Ui()->Clear();
  // Built here and not through Pair, because pProgress has to be set on the object before
  // PardonArrang runs.
  CArrangedSUM s(0, 0, nullptr);
  s.pProgress = &bar;
  s.PardonArrang(f.head, 2, 1, 0, 1, 0, kAdjacent, 1, 0, 9, 0, 0, 0);
  const auto ev = pf::test::Ui()->ProgressEvents();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.front().kind, ui::ProgressEvent::Range);
  EXPECT_EQ(ev.front().b, 4);  // three tables plus one
  EXPECT_EQ(ev.back().kind, ui::ProgressEvent::Hide);
}

}  // namespace

namespace {

// Even an empty field or a lone entrant must count as paired and return 1. The answer is set anew
// before each pairing because first against last can ask about the bye on an odd count.
TEST(FirstRound, TinyFieldsByEveryMethod) {
  for (int n : {0, 1, 2, 3}) {
    for (int method = 0; method <= 4; ++method) {
      PairField f;
      f.AddMany(n);
      pf::test::Ui()->SetNextAnswer(IDNO);
      ASSERT_EQ(Pair(f, method), 1);
      ExpectWellFormed(f, "n " + std::to_string(n) + " method " + std::to_string(method));
    }
  }
}

}  // namespace
