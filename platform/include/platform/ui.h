#pragma once
// The one hook for message boxes, yes/no questions and progress bars.
// Libraries call these functions and never a GUI directly; the program
// installs a Qt handler, tests install a scripted one.
#include <functional>
#include <memory>
#include <string>

#include "platform/export.h"

// Button sets, icons and answers with the classic message-box numbers, so that
// code written against them reads the same.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDRETRY = 4, IDYES = 6, IDNO = 7 };

namespace ui {

// What a progress bar is told (the shared status-bar progress control).
struct ProgressEvent {
  enum Kind { Range, Step, Pos, StepIt, Show, Hide } kind;
  int a = 0;
  int b = 0;
};

class PF_API Handler {
 public:
  virtual ~Handler();
  // Shows a box; returns IDOK, IDCANCEL, IDYES, IDNO or IDRETRY.
  virtual int Message(const std::string& text, const std::string& caption, unsigned type) = 0;
  virtual void Progress(const ProgressEvent& e) = 0;
};

// Installs the handler (nullptr: the default, which prints to stderr and
// answers with the first button). Returns the previous one.
PF_API std::shared_ptr<Handler> SetHandler(std::shared_ptr<Handler> h);
PF_API std::shared_ptr<Handler> GetHandler();

// Once a UI exists, the program installs an invoker that runs a call on the UI
// thread: with wait=true it blocks until the call is done (messages), with
// wait=false it queues it (progress). Calls from the UI thread itself run
// directly. nullptr removes it.
using Invoker = std::function<void(std::function<void()> call, bool wait)>;
PF_API void SetUiInvoker(Invoker inv, std::function<bool()> isUiThread);

// A message box (OK unless `type` says otherwise).
PF_API int MessageBox(const std::string& text, const std::string& caption = "", unsigned type = MB_OK);
// A yes/no question: true for Yes.
PF_API bool AskYesNo(const std::string& text, const std::string& caption = "");

// The clipboard's text. The program may install a reader (tests install one
// that hands out a prepared text); ClipboardText is false while none is set,
// and the caller then reads the system clipboard itself.
using ClipboardReader = std::function<std::string()>;
PF_API ClipboardReader SetClipboardReader(ClipboardReader reader);
PF_API bool ClipboardText(std::string& text);

// Runs `call` on the UI thread and returns once it is done (directly when
// called there, or when no UI exists). Dialogs a worker needs go this way.
PF_API void RunOnUiThread(std::function<void()> call);

// The shell's "open" of an address or file (a browser page, a document). The
// program installs the opener; tests install one that records the targets.
// Without one nothing opens and ShellOpen is false.
using ShellOpener = std::function<bool(const std::string& target)>;
PF_API ShellOpener SetShellOpener(ShellOpener opener);
PF_API bool ShellOpen(const std::string& target);

// The shared progress bar, as the libraries drive it.
class PF_API ProgressBar {
 public:
  void SetRange(int lo, int hi);
  void SetStep(int step);
  void SetPos(int pos);
  void StepIt();
  void Show(bool show);
};

}  // namespace ui
