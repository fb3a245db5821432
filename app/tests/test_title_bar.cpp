/*
 * Checks the window's title bar: the text it shows, when it asks the platform for messages, and
 * what its buttons and logo do. The first tests call static functions of CTitleDlgbar on plain
 * values; the fixture tests run commands on the live bar from Title() and then compare the
 * widgets, the records behind Dm() and what the ini or competition file holds. Message boxes go to
 * a recording Ui, so an answer has to be queued before the command that asks. The unlock check,
 * group chooser and message fetch are registered callbacks, and UpdateButtons is called after
 * registering one so that the button state follows.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QToolButton>
#include <atomic>

#include "bars_support.h"
#include "fake_platform.h"
#include "publish_hooks.h"
#include "webpublish/WebRequest.h"
#include "platform/folders.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/strings.h"

using namespace bars;

namespace {
std::string S(int id) { return pf::LoadStr(id); }

class TitleBarTest : public BarsTest {
 protected:
  // Builds a competition file and opens it through the program. A failing ASSERT ends this helper,
  // not the test that called it.
  void OpenFixture(std::vector<me::fixture::GroupSpec> groups = {}, const std::string& title = "标题测试赛") {
    ASSERT_TRUE(MakeCompetition(dat + "/t.kvex", title, std::move(groups)));
    ASSERT_TRUE(Open(dat + "/t.kvex"));
  }
};

// Fills in the date alone and checks no range, which lets the poll cases build a month 13 or a day
// 32.
SYSTEMTIME date(int y, int m, int d) {
  SYSTEMTIME t;
  t.wYear = static_cast<unsigned short>(y);
  t.wMonth = static_cast<unsigned short>(m);
  t.wDay = static_cast<unsigned short>(d);
  return t;
}
}  // namespace

// The expected line is built from up to three parts: the pairing system from BpType, a team part
// when BsType is 1 with its wording chosen by ToopType, and a suffix for two games a pairing. {0,
// 1, 0, 1} gets all three, while {0, 1, 1, 1} loses the suffix because its team kind is not 0, and
// {2, 0, 0, 1} loses it because the system is a double round robin.
TEST(TitleBarText, SystemLineTable) {
  struct Case {
    int BpType, BsType, ToopType, Multibureau;
    const char* expected;
  } cases[] = {
      {0, 0, 0, 0, "积分编排制"},
      {1, 0, 0, 0, "单循环制"},
      {2, 0, 0, 0, "双循环制"},
      {3, 0, 0, 0, "单败淘汰"},
      {4, 0, 0, 0, "双败淘汰赛"},
      {5, 1, 1, 0, "团体对抗赛-团赛(定台制)"},
      {6, 0, 0, 0, "豪厄尔"},
      {0, 1, 0, 0, "积分编排制-团赛(队员总分制)"},
      {0, 1, 1, 0, "积分编排制-团赛(定台制)"},
      {1, 1, 2, 0, "单循环制-团赛(扑克升级)"},
      {2, 1, 3, 0, "双循环制-团赛(扑克升级自由组队)"},
      // Two games a pairing: only individual (team kind 0) points or single round robin.
      {0, 0, 0, 1, "积分编排制-双局制"},
      {1, 0, 0, 1, "单循环制-双局制"},
      {0, 1, 0, 1, "积分编排制-团赛(队员总分制)-双局制"},
      {2, 0, 0, 1, "双循环制"},
      {0, 1, 1, 1, "积分编排制-团赛(定台制)"},
      // A team kind on an individual group is not shown.
      {0, 0, 2, 0, "积分编排制"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the four streamed inputs name the row
  // that failed.
  for (const Case& c : cases)
    EXPECT_EQ(CTitleDlgbar::SystemLine(c.BpType, c.BsType, c.ToopType, c.Multibureau).toStdString(),
              c.expected)
        << c.BpType << "/" << c.BsType << "/" << c.ToopType << "/" << c.Multibureau;
}

// Icon numbers do not rise evenly with the count. 1 to 8 map to 237 to 244, 0 has an icon of its
// own, and from 10 upwards one icon serves every count tried here.
TEST(TitleBarText, MessageBadges) {
  EXPECT_EQ(CTitleDlgbar::MessageIconFor(0), 189);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(CTitleDlgbar::MessageIconFor(n), 236 + n) << n;
  // Nine breaks the run: 236 + n would give 245, but its icon sits just before that of 1.
  EXPECT_EQ(CTitleDlgbar::MessageIconFor(9), 236);
  EXPECT_EQ(CTitleDlgbar::MessageIconFor(10), 235);
  EXPECT_EQ(CTitleDlgbar::MessageIconFor(250), 235);
}

// A poll needs a published competition and at least one group that has a platform id of its own
// and a valid end date not yet past. The clock is fixed at noon on 15 June 2025, so the rows do
// not depend on the day the test runs.
TEST(TitleBarPoll, AsksOnlyForAGroupOnThePlatformThatHasNotEnded) {
  SysParameter sys;
  sys.event_id = 5;
  fGroup a, b;
  // The second group is reached through this link alone, since ShouldPoll is handed just the head
  // of the list.
  a.next = &b;
  struct tm now {};
  now.tm_year = 2025 - 1900;
  now.tm_mon = 5;
  now.tm_mday = 15;
  now.tm_hour = 12;
  // A negative value makes mktime work out daylight saving itself, so t is noon local time in
  // whatever zone the test runs.
  now.tm_isdst = -1;
  const std::time_t t = mktime(&now);
  // An end date covers its whole day: 15 June 2025 still polls at noon on that day. Dates out of
  // range are skipped rather than rolled over, so 2030 with month 13 does not count as a late end.
  // In the last row the group that still runs has platform id 0 and cannot keep the poll alive for
  // the other.
  struct Case {
    const char* what;
    int eventId, groupA, groupB;
    SYSTEMTIME endA, endB;
    bool expected;
  } cases[] = {
      {"no group on the platform", 5, 0, 0, date(2030, 1, 1), date(2030, 1, 1), false},
      {"competition not published", 0, 3, 0, date(2030, 1, 1), date(2030, 1, 1), false},
      {"every end date passed", 5, 3, 4, date(2025, 6, 14), date(2024, 1, 1), false},
      {"ends today at 23:59", 5, 3, 0, date(2025, 6, 15), date(2000, 1, 1), true},
      {"invalid end dates are skipped", 5, 3, 4, date(1899, 6, 20), date(2030, 13, 1), false},
      {"a day 32 is invalid", 5, 3, 0, date(2030, 1, 32), date(2030, 1, 1), false},
      {"a second group still running", 5, 3, 4, date(2020, 1, 1), date(2025, 7, 1), true},
      {"the running group is not on the platform", 5, 3, 0, date(2020, 1, 1), date(2030, 1, 1), false},
  };
  // Each row rewrites all five values that vary, so nothing carries over from the row before.
  for (const Case& c : cases) {
    sys.event_id = c.eventId;
    a.Match.event_group_id = c.groupA;
    b.Match.event_group_id = c.groupB;
    a.EndTime = c.endA;
    b.EndTime = c.endB;
    EXPECT_EQ(CTitleDlgbar::ShouldPoll(&sys, &a, t), c.expected) << c.what;
  }
  // The link between the two stack records is cut before they go out of scope, so cleaning up one
  // cannot reach the other through it.
  a.next = nullptr;
}

// A name made of blanks counts as no name and is shown as the unnamed text. The group's 5/1/1 must
// give the same system line as that row of the table above.
TEST_F(TitleBarTest, ShowsCompetitionGroupAndSystem) {
  me::fixture::GroupSpec g;
  g.name = "  ";
  g.BpType = 5;
  g.BsType = 1;
  g.ToopType = 1;
  OpenFixture({g}, "全国团体赛");
  CTitleDlgbar* bar = Title();
  ASSERT_NE(bar, nullptr);
  const QStringList lines = bar->Lines();
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0].toStdString(), "赛事:全国团体赛");
  EXPECT_EQ(lines[1].toStdString(), "小组名:未命名");
  EXPECT_EQ(lines[2].toStdString(), "团体对抗赛-团赛(定台制)");
  EXPECT_NE(bar->BarTooltip().indexOf("全国团体赛"), -1);
}

// The bar exists before a file is open and must cope with having no competition to describe.
TEST_F(TitleBarTest, NoLinesWithoutACompetition) {
  EXPECT_TRUE(Title()->Lines().isEmpty());
  EXPECT_TRUE(Title()->BarTooltip().isEmpty());
}

TEST_F(TitleBarTest, LockReadBackAtStartAndToggledThroughTheRegisteredCheck) {
  OpenFixture();
  const std::string ini = CMainDataSever::SettingsFile();
  // The setting has to be in the ini before InitSettings runs, because that call is what brings
  // Lock = 1 into the program. The button then offers the opposite action, unlocking.
  ASSERT_TRUE(WritePrivateProfileString("SysParameter", "Lock", "1", ini));
  svc.InitSettings();
  CTitleDlgbar* bar = Title();
  QToolButton* lock = bar->Button(ID_LOCK);
  EXPECT_EQ(lock->text().toStdString(), "解锁");
  // No lock without a way out: greyed until the password check is in.
  EXPECT_FALSE(lock->isEnabled());

  std::vector<std::string> asked;
  bool answer = false;
  // The callback captures answer by reference, so the test can turn a refusal into an acceptance
  // without registering again.
  RegisterUnlockCheck([&](const std::string& digest) {
    asked.push_back(digest);
    return answer;
  });
  bar->UpdateButtons();
  EXPECT_TRUE(lock->isEnabled());
  // A wrong password changes nothing.
  bar->OnCommand(ID_LOCK);
  // The check is asked once and is handed the stored PassWd value itself; a refusal leaves the
  // lock on.
  EXPECT_EQ(asked, std::vector<std::string>{Dm()->PassWd});
  EXPECT_EQ(Dm()->Lock, 1);
  answer = true;
  bar->OnCommand(ID_LOCK);
  EXPECT_EQ(Dm()->Lock, 0);
  // The default of -1 differs from both lock states, so a missing key cannot pass for an unlocked
  // one.
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "Lock", -1, ini), 0);
  EXPECT_EQ(lock->text().toStdString(), "锁定操作");
  // Locking asks first; Cancel keeps it off.
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  bar->OnCommand(ID_LOCK);
  EXPECT_EQ(Dm()->Lock, 0);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->Messages()[0].text, "是否锁定所有数据更新操作?\n锁定后只可查看不可修改.");
  EXPECT_EQ(pf::test::Ui()->Messages()[0].caption, "锁定操作");
  pf::test::Ui()->SetNextAnswer(IDOK);
  bar->OnCommand(ID_LOCK);
  EXPECT_EQ(Dm()->Lock, 1);
  EXPECT_EQ(GetPrivateProfileInt("SysParameter", "Lock", -1, ini), 1);
  EXPECT_EQ(lock->text().toStdString(), "解锁");
}

// The organiser switches to a started group whose current round lost its
// records (a sync tool, another program): the switch asks as the open asks.
// "No" keeps the group that was current, on the bar, in memory and in the
// file, which stays byte for byte as it was; asked again, "yes" pads the
// lost round and the bar shows the new group.
TEST_F(TitleBarTest, SwitchingToAGroupThatLostItsRoundAsksFirstAndNoKeepsTheOldGroup) {
  const std::string path = dat + "/lost.kvex";
  {
    // The file is built and closed on a connection of its own, within this block, before the
    // program opens it.
    CDateBise db;
    me::fixture::Spec spec;
    me::fixture::GroupSpec a, b;
    a.name = "甲组";
    b.name = "乙组";
    // Two rounds are finished, and the entrants below get records for three, so round 3 is the
    // current one in both groups.
    a.doneBout = b.doneBout = 2;
    spec.groupList = {a, b};
    spec.perGroup = [](CDateBise& d, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 10;
      e.rounds = 3;
      return !me::fixture::AddEntrants(d, id, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    // Removes round 3 for one group and leaves its rounds 1 and 2, so that group counts as started
    // but has no records for its current round.
    ASSERT_TRUE(db.ExecuteSql("DELETE FROM Rival WHERE Bout=3 AND playid IN (SELECT a.id FROM achievement a "
                              "JOIN [Group] g ON g.id=a.[Group] WHERE g.name='乙组')"));
    db.CloseMDB(true);
  }
  ASSERT_TRUE(Open(path));
  CTitleDlgbar* bar = Title();
  fGroup* first = Group();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->name, "甲组");
  fGroup* second = first->next;
  ASSERT_NE(second, nullptr);
  // Takes the place of the choosing dialog and returns the second group on both attempts.
  RegisterGroupChooser([&](CMainDataSever*) { return second; });
  bar->UpdateButtons();
  auto bytes = [&] {
    std::string out;
    pf::ReadWholeFile(path, out);
    return out;
  };
  // Counts the round 3 records that exist for the second group: 0 while the round is lost, 10 once
  // it has been padded. The fallback of -1 cannot be mistaken for an empty round.
  auto lost = [&] {
    DbValue v;
    Dm()->pDateBise->QueryValue("SELECT count(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.[Group]=? "
                                "AND r.Bout=3",
                                {second->id}, v);
    return v.AsInt(-1);
  };
  // Taken after the open, so anything the open itself writes is not held against the switch.
  const std::string before = bytes();
  // The question names the group, the round and the number of entrants without a record, here 3
  // and 10.
  const std::string question = pf::Format(pf::LoadStr(70466).c_str(), "乙组", 3, 10);

  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  bar->OnCommand(ID_SWITCH_GROUP);
  Settle(400);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), question);
  EXPECT_EQ(Group(), first);
  EXPECT_EQ(Dm()->CurGroupID, first->id);
  EXPECT_EQ(Dm()->PlayerSum, 10);
  EXPECT_EQ(bar->Lines()[1].toStdString(), "小组名:甲组");
  EXPECT_EQ(lost(), 0);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two whole database files.
  EXPECT_TRUE(bytes() == before) << "the file changed";

  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDYES);
  bar->OnCommand(ID_SWITCH_GROUP);
  Settle(400);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->LastText(), question);
  EXPECT_EQ(Group(), second);
  EXPECT_EQ(Dm()->CurGroupID, second->id);
  EXPECT_EQ(bar->Lines()[1].toStdString(), "小组名:乙组");
  EXPECT_EQ(lost(), 10);
  DbValue v;
  ASSERT_EQ(Dm()->pDateBise->QueryValue("SELECT [Group] FROM SysParameter", {}, v), 1);
  EXPECT_EQ(v.AsInt(), second->id);
  // The chooser refers to a local of this test, so it is taken out before that local goes.
  RegisterGroupChooser(nullptr);
}

TEST_F(TitleBarTest, SwitchGroupThatFailsToSaveKeepsTheOldGroup) {
  me::fixture::GroupSpec a, b;
  a.name = "甲组";
  b.name = "乙组";
  OpenFixture({a, b});
  CTitleDlgbar* bar = Title();
  // With no chooser registered there is nothing to pick a group with, so the button is grey.
  EXPECT_FALSE(bar->Button(ID_SWITCH_GROUP)->isEnabled());
  fGroup* first = Group();
  ASSERT_NE(first, nullptr);
  // Picks whichever group is not current, without relying on which one the open selected.
  fGroup* second = first == Dm()->GroupHead ? first->next : Dm()->GroupHead;
  ASSERT_NE(second, nullptr);
  RegisterGroupChooser([&](CMainDataSever*) { return second; });
  bar->UpdateButtons();
  EXPECT_TRUE(bar->Button(ID_SWITCH_GROUP)->isEnabled());

  // The statement fails: the record goes back to the group whose entrants are loaded.
  ASSERT_EQ(Dm()->pDateBise->ExecuteSql(
                "CREATE TRIGGER refuse_switch BEFORE UPDATE ON SysParameter "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            1);
  pf::test::Ui()->Clear();
  const int oldId = Dm()->pSysParameter->Group;
  bar->OnCommand(ID_SWITCH_GROUP);
  EXPECT_EQ(Dm()->pSysParameter->Group, oldId);
  EXPECT_EQ(Group(), first);
  EXPECT_GE(pf::test::Ui()->Count(), 1u);

  // With the trigger gone the same command goes through, and the id in memory, the loaded group,
  // the bar and the file agree.
  ASSERT_EQ(Dm()->pDateBise->ExecuteSql("DROP TRIGGER refuse_switch"), 1);
  bar->OnCommand(ID_SWITCH_GROUP);
  Settle(400);
  EXPECT_EQ(Dm()->pSysParameter->Group, second->id);
  EXPECT_EQ(Group(), second);
  EXPECT_EQ(bar->Lines()[1].toStdString(), "小组名:乙组");
  DbValue v;
  ASSERT_EQ(Dm()->pDateBise->QueryValue("SELECT [Group] FROM SysParameter", {}, v), 1);
  EXPECT_EQ(v.AsInt(), second->id);
}

TEST_F(TitleBarTest, PollFetchesOffTheUiThreadAndStoresOnIt) {
  me::fixture::GroupSpec g;
  OpenFixture({g});
  // Event id, group id and a far end date together satisfy ShouldPoll, so the refusal just below
  // can come only from the missing fetch.
  Dm()->pSysParameter->event_id = 9;
  Group()->Match.event_group_id = 4;
  Group()->EndTime = date(2099, 12, 31);
  CTitleDlgbar* bar = Title();
  // Without the platform's fetch nothing is asked.
  EXPECT_FALSE(bar->PollOnce());

  const std::thread::id ui = std::this_thread::get_id();
  // Atomic because the first flag is written on the poll thread and read on this one.
  std::atomic<bool> fetchedOffUi{false}, storedOnUi{false};
  int result = 3;
  // The fetch has three stages. The registered function returns a request, the request runs on the
  // poll thread and returns a store, and the store runs on the window's thread and returns the
  // number of new messages, or a negative number on failure.
  RegisterMessageFetch([&](CMainDataSever*) -> MessageRequest {
    return [&]() -> MessageStore {
      fetchedOffUi = std::this_thread::get_id() != ui;
      return [&] {
        storedOnUi = std::this_thread::get_id() == ui;
        return result;
      };
    };
  });
  ASSERT_TRUE(bar->PollOnce());
  // One fetch at a time.
  EXPECT_FALSE(bar->PollOnce());
  // Runs the event loop for up to 100 rounds of 10 ms, since the store can run only when this
  // thread handles events. PollsDone also counts the failed poll, which is why the second wait
  // expects 2.
  for (int i = 0; i < 100 && bar->PollsDone() < 1; ++i) Settle(10);
  EXPECT_TRUE(fetchedOffUi);
  EXPECT_TRUE(storedOnUi);
  EXPECT_EQ(bar->NewMessageCount(), 3);
  // A failed fetch adds nothing.
  result = -1;
  ASSERT_TRUE(bar->PollOnce());
  for (int i = 0; i < 100 && bar->PollsDone() < 2; ++i) Settle(10);
  EXPECT_EQ(bar->NewMessageCount(), 3);
  // The badge timer clears the counter and shows the unread count.
  bar->OnBadgeTimer();
  EXPECT_EQ(bar->NewMessageCount(), 0);
  EXPECT_EQ(bar->MessageIcon(), CTitleDlgbar::MessageIconFor(Dm()->GetSysMessSum(0)));
  // Every group's end passed: not asked.
  Group()->EndTime = date(2001, 1, 1);
  EXPECT_FALSE(bar->PollOnce());
}

// The program's own fetch: the event's messages asked on the poll thread
// with the held login and kept in the file on the window's thread.
TEST_F(TitleBarTest, ThePlatformPollKeepsTheEventsMessages) {
  me::fixture::GroupSpec g;
  OpenFixture({g});
  Dm()->pSysParameter->event_id = 9;
  Dm()->pSysParameter->webLoginName = "alice";
  Group()->Match.event_group_id = 4;
  Group()->EndTime = date(2099, 12, 31);
  // The value is copied at once because a later setenv may invalidate the pointer. The pointer is
  // still used at the end to tell an unset variable from an empty one.
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  const std::string programDir = was ? was : "";
  wptest::FakePlatform fake;
  wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.body = R"({"result":0,"data":[{"message_id":"m1","type":2,"msg_content":"照片"},
        {"message_id":"m2","type":16,"msg_content":"裁判"}]})";
    return r;
  });
  RegisterPublishHooks();
  CTitleDlgbar* bar = Title();
  // No login held: nothing is asked, and no login dialog opens.
  Dm()->WebPasswd.clear();
  EXPECT_FALSE(bar->PollOnce());

  Dm()->WebPasswd = "d";
  Dm()->pWebRequest->SetAsuthorizationVal("tok");
  // The unread count is compared with its value before the poll, so the file need not start with
  // none.
  const int unread = Dm()->GetSysMessSum(0);
  ASSERT_TRUE(bar->PollOnce());
  for (int i = 0; i < 300 && bar->PollsDone() < 1; ++i) Settle(10);
  EXPECT_EQ(bar->NewMessageCount(), 2);
  EXPECT_EQ(Dm()->GetSysMessSum(0), unread + 2);
  ASSERT_FALSE(fake.Requests().empty());
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/kvex/messages");
  EXPECT_EQ(wptest::ParseJson(fake.Requests().back().body)["event_id"].asInt(), 9);

  Dm()->pWebRequest->SetAsuthorizationVal("");
  if (was) setenv("TAVRIX_PROGRAM_DIR", programDir.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
}

// The logo animates and takes clicks from a bar width of 1024 plus the logo upwards. The widths
// are asserted on the bar itself after the resize, since the frame's width does not have to equal
// the bar's.
TEST_F(TitleBarTest, LogoRipplesOnlyOnAWideBar) {
  CTitleDlgbar* bar = Title();
  Frame().resize(1000, 700);
  Settle();
  ASSERT_LT(bar->width(), 1024 + bar->LogoWidth());
  EXPECT_FALSE(bar->AnimateStep());
  EXPECT_FALSE(bar->LogoClick(QPoint(bar->width() - 10, 10)));
  EXPECT_TRUE(shell.empty());

  // The extra 40 pixels keep the bar clear of the threshold.
  Frame().resize(1024 + bar->LogoWidth() + 40, 700);
  Settle();
  ASSERT_GE(bar->width(), 1024 + bar->LogoWidth());
  EXPECT_TRUE(bar->AnimateStep());
  EXPECT_TRUE(bar->LogoClick(QPoint(bar->width() - 10, 10)));
  EXPECT_EQ(shell, std::vector<std::string>{"open " + CTitleDlgbar::ProductSite()});
  EXPECT_FALSE(bar->LogoClick(QPoint(10, 10)));
}

TEST_F(TitleBarTest, ButtonsSwitchPanesAndCheckForAnOpenFile) {
  CTitleDlgbar* bar = Title();
  bar->OnCommand(ID_ROSTER);
  EXPECT_EQ(pf::test::Ui()->LastText(), S(370));
  pf::test::Ui()->Clear();
  bar->OnCommand(ID_MESSAGES);
  EXPECT_EQ(pf::test::Ui()->LastText(), S(370));
}

TEST_F(TitleBarTest, CloudMenuAndTheReportChecks) {
  OpenFixture();
  CTitleDlgbar* bar = Title();
  // Replaces the real command with a counter in ran, so the checks before a report can be told
  // from the report itself.
  Fake(ID_REPORT_RATINGS);
  Fake(ID_REPORT_LEVELS);
  bar->OnCommand(ID_CLOUD);
  QMenu* menu = bar->CloudMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<std::string> labels;
  for (QAction* a : menu->actions()) labels.push_back(a->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"发布赛事或对阵表", "进我的赛事管理", "成绩表管理", "上报等级分",
                                              "上报等级称号"}));
  EXPECT_FALSE(menu->findChild<QAction*>("cmd32840")->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32843")->isEnabled());

  // Ratings: the initial ratings must have been synchronised first.
  pf::test::Ui()->Clear();
  bar->OnCommand(ID_REPORT_RATINGS);
  EXPECT_EQ(pf::test::Ui()->LastText(), "初始等级分未同步，请到花名册管理内先同步");
  EXPECT_EQ(ran[ID_REPORT_RATINGS], 0);
  // The mark is kept per group, under a key that ends in the group's id.
  ASSERT_TRUE(Dm()->SetWebTB(pf::Format("upRating_%d", Group()->id), 1));
  // A group still being played warns that its standings may lag only where
  // they do: a knockout's places come from its bracket at the end, every
  // other group's standings follow each result.
  Group()->BoutExit = 0;
  const short system = Group()->BpType;
  for (const auto& [bp, warned] : std::vector<std::pair<short, bool>>{{0, false}, {1, false}, {3, true}, {4, true}}) {
    Group()->BpType = bp;
    pf::test::Ui()->Clear();
    const int before = ran[ID_REPORT_RATINGS];
    bar->OnCommand(ID_REPORT_RATINGS);
    EXPECT_EQ(pf::test::Ui()->Count(), warned ? 1u : 0u) << bp;
    if (warned) {
      EXPECT_EQ(pf::test::Ui()->LastText(), S(62563)) << bp;
    }
    // The warning does not stop the report: the count goes up by one for all four systems.
    EXPECT_EQ(ran[ID_REPORT_RATINGS], before + 1) << bp;
  }
  Group()->BpType = system;

  // Level titles: only for an association event.
  Dm()->pSysParameter->type = 0;
  pf::test::Ui()->Clear();
  bar->OnCommand(ID_REPORT_LEVELS);
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前是非棋协赛事不可上报?\n或选强制发布一次对阵表");
  EXPECT_EQ(ran[ID_REPORT_LEVELS], 0);
  Dm()->pSysParameter->type = 1;
  // With the group marked as finished the still-playing warning stays away, so the event type
  // alone decides.
  Group()->BoutExit = 1;
  pf::test::Ui()->Clear();
  bar->OnCommand(ID_REPORT_LEVELS);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
  EXPECT_EQ(ran[ID_REPORT_LEVELS], 1);
}

TEST_F(TitleBarTest, MessagesNeedThePublishedEventAndClearTheBadge) {
  OpenFixture();
  CTitleDlgbar* bar = Title();
  Fake(ID_MESSAGES);
  bar->UpdateButtons();
  EXPECT_TRUE(bar->Button(ID_MESSAGES)->isEnabled());
  Dm()->pSysParameter->event_id = 0;
  bar->OnCommand(ID_MESSAGES);
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前赛事还未发布到Vantora网，请先发布到Vantora网");
  EXPECT_EQ(ran[ID_MESSAGES], 0);
  Dm()->pSysParameter->event_id = 3;
  // Twelve unread messages give the icon for ten and more; opening the messages must bring back
  // the icon for none.
  bar->SetMessageIcon(12);
  EXPECT_EQ(bar->MessageIcon(), 235);
  bar->OnCommand(ID_MESSAGES);
  EXPECT_EQ(ran[ID_MESSAGES], 1);
  EXPECT_EQ(bar->MessageIcon(), 189);
}
