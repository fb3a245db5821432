// The shipped reference tables: level titles, the rating list, the
// rating-difference table, the team-match scoring forms, and grade titles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "matchedit/MainDataSever.h"
#include "matchedit/levels.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "test_support.h"

namespace {

const std::string kData = LEVELS_TEST_DATA;

void writeFile(const std::string& path, const std::string& text) {
  ASSERT_TRUE(pf::WriteFileAtomic(path, text));
}

// Works for every node type with a next pointer. The vector holds the list's own nodes, not
// copies, so it must not be used after the list is freed or loaded again.
template <class T>
std::vector<T*> items(T* head) {
  std::vector<T*> v;
  for (T* p = head; p; p = p->next) v.push_back(p);
  return v;
}

// Points the program folder at a fresh folder for one test.
class ProgramDir {
 public:
  // dir_ is set in the initializer list because the environment variable takes its value from it.
  // The destructor removes the variable, so later tests see the default program folder again.
  ProgramDir() : dir_(pf::test::MakeTempDir("prog")) { setenv("TAVRIX_PROGRAM_DIR", dir_.c_str(), 1); }
  ~ProgramDir() { unsetenv("TAVRIX_PROGRAM_DIR"); }
  std::string File(const std::string& name) const { return pf::JoinPath(dir_, name); }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// ---- LevelNam.ini ----

TEST(LevelTable, LoadsUpToTheFirstGapAndFindsExactTitles) {
  // Both ends must start as null: the loader replaces whatever list they hold.
  structLevel* head = nullptr;
  structLevel* tail = nullptr;
  int maxRzs = levels::LoadLevelFile(kData + "/LevelNam.ini", head, tail);
  EXPECT_EQ(maxRzs, 5);
  auto v = items(head);
  ASSERT_EQ(v.size(), 3u);  // [ID5] after the gap at [ID4] is not read
  EXPECT_EQ(v[0]->ID, 1);
  EXPECT_EQ(v[0]->Title, "1段");
  EXPECT_EQ(v[1]->Mark, 27);
  EXPECT_EQ(v[2]->Mark, 0);  // missing Mark
  EXPECT_EQ(tail, v[2]);
  EXPECT_EQ(v[2]->prev, v[1]);

  EXPECT_EQ(levels::FindLevelIn(head, "2段"), v[1]);
  // The trailing blank counts. Titles are compared whole, without trimming.
  EXPECT_EQ(levels::FindLevelIn(head, "2段 "), nullptr);

  // Reloading replaces the list; a missing file empties it.
  EXPECT_EQ(levels::LoadLevelFile(kData + "/none.ini", head, tail), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
}

TEST(LevelTable, FindIsCaseSensitive) {
  structLevel* head = nullptr;
  structLevel* tail = nullptr;
  std::string dir = pf::test::MakeTempDir();
  // Latin letters are used because Chinese titles have no case to tell apart.
  writeFile(dir + "/l.ini", "[ID1]\nTitle=Pro 1d\nMark=3\n");
  levels::LoadLevelFile(dir + "/l.ini", head, tail);
  EXPECT_NE(levels::FindLevelIn(head, "Pro 1d"), nullptr);
  EXPECT_EQ(levels::FindLevelIn(head, "pro 1D"), nullptr);
  levels::FreeLevels(head, tail);
}

TEST(LevelTable, ShippedTableHasGoAndChessTitles) {
  structLevel* head = nullptr;
  structLevel* tail = nullptr;
  // No override is set here, so this reads the table that ships with the program.
  int maxRzs = levels::LoadLevelFile(pf::JoinPath(GetProgramDir(), "LevelNam.ini"), head, tail);
  EXPECT_EQ(maxRzs, 9);
  structLevel* k1 = levels::FindLevelIn(head, "1级");
  structLevel* d1 = levels::FindLevelIn(head, "业余1段");
  structLevel* d3 = levels::FindLevelIn(head, "业余3段");
  ASSERT_TRUE(k1 && d1 && d3);
  // Level differences are taken as differences of marks: 1级 and 业余1段 must be neighbours, and 业余1段
  // to 业余3段 must come to 2.
  EXPECT_EQ(d1->Mark - k1->Mark, 1);
  EXPECT_EQ(d3->Mark - d1->Mark, 2);  // two handicap stones
  EXPECT_NE(levels::FindLevelIn(head, "棋协大师"), nullptr);
  // IDs run from 1 without gaps.
  int n = 0;
  // n counts the nodes as they are visited, so a skipped, repeated or misplaced ID fails at its
  // own position.
  for (structLevel* p = head; p; p = p->next) EXPECT_EQ(p->ID, ++n);
  levels::FreeLevels(head, tail);
}

TEST(LevelTable, MarksGoToTheUserCopyAndReadersPreferIt) {
  ProgramDir prog;
  std::string shipped;
  ASSERT_TRUE(pf::ReadWholeFile(kData + "/LevelNam.ini", shipped));
  writeFile(prog.File("LevelNam.ini"), shipped);
  // With no user copy present, the read path must fall back to the program folder. The same call
  // is repeated after saving, when it must name the user copy.
  std::remove(levels::LevelNamUserPath().c_str());
  EXPECT_EQ(levels::LevelNamReadPath(), prog.File("LevelNam.ini"));

  structLevel* head = nullptr;
  structLevel* tail = nullptr;
  levels::LoadLevelFile(levels::LevelNamReadPath(), head, tail);
  // Both fields of the second row are changed in memory, but only the mark may reach the file.
  head->next->Mark = -4;
  head->next->Title = "renamed";  // titles are never written
  std::string err;
  ASSERT_TRUE(levels::SaveLevelMarks(0, head, &err)) << err;

  std::string after;
  ASSERT_TRUE(pf::ReadWholeFile(prog.File("LevelNam.ini"), after));
  EXPECT_EQ(after, shipped);  // the shipped table stays as it was
  EXPECT_EQ(levels::LevelNamReadPath(), levels::LevelNamUserPath());

  structLevel* h2 = nullptr;
  structLevel* t2 = nullptr;
  // Here 0 is the saved cap. A missing file would also return 0, and the three rows checked next
  // rule that out.
  EXPECT_EQ(levels::LoadLevelFile(levels::LevelNamReadPath(), h2, t2), 0);
  auto v = items(h2);
  ASSERT_EQ(v.size(), 3u);
  // The user copy is a complete table with the original titles, so a reader needs nothing from the
  // shipped file.
  EXPECT_EQ(v[1]->Title, "2段");
  EXPECT_EQ(v[1]->Mark, -4);
  // The default is the empty text, so this proves that the key was written as 0 and is not simply
  // absent.
  EXPECT_EQ(GetPrivateProfileString("Main", "MaxRzs", "", levels::LevelNamUserPath()), "0");
  levels::FreeLevels(head, tail);
  levels::FreeLevels(h2, t2);
  std::remove(levels::LevelNamUserPath().c_str());
}

// ---- rating.ini ----

TEST(RatingList, ReadsClosedLinesOnlyAndKeepsUtf8Names) {
  rating_ini* head = nullptr;
  rating_ini* tail = nullptr;
  levels::LoadRatingFile(kData + "/rating.ini", head, tail);
  auto v = items(head);
  ASSERT_EQ(v.size(), 6u);  // the last line has no "\n"
  EXPECT_EQ(v[0]->ID, 101);
  EXPECT_EQ(v[0]->Value, 1500);
  EXPECT_EQ(v[0]->Name, "业余1段");
  EXPECT_EQ(v[0]->Category, 15);  // "15\r"
  EXPECT_EQ(v[5]->Name, "一级棋士");  // trimmed; a fifth field is ignored
  EXPECT_EQ(v[5]->Category, 13);
  EXPECT_EQ(tail, v[5]);
  levels::FreeRatings(head, tail);
  EXPECT_EQ(head, nullptr);
}

TEST(RatingList, MalformedOrBlankLineEndsTheTable) {
  rating_ini* head = nullptr;
  rating_ini* tail = nullptr;
  // count is the number of rows read before the parser stops. In the first case the blank line
  // ends the table, so the well-formed row after it is not reached and the count is 1.
  struct Case {
    const char* text;
    size_t count;
  } cases[] = {
      {"1,10,a,15\n\n2,20,b,15\n", 1u},
      {"1,10,a,15\n2,20,,15\n3,30,c,15\n", 1u},  // an empty field is dropped: 3 fields
      {"1,10,a,15\n2,20,b,15\n", 2u},
      {"", 0u},
  };
  for (const Case& c : cases) {
    // The same two pointers serve all cases. Each call replaces the list, so rows do not add up
    // from one case to the next.
    levels::ParseRatingText(c.text, head, tail);
    EXPECT_EQ(items(head).size(), c.count) << c.text;
  }
  // A byte order mark in front of the first number must be skipped or the ID would not read as 9.
  // The literal is split because a hex escape takes in every hex digit after it, and the 9 would
  // become part of it.
  levels::ParseRatingText("\xEF\xBB\xBF" "9,10,a,15\n", head, tail);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->ID, 9);
  // A name in GBK bytes is converted, not kept broken.
  levels::ParseRatingText("7,1,\xD2\xB5\xD3\xE0,15\n", head, tail);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->Name, "业余");
  levels::FreeRatings(head, tail);
}

TEST(RatingList, FindByTitle) {
  rating_ini* head = nullptr;
  rating_ini* tail = nullptr;
  // 业余1段 is listed twice, in categories 15 and 13, so the result shows whether the category or the
  // list order decided.
  levels::ParseRatingText(
      "1,10,业余1段,15\n2,20,二级棋士,13\n3,30,业余1段,13\n4,40,段,15\n5,50,AB,15\n", head, tail);
  auto v = items(head);
  // Exact: the category of the type decides; type 9 searches category 15.
  EXPECT_EQ(levels::FindRating(head, " 业余1段 ", 9, false), v[0]);
  // Type 1 means category 13, so the first row with this name is passed over for the third.
  EXPECT_EQ(levels::FindRating(head, "业余1段", 1, false), v[2]);
  // Type 2 means category 17, which has no row here. An exact search does not fall back to another
  // category.
  EXPECT_EQ(levels::FindRating(head, "业余1段", 2, false), nullptr);
  // Partial: the name inside the title after its first character, any category.
  EXPECT_EQ(levels::FindRating(head, "男子二级棋士", 1, true), v[1]);
  EXPECT_EQ(levels::FindRating(head, "二级棋士", 1, true), nullptr);  // only at the start
  // Type 1 would pick the third row in an exact search. The partial search ignores the category,
  // so the first row in list order wins.
  EXPECT_EQ(levels::FindRating(head, "x业余1段", 1, true), v[0]);
  // Two GBK bytes (one character) is too short, three bytes is enough.
  EXPECT_EQ(levels::FindRating(head, "段", 1, true), nullptr);
  EXPECT_EQ(levels::FindRating(head, "xAB", 1, true), v[4]);
  EXPECT_EQ(levels::FindRating(head, "AB", 1, true), nullptr);
  // Characters, not bytes: "段" inside "业余" never matches mid-character.
  EXPECT_EQ(levels::FindRating(head, "业余九段x", 1, true), v[3]);
  levels::FreeRatings(head, tail);
}

TEST(RatingList, CategoryOfRatingType) {
  // Pairs of type and category. Types outside 1 to 4, including 0 and negative ones, fall back to
  // 15.
  const int expect[][2] = {{1, 13}, {2, 17}, {3, 18}, {4, 19}, {0, 15}, {9, 15}, {-1, 15}};
  for (auto& e : expect) EXPECT_EQ(GetRatingCategory(e[0]), e[1]) << e[0];
}

// ---- DpformNam_WQ.ini ----

TEST(DpTable, RowsDefaultsAndEnd) {
  std::string dir = pf::test::MakeTempDir();
  // The first row leaves W and N out to show their default of 1. The DP of -1 in ID3 ends the
  // table, so ID4 is not read although it is well formed, and two rows remain.
  writeFile(dir + "/dp.ini", "[ID1]\nDP=3\n\n[ID2]\nDP=10\nW=0.51\nN=0.49\n\n[ID3]\nDP=-1\n\n[ID4]\nDP=20\n");
  structDp* head = nullptr;
  structDp* tail = nullptr;
  levels::LoadDpFile(dir + "/dp.ini", head, tail);
  auto v = items(head);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0]->ID, 1);
  EXPECT_EQ(v[0]->DP, 3);
  EXPECT_FLOAT_EQ(v[0]->W, 1.0f);
  EXPECT_FLOAT_EQ(v[0]->N, 1.0f);
  EXPECT_FLOAT_EQ(v[1]->W, 0.51f);
  EXPECT_FLOAT_EQ(v[1]->N, 0.49f);

  levels::LoadDpFile(dir + "/missing.ini", head, tail);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
}

TEST(DpTable, ShippedTableRisesToCertainty) {
  structDp* head = nullptr;
  structDp* tail = nullptr;
  levels::LoadDpFile(pf::JoinPath(GetProgramDir(), "DpformNam_WQ.ini"), head, tail);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->DP, 3);
  EXPECT_FLOAT_EQ(head->W, 0.5f);
  // Starting at -1 lets any DP from 0 upwards pass as the first row.
  int lastDp = -1;
  float lastW = 0;
  for (structDp* p = head; p; p = p->next) {
    // DP must rise strictly, while W may stay level between rows. Together with the last row's W
    // of 1 this keeps the table monotonic up to certainty.
    EXPECT_GT(p->DP, lastDp);
    EXPECT_GE(p->W, lastW);
    // W and N are complementary shares. A tolerance is used because the sum of two rounded floats
    // need not be exactly 1.
    EXPECT_NEAR(p->W + p->N, 1.0f, 1e-6);
    lastDp = p->DP;
    lastW = p->W;
  }
  EXPECT_FLOAT_EQ(tail->W, 1.0f);
  levels::FreeDp(head, tail);
}

// ---- team-match scoring forms ----

TEST(PkScoreForm, MissingFilesGiveTheDefaults) {
  ProgramDir prog;
  stuctPk_ScoreGrade g;
  // Stale content is planted first so the test sees the loader reset it. The node is allocated
  // with new because the form owns its list and frees it on loading.
  g.ForfeitJs = 9;
  g.StandardHead = new stuctPk_Score;
  levels::LoadPkScoreForm(g, prog.Dir(), 1);
  EXPECT_EQ(g.StandardHead, nullptr);
  EXPECT_EQ(g.ToopScoreHead, nullptr);
  EXPECT_FLOAT_EQ(g.ForfeitToopScore, 1.5f);
  EXPECT_FLOAT_EQ(g.ForfeitScore, 12.0f);
  EXPECT_EQ(g.ForfeitJs, 0);
  EXPECT_FLOAT_EQ(g.ByeToopScore, 1.5f);
  EXPECT_FLOAT_EQ(g.ByeScore, 12.0f);
  EXPECT_EQ(g.ByeJs, 0);
}

TEST(PkScoreForm, IndexRowsAndByeDefaults) {
  ProgramDir prog;
  // The index maps form 2 to a file name; a form without a section of its own, such as 7 below,
  // uses the default file.
  writeFile(prog.File("PkScoreM.ini"), "[Form2]\nfile=Mine.ini\n");
  // An ordinal of -1 ends a list, so StandardID4 is not read and two standard rows remain. 65535
  // also counts as -1 after the cut to 16 bits, which leaves one ToopScore row.
  writeFile(prog.File("Mine.ini"),
            "[StandardID1]\nOrdinal=0\nVictory=10\nFail=10\n[StandardID2]\nOrdinal=1\n"
            "[StandardID3]\nOrdinal=-1\n[StandardID4]\nOrdinal=5\n"
            "[ToopScoreID1]\nOrdinal=65536\nVictory=2\nFail=0\n"  // low 16 bits: 0
            "[ToopScoreID2]\nOrdinal=65535\n"                      // low 16 bits: -1
            "[Forfeit]\nToopScore=2.5\nScore=15\nJs=3\n");
  // Written now but not read for form 2, whose index entry names another file. It has no rows,
  // only the two special sections.
  writeFile(prog.File("PkScore20.ini"), "[Forfeit]\nToopScore=0.25\n[Bye]\nScore=7\nJs=1\n");

  stuctPk_ScoreGrade g;
  levels::LoadPkScoreForm(g, prog.Dir(), 2);
  auto s = items(g.StandardHead);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0]->Ordinal, 0);
  EXPECT_FLOAT_EQ(s[0]->Victory, 10.0f);
  EXPECT_FLOAT_EQ(s[1]->Victory, 1.0f);  // defaults
  EXPECT_FLOAT_EQ(s[1]->Fail, 1.0f);
  EXPECT_EQ(s[1]->prev, s[0]);
  auto t = items(g.ToopScoreHead);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]->Ordinal, 0);
  EXPECT_FLOAT_EQ(g.ForfeitToopScore, 2.5f);
  EXPECT_FLOAT_EQ(g.ForfeitScore, 15.0f);
  EXPECT_EQ(g.ForfeitJs, 3);
  EXPECT_FLOAT_EQ(g.ByeToopScore, 2.5f);  // no [Bye]: the forfeit values
  EXPECT_FLOAT_EQ(g.ByeScore, 15.0f);
  // The bye takes over the forfeit's ToopScore and Score but not its Js: that stays 0 although the
  // forfeit has 3.
  EXPECT_EQ(g.ByeJs, 0);

  // A form without a section reads "PkScore20.ini"; [Bye] keys override.
  levels::LoadPkScoreForm(g, prog.Dir(), 7);
  // g still held the data of form 2, so the empty list shows that a load clears the rows of the
  // one before.
  EXPECT_EQ(g.StandardHead, nullptr);
  EXPECT_FLOAT_EQ(g.ForfeitToopScore, 0.25f);
  // The file gives no forfeit Score, so the default of 12 applies and not the 15 left from form 2.
  EXPECT_FLOAT_EQ(g.ForfeitScore, 12.0f);
  // The Bye section has no ToopScore and takes the forfeit's 0.25, while its own Score of 7
  // replaces the 12.
  EXPECT_FLOAT_EQ(g.ByeToopScore, 0.25f);
  EXPECT_FLOAT_EQ(g.ByeScore, 7.0f);
  EXPECT_EQ(g.ByeJs, 1);
}

TEST(PkScoreForm, IndexCannotNameAFileOutsideTheProgramFolder) {
  ProgramDir prog;
  std::string outside = pf::test::MakeTempDir("outside");
  writeFile(outside + "/x.ini", "[StandardID1]\nOrdinal=0\n[Forfeit]\nScore=99\n");
  // The entry climbs out of the program folder with two dots and the last path component of the
  // other folder. Were that file read, the form would have one standard row and a forfeit score of
  // 99 instead of 12.
  writeFile(prog.File("PkScoreM.ini"), "[Form1]\nfile=../" + outside.substr(outside.rfind('/') + 1) + "/x.ini\n");
  stuctPk_ScoreGrade g;
  levels::LoadPkScoreForm(g, prog.Dir(), 1);
  EXPECT_EQ(g.StandardHead, nullptr);
  EXPECT_FLOAT_EQ(g.ForfeitScore, 12.0f);
}

TEST(PkScoreForm, ShippedTwentyToZeroStandard) {
  stuctPk_ScoreGrade g;
  levels::LoadPkScoreForm(g, GetProgramDir(), 0);
  auto s = items(g.StandardHead);
  ASSERT_GE(s.size(), 11u);
  // Each row shares out exactly 20 points between winner and loser.
  for (stuctPk_Score* r : s) EXPECT_FLOAT_EQ(r->Victory + r->Fail, 20.0f);
  EXPECT_FLOAT_EQ(s[0]->Victory, 10.0f);  // same level: 10:10
  EXPECT_FLOAT_EQ(s[3]->Victory, 13.0f);  // three levels: 13:7
  auto t = items(g.ToopScoreHead);
  ASSERT_FALSE(t.empty());
  // Match points by level difference: 0 -> 1:1, 1-2 -> 1.5:0.5, 3+ -> 2:0.
  for (stuctPk_Score* r : t) {
    float expectWin = r->Ordinal >= 3 ? 2.0f : r->Ordinal >= 1 ? 1.5f : 1.0f;
    EXPECT_FLOAT_EQ(r->Victory, expectWin) << r->Ordinal;
    EXPECT_FLOAT_EQ(r->Victory + r->Fail, 2.0f);
  }
  EXPECT_FLOAT_EQ(g.ForfeitToopScore, 1.5f);
  EXPECT_FLOAT_EQ(g.ForfeitScore, 12.0f);
}

TEST(PkScoreForm, ManagerLoadsAndFreesItsFirstMember) {
  CMainDataSever m;
  // Pins PkScoreGrade at offset zero. It holds only while that stays the first member and nothing,
  // such as a virtual table pointer, is placed before it.
  EXPECT_EQ(static_cast<void*>(&m), static_cast<void*>(&m.PkScoreGrade));
  m.LoadPkScoreGrade(1);
  EXPECT_NE(m.PkScoreGrade.StandardHead, nullptr);
  m.DelePkScoreGrade();
  EXPECT_EQ(m.PkScoreGrade.StandardHead, nullptr);
  EXPECT_EQ(m.PkScoreGrade.ToopScoreHead, nullptr);
  // Freeing removes the two lists only; the plain numbers are left until the next load.
  EXPECT_FLOAT_EQ(m.PkScoreGrade.ByeScore, 12.0f);  // the values stay
}

// ---- grades ----

class GradeRows {
 public:
  // Rows of (threshold, title, increment, set).
  struct Row {
    // The fields go to compositor, title, increment and ifbjb of the grade row, in that order.
    float t;
    const char* title;
    short inc;
    const char* set;
  };
  explicit GradeRows(std::initializer_list<Row> rows) {
    for (const Row& r : rows) {
      auto* g = new stuctGrade;
      g->compositor = r.t;
      g->title = r.title;
      g->increment = r.inc;
      g->ifbjb = r.set;
      // The back link is taken before tail moves on. Rows are appended, so the list keeps the
      // order in which the test wrote them, which the threshold search depends on.
      g->prev = tail;
      if (tail) tail->next = g;
      else head = g;
      tail = g;
    }
  }
  // The nodes belong to this object. Pass it by reference, as title() does, because a copy would
  // share the nodes and free them twice.
  ~GradeRows() { levels::FreeGrades(head, tail); }
  stuctGrade* head = nullptr;
  stuctGrade* tail = nullptr;
};

std::string title(const GradeRows& rows, float v, float bound, unsigned char desc,
                  const std::string& set = "") {
  // No current title, rating list or minimums are passed. That is enough here because the rows
  // used with this helper have increment 0, which returns the row's own title.
  return levels::GradeTitleOf(rows.head, v, bound, desc, "", nullptr, 0, nullptr, set);
}

TEST(GradeTitle, RisingAndFallingThresholds) {
  // With rising thresholds a row covers the values above the previous threshold up to and
  // including its own, so 60 gives A and 60.5 gives B. The bound of 0 is the lower end of the
  // first row and is included; -1 and 100.5 lie outside every row.
  GradeRows rising{{60, "A", 0, ""}, {80, "B", 0, ""}, {100, "C", 0, ""}};
  struct {
    float v;
    const char* expect;
  } up[] = {{0, "A"}, {60, "A"}, {60.5f, "B"}, {80, "B"}, {100, "C"}, {100.5f, ""}, {-1, ""}};
  for (auto& c : up) EXPECT_EQ(title(rising, c.v, 0, 0), c.expect) << c.v;

  // With falling thresholds a row starts at its own value and ends below the previous one, so 70
  // and 89.9 both give B. The bound of 100 is the upper end of the first row and is included.
  GradeRows falling{{90, "A", 0, ""}, {70, "B", 0, ""}, {0, "C", 0, ""}};
  struct {
    float v;
    const char* expect;
  } down[] = {{95, "A"}, {100, "A"}, {100.5f, ""}, {70, "B"}, {89.9f, "B"}, {10, "C"}, {0, "C"}, {-1, ""}};
  for (auto& c : down) EXPECT_EQ(title(falling, c.v, 100, 1), c.expect) << c.v;

  GradeRows none{};
  EXPECT_EQ(title(none, 50, 100, 1), "");
}

TEST(GradeTitle, OtherGradeSetsAreIgnoredForMatchAndBound) {
  GradeRows rows{{90, "A", 0, "男"}, {50, "X", 0, "女"}, {70, "B", 0, "男"}, {0, "C", 0, "男"}};
  EXPECT_EQ(title(rows, 80, 100, 1, "男"), "B");  // previous bound is 90, not 50
  EXPECT_EQ(title(rows, 60, 100, 1, "男"), "C");
  EXPECT_EQ(title(rows, 60, 100, 1, "女"), "X");
  // With all rows counted, X covers 50 up to 90 and comes before B in the list, so 80 gives X
  // instead of B.
  EXPECT_EQ(title(rows, 80, 100, 1, ""), "X");  // empty set: every row counts
  EXPECT_EQ(title(rows, 95, 100, 1, ""), "A");
}

class GradeSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Category 13 (type 1): three titles with a title of another category between.
    levels::ParseRatingText(
        "1,100,三级棋士,13\n2,0,外,15\n3,200,二级棋士,13\n4,300,一级棋士,13\n", ratings, tail);
  }
  void TearDown() override {
    levels::FreeRatings(ratings, tail);
    // The minimums are allocated by the tests and handed to this list as raw pointers, so they are
    // deleted here.
    for (rating_min* m : mins) delete m;
  }
  std::string step(short inc, const std::string& cur) {
    // A single rising row from 0 to 100 always matches the value 50, so the result depends only on
    // the increment and the current title.
    GradeRows rows{{100, "fixed", inc, ""}};
    // The 1 is the rating type and selects category 13. The list of minimums is always passed,
    // even when it is empty.
    return levels::GradeTitleOf(rows.head, 50, 0, 0, cur, ratings, 1, &mins, "");
  }
  rating_ini* ratings = nullptr;
  rating_ini* tail = nullptr;
  CListEx<rating_min*> mins;
};

TEST_F(GradeSteps, StepsAlongTheTitlesOfOneCategory) {
  EXPECT_EQ(step(0, "三级棋士"), "fixed");
  EXPECT_EQ(step(1, "三级 棋士"), "二级棋士");  // blanks removed; other categories skipped
  EXPECT_EQ(step(2, "三级棋士"), "一级棋士");
  EXPECT_EQ(step(-1, "二级棋士"), "三级棋士");
  // Only one title lies above 二级棋士, so two steps run off the end. The result is then a text naming
  // the step instead of a title.
  EXPECT_EQ(step(2, "二级棋士"), "原等级+2");
  EXPECT_EQ(step(-1, "三级棋士"), "原等级-1");
  EXPECT_EQ(step(1, "未知"), "原等级+1");  // no level, no minimum
  EXPECT_EQ(step(1, ""), "原等级+1");
}

TEST_F(GradeSteps, RatingMinimumReplacesNoLevel) {
  // Placed first in the list with category 15, so the search has to skip it and go on to the
  // minimum of category 13.
  auto* other = new rating_min;
  other->rating_ID = 15;
  other->ivalue = 1;
  auto* m = new rating_min;
  m->rating_ID = 13;
  m->ivalue = 150;
  mins.AddTail(other);
  mins.AddTail(m);
  // 三级棋士 has 100 and falls short of 150, 二级棋士 has 200 and is the starting point, and one step up
  // gives 一级棋士.
  EXPECT_EQ(step(1, "未知"), "一级棋士");  // from 二级棋士, the first reaching 150
  EXPECT_EQ(step(-1, ""), "三级棋士");
  EXPECT_EQ(step(1, "三级棋士"), "二级棋士");  // a known title is kept
}

TEST(GradeTitle, ManagerLoadsNothingWithoutAFile) {
  CMainDataSever m;
  // No database is attached to this manager, so the load must leave the list empty. Freeing the
  // empty list afterwards must work too.
  m.LoadGrade(&m.GradeHead, &m.GradeTail, 1);
  EXPECT_EQ(m.GradeHead, nullptr);
  m.DeleGrade(&m.GradeHead, &m.GradeTail);
}

// ---- tie-break texts ----

TEST(TieBreakText, NumbersAndNamesBothWays) {
  CMainDataSever m;
  // Each known number becomes its name followed by a semicolon. 99 has no name and is dropped.
  EXPECT_EQ(m.ptfToStr("0;21;99;"), "个人积分;逐轮递减法;");
  EXPECT_EQ(m.ptfToStr(""), "");
  // Empty pieces and -1 are skipped, and the last number counts even without a closing semicolon.
  // The order of the input is kept.
  EXPECT_EQ(m.ptfToStr(";41;;-1;40"), "中间分2型;中间分1型;");
  // Unlike the other direction, text that is not a known name is kept as it stands, so a number
  // already in place survives.
  EXPECT_EQ(m.PtfStrToNumber("个人积分;5;未知;"), "0;5;未知;");
  EXPECT_EQ(m.PtfStrToNumber(""), "");
  EXPECT_EQ(m.PtfStrToNumber("中间分2型"), "41;");
  // Round trip of every method.
  std::string all;
  // Builds the numbers 0 to 41. The round trip succeeds only if each has a name and no two names
  // lead back to the same number.
  for (int i = 0; i < 42; ++i) all += std::to_string(i) + ";";
  EXPECT_EQ(m.PtfStrToNumber(m.ptfToStr(all)), all);
}

}  // namespace
