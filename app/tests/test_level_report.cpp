// The cloud menu's level-title report from the title bar: the wizard driven
// by object name to Finish against the platform fake, both groups stamped in
// the competition file and the report page in the data folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWizard>
#include <cstdlib>
#include <filesystem>

#include "bars_support.h"
#include "fake_platform.h"
#include "platform/ui.h"
#include "report_actions.h"
#include "webpublish/WebRequest.h"

namespace {

// Keeps what the tests change outside the fixture, the program directory variable and the shell
// opener, so that TearDown can put it back. Make builds the competition and prepares the fake; the
// test body drives the wizard.
class LevelReportTest : public bars::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    RegisterReportActions();
    // getenv hands back a pointer that a later setenv can invalidate, so the text is copied into
    // programDir at once. hadProgramDir tells an unset variable from one set to an empty text.
    const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
    hadProgramDir = was != nullptr;
    if (was) programDir = was;
    bars::RouteWorkerDialogsToUiThread();
    // Records each target instead of starting a browser, and answers true as if the shell had
    // opened it. The lambda holds this, so TearDown has to replace it before the fixture is
    // destroyed.
    ui::SetShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return true;
    });
  }
  void TearDown() override {
    ui::SetShellOpener({});
    ui::SetUiInvoker(nullptr, nullptr);
    // A variable that was unset before is removed rather than set to an empty text, since getenv
    // would tell the two apart.
    if (hadProgramDir) setenv("TAVRIX_PROGRAM_DIR", programDir.c_str(), 1);
    else unsetenv("TAVRIX_PROGRAM_DIR");
    BarsTest::TearDown();
  }

  // Groups A (two ranked players) and B (one), each with one band "一级" up
  // to rank 8, ended.
  void Make() {
    // Builds and closes the file with a local database object first, then opens it through the
    // fixture, so the data manager loads what is stored.
    path = pf::JoinPath(dat, "levels.kvex");
    CDateBise db;
    me::fixture::Spec spec;
    spec.groupList = {{"A组"}, {"B组"}};
    // Counts on across the groups because the callback holds it by reference, while rank below
    // restarts at 1 for each group. With A built first, its players get numbers 1 and 2 at ranks 1
    // and 2, and B's player gets number 3 at rank 1.
    int number = 0;
    spec.perGroup = [&number](CDateBise& d, int index, int id) {
      const std::vector<std::pair<const char*, const char*>> players =
          index == 0 ? std::vector<std::pair<const char*, const char*>>{{"甲", "11010519491231002X"},
                                                                        {"乙", "12345678901234567"}}
                     : std::vector<std::pair<const char*, const char*>>{{"丙", "22345678901234567"}};
      int rank = 0;
      // Returning false at the first failed insert makes the callback report failure instead of
      // leaving a half-filled group to the test.
      for (const auto& [name, idNumber] : players)
        if (!d.ExecuteSql("INSERT INTO achievement ([Group],[name],number,troop,IDNumber,compositor,Bou,vicSum,iType) "
                          "VALUES (?,?,?,?,?,?,5,2,0)",
                          {DbValue(id), DbValue(name), DbValue(++number), DbValue("队"), DbValue(idNumber),
                           DbValue(++rank)}))
          return false;
      // The grade reaches down to rank 8, so ranks 1 and 2 both fall inside it. The && marks the
      // group as ended only after its grade row is in.
      return d.ExecuteSql("INSERT INTO Grade ([Group],[title],[Ordinal],[compositor],[increment]) VALUES (?,?,0,8,0)",
                          {DbValue(id), DbValue("一级")}) &&
             d.ExecuteSql("UPDATE [Group] SET BoutExit=true WHERE id=?", {DbValue(id)});
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    db.CloseMDB(true);
    ASSERT_TRUE(Open(path));
    wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
    SysParameter* sys = Dm()->pSysParameter;
    sys->type = 2;  // groups of game kind 1 are reported
    sys->required_matches = -1;
    sys->event_id = 9;
    sys->webLoginName = "alice";
    Dm()->WebLoginName = "alice";
    Dm()->WebPasswd = "d";
    Dm()->pWebRequest->SetAsuthorizationVal("tok");
    // Gives the first group in the list 41 and the next one 42, so each has its own platform id
    // before the wizard runs.
    int platformGroup = 41;
    for (fGroup* g = Dm()->GroupHead; g; g = g->next) {
      g->Match.event_group_id = platformGroup++;
      g->Match.eventType = 1;
      g->Match.GradeType = 0;
    }
    // Every act accepted; the event holds a report certificate (no fee due).
    fake.SetHandler([](const wptest::FakeRequest&, int) {
      // One fixed reply serves every request whatever its act, so the order seen later comes from
      // the client and not from varying answers.
      wptest::FakeReply r;
      r.body = R"({"result":0,"data":{"report_cert":1,"count":0}})";
      return r;
    });
  }
  std::string ReportData(int group) {
    // Reads the column back through SQL, so the check sees the stored stamp and not a value held
    // in the group objects.
    DbValue v;
    Dm()->pDateBise->QueryValue("SELECT ReportData FROM GroupParameter WHERE [Group]=?", {DbValue(group)}, v);
    return v.AsString();
  }

  wptest::FakePlatform fake;
  std::string path, programDir;
  bool hadProgramDir = false;
  std::vector<std::string> opened;
};

TEST_F(LevelReportTest, TheCloudCommandReportsBothGroupsToFinish) {
  Make();
  const std::string page = pf::JoinPath(GetDocumentsDir(), "报告.html");
  // Clears a page left by an earlier run; otherwise the existence check at the end could pass
  // without this run writing anything. A missing file is no error here.
  std::filesystem::remove(page);
  std::vector<std::string> pages;
  bool finished = false;
  // Select every group, list the candidates, send them, Finish.
  auto* driver = new QTimer;
  // The command does not return while the modal wizard is open, so the clicks must come from a
  // timer that fires inside the wizard's own event loop.
  driver->setInterval(10);
  QObject::connect(driver, &QTimer::timeout, [&, driver] {
    // Ticks that find no modal window, or a different one, are skipped until the wizard is in
    // front.
    auto* sheet = qobject_cast<QWizard*>(QApplication::activeModalWidget());
    if (!sheet || sheet->objectName() != "CUpLevelSheet") return;
    // Stopped before the first click, because the upload's wait dialog runs events too and another
    // tick would start the clicks again in the middle.
    driver->stop();
    pages.push_back(sheet->currentPage()->objectName().toStdString());
    sheet->currentPage()->findChild<QCheckBox*>("check3027")->click();
    sheet->button(QWizard::NextButton)->click();
    pages.push_back(sheet->currentPage()->objectName().toStdString());
    sheet->button(QWizard::NextButton)->click();  // the upload, in the wait dialog
    finished = sheet->button(QWizard::FinishButton)->isVisible();
    // When the Finish button is not showing, the wizard is rejected so that OnCommand returns and
    // the test fails on finished instead of hanging.
    if (finished) sheet->button(QWizard::FinishButton)->click();
    else sheet->reject();
  });
  driver->start();
  Title()->OnCommand(ID_REPORT_LEVELS);
  delete driver;

  EXPECT_EQ(pages, (std::vector<std::string>{"10023", "10024"}));
  EXPECT_TRUE(finished);
  std::vector<std::string> acts;
  // Keeps three acts in the order they were sent and skips the others, so additional requests such
  // as lookups do not disturb the comparison.
  for (const wptest::FakeRequest& r : fake.Requests()) {
    const std::string act = wptest::ParseJson(r.body)["act"].asString();
    if (act == "addUserlevel" || act == "surelevellogs" || act == "rankrule") acts.push_back(act);
  }
  // Two addUserlevel for the two players of A closed by surelevellogs, one for the player of B
  // closed the same way, then the two rankrule requests.
  EXPECT_EQ(acts, (std::vector<std::string>{"addUserlevel", "addUserlevel", "surelevellogs", "addUserlevel",
                                            "surelevellogs", "rankrule", "rankrule"}));
  // Both groups stamped in the file, the report page written and opened.
  for (fGroup* g = Dm()->GroupHead; g; g = g->next) EXPECT_EQ(ReportData(g->id).size(), 19u) << g->name;
  EXPECT_TRUE(std::filesystem::exists(page));
  // Comparing the whole list also proves that the page was opened once and that nothing else was.
  EXPECT_EQ(opened, std::vector<std::string>{page});
}

}  // namespace
