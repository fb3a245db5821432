#pragma once
// The knockout view host: the right-hand pane of a started knockout group.
// It creates the bracket document and the bracket editor (attribute bar over
// the bracket view), keeps the status-bar counters and tells the editor to
// redraw; everything about the bracket itself is the editor's.
#include <functional>
#include <memory>

#include "panes.h"

class CEliminateEditDoc;
class CMainDataSever;

// How the host builds and refreshes the bracket editor over its document.
struct BracketEditorSeam {
  std::function<QWidget*(CEliminateEditDoc* doc, QWidget* parent)> create;
  std::function<void(QWidget* editor, CMainDataSever* dm)> refreshShow;
};
// Puts another editor in place of the bracket library's (tests); an empty
// seam brings the library's back.
void SetBracketEditor(BracketEditorSeam seam);

class CElimEditView : public CPaneView {
  Q_OBJECT
 public:
  explicit CElimEditView(QWidget* parent = nullptr);
  ~CElimEditView() override;


  // The bracket's print preview hides this frame's title bar while it is
  // open.
  void SetFrame(CMainFrame* frame) override;
  void OnInitialUpdate() override;
  void Refresh() override;

  CEliminateEditDoc* Document() const { return m_pDoc.get(); }
  QWidget* Editor() const { return editor_; }
  bool Initialised() const { return m_bInitialised != 0; }

 public slots:
  void OnRefreshView(int lParam = 0) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutEditor();

  std::unique_ptr<CEliminateEditDoc> m_pDoc;
  QWidget* editor_ = nullptr;
  unsigned char m_bInitialised = 0;
};

// Registers the view as the pane of PaneKind::ElimEdit.
void RegisterElimEditView();
