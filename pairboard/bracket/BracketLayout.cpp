// Placement inside the sections: title, round headers and separators, match
// boxes in the section's growth direction and the connectors between them;
// and the interior of one match box.
#include <algorithm>
#include <cmath>

#include "matchedit/player.h"
#include "pairboard/Bracket.h"
#include "platform/format.h"

namespace {

// Height of a text strip: the absolute font height plus 2 plus a share for weight, truncated.
// Weight 400 and height -16 give 2 + 2 + 16 = 20; weight 700 gives 21.5, cut to 21.
int TextHeight(const cFont& f) { return static_cast<int>(f.lfWeight * 0.01 * 0.5 + 2 + std::abs(f.lfHeight)); }

// Removes the layout's own children (connectors, texts, headers), keeping the matches.
void ClearLayout(CElminBox* s) {
  // The layout functions append fresh children on each run, so the old ones must go first or they
  // would pile up. Matches and nested sections keep their order. Pointers held elsewhere to the
  // deleted headers are dead after this.
  std::vector<CObject*> keep;
  for (CObject* c : s->SonBox) {
    if (dynamic_cast<CDiskBox*>(c) || dynamic_cast<CElminBox*>(c)) {
      keep.push_back(c);
    } else {
      delete c;
    }
  }
  s->SonBox.swap(keep);
}

void AddTitle(CElminBox* s, int W, int h) {
  // The title covers the full width from the section's top edge, so the layouts start their match
  // area h below the border.
  auto* t = new CBox_Txt(s->objname);
  t->objname = "Box_txt";
  t->Font = s->TitleFont;
  t->Rect = BRect{0, 0, W, h};
  s->AddChild(t);
}

void AddHeader(CElminBox* s, RoundsMis* r, const BRect& rect, bool selectable) {
  // Each header is bound to its round through pRound. The layouts pass selectable as false when
  // the section has a single column, which clears the flags.
  auto* hd = new CRoundsBox(r->round, r->index);
  hd->Font = s->RoundStyle.Font;
  hd->pRound = r;
  hd->Rect = rect;
  if (!selectable) hd->flags = 0;
  s->AddChild(hd);
}

void AddSeparator(CElminBox* s, int x1, int y1, int x2, int y2) {
  auto* l = new cConnLine("RoundLine");
  l->Color = s->RoundStyle.LineColor;
  l->iPenStyle = 4;
  l->points = {{x1, y1}, {x2, y2}};
  s->AddChild(l);
}

void AddLine(CElminBox* s, std::vector<std::pair<int, int>> pts) {
  auto* l = new cConnLine("ConnLine");
  l->Color = s->Line.Color;
  // A negative width is raised to 0 before the cast, because as an unsigned value it would become
  // huge.
  l->iWidth = static_cast<unsigned>(std::max(0, s->Line.Width));
  l->points = std::move(pts);
  s->AddChild(l);
}

// The centres are in the section's own coordinates, so two matches can be compared only when they
// share a section.
int CenterY(const CDiskBox* d) { return (d->Rect.top + d->Rect.bottom) / 2; }
int CenterX(const CDiskBox* d) { return (d->Rect.left + d->Rect.right) / 2; }

// Winners' section growing across (Style 0 left to right, Style 1 right to left).
void LayoutAcross(CEliminateBox* s, bool rightToLeft) {
  // Rounds become columns, with the title above and a header strip of height g along the bottom.
  // First-round matches are spread evenly, and later ones are centred on their sources.
  const int W = s->Rect.right - s->Rect.left, H = s->Rect.bottom - s->Rect.top;
  const int bw = static_cast<int>(s->iWidth);
  const int h = TextHeight(s->TitleFont), g = TextHeight(s->RoundStyle.Font);
  const int innerW = W - 2 * bw, innerH = H - 2 * bw;
  const int areaTop = bw + h, areaBottom = bw + innerH - g;
  const double A = areaBottom - areaTop;
  const int n = s->RoundCount, N = s->playSum;
  // With at least two players N / 2 is 1 or more, which keeps the divisions below defined. A
  // section refused here gets no headers and no title.
  if (n <= 0 || N < 2) return;
  // The pitch counts 8 extra units because the last column needs no gap after it. With innerW 792
  // and 4 rounds, p is 200 and a column is 191 wide.
  const double p = (innerW + 8.0) / n;
  const int cw = rightToLeft ? static_cast<int>(p) - 9 : static_cast<int>(p - 9);
  // N / 2 matches share the height A. With A 480 and 32 players, a box is 480 / 16 - 2 = 28 high,
  // and the step from one to the next is 482 / 16 = 30.125.
  const int fh = static_cast<int>(A / (N / 2) - 2);
  const double fp = (A + 2) / (N / 2);
  double x = rightToLeft ? innerW : bw;
  for (int i = 0; i < n; ++i) {
    RoundsMis* r = s->RoundsList[static_cast<size_t>(i)];
    // Here xi is the left edge of the column, or its right edge when the section grows to the
    // left.
    const int xi = static_cast<int>(x);
    const BRect rect = rightToLeft ? BRect{xi - cw, H - g, xi, H} : BRect{xi, H - g, xi + cw, H};
    AddHeader(s, r, rect, n > 1);
    if (i != n - 1) {
      // The separator stands 4 beyond the column, in the gap where the connectors turn.
      const int sx = rightToLeft ? xi - cw - 4 : xi + cw + 4;
      AddSeparator(s, sx, h, sx, H);
    }
    x += rightToLeft ? -p : p;
  }
  // This starts one column before the first, since the first match differs from lastRound and
  // steps x by p at once.
  x = rightToLeft ? innerW - cw + p : bw - p;
  int lastRound = -1;
  double y = 0;
  // The matches must come grouped by round with earlier rounds first: a change of round moves to
  // the next column, and a later match reads the finished Rect of its sources.
  for (CDiskBox* d : s->Matches()) {
    d->TStyle = rightToLeft ? 1 : 0;
    if (d->Rounds != lastRound) {
      lastRound = d->Rounds;
      x += rightToLeft ? -p : p;
      y = bw + h;
    }
    const int left = static_cast<int>(x), right = left + cw;
    const int dRound = d->Rounds - s->StartRound;
    if (dRound == 0) {
      d->Rect = BRect{left, static_cast<int>(y), right, static_cast<int>(y) + fh};
      y += fp;
      continue;
    }
    // The divisor is an integer division, so the room grows in steps. With A 480 and 32 players,
    // the second round gets 480 / 8 - 2 = 58 and the third 480 / 5 - 2 = 94, which the next line
    // caps at 80.
    const double c = A / (N / (2 * dRound + 2)) - 2;
    const double height = fh >= c ? fh : std::min(c, 80.0);
    CDiskBox* a = d->pSource[0];
    CDiskBox* b = d->pSource[1];
    // Hidden sources still count for the position, so hiding a match does not shift its successor.
    // A match without sources falls back to y.
    const double m = a && b ? (CenterY(a) + CenterY(b)) / 2.0 : a ? CenterY(a) : b ? CenterY(b) : y;
    const int top = static_cast<int>(m - height / 2);
    // Seal is 1 only when both sources are visible. It selects the joined connector below and
    // later makes the match box reserve a margin on its incoming side.
    d->Seal = a && b && !a->bHidden && !b->bHidden ? 1 : 0;
    d->Rect = BRect{left, top, right, top + static_cast<int>(height)};
    const int mi = static_cast<int>(m);
    for (int k = 0; k < 2; ++k) {
      CDiskBox* src = d->pSource[k];
      if (!src || src->bHidden) continue;
      const int sy = CenterY(src);
      const int edge = rightToLeft ? src->Rect.left : src->Rect.right;
      const int out = rightToLeft ? edge - 4 : edge + 4;
      const int into = rightToLeft ? (d->Seal ? right : right - 1) : left;
      // A quarter of the height is the middle of one player slot, so a single connector ends at
      // the slot that its source feeds.
      const int q = static_cast<int>(height / 4);
      if (d->Seal) {
        std::vector<std::pair<int, int>> pts{{edge, sy}, {out, sy}, {out, mi}};
        // Both source lines meet at the midpoint, and only the first one carries on into the box,
        // so the shared stretch is drawn once.
        if (k == 0) pts.emplace_back(into, mi);
        AddLine(s, pts);
      } else {
        const int ty = k == 0 ? mi - q : mi + q;
        AddLine(s, {{edge, sy}, {out, sy}, {out, ty}, {into, ty}});
      }
    }
  }
  AddTitle(s, W, h);
}

// Winners' section growing along the height (Style 2 down, Style 3 up).
void LayoutDown(CEliminateBox* s, bool upwards) {
  // Rounds become rows, with their headers in a strip of width g along the right edge. The matches
  // of a row share the remaining width B.
  const int W = s->Rect.right - s->Rect.left, H = s->Rect.bottom - s->Rect.top;
  const int bw = static_cast<int>(s->iWidth);
  const int h = TextHeight(s->TitleFont), g = TextHeight(s->RoundStyle.Font);
  const int innerW = W - 2 * bw, innerH = H - 2 * bw;
  const int n = s->RoundCount, N = s->playSum;
  // The guard keeps n and N / 2 above zero for the divisions that follow.
  if (n <= 0 || N < 2) return;
  // With an inner height of 620, a title of 20 and 3 rounds, the pitch is 200 and a row is 191
  // high.
  const double p = static_cast<double>(innerH - h) / n;
  const int rowH = static_cast<int>(p) - 9;
  const double B = innerW - g;
  const int fw = static_cast<int>(B / (N / 2)) - 2;
  const double fp = (B + 2) / (N / 2);
  for (int i = 0; i < n; ++i) {
    // The match loop repeats this formula for its rows. The two must change together, or the
    // headers no longer stand beside their matches.
    const int y = upwards ? static_cast<int>(H - 3 * bw - rowH - i * p) : static_cast<int>(bw + h + 4 + i * p);
    AddHeader(s, s->RoundsList[static_cast<size_t>(i)], BRect{W - g, y, W, y + rowH}, n > 1);
    if (i != n - 1) {
      const int sy = upwards ? y - 4 : y + rowH + 4;
      AddSeparator(s, bw, sy, W - bw, sy);
    }
  }
  int lastRound = -1;
  double x = 0;
  int row = -1;
  for (CDiskBox* d : s->Matches()) {
    // TStyle 2 puts the number label at the top of the box and 3 at the bottom, so the label faces
    // the next round. These values do not equal the section's own Style.
    d->TStyle = upwards ? 2 : 3;
    if (d->Rounds != lastRound) {
      lastRound = d->Rounds;
      // Rows are counted by changes of round rather than taken from Rounds, so the first round
      // present gets row 0 whatever its number.
      ++row;
      x = bw;
    }
    const int top = upwards ? static_cast<int>(H - 3 * bw - rowH - row * p) : static_cast<int>(bw + h + 4 + row * p);
    const int dRound = d->Rounds - s->StartRound;
    if (dRound == 0) {
      d->Rect = BRect{static_cast<int>(x), top, static_cast<int>(x) + fw, top + rowH};
      x += fp;
      continue;
    }
    // Later rounds widen up to 320 but never below the first-round width. With B 800 and 16
    // players, fw is 98, the second round gets 798 / 4 - 2 = 197.5 and the third 397, capped to
    // 320.
    const double c = std::min((B - 2) / (N / (2 * dRound + 2)) - 2, 320.0);
    const double width = fw >= c ? fw : c;
    CDiskBox* a = d->pSource[0];
    CDiskBox* b = d->pSource[1];
    const double m = a && b ? (CenterX(a) + CenterX(b)) / 2.0 : a ? CenterX(a) : b ? CenterX(b) : x;
    const int left = static_cast<int>(m - width / 2);
    d->Seal = a && b && !a->bHidden && !b->bHidden ? 1 : 0;
    d->Rect = BRect{left, top, left + static_cast<int>(width), top + rowH};
    for (int k = 0; k < 2; ++k) {
      CDiskBox* src = d->pSource[k];
      if (!src || src->bHidden) continue;
      const int sx = CenterX(src);
      const int edge = upwards ? src->Rect.top : src->Rect.bottom;
      const int out = upwards ? edge - 4 : edge + 4;
      const int into = upwards ? d->Rect.bottom : d->Rect.top;
      // The line leaves the source at its centre, turns 4 beyond its edge and runs to the centre
      // of this match. Both sources end in the same point.
      AddLine(s, {{sx, edge}, {sx, out}, {static_cast<int>(m), out}, {static_cast<int>(m), into}});
    }
  }
  AddTitle(s, W, h);
}

// Style 4: the two halves grow towards the middle row, which holds the final.
void LayoutSymmetric(CEliminateBox* s) {
  // The n rounds take 2n - 1 rows. Each round but the last is split over two mirrored rows, and
  // the header strip runs along the right edge.
  const int W = s->Rect.right - s->Rect.left, H = s->Rect.bottom - s->Rect.top;
  const int bw = static_cast<int>(s->iWidth);
  const int h = TextHeight(s->TitleFont), g = TextHeight(s->RoundStyle.Font);
  const int innerW = W - 2 * bw, innerH = H - 2 * bw;
  const int n = s->RoundCount, N = s->playSum;
  if (n <= 0 || N < 2) return;
  const double A = innerH - h;
  // A single round has no halves to mirror, so its match stands centred at a third of the
  // available height, with its header at the same level.
  if (n == 1) {
    CDiskBox* d = s->Matches().front();
    d->TStyle = 0;
    const int w = static_cast<int>((innerW - g) / 2.0 - 8), ht = static_cast<int>(A / 3);
    const int top = bw + h + static_cast<int>((A - ht) / 2);
    d->Rect = BRect{(innerW - g - w) / 2 + bw, top, (innerW - g - w) / 2 + bw + w, top + ht};
    AddHeader(s, s->RoundsList[0], BRect{W - g, top, W, top + ht}, false);
    AddTitle(s, W, h);
    return;
  }
  // The last row needs no gap after it, hence the extra 4. Four rounds give 7 rows, numbered 0 to
  // 6.
  const double p = (innerH - h + 4.0) / (2 * n - 1);
  const int rowH = static_cast<int>(p) - 8;
  // The N / 2 first matches are divided over two halves, so each row holds N / 4 of them. The
  // lower bound of 1 covers fewer than four players.
  const double slot = (innerW - g + 2.0) / std::max(1, N / 4);
  auto rowTop = [&](int row) { return bw + h + static_cast<int>(row * p); };
  for (int i = 0; i < n; ++i) {
    RoundsMis* r = s->RoundsList[static_cast<size_t>(i)];
    if (i == n - 1) {
      AddHeader(s, r, BRect{W - g, rowTop(n - 1), W, rowTop(n - 1) + rowH}, true);
    } else {
      AddHeader(s, r, BRect{W - g, rowTop(i), W, rowTop(i) + rowH}, true);
      // The mirrored row of round i is 2n - 2 - i. With 4 rounds, round 1 uses rows 1 and 5, and
      // the last round row 3.
      AddHeader(s, r, BRect{W - g, rowTop(2 * n - 2 - i), W, rowTop(2 * n - 2 - i) + rowH}, true);
      AddSeparator(s, bw, rowTop(i) + rowH + 4, W - bw, rowTop(i) + rowH + 4);
      AddSeparator(s, bw, rowTop(2 * n - 2 - i) - 4, W - bw, rowTop(2 * n - 2 - i) - 4);
    }
  }
  for (RoundsMis* r : s->RoundsList) {
    const int i = r->index;
    int k = 0;
    // The first half of a round's chain goes to the upper rows and the rest to the lower, where kk
    // counts again from 0. Sources must be placed before their successors, so rounds are taken in
    // list order.
    for (CDiskBox* d = r->pFirst; d; d = d->pNextInRound, ++k) {
      const bool final = i == n - 1;
      const bool upper = final || k < r->count / 2;
      const int kk = upper ? k : k - r->count / 2;
      const int row = final ? n - 1 : upper ? i : 2 * n - 2 - i;
      // Upper boxes carry their label at the bottom and lower ones at the top, so both face the
      // middle row. The final uses the sideways form.
      d->TStyle = final ? 0 : upper ? 3 : 2;
      const int top = rowTop(row);
      if (i == 0) {
        const int left = bw + static_cast<int>(kk * slot);
        d->Rect = BRect{left, top, left + static_cast<int>(slot) - 2, top + rowH};
        continue;
      }
      CDiskBox* a = d->pSource[0];
      CDiskBox* b = d->pSource[1];
      // The final is centred in the area beside the headers whatever its sources. Other matches
      // follow their sources, hidden or not.
      const int m = final ? (innerW - g) / 2 + bw : a && b ? (CenterX(a) + CenterX(b)) / 2 : a ? CenterX(a) : b ? CenterX(b) : bw;
      // The width doubles with each round up to 320. A slot of 100 gives 198 in round 1, and 398
      // in round 2 becomes 320.
      const int width = std::min(static_cast<int>(slot) * (1 << i) - 2, 320);
      d->Rect = BRect{m - width / 2, top, m - width / 2 + width, top + rowH};
      d->Seal = a && b && !a->bHidden && !b->bHidden ? 1 : 0;
      for (int s2 = 0; s2 < 2; ++s2) {
        CDiskBox* src = d->pSource[s2];
        if (!src || src->bHidden) continue;
        // The source's position tells which side the line leaves from, because the final can be
        // reached from above and from below.
        const bool srcUpper = src->Rect.top < top;
        const int edge = srcUpper ? src->Rect.bottom : src->Rect.top;
        const int out = srcUpper ? edge + 4 : edge - 4;
        const int into = srcUpper ? d->Rect.top : d->Rect.bottom;
        if (final)
          AddLine(s, {{CenterX(src), edge}, {CenterX(src), (edge + into) / 2}, {d->Rect.left, (edge + into) / 2}});
        else
          AddLine(s, {{CenterX(src), edge}, {CenterX(src), out}, {m, out}, {m, into}});
      }
    }
  }
  AddTitle(s, W, h);
}

}  // namespace

void CEliminateBox::Relayout() {
  // Without rounds nothing is cleared, so the existing children stay as they are.
  if (RoundsList.empty()) return;
  ClearLayout(this);
  switch (Style) {
    case 0: LayoutAcross(this, false); break;
    case 1: LayoutAcross(this, true); break;
    case 2: LayoutDown(this, false); break;
    case 3: LayoutDown(this, true); break;
    case 4: LayoutSymmetric(this); break;
    default: break;  // no layout places a section in the remaining direction
  }
  // This must come last: a match box arranges its interior from the Rect, TStyle and Seal that the
  // section layout has just set.
  RelayoutChildren(this);
}

void CDefeatBox::Relayout() {
  if (RoundsList.empty()) return;
  ClearLayout(this);
  // Only the two sideways directions are laid out here. In others the matches keep their
  // rectangles and just refresh their interiors.
  if (Style != 0 && Style != 1) {
    RelayoutChildren(this);
    return;
  }
  const bool rtl = Style == 1;
  const int W = Rect.right - Rect.left, H = Rect.bottom - Rect.top;
  const int bw = static_cast<int>(iWidth);
  const int h = TextHeight(TitleFont), g = TextHeight(RoundStyle.Font);
  const int innerW = W - 2 * bw, innerH = H - 2 * bw;
  const double A = innerH - h - g;
  // When every match of the first round is hidden, that round gets no column and the section
  // starts with the second.
  bool firstPresent = false;
  for (CDiskBox* d = RoundsList.front()->pFirst; d; d = d->pNextInRound)
    if (!d->bHidden) firstPresent = true;
  const size_t firstIndex = firstPresent ? 0 : 1;
  const int columns = RoundCount - (firstPresent ? 0 : 1);
  if (columns <= 0 || firstIndex >= RoundsList.size()) {
    RelayoutChildren(this);
    return;
  }
  const double p = static_cast<double>(innerW) / columns;
  // With bw 2, an inner width of 600 and 3 columns, the left edges are 2, 202, 402, or 402, 202, 2
  // when growing to the left.
  auto colLeft = [&](int c) { return rtl ? static_cast<int>(bw + innerW - (c + 1) * p) : static_cast<int>(bw + c * p); };
  for (int c = 0; c < columns; ++c) {
    RoundsMis* r = RoundsList[firstIndex + static_cast<size_t>(c)];
    const int x = colLeft(c);
    AddHeader(this, r, BRect{x, H - g, x + static_cast<int>(p), H}, columns > 1);
    if (c != columns - 1) {
      const int sx = rtl ? x : x + static_cast<int>(p);
      AddSeparator(this, sx, h, sx, H);
    }
  }
  // The box height is settled in the first column and reused by the later ones, so column 0 must
  // be handled first.
  int bh = 0;
  for (int c = 0; c < columns; ++c) {
    RoundsMis* r = RoundsList[firstIndex + static_cast<size_t>(c)];
    // An empty round counts as one match to keep the divisions defined.
    const int k = std::max(1, r->count);
    double pitch;
    double y;
    if (c == 0) {
      const double off = firstPresent ? Offset : 0.0;
      // Boxes stand 4 apart, so k boxes lose k - 1 gaps, plus the Offset share when the first
      // round is shown. With A 400, 4 matches and the first round hidden, this gives (400 - 12) /
      // 4 = 97.
      bh = static_cast<int>((A - ((k + off) - 1) * 4) / k);
      if (firstPresent) {
        const double q = (bh - 4) * 0.25;
        // The first estimate of bh reserves a quarter of a box, and the height is then derived
        // again from the pitch. With A 396, 4 matches and Offset 0, bh goes from 96 to a pitch of
        // 94.25 and ends as 90.
        pitch = ((A + 4) - q) / (k + Offset);
        bh = static_cast<int>(pitch - 4);
      } else {
        pitch = A / k;
      }
      y = h;
    } else {
      pitch = A / k;
      // Boxes are centred in their pitch: a pitch of 200 with a height of 90 starts 55 below the
      // title.
      y = pitch * 0.5 - bh * 0.5 + h;
    }
    const int x = colLeft(c);
    // The start value lies far above the section, so the first box of a column is never pushed
    // down by it.
    int prevBottom = -1000000;
    for (CDiskBox* d = r->pFirst; d; d = d->pNextInRound) {
      d->TStyle = rtl ? 1 : 0;
      const int left = x + (c == 0 ? 0 : 4) * (rtl ? 0 : 1);
      const int right = x + static_cast<int>(p) - (c == columns - 1 ? 0 : 4);
      CDiskBox* a = d->pSource[0];
      CDiskBox* b = d->pSource[1];
      // Only visible sources in this same section count. Rectangles in another section have a
      // different origin, so no line could be drawn from them.
      const bool aHere = a && a->Section() == this && !a->bHidden;
      const bool bHere = b && b->Section() == this && !b->bHidden;
      int top;
      if (aHere && bHere) {
        const int m = (CenterY(a) + CenterY(b)) / 2;
        top = m - bh / 2;
        d->Seal = 1;
        const int edgeA = rtl ? a->Rect.left : a->Rect.right, edgeB = rtl ? b->Rect.left : b->Rect.right;
        const int outA = rtl ? edgeA - 4 : edgeA + 4;
        AddLine(this, {{edgeA, CenterY(a)}, {outA, CenterY(a)}, {outA, m}, {rtl ? right : left, m}});
        // Both sources share a column, so the second line reuses the turning point of the first
        // and stops at the midpoint.
        AddLine(this, {{edgeB, CenterY(b)}, {outA, CenterY(b)}, {outA, m}});
      } else if (aHere || bHere) {
        CDiskBox* src = aHere ? a : b;
        // With one source the match takes the same centre, which lets the connector be a single
        // straight line.
        top = CenterY(src) - bh / 2;
        const int edge = rtl ? src->Rect.left : src->Rect.right;
        AddLine(this, {{edge, CenterY(src)}, {rtl ? right : left, CenterY(src)}});
      } else {
        // A match without a source here takes its regular place, but at least 4 below the previous
        // box, which may have been moved by its sources.
        top = std::max(static_cast<int>(y), prevBottom + 4);
      }
      // The regular place advances for matches set by their sources too, so it stays tied to the
      // position in the round.
      y += pitch;
      d->Rect = BRect{left, top, right, top + bh};
      prevBottom = d->Rect.bottom;
    }
  }
  AddTitle(this, W, h);
  RelayoutChildren(this);
}

void CDoDefeatBox::Relayout() {
  // Both matches must exist, even though the repeat may be hidden.
  if (!pGrandFinal || !pRepeat) return;
  ClearLayout(this);
  const int W = Rect.right - Rect.left, H = Rect.bottom - Rect.top;
  const int bw = static_cast<int>(iWidth);
  const int h = TextHeight(TitleFont), g = TextHeight(RoundStyle.Font);
  const int innerW = W - 2 * bw, innerH = H - 2 * bw;
  const int A = innerH - h - g;
  const int columns = pRepeat->bHidden ? 1 : 2;
  // The border width also serves as the gap between the columns. With an inner width of 400 and bw
  // 4, each column is 196 wide, starting at 4 and 204, with the separator at 202.
  const int cw = columns == 2 ? innerW / 2 - bw : innerW;
  int x = bw;
  CDiskBox* matches[2] = {pGrandFinal, pRepeat};
  for (int c = 0; c < columns; ++c) {
    AddHeader(this, RoundsList[static_cast<size_t>(c)], BRect{x, H - g, x + cw, H}, false);
    matches[c]->Rect = BRect{x, bw + h, x + cw, bw + h + A};
    if (c == 0 && columns == 2) AddSeparator(this, x + cw + bw / 2, h, x + cw + bw / 2, H);
    x += cw + bw;
  }
  AddTitle(this, W, h);
  RelayoutChildren(this);
}

void RelayoutChildren(CBox* box) {
  // A page passes the call to its sections and these pass it to their matches, so one call
  // refreshes the tree below. Other kinds of children are skipped.
  if (!box) return;
  for (CBox* c : box->BoxChildren()) {
    if (auto* d = dynamic_cast<CDiskBox*>(c)) d->Relayout();
    else if (auto* s = dynamic_cast<CElminBox*>(c)) s->Relayout();
  }
}

// ---- one match box ----

void CDiskBox::Relayout() {
  // The lines are rebuilt below, so the old ones are deleted first. The two slots and the number
  // label survive and are only moved and restyled.
  std::vector<CObject*> keep;
  for (CObject* c : SonBox) {
    if (dynamic_cast<cConnLine*>(c))
      delete c;
    else
      keep.push_back(c);
  }
  SonBox.swap(keep);
  CElminBox* s = Section();
  if (s) {
    // Results 0 and 3 promote slot 0, and 1 and 2 promote slot 1. Results 2 and 3 also grey the
    // other slot, and 4 greys both and promotes neither.
    const bool promoted0 = Result == 0 || Result == 3, promoted1 = Result == 1 || Result == 2;
    const bool grey0 = Result == 2 || Result == 4, grey1 = Result == 3 || Result == 4;
    const bool promoted[2] = {promoted0, promoted1}, grey[2] = {grey0, grey1};
    for (int i = 0; i < 2; ++i) {
      CBox_Txt* t = Slot(i);
      t->Font = promoted[i] ? s->playStyle.promotionFont : s->playStyle.Font;
      t->BkColor = grey[i] ? 12566463u : 16777215u;
      t->iHatch = grey[i] ? 3 : 0;
      t->iWidth = static_cast<unsigned>(std::max(0, s->playStyle.LineWidth));
      t->Color = s->playStyle.LineColor;
    }
  }
  for (int i = 0; i < 2; ++i) {
    CBox_Txt* t = Slot(i);
    // An empty slot shows its placeholder label only if the section asks for codes. A match
    // outside any section shows it as well.
    if (players[i])
      t->szString = players[i]->name;
    else if (!s || s->isShowBsCode)
      t->szString = labels[1 + i];
    else
      t->szString.clear();
  }
  // This has to precede the geometry, where a hidden label gives its width back to the slots.
  if (pLoseTo && pLoseTo->Bepeat) Thtx->bHidden = Result == 0 ? 0 : 1;
  if (!players[0] || !players[1]) {
    if (bFinal)
      ;  // a final keeps what its result put there
    else
      Thtx->szString = (!s || s->isShowBsCode) ? labels[0] : std::string();
  } else if (!bFinal) {
    Thtx->szString = std::to_string(on);
  }
  if (s) {
    Thtx->Font = s->ThStyle.Font;
    Thtx->iWidth = static_cast<unsigned>(std::max(0, s->ThStyle.LineWidth));
    Thtx->Color = s->ThStyle.LineColor;
  }
  // The texts and fonts above are kept current even for a hidden match, but it needs no rectangles
  // or lines.
  if (bHidden) return;
  const int w = Rect.right - Rect.left, t = Rect.bottom - Rect.top;
  const bool labelShown = !Thtx->bHidden;
  auto line = [this](std::vector<std::pair<int, int>> pts) {
    auto* l = new cConnLine("ConnLine");
    l->points = std::move(pts);
    AddChild(l);
  };
  const int fh = std::abs(Thtx->Font.lfHeight);
  // A UTF-8 Chinese character takes three bytes, so longer strings are measured in thirds. "12"
  // counts as 2, "100" as 1 and two Chinese characters as 2.
  const int len = static_cast<int>(Thtx->szString.size() >= 3 ? Thtx->szString.size() / 3 : Thtx->szString.size());
  switch (TStyle) {
    case 0:
    case 1: {
      // A length of 1 is doubled, so at font height 12 both "7" and "12" get a label 24 wide.
      int a = fh * std::max(1, len) * (len == 1 ? 2 : 1);
      a = std::min(a, (w + (Seal ? 0 : 4) - 4) / 2);
      if (!labelShown) a = 0;
      // With w 200, a label of 24 and Seal set, the slots are 171 wide. In TStyle 0 they run from
      // 4 to 175, leaving 4 on the incoming side and 1 before the label.
      const int slotW = Seal ? w - a - 5 : w - a - 1;
      const int x0 = TStyle == 0 ? (Seal ? 4 : 0) : a + 1;
      playtx_0->Rect = BRect{x0, 0, x0 + slotW, t / 2 - 1};
      playtx_1->Rect = BRect{x0, t / 2 + 1, x0 + slotW, t};
      const int lh = (t - 6) / 2;
      const int lx = TStyle == 0 ? w - a : 0;
      Thtx->Rect = BRect{lx, (t - lh) / 2, lx + a, (t - lh) / 2 + lh};
      const int side = TStyle == 0 ? x0 + slotW : x0;
      const int mid = TStyle == 0 ? lx + a / 2 : a / 2;
      if (labelShown) {
        line({{side, t / 4}, {mid, t / 4}, {mid, Thtx->Rect.top}});
        line({{side, 3 * t / 4}, {mid, 3 * t / 4}, {mid, Thtx->Rect.bottom}});
        if (Seal) {
          const int opp = TStyle == 0 ? 1 : w - 2;
          // The incoming connector of a sealed match ends at the middle of the box, so this
          // bracket carries it to both slots.
          line({{x0, t / 4}, {opp, t / 4}, {opp, 3 * t / 4}, {x0, 3 * t / 4}});
        }
      } else {
        // Without a label the bracket closes the slots directly, and the clamp keeps it inside the
        // box.
        const int edge = TStyle == 0 ? std::min(w - 1, side + 2) : std::max(0, side - 2);
        line({{side, t / 4}, {edge, t / 4}, {edge, 3 * t / 4}, {side, 3 * t / 4}});
      }
      break;
    }
    case 2:
    case 3: {
      const int b = std::min(2 * fh + 4, (t - 4) / 2);
      const int lw = Thtx->szString.empty() ? w / 4 - 4 : std::min(fh * std::max(1, len), w / 2 - 4);
      const bool top = TStyle == 2;
      const int slotTop = top ? b : (Seal ? 4 : 0);
      const int slotBottom = top ? (Seal ? t - 4 : t + 4) : t - b;
      // An unsealed box has a slotBottom of t + 4, which the minimum brings back to t, so the
      // slots fill it to the edge.
      playtx_0->Rect = BRect{0, slotTop, w / 2 - 1, std::min(slotBottom, t)};
      playtx_1->Rect = BRect{w / 2, slotTop, w, std::min(slotBottom, t)};
      const int ly = top ? 0 : t - b;
      Thtx->Rect = BRect{(w - lw) / 2, ly, (w - lw) / 2 + lw, ly + b};
      const int c0 = w / 4, c1 = 3 * w / 4;
      const int my = ly + b / 2;
      const int edgeY = top ? slotTop : playtx_0->Rect.bottom;
      if (labelShown) {
        line({{c0, edgeY}, {c0, my}, {Thtx->Rect.left, my}});
        line({{c1, edgeY}, {c1, my}, {Thtx->Rect.right, my}});
      } else {
        line({{c0, edgeY}, {c0, my}, {c1, my}, {c1, edgeY}});
      }
      break;
    }
    case 4: {
      // Taller boxes give some height to the middle label. At t 50 the bands are 14 and the label
      // gets 22; at t 30 all three get 10.
      const int bandH = t / 3 > 11 ? (t - 8) / 3 : t / 3;
      playtx_0->Rect = BRect{4, 0, w - 4, bandH};
      playtx_1->Rect = BRect{4, t - bandH, w - 4, t};
      const int lw = (w - 8) / 3;
      Thtx->Rect = BRect{(w - lw) / 2, bandH, (w - lw) / 2 + lw, t - bandH};
      break;
    }
    default:
      break;
  }
}

// ---- moving and resizing ----

bool CBox::DragBox(int handle, int x, int y, bool apply) {
  // Handle 1 moves the box by the offset (x, y), and 2 to 9 resize it, clockwise from the left
  // edge. The result tells whether the rectangle would change, so a call with apply false is a
  // trial run.
  if (!pParent || handle < 1 || handle > 9) return false;
  const int pw = pParent->Rect.right - pParent->Rect.left, ph = pParent->Rect.bottom - pParent->Rect.top;
  BRect r = Rect;
  if (handle == 1) {
    int ox = x, oy = y;
    // At most one side is corrected per call. A move that would still cross another side is
    // refused by the check below.
    if (r.left + ox < 0) ox = -r.left;
    else if (r.top + oy < 0) oy = -r.top;
    else if (r.right + ox > pw) ox = pw - r.right;
    else if (r.bottom + oy > ph) oy = ph - r.bottom;
    r = BRect{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
    if (r.left < 0 || r.top < 0 || r.right > pw || r.bottom > ph) return false;
  } else {
    // (x, y) is where the dragged edge or corner now lies, in absolute terms.
    const int rx = x - (rcAbs.left - Rect.left), ry = y - (rcAbs.top - Rect.top);
    // An edge that would pass its opposite or leave the parent stays where it was, so a size never
    // drops to zero. At a corner the two edges are judged separately.
    auto setLeft = [&] { if (rx < r.right && rx >= 0) r.left = rx; };
    auto setRight = [&] { if (rx > r.left && rx <= pw) r.right = rx; };
    auto setTop = [&] { if (ry < r.bottom && ry >= 0) r.top = ry; };
    auto setBottom = [&] { if (ry > r.top && ry <= ph) r.bottom = ry; };
    switch (handle) {
      case 2: setLeft(); break;
      case 3: setLeft(); setTop(); break;
      case 4: setTop(); break;
      case 5: setRight(); setTop(); break;
      case 6: setRight(); break;
      case 7: setRight(); setBottom(); break;
      case 8: setBottom(); break;
      case 9: setLeft(); setBottom(); break;
      default: break;
    }
  }
  if (r.left == Rect.left && r.top == Rect.top && r.right == Rect.right && r.bottom == Rect.bottom) return false;
  if (apply) {
    // The distance between absolute and relative position must be taken before Rect is
    // overwritten.
    const int dx = rcAbs.left - Rect.left, dy = rcAbs.top - Rect.top;
    Rect = r;
    rcAbs = BRect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    // A plain move keeps the size and therefore the interior. After a resize the content is laid
    // out before the parent measures it.
    if (handle != 1) {
      if (auto* d = dynamic_cast<CDiskBox*>(this)) d->Relayout();
      else if (auto* s = dynamic_cast<CElminBox*>(this)) s->Relayout();
      pParent->MeasureContent();
    }
  }
  return true;
}

bool CPageBox::SetOrientation(short orientation) {
  if (orientation == dmOrientation || (orientation != 1 && orientation != 2)) return false;
  // Turning the page swaps its sides, so the new width is the old height.
  const int nw = Rect.bottom - Rect.top, nh = Rect.right - Rect.left;
  bool moved = false;
  for (CBox* c : BoxChildren()) {
    BRect r = c->Rect;
    // Boxes are shrunk to the new page before they are shifted, which keeps the shifts below from
    // producing a negative origin.
    const int w = std::min(r.right - r.left, nw), h = std::min(r.bottom - r.top, nh);
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    r.right = r.left + w;
    r.bottom = r.top + h;
    if (r.right > nw) {
      r.left = nw - w;
      r.right = nw;
    }
    if (r.bottom > nh) {
      // On a page turned from 800 by 1100 to 1100 by 800, a box 200 high at top 1000 moves up to
      // 600.
      r.top = nh - h;
      r.bottom = nh;
    }
    if (r.left != c->Rect.left || r.top != c->Rect.top || r.right != c->Rect.right || r.bottom != c->Rect.bottom) {
      c->Rect = r;
      moved = true;
    }
  }
  Rect = BRect{Rect.left, Rect.top, Rect.left + nw, Rect.top + nh};
  if (moved) RelayoutChildren(this);
  dmOrientation = orientation;
  return true;
}
