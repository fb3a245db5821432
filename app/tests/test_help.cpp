// The program's help: every context id the code opens has its topic in both
// languages and in the contents, 帮助 buttons open the help window at their
// topic (beside a modal dialog as well), and a help that is not there is said.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTableView>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "bout_sele_view.h"
#include "matchedit/EditHooks.h"
#include "matchedit/HelpWindow.h"
#include "name_list_view.h"
#include "platform/folders.h"
#include "platform/strings.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// The context ids in the sources: nine-digit topic numbers on lines that
// open the help or name a help topic.
std::set<unsigned long> ContextIdsInSources() {
  std::set<unsigned long> ids;
  // A topic number: a lone run of nine digits "d000000dd", d from 1 to 5.
  auto scan = [&ids](const std::string& line) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i + 9 <= line.size(); ++i) {
      if ((i > 0 && digit(line[i - 1])) || (i + 9 < line.size() && digit(line[i + 9]))) continue;
      const std::string run = line.substr(i, 9);
      if (run[0] < '1' || run[0] > '5' || run.compare(1, 6, "000000") != 0 || !digit(run[7]) || !digit(run[8]))
        continue;
      ids.insert(std::stoul(run));
    }
  };
  for (const char* dir : {"app/src", "matchedit", "engine", "eventsetup", "report", "webpublish", "pairboard",
                          "rosterimport", "lots", "boardlink"}) {
    const fs::path root = fs::path(TAVRIX_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      if (e.path().string().find("/tests/") != std::string::npos) continue;
      std::ifstream in(e.path());
      for (std::string line; std::getline(in, line);)
        if (line.find("Help") != std::string::npos || line.find("help") != std::string::npos) scan(line);
    }
  }
  return ids;
}

std::string Read(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    was_ = EditHooks();
    SetEditHooks(DefaultEditHooks());
  }
  void TearDown() override {
    if (CHelpWindow* w = CHelpWindow::Current()) delete w;
    SetEditHooks(was_);
    pf::SetLanguage(pf::Lang::Simplified);
    unsetenv("TAVRIX_PROGRAM_DIR");
  }
  static std::string Shown() {
    CHelpWindow* w = CHelpWindow::Current();
    return w ? fs::path(w->ShownFile()).filename().string() : std::string();
  }
  DataEditHooks was_;
};

TEST_F(Help, EveryContextIdTheProgramOpensHasItsTopicInBothLanguages) {
  const std::set<unsigned long> ids = ContextIdsInSources();
  ASSERT_GE(ids.size(), 20u);
  const std::string chm = pf::JoinPath(GetProgramDir(), "kvexpr.chm");
  const std::string simplified = help::TopicFolder(chm);
  pf::SetLanguage(pf::Lang::Traditional);
  const std::string traditional = help::TopicFolder(chm);
  pf::SetLanguage(pf::Lang::Simplified);
  ASSERT_NE(simplified, traditional);
  const std::string contents = Read(help::TopicFile(simplified, 0));
  ASSERT_FALSE(contents.empty());
  for (unsigned long id : ids) {
    const std::string sc = Read(help::TopicFile(simplified, id));
    const std::string tc = Read(help::TopicFile(traditional, id));
    ASSERT_FALSE(sc.empty()) << "no topic for " << id;
    ASSERT_FALSE(tc.empty()) << "no traditional topic for " << id;
    EXPECT_NE(sc.find("<h1>"), std::string::npos) << id;
    EXPECT_NE(sc, tc) << id;  // converted, not copied
    EXPECT_NE(contents.find("href=\"" + std::to_string(id) + ".htm\""), std::string::npos) << id;
  }
  // The traditional copy is the conversion of the simplified one.
  EXPECT_NE(Read(help::TopicFile(traditional, 200000000)).find("參賽名單"), std::string::npos);
}

TEST_F(Help, HelpButtonsOpenTheWindowAtTheirTopic) {
  {
    // The roster's 帮助.
    CNameListView names;
    names.findChild<QPushButton*>("helpButton")->click();
    EXPECT_EQ(Shown(), "200000000.htm");
    CHelpWindow* w = CHelpWindow::Current();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->Browser()->toPlainText().toStdString().find("参赛名单"), std::string::npos);
    // The contents, then a link from there to a topic.
    w->findChild<QPushButton*>("helpContents")->click();
    EXPECT_EQ(Shown(), "index.htm");
    w->Browser()->setSource(w->Browser()->source().resolved(QUrl("400000009.htm")));
    EXPECT_EQ(Shown(), "400000009.htm");
    EXPECT_TRUE(w->findChild<QPushButton*>("helpBack")->isEnabled());
  }
  // The round panel's 帮助 opens the contents.
  {
    CBoutSeleView rounds;
    rounds.Panel()->findChild<QPushButton*>("1129")->click();
    EXPECT_EQ(Shown(), "index.htm");
  }
  // From inside a modal dialog the window opens on top of it, usable.
  std::string shown;
  QWidget* parent = nullptr;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    help::OpenProgramHelp(300000003);
    shown = Shown();
    parent = CHelpWindow::Current() ? CHelpWindow::Current()->parentWidget() : nullptr;
    EXPECT_EQ(parent, d);
    d->reject();
  });
  QDialog modal;
  modal.exec();
  EXPECT_EQ(shown, "300000003.htm");
  EXPECT_EQ(pf::test::Ui()->Count(), 0u);
}

// F1 presses the 帮助 button of the window it is pressed in.
TEST_F(Help, F1OpensTheHelpOfTheWindowItIsPressedIn) {
  help::InstallHelpKey();
  CNameListView names;
  names.show();
  QApplication::setActiveWindow(&names);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(names.List(), &press);
  EXPECT_EQ(Shown(), "200000000.htm");
  // A window without a 帮助 button gets the contents.
  QWidget bare;
  EXPECT_FALSE(help::HelpKey(&bare));
  EXPECT_EQ(Shown(), "index.htm");
}

TEST_F(Help, AHelpThatIsNotThereIsSaid) {
  setenv("TAVRIX_PROGRAM_DIR", pf::test::MakeTempDir("nohelp").c_str(), 1);
  help::OpenProgramHelp(200000000);
  EXPECT_EQ(CHelpWindow::Current(), nullptr);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find("200000000.htm"), std::string::npos);
  unsetenv("TAVRIX_PROGRAM_DIR");
  // An id without a topic is said the same way.
  pf::test::Ui()->Clear();
  help::OpenProgramHelp(999999999);
  EXPECT_EQ(pf::test::Ui()->Count(), 1u);
}

}  // namespace
