// Printed sheets of competitions the wizard made, read back from the PDFs
// their dialogs export: a knockout's scored sit-outs on the results sheet
// and the points cards.
#include "match_day.h"

#include <QPointer>
#include <cstdlib>
#include <sstream>

#include "commands.h"
#include "datastore/DateBise.h"
#include "pdf_text.h"
#include "platform/format.h"
#include "platform/report/report.h"
#include "report/ReportDlgBase.h"
#include "report_actions.h"

namespace {

using namespace md;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

class SheetsRoadTest : public MatchDayTest {
 protected:
  void SetUp() override {
    MatchDayTest::SetUp();
    RegisterReportActions();
  }
  // The PDF a report dialog of a navigation-bar command exports, read laid
  // out in lines; `dialog` is the dialog's object name.
  // `field` (when given) takes, per start number, what its first record
  // holds in that field.
  std::vector<std::string> PrintedLines(int command, const char* dialog, const char* field = nullptr,
                                        std::map<int, std::string>* values = nullptr) {
    const std::string out = pf::test::MakeTempDir("sheet");
    std::vector<std::string> lines;
    bool shown = false;
    dialogs->On(dialog, [&](QDialog* d) {
      shown = true;
      auto* base = dynamic_cast<CReportDlgBase*>(d);
      if (base && base->m_pReport && base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/sheet") &&
          !base->m_pReport->LastExportFiles().empty()) {
        std::istringstream in(pf::test::PdfText(base->m_pReport->LastExportFiles().front(), true));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
      }
      if (base && base->m_pReport && field && values) {
        rpt::Report& r = *base->m_pReport;
        const auto number = r.FieldByName("number"), f = r.FieldByName(field);
        const auto& set = *r.GetDetailGrid()->recordset;
        for (size_t i = 0; number && f && i < set.RecordCount(); ++i) {
          const auto& rec = set.RecordAt(i);
          if (number->Index() >= rec.size() || f->Index() >= rec.size()) continue;
          const int n = std::atoi(number->Display(rec[number->Index()]).c_str());
          if (!values->count(n)) (*values)[n] = f->Display(rec[f->Index()]);
        }
      }
      d->reject();
    });
    Nav()->OnCommand(command);
    dialogs->Off(dialog);
    Settle(10);
    EXPECT_TRUE(shown) << dialog;
    return lines;
  }
  // The start numbers of the entrants the file holds a scored round-1
  // sit-out for: a record without a table that won.
  std::set<int> SitOuts() {
    std::set<int> out;
    DbRecordset rs;
    EXPECT_TRUE(Dm()->pDateBise->ExctSql("SELECT a.number, r.rival FROM Rival r JOIN achievement a ON a.id=r.playid "
                                         "WHERE r.Bout=1 AND r.Seat<1 AND r.result=1",
                                         {}, rs));
    for (bool more = rs.MoveFirst(); more && !rs.IsEOF(); more = rs.MoveNext()) {
      out.insert(rs.Value(0).AsInt(0));
      EXPECT_EQ(rs.Value(1).AsInt(-1), 0) << "a knockout sit-out is stored as no game";
    }
    return out;
  }
};

// A double knockout of six: two entrants sit round 1 out and are scored a
// win. The results sheet prints their "+2" in round 1 and the points cards
// say "轮空" with the points, as the total counts them.
TEST_F(SheetsRoadTest, AKnockoutsScoredSitOutsPrint) {
  NewCompetition("双败赛");
  AddByHand(Players(6, 3));
  CreateMatch(4);
  ASSERT_EQ(Group()->doneBout, 0);
  const std::set<int> byes = SitOuts();
  ASSERT_EQ(byes.size(), 2u);
  std::map<int, player*> numbered;
  for (player* p = Dm()->PlayerHead; p; p = p->next) numbered[p->number] = p;

  const std::vector<std::string> results = PrintedLines(ID_REPORT_RESULTS, "CReportMainDlg");
  ASSERT_FALSE(results.empty());
  for (int n : byes) {
    player* p = numbered.at(n);
    SCOPED_TRACE(p->name);
    bool found = false;
    for (const std::string& line : results) {
      const std::vector<std::string> w = Words(line);
      const auto name = std::find(w.begin(), w.end(), p->name);
      if (name == w.end()) continue;
      found = true;
      ASSERT_LT(name + 1, w.end()) << line;
      EXPECT_EQ(name[1], "+2") << line;
    }
    EXPECT_TRUE(found);
  }

  const std::vector<std::string> cards = PrintedLines(ID_REPORT_JFCAR, "CReportNameCarDlg");
  ASSERT_FALSE(cards.empty());
  int byeLines = 0;
  for (const std::string& line : cards)
    if (line.find("轮空") != std::string::npos) {
      ++byeLines;
      EXPECT_NE(line.find("+2"), std::string::npos) << line;
    }
  EXPECT_EQ(byeLines, 2);

  // The ranking sheet of the knockout under way counts each entrant's
  // points so far: the sit-outs' 2, the others' none yet.
  std::map<int, std::string> points;
  const std::vector<std::string> ranking = PrintedLines(ID_REPORT_RANKING, "CReportMainDlg", "integral", &points);
  ASSERT_FALSE(ranking.empty());
  for (const auto& [n, p] : numbered) {
    SCOPED_TRACE(p->name);
    ASSERT_TRUE(points.count(n));
    const int stored = Scalar("SELECT TOTAL(r.score) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.number=? "
                              "AND r.result IN (1,2,3)",
                              {n});
    EXPECT_EQ(points.at(n), pf::Format("%g", double(stored)));
    EXPECT_EQ(stored, byes.count(n) ? 2 : 0);
  }
}

}  // namespace
