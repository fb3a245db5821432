// Team results across groups: who is gathered, quotas, rank modes and the
// tie-break over the counted members' ranks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Tdcjsum.h"
#include "platform/strings.h"

namespace {

// Ranked entrants of a few groups, linked in one list.
struct Entrants {
  std::vector<std::unique_ptr<fGroup>> groups;
  std::vector<std::unique_ptr<player>> owned;
  player* head = nullptr;
  player* tail = nullptr;

  fGroup* Group(int id, int size, int iThs = 0) {
    groups.push_back(std::make_unique<fGroup>());
    fGroup* g = groups.back().get();
    g->id = id;
    g->playNum = static_cast<unsigned short>(size);
    g->iThs = static_cast<short>(iThs);
    g->bTroop = 1;
    if (groups.size() > 1) {
      groups[groups.size() - 2]->next = g;
      g->prev = groups[groups.size() - 2].get();
    }
    return g;
  }
  player* Add(const std::string& team, int group, int rank, float total = 0.0f, int sex = 1) {
    owned.push_back(std::make_unique<player>());
    player* p = owned.back().get();
    p->troop = team;
    p->Group = group;
    p->compositor = rank;
    p->summation = total;
    p->integral = total;
    p->sex = sex;
    p->prev = tail;
    (tail ? tail->next : head) = p;
    tail = p;
    return p;
  }
  // Adds one entrant per rank.
  void AddRanks(const std::string& team, int group, const std::vector<int>& ranks) {
    for (int r : ranks) Add(team, group, r);
  }
  std::unique_ptr<CTdcjsum> Sum(int countMode) {
    auto t = std::make_unique<CTdcjsum>();
    t->pPlayList = head;
    t->pGroupList = groups.empty() ? nullptr : groups.front().get();
    t->CountMode = static_cast<BYTE>(countMode);
    return t;
  }
};

std::vector<std::string> Names(const CTdcjsum& t) {
  std::vector<std::string> out;
  for (const CTdcjsum::RoopLis* r : t.RoopList) out.push_back(r->name);
  return out;
}

const CTdcjsum::RoopLis* Team(const CTdcjsum& t, const std::string& name) {
  for (const CTdcjsum::RoopLis* r : t.RoopList)
    if (r->name == name) return r;
  return nullptr;
}

TEST(TeamResults, EntrantsWithoutATeamOrLeftOutAreNeverCounted) {
  Entrants f;
  f.Group(1, 20);
  f.Add("红队", 1, 1, 9.0f);
  f.Add(pf::LoadStr(272), 1, 2, 8.0f);
  f.Add(" " + pf::LoadStr(272) + " ", 1, 3, 8.0f);
  f.Add("红队", 1, 4, 7.0f)->bCompos = 1;
  f.Add("红队", 1, 5, 6.0f)->bTroop = 0;
  f.Add("红队", 1, 32767, 5.0f);
  f.Add("蓝队", 1, 6, 4.0f);
  auto t = f.Sum(0);
  t->PmSum();
  EXPECT_EQ(Names(*t), (std::vector<std::string>{"红队", "蓝队"}));
  EXPECT_FLOAT_EQ(Team(*t, "红队")->value, 9.0f);
}

TEST(TeamResults, QuotaRulesForShortTeams) {
  // A: three members worth 3 in all; B: two members worth 10 in all.
  struct Case {
    int rule;
    std::vector<std::string> order;
    int bCounted;
  };
  const Case cases[] = {
      {0, {"B", "A"}, 1},  // everyone counts, quotas ignored
      {1, {"A"}, -1},      // B drops out
      {2, {"A", "B"}, 0},  // B ranks after every complete team
  };
  for (const Case& c : cases) {
    Entrants f;
    f.Group(1, 20);
    for (int i = 0; i < 4; ++i) f.Add("A", 1, 5 + i, i < 3 ? 1.0f : 0.5f);
    f.Add("B", 1, 1, 6.0f);
    f.Add("B", 1, 2, 4.0f);
    auto t = f.Sum(0);
    t->SelectRule = static_cast<BYTE>(c.rule);
    t->iQuota = 3;
    t->PmSum();
    EXPECT_EQ(Names(*t), c.order) << c.rule;
    EXPECT_FLOAT_EQ(Team(*t, "A")->value, c.rule ? 3.0f : 3.5f) << c.rule;  // the best three only
    if (c.bCounted >= 0) {
      EXPECT_EQ(Team(*t, "B")->counted, c.bCounted) << c.rule;
    }
  }
}

TEST(TeamResults, RankModesAndRankPoints) {
  struct Case {
    const char* what;
    int rankPoints, championZero;
    float a, b;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"ranks, lower first", 0, 0, 11.0f, 12.0f, {"A", "B"}},
      {"the champion's rank counts 0", 0, 1, 10.0f, 12.0f, {"A", "B"}},
      {"rank points, higher first", 1, 0, 49.0f, 48.0f, {"A", "B"}},
      {"rank points with the champion's full size", 1, 1, 50.0f, 48.0f, {"A", "B"}},
  };
  for (const Case& c : cases) {
    Entrants f;
    f.Group(1, 20);
    f.AddRanks("B", 1, {2, 3, 7});
    f.AddRanks("A", 1, {1, 4, 6});
    auto t = f.Sum(1);
    t->bRankPoints = c.rankPoints;
    t->bChampionZero = c.championZero;
    t->PmSum();
    EXPECT_EQ(Names(*t), c.order) << c.what;
    EXPECT_FLOAT_EQ(Team(*t, "A")->value, c.a) << c.what;
    EXPECT_FLOAT_EQ(Team(*t, "B")->value, c.b) << c.what;
  }
  // Rank points are left in the entrants for the report.
  Entrants f;
  f.Group(1, 20);
  player* champion = f.Add("A", 1, 1);
  player* fourth = f.Add("A", 1, 4);
  auto t = f.Sum(1);
  t->bRankPoints = 1;
  t->PmSum();
  EXPECT_EQ(champion->WorkValue, 19);
  EXPECT_EQ(fourth->WorkValue, 16);
}

TEST(TeamResults, RankModeCountsMoreMembersFirst) {
  Entrants f;
  f.Group(1, 20);
  f.AddRanks("A", 1, {1, 2});
  f.AddRanks("B", 1, {8, 9, 10});
  auto t = f.Sum(1);
  t->bTieBreak = 1;
  t->PmSum();
  EXPECT_EQ(Names(*t), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(Team(*t, "B")->display, 3);
  EXPECT_EQ(Team(*t, "A")->display, 2);
}

TEST(TeamResults, TieBreakComparesTheCountedRanks) {
  for (int compareMode : {0, 1}) {
    // One member counted per group; every total 5, so the ranks decide.
    Entrants f;
    f.Group(1, 20);
    f.Group(2, 20);
    f.Add("B", 1, 3, 5.0f);
    f.Add("A", 1, 5, 5.0f);
    f.Add("B", 2, 4, 5.0f);
    f.Add("A", 2, 2, 5.0f);
    auto t = f.Sum(0);
    t->SelectRule = 1;
    t->iQuota = 1;
    t->bTieBreak = 1;
    t->CompareMode = compareMode;
    t->PmSum();
    if (compareMode == 1) {
      // All groups together, best first: A's 2 against B's 3.
      EXPECT_EQ(Names(*t), (std::vector<std::string>{"A", "B"}));
      EXPECT_EQ(Team(*t, "A")->display, 2);
      EXPECT_EQ(Team(*t, "B")->display, 3);
    } else {
      // Group by group: in group 1 B's 3 against A's 5.
      EXPECT_EQ(Names(*t), (std::vector<std::string>{"B", "A"}));
      EXPECT_EQ(Team(*t, "B")->display, 3);
      EXPECT_EQ(Team(*t, "A")->display, 5);
    }
  }
}

TEST(TeamResults, PerGroupQuotasAndSexQuotas) {
  Entrants f;
  f.Group(1, 10, 1);
  f.Group(2, 10, 2);
  f.Add("A", 1, 1, 5.0f);
  f.Add("A", 1, 2, 4.0f);  // over group 1's quota of one
  f.Add("A", 2, 1, 3.0f);
  f.Add("A", 2, 3, 2.0f);
  f.Add("B", 1, 3, 1.0f);  // B has no member in group 2
  {
    auto t = f.Sum(0);
    t->SelectRule = 1;
    t->bGroupQuota = 1;
    t->PmSum();
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"A", "B"}));
    EXPECT_FLOAT_EQ(Team(*t, "A")->value, 10.0f);  // 5 + 3 + 2
    t->CompareMode = 1;                            // every group required
    t->PmSum();
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"A"}));
  }
  {
    // One man and one woman per team: A's best man 5 and its woman 2.
    f.owned[3]->sex = 0;
    auto t = f.Sum(0);
    t->SelectRule = 2;
    t->bPerGroup = 0;
    t->bSexQuota = 1;
    t->iQuota = 1;
    t->iQuota1 = 1;
    t->PmSum();
    EXPECT_FLOAT_EQ(Team(*t, "A")->value, 7.0f);
    EXPECT_EQ(Team(*t, "A")->counted, 1);
    EXPECT_EQ(Team(*t, "B")->counted, 0);  // no woman
  }
}

}  // namespace
