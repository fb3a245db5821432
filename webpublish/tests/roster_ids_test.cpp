// Marking downloaded entrants that the roster already holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "matchedit/player.h"
#include "webpublish/RosterIds.h"

namespace {

// A roster: a team with two members, then a single player and a player
// without a number (the record default " ").
struct Roster {
  std::vector<std::unique_ptr<player>> all;
  player* head = nullptr;
  player* Add(const char* id, player* after) {
    all.push_back(std::make_unique<player>());
    player* p = all.back().get();
    if (id) p->IDNumber = id;
    if (after) after->next = p;
    return p;
  }
  Roster(bool withBlank) {
    player* team = Add("TEAM-OWN", nullptr);
    head = team;
    team->AppendMember(Add(" 110101 ", nullptr));
    team->AppendMember(Add("220202", nullptr));
    player* single = Add("330303\t", team);
    if (withBlank) Add(nullptr, single);
  }
  ~Roster() {
    for (auto& p : all) p->ClearMembers();
  }
};

TEST(RosterIds, MatchesTrimmedNumbersOfMembersAndSinglePlayers) {
  const struct {
    const char* id;
    bool withBlank;
    bool in;
  } cases[] = {
      {"110101", true, true},     {"  220202 ", true, true}, {"330303", true, true},
      {"TEAM-OWN", true, false},  // a team record counts by its members only
      {"11010", true, false},     {"", true, true},          {"  ", true, true},
      {"", false, false},         {"330303 ", false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string("'") + k.id + "'");
    Roster r(k.withBlank);
    EXPECT_EQ(IsInRoster(r.head, k.id), k.in);
    EXPECT_EQ(CRosterIds(r.head).Contains(k.id), k.in);
  }
  EXPECT_FALSE(IsInRoster(nullptr, "110101"));
  EXPECT_FALSE(CRosterIds(nullptr).Contains(""));
}

}  // namespace
