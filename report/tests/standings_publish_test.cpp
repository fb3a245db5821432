// The published results text: the cross table of a round robin and the
// standings of every other table.
#include <gtest/gtest.h>

#include "report/ReportMainDlg.h"
#include "standings_support.h"

using namespace rptest;
using namespace sttest;

namespace {

std::string Between(const std::string& s, const std::string& a, const std::string& b) {
  size_t i = s.find(a);
  if (i == std::string::npos) return {};
  i += a.size();
  return s.substr(i, s.find(b, i) - i);
}

// Five players of a single round robin after four rounds, and a second
// meeting of 1 and 2 in round 5 that 1 lost.
struct RoundRobin : Competition {
  RoundRobin() {
    g->BpType = 1;
    g->Bout = 5;
    g->doneBout = 4;
    g->bPtf = 1;
    g->sPtfFormat = "5;";
    g->victory_c = 3, g->deuce_c = 1.5f, g->fail_c = 0;
    AddPlayers(5);
    auto P = [&](int n) { return Num(*this, n); };
    P(1)->name = "He said \"hi\"";
    P(2)->name = "甲;乙";
    P(1)->IRatingSum = 1523.5f;
    Game(P(1), P(2), 1, 1, 2, 0), Game(P(3), P(4), 1, 2, 1, 1), Bye(P(5), 1, 2);
    Game(P(1), P(3), 2, 1, 0, 2), Game(P(2), P(5), 2, 2, 2, 0), Bye(P(4), 2, 2);
    Game(P(1), P(4), 3, 1, 2, 0), Game(P(3), P(5), 3, 2, 2, 0), Bye(P(2), 3, 2);
    Game(P(1), P(5), 4, 1, 2, 0), Game(P(2), P(4), 4, 2, 0, 2), Bye(P(3), 4, 2);
    Game(P(2), P(1), 5, 1, 2, 0);
    for (int i = 1; i <= 5; ++i) P(i)->compositor = i;
    P(5)->compositor = 32767;
  }
};

TEST(PublishTextTest, CrossTableOfFivePlayers) {
  for (int jusum : {0, 1}) {
    RoundRobin c;
    c.g->jusum = static_cast<unsigned char>(jusum);
    std::string table;
    CListEx<Rank_Level*> levels;
    const std::string text = rp::BuildCrossTableText(&c.dm, rp::PublishOptions{}, table, &levels);
    EXPECT_EQ(table, "总成绩表");
    EXPECT_EQ(Between(text, "\"T\":[\"", "\""),
              "编号,F=0,R=2;姓名,F=1,R=2;单位,F=2,R=2;对手编号与得分,C=6;总得分,F=9,R=2;对手等级分,F=10,R=2;"
              "名次,F=11,R=2");
    EXPECT_EQ(Between(text, "\",\"", "\"]"), "1,F=3;2,F=4;3,F=5;4,F=6;5,F=7;轮空,F=8");
    // Entrant 1: its own cell, two meetings with 2, 0 against 3, byes none.
    const std::string row1 = Between(text, "\"D\":[\"", "\",\"");
    EXPECT_EQ(row1, jusum ? "1;He said \\\"hi\\\"&pId:0;队1;--;1.5;0;3;3;;0;1523;1"
                          : "1;He said \\\"hi\\\"&pId:0;队1;--;2;0;2;2;;0;1523;1");
    EXPECT_NE(text.find("2;甲；乙&pId:0;"), std::string::npos) << text;
    EXPECT_EQ(text.find("5;选手5"), std::string::npos) << "not ranked";
    // Entrant 4's bye of round 2.
    EXPECT_NE(text.find(jusum ? ";--;;3;0;" : ";--;;2;0;"), std::string::npos) << text;
  }
}

// Three teams of two in a round robin: round 1 played, team 3 on its bye;
// round 2 paired with team 2 on the bye, nothing entered yet. The bye
// column holds team 3's played bye only, in the teams' records, in their
// members' records and in the published text.
TEST(PublishTextTest, OnlyAPlayedByeFillsTheByeColumn) {
  Competition c;
  c.g->ToopType = 1;
  c.g->BpType = 1;
  c.g->Bout = 3;
  c.g->doneBout = 1;
  player* t[4] = {nullptr, c.AddTeam("甲队", 1, 2), c.AddTeam("乙队", 2, 2), c.AddTeam("丙队", 3, 2)};
  auto member = [&](int team, int k) {
    diskplaer* m = t[team]->MemberHead;
    for (int i = 1; i < k; ++i) m = m->next;
    return m->pPlayer;
  };
  // Round 1: 甲 beat 乙 on both boards; 丙 had the bye, two points.
  Game(t[1], t[2], 1, 1, 2, 0);
  Game(member(1, 1), member(2, 1), 1, 1, 1, 0), Game(member(1, 2), member(2, 2), 1, 2, 1, 0);
  Bye(t[3], 1, 2), Bye(member(3, 1), 1, 1), Bye(member(3, 2), 1, 1);
  // Round 2 paired: 甲 against 丙, 乙's bye; no result yet.
  Game(t[1], t[3], 2, 1, 0, 0);
  Game(member(1, 1), member(3, 1), 2, 1, 0, 0), Game(member(1, 2), member(3, 2), 2, 2, 0, 0);
  Bye(t[2], 2, 0), Bye(member(2, 1), 2, 0), Bye(member(2, 2), 2, 0);
  for (player* p : {t[1], t[2], t[3], member(1, 1), member(1, 2), member(2, 1), member(2, 2), member(3, 1),
                    member(3, 2)})
    if (p->RivalTail->Bout == 2) p->RivalTail->result = RESULT_NONE;
  const float points[4] = {0, 2, 0, 2};
  for (int i = 1; i <= 3; ++i) t[i]->integral = t[i]->summation = points[i], t[i]->compositor = i;

  // The cross table: with the members (one record each: the team's points
  // in the bye's second cell, the member's own in its first) and without.
  struct Case {
    int members;
    std::vector<std::string> byeCells;  // per record: rival4, then integral4 with members
  };
  const Case cases[] = {
      {0, {"", "", "2"}},
      {1, {"", "", "", "", "", "", "", "", "1", "2", "1", "2"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.members);
    Built<CReportEventXhs> b("空成绩表.grf");
    b.List(c, true);
    b.e->m_ToopType = 1;
    b.e->m_bTbdz = static_cast<unsigned char>(k.members);
    b.e->m_BpType = 1;
    b.e->m_Bout = 3;
    b.e->m_doneBout = 1;
    b.e->m_bXhIco = 3;
    ASSERT_TRUE(b.Run());
    const size_t records = k.members ? 6u : 3u;
    ASSERT_EQ(b.Records(), records);
    std::vector<std::string> cells;
    for (size_t r = 0; r < records; ++r) {
      cells.push_back(b.Cell(r, "rival4"));
      if (k.members) cells.push_back(b.Cell(r, "integral4"));
    }
    EXPECT_EQ(cells, k.byeCells) << Join(cells);
    // Round 2 is not played: 甲's cell against 丙 stays empty, its total
    // counts round 1.
    EXPECT_EQ(b.Cell(0, k.members ? "integral3" : "rival3"), "");
    EXPECT_EQ(b.Cell(0, "rival5"), "2");
  }

  // The published cross table: 乙's bye cell empty, 丙's holding its points.
  std::string table;
  const std::string text = rp::BuildCrossTableText(&c.dm, rp::PublishOptions{}, table, nullptr);
  EXPECT_NE(text.find("\"1;甲队&pId:0;--;2;;;2;"), std::string::npos) << text;
  EXPECT_NE(text.find("\"2;乙队&pId:0;0;--;;;0;"), std::string::npos) << text;
  EXPECT_NE(text.find("\"3;丙队&pId:0;;;--;2;2;"), std::string::npos) << text;
}

TEST(PublishTextTest, StandingsTextWithRoundsLimitAndCriteria) {
  Competition c;
  c.g->Bout = 3;
  c.g->doneBout = 1;
  c.g->bPtf = 1;
  c.g->sPtfFormat = "16;34;38;";
  c.AddPlayers(4);
  auto P = [&](int n) { return Num(c, n); };
  Game(P(1), P(2), 1, 1, 1, 0), Game(P(3), P(4), 1, 2, 1, 0);
  Game(P(1), P(3), 2, 1, 0, 0);
  P(1)->RivalTail->result = 6;
  for (int i = 1; i <= 4; ++i) P(i)->compositor = i, P(i)->summation = static_cast<float>(5 - i);
  P(1)->webLoginID = 7;
  P(1)->vicSum = 3, P(1)->DeuSum = 2, P(1)->Bou = 6, P(1)->victory = 0;
  rp::PublishOptions o;
  o.RankingSel = 1;
  o.iRanking = 3;
  std::string table;
  const std::string text = rp::BuildStandingsText(&c.dm, o, table, nullptr);
  EXPECT_EQ(table, "总成绩表");
  EXPECT_EQ(Between(text, "\"T\":[\"", "\""),
            "名次,F=0,R=2;编号,F=1,R=2;姓名,F=2,R=2;单位,F=3,R=2;第1轮,C=2;第2轮,C=2;第3轮,C=2;总得分,F=10,R=2;"
            "胜率,F=11,R=2;名次,F=12,R=2");
  EXPECT_EQ(Between(text, "\",\"", "\"]"), "对手,F=4;积分,F=5;对手,F=6;积分,F=7;对手,F=8;积分,F=9");
  // The win share counts every game won; round 2 absent; round 3 not yet.
  EXPECT_EQ(Between(text, "\"D\":[\"", "\""), "1;1;选手1&pId:7;队1;*2;1;*3;-;;;4;67%;1");
  EXPECT_NE(text.find("\"3;3;选手3"), std::string::npos);
  EXPECT_EQ(text.find("选手4"), std::string::npos) << "place 4 is past the limit";

  o.results = false;
  const std::string ranking = rp::BuildStandingsText(&c.dm, o, table, nullptr);
  EXPECT_EQ(table, "名次表");
  EXPECT_EQ(Between(ranking, "\"T\":[\"", "\""),
            "名次,F=0,R=1;编号,F=1,R=1;姓名,F=2,R=1;单位,F=3,R=1;总得分,F=4,R=1;胜率,F=5,R=1;名次,F=6,R=1");
  EXPECT_EQ(Between(ranking, "\"T\":[", "]").find("\",\""), std::string::npos) << "one header string";
}

// Each round's cell reads the entrant's first record of that round, as
// before: a later record of the same round (a copy left by an edit) and a
// record of a round past the planned ones change nothing.
TEST(PublishTextTest, RoundCellsReadTheFirstRecordOfEachRound) {
  Competition c;
  c.g->Bout = 2;
  c.g->doneBout = 1;
  c.AddPlayers(4);
  auto P = [&](int n) { return Num(c, n); };
  Game(P(1), P(2), 1, 1, 1, 0), Game(P(3), P(4), 1, 2, 0, 1);
  Game(P(1), P(3), 2, 1, 1, 0), Game(P(2), P(4), 2, 2, 1, 0);
  for (int i = 1; i <= 4; ++i) P(i)->compositor = i;
  rp::PublishOptions o;
  std::string table;
  const std::string before = rp::BuildStandingsText(&c.dm, o, table, nullptr);
  Game(P(1), nullptr, 1, 7, 0, 1);  // a second record of round 1 for 1
  Game(P(1), P(2), 3, 1, 1, 0);  // a round past the planned two
  EXPECT_EQ(rp::BuildStandingsText(&c.dm, o, table, nullptr), before);
  EXPECT_EQ(Between(before, "\"D\":[\"", "\""), "1;1;选手1&pId:0;队1;*2;1;*3;2;0;1") << before;
}

TEST(PublishTextTest, SeparateRankingAndRemarks) {
  Competition c;
  c.g->bSex = 1;
  c.g->ifbjb = 0;
  c.g->Match.GradeType = 3;  // no grade applies
  c.AddPlayers(4);
  for (int i = 1; i <= 4; ++i) Num(c, i)->compositor = 5 - i, Num(c, i)->sex = i % 2;
  rp::PublishOptions o;
  o.results = false;
  o.bGrade = 1;
  std::string table;
  const std::string text = rp::BuildStandingsText(&c.dm, o, table, nullptr);
  EXPECT_EQ(Between(text, "\"T\":[\"", ";"), "分组,F=0,M");
  // Men first (entrant 1 comes first in the list), each category in place order.
  EXPECT_NE(text.find("\"男;2;3;选手3&pId:0;队3;0;2;\",\"男;4;1;选手1&pId:0;队1;0;4;\",\"女;1;4;"), std::string::npos)
      << text;
}

TEST(PublishTextTest, GradeRemarksAndTheLevelTitlesEarned) {
  Competition c;
  c.g->Match.GradeType = 0;
  c.g->Match.eventType = 1;
  c.g->Match.event_group_id = 77;
  auto* band = new stuctGrade;
  band->title = "一级棋士";
  band->compositor = 2;
  c.dm.GradeHead = c.dm.GradeTail = band;
  auto* title = new rating_ini;
  title->ID = 55;
  title->Name = "一级棋士";
  title->Category = GetRatingCategory(1);
  c.dm.RatingHead = c.dm.RatingTail = title;
  c.AddPlayers(3);
  for (int i = 1; i <= 3; ++i) Num(c, i)->compositor = i;
  Num(c, 1)->IDNumber = "110101";
  Num(c, 1)->webLoginID = 9;
  rp::PublishOptions o;
  o.results = false;
  o.bGrade = 1;
  std::string table;
  CListEx<Rank_Level*> levels;
  const std::string text = rp::BuildStandingsText(&c.dm, o, table, &levels);
  EXPECT_NE(text.find("名次,F=5,R=1;备注,F=6,R=1\"]"), std::string::npos) << text;
  EXPECT_NE(text.find(";1;一级棋士\""), std::string::npos) << text;
  EXPECT_NE(text.find(";2;一级棋士\""), std::string::npos) << text;
  EXPECT_NE(text.find(";3;\""), std::string::npos) << text;
  // Only the entrant with a certificate number reports the title.
  ASSERT_EQ(levels.size(), 1u);
  const Rank_Level* l = levels.front();
  EXPECT_EQ(l->webLoginID, 9);
  EXPECT_EQ(l->IDNumber, "110101");
  EXPECT_EQ(l->ratingId, 55);
  EXPECT_EQ(l->event_group_id, 77);
  for (Rank_Level* x : levels) delete x;
  c.dm.GradeHead = c.dm.GradeTail = nullptr;
  c.dm.RatingHead = c.dm.RatingTail = nullptr;
  delete band;
  delete title;
}

// The team ranking of a card group lists each pair's members in one markup
// cell joined by line breaks: a name that looks like markup stays text, and
// nothing in it ends the cell early.
TEST(PublishTextTest, MemberNamesInTheTeamRankingCellNeverMakeTags) {
  Competition c;
  c.g->ToopType = 2;
  player* t = c.AddTeam("A&B", 1, 2);
  t->compositor = 1;
  t->MemberHead->pPlayer->name = "<b>甲</b>";
  rp::PublishOptions o;
  o.results = false;
  std::string table;
  const std::string text = rp::BuildStandingsText(&c.dm, o, table, nullptr);
  EXPECT_NE(text.find("1;A&B<br/>＜b＞甲＜\\/b＞<br/>A&B队员2;"), std::string::npos) << text;
  EXPECT_EQ(text.find("<b>"), std::string::npos) << text;
}

}  // namespace
