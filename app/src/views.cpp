/*
 * Ties the main window's navigation bar, title bar and panes to the concrete classes that
 * implement them, by handing over factory functions rather than finished widgets.
 */
#include "bout_sele_view.h"
#include "commands.h"
#include "cycle_bout_view.h"
#include "elim_edit_view.h"
#include "name_list_view.h"
#include "outbar_view.h"
#include "panes.h"
#include "start_view.h"
#include "title_bar.h"
#include "troop_list_view.h"

void RegisterMainProgramViews() {
  RegisterNavigationBarFactory([](CMainFrame* frame, QWidget* parent) -> QWidget* {
    return new COutbarView(frame, parent);
  });
  RegisterTitleBarFactory([](CMainFrame* frame, QWidget* parent) -> QWidget* {
    return new CTitleDlgbar(frame, parent);
  });
  // The lambda captures nothing and builds a new view on each call, parented to whatever widget
  // the caller passes.
  RegisterPaneFactory(PaneKind::Start, [](QWidget* parent) -> CPaneView* {
    return new CStartFormView(parent);
  });
  RegisterNameListView();
  RegisterTroopListView();
  RegisterBoutSeleView();
  RegisterCycleBoutSeleView();
  RegisterElimEditView();
}
