#pragma once
// A scripted message hook for headless runs: records every message and
// progress event (with the thread it came from) and answers from a queue the
// test fills beforehand.
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui.h"

namespace ui {

class PF_API ScriptedHandler : public Handler {
 public:
  struct Shown {
    std::string text;
    std::string caption;
    unsigned type;
    std::thread::id thread;
  };

  int Message(const std::string& text, const std::string& caption, unsigned type) override;
  void Progress(const ProgressEvent& e) override;

  // The next boxes answer these, in order; after that the first button.
  void SetNextAnswer(int answer);
  std::vector<Shown> Messages() const;
  std::vector<ProgressEvent> ProgressEvents() const;
  std::string LastText() const;
  size_t Count() const;
  void Clear();

 private:
  mutable std::mutex mu_;
  std::deque<int> answers_;
  std::vector<Shown> shown_;
  std::vector<ProgressEvent> progress_;
};

}  // namespace ui
