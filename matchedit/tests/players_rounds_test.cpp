// Rounds: making a round current, the republish mark, adding a round with the
// automatic-exit rules, removing and clearing rounds, the per-round lists and
// options, games, points and the repeat check.
#include <tuple>

#include "players_test_util.h"
#include "platform/format.h"
#include "platform/parallel.h"

using namespace players_test;
using me::fixture::EntrantsSpec;
using me::fixture::GroupSpec;

namespace {

// Builds a round record by hand and appends it to the entrant's chain. Nothing is written to the
// file, so a test can set up a history that the fixture would not store. The chain keeps the raw
// pointer and no test here deletes it; the returned pointer is for setting further fields, such as
// integral or CurRival.
Rival* MakeRound(player* p, int bout, int seat, int order, int result, float score, unsigned char move = 0) {
  auto* r = new Rival;
  r->Bout = static_cast<short>(bout);
  r->Seat = seat;
  r->order = static_cast<short>(order);
  r->result = static_cast<unsigned char>(result);
  r->score = score;
  r->move = move;
  p->AppendRival(r);
  return r;
}

class PlayersRounds : public Competition {};

TEST_F(PlayersRounds, SetStirplayerAddsASittingOutRoundWithRunningPoints) {
  Build(GroupSpec{}, EntrantsSpec{.players = 2});
  Open();
  player* p = ByNumber(1);
  // The rounds read at opening are dropped first, so that the chain holds just the two records
  // made below and the sums can be worked out by hand.
  p->ClearRivals();
  // A record's integral holds the points gathered before its round, without its own score. Round 1
  // starts at 0 and scores 1, so round 2 starts at 1; round 2 scores 0.5, so the record made for
  // round 3 must start at 1.5.
  MakeRound(p, 1, 1, 0, 1, 1.0f)->integral = 0.0f;
  MakeRound(p, 2, 2, 0, 3, 0.5f)->integral = 1.0f;
  m.SetStirplayer(3, false);
  ASSERT_NE(p->CurRival, nullptr);
  EXPECT_EQ(p->CurRival->Bout, 3);
  // Neither entrant has a record of round 3, so the switch makes one with result 5, the value
  // these tests use for sitting out.
  EXPECT_EQ(p->CurRival->result, 5);
  EXPECT_FLOAT_EQ(p->CurRival->integral, 1.5f);
  EXPECT_EQ(p->RivalTail, p->CurRival);
  EXPECT_GE(m.PlayerOutSum, 1);
  // The new record is stored at once.
  EXPECT_EQ(Count("SELECT result FROM Rival WHERE playid=? AND Bout=3", {p->id}), 5);
  EXPECT_GT(p->CurRival->id, 0);
}

TEST_F(PlayersRounds, NewRoundRecordsThatCannotBeStoredAreStoredLater) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 4, .rounds = 1});
  Open();
  // The trigger refuses just the inserts of round 3, so the rest of the file stays writable while
  // the switch tries to store its new records.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_insert BEFORE INSERT ON Rival WHEN NEW.Bout = 3 "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  m.SetStirplayer(3, false);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=3"), 0) << "none or all";
  for (player* p = m.PlayerHead; p; p = p->next) {
    // The switch itself still takes effect in memory. An id of 0 marks a record without a row, and
    // this is what lets the later SaveAllPlay insert it.
    ASSERT_NE(p->CurRival, nullptr);
    EXPECT_EQ(p->CurRival->Bout, 3);
    EXPECT_EQ(p->CurRival->id, 0);
  }
  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER no_insert"));
  EXPECT_EQ(m.SaveAllPlay(0), 1);
  // All four records that were refused before are inserted by one ordinary save, with no second
  // switch to the round.
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=3"), 4);
}

TEST_F(PlayersRounds, ColourRunBalanceFloatsAndForfeits) {
  Build(GroupSpec{}, EntrantsSpec{.players = 1});
  Open();
  player* p = ByNumber(1);
  p->ClearRivals();
  // Rounds 1 to 3 are the history and round 4 is the current, unplayed one. Orders 0, 0, 1 give a
  // balance of 1 + 1 - 1 = 1, and the run is -1 because the last order is 1 and the one before it
  // differs. The two results of 6 stand next to each other before the current round, so the
  // forfeit run and the forfeit sum are both 2.
  MakeRound(p, 1, 1, 0, 1, 2.0f, 1);
  MakeRound(p, 2, 3, 0, 6, 0.0f);
  MakeRound(p, 3, 2, 1, 6, 0.0f, 2);
  MakeRound(p, 4, 1, 0, 0, 0.0f);
  m.SetStirplayer(4, false);
  EXPECT_EQ(p->ColorRun, -1);
  EXPECT_EQ(p->ColorBalance, 1);
  EXPECT_EQ(p->ForfeitRun, 2);
  EXPECT_EQ(p->ForfeitSum, 2);
  EXPECT_EQ(p->Move1Sum, 1);
  EXPECT_EQ(p->Move2Sum, 1);
  EXPECT_EQ(m.PlayerInSum, 1);

  // A bye changes no colour; a level start sets the first round's points.
  structLevel level;
  level.Mark = 3;
  p->pLevel = &level;
  // With rival set to 1, round 2 counts as a bye and drops out of the colour sums: the orders left
  // are 0 and 1, so the balance goes from 1 to 0 while the run stays at -1.
  p->RivalHead->next->rival = 1;
  // With the level in place round 1 starts at its Mark of 3. Round 1 scores 2 and rounds 2 and 3
  // score nothing, so the current round starts at 3 + 2 = 5.
  m.SetStirplayer(4, true);
  EXPECT_FLOAT_EQ(p->RivalHead->integral, 3.0f);
  EXPECT_FLOAT_EQ(p->CurRival->integral, 5.0f);
  EXPECT_EQ(p->ColorRun, -1);
  EXPECT_EQ(p->ColorBalance, 0);
  // The level is a local of this test while the entrant belongs to the fixture, so the pointer is
  // taken back before the level goes out of scope.
  p->pLevel = nullptr;
}

TEST_F(PlayersRounds, MembersAreOrderedByBoard) {
  GroupSpec g;
  g.ToopType = 1;
  Build(g, EntrantsSpec{.players = 3, .teams = 1, .teamRecords = true});
  Open();
  ASSERT_NE(m.TroopHead, nullptr);
  ASSERT_EQ(m.TroopSum, 1);
  player* a = ByNumber(1);
  player* b = ByNumber(2);
  player* c = ByNumber(3);
  ASSERT_TRUE(a->CurRival && b->CurRival && c->CurRival);
  EXPECT_EQ(a->CurRival->Seat, -1) << "members start off the boards";
  EXPECT_EQ(m.TroopHead->CurRival->Seat, 0);
  // Boards are given out of list order, with the second member off the boards: seats 2, -1 and 1
  // for a, b and c. A plain ascending sort would put b first; the expected chain is c, a, b, since
  // a seat of -1 goes behind the seated members.
  a->CurRival->Seat = 2;
  b->CurRival->Seat = -1;
  c->CurRival->Seat = 1;
  m.SetStirplayer(1, false);
  std::vector<player*> chain;
  for (diskplaer* d = m.TroopHead->MemberHead; d; d = d->next) chain.push_back(d->pPlayer);
  EXPECT_EQ(chain, (std::vector<player*>{c, a, b}));
  // The tail pointer has to follow the new order too, or the next member appended would be linked
  // in at the wrong place.
  EXPECT_EQ(m.TroopHead->MemberTail->pPlayer, b);
}

TEST_F(PlayersRounds, SavingARoundLowersTheRepublishMark) {
  Build(GroupSpec{.doneBout = 5}, EntrantsSpec{.players = 2, .rounds = 6});
  Open();
  const std::string mark = pf::Format("upBout_%d", groupId);
  player* p = ByNumber(1);
  ASSERT_TRUE(m.SetWebTB(mark, 5));
  // Round 6 lies above the mark of 5 and leaves it alone; round 3 lies below and pulls it down to
  // 3. The mark moves only downwards on a save.
  ASSERT_EQ(m.SaveRival(p, p->FindRival(6)), 1);
  EXPECT_EQ(m.GetWebTB(mark), 5);
  ASSERT_EQ(m.SaveRival(p, p->FindRival(3)), 1);
  EXPECT_EQ(m.GetWebTB(mark), 3);

  // Saving the whole group lowers it once, to its lowest round.
  ASSERT_TRUE(m.SetWebTB(mark, 9));
  ASSERT_EQ(m.SaveAllPlay(0), 1);
  // The mark falls from 9 to 6, the current round (doneBout + 1), although the entrants also hold
  // rounds 1 to 5: this save does not pull the mark down to the earlier rounds.
  EXPECT_EQ(m.GetWebTB(mark), 6);
}

// The mark and the rows it stands for are one change: when the mark cannot be
// lowered, the rows are not saved either (else a crash between the two left new
// results under the old mark, never to be published again).
TEST_F(PlayersRounds, TheRepublishMarkGoesWithItsRows) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 4, .rounds = 2});
  Open();
  const std::string mark = pf::Format("upBout_%d", groupId);
  ASSERT_TRUE(m.SetWebTB(mark, 9));
  // Just the update of the mark is refused; the Rival rows themselves could be written. A row that
  // reached the file would therefore show that rows and mark were not in one transaction.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_mark BEFORE UPDATE ON WebTb "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  player* p = ByNumber(1);
  // The score of 0.75 serves as a probe: counting the rows that hold it tells whether this change
  // reached the file.
  p->FindRival(2)->score = 0.75f;
  EXPECT_EQ(m.SaveAllPlay(0), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE score=0.75"), 0);
  // The single-record save must keep the same rule as the save of the whole group, so it is tried
  // under the same trigger.
  EXPECT_EQ(m.SaveRival(p, p->FindRival(2)), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE score=0.75"), 0);
  EXPECT_EQ(m.GetWebTB(mark), 9);

  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER no_mark"));
  EXPECT_EQ(m.SaveAllPlay(0), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE score=0.75"), 1);
  // The saved round is 2, so the mark drops from 9 to 2 together with the row.
  EXPECT_EQ(m.GetWebTB(mark), 2);
}

// A new round is its counters and its records: both reach the file, or neither
// does and memory is as before.
TEST_F(PlayersRounds, ANewRoundIsStoredWholeOrNotAtAll) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 4, .rounds = 2});
  Open();
  fGroup* g = Group();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(m.CurBout, 2);
  // The group's round count is remembered here because AddBoutField may raise it along with
  // doneBout, and a failed call has to put both back.
  const short bout = g->Bout;

  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_insert BEFORE INSERT ON Rival WHEN NEW.Bout = 3 "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  // The counters could be written, but the records of round 3 are refused, so the call must undo
  // the counters in the file and in memory and take the new records off every chain.
  EXPECT_EQ(m.AddBoutField(false), 0);
  EXPECT_EQ(g->doneBout, 1);
  EXPECT_EQ(g->Bout, bout);
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=?", {groupId}), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=3"), 0);
  for (player* p = m.PlayerHead; p; p = p->next) EXPECT_EQ(p->RivalTail->Bout, 2);

  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER no_insert"));
  // The same call succeeds once the trigger is gone, which also shows that the failed attempt left
  // no half-added round behind: doneBout goes from 1 to 2 and not to 3.
  EXPECT_EQ(m.AddBoutField(false), 1);
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=?", {groupId}), 2);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=3"), 4);
  for (player* p = m.PlayerHead; p; p = p->next) {
    EXPECT_EQ(p->RivalTail->Bout, 3);
    EXPECT_GT(p->RivalTail->id, 0);
  }
}

TEST_F(PlayersRounds, SaveRivalTakesOverTheRowOfItsRound) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 2, .rounds = 1});
  Open();
  player* p = ByNumber(1);
  Rival* r = p->FindRival(1);
  const int rowId = r->id;
  // With its id cleared the record looks as if it had never been stored, although the file has a
  // row for this entrant and round. SaveRival has to find that row and update it; a plain insert
  // would leave two rows for round 1.
  r->id = 0;
  r->score = 1.25f;
  ASSERT_EQ(m.SaveRival(p, r), 1);
  EXPECT_EQ(r->id, rowId);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE playid=? AND Bout=1", {p->id}), 1);
  // 1.25 has an exact binary form, so comparing with == is sound here.
  EXPECT_EQ(Query("SELECT score FROM Rival WHERE id=?", {rowId}).AsDouble(), 1.25);
  EXPECT_EQ(m.SaveRival(nullptr, r), 0);
}

TEST_F(PlayersRounds, AddBoutFieldExitRules) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 1});
  Open();
  fGroup* g = Group();
  player* p = ByNumber(1);
  struct Case {
    const char* what;
    bool exit;
    int term;
    float bound, bound2;
    int lastResult;
    float pointsAfter;  // score + integral of the latest round
    int expected;
  };
  // Each case is one entrant with one finished round, and expected is the result of the new round:
  // 5 sits out, 0 plays. Term 3 has two readings: with different bounds points outside the range
  // leave (5.5 against 5..3), with equal bounds just the exact value leaves (4.0 against 4..4). A
  // last result of 4 leads to sitting out only when exits are asked for.
  const Case cases[] = {
      {"range 5..3, inside", true, 3, 5.0f, 3.0f, 1, 4.0f, 0},
      {"range 5..3, above", true, 3, 5.0f, 3.0f, 1, 5.5f, 5},
      {"range 4..4, equal", true, 3, 4.0f, 4.0f, 1, 4.0f, 5},
      {"range 4..4, other", true, 3, 4.0f, 4.0f, 1, 4.5f, 0},
      {"equal", true, 0, 3.0f, 0.0f, 1, 3.0f, 5},
      {"not equal", true, 0, 3.0f, 0.0f, 1, 2.0f, 0},
      {"at least", true, 1, 3.0f, 0.0f, 1, 3.5f, 5},
      {"at most", true, 2, 3.0f, 0.0f, 1, 2.5f, 5},
      {"at most, above", true, 2, 3.0f, 0.0f, 1, 3.5f, 0},
      {"unknown term", true, 7, 3.0f, 0.0f, 1, 3.0f, 0},
      {"withdrawn sits out", true, 9, 0.0f, 0.0f, 4, 0.0f, 5},
      {"withdrawn without exits", false, 0, 3.0f, 0.0f, 4, 3.0f, 0},
      {"no exits by points", false, 0, 3.0f, 0.0f, 1, 3.0f, 0},
  };
  g->AutoExit = 1;
  g->AuExBout = 2;
  for (const Case& c : cases) {
    p->ClearRivals();
    Rival* q = MakeRound(p, 1, 4, 0, c.lastResult, 1.0f);
    // The rule looks at score plus integral of the latest round. The score is fixed at 1, so for
    // 4.0 points the integral becomes 3.0.
    q->integral = c.pointsAfter - 1.0f;
    g->AuExBoutTerm = static_cast<unsigned char>(c.term);
    g->AuExBoutScore = c.bound;
    g->Match.AuExBoutScore = c.bound2;
    // The call before this one moved the group on, so the current round is set back to 1 and each
    // case adds round 2 again.
    m.CurBout = 1;
    m.AddBoutField(c.exit);
    ASSERT_EQ(p->RivalTail->Bout, 2) << c.what;
    EXPECT_EQ(p->RivalTail->result, c.expected) << c.what;
    // The table is carried over to the new round even when the entrant sits out.
    EXPECT_EQ(p->RivalTail->Seat, 4) << c.what;
  }
  // The group's counter is not reset between the cases, so the file is compared with the value in
  // memory and not with a fixed number.
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=?", {groupId}), g->doneBout);
  EXPECT_GE(g->Bout, g->doneBout + 1);
}

TEST_F(PlayersRounds, AddBoutFieldForfeitLimits) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 1});
  Open();
  fGroup* g = Group();
  player* p = ByNumber(1);
  g->AutoExit = 1;
  g->AuExforfei = 2;
  p->ClearRivals();
  // The round being left has result 6 and counts as a forfeit when the next one is added: run and
  // sum both go from 1 to 2, which reaches the limit of 2 set above.
  MakeRound(p, 1, 1, 0, 6, 0.0f);
  p->ForfeitRun = 1;
  p->ForfeitSum = 1;
  m.CurBout = 1;
  // Without exits the forfeits are still counted.
  m.AddBoutField(false);
  EXPECT_EQ(p->ForfeitRun, 2);
  EXPECT_EQ(p->ForfeitSum, 2);
  EXPECT_EQ(p->RivalTail->result, 0);

  p->ClearRivals();
  MakeRound(p, 1, 1, 0, 6, 0.0f);
  p->ForfeitRun = 1;
  p->ForfeitSum = 1;
  m.AddBoutField(true);
  EXPECT_EQ(p->RivalTail->result, 5) << "two forfeits in a row";

  // Forfeits in total, from the match settings.
  g->AuExforfei = 0;
  g->Match.AuExforfei = 3;
  p->ClearRivals();
  // The last round was won, so the run stays at 0 and cannot cause the exit; the sum of 3 reaches
  // the total limit of 3 by itself.
  MakeRound(p, 1, 1, 0, 1, 2.0f);
  p->ForfeitRun = 0;
  p->ForfeitSum = 3;
  m.AddBoutField(true);
  EXPECT_EQ(p->ForfeitRun, 0);
  EXPECT_EQ(p->RivalTail->result, 5);
}

TEST_F(PlayersRounds, AddBoutFieldPlaceRule) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 11});
  Open();
  fGroup* g = Group();
  g->AutoExit = 1;
  g->AuExMcBout = 2;
  g->AuExMcBoutScore = 2;
  struct Case {
    int term, bound2;
    std::vector<int> leaving;  // places that sit out the new round
  };
  // Places run from 1 to 10 and the eleventh entrant has 32767. Terms 0 and 1 take AuExMcBoutScore
  // as a number of places, 2, counted from the end or from the start; the entrant at 32767 is not
  // taken as one of the last. Term 2 takes it as the lower bound of the places that stay, with
  // bound2 as the upper one, and there 32767 falls outside.
  const Case cases[] = {
      {0, 0, {9, 10}},         // the last two places
      {1, 0, {1, 2}},          // the first two places
      {2, 4, {1, 5, 6, 7, 8, 9, 10, 32767}},  // outside 2..4
      {2, 2, {1, 3, 4, 5, 6, 7, 8, 9, 10, 32767}},
  };
  for (const Case& c : cases) {
    g->AuExMcBoutTerm = static_cast<unsigned char>(c.term);
    g->Match.AuExMcBoutScore = c.bound2;
    int place = 1;
    for (player* p = m.PlayerHead; p; p = p->next) {
      p->ClearRivals();
      MakeRound(p, 1, 1, 0, 1, 0.0f);
      // Places follow the list order, so the list of leaving places collected below comes out
      // ascending and can be compared directly.
      p->compositor = place <= 10 ? place : 32767;
      ++place;
    }
    m.CurBout = 1;
    m.AddBoutField(true);
    std::vector<int> leaving;
    for (player* p = m.PlayerHead; p; p = p->next)
      if (p->RivalTail->result == 5) leaving.push_back(p->compositor);
    EXPECT_EQ(leaving, c.leaving) << "term " << c.term;
  }
}

TEST_F(PlayersRounds, DeleBoutLeavesNoDanglingCurrentRound) {
  Build(GroupSpec{.doneBout = 2}, EntrantsSpec{.players = 2, .rounds = 2});
  Open();
  player* p = ByNumber(1);
  ASSERT_EQ(p->CurRival, p->RivalTail);
  ASSERT_EQ(p->CurRival->Bout, 3);
  EXPECT_EQ(m.DeleBout(), 1);
  EXPECT_EQ(p->RivalTail->Bout, 2);
  // The removed record was the current one. CurRival must be cleared with it, since it would
  // otherwise point at a record that is no longer in the chain.
  EXPECT_EQ(p->CurRival, nullptr);
  EXPECT_EQ(Group()->doneBout, 1);
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=?", {groupId}), 1);

  // The first round is never removed; the counter still goes down.
  m.DeleBout();
  // doneBout stood at 1 after the first removal, so these two calls take it through 0 to -1 while
  // the record of round 1 survives.
  m.DeleBout();
  EXPECT_EQ(p->RivalHead, p->RivalTail);
  EXPECT_EQ(p->RivalHead->Bout, 1);
  EXPECT_EQ(Group()->doneBout, -1);
}

TEST_F(PlayersRounds, DelAllBoutFieldClearsEveryRound) {
  Build(GroupSpec{.doneBout = 3}, EntrantsSpec{.players = 6, .rounds = 3, .games = true});
  Open();
  const long long rows = Count("SELECT count(*) FROM Rival");
  // There must be rows to clear, or the count of rows with values left over would be 0 without
  // proving anything.
  ASSERT_GT(rows, 0);
  m.DelAllBoutField();
  EXPECT_EQ(Group()->doneBout, -1);
  // With doneBout at -1 the current round is 0, again one more than doneBout.
  EXPECT_EQ(m.CurBout, 0);
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=?", {groupId}), -1);
  for (player* p = m.PlayerHead; p; p = p->next) {
    EXPECT_EQ(p->RivalHead, nullptr);
    EXPECT_EQ(p->CurRival, nullptr);
    EXPECT_FLOAT_EQ(p->integral, 0.0f);
  }
  EXPECT_EQ(Count("SELECT count(*) FROM Rival"), rows) << "the rows stay";
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Seat<>0 OR score<>0 OR result<>0 OR integral<>0"), 0);
}

TEST_F(PlayersRounds, FailedClearingLeavesFileAndRecordsAsTheyWere) {
  Build(GroupSpec{.doneBout = 2}, EntrantsSpec{.players = 4, .rounds = 2});
  Open();
  // Seats and scores of all rows are joined in id order into one text, so a single comparison
  // after the failure shows a change in any row.
  const std::string rounds = Query("SELECT group_concat(Seat || '/' || score, ';') FROM "
                                   "(SELECT Seat, score FROM Rival ORDER BY id)").AsString();
  // Clearing sets Seat to 0, and the trigger refuses that for entrant number 3 alone. The other
  // entrants' rows are accepted, so the failure comes after part of the work can already be done
  // and needs a real rollback.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER fail_clear BEFORE UPDATE OF Seat ON Rival WHEN NEW.Seat = 0 AND "
                            "(SELECT number FROM achievement WHERE id = NEW.playid) = 3 "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
  m.DelAllBoutField();
  EXPECT_EQ(Group()->doneBout, 2);
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=?", {groupId}), 2);
  EXPECT_EQ(Query("SELECT group_concat(Seat || '/' || score, ';') FROM "
                  "(SELECT Seat, score FROM Rival ORDER BY id)").AsString(),
            rounds);
  // Memory matches the file again: the rounds are back, round 3 is current.
  player* p = ByNumber(1);
  ASSERT_NE(p->CurRival, nullptr);
  EXPECT_EQ(p->CurRival->Bout, 3);
  EXPECT_NE(p->FindRival(1)->Seat, 0);
}

TEST_F(PlayersRounds, CyAddBoutToopFieldCarriesTheTable) {
  Build(GroupSpec{.BpType = 1, .Bout = 3, .doneBout = 0}, EntrantsSpec{.players = 2});
  Open();
  player* p = ByNumber(1);
  ASSERT_NE(p->CurRival, nullptr);
  // A table number that the fixture would not give by chance shows that the next round's record
  // takes its seat from the current one.
  p->CurRival->Seat = 7;
  m.CyAddBoutToopField();
  ASSERT_NE(p->CurRival->next, nullptr);
  EXPECT_EQ(p->CurRival->next->Bout, m.CurBout + 1);
  EXPECT_EQ(p->CurRival->next->Seat, 7);
}

TEST_F(PlayersRounds, PerRoundListsKeepTheStoredRound) {
  Build(GroupSpec{}, EntrantsSpec{.players = 0}, [](CDateBise& d, int gid) {
    using Row = std::tuple<int, double, const char*>;
    // Round 3 has no row on purpose. The lists must fill the gap with an empty entry, so that the
    // position in the list still matches the round number.
    for (auto [bout, pts, mess] : {Row{1, 0.5, "一"}, Row{2, 1.0, "二"}, Row{4, 2.5, "四"}})
      if (!d.ExecuteSql("INSERT INTO BoutParameter([Group],[Bout],[UpPoints],[Mess]) VALUES (?,?,?,?)",
                        {gid, bout, pts, mess}))
        return false;
    return true;
  });
  Open();
  CListEx<BoutUpPoints*> points;
  m.LoadBoutPoints(groupId, &points);
  CListEx<BoutMess*> mess;
  m.LoadBoutMess(groupId, &mess);
  ASSERT_EQ(points.GetCount(), 4u);
  ASSERT_EQ(mess.GetCount(), 4u);
  std::vector<int> bouts;
  for (BoutUpPoints* e : points) bouts.push_back(e->Bout);
  EXPECT_EQ(bouts, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FLOAT_EQ(points.GetTail()->UpPoints, 2.5f) << "round 4 stays round 4";
  EXPECT_FLOAT_EQ((*std::next(points.begin(), 2))->UpPoints, 0.0f);
  EXPECT_EQ(mess.GetTail()->Mess, "四");
  EXPECT_EQ((*std::next(mess.begin(), 2))->Mess, "");
  // The group loader filled the group's own lists the same way.
  EXPECT_EQ(Group()->UpPointsList.GetCount(), 4u);
  // The lists hold plain pointers and the loaders made the entries for the caller, who has to
  // delete them.
  for (auto* e : points) delete e;
  for (auto* e : mess) delete e;

  // Saving a text and bye points of a round with and without a row.
  BoutMess three;
  // The quotes in the text would end an SQL string literal early if the text were pasted into the
  // statement; it has to be read back unchanged.
  three.Mess = "第三轮 '09:00'";
  three.Bout = 3;
  EXPECT_EQ(m.SaveButConteTime(&three, groupId), 1);
  BoutUpPoints up;
  up.UpPoints = 0.75f;
  EXPECT_EQ(m.SaveBoutPoints(groupId, 4, up), 1);
  EXPECT_EQ(Query("SELECT Mess FROM BoutParameter WHERE [Group]=? AND Bout=3", {groupId}).AsString(),
            three.Mess);
  EXPECT_EQ(Query("SELECT UpPoints FROM BoutParameter WHERE [Group]=? AND Bout=4", {groupId}).AsDouble(), 0.75);
}

TEST_F(PlayersRounds, RoundOptionsOfAnOlderTable) {
  // The options table as older files have it: no beginBout, a one-byte order.
  Build(GroupSpec{}, EntrantsSpec{.players = 0}, [](CDateBise& d, int) {
    return d.ExecuteSql("DROP TABLE BoutParameter") &&
           d.ExecuteSql("Create TABLE BoutParameter([id] AUTOINCREMENT,[Group] INTEGER,[Bout] BYTE,"
                        "[evite] SMALLINT,[move] BIT,[tcNull] BIT,[priority] BYTE,[order] BYTE,primary key (id))");
  });
  Open();
  BoutParameter p;
  p.evite = 2;
  p.move = 0;
  p.priority = 3;
  // 300 does not fit the one-byte order column of the old table, whose largest value is 255, so it
  // comes back whole only if the column was widened before the row was written.
  p.order = 300;
  m.LoadBoutParameter(groupId, 2, p);  // no row: the values passed in become the row
  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT * FROM BoutParameter", rs));
  EXPECT_EQ(rs.GetFieldType("evite"), 17);
  EXPECT_EQ(rs.GetFieldType("order"), 3);
  EXPECT_GE(rs.FindField("beginBout"), 0);
  EXPECT_EQ(Count("SELECT [order] FROM BoutParameter WHERE [Group]=? AND Bout=2", {groupId}), 300);
  BoutParameter q;
  // A fresh object is filled from the row written by the first load, so the values checked below
  // come from the file and not from what was passed in.
  m.LoadBoutParameter(groupId, 2, q);
  EXPECT_EQ(q.Group, groupId);
  EXPECT_EQ(q.Bout, 2);
  EXPECT_EQ(q.evite, 2);
  EXPECT_EQ(q.move, 0);
  EXPECT_EQ(q.priority, 3);
  EXPECT_EQ(q.order, 300);

  // Values an upgraded file may hold: a beginBout of 0 is read as 1, and NULL in either flag is
  // read as 1.
  ASSERT_TRUE(db.ExecuteSql("UPDATE BoutParameter SET beginBout=0, move=NULL, tcNull=NULL"));
  m.LoadBoutParameter(groupId, 2, q);
  EXPECT_EQ(q.beginBout, 1);
  EXPECT_EQ(q.move, 1);
  EXPECT_EQ(q.tcNull, 1);

  q.tcNull = 0;
  q.order = 2;
  EXPECT_EQ(m.SaveBoutParameter(groupId, 2, q), 1);
  EXPECT_EQ(Count("SELECT tcNull FROM BoutParameter WHERE [Group]=? AND Bout=2", {groupId}), 0);
  // Round 2 had a row and was updated; round 5 has none and gets one, so the group ends with two
  // rows.
  EXPECT_EQ(m.SaveBoutParameter(groupId, 5, q), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM BoutParameter WHERE [Group]=?", {groupId}), 2);
}

TEST_F(PlayersRounds, GamesOfARound) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 2, .rounds = 1, .games = true});
  Open();
  Rival* r = ByNumber(1)->FindRival(1);
  // The second argument limits how many games are read. One game is stored at first, so a limit of
  // 2 gives one; later, with two stored, a limit of 1 gives just the first.
  ASSERT_TRUE(m.LoadRivalScore(r, 2));
  ASSERT_EQ(r->Games.GetCount(), 1u);
  auto* second = new RivalScore;
  // RivalId ties the game to its round's row, so the record must have been stored and have an id
  // before its games are saved.
  second->RivalId = r->id;
  second->jcSum = 2;
  second->score = 0.5f;
  second->score2 = 3.25f;
  ASSERT_TRUE(m.SaveRivalScore(second));
  EXPECT_GT(second->id, 0);
  // SaveRivalScore writes the game and sets its id but does not keep the object. The load that
  // follows makes its own copy, and the count of 2 shows that it replaces the list instead of
  // adding to it.
  delete second;
  ASSERT_TRUE(m.LoadRivalScore(r, 2));
  ASSERT_EQ(r->Games.GetCount(), 2u);
  EXPECT_EQ(r->Games.GetHead()->jcSum, 1);
  EXPECT_EQ(r->Games.GetTail()->jcSum, 2);
  EXPECT_EQ(r->Games.GetTail()->score2, 3.25f);
  ASSERT_TRUE(m.LoadRivalScore(r, 1));
  EXPECT_EQ(r->Games.GetCount(), 1u);

  RivalScore* first = r->Games.GetHead();
  // Deleting goes through the save: a game marked bDel loses its place in the file, and the next
  // load finds only the second game.
  first->bDel = true;
  ASSERT_TRUE(m.SaveRivalScore(first));
  ASSERT_TRUE(m.LoadRivalScore(r, 2));
  EXPECT_EQ(r->Games.GetCount(), 1u);
  m.DeleRivalScore(r);
  EXPECT_TRUE(r->Games.IsEmpty());
  EXPECT_FALSE(m.LoadRivalScore(nullptr, 1));
}

TEST_F(PlayersRounds, PointsFromTheScoringSettings) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 2, .rounds = 1});
  Open();
  fGroup* g = Group();
  // The three settings differ from each other so that the score tells which one was used. Both
  // records have order 1, so the win takes victory_h (2.5) and not victory (3), and the loss takes
  // fail_h (0.25).
  g->victory = 3.0f;
  g->victory_h = 2.5f;
  g->fail_h = 0.25f;
  player* a = m.PlayerHead;
  player* b = a->next;
  Rival* ra = a->FindRival(1);
  Rival* rb = b->FindRival(1);
  ra->result = 1;
  ra->order = 1;
  rb->result = 2;
  rb->order = 1;
  EXPECT_EQ(m.UpdatRivalScore(), 1);
  EXPECT_FLOAT_EQ(ra->score, 2.5f);
  EXPECT_FLOAT_EQ(rb->score, 0.25f);
  EXPECT_EQ(Query("SELECT score FROM Rival WHERE id=?", {ra->id}).AsDouble(), 2.5);

  g->ToopType = 2;
  // Recomputed as a loss, this record would drop to 0.25; it has to stay at 2.5 and the call has
  // to report 0.
  ra->result = 2;
  EXPECT_EQ(m.UpdatRivalScore(), 0);
  EXPECT_FLOAT_EQ(ra->score, 2.5f) << "team-standard groups change nothing";
}

// A recomputation whose write fails part way leaves memory as the file
// stays: with the old scoring in every record, so that a later save cannot
// store a mix of old and new points; the message says what failed.
TEST_F(PlayersRounds, ARecomputationThatFailsChangesNeitherFileNorMemory) {
  Build(GroupSpec{.doneBout = 1}, EntrantsSpec{.players = 6, .rounds = 1});
  Open();
  fGroup* g = Group();
  // The record pointers are kept across the failed and the later successful recomputation, so
  // UpdatRivalScore has to restore the scores in place; replacing the records would leave these
  // pointers dangling.
  std::vector<std::pair<Rival*, float>> before;
  for (player* p = m.PlayerHead; p; p = p->next) {
    Rival* r = p->FindRival(1);
    ASSERT_NE(r, nullptr);
    r->result = RESULT_WIN;
    r->order = 0;
    r->score = 1.0f;
    before.emplace_back(r, r->score);
  }
  ASSERT_EQ(m.SaveAllPlay(0), 1);
  // Every stored win is worth 1, so a row with score 7 can come only from the new scoring.
  g->victory = 7.0f;
  // The last entrant's record cannot be written: the records before it are
  // recomputed and written first.
  ASSERT_TRUE(db.ExecuteSql(pf::Format("CREATE TRIGGER refuse BEFORE UPDATE ON Rival WHEN OLD.id=%d "
                                       "BEGIN SELECT RAISE(ABORT,'refused'); END",
                                       before.back().first->id)));
  // Earlier messages are removed, so the last one checked below belongs to this failure.
  pf::test::Ui()->Clear();
  EXPECT_EQ(m.UpdatRivalScore(), 0);
  for (const auto& [r, score] : before) EXPECT_FLOAT_EQ(r->score, score);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=1 AND score=7"), 0);
  ASSERT_FALSE(pf::test::Ui()->Messages().empty());
  EXPECT_NE(pf::test::Ui()->Messages().back().text.find(db.FilePath), std::string::npos);
  // A later save of the other records stores the old scoring only.
  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER refuse"));
  ASSERT_EQ(m.SaveAllPlay(0), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=1 AND score=7"), 0);
  // Once the file takes it, the new scoring reaches file and memory.
  EXPECT_EQ(m.UpdatRivalScore(), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival WHERE Bout=1 AND score=7"), 6);
  for (const auto& [r, score] : before) EXPECT_FLOAT_EQ(r->score, 7.0f);
}

TEST_F(PlayersRounds, PointsOfATeamGroup) {
  GroupSpec spec;
  spec.ToopType = 1;
  spec.doneBout = 1;
  Build(spec, EntrantsSpec{.players = 2, .teams = 1, .teamRecords = true, .rounds = 1});
  Open();
  fGroup* g = Group();
  ASSERT_NE(m.TroopHead, nullptr);
  // The group has one board, so seat 1 counts and seat 2 lies beyond it.
  g->iThs = 1;
  g->deuce_c = 1.0f;
  player* team = m.TroopHead;
  player* first = ByNumber(1);
  player* second = ByNumber(2);
  Rival* tr = team->FindRival(1);
  Rival* r1 = first->FindRival(1);
  Rival* r2 = second->FindRival(1);
  tr->result = 3;
  tr->Seat = 1;
  r1->Seat = 1;
  r1->result = 1;
  r1->order = 0;
  r2->Seat = 2;  // beyond the group's boards
  r2->result = 1;
  r2->score = 2.0f;
  // The team's match is drawn. With CoachNo at 1 the win on board one decides it and the team gets
  // 2 points; with CoachNo at 0 it gets deuce_c, which is 1.
  g->Match.CoachNo = 1;
  EXPECT_EQ(m.UpdatRivalScore(), 1);
  EXPECT_FLOAT_EQ(tr->score, 2.0f) << "board one won a drawn match";
  EXPECT_EQ(r2->result, 0);
  EXPECT_FLOAT_EQ(r2->score, 0.0f);
  EXPECT_EQ(Count("SELECT result FROM Rival WHERE id=?", {r2->id}), 0);
  g->Match.CoachNo = 0;
  EXPECT_EQ(m.UpdatRivalScore(), 1);
  EXPECT_FLOAT_EQ(tr->score, 1.0f);
}

TEST_F(PlayersRounds, RepeatCheckOfATable) {
  Build(GroupSpec{}, EntrantsSpec{.players = 2});
  Open();
  player* a = ByNumber(1);
  player* b = ByNumber(2);
  for (player* p : {a, b}) {
    p->ClearRivals();
    // Both sat at table 3 in round 1, which is the repeat to be found. The shared seat of -1 in
    // round 2 and the shared table of the current round 3 must not count, as the check with seat 4
    // further down proves.
    MakeRound(p, 1, 3, p == a ? 0 : 1, 3, 1.0f);
    MakeRound(p, 2, -1, 0, 5, 0.0f);
    p->CurRival = MakeRound(p, 3, 1, 0, 0, 0.0f);
  }
  // The table's chain is built by hand from locals. The second node can point back to the first at
  // once, but the first gets its next pointer only after the second exists.
  diskplaer la{a, nullptr, nullptr, nullptr}, lb{b, nullptr, &la, nullptr};
  la.next = &lb;
  disk d;
  d.head = &la;
  d.tail = &lb;
  EXPECT_EQ(m.ComparisonDisk(&d), 1);
  EXPECT_EQ(d.bRepeat, 1);

  b->RivalHead->Seat = 4;
  EXPECT_EQ(m.ComparisonDisk(&d), 0);
  EXPECT_EQ(d.bRepeat, 0);

  la.next = nullptr;
  d.tail = &la;
  // The mark is set beforehand, so the check proves that ComparisonDisk clears it even when there
  // is nobody to compare with.
  d.bRepeat = 1;
  EXPECT_EQ(m.ComparisonDisk(&d), 0) << "one entrant at the table";
  EXPECT_EQ(d.bRepeat, 0);
}

// A round switch of a big field, whose entrants are set side by side, leaves
// memory and the file as the one walk of a single core does: the counters,
// running points and current records, the counts, and the records made for
// the entrants without one (stored in list order, so with the same ids).
TEST(RoundSwitch, ABigFieldSetSideBySideEqualsOneWalk) {
  constexpr int kPlayers = 6000;
  if (pf::PartCount(kPlayers, 2500) < 2) GTEST_SKIP() << "a single core switches in one walk";
  // The database is declared before the object that is given a pointer to it, so it is destroyed
  // after that object.
  struct Opened {
    CDateBise db;
    CMainDataSever m;
  };
  auto open = [](Opened& o, const char* dir) {
    me::fixture::Spec spec;
    spec.groupList = {GroupSpec{.Bout = 6, .doneBout = 3}};
    spec.perGroup = [](CDateBise& d, int, int gid) {
      const std::vector<int> ids = me::fixture::AddEntrants(d, gid, EntrantsSpec{.players = kPlayers, .rounds = 4});
      if (ids.empty()) return false;
      // Every seventh entrant has lost its record of round 3.
      for (size_t i = 3; i < ids.size(); i += 7)
        if (!d.ExecuteSql("DELETE FROM Rival WHERE playid=? AND Bout=3", {ids[i]})) return false;
      return true;
    };
    // A failed ASSERT inside a lambda leaves only the lambda, so the entrant count is asserted
    // again after both files are opened.
    ASSERT_TRUE(me::fixture::BuildCompetition(o.db, pf::test::MakeTempDir(dir) + "/match.kvex", spec));
    o.m.SetDateBise(&o.db);
  };
  auto memory = [](CMainDataSever& m) {
    std::vector<std::string> out{pf::Format("in %d out %d", m.PlayerInSum, m.PlayerOutSum)};
    for (player* p = m.PlayerHead; p; p = p->next) {
      std::string s = pf::Format("%d: %d %d %d %d %d %d current %d", p->number, p->ColorRun, p->ForfeitRun,
                                 p->ForfeitSum, p->ColorBalance, p->Move1Sum, p->Move2Sum,
                                 p->CurRival ? int(p->CurRival->Bout) : -1);
      for (const Rival* r = p->RivalHead; r; r = r->next)
        s += pf::Format(" [%d id %d result %d points %.9g]", int(r->Bout), r->id, int(r->result), double(r->integral));
      out.push_back(s);
    }
    return out;
  };
  auto stored = [](CDateBise& db) {
    std::vector<std::string> out;
    DbRecordset rs;
    // The id is part of each row and sets the order, so records inserted in another order would
    // show up as a difference.
    EXPECT_TRUE(db.ExctSql("SELECT id, playid, Bout, Seat, result, integral, score FROM Rival ORDER BY id", {}, rs));
    for (bool ok = rs.MoveFirst(); ok && !rs.IsEOF(); ok = rs.MoveNext()) {
      std::string row;
      for (int i = 0; i < rs.FieldCount(); ++i) row += rs.Value(i).AsString() + ";";
      out.push_back(row);
    }
    return out;
  };
  Opened apart, oneWalk;
  open(apart, "switch-apart");
  open(oneWalk, "switch-one-walk");
  ASSERT_EQ(apart.m.PlayerSum, kPlayers);
  ASSERT_EQ(memory(apart.m), memory(oneWalk.m));
  // A round some entrants lack, a new round, and rounds every entrant holds.
  for (const int round : {3, 5, 2, 4}) {
    SCOPED_TRACE(round);
    apart.m.SetStirplayer(round, false);
    // The limit on parts is global, so it is set to 1 just around this switch and put back to 0
    // right after. Left at 1, the next switch of the first file would also be one walk and the
    // comparison would prove nothing.
    pf::SetMaxParts(1);
    oneWalk.m.SetStirplayer(round, false);
    pf::SetMaxParts(0);
    EXPECT_EQ(memory(apart.m), memory(oneWalk.m));
    EXPECT_EQ(stored(apart.db), stored(oneWalk.db));
  }
  // The records made were stored.
  for (player* p = apart.m.PlayerHead; p; p = p->next)
    for (const Rival* r = p->RivalHead; r; r = r->next) ASSERT_GT(r->id, 0) << p->number << " round " << r->Bout;
}

}  // namespace
