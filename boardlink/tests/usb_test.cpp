#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

#include "boardlink/UsbClass.h"
#include "fake_board.h"
#include "test_support.h"

using namespace boardlink;

namespace {
// Runs events until `done` or two seconds passed.
template <class F>
bool Until(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}
}  // namespace

TEST(UsbLink, OpenWriteAndReceive) {
  auto board = std::make_shared<FakeBoard>();
  board->attached = false;
  USBClass usb(std::make_unique<FakeTransport>(board));
  EXPECT_EQ(usb.Open(), 0);
  EXPECT_EQ(usb.IsOpen(), 0);
  unsigned char report[kReportSize] = {7, 'x'};
  EXPECT_EQ(usb.Write(report, kReportSize), 0);  // closed: nothing goes out
  EXPECT_TRUE(board->Written().empty());

  board->attached = true;
  ASSERT_EQ(usb.Open(), 1);
  EXPECT_EQ(usb.IsOpen(), 1);
  EXPECT_EQ(usb.Write(report, kReportSize), 65);
  ASSERT_EQ(board->Written().size(), 1u);
  EXPECT_EQ(board->Written()[0][0], 0);  // the report id
  EXPECT_EQ(board->Written()[0][1], 'x');

  std::vector<QByteArray> got;
  QObject ctx;
  QObject::connect(&usb, &USBClass::usbMessage, &ctx, [&](QByteArray b) { got.push_back(b); }, Qt::QueuedConnection);
  board->Push("SET+DEVID=A1");
  board->Push("SET+READBAT=4V");
  ASSERT_TRUE(Until([&] { return got.size() == 2; }));
  EXPECT_STREQ(got[0].constData(), "SET+DEVID=A1");  // each a copy of its own, zero after it
  EXPECT_STREQ(got[1].constData(), "SET+READBAT=4V");
}

TEST(UsbLink, FailedWriteIsReported) {
  auto board = std::make_shared<FakeBoard>();
  board->writeResult = -1;
  USBClass usb(std::make_unique<FakeTransport>(board));
  ASSERT_EQ(usb.Open(), 1);
  pf::test::Ui()->Clear();
  unsigned char report[kReportSize] = {};
  EXPECT_EQ(usb.Write(report, kReportSize), -1);
  EXPECT_EQ(pf::test::Ui()->LastText(), "hid_write err");
}

TEST(UsbLink, UnpluggedBoardClosesOnce) {
  auto board = std::make_shared<FakeBoard>();
  USBClass usb(std::make_unique<FakeTransport>(board));
  ASSERT_EQ(usb.Open(), 1);
  board->readFails = true;
  QElapsedTimer t;
  t.start();
  while (usb.IsOpen() && t.elapsed() < 1000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(usb.IsOpen(), 0);
  EXPECT_LT(t.elapsed(), 100);
  EXPECT_EQ(board->closes, 1);
  EXPECT_FALSE(board->open);
}

TEST(UsbLink, ReopenAfterCloseKeepsTheNewHandle) {
  auto board = std::make_shared<FakeBoard>();
  USBClass usb(std::make_unique<FakeTransport>(board));
  ASSERT_EQ(usb.Open(), 1);
  EXPECT_EQ(usb.Close(), 1);
  EXPECT_EQ(board->closes, 1);  // closed by the time Close returns
  ASSERT_EQ(usb.Open(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  EXPECT_EQ(usb.IsOpen(), 1);
  EXPECT_TRUE(board->open);
  EXPECT_EQ(board->opens, 2);
  EXPECT_EQ(board->closes, 1);
}
