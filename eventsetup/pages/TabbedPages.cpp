// The kept pages behind a host's row of tabs.
#include "eventsetup/TabbedPages.h"

#include <QSignalBlocker>

namespace es {

void TabbedPages::AddPage(int number, QWidget* page) {
  page->hide();
  pages_.emplace_back(number, page);
}

QWidget* TabbedPages::Page(int number) const {
  for (const auto& p : pages_)
    if (p.first == number) return p.second;
  return nullptr;
}

void TabbedPages::SetTabs(const std::vector<TabSpec>& tabs) {
  const int shown = ShownPage();
  QSignalBlocker block(tabs_);
  // A page that loses its tab stays a hidden child of the tab control, so it
  // keeps its state and is deleted with the host.
  while (tabs_->count() > 0) tabs_->removeTab(0);
  specs_.clear();
  for (const TabSpec& t : tabs) {
    QWidget* page = Page(t.page);
    if (!page) continue;
    tabs_->addTab(page, QString::fromStdString(t.text));
    specs_.push_back(t);
  }
  for (const auto& p : pages_)
    if (PosOf(p.first) < 0) p.second->hide();
  const int pos = PosOf(shown);
  if (pos >= 0) tabs_->setCurrentIndex(pos);
}

int TabbedPages::PageAt(int pos) const {
  return pos >= 0 && pos < static_cast<int>(specs_.size()) ? specs_[static_cast<size_t>(pos)].page : -1;
}

int TabbedPages::PosOf(int number) const {
  for (size_t i = 0; i < specs_.size(); ++i)
    if (specs_[i].page == number) return static_cast<int>(i);
  return -1;
}

bool TabbedPages::ShowPage(int number) {
  const int pos = PosOf(number);
  if (pos < 0) return false;
  tabs_->setCurrentIndex(pos);
  return true;
}

std::vector<std::string> TabbedPages::Texts() const {
  std::vector<std::string> out;
  for (int i = 0; i < tabs_->count(); ++i) out.push_back(tabs_->tabText(i).toStdString());
  return out;
}

}  // namespace es
