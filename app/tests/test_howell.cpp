// A card-game pairs event by a Howell movement, as an organiser runs it: the
// competition made by the new-competition wizard, ten pairs, the match
// created from the team roster through the movement dialog, three rounds of
// deals entered table by table in the deals dialog, each round closed, then
// the standings and the score cards printed and read back from their PDFs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "bars_support.h"
#include "commands.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "eventsetup/NewCompete.h"
#include "library_engines.h"
#include "match_creation.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/format.h"
#include "report/ReportBoutDlg.h"
#include "platform/report/report.h"
#include "report/ReportMainDlg.h"
#include "report_actions.h"

namespace fs = std::filesystem;
using bars::Settle;

namespace {

std::string PdfText(const std::string& pdf) {
  const std::string out = pdf + ".txt";
  if (std::system(("pdftotext -enc UTF-8 '" + pdf + "' '" + out + "'").c_str()) != 0) return {};
  std::string text;
  pf::ReadWholeFile(out, text);
  std::string packed;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') packed += c;
  return packed;
}

class HowellEvent : public bars::BarsTest {
 protected:
  void TearDown() override {
    SetMatchEngines(nullptr);
    BarsTest::TearDown();
  }

  // The wizard's competition of one Howell group of pairs, filled with ten
  // pairs of two players each.
  std::string MakeEvent() {
    const std::string folder = pf::test::MakeTempDir("howell");
    CNewCompete_Sheet sheet(nullptr, std::string("创建赛事"));
    NewCompeteData& d = sheet.Data();
    d.step1.title = "桥牌双人赛";
    d.step1.folder = folder;
    d.step1.partner[0] = "主办方";
    d.step1.linkMan = "张";
    d.step1.contact = "1";
    d.match.BpType = 6;
    d.match.BsType = 1;
    d.match.ToopType = 1;
    d.match.iThs = 2;
    d.match.eventType = 6;
    d.match.pkScore = 2;  // three deals a round
    EXPECT_TRUE(sheet.Save()) << pf::test::Ui()->LastText();
    const std::string path = sheet.FilePath();
    CDateBise db;
    EXPECT_EQ(db.OpenMDB(path), 1);
    DbValue id;
    db.QueryValue("SELECT id FROM [Group]", {}, id);
    me::fixture::EntrantsSpec e;
    e.players = 20;
    e.teams = 10;
    e.teamRecords = true;
    EXPECT_FALSE(me::fixture::AddEntrants(db, id.AsInt(0), e).empty());
    db.CloseMDB(true);
    return path;
  }

  int Scalar(const std::string& sql, const DbParams& params = {}) {
    DbValue v;
    Dm()->pDateBise->QueryValue(sql, params, v);
    return v.AsInt(-1);
  }

  // Every table of the shown round through the deals dialog: the side of
  // the lower start number wins each deal by one to three levels.
  int EnterDeals(CIntegralView* board) {
    CArrangPlay& r = board->Renderer();
    int tables = 0;
    for (int number = 1; DeskItem* d = r.DeskByNumber(number); ++number) {
      if (!d->SeatPlayer(0) || !d->SeatPlayer(1) || r.seats.empty()) continue;
      board->SetSeleDisk(number);
      Settle(5);
      const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(board->viewport(), &move);
      const int winner = d->SeatPlayer(0)->number < d->SeatPlayer(1)->number ? 1 : 2;
      bool done = false;
      QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CPkRepeatSultsDlg*>(QApplication::activeModalWidget());
        if (!dlg) {
          if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
          return;
        }
        for (int row = 0;; ++row) {
          auto* w = dlg->findChild<QComboBox*>(QString("winner%1").arg(row));
          auto* l = dlg->findChild<QComboBox*>(QString("levels%1").arg(row));
          if (!w || !l) break;
          w->setCurrentIndex(winner);
          l->setCurrentIndex(row % 3 + 1);
        }
        dlg->findChild<QPushButton*>("1")->click();
        done = dlg->result() == QDialog::Accepted;
      });
      board->OnCommand(ID_BOARD_DRAW);
      if (done) ++tables;
    }
    return tables;
  }
};

TEST_F(HowellEvent, TenPairsPlayThreeRoundsAndTheirStandingsAndCardsPrint) {
  const std::string path = MakeEvent();
  ASSERT_TRUE(pf::FileExists(path));
  ASSERT_TRUE(Open(path));
  ASSERT_NE(Group(), nullptr);
  ASSERT_EQ(Group()->BpType, 6);
  SetMatchEngines(CreateLibraryEngines());
  RegisterReportActions();
  pf::test::Ui()->SetNextAnswer(IDNO);  // not published now

  CMainFrame& f = Frame();
  f.OnSwitchPane(0, 11);
  Settle(30);
  ASSERT_EQ(f.RightPaneKind(), PaneKind::TroopList);
  bool movement = false;
  QPointer<QTimer> watch = bars::WhenShown("CCreatePkGameSele", [&](QDialog* d) {
    movement = true;
    EXPECT_EQ(d->findChild<QComboBox*>("boards")->currentIndex(), 2);
    d->accept();
  });
  f.RightPane()->findChild<QPushButton*>("createMatchButton")->click();
  Settle(100);
  if (watch) delete watch.data();
  ASSERT_TRUE(movement) << "the movement dialog did not open: " << pf::test::Ui()->LastText() << " doneBout "
                        << Group()->doneBout << " teams " << Dm()->TroopSum;
  const int id = Group()->id;
  EXPECT_EQ(Scalar("SELECT Bout FROM [Group] WHERE id=?", {id}), 9);  // ten pairs: nine rounds
  EXPECT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Rival r JOIN achievement a ON a.id=r.playid WHERE a.iType=1 AND "
                   "a.[Group]=? AND r.Bout=1 AND r.Seat>0",
                   {id}),
            10);
  ASSERT_EQ(f.RightPaneKind(), PaneKind::CycleBoutSele);
  auto* view = qobject_cast<CCycleBoutSeleBiew*>(f.RightPane());
  ASSERT_NE(view, nullptr);

  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(EnterDeals(view->Board()), 5) << "round " << round;
    view->findChild<QPushButton*>("1093")->click();
    Settle(50);
    ASSERT_EQ(Scalar("SELECT doneBout FROM [Group] WHERE id=?", {id}), round) << pf::test::Ui()->LastText();
  }
  // Three deals a table were stored for each of the three rounds.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT r.Bout) FROM RivalScore s JOIN Rival r ON r.id=s.RivalId JOIN "
                   "achievement a ON a.id=r.playid WHERE a.[Group]=?",
                   {id}),
            3);
  // The match points of the three rounds tell the pairs apart.
  std::set<float> points;
  for (player* t = Dm()->TroopHead; t; t = t->next) {
    float sum = 0.0f;
    for (int n = 1; n <= 3; ++n)
      if (const Rival* r = t->FindRival(n)) sum += r->score + r->jf;
    points.insert(sum);
  }
  EXPECT_GT(points.size(), 1u);

  // The standings and the score cards, printed to PDF and read back.
  const std::string out = pf::test::MakeTempDir("howell_pdf");
  auto print = [&](int command, const std::string& name) {
    std::string text;
    QPointer<QTimer> t = bars::WhenShown(command == ID_REPORT_RANKING ? "CReportMainDlg" : "CReportBoutDlg",
                                [&](QDialog* d) {
                                  auto* base = dynamic_cast<CReportDlgBase*>(d);
                                  if (base && base->m_pReport &&
                                      base->m_pReport->ExportDirect(rpt::kExportPdf, out + "/" + name) &&
                                      !base->m_pReport->LastExportFiles().empty())
                                    text = PdfText(base->m_pReport->LastExportFiles().front());
                                  d->reject();
                                });
    CommandContext c;
    c.dm = Dm();
    c.db = Dm()->pDateBise;
    c.parent = &f;
    RunCommandAction(command, c);
    if (t) delete t.data();
    return text;
  };
  const std::string standings = print(ID_REPORT_RANKING, "standings");
  ASSERT_FALSE(standings.empty());
  for (int team = 1; team <= 10; ++team) EXPECT_NE(standings.find(pf::Format("队%d", team)), std::string::npos) << team;
  const std::string cards = print(ID_REPORT_DJJFK, "cards");
  ASSERT_FALSE(cards.empty());
  EXPECT_NE(cards.find("队"), std::string::npos) << cards.substr(0, 300);
}

}  // namespace
