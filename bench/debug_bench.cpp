// The debugger's structure view with a program of 10,000 nodes: taking a new tree after a parse
// (under 10 ms) and one paint at any scroll position (under 4 ms), beside a paint that walks
// every row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <list>
#include <memory>
#include <string>

#include "bench/QtBenchMain.h"
#include "interpreter/Parser.h"
#include "shell/Debug.h"

namespace {

using namespace TolvoParser;

// 2,000 statements "xi = i + 2*y" of five nodes each and the sequence: 10,001 nodes.
std::string LongProgram() {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += (i > 0 ? ",\n" : "") + std::string("x") + std::to_string(i) + " = " +
            std::to_string(i) + " + y";
  }
  return text;
}

struct TDebugView {
  TDebugView() {
    parser.SetText(LongProgram());
    parser.ParseText(nullptr, &atoms);
    form = std::make_unique<TDebugForm>(TDebugHost{});
    form->resize(621, 900);
    form->show();
    form->SetHierarchy(parser.BuildHierarchy());
    image = QImage(form->Panel->size(), QImage::Format_ARGB32_Premultiplied);
  }
  std::list<TVarEntryBase*> globals;
  TParser parser{&globals};
  std::list<TAtomPosInfo> atoms;
  std::unique_ptr<TDebugForm> form;
  QImage image;
};

void BM_SetHierarchy(benchmark::State& state) {
  TDebugView view;
  for (auto _ : state) view.form->SetHierarchy(view.parser.BuildHierarchy());
  state.counters["rows"] = view.form->FRows.Count();
}
BENCHMARK(BM_SetHierarchy)->Unit(benchmark::kMillisecond);

// Argument: the scroll position in thousandths of the way down.
void Paint(benchmark::State& state, bool fullWalk) {
  TDebugView view;
  QScrollBar* bar = view.form->ScrollBar;
  bar->setValue(static_cast<int>(bar->maximum() * state.range(0) / 1000));
  view.form->FCaretAtom = view.form->FRows.AtomAt(bar->value() + 5);
  view.form->FBreakpointFlags[bar->value() + 7] = 1;
  view.form->Panel->FullWalk = fullWalk;
  for (auto _ : state) view.form->Panel->render(&view.image);
  state.counters["rows"] = view.form->FRows.Count();
}

void BM_PaintInView(benchmark::State& state) { Paint(state, false); }
BENCHMARK(BM_PaintInView)->Arg(0)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PaintFullWalk(benchmark::State& state) { Paint(state, true); }
BENCHMARK(BM_PaintFullWalk)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
