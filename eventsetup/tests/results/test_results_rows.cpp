// Results-entry rows: the pairing rule, rows of a round, entering results,
// team matches, the write-back of OK, two-game matches and card levels.
#include <gtest/gtest.h>

#include "datastore/DateBise.h"
#include "eventsetup/ResultsRows.h"
#include "matchedit/fixture.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/levels.h"
#include "platform/folders.h"
#include "results_support.h"
#include "test_support.h"

using restest::Entrants;

namespace {

// Gives the first column of a kind; a negative side matches either side. It returns -1 when there
// is none, which callers here pass on unchecked.
int ColumnOf(const ResultsInputRows& rows, ResultsColumn kind, int side = -1) {
  const auto cols = rows.Columns();
  for (int i = 0; i < int(cols.size()); ++i)
    if (cols[i].kind == kind && (side < 0 || cols[i].side == side)) return i;
  return -1;
}

TEST(ResultsPairCode, EveryPairAndLoneSideMapsToItsCode) {
  struct Case {
    // The inputs are the results stored for the two sides, with -1 for an empty seat: 1 win, 2
    // loss, 3 draw, 4 or 6 forfeit. The code describes the row: 1 first side wins, 2 second side
    // wins, 3 draw, 4 double forfeit, 5 first side forfeits, 6 second side forfeits, 0 open. One
    // forfeit decides the row whatever the other side holds, while pairs that contradict each
    // other, such as two wins, count as open.
    int first, second;
    unsigned short code;
  } cases[] = {
      {1, 2, 1}, {2, 1, 2}, {3, 3, 3}, {6, 6, 4}, {4, 4, 4},
      // a forfeit recorded elsewhere (4) against a forfeit here (6) is a double forfeit
      {4, 6, 4}, {6, 4, 4},
      {6, 1, 5}, {4, 1, 5}, {4, 0, 5}, {4, 2, 5}, {1, 6, 6}, {1, 4, 6}, {0, 4, 6}, {2, 4, 6},
      {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {5, 5, 0}, {3, 1, 0},
      // a first side alone
      {1, -1, 1}, {2, -1, 2}, {3, -1, 3}, {4, -1, 5}, {5, -1, 5}, {6, -1, 5}, {0, -1, 0},
      // a second side alone
      {-1, 1, 2}, {-1, 2, 1}, {-1, 3, 3}, {-1, 4, 6}, {-1, 6, 6}, {-1, 5, 0}, {-1, 0, 0},
      {-1, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResultsInputRows::PairCode(c.first, c.second), c.code)
        << "(" << c.first << "," << c.second << ")";
}

TEST(ResultsRowsBuild, EveryTableWithAnEntrantGetsARowAlsoAfterAGap) {
  Entrants e;
  // The arguments after the name are table, side, stored result and score, so this entrant won at
  // table 1 with two points.
  e.Add(1, "甲", 1, 0, 1, 2);
  e.Add(2, "乙", 1, 1, 2, 0);
  e.Add(3, "丙", 2, 0);
  e.Add(4, "丁", 2, 1);
  e.Add(5, "戊", 4, 1);  // table 4 holds only a second side, table 3 nobody
  fGroup g;
  ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  // Five entrants at three occupied tables give three rows. A gap in the numbering must not end
  // the list, or table 4 would be lost.
  ASSERT_EQ(rows.Rows().size(), 3u);
  EXPECT_EQ(rows.Rows()[0].label, "1台");
  EXPECT_EQ(rows.Rows()[1].label, "2台");
  EXPECT_EQ(rows.Rows()[2].label, "4台");
  // The code comes from the stored results 1 and 2, so a round entered earlier opens with its
  // results in place.
  EXPECT_EQ(rows.Rows()[0].code, 1);
  EXPECT_EQ(rows.Rows()[0].text, "2:0");
  EXPECT_EQ(rows.Rows()[2].pFirst, nullptr);
  // With no first side and no result, only the colon is left.
  EXPECT_EQ(rows.Rows()[2].text, ":");
  const int name1 = ColumnOf(rows, ResultsColumn::Name, 0);
  EXPECT_EQ(rows.CellText(0, name1), "甲");
  EXPECT_EQ(rows.CellText(0, ColumnOf(rows, ResultsColumn::Result)), "胜");
  // The line names the sides by number and puts the result word between them, or VS while the game
  // is open.
  EXPECT_EQ(rows.GameLine(0), "1 胜 2");
  EXPECT_EQ(rows.GameLine(1), "3 VS 4");
  EXPECT_EQ(rows.CurrentLabel(2), "当前4台");
}

TEST(ResultsRowsBuild, ALoneFirstSideShowsItsScoreAndColon) {
  Entrants e;
  e.Add(1, "甲", 1, 0, 1, 2);
  fGroup g;
  ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  ASSERT_EQ(rows.Rows().size(), 1u);
  // The lone side's points stand before the colon and nothing follows it, so the row cannot be
  // read as 2:0.
  EXPECT_EQ(rows.Rows()[0].text, "2:");
}

TEST(ResultsEntry, PointsModeButtonsForfeitWordsRepeatsAndTheLastRow) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  e.Add(3, "丙", 2, 0);
  e.Add(4, "丁", 2, 1);
  fGroup g;  // victory/deuce/fail 2/1/0 for both movers
  // The fourth argument 1 shows results as points instead of words, as the captions below confirm.
  ResultsInputRows rows(e.head, nullptr, &g, 1, nullptr, nullptr);
  rows.AddData();
  EXPECT_EQ(rows.ButtonCaptions(), (std::vector<std::string>{"2:0", "0:2", "1:1"}));
  const int result = ColumnOf(rows, ResultsColumn::Result);

  struct Case {
    int index;
    // What the result column shows and the row's score text differ for forfeits: index 4 shows
    // "-+" but scores 0:2, so that a forfeit can be told from a played loss.
    std::string shown, text;
  } cases[] = {{0, "2:0", "2:0"}, {1, "0:2", "0:2"},  {2, "1:1", "1:1"},
               {3, "双弃", "0:0"}, {4, "-+", "0:2"}, {5, "+-", "2:0"}};
  // All six results go over one another in the same row. Each one counts as a change, and each
  // sends the focus to row 1.
  for (const Case& c : cases) {
    const ResultsStep st = rows.ApplyResult(0, c.index);
    EXPECT_TRUE(st.changed);
    EXPECT_EQ(st.row, 1);
    EXPECT_FALSE(st.beep);
    EXPECT_EQ(rows.CellText(0, result), c.shown) << c.index;
    EXPECT_EQ(rows.Rows()[0].text, c.text) << c.index;
  }
  // The same result again changes nothing and moves on.
  CResultsInputGridRow before = rows.Rows()[0];
  const ResultsStep again = rows.ApplyResult(0, 5);
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(again.row, 1);
  EXPECT_EQ(rows.Rows()[0].text, before.text);
  // The last row beeps and keeps the focus.
  const ResultsStep last = rows.ApplyResult(1, 0);
  EXPECT_TRUE(last.beep);
  EXPECT_EQ(last.row, 1);
  EXPECT_EQ(rows.Rows()[1].code, 1);
}

TEST(ResultsEntry, KnockoutOffersOnlyWinAndLoss) {
  Entrants e;
  e.Add(1, "甲", 1, 0);
  e.Add(2, "乙", 1, 1);
  fGroup g;
  g.BpType = 3;
  ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  // Indexes 2 to 5 are the draw and the three forfeits; an index is the row code less one.
  for (int r = 2; r < 6; ++r) {
    EXPECT_FALSE(rows.ResultOffered(r));
    // Row -1 means the entry was refused. A repeated result is different: it changes nothing
    // either, but still names the next row.
    EXPECT_EQ(rows.ApplyResult(0, r).row, -1);
  }
  EXPECT_EQ(rows.Rows()[0].code, 0);
  // The loss is accepted, so the refusals above depend on the result and not on the row.
  EXPECT_TRUE(rows.ApplyResult(0, 1).changed);
}

// Two teams of two boards at table 1.
struct TeamMatch {
  // Teams and members are two separate lists. The rows are built from the team list and reach the
  // members through AppendMember.
  Entrants teams, members;
  fGroup g;
  TeamMatch() {
    g.ToopType = 1;
    g.BpType = 0;
    g.iThs = 2;
    player* t1 = teams.Add(1, "队甲", 1, 0, 0, 0, "队甲");
    player* t2 = teams.Add(2, "队乙", 1, 1, 0, 0, "队乙");
    t1->iType = t2->iType = 1;
    // The side alternates by board: on board 1 the first team's member has side 0, on board 2 the
    // second team's member has it. A test can thus tell a member's team from who moves first.
    t1->AppendMember(members.Add(11, "张一", 1, 0, 0, 0, "队甲"));
    t1->AppendMember(members.Add(12, "张二", 2, 1, 0, 0, "队甲"));
    t2->AppendMember(members.Add(21, "李一", 1, 1, 0, 0, "队乙"));
    t2->AppendMember(members.Add(22, "李二", 2, 0, 0, 0, "队乙"));
  }
};

TEST(ResultsTeams, BoardsRecomputeTheMatchWithTheFirstBoardBonus) {
  TeamMatch t;
  t.g.victory_c = 2;
  t.g.deuce_c = 1;
  t.g.fail_c = 0;
  // Turns on the bonus that gives one extra point to the board-1 winner when the match is drawn.
  t.g.Match.CoachNo = 1;
  ResultsInputRows rows(t.teams.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  // One row for the match itself, followed by one for each of its two boards.
  ASSERT_EQ(rows.Rows().size(), 3u);
  EXPECT_TRUE(rows.IsTeamMatchRow(0));
  EXPECT_EQ(rows.Rows()[1].label, "1-1");
  EXPECT_EQ(rows.Rows()[1].parent, 1);
  // A team-match row takes no result but moves on.
  EXPECT_FALSE(rows.ApplyResult(0, 0).changed);

  EXPECT_EQ(rows.ApplyResult(1, 0).row, 2);  // board 1: first side wins
  // The match row is worked out from its boards after each board entry. With only board 1 won it
  // stands at victory_c to fail_c, 2:0.
  EXPECT_EQ(rows.Rows()[0].code, 1);
  EXPECT_EQ(rows.Rows()[0].text, "2:0");
  rows.ApplyResult(2, 1);  // board 2: first side loses; totals 2:2
  // One win each makes the board points equal at 2:2, so the match is drawn. Each team gets
  // deuce_c 1, and the first team, having won board 1, gets one more: 2:1.
  EXPECT_EQ(rows.Rows()[0].code, 3);
  EXPECT_EQ(rows.Rows()[0].text, "2:1") << "deuce_c each, one more for the board-1 winner";

  t.g.Match.CoachNo = 0;
  // Board 2 already holds the loss, and the same result again would change nothing. Entering a win
  // in between makes the second call a real change, which works the match out anew.
  rows.ApplyResult(2, 0);
  rows.ApplyResult(2, 1);  // recompute with the bonus off
  EXPECT_EQ(rows.Rows()[0].text, "1:1");

  // Both boards double forfeits: totals 0, no match points.
  rows.ApplyResult(1, 3);
  rows.ApplyResult(2, 3);
  EXPECT_FLOAT_EQ(rows.Rows()[0].firstTotal, 0.0f);
  // Equal totals still give the code of a draw, but with no board points on either side no deuce_c
  // is awarded, so the text is 0:0 and not 1:1.
  EXPECT_EQ(rows.Rows()[0].code, 3);
  EXPECT_EQ(rows.Rows()[0].text, "0:0");

  // OK writes the match points into the team records, board results into members.
  rows.ApplyResult(1, 0);
  rows.ApplyResult(2, 2);
  rows.WriteBack();
  const Rival* r1 = rows.Rows()[0].pFirst->CurRival;
  const Rival* r2 = rows.Rows()[0].pSecond->CurRival;
  EXPECT_EQ(r1->result, 1);
  // The team record gets the match points victory_c, not the three board points its members made.
  EXPECT_FLOAT_EQ(r1->score, 2.0f);
  EXPECT_EQ(r2->result, 2);
  EXPECT_FLOAT_EQ(r2->score, 0.0f);
  // Row 2 is board 2, whose draw goes into the member's own record with the one point of a draw.
  EXPECT_EQ(rows.Rows()[2].pFirst->CurRival->result, 3);
  EXPECT_FLOAT_EQ(rows.Rows()[2].pFirst->CurRival->score, 1.0f);
}

TEST(ResultsTeams, CellsGameLineAndReadBackOfABoard) {
  TeamMatch t;
  ResultsInputRows rows(t.teams.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  const int num = ColumnOf(rows, ResultsColumn::Number, 0);
  const int name = ColumnOf(rows, ResultsColumn::Name, 0);
  EXPECT_EQ(rows.CellText(0, num), "1");
  EXPECT_EQ(rows.CellText(1, num), "") << "members show no number";
  EXPECT_EQ(rows.CellText(1, name), "*张一") << "a member moving first is starred";
  // On the second board the other team's member moves first, so the first team's member has no
  // star.
  EXPECT_EQ(rows.CellText(2, name), "张二");
  // Each side is written as team number and board number.
  EXPECT_EQ(rows.GameLine(2), "1-2 VS 2-2") << "the row's own board";
  // The match row has nothing of its own to read out, so reading starts at the first board, and a
  // start at row 0 is moved on to row 1.
  EXPECT_EQ(rows.FirstReadableRow(), 1);
  EXPECT_EQ(rows.ReadableFrom(0), 1);
  rows.ApplyResult(2, 0);
  EXPECT_EQ(rows.ReadBackSentence(2), "1场2台队甲,张二,胜队乙,李二,");
}

TEST(ResultsWriteBack, EachCodeWritesResultScoreAndRival) {
  struct Case {
    int code;
    // The results stored before OK matter only for forfeits: a 4 already in the record is kept,
    // while a new forfeit is written as 6.
    int firstBefore, secondBefore;
    bool secondTeam;
    int fResult, sResult;
    float fScore, sScore;
    // Rival 2 marks a record whose opponent forfeited. With code 5 only the second side gets it;
    // with code 4 both do.
    int fRival, sRival;
  } cases[] = {
      {1, 0, 0, false, 1, 2, 2, 0, 0, 0},
      {2, 0, 0, false, 2, 1, 0, 2, 0, 0},
      {3, 0, 0, false, 3, 3, 1, 1, 0, 0},
      {4, 0, 0, false, 6, 6, 0, 0, 2, 2},
      {4, 4, 0, false, 4, 6, 0, 0, 2, 2},  // a recorded 4 stays 4
      {5, 0, 0, false, 6, 1, 0, 2, 0, 2},
      {5, 4, 0, true, 4, 1, 0, 5, 0, 2},   // victory_c for a team record
      {6, 0, 0, false, 1, 6, 2, 0, 2, 0},
      {6, 0, 4, false, 1, 4, 2, 0, 2, 0},
  };
  for (const Case& c : cases) {
    Entrants e;
    player* a = e.Add(1, "甲", 1, 0, c.firstBefore);
    player* b = e.Add(2, "乙", 1, 1, c.secondBefore);
    // A team record takes its winning points from victory_c, here 5, where a single player gets
    // the usual 2.
    if (c.secondTeam) b->iType = 1;
    fGroup g;
    g.victory_c = 5;
    ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
    rows.AddData();
    // AddData already derives a code from the stored results: 4 and 0 open as code 5. Entering 5
    // again would then be no change, so the row is cleared first.
    rows.Rows()[0].code = 0;  // enter the result afresh
    rows.ApplyResult(0, c.code - 1);
    rows.WriteBack();
    SCOPED_TRACE(c.code);
    EXPECT_EQ(a->CurRival->result, c.fResult);
    EXPECT_EQ(b->CurRival->result, c.sResult);
    EXPECT_FLOAT_EQ(a->CurRival->score, c.fScore);
    EXPECT_FLOAT_EQ(b->CurRival->score, c.sScore);
    EXPECT_EQ(a->CurRival->rival, c.fRival);
    EXPECT_EQ(b->CurRival->rival, c.sRival);
  }
}

TEST(ResultsWriteBack, ALoneSideGetsRivalOneAndReopensTheSame) {
  Entrants e;
  player* a = e.Add(1, "甲", 1, 0);
  fGroup g;
  ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  rows.ApplyResult(0, 0);
  rows.WriteBack();
  EXPECT_EQ(a->CurRival->result, 1);
  // Rival 1 marks a bye, that is, a win with nobody on the other side.
  EXPECT_EQ(a->CurRival->rival, 1);
  EXPECT_FLOAT_EQ(a->CurRival->score, 2.0f);
  // A double forfeit written as 4 and 6 reopens as a double forfeit, not a win.
  Entrants f;
  player* x = f.Add(1, "甲", 1, 0, 4);
  f.Add(2, "乙", 1, 1, 0);
  ResultsInputRows again(f.head, nullptr, &g, 0, nullptr, nullptr);
  again.AddData();
  // The stored 4 and 0 open as a forfeit of the first side only, so the row is cleared before the
  // double forfeit is entered.
  again.Rows()[0].code = 0;
  again.ApplyResult(0, 3);
  again.WriteBack();
  ResultsInputRows reopened(f.head, nullptr, &g, 0, nullptr, nullptr);
  reopened.AddData();
  // Written back as 4 and 6, which the pairing rule reads as a double forfeit again.
  EXPECT_EQ(reopened.Rows()[0].code, 4);
  EXPECT_EQ(x->CurRival->result, 4);
}

// ---- two-game matches ----

struct TwoGames {
  Entrants e;
  fGroup g;
  // This setting gives each table two rows, one for each game.
  TwoGames() { g.Match.Multibureau = 1; }
};

// Enters game results: codes[i] for row i (0 = leave empty).
void Enter(ResultsInputRows& rows, std::initializer_list<int> codes) {
  // The counter also advances for a 0, so that a code's place in the list stays its row number.
  int i = 0;
  for (int c : codes) {
    if (c) rows.ApplyResult(i, c - 1);
    ++i;
  }
}

TEST(ResultsTwoGames, RoundResultsFollowFromBothGames) {
  struct Case {
    const char* what;
    bool jusum;
    // The codes are seen from the side moving first in that game. {1, 1} is therefore one win for
    // each player, and {5, 6} means that F forfeits both games, first as the first side and then
    // as the second.
    std::vector<int> codes;  // game 1 (F first), game 2 (S first)
    int fResult, sResult;
    // With jusum set the round gives victory_c, deuce_c or fail_c; without it the points of both
    // games are added up. A win and a draw then make 2 + 1 = 3 for F and 0 + 1 = 1 for S.
    float fScore, sScore;
    int fRival, sRival;
  } cases[] = {
      {"only game 1 entered", true, {1, 0}, 0, 0, 0, 0, 0, 0},
      {"one win each, equal points", true, {1, 1}, 3, 3, 1, 1, 0, 0},
      {"one win each, own points", false, {1, 1}, 3, 3, 2, 2, 0, 0},
      {"F forfeits both", true, {5, 6}, 6, 1, 0, 2, 0, 2},
      {"both forfeit both", true, {4, 4}, 6, 6, 0, 0, 2, 2},
      {"win and draw, summed points", false, {1, 3}, 1, 2, 3, 1, 0, 0},
  };
  for (const Case& c : cases) {
    TwoGames t;
    t.g.jusum = c.jusum;
    // Set apart from the points of a single game, so the cases show which of the two is used: one
    // win each gives 1 by these values but 2 when summed.
    t.g.victory_c = 2;
    t.g.fail_c = 0;
    t.g.deuce_c = 1;
    player* f = t.e.Add(1, "甲", 1, 0);
    player* s = t.e.Add(2, "乙", 1, 1);
    ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, nullptr, nullptr);
    rows.AddData();
    ASSERT_EQ(rows.Rows().size(), 2u);
    EXPECT_EQ(rows.Rows()[0].label, "1台1局");
    EXPECT_EQ(rows.Rows()[1].label, "2局");
    EXPECT_EQ(rows.Rows()[1].pFirst, s) << "sides swap in game 2";
    int i = 0;
    // A row left at 0 stays open, and a round with one open game must not be given a result.
    for (int code : c.codes) {
      if (code) rows.ApplyResult(i, code - 1);
      ++i;
    }
    rows.WriteBack();
    SCOPED_TRACE(c.what);
    EXPECT_EQ(f->CurRival->result, c.fResult);
    EXPECT_EQ(s->CurRival->result, c.sResult);
    EXPECT_FLOAT_EQ(f->CurRival->score, c.fScore);
    EXPECT_FLOAT_EQ(s->CurRival->score, c.sScore);
    EXPECT_EQ(f->CurRival->rival, c.fRival);
    EXPECT_EQ(s->CurRival->rival, c.sRival);
    EXPECT_TRUE(f->CurRival->Games.empty()) << "games are freed after OK";
  }
}

TEST(ResultsTwoGames, ALoneSecondSideGetsTheByeWithItsOwnPoints) {
  TwoGames t;
  player* s = t.e.Add(2, "乙", 1, 1);
  ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, nullptr, nullptr);
  rows.AddData();
  ASSERT_EQ(rows.Rows().size(), 2u);
  EXPECT_EQ(rows.Rows()[0].pFirst, nullptr);
  // The same player sits on the second side in game 1 and on the first in game 2, so codes 2 and 1
  // are both wins: 2 + 2 = 4 points.
  Enter(rows, {2, 1});  // second side wins game 1, wins game 2 as first side
  rows.WriteBack();
  EXPECT_EQ(s->CurRival->result, 1);
  EXPECT_EQ(s->CurRival->rival, 1);
  EXPECT_FLOAT_EQ(s->CurRival->score, 4.0f);
}

TEST(ResultsTwoGames, GamesAreStoredWithTheirIndexAndReloaded) {
  const std::string path = pf::test::MakeTempDir("games") + "/games.kvex";
  CDateBise db;
  me::fixture::Spec spec;
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever dm;
  // Only the file is attached. The players stay the ones made by this test, and the competition's
  // own are not used.
  dm.pDateBise = &db;
  TwoGames t;
  player* f = t.e.Add(1, "甲", 1, 0);
  player* s = t.e.Add(2, "乙", 1, 1);
  {
    ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, &dm, nullptr);
    rows.AddData();
    Enter(rows, {1, 5});  // F wins game 1; S (first in game 2) forfeits
    rows.WriteBack();
  }
  EXPECT_EQ(f->CurRival->result, 1);
  // A new record that knows only the id, so whatever it holds after loading must have come from
  // the file.
  Rival probe;
  probe.id = s->CurRival->id;
  ASSERT_TRUE(dm.LoadRivalScore(&probe, 2));
  ASSERT_EQ(probe.Games.size(), 2u);
  const RivalScore* g0 = probe.Games.front();
  const RivalScore* g1 = probe.Games.back();
  // For a stored game, jcSum is the index of the game and order the side the player had in it. S
  // was second in game 0, hence order 1, and first in game 1, hence order 0.
  EXPECT_EQ(g0->jcSum, 0);
  EXPECT_EQ(g0->order, 1);
  EXPECT_EQ(g0->result, 2);
  EXPECT_EQ(g1->jcSum, 1);
  EXPECT_EQ(g1->order, 0);
  EXPECT_EQ(g1->result, 6);
  EXPECT_FLOAT_EQ(g1->score, 0.0f);
  // Reopening shows both games again.
  ResultsInputRows again(t.e.head, nullptr, &t.g, 0, &dm, nullptr);
  again.AddData();
  EXPECT_EQ(again.Rows()[0].code, 1);
  EXPECT_EQ(again.Rows()[1].code, 5);
  // Nothing is written back from these rows, and it is the write-back that frees the games, so
  // they have to be released here.
  again.FreeGames();
}

// A two-game round of a competition the data manager opened: the games and
// the round results they give are one apply. A file that refuses any part
// of it keeps all of it as before, and so do the round records in memory;
// once it takes writes, the same entries store whole.
TEST(ResultsTwoGames, TheGamesAndTheRoundResultsAreStoredWholeOrNotAtAll) {
  const std::string path = pf::test::MakeTempDir("apply") + "/apply.kvex";
  CDateBise db;
  me::fixture::Spec spec;
  spec.group.BpType = 1;
  spec.group.Bout = 3;
  spec.group.doneBout = 0;
  spec.perGroup = [](CDateBise& d, int, int id) {
    if (me::fixture::AddEntrants(d, id, {.players = 8, .rounds = 3}).empty()) return false;
    // Both changes are made before the data manager opens the file, so it loads a two-game group
    // whose pairings have no results yet.
    return d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1") != 0 &&
           d.ExecuteSql("UPDATE Rival SET result=0, score=0, jf=0, warning=0, rival=0") != 0;
  };
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  CMainDataSever dm;
  dm.SetDateBise(&db);
  fGroup* g = dm.pSysParameter->pCurGroup;
  ASSERT_GT(g->Match.Multibureau, 0);
  auto count = [&db](const char* sql) {
    // The fallback -1 keeps a failed query from being taken for a count of zero.
    DbValue v;
    db.QueryValue(sql, {}, v);
    return v.AsInt(-1);
  };
  auto apply = [&] {
    // The rows are built anew for every attempt, so the second one starts from the records as the
    // refused one left them.
    ResultsInputRows rows(dm.PlayerHead, nullptr, g, 0, &dm, nullptr);
    rows.AddData();
    // Eight players sit at four tables with two games each.
    EXPECT_EQ(rows.Rows().size(), 8u);
    for (int i = 0; i < int(rows.Rows().size()); ++i) rows.ApplyResult(i, 0);  // the first side wins
    return rows.WriteBack();
  };
  // The last game cannot be stored: every game and round record before it
  // went into the same transaction.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON RivalScore WHEN "
                            "(SELECT count(*) FROM RivalScore) >= 15 BEGIN SELECT RAISE(ABORT,'full'); END"));
  pf::test::Ui()->Clear();
  EXPECT_FALSE(apply());
  // Zero and not 15: the records stored before the refusal were taken back with it.
  EXPECT_EQ(count("SELECT count(*) FROM RivalScore"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM Rival WHERE Bout=1 AND (result<>0 OR score<>0)"), 0);
  // The records in memory are checked as well, since results left there would show a round that
  // the file does not hold.
  for (player* p = dm.PlayerHead; p; p = p->next) {
    ASSERT_NE(p->CurRival, nullptr);
    EXPECT_EQ(p->CurRival->result, 0);
    EXPECT_FLOAT_EQ(p->CurRival->score, 0.0f);
  }
  ASSERT_TRUE(db.ExecuteSql("DROP TRIGGER refuse"));
  EXPECT_TRUE(apply());
  EXPECT_EQ(count("SELECT count(*) FROM RivalScore"), 16);
  // One win each: every table drawn, stored with the games.
  EXPECT_EQ(count("SELECT count(*) FROM Rival WHERE Bout=1 AND result=3"), 8);
  for (player* p = dm.PlayerHead; p; p = p->next) EXPECT_EQ(p->CurRival->result, 3);
  // Detaches the data manager from the file before either of them is destroyed.
  dm.SetDateBise(nullptr);
}

// ---- card levels ----

struct CardTable {
  Entrants e;
  fGroup g;
  CMainDataSever dm;
  CardTable() {
    g.ToopType = 2;
    g.BpType = 6;
    // Fills in the score table that turns a difference of levels into match points.
    restest::SmallCardTable(dm);
  }
};

TEST(ResultsCards, LevelsMovePointsAndTheOtherSide) {
  CardTable t;
  t.e.Add(1, "甲队", 1, 0)->iType = 1;
  t.e.Add(2, "乙队", 1, 1)->iType = 1;
  ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, &t.dm, nullptr);
  rows.AddData();
  ASSERT_EQ(rows.Rows().size(), 1u);
  EXPECT_EQ(rows.Rows()[0].label, "1桌");
  // A reference, so the checks below see each change to the row. It holds as long as the rows are
  // not built again.
  const auto& R = rows.Rows()[0];
  auto lv = [&](int side) { return ResultsInputRows::Level(R.code, side); };

  // "弃" on one side makes the other the winner with the forfeit points.
  ResultsStep st = rows.SetLevel(0, 0, LEVEL_FORFEIT);
  // After the first side's level, the focus goes to the second side's level column in the same
  // row.
  EXPECT_EQ(st.column, 6);
  EXPECT_EQ(lv(1), LEVEL_WIN);
  EXPECT_FLOAT_EQ(R.secondTotal, 1.5f);
  EXPECT_FLOAT_EQ(R.secondPoints, 12.0f);
  EXPECT_FLOAT_EQ(R.firstTotal, 0.0f);
  // A plain level clears the other side's "胜".
  rows.SetLevel(0, 0, 5);
  // A "胜" makes sense only opposite a forfeit. Once the first side has a real level, the second
  // side's has to be entered again.
  EXPECT_EQ(lv(1), 0);
  // Both at "胜" both get the forfeit points.
  rows.SetLevel(0, 0, LEVEL_WIN);
  // Entering "胜" sets the other side to "弃" by itself, just as "弃" sets the other side to "胜".
  EXPECT_EQ(lv(1), LEVEL_FORFEIT);
  rows.SetLevel(0, 1, LEVEL_WIN);
  // Giving the forfeiting side "胜" as well leaves the first side's as it is, which is how both can
  // come to have one.
  EXPECT_EQ(lv(0), LEVEL_WIN);
  EXPECT_FLOAT_EQ(R.firstPoints, 12.0f);
  EXPECT_FLOAT_EQ(R.secondPoints, 12.0f);

  struct Case {
    int h, s;
    float fTotal, fPoints, sTotal, sPoints;
  } cases[] = {
      {5, 3, 1.5f, 10, 0.5f, 2},  // 6 against 4: difference 2
      {5, 2, 2, 14, 0, 0},        // difference 3 is not listed: the last grade
      {3, 0, 2, 14, 0, 0},        // "0" gets nothing
      {4, 4, 1, 6, 1, 6},         // equal: difference 0
      {2, 4, 0.5f, 2, 1.5f, 10},  // the second side ahead
  };
  for (const Case& c : cases) {
    // The code holds the first side's level in the high byte and the second's in the low byte. It
    // is set directly, past the adjustments of SetLevel, so that only the scoring is tested.
    rows.Rows()[0].code = static_cast<unsigned short>(c.h << 8 | c.s);
    rows.PkSumScore(0);
    SCOPED_TRACE(c.h * 100 + c.s);
    EXPECT_FLOAT_EQ(R.firstTotal, c.fTotal);
    EXPECT_FLOAT_EQ(R.firstPoints, c.fPoints);
    EXPECT_FLOAT_EQ(R.secondTotal, c.sTotal);
    EXPECT_FLOAT_EQ(R.secondPoints, c.sPoints);
  }
  // The second side's level column sends the focus to the next row; here the last.
  EXPECT_TRUE(rows.SetLevel(0, 1, 6).beep);
}

TEST(ResultsCards, OkAndReopenGiveTheSameLevels) {
  CardTable t;
  t.e.Add(1, "甲队", 1, 0)->iType = 1;
  t.e.Add(2, "乙队", 1, 1)->iType = 1;
  t.e.Add(3, "丙队", 2, 0)->iType = 1;
  t.e.Add(4, "丁队", 2, 1)->iType = 1;
  t.e.Add(5, "戊队", 3, 0)->iType = 1;  // alone
  ResultsInputRows rows(t.e.head, nullptr, &t.g, 0, &t.dm, nullptr);
  rows.AddData();
  ASSERT_EQ(rows.Rows().size(), 3u);
  const int lv1 = rows.LevelColumn(0);
  EXPECT_EQ(rows.CellText(0, lv1), "") << "\"0\" shows only with a result";
  rows.SetLevel(0, 0, 13);  // "A"
  rows.SetLevel(0, 1, 0);   // "0"
  // The second side of this row gets its "胜" from this call, without an entry of its own.
  rows.SetLevel(1, 0, LEVEL_FORFEIT);
  // A lone side takes only "胜" and "弃".
  EXPECT_EQ(rows.SetLevel(2, 0, 5).row, -1);
  EXPECT_EQ(rows.Rows()[2].code, 0);
  rows.SetLevel(2, 0, LEVEL_WIN);
  EXPECT_FLOAT_EQ(rows.Rows()[2].firstTotal, 1.25f) << "bye points";
  // Copied before the write-back, to be compared with what reopening makes of the stored records.
  const std::vector<unsigned short> codes = {rows.Rows()[0].code, rows.Rows()[1].code,
                                             rows.Rows()[2].code};
  rows.WriteBack();
  player* lone = rows.Rows()[2].pFirst;
  EXPECT_EQ(lone->CurRival->result, 1);
  EXPECT_EQ(lone->CurRival->rival, 1);
  EXPECT_EQ(lone->CurRival->warning, 2) << "Bye Js";
  EXPECT_EQ(rows.Rows()[0].pFirst->CurRival->warning, 14);
  // A win against a forfeiting team is marked 2, unlike the bye above, which is marked 1.
  EXPECT_EQ(rows.Rows()[1].pSecond->CurRival->rival, 2);
  EXPECT_EQ(rows.Rows()[1].pSecond->CurRival->warning, 3) << "Forfeit Js";

  // A second set of rows built from the records alone, so every level has to be recovered from
  // what OK wrote.
  ResultsInputRows reopened(t.e.head, nullptr, &t.g, 0, &t.dm, nullptr);
  reopened.AddData();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(reopened.Rows()[i].code, codes[i]) << i;
  EXPECT_EQ(reopened.CellText(0, lv1), "A");
  // The same "0" that was blank before anything was entered now shows, because the row has a
  // result.
  EXPECT_EQ(reopened.CellText(0, reopened.LevelColumn(1)), "0");
  EXPECT_EQ(reopened.CellText(1, reopened.LevelColumn(1)), "胜");
  EXPECT_EQ(reopened.ReadBackSentence(0), "1桌1号,极数,A,2号,极数,0,");
  EXPECT_EQ(reopened.ReadBackSentence(1), "2桌3号,弃,4号,胜,");
}

// ---- read-back sentences ----

TEST(ResultsReadBackText, SentencesByCode) {
  Entrants e;
  e.Add(1, "张三", 1, 0, 1, 2);
  e.Add(2, "李四", 1, 1, 2, 0);
  // Stored results 4 and 6 together are a double forfeit, while the 6 and 1 at the next table mean
  // that only the first side forfeited.
  e.Add(3, "王五", 2, 0, 4, 0);
  e.Add(4, "赵六", 2, 1, 6, 0);
  e.Add(5, "钱七", 3, 0, 6, 0);
  e.Add(6, "孙八", 3, 1, 1, 2);
  e.Add(7, "周九", 4, 0);
  e.Add(8, "吴十", 4, 1);
  e.Add(9, "郑一", 5, 0);
  fGroup g;
  ResultsInputRows rows(e.head, nullptr, &g, 0, nullptr, nullptr);
  rows.AddData();
  EXPECT_EQ(rows.ReadBackSentence(0), "1台张三,胜李四,");
  EXPECT_EQ(rows.ReadBackSentence(1), "2台王五,对局赵六,双弃");
  EXPECT_EQ(rows.ReadBackSentence(2), "3台钱七,弃权孙八,胜");
  EXPECT_EQ(rows.ReadBackSentence(3), "4台周九,对阵吴十,");
  // A player alone at a table is read as having a bye, even though no result has been entered yet.
  EXPECT_EQ(rows.ReadBackSentence(4), "5台郑一,轮空");
}

}  // namespace

namespace {

// The shipped card-game table scores match points by level difference: equal
// levels 1:1, one or two levels 1.5:0.5, three or more 2:0.
TEST(ResultsCards, TheShippedTableScoresByLevelDifference) {
  CMainDataSever dm;
  levels::LoadPkScoreForm(dm.PkScoreGrade, GetProgramDir(), 0);
  // Stops here if the table could not be loaded, since without its grades every score below would
  // fail for the wrong reason.
  ASSERT_NE(dm.PkScoreGrade.ToopScoreHead, nullptr);
  Entrants e;
  e.Add(1, "甲队", 1, 0)->iType = 1;
  e.Add(2, "乙队", 1, 1)->iType = 1;
  fGroup g;
  g.ToopType = 2;
  ResultsInputRows rows(e.head, nullptr, &g, 0, &dm, nullptr);
  rows.AddData();
  struct Case {
    int h, s;
    // The cases stand on both sides of each step: differences 0, 1, 2 and 3, and then 12, which is
    // far past the last step and still scores 2:0.
    float first, second;
  } cases[] = {{5, 5, 1, 1}, {6, 5, 1.5f, 0.5f}, {7, 5, 1.5f, 0.5f}, {8, 5, 2, 0}, {13, 1, 2, 0}};
  for (const Case& c : cases) {
    // First level in the high byte, second in the low byte; PkSumScore then works out the totals
    // from the code alone.
    rows.Rows()[0].code = static_cast<unsigned short>(c.h << 8 | c.s);
    rows.PkSumScore(0);
    EXPECT_FLOAT_EQ(rows.Rows()[0].firstTotal, c.first) << c.h - c.s;
    EXPECT_FLOAT_EQ(rows.Rows()[0].secondTotal, c.second) << c.h - c.s;
  }
}

}  // namespace
