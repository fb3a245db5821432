/*
 * Works the start page through its own widgets, found by object names such as ctl1000, and checks
 * the list, the messages and the files on disk. Competition files are made in the data folder
 * first, then Start() makes sure the page has scanned them. Message boxes are answered from a
 * queue, so an answer must be set before the click that raises the question. Calls to the shell
 * are collected in a list instead of being followed, and the backup test talks to a fake platform
 * whose handler makes up the replies.
 */
#include <gtest/gtest.h>

#include <utime.h>

#include <QHeaderView>
#include <QPushButton>
#include <fstream>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTreeView>

#include "bars_support.h"
#include "fake_platform.h"
#include "webpublish/WebRequest.h"
#include "eventsetup/CompeteFileModel.h"
#include "eventsetup/CompeteFileActions.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace bars;
namespace fs = std::filesystem;

namespace {
using es::StringPart;

// The helpers look into the right pane as it is at the moment of the call, so widgets fetched
// before a pane switch must be fetched again after it.
class StartPageTest : public BarsTest {
 protected:
  CStartFormView* Start() {
    auto* v = qobject_cast<CStartFormView*>(Frame().RightPane());
    EXPECT_NE(v, nullptr);
    // Tests read the rows straight after this call, so a scan not yet finished is started here.
    // Files that should be listed must exist by then.
    if (v && !v->ScanFinished()) v->StartScan();
    return v;
  }
  template <class T>
  T* child(const char* name) {
    T* c = Frame().RightPane()->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  QString cell(int row, int col) {
    // Reads through the view's model, so the row number is the place in the present sort order,
    // not the order in which files were made.
    return child<QTreeView>("ctl1000")->model()->index(row, col).data().toString();
  }
  int rowOf(const QString& title) {
    auto* list = child<QTreeView>("ctl1000");
    for (int r = 0; r < list->model()->rowCount(); ++r)
      if (cell(r, 0) == title) return r;
    // No row has this title; the delete test expects this value once the file is gone.
    return -1;
  }
};
}  // namespace

TEST_F(StartPageTest, EmptyFolder) {
  CStartFormView* start = Start();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Files().Size(), 0u);
  EXPECT_TRUE(child<QPushButton>("ctl1491")->isEnabled());
  // The first file must be possible to copy in.
  EXPECT_TRUE(child<QPushButton>("ctl1004")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("ctl1005")->isEnabled());
  // The new-competition wizard and the platform's backup list are there.
  EXPECT_TRUE(child<QPushButton>("ctl1003")->isEnabled());
  EXPECT_TRUE(child<QRadioButton>("ctl1490")->isEnabled());
  // With nothing in the list the open button still works, and answers with string 49 under the
  // caption of string 50.
  child<QPushButton>("ctl1491")->click();
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->Messages()[0].text, pf::LoadStr(49));
  EXPECT_EQ(pf::test::Ui()->Messages()[0].caption, pf::LoadStr(50));
}

TEST_F(StartPageTest, ListsTitlesSortsAndDeletesToTheTrash) {
  const std::string home = pf::test::MakeTempDir("xdg");
  // The desktop trash lies under this folder, so the deleted file goes to a temporary place and
  // not into the trash of whoever runs the tests.
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  ASSERT_TRUE(MakeCompetition(dat + "/a.kvex", "早的比赛"));
  ASSERT_TRUE(MakeCompetition(dat + "/b.kvex", "晚的比赛"));
  {
    CDateBise db;  // a file whose competition record has no title
    ASSERT_TRUE(MakeCompetition(dat + "/n.kvex", "x"));
    ASSERT_EQ(db.OpenMDB(dat + "/n.kvex"), 1);
    // Making the table again without a title column makes the title query itself fail, which is a
    // different case from an empty title.
    ASSERT_EQ(db.ExecuteSql("DROP TABLE SysParameter"), 1);
    ASSERT_EQ(db.ExecuteSql("CREATE TABLE SysParameter (id INTEGER)"), 1);
    db.CloseMDB(true);
  }
  // Files made one after another could share a time, so the times are set by hand. Newest first
  // gives 1600000000 (b), 1550000000 (n), 1500000000 (a), which puts the file without a title in
  // the middle. They are set after the last write to the files and before the scan.
  struct utimbuf early {1500000000, 1500000000}, late {1600000000, 1600000000}, mid {1550000000, 1550000000};
  utime((dat + "/a.kvex").c_str(), &early);
  utime((dat + "/b.kvex").c_str(), &late);
  utime((dat + "/n.kvex").c_str(), &mid);
  CStartFormView* start = Start();
  ASSERT_EQ(start->Files().Size(), 3u);
  // Newest first, by last write; the file without a title shows its name.
  EXPECT_EQ(cell(0, 0).toStdString(), "晚的比赛");
  EXPECT_EQ(cell(1, 0).toStdString(), "n.kvex");
  EXPECT_EQ(cell(2, 0).toStdString(), "早的比赛");
  EXPECT_EQ(cell(2, 1).toStdString(), es::FormatFileTime(1500000000));

  auto* list = child<QTreeView>("ctl1000");
  // The times are when each file was last written, and the column says so
  // (the chooser's column, which shows creation times, says that).
  EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), StringPart(55, 0));
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "修改日期");
  // The list begins newest first, so the first click on the date column turns it to oldest first
  // with header image 2, and the second click turns it back with image 1.
  emit list->header()->sectionClicked(1);
  EXPECT_EQ(cell(0, 0).toStdString(), "早的比赛");
  EXPECT_EQ(start->Files().HeaderImage(1), 2);
  emit list->header()->sectionClicked(1);
  EXPECT_EQ(cell(0, 0).toStdString(), "晚的比赛");
  EXPECT_EQ(start->Files().HeaderImage(1), 1);

  // Delete: No keeps the row, Yes moves the file to the trash.
  start->SelectRow(rowOf("早的比赛"));
  pf::test::Ui()->Clear();
  // The box is answered inside the click, so the answer has to be waiting beforehand.
  pf::test::Ui()->SetNextAnswer(IDNO);
  child<QPushButton>("ctl1005")->click();
  // One string resource holds several parts: part 2 is the question, which takes the title, and
  // part 0 is the caption.
  EXPECT_EQ(pf::test::Ui()->Messages().at(0).text, pf::Format(StringPart(62575, 2).c_str(), "早的比赛"));
  EXPECT_EQ(pf::test::Ui()->Messages().at(0).caption, StringPart(62575, 0));
  EXPECT_EQ(start->Files().Size(), 3u);
  EXPECT_TRUE(fs::exists(dat + "/a.kvex"));
  pf::test::Ui()->SetNextAnswer(IDYES);
  child<QPushButton>("ctl1005")->click();
  EXPECT_EQ(start->Files().Size(), 2u);
  EXPECT_FALSE(fs::exists(dat + "/a.kvex"));
  EXPECT_EQ(rowOf("早的比赛"), -1);

  // The data folder opens in the file explorer.
  child<QPushButton>("ctl1312")->click();
  EXPECT_EQ(shell.back(), "explore " + GetDocumentsDir() + "/dat/");
}

TEST_F(StartPageTest, ImportAddsARowAndRefusesToOverwriteTheOpenFile) {
  ASSERT_TRUE(MakeCompetition(dat + "/open.kvex", "在用的比赛"));
  ASSERT_TRUE(Open(dat + "/open.kvex"));
  // Opening a competition leaves the start page, so the frame is switched back before the page is
  // fetched.
  Frame().OnSwitchPane(1, 0);
  CStartFormView* start = Start();
  ASSERT_EQ(start->Files().Size(), 1u);
  const std::string src = pf::test::MakeTempDir("src");
  // The same file name as the open competition but another title: the import's target is then the
  // file in use, and an overwrite would change its bytes.
  ASSERT_TRUE(MakeCompetition(src + "/open.kvex", "外来的"));
  ASSERT_TRUE(MakeCompetition(src + "/new.kvex", "新来的"));
  std::string next = src + "/open.kvex";
  // The hook holds `next` by reference, so assigning it later changes the file the dialog chooses
  // without a new hook.
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest&, std::string& chosen) {
    chosen = next;
    return true;
  });
  const std::string before = [&] {
    std::ifstream in(dat + "/open.kvex", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  pf::test::Ui()->Clear();
  // A Yes is ready for any question about overwriting, so the refusal cannot come from the user's
  // answer.
  pf::test::Ui()->SetNextAnswer(IDYES);
  EXPECT_FALSE(start->ImportFile());
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(StringPart(62576, 2).c_str(), (dat + "/open.kvex").c_str()));
  {
    std::ifstream in(dat + "/open.kvex", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  }
  next = src + "/new.kvex";
  child<QPushButton>("ctl1004")->click();
  ASSERT_EQ(start->Files().Size(), 2u);
  // The imported row stands below the one already there, although its file is the newer: the
  // import adds at the end.
  EXPECT_EQ(cell(1, 0).toStdString(), "新来的");
}

// The program as a new user meets it: two competitions in the data folder,
// one opened from the start page, then the other.
TEST_F(StartPageTest, EndToEndOpenFromTheStartPageAndMoveBetweenPanes) {
  ASSERT_TRUE(MakeCompetition(dat + "/one.kvex", "第一届公开赛"));
  ASSERT_TRUE(MakeCompetition(dat + "/two.kvex", "第二届邀请赛"));
  CStartFormView* start = Start();
  ASSERT_NE(start, nullptr);
  Settle(300);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::Start);
  QStringList titles{cell(0, 0), cell(1, 0)};
  // Both files may carry the same write time, so their order in the list is not fixed and the
  // titles are sorted before comparing.
  titles.sort();
  EXPECT_EQ(titles, (QStringList{"第一届公开赛", "第二届邀请赛"}));

  // A double click opens the row.
  auto* list = child<QTreeView>("ctl1000");
  const int row = rowOf("第一届公开赛");
  start->SelectRow(row);
  emit list->doubleClicked(list->model()->index(row, 0));
  Settle(400);
  EXPECT_EQ(svc.FilePath(), dat + "/one.kvex");
  // No competition was open yet, so there is nothing to ask about; the second opening below does
  // ask.
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_NE(Frame().RightPaneKind(), PaneKind::Start);
  ASSERT_FALSE(Title()->Lines().isEmpty());
  EXPECT_EQ(Title()->Lines()[0].toStdString(), "赛事:第一届公开赛");

  // 32801 shows the roster, 32771 the start page again.
  Title()->OnCommand(ID_ROSTER);
  Settle(100);
  EXPECT_EQ(Frame().RightPaneKind(), PaneKind::NameList);
  Title()->OnCommand(ID_SWITCH_COMPETE);
  Settle(100);
  ASSERT_EQ(Frame().RightPaneKind(), PaneKind::Start);

  // Opening the other one asks first (string 251).
  start = Start();
  // The row is looked up again on the page now on show, as the number found earlier belonged to
  // the page before the switch.
  const int other = rowOf("第二届邀请赛");
  ASSERT_GE(other, 0);
  start->SelectRow(other);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDOK);
  child<QPushButton>("ctl1491")->click();
  Settle(400);
  // Further messages may follow the question, so only the first is compared.
  ASSERT_GE(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->Messages()[0].text,
            pf::Format(pf::LoadStr(251).c_str(), "第二届邀请赛"));
  EXPECT_EQ(svc.FilePath(), dat + "/two.kvex");
  EXPECT_EQ(Title()->Lines()[0].toStdString(), "赛事:第二届邀请赛");
}

TEST_F(StartPageTest, PageLinksOpenTheirTargetWithTheShell) {
  CStartFormView* start = Start();
  ASSERT_NE(start, nullptr);
  EXPECT_NE(child<QTextBrowser>("ctl1492"), nullptr);
  EXPECT_NE(child<QTextBrowser>("ctl1493"), nullptr);
  start->OnPageLink(QUrl("app:open:https://www.tavrix.example/help"));
  start->OnPageLink(QUrl("https://elsewhere.example/"));
  start->OnPageLink(QUrl("app:open:"));
  // One entry from three links: only the app:open: prefix with a target behind it reaches the
  // shell. The plain link and the empty target leave no trace.
  EXPECT_EQ(shell, std::vector<std::string>{"open https://www.tavrix.example/help"});
}

// The platform's backups: listed on the start page, one restored into a
// competition file, one deleted, through the program's request object.
TEST_F(StartPageTest, CloudBackupsListRestoreAndDelete) {
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  // Copied at once, because a later change of the environment can make the pointer from getenv
  // invalid. From here on `was` only tells whether the variable was set.
  const std::string programDir = was ? was : "";
  // The backup: a competition file packed as the platform keeps it (made
  // before the program folder moves to the fake's settings).
  const std::string work = pf::test::MakeTempDir("backup");
  ASSERT_TRUE(MakeCompetition(work + "/src.kvex", "云端比赛"));
  ASSERT_TRUE(CWebRequest::Compress(work + "/src.kvex", work + "/src.blk", 1));
  std::ifstream in(work + "/src.blk", std::ios::binary);
  const std::string packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  wptest::FakePlatform fake;
  wptest::UseFakePlatform(fake, pf::test::MakeTempDir("prog"));
  Dm()->WebLoginName = "alice";
  Dm()->WebPasswd = "d";
  Dm()->pWebRequest->SetAsuthorizationVal("tok");

  // The method is tested before the path, so a DELETE never gets file bytes. The exact list path
  // gets one entry, and any other request gets the packed competition as a download.
  fake.SetHandler([packed](const wptest::FakeRequest& r, int) {
    wptest::FakeReply reply;
    if (r.method == "DELETE") {
      reply.body = R"({"result":0})";
    } else if (r.path == "/dc/api/kvex/events") {
      // The file field, g1, is the id that Restore and Delete take below; the title is what the
      // row shows.
      reply.body = R"({"result":0,"total":1,"total_size":9,"per_page":20,"current_page":1,"last_page":1,
          "data":[{"file":"g1","title":"云端比赛","size":9,"last_modified":"2026-05-01 09:30"}]})";
    } else {
      reply.body = packed;
      reply.contentType = "application/octet-stream";
    }
    return reply;
  });

  ASSERT_NE(Start(), nullptr);
  auto* cloud = child<QRadioButton>("ctl1490");
  ASSERT_TRUE(cloud->isEnabled());
  cloud->click();
  // No events are run after the click, so the backup list must be filled by the time the click
  // returns.
  const int row = rowOf("云端比赛");
  ASSERT_GE(row, 0);

  auto store = es::GetCloudBackupStore();
  ASSERT_TRUE(store);
  const std::string target = work + "/restored.kvex";
  ASSERT_TRUE(store->Restore("g1", "云端比赛", target));
  {
    CDateBise db;
    // Opening the result as a database and reading its title proves that the download was
    // unpacked, not just saved as it came.
    ASSERT_EQ(db.OpenMDB(target), 1);
    DbValue title;
    ASSERT_TRUE(db.QueryValue("SELECT title FROM SysParameter", {}, title));
    EXPECT_EQ(title.AsString(), "云端比赛");
    db.CloseMDB(true);
  }
  EXPECT_TRUE(store->Delete("g1"));
  EXPECT_EQ(fake.Requests().back().method, "DELETE");
  EXPECT_EQ(fake.Requests().back().path, "/dc/api/kvex/events/g1");

  Dm()->pWebRequest->SetAsuthorizationVal("");
  // An unset variable and an empty one both leave programDir empty, so the pointer decides between
  // setting it back and removing it.
  if (was) setenv("TAVRIX_PROGRAM_DIR", programDir.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
}
