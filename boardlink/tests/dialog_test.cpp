/*
 * Drives the real dialog against a fake board, and in the last test the plug-in loaded from its
 * file. The dialog works through its timer and queued messages, so the tests pump the event loop
 * with Until wherever the receive thread or the timer has to act first; clicks take effect at once
 * and are checked directly. Controls are found by the numeric object names the dialog gives them,
 * and message boxes are read back from the test user interface.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <thread>

#include "boardlink/BoardLinkPlugin.h"
#include "boardlink/SetBoardLink.h"
#include "fake_board.h"
#include "matchedit/records.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {

// Pumps events on this thread, without which neither the timer nor the queued board messages would
// run. The condition is evaluated once more at the end, so one that turns true just at the limit
// still passes.
template <class F>
bool Until(F done, int ms = 2000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

template <class W>
W* Ctl(QWidget* d, int id) {
  W* w = d->findChild<W*>(QString::number(id));
  // Only records the failure: a missing control still comes back as null.
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// Owns the records as the dialog's caller would. Declare it before the dialog, so that it is
// destroyed afterwards and the dialog never holds freed records.
struct Boards {
  CListEx<Echessboard_data*> list;
  ~Boards() {
    for (auto* b : list) delete b;
  }
  Echessboard_data* Add(const char* id, const char* ip) {
    auto* b = new Echessboard_data;
    b->id = static_cast<int>(list.size()) + 1;
    b->device_id = id;
    b->dev_IP = ip;
    list.AddTail(b);
    return b;
  }
};

int Notices() {
  int n = 0;
  // rfind from position 0 matches only at the start of the text.
  for (const auto& m : pf::test::Ui()->Messages())
    if (m.text.rfind("已设置wifi密码", 0) == 0) ++n;
  return n;
}

std::vector<std::string> WifiCommands(FakeBoard& board) {
  std::vector<std::string> out;
  for (const std::string& c : board.Commands())
    if (c.rfind("SET+WIFI=", 0) == 0) out.push_back(c);
  return out;
}

}  // namespace

TEST(BoardDialog, WithoutBoardListsAndRemoves) {
  auto board = std::make_shared<FakeBoard>();
  board->attached = false;
  Boards boards;
  Echessboard_data* first = boards.Add("A7", "192.168.29.5");
  boards.Add("C9", "192.168.29.6");
  CSetBoardLink dlg(&boards.list, nullptr, std::make_unique<FakeTransport>(board));
  dlg.show();
  // The constructor has already found no board, so the controls are off without waiting for a
  // timer round.
  for (int id : {7006, 7001, 7002}) EXPECT_FALSE(Ctl<QWidget>(&dlg, id)->isEnabled()) << id;
  auto* list = Ctl<QListWidget>(&dlg, 7003);
  ASSERT_EQ(list->count(), 2);

  Ctl<QPushButton>(&dlg, 1369)->click();  // nothing selected
  EXPECT_EQ(pf::test::Ui()->LastText(), "没有选择任何设备");

  // Lines are sorted by text, so row 0 is A7.
  list->setCurrentRow(0);
  pf::test::Ui()->SetNextAnswer(IDCANCEL);
  Ctl<QPushButton>(&dlg, 1369)->click();
  // Cancelling must leave both the mark and the line alone; the next click goes through.
  EXPECT_EQ(first->bDel, 0);
  Ctl<QPushButton>(&dlg, 1369)->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "是否要将 A7 移除");
  EXPECT_EQ(first->bDel, 1);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ(boards.list.size(), 2u);  // the record stays for the caller to free

  dlg.OnWifiBut();  // the moment before the timer greys the button
  EXPECT_EQ(pf::test::Ui()->LastText(), "设备未打开");
}

TEST(BoardDialog, ConfiguresBoardsAndFollowsThePlug) {
  auto board = std::make_shared<FakeBoard>();
  Boards boards;
  CSetBoardLink dlg(&boards.list, nullptr, std::make_unique<FakeTransport>(board));
  // A fixed clock makes the stamped line text predictable.
  dlg.now = [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 3, 7)); };
  dlg.show();
  auto* name = Ctl<QLineEdit>(&dlg, 7006);
  auto* pass = Ctl<QLineEdit>(&dlg, 7001);
  auto* write = Ctl<QPushButton>(&dlg, 7002);
  auto* list = Ctl<QListWidget>(&dlg, 7003);
  // The fake answers "B0123,1.0", so this also shows the version being cut off. The id has to be
  // in before a write can get past its checks.
  ASSERT_TRUE(Until([&] { return Ctl<QLineEdit>(&dlg, 7004)->text() == "B0123"; }));
  // The answer "3.96V,85%" is displayed up to its unit.
  ASSERT_TRUE(Until([&] { return Ctl<QLineEdit>(&dlg, 1017)->text() == "3.96V"; }));
  EXPECT_TRUE(write->isEnabled());

  // An empty name is asked for; nothing goes out.
  write->click();
  EXPECT_EQ(pf::test::Ui()->LastText(), "请输入wifi路由器名称");
  EXPECT_EQ(dlg.focusWidget(), name);
  EXPECT_TRUE(WifiCommands(*board).empty());

  name->setText("net");
  pass->setText(" pass");  // sent as typed
  write->click();
  // click() runs the handler before returning and the fake records each report immediately, so no
  // waiting is needed. The first free address is the counter's start.
  ASSERT_EQ(WifiCommands(*board), std::vector<std::string>{"SET+WIFI=net, pass,192.168.29.0\r\n"});
  EXPECT_TRUE(boards.list.empty());  // nothing until the board accepts

  // The fake does not answer Wi-Fi commands itself, so the test chooses when the board accepts.
  board->Push("SET+WIFI=OK");
  ASSERT_TRUE(Until([&] { return Notices() == 1; }));
  ASSERT_EQ(boards.list.size(), 1u);
  Echessboard_data* rec = boards.list.front();
  // A record made by the dialog keeps its defaults apart from the device id, the address and the
  // time.
  EXPECT_EQ(rec->id, 0);
  EXPECT_EQ(rec->type, 0);
  EXPECT_EQ(rec->Group, 0);
  EXPECT_EQ(rec->seat_num1, 0);
  EXPECT_TRUE(rec->Clocks.empty());
  EXPECT_EQ(rec->device_id, "B0123");
  EXPECT_EQ(rec->dev_IP, "192.168.29.0");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentItem()->text(), "B0123 IP:192.168.29.0 [2024/05/01 09:03:07']");
  EXPECT_EQ(pf::test::Ui()->Messages().back().caption, "提示");

  // Again: same record, the next address, its line replaced.
  write->click();
  board->Push("SET+WIFI=OK");
  board->Push("SET+WIFI=OK");  // one command accepted twice: one record, two notices
  ASSERT_TRUE(Until([&] { return Notices() == 3; }));
  // The board's own record holds .0, so the next write moves on to .1.
  EXPECT_EQ(WifiCommands(*board).back(), "SET+WIFI=net, pass,192.168.29.1\r\n");
  ASSERT_EQ(boards.list.size(), 1u);
  EXPECT_EQ(rec->dev_IP, "192.168.29.1");
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->currentRow(), 0);
  EXPECT_EQ(list->item(0)->text(), "B0123 IP:192.168.29.1 [2024/05/01 09:03:07']");

  // Removed, then configured again: a new record; the old one stays marked.
  Ctl<QPushButton>(&dlg, 1369)->click();
  EXPECT_EQ(rec->bDel, 1);
  write->click();
  // The removed record still occupies .1, hence .2.
  EXPECT_EQ(WifiCommands(*board).back(), "SET+WIFI=net, pass,192.168.29.2\r\n");
  board->Push("SET+WIFI=OK");
  ASSERT_TRUE(Until([&] { return boards.list.size() == 2; }));
  EXPECT_EQ(boards.list.back()->dev_IP, "192.168.29.2");
  EXPECT_EQ(rec->bDel, 1);

  // Unplugged: battery emptied, controls off.
  board->attached = false;
  // The failing read ends the receive thread and closes the link; the next timer round cannot
  // reopen it and turns the controls off.
  ASSERT_TRUE(Until([&] { return !write->isEnabled(); }));
  EXPECT_TRUE(Ctl<QLineEdit>(&dlg, 1017)->text().isEmpty());
  EXPECT_EQ(Ctl<QProgressBar>(&dlg, 1363)->value(), 0);
  EXPECT_FALSE(name->isEnabled());
  EXPECT_FALSE(pass->isEnabled());
}

TEST(BoardDialog, WritesNothingBeforeTheBoardSaidItsId) {
  auto board = std::make_shared<FakeBoard>();
  board->id.clear();  // never answers the id query
  Boards boards;
  CSetBoardLink dlg(&boards.list, nullptr, std::make_unique<FakeTransport>(board));
  dlg.show();
  // Both fields are filled so that the click gets as far as the id check.
  Ctl<QLineEdit>(&dlg, 7006)->setText("net");
  Ctl<QLineEdit>(&dlg, 7001)->setText("pass");
  Ctl<QPushButton>(&dlg, 7002)->click();
  EXPECT_TRUE(WifiCommands(*board).empty());
  EXPECT_FALSE(pf::test::Ui()->LastText().empty());
  // The password is checked before the id, so focus moves there even though the id is still
  // missing.
  Ctl<QLineEdit>(&dlg, 7001)->clear();
  Ctl<QPushButton>(&dlg, 7002)->click();
  EXPECT_EQ(dlg.focusWidget(), Ctl<QLineEdit>(&dlg, 7001));
}

// Goes through the exported function, which takes no transport, so the dialog uses the system's
// HID devices here.
TEST(BoardPlugin, LoadsByNameAndLeavesTheListIntact) {
  const std::string file = pf::JoinPath(GetProgramDir(), boardlink::kPluginFile);
  void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto show = reinterpret_cast<boardlink::ShowBoardLinkFn>(dlsym(lib, boardlink::kShowBoardLinkExport));
  ASSERT_NE(show, nullptr);
  Boards boards;
  Echessboard_data* a = boards.Add("A7", "192.168.29.5");
  // Set up beforehand because show blocks in the modal loop; the timer fires inside that loop and
  // closes the dialog.
  QTimer::singleShot(300, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  show(&boards.list);
  ASSERT_EQ(boards.list.size(), 1u);
  EXPECT_EQ(boards.list.front(), a);
  EXPECT_EQ(a->bDel, 0);
  EXPECT_EQ(a->dev_IP, "192.168.29.5");
  // Unloading comes after show has returned, when the dialog and its receive thread are gone.
  dlclose(lib);
}
