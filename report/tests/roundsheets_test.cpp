// The event objects of the round sheets: the pairing sheet's columns and
// rows, the score cards and the table sheet, each run over its shipped
// template.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pdf_text.h"
#include "platform/profile.h"
#include "roundsheet_fixture.h"
#include "test_support.h"

using namespace rptest;
using namespace rstest;

namespace {

using Strings = std::vector<std::string>;

// Builds the event object for an individual group, with the values the dialog would otherwise fill
// in. List heads and the side setting are copied at this moment, so players must be added first,
// and a later change to the group's bXhIco does not reach the object. The rows come from
// m_pPlayHead.
std::shared_ptr<CReportEventBoutDzb> Pairing(Competition& c, int round = 1) {
  auto e = std::make_shared<CReportEventBoutDzb>();
  e->m_pDataSever = &c.dm;
  e->m_pPlayHead = c.dm.PlayerHead;
  e->m_pMemberHead = c.dm.TroopHead;
  e->m_nBout = round;
  e->m_bTroop = 1;
  e->m_bNumber = 1;
  e->m_bTbdz = 1;
  e->m_nXhIco = c.g->bXhIco;
  return e;
}

// Teams at the tables: the pairing object of a team group.
std::shared_ptr<CReportEventBoutDzb> TeamPairing(Competition& c, short teamType, int round = 1) {
  // For teams the two lists trade places: the teams are what is seated at the tables, and the
  // players are looked up as their members. The number of boards is copied from the group's iThs,
  // so that has to be set before the call.
  auto e = Pairing(c, round);
  e->m_pPlayHead = c.dm.TroopHead;
  e->m_pMemberHead = c.dm.PlayerHead;
  e->m_nTeamType = teamType;
  e->m_nBoards = c.g->iThs;
  return e;
}

// ---------------------------------------------------------------------------
// Pairing sheet columns

TEST(PairingSheetColumns, HeadingsFollowTheGroupAndTheOptions) {
  App();
  // The two halves mirror each other around the result column. Each heading has the form
  // group/title, and a column outside a heading group has no prefix.
  const Strings sides = {"台号", "黑方/编号", "黑方/团队(单位)", "黑方/姓名", "黑方/上轮积分", "成绩",
                         "白方/上轮积分", "白方/姓名", "白方/团队(单位)", "白方/编号"};
  const struct {
    const char* what;
    std::function<void(Competition&, CReportEventBoutDzb&)> set;
    Strings headings;
  } cases[] = {
      {"individual Swiss, black and white", [](Competition&, CReportEventBoutDzb&) {}, sides},
      {"first move guessed: no side headings",
       [](Competition&, CReportEventBoutDzb& e) { e.m_nXhIco = 3; },
       {"台号", "编号", "团队(单位)", "姓名", "上轮积分", "成绩", "上轮积分", "姓名", "团队(单位)", "编号"}},
      {"numbers moved inward",
       [](Competition&, CReportEventBoutDzb& e) { e.m_nNumberShow = 1; },
       {"台号", "黑方/团队(单位)", "黑方/姓名", "黑方/编号", "黑方/上轮积分", "成绩", "白方/上轮积分",
        "白方/编号", "白方/姓名", "白方/团队(单位)"}},
      {"two games per pairing",
       [](Competition& c, CReportEventBoutDzb&) { c.g->Match.Multibureau = 1; },
       {"台号", "局次", "黑方/编号", "黑方/团队(单位)", "黑方/姓名", "黑方/上轮积分", "本轮/场分", "本轮/成绩",
        "本轮/场分", "白方/上轮积分", "白方/姓名", "白方/团队(单位)", "白方/编号"}},
      {"fixed-table teams with members and personal points",
       [](Competition& c, CReportEventBoutDzb& e) {
         // The team kind is set twice because it is held twice: the group's copy also picks the
         // template in the loop below, the object's copy belongs to the sheet. Personal points
         // split 上轮积分 into a personal and a team column on each half.
         c.g->ToopType = 1;
         e.m_nTeamType = 1;
         e.m_bPersonalScore = 1;
       },
       {"台号", "编号", "俱乐部", "团队(单位)", "姓名", "上轮积分/个人", "上轮积分/团体", "本轮/场分", "本轮/成绩",
        "本轮/场分", "上轮积分/团体", "上轮积分/个人", "姓名", "团队(单位)", "俱乐部", "编号"}},
      {"teams without members",
       [](Competition& c, CReportEventBoutDzb& e) {
         // Sex, ID number, level and remark describe a person. With m_bTbdz at 0 there are no
         // member rows, so none of the four adds a column even though all are switched on.
         c.g->ToopType = 1;
         e.m_nTeamType = 1;
         e.m_bTbdz = 0;
         e.m_bSex = e.m_bIDNumber = e.m_bLeveli = e.m_bRemark = 1;
       },
       {"台号", "编号", "俱乐部", "团队(单位)", "上轮积分", "成绩", "上轮积分", "团队(单位)", "俱乐部", "编号"}},
      {"bilingual headings; the poker table heading stays",
       [](Competition& c, CReportEventBoutDzb& e) {
         // In a team sheet m_bTroop controls the 俱乐部 columns, while the 团队(单位) columns stay. The
         // second language is added as a second line of the heading, and side setting 4 names the
         // halves 南北 and 东西.
         c.g->ToopType = 2;
         e.m_nTeamType = 2;
         e.m_bTbdz = 0;
         e.m_bTroop = 0;
         e.m_nXhIco = 4;
         e.m_bBilingual = 1;
       },
       {"桌号", "南北/编号\nNumber", "南北/团队(单位)\nTeam", "南北/上轮积分\nIntegral", "成绩\nResult",
        "东西/上轮积分\nIntegral", "东西/团队(单位)\nTeam", "东西/编号\nNumber"}},
      {"both signatures with member rows",
       [](Competition& c, CReportEventBoutDzb& e) {
         c.g->ToopType = 1;
         e.m_nTeamType = 1;
         e.m_bTroop = 0;
         e.m_nSignture = 2;
       },
       {"台号", "编号", "团队(单位)", "姓名", "上轮积分", "签名", "本轮/场分", "本轮/成绩", "本轮/场分", "签名",
        "上轮积分", "姓名", "团队(单位)", "编号"}},
  };
  for (const auto& k : cases) {
    Competition c;
    c.g->iThs = 2;
    auto e = Pairing(c);
    // The case has to change the group and the object before `run` is built, because the Sheet
    // constructor already generates the report. The template is chosen after that for the same
    // reason: its choice depends on the ToopType the case has just set.
    k.set(c, *e);
    Sheet run(e, c.g->ToopType ? "台数编排表(定台)1.grf" : "台数编排表.grf");
    EXPECT_TRUE(run.ok) << k.what;
    EXPECT_EQ(run.Headings(), k.headings) << k.what;
  }
}

TEST(PairingSheetColumns, WidthsAndMergedCells) {
  App();
  {  // Club columns 1.0 wide and merged with members, 2.7 without.
    Competition c;
    c.g->ToopType = 1;
    auto e = TeamPairing(c, 1);
    e->m_bPersonalScore = 1;
    Sheet run(e, "台数编排表(定台)1.grf");
    const rpt::DetailGrid& g = *run.r->GetDetailGrid();
    // Merging is done by grid groups whose header spans one column, one for the club of each half.
    // Without member rows a team has a single row and nothing to merge, so the groups are gone and
    // the club column can take 2.7 instead of 1.0.
    EXPECT_DOUBLE_EQ(g.ColumnByName("Club")->width, 1.0);
    ASSERT_EQ(g.groups.size(), 2u);
    EXPECT_EQ(g.groups[0]->header.spanColumn, "Club");
    EXPECT_EQ(g.groups[1]->header.spanColumn, "Club_H");
    e = TeamPairing(c, 1);
    e->m_bTbdz = 0;
    Sheet plain(e, "台数编排表(定台).grf");
    EXPECT_DOUBLE_EQ(plain.r->GetDetailGrid()->ColumnByName("Club")->width, 2.7);
    EXPECT_TRUE(plain.r->GetDetailGrid()->groups.empty());
  }
  {  // Signatures on both halves of member rows: half-wide number columns.
    Competition c;
    c.g->ToopType = 1;
    auto e = TeamPairing(c, 1);
    e->m_nSignture = 2;
    Sheet run(e, "台数编排表(定台).grf");
    const rpt::DetailGrid& g = *run.r->GetDetailGrid();
    // The two signature columns need room in the same page width, so the number columns shrink to
    // 0.5.
    EXPECT_DOUBLE_EQ(g.ColumnByName("编号")->width, 0.5);
    EXPECT_DOUBLE_EQ(g.ColumnByName("对手编号")->width, 0.5);
    EXPECT_TRUE(g.ColumnByName("签名") && g.ColumnByName("签名1"));
  }
  {  // Two games: the table label spans the rows of its table.
    Competition c;
    c.g->Match.Multibureau = 1;
    Sheet run(Pairing(c), "台数编排表.grf");
    ASSERT_EQ(run.r->GetDetailGrid()->groups.size(), 1u);
    EXPECT_EQ(run.r->GetDetailGrid()->groups[0]->byField, "桌号");
    EXPECT_EQ(run.r->GetDetailGrid()->groups[0]->header.spanColumn, "桌号");
  }
}

// ---------------------------------------------------------------------------
// Pairing sheet rows

TEST(PairingSheetRows, ByeGapsUnseatedColoursAndHandicaps) {
  App();
  Competition c;
  c.AddPlayers(8);
  // Element 0 stays unused so that p[k] is the player named 选手k; nine elements hold the eight
  // players.
  player* p[9] = {};
  int i = 1;
  for (player* x = c.dm.PlayerHead; x; x = x->next) p[i++] = x;
  // Round 1: 1-2 at table 1, 3-4 at table 2; round 2 likewise; round 3:
  // 1 (second) - 2 at table 1, a bye for 3 at table 2, 5-6 at table 4
  // (nobody at table 3), 7 unseated.
  for (int r = 1; r <= 2; ++r) {
    Seat(p[1], r, 1, 0, 1, 1, r == 1 ? 0.f : 1.f);
    Seat(p[2], r, 1, 1, 2, 0);
    Seat(p[3], r, 2, 0, 3, 0.5);
    Seat(p[4], r, 2, 1, 3, 0.5);
  }
  Seat(p[2], 3, 1, 0);
  Seat(p[1], 3, 1, 1);
  Rival* bye = Seat(p[3], 3, 2, 0);
  Seat(p[5], 3, 4, 0);
  Seat(p[6], 3, 4, 1);
  Seat(p[7], 3, -1, 0, 5);

  auto e = Pairing(c, 3);
  Sheet run(e, "台数编排表.grf");
  ASSERT_TRUE(run.ok);
  // The sheet ends at the first table with nobody at it. Table 3 is empty, so the pair at table 4
  // gets no row, and neither does player 7 with seat -1. The single player at table 2 does count
  // as a table and is printed against 轮空.
  EXPECT_EQ(run.Column("桌号"), (Strings{"1", "2"}));
  EXPECT_EQ(run.At(0, "姓名"), "选手2");
  EXPECT_EQ(run.At(0, "对手姓名"), "选手1");
  // Player 1 won rounds 1 and 2 for 1 point each, which makes 2 before round 3. He has the second
  // side this time and therefore stands in the opponent's columns.
  EXPECT_EQ(run.At(0, "对手累分"), "2");
  EXPECT_EQ(run.At(0, "对手先后"), "多先");  // first, first, second
  EXPECT_EQ(run.At(0, "先后"), "多后");      // second, second, first
  EXPECT_EQ(run.At(1, "对手姓名"), "轮空");

  // The bye's result: words before and after it is recorded, and scores.
  EXPECT_EQ(run.At(1, "胜负"), ":");
  // `bye` is the record held by the player, so changing it is enough for the next sheet to show
  // it. The text goes from ":" without a result to 胜 in words, and to "1:-" in scores, where the
  // dash stands for the absent opponent.
  bye->result = 1;
  bye->score = 1;
  EXPECT_EQ(Sheet(Pairing(c, 3), "台数编排表.grf").At(1, "胜负"), "胜");
  c.dm.ResultShow = 1;
  auto scores = Pairing(c, 3);
  scores->m_nResultShow = 1;
  EXPECT_EQ(Sheet(scores, "台数编排表.grf").At(1, "胜负"), "1:-");
}

// Headings print whole in their narrow columns: smaller, or wrapped.
TEST(PairingSheetColumns, HeadingsPrintWholeInThePdf) {
  App();
  Competition c;
  c.AddPlayers(4);
  player* p[5] = {};
  int i = 1;
  for (player* x = c.dm.PlayerHead; x; x = x->next) p[i++] = x;
  // Round 1 gives the players points, and the sheet is made for round 2, so that the 上轮积分 columns
  // have something to print.
  Seat(p[1], 1, 1, 0, 1, 1, 0.f);
  Seat(p[2], 1, 1, 1, 2, 0);
  Seat(p[3], 1, 2, 0, 3, 0.5);
  Seat(p[4], 1, 2, 1, 3, 0.5);
  Seat(p[1], 2, 1, 0);
  Seat(p[3], 2, 1, 1);
  Sheet run(Pairing(c, 2), "台数编排表.grf");
  ASSERT_TRUE(run.ok);
  std::vector<std::string> titles;
  for (const auto& col : run.r->GetDetailGrid()->columns) titles.push_back(col->title);
  ASSERT_NE(std::find(titles.begin(), titles.end(), "上轮积分"), titles.end());
  const std::string pdf = pf::JoinPath(pf::test::MakeTempDir("pairing_pdf"), "pairing");
  ASSERT_TRUE(run.r->ExportDirect(rpt::kExportPdf, pdf));
  // The words of the page with their boxes, in points.
  const std::string boxes =
      pf::test::ToolOutput("pdftotext -bbox '" + run.r->LastExportFiles().at(0) + "' - 2>/dev/null");
  // Returns the number in the first name="..." at or after `from`. The + 2 steps over the equals
  // sign and the opening quote; atof then stops at the closing quote. Starting from the offset of
  // a <word tag gives that word's own box. A missing attribute reads as 0.
  auto attr = [&](size_t from, const char* name) {
    const size_t p = boxes.find(std::string(name) + "=\"", from);
    return p == std::string::npos ? 0.0 : std::atof(boxes.c_str() + p + std::strlen(name) + 2);
  };
  // The column as the page lays it out: a grid wider than the printable
  // width narrows to it.
  const rpt::DetailGrid& g = *run.r->GetDetailGrid();
  double total = 0, own = 0;
  for (const auto& col : g.columns) {
    total += col->width;
    if (col->title == "上轮积分") own = col->width;
  }
  const rpt::PageSetup& page = run.r->Page();
  const double printable = page.PageWidth() - page.leftMargin - page.rightMargin;
  // Column widths and page measures are in centimetres and the boxes in points, 72 to the inch of
  // 2.54 cm. If the columns add up to more than the printable width, they shrink by the same
  // factor: with 20 of total and 18 printable, a column of 1 would be 0.9 wide, about 25.5 points.
  const double cellPt = own * (total > printable ? printable / total : 1.0) * 72 / 2.54;
  // Every piece of the heading (one line, or its wrapped lines) fits the cell.
  std::string pieces;
  for (size_t w = boxes.find("<word "); w != std::string::npos; w = boxes.find("<word ", w + 1)) {
    const size_t b = boxes.find('>', w) + 1, e = boxes.find("</word>", b);
    const std::string word = boxes.substr(b, e - b);
    // Keeps the words that are part of the heading, be it the whole or one wrapped line. An empty
    // word has to be excluded by itself, since find() reports an empty string as present at
    // position 0.
    if (std::string("上轮积分").find(word) == std::string::npos || word.empty()) continue;
    pieces += word;
    EXPECT_LE(attr(w, "xMax") - attr(w, "xMin"), cellPt + 0.5) << word;
  }
  // The halves are searched separately because both sides of the sheet carry this heading. When
  // wrapped, the lines can come out as 上轮上轮积分积分, in which the full heading never occurs in one
  // piece.
  EXPECT_NE(pieces.find("上轮"), std::string::npos) << boxes;
  EXPECT_NE(pieces.find("积分"), std::string::npos) << boxes;
}

TEST(PairingSheetRows, ColourBalanceComesFromEachSidesOwnHistory) {
  App();
  Competition c;
  c.AddPlayers(2);
  player* a = c.dm.PlayerHead;
  player* b = a->next;
  Seat(a, 1, 1, 0), Seat(b, 1, 1, 1);
  Seat(a, 2, 1, 0), Seat(b, 2, 1, 1);
  Seat(b, 3, 1, 0), Seat(a, 3, 1, 1);
  // In round 3 `b` has the first side and fills the left half, `a` the right. Their histories are
  // exact opposites, so a label worked out from the wrong player's records would show up as the
  // two texts exchanged.
  Sheet run(Pairing(c, 3), "台数编排表.grf");
  EXPECT_EQ(run.At(0, "对手先后"), "多先");  // a: first, first, second
  EXPECT_EQ(run.At(0, "先后"), "多后");      // b: second, second, first
}

TEST(PairingSheetRows, HandicapRemarks) {
  App();
  const struct {
    short markA, markB;
    int maxRzs;
    const char* remark;
  } cases[] = {{1, 4, 2, "让2子"}, {1, 4, 0, "让3子"}, {4, 5, 0, "让先"}, {3, 3, 0, "猜先"}, {5, 2, 0, "让3子"}};
  // The remark follows the distance between the two marks, whichever player has the lower one: 1
  // and 4 give 3 stones, and so do 5 and 2. A maximum of 2 cuts the 3 down to 2, while 0 sets no
  // limit. A distance of 1 gives 让先 and equal marks 猜先.
  for (const auto& k : cases) {
    Competition c;
    c.AddPlayers(2);
    structLevel la, lb;
    la.Mark = k.markA;
    lb.Mark = k.markB;
    c.dm.PlayerHead->pLevel = &la;
    c.dm.PlayerHead->next->pLevel = &lb;
    Seat(c.dm.PlayerHead, 1, 1, 0);
    Seat(c.dm.PlayerHead->next, 1, 1, 1);
    auto e = Pairing(c);
    e->m_nMaxRzs = k.maxRzs;
    EXPECT_EQ(Sheet(e, "台数编排表.grf").At(0, "备注"), k.remark) << k.markA << "/" << k.markB;
  }
}

TEST(PairingSheetRows, ResultTexts) {
  App();
  const struct {
    int resultShow;
    int ra;
    float sa;
    int rb;
    float sb;
    const char* text;
  } cases[] = {
      {0, 1, 1, 2, 0, "胜"},   {0, 2, 0, 1, 1, "负"},   {0, 3, .5f, 3, .5f, "平"}, {0, 1, 1, 1, 1, "双胜"},
      {0, 2, 0, 2, 0, "双负"}, {0, 4, 0, 6, 0, "双弃"}, {0, 6, 0, 1, 1, "- +"},   {0, 1, 1, 4, 0, "+ -"},
      {0, 0, 0, 0, 0, ":"},    {0, 3, .5f, 1, 1, ""},   {1, 1, 1, 2, 0, "1:0"},   {1, 3, .5f, 3, .5f, "0.5:0.5"},
      {1, 6, 0, 1, 1, "-:1"},  {1, 0, 0, 0, 0, ":"},
  };
  // Words are chosen from the pair of results, seen from the left side. Codes 4 and 6 both count
  // as absent: together they give 双弃, against a win "- +" or "+ -". A pair that does not fit, such
  // as a draw against a win, prints nothing. In scores the absent side is a dash, as in "-:1", and
  // a pairing without results is a bare colon.
  for (const auto& k : cases) {
    Competition c;
    c.AddPlayers(2);
    Seat(c.dm.PlayerHead, 1, 1, 0, k.ra, k.sa);
    Seat(c.dm.PlayerHead->next, 1, 1, 1, k.rb, k.sb);
    auto e = Pairing(c);
    e->m_nResultShow = k.resultShow;
    EXPECT_EQ(Sheet(e, "台数编排表.grf").At(0, "胜负"), k.text) << k.ra << "/" << k.rb;
  }
}

TEST(PairingSheetRows, TeamMatchBoardsWithFirstMovesAndMatchScores) {
  App();
  TeamMatch m;
  auto e = TeamPairing(m.c, 1);
  e->m_bPersonalScore = 1;
  Sheet run(e, "台数编排表(定台)1.grf");
  ASSERT_TRUE(run.ok);
  // Tables 1-4 hold teams without members: no row.
  EXPECT_EQ(run.Column("桌号"), (Strings{"5-1", "5-2", "5-3", "5-4"}));
  // The asterisk marks the member with the first move. The fixture alternates it, so it stands on
  // the left for boards 1 and 3 and on the right for boards 2 and 4.
  EXPECT_EQ(run.Column("姓名"), (Strings{"*甲队员1", "甲队员2", "*甲队员3", "甲队员4"}));
  EXPECT_EQ(run.Column("对手姓名"), (Strings{"乙队员1", "*乙队员2", "乙队员3", "*乙队员4"}));
  // These columns repeat the team's own record on each board row: match score 2.5 to 1.5, 3 points
  // before the round, team number 1. Only 个人积分 comes from the member's record, 7.
  EXPECT_EQ(run.Column("场分"), (Strings{"2.5", "2.5", "2.5", "2.5"}));
  EXPECT_EQ(run.Column("对手场分"), (Strings{"1.5", "1.5", "1.5", "1.5"}));
  EXPECT_EQ(run.Column("累分"), (Strings{"3", "3", "3", "3"}));
  EXPECT_EQ(run.Column("个人积分"), (Strings{"7", "7", "7", "7"}));
  EXPECT_EQ(run.Column("编号"), (Strings{"1", "1", "1", "1"}));
  EXPECT_EQ(run.Column("胜负"), (Strings{"胜", "平", ":", ":"}));

  // Scores: an empty cell for a board without results, not a bare colon.
  e = TeamPairing(m.c, 1);
  e->m_nResultShow = 1;
  Sheet scores(e, "台数编排表(定台).grf");
  EXPECT_EQ(scores.Column("胜负"), (Strings{"1:0", "0.5:0.5", "", ""}));
}

TEST(PairingSheetRows, TwoGameTablesSwapHalves) {
  App();
  Competition c;
  c.g->Match.Multibureau = 1;
  c.AddPlayers(2);
  player* x = c.dm.PlayerHead;
  player* y = x->next;
  Rival* rx = Seat(x, 1, 1, 0, 1, 1.5f);
  Rival* ry = Seat(y, 1, 1, 1, 2, 0.5f);
  Game(rx, 1, 1, 1);
  Game(ry, 1, 2, 0);
  Game(rx, 2, 0, 0);
  Game(ry, 2, 0, 0);
  for (int show : {0, 1}) {
    auto e = Pairing(c);
    e->m_nResultShow = show;
    Sheet run(e, "台数编排表.grf");
    ASSERT_EQ(run.Count(), 2u);
    // A table takes one row per game, and the players change halves in the second. The match score
    // moves with the player, so the left column reads 1.5 for 选手1 and then 0.5 for 选手2. Game 1 has
    // a result, game 2 a record with result 0, which prints as ":".
    EXPECT_EQ(run.Column("桌号"), (Strings{"1", "1"}));
    EXPECT_EQ(run.Column("Bureau"), (Strings{"1", "2"}));
    EXPECT_EQ(run.Column("姓名"), (Strings{"选手1", "选手2"}));
    EXPECT_EQ(run.Column("对手姓名"), (Strings{"选手2", "选手1"}));
    EXPECT_EQ(run.Column("场分"), (Strings{"1.5", "0.5"}));
    EXPECT_EQ(run.Column("胜负"), (Strings{show ? "1:0" : "胜", ":"}));
  }
  // Without game-2 records the second row is empty with words, ":" with scores.
  delete rx->Games.back();
  // Games holds raw pointers, so an entry is deleted before it is popped; popping alone would leak
  // it.
  rx->Games.pop_back();
  delete ry->Games.back();
  ry->Games.pop_back();
  for (int show : {0, 1}) {
    auto e = Pairing(c);
    e->m_nResultShow = show;
    EXPECT_EQ(Sheet(e, "台数编排表.grf").At(1, "胜负"), show ? ":" : "");
  }
}

TEST(PairingSheetRows, HowellDealRows) {
  App();
  Howell h;
  auto e = TeamPairing(h.c, 2);
  e->m_nBoards = 2;
  e->m_bTroop = 0;
  e->m_nXhIco = 4;
  Sheet run(e, "台数编排表(扑克)1.grf");
  ASSERT_TRUE(run.ok);
  // The four deals of set 2 print as levels 6 to 9. They are shared out over two boards, 4 / 2 = 2
  // rows each, so member 1 of both teams has the first two deals and member 2 the last two. The
  // second deal went to the right-hand team by 2 levels, hence "0:2".
  EXPECT_EQ(run.Column("PK_Pf"), (Strings{"6", "7", "8", "9"}));
  EXPECT_EQ(run.Column("姓名"), (Strings{"南队员1", "南队员1", "南队员2", "南队员2"}));
  EXPECT_EQ(run.Column("对手姓名"), (Strings{"北队员1", "北队员1", "北队员2", "北队员2"}));
  EXPECT_EQ(run.Column("胜负"), (Strings{":", "0:2", ":", ":"}));
  // Without a first side the deal set comes from the second side.
  h.ra->Seat = 0;
  // Seat 0 takes the first team off the table. The set number is held in both records, so the
  // levels must come out the same when only the second team's record can be read.
  e = TeamPairing(h.c, 2);
  e->m_nBoards = 2;
  Sheet second(e, "台数编排表(扑克)1.grf");
  EXPECT_EQ(second.Column("PK_Pf"), (Strings{"6", "7", "8", "9"}));
  // A pair alone at its table, with no deal, sits out: its members, no
  // levels and no score marks.
  h.ra->Seat = 1;
  // Now the first team sits alone and its games are cleared. With no deals to list, the rows fall
  // back to one per member: two rows instead of four, with 轮空 in place of a result.
  h.rb->Seat = 0;
  h.ra->ClearGames();
  e = TeamPairing(h.c, 2);
  e->m_nBoards = 2;
  Sheet alone(e, "台数编排表(扑克)1.grf");
  EXPECT_EQ(alone.Column("PK_Pf"), (Strings{"", ""}));
  EXPECT_EQ(alone.Column("姓名"), (Strings{"南队员1", "南队员2"}));
  EXPECT_EQ(alone.Column("对手姓名"), (Strings{"", ""}));
  EXPECT_EQ(alone.Column("胜负"), (Strings{"轮空", "轮空"}));
}

TEST(PairingSheetRows, RefereesOfTheRoundAreFreedAfterThePass) {
  App();
  Competition c;
  c.AddPlayers(4);
  int t = 1;
  // Players 1 and 2 go to table (1 + 1) / 2 = (2 + 1) / 2 = 1, players 3 and 4 to table 2; the odd
  // one has the first side.
  for (player* p = c.dm.PlayerHead; p; p = p->next, ++t) Seat(p, 1, (t + 1) / 2, t % 2 ? 0 : 1);
  auto e = Pairing(c);
  e->m_bReferee = 1;
  for (int table = 1; table <= 2; ++table) {
    auto* a = new RefereeArrange;
    a->Seat = table;
    a->Referee = "裁判" + std::to_string(table);
    e->m_Arranges.push_back(a);
  }
  // Entries are found by table number, and a table without one yields a null pointer. This has to
  // be tried before the run, because the pass empties the list. The entries are handed over with
  // `new` and belong to the event object from then on.
  EXPECT_EQ(e->FindArrange(2, 0)->Referee, "裁判2");
  EXPECT_EQ(e->FindArrange(3, 0), nullptr);
  // Without a competition file the pass reads no arrangement; the entries
  // held before are freed (checked by the sanitizer) and the cells stay empty.
  Sheet run(e, "台数编排表.grf");
  EXPECT_TRUE(e->m_Arranges.empty());
  EXPECT_EQ(run.Column("sReferee"), (Strings{"", ""}));
  EXPECT_EQ(run.Headings().back(), "裁判");
}

// ---------------------------------------------------------------------------
// Score cards

std::shared_ptr<CReportEventBoutDzbCard> Cards(Competition& c, int round = 1) {
  // Unlike the pairing sheet, the card object is also given the group itself. The copies are taken
  // at the call, so players are added first, and a team test swaps the two lists afterwards.
  auto e = std::make_shared<CReportEventBoutDzbCard>();
  e->m_pDataSever = &c.dm;
  e->m_pGroup = c.g;
  e->m_pPlayHead = c.dm.PlayerHead;
  e->m_pMemberHead = c.dm.TroopHead;
  e->m_nBout = round;
  e->m_nXhIco = c.g->bXhIco;
  return e;
}

TEST(ScoreCards, OneCardPerTableUpToTheFirstGap) {
  App();
  WritePrivateProfileString("Report", "MobileSite", "https://m.site.test", CMainDataSever::SettingsFile());
  Competition c;
  // 26 players make 13 pairs. Pairs 1 to 12 sit at tables 1 to 12 and the last is moved on to
  // table 14, so the run ends at the empty table 13 with 12 cards.
  c.AddPlayers(26);
  int i = 0;
  for (player* p = c.dm.PlayerHead; p; p = p->next, ++i) {
    const int table = i / 2 + 1;
    if (table <= 12) Seat(p, 1, table, i % 2);
    else Seat(p, 1, table + 1, i % 2);  // table 13 stays empty
  }
  auto e = Cards(c);
  e->m_nPlatformEventId = 7;
  e->m_nPlatformGroupId = 9;
  Sheet run(e, "对局计分卡.grf");
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(run.Count(), 12u);
  EXPECT_EQ(run.At(11, "桌号"), "12");
  // Record 2 is the third card, so the link names seat 3. An individual group has no boards and
  // passes 0 as seat_num1.
  EXPECT_EQ(run.At(2, "Http"), "https://m.site.test/referee-client?event_id=7&group_id=9&seat_num=3&seat_num1=0");
  EXPECT_EQ(run.At(2, "先后"), "黑方");
  EXPECT_EQ(run.At(2, "对手先后"), "白方");
}

TEST(ScoreCards, HandicapPointsAndSideLabels) {
  App();
  const struct {
    short ma, mb;
    int maxRzs;
    const char* remark;
  } marks[] = {{2, 5, 0, "让3子"}, {2, 5, 2, "让2子"}, {4, 5, 0, "让先"}, {3, 3, 0, "猜先"}, {5, 2, 0, ""}};
  // The cards treat the order of the marks differently from the pairing sheet: marks 2 and 5 give
  // 让3子, but 5 and 2, with the higher mark on the first side, leave the remark empty.
  for (const auto& k : marks) {
    Competition c;
    c.AddPlayers(2);
    structLevel la, lb;
    la.Mark = k.ma, lb.Mark = k.mb;
    c.dm.PlayerHead->pLevel = &la;
    c.dm.PlayerHead->next->pLevel = &lb;
    Seat(c.dm.PlayerHead, 1, 1, 0), Seat(c.dm.PlayerHead->next, 1, 1, 1);
    auto e = Cards(c);
    e->m_nMaxRzs = k.maxRzs;
    EXPECT_EQ(Sheet(e, "对局计分卡.grf").At(0, "备注"), k.remark) << k.ma << "/" << k.mb;
  }
  {  // Points before round 3: 0 + 1 + 0.5.
    Competition c;
    c.AddPlayers(2);
    player* p = c.dm.PlayerHead;
    Seat(p, 1, 1, 0, 1, 1, 0), Seat(p, 2, 1, 1, 3, 0.5f), Seat(p, 3, 1, 0);
    Seat(p->next, 3, 1, 1);
    EXPECT_EQ(Sheet(Cards(c, 3), "对局计分卡.grf").At(0, "累分"), "1.5");
  }
  const struct {
    unsigned char xh;
    const char *l1, *l2;
  } sides[] = {{0, "黑方", "白方"}, {1, "红方", "黑方"}, {2, "白方", "黑方"}, {3, "", ""}, {4, "南北", "东西"}};
  for (const auto& k : sides) {
    Competition c;
    c.g->bXhIco = k.xh;
    c.AddPlayers(2);
    Seat(c.dm.PlayerHead, 1, 1, 0), Seat(c.dm.PlayerHead->next, 1, 1, 1);
    Sheet run(Cards(c), "对局计分卡.grf");
    EXPECT_EQ(run.At(0, "先后"), k.l1);
    EXPECT_EQ(run.At(0, "对手先后"), k.l2);
  }
  {  // One side only: the other side's cells empty, no remark.
    Competition c;
    c.AddPlayers(1);
    // The only player has the second side and must stay in the opponent's columns instead of
    // moving to the left. A handicap takes two players, so the remark is empty.
    Seat(c.dm.PlayerHead, 1, 1, 1);
    Sheet run(Cards(c), "对局计分卡.grf");
    EXPECT_EQ(run.At(0, "姓名"), "");
    EXPECT_EQ(run.At(0, "对手姓名"), "选手1");
    EXPECT_EQ(run.At(0, "备注"), "");
  }
}

TEST(ScoreCards, BoardCardsAndDealCards) {
  App();
  {
    TeamMatch m;
    auto e = Cards(m.c);
    e->m_pPlayHead = m.c.dm.TroopHead;
    e->m_pMemberHead = m.c.dm.PlayerHead;
    e->m_nTeamType = 1;
    e->m_nBoards = 4;
    Sheet run(e, "对局计分卡(定台).grf");
    ASSERT_TRUE(run.ok);
    // There is one card per board, but the table number is printed alone, "5", where the pairing
    // sheet writes "5-1" to "5-4".
    EXPECT_EQ(run.Column("桌号"), (Strings{"5", "5", "5", "5"}));
    EXPECT_EQ(run.Column("姓名"), (Strings{"*甲队员1", "甲队员2", "*甲队员3", "甲队员4"}));
    EXPECT_EQ(run.Column("对手姓名"), (Strings{"乙队员1", "*乙队员2", "乙队员3", "*乙队员4"}));
    EXPECT_EQ(run.Column("对手编号"), (Strings{"2", "2", "2", "2"}));
    EXPECT_EQ(run.Column("累分"), (Strings{"3", "3", "3", "3"}));
  }
  {
    Howell h;
    auto e = Cards(h.c);
    e->m_pPlayHead = h.c.dm.TroopHead;
    e->m_pMemberHead = h.c.dm.PlayerHead;
    e->m_nTeamType = 2;
    e->m_nBoards = 2;
    Sheet run(e, "对局计分卡(扑克)fs.grf");
    ASSERT_TRUE(run.ok);
    // There is one card per deal, numbered from 1, with the level beside it. A card belongs to the
    // whole pair, so both members are joined by a comma; the pairing sheet splits them over its
    // rows.
    EXPECT_EQ(run.Column("SerialNumber"), (Strings{"1", "2", "3", "4"}));
    EXPECT_EQ(run.Column("PK_Pf"), (Strings{"6", "7", "8", "9"}));
    EXPECT_EQ(run.At(0, "姓名"), "南队员1,南队员2");
    EXPECT_EQ(run.At(0, "对手团队"), "北");
  }
}

// ---------------------------------------------------------------------------
// Table sheet

std::shared_ptr<CReportEventBoutDzbXh> Table(Competition& c) {
  // The number of rounds and the side setting are copied from the group here, so Bout must be set
  // before this call. No data source is assigned: these tests run the table sheet from the player
  // list alone.
  auto e = std::make_shared<CReportEventBoutDzbXh>();
  e->m_pPlayHead = c.dm.PlayerHead;
  e->m_pMemberHead = c.dm.TroopHead;
  e->m_nRounds = c.g->Bout;
  e->m_nXhIco = c.g->bXhIco;
  e->m_bTroop = 1;
  e->m_bNumber = 1;
  return e;
}

TEST(TableSheet, RoundRobinOfSixPlayers) {
  App();
  Competition c;
  c.g->BpType = 1;
  c.g->Bout = 5;
  c.AddPlayers(6);
  std::vector<player*> ps;
  for (player* p = c.dm.PlayerHead; p; p = p->next) ps.push_back(p);
  RoundRobin(ps, 5);
  Sheet run(Table(c), "台数编排表循环赛.grf");
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.Headings(), (Strings{"轮次", "台号", "黑方/编号", "黑方/团队(单位)", "黑方/姓名", "黑方/上轮积分",
                                     "成绩", "白方/上轮积分", "白方/姓名", "白方/团队(单位)", "白方/编号"}));
  // Six players fill 3 tables in each of 5 rounds, 15 rows, ordered by round and then by table.
  ASSERT_EQ(run.Count(), 15u);
  Strings rounds, tables;
  for (size_t i = 0; i < 15; ++i) rounds.push_back(run.At(i, "轮次")), tables.push_back(run.At(i, "桌号"));
  EXPECT_EQ(rounds, (Strings{"1", "1", "1", "2", "2", "2", "3", "3", "3", "4", "4", "4", "5", "5", "5"}));
  EXPECT_EQ(tables[0], "1台");
  EXPECT_EQ(tables[14], "3台");

  auto e = Table(c);
  e->m_nNumberShow = 1;
  EXPECT_EQ(Sheet(e, "台数编排表循环赛.grf").Headings(),
            (Strings{"轮次", "台号", "黑方/团队(单位)", "黑方/姓名", "黑方/编号", "黑方/上轮积分", "成绩",
                     "白方/上轮积分", "白方/编号", "白方/姓名", "白方/团队(单位)"}));
  e = Table(c);
  // Setting 0 keeps the number at the outer edge, 1 moves it next to the name, and 2 leaves it
  // out. With m_bTroop at 0 the unit columns go as well, and side setting 3 removes the heading
  // groups. It is set on the object too, since Table() has already copied the old value.
  e->m_nNumberShow = 2;
  e->m_bTroop = 0;
  c.g->bXhIco = 3;
  e->m_nXhIco = 3;
  EXPECT_EQ(Sheet(e, "台数编排表循环赛.grf").Headings(),
            (Strings{"轮次", "台号", "姓名", "上轮积分", "成绩", "上轮积分", "姓名"}));
}

TEST(TableSheet, ResultWordsAndScores) {
  App();
  const struct {
    int show;
    int ra;
    float sa;
    int rb;
    float sb;
    const char* text;
  } cases[] = {
      {0, 1, 1, 2, 0, "胜"}, {0, 0, 0, 0, 0, ":"}, {0, 4, 0, 1, 1, "- +"}, {0, 4, 0, -1, 0, "负"},
      {0, -1, 0, 1, 1, "负"}, {0, 3, .5f, 1, 1, ""}, {1, 1, 1, 2, 0, "1:0"}, {1, 6, 0, 1, 1, "-:1"},
      {1, 0, 0, 0, 0, ":"},
  };
  // A result of -1 in the table means that side is not seated at all. The word is seen from the
  // left side: an absent player without an opponent gives 负, and so does an empty left side
  // against a winner. If both are seated, 4 against a win gives "- +".
  for (const auto& k : cases) {
    Competition c;
    c.g->Bout = 1;
    c.AddPlayers(2);
    if (k.ra >= 0) Seat(c.dm.PlayerHead, 1, 1, 0, k.ra, k.sa);
    if (k.rb >= 0) Seat(c.dm.PlayerHead->next, 1, 1, 1, k.rb, k.sb);
    auto e = Table(c);
    e->m_nResultShow = k.show;
    EXPECT_EQ(Sheet(e, "台数编排表循环赛.grf").At(0, "胜负"), k.text) << k.ra << "/" << k.rb;
  }
}

TEST(TableSheet, ColourBalanceEmptyTablesAndTeamRows) {
  App();
  Competition c;
  c.g->Bout = 3;
  c.AddPlayers(4);
  player* a = c.dm.PlayerHead;
  player* b = a->next;
  player* x = b->next;
  player* y = x->next;
  Seat(a, 1, 1, 0), Seat(b, 1, 1, 1), Seat(x, 1, 2, 0), Seat(y, 1, 2, 1);
  Seat(a, 2, 1, 1), Seat(b, 2, 1, 0);  // table 2 empty in round 2
  Seat(a, 3, 1, 0), Seat(b, 3, 1, 1), Seat(x, 3, 2, 0), Seat(y, 3, 2, 1);
  Sheet run(Table(c), "台数编排表循环赛.grf");
  // An empty table only costs its own row: round 2 has one row and round 3 follows in full.
  EXPECT_EQ(run.Column("轮次"), (Strings{"1", "1", "2", "3", "3"}));
  // The balance counts the rounds up to the row's own. After round 2 `a` has had the first side
  // once and the second side once, which is 平衡; counting round 3 as well would already give 多先,
  // the text expected in the next check.
  EXPECT_EQ(run.At(2, "对手先后"), "平衡");  // a in round 2
  EXPECT_EQ(run.At(3, "先后"), "多先");      // a in round 3

  Competition t;
  t.g->ToopType = 1;
  t.g->Bout = 1;
  player* ta = t.AddTeam("甲", 1, 0);
  player* tb = t.AddTeam("乙", 2, 0);
  Seat(ta, 1, 1, 0), Seat(tb, 1, 1, 1);
  auto e = Table(t);
  // With teams as the seated list the name column is dropped, yet the 姓名 field is still filled,
  // with the name of the team.
  e->m_pPlayHead = t.dm.TroopHead;
  e->m_bTeamRows = 1;
  e->m_bTroop = 0;
  Sheet teams(e, "台数编排表循环赛.grf");
  EXPECT_EQ(teams.Headings(), (Strings{"轮次", "台号", "黑方/编号", "黑方/团队(单位)", "黑方/上轮积分", "成绩",
                                       "白方/上轮积分", "白方/团队(单位)", "白方/编号"}));
  EXPECT_EQ(teams.At(0, "姓名"), "甲");
}

TEST(RoundSheetTexts, TraditionalTemplatesCarryTheTraditionalNames) {
  App();
  LanguageGuard guard;
  // The language is switched before anything is loaded, because the template path is itself a
  // translated string.
  pf::SetLanguage(pf::Lang::Traditional);
  Competition c;
  c.AddPlayers(2);
  Seat(c.dm.PlayerHead, 1, 1, 0), Seat(c.dm.PlayerHead->next, 1, 1, 1);
  const std::string tpl = pf::LoadStr(157);
  EXPECT_NE(tpl.find("grf/tc/"), std::string::npos);
  // Sheet puts "grf/" in front of the name, so only the part after the last slash is taken from
  // the string and "tc/" is added again: "grf/tc/X.grf" would become "tc/X.grf". The one row shows
  // that the fields still find their data under the traditional names.
  Sheet run(Pairing(c), "tc/" + tpl.substr(tpl.rfind('/') + 1));
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Count(), 1u);
  Sheet cards(Cards(c), "tc/ScoreCard.grf");
  EXPECT_TRUE(cards.ok);
}

}  // namespace
