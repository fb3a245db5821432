// The comprehensive table over a competition file and the card-game pairs
// sheets: columns, rows, the game columns and the dialog's PDF export.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <tuple>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/format.h"
#include "designer_support.h"
#include "report/ReportDesignDlg.h"
#include "report/ReportDesignModel.h"
#include "report/RatingReports.h"
#include "report/ReportMainDlg.h"
#include "report/StandingsMulti.h"
#include "pairs_fixture.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;

namespace {

using Comprehensive = Built<CReportVoerAll>;

std::string Row(const Comprehensive& b, size_t rec, int groups) {
  std::string s;
  for (int i = 0; i < groups; ++i) {
    const std::string mc = b.Cell(rec, pf::Format("mc_%d", i)), nm = b.Cell(rec, pf::Format("name_%d", i));
    s += (i ? " | " : "") + (mc.empty() && nm.empty() ? "-" : mc + " " + nm);
  }
  return s;
}

TEST(ComprehensiveTest, ColumnsFollowTheMarkedGroups) {
  App();
  Competition c;  // its group is not marked
  {
    Comprehensive b("综合统计表.grf");
    b.e->m_pGroupHead = c.dm.GroupHead;
    ASSERT_TRUE(b.Run());
    EXPECT_TRUE(b.Grid().columns.empty());
    EXPECT_EQ(b.Records(), 0u);
  }
  for (int i = 0; i < 31; ++i) {
    auto* g = new fGroup;
    g->id = i + 1;
    g->name = "组" + std::to_string(i + 1);
    g->bTroop = 1;
    LinkTail(c.dm.GroupHead, c.dm.GroupTail, g);
  }
  c.dm.GroupHead->next->next->bTroop = 0;  // an unmarked group takes no block
  c.dm.GroupTail->ToopType = 2;
  Comprehensive b("综合统计表.grf");
  b.e->m_pGroupHead = c.dm.GroupHead;
  ASSERT_TRUE(b.Run());
  ASSERT_EQ(b.Grid().titleGroups.size(), 30u);
  EXPECT_EQ(b.Grid().columns.size(), 60u);
  EXPECT_EQ(b.Grid().titleGroups[1]->text, "组3");
  // The 31st group is the team group; with the second unmarked it is the 30th.
  const rpt::Column* team = b.Col("name_29");
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(team->title, "单位(团队)");
  EXPECT_DOUBLE_EQ(team->width, 4.5);
  EXPECT_EQ(b.Col("name_0")->title, "姓名");
  EXPECT_DOUBLE_EQ(b.Col("name_0")->width, 2.7);
}

TEST(ComprehensiveTest, RowsMergeThePlacesOfEveryGroup) {
  App();
  FileCompetition f;  // its own group is not marked
  fGroup* a = f.AddGroup(11, "男子组");
  fGroup* b = f.AddGroup(12, "女子组");
  fGroup* t = f.AddGroup(13, "团体组", 1);
  for (int i = 1; i <= 8; ++i) f.Entrant(11, i, "甲" + std::to_string(i), "队" + std::to_string(i % 2), 9 - i);
  for (int i = 1; i <= 5; ++i) f.Entrant(12, i, "乙" + std::to_string(i), "队" + std::to_string(i % 2), i);
  f.Entrant(12, 6, "无名次", "队0", 32767);
  f.Entrant(12, 7, "已删除", "队0", 1, 0, true);
  f.Entrant(13, 1, "一队", "一队", 2, 1);
  f.Entrant(13, 2, "二队", "二队", 1, 1);
  f.Entrant(13, 3, "队员", "一队", 1, 0);  // a member row of the team group is not a team

  struct Case {
    short ranking;
    int troop;
    size_t rows;
    const char* first;
    const char* sixth;
  };
  const Case cases[] = {
      {0, 0, 8, "1 甲8 | 1 乙1 | 1 二队", "6 甲3 | - | -"},
      {3, 0, 3, "1 甲8 | 1 乙1 | 1 二队", ""},
      {0, 1, 8, "1 甲8\n队0 | 1 乙1\n队1 | 1 二队", "6 甲3\n队1 | - | -"},
  };
  for (const Case& k : cases) {
    Comprehensive r("综合统计表.grf");
    r.e->m_pGroupHead = f.c.dm.GroupHead;
    r.e->m_pDataSever = &f.c.dm;
    r.e->m_iRanking = k.ranking;
    r.e->m_bTroop = k.troop;
    ASSERT_TRUE(r.Run());
    ASSERT_EQ(r.Records(), k.rows) << k.ranking;
    EXPECT_EQ(Row(r, 0, 3), k.first);
    if (k.rows > 5) { EXPECT_EQ(Row(r, 5, 3), k.sixth); }
  }

  // Ranked separately by team: runs of a team, places within each run.
  a->bSex = 1;
  a->ifbjb = 1;
  b->bTroop = 0;
  t->bTroop = 0;
  Comprehensive r("综合统计表.grf");
  r.e->m_pGroupHead = f.c.dm.GroupHead;
  r.e->m_pDataSever = &f.c.dm;
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(Join(r.Names()), "group_0|mc_0|name_0");
  ASSERT_EQ(r.Records(), 8u);
  std::vector<std::string> cells;
  for (size_t i = 0; i < 8; ++i) cells.push_back(r.Cell(i, "group_0") + ":" + r.Cell(i, "mc_0"));
  EXPECT_EQ(Join(cells), "队0:1|队0:3|队0:5|队0:7|队1:2|队1:4|队1:6|队1:8");
  ASSERT_EQ(r.Grid().groups.size(), 1u);
  EXPECT_EQ(r.Grid().groups[0]->byField, "group_0");
  EXPECT_EQ(r.Grid().groups[0]->header.spanColumn, "group_0");
}

// ---------------------------------------------------------------------------
// Card-game pairs

using Poker = Built<CReportPkXLEvent>;

TEST(PokerPairsTest, RankingSheetListsEveryPairWithItsTotals) {
  App();
  Pairs p(3);
  p.Pair(1)->dszjf = 12.5f;
  p.Pair(2)->dszjf = 12;
  p.Pair(3)->sumwarning = 2;
  p.Pair(1)->summation = 55.25f;
  Poker b("扑克双人赛(名次表).grf");
  b.e->m_pDataSever = &p.f.c.dm;
  b.e->m_bResults = 0;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(Join(b.Names()), "number|name|Score|compositor");
  ASSERT_EQ(b.Records(), 3u);
  EXPECT_EQ(b.Cell(0, "MpScore"), "12.5");
  EXPECT_EQ(b.Cell(1, "MpScore"), "12");
  EXPECT_EQ(b.Cell(2, "Warningsum"), "2");
  EXPECT_EQ(b.Cell(0, "Score"), "55.25");
  EXPECT_EQ(b.Cell(2, "name"), "对3");
  // The titles the sheet builds are in the program's language.
  LanguageGuard guard;
  for (auto [lang, titles] : {std::pair{pf::Lang::Simplified, "编号|名称|得分|排名"},
                              std::pair{pf::Lang::Traditional, "編號|名稱|得分|排名"}}) {
    pf::SetLanguage(lang);
    Poker sheet("扑克双人赛(名次表).grf");
    sheet.e->m_pDataSever = &p.f.c.dm;
    sheet.e->m_bResults = 0;
    ASSERT_TRUE(sheet.Run());
    EXPECT_EQ(Join(sheet.Titles()), titles);
  }
}

TEST(PokerPairsTest, GameColumnsAndCriteriaColumns) {
  App();
  struct Case {
    int pkScore, doneBout, bPtf;
    const char* criteria;
    const char* columns;
  };
  const Case cases[] = {
      {1, 1, 0, "38;6;", "number|name|Propo_0|Propo_1|Propo_2|Propo_3|Score|compositor"},
      {0, 0, 1, "38;6;", "number|name|Propo_0|Score|MpScore|Warningsum|compositor"},
      {0, 0, 1, "1;6;38;", "number|name|Propo_0|Score|Warningsum|MpScore|compositor"},
  };
  for (const Case& k : cases) {
    Pairs p(2, k.pkScore, k.doneBout);
    // Pairs 1 and 2 play block r in round r.
    for (int r = 1; r <= k.doneBout + 1; ++r) {
      p.Seat(1, r, 1, 0, r, std::vector<double>(static_cast<size_t>(k.pkScore + 1), 50));
      p.Seat(2, r, 1, 1, r, std::vector<double>(static_cast<size_t>(k.pkScore + 1), 50));
    }
    p.f.c.g->bPtf = k.bPtf;
    p.f.c.g->sPtfFormat = k.criteria;
    Poker b("扑克双人赛(成绩表).grf");
    b.e->m_pDataSever = &p.f.c.dm;
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(Join(b.Names()), k.columns);
    if (k.bPtf) { EXPECT_EQ(b.Col("MpScore")->title, "MP总分"); }
    if (k.bPtf) { EXPECT_EQ(b.Col("Warningsum")->title, "犯规次数"); }
  }
}

// A rotating movement numbers a table's games by the set it plays, so the
// games played so far run past their count and leave gaps: every game
// played gets a column titled with its number, and no other.
TEST(PokerPairsTest, EveryGamePlayedHasAColumnTitledWithItsNumber) {
  App();
  struct Case {
    const char* name;
    int pairs, pkScore, doneBout;
    // (pair, round, table, side, set, games' shares)
    std::vector<std::tuple<int, int, int, short, int, std::vector<double>>> seats;
    const char* titles;
    std::vector<std::string> rows;  // "name:share,…" over the columns
  };
  const Case cases[] = {
      {"sets 3 and 5 of three games",
       4, 2, 0,
       {{1, 1, 1, 0, 3, {60, 50, 40}}, {2, 1, 1, 1, 3, {40, 50, 60}}, {3, 1, 2, 0, 5, {50, 50, 50}},
        {4, 1, 2, 1, 5, {50, 50, 50}}},
       "7|8|9|13|14|15",
       {"对1:60,50,40,,,,", "对2:40,50,60,,,,", "对3:,,,50,50,50,", "对4:,,,50,50,50,"}},
      {"ten pairs' deals 1 to 14 after round 3 of a rotating movement",
       4, 1, 2,
       {{1, 1, 1, 0, 7, {100, 0}}, {2, 1, 1, 1, 7, {0, 100}}, {1, 2, 1, 0, 1, {50, 50}},
        {3, 2, 1, 1, 1, {50, 50}}, {4, 3, 2, 0, 4, {25, 75}}, {2, 3, 2, 1, 4, {75, 25}}},
       "1|2|7|8|13|14",
       {"对1:50,50,,,100,0,", "对2:,,75,25,0,100,", "对3:50,50,,,,,", "对4:,,25,75,,,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pairs p(c.pairs, c.pkScore, c.doneBout);
    for (const auto& [pair, round, table, side, set, games] : c.seats) p.Seat(pair, round, table, side, set, games);
    Poker b("扑克双人赛(成绩表).grf");
    b.e->m_pDataSever = &p.f.c.dm;
    ASSERT_TRUE(b.Run());
    const std::vector<std::string> all = b.Titles();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(Join(std::vector<std::string>(all.begin() + 2, all.end() - 2)), c.titles);
    const size_t columns = all.size() - 4;
    std::vector<std::string> rows;
    for (size_t i = 0; i < b.Records(); ++i) {
      std::string s = b.Cell(i, "name") + ":";
      for (size_t k = 0; k < columns; ++k) s += b.Cell(i, pf::Format("Propo_%d", static_cast<int>(k))) + ",";
      rows.push_back(s);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

// A cleared table (its round rows and its deals without a result, the
// shares the scorer last left in them) plays no deal: the scorer skips its
// deals, so its pairs' cells stay empty instead of printing zeros; a deal
// decided at a table whose round has a result counts, whatever its rows.
TEST(PokerPairsTest, AClearedTablesDealsHoldNoShares) {
  App();
  Pairs p(6, 1, 0);
  p.Seat(1, 1, 1, 0, 1, {75, 25});
  p.Seat(2, 1, 1, 1, 1, {25, 75});
  p.Seat(3, 1, 2, 0, 1, {25, 0});
  p.Seat(4, 1, 2, 1, 1, {75, 0});
  p.Seat(5, 1, 3, 0, 1, {0, 100});
  p.Seat(6, 1, 3, 1, 1, {0, 0});
  // Table 2's second deal left open; table 3 cleared.
  ASSERT_TRUE(p.f.db.ExecuteSql("UPDATE RivalScore SET result=0 WHERE RivalId IN (3,4) AND jcSum=2"));
  ASSERT_TRUE(p.f.db.ExecuteSql("UPDATE RivalScore SET result=0 WHERE RivalId IN (5,6)"));
  // Table 1's first deal undecided at a table whose round row has a result.
  ASSERT_TRUE(p.f.db.ExecuteSql("UPDATE RivalScore SET result=0 WHERE RivalId IN (1,2) AND jcSum=1"));
  p.Pair(1)->RivalHead->result = RESULT_WIN;
  Poker b("扑克双人赛(成绩表).grf");
  b.e->m_pDataSever = &p.f.c.dm;
  ASSERT_TRUE(b.Run());
  std::vector<std::string> rows;
  for (size_t i = 0; i < b.Records(); ++i)
    rows.push_back(b.Cell(i, "name") + ":" + b.Cell(i, "Propo_0") + "," + b.Cell(i, "Propo_1"));
  // The cleared table's pairs are listed, their cells empty.
  EXPECT_EQ(rows, (std::vector<std::string>{"对1:75,25", "对2:25,75", "对3:25,", "对4:75,", "对5:,", "对6:,"}));

  // The score form leaves the same deals' match points and shares blank.
  Built<CReportPkXLScoreForm> form("扑克双人赛(计算表).grf");
  form.e->m_pDataSever = &p.f.c.dm;
  ASSERT_TRUE(form.Run());
  std::vector<std::string> shares;
  for (size_t i = 0; i < form.Records(); ++i)
    shares.push_back(form.Cell(i, "name") + ":" + form.Cell(i, "Proportion") + "/" + form.Cell(i, "Proportion_h"));
  EXPECT_EQ(shares, (std::vector<std::string>{"对1:75/25", "对1:25/75", "对3:25/75", "对3:/", "对5:/", "对5:/"}));
}

// The card pairs' sheets under the traditional interface read their tc
// templates, and what they print holds no simplified fixed text: the
// sheet's title, the round and the referee's footer. The ranking sheet is
// exported under its own name.
TEST(PokerPairsTest, TraditionalSheetsPrintTraditionalTexts) {
  App();
  LanguageGuard guard;
  pf::SetLanguage(pf::Lang::Traditional);
  const struct {
    int results;
    const char *file, *title, *exported;
  } cases[] = {{1, "grf/tc/PokerPairsResults.grf", "成績表", "(成績表)"},
               {0, "grf/tc/PokerPairsRanking.grf", "名次表", "(名次表)"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    Pairs p(4, 1, 0);
    p.Seat(1, 1, 1, 0, 1, {75, 25});
    p.Seat(2, 1, 1, 1, 1, {25, 75});
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &p.f.c.dm;
    dlg.m_bResults = k.results;
    dlg.OnInitDialog();
    const std::string path = dlg.m_sTemplatePath;
    ASSERT_GE(path.size(), std::string(k.file).size());
    EXPECT_EQ(path.substr(path.size() - std::string(k.file).size()), k.file);
    ASSERT_NE(dlg.m_pReportEvent, nullptr);
    EXPECT_NE(dlg.m_pReportEvent->m_sExportName.find(k.exported), std::string::npos)
        << dlg.m_pReportEvent->m_sExportName;
    const std::string out = pf::test::MakeTempDir("tc_pairs");
    dlg.m_pReportEvent->m_sExportName = out + "/t";
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, out + "/x"));
    const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
    EXPECT_NE(text.find(k.title), std::string::npos) << text;
    EXPECT_NE(text.find("裁判長"), std::string::npos) << text;
    EXPECT_NE(text.find("第1輪"), std::string::npos) << text;
    for (const char* simplified : {"成绩", "裁判长", "编排长", "轮"})
      EXPECT_EQ(text.find(simplified), std::string::npos) << simplified << "\n" << text;
  }
}

TEST(PokerPairsTest, RankingSheetListsThePairsByPlace) {
  App();
  Pairs p(4);
  const int places[] = {3, 0, 1, 2};  // pair 2 has no place yet
  for (int i = 0; i < 4; ++i) p.Pair(i + 1)->compositor = places[i];
  Poker b("扑克双人赛(名次表).grf");
  b.e->m_pDataSever = &p.f.c.dm;
  b.e->m_bResults = 0;
  ASSERT_TRUE(b.Run());
  std::vector<std::string> names;
  for (size_t i = 0; i < b.Records(); ++i) names.push_back(b.Cell(i, "name") + "@" + b.Cell(i, "compositor"));
  EXPECT_EQ(names, (std::vector<std::string>{"对3@1", "对4@2", "对1@3", "对2@0"}));
}

TEST(PokerPairsTest, ResultsSheetPutsEachGameUnderItsNumber) {
  App();
  // Seven pairs, two games a block, round 2 under way: four tables a round.
  Pairs p(7, 1, 1);
  p.Seat(1, 1, 1, 0, 1, {60, 40});
  p.Seat(2, 1, 1, 1, 1, {40, 60});
  p.Seat(3, 1, 2, 0, 1, {55});  // only one game row at this table
  p.Seat(4, 1, 2, 1, 1, {45});
  p.Seat(5, 1, 4, 0, 1, {70, 30});  // sitting out alone at table 4: a score stored by mistake
  // Pair 6 sat out round 1; round 2 is the second block of games.
  p.Seat(6, 2, 1, 0, 2, {52.5, 47.5});
  p.Seat(1, 2, 1, 1, 2, {47.5, 52.5});
  // Listed by place.
  const int places[] = {4, 2, 5, 3, 6, 1, 7};
  for (int i = 0; i < 7; ++i) p.Pair(i + 1)->compositor = places[i];
  Poker b("扑克双人赛(成绩表).grf");
  b.e->m_pDataSever = &p.f.c.dm;
  ASSERT_TRUE(b.Run());
  // Every pair is listed: 5 sat round 1 out alone at its table, marked 轮空
  // under round 1's first game; 7 has met no game yet.
  ASSERT_EQ(b.Records(), 7u);
  std::vector<std::string> rows;
  for (size_t i = 0; i < b.Records(); ++i) {
    std::string s = b.Cell(i, "name") + ":";
    for (int k = 0; k < 4; ++k) s += b.Cell(i, pf::Format("Propo_%d", k)) + ",";
    rows.push_back(s);
  }
  EXPECT_EQ(Join(rows),
            "对6:,,52.5,47.5,|对2:40,60,,,|对4:45,,,,|对1:60,40,47.5,52.5,|对3:55,,,,|对5:轮空,,,,|对7:,,,,");
  // The game rows were read for the sheet only.
  for (player* t = p.f.c.dm.TroopHead; t; t = t->next)
    for (Rival* r = t->RivalHead; r; r = r->next) EXPECT_TRUE(r->Games.empty());
}

// Nine pairs after round 1 of a Howell movement: four tables played, the
// ninth pair sat out. The results sheet lists all nine as the ranking sheet
// does, the sit-out pair with 轮空 and no figures.
TEST(PokerPairsTest, ResultsSheetListsTheSitOutPair) {
  App();
  Pairs p(9, 0, 1);
  for (int t = 1; t <= 4; ++t) {
    p.Seat(2 * t - 1, 1, t, 0, 1, {50.0 + 5 * t});
    p.Seat(2 * t, 1, t, 1, 1, {50.0 - 5 * t});
  }
  p.Seat(9, 1, 5, 0, 1, {});
  for (int i = 1; i <= 9; ++i) p.Pair(i)->compositor = 0;
  Poker b("扑克双人赛(成绩表).grf");
  b.e->m_pDataSever = &p.f.c.dm;
  ASSERT_TRUE(b.Run());
  std::vector<std::string> rows;
  for (size_t i = 0; i < b.Records(); ++i)
    rows.push_back(b.Cell(i, "name") + ":" + b.Cell(i, "Propo_0") + ":" + b.Cell(i, "Score"));
  EXPECT_EQ(Join(rows), "对1:55:|对2:45:|对3:60:|对4:40:|对5:65:|对6:35:|对7:70:|对8:30:|对9:轮空:");
  Poker rank("扑克双人赛(名次表).grf");
  rank.e->m_pDataSever = &p.f.c.dm;
  rank.e->m_bResults = 0;
  ASSERT_TRUE(rank.Run());
  EXPECT_EQ(rank.Records(), b.Records());
}

// The 俱乐部 and 显示队员 options: a column of clubs after the name, and
// one of the members; the totals keep a column wide enough to read, and
// the games share what the page leaves.
TEST(PokerPairsTest, ClubAndMemberOptionsAddTheirColumns) {
  App();
  Pairs p(2, 0, 0);
  p.Seat(1, 1, 1, 0, 1, {62.5});
  p.Seat(2, 1, 1, 1, 1, {37.5});
  player members[2];
  members[0].name = "张三";
  members[1].name = "李四";
  p.Pair(1)->AppendMember(&members[0]);
  p.Pair(1)->AppendMember(&members[1]);
  struct Case {
    int troop, members;
    const char* columns;
  };
  const Case cases[] = {
      {0, 0, "number|name|Propo_0|Score|compositor"},
      {1, 0, "number|name|troop|Propo_0|Score|compositor"},
      {1, 1, "number|name|troop|Members|Propo_0|Score|compositor"},
  };
  for (const Case& c : cases) {
    Poker b("扑克双人赛(成绩表).grf");
    b.e->m_pDataSever = &p.f.c.dm;
    b.e->m_bTroop = c.troop;
    b.e->m_bTbdz = c.members;
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(Join(b.Names()), c.columns);
    EXPECT_GE(b.Col("Score")->width, 1.3);
    if (c.troop) {
      EXPECT_EQ(b.Col("troop")->title, "俱乐部");
      EXPECT_EQ(b.Cell(0, "troop"), "单位1");
    }
    if (c.members) {
      EXPECT_EQ(b.Cell(0, "Members"), "张三 李四");
    }
  }
  p.Pair(1)->ClearMembers();
  // Many games: they share the width of the landscape page.
  Pairs many(2, 26, 0);
  many.Seat(1, 1, 1, 0, 1, std::vector<double>(27, 50));
  many.Seat(2, 1, 1, 1, 1, std::vector<double>(27, 50));
  Poker wide("扑克双人赛(成绩表).grf");
  wide.e->m_pDataSever = &many.f.c.dm;
  ASSERT_TRUE(wide.Run());
  double total = 0;
  for (const std::string& n : wide.Names()) total += wide.Col(n)->width;
  const rpt::PageSetup& page = wide.r->Page();
  EXPECT_LE(total, page.PageWidth() - page.leftMargin - page.rightMargin + 1e-6);
}

TEST(PokerPairsTest, DialogBuildsBothSheetsAndExportsThePdf) {
  App();
  const std::string out = pf::test::MakeTempDir("poker_pdf");
  // The simplified templates name their parameters in simplified script,
  // the traditional interface's tc copies by their English names: the
  // dialog fills them all the same.
  LanguageGuard guard;
  for (auto [lang, results] : {std::pair{pf::Lang::Simplified, 1}, std::pair{pf::Lang::Simplified, 0},
                               std::pair{pf::Lang::Traditional, 1}, std::pair{pf::Lang::Traditional, 0}}) {
    SCOPED_TRACE(static_cast<int>(lang));
    pf::SetLanguage(lang);
    Pairs p(2, 0, 0);
    p.Seat(1, 1, 1, 0, 1, {62.5});
    p.Seat(2, 1, 1, 1, 1, {37.5});
    p.f.c.g->name = "扑克组";
    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &p.f.c.dm;
    dlg.m_bResults = results;
    dlg.OnInitDialog();
    auto* e = dynamic_cast<CReportPkXLEvent*>(dlg.m_pReportEvent.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_bResults, results);
    const char* group = lang == pf::Lang::Simplified ? "组别" : "Group";
    const char* title = lang == pf::Lang::Simplified ? "标题" : "Title";
    ASSERT_TRUE(dlg.m_pReport->ParameterByName(group));
    ASSERT_TRUE(dlg.m_pReport->ParameterByName(title));
    EXPECT_EQ(dlg.m_pReport->ParameterByName(group)->AsString(), "扑克组");
    EXPECT_EQ(dlg.m_pReport->ParameterByName(title)->AsString(), p.f.c.dm.pSysParameter->title);
    e->m_sExportName = out + "/x" + std::to_string(results) + std::to_string(static_cast<int>(lang));
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, e->m_sExportName));
    const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
    EXPECT_NE(text.find("对1"), std::string::npos) << text;
    EXPECT_EQ(text.find("62.5") != std::string::npos, results == 1) << text;
    EXPECT_NE(text.find("得分"), std::string::npos);
    EXPECT_NE(text.find("扑克组"), std::string::npos) << text;
  }
}

// The results dialog on group 11 (张三) with group 12 "女子组" (李四)
// marked, switched to the comprehensive table of both.
void OpenComprehensive(FileCompetition& f, CReportMainDlg& dlg) {
  f.c.g->id = 11;
  f.c.g->bTroop = 1;
  f.AddGroup(12, "女子组");
  f.Entrant(11, 1, "张三", "甲队", 1);
  f.Entrant(12, 1, "李四", "乙队", 1);
  dlg.m_pDataSever = &f.c.dm;
  dlg.m_bResults = 0;
  dlg.OnInitDialog();
  dlg.findChild<QCheckBox*>("check1094")->click();
}

TEST(ComprehensiveTest, DialogBuildsTheTableOfTheMarkedGroupsAndExportsThePdf) {
  App();
  FileCompetition f;
  CReportMainDlg dlg(0);
  OpenComprehensive(f, dlg);
  auto* e = dynamic_cast<CReportVoerAll*>(dlg.m_pReportEvent.get());
  ASSERT_NE(e, nullptr);
  // The file is named for the competition and the sheet, not for the group
  // the window opened on.
  EXPECT_EQ(e->m_sExportName, f.c.dm.ReportSavePath + "/全国象棋赛(综合统计表)");
  EXPECT_EQ(dlg.m_pReport->ParameterByName("子标题")->AsString(), "多组名单表");
  const std::string out = pf::test::MakeTempDir("comprehensive_pdf");
  e->m_sExportName = out + "/x";
  ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, e->m_sExportName));
  const std::string text = PdfText(dlg.m_pReport->LastExportFiles().at(0));
  for (const char* s : {"男子组", "女子组", "张三", "李四", "名次"}) EXPECT_NE(text.find(s), std::string::npos) << s;
}

// A competition without a title: the sheet's own word names the file, not
// "(综合统计表)".
TEST(ComprehensiveTest, AnUntitledCompetitionsSheetIsNamedForTheSheet) {
  App();
  FileCompetition f;
  f.c.dm.pSysParameter->title.clear();
  CReportMainDlg dlg(0);
  OpenComprehensive(f, dlg);
  ASSERT_TRUE(dlg.m_pReportEvent);
  EXPECT_EQ(dlg.m_pReportEvent->m_sExportName, f.c.dm.ReportSavePath + "/综合统计表");
}

// The designer's page of the comprehensive table carries the columns the
// report built for the marked groups, which the designer does not edit.
TEST(ComprehensiveTest, DesignPageShowsTheBuiltColumns) {
  App();
  FileCompetition f;
  CReportMainDlg dlg(0);
  OpenComprehensive(f, dlg);
  ASSERT_NE(dynamic_cast<CReportVoerAll*>(dlg.m_pReportEvent.get()), nullptr);
  std::vector<std::string> printed;
  for (const auto& col : dlg.m_pReport->GetDetailGrid()->columns) printed.push_back(col->title);
  ASSERT_FALSE(printed.empty());
  CReportDesignModel m;
  m.TakeSample(*dlg.m_pReport);
  ASSERT_TRUE(m.GridBuiltByReport());
  m.Open(dlg.m_pReport, dlg.m_sTemplatePath);
  std::vector<std::string> shown;
  for (const auto& col : m.Preview().GetDetailGrid()->columns) shown.push_back(col->title);
  EXPECT_EQ(shown, printed);
  EXPECT_EQ(m.AddColumn("姓名").kind, CReportDesignModel::kNone);
}

// Whether a PDF's first page is wider than high, as pdfinfo reads it.
bool Landscape(const std::string& pdf) {
  const std::string info = pf::test::ToolOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  double w = 0, h = 0;
  const size_t at = info.find("Page size:");
  if (at != std::string::npos) std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h);
  EXPECT_GT(w, 0) << info;
  return w > h;
}

// The shipped template leaves the page's orientation to the report, which
// turns it upright for the two narrow groups; the designer shows it so,
// though the template last stored it across. An orientation chosen in the
// designer is saved and is what prints, the report no longer turning it.
TEST(ComprehensiveTest, DesignerShowsTheOrientationThatPrints) {
  App();
  pf::test::Ui()->Clear();
  FileCompetition f;
  CReportMainDlg dlg(0);
  OpenComprehensive(f, dlg);
  ASSERT_NE(dynamic_cast<CReportVoerAll*>(dlg.m_pReportEvent.get()), nullptr);
  const std::string out = pf::test::MakeTempDir("comprehensive_turn");
  auto printsLandscape = [&](const std::string& name) {
    dlg.m_pReportEvent->m_sExportName = out + "/" + name;
    EXPECT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, out + "/" + name));
    return !dlg.m_pReport->LastExportFiles().empty() && Landscape(dlg.m_pReport->LastExportFiles().at(0));
  };
  EXPECT_TRUE(dlg.m_pReport->Page().orientationByReport);
  EXPECT_FALSE(printsLandscape("as-shipped"));

  struct Step {
    int choose;  // -1: look only; else the orientation entry to pick
    bool shownLandscape, printedLandscape;
  } steps[] = {{-1, false, false}, {1, false, true}, {0, true, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.choose);
    const bool seen = DriveDesigner([&] { dlg.findChild<QPushButton*>("button1033")->click(); },
                                    [&](CReportDesignDlg& d) {
      auto* orientation = d.findChild<QComboBox*>("propOrientation");
      ASSERT_NE(orientation, nullptr);
      EXPECT_EQ(orientation->currentIndex(), step.shownLandscape ? 1 : 0);
      EXPECT_EQ(d.Model()->Preview().Page().orientation, step.shownLandscape ? 2 : 1);
      if (step.choose < 0) return;
      orientation->setCurrentIndex(step.choose);
      emit orientation->activated(step.choose);
      EXPECT_FALSE(d.Model()->Doc().Page().orientationByReport);
      EXPECT_EQ(d.Model()->Preview().Page().orientation, step.choose == 1 ? 2 : 1);
      d.findChild<QPushButton*>("designerSave")->click();
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(printsLandscape("step" + std::to_string(step.choose)), step.printedLandscape);
  }
  EXPECT_FALSE(dlg.m_pReport->Page().orientationByReport);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  dlg.done(0);
}

}  // namespace
