// The viewer widget offscreen, and previewing and printing through the hooks.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "platform/ui_script.h"
#include "platform/report/report.h"
#include "platform/report/viewer.h"
#include "report_test_util.h"
#include "test_support.h"

using namespace rpt;
using namespace rpt::test;
namespace fs = std::filesystem;

namespace {

// A list of entrants with ids 11, 22, 33.
struct EntrantList {
  std::shared_ptr<Report> r = std::make_shared<Report>();
  std::shared_ptr<LambdaSink> sink = std::make_shared<LambdaSink>();
  EntrantList() {
    App();
    DetailGrid& g = *r->GetDetailGrid();
    g.AddColumn("id", "ID", "id", 2);
    g.AddColumn("name", "姓名", "name", 4);
    sink->init = [this] {
      if (!r->FieldByName("id")) r->GetDetailGrid()->GetRecordset()->AddField("id", kInteger);
      if (!r->FieldByName("name")) r->GetDetailGrid()->GetRecordset()->AddField("name", kText);
    };
    sink->fetch = [this] {
      Recordset& rs = *r->GetDetailGrid()->GetRecordset();
      Ref<Field> id = r->FieldByName("id"), name = r->FieldByName("name");
      for (int i = 1; i <= 3; ++i) {
        rs.Append();
        id->SetAsInteger(11 * i);
        name->SetAsString("选手" + std::to_string(i));
        rs.Post();
      }
    };
    r->ConnectEvents(sink);
  }
};

// Double-clicking a row makes it the current record: "id" reads its value.
TEST(ReportViewer, DoubleClickMakesRowCurrent) {
  EntrantList list;
  ReportViewer viewer;
  viewer.resize(900, 700);
  viewer.Attach(list.r);
  viewer.SetDisplaySetting(1);
  viewer.Start();
  EXPECT_EQ(list.sink->log, "1 2 ");
  EXPECT_EQ(viewer.PageCount(), 1);
  QSignalSpy spy(&viewer, &ReportViewer::DblClick);
  QWidget* pages = viewer.findChild<QWidget*>(ReportViewer::kPages);
  ASSERT_NE(pages, nullptr);

  QRect row2 = viewer.RecordRect(1);
  ASSERT_FALSE(row2.isEmpty());
  QTest::mouseDClick(pages, Qt::LeftButton, Qt::NoModifier, row2.center());
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(list.r->FieldByName("id")->AsInteger(), 22);

  QTest::mouseDClick(pages, Qt::LeftButton, Qt::NoModifier, viewer.RecordRect(2).center());
  EXPECT_EQ(list.r->FieldByName("id")->AsInteger(), 33);
  // Outside every row (the page margin): nothing changes.
  QTest::mouseDClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(row2.left() - 20, row2.top() - 60));
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(list.r->FieldByName("id")->AsInteger(), 33);

  // Zooming keeps rows where the hit test finds them.
  const int width = pages->width();
  viewer.findChild<QToolButton*>(ReportViewer::kZoomInButton)->click();
  EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.25);
  EXPECT_GT(pages->width(), width);
  viewer.SetZoom(2.0);
  QTest::mouseDClick(pages, Qt::LeftButton, Qt::NoModifier, viewer.RecordRect(0).center());
  EXPECT_EQ(list.r->FieldByName("id")->AsInteger(), 11);
}

// Refresh: stop, a new sink in place of the old, start again.
TEST(ReportViewer, RefreshShowsEachRecordOnce) {
  EntrantList list;
  ReportViewer viewer;
  viewer.Attach(list.r);
  viewer.Start();
  viewer.Stop();
  EXPECT_EQ(viewer.PageCount(), 0);
  EXPECT_TRUE(list.r->DisconnectEvents(list.sink->m_dwCookie));
  auto again = std::make_shared<LambdaSink>();
  again->fetch = list.sink->fetch;
  list.r->ConnectEvents(again);
  viewer.Start();
  EXPECT_EQ(list.sink->log, "1 2 ");
  EXPECT_EQ(again->log, "1 2 ");
  EXPECT_EQ(list.r->GetDetailGrid()->GetRecordset()->RecordCount(), 3u);
  EXPECT_FALSE(viewer.RecordRect(2).isEmpty());
  EXPECT_TRUE(viewer.RecordRect(3).isEmpty());

  // An export made past the viewer lays the report out again; the viewer
  // keeps painting the pages it holds.
  ASSERT_TRUE(list.r->ExportDirect(kExportPdf, pf::JoinPath(pf::test::MakeTempDir("past"), "list")));
  viewer.resize(600, 500);
  EXPECT_FALSE(viewer.grab().isNull());
  EXPECT_EQ(viewer.PageCount(), 1);
}

// Preview and print without a viewer go through the hooks; the viewer's
// buttons use the same hooks. Headless, the default hooks open nothing.
TEST(ReportViewer, PrintAndExportGoThroughHooks) {
  EntrantList list;
  EXPECT_FALSE(list.r->PrintPreview());  // default hook, headless: no dialog
  EXPECT_EQ(list.sink->log, "1 2 ");

  int previews = 0;
  std::vector<bool> prints;
  const std::string dir = pf::test::MakeTempDir("hooks");
  PrintHooks test;
  test.preview = [&](Report& r) {
    ++previews;
    return r.PageCount() == 1;
  };
  test.print = [&](Report&, bool dialog) {
    prints.push_back(dialog);
    return true;
  };
  test.chooseExportFile = [&](Report&, ExportOption& o) {
    o.fileName = pf::JoinPath(dir, "chosen");
    return true;
  };
  PrintHooks old = SetPrintHooks(test);
  EXPECT_TRUE(list.r->PrintPreview());
  EXPECT_TRUE(list.r->Print(false));

  ReportViewer viewer;
  viewer.Attach(list.r);
  viewer.Start();
  viewer.findChild<QToolButton*>(ReportViewer::kPrintButton)->click();
  QAction* pdf = viewer.findChild<QAction*>("exportPdf");
  ASSERT_NE(pdf, nullptr);
  pdf->trigger();
  SetPrintHooks(old);

  EXPECT_EQ(previews, 1);
  EXPECT_EQ(prints, (std::vector<bool>{false, true}));
  EXPECT_TRUE(pf::FileExists(pf::JoinPath(dir, "chosen.pdf")));
  EXPECT_NE(PdfText(pf::JoinPath(dir, "chosen.pdf")).find("选手2"), std::string::npos);
}

// Pages that draw nothing are no report: a template left with its
// parameters and fields but no box and no column, or a field box whose
// field is empty, is neither previewed, printed nor exported, each refusal
// says why, and the viewer names the white page instead of counting it.
// Boxes with texts and rules that lie off the paper draw nothing either.
// The same report with one text to print goes through every path; where
// the text only starts off the page's edge, the printed forms are refused.
TEST(ReportViewer, PagesThatDrawNothingAreNeitherShownNorWritten) {
  App();
  struct Case {
    const char* name;
    bool fieldBox;  // a field box whose field is empty
    bool text;      // a box with a text
    double dx = 0, dy = 0;  // where the text and a rule are moved
    bool blank = !text;
  } cases[] = {{"bare", false, false},
               {"empty-field", true, false},
               {"with-text", false, true},
               {"40cm-right", false, true, 40, 0, true},
               {"35cm-down", false, true, 0, 35, true},
               {"left-of-the-paper", false, true, -30, 0, true},
               {"above-the-paper", false, true, 0, -40, true},
               {"over-the-left-edge", false, true, -3.5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = std::make_shared<Report>();
    r->AddParameter("标题", kText)->SetAsString("");
    r->GetDetailGrid()->GetRecordset()->AddField("name", kText);
    Ref<Section> head = r->AddSection("ReportHeader1", Section::ReportHeader);
    if (c.fieldBox) head->AddControl(Control::FieldBox, "who")->dataName = "name";
    if (c.text) {
      Ref<Control> title = head->AddControl(Control::Text, "title");
      title->text = "全国象棋公开赛";
      title->width = 8;
      title->left += c.dx, title->top += c.dy;
      if (c.dx != 0 || c.dy != 0) {
        Ref<Control> rule = head->AddControl(Control::Line, "rule");
        rule->left += c.dx, rule->top += c.dy;
        rule->height = 0;
      }
    }
    const bool blank = c.blank;
    EXPECT_EQ(r->DrawsNothing(), blank);

    int previews = 0, prints = 0;
    PrintHooks test;
    test.preview = [&](Report&) { return ++previews > 0; };
    test.print = [&](Report&, bool) { return ++prints > 0; };
    PrintHooks old = SetPrintHooks(test);
    pf::test::Ui()->Clear();
    // A text over the edge would lose what lies past it: the printed forms
    // are refused, naming it; the spreadsheet and the document hold it.
    const bool cut = !blank && c.dx < 0;
    EXPECT_EQ(r->PrintPreview(), !blank && !cut);
    EXPECT_EQ(r->Print(false), !blank && !cut);
    const std::string dir = pf::test::MakeTempDir(std::string("blank-") + c.name);
    for (int kind : {kExportXlsx, kExportOdt, kExportPdf, kExportPng}) {
      SCOPED_TRACE(kind);
      const bool written = !blank && !(cut && (kind == kExportPdf || kind == kExportPng));
      EXPECT_EQ(r->ExportDirect(kind, pf::JoinPath(dir, "sheet")), written);
      EXPECT_EQ(r->LastExportFiles().empty(), !written);
    }
    if (cut) {
      EXPECT_EQ(previews + prints, 0);
      ASSERT_EQ(pf::test::Ui()->Count(), 4u);
      EXPECT_NE(pf::test::Ui()->LastText().find("title, rule"), std::string::npos) << pf::test::Ui()->LastText();
    } else if (blank) {
      EXPECT_TRUE(fs::is_empty(dir));
      EXPECT_EQ(previews + prints, 0);
      // One word for each of the six refusals.
      ASSERT_EQ(pf::test::Ui()->Count(), 6u);
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(70361));
    } else {
      EXPECT_EQ(previews + prints, 2);
      EXPECT_EQ(pf::test::Ui()->Count(), 0u);
      EXPECT_NE(PdfText(pf::JoinPath(dir, "sheet.pdf")).find("全国象棋公开赛"), std::string::npos);
    }

    ReportViewer viewer;
    viewer.Attach(r);
    viewer.Start();
    const QString label = viewer.findChild<QLabel*>(ReportViewer::kPageLabel)->text();
    EXPECT_EQ(label.toStdString(), blank ? pf::LoadStr(70362) : pf::Format(pf::LoadStr(63711).c_str(), 1));
    EXPECT_EQ(viewer.findChild<QToolButton*>(ReportViewer::kPrintButton)->isEnabled(), !blank);
    EXPECT_EQ(viewer.findChild<QToolButton*>(ReportViewer::kExportButton)->isEnabled(), !blank);
    SetPrintHooks(old);
  }
}

// A table with its titles and no row prints, and the viewer says it holds
// no record; with a row it says only its pages.
TEST(ReportViewer, ATableWithoutRowsSaysSo) {
  App();
  for (int rows : {0, 1}) {
    SCOPED_TRACE(rows);
    auto r = std::make_shared<Report>();
    Ref<Section> head = r->AddSection("ReportHeader1", Section::ReportHeader);
    head->AddControl(Control::Text, "title")->text = "参赛名单";
    r->GetDetailGrid()->GetRecordset()->AddField("name", kText);
    r->GetDetailGrid()->AddColumn("name", "姓名", "name", 3);
    auto sink = std::make_shared<LambdaSink>();
    sink->fetch = [&] {
      for (int i = 0; i < rows; ++i) {
        r->GetDetailGrid()->GetRecordset()->Append();
        r->FieldByName("name")->SetAsString("张三");
        r->GetDetailGrid()->GetRecordset()->Post();
      }
    };
    r->ConnectEvents(sink);
    ReportViewer viewer;
    viewer.Attach(r);
    viewer.Start();
    const std::string label = viewer.findChild<QLabel*>(ReportViewer::kPageLabel)->text().toStdString();
    const std::string pages = pf::Format(pf::LoadStr(63711).c_str(), 1);
    EXPECT_EQ(label, rows ? pages : pages + pf::LoadStr(71064));
    EXPECT_TRUE(viewer.findChild<QToolButton*>(ReportViewer::kPrintButton)->isEnabled());
    viewer.Attach(nullptr);
  }
}

}  // namespace
