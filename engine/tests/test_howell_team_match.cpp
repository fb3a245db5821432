// Howell movements and team-match schedules: the shipped tables checked
// against their own rules, and the readers over small hand-made tables.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ArrangedHowell.h"
#include "engine/ArrangedTournament.h"
#include "pairing_field.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "test_support.h"

namespace {

const std::string kDist = SCHEDULE_DIST_DIR;

std::string WriteIni(const std::string& text) {
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("ini"), "table.ini");
  std::ofstream(path) << text;
  return path;
}

// Tables of the current round: seat -> entrants, first mover first.
std::map<int, std::vector<player*>> Seated(const PairField& f) {
  std::map<int, std::vector<player*>> tables;
  for (player* p : f.All())
    if (p->CurRival && p->CurRival->Seat > 0) tables[p->CurRival->Seat].push_back(p);
  for (auto& [seat, ps] : tables)
    if (ps.size() == 2 && ps[0]->CurRival->order != 0) std::swap(ps[0], ps[1]);
  return tables;
}

TEST(HowellTable, EveryShippedMovementMeetsEachPairOnceAndGivesNoPairASetTwice) {
  const std::string file = pf::JoinPath(kDist, "HOWELLMOVEMENT.ini");
  struct Case {
    int pairs;
    bool setsOnce;  // 4 and 6 pairs admit no such movement
  };
  const Case cases[] = {{4, false}, {6, false}, {8, true}, {10, true}, {12, true}, {14, true}, {16, true}};
  for (const Case& c : cases) {
    const int n = c.pairs;
    SCOPED_TRACE(n);
    const std::string section = "H-" + std::to_string(n);
    const int rounds = GetPrivateProfileInt(section, "SUML", 0, file);
    ASSERT_EQ(rounds, n - 1);
    const auto movement = CArrangedHowell::ReadRounds(file, section, rounds);
    std::map<std::pair<int, int>, int> met;
    std::map<int, int> setPlays;
    for (int r = 1; r <= rounds; ++r) {
      const auto& entries = movement[static_cast<std::size_t>(r - 1)];
      ASSERT_EQ(static_cast<int>(entries.size()), n / 2) << "round " << r;
      std::set<int> seen, sets;
      for (const auto& e : entries) {
        EXPECT_TRUE(seen.insert(e.first).second);
        EXPECT_TRUE(seen.insert(e.second).second);
        EXPECT_TRUE(sets.insert(e.value).second) << "board set twice in round " << r;
        EXPECT_GE(e.value, 1);
        EXPECT_LE(e.value, n - 1);
        ++met[{std::min(e.first, e.second), std::max(e.first, e.second)}];
        ++setPlays[e.value];
      }
      EXPECT_EQ(*seen.begin(), 1);
      EXPECT_EQ(*seen.rbegin(), n);
    }
    EXPECT_EQ(static_cast<int>(met.size()), n * (n - 1) / 2);
    for (auto& [pair, count] : met) EXPECT_EQ(count, 1);
    // Every pair plays each set once: a set goes round every pair.
    if (c.setsOnce) {
      for (auto& [set, plays] : setPlays) EXPECT_EQ(plays, n / 2) << "set " << set;
    }
    // The checker agrees, for the full field and for the odd field below it.
    for (int field : {n, n - 1}) {
      const auto check = CArrangedHowell::CheckMovement(movement, field);
      EXPECT_TRUE(check.repeatedMeetings.empty()) << field;
      EXPECT_EQ(check.repeatedSets.empty(), c.setsOnce) << field;
    }
  }
}

TEST(HowellTable, TheCheckerNamesRepeatedMeetingsAndSets) {
  // Pair 1 meets 2 twice; pairs 1 and 3 play set 1 a second time in round
  // 3 (3 met the phantom, pair 5, over set 1 in round 2).
  const auto movement = std::vector<std::vector<CArrangedHowell::H_desk>>{
      CArrangedHowell::ParseRound("1:2>1;3:4>2;"), CArrangedHowell::ParseRound("2:1>2;3:5>1;"),
      CArrangedHowell::ParseRound("1:3>1;4:5>3;")};
  const auto check = CArrangedHowell::CheckMovement(movement, 4);
  EXPECT_EQ(check.repeatedMeetings, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(check.repeatedSets, (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}}));
  EXPECT_FALSE(check.Sound());
}

TEST(Howell, WhereNoRotatingMovementExistsTheSameSetEveryRoundIsOffered) {
  const std::string file = pf::JoinPath(kDist, "HOWELLMOVEMENT.ini");
  struct Case {
    int pairs, mode, answer;
    int rounds;        // what PardonArrang returns
    bool asked;
    int modeAfter;
  };
  const Case cases[] = {
      {6, 0, IDYES, 5, true, 1},   // accepted: one set a round
      {5, 0, IDNO, 0, true, 0},    // declined: nothing is created
      {4, 1, IDYES, 3, false, 1},  // already one set a round: no question
      {10, 0, IDYES, 9, false, 0}, // a sound rotating movement: no question
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs * 10 + c.mode);
    PairField f;
    f.AddMany(c.pairs);
    CArrangedHowell howell(f.head);
    howell.sFile = file;
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(c.answer);
    std::string section = "keep";
    EXPECT_EQ(howell.PardonArrang(c.mode, section), c.rounds);
    const auto& shown = pf::test::Ui()->Messages();
    const bool asked = !shown.empty() && shown.front().text == pf::Format(pf::LoadStr(70100).c_str(), c.pairs);
    EXPECT_EQ(asked, c.asked);
    if (c.rounds == 0) {
      EXPECT_EQ(section, "keep");
      EXPECT_FALSE(howell.lookupStart(1));
      continue;
    }
    EXPECT_EQ(howell.Mode(), c.modeAfter);
    for (int r = 1; r <= c.rounds; ++r) {
      f.StartRound(r);
      ASSERT_TRUE(howell.lookupStart(r));
    }
    // Played sets, pair by pair: never one twice.
    std::set<std::pair<int, int>> played;
    for (player* p : f.All())
      for (Rival* r = p->RivalHead; r; r = r->next) {
        if (c.modeAfter == 1) {
          EXPECT_EQ(r->warning, r->Bout);
        }
        EXPECT_TRUE(played.insert({p->number, r->warning}).second) << p->number << " set " << int(r->warning);
      }
  }
}

TEST(Howell, SevenTeamsUseTheEightTeamMovementWithTheByeLast) {
  PairField f;
  for (int i = 7; i >= 1; --i) f.Add("T" + std::to_string(i), i)->iType = 1;
  CArrangedHowell howell(f.head);
  howell.sFile = pf::JoinPath(kDist, "HOWELLMOVEMENT.ini");
  std::string section = "旧";
  ASSERT_EQ(howell.PardonArrang(0, section), 7);
  EXPECT_EQ(section, "H-8");
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前 团队数:7,所需轮次7   旧 ");
  std::set<std::pair<int, int>> met;
  for (int r = 1; r <= 7; ++r) {
    SCOPED_TRACE(r);
    f.StartRound(r);
    ASSERT_TRUE(howell.lookupStart(r));
    const auto tables = Seated(f);
    ASSERT_EQ(tables.size(), 4u);
    const auto& last = tables.rbegin()->second;
    ASSERT_EQ(last.size(), 1u);  // the phantom's table comes last
    EXPECT_EQ(last[0]->CurRival->rival, 1);
    EXPECT_EQ(last[0]->CurRival->order, 0);
    for (auto& [seat, ps] : tables) {
      for (player* p : ps) {
        EXPECT_EQ(p->CurRival->Bout, r);
        EXPECT_GE(p->CurRival->warning, 1);
      }
      if (ps.size() == 2) {
        EXPECT_EQ(ps[0]->CurRival->rival, 0);
        EXPECT_EQ(ps[1]->CurRival->order, 1);
        EXPECT_TRUE(met.insert({std::min(ps[0]->number, ps[1]->number), std::max(ps[0]->number, ps[1]->number)}).second);
      }
    }
  }
  EXPECT_EQ(met.size(), 21u);
}

TEST(Howell, ModeOneWritesTheRoundAndModeZeroTheTableValue) {
  const std::string file = WriteIni("[H-4]\nSUML=3\nL2=1:4>7;3:2>9;\n");
  for (int mode : {0, 1}) {
    PairField f;
    f.AddMany(4);
    CArrangedHowell howell(f.head);
    howell.sFile = file;
    std::string section;
    ASSERT_EQ(howell.PardonArrang(mode, section), 3);
    f.StartRound(2);
    ASSERT_TRUE(howell.lookupStart(2));
    EXPECT_EQ(f.ByNumber(1)->CurRival->warning, mode ? 2 : 7);
    EXPECT_EQ(f.ByNumber(2)->CurRival->warning, mode ? 2 : 9);
    EXPECT_EQ(f.ByNumber(3)->CurRival->Seat, 2);
    EXPECT_EQ(f.ByNumber(3)->CurRival->order, 0);
    EXPECT_EQ(f.ByNumber(2)->CurRival->order, 1);
    // A round the table lacks writes nothing and still succeeds.
    f.StartRound(3);
    EXPECT_TRUE(howell.lookupStart(3));
    EXPECT_EQ(f.ByNumber(1)->CurRival->Seat, 0);
  }
}

TEST(Howell, MissingMovementShowsTheMessageAndKeepsTheSection) {
  PairField f;
  f.AddMany(5);
  CArrangedHowell howell(f.head);
  howell.sFile = WriteIni("[H-4]\nSUML=3\n");
  std::string section = "keep";
  EXPECT_EQ(howell.PardonArrang(0, section), 0);
  EXPECT_EQ(section, "keep");
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(361));
  EXPECT_FALSE(howell.lookupStart(1));
  CArrangedHowell none(nullptr);
  EXPECT_EQ(none.PardonArrang(0, section), 0);
}

// A field of `teams` teams ("A队", "B队", …) of `size` players, listed team by
// team in descending start numbers (team A 1.., team B 101.., …).
void TeamField(PairField& f, int teams, int size) {
  for (int t = 0; t < teams; ++t)
    for (int m = size; m >= 1; --m)
      f.Add(std::string(1, static_cast<char>('A' + t)) + std::to_string(m), t * 100 + m,
            std::string(1, static_cast<char>('A' + t)) + "队");
}

TEST(TeamMatch, TeamChecksShowTheirMessage) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    int message;
  };
  const Case cases[] = {
      {"one team", {4}, 358},
      {"three teams of three", {3, 3, 3}, 360},
      {"teams of 4 and 5", {4, 5}, 359},
      {"no table for 2 of 1", {1, 1}, 361},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairField f;
    for (size_t t = 0; t < c.sizes.size(); ++t)
      for (int m = 1; m <= c.sizes[t]; ++m)
        f.Add("P", m, std::string(1, static_cast<char>('A' + t)));
    CArrangedTournament match(f.head);
    match.sFile = WriteIni("[D2-2]\nSUML=2\n");
    std::string section = "keep";
    EXPECT_FALSE(match.PardonArrang(section));
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(c.message));
    EXPECT_EQ(section, "keep");
  }
}

TEST(TeamMatch, ConfirmationShowsTheFieldAndCancelRefuses) {
  for (int answer : {IDOK, IDCANCEL}) {
    PairField f;
    TeamField(f, 4, 4);
    CArrangedTournament match(f.head);
    match.sFile = WriteIni("[D4-4]\nSUML=12\n");
    pf::test::Ui()->SetNextAnswer(answer);
    std::string section;
    EXPECT_EQ(match.PardonArrang(section), answer == IDOK);
    EXPECT_EQ(pf::test::Ui()->LastText(), "当前 团队数:4,每队人数4,总人数16,所需轮次12");
    EXPECT_EQ(pf::test::Ui()->Messages().back().type & 0xF, MB_OKCANCEL);
    EXPECT_EQ(match.nRounds, 12);
    EXPECT_EQ(section, "D4-4");
  }
}

TEST(TeamMatch, PairCodesNameTeamAndMemberAndMalformedPairsFail) {
  PairField f;
  TeamField(f, 2, 3);
  CArrangedTournament match(f.head);
  match.sFile = WriteIni("[D2-3]\nSUML=3\nL1=B3-A1;A2-B1\nL2=A1-B2-C1\nL3=A9-B1;C1-A1;A3-B2\n");
  std::string section;
  ASSERT_TRUE(match.PardonArrang(section));
  f.StartRound(1);
  ASSERT_TRUE(match.Start(1));
  // Members count in start-number order: B3 is team B's third, A1 team A's first.
  player* b3 = f.ByNumber(103);
  player* a1 = f.ByNumber(1);
  EXPECT_EQ(b3->CurRival->Seat, 1);
  EXPECT_EQ(b3->CurRival->order, 0);
  EXPECT_EQ(a1->CurRival->Seat, 1);
  EXPECT_EQ(a1->CurRival->order, 1);
  EXPECT_EQ(f.ByNumber(2)->CurRival->Seat, 2);
  EXPECT_EQ(f.ByNumber(3)->CurRival->Seat, 0);
  f.StartRound(2);
  EXPECT_FALSE(match.Start(2));
  // Codes naming no team or no member write nothing; the tables still count.
  f.StartRound(3);
  ASSERT_TRUE(match.Start(3));
  EXPECT_EQ(f.ByNumber(101)->CurRival->Seat, 1);
  EXPECT_EQ(f.ByNumber(1)->CurRival->Seat, 2);
  EXPECT_EQ(f.ByNumber(1)->CurRival->order, 1);
  EXPECT_EQ(f.ByNumber(3)->CurRival->Seat, 3);
}

// Plays `rounds` rounds of the match and checks the rule every schedule
// keeps: everyone plays every round against another team, and two players
// of different teams meet exactly once over the whole schedule.
void CheckFullSchedule(PairField& f, CArrangedTournament& match, int rounds, int players) {
  std::map<std::pair<player*, player*>, int> met;
  for (int r = 1; r <= rounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    f.StartRound(r);
    ASSERT_TRUE(match.Start(r));
    const auto tables = Seated(f);
    ASSERT_EQ(static_cast<int>(tables.size()), players / 2);
    for (auto& [seat, ps] : tables) {
      ASSERT_EQ(ps.size(), 2u);
      EXPECT_NE(ps[0]->troop, ps[1]->troop);
      EXPECT_NE(ps[0]->CurRival->order, ps[1]->CurRival->order);
      ++met[{std::min(ps[0], ps[1]), std::max(ps[0], ps[1])}];
    }
  }
  for (auto& [pair, count] : met) EXPECT_EQ(count, 1) << pair.first->name << " " << pair.second->name;
}

TEST(TeamMatchTable, EveryShippedScheduleMeetsEveryOtherTeamsPlayerOnce) {
  const std::string file = pf::JoinPath(kDist, "Dks.ini");
  const auto sections = GetPrivateProfileSectionNames(file);
  ASSERT_FALSE(sections.empty());
  for (const std::string& name : sections) {
    SCOPED_TRACE(name);
    int teams = 0, size = 0;
    ASSERT_EQ(std::sscanf(name.c_str(), "D%d-%d", &teams, &size), 2);
    EXPECT_FALSE(teams % 2 && size % 2);
    PairField f;
    TeamField(f, teams, size);
    CArrangedTournament match(f.head);
    match.sFile = file;
    std::string section;
    ASSERT_TRUE(match.PardonArrang(section));
    ASSERT_EQ(match.nRounds, (teams - 1) * size);
    CheckFullSchedule(f, match, match.nRounds, teams * size);
  }
  // The sizes the team dialogs offer are all there.
  for (int teams = 2; teams <= 10; ++teams)
    for (int size = 1; size <= 8; ++size)
      if (!(teams % 2 && size % 2)) {
        EXPECT_GT(GetPrivateProfileInt("D" + std::to_string(teams) + "-" + std::to_string(size), "SUML", 0, file), 0);
      }
}

TEST(TeamMatchRotation, EvenTeamsRotateUntilEveryTeamHasMetThenStopWithAMessage) {
  PairField f;
  TeamField(f, 4, 2);
  CArrangedTournament match(f.head);  // no table chosen: the built-in rotation
  CheckFullSchedule(f, match, 6, 8);
  f.StartRound(7);
  EXPECT_FALSE(match.Start(7));
  char expected[200];
  std::snprintf(expected, sizeof expected, pf::LoadStr(65360).c_str(), 7);
  EXPECT_EQ(pf::test::Ui()->LastText(), expected);
}

TEST(TeamMatchSearch, OtherFieldsAreSearchedWithoutRematchesAndFailWhenExhausted) {
  struct Case {
    int teams, size, playable;
  };
  for (const Case& c : {Case{2, 3, 3}, Case{3, 2, 3}, Case{3, 4, 3}, Case{2, 1, 1}}) {
    SCOPED_TRACE(std::to_string(c.teams) + "x" + std::to_string(c.size));
    PairField f;
    TeamField(f, c.teams, c.size);
    CArrangedTournament match(f.head);
    CheckFullSchedule(f, match, c.playable, c.teams * c.size);
    // Two teams: every pair has met, the next round cannot be filled.
    if (c.teams == 2) {
      f.StartRound(c.playable + 1);
      EXPECT_FALSE(match.Start(c.playable + 1));
      EXPECT_EQ(pf::test::Ui()->LastText().rfind("拆对 ", 0), 0u);
    }
  }
}

TEST(TeamMatchSearch, TheLargerColourValueMovesSecondElseTheTableDecides) {
  struct Case {
    int balanceA, balanceB;
    int orderA;  // A1 heads table 1
  };
  for (const Case& c : {Case{2, 0, 1}, Case{-1, 1, 0}, Case{0, 0, 0}, Case{0, -3, 1}}) {
    SCOPED_TRACE(std::to_string(c.balanceA) + " " + std::to_string(c.balanceB));
    PairField f;
    TeamField(f, 2, 1);
    f.StartRound(1);
    f.ByNumber(1)->ColorBalance = c.balanceA;
    f.ByNumber(101)->ColorBalance = c.balanceB;
    CArrangedTournament match(f.head);
    ASSERT_TRUE(match.Start(1));
    EXPECT_EQ(f.ByNumber(1)->CurRival->order, c.orderA);
    EXPECT_EQ(f.ByNumber(101)->CurRival->order, 1 - c.orderA);
  }
}

// A11 has met every player of team B, the others nobody: every way of
// seating the others first ends at A11, so an unbounded search would try
// them all.
TEST(TeamMatchSearch, TheSearchIsBoundedByItsAttempts) {
  PairField f;
  TeamField(f, 2, 11);
  for (int r = 1; r <= 11; ++r) f.PlayedRound(r, {{11, 100 + r}});
  f.StartRound(12);  // a round nobody played; round 13 heads start in team B
  CArrangedTournament match(f.head);
  match.maxAttempts = 1000;
  f.StartRound(13);
  EXPECT_FALSE(match.Start(13));
  EXPECT_EQ(pf::test::Ui()->LastText(), "拆对 1001");
}

}  // namespace
