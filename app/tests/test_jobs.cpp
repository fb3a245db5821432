/*
 * Runs the recalculation, save and clear jobs against a fake service and compares the ordered list
 * of calls it logged with an expected list. Each test sets the group's fields, calls the job
 * directly, then reads the log, so a missing, extra or reordered call fails. Service state such as
 * doneBout persists between calls, hence a fresh service for each run.
 */
#include <gtest/gtest.h>

#include "fake_service.h"
#include "jobs.h"

using Log = std::vector<std::string>;

TEST(RecalcScoresJob, AllRoundsOnAPointsGroupComputesEachRoundAndRestoresDoneBout) {
  FakeService svc;
  // The fields are filled by position, and the fifth is doneBout. It counts from zero, so 2 means
  // round 3 is the one reached and the job has rounds 1 to 3 to compute.
  svc.group = {true, 1, 0, 0, 2, 0};
  RecalcScoresJob(svc, true);
  // Each pass lowers doneBout to the round's index before selecting that round: 0 goes with round
  // 1, 2 with round 3. The last entry is the write that puts the starting value back, logged even
  // though the third pass already left it at 2.
  EXPECT_EQ(svc.Log(), (Log{
      "doneBout=0", "SetStirplayer 1", "BeginSum players cur=1 round=1 members=0", "SaveAllPlay 0 ",
      "doneBout=1", "SetStirplayer 2", "BeginSum players cur=2 round=2 members=0", "SaveAllPlay 0 ",
      "doneBout=2", "SetStirplayer 3", "BeginSum players cur=3 round=3 members=0", "SaveAllPlay 0 ",
      "doneBout=2"}));
  EXPECT_EQ(svc.group.doneBout, 2);
}

// Round 3 paired without a result yet: every round is computed but that one,
// which counts nothing, and it is current again afterwards. The standings of
// this round alone are those of round 2, taken at round 2 as the pass of
// every round takes them, so that nothing goes into round 3's records. In
// every system that counts rounds.
TEST(RecalcScoresJob, ARoundWithoutResultsCountsNothing) {
  // In the card game row only the last computed round logs a plain SumMp; the earlier one is
  // "unstored".
  struct Case {
    const char* what;
    int BpType, ToopType;
    std::vector<std::string> round1, round2;  // the standings after rounds 1 and 2
  } cases[] = {
      {"points", 0, 0, {"BeginSum players cur=1 round=1 members=0"}, {"BeginSum players cur=2 round=2 members=0"}},
      {"team match", 5, 1, {"BeginSumTournamentToop cur=1 round=1"}, {"BeginSumTournamentToop cur=2 round=2"}},
      {"card game", 6, 1, {"SumMp unstored", "BeginPkpfCompostMc"}, {"SumMp", "BeginPkpfCompostMc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeService svc;
    // With doneBout 2 and standingsRounds 2, round 3 is reached but only rounds 1 and 2 have
    // standings to compute.
    svc.group = {true, 1, c.BpType, c.ToopType, 2, 0};
    svc.standingsRounds = 2;
    RecalcScoresJob(svc, true);
    Log want = {"doneBout=0", "SetStirplayer 1"};
    want.insert(want.end(), c.round1.begin(), c.round1.end());
    want.insert(want.end(), {"SaveAllPlay 0 ", "doneBout=1", "SetStirplayer 2"});
    want.insert(want.end(), c.round2.begin(), c.round2.end());
    // Round 3 is selected again with no sum or save after it.
    want.insert(want.end(), {"SaveAllPlay 0 ", "doneBout=2", "SetStirplayer 3"});
    EXPECT_EQ(svc.Log(), want);
    FakeService one;
    one.group = {true, 1, c.BpType, c.ToopType, 2, 0};
    // The current round is already 3, yet the job must step back to round 2 and lower doneBout to
    // 1 for the computation, then undo both.
    one.curBout = 3;
    one.standingsRounds = 2;
    RecalcScoresJob(one, false);
    Log once = {"doneBout=1", "SetStirplayer 2"};
    once.insert(once.end(), c.round2.begin(), c.round2.end());
    once.insert(once.end(), {"SaveAllPlay 0 ", "doneBout=2", "SetStirplayer 3"});
    EXPECT_EQ(one.Log(), once);
  }
}

TEST(RecalcScoresJob, EachSystemTakesItsOwnRoute) {
  struct Case {
    const char* what;
    // doneBout + 1 is the round computed last; -1 leaves no round, so the expected log is empty.
    int BpType, ToopType, doneBout;
    bool all;
    Log expected;
  } cases[] = {
      {"knockout, individuals: at the round reached",
       3,
       0,
       1,
       true,
       {"SetStirplayer 2", "BeginEliminate players", "SaveAllPlay 0 ", "SetStirplayer 4"}},
      {"double knockout, teams",
       4,
       1,
       1,
       false,
       {"SetStirplayer 2", "BeginEliminate teams", "SaveAllPlay 0 ", "SetStirplayer 4"}},
      {"Howell, all rounds: each round's places from its own deals, the items stored once",
       6,
       2,
       1,
       true,
       {"doneBout=0", "SetStirplayer 1", "SumMp unstored", "BeginPkpfCompostMc", "SaveAllPlay 0 ", "doneBout=1",
        "SetStirplayer 2", "SumMp", "BeginPkpfCompostMc", "SaveAllPlay 0 ", "doneBout=1"}},
      {"Howell, this round: at the round in progress", 6, 2, 5, false,
       {"SetStirplayer 6", "SumMp", "BeginPkpfCompostMc", "SaveAllPlay 0 ", "SetStirplayer 4"}},
      {"team tournament, all rounds: round by round", 5, 1, 1, true,
       {"doneBout=0", "SetStirplayer 1", "BeginSumTournamentToop cur=1 round=1", "SaveAllPlay 0 ", "doneBout=1",
        "SetStirplayer 2", "BeginSumTournamentToop cur=2 round=2", "SaveAllPlay 0 ", "doneBout=1"}},
      {"team tournament, this round", 5, 1, 2, false,
       {"SetStirplayer 3", "BeginSumTournamentToop cur=3 round=3", "SaveAllPlay 0 ", "SetStirplayer 4"}},
      {"round robin, this round only", 1, 0, 3, false,
       {"BeginSum players cur=4 round=4 members=0", "SaveAllPlay 0 "}},
      {"team points group, from an earlier round shown", 0, 2, 5, false,
       {"SetStirplayer 6", "BeginSum teams cur=6 round=6 members=1", "SaveAllPlay 0 ", "SetStirplayer 4"}},
      {"not started, all rounds: nothing computed", 0, 0, -1, true, {}},
      {"team group, all rounds", 0, 1, 0, true,
       {"doneBout=0", "SetStirplayer 1", "BeginSum teams cur=1 round=1 members=1", "SaveAllPlay 0 ",
        "doneBout=0"}},
  };
  for (const Case& c : cases) {
    FakeService svc;
    // Round 4 is current throughout. A single-round run on another round must end with
    // "SetStirplayer 4"; the round robin row, with doneBout 3, is already on round 4 and so logs
    // no selection.
    svc.curBout = 4;
    svc.group = {true, 1, c.BpType, c.ToopType, c.doneBout, 0};
    RecalcScoresJob(svc, c.all);
    EXPECT_EQ(svc.Log(), c.expected) << c.what;
    // Checks the field itself, since single-round rows log no doneBout write.
    EXPECT_EQ(svc.group.doneBout, c.doneBout) << c.what;
  }
}

TEST(Jobs, SaveAllAndClearRoundsCallTheDataManager) {
  FakeService svc;
  SaveAllPlayersJob(svc, 2);
  ClearRoundsJob(svc);
  // Entries are compared as exact text, including the trailing space after the 2.
  EXPECT_EQ(svc.Log(), (Log{"SaveAllPlay 2 ", "DelAllBoutField"}));
}
