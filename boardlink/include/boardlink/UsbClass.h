#pragma once
// The USB link to one electronic board: opens it by vendor and product id,
// polls it on a receive thread that hands every input report over as a queued
// signal, and writes output reports. Every read, write and the final close
// hold one lock, so a write never overlaps a read or the close.
#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "boardlink/HidTransport.h"
#include "boardlink/export.h"

namespace boardlink {

class BL_API USBClass : public QObject {
  Q_OBJECT
 public:
  // `transport` stands in for the device in tests; null: the system's HID.
  explicit USBClass(std::unique_ptr<HidTransport> transport = nullptr, QObject* parent = nullptr);
  // Ends the receive thread (which closes the device) before going.
  ~USBClass() override;

  void InitID(unsigned short vendor, unsigned short product);
  // 1 when a board was opened and its receive thread started; 0 when none
  // is attached (nothing else changes).
  int Open();
  int IsOpen() const;
  // Writes one output report (byte 0 is set to the report id 0). Closed: 0.
  // A failure shows "hid_write err" and returns what the device said.
  int Write(unsigned char* report, unsigned int length);
  // Stops the receive thread and waits for it; the device is closed then.
  int Close();

 signals:
  // The bytes of one read, followed by a zero byte.
  void usbMessage(QByteArray bytes);

 private:
  // Reads into the buffer; closed: 0. Called with the lock held.
  int Read();
  void ReceiveLoop();
  void JoinReceiver();

  std::unique_ptr<HidTransport> transport_;
  std::atomic<bool> open_{false};
  std::mutex deviceLock_;
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stop_ = false;
  std::thread receiver_;
  unsigned char buffer_[256] = {};
  unsigned short vendor_ = 0xD686;
  unsigned short product_ = 0x5918;
};

}  // namespace boardlink
