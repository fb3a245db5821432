// The standings tables built from the shipped templates: criterion columns,
// field values, the results-table layouts and records, the ranking table's
// page columns and round places, the cross table and the spreadsheet export.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>

#include "pdf_text.h"
#include "platform/format.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;

namespace {

// ---------------------------------------------------------------------------
// Criterion columns

struct CritCase {
  bool ranking;
  short toopType;
  int fouls;
  const char* list;
  const char* titles;  // the criterion columns between the measure and the place
};

TEST(StandingsCatalogueTest, CriterionListsAddTheirColumns) {
  const CritCase cases[] = {
      {false, 0, 0, "0;1;14;", "个人积分|对手分|小分"},
      {false, 0, 0, "11;24;", "总局分|总局分"},
      {false, 2, 0, "11;24;", "总级分|总级分"},
      {false, 0, 0, "对手分;", "个人积分|对手分"},
      {false, 0, 0, "abc;", "个人积分"},
      {false, 0, 0, "16;38;42;", ""},
      {false, 0, 0, "5;", "对手等级分"},
      {false, 0, 1, "6;", "犯规"},
      {false, 0, 0, "8;26;", "后手局|前轮强对手"},
      {true, 0, 0, "0;1;14;", "个人积分|对手分|小分"},
      {true, 0, 0, "5;", ""},
      {true, 0, 1, "6;", "犯规"},
      {true, 0, 0, "对手分;", "个人积分|对手分"},
  };
  for (const CritCase& k : cases) {
    Competition c;
    c.AddPlayers(2);
    std::vector<std::string> titles;
    auto check = [&](auto& b) {
      b.List(c);
      b.e->m_bGmcType = 1;
      b.e->m_bPtf = 1;
      b.e->m_sPtfFormat = k.list;
      b.e->m_ToopType = k.toopType;
      b.e->m_warning_kf = k.fouls;
      b.Run();
      titles = b.Titles();
    };
    if (k.ranking) {
      Built<CReportEventRank> b("名次表.grf");
      check(b);
    } else {
      Built<CReportEvent1> b("空成绩表.grf");
      check(b);
    }
    // Results: 编号 | 姓名 or 团队(单位) | criteria | 名次; ranking: 编号 | 姓名 | 积分 | criteria | 名次.
    std::vector<std::string> crit;
    for (size_t i = k.ranking ? 3 : 2; i + 1 < titles.size(); ++i) crit.push_back(titles[i]);
    ASSERT_EQ(titles.back(), "名次") << k.list << " " << Join(titles);
    EXPECT_EQ(Join(crit), k.titles) << k.list << " ranking " << k.ranking << " all " << Join(titles);
  }
}

// ---------------------------------------------------------------------------
// Field values (the ranking table writes the catalogue's rules as they are)

TEST(StandingsCatalogueTest, FieldValuesAndTheirTextForms) {
  struct V {
    std::function<void(player*)> set;
    const char* field;
    const char* shown;
  };
  const V cases[] = {
      {[](player* p) { p->MinDsfBou = 3, p->MinDsf = 12.5f; }, "MinDsf", "3-12.5"},
      {[](player* p) { p->MinDsfBou = 0, p->MinDsf = 12.5f; }, "MinDsf", ""},
      {[](player* p) { p->Winrate = 0.5f; }, "Winrate", "50.00%"},
      {[](player* p) { p->Winrate = 0; }, "Winrate", ""},
      {[](player* p) { p->Zvic = -1; }, "Zvic", "0"},
      {[](player* p) { p->Zvic = 2; }, "Zvic", "2"},
      {[](player* p) { p->Zvic = 0; }, "Zvic", ""},
      {[](player* p) { p->qiands = 2, p->qiandsMc = 5; }, "qiands", "2-5"},
      {[](player* p) { p->qiandsStr = "7-1"; }, "qiands", "7-1"},
      {[](player* p) { p->vicSum = 3, p->DeuSum = 2, p->Bou = 6; }, "WinPro", "67%"},
      {[](player* p) { p->Bou = 0; }, "WinPro", ""},
      {[](player* p) { p->sex = 0; }, "sex", "女"},
      {[](player* p) { p->sex = 3; }, "sex", "男"},
      {[](player* p) { p->IRating = 1799.9f; }, "IRating", "1799"},
      {[](player* p) { p->DecreasingBou = 4, p->sumIntegral = 6.5f; }, "sumIntegral", "4-6.5"},
      {[](player* p) { p->sumwarning = 0; }, "warning", ""},
      {[](player* p) { p->Berger = 0; }, "Berger", ""},
  };
  for (const V& k : cases) {
    Competition c;
    player* p = c.AddPlayer("甲", "队", 1);
    p->compositor = 1;
    k.set(p);
    Built<CReportEventRank> b("名次表.grf");
    b.List(c);
    b.e->m_doneBout = 1;
    ASSERT_TRUE(b.Run());
    ASSERT_EQ(b.Records(), 1u);
    EXPECT_EQ(b.Cell(0, k.field), k.shown) << k.field;
  }
}

// ---------------------------------------------------------------------------
// Results table layouts

struct LayoutCase {
  const char* what;
  short toopType, bpType;
  int style, tbdz, troop, bout, gmc;
  const char* ptf;
  const char* names;
  const char* titles;
};

TEST(ResultsTableTest, ColumnsOfEachKindOfGroup) {
  const LayoutCase cases[] = {
      {"swiss", 0, 0, 0, 0, 0, 7, 0, "0;1;14;",
       "编号|姓名|rival1|integral1|rival2|integral2|rival3|integral3|rival4|integral4|rival5|integral5|rival6|"
       "integral6|rival7|integral7|总得分|Integral|SmallMark|CycleSum|名次",
       "编号|姓名|对手|积分|对手|积分|对手|积分|对手|积分|对手|积分|对手|积分|对手|积分|总得分|个人积分|对手分|小分|名次"},
      {"swiss style 1", 0, 0, 1, 0, 0, 2, 0, "", "编号|姓名|rival1|integral1|rival2|integral2|积分|总得分|名次",
       "编号|姓名|对手|得分|对手|得分|积分|总得分|名次"},
      {"teams", 1, 0, 0, 0, 1, 2, 1, "", "编号|Club|团队(单位)|rival1|integral1|rival2|integral2|名次",
       "编号|俱乐部|团队(单位)|对手|场分|对手|场分|名次"},
      {"teams with members", 1, 0, 0, 1, 1, 2, 1, "",
       "编号|Club|团队(单位)|姓名|rival1|integral1|score_C1|rival2|integral2|score_C2|名次",
       "编号|俱乐部|团队(单位)|姓名|对手|局分|场积分|对手|局分|场积分|名次"},
      {"teams with members style 1", 1, 0, 1, 1, 0, 1, 1, "", "编号|团队(单位)|姓名|rival1|integral1|score_C1|总场分|名次",
       "编号|团队(单位)|姓名|对手|局分|场分|总场分|名次"},
      {"clubs", 2, 0, 0, 0, 0, 1, 1, "", "编号|团队(单位)|rival1|integral1|score_C1|名次",
       "编号|团队(单位)|对手|级分|场分|名次"},
      {"team matches", 1, 5, 0, 1, 1, 1, 1, "", "Club|团队(单位)|编号|姓名|rival1|integral1|积分|名次",
       "俱乐部|团队(单位)|编号|姓名|对手|得分|积分|名次"},
      {"no rounds", 0, 0, 0, 0, 0, 0, 1, "", "编号|姓名|名次", "编号|姓名|名次"},
  };
  for (const LayoutCase& k : cases) {
    Competition c;
    c.AddTeam("甲队", 1, 2);
    Built<CReportEvent1> b("空成绩表.grf");
    b.List(c, k.toopType > 0);
    b.e->m_ToopType = k.toopType;
    b.e->m_BpType = k.bpType;
    b.e->m_iStyle = k.style;
    b.e->m_bTbdz = k.tbdz;
    b.e->m_bTroop = k.troop;
    b.e->m_Bout = k.bout;
    b.e->m_bGmcType = k.gmc;
    b.e->m_bPtf = 1;
    b.e->m_sPtfFormat = k.ptf;
    ASSERT_TRUE(b.Run()) << k.what;
    EXPECT_EQ(Join(b.Names()), k.names) << k.what;
    EXPECT_EQ(Join(b.Titles()), k.titles) << k.what;
    const bool members = k.toopType >= 1 && k.tbdz;
    EXPECT_EQ(!b.Grid().groups.empty(), members) << k.what;
    if (std::string(k.what) == "swiss") {
      ASSERT_EQ(b.Grid().titleGroups.size(), 7u);
      EXPECT_EQ(b.Grid().titleGroups[2]->text, "第3轮");
      EXPECT_EQ(b.Grid().titleGroups[2]->items.size(), 2u);
    }
    if (std::string(k.what) == "teams") { EXPECT_DOUBLE_EQ(b.Col("Club")->width, 2.7); }
    if (std::string(k.what) == "teams with members") {
      EXPECT_DOUBLE_EQ(b.Col("Club")->width, 1.0);
      EXPECT_EQ(b.Grid().groups[0]->header.spanColumn, "编号");
      EXPECT_EQ(b.Grid().groups[0]->byField, "number");
    }
    if (k.bpType == 5) { EXPECT_EQ(b.r->FieldByName("number")->DataType(), rpt::kText); }
  }
}

TEST(ResultsTableTest, SeparateRankingPutsTheCategoryGroupFirst) {
  Competition c;
  player* a = c.AddPlayer("甲", "队", 1);
  player* b2 = c.AddPlayer("乙", "队", 2);
  a->compositor = 1, a->sex = 0;
  b2->compositor = 1, b2->sex = 1;
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c);
  b.e->m_bSeparateRanking = 1;
  b.e->m_ifbjb = 2;
  b.e->m_Bout = 1;
  ASSERT_TRUE(b.Run());
  ASSERT_FALSE(b.Grid().groups.empty());
  EXPECT_EQ(b.Grid().groups[0]->header.boxes.at(0)->dataName, "Native");
  EXPECT_EQ(b.Grid().groups[0]->byField, "Native");
}

// ---------------------------------------------------------------------------
// Results table records

TEST(ResultsTableTest, PlacePassesStopAtTheLimit) {
  for (int limit : {0, 2}) {
    Competition c;
    const int places[] = {2, 1, 4, 2};
    for (int i = 0; i < 4; ++i) c.AddPlayer("选手" + std::to_string(i + 1), "队", i + 1)->compositor = places[i];
    Built<CReportEvent1> b("空成绩表.grf");
    b.List(c);
    b.e->m_iRanking = limit;
    ASSERT_TRUE(b.Run());
    std::vector<std::string> order;
    for (size_t i = 0; i < b.Records(); ++i) order.push_back(b.Cell(i, "number"));
    EXPECT_EQ(Join(order), limit ? "2|1|4" : "2|1|4|3") << limit;
  }
}

TEST(ResultsTableTest, RoundCellsShowOpponentMarkAndPoints) {
  Competition c;
  player* a = c.AddPlayer("甲", "队", 1);
  for (int i = 2; i <= 11; ++i) c.AddPlayer("x", "队", i);
  player* twelve = c.AddPlayer("乙", "队", 12);
  player* three = Num(c, 3);
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = 99;
  a->compositor = 1;
  Bye(a, 1, 1);                 // no table (a knockout's sit-out), yet a point
  Game(a, three, 2, 2, 0, 0);   // absent
  a->RivalTail->result = 6;
  Game(a, twelve, 3, 1, 2, 0, 2);  // won by forfeit
  Game(twelve, a, 4, 1, 0, 2);     // a real game, second mover
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c);
  b.e->m_Bout = 4;
  b.e->m_doneBout = 4;
  b.e->m_iRanking = 1;
  ASSERT_TRUE(b.Run());
  ASSERT_EQ(b.Records(), 1u);
  // The bye's point counts in the total, so its round shows it.
  EXPECT_EQ(b.Cell(0, "rival1"), "");
  EXPECT_EQ(b.Cell(0, "integral1"), "+1");
  EXPECT_EQ(b.Cell(0, "rival2"), "*3");
  EXPECT_EQ(b.Cell(0, "integral2"), "-");
  EXPECT_EQ(b.Cell(0, "rival3"), "*12");
  EXPECT_EQ(b.Cell(0, "integral3"), "+3");  // 1 before the round and 2 in it
  EXPECT_EQ(b.Cell(0, "rival4"), "12");
  EXPECT_EQ(b.Cell(0, "integral4"), "5");

  // Style 1 shows the round's own points.
  Built<CReportEvent1> s("空成绩表.grf");
  s.List(c);
  s.e->m_Bout = 4;
  s.e->m_iStyle = 1;
  s.e->m_iRanking = 1;
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(s.Cell(0, "integral1"), "+1");
  EXPECT_EQ(s.Cell(0, "integral3"), "+2");
  EXPECT_EQ(s.Cell(0, "integral4"), "2");
}

// A knockout's results sheet as printed: the entrant who sat round 1 out,
// scored as a win, has the bye's points in the round's column ("+"-marked)
// and the rounds after run on from them to the total.
TEST(ResultsTableTest, PrintedSheetShowsAFirstRoundSitOut) {
  App();
  Competition c;
  const char* names[] = {"甲", "乙", "丙", "丁", "戊"};
  for (int i = 0; i < 5; ++i) c.AddPlayer(names[i], "队", i + 1)->compositor = i + 1;
  auto P = [&](int n) { return Num(c, n); };
  Bye(P(1), 1, 2), Game(P(2), P(5), 1, 1, 2, 0), Game(P(3), P(4), 1, 2, 2, 0);
  Game(P(1), P(3), 2, 1, 2, 0), Bye(P(2), 2, 2);
  Game(P(2), P(1), 3, 1, 0, 2);
  for (player* p = c.dm.PlayerHead; p; p = p->next) {
    float before = 0;
    for (Rival* r = p->RivalHead; r; r = r->next) r->integral = before, before += r->score;
    p->integral = p->summation = before;
  }
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c);
  b.e->m_Bout = 3;
  b.e->m_doneBout = 3;
  b.e->m_bGmcType = 1;  // as the sheet is set up for a knockout
  b.e->m_bPtf = 0;
  const std::string dir = pf::test::MakeTempDir("knockout_pdf");
  b.e->m_sExportName = dir + "/knockout";
  ASSERT_TRUE(b.Run());
  ASSERT_TRUE(b.r->ExportDirect(rpt::kExportPdf, dir + "/ignored"));
  const std::string pdf = b.r->LastExportFiles().at(0);
  const std::string text = PdfText(pdf);
  auto row = [&](const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream in(line);
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      if (words.size() > 2 && words[1] == name) return Join(words);
    }
    return std::string("<no row>");
  };
  // Number, name, then each round's opponent and running points, and the
  // place: 甲's round 1 is its sit-out's "+2", 乙's round 2 a bye, and the
  // totals run on from them.
  EXPECT_EQ(row("甲"), "1|甲|+2|*3|4|2|6|1") << text;
  EXPECT_EQ(row("乙"), "2|乙|*5|2|+4|*1|4|2") << text;
  // The marked points stand in their round's column.
  const std::map<std::string, WordBox> words = PdfWordBoxes(pdf, 1);
  for (const char* w : {"第1轮", "第2轮", "第3轮", "+2", "+4"}) ASSERT_TRUE(words.count(w)) << w << text;
  auto inRound = [&](const char* w, const char* round, const char* next) {
    const double x = (words.at(w).x0 + words.at(w).x1) / 2;
    EXPECT_GT(x, words.at(round).x0 - 20) << w;
    EXPECT_LT(x, words.at(next).x0) << w;
  };
  inRound("+2", "第1轮", "第2轮");
  inRound("+4", "第2轮", "第3轮");
}

// The ranking sheet printed and as a word processor lays out its ODT, at the
// lengths where the referee's footer would go over alone: a table closed up
// to keep it on one sheet, one whose last rows go over with it, two sheets
// each full, and narrow tables printed in column sets side by side, two
// sets filling one or two sheets to their foot. The footer stands under the
// last entrant, never alone on a page; each entrant prints once; the ODT's
// pages hold the entrants the printed ones do.
TEST(RankingTableTest, PdfAndOdtKeepTheFooterWithTheLastRows) {
  App();
  const struct Case {
    int entrants;
    bool criteria;  // the criterion columns (else narrow enough for sets)
    int sets;
    bool troop = false;  // the club column: two sets rather than three
  } cases[] = {{36, true, 1},        {37, true, 1},        {67, true, 1},        {70, false, 3},
               {63, false, 2, true}, {64, false, 2, true}, {127, false, 2, true}, {128, false, 2, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.entrants);
    Competition c;
    auto name = [](int i) { return pf::Format("选手%03d", i); };
    for (int i = 1; i <= k.entrants; ++i) c.AddPlayer(name(i), "队", i)->compositor = i;
    Built<CReportEventRank> b("名次表.grf");
    b.List(c);
    b.e->m_bGmcType = 1;
    b.e->m_bPtf = k.criteria ? 1 : 0;
    b.e->m_sPtfFormat = "0;1;14;";
    b.e->m_bTroop = k.troop ? 1 : 0;
    const std::string dir = pf::test::MakeTempDir("ranking_pages");
    b.e->m_sExportName = dir + "/名次表";
    ASSERT_TRUE(b.Run());
    EXPECT_EQ(b.Grid().pageColumns, k.sets);
    std::vector<std::vector<int>> printed;  // per file, per page: the entrants on it
    for (const ReadPages& read : PdfAndOdtPages(*b.r, dir + "/ignored")) {
      SCOPED_TRACE(read.file);
      ASSERT_FALSE(read.pages.empty());
      std::vector<int> onPage(static_cast<size_t>(k.entrants) + 1, 0), perPage;
      int footerPage = 0;
      for (size_t pg = 0; pg < read.pages.size(); ++pg) {
        const std::string& text = read.pages[pg];
        int here = 0;
        for (int i = 1; i <= k.entrants; ++i)
          if (text.find(name(i)) != std::string::npos) ++onPage[static_cast<size_t>(i)], ++here;
        perPage.push_back(here);
        if (text.find("裁判长") == std::string::npos) continue;
        EXPECT_EQ(footerPage, 0) << "a second footer on page " << pg + 1;
        footerPage = static_cast<int>(pg) + 1;
        EXPECT_GT(here, 0) << "the footer alone on page " << pg + 1;
        EXPECT_NE(text.find(name(k.entrants)), std::string::npos) << "the footer away from the last row";
      }
      EXPECT_EQ(footerPage, static_cast<int>(read.pages.size()));
      for (int i = 1; i <= k.entrants; ++i) EXPECT_EQ(onPage[static_cast<size_t>(i)], 1) << name(i);
      printed.push_back(perPage);
    }
    if (printed.size() == 2) {
      EXPECT_EQ(printed[1], printed[0]) << "entrants per page, ODT and PDF";
    }
  }
}

// Both tables take places from the start place on, entrants of one place in
// list order, and stop at the limit, though the first place is always taken.
TEST(ResultsTableTest, BothTablesListEntrantsInPlaceOrder) {
  struct Case {
    int rankStart, limit;
    const char* order;  // numbers of the records
  };
  const Case cases[] = {{1, 0, "2|3|1|4"}, {1, 1, "2|3"}, {4, 0, "1|4"}, {4, 2, "1|4"}, {2, 3, "3|1|4"}};
  for (const Case& k : cases) {
    for (bool ranking : {false, true}) {
      Competition c;
      const int places[] = {3, 0, 1, 3, 9};  // the last beyond every place of five
      for (int i = 0; i < 5; ++i) c.AddPlayer("选手" + std::to_string(i + 1), "队", i + 1)->compositor = places[i];
      std::vector<std::string> order;
      auto run = [&](auto& b) {
        b.List(c);
        b.e->m_RankStart = k.rankStart;
        b.e->m_iRanking = k.limit;
        ASSERT_TRUE(b.Run());
        for (size_t i = 0; i < b.Records(); ++i) order.push_back(b.Cell(i, "number"));
      };
      if (ranking) {
        Built<CReportEventRank> b("名次表.grf");
        run(b);
      } else {
        Built<CReportEvent1> b("空成绩表.grf");
        run(b);
      }
      EXPECT_EQ(Join(order), k.order) << "start " << k.rankStart << " limit " << k.limit << " ranking " << ranking;
    }
  }
}

TEST(ResultsTableTest, TeamMembersTakeOneRecordEach) {
  Competition c;
  player* t1 = c.AddTeam("甲队", 1, 2);
  player* t2 = c.AddTeam("乙队", 2, 2);
  t1->compositor = 1, t2->compositor = 2;
  Game(t1, t2, 1, 1, 2, 0);
  Game(t1->MemberHead->pPlayer, t2->MemberHead->pPlayer, 1, 1, 1, 0);
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c, true);
  b.e->m_ToopType = 1;
  b.e->m_bTbdz = 1;
  b.e->m_Bout = 1;
  b.e->m_doneBout = 1;
  ASSERT_TRUE(b.Run());
  ASSERT_EQ(b.Records(), 4u);
  EXPECT_EQ(b.Cell(0, "name"), "1.甲队队员1");
  EXPECT_EQ(b.Cell(1, "name"), "2.甲队队员2");
  EXPECT_EQ(b.Cell(0, "troop"), "甲队");
  EXPECT_EQ(b.Cell(0, "integral1"), "1");  // the member's own game
  EXPECT_EQ(b.Cell(1, "integral1"), "");
  EXPECT_EQ(b.Cell(0, "score_C1"), "2");   // the team's running match points
  EXPECT_EQ(b.Cell(0, "rival1"), "*2");
}

// A team group's results table prints its clubs' and teams' names whole and
// fills its pages with teams.
TEST(ResultsTableTest, TeamGroupPrintsWholeNamesAndFillsItsPages) {
  App();
  Competition c;
  const int teams = 12;
  for (int i = 1; i <= teams; ++i) {
    player* t = c.AddTeam("天津棋院" + std::to_string(i) + "队", i, 4);
    t->troop = "天津棋院";
    t->compositor = i;
  }
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c, true);
  b.e->m_ToopType = 1;
  b.e->m_bTbdz = 1;
  b.e->m_bTroop = 1;
  b.e->m_Bout = 7;
  b.e->m_doneBout = 7;
  b.e->m_PlayerSum = teams;
  const std::string dir = pf::test::MakeTempDir("team_results_pdf");
  b.e->m_sExportName = dir + "/teams";
  ASSERT_TRUE(b.Run());
  ASSERT_EQ(b.Records(), 48u);
  ASSERT_TRUE(b.r->ExportDirect(rpt::kExportPdf, dir + "/ignored"));
  const std::string pdf = b.r->LastExportFiles().at(0);
  const std::string text = PdfText(pdf);
  // Each team's name ends in its merged cell and in its four members' names,
  // every member's name to its last character.
  for (int i = 1; i <= teams; ++i) EXPECT_GE(CountOf(text, "院" + std::to_string(i) + "队"), 5u) << i << text;
  EXPECT_EQ(CountOf(text, "员4"), static_cast<size_t>(teams)) << text;
  const int pages = PdfPages(pdf);
  EXPECT_GE(pages, 1);
  EXPECT_LE(pages, 3) << "48 member rows";
}

// A card group of pairs in a points system: a pair's two member lines share
// its merged number, points and place, so a page never ends between them.
TEST(ResultsTableTest, CardPairsKeepBothMemberLinesOnOnePage) {
  App();
  // Whatever the page holds, one of the two runs puts a page end inside a
  // pair unless pairs are kept whole: the second starts with a pair that
  // lists one member only, moving every later pair down by a line.
  for (bool oneMemberFirst : {false, true}) {
    SCOPED_TRACE(oneMemberFirst);
    Competition c;
    c.g->BpType = 1;
    c.g->ToopType = 2;
    const int pairs = 45;
    for (int i = 1; i <= pairs; ++i)
      c.AddTeam("对" + std::to_string(i), i, i == 1 && oneMemberFirst ? 1 : 2)->compositor = i;
    Built<CReportEvent1> b("空成绩表.grf");
    b.List(c, true);
    b.e->m_ToopType = 2;
    b.e->m_bTbdz = 1;
    b.e->m_Bout = 5;
    b.e->m_doneBout = 5;
    b.e->m_PlayerSum = pairs;
    const std::string dir = pf::test::MakeTempDir("card_pairs_pdf");
    b.e->m_sExportName = dir + "/pairs";
    ASSERT_TRUE(b.Run());
    const int lines = 2 * pairs - (oneMemberFirst ? 1 : 0);
    ASSERT_EQ(b.Records(), static_cast<size_t>(lines));
    ASSERT_TRUE(b.r->ExportDirect(rpt::kExportPdf, dir + "/ignored"));
    const std::string pdf = b.r->LastExportFiles().at(0);
    const int pages = PdfPages(pdf);
    ASSERT_GE(pages, 2) << "the sheet must break somewhere";
    std::map<int, std::set<int>> pagesOf;
    int seen = 0;
    for (int page = 1; page <= pages; ++page) {
      const std::string text = PdfPageText(pdf, page);
      for (int i = 1; i <= pairs; ++i)
        for (int m = 1; m <= 2; ++m)
          if (text.find("对" + std::to_string(i) + "队员" + std::to_string(m)) != std::string::npos) {
            pagesOf[i].insert(page);
            ++seen;
          }
    }
    EXPECT_EQ(seen, lines);
    for (const auto& [pair, on] : pagesOf) EXPECT_EQ(on.size(), 1u) << "pair " << pair << " split over pages";
  }
}

// Two games per pairing: one record per game, the round's points over both.
TEST(ResultsTableTest, MultiGameEntrantsTakeTwoRecords) {
  Competition c;
  player* a = c.AddPlayer("甲", "队", 1);
  player* b2 = c.AddPlayer("乙", "队", 2);
  a->compositor = 1, b2->compositor = 2;
  Game(a, b2, 2, 1, 1.5f, 0.5f);
  for (auto [n, score, order] : {std::tuple{1, 1.0f, 0}, std::tuple{2, 0.5f, 1}}) {
    auto* g = new RivalScore;
    g->jcSum = static_cast<short>(n), g->score = score, g->order = static_cast<short>(order);
    a->RivalTail->Games.push_back(g);
  }
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c);
  b.e->m_ToopType = 3;
  b.e->m_Bout = 3;
  ASSERT_TRUE(b.Run());
  ASSERT_NE(b.Col("Bureau"), nullptr);
  EXPECT_EQ(b.Col("Bureau")->title, "局次");
  ASSERT_EQ(b.Records(), 4u);
  for (size_t r = 0; r < 2; ++r) {
    EXPECT_EQ(b.Cell(r, "Bureau"), r ? "2" : "1");
    EXPECT_EQ(b.Cell(r, "integral2"), r ? "0.5" : "1");
    EXPECT_EQ(b.Cell(r, "score_C2"), "1.5");
    EXPECT_EQ(b.Cell(r, "rival2"), "*2");
    EXPECT_EQ(b.Cell(r, "rival1"), "");
  }

  // The cross table of the same pairing: game columns and the match column.
  Built<CReportEventXhs> x("空成绩表.grf");
  x.List(c);
  x.e->m_BpType = 1;
  x.e->m_ToopType = 3;
  x.e->m_bTbdz = 1;
  x.e->m_Bout = 1;
  ASSERT_TRUE(x.Run());
  ASSERT_EQ(x.Records(), 4u);
  EXPECT_EQ(x.Cell(0, "juchi"), "1");
  EXPECT_EQ(x.Cell(1, "juchi"), "2");
  EXPECT_EQ(x.Cell(0, "rival1"), "-");
  EXPECT_EQ(x.Cell(0, "rival2"), "*1");
  EXPECT_EQ(x.Cell(1, "rival2"), "0.5");
  EXPECT_EQ(x.Cell(0, "integral2"), "1.5");
  EXPECT_EQ(x.Cell(1, "integral2"), "1.5");
}

// A group planned for more rounds than the old fixed references held: every
// round has its cells.
TEST(ResultsTableTest, RoundsBeyondThirtyHaveTheirCells) {
  Competition c;
  player* a = c.AddPlayer("甲", "队", 1);
  player* b2 = c.AddPlayer("乙", "队", 2);
  a->compositor = 1;
  b2->compositor = 2;
  Game(a, b2, 33, 4, 1, 0);
  Built<CReportEvent1> b("空成绩表.grf");
  b.List(c);
  b.e->m_Bout = 33;
  b.e->m_iRanking = 1;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(b.Grid().titleGroups.size(), 33u);
  EXPECT_EQ(b.Cell(0, "rival33"), "*2");
  EXPECT_EQ(b.Cell(0, "integral33"), "1");
}

// ---------------------------------------------------------------------------
// Ranking table

TEST(RankingTableTest, NarrowTablesPrintSideBySide) {
  for (auto [paper, sets] : {std::pair{22.0, 2}, std::pair{18.0, 1}}) {
    Competition c;
    c.AddPlayers(3);
    Built<CReportEventRank> b("名次表.grf");
    b.r->Page().paperWidth = paper;
    b.r->Page().orientation = 1;
    b.List(c);
    b.e->m_bGmcType = 1;
    b.e->m_bPtf = 1;
    b.e->m_sPtfFormat = "1;4;";  // 编号 1 + 姓名 2 + 积分 1 + 1.5 + 1.5 + 名次 1 = 8
    ASSERT_TRUE(b.Run());
    EXPECT_DOUBLE_EQ(b.e->m_Widths, 8.0);
    EXPECT_EQ(b.Grid().pageColumns, sets) << paper;
  }
}

TEST(RankingTableTest, TeamStandingsAndRoundPlaces) {
  Competition c;
  player* t = c.AddTeam("甲队", 1, 2);
  t->compositor = 1;
  for (int r = 1; r <= 5; ++r) {
    Bye(t, r, 2);
    t->RivalTail->compositor = 6 - r;
  }
  Built<CReportEventRank> b("名次表横.grf");
  b.List(c, true);
  b.e->m_ToopType = 1;
  b.e->m_bTroop = 1;
  b.e->m_bGmcType = 1;
  b.e->m_AllBout = 1;
  b.e->m_Bout = 12;
  b.e->m_doneBout = 5;
  ASSERT_TRUE(b.Run());
  const std::vector<std::string> titles = b.Titles();
  EXPECT_EQ(titles[0], "编号");
  EXPECT_EQ(titles[1], "俱乐部");
  EXPECT_EQ(titles[2], "名称");
  EXPECT_DOUBLE_EQ(b.Col("名称")->width, 4.0);
  ASSERT_EQ(b.Grid().titleGroups.size(), 1u);
  EXPECT_EQ(b.Grid().titleGroups[0]->text, "轮 次 与 排 名");
  EXPECT_EQ(b.Grid().titleGroups[0]->items.size(), 12u);
  EXPECT_EQ(b.Col("场分")->dataField, "integral");
  EXPECT_EQ(b.Cell(0, "mc1"), "5");
  EXPECT_EQ(b.Cell(0, "mc5"), "1");
  EXPECT_EQ(b.Cell(0, "mc6"), "");
}

// The titles the tables build in code come from the string table, so the
// traditional interface prints them traditional like the template's own.
TEST(StandingsTraditionalTest, CodeBuiltTitlesFollowTheLanguage) {
  LanguageGuard guard;
  struct Case {
    pf::Lang lang;
    const char* roundGroup;  // the ranking table's title over the round places
    std::string games;       // the criterion columns 11 and 24 are named by their title
  } cases[] = {
      {pf::Lang::Simplified, "轮 次 与 排 名", "总局分"},
      {pf::Lang::Traditional, "輪 次 與 排 名", "總局分"},
  };
  for (const Case& k : cases) {
    pf::SetLanguage(k.lang);
    SCOPED_TRACE(k.roundGroup);
    Competition c;
    player* t = c.AddPlayer("甲", "队", 1);
    t->compositor = 1;
    Bye(t, 1, 1);
    Built<CReportEventRank> rank("名次表横.grf");
    rank.List(c);
    rank.e->m_bGmcType = 1;
    rank.e->m_AllBout = 1;
    rank.e->m_Bout = 2;
    rank.e->m_doneBout = 1;
    rank.e->m_bPtf = 1;
    rank.e->m_sPtfFormat = "11;24;";
    ASSERT_TRUE(rank.Run());
    ASSERT_EQ(rank.Grid().titleGroups.size(), 1u);
    EXPECT_EQ(rank.Grid().titleGroups[0]->text, k.roundGroup);
    std::vector<std::string> games;
    for (const auto& col : rank.Grid().columns)
      if (col->dataField == "zjf") games.push_back(col->name + "|" + col->title);
    EXPECT_EQ(games, (std::vector<std::string>{k.games + "|" + k.games, k.games + "#2|" + k.games}));
  }
}

// ---------------------------------------------------------------------------
// Cross table

TEST(CrossTableTest, FiveEntrantsWithTheByeColumn) {
  Competition c;
  c.AddPlayers(5);
  auto P = [&](int n) { return Num(c, n); };
  // Four rounds played, one bye each; round 5 paired but not played.
  Game(P(1), P(2), 1, 1, 1, 0), Game(P(3), P(4), 1, 2, 0.5f, 0.5f), Bye(P(5), 1, 1);
  Game(P(1), P(3), 2, 1, 0, 1), Game(P(2), P(5), 2, 2, 1, 0), Bye(P(4), 2, 1);
  Game(P(1), P(4), 3, 1, 1, 0), Game(P(3), P(5), 3, 2, 1, 0), Bye(P(2), 3, 1);
  Game(P(1), P(5), 4, 1, 1, 0), Game(P(2), P(4), 4, 2, 0, 1), Bye(P(3), 4, 1);
  Game(P(2), P(3), 5, 1, 0, 0);
  P(2)->RivalTail->result = 0, P(3)->RivalTail->result = 0;
  // Entrant 1's bye is still to come: laid out, without a result.
  Bye(P(1), 5, 0);
  P(1)->RivalTail->result = 0;
  for (int i = 1; i <= 5; ++i) P(i)->compositor = i, P(i)->integral = static_cast<float>(6 - i);
  Built<CReportEventXhs> b("空成绩表.grf");
  b.List(c);
  b.e->m_BpType = 1;
  b.e->m_Bout = 5;
  b.e->m_doneBout = 4;
  b.e->m_bXhIco = 3;
  ASSERT_TRUE(b.Run());
  EXPECT_EQ(Join(b.Titles()), "编号|姓名|1|2|3|4|5|轮空|总得分|名次");
  ASSERT_EQ(b.Records(), 5u);
  EXPECT_EQ(b.Cell(0, "rival1"), "--");
  EXPECT_EQ(b.Cell(0, "rival2"), "1");
  EXPECT_EQ(b.Cell(0, "rival3"), "0");
  EXPECT_EQ(b.Cell(4, "rival6"), "1");  // entrant 5's bye of round 1
  EXPECT_EQ(b.Cell(0, "rival6"), "");   // entrant 1's bye is not played yet
  EXPECT_EQ(b.Cell(1, "rival3"), "");   // paired, not played
  EXPECT_EQ(b.Cell(0, "rival7"), "5");  // the points, under whatever total
  EXPECT_EQ(b.Grid().titleGroups.at(0)->text, "对 手 与 得 分");

  // Marks: a first mover's cell starts with '*' unless the group hides them.
  Built<CReportEventXhs> m("空成绩表.grf");
  m.List(c);
  m.e->m_BpType = 1;
  m.e->m_Bout = 5;
  ASSERT_TRUE(m.Run());
  EXPECT_EQ(m.Cell(0, "rival2"), "*1");
  EXPECT_EQ(m.Cell(1, "rival1"), "0");
  // A bye has no side: its points stand unmarked.
  EXPECT_EQ(m.Cell(4, "rival6"), "1");
}

struct DoubleCase {
  int jusum;
  const char* names;
};

TEST(CrossTableTest, DoubleRoundRobinCyclesAndMatchCells) {
  for (int jusum : {0, 1}) {
    Competition c;
    c.AddPlayers(4);
    auto P = [&](int n) { return Num(c, n); };
    Game(P(1), P(2), 1, 1, 1, 0), Game(P(3), P(4), 1, 2, 1, 0);
    Game(P(1), P(3), 2, 1, 1, 0), Game(P(2), P(4), 2, 2, 1, 0);
    Game(P(1), P(4), 3, 1, 0.5f, 0.5f), Game(P(2), P(3), 3, 2, 1, 0);
    Game(P(1), P(2), 4, 1, 0.5f, 0.5f), Game(P(3), P(4), 4, 2, 1, 0);
    Game(P(1), P(3), 5, 1, 0, 1), Game(P(2), P(4), 5, 2, 1, 0);
    Game(P(1), P(4), 6, 1, 0.5f, 0.5f), Game(P(2), P(3), 6, 2, 1, 0);
    for (int i = 1; i <= 4; ++i) P(i)->compositor = i;
    Built<CReportEventXhs> b("空成绩表.grf");
    b.List(c);
    b.e->m_BpType = 2;
    b.e->m_Bout = 6;
    b.e->m_doneBout = 6;
    b.e->m_bXhIco = 3;
    b.e->m_jusum = static_cast<unsigned char>(jusum);
    b.e->m_victory_c = 2, b.e->m_deuce_c = 1, b.e->m_fail_c = 0;
    ASSERT_TRUE(b.Run());
    ASSERT_EQ(b.Records(), 8u);
    EXPECT_EQ(b.Cell(0, "juchi"), "一局");
    EXPECT_EQ(b.Cell(1, "juchi"), "二局");
    EXPECT_EQ(b.Cell(0, "rival2"), "1");
    EXPECT_EQ(b.Cell(1, "rival2"), "0.5");
    EXPECT_EQ(b.Cell(1, "rival3"), "0");
    EXPECT_EQ(b.Grid().groups.at(0)->byField, "number");
    if (jusum) {
      EXPECT_EQ(Join(b.Names()).find("rival1|integral1|rival2|integral2") != std::string::npos, true);
      EXPECT_EQ(b.Col("rival1")->title, "局");
      EXPECT_EQ(b.Col("integral1")->title, "场");
      EXPECT_EQ(b.Cell(0, "integral2"), "2");  // a win and a draw
      EXPECT_EQ(b.Cell(1, "integral2"), "2");
      EXPECT_EQ(b.Cell(0, "integral3"), "1");  // a win and a loss
      EXPECT_EQ(b.Cell(1, "integral3"), "1");
    } else {
      EXPECT_EQ(b.Col("integral1"), nullptr);
      EXPECT_TRUE(b.Col("1") && b.Col("4"));
    }
  }
}

// More entrants than the old fixed 30 cross references: every column has its
// field and the cells past the thirtieth are filled.
TEST(CrossTableTest, ThirtyOneEntrantsHaveEveryColumn) {
  Competition c;
  c.AddPlayers(31);
  Game(Num(c, 30), Num(c, 31), 1, 1, 1, 0);
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = p->number, p->integral = 1;
  Built<CReportEventXhs> b("空成绩表.grf");
  b.List(c);
  b.e->m_BpType = 1;
  b.e->m_Bout = 31;
  b.e->m_doneBout = 1;
  b.e->m_bXhIco = 3;
  ASSERT_TRUE(b.Run());
  EXPECT_NE(b.Col("31"), nullptr);
  EXPECT_EQ(b.Col("轮空")->dataField, "rival32");
  EXPECT_EQ(b.Cell(29, "rival31"), "1");
  EXPECT_EQ(b.Cell(30, "rival31"), "--");
  EXPECT_EQ(b.Cell(30, "rival33"), "1");
}

// A template without the standings fields: the fields it lacks are skipped,
// the handlers run to their end and every entrant has its record.
TEST(StandingsCatalogueTest, TemplateWithoutTheFieldsStillBuilds) {
  Competition c;
  c.AddPlayers(3);
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = p->number, p->MinDsfBou = 1;
  Game(Num(c, 1), Num(c, 2), 1, 1, 1, 0);
  Built<CReportEvent1> results("absent.grf");
  results.List(c);
  results.e->m_Bout = 1;
  results.e->m_doneBout = 1;
  EXPECT_TRUE(results.Run());
  EXPECT_EQ(results.Records(), 3u);
  EXPECT_EQ(results.Cell(0, "rival1"), "*2");
  EXPECT_EQ(results.Cell(0, "MinDsf"), "<no field>");
  Built<CReportEventRank> ranking("absent.grf");
  ranking.List(c);
  ranking.e->m_doneBout = 1;
  EXPECT_TRUE(ranking.Run());
  EXPECT_EQ(ranking.Records(), 3u);
  Built<CReportEventXhs> cross("absent.grf");
  cross.List(c);
  cross.e->m_BpType = 1;
  cross.e->m_Bout = 1;
  cross.e->m_doneBout = 1;
  EXPECT_TRUE(cross.Run());
  EXPECT_EQ(cross.Records(), 3u);
  EXPECT_EQ(cross.Cell(0, "rival2"), "*1");
}

// ---------------------------------------------------------------------------
// Export

TEST(StandingsExportTest, SpreadsheetLeavesTheHeaderOutAndShowsItAgain) {
  App();
  Competition c;
  c.AddPlayers(3);
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = p->number;
  Built<CReportEventRank> b("名次表.grf");
  b.List(c);
  b.r->ParameterByName("标题")->SetAsString("春季象棋赛");
  const std::string dir = pf::test::MakeTempDir("standings_export");
  b.e->m_sExportName = dir + "/名次表";
  ASSERT_TRUE(b.Run());
  ASSERT_TRUE(b.r->ExportDirect(rpt::kExportXlsx, dir + "/ignored"));
  ASSERT_FALSE(b.r->LastExportFiles().empty());
  const std::string xlsx = b.r->LastExportFiles()[0];
  const std::string strings = pf::test::ToolOutput("unzip -p '" + xlsx + "' xl/sharedStrings.xml");
  EXPECT_NE(strings.find("选手2"), std::string::npos);
  EXPECT_EQ(strings.find("春季象棋赛"), std::string::npos);
  EXPECT_TRUE(b.r->SectionByName("ReportHeader1")->Visible());
  EXPECT_TRUE(b.r->SectionByName("ReportFooter1")->Visible());

  ASSERT_TRUE(b.r->ExportDirect(rpt::kExportPdf, dir + "/ignored"));
  const std::string text = PdfText(b.r->LastExportFiles().at(0));
  EXPECT_NE(text.find("春季象棋赛"), std::string::npos) << text;
  EXPECT_NE(text.find("选手3"), std::string::npos) << text;
}

// The rounds' points of the results and cross tables are numbers in the
// spreadsheet; marked cells ("*3", "+3", "--") stay text.
TEST(StandingsExportTest, SpreadsheetStoresRoundPointsAsNumbers) {
  App();
  Competition c;
  c.AddPlayers(3);
  auto P = [&](int n) { return Num(c, n); };
  Game(P(1), P(2), 1, 1, 1, 0), Bye(P(3), 1, 1);
  Game(P(3), P(1), 2, 1, 0.5f, 0.5f), Bye(P(2), 2, 1);
  for (int i = 1; i <= 3; ++i) P(i)->compositor = i, P(i)->integral = static_cast<float>(4 - i) / 2;
  const std::string dir = pf::test::MakeTempDir("round_points_xlsx");
  // `titled`: the table's column titles are numbers (the cross table's
  // opponents), which stay text.
  auto check = [&](auto& b, const char* file, std::initializer_list<const char*> numbers,
                   std::initializer_list<const char*> texts, bool titled) {
    SCOPED_TRACE(file);
    b.List(c);
    b.e->m_Bout = 2;
    b.e->m_doneBout = 2;
    b.e->m_sExportName = dir + "/" + file;
    ASSERT_TRUE(b.Run());
    ASSERT_TRUE(b.r->ExportDirect(rpt::kExportXlsx, dir + "/ignored"));
    const XlsxCells cells = ReadXlsxCells(b.r->LastExportFiles().at(0));
    for (const char* v : numbers)
      EXPECT_NE(std::find(cells.numbers.begin(), cells.numbers.end(), v), cells.numbers.end()) << v;
    for (const char* v : texts)
      EXPECT_NE(std::find(cells.texts.begin(), cells.texts.end(), v), cells.texts.end()) << v;
    if (!titled)
      for (const std::string& t : cells.texts) EXPECT_FALSE(LooksLikeNumber(t)) << t;
    else
      EXPECT_EQ(std::count_if(cells.texts.begin(), cells.texts.end(), LooksLikeNumber), 3);  // titles 1 2 3
  };
  Built<CReportEvent1> results("空成绩表.grf");
  check(results, "results", {"1", "1.5"}, {"*2"}, false);
  Built<CReportEventXhs> cross("空成绩表.grf");
  cross.e->m_BpType = 1;
  check(cross, "cross", {"1", "0", "0.5"}, {}, true);
}

// ---------------------------------------------------------------------------
// Opponents by round and table

// The index answers as a walk of the whole list would: the first other
// entrant, in list order, with a record of the round and table; for tables
// numbered densely and for numbers too scattered for a table of them, for
// tables of three and for an entrant seated twice at one table.
TEST(OpponentIndexTest, AnswersAsAWalkOfTheList) {
  using Seats = std::vector<std::pair<int, int>>;  // (round, table) of each record
  const std::vector<std::vector<Seats>> lists = {
      {{{1, 1}, {2, 2}, {3, 0}}, {{1, 1}, {2, 1}, {3, 1}}, {{1, 2}, {2, 1}, {3, 1}}, {{1, 2}, {2, 2}, {3, -1}}},
      // Three at a table, one twice at a table, one without records.
      {{{1, 1}, {1, 1}, {2, 3}}, {{1, 1}, {2, 3}}, {}, {{1, 1}, {2, 3}, {2, 3}}, {{2, 1}}},
      // Table numbers far apart.
      {{{1, 1}, {2, 1000000}}, {{1, 1}, {2, 7}}, {{1, 5}, {2, 1000000}}, {{1, 5}, {2, 7}}},
      {{{-2, 3}, {40000, 3}}, {{-2, 3}, {40000, 3}}},
  };
  for (size_t l = 0; l < lists.size(); ++l) {
    std::vector<std::unique_ptr<player>> owned;
    player* head = nullptr;
    player* tail = nullptr;
    for (size_t i = 0; i < lists[l].size(); ++i) {
      owned.push_back(std::make_unique<player>());
      player* p = owned.back().get();
      p->number = static_cast<int>(i) + 11;
      for (const auto& [bout, seat] : lists[l][i]) {
        auto* r = new Rival;
        r->Bout = static_cast<short>(bout);
        r->Seat = seat;
        p->AppendRival(r);
      }
      (tail ? tail->next : head) = p;
      tail = p;
    }
    player stranger;
    auto* strange = new Rival;
    strange->Bout = 1;
    strange->Seat = 1;
    stranger.AppendRival(strange);

    auto walk = [&](const player* self, int bout, int seat) {
      for (player* p = head; p && seat >= 1; p = p->next)
        for (Rival* r = p->RivalHead; r && p != self; r = r->next)
          if (r->Bout == bout && r->Seat == seat) return rp::standings::OpponentIndex::Seated{p, r, p->number};
      return rp::standings::OpponentIndex::Seated{};
    };
    auto same = [](const rp::standings::OpponentIndex::Seated& a, const rp::standings::OpponentIndex::Seated& b) {
      return a.p == b.p && a.r == b.r && a.number == b.number;
    };
    const rp::standings::OpponentIndex index(head);
    for (player* p = head; p; p = p->next) {
      for (Rival* r = p->RivalHead; r; r = r->next) {
        EXPECT_TRUE(same(index.Opponent(p, r), walk(p, r->Bout, r->Seat)))
            << "list " << l << " entrant " << p->number << " round " << r->Bout << " table " << r->Seat;
        EXPECT_EQ(index.Find(p, r), walk(p, r->Bout, r->Seat).p);
      }
      for (int bout : {-2, 0, 1, 2, 3, 4, 40000})
        for (int seat : {-1, 0, 1, 2, 3, 5, 7, 8, 1000000, 1000001})
          EXPECT_TRUE(same(index.At(p, bout, seat), walk(p, bout, seat)))
              << "list " << l << " entrant " << p->number << " round " << bout << " table " << seat;
    }
    EXPECT_TRUE(same(index.Opponent(&stranger, strange), walk(&stranger, 1, 1))) << "list " << l;
  }
}

}  // namespace

namespace {

// A report header made nearly as tall as the page (the designer allows it
// the room the page header and footer leave): both sheets print every
// entrant, places 1 and 2 too, on the pages after it, in PDF and ODT as in
// the spreadsheet; a header taller than that is refused with its reason.
TEST(StandingsExportTest, ATallReportHeaderLosesNoRow) {
  App();
  for (const char* grf : {"名次表.grf", "空成绩表.grf"}) {
    for (double room : {6.7, 0.8, 0.1}) {
      SCOPED_TRACE(std::string(grf) + " " + std::to_string(room));
      Competition c;
      auto name = [](int i) { return pf::Format("选手%02d", i); };
      for (int i = 1; i <= 12; ++i) c.AddPlayer(name(i), "队", i)->compositor = i;
      const std::string dir = pf::test::MakeTempDir("tall_header");
      auto check = [&](auto& b) {
        b.List(c);
        rpt::Ref<rpt::Section> head = b.r->SectionByName("ReportHeader1");
        ASSERT_TRUE(head);
        // A page the report may turn has the shorter side's room.
        const rpt::PageSetup& page = b.r->Page();
        const double length = page.orientationByReport ? std::min(page.PageWidth(), page.PageHeight()) : page.PageHeight();
        // The page header and footer keep their room on the header's page.
        double pageBands = 0;
        for (const auto& s : b.r->Sections())
          if (s->kind == rpt::Section::PageHeader || s->kind == rpt::Section::PageFooter) pageBands += s->height;
        head->height = length - page.topMargin - page.bottomMargin - pageBands - room;
        EXPECT_EQ(rpt::PageRoomProblem(*b.r), "");
        b.e->m_sExportName = dir + "/表";
        ASSERT_TRUE(b.Run());
        for (const ReadPages& read : PdfAndOdtPages(*b.r, dir + "/ignored")) {
          SCOPED_TRACE(read.file);
          ASSERT_FALSE(read.pages.empty());
          std::string all;
          for (const std::string& p : read.pages) all += p;
          for (int i = 1; i <= 12; ++i) EXPECT_NE(all.find(name(i)), std::string::npos) << name(i);
        }
        ASSERT_TRUE(b.r->ExportDirect(rpt::kExportXlsx, dir + "/ignored"));
        const std::string strings = XlsxEntry(b.r->LastExportFiles().at(0), "xl/sharedStrings.xml");
        for (int i = 1; i <= 12; ++i) EXPECT_NE(strings.find(name(i)), std::string::npos) << name(i);
        head->height = length;
        EXPECT_NE(rpt::PageRoomProblem(*b.r).find("ReportHeader1"), std::string::npos);
        // Over the page footer is no room either.
        head->height = length - page.topMargin - page.bottomMargin - pageBands + 0.1;
        EXPECT_NE(rpt::PageRoomProblem(*b.r).find("会压到页脚上"), std::string::npos) << rpt::PageRoomProblem(*b.r);
      };
      if (std::string(grf) == "名次表.grf") {
        Built<CReportEventRank> b(grf);
        check(b);
      } else {
        Built<CReportEvent1> b(grf);
        check(b);
      }
    }
  }
}

}  // namespace
