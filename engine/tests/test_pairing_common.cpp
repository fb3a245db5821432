// The conventions every pairer shares: the bye placeholder, the met-before
// and had-a-bye tests, and the reset of the round record.
#include <gtest/gtest.h>

#include "pairing_fixture.h"

namespace {

TEST(PairingCommon, ByePlaceholderIgnoresBlanks) {
  // Blanks are dropped wherever they stand: plain space, tab and the full-width space, whose UTF-8
  // bytes are E3 80 80. What remains must equal the two characters exactly, so a trailing letter,
  // a single character or an empty name does not match.
  struct Case {
    const char* name;
    bool placeholder;
  } cases[] = {
      {"轮空", true},          {"轮 空", true},  {" 轮空 ", true}, {"轮\t空", true},
      {"轮\xE3\x80\x80空", true}, {"轮空A", false}, {"轮", false},     {"", false},
  };
  for (const Case& c : cases) {
    player p;
    p.name = c.name;
    EXPECT_EQ(pairing::IsNullPlayer(&p), c.placeholder) << c.name;
  }
  EXPECT_FALSE(pairing::IsNullPlayer(nullptr));
}

TEST(PairingCommon, SameTeamNeedsARealTeam) {
  player a, b;
  const std::string none = pairing::NoTeamText();
  EXPECT_EQ(none, "个人");
  a.troop = b.troop = "红队";
  EXPECT_TRUE(pairing::SameTeam(&a, &b, none));
  b.troop = "蓝队";
  EXPECT_FALSE(pairing::SameTeam(&a, &b, none));
  // Equal text is not enough: two entrants who both carry the no-team text, or both an empty team,
  // count as having no team in common.
  a.troop = b.troop = none;
  EXPECT_FALSE(pairing::SameTeam(&a, &b, none));
  a.troop = b.troop = "";
  EXPECT_FALSE(pairing::SameTeam(&a, &b, none));
}

TEST(PairingCommon, CheckNullLooksOnlyAtEarlierRounds) {
  PairField f;
  f.AddMany(3);
  f.PlayedRound(1, {{1, 2}, {3, 0}});
  f.StartRound(2);
  // Goes through FindRival(1) because CurRival has moved on to round 2. This mark on round 1
  // counts as a bye only with tcNull set, while entrant 3's real bye counts either way.
  f.ByNumber(1)->FindRival(1)->rival = 2;  // 1's opponent forfeited
  f.StartRound(3);
  f.ByNumber(2)->CurRival->rival = 1;  // the round being paired does not count
  struct Case {
    int number;
    bool tcNull;
    bool hadBye;
  } cases[] = {
      {3, false, true}, {3, true, true}, {1, false, false}, {1, true, true}, {2, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pairing::CheckNull(f.ByNumber(c.number), 3, c.tcNull), c.hadBye)
        << "entrant " << c.number << " tcNull " << c.tcNull;
}

TEST(PairingCommon, MeetingTestSkipsRoundsByRule) {
  PairField f;
  f.AddMany(4);
  f.PlayedRound(1, {{1, 2}, {3, 4}});
  f.StartRound(2);
  player* p1 = f.ByNumber(1);
  player* p2 = f.ByNumber(2);
  player* p3 = f.ByNumber(3);
  EXPECT_TRUE(pairing::HaveMet(p1, p2, 2, pairing::MeetRule::Classic));
  EXPECT_TRUE(pairing::HaveMet(p2, p1, 2, pairing::MeetRule::Old));
  EXPECT_FALSE(pairing::HaveMet(p1, p3, 2, pairing::MeetRule::Classic));
  // Only rounds before the given one count.
  EXPECT_FALSE(pairing::HaveMet(p1, p2, 1, pairing::MeetRule::Classic));

  // Under Classic a single 5 is enough to void the meeting, while Old needs 5 on both sides. A 4/6
  // pair is voided under Old only with the waiver, and 4/1 stays a meeting even then.
  struct Case {
    int resultA, resultB;
    pairing::MeetRule rule;
    bool waiver;
    bool met;
  } cases[] = {
      {5, 0, pairing::MeetRule::Classic, false, false},
      {5, 0, pairing::MeetRule::Old, false, true},
      {5, 5, pairing::MeetRule::Old, false, false},
      {4, 6, pairing::MeetRule::Old, false, true},
      {4, 6, pairing::MeetRule::Old, true, false},
      {4, 1, pairing::MeetRule::Old, true, true},
  };
  for (const Case& c : cases) {
    // Both round 1 results are overwritten in each pass, so no case depends on the one before it.
    p1->FindRival(1)->result = static_cast<unsigned char>(c.resultA);
    p2->FindRival(1)->result = static_cast<unsigned char>(c.resultB);
    EXPECT_EQ(pairing::HaveMet(p1, p2, 2, c.rule, c.waiver), c.met)
        << c.resultA << "/" << c.resultB << " waiver " << c.waiver;
  }
}

TEST(PairingCommon, MeetingTestNeedsATableAndLinesUpByRound) {
  PairField f;
  f.AddMany(3);
  // Equal seats normally mean a shared table, but here both are 0, which must not read as a
  // meeting.
  f.StartRound(1);  // nobody seated: Seat 0 everywhere
  f.StartRound(2);
  EXPECT_FALSE(pairing::HaveMet(f.ByNumber(1), f.ByNumber(2), 2, pairing::MeetRule::Old));
  // A late entrant has no record of round 1: round 2 still lines up with
  // round 2 of the other.
  PairField g;
  g.AddMany(2);
  player* late = g.ByNumber(2);
  g.StartRound(1);
  late->ClearRivals();
  g.StartRound(2);
  // Entrant 1 sits at 1 then 3, and the late entrant's first record is round 2 at 3. Comparing
  // records by position would set 1 against 3 and miss the meeting; comparing by round finds 3 and
  // 3.
  g.ByNumber(1)->FindRival(1)->Seat = 1;
  g.ByNumber(1)->FindRival(2)->Seat = 3;
  late->FindRival(2)->Seat = 3;
  g.StartRound(3);
  EXPECT_TRUE(pairing::HaveMet(g.ByNumber(1), late, 3, pairing::MeetRule::Old));
  // The reverse trap: by position 1 would now match 1, but in round 2 the seats are 3 and 1, so
  // they have not met.
  late->FindRival(2)->Seat = 1;
  EXPECT_FALSE(pairing::HaveMet(g.ByNumber(1), late, 3, pairing::MeetRule::Old));
}

TEST(PairingCommon, ResetClearsTheRoundAndNumbersTheBoards) {
  PairField f;
  player* team = f.Add("队", 1);
  player m1, m2;
  team->AppendMember(&m1);
  team->AppendMember(&m2);
  f.StartRound(1);
  Rival r1, r2;
  m1.CurRival = &r1;
  m2.CurRival = &r2;
  // Stale values on the second board show that a member's result is cleared, unlike the team's
  // own.
  r2.result = 1;
  r2.score = 2.0f;
  Rival* t = team->CurRival;
  t->Seat = 7;
  t->order = 1;
  t->rival = 1;
  t->move = 2;
  t->score = 2.0f;
  t->jf = 3.0f;
  t->warning = 1;
  t->result = 3;
  pairing::ResetRoundRecord(team);
  EXPECT_EQ(t->Seat, 0);
  EXPECT_EQ(t->order, 0);
  EXPECT_EQ(t->rival, 0);
  EXPECT_EQ(t->move, 0);
  EXPECT_EQ(t->score, 0.0f);
  EXPECT_EQ(t->jf, 0.0f);
  EXPECT_EQ(t->warning, 0);
  EXPECT_EQ(t->result, 3);  // the pairer decides the result
  // Boards are numbered from 1 in the order the members were appended.
  EXPECT_EQ(r1.Seat, 1);
  EXPECT_EQ(r2.Seat, 2);
  EXPECT_EQ(r2.result, 0);
  EXPECT_EQ(r2.score, 0.0f);
  // m1 and m2 are declared after f and so destroyed before it; detaching them keeps the team from
  // holding pointers to dead locals.
  team->ClearMembers();
}

}  // namespace
