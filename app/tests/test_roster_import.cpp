// The roster's "批量导入": a workbook imported through the wizard into the
// current group, driven by object names.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <chrono>
#include <thread>

#include "bars_support.h"
#include "name_list_view.h"
#include "rosterimport/Wizard.h"
#include "test_support.h"

namespace {

class RosterImportTest : public bars::BarsTest {
 protected:
  // The view was given the fixture's data manager, so it is destroyed before the base class tears
  // down. As a plain member it would otherwise live on until the fixture object itself is
  // destroyed.
  void TearDown() override {
    view.reset();
    BarsTest::TearDown();
  }
  std::unique_ptr<CNameListView> view;
};

}  // namespace

TEST_F(RosterImportTest, WorkbookEntrantsFollowTheOldOnes) {
  const std::string path = pf::JoinPath(dat, "import.kvex");
  me::fixture::GroupSpec g;
  // doneBout counts from zero, with 0 standing for one round made, so -1 is a group that has no
  // round yet.
  g.doneBout = -1;
  me::fixture::EntrantsSpec e;
  e.players = 3;
  ASSERT_TRUE(bars::MakeGroupFile(path, g, e));
  ASSERT_TRUE(Open(path));
  const std::string book = pf::JoinPath(pf::test::MakeTempDir("book"), "名单.xlsx");
  lxw_workbook* wb = workbook_new(book.c_str());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "报名");
  const char* names[] = {"新选手甲", "新选手乙"};
  // There is no heading row: row 0 is already an entrant, with the name in column 0 and the team
  // in column 1.
  for (int r = 0; r < 2; ++r) {
    worksheet_write_string(ws, r, 0, names[r], nullptr);
    worksheet_write_string(ws, r, 1, "新队", nullptr);
  }
  // Closing is what writes the file to disk, and it frees wb and ws, so it has to come before the
  // import and neither pointer may be used after it.
  workbook_close(wb);
  es::SetOpenFileDialogHook([&](const es::OpenFileRequest&, std::string& chosen) {
    chosen = book;
    return true;
  });

  view = std::make_unique<CNameListView>();
  view->SetDataManager(Dm());
  view->OnInitialUpdate();
  auto* button = view->findChild<QPushButton*>("importButton");
  ASSERT_TRUE(button->isEnabled());
  bool drove = false;
  // The click further down does not return until the wizard is closed, so the steps are queued
  // first and run inside the wizard's own event loop.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* s = qobject_cast<CRosterImport_Sheet*>(w);
      if (!s || !s->isVisible()) continue;
      s->findChild<QListWidget*>("sourceList")->setCurrentRow(3);
      s->next();
      s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
      s->next();
      // Step 5 finishes in its own time. The loop keeps events flowing while it waits and gives up
      // after 500 sleeps of 5 ms, about 2.5 seconds, so a stuck import cannot hang the test.
      for (int i = 0; i < 500 && !s->Step5()->isComplete(); ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      drove = true;
      s->button(QWizard::FinishButton)->click();
    }
  });
  button->click();
  ASSERT_TRUE(drove);
  std::vector<std::string> shown;
  // Three entrants were in the file and two come from the workbook, so the new ones sit at indexes
  // 3 and 4 and the last is numbered 5.
  for (const player* p : view->Model()->Rows()) shown.push_back(p->name);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[3], "新选手甲");
  EXPECT_EQ(shown[4], "新选手乙");
  EXPECT_EQ(view->Model()->Rows()[4]->number, 5);
  EXPECT_EQ(view->Model()->Rows()[4]->troop, "新队");
}

// An online event takes entrants only through the entry download: the
// button and the context menu's "导入(&L)" both refuse before any wizard.
TEST_F(RosterImportTest, AnOnlineEventRefusesTheImportFromButtonAndMenu) {
  const std::string path = pf::JoinPath(dat, "online.kvex");
  me::fixture::GroupSpec g;
  g.doneBout = -1;
  me::fixture::EntrantsSpec e;
  e.players = 3;
  ASSERT_TRUE(bars::MakeGroupFile(path, g, e));
  ASSERT_TRUE(Open(path));
  Dm()->pSysParameter->platform_id = 1;
  view = std::make_unique<CNameListView>();
  view->SetDataManager(Dm());
  view->OnInitialUpdate();
  view->List()->selectRow(0);
  std::unique_ptr<QMenu> menu(view->BuildContextMenu());
  ASSERT_NE(menu, nullptr);
  QAction* fromMenu = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8("导入(&L)")) fromMenu = a;
  ASSERT_NE(fromMenu, nullptr);
  ASSERT_TRUE(fromMenu->isEnabled());
  bool wizard = false;
  // Should a wizard open after all, its event loop fires this timer, which notes the fact and
  // rejects the wizard so that the click can return.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<CRosterImport_Sheet*>(w); s && s->isVisible()) {
        wizard = true;
        s->reject();
      }
  });
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "button" : "menu");
    // Cleared on each pass, or the refusal shown for the button would also satisfy the check for
    // the menu.
    pf::test::Ui()->Clear();
    if (i == 0) view->findChild<QPushButton*>("importButton")->click();
    else fromMenu->trigger();
    EXPECT_EQ(pf::test::Ui()->LastText(), "这是网赛，只能通过报名下载增加名单");
    EXPECT_EQ(view->Model()->Rows().size(), 3u);
  }
  EXPECT_FALSE(wizard);
}
