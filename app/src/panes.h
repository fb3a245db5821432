#pragma once
// The views that fill the main frame's panes. Each right-pane view derives
// from CPaneView, which carries what the frame tells every view: refresh
// (the same view was asked for again) and reload (another competition is
// about to be loaded). Views that are not built yet are empty placeholders
// of the right kind, so the pane switch already follows the state.
#include <QWidget>
#include <functional>

class CMainFrame;
class CMainDataSever;
struct fGroup;

enum class PaneKind {
  None,
  Empty,          // CPairvixView, the empty view of a cleared frame
  Start,          // CStartFormView, the start page
  NameList,       // CNameListView, the individual roster
  TroopList,      // CTroopListView, the team roster
  BoutSele,       // CBoutSeleView, the points-system round view
  CycleBoutSele,  // CCycleBoutSeleBiew, the round view of the fixed-schedule systems
  ElimEdit,       // CElimEditView, the knockout view host
};

const char* PaneClassName(PaneKind kind);

class CPaneView : public QWidget {
  Q_OBJECT
 public:
  CPaneView(PaneKind kind, QWidget* parent = nullptr);
  PaneKind Kind() const { return kind_; }
  // The frame that hosts the view (set by the frame after creation).
  virtual void SetFrame(CMainFrame* frame) { frame_ = frame; }
  CMainFrame* Frame() const { return frame_; }
  // The data manager the view works on: one set for the view (tests) or
  // else the frame's; and its current group. Either may be null.
  void SetDataManager(CMainDataSever* dm) { dm_ = dm; }
  CMainDataSever* Dm() const;
  fGroup* Group() const;
  // Run once after creation, before the view is shown.
  virtual void OnInitialUpdate() {}

  // How often each message reached this view (views read them in tests).
  int RefreshCount() const { return refreshes_; }
  int ReloadCount() const { return reloads_; }
  int FindCount() const { return finds_; }
  // The lParam of the last refresh: 0 plain, 1 the group's settings were
  // confirmed, 2 they changed.
  int LastRefreshParam() const { return lastRefresh_; }

 public slots:
  // The frame asked for this view's kind while it was already showing.
  virtual void OnRefreshView(int lParam = 0) {
    ++refreshes_;
    lastRefresh_ = lParam;
  }
  // Another competition is about to be loaded: drop pointers into the old one.
  virtual void OnReloadView() { ++reloads_; }
  // The find command (Ctrl+F, or the navigation bar's "查找").
  virtual void OnFindInView() { ++finds_; }
  // Refresh, for knockout hosts: rebuild from the current group.
  virtual void Refresh() {}

 private:
  PaneKind kind_;
  CMainFrame* frame_ = nullptr;
  CMainDataSever* dm_ = nullptr;
  int refreshes_ = 0;
  int reloads_ = 0;
  int finds_ = 0;
  int lastRefresh_ = 0;
};

// Creates the view of a kind. Views built later register their factory here;
// kinds without one get an empty view.
using PaneFactory = std::function<CPaneView*(QWidget* parent)>;
void RegisterPaneFactory(PaneKind kind, PaneFactory factory);
CPaneView* CreatePaneView(PaneKind kind, QWidget* parent);

// The navigation bar (left pane) and the title bar (top) likewise: empty
// until their own code registers a factory.
using BarFactory = std::function<QWidget*(CMainFrame* frame, QWidget* parent)>;
void RegisterNavigationBarFactory(BarFactory factory);
void RegisterTitleBarFactory(BarFactory factory);
QWidget* CreateNavigationBar(CMainFrame* frame, QWidget* parent);
QWidget* CreateTitleBar(CMainFrame* frame, QWidget* parent);
