#pragma once
// The program's help: plain HTML topics in the program folder's "help"
// folder, one file "<context>.htm" per context id the program opens and
// "index.htm" for the contents; the traditional copy lies in "help/tc". The
// help window shows a topic with links between topics, back and contents.
#include <QWidget>
#include <string>

#include "matchedit/export.h"

class QTextBrowser;

namespace help {

// The folder of the topics for the help file `helpFile` (the program's
// "kvexpr.chm" name stands for the help beside it), in the current language.
ME_API std::string TopicFolder(const std::string& helpFile);
// The file of a topic: "<folder>/<context>.htm", the contents for 0.
ME_API std::string TopicFile(const std::string& folder, unsigned long context);
// Opens the help window at a topic; a topic that is not there is said in a
// message. False when nothing was shown.
ME_API bool ShowTopic(const std::string& helpFile, unsigned long context);
// The program's help at a topic (0: the contents), through the hook of the
// data-editing dialogs as every 帮助 button.
ME_API void OpenProgramHelp(unsigned long context = 0);
// F1 anywhere in the program: the 帮助 button of the active window (a
// dialog's, or the shown view's in the main window) when it has one, the
// contents otherwise. Installed once on the application.
ME_API void InstallHelpKey();
// What F1 does in `window`; true when a 帮助 button was pressed.
ME_API bool HelpKey(QWidget* window);

}  // namespace help

class ME_API CHelpWindow : public QWidget {
  Q_OBJECT
 public:
  // The open help window, null when none.
  static CHelpWindow* Current();
  // Shows `file` (a topic of `folder`) in the window, made or raised, on top
  // of the modal dialog that asked for it.
  static CHelpWindow* Show(const std::string& folder, const std::string& file);

  // The file of the topic shown.
  std::string ShownFile() const;
  QTextBrowser* Browser() const { return browser_; }

 private:
  explicit CHelpWindow(QWidget* parent);
  void Open(const std::string& folder, const std::string& file);

  QTextBrowser* browser_;
  std::string folder_;
};
