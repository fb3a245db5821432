// Start numbers drawn by the computer: entry order, criteria, random draws
// with seeds and with clubs kept apart, and random team forming.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/CodeSum.h"
#include "pairing_field.h"
#include "platform/folders.h"
#include "platform/random.h"
#include "platform/strings.h"

namespace {

// Entrants entered in the order of their ids 1..n, listed in reverse so the
// list order never passes for the entry order; numbers start out as 100+id.
void Entered(PairField& f, int n) {
  for (int id = n; id >= 1; --id) {
    player* p = f.Add("E" + std::to_string(id), 100 + id);
    p->id = id;
  }
}

// Returns nullptr when no entrant has the id. The tests use the result without a check, so they
// may only ask for ids that were entered.
player* ById(const PairField& f, int id) {
  for (player* p : f.All())
    if (p->id == id) return p;
  return nullptr;
}

// Numbers of the entrants in id order.
std::vector<int> NumbersById(const PairField& f) {
  // Sorts a copy of the pointers, so the field's own list order stays as it was entered.
  std::vector<player*> all = f.All();
  std::sort(all.begin(), all.end(), [](const player* a, const player* b) { return a->id < b->id; });
  std::vector<int> out;
  for (player* p : all) out.push_back(p->number);
  return out;
}

// Takes its own copy, so sorting leaves the caller's numbers alone. After sorting, index i must
// hold i + 1, which catches gaps and repeats alike: {1, 3, 3} already fails at index 1, where 3
// stands instead of 2. An empty vector passes.
bool IsPermutation(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] != static_cast<int>(i) + 1) return false;
  return true;
}

// Builds the options for one draw. In these tests method 0 draws at random, 1 goes by entry order
// and 2 by the criteria, a list of names each closed by a semicolon.
CCodeSum::Choice Method(int method, bool spread = false, bool first = false, bool apart = false,
                        const std::string& criteria = "") {
  CCodeSum::Choice c;
  c.method = method;
  c.seedSpread = spread;
  c.seedsFirst = first;
  c.sameTeamApart = apart;
  c.criteria = criteria;
  return c;
}

TEST(StartNumbers, EntryOrderPlacesSeedsByTheirOption) {
  // The numbers are worked out for ten entrants. With seeds spread, id 4 takes place 2 and id 9
  // place 7, five apart; the other ids fill 1, 3, 4, 5, 6, 8, 9, 10 in entry order, so id 2 gets 3
  // and id 7 gets 8. With seeds first, ids 4 and 9 take 1 and 2 and the rest start at 3.
  struct Case {
    const char* name;
    bool spread, first;
    std::vector<int> numbers;  // by id; seeds are ids 4 and 9
  };
  const Case cases[] = {
      {"no seed option", false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"seeds spread", true, false, {1, 3, 4, 2, 5, 6, 8, 9, 7, 10}},
      {"seeds first", false, true, {3, 4, 5, 1, 6, 7, 8, 9, 2, 10}},
      {"seeds first wins over spread", true, true, {3, 4, 5, 1, 6, 7, 8, 9, 2, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairField f;
    Entered(f, 10);
    ById(f, 4)->bSeeds = 1;
    ById(f, 9)->bSeeds = 1;
    CCodeSum code;
    EXPECT_EQ(code.Apply(f.head, Method(1, c.spread, c.first), 0, 0, nullptr), 1);
    EXPECT_EQ(NumbersById(f), c.numbers);
    // Numbering writes straight into the entrants and leaves no chain of drawn players behind,
    // unlike team forming in the last test.
    EXPECT_EQ(code.pCodeHead, nullptr);
  }
}

TEST(StartNumbers, NegativeIdEndsTheChain) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    PairField f;
    // Ids 3 and 1 stand before the negative id and must share the numbers 1 and 2. The entrant
    // with id -1 and the one after it keep their starting numbers, 50 - 1 = 49 and 50 + 2 = 52.
    for (int id : {3, 1, -1, 2}) {
      player* p = f.Add("E", 50 + id);
      p->id = id;
    }
    CCodeSum code;
    code.Apply(f.head, Method(method, false, false, false, "姓名(名称);"), 0, 0, nullptr);
    std::vector<player*> all = f.All();
    // Compared as a set because who gets 1 depends on the method; two equal numbers would still
    // fail.
    EXPECT_EQ(std::set<int>({all[0]->number, all[1]->number}), std::set<int>({1, 2}));
    EXPECT_EQ(all[2]->number, 49);
    EXPECT_EQ(all[3]->number, 52);
  }
}

TEST(StartNumbers, CriteriaOrderByTheChosenNamesInTurn) {
  PairField f;
  struct Row {
    const char* troop;
    float rating;
  };
  const Row rows[] = {{"乙队", 1800}, {"甲队", 1500}, {"乙队", 2000}, {"甲队", 1900}, {"丙队", 1500}};
  int id = 0;
  for (const Row& r : rows) {
    player* p = f.Add("E" + std::to_string(id), 0, r.troop);
    p->id = ++id;
    p->IRating = r.rating;
  }
  CCodeSum code;
  code.Apply(f.head, Method(2, false, false, false, "单位;等级分;"), 0, 0, nullptr);
  std::vector<player*> byNumber = f.All();
  // Reading the entrants by their new numbers gives back the order that the criteria produced:
  // unit first, then the higher rating within a unit.
  std::sort(byNumber.begin(), byNumber.end(), [](const player* a, const player* b) { return a->number < b->number; });
  std::vector<std::pair<std::string, float>> order;
  for (player* p : byNumber) order.emplace_back(p->troop, p->IRating);
  // "丙" < "乙" < "甲" as bytes (E4 B8 99, E4 B9 99, E7 94 B2).
  EXPECT_EQ(order, (std::vector<std::pair<std::string, float>>{
                       {"丙队", 1500}, {"乙队", 2000}, {"乙队", 1800}, {"甲队", 1900}, {"甲队", 1500}}));
  // Seeds spread with criteria use the spacing N / (S + 1).
  for (player* p : f.All()) p->bSeeds = p->IRating >= 1900 ? 1 : 0;
  // Two of the five entrants reach 1900, so N is 5 and S is 2. Only the full set of numbers is
  // checked here, not where the seeds land.
  code.Apply(f.head, Method(2, true, false, false, "等级分;"), 0, 0, nullptr);
  EXPECT_TRUE(IsPermutation(NumbersById(f)));
}

TEST(StartNumbers, EachCriterionDecidesItsWay) {
  struct Case {
    const char* criterion;
    // Must make the first player rank ahead of the second by this criterion. Ratings and auxiliary
    // points put the higher value first, the other fields the lower one.
    void (*set)(player& first, player& second);
  };
  const Case cases[] = {
      {"等级分", [](player& a, player& b) { a.IRating = 2000, b.IRating = 1000; }},
      {"单位", [](player& a, player& b) { a.troop = "A", b.troop = "B"; }},
      {"等级称号", [](player& a, player& b) { a.RRating = "a", b.RRating = "b"; }},
      {"姓名(名称)", [](player& a, player& b) { a.name = "a", b.name = "b"; }},
      {"性别", [](player& a, player& b) { a.sex = 0, b.sex = 1; }},
      {"备注", [](player& a, player& b) { a.Native = "a", b.Native = "b"; }},
      {"证件号", [](player& a, player& b) { a.IDNumber = "1", b.IDNumber = "2"; }},
      {"电话", [](player& a, player& b) { a.TEL = "1", b.TEL = "2"; }},
      {"辅助分", [](player& a, player& b) { a.Auxiliary = 2, b.Auxiliary = 1; }},
  };
  std::vector<std::string> all, traditional;
  ::SplitString(all, pf::LoadStr(228, pf::Lang::Simplified), ';');
  ::SplitString(traditional, pf::LoadStr(228, pf::Lang::Traditional), ';');
  EXPECT_EQ(all.size(), std::size(cases));
  // Stops the test on a mismatch, since traditional[i] is read below for each case. The cases must
  // also keep the order of the resource list, because the two are paired by index.
  ASSERT_EQ(traditional.size(), std::size(cases));
  EXPECT_EQ(traditional[0], "等級分");
  // A list chosen in one language orders the same in the other: the chosen
  // names are kept in the settings file across a change of language.
  const pf::Lang old = pf::GetLanguage();
  for (pf::Lang lang : {pf::Lang::Simplified, pf::Lang::Traditional}) {
    pf::SetLanguage(lang);
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      EXPECT_NE(std::find(all.begin(), all.end(), c.criterion), all.end());
      for (const std::string& name : {std::string(c.criterion), traditional[i]}) {
        SCOPED_TRACE(name);
        // Fresh players for each name, so that only the field set by this case can tell them
        // apart.
        player a, b;
        c.set(a, b);
        EXPECT_LT(CCodeSum::CompareByCriteria(&a, &b, {name}), 0);
        EXPECT_GT(CCodeSum::CompareByCriteria(&b, &a, {name}), 0);
        // A name that is no known criterion decides nothing and leaves the pair tied.
        EXPECT_EQ(CCodeSum::CompareByCriteria(&a, &b, {"其他"}), 0);
      }
    }
  }
  // The language is shared by the whole process, so later tests would otherwise run in the wrong
  // one.
  pf::SetLanguage(old);
  // Level titles with a level record compare by their value, higher first.
  PairField f;
  player* low = f.Add("low", 1);
  player* high = f.Add("high", 2);
  // The titles point the other way on purpose: as text "a" comes before "z", so only the level
  // values 5 and 1 can put high ahead.
  low->RRating = "a";
  high->RRating = "z";
  f.SetLevel(low, 1);
  f.SetLevel(high, 5);
  EXPECT_LT(CCodeSum::CompareByCriteria(high, low, {"等级称号"}), 0);
}

TEST(StartNumbers, RandomDrawsArePermutationsAndSeedsKeepTheirPlaces) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    pf::SeedRandom(seed);
    PairField f;
    Entered(f, 10);
    ById(f, 2)->bSeeds = 1;
    ById(f, 7)->bSeeds = 1;
    CCodeSum code;
    code.Apply(f.head, Method(0, true), 0, 0, nullptr);
    EXPECT_TRUE(IsPermutation(NumbersById(f)));
    // The places 2 and 7 are fixed, but which seed gets which is left to chance, hence the set.
    EXPECT_EQ(std::set<int>({ById(f, 2)->number, ById(f, 7)->number}), std::set<int>({2, 7}));
    // Draws again over the numbers of the first draw, which must not influence the result: the
    // seeds move to 1 and 2.
    code.Apply(f.head, Method(0, false, true), 0, 0, nullptr);
    EXPECT_EQ(std::set<int>({ById(f, 2)->number, ById(f, 7)->number}), std::set<int>({1, 2}));
    EXPECT_TRUE(IsPermutation(NumbersById(f)));
  }
}

TEST(StartNumbers, TheSeededRandomSourceRepeatsADraw) {
  std::vector<int> first;
  for (int run = 0; run < 2; ++run) {
    // Both runs need the same seed and a newly built field, so that the second draw starts from
    // the same state as the first.
    pf::SeedRandom(1234);
    PairField f;
    Entered(f, 12);
    CCodeSum code;
    code.Apply(f.head, Method(0), 0, 0, nullptr);
    if (run == 0) first = NumbersById(f);
    else EXPECT_EQ(NumbersById(f), first);
  }
}

// Over many seeded fields with clubs that leave a choice, no two players of
// one club get consecutive numbers; players without a club may stand anywhere.
TEST(StartNumbers, RandomDrawKeepsClubsApart) {
  // The shape of the fields comes from a generator of its own, apart from the source that the draw
  // uses.
  std::mt19937 rng(7);
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    pf::SeedRandom(seed);
    PairField f;
    const int n = std::uniform_int_distribution<int>(4, 24)(rng);
    const int clubs = std::uniform_int_distribution<int>(2, 5)(rng);
    // Players counted so far per club. The limit below lets a club reach exactly half of an even
    // field: with n = 4 a second player passes, as (1 + 1) * 2 is not above 4, and a third becomes
    // clubless.
    std::map<std::string, int> sizes;
    for (int id = 1; id <= n; ++id) {
      // The range includes clubs itself, which stands for a player without a club.
      const int c = std::uniform_int_distribution<int>(0, clubs)(rng);
      std::string troop = c == clubs ? pf::LoadStr(272) : "club" + std::to_string(c);
      // Keep every club below half the field so that a choice always exists.
      if (troop != pf::LoadStr(272) && (sizes[troop] + 1) * 2 > n) troop = pf::LoadStr(272);
      ++sizes[troop];
      f.Add("E", 0, troop)->id = id;
    }
    CCodeSum code;
    code.Apply(f.head, Method(0, false, false, true), 0, 0, nullptr);
    std::vector<player*> byNumber = f.All();
    // Must hold before going on: only with the numbers 1..n does sorting by number make neighbours
    // in the vector hold consecutive numbers.
    ASSERT_TRUE(IsPermutation(NumbersById(f)));
    std::sort(byNumber.begin(), byNumber.end(), [](const player* a, const player* b) { return a->number < b->number; });
    for (size_t i = 1; i < byNumber.size(); ++i) {
      const std::string& t = byNumber[i]->troop;
      // Two clubless neighbours share the same troop text and would otherwise count as a clash.
      if (t == pf::LoadStr(272)) continue;
      EXPECT_NE(t, byNumber[i - 1]->troop) << "seed " << seed << " numbers " << i << " and " << i + 1;
    }
  }
}

TEST(StartNumbers, RandomTeamFormingOnlyDrawsTheOrder) {
  // Either value alone, bp 6 or toop 2, turns the call into team forming, although the options ask
  // for method 2.
  for (auto [bp, toop] : {std::pair<short, short>{6, 0}, {0, 2}}) {
    PairField teams, players;
    Entered(teams, 2);
    Entered(players, 8);
    CCodeSum code;
    EXPECT_EQ(code.Apply(teams.head, Method(2), bp, toop, players.head), 1);
    // The set merges repeats, so a size of 8 means eight different players in the chain; the
    // numbers of players and teams stay at 100 + id.
    std::set<player*> drawn;
    for (Codeplayer* c = code.pCodeHead; c; c = c->next) drawn.insert(c->pPlayer);
    EXPECT_EQ(drawn.size(), 8u);
    EXPECT_EQ(NumbersById(players), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108}));
    EXPECT_EQ(NumbersById(teams), (std::vector<int>{101, 102}));
    // The chain outlives Apply, so it has to be read before this call empties it.
    code.delePlarGroup();
    EXPECT_EQ(code.pCodeHead, nullptr);
  }
}

}  // namespace
