// The new-competition wizard end to end, and the creation of the file.
#include <gtest/gtest.h>

#include <QWizard>
#include <cstdlib>

#include "datastore/DateBise.h"
#include "eventsetup/NewCompete.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "platform/profile.h"
#include "platform/strings.h"
#include "wizard_support.h"

using namespace wt;

namespace {

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    folder = pf::test::MakeTempDir("wizard");
    WriteRegions();
    // Without these two files every test starts from the built-in region ids and from the shipped
    // rule sets, whatever an earlier test has saved.
    RemoveData("qorl.ini");
    RemoveData("RankinSchem.ini");
  }
  // Clears the variable even when a test stops halfway, so that later tests do not use a changed
  // program folder.
  void TearDown() override { unsetenv("TAVRIX_PROGRAM_DIR"); }

  // A sheet whose record is filled as the pages would leave it.
  void Fill(CNewCompete_Sheet& s, const std::string& title) {
    // Fills just the first block and leaves the rest at its defaults, so Save() can be tried
    // without walking through the pages.
    NewCompeteData& d = s.Data();
    d.step1.title = title;
    d.step1.folder = folder;
    d.step1.partner[0] = "甲";
    d.step1.linkMan = "张";
    d.step1.contact = "1";
  }

  std::string folder;
};

TEST_F(WizardTest, DrivenToFinishCreatesAFileTheDataManagerOpens) {
  CMainDataSever dm;
  CNewCompete_Sheet sheet(&dm, std::string("创建赛事"));
  sheet.show();
  ASSERT_EQ(sheet.currentId(), 0);
  QWidget* p0 = sheet.PageWidget(0);
  EXPECT_EQ(sheet.windowTitle().toStdString(), "新建赛事-基本信息");
  // The shipped store was copied into the data folder and offers its rule set.
  EXPECT_TRUE(pf::FileExists(pf::JoinPath(GetDocumentsDir(), "RankinSchem.ini")));
  EXPECT_EQ(Ctl<QComboBox>(p0, 1124)->count(), 1);
  // The title tests two paths at once. The outer blanks are trimmed for both, the database keeps
  // 杯赛'一/二, and the file name turns the slash into an underscore, since a slash would split the
  // path.
  Type(p0, 1011, "  杯赛'一/二 ");
  Type(p0, 1012, folder + "/new/dat");  // a folder that does not exist yet
  // Both the full-width comma and the enumeration comma separate names, so this entry becomes
  // three partners, numbered 1 to 3.
  Type(p0, 1044, "甲，乙、丙");
  Type(p0, 1017, "张三");
  Type(p0, 1238, "010-1");
  sheet.next();
  ASSERT_EQ(sheet.currentId(), 1);
  EXPECT_EQ(sheet.windowTitle().toStdString(), "新建赛事-赛程安排");

  // No settings file: the default region ids, which these lists lack, so
  // the first entries are offered.
  QWidget* p1 = sheet.PageWidget(1);
  EXPECT_EQ(Ctl<QComboBox>(p1, 1207)->currentText().toStdString(), "北京");
  // A new province refills the city list, and the new city refills the county list, so the two
  // checks after this need no further choice.
  Choose(p1, 1207, 1);  // 天津
  EXPECT_EQ(Ctl<QComboBox>(p1, 1208)->count(), 1);
  EXPECT_EQ(Ctl<QComboBox>(p1, 1208)->currentText().toStdString(), "天津市");
  EXPECT_EQ(Ctl<QComboBox>(p1, 1209)->currentText().toStdString(), "和平区");
  Type(p1, 1016, "体育馆");
  sheet.next();
  ASSERT_EQ(sheet.currentId(), 2);

  for (int guard = 0; guard < 8 && sheet.nextId() != -1; ++guard) sheet.next();
  ASSERT_EQ(sheet.nextId(), -1);
  sheet.button(QWizard::FinishButton)->click();
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
  // Finish only ends the dialog with Accepted; the test asks for the file with a separate call to
  // Save(), whose result tells whether it was made.
  ASSERT_TRUE(sheet.Save()) << pf::test::Ui()->LastText();

  const std::string path = folder + "/new/dat/杯赛'一_二.kvex";
  EXPECT_EQ(sheet.FilePath(), path);
  ASSERT_TRUE(pf::FileExists(path));
  {
    // The inner block closes this read-only connection before the data manager opens the same
    // file.
    Sql q(path);
    EXPECT_EQ(q.Int("SELECT count(*) FROM SysParameter"), 1);
    EXPECT_EQ(q.Text("SELECT about FROM SysParameter"), pf::LoadStr(62553));
    EXPECT_EQ(q.Text("SELECT [add] FROM SysParameter"), "体育馆");
    EXPECT_EQ(q.Int("SELECT province_id FROM SysParameter"), 13);
    EXPECT_EQ(q.Text("SELECT county_Txt FROM GroupParameter"), "和平区");
    // The rows are sorted in a subquery because group_concat alone promises no order. The brackets
    // around names such as [Group] are needed where a name is also an SQL keyword.
    EXPECT_EQ(q.Text("SELECT group_concat(number || ':' || name, ' ') FROM "
                     "(SELECT * FROM Event_partner WHERE iType=10 ORDER BY number)"),
              "1:甲 2:乙 3:丙");
    EXPECT_EQ(q.Int("SELECT count(*) FROM Event_partner WHERE iType<>10"), 0);
    EXPECT_EQ(q.Int("SELECT [Group] FROM GroupParameter"), 1);
    // No round yet, and the competition opens on its group.
    EXPECT_EQ(q.Int("SELECT doneBout FROM [Group]"), -1);
    EXPECT_EQ(q.Int("SELECT [Group] FROM SysParameter"), 1);
  }
  CDateBise db;
  // The check on the file is installed before OpenMDB, so that it is in place when the file is
  // opened.
  db.Vet = &CMainDataSever::VetCompetitionFile;
  ASSERT_EQ(db.OpenMDB(path), 1) << pf::test::Ui()->LastText();
  {
    // The data manager lives in its own block, so it is gone before CloseMDB closes the database
    // it was given.
    CMainDataSever m;
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
    EXPECT_EQ(m.pSysParameter->title, "杯赛'一/二");
    ASSERT_NE(m.GroupHead, nullptr);
    EXPECT_EQ(m.GroupHead->id, 1);
    EXPECT_EQ(m.GroupHead->name, "公开组");
    EXPECT_EQ(m.GroupHead->datFormat, 1);
    EXPECT_EQ(m.GroupHead->next, nullptr);
  }
  db.CloseMDB(true);

  // The chosen regions are offered by the next wizard.
  const std::string qorl = CMainDataSever::SettingsFile();
  // The ids are those of 天津, 天津市 and 和平区 in the fixture lists. Choosing only the province was
  // enough to set all three.
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "province_id", 0, qorl), 13);
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "city_id", 0, qorl), 201);
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "county_id", 0, qorl), 2001);
  CNewCompete_Sheet again(&dm, std::string("x"));
  EXPECT_EQ(again.Data().step6.county_id, 2001);
}

TEST_F(WizardTest, RegionDefaultsWithoutSettingsFile) {
  // A sheet can be built without a data manager. SetUp removed the settings file, so the built-in
  // ids must appear.
  CNewCompete_Sheet s(nullptr, std::string("x"));
  EXPECT_EQ(s.Data().step6.province_id, 11);
  EXPECT_EQ(s.Data().step6.city_id, 87);
  EXPECT_EQ(s.Data().step6.county_id, 926);
}

TEST_F(WizardTest, PageFlowFollowsTheFlags) {
  // Same rule as in the new-group wizard with ids one higher: bit 1 is page 4, bit 2 page 5, bit 4
  // page 6. From 4 with 6, which is 2 + 4, team ranking wins over page 6.
  struct Case {
    int from, flags, next;
  } cases[] = {
      {0, 0, 1}, {2, 7, 3}, {3, 0, -1}, {3, 1, 4}, {3, 2, 5}, {3, 4, 6}, {4, 4, 6},
      {4, 6, 5}, {4, 1, -1}, {5, 4, 6}, {5, 1, -1}, {6, 7, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CNewCompete_Sheet::NextPage(c.from, c.flags), c.next) << c.from << " flags " << c.flags;
}

TEST_F(WizardTest, NoToOverwriteLeavesTheFileAlone) {
  // Must be the path Save() builds from the folder and the title "a", or there would be nothing to
  // overwrite and no question.
  const std::string path = folder + "/a.kvex";
  ASSERT_TRUE(pf::WriteFileAtomic(path, "keep"));
  CNewCompete_Sheet s(nullptr, std::string("x"));
  Fill(s, "a");
  pf::test::Ui()->SetNextAnswer(IDNO);
  EXPECT_FALSE(s.Save());
  std::string bytes;
  pf::ReadWholeFile(path, bytes);
  EXPECT_EQ(bytes, "keep");
}

// A program folder with the template and a script that `edit` changes.
std::string ProgramDirWith(const std::string& dir, const std::function<void(std::string&)>& edit) {
  // Copies the template and the script into dir and edits only the copy. It reads from
  // GetProgramDir(), so call it before the environment variable points at dir.
  std::string aef, script;
  pf::ReadWholeFile(pf::JoinPath(GetProgramDir(), "create.aef"), aef);
  pf::ReadWholeFile(pf::JoinPath(GetProgramDir(), "create_Test.ini"), script);
  edit(script);
  pf::WriteFileAtomic(pf::JoinPath(dir, "create.aef"), aef);
  pf::WriteFileAtomic(pf::JoinPath(dir, "create_Test.ini"), script);
  return dir;
}

TEST_F(WizardTest, FailuresLeaveNoFile) {
  // The two cases fail at different stages. The broken statement stops the script itself. The
  // dropped table lets the script finish and fails only when the two bye points are added.
  struct Case {
    const char* name;
    std::function<void(std::string&)> script;
    int byes;
    const char* message;
  } cases[] = {
      {"script", [](std::string& s) { s += "\nCREATE TABLE broken (;\n"; }, 0, "创建错误"},
      {"byes", [](std::string& s) { s += "\nDROP TABLE BoutParameter;\n"; }, 2, "Add BoutParameter err"},
  };
  for (const Case& c : cases) {
    pf::test::Ui()->Clear();
    std::string dir = ProgramDirWith(pf::test::MakeTempDir(c.name), c.script);
    CNewCompete_Sheet s(nullptr, std::string("x"));
    Fill(s, c.name);
    // The list takes bare pointers and this test does not delete them after handing them to the
    // sheet.
    for (int i = 0; i < c.byes; ++i) s.UpPoints().AddTail(new BoutUpPoints{0, 0, 1.0f});
    // The variable is set only around Save(), so the sheet is built with the regular program
    // folder and the next case copies from there again.
    setenv("TAVRIX_PROGRAM_DIR", dir.c_str(), 1);
    EXPECT_FALSE(s.Save()) << c.name;
    unsetenv("TAVRIX_PROGRAM_DIR");
    EXPECT_FALSE(pf::FileExists(s.FilePath())) << c.name;
    EXPECT_NE(pf::test::Ui()->LastText().find(c.message), std::string::npos) << pf::test::Ui()->LastText();
  }
}

TEST_F(WizardTest, ByePointsStopAtThePlannedRounds) {
  CNewCompete_Sheet s(nullptr, std::string("x"));
  Fill(s, "byes");
  // Nine records for seven planned rounds, each with round number 0. The saved number comes from
  // the place in the list: the seventh becomes 7=3.5, and the last two are not written.
  for (int i = 1; i <= 9; ++i) s.UpPoints().AddTail(new BoutUpPoints{0, 0, 0.5f * i});
  // The expected text depends on the default of 7 rounds, so a changed default stops the test here
  // with a clear cause.
  ASSERT_EQ(s.Data().match.Bout, 7);
  ASSERT_TRUE(s.Save());
  Sql q(s.FilePath());
  EXPECT_EQ(q.Text("SELECT group_concat(Bout || '=' || printf('%.1f', UpPoints), ' ') FROM "
                   "(SELECT * FROM BoutParameter WHERE [Group]=1 ORDER BY Bout)"),
            "1=0.5 2=1.0 3=1.5 4=2.0 5=2.5 6=3.0 7=3.5");
}

TEST_F(WizardTest, FixedBoardTeamTakesItsCountsFromTheMatchRecord) {
  CNewCompete_Sheet s(nullptr, std::string("x"));
  Fill(s, "team");
  NewCompeteData& d = s.Data();
  // The match record and the team-ranking block get different values, 2 and 4 against 1 and 6, so
  // each table shows which one it was filled from: [Group] from the match record, SysParameter
  // from the block.
  d.match.BsType = 1;
  d.match.ToopType = 1;
  d.match.bTmcType = 2;
  d.match.iThs = 4;
  d.step4.bTmcType = 1;
  d.step4.iThs = 6;
  d.step1.commission[1] = "李, 王";
  ASSERT_TRUE(s.Save());
  Sql q(s.FilePath());
  EXPECT_EQ(q.Text("SELECT bTmcType || '/' || iThs FROM [Group]"), "2/4");
  EXPECT_EQ(q.Text("SELECT bTmcType || '/' || iThs FROM SysParameter"), "1/6");
  // A blank after an ASCII comma stays with the next name.
  EXPECT_EQ(q.Text("SELECT group_concat(name, '|') FROM Event_commission WHERE iType=14"), "李| 王");
}

TEST_F(WizardTest, TheStartPageCommandRunsTheWizard) {
  // Clears the runner first, so that one registered earlier cannot make the check pass.
  es::RegisterNewCompetitionRunner(nullptr);
  es::RegisterNewCompetitionWizard();
  EXPECT_TRUE(static_cast<bool>(es::GetNewCompetitionRunner()));
}

}  // namespace

// The team method a new competition starts with is its game type's own: go
// adds up total scores, other games places, whichever game type the match
// page ends on; the team-ranking page shows it and takes the organiser's
// tick. A fixed-board team keeps its side rule in the group; the
// competition's club table still takes the game's method.
TEST_F(WizardTest, TheTeamMethodStartsAsTheGameTypesOwn) {
  // Each value is the index chosen in control 1213 and also the eventType stored in the file.
  enum { kXiangqi = 0, kGo = 1, kChess = 2, kGomoku = 4 };
  struct Case {
    const char* name;
    int gameType;
    // Coming back with another game type must replace the method set on the first pass: go then
    // gomoku starts at 0 and is saved as 1/1.
    int thenGameType;   // chosen on coming back from the last page (-1: not)
    int teamKind;       // -1: no team; else the team sub-type
    int tick;           // team-ranking radio ticked before Finish (0: none)
    const char* saved;  // [Group] bTmcType / SysParameter bTmcType
  } cases[] = {
      {"go", kGo, -1, -1, 0, "0/0"},
      {"xiangqi", kXiangqi, -1, -1, 0, "1/1"},
      {"chess", kChess, -1, -1, 0, "1/1"},
      {"xiangqi then go", kXiangqi, kGo, -1, 0, "0/0"},
      {"go then gomoku", kGo, kGomoku, -1, 0, "1/1"},
      {"teams", kXiangqi, -1, 0, 0, "1/1"},
      {"teams then go", kXiangqi, kGo, 0, 0, "0/0"},
      {"teams ticked points", kXiangqi, -1, 0, 1133, "2/2"},
      {"go teams ticked places", kGo, -1, 0, 1037, "1/1"},
      {"fixed boards", kXiangqi, -1, 1, 0, "0/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMainDataSever dm;
    CNewCompete_Sheet sheet(&dm, std::string("创建赛事"));
    sheet.show();
    QWidget* p0 = sheet.PageWidget(0);
    Type(p0, 1011, c.name);
    Type(p0, 1012, folder);
    Type(p0, 1044, "甲");
    Type(p0, 1017, "张三");
    Type(p0, 1238, "010-1");
    sheet.next();
    // The second next() leaves the time-and-place page, whose defaults are accepted as they stand.
    sheet.next();
    ASSERT_EQ(sheet.currentId(), 2);
    QWidget* match = sheet.PageWidget(2);
    Choose(match, 1213, c.gameType);
    if (c.teamKind >= 0) {
      // The team button comes first, then the sub-type: 0 is a team that has a team-ranking page,
      // 1 a fixed-board team.
      Click(match, 1092);
      Choose(match, 1091, c.teamKind);
    }
    auto toTheEnd = [&] {
      // The same bounded walk as above. It stops on the last page without finishing, so the page
      // can still be inspected or changed.
      for (int guard = 0; guard < 12 && sheet.nextId() != -1; ++guard) sheet.next();
    };
    toTheEnd();
    int game = c.gameType;
    if (c.thenGameType >= 0) {
      while (sheet.currentId() != 2) sheet.back();
      // The assignment inside the call also updates game, which the later checks use as the game
      // type finally in force.
      Choose(match, 1213, game = c.thenGameType);
      toTheEnd();
    }
    ASSERT_EQ(sheet.nextId(), -1);
    if (c.teamKind == 0) {
      // The page shows the method the game type brings.
      ASSERT_EQ(sheet.currentId(), 5);
      QWidget* team = sheet.PageWidget(5);
      // Radio 1038 stands for method 0, total scores, and 1037 for method 1, places. The tick that
      // may follow must win over this preset: 1133 on xiangqi is saved as 2/2.
      EXPECT_TRUE(Ctl<QAbstractButton>(team, game == kGo ? 1038 : 1037)->isChecked());
      if (c.tick) Click(team, c.tick);
    }
    sheet.button(QWizard::FinishButton)->click();
    ASSERT_TRUE(sheet.Save()) << pf::test::Ui()->LastText();
    Sql q(sheet.FilePath());
    // Each table has a single row, so joining them without a condition gives one line. For fixed
    // boards it reads 0/1: the group keeps its side rule while the competition takes the xiangqi
    // method.
    EXPECT_EQ(q.Text("SELECT g.bTmcType || '/' || s.bTmcType FROM [Group] g, SysParameter s"), c.saved);
    EXPECT_EQ(q.Int("SELECT eventType FROM GroupParameter"), game);
  }
}
