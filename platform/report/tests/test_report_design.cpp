// The designer's view of a laid-out page: where the bands and the grid's
// columns lie, and the line box as it prints.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/folders.h"
#include "platform/report/design.h"
#include "report_test_util.h"
#include "test_support.h"

using namespace rpt;
using namespace rpt::test;

namespace {

// Lays out a one-page report with three bands, a two-column grid and a line box, and compares the
// positions reported to the designer with sums worked out by hand. It then exports the page as a
// picture to see where the line is really drawn, and last sends the report through its template
// text.
TEST(DesignPage, BandsColumnsAndLinesLieWhereThePagePrintsThem) {
  App();
  Report r;
  r.AddSection("PageHeader1", Section::PageHeader)->height = 1;
  Ref<Section> head = r.AddSection("ReportHeader1", Section::ReportHeader);
  head->height = 2;
  Ref<Control> rule = head->AddControl(Control::Line, "rule");
  rule->left = 1;
  rule->top = 1;
  rule->width = 10;
  rule->height = 0.2;
  rule->fontSize = 2;
  r.AddSection("PageFooter1", Section::PageFooter)->height = 1;
  DetailGrid& g = *r.GetDetailGrid();
  g.GetRecordset()->AddField("name", kText);
  g.AddColumn("a", "甲", "name", 4);
  g.AddColumn("b", "乙", "name", 6);
  g.titleSection.height = 0.8;
  g.contentSection.height = 0.6;
  auto sink = std::make_shared<LambdaSink>();
  sink->fetch = [&] {
    Recordset& rs = *r.GetDetailGrid()->GetRecordset();
    for (const char* n : {"甲一", "乙二"}) {
      rs.Append();
      rs.FieldByName("name")->SetAsString(n);
      rs.Post();
    }
  };
  r.ConnectEvents(sink);

  ASSERT_EQ(LaidOutPageCount(r), 1);
  const DesignPage p = DesignPageOf(r, 0);
  EXPECT_DOUBLE_EQ(p.width, 21.0);
  ASSERT_EQ(p.bands.size(), 3u);
  // Sections are numbered in the order they were added. The page header starts at the 1.5 cm
  // margin, the report header below it at 2.5, and the footer ends at the bottom margin, so it
  // starts at 27.2.
  const struct {
    size_t section;
    double y, h;
  } bands[] = {{0, 1.5, 1}, {1, 2.5, 2}, {2, 29.7 - 1.5 - 1, 1}};
  for (const auto& b : bands) {
    // Looked up by section, so the order of the bands does not matter.
    auto it = std::find_if(p.bands.begin(), p.bands.end(), [&](const DesignBand& d) { return d.section == b.section; });
    ASSERT_NE(it, p.bands.end()) << b.section;
    EXPECT_NEAR(it->rect.y, b.y, 1e-9) << b.section;
    EXPECT_NEAR(it->rect.h, b.h, 1e-9) << b.section;
    EXPECT_NEAR(it->rect.x, 1.5, 1e-9);
    EXPECT_NEAR(it->rect.w, 18, 1e-9);
  }
  ASSERT_EQ(p.columns.size(), 2u);
  EXPECT_EQ(p.columns[1].column, 1u);
  // The 10 cm grid sits in the middle of the 18 cm between the margins.
  EXPECT_NEAR(p.columns[0].title.x, 5.5, 1e-9);
  EXPECT_NEAR(p.columns[1].title.x, 9.5, 1e-9);
  EXPECT_NEAR(p.columns[1].title.w, 6, 1e-9);
  EXPECT_NEAR(p.columns[0].title.y, 4.5, 1e-9);
  // The title row starts at 4.5 and is 0.8 high.
  EXPECT_NEAR(p.columns[0].content.y, 5.3, 1e-9);
  // Two records of 0.6 each.
  EXPECT_NEAR(p.columns[0].content.h, 1.2, 1e-9);
  // A page past the last gives an empty result.
  EXPECT_TRUE(DesignPageOf(r, 1).bands.empty());

  // The rule is drawn along the middle of its box, and only there.
  const std::string png = pf::JoinPath(pf::test::MakeTempDir("design"), "page.png");
  ASSERT_TRUE(r.ExportDirect(kExportPng, png));
  QImage img(QString::fromStdString(png));
  ASSERT_FALSE(img.isNull());
  auto dark = [&](double xcm, double ycm) {
    // Centimetres become pixels at 150 dots per inch.
    return qGray(img.pixel(int(xcm / 2.54 * 150), int(ycm / 2.54 * 150))) < 128;
  };
  EXPECT_TRUE(dark(1.5 + 1 + 5, 2.5 + 1 + 0.1));
  EXPECT_TRUE(dark(1.5 + 1 + 9.5, 2.5 + 1 + 0.1));
  // The box ends 0.2 below its top, so 0.4 is beneath it.
  EXPECT_FALSE(dark(1.5 + 1 + 5, 2.5 + 1 + 0.4));
  // The line ends at 12.5 and this point is at 13.
  EXPECT_FALSE(dark(1.5 + 1 + 10.5, 2.5 + 1 + 0.1));

  // The line box survives the template file.
  Report back;
  ASSERT_TRUE(back.LoadFromText(r.SaveToText()));
  EXPECT_EQ(back.SectionByName("ReportHeader1")->ControlByName("rule")->kind, Control::Line);
}

}  // namespace
