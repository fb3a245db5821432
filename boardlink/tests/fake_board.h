/*
 * Simulates the board in memory for tests of the USB link and the dialog. The test keeps the
 * shared board state while the transport is handed to the code under test, so the state outlives
 * the transport and can be changed or inspected midway. Writes are recorded and, for the two
 * queries, answered by queuing an input that a later read returns.
 */
#pragma once
// A board on the fake transport: input reports queued by the test (or
// answered to the queries), every output report recorded.
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "boardlink/BoardProtocol.h"
#include "boardlink/HidTransport.h"

struct FakeBoard {
  // Guards the queue and the records, which the receive thread and the test thread both use.
  std::mutex m;
  bool attached = true;
  bool open = false;
  bool readFails = false;
  // One id byte plus 64 data bytes; a negative value simulates a failed write, though the report
  // is still recorded.
  int writeResult = 65;
  int opens = 0, closes = 0;
  std::string id = "B0123";          // answered to the id query; empty: no answer
  std::string battery = "3.96V,85%";  // answered to the battery query; empty: no answer
  std::deque<std::string> inputs;
  std::vector<boardlink::Report> written;

  void Push(const std::string& text) {
    std::lock_guard<std::mutex> g(m);
    inputs.push_back(text);
  }
  // Returns a copy, so the caller can walk it while more reports arrive.
  std::vector<boardlink::Report> Written() {
    std::lock_guard<std::mutex> g(m);
    return written;
  }
  // The commands written so far, as texts up to their zero.
  std::vector<std::string> Commands() {
    std::vector<std::string> out;
    std::string cur;
    for (const auto& r : Written())
      for (size_t i = 1; i < r.size(); ++i) {
        if (r[i] == 0) {
          if (!cur.empty()) out.push_back(cur);
          cur.clear();
          break;
        }
        cur.push_back(static_cast<char>(r[i]));
      }
    return out;
  }
};

class FakeTransport : public boardlink::HidTransport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeBoard> b) : b_(std::move(b)) {}
  bool Open(uint16_t vendor, uint16_t product) override {
    std::lock_guard<std::mutex> g(b_->m);
    // Opens only for the board's own ids, so the link's default ids are tested as well.
    if (!b_->attached || vendor != boardlink::kVendorId || product != boardlink::kProductId) return false;
    ++b_->opens;
    b_->open = true;
    return true;
  }
  // Nothing to switch, as Read returns 0 at once when the queue is empty.
  void SetNonblocking() override {}
  int Read(unsigned char* buffer, size_t size) override {
    std::lock_guard<std::mutex> g(b_->m);
    // Failure comes before the queue: inputs still waiting are not delivered once the board is
    // unplugged.
    if (b_->readFails || !b_->attached) return -1;
    if (b_->inputs.empty()) return 0;
    std::string s = b_->inputs.front();
    b_->inputs.pop_front();
    // One input per read; whatever exceeds the buffer is dropped.
    const size_t n = std::min(size, s.size());
    std::copy(s.begin(), s.begin() + static_cast<long>(n), buffer);
    return static_cast<int>(n);
  }
  int Write(const unsigned char* report, size_t size) override {
    std::lock_guard<std::mutex> g(b_->m);
    boardlink::Report r{};
    std::copy(report, report + std::min(size, r.size()), r.begin());
    b_->written.push_back(r);
    const std::string text(reinterpret_cast<const char*>(r.data() + 1));
    // Answers join the end of the queue, behind inputs already pushed.
    if (text == "SET+DEVID=?\r\n" && !b_->id.empty()) b_->inputs.push_back("SET+DEVID=" + b_->id + ",1.0\r\n");
    if (text == "SET+READBAT=?\r\n" && !b_->battery.empty()) b_->inputs.push_back("SET+READBAT=" + b_->battery);
    return b_->writeResult;
  }
  void Close() override {
    std::lock_guard<std::mutex> g(b_->m);
    ++b_->closes;
    b_->open = false;
  }

 private:
  std::shared_ptr<FakeBoard> b_;
};
