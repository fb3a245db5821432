// Composing desks as drawing steps, playing the steps, and painting the view.
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>

#include "pairboard/ArrangPlay.h"
#include "platform/format.h"

namespace {

const char* kFontFamily = "WenQuanYi Micro Hei";
constexpr QRgb kShadow = 0xC0000000;

// The centred widths one board keeps at most.
constexpr std::size_t kMostCentredWidths = 8192;

// How a desk's picture is drawn.
void SetDeskHints(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont BoxFont(int px) {
  QFont f(kFontFamily);
  f.setPixelSize(std::max(1, px));
  return f;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

DrawStep ImageStep(const std::string& name, const QImage& img, QRect src, QRect dst) {
  DrawStep s;
  s.kind = DrawStep::Image;
  s.name = name;
  s.image = img;
  s.src = src;
  s.dst = dst;
  return s;
}

// The piece image of a played round by seat and float mark.
const char* PieceImage(bool firstSeat, int move, int style) {
  const bool white = (style == 2) == firstSeat;
  if (move == 1) return white ? "UpWhiteChess.png" : "UpBlackChess.png";
  if (move == 2) return white ? "DnWhiteChess.png" : "DnBlackChess.png";
  return white ? "WhiteChess.png" : "BlackChess.png";
}

// Whether a part of a picture has any pixel that is not wholly transparent.
bool ShowsAnything(const QImage& img, const QRect& part) {
  if (!img.hasAlphaChannel()) return true;
  const QRect in = part & img.rect();
  if (in != part) return true;
  const QImage argb = img.copy(in).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x)
      if (qAlpha(line[x]) != 0) return true;
  }
  return false;
}

}  // namespace

DeskItem::~DeskItem() { FreeChain(d.head, d.tail); }

diskplaer* DeskItem::Seat(int i) const {
  diskplaer* l = d.head;
  for (; l && i > 0; --i) l = l->next;
  return i == 0 ? l : nullptr;
}

player* DeskItem::SeatPlayer(int i) const {
  diskplaer* l = Seat(i);
  return l ? l->pPlayer : nullptr;
}

int DeskItem::SeatCount() const {
  int n = 0;
  for (diskplaer* l = d.head; l; l = l->next) ++n;
  return n;
}

void CArrangPlay::DrawTextBox(std::vector<DrawStep>& out, const std::string& text, const TextBox& box,
                              bool highlight) const {
  DrawStep s;
  s.kind = DrawStep::Text;
  s.name = text;
  s.fontPx = box.FontSize;
  s.color = box.color;
  s.highlight = highlight;
  s.halo = highlight ? box.Bkcolor : kShadow;
  s.align = box.Snip;
  int left = box.left;
  if (box.Snip == 2) {
    // Centred by the width of the drawn outline, as the outline would be
    // measured by the drawing library.
    std::string key = std::to_string(box.FontSize);
    key += ' ';
    key += text;
    auto found = centredWidths_.find(key);
    if (found == centredWidths_.end()) {
      // The texts of one board are few (numbers, names): the widths are
      // kept until there are more than a large field would show.
      if (centredWidths_.size() >= kMostCentredWidths) centredWidths_.clear();
      QPainterPath path;
      path.addText(0, 0, BoxFont(box.FontSize), QString::fromStdString(text));
      found = centredWidths_.emplace(std::move(key), static_cast<int>(path.boundingRect().width())).first;
    }
    left += (box.Width() - found->second) / 2;
  }
  s.dst = QRect(left, box.top, box.Width(), box.Height());
  out.push_back(std::move(s));
}

void CArrangPlay::DrawImageBox(std::vector<DrawStep>& out, const ImageBox& box, bool firstFrame) const {
  if (box.image.isNull()) return;
  const int half = box.image.width() / 2;
  const int h = box.image.height();
  if (firstFrame) {
    out.push_back(ImageStep(BaseName(box.path), box.image, QRect(0, 0, half, h),
                            QRect(box.x, box.y, box.width, box.height)));
    return;
  }
  const QRect at(box.x - 2, box.y - 2, box.width + 2, box.height + 2);
  if (box.grownFrom != box.image.cacheKey() || box.grown.size() != at.size()) {
    // Scaled once as a desk's steps would scale it: the same picture drawn
    // over a desk, whole at whole pixels, gives the same pixels.
    box.grown = QImage(at.size(), QImage::Format_ARGB32_Premultiplied);
    box.grown.fill(Qt::transparent);
    QPainter p(&box.grown);
    SetDeskHints(p);
    p.drawImage(QRect(QPoint(0, 0), at.size()), box.image, QRect(half, 0, half, h));
    p.end();
    box.grownFrom = box.image.cacheKey();
  }
  out.push_back(ImageStep(BaseName(box.path), box.grown, QRect(), at));
}

void CArrangPlay::DrawDealStrip(std::vector<DrawStep>& out, const DealStrip& strip, unsigned bits,
                                int count) const {
  if (!strip.bShow || count <= 0) return;
  const int w = strip.right - strip.left;
  const int h = strip.bottom - strip.top;
  int cell = w / count;
  int perRow = count;
  int rowCount = 1;
  if (cell <= 11) {
    perRow = w / 12;
    // A strip narrower than one cell has no room for any.
    if (perRow <= 0) return;
    rowCount = (count + perRow - 1) / perRow;
    cell = w / perRow;
  }
  cell = std::min(cell, 21);
  const int rowH = h / rowCount;
  for (int k = 0; k < count; ++k) {
    DrawStep s;
    s.kind = DrawStep::Fill;
    s.dst = QRect(strip.left + (k % perRow) * cell, strip.top + (k / perRow) * rowH, cell - 3, rowH - 2);
    s.color = (k < 32 && (bits >> k) & 1u) ? strip.color : strip.Bkcolor;
    out.push_back(s);
  }
}

void CArrangPlay::PlaySteps(QPainter& p, const std::vector<DrawStep>& steps) {
  SetDeskHints(p);
  int fontPx = -1;
  for (const DrawStep& s : steps) {
    switch (s.kind) {
      case DrawStep::Image:
        // Smoothing is asked for only where a picture is scaled: drawn
        // whole at whole pixels it gives the same pixels, at many times the
        // cost of a plain copy.
        p.setRenderHint(QPainter::SmoothPixmapTransform,
                        (s.src.isNull() ? s.image.size() : s.src.size()) != s.dst.size());
        if (s.src.isNull()) p.drawImage(s.dst, s.image);
        else p.drawImage(s.dst, s.image, s.src);
        break;
      case DrawStep::Fill:
        p.fillRect(s.dst, QColor::fromRgba(s.color));
        break;
      case DrawStep::Circle:
        p.setPen(QPen(QColor::fromRgba(s.color), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(s.dst);
        break;
      case DrawStep::Text: {
        if (s.fontPx != fontPx) {
          fontPx = s.fontPx;
          p.setFont(BoxFont(fontPx));
        }
        const int flags = Qt::TextDontClip | Qt::AlignTop | (s.align == 1 ? Qt::AlignRight : Qt::AlignLeft);
        const QString text = QString::fromStdString(s.name);
        p.setPen(QColor::fromRgba(s.halo));
        if (s.highlight) {
          for (QPoint d : {QPoint(1, 1), QPoint(-1, -1), QPoint(-1, 1), QPoint(1, -1)})
            p.drawText(s.dst.translated(d), flags, text);
        } else {
          p.drawText(s.dst.translated(1, 1), flags, text);
        }
        p.setPen(QColor::fromRgba(s.color));
        p.drawText(s.dst, flags, text);
        break;
      }
    }
  }
}

void CArrangPlay::ComposeSeat(DeskItem* desk, int i, std::vector<DrawStep>& out) {
  const SeatLayout& l = seats[static_cast<size_t>(i)];
  const fGroup* g = Group();
  const unsigned short st = desk->state;
  const bool deskHovered = st & DESK_HOVERED;
  const bool seatHovered = deskHovered && ((st & DESK_HOVSEAT_MASK) >> 8) == i + 1;
  const int part = st & DESK_PART_MASK;
  player* p = desk->SeatPlayer(i);
  if (!p) {
    if (g && g->ToopType == 0) DrawImageBox(out, l.ImagBox, !seatHovered);
    return;
  }
  const Rival* cur = p->CurRival;
  const short bp = g ? g->BpType : 0;
  const short kind = g ? g->ToopType : 0;

  DrawTextBox(out, pf::Format("%g", cur ? double(cur->integral) : 0.0), l.Integral, seatHovered);

  std::string label;
  if (bp == 5) label = TeamLabel(p);
  if (label.empty()) label = pf::Format("%d", p->number);
  DrawTextBox(out, label, l.Number, false);

  std::string name = p->name;
  if (bp == 6 || kind == 2) {
    int n = 0;
    for (diskplaer* m = p->MemberHead; m && n < 2; m = m->next, ++n)
      if (m->pPlayer) name += "\n" + m->pPlayer->name;
  }
  DrawTextBox(out, name, l.Name, false);

  if (!(kind == 1 && bp != 5)) {
    DrawTextBox(out, p->troop, l.Troop, false);
    if (!p->RRating.empty()) DrawTextBox(out, p->RRating, l.Level, false);
  }

  if ((kind != 1 && kind != 2) || (kind == 2 && bp == 6) || bp == 5) {
    const QRect inset(l.ImagBox.x + 3, l.ImagBox.y + 3, l.ImagBox.width - 6, l.ImagBox.height - 6);
    if (p->photo.nSize > 0 && p->photo.pData) {
      QImage photo;
      if (photo.loadFromData(p->photo.pData, static_cast<int>(p->photo.nSize)))
        out.push_back(ImageStep("photo", photo, QRect(), inset));
    } else if (const SkinImage* s = Fixed(p->sex ? "Male.png" : "Female.png")) {
      out.push_back(ImageStep(s->name, s->image, QRect(0, 0, 50, 50), inset));
    }
    DrawImageBox(out, l.ImagBox, !seatHovered);
  }

  // History of the rounds up to the current one.
  const int style = g ? g->bXhIco : 0;
  if (l.Order.Width() > 0) {
    int x = l.Order.left, y = l.Order.top;
    auto place = [&]() {
      if (x - l.Order.left + 8 > l.Order.Width()) {
        x = l.Order.left;
        y += 8;
      }
      return QRect(x, y, 8, 8);
    };
    const SkinImage* updn = Fixed("UpDn.png");
    const int curBout = pData ? pData->CurBout : 0;
    for (const Rival* r = p->RivalHead; r && r->Bout <= curBout; r = r->next) {
      if (r->Seat <= 0) continue;
      if (r->rival == 1) {
        const QRect at = place();
        if (r->move == 2) {
          if (updn) out.push_back(ImageStep(updn->name, updn->image, QRect(8, 0, 8, 8), at));
        } else {
          DrawStep c;
          c.kind = DrawStep::Circle;
          c.dst = QRect(at.x(), at.y(), 7, 7);
          c.color = 0xFFFFFF80;
          out.push_back(c);
        }
        x += 8;
        continue;
      }
      if (style == 3) {
        if (r->move != 1 && r->move != 2) continue;
        const QRect at = place();
        if (updn) out.push_back(ImageStep(updn->name, updn->image, QRect(r->move == 1 ? 0 : 8, 0, 8, 8), at));
        x += 8;
        continue;
      }
      const QRect at = place();
      const int frame = style == 2 ? 0 : style;
      if (const SkinImage* piece = Fixed(PieceImage(r->order == 0, r->move, style)))
        out.push_back(ImageStep(piece->name, piece->image, QRect(frame * 8, 0, 8, 8), at));
      x += 8;
    }
  }

  if (cur) {
    const char* icon = nullptr;
    switch (cur->result) {
      case 1: icon = "Success.png"; break;
      case 2: icon = "Lost.png"; break;
      case 3: icon = "Deuce.png"; break;
      case 4: icon = "exit.png"; break;
      case 6: icon = "exit1.png"; break;
      default: break;
    }
    if (icon)
      if (const SkinImage* s = Fixed(icon)) out.push_back(ImageStep(s->name, s->image, QRect(), l.Score.ToQRect()));
  }

  // Colour balance: earlier rounds plus this one.
  int balance = p->ColorBalance;
  if (cur && cur->rival != 1) balance += cur->order == 0 ? 1 : -1;
  if (balance != 0) {
    const SkinImage* xh = Fixed("xhsum.png");
    const int fx = balance < 0 ? (style == 2 ? 0 : style * 28 + 14) : (style == 2 ? 14 : style * 28);
    if (xh) out.push_back(ImageStep(xh->name, xh->image, QRect(fx, 0, 14, 14), l.Series.ToQRect()));
    const std::string n = pf::Format("%d", std::abs(balance));
    if (balance < 0) {
      if (style == 0) DrawTextBox(out, n, l.SeriesDh, false);
      else if (style == 1) {
        TextBox white = l.SeriesDh;
        white.color = 0xFFFFFFFF;
        DrawTextBox(out, n, white, false);
      } else if (style == 2) DrawTextBox(out, n, l.SeriesDx, false);
    } else {
      if (style == 0 || style == 1) DrawTextBox(out, n, l.SeriesDx, false);
      else if (style == 2) DrawTextBox(out, n, l.SeriesDh, false);
    }
  }

  if (deskHovered && seatHovered && CanEdit()) {
    if (!SitOutDesk(desk)) {
      DrawImageBox(out, l.Victory, part != 1);
      DrawImageBox(out, l.Fail, part != 2);
    }
    DrawImageBox(out, l.Edit, part != 3);
  }
}

void CArrangPlay::DrawDesk(DeskItem* desk) {
  if (!desk) return;
  std::vector<DrawStep>& out = desk->steps;
  out.clear();
  const unsigned short st = desk->state;
  const bool isSelected = st & DESK_SELECTED;
  DrawImageBox(out, deskBox, isSelected);
  if (desk->d.bRepeat)
    if (const SkinImage* w = Fixed("Warn.png")) out.push_back(ImageStep(w->name, w->image, w->src, warnRect));
  DrawTextBox(out, pf::Format("%d", desk->d.number), DeskNumber, isSelected);

  const fGroup* g = Group();
  if (g && g->BpType == 6 && dealStrip.bShow && pData) {
    player* p1 = desk->SeatPlayer(0);
    if (p1 && p1->CurRival) {
      // The games are read into a record of our own: drawing changes no
      // entrant's record.
      const int count = g->Match.pkScore + 1;
      Rival games;
      games.id = p1->CurRival->id;
      pData->LoadRivalScore(&games, static_cast<unsigned short>(count));
      unsigned mask = 0;
      int k = 0;
      for (const RivalScore* s : games.Games) {
        if (s->result && k < 32) mask |= 1u << k;
        ++k;
      }
      DrawDealStrip(out, dealStrip, mask, count);
    }
  }

  for (int i = 0; i < static_cast<int>(seats.size()); ++i) ComposeSeat(desk, i, out);

  // The pair sitting out a card round plays no deal: no "=" (results)
  // button at its desk.
  if ((st & DESK_HOVERED) && CanEdit() && !SitOutDesk(desk))
    DrawImageBox(out, drawButton, (st & DESK_PART_MASK) != 5);

  desk->image = QImage(deskWidth, deskHeight, QImage::Format_ARGB32_Premultiplied);
  desk->image.fill(Qt::transparent);
  QPainter painter(&desk->image);
  PlaySteps(painter, out);
  desk->composed = true;
  desk->layered = false;
}

void CArrangPlay::ForgetDesk(DeskItem* desk) {
  if (!desk) return;
  desk->image = QImage();
  desk->steps.clear();
  desk->steps.shrink_to_fit();
  desk->composed = false;
  desk->layered = false;
}

void CArrangPlay::RedrawAll() {
  for (DeskItem* d = first; d; d = d->d.next) ForgetDesk(d);
}

bool CArrangPlay::InView(const DeskItem* d) const {
  return d && d->bottom > scrollY && d->top < scrollY + client.height();
}

int CArrangPlay::ComposedCount() const {
  int n = 0;
  for (DeskItem* d = first; d; d = d->d.next) n += d->composed ? 1 : 0;
  return n;
}

void CArrangPlay::RenderDeskLayer() {
  const QSize size(std::max(1, client.width()), std::max(1, client.height()));
  // Pictures of desks within a client height of the visible part are kept,
  // so that scrolling a little composes nothing again.
  const int h = client.height();
  const int keepTop = scrollY - h, keepBottom = scrollY + 2 * h;
  // A layer changed by anything else is taken again whole by the picture.
  if (deskLayer.cacheKey() != layerKey_) layerWhole_ = true;
  inView_.clear();
  for (DeskItem* d = first; d; d = d->d.next) {
    if (InView(d)) {
      if (!d->composed) DrawDesk(d);
      inView_.push_back(Layered{d, QRect(QPoint(d->left, d->top - scrollY), d->image.size())});
    } else if (d->composed && (d->bottom <= keepTop || d->top >= keepBottom)) {
      ForgetDesk(d);
    }
  }
  if (deskLayer.size() != size || layeredScrollY_ != scrollY || inView_ != layered_) {
    if (deskLayer.size() != size) deskLayer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    deskLayer.fill(Qt::transparent);
    layerWhole_ = true;
    QPainter p(&deskLayer);
    for (const Layered& x : inView_) {
      p.drawImage(x.at.topLeft(), x.desk->image);
      x.desk->layered = true;
    }
  } else {
    // The same desks at the same places: where a desk was composed again,
    // its old and new picture's place is cleared and every desk over it
    // drawn again in list order, as a whole layer would have it.
    QPainter p(&deskLayer);
    for (size_t i = 0; i < inView_.size(); ++i) {
      DeskItem* d = inView_[i].desk;
      if (d->layered) continue;
      const QRect area = inView_[i].at.united(layered_[i].at);
      layerChanged_ += area;
      p.setClipRect(area);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.fillRect(area, Qt::transparent);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      for (const Layered& x : inView_)
        if (x.at.intersects(area)) p.drawImage(x.at.topLeft(), x.desk->image);
      d->layered = true;
    }
  }
  layered_.swap(inView_);
  layeredScrollY_ = scrollY;
  layerKey_ = deskLayer.cacheKey();
}

void CArrangPlay::ComposeView(QPainter& p, const QRect& area) {
  if (!background.isNull() && !background.hasAlphaChannel()) {
    // Scaled once for the view's size: the same pixels as scaling it at
    // every paint.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (scaledSize_ != area.size() || scaledBackground_.devicePixelRatio() != ratio ||
        scaledFrom_ != background.cacheKey()) {
      scaledBackground_ = QImage(area.size() * ratio, QImage::Format_RGB32);
      scaledBackground_.setDevicePixelRatio(ratio);
      QPainter s(&scaledBackground_);
      s.setRenderHint(QPainter::Antialiasing);
      s.drawImage(area, background);
      scaledSize_ = area.size();
      scaledFrom_ = background.cacheKey();
    }
    p.drawImage(0, 0, scaledBackground_);
  } else if (!background.isNull()) {
    p.drawImage(area, background);
  } else {
    QLinearGradient grad(0, 0, 0, area.height());
    grad.setColorAt(0, QColor::fromRgba(0xFF2597B4));
    grad.setColorAt(1, QColor::fromRgba(0xFF0000B4));
    p.fillRect(area, grad);
  }
  if (!deskLayer.isNull()) p.drawImage(0, 0, deskLayer);
  if (frameImage.isNull()) return;
  // Nine parts: corners as they are, edges stretched along, centre both ways.
  const int iw = frameImage.width(), ih = frameImage.height();
  const int l = frameLeft, t = frameTop, r = frameRight, b = frameBottom;
  const int W = area.width(), H = area.height();
  const int xs[] = {0, l, iw - r, iw}, ys[] = {0, t, ih - b, ih};
  const int dx[] = {0, l, W - r, W}, dy[] = {0, t, H - b, H};
  const QRect edges(QPoint(l, t), QPoint(r, b));
  const bool known = frameShownFrom_ == frameImage.cacheKey() && frameShownEdges_ == edges;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      const QRect src(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
      const QRect dst(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
      bool& shown = frameShown_[row * 3 + col];
      if (!known) shown = src.width() > 0 && src.height() > 0 && ShowsAnything(frameImage, src);
      // A part wholly transparent leaves what lies under it as it was.
      if (shown && dst.width() > 0 && dst.height() > 0) p.drawImage(dst, frameImage, src);
    }
  frameShownFrom_ = frameImage.cacheKey();
  frameShownEdges_ = edges;
}

void CArrangPlay::UpdatePicture(const QRect& area, qreal ratio, int hints, const QBrush& under) {
  const PictureFrom from{area.size(), ratio, hints, background.cacheKey(), frameImage.cacheKey(),
                         QRect(QPoint(frameLeft, frameTop), QPoint(frameRight, frameBottom)), under};
  const bool whole =
      picture_.isNull() || !(from == pictureFrom_) || layerWhole_ || deskLayer.cacheKey() != layerKey_;
  QRegion todo;
  if (whole) {
    if (picture_.isNull() || from.size != pictureFrom_.size || from.ratio != pictureFrom_.ratio) {
      picture_ = QImage(area.size() * ratio, QImage::Format_RGB32);
      picture_.setDevicePixelRatio(ratio);
    }
    todo = area;
  } else {
    // Composed again in bands the width of the view: a picture scaled onto
    // the view is sampled along each row from the row's first pixel, so a
    // row drawn whole gets the pixels it got when the view was drawn whole.
    // Scaled to the device, a changed pixel of the layer reaches into its
    // neighbours' rows.
    const int reach = ratio == 1.0 ? 0 : 3;
    for (const QRect& r : layerChanged_)
      todo += QRect(0, r.top() - reach, area.width(), r.height() + 2 * reach) & area;
  }
  pictureFrom_ = from;
  layerChanged_ = QRegion();
  layerWhole_ = false;
  layerKey_ = deskLayer.cacheKey();
  if (todo.isEmpty()) return;
  QPainter q(&picture_);
  // The picture is painted as the view's own painter would paint it.
  q.setRenderHints(q.renderHints(), false);
  q.setRenderHints(QPainter::RenderHints(hints), true);
  auto compose = [&](const QRect& r) {
    q.setClipRect(r);
    if (under.style() != Qt::NoBrush) q.fillRect(area, under);
    ComposeView(q, area);
  };
  // A row drawn again is composed as before: many bands are taken as the
  // one band around them.
  if (todo.rectCount() > 16) compose(todo.boundingRect());
  else
    for (const QRect& r : todo) compose(r);
}

void CArrangPlay::Paint(QPainter& p, const QRect& exposed) {
  const QRect area(0, 0, client.width(), client.height());
  p.setRenderHint(QPainter::Antialiasing);
  if (area.isEmpty()) return;
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  QBrush under;
  if (!background.isNull() && background.hasAlphaChannel()) {
    // A background with transparency shows what the view was filled with:
    // the picture holds that fill, where it is a known solid colour.
    const QWidget* w = p.device() && p.device()->devType() == QInternal::Widget
                           ? static_cast<const QWidget*>(p.device())
                           : nullptr;
    if (w && w->autoFillBackground()) under = w->palette().brush(w->backgroundRole());
    if (under.style() != Qt::SolidPattern || !under.isOpaque()) {
      ComposeView(p, area);
      return;
    }
  }
  UpdatePicture(area, ratio, static_cast<int>(p.renderHints()), under);
  const QRect part = exposed.isNull() ? area : exposed & area;
  if (part.isEmpty()) return;
  if (part == area || ratio != static_cast<int>(ratio)) {
    p.drawImage(QPoint(0, 0), picture_);
  } else {
    const int k = static_cast<int>(ratio);
    p.drawImage(part.topLeft(), picture_, QRect(part.topLeft() * k, part.size() * k));
  }
}
