// The help topics of the report windows name what the windows show: every
// caption a topic quotes (“…”) is the text of a control of the window it is
// opened from, in both languages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "matchedit/HelpWindow.h"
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
#include "report_fixture.h"

using namespace rptest;

namespace {

// A caption as a topic quotes it: without the accelerator mark, the colon or
// the dots after a label.
QString Plain(QString s) {
  s.remove('&');
  s = s.trimmed();
  while (s.endsWith(':') || s.endsWith(QChar(0xFF1A)) || s.endsWith('.')) s.chop(1);
  return s.trimmed();
}

// Every text the window shows on a control: buttons, labels, group titles,
// list entries and menu commands, and its title.
QStringList Captions(const QWidget& w) {
  QStringList out{Plain(w.windowTitle())};
  for (QObject* o : w.findChildren<QObject*>()) {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) out << Plain(b->text());
    else if (auto* l = qobject_cast<QLabel*>(o)) out << Plain(l->text());
    else if (auto* g = qobject_cast<QGroupBox*>(o)) out << Plain(g->title());
    else if (auto* a = qobject_cast<QAction*>(o)) out << Plain(a->text());
    else if (auto* c = qobject_cast<QComboBox*>(o))
      for (int i = 0; i < c->count(); ++i) out << Plain(c->itemText(i));
  }
  return out;
}

// The captions a topic quotes, the related-topics list left out.
QStringList Quoted(const std::string& html) {
  QString body = QString::fromStdString(html);
  const qsizetype related = body.indexOf(QString::fromUtf8("<h2>相关主题</h2>"));
  const qsizetype relatedTc = body.indexOf(QString::fromUtf8("<h2>相關主題</h2>"));
  if (related >= 0) body.truncate(related);
  else if (relatedTc >= 0) body.truncate(relatedTc);
  QStringList out;
  static const QRegularExpression quote(QString::fromUtf8("“([^”]+)”"));
  for (auto it = quote.globalMatch(body); it.hasNext();) out << Plain(it.next().captured(1));
  return out;
}

struct Topic {
  unsigned long id;
  std::function<std::unique_ptr<QWidget>()> window;
};

template <class D, class... A>
std::function<std::unique_ptr<QWidget>()> Make(A... args) {
  return [=] { return std::unique_ptr<QWidget>(new D(args...)); };
}

TEST(ReportHelp, EveryQuotedCaptionIsAControlOfItsWindow) {
  App();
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
  const pf::Lang old = pf::GetLanguage();
  for (pf::Lang lang : {pf::Lang::Simplified, pf::Lang::Traditional}) {
    pf::SetLanguage(lang);
    const std::string folder = help::TopicFolder(pf::JoinPath(GetProgramDir(), "kvexpr.chm"));
    size_t quotes = 0;
    for (const Topic& t : topics) {
      SCOPED_TRACE(std::to_string(t.id) + (lang == pf::Lang::Traditional ? " traditional" : ""));
      std::string html;
      ASSERT_TRUE(pf::ReadWholeFile(help::TopicFile(folder, t.id), html));
      const std::unique_ptr<QWidget> window = t.window();
      const QStringList captions = Captions(*window);
      for (const QString& q : Quoted(html)) {
        ++quotes;
        EXPECT_TRUE(captions.contains(q)) << "“" << q.toStdString() << "” is not a caption of "
                                          << window->objectName().toStdString() << ": "
                                          << captions.join(" | ").toStdString();
      }
    }
    EXPECT_GE(quotes, 40u);
  }
  pf::SetLanguage(old);
}

}  // namespace
