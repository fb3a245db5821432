// The region lists and the rule-set reader.
#include <gtest/gtest.h>

#include "eventsetup/Regions.h"
#include "eventsetup/RuleSetStore.h"
#include "platform/profile.h"
#include "wizard_support.h"

using namespace wt;

namespace {

std::string List(RegionNode* n) {
  std::string out;
  for (; n; n = n->next) out += std::to_string(n->id) + ":" + n->name + " ";
  return out;
}

TEST(Regions, LinesFieldsAndParents) {
  struct Case {
    const char* text;
    int parent;
    const char* want;
  } cases[] = {
      {"12,x,北京,0\n", 0, "12:北京 "},
      {"12,x,北京,0\r\n13,x,天津,0\r\n", 0, "12:北京 13:天津 "},  // CR never reaches the name
      {"12,x,北京,0\n13,x,天津", 0, "12:北京 13:天津 "},           // a last line without its LF
      {"0,x,甲,5\n-3,x,乙,5\n", 5, "1:甲 1:乙 "},                   // ids below 1 become 1
      {"101,x,北京市,12\n201,x,天津市,13\n102,x,顺义,12", 12, "101:北京市 102:顺义 "},
      {"101,x,北京市,12\n201,x,天津市\n102,x,顺义,12", 12, "101:北京市 "},  // a short line ends the list
      {"12,,北京,0\n", 0, "12:0 "},  // empty fields are dropped before counting
      {"", 0, ""},
  };
  CLoadRegional loader;
  for (const Case& c : cases) EXPECT_EQ(List(loader.ParseList(c.text, c.parent)), c.want) << c.text;
}

TEST(Regions, FilesOfTheDataFolderAndTheDropDownRule) {
  WriteRegions();
  CLoadRegional loader;
  EXPECT_EQ(List(loader.GetList("Province", 0)), "12:北京 13:天津 ");
  EXPECT_EQ(List(loader.GetList("County", 0)), "1001:东城区 1002:西城区 2001:和平区 ");
  EXPECT_EQ(loader.GetList("Town", 0), nullptr);
  // Provinces are never filtered; a city or county list needs its parent.
  EXPECT_EQ(es::RegionEntries(loader, "Province", -1).size(), 2u);
  EXPECT_TRUE(es::RegionEntries(loader, "City", -1).empty());
  EXPECT_TRUE(es::RegionEntries(loader, "County", 0).empty());
  auto cities = es::RegionEntries(loader, "City", 13);
  ASSERT_EQ(cities.size(), 1u);
  EXPECT_EQ(cities[0].second, "天津市");
  RemoveData("City.ini");
  EXPECT_TRUE(es::RegionEntries(loader, "City", 12).empty());
}

TEST(RuleSets, SectionKeysDefaultsAndPlacement) {
  pf::ProfileFile store;
  store.Parse(
      "[Default]\nid=1\n"
      "[ID0]\nTitle=个人\nfGhh=0.5\nbNegative=1\nMinIRating=1500\niThs1=4\niTheSele=1\nAuExBoutScore1=2.5\n"
      "[ID1]\nTitle=团体\nBsType=1\nToopType=1\nbTmcType=2\niThs=5\nbSex_1=7\n"
      "[ID3]\nTitle=after a gap\n");
  EXPECT_EQ(es::RuleSetTitles(store), (std::vector<std::string>{"个人", "团体"}));

  es::RuleSetBlocks a;
  a.match.Bout = 9;  // not part of a rule set: kept
  ASSERT_TRUE(es::ReadRuleSetSection(store, "ID0", a));
  EXPECT_EQ(a.match.Bout, 9);
  EXPECT_EQ(a.match.bTowHighXh, 1);
  EXPECT_EQ(a.match.bUpXhys, 1);
  EXPECT_EQ(a.match.eventType, 1);
  EXPECT_FLOAT_EQ(a.match.victory, 2.0f);
  EXPECT_FLOAT_EQ(a.match.deuce, 0.5f);
  EXPECT_EQ(a.step4.iThs, 3);  // a team of members' scores counts in the team-ranking block
  EXPECT_EQ(a.match.iThs, 3);
  EXPECT_EQ(a.step4.iThs1, 4);
  EXPECT_EQ(a.step4.iTheSele, 1);
  EXPECT_EQ(a.ranking.bNegative, 1);
  EXPECT_EQ(a.ranking2.bNegative, 1);
  EXPECT_FLOAT_EQ(a.ranking2.MinIRating, 1500.0f);
  EXPECT_FLOAT_EQ(a.step5.AuExBoutScore1, 2.5f);

  es::RuleSetBlocks b;
  ASSERT_TRUE(es::ReadRuleSetSection(store, "ID1", b));
  EXPECT_EQ(b.match.bTmcType, 2);
  EXPECT_EQ(b.match.iThs, 5);
  EXPECT_EQ(b.step4.bTmcType, 0);
  EXPECT_EQ(b.step4.iThs, 3);
  EXPECT_EQ(b.ranking2.bSex, 1);

  es::RuleSetBlocks none;
  none.Title = "kept";
  EXPECT_FALSE(es::ReadRuleSetSection(store, "ID2", none));
  EXPECT_EQ(none.Title, "kept");
}

}  // namespace
