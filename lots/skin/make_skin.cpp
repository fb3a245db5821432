// Writes the draw's skin archive: the two window forms and the pictures they
// and the code name, painted here (backgrounds, card face and card backs).
// Usage: ballot_skin_tool <Ball.zip> <folder of Ballot.ui and SetCon.ui>
#include <zip.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <vector>

namespace {

// JPEG is written at quality 90, while -1 leaves another format at Qt's default. The choice looks
// at the first letter alone, so a name such as "JPG" must be passed in capitals.
QByteArray Encode(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format, format[0] == 'J' ? 90 : -1);
  return bytes;
}

// The glow is centred at (640, 280) with a radius of 0.45 * 1280 = 576 pixels. It fades from alpha
// 90 to 0, so the linear gradient below shows through and is untouched beyond that radius. The
// colour comes in by value, so changing its alpha here does not reach the caller.
QImage Background(QColor top, QColor bottom, QColor glow) {
  QImage img(1280, 800, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 0, img.height());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(img.rect(), g);
  QRadialGradient r(img.width() / 2.0, img.height() * 0.35, img.width() * 0.45);
  glow.setAlpha(90);
  r.setColorAt(0, glow);
  glow.setAlpha(0);
  r.setColorAt(1, glow);
  p.fillRect(img.rect(), r);
  return img;
}

QImage CardBack(QColor base, QColor line) {
  QImage img(240, 320, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(base);
  p.setPen(QPen(line, 6));
  // A 6 pixel pen is centred on its outline, so an inset of 3 keeps the whole stroke inside the
  // image: 3 - 3 = 0 and 237 + 3 = 240.
  p.drawRoundedRect(QRectF(3, 3, 234, 314), 18, 18);
  p.setPen(QPen(line, 2));
  // Starting 320 pixels left of the image lets the slanting lines reach its lower left part as
  // well.
  for (int d = -320; d < 240; d += 24) {
    p.drawLine(d, 0, d + 320, 320);
    p.drawLine(d + 320, 0, d, 320);
  }
  p.setPen(QPen(line, 6));
  // Without NoBrush the inner frame would be filled with the base colour and wipe out the lattice.
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(18, 18, 204, 284), 12, 12);
  return img;
}

QImage CardFace() {
  QImage img(240, 320, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xfb, 0xf7, 0xec));
  p.setPen(QPen(QColor(0xc8, 0x9b, 0x3c), 6));
  p.drawRoundedRect(QRectF(3, 3, 234, 314), 18, 18);
  p.setPen(QPen(QColor(0xc8, 0x9b, 0x3c), 2));
  p.drawLine(30, 214, 210, 214);
  return img;
}

// libzip does not copy the buffer and reads it only in zip_close. The bytes are therefore kept in
// the caller's vector, which must live until the archive is closed.
bool Add(zip_t* z, const char* name, const QByteArray& bytes, std::vector<QByteArray>& keep) {
  keep.push_back(bytes);
  zip_source_t* s = zip_source_buffer(z, keep.back().constData(), static_cast<zip_uint64_t>(keep.back().size()), 0);
  return s && zip_file_add(z, name, s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <Ball.zip> <form folder>\n", argv[0]);
    return 2;
  }
  // Qt reads the platform name while the application object is built, so this must come first. The
  // offscreen platform lets the tool run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString forms = QString::fromLocal8Bit(argv[2]);
  std::vector<QByteArray> keep;
  keep.reserve(32);
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The archive is built under a temporary name, so the old one stays in place until the new one
  // has been written in full.
  QFile::remove(out + ".tmp");
  int err = 0;
  zip_t* z = zip_open((out + ".tmp").toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return 1;
  bool ok = true;
  for (const char* form : {"Ballot", "SetCon"}) {
    QFile f(forms + "/" + form + ".ui");
    if (!f.open(QIODevice::ReadOnly)) return 1;
    // Once one entry fails, the && skips the Add calls that follow and ok stays false to the end.
    ok = ok && Add(z, (std::string(form) + ".xml").c_str(), f.readAll(), keep);
  }
  const QColor backgrounds[5][3] = {
      {QColor(0x0e, 0x2a, 0x47), QColor(0x04, 0x0c, 0x18), QColor(0x3d, 0x8b, 0xd9)},
      {QColor(0x4a, 0x0d, 0x12), QColor(0x14, 0x03, 0x05), QColor(0xe0, 0x4a, 0x3a)},
      {QColor(0x0f, 0x3d, 0x2a), QColor(0x03, 0x12, 0x0b), QColor(0x4c, 0xc2, 0x86)},
      {QColor(0x2d, 0x1b, 0x4e), QColor(0x0a, 0x05, 0x16), QColor(0xb0, 0x7c, 0xf0)},
      {QColor(0x4d, 0x3a, 0x12), QColor(0x15, 0x0f, 0x03), QColor(0xf2, 0xc0, 0x4b)},
  };
  // The names run from backgroud_1.jpg to backgroud_5.jpg. That spelling is also used by the
  // settings panel, so both must change together.
  for (int i = 0; i < 5; ++i)
    ok = ok && Add(z, QString("backgroud_%1.jpg").arg(i + 1).toUtf8().constData(),
                   Encode(Background(backgrounds[i][0], backgrounds[i][1], backgrounds[i][2]), "JPG"), keep);
  ok = ok && Add(z, "cardcover_0.png", Encode(CardFace(), "PNG"), keep);
  const QColor backs[4][2] = {{QColor(0xb3, 0x1b, 0x1b), QColor(0xf5, 0xc5, 0x42)},
                              {QColor(0x1b, 0x6e, 0x3a), QColor(0xe8, 0xe8, 0xd0)},
                              {QColor(0x1b, 0x3f, 0x8f), QColor(0xd8, 0xe4, 0xff)},
                              {QColor(0x9c, 0x7a, 0x1e), QColor(0xff, 0xf1, 0xb8)}};
  // Card backs take numbers 4 to 7; number 0 is the card face.
  for (int i = 0; i < 4; ++i)
    ok = ok && Add(z, QString("cardcover_%1.png").arg(i + 4).toUtf8().constData(),
                   Encode(CardBack(backs[i][0], backs[i][1]), "PNG"), keep);
  // zip_close stands first in the test so that it runs even after a failed entry.
  if (zip_close(z) != 0 || !ok) return 1;
  // QFile::rename does not replace an existing file, so the old archive has to go first.
  QFile::remove(out);
  return QFile::rename(out + ".tmp", out) ? 0 : 1;
}
