// The one renderer of laid-out pages: screen, printer, PDF and PNG all paint
// through here.
#include <qrencode.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "layout.h"
#include "text_fits.h"

namespace rpt {

namespace {

// The CJK font every page is set in (other CJK fonts pick Japanese shapes in
// the C locale and map some characters wrongly in PDFs).
const char* const kFontFamily = "WenQuanYi Micro Hei";

int qtAlign(int a) {
  int f = 0;
  switch (a & 0x0F) {
    case 2: f |= Qt::AlignHCenter; break;
    case 4: f |= Qt::AlignRight; break;
    default: f |= Qt::AlignLeft; break;
  }
  switch (a & 0xF0) {
    case 0x10: f |= Qt::AlignTop; break;
    case 0x40: f |= Qt::AlignBottom; break;
    default: f |= Qt::AlignVCenter; break;
  }
  return f;
}

void drawQr(QPainter& p, const QRectF& r, const std::string& text) {
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return;
  const int n = code->width;
  const double side = std::min(r.width(), r.height());
  const double m = side / (n + 2);  // one module of quiet zone on each side
  const double ox = r.x() + (r.width() - side) / 2 + m, oy = r.y() + (r.height() - side) / 2 + m;
  QPainterPath path;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (code->data[y * n + x] & 1) path.addRect(QRectF(ox + x * m, oy + y * m, m, m));
  QRcode_free(code);
  path.setFillRule(Qt::WindingFill);
  p.fillPath(path, Qt::black);
}

// How `text` fits `r` in the painter's font, so that nothing is cut: on one
// line when it fits the width; otherwise wrapped over the lines the box has
// room for; otherwise in a smaller size, on one line or wrapped, whichever
// fits first. The painter's font is left as it was.
TextFits::Fit fitOf(QPainter& p, const QRectF& r, int flags, const QString& text) {
  const QFont base = p.font();
  {
    const QFontMetricsF fm(base, p.device());
    if (!text.contains('\n') && fm.horizontalAdvance(text) <= r.width() + 0.5) return {0, false};
  }
  auto fitsWrapped = [&] {
    const QRectF b = p.boundingRect(r, flags | Qt::TextWordWrap, text);
    return b.width() <= r.width() + 0.5 && b.height() <= r.height() + 0.5;
  };
  auto fitsLine = [&] {
    const QRectF b = p.boundingRect(r, flags, text);
    return b.width() <= r.width() + 0.5;
  };
  if (fitsWrapped()) return {0, true};
  QFont f = base;
  const double from = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
  const double smallest = std::max(3.0, from * 0.4);
  TextFits::Fit fit{smallest, true};
  for (double size = from * 0.9; size >= smallest; size *= 0.9) {
    f.setPointSizeF(size);
    p.setFont(f);
    if (fitsLine()) {
      fit = {size, false};
      break;
    }
    if (fitsWrapped()) {
      fit = {size, true};
      break;
    }
  }
  p.setFont(base);
  return fit;
}

// Draws `text` in `r` as it fits (fitOf), measured once for all the boxes
// of `fits` that show it at the same size and font.
void drawFitted(QPainter& p, const QRectF& r, int align, const QString& text, TextFits& fits) {
  const int flags = qtAlign(align);
  const QFont base = p.font();
  TextFits::Key key{text, r.width(), r.height(), base.pointSizeF(), base.bold(), flags};
  auto it = fits.fits.find(key);
  if (it == fits.fits.end()) {
    constexpr size_t kMostFits = 1 << 18;  // a bound on the memory a huge document holds
    if (fits.fits.size() >= kMostFits) fits.fits.clear();
    const TextFits::Fit fit = fitOf(p, r, flags, text);
    it = fits.fits.emplace(std::move(key), fit).first;
  }
  const TextFits::Fit fit = it->second;
  const int drawFlags = fit.wrap ? flags | Qt::TextWordWrap : flags;
  if (fit.size <= 0) {
    p.drawText(r, drawFlags, text);
    return;
  }
  QFont f = base;
  f.setPointSizeF(fit.size);
  p.setFont(f);
  p.drawText(r, drawFlags, text);
  p.setFont(base);
}

}  // namespace

size_t TextFits::Hash::operator()(const Key& k) const {
  size_t h = qHash(k.text);
  for (double v : {k.w, k.h, k.size}) h = h * 1000003u ^ std::hash<double>()(v);
  return (h * 31u + static_cast<size_t>(k.flags)) * 2u + (k.bold ? 1u : 0u);
}

void RenderPage(QPainter& p, const LayoutData& layout, int pageNo, double dpi, TextFits* fits) {
  if (pageNo < 0 || static_cast<size_t>(pageNo) >= layout.pages.size()) return;
  TextFits pageFits;
  TextFits& known = fits ? *fits : pageFits;
  const LayoutPage& page = layout.pages[static_cast<size_t>(pageNo)];
  const double k = dpi / 2.54;
  const double pad = 0.08 * k;
  QFont font(kFontFamily);
  font.setStyleStrategy(QFont::PreferAntialias);
  double curSize = -1;
  bool curBold = false;
  QPen border(Qt::black);
  border.setWidthF(std::max(1.0, 0.02 * k));
  p.save();
  for (const Item& it : page.items) {
    QRectF r(it.x * k, it.y * k, it.w * k, it.h * k);
    if (it.fill != 0xFFFFFF) p.fillRect(r, QColor::fromRgb(it.fill));
    switch (it.kind) {
      case Item::Text:
        if (!it.text.empty()) {
          if (it.fontSize != curSize || it.bold != curBold) {
            curSize = it.fontSize;
            curBold = it.bold;
            font.setPointSizeF(std::max(1.0, curSize));
            font.setBold(curBold);
            p.setFont(font);
          }
          p.setPen(Qt::black);
          // A narrow box gives up its padding before its text shrinks.
          const double inset = std::min(pad, r.width() / 8);
          drawFitted(p, r.adjusted(inset, 0, -inset, 0), it.align, QString::fromStdString(it.text), known);
        }
        break;
      case Item::Image: {
        QImage img = QImage::fromData(reinterpret_cast<const uchar*>(it.text.data()), static_cast<int>(it.text.size()));
        if (!img.isNull()) {
          QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
          p.drawImage(QRectF(r.x() + (r.width() - s.width()) / 2, r.y() + (r.height() - s.height()) / 2, s.width(), s.height()), img);
        }
        break;
      }
      case Item::Qr: drawQr(p, r, it.text); break;
      case Item::Line: {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(1.0, it.fontSize / 72.0 * dpi));
        p.setPen(pen);
        if (r.width() >= r.height()) p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        break;
      }
    }
    if (it.border) {
      p.setPen(border);
      p.setBrush(Qt::NoBrush);
      p.drawRect(r);
    }
  }
  p.restore();
}

}  // namespace rpt
