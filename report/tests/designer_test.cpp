// The template designer driven offscreen by its controls: boxes and columns
// edited on the page and in the property panel, the report rebuilt from the
// saved template and read back from its PDF, undo and redo down to the
// file's bytes, and every shipped template kept as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <filesystem>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/format.h"
#include "platform/ui.h"
#include "report/ReportBoutDlg.h"
#include "report/ReportDesignCanvas.h"
#include "report/ReportDesignDlg.h"
#include "report/ReportDesignModel.h"
#include "report/NameCards.h"
#include "report/ReportEvent.h"
#include "report/StandingsEvents.h"
#include "designer_support.h"
#include "roundsheet_fixture.h"
#include "test_support.h"

using namespace rptest;
namespace fs = std::filesystem;
using Sel = CReportDesignModel::Selection;

namespace {

// Eight seated players over `rounds` rounds, results for all but the last.
struct Round {
  Competition c;
  explicit Round(int rounds) {
    c.g->doneBout = static_cast<short>(rounds - 1);
    c.AddPlayers(8);
    std::vector<player*> ps;
    for (player* p = c.dm.PlayerHead; p; p = p->next) ps.push_back(p);
    for (int r = 1; r <= rounds; ++r)
      for (int t = 0; t < 4; ++t) {
        const bool done = r < rounds;
        rstest::Seat(ps[size_t(2 * t)], r, t + 1, r % 2 ? 0 : 1, done ? 1 : 0, done ? 1.f : 0.f);
        rstest::Seat(ps[size_t(2 * t + 1)], r, t + 1, r % 2 ? 1 : 0, done ? 2 : 0, 0);
      }
  }
};

std::string ReadFile(const std::string& path) {
  std::string s;
  pf::ReadWholeFile(path, s);
  return s;
}

// A copy of a shipped template in a fresh folder.
std::string CopyOfShipped(const std::string& name) {
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("designer"), name);
  fs::copy_file(pf::JoinPath(GetProgramDir(), "grf/" + name), path);
  return path;
}

template <class W>
W* Child(QWidget& d, const char* name) {
  W* w = d.findChild<W*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}
void Click(QWidget& d, const char* name) {
  if (auto* b = Child<QPushButton>(d, name)) {
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
  }
}
void Choose(QWidget& d, const char* name, const QString& text) {
  auto* c = Child<QComboBox>(d, name);
  ASSERT_TRUE(c);
  const int i = c->findText(text);
  ASSERT_GE(i, 0) << text.toStdString();
  c->setCurrentIndex(i);
  emit c->activated(i);
}
void Type(QWidget& d, const char* name, const QString& text) {
  auto* e = Child<QLineEdit>(d, name);
  ASSERT_TRUE(e);
  e->setText(text);
  emit e->editingFinished();
}

int BoxIndex(const rpt::Report& r, int section, const std::string& name) {
  const auto& cs = r.Sections()[size_t(section)]->controls;
  for (size_t k = 0; k < cs.size(); ++k)
    if (cs[k]->name == name) return int(k);
  return -1;
}
int ColumnIndex(const rpt::Report& r, const std::string& name) {
  const auto& cols = r.GetDetailGrid()->columns;
  for (size_t k = 0; k < cols.size(); ++k)
    if (cols[k]->name == name) return int(k);
  return -1;
}

// Drags on the designer's page from the centre of `from` by (dx, dy) pixels.
void Drag(CReportDesignCanvas* c, const QPoint& from, int dx, int dy) {
  const QPoint to = from + QPoint(dx, dy);
  QTest::mousePress(c, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(c, to);
  QTest::mouseRelease(c, Qt::LeftButton, Qt::NoModifier, to);
}
void Press(CReportDesignCanvas* c, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1) {
  for (int i = 0; i < times; ++i) QTest::keyClick(c, key, mods);
}


double Px(CReportDesignCanvas* c) { return c->Zoom() * 96 / 2.54; }

// ---------------------------------------------------------------------------

// The organiser opens the score cards of a round, designs them (a box moved
// with the mouse, a column added after the first and bound to the team field,
// a box deleted), saves and closes; the dialog's report and its PDF follow.
TEST(ReportDesigner, ScoreCardsRedesignedFromTheirDialogPrintTheNewColumn) {
  fs::create_directories(GetDocumentsDir() + "/out");
  App();
  Round round(3);
  round.c.g->Bout = 3;
  CReportBoutDlg dlg;
  dlg.m_pDataSever = &round.c.dm;
  dlg.m_nBout = 3;
  dlg.m_nMode = 1;
  ASSERT_TRUE(dlg.OnInitDialog());
  const std::string path = dlg.m_sTemplatePath;
  rpt::Report before;
  ASSERT_TRUE(before.LoadFromFile(path));
  const int title = BoxIndex(before, 0, "title"), group = BoxIndex(before, 0, "group");
  ASSERT_GE(title, 0);
  ASSERT_GE(group, 0);
  const double titleLeft = before.Sections()[0]->controls[size_t(title)]->left;
  const size_t columns = before.GetDetailGrid()->columns.size();

  const bool seen = DriveDesigner([&] { Click(dlg, "button1033"); },
                                  [&](CReportDesignDlg& d) {
    CReportDesignCanvas* canvas = d.Canvas();
    // The page shows the round's records: the table numbers' column holds
    // eight-player cards.
    EXPECT_GT(d.Model()->Preview().GetDetailGrid()->GetRecordset()->RecordCount(), 0u);
    const std::vector<std::string> fields = d.Model()->FieldNames();
    EXPECT_NE(std::find(fields.begin(), fields.end(), "团队"), fields.end());

    // Move the title one centimetre right with the mouse.
    const QRect t = canvas->ItemRect({CReportDesignModel::kBox, 0, title});
    ASSERT_FALSE(t.isEmpty());
    Drag(canvas, t.center(), int(std::lround(Px(canvas))), 0);
    EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kBox, 0, title}));

    // A column after the first, bound to the team field and retitled.
    const QRect first = canvas->ItemRect({CReportDesignModel::kColumn, -1, 0});
    ASSERT_FALSE(first.isEmpty());
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kColumn, -1, 0}));
    Click(d, "addColumn");
    EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kColumn, -1, 1}));
    Choose(d, "propField", "团队");
    Type(d, "propText", "参赛单位");
    EXPECT_FALSE(canvas->ItemRect({CReportDesignModel::kColumn, -1, 1}).isEmpty());

    // Delete the sheet's caption line with the Delete key.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier,
                      canvas->ItemRect({CReportDesignModel::kBox, 0, group}).center());
    EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kBox, 0, group}));
    Press(canvas, Qt::Key_Delete);
    EXPECT_EQ(canvas->Selected().kind, CReportDesignModel::kNone);

    Click(d, "designerSave");
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();

  // The saved template.
  rpt::Report back;
  ASSERT_TRUE(back.LoadFromFile(path));
  const rpt::Section& head = *back.Sections()[0];
  ASSERT_TRUE(head.ControlByName("title"));
  EXPECT_NEAR(head.ControlByName("title")->left, titleLeft + 1.0, 0.05);
  EXPECT_FALSE(head.ControlByName("group"));
  ASSERT_EQ(back.GetDetailGrid()->columns.size(), columns + 1);
  const rpt::Column& added = *back.GetDetailGrid()->columns[1];
  EXPECT_EQ(added.dataField, "团队");
  EXPECT_EQ(added.title, "参赛单位");

  // The dialog rebuilt its report from it: one sink, the new column, and
  // the PDF shows the column's title and the players' teams.
  EXPECT_EQ(dlg.m_pReport->ConnectedSinks(), 1u);
  ASSERT_TRUE(dlg.m_pReport->GetDetailGrid()->ColumnByName(added.name));
  ASSERT_TRUE(dlg.m_pReport->ExportDirect(rpt::kExportPdf, "ignored"));
  ASSERT_EQ(dlg.m_pReport->LastExportFiles().size(), 1u);
  const std::string text = PdfText(dlg.m_pReport->LastExportFiles()[0]);
  EXPECT_NE(text.find("参赛单位"), std::string::npos) << text;
  EXPECT_NE(text.find("队1"), std::string::npos) << text;
  EXPECT_EQ(text.find("对局计分卡"), std::string::npos) << text;
  dlg.done(0);
}

// Edits of every kind, saved; undone to the start the file is back byte for
// byte; redone it is the first save again.
TEST(ReportDesigner, UndoToTheStartSavesTheFileByteForByteAndRedoRestoresTheEdits) {
  App();
  const std::string path = CopyOfShipped("对局计分卡.grf");
  const std::string original = ReadFile(path);
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  d.show();
  QApplication::setActiveWindow(&d);
  CReportDesignCanvas* canvas = d.Canvas();
  QUndoStack* undo = d.Model()->UndoStack();
  // The picture box asks for its picture.
  const std::string picture = pf::JoinPath(pf::test::MakeTempDir("designer"), "logo.png");
  {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(picture)));
  }
  d.m_fnChoosePicture = [&] { return picture; };
  rpt::Report& doc = *d.m_pReport;

  // Three arrow-key steps of one box make one undo step; the box is chosen
  // in the outline.
  const int title = BoxIndex(doc, 0, "title");
  const double left = doc.Sections()[0]->controls[size_t(title)]->left;
  QTreeWidgetItem* titleItem = nullptr;
  for (QTreeWidgetItemIterator it(d.m_pDesigner); *it; ++it)
    if ((*it)->text(0) == "title") titleItem = *it;
  ASSERT_TRUE(titleItem);
  d.m_pDesigner->setCurrentItem(titleItem);
  EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kBox, 0, title}));
  Press(canvas, Qt::Key_Right, Qt::NoModifier, 3);
  EXPECT_NEAR(doc.Sections()[0]->controls[size_t(title)]->left, left + 0.3, 1e-9);
  EXPECT_EQ(undo->count(), 1);
  Press(canvas, Qt::Key_Down, Qt::ShiftModifier, 2);  // taller
  EXPECT_EQ(undo->count(), 2);

  // Columns: widened with Shift+Right, moved with Ctrl+Right and the button.
  canvas->Select({CReportDesignModel::kColumn, -1, 0});
  const double w0 = doc.GetDetailGrid()->columns[0]->width;
  Press(canvas, Qt::Key_Right, Qt::ShiftModifier, 5);
  EXPECT_NEAR(doc.GetDetailGrid()->columns[0]->width, w0 + 0.5, 1e-9);
  Press(canvas, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(ColumnIndex(doc, "桌号"), 1);
  EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kColumn, -1, 1}));
  Click(d, "columnRight");
  EXPECT_EQ(ColumnIndex(doc, "桌号"), 2);
  ASSERT_TRUE(d.m_pDesigner->currentItem());
  EXPECT_EQ(d.m_pDesigner->currentItem()->text(0), "桌号");
  Click(d, "deleteItem");
  EXPECT_EQ(ColumnIndex(doc, "桌号"), -1);

  // A box of every kind, each deleted but the last.
  const struct {
    const char* button;
    int kind;
  } kinds[] = {{"addText", rpt::Control::Text},       {"addParameter", rpt::Control::ParameterBox},
               {"addField", rpt::Control::FieldBox},  {"addLine", rpt::Control::Line},
               {"addQr", rpt::Control::QrBox},        {"addPicture", rpt::Control::Picture}};
  for (const auto& k : kinds) {
    canvas->Select({CReportDesignModel::kSection, 0, -1});
    const size_t n = doc.Sections()[0]->controls.size();
    Click(d, k.button);
    ASSERT_EQ(doc.Sections()[0]->controls.size(), n + 1) << k.button;
    EXPECT_EQ(doc.Sections()[0]->controls.back()->kind, k.kind);
    EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kBox, 0, int(n)}));
    if (k.kind == rpt::Control::Line) {
      // The panel gives a line its width where other boxes have a font size.
      auto* form = qobject_cast<QFormLayout*>(Child<QWidget>(d, "designerProperties")->layout());
      ASSERT_TRUE(form);
      EXPECT_EQ(qobject_cast<QLabel*>(form->labelForField(Child<QDoubleSpinBox>(d, "propFontSize")))->text(),
                QString::fromStdString(pf::LoadStr(66558)));
    }
    if (k.kind != rpt::Control::Picture) Click(d, "deleteItem");
  }
  EXPECT_EQ(doc.Sections()[0]->controls.back()->picture, ReadFile(picture));
  // The page set-up: the panel shows it when nothing is selected.
  Click(d, "pageSetup");
  Choose(d, "propOrientation", QString::fromStdString(pf::LoadStr(66545)));
  Child<QDoubleSpinBox>(d, "propMarginLeft")->setValue(2.5);
  EXPECT_EQ(doc.Page().orientation, 2);
  EXPECT_DOUBLE_EQ(doc.Page().leftMargin, 2.5);

  // Zoom scales the page and its items.
  canvas->Select({CReportDesignModel::kColumn, -1, 0});
  const QRect at100 = canvas->ItemRect(canvas->Selected());
  Click(d, "zoomIn");
  EXPECT_EQ(Child<QLabel>(d, "zoomLabel")->text(), "125%");
  EXPECT_NEAR(canvas->ItemRect(canvas->Selected()).width(), at100.width() * 1.25, 2);
  QTest::keySequence(&d, QKeySequence::ZoomOut);
  EXPECT_EQ(Child<QLabel>(d, "zoomLabel")->text(), "100%");

  Click(d, "designerSave");
  const std::string edited = ReadFile(path);
  EXPECT_NE(edited, original);
  QTest::keySequence(&d, QKeySequence::Undo);
  while (undo->canUndo()) Click(d, "undo");
  Click(d, "designerSave");
  EXPECT_EQ(ReadFile(path), original);
  while (undo->canRedo()) Click(d, "redo");
  Click(d, "designerSave");
  EXPECT_EQ(ReadFile(path), edited);
  EXPECT_EQ(pf::test::Ui()->Count(), 0u) << pf::test::Ui()->LastText();
  d.done(0);
}

// The mouse resizes a box by its handle, a section by its lower edge and a
// column by its right edge, and drags a column onto another's place.
TEST(ReportDesigner, MouseResizesBoxesSectionsAndColumnsAndMovesColumns) {
  App();
  const std::string path = CopyOfShipped("对局计分卡.grf");
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  d.show();
  CReportDesignCanvas* canvas = d.Canvas();
  rpt::Report& doc = *d.m_pReport;
  const int step = int(std::lround(Px(canvas) / 2));  // half a centimetre

  const int title = BoxIndex(doc, 0, "title");
  const rpt::Control& box = *doc.Sections()[0]->controls[size_t(title)];
  const double w = box.width, h = box.height;
  canvas->Select({CReportDesignModel::kBox, 0, title});
  const QRect b = canvas->ItemRect(canvas->Selected());
  Drag(canvas, b.bottomRight(), -step, step);
  const rpt::Control& resized = *doc.Sections()[0]->controls[size_t(title)];
  EXPECT_NEAR(resized.width, w - 0.5, 0.05);
  EXPECT_NEAR(resized.height, h + 0.5, 0.05);

  const double sh = doc.Sections()[0]->height;
  const QRect band = canvas->ItemRect({CReportDesignModel::kSection, 0, -1});
  Drag(canvas, QPoint(band.left() + 3, band.bottom()), 0, step);
  EXPECT_NEAR(doc.Sections()[0]->height, sh + 0.5, 0.05);
  EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kSection, 0, -1}));

  // The grid is narrowed to the page: a drag of the shown edge widens the
  // column by as much on the page.
  const QRect c0 = canvas->ItemRect({CReportDesignModel::kColumn, -1, 0});
  const double w0 = doc.GetDetailGrid()->columns[0]->width;
  Drag(canvas, QPoint(c0.right(), c0.center().y()), step, 0);
  EXPECT_GT(doc.GetDetailGrid()->columns[0]->width, w0 + 0.3);
  EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kColumn, -1, 0}));

  const std::string name0 = doc.GetDetailGrid()->columns[0]->name;
  const QRect c0now = canvas->ItemRect({CReportDesignModel::kColumn, -1, 0});
  const QRect c2 = canvas->ItemRect({CReportDesignModel::kColumn, -1, 2});
  Drag(canvas, c0now.center(), c2.center().x() - c0now.center().x(), 0);
  EXPECT_EQ(ColumnIndex(doc, name0), 2);
  EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kColumn, -1, 2}));
  EXPECT_EQ(d.Model()->UndoStack()->count(), 4);
  d.done(0);
}

// A box dropped or sized below its band takes the band's bottom down with it
// (one undo step), and a band is never made shorter than its boxes, so no
// box prints over what follows its band; the saved file keeps it so.
TEST(ReportDesigner, BoxesStayInsideTheirBands) {
  App();
  const std::string path = CopyOfShipped("对局计分卡.grf");
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  d.show();
  CReportDesignCanvas* canvas = d.Canvas();
  CReportDesignModel* model = d.Model();
  rpt::Report& doc = *d.m_pReport;
  const int title = BoxIndex(doc, 0, "title");
  const Sel box{CReportDesignModel::kBox, 0, title};
  const Sel band{CReportDesignModel::kSection, 0, -1};
  const double h0 = doc.Sections()[0]->height;
  auto lowest = [](const rpt::Report& r) {
    double out = 0;
    for (const auto& c : r.Sections()[0]->controls) out = std::max(out, c->top + c->height);
    return out;
  };
  auto boxBottom = [&] {
    const rpt::Control& c = *doc.Sections()[0]->controls[size_t(title)];
    return c.top + c.height;
  };

  // Dropped with the mouse two centimetres below the band's bottom.
  canvas->Select(box);
  const QRect at = canvas->ItemRect(box);
  const double drop = h0 - doc.Sections()[0]->controls[size_t(title)]->top + 2;
  Drag(canvas, at.center(), 0, int(std::lround(Px(canvas) * drop)));
  EXPECT_GT(boxBottom(), h0 + 1.5);
  EXPECT_NEAR(doc.Sections()[0]->height, lowest(doc), 0.05);
  EXPECT_EQ(model->UndoStack()->count(), 1);
  model->UndoStack()->undo();
  EXPECT_DOUBLE_EQ(doc.Sections()[0]->height, h0);

  struct Case {
    const char* what;
    std::function<bool()> edit;
  } cases[] = {
      {"moved down", [&] { return model->MoveBox(box, 0, h0 + 1); }},
      {"made taller", [&] {
         const rpt::Control& c = *doc.Sections()[0]->controls[size_t(title)];
         return model->SetBoxRect(box, c.left, c.top, c.width, c.height + h0 + 3);
       }},
      {"a picture added", [&] { return model->AddBox(band, rpt::Control::Picture).kind == CReportDesignModel::kBox; }},
      {"band shrunk", [&] { return model->SetBandHeight(band, 0.1) || true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.edit());
    EXPECT_GE(doc.Sections()[0]->height + 1e-9, lowest(doc));
  }
  EXPECT_NEAR(doc.Sections()[0]->height, lowest(doc), 1e-9);  // the shrink stopped at the lowest box
  Click(d, "designerSave");
  rpt::Report back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_GE(back.Sections()[0]->height + 1e-6, lowest(back));
  d.done(0);
}

// A box moved off the paper prints nowhere: the designer names it while it
// lies there; a paper shrunk inside the margins is not taken.
TEST(ReportDesigner, SaysWhichBoxesLieOffThePaper) {
  App();
  const std::string path = CopyOfShipped("对局计分卡.grf");
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  CReportDesignModel* model = d.Model();
  rpt::Report& doc = *d.m_pReport;
  auto* note = d.findChild<QLabel*>("offPageNote");
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isVisibleTo(&d));
  const Sel box{CReportDesignModel::kBox, 0, BoxIndex(doc, 0, "title")};
  const rpt::PageSetup page = doc.Page();
  rpt::PageSetup small = page;
  small.paperWidth = small.paperLength = 1.2;  // inside the margins
  struct Case {
    const char* what;
    std::function<bool()> edit;
  } cases[] = {
      {"40 cm right", [&] { return model->MoveBox(box, 40, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.edit());
    ASSERT_TRUE(note->isVisibleTo(&d));
    EXPECT_NE(note->text().toStdString().find("纸张以外"), std::string::npos) << note->text().toStdString();
    EXPECT_NE(note->text().toStdString().find("title"), std::string::npos) << note->text().toStdString();
    model->UndoStack()->undo();
    EXPECT_FALSE(note->isVisibleTo(&d));
  }
  // A paper inside the margins would hold nothing: it is not taken, and
  // the designer says why.
  EXPECT_FALSE(model->SetPage(small));
  EXPECT_DOUBLE_EQ(doc.Page().paperWidth, page.paperWidth);
  EXPECT_FALSE(note->isVisibleTo(&d));
  EXPECT_TRUE(d.findChild<QLabel*>("pageRoomNote")->isVisibleTo(&d));
  // Moved down, the box takes its band only as far as the page holds it:
  // it stays on the paper, and the designer says how far the band goes.
  ASSERT_TRUE(model->MoveBox(box, 0, 35));
  EXPECT_FALSE(note->isVisibleTo(&d));
  EXPECT_TRUE(d.findChild<QLabel*>("pageRoomNote")->isVisibleTo(&d));
  EXPECT_EQ(rpt::PageRoomProblem(doc), "");
  d.done(0);
}

// Heights and margins stop at what the paper holds, with a word: a page
// header typed 500 cm high, or a margin of 30 cm, is cut to the most that
// leaves room for a certificate, and the template saved so prints.
TEST(ReportDesigner, HeightsAndMarginsStopAtWhatThePaperHolds) {
  App();
  const std::string path = CopyOfShipped("荣誉证书.grf");
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  CReportDesignModel* model = d.Model();
  const rpt::Report& doc = model->Doc();
  CReportDesignCanvas* canvas = d.Canvas();
  auto* note = Child<QLabel>(d, "pageRoomNote");
  EXPECT_FALSE(note->isVisibleTo(&d));
  int header = -1;
  for (size_t i = 0; i < doc.Sections().size(); ++i)
    if (doc.Sections()[i]->kind == rpt::Section::PageHeader) header = int(i);
  ASSERT_GE(header, 0);
  canvas->Select({CReportDesignModel::kSection, header, -1});
  Child<QDoubleSpinBox>(d, "propHeight")->setValue(500);
  const double most = doc.Sections()[size_t(header)]->height;
  EXPECT_LT(most, 26.7);
  EXPECT_GT(most, 20);
  EXPECT_EQ(rpt::PageRoomProblem(doc), "");
  ASSERT_TRUE(note->isVisibleTo(&d));
  EXPECT_NE(note->text().toStdString().find("最多 " + pf::FormatFixed(most, 2)), std::string::npos)
      << note->text().toStdString();
  EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>(d, "propHeight")->value(), most);
  // A second try past it changes nothing and says it again.
  Child<QDoubleSpinBox>(d, "propHeight")->setValue(400);
  EXPECT_DOUBLE_EQ(doc.Sections()[size_t(header)]->height, most);
  EXPECT_TRUE(note->isVisibleTo(&d));
  Child<QDoubleSpinBox>(d, "propHeight")->setValue(3);
  EXPECT_DOUBLE_EQ(doc.Sections()[size_t(header)]->height, 3);
  EXPECT_FALSE(note->isVisibleTo(&d));
  // A box of the header made 500 cm high grows its band only as far.
  const CReportDesignModel::Selection box{CReportDesignModel::kBox, header, 0};
  ASSERT_NE(model->BoxOf(box), nullptr);
  model->SetBoxRect(box, 0, 0, 2, 500);
  EXPECT_EQ(rpt::PageRoomProblem(doc), "");
  EXPECT_LE(model->BoxOf(box)->height, doc.Sections()[size_t(header)]->height + 1e-9);
  EXPECT_TRUE(note->isVisibleTo(&d));
  model->UndoStack()->undo();
  EXPECT_DOUBLE_EQ(doc.Sections()[size_t(header)]->height, 3);

  Click(d, "pageSetup");
  for (const char* margin : {"propMarginTop", "propMarginLeft"}) {
    SCOPED_TRACE(margin);
    Child<QDoubleSpinBox>(d, margin)->setValue(30);
    EXPECT_EQ(rpt::PageRoomProblem(doc), "");
    EXPECT_LT(Child<QDoubleSpinBox>(d, margin)->value(), 30);
    ASSERT_TRUE(note->isVisibleTo(&d));
    EXPECT_NE(note->text().toStdString().find("最多"), std::string::npos) << note->text().toStdString();
  }
  EXPECT_LT(doc.Page().topMargin, 29.7);
  EXPECT_LT(doc.Page().leftMargin, 21);
  Click(d, "designerSave");
  rpt::Report back;
  EXPECT_EQ(rp::LoadTemplateFile(back, path), "");
  d.done(0);
}

// Closing with edits not saved asks first: Cancel stays, No closes and leaves
// the file, Yes saves. The page fills the dialog as it is resized.
TEST(ReportDesigner, ClosingWithUnsavedEditsAsksAndThePageFillsTheDialog) {
  App();
  const std::string path = CopyOfShipped("桌号卡.grf");
  const std::string original = ReadFile(path);
  const struct {
    int answer;
    bool closes;
    bool saved;
  } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
  for (const auto& c : cases) {
    pf::test::Ui()->Clear();
    CReportDesignDlg d(path);
    d.m_pReport = std::make_shared<rpt::Report>();
    ASSERT_TRUE(d.OnInitDialog());
    d.show();
    d.close();  // nothing edited: no question
    EXPECT_EQ(pf::test::Ui()->Count(), 0u);
    d.show();
    d.setWindowState(Qt::WindowNoState);
    d.resize(700, 500);
    QApplication::processEvents();
    auto* scroll = d.findChild<QWidget*>("designScroll");
    ASSERT_TRUE(scroll);
    const QPoint corner = scroll->mapTo(&d, QPoint(scroll->width(), scroll->height()));
    EXPECT_EQ(d.width(), 700);
    EXPECT_GT(corner.x(), d.width() - 30) << d.width();
    EXPECT_GT(corner.y(), d.height() - 30) << d.height();

    ASSERT_TRUE(d.Model()->MoveBox({CReportDesignModel::kBox, 0, 0}, 0.5, 0));
    pf::test::Ui()->SetNextAnswer(c.answer);
    d.close();
    EXPECT_EQ(pf::test::Ui()->LastText(), pf::LoadStr(66552)) << c.answer;
    EXPECT_EQ(d.isVisible(), !c.closes) << c.answer;
    EXPECT_EQ(ReadFile(path) != original, c.saved) << c.answer;
    d.done(0);
  }
}

// A template file that cannot be read is named with the reason when the
// designer opens, and kept beside the first save.
TEST(ReportDesigner, UnreadableTemplateIsReportedAndKeptOnSave) {
  App();
  pf::test::Ui()->Clear();
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("designer"), "坏.grf");
  ASSERT_TRUE(pf::WriteFileAtomic(path, "{ not a template"));
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  ASSERT_EQ(pf::test::Ui()->Count(), 1u);
  EXPECT_NE(pf::test::Ui()->LastText().find(path), std::string::npos) << pf::test::Ui()->LastText();
  EXPECT_TRUE(d.Model()->Unreadable());
  Click(d, "designerSave");
  EXPECT_EQ(ReadFile(path + ".bak"), "{ not a template");
  rpt::Report back;
  EXPECT_TRUE(back.LoadFromFile(path)) << back.LastError();
  d.done(0);
}

// A picture file too large for a template, or not a picture, is refused with
// its name; the picture box stays empty.
TEST(ReportDesigner, PictureFilesThatCannotServeAreRefused) {
  App();
  const std::string dir = pf::test::MakeTempDir("designer");
  const std::string big = pf::JoinPath(dir, "大.png"), text = pf::JoinPath(dir, "说明.png");
  ASSERT_TRUE(pf::WriteFileAtomic(big, std::string(9 * 1024 * 1024, 'x')));
  ASSERT_TRUE(pf::WriteFileAtomic(text, "not a picture"));
  for (const std::string& file : {big, text}) {
    pf::test::Ui()->Clear();
    CReportDesignDlg d(CopyOfShipped("桌号卡.grf"));
    d.m_pReport = std::make_shared<rpt::Report>();
    ASSERT_TRUE(d.OnInitDialog());
    d.m_fnChoosePicture = [&] { return file; };
    Click(d, "addPicture");
    ASSERT_EQ(pf::test::Ui()->Count(), 1u) << file;
    EXPECT_NE(pf::test::Ui()->LastText().find(file), std::string::npos) << pf::test::Ui()->LastText();
    EXPECT_TRUE(d.m_pReport->Sections()[0]->controls.back()->picture.empty());
    d.done(0);
  }
}

// Each shipped template (simplified and traditional) opens and saves
// unchanged, and a page edit saved by the designer loads back with nothing
// else changed.
TEST(ReportDesigner, ShippedTemplatesSaveUnchangedAndLoadAfterAnEdit) {
  App();
  const fs::path dir = fs::path(GetProgramDir()) / "grf";
  int seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.path().extension() != ".grf") continue;
    ++seen;
    const std::string name = fs::relative(e.path(), dir).string();
    const std::string path = pf::JoinPath(pf::test::MakeTempDir("designer"), e.path().filename().string());
    fs::copy_file(e.path(), path);
    const std::string original = ReadFile(path);
    CReportDesignModel m;
    ASSERT_TRUE(m.Open(std::make_shared<rpt::Report>(), path)) << name;
    const std::string loaded = m.Doc().SaveToText();
    ASSERT_TRUE(m.Save(nullptr)) << name;
    EXPECT_EQ(ReadFile(path), original) << name;

    rpt::PageSetup page = m.Doc().Page();
    page.topMargin += 0.5;
    ASSERT_TRUE(m.SetPage(page)) << name;
    ASSERT_TRUE(m.Save(nullptr)) << name;
    rpt::Report back;
    ASSERT_TRUE(back.LoadFromFile(path)) << name << ": " << back.LastError();
    EXPECT_DOUBLE_EQ(back.Page().topMargin, page.topMargin) << name;
    back.Page().topMargin -= 0.5;
    EXPECT_EQ(back.SaveToText(), loaded) << name;
  }
  EXPECT_GT(seen, 40);  // the simplified and the traditional copies
}

// Deleting a column lets go of it in the title groups and merged cells;
// binding follows the report's fields and the calling report's run-time ones.
TEST(ReportDesigner, ColumnsLeaveTheirGroupsAndBindToTheReportsFields) {
  App();
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("designer"), "组.grf");
  {
    rpt::Report r;
    r.AddSection("ReportHeader1", rpt::Section::ReportHeader);
    rpt::DetailGrid& g = *r.GetDetailGrid();
    g.GetRecordset()->AddField("name", rpt::kText);
    g.GetRecordset()->AddField("team", rpt::kText);
    g.AddColumn("name", "姓名", "name", 3);
    g.AddColumn("team", "团队", "team", 3);
    g.AddTitleGroup("both", "选手")->AddColumn("team");
    g.AddGroup("byTeam")->header.spanColumn = "team";
    ASSERT_TRUE(r.SaveToFile(path));
  }
  // The calling report added a field at run time and holds two records.
  auto caller = std::make_shared<rpt::Report>();
  ASSERT_TRUE(caller->LoadFromFile(path));
  rpt::Recordset& rs = *caller->GetDetailGrid()->GetRecordset();
  rs.AddField("rating", rpt::kInteger);
  for (int i = 1; i <= 2; ++i) {
    rs.Append();
    rs.FieldByName("name")->SetAsString("选手" + std::to_string(i));
    rs.FieldByName("rating")->SetAsInteger(2000 + i);
    rs.Post();
  }
  CReportDesignModel m;
  m.TakeSample(*caller);
  ASSERT_TRUE(m.Open(caller, path));
  EXPECT_EQ(m.FieldNames(), (std::vector<std::string>{"name", "team", "rating"}));
  EXPECT_EQ(m.Preview().GetDetailGrid()->GetRecordset()->RecordCount(), 2u);

  ASSERT_TRUE(m.Delete({CReportDesignModel::kColumn, -1, 1}));
  const rpt::DetailGrid& g = *m.Doc().GetDetailGrid();
  EXPECT_TRUE(g.titleGroups[0]->items.empty());
  EXPECT_TRUE(g.groups[0]->header.spanColumn.empty());

  const Sel added = m.AddColumn("rating", 0);
  EXPECT_EQ(added, (Sel{CReportDesignModel::kColumn, -1, 1}));
  EXPECT_EQ(g.columns[1]->dataField, "rating");
  EXPECT_EQ(g.columns[1]->title, "rating");
  // The template does not take the run-time field: the calling report adds
  // it itself, and a second one would be refused.
  EXPECT_FALSE(g.GetRecordset()->FieldByName("rating"));
  rpt::Report& preview = m.Preview();
  rpt::DesignPage page = rpt::DesignPageOf(preview, 0);
  ASSERT_EQ(page.columns.size(), 2u);
  EXPECT_EQ(page.columns[1].column, 1u);
  EXPECT_NEAR(page.columns[1].title.x - page.columns[0].title.x, 3.0, 1e-9);

  EXPECT_TRUE(m.Bind(added, "team"));
  EXPECT_EQ(g.columns[1]->dataField, "team");
  EXPECT_EQ(g.columns[1]->title, "team");
  EXPECT_FALSE(m.Bind(added, "team"));  // nothing to change, no step
  EXPECT_FALSE(m.SetColumnWidth(1, std::nan("")));
  EXPECT_FALSE(m.SetPage(rpt::PageSetup{9, -1, 29.7, 1, 1, 1, 1, 1}));
  EXPECT_EQ(m.UndoStack()->count(), 3);
}

// A record group's header shows once per team; its boxes are picked on any
// of them, moved with the keys, and boxes are added to and deleted from it.
// A box moved further down than its band can grow keeps its height and
// stops where the band still fits the page, in a report header, a page
// footer and a record group's header alike; the word of the stop goes when
// the edit is undone. Every state the designer makes is one the check of the
// page passes, or the designer says what does not fit.
TEST(ReportDesigner, AMovedBoxKeepsItsHeightAndStopsItsTop) {
  App();
  struct Case {
    const char* grf;
    Sel box;
    const char* name;
  } cases[] = {
      {"名次表.grf", {CReportDesignModel::kBox, 0, -1}, "subTitle"},
      {"名次表.grf", {CReportDesignModel::kBox, 2, -1}, "page"},
      {"积分卡.grf", {CReportDesignModel::kBox, -1, -1, 0, 0}, "cardTroop"},
  };
  for (Case k : cases) {
    SCOPED_TRACE(std::string(k.grf) + " " + k.name);
    const std::string path = CopyOfShipped(k.grf);
    CReportDesignDlg d(path);
    d.m_pReport = std::make_shared<rpt::Report>();
    ASSERT_TRUE(d.OnInitDialog());
    CReportDesignModel* model = d.Model();
    rpt::Report& doc = model->Doc();
    const CReportDesignModel::Boxes& boxes = *model->BoxesOf({CReportDesignModel::kSection, k.box.section, -1,
                                                               k.box.group, k.box.part});
    for (size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i]->name == k.name) k.box.index = int(i);
    ASSERT_GE(k.box.index, 0);
    const rpt::Control before = *model->BoxOf(k.box);
    auto* room = Child<QLabel>(d, "pageRoomNote");
    ASSERT_TRUE(model->SetBoxRect(k.box, before.left, 40, before.width, before.height));
    const rpt::Control& after = *model->BoxOf(k.box);
    EXPECT_DOUBLE_EQ(after.height, before.height);
    EXPECT_GT(after.top, before.top);
    EXPECT_NEAR(after.top + after.height, *model->HeightOf(k.box), 1e-9);
    EXPECT_EQ(rpt::PageRoomProblem(doc), "");
    EXPECT_EQ(rpt::BoxesOffPaper(doc), "");
    EXPECT_TRUE(room->isVisibleTo(&d));
    model->UndoStack()->undo();
    EXPECT_DOUBLE_EQ(model->BoxOf(k.box)->top, before.top);
    EXPECT_FALSE(room->isVisibleTo(&d)) << room->text().toStdString();
    d.done(0);
  }
}

// Every box of every band moved past each edge of the paper, on a sheet with
// record groups and one with a report footer: whatever the designer lets
// stand, the page it shows prints, or the designer says what does not fit.
TEST(ReportDesigner, NoStateThePrintRefusesGoesUnsaid) {
  App();
  PrintRecorder print;
  Competition c;
  c.g->Bout = 2;
  for (int i = 1; i <= 4; ++i) c.AddPlayer("选手" + std::to_string(i), "队", i)->bSele = 1, c.dm.PlayerSum++;
  for (player* p = c.dm.PlayerHead; p; p = p->next) p->compositor = p->number;
  int refusedAll = 0;
  for (const char* grf : {"积分卡.grf", "名次表.grf"}) {
    const std::string path = CopyOfShipped(grf);
    // The calling report with its records, as the report window opens the
    // designer.
    auto caller = std::make_shared<rpt::Report>();
    ASSERT_TRUE(caller->LoadFromFile(path));
    std::shared_ptr<CGridppReportEventImpl> sink;
    if (std::string(grf) == "积分卡.grf") {
      auto e = std::make_shared<CReportEventJfCar>();
      e->m_pPlayerHead = c.dm.PlayerHead;
      e->m_Bout = 2;
      sink = e;
    } else {
      auto e = std::make_shared<CReportEventRank>();
      e->m_pPlayerHead = c.dm.PlayerHead;
      e->m_PlayerSum = 4;
      e->m_pDataSever = &c.dm;
      sink = e;
    }
    sink->m_pReport = caller;
    sink->Connect(caller.get());
    ASSERT_TRUE(caller->Generate());
    sink->Disconnect(caller.get());
    CReportDesignDlg d(path);
    d.m_pReport = caller;
    ASSERT_TRUE(d.OnInitDialog());
    CReportDesignModel* model = d.Model();
    rpt::Report& doc = model->Doc();
    auto* off = Child<QLabel>(d, "offPageNote");
    auto* room = Child<QLabel>(d, "pageRoomNote");
    std::vector<Sel> boxes;
    for (size_t s = 0; s < doc.Sections().size(); ++s)
      for (size_t i = 0; i < doc.Sections()[s]->controls.size(); ++i) boxes.push_back({CReportDesignModel::kBox, int(s), int(i)});
    for (size_t g = 0; g < doc.GetDetailGrid()->groups.size(); ++g)
      for (int part : {0, 1})
        for (size_t i = 0; i < (part ? doc.GetDetailGrid()->groups[g]->footer : doc.GetDetailGrid()->groups[g]->header).boxes.size(); ++i)
          boxes.push_back({CReportDesignModel::kBox, -1, int(i), int(g), part});
    ASSERT_GT(boxes.size(), 3u);
    const rpt::PageSetup page = doc.Page();
    int refused = 0, noted = 0;  // previews refused, and states with a word
    for (const Sel& box : boxes) {
      const rpt::Control c = *model->BoxOf(box);
      const std::pair<double, double> to[] = {{-c.width / 2, c.top},
                                              {page.PageWidth() - page.leftMargin - c.width / 2, c.top},
                                              {c.left, page.PageHeight()},
                                              {c.left, 40}};
      for (auto [left, top] : to) {
        SCOPED_TRACE(std::string(grf) + " " + c.name + " to " + std::to_string(left) + ", " + std::to_string(top));
        model->SetBoxRect(box, left, top, c.width, c.height);
        const bool said = off->isVisibleTo(&d) || room->isVisibleTo(&d);
        EXPECT_EQ(off->isVisibleTo(&d), !rpt::BoxesOffPaper(doc).empty());
        if (!rpt::PageRoomProblem(doc).empty()) {
          EXPECT_TRUE(room->isVisibleTo(&d));
        }
        pf::test::Ui()->Clear();
        const bool prints = model->Preview().PrintPreview();
        refused += prints ? 0 : 1;
        noted += said ? 1 : 0;
        if (!prints) {
          EXPECT_TRUE(said) << pf::test::Ui()->LastText();
        }
        while (model->UndoStack()->canUndo()) model->UndoStack()->undo();
      }
    }
    EXPECT_GE(noted, refused);
    refusedAll += refused;
    d.done(0);
  }
  // The name box past the card's right edge, and past its foot, among them.
  EXPECT_GT(refusedAll, 0);
}

// The points card's name box moved 17.5 cm right in the card's header lies
// past the paper's edge where the table stands in from the margin: the
// designer names it, and the report refuses to print a card without it.
TEST(ReportDesigner, AGroupHeaderBoxPastTheEdgeIsNamed) {
  App();
  const std::string path = CopyOfShipped("积分卡.grf");
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  CReportDesignModel* model = d.Model();
  rpt::Report& doc = model->Doc();
  auto* note = Child<QLabel>(d, "offPageNote");
  EXPECT_FALSE(note->isVisibleTo(&d));
  Sel box{CReportDesignModel::kBox, -1, -1, 0, 0};
  const auto& boxes = doc.GetDetailGrid()->groups[0]->header.boxes;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]->name == "cardName") box.index = int(i);
  ASSERT_GE(box.index, 0);
  const rpt::Control c = *model->BoxOf(box);
  ASSERT_TRUE(model->SetBoxRect(box, 17.5, c.top, c.width, c.height));
  ASSERT_TRUE(note->isVisibleTo(&d));
  EXPECT_NE(note->text().toStdString().find("cardName"), std::string::npos) << note->text().toStdString();
  EXPECT_EQ(rpt::BoxesOffPaper(doc), "cardName");
  model->UndoStack()->undo();
  EXPECT_FALSE(note->isVisibleTo(&d));
  d.done(0);
}

// A report header grows only as far as the page header and footer leave it
// room, and a turn of the page that would leave a band taller than the page
// is not made: the designer says why.
TEST(ReportDesigner, TheReportHeaderAndATurnOfThePageStopAtThePageFooter) {
  App();
  const std::string path = CopyOfShipped("名次表.grf");
  CReportDesignDlg d(path);
  d.m_pReport = std::make_shared<rpt::Report>();
  ASSERT_TRUE(d.OnInitDialog());
  CReportDesignModel* model = d.Model();
  rpt::Report& doc = model->Doc();
  const rpt::PageSetup page = doc.Page();
  const double printH = page.PageHeight() - page.topMargin - page.bottomMargin;
  double footer = 0;
  for (const auto& s : doc.Sections())
    if (s->kind == rpt::Section::PageFooter) footer += s->height;
  ASSERT_GT(footer, 0);
  model->SetSectionHeight(0, 100);
  EXPECT_LE(doc.Sections()[0]->height, printH - footer + 1e-9);
  EXPECT_EQ(rpt::PageRoomProblem(doc), "");
  EXPECT_TRUE(Child<QLabel>(d, "pageRoomNote")->isVisibleTo(&d));
  // Nearly the upright page's height: the landscape page cannot hold it.
  rpt::PageSetup turned = doc.Page();
  turned.orientation = 2;
  turned.orientationByReport = false;
  EXPECT_FALSE(model->SetPage(turned));
  EXPECT_EQ(doc.Page().orientation, page.orientation);
  EXPECT_EQ(rpt::PageRoomProblem(doc), "");
  auto* room = Child<QLabel>(d, "pageRoomNote");
  ASSERT_TRUE(room->isVisibleTo(&d));
  EXPECT_NE(room->text().toStdString().find("ReportHeader1"), std::string::npos) << room->text().toStdString();
  d.done(0);
}

// The shipped template opened where the data folder has none and saved as
// it came is written byte for byte as shipped: it stays a shipped version,
// which a later version of the program replaces.
TEST(ReportDesigner, SavingTheShippedTemplateUnchangedKeepsItTheShippedOne) {
  App();
  const std::string file = pf::JoinPath(GetDocumentsDir(), "grf/名次表.grf");
  fs::remove(file);
  fs::create_directories(fs::path(file).parent_path());
  const std::string shipped = rp::ShippedTemplatePath(file);
  ASSERT_FALSE(shipped.empty());
  CReportDesignModel m;
  EXPECT_FALSE(m.Open(std::make_shared<rpt::Report>(), file));
  EXPECT_EQ(m.Recovered(), shipped);
  ASSERT_TRUE(m.Save(nullptr));
  EXPECT_EQ(ReadFile(file), ReadFile(shipped));
  // Changed and changed back (not undone): the same.
  const int box = BoxIndex(m.Doc(), 0, "title");
  ASSERT_TRUE(m.MoveBox({CReportDesignModel::kBox, 0, box}, 0.5, 0));
  ASSERT_TRUE(m.MoveBox({CReportDesignModel::kBox, 0, box}, -0.5, 0));
  ASSERT_TRUE(m.Save(nullptr));
  EXPECT_EQ(ReadFile(file), ReadFile(shipped));
  fs::remove(file);
}

TEST(ReportDesigner, GroupHeaderBoxesAreEditedOnThePage) {
  App();
  const std::string path = pf::JoinPath(pf::test::MakeTempDir("designer"), "分组.grf");
  {
    rpt::Report r;
    r.AddSection("ReportHeader1", rpt::Section::ReportHeader);
    rpt::DetailGrid& g = *r.GetDetailGrid();
    g.GetRecordset()->AddField("name", rpt::kText);
    g.GetRecordset()->AddField("team", rpt::kText);
    g.AddColumn("name", "姓名", "name", 4);
    rpt::Ref<rpt::Group> byTeam = g.AddGroup("byTeam");
    byTeam->byField = "team";
    byTeam->header.height = 0.8;
    byTeam->header.AddBox(rpt::Control::FieldBox, "team")->name = "teamBox";
    ASSERT_TRUE(r.SaveToFile(path));
  }
  auto caller = std::make_shared<rpt::Report>();
  ASSERT_TRUE(caller->LoadFromFile(path));
  rpt::Recordset& rs = *caller->GetDetailGrid()->GetRecordset();
  for (const char* team : {"红队", "红队", "蓝队", "蓝队"}) {
    rs.Append();
    rs.FieldByName("name")->SetAsString(std::string(team) + "队员");
    rs.FieldByName("team")->SetAsString(team);
    rs.Post();
  }
  CReportDesignDlg d(path);
  d.m_pReport = caller;
  ASSERT_TRUE(d.OnInitDialog());
  d.show();
  CReportDesignCanvas* canvas = d.Canvas();
  rpt::Report& doc = *d.m_pReport;
  const rpt::DesignPage page = rpt::DesignPageOf(d.Model()->Preview(), 0);
  ASSERT_EQ(page.groupBands.size(), 2u);
  const Sel box{CReportDesignModel::kBox, -1, 0, 0, 0};
  const Sel header{CReportDesignModel::kSection, -1, -1, 0, 0};

  // Picked on the second team's header.
  const rpt::DesignRect second = page.groupBands[1].rect;
  const rpt::Control& teamBox = *doc.GetDetailGrid()->groups[0]->header.boxes[0];
  const double k = Px(canvas);
  const QPoint onBox(CReportDesignCanvas::kMargin + int((second.x + teamBox.left + teamBox.width / 2) * k),
                     CReportDesignCanvas::kMargin + int((second.y + teamBox.top + teamBox.height / 2) * k));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, onBox);
  EXPECT_EQ(canvas->Selected(), box);
  ASSERT_TRUE(d.m_pDesigner->currentItem());
  EXPECT_EQ(d.m_pDesigner->currentItem()->text(0), "teamBox");
  const double left = teamBox.left;
  Press(canvas, Qt::Key_Right, Qt::NoModifier, 2);
  EXPECT_NEAR(doc.GetDetailGrid()->groups[0]->header.boxes[0]->left, left + 0.2, 1e-9);

  // Beside the box the header itself is picked, and a text box goes into it.
  const QPoint onBand(CReportDesignCanvas::kMargin + int((second.x + second.w - 0.2) * k),
                      CReportDesignCanvas::kMargin + int((second.y + second.h / 2) * k));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, onBand);
  EXPECT_EQ(canvas->Selected(), header);
  Click(d, "addText");
  ASSERT_EQ(doc.GetDetailGrid()->groups[0]->header.boxes.size(), 2u);
  EXPECT_EQ(canvas->Selected(), (Sel{CReportDesignModel::kBox, -1, 1, 0, 0}));
  Click(d, "deleteItem");
  EXPECT_EQ(doc.GetDetailGrid()->groups[0]->header.boxes.size(), 1u);

  // The header's height from the panel.
  canvas->Select(header);
  Child<QDoubleSpinBox>(d, "propHeight")->setValue(1.2);
  EXPECT_DOUBLE_EQ(doc.GetDetailGrid()->groups[0]->header.height, 1.2);
  Click(d, "designerSave");
  rpt::Report back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_NEAR(back.GetDetailGrid()->groups[0]->header.boxes[0]->left, left + 0.2, 1e-9);
  EXPECT_DOUBLE_EQ(back.GetDetailGrid()->groups[0]->header.height, 1.2);
  d.done(0);
}

}  // namespace
