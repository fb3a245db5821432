// Partners and committee, electronic boards and clocks, and the side tables.
#include <gtest/gtest.h>

#include "core_test_util.h"

using coretest::NewPath;
using coretest::Query;

namespace {

// Exercises the manager's side data against a real competition database: partners and committee,
// clocks and boards, web marks, report options and platform messages. SetUp builds a two-group
// competition and loads it through SetDateBise. From there a test either changes data through the
// manager and checks the rows with Query, or changes tables with SQL and checks what the manager
// returns. Lists held in memory show such SQL changes only after SetDateBise is called again. The
// database is declared before the manager, so it is destroyed after it and outlives the manager's
// pointer to it.
class CoreSide : public ::testing::Test {
 protected:
  // The tests use pSysParameter without checking it, so a failed load must stop here; a fatal
  // failure in SetUp keeps the test body from running.
  void SetUp() override {
    pf::test::Ui()->Clear();
    me::fixture::Spec spec;
    spec.groups = 2;
    ASSERT_TRUE(me::fixture::BuildCompetition(db, NewPath("side"), spec));
    m.SetDateBise(&db);
    ASSERT_NE(m.pSysParameter, nullptr);
  }
  // Returns a heap object with no id yet; the tests hand it to AddPartner and do not delete it
  // themselves. The number is narrowed to a BYTE, so it has to stay within 0 to 255.
  Event_partner* NewPartner(int number, unsigned short role, const std::string& name) {
    auto* p = new Event_partner;
    p->number = static_cast<BYTE>(number);
    p->iType = role;
    p->name = name;
    return p;
  }
  // Follows the next links from the head, so it does not notice a wrong tail or prev link; the
  // tests check those separately.
  std::vector<std::string> PartnerOrder() const {
    std::vector<std::string> out;
    for (Event_partner* p = m.pSysParameter->PartnerHead; p; p = p->next) out.push_back(p->name);
    return out;
  }
  CDateBise db;
  CMainDataSever m;
};

TEST_F(CoreSide, PartnersInsertInOrderWithinTheirRole) {
  ASSERT_TRUE(m.AddPartner(NewPartner(2, 10, "b2")));
  ASSERT_TRUE(m.AddPartner(NewPartner(1, 13, "s1")));
  ASSERT_TRUE(m.AddPartner(NewPartner(1, 10, "b1")));
  ASSERT_TRUE(m.AddPartner(NewPartner(3, 10, "b3")));
  // Before this call the list is b1, b2, s1, b3. The first entry of role 10 with a number above 2
  // is b3, so b2' goes in front of it and lands after s1, which has another role.
  ASSERT_TRUE(m.AddPartner(NewPartner(2, 10, "b2'")));
  // Equal numbers keep arrival order; an entry with no greater number of its
  // role goes to the tail.
  EXPECT_EQ(PartnerOrder(), (std::vector<std::string>{"b1", "b2", "s1", "b2'", "b3"}));
  EXPECT_EQ(m.pSysParameter->PartnerTail->name, "b3");
  // Picks one role out of the mixed list and joins the names in list order, so s1 is skipped
  // between b2 and b2'.
  EXPECT_EQ(m.GetPartnerStr(10), "b1,b2,b2',b3");
  EXPECT_EQ(m.GetPartnerStr(13), "s1");
  EXPECT_EQ(m.GetPartnerStr(12), "");
  EXPECT_FALSE(m.AddPartner(nullptr));
}

TEST_F(CoreSide, SavedPartnerIsUpdatedAndDeletedByItsId) {
  Event_partner* p = NewPartner(1, 10, "主办'单位");
  ASSERT_TRUE(m.AddPartner(p));
  // The first save inserts a row and puts its id into the object. The second save finds the row by
  // that id, which is why the count stays at 1.
  ASSERT_TRUE(m.SavePartner(p));
  EXPECT_NE(p->id, 0);
  p->webSite = "https://example.org/?a='1'";
  ASSERT_TRUE(m.SavePartner(p));
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Event_partner").AsInt(), 1);
  EXPECT_EQ(Query(db, "SELECT webSite FROM Event_partner").AsString(), p->webSite);

  ASSERT_TRUE(m.delPartner(p));
  EXPECT_EQ(Query(db, "SELECT count(*) FROM Event_partner").AsInt(), 0);
  EXPECT_EQ(m.pSysParameter->PartnerHead, nullptr);
  EXPECT_EQ(m.pSysParameter->PartnerTail, nullptr);

  // A published entry stays in the table, marked deleted, and is not loaded.
  auto* c = new Event_commission;
  c->number = 1;
  c->iType = 14;
  c->name = "裁判长";
  // A nonzero webID marks the entry as published, so deleting it sets isDel to -1 instead of
  // removing the row as happened for the partner.
  c->webID = 77;
  ASSERT_TRUE(m.SaveCommission(c));
  ASSERT_TRUE(m.addCommission(c));
  auto* c2 = new Event_commission;
  c2->number = 1;
  c2->iType = 15;
  c2->name = "编排长";
  ASSERT_TRUE(m.SaveCommission(c2));
  ASSERT_TRUE(m.addCommission(c2));
  ASSERT_TRUE(m.delCommission(c));
  EXPECT_EQ(Query(db, "SELECT isDel FROM Event_commission WHERE webID=77").AsInt(), -1);
  // The deleted entry was the head, so the head has to move on to the next one.
  EXPECT_EQ(m.pSysParameter->CommissionHead, c2);
  // Loads again from the database to show that the marked row is left out on loading, not merely
  // unlinked in memory.
  m.SetDateBise(&db);
  EXPECT_EQ(m.GetCommissionStr(14), "");
  EXPECT_EQ(m.GetCommissionStr(15), "编排长");
}

TEST_F(CoreSide, DeletingTheLastEntryKeepsTheTail) {
  Event_partner* a = NewPartner(1, 10, "a");
  Event_partner* b = NewPartner(2, 10, "b");
  ASSERT_TRUE(m.AddPartner(a));
  ASSERT_TRUE(m.AddPartner(b));
  ASSERT_TRUE(m.SavePartner(a));
  ASSERT_TRUE(m.SavePartner(b));
  // Here b is the tail, so deleting it must move the tail back to a. The next entry has another
  // role and is appended at the tail; with a stale tail it would be missing from the list.
  ASSERT_TRUE(m.delPartner(b));
  ASSERT_TRUE(m.AddPartner(NewPartner(1, 12, "c")));
  EXPECT_EQ(PartnerOrder(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(m.pSysParameter->PartnerTail->prev, a);
}

TEST_F(CoreSide, ClocksAndBoardsReadWithDefaults) {
  // Only the ids are kept across the reload below; the group pointers are fetched again
  // afterwards.
  int g1 = m.GroupHead->id;
  int g2 = m.GroupHead->next->id;
  // Periods of an older file, whose columns allowed NULL.
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE Chessclock_sd"));
  ASSERT_TRUE(db.ExecuteSql("Create TABLE Chessclock_sd([id] AUTOINCREMENT,[type] BYTE,[time_left] INTEGER,"
                            "[steps] SMALLINT,[sec] SMALLINT,[count] SMALLINT,primary key (id))"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO Chessclock_sd([id],[type],[time_left],[steps],[sec],[count]) "
                            "VALUES (1,2,NULL,NULL,NULL,NULL)"));
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO Chessclock_sd([id],[time_left],[sec],[count]) VALUES (2,900,10,3)"));
  // Interval 2 is inserted before interval 1, so finding interval 1 at the front shows that the
  // list does not follow insertion order. Both rows belong to the first group, which leaves the
  // second without clocks.
  ASSERT_TRUE(db.ExecuteSql(
      "INSERT INTO Chessclock_Group([Group_id],[interval],[order],[Chessclock_sd]) VALUES (?,2,0,2),(?,1,0,1)",
      {g1, g1}));
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE Echessboard"));
  ASSERT_TRUE(db.ExecuteSql("Create TABLE Echessboard([id] AUTOINCREMENT,[type] BYTE,[device_id] VARCHAR,"
                            "[dev_IP] VARCHAR,[Group] INTEGER,[seat_num] SMALLINT,[seat_num1] SMALLINT,"
                            "[dateTime] DATETIME,primary key (id))"));
  ASSERT_TRUE(db.ExecuteSql(
      "INSERT INTO Echessboard([id],[device_id],[Group],[seat_num],[dateTime]) VALUES (1,'B',?,NULL,NULL),"
      "(2,'A',?,3,'2025-01-02 03:04:05')",
      {g2, g1}));
  // Attaches clock 2 to board 1, which is device B of the second group, so device A must end up
  // with no clocks.
  ASSERT_TRUE(db.ExecuteSql(
      "INSERT INTO Chessclock_Echessboard([Echessboard_id],[interval],[order],[Chessclock_sd]) VALUES (1,1,0,2)"));
  // SetUp loaded the data before these rows existed, so the manager has to load it again.
  m.SetDateBise(&db);

  const auto& clocks = m.GroupHead->Match.ClockList;
  ASSERT_EQ(clocks.size(), 2u);
  const Chessclock_sd_Basics* first = clocks.front();
  EXPECT_EQ(first->interval, 1);
  EXPECT_EQ(first->type, 2);
  // The row holds NULL here and takes the default of 3600; sec, count and steps likewise become
  // 30, 1 and 0, while the stored type 2 is kept.
  EXPECT_EQ(first->time_left, 3600);
  EXPECT_EQ(first->sec, 30);
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(first->steps, 0);
  EXPECT_EQ(clocks.back()->time_left, 900);
  EXPECT_TRUE(m.GroupHead->next->Match.ClockList.empty());

  const auto& boards = m.pSysParameter->Eboards;
  ASSERT_EQ(boards.size(), 2u);
  EXPECT_EQ(boards.front()->device_id, "A");  // ascending group
  EXPECT_EQ(boards.front()->dateTime.wYear, 2025);
  EXPECT_TRUE(boards.front()->Clocks.empty());
  EXPECT_EQ(boards.back()->seat_num, 0);
  EXPECT_GT(boards.back()->dateTime.wYear, 2000);  // NULL: now
  ASSERT_EQ(boards.back()->Clocks.size(), 1u);
  EXPECT_EQ(boards.back()->Clocks.front()->Chessclock_sd_id, 2);
}

TEST_F(CoreSide, MarksAndReportOptionsRoundTrip) {
  const std::string name = "upGroup_'1' 甲";
  // A mark that was never set reads as 0.
  EXPECT_EQ(m.GetWebTB(name), 0);
  EXPECT_TRUE(m.SetWebTB(name, 5));
  EXPECT_TRUE(m.SetWebTB(name, 6));
  EXPECT_EQ(m.GetWebTB(name), 6);
  // A name matches only as a whole, so the leading part of a stored name finds nothing.
  EXPECT_EQ(m.GetWebTB("upGroup_"), 0);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM WebTb").AsInt(), 1);

  const std::string value = "宋体,12;'粗体'";
  EXPECT_EQ(m.GetReportPam("成绩表", "字体'", "默认", 0), "默认");
  EXPECT_NE(m.SetReportPam("成绩表", "字体'", value), 0);
  EXPECT_EQ(m.GetReportPam("成绩表", "字体'", "默认", 0), value);
  // The value was saved without naming a group, and one row answers for both group 0 and the
  // current group. Another group id still gets the caller's default.
  EXPECT_EQ(m.GetReportPam("成绩表", "字体'", "默认", m.CurGroupID), value);
  EXPECT_EQ(m.GetReportPam("成绩表", "字体'", "默认", m.CurGroupID + 1000), "默认");
  EXPECT_NE(m.SetReportPam("成绩表", "字体'", "x"), 0);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM ReportPam").AsInt(), 1);
}

TEST_F(CoreSide, ReportOptionsWrittenTogetherOrNotAtAll) {
  EXPECT_NE(m.SetReportPam("名次表", "bSex", "0"), 0);
  // One option already exists and the other is new, so this batch covers both an update and an
  // insert.
  EXPECT_EQ(m.SetReportPams("名次表", {{"bSex", "1"}, {"bTroop", "1"}}), 1);
  EXPECT_EQ(m.GetReportPam("名次表", "bSex", "", 0), "1");
  EXPECT_EQ(m.GetReportPam("名次表", "bTroop", "", 0), "1");
  // A refused value: the options before it in the list stay as they were.
  ASSERT_TRUE(db.ExecuteSql("CREATE TRIGGER refuse BEFORE INSERT ON ReportPam WHEN NEW.pName='bTel' "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  // The trigger refuses only the insert of bTel, so bSex is changed to 0 first and must be rolled
  // back to 1 when the second option fails.
  EXPECT_EQ(m.SetReportPams("名次表", {{"bSex", "0"}, {"bTel", "1"}}), 0);
  EXPECT_EQ(m.GetReportPam("名次表", "bSex", "", 0), "1");
  EXPECT_EQ(m.GetReportPam("名次表", "bTel", "无", 0), "无");
}

TEST_F(CoreSide, WebMarksOfAFileWithoutTheTable) {
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE WebTb"));
  EXPECT_EQ(m.GetWebTB("upEvent"), 0);
  EXPECT_FALSE(db.FindFromName("WebTb"));  // reading creates nothing
  // This table has no iValue column, so the read below has to add it before a mark can be stored.
  ASSERT_TRUE(db.ExecuteSql("Create TABLE WebTb([id] AUTOINCREMENT,[name] VARCHAR,primary key (id))"));
  EXPECT_EQ(m.GetWebTB("upEvent"), 0);  // gains iValue
  EXPECT_TRUE(m.SetWebTB("upEvent", 3));
  EXPECT_EQ(m.GetWebTB("upEvent"), 3);
}

TEST_F(CoreSide, PlatformMessagesRoundTrip) {
  SysMessage a;
  a.mes_id = "m'1";
  a.type = 2;
  a.title = "标题'一";
  a.content = "内容 \"引号\" 'x'\n第二行";
  me::ParseDateText("2025-03-01 10:00:00", a.date);
  ASSERT_TRUE(m.UpdatSysMessage(&a));
  // The copy shares type 2 and the unread state with the first message, so only the different
  // mes_id makes it a second row.
  SysMessage b = a;
  b.mes_id = "m2";
  me::ParseDateText("2025-03-02 10:00:00", b.date);
  ASSERT_TRUE(m.UpdatSysMessage(&b));
  a.state = 1;
  a.title = "新标题";
  ASSERT_TRUE(m.UpdatSysMessage(&a));  // same id and type: one row, updated
  EXPECT_EQ(Query(db, "SELECT count(*) FROM wbMessage").AsInt(), 2);
  // GetSysMessSum counts messages by state: the first is now 1 and the copy is still 0, giving one
  // of each.
  EXPECT_EQ(m.GetSysMessSum(0), 1);
  EXPECT_EQ(m.GetSysMessSum(1), 1);

  CListEx<SysMessage*> list;
  // The list is filled with heap objects that belong to the caller, hence the delete loop below.
  ASSERT_TRUE(m.GetSysMessage(&list));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.front()->mes_id, "m2");  // newest first
  EXPECT_EQ(list.back()->title, "新标题");
  EXPECT_EQ(list.back()->content, a.content);
  EXPECT_EQ(list.back()->date.wDay, 1);
  for (SysMessage* s : list) delete s;

  EXPECT_TRUE(m.SetSysMessageAllRead());
  EXPECT_EQ(m.GetSysMessSum(0), 0);
  EXPECT_FALSE(m.UpdatSysMessage(nullptr));
}

TEST_F(CoreSide, FailedMessageStatementIsAFailure) {
  ASSERT_TRUE(db.ExecuteSql("DROP TABLE wbMessage"));
  // The columns that identify a message exist but those for its content do not, so the write
  // itself fails and must be reported as false.
  ASSERT_TRUE(db.ExecuteSql("Create TABLE wbMessage([id] AUTOINCREMENT,[mes_id] VARCHAR,[type] BYTE,"
                            "primary key (id))"));
  SysMessage a;
  a.mes_id = "x";
  EXPECT_FALSE(m.UpdatSysMessage(&a));
}

}  // namespace
