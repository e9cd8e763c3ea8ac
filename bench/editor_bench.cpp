// One key stroke in a long page: the parse that follows it at once and the colouring that
// follows 200 ms later. Both together should stay under 16 ms so that typing never lags.
// A result of 10^7 characters shown in the result box should take under 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/QtBenchMain.h"
#include "platform/qt/Ansitext.h"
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

// A run's text result of 10^7 characters reaching the page: the window's thread formats and
// converts it, sets it into the result box, and lays out and paints the box. The two results
// differ in their first character, so that each is a change of the shown text.
void BM_ShowLongResult(benchmark::State& state) {
  TMainForm form;
  form.resize(900, 700);
  form.show();
  QApplication::processEvents();
  std::string text(10'000'000, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('0' + i % 10);
  TolvoParser::TReturnValue results[2];
  for (TolvoParser::TReturnValue& result : results) {
    result.SetString(text);
    text[0] = 'x';
  }
  int which = 0;
  for (auto _ : state) {
    form.ShowResult(&results[which]);
    which = 1 - which;
    QApplication::processEvents();
    benchmark::DoNotOptimize(form.CurrentPanel()->edtResult->grab());
  }
}
BENCHMARK(BM_ShowLongResult)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion alone of such a result's bytes to the box's text.
void BM_ConvertLongResult(benchmark::State& state) {
  std::string bytes(10'000'000, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 256);
  for (auto _ : state) benchmark::DoNotOptimize(FromAnsi(bytes));
}
BENCHMARK(BM_ConvertLongResult)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
