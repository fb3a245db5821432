// Rating minimums, K bands, grade rows and category values in a competition file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "platform/folders.h"
#include "test_support.h"

// Reaches the data manager's private loaders.
struct LevelsAccess {
  // Each function forwards to the same instance it is given, so what a loader reads lands in that
  // manager's own lists and counters, where the tests then look.
  static void LoadRatingMimValue(CMainDataSever& m) { m.LoadRatingMimValue(); }
  static void LoadLevel(CMainDataSever& m) { m.LoadLevel(); }
  static structLevel* FindLevel(CMainDataSever& m, const std::string& t) { return m.FindLevel(t); }
  static void LoadDpForm(CMainDataSever& m) { m.LoadDpForm(); }
};

namespace {

// A manager attached to a new, empty competition file with a competition record.
class LevelsDb : public ::testing::Test {
 protected:
  // An empty file is written before OpenMDB is called on that path. Tables are left out on
  // purpose: tests either create them with SQL or let the manager's loaders do it.
  void SetUp() override {
    path = pf::test::MakeTempDir("db") + "/t.kvex";
    ASSERT_TRUE(pf::WriteFileAtomic(path, ""));
    ASSERT_EQ(db.OpenMDB(path), 1);
    // The manager only borrows the fixture's database object, while the competition record below
    // is allocated here and deleted in TearDown.
    m.pDateBise = &db;
    m.pSysParameter = new SysParameter;
  }
  void TearDown() override {
    // The K bands and the rating minimums hang off pSysParameter, so both lists are emptied before
    // the record itself is deleted.
    m.DeleRatingScore_KSection();
    // The list holds raw pointers. They are deleted while it can still be walked, because
    // RemoveAll drops the entries and with them the only way to reach the elements.
    for (rating_min* e : m.pSysParameter->RatingMins) delete e;
    m.pSysParameter->RatingMins.RemoveAll();
    delete m.pSysParameter;
    // Members are destroyed in reverse order, so m outlives this function and goes before db. Null
    // pointers keep it from holding a deleted record or a closed database.
    m.pSysParameter = nullptr;
    m.pDateBise = nullptr;
    db.CloseMDB(true);
  }
  // The return value of QueryValue is not looked at. The fallback of -1 stands out instead, since
  // no COUNT(*) can equal it.
  int count(const std::string& sql) {
    DbValue v;
    db.QueryValue(sql, {}, v);
    return v.AsInt(-1);
  }

  std::string path;
  CDateBise db;
  CMainDataSever m;
};

TEST_F(LevelsDb, KBandsLoadAndSave) {
  ASSERT_TRUE(m.RatingScore_KSection());  // creates the table
  EXPECT_TRUE(m.pSysParameter->KSections.IsEmpty());

  RatingScore_K a;
  a.Score = 2000.5f;
  a.K = 10.0f;
  ASSERT_TRUE(m.SaveRatingScore_K(&a));
  EXPECT_NE(a.id, 0);  // the new row's id comes back
  RatingScore_K b;     // defaults 1500 / 25
  ASSERT_TRUE(m.SaveRatingScore_K(&b));
  EXPECT_NE(b.id, a.id);
  // Inserted with plain SQL because a band saved through the manager always carries numbers. This
  // gives the third row, the one with NULL in both columns.
  ASSERT_EQ(db.ExecuteSql("INSERT INTO RatingScore_KSection ([Score],[K]) VALUES (NULL,NULL)"), 1);

  b.K = 15.25f;
  // b already has an id, so this save must change its row rather than add one. The total of 3
  // after the reload shows that it did.
  EXPECT_TRUE(m.SaveRatingScore_K(&b));

  ASSERT_TRUE(m.RatingScore_KSection());
  // Copies the pointers only; the bands still belong to KSections and are gone after the next
  // load.
  std::vector<RatingScore_K*> v(m.pSysParameter->KSections.begin(), m.pSysParameter->KSections.end());
  ASSERT_EQ(v.size(), 3u);
  // Ordered by score; NULL columns keep the defaults.
  EXPECT_FLOAT_EQ(v.back()->Score, 2000.5f);
  EXPECT_FLOAT_EQ(v.back()->K, 10.0f);
  // Two rows share the score 1500: b with K 15.25 and the NULL row with K 25. Sorting by score
  // does not settle which comes first, so they are counted instead of indexed.
  int withK15 = 0, withDefaults = 0;
  for (RatingScore_K* e : v) {
    if (e->id == b.id && e->K == 15.25f) ++withK15;
    if (e->Score == 1500.0f && e->K == 25.0f) ++withDefaults;
  }
  EXPECT_EQ(withK15, 1);
  EXPECT_EQ(withDefaults, 1);

  // With bDel set, the same save call removes the row, taking the table from 3 rows to 2.
  a.bDel = 1;
  EXPECT_TRUE(m.SaveRatingScore_K(&a));
  EXPECT_EQ(count("SELECT COUNT(*) FROM RatingScore_KSection"), 2);
  EXPECT_FALSE(m.SaveRatingScore_K(nullptr));

  // A failing statement is reported and returns false.
  ASSERT_EQ(db.ExecuteSql("DROP TABLE RatingScore_KSection"), 1);
  // Earlier messages are dropped so that the count of 1 below can only come from the failing save.
  pf::test::Ui()->Clear();
  RatingScore_K c;
  EXPECT_FALSE(m.SaveRatingScore_K(&c));
  EXPECT_EQ(c.id, 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
}

TEST_F(LevelsDb, KBandsNeedACompetitionRecord) {
  // The record is set aside and put back at the end because TearDown works through pSysParameter
  // and deletes it.
  SysParameter* rec = m.pSysParameter;
  m.pSysParameter = nullptr;
  EXPECT_FALSE(m.RatingScore_KSection());
  m.pSysParameter = rec;
}

TEST_F(LevelsDb, RatingMinimumsLoadAndSave) {
  LevelsAccess::LoadRatingMimValue(m);  // creates the table
  EXPECT_TRUE(m.pSysParameter->RatingMins.IsEmpty());
  EXPECT_EQ(db.FindFromName("rating_min"), 1);

  rating_min a;
  a.rating_ID = 13;
  a.ivalue = 1200;
  m.upDataRating_min(&a);
  ASSERT_NE(a.id, 0);
  rating_min b;
  b.rating_ID = 15;
  b.ivalue = 5;
  m.upDataRating_min(&b);
  // a now has an id, so the next call updates it. It is written after b, yet must still load
  // first, which shows that the load order does not follow the latest write.
  a.ivalue = 1300;
  m.upDataRating_min(&a);
  m.upDataRating_min(nullptr);

  LevelsAccess::LoadRatingMimValue(m);
  // A reference to the list inside the record, not a copy, so it also shows the result of the
  // second reload further down.
  auto& mins = m.pSysParameter->RatingMins;
  ASSERT_EQ(mins.GetCount(), 2u);
  EXPECT_EQ(mins.GetHead()->id, a.id);
  EXPECT_EQ(mins.GetHead()->rating_ID, 13);
  EXPECT_EQ(mins.GetHead()->ivalue, 1300);
  EXPECT_EQ(mins.GetTail()->ivalue, 5);

  b.bDel = 1;
  m.upDataRating_min(&b);
  LevelsAccess::LoadRatingMimValue(m);
  EXPECT_EQ(mins.GetCount(), 1u);
}

TEST_F(LevelsDb, GradeRowsOfOneGroupInOrdinalOrder) {
  m.LoadGrade(&m.GradeHead, &m.GradeTail, 3);  // creates the table
  EXPECT_EQ(m.GradeHead, nullptr);
  ASSERT_EQ(db.FindFromName("Grade"), 1);
  // The row with ordinal 2 goes in before the one with ordinal 1, so the order checked below
  // cannot come from insertion. The row of group 4 must be left out when group 3 is loaded.
  ASSERT_EQ(db.ExecuteSql("INSERT INTO Grade ([Group],[title],[Ordinal],[compositor],[increment],[ifbjb]) "
                          "VALUES (3,'二级棋士',2,80,0,'男'),(3,NULL,1,60,-1,NULL),(4,'x',0,0,0,NULL)"),
            1);
  m.LoadGrade(&m.GradeHead, &m.GradeTail, 3);
  ASSERT_NE(m.GradeHead, nullptr);
  stuctGrade* first = m.GradeHead;
  stuctGrade* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(m.GradeTail, second);
  EXPECT_EQ(first->title, "--");  // NULL title
  EXPECT_EQ(first->ifbjb, "");
  EXPECT_EQ(first->increment, -1);
  EXPECT_FLOAT_EQ(first->compositor, 60.0f);
  EXPECT_EQ(second->title, "二级棋士");
  EXPECT_EQ(second->ifbjb, "男");
  EXPECT_EQ(second->Ordinal, 2);
  // 70 lies above the first row's 60 and within the second row's 80. That row belongs to the set 男
  // and has increment 0, so its title comes back as stored.
  EXPECT_EQ(m.GradeTitle(m.GradeHead, 70, 0, 0, "", nullptr, 0, nullptr, "男"), "二级棋士");
  // Takes the addresses of both ends so that it can null them after freeing the nodes.
  m.DeleGrade(&m.GradeHead, &m.GradeTail);
  EXPECT_EQ(m.GradeHead, nullptr);
  EXPECT_EQ(m.GradeTail, nullptr);
}

TEST_F(LevelsDb, OldGradeTableIsBroughtUpToDate) {
  // This table has no increment or ifbjb column and stores compositor as DOUBLE. Loading must add
  // the columns and change the type without losing the existing row.
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE Grade ([id] AUTOINCREMENT, [Group] INTEGER, [title] VARCHAR, "
                          "[Ordinal] SMALLINT, [compositor] DOUBLE, primary key (id))"),
            1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO Grade ([Group],[title],[Ordinal],[compositor]) VALUES (1,'A',0,75.5)"), 1);
  m.LoadGrade(&m.GradeHead, &m.GradeTail, 1);
  ASSERT_NE(m.GradeHead, nullptr);
  EXPECT_EQ(m.GradeHead->title, "A");
  EXPECT_FLOAT_EQ(m.GradeHead->compositor, 75.5f);
  // The row was written before the column existed, and a missing increment has to read as 0,
  // meaning no step.
  EXPECT_EQ(m.GradeHead->increment, 0);
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM Grade", rs), 1);
  EXPECT_GE(rs.FieldIndex("ifbjb"), 0);
  EXPECT_GE(rs.FieldIndex("increment"), 0);
  // The same type code is expected of the table made by the schema script, so upgraded and new
  // files end up alike.
  EXPECT_EQ(rs.GetFieldType("compositor"), 4);
  m.DeleGrade(&m.GradeHead, &m.GradeTail);
}

TEST_F(LevelsDb, CategoryValuesOfAGroup) {
  ASSERT_EQ(db.ExecuteSql("CREATE TABLE achievement ([id] AUTOINCREMENT, [Group] INTEGER, [troop] VARCHAR, "
                          "[Native] VARCHAR, [RRating] VARCHAR, primary key (id))"),
            1);
  ASSERT_EQ(db.ExecuteSql("INSERT INTO achievement ([Group],[troop],[Native],[RRating]) VALUES "
                          "(1,'甲队','北京',NULL),(1,'--','北京','一级'),(1,'个人','上海',''),"
                          "(1,'甲队','上海','一级'),(2,'乙队','广州','二级')"),
            1);
  fGroup g;
  g.id = 1;
  std::vector<std::string> out{"keep"};
  m.GetIFbjbStr(out, &g);  // not ranked by category
  EXPECT_EQ(out, std::vector<std::string>{"keep"});

  // Turns ranking by category on; from here ifbjb picks the source of the values.
  g.bSex = -1;
  // Kind 0 gives a fixed pair, 1 reads troop, 2 Native and 3 RRating. For kind 1, group 1 holds
  // 甲队, --, 个人 and 甲队: the placeholder is dropped and the duplicate merged, which leaves two
  // values. For kind 3, NULL and the empty text are dropped and the two 一级 become one. An unknown
  // kind such as 7 gives nothing.
  struct {
    short kind;
    std::vector<std::string> expect;
  } cases[] = {
      {0, {"男", "女"}},
      {1, {"个人", "甲队"}},
      {2, {"上海", "北京"}},
      {3, {"一级"}},
      {7, {}},
  };
  for (auto& c : cases) {
    g.ifbjb = c.kind;
    // Without this, values of the previous kind could stay behind and spoil the empty result
    // expected for kind 7.
    out.clear();
    m.GetIFbjbStr(out, &g);
    // Both sides are sorted, so the order in which the values are returned is not part of the
    // check.
    std::sort(out.begin(), out.end());
    auto expect = c.expect;
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(out, expect) << c.kind;
  }
}

TEST_F(LevelsDb, ShippedTablesThroughTheManager) {
  LevelsAccess::LoadDpForm(m);
  ASSERT_NE(m.DpFormHead, nullptr);
  EXPECT_EQ(m.DpFormHead->DP, 3);
  // A user copy would take precedence over the shipped table and could carry another cap than 9.
  std::remove(levels::LevelNamUserPath().c_str());
  LevelsAccess::LoadLevel(m);
  EXPECT_EQ(m.MaxRzs, 9);
  EXPECT_NE(LevelsAccess::FindLevel(m, "业余1段"), nullptr);
  EXPECT_EQ(LevelsAccess::FindLevel(m, "业余1 段"), nullptr);
}

TEST_F(LevelsDb, SchemaScriptCarriesTheCurrentTables) {
  std::string script = pf::JoinPath(GetProgramDir(), "create_Test.ini");
  // The script runs on the fixture's empty database, so the tables looked up next can only have
  // come from it.
  ASSERT_NE(db.RunFileSqlScript(script.c_str(), ';', '/'), 0);
  for (const char* t : {"rating_min", "RatingScore_KSection", "Grade"}) EXPECT_EQ(db.FindFromName(t), 1) << t;
  DbRecordset rs;
  ASSERT_EQ(db.ExctSql("SELECT * FROM Grade", rs), 1);
  EXPECT_EQ(rs.GetFieldType("compositor"), 4);
  EXPECT_GE(rs.FieldIndex("ifbjb"), 0);
  EXPECT_EQ(rs.GetFieldType("increment"), 2);
}

TEST_F(LevelsDb, RatingListOfTheDataFolder) {
  std::string fixture;
  ASSERT_TRUE(pf::ReadWholeFile(std::string(LEVELS_TEST_DATA) + "/rating.ini", fixture));
  // LoadRating takes no path and reads from the documents folder, so the fixture is copied there
  // first and removed again below.
  ASSERT_TRUE(pf::WriteFileAtomic(pf::JoinPath(GetDocumentsDir(), "rating.ini"), fixture));
  m.LoadRating();
  // Type 1 maps to category 13, and the exact search accepts only a row of that category.
  rating_ini* e = m.FindRatingID("二级棋士", 1, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ID, 202);
  EXPECT_EQ(m.FindRatingID("棋协大师", 1, false), nullptr);  // on the unfinished last line
  // The partial search ignores the category and looks for a listed name after the title's first
  // character, here 业余2段 behind 女子.
  EXPECT_EQ(m.FindRatingID("女子业余2段", 0, true)->ID, 102);
  m.DeleRating();
  EXPECT_EQ(m.RatingHead, nullptr);
  EXPECT_EQ(m.RatingTail, nullptr);
  std::remove(pf::JoinPath(GetDocumentsDir(), "rating.ini").c_str());
  m.LoadRating();  // no file: an empty list
  EXPECT_EQ(m.RatingHead, nullptr);
}

}  // namespace
