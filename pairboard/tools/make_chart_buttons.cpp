// Draws the three button pictures of the table-style knockout chart into the
// folder given on the command line (dist/img):
//   sButt.bmp     set-winner button, two 20 x 20 frames (the left one shows)
//   EditButt.bmp  edit button, two 16 x 16 frames (the left one shows)
//   editor.bmp    quick entry of a round, 18 x 18
// Plain 24-bit BMPs; every pixel left undrawn holds the key colour
// RGB(0, 128, 0), which the chart leaves transparent.
//   pairboard_make_chart_buttons <folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kKey(0, 128, 0);

// Draws `frames` frames of w x h antialiased on transparency, then flattens
// them onto the key colour: a pixel at least half covered keeps its colour,
// any other becomes the key, so no green fringe shows round the edges.
bool Write(const QString& file, int w, int h, int frames, const std::function<void(QPainter&, QRectF, int)>& draw) {
  QImage art(w * frames, h, QImage::Format_ARGB32);
  art.fill(Qt::transparent);
  {
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < frames; ++f) draw(p, QRectF(f * w, 0, w, h), f);
  }
  QImage out(art.size(), QImage::Format_RGB888);
  for (int y = 0; y < art.height(); ++y)
    for (int x = 0; x < art.width(); ++x) {
      QColor c = art.pixelColor(x, y);
      if (c.alpha() < 128) {
        c = kKey;
      } else {
        c.setAlpha(255);
        // A drawn pixel never carries the key by chance.
        if (c.rgb() == kKey.rgb()) c = QColor(0, 129, 0);
      }
      out.setPixelColor(x, y, c);
    }
  if (!out.save(file, "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

// A rounded plate: frame 0 the normal look, frame 1 pressed (darker).
void Plate(QPainter& p, QRectF r, int frame, QColor colour) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, frame == 0 ? colour.lighter(150) : colour.lighter(110));
  g.setColorAt(1, frame == 0 ? colour : colour.darker(140));
  p.setPen(QPen(colour.darker(180), 1));
  p.setBrush(g);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(dir);
  bool ok = true;

  // Set winner: an arrow into the next round on an orange plate.
  ok &= Write(dir + "/sButt.bmp", 20, 20, 2, [](QPainter& p, QRectF r, int f) {
    Plate(p, r, f, QColor(225, 120, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal x = r.left(), y = r.top();
    p.drawPolygon(QPolygonF({QPointF(x + 4, y + 8), QPointF(x + 10, y + 8), QPointF(x + 10, y + 4),
                             QPointF(x + 16.5, y + 10), QPointF(x + 10, y + 16), QPointF(x + 10, y + 12),
                             QPointF(x + 4, y + 12)}));
  });

  // Edit: a pencil on a blue plate.
  ok &= Write(dir + "/EditButt.bmp", 16, 16, 2, [](QPainter& p, QRectF r, int f) {
    Plate(p, r, f, QColor(40, 90, 190));
    const qreal x = r.left(), y = r.top();
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x + 5.5, y + 10.5), QPointF(x + 11.5, y + 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 225, 120));
    p.drawPolygon(QPolygonF({QPointF(x + 3.5, y + 12.5), QPointF(x + 4.2, y + 9.4), QPointF(x + 6.6, y + 11.8)}));
  });

  // Quick entry: a score sheet with its lines and a tick.
  ok &= Write(dir + "/editor.bmp", 18, 18, 1, [](QPainter& p, QRectF r, int) {
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(255, 255, 250));
    p.drawRect(r.adjusted(2.5, 1.5, -3.5, -1.5));
    p.setPen(QPen(QColor(120, 140, 200), 1));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(5, 5.5 + 3 * i), QPointF(12, 5.5 + 3 * i));
    p.setPen(QPen(QColor(200, 40, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(11.5, 15), QPointF(16.5, 8)}));
  });
  return ok ? 0 : 1;
}
