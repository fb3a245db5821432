// The group manager's list rows and its changes to the open competition's
// groups: add, delete, reorder, each reaching file and list together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datastore/DateBise.h"
#include "eventsetup/GroupEditing.h"
#include "eventsetup/GroupManager.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "matchedit/records.h"
#include "matchedit/rounds.h"
#include "matchedit/teams.h"
#include "platform/format.h"
#include "test_support.h"

namespace {

// Checks the group manager's functions without the dialog: the text of a row, and adding, deleting
// and moving groups in a competition file made for the test. The Manager fixture loads three
// groups into a linked list from GroupHead to GroupTail, and its tests compare that list with the
// file, because a change has to reach both or neither. Failures are forced with SQL triggers that
// abort the statement. Two tests build files of their own to check which referee records a delete
// takes and which entrant ids are given out after it.
TEST(GroupRows, StateSystemAndEscapedName) {
  // done counts rounds from zero, so 2 reads as the third round and -1 as not started. exit wins
  // over done: the third case has done 0 and still reads as finished. multi adds its suffix to the
  // round robin of the second case but not to the team system of the last, which has the flag set
  // too.
  const struct {
    const char* name;
    short bp, bs, toop, done;
    int exit, multi;
    const char* wantState;
    const char* wantSystem;
  } cases[] = {
      {"甲", 0, 0, 0, 2, 0, 0, "正在第3轮", "积分编排制"},
      {"乙", 1, 0, 0, -1, 0, 1, "未开赛", "单循环制-双局制"},
      {"丙", 0, 1, 2, 0, 1, 0, "比赛结束", "积分编排制--团赛(扑克升级)"},
      {"<b>", 5, 1, 1, -1, 0, 1, "未开赛", "团体对抗赛-团赛(定台制)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fGroup g;
    g.name = c.name;
    g.BpType = c.bp;
    g.BsType = c.bs;
    g.ToopType = c.toop;
    g.doneBout = c.done;
    g.BoutExit = c.exit;
    g.Match.Multibureau = static_cast<unsigned char>(c.multi);
    g.playNum = 12;
    EXPECT_EQ(es::GroupSystemText(g), c.wantSystem);
    const std::string row = es::GroupRowText(g);
    EXPECT_NE(row.find(c.wantState), std::string::npos) << row;
    // The row is rich text, so the number is searched together with the colour markup around it.
    EXPECT_NE(row.find("人数:<font color=\"#ff0000\">12</font>"), std::string::npos) << row;
  }
  fGroup g;
  g.name = "<b>";
  // rfind with position 0 matches only at the start, which makes this a prefix check. A name that
  // looks like markup has to be escaped, or the list would take it for formatting.
  EXPECT_EQ(es::GroupRowText(g).rfind("<b>&lt;b&gt;</b><br>", 0), 0u);
}

class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}, {"丙组"}};
    ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::test::MakeTempDir("mgr") + "/m.kvex", spec));
    m.initdat();
    m.SetDateBise(&db);
    ASSERT_NE(m.GroupHead, nullptr);
  }
  // Follows the next links only; the tests check the prev link of the head and the next link of
  // the tail on their own.
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (fGroup* g = m.GroupHead; g; g = g->next) v.push_back(g->name);
    return v;
  }
  std::string FileOrder() {
    DbValue v;
    db.QueryValue("SELECT group_concat(name) FROM (SELECT name FROM [Group] ORDER BY ordinal, id)", {}, v);
    return v.AsString();
  }
  int Count(const std::string& sql) {
    DbValue v;
    db.QueryValue(sql, {}, v);
    return v.AsInt(-1);
  }
  CDateBise db;
  CMainDataSever m;
};

TEST_F(Manager, AddedGroupGetsBothRowsItsByePointsAndTheTail) {
  GroupEditRecord rec;
  // The quote would end the string early in a statement that pasted the name in, so the name has
  // to come back unchanged from the list and from the file.
  rec.name = "新'组";
  rec.data.match.ToopType = 1;
  rec.data.match.iThs = 4;
  rec.data.ranking2.MinIRating = 1700;
  // Ownership passes with the call: the group ends up holding this very object and the record's
  // list is empty, so there is one owner left to free it.
  auto* bye = new BoutUpPoints;
  bye->Bout = 1;
  bye->UpPoints = 1.5f;
  rec.upPoints.AddTail(bye);
  fGroup* g = es::AddGroup(&m, rec);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(m.GroupTail, g);
  EXPECT_EQ(g->name, "新'组");
  EXPECT_EQ(g->doneBout, -1);
  EXPECT_EQ(g->iThs, 4);
  EXPECT_FLOAT_EQ(g->Match.MinIRating, 1700.0f);
  ASSERT_EQ(g->UpPointsList.size(), 1u);
  EXPECT_EQ(g->UpPointsList.front(), bye);
  EXPECT_TRUE(rec.upPoints.empty());
  EXPECT_EQ(Count("SELECT count(*) FROM GroupParameter WHERE [Group]=" + std::to_string(g->id)), 1);
  EXPECT_EQ(Count("SELECT doneBout FROM [Group] WHERE id=" + std::to_string(g->id)), -1);
  EXPECT_EQ(FileOrder(), "甲组,乙组,丙组,新'组");
  EXPECT_EQ(es::GroupTotalText(m.GroupHead), "共4组\n人数:0");
  // The traditional interface reads its own words, in the row as in the total.
  pf::SetLanguage(pf::Lang::Traditional);
  EXPECT_EQ(es::GroupTotalText(m.GroupHead), "共4組\n人數:0");
  EXPECT_NE(es::GroupRowText(*g).find("人數:<font color=\"#ff0000\">"), std::string::npos) << es::GroupRowText(*g);
  // The language is a setting of the whole program, so it is put back before other texts are
  // compared.
  pf::SetLanguage(pf::Lang::Simplified);

  // Makes the second of the two inserts fail. The group row written before it has to go again,
  // otherwise the file would hold a group without parameters that the list does not know.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON GroupParameter BEGIN SELECT RAISE(ABORT,'no'); END"));
  GroupEditRecord again;
  again.name = "不成";
  EXPECT_EQ(es::AddGroup(&m, again), nullptr);
  EXPECT_EQ(Count("SELECT count(*) FROM [Group] WHERE name='不成'"), 0);
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(Manager, DeletingKeepsTheLinksAndAFailureKeepsTheGroup) {
  // The tail goes first and then the head, the two ends where GroupTail or GroupHead itself has to
  // move and the neighbour's outer link has to become null.
  ASSERT_TRUE(es::DeleteGroup(&m, m.GroupTail));
  EXPECT_EQ(m.GroupTail->name, "乙组");
  EXPECT_EQ(m.GroupTail->next, nullptr);
  ASSERT_TRUE(es::DeleteGroup(&m, m.GroupHead));
  EXPECT_EQ(m.GroupHead->name, "乙组");
  EXPECT_EQ(m.GroupHead->prev, nullptr);
  EXPECT_EQ(Count("SELECT count(*) FROM [Group]"), 1);

  // When the file refuses the delete, the group must stay in the list too, or list and file would
  // disagree.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER keep BEFORE DELETE ON [Group] BEGIN SELECT RAISE(ABORT,'no'); END"));
  EXPECT_FALSE(es::DeleteGroup(&m, m.GroupHead));
  ASSERT_NE(m.GroupHead, nullptr);
  EXPECT_EQ(m.GroupHead->name, "乙组");
}

// Referee records hang on the platform id the group is published under: a
// deleted group takes its own, never those of a group whose platform id
// happens to equal its id in the file, nor those of a group published under
// the same id.
TEST(ManagerReferees, DeletingTakesTheRefereeRecordsOfItsPlatformIdOnly) {
  // With 900 on the deleted group alone, its record goes. With 900 on both groups it stays, since
  // the other group still uses that id. With 0 the group is not published, and a record stored
  // under 0 is not taken for its own.
  const struct {
    const char* name;
    int platformA, platformB;
    int left;  // referee records left under the deleted group's platform id
  } cases[] = {{"its own", 900, 0, 0}, {"shared with another group", 900, 900, 1}, {"not published", 0, 0, 1}};
  int n = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    CDateBise db;
    me::fixture::Spec spec;
    spec.groupList = {{"甲组"}, {"乙组"}};
    // The second group is the open one, so the first can be deleted without touching it.
    spec.currentGroup = 1;
    ASSERT_TRUE(me::fixture::BuildCompetition(db, pf::test::MakeTempDir("ref") + pf::Format("/r%d.kvex", ++n), spec));
    CMainDataSever m;
    m.initdat();
    ASSERT_TRUE(m.SetDateBise(&db));
    fGroup* a = m.GroupHead;
    fGroup* b = a->next;
    // The first parameter picks the group that receives platformA; the other group receives
    // platformB. The loaded groups are set to the same values below, as this statement changes the
    // file alone.
    ASSERT_TRUE(db.ExecuteSql("UPDATE GroupParameter SET event_group_id=CASE [Group] WHEN ? THEN ? ELSE ? END",
                              {a->id, k.platformA, k.platformB}));
    a->Match.event_group_id = k.platformA;
    b->Match.event_group_id = k.platformB;
    RefereeArrange own, other;
    own.Group = k.platformA;
    own.Bout = other.Bout = 1;
    own.Seat = other.Seat = 1;
    own.Images.AddTail(new RefereeImagPath{0, false, "https://img/1.jpg"});
    other.Group = a->id;  // a platform id equal to the group's id in the file
    // Storing gives each record its id, which the counts below search by.
    ASSERT_TRUE(m.updatArrange(&own));
    ASSERT_TRUE(m.updatArrange(&other));
    ASSERT_TRUE(es::DeleteGroup(&m, a));
    auto count = [&](const std::string& sql, const DbParams& p) {
      DbValue v;
      db.QueryValue(sql, p, v);
      return v.AsInt(-1);
    };
    EXPECT_EQ(count("SELECT count(*) FROM arrange WHERE id=?", {own.id}), k.left);
    EXPECT_EQ(count("SELECT count(*) FROM RefereeImag WHERE ArrangeId=?", {own.id}), k.left);
    EXPECT_EQ(count("SELECT count(*) FROM arrange WHERE id=?", {other.id}), 1);
    m.SetDateBise(nullptr);
  }
}

TEST_F(Manager, MovesAndTheOrderWrittenInOneGo) {
  EXPECT_FALSE(es::MoveGroupUp(&m, m.GroupHead));
  EXPECT_FALSE(es::MoveGroupDown(&m, m.GroupTail));
  // From 甲乙丙 the head moves down to give 乙甲丙, then the tail moves up to give 乙丙甲. The two calls
  // before were refused, as neither end has a neighbour to change places with.
  EXPECT_TRUE(es::MoveGroupDown(&m, m.GroupHead));
  EXPECT_EQ(Names(), (std::vector<std::string>{"乙组", "甲组", "丙组"}));
  EXPECT_TRUE(es::MoveGroupUp(&m, m.GroupTail));
  EXPECT_EQ(Names(), (std::vector<std::string>{"乙组", "丙组", "甲组"}));
  EXPECT_EQ(m.GroupTail->next, nullptr);
  EXPECT_EQ(m.GroupHead->prev, nullptr);
  ASSERT_TRUE(es::SaveGroupOrder(&m));
  EXPECT_EQ(FileOrder(), "乙组,丙组,甲组");
  // Ordinals count from zero, so the last of three groups has 2.
  EXPECT_EQ(m.GroupTail->ordinal, 2);

  // A refused update leaves every ordinal as it was.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER keep BEFORE UPDATE OF ordinal ON [Group] WHEN NEW.ordinal=2 BEGIN "
                            "SELECT RAISE(ABORT,'no'); END"));
  // The list now reads 乙甲丙 while the stored ordinals are still 乙 0, 丙 1, 甲 2. Saving would give 甲
  // 1 and 丙 2, and the trigger refuses the 2. The change to 甲 has to be undone as well, so the
  // second group in the list keeps its ordinal 2.
  es::MoveGroupUp(&m, m.GroupTail);
  EXPECT_FALSE(es::SaveGroupOrder(&m));
  EXPECT_EQ(FileOrder(), "乙组,丙组,甲组");
  EXPECT_EQ(m.GroupHead->next->ordinal, 2);
}

}  // namespace

namespace {

// An older version deleted entrant 8 and kept its round records, in a file
// whose entrant counter it did not keep. Whichever way the program then
// deletes entrants (the roster's delete of every entrant of a group, the
// group's delete), the entrants added afterwards get ids above every id the
// file gave out, and none of them holds a round record.
TEST(DeletedIds, EveryDeleteOfEntrantsKeepsTheirIdsGivenOut) {
  enum class Way { Roster, Group };
  for (Way way : {Way::Roster, Way::Group}) {
    SCOPED_TRACE(way == Way::Roster ? "roster" : "group");
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    me::fixture::GroupSpec first, second;
    first.name = "甲组";
    second.name = "乙组";
    first.doneBout = second.doneBout = 1;
    spec.groupList = {first, second};
    spec.perGroup = [](CDateBise& d, int index, int gid) {
      me::fixture::EntrantsSpec e;
      // The first group receives ids 1 to 6 and the second 7 to 10, which puts entrant 8 in the
      // group that is emptied or deleted below.
      e.players = index == 0 ? 6 : 4;
      e.rounds = 2;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    const std::string path = pf::test::MakeTempDir("deletedids") + "/m.kvex";
    {
      CDateBise maker;
      ASSERT_TRUE(me::fixture::BuildCompetition(maker, path, spec));
      ASSERT_TRUE(maker.ExecuteSql("DELETE FROM achievement WHERE id=8"));
      // SQLite keeps the highest id given out by an AUTOINCREMENT table in this row. Without it
      // the next id follows the highest one still in the table, so an id freed by a delete could
      // come back.
      ASSERT_TRUE(maker.ExecuteSql("DELETE FROM sqlite_sequence WHERE name='achievement'"));
      maker.CloseMDB(true);
    }
    CDateBise db;
    ASSERT_TRUE(db.OpenMDB(path, false));
    CMainDataSever m;
    m.initdat();
    ASSERT_TRUE(m.SetDateBise(&db)) << pf::test::Ui()->LastText();
    auto count = [&](const std::string& sql) {
      DbValue v;
      db.QueryValue(sql, {}, v);
      return v.AsInt(-1);
    };
    // One round record for each of the 2 rounds, left behind by the entrant removed above.
    ASSERT_EQ(count("SELECT count(*) FROM Rival WHERE playid=8"), 2);
    ASSERT_EQ(count("SELECT max(id) FROM achievement"), 10);
    fGroup* first_ = m.GroupHead;
    fGroup* second_ = first_->next;
    if (way == Way::Roster) {
      // PlayerTail belongs to the group that is open, so the second group has to be opened before
      // its entrants can be deleted one by one from the end.
      ASSERT_TRUE(m.SwitchToGroup(second_));
      while (m.PlayerTail) ASSERT_EQ(m.DelePlay(m.PlayerTail, 0), 1);
      // Both ways go on with the first group open, which is where the new entrants are added.
      ASSERT_TRUE(m.SwitchToGroup(first_));
    } else {
      ASSERT_TRUE(es::DeleteGroup(&m, second_));
    }
    ASSERT_EQ(count("SELECT max(id) FROM achievement"), 6);
    // Four are needed to reach the old record: counting on from the highest id left, 6, they would
    // get 7 to 10, and the second would take over the rounds of entrant 8.
    for (int k = 0; k < 4; ++k) {
      auto* p = new player;
      p->id = -1;
      p->Group = m.CurGroupID;
      p->number = m.PlayerSum + 1;
      p->name = "新来" + std::to_string(k + 1);
      p->troop = "--";
      ASSERT_EQ(m.SavePlay(p, 0), 1);
      EXPECT_GT(p->id, 10) << p->name;
    }
    EXPECT_EQ(count("SELECT count(*) FROM Rival WHERE playid IN (SELECT id FROM achievement WHERE name LIKE '新来%')"),
              0);
    // Detached first, so that m no longer refers to the data base when it is closed.
    m.SetDateBise(nullptr);
    db.CloseMDB(true);
  }
}

}  // namespace
