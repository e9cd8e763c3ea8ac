// One key stroke in a long page: the parse that follows it at once and the colouring that
// follows 200 ms later. Both together should stay under 16 ms so that typing never lags.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstdlib>
#include <memory>

#include "bench/QtBenchMain.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"

namespace {

QString LongProgram(int lines) {
  QString text;
  for (int i = 0; i < lines - 1; ++i) {
    text += QString("x%1 = %1 + sqrt(%1) * 2, /* line %1 */ s = 'text',\n").arg(i);
  }
  return text + "x0\n";
}

struct TPage {
  TPage() {
    form = std::make_unique<TMainForm>();
    form->resize(900, 700);
    form->show();
    page = form->CurrentPanel();
    page->SetText(LongProgram(5000));
    form->Highlight();
  }
  // Types one blank in the middle of the page (or takes it away again).
  void KeyStroke(bool insert) {
    QTextCursor c(page->MemoEdit->document()->findBlockByNumber(2500));
    if (insert) {
      c.insertText(" ");
    } else {
      c.deleteChar();
    }
  }
  std::unique_ptr<TMainForm> form;
  TEditPanel* page;
};

void BM_KeyStrokeParse(benchmark::State& state) {
  TPage p;
  bool insert = true;
  for (auto _ : state) {
    p.KeyStroke(insert);
    insert = !insert;
  }
  state.counters["ok"] = p.form->SyntaxError ? 0 : 1;
}
BENCHMARK(BM_KeyStrokeParse)->Unit(benchmark::kMillisecond);

void BM_KeyStrokeParseAndColour(benchmark::State& state) {
  TPage p;
  bool insert = true;
  for (auto _ : state) {
    p.KeyStroke(insert);
    insert = !insert;
    p.form->Highlight();
  }
  state.counters["ok"] = p.form->SyntaxError ? 0 : 1;
}
BENCHMARK(BM_KeyStrokeParseAndColour)->Unit(benchmark::kMillisecond);

// The first colouring of the whole page (after opening a file).
void BM_ColourWholePage(benchmark::State& state) {
  TPage p;
  for (auto _ : state) {
    state.PauseTiming();
    p.page->SetText(LongProgram(5000));
    state.ResumeTiming();
    p.form->Highlight();
  }
}
BENCHMARK(BM_ColourWholePage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
