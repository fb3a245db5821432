// Drawing of the bracket boxes as steps a painter plays, their SVG, and the
// text layout both share.
#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

#include "pairboard/Bracket.h"
#include "platform/format.h"
#include "platform/markup.h"

namespace {

// The length in bytes of the UTF-8 character starting at `c`.
size_t CharLen(unsigned char c) {
  // The lead byte's high bits give the length: 0xE5 masked with 0xF0 is 0xE0, so three bytes. A
  // stray continuation byte counts as one, so a caller stepping by this length moves on even
  // through malformed text.
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 1;
}

// Colours keep red in the lowest byte, so 0x0000FF becomes "255,0,0".
std::string Rgb(unsigned c) { return pf::Format("%u,%u,%u", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The text starts with a semicolon because it is appended to an open style attribute. The style
// numbers are the ones Play maps to Qt pens, so a new style has to be added in both places.
std::string PenSuffix(int style) {
  switch (style) {
    case 1: return ";stroke-dasharray:5, 5";
    case 2: return ";stroke-dasharray:1, 5";
    case 3: return ";stroke-dasharray:5, 5, 1, 5";
    case 4: return ";stroke-dasharray:20,10,5,5,5,10";
    default: return "";
  }
}

// Serves both the horizontal and the vertical alignment; values other than 0 and 2 mean the
// middle.
const char* Anchor(unsigned char a) { return a == 0 ? "start" : a == 2 ? "end" : "middle"; }

// White stands for "not drawn": a white border or background is left out, so what lies beneath
// shows through.
bool Visible(unsigned color) { return color != 0xFFFFFF; }

}  // namespace

// Breaks the text greedily into lines, by character and not by word. `length` runs along a line
// and `breadth` across the lines, so callers swap width and height for vertical text. With length
// 40, breadth 50 and wide 20, six wide characters give two lines of two; the third line would need
// 60 and is dropped, and `used` gets 40.
std::vector<GrouStr> LayoutTextLines(const std::string& text, int length, int breadth, int wide, int narrow,
                                     bool vertical, bool svg, int* used) {
  std::vector<GrouStr> lines;
  GrouStr cur;
  int u = 0;
  bool closed = false, stopped = false;
  for (size_t i = 0; i < text.size() && !stopped;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // NUL bytes are left out of the lines, which is why FittedFont leaves them out of its count
    // too.
    if (c == 0) {
      ++i;
      continue;
    }
    const size_t n = CharLen(c);
    const bool isWide = c >= 0x80;
    const int adv = isWide ? wide : narrow;
    if (cur.advance + adv > length) {
      // `u` is the breadth taken by the finished lines, charged by the character that starts the
      // next one. In vertical SVG a narrow character charges only the narrow advance.
      u += (isWide || !svg) ? wide : (vertical ? narrow : wide);
      if (u > breadth) {
        cur = GrouStr();
        stopped = true;
        break;
      }
      // A box shorter than its first character pushes an empty line here, so callers must cope
      // with a line without text.
      lines.push_back(cur);
      closed = true;
      cur = GrouStr();
    }
    cur.text.append(text, i, n);
    cur.advance = static_cast<unsigned short>(cur.advance + adv);
    i += n;
  }
  int h = u;
  // The last line needs room left over, unless no line was closed before it: a text of one line is
  // kept even in a box too thin for it. After a stop `cur` is empty, so nothing is added.
  if (!cur.text.empty() && (u + wide < breadth || !closed)) {
    lines.push_back(cur);
    h = u + wide;
  }
  if (used) *used = h;
  return lines;
}

namespace {
// The font of a text box, made smaller (down to 60 % of its size) until the
// whole text fits the box: a name longer than the label the box was sized
// for (the champion's box reads "冠军" until the final is decided) shows
// whole on screen, in print and in the SVG rather than cut. A text that needs
// still less keeps the box's font and is cut as before.
cFont FittedFont(const std::string& text, const cFont& font, int length, int breadth, bool vertical, bool svg) {
  // Counted in bytes, as the sizes of the laid out lines are, so the two sums can be compared
  // directly.
  size_t whole = 0;
  for (char c : text) whole += c != 0;
  auto fits = [&](const cFont& f) {
    const int H = std::abs(f.lfHeight), W = std::abs(f.lfWeight);
    // These must stay the same formulas as in the drawing code, or a font judged to fit here would
    // still be cut there. Height -20 and weight 400 give L = 22 and S = 11.
    const int L = static_cast<int>(H + W * 0.005), S = static_cast<int>(L * 0.5);
    size_t shown = 0;
    for (const GrouStr& g : LayoutTextLines(text, length, breadth, L, S, vertical, svg)) shown += g.text.size();
    return shown >= whole;
  };
  if (fits(font)) return font;
  const int sign = font.lfHeight < 0 ? -1 : 1;
  // Integer arithmetic: a height of 20 tries 19 down to 12. The sign is kept apart because
  // lfHeight may be negative, and the SVG font size is its negation.
  const int from = std::abs(font.lfHeight), smallest = std::max(1, from * 6 / 10);
  cFont f = font;
  for (int h = from - 1; h >= smallest; --h) {
    f.lfHeight = sign * h;
    if (fits(f)) return f;
  }
  return font;
}
}  // namespace

// ---- drawing ----

void CBox::Draw(BoxDrawList& out, int dx, int dy) {
  if (bHidden) return;
  const bool frame = iWidth > 0 && Visible(Color);
  const bool fill = Visible(BkColor);
  if (frame || fill) {
    BoxDrawStep s;
    s.kind = BoxDrawStep::Frame;
    s.nullBrush = !fill;
    s.brush = BkColor;
    s.hatch = iHatch;
    // A box with a fill but no border gets a solid pen of the fill's colour, one wide, so its
    // outline melts into the background.
    s.penStyle = frame ? iPenStyle : 0;
    s.pen = frame ? Color : BkColor;
    s.penWidth = frame ? static_cast<int>(iWidth) : 1;
    const int half = static_cast<int>(iWidth) / 2;
    s.r = BRect{Rect.left + dx + half, Rect.top + dy + half, Rect.right + dx, Rect.bottom + dy};
    s.rounded = iType != 0;
    s.fillet = ifillet;
    out.steps.push_back(s);
  }
  // The content comes after the frame because steps are played in order and the later ones paint
  // over the earlier.
  DrawContent(out, dx, dy);
}

void CBox::DrawContent(BoxDrawList& out, int dx, int dy) {
  // Sons hold coordinates relative to this box's top left corner, so the offset grows by one Rect
  // at each level. A hidden box returns from Draw before reaching this, which hides all its sons
  // with it.
  for (CObject* c : SonBox) {
    if (auto* b = dynamic_cast<CBox*>(c)) b->Draw(out, dx + Rect.left, dy + Rect.top);
    else if (auto* l = dynamic_cast<cConnLine*>(c)) l->DrawLine(out, dx + Rect.left, dy + Rect.top);
  }
}

void cConnLine::DrawLine(BoxDrawList& out, int dx, int dy) const {
  if (points.size() < 2) return;
  BoxDrawStep s;
  s.kind = BoxDrawStep::Polyline;
  s.pen = Color;
  s.penWidth = static_cast<int>(iWidth);
  s.penStyle = iPenStyle;
  for (auto [x, y] : points) s.points.emplace_back(x + dx, y + dy);
  // A thick line that sets out to the right starts one pixel earlier. Only the step's copy of the
  // point moves, not the line's own.
  if (iWidth > 1 && points[1].first > points[0].first) s.points[0].first -= 1;
  out.steps.push_back(s);
}

bool CBox_Txt::Vertical() const {
  // Mode 0 goes by the shape: a box 30 wide and 100 high is vertical, a square one horizontal.
  // Mode 2 forces vertical, and other modes are horizontal.
  return lMode == 2 || (lMode == 0 && (Rect.bottom - Rect.top) > (Rect.right - Rect.left));
}

void CBox_Txt::DrawContent(BoxDrawList& out, int dx, int dy) {
  if (szString.empty()) return;
  const bool vertical = Vertical();
  const BRect r{Rect.left + dx, Rect.top + dy, Rect.right + dx, Rect.bottom + dy};
  const int width = r.right - r.left, height = r.bottom - r.top;
  const cFont fitted =
      FittedFont(szString, Font, vertical ? height : width, vertical ? width : height, vertical, false);
  const int H = std::abs(fitted.lfHeight), W = std::abs(fitted.lfWeight);
  const int L = static_cast<int>(H + W * 0.005), A = static_cast<int>(H + W * 0.01), S = static_cast<int>(L * 0.5);
  const std::vector<GrouStr> lines =
      LayoutTextLines(szString, vertical ? height : width, vertical ? width : height, L, S, vertical, false);
  const int n = static_cast<int>(lines.size());
  if (n == 0) return;
  cFont f = fitted;
  if (vertical) {
    // The '@' marks a face for vertical writing. Play and FontStyle take it off again before they
    // name the font.
    if (f.lfFaceName.empty() || f.lfFaceName[0] != '@') f.lfFaceName = "@" + f.lfFaceName;
    f.lfEscapement = 2700;
  } else if (!f.lfFaceName.empty() && f.lfFaceName.find('@') != std::string::npos) {
    f.lfFaceName = f.lfFaceName.substr(f.lfFaceName.find('@') + 1);
  }
  if (vertical) {
    int x;
    if (n > 1) {
      // Columns run from right to left and x is the left edge of the first. For a box from 0 to
      // 100 with two columns of 20, x is 100 - 30 - 20 = 50 and the next column starts at 30, so
      // the block is centred.
      x = r.right - (width - n * L) / 2 - L;
      if (x + L > r.right) x = r.right - H;
    } else {
      x = (r.left + r.right) / 2 - H / 2;
    }
    x = static_cast<int>(x + W * 0.005);
    int e = 0;
    // The first line with text sets the top of all columns, so a shorter last column starts level
    // with the others instead of being centred by itself.
    for (const GrouStr& g : lines)
      if (!g.text.empty()) {
        e = g.advance;
        break;
      }
    const int y = r.top + (height - e) / 2;
    for (const GrouStr& g : lines) {
      BoxDrawStep s;
      s.kind = BoxDrawStep::TextLine;
      s.text = g.text;
      s.font = f;
      s.vertical = true;
      s.x = x + L;
      s.y = y;
      s.r = BRect{x, y, x + L, y + g.advance};
      out.steps.push_back(s);
      if (x > L) x -= L;
    }
  } else {
    int y;
    if (n > 1) {
      // Centres the block of lines: in a box from 0 to 100, two lines of 22 start at 28 and 50.
      y = (r.top + r.bottom) / 2 - (n * L) / 2;
      if (y - L / 4 < r.top) y = r.top + (height - n * L) / 2;
    } else {
      y = (r.top + r.bottom) / 2 - L / 2;
    }
    for (const GrouStr& g : lines) {
      BoxDrawStep s;
      s.kind = BoxDrawStep::TextLine;
      s.text = g.text;
      s.font = f;
      s.r = BRect{r.left, y, r.right, y + A};
      out.steps.push_back(s);
      y += L;
    }
  }
  CBox::DrawContent(out, dx, dy);
}

void BoxDrawList::Play(void* painterPtr) const {
  // The caller must pass a QPainter, since the void pointer is cast unchecked; null draws nothing.
  auto* p = static_cast<QPainter*>(painterPtr);
  if (!p) return;
  auto color = [](unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  auto penStyle = [](int s) {
    switch (s) {
      case 1: return Qt::DashLine;
      case 2: return Qt::DotLine;
      case 3: return Qt::DashDotLine;
      case 4: return Qt::DashDotDotLine;
      default: return Qt::SolidLine;
    }
  };
  p->save();
  for (const BoxDrawStep& s : steps) {
    if (s.kind == BoxDrawStep::Frame) {
      QPen pen(color(s.pen), s.penWidth, penStyle(s.penStyle));
      p->setPen(pen);
      if (s.nullBrush)
        p->setBrush(Qt::NoBrush);
      else
        p->setBrush(QBrush(color(s.brush), s.hatch == 3 ? Qt::BDiagPattern : s.hatch ? Qt::DiagCrossPattern : Qt::SolidPattern));
      // A QRect made of two points includes both, while BRect's right and bottom lie just outside,
      // hence the -1: edges 0 and 10 give a width of 10.
      const QRect r(QPoint(s.r.left, s.r.top), QPoint(s.r.right - 1, s.r.bottom - 1));
      if (s.rounded)
        p->drawRoundedRect(r, s.fillet / 2.0, s.fillet / 2.0);
      else
        p->drawRect(r);
    } else if (s.kind == BoxDrawStep::Polyline) {
      p->setPen(QPen(color(s.pen), s.penWidth, penStyle(s.penStyle)));
      QPolygon poly;
      for (auto [x, y] : s.points) poly << QPoint(x, y);
      p->drawPolyline(poly);
    } else {
      // An empty face name is fine here: indexing a std::string at its size reads a NUL, so the
      // name is passed on as it is.
      QFont f(QString::fromStdString(s.font.lfFaceName[0] == '@' ? s.font.lfFaceName.substr(1) : s.font.lfFaceName));
      // Qt accepts only pixel sizes above zero.
      f.setPixelSize(std::max(1, std::abs(s.font.lfHeight)));
      f.setWeight(s.font.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
      f.setItalic(s.font.lfItalic != 0);
      p->setFont(f);
      p->setPen(color(s.font.Color));
      const QString text = QString::fromStdString(s.text);
      if (s.vertical) {
        // Upright characters stacked down the column.
        int y = s.y;
        for (QChar c : text) {
          p->drawText(QRect(s.r.left, y, s.r.right - s.r.left, f.pixelSize()), Qt::AlignCenter, QString(c));
          y += f.pixelSize();
        }
      } else {
        p->drawText(QRect(QPoint(s.r.left, s.r.top), QPoint(s.r.right - 1, s.r.bottom - 1)),
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
      }
    }
  }
  p->restore();
}

// ---- SVG ----

namespace {
std::string FrameSvg(const CBox& b, int dx, int dy, bool file) {
  BRect r{b.Rect.left + dx, b.Rect.top + dy, b.Rect.right + dx, b.Rect.bottom + dy};
  // SVG centres the stroke on the rectangle's edge, so the rectangle shrinks by half the stroke on
  // each side to keep the border inside the box. A stroke of 4 on 0 to 100 gives 2 to 98.
  if (file && b.iWidth > 1) {
    const int h = static_cast<int>(b.iWidth) / 2;
    r = BRect{r.left + h, r.top + h, r.right - h, r.bottom - h};
  }
  std::string s = pf::Format("<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" ", r.left, r.top, r.right - r.left,
                             r.bottom - r.top);
  if (b.iType) s += pf::Format("rx=\"%d\" ry=\"%d\" ", b.ifillet, b.ifillet);
  // Outside the file form, a box with a border is filled white whatever its background.
  const unsigned fill = !file && b.iWidth > 0 ? 0xFFFFFF : b.BkColor;
  s += "style=\"fill:rgb(" + Rgb(fill) + ");stroke-width:" + std::to_string(b.iWidth) + ";stroke:rgb(" + Rgb(b.Color) +
       ")";
  // In the file form white turns transparent instead of being painted, matching how Draw leaves it
  // out.
  if (file) {
    if (!Visible(b.BkColor)) s += ";fill-opacity:0";
    if (!Visible(b.Color)) s += ";stroke-opacity:0";
  }
  s += PenSuffix(b.iPenStyle) + "\"/>\n";
  return s;
}

std::string FontStyle(const cFont& f) {
  // The face is escaped below because it lands inside a quoted attribute. The size is the negated
  // lfHeight, so -20 gives 20px.
  const std::string face = f.lfFaceName.empty() || f.lfFaceName[0] != '@' ? f.lfFaceName : f.lfFaceName.substr(1);
  return pf::Format(";font-family:'%s';font-size:%dpx;font-Weight:%d;font-style:%s",
                    pf::EscapeMarkup(face).c_str(), -f.lfHeight, f.lfWeight, f.lfItalic ? "italic" : "normal");
}
}  // namespace

void CBox::WriteSonsSvg(std::string& out, int dx, int dy) {
  for (CObject* c : SonBox) {
    if (auto* b = dynamic_cast<CBox*>(c)) b->WriteSvg(out, dx + Rect.left, dy + Rect.top);
    else if (auto* l = dynamic_cast<cConnLine*>(c)) l->WriteSvg(out, dx + Rect.left, dy + Rect.top);
  }
}

void CBox::AppendSonsSvg(std::string& out, int dx, int dy) {
  for (CObject* c : SonBox) {
    if (auto* b = dynamic_cast<CBox*>(c)) b->AppendSvg(out, dx + Rect.left, dy + Rect.top);
    else if (auto* l = dynamic_cast<cConnLine*>(c)) l->AppendSvg(out, dx + Rect.left, dy + Rect.top);
  }
}

void CBox::WriteSvg(std::string& out, int dx, int dy) {
  if (bHidden) return;
  // A box with nothing to show writes no rectangle, yet its sons are still written.
  if ((iWidth > 0 && Visible(Color)) || Visible(BkColor)) out += FrameSvg(*this, dx, dy, true);
  WriteSonsSvg(out, dx, dy);
}

void CBox::AppendSvg(std::string& out, int dx, int dy) {
  if (bHidden) return;
  if (iWidth > 0 || BkColor != 0) out += FrameSvg(*this, dx, dy, false);
  AppendSonsSvg(out, dx, dy);
}

void CBox_Txt::WriteSvg(std::string& out, int dx, int dy) {
  // Tested here as well as in CBox::WriteSvg, so that a hidden box does not leave an empty group
  // behind.
  if (bHidden) return;
  out += "<g>\n";
  // Writes the frame and then calls WriteSonsSvg, whose version for text boxes puts the text ahead
  // of the sons, all within this group.
  CBox::WriteSvg(out, dx, dy);
  out += "</g>\n";
}

void CBox_Txt::AppendSvg(std::string& out, int dx, int dy) {
  if (bHidden) return;
  out += "<g>\n";
  CBox::AppendSvg(out, dx, dy);
  out += "</g>\n";
}

void CBox_Txt::WriteSonsSvg(std::string& out, int dx, int dy) {
  if (szString.empty()) return;
  const bool vertical = Vertical();
  const BRect r{Rect.left + dx, Rect.top + dy, Rect.right + dx, Rect.bottom + dy};
  // The point lies on the edge that Anchor names for the same value, so the viewer aligns the text
  // from there and no text width has to be measured.
  int x = lHori == 0 ? r.left : lHori == 2 ? r.right : (r.left + r.right) / 2;
  int y = lVert == 0 ? r.top : lVert == 2 ? r.bottom : (r.top + r.bottom) / 2;
  const cFont font = FittedFont(szString, Font, vertical ? r.bottom - r.top : r.right - r.left,
                                vertical ? r.right - r.left : r.bottom - r.top, vertical, true);
  const int L = static_cast<int>(font.lfWeight * 0.005 - font.lfHeight), S = static_cast<int>(L * 0.5);
  int h = 0;
  const std::vector<GrouStr> lines = LayoutTextLines(szString, vertical ? r.bottom - r.top : r.right - r.left,
                                                     vertical ? r.right - r.left : r.bottom - r.top, L, S, vertical, true, &h);
  const int n = static_cast<int>(lines.size());
  if (vertical) {
    if (n > 1) x += h / 2 - L;
    y = (r.top + r.bottom) / 2;
  } else if (n > 1) {
    // Moves y from the block's middle to that of its first line: y 50, h 44, L 22 and weight 400
    // give 50 - 22 + 12 = 40, and the next line is at 62.
    y = static_cast<int>((y - h / 2) + (L + font.lfWeight * 0.005) * 0.5);
  }
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      // The first line sits directly in the text element and the others are spans nested in it, so
      // they inherit its font and fill. That is why the element is closed only after the loop.
      out += i == 0 ? "<text" : "<tspan";
      out += pf::Format(" x=\"%d\" y=\"%d\"", x, y);
      if (i == 0) {
        out += vertical ? " style=\"writing-mode: tb;text-anchor:" : " style=\"text-anchor:";
        out += std::string(Anchor(lHori)) + ";alignment-baseline:" + Anchor(lVert) + ";fill:rgb(" + Rgb(font.Color) + ")" +
               FontStyle(font) + "\">";
      } else {
        out += std::string(" style=\"text-anchor:") + Anchor(lHori) + ";alignment-baseline:" + Anchor(lVert) + "\">";
      }
      out += pf::EscapeMarkup(lines[static_cast<size_t>(i)].text);
      out += i == 0 ? "\n" : "</tspan>\n";
      // Vertical columns step to the left, horizontal lines downwards.
      if (vertical)
        x -= L;
      else
        y += L;
    }
    out += "</text>\n";
  }
  CBox::WriteSonsSvg(out, dx, dy);
}

void CBox_Txt::AppendSonsSvg(std::string& out, int dx, int dy) {
  // Unlike WriteSonsSvg, this form neither lays out nor fits the text: the whole string goes out
  // as one element in the box's own font, even when it is empty.
  const BRect r{Rect.left + dx, Rect.top + dy, Rect.right + dx, Rect.bottom + dy};
  const int x = lHori == 0 ? r.left : lHori == 2 ? r.right : (r.left + r.right) / 2;
  const int y = lVert == 0 ? r.top : lVert == 2 ? r.bottom : (r.top + r.bottom) / 2;
  out += pf::Format("<text x=\"%d\" y=\"%d\"", x, y);
  out += std::string(" style=\"text-anchor:") + Anchor(lHori) + ";alignment-baseline:" + Anchor(lVert) + ";fill:rgb(" +
         Rgb(Font.Color) + ")" + FontStyle(Font) + "\">" + pf::EscapeMarkup(szString) + "</text>\n";
  CBox::AppendSonsSvg(out, dx, dy);
}

void cConnLine::WriteSvg(std::string& out, int dx, int dy) {
  if (points.size() < 2) return;
  out += "<polyline  points=\"";
  for (auto [x, y] : points) out += pf::Format("%d,%d ", x + dx, y + dy);
  out += "\" style=\"fill:none;stroke:rgb(" + Rgb(Color) + ");stroke-width:" + std::to_string(iWidth) +
         PenSuffix(iPenStyle) + "\"/>\n";
}

// A line has no separate form for the two outputs, so both share one writer.
void cConnLine::AppendSvg(std::string& out, int dx, int dy) { WriteSvg(out, dx, dy); }
