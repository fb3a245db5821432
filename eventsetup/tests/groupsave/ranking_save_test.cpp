// Ranking-method and team-ranking saves through scripted dialogs, and the
// per-round bye points.
#include "eventsetup/GroupEditing.h"
#include "eventsetup/SysSet.h"
#include "groupsave_support.h"

namespace {

using gstest::Int;
using gstest::Query;

// Drives the ranking saves through two dialog hooks. AddBye puts points into memory only, so a
// test can tell the group's list from the rows in BoutParameter.
class RankingSave : public gstest::Competition {
 protected:
  void TearDown() override {
    // The hooks capture test locals by reference, so they must not stay installed once the test
    // body has ended.
    es::SetRecalcDialogHook({});
    es::SetTeamRankingDialogHook({});
  }
  BoutUpPoints* AddBye(fGroup* g, int round, float points) {
    auto* p = new BoutUpPoints;
    p->Group = g->id;
    p->Bout = static_cast<unsigned char>(round);
    p->UpPoints = points;
    g->UpPointsList.AddTail(p);
    return p;
  }
  double ByePoints(int round) {
    // Returns -1 when the round has no row, which no expected value equals.
    return Query(db, "SELECT UpPoints FROM BoutParameter WHERE [Group]=? AND Bout=?", {g1->id, round}).AsDouble(-1);
  }
};

// The dialog fills both rankings in each pass: kind 1 stores the 1800 of ranking2 and kind 0 the
// 1500 of ranking. The other two fields don't depend on the kind: sPtfFormat comes from ranking,
// and ranking2's bSex goes to column bSex1.
TEST_F(RankingSave, MinimumRatingComesFromTheRankingOfTheGroupsKind) {
  const struct {
    short toopType;
    double want;
  } cases[] = {{1, 1800}, {0, 1500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toopType);
    g1->ToopType = c.toopType;
    // Starts at -1 so the later check also proves that the dialog was opened and was given the
    // group's kind.
    short seenKind = -1;
    es::SetRecalcDialogHook([&](RecalcRecord& r) {
      seenKind = r.ToopType;
      r.ranking.MinIRating = 1500;
      r.ranking2.MinIRating = 1800;
      r.ranking.sPtfFormat = "1;2;";
      r.ranking2.bSex = 1;
      r.allRounds = 1;
      return 1;
    });
    int allRounds = 0;
    ASSERT_EQ(CSysSet().SetResults(g1, &db, allRounds), 1);
    EXPECT_EQ(seenKind, c.toopType);
    EXPECT_EQ(allRounds, 1);
    EXPECT_EQ(Query(db, "SELECT MinIRating FROM GroupParameter WHERE [Group]=?", {g1->id}).AsDouble(0), c.want);
    EXPECT_EQ(Query(db, "SELECT sPtfFormat FROM [Group] WHERE id=?", {g1->id}).AsString(), "1;2;");
    EXPECT_NE(Int(db, "SELECT bSex1 FROM [Group] WHERE id=?", {g1->id}), 0);
    EXPECT_FLOAT_EQ(g1->Match.MinIRating, static_cast<float>(c.want));
    EXPECT_EQ(g1->sPtfFormat, "1;2;");
  }
}

// Round 2 already has a row with 9 points, which must become 0.5 * 2 = 1.0 without a second row
// appearing. Rounds 1 and 3 are inserted, which makes three rows.
TEST_F(RankingSave, ByePointsAreUpdatedWhereARowExistsAndInsertedElsewhere) {
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO BoutParameter ([Group],[Bout],[UpPoints]) VALUES (?,2,9)", {g1->id}));
  CListEx<BoutUpPoints*> list;
  for (int round = 1; round <= 3; ++round) {
    auto* p = new BoutUpPoints;
    p->Bout = static_cast<unsigned char>(round);
    p->UpPoints = 0.5f * round;
    list.AddTail(p);
  }
  EXPECT_EQ(CSysSet().SaveUpPoints(&list, g1->id, &db), 1);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM BoutParameter WHERE [Group]=?", {g1->id}), 3);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM BoutParameter WHERE [Group]=? AND Bout=2", {g1->id}), 1);
  for (int round = 1; round <= 3; ++round) EXPECT_DOUBLE_EQ(ByePoints(round), 0.5 * round);
  // Saving leaves the entries with the caller, so the test frees them itself.
  for (BoutUpPoints* p : list) delete p;

  CListEx<BoutUpPoints*> empty;
  // An empty list counts as success and removes nothing, whereas a null list returns 0. The three
  // rows from before are still there afterwards.
  EXPECT_EQ(CSysSet().SaveUpPoints(&empty, g1->id, &db), 1);
  EXPECT_EQ(CSysSet().SaveUpPoints(nullptr, g1->id, &db), 0);
  EXPECT_EQ(Int(db, "SELECT count(*) FROM BoutParameter"), 3);
}

// Both groups are set to 5 in the dialog, but only g1 has bTroop set, so only its row may receive
// the value. The competition's own count, 6, comes from step4 and goes to SysParameter.
TEST_F(RankingSave, WholeCompetitionWritesCountedMembersOfTakingPartGroupsOnly) {
  g1->bTroop = 1;
  g2->bTroop = 0;
  es::SetTeamRankingDialogHook([&](TeamRankingRecord& r) {
    EXPECT_TRUE(r.wholeCompetition);
    // The dialog gets the live group list, not copies, so its changes to iThs reach the groups in
    // memory at once.
    EXPECT_EQ(r.groups, g1);
    for (fGroup* g = r.groups; g; g = g->next) g->iThs = 5;
    r.step4.iThs = 6;
    r.step4.groupSum = 1;
    return 1;
  });
  ASSERT_EQ(CSysSet().SetCompeteTroop(ev, g1, &db), 1);
  EXPECT_EQ(Int(db, "SELECT iThs FROM [Group] WHERE id=?", {g1->id}), 5);
  EXPECT_NE(Int(db, "SELECT iThs FROM [Group] WHERE id=?", {g2->id}), 5);
  EXPECT_EQ(Int(db, "SELECT iThs FROM SysParameter"), 6);
  EXPECT_NE(Int(db, "SELECT GroupSum FROM SysParameter"), 0);
  EXPECT_EQ(g1->iThs, 5);
  EXPECT_EQ(ev->iThs, 6);
}

// For a single group the dialog gets no group list and edits step4 alone. The values are split
// over two tables: bTmcType and bChampion go to [Group], compositorType to GroupParameter.
TEST_F(RankingSave, OneGroupsTeamRanking) {
  es::SetTeamRankingDialogHook([&](TeamRankingRecord& r) {
    EXPECT_FALSE(r.wholeCompetition);
    EXPECT_EQ(r.groups, nullptr);
    r.step4.bTmcType = 2;
    r.step4.compositorType = 3;
    r.step4.bChampion = 1;
    return 1;
  });
  ASSERT_EQ(CSysSet().SetGoupTroop(g1, &db), 1);
  EXPECT_EQ(Int(db, "SELECT bTmcType FROM [Group] WHERE id=?", {g1->id}), 2);
  EXPECT_NE(Int(db, "SELECT bChampion FROM [Group] WHERE id=?", {g1->id}), 0);
  EXPECT_EQ(Int(db, "SELECT compositorType FROM GroupParameter WHERE [Group]=?", {g1->id}), 3);
  EXPECT_EQ(g1->Match.compositorType, 3);
}

// Cancel, or a save that fails, leaves the bye points and the counted members
// in memory as they were, whatever the dialog did to its copies.
TEST_F(RankingSave, CancelOrFailureKeepsMemoryAsTheFile) {
  BoutUpPoints* bye = AddBye(g1, 1, 1.0f);
  g1->bTroop = g2->bTroop = 1;
  g1->iThs = g2->iThs = 2;
  const struct {
    const char* name;
    int answer;
    bool failing;
  } cases[] = {{"cancelled", 0, false}, {"refused by the file", 1, true}};
  // The failing case comes last because its triggers are never dropped and would stay active for a
  // case after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failing) {
      // Blocks the whole-competition save, which writes SysParameter; the second trigger below, on
      // GroupParameter, blocks SetResults.
      ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE UPDATE ON SysParameter BEGIN SELECT RAISE(ABORT,'no'); "
                                "END"));
    }
    es::SetRecalcDialogHook([&](RecalcRecord& r) {
      // Changes the dialog's copy of the bye. The group's own entry must keep its 1.0.
      r.upPoints.front()->UpPoints = 7.0f;
      auto* extra = new BoutUpPoints;  // dropped by the facade
      extra->Bout = 2;
      r.upPoints.AddTail(extra);
      if (c.failing) r.ranking.bNegative = 1;
      return c.answer;
    });
    es::SetTeamRankingDialogHook([&](TeamRankingRecord& r) {
      // These writes hit the live groups, so the expected 2 can return only if the facade puts the
      // old counts back after a cancel or a failure.
      for (fGroup* g = r.groups; g; g = g->next) g->iThs = 9;
      return c.answer;
    });
    if (c.failing) {
      ASSERT_TRUE(db.ExecuteSql(
          "CREATE TRIGGER refuse2 BEFORE UPDATE ON GroupParameter BEGIN SELECT RAISE(ABORT,'no'); END"));
    }
    int allRounds = 0;
    EXPECT_EQ(CSysSet().SetResults(g1, &db, allRounds), 0);
    EXPECT_EQ(CSysSet().SetCompeteTroop(ev, g1, &db), 0);
    ASSERT_EQ(g1->UpPointsList.size(), 1u);
    // The same object must still be in the list; an equal replacement would leave `bye` pointing
    // at something the group no longer holds.
    EXPECT_EQ(g1->UpPointsList.front(), bye);
    EXPECT_FLOAT_EQ(bye->UpPoints, 1.0f);
    EXPECT_EQ(g1->iThs, 2);
    EXPECT_EQ(g2->iThs, 2);
    EXPECT_EQ(Int(db, "SELECT count(*) FROM BoutParameter WHERE [Group]=?", {g1->id}), 0);
    EXPECT_NE(Int(db, "SELECT iThs FROM [Group] WHERE id=?", {g1->id}), 9);
  }
}

}  // namespace
