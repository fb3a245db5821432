// The entry download of both rosters against the platform fake: the refusal
// before publishing, the login of the individual roster, the duplicate
// choice on the user-interface thread, ratings from the platform and the
// photo of an overwritten entrant.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWizard>
#include <QLabel>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "bars_support.h"
#include "cloud_store.h"
#include "eventsetup/CompeteFileActions.h"
#include "duplicate_check.h"
#include "entry_download.h"
#include "entry_sync.h"
#include "fake_platform.h"
#include "login_script.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "webpublish/WairDlg.h"
#include "webpublish/WebRequest.h"

namespace {

struct Offered {
  std::string name, troop, id;
};

class EntryDownloadTest : public bars::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    path = pf::JoinPath(dat, "download.kvex");
    const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
    hadProgramDir = was != nullptr;
    if (was) programDir = was;
    bars::RouteWorkerDialogsToUiThread();
  }
  void TearDown() override {
    SetEntrySheet(nullptr);
    ui::SetUiInvoker(nullptr, nullptr);
    if (hadProgramDir) setenv("TAVRIX_PROGRAM_DIR", programDir.c_str(), 1);
    else unsetenv("TAVRIX_PROGRAM_DIR");
    BarsTest::TearDown();
  }
  // Four entrants "选手1".."选手4"; a team group deals them over "队1", "队2".
  void Make(bool teams) {
    me::fixture::GroupSpec g;
    g.doneBout = -1;
    g.ToopType = teams ? 1 : 0;
    CDateBise db;
    me::fixture::Spec spec;
    spec.groupList = {g};
    spec.perGroup = [teams](CDateBise& d, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 4;
      e.teams = teams ? 2 : 0;
      e.teamRecords = teams;
      return !me::fixture::AddEntrants(d, id, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    db.CloseMDB(true);
    ASSERT_TRUE(Open(path));
    Group()->Match.eventType = 2;
  }
  // The event on the fake, logged in with a token unless `token` is off.
  void OnPlatform(bool token = true) {
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    Dm()->pSysParameter->event_id = 9;
    Dm()->pSysParameter->platform_id = 0;
    Dm()->pSysParameter->webLoginName = "alice";
    Dm()->WebLoginName = "alice";
    Dm()->WebPasswd = "d";
    // The request object's token outlives one test: set or dropped here.
    if (token) Dm()->pWebRequest->SetAsuthorizationVal("tok");
    else Dm()->pWebRequest->DropToken();
  }
  // The wizard hands out `rows` (Finish) or nothing (`finish` off).
  void Offer(std::vector<Offered> rows, bool finish = true) {
    SetEntrySheet([this, rows, finish](CMainDataSever&, player* roster, const std::string& caption, player** out,
                                       std::string&, QWidget*) {
      ++sheetRuns;
      sheetCaption = caption;
      sheetRoster = roster;
      player* head = nullptr;
      for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        auto* p = new player;
        p->name = it->name;
        p->troop = it->troop;
        p->IDNumber = it->id;
        p->next = head;
        head = p;
      }
      *out = head;
      return finish;
    });
  }
  // Presses `button` of each duplicate dialog that shows.
  void AnswerDuplicates(const char* button) {
    answerer = std::make_unique<QTimer>();
    QObject::connect(answerer.get(), &QTimer::timeout, [this, button] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "CRepetitionsCheckDlg" && w->isVisible()) {
          ++asked;
          w->findChild<QPushButton*>(button)->click();
        }
    });
    answerer->start(5);
  }
  // The platform: getRating answers from `ratings` (id → reply body),
  // everything else with result 0.
  void Answer(std::map<std::string, std::string> ratings) {
    fake.SetHandler([ratings](const wptest::FakeRequest& r, int) {
      wptest::FakeReply reply;
      const Json::Value body = wptest::ParseJson(r.body);
      reply.body = R"({"result":0})";
      if (body["act"].asString() == "getRating") {
        const auto it = ratings.find(body["idCard"].asString());
        reply.body = it != ratings.end() ? it->second : R"({"result":0,"data":[]})";
      }
      return reply;
    });
  }
  std::vector<std::string> Acts() {
    std::vector<std::string> out;
    for (const wptest::FakeRequest& r : fake.Requests()) {
      const Json::Value body = wptest::ParseJson(r.body);
      out.push_back(body.isMember("act") ? body["act"].asString() + ":" + body["idCard"].asString() : r.path);
    }
    return out;
  }
  player* Entrant(const std::string& name) {
    for (player* p = Dm()->PlayerHead; p; p = p->next)
      if (p->name == name) return p;
    return nullptr;
  }
  int Scalar(const std::string& sql) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, {}, v);
    return v.AsInt(0);
  }

  wptest::FakePlatform fake;
  std::string path, programDir;
  bool hadProgramDir = false;
  int sheetRuns = 0;
  std::string sheetCaption;
  player* sheetRoster = nullptr;
  std::unique_ptr<QTimer> answerer;
  int asked = 0;
};

}  // namespace

TEST_F(EntryDownloadTest, RefusedBeforeTheEventIsOnThePlatform) {
  for (bool teams : {false, true}) {
    Make(teams);
    Offer({{"新人", "--", ""}});
    Dm()->pSysParameter->event_id = 0;
    pf::test::Ui()->Clear();
    EXPECT_EQ(RunEntryDownload(Dm(), teams, nullptr, {}), 0);
    EXPECT_EQ(pf::test::Ui()->LastText(), "该赛事还未发布,请先发布!");
    EXPECT_EQ(sheetRuns, 0);
  }
  // So is the individual roster's synchronisation.
  pf::test::Ui()->Clear();
  Dm()->SetWebTB(RatingKey(Group()->id), 0);
  EXPECT_EQ(RunLevelSync(Dm(), false, nullptr), 0);
  EXPECT_EQ(pf::test::Ui()->LastText(), "该赛事还未发布,请先发布!");
  EXPECT_EQ(Dm()->GetWebTB(RatingKey(Group()->id)), 0);
}

TEST_F(EntryDownloadTest, TheIndividualRosterLogsInFirst) {
  Make(false);
  OnPlatform(false);
  Answer({});
  Offer({{"新人", "--", ""}});
  {
    // A cancelled login: no wizard, nothing stored.
    LoginAnswerer cancel("alice", "pw", false);
    EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, {}), 0);
    EXPECT_GE(cancel.Seen(), 1);
  }
  EXPECT_EQ(sheetRuns, 0);
  EXPECT_EQ(Entrant("新人"), nullptr);

  // Logged in: the partner platform goes first, then the wizard on the
  // group's players with its caption. The cancelled login dropped the
  // password digest; with it back nothing asks again.
  Dm()->pWebRequest->SetAsuthorizationVal("tok");
  Dm()->WebPasswd = "d";
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.body = R"({"result":0,"data":[]})";
    return r;
  });
  LoginAnswerer unexpected("alice", "pw", false);
  EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, {}), 1);
  EXPECT_EQ(unexpected.Seen(), 0);
  EXPECT_EQ(sheetRuns, 1);
  EXPECT_EQ(sheetCaption, "报名下载向导");
  EXPECT_EQ(sheetRoster, Dm()->PlayerHead);
  const std::vector<std::string> acts = Acts();
  ASSERT_FALSE(acts.empty());
  EXPECT_EQ(acts.front(), "/match/platform");
}

TEST_F(EntryDownloadTest, IndividualDownloadMergesAndRates) {
  Make(false);
  OnPlatform();
  const std::string key = RatingKey(Group()->id);
  // Nothing picked: the ratings still count as synchronised.
  Offer({});
  Dm()->SetWebTB(key, 0);
  Answer({});
  EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, {}), 0);
  EXPECT_EQ(Dm()->GetWebTB(key), 1);

  // A rated newcomer, one the platform knows no rating of, and a name the
  // group holds, overwritten through the dialog on this thread.
  Dm()->SetWebTB(key, 0);
  Answer({{"110105199001010010", R"({"result":0,"data":{"ratin_V":1888,"ratin_K":15}})"},
          {"110105199001010029", R"({"result":0,"data":[]})"},
          {"110105199001010037", R"({"result":0,"data":{"ratin_V":1700,"ratin_K":20}})"}});
  Offer({{"新甲", "新俱乐部", "110105199001010010"},
         {"新乙", "--", "110105199001010029"},
         {"选手2", "老俱乐部", "110105199001010037"}});
  AnswerDuplicates("button1161");
  std::vector<std::string> shown;
  EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, [&](player* p) { shown.push_back(p->name); }), 2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shown, (std::vector<std::string>{"新甲", "新乙"}));
  ASSERT_NE(Entrant("新甲"), nullptr);
  EXPECT_EQ(Entrant("新甲")->IRating, 1888);
  EXPECT_EQ(Entrant("新甲")->K, 15);
  EXPECT_EQ(Entrant("新甲")->number, 5);
  EXPECT_EQ(Entrant("新乙")->IRating, 1500);
  EXPECT_EQ(Entrant("新乙")->K, 25);
  EXPECT_EQ(Scalar("SELECT IRating FROM achievement WHERE name='新甲'"), 1888);
  EXPECT_EQ(Scalar("SELECT number FROM achievement WHERE name='新乙'"), 6);
  // The overwritten entrant took the download's fields; no second record.
  EXPECT_EQ(Entrant("选手2")->troop, "老俱乐部");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name='选手2'"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=0"), 6);
  // The newcomer's unit joined the team list.
  bool unit = false;
  for (player* t = Dm()->TroopHead; t; t = t->next) unit = unit || t->name == "新俱乐部";
  EXPECT_TRUE(unit);
  EXPECT_EQ(Dm()->GetWebTB(key), 1);
}

TEST_F(EntryDownloadTest, TeamDownloadRatesOnlyRealIdentityNumbers) {
  Make(true);
  OnPlatform();
  const std::string key = RatingKey(Group()->id);
  Dm()->SetWebTB(key, 0);
  Answer({{"110105199001010010", R"({"result":0,"data":{"ratin_V":1888,"ratin_K":15}})"}});
  Offer({{"新甲", "队1", "110105199001010010"}, {"新乙", "队2", "not-an-id"}});
  std::vector<std::string> shown;
  EXPECT_EQ(RunEntryDownload(Dm(), true, nullptr, [&](player* p) { shown.push_back(p->name); }), 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"新甲", "新乙"}));
  // No login round and no partner platform; one rating request.
  EXPECT_EQ(Acts(), (std::vector<std::string>{"getRating:110105199001010010"}));
  EXPECT_EQ(Entrant("新甲")->IRating, 1888);
  EXPECT_EQ(Entrant("新乙")->IRating, 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE troop='队2' AND name='新乙'"), 1);
  EXPECT_EQ(Dm()->GetWebTB(key), 0);
}

TEST_F(EntryDownloadTest, CancelInTheChoiceDropsTheRest) {
  Make(false);
  OnPlatform();
  Answer({});
  Offer({{"选手1", "--", ""}, {"新甲", "--", ""}});
  AnswerDuplicates("cancelButton");
  EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, {}), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Entrant("新甲"), nullptr);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=0"), 4);
}

TEST_F(EntryDownloadTest, OverwriteTakesThePhotoFromThePlatform) {
  Make(false);
  const std::string jpeg("\xFF\xD8\xFF\xE0photo-bytes\xFF\xD9", 17);
  fake.SetHandler([&](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    reply.status = r.path == "/photo/2.jpg" ? 200 : 404;
    reply.contentType = "image/jpeg";
    reply.body = reply.status == 200 ? jpeg : "";
    return reply;
  });
  player* existing = Entrant("选手2");
  existing->photo.Assign("old", 3);
  struct Case {
    std::string url;
    std::string photo;  // what the entrant holds afterwards
  } cases[] = {
      {fake.Base() + "/photo/missing.jpg", "old"},  // a failed fetch keeps the old one
      {fake.Base() + "/photo/2.jpg", jpeg},
  };
  for (const Case& c : cases) {
    player downloaded;
    downloaded.name = "选手2";
    downloaded.TEL = "13800000000";
    DuplicateState state;
    DuplicateCheck check;
    check.photoUrl = c.url;
    check.ask = [](player*, player*, int&) { return 1; };
    EXPECT_EQ(FindDuplicateEntrant(*Dm(), &downloaded, state, check), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(existing->photo.pData), existing->photo.nSize), c.photo)
        << c.url;
    EXPECT_EQ(existing->TEL, "13800000000");
  }
  DbValue v;
  Dm()->pDateBise->QueryValue("SELECT length(photo) FROM achievement WHERE name='选手2'", {}, v);
  EXPECT_EQ(v.AsInt(0), 17);
}

// The real wizard against a platform whose entry list says it is on page 0
// of three, whatever page is asked: page 1 is asked once, its entrants reach
// the roster, and the organiser is told that the list stopped.
TEST_F(EntryDownloadTest, APlatformStuckOnPageZeroEndsTheDownloadWithAMessage) {
  Make(false);
  OnPlatform();
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    if (r.path == "/dc/api/kvex/apply-name/groups") {
      reply.body = R"({"result":0,"data":[{"event_group_id":4,"groupName":"甲组","pay_num":2,"event_group_guid":"G"}]})";
    } else if (r.path == "/dc/api/kvex/apply-name/download") {
      reply.body = R"({"result":0,"current_page":0,"total":60,"last_page":3,"data":[)"
                   R"({"idCardName":"新甲","idCard":"110105199001010010","sex":0,"teamName":"新队"},)"
                   R"({"idCardName":"新乙","idCard":"110105199001010029","sex":1,"teamName":""}]})";
    } else {
      reply.body = R"({"result":0,"data":[]})";
    }
    return reply;
  });
  QTimer drive;
  QObject::connect(&drive, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* sheet = qobject_cast<QWizard*>(w);
      if (!sheet || w->objectName() != "CDownNameSheet" || !w->isVisible()) continue;
      auto* list = sheet->currentPage()->findChild<QTreeView*>("list1049");
      if (sheet->currentPage()->objectName() == "107" && list->model()->rowCount() == 1) {
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        sheet->button(QWizard::NextButton)->click();
      } else if (sheet->currentPage()->objectName() == "10021") {
        sheet->currentPage()->findChild<QPushButton*>("button1279")->click();
        sheet->button(QWizard::FinishButton)->click();
      }
    }
  });
  drive.start(5);
  std::vector<std::string> shown;
  EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, [&](player* p) { shown.push_back(p->name); }), 2);
  drive.stop();
  // The wizard chains its records from the last ticked row to the first.
  EXPECT_EQ(shown, (std::vector<std::string>{"新乙", "新甲"}));
  int pages = 0;
  for (const wptest::FakeRequest& r : fake.Requests()) pages += r.path == "/dc/api/kvex/apply-name/download";
  EXPECT_EQ(pages, 1);
  bool told = false;
  for (const auto& m : pf::test::Ui()->Messages())
    told = told || m.text.find("请求第1页，返回的是第0页，共3页") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE name IN ('新甲','新乙')"), 2);
}

namespace {

// Presses Cancel in the platform link's wait dialog showing `text` once the
// fake has had `after` requests whose path or "act" is `what`; counts the
// presses.
struct CancelPresser {
  QTimer timer;
  int pressed = 0;
  CancelPresser(const wptest::FakePlatform& fake, std::string text, std::string what, size_t after) {
    QObject::connect(&timer, &QTimer::timeout, [this, &fake, text, what, after] {
      size_t seen = 0;
      for (const wptest::FakeRequest& r : fake.Requests())
        seen += r.path == what || wptest::ParseJson(r.body)["act"].asString() == what;
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* wait = qobject_cast<CWairDlg*>(w);
        if (!wait || !wait->isVisible() || wait->CancelRequested() || seen < after) continue;
        if (wait->findChild<QLabel*>("1159")->text().toStdString() != text) continue;
        ++pressed;
        wait->findChild<QPushButton*>("button2")->click();
      }
    });
    timer.start(5);
  }
};

// Ratings and the entry list of a platform that overstates its pages: a
// million pages for 30 entrants, 10 a page, empty after page 3. Rating
// requests for identity numbers in `stalled` get headers and then nothing.
wptest::FakeReply OverstatingPlatform(const wptest::FakeRequest& r, const std::set<std::string>& stalled) {
  wptest::FakeReply reply;
  const Json::Value body = wptest::ParseJson(r.body);
  if (r.path == "/dc/api/kvex/apply-name/groups") {
    reply.body = R"({"result":0,"data":[{"event_group_id":4,"groupName":"甲组","pay_num":30,"event_group_guid":"G"}]})";
  } else if (r.path == "/dc/api/kvex/apply-name/download") {
    const int page = body["page"].asInt();
    std::string rows;
    for (int i = 0; page <= 3 && i < 10; ++i)
      rows += std::string(i ? "," : "") + R"({"idCardName":"新)" + std::to_string(page * 10 + i) +
              R"(","idCard":"1101051990010)" + std::to_string(10000 + page * 10 + i) + R"(","sex":0})";
    reply.body = R"({"result":0,"current_page":)" + std::to_string(page) +
                 R"(,"total":30,"last_page":1000000,"data":[)" + rows + "]}";
  } else if (body["act"].asString() == "getRating") {
    reply.stall = stalled.count(body["idCard"].asString()) > 0;
    reply.body = R"({"result":0,"data":{"ratin_V":1888,"ratin_K":15}})";
  } else {
    reply.body = R"({"result":0,"data":[]})";
  }
  return reply;
}

// The organiser downloads the entry list from a platform that overstates
// its pages, ticks every entrant and, while the ratings are fetched, presses
// Cancel in the wait dialog: three pages were asked, and the group is as it
// was, in memory and in the file.
TEST_F(EntryDownloadTest, AnOverstatedListEndsAndACancelledMergeKeepsTheGroup) {
  Make(false);
  OnPlatform();
  const std::string key = RatingKey(Group()->id);
  Dm()->SetWebTB(key, 0);
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    return OverstatingPlatform(r, {"110105199001010025"});
  });
  QTimer drive;
  int listed = -1;
  QObject::connect(&drive, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* sheet = qobject_cast<QWizard*>(w);
      if (!sheet || w->objectName() != "CDownNameSheet" || !w->isVisible() || QApplication::activeModalWidget() != w)
        continue;
      auto* list = sheet->currentPage()->findChild<QTreeView*>("list1049");
      if (sheet->currentPage()->objectName() == "107" && list->model()->rowCount() == 1) {
        list->selectionModel()->select(list->model()->index(0, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        sheet->button(QWizard::NextButton)->click();
      } else if (sheet->currentPage()->objectName() == "10021") {
        listed = list->model()->rowCount();
        sheet->currentPage()->findChild<QPushButton*>("button1279")->click();
        sheet->button(QWizard::FinishButton)->click();
      }
    }
  });
  drive.start(5);
  CancelPresser cancel(fake, pf::LoadStr(263), "getRating", 1);
  std::vector<std::string> shown;
  EXPECT_EQ(RunEntryDownload(Dm(), false, nullptr, [&](player* p) { shown.push_back(p->name); }), 0);
  drive.stop();
  EXPECT_EQ(listed, 30);
  int pages = 0;
  for (const wptest::FakeRequest& r : fake.Requests()) pages += r.path == "/dc/api/kvex/apply-name/download";
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(cancel.pressed, 1);
  EXPECT_TRUE(shown.empty());
  int inMemory = 0;
  for (player* p = Dm()->PlayerHead; p; p = p->next) ++inMemory;
  EXPECT_EQ(inMemory, 4);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=0"), 4);
  EXPECT_EQ(Dm()->GetWebTB(key), 0);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

// The level synchronisation cancelled while the third entrant's rating is
// coming: no entrant took a rating, and the group is not marked synchronised.
TEST_F(EntryDownloadTest, ACancelledLevelSyncKeepsEveryRating) {
  Make(false);
  OnPlatform();
  const std::string key = RatingKey(Group()->id);
  Dm()->SetWebTB(key, 0);
  int n = 0;
  for (player* p = Dm()->PlayerHead; p; p = p->next) {
    p->IDNumber = "1101051990010100" + std::to_string(++n);
    p->IRating = 1234;
    ASSERT_TRUE(Dm()->SavePlay(p, 1));
  }
  fake.SetHandler([](const wptest::FakeRequest& r, int) {
    return OverstatingPlatform(r, {"11010519900101003"});
  });
  CancelPresser cancel(fake, pf::LoadStr(264), "getRating", 3);
  EXPECT_EQ(RunLevelSync(Dm(), false, nullptr), 0);
  EXPECT_EQ(cancel.pressed, 1);
  for (player* p = Dm()->PlayerHead; p; p = p->next) EXPECT_EQ(p->IRating, 1234) << p->name;
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM achievement WHERE iType=0 AND IRating<>1234"), 0);
  EXPECT_EQ(Dm()->GetWebTB(key), 0);
}

// A cloud restore cancelled while the backup is coming keeps the file.
TEST_F(EntryDownloadTest, ACancelledCloudRestoreKeepsTheFile) {
  Make(false);
  OnPlatform();
  fake.SetHandler([](const wptest::FakeRequest&, int) {
    wptest::FakeReply r;
    r.stall = true;
    r.body = std::string(5000, 'b');
    return r;
  });
  const std::string target = pf::JoinPath(dat, "restored.kvex");
  std::ofstream(target, std::ios::binary) << "the competition";
  CancelPresser cancel(fake, pf::Format(es::StringPart(62576, 3).c_str(), "备份一"), "/dc/api/kvex/events/guid-1", 1);
  EXPECT_FALSE(MakePlatformCloudStore(*Dm()->pWebRequest)->Restore("guid-1", "备份一", target));
  EXPECT_EQ(cancel.pressed, 1);
  std::string now;
  pf::ReadWholeFile(target, now);
  EXPECT_EQ(now, "the competition");
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
}

}  // namespace
