// The template designer, the member filter and the template library, driven
// offscreen by their controls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "net_test_util.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "report/MembersSele.h"
#include "report/ReportDesignDlg.h"
#include "report/ReportDlg.h"
#include "report/WebFile.h"
#include "report_fixture.h"
#include "test_support.h"

using namespace rptest;
namespace fs = std::filesystem;

namespace {

// The outcome of the read is dropped, so a test that depends on the file being there has to check
// the text itself, as SetUp does by refusing an empty one.
std::string ReadFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// The iterator walks nested items as well as top-level ones, so a control below a section is found
// by its name in column 0. The first exact match in tree order wins; without a match the result is
// null, which callers test before use.
QTreeWidgetItem* FindItem(QTreeWidget* t, const QString& name) {
  for (QTreeWidgetItemIterator it(t); *it; ++it)
    if ((*it)->text(0) == name) return *it;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Designer

TEST(ReportDesignDlgTest, SavedEditShowsAfterReload) {
  App();
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("design"), "桌号卡.grf");
  // The test saves over its template, so it works on a copy in a temporary folder and the
  // installed template keeps its content.
  fs::copy_file(pf::JoinPath(GetProgramDir(), "grf/桌号卡.grf"), path);
  auto report = std::make_shared<rpt::Report>();
  CReportDesignDlg dlg(path);
  // The report is still empty when it is handed over, so the items found after OnInitDialog come
  // from the file at path.
  dlg.m_pReport = report;
  ASSERT_TRUE(dlg.OnInitDialog());
  auto* tree = dlg.findChild<QTreeWidget*>("designer1015");
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* box = FindItem(tree, "title");
  QTreeWidgetItem* param = FindItem(tree, "组别");
  QTreeWidgetItem* column = FindItem(tree, "Http");
  // Stops the test here if one of the three items is missing, since they are dereferenced below.
  ASSERT_TRUE(box && param && column);
  EXPECT_EQ(box->text(1), "[#标题#]");
  // Column 1 carries the editable value. The three edits cover different kinds of element: a
  // control's text, a parameter's value and a grid column's title.
  box->setText(1, "桌号卡 [#标题#]");
  param->setText(1, "少年组");
  column->setText(1, "裁判链接");
  dlg.findChild<QPushButton*>("designerSave")->click();
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);

  // A second report loaded from disk shows what was really written; checking the dialog's own
  // report would pass even if the file had not changed.
  rpt::Report back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.SectionByName("ReportHeader1")->ControlByName("title")->text, "桌号卡 [#标题#]");
  EXPECT_EQ(back.ParameterByName("组别")->AsString(), "少年组");
  EXPECT_EQ(back.GetDetailGrid()->ColumnByName("Http")->title, "裁判链接");
  EXPECT_FALSE(report->Modified());
}

// A failed save must return false, show exactly one message with the full path and the report's
// own error, and leave no file behind.
TEST(ReportDesignDlgTest, SaveThatCannotBeMadeSaysWhereAndWhy) {
  App();
  // Nothing creates the folder "absent", so the file cannot be opened for writing.
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("design"), "absent/样式.grf");
  auto report = std::make_shared<rpt::Report>();
  CReportDesignDlg dlg(path);
  dlg.m_pReport = report;
  dlg.OnInitDialog();
  EXPECT_FALSE(dlg.OnSaveReport());
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  const std::string shown = pf::test::Ui()->LastText();
  EXPECT_NE(shown.find(path), std::string::npos) << shown;
  EXPECT_NE(shown.find(report->LastError()), std::string::npos) << shown;
  // Searching for an empty string succeeds at position 0, so the check above proves something only
  // if the error text is not empty.
  EXPECT_FALSE(report->LastError().empty());
  EXPECT_FALSE(fs::exists(path));
}

// ---------------------------------------------------------------------------
// Member filter

struct Entries {
  // The nodes live in this array and are linked by address, so nothing has to be freed. A copy of
  // the struct would still point into the original's array.
  CMembersSeleEntry e[3];
  Entries() {
    // The third value is the bSele flag, so only the first member starts out checked.
    e[0] = {"张三", "A", 1, &e[1]};
    e[1] = {"李四", "B", 0, &e[2]};
    e[2] = {"王五", "A", 0, nullptr};
  }
};

// Groups stand in the order in which the list first names them: A, B, A gives A and then B, with
// the third entry joining the first group. The number in brackets is the group's member count.
TEST(MembersSeleTest, GroupsInFirstOrderWithCounts) {
  App();
  Entries l;
  CMembersSele dlg(l.e);
  dlg.OnInitDialog();
  auto* tree = dlg.findChild<QTreeWidget*>("tree3030");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "A (2)");
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "B (1)");
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "张三");
  EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), "王五");
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(tree->topLevelItem(1)->child(0)->checkState(0), Qt::Unchecked);
}

// The entries are written only on OK. Cancel leaves the caller's flags alone, whatever has been
// ticked in the tree.
TEST(MembersSeleTest, OkWritesTheChecksCancelKeepsTheFlags) {
  App();
  {
    Entries l;
    CMembersSele dlg(l.e);
    dlg.OnInitDialog();
    auto* tree = dlg.findChild<QTreeWidget*>("tree3030");
    // Swaps the checks of the first two members, so an early write to the list would show up as 0,
    // 1 instead of 1, 0.
    tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Unchecked);
    tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
    dlg.findChild<QPushButton*>("button2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(l.e[0].bSele, 1);
    EXPECT_EQ(l.e[1].bSele, 0);
    // The rejected dialog still exists with its edited tree, so OK on the same object now writes
    // the pending checks: 1, 0, 0 becomes 0, 1, 0.
    dlg.findChild<QPushButton*>("button1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(l.e[0].bSele, 0);
    EXPECT_EQ(l.e[1].bSele, 1);
    EXPECT_EQ(l.e[2].bSele, 0);
  }
  Entries l;
  CMembersSele dlg(l.e);
  dlg.OnInitDialog();
  auto* all = dlg.findChild<QCheckBox*>("check1239");
  all->setChecked(true);
  dlg.findChild<QPushButton*>("button1")->click();
  for (auto& e : l.e) EXPECT_EQ(e.bSele, 1);
  // Initialises the same dialog again from flags that are now all 1, so clearing the box has a
  // full selection to undo.
  dlg.OnInitDialog();
  all->setChecked(false);
  dlg.findChild<QPushButton*>("button1")->click();
  for (auto& e : l.e) EXPECT_EQ(e.bSele, 0);
}

TEST(MembersSeleTest, EmptyListEmptyTree) {
  App();
  // A null head is a valid empty list: the tree stays empty and OK still closes the dialog as
  // accepted.
  CMembersSele dlg(nullptr);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.findChild<QTreeWidget*>("tree3030")->topLevelItemCount(), 0);
  dlg.findChild<QPushButton*>("button1")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------------------
// Template library

// A library server on 127.0.0.1: the gallery page, then the chosen file,
// whose answer the test sets (it may announce more than it sends).
struct Library {
  // Read when a file request arrives, so a test may set it after the server has started, as long
  // as that is before the download.
  std::string fileAnswer;
  std::vector<std::string> paths;
  // Declared after the string and the vector its handler uses, so it is built after them and
  // destroyed before them. The handler captures this, so a Library must stay where it was created.
  nctest::SocketServer raw{[this](int fd, int) {
                             const std::string req = nctest::ReadUntil(fd, "\r\n\r\n");
                             // Takes the path between the first two spaces of the request line.
                             // For "GET /x HTTP/1.1" a is 3 and b is 6, so two characters from
                             // position 4 give "/x".
                             const size_t a = req.find(' '), b = req.find(' ', a + 1);
                             const std::string path = req.substr(a + 1, b - a - 1);
                             paths.push_back(path);
                             // The gallery page is known by its name; a request for anything else
                             // gets fileAnswer byte for byte, headers included.
                             if (path.find("zhk.html") != std::string::npos) {
                               const std::string page = "<html>library</html>";
                               nctest::WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " +
                                                        std::to_string(page.size()) +
                                                        "\r\nConnection: close\r\n\r\n" + page);
                             } else {
                               nctest::WriteAll(fd, fileAnswer);
                             }
                           },
                           2};
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(raw.Port()); }
};

// The announced length is the body's size in bytes, so this answer is complete, unlike the
// truncated one that a failure case spells out by hand.
std::string Whole(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
         body;
}

struct TemplateLibraryTest : ::testing::Test {
  rp::TemplateLibraryHooks old;
  // The file name the hook returns as the user's pick. The hook reads it when called, so a test
  // can still change it after SetUp.
  std::string chosen = "card2.grf";
  std::string path = GetDocumentsDir() + "/grf/桌号卡.grf";
  std::string before;
  void SetUp() override {
    App();
    rp::TemplateLibraryHooks h;
    // Answers in place of the user. It also checks the order of steps: the gallery page must
    // already be saved in the documents folder when the choice is asked for.
    h.WebDownloadGrf = [this](const std::string& page) {
      EXPECT_EQ(page, GetDocumentsDir() + "/grf/teim.html");
      EXPECT_EQ(ReadFile(page), "<html>library</html>");
      return chosen;
    };
    old = rp::SetTemplateLibraryHooks(h);
    // Removing the file first makes each test start from a template that EnsureTemplate has just
    // put there. Its text is the reference for the tests in which nothing may change.
    fs::remove(path);
    rp::EnsureTemplate(path);
    before = ReadFile(path);
    ASSERT_FALSE(before.empty());
  }
  void TearDown() override {
    // The installed hook points into this fixture, so the previous hooks must be back before the
    // fixture is destroyed.
    rp::SetTemplateLibraryHooks(old);
    fs::remove(path);
  }
  void UseServer(const Library& lib) {
    // The download takes the server's address from the settings file, so this has to run before it
    // starts. Base() ends without a slash, hence the one added here.
    WritePrivateProfileString("Report", "TemplateLibrary", lib.Base() + "/", CMainDataSever::SettingsFile());
  }
};

TEST_F(TemplateLibraryTest, ChosenTemplateReplacesTheOldOneAndTheDialogRebuilds) {
  rpt::Report downloaded;
  downloaded.AddParameter("标题", rpt::kText);
  // A parameter that serves as a marker: finding it in the dialog's report later proves that the
  // downloaded template was loaded.
  downloaded.AddParameter("from-library", rpt::kText);
  downloaded.AddSection("ReportHeader1", rpt::Section::ReportHeader)->AddControl(rpt::Control::ParameterBox, "t")->dataName =
      "标题";
  const std::string body = downloaded.SaveToText();
  Library lib;
  lib.fileAnswer = Whole(body);
  UseServer(lib);

  Competition c;
  c.AddPlayers(4);
  CReportDlg dlg;
  dlg.m_pDataSever = &c.dm;
  dlg.OnInitDialog();
  // Kept for comparison: a different event object after the click shows that the dialog rebuilt
  // its report and did not merely replace the file.
  auto shown = dlg.m_pReportEvent;
  dlg.findChild<QPushButton*>("button1077")->click();
  EXPECT_EQ(ReadFile(path), body);
  // One click makes two requests in a fixed order, the gallery page and then the file named by the
  // hook.
  ASSERT_EQ(lib.paths.size(), 2u);
  EXPECT_EQ(lib.paths[0], "/kvexpr/grf/zhk.html");
  EXPECT_EQ(lib.paths[1], "/kvexpr/grf/filse/card2.grf");
  EXPECT_NE(dlg.m_pReportEvent, shown);
  EXPECT_TRUE(dlg.m_pReport->ParameterByName("from-library"));
  EXPECT_FALSE(fs::exists(path + ".download"));
}

// The first answer announces 5000 bytes but sends 10, the second is an HTTP error, and the third
// arrives whole but is no template. All three must return false, keep the old text and leave no
// ".download" file; only the third shows a message, which names the chosen file.
TEST_F(TemplateLibraryTest, BrokenOrUnreadableDownloadLeavesTheTemplateAsItWas) {
  const struct {
    std::string answer;
    bool message;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n{\"format\":", false},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false},
      {Whole("<html>not a template</html>"), true},
  };
  for (const auto& c : cases) {
    // Messages add up across cases, so the count has to start from zero each time.
    pf::test::Ui()->Clear();
    Library lib;
    lib.fileAnswer = c.answer;
    UseServer(lib);
    EXPECT_FALSE(rp::DownloadTemplateFromLibrary(path));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(fs::exists(path + ".download"));
    EXPECT_EQ(pf::test::Ui()->Count(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(pf::test::Ui()->LastText().find("card2.grf"), std::string::npos);
    }
  }
}

// An empty name from the hook means that nothing was chosen: the gallery page is the only request
// and the template keeps its text.
TEST_F(TemplateLibraryTest, NoChoiceNoDownload) {
  chosen.clear();
  Library lib;
  UseServer(lib);
  EXPECT_FALSE(rp::DownloadTemplateFromLibrary(path));
  EXPECT_EQ(lib.paths.size(), 1u);
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
