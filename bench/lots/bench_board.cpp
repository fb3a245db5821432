// One frame of the shuffle with 256 cards painted into a 1920 x 1080 image:
// the backs at rest and in flight, as the board draws them every 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <vector>

#include "lots/Board.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "lots_board_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void BM_ShuffleFrame256(benchmark::State& state) {
  App();
  int64_t now = 0;
  lots::SetClock([&now] { return now; });
  std::vector<ballotPlayer> players(256);
  QWidget window;
  window.resize(1920, 1080);
  auto* board = new CPlayCombinationUI(kCardSizes[0], &window);
  board->setGeometry(window.rect());
  board->SetItemSize(QSize(130, 170));
  for (int i = 0; i < 256; ++i) {
    players[static_cast<size_t>(i)].number = i + 1;
    board->AddCard(&players[static_cast<size_t>(i)]);
  }
  window.show();
  board->Shuffle();
  now = 600;  // halfway through the flight
  board->ShuffleStep();
  QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    board->PaintShuffleFrame(p);
    p.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["swaps"] = static_cast<double>(board->Swaps().size());
  lots::SetClock(nullptr);
}
BENCHMARK(BM_ShuffleFrame256)->Unit(benchmark::kMillisecond);

}  // namespace
