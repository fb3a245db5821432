#include <gtest/gtest.h>

#include <QByteArray>
#include <QSvgRenderer>
#include <fstream>
#include <sstream>

#include "pairboard/Bracket.h"
#include "pairboard/EliminateEditDoc.h"
#include "matchedit/player.h"
#include "test_support.h"

namespace {

std::unique_ptr<CEliminateBox> Section(int entrants, int style) {
  auto s = std::make_unique<CEliminateBox>("对阵图", nullptr, style, 1);
  s->CreateElimRounds(static_cast<unsigned>(entrants), 0, 0, 1, nullptr, 0, false);
  s->Rect = BRect{0, 0, 80 * (s->RoundCount + 1) + 200, 30 * s->playSum + 200};
  s->Relayout();
  return s;
}

template <class T>
int CountKids(const CBox& b) {
  int n = 0;
  for (CObject* c : b.SonBox) n += dynamic_cast<T*>(c) != nullptr;
  return n;
}

bool InsideParent(const CBox& parent, const CBox& c) {
  const int w = parent.Rect.right - parent.Rect.left, h = parent.Rect.bottom - parent.Rect.top;
  return c.Rect.left >= -1 && c.Rect.top >= -1 && c.Rect.right <= w + 1 && c.Rect.bottom <= h + 1 &&
         c.Rect.right >= c.Rect.left && c.Rect.bottom >= c.Rect.top;
}

}  // namespace

TEST(BracketLayout, DirectionsPlaceEveryMatchInsideItsSection) {
  for (int style = 0; style <= 4; ++style)
    for (int n : {2, 4, 8}) {
      SCOPED_TRACE(::testing::Message() << "style " << style << ", " << n << " entrants");
      auto s = Section(n, style);
      for (CDiskBox* d : s->Matches()) EXPECT_TRUE(InsideParent(*s, *d));
      EXPECT_GE(CountKids<CRoundsBox>(*s), s->RoundCount);
      EXPECT_EQ(CountKids<CBox_Txt>(*s) - CountKids<CRoundsBox>(*s), 1);  // the title
    }
  // One round: one header, not selectable, no separator.
  auto one = Section(2, 0);
  EXPECT_EQ(CountKids<CRoundsBox>(*one), 1);
  for (CObject* c : one->SonBox)
    if (auto* h = dynamic_cast<CRoundsBox*>(c)) { EXPECT_EQ(h->flags, 0); }
  EXPECT_EQ(CountKids<cConnLine>(*one), 0);
  // The remaining direction keeps positions and loses title, headers and lines.
  auto s = Section(8, 0);
  const BRect before = s->Matches()[4]->Rect;
  s->Style = 5;
  s->Relayout();
  EXPECT_EQ(CountKids<CBox_Txt>(*s), 0);
  EXPECT_EQ(CountKids<cConnLine>(*s), 0);
  EXPECT_EQ(s->Matches()[4]->Rect.top, before.top);
  // Later rounds of a 32 bracket stay within 80 high when the first round is lower.
  auto big = std::make_unique<CEliminateBox>("x", nullptr, 0, 1);
  big->CreateElimRounds(32, 0, 0, 1, nullptr, 0, false);
  big->Rect = BRect{0, 0, 600, 600};
  big->Relayout();
  for (CDiskBox* d : big->Matches())
    if (d->Rounds > 0) { EXPECT_LE(d->Rect.bottom - d->Rect.top, 80); }
}

TEST(BracketLayout, MatchBoxesLosersAndDragging) {
  auto s = Section(4, 0);
  CDiskBox* d = s->Matches().front();
  player a, b;
  a.name = "甲";
  b.name = "乙";
  d->SetPlayer(&a, 0, true);
  d->SetPlayer(&b, 1, true);
  d->SetResult(4, true);
  d->Relayout();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(d->Slot(i)->BkColor, 12566463u);
    EXPECT_EQ(d->Slot(i)->iHatch, 3);
  }
  EXPECT_EQ(d->playtx_0->szString, "甲");

  // A losers' section whose first round holds only byes takes one column less.
  auto w = std::make_unique<CEliminateBox>("w", nullptr, 0, 0);
  w->CreateElimRounds(8, 0, 0, 1, nullptr, 0, false);
  CDefeatBox l("l", nullptr, 0, 0);
  l.CreateDefeatRounds(w.get(), 1, 1, 3);
  l.Rect = BRect{0, 0, 500, 300};
  l.Relayout();
  const int withFirst = CountKids<CRoundsBox>(l);
  for (CDiskBox* m = l.RoundsList.front()->pFirst; m; m = m->pNextInRound) m->bHidden = 1;
  l.Relayout();
  EXPECT_EQ(CountKids<CRoundsBox>(l), withFirst - 1);

  // Dragging: a move past the left edge stops at it; a negative width keeps the right edge.
  CPageBox page;
  page.Rect = BRect{0, 0, 400, 400};
  auto* box = new CBox("b");
  box->Rect = BRect{10, 10, 110, 60};
  page.AddChild(box);
  page.SetAbsRects(0, 0);
  EXPECT_TRUE(box->DragBox(1, -50, 0, true));
  EXPECT_EQ(box->Rect.left, 0);
  EXPECT_EQ(box->Rect.right, 100);
  EXPECT_FALSE(box->DragBox(6, -20, 30, true));  // the right edge would cross the left one
  EXPECT_EQ(box->Rect.right, 100);
  // Turning a landscape page narrows a box wider than the new width.
  CPageBox land;
  land.dmOrientation = 2;
  land.Rect = BRect{0, 0, 800, 500};
  auto* wide = new CBox("w");
  wide->Rect = BRect{0, 0, 700, 100};
  land.AddChild(wide);
  EXPECT_TRUE(land.SetOrientation(1));
  EXPECT_EQ(wide->Rect.right - wide->Rect.left, 500);
  EXPECT_FALSE(land.SetOrientation(1));
}

TEST(BracketRoute, AroundBoxesAndOntoBorders) {
  CBox container("c");
  container.Rect = BRect{0, 0, 300, 200};
  auto* a = new CBox("a");
  a->Rect = BRect{10, 80, 50, 120};
  auto* b = new CBox("b");
  b->Rect = BRect{200, 80, 240, 120};
  container.AddChild(a);
  container.AddChild(b);
  auto* line = new cConnLine("l");
  line->pFrom = a;
  line->pTo = b;
  container.AddChild(line);
  ASSERT_GE(line->points.size(), 2u);
  EXPECT_EQ(line->points.back(), (std::pair<int, int>{49, 100}));   // leaves a's border at its centre height
  EXPECT_EQ(line->points.front(), (std::pair<int, int>{200, 100}));  // ends on b's border
  EXPECT_EQ(line->points.size(), 2u);                                // a straight run: its two ends

  // A box across the way: the line keeps 4 away from it.
  auto* mid = new CBox("m");
  mid->Rect = BRect{120, 60, 140, 140};
  container.AddChild(mid);
  auto* around = new cConnLine("l2");
  around->pFrom = a;
  around->pTo = b;
  around->nFromSide = 2;
  container.AddChild(around);
  ASSERT_GE(around->points.size(), 2u);
  EXPECT_EQ(around->points.back(), (std::pair<int, int>{49, 100}));
  for (size_t i = 0; i + 1 < around->points.size(); ++i) {
    const auto p = around->points[i], q = around->points[i + 1];
    if (p.first == q.first && p.first >= 116 && p.first < 144) {
      EXPECT_TRUE(std::max(p.second, q.second) < 56 || std::min(p.second, q.second) >= 144);
    }
    if (p.second == q.second && p.second >= 56 && p.second < 144) {
      EXPECT_TRUE(std::max(p.first, q.first) < 116 || std::min(p.first, q.first) >= 144);
    }
  }
  // Walled in: no points. Zero rectangles: no route.
  auto* cage = new CBox("cage");
  cage->Rect = BRect{180, 60, 260, 140};
  CBox walled("w");
  walled.Rect = BRect{0, 0, 300, 200};
  auto* s = new CBox("s");
  s->Rect = BRect{10, 80, 50, 120};
  auto* t = new CBox("t");
  t->Rect = BRect{210, 90, 230, 110};
  walled.AddChild(s);
  walled.AddChild(cage);
  walled.AddChild(t);
  auto* none = new cConnLine("n");
  none->pFrom = s;
  none->pTo = t;
  none->nToSide = 1;
  walled.AddChild(none);
  EXPECT_TRUE(none->points.empty());
  cConnLine zero;
  CBox z1, z2;
  z1.Rect = z2.Rect = BRect{0, 0, 0, 0};
  zero.pContainer = &container;
  zero.pFrom = &z1;
  zero.pTo = &z2;
  EXPECT_FALSE(zero.Route());
}

TEST(BracketDrawing, FramesLinesAndTexts) {
  auto steps = [](CBox& b) {
    BoxDrawList out;
    b.Draw(out, 0, 0);
    return out.steps;
  };
  CBox plain;
  plain.Rect = BRect{0, 0, 100, 50};
  auto* child = new CBox("c");
  child->BkColor = 0x0000FF;
  plain.AddChild(child);
  auto s = steps(plain);
  ASSERT_EQ(s.size(), 1u);  // nothing of its own, the child's frame
  EXPECT_EQ(s[0].brush, 0x0000FFu);
  EXPECT_EQ(s[0].penWidth, 1);  // a fill without frame: 1 wide in the fill colour
  EXPECT_EQ(s[0].pen, 0x0000FFu);
  CBox framed;
  framed.iWidth = 2;
  framed.Color = 0;
  EXPECT_TRUE(steps(framed).at(0).nullBrush);
  framed.bHidden = 1;
  framed.AddChild(new CBox("x"));
  EXPECT_TRUE(steps(framed).empty());

  CBox_Txt tall("甲乙丙");
  tall.Rect = BRect{0, 0, 40, 100};
  auto t = steps(tall);
  ASSERT_FALSE(t.empty());
  EXPECT_TRUE(t.back().vertical);
  EXPECT_EQ(t.back().font.lfFaceName[0], '@');
  EXPECT_EQ(t.back().font.lfEscapement, 2700);
  CBox_Txt tiny("甲");
  tiny.Rect = BRect{0, 0, 5, 5};
  tiny.AddChild(new CBox("kid"));
  EXPECT_TRUE(steps(tiny).empty());  // neither text nor children
  CBox_Txt low("甲乙丙丁戊己庚辛壬癸甲乙丙丁");
  low.Rect = BRect{0, 0, 60, 20};
  EXPECT_EQ(steps(low).size(), 1u);  // the first line only

  cConnLine one;
  one.points = {{1, 1}};
  BoxDrawList out;
  one.DrawLine(out, 0, 0);
  EXPECT_TRUE(out.steps.empty());
}

TEST(BracketSvg, ElementsAndTheExportedPage) {
  CBox frame;
  frame.Rect = BRect{10, 10, 110, 60};
  frame.iWidth = 4;
  std::string out;
  frame.WriteSvg(out, 0, 0);
  EXPECT_NE(out.find("<rect x=\"12\" y=\"12\" width=\"96\" height=\"46\" "), std::string::npos);
  CBox white;  // white, no frame: no rect
  std::string none;
  white.WriteSvg(none, 0, 0);
  EXPECT_EQ(none.find("<rect"), std::string::npos);

  cConnLine l;
  l.points = {{5, 5}, {5, 40}, {30, 40}};
  std::string poly;
  l.WriteSvg(poly, 100, 200);
  EXPECT_NE(poly.find("points=\"105,205 105,240 130,240 \""), std::string::npos);

  CBox_Txt col("甲乙丙丁戊己庚辛壬");
  col.Rect = BRect{0, 0, 60, 70};
  col.lMode = 2;
  std::string text;
  col.WriteSonsSvg(text, 0, 0);
  EXPECT_EQ(text.rfind("</tspan>\n</text>\n") + 17, text.size());
  size_t count = 0;
  for (size_t at = 0; (at = text.find("</text>\n", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 1u);
  CBox_Txt esc("A&B<C>");
  esc.Rect = BRect{0, 0, 200, 30};
  std::string e;
  esc.WriteSonsSvg(e, 0, 0);
  EXPECT_NE(e.find("A&amp;B&lt;C&gt;"), std::string::npos);

  CEliminateEditDoc doc;
  for (int i = 0; i < 2; ++i) {
    auto* page = new CPageBox("page1");
    page->Rect = BRect{0, 0, 600, 800};
    doc.m_PageList.push_back(page);
  }
  doc.m_pCurPage = doc.m_PageList.front();
  auto sec = Section(8, 0).release();
  doc.AddBox(sec);
  sec->Relayout();
  const std::string path = pf::test::MakeTempDir("svg") + "/bracket.html";
  ASSERT_TRUE(doc.ExportHtml(path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string html = ss.str();
  // A web page, as offered: the document type first, the drawings inside
  // its body, no XML declaration in the middle of it.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html>", 0), 0u) << html.substr(0, 80);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(html.find("<?xml"), std::string::npos);
  ASSERT_NE(html.find("<body>"), std::string::npos);
  EXPECT_LT(html.find("<body>"), html.find("<svg"));
  EXPECT_GT(html.find("</body>"), html.rfind("</svg>"));
  EXPECT_EQ(html.size() - html.rfind("</html>\n"), 8u);
  size_t from = 0, svgs = 0;
  while ((from = html.find("<svg", from)) != std::string::npos) {
    const size_t end = html.find("</svg>\n", from);
    ASSERT_NE(end, std::string::npos);
    QSvgRenderer r(QByteArray::fromStdString(html.substr(from, end + 6 - from)));
    EXPECT_TRUE(r.isValid());
    ++svgs;
    from = end;
  }
  EXPECT_EQ(svgs, 2u);
  EXPECT_NE(html.find("对阵图"), std::string::npos);
  EXPECT_FALSE(doc.ExportHtml("/nonexistent-dir/x.html"));
  EXPECT_NE(pf::test::Ui()->LastText().find("/nonexistent-dir/x.html"), std::string::npos);
}

// The champion's box, sized for its label, shows a decided final's winner
// whole: on screen and in print (the drawing steps) and in the SVG.
TEST(BracketDrawing, ChampionsNameShowsWhole) {
  CPageBox page;
  page.Rect = BRect{0, 0, 1200, 900};
  auto* w = new CEliminateBox("w", nullptr, 0, 0);
  w->CreateElimRounds(4, 0, 0, 1, nullptr, 0, false);
  page.AddChild(w);
  auto* l = new CDefeatBox("l", nullptr, 0, 0);
  l->CreateDefeatRounds(w, 1, 1, 3);
  page.AddChild(l);
  auto* f = new CDoDefeatBox("f", nullptr, 0);
  f->CreateFinal(w, l, 2);
  page.AddChild(f);
  f->Rect = BRect{0, 0, 300, 200};
  f->Relayout();
  CDiskBox* final = f->pGrandFinal;
  ASSERT_NE(final, nullptr);
  player a, b;
  a.name = "王八方";
  b.name = "李四";
  final->SetPlayer(&a, 0, true);
  final->SetPlayer(&b, 1, true);
  final->SetResult(0, true);
  ASSERT_NE(final->Thtx, nullptr);
  ASSERT_EQ(final->Thtx->szString, "王八方");
  const BRect& r = final->Thtx->Rect;
  ASSERT_GT(r.right - r.left, 0);
  BoxDrawList out;
  final->Thtx->Draw(out, 0, 0);
  std::string drawn;
  for (const BoxDrawStep& s : out.steps) drawn += s.text;
  EXPECT_EQ(drawn, "王八方") << (r.right - r.left) << "x" << (r.bottom - r.top);
  std::string svg;
  final->Thtx->WriteSonsSvg(svg, 0, 0);
  std::string svgText;  // the characters of the text element, over its lines
  bool inTag = false;
  for (char ch : svg) {
    if (ch == '<') inTag = true;
    else if (ch == '>') inTag = false;
    else if (!inTag && ch != '\n') svgText += ch;
  }
  EXPECT_EQ(svgText, "王八方") << svg;
}

// A stored page whose boxes lie at the ends of the int range (a damaged or
// hand-edited bracket): read, the corners are brought into range, so that
// drawing, hit-testing and the SVG add up nested corners without overflow,
// and what is written back is what was kept.
TEST(BracketStore, HugeCornersAreBroughtIntoRangeWhenRead) {
  const struct {
    long long left, top, right, bottom;
    BRect kept;
  } cases[] = {
      {2147483647LL, 2147483647LL, 2147483647LL, 2147483647LL,
       BRect{kMaxStoredCoord, kMaxStoredCoord, kMaxStoredCoord, kMaxStoredCoord}},
      {-2147483648LL, -2147483648LL, 2147483647LL, 2147483647LL,
       BRect{-kMaxStoredCoord, -kMaxStoredCoord, kMaxStoredCoord, kMaxStoredCoord}},
      {-5, 10, 300, 400, BRect{-5, 10, 300, 400}},
      {99999999999LL, 0, 10, 10, BRect{kMaxStoredCoord, 0, 10, 10}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.left);
    // Three levels of boxes, each at the same corners inside its parent,
    // the innermost a match box with its texts.
    auto box = [&k](const char* cls) {
      Json::Value v(Json::objectValue);
      v["CLASS"] = cls;
      v["objname"] = "b";
      v["iWidth"] = 1;
      v["BkColor"] = ColorToJson(0x00FF00);
      Json::Value r(Json::objectValue);
      r["left"] = Json::Int64(k.left);
      r["top"] = Json::Int64(k.top);
      r["right"] = Json::Int64(k.right);
      r["bottom"] = Json::Int64(k.bottom);
      v["Rect"] = r;
      return v;
    };
    Json::Value page = box("CPageBox");
    Json::Value mid = box("CBox");
    mid["SonBox"].append(box("CDiskBox"));
    page["SonBox"].append(mid);
    CPageBox read(page);
    ASSERT_EQ(read.BoxChildren().size(), 1u);
    CBox* inner = read.BoxChildren()[0];
    ASSERT_EQ(inner->BoxChildren().size(), 1u);
    CBox* disk = inner->BoxChildren()[0];
    for (const CBox* b : {static_cast<const CBox*>(&read), static_cast<const CBox*>(inner), static_cast<const CBox*>(disk)}) {
      EXPECT_EQ(b->Rect.left, k.kept.left);
      EXPECT_EQ(b->Rect.top, k.kept.top);
      EXPECT_EQ(b->Rect.right, k.kept.right);
      EXPECT_EQ(b->Rect.bottom, k.kept.bottom);
    }
    BoxDrawList steps;
    read.Draw(steps, k.kept.left, k.kept.top);
    EXPECT_FALSE(steps.steps.empty());
    std::string svg;
    read.WriteSvg(svg, k.kept.left, k.kept.top);
    EXPECT_NE(svg.find("<rect"), std::string::npos);
    read.SetAbsRects(0, 0);
    read.HitTest(0, 0, 0, 0, true);
    const Json::Value back = read.ToJson();
    EXPECT_EQ(back["Rect"]["left"].asInt(), k.kept.left);
    EXPECT_EQ(back["Rect"]["bottom"].asInt(), k.kept.bottom);
  }
}
