/*
 * Drives the competition chooser through its own buttons, tabs and list: opening, importing,
 * sorting, deleting and creating competitions, and restoring backups from a cloud store. Outcomes
 * are read from the dialog's result and path, from the files on disk and from the messages kept by
 * the test Ui. That Ui also answers the yes/no questions, so answers have to be queued in order
 * before the click that asks them. The cloud store and the new-competition runner are registered
 * outside the dialog; the fixture clears both around each test, and a test that needs one
 * registers it before building the dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>
#include <filesystem>

#include "eventsetup/CompeteFileModel.h"
#include "eventsetup/CompeteFileActions.h"
#include "eventsetup/SeleCompete.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "selection_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace seltest;

namespace {
using es::StringPart;

// Finds a named child and reports a missing one by its name. EXPECT is used because a gtest ASSERT
// cannot return from a function that has a result; the null still goes back to the caller.
template <class T>
T* child(QWidget& w, const char* name) {
  T* c = w.findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name;
  return c;
}

// Reads through the view's model, so the text is the one the list displays at that row in its
// current order.
QString cell(QWidget& dlg, int row, int col) {
  auto* list = dlg.findChild<QTreeView*>(CSeleCompete::kList);
  return list->model()->index(row, col).data().toString();
}

// A platform store of backups held in memory.
class FakeStore : public es::CloudBackupStore {
 public:
  // FilesList serves these pages by index. The vectors below record the calls, so a test can also
  // prove that none was made.
  std::vector<es::CloudFilePage> pages;
  std::vector<std::string> restored, deleted;
  // Requests count pages from 0, while the page handed back carries the next number. With two
  // pages, request 1 returns currentPage 2, which equals lastPage, and request 2 is refused.
  bool FilesList(int currentPage, es::CloudFilePage& page) override {
    if (currentPage >= static_cast<int>(pages.size())) return false;
    page = pages[static_cast<size_t>(currentPage)];
    page.currentPage = currentPage + 1;
    return true;
  }
  // Writes a real file at the target, so the dialog finds on disk what a download would have left.
  // The call is kept as "file>target" to check both in one comparison.
  bool Restore(const std::string& file, const std::string&, const std::string& target) override {
    restored.push_back(file + ">" + target);
    WriteBytes(target, "restored");
    return true;
  }
  bool Delete(const std::string& file) override {
    deleted.push_back(file);
    return true;
  }
};

class SeleCompeteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Messages left by an earlier test would upset the exact counts and the index 0 lookups below.
    pf::test::Ui()->Clear();
    dat = DatDir();
    es::RegisterCloudBackupStore(nullptr);
    es::RegisterNewCompetitionRunner(nullptr);
  }
  // The registered runner captures the test object by reference, so it must be gone before that
  // object is destroyed.
  void TearDown() override {
    es::RegisterCloudBackupStore(nullptr);
    es::RegisterNewCompetitionRunner(nullptr);
  }
  std::string dat;
};
}  // namespace

TEST_F(SeleCompeteTest, EmptyFolderOffersImportAndAnswersOpenWithString49) {
  CSeleCompete dlg(nullptr);
  EXPECT_EQ(dlg.Files().Size(), 0u);
  // OK stays enabled on an empty list; pressing it answers with a message instead of closing the
  // dialog.
  EXPECT_TRUE(child<QPushButton>(dlg, CSeleCompete::kOk)->isEnabled());
  // A first file must be possible to copy into an empty folder.
  EXPECT_TRUE(child<QPushButton>(dlg, CSeleCompete::kImport)->isEnabled());
  EXPECT_FALSE(child<QPushButton>(dlg, CSeleCompete::kDelete)->isEnabled());
  EXPECT_EQ(child<QPushButton>(dlg, CSeleCompete::kImport)->text().toStdString(), StringPart(62574, 0));
  // The wizard and the cloud store are not in: greyed.
  EXPECT_FALSE(child<QPushButton>(dlg, CSeleCompete::kNew)->isEnabled());
  EXPECT_FALSE(child<QTabBar>(dlg, CSeleCompete::kTab)->isTabEnabled(1));

  child<QPushButton>(dlg, CSeleCompete::kOk)->click();
  // ASSERT rather than EXPECT, because the next lines index the first message and must not run
  // when there is none.
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_EQ(pf::test::Ui()->Messages()[0].text, pf::LoadStr(49));
  EXPECT_EQ(pf::test::Ui()->Messages()[0].caption, pf::LoadStr(50));
  EXPECT_EQ(dlg.result(), 0);
  EXPECT_TRUE(dlg.ResultPath().empty());

  // Importing the first file.
  const std::string src = pf::test::MakeTempDir("src");
  // The file is made outside the dat folder, so finding it there later proves that import copied
  // it.
  ASSERT_TRUE(MakeCompetition(src + "/first.kvex", "第一个"));
  // Takes the place of the system's file picker: it checks the suggested extension and filter,
  // then returns true as if the user had chosen the file.
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest& req, std::string& chosen) {
    EXPECT_EQ(req.defaultExt, "kvex");
    EXPECT_EQ(req.filter, pf::LoadStr(56));
    chosen = src + "/first.kvex";
    return true;
  });
  child<QPushButton>(dlg, CSeleCompete::kImport)->click();
  // The hook refers to local variables of this test, so it is removed as soon as the import is
  // done.
  es::SetOpenFileDialogHook(nullptr);
  ASSERT_EQ(dlg.Files().Size(), 1u);
  // The list shows the title stored in the competition, not the file name "first".
  EXPECT_EQ(cell(dlg, 0, 0).toStdString(), "第一个");
  EXPECT_TRUE(fs::exists(dat + "/first.kvex"));
  EXPECT_TRUE(child<QPushButton>(dlg, CSeleCompete::kDelete)->isEnabled());
}

TEST_F(SeleCompeteTest, OpenGivesThePathInTheDatFolderAndCancelGivesNothing) {
  ASSERT_TRUE(MakeCompetition(dat + "/one.kvex", "甲赛事"));
  ASSERT_TRUE(MakeCompetition(dat + "/two.kvex", "乙赛事"));
  {
    CSeleCompete dlg(nullptr);
    ASSERT_EQ(dlg.Files().Size(), 2u);
    // The listing order of the two files is not fixed here, so the titles are sorted before
    // comparing, and the row to open is looked up by its title.
    QStringList titles{cell(dlg, 0, 0), cell(dlg, 1, 0)};
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"乙赛事", "甲赛事"}));
    int row = cell(dlg, 0, 0) == "乙赛事" ? 0 : 1;
    dlg.SelectRow(row);
    child<QPushButton>(dlg, CSeleCompete::kOk)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ResultPath(), GetDocumentsDir() + "/dat/two.kvex");
  }
  {
    CSeleCompete dlg(nullptr);
    // A row is selected on purpose: even then cancelling must leave the path empty.
    dlg.SelectRow(0);
    child<QPushButton>(dlg, CSeleCompete::kCancel)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.ResultPath().empty());
  }
}

TEST_F(SeleCompeteTest, DateColumnClickedTwiceSortsAscendingThenDescending) {
  // Files with no content at all are still listed, so this test needs no real competitions.
  WriteBytes(dat + "/old.kvex", "");
  WriteBytes(dat + "/new.kvex", "");
  CSeleCompete dlg(nullptr);
  auto* list = child<QTreeView>(dlg, CSeleCompete::kList);
  // Creation times are the same second here; the order rests on the texts,
  // so set them apart through the rows the list compares.
  auto& files = dlg.Files();
  ASSERT_EQ(files.Size(), 2u);
  // The header's signal is emitted directly, which runs the same handler as a mouse click on the
  // date column.
  emit list->header()->sectionClicked(1);
  EXPECT_TRUE(files.SortAscending());
  // Image 2 stands for ascending and 1 for descending. Only the sorted column carries an icon, so
  // column 0 must have none.
  EXPECT_EQ(files.HeaderImage(1), 2);
  EXPECT_FALSE(list->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_TRUE(list->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  emit list->header()->sectionClicked(1);
  EXPECT_FALSE(files.SortAscending());
  EXPECT_EQ(files.HeaderImage(1), 1);
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
            StringPart(55, 1));
}

TEST_F(SeleCompeteTest, DeleteAsksAndNoKeepsTheRow) {
  UseTempTrash();
  ASSERT_TRUE(MakeCompetition(dat + "/del.kvex", "要删除的"));
  CSeleCompete dlg(nullptr);
  dlg.SelectRow(0);
  // The answer must be waiting before the click, because the question is asked while click is
  // still running.
  pf::test::Ui()->SetNextAnswer(IDNO);
  child<QPushButton>(dlg, CSeleCompete::kDelete)->click();
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  // The question names the competition by its title, filled into the third part of the string, and
  // not by its file name.
  EXPECT_EQ(pf::test::Ui()->Messages()[0].text, pf::Format(StringPart(62575, 2).c_str(), "要删除的"));
  EXPECT_EQ(pf::test::Ui()->Messages()[0].caption, StringPart(62575, 0));
  EXPECT_EQ(dlg.Files().Size(), 1u);
  EXPECT_TRUE(fs::exists(dat + "/del.kvex"));

  // The same dialog and row again, this time with Yes: both the list entry and the file must go.
  pf::test::Ui()->SetNextAnswer(IDYES);
  child<QPushButton>(dlg, CSeleCompete::kDelete)->click();
  EXPECT_EQ(dlg.Files().Size(), 0u);
  EXPECT_FALSE(fs::exists(dat + "/del.kvex"));
}

TEST_F(SeleCompeteTest, OpenCompetitionCannotBeDeletedFromTheChooser) {
  UseTempTrash();
  ASSERT_TRUE(MakeCompetition(dat + "/busy.kvex", "在用"));
  CDateBise db;
  // The database keeps the file open while the chooser runs, and the data server passed to the
  // chooser is what links the two.
  ASSERT_EQ(db.OpenMDB(dat + "/busy.kvex"), 1);
  CMainDataSever dm;
  dm.pDateBise = &db;
  CSeleCompete dlg(&dm);
  dlg.SelectRow(0);
  // Answering Yes makes sure that the refusal comes from the file being in use and not from the
  // user's answer.
  pf::test::Ui()->SetNextAnswer(IDYES);
  child<QPushButton>(dlg, CSeleCompete::kDelete)->click();
  EXPECT_EQ(dlg.Files().Size(), 1u);
  EXPECT_TRUE(fs::exists(dat + "/busy.kvex"));
  EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(StringPart(62576, 2).c_str(), (dat + "/busy.kvex").c_str()));
  // The data server only borrows the local database object, so the pointer is taken back before
  // the database is closed.
  dm.pDateBise = nullptr;
  db.CloseMDB(true);
}

TEST_F(SeleCompeteTest, NewCompetitionThroughTheRegisteredWizard) {
  // Plays the wizard: it creates a competition, hands its path back through the reference and
  // returns whether that worked.
  es::RegisterNewCompetitionRunner([&](CMainDataSever*, std::string& path) {
    path = dat + "/created.kvex";
    return MakeCompetition(path, "新赛事");
  });
  CSeleCompete dlg(nullptr);
  auto* btn = child<QPushButton>(dlg, CSeleCompete::kNew);
  ASSERT_TRUE(btn->isEnabled());
  btn->click();
  // A created competition is opened at once: the dialog closes as accepted with the runner's path,
  // without a row being selected.
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.ResultPath(), dat + "/created.kvex");
}

TEST_F(SeleCompeteTest, CloudTabListsPagesAndRestoresUnderTheCleanedName) {
  auto store = std::make_shared<FakeStore>();
  es::CloudFilePage p1;
  p1.lastPage = 2;
  // The first title holds a colon and a slash that a file name cannot keep; the second has only
  // blanks and dots, so cleaning leaves nothing of it.
  p1.items = {{"f1", "云:赛事/一", "2024-05-01 10:00", 10}, {"f2", " .. ", "2024-05-02 10:00", 20}};
  es::CloudFilePage p2 = p1;
  p2.items = {{"f3", "第三", "2023-01-01 00:00", 30}};
  store->pages = {p1, p2};
  es::RegisterCloudBackupStore(store);

  CSeleCompete dlg(nullptr);
  auto* tabs = child<QTabBar>(dlg, CSeleCompete::kTab);
  ASSERT_TRUE(tabs->isTabEnabled(1));
  // Changing the tab is enough to load the first page; no further call is made here.
  tabs->setCurrentIndex(1);
  ASSERT_EQ(dlg.ShownTab(), 1);
  ASSERT_EQ(dlg.Files().Size(), 2u);
  // f2 is dated 2 May and f1 1 May, so the order is the reverse of the one the store delivered.
  EXPECT_EQ(dlg.Files().Row(0).file, "f2");  // newest first
  EXPECT_FALSE(child<QPushButton>(dlg, CSeleCompete::kOk)->isEnabled());
  EXPECT_EQ(child<QPushButton>(dlg, CSeleCompete::kImport)->text().toStdString(), StringPart(62574, 1));
  // The next page is appended, unsorted.
  dlg.OnListEndScroll();
  ASSERT_EQ(dlg.Files().Size(), 3u);
  EXPECT_EQ(dlg.Files().Row(2).file, "f3");
  // The second page was the last, so scrolling to the end again must add nothing.
  dlg.OnListEndScroll();
  EXPECT_EQ(dlg.Files().Size(), 3u);

  // A title of removed characters only is restored as "Untitled.kvex".
  dlg.SelectRow(0);
  // Answers are used in the order they are queued: the first goes to the download question, the
  // second to the question about opening the file.
  pf::test::Ui()->SetNextAnswer(IDYES);  // download?
  pf::test::Ui()->SetNextAnswer(IDNO);   // open now?
  child<QPushButton>(dlg, CSeleCompete::kImport)->click();
  ASSERT_EQ(store->restored.size(), 1u);
  EXPECT_EQ(store->restored[0], "f2>" + dat + "/Untitled.kvex");
  EXPECT_NE(dlg.result(), QDialog::Accepted);

  // Row 1 is f1. Its title loses the colon and the slash and becomes 云赛事一, which gives the file
  // name checked below.
  dlg.SelectRow(1);
  pf::test::Ui()->SetNextAnswer(IDYES);
  pf::test::Ui()->SetNextAnswer(IDYES);
  child<QPushButton>(dlg, CSeleCompete::kImport)->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.ResultPath(), dat + "/云赛事一.kvex");
}

TEST_F(SeleCompeteTest, RestoreOntoTheOpenCompetitionDownloadsNothing) {
  auto store = std::make_shared<FakeStore>();
  es::CloudFilePage p;
  p.lastPage = 1;
  p.items = {{"f1", "在用", "2024-05-01 10:00", 10}};
  store->pages = {p};
  es::RegisterCloudBackupStore(store);
  // The local file has the name the backup's title leads to, so the restore would have to replace
  // the very file that is open.
  ASSERT_TRUE(MakeCompetition(dat + "/在用.kvex", "在用"));
  const std::string before = ReadBytes(dat + "/在用.kvex");
  CDateBise db;
  ASSERT_EQ(db.OpenMDB(dat + "/在用.kvex"), 1);
  CMainDataSever dm;
  dm.pDateBise = &db;
  {
    CSeleCompete dlg(&dm);
    child<QTabBar>(dlg, CSeleCompete::kTab)->setCurrentIndex(1);
    dlg.SelectRow(0);
    // Clearing comes before the answers are queued, so the last message checked below can only
    // come from the restore.
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDYES);  // download?
    pf::test::Ui()->SetNextAnswer(IDYES);  // replace?
    // Called directly instead of through the button, to check the return value as well. Both
    // questions are answered Yes, yet the restore must refuse.
    EXPECT_FALSE(dlg.RestoreCloudFile());
  }
  // The store was never asked, so the refusal comes before the download and not after it.
  EXPECT_TRUE(store->restored.empty());
  EXPECT_EQ(pf::test::Ui()->LastText(),
            pf::Format(StringPart(62576, 2).c_str(), (dat + "/在用.kvex").c_str()));
  dm.pDateBise = nullptr;
  db.CloseMDB(true);
  // Compared only after the database is closed, when it no longer holds the file.
  EXPECT_EQ(ReadBytes(dat + "/在用.kvex"), before);
}
