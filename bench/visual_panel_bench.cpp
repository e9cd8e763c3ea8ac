// The visual editor's window with a program of about 5,000 nodes, drawn into a 1000 x 700 image:
// one frame while panning at zoom 1 and one zoomed out to show the whole program (each should
// stay under 16 ms), the rebuild after a new text plus its first frame, and a key stroke in the
// page with the editor shown and with it closed (the closed case should cost what the editor
// page's own key stroke costs, bench/editor_bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <chrono>
#include <memory>

#include "bench/QtBenchMain.h"
#include "shell/qt/Automain.h"
#include "shell/qt/Editpan.h"
#include "shell/qt/Vishook.h"
#include "visual/qt/Visform.h"
#include "visual/qt/Vispanel.h"

namespace {

// Blocks of a definition call, a loop over an array and a comment; about 5,000 nodes for 170.
QString LongProgram(int blocks) {
  QString text = "define(f(x; a[]); a[0] = a[0] + x * 2),\nv[0] = 0,\n";
  for (int i = 0; i < blocks; ++i) {
    text += QString(
                "/* block %1 */ i = 0,\n"
                "while(i < 3;\n  v[i] = v[i] + sqrt(%1) * 2 - i / 4,\n  f(i; v[]),\n  i += 1\n),\n")
                .arg(i);
  }
  return text + "v[0]\n";
}

int CountItems(const visual::TDisplayItem& item) {
  int n = 1;
  for (const visual::TDisplayItem& child : item.Kids()) n += CountItems(child);
  return n;
}

struct TEditorPage {
  explicit TEditorPage(bool shown) {
    // The editor stays hidden during most of the set-up, so that the text is parsed only once.
    form = std::make_unique<TMainForm>();
    form->resize(1600, 900);
    form->show();
    page = form->CurrentPanel();
    page->SetText(LongProgram(170));
    editor = dynamic_cast<TFormVisEdit*>(page->VisualEditor);
    // "Simple Terms" off: every node is a box of its own.
    editor->CBSimpleTerms->setChecked(false);
    form->SetViewRatio(shown ? 2.0f / 3.0f : 0.0f);
    QApplication::processEvents();
    panel = editor->Panel;
    panel->resize(1000, 700);
    image = QImage(1000, 700, QImage::Format_ARGB32_Premultiplied);
    Frame();
  }
  void Frame() {
    // The panel paints itself into the image, as it paints on the screen.
    panel->render(&image);
  }
  void KeyStroke(bool insert) {
    QTextCursor c(page->MemoEdit->document()->findBlockByNumber(600));
    if (insert) {
      c.insertText(" ");
    } else {
      c.deleteChar();
    }
  }
  visual::TVisStructure& S() { return panel->Structure; }

  std::unique_ptr<TMainForm> form;
  TEditPanel* page;
  TFormVisEdit* editor;
  TVisPanel* panel;
  QImage image;
};

void BM_FramePanningAtZoom1(benchmark::State& state) {
  TEditorPage p(true);
  double dx = 10.0;
  for (auto _ : state) {
    dx -= 37.0;
    if (dx < -p.S().ExtentWidth) dx = 10.0;
    p.S().View.Dx = dx;
    p.S().View.Dy = dx / 3;
    p.Frame();
  }
  state.counters["items"] = CountItems(*p.S().RootItem);
}
BENCHMARK(BM_FramePanningAtZoom1)->Unit(benchmark::kMillisecond);

void BM_FrameZoomedOutToShowAll(benchmark::State& state) {
  TEditorPage p(true);
  const double s = std::min(1000.0 / p.S().ExtentWidth, 700.0 / p.S().ExtentHeight);
  p.S().View = {s, 0.0, 0.0, s, 0.0, 0.0};
  for (auto _ : state) p.Frame();
  state.counters["scale"] = s;
  state.counters["items"] = CountItems(*p.S().RootItem);
}
BENCHMARK(BM_FrameZoomedOutToShowAll)->Unit(benchmark::kMillisecond);

// Between the two: boxes small but their texts still drawn, thousands of them in view.
void BM_FrameZoomedToAFifth(benchmark::State& state) {
  TEditorPage p(true);
  p.S().View = {0.2, 0.0, 0.0, 0.2, 0.0, 0.0};
  double dy = 0.0;
  for (auto _ : state) {
    dy -= 37.0;
    if (dy < -p.S().ExtentHeight * 0.2) dy = 0.0;
    p.S().View.Dy = dy;
    p.Frame();
  }
}
BENCHMARK(BM_FrameZoomedToAFifth)->Unit(benchmark::kMillisecond);

// A new text for the page: the copies parse it, the item tree is built, the first frame lays it
// out and draws it.
void BM_RebuildAndFirstFrame(benchmark::State& state) {
  TEditorPage p(true);
  using Clock = std::chrono::steady_clock;
  Clock::duration rebuild{};
  Clock::duration frame{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    p.editor->RefreshFromText(false);
    const Clock::time_point t1 = Clock::now();
    p.Frame();
    rebuild += t1 - t0;
    frame += Clock::now() - t1;
  }
  // The parts, in milliseconds per iteration.
  auto ms = [&](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count() / state.iterations();
  };
  state.counters["parse_and_build_ms"] = ms(rebuild);
  state.counters["first_frame_ms"] = ms(frame);
}
BENCHMARK(BM_RebuildAndFirstFrame)->Unit(benchmark::kMillisecond);

void BM_KeyStrokeEditorShown(benchmark::State& state) {
  TEditorPage p(true);
  bool insert = true;
  for (auto _ : state) {
    p.KeyStroke(insert);
    insert = !insert;
    p.Frame();
  }
  state.counters["ok"] = p.form->SyntaxError ? 0 : 1;
}
BENCHMARK(BM_KeyStrokeEditorShown)->Unit(benchmark::kMillisecond);

// The same page without any visual editor: what the closed editor must not add to.
void BM_KeyStrokeWithoutEditor(benchmark::State& state) {
  SetVisualEditorFactory({});
  auto form = std::make_unique<TMainForm>();
  form->resize(1600, 900);
  form->show();
  TEditPanel* page = form->CurrentPanel();
  page->SetText(LongProgram(170));
  bool insert = true;
  for (auto _ : state) {
    QTextCursor c(page->MemoEdit->document()->findBlockByNumber(600));
    if (insert) {
      c.insertText(" ");
    } else {
      c.deleteChar();
    }
    insert = !insert;
  }
  state.counters["ok"] = form->SyntaxError ? 0 : 1;
  InstallVisualEditor();
}
BENCHMARK(BM_KeyStrokeWithoutEditor)->Unit(benchmark::kMillisecond);

void BM_KeyStrokeEditorClosed(benchmark::State& state) {
  TEditorPage p(false);
  bool insert = true;
  for (auto _ : state) {
    p.KeyStroke(insert);
    insert = !insert;
  }
  state.counters["ok"] = p.form->SyntaxError ? 0 : 1;
}
BENCHMARK(BM_KeyStrokeEditorClosed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InstallVisualEditor();
  return RunWindowBenchmarks(argc, argv);
}
