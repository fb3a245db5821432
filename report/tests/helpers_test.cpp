// The shared report helpers against their worked examples.
#include <gtest/gtest.h>

#include <json/json.h>

#include "matchedit/MainDataSever.h"
#include "matchedit/listex.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "report/ReportDlgBase.h"
#include "report/helpers.h"

namespace {

// A run of zeros between digits is read as a single 零, as in 1005. A leading ten drops its 一, so
// 10 is 十, yet 110 keeps it as 一百一十. Zero and negative numbers give an empty text.
TEST(FormatChineseNumberTest, WorkedExamples) {
  const struct {
    int n;
    const char* text;
  } cases[] = {
      {5, "五"},           {10, "十"},           {15, "十五"},
      {110, "一百一十"},   {1005, "一千零五"},   {1010, "一千零一十"},
      {10000, "一万"},     {10005, "一万零五"},  {10010, "一万零十"},
      {12345, "一万二千三百四十五"},            {100000000, "一亿"},
      {100000005, "一亿零五"},                  {100010000, "一亿零一万"},
      {20304, "二万零三百零四"},                {0, ""},
      {-7, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatChineseNumber(c.n), c.text) << c.n;
}

struct DpList {
  // Owns its rows: Add appends at the tail, so the chain keeps the order of the calls, and the
  // destructor frees it.
  structDp *head = nullptr, *tail = nullptr;
  ~DpList() { FreeChain(head, tail); }
  structDp* Add(int bound) {
    auto* d = new structDp;
    d->DP = bound;
    LinkTail(head, tail, d);
    return d;
  }
};

// With bounds 3, 10 and 25, a difference of 4 passes over 3 and lands on 10, while 3 itself still
// belongs to the first row. 999 exceeds every bound and falls back to the last row. An empty list
// gives null.
TEST(FindRatingIniTest, FirstBoundAtLeastTheDifferenceElseTheLastRow) {
  DpList l;
  EXPECT_EQ(FindRatingIni(5, l.head), nullptr);
  structDp* a = l.Add(3);
  structDp* b = l.Add(10);
  structDp* c = l.Add(25);
  EXPECT_EQ(FindRatingIni(0, l.head), a);
  EXPECT_EQ(FindRatingIni(3, l.head), a);
  EXPECT_EQ(FindRatingIni(4, l.head), b);
  EXPECT_EQ(FindRatingIni(25, l.head), c);
  EXPECT_EQ(FindRatingIni(999, l.head), c);
}

// A team record whose members sit at the given tables in round 2 (0 gives a
// member without a record of that round).
struct Team {
  player team;
  // Owns the players; team refers to them by plain pointers only.
  std::vector<std::unique_ptr<player>> members;
  explicit Team(std::initializer_list<int> seats) {
    team.name = "甲队";
    team.number = 2;
    int i = 0;
    for (int seat : seats) {
      auto m = std::make_unique<player>();
      // Names follow the order of the seats given, and a seat of 0 uses up a number too: {0, 3}
      // makes m1 without a record and m2 at table 3.
      m->name = "m" + std::to_string(++i);
      m->troop = "甲队";
      if (seat != 0) {
        auto* r = new Rival;
        r->Bout = 2;
        r->Seat = seat;
        m->AppendRival(r);
      }
      team.AppendMember(m.get());
      members.push_back(std::move(m));
    }
  }
  // Runs before the vector frees the players, so the team never holds pointers to destroyed
  // members.
  ~Team() { team.ClearMembers(); }
};

// Writes the chain as text, with a star after a member whose entry has no record of the round, for
// example "m3 m1* ".
std::string Names(diskplaer* chain) {
  std::string out;
  for (diskplaer* d = chain; d; d = d->next) out += d->pPlayer->name + (d->pRival ? "" : "*") + " ";
  return out;
}

// Members at the same table keep their team order: seats 2, 2, 1 give m3 m1 m2. Those without a
// record come last, also in team order.
TEST(ChainPlayersBySeatTest, SeatOrderThenMembersWithoutARecord) {
  const struct {
    std::initializer_list<int> seats;
    const char* chain;
  } cases[] = {
      {{3, 1, 2}, "m2 m3 m1 "},
      {{0, 3, 1, 2}, "m3 m4 m2 m1* "},
      {{2, 2, 1}, "m3 m1 m2 "},
      {{0, 2, 0, 1}, "m4 m2 m1* m3* "},
  };
  for (const auto& c : cases) {
    Team t(c.seats);
    diskplaer* chain = ChainPlayersBySeat(&t.team, 2);
    EXPECT_EQ(Names(chain), c.chain);
    // The back links mirror the forward ones.
    diskplaer* last = chain;
    while (last && last->next) {
      EXPECT_EQ(last->next->prev, last);
      last = last->next;
    }
    // Frees the chain's entries only; the players still belong to the Team.
    FreeSeatChain(chain);
  }
}

// The letters come from the team's number and the digit from the member's place, counted from 1:
// the third member of team 2 is B3. The team is found by the player's troop name, and a player
// whose troop matches no team gets the plain number.
TEST(PlayerNumberLabelTest, TeamLettersAndPlaceOrTheOwnNumber) {
  Team a({1, 2, 3});
  player other;
  other.name = "乙队";
  other.number = 27;
  a.team.next = &other;
  player stranger;
  stranger.troop = "丙队";
  stranger.number = 41;
  player late;
  late.troop = "乙队";

  EXPECT_EQ(PlayerNumberLabel(&a.team, a.members[2].get()), "B3");
  EXPECT_EQ(PlayerNumberLabel(&a.team, &stranger), "41");
  // Past Z the letters go on as spreadsheet columns do; a player missing
  // from its team's members takes the member count.
  EXPECT_EQ(PlayerNumberLabel(&a.team, &late), "AA0");
  // The index of the list gives the same labels; of two teams of one name
  // the first counts.
  player twin;
  twin.name = "乙队";
  twin.number = 5;
  other.next = &twin;
  // Built once the twin is linked, so it sees both teams of that name. Taking the second one,
  // number 5, would give E0 instead of AA0.
  const TeamLabelIndex index(&a.team);
  for (player* p : {a.members[2].get(), &stranger, &late, a.members[0].get()})
    EXPECT_EQ(index.Label(p), PlayerNumberLabel(&a.team, p)) << p->number;
  EXPECT_EQ(index.Label(&late), "AA0");
  // Unlinks the twin, which is destroyed before the team that points to it; the same is done for
  // the other team at the end.
  other.next = nullptr;
  // There is no zero letter, so the carry comes after Z: 52 is 26 + 26 and gives AZ, 702 is 26 *
  // 26 + 26 and gives ZZ, and 703 starts the three-letter labels.
  const struct {
    int number;
    const char* label;
  } letters[] = {{1, "A1"}, {26, "Z1"}, {27, "AA1"}, {28, "AB1"}, {52, "AZ1"}, {53, "BA1"}, {702, "ZZ1"}, {703, "AAA1"}};
  for (const auto& l : letters) {
    a.team.number = l.number;
    EXPECT_EQ(PlayerNumberLabel(&a.team, a.members[0].get()), l.label) << l.number;
  }
  a.team.next = nullptr;
}

struct Grades {
  // Holds two separate chains, the grade bands and the rating levels, and frees both.
  stuctGrade *head = nullptr, *tail = nullptr;
  rating_ini *rh = nullptr, *rt = nullptr;
  ~Grades() {
    FreeChain(head, tail);
    FreeChain(rh, rt);
  }
  // The threshold is the band's upper bound, so bands have to be added in ascending order. A step
  // other than 0 asks for a move up from the player's own level.
  void Band(const char* title, float threshold, short step = 0) {
    auto* g = new stuctGrade;
    g->title = title;
    g->compositor = threshold;
    g->increment = step;
    LinkTail(head, tail, g);
  }
  void Level(const char* name, int value) {
    auto* r = new rating_ini;
    r->Name = name;
    r->Value = value;
    r->Category = 15;
    LinkTail(rh, rt, r);
  }
};

// The first band whose bound is not below the value wins: 60 is still 三级 and 60.5 is already 二级. A
// value above the last bound gets no title, unlike FindRatingIni, which falls back to the last
// row.
TEST(GradeTitleTest, AscendingBandsFromTheFirstBound) {
  Grades g;
  g.Band("三级", 60);
  g.Band("二级", 80);
  player p;
  const struct {
    float value;
    const char* title;
  } cases[] = {{0, "三级"}, {60, "三级"}, {60.5f, "二级"}, {80, "二级"}, {81, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(GradeTitle(g.head, c.value, 0, false, &p, nullptr, 0, nullptr, ""), c.title) << c.value;
}

// With a step of 1 the title depends on the player's present level: 二级 moves on to 一级. From 一级 no
// further level exists, so the step itself is written out as "原等级+1".
TEST(GradeTitleTest, LevelStepFromThePlayersLevel) {
  Grades g;
  g.Band("", 100, 1);
  g.Level("三级", 1);
  g.Level("二级", 2);
  g.Level("一级", 3);
  player p;
  p.RRating = "二级";
  EXPECT_EQ(GradeTitle(g.head, 50, 0, false, &p, g.rh, 0, nullptr, ""), "一级");
  p.RRating = "一级";
  EXPECT_EQ(GradeTitle(g.head, 50, 0, false, &p, g.rh, 0, nullptr, ""), "原等级+1");
}

TEST(JsonEscapeTest, EscapesAndStaysValidJson) {
  const struct {
    // The case with the byte 1 is written as two adjacent literals, because a b right after \x01
    // would be read as another hex digit.
    std::string in, out;
  } cases[] = {
      {"a\"b", "a\\\"b"},
      {"a\\b", "a\\\\b"},
      {"{x}", "x"},
      {"  a/b\t ", "a\\/b"},
      {"l1\nl2\rx", "l1\\nl2\\rx"},
      {std::string("a\x01" "b"), "a\\u0001b"},
      {std::string("\x1f"), "\\u001f"},
      {"象棋", "象棋"},
  };
  for (const auto& c : cases) {
    const std::string e = JsonEscape(c.in);
    EXPECT_EQ(e, c.out) << c.in;
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    // The escaped text carries no quotes of its own; adding them makes a complete JSON string that
    // the parser accepts as a document.
    const std::string doc = "\"" + e + "\"";
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(doc.data(), doc.data() + doc.size(), &v, &errs)) << c.in << ": " << errs;
  }
}

// Each forbidden character becomes one underscore, while dots and blanks are cut from the ends
// only. A name made of nothing else ends up empty.
TEST(SanitizeFileNameTest, ForbiddenCharactersAndTrimmedEnds) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {" a:b. ", "a_b"},
      {"a\\b/c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"..象棋:公开赛..", "象棋_公开赛"},
      {" . ", ""},
      {"全国赛(男子组)", "全国赛(男子组)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeFileName(c.in), c.out) << c.in;
}

// The output is replaced, not extended: "old" is gone after the first call, and an empty input
// leaves an empty list.
TEST(SplitStringTest, EmptyPiecesDropped) {
  std::vector<std::string> out{"old"};
  SplitString(out, "a,,b,", ',');
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  SplitString(out, "", ',');
  EXPECT_TRUE(out.empty());
}

// The report folder as the settings leave it: a folder cleared in the
// settings dialog (an empty key) or never read exports into the documents
// folder, never into the file system's root; a folder named stays.
TEST(ReportExportFolderTest, AnEmptySettingExportsIntoTheDocumentsFolder) {
  const std::string docs = GetDocumentsDir();
  const struct {
    const char* stored;  // the settings file's ReportSavePath; null: no key
    std::string folder;
  } cases[] = {
      {nullptr, docs},
      {"", docs},
      {"/data/报表 2", "/data/报表 2"},
      {"/data/报表 2/", "/data/报表 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(none)");
    // Removes what the previous case stored, so the case with a null value really runs without the
    // key.
    std::remove(CMainDataSever::SettingsFile().c_str());
    if (c.stored) {
      ASSERT_TRUE(WritePrivateProfileString("SysParameter", "ReportSavePath", c.stored, CMainDataSever::SettingsFile()));
    }
    // A new object for each case, since the folder is taken over from the settings by initdat.
    CMainDataSever m;
    m.initdat();
    // A trailing slash is dropped, so both spellings of the named folder give the same result.
    EXPECT_EQ(ReportExportFolder(&m), c.folder);
  }
  // The other tests of this process read the settings as they were.
  std::remove(CMainDataSever::SettingsFile().c_str());
  // Without initdat no setting has been read, and the documents folder is used just as it is for a
  // null pointer.
  CMainDataSever unread;
  EXPECT_EQ(ReportExportFolder(&unread), docs);
  EXPECT_EQ(ReportExportFolder(nullptr), docs);
}

}  // namespace
