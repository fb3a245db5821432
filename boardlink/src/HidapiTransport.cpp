/*
 * Carries the transport interface over to hidapi, holding at most one device handle. While no
 * handle is held, reads and writes report failure with -1 and the other calls do nothing.
 */
#include <hidapi.h>

#include "boardlink/HidTransport.h"

namespace boardlink {

HidTransport::~HidTransport() = default;

namespace {

class HidapiTransport : public HidTransport {
 public:
  ~HidapiTransport() override { Close(); }
  bool Open(uint16_t vendor, uint16_t product) override {
    // Gives back an earlier handle first, since the next line overwrites it.
    Close();
    dev_ = hid_open(vendor, product, nullptr);
    return dev_ != nullptr;
  }
  void SetNonblocking() override {
    if (dev_) hid_set_nonblocking(dev_, 1);
  }
  int Read(unsigned char* buffer, size_t size) override { return dev_ ? hid_read(dev_, buffer, size) : -1; }
  int Write(const unsigned char* report, size_t size) override {
    return dev_ ? hid_write(dev_, report, size) : -1;
  }
  void Close() override {
    if (dev_) hid_close(dev_);
    // Clearing the handle lets Close run again, as the destructor does.
    dev_ = nullptr;
  }

 private:
  hid_device* dev_ = nullptr;
};

}  // namespace

std::unique_ptr<HidTransport> MakeHidapiTransport() { return std::make_unique<HidapiTransport>(); }

}  // namespace boardlink
