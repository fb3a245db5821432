/*
 * Drives the whole draw through its windows: choosing entrants, shuffling, turning cards,
 * finishing or closing early, and the saved look. The windows run modally, so a test first queues
 * a driver with WhenOpen and then makes the call that blocks; the driver clicks controls by object
 * name and must end by closing its window. Time is a SteppedClock, and the helpers Shuffle and
 * Draw advance it and call the animation steps directly. The results are read back from the
 * Roster's numbers or from Ballot.ini.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <functional>

#include "eventsetup/SelectionHooks.h"
#include "lots/BallotFrame.h"
#include "lots/BalotShow.h"
#include "lots/Board.h"
#include "lots/Cards.h"
#include "lots_test_util.h"
#include "matchedit/player.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/random.h"
#include "test_support.h"

namespace {

// A linked list of entrants with these names and start numbers.
struct Roster {
  // Each row has its own allocation, so the next pointers stay valid while the vector grows.
  std::vector<std::unique_ptr<player>> rows;
  Roster(std::initializer_list<std::pair<const char*, int>> entrants) {
    int id = 1;
    for (auto [name, number] : entrants) {
      auto p = std::make_unique<player>();
      p->id = id++;
      p->name = name;
      p->number = number;
      // Links the previous row to the new one; the last row keeps the next it was created with.
      if (!rows.empty()) rows.back()->next = p.get();
      rows.push_back(std::move(p));
    }
  }
  player* head() { return rows.empty() ? nullptr : rows.front().get(); }
  // Numbers in roster order, not sorted, so a test can see who got which.
  std::vector<int> Numbers() const {
    std::vector<int> v;
    for (auto& r : rows) v.push_back(r->number);
    return v;
  }
};

template <class W>
W* Ctl(QWidget* w, const QString& name) {
  W* c = w->findChild<W*>(name);
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. The null pointer is
  // still returned after the failure is recorded.
  EXPECT_NE(c, nullptr) << name.toStdString();
  return c;
}

// Runs `drive` on the next modal window of type D once it is open (looking
// again for a while: the window before it may still be closing).
template <class D>
void WhenOpen(std::function<void(D*)> drive, int tries = 100) {
  // The timer fires inside the event loop of the window that the caller opens next. The first look
  // comes at once, then up to 100 more follow 10 ms apart, about a second in all.
  QTimer::singleShot(tries == 100 ? 0 : 10, [drive, tries] {
    auto* w = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!w && tries > 0) {
      WhenOpen<D>(drive, tries - 1);
      return;
    }
    if (!w) {
      ADD_FAILURE() << "the expected window is not open";
      // Closes whatever dialog is open instead, so that the blocked call returns and the test ends
      // with a failure rather than hanging.
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->done(QDialog::Rejected);
      return;
    }
    drive(w);
  });
}

// Chooses every available row and starts the draw.
void ChooseAll(CBallotSet* d) {
  Ctl<QAbstractButton>(d, "1017")->click();
  Ctl<QAbstractButton>(d, "1")->click();
}

QString Text(QWidget* w, const char* name) {
  if (auto* l = w->findChild<QLabel*>(name)) return l->text();
  if (auto* b = w->findChild<QAbstractButton*>(name)) return b->text();
  // A text that no test expects, so a missing control shows up as a failed comparison.
  return "<missing>";
}

bool Shown(QWidget* w, const char* name) {
  auto* c = w->findChild<QWidget*>(name);
  // isHidden looks at the control's own flag, so a control in a window that is not visible yet can
  // still count as shown.
  return c && !c->isHidden();
}

// Shuffles and lets the shuffle end.
void Shuffle(CBallotFrameWnd* w, SteppedClock& clock) {
  Ctl<QAbstractButton>(w, "btnReset")->click();
  // The full shuffle time passes in one jump, and the direct call below stands in for the timer
  // tick.
  clock.Advance(1500);
  w->Board()->ShuffleStep();
}

// The first face-down card other than `skip`.
CFlipCardUI* DownCard(CBallotFrameWnd* w, CFlipCardUI* skip = nullptr) {
  for (int i = 0; i < w->Board()->CardCount(); ++i) {
    CFlipCardUI* c = w->Board()->Card(i);
    if (c != skip && !c->Face().faceUp) return c;
  }
  return nullptr;
}

// The called entrant turns a card; the turn and the zoom run to their end.
void Draw(CBallotFrameWnd* w, SteppedClock& clock) {
  CFlipCardUI* c = DownCard(w);
  ASSERT_NE(c, nullptr);
  c->click();
  // These are the lengths of the turn and of the zoom. The order matters: the end of the turn
  // starts the zoom, whose start time is taken from the clock at that moment.
  clock.Advance(500);
  c->FlipStep();
  clock.Advance(3000);
  w->Cover()->ZoomStep();
}

}  // namespace

TEST(DrawChoice, ListsMovesAndRefusals) {
  // Two entrants share the number 9, to check that a tie keeps list order: 丙 before 乙.
  Roster r{{"丙", 9}, {"甲", 4}, {"乙", 9}, {"丁", 1}};
  CBallotSet d(r.head());
  d.title = "新春杯";
  // Queued before exec, which does not return until the dialog closes.
  WhenOpen<CBallotSet>([](CBallotSet* d) {
    auto* avail = Ctl<QTableWidget>(d, "1113");
    auto* chosen = Ctl<QTableWidget>(d, "1015");
    // Number order, ties in list order.
    ASSERT_EQ(avail->rowCount(), 4);
    EXPECT_EQ(avail->item(0, 1)->text(), "丁");
    EXPECT_EQ(avail->item(1, 1)->text(), "甲");
    EXPECT_EQ(avail->item(2, 1)->text(), "丙");
    EXPECT_EQ(avail->item(3, 1)->text(), "乙");
    EXPECT_EQ(Text(d, "5005"), "可用成员(4)");
    // With nobody chosen there is nothing to move back, so the button is off.
    EXPECT_FALSE(Ctl<QAbstractButton>(d, "1005")->isEnabled());
    // ">" without a mark moves the first row, then the next.
    Ctl<QAbstractButton>(d, "1164")->click();
    Ctl<QAbstractButton>(d, "1164")->click();
    ASSERT_EQ(chosen->rowCount(), 2);
    EXPECT_EQ(chosen->item(0, 1)->text(), "丁");
    EXPECT_EQ(chosen->item(1, 1)->text(), "甲");
    EXPECT_EQ(Text(d, "5006"), "已选成员(2)");
    // Moves everybody back, so the next steps start from an empty choice.
    Ctl<QAbstractButton>(d, "1020")->click();  // "<<"
    EXPECT_EQ(avail->rowCount(), 4);
    EXPECT_FALSE(Ctl<QAbstractButton>(d, "1020")->isEnabled());
    Ctl<QAbstractButton>(d, "1164")->click();
    Ctl<QAbstractButton>(d, "1")->click();  // one chosen: refused
    EXPECT_EQ(pf::test::Ui()->LastText(), "已选成员少于2,不能抽签");
    EXPECT_TRUE(d->isVisible());
    // The edited title must come back in d.title once the dialog is accepted.
    Ctl<QLineEdit>(d, "5002")->setText("新春杯决赛");
    // The second entrant makes the choice large enough, so the same button now closes the dialog.
    Ctl<QAbstractButton>(d, "1164")->click();
    Ctl<QAbstractButton>(d, "1")->click();
  });
  ASSERT_EQ(d.exec(), QDialog::Accepted);
  EXPECT_EQ(d.title, "新春杯决赛");
  EXPECT_EQ(d.chosen.size(), 2u);

  CBalotShow show;
  // Cancelling the choice makes BallotStart return false without a draw.
  WhenOpen<CBallotSet>([](CBallotSet* d) { d->reject(); });
  EXPECT_FALSE(show.BallotStart(r.head(), "x", nullptr));
}

TEST(DrawCourse, TwoEntrantsFromShuffleToCompletion) {
  SteppedClock clock;
  Roster r{{"甲", 3}, {"乙", 8}};
  CBalotShow show;
  // Set near the end of the inner driver. A failed ASSERT in a lambda leaves just that lambda, so
  // the flag proves that the steps were reached.
  bool checked = false;
  WhenOpen<CBallotSet>([&](CBallotSet* d) {
    Ctl<QLineEdit>(d, "5002")->setText("抽签仪式");
    // Queued while the choice is still open, because ChooseAll closes it and the draw window
    // follows within the same BallotStart call.
    WhenOpen<CBallotFrameWnd>([&](CBallotFrameWnd* w) {
      EXPECT_EQ(Text(w, "maintitle"), "抽签仪式");
      EXPECT_EQ(Text(w, "cardCount"), "剩余卡片:2/2");
      EXPECT_EQ(Text(w, "waitingText"), "甲,乙");
      CPlayCombinationUI* board = w->Board();
      ASSERT_NE(board, nullptr);
      // Cards lie face up before the shuffle, so the numbers in play can be seen.
      EXPECT_TRUE(board->Card(0)->Face().faceUp);
      board->Card(0)->click();  // before the shuffle: nothing turns
      EXPECT_FALSE(board->Card(0)->Face().turning);

      Ctl<QAbstractButton>(w, "btnReset")->click();
      EXPECT_EQ(Text(w, "statusText"), "正在洗牌,请稍等..");
      EXPECT_EQ(Text(w, "btnReset"), "重新洗牌");
      clock.Advance(1500);
      board->ShuffleStep();
      EXPECT_FALSE(board->Card(0)->Face().faceUp);
      // Two cards allow one swap, so position 0 now carries 8 and position 1 carries 3.
      EXPECT_EQ(board->Card(0)->Face().number, 8);  // the two swapped
      EXPECT_EQ(Text(w, "statusText"), "请\"甲\"上台抽取编号");
      EXPECT_TRUE(Shown(w, "btnChange"));

      CFlipCardUI* first = board->Card(1);
      first->click();
      EXPECT_EQ(Text(w, "statusText"), "\"甲\"正在翻牌..");
      board->Card(0)->click();  // during the turn: stays down
      EXPECT_FALSE(board->Card(0)->Face().turning);
      // The button keeps its place during the turn, but a click must not start a shuffle.
      Ctl<QAbstractButton>(w, "btnReset")->click();  // no reshuffle during the turn
      EXPECT_FALSE(board->Shuffling());
      clock.Advance(500);
      first->FlipStep();
      // The last step of the turn has started the zoom through flippedEnd.
      EXPECT_TRUE(w->Cover()->Running());
      board->Card(0)->click();  // during the zoom: stays down
      EXPECT_FALSE(board->Card(0)->Face().turning);
      clock.Advance(3000);
      w->Cover()->ZoomStep();
      // Read after the zoom has ended; the next entrant is called at the same point.
      EXPECT_EQ(Text(w, "cardCount"), "剩余卡片:1/2");
      // Once a card is drawn, neither a new shuffle nor a change is offered.
      EXPECT_FALSE(Shown(w, "btnReset"));
      EXPECT_FALSE(Shown(w, "btnChange"));
      EXPECT_EQ(Text(w, "statusText"), "请\"乙\"上台抽取编号");

      Draw(w, clock);
      EXPECT_EQ(Text(w, "cardCount"), "剩余卡片:0/2");
      // The same button returns with a new meaning: it now completes the draw.
      EXPECT_TRUE(Shown(w, "btnReset"));
      EXPECT_EQ(Text(w, "btnReset"), "抽签完成");
      checked = true;
      Ctl<QAbstractButton>(w, "btnReset")->click();
    });
    ChooseAll(d);
  });
  EXPECT_TRUE(show.BallotStart(r.head(), "初始标题", nullptr));
  EXPECT_TRUE(checked);
  EXPECT_EQ(r.Numbers(), (std::vector<int>{3, 8}));  // 甲 turned card 1, which carried 3
}

TEST(DrawCourse, NumbersArePermutedAmongTheChosen) {
  SteppedClock clock;
  // Different seeds give different shuffles; the checks below must hold for each.
  for (unsigned seed : {1u, 2u, 3u}) {
    pf::SeedRandom(seed);
    // 外 is not chosen, and its 5 lies between the chosen numbers, so a mix-up of rows would show.
    Roster r{{"甲", 4}, {"乙", 9}, {"外", 5}, {"丙", 12}};
    CBalotShow show;
    WhenOpen<CBallotSet>([&](CBallotSet* d) {
      auto* avail = Ctl<QTableWidget>(d, "1113");
      // Choose 甲, 乙, 丙 (rows 0, 2 and 3 by number: 4, 5, 9, 12).
      avail->setCurrentCell(0, 0);
      Ctl<QAbstractButton>(d, "1164")->click();  // 甲 (4)
      // With 甲 gone the list holds 5, 9 and 12, so row 1 is 乙. When 乙 leaves, 丙 moves up to row 1,
      // and the third click is expected to take it.
      avail->setCurrentCell(1, 0);
      Ctl<QAbstractButton>(d, "1164")->click();  // 乙 (9)
      Ctl<QAbstractButton>(d, "1164")->click();  // 丙 (12)
      WhenOpen<CBallotFrameWnd>([&](CBallotFrameWnd* w) {
        Shuffle(w, clock);
        // Three cards for three entrants; each call takes the first card still face down.
        for (int i = 0; i < 3; ++i) Draw(w, clock);
        Ctl<QAbstractButton>(w, "btnReset")->click();
      });
      Ctl<QAbstractButton>(d, "1")->click();
    });
    ASSERT_TRUE(show.BallotStart(r.head(), "", nullptr));
    std::vector<int> chosen{r.rows[0]->number, r.rows[1]->number, r.rows[3]->number};
    // Who gets which number depends on the seed, so the sorted set is compared: the same three
    // numbers, none lost or doubled.
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, (std::vector<int>{4, 9, 12}));
    EXPECT_EQ(r.rows[2]->number, 5);
  }

  // Equal numbers are allowed: two cards carry 6, and both entrants end with 6.
  Roster same{{"甲", 6}, {"乙", 6}};
  CBalotShow show;
  WhenOpen<CBallotSet>([&](CBallotSet* d) {
    WhenOpen<CBallotFrameWnd>([&](CBallotFrameWnd* w) {
      Shuffle(w, clock);
      Draw(w, clock);
      Draw(w, clock);
      Ctl<QAbstractButton>(w, "btnReset")->click();
    });
    ChooseAll(d);
  });
  ASSERT_TRUE(show.BallotStart(same.head(), "", nullptr));
  EXPECT_EQ(same.Numbers(), (std::vector<int>{6, 6}));
}

TEST(DrawCourse, ClosingEarlyAsksAndDiscards) {
  SteppedClock clock;
  Roster r{{"甲", 1}, {"乙", 2}};
  CBalotShow show;
  WhenOpen<CBallotSet>([&](CBallotSet* d) {
    WhenOpen<CBallotFrameWnd>([&](CBallotFrameWnd* w) {
      Shuffle(w, clock);
      Draw(w, clock);
      // Both cards are drawn, so just the final confirmation is open when the window is closed.
      Draw(w, clock);
      // The answer is set before close, which asks its question at once. Cancel keeps the window
      // open; OK, below, lets it go.
      pf::test::Ui()->SetNextAnswer(IDCANCEL);
      w->close();  // the close box, without "抽签完成"
      EXPECT_EQ(pf::test::Ui()->LastText(), "是否真的要取消本次抽签活动");
      EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "关闭");
      EXPECT_TRUE(w->isVisible());
      pf::test::Ui()->SetNextAnswer(IDOK);
      w->close();
    });
    ChooseAll(d);
  });
  const std::string ini = pf::JoinPath(GetDocumentsDir(), "Ballot.ini");
  // Removed before the draw starts, so the values read afterwards are the defaults that this run
  // wrote.
  std::remove(ini.c_str());
  // The result is true although the draw was discarded, so a caller cannot tell from it whether
  // numbers changed.
  EXPECT_TRUE(show.BallotStart(r.head(), "", nullptr));
  EXPECT_EQ(r.Numbers(), (std::vector<int>{1, 2}));  // nothing written back
  pf::ProfileFile f;
  ASSERT_TRUE(f.Load(ini));
  EXPECT_EQ(f.Get("Sys", "Bk"), "backgroud_4.jpg");
  EXPECT_EQ(f.Get("Sys", "CardSiz"), "0");
}

TEST(DrawLook, SettingsMarkAndApply) {
  SteppedClock clock;
  const std::string ini = pf::JoinPath(GetDocumentsDir(), "Ballot.ini");
  std::remove(ini.c_str());
  // Sized once, since the queue holds pointers to the elements.
  std::vector<ballotPlayer> players(3);
  std::deque<ballotPlayer*> queue;
  // A confirmed close empties the queue; each window gets it afresh.
  auto fresh = [&]() -> std::deque<ballotPlayer*>& {
    queue.clear();
    for (int i = 0; i < 3; ++i) {
      // Resets every entrant, so a number drawn in one window does not carry over to the next.
      players[static_cast<size_t>(i)] = {i + 1, "员" + std::to_string(i), i + 1, 0};
      queue.push_back(&players[static_cast<size_t>(i)]);
    }
    return queue;
  };
  {
    CBallotFrameWnd w(fresh(), "t");
    w.show();
    EXPECT_EQ(w.Board()->Card(0)->size(), QSize(120, 160));
    Ctl<QAbstractButton>(&w, "bkskinbtn")->click();
    // The settings window is a child of the draw window and does not block, so the test can go on
    // using both.
    auto* set = w.findChild<CBallotSysSet*>();
    ASSERT_NE(set, nullptr);
    // Without a file the defaults are marked: the fourth background, the third card back and the
    // first size.
    EXPECT_TRUE(Ctl<QAbstractButton>(set, "bk4")->isChecked());
    EXPECT_TRUE(Ctl<QAbstractButton>(set, "Card_bk3")->isChecked());
    EXPECT_TRUE(Ctl<QAbstractButton>(set, "Card_sz1")->isChecked());
    Shuffle(&w, clock);
    Draw(&w, clock);  // one card turned, face up with its entrant
    // Changing the size during a draw must resize the cards and keep the turned one face up.
    Ctl<QAbstractButton>(set, "Card_sz3")->click();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Board()->Card(i)->size(), QSize(240, 320));
    int up = 0;
    // Each true adds 1, so up counts the face-up cards.
    for (int i = 0; i < 3; ++i) up += w.Board()->Card(i)->Face().faceUp;
    EXPECT_EQ(up, 1);
    // A picture of the operator's: the settings window stays while the file
    // dialog is open.
    es::SetOpenFileDialogHook([&](const es::OpenFileRequest&, std::string& chosen) {
      EXPECT_TRUE(set->isVisible());
      chosen = "/pics/it's me.png";
      return true;
    });
    Ctl<QAbstractButton>(set, "bk6")->click();
    // The hook refers to set, so it is removed before that window goes away.
    es::SetOpenFileDialogHook(nullptr);
    // The chosen path is wrapped as file='...' with a trailing blank, the form that ChosenFilePath
    // takes apart.
    EXPECT_EQ(w.Look().background, "file='/pics/it's me.png' ");
    pf::test::Ui()->SetNextAnswer(IDCANCEL);
    w.close();  // refused, but the look is saved
  }
  pf::ProfileFile f;
  ASSERT_TRUE(f.Load(ini));
  // The file keeps no trailing blank; the path is read up to the last quote.
  EXPECT_EQ(f.Get("Sys", "Bk"), "file='/pics/it's me.png'");
  // Sizes are stored counting from 0, so the third button is saved as 2.
  EXPECT_EQ(f.Get("Sys", "CardSiz"), "2");
  {
    CBallotFrameWnd w(fresh(), "t");
    w.show();
    // A new window starts with the saved look: the large size applies before any setting is
    // touched.
    EXPECT_EQ(w.Board()->Card(0)->size(), QSize(240, 320));
    Ctl<QAbstractButton>(&w, "bkskinbtn")->click();
    auto* set = w.findChild<CBallotSysSet*>();
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(Ctl<QAbstractButton>(set, "bk6")->isChecked());
    EXPECT_TRUE(Ctl<QAbstractButton>(set, "Card_sz3")->isChecked());
    // Confirms the close, so this window ends without a refusal and the queue is emptied for the
    // next one.
    pf::test::Ui()->SetNextAnswer(IDOK);
    w.close();
  }
  // A size outside the three: small cards, no size marked.
  WritePrivateProfileString("Sys", "CardSiz", "7", ini);
  CBallotFrameWnd w(fresh(), "t");
  w.show();
  EXPECT_EQ(w.Board()->Card(0)->size(), QSize(120, 160));
  Ctl<QAbstractButton>(&w, "bkskinbtn")->click();
  auto* set = w.findChild<CBallotSysSet*>();
  ASSERT_NE(set, nullptr);
  // The fallback to small cards must not pass for a choice, so even the first size stays unmarked.
  for (const char* n : {"Card_sz1", "Card_sz2", "Card_sz3"}) EXPECT_FALSE(Ctl<QAbstractButton>(set, n)->isChecked());
  pf::test::Ui()->SetNextAnswer(IDOK);
  w.close();
}
