/*
 * Checks that number formatting and parsing keep a decimal point whatever the process locale, plus
 * edge cases of %g notation, integer parsing and long output.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/format.h"

TEST(Format, IgnoresCommaDecimalLocale) {
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!set) GTEST_SKIP() << "de_DE.UTF-8 locale is not installed";
  char check[32];
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5");  // the process locale really uses a comma
  EXPECT_EQ(pf::FormatG(1.5), "1.5");
  // 2.125 is exact in binary, so the tie rounds to even; 1.05 is stored slightly above its decimal
  // value and rounds up.
  EXPECT_EQ(pf::FormatFixed(2.125, 2), "2.12");
  EXPECT_EQ(pf::FormatFixed(1.05, 1), "1.1");
  EXPECT_EQ(pf::Format("%g;%.2f;%d", 0.1, 3.0, 7), "0.1;3.00;7");
  EXPECT_DOUBLE_EQ(pf::ParseDouble(" 2127.5abc"), 2127.5);
  EXPECT_DOUBLE_EQ(pf::ParseDouble("1,5"), 1.0);
  // The locale is process-wide, so later tests would inherit the comma.
  std::setlocale(LC_ALL, "C");
}

TEST(Format, CasesOfG) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"}, {-0.5, "-0.5"}, {1e7, "1e+07"}, {123456, "123456"}, {2127.5, "2127.5"}, {1.0 / 3, "0.333333"}};
  for (auto& [v, s] : cases) EXPECT_EQ(pf::FormatG(v), s);
  EXPECT_EQ(pf::ParseInt("  -42x"), -42);
  EXPECT_EQ(pf::ParseInt("x"), 0);
  EXPECT_EQ(pf::Format("%s", std::string(1000, 'a').c_str()).size(), 1000u);
}
