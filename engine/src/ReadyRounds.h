#pragma once
// Rounds made ready on some threads (copied, ranked), handed to the threads
// that wait for them as each comes ready.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace scoresum {

class ReadyRounds {
 public:
  // Round `k` is ready.
  void Put(std::size_t k) {
    {
      std::lock_guard<std::mutex> note(held_);
      ready_.push_back(k);
      ++put_;
    }
    came_.notify_all();
  }
  // No round comes any more (the work that ranks them is over).
  void Close() {
    {
      std::lock_guard<std::mutex> note(held_);
      closed_ = true;
    }
    came_.notify_all();
  }
  // Waits until `n` rounds have come ready in all (taken or not).
  void AwaitPut(std::size_t n) {
    std::unique_lock<std::mutex> wait(held_);
    came_.wait(wait, [&] { return put_ >= n || closed_; });
  }
  // Waits for the next round ready; false once closed with none left.
  bool Take(std::size_t& k) {
    std::unique_lock<std::mutex> wait(held_);
    came_.wait(wait, [&] { return !ready_.empty() || closed_; });
    if (ready_.empty()) return false;
    k = ready_.back();
    ready_.pop_back();
    return true;
  }

 private:
  std::mutex held_;
  std::condition_variable came_;
  std::vector<std::size_t> ready_;
  std::size_t put_ = 0;
  bool closed_ = false;
};

}  // namespace scoresum
