#pragma once
// The knockout bracket editor: the canvas that lays the bracket's pages out at
// paper size and edits their boxes (EliminateEditView), the millimetre rulers
// around it (CRulerView, CRulerCornerView) and their host (CEliminateView),
// the attribute bar above it (CElimEditAttri), the section style dialog
// (CEliminateToop), the splitter whose bars do not move (CFixedSplitterWnd)
// and the whole stack as the program's knockout view hosts it
// (CEliminateEditor). Layout, ghost, handle and ruler geometry are plain
// functions so that they can be checked apart from any window.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QSplitter>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "pairboard/Bracket.h"
#include "pairboard/EliminateEditDoc.h"
#include "pairboard/export.h"

class CMainDataSever;
class QComboBox;
class QMenu;
class QPainter;
class QPagedPaintDevice;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace bracket {

// ---- canvas geometry ----

// Pages per row: 1 when the client is narrower than a page is high, else
// clientWidth div pageHeight, one more when the rest is at least half a page.
PB_API int CanvasColumns(int clientWidth, int pageHeight);

struct CanvasParams {
  int paperW = 210, paperH = 297;  // millimetres
  PaperRect margins;               // millimetres
  int offsetX = 0, offsetY = 0;    // the printer's unprintable offsets, tenths of a millimetre
  float pxPerCmX = 96.0f / 2.54f, pxPerCmY = 96.0f / 2.54f;
  int clientWidth = 0;
};

// Lays the pages out on the canvas (paper corner, paper size, margins,
// printable area, absolute rectangles of their boxes) and returns the canvas
// size; 0 x 0 without pages. `columns` receives the pages per row.
PB_API void LayoutCanvas(const std::vector<CPageBox*>& pages, const CanvasParams& p, int& width, int& height,
                         int* columns = nullptr);

// The ghost of a box of w x h dragged to (x, y): at most 200 pixels either
// way, keeping the proportions; centred on the point when there is no target.
PB_API BRect DragGhost(int x, int y, int w, int h, bool centred);

// The eight 8 x 8 handles around a selection, in hit-mode order 2..9: left
// middle, top-left, top middle, top-right, right middle, bottom-right,
// bottom middle, bottom-left.
PB_API std::vector<BRect> HandleRects(const BRect& abs);
// The hit mode of a canvas point: a handle's (2..9, the last one wins), 1
// inside the selection, else 0.
PB_API int HandleHit(const BRect& abs, int x, int y);

// One ruler along its axis, in ruler pixels.
struct RulerTick {
  int pos = 0;
  bool full = false;  // across the ruler (and numbered), else a short tick
  int number = 0;     // millimetres, 0 for a short tick
};
struct RulerMarks {
  int bandStart = 0, bandLength = 0;  // the paper, grey
  int whiteStart = 0, whiteEnd = 0;   // its printable part
  std::vector<RulerTick> ticks;
};
// The band and ticks of a ruler: the page's paper corner and length on the
// canvas, its near and far margins, the scroll position, pixels per inch.
PB_API RulerMarks RulerLayout(int pagePos, int pageLength, int marginNear, int marginFar, int scroll, int dpi,
                              float scale = 1.0f);

// ---- paper and printing ----

// The stored paper codes and Qt's page sizes: 9 A4, 8 A3, 66 A2; other codes
// give A4.
PB_API int PageSizeOfPaperCode(short code);
// The printable corner of a sheet in canvas pixels, relative to the printer's
// printable area: the margin less the printer's offset (tenths of a mm).
PB_API double SheetOrigin(int contentPx, int offsetTenthsMm, float pxPerCm);
// The printer's unprintable offset in tenths of a millimetre.
PB_API int OffsetTenthsMm(int devicePixels, int dpi);

// Draws one page's boxes with the printable corner at (x, y).
PB_API void DrawPageBoxes(QPainter& p, CPageBox* page, int x, int y);

// Prints every page of the bracket on a printer or PDF writer of `dpi`,
// one sheet per page in the page's orientation on the bracket's paper, 96
// canvas pixels to the inch. The device's unprintable offsets go to
// offsetX/Y (tenths of a millimetre). False when nothing could be printed.
PB_API bool PrintPages(CEliminateEditDoc& doc, QPagedPaintDevice& device, int dpi, int* offsetX = nullptr,
                       int* offsetY = nullptr);

// Where printing goes: `print` opens the print dialog for `pages` sheets
// and, unless cancelled, calls `paint` on the chosen device; `preview` shows
// what `paint` draws. The program keeps Qt's print and preview dialogs;
// tests paint a PDF file. The frame hook hides (false) and shows (true) the
// main window's title bar around a preview.
using PaintPages = std::function<bool(QPagedPaintDevice& device, int dpi)>;
struct PrintHooks {
  std::function<bool(int pages, const PaintPages& paint)> print;
  std::function<bool(const PaintPages& paint)> preview;
  std::function<void(bool shown)> titleBar;
};
PB_API PrintHooks SetPrintHooks(PrintHooks hooks);
PB_API const PrintHooks& GetPrintHooks();

}  // namespace bracket

// The record the canvas sends its rulers.
struct stRULER_INFO {
  int uMessage = 0;  // 1, 2 scrolled; 3 mouse moved; 4 other change
  int ScrollPos[2] = {0, 0};
  int Pos[2] = {0, 0};
  int DocSize[2] = {0, 0};
  int PageSize[2] = {0, 0};
  int PagePos[2] = {0, 0};
  int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
  float fZoomFactor = 1.0f;
};

class CEliminateView;
class CElimEditAttri;
class CEliminateToop;

// The bracket canvas.
class PB_API EliminateEditView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Context-menu and command ids.
  enum {
    ID_ELIM_WIN_FIRST = 32790,
    ID_ELIM_WIN_SECOND = 32791,
    ID_ELIM_ADD_SECTION = 32855,
    ID_ELIM_NEW_PAGE = 32857,
    ID_ELIM_LANDSCAPE = 32858,
    ID_ELIM_PORTRAIT = 32859,
    ID_ELIM_RESULTS = 32863,
    ID_ELIM_DELETE = 32864,
    ID_ELIM_A4 = 32866,
    ID_ELIM_A3 = 32867,
    ID_ELIM_A2 = 32868,
    ID_ELIM_STYLE = 32873,
    ID_ELIM_PAGE_SETUP = 32874,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
  };

  explicit EliminateEditView(CEliminateEditDoc* doc, QWidget* parent = nullptr);
  ~EliminateEditView() override;

  CEliminateEditDoc* Document() const { return doc_; }
  // Lays the pages out; true when the canvas size changed.
  bool upDataImageSize();
  // Scrolls so that the box's corner is in view.
  void LocationBox(CBox* box);
  // Selects what lies under a client point (the document's selection).
  void SeleObj(QPoint client);
  // Opens or closes the in-place player list for the selection.
  void ShowContr(CBox* box);
  void CloseCombo();
  QComboBox* PlayCombo() const { return combo_; }
  // The context menu for the current selection (the caller owns it).
  QMenu* CreateContextMenu(QWidget* parent);
  void OnCommand(int id);
  // Printing: the print dialog, then every page; the preview.
  bool OnFilePrint();
  bool OnFilePrintPreview();
  void UpdateRulersInfo(int kind, QPoint scroll, QPoint mouse);

  int canvasWidth() const { return canvas_[0]; }
  int canvasHeight() const { return canvas_[1]; }
  int columns() const { return columns_; }
  QPoint scrollPos() const;
  void setScrollPos(QPoint p);
  int HitMode() const { return hitMode_; }
  CBox* DropTarget() const { return drop_; }
  const BRect& Ghost() const { return ghost_; }

  CEliminateView* m_pRulerHost = nullptr;
  CElimEditAttri* m_pAttri = nullptr;
  // Opens or refreshes the style dialog of a section (set by the editor).
  std::function<void(CElminBox*)> showStyle;
  // A click selected this section (or a box in it); the style dialog follows.
  std::function<void(CElminBox*)> sectionSelected;
  float m_fPxPerCmX = 96.0f / 2.54f, m_fPxPerCmY = 96.0f / 2.54f;
  int m_nOffsetX = 0, m_nOffsetY = 0;
  bool m_bPreview = false;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void UpdateScrollBars();
  void DocMouseMove(bool buttonDown, QPoint client);
  bool DocLButtonUp();
  void SetCursorByHit();
  void PageDraw(QPainter& p, CPageBox* page);
  void OnComboChosen(int index);
  void Relayout();
  void Save();

  CEliminateEditDoc* doc_;
  QComboBox* combo_ = nullptr;
  CBox_Txt* comboText_ = nullptr;
  CDiskBox* comboDisk_ = nullptr;
  int comboSlot_ = 0;
  QPoint downScroll_, down_;
  int canvas_[2] = {0, 0};
  bool rulersShown_ = false;
  bool pan_ = false;
  bool leftDown_ = false;
  int columns_ = 1;
  int hitMode_ = 0;
  int last_[2] = {0, 0};
  CBox* dragBox_ = nullptr;
  CBox* drop_ = nullptr;
  BRect ghost_{0, 0, 0, 0};
  bool dragChanged_ = false;
};

// A millimetre ruler (1 horizontal, 0 vertical) or the corner between them.
class PB_API CRulerView : public QWidget {
  Q_OBJECT
 public:
  explicit CRulerView(int type, QWidget* parent = nullptr);
  void UpdateRulersInfo(const stRULER_INFO& info);
  bracket::RulerMarks Marks() const;
  int MarkerPos() const { return m_nRulerType ? m_nLastX : m_nLastY; }
  int m_nRulerType = 1;
  stRULER_INFO info_;
  int m_nLastX = -1, m_nLastY = -1;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class PB_API CRulerCornerView : public QWidget {
 public:
  explicit CRulerCornerView(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The rulers and the canvas in a 2 x 2 grid; the rulers are 16 pixels
// thick when shown.
class PB_API CEliminateView : public QWidget {
  Q_OBJECT
 public:
  // Without a document the view keeps one of its own.
  explicit CEliminateView(CEliminateEditDoc* doc, QWidget* parent = nullptr);
  ~CEliminateView() override;
  // The document reads its bracket for the data manager's current group.
  void RefreshShow(CMainDataSever* dm);
  void ShowRulers(int show, bool remember = true);
  void UpdateRulersInfo(const stRULER_INFO& info);
  EliminateEditView* Canvas() const { return canvas_; }
  CRulerView* HorzRuler() const { return horz_; }
  CRulerView* VertRuler() const { return vert_; }
  bool RulersShown() const { return thickness_ > 0; }
  CEliminateEditDoc* m_pDoc = nullptr;
  int m_bShowRulers = 0;

 private:
  CEliminateEditDoc ownDoc_;
  EliminateEditView* canvas_;
  CRulerView* horz_;
  CRulerView* vert_;
  CRulerCornerView* corner_;
  int thickness_ = 0;
};

// A splitter whose bars cannot be dragged.
class PB_API CFixedSplitterWnd : public QSplitter {
  Q_OBJECT
 public:
  explicit CFixedSplitterWnd(Qt::Orientation o, QWidget* parent = nullptr);
  ~CFixedSplitterWnd() override;

 protected:
  QSplitterHandle* createHandle() override;
};

// The bar above the canvas: print, preview, end or resume, results, the
// sections list, the style button and the export.
class PB_API CElimEditAttri : public QWidget {
  Q_OBJECT
 public:
  explicit CElimEditAttri(CEliminateEditDoc* doc, QWidget* parent = nullptr);
  void SetButStite();
  void uPdataProjectBoxList();
  void upDataProListSele(CElminBox* section);
  void OnExportBut();
  void OnAttriBut();
  void OnProListcobox(int index);
  EliminateEditView* m_pView = nullptr;

 private:
  CEliminateEditDoc* doc_;
  QComboBox* list_;
};

// The style dialog of one section: a property grid of 15 rows whose changes
// go straight into the section.
class PB_API CEliminateToop : public QDialog {
  Q_OBJECT
 public:
  explicit CEliminateToop(CEliminateEditDoc* doc, QWidget* parent = nullptr);
  void SetBox(CBox* box);
  CBox* Box() const { return box_; }
  QTreeWidget* Grid() const { return grid_; }
  // The row of a property number (1..15), or none.
  QTreeWidgetItem* Row(int number) const;
  // Applies a row's value (a text, a colour 0x00BBGGRR, a font record or a
  // yes/no) as the grid's editors do.
  void SetText(int number, const std::string& text);
  void SetColor(int number, unsigned color);
  void SetFont(int number, const cFont& font);
  void SetBool(int number, bool on);
  // The values the direction row offers for the shown section.
  std::vector<std::string> DirectionChoices() const;
  // Every change lands here (the section, the row number).
  std::function<void(CBox* box, int number)> changed;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void OnChange(int number);
  void OnDoubleClick(QTreeWidgetItem* item);
  CEliminateEditDoc* doc_;
  CBox* box_ = nullptr;
  QLabel* frame_;
  QTreeWidget* grid_;
  bool filling_ = false;
};

// The editor as the knockout view hosts it: the attribute bar (25 pixels)
// over the rulers and canvas, in a splitter that does not move. The
// document stays the caller's and must outlive the editor.
class PB_API CEliminateEditor : public QWidget {
  Q_OBJECT
 public:
  explicit CEliminateEditor(CEliminateEditDoc* doc, QWidget* parent = nullptr);
  ~CEliminateEditor() override;
  void RefreshShow(CMainDataSever* dm);
  CEliminateEditDoc* Document() const { return doc_; }
  CFixedSplitterWnd* Splitter() const { return splitter_; }
  CElimEditAttri* Attri() const { return attri_; }
  CEliminateView* View() const { return view_; }
  EliminateEditView* Canvas() const;
  // The style dialog, created on first use.
  CEliminateToop* StyleDialog();
  void ShowArttri(CElminBox* section);

 private:
  CEliminateEditDoc* doc_;
  CFixedSplitterWnd* splitter_;
  CElimEditAttri* attri_;
  CEliminateView* view_;
  CEliminateToop* toop_ = nullptr;
};
