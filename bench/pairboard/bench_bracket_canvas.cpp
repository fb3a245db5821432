// Repainting the bracket canvas: a 1920 x 1080 editor showing an A4 page of a
// 64-entrant double knockout, offscreen.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "offscreen_app.h"
#include "pairboard/BracketEditor.h"

namespace {

// Lays out a double knockout in a document shown by an offscreen editor, then times full repaints
// of it. The page must be current before boxes are added, and the sections are built in order
// because the second reads the first and the final reads both.
struct Canvas {
  CEliminateEditDoc doc;
  // Declared after doc, so it is destroyed before the document it points at.
  std::unique_ptr<EliminateEditView> view;
  explicit Canvas(int n) {
    OffscreenApp("pairboard_canvas_bench");
    view = std::make_unique<EliminateEditView>(&doc);
    view->resize(1920, 1080);
    view->show();
    doc.m_pCurPage = new CPageBox("page1");
    doc.m_PageList.push_back(doc.m_pCurPage);
    view->upDataImageSize();
    auto* w = new CEliminateBox("w", &doc.m_Slot, 0, 0);
    w->CreateElimRounds(static_cast<unsigned>(n), 0, 0, 1, nullptr, 0, false);
    w->Rect = BRect{0, 0, 80 * (w->RoundCount + 1), 30 * w->playSum};
    doc.AddBox(w);
    auto* l = new CDefeatBox("l", &doc.m_Slot, 0, 0);
    l->CreateDefeatRounds(w, 1, 1, 3);
    l->Rect = BRect{0, 0, 80 * (l->RoundCount + 1), 30 * l->playSum};
    doc.AddBox(l);
    auto* f = new CDoDefeatBox("f", &doc.m_Slot, 0);
    f->CreateFinal(w, l, 2);
    f->Rect = BRect{0, 0, 320, 90};
    doc.AddBox(f);
    for (CPageBox* p : doc.m_PageList) RelayoutChildren(p);
    view->upDataImageSize();
    view->viewport()->repaint();
  }
};

void BM_RepaintDoubleKnockout64OnA4(benchmark::State& state) {
  Canvas c(64);
  for (auto _ : state) {
    // repaint draws at once instead of queueing an update; processEvents then handles whatever the
    // drawing posted.
    c.view->viewport()->repaint();
    QCoreApplication::processEvents();
  }
  state.counters["pages"] = static_cast<double>(c.doc.m_PageList.size());
}
BENCHMARK(BM_RepaintDoubleKnockout64OnA4)->Unit(benchmark::kMillisecond);

}  // namespace
