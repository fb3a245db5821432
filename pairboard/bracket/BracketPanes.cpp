// The panes around the bracket canvas: the rulers and their host, the
// splitter that does not move, the attribute bar, the section style dialog
// and the editor stack that the knockout view hosts.
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "eventsetup/SelectionHooks.h"
#include "matchedit/MainDataSever.h"
#include "pairboard/BracketEditor.h"
#include "platform/json.h"
#include "platform/strings.h"

namespace {

QString Str(const std::string& s) { return QString::fromStdString(s); }

// The parts of a ";"-separated string, empty ones dropped.
std::vector<std::string> Parts(int id) {
  // Because empty parts vanish, a blank entry in the resource would shift the positions after it.
  // Callers check the size before they index.
  std::vector<std::string> out;
  for (const QString& p : Str(pf::LoadStr(id)).split(';', Qt::SkipEmptyParts)) out.push_back(p.toStdString());
  return out;
}

// Red sits in the lowest byte, unlike in QRgb. Orange (255, 128, 0) is stored as 0x0080FF, and
// ToRef is the exact reverse.
QColor FromRef(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
unsigned ToRef(const QColor& c) {
  return static_cast<unsigned>(c.red()) | static_cast<unsigned>(c.green()) << 8 |
         static_cast<unsigned>(c.blue()) << 16;
}

QFont ToQFont(const cFont& f) {
  QFont q(Str(f.lfFaceName));
  // Stored heights may be negative, and Qt accepts only pixel sizes above zero.
  q.setPixelSize(std::max(1, std::abs(f.lfHeight)));
  // Only two weights survive the trip through Qt: a stored 500 is shown as normal and comes back
  // from FromQFont as 400.
  q.setWeight(f.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
  q.setItalic(f.lfItalic);
  q.setUnderline(f.lfUnderline);
  q.setStrikeOut(f.lfStrikeOut);
  return q;
}

// The old font is passed by value as the base, so its fields that QFont does not supply are
// carried over.
cFont FromQFont(const QFont& q, unsigned color, cFont f) {
  f.lfFaceName = q.family().toStdString().substr(0, 31);
  // QFont reports a pixel size of -1 when it was set in points, and the size is then converted at
  // 96 dpi. 12 points become 16 pixels, stored as -16.
  f.lfHeight = -(q.pixelSize() > 0 ? q.pixelSize() : static_cast<int>(q.pointSizeF() * 96 / 72 + 0.5));
  f.lfWeight = q.bold() ? 700 : 400;
  f.lfItalic = q.italic();
  f.lfUnderline = q.underline();
  f.lfStrikeOut = q.strikeOut();
  f.Color = color;
  return f;
}

QString FontText(const cFont& f) {
  // The text is for display only. It leaves out weight, style and colour, so it cannot be turned
  // back into a font.
  return QString("%1, %2").arg(Str(f.lfFaceName)).arg(std::abs(f.lfHeight));
}

// The splitter handle that ignores the mouse.
class FixedHandle : public QSplitterHandle {
 public:
  using QSplitterHandle::QSplitterHandle;

 protected:
  // With empty handlers the base class never sees a press and so never starts a drag.
  void mousePressEvent(QMouseEvent*) override {}
  void mouseMoveEvent(QMouseEvent*) override {}
  void mouseReleaseEvent(QMouseEvent*) override {}
};

// Kept in each grid row beside its number. It decides whether the row is edited in place, has a
// check box or opens a dialog.
enum RowKind { kText, kFont, kColor, kChoice, kBool, kNumber };

}  // namespace

// ---- rulers ----

CRulerView::CRulerView(int type, QWidget* parent) : QWidget(parent), m_nRulerType(type) {
  // A type other than zero makes a horizontal ruler; this flag picks the axis in every later step.
  setObjectName(type ? "RulerHorz" : "RulerVert");
  setFocusPolicy(Qt::NoFocus);
}

bracket::RulerMarks CRulerView::Marks() const {
  // The horizontal ruler uses entry 0 of each pair with the left and right margins, the vertical
  // one entry 1 with top and bottom.
  const stRULER_INFO& i = info_;
  if (m_nRulerType)
    return bracket::RulerLayout(i.PagePos[0], i.PageSize[0], i.MarginLeft, i.MarginRight, i.ScrollPos[0],
                                logicalDpiX(), i.fZoomFactor);
  return bracket::RulerLayout(i.PagePos[1], i.PageSize[1], i.MarginTop, i.MarginBottom, i.ScrollPos[1], logicalDpiY(),
                              i.fZoomFactor);
}

void CRulerView::UpdateRulersInfo(const stRULER_INFO& info) {
  info_ = info;
  // Message 3 carries the pointer position. A pointer beyond the zoomed document returns early, so
  // the marker stays where it was: at a document width of 800 and zoom 0.5, positions above 400
  // are dropped.
  if (info.uMessage == 3) {
    if (m_nRulerType) {
      if (info.Pos[0] > info.DocSize[0] * info.fZoomFactor) return;
      m_nLastX = info.Pos[0];
    } else {
      if (info.Pos[1] > info.DocSize[1] * info.fZoomFactor) return;
      m_nLastY = info.Pos[1];
    }
  }
  update();
}

void CRulerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  // Before a document size is known only the background is drawn.
  if (info_.DocSize[0] == 0 && info_.DocSize[1] == 0) return;
  const bracket::RulerMarks m = Marks();
  const bool h = m_nRulerType != 0;
  const int thick = h ? height() : width();
  // Fills a stretch along the ruler over its full thickness, whichever way the ruler runs.
  auto span = [&](int from, int to, const QColor& c) {
    if (h) p.fillRect(QRect(from, 0, to - from, thick), c);
    else p.fillRect(QRect(0, from, thick, to - from), c);
  };
  // The grey band goes first and the white page area is painted over it, so the margins are what
  // stays grey.
  span(m.bandStart, m.bandStart + m.bandLength, QColor(128, 128, 128));
  span(m.whiteStart, m.whiteEnd, Qt::white);
  QFont f("Times New Roman");
  f.setPixelSize(h ? 12 : 10);
  p.setFont(f);
  p.setPen(Qt::black);
  for (const bracket::RulerTick& t : m.ticks) {
    // Short ticks begin at 12. With the host's thickness of 16 they are 4 long, which leaves the
    // rest for the numbers.
    const int from = t.full ? 0 : 12;
    if (h) p.drawLine(t.pos, from, t.pos, thick);
    else p.drawLine(from, t.pos, thick, t.pos);
    if (!t.number) continue;
    const QString n = QString::number(t.number);
    if (h) {
      p.drawText(QRect(t.pos - 40, 0, 40, 12), Qt::AlignRight | Qt::AlignTop, n);
    } else {
      p.save();
      // The origin moves to the tick before the turn, so the number reads upwards from it. Save
      // and restore keep the rotation away from the next tick.
      p.translate(0, t.pos);
      p.rotate(-90);
      p.drawText(QPoint(2, 10), n);
      p.restore();
    }
  }
  // The mouse marker.
  const int at = h ? m_nLastX : m_nLastY;
  if (at >= 0) {
    // Combining with white inverts what lies beneath, so the marker is black on the white area and
    // white over a black tick. A negative position draws no marker.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(Qt::white);
    if (h) p.drawLine(at, 0, at, thick);
    else p.drawLine(0, at, thick, at);
  }
}

CRulerCornerView::CRulerCornerView(QWidget* parent) : QWidget(parent) { setObjectName("RulerCorner"); }

void CRulerCornerView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
}

// ---- the ruler host ----

CEliminateView::CEliminateView(CEliminateEditDoc* doc, QWidget* parent)
    : QWidget(parent), m_pDoc(doc ? doc : &ownDoc_) {
  // The view works on its own document when none is passed in, so from here on m_pDoc is used
  // instead of the parameter.
  setObjectName("EliminateView");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  corner_ = new CRulerCornerView(this);
  horz_ = new CRulerView(1, this);
  vert_ = new CRulerView(0, this);
  canvas_ = new EliminateEditView(m_pDoc, this);
  // The canvas gets a way back to this host, which owns the rulers around it.
  canvas_->m_pRulerHost = this;
  grid->addWidget(corner_, 0, 0);
  grid->addWidget(horz_, 0, 1);
  grid->addWidget(vert_, 1, 0);
  grid->addWidget(canvas_, 1, 1);
  // Only the canvas cell stretches; the ruler row and column keep their fixed thickness.
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);
  // The rulers start hidden.
  ShowRulers(0, false);
}

// The canvas goes before the view's own document.
CEliminateView::~CEliminateView() { delete canvas_; }

void CEliminateView::RefreshShow(CMainDataSever* dm) {
  if (!m_pDoc) return;
  m_pDoc->m_pDataSever = dm;
  // The open combo is closed before the data is loaded again. The image size and the rulers follow
  // LoadData because they depend on the new content.
  canvas_->CloseCombo();
  m_pDoc->LoadData();
  canvas_->upDataImageSize();
  canvas_->UpdateRulersInfo(4, canvas_->scrollPos(), QPoint());
  canvas_->viewport()->update();
}

void CEliminateView::ShowRulers(int show, bool remember) {
  thickness_ = show ? 16 : 0;
  // The thickness is set to zero as well as hiding the widgets, so the grid gives the whole area
  // to the canvas.
  horz_->setFixedHeight(thickness_);
  vert_->setFixedWidth(thickness_);
  corner_->setFixedSize(thickness_, thickness_);
  horz_->setVisible(show);
  vert_->setVisible(show);
  corner_->setVisible(show);
  // Only a remembered call changes the stored wish. Temporary hiding passes false, so the rulers
  // can come back later.
  if (remember) m_bShowRulers = show;
}

void CEliminateView::UpdateRulersInfo(const stRULER_INFO& info) {
  horz_->UpdateRulersInfo(info);
  vert_->UpdateRulersInfo(info);
  // A zoom below 1 hides the rulers, for example 1000 * 0.9 = 900 < 1000. They return once the
  // zoom allows it, provided that the stored wish is on and they are not already shown.
  if (static_cast<int>(info.DocSize[0] * info.fZoomFactor) < info.DocSize[0] ||
      static_cast<int>(info.fZoomFactor * info.DocSize[1]) < info.DocSize[1])
    ShowRulers(0, false);
  else if (m_bShowRulers && !RulersShown())
    ShowRulers(1, false);
}

// ---- the fixed splitter ----

CFixedSplitterWnd::CFixedSplitterWnd(Qt::Orientation o, QWidget* parent) : QSplitter(o, parent) {
  setObjectName("FixedSplitter");
  setHandleWidth(8);
  // Together with the inert handle this keeps both panes from being dragged shut.
  setChildrenCollapsible(false);
}

CFixedSplitterWnd::~CFixedSplitterWnd() = default;

// QSplitter calls this for its handles; the splitter is passed as parent and so owns the result.
QSplitterHandle* CFixedSplitterWnd::createHandle() { return new FixedHandle(orientation(), this); }

// ---- the attribute bar ----

CElimEditAttri::CElimEditAttri(CEliminateEditDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("268");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 1, 4, 1);
  // The number becomes the object name, and SetButStite finds the buttons by it. A changed number
  // must be changed there too.
  auto button = [&](int id, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QString::number(id));
    row->addWidget(b);
    return b;
  };
  QPushButton* print = button(1144, "打印");
  QPushButton* preview = button(1145, "打印预览");
  QPushButton* endOff = button(1088, "结束比赛");
  QPushButton* results = button(1106, "录入成绩");
  row->addWidget(new QLabel(QString::fromUtf8("分区:"), this));
  list_ = new QComboBox(this);
  list_->setObjectName("1397");
  list_->setMinimumWidth(140);
  row->addWidget(list_);
  QPushButton* attri = button(1400, "设置");
  QPushButton* exportBut = button(1403, "导出");
  // Offered only while the stored bracket cannot be read.
  QPushButton* rebuild = button(1410, "");
  rebuild->setText(Str(pf::LoadStr(61117)));
  // Hidden until SetButStite finds the stored bracket unreadable.
  rebuild->hide();
  row->addWidget(new QLabel(QString::fromUtf8("在轮次上点右键添加附加赛"), this));
  row->addStretch();
  // m_pView is assigned only after construction, so the handlers test it at the time of the click.
  connect(print, &QPushButton::clicked, this, [this] {
    if (m_pView) m_pView->OnCommand(EliminateEditView::ID_FILE_PRINT);
  });
  connect(preview, &QPushButton::clicked, this, [this] {
    if (m_pView) m_pView->OnCommand(EliminateEditView::ID_FILE_PRINT_PREVIEW);
  });
  connect(endOff, &QPushButton::clicked, this, [this] {
    if (!doc_) return;
    doc_->OnEndOff();
    // Ending the competition changes m_bEndOff, from which the button states and the caption are
    // derived again.
    SetButStite();
    if (m_pView) m_pView->viewport()->update();
  });
  connect(results, &QPushButton::clicked, this, [this] {
    if (!doc_) return;
    // The open combo is closed before results are entered.
    if (m_pView) m_pView->CloseCombo();
    doc_->Resultsinput(0);
    if (m_pView) m_pView->viewport()->update();
  });
  connect(rebuild, &QPushButton::clicked, this, [this] {
    if (!doc_) return;
    const bool rebuilt = doc_->RebuildFromRounds();
    // A refused rebuild leaves nothing of its attempt on show.
    if (!rebuilt && m_pView) m_pView->viewport()->update();
    if (!rebuilt) return;
    // The list holds raw section pointers, so after a rebuild it is filled again before anything
    // can be picked from it.
    uPdataProjectBoxList();
    SetButStite();
    if (m_pView) {
      m_pView->upDataImageSize();
      m_pView->viewport()->update();
    }
  });
  // The activated signal comes from user choices only, so a selection set by upDataProListSele
  // does not run OnProListcobox again.
  connect(list_, &QComboBox::activated, this, &CElimEditAttri::OnProListcobox);
  connect(attri, &QPushButton::clicked, this, &CElimEditAttri::OnAttriBut);
  connect(exportBut, &QPushButton::clicked, this, &CElimEditAttri::OnExportBut);
}

void CElimEditAttri::SetButStite() {
  // Without a document both states are false, so the end and results buttons stay enabled and
  // their handlers do the checking.
  const bool ended = doc_ && doc_->m_bEndOff;
  // An unreadable bracket takes no results and cannot be ended.
  const bool unreadable = doc_ && doc_->Unreadable();
  findChild<QPushButton*>("1106")->setEnabled(!ended && !unreadable);
  findChild<QPushButton*>("1088")->setEnabled(!unreadable);
  findChild<QPushButton*>("1410")->setVisible(unreadable);
  // The caption depends on whether the competition has ended, so this runs after each change of
  // that state.
  findChild<QPushButton*>("1088")->setText(Str(pf::LoadStr(ended ? 62513 : 62514)));
}

void CElimEditAttri::uPdataProjectBoxList() {
  // Clearing comes before the test, so a missing document leaves an empty list. Each entry stores
  // a raw section pointer, valid only while the document keeps that section.
  list_->clear();
  if (!doc_) return;
  for (CPageBox* page : doc_->m_PageList)
    for (CBox* b : page->BoxChildren())
      if (auto* s = dynamic_cast<CElminBox*>(b))
        list_->addItem(Str(s->objname), QVariant::fromValue(static_cast<void*>(s)));
}

void CElimEditAttri::upDataProListSele(CElminBox* section) {
  if (!section) return;
  // A section that is not in the list gives -1, which clears the selection.
  const int at = list_->findData(QVariant::fromValue(static_cast<void*>(section)));
  if (at != list_->currentIndex()) list_->setCurrentIndex(at);
}

void CElimEditAttri::OnProListcobox(int index) {
  if (!doc_ || index < 0) return;
  auto* s = static_cast<CElminBox*>(list_->itemData(index).value<void*>());
  if (!s) return;
  doc_->m_pSeleBox = s;
  // Climbs from the section to its page. If no page is found, the current page stays as it was.
  CBox* page = s;
  while (page && !dynamic_cast<CPageBox*>(page)) page = page->pParent;
  if (page) doc_->m_pCurPage = static_cast<CPageBox*>(page);
  // The canvas is sent to the section last, when the selection and the current page are already
  // set.
  if (m_pView) m_pView->LocationBox(s);
}

void CElimEditAttri::OnAttriBut() {
  if (!doc_ || list_->currentIndex() < 0) return;
  // The section pointer comes straight from the list entry. The editor supplies showStyle, which
  // opens the style dialog.
  auto* s = static_cast<CElminBox*>(list_->currentData().value<void*>());
  if (s && m_pView && m_pView->showStyle) m_pView->showStyle(s);
}

void CElimEditAttri::OnExportBut() {
  if (!doc_) return;
  const std::vector<std::string> parts = Parts(316);
  es::SaveFileRequest req;
  req.defaultExt = "html";
  // The first part of the resource is the proposed file name and the second the filter. A missing
  // part becomes an empty string.
  req.fileName = parts.size() > 0 ? parts[0] : "";
  req.filter = parts.size() > 1 ? parts[1] : "";
  std::string path;
  // A cancelled dialog or an empty path ends here, and nothing is exported.
  if (!es::RunSaveFileDialog(req, path) || path.empty()) return;
  doc_->ExportHtml(path);
}

// ---- the style dialog ----

CEliminateToop::CEliminateToop(CEliminateEditDoc* doc, QWidget* parent) : QDialog(parent), doc_(doc) {
  setObjectName("274");
  setWindowTitle(QString::fromUtf8("属性"));
  // The dialog is not modal, so the user can select another section on the canvas while it is
  // open.
  setModal(false);
  frame_ = new QLabel(this);
  frame_->setObjectName("1146frame");
  grid_ = new QTreeWidget(this);
  grid_->setObjectName("1146");
  grid_->setColumnCount(2);
  const std::vector<std::string> head = Parts(309);
  grid_->setHeaderLabels({Str(head.size() > 0 ? head[0] : ""), Str(head.size() > 1 ? head[1] : "")});
  grid_->setColumnWidth(0, 220);
  grid_->setHeaderHidden(true);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  resize(420, 480);
  connect(grid_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // The signal also fires for changes made by the code, which filling_ suppresses. Group rows
    // have no number, so they read as 0 and are ignored.
    if (filling_ || column != 1) return;
    const int n = item->data(0, Qt::UserRole).toInt();
    if (n) OnChange(n);
  });
  connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClick(item); });
}

void CEliminateToop::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The frame and the grid share one rectangle, 7 inside the dialog's edges.
  const QRect r = rect().adjusted(7, 7, -7, -7);
  frame_->setGeometry(r);
  grid_->setGeometry(r);
}

QTreeWidgetItem* CEliminateToop::Row(int number) const {
  // Rows are looked up by their number, not by position, so groups can be rearranged without
  // touching the callers.
  for (QTreeWidgetItemIterator it(grid_); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == number) return *it;
  return nullptr;
}

std::vector<std::string> CEliminateToop::DirectionChoices() const {
  const std::vector<std::string> all = Parts(312);  // group, name, description, then the six directions
  std::vector<std::string> dirs(all.begin() + std::min<size_t>(3, all.size()), all.end());
  // The choices match what the layouts support: one for this type, two sideways directions for
  // CDefeatBox and five otherwise. The minimum keeps a short resource from being padded with empty
  // strings.
  if (dynamic_cast<CDoDefeatBox*>(box_)) dirs.resize(std::min<size_t>(1, dirs.size()));
  else if (dynamic_cast<CDefeatBox*>(box_)) dirs.resize(std::min<size_t>(2, dirs.size()));
  else dirs.resize(std::min<size_t>(5, dirs.size()));
  return dirs;
}

void CEliminateToop::SetBox(CBox* box) {
  box_ = box;
  // Filling the grid raises itemChanged for row after row. With the flag set, none of these
  // reaches OnChange and writes back to the section.
  filling_ = true;
  grid_->clear();
  auto* s = dynamic_cast<CElminBox*>(box);
  // A null box or one that is no section leaves an empty grid, with the flag reset so that later
  // edits work.
  if (!s) {
    filling_ = false;
    return;
  }
  QTreeWidgetItem* group = nullptr;
  auto addGroup = [&](QTreeWidgetItem* parent, const std::string& name) {
    auto* g = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(grid_);
    g->setText(0, Str(name));
    g->setExpanded(true);
    g->setFirstColumnSpanned(true);
    return g;
  };
  auto addRow = [&](QTreeWidgetItem* parent, const std::string& name, const QString& value, const std::string& tip,
                    int number, int kind) {
    auto* r = new QTreeWidgetItem(parent);
    r->setText(0, Str(name));
    r->setText(1, value);
    r->setToolTip(0, Str(tip));
    r->setToolTip(1, Str(tip));
    // The number links the row to its setting in OnChange and OnDoubleClick and must be unique in
    // the grid.
    r->setData(0, Qt::UserRole, number);
    r->setData(0, Qt::UserRole + 1, kind);
    if (kind == kText || kind == kNumber) r->setFlags(r->flags() | Qt::ItemIsEditable);
    if (kind == kBool) r->setCheckState(1, Qt::Unchecked);
    return r;
  };
  // A missing resource part becomes an empty string, so a short string table only costs captions.
  auto part = [](const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); };
  const auto t = Parts(310), r = Parts(311), st = Parts(312), st2 = Parts(313), pl = Parts(314), th = Parts(315);
  group = addGroup(nullptr, part(t, 0));
  addRow(group, part(t, 1), Str(s->objname), part(t, 2), 1, kText);
  addRow(group, part(t, 3), FontText(s->TitleFont), part(t, 4), 2, kFont);
  group = addGroup(nullptr, part(r, 0));
  addRow(group, part(r, 1), FontText(s->RoundStyle.Font), part(r, 2), 3, kFont);
  addRow(group, part(r, 3), FromRef(s->RoundStyle.LineColor).name(), part(r, 4), 4, kColor);
  group = addGroup(nullptr, part(st, 0));
  int style = 0;
  if (auto* e = dynamic_cast<CEliminateBox*>(s)) style = e->Style;
  else if (auto* d = dynamic_cast<CDefeatBox*>(s)) style = d->Style;
  const std::vector<std::string> all = Parts(312);
  // The directions begin at part 3, so Style 0 shows part 3 and Style 4 part 7.
  const std::string dir = dynamic_cast<CDoDefeatBox*>(s) ? part(all, 3) : part(all, 3 + static_cast<size_t>(style));
  QTreeWidgetItem* dirRow = addRow(group, part(st, 1), Str(dir), part(st, 2), 5, kChoice);
  auto* choice = new QComboBox;
  choice->setObjectName("direction");
  for (const std::string& d : DirectionChoices()) choice->addItem(Str(d));
  // The current direction is set before the signal is connected. From then on a user's choice runs
  // through SetText to the same path as any other edit.
  choice->setCurrentText(Str(dir));
  // The tree takes ownership of the combo box, so clearing the grid removes it as well.
  grid_->setItemWidget(dirRow, 1, choice);
  connect(choice, &QComboBox::textActivated, this, [this](const QString& text) { SetText(5, text.toStdString()); });
  QTreeWidgetItem* yes = addRow(group, part(st2, 0), QString(), part(st2, 1), 6, kBool);
  yes->setCheckState(1, s->isShowBsCode ? Qt::Checked : Qt::Unchecked);
  addRow(group, part(st2, 2), FromRef(s->Line.Color).name(), part(st2, 3), 7, kColor);
  addRow(group, part(st2, 4), QString::number(s->Line.Width), part(st2, 5), 8, kNumber);
  group = addGroup(nullptr, part(pl, 0));
  QTreeWidgetItem* sub = addGroup(group, part(pl, 1));
  addRow(sub, part(pl, 2), FontText(s->playStyle.Font), part(pl, 3), 9, kFont);
  addRow(sub, part(pl, 4), FontText(s->playStyle.promotionFont), part(pl, 5), 10, kFont);
  addRow(sub, part(pl, 6), FromRef(s->playStyle.LineColor).name(), part(pl, 7), 11, kColor);
  addRow(sub, part(pl, 8), QString::number(s->playStyle.LineWidth), part(pl, 9), 12, kNumber);
  sub = addGroup(group, part(th, 0));
  addRow(sub, part(th, 1), FontText(s->ThStyle.Font), part(th, 2), 13, kFont);
  addRow(sub, part(th, 3), FromRef(s->ThStyle.LineColor).name(), part(th, 4), 14, kColor);
  addRow(sub, part(th, 5), QString::number(s->ThStyle.LineWidth), part(th, 6), 15, kNumber);
  grid_->expandAll();
  filling_ = false;
}

void CEliminateToop::SetText(int number, const std::string& text) {
  if (QTreeWidgetItem* r = Row(number)) r->setText(1, Str(text));  // itemChanged applies it
}

void CEliminateToop::SetColor(int number, unsigned color) {
  QTreeWidgetItem* r = Row(number);
  if (!r) return;
  filling_ = true;
  // The raw value is stored while changes are ignored, and the visible text is set afterwards.
  // That second step triggers OnChange, which must already find the new value.
  r->setData(1, Qt::UserRole, color);
  filling_ = false;
  r->setText(1, FromRef(color).name());
}

void CEliminateToop::SetFont(int number, const cFont& font) {
  QTreeWidgetItem* r = Row(number);
  if (!r) return;
  filling_ = true;
  // The full font travels as JSON in the row's data, since the visible text holds only name and
  // size.
  r->setData(1, Qt::UserRole, Str(font.ToJson().toStyledString()));
  filling_ = false;
  r->setText(1, FontText(font));
}

void CEliminateToop::SetBool(int number, bool on) {
  // The changed check mark raises itemChanged, so this is applied in the same way as a click.
  if (QTreeWidgetItem* r = Row(number)) r->setCheckState(1, on ? Qt::Checked : Qt::Unchecked);
}

void CEliminateToop::OnDoubleClick(QTreeWidgetItem* item) {
  const int n = item->data(0, Qt::UserRole).toInt();
  const int kind = item->data(0, Qt::UserRole + 1).toInt();
  auto* s = dynamic_cast<CElminBox*>(box_);
  // Group rows carry no number, and without a section there is nothing to edit.
  if (!n || !s) return;
  if (kind == kColor) {
    QColorDialog dlg(this);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QString::fromUtf8("更多"));
    if (dlg.exec() == QDialog::Accepted) SetColor(n, ToRef(dlg.selectedColor()));
  } else if (kind == kFont) {
    // The row number selects the font to start from; 13, the remaining font row, falls to the last
    // branch.
    cFont* f = n == 2 ? &s->TitleFont : n == 3 ? &s->RoundStyle.Font : n == 9 ? &s->playStyle.Font
               : n == 10 ? &s->playStyle.promotionFont : &s->ThStyle.Font;
    bool ok = false;
    const QFont q = QFontDialog::getFont(&ok, ToQFont(*f), this);
    if (!ok) return;
    // The colour is asked for after the font. Cancelling here keeps the old colour but still
    // applies the chosen font, while cancelling the font dialog changes nothing.
    QColor c = QColorDialog::getColor(FromRef(f->Color), this);
    SetFont(n, FromQFont(q, c.isValid() ? ToRef(c) : f->Color, *f));
  }
}

void CEliminateToop::OnChange(int number) {
  QTreeWidgetItem* row = Row(number);
  auto* s = dynamic_cast<CElminBox*>(box_);
  if (s && row) {
    const QString text = row->text(1);
    // Reads the value that SetFont stored in the row. The colour helper does the same for
    // SetColor.
    auto font = [&]() {
      const QVariant v = row->data(1, Qt::UserRole);
      Json::Value j;
      pf::json::Parse(v.toString().toStdString(), j);
      return cFont::FromJson(j);
    };
    auto color = [&]() { return static_cast<unsigned>(row->data(1, Qt::UserRole).toUInt()); };
    auto width = [&]() {
      QString digits = text;
      // Only digits count, at most six of them, so the conversion cannot overflow. "12px" becomes
      // 12 and is capped to 5, and an empty text gives 0.
      digits.remove(QRegularExpression("[^0-9]"));
      return std::min(digits.left(6).toInt(), 5);
    };
    switch (number) {
      case 1:
        // An emptied name keeps the previous one.
        if (!text.trimmed().isEmpty()) s->objname = text.toStdString();
        break;
      case 2: s->TitleFont = font(); break;
      case 3: s->RoundStyle.Font = font(); break;
      case 9: s->playStyle.Font = font(); break;
      case 10: s->playStyle.promotionFont = font(); break;
      case 13: s->ThStyle.Font = font(); break;
      case 4: s->RoundStyle.LineColor = color(); break;
      case 7: s->Line.Color = color(); break;
      case 11: s->playStyle.LineColor = color(); break;
      case 14: s->ThStyle.LineColor = color(); break;
      case 5: {
        const std::vector<std::string> all = Parts(312);
        // The value 5 remains when the text matches none of the first five directions, and the
        // layouts place nothing for it.
        int style = 5;
        for (int i = 0; i < 5; ++i)
          if (3 + static_cast<size_t>(i) < all.size() && all[3 + static_cast<size_t>(i)] == text.toStdString()) {
            style = i;
            break;
          }
        if (auto* e = dynamic_cast<CEliminateBox*>(s)) e->Style = style;
        else if (auto* d = dynamic_cast<CDefeatBox*>(s)) d->Style = style;
        break;
      }
      case 6: s->isShowBsCode = row->checkState(1) == Qt::Checked ? 1 : 0; break;
      case 8: s->Line.Width = width(); break;
      case 12: s->playStyle.LineWidth = width(); break;
      case 15: s->ThStyle.LineWidth = width(); break;
      default: break;
    }
    // The row shows what was kept.
    filling_ = true;
    if (number == 1) row->setText(1, Str(s->objname));
    // A width may have been capped or stripped, so the row is rewritten. The flag is set around
    // this because the new text would otherwise call OnChange again.
    if (number == 8) row->setText(1, QString::number(s->Line.Width));
    if (number == 12) row->setText(1, QString::number(s->playStyle.LineWidth));
    if (number == 15) row->setText(1, QString::number(s->ThStyle.LineWidth));
    filling_ = false;
  }
  // The callback comes after the section has its new value, because the editor lays out and saves
  // from it.
  if (changed) changed(box_, number);
}

// ---- the editor stack ----

CEliminateEditor::CEliminateEditor(CEliminateEditDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("EliminateEditor");
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  splitter_ = new CFixedSplitterWnd(Qt::Vertical, this);
  attri_ = new CElimEditAttri(doc, splitter_);
  attri_->setMinimumHeight(25);
  // Equal minimum and maximum fix the bar's height, so the view below takes all the remaining
  // room.
  attri_->setMaximumHeight(25);
  view_ = new CEliminateView(doc, splitter_);
  splitter_->addWidget(attri_);
  splitter_->addWidget(view_);
  splitter_->setStretchFactor(1, 1);
  v->addWidget(splitter_);
  EliminateEditView* canvas = view_->Canvas();
  // The bar and the canvas need each other, so they are linked here once both exist.
  attri_->m_pView = canvas;
  canvas->m_pAttri = attri_;
  canvas->showStyle = [this](CElminBox* s) { ShowArttri(s); };
  canvas->sectionSelected = [this](CElminBox* s) {
    // An open dialog follows the selection on the canvas. A closed one is left alone and is filled
    // by ShowArttri when it opens.
    if (toop_ && toop_->isVisible()) toop_->SetBox(s);
  };
  attri_->SetButStite();
}

// The dialog has no parent widget to delete it, so the editor must. If it was never opened the
// pointer is null and nothing happens.
CEliminateEditor::~CEliminateEditor() { delete toop_; }

EliminateEditView* CEliminateEditor::Canvas() const { return view_->Canvas(); }

void CEliminateEditor::RefreshShow(CMainDataSever* dm) {
  // The view loads the sections first; the list and the button states are then read from the
  // loaded document.
  view_->RefreshShow(dm);
  attri_->uPdataProjectBoxList();
  attri_->SetButStite();
}

CEliminateToop* CEliminateEditor::StyleDialog() {
  // Created on first use and then kept, so the callback is wired once.
  if (!toop_) {
    // Without an owner, as a tool window that stays while the editor lives.
    toop_ = new CEliminateToop(doc_, nullptr);
    toop_->changed = [this](CBox* box, int number) {
      // Lay the section out again, repaint and save.
      EliminateEditView* canvas = Canvas();
      canvas->CloseCombo();
      // Relayout deletes the round headers and makes new ones, so a selected header must be
      // dropped before it or the selection would point at freed memory.
      if (dynamic_cast<CRoundsBox*>(doc_->m_pSeleBox)) doc_->m_pSeleBox = nullptr;
      if (auto* s = dynamic_cast<CElminBox*>(box)) {
        s->Relayout();
        // Relayout sets positions relative to the parent, and the absolute rectangles are derived
        // from them afterwards, before the repaint.
        if (s->pParent) s->SetAbsRects(s->pParent->rcAbs.left, s->pParent->rcAbs.top);
        if (number == 1) {
          // Setting 1 is the name, which the section list displays. Refilling the list loses its
          // selection, so the section is selected again.
          attri_->uPdataProjectBoxList();
          attri_->upDataProListSele(s);
        }
      }
      canvas->viewport()->update();
      // Saving happens only when a data server is attached.
      if (doc_->m_pDataSever) doc_->OnSaveDat(0);
    };
  }
  return toop_;
}

void CEliminateEditor::ShowArttri(CElminBox* section) {
  CEliminateToop* t = StyleDialog();
  // The grid is filled before the window appears, and raise brings forward a dialog that was
  // already open behind others.
  t->SetBox(section);
  t->show();
  t->raise();
}
