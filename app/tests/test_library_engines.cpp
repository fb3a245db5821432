// The match creation with the engine library's own pairers: a round robin
// and a knockout stored in the file as the engines lay them out.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "datastore/DateBise.h"
#include "library_engines.h"
#include "match_creation.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "test_support.h"

namespace {

class LibraryEnginesTest : public ::testing::Test {
 protected:
  void Make(int entrants) {
    path = pf::test::MakeTempDir("engines") + "/match.kvex";
    me::fixture::Spec spec;
    // Starts the group at -1, before its first round, so that the creation under test makes round
    // 1.
    spec.group.doneBout = -1;
    // An empty result from AddEntrants counts as failure and stops the build.
    spec.perGroup = [entrants](CDateBise& d, int, int gid) {
      return !me::fixture::AddEntrants(d, gid, {.players = entrants}).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    dm.SetDateBise(&db);
    ASSERT_NE(dm.pSysParameter, nullptr);
    g = dm.pSysParameter->pCurGroup;
    ASSERT_NE(g, nullptr);
    // Drops messages left from the setup, so a test starts with an empty list.
    pf::test::Ui()->Clear();
  }
  // The pairs of a stored round by start number, lower number first.
  std::set<std::pair<int, int>> Pairs(int round) {
    // Collects the start numbers by seat. A seat that does not hold exactly two rows yields no
    // pair, so a badly stored table shows up as a round that is too small.
    std::map<int, std::vector<int>> tables;
    DbRecordset rs;
    EXPECT_TRUE(db.ExctSql("SELECT r.Seat, a.number FROM Rival r JOIN achievement a ON a.id=r.playid "
                           "WHERE r.Bout=? AND r.Seat>0 AND r.rival<>1",
                           {round}, rs));
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext())
      tables[rs.Value(0).AsInt(0)].push_back(rs.Value(1).AsInt(0));
    std::set<std::pair<int, int>> out;
    for (auto& [seat, n] : tables)
      if (n.size() == 2) out.insert({std::min(n[0], n[1]), std::max(n[0], n[1])});
    return out;
  }
  CDateBise db;
  // Declared after db, so it is destroyed first and its pointer to the database stays valid to the
  // end.
  CMainDataSever dm;
  fGroup* g = nullptr;
  std::string path;
};

TEST_F(LibraryEnginesTest, ARoundRobinMeetsEveryPairOnce) {
  Make(6);
  auto engines = CreateLibraryEngines();
  CMatchCreator c(dm, *g, *engines);
  // Takes the place of the creation dialog: it fills in the choice and returns true for OK.
  c.runSheet = [](CreateGameChoice& ch, int n, int, int, bool) {
    ch.system = 1;
    ch.rounds = CreateGameCounts::For(n, false).RoundsFor(1);
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  // Start numbers of each pair add up to 7 in the first round of six.
  EXPECT_EQ(Pairs(1), (std::set<std::pair<int, int>>{{1, 6}, {2, 5}, {3, 4}}));
  // Five rounds of three tables give 15 pairs, and six players have 6 * 5 / 2 = 15 possible ones.
  // The set drops repeats, so it reaches 15 only if no pair met twice.
  std::set<std::pair<int, int>> all;
  for (int r = 1; r <= 5; ++r) {
    const auto round = Pairs(r);
    EXPECT_EQ(round.size(), 3u) << r;
    all.insert(round.begin(), round.end());
  }
  EXPECT_EQ(all.size(), 15u) << "every pair of six meets once";
}

TEST_F(LibraryEnginesTest, AKnockoutDrawsItsFirstRound) {
  Make(8);
  auto engines = CreateLibraryEngines();
  CMatchCreator c(dm, *g, *engines);
  c.runSheet = [](CreateGameChoice& ch, int n, int, int, bool) {
    const CreateGameCounts k = CreateGameCounts::For(n, false);
    ch.system = 3;
    ch.rounds = k.RoundsFor(3);
    ch.knockRounds = k.k;
    ch.bracket = k.size;
    return true;
  };
  ASSERT_EQ(c.CreateIndividual(), 1);
  const auto round = Pairs(1);
  EXPECT_EQ(round.size(), 4u);
  // Four pairs hold eight places; eight different numbers mean that nobody was drawn twice and
  // nobody left out.
  std::set<int> seated;
  for (auto [a, b] : round) seated.insert({a, b});
  EXPECT_EQ(seated.size(), 8u);
}

TEST_F(LibraryEnginesTest, EverySystemIsOffered) {
  auto engines = CreateLibraryEngines();
  for (int system = 0; system <= 4; ++system) EXPECT_TRUE(engines->Offers(system)) << system;
}

}  // namespace
