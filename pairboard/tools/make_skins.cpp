// Draws the shipped desk skins (the four skin files and every picture they
// name) and the table-style knockout chart's three button pictures, written
// into the folder given on the command line (dist/img).
//   pairboard_make_skins <folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {

// main sets this before the first write; the helpers that save a file put it and a "/" in front of
// the bare name.
QString g_dir;

using Painter = std::function<void(QPainter&, QRect)>;

// `frames` equal frames of w x h side by side, antialiased on transparency,
// each drawn by `frame` with its index.
QImage Frames(int w, int h, int frames, const std::function<void(QPainter&, int)>& frame) {
  // The frames share one sheet, so a frame's pixels start at x = f * w: the third 14-pixel frame
  // begins at x = 28.
  QImage img(w * frames, h, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // One painter serves all the frames without being moved or clipped. `frame` must add its own
  // offset and stay inside its width, and pen and brush carry over from one frame to the next, so
  // it must set both.
  for (int f = 0; f < frames; ++f) frame(p, f);
  // Ends the painting before the image is returned, as p would otherwise still be active on it.
  p.end();
  return img;
}

// A picture of `frames` equal frames side by side, each drawn by `draw`
// with its frame index.
void Strip(const char* name, int w, int h, int frames, const std::function<void(QPainter&, QRect, int)>& draw) {
  // No format is passed to save, so Qt picks it from the suffix of `name`.
  Frames(w, h, frames, [&](QPainter& p, int f) { draw(p, QRect(f * w, 0, w, h), f); }).save(g_dir + "/" + name);
}

// The knockout chart's pictures are plain 24-bit BMPs on the key colour
// RGB(0, 128, 0), which the chart leaves transparent.
const QColor kKey(0, 128, 0);

// Draws the frames as Strip does, then flattens them onto the key colour: a
// pixel at least half covered keeps its colour, any other becomes the key, so
// no green fringe shows round the edges.
bool KeyedStrip(const char* name, int w, int h, int frames, const std::function<void(QPainter&, QRectF, int)>& draw) {
  // The frame is handed over as a QRectF, whose right() and bottom() are the true edges; those of
  // a QRect lie one pixel short.
  const QImage art = Frames(w, h, frames, [&](QPainter& p, int f) { draw(p, QRectF(f * w, 0, w, h), f); });
  // RGB888 has no alpha channel, which makes the saved BMP a 24-bit one.
  QImage out(art.size(), QImage::Format_RGB888);
  for (int y = 0; y < art.height(); ++y)
    for (int x = 0; x < art.width(); ++x) {
      QColor c = art.pixelColor(x, y);
      // The cut lies at half of 255: alpha 127 turns into the key, alpha 128 stays as drawn.
      if (c.alpha() < 128) {
        c = kKey;
      } else {
        c.setAlpha(255);
        // A drawn pixel never carries the key by chance.
        if (c.rgb() == kKey.rgb()) c = QColor(0, 129, 0);
      }
      out.setPixelColor(x, y, c);
    }
  if (!out.save(g_dir + "/" + name, "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", name);
    return false;
  }
  return true;
}

// A rounded plate of the chart's buttons: frame 0 the normal look, frame 1
// pressed (darker).
void Plate(QPainter& p, QRectF r, int frame, QColor colour) {
  // The shade runs from top to bottom. darker(140) divides the brightness by 1.4, so for the
  // orange plate red ends at 225 when normal and at about 161 when pressed.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, frame == 0 ? colour.lighter(150) : colour.lighter(110));
  g.setColorAt(1, frame == 0 ? colour : colour.darker(140));
  p.setPen(QPen(colour.darker(180), 1));
  p.setBrush(g);
  // The half-pixel inset centres the 1-wide pen on whole pixels. In a 20-pixel frame the outline
  // runs from 0.5 to 19.5, so it stays sharp and does not spill into the next frame.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

// A Strip of one frame for pictures that have a single look; the frame index is dropped.
void One(const char* name, int w, int h, const Painter& draw) {
  Strip(name, w, h, 1, [&](QPainter& p, QRect r, int) { draw(p, r); });
}

// The desk: frame 0 is the selected look, frame 1 the normal one.
void Desk(const char* name, int w, int h, int seatRows) {
  Strip(name, w, h, 2, [&](QPainter& p, QRect r, int f) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, f == 0 ? QColor(250, 214, 120) : QColor(190, 150, 100));
    g.setColorAt(1, f == 0 ? QColor(214, 160, 60) : QColor(128, 88, 52));
    p.setPen(QPen(f == 0 ? QColor(255, 250, 200) : QColor(70, 45, 25), 2));
    p.setBrush(g);
    // The 2-wide pen reaches one pixel to either side of its path, so an inset of 1 keeps the
    // border inside the frame.
    p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 10, 10);
    // The board-number band and the line between the seats.
    p.setPen(Qt::NoPen);
    // Translucent black only darkens the plate, so the same band suits both looks. It covers y 3
    // to 33, within the 2 to 34 that SkinHeader gives the Desk_on rectangle.
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(QRectF(r.x() + 4, r.y() + 3, r.width() - 8, 30), 8, 8);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1, Qt::DashLine));
    // For a desk 207 wide this is x = 103, where the left seat's Rect ends; the right seat's
    // starts at 104.
    p.drawLine(r.x() + r.width() / 2, r.y() + 38, r.x() + r.width() / 2, r.bottom() - 6);
    if (seatRows == 2) {
      // The part below the band is halved: 34 + (340 - 34) / 2 = 187 for pkdesk.png. main moves
      // seats 3 and 4 down by 153, so their Rect also starts at 34 + 153 = 187. Change the height
      // and that shift together.
      const int mid = r.y() + 34 + (r.height() - 34) / 2;
      p.drawLine(r.x() + 6, mid, r.right() - 6, mid);
    }
  });
}

// A button: frame 0 normal, frame 1 pressed-in look.
void Button(const char* name, QColor colour, const std::function<void(QPainter&, QRectF)>& sign) {
  Strip(name, 25, 25, 2, [&](QPainter& p, QRect r, int f) {
    QRectF b = QRectF(r).adjusted(1, 1, -1, -1);
    // The bright centre sits 3 pixels up and left of the middle, which makes the disc look rounded
    // and lit from the top left.
    QRadialGradient g(b.center() - QPointF(3, 3), 14);
    g.setColorAt(0, f == 0 ? colour.lighter(160) : colour.lighter(120));
    g.setColorAt(1, f == 0 ? colour : colour.darker(140));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(g);
    p.drawEllipse(b);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Pen and brush are set beforehand, so `sign` only needs to draw strokes. The box it gets is
    // 11 x 11: 25 less 1 and then 6 on each side.
    sign(p, b.adjusted(6, 6, -6, -6));
  });
}

// The offsets are fixed for a 50 x 50 picture. The body ellipse runs down to y = 64 and is cut off
// by the image's lower edge, which gives the shoulders.
void Person(QPainter& p, QRect r, QColor body, bool longHair) {
  p.fillRect(r, QColor(225, 232, 240));
  p.setPen(Qt::NoPen);
  p.setBrush(body);
  p.drawEllipse(QRectF(r.x() + 8, r.y() + 34, 34, 30));
  if (longHair) {
    p.setBrush(QColor(60, 40, 30));
    p.drawEllipse(QRectF(r.x() + 13, r.y() + 7, 24, 28));
  }
  // The face comes last so that it covers the middle of the hair, leaving a rim 3 pixels wide at
  // the top and sides.
  p.setBrush(QColor(245, 210, 180));
  p.drawEllipse(QRectF(r.x() + 16, r.y() + 10, 18, 20));
}

// A small piece: frame 0 plain, frame 1 with a ring; an arrow for floats.
void Piece(const char* name, bool white, int arrow) {
  // `arrow` counts by its sign: above zero a red triangle pointing up, below zero a blue one
  // pointing down, zero none. The ring of frame 1 is the same outline drawn twice as thick.
  Strip(name, 8, 8, 2, [&](QPainter& p, QRect r, int f) {
    p.setPen(QPen(white ? QColor(90, 90, 90) : QColor(10, 10, 10), f == 1 ? 1.2 : 0.6));
    p.setBrush(white ? QColor(250, 250, 250) : QColor(30, 30, 30));
    p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    if (arrow) {
      p.setPen(Qt::NoPen);
      p.setBrush(arrow > 0 ? QColor(230, 40, 40) : QColor(40, 160, 230));
      const qreal cx = r.x() + 4;
      QPolygonF tri = arrow > 0 ? QPolygonF({QPointF(cx, r.y() + 1.5), QPointF(cx - 2.5, r.y() + 5.5),
                                             QPointF(cx + 2.5, r.y() + 5.5)})
                                : QPolygonF({QPointF(cx, r.y() + 6.5), QPointF(cx - 2.5, r.y() + 2.5),
                                             QPointF(cx + 2.5, r.y() + 2.5)});
      p.drawPolygon(tri);
    }
  });
}

// Replaces the file's content with `text` in UTF-8. The file is not opened in text mode, so "\n"
// stays a single byte on Windows too.
void WriteText(const char* name, const QString& text) {
  QFile f(g_dir + "/" + name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  f.write(text.toUtf8());
}

// One seat's section of a two-seat-wide desk, moved by (dx, dy).
QString Seat(int n, int dx, int dy, bool photo, int nameLines) {
  // Takes edges, not sizes, relative to the seat's own corner; dx and dy turn them into desk
  // coordinates.
  auto box = [&](const char* key, int l, int t, int r, int b, int size) {
    return QString("%1_left=%2\n%1_top=%3\n%1_right=%4\n%1_bottom=%5\n%1_FontSize=%6\n")
        .arg(key).arg(l + dx).arg(t + dy).arg(r + dx).arg(b + dy).arg(size);
  };
  // The four numbers go out in the order given under _R, _G, _B and _p, so `a` lands under color_R
  // and `b` under color_p. Integral's 255, 0, 255, 0 gives color_R=255, color_G=0, color_B=255,
  // color_p=0.
  auto colours = [](const char* key, int a, int r, int g, int b) {
    return QString("%1color_R=%2\n%1color_G=%3\n%1color_B=%4\n%1color_p=%5\n"
                   "%1Bkcolor_R=255\n%1Bkcolor_G=0\n%1Bkcolor_B=96\n%1Bkcolor_p=200\n%1_Snip=0\n")
        .arg(key).arg(a).arg(r).arg(g).arg(b);
  };
  auto button = [&](const char* key, const char* file, int x, int y) {
    return QString("%1_FilseImage=%2\n%1_x=%3\n%1_y=%4\n%1_Width=24\n%1_Height=24\n")
        .arg(key).arg(file).arg(x + dx).arg(y + dy);
  };
  // Each further name line adds 13 pixels: 98 for one line, 124 for three. The places below the
  // name are reckoned from here and move along with it.
  const int nameBottom = 98 + 13 * (nameLines - 1);
  QString s = QString("[DeskLayout_pPlay%1]\n").arg(n);
  if (photo)
    s += QString("ImagBox_FilseImage=tsBox.png\nImagBox_Width=45\nImagBox_Height=45\nImagBox_x=%1\nImagBox_y=%2\n")
             .arg(6 + dx).arg(36 + dy);
  else
    s += "ImagBox_FilseImage=none.png\n";
  // The photo box covers x 6 to 51, so the text beside it starts at 54; without a photo it moves
  // left to 8.
  const int textLeft = photo ? 54 : 8;
  s += box("Integral", textLeft, 38, 82, 56, 15) + colours("Integral", 255, 0, 255, 0);
  s += box("Number", textLeft, 58, 82, 76, 15) + colours("Number", 255, 255, 255, 255);
  s += box("Name", 6, 84, 100, nameBottom, 12) + colours("Name", 255, 255, 255, 255);
  s += box("Troop", 6, nameBottom + 1, 100, nameBottom + 14, 12) + colours("Troop", 255, 230, 230, 230);
  s += box("Level", 6, nameBottom + 14, 100, nameBottom + 26, 11) + colours("Level", 255, 255, 230, 150);
  // Top of the order and score row, 126 with one name line and 152 with three. The buttons follow
  // 16 lower, at 142 or 168, the same heights main passes to DrawButton.
  const int low = nameBottom + 28;
  s += button("VictoryButt", "sButt.png", 6, low + 16);
  s += button("FailButt", "fButt.png", 32, low + 16);
  s += button("EditButt", "EditButt.png", 58, low + 16);
  // The seat's whole area, from just under the board-number band to 42 below `low`: 168 with one
  // name line, 194 with three. The desk must be higher than that. Note the key order top, left,
  // bottom, right.
  s += QString("Rect_top=%1\nRect_left=%2\nRect_bottom=%3\nRect_right=%4\n")
           .arg(34 + dy).arg(dx).arg(low + 42 + dy).arg(103 + dx);
  s += QString("Score_left=%1\nScore_top=%2\nScore_right=%3\nScore_bottom=%4\n")
           .arg(80 + dx).arg(low + dy).arg(100 + dx).arg(low + 20 + dy);
  s += QString("Order_left=%1\nOrder_top=%2\nOrder_right=%3\nOrder_bottom=%4\n")
           .arg(6 + dx).arg(low + dy).arg(76 + dx).arg(low + 16 + dy);
  s += QString("Series_left=%1\nSeries_top=%2\nSeries_right=%3\nSeries_bottom=%4\n")
           .arg(84 + dx).arg(40 + dy).arg(98 + dx).arg(54 + dy);
  // SeriesDx and SeriesDh share one box and differ only in colour, light against dark.
  s += box("SeriesDx", 84, 56, 100, 68, 10) + colours("SeriesDx", 255, 255, 255, 255);
  s += box("SeriesDh", 84, 56, 100, 68, 10) + colours("SeriesDh", 255, 40, 40, 40);
  return s + "\n";
}

QString SkinHeader(int w, int h, const char* desk) {
  // Width and Height are those of one desk frame, not of the two-frame picture, and must match the
  // Desk call that draws `desk`. The width is passed twice because the Desk_on rectangle spans the
  // whole desk.
  return QString("; Desk skin of the round board: places of every element of a desk.\n"
                 "[VIEWDAT]\nWidth=%1\nHeight=%2\n\n[DeskLayout]\nDeskeImag=%3\n\n"
                 "[DeskLayout_Desk_on]\nrect_top=2\nrect_bottom=34\nrect_left=0\nrect_right=%4\n"
                 "color_R=255\ncolor_G=255\ncolor_B=255\ncolor_p=0\n"
                 "Bkcolor_R=255\nBkcolor_G=0\nBkcolor_B=128\nBkcolor_p=255\nSnip=2\n\n")
      .arg(w).arg(h).arg(desk).arg(w);
}

// The place is in desk coordinates and is not moved by a seat's dx and dy. At x = 84 the button
// fills the gap between the left seat's third button, ending at 82, and the right seat's first,
// starting at 110.
QString DrawButton(int x, int y) {
  return QString("[DeskLayout_DeuceButt]\nFilseImage=bButt.png\nWidth=22\nHeight=22\nx=%1\ny=%2\n\n").arg(x).arg(y);
}

}  // namespace

int main(int argc, char** argv) {
  // Made before argc is looked at, because Qt takes its own options out of argc and argv; what is
  // left in argv[1] is the folder.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  g_dir = QString::fromLocal8Bit(argv[1]);
  // Must come before the first write, since saving a file does not create its folder. Missing
  // parents are made as well.
  QDir().mkpath(g_dir);

  // Skins: individual events, fixed-board teams, card-game teams, and
  // card-game teams of four seats.
  WriteText("disk2.ini", SkinHeader(207, 172, "desk1.png") + Seat(1, 0, 0, true, 1) + Seat(2, 104, 0, true, 1) +
                             DrawButton(84, 142));
  // The same places as disk2.ini without the photo box, so both skins can share desk1.png.
  WriteText("disk1.ini", SkinHeader(207, 172, "desk1.png") + Seat(1, 0, 0, false, 1) +
                             Seat(2, 104, 0, false, 1) + DrawButton(84, 142));
  // Three name lines push the lower elements down by 26, hence the draw button at 168 instead of
  // 142. The RepeatScore bar at y 202 to 212 fits between the seats' end at 194 and the desk's
  // edge at 214.
  WriteText("disk_2.ini", SkinHeader(207, 214, "desk2.png") + Seat(1, 0, 0, true, 3) + Seat(2, 104, 0, true, 3) +
                              DrawButton(84, 168) +
                              "[RepeatScore]\nbShow=1\nx=8\ny=202\nWidth=190\nHeight=10\n"
                              "Color_R=255\nColor_G=255\nColor_B=60\nBkcolor_R=90\nBkcolor_G=90\nBkcolor_B=90\n");
  {
    // The lower pair of seats ends at 168 + 153 = 321, inside the height of 340. The desk has one
    // draw button, level with the buttons of the upper pair.
    QString s = SkinHeader(207, 340, "pkdesk.png");
    s += Seat(1, 0, 0, true, 1) + Seat(2, 104, 0, true, 1) + Seat(3, 0, 153, true, 1) + Seat(4, 104, 153, true, 1);
    WriteText("pkdisk.ini", s + DrawButton(84, 142));
  }

  // These sizes repeat the ones given to SkinHeader above; a change to one needs the other. Only
  // pkdesk.png has two rows of seats.
  Desk("desk1.png", 207, 172, 1);
  Desk("desk2.png", 207, 214, 1);
  Desk("pkdesk.png", 207, 340, 2);

  // Only a border is drawn, and the middle stays transparent. The 3-wide pen inset by 1.5 fills
  // the outer three pixels, and 45 x 45 is the box size Seat writes for it.
  Strip("tsBox.png", 45, 45, 2, [](QPainter& p, QRect r, int f) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(f == 0 ? QColor(255, 255, 255) : QColor(255, 220, 60), 3));
    p.drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
  });
  Button("sButt.png", QColor(30, 150, 60), [](QPainter& p, QRectF b) {
    p.drawPolyline(QPolygonF({QPointF(b.left(), b.center().y()), QPointF(b.center().x() - 1, b.bottom()),
                              QPointF(b.right(), b.top())}));
  });
  Button("fButt.png", QColor(190, 40, 40), [](QPainter& p, QRectF b) {
    p.drawLine(b.topLeft(), b.bottomRight());
    p.drawLine(b.topRight(), b.bottomLeft());
  });
  Button("EditButt.png", QColor(40, 90, 190), [](QPainter& p, QRectF b) {
    p.drawLine(b.bottomLeft(), b.topRight());
    p.drawLine(QPointF(b.left(), b.bottom()), QPointF(b.left() + 4, b.bottom()));
  });
  Button("bButt.png", QColor(200, 150, 20), [](QPainter& p, QRectF b) {
    p.drawLine(QPointF(b.left(), b.center().y() - 2.5), QPointF(b.right(), b.center().y() - 2.5));
    p.drawLine(QPointF(b.left(), b.center().y() + 2.5), QPointF(b.right(), b.center().y() + 2.5));
  });

  One("Male.png", 50, 50, [](QPainter& p, QRect r) { Person(p, r, QColor(50, 100, 190), false); });
  One("Female.png", 50, 50, [](QPainter& p, QRect r) { Person(p, r, QColor(210, 80, 140), true); });

  // One disc with a white sign on it. `sign` gets the middle 8 x 8 pixels, from 6 to 14, with the
  // pen already set.
  auto icon = [](const char* name, QColor c, const std::function<void(QPainter&, QRectF)>& sign) {
    One(name, 20, 20, [&](QPainter& p, QRect r) {
      p.setPen(QPen(c.darker(150), 1));
      p.setBrush(c);
      p.drawEllipse(QRectF(r).adjusted(1, 1, -1, -1));
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      sign(p, QRectF(r).adjusted(6, 6, -6, -6));
    });
  };
  icon("Success.png", QColor(30, 160, 60), [](QPainter& p, QRectF b) {
    p.drawPolyline(QPolygonF({QPointF(b.left(), b.center().y()), QPointF(b.center().x() - 1, b.bottom()),
                              QPointF(b.right(), b.top())}));
  });
  icon("Lost.png", QColor(200, 40, 40), [](QPainter& p, QRectF b) {
    p.drawLine(b.topLeft(), b.bottomRight());
    p.drawLine(b.topRight(), b.bottomLeft());
  });
  icon("Deuce.png", QColor(210, 160, 20), [](QPainter& p, QRectF b) {
    p.drawLine(QPointF(b.left(), b.top() + 2), QPointF(b.right(), b.top() + 2));
    p.drawLine(QPointF(b.left(), b.bottom() - 2), QPointF(b.right(), b.bottom() - 2));
  });
  icon("exit.png", QColor(110, 110, 110), [](QPainter& p, QRectF b) {
    p.drawLine(QPointF(b.left(), b.center().y()), QPointF(b.right(), b.center().y()));
  });
  icon("exit1.png", QColor(150, 60, 160), [](QPainter& p, QRectF b) {
    // The stem stops 3 pixels above the bottom to leave a gap; the round cap turns the single
    // point below it into a dot.
    p.drawLine(QPointF(b.center().x(), b.top()), QPointF(b.center().x(), b.bottom() - 3));
    p.drawPoint(QPointF(b.center().x(), b.bottom()));
  });

  // The last argument must agree with the name: 1 for Up, -1 for Dn, 0 for the plain piece.
  Piece("BlackChess.png", false, 0);
  Piece("UpBlackChess.png", false, 1);
  Piece("DnBlackChess.png", false, -1);
  Piece("WhiteChess.png", true, 0);
  Piece("UpWhiteChess.png", true, 1);
  Piece("DnWhiteChess.png", true, -1);
  // Uses the colours of Piece's arrows, red for up and blue for down, but the triangle fills the
  // full 8-pixel width of its frame.
  Strip("UpDn.png", 8, 8, 2, [](QPainter& p, QRect r, int f) {
    p.setPen(Qt::NoPen);
    p.setBrush(f == 0 ? QColor(230, 40, 40) : QColor(40, 160, 230));
    const qreal cx = r.x() + 4;
    p.drawPolygon(f == 0 ? QPolygonF({QPointF(cx, r.y()), QPointF(r.x(), r.y() + 7), QPointF(r.x() + 8, r.y() + 7)})
                         : QPolygonF({QPointF(cx, r.y() + 8), QPointF(r.x(), r.y() + 1), QPointF(r.x() + 8, r.y() + 1)}));
  });
  One("Warn.png", 128, 128, [](QPainter& p, QRect r) {
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.y() + 8);
    tri.lineTo(r.right() - 6, r.bottom() - 12);
    tri.lineTo(r.x() + 6, r.bottom() - 12);
    tri.closeSubpath();
    p.setPen(QPen(QColor(255, 255, 255, 200), 4));
    // The fill is translucent, so whatever the sign is laid over shows through.
    p.setBrush(QColor(220, 30, 30, 140));
    p.drawPath(tri);
    p.setPen(QPen(QColor(255, 255, 255, 220), 10, Qt::SolidLine, Qt::RoundCap));
    // The round caps of the 10-wide pen lengthen the stroke to y 40 to 85. The dot at 98 covers 93
    // to 103, which leaves a gap of 8.
    p.drawLine(QPointF(r.center().x(), r.y() + 45), QPointF(r.center().x(), r.y() + 80));
    p.drawPoint(QPointF(r.center().x(), r.y() + 98));
  });
  // Colour-balance marks: per style a pair (second-seat surplus, first-seat surplus).
  Strip("xhsum.png", 14, 14, 8, [](QPainter& p, QRect r, int f) {
    // Even frames are light and odd ones dark, and f / 2 is the style from 0 to 3. Frames 2 and 3,
    // style 1, are squares; the other styles are circles.
    const bool whiteMark = f % 2 == 0;
    const QColor fills[] = {QColor(250, 250, 250), QColor(30, 30, 30)};
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(whiteMark ? fills[0] : fills[1]);
    if (f / 2 == 1) p.drawRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5));
    else p.drawEllipse(QRectF(r).adjusted(1, 1, -1, -1));
  });

  {
    // The background is opaque and JPEG keeps no alpha, so it bypasses Frames. A new QImage holds
    // undefined pixels, but the gradient fill covers the whole picture.
    QImage bk(1024, 768, QImage::Format_RGB32);
    QPainter p(&bk);
    QLinearGradient g(0, 0, 0, 768);
    g.setColorAt(0, QColor(37, 110, 150));
    g.setColorAt(1, QColor(12, 30, 80));
    p.fillRect(bk.rect(), g);
    // At alpha 14 of 255 the grid is barely visible; steps of 32 give 32 x 24 squares.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (int x = 0; x < 1024; x += 32) p.drawLine(x, 0, x, 768);
    for (int y = 0; y < 768; y += 32) p.drawLine(0, y, 1024, y);
    p.end();
    bk.save(g_dir + "/bk.jpg", "JPG", 85);
  }
  One("index_0.png", 110, 110, [](QPainter& p, QRect r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(10, 20, 50, 150));
    QPainterPath ring;
    ring.addRect(QRectF(r));
    ring.addRoundedRect(QRectF(r).adjusted(10, 10, -10, -10), 14, 14);
    // The path's default odd-even rule leaves the area inside both shapes unfilled, so this paints
    // a dark frame round a clear 90 x 90 window with rounded corners.
    p.drawPath(ring);
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(10, 10, -10, -10), 14, 14);
  });

  // The knockout chart's buttons.
  bool ok = true;
  // Set winner, two 20 x 20 frames (the left one shows): an arrow into the
  // next round on an orange plate.
  ok &= KeyedStrip("sButt.bmp", 20, 20, 2, [](QPainter& p, QRectF r, int f) {
    Plate(p, r, f, QColor(225, 120, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal x = r.left(), y = r.top();
    // The arrow is symmetric about y + 10, the middle of the frame: a shaft 4 high, a head 12 high
    // and the point at x + 16.5. Adding x moves it by 20 for the pressed frame.
    p.drawPolygon(QPolygonF({QPointF(x + 4, y + 8), QPointF(x + 10, y + 8), QPointF(x + 10, y + 4),
                             QPointF(x + 16.5, y + 10), QPointF(x + 10, y + 16), QPointF(x + 10, y + 12),
                             QPointF(x + 4, y + 12)}));
  });
  // Edit, two 16 x 16 frames (the left one shows): a pencil on a blue plate.
  ok &= KeyedStrip("EditButt.bmp", 16, 16, 2, [](QPainter& p, QRectF r, int f) {
    Plate(p, r, f, QColor(40, 90, 190));
    const qreal x = r.left(), y = r.top();
    p.setPen(QPen(Qt::white, 2.6, Qt::SolidLine, Qt::FlatCap));
    // The flat cap cuts the shaft off squarely at the lower left, where the yellow tip is then
    // drawn over its end.
    p.drawLine(QPointF(x + 5.5, y + 10.5), QPointF(x + 11.5, y + 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 225, 120));
    p.drawPolygon(QPolygonF({QPointF(x + 3.5, y + 12.5), QPointF(x + 4.2, y + 9.4), QPointF(x + 6.6, y + 11.8)}));
  });
  // Quick entry of a round, 18 x 18: a score sheet with its lines and a tick.
  ok &= KeyedStrip("editor.bmp", 18, 18, 1, [](QPainter& p, QRectF r, int) {
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(255, 255, 250));
    p.drawRect(r.adjusted(2.5, 1.5, -3.5, -1.5));
    p.setPen(QPen(QColor(120, 140, 200), 1));
    // Rules at y 5.5, 8.5, 11.5 and 14.5. These points and the tick's ignore r, which works only
    // because the picture has a single frame starting at 0.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(5, 5.5 + 3 * i), QPointF(12, 5.5 + 3 * i));
    p.setPen(QPen(QColor(200, 40, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(9, 12), QPointF(11.5, 15), QPointF(16.5, 8)}));
  });
  // `ok &=` makes the call even when ok is already false, so one picture that cannot be saved does
  // not stop the next. The exit code is 1 if any of the three chart pictures failed.
  return ok ? 0 : 1;
}
