// The tie-break catalogue, the offered lists and the stored method list.
#include <gtest/gtest.h>

#include <map>

#include "eventsetup/TieBreaks.h"
#include "platform/folders.h"
#include "platform/strings.h"

using namespace es;

namespace {

std::vector<std::string> Names(int stringId) {
  std::vector<std::string> out;
  SplitString(out, pf::LoadStr(stringId), ';');
  return out;
}

// Turns codes into names, each code being an index into TieBreakNames. at() throws on a code
// outside the catalogue, so a typing error in a table below ends the test instead of reading past
// the end.
std::vector<std::string> Codes(const std::string& codes) {
  std::vector<std::string> names = TieBreakNames(), out;
  std::vector<std::string> parts;
  SplitString(parts, codes, ' ');
  for (const std::string& c : parts) out.push_back(names.at(std::stoul(c)));
  return out;
}

// Removes the first match of each dropped name. Each name must be in the list, because erasing
// end() is undefined.
std::vector<std::string> Without(std::vector<std::string> list, const std::vector<std::string>& drop) {
  for (const std::string& d : drop) list.erase(std::find(list.begin(), list.end(), d));
  return list;
}

}  // namespace

TEST(TieBreakCatalogue, OfferedListsDecodeToTheirCodeOrders) {
  // The valid codes are therefore 0 to 41. The check is fatal because Codes looks names up by
  // these indexes.
  ASSERT_EQ(TieBreakNames().size(), 42u);
  const std::map<OfferedList, std::string> orders = {
      {OfferedList::I0, "4 1 14 7 6 18 27 28 29 9 34 8 3 23 22 40 41 2 20 33 26 19 5 13 0 12 16 17 21"},
      {OfferedList::I1, "4 1 14 7 6 11 36 10 18 27 28 29 9 34 8 3 22 40 41 2 20 33 26 19 12 16 17 21"},
      {OfferedList::M, "4 1 14 7 18 27 28 29 9 34 8 3 40 41 2 20 33 26 19 5 13 0 17"},
      {OfferedList::FB,
       "4 1 14 7 6 11 36 10 18 27 28 29 9 34 8 3 23 22 15 30 25 35 40 41 2 20 33 26 19 12 16 17 37 21"},
      {OfferedList::CT, "24 39 32 4 1 14 7 6 10 34 18 23 40 41 2 20 19 12 16 17 21 31"},
      {OfferedList::TM, "6 9 34 11 8 3"},
      {OfferedList::HW, "38 6"},
  };
  // The string-table id of each list, kept apart from the orders so that the enum, the id and the
  // text are checked against each other.
  const std::map<OfferedList, int> ids = {{OfferedList::I0, 4},      {OfferedList::I1, 15},
                                          {OfferedList::M, 31},      {OfferedList::FB, 12},
                                          {OfferedList::CT, 62542},  {OfferedList::TM, 62540},
                                          {OfferedList::HW, 365}};
  for (const auto& [list, codes] : orders) {
    SCOPED_TRACE(ids.at(list));
    EXPECT_EQ(OfferedListString(list), ids.at(list));
    EXPECT_EQ(Names(OfferedListString(list)), Codes(codes));
    // A page that chooses every offered name stores the list's codes in order.
    MethodLists lists;
    // With nothing stored, all offered names start as available and the first is selected. Each
    // Choose takes that one and the selection stays at the top, so the names move over in their
    // offered order and the loop ends.
    lists.Build("", pf::LoadStr(OfferedListString(list)));
    while (!lists.available.empty()) lists.Choose();
    std::string stored;
    std::vector<std::string> parts;
    SplitString(parts, codes, ' ');
    for (const std::string& c : parts) stored += c + ";";
    // The round trip works only if each name leads back to its own code, so two catalogue entries
    // must not share a name.
    EXPECT_EQ(lists.Encode(), stored);
  }
}

TEST(TieBreakCatalogue, OfferedListByKindSystemAndContext) {
  struct Case {
    // The system is looked at before the kind: with bp 5 a card-game group of kind 2 gets the
    // team-match list, not the card one. A kind of -1 counts as individual, and for individuals
    // the context then picks between three lists.
    int toop, bp, ctx;
    OfferedList want;
  } cases[] = {
      {0, 0, 0, OfferedList::I0}, {0, 1, 1, OfferedList::I1}, {0, 0, 2, OfferedList::M},
      {-1, 3, 0, OfferedList::I0}, {1, 0, 0, OfferedList::FB}, {2, 0, 0, OfferedList::CT},
      {3, 2, 0, OfferedList::CT}, {1, 5, 0, OfferedList::TM}, {2, 5, 0, OfferedList::TM},
      {1, 6, 0, OfferedList::HW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.toop << "/" << c.bp << "/" << c.ctx);
    EXPECT_EQ(ChooseOfferedList(c.toop, c.bp, c.ctx), c.want);
  }
}

TEST(TieBreakMethodList, DecodeAndBuildFromStoredText) {
  const std::string i0 = pf::LoadStr(4);
  const std::string ct = pf::LoadStr(62542);
  std::vector<std::string> all = Names(4);
  struct Case {
    // Codes that are not offered, such as 38 in the first list, are dropped, and so are 42, 99 and
    // -1, which lie outside the catalogue. A repeated code stays twice among the chosen but is
    // taken from the available names once.
    const char* stored;
    std::string offered;
    std::vector<std::string> chosen;
    std::vector<std::string> available;
  } cases[] = {
      {"4;1;", i0, {"累进分", "对手分"}, Without(all, {"累进分", "对手分"})},
      {"38;6;", i0, {"犯规次数"}, Without(all, {"犯规次数"})},
      {"42;", i0, {}, all},
      {"99;", i0, {}, all},
      {"-1;", i0, {}, all},
      {"", i0, {}, all},
      {"1;1;", i0, {"对手分", "对手分"}, Without(all, {"对手分"})},
      // From an individual group to a card-game team: only names in CT stay.
      {"4;0;5;24;14;", ct, {"累进分", "总级分", "小分"}, Without(Names(62542), {"累进分", "总级分", "小分"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    MethodLists lists;
    lists.Build(c.stored, c.offered);
    EXPECT_EQ(lists.chosen, c.chosen);
    EXPECT_EQ(lists.available, c.available);
    // Each side starts on its first entry, or at -1 when it is empty.
    EXPECT_EQ(lists.chosenSel, c.chosen.empty() ? -1 : 0);
    EXPECT_EQ(lists.availableSel, c.available.empty() ? -1 : 0);
  }
  // A part that is not a number is read as code 0, so "x" turns into the name at index 0 and is
  // not skipped.
  EXPECT_EQ(DecodeMethodList("4;x;1;"), "累进分;个人积分;对手分;");
  EXPECT_EQ(DecodeMethodList(""), "");
}

TEST(TieBreakMethodList, MovesAndArrowStates) {
  MethodLists lists;
  lists.Build("4;1;", pf::LoadStr(4));
  // "→" appends 小分 (first available) and selects it; "↑" moves it above 对手分.
  lists.Choose();
  EXPECT_EQ(lists.chosenSel, 2);
  // The next available name has moved up into index 0, so choosing again would take it.
  EXPECT_EQ(lists.availableSel, 0);
  lists.MoveUp();
  EXPECT_EQ(lists.chosenSel, 1);
  EXPECT_EQ(lists.Encode(), "4;14;1;");
  lists.MoveDown();
  EXPECT_EQ(lists.Encode(), "4;1;14;");
  EXPECT_EQ(lists.chosenSel, 2);

  // "←" from the last available position keeps the last entry selected.
  MethodLists two;
  two.Build("", "甲;乙;");
  two.availableSel = 1;
  two.Choose();
  EXPECT_EQ(two.available, std::vector<std::string>{"甲"});
  // Taking the entry at index 1 leaves one name, so the selection has to step back to 0 to stay in
  // range.
  EXPECT_EQ(two.availableSel, 0);
  two.Remove();
  EXPECT_EQ(two.available, (std::vector<std::string>{"甲", "乙"}));
  // The returned name goes behind the one still there and becomes the selected entry.
  EXPECT_EQ(two.availableSel, 1);
  EXPECT_TRUE(two.chosen.empty());
  // A name outside the catalogue is stored as it stands.
  two.Choose();
  EXPECT_EQ(two.Encode(), "乙;");

  struct Case {
    std::vector<std::string> chosen;
    // "↑" needs an entry above the selected one and "↓" an entry below it. One entry therefore
    // allows neither, and of two entries the first can only go down and the second only up.
    int sel;
    bool choose, remove, up, down;
  } cases[] = {
      {{}, -1, true, false, false, false},
      {{"对手分"}, 0, true, true, false, false},
      {{"对手分", "小分"}, 0, true, true, false, true},
      {{"对手分", "小分"}, 1, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.size() * 10 + c.sel);
    MethodLists l;
    l.available = {"直胜"};
    l.availableSel = 0;
    l.chosen = c.chosen;
    l.chosenSel = c.sel;
    MethodLists::Arrows a = l.ArrowStates();
    EXPECT_EQ(a.choose, c.choose);
    EXPECT_EQ(a.remove, c.remove);
    EXPECT_EQ(a.up, c.up);
    EXPECT_EQ(a.down, c.down);
  }
  // Empty lists must cope with being asked: no arrow to choose, and empty text when encoded.
  MethodLists none;
  EXPECT_FALSE(none.ArrowStates().choose);
  EXPECT_EQ(none.Encode(), "");
}
