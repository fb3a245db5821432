#pragma once
// A card-game pairs event by a Howell movement, made by the program's own
// wizard and driven on its round board as an organiser drives it: the match
// created from the roster, tables picked under the mouse, deals entered in
// the deals dialog.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bars_support.h"
#include "cycle_bout_view.h"
#include "datastore/DateBise.h"
#include "eventsetup/NewCompete.h"
#include "library_engines.h"
#include "matchedit/ResultDialogs.h"
#include "matchedit/fixture.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"

namespace howell {

// The words of the line of a layout text that holds `word` as a word.
inline std::vector<std::string> LineWords(const std::string& text, const std::string& word) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (std::find(words.begin(), words.end(), word) != words.end()) return words;
  }
  return {};
}

// The wizard's competition `title` of one Howell group of pairs, three
// deals a round, filled with `pairs` pairs of two players each; with
// `secondGroup` a second group, not started, to switch to.
inline std::string MakeHowellEvent(int pairs = 10, bool secondGroup = false,
                                   const std::string& title = "桥牌双人赛") {
  const std::string folder = pf::test::MakeTempDir("howell");
  CNewCompete_Sheet sheet(nullptr, std::string("创建赛事"));
  NewCompeteData& d = sheet.Data();
  d.step1.title = title;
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
  e.players = 2 * pairs;
  e.teams = pairs;
  e.teamRecords = true;
  EXPECT_FALSE(me::fixture::AddEntrants(db, id.AsInt(0), e).empty());
  if (secondGroup) {
    me::fixture::GroupSpec other;
    other.name = "乙组";
    other.BpType = 6;
    other.ToopType = 1;
    other.doneBout = -1;
    EXPECT_NE(me::fixture::InsertGroup(db, other, 1), 0);
  }
  db.CloseMDB(true);
  return path;
}

class HowellTest : public bars::BarsTest {
 protected:
  void TearDown() override {
    SetMatchEngines(nullptr);
    BarsTest::TearDown();
  }

  // The wizard's Howell competition (MakeHowellEvent).
  std::string MakeEvent(int pairs = 10, bool secondGroup = false, const std::string& title = "桥牌双人赛") {
    return MakeHowellEvent(pairs, secondGroup, title);
  }

  // Points the mouse at seat `seat` (0-based) of table `number`, as the
  // board's commands act on the table under the mouse.
  static DeskItem* Hover(CIntegralView* board, int number, int seat) {
    CArrangPlay& r = board->Renderer();
    DeskItem* d = r.DeskByNumber(number);
    if (!d || r.seats.size() <= static_cast<size_t>(seat)) return nullptr;
    board->SetSeleDisk(number);
    bars::Settle(5);
    const QPoint at(d->left + r.seats[seat].Rect.left + 5, d->top - r.scrollY + r.seats[seat].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(board->viewport(), &move);
    return d;
  }

  // The deals dialog of table `number` opened from the board, driven by
  // `drive`; false when it did not open.
  static bool OpenDeals(CIntegralView* board, int number, int seat, std::function<void(CPkRepeatSultsDlg*)> drive) {
    if (!Hover(board, number, seat)) return false;
    bool opened = false;
    QObject scope;  // a dialog that never opens leaves no call behind
    QTimer::singleShot(0, &scope, [&] {
      auto* dlg = qobject_cast<CPkRepeatSultsDlg*>(QApplication::activeModalWidget());
      if (!dlg) {
        if (auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) other->reject();
        return;
      }
      opened = true;
      drive(dlg);
    });
    board->OnCommand(ID_BOARD_DRAW);
    return opened;
  }

  // The deals of table `number`: deal k won by side winners[k] (1 left, 2
  // right) by levels[k].
  static bool Deals(CIntegralView* board, int number, std::vector<int> winners, std::vector<int> levels) {
    bool done = false;
    const bool opened = OpenDeals(board, number, 0, [&](CPkRepeatSultsDlg* dlg) {
      for (size_t row = 0; row < winners.size(); ++row) {
        dlg->findChild<QComboBox*>(QString("winner%1").arg(row))->setCurrentIndex(winners[row]);
        dlg->findChild<QComboBox*>(QString("levels%1").arg(row))->setCurrentIndex(levels[row]);
      }
      dlg->findChild<QPushButton*>("1")->click();
      done = dlg->result() == QDialog::Accepted;
    });
    return opened && done;
  }

  // The match created from the roster through the movement dialog; the
  // round view it leaves on show.
  CCycleBoutSeleBiew* CreateMatch() {
    CMainFrame& f = Frame();
    f.OnSwitchPane(0, 11);
    bars::Settle(30);
    if (f.RightPaneKind() != PaneKind::TroopList) return nullptr;
    bool movement = false;
    QPointer<QTimer> watch = bars::WhenShown("CCreatePkGameSele", [&](QDialog* d) {
      movement = true;
      d->accept();
    });
    f.RightPane()->findChild<QPushButton*>("createMatchButton")->click();
    bars::Settle(100);
    if (watch) delete watch.data();
    if (!movement || f.RightPaneKind() != PaneKind::CycleBoutSele) return nullptr;
    return qobject_cast<CCycleBoutSeleBiew*>(f.RightPane());
  }

  // A Howell event made and opened, its match created and not published
  // now: the file, the round view, its board and the two pairs seated at
  // table 1.
  struct FirstTable {
    std::string path;
    CCycleBoutSeleBiew* view = nullptr;
    CIntegralView* board = nullptr;
    player* left = nullptr;
    player* right = nullptr;
  };
  void StartAtFirstTable(FirstTable& t) {
    t.path = MakeEvent();
    ASSERT_TRUE(Open(t.path));
    SetMatchEngines(CreateLibraryEngines());
    pf::test::Ui()->SetNextAnswer(IDNO);  // not published now
    t.view = CreateMatch();
    ASSERT_NE(t.view, nullptr);
    t.board = t.view->findChild<CIntegralView*>();
    ASSERT_NE(t.board, nullptr);
    DeskItem* one = t.board->Renderer().DeskByNumber(1);
    ASSERT_TRUE(one && one->SeatPlayer(0) && one->SeatPlayer(1));
    t.left = one->SeatPlayer(0);
    t.right = one->SeatPlayer(1);
  }
};

}  // namespace howell
