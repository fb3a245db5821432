// The bracket editor: canvas geometry and ruler marks at 96 dpi, the editor
// stack driven offscreen on a competition file (menu, winner, in-place list,
// drop, attribute bar, style dialog), printing to PDF read back by pdfinfo,
// and the export with its save dialog scripted.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "board_test_util.h"
#include "eventsetup/SelectionHooks.h"
#include "pairboard/BracketEditor.h"
#include "platform/format.h"
#include "platform/strings.h"

using namespace board_test;

namespace {

// Pixels per centimetre at 96 dpi, about 37.8. Expected sizes below are products with kPx cut to
// whole pixels by a cast to int, so they must be truncated and not rounded: 29 cm is 1096.06 and
// gives 1096, 21 cm is 793.7 and gives 793.
constexpr float kPx = 96.0f / 2.54f;

// Runs a command and returns what it wrote to standard output, joined from pieces of at most 511
// characters. A failed popen gives an empty string and the exit status is dropped, so callers
// judge by the text alone. The calls below append 2>&1 so that a tool's error message lands in
// that text too.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  return out;
}

// Sends one mouse event straight to the widget. sendEvent returns only after the widget has
// handled it, so a test can check the outcome on the next line. Qt's convention for the last two
// arguments must be kept: a press names its button in both, a release only in the first, and a
// move passes NoButton first and the buttons still down second.
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(BracketCanvas, ColumnsGhostsAndHandles) {
  const int ph = static_cast<int>(29 * kPx);
  EXPECT_EQ(ph, 1096);
  struct {
    int client, columns;
  } cols[] = {{1200, 1}, {1700, 2}, {1000, 1}, {2200, 2}, {2800, 3}};
  // The expected counts agree with client width over page height, rounded to the nearest whole
  // number: 1700 / 1096 is 1.55 and gives 2, while 1200 / 1096 is 1.09 and gives 1. At 1000 the
  // ratio is below one and there is still one column.
  for (auto c : cols) EXPECT_EQ(bracket::CanvasColumns(c.client, ph), c.columns) << c.client;

  struct {
    int w, h, gw, gh;
  } ghosts[] = {{400, 100, 200, 50}, {100, 400, 50, 200}, {120, 80, 120, 80}};
  // A ghost keeps its proportions and its longer side is held to 200: 400 x 100 shrinks to 200 x
  // 50, while 120 x 80 is small enough to stay as it is. With the last argument false the given
  // point is the ghost's left edge; with true the ghost is centred on it, so the 200 wide one
  // starts at 400.
  for (auto g : ghosts) {
    const BRect r = bracket::DragGhost(500, 300, g.w, g.h, false);
    EXPECT_EQ(r.right - r.left, g.gw);
    EXPECT_EQ(r.bottom - r.top, g.gh);
    EXPECT_EQ(r.left, 500);
    const BRect c = bracket::DragGhost(500, 300, g.w, g.h, true);
    EXPECT_EQ(c.left, 500 - g.gw / 2);
  }
  // Each handle square begins 4 pixels before its anchor point. The middle of the left edge is
  // (100, (100 + 151) / 2) = (100, 125), which puts handle 0 at (96, 121); the corner at x 201
  // puts handle 5 at 197.
  const BRect sel{100, 100, 201, 151};
  const std::vector<BRect> h = bracket::HandleRects(sel);
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(h[0].left, 96);   // left middle
  EXPECT_EQ(h[0].top, 121);
  EXPECT_EQ(h[5].left, 197);  // bottom-right
  struct {
    int x, y, mode;
  } hits[] = {{100, 125, 2}, {100, 100, 3}, {150, 100, 4}, {201, 100, 5}, {201, 125, 6},
              {201, 151, 7}, {150, 151, 8}, {100, 151, 9}, {130, 130, 1}, {300, 300, 0}};
  // Modes 2 to 9 are the eight handles clockwise from the left middle, so a mode is the index into
  // HandleRects plus 2: handle 5, the bottom-right corner, answers 7. Mode 1 is the inside of the
  // selection and 0 is a miss.
  for (auto t : hits) EXPECT_EQ(bracket::HandleHit(sel, t.x, t.y), t.mode) << t.x << "," << t.y;
}

TEST(BracketCanvas, PagesLaidOutInRowsWithALandscapePageCentred) {
  CPageBox portrait("a"), landscape("b"), third("c");
  // Orientation 2 swaps the paper's sides: 793 x 1096 becomes 1096 x 793 in the expectations
  // below.
  landscape.dmOrientation = 2;
  std::vector<CPageBox*> pages{&portrait, &landscape, &third};
  bracket::CanvasParams p;
  p.clientWidth = 2000;  // two pages per row
  int w = 0, h = 0, cols = 0;
  // Writes each page's place and sizes into the page objects themselves and returns the canvas
  // size through w and h. The column count is optional; the later calls leave that argument out.
  bracket::LayoutCanvas(pages, p, w, h, &cols);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(portrait.szPaperPx[0], 793);
  EXPECT_EQ(portrait.szPaperPx[1], 1096);
  EXPECT_EQ(landscape.szPaperPx[0], 1096);
  EXPECT_EQ(landscape.szPaperPx[1], 793);
  // The full row is 793 + 10 + 1096 wide, centred in the client.
  EXPECT_EQ(w, 793 + 10 + 1096);
  // Both sides divide as integers: the row is 1899 wide, so it starts at (2000 - 1899) / 2 = 50
  // and the landscape page follows at 50 + 793 + 10 = 853.
  EXPECT_EQ(portrait.ptCanvas[0], (2000 - w) / 2);
  EXPECT_EQ(landscape.ptCanvas[0], portrait.ptCanvas[0] + 793 + 10);
  EXPECT_EQ(portrait.ptCanvas[1], 0);
  // The row is as high as its tallest page, 1096, and the lower landscape page is centred in it,
  // 151 pixels down.
  EXPECT_EQ(landscape.ptCanvas[1], (1096 - 793) / 2);
  // The last, incomplete row counts a gap after its page.
  EXPECT_EQ(third.ptCanvas[1], 1096 + 10);
  // 803 is the page's 793 plus the gap of 10, which moves the page to 598; centring the bare page
  // would give 603.
  EXPECT_EQ(third.ptCanvas[0], (2000 - 803) / 2);
  EXPECT_EQ(h, 1096 + 10 + 1096);
  // Printable area in whole centimetres and the margins in pixels.
  EXPECT_EQ(portrait.ptContent[0], 37);
  // A4 is 21 x 29 cm here and each margin is one centimetre, which leaves 19 x 27: 718 x 1020
  // pixels. The landscape page has the long side across.
  EXPECT_EQ(portrait.Rect.right, static_cast<int>(19 * kPx));
  EXPECT_EQ(portrait.Rect.bottom, static_cast<int>(27 * kPx));
  EXPECT_EQ(landscape.Rect.right, static_cast<int>(27 * kPx));
  // Printer offsets narrow the right and bottom margins.
  p.offsetX = 30;
  bracket::LayoutCanvas(pages, p, w, h);
  EXPECT_EQ(portrait.rcMarginPx.right, static_cast<int>(0.7 * kPx));
  EXPECT_EQ(portrait.rcMarginPx.left, 37);
  std::vector<CPageBox*> none;
  // w and h still hold the sizes of the previous layout, so the two zeros show that an empty list
  // resets them and does not leave them as they were.
  bracket::LayoutCanvas(none, p, w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST(BracketCanvas, RulerMarksOfAnA4PortraitPage) {
  // The arguments are the page's start and length, the two margins, the scroll position and the
  // dpi. The white part is what the margins leave: 793 - 37 - 37 = 719 pixels, from 37 to 756.
  const bracket::RulerMarks m = bracket::RulerLayout(0, 793, 37, 37, 0, 96);
  EXPECT_EQ(m.bandLength, 793);
  EXPECT_EQ(m.whiteStart, 37);
  EXPECT_EQ(m.whiteEnd - m.whiteStart, 719);
  std::vector<int> numbers;
  int shortTicks = 0, nearShort = 0, farShort = 0;
  // Sorts the ticks into the near margin, the white part and the far margin. A tick exactly on
  // whiteStart counts as margin and one exactly on whiteEnd as white, so no tick is counted twice.
  for (const bracket::RulerTick& t : m.ticks) {
    if (t.pos > m.whiteStart && t.pos <= m.whiteEnd) {
      if (t.full) numbers.push_back(t.number);
      else ++shortTicks;
    } else if (t.pos <= m.whiteStart) {
      EXPECT_FALSE(t.full);
      ++nearShort;
    } else {
      EXPECT_FALSE(t.full);
      ++farShort;
    }
  }
  // Ticks stand half a centimetre, about 18.9 pixels, apart, counted from the start of the white
  // part. Its 719 pixels are 19.02 cm, which gives 19 full ticks and 19 short ones between them.
  // The numbers are millimetres, hence 10 to 190.
  ASSERT_EQ(numbers.size(), 19u);
  EXPECT_EQ(numbers.front(), 10);
  EXPECT_EQ(numbers.back(), 190);
  EXPECT_EQ(shortTicks, 19);
  EXPECT_EQ(nearShort, 1);  // 37 pixels are less than two steps
  EXPECT_EQ(farShort, 1);
  // Scrolling shifts the band by the same amount.
  const bracket::RulerMarks s = bracket::RulerLayout(0, 793, 37, 37, 120, 96);
  EXPECT_EQ(s.bandStart, -120);
  EXPECT_EQ(s.whiteStart, m.whiteStart - 120);
  EXPECT_EQ(s.whiteEnd, m.whiteEnd - 120);
}

TEST(BracketCanvas, PaperCodesAndTheSheetOrigin) {
  // The codes are the Windows DMPAPER numbers that the document keeps as its paper size. They do
  // not follow the A series in order, so each one is checked by itself.
  EXPECT_EQ(bracket::PageSizeOfPaperCode(9), QPageSize::A4);
  EXPECT_EQ(bracket::PageSizeOfPaperCode(8), QPageSize::A3);
  EXPECT_EQ(bracket::PageSizeOfPaperCode(66), QPageSize::A2);
  // 71 / 600 inch is 3.006 mm, and the result is in whole tenths of a millimetre.
  EXPECT_EQ(bracket::OffsetTenthsMm(71, 600), 30);  // 3 mm at 600 dpi
  // With 3 mm offsets the printable corner lies 10 mm from the paper's
  // edge: the origin within the printable area plus the offset.
  const double origin = bracket::SheetOrigin(37, 30, kPx);
  // Adds the 3 mm, that is 0.3 cm or 11.3 pixels, back to the origin and converts the sum to
  // millimetres. The margin of 37 pixels is already truncated from 37.8, which alone accounts for
  // about 0.2 mm; the tolerance of 0.3 leaves room for that.
  const double fromEdgeMm = (origin + 3 / 10.0 * kPx) / kPx * 10;
  EXPECT_NEAR(fromEdgeMm, 10.0, 0.3);
  EXPECT_LT(origin, 37);
}

// ---- the editor stack on a competition file ----

class BracketEditorTest : public BoardTest {
 protected:
  // Builds a group of n entrants, opens the editor on it and loads the bracket through
  // RefreshShow. Every test calls this first: until then editor and canvas are null and the
  // document has no pages. The editor is shown because isVisible answers false for any child of a
  // window that is not.
  void Make(int n, int bpType) {
    me::fixture::GroupSpec g;
    g.BpType = static_cast<short>(bpType);
    g.doneBout = 0;
    Build(g, n);
    m.SetDateBise(&db);
    ASSERT_NE(Group(), nullptr);
    editor = std::make_unique<CEliminateEditor>(&doc);
    editor->resize(1300, 900);
    editor->show();
    editor->RefreshShow(&m);
    canvas = editor->Canvas();
    ASSERT_FALSE(doc.m_PageList.empty());
  }
  // The hooks are global and the lambdas in them refer to locals of the finished test, so they are
  // cleared before anything else can call them. The editor goes next, while the document it points
  // to still exists.
  void TearDown() override {
    bracket::SetPrintHooks({});
    es::SetSaveFileDialogHook(nullptr);
    editor.reset();
  }
  // A canvas point in client coordinates.
  QPoint Client(int x, int y) const { return QPoint(x, y) - canvas->scrollPos(); }
  // Centre of a box from its absolute rectangle, in viewport coordinates. The result holds only
  // for the present scroll position, so take it again after anything that scrolls.
  QPoint Centre(const CBox* b) const {
    return Client((b->rcAbs.left + b->rcAbs.right) / 2, (b->rcAbs.top + b->rcAbs.bottom) / 2);
  }
  // The point is worked out after LocationBox because Client subtracts the scroll position in
  // force at that moment. Press and release land on the same spot, which makes a click and not a
  // drag.
  void Click(CBox* b) {
    canvas->LocationBox(b);
    const QPoint at = Centre(b);
    Mouse(canvas->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(canvas->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  // Matches of one round, with i counted from 0. A round that does not exist throws from at() and
  // does not return an empty list.
  std::vector<CDiskBox*> Round(size_t i) { return doc.RoundMatches(doc.m_RoundsList.at(i)); }
  int StoredRound1(int number, const char* column) { return StoredInt(number, column); }

  // Declared before the editor so that it is destroyed after it: the editor is built with a
  // pointer to this document.
  CEliminateEditDoc doc;
  std::unique_ptr<CEliminateEditor> editor;
  // Points into the editor, so it is dangling once the editor has been reset.
  EliminateEditView* canvas = nullptr;
};

TEST_F(BracketEditorTest, MenuAndWinnerOfAMatchStoredInTheRoundRecords) {
  Make(8, 3);
  CDiskBox* match = Round(0).at(1);
  ASSERT_NE(match->players[0], nullptr);
  canvas->LocationBox(match);
  canvas->SeleObj(Centre(match));
  // The centre of a match may lie on one of its text boxes, so the selection may be the match or a
  // child of it. The match itself is then set by hand, since the menu is built for whatever is
  // selected.
  ASSERT_TRUE(dynamic_cast<CDiskBox*>(doc.m_pSeleBox) == match || doc.m_pSeleBox->pParent == match);
  doc.m_pSeleBox = match;
  // The menu is created without a parent, so the test owns it. Its actions are found by object
  // name: "cmd" plus the command number, or "pos" plus a position.
  std::unique_ptr<QMenu> menu(canvas->CreateContextMenu(nullptr));
  EXPECT_EQ(menu->title().toStdString(), "对阵图");
  EXPECT_EQ(menu->findChild<QAction*>("cmd32874"), nullptr);
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32866")->isChecked());
  EXPECT_FALSE(menu->findChild<QAction*>("cmd32867")->isChecked());
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32859")->isChecked());
  QAction* pos1 = menu->findChild<QAction*>("pos1");
  EXPECT_TRUE(pos1->isEnabled());
  // The expected text comes from the same string resource as the menu's, filled with position 1
  // and the match's table number, so a change of wording does not break the test.
  EXPECT_EQ(pos1->text().toStdString(), pf::Format(pf::LoadStr(305).c_str(), 1, match->on));
  EXPECT_EQ(menu->findChild<QAction*>("cmd32790")->text().toStdString(), match->players[0]->name);
  EXPECT_FALSE(menu->findChild<QAction*>("cmd32864")->isEnabled());
  const int a = match->players[0]->number, b = match->players[1]->number;
  // The command acts on the selected match. Result is 0 when the first player wins, while the
  // stored records use another code: 1 for the winner and 2 for the loser.
  canvas->OnCommand(EliminateEditView::ID_ELIM_WIN_FIRST);
  EXPECT_EQ(match->Result, 0);
  EXPECT_EQ(StoredRound1(a, "result"), 1);
  EXPECT_EQ(StoredRound1(b, "result"), 2);
  // A menu shows the state at the time it was built, so a new one is made after each command whose
  // effect is to be seen.
  menu.reset(canvas->CreateContextMenu(nullptr));
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32790")->isChecked());

  // A page offers deletion; A3 checks its item and lays the pages out again.
  doc.m_pSeleBox = doc.m_PageList.front();
  menu.reset(canvas->CreateContextMenu(nullptr));
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32864")->isEnabled());
  EXPECT_FALSE(menu->findChild<QAction*>("pos1")->isEnabled());
  // Taken before the paper changes: the larger sheet must show as a higher canvas at once, without
  // a further refresh from the test.
  const int before = canvas->canvasHeight();
  canvas->OnCommand(EliminateEditView::ID_ELIM_A3);
  EXPECT_EQ(doc.m_dmPaperSize, 8);
  EXPECT_GT(canvas->canvasHeight(), before);
  menu.reset(canvas->CreateContextMenu(nullptr));
  EXPECT_TRUE(menu->findChild<QAction*>("cmd32867")->isChecked());
  // A new page joins the list and becomes current.
  canvas->OnCommand(EliminateEditView::ID_ELIM_NEW_PAGE);
  ASSERT_EQ(doc.m_PageList.size(), 2u);
  EXPECT_EQ(doc.m_pCurPage, doc.m_PageList.back());
  // A pixel size above zero shows that the new page has already been laid out, not merely added to
  // the list.
  EXPECT_GT(doc.m_PageList.back()->szPaperPx[0], 0);
}

TEST_F(BracketEditorTest, InPlaceListSwapsFirstRoundEntrantsButNotOnDecidedOrLaterMatches) {
  Make(8, 3);
  CDiskBox* m1 = Round(0).at(0);
  CDiskBox* m2 = Round(0).at(1);
  player* a = m1->players[0];
  player* c = m2->players[0];
  ASSERT_TRUE(a && c);
  // Remembered before the swap, because the stored seats are compared with the tables the two
  // matches had at the start.
  const int table1 = m1->on, table2 = m2->on;
  Click(m1->playtx_0);
  QComboBox* list = canvas->PlayCombo();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->objectName().toStdString(), "1325");
  EXPECT_EQ(list->count(), 8);
  // Entries read name(number). The number keeps entrants of the same name apart and makes the
  // exact text search below find the right one.
  EXPECT_EQ(list->currentText().toStdString(), pf::Format("%s(%d)", a->name.c_str(), a->number));
  const int at = list->findText(QString::fromStdString(pf::Format("%s(%d)", c->name.c_str(), c->number)));
  ASSERT_GE(at, 0);
  // Choosing an entry carries out the swap and closes the list, so the list pointer must not be
  // used after this line.
  list->setCurrentIndex(at);
  EXPECT_EQ(canvas->PlayCombo(), nullptr);
  // The chosen entrant changes places with the one who was there, and nobody is lost or doubled.
  // The stored seats follow: the entrant from the second match now has the first match's table,
  // and the other way round.
  EXPECT_EQ(m1->players[0], c);
  EXPECT_EQ(m2->players[0], a);
  EXPECT_EQ(StoredInt(c->number, "Seat"), table1);
  EXPECT_EQ(StoredInt(a->number, "Seat"), table2);

  // Decided: no list.
  doc.m_pSeleBox = m2;
  canvas->OnCommand(EliminateEditView::ID_ELIM_WIN_SECOND);
  Click(m2->playtx_0);
  EXPECT_EQ(canvas->PlayCombo(), nullptr);
  // A round-3 slot: no list either.
  Click(Round(2).at(0)->playtx_0);
  EXPECT_EQ(canvas->PlayCombo(), nullptr);
}

TEST_F(BracketEditorTest, AMatchDroppedOnEmptyPaperBecomesAPageChildAtTheGhost) {
  Make(8, 3);
  CPageBox* page = doc.m_PageList.front();
  CDiskBox* match = Round(0).at(0);
  CBox* section = match->pParent;
  ASSERT_TRUE(dynamic_cast<CElminBox*>(section));
  // Match boxes are not draggable by their own flags; this one is made so.
  match->flags |= 0x02;
  // A free place on the page below or beside the section.
  const std::vector<FreeRect> free = GetDiffRect(*page);
  ASSERT_FALSE(free.empty());
  // Takes the free rectangle with the largest area, so that a ghost hung from its centre has the
  // best chance of meeting nothing but paper. The rectangles are relative to the page; adding
  // rcAbs turns them into canvas coordinates.
  const FreeRect f = *std::max_element(free.begin(), free.end(), [](const FreeRect& x, const FreeRect& y) {
    return x.Width() * x.Height() < y.Width() * y.Height();
  });
  const int tx = page->rcAbs.left + (f.left + f.right) / 2, ty = page->rcAbs.top + (f.top + f.bottom) / 2;
  canvas->LocationBox(match);
  QWidget* vp = canvas->viewport();
  const QPoint start = Centre(match);
  // A move without buttons comes before the press, as with a real pointer. HitMode 1 is the inside
  // of the selection, the same number that HandleHit gives, so the drag moves the box and does not
  // resize it.
  Mouse(vp, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
  Mouse(vp, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(doc.m_pSeleBox, match);
  ASSERT_EQ(canvas->HitMode(), 1);
  Mouse(vp, QEvent::MouseMove, Client(tx, ty), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(canvas->DropTarget(), page);
  // Copied before the release, since the final position is compared with where the ghost stood
  // during the drag.
  const BRect ghost = canvas->Ghost();
  EXPECT_EQ(ghost.left, tx);
  Mouse(vp, QEvent::MouseButtonRelease, Client(tx, ty), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(match->pParent, page);
  // A child's Rect is relative to its parent. The ghost is in canvas coordinates, so the page's
  // own corner has to come off.
  EXPECT_EQ(match->Rect.left, ghost.left - page->rcAbs.left);
  EXPECT_EQ(match->Rect.top, ghost.top - page->rcAbs.top);
  EXPECT_EQ(doc.m_pSeleBox, match);

  // A section never takes a drop: another box dragged over a section goes
  // to the page under it, never into the section.
  CDiskBox* other = Round(0).at(2);
  other->flags |= 0x02;
  canvas->LocationBox(other);
  const QPoint s2 = Centre(other);
  Mouse(vp, QEvent::MouseMove, s2, Qt::NoButton, Qt::NoButton);
  Mouse(vp, QEvent::MouseButtonPress, s2, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(doc.m_pSeleBox, other);
  CElminBox* sec = dynamic_cast<CElminBox*>(section);
  // Three pixels inside the section's lower right corner, still over the section. The client point
  // is worked out after LocationBox has brought the other match into place.
  const QPoint overSection = Client(sec->rcAbs.right - 3, sec->rcAbs.bottom - 3);
  Mouse(vp, QEvent::MouseMove, overSection, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dynamic_cast<CElminBox*>(canvas->DropTarget()), nullptr);
  Mouse(vp, QEvent::MouseButtonRelease, overSection, Qt::LeftButton, Qt::NoButton);
  // Two outcomes are right: the match left its section for something that is not a section, or the
  // drop was refused and it stayed with its old parent.
  EXPECT_EQ(dynamic_cast<CElminBox*>(other->pParent) == nullptr || other->pParent == section, true);
}

// While the stored bracket cannot be read, the editor greys what writes and
// offers the rebuild; the rebuild brings the commands back.
TEST_F(BracketEditorTest, AnUnreadableBracketGreysItsWritingCommandsAndOffersTheRebuild) {
  Make(8, 3);
  CElimEditAttri* bar = editor->Attri();
  auto* rebuild = bar->findChild<QPushButton*>("1410");
  ASSERT_NE(rebuild, nullptr);
  EXPECT_FALSE(rebuild->isVisible());
  // The stored text breaks off inside an array, so it cannot be parsed. The RefreshShow below
  // reads it again and puts the document into its unreadable state.
  ASSERT_TRUE(m.SaveGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group), "{\"face\": [ {"));
  pf::test::Ui()->Clear();
  editor->RefreshShow(&m);
  ASSERT_TRUE(doc.Unreadable());
  EXPECT_FALSE(bar->findChild<QPushButton*>("1106")->isEnabled());
  EXPECT_FALSE(bar->findChild<QPushButton*>("1088")->isEnabled());
  EXPECT_TRUE(rebuild->isVisible());
  // Nothing is selected, so the menu items checked below are grey because of the unreadable
  // bracket and not because of the kind of box.
  doc.m_pSeleBox = nullptr;
  std::unique_ptr<QMenu> menu(canvas->CreateContextMenu(nullptr));
  EXPECT_FALSE(menu->findChild<QAction*>("cmd32857")->isEnabled());  // new page
  // Counts the submenus found. Without it the loop would pass unnoticed if neither title matched.
  int submenus = 0;
  for (QAction* a : menu->actions())
    if (a->menu() && (a->text() == QString::fromUtf8("纸张大小") || a->text() == QString::fromUtf8("页面布局"))) {
      EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
      ++submenus;
    }
  EXPECT_EQ(submenus, 2);
  // The rebuild asks for confirmation, so the answer has to be queued before the click.
  pf::test::Ui()->SetNextAnswer(IDOK);
  rebuild->click();
  EXPECT_FALSE(doc.Unreadable());
  EXPECT_FALSE(rebuild->isVisible());
  EXPECT_TRUE(bar->findChild<QPushButton*>("1106")->isEnabled());
  EXPECT_TRUE(bar->findChild<QPushButton*>("1088")->isEnabled());
  EXPECT_FALSE(doc.m_PageList.empty());
}

TEST_F(BracketEditorTest, AttributeBarRulersAndSplitter) {
  Make(16, 4);
  CElimEditAttri* bar = editor->Attri();
  auto* end = bar->findChild<QPushButton*>("1088");
  auto* results = bar->findChild<QPushButton*>("1106");
  EXPECT_EQ(end->text().toStdString(), "结束比赛");
  // The flag is set behind the bar's back, so SetButStite must be called for the buttons to pick
  // it up. With the flag set the results button is greyed and the end button offers to continue.
  doc.m_bEndOff = 1;
  bar->SetButStite();
  EXPECT_FALSE(results->isEnabled());
  EXPECT_EQ(end->text().toStdString(), "继续比赛");
  doc.m_bEndOff = 0;
  bar->SetButStite();
  EXPECT_TRUE(results->isEnabled());
  EXPECT_EQ(end->text().toStdString(), "结束比赛");

  // The sections of every page in page order: move the last section to a
  // new page, the list still names three.
  canvas->OnCommand(EliminateEditView::ID_ELIM_NEW_PAGE);
  CPageBox* first = doc.m_PageList.front();
  std::vector<CElminBox*> sections;
  for (CBox* b : first->BoxChildren())
    if (auto* s = dynamic_cast<CElminBox*>(b)) sections.push_back(s);
  ASSERT_EQ(sections.size(), 3u);
  CElminBox* moved = sections.back();
  // Taken out of the first page before it joins the second, so that the section is in one page's
  // list only and is named once. It was the last section and now sits on the last page, so it
  // stays entry 2.
  first->SonBox.erase(std::find(first->SonBox.begin(), first->SonBox.end(), moved));
  doc.m_PageList.back()->AddChild(moved);
  bar->uPdataProjectBoxList();
  auto* list = bar->findChild<QComboBox*>("1397");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(2).toStdString(), moved->objname);
  // Selecting goes from the section to its entry: the second section in page order is index 1.
  bar->upDataProListSele(sections[1]);
  EXPECT_EQ(list->currentIndex(), 1);

  // Rulers: shown once the canvas was displayed, the band of the current page.
  CEliminateView* host = editor->View();
  EXPECT_TRUE(host->RulersShown());
  EXPECT_EQ(host->HorzRuler()->height(), 16);
  // Adding a page made that page current, so the first one is set back before the ruler is asked
  // for its band.
  doc.m_pCurPage = first;
  // In these calls 4 goes with the band of the current page and 3 with the mouse marker. The band
  // starts at the page's left edge less the scroll position.
  canvas->UpdateRulersInfo(4, canvas->scrollPos(), QPoint());
  const bracket::RulerMarks marks = host->HorzRuler()->Marks();
  EXPECT_EQ(marks.bandLength, first->szPaperPx[0]);
  EXPECT_EQ(marks.bandStart, first->ptCanvas[0] - canvas->scrollPos().x());
  // The mouse marker follows, but not beyond the canvas's right edge.
  canvas->UpdateRulersInfo(3, canvas->scrollPos(), QPoint(100, 50));
  EXPECT_EQ(host->HorzRuler()->MarkerPos(), 100);
  // Five pixels past the canvas the horizontal marker keeps its last value, 100.
  canvas->UpdateRulersInfo(3, canvas->scrollPos(), QPoint(canvas->canvasWidth() + 5, 50));
  EXPECT_EQ(host->HorzRuler()->MarkerPos(), 100);
  EXPECT_EQ(host->VertRuler()->MarkerPos(), 50);

  // The splitter's bar does not move.
  CFixedSplitterWnd* split = editor->Splitter();
  const QList<int> sizes = split->sizes();
  // QSplitter's handle 0 lies before the first widget and is hidden; handle 1 is the bar between
  // the first two. The drag pulls it down by 198 pixels and the sizes must come out unchanged.
  QSplitterHandle* handle = split->handle(1);
  Mouse(handle, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
  Mouse(handle, QEvent::MouseMove, QPoint(2, 200), Qt::NoButton, Qt::LeftButton);
  Mouse(handle, QEvent::MouseButtonRelease, QPoint(2, 200), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(split->sizes(), sizes);
  EXPECT_EQ(bar->height(), 25);

  // A ruler host without a document keeps its own, and reads the bracket.
  {
    // A null document makes the view use one of its own. The block ends its life before the
    // fixture takes the editor down.
    CEliminateView own(nullptr);
    own.RefreshShow(&m);
    EXPECT_FALSE(own.m_pDoc->m_PageList.empty());
  }
}

TEST_F(BracketEditorTest, StyleDialogWritesIntoTheSection) {
  Make(16, 4);
  CPageBox* page = doc.m_PageList.front();
  CEliminateBox* winners = nullptr;
  CDefeatBox* losers = nullptr;
  // Keeps the first section of each kind; the null checks stop a later section from replacing it.
  for (CBox* b : page->BoxChildren()) {
    if (!winners) winners = dynamic_cast<CEliminateBox*>(b);
    if (!losers) losers = dynamic_cast<CDefeatBox*>(b);
  }
  ASSERT_TRUE(winners && losers);
  editor->ShowArttri(winners);
  CEliminateToop* dlg = editor->StyleDialog();
  EXPECT_EQ(dlg->objectName().toStdString(), "274");
  EXPECT_EQ(dlg->Box(), winners);
  EXPECT_EQ(dlg->Row(8)->text(0).toStdString(), "连接线粗细大小");
  // A width of 9 is held to 5, and the row shows the value that was accepted, not the one typed
  // in.
  dlg->SetText(8, "9");
  EXPECT_EQ(winners->Line.Width, 5);
  EXPECT_EQ(dlg->Row(8)->text(1).toStdString(), "5");
  dlg->SetText(12, "3");
  EXPECT_EQ(winners->playStyle.LineWidth, 3);
  // The style stored is the index of the choice: this text is the last of the five directions, so
  // it is 4.
  dlg->SetText(5, "上下对称");
  EXPECT_EQ(winners->Style, 4);
  // An empty name is refused and the section keeps a name.
  dlg->SetText(1, "");
  EXPECT_FALSE(winners->objname.empty());
  dlg->SetText(1, "主赛区");
  EXPECT_EQ(winners->objname, "主赛区");
  EXPECT_EQ(editor->Attri()->findChild<QComboBox*>("1397")->currentText().toStdString(), "主赛区");
  dlg->SetColor(7, 0x0000FF);
  EXPECT_EQ(winners->Line.Color, 0x0000FFu);
  // Starts from a copy of the section's font, so the fields the test leaves alone go back
  // unchanged.
  cFont f = winners->TitleFont;
  f.lfHeight = -20;
  f.Color = 0x00FF00;
  dlg->SetFont(2, f);
  EXPECT_EQ(winners->TitleFont.lfHeight, -20);
  EXPECT_EQ(winners->TitleFont.Color, 0x00FF00u);
  dlg->SetBool(6, false);
  EXPECT_EQ(winners->isShowBsCode, 0);
  // Saved with every change.
  EXPECT_NE(m.LoadGroupOtherDat(static_cast<unsigned>(m.pSysParameter->Group)).find("主赛区"), std::string::npos);

  const std::vector<std::string> five = dlg->DirectionChoices();
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five.back(), "上下对称");
  dlg->SetBox(losers);
  // A losers' section offers only left and right alignment, so the list of directions has to be
  // asked again after the box changes.
  EXPECT_EQ(dlg->DirectionChoices(), (std::vector<std::string>{"左对齐", "右对齐"}));
  dlg->resize(500, 400);
  // The grid fills the dialog but for 7 pixels on each side: 486 x 386 in a dialog of 500 x 400.
  EXPECT_EQ(dlg->Grid()->geometry(), QRect(7, 7, 500 - 14, 400 - 14));
  dlg->SetBox(page);
  // A page has no style rows, and the rows of the section shown before must be gone.
  EXPECT_EQ(dlg->Grid()->topLevelItemCount(), 0);
}

TEST_F(BracketEditorTest, PrintingAndExportThroughTheirHooks) {
  Make(8, 3);
  const std::string dir = pf::test::MakeTempDir("print");
  std::string pdf = dir + "/a.pdf";
  int dialogs = 0;
  bracket::PrintHooks hooks;
  // Stands in for the printer: the paint callback gets a PDF writer and its resolution. The writer
  // is destroyed when the lambda returns, so the file is complete before pdfinfo reads it.
  auto toPdf = [&](const std::string& file, const bracket::PaintPages& paint) {
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(300);
    return paint(writer, writer.resolution());
  };
  // The lambda holds pdf by reference, so giving pdf another name further down sends the next
  // print to a new file through the same hook.
  hooks.print = [&](int pages, const bracket::PaintPages& paint) {
    ++dialogs;
    EXPECT_EQ(pages, static_cast<int>(doc.m_PageList.size()));
    return toPdf(pdf, paint);
  };
  bracket::SetPrintHooks(hooks);
  // A portrait and a landscape page: two sheets, the second landscape.
  canvas->OnCommand(EliminateEditView::ID_ELIM_NEW_PAGE);
  doc.m_PageList.back()->dmOrientation = 2;
  editor->Attri()->findChild<QPushButton*>("1144")->click();
  EXPECT_EQ(dialogs, 1);
  // The range -f 1 -l 2 makes pdfinfo print a size line for each page; without it there is one for
  // the first page only. The spaces in the searched texts are pdfinfo's column padding and must
  // match exactly.
  std::string info = Shell("pdfinfo -f 1 -l 2 '" + pdf + "' 2>&1");
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  // Sizes are in points of 1/72 inch: 210 x 297 mm is 595 x 842, and A3 further down is 842 x
  // 1191.
  EXPECT_NE(info.find("Page    1 size:  595 x 842"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  842 x 595"), std::string::npos) << info;
  const std::string text = Shell("pdftotext -f 1 -l 1 '" + pdf + "' - 2>&1");
  // The name can be found only if the page was painted with real text and not as a picture.
  EXPECT_NE(text.find(Round(0).at(0)->players[0]->name), std::string::npos) << text;
  // A3 on every sheet, whatever the printer's default.
  ASSERT_TRUE(doc.SetPaperSize(8));
  pdf = dir + "/b.pdf";
  canvas->OnCommand(EliminateEditView::ID_FILE_PRINT);
  info = Shell("pdfinfo -f 1 -l 2 '" + pdf + "' 2>&1");
  EXPECT_NE(info.find("Page    1 size:  842 x 1191"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  1191 x 842"), std::string::npos) << info;
  // Cancelled print dialog: nothing printed.
  hooks.print = [&](int, const bracket::PaintPages&) { return false; };
  bracket::SetPrintHooks(hooks);
  EXPECT_FALSE(canvas->OnFilePrint());

  // The preview hides the title bar for its time.
  std::vector<bool> bar;
  hooks.titleBar = [&](bool shown) { bar.push_back(shown); };
  hooks.preview = [&](const bracket::PaintPages& paint) {
    EXPECT_TRUE(canvas->m_bPreview);
    return toPdf(dir + "/c.pdf", paint);
  };
  bracket::SetPrintHooks(hooks);
  editor->Attri()->findChild<QPushButton*>("1145")->click();
  // The order matters: hidden first, then shown again. The preview flag is set while the hook runs
  // and cleared after it.
  EXPECT_EQ(bar, (std::vector<bool>{false, true}));
  EXPECT_FALSE(canvas->m_bPreview);
  EXPECT_NE(Shell("pdfinfo '" + dir + "/c.pdf' 2>&1").find("Pages:           2"), std::string::npos);

  // Export: the save dialog proposes the bracket's name; the page is written.
  es::SaveFileRequest asked;
  // Answers the save dialog: it keeps the request for the checks below, names the file and returns
  // true for accepted.
  es::SetSaveFileDialogHook([&](const es::SaveFileRequest& r, std::string& chosen) {
    asked = r;
    chosen = dir + "/bracket.html";
    return true;
  });
  editor->Attri()->findChild<QPushButton*>("1403")->click();
  EXPECT_EQ(asked.fileName, "对阵图");
  EXPECT_EQ(asked.defaultExt, "html");
  std::ifstream in(dir + "/bracket.html");
  std::stringstream ss;
  ss << in.rdbuf();
  // rfind with position 0 tests the beginning of the text only. A file that was not written reads
  // as empty and fails here.
  EXPECT_EQ(ss.str().rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(ss.str().find("<svg"), std::string::npos);
}

TEST_F(BracketEditorTest, RightClickOnAMatchAndItsWinnerCommand) {
  Make(8, 3);
  CDiskBox* match = Round(0).at(2);
  ASSERT_TRUE(match->players[0] && match->players[1]);
  const int a = match->players[0]->number, b = match->players[1]->number;
  canvas->LocationBox(match);
  QWidget* vp = canvas->viewport();
  // A point of the match itself, not of one of its texts.
  QPoint at;
  // Tries the match's points row by row until SeleObj picks the match and not a text on it. A null
  // QPoint is (0, 0) and stands for nothing found yet, which also ends the outer loop once a point
  // is set.
  for (int y = match->rcAbs.top; y < match->rcAbs.bottom && at.isNull(); ++y)
    for (int x = match->rcAbs.left; x < match->rcAbs.right; ++x) {
      canvas->SeleObj(Client(x, y));
      if (doc.m_pSeleBox == match) {
        at = Client(x, y);
        break;
      }
    }
  ASSERT_FALSE(at.isNull());
  // The search left the match selected. Clearing it makes sure that the right press does the
  // selecting.
  doc.m_pSeleBox = nullptr;
  Mouse(vp, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  Mouse(vp, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  ASSERT_EQ(doc.m_pSeleBox, match);
  // The menu opens at the click; its first winner item is chosen by id.
  std::string chosen;
  // The menu blocks in its own event loop while it is open, so the choice is queued beforehand and
  // runs inside that loop. Closing the menu lets sendEvent return.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* first = menu->findChild<QAction*>("cmd32790");
    ASSERT_NE(first, nullptr);
    chosen = first->text().toStdString();
    EXPECT_TRUE(menu->findChild<QAction*>("pos1")->isEnabled());
    first->trigger();
    menu->close();
  });
  // Mouse events sent straight to a widget do not bring a context menu event with them, so it is
  // sent separately.
  QContextMenuEvent ev(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
  QApplication::sendEvent(vp, &ev);
  // Empty if the queued function never ran, so this also proves that the menu did open.
  EXPECT_EQ(chosen, match->players[0]->name);
  EXPECT_EQ(StoredRound1(a, "result"), 1);
  EXPECT_EQ(StoredRound1(b, "result"), 2);
}
