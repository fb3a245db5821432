#pragma once
// What the individual and the team rosters share above their lists: the
// button bar, the hand-numbering menu of its "手工抽签" button, and when a
// double click may open the editor.
#include <functional>

class CMainDataSever;
class QBoxLayout;
class QPushButton;
class QWidget;
struct fGroup;
struct player;

struct RosterBar {
  QPushButton* add = nullptr;
  QPushButton* import = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* edit = nullptr;
  QPushButton* computerDraw = nullptr;
  QPushButton* manualDraw = nullptr;
  QPushButton* createMatch = nullptr;
  QPushButton* distribute = nullptr;  // the individual roster's "分配到它组" only
  QPushButton* help = nullptr;        // opens the rosters' help topic
  QPushButton* download = nullptr;
  QPushButton* levelSync = nullptr;
};

// Adds the bar to `layout`, its buttons children of `view`; `editText` is the
// edit button's caption (a string id).
RosterBar AddRosterBar(QWidget* view, QBoxLayout* layout, int editText, bool withDistribute);

// The hand-numbering menu at the cursor, for the entrants from `head` on:
// quick numbering (greyed without its engine) and the on-stage drawing.
// `after` runs once either has given the numbers.
void ShowHandNumberingMenu(QWidget* view, CMainDataSever* dm, player* head, const std::function<void()>& after);

// A double click opens the editor unless the group has ended or the data
// are locked.
bool RosterEditable(const fGroup* g, const CMainDataSever* dm);
