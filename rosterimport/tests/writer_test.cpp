// Writing imported entrants into the open competition, checked in the file.
#include <gtest/gtest.h>

#include "datastore/DateBise.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "rosterimport/RosterWriter.h"
#include "test_support.h"

using namespace ri;

namespace {

// Each test gets its own competition file with three groups: one open, one already started and one
// for teams. The tests compare the rows in the database with the counts held in memory by the
// group list, since an import has to keep both in step.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages left by an earlier test would otherwise be counted by the check on shown errors in
    // the last test.
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    me::fixture::GroupSpec a, started, team;
    a.name = "甲组";
    a.doneBout = -1;
    started.name = "丙组";
    // 0 marks a group as started, so entrants for it are refused; the groups with -1 still take
    // them.
    started.doneBout = 0;
    team.name = "团体组";
    team.ToopType = 1;
    team.doneBout = -1;
    // The order matters: index 0 is the group that gets players below, and the one an empty group
    // name resolves to.
    spec.groupList = {a, started, team};
    spec.perGroup = [](CDateBise& db, int index, int id) {
      // Returning true without adding anyone leaves the started group and the team group empty.
      if (index != 0) return true;
      me::fixture::EntrantsSpec e;
      e.players = 3;
      return !me::fixture::AddEntrants(db, id, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::JoinPath(pf::test::MakeTempDir("w"), "w.kvex"), spec));
    dm.SetDateBise(&db);
    ASSERT_NE(dm.GroupHead, nullptr);
  }
  // Compares names exactly, spaces included, unlike the writer's own lookup. Gives nullptr for an
  // unknown name, and the tests use the result unchecked, so pass only names built in SetUp.
  fGroup* Group(const std::string& name) {
    for (fGroup* g = dm.GroupHead; g; g = g->next)
      if (g->name == name) return g;
    return nullptr;
  }
  static ImportEntry Entry(const std::string& name, const std::string& troop = "个人", const std::string& group = "",
                           const std::string& id = "") {
    ImportEntry e;
    e.name = name;
    e.troop = troop;
    e.groupName = group;
    e.IDNumber = id;
    return e;
  }
  // The condition is joined into the statement as text; only its ? marks take values from p, in
  // order.
  int Count(const std::string& where, const DbParams& p = {}) {
    DbValue v;
    db.QueryValue("SELECT count(*) FROM achievement WHERE " + where, p, v);
    return v.AsInt();
  }
  // Runs the list; the failed rows are kept.
  void Run(ImportList list) {
    // A new writer for each run keeps the tallies and the summary to this list alone. It stays in
    // the member so that a test can ask for the summary afterwards.
    writer = std::make_unique<RosterWriter>(dm);
    failed.clear();
    writer->onFailed = [this](const FailedRow& f) { failed.push_back(f); };
    writer->Run(list, nullptr);
  }
  // Declaration order matters: members are destroyed in reverse, so the writer goes before dm,
  // which it was built on, and dm before db, whose address it was given.
  CDateBise db;
  CMainDataSever dm;
  std::unique_ptr<RosterWriter> writer;
  std::vector<FailedRow> failed;
};

}  // namespace

TEST_F(WriterTest, GroupNamesMatchWithoutSpaces) {
  RosterWriter w(dm);
  DlGroupMess& a = w.FindGroupTally("甲 组");
  EXPECT_EQ(&w.FindGroupTally("甲　组"), &a);  // ideographic space
  EXPECT_EQ(&w.FindGroupTally(" 甲组 "), &a);
  EXPECT_EQ(&w.FindGroupTally(""), &a);  // the current group
  EXPECT_EQ(a.pGroup, Group("甲组"));
  // An unknown name still gets a tally, with a null group. That makes two in all: one shared by
  // the four spellings above, and this one.
  EXPECT_EQ(w.FindGroupTally("乙组").pGroup, nullptr);
  EXPECT_EQ(w.Tallies().size(), 2u);
}

TEST_F(WriterTest, MissingGroupIsListedAndSummed) {
  Run({Entry("张三", "个人", "乙组")});
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, "[乙组]该组不存在");
  EXPECT_EQ(writer->FormatSummary(), "\n共导入1组\n成功0条,失败1条");
}

TEST_F(WriterTest, RefusalsAndNewPlayers) {
  fGroup* a = Group("甲组");
  const int id = a->id;
  const unsigned short before = a->playNum;
  ASSERT_EQ(before, 3);
  // The second entry repeats name, troop and empty ID, so it is refused. Another troop (third) or
  // another ID (fourth) makes a different person, which leaves three accepted; the fifth names the
  // started group.
  Run({Entry("新人", "红队"), Entry("新人", "红队"), Entry("新人", "蓝队"), Entry("新人", "红队", "", "ID7"),
       Entry("迟来", "个人", "丙组")});
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].reason, "[甲组]中重复");
  EXPECT_EQ(failed[1].reason, "[丙组]该组已经开赛");
  EXPECT_EQ(Count("[Group]=? AND name='新人' AND iType=0", {id}), 3);
  // Numbers continue from the group's count.
  DbRecordset rs;
  ASSERT_TRUE(db.ExctSql("SELECT number, troop, IDNumber, sex, K FROM achievement WHERE [Group]=? AND name='新人' "
                         "ORDER BY number",
                         {id}, rs));
  std::vector<int> numbers;
  for (bool m = rs.MoveFirst(); m && !rs.IsEOF(); m = rs.MoveNext()) {
    numbers.push_back(rs.GetInt("number"));
    EXPECT_EQ(rs.GetInt("sex"), -1);
    EXPECT_DOUBLE_EQ(rs.GetDouble("K"), 25.0);
  }
  // Three players were there before, so the three accepted ones get 4, 5 and 6.
  EXPECT_EQ(numbers, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(a->playNum, 6);
  EXPECT_EQ(writer->FormatSummary(), "\n共导入2组\n成功3条,失败2条");
}

TEST_F(WriterTest, TeamRowsAreMadeReusedAndRevived) {
  fGroup* t = Group("团体组");
  // A team row (iType 1) marked deleted, for the import to bring back instead of adding a second
  // one of that name.
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO achievement([Group],iType,number,name,isDel) VALUES(?,1,9,'旧队',-1)", {t->id}));
  ImportEntry a = Entry("甲一", "新队", "团体组"), b = Entry("甲二", "新队", "团体组"), c = Entry("乙一", "旧队", "团体组");
  a.club = "俱乐部";
  Run({a, b, c});
  EXPECT_TRUE(failed.empty());
  DbRecordset rs;
  // 新 (U+65B0) sorts before 旧 (U+65E7), so the new team comes first.
  ASSERT_TRUE(db.ExctSql("SELECT name, number, troop, isDel FROM achievement WHERE [Group]=? AND iType=1 ORDER BY name",
                         {t->id}, rs));
  ASSERT_EQ(rs.GetRecordCount(), 2);
  rs.MoveFirst();
  EXPECT_EQ(rs.GetString("name"), "新队");
  // The deleted row's 9 does not push the new team's number up.
  EXPECT_EQ(rs.GetInt("number"), 1);
  EXPECT_EQ(rs.GetString("troop"), "俱乐部");
  rs.MoveNext();
  EXPECT_EQ(rs.GetString("name"), "旧队");
  EXPECT_EQ(rs.GetInt("isDel"), 0);
  EXPECT_EQ(t->RoopNum, 2);
  EXPECT_EQ(t->playNum, 3);
}

TEST_F(WriterTest, FailureMidwayKeepsTheEarlierAndLeavesNoOrphan) {
  fGroup* t = Group("团体组");
  // The trigger matches the entrant's name exactly, so the team row 丙队 could still be inserted;
  // its absence below shows that entrant and team stand or fall together.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON achievement WHEN NEW.name='丙' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  ImportList list;
  for (const char* n : {"甲", "乙", "丙", "丁", "戊"}) list.push_back(Entry(n, std::string(n) + "队", "团体组"));
  Run(list);
  // 丁 and 戊 would pass the trigger, yet count as failed: the run ends at the first database error
  // and reports the remaining entries too.
  EXPECT_EQ(writer->FormatSummary(), "\n共导入1组\n成功2条,失败3条");
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[0].name, "丙");
  EXPECT_EQ(failed[2].name, "戊");
  EXPECT_EQ(Count("[Group]=? AND iType=0", {t->id}), 2);
  EXPECT_EQ(Count("[Group]=? AND iType=1", {t->id}), 2);  // no team row of the failed entrant
  EXPECT_EQ(Count("name='丙队'"), 0);
  EXPECT_EQ(t->playNum, 2);
  EXPECT_EQ(t->RoopNum, 2);
  EXPECT_GE(pf::test::Ui()->Count(), 1u);  // the database error was shown
}
