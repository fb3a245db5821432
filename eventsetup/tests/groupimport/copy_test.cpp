// Copying a group from another competition file: old files with their
// missing columns and numbered round columns, new files with Rival rows, the
// rows that hang on a group, and a copy that fails half-way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "eventsetup/GroupCopy.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "matchedit/teams.h"
#include "platform/format.h"
#include "platform/textcodec.h"
#include "test_support.h"

namespace {

DbValue Q(CDateBise& db, const std::string& sql, const DbParams& p = {}) {
  DbValue v;
  db.QueryValue(sql, p, v);
  return v;
}
std::string T(CDateBise& db, const std::string& sql, const DbParams& p = {}) { return Q(db, sql, p).AsString(); }

void Exec(sqlite3* h, const char* sql) { ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

void FreeGroup(fGroup* g) {
  if (!g) return;
  for (BoutUpPoints* u : g->UpPointsList) delete u;
  for (BoutMess* m : g->MessList) delete m;
  for (Chessclock_sd_Basics* c : g->Match.ClockList) delete c;
  delete g;
}

class GroupCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    dir = pf::test::MakeTempDir("copy");
    me::fixture::Spec spec;
    spec.groupList = {{"本组"}};
    ASSERT_TRUE(me::fixture::BuildCompetition(target, dir + "/target.kvex", spec));
  }
  // An old competition file: no datFormat, RankStart, bPtf or GroupParameter,
  // and each entrant's rounds in numbered columns.
  void OldFile(const char* extraSql) {
    const std::string path = dir + "/old.kvex";
    std::remove(path.c_str());
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
    Exec(h,
         "CREATE TABLE [Group](id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, BpType INTEGER, Bout INTEGER, "
         "doneBout INTEGER, ToopType INTEGER, iThs INTEGER, victory REAL, deuce REAL, fail REAL, victory_h REAL, "
         "deuce_h REAL, fail_h REAL, sPtfFormat TEXT, MYGUID TEXT);"
         "INSERT INTO [Group](name,BpType,Bout,doneBout,ToopType,iThs,victory,deuce,fail,victory_h,deuce_h,fail_h,"
         "sPtfFormat) VALUES ('',0,5,2,1,0,2,1,0,0,0,0,'对手积分之和;累进分;对手分之和;');"
         "CREATE TABLE achievement(id INTEGER PRIMARY KEY AUTOINCREMENT, [Group] INTEGER, number INTEGER, name "
         "TEXT, troop TEXT, iType INTEGER, isDel INTEGER, photo BLOB, Seat1 INTEGER, order1 INTEGER, result1 "
         "INTEGER, rival1 INTEGER, score1 REAL, Seat2 INTEGER, order2 INTEGER, result2 INTEGER, score2 REAL);"
         "INSERT INTO achievement([Group],number,name,troop,iType,isDel,photo,Seat1,order1,result1,rival1,score1,"
         "Seat2,order2,result2,score2) VALUES (1,1,'甲','个人',0,0,x'',4,255,1,2,2,NULL,0,9,1),"
         "(1,2,'乙','--',0,-1,NULL,4,0,2,1,0,1,0,1,2),(1,3,'丙',NULL,0,0,x'0102',5,1,3,0,1,2,1,3,1);");
    if (extraSql) Exec(h, extraSql);
    sqlite3_close(h);
    ASSERT_TRUE(source.OpenMDB(path));
  }
  fGroup* Copy(int sourceId = 1) {
    CGroupCopy copy(source, target);
    copy.Progress = [this](int pos, int count) { progress.push_back(std::to_string(pos) + "/" + std::to_string(count)); };
    return copy.CopyGroup(sourceId);
  }
  int Count(const std::string& sql, const DbParams& p = {}) { return Q(target, sql, p).AsInt(-1); }

  std::string dir;
  CDateBise target, source;
  std::vector<std::string> progress;
};

TEST_F(GroupCopy, AnOldFileTakesDefaultsRulesAndItsNumberedRounds) {
  OldFile(nullptr);
  fGroup* g = Copy();
  ASSERT_NE(g, nullptr);
  const int id = g->id;
  const DbParams gid{id};
  EXPECT_EQ(Q(target, "SELECT datFormat FROM [Group] WHERE id=?", gid).AsInt(), 1);
  EXPECT_EQ(Q(target, "SELECT RankStart FROM [Group] WHERE id=?", gid).AsInt(), 1);
  EXPECT_NE(Q(target, "SELECT bPtf FROM [Group] WHERE id=?", gid).AsInt(), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM GroupParameter WHERE [Group]=?", gid), 0);
  EXPECT_EQ(T(target, "SELECT name FROM [Group] WHERE id=?", gid), "公开组");
  EXPECT_EQ(T(target, "SELECT [add] FROM [Group] WHERE id=?", gid), "--");
  EXPECT_EQ(T(target, "SELECT sPtfFormat FROM [Group] WHERE id=?", gid), "对手分;累进分;对手分;");
  EXPECT_EQ(T(target, "SELECT printf('%.1f,%.1f,%.1f',victory_h,deuce_h,fail_h) FROM [Group] WHERE id=?", gid), "2.0,1.0,0.0");
  EXPECT_EQ(Q(target, "SELECT iThs FROM [Group] WHERE id=?", gid).AsInt(), 2);
  EXPECT_FALSE(T(target, "SELECT MYGUID FROM [Group] WHERE id=?", gid).empty());

  // The deleted entrant is left out but still steps the progress.
  EXPECT_EQ((std::vector<std::string>{"0/3", "1/3", "2/3", "3/3"}), progress);
  EXPECT_EQ(g->playNum, 2);
  EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE [Group]=?", gid), 2);
  // A team group keeps "个人"; an unset team name reads as "个人" too.
  EXPECT_EQ(T(target, "SELECT group_concat(troop) FROM (SELECT troop FROM achievement WHERE [Group]=? ORDER BY "
                      "number)",
              gid),
            "个人,个人");
  EXPECT_EQ(Count("SELECT count(*) FROM achievement WHERE [Group]=? AND photo IS NOT NULL", gid), 1);

  // doneBout 2 in a points group: rounds 1 to 3; the file has no round 3
  // columns, which read as empty.
  const struct {
    int number, bout, seat, order, result;
  } rounds[] = {{1, 1, 4, 1, 1}, {1, 2, -1, 0, 5}, {1, 3, -1, 0, 5}, {3, 2, 2, 1, 3}};
  for (const auto& r : rounds) {
    SCOPED_TRACE(std::to_string(r.number) + "/" + std::to_string(r.bout));
    const DbParams p{id, r.number, r.bout};
    const std::string where = " FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=? AND a.number=? "
                              "AND r.Bout=?";
    EXPECT_EQ(Q(target, "SELECT r.Seat" + where, p).AsInt(-9), r.seat);
    EXPECT_EQ(Q(target, "SELECT r.[order]" + where, p).AsInt(-9), r.order);
    EXPECT_EQ(Q(target, "SELECT r.result" + where, p).AsInt(-9), r.result);
  }
  FreeGroup(g);
}

TEST_F(GroupCopy, IndividualGroupsWriteTheTeamlessAsDashes) {
  OldFile("UPDATE [Group] SET ToopType=0");
  fGroup* g = Copy();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(T(target, "SELECT group_concat(troop) FROM achievement WHERE [Group]=?", {g->id}), "--,--");
  EXPECT_EQ(Q(target, "SELECT iThs FROM [Group] WHERE id=?", {g->id}).AsInt(), 0);
  FreeGroup(g);
}

// A new file: rounds come from Rival rows, their points before each round
// are summed afresh, and how many rounds follows the system.
TEST_F(GroupCopy, RoundsToCopyAndRunningPoints) {
  const struct {
    short bpType, bout, doneBout;
    int want;
  } cases[] = {{0, 9, 3, 4}, {1, 7, 2, 7}, {0, 9, -1, 0}};
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(k);
    CDateBise src;
    me::fixture::Spec spec;
    me::fixture::GroupSpec gs;
    gs.BpType = c.bpType;
    gs.Bout = c.bout;
    gs.doneBout = c.doneBout;
    spec.groupList = {gs};
    spec.perGroup = [](CDateBise& db, int, int groupId) {
      me::fixture::EntrantsSpec e;
      e.players = 4;
      e.rounds = 8;
      return !me::fixture::AddEntrants(db, groupId, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(src, dir + "/new" + std::to_string(k++) + ".kvex", spec));
    ASSERT_TRUE(src.ExecuteSql("UPDATE [Group] SET datFormat=1"));
    ASSERT_TRUE(src.ExecuteSql("UPDATE Rival SET score=CASE Bout WHEN 2 THEN 0.5 ELSE 1 END, [order]=255"));
    CGroupCopy copy(src, target);
    fGroup* g = copy.CopyGroup(Q(src, "SELECT id FROM [Group]").AsInt());
    ASSERT_NE(g, nullptr);
    const DbParams gid{g->id};
    EXPECT_EQ(Count("SELECT count(DISTINCT r.Bout) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE "
                    "a.[Group]=?",
                    gid),
              c.want);
    if (c.want >= 3) {
      EXPECT_EQ(T(target, "SELECT group_concat(printf('%.1f',integral)) FROM (SELECT r.integral FROM Rival r JOIN achievement a ON "
                          "a.id=r.playid WHERE a.[Group]=? AND a.number=1 AND r.Bout<=3 ORDER BY r.Bout)",
                  gid),
                "0.0,1.0,1.5");
      EXPECT_EQ(Count("SELECT count(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=? AND "
                      "r.[order]<>1",
                      gid),
                0);
    }
    EXPECT_EQ(g->playNum, 4);
    FreeGroup(g);
  }
}

TEST_F(GroupCopy, RowsThatHangOnTheGroupAndANewIdentityForAClash) {
  // The open file copied into itself: pairings, bye points and grades come
  // along; the GUID the file already has is replaced.
  const int srcId = Q(target, "SELECT id FROM [Group]").AsInt();
  ASSERT_TRUE(target.ExecuteSql("UPDATE GroupParameter SET event_group_id=77, Multibureau=3"));
  ASSERT_TRUE(target.ExecuteSql("INSERT INTO BoutParameter([Group],[Bout],[UpPoints],[Mess]) VALUES (?,1,1.5,'a''b')",
                                {srcId}));
  ASSERT_TRUE(target.ExecuteSql("INSERT INTO Grade([Group],[title],[Ordinal]) VALUES (?,'一级',1)", {srcId}));
  ASSERT_TRUE(source.OpenMDB(target.FilePath));
  fGroup* empty = Copy(srcId);
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(T(target, "SELECT MYGUID FROM [Group] WHERE id=?", {empty->id}),
            T(target, "SELECT MYGUID FROM [Group] WHERE id=?", {srcId}));
  EXPECT_EQ(Q(target, "SELECT event_group_id FROM GroupParameter WHERE [Group]=?", {empty->id}).AsInt(-1), 0);
  EXPECT_EQ(Q(target, "SELECT Multibureau FROM GroupParameter WHERE [Group]=?", {empty->id}).AsInt(-1), 0);
  EXPECT_EQ(T(target, "SELECT Mess FROM BoutParameter WHERE [Group]=?", {empty->id}), "a'b");
  EXPECT_EQ(Count("SELECT count(*) FROM Grade WHERE [Group]=?", {empty->id}), 1);
  EXPECT_EQ(empty->Match.event_group_id, 0);
  ASSERT_EQ(empty->UpPointsList.size(), 1u);
  FreeGroup(empty);

  // Pre-set pairings follow their entrants' new ids; a pairing of an
  // entrant that is not copied is left out.
  const std::vector<int> ids = [&] {
    CDbTransaction t(target);
    auto v = me::fixture::AddEntrants(target, srcId, me::fixture::EntrantsSpec{3, 0, false, 0});
    t.Commit();
    return v;
  }();
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_TRUE(target.ExecuteSql("UPDATE achievement SET isDel=-1 WHERE id=?", {ids[2]}));
  ASSERT_TRUE(target.ExecuteSql("Create TABLE DefineArr([id] AUTOINCREMENT,[Group] INTEGER not null default 0,[Bout] "
                                "BYTE,[play_id] INTEGER not null default 0,[Play_Dsid] INTEGER not null default 0,"
                                "[state] BYTE not null default 0,primary key (id))"));
  ASSERT_TRUE(target.ExecuteSql("INSERT INTO DefineArr([Group],[Bout],[play_id],[Play_Dsid],[state]) VALUES "
                                "(?,1,?,?,1),(?,1,?,?,1)",
                                {srcId, ids[0], ids[1], srcId, ids[0], ids[2]}));
  fGroup* g = Copy(srcId);
  ASSERT_NE(g, nullptr);
  const int a = Q(target, "SELECT id FROM achievement WHERE [Group]=? AND number=1", {g->id}).AsInt();
  const int b = Q(target, "SELECT id FROM achievement WHERE [Group]=? AND number=2", {g->id}).AsInt();
  EXPECT_EQ(Count("SELECT count(*) FROM DefineArr WHERE [Group]=?", {g->id}), 1);
  EXPECT_EQ(Count("SELECT count(*) FROM DefineArr WHERE [Group]=? AND play_id=? AND Play_Dsid=?", {g->id, a, b}), 1);
  FreeGroup(g);
}

TEST_F(GroupCopy, ARejectedRowLeavesNothingOfTheGroup) {
  OldFile(nullptr);
  ASSERT_TRUE(target.ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON Rival WHEN NEW.Bout=2 BEGIN SELECT "
                                "RAISE(ABORT,'no'); END"));
  const int groups = Count("SELECT count(*) FROM [Group]");
  EXPECT_EQ(Copy(), nullptr);
  EXPECT_EQ(Count("SELECT count(*) FROM [Group]"), groups);
  EXPECT_EQ(Count("SELECT count(*) FROM achievement"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM Rival"), 0);
  EXPECT_GT(pf::test::Ui()->Count(), 0u);
}

// Every table a competition file holds is placed: a group's own rows go
// with its copy, the competition's stay. A table added to the file fails
// here until it is placed, so no group's rows are left behind by a copy.
TEST_F(GroupCopy, EveryTableOfTheFileIsPlaced) {
  CMainDataSever dm;
  dm.initdat();
  ASSERT_TRUE(dm.SetDateBise(&target));
  // The tables the program makes on first use.
  RefereeArrange probe;
  dm.ReadArrange(&probe, 0, 1, 1, 0);
  dm.ReadRefereeImagS(&probe);
  dm.ReadChessRecognition(&probe);
  dm.GetReportPam("ReportMainDlg", "RowsPerPag", "", 1);
  std::vector<std::string> tables;
  {
    DbRecordset rs;
    ASSERT_TRUE(target.ExctSql("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%'", rs));
    for (; !rs.IsEOF(); rs.MoveNext()) tables.push_back(rs.Value(0).AsString());
  }
  EXPECT_GE(tables.size(), 20u);
  for (const std::string& name : tables) {
    SCOPED_TRACE(name);
    const es::GroupTable* placed = nullptr;
    for (const es::GroupTable& t : es::GroupTables())
      if (name == t.table) placed = &t;
    ASSERT_NE(placed, nullptr) << "a table no copy of a group knows";
    if (placed->kind != es::GroupTable::Competition || name == "SysParameter") continue;
    // A competition's table names no group, entrant or row of a group.
    DbRecordset rs;
    ASSERT_TRUE(target.ExctSql("SELECT * FROM [" + name + "] WHERE 0", rs));
    for (int i = 0; i < rs.FieldCount(); ++i)
      for (const char* link : {"Group", "Group_id", "playid", "play_id", "RivalId", "ArrangeId", "Echessboard_id"})
        EXPECT_FALSE(pf::EqualsNoCaseAscii(rs.FieldName(i), link)) << rs.FieldName(i);
  }
  dm.SetDateBise(nullptr);
}

// Side tables as the first versions laid them out, holding rows of group 1
// (published as 55) and of another group.
const char* const kFirstLayouts =
    "CREATE TABLE GroupParameter(id INTEGER PRIMARY KEY AUTOINCREMENT, [Group] INTEGER, event_group_id INTEGER);"
    "INSERT INTO GroupParameter([Group],event_group_id) VALUES (1,55);"
    "CREATE TABLE arrange(id INTEGER PRIMARY KEY AUTOINCREMENT, [Group] INTEGER, Bout INTEGER, Seat INTEGER, "
    "result INTEGER, Referee TEXT);"
    "INSERT INTO arrange([Group],Bout,Seat,result,Referee) VALUES (55,1,2,1,'老裁判'),(56,1,1,1,'别组');"
    "CREATE TABLE ReportPam(id INTEGER PRIMARY KEY AUTOINCREMENT, [Group] INTEGER, name TEXT, pName TEXT, "
    "pValue TEXT);"
    "INSERT INTO ReportPam([Group],name,pName,pValue) VALUES (1,'ReportBout','FoutSize','12'),(2,'x','y','z');"
    "CREATE TABLE Echessboard(id INTEGER PRIMARY KEY AUTOINCREMENT, device_id TEXT, [Group] INTEGER, "
    "seat_num INTEGER);"
    "INSERT INTO Echessboard(device_id,[Group],seat_num) VALUES ('旧板',1,3);"
    // A preset whose period table the file never got shows nothing and
    // is left out.
    "CREATE TABLE Chessclock_Group(id INTEGER PRIMARY KEY AUTOINCREMENT, Group_id INTEGER, [interval] INTEGER, "
    "[order] INTEGER, Chessclock_sd INTEGER);"
    "INSERT INTO Chessclock_Group(Group_id,[interval],[order],Chessclock_sd) VALUES (1,1,0,9);";

// Older files: a chosen file without the side tables, or with their first
// layouts, is imported without a refusal; an open file without them gains
// them in the program's own layout.
TEST_F(GroupCopy, OlderSideTablesAreReadAsTheyAre) {
  const struct {
    const char* name;
    const char* sourceSql;  // on top of the old file
    bool dropTargetTables;
    int reports, boards, presets, referees;
  } cases[] = {
      {"no side tables", nullptr, false, 0, 0, 0, 0},
      {"first layouts", kFirstLayouts, true, 1, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pf::test::Ui()->Clear();
    source.CloseMDB(true);
    OldFile(c.sourceSql);
    if (c.dropTargetTables) {
      for (const char* t : {"arrange", "RefereeImag", "ChessRecognition", "ReportPam", "Echessboard"})
        ASSERT_TRUE(target.ExecuteSql(pf::Format("DROP TABLE IF EXISTS [%s]", t)));
    }
    fGroup* g = Copy();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    const DbParams gid{g->id};
    auto count = [&](const char* table, const char* column, int key) {
      if (!target.FindFromName(table)) return 0;
      return Count(pf::Format("SELECT count(*) FROM [%s] WHERE [%s]=?", table, column), {key});
    };
    EXPECT_EQ(count("ReportPam", "Group", g->id), c.reports);
    EXPECT_EQ(count("Echessboard", "Group", g->id), c.boards);
    EXPECT_EQ(count("Chessclock_Group", "Group_id", g->id), c.presets);
    EXPECT_EQ(count("arrange", "Group", 55), c.referees);
    if (c.referees > 0) {
      EXPECT_EQ(T(target, "SELECT Referee FROM arrange WHERE [Group]=55"), "老裁判");
      EXPECT_EQ(T(target, "SELECT pValue FROM ReportPam WHERE [Group]=?", gid), "12");
      // The program's layouts, with their defaults where the old file had
      // no column.
      EXPECT_TRUE(Q(target, "SELECT Seat1 FROM arrange WHERE [Group]=55").IsNull());
      EXPECT_EQ(Q(target, "SELECT seat_num FROM Echessboard WHERE [Group]=?", gid).AsInt(), 3);
      EXPECT_EQ(Q(target, "SELECT type FROM Echessboard WHERE [Group]=?", gid).AsInt(-1), 0);
      EXPECT_EQ(g->Match.ClockList.size(), 0u);
    }
    FreeGroup(g);
  }
}

// Referee records the open file already keeps under the group's platform id
// are the open file's: the copy leaves the chosen file's behind rather than
// put a second record on a table.
TEST_F(GroupCopy, RefereeRecordsOfAPlatformIdTheOpenFileKeepsStayBehind) {
  OldFile(kFirstLayouts);
  ASSERT_TRUE(target.ExecuteSql("INSERT INTO arrange([Group],[Bout],[Seat],[Seat1],[result],[Referee]) VALUES "
                                "(55,1,2,0,2,'本地')"));
  fGroup* g = Copy();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Count("SELECT count(*) FROM arrange WHERE [Group]=55"), 1);
  EXPECT_EQ(T(target, "SELECT Referee FROM arrange WHERE [Group]=55"), "本地");
  EXPECT_EQ(Count("SELECT count(*) FROM ReportPam WHERE [Group]=?", {g->id}), 1);
  FreeGroup(g);
}

}  // namespace
