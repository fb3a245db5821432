// The help topics of the report windows name what the windows show: every
// caption a topic quotes (“…”) is the text of a control of the window it is
// opened from, in both languages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/folders.h"
#include "platform/strings.h"
#include "report/Certificates.h"
#include "report/EntryLists.h"
#include "report/MembersSele.h"
#include "report/NameCards.h"
#include "report/RatingReports.h"
#include "report/ReportBoutDlg.h"
#include "report/ReportDlg.h"
#include "report/ReportMainDlg.h"
#include "report/TeamResults.h"
#include "help_captions.h"
#include "report_fixture.h"

using namespace rptest;

namespace {

// Pairs a help topic with a factory instead of a finished window, because the window must be built
// after the language has been switched.
struct Topic {
  unsigned long id;
  std::function<std::unique_ptr<QWidget>()> window;
};

// The arguments are captured by value, so the factory can run many times after Make has returned.
// Each call builds a new window that the caller owns.
template <class D, class... A>
std::function<std::unique_ptr<QWidget>()> Make(A... args) {
  return [=] { return std::unique_ptr<QWidget>(new D(args...)); };
}

TEST(ReportHelp, EveryQuotedCaptionIsAControlOfItsWindow) {
  App();
  // Several topics may share a window class, and the two name card topics differ only in the flag
  // passed to the constructor.
  const Topic topics[] = {
      {400000001, Make<CMembersSele>(static_cast<CMembersSeleEntry*>(nullptr), static_cast<QWidget*>(nullptr))},
      {400000002, Make<CReportDlg>()},
      {400000003, Make<CReportNameCarDlg>(0, false, static_cast<QWidget*>(nullptr))},
      {400000004, Make<CReportNameListDlg>()},
      {400000005, Make<CReportBoutDlg>()},
      {400000006, Make<CReportNameCarDlg>(0, true, static_cast<QWidget*>(nullptr))},
      {400000007, Make<CReportBoutDlg>()},
      {400000008, Make<CReportCount>(0, static_cast<short>(0), static_cast<QWidget*>(nullptr))},
      {400000009, Make<CReportMainDlg>(static_cast<unsigned char>(0), static_cast<QWidget*>(nullptr))},
      {400000010, Make<CReportMainDlg>(static_cast<unsigned char>(0), static_cast<QWidget*>(nullptr))},
      {400000011, Make<CReportLyzsDlg>()},
      {400000012, Make<CReportTdcjb>()},
  };
  // The language outlives this test, so it is restored at the end. The checks inside the loops are
  // EXPECTs, which let a failing run still reach that line.
  const pf::Lang old = pf::GetLanguage();
  for (pf::Lang lang : {pf::Lang::Simplified, pf::Lang::Traditional}) {
    pf::SetLanguage(lang);
    // Adds up the quotes of all topics in one language. Without the minimum below, topics in which
    // no quote was found would report nothing missing and pass.
    size_t quotes = 0;
    for (const Topic& t : topics) {
      SCOPED_TRACE(std::to_string(t.id) + (lang == pf::Lang::Traditional ? " traditional" : ""));
      // Built anew for each topic and language, and destroyed at the end of the pass.
      const std::unique_ptr<QWidget> window = t.window();
      const QStringList missing = pf::test::CaptionsNotInWindow(t.id, *window, &quotes);
      EXPECT_TRUE(missing.isEmpty()) << "quoted but not in " << window->objectName().toStdString() << ": "
                                     << missing.join(" | ").toStdString() << "\nits captions: "
                                     << pf::test::WindowCaptions(*window).join(" | ").toStdString();
    }
    EXPECT_GE(quotes, 40u);
  }
  pf::SetLanguage(old);
}

}  // namespace
