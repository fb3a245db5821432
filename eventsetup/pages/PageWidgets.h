#pragma once
// The widgets of a settings page over its PageState: one widget per control
// id (object name ControlName(id)), laid out on a grid, mirrored from the
// state after every rule and read back before it.
#include <QIcon>
#include <QObject>
#include <functional>
#include <map>
#include <vector>

#include "eventsetup/PageState.h"

class QWidget;
class QGridLayout;

namespace es {

enum class CtlKind { Label, Frame, Button, Check, Radio, Edit, NumberEdit, Combo, List };

struct ControlSpec {
  int id;          // template id; negative for texts that no rule touches
  CtlKind kind;
  int caption;     // string number of the caption, 0 for none
  int row, col;
  int rowSpan = 1, colSpan = 1;
  int radioGroup = 0;  // radios of one group share a number
};

class PageBinder : public QObject {
 public:
  PageBinder(QWidget* page, PageState& state, const std::vector<ControlSpec>& specs);

  // State → widgets.
  void Push();
  // Widgets → state (what the user can change: ticks, texts, selections).
  void Pull();
  QWidget* Widget(int id) const;
  // Runs `rule` when the user acts on control `id` (click, selection change),
  // between a Pull and a Push.
  void OnUser(int id, std::function<void()> rule);
  // Pictures beside the entries of a drop-down list; a null icon shows none.
  void SetItemIcons(int id, std::function<QIcon(int entry)> icon);

 private:
  void Run(const std::function<void()>& rule);

  QWidget* page_;
  PageState& state_;
  std::vector<ControlSpec> specs_;
  std::map<int, QWidget*> widgets_;
  std::map<int, std::function<QIcon(int)>> icons_;
  bool pushing_ = false;
};

// The dialog pages' keys: Enter (away from the OK and Cancel buttons) and
// Down move to the next control, Up to the previous one, Escape does nothing,
// so the host dialog is not closed from inside a page.
class PageKeyFilter : public QObject {
 public:
  explicit PageKeyFilter(QWidget* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* page_;
};

}  // namespace es
