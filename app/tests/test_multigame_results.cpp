// A two-game round robin opened by the program: the round board's result
// command opens the per-game grid, two results go in by hot key, and the file
// opened again holds both games and the match result.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "bars_support.h"
#include "matchedit/ResultDialogs.h"
#include "pairboard/ArrangPlay.h"
#include "pairboard/IntegralView.h"
#include "platform/format.h"
#include "platform/strings.h"

namespace {

using bars::Settle;

class MultiGameResultsTest : public bars::BarsTest {
 protected:
  void TearDown() override {
    board.reset();
    BarsTest::TearDown();
  }
  // Four players, three rounds laid out, nothing entered yet; pairings play
  // two games.
  void Make() {
    me::fixture::GroupSpec g;
    g.BpType = 1;
    g.Bout = 3;
    path = pf::JoinPath(dat, "twogames.kvex");
    CDateBise db;
    me::fixture::Spec spec;
    spec.groupList = {g};
    spec.perGroup = [](CDateBise& d, int, int id) {
      me::fixture::EntrantsSpec e;
      e.players = 4;
      e.rounds = 3;
      if (me::fixture::AddEntrants(d, id, e).empty()) return false;
      return d.ExecuteSql("UPDATE GroupParameter SET Multibureau=1") != 0 &&
             d.ExecuteSql("UPDATE Rival SET result=0, score=0, jf=0, warning=0") != 0;
    };
    ASSERT_TRUE(me::fixture::BuildCompetition(db, path, spec));
    db.CloseMDB(true);
    ASSERT_TRUE(Open(path));
    board = std::make_unique<CIntegralView>();
    board->resize(1000, 700);
    board->show();
    board->SetPlayReseat(Dm());
    Settle(10);
  }
  // Points at the first seat of the first table and runs the result command;
  // `drive` acts on the grid.
  bool ResultCommand(std::function<void(CRootDiskResultsDlg*)> drive) {
    CArrangPlay& r = board->Renderer();
    DeskItem* d = r.first;
    if (!d || r.seats.empty()) return false;
    const QPoint at(d->left + r.seats[0].Rect.left + 5, d->top - r.scrollY + r.seats[0].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(board->viewport(), &move);
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<CRootDiskResultsDlg*>(QApplication::activeModalWidget());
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
  int Scalar(CDateBise& db, const std::string& sql, const DbParams& params) {
    DbValue v;
    db.QueryValue(sql, params, v);
    return v.AsInt(-1);
  }

  std::string path;
  std::unique_ptr<CIntegralView> board;
};

TEST_F(MultiGameResultsTest, TwoResultsByHotKeyReachTheFile) {
  Make();
  ASSERT_TRUE(board->Renderer().MultiGame());
  DeskItem* desk = board->Renderer().first;
  ASSERT_NE(desk, nullptr);
  player* a = desk->SeatPlayer(0);
  player* b = desk->SeatPlayer(1);
  ASSERT_TRUE(a && b && a->CurRival && b->CurRival);
  const int ra = a->CurRival->id, rb = b->CurRival->id;
  const int numberA = a->number;

  ASSERT_TRUE(ResultCommand([](CRootDiskResultsDlg* dlg) {
    dlg->activateWindow();
    // The default keys: F3 a win of the left side, F5 a draw.
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F3);
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F5);
    dlg->findChild<QPushButton*>("1")->click();
  }));
  EXPECT_EQ(a->CurRival->result, RESULT_WIN);
  EXPECT_EQ(b->CurRival->result, RESULT_LOSS);

  // Opened again, the grid shows both games.
  std::vector<std::string> shown;
  ASSERT_TRUE(ResultCommand([&](CRootDiskResultsDlg* dlg) {
    auto* model = dlg->findChild<QTableView*>("1040")->model();
    for (int r = 0; r < model->rowCount(); ++r) shown.push_back(model->index(r, 3).data().toString().toStdString());
    dlg->reject();
  }));
  EXPECT_EQ(shown, (std::vector<std::string>{"胜", "平"}));

  // The file, read on a connection of its own after the program let go.
  board.reset();
  frame.reset();
  ASSERT_TRUE(Open(path));
  CDateBise& db = *Dm()->pDateBise;
  EXPECT_EQ(Scalar(db, "SELECT count(*) FROM RivalScore WHERE RivalId IN (?,?)", {ra, rb}), 4);
  EXPECT_EQ(Scalar(db, "SELECT result FROM RivalScore WHERE RivalId=? AND jcSum=0", {ra}), 1);
  EXPECT_EQ(Scalar(db, "SELECT result FROM RivalScore WHERE RivalId=? AND jcSum=1", {rb}), 3);
  EXPECT_EQ(Scalar(db, "SELECT result FROM Rival WHERE id=?", {ra}), 1);
  EXPECT_EQ(Scalar(db, "SELECT result FROM Rival WHERE id=?", {rb}), 2);
  player* again = nullptr;
  for (player* p = Dm()->PlayerHead; p; p = p->next)
    if (p->number == numberA) again = p;
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->FindRival(1), nullptr);
  EXPECT_EQ(again->FindRival(1)->result, RESULT_WIN);
}

}  // namespace
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 弃权 and 退赛 on a pairing whose games are in would stand beside games that
// say otherwise: refused from either seat, naming the games, the file
// byte-identical; once the table is cleared the forfeit is taken with no
// game beside it.
TEST_F(MultiGameResultsTest, AForfeitOverEnteredGamesIsRefusedUntilTheyAreCleared) {
  Make();
  DeskItem* desk = board->Renderer().first;
  ASSERT_NE(desk, nullptr);
  player* a = desk->SeatPlayer(0);
  player* b = desk->SeatPlayer(1);
  ASSERT_TRUE(a && b && a->CurRival && b->CurRival);
  const int ra = a->CurRival->id, rb = b->CurRival->id;
  ASSERT_TRUE(ResultCommand([](CRootDiskResultsDlg* dlg) {
    dlg->activateWindow();
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F3);  // the left side wins game 1
    QTest::keyClick(dlg->windowHandle(), Qt::Key_F5);  // game 2 drawn
    dlg->findChild<QPushButton*>("1")->click();
  }));
  ASSERT_EQ(a->CurRival->result, RESULT_WIN);
  CDateBise& db = *Dm()->pDateBise;
  const std::string games = "SELECT count(*) FROM RivalScore WHERE result<>0 AND RivalId IN (?,?)";
  ASSERT_EQ(Scalar(db, games, {ra, rb}), 4);
  const fGroup* g = Dm()->pSysParameter->pCurGroup;
  const std::string total = pf::FormatG(g->victory + g->deuce) + ":" + pf::FormatG(g->fail_h + g->deuce_h);
  auto point = [&](int seat) {
    CArrangPlay& r = board->Renderer();
    const QPoint at(desk->left + r.seats[size_t(seat)].Rect.left + 5,
                    desk->top - r.scrollY + r.seats[size_t(seat)].Rect.top + 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(board->viewport(), &move);
  };
  const struct {
    int command;
    const char* word;
  } cases[] = {{ID_BOARD_FORFEIT, "弃权"}, {ID_BOARD_WITHDRAW, "退赛"}};
  for (const auto& c : cases)
    for (int seat : {0, 1}) {
      SCOPED_TRACE(std::string(c.word) + " seat " + std::to_string(seat));
      const std::string bytes = Bytes(path);
      point(seat);
      pf::test::Ui()->Clear();
      board->OnCommand(c.command);
      EXPECT_EQ(pf::test::Ui()->Count(), 1u);
      const std::string colon = total.substr(total.find(':') + 1), left = total.substr(0, total.find(':'));
      EXPECT_EQ(pf::test::Ui()->LastText(),
                pf::Format(pf::LoadStr(71080).c_str(), desk->d.number, 2, left.c_str(), colon.c_str(), c.word));
      EXPECT_TRUE(Bytes(path) == bytes);
      EXPECT_EQ(a->CurRival->result, RESULT_WIN);
      EXPECT_EQ(b->CurRival->result, RESULT_LOSS);
    }

  point(1);
  pf::test::Ui()->SetNextAnswer(IDOK);
  board->OnCommand(ID_BOARD_CLEAR);
  ASSERT_EQ(Scalar(db, games, {ra, rb}), 0);
  point(1);
  pf::test::Ui()->Clear();
  board->OnCommand(ID_BOARD_FORFEIT);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  EXPECT_EQ(Scalar(db, "SELECT result FROM Rival WHERE id=?", {rb}), RESULT_FORFEITED);
  EXPECT_EQ(Scalar(db, "SELECT result FROM Rival WHERE id=?", {ra}), RESULT_WIN);
  EXPECT_EQ(Scalar(db, games, {ra, rb}), 0);
}

}  // namespace
