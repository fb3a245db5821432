#pragma once
// The tabs of a settings host (group editor, rule-set designer, recalculation
// dialog): every page is created once and kept until the host goes, while
// the row of tabs is rewritten whenever the group's choices call for other
// pages. A tab shows one page by its number; a page without a tab stays
// hidden, keeping what was typed on it.
#include <QTabWidget>
#include <string>
#include <vector>

#include "eventsetup/export.h"

namespace es {

struct TabSpec {
  std::string text;
  int page;  // page number, from 1
};

class ES_API TabbedPages {
 public:
  explicit TabbedPages(QTabWidget* tabs) : tabs_(tabs) {}

  // Takes page `number` into the host, hidden until a tab shows it.
  void AddPage(int number, QWidget* page);
  QWidget* Page(int number) const;
  // Rewrites the row of tabs. The page shown before stays shown when a tab
  // still holds it; no selection signal is sent while the row is rebuilt.
  void SetTabs(const std::vector<TabSpec>& tabs);
  // The page of tab position `pos`, or -1; the position of page `number`, or -1.
  int PageAt(int pos) const;
  int PosOf(int number) const;
  // Selects the tab of page `number`; false when no tab holds it.
  bool ShowPage(int number);
  int ShownPage() const { return PageAt(tabs_->currentIndex()); }
  std::vector<std::string> Texts() const;
  QTabWidget* Widget() const { return tabs_; }

 private:
  QTabWidget* tabs_;
  std::vector<std::pair<int, QWidget*>> pages_;
  std::vector<TabSpec> specs_;
};

}  // namespace es
