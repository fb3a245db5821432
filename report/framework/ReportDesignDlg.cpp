/*
 * Runs the report template designer as a modal dialog, with an outline tree and a property panel
 * on the left and the drawn page on the right. An edit from a button, a field or an outline row
 * goes into CReportDesignModel, whose changed signal then refreshes outline, properties, buttons
 * and notes. The canvas holds the current selection, and the edit methods read it from there.
 * filling_ marks the times when code, not the user, sets widgets, so that their signals are not
 * taken for edits. The report pointer must be set before DoModal, which opens the template through
 * OnInitDialog before the dialog runs.
 */
#include "report/ReportDesignDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>
#include <cmath>

#include "platform/folders.h"
#include "platform/format.h"
#include "platform/modal.h"
#include "platform/strings.h"
#include "platform/ui.h"
#include "report/ReportDesignCanvas.h"
#include "report/ReportEvent.h"

namespace {
// Ids for pf::LoadStr. Several of these texts are formats for pf::Format, so their placeholders
// must agree in number and type with the arguments at the call. The name lists for alignment and
// paper are split at semicolons, and the position of a name there is its combo box index.
constexpr int kStrCaption = 64808, kStrSaveFailed = 64813, kStrSections = 64815, kStrColumns = 64817,
              kStrParameters = 64818, kStrName = 64819, kStrValue = 64820, kStrSave = 64821;
constexpr int kStrAddText = 66510, kStrAddParameter = 66511, kStrAddField = 66512, kStrAddPicture = 66513,
              kStrAddLine = 66514, kStrAddQr = 66515, kStrDelete = 66516, kStrAddColumn = 66517,
              kStrColumnLeft = 66518, kStrColumnRight = 66519, kStrUndo = 66520, kStrRedo = 66521,
              kStrZoomIn = 66522, kStrZoomOut = 66523, kStrPagePrev = 66524, kStrPageNext = 66525,
              kStrPageOf = 66526, kStrPageSetup = 66527, kStrText = 66529, kStrField = 66530, kStrLeft = 66531,
              kStrTop = 66532, kStrWidth = 66533, kStrHeight = 66534, kStrFontSize = 66535, kStrBold = 66536,
              kStrAlign = 66537, kStrVisible = 66538, kStrPictureFile = 66539, kStrPaper = 66540,
              kStrPaperWidth = 66541, kStrPaperLength = 66542, kStrOrientation = 66543, kStrPortrait = 66544,
              kStrLandscape = 66545, kStrMarginLeft = 66546, kStrMarginTop = 66547, kStrMarginRight = 66548,
              kStrMarginBottom = 66549, kStrAlignNames = 66550, kStrPaperNames = 66551, kStrAskSave = 66552,
              kStrPictureUnreadable = 66553, kStrPictureFilter = 66554, kStrGroups = 66555,
              kStrGroupHeader = 66556, kStrGroupFooter = 66557, kStrLineWidth = 66558,
              kStrPictureTooLarge = 66560;
constexpr int kStrRecovered = 70309, kStrStartsEmpty = 70310, kStrKeptAsBak = 70311, kStrBuiltGrid = 70312,
              kStrOffPage = 70346;
// Largest picture file a picture box takes, in megabytes.
constexpr int kMaxPictureMb = 8;

// Spin-box edits of one property join into one undo step while typed.
constexpr int kMergeProperty = 100;

// What an item of the outline edits: kind and the indexes of its object.
enum ItemKind { kHeading = 0, kSectionItem, kBoxItem, kColumnItem, kParameterItem, kGroupBandItem, kGroupBoxItem };
// Data roles that lead from an outline row back to its object. A section box stores section and
// box index. A group band stores group and part, 0 for the header and 1 for the footer. A group
// box packs group and part into the index as group * 2 + part and keeps its box index in the sub
// role: the third box in the footer of group 1 stores 3 and 2.
constexpr int kKindRole = Qt::UserRole, kIndexRole = Qt::UserRole + 1, kSubRole = Qt::UserRole + 2;

// Papers offered by the page set-up, in the order of their names.
struct Paper {
  int number;
  double width, length;
};
// The row position is also the index in the paper combo box, so a row added or moved here needs
// the same change in the list of paper names. The combo index after the last row stands for a
// custom size.
constexpr Paper kPapers[] = {{9, 21.0, 29.7},  {8, 29.7, 42.0},     {11, 14.8, 21.0},
                             {13, 18.2, 25.7}, {1, 21.59, 27.94}};
constexpr int kCustomPaper = 256;
// Indexed by the alignment combo box, so the order must stay that of the names in kStrAlignNames.
constexpr int kAligns[] = {rpt::kAlignLeft, rpt::kAlignCenter, rpt::kAlignRight};

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Str(int id) { return Q(pf::LoadStr(id)); }
QStringList StrList(int id) { return Str(id).split(';'); }

// Builds one outline row and records in its data roles what it edits. Setting the data and flags
// can raise itemChanged on the tree, so callers run this while filling_ is set.
QTreeWidgetItem* Item(QTreeWidgetItem* parent, ItemKind kind, int index, int sub, const std::string& name,
                      const std::string& value, bool editable) {
  auto* it = new QTreeWidgetItem(parent, QStringList{Q(name), Q(value)});
  it->setData(0, kKindRole, kind);
  it->setData(0, kIndexRole, index);
  it->setData(0, kSubRole, sub);
  if (editable) it->setFlags(it->flags() | Qt::ItemIsEditable);
  return it;
}

// A box's value in the outline: its text for text and QR boxes, else the name
// of the parameter or field it shows.
std::string& BoxValue(rpt::Control& c) {
  // The result is a reference into the box: Fill reads the shown value through it and OnTreeEdit
  // assigns the typed value through it, so both use the same member for a given kind.
  return c.kind == rpt::Control::Text || c.kind == rpt::Control::QrBox ? c.text : c.dataName;
}

QPushButton* Button(QWidget* parent, const char* name, int textId) {
  auto* b = new QPushButton(Str(textId), parent);
  // UpdateButtons and OnInitDialog look buttons up again by this object name, so renaming one here
  // means renaming it there too; a lookup that finds nothing is skipped silently.
  b->setObjectName(name);
  // QDialog makes its push buttons auto-default, and Enter in a property field would then press
  // one of them as well as finish the edit.
  b->setAutoDefault(false);
  return b;
}

QDoubleSpinBox* Length(QWidget* parent, const char* name, double max = 500) {
  auto* s = new QDoubleSpinBox(parent);
  s->setObjectName(name);
  // The spin box rounds what it is given to two decimals, so a stored 2.546 shows as 2.55.
  // Handlers must ignore changes made while filling, or looking at a box would write the rounded
  // length back.
  s->setDecimals(2);
  s->setRange(0, max);
  s->setSingleStep(0.1);
  s->setSuffix(" cm");
  // valueChanged then comes on Enter, on leaving the field or on a step, not for each key: typing
  // 12.5 reports 12.5 once instead of 1, 12 and 12.5.
  s->setKeyboardTracking(false);
  return s;
}

// Compares with a tiny tolerance, so that a length which went through a spin box or arithmetic
// still counts as the paper size or font size it equals.
bool Same(double a, double b) { return std::fabs(a - b) < 1e-9; }
}  // namespace

CReportDesignDlg::CReportDesignDlg(const std::string& templatePath, QWidget* parent)
    : QDialog(parent), m_sTemplatePath(templatePath) {
  setObjectName("CReportDesignDlg");
  setWindowTitle(Str(kStrCaption));
  model_ = new CReportDesignModel(this);
  // The file question is held in a function object so it can be replaced. On the offscreen
  // platform it answers with an empty name, which ChoosePicture takes as a cancel, so no modal
  // file dialog waits there for an answer.
  m_fnChoosePicture = [this]() -> std::string {
    if (QGuiApplication::platformName() == "offscreen") return {};
    return QFileDialog::getOpenFileName(this, Str(kStrPictureFile), QString(), Str(kStrPictureFilter)).toStdString();
  };
  auto* top = new QVBoxLayout(this);

  // The commands in a tool bar, which folds what does not fit into its
  // extension menu, so the designer fits a small screen; saving and undo
  // come first.
  auto* bar = new QToolBar(this);
  bar->setObjectName("designerBar");
  QPushButton* save = Button(this, "designerSave", kStrSave);
  QPushButton* undo = Button(this, "undo", kStrUndo);
  QPushButton* redo = Button(this, "redo", kStrRedo);
  for (QWidget* w : {save, undo, redo}) bar->addWidget(w);
  bar->addSeparator();
  const struct {
    const char* name;
    int text, kind;
  } adds[] = {{"addText", kStrAddText, rpt::Control::Text},
              {"addParameter", kStrAddParameter, rpt::Control::ParameterBox},
              {"addField", kStrAddField, rpt::Control::FieldBox},
              {"addPicture", kStrAddPicture, rpt::Control::Picture},
              {"addLine", kStrAddLine, rpt::Control::Line},
              {"addQr", kStrAddQr, rpt::Control::QrBox}};
  for (const auto& a : adds) {
    QPushButton* b = Button(this, a.name, a.text);
    // The kind is copied for the lambda, because the table and the loop variable are gone by the
    // time the button is clicked.
    const int kind = a.kind;
    connect(b, &QPushButton::clicked, this, [this, kind] { AddBox(kind); });
    bar->addWidget(b);
  }
  QPushButton* del = Button(this, "deleteItem", kStrDelete);
  QPushButton* addCol = Button(this, "addColumn", kStrAddColumn);
  QPushButton* colLeft = Button(this, "columnLeft", kStrColumnLeft);
  QPushButton* colRight = Button(this, "columnRight", kStrColumnRight);
  QPushButton* zoomOut = Button(this, "zoomOut", kStrZoomOut);
  QPushButton* zoomIn = Button(this, "zoomIn", kStrZoomIn);
  QPushButton* pagePrev = Button(this, "pagePrev", kStrPagePrev);
  QPushButton* pageNext = Button(this, "pageNext", kStrPageNext);
  QPushButton* pageSetup = Button(this, "pageSetup", kStrPageSetup);
  zoomLabel_ = new QLabel(this);
  zoomLabel_->setObjectName("zoomLabel");
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName("designPageLabel");
  bar->addWidget(del);
  bar->addSeparator();
  for (QWidget* w : {addCol, colLeft, colRight}) bar->addWidget(w);
  bar->addSeparator();
  for (QWidget* w : std::initializer_list<QWidget*>{zoomOut, zoomLabel_, zoomIn}) bar->addWidget(w);
  bar->addSeparator();
  for (QWidget* w : std::initializer_list<QWidget*>{pagePrev, pageLabel_, pageNext, pageSetup}) bar->addWidget(w);
  top->addWidget(bar);
  // A grid the report builds itself is shown as it prints; this says why its
  // columns are not offered for editing.
  gridNote_ = new QLabel(Str(kStrBuiltGrid), this);
  gridNote_->setObjectName("gridNote");
  gridNote_->setWordWrap(true);
  gridNote_->hide();
  top->addWidget(gridNote_);
  // Boxes moved off the paper print nowhere: the designer names them.
  offPageNote_ = new QLabel(this);
  offPageNote_->setObjectName("offPageNote");
  offPageNote_->setWordWrap(true);
  offPageNote_->hide();
  top->addWidget(offPageNote_);
  roomNote_ = new QLabel(this);
  roomNote_->setObjectName("pageRoomNote");
  roomNote_->setWordWrap(true);
  roomNote_->hide();
  top->addWidget(roomNote_);

  // Outline and properties on the left, the page on the right.
  auto* split = new QSplitter(Qt::Horizontal, this);
  auto* side = new QSplitter(Qt::Vertical, split);
  m_pDesigner = new QTreeWidget(side);
  m_pDesigner->setObjectName("designer1015");
  m_pDesigner->setColumnCount(2);
  m_pDesigner->setHeaderLabels({Str(kStrName), Str(kStrValue)});
  m_pDesigner->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
  auto* panel = new QWidget(side);
  panel->setObjectName("designerProperties");
  props_ = new QFormLayout(panel);
  name_ = new QLineEdit(panel);
  name_->setObjectName("propName");
  text_ = new QLineEdit(panel);
  text_->setObjectName("propText");
  field_ = new QComboBox(panel);
  field_->setObjectName("propField");
  left_ = Length(panel, "propLeft");
  top_ = Length(panel, "propTop");
  width_ = Length(panel, "propWidth");
  height_ = Length(panel, "propHeight");
  fontSize_ = new QDoubleSpinBox(panel);
  fontSize_->setObjectName("propFontSize");
  // The lower bound is above zero, so the panel cannot set a font size of 0, the value by which a
  // column cell shows the size of the content section instead.
  fontSize_->setRange(0.5, 200);
  fontSize_->setDecimals(1);
  fontSize_->setKeyboardTracking(false);
  bold_ = new QCheckBox(panel);
  bold_->setObjectName("propBold");
  visible_ = new QCheckBox(panel);
  visible_->setObjectName("propVisible");
  align_ = new QComboBox(panel);
  align_->setObjectName("propAlign");
  align_->addItems(StrList(kStrAlignNames));
  picture_ = Button(panel, "propPicture", kStrPictureFile);
  paper_ = new QComboBox(panel);
  paper_->setObjectName("propPaper");
  paper_->addItems(StrList(kStrPaperNames));
  paperWidth_ = Length(panel, "propPaperWidth");
  paperLength_ = Length(panel, "propPaperLength");
  orientation_ = new QComboBox(panel);
  orientation_->setObjectName("propOrientation");
  orientation_->addItems({Str(kStrPortrait), Str(kStrLandscape)});
  marginLeft_ = Length(panel, "propMarginLeft", 50);
  marginTop_ = Length(panel, "propMarginTop", 50);
  marginRight_ = Length(panel, "propMarginRight", 50);
  marginBottom_ = Length(panel, "propMarginBottom", 50);
  props_->addRow(Str(kStrName), name_);
  props_->addRow(Str(kStrText), text_);
  props_->addRow(Str(kStrField), field_);
  props_->addRow(Str(kStrLeft), left_);
  props_->addRow(Str(kStrTop), top_);
  props_->addRow(Str(kStrWidth), width_);
  props_->addRow(Str(kStrHeight), height_);
  props_->addRow(Str(kStrFontSize), fontSize_);
  props_->addRow(Str(kStrBold), bold_);
  props_->addRow(Str(kStrAlign), align_);
  props_->addRow(Str(kStrVisible), visible_);
  props_->addRow(QString(), picture_);
  props_->addRow(Str(kStrPaper), paper_);
  props_->addRow(Str(kStrPaperWidth), paperWidth_);
  props_->addRow(Str(kStrPaperLength), paperLength_);
  props_->addRow(Str(kStrOrientation), orientation_);
  props_->addRow(Str(kStrMarginLeft), marginLeft_);
  props_->addRow(Str(kStrMarginTop), marginTop_);
  props_->addRow(Str(kStrMarginRight), marginRight_);
  props_->addRow(Str(kStrMarginBottom), marginBottom_);

  auto* scroll = new QScrollArea(split);
  scroll->setObjectName("designScroll");
  canvas_ = new CReportDesignCanvas(model_, scroll);
  scroll->setWidget(canvas_);
  scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // Stretch goes to the page alone: when the window grows, the outline and properties keep their
  // width.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  top->addWidget(split, 1);

  connect(del, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  connect(addCol, &QPushButton::clicked, this, [this] { AddColumn(); });
  connect(colLeft, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
  connect(colRight, &QPushButton::clicked, this, [this] { MoveColumn(1); });
  connect(undo, &QPushButton::clicked, model_->UndoStack(), &QUndoStack::undo);
  connect(redo, &QPushButton::clicked, model_->UndoStack(), &QUndoStack::redo);
  // These signals come only when the state changes, so the two buttons are disabled by hand below
  // to match a stack that starts empty.
  connect(model_->UndoStack(), &QUndoStack::canUndoChanged, undo, &QWidget::setEnabled);
  connect(model_->UndoStack(), &QUndoStack::canRedoChanged, redo, &QWidget::setEnabled);
  undo->setEnabled(false);
  redo->setEnabled(false);
  connect(zoomIn, &QPushButton::clicked, this, [this] {
    // The two factors are inverse, 1.25 * 0.8 = 1, so one step in and one step out lead back to
    // the same zoom as long as SetZoom takes both values. The label is refreshed here because no
    // zoom signal is connected.
    canvas_->SetZoom(canvas_->Zoom() * 1.25);
    UpdateButtons();
  });
  connect(zoomOut, &QPushButton::clicked, this, [this] {
    canvas_->SetZoom(canvas_->Zoom() * 0.8);
    UpdateButtons();
  });
  connect(pagePrev, &QPushButton::clicked, this, [this] { canvas_->ShowPage(canvas_->ShownPage() - 1); });
  connect(pageNext, &QPushButton::clicked, this, [this] { canvas_->ShowPage(canvas_->ShownPage() + 1); });
  // An empty selection is what brings up the page rows: FillProperties shows paper, orientation
  // and margins when neither a box, a column nor a band is selected.
  connect(pageSetup, &QPushButton::clicked, this, [this] { canvas_->Select({}); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveReport(); });
  connect(canvas_, &CReportDesignCanvas::pageChanged, this, [this] { UpdateButtons(); });
  connect(canvas_, &CReportDesignCanvas::selectionChanged, this, [this] {
    FillProperties();
    SelectInTree();
    UpdateButtons();
  });
  // Central refresh after a model change, undo and redo included. While an outline row is being
  // edited the tree must not be rebuilt, since that would delete the item whose signal is still
  // running; that rebuild is postponed through ScheduleFill.
  connect(model_, &CReportDesignModel::changed, this, [this] {
    if (treeEditing_) ScheduleFill();
    else Fill();
    FillProperties();
    UpdateButtons();
    UpdateOffPageNote();
  });

  // The outline: values edited in place; a click selects on the page.
  connect(m_pDesigner, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it, int col) {
    // Column 1 holds the value; a change in the name column is not passed on. filling_ filters out
    // the changes that come from building the rows.
    if (filling_ || col != 1) return;
    // Set around the call because the model's changed signal arrives while OnTreeEdit is still
    // running, and its handler picks the postponed rebuild by this flag.
    treeEditing_ = true;
    OnTreeEdit(it);
    treeEditing_ = false;
  });
  connect(m_pDesigner, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
    if (filling_ || !it) return;
    const int kind = it->data(0, kKindRole).toInt();
    const int i = it->data(0, kIndexRole).toInt(), k = it->data(0, kSubRole).toInt();
    // The initialisers give kind, section, index, group and part. Objects of a group have section
    // -1 and name their group and part instead; a packed index of 3 unpacks to group 1, part 1.
    // Headings and parameters match no branch, so clicking them leaves the canvas selection as it
    // was.
    if (kind == kSectionItem) canvas_->Select({CReportDesignModel::kSection, i, -1});
    else if (kind == kBoxItem) canvas_->Select({CReportDesignModel::kBox, i, k});
    else if (kind == kColumnItem) canvas_->Select({CReportDesignModel::kColumn, -1, i});
    else if (kind == kGroupBandItem) canvas_->Select({CReportDesignModel::kSection, -1, -1, i, k});
    else if (kind == kGroupBoxItem) canvas_->Select({CReportDesignModel::kBox, -1, k, i / 2, i % 2});
  });

  // Property edits.
  connect(name_, &QLineEdit::editingFinished, this, [this] {
    if (filling_) return;
    const std::string v = name_->text().trimmed().toStdString();
    // An empty name is dropped without an edit, so the object keeps the name it had.
    if (v.empty()) return;
    // The callbacks follow one pattern: compare first, then assign and yield true through the
    // comma operator. An unchanged value returns false and leaves the object alone, which matters
    // because editingFinished can come again on leaving the field although nothing was typed.
    EditSelected(
        [&](rpt::Control& c) { return c.name != v && (c.name = v, true); },
        [&](rpt::Column& c) {
          // The unchanged name is tested before the lookup, because ColumnByName would otherwise
          // find the column itself and report its own name as taken.
          if (c.name == v || model_->Doc().GetDetailGrid()->ColumnByName(v)) return false;
          // Title groups and merged cells follow the column's new name.
          rpt::DetailGrid& g = *model_->Doc().GetDetailGrid();
          // Title groups nest, so the function calls itself for items that are groups. It is a
          // std::function captured by reference because a lambda held in auto could not name
          // itself here.
          std::function<void(rpt::ColumnTitleGroup&)> rename = [&](rpt::ColumnTitleGroup& tg) {
            for (auto& it : tg.items)
              if (it.group) rename(*it.group);
              else if (it.column == c.name) it.column = v;
          };
          for (auto& tg : g.titleGroups) rename(*tg);
          for (auto& gr : g.groups)
            if (gr->header.spanColumn == c.name) gr->header.spanColumn = v;
          // The column takes its new name last: the loops above compare against c.name, and after
          // the assignment they would no longer find the references to the old name.
          c.name = v;
          return true;
        },
        [&](rpt::Section& s) { return s.name != v && !model_->Doc().SectionByName(v) && (s.name = v, true); }, -1);
  });
  connect(text_, &QLineEdit::editingFinished, this, [this] {
    if (filling_) return;
    const std::string v = text_->text().toStdString();
    EditSelected([&](rpt::Control& c) { return c.text != v && (c.text = v, true); },
                 [&](rpt::Column& c) { return c.title != v && (c.title = v, true); }, nullptr, -1);
  });
  connect(field_, &QComboBox::activated, this, [this] {
    if (!filling_) model_->Bind(canvas_->Selected(), field_->currentText().toStdString());
  });
  // Connects one of the four geometry spin boxes; which is its place in the order left, top,
  // width, height. For a box the other three values are read back from the model, so a box at 2, 3
  // sized 5 by 1 whose top becomes 4 is set to 2, 4, 5, 1. A column reacts to the width alone and
  // a band to the height alone.
  auto geometry = [this](QDoubleSpinBox* spin, int which) {
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, which](double v) {
      if (filling_) return;
      const CReportDesignModel::Selection sel = canvas_->Selected();
      if (const rpt::Control* c = model_->BoxOf(sel)) {
        double r[4] = {c->left, c->top, c->width, c->height};
        r[which] = v;
        // Each property has its own merge key: 100 to 103 for left, top, width and height, and 104
        // for the font size below. With a shared key, a move and a resize done one after the other
        // could not be told apart by it.
        model_->SetBoxRect(sel, r[0], r[1], r[2], r[3], kMergeProperty + which);
      } else if (which == 2 && model_->ColumnOf(sel)) {
        model_->SetColumnWidth(sel.index, v, kMergeProperty + which);
      } else if (which == 3 && sel.kind == CReportDesignModel::kSection) {
        model_->SetBandHeight(sel, v, kMergeProperty + which);
      }
    });
  };
  geometry(left_, 0);
  geometry(top_, 1);
  geometry(width_, 2);
  geometry(height_, 3);
  // For a column the size is written to its content cell. From then on the cell has its own size,
  // and the panel no longer shows the one of the content section.
  connect(fontSize_, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (filling_) return;
    EditSelected([&](rpt::Control& c) { return !Same(c.fontSize, v) && (c.fontSize = v, true); },
                 [&](rpt::Column& c) { return !Same(c.contentCell.fontSize, v) && (c.contentCell.fontSize = v, true); },
                 nullptr, kMergeProperty + 4);
  });
  // clicked is raised by the user and not by setChecked, so FillProperties can set this box
  // without an edit coming back, and no test of filling_ is needed. The same holds for the combo
  // boxes, which use activated.
  connect(bold_, &QCheckBox::clicked, this, [this](bool on) {
    EditSelected([&](rpt::Control& c) { return c.bold != on && (c.bold = on, true); },
                 [&](rpt::Column& c) { return c.contentCell.bold != on && (c.contentCell.bold = on, true); }, nullptr,
                 -1);
  });
  connect(visible_, &QCheckBox::clicked, this, [this](bool on) {
    EditSelected([&](rpt::Control& c) { return c.visible != on && (c.visible = on, true); },
                 [&](rpt::Column& c) { return c.visible != on && (c.visible = on, true); },
                 [&](rpt::Section& s) { return s.visible != on && (s.visible = on, true); }, -1);
  });
  connect(align_, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= 3) return;
    // The horizontal part changes; the vertical part stays.
    auto apply = [&](int& a) {
      // The low four bits hold the horizontal part and the next four the vertical part. With a
      // pick whose low bits are 2, 0x41 becomes 0x42; a value without a vertical part, such as
      // 0x01, gets 0x20 and becomes 0x22.
      const int next = (a & 0xF0 ? a & 0xF0 : 0x20) | (kAligns[i] & 0x0F);
      return a != next && (a = next, true);
    };
    EditSelected([&](rpt::Control& c) { return apply(c.align); }, [&](rpt::Column& c) { return apply(c.contentCell.align); },
                 nullptr, -1);
  });
  connect(picture_, &QPushButton::clicked, this, [this] { ChoosePicture(); });

  // Page set-up.
  connect(paper_, &QComboBox::activated, this, [this](int i) {
    // The entry for a custom size lies behind the table and has no measures of its own, so picking
    // it changes nothing; a custom size comes from editing width or length.
    if (i < 0 || size_t(i) >= std::size(kPapers)) return;
    EditPage([&](rpt::PageSetup& p) {
      p.paperSize = kPapers[i].number;
      p.paperWidth = kPapers[i].width;
      p.paperLength = kPapers[i].length;
    });
  });
  // Connects a spin box to one member of the page set-up, chosen by a member pointer, so that
  // paper lengths and margins share one handler.
  auto pageLength = [this](QDoubleSpinBox* spin, double rpt::PageSetup::*member) {
    connect(spin, &QDoubleSpinBox::valueChanged, this, [this, member](double v) {
      if (filling_) return;
      EditPage([&](rpt::PageSetup& p) {
        p.*member = v;
        if (member == &rpt::PageSetup::paperWidth || member == &rpt::PageSetup::paperLength) {
          // The paper number is worked out again from both measures, starting from custom. From
          // 21.0 by 29.7, a width of 20 gives 256; setting the width back to 21 finds the first
          // row again and gives 9. Changing a margin leaves the number alone.
          p.paperSize = kCustomPaper;
          for (const Paper& k : kPapers)
            if (Same(k.width, p.paperWidth) && Same(k.length, p.paperLength)) p.paperSize = k.number;
        }
      });
    });
  };
  pageLength(paperWidth_, &rpt::PageSetup::paperWidth);
  pageLength(paperLength_, &rpt::PageSetup::paperLength);
  pageLength(marginLeft_, &rpt::PageSetup::leftMargin);
  pageLength(marginTop_, &rpt::PageSetup::topMargin);
  pageLength(marginRight_, &rpt::PageSetup::rightMargin);
  pageLength(marginBottom_, &rpt::PageSetup::bottomMargin);
  connect(orientation_, &QComboBox::activated, this,
          [this](int i) { EditPage([&](rpt::PageSetup& p) {
            p.orientation = i == 1 ? 2 : 1;
            // A pick by the user ends the mode in which the report decides the orientation.
            // Without this, FillProperties would go on showing the orientation of the preview
            // rather than the one picked.
            p.orientationByReport = false;
            p.orientationChosen = true;
          }); });

  // Keys of the whole window (an edit field keeps its own undo).
  auto key = [this](QKeySequence::StandardKey k, std::function<void()> run) {
    auto* a = new QAction(this);
    a->setShortcut(k);
    connect(a, &QAction::triggered, this, std::move(run));
    addAction(a);
  };
  key(QKeySequence::Undo, [this] { model_->UndoStack()->undo(); });
  key(QKeySequence::Redo, [this] { model_->UndoStack()->redo(); });
  key(QKeySequence::Save, [this] { OnSaveReport(); });
  key(QKeySequence::ZoomIn, [zoomIn] { zoomIn->click(); });
  key(QKeySequence::ZoomOut, [zoomOut] { zoomOut->click(); });

  FillProperties();
  UpdateButtons();
}

CReportDesignDlg::~CReportDesignDlg() = default;

// Entry point for callers. Without a report it returns Rejected at once and the dialog is never
// run.
int CReportDesignDlg::DoModal() {
  if (!OnInitDialog()) return QDialog::Rejected;
  return exec();
}

bool CReportDesignDlg::OnInitDialog() {
  setWindowState(windowState() | Qt::WindowMaximized);
  if (!m_pReport) return false;  // nothing to attach: the caller rebuilds as before
  model_->TakeSample(*m_pReport);
  // A file that is not there and has no shipped copy is a new template: no
  // word about it.
  if (!model_->Open(m_pReport, m_sTemplatePath) && (model_->Unreadable() || !model_->Recovered().empty())) {
    // Two wordings: with a shipped copy the message names the template, the problem and that copy;
    // without one it names the template and the problem and says the design starts empty. The
    // remark about the kept file is added to either when the template could not be read.
    const std::string& shipped = model_->Recovered();
    std::string text = shipped.empty() ? pf::Format(pf::LoadStr(kStrStartsEmpty).c_str(), m_sTemplatePath.c_str(),
                                                    model_->Problem().c_str())
                                       : pf::Format(pf::LoadStr(kStrRecovered).c_str(), m_sTemplatePath.c_str(),
                                                    model_->Problem().c_str(), shipped.c_str());
    if (model_->Unreadable()) text += pf::LoadStr(kStrKeptAsBak);
    ui::MessageBox(text, "", MB_OK | MB_ICONWARNING);
  }
  const bool built = model_->GridBuiltByReport();
  gridNote_->setVisible(built);
  if (auto* b = findChild<QPushButton*>("addColumn")) b->setToolTip(built ? Str(kStrBuiltGrid) : QString());
  // The constructor left the outline empty, so it is built here once the document is loaded. The
  // buttons and notes follow because they depend on the same document.
  Fill();
  UpdateButtons();
  UpdateOffPageNote();
  return true;
}

// Refreshes both notes under the tool bar and hides each one when it has nothing to say. It runs
// after opening and after each change signal, because moving a box or changing the page can make a
// note appear or go away.
void CReportDesignDlg::UpdateOffPageNote() {
  const rpt::Report& r = model_->Doc();
  const std::string names = rpt::BoxesOffPaper(r, model_->BuiltGrid());
  const std::string note = names.empty() ? std::string() : pf::Format(pf::LoadStr(kStrOffPage).c_str(), names.c_str());
  offPageNote_->setText(QString::fromStdString(note));
  offPageNote_->setVisible(!names.empty());
  // A value cut to what the page holds is said where it was cut; a page
  // that holds nothing (a template made so elsewhere) says why.
  std::string room = model_->Limited();
  // The message about a value that was cut comes first; the general check of the page is asked
  // only when there is no such message.
  if (room.empty()) room = rpt::PageRoomProblem(r, model_->BuiltGrid());
  roomNote_->setText(QString::fromStdString(room));
  roomNote_->setVisible(!room.empty());
}

void CReportDesignDlg::ScheduleFill() {
  // The outline is rebuilt once the edit that changed it has returned (an
  // edit made in the outline must not delete its own item).
  if (fillPending_) return;
  // Several changes before the event loop runs again share one rebuild. A direct Fill in the
  // meantime clears the flag, and the timer then finds nothing left to do.
  fillPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (fillPending_) Fill();
  });
}

// Rebuilds the whole outline from the document. It deletes the existing items, so item pointers
// kept from before are invalid afterwards, and it must not run inside a signal of one of those
// items. The scroll position is carried over, and the selection is taken from the canvas again at
// the end.
void CReportDesignDlg::Fill() {
  fillPending_ = false;
  // Clearing the tree and creating rows raise itemChanged and currentItemChanged; without this
  // flag they would come back as edits and selections on a half-built tree.
  filling_ = true;
  const int scrolled = m_pDesigner->verticalScrollBar()->value();
  m_pDesigner->clear();
  rpt::Report& r = model_->Doc();
  auto* sections = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrSections)});
  sections->setData(0, kKindRole, kHeading);
  for (size_t i = 0; i < r.Sections().size(); ++i) {
    const rpt::Section& s = *r.Sections()[i];
    QTreeWidgetItem* si = Item(sections, kSectionItem, int(i), 0, s.name, pf::FormatG(s.height), true);
    for (size_t k = 0; k < s.controls.size(); ++k) {
      rpt::Control& c = *s.controls[k];
      Item(si, kBoxItem, int(i), int(k), c.name, BoxValue(c), true);
    }
  }
  auto* columns = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrColumns)});
  columns->setData(0, kKindRole, kHeading);
  if (const rpt::DetailGrid* built = model_->BuiltGrid()) {
    // The columns as the report builds them, listed for reading only.
    columns->setToolTip(0, Str(kStrBuiltGrid));
    for (const auto& c : built->columns) {
      // Rows of a built grid are marked as headings with index -1 and without the editable flag,
      // so the click and edit handlers pass over them.
      QTreeWidgetItem* it = Item(columns, kHeading, -1, 0, c->name, c->title, false);
      it->setToolTip(0, Str(kStrBuiltGrid));
    }
  } else {
    const auto& cols = r.GetDetailGrid()->columns;
    for (size_t i = 0; i < cols.size(); ++i)
      Item(columns, kColumnItem, int(i), 0, cols[i]->name, cols[i]->title, true);
  }
  // Group bands are listed only when the template owns the grid. The bands of a grid the report
  // builds are left out, since an edit to the template's own groups would not be what the page
  // shows.
  const auto& groups = r.GetDetailGrid()->groups;
  if (!groups.empty() && !model_->GridBuiltByReport()) {
    auto* heading = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrGroups)});
    heading->setData(0, kKindRole, kHeading);
    for (size_t g = 0; g < groups.size(); ++g)
      for (int part = 0; part < 2; ++part) {
        const rpt::GroupBand& band = part == 0 ? groups[g]->header : groups[g]->footer;
        const std::string name =
            pf::Format(pf::LoadStr(part == 0 ? kStrGroupHeader : kStrGroupFooter).c_str(), groups[g]->name.c_str());
        QTreeWidgetItem* bi = Item(heading, kGroupBandItem, int(g), part, name, pf::FormatG(band.height), true);
        // The packed index keeps header and footer apart: for group 2 the header boxes carry 4 and
        // the footer boxes 5, and SelectInTree and OnTreeEdit compute with the same formula.
        for (size_t k = 0; k < band.boxes.size(); ++k)
          Item(bi, kGroupBoxItem, int(g) * 2 + part, int(k), band.boxes[k]->name, BoxValue(*band.boxes[k]), true);
      }
  }
  auto* params = new QTreeWidgetItem(m_pDesigner, QStringList{Str(kStrParameters)});
  params->setData(0, kKindRole, kHeading);
  for (size_t i = 0; i < r.Parameters().size(); ++i) {
    const rpt::Parameter& p = *r.Parameters()[i];
    Item(params, kParameterItem, int(i), 0, p.Name(), p.AsString(), true);
  }
  m_pDesigner->expandAll();
  m_pDesigner->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  m_pDesigner->verticalScrollBar()->setValue(scrolled);
  // The flag must be cleared before SelectInTree, which returns at once while it is set.
  filling_ = false;
  SelectInTree();
}

// Writes the typed value of an outline row into the document as one model edit. The callback
// returns false when the row no longer matches an object or the value is refused, and has then
// changed nothing. Indexes are checked against the current document because the row may be older
// than it.
void CReportDesignDlg::OnTreeEdit(QTreeWidgetItem* item) {
  const int kind = item->data(0, kKindRole).toInt();
  const size_t i = size_t(item->data(0, kIndexRole).toInt()), k = size_t(item->data(0, kSubRole).toInt());
  const std::string value = item->text(1).toStdString();
  model_->Edit([&](rpt::Report& r) {
    switch (kind) {
      case kSectionItem: {
        const double h = pf::ParseDouble(value);
        // The test is written as !(h > 0) so that NaN is refused along with zero and negative
        // heights; infinity passes that comparison and is caught by isfinite.
        if (i >= r.Sections().size() || !(h > 0) || !std::isfinite(h)) return false;
        r.Sections()[i]->height = h;
        return true;
      }
      case kBoxItem:
        if (i >= r.Sections().size() || k >= r.Sections()[i]->controls.size()) return false;
        BoxValue(*r.Sections()[i]->controls[k]) = value;
        return true;
      case kColumnItem:
        if (i >= r.GetDetailGrid()->columns.size()) return false;
        r.GetDetailGrid()->columns[i]->title = value;
        return true;
      case kParameterItem:
        if (i >= r.Parameters().size()) return false;
        r.Parameters()[i]->SetAsString(value);
        return true;
      case kGroupBandItem: {
        double* height = model_->HeightOf({CReportDesignModel::kSection, -1, -1, int(i), int(k)});
        const double h = pf::ParseDouble(value);
        // Unlike a section, a group band may have the height 0, so 0 is accepted here while
        // negative and non-finite values are refused.
        if (!height || !(h >= 0) || !std::isfinite(h)) return false;
        *height = h;
        return true;
      }
      case kGroupBoxItem:
        if (rpt::Control* c = model_->BoxOf({CReportDesignModel::kBox, -1, int(k), int(i / 2), int(i % 2)})) {
          BoxValue(*c) = value;
          return true;
        }
        return false;
      default: return false;
    }
  });
}

// Makes the tree follow the canvas. The opposite direction runs through currentItemChanged, so
// filling_ is set while the current item changes; otherwise the tree would select on the canvas
// again.
void CReportDesignDlg::SelectInTree() {
  if (filling_) return;
  const CReportDesignModel::Selection s = canvas_->Selected();
  filling_ = true;
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItemIterator it(m_pDesigner); *it && !found; ++it) {
    const int kind = (*it)->data(0, kKindRole).toInt();
    const int i = (*it)->data(0, kIndexRole).toInt(), k = (*it)->data(0, kSubRole).toInt();
    // For an object of a group the section is -1, which no section row carries, so the first two
    // tests cannot match it by accident; the last two then compare group and part.
    if ((s.kind == CReportDesignModel::kSection && kind == kSectionItem && i == s.section) ||
        (s.kind == CReportDesignModel::kBox && kind == kBoxItem && i == s.section && k == s.index) ||
        (s.kind == CReportDesignModel::kColumn && kind == kColumnItem && i == s.index) ||
        (s.kind == CReportDesignModel::kSection && s.section < 0 && kind == kGroupBandItem && i == s.group &&
         k == s.part) ||
        (s.kind == CReportDesignModel::kBox && s.section < 0 && kind == kGroupBoxItem && i == s.group * 2 + s.part &&
         k == s.index))
      found = *it;
  }
  // With nothing found the current item becomes null, so no row stays marked for an object that is
  // no longer selected.
  m_pDesigner->setCurrentItem(found);
  if (!found) m_pDesigner->clearSelection();
  filling_ = false;
}

// Shows the rows that suit the selected object and loads their values, all under filling_, because
// setValue raises valueChanged just as typing does. If the selection leads to no object, as with
// an empty one, the page set-up is shown.
void CReportDesignDlg::FillProperties() {
  filling_ = true;
  const CReportDesignModel::Selection s = canvas_->Selected();
  const rpt::Control* box = model_->BoxOf(s);
  const rpt::Column* col = model_->ColumnOf(s);
  const rpt::Section* sec = s.kind == CReportDesignModel::kSection ? model_->SectionOf(s) : nullptr;
  const double* bandHeight = s.kind == CReportDesignModel::kSection ? model_->HeightOf(s) : nullptr;
  // Tested by the height and not by the section, so that a group band, which may have a height but
  // no section object, does not fall through to the page rows.
  const bool page = !box && !col && !bandHeight;
  // These three flags sort the rows: a column counts as bindable, texted and lettered at once,
  // while a box depends on its kind. A QR box, for example, has a text but no font.
  const bool bindable = (box && (box->kind == rpt::Control::FieldBox || box->kind == rpt::Control::ParameterBox)) || col;
  const bool texted = (box && (box->kind == rpt::Control::Text || box->kind == rpt::Control::QrBox)) || col;
  const bool lettered = (box && box->kind != rpt::Control::Picture && box->kind != rpt::Control::QrBox) || col;
  props_->setRowVisible(name_, box || col || sec);
  props_->setRowVisible(text_, texted);
  props_->setRowVisible(field_, bindable);
  props_->setRowVisible(left_, box != nullptr);
  props_->setRowVisible(top_, box != nullptr);
  props_->setRowVisible(width_, box || col);
  props_->setRowVisible(height_, box || bandHeight);
  props_->setRowVisible(fontSize_, lettered);
  // A line's "font size" is the width of its rule.
  if (auto* label = qobject_cast<QLabel*>(props_->labelForField(fontSize_)))
    label->setText(Str(box && box->kind == rpt::Control::Line ? kStrLineWidth : kStrFontSize));
  props_->setRowVisible(bold_, lettered && (!box || box->kind != rpt::Control::Line));
  props_->setRowVisible(align_, lettered && (!box || box->kind != rpt::Control::Line));
  props_->setRowVisible(visible_, box || col || sec);
  props_->setRowVisible(picture_, box && box->kind == rpt::Control::Picture);
  for (QWidget* w : std::initializer_list<QWidget*>{paper_, paperWidth_, paperLength_, orientation_, marginLeft_,
                                                     marginTop_, marginRight_, marginBottom_})
    props_->setRowVisible(w, page);

  // Reads the horizontal bits back into a combo index: 2 is the middle entry, 4 the last, and
  // other values show as left. 0x22 gives 1 and 0x44 gives 2; the vertical bits play no part.
  auto alignIndex = [](int a) { return (a & 0x0F) == 2 ? 1 : (a & 0x0F) == 4 ? 2 : 0; };
  if (box) {
    name_->setText(Q(box->name));
    text_->setText(Q(box->text));
    left_->setValue(box->left);
    top_->setValue(box->top);
    width_->setValue(box->width);
    height_->setValue(box->height);
    fontSize_->setValue(box->fontSize);
    bold_->setChecked(box->bold);
    align_->setCurrentIndex(alignIndex(box->align));
    visible_->setChecked(box->visible);
  } else if (col) {
    name_->setText(Q(col->name));
    text_->setText(Q(col->title));
    width_->setValue(col->width);
    // A column cell without a size of its own shows the size of the content section. This is
    // display only; the cell stays at its value until the user edits the field.
    fontSize_->setValue(col->contentCell.fontSize > 0 ? col->contentCell.fontSize
                                                      : model_->Doc().GetDetailGrid()->contentSection.fontSize);
    bold_->setChecked(col->contentCell.bold);
    align_->setCurrentIndex(alignIndex(col->contentCell.align));
    visible_->setChecked(col->visible);
  } else if (bandHeight) {
    height_->setValue(*bandHeight);
    if (sec) {
      name_->setText(Q(sec->name));
      visible_->setChecked(sec->visible);
    }
  } else {
    const rpt::PageSetup& p = model_->Doc().Page();
    // Starts at the index after the table, which stays if no row has the stored number. The clamp
    // below keeps the index inside the list should it hold fewer names than that.
    int paper = int(std::size(kPapers));  // custom
    for (size_t i = 0; i < std::size(kPapers); ++i)
      if (kPapers[i].number == p.paperSize) paper = int(i);
    paper_->setCurrentIndex(std::min(paper, paper_->count() - 1));
    paperWidth_->setValue(p.paperWidth);
    paperLength_->setValue(p.paperLength);
    // A template that leaves the orientation to the report shows the one
    // the page takes.
    const int shown = p.orientationByReport ? model_->Preview().Page().orientation : p.orientation;
    orientation_->setCurrentIndex(shown == 2 ? 1 : 0);
    marginLeft_->setValue(p.leftMargin);
    marginTop_->setValue(p.topMargin);
    marginRight_->setValue(p.rightMargin);
    marginBottom_->setValue(p.bottomMargin);
  }
  if (bindable) {
    // The list is rebuilt on each refresh because it depends on the selection: parameter names for
    // a parameter box, field names for a field box or a column.
    field_->clear();
    const bool param = box && box->kind == rpt::Control::ParameterBox;
    for (const std::string& n : param ? model_->ParameterNames() : model_->FieldNames()) field_->addItem(Q(n));
    // A column without a data field is bound through its own name, the same rule AddColumn uses to
    // see which fields are already shown.
    const std::string bound = box ? box->dataName : (col->dataField.empty() ? col->name : col->dataField);
    const int at = field_->findText(Q(bound));
    // A name the model does not list is added to the choices, so the panel still shows what the
    // box is bound to instead of leaving the field blank.
    if (at < 0 && !bound.empty()) field_->addItem(Q(bound));
    field_->setCurrentIndex(field_->findText(Q(bound)));
  }
  filling_ = false;
}

// Sets the state of the commands and the two labels from the selection, the document and the
// canvas. Called after selection, page, zoom and model changes, since each of them can alter what
// is possible.
void CReportDesignDlg::UpdateButtons() {
  const CReportDesignModel::Selection s = canvas_->Selected();
  const bool column = s.kind == CReportDesignModel::kColumn;
  const int ncol = int(model_->Doc().GetDetailGrid()->columns.size());
  if (auto* b = findChild<QPushButton*>("deleteItem"))
    b->setEnabled(s.kind == CReportDesignModel::kBox || column);
  // Column indexes start at 0: with three columns the last has index 2, and 2 + 1 < 3 fails, so it
  // can move left but not right.
  if (auto* b = findChild<QPushButton*>("columnLeft")) b->setEnabled(column && s.index > 0);
  if (auto* b = findChild<QPushButton*>("columnRight")) b->setEnabled(column && s.index + 1 < ncol);
  if (auto* b = findChild<QPushButton*>("addColumn")) b->setEnabled(!model_->GridBuiltByReport());
  // A box needs a band to go into. A section in the document is enough, as AddBox falls back to
  // the first one; without sections a selected group band will do.
  const bool sections = !model_->Doc().Sections().empty() ||
                        (s.kind == CReportDesignModel::kSection && model_->HeightOf(s));
  for (const char* n : {"addText", "addParameter", "addField", "addPicture", "addLine", "addQr"})
    if (auto* b = findChild<QPushButton*>(n)) b->setEnabled(sections);
  zoomLabel_->setText(QString("%1%").arg(int(std::lround(canvas_->Zoom() * 100))));
  // Pages count from 0 on the canvas and from 1 in the label.
  pageLabel_->setText(Q(pf::Format(pf::LoadStr(kStrPageOf).c_str(), canvas_->ShownPage() + 1, canvas_->PageCount())));
  if (auto* b = findChild<QPushButton*>("pagePrev")) b->setEnabled(canvas_->ShownPage() > 0);
  if (auto* b = findChild<QPushButton*>("pageNext")) b->setEnabled(canvas_->ShownPage() + 1 < canvas_->PageCount());
}

void CReportDesignDlg::AddBox(int kind) {
  // Into the selected section (or the selected box's), else the first one.
  CReportDesignModel::Selection band = canvas_->Selected();
  if (band.kind == CReportDesignModel::kSection || band.kind == CReportDesignModel::kBox) {
    // Turns the selection into its band: kind and index are replaced, while section, group and
    // part stay, so a box in a group footer leads to that same footer.
    band.kind = CReportDesignModel::kSection;
    band.index = -1;
  } else {
    band = {CReportDesignModel::kSection, 0, -1};
  }
  const CReportDesignModel::Selection made = model_->AddBox(band, kind);
  // Selecting must come before asking for a picture, as ChoosePicture works on the selected box.
  // If the user cancels the question, the new box stays without a picture.
  if (made.kind != CReportDesignModel::kNone) canvas_->Select(made);
  if (kind == rpt::Control::Picture && made.kind != CReportDesignModel::kNone &&
      model_->BoxOf(made)->pictureIndex < 0)
    ChoosePicture();
}

void CReportDesignDlg::AddColumn() {
  const CReportDesignModel::Selection s = canvas_->Selected();
  // The first field no column shows yet, else the first field.
  const std::vector<std::string> fields = model_->FieldNames();
  std::string field;
  for (const std::string& f : fields) {
    bool shown = false;
    // With the fields A, B and C and columns showing A and C, B is taken. Once they are all shown
    // the first field is used again, and a report without fields passes an empty name on.
    for (const auto& c : model_->Doc().GetDetailGrid()->columns)
      shown = shown || (c->dataField.empty() ? c->name : c->dataField) == f;
    if (!shown) {
      field = f;
      break;
    }
  }
  if (field.empty() && !fields.empty()) field = fields.front();
  // The selected column is passed along as the place for the new one; -1 says that no column is
  // selected.
  const CReportDesignModel::Selection made = model_->AddColumn(field, s.kind == CReportDesignModel::kColumn ? s.index : -1);
  if (made.kind != CReportDesignModel::kNone) canvas_->Select(made);
}

void CReportDesignDlg::MoveColumn(int by) {
  const CReportDesignModel::Selection s = canvas_->Selected();
  if (s.kind != CReportDesignModel::kColumn) return;
  // The selection moves with the column to its new index, so repeated clicks keep moving the same
  // one. When the model refuses the move, the selection stays.
  if (model_->MoveColumn(s.index, s.index + by)) canvas_->Select({CReportDesignModel::kColumn, -1, s.index + by});
}

void CReportDesignDlg::DeleteSelected() {
  // After a deletion the old indexes could name the neighbour that moved up, so the selection is
  // cleared, which also brings back the page set-up.
  if (model_->Delete(canvas_->Selected())) canvas_->Select({});
}

// Asks for a file and stores its bytes in the selected picture box. A file that is too large or
// that Qt cannot decode is reported and leaves the box as it was; an empty file name counts as a
// cancel.
void CReportDesignDlg::ChoosePicture() {
  const CReportDesignModel::Selection s = canvas_->Selected();
  const rpt::Control* box = model_->BoxOf(s);
  if (!box || box->kind != rpt::Control::Picture) return;
  const std::string file = m_fnChoosePicture ? m_fnChoosePicture() : std::string();
  if (file.empty()) return;
  // The picture goes into the template file, which every report reads.
  if (QFileInfo(QString::fromStdString(file)).size() > kMaxPictureMb * 1024 * 1024) {
    ui::MessageBox(pf::Format(pf::LoadStr(kStrPictureTooLarge).c_str(), kMaxPictureMb, file.c_str()), "",
                   MB_OK | MB_ICONWARNING);
    return;
  }
  std::string bytes;
  if (!pf::ReadWholeFile(file, bytes) || bytes.empty() || QImage::fromData(QByteArray::fromStdString(bytes)).isNull()) {
    ui::MessageBox(pf::Format(pf::LoadStr(kStrPictureUnreadable).c_str(), file.c_str()), "", MB_OK | MB_ICONWARNING);
    return;
  }
  EditSelected(
      [&](rpt::Control& c) {
        c.picture = bytes;
        // Set together with the bytes: a negative index is also what AddBox takes as the sign that
        // a box has no picture by index yet.
        c.pictureIndex = -1;
        return true;
      },
      nullptr, nullptr, -1);
}

// Runs the callback that fits the selected object inside one model edit. A callback returns true
// if it changed something; a null one means the property does not exist for that kind, and the
// edit then reports no change. mergeId is handed to the model, with -1 where edits have no merge
// key.
void CReportDesignDlg::EditSelected(const std::function<bool(rpt::Control&)>& box,
                                    const std::function<bool(rpt::Column&)>& column,
                                    const std::function<bool(rpt::Section&)>& section, int mergeId) {
  const CReportDesignModel::Selection s = canvas_->Selected();
  model_->Edit(
      [&](rpt::Report&) {
        // The object is looked up inside the edit, so the reference handed to the callback belongs
        // to the document as it is at that moment.
        if (rpt::Control* c = model_->BoxOf(s)) return box && box(*c);
        if (rpt::Column* c = model_->ColumnOf(s)) return column && column(*c);
        if (s.kind == CReportDesignModel::kSection)
          if (rpt::Section* sec = model_->SectionOf(s)) return section && section(*sec);
        return false;
      },
      mergeId, s);
}

void CReportDesignDlg::EditPage(const std::function<void(rpt::PageSetup&)>& change) {
  if (filling_) return;
  // The change is made on a copy and handed over whole, so the model sees the finished set-up and
  // can compare or limit it before the document takes it.
  rpt::PageSetup p = model_->Doc().Page();
  change(p);
  model_->SetPage(p);
}

// The result tells reject whether it may close. On failure the reason is shown here, so callers
// need no message of their own.
bool CReportDesignDlg::OnSaveReport() {
  if (!m_pReport) return false;
  std::string error;
  if (model_->Save(&error)) return true;
  ui::MessageBox(pf::Format(pf::LoadStr(kStrSaveFailed).c_str(), m_sTemplatePath.c_str(), error.c_str()), "",
                 MB_OK | MB_ICONWARNING);
  return false;
}

// QDialog sends both Escape and the window's close button through reject, so the question about
// unsaved edits sits here.
void CReportDesignDlg::reject() {
  // Edits not saved yet are offered for saving before the designer closes.
  if (ui::AskingOnClose(this)) return;
  if (m_pReport && !model_->UndoStack()->isClean()) {
    const int answer = ui::AskOnClose(this, [] {
      return ui::MessageBox(pf::LoadStr(kStrAskSave), pf::LoadStr(kStrCaption), MB_YESNOCANCEL | MB_ICONQUESTION);
    });
    switch (answer) {
      case IDYES:
        // A failed save keeps the designer open, so the edits are not lost with it.
        if (!OnSaveReport()) return;
        break;
      case IDNO: break;
      // Cancel and other answers leave the dialog open with its edits.
      default: return;
    }
  }
  QDialog::reject();
}
