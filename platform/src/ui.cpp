/*
 * Routes message boxes and progress events to a replaceable handler, moving each call to the UI
 * thread when an invoker is set. Callers take the current handler, then dispatch either runs the
 * call in place or hands it to the invoker, waiting for messages but not for progress. Handler,
 * invoker, clipboard reader and shell opener share one mutex, which is released before any of them
 * is called. The scripted handler records what it is shown and replies from a queue.
 */
#include <cstdio>
#include <mutex>

#include "platform/ui.h"
#include "platform/ui_script.h"

namespace ui {
namespace {

int firstButton(unsigned type) {
  // The low four bits select the button set, so an icon flag such as the one AskYesNo adds does
  // not change the result.
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

// Without a UI: print the text and take the first button.
class ConsoleHandler : public Handler {
 public:
  int Message(const std::string& text, const std::string& caption, unsigned type) override {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return firstButton(type);
  }
  void Progress(const ProgressEvent&) override {}
};

std::mutex g_mu;
std::shared_ptr<Handler> g_handler;
Invoker g_invoker;
std::function<bool()> g_isUi;

std::shared_ptr<Handler> current() {
  std::lock_guard<std::mutex> l(g_mu);
  // Created on demand, so callers get a non-null handler even after SetHandler was given null.
  if (!g_handler) g_handler = std::make_shared<ConsoleHandler>();
  return g_handler;
}

// Runs a call on the UI thread when one exists and we are not on it.
void dispatch(std::function<void()> call, bool wait) {
  Invoker inv;
  std::function<bool()> isUi;
  {
    // Copied out under the lock and called after it: the mutex is not recursive, and a call that
    // came back into this namespace would deadlock.
    std::lock_guard<std::mutex> l(g_mu);
    inv = g_invoker;
    isUi = g_isUi;
  }
  // With an invoker but no isUi, calls go through the invoker whatever thread they come from.
  if (!inv || (isUi && isUi())) {
    call();
    return;
  }
  inv(std::move(call), wait);
}

void progress(ProgressEvent e) {
  auto h = current();
  // Captures by value because the call may run after this function has returned; the shared
  // pointer keeps the handler alive even if SetHandler replaces it meanwhile.
  dispatch([h, e] { h->Progress(e); }, false);
}

}  // namespace

Handler::~Handler() = default;

std::shared_ptr<Handler> SetHandler(std::shared_ptr<Handler> h) {
  std::lock_guard<std::mutex> l(g_mu);
  auto old = std::move(g_handler);
  g_handler = std::move(h);
  return old;
}

std::shared_ptr<Handler> GetHandler() { return current(); }

void SetUiInvoker(Invoker inv, std::function<bool()> isUiThread) {
  std::lock_guard<std::mutex> l(g_mu);
  g_invoker = std::move(inv);
  g_isUi = std::move(isUiThread);
}

int MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  auto h = current();
  // Stays the answer if the invoker drops the call without running it.
  int answer = firstButton(type);
  // Capturing locals by reference relies on wait being true: the invoker must not return before
  // the call has finished.
  dispatch([&] { answer = h->Message(text, caption, type); }, true);
  return answer;
}

// Under the console handler this is true, since the first button of a yes/no box is Yes.
bool AskYesNo(const std::string& text, const std::string& caption) {
  return MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

namespace {
ClipboardReader g_clipboard;
}  // namespace

ClipboardReader SetClipboardReader(ClipboardReader reader) {
  std::lock_guard<std::mutex> l(g_mu);
  ClipboardReader old = std::move(g_clipboard);
  g_clipboard = std::move(reader);
  return old;
}

// False means that no reader is set, and `text` is then left alone; an empty clipboard text still
// returns true.
bool ClipboardText(std::string& text) {
  ClipboardReader r;
  {
    std::lock_guard<std::mutex> l(g_mu);
    r = g_clipboard;
  }
  if (!r) return false;
  text = r();
  return true;
}

void RunOnUiThread(std::function<void()> call) { dispatch(std::move(call), true); }

namespace {
ShellOpener g_opener;
}  // namespace

ShellOpener SetShellOpener(ShellOpener opener) {
  std::lock_guard<std::mutex> l(g_mu);
  ShellOpener old = std::move(g_opener);
  g_opener = std::move(opener);
  return old;
}

bool ShellOpen(const std::string& target) {
  ShellOpener o;
  {
    std::lock_guard<std::mutex> l(g_mu);
    o = g_opener;
  }
  return o ? o(target) : false;
}

void ProgressBar::SetRange(int lo, int hi) { progress({ProgressEvent::Range, lo, hi}); }
void ProgressBar::SetStep(int step) { progress({ProgressEvent::Step, step, 0}); }
void ProgressBar::SetPos(int pos) { progress({ProgressEvent::Pos, pos, 0}); }
void ProgressBar::StepIt() { progress({ProgressEvent::StepIt, 0, 0}); }
void ProgressBar::Show(bool show) { progress({show ? ProgressEvent::Show : ProgressEvent::Hide, 0, 0}); }

// ---- scripted handler ----

int ScriptedHandler::Message(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard<std::mutex> l(mu_);
  // The thread id shows where dispatch ran the call, which need not be the thread that asked.
  shown_.push_back({text, caption, type, std::this_thread::get_id()});
  // Queued answers are used in the order given, one per message; once they run out, the first
  // button is taken as on the console.
  if (!answers_.empty()) {
    int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  return firstButton(type);
}

void ScriptedHandler::Progress(const ProgressEvent& e) {
  std::lock_guard<std::mutex> l(mu_);
  progress_.push_back(e);
}

void ScriptedHandler::SetNextAnswer(int answer) {
  std::lock_guard<std::mutex> l(mu_);
  answers_.push_back(answer);
}

std::vector<ScriptedHandler::Shown> ScriptedHandler::Messages() const {
  std::lock_guard<std::mutex> l(mu_);
  return shown_;
}

std::vector<ProgressEvent> ScriptedHandler::ProgressEvents() const {
  std::lock_guard<std::mutex> l(mu_);
  return progress_;
}

std::string ScriptedHandler::LastText() const {
  std::lock_guard<std::mutex> l(mu_);
  return shown_.empty() ? std::string() : shown_.back().text;
}

size_t ScriptedHandler::Count() const {
  std::lock_guard<std::mutex> l(mu_);
  return shown_.size();
}

void ScriptedHandler::Clear() {
  std::lock_guard<std::mutex> l(mu_);
  shown_.clear();
  progress_.clear();
  answers_.clear();
}

}  // namespace ui
