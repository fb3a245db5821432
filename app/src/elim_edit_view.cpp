/*
 * Hosts the knockout bracket editor in a pane: each view owns a document, has an editor built over
 * it, keeps the editor fitted to the pane and passes refreshes on. The two functions that build
 * and refresh the editor sit in one static seam shared by the views. Refresh does nothing until
 * OnInitialUpdate has run; after that it also writes the frame's three status counters.
 */
#include "elim_edit_view.h"

#include <QPointer>
#include <QResizeEvent>

#include "main_frame.h"
#include "matchedit/MainDataSever.h"
#include "pairboard/BracketEditor.h"
#include "pairboard/EliminateEditDoc.h"
#include "platform/format.h"
#include "platform/strings.h"
#include "round_strings.h"

namespace {

// The bracket library's editor: attribute bar over the bracket view in a
// splitter that does not move.
BracketEditorSeam LibraryEditor() {
  BracketEditorSeam seam;
  seam.create = [](CEliminateEditDoc* doc, QWidget* parent) -> QWidget* { return new CEliminateEditor(doc, parent); };
  // The cast holds only for an editor made by the create function above, so the two functions must
  // be replaced as a pair.
  seam.refreshShow = [](QWidget* editor, CMainDataSever* dm) {
    static_cast<CEliminateEditor*>(editor)->RefreshShow(dm);
  };
  return seam;
}

BracketEditorSeam& Seam() {
  static BracketEditorSeam seam = LibraryEditor();
  return seam;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Call this before views are made: an existing view keeps its old editor but would pass it to the
// new refreshShow.
void SetBracketEditor(BracketEditorSeam seam) { Seam() = seam.create ? std::move(seam) : LibraryEditor(); }

CElimEditView::CElimEditView(QWidget* parent)
    : CPaneView(PaneKind::ElimEdit, parent), m_pDoc(std::make_unique<CEliminateEditDoc>()) {
  if (Seam().create) editor_ = Seam().create(m_pDoc.get(), this);
}

// The editor (a child) goes before the document it draws.
CElimEditView::~CElimEditView() {
  // Left to Qt, the child would be deleted by the base destructor, after m_pDoc had already gone.
  delete editor_;
  editor_ = nullptr;
}

void CElimEditView::SetFrame(CMainFrame* frame) {
  CPaneView::SetFrame(frame);
  if (!frame) return;
  // Starts from the present hooks so that only titleBar is replaced and the others survive.
  bracket::PrintHooks hooks = bracket::GetPrintHooks();
  // The hook can outlive the frame; QPointer turns null once the bar is destroyed.
  QPointer<QWidget> bar = frame->TitleBar();
  hooks.titleBar = [bar](bool shown) {
    if (bar) bar->setVisible(shown);
  };
  bracket::SetPrintHooks(std::move(hooks));
}

void CElimEditView::OnInitialUpdate() {
  // Set before Refresh, which returns at once without it.
  m_bInitialised = 1;
  layoutEditor();
  Refresh();
}

void CElimEditView::resizeEvent(QResizeEvent* e) {
  CPaneView::resizeEvent(e);
  layoutEditor();
}

void CElimEditView::layoutEditor() {
  // The bar's edge and the bottom border stay out of sight.
  if (editor_) editor_->setGeometry(-2, -2, width(), height() + 3);
}

void CElimEditView::Refresh() {
  if (!m_bInitialised) return;
  CMainDataSever* dm = Dm();
  if (!dm) return;
  const fGroup* g = dm->pSysParameter ? dm->pSysParameter->pCurGroup : nullptr;
  // Nobody sits out in a bracket: the withdrawn counter is always 0.
  if (CMainFrame* f = Frame()) {
    // Types 1 and 2 count teams; other types, or no current group, count players.
    if (g && (g->ToopType == 1 || g->ToopType == 2)) {
      f->SetStatusCounter(0, Q(pf::Format(pf::LoadStr(IDS_STATUS_TEAMS).c_str(), int(dm->TroopSum))));
      f->SetStatusCounter(1, Q(pf::Format(pf::LoadStr(IDS_STATUS_TEAMS_OUT).c_str(), 0)));
      f->SetStatusCounter(2, Q(pf::Format(pf::LoadStr(IDS_STATUS_TEAMS_IN).c_str(), int(dm->TroopSum))));
    } else {
      f->SetStatusCounter(0, Q(pf::Format(pf::LoadStr(62560).c_str(), int(dm->PlayerSum))));
      f->SetStatusCounter(1, Q(pf::Format(pf::LoadStr(62561).c_str(), 0)));
      f->SetStatusCounter(2, Q(pf::Format(pf::LoadStr(62562).c_str(), int(dm->PlayerSum))));
    }
  }
  if (editor_ && Seam().refreshShow) Seam().refreshShow(editor_, dm);
}

void CElimEditView::OnRefreshView(int lParam) {
  CPaneView::OnRefreshView(lParam);
  Refresh();
}

void RegisterElimEditView() {
  RegisterPaneFactory(PaneKind::ElimEdit, [](QWidget* parent) -> CPaneView* { return new CElimEditView(parent); });
}
