// The template designer opened on a standings table whose grid the report
// builds itself from its options: the page shows that grid as it prints,
// and its columns are listed but not offered for editing, with a word
// saying why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "platform/report/design.h"
#include "report/ReportDesignCanvas.h"
#include "designer_support.h"
#include "report/ReportDesignDlg.h"
#include "report/ReportDesignModel.h"
#include "report/ReportMainDlg.h"
#include "standings_support.h"
#include "test_support.h"

using namespace rptest;
using namespace sttest;
using Sel = CReportDesignModel::Selection;

namespace {

std::vector<std::string> Titles(const rpt::DetailGrid& g) {
  std::vector<std::string> v;
  for (const auto& c : g.columns) v.push_back(c->title);
  return v;
}

TEST(StandingsDesignTest, CodeBuiltGridsShowAsPrintedAndAreNotOffered) {
  App();
  const struct {
    const char* what;
    short bpType;
    int results;
  } cases[] = {{"results table", 0, 1}, {"cross table", 1, 1}, {"ranking table", 2, 0}, {"card pairs", 6, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    pf::test::Ui()->Clear();
    Competition c("全国象棋赛", "男子组");
    c.AddPlayers(6);
    c.dm.PlayerSum = 6;
    if (k.bpType == 6) {
      c.AddTeam("东", 1, 2);
      c.AddTeam("西", 2, 2);
    }
    c.g->BpType = k.bpType;
    c.g->Bout = 5;
    c.g->doneBout = 2;
    for (int round = 1; round <= 2; ++round)
      for (int t = 0; t < 3; ++t) Game(Num(c, 2 * t + 1), Num(c, 2 * t + 2), round, t + 1, round % 2 ? 2.f : 0.f, round % 2 ? 0.f : 2.f);
    for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = p->number;
    const std::string out = pf::test::MakeTempDir("design_pdf");
    std::filesystem::create_directories(c.dm.ReportSavePath);

    CReportMainDlg dlg(0);
    dlg.m_pDataSever = &c.dm;
    dlg.m_bResults = k.results;
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_TRUE(dlg.m_pReport->GetDetailGrid()->ColumnsBuiltByReport());
    const std::vector<std::string> printed = Titles(*dlg.m_pReport->GetDetailGrid());
    ASSERT_FALSE(printed.empty());
    ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, out + "/report"));
    const std::string reportText = PdfText(dlg.m_pReport->LastExportFiles().at(0));
    const std::string templateBytes = FileBytes(dlg.m_sTemplatePath);
    ASSERT_FALSE(templateBytes.empty());

    const bool seen = DriveDesigner([&] { dlg.findChild<QPushButton*>("button1033")->click(); },
                                    [&](CReportDesignDlg& d) {
      CReportDesignModel& m = *d.Model();
      EXPECT_TRUE(m.GridBuiltByReport());
      // The page carries the grid as the report printed it.
      rpt::Report& page = m.Preview();
      EXPECT_EQ(Titles(*page.GetDetailGrid()), printed);
      EXPECT_FALSE(rpt::DesignPageOf(page, 0).columns.empty());
      ASSERT_TRUE(page.ExportDirect(rpt::kExportPdf, out + "/design"));
      EXPECT_EQ(PdfText(page.LastExportFiles().at(0)), reportText);

      // The word saying why, and no column command offered.
      auto* note = d.findChild<QLabel*>("gridNote");
      ASSERT_NE(note, nullptr);
      EXPECT_TRUE(note->isVisibleTo(&d));
      EXPECT_NE(note->text().toStdString().find("选项"), std::string::npos);
      EXPECT_FALSE(d.findChild<QPushButton*>("addColumn")->isEnabled());
      EXPECT_EQ(m.AddColumn("姓名"), Sel{});
      EXPECT_FALSE(m.Valid({CReportDesignModel::kColumn, -1, 0}));
      EXPECT_FALSE(m.SetColumnWidth(0, 5));
      EXPECT_FALSE(m.MoveColumn(0, 1));

      // The outline lists the printed columns, for reading only.
      QTreeWidgetItem* columns = d.m_pDesigner->topLevelItem(1);
      ASSERT_NE(columns, nullptr);
      ASSERT_EQ(columns->childCount(), int(printed.size()));
      for (int i = 0; i < columns->childCount(); ++i) {
        EXPECT_EQ(columns->child(i)->text(1).toStdString(), printed[size_t(i)]);
        EXPECT_FALSE(columns->child(i)->flags() & Qt::ItemIsEditable);
      }

      // A click on the grid selects nothing; the header stays editable.
      const rpt::DesignPage laid = rpt::DesignPageOf(page, 0);
      const rpt::DesignRect cell = laid.columns.front().title;
      const double px = d.Canvas()->Zoom() * 96 / 2.54;
      const QPoint at(CReportDesignCanvas::kMargin + int((cell.x + cell.w / 2) * px),
                      CReportDesignCanvas::kMargin + int((cell.y + cell.h / 2) * px));
      QTest::mouseClick(d.Canvas(), Qt::LeftButton, Qt::NoModifier, at);
      EXPECT_EQ(d.Canvas()->Selected(), Sel{});
      EXPECT_TRUE(d.findChild<QPushButton*>("addText")->isEnabled());
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(FileBytes(dlg.m_sTemplatePath), templateBytes);
    EXPECT_EQ(Titles(*dlg.m_pReport->GetDetailGrid()), printed);
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
    dlg.done(0);
  }
}

// A report whose grid is the template's keeps its columns editable.
TEST(StandingsDesignTest, TemplateGridsStayEditable) {
  App();
  rpt::Report r;
  ASSERT_TRUE(r.LoadFromFile(pf::JoinPath(GetProgramDir(), "grf/桌号卡.grf")));
  EXPECT_FALSE(r.GetDetailGrid()->ColumnsBuiltByReport());
  r.GetDetailGrid()->RemoveAllColumns();
  EXPECT_TRUE(r.GetDetailGrid()->ColumnsBuiltByReport());
  // A template loaded again is the template's once more.
  ASSERT_TRUE(r.LoadFromFile(pf::JoinPath(GetProgramDir(), "grf/桌号卡.grf")));
  EXPECT_FALSE(r.GetDetailGrid()->ColumnsBuiltByReport());
  CReportDesignModel m;
  m.TakeSample(r);
  EXPECT_FALSE(m.GridBuiltByReport());
}

}  // namespace
