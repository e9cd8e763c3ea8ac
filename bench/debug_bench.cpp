// The debugger's structure view with a program of 10,000 nodes: taking a new tree after a parse
// (under 10 ms) and one paint at any scroll position (under 4 ms), beside a paint that walks
// every row. A stop of a run with 100 variables and an open editor of 10^5 elements (under 2 ms),
// and the editor's refill (under 5 ms) beside a grid filled item by item.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTableWidget>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bench/QtBenchMain.h"
#include "interpreter/Parser.h"
#include "platform/Convert.h"
#include "shell/qt/Arrayedit.h"
#include "shell/qt/Debug.h"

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
  std::vector<TAtomPosInfo> atoms;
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

// A run stopped with 100 variables and an array of 10^5 elements whose editor is open.
struct TStoppedRun {
  TStoppedRun() {
    std::string text;
    for (int i = 0; i < 99; ++i) text += "x" + std::to_string(i) + " = " + std::to_string(i) + ", ";
    text += "big[99999] = 1";
    parser.SetText(text);
    parser.ParseText(nullptr, &atoms);
    parser.BindVariables();
    value = parser.Calculate(&info);
    form = std::make_unique<TDebugForm>(TDebugHost{});
    form->resize(621, 454);
    form->show();
    form->SetHierarchy(parser.BuildHierarchy());
    stop = {parser.RootAtom, &value, &info};
    form->WMDebugStopped(stop);
    form->ValueListEditorSelectCell(form->ValueListEditor->rowCount() - 1, 1);
  }
  std::list<TVarEntryBase*> globals;
  TParser parser{&globals};
  std::vector<TAtomPosInfo> atoms;
  TCalcInfo info;
  TReturnValue value;
  TDebugStopInfo stop{};
  std::unique_ptr<TDebugForm> form;
};

void BM_StopWithVariablesAndEditor(benchmark::State& state) {
  TStoppedRun run;
  for (auto _ : state) run.form->WMDebugStopped(run.stop);
  state.counters["rows"] = run.form->ValueListEditor->rowCount();
  state.counters["editors"] = static_cast<double>(run.form->FArrayEditors.size());
}
BENCHMARK(BM_StopWithVariablesAndEditor)->Unit(benchmark::kMillisecond);

void BM_ArrayEditorFillValues(benchmark::State& state) {
  TStoppedRun run;
  TFormArrayEdit* editor = run.form->FArrayEditors.at(0);
  for (auto _ : state) editor->FillValues();
  state.counters["elements"] = editor->Model->rowCount();
}
BENCHMARK(BM_ArrayEditorFillValues)->Unit(benchmark::kMillisecond);

// What the editor's grid would cost as a table of items.
void BM_TableWidgetFilledItemByItem(benchmark::State& state) {
  TArrayEntry* entry = nullptr;
  TStoppedRun run;
  entry = run.form->FArrayEditors.at(0)->Entry();
  QTableWidget grid(0, 2);
  for (auto _ : state) {
    grid.setRowCount(0);
    grid.setRowCount(entry->Length);
    for (int i = 0; i < entry->Length; ++i) {
      grid.setItem(i, 0, new QTableWidgetItem(QString::number(i)));
      grid.setItem(i, 1, new QTableWidgetItem(
                             QString::fromStdString(platform::DefaultFloatText(entry->Data[i]))));
    }
  }
}
BENCHMARK(BM_TableWidgetFilledItemByItem)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
