/*
 * Tests the static text helpers of CDateBise, which need no open database: file names, quote
 * doubling, width conversion, group encoding and GUIDs. Lengths are counted in UTF-8 bytes, so
 * several cases check that multi-byte characters are neither split nor altered. Conversions that
 * have an inverse are checked by a round trip.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <thread>

#include "datastore/DateBise.h"
#include "platform/textcodec.h"

TEST(TestTextUtils, CreateFileName) {
  EXPECT_EQ(CDateBise::CreateFileName(""), "Untitled");
  // Only an empty input becomes Untitled; a name made of dots and spaces is trimmed to nothing, so
  // callers can still get an empty result.
  EXPECT_EQ(CDateBise::CreateFileName(" . .. "), "");
  EXPECT_EQ(CDateBise::CreateFileName("a/b:c"), "a_b_c");
  EXPECT_EQ(CDateBise::CreateFileName(" ..2024 \\*?\"<>| 赛.. "), "2024 _______ 赛");
  // 300 bytes: cut to 250, then trailing ".-_ " go.
  std::string longName = std::string(246, 'x') + "._- " + std::string(50, 'y');
  EXPECT_EQ(CDateBise::CreateFileName(longName), std::string(246, 'x'));
  // Chinese text is cut between characters (3 bytes each in UTF-8).
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "赛";
  const std::string cut = CDateBise::CreateFileName(chinese);
  // 250 / 3 leaves 83 whole characters, and 83 * 3 = 249 bytes.
  EXPECT_EQ(cut.size(), 249u);
  EXPECT_TRUE(pf::IsValidUtf8(cut));
}

TEST(TestTextUtils, StrRemovDoublesQuotes) {
  EXPECT_EQ(CDateBise::StrRemov(""), "");
  EXPECT_EQ(CDateBise::StrRemov("O'Brien"), "O''Brien");
  // Quotes that already form a pair are doubled again, so applying this twice changes the text
  // twice.
  EXPECT_EQ(CDateBise::StrRemov("''"), "''''");
}

TEST(TestTextUtils, FullAndHalfWidthFollowTheGbkForms) {
  const std::string full = CDateBise::dbc_to_sbc("A 1");
  std::string gbk;
  ASSERT_TRUE(pf::Utf8ToGbk(full, gbk));
  // 'A' is 0x41 and becomes A3 C1, its low byte raised by 0x80. The space is the exception and
  // maps to A1 A1.
  EXPECT_EQ(gbk, "\xA3\xC1\xA1\xA1\xA3\xB1");
  EXPECT_EQ(CDateBise::sbc_to_dbc(full), "A 1");
  // Chinese characters and control bytes stay as they are.
  EXPECT_EQ(CDateBise::sbc_to_dbc("张\t三"), "张\t三");
  EXPECT_EQ(CDateBise::dbc_to_sbc("张\n"), "张\n");
  const std::string mixed = CDateBise::dbc_to_sbc("Ab,9");
  EXPECT_EQ(CDateBise::sbc_to_dbc("中" + mixed + "国"), "中Ab,9国");
}

TEST(TestTextUtils, GroupEncodingSizesAndRoundTrip) {
  for (const std::string s : {"a", "ab", "abc"}) {
    const std::string e = CDateBise::base64encode(s, 0);
    ASSERT_EQ(e.size(), 4u);
    const size_t pads = std::count(e.begin(), e.end(), '=');
    EXPECT_EQ(pads, 3 - s.size());
    EXPECT_EQ(CDateBise::base64decode(e, 0), s);
  }
  EXPECT_NE(CDateBise::base64encode("abc"), "YWJj");  // not the standard alphabet
  // The lengths 9, 11 and 100 leave remainders 0, 2 and 1 when divided by 3, so each kind of last
  // group occurs.
  for (const std::string& s : {std::string("张三丰"), std::string("O'Neil 1999"), std::string(100, 'z')})
    EXPECT_EQ(CDateBise::base64decode(CDateBise::base64encode(s)), s);
  EXPECT_EQ(CDateBise::base64encode(""), "");
}

TEST(TestTextUtils, GuidsAreFreshUpperCaseValuesOnEveryThread) {
  auto shaped = [](const std::string& g) {
    if (g.size() != 36) return false;
    for (size_t i = 0; i < g.size(); ++i) {
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash != (g[i] == '-')) return false;
      if (!dash && !std::isdigit(static_cast<unsigned char>(g[i])) && (g[i] < 'A' || g[i] > 'F')) return false;
    }
    return true;
  };
  // Sized before the threads start, so each one appends to its own vector and no lock is needed.
  std::vector<std::vector<std::string>> made(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < 500; ++i) made[t].push_back(CDateBise::newGUID());
    });
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& v : made)
    for (const auto& g : v) {
      EXPECT_TRUE(shaped(g)) << g;
      all.insert(g);
    }
  // The set drops duplicates, so 4 * 500 = 2000 entries means no GUID was repeated within or
  // across threads.
  EXPECT_EQ(all.size(), 2000u);
}
