// The board view driven offscreen: pointer, keys, Find, the menu, the check
// before a new round, and a result set by a click read back from the file.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTimer>

#include <functional>
#include <utility>

#include "board_test_util.h"
#include "eventsetup/ChessClock.h"
#include "pairboard/BoardDialogs.h"
#include "pairboard/IntegralView.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace board_test;

namespace {

me::fixture::GroupSpec Kind(short bp) {
  me::fixture::GroupSpec g;
  g.BpType = bp;
  return g;
}

void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

}  // namespace

// The real view, shown offscreen, over the test's renderer.
class TestIntegralView : public BoardTest {
 public:
  void Show(int width = 1000, int height = 700) {
    view = std::make_unique<CIntegralView>(nullptr, r.get());
    view->resize(width, height);
    view->show();
    view->SetPlayReseat(&m);
  }
  // The point of a desk's element, in viewport coordinates.
  QPoint At(int desk, QPoint inDesk) {
    DeskItem* d = Desk(desk);
    return QPoint(d->left, d->top - r->scrollY) + inDesk;
  }
  QPoint Button(int desk, const ImageBox& b) { return At(desk, QPoint(b.x + b.width / 2, b.y + b.height / 2)); }
  QPoint SeatPoint(int desk, int seat) {
    const SkinRect& s = r->seats[seat - 1].Rect;
    return At(desk, QPoint(s.left + 5, s.top + 5));
  }
  void HoverAt(QPoint p) { Send(view->viewport(), QEvent::MouseMove, p); }
  void TearDown() override {
    view.reset();
    BoardTest::TearDown();
  }
  std::unique_ptr<CIntegralView> view;
};

TEST_F(TestIntegralView, AClickOnVictoryStoresTheConfirmedWin) {
  Build(Kind(0), 4);
  Open();
  Show();
  SetConfirmSwitch("1");
  const QPoint victory = Button(2, r->seats[1].Victory);
  HoverAt(victory);
  ASSERT_EQ(r->hovered, Desk(2));
  EXPECT_EQ(view->ToolTipText(), QString::fromStdString(pf::LoadStr(32783)));
  auto seen = AnswerConfirmation(true, false);
  Send(view->viewport(), QEvent::MouseButtonPress, victory, Qt::LeftButton);
  Send(view->viewport(), QEvent::MouseButtonRelease, victory, Qt::LeftButton);
  EXPECT_TRUE(seen->opened);
  EXPECT_EQ(seen->text, "正在将4号[选手4] 设为 胜");
  EXPECT_EQ(StoredInt(4, "result"), 1);
  EXPECT_EQ(StoredInt(3, "result"), 2);
  EXPECT_EQ(r->selected, Desk(2));

  // Cancelled: the file keeps the win. The question is that of the win it
  // would replace.
  const QPoint fail = Button(2, r->seats[1].Fail);
  HoverAt(fail);
  pf::test::Ui()->Clear();
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  Send(view->viewport(), QEvent::MouseButtonPress, fail, Qt::LeftButton);
  Send(view->viewport(), QEvent::MouseButtonRelease, fail, Qt::LeftButton);
  EXPECT_NE(pf::test::Ui()->LastText().find("第2台 4号 选手4: 胜"), std::string::npos) << pf::test::Ui()->LastText();
  EXPECT_EQ(StoredInt(4, "result"), 1);
}

TEST_F(TestIntegralView, TheSeatTooltipDescribesTheEntrant) {
  Build(Kind(0), 4);
  Open();
  Show();
  HoverAt(SeatPoint(1, 1));
  const std::string tip = view->ToolTipText().toStdString();
  EXPECT_EQ(tip.rfind("编号:1\n姓名:选手1\n性别:男\n", 0), 0u) << tip;
  EXPECT_NE(tip.find("积分:0\n"), std::string::npos);
  HoverAt(QPoint(1, 1));
  EXPECT_TRUE(view->ToolTipText().isEmpty());
}

TEST_F(TestIntegralView, MenuGreysWhatTheGroupAndSeatDoNotAllow) {
  struct Case {
    short bp;
    bool onSeat;
    std::vector<int> off, on;
  } cases[] = {
      {0, true, {}, {32771, 32772, 32777, 32778, 32787, 32776, 32783, 32850, 32854}},
      {1, true, {32771, 32777, 32778, 32787}, {32772, 32773, 32786, 32783}},
      {0, false, {32772, 32773, 32774, 32786, 32776, 32771, 32778, 32783, 32784}, {32777, 32779, 32787}},
  };
  for (const Case& c : cases) {
    view.reset();
    Build(Kind(c.bp), 4);
    Open();
    Show();
    const DeskItem* d = Desk(1);
    HoverAt(c.onSeat ? SeatPoint(1, 1) : At(1, QPoint(r->deskWidth / 2, 3)));
    ASSERT_EQ(r->hovered, d);
    std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), "操作");
    for (int id : c.off) {
      auto* a = menu->findChild<QAction*>(QString("cmd%1").arg(id));
      ASSERT_NE(a, nullptr) << id;
      EXPECT_FALSE(a->isEnabled()) << c.bp << " " << id;
    }
    for (int id : c.on) {
      auto* a = menu->findChild<QAction*>(QString("cmd%1").arg(id));
      ASSERT_NE(a, nullptr) << id;
      EXPECT_TRUE(a->isEnabled()) << c.bp << " " << id;
    }
  }
  // Away from every desk: only check and find; locked: no menu at all.
  HoverAt(QPoint(1, 690));
  std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title().toStdString(), "操作 2");
  EXPECT_EQ(menu->actions().size(), 2);
  m.Lock = 1;
  EXPECT_EQ(view->CreateContextMenu(nullptr), nullptr);
}

// 32850 opens the referee detail page of the hovered table's record; without
// a record list, or without a record of that table, it says so.
TEST_F(TestIntegralView, LiveCommandOpensTheRefereeDetailOfTheTable) {
  Build(Kind(0), 4);
  Open();
  Show();
  RefereeArrange rec;
  rec.Bout = 1;
  rec.Seat = 1;
  rec.Referee = "裁一<b>";
  CListEx<RefereeArrange*> list;
  list.AddTail(&rec);
  struct Case {
    CListEx<RefereeArrange*>* list;
    int desk;
    int message;  // 0: the page opens
  } cases[] = {{nullptr, 1, 64635}, {&list, 2, 64637}, {&list, 1, 0}};
  for (const Case& c : cases) {
    pf::test::Ui()->Clear();
    view->m_pRefereeList = c.list;
    HoverAt(SeatPoint(c.desk, 1));
    QString name, text;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      name = d->objectName();
      if (auto* b = d->findChild<QTextBrowser*>("102")) text = b->toPlainText();
      d->reject();
    });
    view->OnCommand(ID_BOARD_LIVE);
    QCoreApplication::processEvents();
    if (c.message) {
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(c.message)) << c.desk;
      EXPECT_TRUE(name.isEmpty());
    } else {
      EXPECT_EQ(name, "1058");
      EXPECT_TRUE(text.contains(QString::fromUtf8("裁一<b>")));
    }
  }
  view->m_pRefereeList = nullptr;
}

// The clock command on a table with an electronic board: a period with ten
// seconds added per move is stored for the board; the reset is declined.
TEST_F(TestIntegralView, TheClockCommandStoresTheTablesPeriods) {
  Build(Kind(0), 4);
  Open();
  Show();
  auto* board = new Echessboard_data;
  board->device_id = "A";
  board->Group = Group()->id;
  board->seat_num = 1;
  ASSERT_TRUE(db.ExecuteSql("INSERT INTO Echessboard ([device_id],[Group],[seat_num]) VALUES ('A',?,1)", {board->Group}));
  board->id = static_cast<int>(db.LastInsertId());
  m.pSysParameter->Eboards.AddTail(board);
  HoverAt(SeatPoint(1, 1));
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    shown = d->objectName() == "264";
    d->findChild<QPushButton*>("1378")->click();
    auto* rollup = d->findChild<es::RollupArea*>("1370");
    QWidget* page = rollup->Page(rollup->PageCount() - 1);
    page->findChild<QComboBox*>("1373")->setCurrentText(QString::fromUtf8("加秒"));
    auto* sec = page->findChild<QSpinBox*>("1018");
    sec->stepBy(10 - sec->value());
    d->findChild<QPushButton*>("1")->click();
  });
  view->OnCommand(ID_BOARD_CLOCK);
  EXPECT_TRUE(shown);
  EXPECT_EQ(pf::test::Ui()->LastText(), "是否现在按当前设置重置棋钟参数?");
  DbValue type, sec;
  db.QueryValue("SELECT s.type FROM Chessclock_sd s JOIN Chessclock_Echessboard e ON e.Chessclock_sd=s.id "
                "WHERE e.Echessboard_id=?", {board->id}, type);
  db.QueryValue("SELECT s.sec FROM Chessclock_sd s JOIN Chessclock_Echessboard e ON e.Chessclock_sd=s.id "
                "WHERE e.Echessboard_id=?", {board->id}, sec);
  EXPECT_EQ(type.AsInt(-1), 1);
  EXPECT_EQ(sec.AsInt(-1), 10);
}

TEST_F(TestIntegralView, PrintRequestsCarryTheHoveredEntrant) {
  Build(Kind(0), 4);
  Open();
  Show();
  QSignalSpy sheet(view.get(), &CIntegralView::printRatingSheet);
  QSignalSpy card(view.get(), &CIntegralView::printNameCard);
  HoverAt(SeatPoint(2, 2));
  view->OnCommand(ID_BOARD_RATINGSHEET);
  view->OnCommand(ID_BOARD_NAMECARD);
  ASSERT_EQ(sheet.count(), 1);
  ASSERT_EQ(card.count(), 1);
  EXPECT_EQ(sheet.at(0).at(0).toInt(), ByNumber(4)->id);
  EXPECT_EQ(card.at(0).at(0).toInt(), ByNumber(4)->id);
}

// The rounds before the current one are checked first, in every points
// layout: a table of round 1 without its result stops the check with round 2
// current, naming round 1 and the table; given its result, the current
// round's own check decides.
TEST_F(TestIntegralView, AnEarlierRoundWithoutAResultStopsTheCheck) {
  struct Layout {
    const char* what;
    short toop;
    bool multi;
  } layouts[] = {{"individual", 0, false}, {"multi-game", 0, true}, {"team", 1, false}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    view.reset();
    me::fixture::GroupSpec g = Kind(0);
    g.ToopType = l.toop;
    g.doneBout = 1;
    entrants = {};
    entrants.teams = l.toop ? 4 : 0;
    entrants.teamRecords = l.toop != 0;
    // Entrants (or teams) 1-4: round 1 at tables 1 and 2, table 2 open;
    // round 2 complete.
    const char* kind = l.toop ? "iType=1" : "iType=0";
    Build(g, 4, {{0, 1, 0, 1}}, [&](CDateBise& d, const std::vector<int>&) {
      if (l.multi && !d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1")) return false;
      if (!d.ExecuteSql("DELETE FROM Rival")) return false;
      for (int bout = 1; bout <= 2; ++bout)
        if (!d.ExecuteSql(pf::Format("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],"
                                     "[result],[warning],[score],[move],[compositor]) SELECT id,%d,([number]+1)/2,0,"
                                     "0,0,1-[number]%%2,CASE WHEN %d=1 AND [number]>2 THEN 0 ELSE 2-[number]%%2 END,"
                                     "0,0,0,0 FROM achievement WHERE %s",
                                     bout, bout, kind)))
          return false;
      return true;
    });
    Open();
    Show();
    ASSERT_EQ(m.CurBout, 2);
    ASSERT_EQ(r->IndividualLayout(), l.toop == 0);
    ASSERT_EQ(r->MultiGame(), l.multi);
    pf::test::Ui()->Clear();
    EXPECT_EQ(view->AttorneyDisk(), 0);
    EXPECT_EQ(pf::test::Ui()->LastText(), "第1轮第2台,未设胜负!");
    EXPECT_EQ(view->AttorneyRounds(), 0);
    player* list = l.toop ? m.TroopHead : m.PlayerHead;
    for (player* p = list; p; p = p->next)
      if (Rival* x = p->FindRival(1); x && x->result == RESULT_NONE) x->result = p->number % 2 ? 1 : 2;
    pf::test::Ui()->Clear();
    EXPECT_EQ(view->AttorneyDisk(), 1);
    EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  }
}

TEST_F(TestIntegralView, CheckBeforeANewRound) {
  // %s stands for the name of the entrant alone at its desk: entrant 3 at
  // desk 2 when it is the bye, entrant 5 at desk 3 when that one is alone.
  struct Case {
    short bp;
    bool open;      // desk 2 has no result yet
    bool bye;       // desk 2 is the bye table
    int answer;     // to the question, when one is asked
    int expected;
    const char* message;  // "" when none
    bool alone = false;   // desk 3 holds one entrant, without a result
  } cases[] = {
      {0, false, false, 0, 1, ""},
      {0, true, false, 0, 0, "第2台,未设胜负!"},
      {1, true, false, IDYES, 1, "第2台,未设胜负! 是否继续"},
      {1, true, false, IDNO, 0, "第2台,未设胜负! 是否继续"},
      {0, true, true, 0, 0, "第2台是%s的轮空,未设胜负! 请在该台%s的座位上单击右键选\"胜\"登记轮空的成绩."},
      {1, true, true, IDNO, 0,
       "第2台是%s的轮空,未设胜负! 请在该台%s的座位上单击右键选\"胜\"登记轮空的成绩;选\"是\"则不登记,继续. 是否继续"},
      {1, true, true, IDYES, 1,
       "第2台是%s的轮空,未设胜负! 请在该台%s的座位上单击右键选\"胜\"登记轮空的成绩;选\"是\"则不登记,继续. 是否继续"},
      // A card pair sitting out has no result to set; elsewhere a lone
      // entrant's open result is asked about as the bye it is.
      {6, false, false, 0, 1, "", true},
      {1, false, false, IDNO, 0,
       "第3台是%s的轮空,未设胜负! 请在该台%s的座位上单击右键选\"胜\"登记轮空的成绩;选\"是\"则不登记,继续. 是否继续", true},
  };
  for (const Case& c : cases) {
    view.reset();
    if (c.bye) {
      Build(Kind(c.bp), 5, {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 0}, {3, 3, 0, 0}, {4, 3, 1, 0}});
    } else {
      std::vector<Seating> seats = {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, c.open ? 0 : 3},
                                    {3, 2, 1, 3}, {4, 3, 0, 0}};
      if (!c.alone) seats.push_back({5, 3, 1, 0});
      Build(Kind(c.bp), c.alone ? 5 : 6, seats);
    }
    Open();
    Show();
    // Desk 3's open result comes later in the walk than desk 2's.
    if (!c.open && !c.alone) {
      ByNumber(5)->CurRival->result = 1;
      ByNumber(6)->CurRival->result = 2;
    }
    pf::test::Ui()->Clear();
    if (c.answer) pf::test::Ui()->SetNextAnswer(c.answer);
    EXPECT_EQ(view->AttorneyDisk(), c.expected) << c.bp << c.open << c.answer;
    EXPECT_EQ(pf::test::Ui()->Count(), c.message[0] ? 1u : 0u);
    if (c.message[0]) {
      const std::string name = ByNumber(c.alone ? 5 : 3)->name;
      EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(c.message, name.c_str(), name.c_str()));
      EXPECT_EQ(r->selected, Desk(c.alone ? 3 : 2));
    }
    EXPECT_EQ(view->RoundComplete(), c.expected == 1 && !c.message[0]) << c.bp << c.alone;
  }

  // The bye message names the item the bye seat's menu holds for a result:
  // 胜 on the individual menu, 成绩录入 where team and multi-game layouts
  // give every result.
  struct Layout {
    const char* what;
    short toop;
    bool multi;
    const char* item;
  } layouts[] = {{"individual", 0, false, "胜"}, {"multi-game", 0, true, "成绩录入"}, {"team", 1, false, "成绩录入"}};
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    view.reset();
    me::fixture::GroupSpec g = Kind(1);
    g.ToopType = l.toop;
    entrants = {};
    entrants.teams = l.toop ? 3 : 0;
    entrants.teamRecords = l.toop != 0;
    // Entrants (or teams) 1 and 2 have played at desk 1; 3 is the bye at
    // desk 2, its result open.
    Build(g, 3, {{0, 1, 0, 1}, {1, 1, 1, 2}, {2, 2, 0, 0}}, [&](CDateBise& d, const std::vector<int>&) {
      if (l.multi) return d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1") != 0;
      if (!l.toop) return true;
      return d.ExecuteSql("INSERT INTO Rival([playid],[Bout],[Seat],[rival],[integral],[jf],[order],[result],"
                          "[warning],[score],[move],[compositor]) SELECT id,1,CASE WHEN [number]<3 THEN 1 ELSE 2 "
                          "END,0,0,0,CASE WHEN [number]=2 THEN 1 ELSE 0 END,CASE WHEN [number]<3 THEN [number] "
                          "ELSE 0 END,0,0,0,0 FROM achievement WHERE iType=1") != 0;
    });
    Open();
    Show();
    ASSERT_EQ(r->IndividualLayout(), l.toop == 0);
    ASSERT_EQ(r->MultiGame(), l.multi);
    ASSERT_NE(Desk(2), nullptr);
    player* bye = Desk(2)->SeatPlayer(0);
    ASSERT_NE(bye, nullptr);
    ASSERT_EQ(Desk(2)->SeatPlayer(1), nullptr);
    pf::test::Ui()->Clear();
    pf::test::Ui()->SetNextAnswer(IDNO);
    EXPECT_EQ(view->AttorneyDisk(), 0);
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::Format(pf::LoadStr(71818).c_str(), 2, bye->name.c_str(),
                                                     bye->name.c_str(), l.item));
    // That item is on the bye seat's menu, and offered.
    HoverAt(SeatPoint(2, 1));
    ASSERT_EQ(r->hovered, Desk(2));
    std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    const QAction* named = nullptr;
    for (const QAction* a : menu->actions())
      if (a->text().toStdString() == l.item) named = a;
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->isEnabled());
  }
}

TEST_F(TestIntegralView, FindSelectsMatchesAndWrapsOnce) {
  Build(Kind(0), 6);
  Open();
  // Entrant numbers apart from the desk numbers.
  for (player* p = m.PlayerHead; p; p = p->next) p->number += 100;
  Show();

  ASSERT_TRUE(view->OnFindNext("2", false, true, true));
  EXPECT_EQ(r->selected, Desk(2));
  EXPECT_EQ(Desk(2)->state, 0x80);

  // From desk 2 onwards, wrapping to desk 1.
  ASSERT_TRUE(view->OnFindNext("选手1", false, true, true));
  EXPECT_EQ(r->selected, Desk(1));
  EXPECT_EQ(Desk(1)->state, 0x80 | (1 << 3));
  EXPECT_EQ(Desk(2)->state & DESK_SELECTED, 0);
  // The only match: one more wrap finds it again.
  ASSERT_TRUE(view->OnFindNext("选手1", false, true, true));
  EXPECT_EQ(r->selected, Desk(1));
  // Part of a field without whole word; letter case only when asked.
  ASSERT_TRUE(view->OnFindNext("手6", false, false, true));
  EXPECT_EQ(r->selected, Desk(3));
  EXPECT_EQ(Desk(3)->state, 0x80 | (2 << 3));
  ByNumber(103)->name = "Abc";
  EXPECT_FALSE(view->OnFindNext("abc", true, false, true));
  EXPECT_EQ(r->selected, nullptr);
  ASSERT_TRUE(view->OnFindNext("abc", false, false, false));
  EXPECT_EQ(r->selected, Desk(2));

  ASSERT_FALSE(view->OnFindNext("无此人", false, false, true));
  EXPECT_EQ(r->selected, nullptr);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Desk(n)->state & DESK_SELECT_BITS, 0);
}

TEST_F(TestIntegralView, FindDialogRunsFromItsControls) {
  Build(Kind(0), 6);
  Open();
  Show();
  view->OnFind();
  ASSERT_NE(view->m_pFindDialog, nullptr);
  QDialog* dlg = view->m_pFindDialog;
  EXPECT_FALSE(dlg->isModal());
  dlg->findChild<QLineEdit*>("findWhat")->setText("选手5");
  dlg->findChild<QPushButton*>("findNext")->click();
  EXPECT_EQ(r->selected, Desk(3));
  dlg->findChild<QPushButton*>("cancel")->click();
  EXPECT_EQ(view->m_pFindDialog, nullptr);
}

TEST_F(TestIntegralView, ArrowKeysMoveTheSelection) {
  Build(Kind(0), 12);
  Open();
  Show();
  ASSERT_EQ(r->columns, 4);
  ASSERT_EQ(r->Count(), 6);
  struct Case {
    int from, key, to;
  } cases[] = {
      // The last desk keeps the selection.
      {6, Qt::Key_Right, 6},  {1, Qt::Key_Left, 1},  {2, Qt::Key_Left, 1},  {3, Qt::Key_Right, 4},
      {4, Qt::Key_Down, 6},   {2, Qt::Key_Down, 6},  {1, Qt::Key_Down, 5},  {5, Qt::Key_Down, 6},
      {5, Qt::Key_Up, 1},     {6, Qt::Key_Up, 2},
      // The last desk of a row is still in that row.
      {4, Qt::Key_Up, 4},
  };
  for (const Case& c : cases) {
    view->SetSeleDisk(c.from);
    Key(view.get(), c.key);
    ASSERT_NE(r->selected, nullptr);
    EXPECT_EQ(r->selected->d.number, c.to) << c.from << " key " << c.key;
    EXPECT_EQ(r->selected->state & DESK_SELECT_BITS, 0x80);
  }
}

TEST_F(TestIntegralView, LatecomerGetsANewDeskShownSelected) {
  Build(Kind(0), 5, {{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 2, 0, 0}, {3, 2, 1, 0}, {4, 0, 0, 5}});
  Open();
  Show();
  ASSERT_EQ(view->AddPlay(ByNumber(5)), 1);
  ASSERT_EQ(r->Count(), 3);
  EXPECT_EQ(r->selected, Desk(3));
  EXPECT_EQ(Desk(3)->d.bAdded, 1);
  EXPECT_EQ(StoredInt(5, "rival"), 1);
  EXPECT_EQ(view->AddPlay(nullptr), 0);
}

TEST_F(TestIntegralView, MultiGameGroupsHaveNoWinOrLossButtons) {
  Build(Kind(0), 4, {}, [](CDateBise& d, const std::vector<int>&) {
    return d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1") != 0;
  });
  Open();
  ASSERT_TRUE(r->MultiGame());
  Show();
  for (const SeatLayout& s : r->seats) {
    EXPECT_TRUE(s.Victory.image.isNull());
    EXPECT_TRUE(s.Fail.image.isNull());
    EXPECT_FALSE(s.Edit.image.isNull());
  }
  // Over where Victory was: no button, and the draw button opens the
  // per-game grid, so its menu item is offered.
  HoverAt(Button(1, r->seats[0].Victory));
  EXPECT_EQ(r->hovered->state & DESK_PART_MASK, 0);
  std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title().toStdString(), "操作1");
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32774")->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32782")->isEnabled());
  // The same skin bound for a group of single games gets its buttons back.
  Group()->Match.Multibureau = 0;
  view->SetPlayReseat(&m);
  EXPECT_FALSE(r->seats[0].Victory.image.isNull());
  EXPECT_FALSE(r->seats[1].Fail.image.isNull());
}

// The card pair sitting out alone at its table: no win or loss button on
// its seat, its menu offers no result (a clear stays), and neither the
// commands nor a double click store one.
TEST_F(TestIntegralView, ASitOutCardPairOffersNoResult) {
  me::fixture::GroupSpec g = Kind(6);
  Build(g, 3);
  Open();
  Show();
  ASSERT_TRUE(r->SitOutDesk(Desk(2)));
  ASSERT_FALSE(r->seats[0].Victory.image.isNull());
  auto file = [](const ImageBox& b) { return b.path.substr(b.path.find_last_of("/\\") + 1); };
  HoverAt(Button(1, r->seats[0].Victory));
  EXPECT_EQ(r->hovered->state & DESK_PART_MASK, 1);
  EXPECT_TRUE(HasImage(Desk(1), file(r->seats[0].Victory)));
  for (const ImageBox* b : {&r->seats[0].Victory, &r->seats[0].Fail}) {
    HoverAt(Button(2, *b));
    ASSERT_EQ(r->hovered, Desk(2));
    EXPECT_EQ(r->hovered->state & DESK_PART_MASK, 0);
    EXPECT_FALSE(HasImage(Desk(2), file(r->seats[0].Victory)));
    EXPECT_FALSE(HasImage(Desk(2), file(r->seats[0].Fail)));
    Send(view->viewport(), QEvent::MouseButtonPress, Button(2, *b), Qt::LeftButton);
    Send(view->viewport(), QEvent::MouseButtonRelease, Button(2, *b), Qt::LeftButton);
    EXPECT_EQ(StoredInt(3, "result"), 0);
  }
  HoverAt(SeatPoint(2, 1));
  ASSERT_EQ(r->hovered, Desk(2));
  std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
  ASSERT_NE(menu, nullptr);
  for (int id : {ID_BOARD_WIN, ID_BOARD_LOSS, ID_BOARD_DRAW, ID_BOARD_DOUBLEWIN, ID_BOARD_DOUBLELOSS,
                 ID_BOARD_FORFEIT, ID_BOARD_WITHDRAW}) {
    auto* a = menu->findChild<QAction*>(QString("cmd%1").arg(id));
    ASSERT_NE(a, nullptr) << id;
    EXPECT_FALSE(a->isEnabled()) << id;
    view->OnCommand(id);
    EXPECT_EQ(StoredInt(3, "result"), 0) << id;
  }
  EXPECT_TRUE(menu->findChild<QAction*>(QString("cmd%1").arg(ID_BOARD_CLEAR))->isEnabled());
  for (int mode = 0; mode <= 2; ++mode) {
    m.MoustTwo = mode;
    Send(view->viewport(), QEvent::MouseButtonPress, SeatPoint(2, 1), Qt::LeftButton);
    Send(view->viewport(), QEvent::MouseButtonDblClick, SeatPoint(2, 1), Qt::LeftButton);
    EXPECT_EQ(StoredInt(3, "result"), 0) << mode;
  }
  // The table of two pairs has its buttons and menu.
  HoverAt(SeatPoint(1, 1));
  menu.reset(view->CreateContextMenu(nullptr));
  EXPECT_TRUE(menu->findChild<QAction*>(QString("cmd%1").arg(ID_BOARD_WIN))->isEnabled());
  EXPECT_TRUE(menu->findChild<QAction*>(QString("cmd%1").arg(ID_BOARD_FORFEIT))->isEnabled());
}

// A round of 200 desks: only the desks in view are composed. A desk scrolled
// into view is composed with its own entrants and reaches the layer, desks far
// out of view give their pictures back, and a result set on a desk out of view
// shows once it is scrolled back.
TEST_F(TestIntegralView, DesksAreComposedAsTheyComeIntoView) {
  Build(Kind(0), 400);
  Open();
  Show(1000, 700);
  ASSERT_EQ(r->Count(), 200);
  const int shown = r->ComposedCount();
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 40);
  for (DeskItem* d = r->first; d; d = d->d.next) EXPECT_EQ(d->composed, r->InView(d)) << d->d.number;

  QScrollBar* bar = view->verticalScrollBar();
  bar->setValue(bar->maximum());
  DeskItem* lastDesk = Desk(200);
  ASSERT_TRUE(r->InView(lastDesk));
  ASSERT_TRUE(lastDesk->composed);
  for (int n : {399, 400}) {
    EXPECT_FALSE(Texts(lastDesk, pf::Format("%d", n)).empty()) << n;
    EXPECT_FALSE(Texts(lastDesk, ByNumber(n)->name).empty()) << n;
  }
  EXPECT_FALSE(Desk(1)->composed);
  EXPECT_TRUE(Desk(1)->image.isNull());
  EXPECT_LE(r->ComposedCount(), 3 * shown);
  // A desk wholly in view is on the layer as it was composed.
  DeskItem* whole = nullptr;
  for (DeskItem* d = r->first; d && !whole; d = d->d.next)
    if (d->top >= r->scrollY && d->bottom <= r->scrollY + r->client.height()) whole = d;
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(r->deskLayer.copy(whole->left, whole->top - r->scrollY, r->deskWidth, r->deskHeight), whole->image);

  // A win set on desk 1 while it is far out of view.
  ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_WIN), 1);
  EXPECT_FALSE(Desk(1)->composed);
  bar->setValue(0);
  ASSERT_TRUE(Desk(1)->composed);
  EXPECT_TRUE(HasImage(Desk(1), "Success.png"));
  EXPECT_TRUE(HasImage(Desk(1), "Lost.png"));
  EXPECT_FALSE(Desk(200)->composed);

  // A change of the icon style recomposes what is in view, and only that.
  Group()->bXhIco = Group()->bXhIco == 2 ? 0 : 2;
  view->RefreshAllShow();
  for (DeskItem* d = r->first; d; d = d->d.next) EXPECT_EQ(d->composed, r->InView(d)) << d->d.number;
}

// The desk layer after each change is the layer drawn whole from the desks in
// view: a result, a hover, a selection, a scroll and a resize, each taken by
// the layer as the board takes it.
TEST_F(TestIntegralView, TheDeskLayerIsAlwaysTheWholeLayer) {
  Build(Kind(0), 120);
  Open();
  Show(1000, 700);
  auto whole = [&] {
    QImage out(r->deskLayer.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    for (DeskItem* d = r->first; d; d = d->d.next)
      if (r->InView(d)) p.drawImage(d->left, d->top - r->scrollY, d->image);
    return out;
  };
  QScrollBar* bar = view->verticalScrollBar();
  const struct {
    const char* step;
    std::function<void()> act;
  } steps[] = {
      {"win at desk 2", [&] { ASSERT_EQ(r->SetResult(Desk(2), 1, CODE_WIN), 1); }},
      {"hover on desk 1", [&] { HoverAt(SeatPoint(1, 1)); }},
      {"hover on desk 3", [&] { HoverAt(SeatPoint(3, 2)); }},
      {"desk 4 selected", [&] {
         r->SelectDesk(Desk(4), 1);
         r->DrawDesk(Desk(4));
         r->RenderDeskLayer();
       }},
      {"scrolled", [&] { bar->setValue(bar->value() + 37); }},
      {"draw at desk 5 after the scroll", [&] { ASSERT_EQ(r->SetResult(Desk(5), 1, CODE_DRAW), 1); }},
      {"resized", [&] { Show(700, 500); }},
      {"loss at desk 1 after the resize", [&] { ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_LOSS), 1); }},
  };
  for (const auto& s : steps) {
    s.act();
    r->RenderDeskLayer();
    EXPECT_TRUE(r->deskLayer == whole()) << s.step;
  }
}

namespace {

// The view as the board painted it straight onto the device: the fill under
// it (null: none), the background (scaled once for the view when it has no
// transparency, the gradient when there is none), the desk layer, the nine
// parts of the frame.
QImage PaintedStraight(const CArrangPlay& r, qreal ratio, const QBrush& under, bool smooth = false) {
  const QRect area(0, 0, r.client.width(), r.client.height());
  QImage out(area.size() * ratio, QImage::Format_RGB32);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::black);
  QPainter p(&out);
  if (under.style() != Qt::NoBrush) p.fillRect(area, under);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
  if (!r.background.isNull() && !r.background.hasAlphaChannel()) {
    QImage scaled(area.size() * ratio, QImage::Format_RGB32);
    scaled.setDevicePixelRatio(ratio);
    QPainter s(&scaled);
    s.setRenderHint(QPainter::Antialiasing);
    s.drawImage(area, r.background);
    s.end();
    p.drawImage(0, 0, scaled);
  } else if (!r.background.isNull()) {
    p.drawImage(area, r.background);
  } else {
    QLinearGradient grad(0, 0, 0, area.height());
    grad.setColorAt(0, QColor::fromRgba(0xFF2597B4));
    grad.setColorAt(1, QColor::fromRgba(0xFF0000B4));
    p.fillRect(area, grad);
  }
  p.drawImage(0, 0, r.deskLayer);
  if (r.frameImage.isNull()) return out;
  const QImage& f = r.frameImage;
  const int xs[] = {0, r.frameLeft, f.width() - r.frameRight, f.width()};
  const int ys[] = {0, r.frameTop, f.height() - r.frameBottom, f.height()};
  const int dx[] = {0, r.frameLeft, area.width() - r.frameRight, area.width()};
  const int dy[] = {0, r.frameTop, area.height() - r.frameBottom, area.height()};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const QRect src(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
      const QRect dst(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      if (src.width() > 0 && src.height() > 0 && dst.width() > 0 && dst.height() > 0) p.drawImage(dst, f, src);
    }
  return out;
}

// Pixels only: the format and pixel ratio the picture came in aside.
QImage Pixels(QImage img) {
  img.setDevicePixelRatio(1.0);
  return img.convertToFormat(QImage::Format_RGB32);
}

// A picture of a test pattern, opaque or with transparency.
QImage Pattern(QSize size, bool alpha) {
  QImage img(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      img.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF, alpha ? (x + 2 * y) % 256 : 255));
  return img;
}

}  // namespace

// What the view shows after each change is what painting background, desk
// layer and frame straight onto it shows: on the screen, on a device of
// pixel ratio 2 and on one of 1.5 that paints scaled pictures smoothly, after results, hovers, a selection, a scroll, a
// resize, backgrounds with and without transparency or none, the frame taken
// away, given other edges or one whose middle shows, the view's fill changed
// and another skin.
TEST_F(TestIntegralView, ThePaintedViewIsTheViewPaintedStraight) {
  Build(Kind(0), 120);
  Open();
  ASSERT_FALSE(r->background.isNull());
  ASSERT_FALSE(r->background.hasAlphaChannel());
  ASSERT_FALSE(r->frameImage.isNull());
  const QImage shippedBackground = r->background, shippedFrame = r->frameImage;
  QScrollBar* bar = nullptr;
  const struct {
    const char* step;
    std::function<void()> act;
  } steps[] = {
      {"as opened", [] {}},
      {"win at desk 2", [&] { ASSERT_EQ(r->SetResult(Desk(2), 1, CODE_WIN), 1); }},
      {"hover on desk 1", [&] { HoverAt(SeatPoint(1, 1)); }},
      {"hover on desk 3", [&] { HoverAt(SeatPoint(3, 2)); }},
      {"desk 4 selected", [&] { Send(view->viewport(), QEvent::MouseButtonPress, SeatPoint(4, 1), Qt::LeftButton); }},
      {"the next desk by the arrow key", [&] { Key(view.get(), Qt::Key_Right); }},
      {"scrolled", [&] { bar->setValue(bar->value() + 37); }},
      {"draw at desk 5 after the scroll", [&] { ASSERT_EQ(r->SetResult(Desk(5), 1, CODE_DRAW), 1); }},
      {"resized", [&] { view->resize(700, 500); }},
      {"loss at desk 1 after the resize", [&] { ASSERT_EQ(r->SetResult(Desk(1), 1, CODE_LOSS), 1); }},
      {"a background with transparency", [&] { r->background = Pattern(QSize(300, 200), true); }},
      {"win at desk 3 over it", [&] { ASSERT_EQ(r->SetResult(Desk(3), 1, CODE_WIN), 1); }},
      {"another fill of the view", [&] {
         QPalette pal = view->viewport()->palette();
         pal.setColor(view->viewport()->backgroundRole(), QColor(40, 200, 90));
         view->viewport()->setPalette(pal);
       }},
      {"hover on desk 2 over it", [&] { HoverAt(SeatPoint(2, 1)); }},
      {"no background", [&] { r->background = QImage(); }},
      {"clear at desk 3 over the gradient", [&] { ASSERT_EQ(r->ClearDesk(Desk(3), 1), 1); }},
      {"no frame", [&] { r->frameImage = QImage(); }},
      {"hover on desk 4 without a frame", [&] { HoverAt(SeatPoint(4, 2)); }},
      {"a frame of other edges", [&] {
         r->frameImage = shippedFrame;
         r->frameLeft = 10;
         r->frameTop = 40;
       }},
      {"a frame whose middle shows", [&] { r->frameImage = Pattern(QSize(90, 90), true); }},
      {"hover on desk 1 under it", [&] { HoverAt(SeatPoint(1, 2)); }},
      {"an opaque background of another size", [&] { r->background = Pattern(QSize(640, 480), false); }},
      {"the same background drawn on", [&] { r->background.setPixel(5, 5, qRgb(255, 0, 0)); }},
      {"another skin", [&] {
         r->LoadSkin(GetProgramDir() + "/img/disk2.ini");
         view->PlayDisk();
       }},
      {"the shipped background back", [&] { r->background = shippedBackground; }},
      {"draw at desk 6 on the other skin", [&] { ASSERT_EQ(r->SetResult(Desk(6), 1, CODE_DRAW), 1); }},
      {"scrolled to the end", [&] { bar->setValue(bar->maximum()); }},
      {"hover on the last desk", [&] { HoverAt(SeatPoint(60, 1)); }},
  };
  for (const auto& [ratio, smooth] : {std::pair(1.0, false), std::pair(2.0, false), std::pair(1.5, true)}) {
    r->LoadSkin(CArrangPlay::SkinFileFor(Group()));
    r->background = shippedBackground;
    r->frameImage = shippedFrame;
    r->frameLeft = r->frameTop = 27;
    Show(1000, 700);
    bar = view->verticalScrollBar();
    for (const auto& s : steps) {
      s.act();
      // The screen (pixel ratio 1) is the view's own paint; other ratios are
      // painted onto a picture of that ratio.
      QImage shown, straight;
      if (ratio == 1.0) {
        shown = view->viewport()->grab().toImage();
        straight = PaintedStraight(*r, 1.0, view->viewport()->palette().brush(view->viewport()->backgroundRole()));
      } else {
        shown = QImage(r->client.size() * ratio, QImage::Format_RGB32);
        shown.setDevicePixelRatio(ratio);
        shown.fill(Qt::black);
        QPainter p(&shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        r->Paint(p);
        p.end();
        straight = PaintedStraight(*r, ratio, QBrush(), smooth);
      }
      ASSERT_EQ(shown.size(), straight.size()) << s.step << " at " << ratio;
      EXPECT_TRUE(Pixels(shown) == Pixels(straight)) << s.step << " at " << ratio;
    }
  }
}

// A paint of part of the view paints that part as the whole paint does and
// leaves the rest of the device as it was.
TEST_F(TestIntegralView, APaintOfPartOfTheViewPaintsThatPart) {
  Build(Kind(0), 40);
  Open();
  Show(800, 600);
  ASSERT_EQ(r->SetResult(Desk(2), 1, CODE_WIN), 1);
  const QRect part(130, 70, 260, 190);
  for (const qreal ratio : {1.0, 2.0}) {
    auto painted = [&](const QRect& exposed) {
      QImage img(r->client.size() * ratio, QImage::Format_RGB32);
      img.setDevicePixelRatio(ratio);
      img.fill(Qt::black);
      QPainter p(&img);
      r->Paint(p, exposed);
      return img;
    };
    const QImage whole = painted(QRect());
    HoverAt(SeatPoint(ratio == 1.0 ? 1 : 2, 1));
    const QImage shown = painted(part);
    const QImage after = painted(QRect());
    const QRect px(part.topLeft() * ratio, part.size() * ratio);
    EXPECT_TRUE(shown.copy(px) == after.copy(px)) << ratio;
    QImage outside = shown;
    QPainter(&outside).fillRect(part, Qt::black);
    QImage black(shown.size(), QImage::Format_RGB32);
    black.setDevicePixelRatio(ratio);
    black.fill(Qt::black);
    EXPECT_TRUE(outside == black) << ratio;
    EXPECT_FALSE(whole == after) << ratio;
  }
}
