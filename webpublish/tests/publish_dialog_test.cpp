// The publish dialog run headless against the fake platform: its lines,
// what it sends on a first and on a repeated run, the backup it uploads,
// and how a refusal, a cancelled naming dialog and Cancel end it.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "publish_fixture.h"
#include "report/ReportMainDlg.h"
#include "webpublish/UpVantoraWeb.h"

namespace {

using wptest::ParseJson;

class PublishDialog : public wptest::PublishBase {
 protected:
  void SetUp() override {
    me::fixture::Spec spec;
    me::fixture::GroupSpec played{"甲组"};
    played.Bout = 5;
    played.doneBout = 4;
    me::fixture::GroupSpec waiting{"乙组"};
    waiting.Bout = 5;
    waiting.doneBout = -1;
    spec.groupList = {played, waiting};
    spec.perGroup = [](CDateBise& d, int index, int gid) {
      me::fixture::EntrantsSpec e;
      e.players = 8;
      e.rounds = index == 0 ? 5 : 0;
      return !me::fixture::AddEntrants(d, gid, e).empty();
    };
    Build(spec);
    g1->doneBout = 4;
    g2->doneBout = -1;
    g2->Match.event_group_id = 13;
    auto* c = new Event_commission;
    c->name = "主任";
    ASSERT_TRUE(m.addCommission(c));
    groups.AddTail(g1);
    groups.AddTail(g2);
    ui::SetUiInvoker(
        [](std::function<void()> call, bool wait) {
          QMetaObject::invokeMethod(qApp, std::move(call), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
        },
        [] { return QThread::currentThread() == qApp->thread(); });
    ui::SetShellOpener([](const std::string&) { return true; });
  }
  void TearDown() override {
    ui::SetUiInvoker(nullptr, nullptr);
    ui::SetShellOpener(nullptr);
    wptest::PublishBase::TearDown();
  }

  // Runs the dialog until its sequence ends; `during` sees each new line
  // (and may press Cancel). The lines shown.
  std::vector<std::string> Run(CUpVantoraWeb& dlg,
                               std::function<void(CUpVantoraWeb&, const std::string&)> during = nullptr) {
    pf::test::Ui()->SetNextAnswer(IDNO);
    QTimer poll;
    int seen = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* list = dlg.findChild<QListWidget*>("1011");
      for (; seen < list->count(); ++seen)
        if (during) during(dlg, list->item(seen)->text().toStdString());
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "CResultsNameEdit" && w->isVisible()) {
          if (nameAs.empty()) {
            w->findChild<QPushButton*>("2")->click();
          } else {
            w->findChild<QLineEdit*>("1011")->setText(QString::fromStdString(nameAs));
            w->findChild<QPushButton*>("1")->click();
          }
        }
      auto* close = dlg.findChild<QPushButton*>("2");
      if (!dlg.Running() && close->text() == "关闭") close->click();
    });
    poll.start(5);
    starts = fake.Count();
    dlg.DoModal();
    std::vector<std::string> lines;
    auto* list = dlg.findChild<QListWidget*>("1011");
    for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
    return lines;
  }
  // The requests of this run with this act.
  std::vector<Json::Value> RunActs(const std::string& act) const {
    std::vector<Json::Value> out;
    const auto reqs = fake.Requests();
    for (size_t i = starts; i < reqs.size(); ++i) {
      Json::Value v = ParseJson(reqs[i].body);
      if (v.isObject() && v["act"].asString() == act) out.push_back(v);
    }
    return out;
  }
  std::vector<int> PairedRounds() const {
    std::vector<int> rounds;
    for (const Json::Value& r : RunActs("againstPlan"))
      for (const Json::Value& item : ParseJson(r["jsonData"].asString()))
        if (rounds.empty() || rounds.back() != item[":bout"].asInt()) rounds.push_back(item[":bout"].asInt());
    return rounds;
  }
  std::unique_ptr<CUpVantoraWeb> Dialog() {
    auto dlg = std::make_unique<CUpVantoraWeb>(&web, &m);
    dlg->pGroups = &groups;
    dlg->bRanking = 1;
    return dlg;
  }

  CListEx<fGroup*> groups;
  size_t starts = 0;
  std::string nameAs;
};

TEST_F(PublishDialog, FirstRunThenOnlyWhatChanged) {
  auto dlg = Dialog();
  std::vector<std::string> lines = Run(*dlg);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "完成");
  EXPECT_EQ(dlg->bDone, 1);
  EXPECT_EQ(lines.front(), "上传赛事名");
  for (const char* act : {"event", "eventCommission", "group", "clear_participants", "participants", "achievement",
                          "groupR", "wechatmsg"})
    EXPECT_FALSE(RunActs(act).empty()) << act;
  EXPECT_EQ(PairedRounds(), (std::vector<int>{1, 2, 3, 4, 5}));
  // The unstarted group: entrants but no pairings, schedule or notice.
  for (const Json::Value& r : RunActs("againstPlan"))
    for (const Json::Value& item : ParseJson(r["jsonData"].asString())) EXPECT_EQ(item[":group_id"].asInt(), 12);
  EXPECT_EQ(RunActs("wechatmsg").at(0)["jsonData"].asString(), R"([{"group_id":12, "bout":5}])");
  for (const auto& r : fake.Requests()) EXPECT_NE(r.path, "/match/schedule");
  EXPECT_EQ(m.GetWebTB(pf::Format("upBout_%d", g1->id)), 5);
  EXPECT_EQ(m.GetWebTB(pf::Format("upBout_%d", g2->id)), 0);
  EXPECT_EQ(m.GetWebTB("upEvent"), 1);

  // The backup holds the same rows as the file.
  const auto reqs = fake.Requests();
  const auto put = std::find_if(reqs.begin(), reqs.end(), [](const auto& r) { return r.method == "PUT"; });
  ASSERT_NE(put, reqs.end());
  EXPECT_EQ(put->path, "/dc/api/kvex/events/EVT-1");
  const std::string dir = pf::test::MakeTempDir("backup");
  std::ofstream(dir + "/got", std::ios::binary) << put->body;
  ASSERT_TRUE(CWebRequest::Compress(dir + "/got", dir + "/back.kvex", 0));
  {
    CDateBise copy;
    ASSERT_EQ(copy.OpenMDB(dir + "/back.kvex"), 1);
    for (const char* table : {"achievement", "Rival", "WebTb"}) {
      DbValue n;
      copy.QueryValue(std::string("SELECT count(*) FROM ") + table, {}, n);
      EXPECT_EQ(n.AsInt(), Query(std::string("SELECT count(*) FROM ") + table).AsInt()) << table;
    }
    copy.CloseMDB(true);
  }

  // Unchanged: the event, its lists and the group settings are skipped,
  // and the pairings go again from the last round sent.
  auto again = Dialog();
  lines = Run(*again);
  EXPECT_EQ(lines.back(), "完成");
  for (const char* act : {"event", "eventCommission", "eventPartner", "group", "clear_participants"})
    EXPECT_TRUE(RunActs(act).empty()) << act;
  EXPECT_FALSE(RunActs("participants").empty());
  EXPECT_FALSE(RunActs("achievement").empty());
  EXPECT_EQ(PairedRounds(), (std::vector<int>{5}));

  // A result of round 2 saved afterwards: rounds 2 to 5 go again.
  m.LoadPlayrs();
  player* p = m.PlayerHead;
  ASSERT_NE(p, nullptr);
  Rival* r = p->RivalHead;
  while (r && r->Bout != 2) r = r->next;
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(m.SaveRival(p, r), 1);
  EXPECT_EQ(m.GetWebTB(pf::Format("upBout_%d", g1->id)), 2);
  auto third = Dialog();
  Run(*third);
  EXPECT_EQ(PairedRounds(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(PublishDialog, NamingTheResultsTable) {
  auto dlg = Dialog();
  dlg->pGroups = nullptr;
  dlg->strResults = "\"T\":[],\"D\":[]";
  dlg->strResultsName = "成绩表";
  ev->pCurGroup = g1;
  std::vector<std::string> lines = Run(*dlg);
  EXPECT_EQ(lines.back(), "任务上传失败");
  EXPECT_EQ(dlg->bDone, 0);
  EXPECT_TRUE(RunActs("groupR").empty());

  nameAs = "总成绩";
  auto named = Dialog();
  named->pGroups = nullptr;
  named->strResults = "\"T\":[],\"D\":[]";
  CListEx<Rank_Level*> levels;
  levels.AddTail(new Rank_Level{55, "110101199001011234", "张三", 7, 12});
  named->pRankLevels = &levels;
  lines = Run(*named);
  EXPECT_EQ(lines.back(), "完成");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "上报等级"), lines.end());
  EXPECT_TRUE(levels.empty());
  bool reported = false;
  for (const auto& r : fake.Requests()) reported |= r.path == "/dc/api/kvex/report/rank-titles";
  EXPECT_TRUE(reported);
  ASSERT_EQ(RunActs("groupR").size(), 1u);
  EXPECT_EQ(ParseJson(RunActs("groupR")[0]["jsonData"].asString())[":title"].asString(), "总成绩");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "上传-总成绩"), lines.end());
}

TEST_F(PublishDialog, RefusalsAndTheEventThatIsNeverBackedUp) {
  ev->MYGUID = "{E7A5CFB6-D7CE-4EFB-B10A-0E685A5A2EAB}";
  auto dlg = Dialog();
  std::vector<std::string> lines = Run(*dlg);
  EXPECT_EQ(lines.back(), "完成");
  for (const auto& r : fake.Requests()) EXPECT_NE(r.method, "PUT");

  // A refused page of entrants ends the run before the pairings.
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    if (ParseJson(r.body)["act"].asString() == "participants")
      return wptest::FakeReply{200, R"({"result":3,"msg":"拒绝"})"};
    return wptest::PlatformAnswer(r);
  });
  auto refused = Dialog();
  lines = Run(*refused);
  EXPECT_EQ(lines.back(), "任务上传失败");
  EXPECT_TRUE(RunActs("againstPlan").empty());
  EXPECT_TRUE(RunActs("setCache").empty());
}

TEST_F(PublishDialog, CancelWhileAPushRuns) {
  // A partner platform: the schedule goes, and the last round is pushed.
  ev->platform_id = 6;
  for (int i = 1; i <= 5; ++i) {
    auto* mess = new BoutMess;
    mess->Bout = static_cast<unsigned char>(i);
    mess->Mess = "2099-5-1;9:00;12:00";
    g1->MessList.AddTail(mess);
  }
  groups.clear();
  groups.AddTail(g1);
  // The push is not answered for 5 s, and Cancel is pressed while the
  // standings wait behind it: the push ends with the sequence, long before
  // the platform would have answered it.
  std::atomic<bool> pushed{false}, cancelled{false}, returned{false};
  fake.SetHandler([&](const wptest::FakeRequest& r, int) {
    if (r.path == "/match/platform/push") {
      pushed = true;
      for (int i = 0; i < 500 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return wptest::PlatformAnswer(r);
  });
  auto dlg = Dialog();
  std::chrono::steady_clock::time_point pressed;
  const std::vector<std::string> lines = Run(*dlg, [&](CUpVantoraWeb& d, const std::string& line) {
    if (line == "上传选手成绩" && !cancelled) {
      // Once the push is with the platform, whose answer the sequence waits
      // for before its end.
      for (int i = 0; i < 300 && !pushed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      cancelled = true;
      pressed = std::chrono::steady_clock::now();
      d.findChild<QPushButton*>("2")->click();
    }
  });
  returned = true;
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(pushed);
  // Returned with the push joined, well before its answer.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(4000));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "已按“取消”停止与服务器的通讯"), lines.end());
  EXPECT_EQ(lines.back(), "任务上传失败");
  // The stopped push says nothing in a box: the stop was the user's own.
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(dlg->bDone, 0);
  EXPECT_TRUE(RunActs("setCache").empty());
  bool schedule = false;
  for (const auto& r : fake.Requests()) schedule |= r.path == "/match/schedule";
  EXPECT_TRUE(schedule);
}

// The backup's upload that the cloud store stalls or trickles its answer to:
// Cancel (the button, Escape or the close box) ends it within about a
// second, the file stays byte for byte as it was when the upload began,
// and the lines say that the user stopped it, not that the backup failed.
TEST_F(PublishDialog, CancelEndsTheBackupUploadAndKeepsTheFile) {
  const struct {
    const char* what;
    wptest::FakeReply reply;
    int press;  // 0 the button, 1 Escape, 2 the close box
  } cases[] = {
      {"stalled after the headers", {201, "{}", "application/json", true, 0, true}, 0},
      {"answer trickled", {201, std::string(4000, ' ') + "{}", "application/json", true, 0, false, 1, 200}, 1},
      {"stalled, closed", {201, "{}", "application/json", true, 0, true}, 2},
  };
  auto fileBytes = [this] {
    std::string s, wal;
    pf::ReadWholeFile(path, s);
    pf::ReadWholeFile(path + "-wal", wal);
    return s + "|" + wal;
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pf::test::Ui()->Clear();
    std::atomic<bool> arrived{false};
    std::string atUpload;
    fake.SetHandler([&](const wptest::FakeRequest& r, int) {
      if (r.method != "PUT") return wptest::PlatformAnswer(r);
      atUpload = fileBytes();
      arrived = true;
      return k.reply;
    });
    auto dlg = Dialog();
    std::chrono::steady_clock::time_point pressed;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
      if (!arrived || pressed != std::chrono::steady_clock::time_point()) return;
      // The server holds the whole body: the upload is under way.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      pressed = std::chrono::steady_clock::now();
      if (k.press == 0) {
        dlg->findChild<QPushButton*>("2")->click();
      } else if (k.press == 1) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &esc);
      } else {
        dlg->close();
      }
    });
    press.start(5);
    const std::vector<std::string> lines = Run(*dlg);
    ASSERT_TRUE(arrived);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(4000));
    EXPECT_EQ(fileBytes(), atUpload);
    EXPECT_EQ(dlg->bDone, 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "赛事文件备份中"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "已按“取消”停止与服务器的通讯"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "备份失败"), lines.end());
    EXPECT_EQ(lines.back(), "任务取消");
    // Nothing in a box: the stop was the user's own.
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    EXPECT_FALSE(dlg->Running());
  }
}

// On a partner platform the round about to be paired is cleared once, also
// when the round not yet begun and the first unpaired round are the same.
TEST_F(PublishDialog, ARoundIsClearedOnce) {
  ev->platform_id = 6;
  for (int i = 1; i <= 5; ++i) {
    auto* mess = new BoutMess;
    mess->Bout = static_cast<unsigned char>(i);
    mess->Mess = "2099-5-1;9:00;12:00";
    g1->MessList.AddTail(mess);
  }
  groups.clear();
  groups.AddTail(g1);
  auto dlg = Dialog();
  EXPECT_EQ(Run(*dlg).back(), "完成");
  std::vector<std::string> clears;
  for (const Json::Value& r : RunActs("clear_againstPlan")) clears.push_back(r["jsonData"].asString());
  EXPECT_EQ(clears, (std::vector<std::string>{R"({":groupID":12,":bout":5})"}));
  EXPECT_EQ(PairedRounds(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(PublishDialog, ScheduleChecks) {
  CUpVantoraWeb dlg(&web, &m);
  std::time_t now = 0;
  dlg.Clock = [&] { return now; };
  g1->Bout = 2;
  EXPECT_FALSE(dlg.isSchedule(g1));
  for (const char* t : {"2030-1-2;9:00;12:00", "2030-1-3;;9:00;;12:00", "2030-13-3;9:00;12:00"}) {
    auto* mess = new BoutMess;
    mess->Mess = t;
    g1->MessList.AddTail(mess);
  }
  EXPECT_TRUE(dlg.isSchedule(g1));
  std::tm t{};
  t.tm_year = 130;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 9;
  t.tm_isdst = -1;
  const std::time_t start = std::mktime(&t);
  const struct {
    std::time_t at;
    int round;
    bool ahead;
  } cases[] = {{start - 1, 1, true}, {start, 1, false}, {start + 7200, 1, false},
               {start - 1, 3, true}, {start + 999999, 3, true}, {start, 4, true}};
  for (const auto& c : cases) {
    now = c.at;
    EXPECT_EQ(dlg.isTimeEnd(g1, c.round), c.ahead) << c.at << " " << c.round;
  }
}

}  // namespace
