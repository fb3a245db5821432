// A damaged report template in the data folder, met the way an organiser
// meets it: a competition from the program's own wizard, a round played,
// the honour certificates from the navigation bar.
#include <QLabel>
#include <cstdlib>
#include <filesystem>

#include "match_day.h"
#include "platform/report/viewer.h"
#include "report/ReportDlgBase.h"
#include "report/ReportEvent.h"
#include "report_actions.h"

namespace {

using namespace md;
namespace fs = std::filesystem;

class ReportTemplateRoadTest : public MatchDayTest {
 protected:
  // What the certificate window showed: its note, its pages, and the text of
  // the PDF an export wrote (empty when it wrote none).
  struct Shown {
    bool opened = false;
    std::string note, pdfText;
    int pages = -1;
    bool exported = false;
  };
  Shown Certificates() {
    Shown s;
    dialogs->On("CReportLyzsDlg", [&](QDialog* d) {
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      s.opened = base != nullptr;
      if (base) {
        if (auto* note = d->findChild<QLabel*>("templateNote"); note && note->isVisibleTo(d))
          s.note = note->text().toStdString();
        s.pages = base->m_pViewer->PageCount();
        s.exported = base->m_pReport->ExportDirect(rpt::kExportPdf, dat + "/证书");
        if (s.exported && !base->m_pReport->LastExportFiles().empty())
          s.pdfText = bars::PdfText(base->m_pReport->LastExportFiles().front());
      }
      d->reject();
    });
    Nav()->OnCommand(ID_REPORT_HONOUR);
    dialogs->Off("CReportLyzsDlg");
    Settle(30);
    return s;
  }
  // Messages shown about a report template, and those of them that refuse
  // an export for want of one.
  static int TemplateMessages(const char* saying = "报表模板") {
    int n = 0;
    for (const auto& m : pf::test::Ui()->Messages())
      n += m.text.find("报表模板") != std::string::npos && m.text.find(saying) != std::string::npos;
    return n;
  }
};

TEST_F(ReportTemplateRoadTest, ADamagedCertificateTemplatePrintsFromTheShippedOneOrNotAtAll) {
  NewCompetition("模板损坏赛");
  AddByHand(Players(4, 2));
  CreateMatch(0);
  QuickResults();
  RegisterReportActions();
  Dm()->ReportSavePath = dat;

  // The certificates once, as shipped; then their template in the data
  // folder cut short, as a full disk or an interrupted copy leaves it.
  const Shown first = Certificates();
  ASSERT_TRUE(first.opened);
  EXPECT_TRUE(first.note.empty()) << first.note;
  ASSERT_GT(first.pages, 0);
  const std::string file = pf::JoinPath(GetDocumentsDir(), "grf/荣誉证书.grf");
  std::string whole;
  ASSERT_TRUE(pf::ReadWholeFile(file, whole));
  ASSERT_TRUE(pf::WriteFileAtomic(file, whole.substr(0, whole.size() / 2)));

  pf::test::Ui()->Clear();
  const Shown fallback = Certificates();
  ASSERT_TRUE(fallback.opened);
  EXPECT_NE(fallback.note.find(file), std::string::npos) << fallback.note;
  EXPECT_NE(fallback.note.find("不是可用的报表模板"), std::string::npos) << fallback.note;
  EXPECT_NE(fallback.note.find(rp::ShippedTemplatePath(file)), std::string::npos) << fallback.note;
  EXPECT_EQ(fallback.pages, first.pages);
  ASSERT_TRUE(fallback.exported);
  for (const char* s : {"模板损坏赛", "选手1", "选手4"})
    EXPECT_NE(fallback.pdfText.find(s), std::string::npos) << s << "\n" << fallback.pdfText;
  // The window says it: no message about the template (the frame's own
  // notice that the event has not ended may come).
  EXPECT_EQ(TemplateMessages(), 0) << pf::test::Ui()->LastText();

  // With no shipped copy to stand in, nothing is shown or exported and the
  // window and the export say why.
  const std::string program = pf::test::MakeTempDir("program");
  const char* was = std::getenv("TAVRIX_PROGRAM_DIR");
  const std::string old = was ? was : "";
  setenv("TAVRIX_PROGRAM_DIR", program.c_str(), 1);
  pf::test::Ui()->Clear();
  const Shown none = Certificates();
  if (was) setenv("TAVRIX_PROGRAM_DIR", old.c_str(), 1);
  else unsetenv("TAVRIX_PROGRAM_DIR");
  ASSERT_TRUE(none.opened);
  EXPECT_NE(none.note.find(file), std::string::npos) << none.note;
  EXPECT_NE(none.note.find("不能预览、打印或导出"), std::string::npos) << none.note;
  EXPECT_EQ(none.pages, 0);
  EXPECT_FALSE(none.exported);
  EXPECT_EQ(TemplateMessages(), 1) << pf::test::Ui()->LastText();
  EXPECT_EQ(TemplateMessages("不能打印或导出"), 1) << pf::test::Ui()->LastText();
  pf::test::Ui()->Clear();
}

}  // namespace
