// The floor for the start-up benchmark: a bare Qt main window, shown the way
// the program shows its frame, reporting how long it took to be on screen in
// the same form as the program's start-up probe.
#include <time.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  if (QScreen* screen = QGuiApplication::primaryScreen()) w.setGeometry(screen->availableGeometry());
  w.showMaximized();
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWindow* h = w.windowHandle();
    if (!h || !h->isExposed()) return;
    poll.stop();
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const long long now = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    const char* t0 = std::getenv("TAVRIX_STARTUP_T0");
    const char* probe = std::getenv("TAVRIX_STARTUP_PROBE");
    if (t0 && probe) {
      if (FILE* f = std::fopen(probe, "w")) {
        std::fprintf(f, "startup_ms %.1f\n", (now - std::atoll(t0)) / 1e6);
        std::fclose(f);
      }
    }
    QApplication::exit(0);
  });
  poll.start();
  return QApplication::exec();
}
