// The entry-list download wizard, headless and driven by object names
// against the fake platform: the two pages, the paging, the marks, the ticks
// and what Finish hands back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "fake_platform.h"
#include "login_script.h"
#include "matchedit/player.h"
#include "test_support.h"
#include "webpublish/DownNameSheet.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"

namespace {

// Drives CDownNameSheet through its lists and buttons and checks what the user sees, what the
// platform was asked for and what comes back to the caller. SetUp points the web addresses at a
// fake HTTP server whose handler builds the group list and the entrant pages, and Sheet() hands
// the wizard pointers into the fixture, so results are read from guid and made. Next fetches a
// group's pages while events keep running on the window thread, so some tests meet it with timers
// and atomics shared with the server thread. The groups must have loaded before Select picks one.
std::string Row(const std::string& name, const std::string& id, const std::string& sex, const std::string& team) {
  // sex goes in without quotes, so a caller can send the number 0 or, with quotes of its own, the
  // string "1". tel is "13" followed by the id: id 2 gives "132".
  return R"({"idCardName":")" + name + R"(","idCard":")" + id + R"(","sex":)" + sex + R"(,"teamName":")" + team +
         R"(","tel":"13)" + id + "\"}";
}

struct DownNameSheetTest : ::testing::Test {
  // The first member, so it is destroyed last and its server thread is joined only after the other
  // members have gone. A test that holds a request in the handler must see the handler return
  // before the test ends.
  wptest::FakePlatform fake;
  CWebRequest web;
  std::string name = "alice", digest = "d", guid;
  player* made = reinterpret_cast<player*>(1);  // must be overwritten
  std::unique_ptr<LoginAnswerer> answer;
  // Group 4 has three pages of entrants, group 5 one page of five.
  std::string groups = R"({"result":0,"data":[{"event_group_id":4,"groupName":"甲组","pay_num":3,)"
                       R"("event_group_guid":"G-4"},{"event_group_id":5,"groupName":"乙组","pay_num":5,)"
                       R"("event_group_guid":"G-5"}]})";
  player member, team;
  // Called on the platform's thread before a page of group 4 is answered.
  std::function<void(int page)> holdPage;

  void SetUp() override {
    pf::test::Ui()->Clear();
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    web.RetryWaitMs = 5;
    answer = std::make_unique<LoginAnswerer>("alice", "pw");
    member.IDNumber = "  110101 ";
    team.AppendMember(&member);
    // Runs on the fake's server thread, which serves one connection at a time. The fake calls it
    // without holding its lock, so a test can read fake.Requests() while a page is being held.
    fake.SetHandler([this](const wptest::FakeRequest& r, int) {
      wptest::FakeReply reply;
      const Json::Value body = wptest::ParseJson(r.body);
      if (r.path == "/api/post") {
        reply.body = R"({"result":0,"access_token":"tok"})";
      } else if (r.path == "/dc/api/kvex/apply-name/groups") {
        reply.body = groups;
      } else if (body["group_id"].asInt() == 4) {
        const int page = body["page"].asInt();
        if (holdPage) holdPage(page);
        // Each page carries one entrant. Page 2 has the roster member's number with different
        // blanks, "110101 " here against "  110101 " in the roster, so the mark appears only if
        // blanks are ignored on both sides.
        reply.body = R"({"result":0,"current_page":)" + std::to_string(page) + R"(,"total":3,"last_page":3,"data":[)" +
                     Row("p" + std::to_string(page), page == 2 ? "110101 " : std::to_string(page), "\"1\"", "") +
                     "]}";
      } else {
        // Mixes the two forms of sex, the number 0 and the string "1", and leaves the second
        // entrant without a team. The Finish test relies on both.
        reply.body = R"({"result":0,"current_page":1,"total":5,"last_page":1,"data":[)" + Row("一", "1", "0", "红") +
                     "," + Row("二", "2", "\"1\"", "") + "," + Row("三", "3", "0", "蓝") + "," +
                     Row("四", "4", "0", "蓝") + "," + Row("五", "5", "0", "绿") + "]}";
      }
      return reply;
    });
  }
  // member lives in the fixture and not on the heap, so team lets go of it before either is
  // destroyed. The variable set by UseFakePlatform belongs to the whole process and would reach
  // later tests.
  void TearDown() override {
    team.ClearMembers();
    ::unsetenv("TAVRIX_PROGRAM_DIR");
  }

  // 9 is the event id that must turn up in the group request. The wizard writes to guid and made
  // in the fixture, so both must outlive it.
  std::unique_ptr<CDownNameSheet> Sheet() {
    return std::make_unique<CDownNameSheet>(&web, &name, &digest, 9, &made, &team, guid, QString("报名下载向导"));
  }
  // Both pages call their list list1049, so the search starts at the current page. After Next the
  // same call returns the entrants' list, and a pointer kept from before would still be the
  // groups' list.
  static QTreeView* List(QWizard* s) { return s->currentPage()->findChild<QTreeView*>("list1049"); }
  static void Select(QWizard* s, int row) {
    QTreeView* v = List(s);
    v->selectionModel()->select(v->model()->index(row, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  static void Tick(QWizard* s, int row, bool on) {
    QAbstractItemModel* m = List(s)->model();
    m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  static bool Ticked(QWizard* s, int row) {
    QAbstractItemModel* m = List(s)->model();
    return m->data(m->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  // Leaves out the login posts and keeps the order of arrival, so body 0 is the group request and
  // the pages follow.
  std::vector<Json::Value> DataBodies() const {
    std::vector<Json::Value> out;
    for (const auto& r : fake.Requests())
      if (r.path != "/api/post") out.push_back(wptest::ParseJson(r.body));
    return out;
  }
};

TEST_F(DownNameSheetTest, NoGroupsNextAsksForOne) {
  groups = R"({"result":0,"data":[]})";
  auto s = Sheet();
  s->show();
  EXPECT_EQ(s->currentPage()->objectName(), "107");
  EXPECT_FALSE(s->button(QWizard::HelpButton)->isVisible());
  EXPECT_EQ(List(s.get())->model()->rowCount(), 0);
  ASSERT_EQ(DataBodies().size(), 1u);
  // Compares the whole object, so an additional field in the request would fail as well.
  EXPECT_EQ(DataBodies()[0], wptest::ParseJson(R"({"event_id":9})"));
  s->button(QWizard::NextButton)->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "请从列表中选择一个组别!");
  EXPECT_EQ(s->currentPage()->objectName(), "107");
}

TEST_F(DownNameSheetTest, PagesMarksAndTicks) {
  auto s = Sheet();
  s->show();
  ASSERT_EQ(List(s.get())->model()->rowCount(), 2);
  EXPECT_EQ(List(s.get())->model()->index(1, 1).data().toString(), "5");
  Select(s.get(), 0);
  s->button(QWizard::NextButton)->click();
  ASSERT_EQ(s->currentPage()->objectName(), "10021");
  EXPECT_EQ(guid, "G-4");
  std::vector<int> pages;
  // The group request has no "page" member and is skipped, which leaves the page numbers in the
  // order they were asked for.
  for (const Json::Value& b : DataBodies())
    if (b.isMember("page")) pages.push_back(b["page"].asInt());
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  QWizardPage* page = s->currentPage();
  EXPECT_EQ(page->findChild<QLabel*>("static2036")->text(), "3人");
  EXPECT_EQ(page->findChild<QLabel*>("static2041")->text(), "\n甲组");
  QAbstractItemModel* m = List(s.get())->model();
  ASSERT_EQ(m->rowCount(), 3);
  // Page 2's entrant is a member of a roster team (blanks on both sides).
  EXPECT_EQ(m->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(100, 192, 100));
  EXPECT_EQ(m->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
  EXPECT_EQ(m->index(0, 2).data().toString(), "女");
  EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "证件码");
  page->findChild<QPushButton*>("button1279")->click();
  EXPECT_TRUE(Ticked(s.get(), 0) && Ticked(s.get(), 1) && Ticked(s.get(), 2));
  // Starting from three ticks, this button takes away the one on row 1, the entrant marked as
  // already in the roster, and leaves rows 0 and 2 ticked.
  page->findChild<QPushButton*>("button1280")->click();
  EXPECT_TRUE(Ticked(s.get(), 0));
  EXPECT_FALSE(Ticked(s.get(), 1));
  EXPECT_TRUE(Ticked(s.get(), 2));

  // Back, another group: its list is fetched anew.
  s->button(QWizard::BackButton)->click();
  Select(s.get(), 1);
  s->button(QWizard::NextButton)->click();
  EXPECT_EQ(DataBodies().back()["group_id"].asInt(), 5);
  EXPECT_EQ(List(s.get())->model()->rowCount(), 5);
  EXPECT_EQ(s->currentPage()->findChild<QLabel*>("static2036")->text(), "5人");
  EXPECT_EQ(guid, "G-5");
}

TEST_F(DownNameSheetTest, TheWindowAnswersWhileThePagesArrive) {
  // The platform holds page 2 until the window thread has run a timer: a
  // download on the window thread would hold both until the deadline.
  std::atomic<bool> windowRan{false}, heldPageSawIt{false};
  holdPage = [&](int page) {
    if (page != 2) return;
    // Waits at most 1000 times 10 ms, about ten seconds, so a blocked window thread makes the test
    // fail and does not hang it.
    for (int i = 0; i < 1000 && !windowRan; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heldPageSawIt = windowRan.load();
  };
  auto s = Sheet();
  s->show();
  Select(s.get(), 0);
  QTimer tick;
  // The timer can fire only while the window thread handles events, and between start() and the
  // check that happens only inside click(). The count includes the login posts, unlike
  // DataBodies().
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (fake.Requests().size() >= 3) windowRan = true;
  });
  tick.start(5);
  s->button(QWizard::NextButton)->click();
  EXPECT_TRUE(heldPageSawIt.load());
  ASSERT_EQ(s->currentPage()->objectName(), "10021");
  EXPECT_EQ(List(s.get())->model()->rowCount(), 3);
  EXPECT_EQ(s->currentPage()->findChild<QLabel*>("static2036")->text(), "3人");
  holdPage = nullptr;  // every page is in: nothing calls it any more
}

// Cancel in the wait dialog while page 3 is coming: the list ends with the
// two pages read, and nothing is reported.
TEST_F(DownNameSheetTest, TheWaitDialogsCancelKeepsThePagesRead) {
  std::atomic<bool> holding{false}, released{false}, left{false};
  holdPage = [&](int page) {
    if (page != 3) return;
    holding = true;
    for (int i = 0; i < 3000 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    left = true;
  };
  auto s = Sheet();
  s->show();
  Select(s.get(), 0);
  int pressed = 0;
  QTimer press;
  // Looks for the wait dialog from a timer because click() on Next does not return until the
  // download is over. CancelRequested() keeps a later tick from pressing again while the dialog is
  // still visible, hence the single press expected below.
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (!holding) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* wait = qobject_cast<CWairDlg*>(w); wait && wait->isVisible() && !wait->CancelRequested()) {
        EXPECT_EQ(wait->findChild<QLabel*>("1159")->text(), "正在下载名单,请稍等");
        ++pressed;
        wait->findChild<QPushButton*>("button2")->click();
      }
  });
  press.start(5);
  s->button(QWizard::NextButton)->click();
  // Lets the held handler go only after Next has returned, so the wizard had to give up on page 3
  // without getting its reply.
  released = true;
  EXPECT_EQ(pressed, 1);
  ASSERT_EQ(s->currentPage()->objectName(), "10021");
  EXPECT_EQ(List(s.get())->model()->rowCount(), 2);
  // The platform stated a total of 3, but the label counts the rows listed.
  EXPECT_EQ(s->currentPage()->findChild<QLabel*>("static2036")->text(), "2人");
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  // The held page's handler has let go before the fixture goes.
  for (int i = 0; i < 3000 && !left; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The lambda refers to atomics local to this test, so it is dropped before they go out of scope.
  holdPage = nullptr;
}

TEST_F(DownNameSheetTest, APageThatDoesNotAdvanceEndsTheList) {
  auto s = Sheet();
  s->show();
  Select(s.get(), 0);
  // Answers every path except the login with an entrant page, so it is installed only after show()
  // has loaded the groups. The reply to page 1 calls itself page 0: its row is kept, and page 2 is
  // not asked for although last_page is 2.
  fake.SetHandler([this](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    if (r.path == "/api/post")
      reply.body = R"({"result":0,"access_token":"tok"})";
    else
      reply.body = R"({"result":0,"current_page":0,"total":40,"last_page":2,"data":[)" + Row("甲", "1", "0", "") +
                   "]}";
    return reply;
  });
  s->button(QWizard::NextButton)->click();
  ASSERT_EQ(s->currentPage()->objectName(), "10021");
  EXPECT_EQ(DataBodies().size(), 2u);  // the groups and page 1, once
  EXPECT_EQ(List(s.get())->model()->rowCount(), 1);
  EXPECT_NE(pf::test::Ui()->LastText().find("已停止下载"), std::string::npos) << pf::test::Ui()->LastText();
}

// A platform answering every page number with page 1's rows: the list
// holds page 1 once, the paging ends with its message, and Finish with every
// row ticked hands back each entrant once.
TEST_F(DownNameSheetTest, ARepeatedPageIsListedOnce) {
  auto s = Sheet();
  fake.SetHandler([this](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    const Json::Value body = wptest::ParseJson(r.body);
    if (r.path == "/api/post") {
      reply.body = R"({"result":0,"access_token":"tok"})";
    } else if (r.path == "/dc/api/kvex/apply-name/groups") {
      reply.body = groups;
    } else {
      std::string rows;
      for (int i = 0; i < 10; ++i) rows += std::string(i ? "," : "") + Row("甲" + std::to_string(i), std::to_string(100 + i), "0", "红");
      // current_page repeats the page asked for and both counts are huge, so neither a wrong
      // number nor the total can end the paging. It ends because page 2 brings ten entrants who
      // are already listed.
      reply.body = R"({"result":0,"current_page":)" + std::to_string(body["page"].asInt()) +
                   R"(,"total":1000000,"last_page":100000,"data":[)" + rows + "]}";
    }
    return reply;
  });
  int result = 0;
  QTimer poll;
  // DoModal() blocks until the wizard closes, so the steps run from a timer started beforehand.
  // The timer stops itself first, since the clicks handle events and could enter this function
  // again.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!s->isVisible() || List(s.get())->model()->rowCount() != 2) return;
    poll.stop();
    Select(s.get(), 0);
    s->button(QWizard::NextButton)->click();
    EXPECT_EQ(List(s.get())->model()->rowCount(), 10);
    EXPECT_EQ(DataBodies().size(), 3u);  // the groups, page 1 and page 2
    EXPECT_NE(pf::test::Ui()->LastText().find("已停止下载"), std::string::npos) << pf::test::Ui()->LastText();
    for (int r = 0; r < 10; ++r) Tick(s.get(), r, true);
    s->button(QWizard::FinishButton)->click();
  });
  poll.start(10);
  result = s->DoModal();
  EXPECT_EQ(result, IDWIZFINISH);
  std::vector<std::string> names;
  // The chain belongs to the caller. next is read before the delete, as the link goes with the
  // player.
  while (made) {
    names.push_back(made->name);
    player* next = made->next;
    delete made;
    made = next;
  }
  // The chain does not follow the order of the list, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"甲0", "甲1", "甲2", "甲3", "甲4", "甲5", "甲6", "甲7", "甲8", "甲9"}));
}

TEST_F(DownNameSheetTest, FinishNeedsATickAndHandsBackTheChain) {
  auto s = Sheet();
  int result = 0;
  // Once the wizard shows with its groups.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!s->isVisible() || List(s.get())->model()->rowCount() != 2) return;
    poll.stop();
    Select(s.get(), 1);
    s->button(QWizard::NextButton)->click();
    s->button(QWizard::FinishButton)->click();
    EXPECT_EQ(pf::test::Ui()->LastText(), "至少需勾选一个名单");
    // The refused Finish has already replaced the fixture's marker value with null, so the caller
    // does not see a stale pointer.
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(s->isVisible());
    Tick(s.get(), 1, true);
    Tick(s.get(), 4, true);
    s->button(QWizard::FinishButton)->click();
  });
  poll.start(10);
  result = s->DoModal();
  EXPECT_EQ(result, IDWIZFINISH);
  EXPECT_EQ(guid, "G-5");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->next, nullptr);
  EXPECT_EQ(made->next->next, nullptr);
  // Rows 1 and 4 were ticked, and the later row heads the chain.
  EXPECT_EQ(made->name, "五");
  EXPECT_EQ(made->troop, "绿");
  // The platform's sex code is turned round in the player: 0 becomes 1 here, and "1" becomes 0 for
  // the second player.
  EXPECT_EQ(made->sex, 1);
  EXPECT_EQ(made->SourceId, 5);
  EXPECT_EQ(made->next->name, "二");
  EXPECT_EQ(made->next->troop, "个人");
  EXPECT_EQ(made->next->sex, 0);
  EXPECT_EQ(made->next->TEL, "132");
  delete made->next;
  delete made;
}

TEST_F(DownNameSheetTest, EmptyListCannotFinish) {
  auto s = Sheet();
  s->show();
  Select(s.get(), 1);
  // Answer() gives this body to every request whatever its path, the login included, so it is
  // called after the groups have loaded.
  fake.Answer({R"({"result":0,"current_page":1,"total":0,"last_page":1,"data":[]})"});
  s->button(QWizard::NextButton)->click();
  s->button(QWizard::FinishButton)->click();
  // An empty list has a message of its own, different from the one for a list with nothing ticked.
  EXPECT_EQ(pf::test::Ui()->LastText(), "当前报表人数为空，无法下载");
  EXPECT_EQ(s->currentPage()->objectName(), "10021");
  EXPECT_EQ(made, nullptr);
}

TEST_F(DownNameSheetTest, CancelAndCloseAskFirst) {
  // The Cancel button and closing the window must ask the same question: refusing it keeps the
  // wizard open, and accepting it ends with Rejected.
  for (const bool viaClose : {false, true}) {
    SCOPED_TRACE(viaClose);
    pf::test::Ui()->Clear();
    auto s = Sheet();
    s->show();
    pf::test::Ui()->SetNextAnswer(IDCANCEL);
    viaClose ? (void)s->close() : s->button(QWizard::CancelButton)->click();
    ASSERT_EQ(pf::test::Ui()->Count(), 1u);
    const auto shown = pf::test::Ui()->Messages().back();
    EXPECT_EQ(shown.text, "确定要取消本次名单下载吗?");
    EXPECT_EQ(shown.caption, "温馨提示");
    EXPECT_TRUE(s->isVisible());
    pf::test::Ui()->SetNextAnswer(IDOK);
    viaClose ? (void)s->close() : s->button(QWizard::CancelButton)->click();
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(s->result(), QDialog::Rejected);
    // Cancelling leaves the caller's pointer as it was and does not set it to null, so a caller
    // has to look at the result before using it.
    EXPECT_EQ(made, reinterpret_cast<player*>(1));
  }
}

}  // namespace
