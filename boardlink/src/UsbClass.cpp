/*
 * Polls the board on a thread of its own and closes it there too. Open starts that thread, and
 * Close, the destructor or a new Open stops and joins it; a failed read also ends it, which leaves
 * the link closed until the next Open. The device lock covers transport calls, while a separate
 * stop lock lets a waiting thread be woken early.
 */
#include "boardlink/UsbClass.h"

#include <chrono>
#include <cstring>

#include "platform/ui.h"

namespace boardlink {

USBClass::USBClass(std::unique_ptr<HidTransport> transport, QObject* parent)
    : QObject(parent), transport_(transport ? std::move(transport) : MakeHidapiTransport()) {}

USBClass::~USBClass() { Close(); }

void USBClass::InitID(unsigned short vendor, unsigned short product) {
  vendor_ = vendor;
  product_ = product;
}

// Must not be called on the receive thread, which cannot join itself. Does nothing if no thread
// was started or it was already joined.
void USBClass::JoinReceiver() {
  if (!receiver_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(stopLock_);
    stop_ = true;
  }
  stopSignal_.notify_all();
  receiver_.join();
}

int USBClass::Open() {
  // A receive thread that ended on its own (board unplugged) is gathered
  // before a new one starts.
  JoinReceiver();
  {
    std::lock_guard<std::mutex> g(deviceLock_);
    if (!transport_->Open(vendor_, product_)) return 0;
    transport_->SetNonblocking();
    open_ = true;
  }
  {
    std::lock_guard<std::mutex> g(stopLock_);
    stop_ = false;
  }
  receiver_ = std::thread(&USBClass::ReceiveLoop, this);
  return 1;
}

int USBClass::IsOpen() const { return open_ ? 1 : 0; }

int USBClass::Write(unsigned char* report, unsigned int length) {
  if (!open_) return 0;
  report[0] = 0;
  int written = 0;
  {
    std::lock_guard<std::mutex> g(deviceLock_);
    // Checked again under the lock, as the receive thread may have closed the device in between.
    if (!open_) return 0;
    try {
      written = transport_->Write(report, length);
    } catch (...) {
      return 0;
    }
  }
  // Shown after the lock is released, so polling goes on behind the message.
  if (written < 0) ui::MessageBox("hid_write err", "", MB_OK);
  return written;
}

int USBClass::Read() {
  if (!open_) return 0;
  std::memset(buffer_, 0, sizeof buffer_);
  return transport_->Read(buffer_, sizeof buffer_);
}

int USBClass::Close() {
  JoinReceiver();
  return 1;
}

void USBClass::ReceiveLoop() {
  using namespace std::chrono_literals;
  auto stopped = [this](std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> g(stopLock_);
    // True as soon as a stop is requested, false after the wait. Two waits of 5 ms make about 10
    // ms per read.
    return stopSignal_.wait_for(g, wait, [this] { return stop_; });
  };
  for (;;) {
    if (stopped(5ms)) break;
    int n;
    QByteArray bytes;
    {
      std::lock_guard<std::mutex> g(deviceLock_);
      n = Read();
      // A copy per message, with a zero after it, so the receiver reads it
      // as text however the next reads go.
      if (n > 0) bytes = QByteArray(reinterpret_cast<const char*>(buffer_), n);
    }
    if (n > 0) emit usbMessage(bytes);
    if (n < 0) break;
    if (stopped(5ms)) break;
  }
  std::lock_guard<std::mutex> g(deviceLock_);
  if (open_) {
    transport_->Close();
    open_ = false;
  }
}

}  // namespace boardlink
