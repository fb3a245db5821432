// The real program on a real X display (Xvfb): started with a competition
// file, it shows its main frame maximised with its Chinese texts drawn in
// the application font.
#include <gtest/gtest.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <thread>

#include "datastore/DateBise.h"
#include "matchedit/fixture.h"
#include "platform/folders.h"
#include "test_support.h"

namespace {
std::string probeValue(const std::string& text, const std::string& key) {
  size_t p = text.find(key + " ");
  if (p == std::string::npos) return {};
  size_t e = text.find('\n', p);
  return text.substr(p + key.size() + 1, e - p - key.size() - 1);
}
}  // namespace

TEST(RenderedWindow, MainFrameWithChineseTextUnderXvfb) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";

  const std::string dir = pf::test::MakeTempDir("x");
  const std::string file = dir + "/全国象棋公开赛.kvex";
  me::fixture::Spec spec;
  spec.group.doneBout = -1;
  spec.perGroup = [](CDateBise& db, int, int groupId) {
    me::fixture::EntrantsSpec e;
    e.players = 40;
    return !me::fixture::AddEntrants(db, groupId, e).empty();
  };
  {
    CDateBise db;
    ASSERT_TRUE(me::fixture::BuildCompetition(db, file, spec));
  }

  // Xvfb picks a free display and tells its number on a pipe.
  QProcess server;
  server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
  ASSERT_TRUE(server.waitForStarted(5000));
  QByteArray display;
  QElapsedTimer t;
  t.start();
  while (!display.contains('\n') && t.elapsed() < 10000) {
    server.waitForReadyRead(200);
    display += server.readAllStandardOutput();
  }
  display = display.trimmed();
  ASSERT_FALSE(display.isEmpty());

  const std::string probe = dir + "/probe.txt";
  QProcess app;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", ":" + QString::fromLatin1(display));
  env.insert("TAVRIX_STARTUP_PROBE", QString::fromStdString(probe));
  app.setProcessEnvironment(env);
  app.start(PAIRVIX_EXE, {QString::fromStdString(file)});
  ASSERT_TRUE(app.waitForFinished(60000));
  server.terminate();
  server.waitForFinished(5000);

  std::string text;
  ASSERT_TRUE(pf::ReadWholeFile(probe, text)) << app.readAllStandardError().toStdString();
  EXPECT_EQ(probeValue(text, "platform"), "xcb");
  EXPECT_EQ(probeValue(text, "font"), "WenQuanYi Micro Hei");
  EXPECT_EQ(probeValue(text, "missing_glyphs"), "0");
  EXPECT_EQ(probeValue(text, "title").rfind("全国象棋公开赛.kvex-Tavrix比赛编排v", 0), 0u);

  // The screen shows the maximised frame (no bare root window, no splash
  // left over), and the status bar's counters are drawn: a light bar with
  // dark text pixels along the bottom edge.
  QImage shot(QString::fromStdString(probe + ".png"));
  ASSERT_FALSE(shot.isNull());
  ASSERT_EQ(shot.size(), QSize(1280, 800));
  int black = 0;
  for (int y = 0; y < shot.height(); y += 4)
    for (int x = 0; x < shot.width(); x += 4) black += shot.pixel(x, y) == qRgb(0, 0, 0);
  EXPECT_LT(black, (shot.width() / 4) * (shot.height() / 4) / 20);
  int dark = 0, light = 0;
  for (int y = shot.height() - 24; y < shot.height(); ++y)
    for (int x = shot.width() / 2; x < shot.width(); ++x) {
      const int g = qGray(shot.pixel(x, y));
      dark += g < 100;
      light += g > 200;
    }
  EXPECT_GT(dark, 100);
  EXPECT_GT(light, dark * 5);
}
