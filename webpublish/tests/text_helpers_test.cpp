/*
 * Checks the text conversions that prepare records for the platform, and the team ranking lists.
 * The text tests run tables of input and expected output through one function each, and the
 * control-character check reads the result back with a strict JSON reader. The ranking test builds
 * linked buckets by hand, lets BuildTeamRanking work on them, and compares a printed form that
 * also checks the counts and back links. The lists are built from raw pointers, so a test has to
 * free or unhook them itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <json/json.h>
#include <memory>

#include "matchedit/records.h"
#include "webpublish/TextHelpers.h"

namespace {

TEST(TextHelpers, CleanRecordField) {
  // A run of CR LF pairs becomes one <br>, while a lone LF becomes a backslash and an n. Quotes,
  // backslashes and slashes gain a backslash: the two characters \" come out as four.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {" a,b ", "a b"},
      {"a=b&c?d;e", "a b c d e"},
      {"x\r\n\r\ny", "x<br>y"},
      {"x\r\ny\nz", "x<br>y\\nz"},
      {"{a}", "a"},
      {"\\\"", "\\\\\\\""},
      {"1/2", "1\\/2"},
      {"a\tb", "a\\tb"},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanRecordField(c.in), c.out) << c.in;

  // Every control character comes out as valid JSON text standing for
  // itself, as a name holding one ("_x000B_" in a workbook) must reach the
  // platform.
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (int c = 1; c < 0x20; ++c) {
    // The control character stands between two letters because blanks at the ends are trimmed, as
    // the first table shows.
    const std::string text = std::string("张") + char(c) + "三";
    const std::string doc = "{\"name\":\"" + CleanRecordField(text) + "\"}";
    Json::Value v;
    std::string error;
    ASSERT_TRUE(reader->parse(doc.data(), doc.data() + doc.size(), &v, &error)) << c << ": " << error;
    EXPECT_EQ(v["name"].asString(), text) << c;
  }
}

TEST(TextHelpers, ParseDateTimeText) {
  struct Case {
    const char* in;
    unsigned short f[6];
  } cases[] = {
      {"2024/5/1 9:30:15", {2024, 5, 1, 9, 30, 15}},
      {"2024-05-01", {2024, 5, 1, 0, 0, 0}},
      {"2024-12-31 23:59:58", {2024, 12, 31, 23, 59, 58}},
      {"nonsense", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SYSTEMTIME t;
    t.wDayOfWeek = 3;
    t.wMilliseconds = 9;
    // Text that is no date also returns 1, with the six fields zero, so a caller has to look at
    // the fields. The weekday and milliseconds keep the 3 and 9 set beforehand.
    ASSERT_EQ(ParseDateTimeText(c.in, &t), 1);
    const unsigned short got[6] = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.f[i]) << c.in << " field " << i;
    EXPECT_EQ(t.wDayOfWeek, 3);
    EXPECT_EQ(t.wMilliseconds, 9);
  }
  EXPECT_EQ(ParseDateTimeText(nullptr, nullptr), 0);
}

TEST(TextHelpers, FullWidthAndWideCharacters) {
  struct Case {
    const char* in;
    const char* out;
    int wide;
  } cases[] = {
      {"ＡＢ１", "AB1", 1},
      {"张　三", "张 三", 1},
      {"（１２）", "(12)", 1},
      {"abc", "abc", 0},
      {"丂", "丂", 0},  // a GBK character whose bytes are both below 0xA0
  };
  for (const auto& c : cases) {
    char buf[64];
    const char* end = FullWidthToAscii(c.in, buf);
    EXPECT_STREQ(buf, c.out) << c.in;
    EXPECT_EQ(end, c.in + std::strlen(c.in)) << c.in;
    EXPECT_EQ(HasWideChar(c.in), c.wide) << c.in;
  }
  // A character cut at the end of the text stops at the zero.
  char cut[8] = {'a', char(0xEF), char(0xBC), 0}, out[8];
  EXPECT_EQ(FullWidthToAscii(cut, out), cut + 3);
  EXPECT_STREQ(out, cut);
}

TEST(TextHelpers, StripBlanksAndJoinUnitNames) {
  std::string s = " a b  c ";
  EXPECT_EQ(StripBlanks(s), "abc");

  SysParameter event;
  Event_partner p[3];
  p[0].name = "甲";
  p[0].iType = 2;
  p[1].name = "乙";
  p[1].iType = 3;
  p[2].name = "丙";
  p[2].iType = 2;
  for (auto& x : p) LinkTail(event.PartnerHead, event.PartnerTail, &x);
  Event_commission c;
  c.name = "丁";
  c.iType = 2;
  LinkTail(event.CommissionHead, event.CommissionTail, &c);
  EXPECT_EQ(JoinUnitNames(&event, 2, UnitList::Partner), "甲,丙");
  EXPECT_EQ(JoinUnitNames(&event, 2, UnitList::Committee), "丁");
  EXPECT_EQ(JoinUnitNames(&event, 9, UnitList::Partner), "");
  EXPECT_EQ(JoinUnitNames(nullptr, 2, UnitList::Partner), "");
  // The nodes are locals that are destroyed before event, so both lists are emptied first.
  event.PartnerHead = event.PartnerTail = nullptr;
  event.CommissionHead = event.CommissionTail = nullptr;
}

// The buckets as (value, names...) from `head` on.
std::vector<std::string> Dump(TeamBucket* head) {
  std::vector<std::string> out;
  for (TeamBucket* b = head; b; b = b->next) {
    std::string s = std::to_string(int(b->value)) + ":";
    int n = 0;
    for (TeamEntry* e = b->first; e; e = e->next, ++n) s += e->name;
    EXPECT_EQ(n, b->count);
    if (b->next) { EXPECT_EQ(b->next->prev, b); }
    out.push_back(s);
  }
  return out;
}

TeamBucket* Bucket(float value, std::initializer_list<const char*> names) {
  auto* b = new TeamBucket;
  b->value = value;
  for (const char* n : names) {
    auto* e = new TeamEntry;
    e->name = n;
    e->value = value;
    e->prev = b->last;
    if (b->last) b->last->next = e; else b->first = e;
    b->last = e;
    ++b->count;
  }
  return b;
}

void FreeAll(TeamBucket* b) {
  while (b) {
    for (TeamEntry* e = b->first; e;) {
      // The next pointer is read before the delete, since the entry cannot be read afterwards.
      TeamEntry* n = e->next;
      delete e;
      e = n;
    }
    TeamBucket* n = b->next;
    delete b;
    b = n;
  }
}

TEST(TextHelpers, BuildTeamRankingKeepsTiedTeamsTogether) {
  // The head bucket keeps its storage; a middle one is replaced in place.
  TeamBucket* head = Bucket(10, {"A", "B"});
  TeamBucket* mid = Bucket(8, {"C", "D", "E"});
  TeamBucket* tail = Bucket(6, {"F"});
  head->next = mid;
  mid->prev = head;
  mid->next = tail;
  tail->prev = mid;
  BuildTeamRanking(head, mid, 1);
  EXPECT_EQ(Dump(head), (std::vector<std::string>{"10:AB", "8:CDE", "6:F"}));
  BuildTeamRanking(mid, tail, 2);
  EXPECT_EQ(Dump(head), (std::vector<std::string>{"10:AB", "8:CDE", "6:F"}));
  // Freed by walking from the head, as the ranking may have replaced buckets built above.
  FreeAll(head);
}

}  // namespace
