// The import wizard driven offscreen by object names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../src/Models.h"
#include "datastore/DateBise.h"
#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "matchedit/fixture.h"
#include "ri_test_util.h"
#include "xls_writer.h"
#include "rosterimport/RosterImport.h"
#include "rosterimport/Wizard.h"

using ritest::Cell;

namespace {

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::test::Ui()->Clear();
    dat = pf::JoinPath(GetDocumentsDir(), "dat");
    std::filesystem::remove_all(dat);
    std::filesystem::create_directories(dat);
    path = pf::JoinPath(pf::test::MakeTempDir("wiz"), "open.kvex");
    me::fixture::Spec spec;
    me::fixture::GroupSpec g;
    g.name = "甲组";
    g.doneBout = -1;
    spec.groupList = {g};
    spec.perGroup = [](CDateBise& db, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 4;
      return !me::fixture::AddEntrants(db, id, e).empty();
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    dm.SetDateBise(&db);
  }
  void TearDown() override { es::SetOpenFileDialogHook(nullptr); }
  std::unique_ptr<CRosterImport_Sheet> Sheet() {
    auto s = std::make_unique<CRosterImport_Sheet>(&dm, path);
    s->show();
    return s;
  }
  // The open-file dialog answers `file` (empty: cancelled).
  void Choose(const std::string& file) {
    es::SetOpenFileDialogHook([file, this](const es::OpenFileRequest& req, std::string& chosen) {
      asked.push_back(req.defaultExt);
      chosen = file;
      return !file.empty();
    });
  }
  void Source(CRosterImport_Sheet& s, int row) { s.findChild<QListWidget*>("sourceList")->setCurrentRow(row); }
  static void WaitDone(CRosterImport_Sheet& s) {
    for (int i = 0; i < 500 && !s.Step5()->isComplete(); ++i) {
      ritest::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    s.Step5()->Join();
    ritest::Pump();
  }
  int Players() {
    DbValue v;
    db.QueryValue("SELECT count(*) FROM achievement WHERE iType=0", {}, v);
    return v.AsInt();
  }
  CDateBise db;
  CMainDataSever dm;
  std::string path, dat;
  std::vector<std::string> asked;
};

}  // namespace

TEST_F(WizardTest, SourcesAndBackTargets) {
  auto s = Sheet();
  auto* list = s->findChild<QListWidget*>("sourceList");
  ASSERT_EQ(list->count(), 4);
  const char* names[] = {"当前赛事", "系统内部赛事", "系统外部赛事", "从Excel 数据表中导入"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->item(i)->text().toStdString(), names[i]);
  EXPECT_EQ(list->currentRow(), 0);

  // The open competition: entrants, and Back to the source page.
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Entrants);
  EXPECT_EQ(s->Step2()->Model()->rowCount(), 4);
  s->back();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Source);

  // A file of the data folder: Back returns to the file page. ".mdb" names
  // come first; dot names are skipped.
  std::filesystem::copy_file(path, pf::JoinPath(dat, "b.kvex"));
  std::ofstream(pf::JoinPath(dat, "z.mdb")) << "x";
  std::ofstream(pf::JoinPath(dat, ".hidden.kvex")) << "x";
  Source(*s, 1);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Files);
  auto* files = s->findChild<QListWidget*>("fileList");
  ASSERT_EQ(files->count(), 2);
  EXPECT_EQ(files->item(0)->text(), "z.mdb");
  EXPECT_EQ(files->item(1)->text(), "b.kvex");
  s->next();  // nothing chosen: stays
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Files);
  files->setCurrentRow(0);  // not a competition file
  pf::test::Ui()->Clear();
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Files);
  // The usual text with the file's path, then the reason.
  EXPECT_EQ(pf::test::Ui()->LastText(), "数据库连接失败，确认数据库\n" + pf::JoinPath(dat, "z.mdb") +
                                            "\n是否在当前路径下!\n不是比赛数据文件(缺少组别或名单表)");
  files->setCurrentRow(1);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Entrants);
  s->back();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Files);
  s->back();

  // Any file: cancelled stays; a bad file gives string 25 with its path.
  Source(*s, 2);
  Choose("");
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Source);
  const std::string bad = pf::JoinPath(dat, "z.mdb");
  Choose(bad);
  pf::test::Ui()->Clear();
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Source);
  EXPECT_NE(pf::test::Ui()->LastText().find(bad), std::string::npos);
  Choose(path);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Entrants);
  s->back();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Source);

  // A workbook: cancelled keeps the page with no path; Back goes to the source page.
  Source(*s, 3);
  s->Step4()->workbookPath = "old";
  Choose("");
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Source);
  EXPECT_EQ(s->Step4()->workbookPath, "");
  Choose(ritest::MakeXlsx("a.xlsx", {{"表1", ritest::Rows({{"张三"}})}}));
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
  s->back();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Source);
  EXPECT_EQ(asked, (std::vector<std::string>{"kvex", "kvex", "kvex", "xls", "xls"}));
}

TEST_F(WizardTest, EntrantPageChecksAndImports) {
  auto s = Sheet();
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Entrants);
  pf::test::Ui()->Clear();
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Entrants);
  EXPECT_EQ(pf::test::Ui()->LastText(), "没有选取任何有效名单");
  // Header clicks sort ascending, then descending; the import keeps that order.
  auto* model = s->Step2()->Model();
  auto names = [&] {
    std::vector<std::string> v;
    for (int r = 0; r < model->rowCount(); ++r) v.push_back(model->Entry(r).name);
    return v;
  };
  s->Step2()->SortBy(0);
  auto up = names();
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  s->Step2()->SortBy(0);
  auto down = names();
  EXPECT_EQ(down, std::vector<std::string>(up.rbegin(), up.rend()));
  // The open competition's own players are all duplicates.
  s->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Writing);
  EXPECT_FALSE(s->button(QWizard::CancelButton)->isEnabled());
  s->reject();  // ignored while writing
  WaitDone(*s);
  EXPECT_TRUE(s->isVisible());
  auto* failed = s->findChild<QTableWidget*>("failedList");
  EXPECT_EQ(failed->rowCount(), 4);
  EXPECT_EQ(failed->item(0, 3)->text(), "[甲组]中重复");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(failed->item(r, 0)->text().toStdString(), down[r]);
  EXPECT_EQ(s->findChild<QLabel*>("statusText")->text(), "\n共导入1组\n成功0条,失败4条");
  EXPECT_TRUE(s->button(QWizard::FinishButton)->isEnabled());
}

TEST_F(WizardTest, EmptySourceSaysSo) {
  const std::string empty = pf::JoinPath(pf::test::MakeTempDir("empty"), "e.kvex");
  {
    CDateBise e;
    me::fixture::Spec spec;
    spec.groups = 0;
    ASSERT_TRUE(me::fixture::BuildCompetition(e, empty, spec));
  }
  auto s = Sheet();
  Source(*s, 2);
  Choose(empty);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Entrants);
  EXPECT_EQ(s->findChild<QListWidget*>("groupList")->count(), 0);
  s->next();
  EXPECT_EQ(pf::test::Ui()->LastText(), "新名单列表不能为空");
}

TEST_F(WizardTest, WorkbookRowsFieldsAndWriting) {
  std::vector<std::vector<std::string>> rows = {{"姓名", "团队", "性别"}, {"新甲", "红队", "女"}, {"新乙&新丙", "", ""}};
  Choose(ritest::MakeXlsx("w.xlsx", {{"名单", ritest::Rows(rows)}}));
  auto s = Sheet();
  Source(*s, 3);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
  auto* model = s->Step4()->Model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "姓名");  // list row 0 is sheet row 1
  EXPECT_EQ(model->columnCount(), 2);
  s->findChild<QCheckBox*>("sexCheck")->setChecked(true);
  EXPECT_EQ(model->columnCount(), 3);
  EXPECT_EQ(model->data(model->index(1, 2), Qt::DisplayRole).toString(), "女");
  s->findChild<QSpinBox*>("sexColumn")->setValue(0);
  EXPECT_EQ(model->data(model->index(1, 2), Qt::DisplayRole).toString(), "");
  s->findChild<QSpinBox*>("sexColumn")->setValue(3);
  pf::test::Ui()->Clear();
  s->next();
  EXPECT_EQ(pf::test::Ui()->LastText(), "没有选取任何有效名单");
  model->SetChecked(1, true);
  model->SetChecked(2, true);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Writing);
  WaitDone(*s);
  EXPECT_EQ(s->findChild<QTableWidget*>("failedList")->rowCount(), 0);
  EXPECT_EQ(Players(), 6);
  DbValue v;
  db.QueryValue("SELECT sex FROM achievement WHERE name='新甲'", {}, v);
  EXPECT_EQ(v.AsInt(), 0);
  db.QueryValue("SELECT number FROM achievement WHERE name='新乙&新丙'", {}, v);
  EXPECT_EQ(v.AsInt(), 6);
}

TEST_F(WizardTest, ManyRowsAskForTheRealCount) {
  std::vector<Cell> cells;
  for (int r = 0; r < 6000; ++r) cells.push_back({r, 0, "选手" + std::to_string(r)});
  Choose(ritest::MakeXlsx("big.xlsx", {{"大表", cells}}));
  struct Case {
    const char* typed;  // null: the dialog is closed
    int rows;
  } cases[] = {{"120", 120}, {nullptr, 1000}};
  for (const Case& c : cases) {
    auto s = Sheet();
    Source(*s, 3);
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<CSetExcelRow*>(w);
        if (!d || !d->isVisible()) continue;
        if (!c.typed) {
          d->reject();
          return;
        }
        d->findChild<QLineEdit*>("rowCountEdit")->setText(c.typed);
        d->findChild<QPushButton*>("okButton")->click();
      }
    });
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
    EXPECT_EQ(s->Step4()->Model()->rowCount(), c.rows);
  }
}

// A sheet of 5,004 rows (a title, a blank row, a note, headings and 5,000
// people) lists 1,000 when the box is closed, says how many rows it leaves
// out, and lists them all at a button; the box's own button takes them all
// too. Every person is then imported.
TEST_F(WizardTest, RowsLeftOutAreToldAndCanAllBeTaken) {
  std::vector<std::vector<std::string>> rows = {
      {"2026年春季赛报名表"}, {}, {"说明：名单如有错误请联系裁判长"}, {"姓名", "单位"}};
  for (int i = 0; i < 5000; ++i) rows.push_back({"选手" + std::to_string(i), "队" + std::to_string(i % 40)});
  Choose(ritest::MakeXlsx("大名单.xlsx", {{"报名", ritest::Rows(rows)}}));
  for (bool boxButton : {false, true}) {
    SCOPED_TRACE(boxButton ? "the box's button" : "the page's button");
    auto s = Sheet();
    Source(*s, 3);
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* d = qobject_cast<CSetExcelRow*>(w);
        if (!d || !d->isVisible()) continue;
        if (boxButton) d->findChild<QPushButton*>("allRowsButton")->click();
        else d->reject();
      }
    });
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
    auto* note = s->findChild<QLabel*>("rowsLeftOut");
    auto* listAll = s->findChild<QPushButton*>("listAllRowsButton");
    if (!boxButton) {
      EXPECT_EQ(s->Step4()->Model()->rowCount(), 1000);
      EXPECT_FALSE(note->isHidden());
      EXPECT_EQ(note->text().toStdString(), "工作表共有5004行，这里只列出了前1000行，其余4004行不会导入。");
      listAll->click();
    }
    EXPECT_EQ(s->Step4()->Model()->rowCount(), 5004);
    EXPECT_TRUE(note->isHidden());
    EXPECT_TRUE(listAll->isHidden());
    if (boxButton) continue;
    s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
    const int before = Players();
    pf::test::Ui()->Clear();
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Writing) << pf::test::Ui()->LastText();
    WaitDone(*s);
    EXPECT_EQ(Players(), before + 5000);
    EXPECT_NE(s->findChild<QLabel*>("statusText")->text().toStdString().find("成功5000条"), std::string::npos);
  }
}

TEST_F(WizardTest, UnreadableWorkbookIsRefusedByName) {
  const std::string bad = pf::JoinPath(pf::test::MakeTempDir("bad"), "坏.xlsx");
  std::ofstream(bad) << "not a workbook";
  Choose(bad);
  auto s = Sheet();
  Source(*s, 3);
  pf::test::Ui()->Clear();
  s->next();
  // Told where the file was chosen, so that another can be.
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Source);
  EXPECT_NE(pf::test::Ui()->LastText().find(bad), std::string::npos);
  EXPECT_NE(pf::test::Ui()->LastText().find("不是Excel工作簿"), std::string::npos);
  EXPECT_FALSE(s->Step4()->isComplete());
  Choose(ritest::MakeXlsx("好.xlsx", {{"表1", ritest::Rows({{"张三"}})}}));
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
  EXPECT_EQ(s->Step4()->Model()->rowCount(), 1);
}

TEST_F(WizardTest, StartDlxResults) {
  struct Case {
    bool finish;
    int result;
  } cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* s = qobject_cast<CRosterImport_Sheet*>(w);
        if (!s || !s->isVisible()) continue;
        EXPECT_EQ(s->windowTitle(), "导入名单");
        if (!c.finish) {
          s->reject();
          return;
        }
        s->next();
        s->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
        s->next();
        WaitDone(*s);
        s->button(QWizard::FinishButton)->click();
      }
    });
    CRosterImportxd x;
    EXPECT_EQ(x.StartDlx(&dm, path, db.GetConn()), c.result);
  }
}

// A roster as organisers lay it out: a title, a blank row, then headings of
// their own words beside ours (序号, 联系电话), and the people. Ticking all
// leaves out the title and the headings, and only the people come in; a
// name column headed with another field's name is questioned though the
// headings stand below the title.
TEST_F(WizardTest, HeadingAndTitleRowsAreNoEntrants) {
  auto roster = [](const std::string& who) {
    std::vector<std::vector<std::string>> rows = {
        {"2026年团体赛报名表"}, {}, {"序号", "姓名", "性别", "单位", "等级分", "联系电话"}};
    for (int i = 1; i <= 20; ++i)
      rows.push_back({std::to_string(i), who + std::to_string(i), i % 2 ? "男" : "女", "队" + std::to_string(i % 3),
                      std::to_string(1500 + i), "13900000" + std::to_string(100 + i)});
    return rows;
  };
  const struct {
    const char* who;
    std::vector<std::pair<const char*, int>> columns;  // field, column; ticked
  } cases[] = {
      {"甲选手", {{"name", 2}, {"team", 4}, {"sex", 3}, {"rating", 5}, {"phone", 6}}},
      {"乙选手", {{"name", 2}, {"team", 4}}},
      {"丙选手", {}},  // the default columns: the numbers as names, the people as teams
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    Choose(ritest::MakeXlsx("报名表.xlsx", {{"报名", ritest::Rows(roster(c.who))}}));
    auto s = Sheet();
    Source(*s, 3);
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
    for (const auto& [field, column] : c.columns) {
      if (auto* check = s->findChild<QCheckBox*>(QString(field) + "Check")) check->setChecked(true);
      s->findChild<QSpinBox*>(QString(field) + "Column")->setValue(column);
    }
    auto* model = s->Step4()->Model();
    s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
    for (int r = 0; r < model->rowCount(); ++r) EXPECT_EQ(model->Checked(r), r > 2) << "row " << r + 1;
    // Ticked by hand, the title and the headings stay out all the same.
    for (int r = 0; r < 3; ++r) model->SetChecked(r, true);
    const int before = Players();
    pf::test::Ui()->Clear();
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Writing) << pf::test::Ui()->LastText();
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    WaitDone(*s);
    EXPECT_EQ(Players(), before + 20);
    DbValue v;
    db.QueryValue("SELECT count(*) FROM achievement WHERE name IN ('姓名', '序号', '2026年团体赛报名表') "
                  "OR troop IN ('单位', '姓名', '个人', '男', '女')",
                  {}, v);
    EXPECT_EQ(v.AsInt(), 0);
    db.QueryValue("SELECT count(*) FROM achievement WHERE name LIKE ? OR troop LIKE ?",
                  {std::string(c.who) + "%", std::string(c.who) + "%"}, v);
    EXPECT_EQ(v.AsInt(), 20);
  }
  // The first column headed 单位 under the title: the name column is
  // another field's, and the organiser is asked; No keeps the page.
  auto rows = roster("丁选手");
  rows[2] = {"单位", "姓名", "性别"};
  for (size_t i = 3; i < rows.size(); ++i) rows[i] = {"队" + std::to_string(i % 3), "丁选手" + std::to_string(i)};
  Choose(ritest::MakeXlsx("单位在前.xlsx", {{"报名", ritest::Rows(rows)}}));
  auto s = Sheet();
  Source(*s, 3);
  s->next();
  ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
  s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDNO);
  s->next();
  EXPECT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find("“单位”"), std::string::npos) << pf::test::Ui()->LastText();
}

// Entry forms as organisers send them: a title over headings spaced out or
// in words of their own, and headings under a page of notes. Ticking all
// and importing brings in the people and nothing else, the summary counting
// only them.
TEST_F(WizardTest, TitlesNotesAndHeadingsInOtherWordsAreNoEntrants) {
  auto people = [](const std::string& who, int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= n; ++i) rows.push_back({who + std::to_string(i), "队" + std::to_string(i % 2), "1390000" + std::to_string(1000 + i)});
    return rows;
  };
  const struct {
    const char* why;
    std::vector<std::vector<std::string>> top;
    bool phone;
  } cases[] = {
      {"甲", {{"2026年春季赛报名表"}, {"姓 名", "单位"}}, false},
      {"乙", {{"2026年春季赛报名表"}, {"名字", "队伍"}}, false},
      {"丙",
       [] {
         std::vector<std::vector<std::string>> t;
         for (int i = 1; i <= 31; ++i) t.push_back({"说明" + std::to_string(i) + "：报名截止日期以通知为准"});
         t.push_back({});
         t.push_back({"姓名", "单位", "联系电话"});
         return t;
       }(),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<std::vector<std::string>> rows = c.top;
    for (auto& r : people(c.why, 8)) rows.push_back(r);
    Choose(ritest::MakeXlsx("报名表.xlsx", {{"报名", ritest::Rows(rows)}}));
    auto s = Sheet();
    Source(*s, 3);
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
    if (c.phone) {
      s->findChild<QCheckBox*>("phoneCheck")->setChecked(true);
      s->findChild<QSpinBox*>("phoneColumn")->setValue(3);
    }
    auto* model = s->Step4()->Model();
    s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
    for (int r = 0; r < model->rowCount(); ++r)
      EXPECT_EQ(model->Checked(r), r >= int(c.top.size())) << "row " << r + 1;
    for (int r = 0; r < int(c.top.size()); ++r) model->SetChecked(r, true);
    const int before = Players();
    pf::test::Ui()->Clear();
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Writing) << pf::test::Ui()->LastText();
    WaitDone(*s);
    EXPECT_EQ(Players(), before + 8);
    EXPECT_NE(s->findChild<QLabel*>("statusText")->text().toStdString().find("成功8条"), std::string::npos)
        << s->findChild<QLabel*>("statusText")->text().toStdString();
    DbValue v;
    db.QueryValue("SELECT count(*) FROM achievement WHERE iType=0 AND name NOT LIKE ?", {std::string(c.why) + "%"}, v);
    EXPECT_EQ(v.AsInt(), before);
  }
}

// A roster as organisers send it: a title and headings over the list,
// section titles merged across the columns inside it, subtotals, a total,
// a note and the contact below it, and one entrant given without a team,
// in an .xlsx and an .xls. Ticking all takes the people; the rest starts
// unticked with a line saying how many rows and why, and a row ticked by
// hand is taken.
TEST_F(WizardTest, NotesTotalsAndSectionRowsAroundTheListStartUnticked) {
  // P: a person, N: a note or total, S: a section title (merged across the
  // three columns), L: a name alone; T and H the title and the headings.
  std::vector<std::vector<std::string>> rows = {{"2026年个人赛报名表"}, {"姓名", "单位", "性别"}};
  std::vector<std::string> kinds = {"T", "H"};
  for (const char* section : {"男子组", "女子组"}) {
    rows.push_back({section});
    kinds.push_back("S");
    for (int i = 1; i <= 5; ++i) {
      rows.push_back({std::string(section).substr(0, 3) + "选手" + std::to_string(i), "队" + std::to_string(i % 2),
                      section == std::string("男子组") ? "男" : "女"});
      kinds.push_back("P");
    }
    rows.push_back({"小计：5人"});
    kinds.push_back("N");
  }
  rows.push_back({"赵无队"});
  kinds.push_back("L");
  for (const char* note : {"合计：11人", "注：以上共11人，如有变动请联系组委会", "联系人：王老师    电话：13800138000"}) {
    rows.push_back({note});
    kinds.push_back("N");
  }
  const std::string folder = pf::test::MakeTempDir("xl");
  for (const bool xls : {false, true}) {
    SCOPED_TRACE(xls ? ".xls" : ".xlsx");
    const std::string file = pf::JoinPath(folder, xls ? "分组报名表.xls" : "分组报名表.xlsx");
    // Other people in each book: the competition takes each name once.
    auto book = rows;
    for (size_t r = 0; r < book.size(); ++r)
      if (kinds[r] == "P" || kinds[r] == "L") book[r][0] += xls ? "乙" : "甲";
    if (xls) {
      std::vector<std::vector<ritest::XlsCell>> cells;
      for (const auto& row : book) {
        cells.emplace_back();
        for (const std::string& t : row) cells.back().push_back(ritest::TextCell(t));
      }
      ritest::WriteXlsCells(file, "报名", cells);
    } else {
      lxw_workbook* wb = workbook_new(file.c_str());
      lxw_worksheet* ws = workbook_add_worksheet(wb, "报名");
      for (size_t r = 0; r < book.size(); ++r) {
        if (kinds[r] == "S") {
          worksheet_merge_range(ws, lxw_row_t(r), 0, lxw_row_t(r), 2, book[r][0].c_str(), nullptr);
          continue;
        }
        for (size_t c = 0; c < book[r].size(); ++c)
          worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), book[r][c].c_str(), nullptr);
      }
      workbook_close(wb);
    }
    Choose(file);
    auto s = Sheet();
    Source(*s, 3);
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Sheet);
    s->findChild<QCheckBox*>("sexCheck")->setChecked(true);
    s->findChild<QSpinBox*>("sexColumn")->setValue(3);
    auto* model = s->Step4()->Model();
    ASSERT_EQ(model->rowCount(), int(kinds.size()));
    auto* line = s->Step4()->findChild<QLabel*>("rowsUnticked");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isHidden());
    s->Step4()->findChild<QCheckBox*>("selectAllCheck")->setChecked(true);
    int lone = -1;
    for (int r = 0; r < model->rowCount(); ++r) {
      EXPECT_EQ(model->Checked(r), kinds[size_t(r)] == "P") << "row " << r + 1 << " " << model->FieldText(r, ri::kName);
      if (kinds[size_t(r)] == "L") lone = r;
    }
    EXPECT_FALSE(line->isHidden());
    const std::string said = line->text().toStdString();
    EXPECT_NE(said.find("有 8 行没有勾选"), std::string::npos) << said;
    EXPECT_NE(said.find("5 行像是说明或合计"), std::string::npos) << said;
    EXPECT_NE(said.find("3 行只填了姓名一栏"), std::string::npos) << said;
    // The organiser ticks the entrant given without a team.
    model->SetChecked(lone, true);
    const int before = Players();
    pf::test::Ui()->Clear();
    s->next();
    ASSERT_EQ(s->currentId(), CRosterImport_Sheet::Writing) << pf::test::Ui()->LastText();
    WaitDone(*s);
    EXPECT_EQ(Players(), before + 11);
  }
  DbValue v;
  db.QueryValue("SELECT count(*) FROM achievement WHERE iType=0 AND (name LIKE '%组' OR name LIKE '%：%')", {}, v);
  EXPECT_EQ(v.AsInt(), 0);
  db.QueryValue("SELECT count(*) FROM achievement WHERE name LIKE '赵无队%' AND troop='个人'", {}, v);
  EXPECT_EQ(v.AsInt(), 2);
}
