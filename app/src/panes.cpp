/*
 * Makes the widgets that fill the main frame's panes and bars, and lets a pane view reach the open
 * competition's data. Creation asks a registered factory first and falls back to a bare widget
 * that carries only an object name. Factories must therefore be registered before the frame
 * creates its panes, as nothing here replaces a widget already made.
 */
#include "panes.h"

#include <map>

#include "main_frame.h"
#include "matchedit/MainDataSever.h"

namespace {
// A function-local static is built on first use, so registration works even during static
// initialisation.
std::map<PaneKind, PaneFactory>& factories() {
  static std::map<PaneKind, PaneFactory> f;
  return f;
}
BarFactory& navFactory() {
  static BarFactory f;
  return f;
}
BarFactory& titleFactory() {
  static BarFactory f;
  return f;
}
}  // namespace

const char* PaneClassName(PaneKind kind) {
  switch (kind) {
    case PaneKind::Empty: return "CPairvixView";
    case PaneKind::Start: return "CStartFormView";
    case PaneKind::NameList: return "CNameListView";
    case PaneKind::TroopList: return "CTroopListView";
    case PaneKind::BoutSele: return "CBoutSeleView";
    case PaneKind::CycleBoutSele: return "CCycleBoutSeleBiew";
    case PaneKind::ElimEdit: return "CElimEditView";
    case PaneKind::None: break;
  }
  return "";
}

CMainDataSever* CPaneView::Dm() const {
  if (dm_) return dm_;
  return frame_ ? frame_->Service().DataManager() : nullptr;
}

fGroup* CPaneView::Group() const {
  CMainDataSever* dm = Dm();
  // Looked up on each call, so a view follows a change of the current group.
  return dm && dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
}

CPaneView::CPaneView(PaneKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setObjectName(PaneClassName(kind));
}

void RegisterPaneFactory(PaneKind kind, PaneFactory factory) {
  factories()[kind] = std::move(factory);
}

CPaneView* CreatePaneView(PaneKind kind, QWidget* parent) {
  auto it = factories().find(kind);
  // Calling an empty std::function throws, so one counts as no factory.
  if (it != factories().end() && it->second) return it->second(parent);
  return new CPaneView(kind, parent);
}

void RegisterNavigationBarFactory(BarFactory factory) { navFactory() = std::move(factory); }
void RegisterTitleBarFactory(BarFactory factory) { titleFactory() = std::move(factory); }

QWidget* CreateNavigationBar(CMainFrame* frame, QWidget* parent) {
  if (navFactory()) return navFactory()(frame, parent);
  auto* w = new QWidget(parent);
  w->setObjectName("COutbarView");
  return w;
}

QWidget* CreateTitleBar(CMainFrame* frame, QWidget* parent) {
  if (titleFactory()) return titleFactory()(frame, parent);
  auto* w = new QWidget(parent);
  w->setObjectName("CTitleDlgbar");
  w->setFixedHeight(0);
  return w;
}
