// The template designer reached the way an organiser reaches it: the score
// cards from the navigation bar, their "报表设计" button, a column added and
// saved, the cards rebuilt and exported.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "bars_support.h"
#include "report/ReportBoutDlg.h"
#include "report/ReportDesignCanvas.h"
#include "report/ReportDesignDlg.h"
#include "report_actions.h"

using namespace bars;

namespace {

// The test drives two nested modal windows from the frame down to the exported PDF. A handler
// registered for the score cards registers a second one for the designer before pressing the
// button that opens it, because the code after such a press waits until the window closes. The
// handlers leave their findings in captured locals, judged once the navigation command has
// returned. The same new column is then looked for in the PDF text and in the template reloaded
// from its file.
class ReportDesignFromFrame : public BarsTest {};

TEST_F(ReportDesignFromFrame, ScoreCardsDesignedFromTheirDialogExportTheNewColumn) {
  me::fixture::GroupSpec g;
  g.name = "男子组";
  g.Bout = 5;
  g.doneBout = 1;
  me::fixture::EntrantsSpec e;
  e.players = 8;
  e.teams = 2;
  e.rounds = 2;
  ASSERT_TRUE(MakeGroupFile(dat + "/设计.kvex", g, e));
  ASSERT_TRUE(Open(dat + "/设计.kvex"));
  RegisterReportActions();
  Dm()->ReportSavePath = dat;

  bool designed = false;
  std::string pdf, text, templatePath;
  WhenShown("CReportBoutDlg", [&](QDialog* d) {
    auto* cards = static_cast<CReportBoutDlg*>(d);
    templatePath = cards->m_sTemplatePath;
    WhenShown("CReportDesignDlg", [&](QDialog* dd) {
      auto* designer = static_cast<CReportDesignDlg*>(dd);
      CReportDesignCanvas* canvas = designer->Canvas();
      // The designer gets column 0 selected before a column is added; the new one is later found
      // at index 1, right after it.
      QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                        canvas->ItemRect({CReportDesignModel::kColumn, -1, 0}).center());
      designer->findChild<QPushButton*>("addColumn")->click();
      auto* field = designer->findChild<QComboBox*>("propField");
      const int team = field->findText("团队");
      if (team >= 0) {
        field->setCurrentIndex(team);
        // Qt emits activated and editingFinished for user input, not for setCurrentIndex or
        // setText, so both signals are sent by hand to make the designer take the values.
        emit field->activated(team);
      }
      auto* title = designer->findChild<QLineEdit*>("propText");
      title->setText("参赛单位");
      emit title->editingFinished();
      designer->findChild<QPushButton*>("designerSave")->click();
      designed = team >= 0;
      designer->close();
    });
    cards->findChild<QPushButton*>("button1033")->click();
    // The export runs after the designer has closed, so the PDF shows the cards as rebuilt from
    // the saved template.
    if (cards->m_pReport->ExportDirect(rpt::kExportPdf, "ignored") && !cards->m_pReport->LastExportFiles().empty())
      pdf = cards->m_pReport->LastExportFiles()[0];
    d->reject();
  });
  Nav()->OnCommand(ID_REPORT_DJJFK);
  Settle(30);
  ASSERT_TRUE(designed);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  ASSERT_FALSE(pdf.empty());
  text = PdfText(pdf);
  EXPECT_NE(text.find("参赛单位"), std::string::npos) << text;
  EXPECT_NE(text.find("队1"), std::string::npos) << text;
  // The template in the data folder keeps the column for the next time.
  rpt::Report back;
  ASSERT_TRUE(back.LoadFromFile(templatePath));
  EXPECT_EQ(back.GetDetailGrid()->columns.at(1)->title, "参赛单位");
  EXPECT_EQ(back.GetDetailGrid()->columns.at(1)->dataField, "团队");
}

}  // namespace
