#pragma once
// The modeless find dialog of the roster views: the text, "查找下一个",
// match case and whole word. Each press asks the view for the next match;
// the view owns the dialog and closes it when it goes.
#include <QDialog>
#include <functional>
#include <string>

// One cell against the searched text as the roster finds compare them: the
// whole cell or a part of it, ASCII letters folded unless the case must match.
bool FindCellMatches(std::string cell, std::string text, bool wholeWord, bool matchCase);

class CFindDialog : public QDialog {
  Q_OBJECT
 public:
  using FindNext = std::function<bool(const std::string& text, bool wholeWord, bool matchCase)>;
  CFindDialog(FindNext next, QWidget* parent);
  // Runs one search with the dialog's settings.
  bool OnFindNext();

 private:
  FindNext next_;
};
