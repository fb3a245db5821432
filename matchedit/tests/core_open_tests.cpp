// The open sequence, groups, group settings and the competition record.
#include <gtest/gtest.h>

#include "core_test_util.h"

using coretest::NewPath;
using coretest::Query;
using coretest::StatementLog;

namespace {

// An old competition file: [Group], SysParameter and GroupParameter with
// only their first columns, the organisers still as free text.
// The first version of the group table.
const char* kOldGroupTable =
    "Create TABLE [Group]([id] AUTOINCREMENT,[name] VARCHAR,[add] VARCHAR,[time] VARCHAR,[Bout] SMALLINT,"
    "[doneBout] SMALLINT,[BpFormat] SMALLINT,[BpType] SMALLINT,[BoutExit] BIT not null default False,"
    "[victory] INTEGER,[deuce] INTEGER,[fail] INTEGER,[bSumScore] BYTE,[iMaximal] SMALLINT,"
    "[iMinimum] SMALLINT,[bGmcType] BYTE,[bPtf] BIT not null default True,[sPtfFormat] VARCHAR,"
    "[bTroop] BIT not null default False,[bTmcType] BYTE,[iThs] SMALLINT,[iThsType] BYTE,primary key (id))";

// Leaves `db` open on a file whose [Group], SysParameter and GroupParameter tables exist but hold
// no rows, so each test inserts the rows it is about and then either reopens the file or hands
// `db` to the data manager as it stands. It returns void because the ASSERT macros leave the
// function they stand in by a plain return.
void MakeOldFile(CDateBise& db, const std::string& path) {
  // The result is ignored: a path with no file yet is just as good.
  std::remove(path.c_str());
  ASSERT_TRUE(db.CreateMDB(path));
  ASSERT_TRUE(db.OpenMDB(path, false));
  // Run in order, since each INSERT needs the table created just before it. Two rows matter to the
  // tests later: the entrant belongs to group 2 and to no other, and the partner has role 138,
  // which is above 127, so a byte read as signed would give -118 and the lookup of 138 would find
  // nothing.
  const char* stmts[] = {
      kOldGroupTable,
      "Create TABLE BoutParameter([id] AUTOINCREMENT,[Group] INTEGER,[Bout] BYTE,[evite] BYTE,[move] BIT,"
      "[tcNull] BIT,[priority] BYTE,[order] INTEGER,primary key (id))",
      "Create TABLE SysParameter([id] AUTOINCREMENT,[title] VARCHAR,[Group] INTEGER,[bTroop] BIT,"
      "[bTmcType] BYTE,[iThs] SMALLINT,[iThsType] BYTE,[Organ] memo,[Sponsor] memo,[juridical] memo,"
      "[juridicalgrader] memo,primary key (id))",
      "Create TABLE achievement([id] AUTOINCREMENT,[Group] INTEGER,[number] SMALLINT,[name] VARCHAR,"
      "[troop] VARCHAR,[iType] BYTE,primary key (id))",
      "INSERT INTO achievement([Group],[number],[name],[troop],[iType]) VALUES (2,1,'张三','--',0)",
      "Create TABLE Event_partner([id] AUTOINCREMENT,[iType] BYTE,[name] VARCHAR,[webSite] VARCHAR,"
      "[isDel] BIT not null default false,[webID] INTEGER not null default 0,primary key (id))",
      "INSERT INTO Event_partner([iType],[name]) VALUES (138,'支持者')",
      "Create TABLE GroupParameter([id] AUTOINCREMENT,[Group] INTEGER not null default 0,"
      "[eventType] INTEGER,[Multibureau] BYTE,[StartTime] DATETIME,[other] memo,[GradeBegin] INTEGER,"
      "primary key (id))",
  };
  // Stops at the first statement that fails and prints it, since the array index alone would not
  // say which table is wrong.
  for (const char* s : stmts) ASSERT_TRUE(db.ExecuteSql(s)) << s;
}

// Shared by the tests on loading a file: one database and one data manager for each test, with
// helpers that read the loaded group list through its links and not through the database.
class CoreOpen : public ::testing::Test {
 protected:
  // Many tests expect no message at all, or look at the last one, so messages recorded by an
  // earlier test have to be cleared before this one starts.
  void SetUp() override {
    pf::test::Ui()->Clear();
    m.initdat();
  }
  // For a file that was written and closed beforehand: the load then starts from what is stored,
  // through a fresh open, and not from the connection that made the rows.
  void Open(const std::string& path) {
    ASSERT_TRUE(db.OpenMDB(path, false));
    m.SetDateBise(&db);
  }
  // Counts by following `next` from the head, so it gives 0 for an empty list and would miss a
  // group that is not linked in.
  int GroupCount() const {
    int n = 0;
    for (fGroup* g = m.GroupHead; g; g = g->next) ++n;
    return n;
  }
  // Exact comparison, first match in list order, null when no group has the name. Callers should
  // assert on the result before they use it.
  fGroup* GroupNamed(const std::string& name) const {
    for (fGroup* g = m.GroupHead; g; g = g->next)
      if (g->name == name) return g;
    return nullptr;
  }
  // Declared before `m`, which keeps its address after SetDateBise: members are destroyed in
  // reverse order, so `db` is still there while `m` is torn down.
  CDateBise db;
  CMainDataSever m;
};

// A file built by the current program must already have every table and column the load wants. It
// is closed and opened again first, so that the load meets it as a finished file.
TEST_F(CoreOpen, NewFileOpensWithoutAnyUpgrade) {
  me::fixture::Spec spec;
  spec.groups = 3;
  // An index counted from 0, so 1 picks the second of the three groups, the one named 第2组 below.
  spec.currentGroup = 1;
  const std::string path = NewPath("new");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  db.CloseMDB();
  ASSERT_TRUE(db.OpenMDB(path, false));
  {
    // The log lives only in this block, so it holds the statements of the load and none of those
    // that built the file.
    StatementLog log(db);
    m.SetDateBise(&db);
    // The text after << is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(log.Matching("ALTER").empty()) << log.Matching("ALTER").front();
    for (const std::string& s : log.Matching("CREATE")) ADD_FAILURE() << "created on open: " << s;
  }
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  ASSERT_EQ(GroupCount(), 3);
  ASSERT_NE(m.pSysParameter, nullptr);
  ASSERT_NE(m.pSysParameter->pCurGroup, nullptr);
  EXPECT_EQ(m.pSysParameter->pCurGroup->name, "第2组");
  EXPECT_EQ(m.CurGroupID, m.pSysParameter->pCurGroup->id);
  EXPECT_EQ(m.pSysParameter->title, "测试比赛");
  EXPECT_EQ(m.pSysParameter->datFormat, 1);
  EXPECT_EQ(m.pSysParameter->required_matches, -1);
  EXPECT_FALSE(m.pSysParameter->MYGUID.empty());
  for (fGroup* g = m.GroupHead; g; g = g->next) {
    EXPECT_EQ(g->RankStart, 1);
    EXPECT_FLOAT_EQ(g->victory, 2.0f);
    EXPECT_EQ(g->Match.eventType, 1);
    EXPECT_FALSE(g->MYGUID.empty());
  }
}

// Follows one file through two loads. The first adds the columns and fills in what is NULL or
// absent; the second must find nothing left to do. 甲组 has no settings row, NULL place and time and
// no entrant, while 乙组 has a settings row of NULLs and one entrant, so both ways of lacking
// settings are met.
TEST_F(CoreOpen, OldFileGainsColumnsOnceAndNormalisesGroups) {
  const std::string path = NewPath("old");
  MakeOldFile(db, path);
  ASSERT_TRUE(db.ExecuteSql(
      "INSERT INTO [Group]([id],[name],[add],[time],[Bout],[doneBout],[BpType],[victory],[deuce],[fail],[bPtf])"
      " VALUES (1,'甲组',NULL,NULL,7,2,0,3,1,0,-1),(2,'乙组','场馆','9:00',5,0,0,2,1,0,0)"));
  // The second group has an old settings row of NULLs.
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO GroupParameter([Group],[eventType],[StartTime]) VALUES (2,NULL,NULL)"));
  // Group 999 does not exist. The organisers are parted by a comma, a line break and a 、 that also
  // ends the text: they must give three names, with no empty fourth one after the last mark.
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO SysParameter([title],[Group],[Organ],[juridical]) VALUES "
                            "('老比赛',999,'甲单位,乙单位\n丙单位、',NULL)"));
  db.CloseMDB();

  ASSERT_TRUE(db.OpenMDB(path, false));
  {
    StatementLog log(db);
    m.SetDateBise(&db);
    // A lower bound of 104 statements, so an upgrade that gains further columns still passes.
    EXPECT_GE(log.Matching("ALTER TABLE").size(), 71u + 33u);
  }
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  ASSERT_EQ(GroupCount(), 2);
  fGroup* g = GroupNamed("甲组");
  ASSERT_NE(g, nullptr);
  fGroup* g2 = GroupNamed("乙组");
  ASSERT_NE(g2, nullptr);
  // NULL event type from black-and-white naming; NULL start date: the group's.
  EXPECT_EQ(g2->Match.eventType, 1);
  EXPECT_EQ(g2->Match.StartTime.wYear, g2->StartTime.wYear);
  EXPECT_EQ(g2->Match.StartTime.wDay, g2->StartTime.wDay);
  // 乙组 had a settings row, in which the newly added column reads 0. 甲组 had none, and the row made
  // for it gets 1, as checked further down: the two defaults differ and must not be merged.
  EXPECT_EQ(g2->Match.CoachNo, 0);
  EXPECT_EQ(g2->Match.iAgeValue1, 10);
  // The single entrant row of the old file names group 2, which is 乙组, so 甲组 counts 0.
  EXPECT_EQ(g2->playNum, 1);
  EXPECT_EQ(g->playNum, 0);
  EXPECT_EQ(g->name, "甲组");
  EXPECT_EQ(g->add, "--");
  EXPECT_EQ(g->time, "--");
  EXPECT_EQ(g->RankStart, 1);
  EXPECT_EQ(g->RankStart1, 1);
  // Stored as -1. Any value but 0 means true, so the test does not tie itself to one number.
  EXPECT_NE(g->bPtf, 0);
  // The second mover's points follow the first mover's when all three are 0.
  EXPECT_FLOAT_EQ(g->victory_h, 3.0f);
  EXPECT_FLOAT_EQ(g->deuce_h, 1.0f);
  EXPECT_FLOAT_EQ(g->fail_h, 0.0f);
  ASSERT_FALSE(g->MYGUID.empty());
  // The identifier must be in the file as well as in memory, otherwise the next open would make a
  // new one and the comparison at the end of this test would fail.
  EXPECT_EQ(Query(db, "SELECT MYGUID FROM [Group]").AsString(), g->MYGUID);
  // victory was an integer column: retyped to single.
  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT * FROM [Group]", rs));
  EXPECT_EQ(db.GetFieldType(rs, "victory"), 4);
  EXPECT_EQ(db.GetFieldType(rs, "fide"), 17);
  rs.Close();
  ASSERT_TRUE(db.ExctSql("SELECT * FROM GroupParameter", rs));
  EXPECT_EQ(db.GetFieldType(rs, "GradeBegin"), 4);
  EXPECT_GE(db.FindField(rs, "AuExforfei"), 0);
  rs.Close();
  // The group had no settings row: one was made with the first defaults.
  EXPECT_EQ(Query(db, "SELECT CoachNo FROM GroupParameter WHERE [Group]=?", {g->id}).AsInt(), 1);
  EXPECT_EQ(Query(db, "SELECT eventType FROM GroupParameter WHERE [Group]=?", {g->id}).AsInt(), 1);
  // Competition record: deleted current group -> the first group; organisers
  // became role entries, once.
  ASSERT_NE(m.pSysParameter, nullptr);
  EXPECT_EQ(m.pSysParameter->pCurGroup, m.GroupHead);
  EXPECT_EQ(m.CurGroupID, m.GroupHead->id);
  EXPECT_EQ(m.pSysParameter->datFormat, 1);
  EXPECT_EQ(Query(db, "SELECT datFormat FROM SysParameter").AsInt(), 1);
  EXPECT_EQ(m.GetPartnerStr(10), "甲单位,乙单位,丙单位");
  EXPECT_EQ(m.GetPartnerStr(13), "");
  // A partner table of byte role codes was widened, keeping its rows.
  EXPECT_EQ(m.GetPartnerStr(138), "支持者");
  ASSERT_TRUE(db.ExctSql("SELECT * FROM Event_partner", rs));
  EXPECT_EQ(db.GetFieldType(rs, "iType"), 2);
  EXPECT_GE(db.FindField(rs, "number"), 0);
  rs.Close();
  EXPECT_EQ(m.pSysParameter->about, pf::LoadStr(62553));
  EXPECT_FALSE(m.pSysParameter->about.empty());
  EXPECT_EQ(m.pSysParameter->required_matches, -1);
  // Copied as strings because the second load builds the groups and the record anew. After it the
  // test goes through m.GroupHead and no longer through `g`.
  std::string guid = m.pSysParameter->MYGUID;
  std::string groupGuid = g->MYGUID;
  EXPECT_FALSE(guid.empty());

  // A second open changes nothing in the schema and converts nothing again.
  db.CloseMDB();
  ASSERT_TRUE(db.OpenMDB(path, false));
  {
    StatementLog log(db);
    m.SetDateBise(&db);
    EXPECT_TRUE(log.Matching("ALTER").empty()) << log.Matching("ALTER").front();
  }
  EXPECT_EQ(m.pSysParameter->MYGUID, guid);
  EXPECT_EQ(m.GroupHead->MYGUID, groupGuid);
  // Three organisers split from the old text plus the one partner the file already had. Splitting
  // the text again on the second open would make it seven.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Event_partner").AsInt(), 4);
  EXPECT_EQ(m.GetPartnerStr(10), "甲单位,乙单位,丙单位");
}

// The points of the second mover are columns the upgrade adds, to be filled from each group's own
// row.
TEST_F(CoreOpen, SecondMoverPointsOfOldGroupsFollowTheirOwnPoints) {
  // One old group row left its points empty; the others must still get their
  // own points for the second mover, and the upgrade must not fail.
  const std::string path = NewPath("nullpoints");
  MakeOldFile(db, path);
  // The row of NULLs has the lower id, so an upgrade that gave up on it could leave 三分 without its
  // values.
  ASSERT_TRUE(db.ExecuteSql(
      "INSERT INTO [Group]([id],[name],[victory],[deuce],[fail]) VALUES "
      "(1,'空分',NULL,NULL,NULL),(2,'三分',3,1,0)"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO SysParameter([title],[Group]) VALUES ('老比赛',1)"));
  db.CloseMDB();
  Open(path);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  fGroup* empty = GroupNamed("空分");
  fGroup* three = GroupNamed("三分");
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(three, nullptr);
  EXPECT_FLOAT_EQ(three->victory_h, 3.0f);
  EXPECT_FLOAT_EQ(three->deuce_h, 1.0f);
  EXPECT_FLOAT_EQ(three->fail_h, 0.0f);
  // Empty points load as 2 for a win, and the second mover then gets 2, 1 and 0.
  EXPECT_FLOAT_EQ(empty->victory, 2.0f);
  EXPECT_FLOAT_EQ(empty->victory_h, 2.0f);
  EXPECT_FLOAT_EQ(empty->deuce_h, 1.0f);
  EXPECT_FLOAT_EQ(empty->fail_h, 0.0f);
}

// The smallest record that must still load: SysParameter has only a title, and the tables for
// entrants, partners and group settings do not exist at all.
TEST_F(CoreOpen, OldRecordWithoutOrganiserColumnsLoads) {
  const std::string path = NewPath("noorgan");
  std::remove(path.c_str());
  ASSERT_TRUE(db.CreateMDB(path));
  ASSERT_TRUE(db.OpenMDB(path, false));
  ASSERT_TRUE(db.ExecuteSql("Create TABLE SysParameter([id] AUTOINCREMENT,[title] VARCHAR,primary key (id))"));
  // Created but left without rows, so the load meets a competition with no groups and not a file
  // lacking the table.
  ASSERT_TRUE(db.ExecuteSql(kOldGroupTable));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO SysParameter([title]) VALUES ('无组')"));
  m.SetDateBise(&db);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  ASSERT_NE(m.pSysParameter, nullptr);
  EXPECT_EQ(m.pSysParameter->title, "无组");
  EXPECT_EQ(m.pSysParameter->datFormat, 1);
  EXPECT_EQ(m.pSysParameter->pCurGroup, nullptr);  // no group at all
  EXPECT_EQ(m.pSysParameter->PartnerHead, nullptr);
  EXPECT_TRUE(m.pSysParameter->province_Txt.empty());
  EXPECT_EQ(m.CurGroupID, 0);
  EXPECT_EQ(m.GetReportPam("r", "o", "def", 0), "def");  // no current group
}

TEST_F(CoreOpen, GroupSettingsNormalisations) {
  me::fixture::Spec spec;
  // The last number of each entry is the ordinal: 2, 1 and 0 must list the groups as c, b, a
  // although they were made as a, b, c. The number before it is the naming, 1, 5 and 0, from which
  // the event type is corrected.
  spec.groupList = {{"a", 0, 0, 0, 7, 0, 1, 2}, {"b", 0, 0, 0, 7, 0, 5, 1}, {"c", 0, 1, 1, 7, 0, 0, 0}};
  const std::string path = NewPath("norm");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  // All three groups get the same values, so any difference after the load comes from the group's
  // own naming: 9 becomes 0 for a and 1 for c, and stays 9 for b.
  ASSERT_TRUE(db.ExecuteSql("UPDATE GroupParameter SET eventType=9, Multibureau=2"));
  // The two starting ranks stand on either side of the limit: 101 falls back to 1 and 100 is kept.
  // Cut at its commas, ',1,,2,' gives five pieces, three of them empty; only "1" and "2" may
  // remain in the list.
  ASSERT_TRUE(db.ExecuteSql("UPDATE [Group] SET RankStart=101, RankStart1=100, sTrxh=',1,,2,', "
                            "iThs=0, victory_h=3, deuce_h=0, fail_h=0, StartTime='2024-05-06 08:30:00'"));
  m.SetDateBise(&db);
  // Listed by ordinal, not by id.
  ASSERT_EQ(GroupCount(), 3);
  EXPECT_EQ(m.GroupHead->name, "c");
  EXPECT_EQ(m.GroupHead->next->name, "b");
  EXPECT_EQ(m.GroupTail->name, "a");
  fGroup* a = GroupNamed("a");
  fGroup* b = GroupNamed("b");
  fGroup* c = GroupNamed("c");
  EXPECT_EQ(a->Match.eventType, 0);  // red and black naming
  EXPECT_EQ(b->Match.eventType, 9);  // unknown naming keeps the value
  EXPECT_EQ(c->Match.eventType, 1);  // black and white
  EXPECT_EQ(a->Match.Multibureau, 0);
  EXPECT_EQ(b->Match.Multibureau, 0);
  EXPECT_EQ(a->StartTime.wYear, 2024);
  EXPECT_EQ(a->StartTime.wHour, 8);
  EXPECT_EQ(a->RankStart, 1);
  EXPECT_EQ(a->RankStart1, 100);
  ASSERT_EQ(a->TrxhList.size(), 2u);
  EXPECT_EQ(a->TrxhList[1], "2");
  EXPECT_EQ(a->iThs, 0);  // individual group keeps 0
  EXPECT_EQ(c->iThs, 2);  // team group gets 2 members
  EXPECT_FLOAT_EQ(a->victory_h, 3.0f);  // only an all-zero triple is replaced
  EXPECT_FLOAT_EQ(a->deuce_h, 0.0f);
}

TEST_F(CoreOpen, FailedSettingsRowRefusesTheOpenWholeAndWritesNothing) {
  me::fixture::Spec spec;
  spec.groups = 2;
  const std::string path = NewPath("failrow");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  // With no settings rows left, the load has to insert them, and that insert is what the trigger
  // aborts.
  ASSERT_TRUE(db.ExecuteSql("DELETE FROM GroupParameter"));
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER no_rows BEFORE INSERT ON GroupParameter "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // Opened with the settings' defaults, a later save would store them as the
  // group's settings: the open is refused whole instead, naming the file and
  // the reason, and nothing of it is written.
  pf::test::Ui()->Clear();
  EXPECT_FALSE(m.SetDateBise(&db));
  EXPECT_EQ(GroupCount(), 0);
  ASSERT_GE(pf::test::Ui()->Count(), 1u);
  // rfind with position 0 can match only at the very start, so this checks that the message begins
  // with the path on a line of its own.
  EXPECT_EQ(pf::test::Ui()->LastText().rfind(path + "\n", 0), 0u) << pf::test::Ui()->LastText();
  EXPECT_NE(pf::test::Ui()->LastText().find("refused"), std::string::npos) << pf::test::Ui()->LastText();
  // The rows were deleted above, so 0 means that no insert of the refused open was kept.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM GroupParameter").AsInt(-1), 0);
}

// The text holds quotes, backslashes, both kinds of line end, Chinese characters and a piece of
// SQL. Pasted into a statement, it would end the literal at the apostrophe in O'Neil; it must come
// back byte for byte.
TEST_F(CoreOpen, BracketTextRoundTrips) {
  me::fixture::Spec spec;
  const std::string path = NewPath("bracket");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  m.SetDateBise(&db);
  const unsigned id = static_cast<unsigned>(m.GroupHead->id);
  const std::string text = "{\"name\":\"O'Neil \\\"甲\\\"\",\n\"rows\":[1,2]}\r\n'; DROP TABLE [Group]; --";
  EXPECT_EQ(m.SaveGroupOtherDat(id, text), 1);
  EXPECT_EQ(m.LoadGroupOtherDat(id), text);
  // An empty text is a value to store: it has to replace the earlier one and not be passed over as
  // nothing to save.
  EXPECT_EQ(m.SaveGroupOtherDat(id, ""), 1);
  EXPECT_EQ(m.LoadGroupOtherDat(id), "");
  EXPECT_EQ(m.LoadGroupOtherDat(id + 100), "");  // no row
}

TEST_F(CoreOpen, OtherColumnIsAddedWhenMissing) {
  const std::string path = NewPath("noother");
  MakeOldFile(db, path);
  // The old file's settings table already has the `other` column, so a table without it is made
  // under another name and then takes its place.
  ASSERT_TRUE(db.ExecuteSql("Create TABLE GP2([id] AUTOINCREMENT,[Group] INTEGER,primary key (id))"));
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE GroupParameter"));
  ASSERT_TRUE(db.ExecuteSql("ALTER TABLE GP2 RENAME TO GroupParameter"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO GroupParameter([Group]) VALUES (5)"));
  // Attached directly and not through SetDateBise, whose upgrade would change the table before the
  // two methods under test could meet it without the column.
  m.pDateBise = &db;
  EXPECT_EQ(m.LoadGroupOtherDat(5), "");
  EXPECT_EQ(m.SaveGroupOtherDat(5, "x"), 1);
  EXPECT_EQ(m.LoadGroupOtherDat(5), "x");
}

// `empty` has no file open. It is attached all the same, and the manager goes back to its starting
// values.
TEST_F(CoreOpen, NoFileOpenChangesOnlyTheAttachment) {
  CDateBise empty;
  // Set to values that differ from the expected 0 and 2, so the checks show a reset and not values
  // that were never touched.
  m.CurGroupID = 7;
  m.DiskSides = 3;
  m.SetDateBise(&empty);
  EXPECT_EQ(m.pDateBise, &empty);
  EXPECT_EQ(m.CurGroupID, 0);
  EXPECT_EQ(m.DiskSides, 2);
  EXPECT_EQ(m.GroupHead, nullptr);
  EXPECT_EQ(m.pSysParameter, nullptr);
}

// Goes from a file with three groups and a partner to one with a single group and none, while the
// first is still open in `db`. Anything left over from the first load would show as an extra
// group, a stale link or a partner.
TEST_F(CoreOpen, OpeningAnotherFileReplacesEverything) {
  me::fixture::Spec three;
  three.groups = 3;
  three.currentGroup = 2;
  const std::string first = NewPath("first");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, first, three));
  m.SetDateBise(&db);
  // Stored in the first file and linked into memory, so that the empty partner list after the
  // second load proves the old one was dropped.
  auto* p = new Event_partner;
  p->iType = 10;
  p->name = "甲";
  ASSERT_TRUE(m.SavePartner(p));
  ASSERT_TRUE(m.AddPartner(p));
  ASSERT_EQ(GroupCount(), 3);

  me::fixture::Spec one;
  one.title = "第二个";
  CDateBise other;
  const std::string second = NewPath("second");
  ASSERT_TRUE(me::fixture::BuildCompetition(other, second, one));
  m.SetDateBise(&other);
  EXPECT_EQ(m.pDateBise, &other);
  ASSERT_EQ(GroupCount(), 1);
  EXPECT_EQ(m.pSysParameter->title, "第二个");
  EXPECT_EQ(m.pSysParameter->pCurGroup, m.GroupHead);
  EXPECT_EQ(m.CurGroupID, m.GroupHead->id);
  EXPECT_EQ(m.pSysParameter->PartnerHead, nullptr);
  // With a single group the list must be closed at both ends: nothing before the head, and the
  // tail is the head itself.
  EXPECT_EQ(m.GroupHead->prev, nullptr);
  EXPECT_EQ(m.GroupTail, m.GroupHead);
}

TEST_F(CoreOpen, TeamMatchGroupBecomesTeamKindOnce) {
  me::fixture::Spec spec;
  spec.groupList = {{"团体", 5, 0, 1, 7, 0, 0, 0}};
  const std::string path = NewPath("team");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  m.SetDateBise(&db);
  ASSERT_NE(m.GroupHead, nullptr);
  EXPECT_EQ(m.GroupHead->ToopType, 1);
  EXPECT_EQ(Query(db, "SELECT ToopType FROM [Group]").AsInt(), 1);
  // Switching away and back runs no update.
  StatementLog log(db);
  // The log starts after the load, so the update made there is not counted. Switching to 0 first
  // leaves the group, which makes the next call a real switch back and not one to the group
  // already current.
  m.SetPlayReseat(0, 0);
  m.SetPlayReseat(m.GroupHead->id, 0);
  EXPECT_TRUE(log.Matching("UPDATE [Group]").empty());
}

TEST_F(CoreOpen, SwitchingRoundOnlyKeepsTheGroup) {
  me::fixture::Spec spec;
  spec.groups = 2;
  const std::string path = NewPath("switch");
  ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
  m.SetDateBise(&db);
  int id = m.CurGroupID;
  ASSERT_NE(id, 0);
  m.SetPlayReseat(id, 0);
  EXPECT_EQ(m.CurGroupID, id);
  fGroup* second = m.GroupHead->next;
  // The record's id and its pointer are set together before the switch, so that both name the
  // group SetPlayReseat is given.
  m.pSysParameter->Group = second->id;
  m.pSysParameter->pCurGroup = second;
  // The round to play is the one after the last done: 2 done gives round 3, and -1, a group not
  // started, gives 0. The round is passed as a byte, so 254 is the highest doneBout that does not
  // wrap.
  m.SetPlayReseat(second->id, static_cast<unsigned char>(second->doneBout + 1));
  EXPECT_EQ(m.CurGroupID, second->id);
}

}  // namespace
