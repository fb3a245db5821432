#pragma once
// What the group editor and the rule-set designer share: the match-method,
// ranking, withdrawal, team-ranking and second-ranking pages in tabs, the row
// of tabs following the choices of the match-method page.
#include <QDialog>
#include <vector>

#include "eventsetup/TabbedPages.h"
#include "eventsetup/export.h"

class QTabWidget;
class CStep2;
class CStep3;
class CStep4;
class CStep5;

namespace es {

class ES_API RuleTabsDialog : public QDialog {
  Q_OBJECT

 public:
  int TabFlags() const { return flags_; }
  TabbedPages& Tabs() { return tabs_; }

  // The match page asks for other pages (FollowPageFlags): the row of tabs follows.
  void OnFollowPageFlags(int flags);

 protected:
  RuleTabsDialog(QWidget* parent, int flags) : QDialog(parent), flags_(flags) {}

  // The tabs for FollowPageFlags `flags`, in order.
  virtual std::vector<TabSpec> TabsFor(int flags) const = 0;

  // Makes the five pages on `tabWidget_`, in this order; the host adds them to its tabs.
  void MakeRulePages();

  // What the match page shows now, the context the other pages take.
  struct MatchChoice {
    int system;   // competition system
    int kind;     // team kind, -1 without one
    int context;  // 1: two games of a pairing scored as one match
  };
  MatchChoice Choice() const;
  // The team page's labels follow the team kind.
  void FollowTeamKind(const MatchChoice& c);
  // The second ranking's methods are rebuilt when the team kind or the match
  // form changed; true when they were.
  bool FollowSecondRanking(const MatchChoice& c);

  int flags_;
  QTabWidget* tabWidget_ = nullptr;
  TabbedPages tabs_{nullptr};
  CStep2* match_ = nullptr;
  CStep3* ranking_ = nullptr;
  CStep5* withdrawal_ = nullptr;
  CStep4* team_ = nullptr;
  CStep3* ranking2_ = nullptr;
};

}  // namespace es
