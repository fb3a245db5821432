#pragma once
// The five device calls the board link makes, behind an interface so that
// tests can stand in for a board. The default implementation goes to hidapi.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "boardlink/export.h"

namespace boardlink {

class BL_API HidTransport {
 public:
  virtual ~HidTransport();
  // Opens the first attached device with these ids (no serial number).
  // False when none is attached.
  virtual bool Open(uint16_t vendor, uint16_t product) = 0;
  // Reads return at once from now on.
  virtual void SetNonblocking() = 0;
  // 0 when no report waits, the bytes of one input report, or negative when
  // the device failed or is gone.
  virtual int Read(unsigned char* buffer, size_t size) = 0;
  // One output report (byte 0 the report id); bytes written or negative.
  virtual int Write(const unsigned char* report, size_t size) = 0;
  // Releases the device.
  virtual void Close() = 0;
};

// A transport on the system's HID devices.
BL_API std::unique_ptr<HidTransport> MakeHidapiTransport();

}  // namespace boardlink
