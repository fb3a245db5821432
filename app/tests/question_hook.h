#pragma once
// A message hook that acts while one question is on screen (as a user who
// presses the close box again before answering), then answers as the
// process's scripted hook does, which records the question.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui.h"
#include "test_support.h"

class QuestionHook : public ui::Handler {
 public:
  // Installs itself over the scripted hook until destroyed. `during` runs
  // once, the first time a message holding `text` is shown.
  QuestionHook(std::string text, std::function<void()> during)
      : text_(std::move(text)), during_(std::move(during)), inner_(pf::test::Ui()) {}
  static std::shared_ptr<QuestionHook> Install(std::string text, std::function<void()> during) {
    auto hook = std::make_shared<QuestionHook>(std::move(text), std::move(during));
    hook->previous_ = ui::SetHandler(hook);
    return hook;
  }
  void Remove() { ui::SetHandler(previous_ ? previous_ : inner_); }

  int Message(const std::string& text, const std::string& caption, unsigned type) override {
    if (text.find(text_) != std::string::npos) {
      ++asked;
      if (during_) {
        auto act = std::move(during_);
        during_ = nullptr;
        act();
      }
    }
    return inner_->Message(text, caption, type);
  }
  void Progress(const ui::ProgressEvent& e) override { inner_->Progress(e); }

  int asked = 0;  // times the question was shown

 private:
  std::string text_;
  std::function<void()> during_;
  std::shared_ptr<ui::ScriptedHandler> inner_;
  std::shared_ptr<ui::Handler> previous_;
};
